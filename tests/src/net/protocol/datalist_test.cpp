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
    // Like the other writers it returns the body itself, so a record can be written as one chain
    // in wire order. Only the low byte is kept: B(0xFF) is how the tests write a signed count of
    // -1.
    Body& B(int v) { return Put(v, 1); }
    Body& W(int v) { return Put(v, 2); }
    // Takes a long long so that the whole unsigned 32-bit range can be passed without a sign
    // change; Put keeps the low four bytes.
    Body& D(long long v) { return Put(v, 4); }
    // A counted text or block: a one-byte count up to 252, else 253 and a
    // 32-bit count.
    Body& T(const std::string& s)
    {
        // The count of 252 is the last that fits the short form. A text of 769 bytes is written as
        // 253, then 00 00 03 01, then the bytes.
        if (s.size() <= 252)
            m_bytes.push_back(BYTE(s.size()));
        else
            B(253).D((long long)s.size());
        // Only the bytes themselves go out, with no terminating zero, so T also serves for raw
        // blocks such as the 16 bytes of an assistant.
        m_bytes.insert(m_bytes.end(), s.begin(), s.end());
        return *this;
    }
    // The marshalling layer's counted array of 32-bit or 16-bit values.
    Body& D32(std::initializer_list<long long> values)
    {
        // This count is always one plain byte without the long form of T, so a list must stay
        // within what one byte can express.
        m_bytes.push_back(BYTE(values.size()));
        for (long long v : values) D(v);
        return *this;
    }
    // Writes the same counted array as D32 but repeats one value, which keeps the bodies short
    // where only the number of elements matters, such as 91 against 92.
    Body& D32N(int n, long long v)
    {
        m_bytes.push_back(BYTE(n));
        for (int i = 0; i < n; ++i) D(v);
        return *this;
    }
    // The same layout as D32 with two bytes for each value; the count is of values, not bytes, so
    // {1, 2} becomes 02 00 01 00 02.
    Body& W16(std::initializer_list<int> values)
    {
        m_bytes.push_back(BYTE(values.size()));
        for (int v : values) W(v);
        return *this;
    }
    // Writes no count of its own. Where the layout has one, the caller puts it in front, as in
    // B(1).Repeat(1, Triple); fixed runs such as the 45 bytes of type 69 have none.
    Body& Repeat(int n, const std::function<void(Body&)>& f)
    {
        for (int i = 0; i < n; ++i) f(*this);
        return *this;
    }
    // The reference is valid only while the body lives. Passing it from a temporary straight into
    // ReadKind is fine, because the temporary lasts until that full expression ends.
    const Bytes& bytes() const { return m_bytes; }

private:
    // Writes the most significant byte first and drops bits above the width. W(0x1234) gives 12
    // 34, and a negative value gives its two's complement bytes.
    Body& Put(long long v, int width)
    {
        for (int i = width - 1; i >= 0; --i) m_bytes.push_back(BYTE(v >> (8 * i)));
        return *this;
    }
    Bytes m_bytes;
};

// Twelve bytes, the form in which the key lists hold each entry. Its signature is the one Repeat
// expects.
void Triple(Body& b) { b.D(1).D(2).D(3); }

// One short equipment record of the six-slot block; the last byte is v.
void EquipSlotOf(Body& b, int v)
{
    // One slot takes 27 bytes. The mark v is put into both ends, as 100 + v in the first value and
    // v in the last byte, so a test can tell which record reached a slot and that it was read to
    // its end.
    b.D(100 + v).B(1).B(2).B(3).B(4).B(5).B(6).W(7).B(8).D(9).B(10).W(11).B(12).W(13).B(14).W(15).B(v);
}
// Gives EquipSlotOf the one-argument form Repeat needs, for places where the slot's content does
// not matter.
void EquipSlot(Body& b) { EquipSlotOf(b, 16); }

// A goods item record (kind 16: quantity 5, average 6), plain and keyed
// priced (price 100; goods carry no value/slot pair).
void Goods(Body& b) { b.B(1).D(1600000).W(5).W(6); }
// The three keys 7, 8 and 9 and the price 100 come before the item itself, which then has the same
// bytes as Goods.
void KeyedPricedGoods(Body& b) { b.D(7).D(8).D(9).D(100).B(1).D(1600000).W(5).W(6); }

// An assistant of types 85 and 86.
void Assistant(Body& b) { b.D(1).B(2).T("mate").T("0123456789abcdef").D32({1, 2}).B(3); }

// A type-64 record with its detail and member blocks and the given mode;
// the quests are one with a text (mark 0) and one without (mark 2).
Body Quest64(int mode)
{
    Body b;
    // The first 2 is the number of quests. Quest one is 1, mark 0, its text and the value 2; quest
    // two is 3 and mark 2 and ends there, without text or last value. The closing 1 is the flag
    // that lets the detail block follow.
    b.B(2).D(1).B(0).T("quest").D(2).D(3).B(2).B(1);
    // The three groups of a 16-bit value and two bytes have a fixed number and no count; the bytes
    // 9, 10 and 11 close the detail.
    b.T("detail").W(1).B(2).B(3).D(4).D(5).W(6).W(7).W(8).Repeat(3, [](Body& x) { x.W(1).B(2).B(3); }).B(9).B(10).B(11);
    // Starts with the member count 1. The mode is the last byte of the common part, so what
    // follows it depends on the mode alone.
    b.B(1).D(1).B(2).B(1).T("mem").D(7).B(1).B(1).T("lead").D(8).T("text").T("name").D(9).B(mode);
    // A mode without a case here adds nothing, which the test with mode 9 relies on.
    switch (mode) {
    case 3: b.W(0x33); break;
    // Modes 4 and 5 begin alike and differ in the number of 16-bit values, four against two.
    case 4: b.D(4).W(1).W(2).W(3).W(4); break;
    case 5: b.D(5).W(1).W(2); break;
    case 7:
        // The 1 before the 5 is a count, so 5 becomes the first element of the first byte list.
        b.W(1).W(2).W(3).W(4).W(5).W(6).W(7).W(8).B(4).B(1).B(5).B(6).B(1).B(7).B(0).B(2).B(10).B(11);
        // The six 32-bit values fill the first slot, with 6 as its last value, and the second slot
        // stays zero. With the line above, mode 7 adds 67 bytes.
        b.D(1).D(2).D(3).D(4).D(5).D(6).B(12).W(13).W(14).W(15).W(16).W(17).W(18).W(19).W(20);
        break;
    }
    return b;
}

