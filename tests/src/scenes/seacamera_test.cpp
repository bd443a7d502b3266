/*
 * Checks the sea camera against a scene made of plain values: ships, an aim point, a sea and a
 * coast height, and a yes or no for blocked sight. A camera takes its starting distance and pitch
 * from stored values, InitView places it, and each Update reads the host and the options, moves
 * the eye and writes the view back for the next camera. Update counts in seconds. Besides the
 * normal view the tests cover the two timed moves, the limits of pitch and distance, and the
 * automatic turn after a reset.
 */
#include "scenes/seacamera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>

#include "data/clientflags.h"
#include "data/datacontext.h"
#include "settings/options.h"
#include "user/winuser.h"

namespace {

// Radians in one degree, pi / 180.
constexpr float kDegree = 0.017453292f;

// The client flags keep their extra values as DWORDs, so a float is stored by its bit pattern and
// not converted: 1.0f becomes 0x3F800000. Copying the bytes avoids reading a float through a
// pointer of another type.
DWORD Bits(float value)
{
    DWORD bits = 0;
    std::memcpy(&bits, &value, 4);
    return bits;
}

float FromBits(DWORD bits)
{
    float value = 0.0f;
    std::memcpy(&value, &bits, 4);
    return value;
}

// The scene as the camera sees it: ships by character id (0 the own one),
// a coast of one height wherever it is set, the sea at height 0.
struct TestHost : ISeaCameraHost {
    // An id that is not in the map gives false and leaves out untouched. Erasing a ship from the
    // map is how a test makes it disappear.
    bool GetCameraSubject(DWORD id, SSeaCameraSubject& out) const override
    {
        const auto it = ships.find(id);
        if (it == ships.end()) return false;
        out = it->second;
        return true;
    }
    bool GetCameraAimPoint(D3DXVECTOR4& out) const override
    {
        if (!hasAim) return false;
        out = aim;
        return true;
    }
    bool CameFromOpenSea() const override { return fromSea; }
    // The ground is never below the sea. With the default coast of -100000 it is the sea surface
    // itself.
    float GetCameraGroundHeight(float x, float z) override { return std::max(GetSeaSurfaceHeight(x, z), coast); }
    float GetSeaSurfaceHeight(float, float) override { return sea; }
    bool IntersectCameraSegment(const D3DXVECTOR4&, const D3DXVECTOR4&) override { return segmentHits; }
    void ApplyFarDistance() override { ++farChanges; }

    std::map<DWORD, SSeaCameraSubject> ships;
    bool hasAim = false;
    D3DXVECTOR4 aim{0, 0, 0, 1};
    bool fromSea = false;
    float coast = -100000.0f;
    float sea = 0.0f;
    bool segmentHits = false;
    int farChanges = 0;
};

// The heading is a direction in the x/z plane, (0, 1) being +z. The box is not centred: its
// farthest horizontal side is 3000 from the origin, and the shortest distance of 6000 and the
// orbit keys below are multiples of that.
SSeaCameraSubject Ship(float x, float z, float headingX, float headingZ)
{
    SSeaCameraSubject s;
    s.position = {x, 0.0f, z, 1.0f};
    s.heading = {headingX, 0.0f, headingZ, 0.0f};
    s.modelLoaded = true;
    s.boxMin = {-1000.0f, -500.0f, -2000.0f, 1.0f};
    s.boxMax = {1000.0f, 2500.0f, 3000.0f, 1.0f};
    return s;
}

}  // namespace

// Starts each test with both sea options at 1 and with one ship, the own one under id 0, at the
// origin and heading +z.
class SeaCameraTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetGameOptions().SetSeaOption(CGameOptions::SEA_FOV, 1);
        GetGameOptions().SetSeaOption(CGameOptions::SEA_FAR, 1);
        host.ships[0] = Ship(0.0f, 0.0f, 0.0f, 1.0f);
    }
    // A fresh context: flags, options and the shared view.
    CDataContext data_;
    CGameOptions options_;
    // Declared before the host and built before the cameras of a test, so these find the shared
    // view ready and nothing carries over from another test.
    CSeaCameraShare share_;
    TestHost host;
};

