/*
 * Keeps one overlay object per kind and fans the frame's calls and the device events out to all of
 * them. Attach makes the objects through a table of factories, and from then on the list owns them
 * and sets the walking order, while the map finds one by kind; both must change together. The free
 * functions pack their arguments into a command and send it to one kind of the current manager, if
 * there is one. The projection helpers at the end turn world points into pixels and depth without
 * needing the manager.
 */
#include "hud/overlays/accessorymanager.h"

#include <cmath>
#include <limits>
#include <vector>

#include "data/gamecore.h"
#include "draw2d/uitables.h"
#include "engine3d/core/camera.h"
#include "game/affairs/affairstack.h"
#include "hud/overlays/plateballoon.h"
#include "hud/overlays/platename.h"
#include "hud/overlays/battleinfo.h"
#include "hud/overlays/battleotherrange.h"
#include "hud/overlays/battlerange.h"
#include "hud/overlays/platepop.h"
#include "hud/overlays/shootrange.h"
#include "hud/overlays/stillplate.h"
#include "hud/overlays/targetmarkers.h"
#include "ui/screenoverlays.h"
#include "world/characters/rycharacter.h"

CAccessoryManager& GetAccessoryManager() { return CAccessoryManager::Current(); }

// Fills the table by kind, so the order of these assignments has no effect. The lambdas capture
// nothing, which is what lets them convert to the plain function pointer type Factory.
CAccessoryManager::CAccessoryManager()
{
    m_factories[ACCESSORY_STILL_PLATE] = []() -> std::unique_ptr<CAccessory> {
        return std::make_unique<CStillPlate>();
    };
    m_factories[ACCESSORY_PLATE_NAME] = []() -> std::unique_ptr<CAccessory> { return std::make_unique<CPlateName>(); };
    m_factories[ACCESSORY_PLATE_BALLOON] = []() -> std::unique_ptr<CAccessory> {
        return std::make_unique<CPlateBalloon>();
    };
    m_factories[ACCESSORY_PLATE_POP_BALLOON] = []() -> std::unique_ptr<CAccessory> {
        return std::make_unique<CPlatePopBalloon>();
    };
    m_factories[ACCESSORY_PLATE_POP] = []() -> std::unique_ptr<CAccessory> { return std::make_unique<CPlatePop>(); };
    m_factories[ACCESSORY_MOVE_TARGET] = []() -> std::unique_ptr<CAccessory> {
        return std::make_unique<CMoveTarget>();
    };
    m_factories[ACCESSORY_SHOOT_RANGE] = []() -> std::unique_ptr<CAccessory> {
        return std::make_unique<CShootRange>();
    };
    m_factories[ACCESSORY_BATTLE_RANGE] = []() -> std::unique_ptr<CAccessory> {
        return std::make_unique<CBattleRange>();
    };
    m_factories[ACCESSORY_BATTLE_OTHER_RANGE] = []() -> std::unique_ptr<CAccessory> {
        return std::make_unique<CBattleOtherRange>();
    };
    m_factories[ACCESSORY_TURN_TARGET] = []() -> std::unique_ptr<CAccessory> {
        return std::make_unique<CTurnTarget>();
    };
    m_factories[ACCESSORY_SCOPE_TARGET] = []() -> std::unique_ptr<CAccessory> {
        return std::make_unique<CScopeTarget>();
    };
    m_factories[ACCESSORY_BATTLE_INFO_SHIP] = []() -> std::unique_ptr<CAccessory> {
        return std::make_unique<CBattleInfoShip>();
    };
    m_factories[ACCESSORY_LAND_BATTLE_INFO] = []() -> std::unique_ptr<CAccessory> {
        return std::make_unique<CLandBattleInfo>();
    };
}

CAccessoryManager::~CAccessoryManager()
{
    // The accessories are gone by now (Release at exit); what is left goes
    // without its Detach.
    m_pScene = nullptr;
    DeleteAll();
}

// A kind outside the table is ignored. The new factory counts from the next Attach on; an
// accessory that already exists stays as it is.
void CAccessoryManager::SetFactory(int kind, Factory factory)
{
    if (kind >= 0 && kind < ACCESSORY_COUNT) m_factories[kind] = factory;
}

