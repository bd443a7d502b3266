// A ship floating on a scripted water surface: falling, the step limit, the
// angle limits, jumps, the velocity matrix, sinking, impulses, the motion's
// speed, the creaks of the own ship, and random seas that never make the
// placement blow up.
#include <cmath>
#include <functional>

#include "engine3d/core/random.h"
#include "queued_sounds.h"
#include "ship_fixture.h"
#include "world/characters/rycharacter.h"

namespace {

using namespace shiptest;

// The water as a function of (x, z).
class ScriptedWater : public IShipScene {
public:
    // Stands at level 0 until a test assigns another function. The ship keeps asking this same
    // object, so a new assignment counts from the next Update. It must not be left empty: calling
    // an empty std::function throws.
    std::function<float(float, float)> height = [](float, float) { return 0.0f; };
    float GetWaterHeight(float x, float z) override { return height(x, z); }
};

class ShipFloatTest : public ShipFixture {
protected:
    void SetUp() override
    {
        ShipFixture::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it has to be
        // asked for here before anything builds on the fixture.
        if (HasFatalFailure()) return;
        LoadNow();
        ship_ = std::make_unique<CRyShipModel>(5);
        owner_.SetSailSetting(4);
        owner_.SetSailingState(1);
        owner_.AttachShipModel(ship_.get());
        ship_->SetShipType(1, 1, 0);
        // The tests read the hull's levers and the motion straight away, so the model must be
        // loaded by the time SetShipType returns.
        ASSERT_TRUE(ship_->IsLoaded());
        ship_->SetScene(&water_);
        ASSERT_EQ(sound_.Open(nullptr, nullptr, DSSCL_PRIORITY, 44100, 2, 16), 0);
    }
    void TearDown() override
    {
        // Destroyed here and not with the members, which would outlive ShipFixture::TearDown.
        ship_.reset();
        ShipFixture::TearDown();
    }
    SShipFloatState& State() { return ship_->GetFloatState(); }
    const D3DXMATRIX& World() { return ship_->GetWorldMatrix(); }
    // Writes the position alone; the ship takes it up at its next Update, which sees the whole
    // move as made within that step.
    void MoveOwner(float x, float y, float z)
    {
        owner_.m_vPosition[0] = x;
        owner_.m_vPosition[1] = y;
        owner_.m_vPosition[2] = z;
    }
    // What the ship asked the sound system to play.
    std::vector<SQueuedSound> Sounds() const { return QueuedSounds(sound_); }

