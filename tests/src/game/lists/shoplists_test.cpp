// The shop, bazaar, belongings, present, safe-box and quest give-item
// builders on messages decoded by the game socket: each fixture is a
// category-17 data list or a category-109 window record as the server sends
// it, and the builder runs on the object the socket raises.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game/lists/shoplists.h"
#include "net/protocol/notify_base.h"
#include "net/protocol/rysocket.h"
#include "test_support.h"
#include "wire_message.h"

namespace {

using testsupport::Bytes;

// The head of a category-17 data list (serial 5, result 1).
Wire DataList(BYTE kind) { return Wire{}.U8(17).U8(5).U16(5).U16(1).U8(kind); }
// The head of a category-109 window record.
Wire WindowRecord(WORD type) { return Wire{}.U8(109).U8(3).U16(7).U8(5).U32(8).U16(type); }

// Bridges the socket's notifications to a plain callable. The callable in use has to be set before
// a message is handed to the socket, because calling an empty std::function throws.
class Capture : public ISocketNotifySink {
public:
    std::function<void(void*)> use;
    int calls = 0;
    void OnSocketNotify(const SGameNotice& notice) override
    {
        ++calls;
        // A notice without an object is counted but not forwarded, so the callable can rely on a
        // non-null address.
        if (notice.object.GetAddress()) use(notice.object.GetAddress());
    }
};

// Decodes the message and hands what the socket raises to use, during the
// notification (the decoded record lives only that long).
template <class Obj, class F>
void Decode(const Wire& message, F use)
{
    CRySocket sock;
    Capture sink;
    int used = 0;
    // The address arrives as void*, so it is first taken as CObject* and only then checked with
    // dynamic_cast against the class the test expects. A failed ASSERT leaves just this lambda,
    // not Decode; used then stays 0 and the check at the end of Decode fails as well.
    sink.use = [&](void* object) {
        auto* o = dynamic_cast<Obj*>(static_cast<CObject*>(object));
        ASSERT_NE(o, nullptr);
        ++used;
        use(*o);
    };
    sock.SetNotifySink(&sink);
    // The message is const, so the copy gives the socket a writable buffer and leaves the caller's
    // fixture as it was.
    Bytes bytes = message.b;
    sock.OnGameMessage(bytes.data(), static_cast<int>(bytes.size()));
    // Exactly one object must have come through. Without this check a message that raises nothing
    // would skip every expectation in the callback, and the test would pass without testing a
    // builder.
    ASSERT_EQ(used, 1) << testsupport::ToHex(bytes);
}

// R has to be the struct that belongs to the kind byte given to DataList: the reinterpret_cast
// checks nothing, so a wrong pair would read the decoded data with the wrong layout. Lists that
// carry their own counts ignore the count passed as second argument.
template <class R, class F>
void DecodeList(const Wire& message, F use)
{
    Decode<CUIRecvObj>(message, [&](CUIRecvObj& o) { use(*reinterpret_cast<const R*>(o.GetData()), o.GetCount()); });
}

// As with DecodeList, R is taken on trust: it must match the type number written by WindowRecord,
// since only the object's class is checked and not the record behind it.
template <class R, class F>
void DecodeRecord(const Wire& message, F use)
{
    Decode<CUINotifyObj>(message, [&](CUINotifyObj& o) { use(*static_cast<const R*>(o.GetRecord())); });
}

}  // namespace

// ---- Data lists ---------------------------------------------------------------