TEST_F(SeaCameraTest, TakesAStoredDistanceOnlyWithinItsLimits)
{
    const struct {
        // Both limits belong to the range: 6000 and 40000 are taken, while 5000 and 45000 fall
        // back to the default of 14000.
        float stored, expected;
    } cases[] = {{5000.0f, 14000.0f}, {45000.0f, 14000.0f}, {6000.0f, 6000.0f}, {40000.0f, 40000.0f}};
    for (const auto& c : cases) {
        GetClientFlags().SetExtraValue(2, Bits(c.stored));
        GetClientFlags().SetExtraValue(3, Bits(-2.0f));
        // The stored values are read on construction, without InitView, so they have to be set
        // first. The pitch of -2 is refused by itself and leaves the default of -8 degrees, even
        // when the distance beside it is accepted.
        CSeaSceneCamera camera(nullptr, &host);
        EXPECT_FLOAT_EQ(camera.GetDistance(), c.expected) << c.stored;
        EXPECT_FLOAT_EQ(camera.GetAngles().x, -0.13962634f) << "a pitch out of range is not taken";
    }
    GetClientFlags().SetExtraValue(3, Bits(0.2f));
    CSeaSceneCamera camera(nullptr, &host);
    EXPECT_FLOAT_EQ(camera.GetAngles().x, 0.2f);
    EXPECT_FLOAT_EQ(camera.GetPreferredPitch(), 0.2f);
}

TEST_F(SeaCameraTest, WritesItsViewToTheSharedValuesAndTheRecord)
{
    CSeaSceneCamera camera(nullptr, &host);
    camera.InitView();
    camera.SetDistance(20000.0f);
    camera.Update(0.016f);
    EXPECT_FLOAT_EQ(CSeaSceneCamera::SharedView().distance, 20000.0f);
    // Extra value 2 carries the distance and extra value 3 the pitch, both as float bits.
    EXPECT_FLOAT_EQ(FromBits(GetClientFlags().GetExtraValue(2)), 20000.0f);
    EXPECT_FLOAT_EQ(FromBits(GetClientFlags().GetExtraValue(3)), camera.GetAngles().x);
    // The next sea camera starts from there.
    CSeaSceneCamera next(nullptr, &host);
    EXPECT_FLOAT_EQ(next.GetDistance(), 20000.0f);
}

TEST_F(SeaCameraTest, TheWheelZoomsOnlyWithoutControl)
{
    CSeaSceneCamera camera(nullptr, &host);
    // The reverse of the base camera, which zooms only while Ctrl is held.
    EXPECT_EQ(camera.OnMouseWheel(MK_CONTROL, 120, 0, 0), 0);
    EXPECT_FLOAT_EQ(camera.GetDistance(), 14000.0f);
    EXPECT_EQ(camera.OnMouseWheel(0, 120, 0, 0), 1);
    EXPECT_FLOAT_EQ(camera.GetDistance(), 14000.0f * 0.96f);
    // The ship's box is 3000 at most across: the distance stops at 6000.
    for (int i = 0; i < 100; ++i) camera.OnMouseWheel(0, 120, 0, 0);
    EXPECT_FLOAT_EQ(camera.GetDistance(), 6000.0f);
    for (int i = 0; i < 100; ++i) camera.OnMouseWheel(0, -120, 0, 0);
    EXPECT_FLOAT_EQ(camera.GetDistance(), 40000.0f);
}

TEST_F(SeaCameraTest, FromAPortTheCameraTurnsBehindTheShipFromTheSeaItKeepsItsYaw)
{
    host.ships[0] = Ship(0.0f, 0.0f, 1.0f, 0.0f);  // heading east
    CSeaSceneCamera fromPort(nullptr, &host);
    fromPort.InitView();
    EXPECT_TRUE(fromPort.IsFollowing());
    // Behind the ship means the yaw of the reversed heading: east is (1, 0), which gives atan2(-1,
    // 0), or -90 degrees.
    EXPECT_FLOAT_EQ(fromPort.GetAngles().y, std::atan2(-1.0f, 0.0f));
    fromPort.Update(0.016f);
    EXPECT_LT(fromPort.GetEye().x, -1000.0f) << "the eye lies west of the ship";

    // Set before the second camera is made. Coming from the open sea, it takes this yaw although
    // the ship still heads east.
    CSeaSceneCamera::SharedView().yaw = 0.5f;
    host.fromSea = true;
    CSeaSceneCamera fromSea(nullptr, &host);
    fromSea.InitView();
    EXPECT_FLOAT_EQ(fromSea.GetAngles().y, 0.5f);
}

