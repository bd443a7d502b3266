/*
 * Keeps 2D primitives in layered, doubly linked lists and updates, draws and hit-tests them
 * through Direct3D 9. Each layer opens with a sentinel node, so one chain holds all layers from
 * bottom to top. Changing a primitive or its list's placement only marks it dirty; Update then
 * writes screen-space vertices into a ring buffer, and Draw renders from that buffer, so Update
 * has to run first. Draw also records which primitives appeared, and the list's hit tests rely on
 * that record. The restore manager runs updates, releases and rebuilds over its registered lists.
 */
#include "draw2d/drawprimitive.h"

#include <algorithm>
#include <cstring>

// ---------------------------------------------------------------------------
// 16-bit rectangles

RECT Rect16ToRect(const RECT16& r) { return RECT{r.left, r.top, r.right, r.bottom}; }

BOOL IsRect16Empty(const RECT16& r) { return !(r.left < r.right && r.top < r.bottom); }

// Edges must fit 16 bits: 40000 would be stored as -25536.
void SetRect16FromRect(RECT16& out, const RECT& r)
{
    out.left = static_cast<SHORT>(r.left);
    out.top = static_cast<SHORT>(r.top);
    out.right = static_cast<SHORT>(r.right);
    out.bottom = static_cast<SHORT>(r.bottom);
}

void SetRectPosSize(RECT* out, int x, int y, int width, int height)
{
    out->left = x;
    out->top = y;
    out->right = x + width;
    out->bottom = y + height;
}

// ---------------------------------------------------------------------------
// Vertex buffer ring

IDirect3DVertexBuffer9* CVertexBufferSlot::Create(C3DDevice* device, UINT capacity, DWORD fvf, UINT stride)
{
    Drop();
    m_dwMode = 0;
    m_nOffset = 0;
    m_nLastLength = 0;
    m_nStride = stride;
    // The dynamic buffer comes first; if it is refused, mode 1 marks a managed one, which Write
    // locks at offset 0 each time because the discard and no-overwrite flags need a dynamic
    // buffer.
    m_pBuffer = device->CreateVertexBuffer(capacity, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, fvf, D3DPOOL_DEFAULT);
    if (!m_pBuffer) {
        m_dwMode = 1;
        m_pBuffer = device->CreateVertexBuffer(capacity, D3DUSAGE_WRITEONLY, fvf, D3DPOOL_MANAGED);
    }
    m_nCapacity = capacity;
    if (!m_pBuffer) {
        // Nothing to write into: the slot stays without a buffer.
        m_dwMode = kNoBuffer;
        m_nCapacity = m_nStride = 0;
    }
    return m_pBuffer;
}

// Places each write behind the last one until the buffer is full. With 3072 bytes and 96-byte
// quads the offsets run 0, 96, up to 2976, and the 33rd write starts again at 0. After true the
// caller must call Unlock.
bool CVertexBufferSlot::Write(UINT bytes, void** data)
{
    if (!m_pBuffer) return false;
    DWORD flags = 0;
    if (m_dwMode == 1) {
        m_nOffset = 0;
    } else {
        const UINT next = m_nOffset + m_nLastLength;
        if (bytes > 0 && next + bytes <= m_nCapacity) {
            m_nOffset = next;
            // Promises that earlier vertices, which the device may still be reading, stay
            // untouched, so the lock need not wait.
            flags = D3DLOCK_NOOVERWRITE;
        } else {
            m_nOffset = 0;
            flags = D3DLOCK_DISCARD;
        }
    }
    m_nLastLength = bytes;
    if (FAILED(LockVertexBuffer(m_pBuffer, m_nOffset, bytes, data, flags))) return false;
    // A lock of zero bytes covers the whole buffer, so the next write must find no room left and
    // discard.
    if (m_nLastLength == 0) m_nLastLength = m_nCapacity;
    return true;
}

void CVertexBufferSlot::Unlock()
{
    if (m_pBuffer) m_pBuffer->Unlock();
}

