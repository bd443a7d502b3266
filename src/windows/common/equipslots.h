// What the windows that dress the own character share: the six equipment
// slots' places and buttons, the four values of a piece summed over what is
// shown, their rows with icons 130 to 133 and their hover help, and the look
// made of the pieces in slots 0 to 4 (slot 5 never changes the look).
#pragma once

#include <functional>

#include "game/model/equipment.h"
#include "mfc/string.h"
#include "net/protocol/charaappearance.h"
#include "ui/rybutton.h"

class CRyDrawLink;
class CCoreCharacter;
struct SEquipLook;

namespace equipslots {

inline constexpr int SLOTS = 6;
inline constexpr int LOOK_SLOTS = 5;
inline constexpr int STATS = 4;
inline constexpr DWORD kEmptyStill = 900;
inline constexpr DWORD kSlotFrame = 593;
inline constexpr DWORD kFirstSlotHelp = 9062;

// The look id of an item id; -1 for an item the item table lacks.
using LookIdOf = std::function<int(LONG itemId)>;

inline BOOL IsSlot(int slot) { return slot >= 0 && slot < SLOTS; }
// A slot's place in a slot pane; (0, 0) outside 0 to 5.
POINT SlotAt(int slot);
// Value 0 to 3 of a piece (the second one is a byte); 0 for another.
LONG StatOf(const CEquipData& piece, int stat);
// The help of a value row: 9069, 9071, 9072, 9073; empty for another row.
CString StatHelp(DWORD row);
// The four "%3d" rows from (x, y) down, 22 apart, with their id and user
// values 0 to 3; the rows of that id are removed first.
void DrawStatRows(CRyDrawLink& list, const LONG (&totals)[STATS], POINT first, DWORD id, UINT layer);
// A slot's button made again at the slot's place moved by (12, -4): the
// empty still, disabled, for no piece; else the piece's still in the slot
// frame, enabled as asked.
void RemakeSlotButton(CStillShadowLampButton& button, int slot, LONG itemId, BOOL enabled, CDxWindow* parent);
// The own character's body and the pieces of slots 0 to 4 (item id 0: none)
// as the look ids the table gives; an item the table lacks leaves its part
// as it was.
void MakeLook(const CCoreCharacter* chara, const LONG (&itemIds)[SLOTS], const LookIdOf& looks,
              SCharaAppearance& appearance, SEquipLook& equipment);

}  // namespace equipslots
