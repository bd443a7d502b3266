/*
 * Draws a small 3D compass into its own viewport, in a land form and in a sea form that adds flow,
 * map and wind quads. The base class holds the two models and the camera, picks the viewport and
 * begins the device scene; each Draw then renders the body from the fixed eye and the card from
 * the turned eye, and hands the scene camera back. In the sea form Update advances the wobble and
 * the counters and fills the vertex buffer, and Draw reads the matrices, frame number and start
 * vertex it left. The spline gives the wobble its smooth angle.
 */
#include "hud/parts/kompas.h"

#include <algorithm>
#include <cmath>

#include "data/rulehelpers.h"
#include "engine3d/core/math3d.h"
#include "engine3d/models/motioncontroller.h"
#include "hud/hudmanagers.h"
#include "hud/overlays/targetmarkers.h"
#include "hud/parts/kompasmap.h"
#include "hud/parts/skillpanel.h"
#include "settings/options.h"
#include "world/characters/rycharacter.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr int kSecondFlowForce = 15;

const CRyCharacter* OwnShip() { return dynamic_cast<const CRyCharacter*>(GetHudOwnCharacter()); }

// Multiplies v as a row vector by the upper 3x3 part, so a translation in m has no effect and w
// comes out as 1.
D3DXVECTOR4 Turn(const D3DXVECTOR4& v, const D3DXMATRIX& m)
{
    return D3DXVECTOR4(v.x * m._11 + v.y * m._21 + v.z * m._31, v.x * m._12 + v.y * m._22 + v.z * m._32,
                       v.x * m._13 + v.y * m._23 + v.z * m._33, 1.0f);
}

D3DXMATRIX RotationY(float angle)
{
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    MatrixRotationXYZ(&m, 0.0f, angle, 0.0f);
    return m;
}

}  // namespace

// ---- Spline ----------------------------------------------------------------------

CCubicSpline::CCubicSpline(int segments)
    : m_n(segments), m_x(size_t(segments) + 1), m_y(size_t(segments) + 1), m_a(size_t(segments)), m_b(size_t(segments)),
      m_c(size_t(segments)), m_d(size_t(segments))
{}

void CCubicSpline::SetKnot(int i, float x, float y)
{
    m_x[size_t(i)] = x;
    m_y[size_t(i)] = y;
}

// Finds the second derivative m at each knot by eliminating forwards and substituting backwards,
// with m = 0 at both ends, then turns them into one cubic per segment. Call it after the last
// SetKnot, as Evaluate reads the coefficients. With x = 0, 1, 2, 3 and y = 0, 1, 0, 0 the slopes
// are 1, -1, 0, p is 4 and 3.75, q is -12 and 9, and m becomes 0, -3.6, 2.4, 0.
void CCubicSpline::Solve()
{
    const int n = m_n;
    const auto count = static_cast<size_t>(n);
    std::vector<float> h(count), s(count), p(count), q(count), m(count + 1, 0.0f);
    for (int i = 0; i < n; ++i) {
        // The lower bound keeps the divisions below finite when two knots share an x or come in
        // falling order.
        h[size_t(i)] = std::max(m_x[size_t(i) + 1] - m_x[size_t(i)], 0.0001f);
        s[size_t(i)] = (m_y[size_t(i) + 1] - m_y[size_t(i)]) / h[size_t(i)];
    }
    // A single segment has no inner knot; m stays 0 and the curve is a straight line.
    if (n >= 2) {
        p[0] = 2.0f * (h[0] + h[1]);
        q[0] = 6.0f * (s[1] - s[0]);
        for (int i = 1; i <= n - 2; ++i) {
            const auto k = size_t(i);
            p[k] = 2.0f * (h[k] + h[k + 1]) - h[k] * h[k] / p[k - 1];
            q[k] = 6.0f * (s[k + 1] - s[k]) - h[k] * q[k - 1] / p[k - 1];
        }
        for (int i = n - 1; i >= 1; --i) {
            const auto k = size_t(i);
            m[k] = (q[k - 1] - h[k] * m[k + 1]) / p[k - 1];
        }
    }
    for (int i = 0; i < n; ++i) {
        const auto k = size_t(i);
        m_a[k] = m_y[k];
        m_b[k] = s[k] - h[k] * (m[k] / 3.0f + m[k + 1] / 6.0f);
        m_c[k] = m[k] / 2.0f;
        m_d[k] = (m[k + 1] - m[k]) / (6.0f * h[k]);
    }
}

