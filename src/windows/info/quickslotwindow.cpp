/*
 * Lets the player fill a row of quick slots from a grid of skills and items, then answers the
 * pending quick slot command. The window owns the edited slots, a copy of them as they stood on
 * opening, and the merged choice list. Clicking a grid entry puts it into the selected slot, and
 * clicking the selected slot's own button empties it. Either change is made in the window's slots
 * first and then pushed whole to the slot set, which rebuilds its buttons. The OK button is
 * enabled just while the slots differ from the opening copy, and both submitting and closing end
 * in SubmitQuickSlot.
 */
#include "windows/info/quickslotwindow.h"

#include <algorithm>

#include "draw2d/stillcache.h"
#include "game/commands/commandsubmissions.h"
#include "hud/tips/detailinfo.h"
#include "hud/tips/itemtips.h"
#include "hud/tips/skilltips.h"
#include "settings/options.h"
#include "ui/rybutton.h"
#include "windows/common/primitivetags.h"

IMPLEMENT_DYNAMIC(CGridQuickSlotChild, CSelectGridChild)
IMPLEMENT_DYNAMIC(CChildQuickSlotSet, CRyBaseWindow)
IMPLEMENT_DYNAMIC(CMakeQuickSlotWindow, CCommandBaseWindow)

namespace {

constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr DWORD kKindSkill = 0;
// The frame around a slot's picture and around an entry's cell.
constexpr DWORD kSlotFrame = 593;

// A skill's picture is keyed by the skill id in the third field, with the first two left at 0.
SStillKey SkillKey(DWORD skillId) { return SStillKey{0, 0, skillId}; }

// The tip of an entry: kind 40 for an item (id and value), kind 34 for a
// skill.
void OpenEntryTip(const CQuickSlotEntry& entry, const RECT& screen, const DWORD* owner)
{
    // Kind 0 is a skill; every other kind is handled as an item, here and in the drawing code. An
    // item's value travels in the tip's skillId field, cut to 16 bits.
    if (entry.dwKind == kKindSkill) {
        SSkillTipData data;
        data.skillId = LONG(entry.dwID);
        GetDetailInfoManager().OpenDetailInfo(DETAIL_INFO_SKILL_EXP, screen, data, owner);
        return;
    }
    SItemSkillTipData data;
    data.itemId = LONG(entry.dwID);
    data.skillId = WORD(entry.dwValue);
    GetDetailInfoManager().OpenDetailInfo(DETAIL_INFO_CONSU_EXP, screen, data, owner);
}

}  // namespace

// ---- Entry grid -----------------------------------------------------------------------------------

CGridQuickSlot::CGridQuickSlot(const CQuickSlotEntry* entry, DWORD index) : m_pEntry(entry)
{
    // Part 0 is the backing still of a skill or the picture of an item, part 1 the picture of a
    // skill and part 2 the frame. An item leaves part 1 unused.
    static constexpr SPartDef kParts[] = {{0, 0, 6}, {12, 10, 2}, {2, 2, 0}};
    m_dwUser = index;
    SetPrims(kParts, 3);
}

void CGridQuickSlot::BuildParts(const RECT& cell, CRyDrawLink* list)
{
    // A nonzero result from Place ends the call here, so the primitives are cleared and added anew
    // only when it returns 0.
    if (Place(cell, list)) return;
    ClearPrims();
    const CQuickSlotEntry& entry = *m_pEntry;
    if (entry.dwKind == kKindSkill) {
        GetPrim(0).primitive = list->AddStillAt(2, 99, 901, windraw::PartAt(*this, 0), 7, kWhite);
        GetPrim(1).primitive = list->AddStillByKeyAt(SkillKey(entry.dwID), windraw::PartAt(*this, 1), 7, kWhite);
    } else {
        SStillKey key;
        // An item without a still key gets no picture, but its frame is still drawn below.
        if (MakeItemStillKey(entry.dwID, &key))
            GetPrim(0).primitive = list->AddStillByKeyAt(key, windraw::PartAt(*this, 0), 7, kWhite);
    }
    GetPrim(2).primitive = list->AddSpriteAt(kSlotFrame, windraw::PartAt(*this, 2), 6, kWhite);
}