void CVertexBufferSlot::SetStream(C3DDevice* device, UINT stream)
{
    device->SetStreamSource(stream, m_pBuffer, m_nStride);
}

void CVertexBufferSlot::Drop()
{
    if (m_pBuffer) m_pBuffer->Release();
    m_pBuffer = nullptr;
    m_dwMode = kNoBuffer;
    m_nStride = m_nOffset = m_nLastLength = m_nCapacity = 0;
}

// ---------------------------------------------------------------------------
// Stage helpers

void SetLinearFilter(C3DDevice* device, BOOL on)
{
    const DWORD filter = on ? D3DTEXF_LINEAR : D3DTEXF_POINT;
    device->SetTextureFilter(0, filter, filter);
}

void SetClampAddress(C3DDevice* device) { device->SetTextureAddress(0, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP); }

void SetWrapAddress(C3DDevice* device) { device->SetTextureAddress(0, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP); }

void UseTextureFactor(C3DDevice* device, D3DCOLOR colour)
{
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_TFACTOR);
    device->SetTextureFactor(colour);
}

void UseDiffuseArgs(C3DDevice* device)
{
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
}

void UnbindTextureAndStream(C3DDevice* device)
{
    device->SetDeviceTexture(0, nullptr);
    device->SetStreamSource(0, nullptr, 0);
}

// ---------------------------------------------------------------------------
// CDrawPrimitive

int CDrawPrimitive::ResetLinks()
{
    m_pPrev = m_pNext = nullptr;
    m_pOwner = nullptr;
    return 0;
}

int CDrawPrimitive::Draw(C3DDevice*, const RECT&, const RECT&) { return 0; }

// A count of 0 marks storage owned by another object, which is never deleted here. The neighbours
// in a list are not relinked, so a primitive has to leave its list before its last release.
void CDrawPrimitive::Release()
{
    if (m_nRef > 1) {
        // Still shared: the other holders keep it where it is.
        --m_nRef;
        return;
    }
    if (m_nRef == 1) {
        m_nRef = 0;
        ReleaseDeviceObjects();
        delete this;
        return;
    }
    // A member of another object: detached, its owner keeps the storage.
    ReleaseDeviceObjects();
    m_dwId = 0;
    m_dwUser = 0;
    ResetLinks();
}

void CDrawPrimitive::Update(C3DDevice*, BOOL) {}

// Takes list coordinates, with right and bottom exclusive, so rectangles that share an edge never
// both claim a point.
BOOL CDrawPrimitive::HitTest(POINT local)
{
    if (IsRect16Empty(m_rect) || !m_pOwner) return FALSE;
    return local.x >= m_rect.left && local.x < m_rect.right && local.y >= m_rect.top && local.y < m_rect.bottom;
}

void CDrawPrimitive::SetRect(const RECT& rect)
{
    SetRect16FromRect(m_rect, rect);
    SetDirty(TRUE);
}

void CDrawPrimitive::SetRect(int x, int y, int width, int height)
{
    RECT r;
    SetRectPosSize(&r, x, y, width, height);
    SetRect16FromRect(m_rect, r);
    SetDirty(TRUE);
}

void CDrawPrimitive::MoveTo(int x, int y)
{
    const int width = m_rect.right - m_rect.left;
    const int height = m_rect.bottom - m_rect.top;
    RECT r;
    SetRectPosSize(&r, x, y, width, height);
    SetRect16FromRect(m_rect, r);
    SetDirty(TRUE);
}

void CDrawPrimitive::SetSize(int width, int height)
{
    m_rect.right = static_cast<SHORT>(m_rect.left + width);
    m_rect.bottom = static_cast<SHORT>(m_rect.top + height);
    SetDirty(TRUE);
}

// Without an owner the rectangle is taken as screen coordinates already.
RECT CDrawPrimitive::GetScreenRect() const
{
    RECT r = Rect16ToRect(m_rect);
    return m_pOwner ? m_pOwner->LocalToScreenRect(r) : r;
}

