// The builders of the market's windows: the trade goods buy and sell offers
// and lists, and the market price window.
#include "game/lists/marketlists.h"

#include <utility>

#include "game/lists/marketbuilders.h"
#include "game/commands/commanddeliveries.h"
#include "game/commands/commandopeners.h"
#include "net/protocol/notify_datalist.h"
#include "net/protocol/notify_ui.h"
#include "net/tern/tern_log.h"

using namespace marketbuild;

namespace {

// The header both offers share: money, three values, the two status values,
// the fourth value and two bytes.
template <class Record>
void FillOfferHeader(CDataListDispatch& d, const Record& record, CTradeGoodsOffer& data)
{
    // Money and the two status values go straight to the own character. The offer data gets no
    // copy of them, so the window has to read them there. SetOwnStatus does nothing when there is
    // no own character.
    SetOwnMoney(d, record.m_dw1);
    SetOwnStatus(d, record.m_w2[3], record.m_w2[4]);
    tern_log("Note: hold %u of %u\n", unsigned(record.m_w2[1]), unsigned(record.m_w2[0]));
    // Read as signed 16-bit values, so 0xFFFF arrives as -1. Indexes 3 and 4 are left out because
    // they are the status values stored above; the fourth value of the offer therefore comes from
    // index 5.
    for (int i = 0; i < 3; ++i) data.m_nValue[i] = SHORT(record.m_w2[i]);
    data.m_wValue4 = record.m_w2[5];
    data.m_byValue5 = record.m_by3[0];
    data.m_nValue6 = record.m_by3[1];
}

// Opens the buy window in three steps: the goods from the record's lists, the shared header, then
// the opener, whose result is returned. The cast relies on this builder being registered under
// type 16, as nothing here checks the type. A null record gives 0 and no window.
int BuildBuyOfferRecord(CDataListDispatch& d, const CUINotifyObj& n)
{
    const auto* record = static_cast<const SDataList16*>(n.GetRecord());
    if (!record) return 0;
    CTradeGoodsBuyData data;
    BuildTradeGoodsBuyOffer(*record, data);
    // The header must be filled before the opener call, which moves data away.
    FillOfferHeader(d, *record, data);
    return d.Openers().OpenSelectTradeGoodsBuyWindow(CDataListDispatch::TargetOf(n), n.GetRecordType(), std::move(data),
                                                     {});
}

// The sell twin of BuildBuyOfferRecord: the same steps and the same failure result, for a type 17
// record and with one list of goods.
int BuildSellOfferRecord(CDataListDispatch& d, const CUINotifyObj& n)
{
    const auto* record = static_cast<const SDataList17*>(n.GetRecord());
    if (!record) return 0;
    CTradeGoodsSellData data;
    BuildTradeGoodsSellOffer(*record, data);
    FillOfferHeader(d, *record, data);
    return d.Openers().OpenSelectTradeGoodsSellWindow(CDataListDispatch::TargetOf(n), n.GetRecordType(),
                                                      std::move(data), {});
}

// This record has no offer header, so the own character's money and status values stay as they
// are.
int BuildMarketRecord(CDataListDispatch& d, const CUINotifyObj& n)
{
    const auto* record = static_cast<const SDataList18*>(n.GetRecord());
    if (!record) return 0;
    SMarketDataLists data;
    BuildMarketPrices(*record, data);
    return d.Openers().OpenMarketWindow(CDataListDispatch::TargetOf(n), n.GetRecordType(), std::move(data), {});
}

// Answers a window with its goods instead of opening one. The payload is a single structure
// holding both lists, so GetCount is not consulted. Without a payload nothing is delivered and 0
// is returned.
int BuildBuyList(CDataListDispatch& d, const CUIRecvObj& a)
{
    const auto* list = reinterpret_cast<const SUIList16*>(a.GetData());
    if (!list) return 0;
    CTradeGoodsBuyData::CShopGoodsArray shop;
    CTradeGoodsBuyData::CShipGoodsArray ship;
    BuildTradeGoodsBuyLists(*list, shop, ship, d.GameCore());
    SCommandWindowAnswer delivery = Answer(a);
    // The delivery carries the addresses of two local arrays, shop before ship. They end with this
    // function, so the receiver has to take what it needs during the call and must not keep the
    // pointers.
    delivery.records = {&shop, &ship};
    d.Deliveries().DeliverTradeGoodsBuy(std::move(delivery));
    return 1;
}

int BuildSellList(CDataListDispatch& d, const CUIRecvObj& a)
{
    // Here the payload is a row of entries whose number is GetCount, unlike the buy list. A count
    // of 0 makes the pointer null, and an empty array is still delivered, so the window gets its
    // answer.
    const auto* entries = a.GetCount() > 0 ? reinterpret_cast<const SUIList17*>(a.GetData()) : nullptr;
    CTradeGoodsSellData::CShipGoodsArray goods;
    BuildTradeGoodsSellList(entries, entries ? int(a.GetCount()) : 0, goods);
    SCommandWindowAnswer delivery = Answer(a);
    delivery.records = {&goods};
    d.Deliveries().DeliverTradeGoodsSell(std::move(delivery));
    return 1;
}

}  // namespace

