// Particle programs over generated program blocks and the real particle
// buffer: preparation and what it refuses, the kill rules, culling and
// submission, group messages, frame selectors, spawning with the
// initialisation programs, sources and the condition module.
#include "engine3d/particles/particleprogram.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "data/datafile.h"
#include "effect_data.h"
#include "engine3d/particles/effectcamera.h"
#include "engine3d/particles/effectdata.h"
#include "engine3d/effects/effectmanager.h"
#include "engine3d/effects/effectpart.h"
#include "engine3d/particles/effectprogram.h"
#include "engine3d/core/noise.h"
#include "engine3d/particles/particlememory.h"
#include "particle_fixture.h"

namespace {

using datagen::Bytes;
using datagen::SampleGroup;
using namespace particle_layout;

constexpr DWORD kSampleRecordBytes = datagen::kSampleRecord;

// Draw items and depths a group hands over.
class RecordingSink : public IEffectDrawSink {
public:
    void AddDrawItem(SEffectRenderItem* item, float depth, DWORD) override
    {
        items.push_back(static_cast<SEffectQuadItem*>(item));
        depths.push_back(depth);
    }
    std::vector<SEffectQuadItem*> items;
    std::vector<float> depths;
};

std::uint32_t U32(const Bytes& b, std::size_t at)
{
    std::uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

class ParticleProgramTest : public ParticleGroupFixture {
protected:
    // An effect file of one element whose program is block.
    CEffectData* Data(const Bytes& block) { return MakeData(block); }
    int Load(const Bytes& block)
    {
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
        lists[2].push_back(datagen::AddGroup(w, g));
        datagen::AddEmitter(w, lists, lists[2][0], 0.0f);
        return Load(w.Finish(lists));
    }
    CParticleGroup& Group(DWORD k = 0) { return *program_.GetGroup(k); }
    CEffectSpawner& Emitter() { return *program_.GetSpawner(0); }
    BYTE* Spawn(const D3DXVECTOR4& p = D3DXVECTOR4(0, 0, 0, 1), CEffectFrame* source = nullptr, float seconds = 0.0f)
    {
        D3DXMATRIX P;
        D3DXMatrixIdentity(&P);
        return Group().Spawn(&Emitter(), P, p, source, seconds);
    }
    template <class T>
    T& Attr(BYTE* record, int a)
    {
        return *reinterpret_cast<T*>(record + Group().Attribute(a));
    }

    DWORD offset_ = 0;
};

SampleGroup Quads(std::vector<std::pair<int, int>> init = {{0, 0}, {1, 0}}, std::uint32_t flags = 1, float life = 2.0f)
{
    return SampleGroup{0, flags, datagen::SampleTemplate(0, 0xFF808080, 1.0f, life),
                       datagen::SampleSelector(1, datagen::FloatWord(8.0f), 4), datagen::InitProgram(init)};
}

// A program of one sub-system group (its offset in *group) whose records
// carry quads that die at their end, and an emitter of it.
Bytes SubSystemProgram(DWORD* group)
{
    datagen::ProgramWriter w;
    std::vector<std::uint32_t> lists[4];
    const std::uint32_t sub = datagen::AddGroup(w, Quads({{0, 0}, {1, 0}, {4, 0}}, GROUP_KILL_AT_END));
    *group = datagen::AddSubSystemGroup(w, sub);
    lists[2].push_back(*group);
    datagen::AddEmitter(w, lists, *group, 0.0f);
    return w.Finish(lists);
}

TEST_F(ParticleProgramTest, TheGeneratedProgramSpawnsIntoEveryGroup)
{
    ASSERT_EQ(Load(datagen::MakeParticleProgram(2)), 1);
    // Five groups of the classes, three trails, eleven of the motion
    // modules.
    ASSERT_EQ(program_.GetCount(PROGRAM_GROUPS), 19u);
    // The sub-system group's sub-group is prepared with it; it has no
    // particles until the sub-emitters of live records make them.
    ASSERT_NE(Group(4).GetSubGroup(0), nullptr);
    EXPECT_EQ(program_.GetView().Get<SHORT>(Group(4).GetSubGroup(0)->GetRecord() + kPrepared), 1);
    EXPECT_FALSE(Group(4).GetSubGroup(0)->HasLiveParticles());
    program_.Update(0.25f);
    program_.Update(0.25f);
    for (DWORD k = 0; k < 19; ++k) EXPECT_TRUE(Group(k).HasLiveParticles()) << k;
    EXPECT_GT(Group(4).GetSubGroup(0)->CountLive(), 0u);
}

TEST_F(ParticleProgramTest, TheMotionGroupsTurnTheirParticlesAndKeepThemFinite)
{
    ASSERT_EQ(Load(datagen::MakeParticleProgram(2)), 1);
    for (int step = 0; step < 30; ++step) program_.Update(0.1f);
    // Positions, velocity, angular velocity; world, local and inverse
    // matrices of the class-0 sample records.
    const DWORD vectors[] = {64, 96, 176, 192}, matrices[] = {320, 384, 592};
    // The motion groups follow the five of the classes and the three trails.
    for (DWORD k = 8; k < 19; ++k) {
        DWORD live = 0, turned = 0;
        for (SParticlePage* page = Group(k).firstPage; page; page = CParticlePage::Next(page))
            for (SParticleRecord* r = CParticlePage::FirstLive(page); r; r = CParticlePage::NextRecord(page, r)) {
                ++live;
                const BYTE* b = reinterpret_cast<const BYTE*>(r);
                auto finite = [&](DWORD at, int n) {
                    for (int i = 0; i < n; ++i) {
                        float f;
                        std::memcpy(&f, b + at + std::size_t{4} * static_cast<std::size_t>(i), 4);
                        if (!std::isfinite(f)) return false;
                    }
                    return true;
                };
                for (DWORD at : vectors) EXPECT_TRUE(finite(at, 4)) << k << " at " << at;
                for (DWORD at : matrices) EXPECT_TRUE(finite(at, 16)) << k << " at " << at;
                float x;
                std::memcpy(&x, b + 384, 4);
                if (std::fabs(x - 1.0f) > 1e-3f) ++turned;
            }
        EXPECT_GT(live, 0u) << k;
        // The first holds the rigid integrator over every torque.
        if (k == 8) {
            EXPECT_GT(turned, 0u);
        }
    }
}

TEST_F(ParticleProgramTest, PreparingTwiceKeepsTheBlockAndBindsTheSameRows)
{
    ASSERT_EQ(Load(datagen::MakeParticleProgram(2)), 1);
    const SParticleProgramView& v = program_.GetView();
    const std::vector<DWORD>& groups = program_.GetObjects(PROGRAM_GROUPS);
    const Bytes before(v.base, v.base + v.size);
    program_.Update(0.25f);
    ASSERT_TRUE(Group(0).HasLiveParticles());
    ASSERT_TRUE(program_.Prepare());
    EXPECT_EQ(Bytes(v.base, v.base + v.size), before);
    EXPECT_FALSE(Group(0).HasLiveParticles());
    // Rows by type: class 0 and 1 groups, selectors of types 1 and 2, the
    // class-1 group's operator of type 0, the last group's condition type 0
    // and sphere shape.
    EXPECT_EQ(v.Get<DWORD>(groups[0] + kClassRow), 1u);
    EXPECT_EQ(v.Get<DWORD>(groups[1] + kClassRow), 2u);
    EXPECT_EQ(v.Get<SHORT>(groups[0] + kPrepared), 1);
    EXPECT_EQ(v.Get<DWORD>(v.Ref(groups[0], kSelector) + 4), 2u);
    EXPECT_EQ(v.Get<DWORD>(v.Ref(groups[1], kSelector) + 4), 3u);
    const DWORD ops = v.Ref(groups[1], kOperators);
    EXPECT_EQ(v.Get<DWORD>(groups[1] + v.Get<DWORD>(ops) + kOperatorRow), 1u);
    const DWORD condition = v.Ref(groups[3], kCondition);
    EXPECT_EQ(v.Get<DWORD>(condition + kConditionAction), 1u);
    EXPECT_EQ(reinterpret_cast<const CEffectShape*>(v.At(condition + kConditionShape))->row, 1u);
    // No motion module: an absent object.
    EXPECT_EQ(v.Ref(groups[1], kMotion), 0u);
    EXPECT_NE(v.Ref(groups[0], kMotion), 0u);
}

TEST(ParticleProgramView, ReferencesResolveRelativeToTheirHolder)
{
    alignas(16) BYTE block[64] = {};
    SParticleProgramView v{block, sizeof block};
    v.Set<DWORD>(16, 8);           // 16 -> 24
    v.Set<DWORD>(40, 8);           // 40 -> 48: the same distance, its own target
    v.Set<DWORD>(32, 0xFFFFFFF0);  // back to 16
    v.Set<DWORD>(44, 20);          // 64: past the block
    EXPECT_EQ(v.Ref(16, 0), 24u);
    EXPECT_EQ(v.Ref(40, 0), 48u);
    EXPECT_EQ(v.Ref(32, 0), 16u);
    EXPECT_EQ(v.Ref(44, 0), 0u);
    EXPECT_EQ(v.Ref(40, 0, 17), 0u);  // 48 + 17 bytes leave the block
    EXPECT_EQ(v.Ref(0, 0), 0u);       // 0: none
}

// While a binding is recorded, its first write over a byte it read, or read
// of a byte it wrote, ends it: that access and every later one touch nothing
// (reads give zero), so a count it wrote can not send it round for hours.
TEST(ParticleProgramView, ARecordedBindingStopsAtItsFirstClash)
{
    struct Case {
        const char* name;
        bool firstWrites;
        DWORD firstAt;
        bool secondWrites;
        DWORD secondAt;
        bool clash;
    };
    const Case cases[] = {
        {"write over a read word", false, 8, true, 8, true},
        {"read of a written word", true, 8, false, 8, true},
        {"read of the written word's last byte", true, 8, false, 11, true},
        {"write over a word read at its side", false, 8, true, 12, false},
        {"read twice", false, 8, false, 8, false},
        {"write twice", true, 8, true, 8, false},
    };
    for (const Case& c : cases) {
        alignas(16) BYTE block[32] = {};
        for (DWORD at = 0; at < 32; at += 4) std::memcpy(block + at, &at, 4);
        SParticleProgramView v{block, sizeof block};
        SBindingRecord record;
        v.record = &record;
        auto access = [&](bool writes, DWORD at) -> DWORD {
            if (!writes) return v.Get<BYTE>(at);
            v.Set<DWORD>(at, 0xAAAAAAAA);
            return 0;
        };
        access(c.firstWrites, c.firstAt);
        const DWORD second = access(c.secondWrites, c.secondAt);
        EXPECT_EQ(record.clash, c.clash) << c.name;
        if (c.clash) {
            // The clashing access did nothing, and nothing after it does.
            EXPECT_EQ(second, 0u) << c.name;
            EXPECT_EQ(v.Get<DWORD>(20), 0u) << c.name;
            v.Set<DWORD>(24, 1);
            DWORD left = 0;
            std::memcpy(&left, block + 24, 4);
            EXPECT_EQ(left, 24u) << c.name;
            EXPECT_EQ(record.writes.size(), c.firstWrites ? 1u : 0u) << c.name;
        }
        v.record = nullptr;
        DWORD word = 0;
        std::memcpy(&word, block + 8, 4);
        EXPECT_EQ(word, c.firstWrites || (c.secondWrites && !c.clash && c.secondAt == 8) ? 0xAAAAAAAA : 8u) << c.name;
    }
}

TEST_F(ParticleProgramTest, MalformedProgramsAreRefusedAndTheirEffectIsNotCreated)
{
    struct Case {
        const char* name;
        DWORD field;  // in the group record, or in the object its reference names
        DWORD object;
        DWORD value;
    };
    const DWORD inGroup = 0xFFFFFFFF;
    const Case cases[] = {
        {"class 7", kClass, inGroup, 7},
        {"trail class", kClass, inGroup, 4},
        {"template past the block", kTemplate, inGroup, 0x100000},
        {"no template", kTemplate, inGroup, 0},
        {"record smaller than its class", 0, kTemplate, 64},
        {"page factor 0", kPageFactor1, inGroup, 0},
        {"attribute outside the record", kAttributes + 4 * ATTR_MASS, inGroup, kSampleRecordBytes},
        {"attribute misaligned", kAttributes + 4 * ATTR_MASS, inGroup, 214},
        {"selector type 4", 0, kSelector, 4},
        {"selector frames past the block", kSelectorCount, kSelector, 0x100000},
        {"motion type 12", kModuleType, kMotion, 12},
        {"operators without their array", kOperatorCount, inGroup, 1},
        {"operator array past the block", kOperatorCount, inGroup, 0x10000000},
        {"init operation 17", 4, kInitProgram, 17},
        {"init argument outside", 6, kInitProgram, 9},
        {"init count past the block", 0, kInitProgram, 0x10000},
    };
    for (const Case& c : cases) {
        datagen::ProgramWriter w;
        std::vector<std::uint32_t> lists[4];
        SampleGroup g = Quads();
        g.motion = true;
        lists[2].push_back(datagen::AddGroup(w, g));
        datagen::AddEmitter(w, lists, lists[2][0], 1.0f);
        Bytes block = w.Finish(lists);
        const DWORD at = lists[2][0];
        const DWORD target = c.object == inGroup ? at : at + U32(block, at + c.object);
        if (c.field == kClass) {
            block[target + kClass] = static_cast<BYTE>(c.value);
        } else {
            for (int i = 0; i < 4; ++i) block[target + c.field + i] = static_cast<BYTE>(c.value >> (8 * i));
        }
        EXPECT_EQ(Load(block), 0) << c.name;
        CEffectManager manager;
        EXPECT_EQ(manager.CreateEffect(data_, nullptr, nullptr), nullptr) << c.name;
    }
    // An operator of type 28 and a spawner whose group is no group.
    {
        datagen::ProgramWriter w;
        std::vector<std::uint32_t> lists[4];
        SampleGroup g = Quads();
        g.operators = 1;
        lists[2].push_back(datagen::AddGroup(w, g));
        datagen::AddEmitter(w, lists, lists[2][0], 1.0f);
        Bytes block = w.Finish(lists);
        const DWORD op = lists[2][0] + U32(block, lists[2][0] + U32(block, lists[2][0] + kOperators));
        Bytes bad = block;
        bad[op + kOperatorType] = 28;
        EXPECT_EQ(Load(bad), 0);
        bad = block;
        bad[lists[1][0] + spawner_layout::kSystem] = 4;
        EXPECT_EQ(Load(bad), 0);
        EXPECT_EQ(Load(block), 1);
    }
}

// Objects the run writes may not lie over other objects: a write would
// change, after the checks, what the group runs (its record, its
// initialisation program).
TEST_F(ParticleProgramTest, ObjectsTheRunWritesOverAnotherObjectAreRefused)
{
    datagen::ProgramWriter w;
    std::vector<std::uint32_t> lists[4];
    SampleGroup g = Quads();
    g.motion = true;
    g.operators = 2;
    const DWORD group = datagen::AddGroup(w, g);
    lists[2].push_back(group);
    const DWORD emitter = datagen::AddEmitter(w, lists, group, 1.0f);
    const Bytes block = w.Finish(lists);
    const DWORD selector = group + U32(block, group + kSelector);
    const DWORD motion = group + U32(block, group + kMotion);
    auto put = [](Bytes& b, DWORD at, DWORD value) { std::memcpy(b.data() + at, &value, 4); };
    struct Case {
        const char* name;
        std::vector<std::pair<DWORD, DWORD>> words;  // (offset, value) written into the block
    };
    const Case cases[] = {
        // A point shape in the record's spare words 24 to 35: the shape's
        // bind and its placement messages write over the init reference
        // and the attribute table.
        {"the emitter's working shape over the group record",
         {{group + 24, 80},
          {group + 28, 10},
          {emitter + emitter_layout::kShape, group + 24 - emitter},
          {emitter + emitter_layout::kStoredShape, 0}}},
        // An empty program at the selector's row word: binding the selector
        // makes it two operations that nothing checked.
        {"the initialisation program over the selector's row word", {{group + kInitProgram, selector + 4 - group}}},
        // The motion module's bind writes its row over the first pair.
        {"the initialisation program over the motion module's row word",
         {{group + kInitProgram, motion + kModulePrepared - group}}},
        {"the spawner list over the spawner", {{emitter + emitter_layout::kSpawners, lists[1][0] + 112 - emitter}}},
    };
    ASSERT_EQ(Load(block), 1);
    for (const Case& c : cases) {
        Bytes bad = block;
        for (const auto& [at, value] : c.words) put(bad, at, value);
        EXPECT_EQ(Load(bad), 0) << c.name;
    }
}

// A motion tree's binding may not write the words it reads on its way: a
// force placed four bytes into its integrator has its type in the
// integrator's prepared word and its row in the force count, so binding it
// would turn it into a force nobody checked and cut the list short.
TEST_F(ParticleProgramTest, AMotionTreeWhoseBindingWritesWhatItReadsIsRefused)
{
    datagen::ProgramWriter w;
    std::vector<std::uint32_t> lists[4];
    SampleGroup g = Quads();
    g.motion = true;
    const DWORD group = datagen::AddGroup(w, g);
    lists[2].push_back(group);
    datagen::AddEmitter(w, lists, group, 1.0f);
    const Bytes block = w.Finish(lists);
    // The sample motion wraps an integrator (type 0) of three forces.
    const DWORD integrator = group + U32(block, group + kMotion) + 16;
    ASSERT_EQ(U32(block, integrator + kModuleType), 0u);
    ASSERT_EQ(U32(block, integrator + 16), 3u);
    ASSERT_EQ(Load(block), 1);
    Bytes bad = block;
    const DWORD firstForce = 4;
    std::memcpy(bad.data() + integrator + 20, &firstForce, 4);
    EXPECT_EQ(Load(bad), 0);
    CEffectManager manager;
    EXPECT_EQ(manager.CreateEffect(data_, nullptr, nullptr), nullptr);
}

TEST_F(ParticleProgramTest, AParticleDiesInTheUpdateWhereItsAgeReachesItsLife)
{
    for (auto [step, alive] : {std::pair{0.4999995f, false}, {0.49f, true}}) {
        ASSERT_EQ(LoadGroup(Quads({{0, 0}, {1, 0}}, GROUP_KILL_AT_END, 1.0f)), 1);
        ASSERT_NE(Spawn(), nullptr);
        Group().Update(0.5f);
        EXPECT_EQ(Group().CountLive(), 1u);
        Group().Update(step);
        EXPECT_EQ(Group().CountLive(), alive ? 1u : 0u) << step;
    }
}

int g_hookCalls = 0;
void CountHook(CParticleGroup*, BYTE*, float) { ++g_hookCalls; }

TEST_F(ParticleProgramTest, TransparencyKillsOnlyInGroupsWithOperatorsAndBeforeTheMotion)
{
    struct Case {
        std::uint32_t operators;
        BYTE alpha;
        bool alive;
    } const cases[] = {{1, 1, false}, {1, 2, true}, {0, 1, true}, {0, 0, true}};
    for (const Case& c : cases) {
        SampleGroup g = Quads({{0, 0}}, GROUP_KILL_AT_END | GROUP_KILL_TRANSPARENT);
        g.tmpl[kItemColour + 3] = c.alpha;
        g.operators = c.operators;
        g.motion = true;
        ASSERT_EQ(LoadGroup(g), 1);
        SMotionHookParam hook{CountHook, 7};
        program_.Route(0x00009308, &hook);
        g_hookCalls = 0;
        Spawn();
        EXPECT_EQ(Group().CountLive(), c.alive ? 1u : 0u) << int(c.alpha) << " " << c.operators;
        EXPECT_EQ(g_hookCalls, c.alive ? 1 : 0);
    }
}

TEST_F(ParticleProgramTest, HiddenParticlesDieOnlyInGroupsThatKillThemAndVisibleOnesGoToTheSink)
{
    CEffectCamera camera;
    UpdateCameraProjection(camera);
    UpdateCameraView(camera, D3DXVECTOR4(0, 1, 0, 0));
    for (DWORD flags : {DWORD{GROUP_KILL_AT_END}, DWORD{GROUP_KILL_AT_END | GROUP_KILL_HIDDEN}}) {
        ASSERT_EQ(LoadGroup(Quads({{0, 0}, {1, 0}}, flags)), 1);
        const D3DXVECTOR4 front(1, 2, -50, 1), behind(0, 0, 50, 1), aside(500, 0, -5, 1);
        Spawn(front);
        Spawn(behind);
        Spawn(aside);
        RecordingSink sink;
        Group().Submit(&sink, camera);
        ASSERT_EQ(sink.items.size(), 1u);
        // Depth: |w| of the position times view and clip projection.
        D3DXMATRIX M;
        D3DXMatrixMultiply(&M, &camera.view, &camera.clipProjection);
        D3DXVECTOR4 clip;
        D3DXVec4Transform(&clip, &front, &M);
        EXPECT_FLOAT_EQ(sink.depths[0], std::fabs(clip.w));
        EXPECT_EQ(sink.items[0]->position.z, -50.0f);
        EXPECT_EQ(sink.items[0]->colour, 0xFF808080u);
        EXPECT_EQ(Group().CountLive(), flags & GROUP_KILL_HIDDEN ? 1u : 3u);
        // Submitted again in the same frame (after-images), the first
        // items stay as they were: each submission has items of its own.
        Group().Submit(&sink, camera);
        ASSERT_EQ(sink.items.size(), 2u);
        EXPECT_NE(sink.items[0], sink.items[1]);
        EXPECT_EQ(sink.items[0]->position.z, -50.0f);
    }
}

TEST_F(ParticleProgramTest, MessageOneEmptiesTheGroupAndTheNextSpawnReusesTheFirstRecord)
{
    ASSERT_EQ(LoadGroup(Quads()), 1);
    BYTE* first = Spawn();
    Spawn();
    Spawn();
    ASSERT_EQ(Group().CountLive(), 3u);
    program_.Route(0x00009301, nullptr);
    EXPECT_EQ(Group().CountLive(), 0u);
    EXPECT_EQ(Spawn(), first);
    EXPECT_EQ(first, reinterpret_cast<BYTE*>(Group().firstPage) + kParticlePageHeadSize);
}

TEST_F(ParticleProgramTest, ColourRescalesAndTextureShiftsReachLiveParticles)
{
    SampleGroup g = Quads({{0, 0}, {10, 0}, {15, ATTR_SECOND_RED}});
    g.tmpl[kItemColour + 2] = 200;  // red
    ASSERT_EQ(LoadGroup(g), 1);
    BYTE* r = Spawn();
    ASSERT_EQ(r[kItemColour + 2], 200);
    const float red = Attr<float>(r, ATTR_RED);
    SEffectParam half = SEffectParam::Int(9, 100);
    program_.Route(0x00009506, &half);
    EXPECT_EQ(r[kItemColour + 2], 100);
    EXPECT_FLOAT_EQ(Attr<float>(r, ATTR_RED), red / 2);
    EXPECT_FLOAT_EQ(Attr<float>(r, ATTR_SECOND_RED), red / 2);
    // The template alone to 0 (list 0x93); then from an old 0 to 60.
    SEffectParam zero = SEffectParam::Int(9, 0);
    program_.Route(0x00009306, &zero);
    EXPECT_EQ(r[kItemColour + 2], 100);
    SEffectParam sixty = SEffectParam::Int(9, 60);
    program_.Route(0x00009506, &sixty);
    EXPECT_EQ(r[kItemColour + 2], 60);
    EXPECT_FLOAT_EQ(Attr<float>(r, ATTR_RED), std::ceil(60.0f * 4096 / 255) / 4096);
    // Texture ids move by the difference.
    const WORD texture = *reinterpret_cast<WORD*>(r + kItemTexture);
    SEffectParam shift = SEffectParam::Int(14, 5);
    program_.Route(0x00009506, &shift);
    EXPECT_EQ(*reinterpret_cast<WORD*>(r + kItemTexture), texture + 5);
    // A mapped parameter: mass (id 5) into every live particle.
    SEffectParam mass = SEffectParam::Float(5, 3.5f);
    program_.Route(0x00009506, &mass);
    EXPECT_EQ(Attr<float>(r, ATTR_MASS), 3.5f);
}

TEST(FrameSelectors, AgeLifeAndUpdatesBecomeFrames)
{
    alignas(16) BYTE block[256] = {};
    SParticleProgramView v{block, sizeof block};
    auto selector = [&](DWORD type, DWORD rate, DWORD count) {
        std::memset(block, 0, sizeof block);
        v.Set<DWORD>(0, type);
        v.Set<DWORD>(kSelectorRate, rate);
        v.Set<DWORD>(kSelectorCount, count);
        for (DWORD k = 0; k < count && k < 8; ++k) v.Set<float>(kSelectorRects + 16 * k, static_cast<float>(k));
    };
    auto bits = [](float f) { return datagen::FloatWord(f); };
    SFrameState s{1, 0, 2.0f, 0.35f};
    selector(1, bits(10.0f), 4);
    AdvanceFrame(v, 0, &s);
    EXPECT_EQ(s.current, 0u);
    selector(2, bits(4.0f), 4);
    s = SFrameState{0, 0, 2.0f, 1.5f};
    AdvanceFrame(v, 0, &s);
    EXPECT_EQ(s.current, 3u);
    selector(3, 3, 2);
    StartFrames(v, 0, &s, 0);
    const DWORD values[] = {1, 2, 3, 4, 5, 0, 1};
    const float rects[] = {0, 0, 1, 1, 1, 0, 0};
    for (int i = 0; i < 7; ++i) {
        AdvanceFrame(v, 0, &s);
        float rect[4];
        GetFrameRect(v, 0, s.current, rect);
        EXPECT_EQ(s.current, values[i]) << i;
        EXPECT_EQ(rect[0], rects[i]) << i;
    }
    selector(0, 0, 4);
    StartFrames(v, 0, &s, 7);
    s.age = 5.0f;
    AdvanceFrame(v, 0, &s);
    EXPECT_EQ(s.current, 3u);
    EXPECT_EQ(StartFrame(v, 0, 7), 3u);
    // No frames (or a hold of 0) acts as one frame.
    for (DWORD type : {0u, 1u, 2u, 3u}) {
        selector(type, type == 3 ? 0 : bits(10.0f), type == 3 ? 4 : 0);
        StartFrames(v, 0, &s, 9);
        s.age = 0.7f;
        AdvanceFrame(v, 0, &s);
        EXPECT_EQ(s.current, 0u) << type;
        EXPECT_EQ(FrameAtTime(v, 0, s.current, s.first, 0.7f, 2.0f), 0u) << type;
    }
}

TEST_F(ParticleProgramTest, ASelectorWithoutFramesShowsFrameZero)
{
    for (DWORD type : {0u, 1u, 2u, 3u}) {
        SampleGroup g = Quads();
        g.selector = datagen::SampleSelector(type, type == 3 ? 2 : datagen::FloatWord(8.0f), 0);
        ASSERT_EQ(LoadGroup(g), 1) << type;
        BYTE* r = Spawn();
        Group().Update(0.3f);
        const auto* state = reinterpret_cast<SFrameState*>(r + kFrameFirst);
        const auto* uv = reinterpret_cast<float*>(r + kItemUV);
        EXPECT_EQ(state->current, 0u) << type;
        EXPECT_EQ(uv[0], 0.0f);
        EXPECT_EQ(uv[3], 1.0f);
    }
}

TEST_F(ParticleProgramTest, ACountZeroProgramLeavesTheRecordAsItsLastLifeLeftIt)
{
    ASSERT_EQ(LoadGroup(Quads({}, 0)), 1);
    BYTE* r = Spawn();
    Attr<float>(r, ATTR_MASS) = 7.5f;
    Attr<DWORD>(r, ATTR_SOURCE) = 0;
    program_.Route(0x00009301, nullptr);
    ASSERT_EQ(Spawn(D3DXVECTOR4(0, 0, 0, 1), nullptr, 0.25f), r);
    EXPECT_EQ(Attr<float>(r, ATTR_MASS), 7.5f);
    EXPECT_EQ(Attr<DWORD>(r, ATTR_COUNTER), static_cast<DWORD>(engine::NoisePermutation(0)));
    EXPECT_EQ(reinterpret_cast<SFrameState*>(r + kFrameFirst)->age, 0.25f);
}

TEST_F(ParticleProgramTest, ColourBytesBecomeFloatsAndTheFinishingPassWritesThemBack)
{
    SampleGroup g = Quads({{0, 0}, {10, 0}, {10, 3}});
    g.tmpl[kItemColour + 2] = 128;
    g.tmpl[kItemColour + 3] = 255;
    ASSERT_EQ(LoadGroup(g), 1);
    BYTE* r = Spawn();
    EXPECT_EQ(Attr<float>(r, ATTR_RED), 2057.0f / 4096.0f);
    EXPECT_EQ(Attr<float>(r, ATTR_ALPHA), 1.0f);
    r[kItemColour + 2] = 0;
    r[kItemColour + 3] = 0;
    Group().RunFinishProgram(r);
    EXPECT_EQ(r[kItemColour + 2], 128);
    EXPECT_EQ(r[kItemColour + 3], 255);
}

TEST_F(ParticleProgramTest, PlacementSevenAndFifteenFinishAtThePosition)
{
    D3DXMATRIX P;
    D3DXMatrixRotationZ(&P, 0.7f);
    P.m[3][0] = 5;
    P.m[3][1] = 6;
    P.m[3][2] = 7;
    const D3DXVECTOR4 p(1, 2, 3, 1);
    for (int mode : {7, 15}) {
        ASSERT_EQ(LoadGroup(Quads({{0, 0}, {1, mode}})), 1);
        BYTE* r = Group().Spawn(&Emitter(), P, p, nullptr, 0.0f);
        ASSERT_NE(r, nullptr);
        Attr<D3DXVECTOR4>(r, ATTR_WORLD_POSITION) = D3DXVECTOR4(0, 0, 0, 0);
        Attr<D3DXMATRIX>(r, ATTR_WORLD_MATRIX).m[3][0] = 0;
        Group().RunFinishProgram(r);
        const float* at =
            mode == 7 ? &Attr<D3DXVECTOR4>(r, ATTR_WORLD_POSITION).x : &Attr<D3DXMATRIX>(r, ATTR_WORLD_MATRIX).m[3][0];
        EXPECT_NEAR(at[0], 1.0f, 1e-5f) << mode;
        EXPECT_NEAR(at[1], 2.0f, 1e-5f) << mode;
        EXPECT_NEAR(at[2], 3.0f, 1e-5f) << mode;
        EXPECT_NEAR(at[3], 1.0f, 1e-5f) << mode;
    }
}

TEST_F(ParticleProgramTest, SourcesCountTheirParticlesAndOrphansDie)
{
    ASSERT_EQ(LoadGroup(Quads({{0, 0}, {1, 0}, {4, 0}}, GROUP_KILL_AT_END | GROUP_KILL_ORPHANS, 1.0f)), 1);
    CEffectFrame* source = program_.GetEmitter(0)->GetFrame();
    ASSERT_NE(source, nullptr);
    source->bound = 0;
    BYTE* a = Spawn(D3DXVECTOR4(0, 0, 0, 1), source);
    EXPECT_EQ(source->bound, 1u);
    // Dies in its first update: the count is back, the counter still set.
    BYTE* b = Spawn(D3DXVECTOR4(0, 0, 0, 1), source, 5.0f);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(source->bound, 1u);
    EXPECT_EQ(Group().CountLive(), 1u);
    const auto index = static_cast<int>((b - reinterpret_cast<BYTE*>(Group().firstPage)) / datagen::kSampleRecord);
    EXPECT_EQ(Attr<DWORD>(b, ATTR_COUNTER), static_cast<DWORD>(engine::NoisePermutation(index)));
    // A live source keeps its orphans; a detached one loses them.
    Group().ReleaseOrphans();
    EXPECT_EQ(Group().CountLive(), 1u);
    source->Detach();
    Group().ReleaseOrphans();
    EXPECT_EQ(Group().CountLive(), 0u);
    EXPECT_EQ(source->bound, 0u);
    EXPECT_NE(a, nullptr);
}

TEST_F(ParticleProgramTest, TheConditionKillsOutsideItsShapeOnFramesItsMaskAllows)
{
    for (DWORD mask : {0u, 3u}) {
        SampleGroup g = Quads({{0, 0}, {1, 0}});
        g.condition = true;
        datagen::ProgramWriter w;
        std::vector<std::uint32_t> lists[4];
        lists[2].push_back(datagen::AddGroup(w, g));
        datagen::AddEmitter(w, lists, lists[2][0], 0.0f);
        Bytes block = w.Finish(lists);
        const DWORD condition = lists[2][0] + U32(block, lists[2][0] + kCondition);
        block[condition + kConditionMask] = static_cast<BYTE>(mask);
        ASSERT_EQ(Load(block), 1);
        BYTE* inside = Spawn(D3DXVECTOR4(10, 0, 0, 1));
        BYTE* outside = Spawn(D3DXVECTOR4(100, 0, 0, 1));
        ASSERT_NE(inside, nullptr);
        if (mask == 0) {
            EXPECT_EQ(Group().CountLive(), 1u);
            continue;
        }
        ASSERT_NE(outside, nullptr);
        // The first update tests (the counter starts at 0 for it); then
        // where counter & 3 is 0: not at 1, 2 and 3, then at 4.
        EXPECT_EQ(Group().CountLive(), 1u);
        outside = Spawn(D3DXVECTOR4(10, 0, 0, 1));
        Attr<D3DXVECTOR4>(outside, ATTR_WORLD_POSITION).x = 100.0f;
        Attr<DWORD>(outside, ATTR_COUNTER) = 1;
        Attr<DWORD>(inside, ATTR_COUNTER) = 0;
        for (int i = 0; i < 3; ++i) Group().Update(0.01f);
        EXPECT_EQ(Group().CountLive(), 2u);
        Group().Update(0.01f);
        EXPECT_EQ(Group().CountLive(), 1u);
        EXPECT_EQ(Attr<DWORD>(inside, ATTR_COUNTER), 4u);
    }
}

// A sub-system record's slot count is a word of the record: a placement
// whose world position lies over it (checked to fit the record) makes it a
// float's bits before the record starts. Only the slots the record holds
// start.
TEST_F(ParticleProgramTest, ASubSystemRecordStartsOnlyTheSlotsItHolds)
{
    DWORD g = 0;
    Bytes block = SubSystemProgram(&g);
    auto put = [&](DWORD at, DWORD value) { std::memcpy(block.data() + at, &value, 4); };
    put(g + kAttributes + 4 * ATTR_WORLD_POSITION, kSubSlotCount - 12);
    // Placement 0 (the world position, w 1.0 over the count), then the start.
    const DWORD init = g + U32(block, g + kInitProgram);
    put(init + 4, 1);
    put(init + 8, 2 << 16);
    ASSERT_EQ(Load(block), 1);
    BYTE* record = Spawn();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(U32(Bytes(record + kSubSlotCount, record + kSubSlotCount + 4), 0), 0x3F800000u);
    EXPECT_EQ(*reinterpret_cast<float*>(record + kSubSlots + 4), 5.0f);
    // (The position's y and z fall on the age and life: the record dies at
    // once, and the next spawn takes a record again.)
    EXPECT_NE(Spawn(), nullptr);
    program_.Update(0.1f);
}

// The same for the record's frame: a world matrix whose last row lies over
// the frame's source word writes the position's x there. The frame still
// copies the record's world matrix.
TEST_F(ParticleProgramTest, ASubSystemRecordsFrameCopiesItsWorldMatrixWhateverItsSourceWordHolds)
{
    DWORD g = 0;
    Bytes block = SubSystemProgram(&g);
    const DWORD world = kSubTransform + 160;  // row 3 at the frame's source word (byte 208 of the frame)
    std::memcpy(block.data() + g + kAttributes + std::size_t{4} * ATTR_WORLD_MATRIX, &world, 4);
    ASSERT_EQ(Load(block), 1);
    BYTE* record = Spawn(D3DXVECTOR4(5, 0, 0, 1));
    ASSERT_NE(record, nullptr);
    const auto* frame = reinterpret_cast<const CEffectFrame*>(record + kSubTransform);
    EXPECT_EQ(reinterpret_cast<const BYTE*>(frame->GetSource()), record + world);
    Group().Tick(0.1f);
    EXPECT_EQ(reinterpret_cast<const BYTE*>(frame->GetSource()), record + world);
}

TEST_F(ParticleProgramTest, SubSystemRecordsTakeTheirSubParticlesWithThemWhenTheyDie)
{
    DWORD g = 0;
    ASSERT_EQ(Load(SubSystemProgram(&g)), 1);
    ASSERT_EQ(Group().GetClass(), 3);
    CParticleGroup* subGroup = Group().GetSubGroup(0);
    ASSERT_NE(subGroup, nullptr);
    BYTE* record = Spawn();
    ASSERT_NE(record, nullptr);
    // Started: age 0, the slot at its start rate, the transform attached.
    EXPECT_EQ(*reinterpret_cast<float*>(record + kSubAge), 0.0f);
    EXPECT_EQ(*reinterpret_cast<float*>(record + kSubSlots + 4), 5.0f);
    auto* transform = reinterpret_cast<CEffectFrame*>(record + kSubTransform);
    EXPECT_TRUE(transform->IsValid());
    // Sub-particles whose source is the record's transform (a handle into
    // the particle buffer).
    D3DXMATRIX P;
    D3DXMatrixIdentity(&P);
    for (int i = 0; i < 2; ++i)
        ASSERT_NE(subGroup->Spawn(&Emitter(), P, D3DXVECTOR4(0, 0, 0, 1), transform, 0), nullptr);
    EXPECT_EQ(transform->bound, 3u);
    EXPECT_EQ(program_.ResolveTransform(program_.EncodeTransform(transform)), transform);
    // Source words that name no transform of the program resolve to none.
    const DWORD handle = program_.EncodeTransform(transform);
    for (DWORD bad : {handle + 4, handle - 16, DWORD{0x80000000u | 100}, Emitter().GetOffset(), DWORD{64}})
        EXPECT_EQ(program_.ResolveTransform(bad), nullptr) << bad;
    // Message 7 passes a code to the sub-groups: 0x93 low byte 1 empties them.
    SSubMessage restart{0xFF009301, nullptr};
    program_.Route(0x00009307, &restart);
    EXPECT_EQ(subGroup->CountLive(), 0u);
    for (int i = 0; i < 2; ++i) subGroup->Spawn(&Emitter(), P, D3DXVECTOR4(0, 0, 0, 1), transform, 0);
    Group().Tick(0.5f);
    EXPECT_EQ(Group().CountLive(), 1u);
    EXPECT_EQ(subGroup->CountLive(), 2u);
    // The record reaches its life of 1 s: its sub-particles die with it.
    Group().Tick(0.6f);
    EXPECT_EQ(Group().CountLive(), 0u);
    EXPECT_FALSE(transform->IsValid());
    EXPECT_EQ(subGroup->CountLive(), 0u);
    EXPECT_FALSE(program_.HasLiveParticles());
}

TEST_F(ParticleProgramTest, EmittersMakeTheirRateAndKeepTheirParametersOverAPreparation)
{
    datagen::ProgramWriter w;
    std::vector<std::uint32_t> lists[4];
    lists[2].push_back(datagen::AddGroup(w, Quads({{0, 0}, {1, 0}}, GROUP_KILL_AT_END, 10.0f)));
    datagen::AddEmitter(w, lists, lists[2][0], 20.0f);
    ASSERT_EQ(Load(w.Finish(lists)), 1);
    CEffectEmitter& emitter = *program_.GetEmitter(0);
    EXPECT_EQ(emitter.GetRate(), 20.0f);
    // 20 a second: 5 in a quarter second, then 5 more.
    program_.Update(0.25f);
    EXPECT_EQ(Group().CountLive(), 5u);
    program_.Update(0.25f);
    EXPECT_EQ(Group().CountLive(), 10u);
    // A reset takes the rate back to its initial value: stopped by a
    // message that sets both, it stays stopped when the program is prepared
    // again (an element reset); the particles are gone.
    SEffectParam stop = SEffectParam::Float(2, 0.0f), initial = SEffectParam::Float(20, 0.0f);
    program_.Route(0x00009106, &stop);
    program_.Route(0xFF009106, &initial);
    ASSERT_TRUE(program_.Prepare());
    EXPECT_EQ(emitter.GetRate(), 0.0f);
    program_.Update(0.25f);
    EXPECT_EQ(Group().CountLive(), 0u);
    // An emission of a count makes it at once.
    program_.Emit(3.0f);
    EXPECT_EQ(Group().CountLive(), 3u);
}

}  // namespace
