// Sub-emitters: every active particle of a sub-system group emits into its
// sub-group at the rate of its own slot, carrying the fraction, spreading
// births over the frame along the particle's motion.
#include <algorithm>
#include <cmath>
#include <vector>

#include "particle_fixture.h"

namespace {

using namespace particle_layout;

class SubEmitterTest : public ParticleGroupFixture {
protected:
    // A sub-system group whose one sub-emitter fills a class-0 sub-group of
    // long-lived particles that die with their source; its emitter is the
    // second spawner.
    int LoadSubSystem(const datagen::SampleSubEmitter& e)
    {
        datagen::ProgramWriter w;
        std::vector<std::uint32_t> lists[4];
        const datagen::SampleGroup quads{0, GROUP_KILL_ORPHANS, datagen::SampleTemplate(0, 0xFFFFFFFF, 1.0f, 100.0f),
                                         datagen::SampleSelector(1, datagen::FloatWord(8.0f), 4),
                                         datagen::InitProgram({{0, 0}, {1, 0}, {2, 2}, {4, 0}})};
        lists[2].push_back(datagen::AddSubSystemGroup(w, lists, datagen::AddGroup(w, quads), {e}));
        datagen::AddEmitter(w, lists, lists[2][0], 0.0f);
        return LoadBlock(w.Finish(lists));
    }
    // A record of the sub-system group at the origin, living long, its first
    // slot at rate r.
    BYTE* SpawnParent(float r)
    {
        D3DXMATRIX P;
        D3DXMatrixIdentity(&P);
        BYTE* record = Group().Spawn(program_.GetSpawner(1), P, D3DXVECTOR4(0, 0, 0, 1), nullptr, 0.0f);
        if (record) {
            F(record, kSubLife) = 1000.0f;
            F(record, kSubSlots + 4) = r;
        }
        return record;
    }
    CParticleGroup& Sub() { return *Group().GetSubGroup(0); }
    // The ages of the sub-group's live particles, youngest first.
    std::vector<float> SubAges()
    {
        std::vector<float> ages;
        for (SParticlePage* page = Sub().firstPage; page; page = CParticlePage::Next(page))
            for (SParticleRecord* r = CParticlePage::FirstLive(page); r; r = CParticlePage::NextRecord(page, r))
                ages.push_back(F(reinterpret_cast<BYTE*>(r), kAge));
        std::sort(ages.begin(), ages.end());
        return ages;
    }
};

TEST_F(SubEmitterTest, ActiveRecordsEmitTheirRateAndCarryTheFraction)
{
    const struct {
        std::uint8_t mode, spread;
        float rate, seconds;
        bool active;
        std::vector<DWORD> counts;  // new sub-particles in each of four frames
        float lastBorn;             // the age of the oldest of the last frame's
    } cases[] = {
        {1, 1, 2.5f, 1.0f, true, {2, 3, 2, 3}, 2.0f / 3.0f},  // births spread at 1 / 3 s
        {1, 1, 0.0f, 1.0f, true, {0, 0, 0, 0}, 0.0f},
        {0, 0, 0.25f, 1.0f, true, {0, 0, 0, 1}, 0.0f},  // a rate per update
        {1, 0, 50.0f, 0.1f, true, {5, 5, 5, 5}, 0.0f},  // not spread: all born at the frame's end
        {1, 1, 2.5f, 1.0f, false, {0, 0, 0, 0}, 0.0f},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(LoadSubSystem({c.mode, 0, c.spread, 1, 0, 1}), 1);
        BYTE* parent = SpawnParent(c.rate);
        ASSERT_NE(parent, nullptr);
        if (!c.active) reinterpret_cast<SParticleRecord*>(parent)->state &= ~1;
        DWORD before = 0;
        std::vector<float> ages;
        for (DWORD expected : c.counts) {
            Group().Tick(c.seconds);
            ages = SubAges();
            EXPECT_EQ(Sub().CountLive() - before, expected) << c.rate << " " << int(c.mode);
            before = Sub().CountLive();
        }
        // The last frame's particles are the youngest.
        const DWORD last = c.counts.back();
        if (last) {
            EXPECT_NEAR(ages[last - 1], c.lastBorn, 1e-5f) << c.rate;
        }
    }
}

TEST_F(SubEmitterTest, SpreadBirthsStartFromWhereTheParentWasAndDieWithIt)
{
    ASSERT_EQ(LoadSubSystem({1, 0, 1, 1, 0, 1, true}), 1);
    BYTE* parent = SpawnParent(43.0f);
    ASSERT_NE(parent, nullptr);
    // The parent moves at 10 units a second along x.
    auto* transform = reinterpret_cast<CEffectFrame*>(parent + kSubTransform);
    D3DXMatrixIdentity(&transform->current);
    std::memset(&transform->velocity, 0, sizeof(D3DXMATRIX));
    transform->velocity.m[3][0] = 10.0f;
    // 4.3 in a 0.1 s frame: four births, 0.1 / 4.3 s apart, each from its
    // point moved back 10 units a second for as long; 0.3 carried.
    const SParticleProgramView& v = program_.GetView();
    const DWORD g = Group().GetRecord();
    const DWORD emitter = g + v.Get<DWORD>(v.Ref(g, kSubArrays, 4));
    CSubEmitter(&program_, emitter).EmitForRecord(parent, Group().GetRecordSize(), 0.1f);
    EXPECT_NEAR(F(parent, kSubSlots + 8), 0.3f, 1e-5f);
    std::vector<std::pair<float, float>> born;  // age, x
    for (SParticlePage* page = Sub().firstPage; page; page = CParticlePage::Next(page))
        for (SParticleRecord* r = CParticlePage::FirstLive(page); r; r = CParticlePage::NextRecord(page, r))
            born.push_back({F(reinterpret_cast<BYTE*>(r), kAge), F(reinterpret_cast<BYTE*>(r), 64)});
    std::sort(born.begin(), born.end());
    ASSERT_EQ(born.size(), 4u);
    for (int k = 0; k < 4; ++k) {
        const float t = static_cast<float>(k) * 0.1f / 4.3f;
        EXPECT_NEAR(born[k].first, t, 1e-6f) << k;
        EXPECT_NEAR(born[k].second, -10.0f * t, 1e-5f) << k;
    }
    // The parent reaches its life: its sub-particles go with it.
    F(parent, kSubLife) = 0.05f;
    Group().Tick(0.1f);
    EXPECT_EQ(Group().CountLive(), 0u);
    EXPECT_EQ(Sub().CountLive(), 0u);
}

TEST_F(SubEmitterTest, EmissionsInheritTheParentsMotionUnlessTheTargetGroupRefusesIt)
{
    const struct {
        DWORD inherit, options;
        float x;
    } cases[] = {{1, 0, 10.0f}, {1, GROUP_NO_INHERIT, 0.0f}, {0, 0, 0.0f}};
    for (const auto& c : cases) {
        ASSERT_EQ(LoadSubSystem({0, 0, 0, 1, 0, 1, true}), 1);
        SParticleProgramView& v = program_.GetView();
        // The sub-emitter's spawner without a velocity shape of its own.
        const DWORD spawner = program_.GetSpawner(0)->GetOffset();
        v.Set<DWORD>(spawner + spawner_layout::kVelocityShape, 0);
        v.Set<DWORD>(spawner + spawner_layout::kInherit, c.inherit);
        v.Set<DWORD>(Sub().GetRecord() + kOptions, c.options);
        BYTE* parent = SpawnParent(1.0f);
        ASSERT_NE(parent, nullptr);
        auto* transform = reinterpret_cast<CEffectFrame*>(parent + kSubTransform);
        std::memset(&transform->velocity, 0, sizeof(D3DXMATRIX));
        transform->velocity.m[3][0] = 10.0f;
        const DWORD g = Group().GetRecord();
        CSubEmitter(&program_, g + v.Get<DWORD>(v.Ref(g, kSubArrays, 4))).EmitForRecord(parent, 448, 0.1f);
        ASSERT_EQ(Sub().CountLive(), 1u);
        BYTE* born = reinterpret_cast<BYTE*>(CParticlePage::FirstLive(Sub().firstPage));
        EXPECT_EQ(F(born, 176), c.x) << c.inherit << " " << c.options;
    }
}

}  // namespace