TEST(ShopLists, PresentListHasOneWrapperPerItem)
{
    Wire m = DataList(3).U8(2);
    m.Equip(1, 100001, 3, 255).Kind15(2, 4);
    // The reference is to the first of count consecutive items, which is why the builder gets its
    // address together with the count.
    DecodeList<SKeyedItem>(m, [](const SKeyedItem& items, int count) {
        CPresentList list;
        BuildPresentList(&items, count, list);
        ASSERT_EQ(list.GetCount(), 2);
        // The wrapper's class follows from the item: id 100001 must come out as a CEquipItem,
        // which the cast proves.
        const auto* piece = dynamic_cast<const CEquipItem*>(list.GetAt(0));
        ASSERT_NE(piece, nullptr);
        EXPECT_EQ(piece->GetEquipData().m_bySubValue, 3);
        // Equip writes three skill pairs, (11, 1), (0, 0) and (12, 2). A size of 3 means that the
        // pair with id 0 is kept here, unlike in the company shop's buy record below, where it is
        // dropped.
        EXPECT_EQ(piece->GetEquipData().m_skills.GetSize(), 3);
        EXPECT_EQ(list.GetAt(1)->GetCount(), 4);
    });
}

TEST(ShopLists, QuestGiveItemsFillTheRecordOfTheirGroup)
{
    Wire m = DataList(27).U8(3);
    m.Equip(1, 100001, 6, 2).Kind15(2, 9);
    // A cannon: a, sub value and the cannon byte, then value and slot.
    m.Key(3).U8(1).U32(700005).U16(44).U8(8).U8(3).U32(12).U8(4);
    DecodeList<SKeyedItem>(m, [](const SKeyedItem& items, int count) {
        CQuestGiveItemArray array;
        BuildQuestGiveItems(&items, count, array);
        ASSERT_EQ(array.GetSize(), 3);
        // Wire::Key writes its number as the first of three 32-bit words and zeros for the other
        // two, so Key(1) is expected back as CItemID(1, 0, 0).
        EXPECT_EQ(array[0].GetKey(), CItemID(1, 0, 0));
        EXPECT_EQ(array[0].GetEquipData().m_nItemId, 100001);
        EXPECT_EQ(array[0].GetEquipData().m_bySlot, 2);
        EXPECT_EQ(array[0].GetEquipData().m_bySubValue, 6);
        EXPECT_EQ(array[0].GetState(), 1);
        // The 7 is the fixed 16-bit field that Kind15 writes before the quantity, not the quantity
        // 9. An item of this kind leaves the equipment data of its entry at item id 0.
        EXPECT_EQ(array[1].GetValue(), 7);
        EXPECT_EQ(array[1].GetEquipData().m_nItemId, 0);
        const CShipPartsData& part = array[2].GetPartsData();
        // For a ship part the 44 is expected twice, as the value of the entry and as the extra
        // value of the part. The 12 and 4 that close the item become the fitted ship and the slot.
        EXPECT_EQ(array[2].GetValue(), 44);
        EXPECT_EQ(part.GetExtraValue(), 44);
        EXPECT_EQ(part.GetSubValue(), 8);
        EXPECT_EQ(part.GetCannonValue(), 3);
        EXPECT_EQ(part.GetFittedShipId(), 12);
        EXPECT_EQ(part.GetSlot(), 4);
    });
}

TEST(ShopLists, SafeBoxListsStoreAtLeastOnePiece)
{
    // Two counts lead this list, 2 for the box and 1 for the held items, and the items follow in
    // one run. Each carries a price after its key, which the helpers write only when they are
    // given one.
    Wire m = DataList(39).U8(2).U8(1);
    m.Kind15(1, 0, 300).Kind15(2, 5, 301);
    m.Equip(3, 100001, 4, 255, 900);
    DecodeList<SUIList39>(m, [](const SUIList39& list, int) {
        CSDBoxItemArray box, held;
        BuildSDBoxLists(list, box, held);
        ASSERT_EQ(box.GetSize(), 2);
        ASSERT_EQ(held.GetSize(), 1);
        // The first item was sent with quantity 0 and is stored as 1, while the second keeps its
        // 5.
        EXPECT_EQ(box[0].GetCount(), 1);
        EXPECT_EQ(box[0].GetPrice(), 300u);
        EXPECT_EQ(box[0].GetValue(), 7u);
        EXPECT_EQ(box[1].GetCount(), 5);
        EXPECT_EQ(held[0].GetKey(), CItemID(3, 0, 0));
        // Equip writes no quantity at all, so the count of 1 comes from the builder. Slot 255
        // means that the piece is not worn, which leaves it selectable.
        EXPECT_EQ(held[0].GetCount(), 1);
        EXPECT_EQ(held[0].GetEquipData().m_nItemId, 100001);
        EXPECT_EQ(held[0].GetSubValue(), 4);
        EXPECT_EQ(held[0].IsSelectable(), 1u);
    });
}