// Reads a kind from a body into a zeroed record of the kind's size.
struct Reading {
    // Starts out as zeros, so a field the reader skipped or never reached can be tested for 0.
    std::vector<BYTE> record;
    int result = 0;
    // Views the buffer as a record struct without any check, so R must be the struct of the kind
    // that was read. The reference points into the vector and must not outlive this object.
    template <class R>
    const R& As() const
    {
        return *reinterpret_cast<const R*>(record.data());
    }
};

// Runs one reader over a body in a fresh record. The cut shortens only the length that is
// announced, so a test can simulate a message ending early without building another body.
Reading ReadKind(int kind, const Bytes& body, int cut = 0)
{
    Reading r;
    // The extra byte keeps the buffer from being empty for a kind whose size is reported as 0.
    r.record.assign(std::size_t(GetDataListRecordSize(kind)) + 1, 0);
    r.result = ReadDataListRecord(kind, body.data(), int(body.size()) - cut, r.record.data());
    return r;
}

// A body read as a kind, and the reader's result.
struct KindCase {
    // Shown by the trace when the case fails, since the failing line is the same for the whole
    // table.
    const char* name;
    int kind;
    Body body;
    int result;
};

// Takes the table by reference so that its length is deduced from the array. Only the return value
// is compared; tests of field contents call ReadKind themselves.
template <std::size_t N>
void CheckResults(const KindCase (&cases)[N])
{
    for (const KindCase& c : cases) {
        // All cases share the expectation below, so the trace is what names the failing one.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadKind(c.kind, c.body.bytes()).result, c.result);
    }
}

