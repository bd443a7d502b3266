/*
 * Places, builds and reads the equipment slots. SlotAt is the one source of slot positions, and
 * RemakeSlotButton shifts its result for the button. The value index 0 to 3 means the same in
 * StatOf, StatHelp and DrawStatRows, so a value keeps its number, icon and help under one index.
 * No state is kept between calls; buttons, lists and looks belong to the caller.
 */
#include "windows/common/equipslots.h"

#include "data/charalist.h"
#include "data/formatmsg.h"
#include "draw2d/rows.h"
#include "draw2d/stillcache.h"
#include "windows/common/preview3d.h"
#include "windows/common/primitivetags.h"

namespace equipslots {

namespace {
constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr DWORD kFirstStatIcon = 130;
constexpr int kRowStep = 22;
}  // namespace

POINT SlotAt(int slot)
{
    // Slots 0 to 3 fill the left column, but not in numeric order: from the top they are 1, 0, 3,
    // 2.
    static constexpr POINT kAt[SLOTS] = {{0, 56}, {0, 0}, {0, 168}, {0, 112}, {266, 56}, {266, 112}};
    return IsSlot(slot) ? kAt[slot] : POINT{0, 0};
}

LONG StatOf(const CEquipData& piece, int stat)
{
    switch (stat) {
    case 0: return LONG(piece.m_dwAttr3);
    case 1: return LONG(piece.m_byAttr4);
    case 2: return LONG(piece.m_dwAttr5);
    case 3: return LONG(piece.m_dwAttr6);
    default: return 0;
    }
}

CString StatHelp(DWORD row)
{
    static constexpr int kHelp[STATS] = {9069, 9071, 9072, 9073};
    if (row >= DWORD(STATS)) return CString();
    return FormatGameMessage(kHelp[row]);
}

void DrawStatRows(CRyDrawLink& list, const LONG (&totals)[STATS], POINT first, DWORD id, UINT layer)
{
    list.RemoveById(id, TRUE);
    for (int row = 0; row < STATS; ++row) {
        const CString text = windraw::FormatNumber("%3d", int(totals[row]));
        const SIconCaptionRow caption{kFirstStatIcon + DWORD(row), text.GetString(), id, DWORD(row), kWhite, 0};
        AddIconCaptionRow(list, caption, first.x, first.y + kRowStep * row, layer);
    }
}

void RemakeSlotButton(CStillShadowLampButton& button, int slot, LONG itemId, BOOL enabled, CDxWindow* parent)
{
    // An existing button has to go before Create runs on the same object. If no still key can be
    // made for the item afterwards, the slot is left without a button.
    if (button.HasParentOrChild()) button.Destroy();
    const POINT at = SlotAt(slot);
    const POINT buttonAt{at.x + 12, at.y - 4};
    const int id = 12000 + slot;
    if (itemId == 0) {
        if (button.Create(buttonAt, 0x200000, id, parent, SStillKey{2, 99, kEmptyStill}, kWhite)) {
            button.EnableWindow(0);
            button.ShowWindow(CDxWindow::SHOW_NOACTIVATE);
        }
        return;
    }
    SStillKey key;
    if (!MakeItemStillKey(DWORD(itemId), &key) || !button.Create(buttonAt, 0x2200000, id, parent, key, kSlotFrame))
        return;
    button.EnableWindow(enabled ? 1 : 0);
    button.ShowWindow(CDxWindow::SHOW_NOACTIVATE);
}

void MakeLook(const CCoreCharacter* chara, const LONG (&itemIds)[SLOTS], const LookIdOf& looks,
              SCharaAppearance& appearance, SEquipLook& equipment)
{
    appearance = SCharaAppearance();
    if (chara) CopyPartColors5(*chara, appearance);
    equipment.Init();
    for (int slot = 0; slot < LOOK_SLOTS; ++slot) {
        if (itemIds[slot] == 0 || !looks) continue;
        const int look = looks(itemIds[slot]);
        // Cast to WORD, a look of -1 would become 65535, so an unknown item keeps the entry that
        // Init gave it.
        if (look >= 0) equipment.m_entry[slot].wNumber = WORD(look);
    }
}

}  // namespace equipslots
