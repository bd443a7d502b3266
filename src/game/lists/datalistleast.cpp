// The builders of the window families not built yet, and the fixed
// reactions of the value answers. A family's own builders replace these
// entries when it registers them.
#include <any>
#include <vector>

#include "data/gamecore.h"
#include "game/lists/datalistdispatch.h"
#include "game/commands/commanddeliveries.h"
#include "game/commands/commandexecution.h"
#include "game/commands/commandopeners.h"
#include "net/protocol/notify_base.h"
#include "net/protocol/notify_datalist.h"

namespace {

// A copy of the decoded record's bytes (none for a record type without a
// record).
std::any RecordBytes(const CUINotifyObj& notice)
{
    // The size is looked up by record type, as the notice hands out an untyped pointer. The test
    // covers both a missing record and a type of size 0 or less.
    const int size = GetDataListRecordSize(notice.GetRecordType());
    if (!notice.GetRecord() || size <= 0) return {};
    const BYTE* bytes = static_cast<const BYTE*>(notice.GetRecord());
    // The bytes are copied so that the window data does not depend on the notice. The std::any
    // holds a std::vector<BYTE>, and a receiver has to cast to exactly that type. Builders such as
    // BuildCompanyShopRecord pass a typed object through the same opener, so the content depends
    // on which builder is registered.
    return std::vector<BYTE>(bytes, bytes + size);
}

// The opener is a template argument, so each instance is a plain function that fits RecordBuilder
// without capturing anything. A missing record does not stop it: the window is then opened with an
// empty std::any.
template <int (ICommandOpeners::*Open)(const SCommandTarget&, int, std::any, ICommandOpeners::WindowValues)>
int OpenForTarget(CDataListDispatch& d, const CUINotifyObj& n)
{
    return (d.Openers().*Open)(CDataListDispatch::TargetOf(n), n.GetRecordType(), RecordBytes(n), {});
}

// For openers that take neither a target nor a record type. The values A and B of the notice are
// not passed on.
template <int (ICommandOpeners::*Open)(std::any, ICommandOpeners::WindowValues)>
int OpenOwn(CDataListDispatch& d, const CUINotifyObj& n)
{
    return (d.Openers().*Open)(RecordBytes(n), {});
}

// Like OpenOwn, but the record type goes along as the first argument, since these openers ask for
// a code.
template <int (ICommandOpeners::*Open)(int, std::any, ICommandOpeners::WindowValues)>
int OpenOwnWithCode(CDataListDispatch& d, const CUINotifyObj& n)
{
    return (d.Openers().*Open)(n.GetRecordType(), RecordBytes(n), {});
}

// The decoded answer as it came: its serial, result and entry count, and
// the answer itself as the record (valid during the delivery).
SCommandWindowAnswer AsAnswer(const CUIRecvObj& answer)
{
    // Beyond serial and result, as ReplyOf gives them, this adds the entry count as the single
    // value and the answer itself as the single record.
    SCommandWindowAnswer delivery;
    delivery.serial = answer.GetSerial();
    delivery.result = answer.GetResult();
    delivery.values = {answer.GetCount()};
    // What is stored is a pointer to a const CUIRecvObj, not a copy. A receiver has to cast to
    // that pointer type and take what it needs before the delivery returns.
    delivery.records.emplace_back(&answer);
    return delivery;
}

// Whatever the delivery returns is ignored and the answer counts as handled. The lambdas below
// that return the delivery's own result behave differently in this respect.
template <int (ICommandDeliveries::*Deliver)(SCommandWindowAnswer)>
int DeliverAnswer(CDataListDispatch& d, const CUIRecvObj& a)
{
    (d.Deliveries().*Deliver)(AsAnswer(a));
    return 1;
}

// Data of the game core that no window shows (discovery data, the quest
// outline): kept by their families; nothing to do until they exist.
int KeepInGameCore(CDataListDispatch&, const CUIRecvObj&) { return 1; }

// Pairs a record type with its builder. Template instances and captureless lambdas both convert to
// the std::function member, so they can stand side by side in one table.
struct SRecordEntry {
    int type;
    CDataListDispatch::RecordBuilder builder;
};

}  // namespace