// One complete record of every kind, lists holding one entry.
std::vector<std::pair<int, Body>> EveryKind()
{
    // An inner list entry of kinds 30, 31 and 33: two bytes and a 32-bit value.
    const auto bbbd = [](Body& b) { b.B(1).B(2).D(3); };
    // Each body must hold exactly one whole record, neither more nor less, because the test using
    // this table also expects failure with the last byte removed. An optional tail therefore has
    // to be present here.
    std::vector<std::pair<int, Body>> k;
    // The 1 after the 4 counts the entries, and each entry is a byte, a 16-bit value and two
    // bytes.
    k.push_back({1, Body().D(1).W(2).W(3).B(4).B(1).B(1).W(2).B(3).B(4)});
    k.push_back({2, Body().B(1).W(2).W(3).W(4).W(5).B(6).W(7).B(8).D(9)});
    k.push_back({3, Body().B(1).Repeat(1, Triple).B(2)});
    k.push_back({5, Body().D(1).B(1).B(2).B(3).B(4).B(5).D32({6, 7}).B(8).B(1).B(1).B(2).B(3).W(4)});
    k.push_back({6, Body().D(1).B(1).B(2).B(3).B(4).D32({5}).B(6)});
    k.push_back({7, Body().D(1).B(1).B(2).B(3).B(2).B(7).B(8).B(9)});
    // The item 100001 is not of kind 7, so no pair of 16-bit values follows the byte 5; the next
    // byte already counts the triples.
    k.push_back({8, Body().D(1).B(2).D32({100001}).D(4).B(5).B(1).Repeat(1, Triple).B(8).B(9)});
    k.push_back({9, Body().D(1).B(2).D(3).B(1).Repeat(1, Triple).B(5)});
    k.push_back({10, Body().D(1).D(2).B(1).B(2).B(3).B(4).B(5).B(6).B(1).B(7).W(1).W(2).W(3).W(4)});
    k.push_back({11, Body().D(1).D(2).D(3).D(4).W(5).W(6).B(7).B(8)});
    // The five groups are fixed and have no count. The ten values behind them are stored in
    // another order than they are sent.
    k.push_back({12, Body()
                         .D(1)
                         .B(2)
                         .W(3)
                         .W(4)
                         .W(5)
                         .D(6)
                         .B(7)
                         .B(8)
                         .Repeat(5, [](Body& b) { b.B(1).W(2).W(3).W(4).W(5); })
                         .W(1)
                         .W(2)
                         .W(3)
                         .W(4)
                         .W(5)
                         .W(6)
                         .W(7)
                         .W(8)
                         .W(9)
                         .W(10)});
    k.push_back({13, Body().Repeat(11, [](Body& b) { b.W(1); }).B(2).W(3).Repeat(5, [](Body& b) { b.W(4); }).B(5)});
    k.push_back({14, Body().D(1).W(2).W(3).B(4).W(5).W(6).W(7).B(8).Repeat(4, [](Body& b) { b.W(1).W(2); })});
    k.push_back({15, Body().B(1).B(2).B(3).W(4).B(1).B(5).B(6)});
    // Begins with the same fields as kind 17 below and then adds a counted list of bytes and one
    // more byte.
    k.push_back(
        {16, Body().D(1).Repeat(6, [](Body& b) { b.W(2); }).B(3).B(4).B(1).Repeat(1, Triple).B(5).B(1).B(6).B(7)});
    k.push_back({17, Body().D(1).Repeat(6, [](Body& b) { b.W(2); }).B(3).B(4).B(1).Repeat(1, Triple).B(5)});
    // Two lists of the same entry layout follow each other, each with a count of its own.
    k.push_back({18, Body().B(1).D(1).D(2).B(3).W(4).B(1).D(5).D(6).B(7).W(8)});
    // The 0 after the third 32-bit value is the presence byte of a six-slot block with no slot, so
    // the block takes just that byte.
    k.push_back({19, Body().D(1).B(2).D(3).D(4).D(5).B(0).B(6).D32({7}).B(1).Repeat(1, Triple).B(8).B(9)});
    k.push_back({20, Body().D(1).B(2).B(1).Repeat(1, Triple).B(4)});
    k.push_back({21, Body().W16({1, 2}).B(3).D(4).B(5)});
    k.push_back({22, Body()
                         .D(1)
                         .B(2)
                         .B(3)
                         .B(4)
                         .B(5)
                         .B(6)
                         .B(1)
                         .W(1)
                         .B(2)
                         .B(3)
                         .D(4)
                         .B(5)
                         .B(6)
                         .B(7)
                         .W(8)
                         .B(9)
                         .B(10)
                         .W(11)
                         .B(12)
                         .B(13)
                         .B(14)
                         .B(15)
                         .W(16)
                         .B(17)});
    k.push_back({23, Body().B(1).B(2).B(1).W(1).B(2).B(3).B(4).B(5).B(6).W(7).W(8).B(9)});
    k.push_back({24, Body().D(1).D(2)});
    k.push_back({25, Body()
                         .D(1)
                         .B(2)
                         .B(3)
                         .B(4)
                         .W(5)
                         .B(1)
                         .B(1)
                         .D(2)
                         .Repeat(10, [](Body& b) { b.W(3); })
                         .W(4)
                         .W(5)
                         .B(6)
                         .B(7)
                         .B(8)
                         .B(9)});
    k.push_back({26, Body().T("name").B(2).D(3).T("text").B(5)});
    k.push_back({27, Body().W(1).B(2).B(1).Repeat(1, Triple).B(4)});
    k.push_back({28, Body().D(1).W(2).W(3).W(4).W(5).Repeat(16, [](Body& b) { b.W(6); })});
    k.push_back({29, Body().W(1).W(2).W(3)});
    k.push_back({30, Body().D(1).B(2).B(3).B(4).D(5).D(6).B(1).Repeat(1, bbbd).B(7)});
    // Each entry of the first list is a text and a 32-bit value. The second 32-bit value is
    // already outside that list.
    k.push_back({31, Body().B(1).T("abc").D(1).D(2).B(3).B(4).B(5).D(6).B(1).Repeat(1, bbbd)});
    // A list inside a list: the outer entry ends with the count and entries of its own inner list.
    k.push_back({33, Body().B(1).W(2).B(1).W(1).W(2).D(3).B(4).B(5).B(1).Repeat(1, bbbd)});
    k.push_back({34, Body().B(1).W(2).B(1).W(3).W(4)});
    k.push_back({36, Body().D(1).D(2).D(3)});
    k.push_back({37, Body().D(1).D(2).D(3).D(4)});
    // Twenty pairs without a count, so this record is 165 bytes long whatever it contains.
    k.push_back({38, Body().D(1).B(2).Repeat(20, [](Body& b) { b.D(3).D(4); })});
    k.push_back({39, Body().D(1).D(2).B(3).B(4).B(1).Repeat(1, Triple).B(1).Repeat(1, Triple).B(5).B(6)});
    k.push_back({40, Body().D(1).D(2).B(1).W(3).B(4)});
    k.push_back({41, Body().B(1).B(2).W(3).T("ship").T("port")});
    k.push_back({43, Body().D(1).D(2)});
    // These three types share one wire layout, so a single body serves them all.
    for (int type : {4, 32, 62})
        k.push_back({type, Body().B(1).B(1).W(1).W(2).W(3).W(4).W(5).B(1).B(2).B(3).B(4).B(5)});
    k.push_back({60, Body()
                         .D(1)
                         .D(2)
                         .D(3)
                         .D(4)
                         .B(5)
                         .B(6)
                         .D(7)
                         .Repeat(10, [](Body& b) { b.T("r").D(1); })
                         .B(1)
                         .B(2)
                         .B(3)
                         .B(4)
                         .B(5)});
    k.push_back({66, Body().D(1).B(2).B(2).W(1).W(2).B(1).B(2).B(3).B(4).B(5)});
    k.push_back({71, Body()
                         .D(1)
                         .D(2)
                         .Repeat(6, [](Body& b) { b.W(1); })
                         .Repeat(9, [](Body& b) { b.B(1); })
                         .W(1)
                         .W(2)
                         .B(3)
                         .B(1)
                         .Repeat(1, Triple)
                         .B(4)});
    // A type-77 entry with no parts is seven bytes.
    k.push_back({77, Body().D(1).B(2).W(1).W(2).B(3).B(4).B(0).W(5).W(6).B(7).B(8).B(1).D(9).B(10)});
    // The byte 7 stands between the count 2 and the two keys it counts, so the count has to be
    // remembered across it.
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
    k.push_back(
        {45, Body().W(1).D(2).T("company").T("a").T("b").T("c").B(2).T("x").T("y").B(1).B(2).B(3).B(4).D(5).B(6).D(7)});
    k.push_back(
        {46,
         Body().D(1).D(2).B(1).W(1).B(2).D(3).D(4).B(5).D(6).B(7).D(8).W(3).D(4).B(5).B(6).B(7).T("hong").B(8).D(9)});
    // Types 53 and 76 with a slot in their block, so that one byte less
    // cuts the block.
    k.push_back(
        {53, Body().D(1).W(2).W(3).W(4).B(1).D(5).W(6).B(1).D(7).B(1).Repeat(1, Triple).B(8).W(9).B(0x01).Repeat(
                 1, EquipSlot)});
    // The three counts come together ahead of all the lists: one priced item, then one key for
    // each of the two key lists.
    k.push_back(
        {54,
         Body().D(1).D(2).D(3).W(4).W(5).W(6).B(1).B(1).B(1).Repeat(1, KeyedPricedGoods).Repeat(2, Triple).B(7).B(8)});
    k.push_back(
        {59, Body().B(1).B(2).B(3).T("party").T("purpose").B(4).B(5).B(6).W(7).W(8).B(1).T("m").B(1).B(2).B(3).B(4)});
    // Mode 7 has the longest tail, and cutting the record's last byte then hits that tail.
    k.push_back({64, Quest64(7)});
    // The goods item of the last list comes first and the values 42 and 3 follow it; type 74 sends
    // the same two values before the item.
    k.push_back({65, Body()
                         .D(1)
                         .W(2)
                         .T("captain")
                         .B(1)
                         .B(2)
                         .B(3)
                         .B(4)
                         .Repeat(3, [](Body& b) { b.B(1).D(2).D(3); })
                         .W(6)
                         .W(7)
                         .D(8)
                         .D(9)
                         .D(10)
                         .B(1)
                         .B(1)
                         .B(2)
                         .D(11)
                         .D(12)
                         .B(13)
                         .D(14)
                         .D(15)
                         .W(1)
                         .W(2)
                         .W(3)
                         .W(4)
                         .B(5)
                         .B(6)
                         .B(1)
                         .Repeat(1, Goods)
                         .D(42)
                         .B(3)});
    // Written to its very end with one entry in the last list, because this type may also end at
    // earlier points, where a shortened body would still be accepted.
    k.push_back({68, Body()
                         .D(1)
                         .D(2)
                         .B(1)
                         .Repeat(1, Triple)
                         .B(2)
                         .B(1)
                         .B(2)
                         .B(3)
                         .B(4)
                         .B(1)
                         .D(1)
                         .D(2)
                         .D(3)
                         .D(4)
                         .W(5)
                         .B(5)
                         .B(1)
                         .D(1)
                         .D(2)
                         .D(3)
                         .D(4)
                         .W(5)
                         .W(6)});
    // The 45 bytes are fixed. The count behind them is signed, and a negative one means no
    // entries.
    k.push_back({69, Body().D(1).Repeat(45, [](Body& b) { b.B(2); }).B(2).B(1).B(2)});
    k.push_back({70, Body()
                         .D(1)
                         .B(1)
                         .B(2)
                         .T("ship")
                         .W(1)
                         .W(2)
                         .W(3)
                         .W(4)
                         .B(1)
                         .B(2)
                         .B(3)
                         .B(4)
                         .B(5)
                         .Repeat(13, [](Body& b) { b.W(9); })
                         .D(7)});
    k.push_back({74, Body()
                         .Repeat(10, [](Body& b) { b.B(1); })
                         .D(2)
                         .B(3)
                         .B(4)
                         .B(5)
                         .W(6)
                         .W(7)
                         .B(1)
                         .D(99)
                         .D(42)
                         .B(3)
                         .Repeat(1, Goods)});
    k.push_back(
        {75,
         Body().B(1).D(2).D(3).B(1).Repeat(1, Triple).B(1).Repeat(1, Triple).B(1).Repeat(1, Triple).B(4).B(5).B(6).T(
             "bazaar")});
    // The presence byte 0x02 announces the second slot alone, so exactly one slot record follows.
    k.push_back(
        {76, Body().D(1).D(2).W(3).W(4).W(5).B(1).D(6).W(7).B(1).D(8).B(1).Repeat(1, Triple).B(9).B(0x02).Repeat(
                 1, EquipSlot)});
    // The byte 5 belongs to the list and is sent only because the count 1 is above zero.
    k.push_back({85, Body().D(1).D(2).B(1).B(5).Repeat(1, Assistant)});
    // The flag byte 0xFF switches on every part of the entry, so all the optional fields have to
    // follow in order; with fewer bits set the entry shrinks accordingly.
    k.push_back({86, Body()
                         .D(1)
                         .B(1)
                         .B(0xFF)
                         .Repeat(1, Assistant)
                         .B(2)
                         .W(3)
                         .Repeat(3, [](Body& b) { b.B(1).D(2).D(3); })
                         .Repeat(15, [](Body& b) { b.W(1).Repeat(8, [](Body& x) { x.B(2); }); })
                         .Repeat(6, [](Body& b) { b.B(6); })
                         .B(7)
                         .W(8)});
    k.push_back({87, Body()
                         .B(1)
                         .D(1)
                         .B(2)
                         .T("mate")
                         .B(4)
                         .Repeat(15, [](Body& b) { b.W(1).Repeat(13, [](Body& x) { x.B(2); }); })
                         .Repeat(6, [](Body& b) { b.B(6); })});
    // The 1 after the byte 10 counts the outer entries, and the 1 after the following 16-bit value
    // counts the stops within that entry.
    k.push_back({89, Body()
                         .B(1)
                         .W(2)
                         .T("route")
                         .W(4)
                         .B(5)
                         .B(6)
                         .B(7)
                         .W(8)
                         .Repeat(6, [](Body& b) { b.W(9); })
                         .B(10)
                         .B(1)
                         .W(1)
                         .B(1)
                         .B(2)
                         .B(3)
                         .W(4)
                         .D(5)});
    // Uses all three variable forms in a row: a text, a raw block of 16 bytes and a counted array.
    // The later 2 is a signed count for the two bytes 7 and 8.
    k.push_back({98, Body().D(1).B(2).B(3).T("hair").T("0123456789abcdef").D32({5}).B(6).B(2).B(7).B(8).D(9)});
    return k;
}

