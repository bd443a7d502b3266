// The quest information window's own-view panes, opened through the command
// controller's opener: a war quest's board (which phases show scores, the
// allies' brackets, the shares, the detail tips under the pointer and the
// status request in the chat), the tab the pane opens on, and a reached
// step's text asked of the test game server and shown once it arrives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../../ui/command_window_fixture.h"
#include "game/lists/skilllists.h"
#include "game/model/party.h"
#include "hud/tips/detailinfo.h"
#include "hud/tips/worldtips.h"
#include "ui/screenoverlays.h"
#include "windows/info/infowindows.h"
#include "windows/info/questinfowindow.h"

namespace {

using uitest::kOwnCharacter;
constexpr int kQuestPanesWindow = CQuestInfoWindow::WINDOW_ID;
using Board = CQuestInfoProgressGnbChild;

// Phase counts per side: points 6 and 2, 9 and 4, 10 and 7.
constexpr DWORD kCounts[2][3][3] = {{{1, 1, 1}, {0, 0, 3}, {0, 5, 0}}, {{2, 0, 0}, {4, 0, 0}, {7, 0, 0}}};
// Side A's phases near the largest number (points 2147483646 each), side B's
// as above.
constexpr DWORD kHugeCounts[2][3][3] = {{{0, 0, 0x2AAAAAAA}, {0, 0, 0x2AAAAAAA}, {0, 0, 0x2AAAAAAA}},
                                        {{2, 0, 0}, {4, 0, 0}, {7, 0, 0}}};

// Pads the number with blanks to five characters as the board does, so 6 becomes four blanks and
// the digit. Larger numbers are not cut: 2147483647 takes ten characters and still fits the
// buffer. Only digits, blanks and a sign occur, so each char can be widened as it is.
std::u16string Points(int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%5d", value);
    return std::u16string(text, text + std::strlen(text));
}

// The tests fill quest_, mostly through War(), and then open the window, which has the record's
// address. A change made to the record while the window is open reaches it too, as the step text
// test shows. Tests that open several windows close each before the next.
class QuestPanesTest : public uitest::CommandWindowTest {
protected:
    void SetUp() override
    {
        CommandWindowTest::SetUp();
        if (HasFatalFailure()) return;
        // The board is checked by message number. The numbered texts read as the id, a colon and
        // two arguments, such as 17:50/0, so the expected strings below are written in that form.
        static const CFormatMessageMap* const messages = testsupport::MakeNumberedMessages(
            {12,  13,  15,  16,  17,  18,  20,  523, 524, 610, 620,  625,   742,   749,
             750, 752, 753, 755, 764, 765, 766, 791, 793, 839, 841,  874,   876,   877,
             878, 879, 880, 881, 882, 883, 884, 885, 889, 900, 3112, 30054, 30055, 30056});
        CDataContext::Current().SetGameMessageMap(0, messages);
        Factory([&](CCommandWindowFactory& f) {
            RegisterInfoWindows(f, &core_, nullptr, &sock_, nullptr, {&quest_, &party_});
        });
    }

