/*
 * Dresses a character model from copied appearance records and draws it in 3D inside otherwise 2D
 * windows. The setters of the preview only store data and mark it dirty; its next update builds or
 * redresses the model, turns it and advances its motion, and drawing goes through one static
 * routine that the close-up shares. The preview owns the model and lends the close-up a bare
 * pointer, so the close-up has to be told before the model goes. The separate control with the
 * check box and buttons touches no model: it only posts codes to its parent, which has to pass
 * them on.
 */
#include "startup/charapreview.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine3d/core/camera.h"
#include "engine3d/core/light.h"
#include "engine3d/device/device.h"
#include "engine3d/device/renderstate.h"
#include "data/formatmsg.h"
#include "draw2d/fontmanager.h"
#include "draw2d/rydrawlink.h"
#include "ui/dxbutton.h"
#include "ui/rybutton.h"
#include "startup/startuphost.h"
#include "ui/windowmanager.h"
#include "world/characters/charactermodel.h"

IMPLEMENT_DYNAMIC(CCharaMakeFaceModelChild, CRyBaseWindow)
IMPLEMENT_DYNAMIC(CCharaMakeModelChild, CRyBaseWindow)
IMPLEMENT_DYNAMIC(CCharaEnlargeFace, CRyBaseWindow)

namespace {

// The default eye stands at z 280 and the model at z -500, a distance of 780, so the model lies
// between the near and far planes. Moving it more than 220 further back would put it beyond the
// far plane.
constexpr float kFieldOfView = 0.314f, kNear = 15.0f, kFar = 1000.0f;
constexpr DWORD kChildStyle = 0x20;
// Must stay equal to CCharaMakeModelChild::kModelPos[2], since the close-up aims at this depth
// while the model is placed by the other constant.
constexpr float kModelZ = -500.0f;

// R + 256 G + 65536 B of a part's first three colour bytes.
DWORD Colour(const BYTE* c) { return DWORD(c[0]) | DWORD(c[1]) << 8 | DWORD(c[2]) << 16; }

void AimDefault(CCamera& camera)
{
    camera.SetProjection(kFieldOfView, 1.0f, kNear, kFar);
    camera.SetEyeTargetUp(D3DXVECTOR4(0.0f, 0.0f, 280.0f, 1.0f), D3DXVECTOR4(0.0f, 0.0f, 0.0f, 1.0f),
                          D3DXVECTOR4(0.0f, 1.0f, 0.0f, 0.0f));
}

}  // namespace

// ---- the close-up -------------------------------------------------------------------

CCharaMakeFaceModelChild::CCharaMakeFaceModelChild() = default;

CCharaMakeFaceModelChild::~CCharaMakeFaceModelChild() { EndFromDestructor(); }

void CCharaMakeFaceModelChild::BuildFrame() { SetFrameBrush(8, 0xFFFFFFFF); }

void CCharaMakeFaceModelChild::OnCreate()
{
    CRyBaseWindow::OnCreate();
    m_pCamera = std::make_unique<CCamera>();
    AimDefault(*m_pCamera);
    m_bDirty = TRUE;
}

// The model is only forgotten here; the preview window owns and deletes it.
void CCharaMakeFaceModelChild::OnDestroy()
{
    CRyBaseWindow::OnDestroy();
    m_pCamera.reset();
    m_pModel = nullptr;
}

// Passing the same model again is meaningful: it requests a new aim after a change of dress.
void CCharaMakeFaceModelChild::SetFaceModel(CRyCharacterModel* model)
{
    m_pModel = model;
    m_bDirty = TRUE;
}

// The flag is cleared only after a successful aim, so a missing or still loading model leaves the
// request pending.
void CCharaMakeFaceModelChild::OnUpdate(DWORD)
{
    // A model still loading is aimed at on a later update.
    if (!m_bDirty || !m_pModel || !m_pCamera || !m_pModel->HasMotionData()) return;
    D3DXVECTOR4 low, high;
    m_pModel->GetBoundingBox(&low, &high);
    // The box is relative to the model's place, so the height is moved by kModelPos[1]. The eye
    // stands 4.2 box heights in front of the box. With y from 100 to 120 and high.z 10, h is 110 -
    // 106 = 4 and the eye's z is 10 - 500 + 84 = -406.
    const float h = (low.y + high.y) / 2.0f + CCharaMakeModelChild::kModelPos[1];
    m_pCamera->SetEyeTargetUp(D3DXVECTOR4(0.0f, h, high.z + kModelZ + 4.2f * (high.y - low.y), 1.0f),
                              D3DXVECTOR4(0.0f, h, kModelZ, 1.0f), D3DXVECTOR4(0.0f, 1.0f, 0.0f, 0.0f));
    m_bDirty = FALSE;
}

