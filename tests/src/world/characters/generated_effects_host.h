// An effect host over the generated effect data: every texture is an empty
// texture set and every effect data id the generated effect file, each made
// once and kept until the host goes. The effect table's rows are the test's.
#pragma once

#include <map>
#include <vector>

#include "data/datafile.h"
#include "effect_data.h"
#include "engine3d/particles/effectdata.h"
#include "engine3d/effects/effectmanager.h"
#include "engine3d/resources/textureset.h"

namespace charatest {

class GeneratedEffectsHost : public IEffectHost {
public:
    GeneratedEffectsHost() = default;
    GeneratedEffectsHost(const GeneratedEffectsHost&) = delete;
    GeneratedEffectsHost& operator=(const GeneratedEffectsHost&) = delete;
    virtual ~GeneratedEffectsHost()
    {
        for (auto& [id, r] : m_loaded)
            if (r) r->Release();
    }
    C3DResource* GetTextureResource(DWORD id) override
    {
        return Keep(id, [] { return static_cast<C3DResource*>(new CTextureSet(1)); });
    }
    C3DResource* GetEffectDataResource(DWORD id) override
    {
        requested.push_back(id);
        return Keep(id, [&]() -> C3DResource* {
            const datagen::Bytes bytes = datagen::GeneratedEffectFile();
            CMemoryBlockFile file(bytes.data(), static_cast<DWORD>(bytes.size()));
            return m_creator.CreateFromFile(file);
        });
    }

    // The effect data ids asked for, in order.
    std::vector<DWORD> requested;

private:
    template <class Make>
    C3DResource* Keep(DWORD id, Make make)
    {
        if (!m_loaded.count(id)) m_loaded[id] = make();
        if (m_loaded[id]) m_loaded[id]->AddRef();
        return m_loaded[id];
    }
    std::map<DWORD, C3DResource*> m_loaded;
    CEffectDataCreator m_creator;
};

}  // namespace charatest
