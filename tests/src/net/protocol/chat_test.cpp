// Chat, dice and chat room requests and answers (category 11), chat notices
// (104), announcements (120) and the chat commands.
#include <cstdint>
#include <map>

#include "community_test_util.h"
#include "data/clientflags.h"
#include "data/datacontext.h"
#include "data/formatmsg.h"
#include "net/protocol/notify_chat.h"
#include "text_tables.h"

using namespace communitytest;

namespace {

// Turns the object of one event into a line of text that the tests compare. The first cast that
// succeeds decides the format, so a type derived from another listed here has to be tested before
// its base.
std::string DescribeChat(int category, int subtype, void* p)
{
    // For 11/26 the pointer argument is the serial number itself, not an address. This test must
    // stay ahead of the casts, because dynamic_cast would read memory at that number.
    if (category == 11 && subtype == 26) return "serial " + std::to_string(reinterpret_cast<std::intptr_t>(p));
    // dynamic_cast cannot start from void*, so the pointer is first taken as the common
    // polymorphic base. A null pointer would fail each cast and end in "?", whereas the tests
    // expect an empty text for events without an object, so that text is not made here.
    auto* o = static_cast<CObject*>(p);
    if (auto* x = dynamic_cast<CPeepChatNotifyObj*>(o))
        return "Peep " + std::to_string(x->GetCharaID()) + " " + Narrow(x->GetExtraName1()) + "|" +
               Narrow(x->GetExtraName2()) + " " + std::to_string(x->GetCharaID2()) + " " + Narrow(x->GetName2()) +
               " e" + std::to_string(x->GetEmotionID()) + " x" + std::to_string(x->GetExtra()) + " " +
               Narrow(x->GetText());
    if (auto* x = dynamic_cast<CChatNotifyObj*>(o))
        return "Chat r" + std::to_string(x->GetResult()) + " k" + std::to_string(x->GetKind()) + " f" +
               std::to_string(x->GetFlags()) + " v" + std::to_string(x->GetValue2()) + " room" +
               std::to_string(x->GetRoomID()) + " id" + std::to_string(x->GetCharaID()) + " echo" +
               std::to_string(x->GetEchoValue()) + " e" + std::to_string(x->GetEmotionID()) + " " +
               Narrow(x->GetExtraName1()) + "|" + Narrow(x->GetExtraName2()) + "|" + Narrow(x->GetName()) + ": " +
               Narrow(x->GetText());
    if (auto* x = dynamic_cast<CDiceNotifyObj*>(o))
        return "Dice " + Narrow(x->GetName()) + " " + std::to_string(x->GetValue1()) + "," +
               std::to_string(x->GetValue2());
    if (auto* x = dynamic_cast<CGMCommandNotifyObj*>(o))
        return "GMCommand " + std::to_string(x->GetCode()) + " " + Narrow(x->GetText());
    // An empty name still leaves its separating spaces. Room 3 without a room name, character 9
    // named N and flag 0 gives "Room 3  9 N f0" with two spaces, and the expected texts depend on
    // them.
    if (auto* x = dynamic_cast<CRoomNotifyObj*>(o))
        return "Room " + std::to_string(x->GetRoomID()) + " " + Narrow(x->GetName1()) + " " +
               std::to_string(x->GetCharaID()) + " " + Narrow(x->GetName2()) + " f" + std::to_string(x->GetFlag());
    if (auto* x = dynamic_cast<CRoomJoinNotifyObj*>(o)) {
        std::string s = "Join " + std::to_string(x->GetRoomID()) + " " + Narrow(x->GetRoomName()) + " owner" +
                        std::to_string(x->GetOwner()) + " s" + std::to_string(x->GetSerial()) + " n" +
                        std::to_string(x->GetCount());
        // Each member is appended as id:name:state, so character 9 named A in state 1 reads
        // "9:A:1" and an unnamed one in the same state "9::1".
        for (int i = 0; i < x->GetCount(); ++i)
            s += " " + std::to_string(x->GetMemberID(i)) + ":" + Narrow(x->GetMemberName(i)) + ":" +
                 std::to_string(x->GetMemberState(i));
        return s;
    }
    // The label "id" runs into its value. In "Reply k4 id2 N id2=1" the first "id2" is the label
    // followed by the value 2, while "id2=" is a label of its own. GetID2 hands out a pointer,
    // which must not be null here.
    if (auto* x = dynamic_cast<CReplyNotifyObj*>(o))
        return "Reply k" + std::to_string(x->GetKind()) + " id" + std::to_string(x->GetID()) + " " +
               Narrow(x->GetName()) + " id2=" + std::to_string(*x->GetID2());
    if (auto* x = dynamic_cast<CResultNotifyObj*>(o))
        return "Result s" + std::to_string(x->GetSerial()) + " r" + std::to_string(x->GetResult());
    return "?";
}

// The game as the chat commands see it.
class FakeHost : public CRySocket::IChatCommandHost {
public:
    // One chat room as a test lays it out. members maps a name to the state that
    // GetRoomMemberState reports. In the command tests a member in state 1 can be kicked, while
    // one in state 2 can be neither kicked nor invited again.
    struct Room {
        LONG id;
        std::u16string name;
        std::u16string owner;
        std::map<std::u16string, int> members;
        int ownState = 1;
    };
    std::u16string target;
    std::u16string recent;
    bool own = true;
    std::u16string ownName = u"Me";
    LONG company = 0;
    // Emotion id mapped to the two values FindEmotion hands back. For a chat emotion the second
    // one ends up in SetOwnActionCode: {101, {80, 12}} leads to action 12.
    std::map<DWORD, std::pair<WORD, WORD>> emotions;
    std::vector<Room> rooms;
    // What the commands did.
    std::vector<std::string> shown;
    // Starts as a word no command sets, so a filter cleared to "" can be told from one that was
    // never touched.
    std::string filter = "unset";
    std::vector<int> actions;

