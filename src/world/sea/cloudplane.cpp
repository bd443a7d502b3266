/*
 * Moves curved cloud grids through fading, scrolling and view culling, and draws them. Update
 * advances a plane's fade, scroll and origin; the renderer's FillVertices then calls IsVisible
 * before the plane's own FillVertices, which reads the flag that test leaves behind. Planes that
 * wrote vertices lie packed at the front of one dynamic buffer, and Render and RenderMask draw
 * just that many. GetRayOpacity works from the same heights, edge fade and triangle split as the
 * drawn grid, without touching the buffers. Two-component horizontal vectors hold (z, x), in that
 * order.
 */
#include "world/sea/cloudplane.h"

#include <algorithm>
#include <cmath>

#include "data/datafile.h"
#include "engine3d/core/camera.h"
#include "engine3d/core/frustum.h"
#include "engine3d/core/geometry.h"
#include "engine3d/resources/textureset.h"
#include "world/sea/cloudlighting.h"

namespace {

// The set is found by its type id, so a null resource or one that yields no texture set gives null
// instead of a bad cast.
IDirect3DTexture9* TextureOf(C3DResource* resource)
{
    auto* set = resource ? static_cast<CTextureSet*>(resource->QueryType(CTextureSet::GetClassTypeID())) : nullptr;
    return set ? set->GetTexture(0) : nullptr;
}

}  // namespace

// ---- CCloudPlane -------------------------------------------------------------------

void CCloudPlane::Init(const SCloudPlaneParams& params)
{
    // Zero means no far distance has been seen yet: Update then takes the first one without
    // scaling, and LayerHeight stays flat.
    m_fReferenceFar = 0.0f;
    m_bFollows = params.followsCamera;
    // At least one cell keeps the division below defined. At 128 cells the grid has 129 * 129 =
    // 16641 vertices, within reach of a 16-bit index.
    m_nCells = std::min(std::max<DWORD>(params.cells, 1), kMaxCells);
    m_fCellSize = params.extent / static_cast<float>(m_nCells);
    m_originFirst = params.originFirst;
    m_originSecond = params.originSecond;
    m_fRepeat = params.repeat;
    m_scrollFirst = m_scrollSecond = 0.0f;
    m_state = OFF;
    m_fAlpha = 0.0f;
    m_bVisible = FALSE;
}

// A plane caught while fading out keeps its alpha and turns round from there, so the reversal
// shows no jump; only one that is off starts from 0.
void CCloudPlane::Show(bool atOnce)
{
    if (atOnce) {
        m_state = SHOWN;
        m_fAlpha = 1.0f;
        return;
    }
    if (m_state == SHOWN) return;
    if (m_state == OFF) m_fAlpha = 0.0f;
    m_state = FADING_IN;
}

// Mirrors Show: the fade starts from 1 for a shown plane, or from whatever alpha an unfinished
// fade-in had reached.
void CCloudPlane::Hide(bool atOnce)
{
    if (atOnce) {
        m_state = OFF;
        m_fAlpha = 0.0f;
        return;
    }
    if (m_state == OFF) return;
    if (m_state == SHOWN) m_fAlpha = 1.0f;
    m_state = FADING_OUT;
}