// Shows each reader's exact length from both sides. Reading past the body would fail on the full
// length, and stopping early would let the shortened one succeed.
TEST(DataListReaders, EveryKindReadsItsWholeRecordAndNoMore)
{
    for (const auto& [kind, body] : EveryKind()) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        // A kind without a size has no record to read into, so the test stops before trying.
        ASSERT_GT(GetDataListRecordSize(kind), 0);
        EXPECT_EQ(ReadKind(kind, body.bytes()).result, 1);
        // One byte less is a message cut short.
        EXPECT_LT(ReadKind(kind, body.bytes(), 1).result, 0);
    }
    // Numbers with no record kind behind them report size 0 and the result -1, which differs from
    // the -2 expected for a count beyond its list.
    for (int kind : {0, 35, 42, 100}) {
        EXPECT_EQ(GetDataListRecordSize(kind), 0) << kind;
        BYTE record[16] = {};
        EXPECT_EQ(ReadDataListRecord(kind, record, 1, record), -1) << kind;
    }
}

// Uses differing values in most places, so that a field stored in its neighbour's member would be
// noticed, and looks at second list entries to confirm the step from one entry to the next.
TEST(DataListReaders, FieldsLandInTheirMembers)
{
    // Type 78: bytes 2 and 7 after the four 16-bit values: two keys, the 7
    // kept in the byte after the count.
    const Reading tailor = ReadKind(78, Body().D(1).W(1).W(2).W(3).W(4).B(2).B(7).Repeat(2, Triple).bytes());
    const auto& r78 = tailor.As<SDataList78>();
    EXPECT_EQ(r78.m_byCount, 2);
    EXPECT_EQ(r78.m_by4, 7);
    EXPECT_EQ(r78.m_key[1].m_dw[0], 1u);

    // The two entries are 5, 6, 7, 8 and 9, 10, 11, 12, so the second one's first, second and
    // fourth members must be 9, 10 and 12.
    const Reading one =
        ReadKind(1, Body().D(0x01020304).W(2).W(3).B(4).B(2).B(5).W(6).B(7).B(8).B(9).W(10).B(11).B(12).bytes());
    const auto& r1 = one.As<SDataList1>();
    EXPECT_EQ(r1.m_dw1, 0x01020304u);
    EXPECT_EQ(r1.m_by4, 4);
    ASSERT_EQ(r1.m_list5.m_byCount, 2);
    EXPECT_EQ(r1.m_list5.m_items[1].m_by1, 9);
    EXPECT_EQ(r1.m_list5.m_items[1].m_w2, 10);
    EXPECT_EQ(r1.m_list5.m_items[1].m_by4, 12);

    // The text of 769 bytes exceeds 252 and so goes through the long count form, which no other
    // case here reads successfully.
    const Reading text = ReadKind(26, Body().T("Lisbon").B(2).D(3).T(std::string(769, 'x')).B(5).bytes());
    const auto& r26 = text.As<SDataList26>();
    EXPECT_STREQ(r26.m_text1.m_szText, "Lisbon");
    EXPECT_EQ(std::strlen(r26.m_text4.m_szText), 769u);
    EXPECT_EQ(r26.m_by5, 5);

    // The two entries are "A" with 1 and "BB" with 2. The closing 0 is the count of an empty
    // second list, directly after the 7.
    const Reading ships = ReadKind(31, Body().B(2).T("A").D(1).T("BB").D(2).D(3).B(4).B(5).B(6).D(7).B(0).bytes());
    const auto& r31 = ships.As<SDataList31>();
    EXPECT_STREQ(r31.m_list1.m_items[1].m_text1.m_szText, "BB");
    EXPECT_EQ(r31.m_list1.m_items[1].m_dw2, 2u);
    EXPECT_EQ(r31.m_dw4, 7u);

    // The first outer entry has an empty inner list, so the second entry starts right after that 0
    // with the 16-bit value 6. Its inner list then holds 11, 12, 13 and 14, 15, 16.
    const Reading nested = ReadKind(33, Body()
                                            .B(1)
                                            .W(2)
                                            .B(2)
                                            .W(1)
                                            .W(2)
                                            .D(3)
                                            .B(4)
                                            .B(5)
                                            .B(0)
                                            .W(6)
                                            .W(7)
                                            .D(8)
                                            .B(9)
                                            .B(10)
                                            .B(2)
                                            .B(11)
                                            .B(12)
                                            .D(13)
                                            .B(14)
                                            .B(15)
                                            .D(16)
                                            .bytes());
    const auto& r33 = nested.As<SDataList33>();
    ASSERT_EQ(nested.result, 1);
    EXPECT_EQ(r33.m_list3.m_items[0].m_list6.m_byCount, 0);
    EXPECT_EQ(r33.m_list3.m_items[1].m_w1, 6);
    // The value 16 is the last one in the body, so finding it here shows that both list levels
    // kept their place.
    EXPECT_EQ(r33.m_list3.m_items[1].m_list6.m_items[1].m_dw3, 16u);
}

