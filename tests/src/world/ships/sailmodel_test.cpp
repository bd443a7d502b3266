// Sails and flags on the generated rig: state cross-fades and their alphas,
// the fallback to the set model, sails that cannot bend, ripple and
// flutter, the side the fore-and-aft sails bend to, the lateen swing with
// its mirrored drawing, and the flags' wind bands and downwind turn.
#include <cmath>
#include <cstring>

#include "ship_fixture.h"

namespace {

using namespace shiptest;

constexpr float kPi = 3.14159265f;
constexpr WORD kSet = datagen::kShipSailModelFirst + 3;
constexpr WORD kFurled = datagen::kShipSailModelFirst + 4;
constexpr WORD kBroken = datagen::kShipSailModelFirst + 5;
// Rig nodes: the sail on the mast, the flag, the sail on no mast.
constexpr int kMastSailNode = 2, kFlagNode = 3, kFreeSailNode = 4;
const D3DXVECTOR4 kNoWind(0.0f, 0.0f, 0.0f, 0.0f);

DWORD IdOf(const CModelData* model) { return model ? static_cast<const C3DResource*>(model)->GetId() : 0; }

// The alpha of a material of the sail models (their lighting records).
float MaterialAlpha(const CModelData* data, DWORD material)
{
    const SColourParam p = data->GetColourParam(material);
    float alpha = -1.0f;
    if (p.record) std::memcpy(&alpha, p.record + 28, 4);
    return alpha;
}

D3DXQUATERNION About(float x, float y, float z, float angle)
{
    const D3DXVECTOR3 axis(x, y, z);
    D3DXQUATERNION q;
    D3DXQuaternionRotationAxis(&q, &axis, angle);
    return q;
}

// Rotation a, then b.
D3DXQUATERNION Then(const D3DXQUATERNION& a, const D3DXQUATERNION& b)
{
    D3DXQUATERNION q;
    D3DXQuaternionMultiply(&q, &a, &b);
    return q;
}

void ExpectSameRotation(const D3DXQUATERNION& a, const D3DXQUATERNION& b)
{
    // q and -q are one rotation.
    const float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-4f);
}

class SailTest : public ShipFixture {
protected:
    void SetUp() override
    {
        ShipFixture::SetUp();
        if (HasFatalFailure()) return;
        LoadNow();
        C3DResource* rig = host_.FetchShipResource(1, ModelKey(datagen::kShipRigModel));
        ASSERT_NE(rig, nullptr);
        rig_.SetModelData(static_cast<CModelData*>(rig->QueryType(CModelData::GetClassTypeID())));
        rig->Release();
        ASSERT_NE(rig_.GetModelData(), nullptr);
    }
    void TearDown() override
    {
        rig_.SetModelData(nullptr);
        ShipFixture::TearDown();
    }
    const CSailData* Data(DWORD key) { return host_.table.FindSailData(key); }
    void Hang(CRySailModel& sail, const CSailData* data, int state = CRySailModel::SET, int node = kMastSailNode)
    {
        sail.SetUp(data, FALSE, state);
        sail.LinkToParent(&rig_, node);
    }
    // The rig back at rest, as the ship does before its sails move.
    void RestRig()
    {
        for (DWORD i = 0; i < rig_.GetFrameCount(); ++i) rig_.GetModelData()->LoadRestPose(i, rig_.GetFrames()[i]);
        rig_.UpdateFrameMatrices(rig_.GetWorldMatrix());
    }
    void Step(CRySailModel& sail, float angle, float fill, float elapsed, const D3DXVECTOR4& wind = kNoWind)
    {
        RestRig();
        sail.Animate(angle, fill, elapsed, wind);
    }

    CModelObject rig_;
};

