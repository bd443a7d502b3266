/*
 * Shows the own character and the selected opponent of a land battle on one draw list, built from
 * scratch on each change and otherwise left alone. Update runs once a frame and calls Rebuild,
 * which returns at once unless a command set the dirty flag or the selected target differs from
 * the one drawn last. The build steps read the battle's member slots and store ids and packed
 * numbers in the sprites, and UpdateTip later reads the tip's content back from whichever sprite
 * lies under the cursor. Clicks go to the action button first, then to the panel itself.
 */
#include "hud/parts/landbattlepanel.h"

#include <algorithm>

#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "draw2d/stillcache.h"
#include "game/affairs/affairstack.h"
#include "game/model/battlestate.h"
#include "game/model/itemname.h"
#include "hud/hudmanagers.h"
#include "hud/parts/skillpanel.h"
#include "hud/tips/texttips.h"
#include "net/protocol/rysocket.h"
#include "world/battle/landbattledeath.h"

namespace {
constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr D3DCOLOR kBlack = 0xFF000000;

// ---- What the panel reads of the land battle ----------------------------------------

CLandBattleMembers* Members() { return CLandBattleMembers::Find(); }

// Copies the slot with this id. Id 0 means nobody and returns before the loop, so it can't match a
// slot whose id is 0. Without a match the defaults stay: 0 of 0 hit points, no record.
SLandPanelMember ReadMember(LONG id)
{
    SLandPanelMember out;
    CLandBattleMembers* members = Members();
    if (!members || id == 0) return out;
    for (int i = 0; i < CLandBattleMembers::SLOTS; ++i) {
        const CLandBattleMember& slot = members->GetSlot(i);
        if (slot.nId != id) continue;
        out.hpMaximum = int(slot.nMaxLife);
        // Life above the maximum is cut to it, so a slot with 520 of 500 is shown as 500.
        out.hpCurrent = int(std::min(slot.nLife, slot.nMaxLife));
        out.hasRecord = TRUE;
        out.values[0] = int(slot.nFirstValue);
        out.values[1] = int(slot.nSecondValue);
        out.modifiers[0] = int(slot.nFirstRate);
        out.modifiers[1] = int(slot.nSecondRate);
        break;
    }
    return out;
}

// The selected target while it is one of the opponent slots, else 0.
LONG SelectedTarget()
{
    CLandBattleMembers* members = Members();
    if (!members) return 0;
    const LONG id = members->GetStoredTarget();
    return CLandBattleTargets(*members).Contains(id) ? id : 0;
}

// The gauge runs from 0 to 200; values outside are clamped, and without a member table it reads 0.
int Gauge()
{
    CLandBattleMembers* members = Members();
    return members ? int(std::clamp<LONG>(members->GetOwnGauge(), 0, 200)) : 0;
}

LONG OwnItem()
{
    CLandBattleMembers* members = Members();
    return members ? members->GetOwnValueC() : 0;
}

BOOL DeathWindowShown()
{
    const CLandBattleWindowHolder* holder = CLandBattleWindowHolder::Find();
    return holder && holder->GetFlag();
}

LONG OwnId()
{
    const CCoreCharacter* own = GetHudOwnCharacter();
    return own ? LONG(own->GetId()) : 0;
}

// Pads with spaces to four places, so 85 becomes two spaces and 85 and the numbers stay
// right-aligned. A longer number is not cut.
CString FourDigits(int value)
{
    CString text;
    text.Format(u"%4d", value);
    return text;
}

}  // namespace

// ---- Small rules ---------------------------------------------------------------------

RECT CLandBattlePanel::GetPanelRect(const RECT& screen)
{
    // Only the screen's size counts, not its corner: 1024 x 768 gives (860, 610, 1024, 768).
    const LONG w = screen.right - screen.left, h = screen.bottom - screen.top;
    return RECT{w - 164, h - 158, w, h};
}

D3DCOLOR CLandBattlePanel::GetLandModifierColour(int percent)
{
    if (percent > 100) return 0xFFFF8080;
    if (percent < 100) return 0xFF80AAFF;
    return kWhite;
}

D3DCOLOR CLandBattlePanel::GetHitPointColour(int current, int maximum)
{
    // The division drops the remainder: with a maximum of 99 the limit is 19, so 18 is red and 19
    // white. A maximum below 5 gives limit 0 and stays white at 0 hit points.
    return current < maximum / 5 ? kLowColour : kWhite;
}

// ---- The part ------------------------------------------------------------------------

CLandBattlePanel::~CLandBattlePanel()
{
    m_action.Clear();
    DeleteDrawLink(m_pLink);
}

// The draw list must exist before the button list is tied to it. The dirty flag makes the first
// update build the content; nothing is drawn into the list here.
void CLandBattlePanel::OnOpen()
{
    m_rcPanel = GetPanelRect(m_pScene ? m_pScene->GetHudScreenRect() : RECT{});
    m_pLink = NewDrawLink(m_rcPanel);
    m_action.GetList().SetDrawLink(m_pLink);
    m_nTarget = 0;
    m_bDirty = TRUE;
    m_action.ResetCoolDown();
    m_nShown = 1;
    COperationParts::OnOpen();
}