CGridQuickSlotChild::~CGridQuickSlotChild() { EndFromDestructor(); }

// Each grid item keeps a pointer into m_entries, so the vector is filled before the first item is
// made. Growing or reassigning it while items stand would leave them pointing at freed memory; new
// entries must come through here.
void CGridQuickSlotChild::SetEntries(const std::vector<CQuickSlotEntry>& entries)
{
    RefillItems(*this, ERefillSelection::Clear, [&] {
        m_entries = entries;
        for (std::size_t i = 0; i < m_entries.size(); ++i) AddItem(new CGridQuickSlot(&m_entries[i], DWORD(i)));
    });
}

// The index is the one given to the item in SetEntries. The pointer holds until the next
// SetEntries, and an index past the end gives null.
const CQuickSlotEntry* CGridQuickSlotChild::GetEntry(DWORD index) const
{
    return index < m_entries.size() ? &m_entries[index] : nullptr;
}

// Leaving the items, or an item with no screen rectangle, closes the tip this grid opened.
void CGridQuickSlotChild::OnHoverItem(CSelectGridItem* item)
{
    RECT screen;
    if (!item || !item->GetScreenRect(&screen)) {
        GetDetailInfoManager().CloseForOwner(GetTipOwnerSlot());
        return;
    }
    OpenEntryTip(static_cast<CGridQuickSlot*>(item)->GetEntry(), screen, GetTipOwnerSlot());
}

// ---- Slot set -------------------------------------------------------------------------------------

CChildQuickSlotSet::~CChildQuickSlotSet() { EndFromDestructor(); }

BOOL CChildQuickSlotSet::CreateChild(const RECT& rect, DWORD style, int id, CDxWindow* parent)
{
    return CDxWindow::Create(rect, MODE_CHILD, style, id, parent);
}

// Before the window exists the slots are just stored, and OnCreate builds their buttons later.
// Afterwards each call rebuilds them at once.
void CChildQuickSlotSet::SetSlots(const std::vector<CQuickSlotEntry>& slots)
{
    m_slots = slots;
    if (HasParentOrChild()) BuildButtons();
}

void CChildQuickSlotSet::BuildFrame() { SetFrameBrush(0, kWhite); }

void CChildQuickSlotSet::OnCreate()
{
    CRyBaseWindow::OnCreate();
    BuildButtons();
}

void CChildQuickSlotSet::BuildButtons()
{
    DestroyOwnedWindows();
    const int count = std::min<int>(int(m_slots.size()), SLOTS);
    for (int i = 0; i < count; ++i) {
        // Four slots to a row, 56 pixels apart across and 80 down. Index 5 gives a = 56 and b =
        // 80, so its slot button stands at (60, 84) and its select button at (69, 138).
        const int a = (i % 4) * 56;
        const int b = (i / 4) * 80;
        if (CTextureButton* select = AddTextureButton(POINT{a + 13, b + 58}, 0x120000, ID_SELECT + i, this,
                                                      STextureButtonFace(131168, 131169, 131168, 131168, 131168)))
            select->SetCheck(i == m_nSelected ? 1 : 0);
        const CQuickSlotEntry& slot = m_slots[std::size_t(i)];
        CRyButton* button = nullptr;
        // An id of 0 marks an empty slot whatever its kind, so this test must come before the one
        // for skills, whose kind is also 0.
        if (slot.dwID == 0) {
            auto* still = new CQuickSlotStillButton;
            AdoptWindow(still);
            if (still->CreateSlot(i, a + 4, b + 4, 0x200000, ID_SLOT + i, this, SStillKey{2, 99, 900}, kSlotFrame))
                button = still;
        } else if (slot.dwKind == kKindSkill) {
            auto* skill = new CQuickSlotSkillButton;
            AdoptWindow(skill);
            if (skill->CreateSlot(i, a + 4, b + 4, 0x2200000, ID_SLOT + i, this, SkillKey(slot.dwID), kSlotFrame))
                button = skill;
        } else {
            SStillKey key;
            MakeItemStillKey(slot.dwID, &key);
            auto* still = new CQuickSlotStillButton;
            AdoptWindow(still);
            if (still->CreateSlot(i, a + 4, b + 4, 0x2200000, ID_SLOT + i, this, key, kSlotFrame)) button = still;
        }
        if (!button) continue;
        button->ShowWindow(SHOW_NOACTIVATE);
        // Just the selected slot's button is enabled, and only when filled, so a click on a slot
        // can only mean emptying the selected one.
        button->EnableWindow(i == m_nSelected && slot.dwID != 0 ? 1 : 0);
    }
}

