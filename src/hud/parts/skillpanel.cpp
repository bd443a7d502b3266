/*
 * Draws two HUD parts at the right edge of the screen and turns clicks and keys into requests.
 * CSkillPanel is a strip of buttons that can open a slot list or a skill list: a click asks the
 * server, a waiting mode polls the holder in Update, and the answer moves the panel to the list
 * mode. A mode change goes through SetMode and Rebuild, which lay out the panel and make the
 * buttons anew. CUseSkill shows up to three skill buttons and rebuilds them when the own
 * character's skill slots differ from its cached copy. In both, the draw link holds the images and
 * m_owned keeps the buttons alive.
 */
#include "hud/parts/skillpanel.h"

#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "draw2d/quickslot.h"
#include "draw2d/stillcache.h"
#include "draw2d/uitables.h"
#include "game/affairs/affairstack.h"
#include "game/commands/commandcontroller.h"
#include "game/model/skillholders.h"
#include "hud/hudmanagers.h"
#include "hud/tips/itemtips.h"
#include "hud/tips/skilltips.h"
#include "net/protocol/rysocket.h"
#include "net/tern/latency.h"
#include "settings/sound/soundsystem.h"

namespace {
constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr D3DCOLOR kDisabledTint = 0xFF909090;
constexpr D3DCOLOR kDownFrame = 0xFF0BD2AA;
// Layout, the brush and the hit test all split the panel at this width: the strip lies to the left
// of it and the list to the right.
constexpr int kStripWidth = 34;
constexpr int kPanelTop = 36;

// Takes a reference before the insert and returns the raw pointer, so that the caller can go on
// setting the primitive up inside the link.
template <class T>
T* AddPrimitive(CDrawPrimitiveLink& link, UINT layer)
{
    auto* primitive = new T();
    primitive->AddRef();
    link.Insert(primitive, layer);
    return primitive;
}

// The down overlay of a button: a frame of style 3 around the down image.
CDrawPrimitive* AddDownFrame(CDrawPrimitiveLink& link, RECT rect, UINT layer)
{
    auto* frame = AddPrimitive<CWindowFrameBrush>(link, layer);
    // The rect came by value, so growing it by 4 pixels on each side leaves the caller's rect
    // alone.
    InflateRect(&rect, 4, 4);
    frame->Setup(3, rect, kDownFrame);
    frame->SetHitTestable(FALSE);
    return frame;
}

CCommandController* Controller()
{
    CCommandController* controller = GetCommandController();
    return controller;
}

// With no controller this counts as not waiting, so the panel still takes clicks.
BOOL ControllerWaiting()
{
    CCommandController* controller = Controller();
    return controller && controller->IsWaiting();
}
}  // namespace

// Null while there is no game core, so callers test the result before they read from it.
CCoreCharacter* GetHudOwnCharacter()
{
    CGameCore* core = GetAffairStack().GetGameCore();
    return core ? core->GetMyCharacter() : nullptr;
}

// ---- CSkillPanel ----------------------------------------------------------------------

CSkillPanel::~CSkillPanel()
{
    // The buttons go first because their images sit in the link. The link is deleted here in the
    // body, before the member m_brush, which it also holds, is destroyed.
    ClearButtons();
    DeleteDrawLink(m_pLink);
}

CSkillHolders* CSkillPanel::Holders() const { return GetOperationManager().GetSkillHolders(); }

// The order matters: Layout fills m_rcPanel for the new link, and SetMode needs the link, since
// Rebuild stops after the layout without one.
void CSkillPanel::OnOpen()
{
    m_nMode = MODE_STRIP;
    Layout();
    m_pLink = NewDrawLink(m_rcPanel);
    m_buttons.SetDrawLink(m_pLink);
    AddStrip();
    SetMode(MODE_STRIP);
    if (CSkillHolders* holders = Holders()) holders->skills.Clear();
    COperationParts::OnOpen();
}

void CSkillPanel::OnClose()
{
    ClearButtons();
    m_buttons.SetDrawLink(nullptr);
    DeleteDrawLink(m_pLink);
    // From here on Layout falls back to an empty screen rect, and Update sees no running event.
    m_pScene = nullptr;
    COperationParts::OnClose();
}

void CSkillPanel::Draw()
{
    if (m_pLink) m_pLink->Draw(DrawDevice());
}

