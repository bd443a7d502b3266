// The chat room window, the friend list with its memo and room choice, and
// the status setting window with the ignore list, opened by the own
// commands through the command controller; the friend and ignore lists
// fill from the test game server's scripted category-19 answers, the rooms
// are the chat room manager's, and every request is read back from what
// the server received.
#include "windows/social/circlewindows.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <map>

#include "community/chatservices.h"
#include "company_fixture.h"
#include "data/wordcheck.h"
#include "draw2d/fontmanager.h"
#include "game/affairs/affairoutlets.h"
#include "game/affairs/affairstack.h"
#include "ui/windowmanager.h"

namespace {

using companytest::Hex16;
using companytest::Hex32;
using companytest::Hex8;
using uitest::kOwnCharacter;

constexpr DWORD kOther = 0x01000010;
constexpr DWORD kGuest = 0x01000011;
constexpr DWORD kThird = 0x01000012;

// Texts that name their id and their parameters: "<id>:<p1>/<p2>".
const CFormatMessageMap* CircleMessages()
{
    static const CFormatMessageMap* const messages = [] {
        using datagen::Lit;
        using datagen::Par;
        std::vector<datagen::Message> list;
        const auto head = [](std::uint32_t id) {
            std::u16string h;
            for (char c : std::to_string(id)) h += char16_t(c);
            return h + u":";
        };
        for (std::uint32_t id :
             {3209u, 3213u, 3224u, 3225u, 3226u, 3227u, 3228u, 3229u, 3230u, 4514u, 4516u, 4521u, 4523u})
            list.push_back({id, {Lit(head(id)), Par(0, 1, u"%s"), Lit(u"/"), Par(0, 2, u"%s")}});
        for (std::uint32_t id : {608u,  705u,  706u,  707u,  786u,  787u,   788u,   789u,   811u,   824u,   831u,
                                 835u,  842u,  861u,  862u,  1139u, 1176u,  3240u,  3242u,  3243u,  3247u,  3248u,
                                 3249u, 9002u, 9009u, 9010u, 9011u, 9022u,  9084u,  9086u,  9088u,  9089u,  9090u,
                                 9091u, 9092u, 9093u, 9094u, 9098u, 30010u, 30011u, 30012u, 30013u, 30014u, 30015u})
            list.push_back({id, {Lit(head(id)), Par(0, 1, u"%d")}});
        const auto bytes = datagen::MakeMessageTable(list, 6);
        auto* loaded = new CFormatMessageMap;
        loaded->LoadFromMemory(bytes.data(), static_cast<DWORD>(bytes.size()));
        return loaded;
    }();
    return messages;
}

// The chat log's lines as the affair queue hands them out.
struct SLineRecorder : IAffairOutlets {
    std::vector<std::u16string> lines;
    void AddChatLine(const CNoticeTextPair& line) override { lines.emplace_back(line.m_strText.GetString()); }
    BOOL ShowNotice(const SAffairNotice&) override { return TRUE; }
    BOOL GetSeaMapCoordinates(float, float, LONG&, LONG&) override { return FALSE; }
    CString GetCurrentAreaName() override { return CString(); }
};

// A friend of the scripted list: on line or not, nation, levels, status
// bytes.
struct SFriend {
    unsigned id;
    std::string name;
    bool online = true;
    unsigned flagsA = 0;
    unsigned flagsB = 0;
};

// The friend list's rules: ids (19/1), names (19/2) and data (19/8), each
// answering every friend the server was asked for.
std::string FriendScript(const std::vector<SFriend>& friends, bool names = true)
{
    std::string ids = "on 19/1 : 13 01 {serial} 00 01 " + Hex8(unsigned(friends.size()));
    // Every name and data request is answered for all friends; the holder
    // takes the ones it asked for. Data: presence, nation 2, a tip value,
    // levels 11 to 13, the status bytes, one byte, two tip bytes, the
    // comment.
    std::string nameRule = "on 19/2 : 13 02 {serial} 00 01 " + Hex8(unsigned(friends.size()));
    std::string data = "on 19/8 : 13 08 {serial} 00 01 " + Hex8(unsigned(friends.size()));
    for (const SFriend& f : friends) {
        ids += Hex32(f.id);
        nameRule += Hex32(f.id) + "{str:" + f.name + "} ";
        data += Hex32(f.id) + Hex8(f.online ? 1 : 3) + "02 00 00 00 07 0B 0C 0D " + Hex8(f.flagsA) + Hex8(f.flagsB) +
                "00 05 06 {str:hi} ";
    }
    return ids + "\n" + (names ? nameRule : std::string("on 19/2 :")) + "\n" + data + "\n";
}

class CircleWindowTest : public companytest::CompanyWindowTest {
protected:
    void SetUp() override
    {
        CompanyWindowTest::SetUp();
        if (HasFatalFailure()) return;
        CDataContext::Current().SetGameMessageMap(0, CircleMessages());
        core_.GetMyCharacter()->SetName(u"Me");
        Factory([&](CCommandWindowFactory& f) {
            RegisterCircleWindows(f, SCircleWindowServices{&lists_, &ignore_, &sock_, &core_, &rooms_, &f});
        });
        lists_.friends.SetChatOpener([this](const CString& name) {
            whispers_.emplace_back(name.GetString());
            return 1;
        });
        affairs_.SetOutlets(&lines_);
    }
    void TearDown() override
    {
        affairs_.SetOutlets(nullptr);
        CompanyWindowTest::TearDown();
    }
    template <class W>
    W* OpenOwn(int (CCommandController::*opener)(std::any, CCommandController::WindowValues), int id)
    {
        if (!(controller_.*opener)({}, {})) return nullptr;
        windows_.Update();
        return Window<W>(id);
    }
    // A room in the manager: (character, name, state) members.
    void AddRoom(DWORD id, const char16_t* name, DWORD owner,
                 std::initializer_list<std::tuple<DWORD, const char16_t*, int>> members)
    {
        auto room = std::make_unique<CChatRoom>(id, CString(name));
        room->SetOwner(owner);
        for (const auto& [character, member, state] : members)
            room->AddMember(std::make_unique<CChatRoomMember>(character, CString(member), state));
        ASSERT_EQ(rooms_.AddRoom(std::move(room)), 1);
    }
    // The chat log lines posted since the last call.
    std::vector<std::u16string> Lines()
    {
        GetAffairStack().ProcessAffairs();
        auto out = lines_.lines;
        lines_.lines.clear();
        return out;
    }
    // The next request of the category and subtype past those taken, as
    // hex after the serial (empty when none comes); every request up to it
    // counts as taken.
    std::string Next(int category, int subtype)
    {
        for (int k = 0; k < 2000; ++k) {
            sock_.Flush();
            const auto& messages = server_.Messages();
            for (; taken_ < messages.size(); ++taken_) {
                const auto& m = messages[taken_];
                if (m.size() >= 4 && m[0] == category && m[1] == subtype) {
                    ++taken_;
                    return testsupport::ToHex(testsupport::Bytes(m.begin() + 4, m.end()));
                }
            }
            sock_.Poll(1);
            usleep(500);
        }
        return {};
    }
    // No request of the category and subtype came since the last one taken.
    bool NoneOf(int category, int subtype)
    {
        sock_.Flush();
        for (int k = 0; k < 40; ++k) {
            sock_.Poll(1);
            usleep(500);
        }
        const auto& messages = server_.Messages();
        for (std::size_t i = taken_; i < messages.size(); ++i)
            if (messages[i].size() >= 2 && messages[i][0] == category && messages[i][1] == subtype) return false;
        return true;
    }
    static std::string Trim(std::string hex)
    {
        while (!hex.empty() && hex.back() == ' ') hex.pop_back();
        return hex;
    }
    static std::string Utf8Hex(const std::string& text)
    {
        std::string out;
        for (unsigned char c : text) out += Hex8(c);
        return Trim(out);
    }
    // The next request of the category and subtype begins with the hex
    // fields and carries the text's UTF-8 bytes after them.
    bool Sent(int category, int subtype, const std::string& fields, const std::string& text = {})
    {
        const std::string sent = Next(category, subtype);
        const std::string head = Trim(fields);
        if (sent.compare(0, head.size(), head) != 0) {
            ADD_FAILURE() << sent << " does not begin with " << head;
            return false;
        }
        if (!text.empty() && sent.find(Utf8Hex(text), head.size()) == std::string::npos) {
            ADD_FAILURE() << sent << " does not carry " << text;
            return false;
        }
        return true;
    }
    static std::u16string ShownText(CRyBaseWindow& window, int message)
    {
        const auto drawn = uitest::DrawnMessages(window.GetDrawLink(CRyBaseWindow::LIST_CLIENT), message);
        return drawn.empty() ? std::u16string() : drawn[0].text;
    }