void CCharaMakeFaceModelChild::OnDraw()
{
    CRyBaseWindow::OnDraw();
    if (!m_pModel || !IsWindowVisible() || !m_pModel->HasMotionData()) return;
    // The base has drawn its 2D content already, so the model appears over it; the inset of 4
    // keeps a margin of the frame visible on each side.
    CRyCharacterModel* const models[1] = {m_pModel};
    CCharaMakeModelChild::DrawModelsInWindow(*this, m_pCamera.get(), models, 1, 4);
}

// ---- the preview --------------------------------------------------------------------

CCharaMakeModelChild::CCharaMakeModelChild() = default;

// DeleteModel can run after OnDestroy has already done so, because it leaves a null pointer
// behind. The close-up it writes to is a member and still exists in this body.
CCharaMakeModelChild::~CCharaMakeModelChild()
{
    EndFromDestructor();
    DeleteModel();
}

BOOL CCharaMakeModelChild::Create(POINT at, int id, CDxWindow* parent)
{
    m_pCamera = std::make_unique<CCamera>();
    return CDxWindow::Create(RECT{at.x, at.y, at.x + WIDTH, at.y + HEIGHT}, MODE_CHILD, kChildStyle, id, parent);
}

void CCharaMakeModelChild::OnCreate()
{
    CRyBaseWindow::OnCreate();
    // A window made through the inherited Create arrives here without a camera; the overload
    // taking a point has already made one.
    if (!m_pCamera) m_pCamera = std::make_unique<CCamera>();
    AimDefault(*m_pCamera);
    // Centred across the preview: 51 + 240 + 51 = 342. It starts hidden until ShowPreviewFace asks
    // for it.
    if (m_face.Create(RECT{51, 0, 51 + CCharaMakeFaceModelChild::WIDTH, CCharaMakeFaceModelChild::HEIGHT}, MODE_CHILD,
                      kChildStyle, ID_FACE, this))
        m_face.ShowWindow(SHOW_HIDE);
    m_face.SetFaceModel(m_pModel);
}

void CCharaMakeModelChild::OnDestroy()
{
    if (m_face.HasParentOrChild()) m_face.Destroy();
    CRyBaseWindow::OnDestroy();
    DeleteModel();
    m_pCamera.reset();
}

// The close-up lets go of its pointer before the delete, otherwise its next update or draw would
// use a freed model.
void CCharaMakeModelChild::DeleteModel()
{
    m_face.SetFaceModel(nullptr);
    delete m_pModel;
    m_pModel = nullptr;
}

// The equipment must point to six entries, as all six are copied, although Dress reads only the
// first four. The two pointers then refer to the members here, so the caller's records may go away
// after the call.
void CCharaMakeModelChild::SetPreviewAppearance(const SCharaAppearance* appearance, const SLookEntry* equipment)
{
    if (appearance && equipment) {
        m_appearance = *appearance;
        std::copy(equipment, equipment + 6, m_equipment);
        m_pAppearance = &m_appearance;
        m_pEquipment = m_equipment;
    } else {
        m_pAppearance = nullptr;
        m_pEquipment = nullptr;
    }
    m_bDirty = TRUE;
    m_face.SetFaceModel(m_pModel);
}

void CCharaMakeModelChild::ShowPreviewFace(BOOL show)
{
    if (m_face.HasParentOrChild()) m_face.ShowWindow(show ? SHOW_NOACTIVATE : SHOW_HIDE);
}

// Sets the direction at once as well as storing it, because the next update places the model from
// m_fFacing again. The turning flag is untouched, so a turning model goes on from here.
void CCharaMakeModelChild::ResetPreviewTurn()
{
    m_fFacing[0] = 0.0f;
    m_fFacing[1] = 0.0f;
    m_fFacing[2] = 1.0f;
    m_fFacing[3] = 0.0f;
    if (m_pModel)
        m_pModel->SetPositionRotation(D3DXVECTOR4(kModelPos[0], kModelPos[1], kModelPos[2], kModelPos[3]),
                                      D3DXVECTOR4(0.0f, 0.0f, 1.0f, 0.0f));
}

