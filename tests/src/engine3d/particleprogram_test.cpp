// Particle programs over generated program blocks and the real particle
// buffer: preparation and what it refuses, the kill rules, culling and
// submission, group messages, frame selectors, spawning with the
// initialisation programs, sources and the condition module.
#include "engine3d/particleprogram.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "data/datafile.h"
#include "effect_data.h"
#include "engine3d/effectcamera.h"
#include "engine3d/effectdata.h"
#include "engine3d/effectmanager.h"
#include "engine3d/effectpart.h"
#include "engine3d/effectprogram.h"
#include "engine3d/particlememory.h"

namespace {

using datagen::Bytes;
using datagen::SampleGroup;
using namespace particle_layout;

// Draw items and depths a group hands over.
class RecordingSink : public IEffectDrawSink {
public:
    void AddDrawItem(SEffectRenderItem* item, float depth, DWORD) override
    {
        // The cast is unchecked, so this sink suits only groups that hand over quad items. It
        // stores the pointers and not copies, and an item must still exist when a test looks at
        // it. Entry k of items belongs to entry k of depths.
        items.push_back(static_cast<SEffectQuadItem*>(item));
        depths.push_back(depth);
    }
    std::vector<SEffectQuadItem*> items;
    std::vector<float> depths;
};

std::uint32_t U32(const Bytes& b, std::size_t at)
{
    // Copying the bytes allows an offset that is not aligned for a 32-bit read. The caller keeps
    // at + 4 within the block.
    std::uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

class ParticleProgramTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(CreateParticleBuffer(this, kParticleBufferSize), nullptr); }
    void TearDown() override
    {
        // The program goes first, since it was loaded from the data and spawns into the particle
        // buffer. A test that loaded nothing has no data to release.
        program_.Shutdown();
        if (data_) data_->Release();
        DestroyParticleBuffer();
    }

    // An effect file of one element whose program is block.
    CEffectData* Data(const Bytes& block)
    {
        datagen::EffectPart part;
        part.elements = {datagen::EffectElement{0, 0, 1, 1, block}};
        // The bytes are kept in a member and so outlive this call, unlike the local file object
        // that reads them. The caller releases the returned data.
        file_ = datagen::MakeEffectFile("0131", {part});
        CMemoryBlockFile file(file_.data(), static_cast<DWORD>(file_.size()));
        CEffectDataCreator creator;
        C3DResource* r = creator.CreateFromFile(file);
        return r ? static_cast<CEffectData*>(r->QueryType(CEffectData::GetClassTypeID())) : nullptr;
    }
    int Load(const Bytes& block)
    {
        // The answer -1 means that the effect file could not be made or read, which keeps it apart
        // from the program's own result. The old data is released first, and data_ takes the new
        // pointer even if it is null, so TearDown never releases the old one twice.
        if (data_) data_->Release();
        data_ = Data(block);
        if (!data_) return -1;
        SEffectPartRecord part;
        if (!data_->ReadPart(0, &part)) return -1;
        offset_ = part.elements[0].programOffset;
        return program_.Load(*data_, offset_, part.elements[0].programSize);
    }
    // A program of one group and an emitter of it.
    int LoadGroup(const SampleGroup& g)
    {
        datagen::ProgramWriter w;
        std::vector<std::uint32_t> lists[4];
        // The group is written before the emitter because the emitter refers to it by the offset
        // AddGroup returns. List 2 holds the groups and list 0 the emitters.
        lists[2].push_back(datagen::AddGroup(w, g));
        lists[0].push_back(datagen::AddEmitter(w, lists[2][0], 0.0f));
        return Load(w.Finish(lists));
    }
    // The pointer is not checked, so k must be below the program's group count.
    CParticleGroup& Group(DWORD k = 0) { return *program_.GetGroup(k); }
    CParticleEmitter& Emitter() { return *program_.GetEmitter(0); }
    BYTE* Spawn(const D3DXVECTOR4& p = D3DXVECTOR4(0, 0, 0, 1), CParticleTransform* source = nullptr,
                float seconds = 0.0f)
    {
        // The identity matrix leaves p as the only placement. The particle is spawned directly,
        // without a program update, but the program must have an emitter 0.
        D3DXMATRIX P;
        D3DXMatrixIdentity(&P);
        return Group().Spawn(&Emitter(), P, p, source, seconds);
    }
    // Attribute gives a byte offset into the record. T has to match what is stored there, as the
    // cast checks nothing.
    template <class T>
    T& Attr(BYTE* record, int a)
    {
        return *reinterpret_cast<T*>(record + Group().Attribute(a));
    }

    Bytes file_;
    CEffectData* data_ = nullptr;
    DWORD offset_ = 0;
    CEffectProgram program_;
};

SampleGroup Quads(std::vector<std::pair<int, int>> init = {{0, 0}, {1, 0}}, std::uint32_t flags = 1, float life = 2.0f)
{
    // The selector takes raw words, so 8.0 is passed as its bit pattern.
    return SampleGroup{0, flags, datagen::SampleTemplate(0, 0xFF808080, 1.0f, life),
                       datagen::SampleSelector(1, datagen::FloatWord(8.0f), 4), datagen::InitProgram(init)};
}

TEST_F(ParticleProgramTest, TheGeneratedProgramSpawnsIntoEveryGroup)
{
    ASSERT_EQ(Load(datagen::MakeParticleProgram(2)), 1);
    // This has to stop the test on a mismatch, because the loop below dereferences groups 0 to 3.
    ASSERT_EQ(program_.GetCount(PROGRAM_GROUPS), 4u);
    program_.Update(0.5f);
    for (DWORD k = 0; k < 4; ++k) EXPECT_TRUE(Group(k).HasLiveParticles()) << k;
}

}  // namespace