    CChatRoomManager rooms_;
    SLineRecorder lines_;
    std::vector<std::u16string> whispers_;
};

// ---- Chat rooms -----------------------------------------------------------------------------------

class ChatRoomWindowTest : public CircleWindowTest {
protected:
    CChatRoomWindow* OpenRooms() { return OpenOwn<CChatRoomWindow>(&CCommandController::OpenChatRoomWindow, 30104); }
    // Room 3 in slot 0 where the player is a plain member; room 5 in slot 1
    // that the player owns, with a member and an invited player.
    void TwoRooms()
    {
        AddRoom(3, u"Plaza", kOther, {{kOther, u"Other", 1}, {kOwnCharacter, u"Me", 0}});
        AddRoom(5, u"Deck", kOwnCharacter, {{kOwnCharacter, u"Me", 1}, {kOther, u"Other", 0}, {kGuest, u"Guest", 2}});
    }
    static void SelectMember(CChatRoomWindow* window, DWORD character)
    {
        CListBaseChild& members = window->GetMemberList();
        for (int i = 0; i < members.GetCount(); ++i)
            if (members.GetItemAt(i)->GetUserData() == character) members.SetCurSel(i);
        window->PostCommand(CChatRoomWindow::ID_MEMBERS, CListBaseChild::CODE_SELECT, 0);
    }
    void Type(CChatRoomWindow* window, const char16_t* name)
    {
        window->GetNameEdit().SetText(name);
        Click(window, CChatRoomWindow::ID_NAME, CRyEditBox::CODE_CHANGED);
    }
};

TEST_F(ChatRoomWindowTest, OpeningSelectsTheOwnedRoomAndTheButtonsFollowTheStandings)
{
    TwoRooms();
    CChatRoomWindow* window = OpenRooms();
    ASSERT_NE(window, nullptr);
    // The owned room, though in the second slot.
    EXPECT_EQ(window->GetSelectedRoom(), 5u);
    EXPECT_EQ(window->GetRoomList().GetCurSel(), 1);
    ASSERT_EQ(window->GetMemberList().GetCount(), 3);
    EXPECT_TRUE(window->IsButtonEnabled(CChatRoomWindow::ID_LEAVE));
    EXPECT_FALSE(window->IsButtonEnabled(CChatRoomWindow::ID_CREATE));
    EXPECT_FALSE(window->IsButtonEnabled(CChatRoomWindow::ID_INVITE));  // nothing typed
    // Leave sits right after create, remove right after hand over.
    for (const auto& [left, right] : {std::pair{CChatRoomWindow::ID_CREATE, CChatRoomWindow::ID_LEAVE},
                                      std::pair{CChatRoomWindow::ID_HAND_OVER, CChatRoomWindow::ID_REMOVE}}) {
        CDxWindow* first = window->GetDlgItem(left);
        CDxWindow* second = window->GetDlgItem(right);
        ASSERT_TRUE(first && second);
        EXPECT_EQ(second->GetRect().left, first->GetRect().right);
        EXPECT_EQ(second->GetRect().top, first->GetRect().top);
    }
    const struct {
        DWORD member;
        bool remove, handOver;
    } cases[] = {{kOwnCharacter, false, false}, {kOther, true, true}, {kGuest, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member);
        SelectMember(window, c.member);
        Settle();
        EXPECT_EQ(window->GetSelectedMember(), c.member);
        EXPECT_EQ(window->IsButtonEnabled(CChatRoomWindow::ID_REMOVE), c.remove);
        EXPECT_EQ(window->IsButtonEnabled(CChatRoomWindow::ID_HAND_OVER), c.handOver);
    }
    // In the other room the player is a plain member: nothing but leave.
    window->GetRoomList().SetCurSel(0);
    Click(window, CChatRoomWindow::ID_ROOMS, CListBaseChild::CODE_SELECT);
    EXPECT_EQ(window->GetSelectedRoom(), 3u);
    EXPECT_EQ(window->GetSelectedMember(), 0u);
    SelectMember(window, kOther);
    Settle();
    Type(window, u"New");
    EXPECT_TRUE(window->IsButtonEnabled(CChatRoomWindow::ID_LEAVE));
    EXPECT_FALSE(window->IsButtonEnabled(CChatRoomWindow::ID_REMOVE));
    EXPECT_FALSE(window->IsButtonEnabled(CChatRoomWindow::ID_HAND_OVER));
    EXPECT_FALSE(window->IsButtonEnabled(CChatRoomWindow::ID_INVITE));
    // Enter with invite disabled sends nothing.
    Click(window, CChatRoomWindow::ID_NAME, CRyEditBox::CODE_ENTER);
    EXPECT_TRUE(NoneOf(11, 23));
    EXPECT_TRUE(Lines().empty());
}

TEST_F(ChatRoomWindowTest, CreateNeedsAFreeSlotAndNoOwnedRoom)
{
    AddRoom(3, u"A", kOther, {{kOther, u"Other", 1}, {kOwnCharacter, u"Me", 0}});
    AddRoom(4, u"B", kOther, {{kOther, u"Other", 1}, {kOwnCharacter, u"Me", 0}});
    CChatRoomWindow* window = OpenRooms();
    ASSERT_NE(window, nullptr);
    // No owned room: the lowest slot's room is selected.
    EXPECT_EQ(window->GetSelectedRoom(), 3u);
    ASSERT_TRUE(window->IsButtonEnabled(CChatRoomWindow::ID_CREATE));
    // A third room, none of them the player's: create stays disabled.
    AddRoom(6, u"C", kOther, {{kOther, u"Other", 1}, {kOwnCharacter, u"Me", 0}});
    EXPECT_EQ(controller_.RefreshChatRoom({}), 1);
    EXPECT_FALSE(window->IsButtonEnabled(CChatRoomWindow::ID_CREATE));
    rooms_.RemoveRoom(6);
    controller_.RefreshChatRoom({});
    ASSERT_TRUE(window->IsButtonEnabled(CChatRoomWindow::ID_CREATE));
    // Create asks with the player's name and waits; the button stays off
    // until the next refresh.
    Click(window, CChatRoomWindow::ID_CREATE);
    EXPECT_TRUE(Sent(11, 26, "", "Me"));
    EXPECT_FALSE(window->IsButtonEnabled(CChatRoomWindow::ID_CREATE));
    EXPECT_TRUE(controller_.IsWaiting());
}

TEST_F(ChatRoomWindowTest, ARefreshThatRemovedTheSelectedRoomLeavesNoRowSelected)
{
    TwoRooms();
    CChatRoomWindow* window = OpenRooms();
    ASSERT_NE(window, nullptr);
    SelectMember(window, kGuest);
    Settle();
    ASSERT_TRUE(window->IsButtonEnabled(CChatRoomWindow::ID_REMOVE));
    rooms_.RemoveRoom(5);
    controller_.RefreshChatRoom({});
    EXPECT_EQ(window->GetSelectedRoom(), 0u);
    EXPECT_EQ(window->GetSelectedMember(), 0u);
    EXPECT_EQ(window->GetRoomList().GetCurSel(), -1);
    EXPECT_EQ(window->GetRoomList().GetCount(), 1);
    EXPECT_EQ(window->GetMemberList().GetCount(), 0);
    for (int id : {CChatRoomWindow::ID_LEAVE, CChatRoomWindow::ID_REMOVE, CChatRoomWindow::ID_HAND_OVER,
                   CChatRoomWindow::ID_INVITE})
        EXPECT_FALSE(window->IsButtonEnabled(id)) << id;
    // With the room gone the player owns none: create comes back.
    EXPECT_TRUE(window->IsButtonEnabled(CChatRoomWindow::ID_CREATE));
}

TEST_F(ChatRoomWindowTest, RequestsAndRefusedInvitations)
{
    TwoRooms();
    CChatRoomWindow* window = OpenRooms();
    ASSERT_NE(window, nullptr);
    // Invitations of the player, a member and an invited player are
    // refused in the chat log; a new name is asked for.
    const struct {
        const char16_t* name;
        std::u16string line;
    } refused[] = {{u"Me", u"4516:Me/Deck"}, {u"Other", u"4516:Other/Deck"}, {u"Guest", u"4521:Guest/"}};
    for (const auto& r : refused) {
        Type(window, r.name);
        ASSERT_TRUE(window->IsButtonEnabled(CChatRoomWindow::ID_INVITE));
        Click(window, CChatRoomWindow::ID_NAME, CRyEditBox::CODE_ENTER);
        EXPECT_EQ(Lines(), std::vector<std::u16string>{r.line});
    }
    EXPECT_TRUE(NoneOf(11, 23));
    Type(window, u"New");
    Click(window, CChatRoomWindow::ID_INVITE);
    EXPECT_TRUE(Sent(11, 23, Hex32(5), "New"));
    // Remove a member by name, withdraw an invitation by character, hand over.
    SelectMember(window, kOther);
    Settle();
    Click(window, CChatRoomWindow::ID_REMOVE);
    EXPECT_TRUE(Sent(11, 24, Hex32(5), "Other"));
    Click(window, CChatRoomWindow::ID_HAND_OVER);
    EXPECT_TRUE(Sent(11, 28, Hex32(5) + Hex32(kOther) + "01"));
    SelectMember(window, kGuest);
    Settle();
    Click(window, CChatRoomWindow::ID_REMOVE);
    EXPECT_TRUE(Sent(11, 25, Hex32(5) + Hex32(kGuest)));
    Click(window, CChatRoomWindow::ID_LEAVE);
    EXPECT_TRUE(Sent(11, 21, Hex32(5)));
}

// ---- Friends ----------------------------------------------------------------------------------------

class FriendListWindowTest : public CircleWindowTest {
protected:
    CFriendListWindow* OpenFriends()
    {
        return OpenOwn<CFriendListWindow>(&CCommandController::OpenFriendListWindow, 30101);
    }
    void Load(CFriendListWindow* window, int ticks = 4) { Tick(window, 100, ticks); }
    static void SelectRow(CFriendListWindow* window, int row)
    {
        window->GetList().SetCurSel(row);
        window->PostCommand(CFriendListWindow::ID_LIST, CListBaseChild::CODE_SELECT, 0);
    }
    // The name texts of the rows with their colours.
    static std::vector<std::pair<std::u16string, D3DCOLOR>> Names(CFriendListWindow* window)
    {
        std::vector<std::pair<std::u16string, D3DCOLOR>> names;
        for (const auto& d : uitest::ReadDrawList(window->GetList().GetItemList()))
            if (!d.text.empty() && d.user == 0 && d.id == COMPANY_FLAG_HELP) names.emplace_back(d.text, d.colour);
        return names;
    }
};

TEST_F(FriendListWindowTest, TheListLoadsInBatchesAndShowsEachFriendsStanding)
{
    std::vector<SFriend> friends;
    for (unsigned i = 0; i < 15; ++i) friends.push_back({0x01000100 + i, "F" + std::to_string(i), i != 1, 0x02, 0x0A});
    ASSERT_TRUE(server_.LoadScript(FriendScript(friends)));
    CFriendListWindow* window = OpenFriends();
    ASSERT_NE(window, nullptr);
    window->OnTimer(100);
    // The net-wait indicator while the id list is asked for.
    EXPECT_TRUE(window->GetNetWait().HasParentOrChild());
    Load(window, 8);
    EXPECT_FALSE(window->GetNetWait().HasParentOrChild());
    // Names 14 at a time, statuses 11 at a time.
    const std::string names = Next(19, 2);
    EXPECT_EQ(names.substr(0, 2), "0E");
    EXPECT_EQ(Next(19, 2).substr(0, 2), "01");
    EXPECT_EQ(Next(19, 8).substr(0, 2), "0B");
    EXPECT_EQ(Next(19, 8).substr(0, 2), "04");
    ASSERT_EQ(window->GetList().GetCount(), 15);
    EXPECT_EQ(ShownText(*window, 788), u"788:15");
    // Row 0 on line in white, row 1 off line in grey. The off-line friend
    // has the off-line icon and nothing else: the flag, the status icons
    // and the levels are the on-line rows' only. (Rows out of view are not
    // drawn.)
    const auto shown = Names(window);
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[0], std::make_pair(std::u16string(u"F0"), D3DCOLOR(0xFFFFFFFF)));
    EXPECT_EQ(shown[1], std::make_pair(std::u16string(u"F1"), D3DCOLOR(0xFFA6A6A6)));
    const int online = int(shown.size()) - 1;
    std::map<int, int> graphics;
    for (const auto& d : uitest::ReadDrawList(window->GetList().GetItemList()))
        if (d.graphic >= 0) ++graphics[d.graphic];
    EXPECT_EQ(graphics[131270], 1);
    EXPECT_EQ(graphics[131269], online);
    for (int icon : {273, 277, 279, 111, 112, 113}) EXPECT_EQ(graphics[icon], online) << icon;
    for (int icon : {274, 278}) EXPECT_EQ(graphics[icon], 0) << icon;
    // Buttons: row 0 on line (no owned room, so no invite), row 1 off line.
    const struct {
        int row;
        bool tell, invite, mail, memo, remove;
    } cases[] = {{0, true, false, true, true, true}, {1, false, false, true, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        SelectRow(window, c.row);
        Settle();
        EXPECT_EQ(window->IsButtonEnabled(CFriendListWindow::ID_TELL), c.tell);
        EXPECT_EQ(window->IsButtonEnabled(CFriendListWindow::ID_INVITE), c.invite);
        EXPECT_EQ(window->IsButtonEnabled(CFriendListWindow::ID_MAIL), c.mail);
        EXPECT_EQ(window->IsButtonEnabled(CFriendListWindow::ID_MEMO), c.memo);
        EXPECT_EQ(window->IsButtonEnabled(CFriendListWindow::ID_REMOVE), c.remove);
    }
    // Private chat with the on-line friend's name.
    SelectRow(window, 0);
    Click(window, CFriendListWindow::ID_TELL);
    EXPECT_EQ(whispers_, std::vector<std::u16string>{u"F0"});
}

TEST_F(FriendListWindowTest, LoadingFailuresShowTheirMessages)
{
    // An unanswered list times out after 10000 ms.
    ASSERT_TRUE(server_.LoadScript("on 19/1 :\n"));
    CFriendListWindow* window = OpenFriends();
    ASSERT_NE(window, nullptr);
    Tick(window, 5000, 2);
    EXPECT_FALSE(window->IsErrorShown());
    Tick(window, 1, 1);
    ASSERT_TRUE(window->IsErrorShown());
    EXPECT_EQ(std::u16string(window->GetErrorBox().GetText()), u"1176:0");
    controller_.EndCommand();
    windows_.Update();
    // A list request that cannot be sent: a holder without a socket.
    SMirroredLists unsent{nullptr};
    CFriendListWindow lonely(SCircleWindowServices{&unsent, nullptr, nullptr, &core_, &rooms_, nullptr});
    ASSERT_TRUE(lonely.Create(CDxWindowManager::GetInstance().GetRootWindow()));
    lonely.OnTimer(100);
    ASSERT_TRUE(lonely.IsErrorShown());
    EXPECT_EQ(std::u16string(lonely.GetErrorBox().GetText()), u"1139:0");
    lonely.Destroy();
}

TEST_F(FriendListWindowTest, ANameNotYetKnownShowsTheWaitTextAndCannotBeRemoved)
{
    ASSERT_TRUE(server_.LoadScript(FriendScript({{kOther, "Other"}}, false)));
    CFriendListWindow* window = OpenFriends();
    ASSERT_NE(window, nullptr);
    Load(window, 3);
    ASSERT_EQ(window->GetList().GetCount(), 1);
    const auto shown = Names(window);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], std::make_pair(std::u16string(u"831:0"), D3DCOLOR(0xFFD4D4D4)));
    EXPECT_FALSE(window->IsButtonEnabled(CFriendListWindow::ID_REMOVE));
    Click(window, CFriendListWindow::ID_REMOVE);
    EXPECT_FALSE(window->GetQuestion().HasParentOrChild());
}

