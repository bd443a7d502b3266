/*
 * Draws a small top-down view around the own ship, with flat sprites on top. Update fills one
 * vertex buffer with two world quads and another with the overlay, then handles tooltips; Draw
 * replays both buffers from the start vertices that WriteGeometry kept. The overlay's vertex order
 * (icon, backing, characters, ship) is shared between WriteGeometry and DrawOverlay, which finds
 * the ship's vertices through m_nDigits. IsAvailable gates both passes. Buffers go on close and on
 * device loss, and CreateBuffers brings them back.
 */
#include "hud/parts/survey.h"

#include <cmath>
#include <cstdio>

#include "data/gamecore.h"
#include "draw2d/graphicset.h"
#include "game/affairs/affairstack.h"
#include "game/commands/commandrun.h"
#include "game/commands/commandtargets.h"
#include "game/commands/commandwindow.h"
#include "hud/hudmanagers.h"
#include "hud/parts/kompasmap.h"
#include "hud/parts/skillpanel.h"
#include "ui/screenoverlays.h"
#include "world/characters/rycharacter.h"

namespace {

// Half the side of the pattern and map quads. The camera stands 47 units up with a field of view
// of 0.3926991 (pi / 8), so it sees about 47 * tan(pi / 16) = 9.35 units each way, and quads of
// 9.75 reach just past the viewport's edges.
constexpr float kPatternHalf = 9.75f;
// Order is top left, top right, bottom left, bottom right, matched by kShipUV and by the triangle
// loop in WriteGeometry. The corners surround the origin, so the heading matrix turns the marker
// about its own centre.
constexpr float kShipCorners[4][2] = {{-3.5f, -4.0f}, {3.5f, -4.0f}, {-3.5f, 4.0f}, {3.5f, 4.0f}};
constexpr float kShipUV[4][2] = {{0.0625f, 0.0625f}, {0.855f, 0.0625f}, {0.0625f, 1.0f}, {0.855f, 1.0f}};

const CRyCharacter* OwnShip() { return dynamic_cast<const CRyCharacter*>(GetHudOwnCharacter()); }

// Two triangles of a screen rectangle with its texture rectangle.
SScreenVertex* WriteQuad(SScreenVertex* v, float x0, float y0, float x1, float y1, const float uv[4])
{
    // A null uv takes the whole texture; otherwise the values are left, top, right, bottom.
    static constexpr float kWhole[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    const float* t = uv ? uv : kWhole;
    // The two triangles wind in opposite directions, so culling has to be off when they are drawn;
    // Draw sets D3DCULL_NONE. The returned pointer lets calls follow one another through a single
    // locked range.
    v[0] = {x0, y0, 0.0f, 1.0f, t[0], t[1]};
    v[1] = {x1, y0, 0.0f, 1.0f, t[2], t[1]};
    v[2] = {x0, y1, 0.0f, 1.0f, t[0], t[3]};
    v[3] = {x1, y0, 0.0f, 1.0f, t[2], t[1]};
    v[4] = {x0, y1, 0.0f, 1.0f, t[0], t[3]};
    v[5] = {x1, y1, 0.0f, 1.0f, t[2], t[3]};
    return v + 6;
}

const float* GraphicUV(DWORD id)
{
    const CGraphicManager* graphics = GetGraphicManager();
    return graphics ? graphics->GetUV(id) : nullptr;
}

IDirect3DTexture9* GraphicTexture(DWORD id)
{
    const CGraphicManager* graphics = GetGraphicManager();
    return graphics ? graphics->GetTexture(id) : nullptr;
}

}  // namespace

CSurvey::CSurvey(IOperationScene* scene) : COperationParts(scene)
{
    // Registration brings the device's loss and reset calls here, where the buffers are dropped
    // and rebuilt.
    if (C3DDevice* device = SceneDevice()) device->AddDeviceMemory(this);
}

CSurvey::~CSurvey() { DropBuffers(); }

void CSurvey::OnOpen()
{
    m_camera.SetProjection(0.3926991f, 1.0f, 10.0f, 10000.0f);
    CreateBuffers();
    COperationParts::OnOpen();
}

void CSurvey::OnClose()
{
    DropBuffers();
    COperationParts::OnClose();
}

int CSurvey::OnResetDevice(C3DDevice*)
{
    // Dropping comes first because CreateBuffers makes just the buffers that are missing and would
    // otherwise keep the old ones.
    DropBuffers();
    return CreateBuffers();
}

RECT CSurvey::GetRect() const
{
    if (!m_pScene) return RECT{0, 0, 0, 0};
    const RECT screen = m_pScene->GetHudScreenRect();
    const LONG w = screen.right - screen.left, h = screen.bottom - screen.top;
    // On a 1024 x 768 screen this gives (872, 482, 1016, 626).
    return RECT{w - 152, h - 286, w - 8, h - 142};
}

BOOL CSurvey::IsAvailable() const
{
    const CRyCharacter* own = OwnShip();
    if (!own || !own->FindFlagSlot(kSurveySkill)) return FALSE;
    // If the controller or the target holder is missing, or the controller is not attached, the
    // target test is passed over and the view stays available. A target with id 0 does not hide it
    // either.
    const ICommandRun* controller = FindCommandRun();
    const ICommandTargets* targets = FindCommandTargets();
    if (controller && targets && controller->IsAttached()) {
        const SCommandTarget& target = targets->GetTarget();
        if ((target.kind == SCommandTarget::KIND_CHARACTER || target.kind == SCommandTarget::KIND_OBJECT) &&
            target.id != 0)
            return FALSE;
    }
    return TRUE;
}

BOOL CSurvey::CreateBuffers()
{
    if (C3DDevice* device = SceneDevice()) {
        if (!m_quads.GetBuffer()) m_quads.Create(device, kQuadBytes, MAP_QUAD_FVF, sizeof(SMapQuadVertex));
        if (!m_overlay.GetBuffer()) m_overlay.Create(device, kOverlayBytes, SCREEN_FVF, sizeof(SScreenVertex));
    }
    // The result speaks for the quad buffer alone, so WriteGeometry and Draw test the overlay
    // buffer themselves.
    return m_quads.GetBuffer() != nullptr;
}

void CSurvey::DropBuffers()
{
    m_quads.Drop();
    m_overlay.Drop();
}

// The character code indexes the graphics directly: '0' (48) gives 526, which is GRAPHIC_DIGITS,
// and '9' gives 535. The comma's own code would give 522, outside the digits, so it is mapped to
// 536.
DWORD CSurvey::CharacterGraphic(WCHAR c) { return c == u',' ? GRAPHIC_COMMA : GRAPHIC_CHARACTER_BASE + c; }

void CSurvey::Update(float)
{
    const CRyCharacter* own = OwnShip();
    // WriteGeometry and UpdateTooltips use the own ship without a null test and rely on this
    // check.
    if (!own || !own->IsDrawable() || !IsAvailable()) return;
    if ((!m_quads.GetBuffer() || !m_overlay.GetBuffer()) && !CreateBuffers()) return;
    WriteGeometry();
    UpdateTooltips();
}

void CSurvey::WriteGeometry()
{
    const CRyCharacter* own = OwnShip();
    m_nDigits = 0;
    void* data = nullptr;
    if (m_quads.GetBuffer() && m_quads.Write(kQuadWrite, &data)) {
        // Draw counts its vertices from this start, so it must be read again after a successful
        // write.
        m_nQuadStart = m_quads.GetStartVertex();
        // Eight vertices form two triangle strips, the pattern first and the map second. The
        // pattern's first texture pair runs to 8 to repeat it; the second pair spreads the mask
        // once over the quad.
        auto* v = static_cast<SMapQuadVertex*>(data);
        const float e = kPatternHalf;
        constexpr D3DCOLOR kPattern = 0x80FFFFFFu;
        // The pattern is sampled along one row: v is 8 at every corner.
        v[0] = {-e, 0.0f, -e, kPattern, 0.0f, 8.0f, 0.0f, 0.0f};
        v[1] = {e, 0.0f, -e, kPattern, 8.0f, 8.0f, 1.0f, 0.0f};
        v[2] = {-e, 0.0f, e, kPattern, 0.0f, 8.0f, 0.0f, 1.0f};
        v[3] = {e, 0.0f, e, kPattern, 8.0f, 8.0f, 1.0f, 1.0f};
        WriteMapQuad(own->m_vPosition, v + 4, kWindowHalf, e, 0xD0FFFFFFu);
        m_quads.Unlock();
    }
    // The 78 vertices locked are 13 quads of six: icon, backing, at most ten characters and the
    // ship.
    if (!m_overlay.GetBuffer() || !m_overlay.Write(kOverlayWrite, &data)) return;
    m_nOverlayStart = m_overlay.GetStartVertex();
    const RECT r = GetRect();
    const auto l = static_cast<float>(r.left), t = static_cast<float>(r.top);
    auto* v = static_cast<SScreenVertex*>(data);
    v = WriteQuad(v, l + 4.0f, t + 4.0f, l + 36.0f, t + 36.0f, nullptr);

    const POINT position = m_pScene ? m_pScene->GetHudOwnMapPosition() : POINT{0, 0};
    char text[32];
    const int length =
        std::snprintf(text, sizeof text, "%d,%d", static_cast<int>(position.x), static_cast<int>(position.y));
    // Cutting at ten keeps the text within m_text, m_characters and the locked range.
    const int n = length < kMaxCharacters ? length : kMaxCharacters;
    m_nDigits = n;
    for (int i = 0; i < n; ++i) m_text[i] = static_cast<WCHAR>(text[i]);
    m_text[n] = 0;
    // The text is right-aligned, six pixels a character, ending 140 pixels from the left edge.
    // With "1234,567" n is 8, so the backing starts at 140 - 48 = 92 and the first character
    // covers 92 to 98.
    m_backing = RECT{r.left + 140 - 6 * n, r.top + 10, r.left + 140, r.top + 26};
    v = WriteQuad(v, static_cast<float>(m_backing.left), t + 10.0f, l + 140.0f, t + 26.0f, GraphicUV(GRAPHIC_BACKING));
    for (int i = 0; i < n; ++i) {
        const LONG right = r.left + 140 - 6 * (n - 1 - i);
        m_characters[i] = RECT{right - 6, r.top + 12, right, r.top + 24};
        v = WriteQuad(v, static_cast<float>(right - 6), t + 12.0f, static_cast<float>(right), t + 24.0f,
                      GraphicUV(CharacterGraphic(m_text[i])));
    }

    D3DXMATRIX m = MatrixFromFlowDirection(own->m_vHeading);
    // The matrix works in the x/z plane, so screen x goes into _41 and screen y into _43. The
    // marker stands at the rectangle's centre.
    m._41 = static_cast<float>(r.left + r.right) * 0.5f;
    m._42 = 0.0f;
    m._43 = static_cast<float>(r.top + r.bottom) * 0.5f;
    float c[4][2];
    TransformMarkerCorners(m, kShipCorners, c);
    for (int tri = 0; tri < 2; ++tri)
        for (int k = 0; k < 3; ++k) {
            const int i = tri + k;  // (c1, c2, c3) and (c2, c3, c4)
            *v++ = {c[i][0], c[i][1], 0.0f, 1.0f, kShipUV[i][0], kShipUV[i][1]};
        }
    m_overlay.Unlock();
}

void CSurvey::UpdateTooltips()
{
    const CRyCharacter* own = OwnShip();
    const POINT cursor = GetHudCursorPosition();
    const RECT r = GetRect();
    if (!(cursor.x >= r.left + 2 && cursor.x < r.right - 2 && cursor.y >= r.top + 2 && cursor.y < r.bottom - 2)) return;
    // Uses the same kWindowHalf as the map quad; with a different value the hit spots would drift
    // from the picture.
    const SMapWindow w = GetMapWindowUV(own->m_vPosition, kWindowHalf);
    const auto* map = dynamic_cast<const CKompasMap*>(GetOperationManager().GetPart(PARTS_KOMPAS_MAP));
    if (!map) return;
    const float width = static_cast<float>(r.right - r.left), height = static_cast<float>(r.bottom - r.top);
    const CGameCore* core = GetAffairStack().GetGameCore();
    for (const CKompasMap::SLandMarkStore& mark : map->GetLandMarks()) {
        if (mark.u < w.left || mark.u > w.right || mark.v < w.top || mark.v > w.bottom) continue;
        // The landmark's place within the window is scaled to pixels and becomes the middle of an
        // 8 x 8 spot. A landmark at the window's centre gives 0.5 * 144 - 3 = 69, a spot from 69
        // to 77.
        const LONG x = r.left + static_cast<LONG>((mark.u - w.left) / (w.right - w.left) * width) - 3;
        const LONG y = r.top + static_cast<LONG>((mark.v - w.top) / (w.bottom - w.top) * height) - 3;
        RECT spot{x, y, x + 8, y + 8};
        if (!PtInRect(&spot, cursor)) continue;
        // Moved after the hit test, so that just the tooltip sits 32 pixels higher, not the area
        // that reacts.
        OffsetRect(&spot, 0, -32);
        const CString name = core && mark.landmark ? core->GetFieldObjectName(mark.landmark->m_nA) : CString();
        ShowTooltip(spot, name.GetString());
    }
}

void CSurvey::Draw()
{
    C3DDevice* device = DrawDevice();
    CCamera* sceneCamera = m_pScene ? m_pScene->GetHudCamera() : nullptr;
    const RECT r = GetRect();
    if (!device || !sceneCamera || IsRectEmpty(&r) || !IsAvailable() || !m_quads.GetBuffer() || !m_overlay.GetBuffer())
        return;
    device->SetViewport(DWORD(r.left), DWORD(r.top), DWORD(r.right - r.left), DWORD(r.bottom - r.top));
    device->UpdateCamera();
    if (!BeginDeviceScene(device)) return;
    device->SetFogEnable(FALSE);
    device->SetLighting(FALSE);
    device->SetCullMode(D3DCULL_NONE);
    // Direct3D limits the clear to the viewport, so depth is reset inside the view alone. Colour
    // stays, and the translucent quads blend over what is already there.
    device->ClearWithFlags(D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    m_camera.SetEyeTargetUp(D3DXVECTOR4(0.0f, 47.0f, 0.0f, 1.0f), D3DXVECTOR4(0.0f, 0.0f, 0.0f, 1.0f),
                            D3DXVECTOR4(0.0f, 1.0f, 0.0f, 0.0f));
    CCamera* previous = device->GetCamera();
    device->SetCamera(&m_camera);
    device->UpdateCamera();
    DrawMapQuads(*device);
    DrawOverlay(*device);
    // The device's camera must not stay on m_camera, or later drawing would use the top-down view;
    // the scene's camera steps in if none was set before.
    device->SetCamera(previous ? previous : sceneCamera);
    device->UpdateCamera();
    device->GetDevice()->EndScene();
}

void CSurvey::DrawMapQuads(C3DDevice& device)
{
    SetFlowQuadStates(device);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    device.SetWorldMatrix(identity, 0);
    device.SetFVF(MAP_QUAD_FVF);
    m_quads.SetStream(&device, 0);
    device.SetDeviceTexture(0, GraphicTexture(GRAPHIC_PATTERN));
    device.SetDeviceTexture(1, GraphicTexture(GRAPHIC_MASK));
    device.DrawPrimitive(D3DPT_TRIANGLESTRIP, m_nQuadStart, 2);
    // The mask stays on stage 1 for both strips and just stage 0 changes. Without the compass part
    // stage 0 keeps the pattern.
    if (const auto* map = dynamic_cast<const CKompasMap*>(GetOperationManager().GetPart(PARTS_KOMPAS_MAP)))
        device.SetDeviceTexture(0, map->GetTexture());
    device.DrawPrimitive(D3DPT_TRIANGLESTRIP, m_nQuadStart + 4, 2);
    RestoreFlowQuadStates(device);
}

void CSurvey::DrawOverlay(C3DDevice& device)
{
    device.SetZEnable(FALSE);
    device.SetZWriteEnable(FALSE);
    device.SetFogEnable(FALSE);
    device.SetLighting(FALSE);
    device.SetFVF(SCREEN_FVF);
    m_overlay.SetStream(&device, 0);
    // Filtering is off for the upright sprites and comes back on for the ship, whose turned edges
    // do not line up with pixels.
    SetLinearFilter(&device, FALSE);
    const UINT s = m_nOverlayStart;
    device.SetDeviceTexture(0, GraphicTexture(GRAPHIC_ICON));
    device.DrawPrimitive(D3DPT_TRIANGLELIST, s, 2);
    device.SetDeviceTexture(0, GraphicTexture(GRAPHIC_BACKING));
    device.DrawPrimitive(D3DPT_TRIANGLELIST, s + 6, 2);
    // Direct3D rejects a draw of zero primitives, so an empty text skips the call. One bound
    // texture serves the whole text, so the characters' texture rectangles must refer to it.
    if (m_nDigits >= 1) {
        device.SetDeviceTexture(0, GraphicTexture(GRAPHIC_DIGITS));
        device.DrawPrimitive(D3DPT_TRIANGLELIST, s + 12, UINT(2 * m_nDigits));
    }
    SetLinearFilter(&device, TRUE);
    device.SetDeviceTexture(0, GraphicTexture(GRAPHIC_SHIP));
    // The ship follows the characters actually written: with eight of them it starts at 12 + 48 =
    // 60.
    device.DrawPrimitive(D3DPT_TRIANGLELIST, s + 12 + 6 * UINT(m_nDigits), 2);
    device.SetDeviceTexture(0, nullptr);
    device.SetStreamSource(0, nullptr, 0);
    device.SetZEnable(TRUE);
    device.SetZWriteEnable(TRUE);
}