void CDrawPrimitive::SetBlendStates(C3DDevice* device) const
{
    device->SetAlphaBlendEnable(TRUE);
    device->SetBlendFunc(m_wSrcBlend, m_wDestBlend);
}

// ---------------------------------------------------------------------------
// CFlatTile

void CFlatTile::SetColours(const D3DCOLOR* colours)
{
    std::memcpy(m_colours, colours, sizeof m_colours);
    SetDirty(TRUE);
}

void CFlatTile::SetColour(D3DCOLOR colour)
{
    std::fill(std::begin(m_colours), std::end(m_colours), colour);
    SetDirty(TRUE);
}

void CFlatTile::SetAlpha(BYTE alpha)
{
    // Alpha 0x80 turns 0xFF102030 into 0x80102030.
    for (D3DCOLOR& c : m_colours) c = (c & 0x00FFFFFFu) | static_cast<D3DCOLOR>(alpha) << 24;
    SetDirty(TRUE);
}

void CFlatTile::SetRectColour(int x, int y, int width, int height, D3DCOLOR colour)
{
    CDrawPrimitive::SetRect(x, y, width, height);
    std::fill(std::begin(m_colours), std::end(m_colours), colour);
    SetDirty(TRUE);
}

void CFlatTile::SetRectColour(const RECT& rect, D3DCOLOR colour)
{
    SetRect16FromRect(m_rect, rect);
    std::fill(std::begin(m_colours), std::end(m_colours), colour);
    SetDirty(TRUE);
}

namespace {

// Has to match kFVF field for field: four floats and a colour make the 20 bytes of the stride.
struct TileVertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
};
static_assert(sizeof(TileVertex) == CFlatTile::kStride);

}  // namespace

// Writes the quad when the tile is dirty or has no buffer. A forced update drops the buffer first,
// which brings on the rewrite even for a tile that is not dirty. An empty rectangle returns early
// without clearing the dirty flag.
void CFlatTile::Update(C3DDevice* device, BOOL force)
{
    if (force && m_vertices.GetBuffer()) m_vertices.Drop();
    if (!IsDirty() && m_vertices.GetBuffer()) return;
    if (IsRect16Empty(m_rect)) return;
    if (!m_vertices.GetBuffer() && !m_vertices.Create(device, kBufferBytes, kFVF, kStride)) return;
    void* data = nullptr;
    if (m_vertices.Write(kQuadBytes, &data)) {
        // Screen positions are baked into the vertices, which is why moving the list or its origin
        // has to mark its tiles dirty.
        const RECT s = GetScreenRect();
        const float l = static_cast<float>(s.left), t = static_cast<float>(s.top);
        const float r = static_cast<float>(s.right), b = static_cast<float>(s.bottom);
        const TileVertex quad[4] = {
            {l, t, 1.0f, 1.0f, m_colours[0]},
            {r, t, 1.0f, 1.0f, m_colours[1]},
            {l, b, 1.0f, 1.0f, m_colours[2]},
            {r, b, 1.0f, 1.0f, m_colours[3]},
        };
        std::memcpy(data, quad, sizeof quad);
        m_vertices.Unlock();
    }
    SetDirty(FALSE);
}

int CFlatTile::Draw(C3DDevice* device, const RECT& listScreen, const RECT&)
{
    if (!m_vertices.GetBuffer()) return 0;
    if (m_pOwner) {
        // Tiles wholly outside the list's screen rectangle are skipped and report 0, so the list's
        // hit test passes them over too.
        const RECT mine = GetScreenRect();
        RECT both;
        if (!IntersectRect(&both, &mine, &listScreen)) return 0;
    }
    SetBlendStates(device);
    SetClampAddress(device);
    // SELECTARG2 takes the diffuse colour alone, as no texture is bound. It relies on the second
    // argument being diffuse, as SetRenderStates leaves it.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    device->SetFVF(kFVF);
    m_vertices.SetStream(device, 0);
    device->SetDeviceTexture(0, nullptr);
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, m_vertices.GetStartVertex(), 2);
    UnbindTextureAndStream(device);
    // The list sets its states once per draw, so the next primitive expects modulation back.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    return 1;
}

