// What the company shop and the stall windows share beside their classes:
// the player's gold, the value row under the cursor, the item lists of a
// delivered answer, the state of a details fetch and an item's unit price.
#pragma once

#include <any>
#include <cstddef>

#include "game/commands/commandwindow.h"
#include "game/model/item.h"
#include "ui/rybasewindow.h"
#include "windows/common/detailfetch.h"

class CGridHongShopChild;

namespace shopparts {

// Closes a top-level shop window that belongs to the running command: the
// close sound when asked, the window hidden, then the command ended (which
// destroys the window: its caller does nothing after). Answers 1.
int HideAndEndCommand(CRyBaseWindow& window, int withSound);

// The own character's gold (0 without a game core).
DWORD PlayerGold();

// The primitive under the cursor of the window's client list (null: none).
CDrawPrimitive* HoveredPrimitive(CRyBaseWindow& window);

// The list handed as record index of an answer; null when it is absent or
// of another type.
template <class List>
const List* RecordAt(const SCommandWindowAnswer& answer, std::size_t index)
{
    if (answer.records.size() <= index) return nullptr;
    if (auto* const* p = std::any_cast<List*>(&answer.records[index])) return *p;
    if (auto* const* p = std::any_cast<const List*>(&answer.records[index])) return *p;
    return nullptr;
}

// The state of the first key not yet received, or received (2) when all
// are.
int FetchState(const CDetailFetch& fetch);

// The grids a stall or display window builds once its details are in: the
// belongings on the left and the wares on show at their own place, each
// made when it is not yet, and shown.
void CreateShowGrids(CDxWindow& window, CGridHongShopChild& belongings, int belongingsId, CGridHongShopChild& shown,
                     const RECT& shownRect, int shownId);

// The 64-bit unit price of an equipment piece, a ship part or another item.
void SetWarePrice(CItemBaseData& ware, LONGLONG price);

}  // namespace shopparts