// Two 16-bit values follow the byte 5 only if the first element of the array is an item of kind 7.
// Reading them wrongly, or missing them, would shift every later field by four bytes.
TEST(DataListReaders, KindEightReadsTwoValuesOnlyAfterAKindSevenItem)
{
    struct Case {
        const char* name;
        Body body;
        // Expected values of the pair; both are 0 where the message has none, as the record starts
        // out zeroed.
        WORD w6[2];
        BYTE listCount;
    } cases[] = {
        {"first value a cannon (kind 7)",
         Body().D(1).B(2).D32({700001, 5}).D(4).B(5).W(0x11).W(0x22).B(1).Repeat(1, Triple).B(8).B(9),
         {0x11, 0x22},
         1},
        {"first value of kind 6", Body().D(1).B(2).D32({600001}).D(4).B(5).B(1).Repeat(1, Triple).B(8).B(9), {0, 0}, 1},
        {"kind 7 second only", Body().D(1).B(2).D32({1, 700001}).D(4).B(5).B(0).B(8).B(9), {0, 0}, 0},
        {"empty array", Body().D(1).B(2).D32({}).D(4).B(5).B(0).B(8).B(9), {0, 0}, 0},
    };
    // The cases cover kind 7 in first place, another kind there, kind 7 in second place only, and
    // no first element at all.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Reading r = ReadKind(8, c.body.bytes());
        ASSERT_EQ(r.result, 1);
        const auto& rec = r.As<SDataList8>();
        EXPECT_EQ(rec.m_w6[0], c.w6[0]);
        EXPECT_EQ(rec.m_w6[1], c.w6[1]);
        EXPECT_EQ(rec.m_list7.m_byCount, c.listCount);
        // The last byte is 9 in every body, so this also fails if the pair was read or skipped at
        // the wrong moment.
        EXPECT_EQ(rec.m_by9, 9);
    }
}

TEST(DataListReaders, KindTwelveReordersItsTrailingValues)
{
    Body body;
    body.D(1).B(2).W(3).W(4).W(5).D(6).B(7).B(8).Repeat(5, [](Body& b) { b.B(1).W(2).W(3).W(4).W(5); });
    // Each value equals its position on the wire, so the stored array shows directly where each
    // one went.
    for (int v = 1; v <= 10; ++v) body.W(v);
    const Reading r = ReadKind(12, body.bytes());
    ASSERT_EQ(r.result, 1);
    const auto& rec = r.As<SDataList12>();
    // Wire value 2 moves behind 3 and 4 to index 3, and wire value 8 moves ahead of 6 and 7 to
    // index 5; the other values keep their order.
    const WORD expected[10] = {1, 3, 4, 2, 5, 8, 6, 7, 9, 10};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(rec.m_w8[i], expected[i]) << i;
    // The last value of the last fixed group, which shows that the groups ended where the
    // reordered values begin.
    EXPECT_EQ(rec.m_entry6[4].m_w2[3], 5);
}

// The block starts with a presence byte in which bit n announces slot n. Only announced slots have
// bytes in the message, and they come in ascending order.
TEST(DataListReaders, SixSlotBlockReadsOnlyPresentSlots)
{
    Body body;
    // 0x21 has bits 0 and 5 set, so the two slot records that follow belong to the first and the
    // last slot.
    body.B(0x21);
    for (int slot : {0, 5})
        body.D(100 + slot).B(1).B(2).B(3).B(4).B(5).B(6).W(7).B(8).D(9).B(10).W(11).B(12).W(13).B(14).W(15).B(slot);
    const Bytes& b = body.bytes();
    SSixSlotBlock block{};
    // The return value is the position after the block, here 1 + 2 * 27 = 55, which is the whole
    // body.
    EXPECT_EQ(ReadSixSlotBlock(b.data(), int(b.size()), 0, &block), int(b.size()));
    EXPECT_EQ(block.m_slot[0].m_dw1, 100u);
    EXPECT_EQ(block.m_slot[5].m_dw1, 105u);
    EXPECT_EQ(block.m_slot[5].m_pair7[2].m_w1, 15);
    // The absent slots must keep the zeros the block was created with.
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(block.m_slot[i].m_dw1, 0u) << i;
    // From an offset, and cut short.
    Bytes shifted = testsupport::Hex("AA BB");
    shifted.insert(shifted.end(), b.begin(), b.end());
    SSixSlotBlock again{};
    // The position returned counts from the start of the buffer and not from the offset: 2 + 55 =
    // 57.
    EXPECT_EQ(ReadSixSlotBlock(shifted.data(), int(shifted.size()), 2, &again), int(shifted.size()));
    EXPECT_LT(ReadSixSlotBlock(b.data(), int(b.size()) - 1, 0, &again), 0);
    // Inside kind 19, the block with no slot present is one byte.
    const Reading r = ReadKind(19, Body()
                                       .D(1)
                                       .B(2)
                                       .D(3)
                                       .D(4)
                                       .D(5)
                                       .B(0x02)
                                       .D(7)
                                       .B(1)
                                       .B(2)
                                       .B(3)
                                       .B(4)
                                       .B(5)
                                       .B(6)
                                       .W(7)
                                       .B(8)
                                       .D(9)
                                       .B(10)
                                       .W(11)
                                       .B(12)
                                       .W(13)
                                       .B(14)
                                       .W(15)
                                       .B(16)
                                       .B(17)
                                       .D32({1, 2})
                                       .B(0)
                                       .B(8)
                                       .B(9)
                                       .bytes());
    ASSERT_EQ(r.result, 1);
    // The presence byte 0x02 puts the record's first value, 7, into slot 1. The byte 17 behind the
    // block is already the next field of the record.
    EXPECT_EQ(r.As<SDataList19>().m_block4.m_slot[1].m_dw1, 7u);
    EXPECT_EQ(r.As<SDataList19>().m_array6.m_dwCount, 2u);
    EXPECT_EQ(r.As<SDataList19>().m_by9, 9);
}