TEST_F(FriendListWindowTest, InvitationsGoToTheOwnedRoomsOnly)
{
    AddRoom(3, u"Plaza", kThird, {{kThird, u"Third", 1}, {kOwnCharacter, u"Me", 0}});
    AddRoom(5, u"Deck", kOwnCharacter, {{kOwnCharacter, u"Me", 1}, {kGuest, u"Guest", 2}});
    ASSERT_TRUE(server_.LoadScript(FriendScript({{kOther, "Other"}, {kGuest, "Guest"}})));
    CFriendListWindow* window = OpenFriends();
    ASSERT_NE(window, nullptr);
    Load(window);
    ASSERT_EQ(window->GetList().GetCount(), 2);
    // One owned room: invite goes at once, no choice.
    ASSERT_TRUE(window->IsButtonEnabled(CFriendListWindow::ID_INVITE));
    Click(window, CFriendListWindow::ID_INVITE);
    EXPECT_FALSE(window->GetRoomChoice().HasParentOrChild());
    EXPECT_TRUE(Sent(11, 23, Hex32(5), "Other"));
    // The guest is already invited; in a room the player only belongs to
    // nobody can be invited.
    SelectRow(window, 1);
    Settle();
    Click(window, CFriendListWindow::ID_INVITE);
    EXPECT_EQ(Lines(), std::vector<std::u16string>{u"4521:Guest/"});
    window->PostCommand(CFriendListWindow::ID_ROOM_CHOICE, 1, 3);
    Settle();
    EXPECT_EQ(Lines(), std::vector<std::u16string>{u"4523:Guest/Plaza"});
    EXPECT_TRUE(NoneOf(11, 23));
    // A second owned room: the choice lists both owned rooms, the first
    // selected, and its OK invites into the chosen one.
    AddRoom(7, u"Hold", kOwnCharacter, {{kOwnCharacter, u"Me", 1}});
    SelectRow(window, 0);
    Settle();
    Click(window, CFriendListWindow::ID_INVITE);
    CSelectChatRoomWindow& choice = window->GetRoomChoice();
    ASSERT_TRUE(choice.HasParentOrChild());
    EXPECT_FALSE(window->IsWindowEnabled());
    ASSERT_EQ(choice.GetList().GetCount(), 2);
    EXPECT_EQ(choice.GetList().GetItemAt(0)->GetUserData(), 5u);
    EXPECT_EQ(choice.GetList().GetItemAt(1)->GetUserData(), 7u);
    EXPECT_EQ(choice.GetList().GetCurSel(), 0);
    choice.GetList().SetCurSel(1);
    Click(&choice, CSelectChatRoomWindow::ID_OK);
    EXPECT_TRUE(Sent(11, 23, Hex32(7), "Other"));
    EXPECT_FALSE(choice.HasParentOrChild());
    EXPECT_TRUE(window->IsWindowEnabled());
}