// Anchors the panel to the right screen edge. On a screen 1024 wide the strip starts at 990 and
// the slot list at 864, while the skill list widens with its count. The waiting modes fall to the
// default and keep the strip's width. Hidden gives left equal to right, an empty rect that
// HitPanel rejects.
void CSkillPanel::Layout()
{
    const RECT screen = m_pScene ? m_pScene->GetHudScreenRect() : RECT{0, 0, 0, 0};
    const LONG width = screen.right;
    LONG left = width - kStripWidth;
    switch (m_nMode) {
    case MODE_SLOTS: left = width - 160; break;
    case MODE_SKILLS: {
        CSkillHolders* holders = Holders();
        left = width - GetSkillListWidth(holders ? holders->skills.GetCount() : 0);
        break;
    }
    case MODE_HIDDEN: left = width; break;
    default: break;
    }
    // The slot list needs the taller panel for its four rows: the last one starts at 12 + 54 * 3 =
    // 174, below the 166 of the other modes.
    m_rcPanel = RECT{left, kPanelTop, width, kPanelTop + (m_nMode == MODE_SLOTS ? 232 : 166)};
    PlaceBrush();
}

void CSkillPanel::PlaceBrush()
{
    // Link coordinates, not screen ones. In the slot mode this covers x 34 to 160; in the strip
    // mode both edges are 34, so the brush has no width.
    m_brush.Setup(RECT{kStripWidth, 0, m_rcPanel.right - m_rcPanel.left, m_rcPanel.bottom - m_rcPanel.top});
    m_brush.SetHitTestable(FALSE);
}

// Tests two columns, with right and bottom edges outside. The strip column is 184 high in any
// visible mode, while the list column follows the panel's height and is empty when the panel is
// only as wide as the strip.
BOOL CSkillPanel::HitPanel(POINT p) const
{
    const RECT& r = m_rcPanel;
    if (r.left >= r.right || r.top >= r.bottom) return FALSE;
    const BOOL inStrip = p.x >= r.left && p.x < r.left + kStripWidth && p.y >= r.top && p.y < r.top + 184;
    const BOOL inList = p.x >= r.left + kStripWidth && p.x < r.right && p.y >= r.top && p.y < r.bottom;
    return inStrip || inList;
}

void CSkillPanel::AddStrip()
{
    if (!m_pLink) return;
    m_pLink->AddSprite(0x2003F, 2, 12, 0, kWhite)->SetHitTestable(FALSE);
    const SIZE middle = GetGraphicSize(0x20040);
    CSprite* stretched = m_pLink->AddSprite(0x20040, 2, 44, 0, kWhite);
    // The middle piece is stretched to 32 pixels high, so it fills the gap between the top piece
    // at 12 and the bottom piece at 76.
    stretched->SetGraphicInRect(0x20040, 2, 44, middle.cx, 32, kWhite);
    stretched->SetHitTestable(FALSE);
    m_pLink->AddSprite(0x20041, 2, 76, 0, kWhite)->SetHitTestable(FALSE);
    // The brush is a member, not made with new like the primitives of AddPrimitive, so it must
    // outlive its place in the link.
    m_pLink->Insert(&m_brush, 0);
}

// m_buttons holds raw pointers to the objects in m_owned. The images are removed while the buttons
// can still name them, then the list is emptied, and only then are the buttons freed; freeing them
// earlier would leave dangling pointers in the list.
void CSkillPanel::ClearButtons()
{
    m_buttons.RemoveImages();
    m_buttons.RemoveAll();
    m_owned.clear();
    m_buttons.Reset();
}

// Expects three graphics in a row: normal, down and hover. For 0x20033 these are 0x20033, 0x20034
// and 0x20035; the disabled look is the normal graphic tinted grey. The caller must have checked
// m_pLink, and a tipMessage of 0 leaves the button without a tip.
COperationButton* CSkillPanel::AddStripButton(DWORD image, int x, int y, DWORD id, DWORD tipMessage)
{
    auto button = std::make_unique<COperationButton>();
    button->Image(COperationButton::IMAGE_NORMAL) = m_pLink->AddSprite(image, x, y, 4, kWhite);
    button->Image(COperationButton::IMAGE_DISABLED) = m_pLink->AddSprite(image, x, y, 4, kDisabledTint);
    button->Image(COperationButton::IMAGE_DOWN) = m_pLink->AddSprite(image + 1, x, y, 4, kWhite);
    button->Image(COperationButton::IMAGE_HOVER) = m_pLink->AddSprite(image + 2, x, y, 4, kWhite);
    button->SetCommandId(id);
    if (tipMessage) button->SetTipText(FormatGameMessage(tipMessage));
    button->Refresh();
    COperationButton* result = button.get();
    m_buttons.AddTail(result);
    m_owned.push_back(std::move(button));
    return result;
}

