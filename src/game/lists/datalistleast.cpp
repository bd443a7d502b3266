// The builders of the window families not built yet, and the fixed
// reactions of the value answers. A family's own builders replace these
// entries when it registers them.
#include <any>
#include <vector>

#include "data/gamecore.h"
#include "game/lists/datalistdispatch.h"
#include "game/commands/commandcontroller.h"
#include "net/protocol/notify_base.h"
#include "net/protocol/notify_datalist.h"

namespace {

using Controller = CCommandController;

// A copy of the decoded record's bytes (none for a record type without a
// record).
std::any RecordBytes(const CUINotifyObj& notice)
{
    const int size = GetDataListRecordSize(notice.GetRecordType());
    if (!notice.GetRecord() || size <= 0) return {};
    const BYTE* bytes = static_cast<const BYTE*>(notice.GetRecord());
    return std::vector<BYTE>(bytes, bytes + size);
}

template <int (Controller::*Open)(const SCommandTarget&, int, std::any, Controller::WindowValues)>
int OpenForTarget(CDataListDispatch& d, const CUINotifyObj& n)
{
    return (d.Controller().*Open)(CDataListDispatch::TargetOf(n), n.GetRecordType(), RecordBytes(n), {});
}

template <int (Controller::*Open)(std::any, Controller::WindowValues)>
int OpenOwn(CDataListDispatch& d, const CUINotifyObj& n)
{
    return (d.Controller().*Open)(RecordBytes(n), {});
}

template <int (Controller::*Open)(int, std::any, Controller::WindowValues)>
int OpenOwnWithCode(CDataListDispatch& d, const CUINotifyObj& n)
{
    return (d.Controller().*Open)(n.GetRecordType(), RecordBytes(n), {});
}

// The decoded answer as it came: its serial, result and entry count, and
// the answer itself as the record (valid during the delivery).
SCommandWindowAnswer AsAnswer(const CUIRecvObj& answer)
{
    SCommandWindowAnswer delivery;
    delivery.serial = answer.GetSerial();
    delivery.result = answer.GetResult();
    delivery.values = {answer.GetCount()};
    delivery.records.emplace_back(&answer);
    return delivery;
}

template <int (Controller::*Deliver)(SCommandWindowAnswer)>
int DeliverAnswer(CDataListDispatch& d, const CUIRecvObj& a)
{
    (d.Controller().*Deliver)(AsAnswer(a));
    return 1;
}

// Data of the game core that no window shows (discovery data, the quest
// outline): kept by their families; nothing to do until they exist.
int KeepInGameCore(CDataListDispatch&, const CUIRecvObj&) { return 1; }

struct SRecordEntry {
    int type;
    CDataListDispatch::RecordBuilder builder;
};

}  // namespace