TEST_F(FriendListWindowTest, RemovingTheLastRowSelectsTheNewLastRow)
{
    ASSERT_TRUE(server_.LoadScript(FriendScript({{kOther, "A"}, {kGuest, "B"}, {kThird, "C"}})));
    CFriendListWindow* window = OpenFriends();
    ASSERT_NE(window, nullptr);
    Load(window);
    ASSERT_EQ(window->GetList().GetCount(), 3);
    SelectRow(window, 2);
    Settle();
    ASSERT_EQ(window->GetSelectedId(), kThird);
    Click(window, CFriendListWindow::ID_REMOVE);
    ASSERT_TRUE(window->GetQuestion().HasParentOrChild());
    EXPECT_EQ(std::u16string(window->GetQuestion().GetText()), u"3209:C/");
    Click(window, CFriendListWindow::ID_QUESTION, 0);
    EXPECT_TRUE(Sent(19, 7, Hex32(kThird)));
    Load(window, 1);
    ASSERT_EQ(window->GetList().GetCount(), 2);
    EXPECT_EQ(window->GetSelectedIndex(), 1);
    EXPECT_EQ(window->GetSelectedId(), kGuest);
    EXPECT_EQ(window->GetList().GetCurSel(), 1);
}

// ---- Memo -------------------------------------------------------------------------------------------