// The content and the button go first, while the list that holds their images still exists.
// DeleteDrawLink nulls the pointer, so the destructor finds no list to delete again.
void CLandBattlePanel::OnClose()
{
    Clear();
    m_action.GetList().SetDrawLink(nullptr);
    DeleteDrawLink(m_pLink);
    m_pScene = nullptr;
    COperationParts::OnClose();
}

void CLandBattlePanel::Draw()
{
    if (m_pLink) m_pLink->Draw(DrawDevice());
}

void CLandBattlePanel::OnActivateApp(BOOL active)
{
    // Losing the focus lets go of a held button, since its mouse release may go to another
    // application.
    if (!active && !m_action.GetList().IsEmpty()) m_action.GetList().ReleaseAll();
}

void CLandBattlePanel::OnScreenSizeChange()
{
    // The sprites keep their places relative to the panel, so moving the list's rectangle is
    // enough and no rebuild is needed.
    m_rcPanel = GetPanelRect(m_pScene ? m_pScene->GetHudScreenRect() : RECT{});
    if (m_pLink) m_pLink->SetScreenRect(m_rcPanel);
}

int CLandBattlePanel::OnCommand(unsigned command, LONG_PTR value)
{
    switch (command) {
    case 0:
    case 2:
    case 3: m_bDirty = TRUE; return 1;
    // The gauge is a member that stays on the list between rebuilds, so it can be set in place
    // without the dirty flag.
    case 1: PlaceGauge(); return 1;
    case 4:
        m_bDirty = TRUE;
        m_nShown = int(value);
        return 1;
    default: return 0;
    }
}

void CLandBattlePanel::Clear()
{
    m_action.Clear();
    if (m_pLink) m_pLink->RemoveAll(TRUE);
}

void CLandBattlePanel::PlaceGauge()
{
    const int gauge = Gauge();
    m_gauge.Setup(gauge, 0, 78);
    m_gauge.SetUserValue(DWORD(gauge));
}

void CLandBattlePanel::Update(float elapsed)
{
    // Runs before the early returns below, so the button's timing goes on while the panel is
    // hidden or the death window is up.
    m_action.Tick(elapsed);
    if (m_nShown == 0) {
        CloseOwnTip();
        Rebuild();
        return;
    }
    if (DeathWindowShown()) {
        Rebuild();
        return;
    }
    Rebuild();
    m_action.GetList().Update(GetOperationManager().IsAppActive());
    // Item -1 disables the button; 0 and real items enable it. Checked each frame, because an item
    // change alone doesn't have to set the dirty flag.
    m_action.SetEnabled(OwnItem() != -1);
    UpdateTip();
}

// A target that leaves the opponent slots reads as 0 here, which differs from the stored one and
// so removes its column without any command.
void CLandBattlePanel::Rebuild()
{
    const LONG target = SelectedTarget();
    if (!m_bDirty && target == m_nTarget) return;
    if (m_nShown == 0) {
        m_bDirty = FALSE;
        Clear();
        return;
    }
    // This return comes before the dirty flag is cleared, so a request made while there is no draw
    // list is kept for a later update.
    if (m_nShown != 1 || !m_pLink) return;
    m_bDirty = FALSE;
    Clear();
    m_pLink->AddStill(3, 2, 2, 6, 0, 0, kWhite);
    m_action.Add(*m_pLink, 7, 128, 5);
    BuildSide(OwnId(), 0);
    BuildItemPicture();
    m_nTarget = target;
    // The own side starts at x = 0 and the target's at 86; without a target the right column stays
    // empty.
    if (target) BuildSide(target, 86);
    PlaceGauge();
    m_gauge.SetId(ID_GAUGE);
    m_pLink->Insert(&m_gauge, 4);
}

// A member without a record still gets its hit points, drawn as a white 0, but no value rows.
void CLandBattlePanel::BuildSide(LONG id, int x)
{
    const SLandPanelMember member = ReadMember(id);
    BuildHitPoints(member, x, 0);
    if (!member.hasRecord) return;
    BuildValueRow(0, member, x, 86);
    BuildValueRow(1, member, x, 106);
}

void CLandBattlePanel::BuildHitPoints(const SLandPanelMember& member, int x, int y)
{
    // Both numbers travel in one user value for the tip, maximum in the high word: 850 of 1200 is
    // 0x04B00352. Each has 16 bits, so 65535 is the largest that survives.
    const DWORD user = DWORD(member.hpMaximum & 0xFFFF) << 16 | DWORD(member.hpCurrent & 0xFFFF);
    CSprite* frame = m_pLink->AddSprite(386, x, y, 3, kWhite);
    frame->SetGraphicInRect(386, x, y, 54, 20, kWhite);
    frame->SetId(ID_HIT_POINTS);
    frame->SetUserValue(user);
    // Icon and text are left out of hit tests so that the cursor finds the frame beneath, which
    // carries the tip's id and user value.
    m_pLink->AddSprite(122, x + 2, y + 2, 4, kWhite)->SetHitTestable(FALSE);
    m_pLink
        ->AddOutlineText(FourDigits(member.hpCurrent), x + 20, y + 2, 4,
                         GetHitPointColour(member.hpCurrent, member.hpMaximum), kBlack, 0)
        ->SetHitTestable(FALSE);
    auto* bar = new CLandBattleHpBar();
    bar->AddRef();
    bar->Setup(member.hpCurrent, member.hpMaximum, x, y + 20);
    bar->SetId(ID_HIT_POINTS);
    // The bar repeats the frame's id and user value, so both give the same tip.
    bar->SetUserValue(user);
    m_pLink->Insert(bar, 4);
}