TEST(ShopLists, CompanyShopListsAppendWithoutMerging)
{
    Wire m = DataList(54).U8(2).U8(1);
    // The first two items share an id and have quantities 2 and 3. Merging would leave one entry
    // of 5, so a count of 2 shows that they stay apart; the third item goes to the second list.
    m.Kind15(1, 2).Kind15(1, 3).Kind15(2, 1);
    DecodeList<SUIList54>(m, [](const SUIList54& list, int) {
        CHongShopItemList first, second;
        BuildHongShopLists(list, first, second);
        EXPECT_EQ(first.GetCount(), 2);
        EXPECT_EQ(second.GetCount(), 1);
    });
    // List 53 has one count and a price in its item, and that price must reach the wrapper as its
    // unit price.
    Wire wares = DataList(53).U8(1);
    wares.Kind15(4, 6, 1000);
    DecodeList<SUIList53>(wares, [](const SUIList53& list, int) {
        CHongShopItemList items;
        BuildHongShopList(list, items);
        ASSERT_EQ(items.GetCount(), 1);
        EXPECT_EQ(items.GetAt(0)->GetUnitPrice(), 1000);
    });
}

TEST(ShopLists, BelongingsClaimsGetTheirPlaceAsClaimFlag)
{
    Wire m = DataList(68).U8(1).U8(4);
    m.Kind15(1, 2);
    // Claim writes the same bytes each time apart from the key, so different claim flags can only
    // come from the place in the list.
    m.Claim(2).Claim(3).Kind15(4, 1).Claim(5);
    DecodeList<SUIList68>(m, [](const SUIList68& list, int) {
        CHaveItemList items, claims;
        BuildHaveItemLists(list, items, claims);
        ASSERT_EQ(items.GetCount(), 1);
        ASSERT_EQ(claims.GetCount(), 4);
        // Another kind of item among the claims is kept as it came.
        EXPECT_EQ(claims.GetAt(2)->GetItemId(), 1500001);
        // Place 2 is held by the kind 15 item, which still uses up a number: the last claim gets
        // flag 3, not 2.
        const int places[3] = {0, 1, 3};
        for (int i : places) {
            const auto* claim = dynamic_cast<const CShipClaim*>(claims.GetAt(i));
            ASSERT_NE(claim, nullptr);
            EXPECT_EQ(claim->GetClaimFlag(), i);
            EXPECT_EQ(claim->GetShipName(), CString(u"Aurora"));
        }
    });
}

TEST(ShopLists, BazaarListsAndAnEmptyWatchList)
{
    // The counts 1, 1 and 2 split the four items that follow into three lists, in wire order. Only
    // the item of the first list carries a price.
    Wire m = DataList(75).U8(1).U8(1).U8(2);
    m.Kind15(1, 1, 5).Kind15(2, 1).Kind15(3, 1).Kind15(4, 1);
    DecodeList<SUIList75>(m, [](const SUIList75& list, int) {
        CBazaarItemList lists[3];
        BuildBazaarLists(list, lists);
        EXPECT_EQ(lists[0].GetCount(), 1);
        EXPECT_EQ(lists[1].GetCount(), 1);
        EXPECT_EQ(lists[2].GetCount(), 2);
    });
    // The return value tells whether the list has items: a count of 0 answers false and leaves the
    // list empty, and a single item answers true.
    DecodeList<SUIList76>(DataList(76).U32(9).U8(0), [](const SUIList76& list, int) {
        CBazaarItemList items;
        EXPECT_FALSE(BuildBazaarList(list, items));
        EXPECT_TRUE(items.IsEmpty());
    });
    Wire one = DataList(76).U32(9).U8(1);
    one.Kind15(6, 3, 70);
    DecodeList<SUIList76>(one, [](const SUIList76& list, int) {
        CBazaarItemList items;
        EXPECT_TRUE(BuildBazaarList(list, items));
        EXPECT_EQ(items.GetCount(), 1);
    });
}

