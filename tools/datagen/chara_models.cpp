// Generator entries of the character figure the sample part tables name: a
// body of twenty frames (hips, legs and feet, spine, neck and head, arms and
// hands), box-shaped part models hanging from its frames (face, hair, body
// clothing with its legs, hands), one texture set, a standing and a walking
// motion, the land battle's blow, flinch and cheer, and the face's
// expression motion.
#include <cmath>
#include <cstring>

#include "chara_models.h"
#include "model_tables.h"
#include "models.h"
#include "motions.h"
#include "textures.h"

namespace datagen {
namespace {

void PutFloat(Bytes& out, float v)
{
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    AppendU32(out, bits);
}

// The body's frames: parent and offset from it.
struct SFrameDef {
    std::uint16_t parent;
    const char* name;
    float x, y, z;
};

constexpr SFrameDef kBodyFrames[kCharaBodyFrames] = {
    {0xFFFF, "HIPS", 0, 90, 0},     // 0
    {0, "SPINE", 0, 20, 0},         // 1
    {1, "CHEST", 0, 20, 0},         // 2
    {0, "L_THIGH", 10, -5, 0},      // 3
    {3, "L_FOOT", 0, -80, 0},       // 4
    {0, "R_THIGH", -10, -5, 0},     // 5
    {5, "R_SHIN", 0, -40, 0},       // 6
    {6, "R_FOOT", 0, -40, 0},       // 7
    {2, "NECK", 0, 25, 0},          // 8
    {8, "HEAD", 0, 12, 0},          // 9
    {2, "L_SHOULDER", 22, 20, 0},   // 10
    {10, "L_ELBOW", 0, -28, 0},     // 11
    {11, "L_WRIST", 0, -26, 0},     // 12
    {12, "L_PALM", 0, -2, 0},       // 13
    {13, "L_HAND", 0, -4, 0},       // 14
    {2, "R_SHOULDER", -22, 20, 0},  // 15
    {15, "R_ELBOW", 0, -28, 0},     // 16
    {16, "R_WRIST", 0, -26, 0},     // 17
    {17, "R_PALM", 0, -2, 0},       // 18
    {18, "R_HAND", 0, -4, 0},       // 19
};

// One box of a part: the part frame it rides on, its centre and half sizes.
struct SBox {
    std::uint16_t frame;
    float cx, cy, cz, hx, hy, hz;
};

void AppendBox(XkmdMesh& mesh, const SBox& b, std::uint16_t base)
{
    // Each face's corners run clockwise seen from outside (u x v = -n).
    struct Face {
        float n[3], u[3], v[3];
    };
    const Face faces[6] = {
        {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
    };
    const float h[3] = {b.hx, b.hy, b.hz};
    const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    std::uint16_t at = base;
    for (const Face& f : faces) {
        for (const auto& c : corners) {
            float p[3];
            for (int k = 0; k < 3; ++k) p[k] = (f.n[k] + f.u[k] * c[0] + f.v[k] * c[1]) * h[k];
            for (float value :
                 {b.cx + p[0], b.cy + p[1], b.cz + p[2], f.n[0], f.n[1], f.n[2], (c[0] + 1) / 2, (1 - c[1]) / 2})
                PutFloat(mesh.vertices, value);
        }
        for (std::uint16_t n : {0, 1, 2, 0, 2, 3}) AppendU16(mesh.indices, static_cast<std::uint16_t>(at + n));
        at = static_cast<std::uint16_t>(at + 4);
    }
}

// A part model: one frame per body frame it hangs from (linked to it), one
// box per frame drawn through a group on that frame's bone, lit with the
// colour given (diffuse, and ambient at four fifths of it, so that the side
// away from the sun keeps its colour).
XkmdModel PartModel(const std::vector<std::uint16_t>& bodyFrames, const std::vector<SBox>& boxes,
                    const std::array<float, 3>& colour, int colourParams = 1,
                    const std::vector<std::uint16_t>& lightingOf = {})
{
    XkmdModel m;
    for (std::size_t i = 0; i < bodyFrames.size(); ++i) {
        m.frames.push_back(XkmdFrame{0xFFFF, "PART" + std::to_string(i)});
        m.links.emplace_back(static_cast<std::uint16_t>(i), bodyFrames[i]);
        XkmdBone bone;
        bone.rigid = static_cast<std::uint16_t>(i);
        m.bones.push_back(bone);
    }
    XkmdMesh mesh;
    std::uint16_t base = 0;
    for (const SBox& b : boxes) {
        AppendBox(mesh, b, base);
        base = static_cast<std::uint16_t>(base + 24);
    }
    m.meshes = {mesh};
    XkmdLayer untextured;
    untextured.flags = 0x10;
    m.layers = {untextured};
    const float r = colour[0], g = colour[1], bl = colour[2];
    for (int p = 0; p < colourParams; ++p)
        m.lightings.push_back(XkmdLighting(2, {r * 0.8f, g * 0.8f, bl * 0.8f, r, g, bl, 1.0f}));
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const SBox& b = boxes[i];
        XkmdGroup g;
        g.bones = {b.frame, 0xFFFF, 0xFFFF, 0xFFFF};
        g.lighting = i < lightingOf.size() ? lightingOf[i] : 0;
        g.calls = {XkmdCall{4, static_cast<std::uint32_t>(24 * i), 24, static_cast<std::uint32_t>(36 * i), 12}};
        m.opaque.push_back(g);
        // The box in the body's rest space, for the figure's bounds.
        float fx = 0, fy = 0, fz = 0;
        for (int f = bodyFrames[b.frame]; f != 0xFFFF; f = kBodyFrames[f].parent) {
            fx += kBodyFrames[f].x;
            fy += kBodyFrames[f].y;
            fz += kBodyFrames[f].z;
        }
        const float c[3] = {fx + b.cx, fy + b.cy, fz + b.cz}, hh[3] = {b.hx, b.hy, b.hz};
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], c[k] - hh[k]);
            hi[k] = std::max(hi[k], c[k] + hh[k]);
        }
    }
    m.box = {lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]};
    return m;
}

