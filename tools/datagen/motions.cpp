/*
 * Builds two kinds of motion file in memory, registers four samples for the data tree and writes
 * nine seed files. Both writers append a header, a zeroed table padded to 16 bytes, then the
 * blocks or channels, and fill each table entry when its block or channel is reached. Entries
 * count 16-byte units, so the buffer must stand at a multiple of 16 whenever a start is taken. The
 * record helpers only order floats; MakeTod2 places them around the record header. Three of the
 * seeds are finished files patched at fixed offsets, so they depend on these layouts.
 */
#include "motions.h"

#include <cstring>

namespace datagen {

namespace {

void AppendFloat(Bytes& out, float f)
{
    std::uint32_t w;
    std::memcpy(&w, &f, 4);
    AppendU32(out, w);
}

void PadTo16(Bytes& out)
{
    while (out.size() % 16) out.push_back(0);
}

// Overwrites bytes that must already exist, low byte first; the caller sizes the buffer to at
// least at + 2.
void PutU16(Bytes& b, std::size_t at, std::uint16_t v)
{
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void PutU32(Bytes& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Record length in 16-byte units. Kind 12 needs 3, as its 11 floats and the 4-byte header word
// make 48 bytes. Kinds not listed get one unit, with room for three floats.
std::uint8_t KindUnits(std::uint8_t kind)
{
    switch (kind) {
    case 0:
    case 6:
    case 12: return 3;
    case 1:
    case 13:
    case 14: return 2;
    default: return 1;
    }
}

// A record whose first unit holds v0 and whose later units follow.
Tod2Record Make(std::uint8_t kind, std::uint16_t target, std::vector<float> floats)
{
    // Units of 0 leave the length to KindUnits when MakeTod2 lays the record out.
    return Tod2Record{kind, target, std::move(floats), 0};
}

// The pad fills the fourth float of a unit so that the next vector starts on a 16-byte boundary. A
// vector in the first unit must not be padded, because MakeTod2 skips that unit's fourth word
// itself.
void Push3(std::vector<float>& f, const float v[3], bool pad)
{
    f.insert(f.end(), v, v + 3);
    if (pad) f.push_back(0.0f);
}

}  // namespace

// With three blocks the table ends at 32 + 12 = 44 and is padded to 48, so the first entry is 3.
Bytes MakeTod2(const std::vector<Tod2Block>& blocks)
{
    Bytes out;
    out.insert(out.end(), {'T', 'O', 'D', '2'});
    out.resize(32, 0);
    PutU16(out, 28, static_cast<std::uint16_t>(blocks.size()));
    for (std::size_t i = 0; i < blocks.size(); ++i) AppendU32(out, 0);
    PadTo16(out);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        // Taken before the block header is appended, so the entry points at that header. Blocks
        // need no padding after them: a 16-byte header and whole-unit records keep the size a
        // multiple of 16.
        PutU32(out, 32 + 4 * i, static_cast<std::uint32_t>(out.size() / 16));
        AppendU32(out, 0);
        AppendU32(out, static_cast<std::uint32_t>(blocks[i].size()));
        AppendU32(out, 0);
        AppendU32(out, 0);
        for (const Tod2Record& r : blocks[i]) {
            const std::uint8_t units = r.units ? r.units : KindUnits(r.kind);
            const std::size_t start = out.size();
            // Zero-filled first, so floats that a record leaves out become 0.
            out.resize(start + std::size_t{16} * units, 0);
            // The floats fill the record, the header word at 12 excepted.
            std::size_t at = start;
            for (float f : r.floats) {
                if (at == start + 12) at += 4;
                // Floats beyond the record's length are dropped: with one unit, a fourth float
                // would land at 16, the record's end.
                if (at + 4 > out.size()) break;
                std::memcpy(out.data() + at, &f, 4);
                at += 4;
            }
            PutU16(out, start + 12, r.target);
            out[start + 14] = units;
            out[start + 15] = r.kind;
        }
    }
    return out;
}

Tod2Record ScaleAnglesTranslation(std::uint16_t target, const float s[3], const float a[3], const float t[3])
{
    std::vector<float> f;
    Push3(f, s, false);
    Push3(f, a, true);
    Push3(f, t, false);
    return Make(0, target, f);
}

Tod2Record AnglesTranslation(std::uint16_t target, const float a[3], const float t[3])
{
    std::vector<float> f;
    Push3(f, a, false);
    Push3(f, t, false);
    return Make(1, target, f);
}

Tod2Record AnglesOnly(std::uint16_t target, const float a[3])
{
    std::vector<float> f;
    Push3(f, a, false);
    return Make(2, target, f);
}

Tod2Record TranslationOnly(std::uint16_t target, const float t[3])
{
    std::vector<float> f;
    Push3(f, t, false);
    return Make(3, target, f);
}

// Scale at 0, translation at 16 with its pad at 28, and the quaternion at 32 to 47, which fills
// the three units exactly.
Tod2Record ScaleTranslationQuaternion(std::uint16_t target, const float s[3], const float t[3], const float q[4])
{
    std::vector<float> f;
    Push3(f, s, false);
    Push3(f, t, true);
    f.insert(f.end(), q, q + 4);
    return Make(12, target, f);
}

Tod2Record TranslationQuaternion(std::uint16_t target, const float t[3], const float q[4])
{
    std::vector<float> f;
    Push3(f, t, false);
    f.insert(f.end(), q, q + 4);
    return Make(13, target, f);
}

Tod2Record QuaternionOnly(std::uint16_t target, const float q[4])
{
    // The zeros take up the first unit's vector so that the quaternion starts at 16, as it does in
    // TranslationQuaternion.
    std::vector<float> f = {0.0f, 0.0f, 0.0f};
    f.insert(f.end(), q, q + 4);
    return Make(14, target, f);
}

Tod2Record CameraRecord(const float eye[3], const float target[3], float roll, float fieldOfView)
{
    // Eye in the first unit, target at 16 with the roll at 28, the field of
    // view at 32.
    std::vector<float> f;
    Push3(f, eye, false);
    Push3(f, target, false);
    f.push_back(roll);
    f.push_back(fieldOfView);
    // The record's own target is fixed at 0; the parameter of that name is a position.
    return Make(6, 0, f);
}

// A linear channel with two keys takes 16 + 2 x 8 = 32 bytes; a step channel with three takes 40
// and is padded to 48.
Bytes MakeFcvd(std::uint16_t frames, const std::vector<FcvdChannel>& channels)
{
    Bytes out;
    out.insert(out.end(), {'F', 'C', 'V', 'D'});
    out.resize(16, 0);
    PutU16(out, 12, frames);
    PutU16(out, 14, static_cast<std::uint16_t>(channels.size()));
    for (std::size_t i = 0; i < channels.size(); ++i) AppendU32(out, 0);
    PadTo16(out);
    for (std::size_t c = 0; c < channels.size(); ++c) {
        const FcvdChannel& ch = channels[c];
        PutU32(out, 16 + 4 * c, static_cast<std::uint32_t>(out.size() / 16));
        AppendU32(out, 0);
        out.push_back(ch.curve);
        out.push_back(ch.type);
        AppendU16(out, ch.target);
        AppendU32(out, static_cast<std::uint32_t>(ch.keys.size()));
        AppendU32(out, 0);
        for (const FcvdKey& k : ch.keys) {
            // Quadratic keys have a fixed length of 4 words, so a length set in the key is ignored
            // for them.
            if (ch.curve == 3) {
                AppendU16(out, 4);
                AppendU16(out, k.frame);
                AppendFloat(out, k.value);
                AppendFloat(out, k.c1);
                AppendFloat(out, k.c2);
                continue;
            }
            // The length counts 4-byte words and includes the word that holds it and the frame: a
            // value alone gives 2, a value with two tangents 4.
            const std::uint16_t words = k.words ? k.words : (ch.curve == 2 ? 4 : 2);
            const std::size_t start = out.size();
            AppendU16(out, words);
            AppendU16(out, k.frame);
            AppendFloat(out, k.value);
            if (ch.curve == 2) {
                AppendFloat(out, k.in);
                AppendFloat(out, k.out);
            }
            // Extends or cuts the key to the length it declares, so that stepping by that length
            // reaches the next key.
            out.resize(start + std::size_t{4} * words, 0);
        }
        PadTo16(out);
    }
    return out;
}

Bytes SampleTod2Poses()
{
    const float s[3] = {1.0f, 1.0f, 1.0f}, a[3] = {0.1f, 0.2f, 0.3f}, t[3] = {1.0f, 2.0f, 3.0f};
    // Sine and cosine of 22.5 degrees, so the quaternion has unit length.
    const float q[4] = {0.0f, 0.0f, 0.38268343f, 0.92387953f};
    std::vector<Tod2Block> blocks;
    for (int i = 0; i < 3; ++i) {
        const float ti[3] = {t[0] + static_cast<float>(i), t[1], t[2]};
        if (i == 0)
            blocks.push_back({ScaleAnglesTranslation(0, s, a, ti), AnglesTranslation(1, a, ti)});
        else if (i == 1)
            blocks.push_back({AnglesOnly(0, a), TranslationOnly(1, ti), ScaleTranslationQuaternion(0, s, ti, q)});
        else
            blocks.push_back({TranslationQuaternion(0, ti, q), QuaternionOnly(1, q)});
    }
    return MakeTod2(blocks);
}

Bytes SampleTod2Camera()
{
    std::vector<Tod2Block> blocks;
    for (int i = 0; i < 4; ++i) {
        const float eye[3] = {0.0f, 5.0f, 10.0f + static_cast<float>(i)};
        const float target[3] = {0.0f, 0.0f, 0.0f};
        blocks.push_back({CameraRecord(eye, target, 0.1f * static_cast<float>(i), 0.8f)});
    }
    return MakeTod2(blocks);
}

Bytes SampleFcvdPoses()
{
    // Keys at 0 and 9 cover the first and last of the ten frames passed to MakeFcvd below.
    auto linear = [](std::uint8_t type, std::uint16_t target, float a, float b) {
        return FcvdChannel{1, type, target, {{0, a}, {9, b}}};
    };
    std::vector<FcvdChannel> ch;
    // Frame 0: angles by step, linear and Hermite curves; translation.
    ch.push_back({0, 3, 0, {{0, 0.0f}, {5, 0.5f}, {9, 1.0f}}});
    ch.push_back(linear(4, 0, 0.0f, 1.0f));
    ch.push_back({2, 5, 0, {{0, 0.0f, 0.0f, 0.5f}, {9, 1.0f, 0.5f, 0.0f}}});
    ch.push_back(linear(6, 0, 0.0f, 9.0f));
    ch.push_back(linear(7, 0, 1.0f, 1.0f));
    ch.push_back({3, 8, 0, {{4, 0.0f, 0, 0, 1.0f, 0.0f}, {9, 0.0f, 0, 0, 0.0f, 0.5f}}});
    // Frame 1: a quaternion and a scale.
    ch.push_back(linear(34, 1, 0.0f, 0.0f));
    ch.push_back(linear(35, 1, 0.0f, 0.0f));
    ch.push_back(linear(36, 1, 0.0f, 0.70710677f));
    // Together with the three channels before it this gives (0, 0, 0, 1) at frame 0 and (0, 0,
    // 0.7071, 0.7071) at frame 9, both of unit length.
    ch.push_back(linear(37, 1, 1.0f, 0.70710677f));
    ch.push_back(linear(0, 1, 1.0f, 2.0f));
    ch.push_back(linear(1, 1, 1.0f, 2.0f));
    ch.push_back(linear(2, 1, 1.0f, 2.0f));
    return MakeFcvd(10, ch);
}

Bytes SampleFcvdCamera(bool withRoll)
{
    std::vector<FcvdChannel> ch;
    const float eye[3] = {0.0f, 5.0f, 10.0f};
    for (std::uint8_t i = 0; i < 3; ++i)
        ch.push_back({1, static_cast<std::uint8_t>(9 + i), 0, {{0, eye[i]}, {9, eye[i] * 2.0f}}});
    for (std::uint8_t i = 0; i < 3; ++i)
        ch.push_back({1, static_cast<std::uint8_t>(12 + i), 0, {{0, 0.0f}, {9, 1.0f}}});
    if (withRoll) ch.push_back({1, 15, 0, {{0, 0.0f}, {9, 0.5f}}});
    ch.push_back({0, 16, 0, {{9, 0.9f}}});
    return MakeFcvd(10, ch);
}

namespace {

// These are constructed at static initialisation and receive the generator function, not its
// bytes.
const TreeEntryRegistration kTod2Poses(kMotionIdTod2Poses, SampleTod2Poses);
const TreeEntryRegistration kFcvdPoses(kMotionIdFcvdPoses, SampleFcvdPoses);
const TreeEntryRegistration kTod2Camera(kMotionIdTod2Camera, SampleTod2Camera);
// The lambda supplies the argument that the other samples do not have.
const TreeEntryRegistration kFcvdCamera(kMotionIdFcvdCamera, [] { return SampleFcvdCamera(true); });

}  // namespace

bool WriteMotionSeeds(const std::filesystem::path& folder, std::string& error)
{
    // Damaged copies: a key of length 0, a block offset past the end, no
    // frames, a chain that stops before the last frame.
    Bytes zeroKey = MakeFcvd(10, {{1, 3, 0, {{0, 0.0f, 0, 0, 0, 0, 2}, {9, 1.0f}}}});
    // The one-entry table ends at 20 and is padded to 32, and the channel header fills 32 to 47,
    // so 48 is the first key's length.
    PutU16(zeroKey, 48, 0);
    Bytes farBlock = SampleTod2Poses();
    // Entry 0 of the offset table. 0x0FFFFFFF units are 0xFFFFFFF0 bytes, which still fits in 32
    // bits.
    PutU32(farBlock, 32, 0x0FFFFFFF);
    Bytes noFrames = SampleTod2Poses();
    PutU16(noFrames, 28, 0);
    // Needs no patching: the last key is at frame 5 while the header says 10 frames.
    const Bytes shortChain = MakeFcvd(10, {{1, 6, 0, {{0, 0.0f}, {5, 1.0f}}}});
    const std::vector<std::pair<std::string, Bytes>> seeds = {
        {"tod2_poses.bin", SampleTod2Poses()},
        {"tod2_camera.bin", SampleTod2Camera()},
        {"fcvd_poses.bin", SampleFcvdPoses()},
        {"fcvd_camera.bin", SampleFcvdCamera(true)},
        {"fcvd_camera_no_roll.bin", SampleFcvdCamera(false)},
        {"zero_key.bin", zeroKey},
        {"far_block.bin", farBlock},
        {"no_frames.bin", noFrames},
        {"short_chain.bin", shortChain},
    };
    return WriteSeedFiles(folder, seeds, error);
}

}  // namespace datagen
