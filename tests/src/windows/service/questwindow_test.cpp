// The quest giver's window opened through the command controller's opener:
// the quest details fetched two at a time from the test game server (or
// waited for when the server sends them unasked), the details of the
// selected quest on the draw list, and the accept request the server
// receives.
#include "windows/service/questwindow.h"

#include <gtest/gtest.h>

#include <set>

#include "draw2d/numbersprite.h"
#include "graphics.h"
#include "quest_window_fixture.h"

namespace {

using questtest::QuestAnswer;
using questtest::QuestNotice;
using questtest::SQuestDetail;
using uitest::Drawn;
using uitest::DrawnMessages;

// Checks the quest window from the offer to the accept request, with the test answering as the
// server. An offer carries just the quest ids; the window fetches the details two at a time or
// waits for them, and is built once all have arrived. OpenBuilt does this whole exchange, while
// tests about the fetch itself start from OpenOffer and answer by hand. After building, tests
// select quests through grid commands, read the draw list the window refills, and follow accepting
// through an optional question to the request.
constexpr int kSelectQuestWindow = CSelectQuestWindow::WINDOW_ID;

// The quests carry nothing but their ids, so all else the window shows about them has to come from
// the details the test sends.
CSelectQuestData Offer(std::vector<WORD> ids, BOOL canAccept = TRUE, BOOL detailsFollow = FALSE)
{
    CSelectQuestData data;
    // Town 12 is the place DetailsOfTheSelectedQuest expects to be drawn as Portwick.
    data.m_dwTownId = 12;
    data.m_bCanAccept = canAccept;
    data.m_bDetailsFollow = detailsFollow;
    for (WORD id : ids) {
        CQuestItem quest;
        quest.SetId(id);
        data.m_quests.Add(quest);
    }
    return data;
}

SQuestDetail Detail(WORD id)
{
    SQuestDetail q;
    q.id = id;
    // The id is part of the name, so a test can tell whose details ended up in which entry.
    q.name = "Quest " + std::to_string(id);
    return q;
}

class QuestWindowTest : public questtest::RoutedWindowTest {
protected:
    CSelectQuestWindow* OpenOffer(const CSelectQuestData& data)
    {
        // Kind 21 has to match the kind byte QuestAnswer and QuestNotice write.
        EXPECT_EQ(Open(&CCommandController::OpenSelectQuestWindow, 21, data), 1);
        return Window<CSelectQuestWindow>(kSelectQuestWindow);
    }
    // Fetches and answers every request until the window is built.
    CSelectQuestWindow* OpenBuilt(const std::vector<SQuestDetail>& quests, BOOL canAccept = TRUE)
    {
        std::vector<WORD> ids;
        for (const auto& q : quests) ids.push_back(q.id);
        CSelectQuestWindow* window = OpenOffer(Offer(ids, canAccept));
        if (!window) return nullptr;
        // The step of two mirrors the window's batch size. Five quests give batches starting at 0,
        // 2 and 4, the last trimmed to a single quest; a change of the window's batch size has to
        // be made here too.
        for (std::size_t at = 0; at < quests.size(); at += 2) {
            const auto request = NextRequest();
            std::vector<SQuestDetail> batch(quests.begin() + std::ptrdiff_t(at),
                                            quests.begin() + std::ptrdiff_t(std::min(at + 2, quests.size())));
            const std::size_t received = at + batch.size();
            EXPECT_TRUE(Answer(QuestAnswer(questtest::ListSerial(request), batch), [&] {
                // The last entry of the batch is the one to wait for: with two quests from
                // position 2 on, received is 4 and entry 3 is checked. NextRequest then runs the
                // frames that bring out the next request.
                return window->GetFetch().GetState(int(received - 1)) == CDetailFetch::STATE_RECEIVED;
            }));
        }
        // Receiving the last details is not enough; the window is built in a frame after that.
        Frames();
        EXPECT_TRUE(window->IsBuilt());
        return window;
    }
    CRyDrawLink* Client(CSelectQuestWindow* window) { return window->GetDrawLink(CRyBaseWindow::LIST_CLIENT); }
    static bool AcceptEnabled(CDxWindow& window)
    {
        CDxWindow* accept = window.GetDlgItem(CSelectQuestWindow::ID_ACCEPT);
        // No button counts as a disabled one, so only a true result proves that it was found.
        return accept && accept->IsWindowEnabled();
    }
};

TEST_F(QuestWindowTest, FiveQuestsAreAskedForTwoAtATimeEachAfterTheLastAnswer)
{
    CSelectQuestWindow* window = OpenOffer(Offer({1, 2, 3, 4, 5}));
    ASSERT_NE(window, nullptr);
    const std::vector<std::vector<DWORD>> expected = {{1, 2}, {3, 4}, {5}};
    for (const auto& ids : expected) {
        const auto request = NextRequest();
        ASSERT_GE(request.size(), 6u);
        EXPECT_EQ(testsupport::ToHex(testsupport::Bytes(request.begin(), request.begin() + 3)), "11 05 15");
        // Quest ids travel as 32-bit values after a one-byte count, hence ListIds here and not
        // ListKeys, which expects 12-byte keys after a 32-bit count.
        EXPECT_EQ(questtest::ListIds(request), ids);
        EXPECT_TRUE(window->GetNetWait().HasParentOrChild());
        // Nothing more goes out before the answer.
        Frames();
        EXPECT_EQ(PendingRequestCount(), 0u);
        std::vector<SQuestDetail> batch;
        for (DWORD id : ids) batch.push_back(Detail(WORD(id)));
        ASSERT_TRUE(Answer(QuestAnswer(questtest::ListSerial(request), batch), [&] {
            // The ids are offered as 1 to 5 in order, so an id less one is its entry in the fetch.
            return window->GetFetch().GetState(int(ids.back()) - 1) == CDetailFetch::STATE_RECEIVED;
        }));
    }
    Frames();
    EXPECT_TRUE(window->IsBuilt());
    EXPECT_FALSE(window->GetNetWait().HasParentOrChild());
    EXPECT_EQ(window->GetGrid().GetCount(), 5);
    EXPECT_EQ(PendingRequestCount(), 0u);
    // Each quest shows the picture of its place in the list.
    std::set<int> stills;
    for (const auto& d : uitest::ReadDrawList(window->GetGrid().GetItemList()))
        if (d.stillGroup == 99) stills.insert(d.stillNumber);
    EXPECT_TRUE(stills.count(101));
}

TEST_F(QuestWindowTest, DetailsThatFollowAreWaitedForWithoutRequestOrNetWait)
{
    CSelectQuestWindow* window = OpenOffer(Offer({7, 8}, TRUE, TRUE));
    ASSERT_NE(window, nullptr);
    // Several frames give the window the chance to send a request of its own, which it must not do
    // while the details are to follow.
    Frames(5);
    EXPECT_EQ(PendingRequestCount(), 0u);
    EXPECT_FALSE(window->GetNetWait().HasParentOrChild());
    EXPECT_FALSE(window->IsBuilt());
    // The notice has no serial, as it answers no request; the fetch completes from its entries
    // alone.
    ASSERT_TRUE(Answer(QuestNotice({Detail(7), Detail(8)}), [&] { return window->GetFetch().IsComplete(); }));
    Frames();
    EXPECT_TRUE(window->IsBuilt());
    EXPECT_EQ(window->GetQuests()[1].GetText(), CString(u"Quest 8"));
    EXPECT_EQ(PendingRequestCount(), 0u);
}

TEST_F(QuestWindowTest, QuestOfDifficultyZeroIsBuiltAndNeverAskedForAgain)
{
    CSelectQuestWindow* window = OpenOffer(Offer({3}));
    ASSERT_NE(window, nullptr);
    const auto request = NextRequest();
    SQuestDetail easy = Detail(3);
    // Zero is a valid difficulty and must not be taken for details that have not arrived, or the
    // window would go on asking and never be built.
    easy.difficulty = 0;
    ASSERT_TRUE(
        Answer(QuestAnswer(questtest::ListSerial(request), {easy}), [&] { return window->GetFetch().IsComplete(); }));
    Frames(5);
    EXPECT_TRUE(window->IsBuilt());
    EXPECT_EQ(PendingRequestCount(), 0u);
    // No filled difficulty mark, ten empty ones.
    int filled = 0, empty = 0;
    for (const auto& d : Drawn(Client(window), CSelectQuestWindow::ID_DETAILS)) {
        filled += d.graphic == 233;
        empty += d.graphic == 234;
    }
    // The number of marks stays at ten whatever the difficulty, which decides just how many of
    // them are filled.
    EXPECT_EQ(filled, 0);
    EXPECT_EQ(empty, 10);
}

TEST_F(QuestWindowTest, AnswersWithAnotherSerialOrAnUnofferedQuest)
{
    CSelectQuestWindow* window = OpenOffer(Offer({1, 2}));
    ASSERT_NE(window, nullptr);
    const auto request = NextRequest();
    const unsigned serial = questtest::ListSerial(request);
    // Another serial: ignored, the request still waits.
    ASSERT_TRUE(server_.Push({QuestAnswer(serial == 0x7FFF ? 1 : serial + 1, {Detail(1), Detail(2)}).b}));
    // The condition never holds, so polling runs for its full time and the client gets the chance
    // to read the message before the checks.
    PollUntil([] { return false; });
    EXPECT_FALSE(window->GetFetch().IsComplete());
    EXPECT_EQ(window->GetRequestSerial(), int(serial));
    Frames();
    EXPECT_EQ(PendingRequestCount(), 0u);
    // A quest that is not offered ends the command.
    ASSERT_TRUE(Answer(QuestAnswer(serial, {Detail(9)}),
                       [&] { return controller_.FindWindow(kSelectQuestWindow) == nullptr; }));
    EXPECT_FALSE(controller_.IsCommandActive());
}

TEST_F(QuestWindowTest, DetailsOfTheSelectedQuest)
{
    SQuestDetail rich = Detail(1);
    // The two rewards test both sides of the cap: 150,000,000 is shown as 100,000,000 and 7 is
    // left as it is.
    rich.reward1 = 150000000;
    rich.reward2 = 7;
    // A term of -1 is shown as message 625 instead of the days message 620, which the second quest
    // gets for its term of 0.
    rich.term = -1;
    rich.difficulty = 3;
    rich.grade = 1;
    rich.mark1 = 1;
    SQuestDetail plain = Detail(2);
    plain.term = 0;
    plain.reward1 = -5;
    CSelectQuestWindow* window = OpenBuilt({rich, plain});
    ASSERT_NE(window, nullptr);
    CRyDrawLink* list = Client(window);
    EXPECT_TRUE(uitest::ShowsMessage(list, 625));
    EXPECT_FALSE(uitest::ShowsMessage(list, 620));
    const auto grade = DrawnMessages(list, 841);
    ASSERT_EQ(grade.size(), 1u);
    EXPECT_EQ(grade[0].text, u"841:3/0");
    // The rewards, capped at 100,000,000.
    std::multiset<int> gold;
    for (CDrawPrimitive* p = list->First(); p; p = list->Next(p))
        if (const auto* g = dynamic_cast<const CGoldPoly*>(p); g && p->GetId() == CSelectQuestWindow::ID_DETAILS)
            gold.insert(g->GetValue());
    EXPECT_EQ(gold, (std::multiset<int>{7, 100000000}));
    // Three filled and seven empty difficulty marks, in a row at y 188.
    std::vector<std::pair<LONG, int>> marks;
    for (const auto& d : Drawn(list, CSelectQuestWindow::ID_DETAILS))
        if (d.graphic == 233 || d.graphic == 234) marks.emplace_back(d.rect.left, d.graphic);
    // The loop below indexes ten entries, so a wrong number has to stop the test here. The marks
    // start at x 504 and stand 20 apart, which puts the last at 684.
    ASSERT_EQ(marks.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(marks[std::size_t(i)].first, 504 + 20 * i);
        EXPECT_EQ(marks[std::size_t(i)].second, i < 3 ? 233 : 234);
    }
    // The first mark with its text; the place and the kind.
    EXPECT_EQ(Drawn(list, CSelectQuestWindow::ID_TEXT, 776).size(), 1u);
    // Message 777 belongs to the second mark, which this quest leaves at zero.
    EXPECT_TRUE(Drawn(list, CSelectQuestWindow::ID_TEXT, 777).empty());
    DrawWindowFrames(2, "quest_window_details");
    EXPECT_EQ(window->TooltipAt(POINT{690, 56}), CString(FormatGameMessage(776)));
    bool town = false;
    for (const auto& d : Drawn(list, CSelectQuestWindow::ID_DETAILS)) town = town || d.text == u"Portwick";
    EXPECT_TRUE(town);
    EXPECT_TRUE(uitest::ShowsMessage(list, 30055));
    EXPECT_TRUE(AcceptEnabled(*window));
    // Message 3510 appears when accepting is not allowed, as
    // WithoutTheRightToAcceptTheButtonStaysDisabled checks.
    EXPECT_FALSE(uitest::ShowsMessage(list, 3510));

    // The second quest: term 0 shows 620 with 0, no mark.
    window->GetGrid().SetCurSel(1);
    window->PostCommand(CSelectQuestWindow::ID_GRID, CSelectGridChild::CODE_SELECT, 0);
    Settle();
    // The list pointer from before the selection is read again, as the window draws the new
    // quest's details into the same list.
    const auto term = DrawnMessages(list, 620);
    ASSERT_EQ(term.size(), 1u);
    EXPECT_EQ(term[0].text, u"620:0/0");
    EXPECT_FALSE(uitest::ShowsMessage(list, 625));
    // The second quest has its first mark at zero, so the glow the first quest had there must be
    // gone.
    EXPECT_EQ(window->GetMarkGlow(0), nullptr);
}

TEST_F(QuestWindowTest, DifficultyGraphicsInTheirColoursOnTheGLBackend)
{
    SQuestDetail quest = Detail(1);
    quest.difficulty = 3;
    CSelectQuestWindow* window = OpenBuilt({quest});
    ASSERT_NE(window, nullptr);
    // The device's frame is narrower than the window manager's screen: the
    // window moves left so that its right column is on the frame.
    const RECT placed = window->GetRect();
    window->MoveWindow(-40, placed.top, placed.right - placed.left, placed.bottom - placed.top);
    Frames(1);
    const auto frame = DrawWindowFrames(2, "quest_window_difficulty", D3DCOLOR(0xFF000000));
    const RECT& client = Client(window)->GetScreenRect();
    const std::uint32_t filled = datagen::SpriteColour(0, 233);
    const std::uint32_t empty = datagen::SpriteColour(0, 234);
    // With equal colours a filled and an empty mark could not be told apart, and the pixel checks
    // would prove nothing.
    ASSERT_NE(filled, empty);
    for (int i = 0; i < 10; ++i) {
        // A star in the graphic's first 16 pixels, before the next one
        // covers it: both in their colour in their upper arm, the filled
        // one at its centre too, where the hollow one is dark.
        for (const POINT p : {POINT{8, 4}, POINT{8, 9}}) {
            // The client origin, the mark's place and the point inside it add up: for mark 3 the
            // column is the client's left edge plus 504 + 60 + 8, or 572.
            const UINT x = UINT(client.left + 504 + 20 * i + p.x);
            const UINT y = UINT(client.top + 188 + p.y);
            // A column beyond the frame would read a pixel that does not exist, so a change of
            // layout or of the move above stops the test here.
            ASSERT_LT(x, frame.width);
            if (p.y == 4) {
                EXPECT_EQ(frame.at(x, y), i < 3 ? filled : empty) << i;
            } else {
                if (i < 3) {
                    EXPECT_EQ(frame.at(x, y), filled) << i;
                } else {
                    EXPECT_NE(frame.at(x, y), empty) << i;
                }
            }
        }
    }
}

TEST_F(QuestWindowTest, MarkBlinksWithTwoThirdsOfTheBlinkAlpha)
{
    SQuestDetail marked = Detail(1);
    marked.mark2 = 1;
    CSelectQuestWindow* window = OpenBuilt({marked});
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->GetMarkGlow(1), nullptr);
    // Half a second past a whole one the blink is 255; a quarter, 180.
    const struct {
        DWORD ms;
        DWORD alpha;
    } cases[] = {{1500, 170}, {2250, 120}, {3000, 0}};
    // The clock is set before the frame, as the glow takes its alpha when the frame runs. Two
    // thirds of 255 is 170, of 180 it is 120; only the top byte changes and the colour stays
    // white.
    for (const auto& c : cases) {
        clock_.Set(c.ms);
        Frames(1);
        EXPECT_EQ(window->GetMarkGlow(1)->GetColour(), (c.alpha << 24) | 0x00FFFFFFu) << c.ms;
    }
}

