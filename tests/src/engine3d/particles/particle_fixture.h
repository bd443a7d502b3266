// A particle program of one generated group fed by one emitter, over the
// real particle buffer, for tests of what runs on a group's records.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "data/datafile.h"
#include "effect_data.h"
#include "engine3d/particles/effectdata.h"
#include "engine3d/particles/effectprogram.h"
#include "engine3d/particles/particlememory.h"
#include "engine3d/particles/particleprogram.h"

// Over any test base (a plain test or one with a device).
template <class Base>
class ParticleProgramFixture : public Base {
protected:
    void SetUp() override
    {
        Base::SetUp();
        ASSERT_NE(CreateParticleBuffer(this, kParticleBufferSize), nullptr);
    }
    void TearDown() override
    {
        program_.Shutdown();
        if (data_) data_->Release();
        data_ = nullptr;
        DestroyParticleBuffer();
        Base::TearDown();
    }

    // A class-0 group without kill rules: quads of life 2 s.
    static datagen::SampleGroup Plain()
    {
        return datagen::SampleGroup{
            0, 0, datagen::SampleTemplate(0, 0xFF808080, 1.0f, 2.0f), {}, datagen::InitProgram({{0, 0}})};
    }
    // Loads the group with an emitter: 1 loaded, 0 refused, -1 no data.
    int Load(const datagen::SampleGroup& g)
    {
        datagen::ProgramWriter w;
        std::vector<std::uint32_t> lists[4];
        const std::uint32_t group = datagen::AddGroup(w, g);
        lists[2].push_back(group);
        for (int a : dropped_) w.SetU32(group + particle_layout::kAttributes + 4 * static_cast<std::uint32_t>(a), ~0u);
        for (const datagen::Bytes& f : fields_) lists[3].push_back(w.Add(f));
        if (!g.ownMotion.empty()) {
            const std::uint32_t m = group + w.U32(group + particle_layout::kMotion);
            for (const FieldLink& l : links_) w.Link(m + l.holder, l.word, lists[3][l.field]);
        }
        datagen::AddEmitter(w, lists, lists[2][0], 0.0f);
        return LoadBlock(w.Finish(lists));
    }
    // The effect data of a file whose one element's program is block (the
    // file is kept in file_); null when it does not load.
    CEffectData* MakeData(const datagen::Bytes& block)
    {
        datagen::EffectPart part;
        part.elements = {datagen::EffectElement{0, 0, 1, 1, block}};
        file_ = datagen::MakeEffectFile("0131", {part});
        CMemoryBlockFile file(file_.data(), static_cast<DWORD>(file_.size()));
        CEffectDataCreator creator;
        C3DResource* r = creator.CreateFromFile(file);
        return r ? static_cast<CEffectData*>(r->QueryType(CEffectData::GetClassTypeID())) : nullptr;
    }
    // A whole program block, as an effect file's element.
    int LoadBlock(const datagen::Bytes& block)
    {
        program_.Shutdown();
        if (data_) data_->Release();
        data_ = MakeData(block);
        if (!data_) return -1;
        SEffectPartRecord record;
        if (!data_->ReadPart(0, &record)) return -1;
        return program_.Load(*data_, record.elements[0].programOffset, record.elements[0].programSize);
    }
    CParticleGroup& Group() { return *program_.GetGroup(0); }
    BYTE* Spawn()
    {
        D3DXMATRIX P;
        D3DXMatrixIdentity(&P);
        return Group().Spawn(program_.GetSpawner(0), P, D3DXVECTOR4(0, 0, 0, 1), nullptr, 0.0f);
    }
    static float& F(BYTE* record, DWORD at) { return *reinterpret_cast<float*>(record + at); }
    static void PutVector(BYTE* record, DWORD at, const D3DXVECTOR4& v) { std::memcpy(record + at, &v, 16); }

    // Fields of the program, and the references to them from the sources of
    // the group's own motion module: the source at holder (from the
    // module's start) keeps at holder + word a reference to field number
    // field.
    struct FieldLink {
        std::uint32_t holder, word, field;
    };
    std::vector<datagen::Bytes> fields_;
    std::vector<FieldLink> links_;
    // Attributes taken out of the group's table.
    std::vector<int> dropped_;

    datagen::Bytes file_;
    CEffectData* data_ = nullptr;
    CEffectProgram program_;
};

using ParticleGroupFixture = ParticleProgramFixture<::testing::Test>;