// The first two buttons are toggles: image and command switch to the closing pair while their own
// list is open. Their tips are left out then, and in the waiting modes too, where none of the
// three flags is set.
void CSkillPanel::BuildStripButtons()
{
    const BOOL slots = m_nMode == MODE_SLOTS;
    const BOOL skills = m_nMode == MODE_SKILLS;
    const BOOL strip = m_nMode == MODE_STRIP;
    AddStripButton(slots ? 0x20036 : 0x20033, 10, 32, slots ? BUTTON_SLOTS_CLOSE : BUTTON_SLOTS_OPEN,
                   strip || skills ? 918 : 0);
    AddStripButton(skills ? 0x20030 : 0x2002D, 10, 64, skills ? BUTTON_SKILLS_CLOSE : BUTTON_SKILLS_OPEN,
                   strip || slots ? 9060 : 0);
    AddStripButton(0x20039, 10, 96, BUTTON_THIRD, 415);
    const CCoreCharacter* own = GetHudOwnCharacter();
    // The flag is read only while building, so a change of it shows after the next Rebuild.
    if (own && own->m_values.hud.extraAction) AddStripButton(0x2003C, 10, 128, BUTTON_FOURTH, 4829);
    // Locks the whole strip during an event or an outstanding list request. Update rebuilds when
    // the event flag flips, which brings this line up to date.
    m_buttons.SetAllButtonsEnabled(!m_bEvent && !IsWaitingMode());
}

COperationButton* CSkillPanel::AddListEntry(CDrawPrimitive* normal, CDrawPrimitive* disabled, CDrawPrimitive* down,
                                            DWORD decoration, int x, int y, DWORD id)
{
    CSprite* back = m_pLink->AddSprite(decoration, x, y, 5, kWhite);
    // The decoration is not one of the button's images, so ClearButtons does not reach it; the id
    // lets Rebuild and the list builders remove it.
    back->SetId(ID_LIST_DECORATION);
    back->SetHitTestable(FALSE);
    auto button = std::make_unique<COperationButton>();
    button->Image(COperationButton::IMAGE_NORMAL) = normal;
    button->Image(COperationButton::IMAGE_DISABLED) = disabled;
    button->Image(COperationButton::IMAGE_DOWN) = down;
    // Layer 6 puts the frame between the decoration on 5 and the icons on 7.
    button->DownOverlay() = AddDownFrame(*m_pLink, down->GetRect(), 6);
    button->SetCommandId(id);
    COperationButton* result = button.get();
    m_buttons.AddTail(result);
    m_owned.push_back(std::move(button));
    return result;
}

// Fills columns of four from top to bottom: slot 5 lands at x 44 + 58 = 102 and y 12 + 54 = 66.
// Empty slots get a disabled button too, so the position on screen keeps matching the slot index.
void CSkillPanel::BuildSlotList()
{
    CSkillHolders* holders = Holders();
    if (!holders || !m_pLink) return;
    m_pLink->RemoveById(ID_LIST_DECORATION, TRUE);
    const CCoreCharacter* own = GetHudOwnCharacter();
    const WORD action = own ? WORD(own->GetActionValue()) : 0;
    for (int k = 0; k < holders->slots.GetCount(); ++k) {
        const CSlotInfo* slot = holders->slots.GetAt(k);
        const int x = 44 + 58 * (k / 4);
        const int y = 12 + 54 * (k % 4);
        const BOOL empty = !slot || slot->m_dwID == 0;
        const BOOL item = !empty && slot->IsItemSlot();
        SStillKey key;
        DWORD count = 0;
        // An empty slot gets the placeholder key, an item its own key and count, and a skill a key
        // built straight from its id.
        if (empty) {
            MakeStillKey900(&key);
        } else if (item) {
            MakeItemStillKey(slot->m_dwID, &key);
            count = static_cast<const CSlotItemInfo*>(slot)->m_dwCount;
        } else {
            key = SStillKey{0, 0, slot->m_dwID};
        }
        // Makes one look of the entry; it is called for the normal, the greyed and the pressed
        // one, the last shifted by 2 pixels. Empty slots share the item sprite with a count of 0.
        auto make = [&](int dx, D3DCOLOR colour) -> CDrawPrimitive* {
            if (empty || item) {
                auto* sprite = AddPrimitive<CQuickSlotItemSprite>(*m_pLink, 7);
                sprite->Setup(k, x + dx, y + dx, key, count);
                sprite->SetColour(colour);
                return sprite;
            }
            auto* sprite = AddPrimitive<CQuickSlotSkillSprite>(*m_pLink, 7);
            sprite->Setup(k, x + dx, y + dx, key);
            sprite->SetColour(colour);
            return sprite;
        };
        CDrawPrimitive* normal = make(0, kWhite);
        CDrawPrimitive* disabled = make(0, kDisabledTint);
        CDrawPrimitive* down = make(2, kWhite);
        // The mark keeps slot 0 from having command 0, which OnLButtonUp takes as no button hit.
        // OnButtonCommand and GetHoverCost strip it to get the index back.
        COperationButton* button = AddListEntry(normal, disabled, down, 593, x, y, DWORD(k) | SLOT_MARK);
        if (item) {
            const auto* info = static_cast<const CSlotItemInfo*>(slot);
            button->SetTipKind(DETAIL_INFO_ITEM_USE);
            auto data = std::make_unique<SItemUseTipData>();
            data->itemId = LONG(info->m_dwID);
            data->skillId = LONG(info->m_dwItemValue1);
            data->current = LONG(info->m_dwItemValue2);
            data->refusal = LONG(info->m_dwDisabled);
            button->GetTipData() = std::move(data);
        } else if (!empty) {
            const auto* info = static_cast<const CSlotSkillInfo*>(slot);
            button->SetTipKind(DETAIL_INFO_SKILL_USE);
            auto data = std::make_unique<SSkillUseTipData>();
            data->skillId = LONG(info->m_dwID);
            data->level = LONG(info->m_dwSkillValue2);
            data->refusal = LONG(info->m_dwDisabled);
            data->valueA = WORD(info->m_dwSkillValue1);
            data->valueB = action;
            button->GetTipData() = std::move(data);
        }
        // The test for empty comes first because it also covers a null slot, which must not be
        // read.
        button->SetDisabled(empty || slot->m_dwDisabled != 0);
    }
}