// These records may end early, but only at certain points. A body that stops there gives 1, while
// one that stops inside a part it has begun gives -2.
TEST(DataListReaders, WindowRecordsEndWhereTheirLayoutAllows)
{
    // A function rather than a shared body, because the writers change the body they are called on
    // and each case needs a fresh start. The three zeros are empty lists.
    const auto head53 = [] { return Body().D(1).W(2).W(3).W(4).B(0).B(0).B(0).B(8).W(9); };
    const auto head76 = [] { return Body().D(1).D(2).W(3).W(4).W(5).B(0).B(0).B(0).B(9); };
    // The zero is the empty first list; the bytes 1, 9 and 2, 3 are the two pairs after which the
    // record may end.
    const auto head68 = [] { return Body().D(1).D(2).B(0).B(1).B(9).B(2).B(3); };
    // The counts 0xFF and 0xFE are read as -1 and -2 and mean that no entries follow. Several
    // cases come in pairs, with the tail fully absent in one and started but incomplete in the
    // other.
    const KindCase cases[] = {
        {"type 53 ends after its 16-bit value", 53, head53(), 1},
        {"type 53 block with no slot", 53, head53().B(0), 1},
        {"type 53 block cut inside a slot", 53, head53().B(0x01).D(100).B(1), -2},
        {"type 76 ends after its byte", 76, head76(), 1},
        {"type 76 block cut inside a slot", 76, head76().B(0x20).D(100), -2},
        {"type 68 ends after its second byte pair", 68, head68(), 1},
        {"type 68 ends after its third list", 68, head68().B(1).D(1).D(2).D(3).D(4).W(5), 1},
        {"type 68 third list cut short", 68, head68().B(1).D(1).D(2).D(3).D(4), -2},
        {"type 68 whole, last list empty", 68, head68().B(0).B(5).B(0), 1},
        {"type 68 last list missing", 68, head68().B(0).B(5), -2},
        {"type 85 count 0 ends after the count", 85, Body().D(1).D(2).B(0), 1},
        {"type 85 count -1 ends after the count", 85, Body().D(1).D(2).B(0xFF), 1},
        {"type 64 flag 0 ends after the flag", 64, Body().B(0).B(0), 1},
        {"type 64 flag -1 ends after the flag", 64, Body().B(0).B(0xFF), 1},
        {"type 64 mode 3", 64, Quest64(3), 1},
        {"type 64 mode 4", 64, Quest64(4), 1},
        {"type 64 mode 5", 64, Quest64(5), 1},
        {"type 64 mode 9 carries nothing", 64, Quest64(9), 1},
        {"type 69 count -1 has no entries", 69, Body().D(1).Repeat(45, [](Body& b) { b.B(2); }).B(0xFF), 1},
        {"type 98 count -2 has no entries", 98, Body().D(1).B(2).B(3).T("h").T("").D32({}).B(6).B(0xFE).D(9), 1},
    };
    CheckResults(cases);

    // Type 53 with the mask 0x05: two short records, the first and third.
    Body masked = head53().B(0x05);
    // The records are sent without a gap for the missing second slot, so the reader has to place
    // the second record into slot 2 by the mask.
    EquipSlotOf(masked, 1);
    EquipSlotOf(masked, 3);
    const Reading r53 = ReadKind(53, masked.bytes());
    ASSERT_EQ(r53.result, 1);
    const SSixSlotBlock& block = r53.As<SDataList53>().m_block8;
    EXPECT_EQ(block.m_byPresence, 0x05);
    EXPECT_EQ(block.m_slot[0].m_dw1, 101u);
    // The bit for this slot is clear, so it stays zero although another record follows in the
    // message.
    EXPECT_EQ(block.m_slot[1].m_dw1, 0u);
    EXPECT_EQ(block.m_slot[2].m_dw1, 103u);
    EXPECT_EQ(block.m_slot[2].m_pair7[2].m_by2, 3);
    const Reading bare = ReadKind(53, head53().bytes());
    EXPECT_EQ(bare.As<SDataList53>().m_w7, 9);
    // With no block in the message, the presence byte keeps its initial zero, the same value an
    // explicit empty block would leave.
    EXPECT_EQ(bare.As<SDataList53>().m_block8.m_byPresence, 0);

    // Type 85 with count 0 leaves the byte that would follow unread.
    const Reading r85 = ReadKind(85, Body().D(1).D(2).B(0).B(7).bytes());
    // The body does contain a 7 at this place; the member staying 0 shows that the count of 0
    // ended the record first.
    EXPECT_EQ(r85.As<SDataList85>().m_by3, 0);
    const Reading r69 = ReadKind(69, Body().D(1).Repeat(45, [](Body& b) { b.B(2); }).B(0xFF).bytes());
    // The count is kept with its sign as -1, neither cleared to 0 nor widened to 255, so code
    // walking this list has to accept a negative count.
    EXPECT_EQ(r69.As<SDataList69>().m_list4.m_nCount, -1);
}

