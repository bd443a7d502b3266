// 3D objects and model objects: the interface everything the engine draws as
// a mesh answers (update, visibility and depth, the draws, the material
// override, the bounding box, the attach points and the type identity), and
// the model objects that carry a model with a hierarchy of frames posed every
// frame.
//
// A frame keeps its pose as scale, rotation and translation until its local
// matrix is built; its world matrix is the local matrix times its parent
// frame's world matrix (or times the root matrix for a root frame). Parents
// come before their children, so one pass in index order recomputes them all.
#pragma once

#include "d3d9/d3d9.h"
#include "d3d9/d3dx9.h"
#include "engine3d/core/attachment.h"
#include "win32/windef.h"

class C3DDevice;
class C3DResource;
class CModelData;
class CModelObject;
class CTextureClock;
class CTextureSet;

// What a renderer asks of an object.
class I3DObject {
public:
    virtual ~I3DObject() = default;
    // The frame with its elapsed seconds.
    virtual void Update(float elapsed) = 0;
    // Nonzero when the object is to be drawn; *depth its view-space z.
    virtual int IsVisible(C3DDevice* device, float* depth) = 0;
    virtual void DrawOpaque(C3DDevice* device) = 0;
    virtual void DrawTranslucent(C3DDevice* device) = 0;
    virtual void GetBoundingBox(D3DXVECTOR4* minimum, D3DXVECTOR4* maximum) = 0;
};

// The base of every drawn 3D thing: the three views and no data.
class C3DObject : public I3DObject, public IAttachment {
    DECLARE_TYPEID()
public:
    ~C3DObject() override = default;
};

// Animates a model object: installed with CModelObject::SetController.
class IModelController {
public:
    virtual void Attach(CModelObject* object) = 0;
    virtual void Detach(CModelObject* object) = 0;
    virtual void Update(CModelObject* object, float elapsed) = 0;

protected:
    ~IModelController() = default;
};

// One frame (bone) of a model object.
struct alignas(16) SModelFrame {
    enum : DWORD {
        SCALE = 0x0001,
        QUATERNION = 0x0002,
        ANGLES = 0x0004,
        TRANSLATION = 0x0008,
        LOCAL = 0x0010,
        BLENDED = 0x0020,
        WORLD = 0x1000,
    };

    D3DXMATRIX world;
    // Once the local matrix is built these three hold its rows 0 to 2.
    D3DXVECTOR4 scale{1.0f, 1.0f, 1.0f, 1.0f};
    D3DXQUATERNION rotation{0.0f, 0.0f, 0.0f, 1.0f};
    D3DXVECTOR4 angles{0.0f, 0.0f, 0.0f, 0.0f};
    // Row 3 of the local matrix.
    D3DXVECTOR4 translation{0.0f, 0.0f, 0.0f, 1.0f};
    SModelFrame* parent = nullptr;
    DWORD flags = 0;

    // Builds the local matrix from the components once per pose.
    void BuildLocalMatrix();
    // The local matrix (valid once built).
    D3DXMATRIX GetLocalMatrix() const;
    // Builds the local matrix and the world matrix from it: times the
    // parent's world matrix, else times root (none: the local matrix).
    void UpdateWorld(const D3DXMATRIX* root);

    // Pose blending: each moves a component toward a value by w (0 keeps
    // it, 1 takes the value). The scale keeps the flags; rotation and
    // translation mark the frame blended.
    void BlendScale(const D3DXVECTOR4& v, float w);
    // Angles held are turned into a quaternion first; then slerp.
    void BlendRotation(const D3DXQUATERNION& q, float w);
    // A held quaternion slerps toward the angles' quaternion; held angles
    // blend as angles (the fourth becomes 0).
    void BlendRotationAngles(float ax, float ay, float az, float w);
    void BlendTranslation(const D3DXVECTOR4& v, float w);
};

// A model hanging from the frames of a parent object (or free): the model
// data, its frames, the texture clock, an optional texture set.
class CChildModelObject : public C3DObject {
    DECLARE_TYPEID()
public:
    CChildModelObject();
    ~CChildModelObject() override;
    CChildModelObject(const CChildModelObject&) = delete;
    CChildModelObject& operator=(const CChildModelObject&) = delete;

