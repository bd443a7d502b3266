// The compasses: the sea compass (HUD part 7) and the land compass (part 9,
// land areas of kinds 3 and 5). Each renders a small 3D compass into its
// own viewport at the bottom right of the screen: the body seen by a fixed
// camera and the card seen by a camera that turns with the scene camera's
// yaw. The sea compass lays three quads under its card: an animated flow
// pattern scrolled by the ship's second flow, a window onto the compass-map
// texture around the ship, and a wind quad that fades in while there is
// wind; while the ship carries state flag 0x400 the card swings along a
// random smooth path.
#pragma once

#include <memory>
#include <vector>

#include "draw2d/drawprimitive.h"
#include "engine3d/core/camera.h"
#include "engine3d/device/device.h"
#include "hud/parts/hudgeometry.h"
#include "hud/parts/operationparts.h"

class CMotionModelObject;

// A natural cubic spline through n + 1 knots.
class CCubicSpline {
public:
    explicit CCubicSpline(int segments = 3);
    void SetKnot(int i, float x, float y);
    void Solve();
    float Evaluate(float t) const;
    float GetLastValue() const { return m_y.back(); }
    int GetSegments() const { return m_n; }

private:
    int m_n;
    std::vector<float> m_x, m_y, m_a, m_b, m_c, m_d;
};

// What both compasses share: the two models, the camera and the viewport.
class CCompassBase : public COperationParts {
public:
    static constexpr float kFieldOfView = 0.7853982f;
    explicit CCompassBase(IOperationScene* scene);
    ~CCompassBase() override;

    void OnActivateApp(BOOL) override {}
    void OnScreenSizeChange() override {}
    BOOL IsMouseEnabled() override { return FALSE; }
    int OnCommand(unsigned, LONG_PTR) override { return 1; }

    // Empty during a sea battle on a screen narrower than 1024 pixels, else
    // (W - 152, H - 114, W - 32, H - 4).
    static RECT GetCompassViewport(const RECT& screen, BOOL seaBattle);
    // (0, 0, 23.15) turned by -0.995 about x, and the point looked at.
    static D3DXVECTOR4 GetCompassEye();
    static D3DXVECTOR4 GetCompassTarget() { return D3DXVECTOR4(0.0f, -2.5f, 0.0f, 1.0f); }
    // The card camera's eye: the compass eye turned by the yaw (and the
    // wobble angle on top).
    static D3DXVECTOR4 GetTurnedEye(float yaw, float wobble, BOOL wobbling);

    BOOL HasModels() const { return m_pBody && m_pCard; }
    const CCamera& GetCamera() const { return m_camera; }
    // The viewport the last draw used.
    RECT GetLastViewport() const { return m_rcLastViewport; }

protected:
    // Loads the body and card; false (and no models) when one is missing.
    BOOL LoadModels(DWORD bodyModel, DWORD bodyTextures, DWORD cardModel, DWORD cardTextures);
    void ReleaseModels();
    void SetupCamera();
    // The device with the compass's viewport set, a device scene begun and
    // fog and lighting off; null when nothing may draw now (no models,
    // camera or device, hidden, an empty viewport, a failed scene).
    C3DDevice* BeginCompassDraw(BOOL hidden, CCamera*& sceneCamera);
    void DrawModel(C3DDevice& device, CMotionModelObject& model);

    std::unique_ptr<CMotionModelObject> m_pBody;
    std::unique_ptr<CMotionModelObject> m_pCard;
    CCamera m_camera;
    RECT m_rcLastViewport{};
};

class CKompas final : public CCompassBase, public CDXDeviceMemory {
public:
    static constexpr UINT kBufferBytes = 12288;
    static constexpr UINT kQuadsBytes = 12 * sizeof(SMapQuadVertex);  // 384
    static constexpr float kHalf = 9.75f;
    static constexpr float kWobbleSeconds = 8.0f;
    static constexpr DWORD kWobbleFlag = 0x400;
    enum : DWORD { GRAPHIC_FLOW = 131280, GRAPHIC_WIND = 131284, GRAPHIC_MASK = 131285 };

    explicit CKompas(IOperationScene* scene);
    ~CKompas() override;

    void OnOpen() override;
    void OnClose() override;
    void Draw() override;
    void Update(float elapsed) override;

    void OnLostDevice(C3DDevice*) override { m_buffer.Drop(); }
    int OnResetDevice(C3DDevice*) override;
    void OnDestroyDevice(C3DDevice*) override {}

    // step = trunc((force x 9.6 + 30.4) x elapsed) in 0..999, at least 2
    // when time passed; the counter wraps at 1000.
    static int AdvanceFlowCounter(float elapsed, int counter, int force);
    // (GetRandom(360) - 180) degrees x 0.95, in radians.
    static float GetWobbleAngle();

    int GetTextureFrame() const { return m_nFrame; }
    int GetFlowCounter() const { return m_nFlow; }
    int GetWindCounter() const { return m_nWind; }
    float GetWindFade() const { return m_fWindFade; }
    float GetWobbleTime() const { return m_fWobble; }
    // The card's extra angle now (0 without a wobble).
    float GetWobbleAngleNow() const;
    const CCubicSpline& GetSpline() const { return m_spline; }
    const CVertexBufferSlot& GetBuffer() const { return m_buffer; }

private:
    void CreateVertexBuffer();
    void UpdateWobble(float elapsed, BOOL flagged);
    void StartWobble(float start);
    void BuildFlowQuads(float elapsed);
    void DrawFlowQuads(C3DDevice& device);

    float m_fFrameTimer = 0.0f;
    int m_nFrame = 0;
    int m_nFlow = 0, m_nWind = 0;
    float m_fWobble = -1.0f;
    float m_fWindFade = 0.0f;
    D3DXMATRIX m_flow{}, m_wind{};
    CCubicSpline m_spline;
    CVertexBufferSlot m_buffer;
    UINT m_nStart = 0;
};

class CLandKompas final : public CCompassBase {
public:
    explicit CLandKompas(IOperationScene* scene) : CCompassBase(scene) {}

    void OnOpen() override;
    void OnClose() override;
    void Draw() override;
    void Update(float) override {}
};