TEST(DataListReaders, WindowRecordFieldsLandInTheirMembers)
{
    // Type 70: the thirteen values are stored in the order 1, 2, 4, 8, 9, 6,
    // 10, 5, 7, 3, 11, 12, 13 of the wire.
    Body ship;
    ship.D(1).B(1).B(2).T("Santa").W(1).W(2).W(3).W(4).B(1).B(2).B(3).B(4).B(5);
    // The values 101 to 113 carry their wire position, so the expected array below can be read as
    // a list of positions.
    for (int v = 1; v <= 13; ++v) ship.W(100 + v);
    ship.D(0x0A0B0C0D);
    const Reading r70 = ReadKind(70, ship.bytes());
    ASSERT_EQ(r70.result, 1);
    const WORD expected[13] = {101, 102, 104, 108, 109, 106, 110, 105, 107, 103, 111, 112, 113};
    // Index 2 must hold 104, for example, because the fourth wire value is stored third, while the
    // third wire value goes to index 9.
    for (int k = 0; k < 13; ++k) EXPECT_EQ(r70.As<SDataList70>().m_w6[k], expected[k]) << k;
    EXPECT_STREQ(r70.As<SDataList70>().m_text3.m_szText, "Santa");
    EXPECT_EQ(r70.As<SDataList70>().m_dw7, 0x0A0B0C0Du);

    // Type 86: flags 0x04 carry only the 16-bit value; 0x81 the assistant
    // and the last 16-bit value.
    const Reading r86 = ReadKind(86, Body().D(1).B(2).B(0x04).W(0x1234).B(0x81).Repeat(1, Assistant).W(0x55).bytes());
    ASSERT_EQ(r86.result, 1);
    // The two updates have different flags, so each one has parts the other lacks, and those parts
    // must remain zero.
    const auto& u = r86.As<SDataList86>().m_list2.m_items;
    // With 0x04 alone this value comes directly after the flag byte, and the next byte already
    // belongs to the second update.
    EXPECT_EQ(u[0].m_w3, 0x1234);
    EXPECT_EQ(u[0].m_entry1.m_dw1, 0u);
    EXPECT_EQ(u[0].m_w8, 0);
    EXPECT_EQ(u[1].m_w3, 0);
    EXPECT_STREQ(u[1].m_entry1.m_text3.m_szText, "mate");
    EXPECT_EQ(u[1].m_entry1.m_bytes4.m_bySize, 16);
    // The raw block has no terminator, so its end is checked through the stored size of 16 and the
    // last byte.
    EXPECT_EQ(u[1].m_entry1.m_bytes4.m_by[15], 'f');
    EXPECT_EQ(u[1].m_entry1.m_array5.m_dwValue[1], 2u);
    EXPECT_EQ(u[1].m_w8, 0x55);

    // Type 64: the quest with mark 2 carries no text, the members, the
    // leader's part and mode 7's slot and pairs.
    const Reading r64 = ReadKind(64, Quest64(7).bytes());
    ASSERT_EQ(r64.result, 1);
    const auto& q = r64.As<SDataList64>();
    EXPECT_STREQ(q.m_list1.m_items[0].m_text3.m_szText, "quest");
    EXPECT_EQ(q.m_list1.m_items[1].m_dw1, 3u);
    // Mark 2 leaves out the closing 32-bit value along with the text, so the member stays 0 and
    // the reader goes straight on to the flag.
    EXPECT_EQ(q.m_list1.m_items[1].m_dw4, 0u);
    EXPECT_STREQ(q.m_detail.m_text1.m_szText, "detail");
    EXPECT_EQ(q.m_detail.m_by7[2], 11);
    EXPECT_STREQ(q.m_members.m_items[0].m_text4.m_szText, "mem");
    EXPECT_STREQ(q.m_leaderText.m_szText, "lead");
    EXPECT_EQ(q.m_dwNameValue, 9u);
    EXPECT_EQ(q.m_nMode, 7);
    EXPECT_EQ(q.m_mode7.m_byList1[0], 5);
    EXPECT_EQ(q.m_mode7.m_slot[0].m_dwY[2], 6u);
    EXPECT_EQ(q.m_mode7.m_slot[1].m_dwX[0], 0u);
    EXPECT_EQ(q.m_mode7.m_wPair2B[0], 20);
    const Reading r64Mode5 = ReadKind(64, Quest64(5).bytes());
    // Mode 5 is stored in the members of mode 4. It fills two of the 16-bit values, 1 and 2, and
    // leaves the rest at zero.
    EXPECT_EQ(r64Mode5.As<SDataList64>().m_dwMode4, 5u);
    EXPECT_EQ(r64Mode5.As<SDataList64>().m_wMode4[1], 2);
    EXPECT_EQ(r64Mode5.As<SDataList64>().m_wMode4[2], 0);

    // Type 74: the first value of an entry is not kept; value, slot, item.
    const Reading r74 = ReadKind(74, Body()
                                         .Repeat(10, [](Body& b) { b.B(1); })
                                         .D(2)
                                         .B(3)
                                         .B(4)
                                         .B(5)
                                         .W(6)
                                         .W(7)
                                         .B(1)
                                         .D(99)
                                         .D(42)
                                         .B(3)
                                         .Repeat(1, Goods)
                                         .bytes());
    ASSERT_EQ(r74.result, 1);
    // The entry on the wire is 99, 42, 3 and then the goods item, so the value and the slot are
    // known before the item they are stored with.
    const SItemRecord& item = r74.As<SDataList74>().m_list5.m_items[0].m_item;
    EXPECT_EQ(item.m_nValue, 42);
    EXPECT_EQ(item.m_bySlot, 3);
    EXPECT_EQ(item.m_nItemID, 1600000);
    EXPECT_EQ(item.m_nQuantity, 5);
    // Items of this type arrive without keys, unlike those of type 54, so the key members stay
    // zero.
    EXPECT_EQ(item.m_dwKey[0], 0u);

    // Type 54: three counts, then a keyed priced item and the two key lists.
    const Reading r54 = ReadKind(54, Body()
                                         .D(1)
                                         .D(2)
                                         .D(3)
                                         .W(4)
                                         .W(5)
                                         .W(6)
                                         .B(1)
                                         .B(0)
                                         .B(2)
                                         .Repeat(1, KeyedPricedGoods)
                                         .D(10)
                                         .D(11)
                                         .D(12)
                                         .D(13)
                                         .D(14)
                                         .D(15)
                                         .B(7)
                                         .B(8)
                                         .bytes());
    ASSERT_EQ(r54.result, 1);
    const auto& s54 = r54.As<SDataList54>();
    // The counts are 1, 0 and 2, so the single item is followed at once by the third list, whose
    // second key is 13, 14, 15.
    EXPECT_EQ(s54.m_list4[0].m_item.m_nPrice, 100);
    EXPECT_EQ(s54.m_list4[0].m_item.m_dwKey[2], 9u);
    EXPECT_EQ(s54.m_list6[1].m_dw[2], 15u);
    EXPECT_EQ(s54.m_by7[1], 8);
}

