// Facility requests (category 17): the bytes of each layout, the buffer
// limits, the refused targets and the serials they take.
#include "community_test_util.h"
#include "net/protocol/uifields.h"

using namespace communitytest;

namespace {

// Keys 1 2 3, 4 5 6, ... so that each one shows in the bytes.
CItemID Key(DWORD n)
{
    // Three consecutive numbers per key, so Key(1) is 4 5 6. No number repeats between keys, and a
    // swapped or skipped key is visible.
    CItemID key;
    key.m_dwKey[0] = 3 * n + 1;
    key.m_dwKey[1] = 3 * n + 2;
    key.m_dwKey[2] = 3 * n + 3;
    return key;
}
std::string KeyHex(DWORD n)
{
    const CItemID k = Key(n);
    Bytes b;
    // Writes the words high byte first, the order in which the requests send them: Key(0) gives 00
    // 00 00 01 00 00 00 02 00 00 00 03.
    for (DWORD w : k.m_dwKey) b.insert(b.end(), {BYTE(w >> 24), BYTE(w >> 16), BYTE(w >> 8), BYTE(w)});
    return ToHex(b);
}

class UIRequestTest : public SocketFixture {
protected:
    // The fixture wants a function that describes received objects. These tests look at sent bytes
    // and serials, so an empty text will do.
    UIRequestTest() : SocketFixture([](int, int, void*) { return std::string(); }) {}
    const CItemID keys[6] = {Key(0), Key(1), Key(2), Key(3), Key(4), Key(5)};
};

TEST_F(UIRequestTest, EveryLayoutPacksAsSent)
{
    Connect();
    const std::string k0 = KeyHex(0), k1 = KeyHex(1), k2 = KeyHex(2);
    const std::string six = k0 + " " + k1 + " " + k2 + " " + KeyHex(3) + " " + KeyHex(4) + " " + KeyHex(5);
    const WORD counts[] = {2, 3};
    const DWORD prices[] = {5, 6};
    const DWORD ids[] = {7, 8};
    const WORD discoveries[] = {0x101, 0x202};
    const BYTE bytes[] = {0xAA, 0xBB};
    // Expected bytes that contain keys are built here because the cases below hold plain character
    // pointers; the strings have to outlive them. The cases refer to them by index, so a new entry
    // belongs at the end. {s} marks the place of the serial.
    static const std::string strings[] = {
        "11 04 00 43 {s} 00 00 00 00 09 " + six,
        "11 04 00 4C {s} 00 11 22 33 44 11 22 33 44 02 " + k0 + " 00 02 00 00 00 05 " + k1 + " 00 03 00 00 00 06",
        "11 04 00 4D {s} 00 00 00 00 09 00 0C 04 " + k0 + " " + k1 + " " + k2 + " " + KeyHex(3),
        "11 04 00 4B {s} 00 00 00 00 09 01 01 " + k0 + " 00 02 00 00 00 05 03 61 62 63",
        "11 05 08 {s} 02 00 00 00 07 00 00 00 08 00 00 00 01 " + k1,
        "11 05 27 {s} 01 01 " + k0 + " " + k1,
        "11 05 35 {s} 12 34 00 00 00 01 " + k1,
        "11 05 44 {s} 01 02 " + k0 + " AA BB",
        "11 05 4B {s} 01 01 01 " + k0 + " " + k1 + " " + k2,
        "11 05 1B {s} 00 00 00 02 " + k0 + " " + k1,
        "11 03 00 4E {s} 00 00 00 00 09 " + k0 + " 00 00 00 07",
    };
    // In 17/1 to 17/4 a 16-bit code precedes the serial, and the target's kind byte and 32-bit id
    // follow it. In 17/5 the code is one byte and there is no target; 17/21, 17/31 and 17/32 have
    // no code, so the serial comes right after the subtype.
    const RequestCase cases[] = {
        {"17/1 command", [&] { return sock.SendUICommand(46, 0, 9); }, "11 01 00 2E {s} 00 00 00 00 09"},
        {"17/2 key command", [&] { return sock.SendUIKeyCommand('a', 1, 5); }, "11 02 00 61 {s} 01 00 00 00 05"},
        {"17/3 query value", [&] { return sock.SendUIQuery(4, 0, 9, CUIFields().Byte(7).Byte(1)); },
         "11 03 00 04 {s} 00 00 00 00 09 07 01"},
        {"17/3 query key and value", [&] { return sock.SendUIQuery(78, 0, 9, CUIFields().Key(Key(0)).Dword(7)); },
         strings[10].c_str()},
        {"17/4 code 1", [&] { return sock.SendUISubmit(1, 0, 9, CUIFields().Byte(2).Byte(3)); },
         "11 04 00 01 {s} 00 00 00 00 09 02 03"},
        {"17/4 code 12 remodel", [&] { return sock.SendUISubmit(12, 0, 9, CUIFields().Byte(1).Word(3).Word(2)); },
         "11 04 00 0C {s} 00 00 00 00 09 01 00 03 00 02"},
        {"17/4 code 8 counted ids", [&] { return sock.SendUISubmit(8, 0, 9, CUIFields().DwordArray(ids, 2)); },
         "11 04 00 08 {s} 00 00 00 00 09 02 00 00 00 07 00 00 00 08"},
        {"17/4 code 24 in 32 bytes", [&] { return sock.SendUISubmit(24, 1, 3, CUIFields()); },
         "11 04 00 18 {s} 01 00 00 00 03"},
        {"17/4 code 67 six keys", [&] { return sock.SendUIChangeEquip(9, keys); }, strings[0].c_str()},
        {"17/4 code 76 value twice", [&] { return sock.SendUIBazaarWatch(0x11223344, keys, counts, prices, 2); },
         strings[1].c_str()},
        {"17/4 code 77 four keys",
         [&] { return sock.SendUISubmit(77, 0, 9, CUIFields().Word(12).ByteCount(4).Keys(keys, 4)); },
         strings[2].c_str()},
        {"17/4 code 5 text",
         [&] { return sock.SendUISubmit(5, 0, 9, CUIFields().Byte(1).Byte(2).Word(3).ShortText(u"abc")); },
         "11 04 00 05 {s} 00 00 00 00 09 01 02 00 03 03 61 62 63"},
        {"17/4 code 43 two texts of any length",
         [&] { return sock.SendUISubmit(43, 0, 9, CUIFields().Text(u"\u00e9").Text(u"")); },
         "11 04 00 2B {s} 00 00 00 00 09 02 C3 A9 00"},
        {"17/4 code 75",
         [&] {
             // After the target come 01, the count 01, one key, 2 as 16 bits, 5 as 32 bits and the
             // text behind its length byte.
             return sock.SendUISubmit(75, 0, 9,
                                      CUIFields().Byte(1).ByteCount(1).Key(Key(0)).Word(2).Dword(5).ShortText(u"abc"));
         },
         strings[3].c_str()},
        {"17/5 item list", [&] { return sock.SendUIItemList(6, ids, 2); }, "11 05 06 {s} 02 00 00 00 07 00 00 00 08"},
        {"17/5 discovery list", [&] { return sock.SendUIDiscoveryList(62, discoveries, 2); },
         "11 05 3E {s} 02 01 01 02 02"},
        {"17/5 command data", [&] { return sock.SendUICommandData(66, bytes, 2); }, "11 05 42 {s} 02 AA BB"},
        {"17/5 quest progress", [&] { return sock.SendUIQuestProgress(3, ids, 1); },
         "11 05 40 {s} 00 00 00 03 01 00 00 00 07"},
        {"17/5 item keys", [&] { return sock.SendUIItemKeys(27, keys, 2); }, strings[9].c_str()},
        {"17/5 items of code 8",
         [&] {
             // Code 8 counts its ids in one byte but its keys in four: 02, the ids 7 and 8, then
             // 00 00 00 01 and the key. The keys are given in slot 1; slot 0 stays unset and adds
             // nothing.
             SUICommandItems l;
             l.pIds = ids;
             l.nIds = 2;
             l.pKeys[1] = &keys[1];
             l.nKeys[1] = 1;
             return sock.SendUICommandItems(8, l);
         },
         strings[4].c_str()},
        {"17/5 items of code 39",
         [&] {
             // Both one-byte counts come first, then the keys of slot 0 and slot 1. The counts are
             // not placed in front of their own lists.
             SUICommandItems l;
             l.pKeys[0] = &keys[0];
             l.nKeys[0] = 1;
             l.pKeys[1] = &keys[1];
             l.nKeys[1] = 1;
             return sock.SendUICommandItems(39, l);
         },
         strings[5].c_str()},
        {"17/5 items of code 53",
         [&] {
             // wValue goes out as 12 34, followed by a 32-bit count and the key of slot 1.
             SUICommandItems l;
             l.wValue = 0x1234;
             l.pKeys[1] = &keys[1];
             l.nKeys[1] = 1;
             return sock.SendUICommandItems(53, l);
         },
         strings[6].c_str()},
        {"17/5 items of code 68",
         [&] {
             // The key count and the byte count stand together (01 02), ahead of the key and the
             // bytes AA BB.
             SUICommandItems l;
             l.pKeys[0] = &keys[0];
             l.nKeys[0] = 1;
             l.pBytes = bytes;
             l.nBytes = 2;
             return sock.SendUICommandItems(68, l);
         },
         strings[7].c_str()},
        {"17/5 items of code 75",
         [&] {
             // Code 75 uses the three key slots: three counts in a row, then the keys in slot
             // order.
             SUICommandItems l;
             for (int i = 0; i < 3; ++i) {
                 l.pKeys[i] = &keys[i];
                 l.nKeys[i] = 1;
             }
             return sock.SendUICommandItems(75, l);
         },
         strings[8].c_str()},
        {"17/5 items of another code", [&] { return sock.SendUICommandItems(21, SUICommandItems()); }, "11 05 15 {s}"},
        {"17/21 quest info", [&] { return sock.SendUIQuestInfoRequest(9); }, "11 15 {s} 00 00 00 09"},
        {"17/31 goods to buy", [&] { return sock.SendUITradeGoodsBuyRequest(9, 5); },
         "11 1F {s} 00 00 00 09 00 00 00 05"},
        {"17/32 goods to sell", [&] { return sock.SendUITradeGoodsSellRequest(9, 5); },
         "11 20 {s} 00 00 00 09 00 00 00 05"},
    };
    CheckRequests(cases);
}

// What does not fit or is not allowed uses up its serial and sends nothing.
TEST_F(UIRequestTest, RefusedRequestsSendNothing)
{
    Connect();
    // The longest short text that is accepted; one more byte is refused.
    const CString text127(std::u16string(127, u'a').c_str());
    const CString text128(std::u16string(128, u'a').c_str());
    // 43 characters would pass a limit on characters. The refusal shows that the encoded length is
    // what counts.
    const CString threeByte43(std::u16string(43, u'\u3042').c_str());  // 129 bytes of UTF-8
    struct Case {
        const char* name;
        std::function<int()> send;
        // 0 stands for content that does not fit, -1 for a target that is not allowed. Both differ
        // from a serial, which is positive.
        int result;
    } cases[] = {
        {"code 77 five keys",
         [&] { return sock.SendUISubmit(77, 0, 9, CUIFields().Word(1).ByteCount(5).Keys(keys, 5)); }, 0},
        {"code 5 text of 128 bytes",
         [&] { return sock.SendUISubmit(5, 0, 9, CUIFields().Byte(1).Byte(2).Word(3).ShortText(text128)); }, 0},
        {"code 61 text of 129 bytes", [&] { return sock.SendUISubmit(61, 0, 9, CUIFields().ShortText(threeByte43)); },
         0},
        {"a count above 255", [&] { return sock.SendUISubmit(91, 0, 9, CUIFields().ByteCount(256)); }, 0},
        {"negative list length", [&] { return sock.SendUICommandData(66, "x", -1); }, 0},
        {"17/1 without a target", [&] { return sock.SendUICommand(46, 2, 0); }, -1},
        {"17/1 target kind 2", [&] { return sock.SendUICommand(46, 2, 9); }, -1},
        {"17/2 target id 0", [&] { return sock.SendUIKeyCommand(97, 0, 0); }, -1},
    };
    // With five keys the code 77 message would be 11 + 2 + 1 + 60 = 74 bytes; the four keys
    // accepted in the layout test make 62. The array has six keys, so the refusal comes from the
    // size and not from the data running out.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken before the send, because a refused request returns no serial from which its use
        // could be seen.
        const SHORT before = sock.GetRequestSerial();
        EXPECT_EQ(c.send(), c.result);
        EXPECT_EQ(sock.GetRequestSerial(), before + 1);
        EXPECT_TRUE(Batch().empty());
    }
    // 127 bytes still go out, behind a one-byte count.
    const int serial = sock.SendUISubmit(5, 0, 9, CUIFields().Byte(1).Byte(2).Word(3).ShortText(text127));
    EXPECT_GT(serial, 0);
    ASSERT_EQ(Batch().size(), 1u);
    // The 11 bytes are category, subtype, 16-bit code, 16-bit serial, target kind and 32-bit id.
    // The 4 are the two bytes and the word in front of the text.
    EXPECT_EQ(Batch()[0].size(), 11u + 4 + 1 + 127);
    // Index 15 is 11 + 4, the place of the text's length byte.
    EXPECT_EQ(Batch()[0][15], 127);
}

