// Generator writer for motion data files: sampled "TOD2" files (one block of
// records per frame) and curve "FCVD" files (channels of keys), the samples
// the data tree holds under motion ids of the class-0 pack index, and the
// seed inputs of the motion data fuzz target.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "datagen.h"

namespace datagen {

// One "TOD2" record: its kind and target, and its floats after the 16-byte
// header unit's first vector. floats holds every float of the record in
// file order, skipping the header word at bytes 12 to 15; units 0 takes the
// kind's own size.
struct Tod2Record {
    std::uint8_t kind = 0;
    std::uint16_t target = 0;
    std::vector<float> floats;
    std::uint8_t units = 0;
};
using Tod2Block = std::vector<Tod2Record>;
// A whole file: header, offset table (16-byte units), blocks.
Bytes MakeTod2(const std::vector<Tod2Block>& blocks);

// Records of each pose kind (values as the motion writes them).
Tod2Record ScaleAnglesTranslation(std::uint16_t target, const float s[3], const float a[3], const float t[3]);
Tod2Record AnglesTranslation(std::uint16_t target, const float a[3], const float t[3]);
Tod2Record AnglesOnly(std::uint16_t target, const float a[3]);
Tod2Record TranslationOnly(std::uint16_t target, const float t[3]);
Tod2Record ScaleTranslationQuaternion(std::uint16_t target, const float s[3], const float t[3], const float q[4]);
Tod2Record TranslationQuaternion(std::uint16_t target, const float t[3], const float q[4]);
Tod2Record QuaternionOnly(std::uint16_t target, const float q[4]);
Tod2Record CameraRecord(const float eye[3], const float target[3], float roll, float fieldOfView);

// One "FCVD" key: frame and value, the tangents of Hermite keys, or the
// three coefficients of a quadratic key (value = c0).
struct FcvdKey {
    std::uint16_t frame = 0;
    float value = 0.0f;
    float in = 0.0f, out = 0.0f;
    float c1 = 0.0f, c2 = 0.0f;
    std::uint16_t words = 0;  // key length; 0 takes the curve's own
};
struct FcvdChannel {
    std::uint8_t curve = 1;  // 0 step, 1 linear, 2 Hermite, 3 quadratic
    std::uint8_t type = 0;
    std::uint16_t target = 0;
    std::vector<FcvdKey> keys;
};
Bytes MakeFcvd(std::uint16_t frames, const std::vector<FcvdChannel>& channels);

// The samples: a TOD2 motion of three frames over two model frames using
// pose kinds 0 to 3 and 12 to 14; a TOD2 camera motion (kind 6); an FCVD
// motion with every curve kind, an angle group and a quaternion group; FCVD
// camera motions with and without the roll channel.
Bytes SampleTod2Poses();
Bytes SampleTod2Camera();
Bytes SampleFcvdPoses();
Bytes SampleFcvdCamera(bool withRoll);

// Their ids in the data tree: the motion set table's 0xCA0000 + v and the
// character motion table's 0xC90000 + v.
inline constexpr std::uint32_t kMotionIdTod2Poses = 0xCA0001;
inline constexpr std::uint32_t kMotionIdFcvdPoses = 0xCA0002;
inline constexpr std::uint32_t kMotionIdTod2Camera = 0xC90001;
inline constexpr std::uint32_t kMotionIdFcvdCamera = 0xC90002;

// Seed inputs of the motion data fuzz target.
bool WriteMotionSeeds(const std::filesystem::path& folder, std::string& error);

}  // namespace datagen