TEST_F(SailTest, AStateChangeDuringACrossFadeEndsItAndStartsTheNext)
{
    CRySailModel sail;
    Hang(sail, Data(1));
    EXPECT_EQ(IdOf(sail.GetModelData()), ModelKey(kSet));
    EXPECT_EQ(sail.GetBendingFrame(), 1);
    sail.SetTargetState(CRySailModel::FURLED, 1.0f);
    ASSERT_TRUE(sail.IsCrossFading());
    EXPECT_EQ(IdOf(sail.GetFadeModel()), ModelKey(kFurled));
    Step(sail, 0.0f, 0.0f, 0.2f);
    EXPECT_NEAR(sail.GetFade(), 0.2f, 1e-6f);
    // Asked again for the same state: the fade runs on.
    sail.SetTargetState(CRySailModel::FURLED, 1.0f);
    EXPECT_NEAR(sail.GetFade(), 0.2f, 1e-6f);
    // Another state: the furled model is shown now and the fade to the
    // broken one starts.
    sail.SetTargetState(CRySailModel::BROKEN, 1.0f);
    EXPECT_EQ(sail.GetState(), CRySailModel::FURLED);
    EXPECT_EQ(sail.GetTargetState(), CRySailModel::BROKEN);
    EXPECT_EQ(IdOf(sail.GetModelData()), ModelKey(kFurled));
    EXPECT_EQ(IdOf(sail.GetFadeModel()), ModelKey(kBroken));
    EXPECT_FLOAT_EQ(sail.GetFade(), 0.0f);
    EXPECT_FLOAT_EQ(sail.GetFadeRate(), 1.0f);
    for (int i = 0; i < 6; ++i) Step(sail, 0.0f, 0.0f, 0.2f);
    EXPECT_FALSE(sail.IsCrossFading());
    EXPECT_EQ(sail.GetState(), CRySailModel::BROKEN);
    EXPECT_EQ(IdOf(sail.GetModelData()), ModelKey(kBroken));
    // The broken sail hangs limp: no bending frame.
    EXPECT_EQ(sail.GetBendingFrame(), -1);
    // At once: no fade.
    sail.SetTargetState(CRySailModel::SET, 0.0f);
    EXPECT_FALSE(sail.IsCrossFading());
    EXPECT_EQ(IdOf(sail.GetModelData()), ModelKey(kSet));
}

