/*
 * Turns a loaded "TOD2" or "FCVD" image into a motion that can pose, or blend by a weight, a model
 * object's frames or a camera. The creator picks the class by tag, and its constructor runs Bind,
 * which checks the image and keeps byte positions into it; a motion that fails is released at
 * once. At playback, a time times the rate becomes a whole frame block or a fractional curve
 * position. Model poses from both formats pass through SPoseValues into ApplyValues or
 * BlendValues, while camera poses pass through GetCameraPose into the shared camera methods. Reads
 * at playback do no bounds checks on the image, so they rely on Bind having succeeded.
 */
#include "engine3d/models/motiondata.h"

#include <cmath>
#include <cstring>

#include "engine3d/core/camera.h"
#include "engine3d/models/modeldata.h"
#include "engine3d/models/modelobject.h"
#include "engine3d/core/sharedarray.h"

IMPLEMENT_TYPEID_BASE(CMotionData, C3DResource)

namespace {

// The rate of the creator that makes the motion, 60 without one.
float FrameRateOf(IResourceCreator* owner)
{
    // The cast gives null for a null owner as well as for a creator of another class, so both end
    // up at 60.
    const auto* creator = dynamic_cast<CMotionDataCreator*>(owner);
    return creator ? creator->GetFrameRate() : 60.0f;
}

constexpr DWORD kTod2HeaderSize = 32;
constexpr DWORD kFcvdHeaderSize = 16;
// Both formats count in 16-byte units: stored offsets are multiplied by it, and each block or
// channel header takes one.
constexpr DWORD kUnit = 16;

// Frame channel slots: rotation 0 to 2 (and 9 for a quaternion's w),
// translation 3 to 5, scale 6 to 8.
constexpr DWORD kSlots = 10;
// Channel types 9 to 16 less 9: eye in slots 0 to 2, target in 3 to 5, roll in 6, field of view in
// 7.
constexpr DWORD kCameraSlots = 8;

float ReadFloat(const BYTE* p)
{
    // Copied bytewise, so the position needs no alignment; the caller must know that four bytes
    // are there.
    float f;
    std::memcpy(&f, p, 4);
    return f;
}

// Units a record of the kind needs at least.
DWORD RecordUnits(BYTE kind)
{
    // These minimums must cover the furthest read of each kind. Kind 12 reads a quaternion at
    // bytes 32 to 47, hence 3 units; kind 14 reads one at 16 to 31, hence 2. A kind that gains a
    // field needs its number here raised too.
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

// The frame-channel slot of a channel type, or -1 for a type not placed.
int FrameSlot(BYTE type)
{
    // Type 7, for example, lands in slot 3 + 1 = 4. Angles and quaternion parts share slots 0 to
    // 2, so a filled slot alone does not tell which rotation it holds; the channel's type does.
    if (type <= 2) return 6 + type;                  // scale
    if (type <= 5) return type - 3;                  // angles
    if (type <= 8) return 3 + (type - 6);            // translation
    if (type >= 34 && type <= 36) return type - 34;  // quaternion x, y, z
    if (type == 37) return 9;                        // quaternion w
    return -1;
}

bool IsAngleType(BYTE type) { return type >= 3 && type <= 5; }

// The components one record or channel entry carries for one frame.
struct SPoseValues {
    // The has flags decide what is used; the defaults only fill members that were not read. Angles
    // win where both rotation flags are set.
    bool hasScale = false, hasAngles = false, hasQuaternion = false, hasTranslation = false;
    D3DXVECTOR4 scale{0.0f, 0.0f, 0.0f, 1.0f};
    D3DXVECTOR4 angles{0.0f, 0.0f, 0.0f, 0.0f};
    D3DXQUATERNION quaternion{0.0f, 0.0f, 0.0f, 1.0f};
    D3DXVECTOR4 translation{0.0f, 0.0f, 0.0f, 1.0f};
};

// Mask that drops the flags of both built matrices, which go stale as soon as a component changes.
constexpr DWORD kUnbuilt = ~(SModelFrame::LOCAL | SModelFrame::WORLD);

// Overwrites the frame's components: scale, rotation, translation.
void ApplyValues(const SPoseValues& v, SModelFrame& f)
{
    f.flags &= kUnbuilt;
    if (v.hasScale) {
        f.scale = D3DXVECTOR4(v.scale.x, v.scale.y, v.scale.z, 1.0f);
        f.flags |= SModelFrame::SCALE;
    }
    // A frame holds one form of rotation at a time, so setting one flag clears the other.
    if (v.hasAngles) {
        f.angles.x = v.angles.x;
        f.angles.y = v.angles.y;
        f.angles.z = v.angles.z;
        f.flags = (f.flags & ~SModelFrame::QUATERNION) | SModelFrame::ANGLES;
    } else if (v.hasQuaternion) {
        f.rotation = v.quaternion;
        f.flags = (f.flags & ~SModelFrame::ANGLES) | SModelFrame::QUATERNION;
    }
    if (v.hasTranslation) {
        f.translation = D3DXVECTOR4(v.translation.x, v.translation.y, v.translation.z, 1.0f);
        f.flags |= SModelFrame::TRANSLATION;
    }
}

// Blends the frame's components toward the values; what the frame lacks is
// loaded from the rest pose first, all loads before the blends.
void BlendValues(const SPoseValues& v, SModelFrame& f, const CModelData* data, DWORD index, float w)
{
    f.flags &= kUnbuilt;
    if (data) {
        if (v.hasScale && !(f.flags & SModelFrame::SCALE)) data->LoadRestScale(index, f);
        // Either rotation form counts as present, so a frame that already has a quaternion is not
        // reset to rest just because the motion brings angles.
        if ((v.hasAngles || v.hasQuaternion) && !(f.flags & (SModelFrame::QUATERNION | SModelFrame::ANGLES)))
            data->LoadRestRotation(index, f);
        if (v.hasTranslation && !(f.flags & SModelFrame::TRANSLATION)) data->LoadRestTranslation(index, f);
    }
    if (v.hasScale) f.BlendScale(D3DXVECTOR4(v.scale.x, v.scale.y, v.scale.z, 1.0f), w);
    if (v.hasAngles)
        f.BlendRotationAngles(v.angles.x, v.angles.y, v.angles.z, w);
    else if (v.hasQuaternion)
        f.BlendRotation(v.quaternion, w);
    if (v.hasTranslation) f.BlendTranslation(D3DXVECTOR4(v.translation.x, v.translation.y, v.translation.z, 1.0f), w);
}

}  // namespace

// ---------------------------------------------------------------------------
// The shared part

CMotionData::CMotionData(IResourceCreator* owner, void* buffer, DWORD size)
    : m_dwSize(size), m_fRate(FrameRateOf(owner))
{
    // The rate was read from the creator just before and is kept, so a later change at the creator
    // does not alter this motion's timing.
    SetOwner(owner);
    AssignSharedArray(&m_pBuffer, buffer);
}

CMotionData::~CMotionData() { ReleaseSharedArray(&m_pBuffer); }

// 90 frames at a rate of 60 give 1.5 seconds; a rate of zero gives 0 instead of a division by
// zero.
float CMotionData::GetLength() const { return m_fRate != 0.0f ? static_cast<float>(m_wFrames) / m_fRate : 0.0f; }

void CMotionData::ApplyCamera(CCamera& camera, float t) const
{
    if (m_dwContent != MOTION_CONTENT_CAMERA && m_dwContent != MOTION_CONTENT_CAMERA_CHANNELS) return;
    // The pose starts out with the camera's own eye and target, so a motion that lacks one of them
    // leaves it where it is.
    const SMotionCameraPose pose = GetCameraPose(camera, t);
    camera.SetEyeTargetUp(pose.eye, pose.target, D3DXVECTOR4(0.0f, 1.0f, 0.0f, 0.0f));
    // Must follow SetEyeTargetUp, since the roll is applied on top of the fresh (0, 1, 0) up
    // vector.
    if (pose.hasRoll) camera.Roll(pose.roll);
    // The projection scale from the field of view; aspect and clip distances
    // stay.
    if (pose.hasFieldOfView)
        camera.SetProjection(pose.fieldOfView, camera.GetAspect(), camera.GetNear(), camera.GetFar());
}

void CMotionData::BlendCamera(CCamera& camera, float t, float w) const
{
    if (m_dwContent != MOTION_CONTENT_CAMERA && m_dwContent != MOTION_CONTENT_CAMERA_CHANNELS) return;
    const SMotionCameraPose pose = GetCameraPose(camera, t);
    const D3DXVECTOR4& eye = camera.GetEye();
    const D3DXVECTOR4& target = camera.GetTarget();
    // A plain weighted mean: with w 0.25, an x of 10 moving toward 20 becomes 7.5 + 5 = 12.5. The
    // w component comes from the pose unblended.
    const D3DXVECTOR4 newEye((1.0f - w) * eye.x + w * pose.eye.x, (1.0f - w) * eye.y + w * pose.eye.y,
                             (1.0f - w) * eye.z + w * pose.eye.z, pose.eye.w);
    const D3DXVECTOR4 newTarget((1.0f - w) * target.x + w * pose.target.x, (1.0f - w) * target.y + w * pose.target.y,
                                (1.0f - w) * target.z + w * pose.target.z, pose.target.w);
    const D3DXVECTOR4 up(0.0f, 1.0f, 0.0f, 0.0f);
    // Measured before the camera changes.
    const float roll = camera.GetRollAngle(up);
    camera.SetEyeTargetUp(newEye, newTarget, up);
    // The up vector was just reset, so the whole blended roll is applied, not the difference: w
    // 0.25 between a measured 0 and a pose roll of 0.8 gives 0.2.
    if (pose.hasRoll) camera.Roll(w * pose.roll + (1.0f - w) * roll);
    if (pose.hasFieldOfView) camera.BlendFieldOfView(pose.fieldOfView, w);
}

// ---------------------------------------------------------------------------
// Sampled motions

CSampledMotionData::CSampledMotionData(IResourceCreator* owner, void* buffer, DWORD size)
    : CMotionData(owner, buffer, size)
{
    // Bind runs here and not in the base constructor because it fills m_blocks, which does not
    // exist until the base part is built.
    m_bBound = Bind();
}

DWORD* CSampledMotionData::GetFormatTag(DWORD* out) const
{
    std::memcpy(out, "TOD2", 4);
    return out;
}

int CSampledMotionData::Bind()
{
    // Results are gathered in locals and stored only at the end, so a refused file leaves the
    // motion with no frames and no blocks.
    const BYTE* image = GetImage();
    // The size test comes first: the tag and the header fields at 16 and 28 may be read only once
    // 32 bytes are known to be there.
    if (!image || m_dwSize < kTod2HeaderSize || std::memcmp(image, "TOD2", 4) != 0) return 0;
    const DWORD frames = ReadLE16(image + 28);
    const BYTE converted = image[16];
    // At least one frame is required, which lets GetFrameIndex use F - 1 as its last block.
    if (frames == 0 || converted > 1) return 0;
    if (static_cast<unsigned long long>(kTod2HeaderSize) + 4ull * frames > m_dwSize) return 0;
    std::vector<std::vector<SRecord>> blocks(frames);
    DWORD content = MOTION_CONTENT_POSES;
    bool contentFound = false;
    for (DWORD i = 0; i < frames; ++i) {
        const DWORD stored = ReadLE32(image + kTod2HeaderSize + std::size_t{4} * i);
        // A stored file holds 16-byte units; a table converted in place
        // holds byte positions.
        const unsigned long long block = converted ? stored : static_cast<unsigned long long>(stored) * kUnit;
        // Stored offset 3 means byte 48 in an unconverted file. The position is 64-bit because a
        // large offset times 16 would wrap in 32 bits and could pass this test. Passing it also
        // keeps the subtraction in the count check below from going under zero.
        if (block + kUnit > m_dwSize) return 0;
        const DWORD count = ReadLE32(image + block + 4);
        // Every record takes at least one unit.
        if (count > (m_dwSize - block - kUnit) / kUnit) return 0;
        blocks[i].reserve(count);
        unsigned long long at = block + kUnit;
        for (DWORD r = 0; r < count; ++r) {
            if (at + kUnit > m_dwSize) return 0;
            // Target, unit count and kind sit in bytes 12 to 15 of the record's first unit, right
            // behind three floats of data.
            const BYTE units = image[at + 14];
            const BYTE kind = image[at + 15];
            // RecordUnits gives at least 1, so the position moves forward with each accepted
            // record. Kinds it does not list are accepted too and carry no frame pose later.
            if (units < RecordUnits(kind) || at + static_cast<unsigned long long>(units) * kUnit > m_dwSize) return 0;
            blocks[i].push_back({static_cast<DWORD>(at), ReadLE16(image + at + 12), units, kind});
            at += static_cast<unsigned long long>(units) * kUnit;
        }
        // The first record of each block is looked at until one of kind 6, 7 or 8 settles the
        // content. If none does, the file counts as frame poses.
        if (!contentFound && count > 0) {
            const BYTE kind = blocks[i].front().kind;
            if (kind == 6) {
                content = MOTION_CONTENT_CAMERA;
                contentFound = true;
            } else if (kind == 7 || kind == 8) {
                content = MOTION_CONTENT_THIRD;
                contentFound = true;
            }
        }
    }
    m_blocks = std::move(blocks);
    m_wFrames = static_cast<WORD>(frames);
    m_dwContent = content;
    return 1;
}

DWORD CSampledMotionData::GetFrameIndex(float t) const
{
    if (m_wFrames == 0) return 0;
    const float position = t * m_fRate;
    // Truncated toward zero; below 0 (or not a number) block 0, at or above
    // F block F - 1.
    if (!(position >= 0.0f)) return 0;
    // Tested before the cast, because converting a float too large for a DWORD is undefined. At
    // rate 60 a time of 0.26 gives 15.6 and so block 15; with 80 frames, 1.5 seconds gives 90 and
    // so block 79.
    if (position >= static_cast<float>(m_wFrames)) return m_wFrames - 1u;
    const DWORD i = static_cast<DWORD>(position);
    return i < m_wFrames ? i : m_wFrames - 1u;
}

const std::vector<CSampledMotionData::SRecord>& CSampledMotionData::GetRecords(DWORD frame) const
{
    // Static, so the reference returned for a frame out of range stays valid after the call.
    static const std::vector<SRecord> none;
    return frame < m_blocks.size() ? m_blocks[frame] : none;
}

namespace {

// The components of a record by its kind; false for kinds that carry no
// frame pose.
bool RecordValues(const CSampledMotionData::SRecord& r, const BYTE* image, SPoseValues* v)
{
    // Reads three floats only: in a record's first unit the fourth word holds target, units and
    // kind, not a coordinate.
    auto vec = [&](DWORD at) {
        const BYTE* p = image + r.position + at;
        return D3DXVECTOR4(ReadFloat(p), ReadFloat(p + 4), ReadFloat(p + 8), 1.0f);
    };
    // Reads a full unit, so it must not be used at offset 0, where the record's own fields would
    // end up as w.
    auto quat = [&](DWORD at) {
        const BYTE* p = image + r.position + at;
        return D3DXQUATERNION(ReadFloat(p), ReadFloat(p + 4), ReadFloat(p + 8), ReadFloat(p + 12));
    };
    switch (r.kind) {
    case 0:
        v->scale = vec(0), v->angles = vec(16), v->translation = vec(32);
        v->hasScale = v->hasAngles = v->hasTranslation = true;
        return true;
    case 1:
        v->angles = vec(0), v->translation = vec(16);
        v->hasAngles = v->hasTranslation = true;
        return true;
    case 2:
        v->angles = vec(0);
        v->hasAngles = true;
        return true;
    case 3:
        v->translation = vec(0);
        v->hasTranslation = true;
        return true;
    case 12:
        v->scale = vec(0), v->translation = vec(16), v->quaternion = quat(32);
        v->hasScale = v->hasTranslation = v->hasQuaternion = true;
        return true;
    case 13:
        v->translation = vec(0), v->quaternion = quat(16);
        v->hasTranslation = v->hasQuaternion = true;
        return true;
    case 14:
        // The three floats in the first unit are not used for this kind.
        v->quaternion = quat(16);
        v->hasQuaternion = true;
        return true;
    default: return false;
    }
}

}  // namespace

void CSampledMotionData::ApplyPose(CChildModelObject& object, float t) const
{
    if (m_dwContent != MOTION_CONTENT_POSES || !object.GetFrames()) return;
    for (const SRecord& r : GetRecords(GetFrameIndex(t))) {
        SPoseValues v;
        // The target comes straight from the file, so it is tested against this object's frame
        // count. Records are applied in file order, and when two name the same frame the later one
        // overwrites what both carry.
        if (r.target >= object.GetFrameCount() || !RecordValues(r, GetImage(), &v)) continue;
        ApplyValues(v, object.GetFrames()[r.target]);
    }
}

void CSampledMotionData::BlendPose(CChildModelObject& object, float t, float w) const
{
    if (m_dwContent != MOTION_CONTENT_POSES || !object.GetFrames()) return;
    for (const SRecord& r : GetRecords(GetFrameIndex(t))) {
        SPoseValues v;
        if (r.target >= object.GetFrameCount() || !RecordValues(r, GetImage(), &v)) continue;
        // Each record blends once, so a frame named twice in a block is moved toward the pose
        // twice.
        BlendValues(v, object.GetFrames()[r.target], object.GetModelData(), r.target, w);
    }
}

D3DXVECTOR4 CSampledMotionData::ReadVector(DWORD position, float w) const
{
    const BYTE* p = GetImage() + position;
    return D3DXVECTOR4(ReadFloat(p), ReadFloat(p + 4), ReadFloat(p + 8), w);
}

D3DXQUATERNION CSampledMotionData::ReadQuaternion(DWORD position) const
{
    const BYTE* p = GetImage() + position;
    return D3DXQUATERNION(ReadFloat(p), ReadFloat(p + 4), ReadFloat(p + 8), ReadFloat(p + 12));
}

SMotionCameraPose CSampledMotionData::GetCameraPose(const CCamera& camera, float t) const
{
    SMotionCameraPose pose;
    // Fallback values, returned with all has flags false when the content or the frame's record
    // does not fit.
    pose.eye = camera.GetEye();
    pose.target = camera.GetTarget();
    if (m_dwContent != MOTION_CONTENT_CAMERA) return pose;
    const std::vector<SRecord>& records = GetRecords(GetFrameIndex(t));
    // Only the first record of the block, in the camera layout (checked to
    // hold its three units at binding when it is of kind 6).
    if (records.empty() || records.front().units < 3) return pose;
    const DWORD at = records.front().position;
    pose.eye = ReadVector(at, 1.0f);
    pose.target = ReadVector(at + kUnit, 1.0f);
    // The roll takes the fourth float of the target's unit, and the field of view opens the third
    // unit. The last read ends at byte 36, within the 48 that three units hold.
    pose.roll = ReadFloat(GetImage() + at + 28);
    pose.fieldOfView = ReadFloat(GetImage() + at + 32);
    pose.hasEye = pose.hasTarget = pose.hasRoll = pose.hasFieldOfView = true;
    return pose;
}

// ---------------------------------------------------------------------------
// Curve motions

CCurveMotionData::CCurveMotionData(IResourceCreator* owner, void* buffer, DWORD size) : CMotionData(owner, buffer, size)
{
    m_bBound = Bind();
}

DWORD* CCurveMotionData::GetFormatTag(DWORD* out) const
{
    std::memcpy(out, "FCVD", 4);
    return out;
}

int CCurveMotionData::Bind()
{
    const BYTE* image = GetImage();
    if (!image || m_dwSize < kFcvdHeaderSize || std::memcmp(image, "FCVD", 4) != 0) return 0;
    const DWORD frames = ReadLE16(image + 12);
    const DWORD count = ReadLE16(image + 14);
    if (frames == 0) return 0;
    if (static_cast<unsigned long long>(kFcvdHeaderSize) + 4ull * count > m_dwSize) return 0;
    std::vector<SChannel> channels(count);
    for (DWORD c = 0; c < count; ++c) {
        const unsigned long long at =
            static_cast<unsigned long long>(ReadLE32(image + kFcvdHeaderSize + std::size_t{4} * c)) * kUnit;
        // One unit for the channel header. Passing this also keeps the key position after it
        // within the file size, which the key count check subtracts from.
        if (at + kUnit > m_dwSize) return 0;
        SChannel& ch = channels[c];
        ch.position = static_cast<DWORD>(at);
        ch.curve = image[at + 4];
        ch.type = image[at + 5];
        ch.target = ReadLE16(image + at + 6);
        if (ch.curve > 3) return 0;
        const unsigned long long first = at + kUnit;
        if (ch.curve == 3) {
            // Fixed 16-byte keys, as many as the channel counts.
            const DWORD keys = ReadLE32(image + at + 8);
            // Zero keys are refused because Evaluate falls back on the last key and needs one to
            // exist.
            if (keys == 0 || keys > (m_dwSize - first) / kUnit) return 0;
            ch.keys.reserve(keys);
            for (DWORD k = 0; k < keys; ++k)
                ch.keys.push_back(static_cast<DWORD>(first + kUnit * static_cast<unsigned long long>(k)));
            continue;
        }
        // A chain of keys, each with its own length, up to the first key at
        // or after the last frame: no position of a curve needs a key beyond
        // it, and a chain that never gets there is refused.
        const DWORD minimumWords = ch.curve == 2 ? 4 : 2;
        unsigned long long key = first;
        for (;;) {
            // A step or linear key needs 8 bytes: length, frame and one value. A Hermite key needs
            // 16, for two slopes more.
            if (key + 4ull * minimumWords > m_dwSize) return 0;
            const DWORD words = ReadLE16(image + key);
            // The minimum length also makes the walk advance by at least 8 bytes a key, so it ends
            // at the file's end at the latest.
            if (words < minimumWords) return 0;
            ch.keys.push_back(static_cast<DWORD>(key));
            // With 60 frames the chain stops at the first key on frame 59 or later, and that key
            // is kept.
            if (ReadLE16(image + key + 2) >= frames - 1) break;
            key += 4ull * words;
        }
    }
    // What the file holds.
    bool camera = false, third = false;
    DWORD highest = 0;
    for (const SChannel& ch : channels) {
        // One camera channel makes the whole file a camera motion, even beside types 17 to 25;
        // those in turn outrank frame channels.
        camera |= ch.type >= 9 && ch.type <= 16;
        third |= ch.type >= 17 && ch.type <= 25;
        if (ch.target > highest) highest = ch.target;
    }
    std::vector<int> table;
    WORD groups = 0;
    DWORD content;
    if (camera) {
        content = MOTION_CONTENT_CAMERA_CHANNELS;
        table.assign(kCameraSlots, -1);
        // Entries are indexes into the channel list. If two channels have the same type, the later
        // one takes the slot.
        for (DWORD c = 0; c < count; ++c)
            if (channels[c].type >= 9 && channels[c].type <= 16) table[channels[c].type - 9] = static_cast<int>(c);
        // Eye and target come whole.
        for (DWORD first : {0u, 3u}) {
            // GetCameraPose uses a point only when all three coordinates exist, so a partial one
            // is refused here.
            const bool any = table[first] >= 0 || table[first + 1] >= 0 || table[first + 2] >= 0;
            const bool all = table[first] >= 0 && table[first + 1] >= 0 && table[first + 2] >= 0;
            if (any && !all) return 0;
        }
    } else if (third) {
        content = MOTION_CONTENT_THIRD_CHANNELS;
    } else {
        content = MOTION_CONTENT_CHANNELS;
        // A highest target of 4 makes 5 groups, those without channels included. Target 65535
        // would need 65536 groups, more than a WORD holds, and the next line refuses it.
        groups = count ? static_cast<WORD>(highest + 1 > 0xFFFF ? 0xFFFF : highest + 1) : 0;
        if (count && highest + 1 > 0xFFFF) return 0;
        table.assign(static_cast<std::size_t>(groups) * kSlots, -1);
        for (DWORD c = 0; c < count; ++c) {
            const int slot = FrameSlot(channels[c].type);
            // Target 2 with type 7 goes to 2 x 10 + 4 = entry 24. Types without a slot are left
            // out of the table, though their targets still count toward the number of groups.
            if (slot >= 0) table[channels[c].target * kSlots + static_cast<DWORD>(slot)] = static_cast<int>(c);
        }
        // Every group complete: three angles, or a quaternion of four; a
        // translation and a scale of three each.
        for (DWORD g = 0; g < groups; ++g) {
            const int* e = &table[std::size_t{g} * kSlots];
            const bool anyRotation = e[0] >= 0 || e[1] >= 0 || e[2] >= 0 || e[9] >= 0;
            if (anyRotation) {
                if (e[0] < 0 || e[1] < 0 || e[2] < 0) return 0;
                const bool angles = IsAngleType(channels[e[0]].type);
                // Slots 0 to 2 must agree on the form of rotation, because EntryValues looks only
                // at the type in slot 0.
                if (IsAngleType(channels[e[1]].type) != angles || IsAngleType(channels[e[2]].type) != angles) return 0;
                // Angles must come without a w in slot 9, and a quaternion must have one.
                if (angles != (e[9] < 0)) return 0;
            }
            for (DWORD first : {3u, 6u}) {
                const bool any = e[first] >= 0 || e[first + 1] >= 0 || e[first + 2] >= 0;
                const bool all = e[first] >= 0 && e[first + 1] >= 0 && e[first + 2] >= 0;
                if (any && !all) return 0;
            }
        }
    }
    // The table holds indexes into this very channel list, so the two must be stored together and
    // in the same order.
    m_channels = std::move(channels);
    m_table = std::move(table);
    m_wGroups = groups;
    m_wFrames = static_cast<WORD>(frames);
    m_dwContent = content;
    return 1;
}

float CCurveMotionData::GetFramePosition(float t) const
{
    // At rate 60 with 31 frames, 1 second gives 60 and is held to 30. For a negative position the
    // quadratic curve still computes its polynomial, while the other curves give their first key's
    // value.
    float f = t * m_fRate;
    const float last = static_cast<float>(m_wFrames) - 1.0f;
    if (t >= 0.0f && f > last) f = last;
    return f;
}

float CCurveMotionData::Evaluate(const SChannel& ch, float f) const
{
    const BYTE* image = GetImage();
    const std::vector<DWORD>& keys = ch.keys;
    auto frameOf = [&](std::size_t k) { return static_cast<float>(ReadLE16(image + keys[k] + 2)); };
    if (ch.curve == 3) {
        // The first key whose frame is not below f, by halving; with one key
        // that key. A position past every key (not a number) takes the last.
        std::size_t lo = 0, hi = keys.size();
        // Halving relies on the key frames rising. For keys at 10, 20 and 30 and f = 15, it tries
        // 20, then 10, and ends at the key of frame 20.
        if (keys.size() > 1) {
            while (lo < hi) {
                const std::size_t mid = lo + (hi - lo) / 2;
                if (frameOf(mid) >= f)
                    hi = mid;
                else
                    lo = mid + 1;
            }
        }
        const std::size_t k = lo < keys.size() ? lo : keys.size() - 1;
        const BYTE* key = image + keys[k];
        // The polynomial runs over the absolute frame position, not the distance from the key:
        // coefficients 1, 0.5 and 0.01 at f = 10 give 1 + 5 + 1 = 7.
        return ReadFloat(key + 4) + ReadFloat(key + 8) * f + ReadFloat(key + 12) * f * f;
    }
    // Walks to the first key at or after f, or to the last key if there is none; the negated
    // comparison sends a position that is not a number there as well.
    std::size_t b = 0;
    while (b + 1 < keys.size() && !(frameOf(b) >= f)) ++b;
    const BYTE* kb = image + keys[b];
    // A step curve takes the key at or after f: between keys at 0 and 10, position 3 already has
    // the value of key 10. The other two tests cover a position with no key before it or none
    // after it.
    if (ch.curve == 0 || b == 0 || !(frameOf(b) >= f)) return ReadFloat(kb + 4);
    const BYTE* ka = image + keys[b - 1];
    // At least 1, since the walk passed key b - 1 for lying below f while key b does not, so the
    // division below cannot be by zero.
    const int span = static_cast<int>(ReadLE16(kb + 2)) - static_cast<int>(ReadLE16(ka + 2));
    // For keys at 10 and 20, f = 15 gives 0.5, and linear values 2 and 4 then give 3.
    const float t = (f - static_cast<float>(ReadLE16(ka + 2))) / static_cast<float>(span);
    if (ch.curve == 1) return (1.0f - t) * ReadFloat(ka + 4) + t * ReadFloat(kb + 4);
    const float t2 = t * t, t3 = t2 * t;
    // Cubic Hermite weights: halfway they are 0.5 and 0.5 for the values and 0.125 and -0.125 for
    // the slopes. The earlier key gives its slope from byte 12, the later one from byte 8. Neither
    // is multiplied by the span, so they count per segment, not per frame.
    return (2.0f * t3 - 3.0f * t2 + 1.0f) * ReadFloat(ka + 4) + (3.0f * t2 - 2.0f * t3) * ReadFloat(kb + 4) +
           (t3 - 2.0f * t2 + t) * ReadFloat(ka + 12) + (t3 - t2) * ReadFloat(kb + 8);
}

namespace {

// The groups of channel entry g at frame position f: rotation when slot 0
// is present (angles when its type is 3, else the quaternion with slot 9),
// scale from slot 6, translation from slot 3.
SPoseValues EntryValues(const CCurveMotionData& motion, DWORD g, float f)
{
    SPoseValues v;
    float x, y, z, w;
    if (motion.EvaluateSlot(g, 0, f, &x) && motion.EvaluateSlot(g, 1, f, &y) && motion.EvaluateSlot(g, 2, f, &z)) {
        // Type 3 is the only angle type that FrameSlot puts in slot 0, so this one test tells
        // angles from a quaternion.
        if (motion.GetSlotType(g, 0) == 3) {
            v.angles = D3DXVECTOR4(x, y, z, 0.0f);
            v.hasAngles = true;
        } else if (motion.EvaluateSlot(g, 9, f, &w)) {
            v.quaternion = D3DXQUATERNION(x, y, z, w);
            v.hasQuaternion = true;
        }
    }
    if (motion.EvaluateSlot(g, 6, f, &x) && motion.EvaluateSlot(g, 7, f, &y) && motion.EvaluateSlot(g, 8, f, &z)) {
        v.scale = D3DXVECTOR4(x, y, z, 1.0f);
        v.hasScale = true;
    }
    if (motion.EvaluateSlot(g, 3, f, &x) && motion.EvaluateSlot(g, 4, f, &y) && motion.EvaluateSlot(g, 5, f, &z)) {
        v.translation = D3DXVECTOR4(x, y, z, 1.0f);
        v.hasTranslation = true;
    }
    return v;
}

// Used to pass over groups without values, for which ApplyValues and BlendValues would still mark
// the frame's matrices unbuilt.
bool Carries(const SPoseValues& v) { return v.hasScale || v.hasAngles || v.hasQuaternion || v.hasTranslation; }

}  // namespace

void CCurveMotionData::ApplyPose(CChildModelObject& object, float t) const
{
    if (m_dwContent != MOTION_CONTENT_CHANNELS || !object.GetFrames()) return;
    const float f = GetFramePosition(t);
    // The motion may have more groups than the object has frames; the surplus is ignored.
    for (DWORD g = 0; g < m_wGroups && g < object.GetFrameCount(); ++g) {
        const SPoseValues v = EntryValues(*this, g, f);
        if (Carries(v)) ApplyValues(v, object.GetFrames()[g]);
    }
}

void CCurveMotionData::BlendPose(CChildModelObject& object, float t, float w) const
{
    if (m_dwContent != MOTION_CONTENT_CHANNELS || !object.GetFrames()) return;
    const float f = GetFramePosition(t);
    for (DWORD g = 0; g < m_wGroups && g < object.GetFrameCount(); ++g) {
        const SPoseValues v = EntryValues(*this, g, f);
        if (Carries(v)) BlendValues(v, object.GetFrames()[g], object.GetModelData(), g, w);
    }
}

const CCurveMotionData::SChannel* CCurveMotionData::Slot(DWORD entry, DWORD slot) const
{
    std::size_t index;
    // The content decides how m_table is laid out, so it also decides the bounds and the index;
    // other contents have no table.
    if (m_dwContent == MOTION_CONTENT_CAMERA_CHANNELS) {
        if (slot >= kCameraSlots) return nullptr;
        index = slot;
    } else if (m_dwContent == MOTION_CONTENT_CHANNELS) {
        if (entry >= m_wGroups || slot >= kSlots) return nullptr;
        index = static_cast<std::size_t>(entry) * kSlots + slot;
    } else {
        return nullptr;
    }
    const int c = m_table[index];
    return c >= 0 ? &m_channels[static_cast<std::size_t>(c)] : nullptr;
}

bool CCurveMotionData::EvaluateSlot(DWORD entry, DWORD slot, float f, float* value) const
{
    const SChannel* ch = Slot(entry, slot);
    // The output is left untouched here, which lets GetCameraPose keep its zero roll and field of
    // view when those channels are missing.
    if (!ch) return false;
    *value = Evaluate(*ch, f);
    return true;
}

int CCurveMotionData::GetSlotType(DWORD entry, DWORD slot) const
{
    const SChannel* ch = Slot(entry, slot);
    return ch ? ch->type : -1;
}

SMotionCameraPose CCurveMotionData::GetCameraPose(const CCamera& camera, float t) const
{
    SMotionCameraPose pose;
    pose.eye = camera.GetEye();
    pose.target = camera.GetTarget();
    if (m_dwContent != MOTION_CONTENT_CAMERA_CHANNELS) return pose;
    const float f = GetFramePosition(t);
    float x, y, z;
    if (EvaluateSlot(0, 0, f, &x) && EvaluateSlot(0, 1, f, &y) && EvaluateSlot(0, 2, f, &z)) {
        pose.eye = D3DXVECTOR4(x, y, z, 1.0f);
        pose.hasEye = true;
    }
    if (EvaluateSlot(0, 3, f, &x) && EvaluateSlot(0, 4, f, &y) && EvaluateSlot(0, 5, f, &z)) {
        pose.target = D3DXVECTOR4(x, y, z, 1.0f);
        pose.hasTarget = true;
    }
    // Roll and field of view stand alone, so either may be present without the other.
    pose.hasRoll = EvaluateSlot(0, 6, f, &pose.roll);
    pose.hasFieldOfView = EvaluateSlot(0, 7, f, &pose.fieldOfView);
    return pose;
}

// ---------------------------------------------------------------------------
// The creator

C3DResource* CMotionDataCreator::CreateFromMemory(void* buffer, DWORD size)
{
    // Four bytes must be there before the tags are compared.
    if (!buffer || size < 4) return nullptr;
    CMotionData* motion = nullptr;
    if (std::memcmp(buffer, "FCVD", 4) == 0)
        motion = new CCurveMotionData(this, buffer, size);
    else if (std::memcmp(buffer, "TOD2", 4) == 0)
        motion = new CSampledMotionData(this, buffer, size);
    else
        return nullptr;
    if (!motion->IsBound()) {
        // Drops the refused motion together with the buffer reference it took; the caller's own
        // reference stays with the caller.
        motion->Release();
        return nullptr;
    }
    return motion;
}
