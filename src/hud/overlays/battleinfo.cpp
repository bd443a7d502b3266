/*
 * Keeps one target id per box and turns it into a framed set of bars and numbers at the target's
 * projected screen point. The entry points pass an id through the accessory manager to OnCommand,
 * which stores it if SetTarget accepts it. Update empties the draw link, Prepare fills it again
 * and uses up the target, and DrawScreen only draws what the link holds. A box therefore lasts
 * only while the id is sent again between one Prepare and the next. The base class does the
 * placing and timing, while the ship and land classes supply the battle checks, size and content.
 */
#include "hud/overlays/battleinfo.h"

#include <algorithm>

#include "data/gamecore.h"
#include "draw2d/rydrawlink.h"
#include "draw2d/uitables.h"
#include "game/model/battlestate.h"
#include "hud/overlays/accessorymanager.h"
#include "world/characters/rycharacter.h"
#include "hud/overlays/screenlink.h"

namespace {
constexpr D3DCOLOR kWhite = 0xFFFFFFFF;

// A bar of the boxes: 52 x 6 at the point, its maximum at least 1.
void AddBoxBar(CRyDrawLink& link, LONG x, LONG y, LONG maximum, LONG value, D3DCOLOR colour)
{
    // The maximum is raised to at least 1 and a negative value becomes 0 before the conversion to
    // DWORD, where -1 would turn into 4294967295.
    SRyBarParam bar;
    bar.x = x;
    bar.y = y;
    bar.width = 52;
    bar.height = 6;
    bar.maximum = DWORD(std::max<LONG>(maximum, 1));
    bar.value = DWORD(std::max<LONG>(value, 0));
    bar.barColour = colour;
    link.AddBar(bar, 1);
}

void AddBoxNumber(CRyDrawLink& link, LONG value, LONG right, LONG bottom)
{
    link.AddNumber6Right(DWORD(std::max<LONG>(value, 0)), int(right), int(bottom), 1, kWhite);
}

// Null both when there is no member list and when the id has no slot in it, so callers need a
// single test.
const CLandBattleMember* LandSlot(DWORD id)
{
    const CLandBattleMembers* members = CLandBattleMembers::Find();
    return members ? members->FindSlot(LONG(id)) : nullptr;
}

}  // namespace

// ---- The common box ------------------------------------------------------------------

int CBattleInfoBox::OnCommand(int command, void* parameter)
{
    // The parameter is the character id itself carried in the pointer's bits and must not be
    // dereferenced. The answer is 1 even when SetTarget refuses the id.
    if (command != 0) return 0;
    SetTarget(DWORD(reinterpret_cast<uintptr_t>(parameter)));
    return 1;
}

// A refused id leaves the former target in place instead of clearing it. Without a core or an own
// character the own-id test is skipped and only IsValidTarget decides.
void CBattleInfoBox::SetTarget(DWORD id)
{
    const CGameCore* core = GetAccessoryGameCore();
    const CCoreCharacter* own = core ? core->GetMyCharacter() : nullptr;
    if (own && DWORD(own->GetId()) == id) return;
    if (IsValidTarget(id)) m_dwTarget = id;
}

// The scene must be of the kind the derived class accepts, otherwise nothing is stored and the box
// stays without a link.
bool CBattleInfoBox::Attach(IAccessoryScene* scene)
{
    if (!scene || !IsSceneKind(*scene)) return false;
    m_pScene = scene;
    m_pLink = NewScreenLink(scene->GetHudScreenRect());
    return true;
}

void CBattleInfoBox::ReleaseLink() { ReleaseScreenLink(m_pLink); }

void CBattleInfoBox::Detach(IAccessoryScene* scene)
{
    // A scene other than the attached one must not take the link away, so its call is ignored.
    if (!scene || scene != m_pScene) return;
    ReleaseLink();
    m_pScene = nullptr;
}

void CBattleInfoBox::Update(float)
{
    // The link collects what Prepare adds, so it is emptied here each time. Without this the boxes
    // of earlier frames would pile up.
    if (m_pLink) m_pLink->RemoveAll(TRUE);
    if (m_dwTarget && (!IsBattleRunning() || !IsValidTarget(m_dwTarget))) m_dwTarget = 0;
}

// With the ship box (height 32), the point (1000, 300) and a right edge of 1024, 1000 + 86 passes
// the edge, so left becomes 914 and right 1000, and the box spans 268 to 300 vertically. Only the
// right edge is handled; the other edges are left to the intersection test in Prepare.
RECT CBattleInfoBox::PlaceBox(LONG px, LONG py, LONG screenRight) const
{
    const LONG height = GetHeight();
    RECT box{px, IsAnchoredAtBottom() ? py - height : py, 0, 0};
    if (box.left + kWidth > screenRight) box.left -= kWidth;
    box.right = box.left + kWidth;
    box.bottom = box.top + height;
    return box;
}