TEST_F(SailTest, CrossFadeAlphasShowBrokenToSetAsTheBrokenSailFadingOut)
{
    struct Case {
        const char* what;
        int from, to;
        DWORD shown, fading;
        float shownAlpha, fadingAlpha;  // half way
    } cases[] = {
        {"set to furled", CRySailModel::SET, CRySailModel::FURLED, kSet, kFurled, 0.5f, 0.5f},
        {"set to broken: the broken sail is whole at once", CRySailModel::SET, CRySailModel::BROKEN, kSet, kBroken,
         0.5f, 1.0f},
        {"broken to set: the new sail is whole at once", CRySailModel::BROKEN, CRySailModel::SET, kSet, kBroken, 1.0f,
         0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CRySailModel sail;
        Hang(sail, Data(1), c.from);
        sail.SetTargetState(c.to, 1.0f);
        for (int i = 0; i < 5; ++i) Step(sail, 0.0f, 0.0f, 0.1f);
        ASSERT_TRUE(sail.IsCrossFading());
        ASSERT_EQ(IdOf(sail.GetModelData()), ModelKey(c.shown));
        ASSERT_EQ(IdOf(sail.GetFadeModel()), ModelKey(c.fading));
        sail.SetColours(0x204060, 0x102030);
        EXPECT_FLOAT_EQ(MaterialAlpha(sail.GetModelData(), 1), c.shownAlpha);
        EXPECT_FLOAT_EQ(MaterialAlpha(sail.GetFadeModel(), 1), c.fadingAlpha);
        // The yard of the fading model is not drawn twice.
        EXPECT_FLOAT_EQ(MaterialAlpha(sail.GetModelData(), 0), 1.0f);
        EXPECT_FLOAT_EQ(MaterialAlpha(sail.GetFadeModel(), 0), 0.0f);
    }
}

TEST_F(SailTest, AMissingStateModelFallsBackAtSetUpAndKeepsTheModelLater)
{
    const WORD f = datagen::kShipSailModelFirst;
    const CSailData data{0, {f, WORD(f + 1), WORD(f + 2), kSet, 0xFFFF, 0x8001}, 0, 50.0f};
    CRySailModel sail;
    Hang(sail, &data, CRySailModel::FURLED);
    EXPECT_EQ(sail.GetState(), CRySailModel::FURLED);
    EXPECT_EQ(IdOf(sail.GetModelData()), ModelKey(kSet));
    sail.SetState(CRySailModel::BROKEN);
    EXPECT_EQ(sail.GetState(), CRySailModel::BROKEN);
    EXPECT_EQ(IdOf(sail.GetModelData()), ModelKey(kSet));
    sail.SetTargetState(CRySailModel::FURLED, 1.0f);
    EXPECT_FALSE(sail.IsCrossFading());
    EXPECT_EQ(IdOf(sail.GetModelData()), ModelKey(kSet));
}

TEST_F(SailTest, ASailWithoutABendingFrameTurnsButNeverBends)
{
    // The flag's model as a square sail's: no frame ends in "move".
    const WORD flag = datagen::kShipFlagModel;
    const CSailData data{0, {flag, flag, flag, flag, flag, flag}, 0, 50.0f};
    CRySailModel sail;
    Hang(sail, &data);
    ASSERT_NE(sail.GetModelData(), nullptr);
    EXPECT_EQ(sail.GetBendingFrame(), -1);
    RestRig();
    const D3DXMATRIX rest = rig_.GetFrames()[kMastSailNode].world;
    for (int i = 0; i < 5; ++i) Step(sail, 1.2f, 2.0f, 0.2f);
    EXPECT_FLOAT_EQ(sail.GetBulge(), 0.0f);
    EXPECT_NE(sail.GetYardAngle(), 0.0f);
    // The yard turned about y by twice its angle.
    const D3DXMATRIX& turned = rig_.GetFrames()[kMastSailNode].world;
    EXPECT_NEAR(turned._11, std::cos(2.0f * sail.GetYardAngle()) * rest._11, 1e-4f);
    // A sail of the same kind that can bend swells.
    CRySailModel square;
    Hang(square, Data(1));
    for (int i = 0; i < 5; ++i) Step(square, 1.2f, 2.0f, 0.2f);
    EXPECT_GT(square.GetBulge(), 0.0f);
}

TEST_F(SailTest, RippleAndFlutterFollowTheirSums)
{
    CRySailModel sail;
    Hang(sail, Data(1));
    const float billow = Data(1)->billow;
    struct Case {
        float elapsed, ripplePhase, flutterPhase;
    } cases[] = {{1.0f, 1.0f, 1.0f}, {4.0f, 1.0f, 5.0f}, {0.5f, 1.5f, 5.5f}, {5.5f, 3.0f, 0.9f}};
    for (const Case& c : cases) {
        sail.Ripple(0.0f, c.elapsed);
        const float u = c.ripplePhase / 4.0f, v = c.flutterPhase / 10.1f;
        float ripple = 0.0f;
        for (float m : {1.0f, 2.0f, 4.0f, 8.0f}) ripple += std::sin(m * u * 2.0f * kPi) * billow * 0.1f / m;
        const float flutter = std::sin(v * 2.0f * kPi) * kPi / 32.0f + std::sin(2.0f * v * 2.0f * kPi) * kPi / 64.0f;
        EXPECT_NEAR(sail.GetRipple(), ripple, 1e-3f) << c.elapsed;
        EXPECT_NEAR(sail.GetFlutter(), flutter, 1e-4f) << c.elapsed;
    }
}

TEST_F(SailTest, ForeAndAftSailsBendTwiceAsFarTheOtherWayWithTheWindOnTheOtherSide)
{
    for (DWORD key : {3u, 4u}) {
        SCOPED_TRACE(key);
        CRySailModel a, b;
        Hang(a, Data(key));
        Step(a, 0.0f, 1.0f, 0.2f, D3DXVECTOR4(1.0f, 0.0f, 0.0f, 0.0f));
        Hang(b, Data(key));
        Step(b, 0.0f, 1.0f, 0.2f, D3DXVECTOR4(-1.0f, 0.0f, 0.0f, 0.0f));
        // One step toward billow x sign: 0.2 of the way.
        EXPECT_NEAR(a.GetBulge(), Data(key)->billow * 0.2f, 1e-4f);
        EXPECT_NEAR(b.GetBulge(), -2.0f * Data(key)->billow * 0.2f, 1e-4f);
    }
}

TEST_F(SailTest, ALateenSailSwingsOverFurledWhenTheWindChangesSides)
{
    CRySailModel sail;
    Hang(sail, Data(2), CRySailModel::SET, kFreeSailNode);
    // Sail direction angle 2: the yard rakes to -(60 - 2/3 rad) degrees.
    for (int i = 0; i < 60; ++i) Step(sail, 2.0f, 1.0f, 0.2f);
    const float rake = 2.0f / 3.0f - kPi / 3.0f;
    EXPECT_NEAR(sail.GetYardAngle(), rake, 1e-3f);
    EXPECT_FALSE(sail.IsMirrored());
    EXPECT_FALSE(sail.IsSwinging());
    const float before = sail.GetYardAngle();

    // The wind on the other side: the swing starts.
    Step(sail, -2.0f, 1.0f, 0.1f);
    ASSERT_TRUE(sail.IsSwinging());
    const float t = -rake;
    EXPECT_FLOAT_EQ(sail.GetYardAngle(), t);
    EXPECT_EQ(sail.GetTargetState(), CRySailModel::FURLED);
    ExpectSameRotation(sail.GetSwingOrientation(0), About(0, 1, 0, -std::fabs(before)));
    ExpectSameRotation(sail.GetSwingOrientation(1), Then(About(0, 1, 0, -kPi / 2.0f), About(1, 0, 0, -0.8028515f)));
    ExpectSameRotation(sail.GetSwingOrientation(2),
                       Then(About(0, 1, 0, std::fabs(t) - 170.0f * kPi / 180.0f), About(1, 0, 0, -kPi / 2.0f)));
    // The furling fade first, then the swing at 0.75 a second, furled.
    float swinging = 0.0f;
    int frames = 0;
    while (sail.IsSwinging() && frames++ < 100) {
        const bool fading = sail.IsCrossFading();
        Step(sail, -2.0f, 1.0f, 0.1f);
        if (!fading) {
            swinging += 0.1f;
            if (sail.IsSwinging()) {
                EXPECT_EQ(sail.GetState(), CRySailModel::FURLED);
            }
        }
    }
    EXPECT_NEAR(swinging, 2.0f / 0.75f, 0.11f);
    // It ended at the end orientation, moved 80 along z before it turned.
    EXPECT_FLOAT_EQ(sail.GetSwingProgress(), -1.0f);
    D3DXMATRIX end;
    D3DXMatrixRotationQuaternion(&end, &sail.GetSwingOrientation(2));
    const D3DXMATRIX root = sail.GetFrames()[0].GetLocalMatrix();
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(root.m[r][c], end.m[r][c], 1e-4f) << r << c;
        EXPECT_NEAR(root.m[3][r], 80.0f * end.m[2][r], 1e-3f) << r;
    }
    // On the new side the yard rakes to starboard: the sail is mirrored.
    Step(sail, -2.0f, 1.0f, 0.1f);
    EXPECT_FALSE(sail.IsSwinging());
    EXPECT_TRUE(sail.IsMirrored());

    // A mirrored sail draws with the other cull mode and sets it back.
    sail.SetTargetState(CRySailModel::SET, 0.0f);
    device_.SetCullMode(D3DCULL_CW);
    ClearRecord();
    sail.DrawOpaque(&device_);
    EXPECT_EQ(enginetest::RenderStates(Device(), D3DRS_CULLMODE), (std::vector<DWORD>{D3DCULL_CCW, D3DCULL_CW}));
    ClearRecord();
    sail.DrawTranslucent(&device_);
    EXPECT_EQ(enginetest::RenderStates(Device(), D3DRS_CULLMODE), (std::vector<DWORD>{D3DCULL_CCW, D3DCULL_CW}));
}

