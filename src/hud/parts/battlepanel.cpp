/*
 * Shows the own ship's cannons, its duel or an out-of-fight picture, depending on the mode.
 * SetMode empties the draw link and builds the new mode's contents; Update then runs the timers
 * and rebuilds what can change, reading the sea battle state afresh, so no change notice is
 * needed. The cannon list is the exception: it is built on entering gunnery mode, and afterwards
 * only its bar values are refreshed. Each builder tags its primitives with a group id and removes
 * that group before adding it again. Mouse clicks go to the action button first and then to a hit
 * test of the drawn primitives.
 */
#include "hud/parts/battlepanel.h"

#include <algorithm>

#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "draw2d/stillcache.h"
#include "draw2d/uitables.h"
#include "game/affairs/affairstack.h"
#include "game/model/battlestate.h"
#include "hud/hudmanagers.h"
#include "hud/parts/skillpanel.h"
#include "hud/tips/shiptips.h"
#include "net/protocol/rysocket.h"

namespace {
constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr DWORD kActionNormal = 131102, kActionDown = 131103, kActionHover = 131104;
constexpr DWORD kActionTip = 844;
// The smallest float step at 1.0; a cool-down below it counts as run out.
constexpr float kFloatEpsilon = 1.1920929e-7f;

// The own character's duel as the sea battle's detail notices leave it.
struct SBattleDuel {
    LONG opponent = 0;
    int time = 0;
    int state = 0;
    // Tells an opponent that was not found from one with no sailors; the figure is left out in the
    // first case.
    BOOL opponentFound = FALSE;
    SBattleDuelSide sides[2];
};

// Null without an own character, without a sea battle, or when the battle does not list the
// character's ship. Callers look it up again for each use and do not keep the pointer.
const SSeaBattleShip* OwnShip()
{
    const CCoreCharacter* own = GetHudOwnCharacter();
    const CSeaBattleState* sea = CSeaBattleState::Find();
    return own && sea ? sea->FindShip(own->GetId()) : nullptr;
}

// Gathers the duel from two sources: the sailors come from the characters themselves, the other
// values, modifiers and pictures from the own ship's battle record. What cannot be read keeps its
// default, so without a ship only the own sailors are filled in.
SBattleDuel ReadDuel()
{
    SBattleDuel duel;
    const CCoreCharacter* own = GetHudOwnCharacter();
    const SSeaBattleShip* ship = OwnShip();
    if (!own) return duel;
    duel.sides[0].values[0] = own->GetSailors();
    if (!ship) return duel;
    duel.opponent = ship->nTargetId;
    duel.time = int(ship->nTargetValue);
    duel.state = ship->byDuelState;
    for (int s = 0; s < 2; ++s) {
        const SSeaBattleDuelSide& from = ship->duel[s];
        SBattleDuelSide& to = duel.sides[s];
        to.pictureItem = from.nPictureItem;
        to.pictureNumber = from.nPictureNumber;
        to.defaultPicture = from.byDefaultPicture;
        to.values[1] = from.wValue[0];
        to.values[2] = from.wValue[1];
        for (int v = 0; v < 3; ++v) to.modifiers[v] = from.byModifier[v];
    }
    const CGameCore* core = GetAffairStack().GetGameCore();
    // An opponent id of 0 means none and is not looked up.
    const CCoreCharacter* opponent = core && duel.opponent ? core->FindCharacter(int(duel.opponent)) : nullptr;
    duel.opponentFound = opponent != nullptr;
    if (opponent) duel.sides[1].values[0] = opponent->GetSailors();
    return duel;
}

const CDataCannon* CannonRecord(LONG item)
{
    const CGameCore* core = GetAffairStack().GetGameCore();
    return core ? core->m_tables.m_cannons.Find(DWORD(item)) : nullptr;
}

}  // namespace

// ---- The action button ---------------------------------------------------------------