    // The answer holds just the player's own entry and party_ is never filled, so the window opens
    // in the own view. An empty name means there is no quest.
    CQuestInfoWindow* Open(const char16_t* name, DWORD finished = 0)
    {
        auto list = std::make_shared<CQuestPartyInfoList>();
        auto info = std::make_unique<CQuestPartyInfo>();
        info->m_dwId = kOwnCharacter;
        info->m_strName = CString(name);
        info->m_dwFlag = finished;
        list->Add(std::move(info));
        EXPECT_EQ(controller_.OpenQuestInfoWindow(std::shared_ptr<const CQuestPartyInfoList>(list), {}), 1);
        windows_.Update();
        return Window<CQuestInfoWindow>(kQuestPanesWindow);
    }
    // Ends the command and gives the windows an update, so that the next Open looks up its own
    // window and not the old one.
    void Close()
    {
        controller_.EndCommand();
        windows_.Update();
    }
    // A war between nations 1 and 2 in the phase and sub-state.
    void War(DWORD phase, DWORD subState, std::vector<DWORD> alliesA = {}, std::vector<DWORD> alliesB = {},
             DWORD share = 50, bool counted = true)
    {
        CQuestProgress& progress = quest_.GetProgress();
        // State 7 is what makes the pane build the war board as its progress part.
        progress.m_dwState = 7;
        SQuestWar& war = progress.m_counters.m_war;
        // Starting from a fresh record drops the allies and counts of the case before. With
        // counted false nothing is copied later, so old counts would otherwise remain.
        war = SQuestWar();
        war.m_dwNation[0] = 1;
        war.m_dwNation[1] = 2;
        const std::vector<DWORD>* allies[2] = {&alliesA, &alliesB};
        for (int s = 0; s < 2; ++s) {
            war.m_dwAllies[s] = DWORD(allies[s]->size());
            // The copy does not check the length, so a caller must not pass more allies than
            // m_dwAlly holds for a side. The longest list used here has four.
            std::copy(allies[s]->begin(), allies[s]->end(), war.m_dwAlly[s]);
            for (int which = 0; which < 2; ++which) {
                // Groups 0 and 1 belong to side A and 2 and 3 to side B, with base values 1000,
                // 2000, 3000 and 4000. An ally's value is 100 times its place counted from one,
                // plus 1 in the side's second group: the second ally has 200 and 201.
                SQuestCounterGroup& group = progress.m_counters.m_groups[2 * s + which];
                group.m_nBase = 1000 * (2 * s + which + 1);
                group.m_nMembers = LONG(allies[s]->size());
                group.m_values.RemoveAll();
                for (std::size_t a = 0; a < allies[s]->size(); ++a) {
                    LONG value = 100 * LONG(a + 1) + which;
                    group.m_values.Add(value);
                }
            }
            // counts_[s] is a whole array of three by three counts and not a pointer, so sizeof
            // covers one side's nine numbers.
            if (counted) std::memcpy(war.m_dwCounts[s], counts_[s], sizeof counts_[s]);
        }
        war.m_dwPhase = phase;
        war.m_dwSubState = subState;
        war.m_dwShare = share;
    }
    // Gives null for a missing window, a missing pane or a progress part of another kind, so a
    // test needs to assert only on the board.
    static Board* BoardOf(CQuestInfoWindow* window)
    {
        CQuestTabPane* pane = window ? window->GetPane() : nullptr;
        return pane ? dynamic_cast<Board*>(pane->GetProgress()) : nullptr;
    }
    static std::vector<uitest::SDrawn> Drawn(const CRyBaseWindow& window)
    {
        return uitest::ReadDrawList(window.GetDrawLink(CRyBaseWindow::LIST_CLIENT));
    }
    // The texts of a row at y, left to right.
    static std::vector<std::u16string> Row(const std::vector<uitest::SDrawn>& drawn, LONG y)
    {
        // Takes the texts whose top is exactly y and sorts them by their left edge, because the
        // order in the draw list need not be the order on the screen.
        std::vector<std::pair<LONG, std::u16string>> found;
        for (const auto& d : drawn)
            if (!d.text.empty() && d.rect.top == y) found.emplace_back(d.rect.left, d.text);
        std::sort(found.begin(), found.end());
        std::vector<std::u16string> out;
        for (auto& f : found) out.push_back(f.second);
        return out;
    }
    static int Count(const std::vector<uitest::SDrawn>& drawn, int message)
    {
        return int(std::count_if(drawn.begin(), drawn.end(), [&](const auto& d) { return d.message == message; }));
    }

