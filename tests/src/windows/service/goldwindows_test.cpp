// The bank's deposit and withdrawal windows opened through the command
// controller's openers, worked through their calculator and buttons, and
// the requests the test game server receives.
#include "windows/service/goldwindows.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "../../ui/command_window_fixture.h"
#include "interface_art.h"
#include "windows/service/servicewindows.h"

namespace {

using uitest::Drawn;
using uitest::ShowsMessage;

// Balance and debt are in thousands of gold, while the purse the tests set is in single gold
// pieces. A balance of 10 therefore stands for 10,000 gold and a purse of 5000 for 5 of these
// units. Slot 1 holds the balance and slot 2 the debt.
CSelectDepositGoldData Deposit(LONG balance, LONG debt)
{
    CSelectDepositGoldData d;
    d.SetAmount(1, balance);
    d.SetAmount(2, debt);
    return d;
}

// Same units and slots as the deposit data, with the credit still to be drawn in slot 3.
CSelectWithdrawGoldData Withdraw(LONG balance, LONG debt, LONG credit)
{
    CSelectWithdrawGoldData d;
    d.SetAmount(1, balance);
    d.SetAmount(2, debt);
    d.SetAmount(3, credit);
    return d;
}

// Each test opens a real window through the controller, works it by posted commands, keys or
// calculator digits, then reads its state, its draw list or the queued requests.
class GoldWindowTest : public uitest::CommandWindowTest {
protected:
    void SetUp() override
    {
        CommandWindowTest::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so without this check the
        // registration would go on with a half-built fixture.
        if (HasFatalFailure()) return;
        Factory([&](CCommandWindowFactory& f) { RegisterServiceWindows(f, &core_, nullptr); });
    }
    // The purse is set before the window opens because the tests read the calculator's range
    // straight after opening. The check on the opener is an EXPECT, as ASSERT cannot be used in a
    // function that returns a value; callers assert that the pointer is not null instead.
    CSelectDepositGoldWindow* OpenDeposit(LONG purse, LONG balance, LONG debt)
    {
        SetPurse(purse);
        EXPECT_EQ(Open(&CCommandController::OpenSelectDepositGoldWindow, 36, Deposit(balance, debt)), 1);
        return Window<CSelectDepositGoldWindow>(30019);
    }
    CSelectWithdrawGoldWindow* OpenWithdraw(LONG purse, LONG balance, LONG debt, LONG credit)
    {
        SetPurse(purse);
        EXPECT_EQ(Open(&CCommandController::OpenSelectWithdrawGoldWindow, 37, Withdraw(balance, debt, credit)), 1);
        return Window<CSelectWithdrawGoldWindow>(30020);
    }
    // Feeds the digits in reading order, so "1500" becomes 1500. Digits add to what is already
    // typed, and the string must hold decimal digits only. Settle runs before the caller looks at
    // the OK button or the rows.
    void Type(CGoldWindowBase* window, const char* digits)
    {
        for (const char* d = digits; *d; ++d) window->GetCalc().AppendDigit(*d - '0');
        Settle();
    }
    // A missing OK button counts as disabled.
    static bool OkEnabled(CGoldWindowBase* window)
    {
        CDxWindow* ok = window->GetDlgItem(CGoldWindowBase::ID_OK);
        return ok && ok->IsWindowEnabled();
    }
    static CRyDrawLink* Client(CGoldWindowBase* window) { return window->GetDrawLink(CRyBaseWindow::LIST_CLIENT); }
    // "SS SS" stands for the request's serial.
    static std::string WithSerial(std::string hex, const testsupport::Bytes& sent)
    {
        // The serial is copied out of the sent message itself, so the comparison pins every byte
        // but those two. The text put in is five characters, the same length as the placeholder,
        // which the expected string must contain or replace throws.
        char serial[8];
        std::snprintf(serial, sizeof serial, "%02X %02X", sent.size() > 5 ? sent[4] : 0, sent.size() > 5 ? sent[5] : 0);
        return hex.replace(hex.find("SS SS"), 5, serial);
    }
};

TEST_F(GoldWindowTest, DepositRangeNoticeAndOkFollowTheFigures)
{
    struct Case {
        const char* name;
        LONG purse, balance, debt;
        DWORD maximum, minimum;
        bool full;
        const char* typed;
        bool ok;
    };
    // The maximum is the smaller of the purse in whole thousands and the room left in the account.
    // In the first row 5000 / 1000 = 5 is far below the room of 999,990, so 5 wins. With 999 gold
    // the maximum is 0 while the minimum stays 1, so no figure enables OK, yet the full-account
    // notice stays away.
    const Case cases[] = {
        {"purse of five thousand", 5000, 10, 0, 5, 1, false, "3", true},
        {"purse below a thousand", 999, 10, 0, 0, 1, false, "1", false},
        {"account full without debt", 5000000, 1000000, 0, 0, 0, true, "1", false},
        // Room 1,000,000 - (999,000 - 5,000) = 6,000, more than 1,000,000 - balance.
        {"debt widens the room", 10000000, 999000, 5000, 6000, 1, false, "1500", true},
        {"more than the room", 10000000, 999000, 5000, 6000, 1, false, "7000", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSelectDepositGoldWindow* window = OpenDeposit(c.purse, c.balance, c.debt);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->GetCalc().GetParam().maximum, c.maximum);
        EXPECT_EQ(window->GetCalc().GetParam().minimum, c.minimum);
        EXPECT_EQ(ShowsMessage(Client(window), 4007), c.full);
        Type(window, c.typed);
        EXPECT_EQ(OkEnabled(window), c.ok);
        // Closing here lets the next case open a window with its own figures.
        window->Close(0);
        EXPECT_EQ(Window<CSelectDepositGoldWindow>(30019), nullptr);
    }
    // Typing and closing alone must not queue a request.
    EXPECT_EQ(PendingRequestCount(), 0u);
}

TEST_F(GoldWindowTest, DepositSendsTheAmountInGoldAndEndsTheCommand)
{
    CSelectDepositGoldWindow* window = OpenDeposit(5000, 10, 0);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetWindowId(), 30019);
    EXPECT_TRUE(controller_.IsCommandActive());
    Type(window, "3");
    ASSERT_TRUE(OkEnabled(window));
    // The net row shows (10 + 3) thousand gold in white.
    const auto net = Drawn(Client(window), CGoldWindowBase::ID_NET_ROW);
    // The loop below would pass on an empty row, so the row must first be shown to have parts.
    ASSERT_FALSE(net.empty());
    for (const auto& part : net) EXPECT_NE(part.colour, 0xFFFF8080u);
    window->PostCommand(CGoldWindowBase::ID_OK, 0, 0);
    Settle();
    EXPECT_EQ(Window<CSelectDepositGoldWindow>(30019), nullptr);
    // The window is gone, but the controller goes on waiting for the server's answer, with a limit
    // of 10000 on its timer.
    EXPECT_TRUE(controller_.GetWaitingFlag());
    EXPECT_EQ(controller_.GetTimer().GetLimit(), 10000u);
    const auto sent = TakeRequests(1);
    ASSERT_EQ(sent.size(), 1u);
    // The fourth byte, 24, is command 36 in hex, as given to the opener. The last four bytes are
    // the amount in gold: 0B B8 is 3000, the typed 3 times a thousand.
    EXPECT_EQ(testsupport::ToHex(sent[0]), WithSerial("11 04 00 24 SS SS 00 01 00 00 02 00 00 0B B8", sent[0]));
}