// Fades move by 0.2 per unit of dt, so a full one takes 5 units. Only fading out waits for
// fadingAllowed; until then the alpha is held. The height is stored even for a plane that is off,
// while scroll and origin stand still.
void CCloudPlane::Update(const CCamera* camera, const D3DXVECTOR2& step, float dt, bool fadingAllowed, float height)
{
    m_fHeight = height;
    if (m_state == FADING_IN) {
        m_fAlpha += dt * 0.2f;
        if (m_fAlpha >= 1.0f) {
            m_state = SHOWN;
            m_fAlpha = 1.0f;
        }
    } else if (m_state == FADING_OUT && fadingAllowed) {
        m_fAlpha -= dt * 0.2f;
        if (m_fAlpha <= 0.0f) {
            m_state = OFF;
            m_fAlpha = 0.0f;
            m_scrollFirst = m_scrollSecond = 0.0f;
        }
    }
    if (m_state == OFF) return;
    m_scrollFirst -= step.x;
    m_scrollSecond -= step.y;
    // Held in (-1, 0]: whole turns change nothing of a wrapped texture.
    m_scrollFirst -= std::floor(m_scrollFirst);
    m_scrollSecond -= std::floor(m_scrollSecond);
    // floor leaves a value in [0, 1), which this moves to the negative side: -1.2 becomes 0.8 and
    // then -0.2.
    if (m_scrollFirst > 0.0f) m_scrollFirst -= 1.0f;
    if (m_scrollSecond > 0.0f) m_scrollSecond -= 1.0f;
    if (!camera || !m_bFollows) return;
    const float far = camera->GetFar();
    if (m_fReferenceFar == 0.0f) m_fReferenceFar = far;
    // The grid grows with the view distance while its cell count stays: a far distance going from
    // 1000 to 1500 makes each cell 1.5 times as wide.
    if (far != m_fReferenceFar) m_fCellSize *= far / m_fReferenceFar;
    m_fReferenceFar = far;
    // The origin is a corner, so it lies half a side back from the eye; the opaque middle of the
    // grid then stays over the viewer.
    const float half = static_cast<float>(m_nCells) * m_fCellSize * 0.5f;
    m_originFirst = camera->GetEye().z - half;
    m_originSecond = camera->GetEye().x - half;
}

// A paraboloid around the eye, highest at offset 0 with t + m_fHeight. With a far distance of 1000
// and a height of 200, r is 900 and t is 108: the top is 308, at offset 900 about 51 is left, and
// 0 is met near 986, just inside the far distance. Beyond that it goes negative.
float CCloudPlane::LayerHeight(float offsetFirst, float offsetSecond) const
{
    const float r = m_fReferenceFar * 0.9f;
    // Planes that do not follow the camera never get a reference far distance and come out flat
    // here, which also avoids dividing by zero.
    if (!(r > 0.0f)) return m_fHeight;
    const float t = r * 0.12f;
    return t + m_fHeight -
           (offsetFirst * offsetFirst + offsetSecond * offsetSecond) * (m_fHeight / t + 1.0f) * (0.1f / r);
}

// Opaque while the squared distance from the middle, in half sides, is at most 1/3, then falling
// to 0 at distance 1. With 16 cells, row 8 and column 14 give b = 0.75, e = 0.5625 and a fade of
// about 0.656. The plane's alpha counts only during a fade, as a shown plane has 1.
float CCloudPlane::EdgeFade(DWORD row, DWORD column) const
{
    const float c = static_cast<float>(m_nCells);
    const float a = 2.0f * (static_cast<float>(row) / c - 0.5f);
    const float b = 2.0f * (static_cast<float>(column) / c - 0.5f);
    const float e = std::min(a * a + b * b, 1.0f);
    const float f = std::min((1.0f - e) * 1.5f, 1.0f);
    return (m_state == FADING_IN || m_state == FADING_OUT) ? f * m_fAlpha : f;
}

// The box reaches from height 0 to the layer's top, over the whole grid. The result is kept
// because FillVertices refuses to write without it.
bool CCloudPlane::IsVisible(const CViewFrustum& frustum)
{
    const float side = static_cast<float>(m_nCells) * m_fCellSize;
    const float t = m_fReferenceFar * 0.9f * 0.12f;
    const D3DXVECTOR4 low(m_originSecond, 0.0f, m_originFirst, 1.0f);
    const D3DXVECTOR4 high(m_originSecond + side, t + m_fHeight, m_originFirst + side, 1.0f);
    m_bVisible = frustum.IsWorldBoxVisible(low, high) ? TRUE : FALSE;
    return m_bVisible != 0;
}