// Fills columns of five in the holder's sorted order: entry 7 lands at x 44 + 32 = 76 and y 12 +
// 30 * 2 = 72. The command is the plain skill id, without the mark of the slot list, so the
// current mode decides how an id is read.
void CSkillPanel::BuildSkillList()
{
    CSkillHolders* holders = Holders();
    if (!holders || !m_pLink) return;
    m_pLink->RemoveById(ID_LIST_DECORATION, TRUE);
    const CCoreCharacter* own = GetHudOwnCharacter();
    const WORD action = own ? WORD(own->GetActionValue()) : 0;
    CTypedPtrList<CPtrList, CSkillInfo*> list;
    holders->skills.ListSorted(list);
    int k = 0;
    for (POSITION pos = list.GetHeadPosition(); pos; ++k) {
        const CSkillInfo* info = list.GetNext(pos);
        const int x = 44 + 32 * (k / 5);
        const int y = 12 + 30 * (k % 5);
        CDrawPrimitive* normal = m_pLink->AddStill(0, 0, info->dwSkillID, x, y, 7, kWhite);
        CDrawPrimitive* disabled = m_pLink->AddStill(0, 0, info->dwSkillID, x, y, 7, kDisabledTint);
        CDrawPrimitive* down = m_pLink->AddStill(0, 0, info->dwSkillID, x + 2, y + 2, 7, kWhite);
        COperationButton* button = AddListEntry(normal, disabled, down, 594, x, y, info->dwSkillID);
        button->SetTipKind(DETAIL_INFO_SKILL_USE);
        auto data = std::make_unique<SSkillUseTipData>();
        data->skillId = LONG(info->dwSkillID);
        data->level = LONG(info->dwValue2);
        data->refusal = LONG(info->dwDisabled);
        data->valueA = WORD(info->dwValue1);
        data->valueB = action;
        button->GetTipData() = std::move(data);
        button->SetDisabled(info->dwDisabled != 0);
    }
}

// Rebuilds even when the mode stays the same; OnButtonCommand compares first to avoid that.
void CSkillPanel::SetMode(int mode)
{
    m_nMode = mode;
    Rebuild();
}

// Old decorations and buttons go before new ones are made, or they would pile up in the link. The
// layout is updated even without a link. The hidden mode stops after the clean-up, so it has no
// buttons and leaves the holders' data alone.
void CSkillPanel::Rebuild()
{
    Layout();
    if (!m_pLink) return;
    m_pLink->SetScreenRect(m_rcPanel);
    m_pLink->RemoveById(ID_LIST_DECORATION, TRUE);
    ClearButtons();
    if (m_nMode == MODE_HIDDEN) return;
    BuildStripButtons();
    CSkillHolders* holders = Holders();
    switch (m_nMode) {
    case MODE_STRIP:
        if (holders) holders->Clear();
        break;
    // A waiting mode clears only the other list. The request for its own list was made just before
    // the mode change and must survive this rebuild.
    case MODE_SLOTS_WAITING:
        if (holders) holders->skills.Clear();
        break;
    case MODE_SLOTS: BuildSlotList(); break;
    case MODE_SKILLS_WAITING:
        if (holders) holders->slots.Clear();
        break;
    case MODE_SKILLS: BuildSkillList(); break;
    default: break;
    }
}