    CSoundSystem sound_;  // the test's own, current while it runs
    ScriptedWater water_;
    CRyCharacter owner_{5};
    std::unique_ptr<CRyShipModel> ship_;
};

TEST_F(ShipFloatTest, TheHullsBoxGivesTheLeversAndInertiasAndNothingBelowOne)
{
    // The sample hull: half beam 600, keel 400 below.
    EXPECT_FLOAT_EQ(State().levers.x, datagen::kShipHalfBeam);
    // The keel constant is a height below the origin and so negative; the lever is the positive
    // depth.
    EXPECT_FLOAT_EQ(State().levers.y, -datagen::kShipKeel);
    EXPECT_FLOAT_EQ(State().inertias.z, datagen::kShipHalfBeam * datagen::kShipHalfBeam);
    // In the first box the half width 5 gives 5 x 5 = 25. In the second the z values stay 1
    // although the box is 10 long, because they follow the width and not the length; the depth of
    // 50 still reaches levers.y, while its inertia stays 1.
    struct Case {
        D3DXVECTOR4 low, high, levers, inertias;
    } cases[] = {
        // Wholly above its origin: the keel depth stays 1.
        {{-5, 0, -5, 1}, {5, 10, 5, 1}, {5, 1, 5, 0}, {25, 1, 25, 0}},
        // No width: levers and inertias stay 1.
        {{0, -50, -5, 1}, {0, 10, 5, 1}, {1, 50, 1, 0}, {1, 1, 1, 0}},
    };
    for (const Case& c : cases) {
        SShipFloatState s;
        s.SetHullBox(c.low, c.high);
        // Flattened so that the index in a failure tells the component: 0 to 3 are the levers, 4
        // to 7 the inertias.
        const float got[8] = {s.levers.x,   s.levers.y,   s.levers.z,   s.levers.w,
                              s.inertias.x, s.inertias.y, s.inertias.z, s.inertias.w};
        const float want[8] = {c.levers.x,   c.levers.y,   c.levers.z,   c.levers.w,
                               c.inertias.x, c.inertias.y, c.inertias.z, c.inertias.w};
        for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(got[i], want[i]) << i;
    }
}

TEST_F(ShipFloatTest, AShipAboveTheWaterFallsAtFullGravityOverAtMostAFifthOfASecond)
{
    water_.height = [](float, float) { return -100000.0f; };
    // The steps build on each other, and each moves the ship by the velocity it has just updated.
    // Gravity is 980 units: 0.1 s gives -98 and a move of -9.8; the next adds -980 x 0.2 = -196,
    // making -294, and moves by -294 x 0.2 = -58.8. A step of 0 changes nothing.
    struct Step {
        float elapsed, heave, y;
    } steps[] = {
        {0.1f, -98.0f, -9.8f},
        // Half a second integrates as 0.2 s.
        {0.5f, -294.0f, -9.8f - 58.8f},
        {0.0f, -294.0f, -68.6f},
    };
    for (const Step& s : steps) {
        ship_->Update(s.elapsed);
        EXPECT_NEAR(State().heaveVelocity, s.heave, 1e-3f) << s.elapsed;
        EXPECT_NEAR(World()._42, s.y, 1e-3f) << s.elapsed;
    }
    // Nothing under it: no roll or pitch.
    EXPECT_FLOAT_EQ(State().angles.x, 0.0f);
    EXPECT_FLOAT_EQ(State().angles.z, 0.0f);
}

TEST_F(ShipFloatTest, RollAndPitchStopAtHalfARadianWithTheRateThatReachesIt)
{
    struct Case {
        const char* what;
        std::function<float(float, float)> water;
        int axis;  // 0 pitch, 2 roll
    } cases[] = {
        {"steep across", [](float x, float) { return x * 20.0f; }, 2},
        {"steep along", [](float, float z) { return -z * 20.0f; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both cases use the same ship, so the roll of the first would otherwise carry over into
        // the second.
        State().ClearMotion();
        water_.height = c.water;
        float* angle = c.axis == 0 ? &State().angles.x : &State().angles.z;
        float* rate = c.axis == 0 ? &State().rates.x : &State().rates.z;
        bool hit = false;
        for (int i = 0; i < 20; ++i) {
            const float before = *angle;
            ship_->Update(0.1f);
            EXPECT_LE(std::fabs(*angle), 0.5f);
            // Comparing floats exactly works because the angle is set to the limit itself and 0.5
            // has an exact binary form. Only the first arrival is checked: from 0.42, say, the
            // rate must be 0.08 / 0.1 = 0.8, not the larger one that would have overshot.
            if (std::fabs(*angle) == 0.5f && !hit) {
                hit = true;
                // The rate is the one that reaches the limit in this step.
                EXPECT_NEAR(*rate, (*angle - before) / 0.1f, 1e-3f);
            }
        }
        // Without this a ship that barely tilted would pass the test.
        EXPECT_TRUE(hit);
    }
}

TEST_F(ShipFloatTest, TheVelocityIsTheWorldsChangePerSecondAndAJumpClearsIt)
{
    ship_->Update(0.1f);
    // A copy, because World() returns a reference to the matrix that the next Update changes.
    const D3DXMATRIX before = World();
    MoveOwner(30.0f, 0.0f, -20.0f);
    ship_->Update(0.1f);
    const D3DXMATRIX& after = World();
    const D3DXMATRIX& v = State().velocity;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(v.m[r][c], (after.m[r][c] - before.m[r][c]) / 0.1f, 1e-2f) << r << c;
    // 30 / 0.1 and -20 / 0.1. The height is left to the loop above, since the ship also heaves by
    // itself.
    EXPECT_NEAR(v._41, 300.0f, 1e-2f);
    EXPECT_NEAR(v._43, -200.0f, 1e-2f);
    // More than 10000 units at once: no velocity.
    MoveOwner(30.0f + 10001.0f, 0.0f, -20.0f);
    ship_->Update(0.1f);
    // The placement follows the jump in full; only the velocity is dropped, which would otherwise
    // be about 100000 units a second.
    EXPECT_NEAR(World()._41, 10031.0f, 1e-2f);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(State().velocity.m[r][c], 0.0f);
}

TEST_F(ShipFloatTest, SinkingApproachesItsLevelAndTheShipGoesDownBowFirst)
{
    // The level closes a tenth of its gap to the target per second, the target being 2 when sunk
    // and 1 when listing. Starting at 1 tells the two apart: listing would stay at 1, sunk goes on
    // to 1.01. Afloat, the level drops by 0.1 in this step and stops at 0.
    struct Case {
        const char* what;
        BOOL sunk;
        DWORD trouble;
        float from, after;
    } cases[] = {
        {"sunk", TRUE, 0, 0.0f, 0.1f * 2.0f * 0.1f},
        {"listing", FALSE, CRyShipModelController::kTroubleListing, 0.0f, 0.1f * 1.0f * 0.1f},
        {"sunk beats listing", TRUE, CRyShipModelController::kTroubleListing, 1.0f, 1.0f + 0.1f * 1.0f * 0.1f},
        {"afloat again", FALSE, 0, 0.5f, 0.4f},
        {"never below 0", FALSE, 0, 0.05f, 0.0f},
    };
    for (const Case& c : cases) {
        owner_.SetShipSinking(c.sunk);
        owner_.m_values.dwTrouble = c.trouble;
        State().sinkLevel = c.from;
        ship_->Update(0.1f);
        EXPECT_NEAR(State().sinkLevel, c.after, 1e-5f) << c.what;
    }
    // Sunk for long: down by up to its hull height, the bow below the
    // stern.
    owner_.SetShipSinking(TRUE);
    owner_.m_values.dwTrouble = 0;
    // Each step leaves 0.99 of the gap to 2, so about 300 steps pass 1.9 and 2000 leave
    // practically no gap.
    for (int i = 0; i < 2000; ++i) ship_->Update(0.1f);
    EXPECT_GT(State().sinkLevel, 1.9f);
    EXPECT_LT(World()._42, -0.4f * ship_->GetHullHeight());
    EXPECT_GE(World()._42, -1.1f * ship_->GetHullHeight());
    EXPECT_LT(World()._32, 0.0f) << "the forward row points down";
    // A hull wholly above its origin floats with finite values.
    State().SetHullBox(D3DXVECTOR4(-300, 0, -300, 1), D3DXVECTOR4(300, 800, 300, 1));
    for (int i = 0; i < 50; ++i) ship_->Update(0.1f);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_TRUE(std::isfinite(World().m[r][c]));
}

TEST_F(ShipFloatTest, AnImpulsePushesPitchAndRollByTheInertiasLessTheSceneWind)
{
    State().SetHullBox(D3DXVECTOR4(-5, -1, -5, 1), D3DXVECTOR4(5, 1, 5, 1));
    // k = 0.5 x |(25, 1, 25)|.
    const float k = 0.5f * std::sqrt(25.0f * 25.0f * 2.0f + 1.0f);
    struct Case {
        const char* what;
        bool scene;
        D3DXVECTOR4 wind;
        float k;
    } cases[] = {
        {"no main scene: no wind term", false, {30, 0, 0, 0}, k},
        {"a light wind", true, {3, 0, 4, 0}, k - 0.25f},
        {"a gale takes it all", true, {300, 0, 0, 0}, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host_.hasMainScene = c.scene;
        host_.sceneWind = c.wind;
        State().ClearMotion();
        // Only the direction counts: the vector is divided by its length, w left out. With no
        // wind, x gives a pitch rate of 6 / 100.5 x 17.7 / 25 = 0.042.
        ship_->ApplyImpulse(D3DXVECTOR4(6.0f, 100.0f, 8.0f, 1.0f));
        const float length = std::sqrt(36.0f + 10000.0f + 64.0f);
        EXPECT_NEAR(State().rates.x, 6.0f / length * c.k / 25.0f, 1e-5f);
        EXPECT_NEAR(State().rates.z, 8.0f / length * c.k / 25.0f, 1e-5f);
    }
}

TEST_F(ShipFloatTest, TheMotionRunsWithTheSpeedAndAnIdleShipStandsAtItsOwner)
{
    ship_->Update(0.0f);
    ASSERT_NE(ship_->GetController().GetCurrent().motion, nullptr);
    // The factor is 0.5 + speed / 1500, at most 2, times the 0.1 s step. The doubling comes after
    // that limit: 1.5 x 2 = 3 gives 0.3.
    struct Case {
        const char* what;
        float speed;
        bool fast;
        float advance;
    } cases[] = {
        {"still: half speed", 0.0f, false, 0.05f},
        {"1500 units a second", 1500.0f, false, 0.15f},
        {"fast: at most twice", 9000.0f, false, 0.2f},
        {"state key 102 doubles it", 1500.0f, true, 0.3f},
    };
    for (const Case& c : cases) {
        owner_.m_values.skillSlot[0].wId = c.fast ? CRyShipModelController::kFastMotionKey : 0;
        // The owner stands still, so this stored value is the only source of the speed: Update has
        // to advance the motion before it works out the new velocity.
        State().velocity._41 = c.speed;
        const float before = ship_->GetController().GetCurrent().time;
        ship_->Update(0.1f);
        float moved = ship_->GetController().GetCurrent().time - before;
        // From 0.4 an advance of 0.3 wraps to 0.2; the difference of -0.2 plus 0.5 gives 0.3
        // again.
        if (moved < 0.0f) moved += 0.5f;  // the motion loops every half second
        EXPECT_NEAR(moved, c.advance, 1e-4f) << c.what;
    }
    // Inactive: the motion's time runs on, the ship stands at its owner
    // without floating.
    water_.height = [](float, float) { return 500.0f; };
    owner_.m_values.skillSlot[0].wId = 0;
    ship_->SetActive(FALSE);
    // The height of -30 differs from the water's 500, so a ship that still floated would show in
    // the check of _42.
    MoveOwner(700.0f, -30.0f, 900.0f);
    const float before = ship_->GetController().GetCurrent().time;
    ship_->Update(0.1f);
    EXPECT_NE(ship_->GetController().GetCurrent().time, before);
    EXPECT_FLOAT_EQ(World()._41, 700.0f);
    EXPECT_FLOAT_EQ(World()._42, -30.0f);
    EXPECT_FLOAT_EQ(World()._43, 900.0f);
}

TEST_F(ShipFloatTest, OnlyTheOwnShipCreaksEveryThreeSecondsByItsSpeed)
{
    // Each speed that creaks has a pair of sounds, the given id and the one after it, and either
    // may come.
    struct Case {
        float speed;
        int first;  // 0: none
    } cases[] = {{400.0f, 0}, {1000.0f, 262}, {3000.0f, 264}, {5000.0f, 266}};
    for (bool own : {false, true}) {
        owner_.SetOwnCharacter(own);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.speed);
            MoveOwner(0.0f, 0.0f, 0.0f);
            ship_->Update(0.1f);
            // Going back to the origin is itself a fast move, 4000 units in 0.1 s after the first
            // case, and may creak. So the timer and the queue are cleared after that Update, not
            // before.
            State().creakTimer = 0.0f;
            TakeQueuedSoundIds(sound_);
            // Heard where the player stands, wherever the ship is.
            SetSoundOrigin(-250.0f, 40.0f, 1200.0f);
            // Ten seconds at the speed.
            for (int i = 1; i <= 100; ++i) {
                // At most 500 units a step, well under the 10000 that would clear the velocity and
                // with it the speed.
                MoveOwner(c.speed * 0.1f * float(i), 0.0f, 0.0f);
                ship_->Update(0.1f);
            }
            const std::vector<SQueuedSound> sounds = Sounds();
            if (!own || c.first == 0) {
                EXPECT_TRUE(sounds.empty());
                continue;
            }
            // At 0.1 s, then every 3 s: 0.1, 3.1, 6.1 and 9.1 (give or take
            // the rounding of the step sums).
            EXPECT_GE(sounds.size(), 3u);
            EXPECT_LE(sounds.size(), 4u);
            for (const SQueuedSound& s : sounds) {
                EXPECT_TRUE(s.id == c.first || s.id == c.first + 1) << s.id;
                EXPECT_TRUE(s.positioned);
                EXPECT_EQ(s.level, 0);
                EXPECT_EQ(s.rate, 4096);
                EXPECT_FLOAT_EQ(s.x, -250.0f);
                EXPECT_FLOAT_EQ(s.y, 40.0f);
                EXPECT_FLOAT_EQ(s.z, 1200.0f);
            }
        }
    }
}

// Random seas, steps (0 to 1 s, 0 among them) and pushes: the placement
// stays finite and the angles within their limits.
TEST_F(ShipFloatTest, RandomSeasStepsAndPushesKeepThePlacementFinite)
{
    engine::CMersenneTwister random;
    // A fixed seed, so that the step number in a failure leads back to the same sea and push in
    // the same build.
    random.Seed(85);
    auto unit = [&] { return engine::UnitFloatFromDraw(random.Next()); };
    float amplitude = 0.0f, wavelength = 1000.0f;
    // Captures by reference, so the new amplitude and wavelength below take effect without
    // assigning the function again.
    water_.height = [&](float x, float z) { return amplitude * std::sin((x + 0.7f * z) / wavelength); };
    for (int i = 0; i < 3000; ++i) {
        if (i % 50 == 0) {
            amplitude = unit() * 3000.0f;
            // The 50 keeps the divisor away from 0 and still allows slopes of up to about 3000 /
            // 50 = 60.
            wavelength = 50.0f + unit() * 5000.0f;
        }
        // The zero steps try the divisions by elapsed time; the others often exceed the 0.2 s
        // limit.
        const float elapsed = i % 7 == 0 ? 0.0f : unit();
        if (i % 13 == 0) ship_->ApplyImpulse(D3DXVECTOR4(unit() - 0.5f, unit(), unit() - 0.5f, 0.0f));
        // At most about 5700 units apart, below the jump limit, so these moves yield large
        // velocities instead of clearing them.
        if (i % 17 == 0) MoveOwner(unit() * 4000.0f, 0.0f, unit() * 4000.0f);
        // Sinks for 99 of each 400 steps, then comes up again, so both directions are run through.
        owner_.SetShipSinking(i % 400 > 300);
        ship_->Update(elapsed);
        // Stops at the first bad step, since a NaN would spread into the following ones.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) ASSERT_TRUE(std::isfinite(World().m[r][c])) << i;
        ASSERT_LE(std::fabs(State().angles.x), 0.5f) << i;
        ASSERT_LE(std::fabs(State().angles.z), 0.5f) << i;
    }
}

}  // namespace
