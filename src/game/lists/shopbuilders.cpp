// The dispatch entries of the shop, bazaar, belongings, present, safe-box
// and quest give-item windows: each builds its data with the shop list
// builders, stores the player's money where the record carries it, and
// opens its window or hands the lists to the open one.
#include <utility>

#include "data/gamecore.h"
#include "game/lists/datalistdispatch.h"
#include "game/commands/commandopeners.h"
#include "game/commands/commanddeliveries.h"
#include "game/lists/shoplists.h"
#include "net/protocol/notify_base.h"
#include "net/protocol/notify_datalist.h"

namespace {

// The cast is unchecked, so R has to be the struct that goes with the record type the calling
// builder is registered under in RegisterShopBuilders. A null record stays null through the cast,
// which is why each record builder tests the result before it dereferences it.
template <class R>
const R* Record(const CUINotifyObj& n)
{
    return static_cast<const R*>(n.GetRecord());
}

// Counterpart of Record for list answers: it lays R over the answer's raw bytes without looking at
// their length or kind. Null data comes back as null, and the callers then leave their lists as
// constructed.
template <class R>
const R* ListRecord(const CUIRecvObj& a)
{
    return reinterpret_cast<const R*>(a.GetData());
}

// The keyed items of a variable list answer; none when it carries none.
const SKeyedItem* KeyedItems(const CUIRecvObj& a, int& count)
{
    const auto* items = CDataListDispatch::ListEntries<SKeyedItem>(a);
    // The count is taken from the answer only when there are entries, so a null pointer always
    // travels with a count of 0 and a loop bounded by the count never touches it.
    count = items ? int(a.GetCount()) : 0;
    return items;
}

void StoreMoney(CDataListDispatch& d, LONG money) { d.SetOwnMoney(money); }

// ---- Window records ------------------------------------------------------------------------

int BuildPresentRecord(CDataListDispatch& d, const CUINotifyObj& n)
{
    const auto* record = Record<SDataList3>(n);
    // Without a record the builder returns 0 before anything is built or opened; the other record
    // builders here keep the same rule.
    if (!record) return 0;
    CIndexPackArray keys;
    BuildPresentKeyList(*record, keys);
    // The keys are moved into the opener, so the local array must not be read after this call.
    return d.Openers().OpenSelectPresentWindow(CDataListDispatch::TargetOf(n), n.GetRecordType(), std::move(keys));
}

int BuildQuestGiveRecord(CDataListDispatch& d, const CUINotifyObj& n)
{
    const auto* record = Record<SDataList27>(n);
    if (!record) return 0;
    CQuestGiveItemData data;
    const BOOL flag = BuildQuestGiveItemData(*record, data);
    // The flag goes out as exactly 0 or 1, because a BOOL may hold another nonzero number: a 2
    // from the builder would arrive as 1.
    return d.Openers().OpenQuestGiveItemWindow(CDataListDispatch::TargetOf(n), n.GetRecordType(), std::move(data),
                                               {flag ? 1 : 0});
}

int BuildSDBoxRecord(CDataListDispatch& d, const CUINotifyObj& n)
{
    const auto* record = Record<SDataList39>(n);
    if (!record) return 0;
    CSDBoxData data;
    LONG money = 0;
    // This builder returns a value besides filling data and money, so it does not fit the void
    // function pointer BuildWithMoney takes; the same steps are written out here, with the money
    // stored before the window opens.
    const int value = BuildSDBoxData(*record, data, money);
    StoreMoney(d, money);
    return d.Openers().OpenSDBoxWindow(CDataListDispatch::TargetOf(n), n.GetRecordType(), std::move(data),
                                       {LONG(value)});
}

// The data of a record that carries the player's money; the money is
// stored in the own character before the window opens.
template <class D, class R>
D BuildWithMoney(CDataListDispatch& d, const R& record, void (*build)(const R&, D&, LONG&))
{
    D data;
    LONG money = 0;
    // D and R are deduced from the build function passed in, so a builder paired with the wrong
    // record struct does not compile.
    build(record, data, money);
    StoreMoney(d, money);
    return data;
}

int BuildHongShopBuyRecord(CDataListDispatch& d, const CUINotifyObj& n)
{
    const auto* record = Record<SDataList53>(n);
    if (!record) return 0;
    // BuildWithMoney runs as an argument of the opener, and arguments are evaluated before the
    // called function starts; that is what puts the new money in place before the window code
    // runs.
    return d.Openers().OpenHongShopBuyWindow(CDataListDispatch::TargetOf(n), n.GetRecordType(),
                                             BuildWithMoney(d, *record, BuildHongShopBuyData));
}

int BuildHongShopExhibitRecord(CDataListDispatch& d, const CUINotifyObj& n)
{
    const auto* record = Record<SDataList54>(n);
    if (!record) return 0;
    return d.Openers().OpenHongShopExhibitWindow(CDataListDispatch::TargetOf(n), n.GetRecordType(),
                                                 BuildWithMoney(d, *record, BuildHongShopExhibitData));
}

int BuildBelongingsRecord(CDataListDispatch& d, const CUINotifyObj& n)
{
    const auto* record = Record<SDataList68>(n);
    if (!record) return 0;
    CBelongingsData data;
    BuildBelongingsData(*record, data);
    return d.Openers().OpenBelongingsWindow(std::move(data));
}

int BuildBazaarInfoRecord(CDataListDispatch& d, const CUINotifyObj& n)
{
    const auto* record = Record<SDataList75>(n);
    // The conditional evaluates only one branch, so a missing record yields 0 and leaves the
    // stored money as it was.
    return record ? d.Openers().OpenBazaarInfoWindow(BuildWithMoney(d, *record, BuildBazaarInfoData)) : 0;
}

int BuildBazaarWatchRecord(CDataListDispatch& d, const CUINotifyObj& n)
{
    const auto* record = Record<SDataList76>(n);
    return record ? d.Openers().OpenBazaarWatchWindow(BuildWithMoney(d, *record, BuildBazaarWatchData)) : 0;
}

// ---- List answers --------------------------------------------------------------------------

int BuildPresentAnswer(CDataListDispatch& d, const CUIRecvObj& a)
{
    int count = 0;
    const SKeyedItem* items = KeyedItems(a, count);
    CPresentList list;
    // No early return here: an answer without items still goes through the list builder with a
    // count of 0, and the result is delivered.
    BuildPresentList(items, count, list);
    return d.DeliverRecords(&ICommandDeliveries::DeliverPresent, a, list);
}

int BuildQuestGiveAnswer(CDataListDispatch& d, const CUIRecvObj& a)
{
    int count = 0;
    const SKeyedItem* items = KeyedItems(a, count);
    CQuestGiveItemArray array;
    BuildQuestGiveItems(items, count, array);
    return d.DeliverRecords(&ICommandDeliveries::DeliverQuestGiveItem, a, array);
}

int BuildSDBoxAnswer(CDataListDispatch& d, const CUIRecvObj& a)
{
    CSDBoxItemArray box;
    CSDBoxItemArray held;
    // With no data both lists stay as constructed and are still delivered. Their order, box before
    // held, has to agree between the list builder and the delivery.
    if (const auto* lists = ListRecord<SUIList39>(a)) BuildSDBoxLists(*lists, box, held);
    return d.DeliverRecords(&ICommandDeliveries::DeliverSDBox, a, box, held);
}

int BuildCompanyShopAnswer(CDataListDispatch& d, const CUIRecvObj& a)
{
    CHongShopItemList items;
    if (const auto* list = ListRecord<SUIList53>(a)) BuildHongShopList(*list, items);
    return d.DeliverRecords(&ICommandDeliveries::DeliverCompanyShop, a, items);
}

int BuildHongShopExhibitAnswer(CDataListDispatch& d, const CUIRecvObj& a)
{
    CHongShopItemList first;
    CHongShopItemList second;
    if (const auto* lists = ListRecord<SUIList54>(a)) BuildHongShopLists(*lists, first, second);
    return d.DeliverRecords(&ICommandDeliveries::DeliverHongShopExhibit, a, first, second);
}

int BuildBelongingsAnswer(CDataListDispatch& d, const CUIRecvObj& a)
{
    CHaveItemList items;
    CHaveItemList claims;
    if (const auto* lists = ListRecord<SUIList68>(a)) BuildHaveItemLists(*lists, items, claims);
    return d.DeliverRecords(&ICommandDeliveries::DeliverBelongings, a, items, claims);
}

int BuildBazaarInfoAnswer(CDataListDispatch& d, const CUIRecvObj& a)
{
    CBazaarItemList lists[3];
    if (const auto* record = ListRecord<SUIList75>(a)) BuildBazaarLists(*record, lists);
    // The array is filled in one call but delivered as three separate arguments, so the index
    // order decides which list the receiver gets in which place.
    return d.DeliverRecords(&ICommandDeliveries::DeliverBazaarInfo, a, lists[0], lists[1], lists[2]);
}

// An empty list delivers nothing: the wait ends by the window or the
// controller's time-out.
int BuildBazaarWatchAnswer(CDataListDispatch& d, const CUIRecvObj& a)
{
    CBazaarItemList items;
    const auto* list = ListRecord<SUIList76>(a);
    // Both a missing record and a false result from BuildBazaarList end here with 1, not with the
    // 0 that the record builders return for a missing record.
    if (!list || !BuildBazaarList(*list, items)) return 1;
    return d.DeliverRecords(&ICommandDeliveries::DeliverBazaarWatch, a, items);
}

}  // namespace

