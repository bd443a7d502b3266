// The pose interface motions write through: blending a frame's components,
// loading and blending toward the model's rest pose, and the whole-object
// reset and fade.
#include "engine3d/core/math3d.h"
#include "engine3d/models/modeldata.h"
#include "engine3d/models/modelobject.h"

namespace {

// Linear blend in which w = 0 keeps a, w = 1 gives b, and values outside 0 to 1 extrapolate, since
// nothing clamps w.
float Mix(float a, float b, float w) { return (1.0f - w) * a + w * b; }

constexpr DWORD kUnbuilt = ~(SModelFrame::LOCAL | SModelFrame::WORLD);

}  // namespace

// ---------------------------------------------------------------------------
// Frame blending

void SModelFrame::BlendScale(const D3DXVECTOR4& v, float w)
{
    // From scale.x = 1 toward v.x = 3 at w = 0.25 the result is 1.5. Unlike the rotation and
    // translation blends, this leaves the flags alone, so a frame whose scale alone was blended
    // does not count as BLENDED.
    scale = D3DXVECTOR4(Mix(scale.x, v.x, w), Mix(scale.y, v.y, w), Mix(scale.z, v.z, w), Mix(scale.w, v.w, w));
}

void SModelFrame::BlendRotation(const D3DXQUATERNION& q, float w)
{
    // The slerp needs a quaternion, so a frame still held as Euler angles is converted first. The
    // flag moves along with it; if ANGLES stayed set, the next blend would rebuild the rotation
    // from the old angles and lose this one.
    if (flags & ANGLES) {
        QuaternionFromEulerXYZ(&rotation, angles.x, angles.y, angles.z);
        flags = (flags & ~ANGLES) | QUATERNION;
    }
    const D3DXQUATERNION from = rotation;
    QuaternionSlerp(&rotation, from, q, w);
    flags |= BLENDED;
}

void SModelFrame::BlendRotationAngles(float ax, float ay, float az, float w)
{
    if (flags & QUATERNION) {
        D3DXQUATERNION q;
        QuaternionFromEulerXYZ(&q, ax, ay, az);
        const D3DXQUATERNION from = rotation;
        QuaternionSlerp(&rotation, from, q, w);
    } else {
        // Angles are mixed as plain numbers with no wrap at a full turn: halfway from 3.0 to -3.0
        // is 0, not a value near pi.
        angles = D3DXVECTOR4(Mix(angles.x, ax, w), Mix(angles.y, ay, w), Mix(angles.z, az, w), 0.0f);
    }
    flags |= BLENDED;
}

void SModelFrame::BlendTranslation(const D3DXVECTOR4& v, float w)
{
    // The fourth component is taken straight from v and is not mixed.
    translation = D3DXVECTOR4(Mix(translation.x, v.x, w), Mix(translation.y, v.y, w), Mix(translation.z, v.z, w), v.w);
    flags |= BLENDED;
}

// ---------------------------------------------------------------------------
// The model's rest pose

void CModelData::LoadRestScale(DWORD index, SModelFrame& frame) const
{
    const SModelFrameDef def = GetImage().GetFrame(index);
    frame.scale = D3DXVECTOR4(def.scale[0], def.scale[1], def.scale[2], 1.0f);
    frame.flags |= SModelFrame::SCALE;
}

void CModelData::LoadRestRotation(DWORD index, SModelFrame& frame) const
{
    const SModelFrameDef def = GetImage().GetFrame(index);
    frame.rotation = D3DXQUATERNION(def.rotation[0], def.rotation[1], def.rotation[2], def.rotation[3]);
    // Clearing ANGLES matters as much as setting QUATERNION, because BlendRotation would otherwise
    // overwrite the loaded rotation with one made from the angles.
    frame.flags = (frame.flags & ~SModelFrame::ANGLES) | SModelFrame::QUATERNION;
}

void CModelData::LoadRestTranslation(DWORD index, SModelFrame& frame) const
{
    const SModelFrameDef def = GetImage().GetFrame(index);
    frame.translation = D3DXVECTOR4(def.translation[0], def.translation[1], def.translation[2], 1.0f);
    frame.flags |= SModelFrame::TRANSLATION;
}

void CModelData::BlendRestScale(DWORD index, SModelFrame& frame, float w) const
{
    const SModelFrameDef def = GetImage().GetFrame(index);
    frame.scale = D3DXVECTOR4(Mix(frame.scale.x, def.scale[0], w), Mix(frame.scale.y, def.scale[1], w),
                              Mix(frame.scale.z, def.scale[2], w), Mix(frame.scale.w, 1.0f, w));
}

void CModelData::BlendRestTranslation(DWORD index, SModelFrame& frame, float w) const
{
    const SModelFrameDef def = GetImage().GetFrame(index);
    frame.translation =
        D3DXVECTOR4(Mix(frame.translation.x, def.translation[0], w), Mix(frame.translation.y, def.translation[1], w),
                    Mix(frame.translation.z, def.translation[2], w), 1.0f);
    frame.flags |= SModelFrame::BLENDED;
}

// ---------------------------------------------------------------------------
// Whole objects

void CChildModelObject::ResetPose()
{
    const CModelData* data = GetModelData();
    SModelFrame* frames = GetFrames();
    if (!data || !frames) return;
    for (DWORD i = 0; i < GetFrameCount(); ++i) {
        SModelFrame& f = frames[i];
        // LOCAL and WORLD are dropped for every frame, while the component flags survive. The
        // tests below rely on those: a component that is already present keeps its value and just
        // the absent ones are filled from the rest pose.
        f.flags &= kUnbuilt;
        if (!(f.flags & SModelFrame::SCALE)) data->LoadRestScale(i, f);
        if (!(f.flags & (SModelFrame::QUATERNION | SModelFrame::ANGLES))) data->LoadRestRotation(i, f);
        if (!(f.flags & SModelFrame::TRANSLATION)) data->LoadRestTranslation(i, f);
    }
}

void CChildModelObject::FadeToRestPose(float w)
{
    const CModelData* data = GetModelData();
    SModelFrame* frames = GetFrames();
    if (!data || !frames) return;
    for (DWORD i = 0; i < GetFrameCount(); ++i) {
        SModelFrame& f = frames[i];
        // Tested once, before the blends, because the rotation and translation blends set BLENDED
        // themselves. A frame with several components therefore fades in all of them during this
        // call, and one that gained the flag is passed over by a further call until something
        // clears it.
        if (f.flags & (SModelFrame::LOCAL | SModelFrame::BLENDED)) continue;
        if (f.flags & SModelFrame::SCALE) data->BlendRestScale(i, f, w);
        if (f.flags & (SModelFrame::QUATERNION | SModelFrame::ANGLES)) {
            // A scratch frame receives the rest rotation as a quaternion, so BlendRotation can do
            // the mixing and also convert f if it still holds angles.
            SModelFrame rest;
            data->LoadRestRotation(i, rest);
            f.BlendRotation(rest.rotation, w);
        }
        if (f.flags & SModelFrame::TRANSLATION) data->BlendRestTranslation(i, f, w);
    }
}