void CAccessoryManager::Release()
{
    m_pScene = nullptr;
    DeleteAll();
}

// Walks the bits from the lowest up: mask 0x12 makes kind 1, then kind 4. Bits from 13 on are
// never looked at, and a kind without a factory is skipped.
void CAccessoryManager::CreateAccessories(DWORD mask)
{
    for (int kind = 0; kind < ACCESSORY_COUNT; ++kind) {
        if (!(mask & (1u << kind)) || !m_factories[kind]) continue;
        std::unique_ptr<CAccessory> accessory = m_factories[kind]();
        if (!accessory) continue;
        accessory->SetDevice(m_pDevice);
        // One object per kind: a kind made again replaces the older one.
        if (m_map.count(kind)) {
            CAccessory* old = m_map[kind];
            // This frees the old object, because the list is its owner. The map's plain pointer to
            // it is overwritten right below, before anything reads it.
            m_list.remove_if([old](const std::unique_ptr<CAccessory>& a) { return a.get() == old; });
        }
        // The plain pointer has to be taken before the move in the next line, which leaves the
        // local pointer empty.
        m_map[kind] = accessory.get();
        m_list.push_back(std::move(accessory));
    }
}

void CAccessoryManager::Attach(IAccessoryScene* scene, DWORD mask)
{
    m_pScene = scene;
    CreateAccessories(mask);
    // Highest kind first; a failed one is taken out and the rest go on.
    std::vector<int> kinds;
    // The kinds are copied first because the loop below erases from the map while it runs.
    for (auto it = m_map.rbegin(); it != m_map.rend(); ++it) kinds.push_back(it->first);
    for (int kind : kinds) {
        CAccessory* accessory = m_map[kind];
        if (accessory->Attach(scene)) continue;
        m_map.erase(kind);
        for (auto l = m_list.begin(); l != m_list.end(); ++l) {
            if (l->get() != accessory) continue;
            // Ownership moves to a local, so during its Detach the accessory is in neither the
            // list nor the map; it is deleted when the local goes out of scope. The loop must then
            // break, since the erase has invalidated its iterator.
            std::unique_ptr<CAccessory> failed = std::move(*l);
            m_list.erase(l);
            failed->Detach(scene);
            break;
        }
    }
}

void CAccessoryManager::Detach(IAccessoryScene* scene)
{
    if (!scene || scene != m_pScene) return;
    // Cleared before the calls, so GetScene already answers null while the accessories detach;
    // they get the scene as the argument instead.
    m_pScene = nullptr;
    for (const auto& accessory : m_list) accessory->Detach(scene);
    DeleteAll();
}

void CAccessoryManager::DeleteAll()
{
    while (!m_list.empty()) m_list.pop_front();
    m_map.clear();
}

CAccessory* CAccessoryManager::GetAccessory(int kind) const
{
    // Uses find and not the index operator, which would add a null entry for a kind that is not
    // there.
    const auto it = m_map.find(kind);
    return it == m_map.end() ? nullptr : it->second;
}

// An answer of 0 can mean either that the kind is absent or that the accessory did not handle the
// command.
int CAccessoryManager::SendCommand(int kind, int command, void* parameter)
{
    CAccessory* accessory = GetAccessory(kind);
    return accessory ? accessory->OnCommand(command, parameter) : 0;
}

void CAccessoryManager::Update(float elapsed)
{
    for (const auto& accessory : m_list) accessory->Update(elapsed);
}

void CAccessoryManager::FrameUpdate(C3DDevice& device)
{
    // Remembered so that accessories made by a later Attach are handed this device.
    m_pDevice = &device;
    for (const auto& accessory : m_list) accessory->Prepare(&device);
}

bool CAccessoryManager::IsInterfaceHidden() const { return m_pScene && m_pScene->IsInterfaceHiddenForScreenshot(); }