// Writes the full grid row by row, transparent corners included, since the shared index strip
// expects each vertex. When no alpha byte is above 0 it returns false, and the caller may
// overwrite the same space with the next plane.
bool CCloudPlane::FillVertices(const D3DXVECTOR2& eye, const SCloudLighting& lighting, SVertex* out)
{
    if (m_state == OFF || !m_bVisible || !out) return false;
    const D3DXVECTOR4 colour = lighting.PlaneColour();
    const DWORD n = m_nCells;
    const float fn = static_cast<float>(n);
    bool any = false;
    for (DWORD i = 0; i <= n; ++i) {
        for (DWORD j = 0; j <= n; ++j) {
            const float first = static_cast<float>(i) * m_fCellSize + m_originFirst;
            const float second = static_cast<float>(j) * m_fCellSize + m_originSecond;
            SVertex& v = out[i * (n + 1) + j];
            v.x = second;
            v.y = LayerHeight(first - eye.x, second - eye.y);
            v.z = first;
            // The scroll is added before the repeat, so it counts in grid widths: a scroll of -0.5
            // with a repeat of 4 shifts the texture by two tiles.
            v.u = (static_cast<float>(j) / fn + m_scrollSecond) * m_fRepeat;
            v.v = (static_cast<float>(i) / fn + m_scrollFirst) * m_fRepeat;
            const auto alpha = static_cast<DWORD>(EdgeFade(i, j) * 255.0f) & 0xFFu;
            any = any || alpha != 0;
            SetColorFromFloats(v.diffuse, colour.x, colour.y, colour.z, 0.0f);
            v.diffuse = (v.diffuse & 0x00FFFFFFu) | (alpha << 24);
        }
    }
    if (!any) m_bVisible = FALSE;
    return any;
}

// With an origin of -800 and 16 cells of 100, coordinate 250 gives cell 10, and the far border at
// 800 gives 16, held to 15. The limits are tested on the float, so a huge value never reaches the
// integer cast.
int CCloudPlane::CellOf(float coordinate, float origin) const
{
    if (!(m_fCellSize > 0.0f)) return 0;
    const int n = static_cast<int>(m_nCells);
    const float cell = std::floor((coordinate - origin) / m_fCellSize);
    // Outside the grid (or not a number): the nearest border cell.
    if (!(cell >= 0.0f)) return 0;
    return cell >= static_cast<float>(n - 1) ? n - 1 : static_cast<int>(cell);
}