// An existing model is redressed in place and keeps its facing; only a new one gets the starting
// direction. The flag is cleared first, so a failed allocation is not tried again until the next
// SetPreviewAppearance.
void CCharaMakeModelChild::Dress()
{
    m_bDirty = FALSE;
    if (!m_pAppearance || !m_pEquipment) {
        DeleteModel();
        return;
    }
    if (!m_pModel) {
        m_pModel = new (std::nothrow) CRyCharacterModel(FALSE);
        if (!m_pModel) return;
        m_fFacing[0] = 0.0f;
        m_fFacing[1] = 0.0f;
        m_fFacing[2] = 0.1f;
        m_fFacing[3] = 0.0f;
        m_face.SetFaceModel(m_pModel);
    }
    // Appearance entries 1 and 2 go to model parts 0 and 1, and equipment entry n goes to part n +
    // 2, so entry 3 becomes part 5. Part 0 is coloured from entry 0, like the body.
    const SLookEntry* look = m_pAppearance->m_entry;
    m_pModel->SetBody(look[0].wNumber, Colour(look[0].byColour));
    m_pModel->SetPart(0, look[1].wNumber, Colour(look[0].byColour));
    m_pModel->SetPart(3, m_pEquipment[1].wNumber);
    m_pModel->SetPart(1, look[2].wNumber, Colour(look[2].byColour));
    m_pModel->SetPart(2, m_pEquipment[0].wNumber);
    m_pModel->SetPart(4, m_pEquipment[2].wNumber);
    m_pModel->SetPart(5, m_pEquipment[3].wNumber);
    m_pModel->PlayMotion(m_nMotion, FALSE, TRUE);
}

void CCharaMakeModelChild::OnUpdate(DWORD ms)
{
    if (m_bDirty) Dress();
    if (!m_pModel) return;
    const float seconds = static_cast<float>(ms) * 0.001f;
    // SetPreviewMotion only stores the id; the change takes effect here.
    if (m_pModel->GetPlayingMotion() != m_nMotion) m_pModel->PlayMotion(m_nMotion, FALSE, TRUE);
    if (m_bTurning) {
        // About (0, 1, 0), one radian a second.
        const float c = std::cos(seconds), s = std::sin(seconds);
        // Both old values are read before either is overwritten, since the new z needs the old x.
        // Starting from (0, 0, 0.1), 100 ms give x 0.00998 and z 0.0995, so the length stays 0.1.
        const float x = m_fFacing[0], z = m_fFacing[2];
        m_fFacing[0] = c * x + s * z;
        m_fFacing[2] = -s * x + c * z;
    }
    m_pModel->SetPositionRotation(D3DXVECTOR4(kModelPos[0], kModelPos[1], kModelPos[2], kModelPos[3]),
                                  D3DXVECTOR4(m_fFacing[0], m_fFacing[1], m_fFacing[2], m_fFacing[3]));
    m_pModel->Update(seconds);
}

// The model goes first and the window's own 2D content over it, the reverse of the close-up.
void CCharaMakeModelChild::OnDraw()
{
    if (m_pModel) {
        CRyCharacterModel* const models[1] = {m_pModel};
        DrawModelsInWindow(*this, m_pCamera.get(), models, 1, 0);
    }
    CRyBaseWindow::OnDraw();
}