// Searches from the last knot down for the segment that holds t. Outside the knots the curve is
// held flat at the first or last y.
float CCubicSpline::Evaluate(float t) const
{
    for (int i = m_n; i >= 0; --i) {
        const auto k = size_t(i);
        if (t < m_x[k]) continue;
        // The last knot has to return here, since the coefficient arrays hold one entry fewer than
        // the knots.
        if (t == m_x[k] || i == m_n) return m_y[k];
        const float u = t - m_x[k];
        return m_a[k] + u * (m_b[k] + u * (m_c[k] + u * m_d[k]));
    }
    return m_y[0];
}

// ---- Shared ----------------------------------------------------------------------

CCompassBase::CCompassBase(IOperationScene* scene) : COperationParts(scene) {}

CCompassBase::~CCompassBase() = default;

RECT CCompassBase::GetCompassViewport(const RECT& screen, BOOL seaBattle)
{
    const LONG w = screen.right - screen.left, h = screen.bottom - screen.top;
    if (seaBattle && w < 1024) return RECT{0, 0, 0, 0};
    // A fixed 120 x 110 pixels: a 1024 x 768 screen gives (872, 654, 992, 764).
    return RECT{w - 152, h - 114, w - 32, h - 4};
}

D3DXVECTOR4 CCompassBase::GetCompassEye()
{
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    MatrixRotationXYZ(&m, -0.995f, 0.0f, 0.0f);
    return Turn(D3DXVECTOR4(0.0f, 0.0f, 23.15f, 1.0f), m);
}

D3DXVECTOR4 CCompassBase::GetTurnedEye(float yaw, float wobble, BOOL wobbling)
{
    D3DXMATRIX r = RotationY(yaw);
    if (wobbling) {
        const D3DXMATRIX w = RotationY(wobble);
        // The wobble is multiplied in before the yaw; both turn about y, so the angles simply add
        // up.
        D3DXMatrixMultiply(&r, &w, &r);
    }
    return Turn(GetCompassEye(), r);
}

// The card is tried only once the body has loaded, and a missing card drops the body again, so the
// draw code can rely on HasModels for both.
BOOL CCompassBase::LoadModels(DWORD bodyModel, DWORD bodyTextures, DWORD cardModel, DWORD cardTextures)
{
    m_pBody = LoadMarkerModel(bodyModel, bodyTextures, 0);
    if (m_pBody) m_pCard = LoadMarkerModel(cardModel, cardTextures, 0);
    if (!m_pCard) m_pBody.reset();
    return HasModels();
}

void CCompassBase::ReleaseModels()
{
    m_pBody.reset();
    m_pCard.reset();
}

void CCompassBase::SetupCamera()
{
    m_camera.SetProjection(kFieldOfView, 1.0f, 10.0f, 1000.0f);
    m_camera.SetEyeTargetUp(GetCompassEye(), GetCompassTarget(), D3DXVECTOR4(0.0f, 1.0f, 0.0f, 0.0f));
}

// When this answers a device, the caller must set sceneCamera back on it and end the scene. The
// last viewport is cleared first, so a draw that stops early for want of models or a camera
// reports an empty one.
C3DDevice* CCompassBase::BeginCompassDraw(BOOL hidden, CCamera*& sceneCamera)
{
    C3DDevice* device = DrawDevice();
    sceneCamera = m_pScene ? m_pScene->GetHudCamera() : nullptr;
    m_rcLastViewport = RECT{0, 0, 0, 0};
    // A scene camera can only come from m_pScene, so passing this test also proves m_pScene is set
    // for the next line.
    if (!device || !HasModels() || !sceneCamera || hidden) return nullptr;
    const RECT viewport = GetCompassViewport(m_pScene->GetHudScreenRect(), m_pScene->IsHudSeaBattleRunning());
    m_rcLastViewport = viewport;
    if (IsRectEmpty(&viewport)) return nullptr;
    device->SetViewport(DWORD(viewport.left), DWORD(viewport.top), DWORD(viewport.right - viewport.left),
                        DWORD(viewport.bottom - viewport.top));
    device->UpdateCamera();
    if (!BeginDeviceScene(device)) return nullptr;
    device->SetFogEnable(FALSE);
    device->SetLighting(FALSE);
    return device;
}

