// Motion data: the animations of models and cameras, read from two file
// formats. A "TOD2" file is sampled (one block of finished frame poses per
// frame); an "FCVD" file holds curves (one channel per animated value, with
// step, linear, Hermite or quadratic keys). Both become a CMotionData
// resource (type 2) that poses a model object's frames or a camera at a time,
// or blends them toward that pose with a weight.
//
// Binding checks the whole file once: frame-block and channel positions,
// record sizes, key chains and channel groups. A file that would make a
// motion read outside it is refused, so the operations never look outside
// the file or the motion's own tables. The file image stays as stored: the
// 32-bit offsets are resolved into positions held by the motion.
#pragma once

#include <vector>

#include "d3d9/d3dx9.h"
#include "engine3d/resources/resources.h"

class CCamera;
class CChildModelObject;
struct SModelFrame;

// The frame rate motions take when they are made (frames per second); 60
// until someone sets another.
float GetMotionFrameRate();
void SetMotionFrameRate(float rate);

// What a bound file holds.
enum EMotionContent : DWORD {
    MOTION_CONTENT_POSES = 0,            // TOD2 frame poses
    MOTION_CONTENT_CAMERA = 1,           // TOD2 camera
    MOTION_CONTENT_THIRD = 2,            // TOD2 records of kinds 7 and 8
    MOTION_CONTENT_CHANNELS = 3,         // FCVD frame channels
    MOTION_CONTENT_CAMERA_CHANNELS = 4,  // FCVD camera channels
    MOTION_CONTENT_THIRD_CHANNELS = 5,   // FCVD channel types 17 to 25
};

// One camera pose of a motion: eye and target (w 1), roll, field of view;
// which of the values the motion carries.
struct SMotionCameraPose {
    D3DXVECTOR4 eye;
    D3DXVECTOR4 target;
    float roll = 0.0f;
    float fieldOfView = 0.0f;
    bool hasEye = false, hasTarget = false, hasRoll = false, hasFieldOfView = false;
};

class CMotionData : public C3DResource {
    DECLARE_TYPEID()
public:
    // Writes the format's tag ("TOD2" or "FCVD", in file order) into out.
    virtual DWORD* GetFormatTag(DWORD* out) const = 0;
    // The camera pose at time t (seconds); the up vector becomes (0, 1, 0).
    virtual void ApplyCamera(CCamera& camera, float t) const;
    // The model object's frames posed at time t: each animated frame's
    // components overwritten and its local and world matrices unbuilt.
    // Records naming a frame not below the object's count are skipped.
    virtual void ApplyPose(CChildModelObject& object, float t) const = 0;
    // The camera moved toward the pose at t by w (0 keeps it, 1 takes it).
    virtual void BlendCamera(CCamera& camera, float t, float w) const;
    // The frames blended toward the pose at t by w; a component a frame
    // lacks is loaded from the model's rest pose first.
    virtual void BlendPose(CChildModelObject& object, float t, float w) const = 0;

    // The pose of the camera content at t (nothing carried for the other
    // contents).
    virtual SMotionCameraPose GetCameraPose(const CCamera& camera, float t) const = 0;

    WORD GetFrameCount() const { return m_wFrames; }
    float GetRate() const { return m_fRate; }
    // Seconds: frames / rate.
    float GetLength() const;
    DWORD GetContent() const { return m_dwContent; }
    DWORD GetSize() const { return m_dwSize; }
    const BYTE* GetImage() const { return static_cast<const BYTE*>(m_pBuffer); }
    // Nonzero when the file passed its checks at binding.
    int IsBound() const { return m_bBound; }

protected:
    // Takes its own reference to the buffer (the caller keeps its own), the
    // owner and the process-wide frame rate.
    CMotionData(IResourceCreator* owner, void* buffer, DWORD size);
    ~CMotionData() override;

    void* m_pBuffer = nullptr;
    DWORD m_dwSize = 0;
    float m_fRate = 60.0f;
    DWORD m_dwContent = 0;
    WORD m_wFrames = 0;
    int m_bBound = 0;
};

// The two formats share the motion data class's type id.
//
// A sampled motion ("TOD2"). Records are read through the positions the
// binding checked.
class CSampledMotionData : public CMotionData {
public:
    CSampledMotionData(IResourceCreator* owner, void* buffer, DWORD size);

    DWORD* GetFormatTag(DWORD* out) const override;
    void ApplyPose(CChildModelObject& object, float t) const override;
    void BlendPose(CChildModelObject& object, float t, float w) const override;
    SMotionCameraPose GetCameraPose(const CCamera& camera, float t) const override;

    // The frame block used at time t: t x rate truncated, within 0 to F - 1.
    DWORD GetFrameIndex(float t) const;
    // One record of a frame block, as the binding found it.
    struct SRecord {
        DWORD position;  // from the start of the file
        WORD target;
        BYTE units;
        BYTE kind;
    };
    // The records of frame block i (empty outside the frames).
    const std::vector<SRecord>& GetRecords(DWORD frame) const;

private:
    int Bind();
    D3DXVECTOR4 ReadVector(DWORD position, float w) const;
    D3DXQUATERNION ReadQuaternion(DWORD position) const;

    std::vector<std::vector<SRecord>> m_blocks;
};

// A curve motion ("FCVD"). Channels and their keys are found through tables
// built at binding.
class CCurveMotionData : public CMotionData {
public:
    CCurveMotionData(IResourceCreator* owner, void* buffer, DWORD size);

    DWORD* GetFormatTag(DWORD* out) const override;
    void ApplyPose(CChildModelObject& object, float t) const override;
    void BlendPose(CChildModelObject& object, float t, float w) const override;
    SMotionCameraPose GetCameraPose(const CCamera& camera, float t) const override;

    // t x rate; a position beyond the last frame is the last frame, a
    // negative one stays negative.
    float GetFramePosition(float t) const;
    // Frame channel entries (highest channel target + 1).
    WORD GetGroupCount() const { return m_wGroups; }
    // The value of channel slot s of entry i (frame channels, slots 0 to 9)
    // or of camera slot s (0 to 7, entry ignored) at frame position f; false
    // when there is no such channel.
    bool EvaluateSlot(DWORD entry, DWORD slot, float f, float* value) const;
    // The channel type in a slot (or -1).
    int GetSlotType(DWORD entry, DWORD slot) const;

    // One channel, as the binding found it.
    struct SChannel {
        DWORD position;  // channel header, from the start of the file
        BYTE curve;      // 0 step, 1 linear, 2 Hermite, 3 quadratic
        BYTE type;
        WORD target;
        std::vector<DWORD> keys;  // key positions, in chain order
    };
    float Evaluate(const SChannel& channel, float f) const;

private:
    int Bind();
    const SChannel* Slot(DWORD entry, DWORD slot) const;

    std::vector<SChannel> m_channels;
    // Frame channels: groups x 10 indexes into m_channels (-1 for none);
    // camera channels: 8.
    std::vector<int> m_table;
    WORD m_wGroups = 0;
};

// Makes motions from "TOD2" and "FCVD" files (resource type 2).
class CMotionDataCreator : public CResourceCreator {
public:
    // A sampled or curve motion by the file's tag; null for another tag or a
    // file that fails its checks.
    C3DResource* CreateFromMemory(void* buffer, DWORD size) override;
};
