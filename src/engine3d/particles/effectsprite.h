// The effect sprite renderer: every flat primitive of the effect manager
// (camera-facing, rotated, axis-aligned and matrix quads, triangle strips,
// line lists, custom and nested items) goes through one dynamic vertex
// buffer filled front to back and discarded only when a request does not
// fit, with a cache of the current texture and blend mode so that runs of
// primitives with the same texture and blend change no state. With
// batching on (the default), consecutive quads of the same texture and blend
// mode are placed in world space here and drawn together as one indexed
// list when the state changes, another kind of primitive comes, the
// buffer's room is used up or the frame ends.
#pragma once

#include <vector>

#include "d3d9/d3d9.h"
#include "d3d9/d3dx9.h"
#include "engine3d/device/device.h"
#include "win32/windef.h"

class C3DDevice;
class CTextureSet;
struct CEffectCamera;

// A vertex of the buffer: position, ARGB colour, texture coordinates.
struct SEffectVertex {
    float x, y, z;
    D3DCOLOR colour;
    float u, v;
};
static_assert(sizeof(SEffectVertex) == 24, "effect vertices are 24 bytes");
inline constexpr DWORD kEffectVertexFVF = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;  // 0x142
inline constexpr UINT kEffectSpriteBufferBytes = 0x3000;

// Render item kinds.
enum EEffectItemKind : DWORD {
    EFFECT_ITEM_BILLBOARD = 0,
    EFFECT_ITEM_ROTATED_BILLBOARD = 1,
    EFFECT_ITEM_MATRIX_QUAD = 2,
    EFFECT_ITEM_AXIS_QUAD = 3,
    EFFECT_ITEM_TRIANGLE_STRIP = 4,
    EFFECT_ITEM_LINE_LIST = 5,
    EFFECT_ITEM_CUSTOM = 6,
    EFFECT_ITEM_NESTED = 7,
};

// The fields every render item starts with. Texture id: (texture-set number
// << 10) | texture number in the set.
struct SEffectRenderItem {
    DWORD kind = 0;
    WORD blendMode = 0;
    SHORT colourModifier = 0;
    WORD textureId = 0;
    BYTE textureSubIndex = 0;
    SEffectRenderItem* next = nullptr;
};

// Where parts and after-images send the render items they want drawn.
class IEffectDrawSink {
public:
    virtual ~IEffectDrawSink() = default;
    // depth 0 (near) to 1 (far).
    virtual void AddDrawItem(SEffectRenderItem* item, float depth, DWORD flags) = 0;
};

// Kinds 0 to 3.
struct SEffectQuadItem : SEffectRenderItem {
    D3DCOLOR colour = 0xFFFFFFFF;
    float width = 1.0f, height = 1.0f;
    float angle = 0.0f;  // kind 1
    float u0 = 0.0f, v0 = 0.0f, u1 = 1.0f, v1 = 1.0f;
    D3DXVECTOR4 position{0, 0, 0, 1};  // kinds 0 and 1
    D3DXMATRIX matrix;                 // kinds 2 and 3
};

// Kinds 4 and 5: vertices with a stride of 32 bytes, the first 24 of each
// being an SEffectVertex.
struct SEffectListVertex {
    SEffectVertex vertex;
    BYTE extra[8];
};
struct SEffectVertexListItem : SEffectRenderItem {
    D3DXMATRIX matrix;
    DWORD count = 0;
    const SEffectListVertex* vertices = nullptr;
};

class CEffectSpriteRenderer;
// Kind 6: a callback with a user value; the matrix is null when the item is
// drawn on its own.
using EffectItemCallback = void (*)(SEffectRenderItem* item, CEffectSpriteRenderer* renderer, void* user,
                                    const D3DXMATRIX* matrix);
struct SEffectCustomItem : SEffectRenderItem {
    EffectItemCallback callback = nullptr;
    void* user = nullptr;
};

// Kind 7: another item under a matrix.
struct SEffectNestedItem : SEffectRenderItem {
    SEffectRenderItem* item = nullptr;
    const D3DXMATRIX* matrix = nullptr;
};

// Per-vertex colour modifiers of custom draws (trails).
struct SEffectColourModifiers {
    D3DXVECTOR3 facing{0, 0, 0};
    D3DXVECTOR4 lightDirection{0, 0, 0, 1};
    D3DXVECTOR4 lightColour{0, 0, 0, 1};
    BYTE scale[4] = {255, 255, 255, 255};         // b, g, r, a
    BYTE secondScale[4] = {255, 255, 255, 255};   // b, g, r, a
    float ambient[4] = {1.0f, 1.0f, 1.0f, 1.0f};  // r, g, b, a

    // The colour of a vertex after modifier number (0 none; 1 scale; 2 lit
    // scale; 3 edge alpha); normal may be null.
    D3DCOLOR Apply(int modifier, D3DCOLOR colour, const D3DXVECTOR3* normal) const;
};

class CEffectSpriteRenderer : public CDXDeviceMemory {
public:
    CEffectSpriteRenderer();
    ~CEffectSpriteRenderer() override;
    CEffectSpriteRenderer(const CEffectSpriteRenderer&) = delete;
    CEffectSpriteRenderer& operator=(const CEffectSpriteRenderer&) = delete;