// Ties each number to its builders. Record builders and list builders are registered separately,
// so the same number appears once in each group, first for opening a window and then for a list
// answer. Since the casts in Record and ListRecord are unchecked, a number must stay with the
// builder that reads its struct: 39 goes with SDataList39 and SUIList39, while the list answers 3
// and 27 are read as SKeyedItem entries.
void RegisterShopBuilders(CDataListDispatch& dispatch)
{
    dispatch.SetRecordBuilder(3, BuildPresentRecord);
    dispatch.SetRecordBuilder(27, BuildQuestGiveRecord);
    dispatch.SetRecordBuilder(39, BuildSDBoxRecord);
    dispatch.SetRecordBuilder(53, BuildHongShopBuyRecord);
    dispatch.SetRecordBuilder(54, BuildHongShopExhibitRecord);
    dispatch.SetRecordBuilder(68, BuildBelongingsRecord);
    dispatch.SetRecordBuilder(75, BuildBazaarInfoRecord);
    dispatch.SetRecordBuilder(76, BuildBazaarWatchRecord);
    // The trading house's purchase went through: the shop window gets the
    // serial and the answer's byte (its buttons come back when it is set).
    dispatch.SetValueAnswerBuilder(55, [](CDataListDispatch& d, const CUIRecvObj& a) {
        const BYTE* value = a.GetData();
        // Only the first byte of the data is read, and an answer without data counts as 0; a first
        // byte of 1 is delivered as 1 together with the serial.
        return d.Deliveries().DeliverHongShopBuy(a.GetSerial(), value ? *value : 0);
    });
    dispatch.SetListBuilder(3, BuildPresentAnswer);
    dispatch.SetListBuilder(27, BuildQuestGiveAnswer);
    dispatch.SetListBuilder(39, BuildSDBoxAnswer);
    dispatch.SetListBuilder(53, BuildCompanyShopAnswer);
    dispatch.SetListBuilder(54, BuildHongShopExhibitAnswer);
    dispatch.SetListBuilder(68, BuildBelongingsAnswer);
    dispatch.SetListBuilder(75, BuildBazaarInfoAnswer);
    dispatch.SetListBuilder(76, BuildBazaarWatchAnswer);
}