// The layer is shaped around the start S as if the eye stood there, so S should be the eye for the
// answer to match the drawn layer. The first triangle hit decides: hit and opacity are written
// even when it is fully transparent and the result is false. Without an opacity pointer, a hit
// alone gives true.
bool CCloudPlane::GetRayOpacity(const D3DXVECTOR4& S, const D3DXVECTOR4& E, D3DXVECTOR4* hit, float* opacity) const
{
    if (m_state == OFF || !(m_fCellSize > 0.0f)) return false;
    const float side = static_cast<float>(m_nCells) * m_fCellSize;
    const D3DXVECTOR2 s2(S.z, S.x), d2(E.z - S.z, E.x - S.x);
    const D3DXVECTOR2 low(m_originFirst, m_originSecond), high(m_originFirst + side, m_originSecond + side);
    if (!geometry::SegmentTouchesRect(s2, d2, low, high)) return false;
    if (LayerHeight(E.z - S.z, E.x - S.x) > E.y) return false;

    // The part of the horizontal path inside the grid (entry from outside
    // starts at the border).
    float t0 = 0.0f, t1 = 1.0f;
    const float p0[2] = {s2.x, s2.y}, dd[2] = {d2.x, d2.y}, lo[2] = {low.x, low.y}, hi[2] = {high.x, high.y};
    // Each axis narrows [t0, t1] to the part between its two borders. An axis without movement is
    // skipped, as the rectangle test above has already covered it.
    for (int a = 0; a < 2; ++a) {
        if (dd[a] == 0.0f) continue;
        float ta = (lo[a] - p0[a]) / dd[a], tb = (hi[a] - p0[a]) / dd[a];
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
    }
    if (t0 > t1) return false;
    const int n = static_cast<int>(m_nCells);
    int row = CellOf(s2.x + d2.x * t0, m_originFirst);
    int column = CellOf(s2.y + d2.y * t0, m_originSecond);
    const int endRow = CellOf(s2.x + d2.x * t1, m_originFirst);
    const int endColumn = CellOf(s2.y + d2.y * t1, m_originSecond);
    const int stepRow = d2.x > 0.0f ? 1 : (d2.x < 0.0f ? -1 : 0);
    const int stepColumn = d2.y > 0.0f ? 1 : (d2.y < 0.0f ? -1 : 0);

    const D3DXVECTOR3 O(S.x, S.y, S.z), P(E.x, E.y, E.z);
    auto corner = [&](int i, int j) {
        const float first = static_cast<float>(i) * m_fCellSize + m_originFirst;
        const float second = static_cast<float>(j) * m_fCellSize + m_originSecond;
        return D3DXVECTOR3(second, LayerHeight(first - S.z, second - S.x), first);
    };
    auto testCell = [&](int i, int j) {
        int tri[2][3][2];
        // The diagonal changes with the row's parity because the index strip runs forwards along
        // even rows and backwards along odd ones. Both must change together, or the tested surface
        // differs from the drawn one.
        if (i % 2 == 0) {
            const int a[2][3][2] = {{{i, j}, {i + 1, j}, {i, j + 1}}, {{i, j + 1}, {i + 1, j}, {i + 1, j + 1}}};
            std::copy(&a[0][0][0], &a[0][0][0] + 12, &tri[0][0][0]);
        } else {
            const int a[2][3][2] = {{{i, j}, {i + 1, j}, {i + 1, j + 1}}, {{i, j}, {i + 1, j + 1}, {i, j + 1}}};
            std::copy(&a[0][0][0], &a[0][0][0] + 12, &tri[0][0][0]);
        }
        for (auto& t : tri) {
            const D3DXVECTOR3 A = corner(t[0][0], t[0][1]), B = corner(t[1][0], t[1][1]), C = corner(t[2][0], t[2][1]);
            D3DXVECTOR4 point;
            float b1 = 0.0f, b2 = 0.0f;
            if (!geometry::IntersectSegmentTriangleEx(O, P, A, B, C, &point, nullptr, &b1, &b2)) continue;
            float value = 0.0f;
            // A triangle without area has no usable weights, so its opacity stays 0; otherwise the
            // corner fades are blended by the weights of the hit point.
            if (geometry::TriangleArea(A, B, C) > 0.0f) {
                const auto fade = [&](int k) {
                    return EdgeFade(static_cast<DWORD>(t[k][0]), static_cast<DWORD>(t[k][1]));
                };
                value = (1.0f - b1 - b2) * fade(0) + b1 * fade(1) + b2 * fade(2);
            }
            if (hit) *hit = point;
            if (opacity) *opacity = value;
            return true;
        }
        return false;
    };
    // Step to the neighbouring cell whose border the path meets first.
    for (int guard = 0; guard <= 2 * n + 2; ++guard) {
        if (testCell(row, column)) return opacity ? *opacity > 0.0f : true;
        if (row == endRow && column == endColumn) break;
        // Real crossings lie at about 1 or less, so 2 marks an axis with no border left to cross;
        // when both keep it, the walk ends.
        float tr = 2.0f, tc = 2.0f;
        if (stepRow != 0 && row != endRow) {
            // Moving up, the next border is the cell's far side, row + 1; moving down, it is the
            // cell's own lower side.
            const float border = m_originFirst + static_cast<float>(row + (stepRow > 0 ? 1 : 0)) * m_fCellSize;
            tr = (border - s2.x) / d2.x;
        }
        if (stepColumn != 0 && column != endColumn) {
            const float border = m_originSecond + static_cast<float>(column + (stepColumn > 0 ? 1 : 0)) * m_fCellSize;
            tc = (border - s2.y) / d2.y;
        }
        if (tr > 1.5f && tc > 1.5f) break;
        if (tr <= tc)
            row += stepRow;
        else
            column += stepColumn;
        if (row < 0 || row >= n || column < 0 || column >= n) break;
    }
    return false;
}