TEST_F(GoldWindowTest, DepositWithDebtAboveBalanceShowsTheNetRowShort)
{
    // The net is 10 - 50 = -40 thousand, so the row is short before anything is typed.
    CSelectDepositGoldWindow* window = OpenDeposit(5000, 10, 50);
    ASSERT_NE(window, nullptr);
    const auto net = Drawn(Client(window), CGoldWindowBase::ID_NET_ROW, 1);
    ASSERT_FALSE(net.empty());
    bool shortColour = false;
    for (const auto& part : net) shortColour = shortColour || part.colour == 0xFFFF8080u;
    EXPECT_TRUE(shortColour);
    // A deposit beyond the purse turns the amount row short.
    Type(window, "6");
    bool amountShort = false;
    // No check for an empty row is needed here: the flag starts false, so a row without parts
    // fails the test.
    for (const auto& part : Drawn(Client(window), CGoldWindowBase::ID_AMOUNT_ROW, 0))
        amountShort = amountShort || part.colour == 0xFFFF8080u;
    EXPECT_TRUE(amountShort);
}

TEST_F(GoldWindowTest, WithdrawalRoomInThePurse)
{
    struct Case {
        const char* name;
        LONG purse;
        bool notice;
        DWORD maximum;
    };
    // The purse holds at most 100,000,000 gold. From 99,999,001 there is room for 999, which is no
    // whole thousand, so the maximum is 0 and the notice shows; one gold less in the purse leaves
    // exactly 1,000 and a maximum of 1. With an empty purse the balance of 5 is the limit.
    const Case cases[] = {
        {"999 gold of room", 99999001, true, 0},
        {"1,000 gold of room", 99999000, false, 1},
        {"empty purse", 0, false, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSelectWithdrawGoldWindow* window = OpenWithdraw(c.purse, 5, 0, 0);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(ShowsMessage(Client(window), 4008), c.notice);
        EXPECT_EQ(window->GetCalc().GetParam().maximum, c.maximum);
        window->Close(0);
    }
}

TEST_F(GoldWindowTest, CreditIsAskedFirstAndNoLeavesTheWindowAsItWas)
{
    // With nothing in the account the whole maximum of 50 comes from credit, so any amount typed
    // needs the question.
    CSelectWithdrawGoldWindow* window = OpenWithdraw(0, 0, 0, 50);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetCalc().GetParam().minimum, 1u);
    EXPECT_EQ(window->GetCalc().GetParam().maximum, 50u);
    Type(window, "7");
    ASSERT_TRUE(OkEnabled(window));
    window->PostCommand(CGoldWindowBase::ID_OK, 0, 0);
    Settle();
    ASSERT_TRUE(window->GetQuestion().HasParentOrChild());
    // The window is disabled while its question is up, and the answer reaches it as an ID_QUESTION
    // command whose second argument is 0 for yes and 1 for no.
    EXPECT_FALSE(window->IsWindowEnabled());
    // No: the question goes, the window is as it was, nothing is sent.
    window->PostCommand(CGoldWindowBase::ID_QUESTION, 1, 0);
    Settle();
    EXPECT_FALSE(window->GetQuestion().HasParentOrChild());
    EXPECT_TRUE(window->IsWindowEnabled());
    EXPECT_EQ(window->GetValue(), 7u);
    EXPECT_EQ(PendingRequestCount(), 0u);
    // Yes: 7,000 gold drawn on credit.
    window->PostCommand(CGoldWindowBase::ID_OK, 0, 0);
    Settle();
    window->PostCommand(CGoldWindowBase::ID_QUESTION, 0, 0);
    Settle();
    EXPECT_EQ(Window<CSelectWithdrawGoldWindow>(30020), nullptr);
    const auto sent = TakeRequests(1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(testsupport::ToHex(sent[0]), WithSerial("11 04 00 25 SS SS 00 01 00 00 02 00 00 1B 58", sent[0]));
}

TEST_F(GoldWindowTest, NegativeBalanceNeverEnablesOk)
{
    CSelectWithdrawGoldWindow* window = OpenWithdraw(0, -5, 0, 50);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetCalc().GetParam().maximum, 50u);
    // The window stays open between the two rounds, so the figures are 1 and then 10. Both lie
    // under the maximum of 50, which shows that the negative balance, not the range, keeps OK
    // disabled.
    for (const char* typed : {"1", "0"}) {
        Type(window, typed);
        EXPECT_FALSE(OkEnabled(window)) << window->GetValue();
    }
}

