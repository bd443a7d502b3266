// The licence desk's auto-cruising permit window opened through the command
// controller's opener: the price against the purse, the permits held, and
// the purchase the test game server receives.
#include "windows/harbour/cruisinglicence.h"

#include <gtest/gtest.h>

#include "harbour_fixture.h"

namespace {

using uitest::Drawn;
using uitest::DrawnMessages;

class CruisingLicenceTest : public harbourtest::HarbourWindowTest {
protected:
    void SetUp() override
    {
        HarbourWindowTest::SetUp();
        if (HasFatalFailure()) return;
        static const CFormatMessageMap* const messages = testsupport::MakeNumberedMessages({424, 920});
        CDataContext::Current().SetGameMessageMap(0, messages);
    }
    // Opens the window through the controller's opener with command code 83 and returns it, or
    // null when no window with id 30062 is there after settling.
    CAutoCruisingLisenceInfoWindow* OpenLicence(LONG held, LONG price, LONG seller)
    {
        CAutoCruiseInfo data;
        data.Set(held, price, seller);
        EXPECT_EQ(Open(&CCommandController::OpenAutoCruisingLisenceInfoWindow, 83, data), 1);
        Settle();
        return Window<CAutoCruisingLisenceInfoWindow>(30062);
    }
};

TEST_F(CruisingLicenceTest, ThePurseDecidesWhetherOnePermitCanBeBought)
{
    struct Case {
        const char* name;
        LONG purse;
        bool buy;
    };
    // The two purses sit on both sides of the limit: 700 against a price of 700 may buy, 699 may
    // not, so equality counts as enough.
    const Case cases[] = {{"exactly the price", 700, true}, {"one gold short", 699, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The purse is set before the window opens, so the window is built with this amount.
        SetPurse(c.purse);
        CAutoCruisingLisenceInfoWindow* window = OpenLicence(4, 700, 0x01000002);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(ActEnabled(*window), c.buy);
        CRyDrawLink* list = window->GetDrawLink(CRyBaseWindow::LIST_CLIENT);
        // The held count in the caption; the price red when short.
        const auto held = DrawnMessages(list, 920);
        ASSERT_EQ(held.size(), 1u);
        EXPECT_EQ(held[0].text, u"920:4/0");
        bool red = false;
        // One part in this colour is enough to mark the price as short; the test expects it
        // exactly when buying is disabled.
        for (const auto& part : Drawn(list, 0, 0)) red = red || part.colour == 0xFFFF8080u;
        EXPECT_EQ(red, !c.buy);
        // The purse row (user 1) carries the hover text 424; only drawn
        // primitives are hit.
        DrawWindowFrames(2, "licence_hover");
        const auto purse = Drawn(list, 0, CAutoCruisingLisenceInfoWindow::USER_PURSE);
        ASSERT_FALSE(purse.empty());
        const RECT& r = purse.front().rect;
        EXPECT_EQ(window->HelpTextAt(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}), 424u);
        // The window is closed before the next case, which opens the same id again.
        window->PostCommand(CAutoCruisingLisenceInfoWindow::ID_CANCEL, 0, 0);
        Settle();
        EXPECT_EQ(Window<CAutoCruisingLisenceInfoWindow>(30062), nullptr);
    }
    // Both windows were cancelled, the one that could buy included, so no request may be waiting.
    EXPECT_EQ(PendingRequestCount(), 0u);
}

TEST_F(CruisingLicenceTest, BuyingSendsTheSellerAndOnePermit)
{
    SetPurse(5000);
    CAutoCruisingLisenceInfoWindow* window = OpenLicence(0, 700, 0x01000002);
    ASSERT_NE(window, nullptr);
    window->PostCommand(CAutoCruisingLisenceInfoWindow::ID_BUY, 0, 0);
    Settle();
    const auto sent = TakeRequests(1);
    ASSERT_EQ(sent.size(), 1u);
    // 53 is the opener's code 83 in hexadecimal, and SS SS blanks the serial. Then come a zero
    // byte, the seller 0x01000002 with its high byte first, and the count 1.
    EXPECT_EQ(Blank(sent[0]), "11 04 00 53 SS SS 00 01 00 00 02 01");
    EXPECT_EQ(Window<CAutoCruisingLisenceInfoWindow>(30062), nullptr);
}

}  // namespace