Bytes BodyModel()
{
    XkmdModel m = SampleQuadModel("HIPS");
    m.frames.clear();
    m.bones.clear();
    for (std::uint16_t i = 0; i < kCharaBodyFrames; ++i) {
        const SFrameDef& f = kBodyFrames[i];
        XkmdFrame frame{f.parent, f.name};
        frame.translation = {f.x, f.y, f.z};
        m.frames.push_back(frame);
        // Each frame's bone holds its rest placement under its parent.
        XkmdBone bone;
        bone.rigid = i;
        bone.offset[12] = f.x;
        bone.offset[13] = f.y;
        bone.offset[14] = f.z;
        m.bones.push_back(bone);
    }
    m.box = {-30, 0, -15, 30, 180, 15};
    return MakeXkmd(m);
}

Bytes FaceModel() { return MakeXkmd(PartModel({9}, {{0, 0, 6, 2, 8, 10, 8}}, {0.95f, 0.75f, 0.6f}, 1)); }
// The hair: one box, and the three frames the ponytail hangs from, all on
// the head.
Bytes HairModel() { return MakeXkmd(PartModel({9, 9, 9}, {{0, 0, 15, -1, 9, 4, 9}}, {0.35f, 0.2f, 0.1f}, 1)); }
Bytes HandModel()
{
    return MakeXkmd(PartModel({14, 19}, {{0, 0, -2, 0, 4, 5, 3}, {1, 0, -2, 0, 4, 5, 3}}, {0.95f, 0.75f, 0.6f}, 1));
}
// Coat (hips, waist, chest), sleeves down to the wrists and trousers: one
// colour parameter each (the figure's colour slots 4 to 6).
Bytes ClothingModel()
{
    return MakeXkmd(PartModel({0, 1, 2, 10, 15, 11, 16, 3, 5, 6},
                              {{0, 0, 0, 0, 16, 8, 10},
                               {1, 0, 10, 0, 15, 12, 9},
                               {2, 0, 10, 0, 18, 14, 10},
                               {3, 0, -14, 0, 5, 16, 5},
                               {4, 0, -14, 0, 5, 16, 5},
                               {5, 0, -14, 0, 4.5f, 15, 4.5f},
                               {6, 0, -14, 0, 4.5f, 15, 4.5f},
                               {7, 0, -40, 0, 7, 40, 7},
                               {8, 0, -20, 0, 7, 20, 7},
                               {9, 0, -20, 0, 6, 22, 6}},
                              {0.2f, 0.3f, 0.8f}, 3, {0, 0, 0, 1, 1, 1, 1, 2, 2, 2}));
}

Bytes Texture()
{
    XftxImage image;
    image.width = 8;
    image.height = 8;
    image.levels = 1;
    Bytes pixels;
    for (int i = 0; i < 64; ++i) AppendU32(pixels, 0xFFFFFFFFu);
    image.levelData = {pixels};
    return MakeMftf({{kFormatA8R8G8B8, MakeXftx({image})}});
}

// A motion of frames frames turning the given body frames about the x axis
// by amplitude x sin(2 pi t / frames) (with the sign given per frame).
Bytes SwingMotion(std::uint16_t frames, const std::vector<std::pair<std::uint16_t, float>>& swings, float degrees)
{
    std::vector<Tod2Block> blocks;
    for (std::uint16_t f = 0; f < frames; ++f) {
        Tod2Block block;
        const float phase = std::sin(2.0f * 3.14159265f * static_cast<float>(f) / static_cast<float>(frames));
        for (const auto& [target, sign] : swings) {
            const float half = sign * phase * degrees * 3.14159265f / 360.0f;
            const float q[4] = {std::sin(half), 0.0f, 0.0f, std::cos(half)};
            block.push_back(QuaternionOnly(target, q));
        }
        blocks.push_back(block);
    }
    return MakeTod2(blocks);
}