TEST_F(SeaCameraTest, FieldOfViewAndFarPlaneFollowTheOptions)
{
    // In degrees these are 40, 60 and 72.
    EXPECT_FLOAT_EQ(CSeaSceneCamera::FieldOfViewFor(0), 0.6981317f);
    EXPECT_FLOAT_EQ(CSeaSceneCamera::FieldOfViewFor(1), 1.0471976f);
    EXPECT_FLOAT_EQ(CSeaSceneCamera::FieldOfViewFor(9), 1.2566371f);
    CSeaSceneCamera camera(nullptr, &host);
    EXPECT_FLOAT_EQ(camera.GetFar(), 1200000.0f);
    EXPECT_FLOAT_EQ(camera.GetNear(), 1000.0f);
    GetGameOptions().SetSeaOption(CGameOptions::SEA_FAR, 5);
    // The option is read again in Update, so a change takes effect on the next frame. The host is
    // told only when the far distance really changes; the second Update with the same option
    // leaves the count at 1.
    camera.Update(0.016f);
    EXPECT_FLOAT_EQ(camera.GetFar(), 1600000.0f);
    EXPECT_EQ(host.farChanges, 1);
    camera.Update(0.016f);
    EXPECT_EQ(host.farChanges, 1);
    GetGameOptions().SetSeaOption(CGameOptions::SEA_FAR, 0);
    camera.Update(0.016f);
    EXPECT_FLOAT_EQ(camera.GetFar(), 800000.0f);
    EXPECT_EQ(host.farChanges, 2);
    GetGameOptions().SetSeaOption(CGameOptions::SEA_FAR, 1);
}

TEST_F(SeaCameraTest, ThePitchStaysWithinItsRange)
{
    CSeaSceneCamera camera(nullptr, &host);
    camera.InitView();
    camera.SetAngles({3.0f, 0.0f, 0.0f, 0.0f}, FALSE);
    EXPECT_FLOAT_EQ(camera.GetAngles().x, CSeaSceneCamera::kMaxPitch);
    // Turning by -3 from the upper limit would end far below the lower one, so Rotate is held to
    // the range just as SetAngles is.
    camera.Rotate({-3.0f, 0.0f, 0.0f, 0.0f}, FALSE);
    EXPECT_FLOAT_EQ(camera.GetAngles().x, CSeaSceneCamera::kMinPitch);
    // A coast the eye keeps hitting pushes the pitch down by 2 degrees a
    // second, never past the limit.
    host.segmentHits = true;
    camera.SetAngles({-0.1f, 0.0f, 0.0f, 0.0f}, FALSE);
    camera.Update(0.5f);
    // Half a second at 2 degrees a second is one degree.
    EXPECT_NEAR(camera.GetAngles().x, -0.1f - kDegree, 1e-6);
    for (int i = 0; i < 200; ++i) camera.Update(1.0f);
    EXPECT_FLOAT_EQ(camera.GetAngles().x, CSeaSceneCamera::kMinPitch);
}

TEST_F(SeaCameraTest, AHighCoastLiftsTheCameraTheSeaAlsoMovesThePreferredPitch)
{
    for (bool seaLimits : {false, true}) {
        // The ground height is 3000 in both passes, since the host returns the higher of coast and
        // sea. Only the sea height itself tells the camera which of the two is lifting it.
        host.coast = seaLimits ? -100000.0f : 3000.0f;
        host.sea = seaLimits ? 3000.0f : 0.0f;
        // A new context and share for each pass, so that the second camera does not start from the
        // pitch the first one ended with.
        CDataContext data;
        CSeaCameraShare share;
        CSeaSceneCamera camera(nullptr, &host);
        camera.InitView();
        const float before = camera.GetAngles().x;
        camera.Update(0.016f);
        EXPECT_LT(camera.GetAngles().x, before) << seaLimits;
        EXPECT_GT(camera.GetEye().y, 3500.0f) << seaLimits;
        // The sea takes the preferred pitch along with the actual one; the coast changes only the
        // actual pitch.
        if (seaLimits)
            EXPECT_FLOAT_EQ(camera.GetPreferredPitch(), camera.GetAngles().x);
        else
            EXPECT_FLOAT_EQ(camera.GetPreferredPitch(), before);
    }
}