    CQuestRecord quest_;
    CRyParty party_;
    // The phase counts War() gives the sides.
    const DWORD (*counts_)[3][3] = kCounts;
};

// A phase shows its scores once it is over, or from sub-state 2 while it is the current one;
// before that both sides read message 15. The total row adds the phases shown so far: in phase 1
// with sub-state 2 side A has 6 + 9 = 15 and side B 2 + 4 = 6.
TEST_F(QuestPanesTest, WarQuestOpensTheBoardWhosePhasesShowScoresOnceBegun)
{
    const std::u16string none = u"15:0/0";
    struct SCase {
        // The three counts of a phase weigh 1, 2 and 3 points. Side A's {1, 1, 1} makes 6, {0, 0,
        // 3} makes 9 and {0, 5, 0} makes 10. In the huge case 3 times 715827882 is 2147483646, and
        // two such phases no longer fit, so the total stays at 2147483647.
        DWORD phase, subState;
        // The total row, then phases 0 to 2: side A's and side B's texts.
        std::vector<std::u16string> rows[4];
        const DWORD (*counts)[3][3] = kCounts;
    };
    const SCase cases[] = {
        {0, 1, {{none, none}, {none, none}, {none, none}, {none, none}}},
        {0, 2, {{Points(6), Points(2)}, {Points(6), Points(2)}, {none, none}, {none, none}}},
        {1, 1, {{Points(6), Points(2)}, {Points(6), Points(2)}, {none, none}, {none, none}}},
        {1, 2, {{Points(15), Points(6)}, {Points(6), Points(2)}, {Points(9), Points(4)}, {none, none}}},
        {2, 0, {{Points(15), Points(6)}, {Points(6), Points(2)}, {Points(9), Points(4)}, {none, none}}},
        {3, 0, {{Points(25), Points(13)}, {Points(6), Points(2)}, {Points(9), Points(4)}, {Points(10), Points(7)}}},
        // The server's points add past the largest number: the total holds
        // at the largest.
        {1,
         2,
         {{Points(2147483647), Points(6)},
          {Points(2147483646), Points(2)},
          {Points(2147483646), Points(4)},
          {none, none}},
         kHugeCounts},
    };
    // The captions of the total row and of phases 0 to 2. They are drawn furthest left, so after
    // sorting they come first in each row.
    const std::u16string captions[4] = {u"16:0/0", u"882:0/0", u"883:0/0", u"884:0/0"};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.phase * 10 + c.subState);
        // War() copies through counts_, so the table has to be chosen before the call, and the
        // record has to be complete before the window opens.
        counts_ = c.counts;
        War(c.phase, c.subState);
        CQuestInfoWindow* window = Open(u"War");
        Board* board = BoardOf(window);
        ASSERT_NE(board, nullptr);
        // A war opens on its board.
        EXPECT_EQ(window->GetPane()->GetTab(), 1);
        EXPECT_TRUE(board->IsWindowVisible());
        EXPECT_FALSE(window->GetPane()->GetOutline().IsWindowVisible());
        const auto drawn = Drawn(*board);
        for (int row = 0; row < 4; ++row) {
            // The total is at 174 and the phases are at 202, 224 and 246.
            const LONG y = row == 0 ? 174 : 202 + 22 * (row - 1);
            std::vector<std::u16string> want{captions[row]};
            want.insert(want.end(), c.rows[row].begin(), c.rows[row].end());
            // Side A's strength row and the verdict share the lines at 224 and 246.
            auto got = Row(drawn, y);
            got.erase(std::remove_if(got.begin(), got.end(),
                                     [](const std::u16string& t) {
                                         // rfind from position 0 matches only at the start of the
                                         // text, so a caption such as 882 or a padded score is
                                         // never taken out by mistake.
                                         return t.rfind(u"752:", 0) == 0 || t.rfind(u"753:", 0) == 0 ||
                                                t.rfind(u"17:", 0) == 0 || t.rfind(u"791:", 0) == 0;
                                     }),
                      got.end());
            EXPECT_EQ(got, want) << "row " << row;
        }
        Close();
    }
    // Nothing begun: an empty board.
    counts_ = kCounts;
    // The counts are filled in here as well. It is phase 0 with sub-state 0 that keeps the board
    // empty, without even the captions.
    War(0, 0);
    Board* board = BoardOf(Open(u"War"));
    ASSERT_NE(board, nullptr);
    EXPECT_TRUE(Drawn(*board).empty());
    Close();
}