// Leaves the device with the caller's camera and lights, but with lighting and depth test off and
// the viewport covering the whole desktop. A caller that used a smaller viewport must set it
// again.
void CCharaMakeModelChild::DrawModelsInWindow(CRyBaseWindow& window, CCamera* camera, CRyCharacterModel* const* models,
                                              int count, int inset, const CParallelLight* lights)
{
    IStartupHost* host = GetStartupHost();
    C3DDevice* device = host ? host->GetStartupDevice() : nullptr;
    if (!device || !device->GetDevice() || !camera || count <= 0) return;
    RECT rect, screen, shown;
    window.GetWindowRect(&rect);
    InflateRect(&rect, -inset, -inset);
    CDxWindowManager::GetInstance().GetDesktopRect(&screen);
    // The viewport takes unsigned values, so a window partly outside must be clipped first: on a
    // desktop starting at 0, a left edge of -20 with width 100 becomes 0 with width 80. A window
    // wholly outside returns before any device state has changed.
    if (!IntersectRect(&shown, &rect, &screen)) return;
    device->SetViewport(static_cast<DWORD>(shown.left), static_cast<DWORD>(shown.top),
                        static_cast<DWORD>(shown.right - shown.left), static_cast<DWORD>(shown.bottom - shown.top));
    CCamera* previous = device->GetCamera();
    device->SetCamera(camera);
    device->UpdateCamera();
    const SDXLightSet savedLights = device->GetLightSet();
    ApplyParallelLights(lights ? lights : GetDefaultParallelLight(), *device);
    device->SetLighting(TRUE);
    // Only the depth, and only inside the viewport: the window's 2D
    // background stays.
    device->ClearWithFlags(D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    const BOOL ownScene = BeginDeviceScene(device);
    // The 3D states the models are drawn with, whatever the 2D drawing
    // before left (no depth test and blending on in the start-up scenes):
    // the opaque pass unblended, then the translucent one blended.
    device->SetDefaultRenderStates();
    device->SetLighting(TRUE);
    device->SetAlphaBlendEnable(FALSE);
    // Every model's opaque parts come before any translucent part, so a translucent part can blend
    // over another model standing behind it. Null entries are skipped.
    for (int i = 0; i < count; ++i)
        if (models[i]) models[i]->DrawOpaque(device);
    device->SetAlphaBlendEnable(TRUE);
    for (int i = 0; i < count; ++i)
        if (models[i]) models[i]->DrawTranslucent(device);
    // Ends only a scene begun here; ending the caller's would cut off the drawing it still has to
    // do.
    if (ownScene) device->GetDevice()->EndScene();
    // The window's 2D lists that follow draw without the depth test.
    device->SetZEnable(FALSE);
    device->SetLighting(FALSE);
    device->SetLights(savedLights);
    device->SetCamera(previous);
    device->SetViewport(static_cast<DWORD>(screen.left), static_cast<DWORD>(screen.top),
                        static_cast<DWORD>(screen.right - screen.left), static_cast<DWORD>(screen.bottom - screen.top));
    // Comes last so that it works on the restored camera and viewport.
    device->UpdateCamera();
}

// ---- the close-up and turning control ---------------------------------------------

CCharaEnlargeFace::~CCharaEnlargeFace() { EndFromDestructor(); }

BOOL CCharaEnlargeFace::Create(const RECT& rect, int id, CDxWindow* parent)
{
    return CDxWindow::Create(rect, MODE_CHILD, kChildStyle, id, parent);
}

void CCharaEnlargeFace::BuildFrame() { SetFrameBrush(8, 0xFFFFFFFF); }

void CCharaEnlargeFace::OnCreate()
{
    CRyBaseWindow::OnCreate();
    m_pCheck =
        AddCheckBox(POINT{8, 8}, DWORD{CStartupWindow::BUTTON_STYLE} | DWORD{CDxButton::STYLE_TOGGLE}, ID_CHECK, this);
    // The text 20 pixels right of the box; the buttons 88 pixels after the
    // text's end, 4 pixels higher, one over the other.
    const std::u16string text = FormatGameMessage(TEXT_CLOSE_UP);
    const int textX = 8 + 20;
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) list->AddText(text.c_str(), textX, 8, 10, 0xFF000000, -1);
    RECT extent{};
    GetFontManager().MeasureText(text.c_str(), &extent, 0, -1, 0);
    // A text 60 pixels wide puts both buttons at 28 + 60 + 88 = 176, so a longer translation moves
    // them right instead of being covered.
    const int buttonX = textX + static_cast<int>(extent.right - extent.left) + 88;
    m_pTurn = CStartupWindow::AddButtonAt(*this, FACE_TURN, ID_TURN, buttonX, 8 - 4);
    m_pStop = CStartupWindow::AddButtonAt(*this, FACE_STOP, ID_STOP, buttonX, 8 - 4);
    ShowTurning(FALSE);
}

// Changes the buttons only; callers that mean to start or stop the turning must also send
// CODE_TURN. Both buttons share one place, so exactly one may be visible.
void CCharaEnlargeFace::ShowTurning(BOOL turning)
{
    if (m_pTurn) m_pTurn->ShowWindow(turning ? SHOW_HIDE : SHOW_NOACTIVATE);
    if (m_pStop) m_pStop->ShowWindow(turning ? SHOW_NOACTIVATE : SHOW_HIDE);
}

// Sent under this control's own id, so the parent sees one source for both codes. Without a parent
// the message is dropped.
void CCharaEnlargeFace::Notify(int code, int value)
{
    if (CDxWindow* parent = GetParent()) parent->PostCommand(GetId(), code, value);
}

void CCharaEnlargeFace::OnCommand(int id, int code, int)
{
    if (code != CDxButton::CODE_CLICKED) return;
    switch (id) {
    case ID_CHECK: Notify(CODE_FACE, m_pCheck ? m_pCheck->GetCheck() : 0); break;
    case ID_TURN:
        ShowTurning(TRUE);
        Notify(CODE_TURN, 1);
        break;
    case ID_STOP:
        ShowTurning(FALSE);
        Notify(CODE_TURN, 0);
        break;
    default: break;
    }
}

// Both zero codes are sent on every hide, even if nothing was switched on, so the parent must
// accept an off that changes nothing.
void CCharaEnlargeFace::OnShow(int code)
{
    CRyBaseWindow::OnShow(code);
    if (code != SHOW_HIDE) return;
    if (m_pCheck) m_pCheck->SetCheck(0);
    Notify(CODE_FACE, 0);
    ShowTurning(FALSE);
    Notify(CODE_TURN, 0);
}
