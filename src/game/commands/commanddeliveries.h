// The deliveries of answers to open command windows.
//
// The command controller answers it; CommandDeliveries() is the current
// controller's (game/commands/commandcontroller.h).
#pragma once

#include "game/commands/commandwindow.h"
#include "win32/windef.h"

class ICommandDeliveries {
public:
    // Each finds its window by id and class (none: 0), hands it the answer
    // and, where the delivery says so, ends the command when the window
    // rejects it; 1.
#define DELIVER(name, id, cls, end) virtual int name(SCommandWindowAnswer answer = {}) = 0;
#include "game/commands/commanddeliveries.inc"
#undef DELIVER
    // The sell ship window, else the current ship window; with neither the
    // command ends.
    virtual int DeliverShipListValues(SCommandWindowAnswer answer) = 0;
    // The company window (kept open), else the company shop buy window.
    virtual int DeliverCompanyShop(SCommandWindowAnswer answer) = 0;
    // The GM report window, else the GM environment window; never ends.
    virtual int DeliverGMValue(SCommandWindowAnswer answer) = 0;
    // The request row becomes 133 and 126 when withButtons; the wait for
    // serial ends; an open company shop buy window ends the command.
    virtual int DeliverHongShopBuy(int serial, BOOL withButtons) = 0;
    // The wait for serial ends; the command ends when the window is open.
    virtual int DeliverAssistantSerial(int serial) = 0;
    virtual int DeliverAssistantSerial2(int serial) = 0;
    virtual int DeliverAssistantEquipSerial(int serial) = 0;
    // The command ends when the window is open.
    virtual int EndRecipe() = 0;
    virtual int EndAssistantInfo() = 0;
    // The trade window's flag is cleared, then the command is cancelled.
    virtual int EndTrade() = 0;
    // An open quest information window: flow notice 869, then cancel.
    virtual int EndQuestInfo() = 0;
    virtual int EndBazaarInfoAnswer() = 0;

protected:
    ~ICommandDeliveries() = default;
};

// The current command controller's.
ICommandDeliveries& CommandDeliveries();