class FriendMemoTest : public FriendListWindowTest {
protected:
    // The friend list with one friend, its memo window open.
    CFriendMemoWindow* OpenMemo(const std::string& memoRule)
    {
        if (!server_.LoadScript(FriendScript({{kOther, "Other"}}) + memoRule)) return nullptr;
        list_ = OpenFriends();
        if (!list_) return nullptr;
        Load(list_);
        Click(list_, CFriendListWindow::ID_MEMO);
        CFriendMemoWindow& memo = list_->GetMemoWindow();
        return memo.HasParentOrChild() ? &memo : nullptr;
    }
    CFriendListWindow* list_ = nullptr;
};

TEST_F(FriendMemoTest, TheMemoIsAskedOncePerOpeningAndTimesOut)
{
    CFriendMemoWindow* memo = OpenMemo("on 19/10 :\n");
    ASSERT_NE(memo, nullptr);
    EXPECT_FALSE(list_->IsWindowEnabled());
    for (int i = 0; i < 5; ++i) Tick(memo, 1000, 1);
    EXPECT_TRUE(Sent(19, 10, Hex32(kOther)));
    EXPECT_TRUE(NoneOf(19, 10));
    EXPECT_EQ(memo->GetState(), CFriendMemoWindow::STATE_WAITING);
    EXPECT_FALSE(Enabled(memo, CFriendMemoWindow::ID_OK));
    EXPECT_FALSE(memo->IsErrorShown());
    Tick(memo, 5001, 1);
    ASSERT_TRUE(memo->IsErrorShown());
    EXPECT_EQ(std::u16string(memo->GetErrorBox().GetText()), u"1176:0");
    EXPECT_TRUE(NoneOf(19, 10));
}

