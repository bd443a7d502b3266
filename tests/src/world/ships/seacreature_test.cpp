// The sea creatures around a ship: a shark pack circles until an attack is
// added and then runs its strike once; the octopus surfaces, strikes once
// three seconds later and stays; a move of nothing lasts half a second;
// without a ship the sharks stay where they are.
#include <algorithm>
#include <vector>

#include "../characters/charafakes.h"
#include "queued_sounds.h"
#include "ship_fixture.h"
#include "world/ships/seacreature.h"

namespace {

using namespace shiptest;

// Flat water at height 0 everywhere, so waves add nothing to the ship's motion and a change in its
// float state can be put down to a creature.
class CalmWater : public IShipScene {
public:
    float GetWaterHeight(float, float) override { return 0.0f; }
};

// The creatures are given a character's id, not a ship. SetUp therefore shows the character to the
// fake world, and a test that wants a ship under it calls Sail first.
class SeaCreatureTest : public ShipFixture {
protected:
    void SetUp() override
    {
        ShipFixture::SetUp();
        if (HasFatalFailure()) return;
        LoadNow();
        for (int k = 0; k < 6; ++k) owner_.SetHas(k);
        world_.Show(owner_);
        ASSERT_EQ(sound_.Open(nullptr, nullptr, DSSCL_PRIORITY, 44100, 2, 16), 0);
    }
    void TearDown() override
    {
        // Without this the ship would outlive the base fixture's TearDown, since members are
        // destroyed only after it.
        ship_.reset();
        ShipFixture::TearDown();
    }
    void Sail()
    {
        ship_ = std::make_unique<CRyShipModel>(owner_.GetId());
        owner_.AttachShipModel(ship_.get());
        ship_->SetShipType(1, 1, 0);
        ship_->SetScene(&water_);
        ship_->Update(0.0f);
    }
    // Counts over the whole queue, so the result is a running total since the start of the test
    // and not the sounds of the last step.
    int SoundsOf(int id)
    {
        const std::vector<SQueuedSound> queued = QueuedSounds(sound_);
        return int(std::count_if(queued.begin(), queued.end(),
                                 [&](const SQueuedSound& q) { return q.positioned && q.id == id; }));
    }