// Draws in list order, so after a fresh Attach the lower kinds come first. The early return stands
// before the antialiasing switch, so a skipped pass leaves the device's setting untouched.
template <class F>
void CAccessoryManager::DrawPass(C3DDevice* device, F draw)
{
    if (!device || IsInterfaceHidden()) return;
    device->SetMultiSampleAntiAlias(FALSE);
    for (const auto& accessory : m_list) draw(*accessory, device);
    device->SetMultiSampleAntiAlias(TRUE);
}

template <class F>
void CAccessoryManager::DrawLitPass(C3DDevice* device, F draw)
{
    if (!device) return;
    // The scene's lights are saved before they are disabled and put back after the pass, so that
    // what is drawn next is lit as before.
    const SDXLightSet saved = device->GetLightSet();
    device->DisableLights();
    SetupLight(device);
    DrawPass(device, draw);
    device->SetLights(saved);
}

void CAccessoryManager::DrawGroundPass1(C3DDevice* device)
{
    DrawLitPass(device, [](CAccessory& a, C3DDevice* d) { a.DrawSolid(d); });
}

void CAccessoryManager::DrawGroundPass2(C3DDevice* device)
{
    DrawLitPass(device, [](CAccessory& a, C3DDevice* d) { a.DrawBlended(d); });
}

void CAccessoryManager::DrawLastPass(C3DDevice* device)
{
    DrawPass(device, [](CAccessory& a, C3DDevice* d) { a.DrawOverEffects(d); });
}

void CAccessoryManager::Render2D(C3DDevice* device)
{
    DrawPass(device, [](CAccessory& a, C3DDevice* d) { a.DrawScreen(d); });
}

// Points the light along the camera's line of sight: an eye at (0, 0, 0) and a target at (0, 0,
// -10) give the direction (0, 0, -1). Without a scene or camera the light keeps its last values
// and is still set.
void CAccessoryManager::SetupLight(C3DDevice* device)
{
    const CCamera* camera = m_pScene ? m_pScene->GetAccessoryCamera() : nullptr;
    if (camera) {
        const D3DXVECTOR4& eye = camera->GetEye();
        const D3DXVECTOR4& target = camera->GetTarget();
        D3DXVECTOR4 d(target.x - eye.x, target.y - eye.y, target.z - eye.z, 0.0f);
        const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        // When eye and target coincide the length is 0; the division is skipped and the direction
        // stays zero.
        if (length > 0.0f) d = D3DXVECTOR4(d.x / length, d.y / length, d.z / length, 0.0f);
        m_light.direction = d;
        m_light.colour = D3DCOLORVALUE{0.8f, 0.8f, 0.8f, 1.0f};
        m_light.ambient = D3DCOLORVALUE{0.15f, 0.15f, 0.15f, 1.0f};
    }
    device->SetLight(0, &m_light);
}

void CAccessoryManager::OnLostDevice(C3DDevice* device)
{
    for (const auto& accessory : m_list) accessory->OnLostDevice(device);
}

// Each accessory is called whatever the earlier ones answered, and their answers do not reach the
// caller.
int CAccessoryManager::OnResetDevice(C3DDevice* device)
{
    for (const auto& accessory : m_list) accessory->OnResetDevice(device);
    return TRUE;
}

void CAccessoryManager::OnDestroyDevice(C3DDevice* device)
{
    for (const auto& accessory : m_list) accessory->OnDestroyDevice(device);
}

BOOL CAccessoryManager::HasOverlay(int kind, DWORD id) const
{
    if (kind != ACCESSORY_PLATE_BALLOON) return FALSE;
    // The cast gives null both for a missing accessory and for one of another class, so either
    // case ends in FALSE.
    const auto* balloons = dynamic_cast<const CPlateBalloon*>(GetAccessory(kind));
    return balloons && balloons->HasBalloon(id);
}

BOOL CAccessoryManager::HitTestNamePlate(int characterId, POINT point) const
{
    const auto* plates = dynamic_cast<const CPlateName*>(GetAccessory(ACCESSORY_PLATE_NAME));
    return plates && plates->IsPointOnNamePlate(characterId, point);
}