TEST_F(FriendMemoTest, MemoLengthsAndAnUnchangedMemo)
{
    CFriendMemoWindow* memo = OpenMemo("on 19/10 : 13 0A {serial} 00 01 " + Hex32(kOther) + "{str:old}\n");
    ASSERT_NE(memo, nullptr);
    Tick(memo, 100, 2);
    ASSERT_EQ(memo->GetState(), CFriendMemoWindow::STATE_SHOWN);
    EXPECT_EQ(memo->GetEdit().GetText(), u"old");
    // Unchanged: closes without a request, the list takes input again.
    Click(memo, CFriendMemoWindow::ID_OK);
    EXPECT_FALSE(memo->HasParentOrChild());
    EXPECT_TRUE(list_->IsWindowEnabled());
    EXPECT_TRUE(NoneOf(19, 9));
    // 41 characters are too long; 40 three-byte characters (120 bytes) pass.
    Click(list_, CFriendListWindow::ID_MEMO);
    ASSERT_TRUE(memo->HasParentOrChild());
    Tick(memo, 100, 1);
    ASSERT_EQ(memo->GetState(), CFriendMemoWindow::STATE_SHOWN);
    // The edit holds 40 characters at most; the check itself refuses 41.
    EXPECT_EQ(CheckCircleText(CString(std::u16string(41, u'a').c_str()), 40, 120, 0, FALSE), 861u);
    const std::u16string kana(40, u'\u3042');
    memo->GetEdit().SetText(kana.c_str());
    Click(memo, CFriendMemoWindow::ID_OK);
    EXPECT_FALSE(memo->GetTooLong().HasParentOrChild());
    std::string utf8;
    for (int i = 0; i < 40; ++i) utf8 += "\xE3\x81\x82";
    EXPECT_TRUE(Sent(19, 9, Hex32(kOther), utf8));
    EXPECT_FALSE(memo->HasParentOrChild());
    EXPECT_EQ(lists_.friends.FindElement(kOther)->memo, CString(kana.c_str()));
}

// ---- Status and ignore list -------------------------------------------------------------------

// The ignore list (19/11, 19/12) of (id, name) entries and the status
// answer (19/21) with its two bytes and comment.
std::string StatusScript(const std::vector<std::pair<unsigned, std::string>>& ignored, unsigned flagsB, unsigned flagsA,
                         const std::string& comment, const std::string& statusVerb = "on")
{
    std::string ids = "on 19/11 : 13 0B {serial} 00 01 " + Hex8(unsigned(ignored.size()));
    std::string names = "on 19/12 : 13 0C {serial} 00 01 " + Hex8(unsigned(ignored.size()));
    for (const auto& [id, name] : ignored) {
        ids += Hex32(id);
        names += Hex32(id) + "{str:" + name + "} ";
    }
    return ids + "\n" + names + "\n" + statusVerb + " 19/21 : 13 15 {serial} 00 01 " + Hex8(flagsB) + Hex8(flagsA) +
           "{str:" + comment + "}\n";
}

class StatusSettingWindowTest : public CircleWindowTest {
protected:
    // Opens the window and loads it to the shown state; the stored comment
    // is also the own character's, as the status answer's handler leaves it.
    CStatusSettingWindow* OpenStatus(const std::string& script, const char16_t* comment = u"Ahoy")
    {
        core_.GetMyCharacter()->m_values.strComment = comment;
        if (!server_.LoadScript(script)) return nullptr;
        auto* window = OpenOwn<CStatusSettingWindow>(&CCommandController::OpenStatusSettingWindow, 30103);
        for (int i = 0; window && i < 8 && window->GetState() != CStatusSettingWindow::STATE_SHOWN; ++i)
            Tick(window, 100, 1);
        return window;
    }
    void SetComment(CStatusSettingWindow* window, const std::u16string& text)
    {
        window->GetComment().SetText(text.c_str());
    }
};