void RegisterLeastBuilders(CDataListDispatch& dispatch)
{
    const SRecordEntry records[] = {
        {1, OpenForTarget<&Controller::OpenSelectDrinkWindow>},
        {2,
         [](CDataListDispatch& d, const CUINotifyObj& n) {
             return d.Controller().OpenDrinkOrderWindow(CDataListDispatch::TargetOf(n), n.GetRecordType(), FALSE,
                                                        RecordBytes(n));
         }},
        {3, OpenForTarget<&Controller::OpenSelectPresentWindow>},
        {4, OpenForTarget<&Controller::OpenSelectDiscoveryTalkGenreWindow>},
        {5, OpenForTarget<&Controller::OpenNewShipWindow>},
        {6, OpenForTarget<&Controller::OpenBuyShipWindow>},
        {7, OpenForTarget<&Controller::OpenSellShipWindow>},
        {8,
         [](CDataListDispatch& d, const CUINotifyObj& n) {
             const auto* record = static_cast<const SDataList8*>(n.GetRecord());
             if (!record || record->m_array3.m_dwCount == 0)
                 return CDataListDispatch::DropRecord("no ship part", n.GetRecordType());
             return d.Controller().OpenSelectShipPartBuyWindow(CDataListDispatch::TargetOf(n), n.GetRecordType(),
                                                               LONG(record->m_array3.m_dwValue[0]), RecordBytes(n));
         }},
        {9, OpenForTarget<&Controller::OpenSelectShipPartSellWindow>},
        {11, OpenForTarget<&Controller::OpenShipRepairWindow>},
        {12, OpenForTarget<&Controller::OpenShipRemodelWindow>},
        {13, OpenForTarget<&Controller::OpenDepartureWindow>},
        {14, OpenForTarget<&Controller::OpenSelectSupplyWindow>},
        {15, OpenForTarget<&Controller::OpenSelectCurrentShipWindow>},
        {16, OpenForTarget<&Controller::OpenSelectTradeGoodsBuyWindow>},
        {17, OpenForTarget<&Controller::OpenSelectTradeGoodsSellWindow>},
        {18, OpenForTarget<&Controller::OpenMarketWindow>},
        {21, OpenForTarget<&Controller::OpenSelectQuestWindow>},
        {22, OpenForTarget<&Controller::OpenSelectSkillLearnWindow>},
        {23, OpenForTarget<&Controller::OpenSelectSkillForgetWindow>},
        {24, OpenForTarget<&Controller::OpenSelectFortuneWindow>},
        {25, OpenForTarget<&Controller::OpenSelectJobWindow>},
        {26, OpenForTarget<&Controller::OpenQuestMessageWindow>},
        {27, OpenForTarget<&Controller::OpenQuestGiveItemWindow>},
        {28, OpenForTarget<&Controller::OpenSelectEmploySailorWindow>},
        {29, OpenForTarget<&Controller::OpenSelectFireSailorWindow>},
        {30, OpenForTarget<&Controller::OpenSelectInvestmentWindow>},
        {31, OpenForTarget<&Controller::OpenSelectInvestmentRankWindow>},
        {32, OpenForTarget<&Controller::OpenSelectReportGenreWindow>},
        {33, OpenForTarget<&Controller::OpenSelectAdviceWindow>},
        {34, OpenForTarget<&Controller::OpenSelectAdviceUnionWindow>},
        {36, OpenForTarget<&Controller::OpenSelectDepositGoldWindow>},
        {37, OpenForTarget<&Controller::OpenSelectWithdrawGoldWindow>},
        {38, OpenForTarget<&Controller::OpenSelectInsuranceWindow>},
        {39, OpenForTarget<&Controller::OpenSDBoxWindow>},
        {40, OpenForTarget<&Controller::OpenSelectPeruseWindow>},
        {46, OpenForTarget<&Controller::OpenCompanyBuyHongWindow>},
        {53,
         [](CDataListDispatch& d, const CUINotifyObj& n) {
             return d.Controller().OpenHongShopBuyWindow(CDataListDispatch::TargetOf(n), n.GetRecordType(),
                                                         RecordBytes(n));
         }},
        {54, OpenForTarget<&Controller::OpenHongShopExhibitWindow>},
        {57, OpenOwn<&Controller::OpenSelectLeaderWindow>},
        {58, OpenOwn<&Controller::OpenSelectLayoffWindow>},
        {59, OpenForTarget<&Controller::OpenPartyJoinWindow>},
        {60, OpenForTarget<&Controller::OpenShipRaceInfoWindow>},
        {62, OpenOwn<&Controller::OpenDiscoveryGenreWindow>},
        {64, OpenOwn<&Controller::OpenQuestInfoWindow>},
        {66, OpenOwn<&Controller::OpenSkillInfoWindow>},
        {68, OpenOwn<&Controller::OpenBelongingsWindow>},
        {69, [](CDataListDispatch& d,
                const CUINotifyObj& n) { return d.Controller().OpenMapInfoWindow(TRUE, RecordBytes(n)); }},
        {70,
         [](CDataListDispatch& d, const CUINotifyObj& n) {
             return d.Controller().OpenShipInfoWindow(DWORD(n.GetValueB()), RecordBytes(n));
         }},
        {71, OpenOwn<&Controller::OpenShipEquipWindow>},
        {72, OpenOwn<&Controller::OpenShipCargoWindow>},
        {74,
         [](CDataListDispatch& d, const CUINotifyObj& n) {
             SCommandWindowAnswer answer;
             answer.records.push_back(RecordBytes(n));
             return d.Controller().DeliverShipListValues(std::move(answer));
         }},
        {75, OpenOwn<&Controller::OpenBazaarInfoWindow>},
        {76, OpenOwn<&Controller::OpenBazaarWatchWindow>},
        {77, OpenOwn<&Controller::OpenSelectRecipeWindow>},
        {79, OpenOwnWithCode<&Controller::OpenSailDesignWindow>},
        {80, OpenOwnWithCode<&Controller::OpenShipPaintWindow>},
        {81, OpenOwnWithCode<&Controller::OpenHairColorWindow>},
        {98, OpenOwn<&Controller::OpenSelectHairTypeWindow>},
    };
    for (const SRecordEntry& entry : records) dispatch.SetRecordBuilder(entry.type, entry.builder);

    const std::pair<int, CDataListDispatch::AnswerBuilder> lists[] = {
        {3, DeliverAnswer<&Controller::DeliverPresent>},
        {4, KeepInGameCore},
        {5, DeliverAnswer<&Controller::DeliverNewShip>},
        {6, DeliverAnswer<&Controller::DeliverBuyShip>},
        {7, DeliverAnswer<&Controller::DeliverSellShip>},
        {8, DeliverAnswer<&Controller::DeliverShipPartBuy>},
        {9, DeliverAnswer<&Controller::DeliverShipPartSell>},
        {15, DeliverAnswer<&Controller::DeliverCurrentShip>},
        {16, DeliverAnswer<&Controller::DeliverTradeGoodsBuy>},
        {17, DeliverAnswer<&Controller::DeliverTradeGoodsSell>},
        {21, DeliverAnswer<&Controller::DeliverQuest>},
        {27, DeliverAnswer<&Controller::DeliverQuestGiveItem>},
        {32, KeepInGameCore},
        {39, DeliverAnswer<&Controller::DeliverSDBox>},
        {53, DeliverAnswer<&Controller::DeliverCompanyShop>},
        {54, DeliverAnswer<&Controller::DeliverHongShopExhibit>},
        {62, KeepInGameCore},
        {63, DeliverAnswer<&Controller::DeliverDiscoveryCards>},
        {64, KeepInGameCore},
        {66, DeliverAnswer<&Controller::DeliverSkillInfo>},
        {68, DeliverAnswer<&Controller::DeliverBelongings>},
        {71, DeliverAnswer<&Controller::DeliverShipEquip>},
        {72, DeliverAnswer<&Controller::DeliverShipCargo>},
        {75, DeliverAnswer<&Controller::DeliverBazaarInfo>},
        {76, DeliverAnswer<&Controller::DeliverBazaarWatch>},
        {77, DeliverAnswer<&Controller::DeliverRecipeList>},
    };
    for (const auto& [kind, builder] : lists) dispatch.SetListBuilder(kind, builder);

    const std::pair<int, CDataListDispatch::AnswerBuilder> answers[] = {
        {4, KeepInGameCore},
        {32, KeepInGameCore},
        {62, KeepInGameCore},
        {63, DeliverAnswer<&Controller::DeliverDiscoveryCards>},
        {77, DeliverAnswer<&Controller::DeliverRecipe>},
    };
    for (const auto& [code, builder] : answers) dispatch.SetRecordAnswerBuilder(code, builder);
}

void RegisterValueReactions(CDataListDispatch& dispatch)
{
    const std::pair<int, CDataListDispatch::AnswerBuilder> reactions[] = {
        {4, DeliverAnswer<&Controller::DeliverDiscoveryTalk>},
        {32, DeliverAnswer<&Controller::DeliverReportGenre>},
        {55,
         [](CDataListDispatch& d, const CUIRecvObj& a) {
             const BYTE* value = a.GetData();
             return d.Controller().DeliverHongShopBuy(a.GetSerial(), value ? *value : 0);
         }},
        {61, DeliverAnswer<&Controller::DeliverShipInfo>},
        {72, DeliverAnswer<&Controller::DeliverShipCargoValues>},
        {77, DeliverAnswer<&Controller::DeliverRecipeValues>},
        {96,
         [](CDataListDispatch& d, const CUIRecvObj&) {
             d.Controller().EndRecipe();
             return 1;
         }},
        {97, [](CDataListDispatch& d, const CUIRecvObj&) { return d.Controller().PostExitCommand(); }},
    };
    for (const auto& [code, builder] : reactions) dispatch.SetValueAnswerBuilder(code, builder);
}