// ---------------------------------------------------------------------------
// CDrawPrimitiveLink

CDrawPrimitiveLink::CDrawPrimitiveLink(UINT layers) : m_nLayers(layers < 1 ? 1 : layers) { Reset(); }

// Frees only the sentinels, and only when they were allocated. Primitives still linked are not
// released, so RemoveAll has to come first.
CDrawPrimitiveLink::~CDrawPrimitiveLink()
{
    if (m_pSentinels != m_inlineSentinels) delete[] m_pSentinels;
    m_pSentinels = nullptr;
}

// Chains the bare sentinels, with two layers as sentinel 0, sentinel 1, end. It ignores primitives
// already linked, so the list has to be empty.
void CDrawPrimitiveLink::Reset()
{
    if (!m_pSentinels) m_pSentinels = m_nLayers <= kInlineLayers ? m_inlineSentinels : new CDrawPrimitive[m_nLayers];
    for (UINT i = 0; i < m_nLayers; ++i) {
        CDrawPrimitive& s = m_pSentinels[i];
        s.m_pPrev = i == 0 ? nullptr : &m_pSentinels[i - 1];
        s.m_pNext = i + 1 < m_nLayers ? &m_pSentinels[i + 1] : &m_end;
        s.m_pOwner = this;
    }
    m_end.m_pPrev = &m_pSentinels[m_nLayers - 1];
    m_end.m_pNext = nullptr;
    m_end.m_pOwner = this;
    m_nPrimitives = 0;
    m_nLayersInUse = 0;
}

void CDrawPrimitiveLink::Release()
{
    if (--m_nRef <= 0) delete this;
}

BOOL CDrawPrimitiveLink::IsSentinel(const CDrawPrimitive* node) const
{
    return node == &m_end || (node >= m_pSentinels && node < m_pSentinels + m_nLayers);
}

// Steps over the sentinels of higher layers and ends at the stop, so empty layers cost one step
// and unused ones none. Null gives null.
CDrawPrimitive* CDrawPrimitiveLink::Next(const CDrawPrimitive* node) const
{
    const CDrawPrimitive* stop = Stop();
    for (CDrawPrimitive* p = node ? node->m_pNext : nullptr; p && p != stop; p = p->m_pNext)
        if (!IsSentinel(p)) return p;
    return nullptr;
}

// Fetches the next primitive before the call, so the callback may remove or delete its own
// primitive but must leave the following one linked.
template <class Fn>
void CDrawPrimitiveLink::ForEach(Fn fn) const
{
    for (CDrawPrimitive* p = First(); p;) {
        CDrawPrimitive* next = Next(p);
        fn(p);
        p = next;
    }
}

void CDrawPrimitiveLink::ReleaseDeviceObjects()
{
    ForEach([](CDrawPrimitive* p) { p->ReleaseDeviceObjects(); });
}

void CDrawPrimitiveLink::RemoveAll(BOOL release)
{
    // The layers above the ones in use are bare sentinels, linked as Reset
    // links them: only the part below the stop is taken apart and linked
    // anew.
    CDrawPrimitive* const stop = Stop();
    for (CDrawPrimitive* p = m_pSentinels; p && p != stop;) {
        CDrawPrimitive* next = p->m_pNext;
        const bool sentinel = IsSentinel(p);
        // The links are cleared before the release, which may delete the primitive; the next node
        // was read beforehand.
        p->m_pPrev = p->m_pNext = nullptr;
        if (!sentinel) {
            p->m_pOwner = nullptr;
            if (release) p->Release();
        }
        p = next;
    }
    // Joins the layers that were in use to one another and to the first unused sentinel or the end
    // node, which still has a stale back link.
    for (UINT i = 0; i < m_nLayersInUse; ++i) {
        CDrawPrimitive& s = m_pSentinels[i];
        s.m_pPrev = i == 0 ? nullptr : &m_pSentinels[i - 1];
        s.m_pNext = Boundary(i + 1);
        s.m_pNext->m_pPrev = &s;
    }
    m_nPrimitives = 0;
    m_nLayersInUse = 0;
}

