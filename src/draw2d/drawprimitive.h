// 2D primitives and draw lists. Everything two-dimensional on screen is a
// reference-counted CDrawPrimitive with a 16-bit rectangle in local
// coordinates (client plus the list's origin); a CDrawPrimitiveLink chains
// its primitives in layers separated by sentinel primitives and draws them
// as one Direct3D scene with fixed 2D states, later layers and later
// insertions on top. CRestoreManager knows every live list, updates the
// dirty vertices once per frame and drops and rebuilds the vertex buffers
// around device loss.
#pragma once

#include "common/currentcontext.h"
#include "d3d9/d3d9.h"
#include "engine3d/device/device.h"
#include "mfc/collections.h"
#include "win32/windef.h"

class CDrawPrimitiveLink;

// The 16-bit rectangle of a primitive.
struct RECT16 {
    SHORT left = 0, top = 0, right = 0, bottom = 0;
};
// Each value sign-extended.
RECT Rect16ToRect(const RECT16& r);
// True unless left < right and top < bottom.
BOOL IsRect16Empty(const RECT16& r);
// Each value cut to 16 bits.
void SetRect16FromRect(RECT16& out, const RECT& r);
void SetRectPosSize(RECT* out, int x, int y, int width, int height);

// A primitive's small vertex buffer, written as a ring: appends with
// NOOVERWRITE, a DISCARD lock when the next write does not fit. A managed
// buffer (mode 1) is the fallback when no dynamic one can be made.
class CVertexBufferSlot {
public:
    static constexpr DWORD kNoBuffer = 0x7FFFFFFF;
    CVertexBufferSlot() = default;
    ~CVertexBufferSlot() { Drop(); }
    CVertexBufferSlot(const CVertexBufferSlot&) = delete;
    CVertexBufferSlot& operator=(const CVertexBufferSlot&) = delete;

    IDirect3DVertexBuffer9* Create(C3DDevice* device, UINT capacity, DWORD fvf, UINT stride);
    // Locks n bytes at the next place of the ring; false when the lock fails.
    bool Write(UINT bytes, void** data);
    void Unlock();
    UINT GetStartVertex() const { return m_nStride ? m_nOffset / m_nStride : 0; }
    void SetStream(C3DDevice* device, UINT stream);
    void Drop();

    IDirect3DVertexBuffer9* GetBuffer() const { return m_pBuffer; }
    DWORD GetMode() const { return m_dwMode; }
    UINT GetOffset() const { return m_nOffset; }
    UINT GetLastLength() const { return m_nLastLength; }
    UINT GetCapacity() const { return m_nCapacity; }

private:
    DWORD m_dwMode = kNoBuffer;
    UINT m_nStride = 0;
    UINT m_nOffset = 0;
    UINT m_nLastLength = 0;
    UINT m_nCapacity = 0;
    IDirect3DVertexBuffer9* m_pBuffer = nullptr;
};

// Stage 0 and sampler 0 helpers shared by the primitives' draws.
void SetLinearFilter(C3DDevice* device, BOOL on);
void SetClampAddress(C3DDevice* device);
void SetWrapAddress(C3DDevice* device);
void UseTextureFactor(C3DDevice* device, D3DCOLOR colour);
void UseDiffuseArgs(C3DDevice* device);
void UnbindTextureAndStream(C3DDevice* device);

class CDrawPrimitive {
public:
    enum : WORD {
        FLAG_VISIBLE = 0x0001,
        FLAG_HITTEST = 0x0002,
        FLAG_FOLLOW_SIZE = 0x0004,
        FLAG_FOLLOW_ORIGIN = 0x0008,  // fixed on screen while the list scrolls
        FLAG_SCALED = 0x0010,
        FLAG_DRAWN = 0x1000,
        FLAG_DIRTY = 0x2000,
    };

    CDrawPrimitive() = default;
    virtual ~CDrawPrimitive() = default;
    CDrawPrimitive(const CDrawPrimitive&) = delete;
    CDrawPrimitive& operator=(const CDrawPrimitive&) = delete;

    virtual int ResetLinks();
    // Issues the primitive; nonzero when it drew.
    virtual int Draw(C3DDevice* device, const RECT& listScreen, const RECT& visibleLocal);
    // A count that falls to 0 deletes the primitive (a factory primitive);
    // a member primitive (count 0) is detached from its list; a count above 1
    // is only decremented and the primitive keeps its place.
    virtual void Release();
    virtual void ReleaseDeviceObjects() {}
    virtual void SetTwoValues(DWORD, DWORD) {}
    virtual void Update(C3DDevice* device, BOOL force);
    virtual BOOL HitTest(POINT local);
    virtual void SetRect(const RECT& rect);
    virtual void SetRect(int x, int y, int width, int height);
    virtual void MoveTo(POINT point) { MoveTo(point.x, point.y); }
    virtual void MoveTo(int x, int y);
    virtual void Offset(int dx, int dy) { MoveTo(m_rect.left + dx, m_rect.top + dy); }
    virtual void Offset(POINT delta) { Offset(delta.x, delta.y); }
    virtual void SetSize(int width, int height);
    virtual D3DCOLOR GetColour() const { return 0; }
    virtual void SetColours(const D3DCOLOR*) {}
    virtual void SetColour(D3DCOLOR) {}
    virtual void SetAlpha(BYTE) {}