// Clicks and keys both end here. The branches mostly just pick the next mode, and the switch
// happens once at the end, since SetMode destroys the buttons and, for the strip, clears the
// holders that the branches still read.
void CSkillPanel::OnButtonCommand(DWORD id)
{
    int mode = m_nMode;
    CSkillHolders* holders = Holders();
    CRySocket* socket = GetAffairStack().GetSocket();
    CCommandController* controller = Controller();
    switch (id) {
    case BUTTON_SLOTS_OPEN:
    case BUTTON_SKILLS_OPEN:
        // A second list request is not started while one is outstanding.
        if (IsWaitingMode() || !holders) break;
        if (!socket) {
            // Nothing to ask with: the request failed at once.
            PostSystemMessage(CString(FormatGameMessage(MESSAGE_LIST_FAILED)), 2);
            mode = MODE_STRIP;
        } else if (id == BUTTON_SLOTS_OPEN) {
            holders->slots.Request(*socket);
            mode = MODE_SLOTS_WAITING;
        } else {
            holders->skills.Request(*socket);
            mode = MODE_SKILLS_WAITING;
        }
        break;
    case BUTTON_SLOTS_CLOSE:
    case BUTTON_SKILLS_CLOSE: mode = MODE_STRIP; break;
    case BUTTON_THIRD:
        // The strip's third action: request 10/48, waited for.
        if (controller && !controller->IsWaiting() && controller->SendSkillPanelRequest() && IsListShown())
            mode = MODE_STRIP;
        break;
    case BUTTON_FOURTH:
        // The fourth action: request 10/73 on the own character.
        if (controller && !controller->IsWaiting() && controller->SendSelfRequest73()) Rebuild();
        break;
    default:
        // Only list entries have ids up to 0xFFFFFF; GetHoverCost draws the same border.
        if (id > 0xFFFFFF || !holders || !controller) break;
        if (m_nMode == MODE_SLOTS) {
            // The index is checked against the holder as it is now, not as it was when the button
            // was built.
            const int index = int(id & ~DWORD(SLOT_MARK));
            if (index < holders->slots.GetCount()) {
                // The quick-slot use (10/67 with the slot index); an item
                // slot is waited for outside the battles.
                controller->UseSkill(index, holders->slots.IsItemSlot(index));
                mode = MODE_STRIP;
            }
        } else if (m_nMode == MODE_SKILLS && holders->skills.Find(id)) {
            // The use of a listed skill (10/64 with its id).
            controller->UseItem(WORD(id));
            mode = MODE_STRIP;
        }
        break;
    }
    if (mode != m_nMode) SetMode(mode);
}

// Gives a key the same enabled check as a click. A return of 1 means the command was taken, even
// if OnButtonCommand then finds nothing to do.
int CSkillPanel::PressByCommand(DWORD id)
{
    if (!m_buttons.IsButtonEnabled(id)) return 0;
    OnButtonCommand(id);
    return 1;
}

// Commands 0 and 1 toggle the two lists and can go from one list straight to the other. In the
// waiting and hidden modes they return 0.
int CSkillPanel::OnCommand(unsigned command, LONG_PTR value)
{
    switch (command) {
    case 0:
        if (m_nMode == MODE_STRIP || m_nMode == MODE_SKILLS) return PressByCommand(BUTTON_SLOTS_OPEN);
        if (m_nMode == MODE_SLOTS) return PressByCommand(BUTTON_SLOTS_CLOSE);
        return 0;
    case 1:
        if (m_nMode == MODE_STRIP || m_nMode == MODE_SLOTS) return PressByCommand(BUTTON_SKILLS_OPEN);
        if (m_nMode == MODE_SKILLS) return PressByCommand(BUTTON_SKILLS_CLOSE);
        return 0;
    case 2: return PressByCommand(BUTTON_THIRD);
    case 3: Rebuild(); return 1;
    case 4:
        // The index must stay below the mark, or the OR would mix the two and name another slot.
        if (value < 0 || value >= LONG_PTR(SLOT_MARK)) return 0;
        return PressByCommand(DWORD(value) | SLOT_MARK);
    case 5: SetMode(value == 0 ? MODE_HIDDEN : MODE_STRIP); return 1;
    default: return 0;
    }
}

