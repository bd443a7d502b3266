// The own company's windows: the roster with its officers' tools (layoff,
// sub-leaders, leader), founding, the change of flag and description, the
// applicants and the care desk with its notice, opened through the command
// controller against the test game server's scripted company answers.
#include "windows/social/companyoffice.h"

#include <gtest/gtest.h>

#include "company_fixture.h"
#include "draw2d/drawmanagers.h"
#include "game/model/charainfo.h"
#include "hud/tips/texttips.h"
#include "hud/tips/worldtips.h"
#include "ui/dxbutton.h"

namespace {

using companytest::CompanyWindowTest;
using companytest::Hex32;
using companytest::MemberListScript;
using companytest::SMember;
using uitest::kFacilityCharacter;
using uitest::kOwnCharacter;

// Hex32 writes these ids as four bytes, so kSub1 appears on the wire as "01 00 00 03 ". Rows,
// answers and requests are matched by id alone, so the ids must differ from each other and from
// kOwnCharacter.
constexpr unsigned kSub1 = 0x01000003;
constexpr unsigned kSub2 = 0x01000004;
constexpr unsigned kMember = 0x01000005;

// OpenOfficer opens a window through the controller, SelectMember moves its selection as a click
// on a row would, and SendsCommand checks a command's arrival at the test server. The lists, the
// socket and the routing come from the base rig.
class CompanyOfficeTest : public CompanyWindowTest {
protected:
    // The controller's opening method comes as a member pointer, so one helper serves each
    // officer's window. The result is null when the opening fails or when no window of class W has
    // the id, so callers check it before use.
    template <class W>
    W* OpenOfficer(int (CCommandController::*opener)(const SCommandTarget&, int, std::any,
                                                     CCommandController::WindowValues),
                   int code, int id, std::any record = {})
    {
        if (!Open(opener, code, std::move(record))) return nullptr;
        return Window<W>(id);
    }
    // Sets the selection in the list and then posts the list's select code, so that the window
    // updates its buttons for the new row. The closing assertion catches an id that is not in the
    // list, but a fatal failure here returns from this helper and not from the calling test.
    void SelectMember(CCompanyMemberWindow* window, unsigned id)
    {
        const auto& rows = window->GetList().GetElements();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].id == id) window->GetList().SetCurSel(int(i));
        Click(window, CCompanyMemberWindow::ID_LIST, CListBaseChild::CODE_SELECT);
        ASSERT_EQ(window->GetSelectedId(), id);
    }
    // Whether a category-17 request of the command code reaches the server.
    bool SendsCommand(int code)
    {
        // Searches the server's whole message log from the start on each poll and leaves the taken
        // position alone. A request taken earlier still counts, so a true result tells something
        // new just for a code the test has not sent before.
        return PollUntil([&] {
            sock_.Flush();
            for (const auto& m : server_.Messages())
                if (m.size() > 2 && m[0] == 17 && testserver::CommandCode(m) == code) return true;
            return false;
        });
    }
};

// Other tests count on this mix. Two members of rank 2 leave no room for another sub-leader, three
// of the four are online, and Two is a sub-leader off line. MemberListScript sends the rank 1 id
// as the leader and both rank 2 ids as sub-leaders, while Deck appears just among the members.
const std::vector<SMember> kRoster = {
    {kOwnCharacter, 1, true, "Me"},
    {kSub1, 2, true, "Sub"},
    {kSub2, 2, false, "Two"},
    {kMember, 3, true, "Deck"},
};

