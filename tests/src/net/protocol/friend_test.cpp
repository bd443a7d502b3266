// Friend list, player search and ignore list requests and answers
// (category 19).
#include "community_test_util.h"
#include "net/protocol/notify_friend.h"

using namespace communitytest;

namespace {

// Checks both directions of category 19: answers are fed in as bytes and compared as text, and
// requests are called and compared as bytes. DescribeFriend is handed to the fixture as the sink's
// describer; it picks plain records by subtype and the other objects by their dynamic type, using
// this helper for the serial and result they share and TextList for lists of id and string. A
// separate test walks the id arrays up to their capacity and one past it.
std::string Res(const CResultNotifyObj* o)
{
    return "s" + std::to_string(o->GetSerial()) + " r" + std::to_string(o->GetResult());
}

// The member pointer chooses which string of an entry is printed, so lists of names and of
// comments share this loop. Each entry adds its own leading space, so an empty list adds nothing
// and the text ends after the result.
template <class Obj, class Entry>
std::string TextList(const Obj* o, CString Entry::*text)
{
    std::string s;
    // GetNext returns the current entry and moves pos on, which is why the loop header has no
    // step. The position becomes null after the last entry.
    for (POSITION pos = o->GetList().GetHeadPosition(); pos;) {
        const Entry& e = o->GetList().GetNext(pos);
        s += " " + std::to_string(e.m_nCharaID) + ":" + Narrow(e.*text);
    }
    return s;
}

std::string DescribeFriend(int, int subtype, void* p)
{
    // These subtypes arrive as a plain SFriendReply, so the subtype has to decide before the cast
    // to CObject further down; a dynamic_cast on such a record would not be valid.
    if (subtype == 3 || subtype == 4 || subtype == 5 || subtype == 6 || subtype == 22) {
        auto* r = static_cast<SFriendReply*>(p);
        return "reply s" + std::to_string(r->m_nSerial) + " r" + std::to_string(r->m_nResult);
    }
    // The remove answer has its own record because the character id follows the result: 00 00 00
    // 0C prints as id12.
    if (subtype == 7) {
        auto* r = static_cast<SFriendRemoveReply*>(p);
        return "remove s" + std::to_string(r->m_nSerial) + " r" + std::to_string(r->m_nResult) + " id" +
               std::to_string(r->m_nCharaID);
    }
    // From here on the pointer is taken as a CObject and the subtype is no longer looked at.
    auto* o = static_cast<CObject*>(p);
    // Zero ids never reach the list: a count of 3 with 5, 0 and 7 prints as 5,7.
    if (auto* x = dynamic_cast<CFriendIDNotifyObj*>(o)) return "FriendIDs " + Res(x) + " " + JoinIds(x->GetIDList());
    if (auto* x = dynamic_cast<CIgnoreIDNotifyObj*>(o)) return "IgnoreIDs " + Res(x) + " " + JoinIds(x->GetIDList());
    if (auto* x = dynamic_cast<CPlayerIDNotifyObj*>(o)) return "PlayerIDs " + Res(x) + " " + JoinIds(x->GetIDList());
    // The count of names is taken as signed here, so 80 is negative and gives an empty list. The
    // decoder still reports success, although bytes follow the count.
    if (auto* x = dynamic_cast<CFriendNameNotifyObj*>(o))
        return "FriendNames " + Res(x) + TextList(x, &CFriendNameNotifyObj::SFriend::m_strName);
    if (auto* x = dynamic_cast<CIgnoreNameNotifyObj*>(o))
        return "IgnoreNames " + Res(x) + TextList(x, &CIgnoreNameNotifyObj::SIgnore::m_strName);
    if (auto* x = dynamic_cast<CPlayerNameNotifyObj*>(o))
        return "PlayerNames " + Res(x) + TextList(x, &CPlayerNameNotifyObj::SName::m_strName);
    if (auto* x = dynamic_cast<CPlayerCommentNotifyObj*>(o))
        return "Comments " + Res(x) + TextList(x, &CPlayerCommentNotifyObj::SComment::m_strComment);
    // An entry has further data only when its state, taken as signed, is above zero. State 00 or
    // FF is followed directly by the next entry, and the remaining members print as zeros and an
    // empty name. FF is printed as 255 because the member is a BYTE.
    if (auto* x = dynamic_cast<CFriendDataNotifyObj*>(o)) {
        std::string s = "FriendData " + Res(x);
        for (POSITION pos = x->GetList().GetHeadPosition(); pos;) {
            const auto& e = x->GetList().GetNext(pos);
            s += " [" + std::to_string(e.m_nCharaID) + " st" + std::to_string(e.m_byState) + " " +
                 std::to_string(e.m_byValue) + " " + std::to_string(e.m_nValue) + " ";
            // The digits are joined without separators, so the bytes 01 to 08 print as 12345678.
            for (BYTE b : e.m_byValues) s += std::to_string(b);
            s += " " + Narrow(e.m_strName) + "]";
        }
        return s;
    }
    // Nine bytes follow the id. Sending 01 to 09 shows where each one lands: the first three in
    // b1..3, the fourth in b4 and the last five in b5..9. m_byUnused stays 0 because none of them
    // goes there.
    if (auto* x = dynamic_cast<CPlayerDataNotifyObj*>(o)) {
        std::string s = "PlayerData " + Res(x);
        for (POSITION pos = x->GetList().GetHeadPosition(); pos;) {
            const auto& e = x->GetList().GetNext(pos);
            s += " [" + std::to_string(e.m_nCharaID) + " " + std::to_string(e.m_byUnused) +
                 " b4=" + std::to_string(e.m_byByte4) + " b1..3=" + std::to_string(e.m_byByte1) +
                 std::to_string(e.m_byByte2) + std::to_string(e.m_byByte3) + " b5..9=";
            for (BYTE b : e.m_byByte5to9) s += std::to_string(b);
            s += "]";
        }
        return s;
    }
    // Only a successful answer carries the strings and values. With result FF FF, which is -1, the
    // object is still delivered, with empty strings and zeros.
    if (auto* x = dynamic_cast<CPlayerRecruitNotifyObj*>(o))
        return "Recruit " + Res(x) + " " + Narrow(x->m_strShort) + "|" + Narrow(x->m_strLong) + " " +
               std::to_string(x->m_byValue) + " " + std::to_string(x->m_byValues[0]) + "," +
               std::to_string(x->m_byValues[1]) + " " + std::to_string(x->m_wValues[0]) + "," +
               std::to_string(x->m_wValues[1]);
    if (auto* x = dynamic_cast<CStatusSettingNotifyObj*>(o))
        return "Status " + Res(x) + " " + std::to_string(x->m_byValue1) + "," + std::to_string(x->m_byValue2) + " " +
               Narrow(x->m_strComment);
    if (auto* x = dynamic_cast<CFriendMemoNotifyObj*>(o))
        return "Memo " + Res(x) + " " + std::to_string(x->GetCharaID()) + " " + Narrow(x->GetMemo());
    if (auto* x = dynamic_cast<CIgnoreAddNotifyObj*>(o))
        return "IgnoreAdd " + Res(x) + " " + std::to_string(x->GetCharaID()) + " " + Narrow(x->GetName()) + " " +
               std::to_string(x->GetValue());
    if (auto* x = dynamic_cast<CIgnoreDelNotifyObj*>(o))
        return "IgnoreDel " + Res(x) + " " + std::to_string(x->GetCharaID());
    // No expected text is a lone question mark, so an object of an unlisted type fails the
    // comparison.
    return "?";
}

class FriendTest : public SocketFixture {
protected:
    FriendTest() : SocketFixture(DescribeFriend) {}
};

TEST_F(FriendTest, AnswersDecodeIntoTheirObjects)
{
    // A message is 13 (19), the subtype, a two-byte serial, a two-byte result and then the body,
    // so 00 05 00 01 prints as s5 r1. The event code is 4 for result 1 and 5 for the others used
    // here: 0, 2 and -1. Malformed messages must deliver no event. Counts over the limit, such as
    // 0F names, give -1 although no entry follows, so the count is judged before the entries are
    // read; bodies that end early give -2 or -46.
    const prototest::HexCase cases[] = {
        {"19/1 zero ids dropped",
         "13 01 00 05 00 01 03 00 00 00 05 00 00 00 00 00 00 00 07",
         0,
         {{4, 19, 1, 1, "FriendIDs s5 r1 5,7"}}},
        {"19/11 ignore ids", "13 0B 00 05 00 01 01 00 00 00 09", 0, {{4, 19, 11, 1, "IgnoreIDs s5 r1 9"}}},
        {"19/16 search ids", "13 10 00 05 00 00 01 00 00 00 09", 0, {{5, 19, 16, 0, "PlayerIDs s5 r0 9"}}},
        {"19/2 names",
         "13 02 00 05 00 01 02 00 00 00 01 01 61 00 00 00 02 00",
         0,
         {{4, 19, 2, 1, "FriendNames s5 r1 1:a 2:"}}},
        {"19/2 count 0x80 is an empty list",
         "13 02 00 05 00 01 80 00 00 00 01 01 61",
         0,
         {{4, 19, 2, 1, "FriendNames s5 r1"}}},
        {"19/12 names", "13 0C 00 05 00 01 01 00 00 00 03 01 78", 0, {{4, 19, 12, 1, "IgnoreNames s5 r1 3:x"}}},
        {"19/8 offline entry then online entry",
         "13 08 00 05 00 01 02 00 00 00 01 00 00 00 00 02 01 07 00 00 01 00 01 02 03 04 05 06 07 08 02 4E 4F",
         0,
         {{4, 19, 8, 1, "FriendData s5 r1 [1 st0 0 0 00000000 ] [2 st1 7 256 12345678 NO]"}}},
        {"19/8 negative state carries id and state only",
         "13 08 00 05 00 01 01 00 00 00 01 FF",
         0,
         {{4, 19, 8, 1, "FriendData s5 r1 [1 st255 0 0 00000000 ]"}}},
        {"19/17 player names", "13 11 00 05 00 01 01 00 00 00 04 01 50", 0, {{4, 19, 17, 1, "PlayerNames s5 r1 4:P"}}},
        {"19/18 comments", "13 12 00 05 00 01 01 00 00 00 04 02 68 69", 0, {{4, 19, 18, 1, "Comments s5 r1 4:hi"}}},
        {"19/19 player data",
         "13 13 00 05 00 01 01 00 00 00 04 01 02 03 04 05 06 07 08 09",
         0,
         {{4, 19, 19, 1, "PlayerData s5 r1 [4 0 b4=4 b1..3=123 b5..9=56789]"}}},
        {"19/20 recruit",
         "13 14 00 05 00 01 01 53 01 4C 01 02 03 00 04 00 05",
         0,
         {{4, 19, 20, 1, "Recruit s5 r1 S|L 1 2,3 4,5"}}},
        {"19/20 failed carries nothing more", "13 14 00 05 FF FF", 0, {{5, 19, 20, -1, "Recruit s5 r-1 | 0 0,0 0,0"}}},
        {"19/21 status", "13 15 00 05 00 01 01 02 01 63", 0, {{4, 19, 21, 1, "Status s5 r1 1,2 c"}}},
        {"19/9 memo id", "13 09 00 05 00 01 00 00 00 08", 0, {{4, 19, 9, 1, "Memo s5 r1 8 "}}},
        {"19/10 memo", "13 0A 00 05 00 01 00 00 00 08 02 6D 6F", 0, {{4, 19, 10, 1, "Memo s5 r1 8 mo"}}},
        {"19/13 ignore add", "13 0D 00 05 00 01 00 00 00 08 01 49 FF", 0, {{4, 19, 13, 1, "IgnoreAdd s5 r1 8 I 255"}}},
        {"19/14 ignore delete", "13 0E 00 05 00 01 00 00 00 08", 0, {{4, 19, 14, 1, "IgnoreDel s5 r1 8"}}},
        {"19/3 plain record", "13 03 00 05 00 01", 0, {{4, 19, 3, 1, "reply s5 r1"}}},
        {"19/22 plain record", "13 16 00 05 00 02", 0, {{5, 19, 22, 2, "reply s5 r2"}}},
        {"19/7 record with id", "13 07 00 05 00 01 00 00 00 0C", 0, {{4, 19, 7, 1, "remove s5 r1 id12"}}},
        // Malformed.
        {"19/15 undefined", "13 0F 00 05 00 01", -1, {}},
        {"19/23 undefined", "13 17 00 05 00 01", -1, {}},
        {"19/17 15 names", "13 11 00 05 00 01 0F", -1, {}},
        {"19/18 14 comments", "13 12 00 05 00 01 0E", -1, {}},
        {"19/19 86 entries", "13 13 00 05 00 01 56", -1, {}},
        {"19/8 129 entries", "13 08 00 05 00 01 81", -1, {}},
        {"19/8 online entry cut short", "13 08 00 05 00 01 01 00 00 00 02 01 07", -2, {}},
        {"19/7 without id", "13 07 00 05 00 01", -2, {}},
        {"19/20 success cut short", "13 14 00 05 00 01 01 53", -46, {}},
    };
    for (const auto& c : cases) Check(c.name, c.message, c.result, c.events);
}

TEST_F(FriendTest, IdArraysBeyondTheirAreaFail)
{
    struct Case {
        int subtype;
        int fits;
    } cases[] = {{1, 128}, {11, 128}, {16, 200}};
    // The capacity differs by subtype: 128 ids for the friend and ignore lists, 200 for the player
    // search.
    for (const Case& c : cases) {
        // Both sides of the limit are tried. Counts such as 200 and 201 are above 127, so they
        // must be read as unsigned; taken as signed they would be negative.
        for (int n : {c.fits, c.fits + 1}) {
            // The BYTE casts are needed because narrowing an int variable inside braces does not
            // compile.
            Bytes m = {19, BYTE(c.subtype), 0, 5, 0, 1, BYTE(n)};
            // All announced ids are really present, so the failure at one past the limit cannot
            // come from a short message.
            for (int i = 0; i < n; ++i) m.insert(m.end(), {0, 0, 0, 1});
            // The sink is shared by all rounds, and the event count below must cover this message
            // only.
            sink.events.clear();
            EXPECT_EQ(Receive(m), n == c.fits ? 0 : -2) << c.subtype << " " << n;
            // An array that is too long delivers nothing at all, not a shortened list.
            EXPECT_EQ(sink.events.size(), n == c.fits ? 1u : 0u);
        }
    }
}

TEST_F(FriendTest, RequestsCarrySerialAndFields)
{
    Connect();
    // The second id has four different bytes, so a wrong byte order would show; it must go out as
    // 01 02 03 04.
    const DWORD ids[] = {5, 0x01020304};
    // {s} stands for the serial, which changes from request to request. Ids go out high byte
    // first, lists start with a one-byte count and strings with a one-byte length, so Bob becomes
    // 03 42 6F 62. A count of 0 is a valid request and sends the count alone.
    const RequestCase cases[] = {
        {"friend ids", [&] { return sock.SendFriendIdRequest(); }, "13 01 {s}"},
        {"friend names", [&] { return sock.SendFriendNameRequest(ids, 2); }, "13 02 {s} 02 00 00 00 05 01 02 03 04"},
        {"invite", [&] { return sock.SendFriendInvite(7); }, "13 03 {s} 00 00 00 07"},
        {"accept", [&] { return sock.SendFriendInviteAccept(7); }, "13 04 {s} 00 00 00 07"},
        {"decline", [&] { return sock.SendFriendInviteDecline(7); }, "13 05 {s} 00 00 00 07"},
        {"command", [&] { return sock.SendFriendCommand(7); }, "13 06 {s} 00 00 00 07"},
        {"remove", [&] { return sock.SendFriendRemove(7); }, "13 07 {s} 00 00 00 07"},
        {"data", [&] { return sock.SendFriendDataRequest(ids, 1); }, "13 08 {s} 01 00 00 00 05"},
        {"memo", [&] { return sock.SendFriendMemo(7, u"m"); }, "13 09 {s} 00 00 00 07 01 6D"},
        {"memo request", [&] { return sock.SendFriendMemoRequest(7); }, "13 0A {s} 00 00 00 07"},
        {"ignore ids", [&] { return sock.SendIgnoreIdRequest(); }, "13 0B {s}"},
        {"ignore names", [&] { return sock.SendIgnoreNameRequest(ids, 0); }, "13 0C {s} 00"},
        {"ignore add", [&] { return sock.SendIgnoreAdd(u"Bob"); }, "13 0D {s} 03 42 6F 62"},
        {"ignore delete", [&] { return sock.SendIgnoreDelete(7); }, "13 0E {s} 00 00 00 07"},
        {"search sends the minimum and the maximum", [&] { return sock.SendPlayerSearch(1, 2, 3, 0x1111, 0x2233); },
         "13 10 {s} 00 00 00 01 02 03 11 11 22 33"},
        {"player names, byte count", [&] { return sock.SendPlayerNameRequest(ids, 2); },
         "13 11 {s} 02 00 00 00 05 01 02 03 04"},
        {"player comments", [&] { return sock.SendPlayerCommentRequest(ids, 1); }, "13 12 {s} 01 00 00 00 05"},
        {"player data", [&] { return sock.SendPlayerDataRequest(ids, 0); }, "13 13 {s} 00"},
        {"recruit", [&] { return sock.SendPlayerRecruitRequest(7); }, "13 14 {s} 00 00 00 07"},
        {"status request", [&] { return sock.SendStatusSettingRequest(); }, "13 15 {s}"},
        {"status", [&] { return sock.SendStatusSetting(1, 2, u"ok"); }, "13 16 {s} 01 02 02 6F 6B"},
    };
    CheckRequests(cases);
    // A byte count cannot carry more than 255 ids.
    std::vector<DWORD> many(256, 1);
    // Cut to a byte, 256 would become 0 and ask for an empty list. The call must refuse instead;
    // since the socket is connected, the 0 is down to the count.
    EXPECT_EQ(sock.SendPlayerDataRequest(many.data(), 256), 0);
    // A refused request must not leave a started message in the batch, where it would go out with
    // the next one.
    EXPECT_EQ(sock.GetBatchUsed(), 0);
}

}  // namespace