// A non-null p must be in this list: its owner is not checked, and the count drops regardless.
void CDrawPrimitiveLink::Remove(CDrawPrimitive* p, BOOL release)
{
    if (!p) return;
    if (p->m_pPrev) p->m_pPrev->m_pNext = p->m_pNext;
    if (p->m_pNext) p->m_pNext->m_pPrev = p->m_pPrev;
    p->m_pPrev = p->m_pNext = nullptr;
    p->m_pOwner = nullptr;
    if (release) p->Release();
    --m_nPrimitives;
    // The highest layers in use that are now empty are no longer walked.
    while (m_nLayersInUse > 0 && m_pSentinels[m_nLayersInUse - 1].m_pNext == Stop()) --m_nLayersInUse;
}

void CDrawPrimitiveLink::RemoveById(DWORD id, BOOL release)
{
    ForEach([&](CDrawPrimitive* p) {
        if (p->m_dwId == id) Remove(p, release);
    });
}

void CDrawPrimitiveLink::RemoveByMask(DWORD mask, BOOL release)
{
    ForEach([&](CDrawPrimitive* p) {
        // One shared bit is enough: id 6 goes with mask 2 or 4, while id 0 never matches.
        if (p->m_dwId & mask) Remove(p, release);
    });
}

// Adds at the end of the layer, so later primitives draw over earlier ones. p must not be linked
// anywhere, as its old links are overwritten, and no reference is added.
void CDrawPrimitiveLink::Insert(CDrawPrimitive* p, UINT layer)
{
    const UINT in = layer < m_nLayers - 1 ? layer : m_nLayers - 1;
    CDrawPrimitive* before = Boundary(in + 1);
    if (in >= m_nLayersInUse) m_nLayersInUse = in + 1;
    p->m_pPrev = before->m_pPrev;
    p->m_pNext = before;
    before->m_pPrev->m_pNext = p;
    before->m_pPrev = p;
    p->m_pOwner = this;
    ++m_nPrimitives;
}

void CDrawPrimitiveLink::SetRenderStates(C3DDevice* device)
{
    device->SetMultiSampleAntiAlias(FALSE);
    device->SetLighting(FALSE);
    device->SetZEnable(FALSE);
    device->SetZWriteEnable(FALSE);
    device->SetAlphaTestEnable(TRUE);
    device->SetAlphaBlendEnable(TRUE);
    device->SetFogEnable(FALSE);
    // The threshold is 16 / 255, so pixels with alpha below 16 are dropped.
    device->SetAlphaFunc(D3DCMP_GREATEREQUAL, 0.0627451f);
    device->SetCullMode(D3DCULL_NONE);
    device->SetTextureAddress(0, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP);
    device->SetTextureFilter(0, D3DTEXF_POINT, D3DTEXF_POINT);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
}

// Draws the bottom layer first, inside the screen rectangle cut to the back buffer and the clip.
// An early return leaves the drawn flags as they were.
void CDrawPrimitiveLink::Draw(C3DDevice* device)
{
    if (m_nPrimitives == 0) return;
    const D3DPRESENT_PARAMETERS& pp = device->GetPresentParameters();
    const RECT back{0, 0, static_cast<LONG>(pp.BackBufferWidth), static_cast<LONG>(pp.BackBufferHeight)};
    RECT r;
    if (!IntersectRect(&r, &m_screen, &back)) return;
    if (!IsRectEmpty(&m_clip)) {
        const RECT inside = r;
        if (!IntersectRect(&r, &inside, &m_clip)) return;
    }
    device->SetViewportAndCamera(static_cast<DWORD>(r.left), static_cast<DWORD>(r.top),
                                 static_cast<DWORD>(r.right - r.left), static_cast<DWORD>(r.bottom - r.top));
    SetRenderStates(device);
    if (BeginDeviceScene(device)) {
        const RECT visible = GetOriginRect();
        ForEach([&](CDrawPrimitive* p) {
            // Cleared first so that a hidden primitive, or one whose Draw returns 0, no longer
            // takes hits.
            p->SetFlag(CDrawPrimitive::FLAG_DRAWN, FALSE);
            if (p->IsVisible() && p->Draw(device, m_screen, visible)) p->SetFlag(CDrawPrimitive::FLAG_DRAWN, TRUE);
        });
        device->GetDevice()->EndScene();
    }
    device->SetMultiSampleAntiAlias(TRUE);
}