void CBattleActionButton::Add(CRyDrawLink& link, int x, int y, UINT layer)
{
    // Lets go of an earlier button first, so Add can be called repeatedly.
    Clear();
    m_pButton = std::make_unique<COperationButton>();
    m_pButton->Image(COperationButton::IMAGE_NORMAL) = link.AddSprite(kActionNormal, x, y, layer, kWhite);
    m_pButton->Image(COperationButton::IMAGE_HOVER) = link.AddSprite(kActionHover, x, y, layer, kWhite);
    m_pButton->Image(COperationButton::IMAGE_DOWN) = link.AddSprite(kActionDown, x, y, layer, kWhite);
    // The disabled image is the normal graphic in another colour.
    m_pButton->Image(COperationButton::IMAGE_DISABLED) = link.AddSprite(kActionNormal, x, y, layer, kDisabledColour);
    m_pButton->SetTipText(FormatGameMessage(kActionTip));
    m_pButton->SetCommandId(kCommand);
    m_pButton->Refresh();
    m_list.AddTail(m_pButton.get());
}

void CBattleActionButton::Clear()
{
    // The list was given only a raw pointer to the button, so images and entries are removed
    // before the button is freed.
    m_list.RemoveImages();
    m_list.RemoveAll();
    m_pButton.reset();
    m_list.Reset();
}

void CBattleActionButton::SetEnabled(BOOL enabled)
{
    if (m_pButton) m_list.SetButtonEnabled(kCommand, enabled);
}

void CBattleActionButton::Tick(float elapsed)
{
    if (m_fCoolDown > 0.0f) m_fCoolDown = std::max(m_fCoolDown - elapsed, 0.0f);
}

// Returns TRUE for the button's own command even while the cool-down runs: the click is used up
// but nothing is sent. The wait starts before the send, and FALSE is returned only for a foreign
// command.
BOOL CBattleActionButton::OnCommand(DWORD command, const std::function<void()>& send)
{
    if (command != kCommand) return FALSE;
    if (m_fCoolDown < kFloatEpsilon) {
        m_fCoolDown = kCoolDown;
        send();
    }
    return TRUE;
}

// ---- Small rules ---------------------------------------------------------------------

RECT CBattlePanel::GetPanelRect(const RECT& screen)
{
    const LONG w = screen.right - screen.left, h = screen.bottom - screen.top;
    // The panel sits at the bottom edge. A 1024 by 768 screen gives 664, 610, 892, 768, leaving
    // 132 pixels free on the right; 800 by 600 gives 612, 442, 800, 600, flush with the corner.
    if (w >= 1024) return RECT{w - 360, h - 158, w - 132, h};
    return RECT{w - 188, h - 158, w, h};
}

D3DCOLOR CBattlePanel::GetBattleFlashColour(float timer)
{
    if (timer <= 0.0f) return 0;
    // The glow fades with the square of the time left: 2 seconds give alpha 192, 1 second gives
    // 48. A result of 0 tells AddFlashedStill to draw no glow.
    const float half = timer / 2.0f;
    const DWORD alpha = DWORD(192.0f * half * half);
    return alpha << 24 | 0xFF8040u;
}

D3DCOLOR CBattlePanel::GetDuelModifierColour(int percent)
{
    // Reddish above 100 percent, bluish below, black at exactly 100; used as the outline of the
    // duel figures.
    if (percent > 100) return 0xFFFF8080;
    if (percent < 100) return 0xFF80AAFF;
    return 0xFF000000;
}

// ---- The part ------------------------------------------------------------------------

CBattlePanel::~CBattlePanel()
{
    // The button's images lie in the link, so they are removed while it still exists.
    m_action.Clear();
    DeleteDrawLink(m_pLink);
}

void CBattlePanel::OnOpen()
{
    m_rcPanel = GetPanelRect(m_pScene ? m_pScene->GetHudScreenRect() : RECT{});
    m_pLink = NewDrawLink(m_rcPanel);
    m_fOwnFlash = m_fOpponentFlash = 0.0f;
    m_action.GetList().SetDrawLink(m_pLink);
    // SetMode returns at once when the mode is unchanged; -1 makes the call below run in full.
    m_nMode = -1;
    SetMode(MODE_NONE);
    COperationParts::OnOpen();
}

