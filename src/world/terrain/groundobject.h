// What stands on a ground and is drawn: houses, walls, trees, stalls,
// laundry, tents, flags and moored ships. Each object keeps its own block
// of the resource file: frames, matrices, subsets naming the ground's
// buffers and textures, texture animations and optional collision
// triangles. A plain object is drawn whenever it is in view; an ignore
// object fades to 30 % while it stands between the camera and the player;
// a wall object vanishes while the camera is behind it or the line to the
// player passes through it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "d3d9/d3dx9.h"
#include "engine3d/core/enginefile.h"
#include "engine3d/models/modelobject.h"
#include "world/terrain/floorcollision.h"
#include "world/terrain/groundresource.h"
#include "world/terrain/groundsway.h"

#pragma pack(push, 1)
// The first 92 bytes of an object's block; the four offsets and the
// collision size are from the block's start.
struct SGroundObjectRecord {
    std::uint16_t unused0;
    std::uint8_t kind;
    std::uint8_t sway;
    std::uint8_t flags;
    std::uint8_t frameCount;
    std::uint16_t unused6;
    std::uint16_t subsetCount;
    std::uint16_t ends[6];
    std::uint16_t unused22;
    float bounds[6];
    float visibility[6];
    std::uint32_t framesAt;
    std::uint32_t matricesAt;
    std::uint32_t animationsAt;
    std::uint32_t subsetsAt;
    std::uint32_t collisionAt;
};

struct SGroundSubset {
    std::uint16_t flags;
    std::uint16_t texture;
    std::uint8_t address;
    std::uint8_t animation;
    std::uint8_t vertexBuffer;
    std::uint8_t indexBuffer;
    std::uint8_t frame;
    std::uint8_t unused9;
    std::uint8_t blendFrame;
    std::uint8_t world1;
    std::uint32_t baseVertex;
    std::uint16_t minIndex;
    std::uint16_t vertexCount;
    std::uint16_t startIndex;
    std::uint16_t triangleCount;
};

struct SGroundTextureAnimation {
    std::uint16_t columns;
    std::uint16_t rows;
    float framesPerSecond;
};
#pragma pack(pop)
static_assert(sizeof(SGroundObjectRecord) == 92);
static_assert(sizeof(SGroundSubset) == 24);

class CRyGroundObject : public C3DObject {
    DECLARE_TYPEID()
public:
    enum EKind { KIND_PLAIN = 0, KIND_IGNORE = 1, KIND_WALL = 2 };
    // Object flags.
    enum : std::uint8_t { FLAG_DEPTH_FIRST = 1, FLAG_ALWAYS_NEAR = 2 };
    // Subset flags.
    enum : std::uint16_t {
        SUBSET_ALPHA_TEST_HIGH = 0x01,
        SUBSET_ALPHA_TEST = 0x02,
        SUBSET_TEXTURE_ALPHA = 0x04,
        SUBSET_NEAR_MASK = 0x08,
        SUBSET_CULL = 0x10,
        SUBSET_NO_DEPTH_WRITE = 0x20,
        SUBSET_DEPTH_BIAS = 0x40,
    };
    // State word.
    enum : DWORD { STATE_REFRACTION = 1, STATE_NEAR = 2, STATE_SWAYING = 4 };
    static constexpr std::uint8_t kNoFrames = 255;
    static constexpr float kSwayDistance = 17000.0f;

    CRyGroundObject() = default;
    ~CRyGroundObject() override;
    CRyGroundObject(const CRyGroundObject&) = delete;
    CRyGroundObject& operator=(const CRyGroundObject&) = delete;

    // A new object of the record's kind; null for kinds above 2.
    static std::unique_ptr<CRyGroundObject> Make(std::uint8_t kind);

    // Reads the block (and its collision) from the view; false when the
    // block, its offsets, frames, matrices, subsets or collision are not
    // sound.
    virtual bool Load(CGroundDeviceResource* ground, SGroundSwayState* sway, const SGroundObjectRecord& record,
                      IFile& stream);
    // Each subset's buffers, texture, animation, frames and draw range
    // against the ground's tables.
    bool CheckSubsets() const;

    void Update(float elapsed) override;
    int IsVisible(C3DDevice* device, float* depth) override { return TestVisible(device, depth); }
    void DrawOpaque(C3DDevice* device) override;
    void DrawTranslucent(C3DDevice* device) override;
    void GetBoundingBox(D3DXVECTOR4* minimum, D3DXVECTOR4* maximum) override;
    D3DXMATRIX* GetMatrix(D3DXMATRIX* out, int index) override;
    D3DXMATRIX* GetRigidMatrix(D3DXMATRIX* out, int index) override;
    virtual bool IsFading() const { return false; }