    // The previous data if it still lives after its release, else null (the
    // same pointer when nothing changes). No matrix is recomputed here.
    CModelData* AttachModelData(CModelData* data);
    void LinkToParent(CChildModelObject* parent, int parentFrame);
    void UpdateFrameMatrices(const D3DXMATRIX& root);
    // A root frame's world matrix is its local matrix; the frames processed.
    DWORD UpdateLinkedFrameMatrices();
    // Overrides one frame's world matrix and recomputes the later frames
    // that hang from it; an index not below the frame count does nothing.
    void SetFrameMatrix(DWORD index, const D3DXMATRIX& matrix);
    void InvalidateFrames();
    // The old resource if it still lives, else null (the same when unchanged).
    C3DResource* SetTextureData(C3DResource* textures, DWORD parameter);
    // Own frame below the count, else the parent's frame of the parent
    // frame index (null when there is none).
    SModelFrame* GetFrame(DWORD index) const;
    // False only when the allocation fails.
    bool ResizeFrames(DWORD count);
    // Every frame unbuilt, the components it lacks loaded from the model's
    // rest pose (those it has stay).
    void ResetPose();
    // Frames neither built nor blended move toward the rest pose by w, in
    // the components they hold.
    void FadeToRestPose(float w);

    CModelData* GetModelData() const { return m_pModelData; }
    DWORD GetFrameCount() const { return m_nFrames; }
    SModelFrame* GetFrames() const { return m_pFrames; }
    BOOL AreFramesDirty() const { return m_bFramesDirty; }
    void SetFramesDirty(BOOL dirty) { m_bFramesDirty = dirty; }
    CTextureClock* GetTextureClock() const { return m_pTextureClock; }
    C3DResource* GetTextureData() const { return m_pTextureData; }
    // The texture data as a texture set, or null.
    CTextureSet* GetTextureSet() const;
    DWORD GetTextureParameter() const { return m_dwTextureParameter; }
    CChildModelObject* GetParent() const { return m_pParent; }
    int GetParentFrame() const { return m_nParentFrame; }

    void Update(float elapsed) override;
    int IsVisible(C3DDevice* device, float* depth) override;
    void DrawOpaque(C3DDevice* device) override;
    void DrawTranslucent(C3DDevice* device) override;
    void GetBoundingBox(D3DXVECTOR4* minimum, D3DXVECTOR4* maximum) override;
    // Nonzero when the object draws with the material it wrote instead of
    // the model's own; a plain model object keeps the model's (0).
    virtual int GetMaterialOverride(D3DMATERIAL9* material);

    // The attach point i: the world matrix of GetFrame(i) (identity when
    // there is none), and its rigid form.
    D3DXMATRIX* GetMatrix(D3DXMATRIX* out, int index) override;
    D3DXMATRIX* GetRigidMatrix(D3DXMATRIX* out, int index) override;

protected:
    // Advances the texture clock by the elapsed time.
    void AdvanceClock(float elapsed);
    // The depth of a point in the current camera's view space.
    static float ViewDepth(C3DDevice* device, const D3DXVECTOR4& point);

private:
    void FreeFrames();

    CModelData* m_pModelData = nullptr;
    BOOL m_bFramesDirty = FALSE;
    DWORD m_nFrames = 0;
    SModelFrame* m_pFrames = nullptr;
    CTextureClock* m_pTextureClock = nullptr;
    C3DResource* m_pTextureData = nullptr;
    DWORD m_dwTextureParameter = 0;
    CChildModelObject* m_pParent = nullptr;
    int m_nParentFrame = -1;
};

// A placed model: a world matrix and the controller that animates it.
class alignas(16) CModelObject : public CChildModelObject {
    DECLARE_TYPEID()
public:
    CModelObject();
    ~CModelObject() override;

    // Returns at once for the current data; otherwise attaches it and, for
    // new data, recomputes the frames. What AttachModelData returned.
    CModelData* SetModelData(CModelData* data);
    void SetWorldMatrix(const D3DXMATRIX& world);
    void SetPositionRotation(const D3DXVECTOR4& position, const D3DXVECTOR4& direction);
    void Translate(const D3DXVECTOR4& offset);
    const D3DXMATRIX& GetWorldMatrix() const { return m_world; }
    void SetController(IModelController* controller);
    IModelController* GetController() const { return m_pController; }

    void Update(float elapsed) override;
    int IsVisible(C3DDevice* device, float* depth) override;
    // The frame's matrix below the frame count, else the parent's frame when
    // linked, else the world matrix.
    D3DXMATRIX* GetMatrix(D3DXMATRIX* out, int index) override;

private:
    // After a placement change: invalidate while the frames are dirty,
    // else recompute them now.
    void RefreshFrames();

    D3DXMATRIX m_world;
    IModelController* m_pController = nullptr;
};