void BuildTradeGoodsBuyOffer(const SDataList16& record, CTradeGoodsBuyData& data)
{
    // Both limits are needed: the count arrives with the record, while ROOM is the limit of the
    // list's type. The lower one ends the loop.
    for (int i = 0; i < record.m_list4.m_byCount && i < record.m_list4.ROOM; ++i) {
        CTradeGoodsBuyData::CShipGoods goods;
        for (int k = 0; k < 3; ++k) goods.m_dwValue[k] = record.m_list4.m_items[i].m_dw[k];
        // m_by5 is a number of leading entries, not a flag. With m_by5 = 2 and four entries,
        // entries 0 and 1 get 1 and entries 2 and 3 get 0.
        goods.m_dwDetail = i < record.m_by5 ? 1 : 0;
        data.m_shipGoods.Add(goods);
    }
    for (int i = 0; i < record.m_list6.m_byCount && i < record.m_list6.ROOM; ++i) {
        CTradeGoodsBuyData::CShopGoods goods;
        goods.m_byRecord = record.m_list6.m_items[i];
        // Split the same way by m_by7. Goods id, name, stock and prices are left at their defaults
        // here; BuildTradeGoodsBuyLists sets those.
        goods.m_dwValue = i < record.m_by7 ? 1 : 0;
        data.m_shopGoods.Add(goods);
    }
}

void BuildTradeGoodsSellOffer(const SDataList17& record, CTradeGoodsSellData& data)
{
    for (int i = 0; i < record.m_list4.m_byCount && i < record.m_list4.ROOM; ++i) {
        CTradeGoodsSellData::CShipGoods goods;
        goods.m_key = KeyOf(record.m_list4.m_items[i].m_dw);
        goods.m_dwValue = i < record.m_by5 ? 1 : 0;
        data.m_shipGoods.Add(goods);
    }
}

namespace {

// A template because the record's two lists may be of different types; each list's own ROOM then
// limits the loop.
template <class List>
void BuildMarketList(const List& list, CMarketDataArray& data)
{
    for (int i = 0; i < list.m_byCount && i < list.ROOM; ++i) {
        const SDataList18::SEntry& entry = list.m_items[i];
        CMarketData line;
        line.m_nItemId = LONG(entry.m_dw1);
        line.m_llValue = LONG(entry.m_dw2);
        // Sign extension of one byte: 0xFF ^ 0x80 is 127, less 128 gives -1; 0x05 becomes 133 and
        // then 5; 0x80 becomes 0 and then -128.
        line.m_nSmall1 = SHORT((entry.m_by3 ^ 0x80) - 0x80);  // the trend byte is signed
        line.m_nSmall2 = SHORT(entry.m_w4);
        data.Add(line);
    }
}

}  // namespace

// Both lists are converted by the same rules and stay apart, m_list1 in m_first and m_list2 in
// m_second. Lines are appended, so data should come in empty.
void BuildMarketPrices(const SDataList18& record, SMarketDataLists& data)
{
    BuildMarketList(record.m_list1, data.m_first);
    BuildMarketList(record.m_list2, data.m_second);
}