TEST_F(QuestWindowTest, WithoutTheRightToAcceptTheButtonStaysDisabled)
{
    CSelectQuestWindow* window = OpenBuilt({Detail(1)}, FALSE);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(AcceptEnabled(*window));
    EXPECT_TRUE(uitest::ShowsMessage(Client(window), 3510));
    // A double click does not go through the disabled button, so the window has to check the right
    // to accept on this way too.
    window->PostCommand(CSelectQuestWindow::ID_GRID, CSelectGridChild::CODE_DOUBLE_CLICK, 0);
    Settle();
    EXPECT_NE(Window<CSelectQuestWindow>(kSelectQuestWindow), nullptr);
    EXPECT_EQ(PendingRequestCount(), 0u);
}

TEST_F(QuestWindowTest, AcceptingSendsTheQuestIdAndWaits)
{
    // Skills 5 held and 28 missing on the second quest.
    SQuestDetail free = Detail(1);
    // The id 0x0203 has two different bytes, so the accept request also shows their order.
    SQuestDetail skilled = Detail(0x0203);
    // The values are skill id, required level and own level: 3 needed with 4 held is enough, 6
    // needed with 2 held is not. The second place stays at id 0 and must draw no level.
    skilled.skills[0] = {5, 3, 4};
    skilled.skills[2] = {28, 6, 2};
    CSelectQuestWindow* window = OpenBuilt({free, skilled});
    ASSERT_NE(window, nullptr);
    // The missing skill's level is red, the held one's white; the cells
    // name their skills.
    std::map<DWORD, D3DCOLOR> levels;
    for (const auto& d : Drawn(Client(window), CSelectQuestWindow::ID_SKILL))
        if (!d.text.empty()) levels[d.user] = d.colour;
    // The first quest is selected after building and has no skills, so no level may be drawn
    // before the selection changes.
    EXPECT_TRUE(levels.empty());
    window->GetGrid().SetCurSel(1);
    window->PostCommand(CSelectQuestWindow::ID_GRID, CSelectGridChild::CODE_SELECT, 0);
    Settle();
    for (const auto& d : Drawn(Client(window), CSelectQuestWindow::ID_SKILL))
        if (!d.text.empty()) levels[d.user] = d.colour;
    // Levels are keyed by the skill id each drawn entry carries, so an entry for the empty second
    // place would show up here as an extra key.
    EXPECT_EQ(levels, (std::map<DWORD, D3DCOLOR>{{5, 0xFFFFFFFF}, {28, CSelectQuestWindow::kMissing}}));
    DrawWindowFrames(2, "quest_window_skills");
    EXPECT_EQ(window->TooltipAt(POINT{630, 250}), CString(u"Cooking"));

    // A missing skill asks first; no keeps the window.
    window->PostCommand(CSelectQuestWindow::ID_ACCEPT, 0, 0);
    Settle();
    ASSERT_TRUE(window->GetQuestion().HasParentOrChild());
    EXPECT_TRUE(uitest::ShowsMessage(window->GetQuestion().GetDrawLink(CRyBaseWindow::LIST_CLIENT), 3507));
    // The question's answer comes as the command's first argument: 1 is no, 0 is yes. After no,
    // the window has to be ready to ask again, which the second accept relies on.
    window->PostCommand(CSelectQuestWindow::ID_QUESTION, 1, 0);
    Settle();
    EXPECT_FALSE(window->GetQuestion().HasParentOrChild());
    EXPECT_EQ(PendingRequestCount(), 0u);
    // Yes sends 17/4 code 21 with the 16-bit quest id; the command ends and
    // the controller waits for the answer.
    window->PostCommand(CSelectQuestWindow::ID_ACCEPT, 0, 0);
    Settle();
    window->PostCommand(CSelectQuestWindow::ID_QUESTION, 0, 0);
    Settle();
    auto sent = TakeRequests(1);
    ASSERT_EQ(sent.size(), 1u);
    // Code 21 is 0x15; the serial's two bytes are masked because they vary, and the quest id
    // closes the request as 02 03, high byte first.
    EXPECT_EQ(testsupport::ToHex(sent[0]).replace(12, 5, "SS SS"), "11 04 00 15 SS SS 00 01 00 00 02 02 03");
    EXPECT_EQ(controller_.FindWindow(kSelectQuestWindow), nullptr);
    EXPECT_TRUE(controller_.IsWaiting());
}

