// Data-list record readers: every list kind's wire widths, the conditional
// and reordered fields, the six-slot block and the bounds of the lists.
#include <cstring>
#include <memory>

#include "battle_test_util.h"
#include "net/protocol/notify_datalist.h"

using testsupport::Bytes;

namespace {

// A message body written field by field.
class Body {
public:
    Body& B(int v) { return Put(v, 1); }
    Body& W(int v) { return Put(v, 2); }
    Body& D(long long v) { return Put(v, 4); }
    // A counted text or block: a one-byte count up to 252, else 253 and a
    // 32-bit count.
    Body& T(const std::string& s)
    {
        if (s.size() <= 252)
            m_bytes.push_back(BYTE(s.size()));
        else
            B(253).D((long long)s.size());
        m_bytes.insert(m_bytes.end(), s.begin(), s.end());
        return *this;
    }
    // The marshalling layer's counted array of 32-bit or 16-bit values.
    Body& D32(std::initializer_list<long long> values)
    {
        m_bytes.push_back(BYTE(values.size()));
        for (long long v : values) D(v);
        return *this;
    }
    Body& D32N(int n, long long v)
    {
        m_bytes.push_back(BYTE(n));
        for (int i = 0; i < n; ++i) D(v);
        return *this;
    }
    Body& W16(std::initializer_list<int> values)
    {
        m_bytes.push_back(BYTE(values.size()));
        for (int v : values) W(v);
        return *this;
    }
    Body& Repeat(int n, const std::function<void(Body&)>& f)
    {
        for (int i = 0; i < n; ++i) f(*this);
        return *this;
    }
    const Bytes& bytes() const { return m_bytes; }

private:
    Body& Put(long long v, int width)
    {
        for (int i = width - 1; i >= 0; --i) m_bytes.push_back(BYTE(v >> (8 * i)));
        return *this;
    }
    Bytes m_bytes;
};

void Triple(Body& b) { b.D(1).D(2).D(3); }

// Reads a kind from a body into a zeroed record of the kind's size.
struct Reading {
    std::vector<BYTE> record;
    int result = 0;
    template <class R>
    const R& As() const
    {
        return *reinterpret_cast<const R*>(record.data());
    }
};

Reading ReadKind(int kind, const Bytes& body, int cut = 0)
{
    Reading r;
    r.record.assign(std::size_t(GetDataListRecordSize(kind)) + 1, 0);
    r.result = ReadDataListRecord(kind, body.data(), int(body.size()) - cut, r.record.data());
    return r;
}

// One complete record of every kind, lists holding one entry.
std::vector<std::pair<int, Body>> EveryKind()
{
    const auto bbbd = [](Body& b) { b.B(1).B(2).D(3); };
    std::vector<std::pair<int, Body>> k;
    k.push_back({1, Body().D(1).W(2).W(3).B(4).B(1).B(1).W(2).B(3).B(4)});
    k.push_back({2, Body().B(1).W(2).W(3).W(4).W(5).B(6).W(7).B(8).D(9)});
    k.push_back({3, Body().B(1).Repeat(1, Triple).B(2)});
    k.push_back({5, Body().D(1).B(1).B(2).B(3).B(4).B(5).D32({6, 7}).B(8).B(1).B(1).B(2).B(3).W(4)});
    k.push_back({6, Body().D(1).B(1).B(2).B(3).B(4).D32({5}).B(6)});
    k.push_back({7, Body().D(1).B(1).B(2).B(3).B(2).B(7).B(8).B(9)});
    k.push_back({8, Body().D(1).B(2).D32({100001}).D(4).B(5).B(1).Repeat(1, Triple).B(8).B(9)});
    k.push_back({9, Body().D(1).B(2).D(3).B(1).Repeat(1, Triple).B(5)});
    k.push_back({10, Body().D(1).D(2).B(1).B(2).B(3).B(4).B(5).B(6).B(1).B(7).W(1).W(2).W(3).W(4)});
    k.push_back({11, Body().D(1).D(2).D(3).D(4).W(5).W(6).B(7).B(8)});
    k.push_back({12, Body().D(1).B(2).W(3).W(4).W(5).D(6).B(7).B(8)
                         .Repeat(5, [](Body& b) { b.B(1).W(2).W(3).W(4).W(5); })
                         .W(1).W(2).W(3).W(4).W(5).W(6).W(7).W(8).W(9).W(10)});
    k.push_back({13, Body().Repeat(11, [](Body& b) { b.W(1); }).B(2).W(3).Repeat(5, [](Body& b) { b.W(4); }).B(5)});
    k.push_back({14, Body().D(1).W(2).W(3).B(4).W(5).W(6).W(7).B(8).Repeat(4, [](Body& b) { b.W(1).W(2); })});
    k.push_back({15, Body().B(1).B(2).B(3).W(4).B(1).B(5).B(6)});
    k.push_back({16, Body().D(1).Repeat(6, [](Body& b) { b.W(2); }).B(3).B(4).B(1).Repeat(1, Triple).B(5).B(1).B(6).B(7)});
    k.push_back({17, Body().D(1).Repeat(6, [](Body& b) { b.W(2); }).B(3).B(4).B(1).Repeat(1, Triple).B(5)});
    k.push_back({18, Body().B(1).D(1).D(2).B(3).W(4).B(1).D(5).D(6).B(7).W(8)});
    k.push_back({19, Body().D(1).B(2).D(3).D(4).D(5).B(0).B(6).D32({7}).B(1).Repeat(1, Triple).B(8).B(9)});
    k.push_back({20, Body().D(1).B(2).B(1).Repeat(1, Triple).B(4)});
    k.push_back({21, Body().W16({1, 2}).B(3).D(4).B(5)});
    k.push_back({22, Body().D(1).B(2).B(3).B(4).B(5).B(6).B(1)
                         .W(1).B(2).B(3).D(4).B(5).B(6).B(7).W(8).B(9).B(10).W(11).B(12).B(13).B(14).B(15).W(16).B(17)});
    k.push_back({23, Body().B(1).B(2).B(1).W(1).B(2).B(3).B(4).B(5).B(6).W(7).W(8).B(9)});
    k.push_back({24, Body().D(1).D(2)});
    k.push_back({25, Body().D(1).B(2).B(3).B(4).W(5).B(1)
                         .B(1).D(2).Repeat(10, [](Body& b) { b.W(3); }).W(4).W(5).B(6).B(7).B(8).B(9)});
    k.push_back({26, Body().T("name").B(2).D(3).T("text").B(5)});
    k.push_back({27, Body().W(1).B(2).B(1).Repeat(1, Triple).B(4)});
    k.push_back({28, Body().D(1).W(2).W(3).W(4).W(5).Repeat(16, [](Body& b) { b.W(6); })});
    k.push_back({29, Body().W(1).W(2).W(3)});
    k.push_back({30, Body().D(1).B(2).B(3).B(4).D(5).D(6).B(1).Repeat(1, bbbd).B(7)});
    k.push_back({31, Body().B(1).T("abc").D(1).D(2).B(3).B(4).B(5).D(6).B(1).Repeat(1, bbbd)});
    k.push_back({33, Body().B(1).W(2).B(1).W(1).W(2).D(3).B(4).B(5).B(1).Repeat(1, bbbd)});
    k.push_back({34, Body().B(1).W(2).B(1).W(3).W(4)});
    k.push_back({36, Body().D(1).D(2).D(3)});
    k.push_back({37, Body().D(1).D(2).D(3).D(4)});
    k.push_back({38, Body().D(1).B(2).Repeat(20, [](Body& b) { b.D(3).D(4); })});
    k.push_back({39, Body().D(1).D(2).B(3).B(4).B(1).Repeat(1, Triple).B(1).Repeat(1, Triple).B(5).B(6)});
    k.push_back({40, Body().D(1).D(2).B(1).W(3).B(4)});
    k.push_back({41, Body().B(1).B(2).W(3).T("ship").T("port")});
    k.push_back({43, Body().D(1).D(2)});
    for (int type : {4, 32, 62})
        k.push_back({type, Body().B(1).B(1).W(1).W(2).W(3).W(4).W(5).B(1).B(2).B(3).B(4).B(5)});
    k.push_back({60, Body().D(1).D(2).D(3).D(4).B(5).B(6).D(7).Repeat(10, [](Body& b) { b.T("r").D(1); }).B(1).B(2).B(3).B(4).B(5)});
    k.push_back({66, Body().D(1).B(2).B(2).W(1).W(2).B(1).B(2).B(3).B(4).B(5)});
    k.push_back({71, Body().D(1).D(2).Repeat(6, [](Body& b) { b.W(1); }).Repeat(9, [](Body& b) { b.B(1); }).W(1).W(2).B(3).B(1).Repeat(1, Triple).B(4)});
    // A type-77 entry with no parts is seven bytes.
    k.push_back({77, Body().D(1).B(2).W(1).W(2).B(3).B(4).B(0).W(5).W(6).B(7).B(8).B(1).D(9).B(10)});
    k.push_back({78, Body().D(1).W(1).W(2).W(3).W(4).B(2).B(7).Repeat(2, Triple)});
    // Type 72 with no entries in its second list ends after that count.
    k.push_back({72, Body().D(1).W(1).W(2).W(3).W(4).W(5).B(1).Repeat(1, Triple).B(4).B(0)});
    k.push_back({51, Body().T("hong").B(2)});
    k.push_back({57, Body().B(2).Repeat(2, [](Body& b) { b.D(1).B(1).B(2).B(3).B(4); })});
    k.push_back({58, Body().B(1).D(1).B(1).B(2).B(3).B(4)});
    k.push_back({67, Body().D(1).B(2).B(1).Repeat(1, Triple).B(4)});
    k.push_back({79, Body().D(1).D(2).B(1).B(2).B(3).B(4).B(5).B(2).B(1).B(2).B(3).B(4)});
    k.push_back({80, Body().D(1).D(2).B(1).B(2).B(3)});
    k.push_back({81, Body().D(1).B(1).B(2).B(3).B(4).B(5).B(6).B(1).D(2).B(1).B(2).B(3).B(4).B(5).B(6)});
    k.push_back({83, Body().B(1).D(2).D(3)});
    return k;
}

TEST(DataListReaders, EveryKindReadsItsWholeRecordAndNoMore)
{
    for (const auto& [kind, body] : EveryKind()) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        ASSERT_GT(GetDataListRecordSize(kind), 0);
        EXPECT_EQ(ReadKind(kind, body.bytes()).result, 1);
        // One byte less is a message cut short.
        EXPECT_LT(ReadKind(kind, body.bytes(), 1).result, 0);
    }
    for (int kind : {0, 35, 42, 100}) {
        EXPECT_EQ(GetDataListRecordSize(kind), 0) << kind;
        BYTE record[16] = {};
        EXPECT_EQ(ReadDataListRecord(kind, record, 1, record), -1) << kind;
    }
}