TEST_F(GoldWindowTest, HoverHelpOnlyOnThePurseAndNetRows)
{
    CSelectDepositGoldWindow* window = OpenDeposit(5000, 10, 0);
    ASSERT_NE(window, nullptr);
    // Only drawn primitives are hit.
    DrawWindowFrames(2, "gold_hover");
    auto centre = [](const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; };
    struct Case {
        DWORD id;
        DWORD help;
    };
    // A help id of 0 means the row has no hover text.
    for (const Case& c : {Case{CGoldWindowBase::ID_AMOUNT_ROW, 0}, Case{CGoldWindowBase::ID_PURSE_ROW, 424},
                          Case{CGoldWindowBase::ID_NET_ROW, 526}}) {
        const auto row = Drawn(Client(window), c.id);
        ASSERT_FALSE(row.empty()) << c.id;
        EXPECT_EQ(window->HelpTextAt(centre(row.front().rect)), c.help) << c.id;
    }
}

TEST_F(GoldWindowTest, EscapeClosesWithSoundAndSendsNothing)
{
    for (int kind = 0; kind < 2; ++kind) {
        SCOPED_TRACE(kind);
        // The casts give both branches one type, since pointers to two sibling classes have no
        // common type of their own.
        CGoldWindowBase* window = kind == 0 ? static_cast<CGoldWindowBase*>(OpenDeposit(5000, 10, 0))
                                            : static_cast<CGoldWindowBase*>(OpenWithdraw(0, 5, 0, 0));
        ASSERT_NE(window, nullptr);
        // Empties the sounds gathered while opening, so the list read below holds only what the
        // escape key caused.
        TakeSounds();
        windows_.OnKeyDown(VK_ESCAPE, 1, 0);
        Settle();
        EXPECT_EQ(controller_.FindWindow(kind == 0 ? 30019 : 30020), nullptr);
        EXPECT_FALSE(controller_.IsCommandActive());
        EXPECT_EQ(TakeSounds(), std::vector<int>{1537});
    }
    EXPECT_EQ(PendingRequestCount(), 0u);
}