// ---- Window records -------------------------------------------------------------

TEST(ShopLists, KeyListRecordListsTheFirstN)
{
    // The byte after the keys is N, the number of leading keys that are listed. With five keys and
    // N = 2 the states are 1, 1, 0, 0, 0, and keys beyond N are still added to the array.
    Wire m = WindowRecord(3).U8(5);
    for (DWORD k = 1; k <= 5; ++k) m.Key(k);
    m.U8(2);
    DecodeRecord<SDataList3>(m, [](const SDataList3& record) {
        CIndexPackArray keys;
        BuildPresentKeyList(record, keys);
        ASSERT_EQ(keys.GetSize(), 5);
        const DWORD states[5] = {1, 1, 0, 0, 0};
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(keys[i].m_dwState, states[i]);
            EXPECT_EQ(keys[i].m_key, CItemID(DWORD(i + 1), 0, 0));
        }
    });
}

TEST(ShopLists, QuestGiveItemRecordTakesKeysOnly)
{
    Wire m = WindowRecord(27).U16(0x1234).U8(9).U8(2).Key(5).Key(6).U8(3);
    DecodeRecord<SDataList27>(m, [](const SDataList27& record) {
        CQuestGiveItemData data;
        EXPECT_TRUE(BuildQuestGiveItemData(record, data));
        EXPECT_EQ(data.GetValue1(), 0x1234);
        EXPECT_EQ(data.GetValue2(), 9);
        ASSERT_EQ(data.GetItems().GetSize(), 2);
        EXPECT_EQ(data.GetItems()[1].GetKey(), CItemID(6, 0, 0));
        // The record sends a key per item and nothing else, so the item id stays 0.
        EXPECT_EQ(data.GetItems()[1].GetItemId(), 0);
    });
    // With a key count of 0 the builder answers false.
    DecodeRecord<SDataList27>(WindowRecord(27).U16(1).U8(0).U8(0).U8(0), [](const SDataList27& record) {
        CQuestGiveItemData data;
        EXPECT_FALSE(BuildQuestGiveItemData(record, data));
    });
}

TEST(ShopLists, SafeBoxRecordValuesMoneyAndOpenerValue)
{
    Wire m = WindowRecord(39).U32(0x1234AB).U32(5000).U8(3).U8(4);
    m.U8(1).Key(1).U8(2).Key(2).Key(3).U8(5).U8(6);
    DecodeRecord<SDataList39>(m, [](const SDataList39& record) {
        CSDBoxData data;
        LONG money = 0;
        // The 11 returned equals the sum of the record's two closing bytes, 5 and 6.
        EXPECT_EQ(BuildSDBoxData(record, data, money), 11);
        EXPECT_EQ(money, 5000);
        // The two bytes after the money land crosswise: the first, 3, is value 2 and the second,
        // 4, is value 1. Value 3 is the low byte of the leading number, so 0x1234AB gives 0xAB.
        EXPECT_EQ(data.GetValue1(), 4);
        EXPECT_EQ(data.GetValue2(), 3u);
        EXPECT_EQ(data.GetValue3(), 0xAB);
        ASSERT_EQ(data.GetBoxItems().GetSize(), 1);
        ASSERT_EQ(data.GetHaveItems().GetSize(), 2);
        EXPECT_EQ(data.GetHaveItems()[1].GetKey(), CItemID(3, 0, 0));
        EXPECT_EQ(data.GetHaveItems()[1].IsSelectable(), 1u);
    });
}

