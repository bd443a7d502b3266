// Answers of the user-interface requests (category 17), user-interface
// notifications (109) and user notifications (111) through the receive
// switch.
#include <string>

#include "net/protocol/notify_base.h"
#include "net/protocol/notify_chara.h"
#include "net/protocol/notify_datalist.h"
#include "net/protocol/notify_ui.h"
#include "protocol_fixture.h"

using prototest::Event;
using prototest::HexCase;
using prototest::Narrow;
using testsupport::Bytes;
using testsupport::Hex;

namespace {

// Byte fields become long before they are printed, so they appear as numbers and not as
// characters.
std::string N(long v) { return std::to_string(v); }

// Prints the fields of every kind with a label, whether the record carried them or not. A field
// filled by mistake therefore shows up next to the expected zeros.
std::string Item(const SItemRecord& r)
{
    return "[k" + N(r.m_dwKey[0]) + " p" + N(r.m_nPrice) + " id" + N(r.m_nItemID) + " av" + N(r.m_byAvailable) + " a" +
           N(r.m_wA) + " q" + N(r.m_nQuantity) + " avg" + N(r.m_wAverage) + " v" + N(r.m_nValue) + " s" +
           N(r.m_bySlot) + "]";
}

// Works for element types that wrap their record in m_item, which lets the keyed and the priced
// lists share it.
template <class T>
std::string Items(const T* list, int count)
{
    std::string s;
    for (int i = 0; i < count; ++i) s += Item(list[i].m_item);
    return s;
}

// The fields a test looks at of an answer's data.
std::string Data(int subtype, long value, const BYTE* d, int count)
{
    // Answers without data, such as failed ones or plain values, are told apart from an empty
    // list, which prints as [].
    if (!d) return "-";
    // For subtypes 3 and 4 the value is the code of the request, and for subtype 5 the kind of
    // list. It decides which structure the bytes hold, so a cast must match the layout the decoder
    // filled for that number.
    if (subtype == 3) {
        if (value == 4) {
            auto* r = reinterpret_cast<const SUIQueryGenre*>(d);
            std::string s = "a" + N(r->m_by1) + " b" + N(r->m_by2) + " n" + N(r->m_n3);
            // Three values are printed whatever m_n3 says, so unread ones appear as 0. With b
            // equal to 0 the answer ends after the number: n2 is followed by 0 0 0.
            for (int i = 0; i < 3; ++i) s += " " + N(r->m_wValue[i]);
            return s;
        }
        if (value == 52) return Narrow(*reinterpret_cast<const CString*>(d));
        if (value == 78) {
            auto* r = reinterpret_cast<const SUIQuery78*>(d);
            // The third of the leading numbers is printed, since the list begins right after it.
            return N(r->m_dw1[2]) + " " + Items(r->m_list2.m_items, r->m_list2.m_byCount);
        }
        if (value == 88) {
            auto* r = reinterpret_cast<const SUIQuery88*>(d);
            // The last number of the first key entry (9) comes at the end of the message, so it is
            // right only if the text, the two bytes and the array before it were read with the
            // correct lengths.
            return N(r->m_dw1) + " " + r->m_text3.m_szText + " b" + N(r->m_by4Size) + " a" + N(r->m_array5.m_dwCount) +
                   " k" + N(r->m_list7.m_byCount) + ":" + N(r->m_list7.m_items[0].m_dw[2]);
        }
    }
    if (subtype == 4) {
        if (value == 94) {
            auto* r = reinterpret_cast<const SUISubmit94*>(d);
            return N(r->m_dw1) + " " + N(r->m_n2) + " '" + r->m_text3.m_szText + "'";
        }
        if (value == 72) {
            auto* r = reinterpret_cast<const SUISubmit72*>(d);
            return "n" + N(r->m_nCount) + " " + N(r->m_entry[0].m_dw1) + " w" + N(r->m_w3[3]);
        }
        // Code 55 carries a single byte, read without a structure.
        if (value == 55) return N(*d);
    }
    if (subtype == 5) {
        switch (value) {
        // Kinds 3 and 9 share one element type. The length comes from the object's count, as the
        // data is a bare array.
        case 3:
        case 9: return "[" + Items(reinterpret_cast<const SKeyedItem*>(d), count) + "]";
        case 8: {
            auto* r = reinterpret_cast<const SUIList8*>(d);
            // The lists keep their own counts, and the bar shows where one ends. The object's
            // count covers both: one priced and one keyed item give n2.
            return Items(r->m_list1, r->m_byCount1) + "|" + Items(r->m_list2, r->m_byCount2);
        }
        case 16: {
            auto* r = reinterpret_cast<const SUIList16*>(d);
            const auto& g = r->m_list2.m_items[0];
            // The goods entry with low 1 and high 2 holds two values, 11 and 12. The third is
            // printed to show that it stayed 0.
            return N(r->m_list1.m_items[0].m_w2) + " goods" + N(g.m_byCount) + ":" + N(g.m_dwValue[0]) + "," +
                   N(g.m_dwValue[1]) + "," + N(g.m_dwValue[2]);
        }
        case 7: {
            auto* r = reinterpret_cast<const SUIListShip*>(d);
            // Picks the last element of each array, which is correct only if the fields before it
            // took their proper number of bytes.
            return N(r->m_by1) + " " + r->m_text3.m_szText + " " + N(r->m_dw6) + " " + N(r->m_w8[3]) + " " +
                   N(r->m_by12[3]);
        }
        case 64: {
            auto* r = reinterpret_cast<const SUIList64*>(d);
            // Also looks at the second element, to prove that it stays zero although the message
            // counts two. The data must have room for two elements when this runs.
            return N(r->m_dw1[1]) + " " + r->m_text2.m_szText + " second" + N(r[1].m_dw1[0]);
        }
        }
    }
    return "?";
}

std::string DescribeUi(int category, int subtype, void* p)
{
    // The void pointer is turned back into a CObject first, because dynamic_cast needs a class
    // type to start from.
    auto* o = static_cast<CObject*>(p);
    // The object's class decides, not the category: the data list of 109/5 arrives as the same
    // class as an answer of 17/5 and is printed here, with its subtype leading Data to the list
    // layouts.
    if (auto* x = dynamic_cast<CUIRecvObj*>(o))
        return "s" + N(x->GetSerial()) + " r" + N(x->GetResult()) + " v" + N(x->GetValue()) + " n" + N(x->GetCount()) +
               " " + Data(subtype, x->GetValue(), x->GetData(), x->GetCount());
    if (auto* x = dynamic_cast<CUserNotifyObj*>(o)) return "v" + N(x->GetValue()) + " '" + Narrow(x->GetText()) + "'";
    auto* x = dynamic_cast<CUINotifyObj*>(o);
    if (!x) return "?";
    std::string s =
        "s" + N(x->GetSerial()) + " t" + N(x->GetRecordType()) + " A" + N(x->GetValueA()) + " B" + N(x->GetValueB());
    // The record is untyped. Subtype and, for 109/3, the record type determine the casts below, so
    // a record must be read as the type that belongs to its number.
    void* rec = x->GetRecord();
    if (!rec) return s + " norec";
    // The entries are printed from the object's own count, so with count 0 the array is not
    // touched.
    if (category == 109 && (subtype == 1 || subtype == 2)) {
        auto* a = static_cast<CCharaDoActionNotifyObj*>(rec);
        s += " action" + N(a->m_dwState) + " value" + N(a->m_dwCharaID) + " [";
        for (DWORD i = 0; i < a->m_dwCount; ++i)
            s += N(a->GetEntries()[i].dwValue) + ":" + N(a->GetEntries()[i].nLevel) + " ";
        return s + "]";
    }
    if (subtype == 3) {
        switch (x->GetRecordType()) {
        case 2: {
            auto* r = static_cast<SDataList2*>(rec);
            return s + " rec " + N(r->m_by1) + "," + N(r->m_dw9);
        }
        case 53: {
            auto* r = static_cast<SDataList53*>(rec);
            // Slots 0 to 2 are printed regardless of the mask. With mask 0x05, bits 0 and 2 are
            // set and the ids read 101, 0, 103.
            return s + " w" + N(r->m_w7) + " mask" + N(r->m_block8.m_byPresence) + " slots" +
                   N(r->m_block8.m_slot[0].m_dw1) + "," + N(r->m_block8.m_slot[1].m_dw1) + "," +
                   N(r->m_block8.m_slot[2].m_dw1);
        }
        case 64: {
            auto* r = static_cast<SDataList64*>(rec);
            return s + " quests" + N(r->m_list1.m_byCount) + " flag" + N(r->m_nFlag);
        }
        case 85: {
            auto* r = static_cast<SDataList85*>(rec);
            return s + " n" + N(r->m_nCount) + " b" + N(r->m_by3);
        }
        case 86: {
            auto* r = static_cast<SDataList86*>(rec);
            // The flags byte tells which fields follow. With 0x04 a single 16-bit value arrives,
            // 0x1234, printed as 4660 for m_w3, while m_by2 and m_w8 stay 0.
            const auto& u = r->m_list2.m_items[0];
            return s + " n" + N(r->m_list2.m_byCount) + " flags" + N(u.m_byFlags) + " b" + N(u.m_by2) + " w" +
                   N(u.m_w3) + " w" + N(u.m_w8);
        }
        }
    }
    // Subtypes 31 and 32 use the same record.
    if (subtype == 31 || subtype == 32) {
        auto* r = static_cast<SUIFlagRecord*>(rec);
        return s + " w" + N(r->m_w1) + " " + N(r->m_by2[0]) + "," + N(r->m_by2[1]) + " " + N(r->m_w3) + " " +
               N(r->m_by4[0]) + "," + N(r->m_by4[1]) + " " + N(r->m_dw5) + " " + N(r->m_w6[0]) + "," + N(r->m_w6[1]);
    }
    if (subtype == 50) {
        auto* r = static_cast<SUISlotRecord*>(rec);
        s += " n" + N(r->m_wNumber) + " c" + N(r->m_byCount1) + "/" + N(r->m_byCount2) + " slots";
        // All slots of the record are printed; those the message did not fill appear as "0:".
        for (const auto& slot : r->m_slot) s += " " + N(slot.m_dwID) + ":" + slot.m_szText;
        return s + " e" + N(r->m_byE) + " v" + N(r->m_wValue[3]) + " p" + N(r->m_wPair1A[0]) + "," + N(r->m_wPair1B[0]);
    }
    return s + " rec";
}

class UIDecoderTest : public prototest::DecoderFixture<prototest::DescribingSink> {
protected:
    UIDecoderTest() : DecoderFixture(DescribeUi) {}
    void Run(const HexCase* cases, std::size_t n)
    {
        // The cases hold hex text, which is turned into bytes here before the message goes through
        // the decoder.
        for (std::size_t i = 0; i < n; ++i)
            Check(cases[i].name, Hex(cases[i].message), cases[i].result, cases[i].events);
    }
};

// Item records: a goods item (kind 16: quantity and average, no value/slot
// pair) and an equipment item (kind 1: the group-0 fields, value and slot).
const std::string kGoodsKeyed = "00 00 00 01 00 00 00 02 00 00 00 03 01 00 18 6A 00 00 05 00 06";
// Key 4 5 6, flag 0 and id 100001, then the equipment fields. The last five bytes are the value
// 0x2A (42) and the slot 3.
const std::string kEquipKeyed =
    "00 00 00 04 00 00 00 05 00 00 00 06 00 00 01 86 A1 00 0A 01 02 03 04 05 06 07 08 "
    "00 00 00 09 0A 00 01 01 00 02 02 00 03 03 00 00 00 2A 03";
// The goods bytes end with quantity 5 and average 6, so v and s stay 0.
const std::string kGoodsKeyedText = "[k1 p0 id1600000 av1 a0 q5 avg6 v0 s0]";
const std::string kEquipKeyedText = "[k4 p0 id100001 av0 a10 q1 avg0 v42 s3]";

TEST_F(UIDecoderTest, AnswersOfCategory17)
{
    // Serial 5, result 1, kind 3 and two items. The goods item stands first on purpose of the
    // check: were a value and slot read for it, the equipment item would start five bytes late.
    const std::string list3 = "11 05 00 05 00 01 03 02 " + kGoodsKeyed + " " + kEquipKeyed;
    // Kind 8: a priced item of kind 13 (its 16-bit value), a keyed item of
    // kind 20 (the same).
    const std::string list8 =
        "11 05 00 05 00 01 08 01 01 00 00 00 64 01 00 13 D6 20 00 2A 00 00 00 07 00 00 00 08 00 00 00 09 00 00 1E 84 "
        "81 00 2B";
    // An unknown code or kind returns 0 without an event, unlike an unknown subtype (-1) or
    // malformed data (-2). Result 3 still gives the kind, but its count byte 02 is not followed
    // up. Limits are tested one step beyond: 0x33 is 51, 0x07D1 is 2001, 0x15 is 21. In code 72
    // the count FF is -1: no entries, yet the four 16-bit values are still read.
    const HexCase cases[] = {
        {"17/1 value", "11 01 00 05 00 01 00 07", 0, {{4, 17, 1, 1, "s5 r1 v7 n0 -"}}},
        {"17/31 0xFFFF carries -1", "11 1F 00 05 00 01 FF FF", 0, {{4, 17, 31, 1, "s5 r1 v-1 n0 -"}}},
        {"17/2 failed result", "11 02 00 05 00 03 00 02", 0, {{5, 17, 2, 3, "s5 r3 v2 n0 -"}}},
        {"17/21 nothing more", "11 15 00 05 00 01", 0, {{4, 17, 21, 1, "s5 r1 v0 n0 -"}}},
        {"17/5 result 3 carries the kind and no list", "11 05 00 05 00 03 09 02", 0, {{5, 17, 5, 3, "s5 r3 v9 n0 -"}}},
        {"17/5 kind 9 count 0", "11 05 00 05 00 01 09 00", 0, {{4, 17, 5, 1, "s5 r1 v9 n0 []"}}},
        {"17/5 kind 3 goods item has no value/slot pair",
         list3.c_str(),
         0,
         {{4, 17, 5, 1, "s5 r1 v3 n2 [" + kGoodsKeyedText + kEquipKeyedText + "]"}}},
        {"17/5 kind 8 priced and keyed lists",
         list8.c_str(),
         0,
         {{4, 17, 5, 1,
           "s5 r1 v8 n2 [k0 p100 id1300000 av1 a42 q1 avg0 v0 s0]|[k7 p0 id2000001 av0 a43 q1 avg0 v0 s0]"}}},
        {"17/5 kind 16 goods low 1 high 2",
         "11 05 00 05 00 01 10 01 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00 04 00 "
         "63 01 07 00 00 00 01 01 02 00 00 00 02 00 00 00 03 00 00 00 0B 00 00 00 0C",
         0,
         {{4, 17, 5, 1, "s5 r1 v16 n2 99 goods2:11,12,0"}}},
        {"17/5 kind 7 ship entry",
         "11 05 00 05 00 01 07 01 01 02 02 68 69 03 00 00 00 09 00 01 00 02 00 03 00 04 "
         "00 00 00 00 00 00 00 00 01 02 03 04 00 00 00 00 00 00 00 00 00 00 00 00 05 06 07 08",
         0,
         {{4, 17, 5, 1, "s5 r1 v7 n1 1 hi 9 4 8"}}},
        {"17/5 kind 64 reads only the first element",
         "11 05 00 05 00 01 40 02 00 00 00 01 00 00 00 02 01 78",
         0,
         {{4, 17, 5, 1, "s5 r1 v64 n2 2 x second0"}}},
        {"17/5 unknown kind raises nothing", "11 05 00 05 00 01 63 00", 0, {}},
        {"17/3 code 4 values",
         "11 03 00 05 00 01 00 04 01 02 00 02 00 0A 00 0B",
         0,
         {{4, 17, 3, 1, "s5 r1 v4 n0 a1 b2 n2 10 11 0"}}},
        {"17/3 code 4 with b 0 carries no values",
         "11 03 00 05 00 01 00 04 01 00 00 02",
         0,
         {{4, 17, 3, 1, "s5 r1 v4 n0 a1 b0 n2 0 0 0"}}},
        {"17/3 code 52 text", "11 03 00 05 00 01 00 34 02 68 69", 0, {{4, 17, 3, 1, "s5 r1 v52 n0 hi"}}},
        {"17/3 code 78 plain item records",
         "11 03 00 05 00 01 00 4E 00 00 00 01 00 00 00 02 00 00 00 03 01 01 00 18 6A "
         "00 00 05 00 06",
         0,
         {{4, 17, 3, 1, "s5 r1 v78 n0 3 [k0 p0 id1600000 av1 a0 q5 avg6 v0 s0]"}}},
        {"17/3 code 88",
         "11 03 00 05 00 01 00 58 00 00 00 01 02 01 61 02 AA BB 01 00 00 00 05 03 04 01 00 00 00 07 00 00 "
         "00 08 00 00 00 09",
         0,
         {{4, 17, 3, 1, "s5 r1 v88 n0 1 a b2 a1 k1:9"}}},
        {"17/3 failed carries the code", "11 03 00 05 00 02 00 4E", 0, {{5, 17, 3, 2, "s5 r2 v78 n0 -"}}},
        {"17/3 unknown code raises nothing", "11 03 00 05 00 01 00 63", 0, {}},
        {"17/4 code 96 carries no data", "11 04 00 05 00 01 00 60", 0, {{4, 17, 4, 1, "s5 r1 v96 n0 -"}}},
        {"17/4 code 55", "11 04 00 05 00 01 00 37 05", 0, {{4, 17, 4, 1, "s5 r1 v55 n0 5"}}},
        {"17/4 code 94 negative count has no text",
         "11 04 00 05 00 01 00 5E 00 00 00 07 FF FF FF FF",
         0,
         {{4, 17, 4, 1, "s5 r1 v94 n0 7 -1 ''"}}},
        {"17/4 code 94 text",
         "11 04 00 05 00 01 00 5E 00 00 00 07 00 00 00 00 01 7A",
         0,
         {{4, 17, 4, 1, "s5 r1 v94 n0 7 0 'z'"}}},
        {"17/4 code 72 negative count has no entries",
         "11 04 00 05 00 01 00 48 FF 00 01 00 02 00 03 00 04",
         0,
         {{4, 17, 4, 1, "s5 r1 v72 n0 n-1 0 w4"}}},
        // Malformed: nothing raised.
        {"17/9 unknown subtype", "11 09 00 05 00 01", -1, {}},
        {"17/1 without value", "11 01 00 05 00 01", -2, {}},
        {"17/5 kind 8 count 51", "11 05 00 05 00 01 08 33 00", -2, {}},
        {"17/5 kind 16 goods range of four", "11 05 00 05 00 01 10 00 01 00 00 00 00 01 00 00 00 01 04", -2, {}},
        {"17/5 kind 3 list cut short",
         "11 05 00 05 00 01 03 02 00 00 00 01 00 00 00 02 00 00 00 03 01 00 18 6A 00 00 05 00 06",
         -2,
         {}},
        {"17/3 code 4 over 2000 values", "11 03 00 05 00 01 00 04 01 01 07 D1", -2, {}},
        {"17/3 code 78 with 21 items", "11 03 00 05 00 01 00 4E 00 00 00 01 00 00 00 02 00 00 00 03 15", -2, {}},
        {"17/4 code 72 with 16 entries", "11 04 00 05 00 01 00 48 10", -2, {}},
    };
    Run(cases, std::size(cases));
}

// A slot of the slot record: three coordinate pairs, id, value, byte, text.
std::string Slot(int id, const char* textHex)
{
    // An id other than 1 is written as 02. textHex must bring its own length byte, as in "01 61"
    // for the text a.
    return "00 00 00 01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 05 00 00 00 06 00 00 00 " +
           std::string(id == 1 ? "01" : "02") + " 00 00 00 09 07 " + textHex;
}

TEST_F(UIDecoderTest, NotificationsOfCategory109)
{
    // Ends with the slot count 1. The next byte, appended below, is the extra flag: 02 makes the
    // decoder read a second slot, 01 does not.
    const std::string head50 = "6D 32 00 0C 02 01 0A 03 00 00 04 05 06 01 ";
    // The leading 09 prints as e9, the last of the four values as v4 and the closing pair as
    // p11,12. These match only if the right number of slots was read before them.
    const std::string tail50 = " 09 00 01 00 02 00 03 00 04 00 0B 00 0C";
    const std::string two = head50 + "02 07 08 " + Slot(1, "01 61") + " " + Slot(2, "01 62") + tail50;
    const std::string one = head50 + "01 07 08 " + Slot(1, "01 61") + tail50;
    // Serial 7, A 5, B 8 and record type 2, then the record, whose last field is the 32-bit 9.
    const std::string type2 = "6D 03 00 07 05 00 00 00 08 00 02 01 00 01 00 02 00 03 00 04 05 00 06 07 00 00 00 09";
    const std::string head = "6D 03 00 07 05 00 00 00 08 ";
    // Type 0x35 is 53. The message stops after the 16-bit value 9, which is allowed and leaves the
    // block empty.
    const std::string shop53 = head + "00 35 00 00 00 01 00 02 00 03 00 04 00 00 00 08 00 09";
    // One slot of the block, led by a 32-bit id of which the argument is the low byte: "65" gives
    // 101 and "67" gives 103. The leading space lets it be appended directly.
    const auto equip = [](const char* id) {
        return std::string(" 00 00 00 ") + id + " 01 02 03 04 05 06 00 07 08 00 00 00 09 0A 00 0B 0C 00 0D 0E 00 0F 01";
    };
    // Mask 0x05 has two bits set, so exactly two slots follow; the slot for bit 1 takes no bytes.
    const std::string shop53Masked = shop53 + " 05" + equip("65") + equip("67");
    const std::string assistant86 = head + "00 56 00 00 00 01 01 04 12 34";
    const std::string quest64 = head + "00 40 00 00";
    const std::string recruit85 = head + "00 55 00 00 00 01 00 00 00 02 00";
    const std::string tooMany86 = head + "00 56 00 00 00 01 03 00 00 00";
    // The list announces two entries and the message ends after the first.
    const std::string cut53 = head + "00 35 00 00 00 01 00 02 00 03 00 04 02 00 00 00 05 00 06";
    // The mask announces slot 0, but the message ends two bytes after its id. Unlike a block that
    // is missing altogether, one that has begun must be complete.
    const std::string cutBlock53 = shop53 + " 01 00 00 00 65 01 02";
    // 109/3 fills serial, type, A and B; 109/4 carries just a type and B. For 109/2 with count 0
    // the expected text is action 2 and value 0, not the 3 and 9 of the message. Type 42 returns 0
    // and raises nothing, while type 44 raises an event without a record.
    const HexCase cases[] = {
        {"109/1 command list",
         "6D 01 03 00 00 00 09 02 00 0A 05 00 0B 06",
         0,
         {{4, 109, 1, 0, "s0 t0 A0 B0 action3 value9 [10:5 11:6 ]"}}},
        {"109/1 count 0 has no entries",
         "6D 01 03 00 00 00 09 00",
         0,
         {{4, 109, 1, 0, "s0 t0 A0 B0 action3 value9 []"}}},
        {"109/2 count 0 keeps action and value",
         "6D 02 03 00 00 00 09 00",
         0,
         {{4, 109, 2, 0, "s0 t0 A0 B0 action2 value0 []"}}},
        {"109/3 type 44 carries no record",
         "6D 03 00 07 05 00 00 00 08 00 2C",
         0,
         {{4, 109, 3, 0, "s7 t44 A5 B8 norec"}}},
        {"109/3 type 42 raises nothing", "6D 03 00 07 05 00 00 00 08 00 2A", 0, {}},
        {"109/3 type 2 record", type2.c_str(), 0, {{4, 109, 3, 0, "s7 t2 A5 B8 rec 1,9"}}},
        {"109/3 type 53 ending after its 16-bit value has no block",
         shop53.c_str(),
         0,
         {{4, 109, 3, 0, "s7 t53 A5 B8 w9 mask0 slots0,0,0"}}},
        {"109/3 type 53 mask 0x05 fills slots 0 and 2",
         shop53Masked.c_str(),
         0,
         {{4, 109, 3, 0, "s7 t53 A5 B8 w9 mask5 slots101,0,103"}}},
        {"109/3 type 86 flags 0x04 reads one 16-bit value",
         assistant86.c_str(),
         0,
         {{4, 109, 3, 0, "s7 t86 A5 B8 n1 flags4 b0 w4660 w0"}}},
        {"109/3 type 64 flag 0 ends there", quest64.c_str(), 0, {{4, 109, 3, 0, "s7 t64 A5 B8 quests0 flag0"}}},
        {"109/3 type 85 count 0 ends there", recruit85.c_str(), 0, {{4, 109, 3, 0, "s7 t85 A5 B8 n0 b0"}}},
        {"109/4 value", "6D 04 00 00 00 01 00 00 00 08 05", 0, {{4, 109, 4, 0, "s0 t5 A0 B8 norec"}}},
        {"109/31 flag record",
         "6D 1F 00 03 00 00 00 01 00 00 00 02 01 02 00 04 05 06 00 00 00 07 00 08 00 09",
         0,
         {{4, 109, 31, 0, "s0 t0 A0 B0 w3 1,2 4 5,6 7 8,9"}}},
        {"109/50 slot count 1 extra flag 2 reads two slots",
         two.c_str(),
         0,
         {{4, 109, 50, 0, "s0 t0 A0 B0 n12 c1/0 slots 1:a 2:b 0: e9 v4 p11,12"}}},
        {"109/50 slot count 1 extra flag 1 reads one slot",
         one.c_str(),
         0,
         {{4, 109, 50, 0, "s0 t0 A0 B0 n12 c1/0 slots 1:a 0: 0: e9 v4 p11,12"}}},
        {"109/5 data list with serial 0 and result 1", "6D 05 09 00", 0, {{4, 109, 5, 1, "s0 r1 v9 n0 []"}}},
        // Malformed: nothing raised.
        {"109/9 unknown subtype", "6D 09", -1, {}},
        {"109/1 list cut short", "6D 01 03 00 00 00 09 02 00 0A 05", -2, {}},
        {"109/3 type 2 record cut short", "6D 03 00 07 05 00 00 00 08 00 02 01 00 01", -2, {}},
        {"109/3 type 57 with 6 entries", "6D 03 00 07 05 00 00 00 08 00 39 06", -2, {}},
        {"109/3 type 86 with 3 updates", tooMany86.c_str(), -2, {}},
        {"109/3 type 53 list cut short", cut53.c_str(), -2, {}},
        {"109/3 type 53 block cut inside a slot", cutBlock53.c_str(), -2, {}},
        {"109/50 first count 5", "6D 32 00 0C 02 05", -2, {}},
        {"109/5 kind 53 count 151", "6D 05 35 97", -2, {}},
    };
    Run(cases, std::size(cases));
}

TEST_F(UIDecoderTest, UserNotificationsOfCategory111)
{
    // Length byte 0x40 followed by 64 letters, complete on the wire, so the refusal is due to the
    // length and not to missing bytes.
    const std::string text64 = "6F 05 40 " + [] {
        std::string s;
        for (int i = 0; i < 64; ++i) s += "61 ";
        return s;
    }();
    // FF FF FE 0C is -500 as a signed 32-bit number. Subtype 0xC8 is 200, or -56 as a signed byte,
    // and is refused like the unknown subtype 8. Value and text exclude each other here: the one
    // that is not sent prints as 0 or as an empty text.
    const HexCase cases[] = {
        {"111/1 value", "6F 01 00 00 00 05", 0, {{4, 111, 1, 0, "v5 ''"}}},
        {"111/4 top bit set arrives negative", "6F 04 FF FF FE 0C", 0, {{4, 111, 4, 0, "v-500 ''"}}},
        {"111/2 empty text", "6F 02 00", 0, {{4, 111, 2, 0, "v0 ''"}}},
        {"111/5 text", "6F 05 02 68 69", 0, {{4, 111, 5, 0, "v0 'hi'"}}},
        // Malformed: nothing raised.
        {"111/8 unknown subtype", "6F 08 00 00 00 01", -1, {}},
        {"111/200 counts as signed", "6F C8 00 00 00 01", -1, {}},
        {"111/5 text of 64 bytes", text64.c_str(), -2, {}},
        {"111/3 value cut short", "6F 03 00 00", -2, {}},
    };
    Run(cases, std::size(cases));
}

}  // namespace