// A side gets its pair of brackets, messages 12 and 13, only if it has allies, however many. The
// share reads message 17 with the percentage once there are counts, and 18 while there are none,
// even though the record's share is 50 in each case.
TEST_F(QuestPanesTest, AlliesBracketTheirSideAndSharesWaitForACount)
{
    struct SCase {
        std::vector<DWORD> alliesA, alliesB;
        bool counted;
        int brackets;
        std::vector<std::u16string> shares;
    };
    const SCase cases[] = {
        {{}, {}, true, 0, {u"17:50/0", u"17:50/0"}},
        {{5, 6}, {}, true, 1, {u"17:50/0", u"17:50/0"}},
        {{5}, {7, 8, 9, 10}, false, 2, {u"18:0/0", u"18:0/0"}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.brackets);
        War(1, 2, c.alliesA, c.alliesB, 50, c.counted);
        Board* board = BoardOf(Open(u"War"));
        ASSERT_NE(board, nullptr);
        const auto drawn = Drawn(*board);
        EXPECT_EQ(Count(drawn, 12), c.brackets);
        EXPECT_EQ(Count(drawn, 13), c.brackets);
        // An ally's flag between the brackets of its side.
        int flags = 0;
        // Graphics at the top of 10 are the flags, apart from 131271, which is left out of the
        // count. The 2 stands for the warring nations themselves: allies {5} and {7, 8, 9, 10}
        // make seven flags.
        for (const auto& d : drawn) flags += d.rect.top == 10 && d.graphic >= 0 && d.graphic != 131271 ? 1 : 0;
        EXPECT_EQ(flags, 2 + int(c.alliesA.size() + c.alliesB.size()));
        std::vector<std::u16string> shares;
        for (const auto& d : drawn)
            if (d.rect.top == 194 && (d.message == 17 || d.message == 18)) shares.push_back(d.text);
        EXPECT_EQ(shares, c.shares);
        Close();
    }
}

TEST_F(QuestPanesTest, StrengthAndPhaseRowsOpenTheirTipsUnderThePointer)
{
    War(1, 2, {5, 6});
    CQuestInfoWindow* window = Open(u"War");
    Board* board = BoardOf(window);
    ASSERT_NE(board, nullptr);
    // The window has to be active and drawn before the pointer is moved, since the mouse finds
    // what a frame has drawn.
    window->SetActiveWindow();
    DrawWindowFrames(2, "quest_war_board");
    const auto drawn = Drawn(*board);
    const auto centreOf = [&](DWORD user) {
        for (const auto& d : drawn)
            if (d.id == Board::ID_DETAIL && d.user == user) {
                POINT p{(d.rect.left + d.rect.right) / 2, (d.rect.top + d.rect.bottom) / 2};
                return p;
            }
        // A missing row is recorded as a failure without leaving the test. The point handed back
        // is far off the board, so the following check finds no tip.
        ADD_FAILURE() << "no row " << user;
        return POINT{-1000, -1000};
    };
    const auto pointAt = [&](POINT client) {
        // A negative x is taken as a screen position already outside the board and is not
        // converted. The timer is then called by hand, so the tip changes at once.
        if (client.x >= 0) board->ClientToScreen(&client);
        SetCursorPos(client.x, client.y);
        board->OnTimer(16);
    };

    pointAt(centreOf(Board::TIP_SIDE_A));
    const auto* side = dynamic_cast<const CDetailInfoOf<SGnbTipData>*>(tips_.GetTip());
    ASSERT_NE(side, nullptr);
    const auto& elements = side->GetData().elements;
    // The warring nation comes first, with the base values of its two groups, then its allies in
    // order. Element 2 is therefore ally 6, the second one, with 200 and 201.
    ASSERT_EQ(elements.size(), 3u);
    EXPECT_EQ(elements[0].nationId, 1);
    EXPECT_EQ(elements[0].valueA, 1000);
    EXPECT_EQ(elements[0].valueB, 2000);
    EXPECT_EQ(elements[2].nationId, 6);
    EXPECT_EQ(elements[2].valueA, 200);
    EXPECT_EQ(elements[2].valueB, 201);

    pointAt(centreOf(Board::TIP_PHASE_FIRST + 1));
    const auto* phase = dynamic_cast<const CDetailInfoOf<SGnbPhaseTipData>*>(tips_.GetTip());
    ASSERT_NE(phase, nullptr);
    EXPECT_EQ(phase->GetData().currentPhase, 1);
    // The phase tip shows the raw counts and not the points: {0, 0, 3} here, where the board's row
    // says 9.
    EXPECT_EQ(std::vector<LONG>(phase->GetData().valuesA, phase->GetData().valuesA + 3), (std::vector<LONG>{0, 0, 3}));
    EXPECT_EQ(std::vector<LONG>(phase->GetData().valuesB, phase->GetData().valuesB + 3), (std::vector<LONG>{4, 0, 0}));

    pointAt(centreOf(Board::TIP_TOTAL));
    phase = dynamic_cast<const CDetailInfoOf<SGnbPhaseTipData>*>(tips_.GetTip());
    ASSERT_NE(phase, nullptr);
    // The tip of the total adds the counts of all three phases, so phase 2 is in it although it
    // has not begun. Side A has 1 + 0 + 0, 1 + 0 + 5 and 1 + 3 + 0, and side B 2 + 4 + 7.
    EXPECT_EQ(std::vector<LONG>(phase->GetData().valuesA, phase->GetData().valuesA + 3), (std::vector<LONG>{1, 6, 4}));
    EXPECT_EQ(std::vector<LONG>(phase->GetData().valuesB, phase->GetData().valuesB + 3), (std::vector<LONG>{13, 0, 0}));

    // Off the rows: the tip closes.
    pointAt(POINT{-1000, -1000});
    EXPECT_EQ(tips_.GetTip(), nullptr);
    Close();
}