void CAccessoryManager::ShowLandBattleTargetInfo(int id)
{
    // The id itself travels in the pointer's bits and must not be dereferenced. Going through
    // DWORD first keeps a negative id from being sign-extended on 64-bit: -1 arrives as
    // 0xFFFFFFFF.
    SendCommand(ACCESSORY_LAND_BATTLE_INFO, 0, reinterpret_cast<void*>(static_cast<uintptr_t>(DWORD(id))));
}

int CAccessoryManager::GetLandBattleTargetInfo() const
{
    const auto* box = dynamic_cast<const CLandBattleInfo*>(GetAccessory(ACCESSORY_LAND_BATTLE_INFO));
    return box ? int(box->GetTarget()) : 0;
}

void CAccessoryManager::ShowHoverPlate(int kind, int id)
{
    if (kind == 0)
        ShowHoverLabel(DWORD(id));
    else if (kind == 1)
        ShowHoverObjectLabel(DWORD(id));
}

// ---------------------------------------------------------------------------
// Entry points

namespace {

CAccessoryManager* Manager() { return CAccessoryManager::Find(); }

}  // namespace

void HighlightNamePlate(DWORD characterId)
{
    if (CAccessoryManager* m = Manager())
        m->SendCommand(ACCESSORY_PLATE_NAME, 0, reinterpret_cast<void*>(static_cast<uintptr_t>(characterId)));
}

void ShowBalloon(DWORD characterId, int colourKind, const WCHAR* text)
{
    // The command lives on this stack frame, so the receiver may not keep its address after the
    // call.
    SBalloonCommand command{characterId, colourKind, text};
    if (CAccessoryManager* m = Manager()) m->SendCommand(ACCESSORY_PLATE_BALLOON, 0, &command);
}

void ShowPopPlateEx(DWORD characterId, int value, D3DCOLOR colour, float life)
{
    SPopCommand command{characterId, value, colour, life};
    if (CAccessoryManager* m = Manager()) m->SendCommand(ACCESSORY_PLATE_POP, 0, &command);
}

void ShowPopPlate(DWORD characterId, int graphicId, float life)
{
    // Shares the command structure with the two other pop functions; the command number (0, 1 or
    // 2) tells the receiver how to read the second field. The colour is 0 here.
    SPopCommand command{characterId, graphicId, 0, life};
    if (CAccessoryManager* m = Manager()) m->SendCommand(ACCESSORY_PLATE_POP, 1, &command);
}

void ShowPopPlateImage(DWORD characterId, int count, float life)
{
    SPopCommand command{characterId, count, 0, life};
    if (CAccessoryManager* m = Manager()) m->SendCommand(ACCESSORY_PLATE_POP, 2, &command);
}

void ShowHoverLabel(DWORD characterId)
{
    if (CAccessoryManager* m = Manager())
        m->SendCommand(ACCESSORY_PLATE_POP_BALLOON, 0, reinterpret_cast<void*>(static_cast<uintptr_t>(characterId)));
}

void ShowHoverObjectLabel(DWORD objectId)
{
    if (CAccessoryManager* m = Manager())
        m->SendCommand(ACCESSORY_PLATE_POP_BALLOON, 1, reinterpret_cast<void*>(static_cast<uintptr_t>(objectId)));
}

// ---------------------------------------------------------------------------
// Projection and shared state

void SScreenProjection::Init(CCamera* cam, const D3DXVECTOR4& point)
{
    camera = cam;
    world = point;
    // Reset on each Init, so a caller wanting another offset must set it afterwards.
    viewOffset = 50.0f;
}

void SScreenProjection::InitFromCharacter(CCamera* cam, const CCoreCharacter& character)
{
    Init(cam, GetCharacterHeadAnchor(character));
}