// Every list, array and text has its own room in the record, and the count is compared with it
// before anything is stored.
TEST(DataListReaders, CountsBeyondTheirRoomAreMalformed)
{
    // Makes a step that writes n single bytes, so that a run of bytes can stand in the middle of a
    // chain through Repeat(1, ...).
    const auto bytes = [](int n) { return [n](Body& b) { b.Repeat(n, [](Body& x) { x.B(1); }); }; };
    const auto triples = [](int n) { return [n](Body& b) { b.Repeat(n, Triple); }; };
    // Where the largest accepted count is listed as well, it pins the limit exactly: 10 values for
    // kind 21, 101 bytes for kind 10, 50 triples for kind 27, 91 values for kind 5 and 150 keys
    // for type 53. Many refused bodies stop right after the count, because the entries are not
    // needed for the refusal. Limits belong to the field and not to the form: kind 26 refuses 91
    // bytes in its first text but takes 769 in its second.
    const KindCase cases[] = {
        {"type 57: 6 entries in a list of 5", 57, Body().B(6), -2},
        {"type 4: 21 entries", 4, Body().B(21), -2},
        {"type 78: 51 keys", 78, Body().D(1).W(1).W(2).W(3).W(4).B(51).B(7), -2},
        {"type 79: 102 pairs", 79, Body().D(1).D(2).B(1).B(2).B(3).B(4).B(5).B(102), -2},
        {"kind 21: 10 values fit", 21, Body().W16({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}).B(3).D(4).B(5), 1},
        {"kind 21: 11 values", 21, Body().W16({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}).B(3).D(4).B(5), -2},
        {"kind 7: 4 bytes in a list of 3", 7, Body().D(1).B(1).B(2).B(3).B(4).Repeat(1, bytes(4)).B(9), -2},
        {"kind 10: 101 bytes fit", 10,
         Body().D(1).D(2).Repeat(6, [](Body& b) { b.B(0); }).B(101).Repeat(1, bytes(101)).W(1).W(2).W(3).W(4), 1},
        {"kind 10: 102 bytes", 10, Body().D(1).D(2).Repeat(6, [](Body& b) { b.B(0); }).B(102).Repeat(1, bytes(102)),
         -2},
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
        {"type 45: 3 texts", 45, Body().W(1).D(2).T("c").T("a").T("b").T("c").B(3), -2},
        {"type 45: text of 73 bytes", 45, Body().W(1).D(2).T(std::string(73, 'x')), -2},
        {"type 46: 31 entries", 46, Body().D(1).D(2).B(31), -2},
        {"type 53: 51 entries", 53, Body().D(1).W(2).W(3).W(4).B(51), -2},
        {"type 53: 16 values", 53, Body().D(1).W(2).W(3).W(4).B(0).B(16), -2},
        {"type 53: 150 keys fit", 53, Body().D(1).W(2).W(3).W(4).B(0).B(0).B(150).Repeat(150, Triple).B(8).W(9), 1},
        {"type 53: 151 keys", 53, Body().D(1).W(2).W(3).W(4).B(0).B(0).B(151), -2},
        {"type 54: 4 priced items", 54, Body().D(1).D(2).D(3).W(4).W(5).W(6).B(4).B(0).B(0), -2},
        {"type 54: 16 keys", 54, Body().D(1).D(2).D(3).W(4).W(5).W(6).B(0).B(0).B(16), -2},
        {"type 59: 6 members", 59, Body().B(1).B(2).B(3).T("p").T("q").B(4).B(5).B(6).W(7).W(8).B(6), -2},
        {"type 64: 6 quests", 64, Body().B(6), -2},
        {"type 64: 10 members", 64,
         Body()
             .B(0)
             .B(1)
             .T("d")
             .W(1)
             .B(2)
             .B(3)
             .D(4)
             .D(5)
             .W(6)
             .W(7)
             .W(8)
             .Repeat(3, [](Body& b) { b.W(1).B(2).B(3); })
             .B(9)
             .B(10)
             .B(11)
             .B(10),
         -2},
        {"type 65: 7 items", 65,
         Body()
             .D(1)
             .W(2)
             .T("c")
             .B(1)
             .B(2)
             .B(3)
             .B(4)
             .Repeat(3, [](Body& b) { b.B(1).D(2).D(3); })
             .W(6)
             .W(7)
             .D(8)
             .D(9)
             .D(10)
             .B(0)
             .D(11)
             .D(12)
             .B(13)
             .D(14)
             .D(15)
             .W(1)
             .W(2)
             .W(3)
             .W(4)
             .B(5)
             .B(6)
             .B(7),
         -2},
        {"type 68: 66 keys", 68, Body().D(1).D(2).B(66), -2},
        {"type 68: 9 entries at the end", 68, Body().D(1).D(2).B(0).B(0).B(1).B(2).B(0).B(5).B(9), -2},
        {"type 74: 21 entries", 74, Body().Repeat(10, [](Body& b) { b.B(1); }).D(2).B(3).B(4).B(5).W(6).W(7).B(21), -2},
        {"type 75: 9 keys", 75, Body().B(1).D(2).D(3).B(9), -2},
        {"type 76: 9 keys", 76, Body().D(1).D(2).W(3).W(4).W(5).B(0).B(0).B(9), -2},
        {"type 85: 11 assistants", 85, Body().D(1).D(2).B(11).B(5), -2},
        {"type 86: 3 updates", 86, Body().D(1).B(3).B(0).B(0).B(0), -2},
        {"type 87: 3 entries", 87, Body().B(3), -2},
        {"type 89: 4 stops", 89,
         Body().B(1).W(2).T("r").W(4).B(5).B(6).B(7).W(8).Repeat(6, [](Body& b) { b.W(9); }).B(10).B(1).W(1).B(4), -2},
        {"type 98: 15 bytes", 98, Body().D(1).B(2).B(3).T("h").T("").D32({}).B(6).B(15), -2},
        {"type 98: 17 raw bytes", 98, Body().D(1).B(2).B(3).T("h").T(std::string(17, 'b')), -2},
        {"type 98: array of 6", 98, Body().D(1).B(2).B(3).T("h").T("").D32N(6, 1), -2},
    };
    CheckResults(cases);
    // Nothing of a refused list is written.
    const Reading refused = ReadKind(18, Body().B(11).D(1).D(2).B(3).W(4).bytes());
    // The announced 11 does not reach the record, and neither does the one complete entry that
    // follows it in the body. Code looking at a refused record therefore sees an empty list.
    EXPECT_EQ(refused.As<SDataList18>().m_list1.m_byCount, 0);
    EXPECT_EQ(refused.As<SDataList18>().m_list1.m_items[0].m_dw1, 0u);
}

// Readers store field by field as they go and undo nothing, so after a negative result the record
// is partly filled and cannot be taken for a complete one.
TEST(DataListReaders, AFailedReadKeepsWhatCameBefore)
{
    // Five bytes are enough for the first three fields, and the read of the fourth then fails.
    const Reading r = ReadKind(2, Body().B(1).W(2).W(3).bytes());
    EXPECT_LT(r.result, 0);
    const auto& rec = r.As<SDataList2>();
    EXPECT_EQ(rec.m_by1, 1);
    EXPECT_EQ(rec.m_w3, 3);
    // Zero comes from the cleared buffer; the reader did not touch this member or the ones after
    // it.
    EXPECT_EQ(rec.m_w4, 0);
}

}  // namespace
