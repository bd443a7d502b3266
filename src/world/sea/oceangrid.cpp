/*
 * Builds a reusable mesh of screen-space points and works out, for one frame, the matrices and
 * colours that turn those points into water in the world. The row functions choose heights, the
 * index function walks them as one strip, and CreateOceanGrid copies both into device buffers. Per
 * frame, BeginOceanGridView fills an SOceanGridView, LimitOceanGridBand can shrink its top and
 * bottom, and the two constant setters read the result. That order matters, because the setters
 * use the band and the moved camera as they find them.
 */
#include "world/sea/oceangrid.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "world/sea/ocean.h"
#include "world/sea/shoal.h"

// With q as the even step, the first five rows lie q/4 apart, row 5 lies at 1.5q, row 6 at 2q and
// the rest q apart, so the last row lands on -1. Nine rows give q = 0.5 and the heights 1, 0.875,
// 0.75, 0.625, 0.5, 0.25, 0, -0.5, -1. Fewer than seven rows come back all 1, a grid without area.
std::vector<float> FlatOceanGridRows(UINT rows)
{
    std::vector<float> y(rows, 1.0f);
    if (rows < 7) return y;
    const float q = 2.0f / static_cast<float>(rows - 5);
    for (UINT i = 0; i < rows; ++i) {
        const float f = i < 5 ? static_cast<float>(i) * q / 4.0f : i == 5 ? 1.5f * q : static_cast<float>(i - 4) * q;
        y[i] = 1.0f - f;
    }
    return y;
}

// Rows spread out towards the bottom, since the slope in t is 1.5 - t: 0.5 at the top and 2.5 at
// the bottom. Three rows give 1, 0, -2. A single row would divide by zero, hence the early return.
std::vector<float> WaveOceanGridRows(UINT rows)
{
    std::vector<float> y(rows, 1.0f);
    if (rows < 2) return y;
    for (UINT i = 0; i < rows; ++i) {
        const float t = 1.0f - 2.0f * static_cast<float>(i) / static_cast<float>(rows - 1);
        y[i] = 1.5f * t - 0.5f * t * t;
    }
    return y;
}

// Even rows run left to right and odd rows right to left, so each row starts at the vertex where
// the one before ended. For 3 columns and 3 rows the strip is 0 3 1 4 2 5, then 5, then 5 8 4 7 3
// 6: 13 indices.
std::vector<WORD> OceanGridIndices(UINT columns, UINT rows)
{
    std::vector<WORD> out;
    if (columns < 1 || rows < 2) return out;
    out.reserve(static_cast<std::size_t>(rows - 1) * (2 * columns + 1));
    auto push = [&out](UINT index) { out.push_back(static_cast<WORD>(index)); };
    for (UINT i = 0; i + 1 < rows; ++i) {
        if (i % 2 == 0) {
            // The extra copy of the joining vertex makes the triangles at the turn degenerate and
            // shifts the strip's parity by one. That shift cancels the mirrored winding of the
            // reversed row, so the whole grid faces one way under culling.
            if (i > 0) push(columns * i);
            for (UINT j = 0; j < columns; ++j) {
                push(i * columns + j);
                push((i + 1) * columns + j);
            }
        } else {
            push((i + 1) * columns - 1);
            for (UINT j = 0; j < columns; ++j) {
                push((i + 1) * columns - 1 - j);
                push((i + 2) * columns - 1 - j);
            }
        }
    }
    return out;
}