// Opaque parts go first without blending, so that the translucent ones blend over them. Alpha
// blending is left on afterwards.
void CCompassBase::DrawModel(C3DDevice& device, CMotionModelObject& model)
{
    device.SetMultiSampleAntiAlias(TRUE);
    device.SetAlphaBlendEnable(FALSE);
    model.DrawOpaque(&device);
    device.SetAlphaBlendEnable(TRUE);
    model.DrawTranslucent(&device);
    device.SetMultiSampleAntiAlias(FALSE);
}

// ---- Sea compass -----------------------------------------------------------------

CKompas::CKompas(IOperationScene* scene) : CCompassBase(scene)
{
    D3DXMatrixIdentity(&m_flow);
    D3DXMatrixIdentity(&m_wind);
    // Registers for the device callbacks, through which the vertex buffer is dropped on a lost
    // device and made again after a reset.
    if (C3DDevice* device = SceneDevice()) device->AddDeviceMemory(this);
}

CKompas::~CKompas() = default;

void CKompas::OnOpen()
{
    if (LoadModels(0x4000008, 0x400001C, 0x4000007, 0x400001B)) {
        SetupCamera();
        CreateVertexBuffer();
    }
    COperationParts::OnOpen();
}

void CKompas::OnClose()
{
    m_buffer.Drop();
    ReleaseModels();
    COperationParts::OnClose();
}

int CKompas::OnResetDevice(C3DDevice*)
{
    // CreateVertexBuffer does nothing while a buffer exists, so the old one must be dropped first.
    m_buffer.Drop();
    CreateVertexBuffer();
    return 1;
}

void CKompas::CreateVertexBuffer()
{
    if (C3DDevice* device = SceneDevice())
        if (!m_buffer.GetBuffer()) m_buffer.Create(device, kBufferBytes, MAP_QUAD_FVF, sizeof(SMapQuadVertex));
}

// Force 10 over 0.5 s gives (96 + 30.4) x 0.5 = 63 steps, which takes counter 990 to 53. At force
// 0 a 0.016 s frame would truncate to 0, so the minimum of 2 keeps the pattern moving. A negative
// elapsed time gives no step.
int CKompas::AdvanceFlowCounter(float elapsed, int counter, int force)
{
    int step = static_cast<int>((static_cast<float>(force) * 9.6f + 30.4f) * elapsed);
    step = std::clamp(step, 0, 999);
    if (elapsed > 0.0f) step = std::max(step, 2);
    return (counter + step) % 1000;
}

// A draw of 270 gives 90 degrees x 0.95 = 85.5 degrees, about 1.49 radians.
float CKompas::GetWobbleAngle() { return static_cast<float>(GetRandom(360) - 180) * kPi / 180.0f * 0.95f; }

// Lays a path from the given angle through three random ones, with the knots at 0, 1, 2 and 3.
void CKompas::StartWobble(float start)
{
    m_spline.SetKnot(0, 0.0f, start);
    for (int i = 1; i <= 3; ++i) m_spline.SetKnot(i, static_cast<float>(i), GetWobbleAngle());
    m_spline.Solve();
}

// The factor 0.375 maps the 8 seconds of kWobbleSeconds onto the knot range 0 to 3; change them
// together.
float CKompas::GetWobbleAngleNow() const { return m_fWobble < 0.0f ? 0.0f : m_spline.Evaluate(m_fWobble * 0.375f); }

// A negative m_fWobble means no wobble. The first flagged update starts a path at a random angle;
// losing the flag ends it at once.
void CKompas::UpdateWobble(float elapsed, BOOL flagged)
{
    if (!flagged) {
        m_fWobble = -1.0f;
        return;
    }
    if (m_fWobble < 0.0f) {
        StartWobble(GetWobbleAngle());
        m_fWobble = 0.0f;
        return;
    }
    m_fWobble += elapsed;
    if (m_fWobble > kWobbleSeconds) {
        // The next path starts at the angle where this one ended, so the card does not jump
        // between paths.
        StartWobble(m_spline.GetLastValue());
        m_fWobble = 0.0f;
    }
}

void CKompas::Update(float elapsed)
{
    const CRyCharacter* own = OwnShip();
    if (!own || !own->IsDrawable()) return;
    // Runs before the buffer checks, so the wobble goes on even when no vertex buffer can be made.
    UpdateWobble(elapsed, own->HasStateFlag(kWobbleFlag));
    if (!m_buffer.GetBuffer()) CreateVertexBuffer();
    if (!m_buffer.GetBuffer()) return;
    m_fFrameTimer += elapsed;
    // Steps through the four flow textures, one after each full tenth of a second; the time left
    // over is dropped.
    if (m_fFrameTimer > 0.1f) {
        m_fFrameTimer = 0.0f;
        m_nFrame = (m_nFrame + 1) % 4;
    }
    BuildFlowQuads(elapsed);
}

