// The seagulls: each bird flies its closed path at 350 units a second, placed
// by the game clock so that birds on loops of one length keep one phase; the
// flock has a bird for every path of the field; a harbour has one unseen bird
// circling the camera that only cries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine3d/models/objectrenderer.h"
#include "settings/options.h"
#include "test_support.h"
#include "win32/crt_rand.h"
#include "world/ships/seagull.h"
#include "queued_sounds.h"
#include "../characters/charafakes.h"
#include "world/characters/rycharacter.h"

namespace {

// A closed square of 350 units a side at height y, starting at (x, y, z)
// and going +x, +z, -x: one side a second.
CSeagullPathPoints Square(float x, float y, float z)
{
    CSeagullPathPoints points;
    for (const CPosition3D& p : {CPosition3D{x, y, z}, CPosition3D{x + 350, y, z}, CPosition3D{x + 350, y, z + 350},
                                 CPosition3D{x, y, z + 350}, CPosition3D{x, y, z}})
        points.Add(p);
    return points;
}

void ExpectAt(const CRyChildSeagull& bird, float x, float y, float z)
{
    const D3DXVECTOR4 p = bird.GetPosition();
    EXPECT_NEAR(p.x, x, 0.01f);
    EXPECT_NEAR(p.y, y, 0.01f);
    EXPECT_NEAR(p.z, z, 0.01f);
}

TEST(Seagull, BirdsFlyTheirLoopsInStepWithTheGameClock)
{
    testsupport::FakeClock clock(0);
    const CSeagullPathPoints a = Square(0, 100, 0);
    const CSeagullPathPoints b = Square(-1000, 500, 2000);
    CRyChildSeagull first, second;
    ASSERT_TRUE(first.SetPath(a.GetData(), static_cast<int>(a.GetSize())));
    ASSERT_TRUE(second.SetPath(b.GetData(), static_cast<int>(b.GetSize())));
    EXPECT_FLOAT_EQ(first.GetLoopTime(), 4.0f);
    struct Row {
        DWORD clock;
        int corner;
    };
    // The corners of the square, and their clock times within the loop.
    const float corners[4][2] = {{0, 0}, {350, 0}, {350, 350}, {0, 350}};
    for (const Row& r : {Row{0, 0}, Row{1000, 1}, Row{2000, 2}, Row{7000, 3}, Row{12000, 0}, Row{41000, 1}}) {
        SCOPED_TRACE(r.clock);
        clock.Set(r.clock);
        first.Update(0.016f);
        second.Update(0.016f);
        ExpectAt(first, corners[r.corner][0], 100, corners[r.corner][1]);
        ExpectAt(second, -1000 + corners[r.corner][0], 500, 2000 + corners[r.corner][1]);
    }
    // Between the corners the bird is on its way along the side.
    clock.Set(1500);
    first.Update(0.016f);
    EXPECT_GT(first.GetPosition().z, 100.0f);
    EXPECT_LT(first.GetPosition().z, 250.0f);
}

TEST(Seagull, APathThatDoesNotMoveLeavesTheBirdWhereItIs)
{
    testsupport::FakeClock clock(2500);
    CSeagullPathPoints one;
    one.Add(CPosition3D{7, 8, 9});
    CSeagullPathPoints still = one;
    still.Add(CPosition3D{7, 8, 9});  // a path of one point, closed
    struct Row {
        const char* name;
        const CSeagullPathPoints* points;
    };
    for (const Row& r : {Row{"single point", &one}, Row{"closed single point", &still}, Row{"none", nullptr}}) {
        SCOPED_TRACE(r.name);
        CRyChildSeagull bird;
        EXPECT_FALSE(bird.SetPath(r.points ? r.points->GetData() : nullptr,
                                  r.points ? static_cast<int>(r.points->GetSize()) : 0));
        bird.Update(0.5f);
        EXPECT_FALSE(bird.HasPath());
        ExpectAt(bird, 0, 0, 0);
    }
}

class CRecordingRenderer : public I3DObjectRenderer {
public:
    void SetDevice(C3DDevice*) override {}
    void Render() override {}
    int Add(C3DObject* object) override
    {
        added.push_back(object);
        return 1;
    }
    std::vector<C3DObject*> added;
};

TEST(Seagull, TheFlockHasABirdForEveryPathOutsideTheHarbours)
{
    testsupport::FakeClock clock(0);
    CSeagullPathPointsArray paths;
    paths.Add(Square(0, 100, 0));
    paths.Add(CSeagullPathPoints());
    paths.Add(Square(500, 100, 0));
    struct Row {
        int kind;
        int birds;
    };
    for (const Row& r : {Row{0, 3}, Row{1, 3}, Row{5, 3}, Row{6, 0}, Row{8, 0}, Row{9, 3}}) {
        SCOPED_TRACE(r.kind);
        CRySeagull flock;
        flock.Create(&paths, r.kind, nullptr);
        ASSERT_EQ(flock.GetCount(), r.birds);
        if (r.birds == 0) continue;
        EXPECT_TRUE(flock.GetBird(0)->HasPath());
        EXPECT_FALSE(flock.GetBird(1)->HasPath());
        // A flock already made is not made again.
        flock.Create(&paths, r.kind, nullptr);
        EXPECT_EQ(flock.GetCount(), r.birds);
        CRecordingRenderer renderer;
        flock.AddToRenderer(renderer);
        EXPECT_EQ(renderer.added, (std::vector<C3DObject*>{flock.GetBird(0), flock.GetBird(1), flock.GetBird(2)}));
        flock.Destroy();
        EXPECT_EQ(flock.GetCount(), 0);
    }
    CRySeagull none;
    none.Create(nullptr, 1, nullptr);
    EXPECT_EQ(none.GetCount(), 0);
}

TEST(Seagull, TheHarbourBirdCirclesTheCameraUnseenAndOnlyCries)
{
    testsupport::FakeClock clock(0);
    crt_srand(7);
    CSoundSystem sound;
    ASSERT_EQ(sound.Open(nullptr, nullptr, DSSCL_PRIORITY, 44100, 2, 16), 0);
    const D3DXVECTOR4 eye(1000.0f, 500.0f, -2000.0f, 1.0f);
    CSeagullPathPointsArray paths;
    paths.Add(Square(0, 100, 0));
    CRySeagull flock;
    flock.Create(&paths, 7, &eye);
    ASSERT_EQ(flock.GetCount(), 1);
    CRyChildSeagull& bird = *flock.GetBird(0);
    EXPECT_TRUE(bird.IsSoundOnly());
    ASSERT_TRUE(bird.HasPath());
    // Eight points 45 degrees apart on a circle of 1000, flown at 350 units
    // a second; the first point is not repeated, so a loop is seven chords
    // and the bird jumps from the last point back to the first.
    const float chord = 2000.0f * std::sin(3.14159265f / 8.0f);
    EXPECT_NEAR(bird.GetLoopTime(), 7.0f * chord / 350.0f, 0.001f);
    struct Row {
        int point;
        float x, z;
    };
    // Point i is (0, 0, 1000) turned by i x 45 degrees about y, at the eye's
    // height.
    for (const Row& r : {Row{0, 1000, -1000}, Row{2, 2000, -2000}, Row{4, 1000, -3000}, Row{6, 0, -2000}}) {
        SCOPED_TRACE(r.point);
        clock.Set(static_cast<DWORD>(static_cast<float>(r.point) * chord / 350.0f * 1000.0f + 0.5f));
        bird.Update(0.0f);
        const D3DXVECTOR4 p = bird.GetPosition();
        EXPECT_NEAR(p.x, r.x, 0.5f);
        EXPECT_NEAR(p.y, 500.0f, 0.01f);
        EXPECT_NEAR(p.z, r.z, 0.5f);
    }
    // Never in view and never drawn.
    float depth = 0.0f;
    EXPECT_EQ(bird.IsVisible(nullptr, &depth), 0);
    bird.DrawOpaque(nullptr);
    EXPECT_EQ(bird.GetOpaqueDrawCount(), 0u);

    // It cries when its wait runs out; a long frame counts as one second.
    const float wait = bird.GetCryTimer();
    ASSERT_GE(wait, 6.0f);
    ASSERT_LE(wait, 19.8f);
    bird.Update(5.0f);
    EXPECT_FLOAT_EQ(bird.GetCryTimer(), wait - 1.0f);
    auto cries = [&sound] {
        std::vector<SQueuedSound> found;
        for (const SQueuedSound& queued : QueuedSounds(sound))
            if (queued.positioned) found.push_back(queued);
        return found;
    };
    int frames = 1;
    while (cries().empty() && frames < 30) {
        bird.Update(1.0f);
        ++frames;
    }
    EXPECT_EQ(frames, static_cast<int>(std::ceil(wait)));
    ASSERT_EQ(cries().size(), 1u);
    const SQueuedSound cry = cries()[0];
    EXPECT_TRUE(cry.id >= 517 && cry.id <= 519) << cry.id;
    const D3DXVECTOR4 p = bird.GetPosition();
    EXPECT_FLOAT_EQ(cry.x, p.x);
    EXPECT_FLOAT_EQ(cry.z, p.z);
    EXPECT_GE(bird.GetCryTimer(), 6.0f);
    EXPECT_LE(bird.GetCryTimer(), 19.8f);

    // A harbour without a camera has no bird; the field's paths are not
    // flown there.
    CRySeagull none;
    none.Create(&paths, 6, nullptr);
    EXPECT_EQ(none.GetCount(), 0);
}

// A visible bird cries only while the own character is within 50000
// units; the harbour's sound-only bird wherever the character is. Every
// wait lies in 6 to 19.8 s.
TEST(Seagull, VisibleBirdsCryOnlyNearTheOwnCharacter)
{
    testsupport::FakeClock clock(0);
    CSoundSystem sound;
    ASSERT_EQ(sound.Open(nullptr, nullptr, DSSCL_PRIORITY, 44100, 2, 16), 0);
    charatest::FakeWorld world;
    CRyCharacter own(3);
    world.Show(own);
    world.SetOwnId(3);
    const CSeagullPathPoints path = Square(0, 100, 0);
    struct Case {
        BOOL soundOnly;
        float distance;
        bool cries;
    } cases[] = {{FALSE, 49000.0f, true}, {FALSE, 51000.0f, false}, {TRUE, 51000.0f, true}, {TRUE, 1e7f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.soundOnly << " " << c.distance);
        own.m_vPosition[0] = c.distance;
        CRyChildSeagull bird(c.soundOnly);
        ASSERT_TRUE(bird.SetPath(path.GetData(), static_cast<int>(path.GetSize())));
        TakeQueuedSoundIds(sound);
        for (int i = 0; i < 21; ++i) bird.Update(1.0f);
        const std::vector<SQueuedSound> queued = QueuedSounds(sound);
        const bool cried =
            std::any_of(queued.begin(), queued.end(), [](const SQueuedSound& q) { return q.positioned; });
        EXPECT_EQ(cried, c.cries);
    }
    for (unsigned seed : {1u, 2u, 3u, 99u, 12345u}) {
        crt_srand(seed);
        CRyChildSeagull bird;
        EXPECT_GE(bird.GetCryTimer(), 6.0f) << seed;
        EXPECT_LE(bird.GetCryTimer(), 19.8f) << seed;
    }
}

}  // namespace