// Fills the tables for records, lists and record answers; the value answers are added by
// RegisterValueReactions. Each table has its own numbering: 77 stands in all three and again among
// the value reactions, with a different builder each time. As a later entry replaces an earlier
// one, this has to run before any family whose own builders should stay in force.
void RegisterLeastBuilders(CDataListDispatch& dispatch)
{
    // Numbers without a line, such as 10, 19 or 20, get no entry here. DispatchWindowRecord
    // returns 0 for them unless a family registers one. Most lines need just the opener's name; a
    // lambda is used where the arguments differ from those of the three templates.
    const SRecordEntry records[] = {
        {1, OpenForTarget<&ICommandOpeners::OpenSelectDrinkWindow>},
        {2,
         [](CDataListDispatch& d, const CUINotifyObj& n) {
             // This opener takes a flag ahead of the record, which OpenForTarget has no place for.
             return d.Openers().OpenDrinkOrderWindow(CDataListDispatch::TargetOf(n), n.GetRecordType(), FALSE,
                                                     RecordBytes(n));
         }},
        {3, OpenForTarget<&ICommandOpeners::OpenSelectPresentWindow>},
        {4, OpenForTarget<&ICommandOpeners::OpenSelectDiscoveryTalkGenreWindow>},
        {5, OpenForTarget<&ICommandOpeners::OpenNewShipWindow>},
        {6, OpenForTarget<&ICommandOpeners::OpenBuyShipWindow>},
        {7, OpenForTarget<&ICommandOpeners::OpenSellShipWindow>},
        {8,
         [](CDataListDispatch& d, const CUINotifyObj& n) {
             const auto* record = static_cast<const SDataList8*>(n.GetRecord());
             // The first value of the array is read below, so a missing record and an empty array
             // both have to be refused first. Either way the same log line is written and nothing
             // opens.
             if (!record || record->m_array3.m_dwCount == 0)
                 return CDataListDispatch::DropRecord("no ship part", n.GetRecordType());
             // The first part is passed separately as a signed value, while the copy of the whole
             // record still carries the complete array.
             return d.Openers().OpenSelectShipPartBuyWindow(CDataListDispatch::TargetOf(n), n.GetRecordType(),
                                                            LONG(record->m_array3.m_dwValue[0]), RecordBytes(n));
         }},
        {9, OpenForTarget<&ICommandOpeners::OpenSelectShipPartSellWindow>},
        {11, OpenForTarget<&ICommandOpeners::OpenShipRepairWindow>},
        {12, OpenForTarget<&ICommandOpeners::OpenShipRemodelWindow>},
        {13, OpenForTarget<&ICommandOpeners::OpenDepartureWindow>},
        {14, OpenForTarget<&ICommandOpeners::OpenSelectSupplyWindow>},
        {15, OpenForTarget<&ICommandOpeners::OpenSelectCurrentShipWindow>},
        {16, OpenForTarget<&ICommandOpeners::OpenSelectTradeGoodsBuyWindow>},
        {17, OpenForTarget<&ICommandOpeners::OpenSelectTradeGoodsSellWindow>},
        {18, OpenForTarget<&ICommandOpeners::OpenMarketWindow>},
        {21, OpenForTarget<&ICommandOpeners::OpenSelectQuestWindow>},
        {22, OpenForTarget<&ICommandOpeners::OpenSelectSkillLearnWindow>},
        {23, OpenForTarget<&ICommandOpeners::OpenSelectSkillForgetWindow>},
        {24, OpenForTarget<&ICommandOpeners::OpenSelectFortuneWindow>},
        {25, OpenForTarget<&ICommandOpeners::OpenSelectJobWindow>},
        {26, OpenForTarget<&ICommandOpeners::OpenQuestMessageWindow>},
        {27, OpenForTarget<&ICommandOpeners::OpenQuestGiveItemWindow>},
        {28, OpenForTarget<&ICommandOpeners::OpenSelectEmploySailorWindow>},
        {29, OpenForTarget<&ICommandOpeners::OpenSelectFireSailorWindow>},
        {30, OpenForTarget<&ICommandOpeners::OpenSelectInvestmentWindow>},
        {31, OpenForTarget<&ICommandOpeners::OpenSelectInvestmentRankWindow>},
        {32, OpenForTarget<&ICommandOpeners::OpenSelectReportGenreWindow>},
        {33, OpenForTarget<&ICommandOpeners::OpenSelectAdviceWindow>},
        {34, OpenForTarget<&ICommandOpeners::OpenSelectAdviceUnionWindow>},
        {36, OpenForTarget<&ICommandOpeners::OpenSelectDepositGoldWindow>},
        {37, OpenForTarget<&ICommandOpeners::OpenSelectWithdrawGoldWindow>},
        {38, OpenForTarget<&ICommandOpeners::OpenSelectInsuranceWindow>},
        {39, OpenForTarget<&ICommandOpeners::OpenSDBoxWindow>},
        {40, OpenForTarget<&ICommandOpeners::OpenSelectPeruseWindow>},
        {46, OpenForTarget<&ICommandOpeners::OpenCompanyBuyHongWindow>},
        {53,
         [](CDataListDispatch& d, const CUINotifyObj& n) {
             // A lambda, because this call passes no window values, whereas OpenForTarget adds an
             // empty set as its fourth argument.
             return d.Openers().OpenHongShopBuyWindow(CDataListDispatch::TargetOf(n), n.GetRecordType(),
                                                      RecordBytes(n));
         }},
        {54, OpenForTarget<&ICommandOpeners::OpenHongShopExhibitWindow>},
        {57, OpenOwn<&ICommandOpeners::OpenSelectLeaderWindow>},
        {58, OpenOwn<&ICommandOpeners::OpenSelectLayoffWindow>},
        {59, OpenForTarget<&ICommandOpeners::OpenPartyJoinWindow>},
        {60, OpenForTarget<&ICommandOpeners::OpenShipRaceInfoWindow>},
        {62, OpenOwn<&ICommandOpeners::OpenDiscoveryGenreWindow>},
        {64, OpenOwn<&ICommandOpeners::OpenQuestInfoWindow>},
        {66, OpenOwn<&ICommandOpeners::OpenSkillInfoWindow>},
        {68, OpenOwn<&ICommandOpeners::OpenBelongingsWindow>},
        {69, [](CDataListDispatch& d,
                const CUINotifyObj& n) { return d.Openers().OpenMapInfoWindow(TRUE, RecordBytes(n)); }},
        {70,
         [](CDataListDispatch& d, const CUINotifyObj& n) {
             // Of the two notice values this window takes B alone, as an unsigned number, and not
             // the target pair.
             return d.Openers().OpenShipInfoWindow(DWORD(n.GetValueB()), RecordBytes(n));
         }},
        {71, OpenOwn<&ICommandOpeners::OpenShipEquipWindow>},
        {72, OpenOwn<&ICommandOpeners::OpenShipCargoWindow>},
        {74,
         [](CDataListDispatch& d, const CUINotifyObj& n) {
             // This record is delivered instead of opening a window of its own. The notice is not
             // an answer, so serial and result are left as the struct sets them and just the
             // record is filled in. The delivery's result is returned and becomes the result of
             // the dispatch.
             SCommandWindowAnswer answer;
             answer.records.push_back(RecordBytes(n));
             return d.Deliveries().DeliverShipListValues(std::move(answer));
         }},
        {75, OpenOwn<&ICommandOpeners::OpenBazaarInfoWindow>},
        {76, OpenOwn<&ICommandOpeners::OpenBazaarWatchWindow>},
        {77, OpenOwn<&ICommandOpeners::OpenSelectRecipeWindow>},
        {79, OpenOwnWithCode<&ICommandOpeners::OpenSailDesignWindow>},
        {80, OpenOwnWithCode<&ICommandOpeners::OpenShipPaintWindow>},
        {81, OpenOwnWithCode<&ICommandOpeners::OpenHairColorWindow>},
        {98, OpenOwn<&ICommandOpeners::OpenSelectHairTypeWindow>},
    };
    // The array is const, so each builder is copied into the dispatch, and the local table can go
    // away at the end of the function.
    for (const SRecordEntry& entry : records) dispatch.SetRecordBuilder(entry.type, entry.builder);

    // DispatchListAnswer ends failed answers before the lookup, so these builders are called for
    // result 1 alone. KeepInGameCore makes the dispatch return 1, whereas a kind without an entry
    // would give 0.
    const std::pair<int, CDataListDispatch::AnswerBuilder> lists[] = {
        {3, DeliverAnswer<&ICommandDeliveries::DeliverPresent>},
        {4, KeepInGameCore},
        {5, DeliverAnswer<&ICommandDeliveries::DeliverNewShip>},
        {6, DeliverAnswer<&ICommandDeliveries::DeliverBuyShip>},
        {7, DeliverAnswer<&ICommandDeliveries::DeliverSellShip>},
        {8, DeliverAnswer<&ICommandDeliveries::DeliverShipPartBuy>},
        {9, DeliverAnswer<&ICommandDeliveries::DeliverShipPartSell>},
        {15, DeliverAnswer<&ICommandDeliveries::DeliverCurrentShip>},
        {16, DeliverAnswer<&ICommandDeliveries::DeliverTradeGoodsBuy>},
        {17, DeliverAnswer<&ICommandDeliveries::DeliverTradeGoodsSell>},
        {21, DeliverAnswer<&ICommandDeliveries::DeliverQuest>},
        {27, DeliverAnswer<&ICommandDeliveries::DeliverQuestGiveItem>},
        {32, KeepInGameCore},
        {39, DeliverAnswer<&ICommandDeliveries::DeliverSDBox>},
        {53, DeliverAnswer<&ICommandDeliveries::DeliverCompanyShop>},
        {54, DeliverAnswer<&ICommandDeliveries::DeliverHongShopExhibit>},
        {62, KeepInGameCore},
        {63, DeliverAnswer<&ICommandDeliveries::DeliverDiscoveryCards>},
        {64, KeepInGameCore},
        {66, DeliverAnswer<&ICommandDeliveries::DeliverSkillInfo>},
        {68, DeliverAnswer<&ICommandDeliveries::DeliverBelongings>},
        {71, DeliverAnswer<&ICommandDeliveries::DeliverShipEquip>},
        {72, DeliverAnswer<&ICommandDeliveries::DeliverShipCargo>},
        {75, DeliverAnswer<&ICommandDeliveries::DeliverBazaarInfo>},
        {76, DeliverAnswer<&ICommandDeliveries::DeliverBazaarWatch>},
        {77, DeliverAnswer<&ICommandDeliveries::DeliverRecipeList>},
    };
    for (const auto& [kind, builder] : lists) dispatch.SetListBuilder(kind, builder);

    // Code 63 can arrive here with a failed result, which the delivery then finds in the reply.
    // For 77 the dispatcher has already dealt with failures. Codes 4, 32 and 62 are accepted
    // without any action, whatever their result.
    const std::pair<int, CDataListDispatch::AnswerBuilder> answers[] = {
        {4, KeepInGameCore},
        {32, KeepInGameCore},
        {62, KeepInGameCore},
        {63, DeliverAnswer<&ICommandDeliveries::DeliverDiscoveryCards>},
        {77, DeliverAnswer<&ICommandDeliveries::DeliverRecipe>},
    };
    for (const auto& [code, builder] : answers) dispatch.SetRecordAnswerBuilder(code, builder);
}