TEST(ShopLists, CompanyShopBuyRecordWithTheSixEquipmentBlock)
{
    // The fields have different widths and several parts are led by their own count: two pairs of
    // id and quantity, one plain id, then three keys with N = 1. A field written with the wrong
    // width would shift everything after it.
    Wire m = WindowRecord(53).U32(700).U16(2).U16(3).U16(4);
    m.U8(2).U32(1400001).U16(6).U32(1600001).U16(1);
    m.U8(1).U32(55);
    m.U8(3).Key(1).Key(2).Key(3).U8(1).U16(0x77);
    // Mask 0x02: one short equipment record for the second slot.
    m.U8(0x02).U32(200003).U8(1).U8(2).U8(3).U8(4).U8(5).U8(6).U16(7).U8(8).U32(9).U8(10);
    m.U16(5).U8(0xFF).U16(0).U8(3).U16(7).U8(2);
    DecodeRecord<SDataList53>(m, [](const SDataList53& record) {
        CHongShopBuyData data;
        // The 123 is a marker. Bit 0 of the mask is clear, so the builder must not touch the first
        // slot, and the marker has to survive; bit 1 fills the second slot.
        data.GetEquipData()[0].m_nItemId = 123;  // an absent record stays as it was
        LONG money = 0;
        BuildHongShopBuyData(record, data, money);
        EXPECT_EQ(money, 700);
        EXPECT_EQ(data.GetValue1(), 0x77);
        EXPECT_EQ(data.GetValue2(), 2);
        EXPECT_EQ(data.GetValue4(), 4);
        EXPECT_EQ(data.GetPairCount(), 2);
        EXPECT_EQ(data.GetItemCounts().GetNumOf(1400001), 6);
        ASSERT_EQ(data.GetIdList().GetSize(), 1);
        EXPECT_EQ(data.GetIdList()[0], 55);
        ASSERT_EQ(data.GetPackList().GetSize(), 3);
        EXPECT_EQ(data.GetPackList()[0].m_dwState, 1u);
        EXPECT_EQ(data.GetPackList()[1].m_dwState, 0u);
        EXPECT_EQ(data.GetEquipData()[0].m_nItemId, 123);
        const CEquipData& e = data.GetEquipData()[1];
        EXPECT_EQ(e.m_nItemId, 200003);
        // Neither 128 nor the price of -1 is on the wire; the builder supplies both for a short
        // record.
        EXPECT_EQ(e.m_byAttr1, 128);
        EXPECT_EQ(e.m_llUnitPrice, -1);
        // The fixture numbers the fields after the item id from 1 to 10 in wire order, so two
        // swapped fields show up here as wrong numbers.
        EXPECT_EQ(e.m_byAttr2, 1);
        EXPECT_EQ(e.m_dwAttr3, 2u);
        EXPECT_EQ(e.m_byAttr4, 3);
        EXPECT_EQ(e.m_dwAttr5, 4u);
        EXPECT_EQ(e.m_dwAttr6, 5u);
        EXPECT_EQ(e.m_bySubValue, 6);
        EXPECT_EQ(e.m_wAttr7, 7);
        EXPECT_EQ(e.m_byAttr8, 8);
        EXPECT_EQ(e.m_dwAttr9, 9u);
        EXPECT_EQ(e.m_byAttr10, 10);
        // Skill ids 5, 0, 7: two entries, the values sign-extended.
        ASSERT_EQ(e.m_skills.GetSize(), 2);
        // The pair with id 0 is dropped although its value is 3, and id 7 moves up to index 1. The
        // byte 0xFF is read as -1 and so becomes the level 0xFFFFFFFF, while 2 stays 2.
        EXPECT_EQ(e.m_skills[0].m_dwSkillId, 5u);
        EXPECT_EQ(e.m_skills[0].m_dwLevel, 0xFFFFFFFFu);
        EXPECT_EQ(e.m_skills[1].m_dwSkillId, 7u);
        EXPECT_EQ(e.m_skills[1].m_dwLevel, 2u);
    });
}