TEST_F(StatusSettingWindowTest, TheStatusIsAskedOnlyOnceEveryIgnoreNameIsKnown)
{
    ASSERT_TRUE(server_.LoadScript(StatusScript({{kOther, "Pest"}, {kGuest, "Bore"}}, 0x03, 0x02, "Ahoy")));
    auto* window = OpenOwn<CStatusSettingWindow>(&CCommandController::OpenStatusSettingWindow, 30103);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->IsButtonEnabled(CStatusSettingWindow::ID_OK));
    EXPECT_TRUE(window->IsButtonEnabled(CStatusSettingWindow::ID_CLOSE));
    for (int i = 0; i < 8 && window->GetState() != CStatusSettingWindow::STATE_SHOWN; ++i) {
        Tick(window, 100, 1);
        if (window->GetState() != CStatusSettingWindow::STATE_SHOWN) {
            EXPECT_TRUE(window->GetNetWait().HasParentOrChild());
        }
    }
    ASSERT_EQ(window->GetState(), CStatusSettingWindow::STATE_SHOWN);
    EXPECT_FALSE(window->GetNetWait().HasParentOrChild());
    // The list, the names, and only then the status.
    std::vector<int> order;
    for (const auto& m : server_.Messages())
        if (m.size() >= 2 && m[0] == 19) order.push_back(m[1]);
    EXPECT_EQ(order, (std::vector<int>{11, 12, 21}));
    // The answer shows: bits B 0x03, bits A 0x02, no choice bit.
    for (int id : {12040, 12041, 12050}) EXPECT_TRUE(window->IsChecked(id)) << id;
    for (int id : {12042, 12043, 12044, 12049}) EXPECT_FALSE(window->IsChecked(id)) << id;
    EXPECT_EQ(window->GetChoice(), 12030);
    EXPECT_EQ(window->GetComment().GetText(), u"Ahoy");
    ASSERT_EQ(window->GetIgnoreList().GetCount(), 2);
    EXPECT_EQ(std::u16string(window->GetIgnoreList().GetText(0)), u"Pest");
    EXPECT_EQ(window->GetIgnoreList().GetCurSel(), 0);
    for (int id : {CStatusSettingWindow::ID_OK, CStatusSettingWindow::ID_ADD, CStatusSettingWindow::ID_REMOVE})
        EXPECT_TRUE(window->IsButtonEnabled(id)) << id;
}

TEST_F(StatusSettingWindowTest, CommentsAreCheckedBeforeAnythingIsSent)
{
    CStatusSettingWindow* window = OpenStatus(StatusScript({}, 0, 0, "Ahoy"));
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->GetState(), CStatusSettingWindow::STATE_SHOWN);
    // Twenty characters of the interface font fill the 160 pixels.
    const std::u16string fits(20, u'i');
    RECT r{};
    GetFontManager().MeasureText(fits.c_str(), &r, 0, -1, -1);
    ASSERT_EQ(r.right - r.left, 160);
    const struct {
        std::u16string comment;
        std::u16string message;
    } refused[] = {
        {fits + u"i", u"861:0"},               // wider than 160 pixels
        {std::u16string(25, u'i'), u"861:0"},  // 25 characters
    };
    for (const auto& c : refused) {
        SetComment(window, c.comment);
        Click(window, CStatusSettingWindow::ID_OK);
        ASSERT_TRUE(window->GetMessageBox().HasParentOrChild());
        EXPECT_EQ(std::u16string(window->GetMessageBox().GetText()), c.message);
        EXPECT_FALSE(window->IsWindowEnabled());
        Click(window, CStatusSettingWindow::ID_MESSAGE, 0);
        EXPECT_FALSE(window->GetMessageBox().HasParentOrChild());
        EXPECT_TRUE(window->IsWindowEnabled());
    }
    // The limits apart from the font: 24 three-byte characters are 72
    // bytes and pass, 25 characters do not.
    const struct {
        std::u16string text;
        DWORD expected;
    } limits[] = {{std::u16string(24, u'\u3042'), 0},
                  {std::u16string(25, u'a'), 861},
                  {std::u16string(23, u'\u3042') + u"ab", 861}};
    for (const auto& l : limits) EXPECT_EQ(CheckCircleText(CString(l.text.c_str()), 24, 72, 0, TRUE), l.expected);
    // A line break makes it taller than a line; a listed word is refused
    // in a comment but not in a name.
    EXPECT_EQ(CheckCircleText(CString(u"a\nb"), 24, 72, 160, TRUE), 862u);
    const auto words = datagen::MakeWordList({u"SHARK"}, 8, 4);
    ASSERT_TRUE(dataContext_.GetBadWordChecker().LoadFromMemory(words.first.data(), DWORD(words.first.size()),
                                                                words.second.data(), DWORD(words.second.size())));
    SetComment(window, u"SHARK");
    Click(window, CStatusSettingWindow::ID_OK);
    ASSERT_TRUE(window->GetMessageBox().HasParentOrChild());
    EXPECT_EQ(std::u16string(window->GetMessageBox().GetText()), u"862:0");
    Click(window, CStatusSettingWindow::ID_MESSAGE, 0);
    EXPECT_EQ(CheckCircleText(CString(u"SHARK"), INT_MAX, 60, 160, FALSE), 0u);
    EXPECT_TRUE(NoneOf(19, 22));
    // A comment that fits goes out with the status as read back.
    SetComment(window, fits);
    Click(window, CStatusSettingWindow::ID_OK);
    EXPECT_TRUE(Sent(19, 22, "00 00", std::string(20, 'i')));
    EXPECT_FALSE(controller_.IsCommandActive());
}

TEST_F(StatusSettingWindowTest, WhatIsSentIsWhatTheControlsReadBack)
{
    const struct {
        unsigned storedB;
        int choice;
        bool sends;
        std::string sent;
    } cases[] = {
        {0x05, 12030, false, ""},
        {0x85, 12032, false, ""},
        {0x21, 12030, true, "01 00"},  // 0x20 has no control
        {0xC1, 12031, true, "41 00"},  // both choice bits: the first one
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.storedB);
        CStatusSettingWindow* window = OpenStatus(StatusScript({}, c.storedB, 0, "Ahoy", "once"));
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(window->GetState(), CStatusSettingWindow::STATE_SHOWN);
        EXPECT_EQ(window->GetChoice(), c.choice);
        Click(window, CStatusSettingWindow::ID_OK);
        EXPECT_EQ(controller_.FindWindow(30103), nullptr);
        if (c.sends)
            EXPECT_TRUE(Sent(19, 22, c.sent, "Ahoy"));
        else
            EXPECT_TRUE(NoneOf(19, 22));
        controller_.EndCommand();
        windows_.Update();
    }
}

