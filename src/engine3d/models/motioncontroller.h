// The motion controller: plays one motion on a model object, cross-fades
// from the motion that played before over a blend time, resets frames that
// no motion sets to the model's rest pose, and reports the end of a motion
// that does not loop. Character, ship and sea-creature controllers derive
// from it; a motion model object is a model object that is its own
// controller.
#pragma once

#include "engine3d/models/modelobject.h"

class C3DResource;
class CMotionData;

// One playing motion: the motion (one reference held, or none), the time in
// seconds and whether it repeats.
struct SMotionTrack {
    C3DResource* motion = nullptr;
    float time = 0.0f;
    int loop = 0;

    SMotionTrack() = default;
    SMotionTrack(const SMotionTrack&) = delete;
    SMotionTrack& operator=(const SMotionTrack&) = delete;
    ~SMotionTrack() { Set(nullptr, 0, 0.0f); }

    // Adds a reference to the new motion before the old one is released,
    // then stores all three.
    void Set(C3DResource* newMotion, int newLoop, float newTime);
    // Moves the time by dt; 0 when a motion that does not loop has reached
    // its end, 1 otherwise (an empty track included).
    int Advance(float dt);
    // The pose at the track's time written into the object's frames (the
    // frames marked dirty first).
    void Apply(CChildModelObject& object) const;
    void ApplyBlended(CChildModelObject& object, float w) const;
    // The motion data, or null.
    const CMotionData* GetMotionData() const;
};

class CMotionModelController : public IModelController {
public:
    enum : DWORD {
        ADVANCE_CURRENT = 0x1,  // the current motion's time moves during a cross-fade
        ADVANCE_SOURCE = 0x2,   // the blend source's time moves during a cross-fade
    };

    CMotionModelController();
    virtual ~CMotionModelController();
    CMotionModelController(const CMotionModelController&) = delete;
    CMotionModelController& operator=(const CMotionModelController&) = delete;

    void Attach(CModelObject*) override {}
    void Detach(CModelObject*) override {}
    // Advance, then the frame matrices from the object's world matrix.
    void Update(CModelObject* object, float elapsed) override;
    // Called on every update after a motion that does not loop has ended.
    virtual void OnMotionEnd() {}

    // Starts motion (null stops), cross-fading from the current one over
    // blend seconds when blend is above 0.
    void SetMotion(C3DResource* motion, int loop, float startTime, float blend);
    // Poses the frames and advances the tracks.
    void Advance(CChildModelObject& object, float dt);
    // Advances the tracks and the cross-fade without posing.
    void AdvanceTimes(float dt);

    const SMotionTrack& GetCurrent() const { return m_current; }
    const SMotionTrack& GetBlendSource() const { return m_source; }
    float GetBlendTime() const { return m_fBlendTime; }
    float GetBlendElapsed() const { return m_fBlendElapsed; }
    DWORD GetFlags() const { return m_dwFlags; }
    void SetFlags(DWORD flags) { m_dwFlags = flags; }
    int IsPoseResetPending() const { return m_bPoseResetPending; }

private:
    void EndCrossFade();

    SMotionTrack m_current;
    SMotionTrack m_source;
    float m_fBlendTime = 0.0f;
    float m_fBlendElapsed = 0.0f;
    DWORD m_dwFlags = ADVANCE_CURRENT | ADVANCE_SOURCE;
    int m_bPoseResetPending = 1;
};

// A model object that animates itself: sea monsters, seagulls.
class alignas(16) CMotionModelObject : public CModelObject, public CMotionModelController {
    DECLARE_TYPEID()
public:
    CMotionModelObject();
    ~CMotionModelObject() override;
    // The object's frame update and the controller's, told apart by their
    // arguments.
    using CModelObject::Update;
    using CMotionModelController::Update;
};
