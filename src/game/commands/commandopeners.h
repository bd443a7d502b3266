// The openers of the command windows.
//
// The command controller answers it; CommandOpeners() is the current
// controller's (game/commands/commandcontroller.h).
#pragma once

#include <any>
#include <vector>

#include "game/commands/commandwindow.h"
#include "win32/windef.h"

class ICommandOpeners {
public:
    // Each starts its command (a target opener on the answer's target with
    // the answer's code, an own opener on the player character), creates
    // its window with the record and values, registers and shows it: 1.
    // Refused start: 0, nothing opened. A window that cannot be created
    // ends the command again: 0.
    using WindowValues = std::vector<LONG>;
#define OPEN_TARGET(name, cls, image, text, id, preset) \
    virtual int name(const SCommandTarget& target, int code, std::any record = {}, WindowValues values = {}) = 0;
#define OPEN_OWN(name, cls, image, text, id, preset, code) \
    virtual int name(std::any record = {}, WindowValues values = {}) = 0;
#define OPEN_OWN_CODE(name, cls, image, text, id, preset) \
    virtual int name(int code, std::any record = {}, WindowValues values = {}) = 0;
#define OPEN_SELF(name, cls, image, text, id, preset, code) \
    virtual int name(std::any record = {}, WindowValues values = {}) = 0;
#include "game/commands/commandopeners.inc"
#undef OPEN_TARGET
#undef OPEN_OWN
#undef OPEN_OWN_CODE
#undef OPEN_SELF
    // The title by the item kind of the first part (kinds 6 to 11); none
    // opens nothing.
    virtual int OpenSelectShipPartBuyWindow(const SCommandTarget& target, int code, LONG firstItemId,
                                            std::any record = {}, WindowValues values = {}) = 0;
    // Title text 4107 with the record's flag set, else 4108.
    virtual int OpenDrinkOrderWindow(const SCommandTarget& target, int code, BOOL flag, std::any record = {}) = 0;
    // Title text 2908 when the record's first value is the player
    // character's id, else 3405.
    virtual int OpenAssistantInfoWindow(const SCommandTarget& target, int code, DWORD firstValue,
                                        std::any record = {}) = 0;
    // With the company window open, the record goes to it and the code
    // becomes 53 instead.
    virtual int OpenHongShopBuyWindow(const SCommandTarget& target, int code, std::any record = {}) = 0;
    // Title text 2903 for the player's own character, else 3402.
    virtual int OpenCharaInfoWindow(DWORD characterId, std::any record = {}) = 0;
    // Title text 3002 for the player's own character, else 3404.
    virtual int OpenShipInfoWindow(DWORD characterId, std::any record = {}) = 0;
    // Map information without a town shows message 3114 and starts nothing.
    virtual int OpenMapInfoWindow(BOOL hasTown, std::any record = {}) = 0;
    // A refused start declines the trade.
    virtual int OpenTradeWindow(std::any record = {}, WindowValues values = {}) = 0;
    // The target is saved first; an empty item list pushes affair 271 for
    // the player character and submits no item.
    virtual int OpenUseItemWindow(int itemCount, std::any record = {}) = 0;

protected:
    ~ICommandOpeners() = default;
};

// The current command controller's.
ICommandOpeners& CommandOpeners();