// A motion of frames frames (sixty a second) that turns the given body
// frames about the x axis from rest out to their angle (degrees) and back:
// the angle x sin(pi t / (frames - 1)), so the first and last frames are
// the rest pose.
Bytes ArcMotion(std::uint16_t frames, const std::vector<std::pair<std::uint16_t, float>>& turns)
{
    std::vector<Tod2Block> blocks;
    for (std::uint16_t f = 0; f < frames; ++f) {
        Tod2Block block;
        const float phase = std::sin(3.14159265f * static_cast<float>(f) / static_cast<float>(frames - 1));
        for (const auto& [target, degrees] : turns) {
            const float half = phase * degrees * 3.14159265f / 360.0f;
            const float q[4] = {std::sin(half), 0.0f, 0.0f, std::cos(half)};
            block.push_back(QuaternionOnly(target, q));
        }
        blocks.push_back(block);
    }
    return MakeTod2(blocks);
}

Bytes StandMotion() { return SwingMotion(60, {{10, 1.0f}, {15, -1.0f}}, 10.0f); }
Bytes WalkMotion() { return SwingMotion(40, {{3, 1.0f}, {5, -1.0f}, {10, -1.0f}, {15, 1.0f}}, 50.0f); }
// The blow: the right arm swings up over the head and down ahead, the
// elbow bent, the upper body leaning into it (one second).
Bytes BlowMotion() { return ArcMotion(60, {{15, -150.0f}, {16, -40.0f}, {1, -15.0f}}); }
// The flinch: the upper body and head thrown back, the arms up (0.8 s, to
// outlast the reaction's cue at 0.7 s).
Bytes FlinchMotion() { return ArcMotion(48, {{1, 25.0f}, {9, 20.0f}, {10, -60.0f}, {15, -60.0f}}); }
// The cheer: both arms raised high and lowered again (a second and a half).
Bytes CheerMotion() { return ArcMotion(90, {{10, -170.0f}, {15, -170.0f}, {9, 15.0f}}); }

// The face's expression frames 0 to 12: frame 3 and beyond squash the face
// (eyes shut), frame 0 is the open face.
Bytes ExpressionMotion()
{
    std::vector<Tod2Block> blocks;
    for (int f = 0; f < 13; ++f) {
        const float s[3] = {1.0f, f >= 3 ? 0.8f : 1.0f, 1.0f};
        const float t[3] = {0.0f, 0.0f, 0.0f};
        const float q[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        blocks.push_back({ScaleTranslationQuaternion(0, s, t, q)});
    }
    return MakeTod2(blocks);
}

const TreeEntryRegistration kBody(0x10000u | kCharaBodyModel, BodyModel);
const TreeEntryRegistration kFace(0x10000u | kCharaFaceModel, FaceModel);
const TreeEntryRegistration kHair(0x10000u | kCharaHairModel, HairModel);
const TreeEntryRegistration kClothing(0x10000u | kCharaClothingModel, ClothingModel);
const TreeEntryRegistration kHands(0x10000u | kCharaHandModel, HandModel);
const TreeEntryRegistration kTexture(0x650000u | kCharaTexture, Texture);
const TreeEntryRegistration kStand(kCharaStandMotionId, StandMotion);
const TreeEntryRegistration kWalk(kCharaWalkMotionId, WalkMotion);
const TreeEntryRegistration kBlow(kCharaBlowMotionId, BlowMotion);
const TreeEntryRegistration kFlinch(kCharaFlinchMotionId, FlinchMotion);
const TreeEntryRegistration kCheer(kCharaCheerMotionId, CheerMotion);
const TreeEntryRegistration kExpression(kCharaExpressionMotionId, ExpressionMotion);

}  // namespace

Bytes CharaModelFile(std::uint16_t number)
{
    switch (number) {
    case kCharaBodyModel: return BodyModel();
    case kCharaFaceModel: return FaceModel();
    case kCharaHairModel: return HairModel();
    case kCharaClothingModel: return ClothingModel();
    case kCharaHandModel: return HandModel();
    default: return {};
    }
}

Bytes CharaTextureFile() { return Texture(); }

Bytes CharaMotionFile(std::uint32_t key)
{
    if (key == kCharaStandMotionId) return StandMotion();
    if (key == kCharaWalkMotionId) return WalkMotion();
    if (key == kCharaBlowMotionId) return BlowMotion();
    if (key == kCharaFlinchMotionId) return FlinchMotion();
    if (key == kCharaCheerMotionId) return CheerMotion();
    if (key == kCharaExpressionMotionId) return ExpressionMotion();
    return {};
}

}  // namespace datagen