TEST_F(QuestPanesTest, TheStatusButtonAsksTheServerInAnOrdinaryChatLine)
{
    War(1, 2);
    Board* board = BoardOf(Open(u"War"));
    ASSERT_NE(board, nullptr);
    board->OnCommand(Board::ID_CHECK, 0, 0);
    const auto sent = TakeRequests(1);
    ASSERT_EQ(sent.size(), 1u);
    const auto& r = sent[0];
    ASSERT_GE(r.size(), 2u);
    EXPECT_EQ(r[0], 11);
    EXPECT_EQ(r[1], 1);
    const std::string text = "/check_war";
    // The command is looked for as plain bytes anywhere in the request, so the fields around the
    // text are not fixed by this test.
    EXPECT_NE(std::search(r.begin(), r.end(), text.begin(), text.end()), r.end());
    // Under the pointer the button tells what it does: text 900.
    CTextureCacheButton& button = board->GetCheckButton();
    // Emptied first, so that the text read below can only come from this button.
    ResetTooltipOverlay();
    button.OnMouseEnter();
    // Entering alone is not enough: the tip is put up by the timer call that follows.
    button.OnTimer(16);
    EXPECT_TRUE(button.IsToolTipShown());
    std::u16string shown;
    CRyDrawLink* tips = GetTooltipOverlay();
    // Walks the overlay's list and keeps the last text found. Without an overlay the loop does not
    // run, and the comparison with 900 fails on the empty text.
    for (CDrawPrimitive* p = tips ? tips->First() : nullptr; p; p = tips->Next(p))
        if (auto* drawn = dynamic_cast<CImageFont*>(p)) shown = drawn->GetText();
    EXPECT_EQ(uitest::NumberedMessageId(shown), 900);
    button.OnMouseLeave();
    // The command goes on.
    EXPECT_NE(Window<CQuestInfoWindow>(kQuestPanesWindow), nullptr);
    Close();
}