TEST_F(StatusSettingWindowTest, NamesAreMeasuredButNotCheckedForWords)
{
    CStatusSettingWindow* window =
        OpenStatus(StatusScript({}, 0, 0, "Ahoy") + "on 19/13 : 13 0D {serial} F6 F7 00 00 00 00 {str:Pest} 00\n");
    ASSERT_NE(window, nullptr);
    Click(window, CStatusSettingWindow::ID_ADD);
    CIgnoreNameWindow& names = window->GetNameWindow();
    ASSERT_TRUE(names.HasParentOrChild());
    EXPECT_FALSE(window->IsWindowEnabled());
    EXPECT_FALSE(Enabled(&names, CIgnoreNameWindow::ID_OK));
    // 61 bytes are too long.
    names.GetEdit().SetText(std::u16string(61, u'i').c_str());
    Click(&names, CIgnoreNameWindow::ID_EDIT, CRyEditBox::CODE_CHANGED);
    EXPECT_TRUE(Enabled(&names, CIgnoreNameWindow::ID_OK));
    Click(&names, CIgnoreNameWindow::ID_OK);
    ASSERT_TRUE(names.GetMessageBox().HasParentOrChild());
    EXPECT_EQ(std::u16string(names.GetMessageBox().GetText()), u"861:0");
    Click(&names, CIgnoreNameWindow::ID_MESSAGE, 0);
    EXPECT_TRUE(NoneOf(19, 13));
    // A name is sent as typed; the refusal -2313 reaches the chat log.
    names.GetEdit().SetText(u"Pest");
    Click(&names, CIgnoreNameWindow::ID_EDIT, CRyEditBox::CODE_ENTER);
    Settle();
    EXPECT_FALSE(names.HasParentOrChild());
    EXPECT_TRUE(window->IsWindowEnabled());
    EXPECT_TRUE(Sent(19, 13, "", "Pest"));
    ASSERT_TRUE(PollUntil([&] {
        GetAffairStack().ProcessAffairs();
        return !lines_.lines.empty();
    }));
    EXPECT_EQ(lines_.lines, std::vector<std::u16string>{u"3226:Pest/"});
}

TEST_F(StatusSettingWindowTest, RemovingTheSelectedLastRowSelectsTheNewLastRow)
{
    CStatusSettingWindow* window =
        OpenStatus(StatusScript({{kOther, "A"}, {kGuest, "B"}, {kThird, "C"}}, 0, 0, "Ahoy") +
                   "on 19/14 : 13 0E {serial} 00 01 " + Hex32(kThird) + "\n");
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->GetIgnoreList().GetCount(), 3);
    window->GetIgnoreList().SetCurSel(2);
    Click(window, CStatusSettingWindow::ID_REMOVE);
    ASSERT_TRUE(window->GetQuestion().HasParentOrChild());
    EXPECT_EQ(std::u16string(window->GetQuestion().GetText()), u"3213:C/");
    Click(window, CStatusSettingWindow::ID_QUESTION, 0);
    EXPECT_FALSE(window->GetQuestion().HasParentOrChild());
    EXPECT_TRUE(Sent(19, 14, Hex32(kThird)));
    ASSERT_TRUE(PollUntil([&] {
        Tick(window, 100, 1);
        return window->GetIgnoreList().GetCount() == 2;
    }));
    EXPECT_EQ(window->GetIgnoreList().GetCurSel(), 1);
    EXPECT_EQ(std::u16string(window->GetIgnoreList().GetText(1)), u"B");
}

}  // namespace

namespace {

// Real pixels: the on-line friend's name above in white, the off-line
// friend's below in grey. RYO_PIXEL_DIR keeps the frame as a PNG.
using FriendPixelsTest = draw2dtest::OnOpenGL<FriendListWindowTest>;

TEST_F(FriendPixelsTest, OnLineNamesAreWhiteAndOffLineNamesGrey)
{
    ASSERT_TRUE(server_.LoadScript(FriendScript({{kOther, "WWWW"}, {kGuest, "WWWW", false}})));
    CFriendListWindow* window = OpenFriends();
    ASSERT_NE(window, nullptr);
    Load(window);
    ASSERT_EQ(window->GetList().GetCount(), 2);
    const d3d9test::Pixels frame = DrawWindowFrames(2, "circle_friend_names");
    RECT list{};
    window->GetList().GetWindowRect(&list);
    ASSERT_GE(list.left, 0);
    ASSERT_LE(list.left + 134, LONG(frame.width));
    ASSERT_LE(list.top + 48, LONG(frame.height));
    // The name column: white and grey glyph pixels, and where they lie.
    int white = 0, grey = 0;
    long whiteY = 0, greyY = 0;
    for (LONG y = list.top; y < list.top + 48; ++y)
        for (LONG x = list.left + 94; x < list.left + 94 + 40; ++x) {
            const D3DCOLOR c = frame.at(static_cast<UINT>(x), static_cast<UINT>(y));
            const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
            if (r > 235 && g > 235 && b > 235) {
                ++white;
                whiteY += y;
            } else if (std::abs(r - 0xA6) < 12 && std::abs(g - 0xA6) < 12 && std::abs(b - 0xA6) < 12) {
                ++grey;
                greyY += y;
            }
        }
    ASSERT_GT(white, 10);
    ASSERT_GT(grey, 10);
    EXPECT_LT(whiteY / white + 8, greyY / grey);
}

}  // namespace