// The order counts: the event flag and the request may change the mode, and the act bar comes last
// so that it fits the mode of this frame.
void CSkillPanel::Update(float elapsed)
{
    if (m_pLink) UpdateLatencyIndicator(elapsed);
    const BOOL event = m_pScene && m_pScene->IsHudEventRunning();
    // Acts only on a change of the event flag. An open list is closed; otherwise the rebuild
    // refreshes the enabled state of the buttons.
    if (event != m_bEvent) {
        m_bEvent = event;
        if (IsListShown())
            SetMode(MODE_STRIP);
        else
            Rebuild();
    }
    m_buttons.Update(GetOperationManager().IsAppActive());
    CSkillHolders* holders = Holders();
    if (holders && IsWaitingMode()) {
        const BOOL slots = m_nMode == MODE_SLOTS_WAITING;
        // Both holders share the request state base, so one path handles either list.
        CSkillRequestState& request = slots ? static_cast<CSkillRequestState&>(holders->slots)
                                            : static_cast<CSkillRequestState&>(holders->skills);
        // Ticks before the state is read, so a time-out reached in this frame is acted on at once.
        request.Tick(elapsed);
        const int state = request.GetState();
        // An exact match means the answer is complete. An empty skill list returns to the strip
        // and pushes an affair for the own character, while an empty slot list is still opened.
        if (state == CSkillRequestState::RECEIVED) {
            if (slots) {
                SetMode(MODE_SLOTS);
            } else if (holders->skills.GetCount() == 0) {
                SetMode(MODE_STRIP);
                if (const CCoreCharacter* own = GetHudOwnCharacter())
                    GetAffairStack().PushAffair(DWORD(own->GetId()), AFFAIR_NO_SKILLS, nullptr);
            } else {
                SetMode(MODE_SKILLS);
            }
        } else if ((state & CSkillRequestState::TIMED_OUT) || !(state & CSkillRequestState::REQUESTED)) {
            PostSystemMessage(CString(FormatGameMessage(MESSAGE_LIST_FAILED)), 2);
            SetMode(MODE_STRIP);
        }
    }
    UpdateActBar();
}

// The cost shown on the act bar for the entry under the mouse. It is 0 while a button is held
// down, over the strip's own buttons, and for empty or item slots.
DWORD CSkillPanel::GetHoverCost() const
{
    const COperationButton* hovered = m_buttons.GetHovered();
    if (!IsListShown() || m_buttons.GetPressed() || !hovered || hovered->GetCommandId() >= 0x1000000) return 0;
    CSkillHolders* holders = Holders();
    if (!holders) return 0;
    const DWORD id = hovered->GetCommandId();
    if (m_nMode == MODE_SLOTS) {
        const int index = int(id & ~DWORD(SLOT_MARK));
        if (index >= holders->slots.GetCount()) return 0;
        const CSlotInfo* slot = holders->slots.GetAt(index);
        if (!slot || slot->m_dwID == 0 || slot->IsItemSlot()) return 0;
        return static_cast<const CSlotSkillInfo*>(slot)->m_dwSkillValue1;
    }
    const CSkillInfo* info = holders->skills.Find(id);
    return info ? info->dwValue1 : 0;
}

// Made anew on each update while a list is shown, because the action value and the hovered cost
// can change at any time. The old bar goes first, so closing the list also removes it.
void CSkillPanel::UpdateActBar()
{
    if (!m_pLink) return;
    m_pLink->RemoveById(ID_ACT_BAR, TRUE);
    if (!IsListShown()) return;
    const CCoreCharacter* own = GetHudOwnCharacter();
    SRyActBarParam param;
    param.x = 38;
    param.y = 4;
    param.width = 100;
    param.height = 4;
    param.maximum = own ? DWORD(own->GetActionMax()) : 0;
    param.current = own ? DWORD(own->GetActionValue()) : 0;
    param.cost = GetHoverCost();
    CRyActBar* bar = m_pLink->AddActBar(param, 2);
    bar->SetId(ID_ACT_BAR);
    bar->SetHitTestable(FALSE);
}