void CLandBattlePanel::BuildValueRow(int which, const SLandPanelMember& member, int x, int y)
{
    CSprite* frame = m_pLink->AddSprite(386, x, y, 3, kWhite);
    frame->SetGraphicInRect(386, x, y, 54, 20, kWhite);
    // Rows are told apart by user value alone, as no id is set on them. ROW_FIRST equals
    // ID_HIT_POINTS in number, but UpdateTip compares the one with the user value and the other
    // with the id.
    frame->SetUserValue(which == 0 ? ROW_FIRST : ROW_SECOND);
    m_pLink->AddSprite(which == 0 ? 132 : 133, x + 2, y + 2, 4, kWhite)->SetHitTestable(FALSE);
    m_pLink
        ->AddOutlineText(FourDigits(member.values[which]), x + 20, y + 2, 4,
                         GetLandModifierColour(member.modifiers[which]), kBlack, 0)
        ->SetHitTestable(FALSE);
}

// Item 0 and -1 have pictures of their own, and an item without a still key falls back to a third.
// The user value keeps the raw number, from which UpdateTip picks the text.
void CLandBattlePanel::BuildItemPicture()
{
    const LONG item = OwnItem();
    SStillKey key;
    if (item == 0) {
        key = SStillKey{2, 99, 1001};
    } else if (item == -1) {
        key = SStillKey{2, 99, 1005};
    } else if (!MakeItemStillKey(DWORD(item), &key)) {
        key = SStillKey{2, 99, 201};
    }
    CStillSprite* picture = m_pLink->AddStillByKey(key, 3, 28, 4, kWhite);
    picture->SetId(ID_ITEM);
    picture->SetUserValue(DWORD(item));
}

void CLandBattlePanel::UpdateTip()
{
    const POINT cursor = GetHudCursorPosition();
    const CDrawPrimitive* hit = nullptr;
    if (IsPointFreeOfWindows(cursor) && !m_action.IsBusy() && m_pLink) hit = m_pLink->HitTestScreen(cursor);
    CString text;
    if (hit) {
        const DWORD id = hit->GetId(), user = hit->GetUserValue();
        if (id & 0x80000000u) {
            const CParamDigit current{LONG(user & 0xFFFF)}, maximum{LONG(user >> 16)};
            text = FormatGameMessage(896, &current, &maximum);
        } else if (id == ID_GAUGE) {
            const CParamDigit gauge{LONG(user)};
            text = FormatGameMessage(416, &gauge);
        } else if (id == ID_ITEM) {
            // The picture stored item -1 as 0xFFFFFFFF. Item 0 matches neither branch, so the text
            // stays empty and no tip shows.
            if (user == 0xFFFFFFFFu)
                text = FormatGameMessage(844);
            else if (user != 0)
                text = LookupBaseItemName(LONG(user));
        } else if (user == ROW_FIRST) {
            text = FormatGameMessage(9072);
        } else if (user == ROW_SECOND) {
            text = FormatGameMessage(9073);
        }
    }
    if (text.IsEmpty()) {
        CloseOwnTip();
        return;
    }
    // The hit is not null here: text is only filled in when something was hit.
    GetDetailInfoManager().OpenDetailInfo(DETAIL_INFO_TIP, hit->GetScreenRect(), STipTextData(text), GetOwnerKeySlot());
}

int CLandBattlePanel::OnLButtonDown(UINT flags, POINT point)
{
    if (!m_pLink) return 0;
    if (m_action.GetList().OnLButtonDown(flags, point)) return 1;
    // A click on any hit-testable sprite counts as used even without a button there, so the panel
    // reports it as its own.
    return m_pLink->HitTestScreen(point) != nullptr;
}

int CLandBattlePanel::OnLButtonUp(UINT flags, POINT point)
{
    if (!m_pLink) return 0;
    // Command 0 means that no button was released; the click is then judged by the panel's sprites
    // as on press.
    if (const DWORD command = m_action.GetList().OnLButtonUp(flags, point)) {
        OnButtonCommand(command);
        return 1;
    }
    return m_pLink->HitTestScreen(point) != nullptr;
}

void CLandBattlePanel::OnButtonCommand(DWORD command)
{
    m_action.OnCommand(command, [] {
        if (CRySocket* socket = GetAffairStack().GetSocket()) socket->SendLandBattlePanelCommand();
    });
}