// ---- Flags ------------------------------------------------------------------------------

class FlagTest : public SailTest {
protected:
    void SetUp() override
    {
        SailTest::SetUp();
        if (HasFatalFailure()) return;
        C3DResource* model = host_.FetchShipResource(1, ModelKey(datagen::kShipFlagModel));
        ASSERT_NE(model, nullptr);
        flag_.SetRecord(host_.table.GetFlagRecord(1));
        flag_.AttachModelData(static_cast<CModelData*>(model->QueryType(CModelData::GetClassTypeID())));
        model->Release();
        flag_.LinkToParent(&rig_, kFlagNode);
    }
    void TearDown() override
    {
        flag_.Clear();
        SailTest::TearDown();
    }
    DWORD SlotMotion(bool a) const
    {
        const SMotionTrack& t = a ? flag_.GetFlagController().GetSlotA() : flag_.GetFlagController().GetSlotB();
        return t.motion ? t.motion->GetId() : 0;
    }
    float SlotTime(bool a) const
    {
        return (a ? flag_.GetFlagController().GetSlotA() : flag_.GetFlagController().GetSlotB()).time;
    }
    static float Later(float time, float by)
    {
        // The motions loop every half second.
        const float t = time + by;
        return t >= 0.5f ? t - 0.5f : t;
    }