TEST(DataListReaders, FieldsLandInTheirMembers)
{
    // Type 78: bytes 2 and 7 after the four 16-bit values: two keys, the 7
    // kept in the byte after the count.
    const Reading tailor = ReadKind(78, Body().D(1).W(1).W(2).W(3).W(4).B(2).B(7).Repeat(2, Triple).bytes());
    const auto& r78 = tailor.As<SDataList78>();
    EXPECT_EQ(r78.m_byCount, 2);
    EXPECT_EQ(r78.m_by4, 7);
    EXPECT_EQ(r78.m_key[1].m_dw[0], 1u);

    const Reading one = ReadKind(1, Body().D(0x01020304).W(2).W(3).B(4).B(2).B(5).W(6).B(7).B(8).B(9).W(10).B(11).B(12).bytes());
    const auto& r1 = one.As<SDataList1>();
    EXPECT_EQ(r1.m_dw1, 0x01020304u);
    EXPECT_EQ(r1.m_by4, 4);
    ASSERT_EQ(r1.m_list5.m_byCount, 2);
    EXPECT_EQ(r1.m_list5.m_items[1].m_by1, 9);
    EXPECT_EQ(r1.m_list5.m_items[1].m_w2, 10);
    EXPECT_EQ(r1.m_list5.m_items[1].m_by4, 12);

    const Reading text = ReadKind(26, Body().T("Lisbon").B(2).D(3).T(std::string(769, 'x')).B(5).bytes());
    const auto& r26 = text.As<SDataList26>();
    EXPECT_STREQ(r26.m_text1.m_szText, "Lisbon");
    EXPECT_EQ(std::strlen(r26.m_text4.m_szText), 769u);
    EXPECT_EQ(r26.m_by5, 5);

    const Reading ships = ReadKind(31, Body().B(2).T("A").D(1).T("BB").D(2).D(3).B(4).B(5).B(6).D(7).B(0).bytes());
    const auto& r31 = ships.As<SDataList31>();
    EXPECT_STREQ(r31.m_list1.m_items[1].m_text1.m_szText, "BB");
    EXPECT_EQ(r31.m_list1.m_items[1].m_dw2, 2u);
    EXPECT_EQ(r31.m_dw4, 7u);

    const Reading nested =
        ReadKind(33, Body().B(1).W(2).B(2).W(1).W(2).D(3).B(4).B(5).B(0).W(6).W(7).D(8).B(9).B(10).B(2).B(11).B(12)
                         .D(13).B(14).B(15).D(16).bytes());
    const auto& r33 = nested.As<SDataList33>();
    ASSERT_EQ(nested.result, 1);
    EXPECT_EQ(r33.m_list3.m_items[0].m_list6.m_byCount, 0);
    EXPECT_EQ(r33.m_list3.m_items[1].m_w1, 6);
    EXPECT_EQ(r33.m_list3.m_items[1].m_list6.m_items[1].m_dw3, 16u);
}