bool CreateOceanGrid(C3DDevice* device, UINT columns, const std::vector<float>& rowY, IDirect3DVertexBuffer9** vertices,
                     IDirect3DIndexBuffer9** indices)
{
    *vertices = nullptr;
    *indices = nullptr;
    const auto rows = static_cast<UINT>(rowY.size());
    // Two columns at least keep the x division below away from zero, and 65536 vertices are the
    // most that 16-bit indices can address.
    if (!device || !device->GetDevice() || columns < 2 || rows < 2 || columns * rows > 65536) return false;
    const DWORD software =
        device->GetCaps().VertexShaderVersion < D3DVS_VERSION(1, 1) ? D3DUSAGE_SOFTWAREPROCESSING : 0;
    std::vector<float> positions;
    positions.reserve(static_cast<std::size_t>(columns) * rows * 3);
    for (UINT i = 0; i < rows; ++i)
        for (UINT j = 0; j < columns; ++j) {
            positions.push_back(2.0f * static_cast<float>(j) / static_cast<float>(columns - 1) - 1.0f);
            positions.push_back(rowY[i]);
            positions.push_back(-1.0f);
        }
    const std::vector<WORD> strip = OceanGridIndices(columns, rows);
    const auto vertexBytes = static_cast<UINT>(positions.size() * sizeof(float));
    const auto indexBytes = static_cast<UINT>(strip.size() * sizeof(WORD));
    IDirect3DVertexBuffer9* vb =
        device->CreateVertexBuffer(vertexBytes, D3DUSAGE_WRITEONLY | software, D3DFVF_XYZ, D3DPOOL_MANAGED);
    IDirect3DIndexBuffer9* ib =
        device->CreateIndexBuffer(indexBytes, D3DUSAGE_WRITEONLY | software, D3DFMT_INDEX16, D3DPOOL_MANAGED);
    void* data = nullptr;
    // A failed creation or lock ends in the release below, so the caller gets both buffers, each
    // with a reference to release, or neither.
    bool ok = vb && ib && SUCCEEDED(vb->Lock(0, vertexBytes, &data, 0)) && data;
    if (ok) {
        std::memcpy(data, positions.data(), vertexBytes);
        vb->Unlock();
        data = nullptr;
        ok = SUCCEEDED(ib->Lock(0, indexBytes, &data, 0)) && data;
        if (ok) {
            std::memcpy(data, strip.data(), indexBytes);
            ib->Unlock();
        }
    }
    if (!ok) {
        if (vb) vb->Release();
        if (ib) ib->Release();
        return false;
    }
    *vertices = vb;
    *indices = ib;
    return true;
}

void BeginOceanGridView(const CCamera& camera, const D3DVIEWPORT9& viewport, float farDistance, bool margins,
                        SOceanGridView& view)
{
    view.moved = camera;
    const D3DXVECTOR4& eye = camera.GetEye();
    const float d = farDistance > 0.0f ? farDistance : 5000.0f;
    // fmod keeps the sign: x = -12300 with D = 5000 becomes -2300, and the offset is then 10000.
    // Small coordinates keep float precision; y stays as it is because the sea level is compared
    // with it.
    const D3DXVECTOR4 moved(std::fmod(eye.x, d), eye.y, std::fmod(eye.z, d), 1.0f);
    view.offset = D3DXVECTOR4(moved.x - eye.x, 0.0f, moved.z - eye.z, 0.0f);
    view.moved.MoveEyeKeepView(moved);
    const auto vw = static_cast<float>(std::max<DWORD>(viewport.Width, 1));
    const auto vh = static_cast<float>(std::max<DWORD>(viewport.Height, 1));
    D3DXMATRIX deviceView = view.moved.GetView();
    // Flips view z. The camera's own view looks along -z, which the grid's z of -1 relies on,
    // while the device matrix needs depth to grow forwards. The rays in SetOceanGridConstants
    // therefore use the unflipped view.
    deviceView._13 = -deviceView._13;
    deviceView._23 = -deviceView._23;
    deviceView._33 = -deviceView._33;
    deviceView._43 = -deviceView._43;
    D3DXMATRIX projection;
    BuildCameraProjection(&projection, view.moved, std::max<DWORD>(viewport.Width, 1),
                          std::max<DWORD>(viewport.Height, 1));
    D3DXMatrixMultiply(&view.viewProjection, &deviceView, &projection);
    const float h = camera.GetProjectionScale();
    const float aspect = vw / vh;
    if (margins) {
        view.width = aspect * (vw + 2.0f) / vw * h * camera.GetAspect();
        // h / vh is the height of one pixel at unit distance: h = 1.2 on 600 lines moves top and
        // bottom outwards by 0.002 each.
        view.bottom = -h / 2.0f - h / vh;
        view.top = h / 2.0f + h / vh;
    } else {
        view.width = aspect * camera.GetAspect() * h;
        view.bottom = -h / 2.0f;
        view.top = h / 2.0f;
    }
}