    CString GetTargetName() override { return CString(target.c_str()); }
    CString GetRecentWhisperName() override { return CString(recent.c_str()); }
    BOOL HasOwnCharacter() override { return own; }
    CString GetOwnName() override { return CString(ownName.c_str()); }
    LONG GetOwnCompanyValue() override { return company; }
    void SetOwnActionCode(int code) override { actions.push_back(code); }
    // On an unknown id both output values are left as they were, so a caller may use them after
    // TRUE only.
    BOOL FindEmotion(DWORD id, WORD& first, WORD& second) override
    {
        const auto it = emotions.find(id);
        if (it == emotions.end()) return FALSE;
        first = it->second.first;
        second = it->second.second;
        return TRUE;
    }
    // The index counts from 0 while players type room numbers from 1: "/room 2" reaches rooms[1].
    // An index outside the list gives 0, the "no room" value, so no room in a test may have id 0.
    LONG GetRoomIdAt(int index) override
    {
        return index >= 0 && index < int(rooms.size()) ? rooms[std::size_t(index)].id : 0;
    }
    // Compares whole names and takes the first match in list order; 0 means that no room has the
    // name.
    LONG FindRoomByName(const CString& name) override
    {
        for (const Room& r : rooms)
            if (name == r.name.c_str()) return r.id;
        return 0;
    }
    // Shared lookup for the room questions below. The pointer refers into rooms and stops being
    // valid once that vector is changed.
    const Room* Find(LONG id) const
    {
        for (const Room& r : rooms)
            if (r.id == id) return &r;
        return nullptr;
    }
    CString GetRoomName(LONG id) override { return Find(id) ? CString(Find(id)->name.c_str()) : CString(); }
    BOOL IsRoomOwner(LONG id, const CString& name) override { return Find(id) && name == Find(id)->owner.c_str(); }
    // -1 stands for an unknown room as well as for a name that is not in it, so callers cannot
    // tell the two apart by this answer.
    int GetRoomMemberState(LONG id, const CString& name) override
    {
        const Room* r = Find(id);
        if (!r) return -1;
        const auto it = r->members.find(std::u16string(name.GetString(), std::size_t(name.GetLength())));
        return it == r->members.end() ? -1 : it->second;
    }
    int GetRoomOwnState(LONG id) override { return Find(id) ? Find(id)->ownState : -1; }
    void SetChatFilterName(const CString& name) override { filter = Narrow(name); }
    // Keeps text and colour in one string, so a refusal in colour 2 reads "#4901,@2" and a usage
    // line in colour -1 ends in "@-1".
    void ShowSystemLine(const CString& text, int colour) override
    {
        shown.push_back(Narrow(text) + "@" + std::to_string(colour));
    }
};

// Joins the socket fixture to a fake game and a small message table. Requests are read back from
// the send batch, events from the sink, and what a command shows or changes from host.
class ChatTest : public SocketFixture {
protected:
    ChatTest() : SocketFixture(DescribeChat) {}
    // A fresh option record, with the chat messages as the first map.
    CDataContext context;
    FakeHost host;
    CFormatMessageMap messages;