TEST(DataListReaders, KindEightReadsTwoValuesOnlyAfterAKindSevenItem)
{
    struct Case {
        const char* name;
        Body body;
        WORD w6[2];
        BYTE listCount;
    } cases[] = {
        {"first value a cannon (kind 7)", Body().D(1).B(2).D32({700001, 5}).D(4).B(5).W(0x11).W(0x22).B(1).Repeat(1, Triple).B(8).B(9),
         {0x11, 0x22}, 1},
        {"first value of kind 6", Body().D(1).B(2).D32({600001}).D(4).B(5).B(1).Repeat(1, Triple).B(8).B(9), {0, 0}, 1},
        {"kind 7 second only", Body().D(1).B(2).D32({1, 700001}).D(4).B(5).B(0).B(8).B(9), {0, 0}, 0},
        {"empty array", Body().D(1).B(2).D32({}).D(4).B(5).B(0).B(8).B(9), {0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Reading r = ReadKind(8, c.body.bytes());
        ASSERT_EQ(r.result, 1);
        const auto& rec = r.As<SDataList8>();
        EXPECT_EQ(rec.m_w6[0], c.w6[0]);
        EXPECT_EQ(rec.m_w6[1], c.w6[1]);
        EXPECT_EQ(rec.m_list7.m_byCount, c.listCount);
        EXPECT_EQ(rec.m_by9, 9);
    }
}

TEST(DataListReaders, KindTwelveReordersItsTrailingValues)
{
    Body body;
    body.D(1).B(2).W(3).W(4).W(5).D(6).B(7).B(8).Repeat(5, [](Body& b) { b.B(1).W(2).W(3).W(4).W(5); });
    for (int v = 1; v <= 10; ++v) body.W(v);
    const Reading r = ReadKind(12, body.bytes());
    ASSERT_EQ(r.result, 1);
    const auto& rec = r.As<SDataList12>();
    const WORD expected[10] = {1, 3, 4, 2, 5, 8, 6, 7, 9, 10};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(rec.m_w8[i], expected[i]) << i;
    EXPECT_EQ(rec.m_entry6[4].m_w2[3], 5);
}

TEST(DataListReaders, SixSlotBlockReadsOnlyPresentSlots)
{
    Body body;
    body.B(0x21);
    for (int slot : {0, 5})
        body.D(100 + slot).B(1).B(2).B(3).B(4).B(5).B(6).W(7).B(8).D(9).B(10).W(11).B(12).W(13).B(14).W(15).B(slot);
    const Bytes& b = body.bytes();
    SSixSlotBlock block{};
    EXPECT_EQ(ReadSixSlotBlock(b.data(), int(b.size()), 0, &block), int(b.size()));
    EXPECT_EQ(block.m_slot[0].m_dw1, 100u);
    EXPECT_EQ(block.m_slot[5].m_dw1, 105u);
    EXPECT_EQ(block.m_slot[5].m_pair7[2].m_w1, 15);
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(block.m_slot[i].m_dw1, 0u) << i;
    // From an offset, and cut short.
    Bytes shifted = testsupport::Hex("AA BB");
    shifted.insert(shifted.end(), b.begin(), b.end());
    SSixSlotBlock again{};
    EXPECT_EQ(ReadSixSlotBlock(shifted.data(), int(shifted.size()), 2, &again), int(shifted.size()));
    EXPECT_LT(ReadSixSlotBlock(b.data(), int(b.size()) - 1, 0, &again), 0);
    // Inside kind 19, the block with no slot present is one byte.
    const Reading r = ReadKind(19, Body().D(1).B(2).D(3).D(4).D(5).B(0x02).D(7).B(1).B(2).B(3).B(4).B(5).B(6).W(7)
                                       .B(8).D(9).B(10).W(11).B(12).W(13).B(14).W(15).B(16).B(17).D32({1, 2}).B(0)
                                       .B(8).B(9).bytes());
    ASSERT_EQ(r.result, 1);
    EXPECT_EQ(r.As<SDataList19>().m_block4.m_slot[1].m_dw1, 7u);
    EXPECT_EQ(r.As<SDataList19>().m_array6.m_dwCount, 2u);
    EXPECT_EQ(r.As<SDataList19>().m_by9, 9);
}

TEST(DataListReaders, CountsBeyondTheirRoomAreMalformed)
{
    const auto bytes = [](int n) { return [n](Body& b) { b.Repeat(n, [](Body& x) { x.B(1); }); }; };
    const auto triples = [](int n) { return [n](Body& b) { b.Repeat(n, Triple); }; };
    struct Case {
        const char* name;
        int kind;
        Body body;
        int result;
    } cases[] = {
        {"type 57: 6 entries in a list of 5", 57, Body().B(6), -2},
        {"type 4: 21 entries", 4, Body().B(21), -2},
        {"type 78: 51 keys", 78, Body().D(1).W(1).W(2).W(3).W(4).B(51).B(7), -2},
        {"type 79: 102 pairs", 79, Body().D(1).D(2).B(1).B(2).B(3).B(4).B(5).B(102), -2},
        {"kind 21: 10 values fit", 21, Body().W16({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}).B(3).D(4).B(5), 1},
        {"kind 21: 11 values", 21, Body().W16({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}).B(3).D(4).B(5), -2},
        {"kind 7: 4 bytes in a list of 3", 7, Body().D(1).B(1).B(2).B(3).B(4).Repeat(1, bytes(4)).B(9), -2},
        {"kind 10: 101 bytes fit", 10,
         Body().D(1).D(2).Repeat(6, [](Body& b) { b.B(0); }).B(101).Repeat(1, bytes(101)).W(1).W(2).W(3).W(4), 1},
        {"kind 10: 102 bytes", 10, Body().D(1).D(2).Repeat(6, [](Body& b) { b.B(0); }).B(102).Repeat(1, bytes(102)), -2},
        {"kind 15: 4 bytes", 15, Body().B(1).B(2).B(3).W(4).B(4), -2},
        {"kind 16: 16 triples", 16, Body().D(1).Repeat(6, [](Body& b) { b.W(2); }).B(3).B(4).B(16), -2},
        {"kind 16: 11 bytes", 16,
         Body().D(1).Repeat(6, [](Body& b) { b.W(2); }).B(3).B(4).B(0).B(5).B(11).Repeat(1, bytes(11)).B(7), -2},
        {"kind 18: 11 entries", 18, Body().B(11), -2},
        {"kind 27: 50 triples fit", 27, Body().W(1).B(2).B(50).Repeat(1, triples(50)).B(4), 1},
        {"kind 27: 51 triples", 27, Body().W(1).B(2).B(51), -2},
        {"kind 31: 6 entries", 31, Body().B(6), -2},
        {"kind 33: 101 entries", 33, Body().B(1).W(2).B(101), -2},
        {"kind 33: 21 inner entries", 33, Body().B(1).W(2).B(1).W(1).W(2).D(3).B(4).B(5).B(21), -2},
        {"kind 5: array of 91 fits", 5, Body().D(1).B(1).B(2).B(3).B(4).B(5).D32N(91, 7).B(8).B(0), 1},
        {"kind 5: array of 92", 5, Body().D(1).B(1).B(2).B(3).B(4).B(5).D32N(92, 7).B(8).B(0), -2},
        {"kind 8: array of 201", 8, Body().D(1).B(2).D32N(201, 1).D(4).B(5).B(0).B(8).B(9), -2},
        {"kind 26: text of 91 bytes", 26, Body().T(std::string(91, 'x')).B(2).D(3).T("t").B(5), -2},
        {"kind 41: text of 73 bytes", 41, Body().B(1).B(2).W(3).T(std::string(73, 'x')).T("p"), -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Reading r = ReadKind(c.kind, c.body.bytes());
        EXPECT_EQ(r.result, c.result);
    }
    // Nothing of a refused list is written.
    const Reading refused = ReadKind(18, Body().B(11).D(1).D(2).B(3).W(4).bytes());
    EXPECT_EQ(refused.As<SDataList18>().m_list1.m_byCount, 0);
    EXPECT_EQ(refused.As<SDataList18>().m_list1.m_items[0].m_dw1, 0u);
}

TEST(DataListReaders, AFailedReadKeepsWhatCameBefore)
{
    const Reading r = ReadKind(2, Body().B(1).W(2).W(3).bytes());
    EXPECT_LT(r.result, 0);
    const auto& rec = r.As<SDataList2>();
    EXPECT_EQ(rec.m_by1, 1);
    EXPECT_EQ(rec.m_w3, 3);
    EXPECT_EQ(rec.m_w4, 0);
}

}  // namespace