// ---- CCloudPlaneRenderer -------------------------------------------------------------

CCloudPlaneRenderer::~CCloudPlaneRenderer()
{
    ReleaseBuffers();
    if (m_pTexture) m_pTexture->Release();
    m_pTexture = nullptr;
}

void CCloudPlaneRenderer::ReleaseBuffers()
{
    if (m_pVertices) m_pVertices->Release();
    if (m_pIndices) m_pIndices->Release();
    m_pVertices = nullptr;
    m_pIndices = nullptr;
}

// The planes and the lighting are borrowed and must outlive their use here; only the buffers and
// the texture are released by this class. Null planes are dropped. The first plane sets the grid
// size for all, and FillVertices passes over planes with another cell count.
bool CCloudPlaneRenderer::Create(C3DDevice* device, CTextureCreator* creator, const SCloudLighting* lighting,
                                 const std::string& path, const std::vector<CCloudPlane*>& planes)
{
    ReleaseBuffers();
    if (m_pTexture) m_pTexture->Release();
    m_pTexture = nullptr;
    m_planes.clear();
    m_nWritten = 0;
    m_pDevice = device;
    for (CCloudPlane* plane : planes)
        if (plane) m_planes.push_back(plane);
    if (m_planes.empty()) return true;
    m_pLighting = lighting;
    m_nCells = m_planes.front()->GetCells();
    if (!creator) return false;
    CDiskFile file;
    if (!file.Open(path)) return false;
    m_pTexture = creator->CreateFromFile(file);
    file.Close();
    if (!m_pTexture) return false;
    return CreateBuffers(device);
}

// The vertex buffer has room for all planes at once, while a single index strip serves each of
// them. Both lie in the default pool, so they must be released before a device reset and built
// again after it.
bool CCloudPlaneRenderer::CreateBuffers(C3DDevice* device)
{
    ReleaseBuffers();
    if (device) m_pDevice = device;
    if (!m_pDevice || m_planes.empty()) return false;
    const DWORD n = m_nCells;
    const UINT vertices = static_cast<UINT>(m_planes.size()) * (n + 1) * (n + 1);
    m_pVertices =
        m_pDevice->CreateVertexBuffer(vertices * sizeof(CCloudPlane::SVertex), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
                                      D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1, D3DPOOL_DEFAULT);
    const UINT indices = 2 * n * (n + 1);
    m_pIndices =
        m_pDevice->CreateIndexBuffer(indices * sizeof(WORD), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT);
    void* data = nullptr;
    if (!m_pVertices || !m_pIndices || FAILED(m_pIndices->Lock(0, 0, &data, 0)) || !data) {
        ReleaseBuffers();
        return false;
    }
    auto* out = static_cast<WORD*>(data);
    auto index = [n](DWORD i, DWORD j) { return static_cast<WORD>(i * (n + 1) + j); };
    // The strip snakes through the grid, so each row starts on the index the last one ended with,
    // and the repeat gives two triangles without area. For n = 2 the indices are 0 3 1 4 2 5, then
    // 5 8 4 7 3 6: 12 indices and 10 triangles, 8 of them real.
    for (DWORD e = 0; e < n; e += 2) {
        for (DWORD j = 0; j <= n; ++j) {
            *out++ = index(e, j);
            *out++ = index(e + 1, j);
        }
        if (e + 1 < n) {
            // The test comes before the decrement because an unsigned j cannot drop below 0 to end
            // the loop.
            for (DWORD j = n + 1; j-- > 0;) {
                *out++ = index(e + 1, j);
                *out++ = index(e + 2, j);
            }
        }
    }
    m_pIndices->Unlock();
    return true;
}

