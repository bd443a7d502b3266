// Trade messages: the item record reader by kind group, the answers of
// category 16, the notices of category 108 and the category-16 requests.
#include "battle_test_util.h"
#include "data/rulehelpers.h"
#include "net/protocol/notify_trade.h"

using battletest::Event;
using battletest::Join;

namespace {

// Item records of every kind group: the key (1, 2, 3), the flag byte and the
// item id, the group's fields and, for groups 0 and 1, value and slot.
const std::string kEquip =
    "00 00 00 01 00 00 00 02 00 00 00 03 01 00 01 86 A1 00 0A 01 02 03 04 05 06 07 08 "
    "00 00 00 09 0A 00 0B 0C 00 0D 0E 00 0F 10 00 00 00 11 12";
// The id 0x000AAE65 is 700005. After it come m_wA (1), the sub value (2) and m_byG (3), then the
// 32-bit value 4 and the slot 5.
const std::string kCannon = "00 00 00 01 00 00 00 02 00 00 00 03 00 00 0A AE 65 00 01 02 03 00 00 00 04 05";
// Id 600001 is in the same group as the cannon id, but its record has no m_byG byte: the value 4
// follows the sub value 2 directly, and the expected text shows 0 in that place.
const std::string kSail = "00 00 00 01 00 00 00 02 00 00 00 03 01 00 09 27 C1 00 01 02 00 00 00 04 05";
// Two 16-bit fields close the record, quantity 5 and average 6, with no value and slot behind
// them.
const std::string kGoods = "00 00 00 01 00 00 00 02 00 00 00 03 01 00 18 6A 01 00 05 00 06";
// The 16-bit m_wA (7) stands before the quantity (8) on the wire, while the printed text gives the
// quantity first.
const std::string kCountable = "00 00 00 01 00 00 00 02 00 00 00 03 01 00 16 E3 61 00 07 00 08";
// Two ship value bytes, a name behind a one-byte length (02, then AB), five 16-bit ship values and
// three ship bytes.
const std::string kClaim =
    "00 00 00 01 00 00 00 02 00 00 00 03 01 00 12 4F 81 01 02 02 41 42 "
    "00 01 00 02 00 03 00 04 00 05 06 07 08";
// Printed by the same branch of Item as the claim, yet the record differs: id 1300001 is followed
// by a single 16-bit value, which lands in m_wA.
const std::string kKind13 = "00 00 00 01 00 00 00 02 00 00 00 03 01 00 13 D6 21 00 09";
// Nothing follows the id, so the record is 17 bytes long: 12 of key, the flag and 4 of id.
const std::string kKind14 = "00 00 00 01 00 00 00 02 00 00 00 03 01 00 15 5D 24";

// Turns a record into text for comparison. The middle key word is not printed, so a mistake
// confined to it would go unnoticed. Records that carry no quantity are expected to show 1.
std::string Item(const SItemRecord& r)
{
    std::string s = Join(r.m_dwKey[0], r.m_dwKey[2], r.m_nItemID, int(r.m_byAvailable), "q", r.m_nQuantity);
    // The group decides which fields are printed, so text expectations depend on GetItemKindGroup
    // as well as on the reader.
    switch (GetItemKindGroup(r.m_nItemID)) {
    case 0:
        // Skill entry 1 is left out: kEquip holds 13 and 14 there and the text goes from 11 12 to
        // 15 16. A wrong entry size would still show, because it shifts what follows.
        return s + " " +
               Join(r.m_wA, int(r.m_byB), int(r.m_byC), int(r.m_byD), int(r.m_byE), int(r.m_byF), int(r.m_bySubValue),
                    int(r.m_byG), int(r.m_byH), r.m_dwI, int(r.m_byJ), r.m_wSkillID[0], int(r.m_bySkillValue[0]),
                    r.m_wSkillID[2], int(r.m_bySkillValue[2]), "v", r.m_nValue, int(r.m_bySlot));
    case 1: return s + " " + Join(r.m_wA, int(r.m_bySubValue), int(r.m_byG), "v", r.m_nValue, int(r.m_bySlot));
    case 2: return s + " avg " + std::to_string(r.m_wAverage);
    case 3: return s + " a " + std::to_string(r.m_wA);
    default:
        // Brackets keep an empty name visible as []. Of the two ship arrays the first and last
        // elements are printed, which is enough to reveal a shifted read.
        return s + " " +
               Join(r.m_wA, int(r.m_byShipValue1), int(r.m_byShipValue2), "[" + std::string(r.m_szShipName) + "]",
                    r.m_wShipValue[0], r.m_wShipValue[4], int(r.m_byShipByte[0]), int(r.m_byShipByte[2]));
    }
}

// Used for 16/4 and 108/3, which both deliver an STradeContents. The three counts come first, then
// the records of the three lists in order, each in braces.
std::string Contents(const STradeContents& c)
{
    std::string s = Join(int(c.m_byCount[0]), int(c.m_byCount[1]), int(c.m_byCount[2]));
    for (int i = 0; i < c.m_byCount[0]; ++i) s += " {" + Item(c.m_list1[i]) + "}";
    for (int i = 0; i < c.m_byCount[1]; ++i) s += " {" + Item(c.m_list2[i]) + "}";
    for (int i = 0; i < c.m_byCount[2]; ++i) s += " {" + Item(c.m_list3[i]) + "}";
    return s;
}

// The pointer carries no type, so category and subtype alone choose the cast. A new subtype needs
// its branch here, or it prints as "?" for a notice and is read as an STradeReply in category 16.
std::string DescribeTrade(int category, int subtype, void* p)
{
    if (category == 16) {
        if (subtype == 4) return Contents(*static_cast<STradeContents*>(p));
        auto* r = static_cast<STradeReply*>(p);
        return Join(r->m_nSerial, r->m_nResult);
    }
    switch (subtype) {
    case 1: {
        auto* o = static_cast<CReplyNotifyObj*>(p);
        // GetID2 returns a pointer, hence the dereference. The message holds the id once, and both
        // accessors are expected to give it: 7 appears before and after the name.
        return Join(o->GetKind(), o->GetID(), battletest::Narrow(o->GetName()), *o->GetID2());
    }
    case 2: {
        auto* s = static_cast<STradeSummary*>(p);
        // The counts sit between two bars, so a summary with empty lists still reads unambiguously
        // as "| 0 0 0 |".
        std::string text = Join(s->m_nA, s->m_nB, s->m_wC, s->m_wD, s->m_wE, s->m_nF, s->m_wValue[0], s->m_wValue[3],
                                "|", int(s->m_byCount[0]), int(s->m_byCount[1]), int(s->m_byCount[2]), "|");
        for (int i = 0; i < s->m_byCount[0]; ++i)
            text += " " + Join(s->m_list1[i].m_dwValue[0], s->m_list1[i].m_dwValue[1], s->m_list1[i].m_dwValue[2]);
        // The letters b and c tell entries of the second and third lists from the triples of the
        // first.
        for (int i = 0; i < s->m_byCount[1]; ++i) text += " " + Join("b", s->m_list2[i].m_dwValue[0]);
        for (int i = 0; i < s->m_byCount[2]; ++i) text += " " + Join("c", s->m_list3[i]);
        return text + " | " + Join(int(s->m_byValue[0]), int(s->m_byValue[1]), int(s->m_byValue[2]));
    }
    case 3: return Contents(*static_cast<STradeContents*>(p));
    case 5:
    // Read as a signed LONG, so FF FF FF FF prints -1 and 00 00 01 00 prints 256.
    case 6: return "value " + std::to_string(*static_cast<LONG*>(p));
    case 10: return "byte " + std::to_string(*static_cast<BYTE*>(p));
    case 11: {
        auto* s = static_cast<STradeState*>(p);
        std::string text = std::to_string(s->m_nValue);
        // Every element of m_side is printed, filled or not. A side shows the first and last of
        // its arrays, its entry count and then that many entries.
        for (const auto& side : s->m_side) {
            text += " | " + Join(side.m_nValue, side.m_wValue[0], side.m_wValue[2], int(side.m_byValue[0]),
                                 int(side.m_byValue[2]), int(side.m_byCount));
            for (int i = 0; i < side.m_byCount; ++i)
                text += " " + Join(side.m_entries[i].m_nValue, side.m_entries[i].m_wValue);
        }
        text += " | " + Join(s->m_nValue2, s->m_wValue[0], s->m_wValue[3], int(s->m_byCount));
        for (int i = 0; i < s->m_byCount; ++i) text += " {" + Item(s->m_items[i]) + "}";
        return text;
    }
    default: return "?";
    }
}

class TradeDecoderTest : public battletest::DecoderTest {
protected:
    TradeDecoderTest() : DecoderTest(DescribeTrade) {}
};

// Follows kEquip: key words 1 and 3, id 100001 (0x186A1), flag 1, default quantity, then the
// fields in wire order. 0x11 and 0x12 at the end become value 17 and slot 18.
const char kEquipText[] = "1 3 100001 1 q 1 10 1 2 3 4 5 6 7 8 9 10 11 12 15 16 v 17 18";
const char kCannonText[] = "1 3 700005 0 q 1 1 2 3 v 4 5";

TEST(TradeItemRecords, EachKindGroupReadsItsFields)
{
    struct Case {
        std::string hex;
        std::string text;
    } cases[] = {
        {kEquip, kEquipText},
        {kCannon, kCannonText},
        {kSail, "1 3 600001 1 q 1 1 2 0 v 4 5"},
        {kGoods, "1 3 1600001 1 q 5 avg 6"},
        {kCountable, "1 3 1500001 1 q 8 a 7"},
        {kClaim, "1 3 1200001 1 q 1 0 1 2 [AB] 1 5 6 8"},
        {kKind13, "1 3 1300001 1 q 1 9 0 0 [] 0 0 0 0"},
        {kKind14, "1 3 1400100 1 q 1 0 0 0 [] 0 0 0 0"},
    };
    for (const Case& c : cases) {
        const testsupport::Bytes b = testsupport::Hex(c.hex);
        // A new record per case keeps fields read for one kind out of the text of the next; the
        // expected zeros and the quantity of 1 depend on that.
        SItemRecord r;
        // The reader returns the number of bytes it used. Equality with the whole size shows that
        // the record's length was judged correctly for its kind.
        EXPECT_EQ(ReadItemRecordList(b.data(), int(b.size()), &r, 1), int(b.size())) << c.text;
        EXPECT_EQ(Item(r), c.text);
        // One byte short fails and reports the read's code.
        SItemRecord cut;
        EXPECT_LT(ReadItemRecordList(b.data(), int(b.size()) - 1, &cut, 1), 0) << c.text;
    }
    // A goods record is followed at once by the next record.
    const testsupport::Bytes two = testsupport::Hex(kGoods + " " + kCannon);
    // If value and slot were read after the goods record, the second record would start five bytes
    // late and its text would not match.
    SItemRecord records[2];
    EXPECT_EQ(ReadItemRecordList(two.data(), int(two.size()), records, 2), int(two.size()));
    EXPECT_EQ(Item(records[1]), kCannonText);
    // The kind looks like the id divided by 100000, as in 1300001 for kind 13. Integer division
    // truncates toward zero, so -1 gives kind 0 and thus group 0, while -100000 gives -1 and ends
    // in group 4.
    EXPECT_EQ(GetItemKindGroup(-1), 0);
    EXPECT_EQ(GetItemKindGroup(-100000), 4);
    EXPECT_EQ(GetItemKindGroup(2100001), 3);
}

TEST_F(TradeDecoderTest, AnswersOfCategory16)
{
    // Category 0x10, subtype 4, serial 5, result 1 and the counts 2, 1, 1. The equipment and
    // cannon records fill the first list, the claim the second and the goods the third.
    const std::string contents = "10 04 00 05 00 01 02 01 01 " + kEquip + " " + kCannon + " " + kClaim + " " + kGoods;
    // The count 0x33 is 51. One record follows, but the count alone already makes the message
    // malformed.
    const std::string tooMany = "10 04 00 05 00 01 33 00 00 " + kEquip;
    // A case gives its name, the message, the expected return and the events. An event starts with
    // 4 for result 1 and 5 for another result, then category, subtype, result and text. In the cut
    // contents, 30 characters of hex are 10 bytes, so the record ends inside its third key word.
    Run({
        {"reply", "10 01 00 05 00 01", 0, {{4, 16, 1, 1, "5 1"}}},
        {"reply refused", "10 08 00 06 00 02", 0, {{5, 16, 8, 2, "6 2"}}},
        {"16/3 is consumed silently", "10 03 00 05 00 01", 0, {}},
        {"contents",
         contents.c_str(),
         0,
         {{4, 16, 4, 1,
           std::string("2 1 1 {") + kEquipText + "} {" + kCannonText +
               "} {1 3 1200001 1 q 1 0 1 2 [AB] 1 5 6 8} {1 3 1600001 1 q 5 avg 6}"}}},
        {"contents: 51 records are malformed", tooMany.c_str(), -2, {}},
        {"contents: four in the third list are malformed", "10 04 00 05 00 01 00 00 04", -2, {}},
        {"contents cut inside a record", ("10 04 00 05 00 01 01 00 00 " + kEquip.substr(0, 30)).c_str(), -2, {}},
        {"subtype 0", "10 00 00 05 00 01", -1, {}},
        {"subtype 9", "10 09 00 05 00 01", -1, {}},
        {"cut short", "10 02 00 05", -2, {}},
    });
}

TEST_F(TradeDecoderTest, NoticesOfCategory108)
{
    // Runs up to the four 16-bit values. The cases append three 16-bit counts, of which the low
    // byte is used: 0x0102 reads two records, 0x0300 none and 0x0133 is refused as 51.
    const std::string summaryHead =
        "6C 02 00 00 00 01 00 00 00 02 00 03 00 04 00 05 00 00 00 06 00 07 00 08 00 09 00 0A ";
    // A leading value, then two sides: the first has one entry (9, 10), the second none. Value 18,
    // four 16-bit values and the item count 2 precede the two records.
    const std::string state =
        "6C 0B 00 00 00 01 "
        "00 00 00 02 00 03 00 04 00 05 06 07 08 01 00 00 00 09 00 0A "
        "00 00 00 0B 00 0C 00 0D 00 0E 0F 10 11 00 "
        "00 00 00 12 00 13 00 14 00 15 00 16 02 " +
        kCountable + " " + kCannon;
    // Notices carry no result, so the fourth event field is 0. Messages joined in place are
    // temporaries: their c_str() pointers last until this call ends, and must not be moved into a
    // longer-lived table. An overlong name returns -46, unlike the -2 of the other malformed
    // messages.
    Run({
        {"request from a player", "6C 01 00 00 00 07 03 41 42 43", 0, {{4, 108, 1, 0, "1 7 ABC 7"}}},
        {"summary: count 0x0102 reads two records",
         (summaryHead + "01 02 00 00 00 01 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 05 00 00 00 06 "
                        "00 00 00 07 0B 0C 0D")
             .c_str(),
         0,
         {{4, 108, 2, 0, "1 2 3 4 5 6 7 10 | 2 0 1 | 1 2 3 4 5 6 c 7 | 11 12 13"}}},
        {"summary: count 0x0300 reads none",
         (summaryHead + "03 00 00 00 00 00 0B 0C 0D").c_str(),
         0,
         {{4, 108, 2, 0, "1 2 3 4 5 6 7 10 | 0 0 0 | | 11 12 13"}}},
        {"summary: 51 records are malformed", (summaryHead + "01 33 00 00 00 00").c_str(), -2, {}},
        {"summary: 16 in the second list are malformed", (summaryHead + "00 00 00 10 00 00").c_str(), -2, {}},
        {"contents", ("6C 03 01 00 00 " + kSail).c_str(), 0, {{4, 108, 3, 0, "1 0 0 {1 3 600001 1 q 1 1 2 0 v 4 5}"}}},
        {"value 5", "6C 05 00 00 01 00", 0, {{4, 108, 5, 0, "value 256"}}},
        {"value 6", "6C 06 FF FF FF FF", 0, {{4, 108, 6, 0, "value -1"}}},
        {"no object", "6C 09", 0, {{4, 108, 9, 0, ""}}},
        {"byte", "6C 0A 07", 0, {{4, 108, 10, 0, "byte 7"}}},
        {"state",
         state.c_str(),
         0,
         {{4, 108, 11, 0,
           "1 | 2 3 5 6 8 1 9 10 | 11 12 14 15 17 0 | 18 19 22 2 {1 3 1500001 1 q 8 a 7} {" + std::string(kCannonText) +
               "}"}}},
        {"state: eleven side entries are malformed",
         "6C 0B 00 00 00 01 00 00 00 02 00 03 00 04 00 05 06 07 08 0B",
         -2,
         {}},
        {"state: ten items are malformed",
         "6C 0B 00 00 00 01 00 00 00 02 00 03 00 04 00 05 06 07 08 00 00 00 00 0B 00 0C 00 0D 00 0E 0F 10 11 00 "
         "00 00 00 12 00 13 00 14 00 15 00 16 0A",
         -2,
         {}},
        {"subtype 4", "6C 04", -1, {}},
        {"subtype 7", "6C 07", -1, {}},
        {"subtype 8", "6C 08", -1, {}},
        {"subtype 12", "6C 0C", -1, {}},
        {"name of 64 bytes", "6C 01 00 00 00 07 40", -46, {}},
    });
}

using TradeRequestTest = battletest::RequestTest;

TEST_F(TradeRequestTest, RequestsAndTheirFamilies)
{
    const int a = sock.SendTradeRequest(0);
    ASSERT_GT(a, 0);
    const int b = sock.SendTradeAccept(0x01020304);
    const int c = sock.SendTradeRefuse(5);
    const int d = sock.SendTradeAction(2);
    // Actions 7 and 8 return 1 instead of their serial, so the serial is fetched separately,
    // before the next send changes it.
    EXPECT_EQ(sock.SendTradeAction(7), 1);
    const int e = sock.GetRequestSerial();
    EXPECT_EQ(sock.SendTradeAction(8), 1);
    const int f = sock.GetRequestSerial();
    // Action 3 is refused with 0 and leaves no message, which is why the batch below has six
    // entries.
    EXPECT_EQ(sock.SendTradeAction(3), 0);
    EXPECT_EQ(TakeBatch(), std::vector<std::string>({
                               "10 01 " + SerialHex(a) + " 00 00 00 00",
                               "10 03 " + SerialHex(b) + " 01 02 03 04",
                               "10 05 " + SerialHex(c) + " 00 00 00 05",
                               "10 02 " + SerialHex(d),
                               "10 07 " + SerialHex(e),
                               "10 08 " + SerialHex(f),
                           }));

    const DWORD triples[6] = {1, 2, 3, 4, 5, 6};
    const DWORD singles[1] = {7};
    // The second list starts at triples + 3, so the seven numbers appear in order behind the three
    // one-byte counts.
    const int g = sock.SendTradeContents(triples, 1, triples + 3, 1, singles, 1);
    ASSERT_GT(g, 0);
    EXPECT_EQ(TakeBatch(), std::vector<std::string>({"10 04 " + SerialHex(g) +
                                                     " 01 01 01 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00 04 "
                                                     "00 00 00 05 00 00 00 06 00 00 00 07"}));
    // 170 triples fit the 2048-byte message (7 + 2040 bytes); 171 do not.
    std::vector<DWORD> many(3 * 171, 9);
    // The 7 bytes are category, subtype, 16-bit serial and three counts; 170 triples of 12 bytes
    // bring the total to 2047.
    EXPECT_GT(sock.SendTradeContents(many.data(), 170, nullptr, 0, nullptr, 0), 0);
    // 171 triples would need 7 + 2052 = 2059 bytes.
    EXPECT_EQ(sock.SendTradeContents(many.data(), 171, nullptr, 0, nullptr, 0), 0);
    EXPECT_EQ(TakeBatch().size(), 0u);  // the 2047-byte message was written on its own
    // The vector holds 171 triples, so 256 must be refused before the data is read. That number
    // would not fit the one-byte count either.
    EXPECT_EQ(sock.SendTradeContents(many.data(), 256, nullptr, 0, nullptr, 0), 0);

    const WORD values[4] = {1, 2, 3, 4};
    const BYTE bytes[2] = {5, 6};
    CRySocket::STradeOfferEntry entry;
    entry.m_dwValue[0] = 7;
    entry.m_dwValue[1] = 8;
    entry.m_dwValue[2] = 9;
    entry.m_wValue = 10;
    // The offer returns 1, not a serial. The four values go out without a count, while the two
    // bytes and the single entry each stand behind one.
    EXPECT_EQ(sock.SendTradeOffer(0x11, values, bytes, 2, &entry, 1), 1);
    EXPECT_EQ(TakeBatch(), std::vector<std::string>({"10 06 " + SerialHex(sock.GetRequestSerial()) +
                                                     " 00 00 00 11 00 01 00 02 00 03 00 04 02 05 06 01 "
                                                     "00 00 00 07 00 00 00 08 00 00 00 09 00 0A"}));
}

}  // namespace