TEST(ShopLists, CompanyShopExhibitRecordMergesEqualCountableItems)
{
    Wire m = WindowRecord(54).U32(11).U32(2500).U32(0).U16(1).U16(2).U16(3);
    // All three counts come before the data: two items, two keys for the first list and one for
    // the second. The two N bytes follow the last key, 1 for the first list and 0 for the second.
    m.U8(2).U8(2).U8(1);
    m.Kind15(1, 3, 100).Kind15(2, 4, 100);
    m.Key(5).Key(6).Key(7).U8(1).U8(0);
    DecodeRecord<SDataList54>(m, [](const SDataList54& record) {
        CHongShopExhibitData data;
        LONG money = 0;
        BuildHongShopExhibitData(record, data, money);
        EXPECT_EQ(money, 2500);
        EXPECT_EQ(data.GetValue1(), 11);
        EXPECT_EQ(data.GetLastValue(), 0u);
        EXPECT_EQ(data.GetValue3(), 2);
        // The two items have the same id and price but different keys, and still become one entry
        // of 3 + 4 = 7. The data list of the same number keeps such items apart.
        ASSERT_EQ(data.GetItemList().GetCount(), 1);
        EXPECT_EQ(data.GetItemList().GetAt(0)->GetCount(), 7);
        ASSERT_EQ(data.GetFirstKeyList().GetSize(), 2);
        EXPECT_EQ(data.GetFirstKeyList()[0].m_dwState, 1u);
        EXPECT_EQ(data.GetFirstKeyList()[1].m_dwState, 0u);
        ASSERT_EQ(data.GetSecondKeyList().GetSize(), 1);
        EXPECT_EQ(data.GetSecondKeyList()[0].m_dwState, 0u);
    });
}

TEST(ShopLists, BelongingsRecordFieldByField)
{
    Wire m = WindowRecord(68).U32(1).U32(8800);
    m.U8(3).Key(1).Key(2).Key(3);
    m.U8(2).U8(40).U8(41);
    // These are the N of the three keys and the N of the two bytes, so two keys and one byte get
    // state 1.
    m.U8(2).U8(1);
    m.U8(1).U32(4).U32(0).U32(0).U32(1400001).U16(0xFFFE);
    m.U8(17).U8(1).U32(5).U32(0).U32(0).U32(1600001).U16(30).U16(12);
    DecodeRecord<SDataList68>(m, [](const SDataList68& record) {
        CBelongingsData data;
        BuildBelongingsData(record, data);
        EXPECT_EQ(data.GetValue4(), 8800);
        EXPECT_EQ(data.GetValue3(), 17);
        // No field of the fixture holds 50: it is the default capacity, which the builder leaves
        // alone.
        EXPECT_EQ(data.GetCapacity(), 50);
        EXPECT_EQ(data.GetValue1(), 0);
        // The keys go to pack list 1 and the bytes to pack list 2; list 0 gets nothing from this
        // record.
        EXPECT_TRUE(data.GetPackList(0).IsEmpty());
        const CIndexPackArray& keys = data.GetPackList(1);
        ASSERT_EQ(keys.GetSize(), 3);
        EXPECT_EQ(keys[1].m_dwState, 1u);
        EXPECT_EQ(keys[2].m_dwState, 0u);
        const CIndexPackArray& bytes = data.GetPackList(2);
        ASSERT_EQ(bytes.GetSize(), 2);
        EXPECT_EQ(bytes[0].m_dwValue, 40u);
        EXPECT_EQ(bytes[0].m_dwState, 1u);
        EXPECT_EQ(bytes[1].m_dwValue, 41u);
        EXPECT_EQ(bytes[1].m_dwState, 0u);
        ASSERT_EQ(data.GetBagItems(0).GetSize(), 1);
        EXPECT_EQ(data.GetBagItems(0)[0].GetItemId(), 1400001);
        EXPECT_EQ(data.GetBagItems(0)[0].GetItemKey(), CItemID(4, 0, 0));
        // The quantity field is a signed 16-bit number, so 0xFFFE comes out as -2.
        EXPECT_EQ(data.GetBagItems(0)[0].GetValue(), -2);
        ASSERT_EQ(data.GetBagItems(1).GetSize(), 1);
        EXPECT_EQ(data.GetBagItems(1)[0].GetValue(), 30);
        EXPECT_EQ(data.GetBagItems(1)[0].GetCount(), 12);
    });
    // A record that ends after its two bytes builds no bag items.
    DecodeRecord<SDataList68>(WindowRecord(68).U32(1).U32(2).U8(0).U8(0).U8(0).U8(0), [](const SDataList68& record) {
        CBelongingsData data;
        BuildBelongingsData(record, data);
        EXPECT_TRUE(data.GetBagItems(0).IsEmpty());
        EXPECT_EQ(data.GetValue3(), 0);
    });
}