void CBattlePanel::OnClose()
{
    COperationParts::OnClose();
    // The button list must give up its images and its link pointer before the link is deleted.
    m_action.Clear();
    m_action.GetList().SetDrawLink(nullptr);
    if (m_pLink) m_pLink->RemoveAll(TRUE);
    DeleteDrawLink(m_pLink);
    m_pScene = nullptr;
    m_fOwnFlash = m_fOpponentFlash = 0.0f;
}

void CBattlePanel::Draw()
{
    if (m_pLink) m_pLink->Draw(DrawDevice());
}

void CBattlePanel::OnActivateApp(BOOL active)
{
    // A press under way is let go when the application loses the focus, as the button-up message
    // may then go elsewhere.
    if (!active && !m_action.GetList().IsEmpty()) m_action.GetList().ReleaseAll();
}

void CBattlePanel::OnScreenSizeChange()
{
    m_rcPanel = GetPanelRect(m_pScene ? m_pScene->GetHudScreenRect() : RECT{});
    // Only the link moves; the primitives are placed relative to the panel and need no rebuild.
    if (m_pLink) m_pLink->SetScreenRect(m_rcPanel);
}

// Command 0 carries the mode in its value; 1 and 2 only start the own or the opponent's flash
// timer, and the glow appears with the next rebuild in Update. Returns 0 for an unknown command.
int CBattlePanel::OnCommand(unsigned command, LONG_PTR value)
{
    switch (command) {
    case 0: SetMode(int(value)); return 1;
    case 1: m_fOwnFlash = kFlashSeconds; return 1;
    case 2: m_fOpponentFlash = kFlashSeconds; return 1;
    default: return 0;
    }
}

void CBattlePanel::RemoveEverything()
{
    m_action.Clear();
    if (m_pLink) m_pLink->RemoveAll(TRUE);
}

void CBattlePanel::SetMode(int mode)
{
    // Asking for the current mode again rebuilds nothing, so the cannon list stays as it was when
    // the mode was entered.
    if (mode == m_nMode) return;
    m_nMode = mode;
    RemoveEverything();
    if (!m_pLink) return;
    switch (mode) {
    case MODE_GUNNERY:
        BuildGunneryHeader();
        BuildCannonList();
        break;
    case MODE_DUEL:
        // A wait left over from an earlier duel must not hold back the first click of this one.
        m_action.ResetCoolDown();
        BuildDuelBackground();
        AddActionButton();
        AddTimeBar();
        BuildDuelValues(0.0f);
        break;
    case MODE_OUT: BuildOutOfFightDisplay(); break;
    default: break;
    }
}

// Draws the still and, while its flash runs, the same still again on top with additive blending,
// so it lights up by the colour's alpha. The link must exist.
void CBattlePanel::AddFlashedStill(DWORD number, int x, int y, float flash)
{
    m_pLink->AddStill(3, 2, number, x, y, 0, kWhite)->SetId(ID_BACKGROUND);
    const D3DCOLOR colour = GetBattleFlashColour(flash);
    if (colour == 0) return;
    CStillSprite* glow = m_pLink->AddStill(3, 2, number, x, y, 0, colour);
    glow->SetId(ID_BACKGROUND);
    glow->SetBlend(D3DBLEND_SRCALPHA, D3DBLEND_ONE);
}

void CBattlePanel::BuildGunneryHeader()
{
    // Removed and added again each frame because the glow's colour changes with the timer.
    m_pLink->RemoveById(ID_BACKGROUND, TRUE);
    AddFlashedStill(0, 29, 19, m_fOwnFlash);
}

