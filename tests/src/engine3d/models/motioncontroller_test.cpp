// Motions posing generated model objects: the pose and blend operations of
// both formats, the rest pose and its fade, and the motion controller's
// tracks, cross-fades and motion ends.
#include "engine3d/models/motioncontroller.h"

#include <gtest/gtest.h>

#include <cmath>

#include "../device/device_fixture.h"
#include "engine3d/models/modeldata.h"
#include "engine3d/models/motiondata.h"
#include "models.h"
#include "motions.h"
#include "../core/shared_bytes.h"

namespace {

using datagen::Bytes;

// Two root frames: rest scale (2, 2, 2) and translation (0, 1, 0) for
// frame 0, translation (5, 0, 0) for frame 1.
datagen::XkmdModel TwoFrames()
{
    datagen::XkmdModel m = datagen::SampleQuadModel("ROOT");
    m.frames.clear();
    m.bones.clear();
    for (std::uint16_t i = 0; i < 2; ++i) {
        datagen::XkmdFrame f{0xFFFF, "FRM" + std::to_string(i)};
        if (i == 0) {
            f.scale = {2, 2, 2};
            f.translation = {0, 1, 0};
        } else {
            f.translation = {5, 0, 0};
        }
        m.frames.push_back(f);
        datagen::XkmdBone b;
        b.rigid = i;
        m.bones.push_back(b);
    }
    return m;
}

// A TOD2 motion of the given frame count whose every block translates frame
// 0 to (x + block, 0, 0) and, when scaleOnly, scales frame 1 instead of
// moving it.
Bytes Moving(int frames, float x, bool scaleOnly = false)
{
    std::vector<datagen::Tod2Block> blocks;
    for (int i = 0; i < frames; ++i) {
        const float t[3] = {x + static_cast<float>(i), 0, 0};
        const float s[3] = {3, 3, 3};
        datagen::Tod2Block b = {datagen::TranslationOnly(0, t)};
        if (scaleOnly) b.push_back(datagen::Tod2Record{0, 1, {s[0], s[1], s[2], 0, 0, 0, 0, 0, 0, 0, 0}, 0});
        blocks.push_back(b);
    }
    return datagen::MakeTod2(blocks);
}

class MotionTest : public enginetest::DeviceFixture {
protected:
    void SetUp() override
    {
        enginetest::DeviceFixture::SetUp();
        creator.SetDevice(&device_);
        creator.SetUsage(D3DUSAGE_WRITEONLY);
        const Bytes file = datagen::MakeXkmd(TwoFrames());
        CMemoryBlockFile in(file.data(), static_cast<DWORD>(file.size()));
        data = static_cast<CModelData*>(creator.CreateFromFile(in));
        ASSERT_NE(data, nullptr);
    }
    void TearDown() override
    {
        for (C3DResource* m : motions) m->Release();
        data->Release();
        EXPECT_EQ(CModelData::GetLiveModelCount(), 0);
        enginetest::DeviceFixture::TearDown();
    }
    C3DResource* Motion(const Bytes& file)
    {
        enginetest::SharedBytes bytes(file);
        C3DResource* m = motionCreator.CreateFromMemory(bytes.buffer, bytes.size);
        EXPECT_NE(m, nullptr);
        if (m) motions.push_back(m);
        return m;
    }
    static const CMotionData& Data(C3DResource* m)
    {
        return *static_cast<const CMotionData*>(m->QueryType(CMotionData::GetClassTypeID()));
    }
    CModelDataCreator creator;
    CMotionDataCreator motionCreator;
    CModelData* data = nullptr;
    std::vector<C3DResource*> motions;
};

struct Counting : CMotionModelController {
    void OnMotionEnd() override { ++ends; }
    int ends = 0;
};

TEST_F(MotionTest, PosesWriteComponentsAndSkipFramesTheObjectLacks)
{
    CModelObject object;
    object.SetModelData(data);
    object.UpdateFrameMatrices(object.GetWorldMatrix());
    const float t0[3] = {7, 8, 9}, t5[3] = {1, 1, 1}, a1[3] = {0.5f, 0, 0};
    C3DResource* m = Motion(datagen::MakeTod2(
        {{datagen::TranslationOnly(0, t0), datagen::TranslationOnly(5, t5), datagen::AnglesOnly(1, a1)}}));
    Data(m).ApplyPose(object, 0.0f);
    const SModelFrame* f = object.GetFrames();
    EXPECT_EQ(f[0].translation.x, 7.0f);
    EXPECT_EQ(f[0].translation.w, 1.0f);
    EXPECT_EQ(f[0].flags, DWORD(SModelFrame::TRANSLATION));
    EXPECT_EQ(f[1].angles.x, 0.5f);
    EXPECT_EQ(f[1].flags, DWORD(SModelFrame::ANGLES));
    // A quaternion replaces the angles.
    const float q[4] = {0, 0, 0.6f, 0.8f};
    Data(Motion(datagen::MakeTod2({{datagen::QuaternionOnly(1, q)}}))).ApplyPose(object, 0.0f);
    EXPECT_EQ(f[1].flags, DWORD(SModelFrame::QUATERNION));
    EXPECT_EQ(f[1].rotation.z, 0.6f);
    // A camera motion poses nothing.
    object.UpdateFrameMatrices(object.GetWorldMatrix());
    Data(Motion(datagen::SampleTod2Camera())).ApplyPose(object, 0.0f);
    EXPECT_EQ(f[0].flags, DWORD(SModelFrame::LOCAL | SModelFrame::WORLD));
    object.SetModelData(nullptr);
}

TEST_F(MotionTest, BlendingLoadsTheRestPoseOfWhatAFrameLacks)
{
    CModelObject object;
    object.SetModelData(data);
    C3DResource* m = Motion(Moving(1, 10.0f));
    for (const auto& [w, x] : {std::pair{0.0f, 0.0f}, std::pair{1.0f, 10.0f}, std::pair{0.25f, 2.5f}}) {
        object.UpdateFrameMatrices(object.GetWorldMatrix());  // built: no component left
        Data(m).BlendPose(object, 0.0f, w);
        const SModelFrame& f = object.GetFrames()[0];
        // Weight 0 keeps the rest translation (0, 1, 0) that was loaded.
        EXPECT_FLOAT_EQ(f.translation.x, x) << w;
        EXPECT_FLOAT_EQ(f.translation.y, (1.0f - w) * 1.0f) << w;
        EXPECT_EQ(f.flags, DWORD(SModelFrame::TRANSLATION | SModelFrame::BLENDED)) << w;
    }
    object.SetModelData(nullptr);
}

TEST_F(MotionTest, CurveMotionsPoseAngleAndQuaternionGroups)
{
    CModelObject object;
    object.SetModelData(data);
    // Entry 0: angles (step, linear, Hermite) and a translation; entry 1: a
    // quaternion and a scale; at the last frame every curve gives its last
    // key (the quadratic translation z: 0.5 x 81).
    const CMotionData& m = Data(Motion(datagen::SampleFcvdPoses()));
    m.ApplyPose(object, 100.0f);
    const SModelFrame* f = object.GetFrames();
    EXPECT_EQ(f[0].flags, DWORD(SModelFrame::ANGLES | SModelFrame::TRANSLATION));
    EXPECT_FLOAT_EQ(f[0].angles.x, 1.0f);
    EXPECT_FLOAT_EQ(f[0].angles.y, 1.0f);
    EXPECT_FLOAT_EQ(f[0].angles.z, 1.0f);
    EXPECT_FLOAT_EQ(f[0].translation.x, 9.0f);
    EXPECT_FLOAT_EQ(f[0].translation.z, 0.5f * 81.0f);
    EXPECT_EQ(f[1].flags, DWORD(SModelFrame::QUATERNION | SModelFrame::SCALE));
    EXPECT_FLOAT_EQ(f[1].rotation.w, 0.70710677f);
    EXPECT_FLOAT_EQ(f[1].scale.y, 2.0f);
    object.SetModelData(nullptr);
}

TEST_F(MotionTest, SetMotionCrossFadesAndResetsThePose)
{
    Counting c;
    C3DResource* a = Motion(Moving(30, 0.0f));
    C3DResource* b = Motion(Moving(30, 100.0f));
    c.SetMotion(a, 1, 0.1f, 0.0f);
    EXPECT_EQ(c.GetCurrent().motion, a);
    EXPECT_EQ(c.GetBlendSource().motion, nullptr);
    // A positive blend starts a cross-fade from the current motion.
    c.SetMotion(b, 1, 0.0f, 0.5f);
    EXPECT_EQ(c.GetBlendSource().motion, a);
    EXPECT_FLOAT_EQ(c.GetBlendSource().time, 0.1f);
    // Blend 0 during the cross-fade drops it at once.
    c.SetMotion(b, 1, 0.2f, 0.0f);
    EXPECT_EQ(c.GetBlendSource().motion, nullptr);
    EXPECT_FLOAT_EQ(c.GetCurrent().time, 0.2f);
    // The same motion again with blend 0 restarts it and leaves the pending
    // reset as it was.
    CModelObject object;
    object.SetModelData(data);
    c.Advance(object, 0.0f);
    EXPECT_EQ(c.IsPoseResetPending(), 0);
    c.SetMotion(b, 1, 0.0f, 0.0f);
    EXPECT_EQ(c.IsPoseResetPending(), 0);
    EXPECT_EQ(c.GetCurrent().time, 0.0f);
    // With a positive blend it cross-fades with itself from its old time.
    c.Advance(object, 0.05f);
    c.SetMotion(b, 1, 0.0f, 1.0f);
    EXPECT_EQ(c.GetBlendSource().motion, b);
    EXPECT_FLOAT_EQ(c.GetBlendSource().time, 0.05f);
    EXPECT_EQ(c.GetCurrent().time, 0.0f);
    // Another motion sets the reset again.
    c.SetMotion(a, 1, 0.0f, 0.0f);
    EXPECT_EQ(c.IsPoseResetPending(), 1);
    object.SetModelData(nullptr);
}

TEST_F(MotionTest, TheCurrentMotionWaitsForTheCrossFadeWhenAsked)
{
    Counting c;
    CModelObject object;
    object.SetModelData(data);
    C3DResource* a = Motion(Moving(60, 0.0f));
    C3DResource* b = Motion(Moving(60, 100.0f));
    c.SetMotion(a, 1, 0.0f, 0.0f);
    c.SetMotion(b, 1, 0.25f, 0.5f);
    c.SetFlags(CMotionModelController::ADVANCE_SOURCE);
    c.Advance(object, 0.2f);
    // The old motion, posed at its time before it advances (block 0, x 0),
    // at weight 1 - 0.2 / 0.5 pulls frame 0 from the new motion's pose
    // (block 15, x 115) toward its own.
    EXPECT_FLOAT_EQ(c.GetCurrent().time, 0.25f);
    EXPECT_FLOAT_EQ(c.GetBlendSource().time, 0.2f);
    EXPECT_NEAR(object.GetFrames()[0].translation.x, 0.4f * 115.0f + 0.6f * 0.0f, 1e-3f);
    c.Advance(object, 0.2f);
    EXPECT_FLOAT_EQ(c.GetCurrent().time, 0.25f);
    // The update that ends the cross-fade moves the current motion.
    c.Advance(object, 0.2f);
    EXPECT_EQ(c.GetBlendSource().motion, nullptr);
    EXPECT_EQ(c.GetBlendTime(), 0.0f);
    EXPECT_FLOAT_EQ(c.GetCurrent().time, 0.45f);
    object.SetModelData(nullptr);
}

TEST_F(MotionTest, LoopingWrapsAndAnEndedMotionReportsOnEveryStep)
{
    Counting c;
    C3DResource* m = Motion(Moving(6, 0.0f));  // 0.1 s
    c.SetMotion(m, 1, 0.0f, 0.0f);
    c.AdvanceTimes(0.73f);
    EXPECT_GE(c.GetCurrent().time, 0.0f);
    EXPECT_LT(c.GetCurrent().time, 0.1f);
    EXPECT_NEAR(c.GetCurrent().time, 0.03f, 1e-5f);
    EXPECT_EQ(c.ends, 0);
    c.SetMotion(m, 0, 0.05f, 0.0f);
    c.AdvanceTimes(0.2f);
    EXPECT_EQ(c.ends, 1);
    EXPECT_FLOAT_EQ(c.GetCurrent().time, 0.1f - 1e-6f);
    c.AdvanceTimes(0.0f);
    EXPECT_EQ(c.ends, 1);
    c.AdvanceTimes(0.01f);
    c.AdvanceTimes(0.01f);
    EXPECT_EQ(c.ends, 3);
    // A motion shorter than a millionth of a second loops at time 0.
    SetMotionFrameRate(1e9f);
    C3DResource* tiny = Motion(Moving(1, 0.0f));
    SetMotionFrameRate(60.0f);
    c.SetMotion(tiny, 1, 0.5f, 0.0f);
    c.AdvanceTimes(0.25f);
    EXPECT_EQ(c.GetCurrent().time, 0.0f);
}

TEST_F(MotionTest, AScaleOnlyFrameStillFadesToTheRestScale)
{
    Counting c;
    CModelObject object;
    object.SetModelData(data);
    // Frame 1 is only scaled (kind 0 with zero angles and translation); the
    // new motion does not touch frame 1.
    C3DResource* old = Motion(Moving(10, 0.0f, true));
    const float t[3] = {0, 0, 0};
    C3DResource* fresh = Motion(datagen::MakeTod2({{datagen::TranslationOnly(0, t)}}));
    c.SetMotion(old, 1, 0.0f, 0.0f);
    c.Advance(object, 0.0f);
    c.SetMotion(fresh, 1, 0.0f, 1.0f);
    object.UpdateFrameMatrices(object.GetWorldMatrix());
    c.Advance(object, 0.5f);
    // The old motion at weight 0.5 blends frame 1 toward its pose: scale
    // (3, 3, 3) from the rest (1, 1, 1), angles and translation too, which
    // marks the frame blended, so the fade leaves it.
    const SModelFrame& f1 = object.GetFrames()[1];
    EXPECT_FLOAT_EQ(f1.scale.x, 2.0f);
    // Frame 0 the new motion set and the old blended: not faded either.
    // A frame that only holds a scale is faded.
    SModelFrame& f0 = object.GetFrames()[0];
    f0.flags = SModelFrame::SCALE;
    f0.scale = D3DXVECTOR4(4, 4, 4, 1);
    object.FadeToRestPose(0.5f);
    EXPECT_FLOAT_EQ(f0.scale.x, 0.5f * 4.0f + 0.5f * 2.0f);
    EXPECT_EQ(f0.flags, DWORD(SModelFrame::SCALE));
    object.SetModelData(nullptr);
}

TEST_F(MotionTest, AMotionModelObjectAnimatesItself)
{
    CMotionModelObject object;
    object.SetModelData(data);
    EXPECT_EQ(object.GetController(), static_cast<IModelController*>(&object));
    EXPECT_TRUE(object.IsKindOf(CModelObject::GetClassTypeID()));
    EXPECT_TRUE(object.IsKindOf(C3DObject::GetClassTypeID()));
    EXPECT_FALSE(object.IsTypeOf(CModelObject::GetClassTypeID()));
    object.SetMotion(Motion(Moving(30, 10.0f)), 1, 2.0f / 60.0f, 0.0f);
    object.Update(0.0f);
    // Block 2: frame 0 at x 12, its rest scale loaded by the pose reset;
    // frame 1 untouched at its rest translation; world matrices built.
    const SModelFrame* f = object.GetFrames();
    EXPECT_FLOAT_EQ(f[0].world._41, 12.0f);
    EXPECT_FLOAT_EQ(f[0].world._11, 2.0f);
    EXPECT_FLOAT_EQ(f[1].world._41, 5.0f);
    object.SetModelData(nullptr);
}

}  // namespace