    // Keeps the device and the owner's texture sets (begin, end), makes the
    // buffer of bytes / 24 vertices and joins the device-memory list; 0 when
    // the buffer cannot be made.
    int Init(C3DDevice* device, CTextureSet* const* setsBegin, CTextureSet* const* setsEnd,
             UINT bytes = kEffectSpriteBufferBytes);
    // The owner's texture sets moved (its vector grew).
    void SetTextureSets(CTextureSet* const* setsBegin, CTextureSet* const* setsEnd)
    {
        m_pSetsBegin = setsBegin;
        m_pSetsEnd = setsEnd;
    }
    C3DDevice* GetDevice() const { return m_pDevice; }
    // Releases an old buffer and makes a new one (the reset hook); 1 on
    // success.
    int CreateBuffer(C3DDevice* device);
    void Shutdown();

    void OnLostDevice(C3DDevice* device) override;
    int OnResetDevice(C3DDevice* device) override;
    void OnDestroyDevice(C3DDevice* device) override;

    // 0 without a device or buffer; otherwise the next reservation discards
    // the buffer, the batch states are applied and the billboard follows the
    // camera's view.
    int BeginFrame(const CEffectCamera& camera);
    void EndFrame();

    // The next n vertices, locked; null when the lock fails.
    SEffectVertex* Reserve(UINT n);
    int BeginPrimitives(D3DPRIMITIVETYPE type, UINT vertices, UINT primitives);
    void AppendVertex(const D3DXVECTOR4& position, D3DCOLOR colour, float u, float v);
    void EndPrimitives();

    void SetTexture(int id, int subIndex);
    void EnableTexturing(BOOL enable);
    void SetBlendMode(int mode);
    void SetIdentityWorld();
    void SetBlendModeEntry(int mode, DWORD blendOp, DWORD source, DWORD destination);

    int DrawQuad(const SEffectQuadItem& item, const D3DXMATRIX& world);
    int DrawVertexList(const SEffectVertexListItem& item, D3DPRIMITIVETYPE type, UINT primitives,
                       const D3DXMATRIX& world);
    int DrawAxisQuad(const SEffectQuadItem& item, const D3DXMATRIX& matrix);
    // Kind table A (the item alone) and B (the item under an extra matrix).
    int Draw(SEffectRenderItem* item);
    int DrawTransformed(SEffectRenderItem* item, const D3DXMATRIX& m);

    SEffectColourModifiers& GetColourModifiers() { return m_modifiers; }
    const D3DXMATRIX& GetBillboard() const { return m_billboard; }
    IDirect3DVertexBuffer9* GetBuffer() const { return m_pBuffer; }
    UINT GetCapacity() const { return m_nCapacity; }
    UINT GetCursor() const { return m_nCursor; }
    int GetCachedBlendMode() const { return m_nBlendMode; }
    int GetCachedTextureId() const { return m_nTextureId; }
    // Whether consecutive quads of one texture and blend mode are joined
    // into one draw (on by default); off, each quad is a draw of its own
    // under its world matrix. Taken at the next BeginFrame.
    void SetBatching(bool on) { m_bBatchingWanted = on; }
    bool GetBatching() const { return m_bBatchingWanted; }
    // Quads waiting to be drawn together (vertices).
    UINT GetPendingVertices() const { return m_nPending; }

    // Draws the quads waiting to be drawn together.
    void Flush();

private:
    SEffectVertex* ReserveVertices(UINT n);
    void CreateQuadIndices(C3DDevice* device);
    void RunCallback(SEffectCustomItem& item, const D3DXMATRIX* m);
    void ReleaseBuffers();
    void Unlock();
    void DrawBatch(D3DPRIMITIVETYPE type, UINT first, UINT primitives);
    void BindTexture();
    int DrawBillboard(const SEffectQuadItem& item, const D3DXVECTOR4& position, bool rotated);

    SEffectColourModifiers m_modifiers;
    CTextureSet* const* m_pSetsBegin = nullptr;
    CTextureSet* const* m_pSetsEnd = nullptr;
    D3DXMATRIX m_billboard;
    C3DDevice* m_pDevice = nullptr;
    UINT m_nCapacity = 0;
    UINT m_nCursor = 0;
    IDirect3DVertexBuffer9* m_pBuffer = nullptr;
    int m_nTextureId = -1;
    int m_nTextureSub = -1;
    SHORT m_nBlendMode = 5;
    BOOL m_bTexturing = TRUE;
    SEffectVertex* m_pWrite = nullptr;
    SEffectVertex* m_pWriteEnd = nullptr;
    D3DPRIMITIVETYPE m_primitiveType = D3DPT_TRIANGLELIST;
    UINT m_nFirstVertex = 0;
    UINT m_nPrimitives = 0;
    DWORD m_blendTable[5][3];
    // Nested items that lead back to themselves stop here.
    static constexpr int kMaxNesting = 16;
    int m_nNesting = 0;
    // The joined quads: their world-space vertices until the flush, and the
    // index list of two triangles per quad that draws them.
    std::vector<SEffectVertex> m_pending;
    UINT m_nPending = 0;
    IDirect3DIndexBuffer9* m_pQuadIndices = nullptr;
    bool m_bBatching = false;
    bool m_bBatchingWanted = true;
};