    CSoundSystem sound_;
    charatest::FakeWorld world_;
    CalmWater water_;
    CRyCharacter owner_{21};
    std::unique_ptr<CRyShipModel> ship_;
};

TEST_F(SeaCreatureTest, ASharkCirclesUntilAnAttackAndThenStrikesOnce)
{
    Sail();
    CRyOctopus shark(2, 1);
    shark.SetTarget(owner_.GetId());
    // Seeded with the starting state, after which run appends only changes. A state entered and
    // left within one 0.05 s step would not show.
    std::vector<DWORD> states{shark.GetController().GetState()};
    auto run = [&](float seconds) {
        for (float t = 0.0f; t < seconds; t += 0.05f) {
            shark.Update(0.05f);
            const DWORD state = shark.GetController().GetState();
            if (state != states.back()) states.push_back(state);
        }
    };
    run(20.0f);
    EXPECT_EQ(states, std::vector<DWORD>{1}) << "circling";
    shark.GetController().AddAttack();
    // Long enough for the whole strike and the return to circling, with time left for a second
    // strike to show up if the attack were not used up.
    run(40.0f);
    ASSERT_GE(states.size(), 8u);
    EXPECT_EQ(std::vector<DWORD>(states.begin(), states.begin() + 9), (std::vector<DWORD>{1, 5, 6, 3, 0, 4, 2, 7, 1}));
    EXPECT_EQ(states.size(), 9u) << "one attack, one strike";
    EXPECT_EQ(shark.GetController().GetAttackCount(), 0);
}

TEST_F(SeaCreatureTest, TheOctopusStrikesOnceThreeSecondsAfterSurfacingAndStays)
{
    Sail();
    CRyOctopus octopus(0, 0);
    octopus.SetTarget(owner_.GetId());
    EXPECT_TRUE(octopus.IsSurfaced());
    EXPECT_EQ(octopus.GetController().GetState(), 0u);
    EXPECT_EQ(octopus.GetMotion(), 8);
    // Only the octopus is updated from here on, never the ship, so a different rate must come from
    // the strike.
    const float pitchBefore = ship_->GetFloatState().rates.z;
    // Steps of an eighth of a second: the clock reaches 3 s exactly.
    for (int i = 0; i < 24; ++i) octopus.Update(0.125f);
    EXPECT_EQ(octopus.GetController().GetState(), 0u) << "still waiting before 3 s";
    // 24 x 0.125 = 3 s still counts as waiting; the 25th step starts the strike.
    octopus.Update(0.125f);
    EXPECT_EQ(octopus.GetController().GetState(), 4u);
    EXPECT_NE(ship_->GetFloatState().rates.z, pitchBefore) << "the strike rocks the ship";
    // The strike's sound 3 s later.
    for (int i = 0; i < 22; ++i) octopus.Update(0.125f);
    EXPECT_EQ(SoundsOf(CRyOctopus::SOUND_STRIKE), 0);
    // Counting the step that began the strike, this is the 24th, 24 x 0.125 = 3 s. One step
    // earlier, at 2.875 s, there was no sound.
    octopus.Update(0.125f);
    EXPECT_EQ(SoundsOf(CRyOctopus::SOUND_STRIKE), 1);
    for (int i = 0; i < 100; ++i) octopus.Update(0.1f);
    EXPECT_EQ(octopus.GetController().GetState(), 4u) << "it stays";
    EXPECT_EQ(SoundsOf(CRyOctopus::SOUND_STRIKE), 1);
    // Its breath every 3 s.
    EXPECT_GE(SoundsOf(CRyOctopus::SOUND_BREATH), 5);
}

TEST_F(SeaCreatureTest, MovesLastByTheirLargestTermAndNothingTakesHalfASecond)
{
    Sail();
    CRyOctopus shark(2, 0);
    shark.SetTarget(owner_.GetId());
    // The cast is unchecked and holds only because the creature was made with kind 2, a shark.
    auto& controller = static_cast<CRySharkController&>(shark.GetController());
    const D3DXVECTOR4 zero(0, 0, 0, 0);
    // Half a second is a fallback for an empty move, not a minimum: two rows last 0.2 s. In the
    // fourth row speed 0 counts as 1000, so arc gives 0.75 / (1000 / 400) = 0.3 and 0.75 / 1.25 =
    // 0.6, and the larger wins.
    struct Case {
        float arc, tilt, radius, forward, rise, speed, duration;
    } cases[] = {
        {0, 0, 0, 0, 0, 0, 0.5f},           // nothing at all
        {0, 0, 0, 800, 0, 100, 2.0f},       // forward / (4 speed)
        {0, 0, 0, 800, 0, 0, 0.2f},         // speed 0 counts as 1000
        {0.75f, 0, 400, 0, 0, 0, 0.6f},     // arc / 1.25
        {0.5f, 0, 4000, 0, 0, 1000, 2.0f},  // arc / (speed / radius)
        {0, 0.25f, 0, 0, 0, 0, 0.2f},       // tilt / 1.25
        {0, 0, 0, 0, -3900, 50, 78.0f},     // rise / speed
    };
    for (const Case& c : cases) {
        // One controller serves all rows, so a short move after a long one also shows that no
        // earlier duration is kept.
        controller.SetMove(shark, zero, c.arc, c.tilt, c.radius, c.forward, c.rise, c.speed);
        EXPECT_NEAR(controller.GetDuration(), c.duration, 1e-4f)
            << c.arc << " " << c.tilt << " " << c.forward << " " << c.rise;
    }
}

TEST_F(SeaCreatureTest, WithoutAShipTheSharksStayPut)
{
    owner_.m_vPosition[0] = 500.0f;
    CRyOctopus shark(2, 2);
    shark.SetTarget(owner_.GetId());
    // Taken after SetTarget, so the comparison covers only what the updates do.
    const D3DXMATRIX start = shark.GetWorldMatrix();
    shark.GetController().AddAttack();
    for (int i = 0; i < 100; ++i) shark.Update(0.1f);
    // The attack added above does not start a strike in 10 s: the shark remains in its circling
    // state.
    EXPECT_EQ(shark.GetController().GetState(), 1u);
    EXPECT_FLOAT_EQ(shark.GetWorldMatrix()._41, start._41);
    EXPECT_FLOAT_EQ(shark.GetWorldMatrix()._43, start._43);
    EXPECT_FLOAT_EQ(shark.GetWorldMatrix()._42, -490.0f);
}

TEST_F(SeaCreatureTest, ThePackHasThreeSharksAndLeavesWithItsCharacter)
{
    Sail();
    CRyOctopusList list;
    list.Add(owner_.GetId(), 209, 20900, 2);
    list.Add(99, 208, 20800, 0);
    EXPECT_EQ(list.CountFor(owner_.GetId()), 3);
    EXPECT_EQ(list.CountFor(99), 1);
    // The pack was added first, so its sharks take places 0 to 2 of the list.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(list.GetAt(i).GetIndex(), i);
    list.RemoveFor(owner_.GetId());
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(sound_.GetSlotsHeld(), 1u) << "each creature holds its loop's slot";
    list.Clear();
    EXPECT_EQ(sound_.GetSlotsHeld(), 0u);
}

}  // namespace
