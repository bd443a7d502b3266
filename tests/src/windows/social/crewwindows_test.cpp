// The tavern's employ, fire and fortune windows opened through the command
// controller's openers, worked through their children and buttons, and the
// requests the test game server receives.
#include "windows/social/crewwindows.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "../../ui/command_window_fixture.h"
#include "tavern_messages.h"
#include "windows/social/socialwindows.h"

namespace {

using uitest::Drawn;

// The record in its fields' order: sailors, required, maximum, level,
// skill 1 and its cap, skill 2 and its cap; kinds of (price, count, skill
// 1, skill 2).
struct SKind {
    // Read by Employ() alone. Hired() ignores it, so the rating cases pass 0 here.
    LONGLONG price;
    SHORT count;
    WORD skill1, skill2;
};
// Builds the opening record for the employ window. The values fill slots 0 upward in the order
// given above, and each kind gets its position in the list as its kind number, so the order of the
// braces decides which row a test later selects.
CSelectEmploySailorData Employ(std::initializer_list<int> values, std::initializer_list<SKind> kinds)
{
    CSelectEmploySailorData data;
    int i = 0;
    for (int v : values) data.SetValue(i++, WORD(v));
    BYTE kind = 0;
    for (const SKind& k : kinds) {
        CSailor s;
        s.m_byKind = kind++;
        s.m_llAmount = k.price;
        s.m_nCount = k.count;
        s.m_wValue2 = k.skill1;
        s.m_wValue3 = k.skill2;
        // Value 4 repeats the count. Going through WORD first keeps a negative SHORT from being
        // sign-extended into a huge DWORD: -1 would give 65535.
        s.m_dwValue4 = DWORD(WORD(k.count));
        data.GetSailors().AddTail(s);
    }
    return data;
}

// Builds a hire list as the window would hold it, for ComputeCrewRatings(). Kinds are numbered by
// position as in Employ(), but price and value 4 stay unset; the counts and the two skills are
// what the rating cases vary.
CSailorList Hired(std::initializer_list<SKind> batches)
{
    CSailorList list;
    BYTE kind = 0;
    for (const SKind& k : batches) {
        CSailor s;
        s.m_byKind = kind++;
        s.m_nCount = k.count;
        s.m_wValue2 = k.skill1;
        s.m_wValue3 = k.skill2;
        list.AddTail(s);
    }
    return list;
}

// Adds the tavern's messages and windows to the command window fixture, with helpers that open the
// employ window, read what it draws and build the expected request bytes.
class CrewWindowTest : public uitest::CommandWindowTest {
protected:
    void SetUp() override
    {
        CommandWindowTest::SetUp();
        // A fatal assertion in the base SetUp() returns from that function alone, so the check is
        // needed here to keep the lines below from running on a half-built fixture.
        if (HasFatalFailure()) return;
        CDataContext::Current().SetGameMessageMap(0, tavernmessages::TavernMessages());
        // The controller's openers get their windows from this factory, so the social windows have
        // to be registered before a test calls Open().
        Factory([&](CCommandWindowFactory& f) { RegisterSocialWindows(f, {}, &core_); });
    }
    static bool Enabled(CDxWindow* window, int id)
    {
        // A missing control also gives false, so a failed EXPECT_TRUE can mean a wrong id as well
        // as a disabled button.
        CDxWindow* control = window->GetDlgItem(id);
        return control && control->IsWindowEnabled();
    }
    static CRyDrawLink* Client(CRyBaseWindow* window) { return window->GetDrawLink(CRyBaseWindow::LIST_CLIENT); }
    // "SS SS" stands for the request's serial.
    static std::string WithSerial(std::string hex, const testsupport::Bytes& sent, std::size_t at = 4)
    {
        // Two hex bytes and the space between them take five characters plus the terminator, which
        // fits in eight.
        char serial[8];
        // The serial differs from request to request, so it is copied from the sent bytes at
        // offsets 4 and 5. A packet too short to hold both gives 00 00, and the comparison then
        // fails without reading past the end.
        std::snprintf(serial, sizeof serial, "%02X %02X", sent.size() > at + 1 ? sent[at] : 0,
                      sent.size() > at + 1 ? sent[at + 1] : 0);
        // The pattern must contain "SS SS": otherwise find() returns npos and replace() throws
        // std::out_of_range.
        return hex.replace(hex.find("SS SS"), 5, serial);
    }
    CSelectEmploySailorWindow* OpenEmploy(LONG purse, const CSelectEmploySailorData& data)
    {
        // The purse is set before the window opens, so its first state already reflects the gold.
        // The result is checked with EXPECT because ASSERT cannot be used in a function that
        // returns a value; callers test the pointer instead.
        SetPurse(purse);
        EXPECT_EQ(Open(&CCommandController::OpenSelectEmploySailorWindow, 28, data), 1);
        return Window<CSelectEmploySailorWindow>(30021);
    }
    // The three ratings as the window draws them ("%3d" beside icons 253 to 255).
    static std::vector<std::u16string> Ratings(CSelectEmploySailorWindow* window)
    {
        std::vector<std::u16string> out;
        // Parts without text, such as the icons, are skipped, which leaves one string per rating
        // in the order level, skill 1, skill 2.
        for (DWORD user = 2; user <= 4; ++user)
            for (const auto& part : Drawn(Client(window), CSelectEmploySailorWindow::ID_FIGURES, user))
                if (!part.text.empty()) out.push_back(part.text);
        return out;
    }
};

TEST(CrewRatings, FollowTheCrewAndTheHiredKinds)
{
    struct Case {
        const char* name;
        std::initializer_list<int> values;
        std::initializer_list<SKind> hired;
        int level, skill1, skill2;
    };
    // Each average is taken over crew and hired together, then divided by ten with 9 added first,
    // which rounds up. In the last case skill 2 averages 11, and (11 + 9) / 10 = 2. With nobody
    // aboard and nobody hired the head count is 0, and the ratings must come out as 0 rather than
    // divide by it.
    const Case cases[] = {
        {"empty crew, nothing hired", {0, 5, 50, 300, 200, 99, 100, 99}, {}, 0, 0, 0},
        // (10 * 300 / 10 + 9) / 10 = 30; (200 * 10 / 10 + 9) / 10 = 20.
        {"crew only", {10, 5, 50, 300, 200, 99, 100, 99}, {}, 30, 20, 10},
        // Level diluted: 10 * 300 / 20 = 150 -> 15; skill 1 (2000 + 10 * 400) / 20 = 300 -> 30;
        // skill 2 (1000 + 10 * 0) / 20 = 50 -> 5.
        {"ten hired of kind 0", {10, 5, 50, 300, 200, 99, 100, 99}, {{0, 10, 400, 0}}, 15, 30, 5},
        // The caps hold: 30 and 5 capped at 25 and 4.
        {"capped", {10, 5, 50, 300, 200, 25, 100, 4}, {{0, 10, 400, 0}}, 15, 25, 4},
        // Only hired sailors: level 0, (3 * 95) / 3 + 9 = 104 -> 10.
        {"no crew aboard", {0, 5, 50, 300, 200, 99, 100, 99}, {{0, 3, 95, 11}}, 0, 10, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The record gets no tavern kinds here, so the skills of the hired sailors have to come
        // from the hire list itself.
        const SCrewRatings r = ComputeCrewRatings(Employ(c.values, {}), Hired(c.hired));
        EXPECT_EQ(r.level, c.level);
        EXPECT_EQ(r.skill1, c.skill1);
        EXPECT_EQ(r.skill2, c.skill2);
    }
}

// The hiring and fortune windows as a hand uses them: the mouse over a
// row or a cell rests a frame and is pressed and let go there, through the
// window manager as the client's frame hands the messages on. A kind's
// row, then a batch's cell hires the batch; a card's cell picks the card.
TEST_F(CrewWindowTest, MouseClicksHireABatchAndPickAFortuneCard)
{
    CSelectEmploySailorWindow* window =
        OpenEmploy(10000, Employ({20, 10, 60, 0, 0, 99, 0, 99}, {{20, 30, 0, 0}, {35, 10, 0, 0}, {40, 8, 0, 0}}));
    ASSERT_NE(window, nullptr);
    windows_.Update();
    // Clicks a point given in the control's client coordinates. The point is a copy, so turning it
    // into screen coordinates leaves the caller's value alone. The system cursor and the cursor
    // manager are moved before the mouse message, and a frame passes before the press, so the
    // hover has settled on the item by the time the button goes down.
    const auto click = [&](CRyBaseWindow* window, CDxWindow& control, POINT at) {
        control.ClientToScreen(&at);
        SetCursorPos(at.x, at.y);
        GetCursorManager().SetPosition(device_, at);
        windows_.OnMouseMove(0, at);
        windows_.Update();
        window->OnTimer(16);
        windows_.OnLButtonDown(MK_LBUTTON, at);
        windows_.OnLButtonUp(0, at);
        windows_.Update();
        window->OnTimer(16);
        Settle();
    };
    click(window, window->GetKinds(), POINT{100, 72});
    CSelectGridItem* batch = window->GetOptionGrid().GetItemAt(1);
    ASSERT_NE(batch, nullptr);
    // The cell is used as client coordinates of the grid. The click lands six pixels inside its
    // corner, clear of the edge shared with the neighbouring cell.
    const RECT cell = batch->GetCell();
    click(window, window->GetOptionGrid(), POINT{cell.left + 6, cell.top + 6});
    ASSERT_EQ(window->GetHired().GetCount(), 1);
    // Kind 0 is selected when the window opens, so finding kind 1 here shows that the click on the
    // row took effect before the batch was hired. Cell 1 is the batch of five.
    EXPECT_EQ(window->GetHired().GetHead().GetKind(), 1);
    EXPECT_EQ(window->HiredCount(), 5);
    window->Close(0);
    Settle();

    // The hiring window was closed without OK, so the purse still holds 10000 and covers the fee
    // of 500.
    CFortuneData data;
    data.m_dwValue = 500;
    for (DWORD card = 1; card <= 5; ++card) {
        CTarot tarot{card, 1};
        data.m_cards.AddTail(tarot);
    }
    ASSERT_EQ(Open(&CCommandController::OpenSelectFortuneWindow, 24, data), 1);
    auto* fortune = Window<CSelectFortuneWindow>(30014);
    ASSERT_NE(fortune, nullptr);
    windows_.Update();
    // The first card is selected from the start, so the final check on 3 can pass only if the
    // click moved the selection. Grid positions count from 0 while the card values start at 1.
    ASSERT_EQ(fortune->GetCards().GetCurSel(), 0);
    CSelectGridItem* card = fortune->GetCards().GetItemAt(3);
    ASSERT_NE(card, nullptr);
    const RECT face = card->GetCell();
    click(fortune, fortune->GetCards(), POINT{face.left + 6, face.top + 6});
    EXPECT_EQ(fortune->GetCards().GetCurSel(), 3);
}

TEST_F(CrewWindowTest, EmployBatchesGatherPerKindAndOkSendsTheThreeCounts)
{
    // 40 aboard of 60, kind 0 has 12 in the tavern, kind 1 has 3.
    CSelectEmploySailorWindow* window =
        OpenEmploy(10000, Employ({40, 30, 60, 0, 0, 99, 0, 99}, {{100, 12, 10, 10}, {50, 3, 5, 5}, {70, 0, 1, 1}}));
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(Enabled(window, CSelectEmploySailorWindow::ID_OK));
    // The hover texts: the required crew, the three ratings, the purse.
    EXPECT_EQ(window->HelpText(1).Left(8), CString(u"9533:30/"));
    const int helps[] = {9535, 9537, 9538, 424};
    for (DWORD user = 2; user <= 5; ++user)
        EXPECT_EQ(uitest::NumberedMessageId(window->HelpText(user).GetString()), helps[user - 2]) << user;
    EXPECT_TRUE(window->HelpText(6).IsEmpty());
    // Kind 0 selected: batches 1, 5 and 10 all fit.
    ASSERT_EQ(window->GetOptions().GetCount(), 3);
    // Option 1 is the batch of five. Posting it twice must merge into one entry of 5 + 5 = 10 for
    // the kind, not make two entries.
    window->PostCommand(CSelectEmploySailorWindow::ID_OPTIONS, 0, 1);
    Settle();
    window->PostCommand(CSelectEmploySailorWindow::ID_OPTIONS, 0, 1);
    Settle();
    ASSERT_EQ(window->GetHired().GetCount(), 1);
    EXPECT_EQ(window->GetHired().GetHead().GetCount(), 10);
    // Two left of kind 0 and ten of room: only batch 1 stays open.
    std::vector<DWORD> open;
    for (POSITION pos = window->GetOptions().GetHeadPosition(); pos;)
        open.push_back(window->GetOptions().GetNext(pos).GetValue4());
    // Value 4 of an option is its open flag, 1 or 0. After ten hires the stock is the tighter
    // limit: 12 - 10 = 2 left, against 60 - 40 - 10 = 10 places aboard.
    EXPECT_EQ(open, (std::vector<DWORD>{1, 0, 0}));
    // Clicking a disabled batch adds nothing.
    window->PostCommand(CSelectEmploySailorWindow::ID_OPTIONS, 0, 1);
    Settle();
    EXPECT_EQ(window->HiredCount(), 10);
    // Clicking the hire entry removes the kind.
    window->PostCommand(CSelectEmploySailorWindow::ID_HIRED, 0, 0);
    Settle();
    EXPECT_TRUE(window->GetHired().IsEmpty());
    EXPECT_FALSE(Enabled(window, CSelectEmploySailorWindow::ID_OK));
    // Kind 1 (3 left): batch 5 and 10 are closed.
    window->GetKinds().SetCurSel(1);
    window->PostCommand(CSelectEmploySailorWindow::ID_KINDS, CListBaseChild::CODE_SELECT, 1);
    Settle();
    open.clear();
    for (POSITION pos = window->GetOptions().GetHeadPosition(); pos;)
        open.push_back(window->GetOptions().GetNext(pos).GetValue4());
    EXPECT_EQ(open, (std::vector<DWORD>{1, 0, 0}));
    // Kind 1 is hired before kind 0 on purpose: the head of the list is checked below, and hiring
    // order alone would put kind 1 there.
    window->PostCommand(CSelectEmploySailorWindow::ID_OPTIONS, 0, 0);
    Settle();
    window->GetKinds().SetCurSel(0);
    window->PostCommand(CSelectEmploySailorWindow::ID_KINDS, CListBaseChild::CODE_SELECT, 0);
    Settle();
    window->PostCommand(CSelectEmploySailorWindow::ID_OPTIONS, 0, 1);
    Settle();
    // The hire list sorted by kind: 5 of kind 0 (500 gold), 1 of kind 1 (50).
    EXPECT_EQ(window->GetHired().GetHead().GetKind(), 0);
    EXPECT_EQ(window->TotalPrice(), 550);
    ASSERT_TRUE(Enabled(window, CSelectEmploySailorWindow::ID_OK));
    window->PostCommand(CSelectEmploySailorWindow::ID_OK, 0, 0);
    Settle();
    EXPECT_EQ(Window<CSelectEmploySailorWindow>(30021), nullptr);
    const auto sent = TakeRequests(1);
    ASSERT_EQ(sent.size(), 1u);
    // The fourth byte, 1C, is command code 28. The last three words are the counts in kind order,
    // high byte first: 5, 1 and 0. The third kind is sent as 0 although nothing of it was hired,
    // so a count's place tells its kind.
    EXPECT_EQ(testsupport::ToHex(sent[0]), WithSerial("11 04 00 1C SS SS 00 01 00 00 02 00 05 00 01 00 00", sent[0]));
}

TEST_F(CrewWindowTest, EmployShowsZeroRatingsForAnEmptyShipAndRefusesWhatThePurseCannotPay)
{
    CSelectEmploySailorWindow* window =
        OpenEmploy(400, Employ({0, 10, 20, 300, 200, 99, 100, 99}, {{100, 12, 10, 10}}));
    ASSERT_NE(window, nullptr);
    // The record carries level 300 and skills 200 and 100, yet with no sailors aboard they must
    // not show.
    EXPECT_EQ(Ratings(window), (std::vector<std::u16string>{u"  0", u"  0", u"  0"}));
    window->PostCommand(CSelectEmploySailorWindow::ID_OPTIONS, 0, 1);
    Settle();
    // Five at 100 gold against a purse of 400: the cost is drawn short.
    bool shortCost = false;
    for (const auto& part : Drawn(Client(window), CSelectEmploySailorWindow::ID_COST))
        shortCost = shortCost || part.colour == 0xFFFF8080u;
    EXPECT_TRUE(shortCost);
    EXPECT_FALSE(Enabled(window, CSelectEmploySailorWindow::ID_OK));
    // Posting the command goes around the disabled button, so this checks that the window's own
    // handler refuses to send as well.
    window->PostCommand(CSelectEmploySailorWindow::ID_OK, 0, 0);
    Settle();
    ASSERT_NE(Window<CSelectEmploySailorWindow>(30021), nullptr);
    EXPECT_EQ(PendingRequestCount(), 0u);
}

TEST_F(CrewWindowTest, FireRangeAndTheQuestionBelowTheRequiredCrew)
{
    struct Case {
        const char* name;
        int sailors;
        DWORD maximum, minimum;
    };
    // At least one sailor has to stay, so the maximum is the crew less one, 20 giving 19. With
    // none aboard it must stop at 0, since 0 - 1 in a DWORD would wrap to a huge number. The
    // minimum is 1 unless the maximum is 0.
    const Case cases[] = {{"one aboard", 1, 0, 0}, {"none aboard", 0, 0, 0}, {"twenty aboard", 20, 19, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSelectFireSailorData data;
        data.m_dwValue[0] = DWORD(c.sailors);
        data.m_dwValue[1] = 15;
        data.m_dwValue[2] = 40;
        ASSERT_EQ(Open(&CCommandController::OpenSelectFireSailorWindow, 29, data), 1);
        auto* window = Window<CSelectFireSailorWindow>(30022);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->GetCalc().GetParam().maximum, c.maximum);
        EXPECT_EQ(window->GetCalc().GetParam().minimum, c.minimum);
        // With one or none aboard the range is 0 to 0, so typing a 1 must leave OK disabled; with
        // twenty aboard it is a valid number.
        window->GetCalc().AppendDigit(1);
        Settle();
        EXPECT_EQ(Enabled(window, CSelectFireSailorWindow::ID_OK), c.sailors > 1);
        window->Close(0);
    }
    EXPECT_EQ(PendingRequestCount(), 0u);

    // Twenty aboard, fifteen required: firing six asks, no keeps the
    // window, yes sends the number.
    CSelectFireSailorData data;
    data.m_dwValue[0] = 20;
    data.m_dwValue[1] = 15;
    data.m_dwValue[2] = 40;
    ASSERT_EQ(Open(&CCommandController::OpenSelectFireSailorWindow, 29, data), 1);
    auto* window = Window<CSelectFireSailorWindow>(30022);
    ASSERT_NE(window, nullptr);
    // Firing six leaves 14, one below the required fifteen, which turns the gauge to the short
    // colour and makes OK ask first.
    window->GetCalc().AppendDigit(6);
    Settle();
    bool shortGauge = false;
    for (const auto& part : Drawn(Client(window), CSelectFireSailorWindow::ID_GAUGE, 1))
        shortGauge = shortGauge || part.colour == 0xFFFF8080u;
    EXPECT_TRUE(shortGauge);
    window->PostCommand(CSelectFireSailorWindow::ID_OK, 0, 0);
    Settle();
    ASSERT_TRUE(window->GetQuestion().HasParentOrChild());
    EXPECT_FALSE(window->IsWindowEnabled());
    // Code 1 is the answer no and code 0 is yes. After no, the window must be usable again with
    // nothing sent, and OK has to be pressed once more to bring the question back before yes can
    // be given.
    window->PostCommand(CSelectFireSailorWindow::ID_QUESTION, 1, 0);
    Settle();
    EXPECT_TRUE(window->IsWindowEnabled());
    EXPECT_EQ(PendingRequestCount(), 0u);
    window->PostCommand(CSelectFireSailorWindow::ID_OK, 0, 0);
    Settle();
    window->PostCommand(CSelectFireSailorWindow::ID_QUESTION, 0, 0);
    Settle();
    EXPECT_EQ(Window<CSelectFireSailorWindow>(30022), nullptr);
    const auto sent = TakeRequests(1);
    ASSERT_EQ(sent.size(), 1u);
    // Byte 1D is command code 29, and the closing word is the number fired, 6.
    EXPECT_EQ(testsupport::ToHex(sent[0]), WithSerial("11 04 00 1D SS SS 00 01 00 00 02 00 06", sent[0]));
}

TEST_F(CrewWindowTest, FortuneNeedsTheFeeAndSendsWithoutACard)
{
    CFortuneData data;
    data.m_dwValue = 500;
    for (DWORD card = 1; card <= 5; ++card) {
        CTarot tarot{card, 1};
        data.m_cards.AddTail(tarot);
    }
    // Too little gold: the fee is short, OK stays off whatever card, and
    // activating a card sends nothing.
    SetPurse(499);
    ASSERT_EQ(Open(&CCommandController::OpenSelectFortuneWindow, 24, data), 1);
    auto* window = Window<CSelectFortuneWindow>(30014);
    ASSERT_NE(window, nullptr);
    bool shortFee = false;
    for (const auto& part : Drawn(Client(window), CSelectFortuneWindow::ID_FEE))
        shortFee = shortFee || part.colour == 0xFFFF8080u;
    EXPECT_TRUE(shortFee);
    for (int card = 0; card < 5; ++card) {
        window->GetCards().SetCurSel(card);
        window->PostCommand(CSelectFortuneWindow::ID_CARDS, CSelectGridChild::CODE_SELECT, card);
        Settle();
        EXPECT_FALSE(Enabled(window, CSelectFortuneWindow::ID_OK)) << card;
    }
    // Both ways of confirming are tried without the fee, a double click on a card and OK itself.
    // They are posted past the disabled button, so the handlers have to check the purse
    // themselves.
    window->PostCommand(CSelectFortuneWindow::ID_CARDS, CSelectGridChild::CODE_DOUBLE_CLICK, 2);
    window->PostCommand(CSelectFortuneWindow::ID_OK, 0, 0);
    Settle();
    ASSERT_NE(Window<CSelectFortuneWindow>(30014), nullptr);
    EXPECT_EQ(PendingRequestCount(), 0u);
    window->Close(0);

    // A purse equal to the fee is enough. The window is opened anew after the change and looked up
    // again, because the earlier pointer belongs to the closed one.
    SetPurse(500);
    ASSERT_EQ(Open(&CCommandController::OpenSelectFortuneWindow, 24, data), 1);
    window = Window<CSelectFortuneWindow>(30014);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(Enabled(window, CSelectFortuneWindow::ID_OK));
    window->PostCommand(CSelectFortuneWindow::ID_OK, 0, 0);
    Settle();
    EXPECT_EQ(Window<CSelectFortuneWindow>(30014), nullptr);
    const auto sent = TakeRequests(1);
    ASSERT_EQ(sent.size(), 1u);
    // Byte 18 is command code 24. The request ends without any card value, so the selected card
    // does not reach the server.
    EXPECT_EQ(testsupport::ToHex(sent[0]), WithSerial("11 04 00 18 SS SS 00 01 00 00 02", sent[0]));
}

}  // namespace