// Finds the height on the unit-distance window at which the water plane appears at the far and at
// the near distance, and intersects that span with the band. An eye 10 above the sea looking level
// gives -0.01 at distance 1000 and -10 at distance 1, so a band of -0.5 to 0.5 becomes -0.5 to
// -0.01.
bool LimitOceanGridBand(const CCamera& camera, float seaLevel, float minimumExtent, SOceanGridView& view)
{
    // The world-y part of the view z axis: positive when looking down. c is the matching part of
    // the view's up axis, and the max guards the root against rounding.
    const float r = camera.GetView()._23;
    const float c = std::sqrt(std::max(0.0f, 1.0f - r * r));
    const float eyeY = camera.GetEye().y;
    if (c > 0.000001f) {
        const float farD = std::max(minimumExtent, camera.GetFar());
        const float nearD = camera.GetNear();
        auto at = [&](float d) { return (seaLevel + d * r - eyeY) / (d * c); };
        const float a = at(farD), b = at(nearD);
        const float larger = std::max(a, b), smaller = std::min(a, b);
        if (larger < view.bottom || view.top < smaller) return false;
        view.top = std::min(view.top, larger);
        view.bottom = std::max(view.bottom, smaller);
        return true;
    }
    // Looking straight up or down, c is zero and the formula would divide by it. Down keeps the
    // whole band, up sees no water.
    return r >= 0.0f;
}

namespace {

void SetVertexConstant(IDirect3DDevice9* d3d, UINT index, float x, float y, float z, float w)
{
    const float v[4] = {x, y, z, w};
    d3d->SetVertexShaderConstantF(index, v, 1);
}

D3DXVECTOR4 Clamped(const D3DXVECTOR4& c)
{
    return D3DXVECTOR4(std::clamp(c.x, 0.0f, 1.0f), std::clamp(c.y, 0.0f, 1.0f), std::clamp(c.z, 0.0f, 1.0f),
                       std::clamp(c.w, 0.0f, 1.0f));
}

}  // namespace