// Clearing the drawn flags means HitTest finds nothing until the next Draw.
void CDrawPrimitiveLink::Update(C3DDevice* device, BOOL force)
{
    ForEach([&](CDrawPrimitive* p) {
        p->SetFlag(CDrawPrimitive::FLAG_DRAWN, FALSE);
        p->Update(device, force);
    });
}

void CDrawPrimitiveLink::SetScreenRect(const RECT& rect)
{
    m_screen = rect;
    // The followers take the new size and every primitive is marked dirty,
    // in one walk over the chain.
    const int width = m_screen.right - m_screen.left, height = m_screen.bottom - m_screen.top;
    ForEach([&](CDrawPrimitive* p) {
        if (p->IsFollowSize()) p->SetSize(width, height);
        p->SetDirty(TRUE);
    });
}

// The visible part in list coordinates: origin (100, 0) with a 200 x 50 screen rectangle gives x
// from 100 to 300 and y from 0 to 50.
RECT CDrawPrimitiveLink::GetOriginRect() const
{
    RECT r;
    SetRectPosSize(&r, m_origin.x, m_origin.y, m_screen.right - m_screen.left, m_screen.bottom - m_screen.top);
    return r;
}

void CDrawPrimitiveLink::SetOrigin(const POINT* origin)
{
    const POINT now = origin ? *origin : POINT{0, 0};
    SetOriginXY(now.x, now.y);
}

void CDrawPrimitiveLink::SetOriginXY(int x, int y)
{
    const POINT old = m_origin;
    m_origin = POINT{x, y};
    // The primitives fixed to the view move with the origin (not at all when
    // it stays) and every primitive is marked dirty, in one walk.
    if (old.x == x && old.y == y) {
        MarkAllDirty();
        return;
    }
    ForEach([&](CDrawPrimitive* p) {
        // Moving by the same amount keeps the place on screen: left 10 becomes 110 when the origin
        // goes from 0 to 100.
        if (p->IsFollowOrigin()) p->MoveTo(p->m_rect.left - old.x + x, p->m_rect.top - old.y + y);
        p->SetDirty(TRUE);
    });
}

// With origin x 100 and screen left 40, local x 110 lands at 110 + 40 - 100 = 50.
POINT CDrawPrimitiveLink::LocalToScreenPoint(POINT p) const
{
    return POINT{p.x + m_screen.left - m_origin.x, p.y + m_screen.top - m_origin.y};
}

RECT CDrawPrimitiveLink::LocalToScreenRect(const RECT& r) const
{
    RECT out = r;
    OffsetRect(&out, m_screen.left - m_origin.x, m_screen.top - m_origin.y);
    return out;
}

RECT CDrawPrimitiveLink::ClientToLocalRect(const RECT& r) const
{
    RECT out = r;
    OffsetRect(&out, m_origin.x, m_origin.y);
    return out;
}

RECT CDrawPrimitiveLink::ScreenToClientRect(const RECT& r) const
{
    RECT out = r;
    OffsetRect(&out, -m_screen.left, -m_screen.top);
    return out;
}

void CDrawPrimitiveLink::MarkAllDirty()
{
    ForEach([](CDrawPrimitive* p) { p->SetDirty(TRUE); });
}