void CSkillPanel::UpdateLatencyIndicator(float elapsed)
{
    const CRySocket* socket = GetAffairStack().GetSocket();
    const CLatencyMonitor* monitor = socket ? socket->GetLatencyMonitor() : nullptr;
    // Without a socket or monitor the hand turns at normal speed.
    const float factor = monitor ? monitor->GetSpeedFactor() : 1.0f;
    m_fLatencyTime += factor * elapsed;
    // The timer restarts at 0 and drops the excess, so an update moves the hand by one frame at
    // most. With factor 2 and updates of 0.02 seconds it reaches 0.04, then 0.08, and steps on
    // every second update.
    if (m_fLatencyTime >= 1.0f / 15.0f) {
        m_nLatencyFrame = (m_nLatencyFrame + 1) % 12;
        m_fLatencyTime = 0.0f;
    }
    const D3DCOLOR colour = GetLatencyColour();
    // Twelve hand graphics, 621 to 632, directly before the dial at 633.
    const DWORD handGraphic = 621 + DWORD(m_nLatencyFrame);
    // The dial and the hand of the last frame take the new look; they are
    // made anew only when the list lost them.
    CSprite* shown[2] = {};
    int count = 0;
    // Keeps the first two matches but goes on counting, so a third one also fails the test below
    // and causes a clean rebuild.
    for (CDrawPrimitive* p = m_pLink->First(); p; p = m_pLink->Next(p))
        if (p->GetId() == ID_LATENCY && count++ < 2) shown[count - 1] = dynamic_cast<CSprite*>(p);
    if (count == 2 && shown[0] && shown[1]) {
        shown[0]->SetGraphic(633, 4, 5, colour);
        shown[1]->SetGraphic(handGraphic, 0, 0, colour);
        return;
    }
    m_pLink->RemoveById(ID_LATENCY, TRUE);
    CSprite* dial = m_pLink->AddSprite(633, 4, 5, 8, colour);
    dial->SetId(ID_LATENCY);
    dial->SetHitTestable(FALSE);
    CSprite* hand = m_pLink->AddSprite(handGraphic, 0, 0, 9, colour);
    hand->SetId(ID_LATENCY);
    hand->SetHitTestable(FALSE);
}

// Passed on only while there are buttons, which is not the case in the hidden mode.
void CSkillPanel::OnActivateApp(BOOL active)
{
    if (!m_buttons.IsEmpty()) m_buttons.OnActivateApp(active);
}

void CSkillPanel::OnScreenSizeChange()
{
    // Drops any press in progress. The buttons themselves stay, since their positions are relative
    // to the panel and only the link's rect has to move.
    m_buttons.ReleaseAll();
    m_buttons.Reset();
    Layout();
    if (m_pLink) m_pLink->SetScreenRect(m_rcPanel);
}

// A click on the panel beside any button still returns nonzero. While the controller waits, clicks
// are not taken at all.
int CSkillPanel::OnLButtonDown(UINT flags, POINT point)
{
    if (!m_pLink || ControllerWaiting()) return 0;
    if (m_buttons.OnLButtonDown(flags, point)) return 1;
    return HitPanel(point);
}

int CSkillPanel::OnLButtonUp(UINT flags, POINT point)
{
    if (!m_pLink || ControllerWaiting()) return 0;
    // The id is copied out before the command runs, as the command may rebuild the panel and free
    // the button that was clicked.
    if (const DWORD id = m_buttons.OnLButtonUp(flags, point)) {
        OnButtonCommand(id);
        return 1;
    }
    return HitPanel(point);
}

int CSkillPanel::OnRButtonDown(UINT, POINT point)
{
    if (!m_pLink || ControllerWaiting() || !IsListShown() || !HitPanel(point)) return 0;
    PlaySoundEffect(SOUND_CLOSE, 0);
    SetMode(MODE_STRIP);
    return 1;
}

int CSkillPanel::GetCursor(POINT point) { return HitPanel(point) ? 0 : 12; }

// ---- CUseSkill ------------------------------------------------------------------------

CUseSkill::~CUseSkill()
{
    ClearButtons();
    DeleteDrawLink(m_pLink);
}

void CUseSkill::OnOpen()
{
    // The link spans the whole screen, so the buttons below are placed in screen coordinates,
    // unlike those of CSkillPanel.
    m_pLink = NewDrawLink(m_pScene ? m_pScene->GetHudScreenRect() : RECT{});
    m_buttons.SetDrawLink(m_pLink);
    // Resets the cache to empty pairs, so the first update builds the row only if the character
    // has something in a slot.
    for (SCharaSkillSlot& pair : m_cached) pair = SCharaSkillSlot{};
}

void CUseSkill::OnClose()
{
    ClearButtons();
    m_buttons.SetDrawLink(nullptr);
    DeleteDrawLink(m_pLink);
    m_pScene = nullptr;
}

void CUseSkill::Draw()
{
    if (m_pLink) m_pLink->Draw(DrawDevice());
}

// Compares the value as well as the id, because the value decides between blink and glow. With no
// own character it reports no change and the present row stays.
BOOL CUseSkill::HasSkillsChanged() const
{
    const CCoreCharacter* own = GetHudOwnCharacter();
    if (!own) return FALSE;
    for (int i = 0; i < 3; ++i) {
        const SCharaSkillSlot& now = own->m_values.skillSlot[i];
        if (now.wId != m_cached[i].wId || now.wValue != m_cached[i].wValue) return TRUE;
    }
    return FALSE;
}

