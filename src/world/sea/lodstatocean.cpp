/*
 * Draws an endless sea by repeating one animated wave tile near the camera and covering the rest,
 * out to the far plane, with a screen-shaped grid. Update eases wind, tile size and wave strength
 * towards the environment's wind and then computes the tile's surface. Draw moves the camera to
 * coordinates near an anchor, uploads that surface once, and draws patches before the far grid,
 * because DrawPatches sets the level distances that DrawFarGrid starts from. Height queries use
 * the same anchor. The shaders and state blocks must be built before Draw does anything, and the
 * buffers go when the device is lost.
 */
#include "world/sea/lodstatocean.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine3d/core/math3d.h"
#include "engine3d/resources/textureset.h"
#include "world/sea/gridocean.h"
#include "world/sea/oceangrid.h"
#include "world/sea/shoal.h"

namespace {

constexpr DWORD kPatchFVF = D3DFVF_XYZ | D3DFVF_NORMAL;
// Position and normal, 24 bytes a vertex. It must agree with kPatchFVF and with the six floats
// Draw writes for each vertex.
constexpr UINT kPatchStride = 6 * sizeof(float);
constexpr UINT kFarStride = 3 * sizeof(float);

// Clearing the pointer lets the destructor, device loss and device destruction all release the
// same member without a second Release, and makes CreateDeviceResources build it again.
template <typename T>
void ReleaseObject(T*& object)
{
    if (object) object->Release();
    object = nullptr;
}

void SetVertexConstant(IDirect3DDevice9* d3d, UINT index, float x, float y, float z, float w)
{
    const float v[4] = {x, y, z, w};
    d3d->SetVertexShaderConstantF(index, v, 1);
}

// Direct3D matrices here multiply row vectors, so a component of the result is a dot product with
// a column. Transposing puts each column in one register, ready for a four-component dot product
// in the shader.
void UploadTransposed(IDirect3DDevice9* d3d, UINT first, const D3DXMATRIX& m)
{
    D3DXMATRIX t;
    D3DXMatrixTranspose(&t, &m);
    d3d->SetVertexShaderConstantF(first, &t._11, 4);
}

// The camera's axes in the world: rows right, up and back of the inverse of
// its view.
D3DXMATRIX CameraFrame(const CCamera& camera)
{
    D3DXMATRIX frame;
    InvertOrthonormalMatrix(&frame, camera.GetView());
    return frame;
}

D3DXVECTOR4 Row(const D3DXMATRIX& m, int i) { return MatrixRow(m, i); }

D3DXVECTOR4 Scaled(const D3DXVECTOR4& v, float f) { return D3DXVECTOR4(v.x * f, v.y * f, v.z * f, v.w * f); }
D3DXVECTOR4 Sum(const D3DXVECTOR4& a, const D3DXVECTOR4& b)
{
    return D3DXVECTOR4(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
}

// Width of the view window at unit distance for the viewport.
float WindowWidth(const CCamera& camera, const D3DVIEWPORT9& viewport)
{
    // A viewport side of zero counts as 1, which keeps the ratio below finite.
    const auto w = static_cast<float>(std::max<DWORD>(viewport.Width, 1));
    const auto h = static_cast<float>(std::max<DWORD>(viewport.Height, 1));
    return camera.GetProjectionScale() * camera.GetAspect() * w / h;
}

}  // namespace

// ---------------------------------------------------------------------------
// Life

CDXLODStatisticalOcean::~CDXLODStatisticalOcean()
{
    ReleaseBuffers();
    ReleasePasses();
}

// The tile is initialised before the base class is created because CreateDeviceResources copies
// the tile's indices into a buffer.
bool CDXLODStatisticalOcean::Create(C3DDevice* device)
{
    m_fElapsed = 0.0f;
    m_fWaveTime = 0.0f;
    // Used only without an environment: Earth's gravity in centimetres per second squared.
    float gravity = 980.0f;
    if (m_pEnvironment) {
        gravity = m_pEnvironment->GetGravity();
        m_tile.SetRepeatPeriod(m_pEnvironment->GetTimePeriod(), false);
    }
    const SChoppyWaterTileDesc desc{m_nGrid,  m_nGrid,  m_fTileSize, 0.0f,    m_fTileSize,  0.0f,          m_wind.x,
                                    m_wind.y, m_wind.z, 0.0f,        gravity, m_fAmplitude, m_fChoppiness, 3};
    if (!m_tile.Init(desc)) return false;
    m_tile.SetSmallWaveCutoff(100.0f, false);
    m_tile.Update(m_fElapsed);
    // This is the largest wave height of the current surface, not the height of the sea plane. It
    // serves as half the height of the patches' culling boxes and scales the crest constant.
    m_fWaterLevel = m_tile.GetMaxAbsHeight();
    return CDXOcean::Create(device);
}

// The negated test also turns away NaN, along with zero and negative sizes. Update derives the
// size from the wind speed, so a size set here holds only until the next Update.
void CDXLODStatisticalOcean::SetTileSize(float size)
{
    if (!(size > 0.0f)) return;
    m_fTileSize = size;
    m_tile.SetTileSize(size, 0.0f, size, 0.0f, true);
}

// The result depends on the current tile size, so the size has to be set first. A scale of 1200 on
// a 6000 tile gives (1200 / 36000000) squared, about 1.1e-9.
void CDXLODStatisticalOcean::SetWaveAmplitude(float scale)
{
    m_fAmplitude = std::pow(scale / (m_fTileSize * m_fTileSize), 2.0f);
    m_tile.SetAmplitude(m_fAmplitude, true);
}

// Winds below 1000 are lifted onto a curve that starts at 500 and meets the true speed at 1000, so
// there is no jump: 400 becomes 80 + 500 = 580. A calm has no direction and blows along +z. Update
// later steers this wind towards the environment's.
void CDXLODStatisticalOcean::SetWind(float x, float z)
{
    D3DXVECTOR4 wind(x, 0.0f, z, 0.0f);
    const float length = std::sqrt(x * x + z * z);
    if (length < 1000.0f) {
        const float raised = 0.0005f * length * length + 500.0f;
        wind = length > 0.000001f ? D3DXVECTOR4(x / length * raised, 0.0f, z / length * raised, 0.0f)
                                  : D3DXVECTOR4(0.0f, 0.0f, raised, 0.0f);
    }
    m_wind = wind;
    m_tile.SetWind(wind, true);
}

// ---------------------------------------------------------------------------
// The frame's water

void CDXLODStatisticalOcean::Update(float elapsed)
{
    D3DXVECTOR4 w(0.0f, 0.0f, 0.0f, 0.0f);
    if (m_pEnvironment) m_pEnvironment->GetWind(w);
    w.w = 0.0f;
    float s = std::sqrt(w.x * w.x + w.y * w.y + w.z * w.z);
    // A wind with an infinite or NaN part is treated as calm, so that it cannot enter m_wind and
    // spoil every later frame.
    if (!std::isfinite(s)) {
        w = D3DXVECTOR4(0.0f, 0.0f, 0.0f, 0.0f);
        s = 0.0f;
    }
    // The same lift as in SetWind, here with the vertical part included. Afterwards s is at least
    // 500, which is why the divisions by s further down need no check.
    if (s < 1000.0f) {
        const D3DXVECTOR4 direction =
            s < 0.000001f ? D3DXVECTOR4(0.0f, 0.0f, 1.0f, 0.0f) : D3DXVECTOR4(w.x / s, w.y / s, w.z / s, 0.0f);
        const float raised = 0.0005f * s * s + 500.0f;
        w = D3DXVECTOR4(direction.x * raised, direction.y * raised, direction.z * raised, 0.0f);
        s = std::sqrt(w.x * w.x + w.y * w.y + w.z * w.z);
    }
    // Two clocks run side by side: m_fElapsed picks the texture's animation frame, while
    // m_fWaveTime drives the surface and is rescaled when the tile changes size.
    m_fElapsed += elapsed;
    m_fWaveTime += elapsed;

    bool changed = false;
    float speed = s;
    // At most one second of easing is applied per call, so a long stall cannot make the wind leap.
    const float d = std::clamp(elapsed, 0.0f, 1.0f);
    // The first call takes the target wind at once; easing starts with the second.
    if (m_bFirstUpdate) {
        m_bFirstUpdate = 0;
        m_wind = w;
        changed = true;
    } else if (std::fabs(w.x - m_wind.x) < 0.000001f && std::fabs(w.y - m_wind.y) < 0.000001f &&
               std::fabs(w.z - m_wind.z) < 0.000001f) {
        // Unchanged.
    } else {
        const float current = std::sqrt(m_wind.x * m_wind.x + m_wind.y * m_wind.y + m_wind.z * m_wind.z);
        // The floor of 100 keeps the steps below from shrinking to nothing when the current wind
        // is very weak.
        const float c = std::max(current, 100.0f);
        // Speed rises by at most 5 percent a second and falls by at most 2 percent. From 1000, a
        // frame of 0.1 s moves it to 1005 when the target is 2000, and to 998 when the target is
        // 500. Within one step it lands exactly on the target.
        if (s > c) {
            const float up = 0.05f * c * d;
            speed = s - c > up ? c + up : s;
        } else {
            const float down = 0.02f * c * d;
            speed = c - s > down ? c - down : s;
        }
        const D3DXVECTOR4 from = current > 0.000001f
                                     ? D3DXVECTOR4(m_wind.x / current, m_wind.y / current, m_wind.z / current, 0.0f)
                                     : D3DXVECTOR4(w.x / s, w.y / s, w.z / s, 0.0f);
        const D3DXVECTOR4 to(w.x / s, w.y / s, w.z / s, 0.0f);
        D3DXQUATERNION turn;
        QuaternionFromVectors(&turn, from, to);
        // Only a tenth of the remaining angle is turned per second, so the direction closes in on
        // the target ever more slowly and does not swing at once.
        ScaleQuaternionAngle(&turn, 0.1f * d);
        D3DXVECTOR4 direction;
        RotateVectorByQuaternion(&direction, turn, from);
        m_wind = D3DXVECTOR4(direction.x * speed, direction.y * speed, direction.z * speed, 0.0f);
        changed = true;
    }
    // From 300 upwards the tile grows in proportion to the speed, so stronger winds get longer
    // waves: 500 gives f = 1.667 and a tile of 10000.
    const float f = speed < 300.0f ? 1.0f : speed / 300.0f;
    const float size = 6000.0f * f;
    if (changed || size != m_fTileSize) {
        // In deep water a wave's frequency falls with the square root of its length. Stretching
        // time by the root of the size ratio keeps the phases where they were, so the surface does
        // not jump. It has to read m_fTileSize before the next line overwrites it.
        m_fWaveTime *= std::sqrt(size / m_fTileSize);
        m_fTileSize = size;
        m_tile.SetWind(m_wind, false);
        m_tile.SetTileSize(size, 0.0f, size, 0.0f, false);
        m_fChoppiness = std::sqrt(0.002f * speed);
        m_tile.SetChoppiness(m_fChoppiness);
        m_fAmplitude = std::pow(1200.0f * f / (size * size), 2.0f);
        // Only this last setter passes true, once wind, size and choppiness are all in place. Keep
        // it last when adding parameters.
        m_tile.SetAmplitude(m_fAmplitude, true);
    }
    const D3DXVECTOR4 toward = s > 0.000001f ? D3DXVECTOR4(w.x / s, w.y / s, w.z / s, 0.0f) : D3DXVECTOR4(0, 0, 1, 0);
    // The texture scroll follows the target wind directly, not the eased m_wind that shapes the
    // waves.
    AdvanceOceanTextureScroll(m_scroll, toward, d);
    const float period = m_tile.GetRepeatPeriod();
    // The surface repeats after this period, so taking one period off shows the same waves and
    // keeps the clock small enough for float precision. A period of zero leaves the clocks
    // running.
    if (period > 0.0f) {
        if (m_fWaveTime > period) m_fWaveTime -= period;
        if (m_fElapsed > period) m_fElapsed -= period;
    }
    m_tile.Update(m_fWaveTime);
    m_fWaterLevel = m_tile.GetMaxAbsHeight();
}

// The query is made relative to m_anchor, the origin that SetupPatchCamera moved at the last Draw,
// so that it matches the water on the screen.
float CDXLODStatisticalOcean::GetHeight(const D3DXVECTOR4& p)
{
    return m_tile.GetHeightAt(p.x - m_anchor.x, p.z - m_anchor.z, nullptr);
}

float CDXLODStatisticalOcean::GetNormal(const D3DXVECTOR4& p, D3DXVECTOR4& normal)
{
    return m_tile.GetHeightAt(p.x - m_anchor.x, p.z - m_anchor.z, &normal);
}

// ---------------------------------------------------------------------------
// Device resources

std::vector<WORD> CDXLODStatisticalOcean::FarGridIndices(UINT n, UINT m)
{
    std::vector<WORD> out;
    if (n < 2 || m < 2) return out;
    // The first row needs 2n indices and each later one 2n + 1: for n = m = 3 that is 2 * 7 - 1 =
    // 13.
    out.reserve(static_cast<std::size_t>(m - 1) * (2 * n + 1) - 1);
    for (UINT r = 0; r + 1 < m; ++r) {
        if (r == 0) {
            for (UINT j = 0; j < n; ++j) {
                out.push_back(static_cast<WORD>(j));
                out.push_back(static_cast<WORD>(n + j));
            }
        } else if (r % 2 == 1) {
            out.push_back(static_cast<WORD>((r + 1) * n - 1));
            for (UINT k = 0; k < n; ++k) {
                out.push_back(static_cast<WORD>(r * n + n - 1 - k));
                out.push_back(static_cast<WORD>(r * n + 2 * n - 1 - k));
            }
        } else {
            out.push_back(static_cast<WORD>(r * n));
            for (UINT k = 0; k < n; ++k) {
                out.push_back(static_cast<WORD>(r * n + k));
                out.push_back(static_cast<WORD>(r * n + n + k));
            }
        }
    }
    return out;
}

// Each buffer is built only when its pointer is null, so a repeated call fills in just what is
// absent. A buffer that cannot be filled is released again, or the next call would take it for a
// finished one.
bool CDXLODStatisticalOcean::CreateDeviceResources(C3DDevice* device)
{
    IDirect3DDevice9* d3d = device ? device->GetDevice() : nullptr;
    if (!d3d) return false;
    const UINT vertices = (m_nGrid + 1) * (m_nGrid + 1);
    // Draw rewrites this buffer each frame with D3DLOCK_DISCARD, which Direct3D 9 allows only on
    // buffers made with D3DUSAGE_DYNAMIC.
    if (!m_pPatchVertices)
        m_pPatchVertices = device->CreateVertexBuffer(vertices * kPatchStride, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
                                                      kPatchFVF, D3DPOOL_DEFAULT);
    if (!m_pPatchVertices) return false;
    if (!m_pPatchIndices) {
        const std::vector<std::uint16_t>& indices = m_tile.GetIndices();
        const auto bytes = static_cast<UINT>(indices.size() * sizeof(std::uint16_t));
        m_pPatchIndices = device->CreateIndexBuffer(bytes, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT);
        void* data = nullptr;
        if (!m_pPatchIndices || FAILED(m_pPatchIndices->Lock(0, bytes, &data, 0)) || !data) {
            ReleaseObject(m_pPatchIndices);
            return false;
        }
        std::memcpy(data, indices.data(), bytes);
        m_pPatchIndices->Unlock();
    }
    if (!m_pFarVertices) {
        const UINT n = m_nFarColumns, m = m_nFarRows;
        m_pFarVertices =
            device->CreateVertexBuffer(n * m * kFarStride, D3DUSAGE_WRITEONLY, D3DFVF_XYZ, D3DPOOL_DEFAULT);
        void* data = nullptr;
        if (!m_pFarVertices || FAILED(m_pFarVertices->Lock(0, n * m * kFarStride, &data, 0)) || !data) {
            ReleaseObject(m_pFarVertices);
            return false;
        }
        auto* out = static_cast<float*>(data);
        // Positions run from -1 to 1 left to right and from 1 to -1 top to bottom, at z = -1; five
        // columns give -1, -0.5, 0, 0.5 and 1. DrawFarGrid stretches this fixed square to the
        // visible band, so the buffer never has to be rewritten. Both counts must be at least 2
        // because of the divisors.
        for (UINT i = 0; i < m; ++i)
            for (UINT j = 0; j < n; ++j) {
                *out++ = static_cast<float>(j) * 2.0f / static_cast<float>(n - 1) - 1.0f;
                *out++ = 1.0f - static_cast<float>(i) * 2.0f / static_cast<float>(m - 1);
                *out++ = -1.0f;
            }
        m_pFarVertices->Unlock();
    }
    if (!m_pFarIndices) {
        const std::vector<WORD> indices = FarGridIndices(m_nFarColumns, m_nFarRows);
        const auto bytes = static_cast<UINT>(indices.size() * sizeof(WORD));
        m_pFarIndices = device->CreateIndexBuffer(bytes, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT);
        void* data = nullptr;
        if (!m_pFarIndices || FAILED(m_pFarIndices->Lock(0, bytes, &data, 0)) || !data) {
            ReleaseObject(m_pFarIndices);
            return false;
        }
        std::memcpy(data, indices.data(), bytes);
        m_pFarIndices->Unlock();
    }
    return CDXOcean::CreateDeviceResources(device);
}

void CDXLODStatisticalOcean::ReleaseBuffers()
{
    ReleaseObject(m_pPatchVertices);
    ReleaseObject(m_pPatchIndices);
    ReleaseObject(m_pFarVertices);
    ReleaseObject(m_pFarIndices);
}

void CDXLODStatisticalOcean::ReleasePasses()
{
    for (SOceanPass& pass : m_passes) {
        ReleaseObject(pass.vertexShader);
        ReleaseObject(pass.pixelShader);
        ReleaseObject(pass.apply);
        ReleaseObject(pass.restore);
    }
    m_passes.clear();
    ReleaseObject(m_pFarVertexShader);
    ReleaseObject(m_pFarPixelShader);
}

bool CDXLODStatisticalOcean::CreateShaders(C3DDevice* device)
{
    IDirect3DDevice9* d3d = device ? device->GetDevice() : nullptr;
    if (!d3d) return false;
    const D3DCAPS9& caps = device->GetCaps();
    if (caps.VertexShaderVersion < D3DVS_VERSION(1, 1) || caps.PixelShaderVersion < D3DPS_VERSION(2, 0)) return false;
    if (!CDXOcean::CreateShaders(device) || !m_pEnvironment) return false;
    // Shaders and blocks from an earlier call are dropped first, since the assignments below would
    // otherwise overwrite pointers that still hold references.
    ReleasePasses();
    const IOceanEnvironment& env = *m_pEnvironment;
    // The shadow stage is read only when there is a shadow target to read.
    const BOOL shadowTexture = m_pShadow ? TRUE : FALSE;
    const BOOL cap = env.IsCapOn();
    IDirect3DVertexShader9* patchVS = AssembleVertexShaderResource(device, 830, &env, shadowTexture, cap);
    m_pFarVertexShader = AssembleVertexShaderResource(device, 832, &env, shadowTexture, FALSE);
    IDirect3DPixelShader9* patchPS = CompileOceanPixelShader863(device, &env, shadowTexture, cap);
    m_pFarPixelShader = CompileOceanPixelShader862(device, &env, shadowTexture);
    SOceanPass pass;
    pass.vertexShader = patchVS;
    pass.pixelShader = patchPS;
    pass.oceanTextureStage = 2;
    // The pass joins the list before its shaders are checked, so that ReleasePasses can free
    // whichever of them was created.
    m_passes.push_back(pass);
    if (!patchVS || !patchPS || !m_pFarVertexShader || !m_pFarPixelShader) {
        ReleasePasses();
        return false;
    }

    // These states are recorded into blocks together with the texture pointers of this moment. A
    // change of target or of an environment switch therefore reaches the patches only through
    // another CreateShaders.
    COceanPassStates s;
    s.Render(D3DRS_ALPHABLENDENABLE, FALSE);
    s.Render(D3DRS_FOGENABLE, FALSE);
    s.Render(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
    s.Render(D3DRS_FOGVERTEXMODE, D3DFOG_EXP);
    const CShoalTexture* map = env.GetShoalMap();
    // The environment's own map is used only in mode 1 and when it has a texture. It is sampled by
    // point; the fallback m_pShoal is filtered linearly.
    const bool shoalMap = env.GetShoalMode() == 1 && map && map->GetTexture();
    s.Texture(0, shoalMap ? static_cast<IDirect3DBaseTexture9*>(map->GetTexture()) : m_pShoal);
    s.Filters(0, shoalMap ? D3DTEXF_POINT : D3DTEXF_LINEAR, D3DTEXF_NONE);
    s.Address(0, D3DTADDRESS_CLAMP);
    s.Texture(1, env.IsRefractionOn() && m_pRefraction ? m_pRefraction : nullptr);
    s.Filters(1, D3DTEXF_LINEAR, D3DTEXF_NONE);
    s.Address(1, D3DTADDRESS_CLAMP);
    // Stage 2 gets no texture here because Draw binds the current animation frame to it.
    s.Filters(2, D3DTEXF_LINEAR, D3DTEXF_LINEAR);
    s.Address(2, D3DTADDRESS_WRAP);
    s.Texture(3, env.IsReflectionOn() && m_pReflection ? m_pReflection : nullptr);
    s.Filters(3, D3DTEXF_LINEAR, D3DTEXF_NONE);
    s.Address(3, D3DTADDRESS_CLAMP);
    s.Texture(4, m_pFoam);
    s.Filters(4, D3DTEXF_LINEAR, D3DTEXF_NONE);
    s.Address(4, device->SupportsTextureAddress(D3DTADDRESS_MIRROR, D3DTADDRESS_MIRROR) ? D3DTADDRESS_MIRROR
                                                                                        : D3DTADDRESS_CLAMP);
    s.Texture(5, env.IsShadowOn() && m_pShadow ? m_pShadow : nullptr);
    s.Filters(5, D3DTEXF_LINEAR, D3DTEXF_NONE);
    s.Address(5, D3DTADDRESS_CLAMP);
    SOceanPass& p = m_passes.back();
    // Both blocks record the same list of states. The values in apply are the ones wanted for
    // drawing; those in restore are replaced by Capture in Draw, so its recording only decides
    // which states are saved. The state stack brackets each recording and is popped only if the
    // push succeeded.
    for (IDirect3DStateBlock9** block : {&p.apply, &p.restore}) {
        const int pushed = device->GetStateStack().Push(*device);
        if (SUCCEEDED(d3d->BeginStateBlock())) {
            s.Replay(d3d, p.vertexShader, p.pixelShader);
            if (FAILED(d3d->EndStateBlock(block))) *block = nullptr;
        }
        if (pushed) device->GetStateStack().Pop(*device);
    }
    if (!p.apply || !p.restore) {
        ReleasePasses();
        return false;
    }
    return true;
}

void CDXLODStatisticalOcean::ReleaseShaders(C3DDevice* device)
{
    ReleasePasses();
    CDXOcean::ReleaseShaders(device);
}

// The four buffers live in the default pool, and Direct3D 9 refuses to reset a device while such
// resources exist.
void CDXLODStatisticalOcean::OnLostDevice(C3DDevice* device)
{
    ReleaseBuffers();
    CDXOcean::OnLostDevice(device);
}

void CDXLODStatisticalOcean::OnDestroyDevice(C3DDevice* device)
{
    ReleaseBuffers();
    CDXOcean::OnDestroyDevice(device);
}

// ---------------------------------------------------------------------------
// Drawing

bool CDXLODStatisticalOcean::SetupPatchCamera(C3DDevice* device, CCamera& out)
{
    const CCamera* camera = device ? device->GetCamera() : nullptr;
    if (!camera) return false;
    out = *camera;
    const D3DXVECTOR4& eye = camera->GetEye();
    const float U = m_fTileSize;
    const float dx = std::fmod(eye.x - m_anchor.x, U);
    const float dz = std::fmod(eye.z - m_anchor.z, U);
    // A tile size of zero or an eye that is not finite makes fmod return NaN; the anchor then
    // keeps its last good value and nothing is drawn.
    if (!std::isfinite(dx) || !std::isfinite(dz)) return false;
    m_anchor = D3DXVECTOR4(eye.x - dx, eye.y, eye.z - dz, 1.0f);
    out.MoveEyeKeepView(D3DXVECTOR4(dx, eye.y, dz, 1.0f));
    return true;
}

// The limits are inclusive and NaN falls through to level 2. There is no upper limit here, as
// DrawPatches bounds the distance itself.
int CDXLODStatisticalOcean::LevelAt(float depth) const
{
    if (depth <= m_fLevelDistance[0]) return 0;
    if (depth <= m_fLevelDistance[1]) return 1;
    return 2;
}

void CDXLODStatisticalOcean::SetShaderConstants(C3DDevice* device, const CCamera& camera)
{
    IDirect3DDevice9* d3d = device ? device->GetDevice() : nullptr;
    if (!d3d || !m_pEnvironment || !device->GetCamera()) return;
    const IOceanEnvironment& env = *m_pEnvironment;
    SOceanGridView view;
    BeginOceanGridView(camera, device->GetViewport(), m_fTileSize, false, view);
    // c4-c7, c15, c16, c18, c19, c20, c25-c27, c28, c29 and the fog mode
    // the shaders share with the grid oceans; pixel c4-c7 and c10.
    SetOceanGridConstants(device, *this, view, COceanPassList::ShoalKind(*this));
    SetOceanPixelConstants(device, view, env);
    const D3DXMATRIX& vp = view.viewProjection;
    // Uploaded without transposing, so c12 to c14 hold the first three rows: the world's x, y and
    // z axes carried into clip space.
    d3d->SetVertexShaderConstantF(12, &vp._11, 3);
    CParallelLight light;
    env.GetLight(light);
    D3DXVECTOR4 toward(light.direction.x, light.direction.y, light.direction.z, 0.0f);
    // Scaled so that y is -1, giving the shift along the light for one unit of descent: (0.3,
    // -0.6, 0) becomes (0.5, -1, 0). A horizontal light has no such shift and stays unscaled. With
    // w = 0 the product with the matrix ignores translation.
    if (toward.y != 0.0f) toward = Scaled(toward, -1.0f / toward.y);
    const D3DXVECTOR4 projected = Times(toward, vp);
    d3d->SetVertexShaderConstantF(17, &projected.x, 1);
    const float sky[4] = {std::clamp(light.colour.r + 2.0f * light.ambient.r, 0.0f, 1.0f),
                          std::clamp(light.colour.g + 2.0f * light.ambient.g, 0.0f, 1.0f),
                          std::clamp(light.colour.b + 2.0f * light.ambient.b, 0.0f, 1.0f),
                          std::clamp(light.colour.a + 2.0f * light.ambient.a, 0.0f, 1.0f)};
    d3d->SetPixelShaderConstantF(3, sky, 1);
    const D3DXVECTOR4 lightColour = env.GetLightColor();
    const D3DXVECTOR4 water = env.GetWaterColor(), deep = env.GetDeepWaterColor();
    const float c28[4] = {lightColour.x * water.x, lightColour.y * water.y, lightColour.z * water.z,
                          lightColour.w * water.w};
    const float c29[4] = {lightColour.x * deep.x, lightColour.y * deep.y, lightColour.z * deep.z,
                          lightColour.w * deep.w};
    // Written after SetOceanGridConstants, which also covers c28 and c29, so that these products
    // are the values the shader sees.
    d3d->SetVertexShaderConstantF(28, c28, 1);
    d3d->SetVertexShaderConstantF(29, c29, 1);
    d3d->SetPixelShaderConstantF(11, &m_scroll.x, 1);
    const float h = m_fWaterLevel;
    const float windLength = std::sqrt(m_wind.x * m_wind.x + m_wind.z * m_wind.z);
    // The inverse square of half the wave height, for example 1 / 100 squared = 0.0001 for a
    // height of 200. A flat sea gives 0 and avoids the division.
    const float crest = h > 0.0f ? 1.0f / ((h / 2.0f) * (h / 2.0f)) : 0.0f;
    SetVertexConstant(d3d, 52, windLength > 0.0f ? m_wind.x / windLength * crest : 0.0f, 0.0f,
                      windLength > 0.0f ? m_wind.z / windLength * crest : crest, 0.0f);
    SetVertexConstant(d3d, 53, 2.0f / m_fFarDistance, 2.0f / m_fFarDistance, 0.0f, 0.0f);
    // A plane across the view at the far patch distance.
    const float D3 = m_fLevelDistance[2];
    const D3DXVECTOR4& eye = camera.GetEye();
    const D3DXVECTOR4& target = camera.GetTarget();
    D3DXVECTOR4 v(eye.x - target.x, eye.y - target.y, eye.z - target.z, 0.0f);
    const float vl = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (vl > 0.0f) v = Scaled(v, 1.0f / vl);
    float plane[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const float across = 1.0f - v.y * v.y;
    // In a level view the plane's value is the distance left before D3, plus a thousandth of D3:
    // with D3 = 1000, a point 400 ahead gets 601. The test guards the division by the horizontal
    // length of v.
    if (across >= 0.000001f) {
        const float hl = std::sqrt(v.x * v.x + v.z * v.z);
        plane[0] = v.x / hl;
        plane[2] = v.z / hl;
        plane[3] = (D3 - (eye.y - GetSeaLevel()) * v.y) / std::sqrt(across) -
                   (v.x * eye.x + v.y * eye.y + v.z * eye.z) + 0.001f * D3;
    } else {
        // Looking straight up or down there is no horizontal direction, so the normal stays zero
        // and every point gets this one value.
        plane[3] = camera.GetFar() * camera.GetProjectionScale() + std::sqrt(eye.x * eye.x + eye.z * eye.z);
    }
    d3d->SetVertexShaderConstantF(30, plane, 1);
    SetVertexConstant(d3d, 31, D3 > 0.0f ? 1.0f / D3 : 0.0f, 0.0f, 0.0f, 0.0f);
}

void CDXLODStatisticalOcean::Draw(C3DDevice* device)
{
    // Cleared before the checks, so a frame that draws nothing does not report the counts of the
    // last one.
    m_stats = SDrawStats{};
    IDirect3DDevice9* d3d = device ? device->GetDevice() : nullptr;
    if (!d3d || !device->GetCamera() || !m_pEnvironment || m_passes.empty() || !m_pPatchVertices || !m_pPatchIndices ||
        !m_pFarVertices || !m_pFarIndices)
        return;
    CCamera camera;
    if (!SetupPatchCamera(device, camera)) return;
    // One upload of the frame's surface for every patch.
    const std::vector<SWaterVertex>& vertices = m_tile.GetVertices();
    void* data = nullptr;
    const auto bytes = static_cast<UINT>(vertices.size() * kPatchStride);
    // Discarding hands back fresh memory, so the processor need not wait for the card to finish
    // with last frame's vertices.
    if (FAILED(m_pPatchVertices->Lock(0, bytes, &data, D3DLOCK_DISCARD)) || !data) return;
    auto* out = static_cast<float*>(data);
    for (const SWaterVertex& v : vertices) {
        *out++ = v.x;
        *out++ = v.y;
        *out++ = v.z;
        *out++ = v.nx;
        *out++ = v.ny;
        *out++ = v.nz;
    }
    m_pPatchVertices->Unlock();

    device->ResetTextureStages();
    device->SetDeviceTexture(0, nullptr);
    const SOceanPass& pass = m_passes.front();
    // Capture has to come before Apply, or restore would save this pass's own states and the last
    // line of this method would put those back.
    pass.restore->Capture();
    pass.apply->Apply();
    auto* set = static_cast<CTextureSet*>(GetOceanTexture());
    STextureEntry* entry = set ? set->GetEntry(0) : nullptr;
    if (entry) {
        const int frames = std::max<int>(1, entry->frameCount);
        const int frame = COceanPassList::TextureFrame(m_pEnvironment->GetTextureFrameRate(), m_fElapsed, frames);
        BindTextureEntry(entry, device, frame, static_cast<DWORD>(pass.oceanTextureStage));
        // Set after the bind so that the texture repeats across the tiles whatever addressing the
        // bind chose.
        d3d->SetSamplerState(static_cast<DWORD>(pass.oceanTextureStage), D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
        d3d->SetSamplerState(static_cast<DWORD>(pass.oceanTextureStage), D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    }
    SetShaderConstants(device, camera);
    // With no reflection texture to read, pixel constant c9 carries the light's colour.
    if (!m_pEnvironment->IsReflectionOn() || !m_pReflection) {
        const D3DXVECTOR4 light = m_pEnvironment->GetLightColor();
        d3d->SetPixelShaderConstantF(9, &light.x, 1);
    }
    // The strips and the far grid run both ways: both faces are the water's.
    device->SetCullMode(D3DCULL_NONE);
    DrawPatches(device, camera);
    DrawFarGrid(device, camera);
    d3d->SetIndices(nullptr);
    device->SetStreamSource(0, nullptr, 0);
    d3d->SetTexture(static_cast<DWORD>(pass.oceanTextureStage), nullptr);
    d3d->SetPixelShader(nullptr);
    pass.restore->Apply();
}

void CDXLODStatisticalOcean::DrawPatches(C3DDevice* device, const CCamera& camera)
{
    IDirect3DDevice9* d3d = device->GetDevice();
    const float U = m_fTileSize;
    const float s = camera.GetProjectionScale();
    // At depth D1 one grid cell spans 1/120 of the view window. A tile of 6000 with 64 cells and s
    // = 1 gives 11250, and the next limits are 22500 and 45000. They are set before the early
    // returns because DrawFarGrid needs the last one even when no patch is visible.
    const float D1 = U / (static_cast<float>(m_nGrid) * s * (1.0f / 120.0f));
    m_fLevelDistance[0] = D1;
    m_fLevelDistance[1] = 2.0f * D1;
    m_fLevelDistance[2] = 4.0f * D1;
    const float D3 = m_fLevelDistance[2];

    const D3DXMATRIX frame = CameraFrame(camera);
    const D3DXVECTOR4 back = Row(frame, 2);
    const float beta = back.y;
    const float a = std::sqrt(std::max(0.0f, 1.0f - beta * beta));
    const D3DXVECTOR4& eye = camera.GetEye();
    const float sea = GetSeaLevel();
    const float Y = eye.y - sea;
    float low = -s / 2.0f, high = s / 2.0f;
    if (a > 0.000001f) {
        // Slope in the view window at which the sea plane is met at view depth D. A level camera
        // 500 above the sea meets it at depth 1000 with slope -0.5. The near and far patch depths
        // thus bound the band of the window that patches can fill.
        auto q = [&](float D) { return (D * beta - Y) / (a * D); };
        const float q1 = q(camera.GetNear()), q2 = q(D3);
        low = std::max(low, std::min(q1, q2));
        high = std::min(high, std::max(q1, q2));
        if (low > high) return;
    } else if (beta < 0.0f) {
        return;
    }
    m_stats.bandLow = low;
    m_stats.bandHigh = high;
    const float width = WindowWidth(camera, device->GetViewport());
    float minX = 1e30f, maxX = -1e30f, minZ = 1e30f, maxZ = -1e30f;
    for (float cx : {-width / 2.0f, width / 2.0f})
        for (float cy : {low, high}) {
            const D3DXVECTOR4 ray(cx, cy, -1.0f, 0.0f);
            D3DXVECTOR4 dir =
                Sum(Sum(Scaled(Row(frame, 0), ray.x), Scaled(Row(frame, 1), ray.y)), Scaled(Row(frame, 2), ray.z));
            D3DXVECTOR4 point;
            // A corner ray that descends is followed to the sea plane. One that is level or rises
            // would never meet it, so it is taken D3 along the ground instead.
            if (dir.y < -0.000001f) {
                const float t = Y / -dir.y;
                point = Sum(eye, Scaled(dir, t));
            } else {
                const float l = std::sqrt(dir.x * dir.x + dir.z * dir.z);
                point = l > 0.0f ? Sum(eye, Scaled(dir, D3 / l)) : eye;
            }
            minX = std::min(minX, point.x);
            maxX = std::max(maxX, point.x);
            minZ = std::min(minZ, point.z);
            maxZ = std::max(maxZ, point.z);
        }
    // Nothing beyond the far patch distance is drawn as patches.
    minX = std::max(minX, eye.x - D3);
    maxX = std::min(maxX, eye.x + D3);
    minZ = std::max(minZ, eye.z - D3);
    maxZ = std::min(maxZ, eye.z + D3);

    // A copy is culled with its far plane pulled in to D3, leaving the drawing camera's clip
    // distances as they were.
    CCamera culling = camera;
    culling.SetClipDistances(camera.GetNear(), D3);
    const D3DVIEWPORT9& viewport = device->GetViewport();
    CViewFrustum frustum;
    frustum.Build(culling, static_cast<float>(std::max<DWORD>(viewport.Width, 1)) /
                               static_cast<float>(std::max<DWORD>(viewport.Height, 1)));

    device->SetFVF(kPatchFVF);
    device->SetStreamSource(0, m_pPatchVertices, kPatchStride);
    d3d->SetIndices(m_pPatchIndices);
    const float hmax = m_fWaterLevel;
    const D3DXVECTOR4 forward(-back.x, -back.y, -back.z, 0.0f);
    const UINT vertexCount = (m_nGrid + 1) * (m_nGrid + 1);
    // Corners lie on multiples of U from the anchor, so neighbouring tiles join, with a spare tile
    // around the box. For U = 6000 and x from -2500 to 7000, columns start at -12000, -6000, 0,
    // 6000 and 12000; the frustum test drops those out of sight.
    for (float x = std::floor(minX / U) * U - U; x < maxX + U; x += U)
        for (float z = std::floor(minZ / U) * U - U; z < maxZ + U; z += U) {
            if (!frustum.IsWorldBoxVisible(D3DXVECTOR4(x, sea - hmax, z, 1.0f),
                                           D3DXVECTOR4(x + U, sea + hmax, z + U, 1.0f)))
                continue;
            const D3DXVECTOR4 P(x + U / 2.0f, sea, z + U / 2.0f, 1.0f);
            const float depth = (P.x - eye.x) * forward.x + (P.y - eye.y) * forward.y + (P.z - eye.z) * forward.z;
            // The neighbours towards +x and +z are rated too, since the index range depends on all
            // three levels. With D1 = 11250, depth 10000, U = 6000 and forward.x = 0.5, this patch
            // is level 0 while its x neighbour, at 13000, is level 1.
            const int l0 = LevelAt(depth), lx = LevelAt(depth + U * forward.x), lz = LevelAt(depth + U * forward.z);
            D3DXMATRIX world;
            D3DXMatrixTranslation(&world, P.x, P.y, P.z);
            device->SetWorldMatrix(world, 0);
            UploadTransposed(d3d, 0, world);
            const SLodIndexRange& range = m_tile.GetRange(l0, lx, lz);
            device->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 0, 0, vertexCount, range.first, range.primitives);
            ++m_stats.patches[l0];
        }
}

void CDXLODStatisticalOcean::DrawFarGrid(C3DDevice* device, const CCamera& camera)
{
    IDirect3DDevice9* d3d = device->GetDevice();
    const float s = camera.GetProjectionScale();
    const D3DXMATRIX frame = CameraFrame(camera);
    const D3DXVECTOR4 right = Row(frame, 0), up = Row(frame, 1), back = Row(frame, 2);
    const float beta = back.y;
    const float a = std::sqrt(std::max(0.0f, 1.0f - beta * beta));
    const D3DSURFACE_DESC& backBuffer = device->GetBackBufferDesc();
    const auto W = static_cast<float>(std::max<UINT>(backBuffer.Width, 1));
    const auto H = static_cast<float>(std::max<UINT>(backBuffer.Height, 1));
    // One extra pixel on either side keeps the grid's edge outside the screen.
    const float halfWidth = WindowWidth(camera, device->GetViewport()) * (W + 2.0f) / W / 2.0f;
    float lo = -s * (1.0f + 1.0f / H), hi = s * (1.0f + 1.0f / H);
    const float h = camera.GetEye().y - GetSeaLevel();
    if (a > 0.000001f) {
        auto q = [&](float D) { return (D * beta - h) / (a * D); };
        const float q1 = q(camera.GetFar());
        // The lower edge is pushed down slightly so that the grid overlaps the last patches and
        // leaves no gap between them.
        const float q2 = q(m_fLevelDistance[2]) - 2.0f * s / H;
        const float top = std::max(q1, q2), bottom = std::min(q1, q2);
        // The sea's band and the window do not overlap, so there is no far water to draw.
        if (top < lo || hi < bottom) return;
        hi = std::min(hi, top);
        lo = std::max(lo, bottom);
    } else if (beta < 0.0f) {
        return;
    }
    m_stats.farGrid = true;
    m_stats.farLow = lo;
    m_stats.farHigh = hi;
    // Turns a grid vertex (x, y, -1) into a world-space ray from the eye. The eye's position is
    // left out on purpose, as the rows hold directions only. With lo = -0.1 and hi = 0.3, span is
    // 0.2 and middle 0.1, so y = 1 reaches 0.3 and y = -1 reaches -0.1.
    D3DXMATRIX rows;
    SetMatrixRow(&rows, 0, D3DXVECTOR4(right.x * halfWidth, right.y * halfWidth, right.z * halfWidth, 0.0f));
    const float span = (hi - lo) / 2.0f, middle = (hi + lo) / 2.0f;
    SetMatrixRow(&rows, 1, D3DXVECTOR4(up.x * span, up.y * span, up.z * span, 0.0f));
    SetMatrixRow(&rows, 2, D3DXVECTOR4(back.x, back.y, back.z, 0.0f));
    SetMatrixRow(&rows, 3, D3DXVECTOR4(up.x * middle, up.y * middle, up.z * middle, 1.0f));
    UploadTransposed(d3d, 0, rows);
    device->SetFVF(D3DFVF_XYZ);
    // Replaces the patch shaders that the pass's block set, so patches can no longer be drawn
    // after this without binding theirs again.
    d3d->SetVertexShader(m_pFarVertexShader);
    d3d->SetPixelShader(m_pFarPixelShader);
    device->SetStreamSource(0, m_pFarVertices, kFarStride);
    d3d->SetIndices(m_pFarIndices);
    const UINT n = m_nFarColumns, m = m_nFarRows;
    // A strip has two triangles fewer than indices, so this count must follow FarGridIndices: for
    // 3 x 3 it is 13 - 2 = 11.
    device->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 0, 0, n * m, 0, (m - 1) * (2 * n + 1) - 3);
}
