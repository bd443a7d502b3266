// The requests of command windows that stay open.
//
// The command controller answers it; CommandSends() is the current
// controller's (game/commands/commandcontroller.h).
#pragma once

#include <utility>
#include <vector>

#include "data/itemid.h"
#include "game/commands/commandrecords.h"
#include "game/commands/commandwindow.h"
#include "mfc/string.h"
#include "win32/windef.h"

struct SUICommandItems;

class ICommandSends {
public:
    virtual int SendItemList(const DWORD* values, int count) = 0;
    virtual int SendCommandData(const void* data, int length) = 0;
    virtual int SendCommandItems(const SUICommandItems& lists) = 0;
    virtual int SendItemKeys(const CItemID* keys, int count) = 0;
    virtual void SendReportValue(int value) = 0;
    virtual void SendDiscoveryTalkValue(int value) = 0;
    virtual void SubmitHongShopBuy(int value, const std::vector<SPricedKey>& items) = 0;
    virtual int SendGoodsBuyQuery() = 0;
    virtual int SendGoodsSellQuery() = 0;
    virtual int RequestDiscoveryList(int value) = 0;
    virtual int RequestDiscoveryInfo(const WORD* ids, int count) = 0;
    virtual int SendCompanyValue(int value) = 0;
    virtual int SendTradeItems(const DWORD* keys, int keyCount, const DWORD* secondKeys, int secondCount,
                               const DWORD* values, int valueCount) = 0;
    virtual void SendChatRoomText(const CString& text) = 0;
    // 17/5 code 64: the text of a quest's step; the serial, or -1.
    virtual int SendQuestStepText(DWORD questId, DWORD stepId) = 0;
    virtual int SendShipPartsValue(DWORD value) = 0;
    // The ship cargo window's changes for the player's character: goods
    // turned into supplies (code 72), and supplies and goods thrown
    // overboard (code 73, the supplies' quantities in their id order). The
    // serial, or 0 or -1 when not sent.
    virtual int SendDivertCargo(const std::vector<SCountedKey>& goods) = 0;
    virtual int SendDestroyCargo(const WORD (&supplies)[4], const std::vector<SCountedKey>& goods) = 0;
    // The new name of the player's current ship (code 61); the serial, or 0
    // or -1 when not sent (a name of more than 127 UTF-8 bytes is not).
    virtual int SendShipName(const CString& name) = 0;
    // The hired assistant's requests for the player's character (codes 91,
    // 93, 94, 95 and 97): each answers the serial, -1 when not sent and 0
    // when the fields did not pack. The assistant id goes out as given.
    virtual int SendAssistantPositions(const std::vector<std::pair<DWORD, BYTE>>& moves) = 0;
    virtual int SendDismissAssistant(DWORD assistantId) = 0;
    virtual int SendAssistantName(DWORD assistantId, const CString& name) = 0;
    virtual int SendAssistantPoints(DWORD assistantId, const BYTE (&added)[6]) = 0;
    virtual int SendAutoSail(WORD destination, BYTE route) = 0;
    // The equipment of one of the player's assistants and the pieces it
    // could wear (17/3 code 92); the serial, -1 when not sent.
    virtual int RequestAssistantEquipment(DWORD assistantId) = 0;
    // Null is the root window: the command ends. Another window is told
    // (control 30080, code 1) and the command code becomes code.
    virtual void NotifyHongShopWindow(ICommandWindow* window, int code) = 0;

protected:
    ~ICommandSends() = default;
};

// The current command controller's.
ICommandSends& CommandSends();