// Relies on Update having checked that the own ship exists.
void CKompas::BuildFlowQuads(float elapsed)
{
    const CRyCharacter* own = OwnShip();
    const int flowForce = static_cast<BYTE>(own->m_values.nStatus[kSecondFlowForce]);
    const int windForce = own->GetWindForce();
    m_nFlow = AdvanceFlowCounter(elapsed, m_nFlow, flowForce);
    m_flow = MatrixFromFlowDirection(own->m_values.vStatusBlock[1]);
    m_nWind = AdvanceFlowCounter(elapsed, m_nWind, windForce);
    float wind[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // Fills x and z only; y stays 0, so the wind quad lies flat.
    own->GetWindDirection(&wind[0], &wind[2]);
    m_wind = MatrixFromFlowDirection(wind);
    // Fades over one second each way. The wind quad is written even at 0, where its vertex alpha
    // makes it invisible.
    m_fWindFade = windForce > 0 ? std::min(1.0f, m_fWindFade + elapsed) : std::max(0.0f, m_fWindFade - elapsed);

    void* data = nullptr;
    if (!m_buffer.Write(kQuadsBytes, &data)) return;
    // Draw adds 0, 4 and 8 to this start vertex to find the three quads. The buffer has room for
    // 12288 / 384 = 32 such batches.
    m_nStart = m_buffer.GetStartVertex();
    auto* v = static_cast<SMapQuadVertex*>(data);
    const float e = kHalf;
    // Runs from 0 to 0.999. Stage 0 wraps its texture, so the step from 999 back to 0 shows no
    // seam; the flow texture repeats 8 times across the quad, the wind texture once.
    const float a = static_cast<float>(m_nFlow) * 0.001f;
    v[0] = {-e, 0.0f, -e, 0xFFFFFFFFu, 0.0f, a, 0.0f, 0.0f};
    v[1] = {e, 0.0f, -e, 0xFFFFFFFFu, 8.0f, a, 1.0f, 0.0f};
    v[2] = {-e, 0.0f, e, 0xFFFFFFFFu, 0.0f, a + 8.0f, 0.0f, 1.0f};
    v[3] = {e, 0.0f, e, 0xFFFFFFFFu, 8.0f, a + 8.0f, 1.0f, 1.0f};
    WriteMapQuad(own->m_vPosition, v + 4, 0.15f, e, 0xFFFFFFFFu);
    // The fade goes into the alpha byte over white: 0.5 gives 127 and the colour 0x7FFFFFFF.
    const D3DCOLOR windColour = static_cast<D3DCOLOR>(static_cast<int>(m_fWindFade * 255.0f)) << 24 | 0xFFFFFFu;
    const float b = static_cast<float>(m_nWind) * 0.001f;
    v[8] = {-e, 0.0f, -e, windColour, 0.0f, b, 0.0f, 0.0f};
    v[9] = {e, 0.0f, -e, windColour, 1.0f, b, 1.0f, 0.0f};
    v[10] = {-e, 0.0f, e, windColour, 0.0f, b + 1.0f, 0.0f, 1.0f};
    v[11] = {e, 0.0f, e, windColour, 1.0f, b + 1.0f, 1.0f, 1.0f};
    m_buffer.Unlock();
}

void CKompas::Draw()
{
    CCamera* sceneCamera = nullptr;
    C3DDevice* device = BeginCompassDraw(FALSE, sceneCamera);
    if (!device) return;
    const D3DXVECTOR4 turned = GetTurnedEye(m_pScene->GetHudCameraYaw(), GetWobbleAngleNow(), m_fWobble >= 0.0f);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    m_pBody->Update(0.0f);
    m_pCard->Update(0.0f);
    // Clears depth only, so the picture already on the screen stays visible behind the compass.
    device->ClearWithFlags(D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    device->SetZEnable(TRUE);
    device->SetZWriteEnable(TRUE);
    const D3DXVECTOR4 up(0.0f, 1.0f, 0.0f, 0.0f);
    m_camera.SetEyeTargetUp(GetCompassEye(), GetCompassTarget(), up);
    device->SetCullMode(D3DCULL_CW);
    device->SetCamera(&m_camera);
    device->UpdateCamera();
    DrawModel(*device, *m_pBody);
    // Only the eye moves for the card; the models keep their place. UpdateCamera must follow, or
    // the device would still use the body's view.
    m_camera.SetEyeTargetUp(turned, GetCompassTarget(), up);
    device->UpdateCamera();
    device->SetCullMode(D3DCULL_NONE);
    // Drawn before the card and without z writes, so the quads cannot hide it. Culling is off for
    // them and comes back on for the card.
    if (GetGameOptions().GetFlowDisplay()) DrawFlowQuads(*device);
    device->SetCullMode(D3DCULL_CW);
    // The quads leave their own world matrix on the device, which would turn the card too.
    device->SetWorldMatrix(identity, 0);
    DrawModel(*device, *m_pCard);
    // Later drawing in the frame needs the scene's own camera on the device.
    device->SetCamera(sceneCamera);
    device->UpdateCamera();
    device->GetDevice()->EndScene();
}

void CKompas::DrawFlowQuads(C3DDevice& device)
{
    if (!m_buffer.GetBuffer()) return;
    const CGraphicManager* graphics = GetGraphicManager();
    const auto texture = [graphics](DWORD id) { return graphics ? graphics->GetTexture(id) : nullptr; };
    SetFlowQuadStates(device);
    device.SetFVF(MAP_QUAD_FVF);
    m_buffer.SetStream(&device, 0);
    device.SetDeviceTexture(0, texture(GRAPHIC_FLOW + DWORD(m_nFrame)));
    // The mask stays on stage 1 for all three quads; only the stage 0 texture and the world matrix
    // change between them.
    device.SetDeviceTexture(1, texture(GRAPHIC_MASK));
    device.SetWorldMatrix(m_flow, 0);
    device.DrawPrimitive(D3DPT_TRIANGLESTRIP, m_nStart, 2);
    // The map quad is left out when that part is not there. It is drawn unturned, so it keeps to
    // the world axes.
    if (const auto* map = dynamic_cast<const CKompasMap*>(GetOperationManager().GetPart(PARTS_KOMPAS_MAP))) {
        device.SetDeviceTexture(0, map->GetTexture());
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        device.SetWorldMatrix(identity, 0);
        device.DrawPrimitive(D3DPT_TRIANGLESTRIP, m_nStart + 4, 2);
    }
    device.SetDeviceTexture(0, texture(GRAPHIC_WIND));
    device.SetWorldMatrix(m_wind, 0);
    device.DrawPrimitive(D3DPT_TRIANGLESTRIP, m_nStart + 8, 2);
    device.SetStreamSource(0, nullptr, 0);
    RestoreFlowQuadStates(device);
}

// ---- Land compass ----------------------------------------------------------------

void CLandKompas::OnOpen()
{
    // No vertex buffer is needed here, as the land compass has no quads.
    if (LoadModels(0x400000D, 0x4000021, 0x400000C, 0x4000020)) SetupCamera();
    COperationParts::OnOpen();
}

void CLandKompas::OnClose()
{
    ReleaseModels();
    COperationParts::OnClose();
}

void CLandKompas::Draw()
{
    // Hidden while a land battle runs.
    CCamera* sceneCamera = nullptr;
    C3DDevice* device = BeginCompassDraw(m_pScene && m_pScene->IsHudLandBattleRunning(), sceneCamera);
    if (!device) return;
    // The card follows the yaw alone; the land compass does not wobble.
    const D3DXVECTOR4 turned = GetTurnedEye(m_pScene->GetHudCameraYaw(), 0.0f, FALSE);
    device->ClearWithFlags(D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    device->SetZEnable(TRUE);
    device->SetZWriteEnable(TRUE);
    device->SetCullMode(D3DCULL_CW);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    const D3DXVECTOR4 up(0.0f, 1.0f, 0.0f, 0.0f);
    m_camera.SetEyeTargetUp(GetCompassEye(), GetCompassTarget(), up);
    device->SetCamera(&m_camera);
    device->UpdateCamera();
    device->SetWorldMatrix(identity, 0);
    DrawModel(*device, *m_pBody);
    m_camera.SetEyeTargetUp(turned, GetCompassTarget(), up);
    device->UpdateCamera();
    device->SetWorldMatrix(identity, 0);
    DrawModel(*device, *m_pCard);
    device->SetCamera(sceneCamera);
    device->UpdateCamera();
    device->GetDevice()->EndScene();
}
