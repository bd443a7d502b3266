// The submissions of the command windows that end the command.
//
// The command controller answers it; CommandSubmissions() is the current
// controller's (game/commands/commandcontroller.h).
#pragma once

#include <vector>

#include "data/itemid.h"
#include "game/commands/commandrecords.h"
#include "mfc/string.h"
#include "win32/windef.h"

struct SPartyRecruitRecord;

// The int of a Submit method does not tell whether a request went out. Input that does not pass
// the checks sends nothing, yet the command still ends, and the value returned is usually that of
// ending it. A window that wants to keep the player in place on bad input has to check before it
// calls.
class ICommandSubmissions {
public:
    virtual int SubmitDrink(int a, int b) = 0;
    virtual int CloseMarket() = 0;
    virtual int SubmitTradeGoodsSell(const std::vector<STradeGoodsSellChoice>& goods) = 0;
    // The array reference fixes the size at four, so a shorter array does not compile. Four zeros
    // count as nothing chosen.
    virtual int SubmitSupply(const WORD (&values)[4]) = 0;
    virtual int DepositGold(LONG amount) = 0;
    virtual int WithdrawGold(LONG amount) = 0;
    virtual int SubmitInsurance(int value) = 0;
    // record is read as three consecutive WORDs. Null is allowed and ends the command without a
    // request.
    virtual int SubmitEmploySailor(const WORD* record) = 0;
    virtual int SubmitFireSailor(int value) = 0;
    virtual int SubmitPresent(const CItemID* item) = 0;
    virtual int SubmitQuest(int value) = 0;
    virtual int SubmitSkill(int code, int value) = 0;
    virtual int SubmitJob(int value) = 0;
    virtual int SubmitQuestGiveItem() = 0;
    virtual int SubmitShipRepair(BOOL first, BOOL second, BOOL third) = 0;
    virtual int SubmitShipPaint(DWORD value, const BYTE (&bytes)[2]) = 0;
    virtual int SubmitSailDesign(int first, int second, int third, DWORD fourth) = 0;
    virtual int SubmitTailor(const CItemID& key, DWORD first, DWORD second) = 0;
    virtual int SubmitHairColor(DWORD first, DWORD second) = 0;
    virtual int SubmitSDBox(int value, const std::vector<SCountedKey>& items) = 0;
    virtual int SubmitShipRace(DWORD first, DWORD second) = 0;
    virtual int SubmitAutoCruising(DWORD value) = 0;
    virtual int SubmitAssistantRecruit(DWORD first, DWORD second) = 0;
    // Bit i of slotFlags says whether keys[i] is sent; a key whose bit is clear is ignored.
    virtual int SubmitAssistantEquip(DWORD value, BYTE slotFlags, const CItemID (&keys)[5]) = 0;
    virtual int SubmitHairType(DWORD first, int second) = 0;
    virtual int SubmitBuyShip(int value) = 0;
    virtual int SubmitSellShip(DWORD value) = 0;
    virtual int SubmitCurrentShip(DWORD value) = 0;
    // The vectors are parallel: counts[i] belongs to values[i], and lists of different lengths are
    // not sent.
    virtual int SubmitEquipBuy(const std::vector<DWORD>& values, const std::vector<WORD>& counts) = 0;
    virtual int SubmitEquipSell(const std::vector<CItemID>& keys, const std::vector<WORD>& counts) = 0;
    virtual int SubmitInvestment(DWORD value) = 0;
    virtual int SubmitAdvice(int value) = 0;
    virtual int SubmitAdviceUnion(int value) = 0;
    virtual int SubmitPeruse(int value) = 0;
    virtual int SubmitFortune(BOOL flag) = 0;
    virtual int SubmitDrinkOrder() = 0;
    virtual int SubmitNewShip(int byteValue, int value, int wordValue, const CString& name) = 0;
    virtual int SubmitShipRemodel(int first, int second, int third) = 0;
    virtual int SubmitPartyLeader(DWORD value) = 0;
    virtual int SubmitPartyLayoff(DWORD value) = 0;
    virtual int SubmitPartyJoin() = 0;
    virtual int SubmitShipPartBuy(const std::vector<DWORD>& itemIds) = 0;
    virtual int SubmitShipPartSell(const std::vector<CItemID>& keys) = 0;
    // A null item sends nothing, yet the command ends and the saved target is put back.
    virtual int SubmitUseItem(const CItemID* item) = 0;
    virtual int SubmitQuickSlot(const DWORD* values, const BYTE* bytes, int count) = 0;
    virtual int AnswerTrade(BOOL accept) = 0;
    virtual int CloseCompany() = 0;
    // value is the command code of the request itself, so the caller picks which request goes out.
    virtual int SubmitCompanyCare(int value) = 0;
    virtual int CloseCompanyMember() = 0;
    virtual int CloseAndRequestCompany() = 0;
    virtual int SubmitBuyHong(DWORD record) = 0;
    virtual int SubmitHongShopExhibit(const std::vector<SPricedKey>& items) = 0;
    virtual int CloseGNBInfo() = 0;
    virtual int CloseInvestmentRank() = 0;
    virtual int CloseAssistantInfo() = 0;
    virtual int CloseAssistantChangePosition() = 0;
    virtual int CloseEnvironment() = 0;
    virtual int CloseShortcut() = 0;
    virtual int SubmitTradeGoodsBuy(const std::vector<STradeShipChoice>& ships) = 0;
    // Sends the chosen keys first and then does all that SubmitQuestGiveItem does, so a caller
    // must not call both.
    virtual int SubmitQuestGiveItems(int value, const std::vector<CItemID>& keys) = 0;
    virtual int SubmitDeparture(BOOL flag) = 0;
    virtual int SubmitChangeEquip(const CItemID (&keys)[6]) = 0;
    virtual int SubmitShipEquip(const std::vector<CItemID>& keys) = 0;
    virtual int SubmitQuestInfo() = 0;
    virtual int SubmitDump(const std::vector<SCountedKey>& items, const std::vector<BYTE>& bytes) = 0;
    virtual int SubmitBagBinder(const std::vector<DWORD>& itemIds, const std::vector<WORD>& counts,
                                const std::vector<CItemID>& keys) = 0;
    virtual int SubmitStatusSetting(int value1, int value2, const CString& text) = 0;
    virtual int SubmitBazaarWatch(DWORD value, const std::vector<SPricedKey>& items) = 0;
    // With flag 0 the text is ignored, whatever the window holds.
    virtual int SubmitBazaarSetting(int flag, const std::vector<SPricedKey>& items, const CString& text) = 0;
    virtual int SubmitCompanyCreate(const CString& name, const CString& text) = 0;
    // Null does not mean nothing chosen here: it sends the cancel request instead of a record.
    virtual int SubmitPartyRecruit(const SPartyRecruitRecord* record) = 0;

protected:
    // Protected and not virtual, so a controller cannot be deleted through this interface; its
    // owner has to destroy it by another type.
    ~ICommandSubmissions() = default;
};

// The current command controller's.
ICommandSubmissions& CommandSubmissions();