// Tab 0 is the outline and tab 1 the progress. A quest in state 5 opens on the progress once
// something is held, 3 of 10 here, and on the outline with nothing held. State 0 opens on the
// progress without any counters.
TEST_F(QuestPanesTest, FirstTabFollowsTheProgress)
{
    struct SCase {
        DWORD mode;
        std::vector<DWORD> counters;  // item, needed, held
        int tab;
    };
    const SCase cases[] = {
        {5, {1500100, 10, 3}, 1},
        {5, {1500100, 10, 0}, 0},
        {0, {}, 1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mode * 10 + c.tab);
        quest_.GetProgress().m_dwState = c.mode;
        quest_.GetProgress().m_counters.m_values.RemoveAll();
        for (DWORD v : c.counters) quest_.GetProgress().m_counters.m_values.Add(v);
        CQuestInfoWindow* window = Open(u"Mine");
        ASSERT_NE(window->GetPane(), nullptr);
        EXPECT_EQ(window->GetPane()->GetTab(), c.tab);
        // The other tab shows its pane.
        window->GetPane()->OnCommand(CQuestTabPane::ID_TAB + (1 - c.tab), 0, 0);
        // The click chose the tab the pane did not open on, so the outline is visible exactly when
        // the pane opened on the progress.
        EXPECT_EQ(window->GetPane()->GetOutline().IsWindowVisible(), c.tab == 1);
        Close();
    }
    // Without a quest name neither tab can be chosen.
    CQuestInfoWindow* window = Open(u"");
    ASSERT_NE(window->GetPane(), nullptr);
    // Without a name no progress part is made at all, so code using GetProgress() has to expect
    // null.
    EXPECT_EQ(window->GetPane()->GetProgress(), nullptr);
    EXPECT_FALSE(window->GetPane()->GetDlgItem(CQuestTabPane::ID_TAB)->IsWindowEnabled());
    EXPECT_FALSE(window->GetPane()->GetDlgItem(CQuestTabPane::ID_TAB + 1)->IsWindowEnabled());
    Close();
}

TEST_F(QuestPanesTest, AReachedStepWithoutTextAsksForItAndShowsItOnArrival)
{
    CQuestProgress& progress = quest_.GetProgress();
    progress.m_dwState = 0;
    // The quest id as the request carries it: its four bytes show up as 00 01 02 03 in the check
    // below.
    progress.m_dwValue1 = 0x00010203;
    CQuestInfoStep first, second, third;
    // The three steps cover the three situations: 41 is reached and has its text, 42 is reached
    // without one, and 43 is not reached. Only 42 gives a reason to ask the server.
    first.InitStep(41, 0, 1, CString(u"first"), 0);
    first.m_strText2 = u"Known text";
    second.InitStep(42, 1, 1, CString(u"second"), 0);
    third.InitStep(43, 2, 0, CString(), 0);
    progress.AddStep(first);
    progress.AddStep(second);
    progress.AddStep(third);
    CQuestInfoWindow* window = Open(u"Mine");
    CQuestInfoProgressInfoChild* steps = window->GetStepPane();
    ASSERT_NE(steps, nullptr);
    // The last reached step is chosen and its text asked for.
    EXPECT_EQ(steps->GetStep(), 1);
    EXPECT_TRUE(steps->IsWaitingForText());
    const auto sent = Hex(TakeRequests(1));
    ASSERT_EQ(sent.size(), 1u);
    // Code 64, the serial, the quest id and a list of the one step id.
    EXPECT_EQ(sent[0].substr(0, 9), "11 05 40 ");
    // The two bytes skipped before this are the serial. Then come the four bytes of the quest id,
    // a count of 01 and the step id 00 00 00 2A, which is 42.
    EXPECT_EQ(sent[0].substr(15), "00 01 02 03 01 00 00 00 2A");
    EXPECT_TRUE(steps->GetText().GetText().IsEmpty());

    SetQuestEntryText(progress, 42, CString(u"Sail to the cape"));
    // The arriving text is only stored in the record. The pane picks it up on its next timer call,
    // and until then it still counts as waiting.
    steps->OnTimer(16);
    EXPECT_FALSE(steps->IsWaitingForText());
    EXPECT_TRUE(std::u16string(steps->GetText().GetText().GetString()) == u"Sail to the cape");

    // A step with its text, or one not yet reached, asks nothing.
    steps->OnCommand(CQuestInfoProgressInfoChild::ID_STEP + 0, 0, 0);
    EXPECT_TRUE(std::u16string(steps->GetText().GetText().GetString()) == u"Known text");
    steps->OnCommand(CQuestInfoProgressInfoChild::ID_STEP + 2, 0, 0);
    // A step not yet reached can still be chosen. Its button is the checked one, but the text
    // stays empty.
    EXPECT_TRUE(steps->GetText().GetText().IsEmpty());
    EXPECT_EQ(steps->GetButton(2).GetCheck(), 1);
    EXPECT_EQ(steps->GetButton(0).GetCheck(), 0);
    // Neither of the two choices has queued a request, so the one taken above was the only one
    // sent.
    EXPECT_EQ(PendingRequestCount(), 0u);
    Close();
}

}  // namespace