TEST_F(CompanyOfficeTest, MemberWindowButtonsFollowTheRosterAndTheOwnRank)
{
    struct Case {
        const char* name;
        std::vector<SMember> members;
        bool mail, companyMail;
    };
    // Mail needs someone else in the company, and company mail also needs the rank for it: the
    // leader alone has neither, the leader of four has both, and a plain member beside his leader
    // has mail alone.
    const Case cases[] = {
        {"alone", {{kOwnCharacter, 1, true, "Me"}}, false, false},
        {"leader with members", kRoster, true, true},
        {"a plain member", {{kSub1, 1, true, "Boss"}, {kOwnCharacter, 3, true, "Me"}}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each opening fetches the list again and takes the next answers.
        lists_.members.Reset();
        // Rules of the verb "once" serve a single fetch, so the answers of one case are used up
        // before the next case loads its own.
        ASSERT_TRUE(server_.LoadScript(MemberListScript(c.members, 30, 0, "once")));
        auto* window = OpenOfficer<CCompanyMemberWindow>(&CCommandController::OpenCompanyMemberWindow, 44, 30074);
        ASSERT_NE(window, nullptr);
        // The roster arrives in three answers: 20/4 with the ids, 20/5 with the names and 20/6
        // with the details. Each tick runs the timer and then polls the socket, so four of them
        // leave time for the later requests to go out and be answered.
        Tick(window, 100, 4);
        ASSERT_EQ(window->GetList().GetCount(), int(c.members.size()));
        EXPECT_EQ(Enabled(window, CCompanyMemberWindow::ID_MAIL), c.mail);
        EXPECT_EQ(Enabled(window, CCompanyMemberWindow::ID_COMPANY_MAIL), c.companyMail);
        CDxWindow* companyMail = window->GetDlgItem(CCompanyMemberWindow::ID_COMPANY_MAIL);
        ASSERT_NE(companyMail, nullptr);
        // A button the rank does not allow has to be hidden as well as disabled, hence the second
        // check on the same control.
        EXPECT_EQ(companyMail->IsWindowVisible() != 0, c.companyMail);
        // Closes this case's window before the next one opens under the same id 30074.
        controller_.EndCommand();
        windows_.Update();
    }
}

TEST_F(CompanyOfficeTest, RowsShowNamesByRankAndStateAndFlagsOfOnlineMembers)
{
    ASSERT_TRUE(server_.LoadScript(MemberListScript(kRoster)));
    auto* window = OpenOfficer<CCompanyMemberWindow>(&CCommandController::OpenCompanyMemberWindow, 44, 30074);
    ASSERT_NE(window, nullptr);
    Tick(window, 100, 4);
    // Keyed by the drawn text, so the check does not depend on the row order. A name that was
    // never drawn reads as colour 0 below and fails the comparison.
    std::map<std::u16string, D3DCOLOR> colours;
    std::vector<int> graphics;
    for (const auto& d : uitest::ReadDrawList(window->GetList().GetItemList())) {
        if (!d.text.empty() && d.user == 0 && d.id == COMPANY_FLAG_HELP) colours[d.text] = d.colour;
        if (d.graphic >= 0) graphics.push_back(d.graphic);
    }
    // The colour depends on both rank and state: Sub and Two are both sub-leaders, but Two is off
    // line and gets the darker tone. The top byte FF is the alpha.
    EXPECT_EQ(colours[u"Me"], 0xFF80FFFFu);
    EXPECT_EQ(colours[u"Sub"], 0xFFF2F279u);
    EXPECT_EQ(colours[u"Two"], 0xFF808040u);
    EXPECT_EQ(colours[u"Deck"], 0xFFFFFFFFu);
    // The offline member shows only the offline status graphic; each
    // online one its status (B bit 0 clear, so 131269), rank, flags
    // 273 and 274 (A 0x03), 277 to 279 (B 0x0E) and the level icons.
    EXPECT_EQ(std::count(graphics.begin(), graphics.end(), 131270), 1);
    EXPECT_EQ(std::count(graphics.begin(), graphics.end(), 131269), 3);
    // The script gives each member the same detail bytes, so the count of 3 comes from the online
    // state alone: four members less the offline Two. 0x0E is binary 1110, which sets bits 1 to 3
    // and leaves bit 0 clear.
    for (int flag : {273, 274, 277, 278, 279, 111, 112, 113, 611})
        EXPECT_EQ(std::count(graphics.begin(), graphics.end(), flag), 3) << flag;
    // The applicants' answers share the window id but not the class.
    EXPECT_EQ(controller_.DeliverCompanyApply({}), 0);

    // Before any detail: text 831 for an unnamed member in the third colour.
    CCompanyMemberElement unnamed;
    unnamed.rank = 2;
    EXPECT_EQ(GetPersonNameColour(2, unnamed), 0xFFBFBF60u);
    CCompanyApplyElement applicant;
    // With both loaded flags set the online state counts, and state 0 gives the offline grey. The
    // element above has neither flag set by the test and so gets the colour for details not yet
    // known.
    applicant.flags = LIST_INFO_LOADED | LIST_DETAIL_LOADED;
    applicant.onlineState = 0;
    EXPECT_EQ(GetPersonNameColour(3, applicant), 0xFFA6A6A6u);
}

TEST_F(CompanyOfficeTest, RowsOfOnlinePeopleOpenThePlayerTipAndAnOfflineApplicantItsComment)
{
    ASSERT_TRUE(server_.LoadScript(MemberListScript(kRoster)));
    auto* window = OpenOfficer<CCompanyMemberWindow>(&CCommandController::OpenCompanyMemberWindow, 44, 30074);
    ASSERT_NE(window, nullptr);
    Tick(window, 100, 4);
    CListCompanyMember& list = window->GetList();
    // Finds the row by id, so the test does not depend on how the list sorts its members. It
    // returns null for an id that is not listed.
    const auto rowOf = [&](unsigned id) -> CSelectListItem* {
        for (int i = 0; i < list.GetCount(); ++i)
            if (list.ElementAt(i)->id == id) return list.GetItemAt(i);
        return nullptr;
    };
    ASSERT_NE(rowOf(kSub1), nullptr);
    list.OnHoverItem(rowOf(kSub1));
    // The cast checks the kind of tip as well as its presence: it gives null both when no tip is
    // open and when the open one is of another kind.
    const auto* player = dynamic_cast<const CDetailInfoOf<SPlayersTipData>*>(tips_.GetTip());
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(std::u16string(player->GetData().name.GetString()) == u"Sub");
    // The rank value the detail carries.
    EXPECT_EQ(player->GetData().nation, 2);
    // An offline member has no tip; the one shown closes.
    list.OnHoverItem(rowOf(kSub2));
    EXPECT_EQ(tips_.GetTip(), nullptr);
    list.OnHoverItem(rowOf(kMember));
    ASSERT_NE(tips_.GetTip(), nullptr);
    list.OnHoverItem(nullptr);
    EXPECT_EQ(tips_.GetTip(), nullptr);

    // An applicant off line shows the comment; without one, nothing.
    DWORD owner = 0;
    CCompanyApplyElement applicant;
    applicant.id = kMember;
    applicant.flags = LIST_INFO_LOADED | LIST_DETAIL_LOADED;
    applicant.onlineState = 0;
    applicant.detailText = u"Let me aboard";
    // The row passed belongs to the own character, who is online, yet the comment tip appears. The
    // tip follows the element handed in, here an applicant off line, and not the member shown in
    // that row.
    ShowPersonRowTip(&applicant, TRUE, rowOf(kOwnCharacter), owner);
    const auto* comment = dynamic_cast<const CDetailInfoOf<STextTipData>*>(tips_.GetTip());
    ASSERT_NE(comment, nullptr);
    EXPECT_TRUE(std::u16string(comment->GetData().text.GetString()) == u"Let me aboard");
    applicant.detailText = CString();
    ShowPersonRowTip(&applicant, TRUE, rowOf(kOwnCharacter), owner);
    EXPECT_EQ(tips_.GetTip(), nullptr);
    // A member off line never shows a comment.
    applicant.detailText = u"Let me aboard";
    ShowPersonRowTip(&applicant, FALSE, rowOf(kOwnCharacter), owner);
    EXPECT_EQ(tips_.GetTip(), nullptr);
}

TEST_F(CompanyOfficeTest, TheCursorWaitsWhileAnOfficersRequestIsPending)
{
    ASSERT_TRUE(server_.LoadScript(MemberListScript(kRoster)));
    auto* window = OpenOfficer<CCompanyMemberWindow>(&CCommandController::OpenCompanyMemberWindow, 44, 30074);
    ASSERT_NE(window, nullptr);
    Tick(window, 100, 4);
    dir_.Write("0010/0000/00000001.bin", datagen::MakeGeneratedCursorFile());
    ASSERT_TRUE(GetCursorManager().LoadCursors(device_));
    // Cursor kind 5 is expected below, so the generated file has to hold at least six cursors.
    ASSERT_GT(GetCursorManager().GetCursorCount(), 5);
    GetCursorManager().SetCursorKind(0);
    Tick(window, 100);
    EXPECT_EQ(GetCursorManager().GetCursorKind(), 0);
    // The pending state is set directly, without a click and without a scripted answer that could
    // end it. The next timer tick sees it and changes the cursor from kind 0 to 5.
    window->BeginRequest(7);
    Tick(window, 100);
    EXPECT_EQ(GetCursorManager().GetCursorKind(), 5);
    window->EndRequest(TRUE);
    // The cursor is put back by hand. The tick that follows then proves that the window no longer
    // sets kind 5 once the request has ended.
    GetCursorManager().SetCursorKind(0);
    Tick(window, 100);
    EXPECT_EQ(GetCursorManager().GetCursorKind(), 0);
    GetCursorManager().ReleaseCursors();
}

TEST_F(CompanyOfficeTest, LayoffButtonsAndAnswers)
{
    // The "once" rules come before the "on" rules of the same request, so the first dismissal is
    // refused and the second accepted, while the first rank change succeeds and the second fails.
    // The 16-bit result FF FF is -1 and 00 01 is 1. The answers start with category and subtype in
    // hex: 14 0C is 20/12 and 14 13 is 20/19.
    ASSERT_TRUE(server_.LoadScript(MemberListScript(kRoster) + "once 20/12 : 14 0C {serial} FF FF " + Hex32(kMember) +
                                   "\n" + "on 20/12 : 14 0C {serial} 00 01 " + Hex32(kMember) + "\n" +
                                   "once 20/19 : 14 13 {serial} 00 01 " + Hex32(kSub1) + "\n" +
                                   "on 20/19 : 14 13 {serial} FF FF " + Hex32(kSub2) + "\n"));
    auto* window = OpenOfficer<CCompanyLayoffWindow>(&CCommandController::OpenCompanyLayoffWindow, 49, 30075);
    ASSERT_NE(window, nullptr);
    Tick(window, 100, 4);
    // Own row: no dismissal; with two sub-leaders no third one.
    SelectMember(window, kOwnCharacter);
    EXPECT_FALSE(Enabled(window, CCompanyLayoffWindow::ID_DISMISS));
    SelectMember(window, kMember);
    EXPECT_TRUE(Enabled(window, CCompanyLayoffWindow::ID_DISMISS));
    EXPECT_FALSE(Enabled(window, CCompanyLayoffWindow::ID_ADD_SUB_LEADER));
    EXPECT_FALSE(Enabled(window, CCompanyLayoffWindow::ID_REMOVE_SUB_LEADER));
    // Drops the requests sent while the roster was loading, so that the next check starts with
    // those caused by the clicks below.
    TakeRequests(0);

    // A refused dismissal keeps the member and shows 1139; an accepted one
    // removes it.
    for (bool accepted : {false, true}) {
        SCOPED_TRACE(accepted);
        Click(window, CCompanyLayoffWindow::ID_DISMISS);
        ASSERT_TRUE(window->GetQuestion().HasParentOrChild());
        EXPECT_TRUE(Shows(window->GetQuestion(), 4218));
        Click(window, CCompanyLayoffWindow::ID_ASK_DISMISS, 0);
        // The body is the facility character's id followed by the member's. Hex32 ends with a
        // space, "01 00 00 05 ", but the received hex does not, so the last id is cut from 12 to
        // 11 characters.
        EXPECT_EQ(Request(20, 12), Hex32(kFacilityCharacter) + Hex32(kMember).substr(0, 11));
        Tick(window, 100);
        EXPECT_EQ(lists_.members.FindElement(kMember) != nullptr, !accepted);
        EXPECT_EQ(window->IsErrorShown() != 0, !accepted);
        if (!accepted) {
            EXPECT_TRUE(Shows(window->GetErrorBox(), 1139));
            // Removes the error box and enables the window again by hand, so that the second round
            // can click the dismiss button.
            window->GetErrorBox().Destroy();
            window->EnableWindow(1);
        }
    }
    EXPECT_EQ(window->GetList().GetCount(), 3);

    // Lowering a sub-leader: rank 3 after result 1; a failed rank answer
    // closes the window and runs the company command again.
    SelectMember(window, kSub1);
    ASSERT_TRUE(Enabled(window, CCompanyLayoffWindow::ID_REMOVE_SUB_LEADER));
    Click(window, CCompanyLayoffWindow::ID_REMOVE_SUB_LEADER);
    EXPECT_TRUE(Shows(window->GetQuestion(), 4222));
    Click(window, CCompanyLayoffWindow::ID_ASK_REMOVE, 0);
    Tick(window, 100);
    EXPECT_EQ(lists_.members.FindElement(kSub1)->rank, 3u);
    SelectMember(window, kSub2);
    Click(window, CCompanyLayoffWindow::ID_REMOVE_SUB_LEADER);
    Click(window, CCompanyLayoffWindow::ID_ASK_REMOVE, 0);
    TakeRequests(0);
    // This has to stay a single tick. The failed answer closes the window while the socket is
    // polled, and a further round would call the timer through a pointer to a window that is gone.
    Tick(window, 100);
    EXPECT_EQ(Window<CCompanyLayoffWindow>(30075), nullptr);
    EXPECT_TRUE(SendsCommand(103));
}

TEST_F(CompanyOfficeTest, LeaderDoubleClickSendsAtOnce)
{
    ASSERT_TRUE(
        server_.LoadScript(MemberListScript(kRoster) + "on 20/13 : 14 0D {serial} FF FF " + Hex32(kSub1) + "\n"));
    auto* window = OpenOfficer<CCompanyLeaderWindow>(&CCommandController::OpenCompanyLeaderWindow, 50, 30076);
    ASSERT_NE(window, nullptr);
    Tick(window, 100, 4);
    SelectMember(window, kOwnCharacter);
    EXPECT_FALSE(Enabled(window, CCompanyLeaderWindow::ID_MAKE_LEADER));
    SelectMember(window, kSub1);
    ASSERT_TRUE(Enabled(window, CCompanyLeaderWindow::ID_MAKE_LEADER));
    TakeRequests(0);
    // Unlike the dismissal, the double click asks no question first: the request is expected
    // without any confirming click.
    Click(window, CCompanyMemberWindow::ID_LIST, CListBaseChild::CODE_DOUBLE_CLICK);
    EXPECT_EQ(Request(20, 13), Hex32(kFacilityCharacter) + Hex32(kSub1).substr(0, 11));
    // The server refuses: not a success, the error box shows 1139.
    Tick(window, 100);
    // A refused change of leader leaves the window open with an error box, in contrast to the
    // failed rank answer in the layoff window, which closes it.
    ASSERT_EQ(Window<CCompanyLeaderWindow>(30076), window);
    EXPECT_TRUE(Shows(window->GetErrorBox(), 1139));
}

TEST(CompanyFounding, NamesAndDescriptionsAreChecked)
{
    // CheckFounding receives just the two texts, so it has to reach the word lists through the
    // data context. The context with both lists loaded therefore has to live until the last case
    // has run.
    CDataContext context;
    CFontManager fonts;
    const auto words = datagen::MakeWordList({u"SHARK"}, 8, 4);
    const auto names = datagen::MakeWordList({u"KRAKEN"}, 8, 4);
    ASSERT_TRUE(context.GetBadWordChecker().LoadFromMemory(words.first.data(), DWORD(words.first.size()),
                                                           words.second.data(), DWORD(words.second.size())));
    ASSERT_TRUE(context.GetBadNameChecker().LoadFromMemory(names.first.data(), DWORD(names.first.size()),
                                                           names.second.data(), DWORD(names.second.size())));
    // 23 three-byte characters and a four-byte one: 24 characters need 73
    // bytes (a surrogate pair counts as two units).
    std::u16string wide73(23, u'\u2009');
    wide73 += u"\U0001F600";
    struct Case {
        const char* name;
        std::u16string companyName, description;
        DWORD expected;
    };
    // The result is 0 for accepted texts, 4225 for a name that is too long, 861 for a description
    // that is too long and 862 for a listed word or name. At the description's limit, 40
    // characters of three bytes make 120 bytes and pass, while one more "a" makes 121 bytes and 41
    // characters and fails.
    const Case cases[] = {
        {"valid", u"Sea Wolves", u"We sail", 0},
        {"73 bytes", wide73, u"", 4225},
        {"25 characters", std::u16string(25, u'a'), u"", 4225},
        {"a listed name", u"KRAKEN", u"", 862},
        {"a listed word", u"SHARK", u"", 862},
        {"description of 41 characters", u"Crew", std::u16string(41, u'a'), 861},
        {"description of 121 bytes", u"Crew", std::u16string(40, u'\u3042') + u"a", 861},
        {"description of 120 bytes", u"Crew", std::u16string(40, u'\u3042'), 0},
        {"description with a listed word", u"Crew", u"SHARK", 862},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CCompanyCreateWindow::CheckFounding(CString(c.companyName.c_str()), CString(c.description.c_str())),
                  c.expected)
            << c.name;
}

TEST_F(CompanyOfficeTest, FoundingSendsBothTextsAndRemembersThem)
{
    // One less than the cost of 1000 below, the closest case in which the cost has to be drawn as
    // too high.
    SetPurse(999);
    // The cost travels in a std::any, which gives a value back just as the exact type stored. The
    // LONGLONG cast is therefore needed; a plain int would not be read as the cost.
    auto* window =
        OpenOfficer<CCompanyCreateWindow>(&CCommandController::OpenCompanyCreateWindow, 43, 30067, LONGLONG(1000));
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(Enabled(window, CCompanyCreateWindow::ID_OK));
    // The cost one above the gold carried turns red.
    bool red = false;
    for (const auto& d : uitest::ReadDrawList(window->GetDrawLink(CRyBaseWindow::LIST_CLIENT)))
        red = red || (d.id == 0x40000000u && d.colour == CCompanyCreateWindow::kShort);
    EXPECT_TRUE(red);
    window->GetNameEdit().SetText(u"Crew");
    window->GetTextEdit().SetText(u"Desc");
    Click(window, CCompanyCreateWindow::ID_NAME, CRyEditBox::CODE_CHANGED);
    // OK is enabled although 999 is less than the cost of 1000. The missing gold changes the
    // colour of the cost, but the window still lets the request go out.
    ASSERT_TRUE(Enabled(window, CCompanyCreateWindow::ID_OK));
    Click(window, CCompanyCreateWindow::ID_OK);
    ASSERT_TRUE(window->GetQuestion().HasParentOrChild());
    const auto asked = uitest::DrawnMessages(window->GetQuestion().GetDrawLink(CRyBaseWindow::LIST_CLIENT), 4215);
    ASSERT_EQ(asked.size(), 1u);
    // The message table's template prints the id and three values, so 1000 in the first place
    // shows that the cost was passed to the question.
    EXPECT_EQ(asked[0].text, u"4215:1000/0/0");
    TakeRequests(0);
    Click(window, CCompanyCreateWindow::ID_QUESTION, 0);
    // The window closes as soon as the question is confirmed with code 0, without waiting for an
    // answer from the server.
    EXPECT_EQ(Window<CCompanyCreateWindow>(30067), nullptr);
    const auto sent = TakeRequests(1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(testserver::CommandCode(sent[0]), 43);
    const std::string hex = testsupport::ToHex(sent[0]);
    // These are the bytes of "Crew", and those on the next line are "Desc". Searching inside the
    // message leaves the layout around the texts out of the test.
    EXPECT_NE(hex.find("43 72 65 77"), std::string::npos);
    EXPECT_NE(hex.find("44 65 73 63"), std::string::npos);
    // The next opening starts with the last texts.
    window = OpenOfficer<CCompanyCreateWindow>(&CCommandController::OpenCompanyCreateWindow, 43, 30067, LONGLONG(10));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetNameEdit().GetText(), u"Crew");
    EXPECT_EQ(window->GetTextEdit().GetText(), u"Desc");
    // The remembered texts alone enable OK, with no change notice posted, whereas the first
    // opening started with the button disabled.
    EXPECT_TRUE(Enabled(window, CCompanyCreateWindow::ID_OK));
}

// Value 0 is the open flag and text 1 the description that the edit starts with. The numbering
// belongs to this window: the care desk's data below uses the same places for other things.
CCompanyDetailData ChangeData(LONG openFlag)
{
    CCompanyDetailData data;
    data.SetValue(0, openFlag);
    data.SetValue(1, 4);
    data.SetValue(2, 6);
    data.SetText(0, u"Crew");
    data.SetText(1, u"Old");
    return data;
}

TEST_F(CompanyOfficeTest, ChangeWaitsForAChangeAndARefusalIsNoSuccess)
{
    ASSERT_TRUE(server_.LoadScript("on 20/14 : 14 0E {serial} FF FF 00\n"));
    auto* window =
        OpenOfficer<CCompanyChangeWindow>(&CCommandController::OpenCompanyChangeWindow, 47, 30068, ChangeData(1));
    ASSERT_NE(window, nullptr);
    // An open company, flag 1, starts with the box unchecked, because checking it means closing.
    EXPECT_FALSE(window->IsChecked());
    EXPECT_FALSE(Enabled(window, CCompanyChangeWindow::ID_OK));
    window->GetTextEdit().SetText(u"New");
    Click(window, CCompanyChangeWindow::ID_TEXT);
    EXPECT_TRUE(Enabled(window, CCompanyChangeWindow::ID_OK));
    window->GetTextEdit().SetText(u"Old");
    Click(window, CCompanyChangeWindow::ID_TEXT);
    // The button compares the text with the one the window opened with. Typing the old text again
    // counts as no change, even after an edit in between.
    EXPECT_FALSE(Enabled(window, CCompanyChangeWindow::ID_OK));
    // Closing the company: the box checked (as a click on it does).
    auto* box = dynamic_cast<CDxButton*>(window->GetDlgItem(CCompanyChangeWindow::ID_OPEN));
    ASSERT_NE(box, nullptr);
    box->SetCheck(1);
    Click(window, CCompanyChangeWindow::ID_OPEN);
    ASSERT_TRUE(window->IsChecked());
    ASSERT_TRUE(Enabled(window, CCompanyChangeWindow::ID_OK));
    TakeRequests(0);
    Click(window, CCompanyChangeWindow::ID_OK);
    // After the id come the flag 00 for closed, the length 03 and the bytes of "Old". The
    // description is sent along even though just the box was changed.
    EXPECT_EQ(Request(20, 14), Hex32(kFacilityCharacter) + "00 03 4F 6C 64");
    Tick(window, 100);
    ASSERT_EQ(Window<CCompanyChangeWindow>(30068), window);
    EXPECT_TRUE(Shows(window->GetErrorBox(), 1139));
}

TEST_F(CompanyOfficeTest, ApplicantsAreAcceptedUpToTheLimitAndRefusedAlways)
{
    // Two applicants to a company of 29 of 30; each permit is answered with
    // its applicant and flag.
    const std::string script = "on 20/7 : 14 07 {serial} 00 01 02 " + Hex32(kSub1) + Hex32(kMember) + "1D 1E\n" +
                               "on 20/8 : 14 08 {serial} 00 01 02 " + Hex32(kSub1) + "{str:Ann} " + Hex32(kMember) +
                               "{str:Bo}\n" + "on 20/9 : 14 09 {serial} 00 01 02 " + Hex32(kSub1) +
                               "{str:Ann} 01 02 00 00 00 00 00 00 00 00 00 01 01 01 " + Hex32(kMember) +
                               "{str:Bo} 00 02 00 00 00 00 00 00 00 00 00 01 01 01\n" + "on 20/11 " +
                               Hex32(kFacilityCharacter) + Hex32(kSub1) + ": 14 0B {serial} 00 01 01 " + Hex32(kSub1) +
                               "\n" + "on 20/11 : 14 0B {serial} 00 01 00 " + Hex32(kMember) + "\n";
    // In the 20/7 answer the 02 counts the applicants, and the last bytes 1D and 1E are 29 members
    // and a limit of 30. The 20/11 rule naming kSub1 stands before the general one, so Ann's
    // permit is answered with flag 01 and Bo's with 00.
    ASSERT_TRUE(server_.LoadScript(script));
    auto* window = OpenOfficer<CCompanyApplyWindow>(&CCommandController::OpenCompanyApplyWindow, 48, 30074);
    ASSERT_NE(window, nullptr);
    Tick(window, 100, 4);
    ASSERT_EQ(window->GetList().GetCount(), 2);
    EXPECT_TRUE(Enabled(window, CCompanyApplyWindow::ID_ACCEPT));
    TakeRequests(0);
    // The test selects no row, and the request still names kSub1, so the button acts on the first
    // applicant of the list.
    Click(window, CCompanyApplyWindow::ID_ACCEPT);
    EXPECT_EQ(Request(20, 11), Hex32(kFacilityCharacter) + Hex32(kSub1) + "01");
    Tick(window, 100);
    // The last place is taken: accept is disabled, refuse still works.
    ASSERT_EQ(window->GetList().GetCount(), 1);
    // The accepted applicant raises the count from 29 to 30 without a new fetch of the list. That
    // equals the limit, which is what disables the accept button.
    EXPECT_EQ(lists_.applicants.GetMemberCount(), 30u);
    EXPECT_FALSE(Enabled(window, CCompanyApplyWindow::ID_ACCEPT));
    ASSERT_TRUE(Enabled(window, CCompanyApplyWindow::ID_REFUSE));
    Click(window, CCompanyApplyWindow::ID_REFUSE);
    EXPECT_EQ(Request(20, 11), Hex32(kFacilityCharacter) + Hex32(kMember) + "00");
    Tick(window, 100);
    EXPECT_EQ(window->GetList().GetCount(), 0);
}

// Value 2 is the rank, 3 the member limit, 4 the member count and 5 the number of applications.
// Text 0 is the company's name and text 2 the notice, which the refusal test expects to find
// unchanged.
CCompanyDetailData Care(LONG rank, LONG members, LONG applications)
{
    CCompanyDetailData data;
    data.SetValue(1, 0);
    data.SetValue(2, rank);
    data.SetValue(3, 30);
    data.SetValue(4, members);
    data.SetValue(5, applications);
    data.SetText(0, u"Crew");
    data.SetText(2, u"Old notice");
    return data;
}

TEST_F(CompanyOfficeTest, CareDeskButtonsByRankAndCounts)
{
    struct Case {
        const char* name;
        LONG rank, members, applications;
        bool staff, applicants, layoff, leader, notice, leave;
    };
    // Applicants needs an officer and at least one application, so the leader with none and the
    // member with two both lack it. Layoff and leader need rank 1 and someone else in the company.
    // Leave is closed just to a leader who still has members, who would have to hand over first.
    const Case cases[] = {
        {"sub-leader", 2, 5, 1, true, true, false, false, true, true},
        {"leader with members", 1, 5, 0, true, false, true, true, true, false},
        {"leader alone", 1, 1, 0, true, false, false, false, true, true},
        {"member", 3, 5, 2, false, false, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* window = OpenOfficer<CCompanyCareWindow>(&CCommandController::OpenCompanyCareWindow, 45, 30073,
                                                       Care(c.rank, c.members, c.applications));
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(Enabled(window, CCompanyCareWindow::ID_STAFF), c.staff);
        EXPECT_EQ(Enabled(window, CCompanyCareWindow::ID_APPLICANTS), c.applicants);
        EXPECT_EQ(Enabled(window, CCompanyCareWindow::ID_LAYOFF), c.layoff);
        EXPECT_EQ(Enabled(window, CCompanyCareWindow::ID_LEADER), c.leader);
        EXPECT_EQ(Enabled(window, CCompanyCareWindow::ID_NOTICE_COMMAND), c.notice);
        EXPECT_EQ(Enabled(window, CCompanyCareWindow::ID_LEAVE), c.leave);
        if (c.leave) {
            Click(window, CCompanyCareWindow::ID_LEAVE);
            ASSERT_TRUE(window->GetQuestion().HasParentOrChild());
            // The leader who leaves is alone in the company, and gets a question of his own, 4220,
            // instead of the 4213 asked of the others.
            EXPECT_TRUE(Shows(window->GetQuestion(), c.rank == 1 ? 4220 : 4213));
        }
        controller_.EndCommand();
        windows_.Update();
    }
}

TEST_F(CompanyOfficeTest, TheNoticeIsEditedAndARefusalKeepsTheOldOne)
{
    auto* window =
        OpenOfficer<CCompanyCareWindow>(&CCommandController::OpenCompanyCareWindow, 45, 30073, Care(1, 5, 0));
    ASSERT_NE(window, nullptr);
    TakeRequests(0);
    Click(window, CCompanyCareWindow::ID_NOTICE_COMMAND);
    const auto sent = TakeRequests(1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(testserver::CommandCode(sent[0]), 52);
    // The desk stays disabled until the text to edit arrives, so no second command can be started
    // from it meanwhile.
    EXPECT_FALSE(window->IsWindowEnabled());
    // The notice for editing answers the request.
    SCommandWindowAnswer text;
    // The answer has to carry the serial of the pending request to be taken as its reply. Sending
    // the edited notice starts another request, so the serial is read afresh for the refusal
    // below.
    text.serial = window->GetRequestSerial();
    text.records.emplace_back(CString(u"Old notice"));
    controller_.DeliverCompanyCareText(text);
    Settle();
    CCompanyNoticeWindow& editor = window->GetNoticeWindow();
    ASSERT_TRUE(editor.HasParentOrChild());
    EXPECT_FALSE(Enabled(&editor, CCompanyNoticeWindow::ID_OK));
    // 40 characters of three bytes: 120 bytes, accepted.
    editor.GetEdit().SetText(std::u16string(40, u'\u3042').c_str());
    Click(&editor, CCompanyNoticeWindow::ID_EDIT, CRyEditBox::CODE_CHANGED);
    ASSERT_TRUE(Enabled(&editor, CCompanyNoticeWindow::ID_OK));
    Click(&editor, CCompanyNoticeWindow::ID_OK);
    Settle();
    ASSERT_TRUE(window->IsRequestPending());
    // The first 12 characters are the four id bytes with their trailing space, so this compares
    // the sender and leaves the notice text that follows unchecked.
    EXPECT_EQ(Request(20, 20).substr(0, 12), Hex32(kFacilityCharacter));
    // Refused: the editor closes and the old notice stays.
    SCommandWindowAnswer refused;
    refused.operation = "";
    refused.serial = window->GetRequestSerial();
    refused.result = -1;
    controller_.DeliverCompanyCareNotify(refused);
    EXPECT_FALSE(editor.HasParentOrChild());
    // The desk keeps the notice it was opened with: the 40 characters typed into the editor must
    // not reach it unless the server accepts them.
    EXPECT_EQ(window->GetCare().notice, CString(u"Old notice"));
    EXPECT_TRUE(window->IsWindowEnabled());
}

// A notice that cannot go out (the connection is gone): the editor comes back
// with its text and the failure, and cancelling it gives the desk back.
TEST_F(CompanyOfficeTest, ANoticeThatCannotBeSentGivesTheWindowsBack)
{
    auto* window =
        OpenOfficer<CCompanyCareWindow>(&CCommandController::OpenCompanyCareWindow, 45, 30073, Care(1, 5, 0));
    ASSERT_NE(window, nullptr);
    Click(window, CCompanyCareWindow::ID_NOTICE_COMMAND);
    SCommandWindowAnswer text;
    text.serial = window->GetRequestSerial();
    text.records.emplace_back(CString(u"Old notice"));
    controller_.DeliverCompanyCareText(text);
    Settle();
    CCompanyNoticeWindow& editor = window->GetNoticeWindow();
    ASSERT_TRUE(editor.HasParentOrChild());
    editor.GetEdit().SetText(u"New notice");
    Click(&editor, CCompanyNoticeWindow::ID_EDIT, CRyEditBox::CODE_CHANGED);
    sock_.Close();
    // The socket has to have ended before OK is clicked. Otherwise the notice might still be
    // accepted for sending, and the failure tested here would not occur.
    ASSERT_TRUE(PollUntil([&] { return sock_.GetState() == CTernSocket::STATE_ENDED; }));
    Click(&editor, CCompanyNoticeWindow::ID_OK);
    // Nothing went out, so no answer can come. A request left pending here would keep the windows
    // waiting for good.
    EXPECT_FALSE(window->IsRequestPending());
    ASSERT_TRUE(editor.GetRefusalBox().HasParentOrChild());
    EXPECT_TRUE(Shows(editor.GetRefusalBox(), 1139));
    Click(&editor, CCompanyNoticeWindow::ID_ERROR);
    EXPECT_FALSE(editor.GetRefusalBox().HasParentOrChild());
    EXPECT_TRUE(editor.IsWindowEnabled());
    EXPECT_EQ(editor.GetText(), CString(u"New notice"));
    EXPECT_TRUE(Enabled(&editor, CCompanyNoticeWindow::ID_OK));
    Click(&editor, CCompanyNoticeWindow::ID_CANCEL);
    EXPECT_FALSE(editor.HasParentOrChild());
    EXPECT_TRUE(window->IsWindowEnabled());
}

}  // namespace

namespace {

TEST_F(CompanyOfficeTest, NamesAreDrawnInTheirRankAndStateColours)
{
    ASSERT_TRUE(server_.LoadScript(
        MemberListScript({{kOwnCharacter, 1, true, "Me"}, {kMember, 3, false, "Off"}, {kSub1, 3, true, "On"}})));
    auto* window = OpenOfficer<CCompanyMemberWindow>(&CCommandController::OpenCompanyMemberWindow, 44, 30074);
    ASSERT_NE(window, nullptr);
    Tick(window, 100, 4);
    ASSERT_EQ(window->GetList().GetCount(), 3);
    // No row selected: the selection band does not tint a name.
    window->GetList().SetCurSel(-1);
    Settle();
    const d3d9test::Pixels p = DrawWindowFrames(2, "windows_company_members");
    CRyDrawLink* rows = window->GetList().GetItemList();
    // Collects the screen pixels inside the rectangle of each draw entry with the given text. The
    // mask drops the alpha byte, so 0xFF80FFFF in the draw list compares as 0x80FFFF here. Right
    // and bottom edges are excluded.
    const auto pixelsOf = [&](const char16_t* name) {
        std::vector<std::uint32_t> out;
        for (const auto& d : uitest::ReadDrawList(rows))
            if (d.text == name) {
                const RECT r = rows->LocalToScreenRect(d.rect);
                for (LONG y = r.top; y < r.bottom; ++y)
                    for (LONG x = r.left; x < r.right; ++x) out.push_back(p.at(UINT(x), UINT(y)) & 0xFFFFFF);
            }
        return out;
    };
    const auto has = [](const std::vector<std::uint32_t>& pixels, std::uint32_t colour) {
        return std::find(pixels.begin(), pixels.end(), colour) != pixels.end();
    };
    const auto leader = pixelsOf(u"Me");
    const auto offline = pixelsOf(u"Off");
    // A name that was not drawn would give no pixels, and the checks that a colour is absent would
    // then pass without testing anything.
    ASSERT_FALSE(leader.empty());
    ASSERT_FALSE(offline.empty());
    // Each name must contain its own colour and lack the other's, so a swap of the leader's and
    // the offline colour fails on both names.
    EXPECT_TRUE(has(leader, 0x80FFFF));
    EXPECT_FALSE(has(leader, 0xA6A6A6));
    EXPECT_TRUE(has(offline, 0xA6A6A6));
    EXPECT_FALSE(has(offline, 0x80FFFF));
}

}  // namespace