    // The shadow-receiver subsets with the buffers and matrices only.
    void DrawShadowReceiver(C3DDevice* device);
    // World matrices from frame first on (frame 0 from the placement).
    void UpdateFrames(int first);

    void SetController(std::unique_ptr<IRyGroundObjectController> controller) { m_pController = std::move(controller); }
    IRyGroundObjectController* GetController() const { return m_pController.get(); }
    void SetRefraction(bool on) { m_dwState = on ? (m_dwState | STATE_REFRACTION) : (m_dwState & ~STATE_REFRACTION); }
    DWORD GetState() const { return m_dwState; }
    bool IsSwaying() const { return (m_dwState & STATE_SWAYING) != 0; }
    const SGroundObjectRecord& GetRecord() const { return m_record; }
    const SGroundSwayState* GetSwayState() const { return m_pSway; }
    int GetFrameCount() const { return static_cast<int>(m_frames.size()); }
    D3DXMATRIX& LocalMatrix(int frame) { return m_frames[std::size_t(frame)].local; }
    const D3DXMATRIX& WorldMatrix(int frame) const { return m_frames[std::size_t(frame)].world; }
    const CGroundModelCollision* GetCollision() const { return m_pCollision.get(); }
    D3DXVECTOR3 VisibilityCentre() const;

protected:
    struct SFrame {
        D3DXMATRIX world;
        D3DXMATRIX local;
    };
    // Whether the ocean's clip or fade stages are in use.
    static bool IsPlain(C3DDevice* device);
    int TestVisible(C3DDevice* device, float* depth);
    virtual void SetSubsetStates(C3DDevice* device, const SGroundSubset& subset);
    void DrawSubsets(C3DDevice* device, int first, int last);
    // The subset's buffers and matrices, each only when it differs from the
    // previous subset's.
    void BindGeometry(C3DDevice* device, const SGroundSubset& subset, const SGroundSubset* previous);
    void AnimateTexture(C3DDevice* device, int animation);
    void SetNearMaskStages(C3DDevice* device, const SGroundSubset& subset, bool fading);
    // Alpha test by the subset's flags (the high reference given), on for
    // every subset while the ocean's stages are in use.
    static void SetAlphaTest(C3DDevice* device, const SGroundSubset& subset, bool plain, float high);
    // One texture stage; alpha from texture and vertex or vertex alone.
    static void SetOneStage(C3DDevice* device, const SGroundSubset& subset);
    void PlainDrawOpaque(C3DDevice* device);
    void PlainDrawTranslucent(C3DDevice* device);
    int End(int range) const { return m_record.ends[range]; }

    CGroundDeviceResource* m_pGround = nullptr;
    SGroundSwayState* m_pSway = nullptr;
    SGroundObjectRecord m_record{};
    std::vector<BYTE> m_block;
    std::vector<std::array<std::uint8_t, 2>> m_frameTable;
    std::vector<SGroundSubset> m_subsets;
    std::vector<SGroundTextureAnimation> m_animations;
    std::vector<SFrame> m_frames;
    D3DXMATRIX m_placement;
    std::unique_ptr<CGroundModelCollision> m_pCollision;
    std::unique_ptr<IRyGroundObjectController> m_pController;
    DWORD m_dwState = 0;
};

class CGroundIgnoreObject : public CRyGroundObject {
public:
    static constexpr float kFadedAlpha = 0.3f;
    CGroundIgnoreObject();
    bool IsFading() const override { return m_fAlpha < 1.0f; }
    int IsVisible(C3DDevice* device, float* depth) override;
    void DrawOpaque(C3DDevice* device) override;
    void DrawTranslucent(C3DDevice* device) override;
    float GetAlpha() const { return m_fAlpha; }
    DWORD GetFadeState() const { return m_dwFadeState; }
    // The fade advanced by whether the object hides the target now.
    void AdvanceFade(bool hiding, DWORD now);

protected:
    void SetSubsetStates(C3DDevice* device, const SGroundSubset& subset) override;

private:
    bool Hides(const D3DXVECTOR4& eye, const D3DXVECTOR4& target) const;

    float m_fAlpha = 1.0f;
    DWORD m_dwFadeTime = 0;
    DWORD m_dwFadeState = 0;
};

class CGroundWallObject : public CRyGroundObject {
public:
    bool Load(CGroundDeviceResource* ground, SGroundSwayState* sway, const SGroundObjectRecord& record,
              IFile& stream) override;
    int IsVisible(C3DDevice* device, float* depth) override;
    const D3DXPLANE& GetPlane() const { return m_plane; }
    const float* GetWallBox() const { return m_box; }

private:
    D3DXPLANE m_plane{0.0f, 0.0f, 0.0f, 0.0f};
    float m_box[6] = {};
};
