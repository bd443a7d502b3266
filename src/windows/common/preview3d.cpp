/*
 * Draws live character and ship models inside child windows of the 2D interface. The setters copy
 * the look or ship and mark the window dirty; the next OnUpdate rebuilds the model from that copy,
 * poses it and advances it, and OnDraw hands it to RenderPreviewModel through a small two-pass
 * adapter. The face close-up has no model of its own and reads the character window's pointer at
 * each draw. Create drops the look or ship set before, so the setters have to be called after it.
 * A camera exists from OnCreate to OnDestroy.
 */
#include "windows/common/preview3d.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "data/datacontext.h"
#include "data/datarecords.h"
#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "draw2d/buttonfaces.h"
#include "draw2d/fontmanager.h"
#include "draw2d/stillcache.h"
#include "draw2d/uitables.h"
#include "engine3d/core/camera.h"
#include "engine3d/core/light.h"
#include "engine3d/core/math3d.h"
#include "engine3d/device/device.h"
#include "engine3d/device/renderstate.h"
#include "ui/rybutton.h"
#include "ui/windowmanager.h"
#include "world/characters/charactermodel.h"
#include "world/ships/shipmodel.h"

IMPLEMENT_DYNAMIC(CRy3DWindow, CRyBaseWindow)
IMPLEMENT_DYNAMIC(CRy3DCharaFaceChild, CRyBaseWindow)
IMPLEMENT_DYNAMIC(CRy3DCharaWindow, CRy3DWindow)
IMPLEMENT_DYNAMIC(CRy3DAssistantWindow, CRy3DCharaWindow)
IMPLEMENT_DYNAMIC(CRy3DShipWindow, CRy3DWindow)

namespace {

constexpr DWORD kChildStyle = 0x20;
constexpr DWORD kFaceButtonStyle = 0x100020;
constexpr DWORD kCheckStyle = 0x10000;
constexpr UINT kLabelLayer = 2;
constexpr int kLabelCache = 3;
constexpr DWORD kLabelGroup = 3;
// Indexed by the label mode. Rebuild reads it for the warning and hostile modes alone, so the 0 in
// front is not drawn.
constexpr DWORD kLabelStill[3] = {0, 40, 41};
constexpr POINT kLabelAt{88, 134};
constexpr POINT kFaceAt{52, 56};
constexpr POINT kShipLabelAt[2] = {{100, 184}, {100, 208}};
constexpr float kDefaultNear = 10.0f;
constexpr float kDefaultEye = 280.0f;

SButtonFace Face(DWORD face)
{
    // The three faces of a button are numbered in a row: for face 50, entries 1 and 2 become 51
    // and 52.
    SButtonFace out(face);
    out[1] = face + 1;
    out[2] = face + 2;
    return out;
}

// Sets up the second sprite of a label as the glow over the first.
void MakeGlow(CDrawPrimitive& glow) { glow.SetBlend(D3DBLEND_SRCALPHA, D3DBLEND_ONE); }

}  // namespace

void SEquipLook::Init()
{
    for (SLookEntry& entry : m_entry) entry = SLookEntry();
}

DWORD PackLookColour(const SLookEntry& entry)
{
    // Byte 0 lands in the lowest bits and the top byte stays zero: the bytes 0x11, 0x22, 0x33 give
    // 0x00332211.
    return DWORD(entry.byColour[0]) | DWORD(entry.byColour[1]) << 8 | DWORD(entry.byColour[2]) << 16;
}

void CopyPartColors5(const CCoreCharacter& chara, SCharaAppearance& out)
{
    // Copies number and colours of the body entries and leaves the rest of the output untouched,
    // so the caller has to initialise it first.
    for (int i = 0; i < CHARA_LOOK_BODY; ++i) {
        out.m_entry[i].wNumber = chara.m_values.body[i].wNumber;
        std::copy(std::begin(chara.m_values.body[i].byColour), std::end(chara.m_values.body[i].byColour),
                  out.m_entry[i].byColour);
    }
}