// Must run before Render, which draws the m_nWritten planes counted here. The buffer is locked
// only when the first visible plane turns up, and a plane that declines leaves its slot to the
// next.
void CCloudPlaneRenderer::FillVertices(C3DDevice* device)
{
    m_nWritten = 0;
    if (!m_pLighting || !device || !m_pVertices) return;
    const CCamera* camera = device->GetCamera();
    const D3DXVECTOR2 eye = camera ? D3DXVECTOR2(camera->GetEye().z, camera->GetEye().x) : D3DXVECTOR2(0.0f, 0.0f);
    const DWORD perPlane = (m_nCells + 1) * (m_nCells + 1);
    CCloudPlane::SVertex* locked = nullptr;
    for (CCloudPlane* plane : m_planes) {
        if (plane->GetCells() != m_nCells || !plane->IsVisible(device->GetViewFrustum())) continue;
        if (!locked) {
            void* data = nullptr;
            if (FAILED(m_pVertices->Lock(0, 0, &data, D3DLOCK_DISCARD)) || !data) return;
            locked = static_cast<CCloudPlane::SVertex*>(data);
        }
        if (plane->FillVertices(eye, *m_pLighting, locked + static_cast<std::size_t>(m_nWritten) * perPlane))
            ++m_nWritten;
    }
    if (locked) m_pVertices->Unlock();
}

void CCloudPlaneRenderer::DrawPlanes(C3DDevice* device)
{
    D3DXMATRIX world;
    D3DXMatrixIdentity(&world);
    device->SetWorldMatrix(world, 0);
    device->SetCullMode(D3DCULL_NONE);
    device->SetDeviceTexture(0, TextureOf(m_pTexture));
    device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    IDirect3DDevice9* raw = device->GetDevice();
    if (raw) raw->SetIndices(m_pIndices);
    const UINT perPlane = (m_nCells + 1) * (m_nCells + 1);
    for (DWORD k = 0; k < m_nWritten; ++k) {
        device->SetStreamSource(0, m_pVertices, sizeof(CCloudPlane::SVertex));
        // The base vertex moves the shared indices to plane k's block; with 16 cells, plane 2
        // starts at vertex 578.
        device->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, static_cast<INT>(k * perPlane), 0, perPlane, 0,
                                     GetStripTriangles());
    }
}

// Without depth test or writes the layer covers what was drawn before it and is covered by what
// comes later, so it belongs ahead of the scene. Lighting and depth are switched on afterwards,
// whatever they were before.
void CCloudPlaneRenderer::Render(C3DDevice* device)
{
    if (!device || !m_pVertices || !m_pIndices || m_nWritten == 0) return;
    device->SetZEnable(FALSE);
    device->SetZWriteEnable(FALSE);
    device->SetLighting(FALSE);
    device->SetAlphaBlendEnable(TRUE);
    device->SetBlendFunc(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    DrawPlanes(device);
    device->SetLighting(TRUE);
    device->SetZWriteEnable(TRUE);
    device->SetZEnable(TRUE);
}

// Blending with ZERO and ONE leaves the picture's colours as they are. Pixels whose alpha exceeds
// the reference still pass on to depth and stencil, which follow the caller's states.
void CCloudPlaneRenderer::RenderMask(C3DDevice* device, float alphaReference)
{
    if (!device || !m_pVertices || !m_pIndices || m_nWritten == 0) return;
    device->SetLighting(FALSE);
    device->SetColorStage(0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    device->SetAlphaTestEnable(TRUE);
    device->SetAlphaFunc(D3DCMP_GREATER, alphaReference);
    device->SetAlphaBlendEnable(TRUE);
    device->SetBlendFunc(D3DBLEND_ZERO, D3DBLEND_ONE);
    DrawPlanes(device);
    device->SetLighting(TRUE);
    device->SetColorStage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT);
    device->SetAlphaTestEnable(FALSE);
    device->SetAlphaFunc(D3DCMP_GREATER, 0.0f);
}

void CCloudPlaneRenderer::OnLostDevice(C3DDevice*) { ReleaseBuffers(); }

// The vertices are not restored here: the new buffer holds nothing until the next FillVertices.
int CCloudPlaneRenderer::OnResetDevice(C3DDevice* device)
{
    if (!m_planes.empty()) CreateBuffers(device);
    return 1;
}

void CCloudPlaneRenderer::OnDestroyDevice(C3DDevice*) { ReleaseBuffers(); }