void CBattlePanel::BuildCannonList()
{
    m_pLink->RemoveById(ID_CANNON, TRUE);
    // The bars are reused members. Unbinding them all first keeps a slot that gets no cannon this
    // time from being drawn, updated or found by the tip.
    for (CBattleCannonBar& bar : m_bars) bar.Unbind();
    const SSeaBattleShip* ship = OwnShip();
    if (!ship) return;
    int classZeroY = 47;
    // The slot number indexes both the bars and the icons, so cannons beyond kCannons are not
    // shown.
    const size_t count = std::min(ship->cannons.size(), size_t(kCannons));
    for (size_t n = 0; n < count; ++n) {
        const SSeaBattleCannon& cannon = ship->cannons[n];
        // A cannon id of 0 marks an empty place. It is skipped, like a cannon without a record,
        // and its slot stays unbound.
        const CDataCannon* record = cannon.nId == 0 ? nullptr : CannonRecord(cannon.nValue);
        if (!record) continue;
        DWORD icon = 131273;
        POINT iconAt{0, 0}, barAt{73, 0};
        // The record's first value places the cannon: 1 the bow, 2 the
        // stern, 0 the broadside list.
        switch (record->m_values[0]) {
        case 1:
            icon = 131272;
            iconAt = POINT{61, 19};
            barAt = POINT{73, 32};
            break;
        case 2:
            icon = 131274;
            iconAt = POINT{61, 107};
            barAt = POINT{73, 116};
            break;
        case 0:
            iconAt = POINT{45, classZeroY};
            barAt = POINT{73, classZeroY + 3};
            // Each broadside cannon takes the next row: icons at y 47, 59, 71 and so on, each bar
            // 3 pixels lower.
            classZeroY += 12;
            break;
        default: break;
        }
        CBattleCannonBar& bar = m_bars[n];
        bar.Setup(barAt, cannon.nId, cannon.nValue);
        bar.SetId(ID_CANNON);
        // Bar and icon both carry the cannon's id, so UpdateTip can open the tip from either.
        bar.SetUserValue(DWORD(cannon.nId));
        m_pLink->Insert(&bar, 3);
        CSprite& sprite = m_icons[n];
        sprite.SetGraphic(icon, iconAt, kWhite);
        sprite.SetId(ID_CANNON);
        sprite.SetUserValue(DWORD(cannon.nId));
        m_pLink->Insert(&sprite, 2);
    }
}

void CBattlePanel::UpdateCannonValues()
{
    const SSeaBattleShip* ship = OwnShip();
    for (CBattleCannonBar& bar : m_bars) {
        // An unbound bar must be skipped, as SetValue would give it a visible state.
        if (bar.GetState() == CBattleCannonBar::STATE_UNBOUND || !ship) continue;
        // Matched by id and not by position, so the ship's list may change its order. A cannon
        // that has left the list keeps its last value.
        const auto it = std::find_if(ship->cannons.begin(), ship->cannons.end(),
                                     [&](const SSeaBattleCannon& c) { return c.nId == bar.GetCannonId(); });
        if (it != ship->cannons.end()) bar.SetValue(it->byCount);
    }
}

void CBattlePanel::BuildDuelBackground()
{
    m_pLink->RemoveById(ID_BACKGROUND, TRUE);
    AddFlashedStill(0, 0, 0, m_fOwnFlash);
    // The opponent's half repeats the own half 94 pixels to the right; the icons, figures and
    // pictures of the duel keep the same distance.
    AddFlashedStill(1, 94, 0, m_fOpponentFlash);
    m_pLink->AddSprite(131271, 79, 44, 0, kWhite)->SetId(ID_BACKGROUND);
}