TEST(ShopLists, BazaarInfoAndWatchRecords)
{
    Wire info = WindowRecord(75).U8(6).U32(7).U32(880);
    // Each of the three key lists is led by its count, here 1, 2 and 0, and the three N bytes 1, 1
    // and 0 come together after the last list. The name is last, with its length in bytes.
    info.U8(1).Key(1).U8(2).Key(2).Key(3).U8(0).U8(1).U8(1).U8(0).Text("Harbour \xE5\xB8\x82");
    DecodeRecord<SDataList75>(info, [](const SDataList75& record) {
        CBazaarInfoData data;
        LONG money = 0;
        BuildBazaarInfoData(record, data, money);
        EXPECT_EQ(money, 880);
        EXPECT_EQ(data.GetValue1(), 6);
        EXPECT_EQ(data.GetValue2(), 7u);
        EXPECT_EQ(data.GetKeyList(0)[0].m_dwState, 1u);
        EXPECT_EQ(data.GetKeyList(1)[0].m_dwState, 1u);
        EXPECT_EQ(data.GetKeyList(1)[1].m_dwState, 0u);
        EXPECT_TRUE(data.GetKeyList(2).IsEmpty());
        // The name is UTF-8 on the wire: the three bytes E5 B8 82 must become the single character
        // U+5E02.
        EXPECT_EQ(data.GetName(), CString(u"Harbour \u5E02"));
    });
    Wire watch = WindowRecord(76).U32(3).U32(990).U16(1).U16(2).U16(3);
    // The message ends right after N, which is 2 here, so both keys have state 1.
    watch.U8(1).U32(1400001).U16(4).U8(0).U8(2).Key(8).Key(9).U8(2);
    DecodeRecord<SDataList76>(watch, [](const SDataList76& record) {
        CBazaarWatchData data;
        LONG money = 0;
        BuildBazaarWatchData(record, data, money);
        EXPECT_EQ(money, 990);
        EXPECT_EQ(data.GetValue1(), 3);
        EXPECT_EQ(data.GetValue4(), 3);
        EXPECT_EQ(data.GetPairCount(), 1);
        EXPECT_EQ(data.GetItemCounts().GetNumOf(1400001), 4);
        ASSERT_EQ(data.GetPackList().GetSize(), 2);
        EXPECT_EQ(data.GetPackList()[1].m_dwState, 1u);
        // No six-equipment block: the records keep their defaults.
        EXPECT_EQ(data.GetEquipData()[0].m_nItemId, 0);
    });
}