TEST_F(UIRequestTest, SerialsFollowEachOtherAndWrap)
{
    Connect();
    // Two below the largest signed 16-bit number, so the third request has to wrap. It continues
    // at 1, skipping 0 and the negative numbers, which are the results of refused requests.
    sock.SetRequestSerial(32765);
    EXPECT_EQ(sock.SendUICommand(46, 0, 9), 32766);
    EXPECT_EQ(sock.SendUIKeyCommand(97, 0, 9), 32767);
    EXPECT_EQ(sock.SendUIQuestInfoRequest(9), 1);
    // A refused request in between: the next one is two above.
    EXPECT_EQ(sock.SendUICommand(46, 2, 9), -1);
    // The refused request took serial 2.
    EXPECT_EQ(sock.SendUICommand(46, 0, 9), 3);
    const auto messages = Batch();
    ASSERT_EQ(messages.size(), 4u);
    // The serial's offset depends on the subtype: bytes 4 and 5 where a 16-bit code precedes it,
    // bytes 2 and 3 in 17/21, which has none.
    EXPECT_EQ(ToHex(Bytes(messages[1].begin() + 4, messages[1].begin() + 6)), "7F FF");
    EXPECT_EQ(ToHex(Bytes(messages[2].begin() + 2, messages[2].begin() + 4)), "00 01");
    EXPECT_EQ(ToHex(Bytes(messages[3].begin() + 4, messages[3].begin() + 6)), "00 03");
}

