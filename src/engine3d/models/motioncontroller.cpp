/*
 * Plays motions on a model object and cross-fades between them. SetMotion moves the current track
 * into the source track when a blend is asked for; each Advance then poses the frames from the
 * current motion, mixes in the source with a falling weight and moves the times on. Update
 * finishes by computing the frame matrices, which Advance alone leaves dirty.
 */
#include "engine3d/models/motioncontroller.h"

#include "engine3d/models/motiondata.h"
#include "engine3d/resources/resources.h"

IMPLEMENT_TYPEID_BASE(CMotionModelObject, CModelObject)

namespace {

constexpr float kShortest = 1e-6f;

}  // namespace

// ---------------------------------------------------------------------------
// Tracks

void SMotionTrack::Set(C3DResource* newMotion, int newLoop, float newTime)
{
    // Setting the motion already held must not drop its last reference in between.
    if (newMotion) newMotion->AddRef();
    ReleaseResource(motion);
    motion = newMotion;
    loop = newLoop;
    time = newTime;
}

const CMotionData* SMotionTrack::GetMotionData() const
{
    return motion ? static_cast<const CMotionData*>(motion->QueryType(CMotionData::GetClassTypeID())) : nullptr;
}

int SMotionTrack::Advance(float dt)
{
    const CMotionData* data = GetMotionData();
    if (!data) return 1;
    time += dt;
    const float length = data->GetLength();
    if (loop) {
        if (length < kShortest) {
            time = 0.0f;
        } else if (time >= length) {
            // Repeated subtraction keeps the motion's own rounding; a step of
            // countless lengths (or not a number) restarts the motion.
            int guard = 0;
            do {
                time -= length;
            } while (time >= length && ++guard < 4096);
            if (!(time < length) || time < 0.0f) time = 0.0f;
        }
        return 1;
    }
    // The time stops just short of the end: at length 2, a time of 2.1 becomes 1.999999. The next
    // step passes that limit again, so the end is reported again.
    if (time > length - kShortest) {
        time = length - kShortest;
        return 0;
    }
    return 1;
}

void SMotionTrack::Apply(CChildModelObject& object) const
{
    const CMotionData* data = GetMotionData();
    if (!data) return;
    // Until the matrices are recomputed, moving the object then only invalidates its frames.
    object.SetFramesDirty(TRUE);
    data->ApplyPose(object, time);
}

void SMotionTrack::ApplyBlended(CChildModelObject& object, float w) const
{
    if (const CMotionData* data = GetMotionData()) data->BlendPose(object, time, w);
}

// ---------------------------------------------------------------------------
// The controller

CMotionModelController::CMotionModelController() = default;

CMotionModelController::~CMotionModelController()
{
    m_source.Set(nullptr, 0, 0.0f);
    m_current.Set(nullptr, 0, 0.0f);
}

void CMotionModelController::SetMotion(C3DResource* motion, int loop, float startTime, float blend)
{
    // The new motion may not set all the frames the old one did; the reset fills those from the
    // rest pose.
    if (motion != m_current.motion) m_bPoseResetPending = 1;
    // Must copy the current track before it is replaced below. With no current motion the source
    // stays empty and nothing fades.
    if (blend > 0.0f)
        m_source.Set(m_current.motion, m_current.loop, m_current.time);
    else
        m_source.Set(nullptr, 0, 0.0f);
    m_current.Set(motion, loop, startTime);
    m_fBlendElapsed = 0.0f;
    m_fBlendTime = blend;
}

void CMotionModelController::EndCrossFade()
{
    m_fBlendTime = 0.0f;
    m_fBlendElapsed = 0.0f;
    m_source.Set(nullptr, 0, 0.0f);
}

void CMotionModelController::Advance(CChildModelObject& object, float dt)
{
    if (m_current.motion) m_current.Apply(object);
    if (m_bPoseResetPending) {
        object.ResetPose();
        m_bPoseResetPending = 0;
    }
    if (m_source.motion) {
        m_fBlendElapsed += dt;
        if (m_fBlendElapsed < m_fBlendTime) {
            // The source's weight: 0.2 s into a 0.5 s blend it is 1 - 0.4 = 0.6, and it reaches 0
            // as the fade ends.
            const float w = 1.0f - m_fBlendElapsed / m_fBlendTime;
            m_source.ApplyBlended(object, w);
            object.FadeToRestPose(w);
            if (m_dwFlags & ADVANCE_SOURCE) m_source.Advance(dt);
            // Holds the current motion at its start time until the fade is over.
            if (!(m_dwFlags & ADVANCE_CURRENT)) return;
        } else {
            EndCrossFade();
            object.ResetPose();
        }
    }
    // The pose shown is that of the time before this step. Coming last, OnMotionEnd can call
    // SetMotion without disturbing the pose just made.
    if (!m_current.Advance(dt)) OnMotionEnd();
}

// Leaves a pending pose reset for the next Advance, since no frames are touched here.
void CMotionModelController::AdvanceTimes(float dt)
{
    if (m_source.motion) {
        if ((m_dwFlags & ADVANCE_CURRENT) && !m_current.Advance(dt)) OnMotionEnd();
        if (m_dwFlags & ADVANCE_SOURCE) m_source.Advance(dt);
        m_fBlendElapsed += dt;
        if (!(m_fBlendElapsed < m_fBlendTime)) EndCrossFade();
        return;
    }
    if (!m_current.Advance(dt)) OnMotionEnd();
}

void CMotionModelController::Update(CModelObject* object, float elapsed)
{
    if (!object) return;
    Advance(*object, elapsed);
    object->UpdateFrameMatrices(object->GetWorldMatrix());
}

// ---------------------------------------------------------------------------
// Motion model objects

CMotionModelObject::CMotionModelObject() { SetController(this); }

// The controller base is destroyed before CModelObject, whose destructor would otherwise call
// Detach on a controller that no longer exists.
CMotionModelObject::~CMotionModelObject() { SetController(nullptr); }
