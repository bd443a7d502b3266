// Card poker messages: the answers of category 22, the table notices of
// category 116 and the category-22 requests with the poker state hook.
#include "battle_test_util.h"
#include "net/protocol/notify_cardpoker.h"

using battletest::Event;
using battletest::Join;

namespace {

// Checks card poker traffic in both directions. Received messages are written as hex and run
// through the decoder; the describer turns the object of an event into one line of text, which is
// compared with the expected event together with its numbers and the decoder's return value.
// Requests are built on a connected socket and read back from its send batch as hex, while a
// recording hook collects the subtypes that the builders report. Taking the batch also empties it,
// so each comparison sees only what was sent since the last one.
std::string Cards(const BYTE* cards) { return testsupport::ToHex(cards, POKER_HAND); }

// Joins the values with commas. to_string prints BYTE values as numbers, not characters, so AA BB
// reads "170,187". Callers pass the full array length rather than the received count, so the
// expected texts also show that unused seats stay 0.
template <class T>
std::string Seats(const T* values, int count)
{
    std::string s;
    for (int i = 0; i < count; ++i) s += (i ? "," : "") + std::to_string(values[i]);
    return s;
}

// The first word of the text names the class that matched, so a message decoded into the wrong
// object fails by its text. An object of none of these classes gives "?". A new notice needs a
// branch here before its fields can be compared.
std::string DescribeCardPoker(int, int, void* p)
{
    // dynamic_cast cannot start from a void pointer, so the object is taken back as its base class
    // first.
    auto* object = static_cast<CObject*>(p);
    if (auto* o = dynamic_cast<CCardPokerCreateField*>(object))
        return Join("create", Seats(o->m_nValue, 5), o->m_bFlag);
    if (auto* o = dynamic_cast<CCardPokerDestroyField*>(object)) return Join("destroy", o->m_nValue);
    if (auto* o = dynamic_cast<CCardPokerGameReady*>(object)) return Join("ready", o->m_nValue);
    if (auto* o = dynamic_cast<CCardPokerGameStart*>(object)) {
        // The int casts matter: a stream writes a BYTE as a character, not as a number. Hands 0
        // and 1 are the ones the test message fills, and hand 4 shows that the last seat stays
        // untouched.
        return Join("start", o->m_nValue, int(o->m_byCount), Seats(o->m_nID, 5), Seats(o->m_nSeatValue, 5), "|",
                    Cards(o->m_byCard[0]), "|", Cards(o->m_byCard[1]), "|", Cards(o->m_byCard[4]));
    }
    if (auto* o = dynamic_cast<CCardPokerMember*>(object)) {
        return Join("member", o->m_nValue, int(o->m_byCount), Seats(o->m_nID, 5), Seats(o->m_nSeatValue1, 5),
                    Seats(o->m_nSeatValue2, 5), Seats(o->m_bySeatByte, 5));
    }
    if (auto* o = dynamic_cast<CCardPokerWinGold*>(object)) return Join("gold", Seats(o->m_nValue, 4));
    if (auto* o = dynamic_cast<CCardPokerGameEnter*>(object))
        return Join("enter", o->m_nValue1, o->m_nValue2, int(o->m_byValue));
    if (auto* o = dynamic_cast<CCardPokerReward*>(object)) {
        return Join("reward", Seats(o->m_nValue, 3), int(o->m_byCount), Seats(o->m_nID, 5), Seats(o->m_nSeatValue, 5));
    }
    if (auto* o = dynamic_cast<CCardPokerPlayMember*>(object))
        return Join("play", o->m_nValue, int(o->m_byCount), Seats(o->m_nID, 5));
    if (auto* o = dynamic_cast<CCardPokerPlayerCard*>(object))
        return Join("card", o->m_nValue1, o->m_nValue2, int(o->m_byValue), Cards(o->m_byCard));
    if (auto* o = dynamic_cast<CCardPokerGameOrderPlayer*>(object)) return Join("order", o->m_nValue1, o->m_nValue2);
    if (auto* o = dynamic_cast<CCardPokerGameThinkingTime*>(object))
        return Join("think", o->m_nValue1, o->m_nValue2, int(o->m_byValue1), int(o->m_byValue2));
    if (auto* o = dynamic_cast<CCardPokerBase*>(object)) return Join("base", o->m_nValue);
    if (auto* o = dynamic_cast<CCardPokerBetCmd*>(object))
        return Join("bet", o->m_nValue1, o->m_nValue2, int(o->m_byValue));
    if (auto* o = dynamic_cast<CCardPokerGameStartResult*>(object)) return Join("startresult", o->m_nValue);
    if (auto* o = dynamic_cast<CCardPokerGameResult*>(object)) {
        return Join("result", o->m_nValue, int(o->m_byCount), Seats(o->m_nID, 5), Seats(o->m_wSeatValue, 5),
                    Seats(o->m_bySeatByte, 5), Seats(o->m_bSeatFlag, 5));
    }
    // The object holds three lists, each with its own count, set apart by "| 1:", "| 2:" and "|
    // 3:". Of the hands only the first member's is printed.
    if (auto* o = dynamic_cast<CCardPokerReconnect*>(object)) {
        return Join("reconnect", Seats(o->m_nValue, 8), int(o->m_byValue1), o->m_bFlag, int(o->m_byValue2),
                    int(o->m_byValue3), "| 1:", int(o->m_byCount1), Seats(o->m_nID1, 5), Seats(o->m_nValueA1, 5),
                    Seats(o->m_nValueB1, 5), Seats(o->m_byByte1, 5), "| 2:", int(o->m_byCount2), Seats(o->m_nID2, 5),
                    Seats(o->m_nValueA2, 5), Seats(o->m_wValue2, 5), Seats(o->m_byByteA2, 5), Seats(o->m_byByteB2, 5),
                    Seats(o->m_bFlag2, 5), Cards(o->m_byCard[0]), "| 3:", int(o->m_byCount3), Seats(o->m_byExtra, 5));
    }
    return "?";
}

class CardPokerDecoderTest : public battletest::DecoderTest {
protected:
    CardPokerDecoderTest() : DecoderTest(DescribeCardPoker) {}
};

TEST_F(CardPokerDecoderTest, AnswersOfCategory22)
{
    // An answer is the category, the subtype, two bytes that do not show in the event, and a
    // 16-bit result. Result 1 gives an event starting with 4, result 3 one starting with 5, and
    // the result itself is the fourth number. The decoder returns 0 for a handled message, -1 for
    // an unknown subtype such as 0 or 9, and -2 for one that ends early, here one byte short of
    // the result.
    Run({
        {"success", "16 01 00 05 00 01", 0, {{4, 22, 1, 1, ""}}},
        {"failure", "16 08 00 05 00 03", 0, {{5, 22, 8, 3, ""}}},
        {"subtype 0", "16 00 00 05 00 01", -1, {}},
        {"subtype 9", "16 09 00 05 00 01", -1, {}},
        {"cut short", "16 05 00 05 00", -2, {}},
        {"without a subtype", "16", -2, {}},
    });
}

// Subtypes are hex in the messages and decimal in the events: 74 3D is category 116, subtype 61.
// Numbers come high byte first and signed, so FF FF FF FF reads -1. Flags are reduced to 0 or 1:
// the create message ends in 02 and its text in 1.
TEST_F(CardPokerDecoderTest, TableNotices)
{
    // In the game result, count 02 is followed by two entries of a 32-bit id, a 16-bit value, a
    // byte and a flag: 00 00 00 0A, 00 0B, 0C, 00 gives 10, 11, 12, 0 for the first seat. A count
    // of FF is -1, reads no entries and is stored as 0. The bare 74 47 gives -1 and not -2, so an
    // unknown subtype is refused before a body is asked for.
    Run({
        {"create",
         "74 01 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 05 02",
         0,
         {{4, 116, 1, 0, "create 1,2,3,4,5 1"}}},
        {"destroy", "74 02 00 00 00 07", 0, {{4, 116, 2, 0, "destroy 7"}}},
        {"ready", "74 0A 00 00 00 07", 0, {{4, 116, 10, 0, "ready 7"}}},
        {"start: entries fill the seats in order",
         "74 0B 00 00 00 01 02 00 00 00 0A 00 00 00 0B 01 02 03 04 05 00 00 00 0C 00 00 00 0D 06 07 08 09 0A",
         0,
         {{4, 116, 11, 0, "start 1 2 10,12,0,0,0 11,13,0,0,0 | 01 02 03 04 05 | 06 07 08 09 0A | 00 00 00 00 00"}}},
        {"start: negative count reads none",
         "74 0B 00 00 00 01 FF",
         0,
         {{4, 116, 11, 0, "start 1 0 0,0,0,0,0 0,0,0,0,0 | 00 00 00 00 00 | 00 00 00 00 00 | 00 00 00 00 00"}}},
        {"start: six seats are malformed", "74 0B 00 00 00 01 06", -2, {}},
        {"start cut inside a hand", "74 0B 00 00 00 01 01 00 00 00 0A 00 00 00 0B 01 02", -2, {}},
        {"member",
         "74 14 00 00 00 01 01 00 00 00 0A 00 00 00 0B 00 00 00 0C 0D",
         0,
         {{4, 116, 20, 0, "member 1 1 10,0,0,0,0 11,0,0,0,0 12,0,0,0,0 13,0,0,0,0"}}},
        {"member: six seats are malformed", "74 14 00 00 00 01 06", -2, {}},
        {"gold", "74 15 00 00 00 01 00 00 00 02 00 00 00 03 FF FF FF FF", 0, {{4, 116, 21, 0, "gold 1,2,3,-1"}}},
        {"enter", "74 16 00 00 00 01 00 00 00 02 03", 0, {{4, 116, 22, 0, "enter 1 2 3"}}},
        {"reward",
         "74 17 00 00 00 01 00 00 00 02 00 00 00 03 01 00 00 00 0A 00 00 00 0B",
         0,
         {{4, 116, 23, 0, "reward 1,2,3 1 10,0,0,0,0 11,0,0,0,0"}}},
        {"play members", "74 18 00 00 00 01 02 00 00 00 0A 00 00 00 0B", 0, {{4, 116, 24, 0, "play 1 2 10,11,0,0,0"}}},
        {"play members: six are malformed", "74 18 00 00 00 01 06", -2, {}},
        {"player card overwrites the empty places",
         "74 1E 00 00 00 01 00 00 00 02 03 0A 0B 0C 0D 0E",
         0,
         {{4, 116, 30, 0, "card 1 2 3 0A 0B 0C 0D 0E"}}},
        {"order", "74 1F 00 00 00 01 00 00 00 02", 0, {{4, 116, 31, 0, "order 1 2"}}},
        {"thinking time", "74 20 00 00 00 01 00 00 00 02 03 04", 0, {{4, 116, 32, 0, "think 1 2 3 4"}}},
        {"base 40", "74 28 00 00 00 09", 0, {{4, 116, 40, 0, "base 9"}}},
        {"base 50", "74 32 00 00 00 09", 0, {{4, 116, 50, 0, "base 9"}}},
        {"base 51", "74 33 00 00 00 09", 0, {{4, 116, 51, 0, "base 9"}}},
        {"bet 41", "74 29 00 00 00 01 00 00 00 02 03", 0, {{4, 116, 41, 0, "bet 1 2 3"}}},
        {"bet 52", "74 34 00 00 00 01 00 00 00 02 03", 0, {{4, 116, 52, 0, "bet 1 2 3"}}},
        {"start result", "74 3C 00 00 00 01", 0, {{4, 116, 60, 0, "startresult 1"}}},
        {"game result",
         "74 3D 00 00 00 01 02 00 00 00 0A 00 0B 0C 00 00 00 00 0D 00 0E 0F 07",
         0,
         {{4, 116, 61, 0, "result 1 2 10,13,0,0,0 11,14,0,0,0 12,15,0,0,0 0,1,0,0,0"}}},
        {"game result: six seats are malformed", "74 3D 00 00 00 01 06", -2, {}},
        {"undefined 3", "74 03 00 00 00 01", -1, {}},
        {"undefined 12", "74 0C 00 00 00 01", -1, {}},
        {"undefined 71", "74 47", -1, {}},
        {"undefined 0", "74 00", -1, {}},
    });
}

TEST_F(CardPokerDecoderTest, Reconnection)
{
    // Eight 32-bit values, then a byte, a flag and two more bytes. The trailing space lets the
    // cases append their own lists.
    const std::string head =
        "74 46 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 05 00 00 00 06 "
        "00 00 00 07 00 00 00 08 09 01 0A 0B ";
    // One member in the first list (20 to 23), one in the second (30 to 34, a flag of 0 and five
    // cards), then two extra bytes. The 00 20 in the second list is a 16-bit value, 32.
    const std::string full = head +
                             "01 00 00 00 14 00 00 00 15 00 00 00 16 17 "
                             "01 00 00 00 1E 00 00 00 1F 00 20 21 22 00 01 02 03 04 05 "
                             "02 AA BB";
    // The joined strings are temporaries that live until the Run call ends, so their c_str
    // pointers hold while the cases are checked. In the last two cases 00 00 empties both member
    // lists, so the next byte is the count of extra bytes. All six bytes are present in the first
    // of them, so its -2 comes from the limit of five and not from a short message.
    Run({
        {"full state",
         full.c_str(),
         0,
         {{4, 116, 70, 0,
           "reconnect 1,2,3,4,5,6,7,8 9 1 10 11 | 1: 1 20,0,0,0,0 21,0,0,0,0 22,0,0,0,0 23,0,0,0,0 | 2: 1 "
           "30,0,0,0,0 31,0,0,0,0 32,0,0,0,0 33,0,0,0,0 34,0,0,0,0 0,0,0,0,0 01 02 03 04 05 | 3: 2 "
           "170,187,0,0,0"}}},
        {"six members are malformed", (head + "06").c_str(), -2, {}},
        {"six extra bytes are malformed", (head + "00 00 06 01 02 03 04 05 06").c_str(), -2, {}},
        {"cut inside the extra bytes", (head + "00 00 02 01").c_str(), -2, {}},
    });
}

// An empty place in this object is 255, unlike the hands of the start notice, whose unused seats
// read 0.
TEST(CardPokerObjects, PlayerCardStartsWithEmptyPlaces)
{
    const CCardPokerPlayerCard card;
    for (BYTE c : card.m_byCard) EXPECT_EQ(c, 255);
}

// Keeps the subtypes in call order, so one comparison at the end of a test shows both what was
// recorded and that nothing else was.
class RecordingPokerState : public CRySocket::ICardPokerState {
public:
    std::vector<int> recorded;
    void RecordPokerCommand(int subtype) override { recorded.push_back(subtype); }
};

class CardPokerRequestTest : public battletest::RequestTest {
protected:
    RecordingPokerState state;
    void SetUp() override
    {
        RequestTest::SetUp();
        sock.SetCardPokerState(&state);
    }
};

TEST_F(CardPokerRequestTest, RequestsAndTheCommandsTheyRecord)
{
    // The serial is read after sending, when it is the one the message carries. Join, subtype 1,
    // does not reach the hook.
    EXPECT_EQ(sock.SendCardPokerJoin(0x0A0B0C0D), 1);
    EXPECT_EQ(TakeBatch(), std::vector<std::string>({"16 01 " + SerialHex(sock.GetRequestSerial()) + " 0A 0B 0C 0D"}));
    EXPECT_TRUE(state.recorded.empty());

    // These subtypes have no body: the message ends after the serial.
    for (int subtype : {2, 3, 4, 6, 8}) {
        EXPECT_EQ(sock.SendCardPokerCommand(subtype), 1);
        char head[8];
        std::snprintf(head, sizeof head, "16 %02X ", subtype);
        EXPECT_EQ(TakeBatch(), std::vector<std::string>({head + SerialHex(sock.GetRequestSerial())}));
    }
    // Subtypes 1, 5 and 7 are sent by the join, cards and bet builders, so the plain command
    // refuses them, as it does 9. The next batch holds the cards message alone, which shows that
    // the refusals added nothing.
    for (int subtype : {1, 5, 7, 9}) EXPECT_EQ(sock.SendCardPokerCommand(subtype), 0) << subtype;

    const BYTE cards[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // The count goes before the cards, and only that many are taken from the array.
    EXPECT_EQ(sock.SendCardPokerCards(cards, 2), 1);
    EXPECT_EQ(TakeBatch(), std::vector<std::string>({"16 05 " + SerialHex(sock.GetRequestSerial()) + " 02 01 02"}));
    // Eleven is the most that fits: category, subtype, two serial bytes and the count make 5, and
    // 5 + 11 = 16.
    EXPECT_EQ(sock.SendCardPokerCards(cards, 11), 1);
    EXPECT_EQ(TakeBatch().size(), 1u);
    // Twelve cards do not fit the 16-byte message: nothing is sent or recorded.
    EXPECT_EQ(sock.SendCardPokerCards(cards, 12), 0);
    EXPECT_TRUE(TakeBatch().empty());

    // 500 is 01 F4 in hex, sent as 32 bits.
    EXPECT_EQ(sock.SendCardPokerBet(500), 1);
    EXPECT_EQ(TakeBatch(), std::vector<std::string>({"16 07 " + SerialHex(sock.GetRequestSerial()) + " 00 00 01 F4"}));
    // The two 5s are the accepted sends of 2 and 11 cards; the refused twelve and the refused
    // plain commands left no entry.
    EXPECT_EQ(state.recorded, std::vector<int>({2, 3, 4, 6, 8, 5, 5, 7}));
}

// A newly made socket has no connection, so the same builders that return 1 in the connected
// fixture return 0 here.
TEST(CardPokerRequest, RefusedWhileNotConnected)
{
    CRySocket sock;
    EXPECT_EQ(sock.SendCardPokerJoin(1), 0);
    EXPECT_EQ(sock.SendCardPokerBet(1), 0);
}

}  // namespace