// The server's rule for 17/4 answers with the serial of the request.
TEST_F(UIRequestTest, TheServerEchoesTheSerial)
{
    // Two rules are given, so the server has to pick by subtype: the request below is 17/4 and
    // must get the second answer. {serial} is replaced by the serial the request carried.
    Connect("on 17/3 : 11 03 00 00\non 17/4 : 11 04 {serial} 00 01\n");
    const int serial = sock.SendUISubmit(2, 0, 9, CUIFields());
    ASSERT_GT(serial, 0);
    // The request waits in the batch until it is flushed; without this the server would have
    // nothing to answer and the poll would fail.
    ASSERT_TRUE(sock.Flush());
    ASSERT_TRUE(PollUntil([&] { return !server.Sent().empty(); }));
    // The cast to WORD comes before the shift, so the two bytes match the unsigned 16-bit form on
    // the wire.
    const std::string serialHex = ToHex(Bytes{BYTE(WORD(serial) >> 8), BYTE(serial)});
    EXPECT_EQ(ToHex(Bytes(server.Messages().back().begin() + 4, server.Messages().back().begin() + 6)), serialHex);
    std::vector<Bytes> answers;
    // What the server sent is a packed record that can hold several messages, so it is unpacked
    // before the answer is compared.
    ASSERT_TRUE(testserver::UnpackRecord(server.Sent().back().data(), int(server.Sent().back().size()), answers));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(ToHex(answers[0]), "11 04 " + serialHex + " 00 01");
}

}  // namespace