// Writes A and B only on success; after a false they still hold their former values.
bool ProjectToScreen(SScreenProjection& p, UINT width, UINT height)
{
    if (!p.camera || width == 0 || height == 0) return false;
    const D3DXVECTOR4 world(p.world.x, p.world.y, p.world.z, 1.0f);
    D3DXVECTOR4 a;
    D3DXVec4Transform(&a, &world, &p.camera->GetView());
    // The view looks along -z: the offset moves the point towards the eye.
    a.z += p.viewOffset;
    D3DXVECTOR4 b = a;
    b.z += 5.0f;
    // The projection takes the distance in front of the eye as +z.
    a.z = -a.z;
    // With the default offset, a point 200 units ahead has view z -200; A becomes -150 and B -145,
    // which turn into distances of 150 and 145.
    b.z = -b.z;
    D3DXMATRIX projection;
    BuildCameraProjection(&projection, *p.camera, width, height);
    D3DXVECTOR4 pa, pb;
    D3DXVec4Transform(&pa, &a, &projection);
    D3DXVec4Transform(&pb, &b, &projection);
    constexpr float kEpsilon = std::numeric_limits<float>::epsilon();
    // Written as a negated comparison so that a NaN is rejected too; the depth test below works
    // the same way.
    if (!(std::fabs(pa.w) >= kEpsilon) || !(std::fabs(pb.w) >= kEpsilon)) return false;
    pa.z /= pa.w;
    pb.z /= pb.w;
    if (!(pa.z >= 0.0f && pa.z <= 1.0f) || !(pb.z >= 0.0f && pb.z <= 1.0f)) return false;
    // Maps -1..1 to pixels with y turned downwards: on 800 by 600, the projected point (0.5, 0.5)
    // lands at x 600, y 150.
    const float x = (pa.x / pa.w + 1.0f) * float(width) * 0.5f;
    const float y = (1.0f - pa.y / pa.w) * float(height) * 0.5f;
    // B takes A's pixel position, so the two differ in depth but not in place on the screen.
    pa.x = pb.x = x;
    pa.y = pb.y = y;
    p.a = pa;
    p.b = pb;
    return true;
}

// The depth is written as soon as w is usable, even if the answer is then false; on the earlier
// returns it is left alone.
bool IsInView(const CCamera* camera, UINT width, UINT height, const D3DXVECTOR4& point, float* depth)
{
    if (!camera || width == 0 || height == 0) return false;
    const D3DXVECTOR4 world(point.x, point.y, point.z, 1.0f);
    D3DXVECTOR4 view;
    D3DXVec4Transform(&view, &world, &camera->GetView());
    view.z = -view.z;
    D3DXMATRIX projection;
    BuildCameraProjection(&projection, *camera, width, height);
    D3DXVECTOR4 clip;
    D3DXVec4Transform(&clip, &view, &projection);
    if (!(std::fabs(clip.w) >= std::numeric_limits<float>::epsilon())) return false;
    const float x = clip.x / clip.w, y = clip.y / clip.w, z = clip.z / clip.w;
    if (depth) *depth = z;
    return std::fabs(x) < 1.0f && std::fabs(y) < 1.0f && z >= 0.0f && z <= 1.0f;
}

CRyCharacter* FindAccessoryCharacter(DWORD id)
{
    CGameCore* core = GetAccessoryGameCore();
    if (!core || id == 0) return nullptr;
    CCoreCharacter* c = core->GetMyCharacter();
    // The own character is tried first, and the core is searched only when its id does not match.
    // The final cast gives null for a character of another class.
    if (!c || DWORD(c->GetId()) != id) c = core->FindCharacter(int(id));
    return dynamic_cast<CRyCharacter*>(c);
}

CGameCore* GetAccessoryGameCore()
{
    CAffairStack* stack = CAffairStack::Find();
    return stack ? stack->GetGameCore() : nullptr;
}

BOOL IsHudHiddenByEvent(IAccessoryScene* scene)
{
    if (!scene || !scene->IsHudEventRunning()) return FALSE;
    const CGameCore* core = GetAccessoryGameCore();
    // Without a game core this counts as not at sea, so a running event hides the overlays.
    return !(core && core->IsAtSea());
}

SIZE GetBackBufferSize(C3DDevice* device)
{
    // The zero size given without a device makes ProjectToScreen and IsInView answer false.
    if (!device) return SIZE{0, 0};
    const D3DSURFACE_DESC& desc = device->GetBackBufferDesc();
    return SIZE{LONG(desc.Width), LONG(desc.Height)};
}

RECT GetAccessoryDesktopRect() { return GetDesktopRect(); }