void BuildTradeGoodsBuyLists(const SUIList16& list, CTradeGoodsBuyData::CShopGoodsArray& shop,
                             CTradeGoodsBuyData::CShipGoodsArray& ship, const CGameCore* core)
{
    for (int i = 0; i < list.m_list1.m_byCount && i < list.m_list1.ROOM; ++i) {
        const SUIList16::SEntry& entry = list.m_list1.m_items[i];
        CTradeGoodsBuyData::CShipGoods goods;
        // Words 0 to 2 go where BuildTradeGoodsBuyOffer puts an entry's three words, and word 3 is
        // the goods id.
        for (int k = 0; k < 3; ++k) goods.m_dwValue[k] = entry.m_dw1[k];
        goods.m_nGoodsId = LONG(entry.m_dw1[3]);
        goods.m_wHeld = entry.m_w2;
        ship.Add(goods);
    }
    for (int i = 0; i < list.m_list2.m_byCount && i < list.m_list2.ROOM; ++i) {
        const SUIList16::SGoods& entry = list.m_list2.m_items[i];
        CTradeGoodsBuyData::CShopGoods goods;
        goods.m_byRecord = entry.m_by1;
        goods.m_nGoodsId = LONG(entry.m_dw2);
        // The lookup uses the id set just above. Without a core the name stays at its default and
        // the goods are still listed.
        if (core) goods.m_strName = core->GetBaseItemName(goods.m_nGoodsId);
        goods.m_nStock = LONG(entry.m_dw5[0]);
        goods.m_llUnitPrice = LONG(entry.m_dw5[1]);
        // One package per index from low to high; the decoder keeps at most
        // three prices.
        for (int index = entry.m_byLow, k = 0; index <= entry.m_byHigh && k < entry.m_byCount && k < 3; ++index, ++k) {
            // Index and price advance together, and the first limit reached ends the loop. Low 2,
            // high 4 and two prices give package 2 with price 0 and package 3 with price 1; index
            // 4 has no price and gets no package. A low above the high gives no packages, but the
            // goods are still added.
            CTradeGoodsBuyData::CPackage package;
            package.m_llPrice = package.m_llSecondPrice = LONG(entry.m_dwValue[k]);
            package.m_dwIndex = DWORD(index);
            goods.m_packages.AddTail(package);
        }
        shop.Add(goods);
    }
}

void BuildTradeGoodsSellList(const SUIList17* entries, int count, CTradeGoodsSellData::CShipGoodsArray& goods)
{
    // A null pointer gives an empty result. The count has no upper limit here, so the caller must
    // pass the number of entries the pointer really covers.
    for (int i = 0; entries && i < count; ++i) {
        const SUIList17& entry = entries[i];
        CTradeGoodsSellData::CShipGoods line;
        line.m_key = KeyOf(entry.m_dw1);
        line.m_nGoodsId = LONG(entry.m_dw1[3]);
        line.m_dwAmount = entry.m_w2;
        // The entry has one price for both fields; its second 32-bit value goes to m_llThird.
        line.m_llPrice = line.m_llSecondPrice = LONG(entry.m_dw3[0]);
        line.m_llThird = LONG(entry.m_dw3[1]);
        goods.Add(line);
    }
}

// Record and list builders are numbered separately, so 16 and 17 appear in both: the record opens
// the window and the list fills it. Each number must match the structure its builder casts to. The
// tavern and skill builders are registered from here too, so one call covers them all.
void RegisterMarketBuilders(CDataListDispatch& dispatch)
{
    dispatch.SetRecordBuilder(16, BuildBuyOfferRecord);
    dispatch.SetRecordBuilder(17, BuildSellOfferRecord);
    dispatch.SetRecordBuilder(18, BuildMarketRecord);
    dispatch.SetListBuilder(16, BuildBuyList);
    dispatch.SetListBuilder(17, BuildSellList);
    RegisterTavernBuilders(dispatch);
    RegisterSkillBuilders(dispatch);
}