TEST_F(QuestWindowTest, QuestWithoutRequiredSkillsIsAcceptedWithoutAQuestion)
{
    CSelectQuestWindow* window = OpenBuilt({Detail(4)});
    ASSERT_NE(window, nullptr);
    // Enter on the grid accepts the selected quest, just as the button does. All skill places have
    // id 0, so nothing is missing and the request goes out without a question.
    window->PostCommand(CSelectQuestWindow::ID_GRID, CSelectGridChild::CODE_ENTER, 0);
    Settle();
    auto sent = TakeRequests(1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(testsupport::ToHex(sent[0]).replace(12, 5, "SS SS"), "11 04 00 15 SS SS 00 01 00 00 02 00 04");
    EXPECT_EQ(controller_.FindWindow(kSelectQuestWindow), nullptr);
}

TEST_F(QuestWindowTest, RefusedDetailRequestShowsTheErrorAndItsOkEndsTheCommand)
{
    // The connection has ended: the socket refuses the first request.
    sock_.Close();
    ASSERT_TRUE(PollUntil([&] { return sock_.GetState() == CTernSocket::STATE_ENDED; }));
    CSelectQuestWindow* window = OpenOffer(Offer({1, 2, 3}));
    ASSERT_NE(window, nullptr);
    Frames();
    // The refusal must not close the window by itself; it stays open to show the error until the
    // box is answered.
    ASSERT_EQ(Window<CSelectQuestWindow>(kSelectQuestWindow), window);
    ASSERT_TRUE(window->IsErrorShown());
    EXPECT_TRUE(uitest::ShowsMessage(window->GetErrorBox().GetDrawLink(CRyBaseWindow::LIST_CLIENT), 1139));
    // None of the three quests may be left marked as requested, and the serial of -1 below shows
    // that no answer is awaited.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(window->GetFetch().GetState(i), CDetailFetch::STATE_ASK) << i;
    EXPECT_EQ(window->GetRequestSerial(), -1);
    window->PostCommand(CCommandBaseWindow::ID_ERROR_BOX, 0, 0);
    Settle();
    EXPECT_EQ(controller_.FindWindow(kSelectQuestWindow), nullptr);
    EXPECT_FALSE(controller_.IsCommandActive());
}

TEST_F(QuestWindowTest, EscapeClosesWithSoundAndSendsNothing)
{
    ASSERT_NE(OpenBuilt({Detail(1)}), nullptr);
    // Clears the sounds of opening, so that the comparison below sees those of closing alone.
    TakeSounds();
    windows_.OnKeyDown(VK_ESCAPE, 1, 0);
    Settle();
    EXPECT_EQ(controller_.FindWindow(kSelectQuestWindow), nullptr);
    EXPECT_EQ(TakeSounds(), std::vector<int>{1537});
    EXPECT_EQ(PendingRequestCount(), 0u);
    EXPECT_FALSE(controller_.IsWaiting());
}

}  // namespace