void CUseSkill::ClearButtons()
{
    m_buttons.RemoveImages();
    m_buttons.RemoveAll();
    m_owned.clear();
    m_buttons.Reset();
}

void CUseSkill::BuildButtons()
{
    const CCoreCharacter* own = GetHudOwnCharacter();
    // Leaves before the cache is written, so the change is still seen and the next update tries
    // again.
    if (!own || !m_pLink || !m_pScene) return;
    const CGameCore* core = GetAffairStack().GetGameCore();
    // The row grows from the right edge to the left, and x moves only after a button is made, so
    // empty slots leave no gap. With slots A, empty, B on a screen 1024 wide, A is at 992 and B at
    // 992 - STEP.
    int x = int(m_pScene->GetHudScreenRect().right) - 32;
    for (int i = 0; i < 3; ++i) {
        const SCharaSkillSlot pair = own->m_values.skillSlot[i];
        // Stored before the test for an empty slot; otherwise a slot that was just emptied would
        // count as changed on every update.
        m_cached[i] = pair;
        if (pair.wId == 0) continue;
        auto button = std::make_unique<COperationButton>();
        CStillSprite* normal = m_pLink->AddStill(0, 0, pair.wId, x, ROW_Y, 1, kWhite);
        button->Image(COperationButton::IMAGE_NORMAL) = normal;
        button->Image(COperationButton::IMAGE_DISABLED) = m_pLink->AddStill(0, 0, pair.wId, x, ROW_Y, 1, kDisabledTint);
        button->Image(COperationButton::IMAGE_DOWN) = m_pLink->AddStill(0, 0, pair.wId, x + 2, ROW_Y + 2, 1, kWhite);
        // Bit 0 of the value picks blinking; without it the icon gets a copy one layer up as its
        // glow.
        if (pair.wValue & 1)
            button->SetBlink(TRUE);
        else
            button->GlowOverlay() = m_pLink->AddStill(0, 0, pair.wId, x, ROW_Y, 2, kWhite);
        if (button->GlowOverlay()) button->GlowOverlay()->SetHitTestable(FALSE);
        // Despite its name this is the normal image's rect, used for its size only. The frame is
        // then shifted by 2 to sit around the pressed image.
        const RECT down = normal->GetRect();
        RECT frame{x, ROW_Y, x + (down.right - down.left), ROW_Y + (down.bottom - down.top)};
        OffsetRect(&frame, 2, 2);
        button->DownOverlay() = AddDownFrame(*m_pLink, frame, 2);
        button->SetTipText(core ? static_cast<const WCHAR*>(core->GetSkillName(pair.wId)) : u"");
        button->SetCommandId(pair.wId);
        button->Refresh();
        m_buttons.AddTail(button.get());
        m_owned.push_back(std::move(button));
        x -= STEP;
    }
}

void CUseSkill::Update(float)
{
    if (!m_pLink || !m_pScene) return;
    if (HasSkillsChanged()) {
        // The old row must go first, since BuildButtons only adds.
        ClearButtons();
        BuildButtons();
    }
    m_buttons.Update(GetOperationManager().IsAppActive());
}

void CUseSkill::OnActivateApp(BOOL active)
{
    if (!m_buttons.IsEmpty()) m_buttons.OnActivateApp(active);
}

void CUseSkill::OnScreenSizeChange()
{
    if (m_pLink && m_pScene) m_pLink->SetScreenRect(m_pScene->GetHudScreenRect());
    // The buttons are placed from the screen's right edge, so they cannot be kept as CSkillPanel
    // keeps its own. The cache is filled with 0xFFFF pairs, which differ even from empty slots.
    ClearButtons();
    // The next update builds again.
    for (SCharaSkillSlot& pair : m_cached) pair = SCharaSkillSlot{0xFFFF, 0xFFFF};
}

int CUseSkill::OnLButtonDown(UINT flags, POINT point) { return m_pLink ? m_buttons.OnLButtonDown(flags, point) : 0; }

int CUseSkill::OnLButtonUp(UINT flags, POINT point)
{
    if (!m_pLink) return 0;
    if (const DWORD id = m_buttons.OnLButtonUp(flags, point)) {
        UseSkill(id);
        return 1;
    }
    return 0;
}

void CUseSkill::UseSkill(DWORD skillId)
{
    const CCoreCharacter* own = GetHudOwnCharacter();
    if (own) {
        const SCharaSkillSlot* slots = own->m_values.skillSlot;
        if (slots[0].wId == skillId && slots[1].wId == skillId && slots[2].wId == skillId) return;
    }
    // The controller's confirmation (message 2402 with the skill's name).
    if (CCommandController* controller = Controller()) controller->AskSkillRequest(int(skillId));
}