void CChildQuickSlotSet::OnCommand(int id, int code, int value)
{
    if (id >= ID_SELECT && id < ID_SELECT + SLOTS) {
        if (code == 0) {
            // The rebuild moves the check mark and the enabled state to the new selection.
            m_nSelected = id - ID_SELECT;
            BuildButtons();
        }
        return;
    }
    if (id >= ID_SLOT && id < ID_SLOT + SLOTS) {
        const std::size_t slot = std::size_t(id - ID_SLOT);
        switch (code) {
        case CDxButton::CODE_CLICKED:
            // The parent receives this under the set's own id with code 0 and answers with
            // ClearSlot, which goes by the selection and not by the slot number sent.
            if (CDxWindow* parent = GetParent()) parent->PostCommand(GetId(), 0, int(slot));
            break;
        case CDxButton::CODE_MOUSE_ENTER:
            // Entering an empty slot closes the tip instead, so that one from a neighbouring slot
            // doesn't linger.
            if (slot < m_slots.size() && m_slots[slot].dwID != 0) {
                if (CDxWindow* button = GetDlgItem(id)) {
                    RECT screen;
                    button->GetWindowRect(&screen);
                    OpenEntryTip(m_slots[slot], screen, GetTipOwnerSlot());
                }
            } else {
                GetDetailInfoManager().CloseForOwner(GetTipOwnerSlot());
            }
            break;
        case CDxButton::CODE_MOUSE_LEAVE: GetDetailInfoManager().CloseForOwner(GetTipOwnerSlot()); break;
        default: break;
        }
        return;
    }
    CRyBaseWindow::OnCommand(id, code, value);
}

// ---- Window ---------------------------------------------------------------------------------------

CMakeQuickSlotWindow::CMakeQuickSlotWindow(const SQuickSlotChoice& choice)
    : m_slots(choice.slots), m_opened(choice.slots), m_entries(choice.list)
{
    // What stands in a slot can be put back, listed or not.
    for (const CQuickSlotEntry& slot : m_slots) {
        if (slot.dwID == 0) continue;
        // An entry matches by id and kind together, since a skill and an item may share an id. The
        // value isn't compared, so a listed entry keeps the list's value.
        const bool listed = std::any_of(m_entries.begin(), m_entries.end(), [&](const CQuickSlotEntry& e) {
            return e.dwID == slot.dwID && e.dwKind == slot.dwKind;
        });
        if (!listed) m_entries.push_back(slot);
    }
    // Skills come first, then the other kinds, each by rising id: (kind 1, id 5), (0, 9), (0, 3)
    // become (0, 3), (0, 9), (1, 5).
    std::stable_sort(m_entries.begin(), m_entries.end(), [](const CQuickSlotEntry& a, const CQuickSlotEntry& b) {
        return a.dwKind != b.dwKind ? a.dwKind < b.dwKind : a.dwID < b.dwID;
    });
}

CMakeQuickSlotWindow::~CMakeQuickSlotWindow() { EndFromDestructor(); }

BOOL CMakeQuickSlotWindow::Create(CDxWindow* parent)
{
    RECT rect{0, 0, 624, 374};
    CenterCommandWindowRect(&rect);
    return CDxWindow::Create(rect, MODE_TOP, 0x10, WINDOW_ID, parent);
}

void CMakeQuickSlotWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        list->AddLabelBoxXYWH(16, 16, 304, 20, 1, 9035, 16, 0, 0xFF000000);
        list->AddVerticalLine(344, 16, 4, 312, 2, kWhite);
        list->AddSprite(525, 328, 104, 3, kWhite);
        list->AddSprite(524, 328, 128, 3, kWhite);
        list->AddLabelBoxXYWH(372, 16, 232, 20, 1, 918, 16, 0, 0xFF000000);
    }
    static const SCommandButtonPair kButtons[] = {{1, ID_OK}, {4, ID_CANCEL}};
    CreateCommandButtons(kButtons, 2);
    if (m_grid.Create(RECT{16, 40, 320, 328}, 0x110020, ID_ENTRIES, this)) {
        m_grid.ShowWindow(SHOW_NOACTIVATE);
        m_grid.SetEntries(m_entries);
    }
    if (m_set.CreateChild(RECT{372, 40, 604, 208}, 0x10020, ID_SLOTS, this)) {
        m_set.ShowWindow(SHOW_NOACTIVATE);
        m_set.SetSlots(m_slots);
    }
    // This looks the OK button up by id, so it has to follow CreateCommandButtons. Nothing has
    // changed yet, so the button starts disabled.
    UpdateOkButton();
    m_grid.SetFocus();
}

// Compares position by position with the opening slots, by id and kind but not value. Emptying a
// slot and putting the same entry back counts as no change, while swapping two different entries
// does count.
BOOL CMakeQuickSlotWindow::IsChanged() const
{
    const std::size_t n = std::min(m_slots.size(), m_opened.size());
    for (std::size_t i = 0; i < n; ++i)
        if (m_slots[i].dwID != m_opened[i].dwID || m_slots[i].dwKind != m_opened[i].dwKind) return TRUE;
    return FALSE;
}

void CMakeQuickSlotWindow::UpdateOkButton()
{
    if (CDxWindow* ok = GetDlgItem(ID_OK)) ok->EnableWindow(IsChanged() ? 1 : 0);
}

// Overwrites whatever the selected slot holds. The same entry standing in another slot stays
// there, so it can occupy several slots.
void CMakeQuickSlotWindow::AssignSlot(const CQuickSlotEntry& entry)
{
    const int selected = m_set.GetSelected();
    if (selected < 0 || selected >= CChildQuickSlotSet::SLOTS || std::size_t(selected) >= m_slots.size()) return;
    m_slots[std::size_t(selected)] = entry;
    m_set.SetSlots(m_slots);
    UpdateOkButton();
}

void CMakeQuickSlotWindow::ClearSlot()
{
    const int selected = m_set.GetSelected();
    if (selected < 0 || std::size_t(selected) >= m_slots.size()) return;
    m_slots[std::size_t(selected)] = CQuickSlotEntry{};
    m_set.SetSlots(m_slots);
    UpdateOkButton();
}

// Sends two parallel arrays with one element per slot, empty ones included as id 0, so that an
// element's position tells its slot. The value isn't sent.
void CMakeQuickSlotWindow::Submit()
{
    std::vector<DWORD> ids;
    std::vector<BYTE> kinds;
    for (const CQuickSlotEntry& slot : m_slots) {
        ids.push_back(slot.dwID);
        kinds.push_back(BYTE(slot.dwKind));
    }
    // Ending the command destroys this window.
    CommandSubmissions().SubmitQuickSlot(ids.data(), kinds.data(), int(ids.size()));
}

int CMakeQuickSlotWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(1537, 0);
    // Null arrays and a count of 0 mean no choice was made. Submit can't be mistaken for this: it
    // runs only after a change, which takes at least one slot.
    CommandSubmissions().SubmitQuickSlot(nullptr, nullptr, 0);
    return 1;
}

void CMakeQuickSlotWindow::OnCommand(int id, int code, int value)
{
    switch (id) {
    case ID_ENTRIES:
        // The value is the entry's index; a negative one turns into a huge DWORD, for which
        // GetEntry returns null.
        if (code == CSelectGridChild::CODE_CLICK)
            if (const CQuickSlotEntry* entry = m_grid.GetEntry(DWORD(value))) {
                const CQuickSlotEntry chosen = *entry;
                AssignSlot(chosen);
            }
        return;
    case ID_SLOTS:
        if (code == 0) ClearSlot();
        return;
    case ID_OK:
        // The change is tested again here, so an OK command that arrives without the enabled
        // button still submits nothing when the slots are unchanged.
        if (code == 0 && IsChanged()) Submit();
        return;
    default: CCommandBaseWindow::OnCommand(id, code, value);
    }
}
