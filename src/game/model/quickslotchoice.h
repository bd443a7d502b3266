// What the quick-slot window opens with: the eight slots and the items and
// skills that may go into them.
#pragma once

#include <vector>

#include "net/protocol/notify_chara.h"

struct SQuickSlotChoice {
    std::vector<CQuickSlotNotifyObj::CItem> slots;
    std::vector<CQuickSlotNotifyObj::CItem> list;
};