// Searches from the top down, so among equal ids the one drawn last wins.
CDrawPrimitive* CDrawPrimitiveLink::FindById(DWORD id) const
{
    for (CDrawPrimitive* p = Stop()->m_pPrev; p; p = p->m_pPrev)
        if (!IsSentinel(p) && p->m_dwId == id) return p;
    return nullptr;
}

// Runs against the drawing order, so the topmost primitive wins. Only those shown by the last Draw
// count, and a point outside the visible part misses at once.
CDrawPrimitive* CDrawPrimitiveLink::HitTest(POINT client) const
{
    const POINT local = AddOrigin(client);
    const RECT visible = GetOriginRect();
    if (!PtInRect(&visible, local)) return nullptr;
    for (CDrawPrimitive* p = Stop()->m_pPrev; p; p = p->m_pPrev) {
        if (IsSentinel(p)) continue;
        if (p->IsDrawn() && p->IsHitTestable() && p->HitTest(local)) return p;
    }
    return nullptr;
}

CDrawPrimitive* CDrawPrimitiveLink::HitTestScreen(POINT screen) const { return HitTest(ScreenToClientPoint(screen)); }

// Hidden primitives count as well, as no flag is tested. The union is built in list coordinates
// and shifted to client coordinates at the end.
RECT CDrawPrimitiveLink::GetBounds() const
{
    RECT16 all;
    ForEach([&](CDrawPrimitive* p) {
        const RECT16& r = p->m_rect;
        if (IsRect16Empty(all)) {
            all = r;
        } else {
            all.left = std::min(all.left, r.left);
            all.top = std::min(all.top, r.top);
            all.right = std::max(all.right, r.right);
            all.bottom = std::max(all.bottom, r.bottom);
        }
    });
    RECT out = Rect16ToRect(all);
    OffsetRect(&out, -m_origin.x, -m_origin.y);
    return out;
}

// The added reference belongs to the list and ends with a releasing removal; the returned pointer
// adds none of its own. The tile shows only after the next Update.
CFlatTile* CDrawPrimitiveLink::AddFlatTile(const RECT& local, UINT layer, D3DCOLOR colour)
{
    auto tile = new CFlatTile;
    tile->AddRef();
    Insert(tile, layer);
    tile->SetRectColour(local, colour);
    return tile;
}

// ---------------------------------------------------------------------------
// CRestoreManager

CRestoreManager::CRestoreManager() = default;

CRestoreManager::~CRestoreManager() = default;

CRestoreManager* GetRestoreManager() { return CCurrentRegistration<CRestoreManager>::Find(); }

void CRestoreManager::UpdateAll(C3DDevice* device)
{
    CDrawPrimitiveLink* key = nullptr;
    CDrawPrimitiveLink* list = nullptr;
    for (POSITION pos = m_lists.GetStartPosition(); pos;) {
        m_lists.GetNextAssoc(pos, key, list);
        list->Update(device, FALSE);
    }
}

// Marking comes before the forced update, so primitives that check only their dirty flag rebuild
// as well.
void CRestoreManager::RestoreAll(C3DDevice* device)
{
    CDrawPrimitiveLink* key = nullptr;
    CDrawPrimitiveLink* list = nullptr;
    for (POSITION pos = m_lists.GetStartPosition(); pos;) {
        m_lists.GetNextAssoc(pos, key, list);
        list->MarkAllDirty();
        list->Update(device, TRUE);
    }
}

// The counterpart of RestoreAll: buffers in the default pool have to be released before a device
// can be reset. The marks make a plain UpdateAll rebuild them too.
void CRestoreManager::InvalidateAll()
{
    CDrawPrimitiveLink* key = nullptr;
    CDrawPrimitiveLink* list = nullptr;
    for (POSITION pos = m_lists.GetStartPosition(); pos;) {
        m_lists.GetNextAssoc(pos, key, list);
        list->MarkAllDirty();
        list->ReleaseDeviceObjects();
    }
}