void SetOceanGridConstants(C3DDevice* device, CDXOcean& ocean, const SOceanGridView& view, int shoalKind)
{
    IDirect3DDevice9* d3d = device->GetDevice();
    IOceanEnvironment* env = ocean.GetEnvironment();
    D3DXMATRIX transposed;
    // Transposed so that each register holds the coefficients of one output coordinate.
    D3DXMatrixTranspose(&transposed, &view.viewProjection);
    d3d->SetVertexShaderConstantF(4, &transposed._11, 4);
    if (env->IsSunOn()) {
        CParallelLight light;
        env->GetLight(light);
        SetVertexConstant(d3d, 15, light.colour.r, light.colour.g, light.colour.b, env->GetSunSpecularPower());
        SetVertexConstant(d3d, 16, -light.direction.x, -light.direction.y, -light.direction.z,
                          env->GetSunReflectionScale());
    }
    const D3DXVECTOR4& eye = view.moved.GetEye();
    if (shoalKind == 1) {
        if (const CShoalTexture* map = env->GetShoalTexture())
            SetVertexConstant(d3d, 18, map->originX + view.offset.x, -map->height - eye.y, map->originZ + view.offset.z,
                              map->size != 0.0f ? 1.0f / map->size : 0.0f);
    }
    SetVertexConstant(d3d, 19, eye.x, eye.y, eye.z, 1.0f);
    // The plane's normal, with the sea level measured from the moved eye rather than from the
    // world's zero.
    SetVertexConstant(d3d, 20, 0.0f, 1.0f, 0.0f, ocean.GetSeaLevel() - eye.y);
    const D3DXVECTOR4 term = Clamped(ocean.GetLightTerm());
    auto lit = [&term](const D3DXVECTOR4& c) {
        return D3DXVECTOR4(term.x * c.x, term.y * c.y, term.z * c.z, term.w * c.w);
    };
    const D3DXVECTOR4 water = lit(env->GetWaterColor());
    const D3DXVECTOR4 deep = lit(env->GetDeepWaterColor());
    d3d->SetVertexShaderConstantF(28, &water.x, 1);
    d3d->SetVertexShaderConstantF(29, &deep.x, 1);
    ocean.SetCommonShaderConstants(device);
    // The fog the shaders apply themselves.
    const CDXRenderState::SCache& cache = device->GetCache();
    const bool fog = (cache.stateBits & CDXRenderState::STATE_FOGENABLE) != 0;
    const DWORD type = fog ? cache.fogType : CDXRenderState::FOG_NONE;
    // One component is 1 and the others 0, so a shader can select the fog formula by multiplying
    // instead of branching.
    SetVertexConstant(
        d3d, 93, type == CDXRenderState::FOG_LINEAR ? 1.0f : 0.0f, type == CDXRenderState::FOG_EXP ? 1.0f : 0.0f,
        type == CDXRenderState::FOG_EXP2 ? 1.0f : 0.0f,
        type == CDXRenderState::FOG_LINEAR || type == CDXRenderState::FOG_EXP || type == CDXRenderState::FOG_EXP2
            ? 0.0f
            : 1.0f);
    // The grid-to-world rays: the view window, then the camera's turn back
    // to the world.
    D3DXMATRIX window, turn, rays;
    // Maps grid y of 1 to the band's top and -1 to its bottom. A band of -0.5 to -0.1 scales by
    // 0.2 around -0.3, so the wave grid's last row at -2 lands on -0.7.
    D3DXMatrixScaling(&window, view.width / 2.0f, (view.top - view.bottom) / 2.0f, 1.0f);
    window._42 = (view.top + view.bottom) / 2.0f;
    D3DXMatrixIdentity(&turn);
    const D3DXMATRIX& v = view.moved.GetView();
    // The transpose of a rotation is its inverse. The translation is left out, because the results
    // are directions from the eye.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) turn.m[i][j] = v.m[j][i];
    D3DXMatrixMultiply(&rays, &window, &turn);
    D3DXMatrixTranspose(&transposed, &rays);
    d3d->SetVertexShaderConstantF(0, &transposed._11, 4);
}

void SetOceanPixelConstants(C3DDevice* device, const SOceanGridView& view, const IOceanEnvironment& env)
{
    IDirect3DDevice9* d3d = device->GetDevice();
    if (env.IsSunOn()) {
        CParallelLight light;
        env.GetLight(light);
        const float sun[8] = {-light.direction.x, -light.direction.y, -light.direction.z, env.GetSunReflectionScale(),
                              light.colour.r,     light.colour.g,     light.colour.b,     env.GetSunSpecularPower()};
        d3d->SetPixelShaderConstantF(6, sun, 2);
    }
    D3DXMATRIX transposed;
    D3DXMatrixTranspose(&transposed, &view.viewProjection);
    float rows[8];
    std::memcpy(rows, &transposed._11, sizeof(rows));
    // Entries 1 and 5 are the factors of world y, so height has no effect on the projected x and
    // y.
    rows[1] = 0.0f;
    rows[5] = 0.0f;
    d3d->SetPixelShaderConstantF(4, rows, 2);
    const D3DCOLOR fog = device->GetCache().fogColor;
    // D3DCOLOR keeps alpha in the top byte, then red, green and blue; a byte of 128 becomes about
    // 0.502.
    const float colour[4] = {static_cast<float>((fog >> 16) & 0xFF) / 255.0f,
                             static_cast<float>((fog >> 8) & 0xFF) / 255.0f, static_cast<float>(fog & 0xFF) / 255.0f,
                             static_cast<float>((fog >> 24) & 0xFF) / 255.0f};
    d3d->SetPixelShaderConstantF(10, colour, 1);
}