TEST_F(SeaCameraTest, TheOrbitMoveFollowsItsKeysAndEndsAfterTwoAndAHalfSeconds)
{
    host.ships[77] = Ship(50000.0f, 20000.0f, 0.0f, 1.0f);
    CSeaSceneCamera camera(nullptr, &host);
    camera.InitView();
    camera.StartOrbit(77, 9999, 0.5f);
    ASSERT_TRUE(camera.IsTimedMoveRunning());
    EXPECT_FLOAT_EQ(camera.GetMoveTimeLeft(), 2.5f);

    // s = 3000 (the box's largest horizontal extent), r = 9000.
    const float c45 = std::cos(45 * kDegree), s45 = std::sin(45 * kDegree);
    float x = 0.0f, z = -13500.0f * 1.5f;  // key 2 turned 45 degrees and scaled by 1.5
    // With x = 0 and z = -20250 both come to about -14319.
    const float x3 = x * c45 + z * s45, z3 = -x * s45 + z * c45;
    const struct {
        // The keys are offsets in the ship's own frame, which is why its position of 50000 / 20000
        // does not appear in them. The eye starts ahead of the ship, passes its side and ends up
        // behind it.
        float t, x, y, z;
    } keys[] = {{0.0f, 0.0f, 1500.0f, 9000.0f},
                {0.5f, 9000.0f, 1500.0f, 0.0f},
                {1.0f, 0.0f, 1500.0f, -13500.0f},
                {1.5f, x3, 27000.0f, z3}};
    for (const auto& k : keys) {
        const D3DXVECTOR4 v = camera.GetEyePath().ValueAt(camera.GetEyePath().FindSegment(k.t), k.t);
        EXPECT_NEAR(v.x, k.x, 0.5f) << k.t;
        EXPECT_NEAR(v.y, k.y, 0.5f) << k.t;
        EXPECT_NEAR(v.z, k.z, 0.5f) << k.t;
    }
    const float t5 = 2.25f;
    EXPECT_NEAR(camera.GetLookPath().ValueAt(camera.GetLookPath().FindSegment(t5), t5).y, 13500.0f, 0.5f);

    // After 1 s the eye is key 2 carried to the ship (heading +z): behind it.
    camera.Update(1.0f);
    EXPECT_NEAR(camera.GetEye().x, 50000.0f, 1.0f);
    EXPECT_NEAR(camera.GetEye().z, 20000.0f - 13500.0f, 1.0f);
    // This makes 2.4 s of the 2.5, so the move is still running; the next step brings it to 2.6
    // and ends it.
    camera.Update(1.4f);
    EXPECT_TRUE(camera.IsTimedMoveRunning());
    camera.Update(0.2f);
    EXPECT_FALSE(camera.IsTimedMoveRunning());
}

TEST_F(SeaCameraTest, TheLookAtMoveStandsBehindThePlayerAndEndsWhenItsShipIsGone)
{
    host.ships[77] = Ship(0.0f, 50000.0f, 0.0f, 1.0f);
    CSeaSceneCamera camera(nullptr, &host);
    camera.InitView();
    // The duration is given in milliseconds, while the time left is reported in seconds.
    camera.StartLookAt(77, 3000);
    EXPECT_FLOAT_EQ(camera.GetMoveTimeLeft(), 3.0f);
    camera.Update(0.5f);
    // 10000 behind the player on the line from the target, lifted a quarter.
    EXPECT_NEAR(camera.GetEye().z, -10000.0f, 1.0f);
    EXPECT_NEAR(camera.GetEye().y, 2500.0f, 1.0f);
    EXPECT_NEAR(camera.GetTarget().y, 1500.0f, 1.0f);
    // From here the host no longer finds ship 77. The next Update ends the move, although about
    // two of its three seconds would still be left.
    host.ships.erase(77);
    camera.Update(0.5f);
    EXPECT_FALSE(camera.IsTimedMoveRunning());
    // A reset cancels a running move instead of turning.
    host.ships[77] = Ship(0.0f, 50000.0f, 0.0f, 1.0f);
    camera.StartLookAt(77, 3000);
    EXPECT_EQ(camera.ResetView(), 1);
    EXPECT_FALSE(camera.IsTimedMoveRunning());
    EXPECT_FLOAT_EQ(camera.GetAutoTurnRate(), 0.0f);
}

TEST_F(SeaCameraTest, ResetTurnsTheCameraBehindTheShipOrTheTarget)
{
    CSeaSceneCamera camera(nullptr, &host);
    camera.InitView();
    camera.SetAngles({-0.2f, 1.0f, 0.0f, 0.0f}, FALSE);
    // Heading +z: behind is yaw pi; the difference 1 - pi turns at
    // min(pi, 3.33 x |difference|) radians a second.
    camera.ResetView();
    // The difference is about 2.14, and 3.33 times that is 7.1, so the cap of pi applies. The turn
    // then takes about 0.68 s; the ten steps below last a full second and show that it stops at
    // its goal without overshooting.
    EXPECT_FLOAT_EQ(camera.GetAutoTurnRate(), D3DX_PI);
    for (int i = 0; i < 10; ++i) camera.Update(0.1f);
    // Plus and minus pi are the same direction, so the sign is left out of the check.
    EXPECT_FLOAT_EQ(std::fabs(camera.GetAngles().y), D3DX_PI);
    EXPECT_FLOAT_EQ(camera.GetAutoTurnRate(), 0.0f);

    host.hasAim = true;
    host.aim = {-1000.0f, 0.0f, 0.0f, 1.0f};  // a target to the west
    camera.ResetView();
    for (int i = 0; i < 10; ++i) camera.Update(0.1f);
    // With a target the camera goes to the side opposite it: the target lies west, so the eye goes
    // east, at a yaw of 90 degrees.
    EXPECT_NEAR(camera.GetAngles().y, std::atan2(1000.0f, 0.0f), 1e-5);
}