void CBattleInfoBox::Prepare(C3DDevice* device)
{
    // Emptied before the early returns, so GetBox never reports the box of an earlier frame.
    m_rcBox = RECT{};
    if (!m_pScene || !m_pLink) return;
    const RECT screen = m_pScene->GetHudScreenRect();
    m_pLink->SetScreenRect(screen);
    m_pLink->SetOriginXY(0, 0);
    CCamera* camera = m_pScene->GetAccessoryCamera();
    if (!camera) return;
    const CRyCharacter* character = m_dwTarget ? FindAccessoryCharacter(m_dwTarget) : nullptr;
    if (!character) return;
    SScreenProjection projection;
    projection.InitFromCharacter(camera, *character);
    // The centre anchor and view offset are set after InitFromCharacter so that they are the
    // values the projection uses.
    projection.world = GetCharacterCentreAnchor(*character);
    projection.viewOffset = kViewOffset;
    const SIZE size = GetBackBufferSize(device ? device : GetDevice());
    // Negative sizes are cut to 0 before the conversion to UINT, which would make them huge.
    if (ProjectToScreen(projection, UINT(std::max<LONG>(size.cx, 0)), UINT(std::max<LONG>(size.cy, 0)))) {
        const RECT box = PlaceBox(LONG(projection.a.x), LONG(projection.a.y), screen.right);
        RECT meet{};
        // One shared pixel with the screen is enough; a box wholly outside is not built and
        // m_rcBox stays empty.
        if (IntersectRect(&meet, &box, &screen)) {
            m_rcBox = box;
            m_pLink->AddWindowBrushInRect(5, box, 0, kWhite);
            AddContent(*character, box.left, box.top);
        }
    }
    // The target is used up whether or not a box was built, so it has to be sent again for the
    // next frame. The returns above, for a missing camera or character, skip this and keep it.
    m_dwTarget = 0;
}

void CBattleInfoBox::DrawScreen(C3DDevice* device)
{
    if (!device || !m_pScene || !m_pLink || IsHudHiddenByEvent(m_pScene)) return;
    m_pLink->Draw(device);
}

// ---- The ship box --------------------------------------------------------------------

BOOL CBattleInfoShip::IsBattleRunning() const
{
    const CSeaBattleState* sea = CSeaBattleState::Find();
    return sea && sea->IsActive();
}

BOOL CBattleInfoShip::IsValidTarget(DWORD id) const
{
    const CRyCharacter* character = FindAccessoryCharacter(id);
    const CSeaBattleState* sea = CSeaBattleState::Find();
    return character && character->IsDrawable() && sea && sea->IsActive() && sea->IsParticipant(LONG(id));
}

bool CBattleInfoShip::IsSceneKind(IAccessoryScene& scene) const { return scene.IsAccessorySeaScene() != FALSE; }

// Each row is a bar from left + 4 to left + 56 and a number ending at left + 82, which leaves 4 of
// the width of 86. The sailor row repeats the durability row 12 lower.
void CBattleInfoShip::AddContent(const CRyCharacter& character, LONG left, LONG top)
{
    AddBoxBar(*m_pLink, left + 4, top + 7, character.GetDurabilityMax(), character.GetDurability(), 0xFFFF8080);
    AddBoxNumber(*m_pLink, character.GetDurability(), left + 82, top + 16);
    AddBoxBar(*m_pLink, left + 4, top + 19, character.GetSailorCapacity(), character.GetSailors(), 0xFFAAFF80);
    AddBoxNumber(*m_pLink, character.GetSailors(), left + 82, top + 28);
}

// ---- The land box --------------------------------------------------------------------

BOOL CLandBattleInfo::IsBattleRunning() const
{
    const CLandBattleMembers* members = CLandBattleMembers::Find();
    return members && members->IsActive();
}

// Unlike the ship's check this does not ask whether the battle is active; Update covers that
// through IsBattleRunning.
BOOL CLandBattleInfo::IsValidTarget(DWORD id) const
{
    const CRyCharacter* character = FindAccessoryCharacter(id);
    return character && character->IsDrawable() && LandSlot(id) != nullptr;
}

// The land box belongs to the field scenes on land (the land scene's mask
// is the one that names it).
bool CLandBattleInfo::IsSceneKind(IAccessoryScene& scene) const { return scene.IsAccessorySeaScene() == FALSE; }

void CLandBattleInfo::AddContent(const CRyCharacter& character, LONG left, LONG top)
{
    const CLandBattleMember* slot = LandSlot(DWORD(character.GetId()));
    // The bar's value is capped at the maximum, but the number shows the life as it is: life 120
    // of 100 gives a full bar and the number 120. Without a slot both are 0, giving an empty bar
    // and a 0.
    const LONG first = slot ? slot->nMaxLife : 0, second = slot ? slot->nLife : 0;
    AddBoxBar(*m_pLink, left + 4, top + 7, first > 0 ? first : 1, std::min(second, first), 0xFFFF00FF);
    AddBoxNumber(*m_pLink, second, left + 82, top + 16);
}

// ---- Entry points --------------------------------------------------------------------

void SendBattleInfoShipTarget(DWORD characterId)
{
    if (CAccessoryManager* m = CAccessoryManager::Find())
        m->SendCommand(ACCESSORY_BATTLE_INFO_SHIP, 0, reinterpret_cast<void*>(static_cast<uintptr_t>(characterId)));
}

// The id is widened to pointer size before the cast, and OnCommand undoes this in reverse. Without
// a manager the call does nothing.
void SendLandBattleInfoTarget(DWORD characterId)
{
    if (CAccessoryManager* m = CAccessoryManager::Find())
        m->SendCommand(ACCESSORY_LAND_BATTLE_INFO, 0, reinterpret_cast<void*>(static_cast<uintptr_t>(characterId)));
}
