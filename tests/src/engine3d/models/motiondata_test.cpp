// Motion data from generated "TOD2" and "FCVD" files: the frame a time
// picks, the four curve kinds, the camera operations, and the refusal of
// files that would make a motion read outside them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine3d/core/camera.h"
#include "engine3d/models/motiondata.h"
#include "motions.h"
#include "../core/shared_bytes.h"

namespace {

using datagen::Bytes;
using datagen::FcvdChannel;
using datagen::FcvdKey;
using enginetest::SharedBytes;

// A motion made by the creator from file bytes; released with the holder.
struct Motion {
    explicit Motion(const Bytes& file) : bytes(file)
    {
        resource = creator.CreateFromMemory(bytes.buffer, bytes.size);
        if (resource) motion = static_cast<CMotionData*>(resource->QueryType(CMotionData::GetClassTypeID()));
    }
    ~Motion()
    {
        if (resource) resource->Release();
    }
    CCurveMotionData* Curves() const { return dynamic_cast<CCurveMotionData*>(motion); }
    CSampledMotionData* Samples() const { return dynamic_cast<CSampledMotionData*>(motion); }
    CMotionDataCreator creator;
    SharedBytes bytes;
    C3DResource* resource = nullptr;
    CMotionData* motion = nullptr;
};

float Curve(const Bytes& file, float f)
{
    Motion m(file);
    float v = NAN;
    if (m.Curves()) m.Curves()->EvaluateSlot(0, 3, f, &v);  // translation x of frame 0
    return v;
}

// One translation-x channel of frame 0 (with y and z constant) of a motion
// of F frames.
Bytes TranslationCurve(std::uint8_t curve, std::vector<FcvdKey> keys, std::uint16_t frames = 10)
{
    const FcvdChannel flat{1, 7, 0, {{0, 0.0f}, {static_cast<std::uint16_t>(frames - 1), 0.0f}}};
    FcvdChannel z = flat;
    z.type = 8;
    return datagen::MakeFcvd(frames, {{curve, 6, 0, std::move(keys)}, flat, z});
}

TEST(MotionData, SampledMotionsPickABlockByTruncatedFrame)
{
    Motion m(datagen::SampleTod2Poses());
    ASSERT_NE(m.Samples(), nullptr);
    const float rate = m.motion->GetRate();
    EXPECT_EQ(rate, 60.0f);
    EXPECT_EQ(m.motion->GetFrameCount(), 3);
    EXPECT_EQ(m.motion->GetContent(), MOTION_CONTENT_POSES);
    EXPECT_EQ(m.Samples()->GetFrameIndex(0.99f / rate), 0u);
    EXPECT_EQ(m.Samples()->GetFrameIndex(1.0f / rate), 1u);
    EXPECT_EQ(m.Samples()->GetFrameIndex(100.0f), 2u);
    EXPECT_EQ(m.Samples()->GetFrameIndex(-5.0f), 0u);
    EXPECT_EQ(m.Samples()->GetFrameIndex(NAN), 0u);
    // The records of each block, with their kinds and sizes.
    ASSERT_EQ(m.Samples()->GetRecords(1).size(), 3u);
    EXPECT_EQ(m.Samples()->GetRecords(1)[2].kind, 12);
    EXPECT_EQ(m.Samples()->GetRecords(1)[2].units, 3);
    EXPECT_TRUE(m.Samples()->GetRecords(3).empty());
    DWORD tag = 0;
    EXPECT_EQ(std::memcmp(m.motion->GetFormatTag(&tag), "TOD2", 4), 0);
}

TEST(MotionData, CurvesFollowTheirKind)
{
    // Step: between two keys the later key's value.
    EXPECT_EQ(Curve(TranslationCurve(0, {{0, 1.0f}, {4, 2.0f}, {9, 3.0f}}), 2.5f), 2.0f);
    // Linear and Hermite at a key's frame give the key's value.
    EXPECT_FLOAT_EQ(Curve(TranslationCurve(1, {{0, 1.0f}, {4, 2.0f}, {9, 3.0f}}), 4.0f), 2.0f);
    EXPECT_FLOAT_EQ(Curve(TranslationCurve(2, {{0, 1.0f, 0, 5}, {4, 2.0f, 7, 5}, {9, 3.0f, 7, 0}}), 4.0f), 2.0f);
    // Linear between keys.
    EXPECT_FLOAT_EQ(Curve(TranslationCurve(1, {{0, 1.0f}, {4, 2.0f}, {9, 3.0f}}), 6.5f), 2.5f);
    // Hermite tangents are used as stored, not scaled by the key interval:
    // at t = 0.5 the outgoing tangent 2 adds 2 (t^3 - 2t^2 + t) = 0.25.
    EXPECT_FLOAT_EQ(Curve(TranslationCurve(2, {{0, 0.0f, 0, 2.0f}, {9, 1.0f, 0, 0}}), 4.5f), 0.5f + 0.25f);
    // Quadratic: c0 + c1 f + c2 f^2 of the first key not below f, at the
    // absolute position; keys sharing a frame use the first.
    const Bytes quad =
        TranslationCurve(3, {{3, 1.0f, 0, 0, 2.0f, 0.0f}, {3, 9.0f, 0, 0, 9.0f, 9.0f}, {9, 0.0f, 0, 0, 0.0f, 1.0f}});
    EXPECT_FLOAT_EQ(Curve(quad, 3.0f), 1.0f + 2.0f * 3.0f);
    EXPECT_FLOAT_EQ(Curve(quad, 5.0f), 25.0f);
}

TEST(MotionData, TimesBeyondTheEndAndBeforeTheStart)
{
    const Bytes linear = TranslationCurve(1, {{2, 1.0f}, {9, 8.0f}});
    Motion m(linear);
    ASSERT_NE(m.Curves(), nullptr);
    EXPECT_FLOAT_EQ(m.Curves()->GetFramePosition(100.0f), 9.0f);
    // A negative time stays negative: the first key's value for step,
    // linear and Hermite curves.
    const float negative = m.Curves()->GetFramePosition(-0.5f);
    EXPECT_FLOAT_EQ(negative, -30.0f);
    EXPECT_EQ(Curve(linear, negative), 1.0f);
    EXPECT_EQ(Curve(TranslationCurve(0, {{2, 1.0f}, {9, 8.0f}}), negative), 1.0f);
    EXPECT_EQ(Curve(TranslationCurve(2, {{2, 1.0f, 0, 3}, {9, 8.0f, 3, 0}}), negative), 1.0f);
    // A quadratic curve gives its first key's polynomial at that position.
    EXPECT_FLOAT_EQ(Curve(TranslationCurve(3, {{4, 1.0f, 0, 0, 0.5f, 0.25f}, {9, 0.0f}}), negative),
                    1.0f + 0.5f * -30.0f + 0.25f * 900.0f);
}

TEST(MotionData, CameraMotionsPoseTheCamera)
{
    {
        Motion m(datagen::SampleTod2Camera());
        ASSERT_NE(m.motion, nullptr);
        EXPECT_EQ(m.motion->GetContent(), MOTION_CONTENT_CAMERA);
        CCamera camera;
        m.motion->ApplyCamera(camera, 2.0f / 60.0f);
        EXPECT_FLOAT_EQ(camera.GetEye().z, 12.0f);
        EXPECT_FLOAT_EQ(camera.GetEye().w, 1.0f);
        EXPECT_NEAR(camera.GetRollAngle(D3DXVECTOR4(0, 1, 0, 0)), 0.2f, 1e-4f);  // the roll of block 2
        EXPECT_NEAR(camera.GetProjectionScale(), 2.0 * std::tan(0.4), 1e-3);
    }
    {
        // Without a roll channel the up vector is the world's again.
        Motion m(datagen::SampleFcvdCamera(false));
        ASSERT_NE(m.motion, nullptr);
        EXPECT_EQ(m.motion->GetContent(), MOTION_CONTENT_CAMERA_CHANNELS);
        CCamera camera;
        camera.Roll(0.7f);
        m.motion->ApplyCamera(camera, 100.0f);
        EXPECT_NEAR(camera.GetRollAngle(D3DXVECTOR4(0, 1, 0, 0)), 0.0f, 1e-5f);
        EXPECT_FLOAT_EQ(camera.GetEye().z, 20.0f);
        EXPECT_FLOAT_EQ(camera.GetTarget().x, 1.0f);
    }
    {
        // Blending measures the camera's roll before changing it: half of
        // the camera's roll and half of the motion's.
        Motion m(datagen::SampleFcvdCamera(true));
        CCamera camera;
        camera.SetEyeTargetUp(D3DXVECTOR4(0, 10, 20, 1), D3DXVECTOR4(1, 1, 1, 1), D3DXVECTOR4(0, 1, 0, 0));
        camera.Roll(0.3f);
        const float before = camera.GetRollAngle(D3DXVECTOR4(0, 1, 0, 0));
        ASSERT_NEAR(before, 0.3f, 1e-4f);
        const float scale = camera.GetProjectionScale();
        m.motion->BlendCamera(camera, 100.0f, 0.5f);
        EXPECT_NEAR(camera.GetRollAngle(D3DXVECTOR4(0, 1, 0, 0)), 0.5f * 0.5f + 0.5f * before, 1e-4f);
        EXPECT_FLOAT_EQ(camera.GetEye().y, 10.0f);
        EXPECT_FLOAT_EQ(camera.GetEye().z, 20.0f);
        EXPECT_NEAR(camera.GetProjectionScale(), 0.5 * 2.0 * std::tan(0.45) + 0.5 * scale, 1e-4);
    }
    {
        // Camera operations on pose content change nothing.
        Motion m(datagen::SampleFcvdPoses());
        CCamera camera;
        const D3DXVECTOR4 eye = camera.GetEye();
        m.motion->ApplyCamera(camera, 0.1f);
        m.motion->BlendCamera(camera, 0.1f, 1.0f);
        EXPECT_EQ(camera.GetEye().z, eye.z);
    }
}

TEST(MotionData, ContentAndGroupsOfCurveFiles)
{
    Motion m(datagen::SampleFcvdPoses());
    ASSERT_NE(m.Curves(), nullptr);
    EXPECT_EQ(m.motion->GetContent(), MOTION_CONTENT_CHANNELS);
    EXPECT_EQ(m.Curves()->GetGroupCount(), 2);
    EXPECT_EQ(m.Curves()->GetSlotType(0, 0), 3);
    EXPECT_EQ(m.Curves()->GetSlotType(1, 9), 37);
    EXPECT_EQ(m.Curves()->GetSlotType(1, 6), 0);
    EXPECT_EQ(m.Curves()->GetSlotType(0, 9), -1);
    EXPECT_EQ(m.Curves()->GetSlotType(2, 0), -1);
    // A third channel set is kept but places nothing.
    Motion third(datagen::MakeFcvd(4, {{1, 20, 0, {{3, 1.0f}}}}));
    ASSERT_NE(third.motion, nullptr);
    EXPECT_EQ(third.motion->GetContent(), MOTION_CONTENT_THIRD_CHANNELS);
}

TEST(MotionData, FilesThatWouldReadOutsideAreRefused)
{
    auto refused = [](const Bytes& file) { return Motion(file).motion == nullptr; };
    // Other formats.
    for (const char* tag : {"XKMD", "FCVQ", "FCSD"}) {
        Bytes file = datagen::SampleFcvdPoses();
        std::memcpy(file.data(), tag, 4);
        EXPECT_TRUE(refused(file)) << tag;
    }
    EXPECT_FALSE(refused(datagen::SampleTod2Poses()));
    // A key of length 0 would loop for ever.
    Bytes zero = TranslationCurve(1, {{0, 0.0f}, {9, 1.0f}});
    zero[48] = 0;  // the first key of the first channel (its header at 32)
    zero[49] = 0;
    EXPECT_TRUE(refused(zero));
    // A chain that ends before the last frame.
    EXPECT_TRUE(refused(TranslationCurve(1, {{0, 0.0f}, {5, 1.0f}})));
    // No frames.
    Bytes noFrames = datagen::SampleTod2Poses();
    noFrames[28] = noFrames[29] = 0;
    EXPECT_TRUE(refused(noFrames));
    EXPECT_TRUE(refused(datagen::MakeFcvd(0, {})));
    // A block offset outside the file; a record larger than the file.
    Bytes far = datagen::SampleTod2Poses();
    far[32 + 4 * 2 + 3] = 0x10;
    EXPECT_TRUE(refused(far));
    Bytes big = datagen::SampleTod2Poses();
    const Bytes::size_type lastRecord = big.size() - 32;  // QuaternionOnly, two units
    big[lastRecord + 14] = 200;
    EXPECT_TRUE(refused(big));
    // A record too small for its kind.
    Bytes small = datagen::MakeTod2({{{0, 0, {}, 1}}});
    EXPECT_TRUE(refused(small));
    // A channel offset outside the file; a curve kind beyond 3; a quadratic
    // channel counting more keys than the file holds.
    Bytes farChannel = datagen::SampleFcvdPoses();
    farChannel[16 + 3] = 0x7F;
    EXPECT_TRUE(refused(farChannel));
    Bytes badCurve = TranslationCurve(1, {{0, 0.0f}, {9, 1.0f}});
    badCurve[32 + 4] = 4;
    EXPECT_TRUE(refused(badCurve));
    Bytes manyKeys = TranslationCurve(3, {{9, 0.0f}});
    manyKeys[32 + 8 + 3] = 0x7F;
    EXPECT_TRUE(refused(manyKeys));
    // Incomplete groups: two translation channels of three; a rotation
    // mixing angles and a quaternion.
    EXPECT_TRUE(refused(datagen::MakeFcvd(2, {{1, 6, 0, {{1, 0.0f}}}, {1, 7, 0, {{1, 0.0f}}}})));
    EXPECT_TRUE(refused(datagen::MakeFcvd(
        2, {{1, 3, 0, {{1, 0.0f}}}, {1, 35, 0, {{1, 0.0f}}}, {1, 36, 0, {{1, 0.0f}}}, {1, 37, 0, {{1, 1.0f}}}})));
    // A camera eye without its z.
    EXPECT_TRUE(refused(datagen::MakeFcvd(2, {{1, 9, 0, {{1, 0.0f}}}, {1, 10, 0, {{1, 0.0f}}}})));
}

TEST(MotionData, TheRateIsTakenWhenTheMotionIsMade)
{
    SetMotionFrameRate(30.0f);
    Motion slow(datagen::SampleTod2Poses());
    SetMotionFrameRate(60.0f);
    Motion normal(datagen::SampleTod2Poses());
    EXPECT_EQ(slow.motion->GetRate(), 30.0f);
    EXPECT_FLOAT_EQ(slow.motion->GetLength(), 0.1f);
    EXPECT_EQ(normal.motion->GetRate(), 60.0f);
}

}  // namespace