class GoldWindowPixelTest : public draw2dtest::OnOpenGL<GoldWindowTest> {};

TEST_F(GoldWindowPixelTest, NetRowDigitsShortAndDividerWhiteOnScreen)
{
    CSelectDepositGoldWindow* window = OpenDeposit(5000, 10, 50);
    ASSERT_NE(window, nullptr);
    const d3d9test::Pixels frame = DrawWindowFrames(3, "gold_deposit_debt", 0xFF000000);
    RECT client{};
    window->GetClientScreenRect(&client);
    // Digits of the net row in the short colour.
    const auto net = Drawn(Client(window), CGoldWindowBase::ID_NET_ROW, 1);
    ASSERT_FALSE(net.empty());
    // Grows the rectangle over all parts of the row, so that the scan covers each digit and not
    // just the first.
    RECT row = net.front().rect;
    for (const auto& part : net) UnionRect(&row, &row, &part.rect);
    // The glyphs of the digit font (digits, comma, minus) have white
    // strokes; drawn in 0xFFFF8080 the strokes take that colour.
    auto modulate = [](std::uint32_t c, std::uint32_t by) {
        std::uint32_t out = 0xFF000000u;
        for (int shift : {0, 8, 16}) out |= (((c >> shift) & 0xFF) * ((by >> shift) & 0xFF) / 255) << shift;
        return out;
    };
    // Allows a difference of 2 per channel, alpha included, for rounding in the drawing.
    auto near = [](std::uint32_t a, std::uint32_t b) {
        for (int shift : {0, 8, 16, 24})
            if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 2) return false;
        return true;
    };
    int shortPixels = 0;
    int whitePixels = 0;
    for (LONG y = row.top; y < row.bottom; ++y)
        for (LONG x = row.left; x < row.right; ++x) {
            // Row rectangles are relative to the client area, while the frame is addressed in
            // screen pixels, hence the added client origin.
            const std::uint32_t p = frame.at(UINT(client.left + x), UINT(client.top + y));
            if (near(p, modulate(datagen::kGlyphStroke, 0xFFFF8080u))) ++shortPixels;
            if (near(p, datagen::kGlyphStroke)) ++whitePixels;
        }
    EXPECT_GT(shortPixels, 20);
    // One untinted stroke pixel is enough to fail, so every digit in the row must carry the short
    // colour.
    EXPECT_EQ(whitePixels, 0);
    // The divider: its middle graphic over four columns from client x 164,
    // halfway down, in white (the graphic's own colour).
    const UINT y = UINT(client.top + 100);
    const std::uint32_t divider = datagen::SpriteColour(0, 82);
    for (int dx = 0; dx < 4; ++dx) EXPECT_EQ(frame.at(UINT(client.left + 164 + dx), y), divider) << dx;
    // The columns on either side, 163 and 168, must differ, which fixes the divider's width at
    // exactly four.
    EXPECT_NE(frame.at(UINT(client.left + 163), y), divider);
    EXPECT_NE(frame.at(UINT(client.left + 168), y), divider);
}

}  // namespace