// Rebuilds all figures and pictures of the duel. The elapsed time goes to the time bar, which
// sinks by it, so Update calls this once a frame and SetMode passes 0.
void CBattlePanel::BuildDuelValues(float elapsed)
{
    m_pLink->RemoveById(ID_DUEL, TRUE);
    const SBattleDuel duel = ReadDuel();
    auto mark = [](CDrawPrimitive* p) {
        if (p) p->SetId(ID_DUEL);
    };
    for (const auto& [graphic, y] : {std::pair<DWORD, int>{187, 10}, {132, 82}, {133, 102}}) {
        mark(m_pLink->AddSprite(graphic, 26, y, 4, kWhite));
        mark(m_pLink->AddSprite(graphic, 120, y, 4, kWhite));
    }
    static constexpr int kRows[3] = {10, 82, 102};
    for (int v = 0; v < 3; ++v)
        for (int s = 0; s < 2; ++s) {
            // Without the opponent's character the sailors are unknown, so that one figure is left
            // out.
            if (s == 1 && v == 0 && !duel.opponentFound) continue;
            mark(m_pLink->AddGold8OutlineLeft(int(duel.sides[s].values[v]), s == 0 ? 44 : 138, kRows[v], 4, kWhite,
                                              GetDuelModifierColour(duel.sides[s].modifiers[v])));
        }
    BuildPicture(duel.sides[0], TRUE, 23, 30, 35, 40);
    BuildPicture(duel.sides[1], FALSE, 117, 30, 129, 40);
    m_timeBar.SetTime(elapsed, duel.time);
}

// Picks the first picture that applies: an item's still, then a default portrait when the picture
// number is 0, else still 901 with the numbered picture inset at the second position. An item
// whose key cannot be made draws nothing.
void CBattlePanel::BuildPicture(const SBattleDuelSide& side, BOOL own, int x, int y, int subX, int subY)
{
    if (side.pictureItem) {
        SStillKey key;
        if (MakeItemStillKey(DWORD(side.pictureItem), &key))
            m_pLink->AddStillByKey(key, x, y, 4, kWhite)->SetId(ID_DUEL);
        return;
    }
    if (side.pictureNumber == 0) {
        // Own portraits have odd numbers, the opponent's even ones: default 1 gives 1003 for the
        // own side and 1004 for the other.
        const DWORD number = (own ? 1001u : 1002u) + 2u * DWORD(side.defaultPicture);
        m_pLink->AddStill(2, 99, number, x, y, 4, kWhite)->SetId(ID_DUEL);
        return;
    }
    m_pLink->AddStill(2, 99, 901, x, y, 4, kWhite)->SetId(ID_DUEL);
    m_pLink->AddStill(0, 0, DWORD(side.pictureNumber), subX, subY, 4, kWhite)->SetId(ID_DUEL);
}

void CBattlePanel::AddActionButton() { m_action.Add(*m_pLink, 27, 128, 4); }

void CBattlePanel::AddTimeBar()
{
    m_timeBar.Setup(73, 66);
    m_pLink->Insert(&m_timeBar, 5);
    // With no time elapsed the bar takes over a new value at once but does not sink.
    m_timeBar.SetTime(0.0f, ReadDuel().time);
}

void CBattlePanel::BuildOutOfFightDisplay()
{
    m_pLink->RemoveById(ID_OUT, TRUE);
    const int blink = GetBlinkAlpha();
    // The grey swings with the blink: alpha 0 gives 127, 255 gives 190.
    const DWORD g = DWORD(blink / 4 + 127);
    CStillSprite* still = m_pLink->AddStill(3, 2, 0, 29, 19, 0, 0xFF000000u | g << 16 | g << 8 | g);
    still->SetId(ID_OUT);
    const RECT r = still->GetRect();
    const int w = int(GetGraphicSize(131203).cx);
    const int x = int(r.left) + (w - int(r.right - r.left)) / 2;
    m_pLink->AddSprite(131203, x, 0, 4, kWhite)->SetId(ID_OUT);
    // A second copy over the first adds white in the graphic's shape, at half the blink alpha, so
    // the picture pulses.
    CSprite* glow = m_pLink->AddSprite(131203, x, 0, 5, DWORD(blink / 2) << 24 | 0xFFFFFFu);
    glow->SetColourOnly(TRUE);
    glow->SetBlend(D3DBLEND_SRCALPHA, D3DBLEND_ONE);
    glow->SetId(ID_OUT);
}