    void AddRef() { ++m_nRef; }
    WORD GetRefCount() const { return m_nRef; }
    void SetFlag(WORD bits, BOOL on) { m_wFlags = on ? (m_wFlags | bits) : (m_wFlags & ~bits); }
    BOOL TestFlag(WORD bits) const { return (m_wFlags & bits) != 0; }
    WORD GetFlags() const { return m_wFlags; }
    void SetVisible(BOOL on) { SetFlag(FLAG_VISIBLE, on); }
    void SetHitTestable(BOOL on) { SetFlag(FLAG_HITTEST, on); }
    void SetFollowSize(BOOL on) { SetFlag(FLAG_FOLLOW_SIZE, on); }
    void SetFollowOrigin(BOOL on) { SetFlag(FLAG_FOLLOW_ORIGIN, on); }
    void SetScaled(BOOL on) { SetFlag(FLAG_SCALED, on); }
    void SetDirty(BOOL on) { SetFlag(FLAG_DIRTY, on); }
    BOOL IsVisible() const { return TestFlag(FLAG_VISIBLE); }
    BOOL IsHitTestable() const { return TestFlag(FLAG_HITTEST); }
    BOOL IsFollowSize() const { return TestFlag(FLAG_FOLLOW_SIZE); }
    BOOL IsFollowOrigin() const { return TestFlag(FLAG_FOLLOW_ORIGIN); }
    BOOL IsDrawn() const { return TestFlag(FLAG_DRAWN); }
    BOOL IsDirty() const { return TestFlag(FLAG_DIRTY); }

    RECT GetRect() const { return Rect16ToRect(m_rect); }
    // The rectangle in screen coordinates when the primitive is in a list.
    RECT GetScreenRect() const;
    void SetBlendStates(C3DDevice* device) const;
    void SetBlend(WORD source, WORD destination) { m_wSrcBlend = source, m_wDestBlend = destination; }

    DWORD GetId() const { return m_dwId; }
    void SetId(DWORD id) { m_dwId = id; }
    DWORD GetUserValue() const { return m_dwUser; }
    void SetUserValue(DWORD value) { m_dwUser = value; }
    CDrawPrimitive* GetPrev() const { return m_pPrev; }
    CDrawPrimitive* GetNext() const { return m_pNext; }
    CDrawPrimitiveLink* GetOwner() const { return m_pOwner; }

protected:
    friend class CDrawPrimitiveLink;
    WORD m_nRef = 0;
    WORD m_wFlags = FLAG_VISIBLE | FLAG_HITTEST;
    RECT16 m_rect;
    DWORD m_dwId = 0;
    DWORD m_dwUser = 0;
    WORD m_wSrcBlend = D3DBLEND_SRCALPHA;
    WORD m_wDestBlend = D3DBLEND_INVSRCALPHA;
    CDrawPrimitive* m_pPrev = nullptr;
    CDrawPrimitive* m_pNext = nullptr;
    CDrawPrimitiveLink* m_pOwner = nullptr;
};

// A quad of four corner colours with its own vertex buffer: the base of
// every concrete primitive but the image font.
class CFlatTile : public CDrawPrimitive {
public:
    static constexpr DWORD kFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
    static constexpr UINT kStride = 20;
    static constexpr UINT kQuadBytes = 80;
    static constexpr UINT kBufferBytes = 160;

    int Draw(C3DDevice* device, const RECT& listScreen, const RECT& visibleLocal) override;
    void ReleaseDeviceObjects() override { m_vertices.Drop(); }
    void Update(C3DDevice* device, BOOL force) override;
    D3DCOLOR GetColour() const override { return m_colours[0]; }
    void SetColours(const D3DCOLOR* colours) override;
    void SetColour(D3DCOLOR colour) override;
    void SetAlpha(BYTE alpha) override;
    void SetRectColour(int x, int y, int width, int height, D3DCOLOR colour);
    void SetRectColour(const RECT& rect, D3DCOLOR colour);
    const D3DCOLOR* GetColours() const { return m_colours; }
    CVertexBufferSlot& GetVertexSlot() { return m_vertices; }

protected:
    D3DCOLOR m_colours[4] = {0, 0, 0, 0};  // top-left, top-right, bottom-left, bottom-right
    CVertexBufferSlot m_vertices;
};

class CDrawPrimitiveLink {
public:
    explicit CDrawPrimitiveLink(UINT layers);
    virtual ~CDrawPrimitiveLink();
    CDrawPrimitiveLink(const CDrawPrimitiveLink&) = delete;
    CDrawPrimitiveLink& operator=(const CDrawPrimitiveLink&) = delete;