    void SetUp() override
    {
        // The base set-up comes first because it prepares the socket and registers the sink that
        // the tests read.
        SocketFixture::SetUp();
        sock.SetChatCommandHost(&host);
        // Every message the chat commands show, as "#id" and its string
        // parameters.
        std::vector<datagen::Message> table;
        // The messages that can appear in the expected lines. A command that shows a further
        // message needs its id added here.
        for (std::uint32_t id :
             {2202u, 2232u, 2233u, 2234u, 2918u, 4514u, 4515u, 4516u, 4517u, 4518u, 4521u, 4523u, 4901u}) {
            const std::string digits = std::to_string(id);
            // Each entry is "#id", the first parameter, a comma and the second parameter. Message
            // 4516 with Room1 and Bob becomes "#4516Room1,Bob", and 4901 without parameters
            // "#4901,", so the comma is always there.
            table.push_back({id,
                             {datagen::Lit(u"#" + std::u16string(digits.begin(), digits.end())),
                              datagen::Par(0, 1, u"%s", u""), datagen::Lit(u","), datagen::Par(0, 2, u"%s", u"")}});
        }
        const auto image = datagen::MakeMessageTable(table);
        ASSERT_TRUE(messages.LoadFromMemory(image.data(), DWORD(image.size())));
        context.SetGameMessageMap(0, &messages);
    }
    // Sends nothing of its own: the batch is flushed between cases.
    void Clear()
    {
        // Emptying the batch makes Last() and GetBatchUsed() speak of the next request alone. A
        // failed assertion leaves just this helper, and the calling test goes on with the old
        // lines and events. host.actions is not emptied, which the emotion test relies on.
        ASSERT_TRUE(sock.Flush());
        host.shown.clear();
        sink.events.clear();
    }
};

// Gives the bytes without a length. Callers write the count byte themselves, as in "0C " before
// the 12 bytes of "hello  there".
std::string HexText(const std::string& s) { return ToHex(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()); }

TEST_F(ChatTest, NoticesDecodeIntoTheirObjects)
{
    // Numbers are big-endian and texts carry a length byte. In 104/1, 02 is the kind, 80 00 the
    // flags (-32768), FF FF the value (-1), then come id 7, emotion 0x65 = 101, the names A, B, C
    // and the text "hi". The description prints the names as "B|C|A", since the first one on the
    // wire is GetName.
    const prototest::HexCase cases[] = {
        {"104/1 chat line",
         "68 01 02 80 00 FF FF 00 00 00 07 00 00 00 65 01 41 01 42 01 43 02 68 69",
         0,
         {{4, 104, 1, 0, "Chat r0 k2 f-32768 v-1 room0 id7 echo0 e101 B|C|A: hi"}}},
        {"104/2 dice", "68 02 01 52 03 FA", 0, {{4, 104, 2, 0, "Dice R 3,250"}}},
        {"104/3 GM command", "68 03 01 02 02 67 6D", 0, {{4, 104, 3, 0, "GMCommand 258 gm"}}},
        {"104/4 system line", "68 04 01 73", 0, {{4, 104, 4, 0, "Chat r0 k0 f0 v0 room0 id0 echo0 e0 ||: s"}}},
        {"104/20 member joined", "68 14 00 00 00 03 00 00 00 09 01 4E", 0, {{4, 104, 20, 0, "Room 3  9 N f0"}}},
        {"104/24 member left", "68 18 00 00 00 03 00 00 00 09", 0, {{4, 104, 24, 0, "Room 3  9  f0"}}},
        {"104/22 room line",
         "68 16 00 00 00 03 00 00 00 09 00 00 00 00 01 4E 02 79 6F",
         0,
         {{4, 104, 22, 0, "Chat r0 k5 f0 v0 room3 id9 echo0 e0 ||N: yo"}}},
        {"104/23 invitation",
         "68 17 00 00 00 01 01 58 00 00 00 02 01 4E",
         0,
         {{4, 104, 23, 0, "Reply k4 id2 N id2=1"}}},
        {"104/25", "68 19 00 00 00 09 01 4E 00 00 00 03", 0, {{4, 104, 25, 0, "Room 3  9 N f0"}}},
        {"104/26 room made", "68 1A 00 00 00 03 01 52 00 00 00 09 01 4E", 0, {{4, 104, 26, 0, "Room 3 R 9 N f0"}}},
        {"104/33 room gone", "68 21 00 00 00 03", 0, {{4, 104, 33, 0, "Room 3  0  f0"}}},
        {"104/29 invited", "68 1D 00 00 00 03 00 00 00 09 01 4E", 0, {{4, 104, 29, 0, "Room 3  9 N f0"}}},
        {"104/31 room flag", "68 1F 00 00 00 03 01", 0, {{4, 104, 31, 0, "Room 3  0  f1"}}},
        {"104/32 member flag", "68 20 00 00 00 03 00 00 00 09 02", 0, {{4, 104, 32, 0, "Room 3  9  f2"}}},
        {"104/40 peep",
         "68 28 00 00 00 01 01 41 00 00 00 02 01 42 02 68 69 07",
         0,
         {{4, 104, 40, 0, "Peep 1 A| 2 B e0 x7 hi"}}},
        {"104/41 passed on as 40",
         "68 29 00 00 00 01 07 00 00 00 66 01 42 01 41",
         0,
         {{4, 104, 40, 0, "Peep 1 A|B 0  e102 x7 "}}},
        {"120/1 announcement", "78 01 02 68 69", 0, {{4, 120, 1, 0, "Chat r0 k0 f0 v0 room0 id0 echo0 e0 ||: hi"}}},
        {"120/2 deferred", "78 02 00", 0, {{4, 120, 2, 0, "Chat r0 k0 f0 v0 room0 id0 echo0 e0 ||: "}}},
        {"120/3 no object", "78 03", 0, {{4, 120, 3, 0, ""}}},
        // Malformed.
        {"104/5 undefined", "68 05", -1, {}},
        {"104/42 undefined", "68 2A", -1, {}},
        {"120/4 undefined", "78 04", -1, {}},
        {"104/1 cut short", "68 01 02 80 00", -2, {}},
        {"104/2 name of 64 bytes",
         "68 02 40 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 "
         "41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 03 04",
         -2,
         {}},
    };
    // Result 0 means the message was handled, -1 that its subtype is not defined, and -2 that it
    // ended early or held a text too long for its field. The failing cases expect an empty event
    // list, so a half-read message must not reach the sink.
    for (const auto& c : cases) Check(c.name, c.message, c.result, c.events);

    // Texts of 384 bytes are read, 385 reject the message; 1023 for
    // announcements.
    struct Limit {
        const char* head;
        int cap;
    } limits[] = {{"68 04", 384}, {"78 01", 1023}};
    for (const Limit& l : limits) {
        for (int n : {l.cap, l.cap + 1}) {
            Bytes m = Hex(l.head);
            // A first byte of 253 announces a four-byte big-endian length, needed because these
            // texts do not fit a one-byte count. For n = 384 the bytes are FD 00 00 01 80. Two of
            // them are fixed at zero, so this builder is good for lengths up to 65535.
            m.push_back(253);
            m.insert(m.end(), {0, 0, BYTE(n >> 8), BYTE(n)});
            m.insert(m.end(), std::size_t(n), 'x');
            sink.events.clear();
            EXPECT_EQ(Receive(m), n == l.cap ? 0 : -2) << l.head << " " << n;
            EXPECT_EQ(sink.events.size(), n == l.cap ? 1u : 0u);
        }
    }
}

TEST_F(ChatTest, RoomJoinAnswer)
{
    // After 0B 14 come serial 5, result 1, room 3, name "R", owner 9 and the two-byte count 2.
    // Each member is an id, a state byte and a name, so 00 00 00 09 01 01 41 is character 9 in
    // state 1 named A. No request was sent, yet the answer is still decoded.
    Bytes m = Hex("0B 14 00 05 00 01 00 00 00 03 01 52 00 00 00 09 00 02 00 00 00 09 01 01 41 00 00 00 0A 02 01 42");
    EXPECT_EQ(Receive(m), 0);
    EXPECT_EQ(sink.events, std::vector<Event>({{4, 11, 20, 1, "Join 3 R owner9 s5 n2 9:A:1 10:B:2"}}));
    sink.events.clear();
    EXPECT_EQ(Receive(Hex("0B 14 00 05 00 01 00 00 00 03 00 00 00 00 09 00 00")), 0);
    EXPECT_EQ(sink.events, std::vector<Event>({{4, 11, 20, 1, "Join 3  owner9 s5 n0"}}));
    // 21 members do not fit the room: rejected before anything is read.
    sink.events.clear();
    // The count is 0x15 = 21 and no member data follows. The result is -1 and not the -2 of a
    // short message, which shows that the count is checked before the members are read.
    EXPECT_EQ(Receive(Hex("0B 14 00 05 00 01 00 00 00 03 00 00 00 00 09 00 15")), -1);
    m = Hex("0B 14 00 05 00 01 00 00 00 03 00 00 00 00 09 00 14");
    // Fills the room to its limit of 20 (0x14) with six-byte members: ids 0 to 19, state 1 and a
    // name of length 0.
    for (int i = 0; i < 20; ++i) m.insert(m.end(), {0, 0, 0, BYTE(i), 1, 0});
    EXPECT_EQ(Receive(m), 0);
    ASSERT_EQ(sink.events.size(), 1u);
    // The first member has id 0, no name and state 1, hence "0::1" right after the count.
    EXPECT_NE(sink.events[0].object.find("n20 0::1"), std::string::npos);
}

TEST_F(ChatTest, AnswersCarryWhatTheRequestRemembered)
{
    Connect();
    // Plays the server: builds an answer with the serial of the newest request, followed by tail.
    // It has to be called before the next request is sent, as that one takes a new serial and the
    // saved values would no longer be found.
    auto answer = [&](int subtype, const char* tail) {
        const SHORT s = sock.GetRequestSerial();
        Bytes m = {11, BYTE(subtype), BYTE(WORD(s) >> 8), BYTE(s)};
        const Bytes t = Hex(tail);
        m.insert(m.end(), t.begin(), t.end());
        sink.events.clear();
        EXPECT_EQ(Receive(m), 0);
        // Anything but exactly one event yields a default Event, so the comparison in the caller
        // fails instead of indexing an empty list.
        return sink.events.size() == 1 ? sink.events[0] : Event{};
    };

    // The blanks around the text are trimmed before sending. The answer holds nothing but a
    // result, so the "hi" in its event can come only from the remembered request.
    EXPECT_EQ(sock.SendPartyChat(u"  hi  "), 1);
    EXPECT_EQ(Last(), WithSerial("0B 03 {s} 00 00 00 00 00 02 68 69 00 00 00 00"));
    EXPECT_EQ(answer(3, "00 01"), Event({4, 11, 3, 1, "Chat r1 k3 f3 v0 room0 id0 echo0 e0 ||: hi"}));

    // The name Ann is not sent, just the id 77 (0x4D) at the end. Both return in the event from
    // the saved request.
    EXPECT_EQ(sock.SendWhisperById(77, u"Ann", u"yo"), 1);
    EXPECT_EQ(Last(), WithSerial("0B 06 {s} 00 00 00 00 00 02 79 6F 00 00 00 4D"));
    EXPECT_EQ(answer(6, "00 01"), Event({4, 11, 6, 1, "Chat r1 k6 f127 v0 room0 id0 echo77 e0 |Ann|: yo"}));

    EXPECT_EQ(sock.SendTell(u"Bob", u"hey"), 1);
    EXPECT_EQ(Last(), WithSerial("0B 07 {s} 00 00 00 00 00 03 68 65 79 03 42 6F 62"));
    // Here the echo value 5 comes from the answer itself, unlike the whisper by id above. In this
    // test a result of 1 raises an event of kind 4, and other results one of kind 5.
    EXPECT_EQ(answer(7, "00 02 00 00 00 05"), Event({5, 11, 7, 2, "Chat r2 k6 f127 v0 room0 id0 echo5 e0 |Bob|: hey"}));

    EXPECT_GT(sock.SendRoomInvite(3, u"Cat"), 0);
    EXPECT_EQ(Last(), WithSerial("0B 17 {s} 00 00 00 03 03 43 61 74"));
    // The answer supplies the id 9 and the request the name Cat. The room number is not carried
    // over, so the event says room 0 although the invitation was for room 3.
    EXPECT_EQ(answer(23, "00 01 00 00 00 09"), Event({4, 11, 23, 1, "Room 0  9 Cat f0"}));

    EXPECT_GT(sock.SendRoomKick(3, u"Cat"), 0);
    EXPECT_EQ(answer(24, "00 01"), Event({4, 11, 24, 1, "Room 0  0 Cat f0"}));

    EXPECT_GT(sock.SendRoomWithdrawInvite(3, 9, u"Dee"), 0);
    EXPECT_EQ(Last(), WithSerial("0B 19 {s} 00 00 00 03 00 00 00 09"));
    // This answer does get its room back, along with the name Dee, which was never sent. The id 9
    // that was sent is missing from the event.
    EXPECT_EQ(answer(25, "00 01"), Event({4, 11, 25, 1, "Room 3  0 Dee f0"}));

    EXPECT_GT(sock.SendRoomMemberFlag(3, 9, 1), 0);
    EXPECT_EQ(Last(), WithSerial("0B 1C {s} 00 00 00 03 00 00 00 09 01"));
    EXPECT_EQ(answer(28, "00 01"), Event({4, 11, 28, 1, "Room 3  9  f0"}));
    // Each answer above has used up its remembered request; a count above 0 would mean that one
    // was left behind.
    EXPECT_EQ(sock.GetPendingRequestCount(), 0);

    // No remembered request: the saved values stay empty.
    EXPECT_EQ(answer(24, "00 00"), Event({5, 11, 24, 0, "Room 0  0  f0"}));
    EXPECT_EQ(answer(26, "00 01"), Event({4, 11, 26, 1, "serial " + std::to_string(sock.GetRequestSerial())}));
    EXPECT_EQ(answer(1, "00 01"), Event({4, 11, 1, 1, "Result s" + std::to_string(sock.GetRequestSerial()) + " r1"}));
    EXPECT_EQ(answer(8, "00 01"), Event({4, 11, 8, 1, ""}));
    sink.events.clear();
    EXPECT_EQ(Receive(Hex("0B 09 00 01 00 01")), -1);
    // An 11/7 answer needs a four-byte id after its result. It is missing here, so the message
    // counts as cut short, while the 11/9 before it is an undefined subtype.
    EXPECT_EQ(Receive(Hex("0B 07 00 01 00 01")), -2);
    EXPECT_TRUE(sink.events.empty());
}

TEST_F(ChatTest, RequestsCarrySerialAndFields)
{
    Connect();
    const std::u16string longName = u"abcdefghijklmnopqrstuvwxyz";
    // One builder call with its return value and bytes. Chat lines return 1 and the other requests
    // their serial, which is not known when the table is written, so -2 marks it.
    struct Case {
        const char* name;
        std::function<int()> send;
        int result;  // -2: the serial
        const char* bytes;
    } cases[] = {
        {"say with emotion and a name cut to 20", [&] { return sock.SendSay(u"hi", 0x10, longName.c_str()); }, 1,
         "0B 01 {s} 00 00 00 10 14 61 62 63 64 65 66 67 68 69 6A 6B 6C 6D 6E 6F 70 71 72 73 74 02 68 69 00 00 00 00"},
        {"shout", [&] { return sock.SendShout(u"x"); }, 1, "0B 02 {s} 00 00 00 00 00 01 78 00 00 00 00"},
        {"company", [&] { return sock.SendCompanyChat(u"x"); }, 1, "0B 04 {s} 00 00 00 00 00 01 78 00 00 00 00"},
        {"nshout", [&] { return sock.SendNShout(u"x"); }, 1, "0B 05 {s} 00 00 00 00 00 01 78 00 00 00 00"},
        {"GM text", [&] { return sock.SendGMText("go", TRUE); }, 1,
         "0B 01 {s} 00 00 00 00 00 0E 2F 67 6D 77 6F 72 6C 64 6D 73 67 20 67 6F 00 00 00 00"},
        {"dice", [&] { return sock.SendDice(20); }, -2, "0B 08 {s} 00 00 00 14"},
        {"invite answer", [&] { return sock.SendRoomInviteAnswer(3, TRUE); }, -2, "0B 14 {s} 00 00 00 03 01"},
        {"exit", [&] { return sock.SendRoomExit(3); }, -2, "0B 15 {s} 00 00 00 03"},
        {"room line", [&] { return sock.SendRoomChat(3, u"yo"); }, -2, "0B 16 {s} 00 00 00 03 00 00 00 00 00 02 79 6F"},
        {"create", [&] { return sock.SendRoomCreate(u"R"); }, -2, "0B 1A {s} 01 52"},
        {"room flag", [&] { return sock.SendRoomFlag(3, 1); }, -2, "0B 1B {s} 00 00 00 03 01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        const int result = c.send();
        EXPECT_EQ(result, c.result == -2 ? sock.GetRequestSerial() : c.result);
        EXPECT_EQ(Last(), WithSerial(c.bytes));
        // Chat lines are urgent, the others not.
        EXPECT_EQ(bool(sock.IsSendPending()), c.result == 1);
        // Reset by hand so that the flag of one chat line cannot carry over into the next case.
        sock.SetSendPending(FALSE);
    }

    // GM text in the Japanese code page: the backslash is the yen sign.
    Clear();
    sock.SetCodePage(932);
    EXPECT_EQ(sock.SendGMText("a\\b", FALSE), 1);
    // The text is sent as an ordinary say line with the command in front. 0x0F = 15 bytes: 11 for
    // "/gmzonemsg ", one for a, two for the yen sign and one for b. The literal is split because
    // "\xA5b" would be read as a single hex escape.
    EXPECT_EQ(Last(), WithSerial("0B 01 {s} 00 00 00 00 00 0F " +
                                 HexText("/gmzonemsg a\xC2\xA5"
                                         "b") +
                                 " 00 00 00 00"));
    sock.SetCodePage(0);

    // A room line sends at most 128 characters.
    Clear();
    const std::u16string many(200, u'r');
    EXPECT_GT(sock.SendRoomChat(3, many.c_str()), 0);
    // Category, subtype and serial take 4 bytes, the room 4, a zero number 4, an empty text 1 and
    // the length byte 1. The remaining 128 are what is left of the 200 letters.
    EXPECT_EQ(Batch().back().size(), std::size_t(4 + 4 + 4 + 1 + 1 + 128));

    // Text of 384 UTF-8 bytes goes out, 385 bytes do not; blank lines neither.
    Clear();
    EXPECT_EQ(sock.SendSay(std::u16string(384, u'a').c_str()), 1);
    Clear();
    EXPECT_EQ(sock.SendSay(std::u16string(385, u'a').c_str()), 0);
    // 192 letters of two bytes each plus one "a" make 385 bytes in only 193 characters, so the
    // limit is on encoded bytes.
    EXPECT_EQ(sock.SendSay((std::u16string(192, u'\u00e9') + u"a").c_str()), 0);
    // The ideographic space U+3000 counts as blank just like the space and the tab.
    EXPECT_EQ(sock.SendSay(u" \t\u3000 "), 0);
    EXPECT_EQ(sock.GetBatchUsed(), 0);
}

TEST_F(ChatTest, WhisperTargetAndTextLimitsShowMessage2202)
{
    Connect();
    // Both limits are counted in UTF-8 bytes: a target may have 63 and a text 384. 128 characters
    // of three bytes fill the 384 exactly, and the added "a" goes over.
    struct Case {
        std::u16string target;
        std::u16string text;
        bool sent;
    } cases[] = {
        {std::u16string(63, u'n'), u"hi", true},
        {std::u16string(64, u'n'), u"hi", false},
        {std::u16string(32, u'\u00e9'), u"hi", false},  // 32 characters, 64 UTF-8 bytes
        {u"Bob", std::u16string(384, u'a'), true},
        {u"Bob", std::u16string(385, u'a'), false},
        {u"Bob", std::u16string(128, u'\u3042') + u"a", false},  // 385 UTF-8 bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.target.size()) + " " + std::to_string(c.text.size()));
        Clear();
        host.shown.clear();
        EXPECT_EQ(sock.SendTell(c.target.c_str(), c.text.c_str()), c.sent ? 1 : 0);
        if (c.sent) {
            EXPECT_TRUE(host.shown.empty());
            EXPECT_EQ(Last().substr(0, 5), "0B 07");
        } else {
            EXPECT_EQ(host.shown, std::vector<std::string>({"#2202,@2"}));
            EXPECT_EQ(sock.GetBatchUsed(), 0);
        }
    }
}

TEST_F(ChatTest, EmotionsOfChatLines)
{
    Connect();
    // 101 is a chat emotion whose action code is 12, and 2 is a posture.
    host.emotions = {{101, {80, 12}}, {2, {7, 3}}};
    // A chat emotion sets the action code first; an empty text is allowed.
    Clear();
    EXPECT_EQ(sock.SendSay(u"", 101, u"T"), 1);
    EXPECT_EQ(host.actions, std::vector<int>({12}));
    EXPECT_EQ(Last(), WithSerial("0B 01 {s} 00 00 00 65 01 54 00 00 00 00 00"));
    // A posture emotion is no chat line.
    Clear();
    EXPECT_EQ(sock.SendSay(u"x", 2), 0);
    EXPECT_EQ(sock.GetBatchUsed(), 0);
    // Without an own character the emotion is not looked at.
    host.own = false;
    EXPECT_EQ(sock.SendSay(u"x", 2), 1);
    // Still the one action from emotion 101, since Clear() keeps the list. Neither the refused
    // posture nor the line sent without an own character added another.
    EXPECT_EQ(host.actions.size(), 1u);
}

TEST_F(ChatTest, ChatCommands)
{
    Connect();
    host.target = u"Tgt";
    host.emotions = {{101, {80, 12}}, {112, {90, 14}}, {2, {7, 3}}, {3, {70, 4}}};
    // Typed numbers are positions, not ids: "/room 2" goes to id 22 (0x16). The third room is
    // named "02" so that "/room 02" can be seen to reach id 77 (0x4D) by name and not the second
    // room.
    host.rooms = {{11, u"Room1", u"Own", {{u"Bob", 1}, {u"Inv", 2}, {u"Own", 1}, {u"Me", 1}}, 1},
                  {22, u"second", u"Me", {}, 1},
                  {77, u"02", u"Me", {}, 1},
                  {88, u"Locked", u"Me", {}, 2}};
    const std::string say = "0B 01 {s} 00 00 00 00 00 ";
    struct Case {
        const char* typed;
        // 0 means the text was not taken as a command, as with plain text, "/SAY" in capitals or
        // "/say" without a message. 1 means it was dealt with, even if it was refused with a
        // message or, like "/tell %r hi" without a recent whisper, did nothing visible.
        int result;
        std::string sent;  // "" nothing
        // The dice cases mark the range: no number means 6, 100 is accepted, and 1, 101 or a word
        // show message 4901.
        std::vector<std::string> shown;
    } cases[] = {
        {"", 0, "", {}},
        {"hello", 0, "", {}},
        {"/SAY hi", 0, "", {}},
        {"/say", 0, "", {}},
        {"/nothing at all", 0, "", {}},
        {"/say hello  there", 1, say + "0C " + HexText("hello  there") + " 00 00 00 00", {}},
        {"  /dice", 1, "0B 08 {s} 00 00 00 06", {}},
        {"/dice 100", 1, "0B 08 {s} 00 00 00 64", {}},
        {"/dice 1", 1, "", {"#4901,@2"}},
        {"/dice 101", 1, "", {"#4901,@2"}},
        {"/dice six", 1, "", {"#4901,@2"}},
        {"/room 2 hello you", 1, "0B 16 {s} 00 00 00 16 00 00 00 00 00 09 " + HexText("hello you"), {}},
        {"/room 02 hello", 1, "0B 16 {s} 00 00 00 4D 00 00 00 00 00 05 " + HexText("hello"), {}},
        {"/room Room1 x", 1, "0B 16 {s} 00 00 00 0B 00 00 00 00 00 01 78", {}},
        {"/room 9 x", 1, "", {"#4514,@2"}},
        {"/room nowhere x", 1, "", {"#4514,@2"}},
        {"/exit 1", 1, "0B 15 {s} 00 00 00 0B", {}},
        {"/invite 1 Zed", 1, "0B 17 {s} 00 00 00 0B 03 5A 65 64", {}},
        {"/invite 1 Bob", 1, "", {"#4516Room1,Bob@2"}},
        {"/invite 1 Inv", 1, "", {"#4521Inv,@2"}},
        {"/invite 1 Room1", 1, "", {"#4517,@2"}},
        {"/invite 4 Zed", 1, "", {"#4523,@2"}},
        {"/kick 1 Bob", 1, "0B 18 {s} 00 00 00 0B 03 42 6F 62", {}},
        {"/kick 1 Zed", 1, "", {"#4515Room1,Zed@2"}},
        {"/kick 1 Inv", 1, "", {"#4515Room1,Inv@2"}},
        {"/kick 1 Own", 1, "", {"#4518,@2"}},
        {"/kick 1 Me", 1, "", {"#4523,@2"}},
        {"/tell Bob hi there", 1, "0B 07 {s} 00 00 00 00 00 08 " + HexText("hi there") + " 03 42 6F 62", {}},
        {"/tell %T hi", 1, "0B 07 {s} 00 00 00 00 00 02 68 69 03 54 67 74", {}},
        {"/tell %r hi", 1, "", {}},
        {"/tell nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn hi", 1, "", {"#2202,@2"}},
        {"/party all", 1, "0B 03 {s} 00 00 00 00 00 03 " + HexText("all") + " 00 00 00 00", {}},
        {"/company c", 1, "", {"#2918,@2"}},
        {"/shout s", 1, "0B 02 {s} 00 00 00 00 00 01 73 00 00 00 00", {}},
        {"/sit", 1, "0A 0B 07", {}},
        {"/kneel", 1, "", {}},
        {"/stand", 1, "", {}},
        {"/sit down", 1, "0A 0B 07", {}},
        {"/laugh", 1, "0B 01 {s} 00 00 00 65 03 54 67 74 00 00 00 00 00", {}},
        {"/wave \"\" hello all", 1, "0B 01 {s} 00 00 00 70 00 09 " + HexText("hello all") + " 00 00 00 00", {}},
        {"/wave %t hi", 1, "0B 01 {s} 00 00 00 70 03 54 67 74 02 68 69 00 00 00 00", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Clear();
        const CString typed(c.typed);
        EXPECT_EQ(sock.ExecuteChatCommand(typed.GetString()), c.result);
        EXPECT_EQ(Last(), c.sent.empty() ? "" : WithSerial(c.sent));
        EXPECT_EQ(host.shown, c.shown);
    }

    // Channels the player silenced, and the company line with a company.
    struct Silenced {
        // The client flag that silences the channel. host.company is still 0 in this loop, yet
        // "/company s" shows 2234 and not 2918, so the flag is checked before the company.
        DWORD flag;
        const char* typed;
        const char* shown;
    } silenced[] = {
        {0x10000, "/shout s", "#2232,@2"}, {0x20000, "/nshout s", "#2233,@2"}, {0x40000, "/company s", "#2234,@2"}};
    for (const Silenced& s : silenced) {
        SCOPED_TRACE(s.typed);
        Clear();
        GetClientFlags().Set(s.flag, TRUE);
        EXPECT_EQ(sock.ExecuteChatCommand(CString(s.typed).GetString()), 1);
        EXPECT_EQ(sock.GetBatchUsed(), 0);
        EXPECT_EQ(host.shown, std::vector<std::string>({s.shown}));
        // The flags are shared by the whole process, so one left set would silence the channel for
        // later cases and tests.
        GetClientFlags().Set(s.flag, FALSE);
    }
    Clear();
    // With 0 the same command showed message 2918; a value other than 0 lets the line go out.
    host.company = 5;
    EXPECT_EQ(sock.ExecuteChatCommand(u"/company go"), 1);
    EXPECT_EQ(Last(), WithSerial("0B 04 {s} 00 00 00 00 00 02 67 6F 00 00 00 00"));

    // The newest whisper sender.
    Clear();
    host.recent = u"Ann";
    EXPECT_EQ(sock.ExecuteChatCommand(u"/tell %reply hi"), 1);
    EXPECT_EQ(Last(), WithSerial("0B 07 {s} 00 00 00 00 00 02 68 69 03 41 6E 6E"));

    // Filter, and help with every usage text.
    EXPECT_EQ(sock.ExecuteChatCommand(u"/filter spam"), 1);
    EXPECT_EQ(host.filter, "spam");
    // Without a name the command clears the filter, which the host sees as an empty string.
    EXPECT_EQ(sock.ExecuteChatCommand(u"/filter"), 1);
    EXPECT_EQ(host.filter, "");
    Clear();
    EXPECT_EQ(sock.ExecuteChatCommand(u"/?"), 1);
    // Asserted, not just expected, because the lines below index into the list. A new usage text
    // changes this count and may move the entry at index 6.
    ASSERT_EQ(host.shown.size(), 35u);
    EXPECT_EQ(host.shown.front(), "/say <message>@-1");
    EXPECT_EQ(host.shown[6], "/room <room number | room name> <message>@-1");
    EXPECT_EQ(host.shown.back(), "/?@-1");
    EXPECT_EQ(sock.ExecuteChatCommand(u"/help me"), 1);
}

TEST_F(ChatTest, CommandsWithoutAHostDoNothingUnsafe)
{
    Connect();
    // SetUp has registered the host, so it is taken away again here. The commands must then report
    // themselves as handled without asking it anything.
    sock.SetChatCommandHost(nullptr);
    Clear();
    EXPECT_EQ(sock.ExecuteChatCommand(u"/kick 1 Bob"), 1);
    EXPECT_EQ(sock.ExecuteChatCommand(u"/tell %t hi"), 1);
    EXPECT_EQ(sock.ExecuteChatCommand(u"/sit"), 1);
    EXPECT_EQ(sock.GetBatchUsed(), 0);
    EXPECT_EQ(sock.ExecuteChatCommand(u"/laugh"), 1);
    // The emotion still goes out, but with an empty target name where the run with a host had "03
    // 54 67 74".
    EXPECT_EQ(Last(), WithSerial("0B 01 {s} 00 00 00 65 00 00 00 00 00 00"));
}

}  // namespace

namespace {

// A whisper through the test server: the answer brings back the target and
// text the request remembered.
TEST_F(ChatTest, WhisperAnswerThroughTheServer)
{
    // The script makes the server answer each 11/7 with the serial it received, result 1 and id
    // 0x2A, which appears as echo42 in the event.
    Connect("on 11/7 : 0B 07 {serial} 00 01 00 00 00 2A\n");
    sink.events.clear();
    EXPECT_EQ(sock.ExecuteChatCommand(u"/tell Bob see you"), 1);
    EXPECT_TRUE(sock.IsSendPending());
    // The command has only queued the whisper and marked it urgent. The flush puts it on the wire;
    // without it the server would have nothing to answer and the poll below would find no event.
    ASSERT_TRUE(sock.Flush());
    ASSERT_TRUE(PollUntil([&] { return !sink.events.empty(); }));
    EXPECT_EQ(sink.events.at(0), Event({4, 11, 7, 1, "Chat r1 k6 f127 v0 room0 id0 echo42 e0 |Bob|: see you"}));
    EXPECT_EQ(sock.GetPendingRequestCount(), 0);
}

}  // namespace