void RenderPreviewModel(C3DDevice* device, const RECT& viewport, CCamera* camera, const CParallelLight* lights,
                        IPreviewModel& model)
{
    // These tests come before any device state is changed, so an early return leaves nothing to
    // restore.
    if (!device || !device->GetDevice() || !camera) return;
    if (viewport.right <= viewport.left || viewport.bottom <= viewport.top) return;
    const D3DVIEWPORT9 before = device->GetViewport();
    device->SetViewport(DWORD(viewport.left), DWORD(viewport.top), DWORD(viewport.right - viewport.left),
                        DWORD(viewport.bottom - viewport.top));
    device->UpdateCamera();
    CCamera* previous = device->GetCamera();
    device->SetCamera(camera);
    // Copied by value before the lights are switched off, since the whole set is put back after
    // the model is drawn.
    const SDXLightSet saved = device->GetLightSet();
    device->DisableLights();
    if (lights) ApplyParallelLights(lights, *device);
    device->SetMultiSampleAntiAlias(TRUE);
    device->SetZEnable(TRUE);
    device->SetZWriteEnable(TRUE);
    device->SetFogEnable(FALSE);
    device->SetLighting(TRUE);
    // Only the depth, inside the viewport: the 2D background stays.
    device->ClearWithFlags(D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    // Opaque parts go first without blending, so that the translucent pass can blend over finished
    // colours and be hidden by nearer solid parts. When the scene cannot begin, the drawing is
    // skipped but the restoring below still runs.
    if (BeginDeviceScene(device)) {
        device->SetAlphaBlendEnable(FALSE);
        model.DrawPass(device, 0);
        device->SetAlphaBlendEnable(TRUE);
        model.DrawPass(device, 1);
        device->GetDevice()->EndScene();
    }
    // Depth, lighting and antialiasing are switched off here, not returned to their former values;
    // lights, viewport and camera do come back from what was saved above. Code that needs depth or
    // lighting afterwards has to turn it on itself.
    device->SetZEnable(FALSE);
    device->SetZWriteEnable(FALSE);
    device->SetLighting(FALSE);
    device->SetMultiSampleAntiAlias(FALSE);
    device->SetLights(saved);
    // The 2D drawing that follows covers the whole screen again.
    device->SetViewport(before.X, before.Y, before.Width, before.Height);
    device->SetCamera(previous);
}

namespace {

// A character model's two passes.
class CCharaPasses : public IPreviewModel {
public:
    // Holds a reference only, so the adapter must not outlive the model. The callers build it on
    // the stack for a single draw.
    explicit CCharaPasses(CRyCharacterModel& model) : m_model(model) {}
    void DrawPass(C3DDevice* device, int pass) override
    {
        if (pass == 0)
            m_model.DrawOpaque(device);
        else
            m_model.DrawTranslucent(device);
    }

private:
    CRyCharacterModel& m_model;
};

// A ship model's two passes, its paint colours applied before each.
class CShipPasses : public IPreviewModel {
public:
    CShipPasses(CRyShipModel& model, const CShipInfo& ship) : m_model(model), m_ship(ship) {}
    void DrawPass(C3DDevice* device, int pass) override
    {
        m_model.ApplyColours(m_ship.m_values[0], m_ship.m_values[1]);
        if (pass == 0)
            m_model.DrawOpaque(device);
        else
            m_model.DrawTranslucent(device);
    }

private:
    CRyShipModel& m_model;
    const CShipInfo& m_ship;
};

// The part of the window's screen rectangle that lies on the desktop: a
// viewport past the screen would not be taken and the model would cover
// the whole frame. Empty when nothing of the window is on the screen.
RECT ShownRect(const CDxWindow& window)
{
    // For a desktop starting at x = 0, a window from x = -20 to 180 gives 0 to 180. The empty
    // result makes RenderPreviewModel return without drawing.
    RECT rect{}, desktop{}, shown{};
    window.GetWindowRect(&rect);
    CDxWindowManager::GetInstance().GetDesktopRect(&desktop);
    if (!IntersectRect(&shown, &rect, &desktop)) return RECT{};
    return shown;
}

}  // namespace

// ---- base -----------------------------------------------------------------------------------

CRy3DWindow::CRy3DWindow() = default;

// Each destructor in this hierarchy makes this call itself, because once a base destructor runs,
// virtual calls no longer reach the overrides of the derived class.
CRy3DWindow::~CRy3DWindow() { EndFromDestructor(); }

C3DDevice* CRy3DWindow::GetDevice() { return CDxWindowManager::GetInstance().GetDrawDevice(); }

void CRy3DWindow::OnCreate()
{
    CRyBaseWindow::OnCreate();
    m_pCamera = std::make_unique<CCamera>();
}

void CRy3DWindow::OnDestroy()
{
    CRyBaseWindow::OnDestroy();
    m_pCamera.reset();
}

void CRy3DWindow::AimCamera(float nearPlane, float eyeZ)
{
    // The camera is made in OnCreate, so aiming before that, or after OnDestroy, has no effect.
    if (!m_pCamera) return;
    m_pCamera->SetProjection(kFieldOfView, 1.0f, nearPlane, kFar);
    // The eye sits on the z axis and looks at the origin with y up. The fourth component is 1 for
    // points and 0 for the up direction.
    m_pCamera->SetEyeTargetUp(D3DXVECTOR4(0.0f, 0.0f, eyeZ, 1.0f), D3DXVECTOR4(0.0f, 0.0f, 0.0f, 1.0f),
                              D3DXVECTOR4(0.0f, 1.0f, 0.0f, 0.0f));
}

// ---- face close-up --------------------------------------------------------------------------

CRy3DCharaFaceChild::CRy3DCharaFaceChild() = default;

CRy3DCharaFaceChild::~CRy3DCharaFaceChild() { EndFromDestructor(); }

BOOL CRy3DCharaFaceChild::Create(POINT at, int id, CRyCharacterModel* const* holder, CDxWindow* parent)
{
    // Keeps the address of the owner's model pointer, not the model. The owner may therefore
    // delete or replace its model and the next draw sees the change, but the pointer variable
    // itself must outlive this child.
    m_ppModel = holder;
    return CDxWindow::Create(RECT{at.x, at.y, at.x + SIZE, at.y + SIZE}, MODE_CHILD, kChildStyle, id, parent);
}

void CRy3DCharaFaceChild::BuildFrame() { SetFrameBrush(8, 0xFFFFFFFF); }

void CRy3DCharaFaceChild::OnCreate()
{
    CRyBaseWindow::OnCreate();
    m_pCamera = std::make_unique<CCamera>();
    // A starting view only; AimAtFace replaces the eye and target once the face model has loaded,
    // while this projection stays in use.
    m_pCamera->SetProjection(CRy3DWindow::kFieldOfView, 1.0f, kDefaultNear, CRy3DWindow::kFar);
    m_pCamera->SetEyeTargetUp(D3DXVECTOR4(0.0f, 0.0f, kDefaultEye, 1.0f), D3DXVECTOR4(0.0f, 0.0f, 0.0f, 1.0f),
                              D3DXVECTOR4(0.0f, 1.0f, 0.0f, 0.0f));
}

void CRy3DCharaFaceChild::OnDestroy()
{
    CRyBaseWindow::OnDestroy();
    m_pCamera.reset();
}

BOOL CRy3DCharaFaceChild::AimAtFace(CRyCharacterModel& model)
{
    CRyCharacterPartModel& face = model.GetPart(0);
    // Until the model and its face part are loaded there is no usable bounding box. The camera
    // then keeps its last aim.
    if (!m_pCamera || model.IsLoading() || !model.GetModelData() || !face.GetModelData()) return FALSE;
    D3DXVECTOR4 a, b;
    face.GetBoundingBox(&a, &b);
    // The middle of the face box, raised by the model's vertical translation, so the view follows
    // a model that is placed higher or lower.
    const float cy = (a.y + b.y) / 2.0f + model.GetWorldMatrix()._42;
    // The distance grows with the height of the face and starts from its front. A box from y 150
    // to 170 with front z 10 gives 20 * 2.1 + 10 = 52, unless kMinDistance is larger.
    const float d = std::max(kMinDistance, (b.y - a.y) * 2.1f + b.z);
    m_pCamera->SetEyeTargetUp(D3DXVECTOR4(0.0f, cy, d, 1.0f), D3DXVECTOR4(0.0f, cy, 0.0f, 1.0f),
                              D3DXVECTOR4(0.0f, 1.0f, 0.0f, 0.0f));
    return TRUE;
}

void CRy3DCharaFaceChild::OnDraw()
{
    // The base draws first here, the reverse of the character window, so that the face appears on
    // top of the frame brush.
    CRyBaseWindow::OnDraw();
    RECT shown = ShownRect(*this);
    if (shown.right <= shown.left || shown.bottom <= shown.top) return;
    // Negative amounts shrink the rectangle, which keeps the frame's border visible around the
    // model. If nothing remains, RenderPreviewModel rejects the rectangle.
    InflateRect(&shown, -INSET, -INSET);
    CRyCharacterModel* model = m_ppModel ? *m_ppModel : nullptr;
    if (!model || !HasParentOrChild() || !IsWindowVisible()) return;
    // The result can be ignored: when the face cannot be measured yet, the model is drawn with the
    // previous aim.
    AimAtFace(*model);
    CCharaPasses passes(*model);
    RenderPreviewModel(CRy3DWindow::GetDevice(), shown, m_pCamera.get(), GetDefaultParallelLight(), passes);
}

// ---- character ------------------------------------------------------------------------------

CRy3DCharaWindow::CRy3DCharaWindow() = default;

CRy3DCharaWindow::~CRy3DCharaWindow()
{
    EndFromDestructor();
    DeleteModel();
}

BOOL CRy3DCharaWindow::Create(const RECT& rect, int id, DWORD style, CDxWindow* parent)
{
    // Resets what an earlier use of the object left behind, so the same window can be created
    // again. Any look set before this call is lost, and the dirty flag makes the first OnUpdate
    // run Rebuild.
    m_bTurning = FALSE;
    m_nLabelMode = LABEL_NONE;
    DeleteModel();
    m_pAppearance = nullptr;
    m_pEquipment = nullptr;
    m_pTurn = m_pStop = nullptr;
    m_pFaceCheck = nullptr;
    m_bDirty = TRUE;
    return CDxWindow::Create(rect, MODE_CHILD, style, id, parent);
}

BOOL CRy3DCharaWindow::CreateSized(POINT at, int id, DWORD style, CDxWindow* parent)
{
    return Create(RECT{at.x, at.y, at.x + WIDTH, at.y + HEIGHT}, id, style, parent);
}

BOOL CRy3DCharaWindow::CreateInRect(int left, int top, int right, int bottom, int id, CDxWindow* parent)
{
    return Create(RECT{left, top, right, bottom}, id, STYLE, parent);
}

void CRy3DCharaWindow::SetLook(const SCharaAppearance* appearance, const SEquipLook* equipment, int labelMode)
{
    m_nLabelMode = labelMode;
    // Both parts are needed; with either one null the model is deleted at the next Rebuild. The
    // copies mean that the caller's structures need not live on after the call.
    if (appearance && equipment) {
        m_appearance = *appearance;
        m_equipment = *equipment;
        m_pAppearance = &m_appearance;
        m_pEquipment = &m_equipment;
    } else {
        m_pAppearance = nullptr;
        m_pEquipment = nullptr;
    }
    m_bDirty = TRUE;
}

void CRy3DCharaWindow::OnCreate()
{
    CRy3DWindow::OnCreate();
    AimCamera(kNear, kEye);
    const RECT& client = GetClientRect();
    const int right = int(client.right - client.left) - 8;
    // The caption: its right edge 8 pixels in from the right, its bottom at 24.
    const std::u16string caption = FormatGameMessage(TEXT_CAPTION);
    RECT extent{};
    GetFontManager().MeasureText(caption.c_str(), &extent, 0, -1, 0);
    // The check box is placed from the measured caption, so it moves with the length of the text.
    // With a client width of 200 and a caption 100 wide, the right edge is 192, the caption starts
    // at 92 and the box at 72.
    const int captionLeft = right - int(extent.right - extent.left);
    const int captionTop = 24 - int(extent.bottom - extent.top);
    if (CRyDrawLink* list = GetDrawLink(LIST_WINDOW))
        list->AddTextBottomRight(caption.c_str(), right, 24, 0, 0xFFFFFFFF, -1);
    m_pFaceCheck = AddCheckBox(POINT{captionLeft - 20, captionTop}, kCheckStyle, ID_FACE_CHECK, this);
    if (m_pFaceCheck) m_pFaceCheck->SetCheck(0);
    const int buttonTop = 24 + 4;
    const SButtonFace turn = Face(FACE_TURN);
    const SButtonFace stop = Face(FACE_STOP);
    // Both buttons are aligned to the same right edge and top. They share one place, and
    // UpdateTurnButtons shows one while hiding the other.
    m_pTurn = AddFaceButton(POINT{right - int(turn.GetSize().cx), buttonTop}, kFaceButtonStyle, ID_TURN, this, turn);
    m_pStop = AddFaceButton(POINT{right - int(stop.GetSize().cx), buttonTop}, kFaceButtonStyle, ID_STOP, this, stop);
    UpdateTurnButtons();
    // Passes the address of m_pModel, which may still be null at this point. The close-up stays
    // hidden until its check box is ticked.
    if (m_face.Create(kFaceAt, ID_FACE, &m_pModel, this)) m_face.ShowWindow(SHOW_HIDE);
}

void CRy3DCharaWindow::OnDestroy()
{
    // The close-up draws through m_pModel, so it is taken down before the model is deleted.
    if (m_face.HasParentOrChild()) m_face.Destroy();
    CRy3DWindow::OnDestroy();
    DeleteModel();
    m_pTurn = m_pStop = nullptr;
    m_pFaceCheck = nullptr;
}

void CRy3DCharaWindow::DeleteModel()
{
    // Clearing the pointer lets Create, Rebuild, OnDestroy and the destructor call this in any
    // order, since deleting null does nothing.
    delete m_pModel;
    m_pModel = nullptr;
}

void CRy3DCharaWindow::UpdateTurnButtons()
{
    if (m_pTurn) m_pTurn->ShowWindow(m_bTurning ? SHOW_HIDE : SHOW_NOACTIVATE);
    if (m_pStop) m_pStop->ShowWindow(m_bTurning ? SHOW_NOACTIVATE : SHOW_HIDE);
}

void CRy3DCharaWindow::OnCommand(int id, int code, int value)
{
    // Only code 0 of the three known controls is used up here; other codes and ids go on to the
    // base class.
    if (code == 0) {
        switch (id) {
        case ID_FACE_CHECK:
            if (m_pFaceCheck && m_face.HasParentOrChild())
                m_face.ShowWindow(m_pFaceCheck->GetCheck() ? SHOW_NOACTIVATE : SHOW_HIDE);
            return;
        case ID_TURN:
            m_bTurning = TRUE;
            UpdateTurnButtons();
            return;
        case ID_STOP:
            m_bTurning = FALSE;
            UpdateTurnButtons();
            return;
        default: break;
        }
    }
    CRy3DWindow::OnCommand(id, code, value);
}

void CRy3DCharaWindow::OnTimer(DWORD ms)
{
    CRy3DWindow::OnTimer(ms);
    // The facing is kept while the model stands still, so turning goes on from where it stopped.
    if (!m_bTurning) return;
    // About the vertical axis, one radian a second.
    const float angle = float(ms) * 0.001f;
    const D3DXVECTOR4 axis(0.0f, 1.0f, 0.0f, 0.0f);
    D3DXVECTOR4 turned;
    RotateVectorAxisAngle(&turned, axis, m_facing, std::cos(angle), std::sin(angle));
    m_facing = turned;
    // The facing is a direction, so its fourth component is held at 0 and no translation can act
    // on it.
    m_facing.w = 0.0f;
}

D3DXVECTOR4 CRy3DCharaWindow::GetModelPosition(float scale) const
{
    D3DXVECTOR4 at = m_position;
    // Evens out body sizes in the view. Scale 180 gives a lift of 20 and raises the model by 9
    // with no change in depth; scale 210 gives -10, which lowers it by 9 and moves it back by 15 *
    // 1.25 = 18.75.
    const float lift = 200.0f - scale;
    at.y += lift < 0.0f ? lift * 0.9f : lift * 0.45f;
    at.z -= std::max(0.0f, (scale - 195.0f) * 1.25f);
    return at;
}

D3DCOLOR CRy3DCharaWindow::GetGlowColour(int blink)
{
    const int b = std::clamp(blink, 0, 255);
    // Alpha runs from 85 at blink 0 to 85 + 170 = 255 at blink 255, so after the clamp it just
    // fits its byte and the glow does not fade out entirely.
    return D3DCOLOR(85 + 2 * b / 3) << 24 | 0x808080u;
}

void CRy3DCharaWindow::Rebuild()
{
    if (m_pAppearance && m_pEquipment) {
        // An existing model is reused and given the new parts. If allocation fails the pointer
        // stays null, and the dirty flag is still cleared below, so the next attempt waits for
        // another SetLook or Create.
        if (!m_pModel) m_pModel = new (std::nothrow) CRyCharacterModel(FALSE);
        if (m_pModel) {
            const SLookEntry* look = m_pAppearance->m_entry;
            const SLookEntry* worn = m_pEquipment->m_entry;
            m_pModel->SetBodyType(look[0].wNumber);
            // The face number comes from entry 1 but its colour from entry 0, the entry that also
            // gives the body type.
            m_pModel->SetFace(look[1].wNumber, PackLookColour(look[0]));
            // Worn entries 0 to 3 go to model parts 2 to 5, that is index plus 2, and entry 4 is
            // the held item.
            m_pModel->SetPart(3, worn[1].wNumber);
            m_pModel->SetHair(look[2].wNumber, PackLookColour(look[2]));
            m_pModel->SetPart(2, worn[0].wNumber);
            m_pModel->SetPart(4, worn[2].wNumber);
            m_pModel->SetPart(5, worn[3].wNumber);
            m_pModel->SetHeldItem(worn[4].wNumber, 0);
            m_pModel->ResetCloth();
        }
    } else {
        DeleteModel();
    }
    if (CRyDrawLink* list = GetDrawLink(LIST_WINDOW)) {
        // The label sprites are members that get inserted again below, so the former ones have to
        // leave the list first.
        list->RemoveById(kLabelId, TRUE);
        if (m_nLabelMode == LABEL_WARNING || m_nLabelMode == LABEL_HOSTILE) {
            for (int i = 0; i < 2; ++i) {
                CStillSprite& sprite = m_label[i];
                list->Insert(&sprite, kLabelLayer);
                sprite.SetStill(GetStillCache(kLabelCache), kLabelGroup, kLabelStill[m_nLabelMode], kLabelAt,
                                kLabelColour);
                sprite.SetId(kLabelId);
            }
            MakeGlow(m_label[1]);
        }
    }
    m_bDirty = FALSE;
}

void CRy3DCharaWindow::OnUpdate(DWORD ms)
{
    CRy3DWindow::OnUpdate(ms);
    if (m_bDirty) Rebuild();
    if (m_pModel) {
        // Set on every update because turning changes the facing, and the position depends on the
        // model's scale.
        m_pModel->SetPositionRotation(GetModelPosition(m_pModel->GetScale()), m_facing);
        // Any motion other than 0 is replaced, which keeps the preview in that one motion.
        if (m_pModel->GetPlayingMotion() != 0) m_pModel->PlayMotion(0, TRUE, FALSE);
        m_pModel->Update(float(ms) * 0.001f);
    }
    // An owner means the glow sprite is in a draw list; without a label there is nothing to pulse.
    if (m_label[1].GetOwner()) m_label[1].SetColour(GetGlowColour(GetBlinkAlpha()));
}

void CRy3DCharaWindow::OnDraw()
{
    // The model is drawn before the base class, so the caption, label and buttons are not covered
    // by it.
    if (m_pModel) {
        CCharaPasses passes(*m_pModel);
        RenderPreviewModel(GetDevice(), ShownRect(*this), GetCamera(), GetDefaultParallelLight(), passes);
    }
    CRy3DWindow::OnDraw();
}

// ---- assistant ------------------------------------------------------------------------------

CRy3DAssistantWindow::CRy3DAssistantWindow() { m_ownEquipment.Init(); }

CRy3DAssistantWindow::~CRy3DAssistantWindow() { EndFromDestructor(); }

void CRy3DAssistantWindow::Refresh()
{
    // The setters may be called before the window exists. They just store their values then, and
    // CreateInRect calls this again once there is a window.
    if (HasParentOrChild() && m_bLookSet) SetLook(&m_ownAppearance, &m_ownEquipment, LABEL_NONE);
}

void CRy3DAssistantWindow::SetAppearance(const SCharaAppearance& appearance)
{
    m_ownAppearance = appearance;
    m_bLookSet = TRUE;
    Refresh();
}

void CRy3DAssistantWindow::SetPackedAppearance(const BYTE* packed)
{
    if (!packed) return;
    m_ownAppearance.Unpack(packed);
    m_bLookSet = TRUE;
    Refresh();
}

void CRy3DAssistantWindow::SetEquipLook(const SEquipLook& look)
{
    m_ownEquipment = look;
    Refresh();
}

void CRy3DAssistantWindow::SetEquipItem(int index, LONG itemId)
{
    // Item 0, an unknown item or an unset lookup leaves the entry as it was, so this cannot take a
    // piece off; SetEquipItems does that by resetting all entries first.
    if (index >= 0 && index < SEquipLook::PARTS && itemId != 0 && m_lookIdOf) {
        const int look = m_lookIdOf(itemId);
        if (look >= 0) m_ownEquipment.m_entry[index].wNumber = WORD(look);
    }
    Refresh();
}

void CRy3DAssistantWindow::SetEquipItems(const LONG itemIds[LOOK_ITEMS])
{
    m_ownEquipment.Init();
    // Each call refreshes the look, but that merely copies it and sets the dirty flag; the model
    // is rebuilt once, at the next OnUpdate.
    for (int i = 0; i < LOOK_ITEMS; ++i) SetEquipItem(i, itemIds[i]);
    Refresh();
}

void CRy3DAssistantWindow::SetAssistantLook(const BYTE* record)
{
    if (!record) return;
    SetPackedAppearance(record);
    LONG items[LOOK_ITEMS] = {};
    // The record holds the packed appearance at its start and the item ids at LOOK_ITEMS_AT, and
    // must reach to the end of those ids. Copying the bytes avoids reading LONG values from an
    // address that may not be aligned.
    std::memcpy(items, record + LOOK_ITEMS_AT, sizeof items);
    SetEquipItems(items);
}

void CRy3DAssistantWindow::CreateInRect(const RECT& rect, CDxWindow* parent)
{
    // Does nothing when the window is already there or no appearance has been given.
    if (HasParentOrChild() || !m_bLookSet) return;
    if (!CRy3DCharaWindow::CreateInRect(rect.left, rect.top, rect.right, rect.bottom, PREVIEW_ID, parent)) return;
    // Create has just dropped the look, so the stored one is handed over again.
    Refresh();
    ShowWindow(SHOW_ACTIVATE);
}

// ---- ship -----------------------------------------------------------------------------------

CRy3DShipWindow::CRy3DShipWindow() = default;

CRy3DShipWindow::~CRy3DShipWindow()
{
    EndFromDestructor();
    DeleteModel();
}

BOOL CRy3DShipWindow::Create(const RECT& rect, int id, CDxWindow* parent)
{
    // As with the character window, creation forgets the former ship and its flags, so SetShip has
    // to follow.
    m_byStateFlags = 0;
    DeleteModel();
    m_pShip = nullptr;
    m_bDirty = TRUE;
    return CDxWindow::Create(rect, MODE_CHILD, STYLE, id, parent);
}

BOOL CRy3DShipWindow::CreateAt(int x, int y, int id, CDxWindow* parent)
{
    return Create(RECT{x, y, x + WIDTH, y + HEIGHT}, id, parent);
}

void CRy3DShipWindow::SetShip(const CShipInfo* ship, BYTE stateFlags)
{
    if (ship) {
        m_ship = *ship;
        m_pShip = &m_ship;
        m_byStateFlags = stateFlags;
    } else {
        m_pShip = nullptr;
        // Without a ship the flags are cleared too, so no damage or special label remains after
        // the next update.
        m_byStateFlags = 0;
    }
    m_bDirty = TRUE;
}

void CRy3DShipWindow::OnCreate()
{
    CRy3DWindow::OnCreate();
    AimCamera(kNear, kEye);
}

void CRy3DShipWindow::OnDestroy()
{
    CRy3DWindow::OnDestroy();
    DeleteModel();
}

void CRy3DShipWindow::DeleteModel()
{
    delete m_pModel;
    m_pModel = nullptr;
}

namespace {

const CDataShipKind* FindShipKind(const CDataShipKindTable* kinds, BYTE shipType)
{
    if (!kinds) return nullptr;
    return kinds->Find(shipType);
}

const CDataShipKindTable* ShipKinds()
{
    const CGameCore* core = CDataContext::Current().GetGameCore();
    return core ? &core->m_tables.m_shipKinds : nullptr;
}

}  // namespace

D3DXVECTOR4 CRy3DShipWindow::GetModelPosition(const CDataShipKindTable* kinds, BYTE shipType)
{
    const CDataShipKind* kind = FindShipKind(kinds, shipType);
    // An unknown kind, or a missing table, puts the ship at the origin; GetModelDirection likewise
    // falls back to facing along +z.
    if (!kind) return {0.0f, 0.0f, 0.0f, 1.0f};
    return {kind->m_factors[0], kind->m_factors[1], kind->m_factors[2], 1.0f};
}

D3DXVECTOR4 CRy3DShipWindow::GetModelDirection(const CDataShipKindTable* kinds, BYTE shipType)
{
    const CDataShipKind* kind = FindShipKind(kinds, shipType);
    if (!kind) return {0.0f, 0.0f, 1.0f, 0.0f};
    return {kind->m_factors[3], kind->m_factors[4], kind->m_factors[5], 0.0f};
}

D3DCOLOR CRy3DShipWindow::GetGlowColour(int blink)
{
    const int b = std::clamp(blink, 0, 255);
    // Alpha runs from 0 to 170, so unlike the character label this glow vanishes completely at the
    // low end of the blink.
    return D3DCOLOR(2 * b / 3) << 24 | 0xA0A0A0u;
}

void CRy3DShipWindow::ShowStateLabel(int index, DWORD graphic, int x, int y)
{
    CRyDrawLink* list = GetDrawLink(LIST_WINDOW);
    if (!list) return;
    // The same graphic is inserted twice at one place: the first sprite stays steady and the
    // second, blended additively, pulses over it.
    for (CSprite& sprite : m_labels[index]) {
        list->Insert(&sprite, kLabelLayer);
        sprite.SetGraphic(graphic, x, y, kLabelColour);
        sprite.SetId(kLabelId);
    }
    MakeGlow(m_labels[index][1]);
}

void CRy3DShipWindow::OnUpdate(DWORD ms)
{
    CRy3DWindow::OnUpdate(ms);
    if (m_bDirty) {
        // The whole list is emptied before the label sprites, which are members, can be inserted
        // again.
        if (CRyDrawLink* list = GetDrawLink(LIST_WINDOW)) list->RemoveAll(TRUE);
        if (!m_pShip) {
            DeleteModel();
        } else {
            if (!m_pModel) m_pModel = new (std::nothrow) CRyShipModel(0);
            if (m_pModel) {
                const CShipInfo& ship = *m_pShip;
                m_pModel->SetSailTextureA(ship.m_byBytes[2], ship.m_byBytes[3]);
                m_pModel->SetEmblem(LONG(ship.m_dwValues[0]), ship.m_byBytes[4]);
                m_pModel->SetShipType(ship.m_byKind, ship.m_byBytes[0], ship.m_byBytes[1]);
                m_pModel->SetMastDamageMask(m_byStateFlags);
                m_pModel->ApplyColours(ship.m_values[0], ship.m_values[1]);
            }
        }
        if (m_byStateFlags != 0) {
            if (CRyDrawLink* list = GetDrawLink(LIST_WINDOW)) list->RemoveById(kLabelId, TRUE);
            // The low seven bits and the top bit are tested apart, so both labels can show: flags
            // 0x85 put the damage label at y 184 and the special label at y 208.
            if (m_byStateFlags & 0x7F) ShowStateLabel(0, LABEL_DAMAGE, kShipLabelAt[0].x, kShipLabelAt[0].y);
            if (m_byStateFlags & 0x80) ShowStateLabel(1, LABEL_SPECIAL, kShipLabelAt[1].x, kShipLabelAt[1].y);
        }
        m_bDirty = FALSE;
    }
    if (m_pModel && m_pShip) {
        const CDataShipKindTable* kinds = ShipKinds();
        m_pModel->SetPositionRotation(GetModelPosition(kinds, m_pShip->m_byKind),
                                      GetModelDirection(kinds, m_pShip->m_byKind));
        // Zero seconds are passed, so the ship's own animation is not advanced by elapsed time.
        m_pModel->Update(0.0f);
    }
    const D3DCOLOR glow = GetGlowColour(GetBlinkAlpha());
    for (CSprite(&label)[2] : m_labels)
        if (label[1].GetOwner()) label[1].SetColour(glow);
}

void CRy3DShipWindow::OnDraw()
{
    // Both tests are needed: after SetShip with null the old model lives on until the next
    // OnUpdate, and the passes would have no ship to take the colours from.
    if (m_pModel && m_pShip) {
        CShipPasses passes(*m_pModel, *m_pShip);
        RenderPreviewModel(GetDevice(), ShownRect(*this), GetCamera(), GetDefaultParallelLight2(), passes);
    }
    CRy3DWindow::OnDraw();
}