void CBattlePanel::Update(float elapsed)
{
    const SSeaBattleShip* ship = OwnShip();
    m_action.GetList().Update(GetOperationManager().IsAppActive());
    // The button is locked only in duel state 2; without a ship it stays enabled.
    m_action.SetEnabled(!ship || ship->byDuelState != 2);
    m_action.Tick(elapsed);
    // Both timers run down in every mode and before the rebuild below, so the glow uses the time
    // left now.
    for (float* timer : {&m_fOwnFlash, &m_fOpponentFlash})
        if (*timer > 0.0f) *timer = std::max(*timer - elapsed, 0.0f);
    if (!m_pLink) return;
    switch (m_nMode) {
    case MODE_GUNNERY:
        BuildGunneryHeader();
        UpdateCannonValues();
        break;
    case MODE_DUEL:
        BuildDuelBackground();
        BuildDuelValues(elapsed);
        break;
    case MODE_OUT: BuildOutOfFightDisplay(); break;
    default: break;
    }
    UpdateTip();
}

void CBattlePanel::UpdateTip()
{
    const POINT cursor = GetHudCursorPosition();
    // Over a window or while the button is busy, the tip is left as it is, neither opened nor
    // closed.
    if (!IsPointFreeOfWindows(cursor) || !m_pLink || m_action.IsBusy()) return;
    const CDrawPrimitive* hit = m_pLink->HitTestScreen(cursor);
    if (hit && (hit->GetId() & ID_CANNON))
        OpenCannonTip(LONG(hit->GetUserValue()));
    else
        CloseOwnTip();
}

// Searches the bound bars for the cannon's id and opens the tip beside its bar, even when the
// cursor is on the icon. No tip opens when the bar or its record is not found.
void CBattlePanel::OpenCannonTip(LONG cannonId)
{
    for (const CBattleCannonBar& bar : m_bars) {
        if (bar.GetState() == CBattleCannonBar::STATE_UNBOUND || bar.GetCannonId() != cannonId) continue;
        const CDataCannon* record = CannonRecord(bar.GetItemId());
        if (!record) return;
        SCannonBattleTipData data;
        // The tip wants the item's id, which is the key of the cannon record, not the id of the
        // cannon on the ship.
        data.cannonId = bar.GetItemId();
        data.ammoId = record->m_values[0];
        GetDetailInfoManager().OpenDetailInfo(DETAIL_INFO_CANNON_BATTLE, bar.GetScreenRect(), data, GetOwnerKeySlot());
        return;
    }
}

// True only over a drawn primitive, so clicks on empty parts of the panel's rectangle are not
// taken.
BOOL CBattlePanel::HitPanel(POINT point) const { return m_pLink && m_pLink->HitTestScreen(point) != nullptr; }

int CBattlePanel::OnLButtonDown(UINT flags, POINT point)
{
    if (!m_pLink) return 0;
    // The button gets the click first; gunnery mode has none. A click on any other primitive is
    // still reported as handled.
    if (m_nMode != MODE_GUNNERY && m_action.GetList().OnLButtonDown(flags, point)) return 1;
    return HitPanel(point);
}

int CBattlePanel::OnLButtonUp(UINT flags, POINT point)
{
    if (!m_pLink) return 0;
    if (m_nMode != MODE_GUNNERY) {
        // The list returns the command of the button that was released, or 0 for none.
        if (const DWORD command = m_action.GetList().OnLButtonUp(flags, point)) {
            OnButtonCommand(command);
            return 1;
        }
    }
    return HitPanel(point);
}

void CBattlePanel::OnButtonCommand(DWORD command)
{
    // The action button decides whether the request goes out: during its cool-down the function is
    // not called, so quick clicks send one request.
    m_action.OnCommand(command, [] {
        if (CRySocket* socket = GetAffairStack().GetSocket()) socket->SendSeaBattlePanelRequest();
    });
}