// These run when DispatchValueAnswer gets result 1; failures are reported there. An entry also
// replaces the default reaction, which is to end the wait through OnReply. Adding a code here
// therefore means that its reaction has to take care of the wait.
void RegisterValueReactions(CDataListDispatch& dispatch)
{
    const std::pair<int, CDataListDispatch::AnswerBuilder> reactions[] = {
        {4, DeliverAnswer<&ICommandDeliveries::DeliverDiscoveryTalk>},
        {32, DeliverAnswer<&ICommandDeliveries::DeliverReportGenre>},
        {55,
         [](CDataListDispatch& d, const CUIRecvObj& a) {
             // The first data byte is the outcome: a byte of 1 is delivered as 1, and missing data
             // counts as 0. The failed answer of code 55 reaches the same delivery from
             // DispatchValueAnswer, with FALSE.
             const BYTE* value = a.GetData();
             return d.Deliveries().DeliverHongShopBuy(a.GetSerial(), value ? *value : 0);
         }},
        {61, DeliverAnswer<&ICommandDeliveries::DeliverShipInfo>},
        {72, DeliverAnswer<&ICommandDeliveries::DeliverShipCargoValues>},
        {77, DeliverAnswer<&ICommandDeliveries::DeliverRecipeValues>},
        {96,
         [](CDataListDispatch& d, const CUIRecvObj&) {
             // Nothing of the answer is passed on, as its arrival is the whole signal; the 1 then
             // reports it as handled.
             d.Deliveries().EndRecipe();
             return 1;
         }},
        {97, [](CDataListDispatch& d, const CUIRecvObj&) { return d.Execution().PostExitCommand(); }},
    };
    for (const auto& [code, builder] : reactions) dispatch.SetValueAnswerBuilder(code, builder);
}