    CRyShipFlagModel flag_;
};

TEST_F(FlagTest, WindLevelsBlendTwoMotionsAndAChangedBandKeepsTheSharedMotionsTime)
{
    const DWORD light = MotionKey(datagen::kShipFlagMotion), medium = MotionKey(datagen::kShipFlagMotionMedium),
                strong = MotionKey(datagen::kShipFlagMotionStrong);
    flag_.UpdateWind(kNoWind, 3, 0.01f);
    EXPECT_EQ(SlotMotion(true), light);
    EXPECT_EQ(SlotMotion(false), medium);
    EXPECT_FLOAT_EQ(flag_.GetFlagController().GetWeight(), 3 * 0.125f);
    // Within the band only the weight changes.
    const float a = SlotTime(true), b = SlotTime(false);
    flag_.UpdateWind(kNoWind, 5, 0.01f);
    EXPECT_EQ(SlotMotion(true), light);
    EXPECT_NEAR(SlotTime(true), Later(a, 0.01f), 1e-5f);
    EXPECT_NEAR(SlotTime(false), Later(b, 0.01f), 1e-5f);
    EXPECT_FLOAT_EQ(flag_.GetFlagController().GetWeight(), 5 * 0.125f);
    // 7 to 8: medium and strong; the medium motion keeps its time.
    flag_.UpdateWind(kNoWind, 7, 0.01f);
    const float mediumTime = SlotTime(false);
    flag_.UpdateWind(kNoWind, 8, 0.01f);
    EXPECT_EQ(SlotMotion(true), medium);
    EXPECT_EQ(SlotMotion(false), strong);
    EXPECT_NEAR(SlotTime(true), Later(mediumTime, 0.01f), 1e-5f);
    EXPECT_FLOAT_EQ(flag_.GetFlagController().GetWeight(), 0.0f);
    flag_.UpdateWind(kNoWind, 15, 0.01f);
    EXPECT_FLOAT_EQ(flag_.GetFlagController().GetWeight(), 7 * 0.125f);
    // Above 15: strong and strong, weight 0.
    flag_.UpdateWind(kNoWind, 16, 0.01f);
    EXPECT_EQ(SlotMotion(true), strong);
    EXPECT_EQ(SlotMotion(false), strong);
    EXPECT_FLOAT_EQ(flag_.GetFlagController().GetWeight(), 0.0f);
}

TEST_F(FlagTest, TheFlagStreamsDownwindAndAWindAlongItsMastLeavesIt)
{
    RestRig();
    flag_.UpdateWind(kNoWind, 16, 0.0f);
    const D3DXMATRIX calm = flag_.GetFrames()[0].world;
    flag_.UpdateWind(D3DXVECTOR4(0.0f, 7.0f, 0.0f, 0.0f), 16, 0.0f);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(flag_.GetFrames()[0].world.m[r][c], calm.m[r][c], 1e-4f);
    // The root frame turns about its up axis from x to the wind across the
    // mast: cosine x . h, sine up . (x cross h).
    const D3DXMATRIX pose = flag_.GetFrames()[0].GetLocalMatrix();
    const float h = std::sqrt(0.5f);
    struct Case {
        D3DXVECTOR4 wind;
        float c, s;
    } cases[] = {{{0, 3, 5, 0}, 0.0f, -1.0f}, {{-4, 0, 0, 0}, -1.0f, 0.0f}, {{1, 0, 1, 0}, h, -h}};
    for (const Case& c : cases) {
        flag_.UpdateWind(c.wind, 16, 0.0f);
        const D3DXMATRIX turned = flag_.GetFrames()[0].GetLocalMatrix();
        const D3DXMATRIX turn(c.c, 0, -c.s, 0, 0, 1, 0, 0, c.s, 0, c.c, 0, 0, 0, 0, 1);
        D3DXMATRIX expected;
        D3DXMatrixMultiply(&expected, &turn, &pose);
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(turned.m[r][k], expected.m[r][k], 1e-4f) << c.wind.x << " " << c.wind.z << " " << r << k;
    }
}

}  // namespace