    virtual void Reset();
    virtual void Release();
    virtual void ReleaseDeviceObjects();
    virtual void RemoveAll(BOOL release);
    virtual void Remove(CDrawPrimitive* primitive, BOOL release);
    virtual void RemoveById(DWORD id, BOOL release);
    virtual void RemoveByMask(DWORD mask, BOOL release);
    virtual void Insert(CDrawPrimitive* primitive, UINT layer);
    virtual void SetRenderStates(C3DDevice* device);
    virtual void Draw(C3DDevice* device);
    virtual void Update(C3DDevice* device, BOOL force);

    void AddRef() { ++m_nRef; }
    void SetScreenRect(const RECT& rect);
    const RECT& GetScreenRect() const { return m_screen; }
    void SetClipRect(const RECT& rect) { m_clip = rect; }
    const RECT& GetClipRect() const { return m_clip; }
    // The visible part in local coordinates.
    RECT GetOriginRect() const;
    void SetOrigin(const POINT* origin);
    void SetOriginXY(int x, int y);
    POINT GetOrigin() const { return m_origin; }
    POINT LocalToScreenPoint(POINT p) const;
    RECT LocalToScreenRect(const RECT& r) const;
    POINT AddOrigin(POINT p) const { return POINT{p.x + m_origin.x, p.y + m_origin.y}; }
    RECT ClientToLocalRect(const RECT& r) const;
    POINT ScreenToClientPoint(POINT p) const { return POINT{p.x - m_screen.left, p.y - m_screen.top}; }
    RECT ScreenToClientRect(const RECT& r) const;
    void MarkAllDirty();
    CDrawPrimitive* FindById(DWORD id) const;
    CDrawPrimitive* HitTest(POINT client) const;
    CDrawPrimitive* HitTestScreen(POINT screen) const;
    RECT GetBounds() const;
    CFlatTile* AddFlatTile(const RECT& local, UINT layer, D3DCOLOR colour);

    BOOL IsSentinel(const CDrawPrimitive* node) const;
    UINT GetLayerCount() const { return m_nLayers; }
    int GetPrimitiveCount() const { return m_nPrimitives; }
    // The first primitive of the chain (sentinels skipped), null when none;
    // Next walks on.
    CDrawPrimitive* First() const { return m_nLayersInUse ? Next(m_pSentinels) : nullptr; }
    CDrawPrimitive* Next(const CDrawPrimitive* node) const;

private:
    // The node that opens layer i: its sentinel, or the end after the last.
    CDrawPrimitive* Boundary(UINT i) { return i < m_nLayers ? &m_pSentinels[i] : &m_end; }
    const CDrawPrimitive* Boundary(UINT i) const { return i < m_nLayers ? &m_pSentinels[i] : &m_end; }
    // Where the walks stop: the boundary above the highest layer in use.
    CDrawPrimitive* Stop() { return Boundary(m_nLayersInUse); }
    const CDrawPrimitive* Stop() const { return Boundary(m_nLayersInUse); }
    template <class Fn>
    void ForEach(Fn fn) const;

    // The layers' sentinels of a list of up to 16 layers (every window's
    // list) lie in the list itself; more layers take an array of their own.
    static constexpr UINT kInlineLayers = 16;

    int m_nRef = 0;
    int m_nPrimitives = 0;
    UINT m_nLayers;
    // Layers 0 to m_nLayersInUse - 1 may hold primitives, the ones above
    // hold none: most lists use a few low layers, and every walk over the
    // chain ends at the highest one in use instead of stepping over the
    // sentinels of all the empty layers above it.
    UINT m_nLayersInUse = 0;
    RECT m_clip{};
    RECT m_screen{};
    POINT m_origin{};
    CDrawPrimitive* m_pSentinels = nullptr;
    CDrawPrimitive m_end;
    CDrawPrimitive m_inlineSentinels[kInlineLayers];
};

// Knows every live draw list; one, a member of the application object.
class CRestoreManager : public CDXDeviceMemory {
public:
    CRestoreManager();
    ~CRestoreManager() override;

    void Register(CDrawPrimitiveLink* list) { m_lists.SetAt(list, list); }
    void Unregister(CDrawPrimitiveLink* list) { m_lists.RemoveKey(list); }
    // Every frame, before rendering: the dirty vertices of every list.
    void UpdateAll(C3DDevice* device);
    // After a device reset: every vertex buffer made again.
    void RestoreAll(C3DDevice* device);
    // Device lost or gone: every vertex buffer dropped.
    void InvalidateAll();
    INT_PTR GetListCount() const { return m_lists.GetCount(); }

    void OnLostDevice(C3DDevice*) override { InvalidateAll(); }
    int OnResetDevice(C3DDevice* device) override
    {
        RestoreAll(device);
        return TRUE;
    }
    void OnDestroyDevice(C3DDevice*) override { InvalidateAll(); }

private:
    CTypedPtrMap<CMapPtrToPtr, CDrawPrimitiveLink*, CDrawPrimitiveLink*> m_lists{10};
    // Last: GetRestoreManager answers this manager while its members live.
    CCurrentRegistration<CRestoreManager> m_current{this};
};
// The application's restore manager (null before it is made).
CRestoreManager* GetRestoreManager();
