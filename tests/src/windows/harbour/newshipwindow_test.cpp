// The ship-building order window opened through the command controller's
// opener: the kinds' details road, the four steps and the buttons that
// follow them, the material and capacity rules with the price they give,
// the name checks and the order sent to the test game server.
#include "windows/harbour/newshipwindow.h"

#include <gtest/gtest.h>

#include "common/utf8.h"
#include "data/wordcheck.h"
#include "draw2d/fontmanager.h"
#include "harbour_fixture.h"
#include "text_tables.h"
#include "ui/titlewindow.h"

namespace {

using uitest::Drawn;

// A kind with its details: price 1000, figure 7, durability 200, sailors 20,
// load 30, hold 50 (total 100), performance 1 base 150, performance 4 50.
CRyShipData Candidate(BYTE type, LONGLONG price = 1000)
{
    CRyShipData ship;
    ship.SetShipType(type);
    ship.SetName(u"Kind");
    ship.SetPrice(price);
    // GetFigure() on the order window reads this value back as 7 in the requirement test.
    ship.SetPriceCount(7);
    ship.SetMaxDurability(200);
    ship.SetDurability(200);
    ship.SetMaxSailors(20);
    ship.SetRequiredSailors(12);
    ship.SetLoadCapacity(30);
    ship.SetHoldCapacity(50);
    ship.SetTotalCapacity(100);
    ship.SetPerformance1Base(150);
    ship.SetPerformance2Base(100);
    ship.SetPerformance2Extra(20);
    ship.SetPerformance4(50);
    ship.SetAvailable(1);
    return ship;
}

// The three rates are percentages of the kind's values. With the default material {1, 50, 200,
// 120}, a durability of 200 becomes 100 and a price of 1000 becomes 1200.
CCommandNewShip::CMaterial Material(BYTE id, BYTE durability, BYTE performance, LONGLONG priceRate)
{
    CCommandNewShip::CMaterial material;
    material.SetMaterialId(id);
    material.SetDurabilityRate(durability);
    material.SetPerformanceRate(performance);
    material.SetPriceRate(priceRate);
    return material;
}

// Builds what the opener receives. The range decides whether the capacity step is offered and how
// far the total may move, and the count can block the order. Tests that don't care about materials
// get a single one at 120 %, so their price turns from 1000 to 1200 once the material step is
// reached.
CNewShipData Data(DWORD range, DWORD count, std::initializer_list<CRyShipData> kinds,
                  std::initializer_list<CCommandNewShip::CMaterial> materials = {Material(1, 50, 200, 120)})
{
    CNewShipData data;
    data.SetCapacityPercent(range);
    data.SetBuildCount(count);
    for (CRyShipData kind : kinds) data.GetCandidates().Add(kind);
    for (CCommandNewShip::CMaterial material : materials) data.GetMaterials().Add(material);
    return data;
}

// Adds to the harbour rig the texts of this window, a full purse and helpers that open the window
// and press its buttons. Tests that depend on the gold set the purse again before they open the
// window.
class NewShipWindowTest : public harbourtest::HarbourWindowTest {
protected:
    void SetUp() override
    {
        HarbourWindowTest::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so the failure has to be
        // looked up here before the rig is used.
        if (HasFatalFailure()) return;
        // Built once for all tests of the class. It goes into slot 0 after the base SetUp has
        // filled that slot, so this list has to name each text these tests look for.
        static const CFormatMessageMap* const messages = testsupport::MakeNumberedMessages(
            {424,  503,  611,  736,  1139, 2704, 3006, 3007, 3711, 3712, 3713, 3714, 3719, 3720,
             3722, 9009, 9501, 9502, 9503, 9504, 9522, 9540, 9543, 9545, 9547, 9549, 9552, 30019});
        CDataContext::Current().SetGameMessageMap(0, messages);
        // Far above the 1000 to 1320 the ordinary orders cost, so gold does not hold back the Next
        // button unless a test lowers it.
        SetPurse(100000);
    }
    // Gives null when the opener refuses or no window 30044 is up after the frames. The 5 is the
    // command code that comes back in the requests: "00 05" in the 17/4 order and "05" in the 17/5
    // details request.
    CNewShipWindow* Open(const CNewShipData& data)
    {
        const SCommandTarget target{SCommandTarget::KIND_CHARACTER, uitest::kFacilityCharacter};
        if (!controller_.OpenNewShipWindow(target, 5, data, {})) return nullptr;
        Frames(2);
        return Window<CNewShipWindow>(30044);
    }
    // A missing control counts as not enabled, so a false result alone does not tell a disabled
    // button from one that the current step does not have.
    static bool Enabled(CDxWindow& window, int id)
    {
        CDxWindow* button = window.GetDlgItem(id);
        return button && button->IsWindowEnabled();
    }
    // Posts the command to the window instead of clicking the button, so it is sent even while the
    // button is disabled. The press of Back on step 0 relies on this.
    void Press(CNewShipWindow& window, int id)
    {
        window.PostCommand(id, 0, 0);
        Settle();
    }
};

TEST_F(NewShipWindowTest, TheCapacityStepIsOfferedFromARangeOfFivePercent)
{
    struct Case {
        DWORD range;
        int afterMaterial;
    };
    // The two values on either side of the limit: with 4 the material step leads straight to the
    // name, with 5 the capacity step comes between.
    const Case cases[] = {{4, CNewShipWindow::STEP_NAME}, {5, CNewShipWindow::STEP_CAPACITY}};
    for (const Case& c : cases) {
        CNewShipWindow* window = Open(Data(c.range, 0, {Candidate(3)}));
        ASSERT_NE(window, nullptr) << c.range;
        ASSERT_TRUE(window->IsBuilt()) << c.range;
        // The candidate already carries its details, so the window is built without asking the
        // server.
        EXPECT_EQ(PendingRequestCount(), 0u);
        EXPECT_EQ(window->GetStep(), 0);
        EXPECT_FALSE(Enabled(*window, CNewShipWindow::ID_BACK)) << c.range;
        ASSERT_TRUE(Enabled(*window, CNewShipWindow::ID_NEXT)) << c.range;
        // Back on step 0 does nothing.
        Press(*window, CNewShipWindow::ID_BACK);
        EXPECT_EQ(window->GetStep(), 0);
        Press(*window, CNewShipWindow::ID_NEXT);
        ASSERT_EQ(window->GetStep(), 1) << c.range;
        EXPECT_NE(dynamic_cast<CNewShipChildMaterial*>(window->GetStepChild()), nullptr);
        EXPECT_TRUE(Enabled(*window, CNewShipWindow::ID_BACK)) << c.range;
        Press(*window, CNewShipWindow::ID_NEXT);
        EXPECT_EQ(window->GetStep(), c.afterMaterial) << c.range;
        // The name step has the order button in the place of next.
        if (c.afterMaterial == CNewShipWindow::STEP_NAME) {
            EXPECT_NE(window->GetDlgItem(CNewShipWindow::ID_ORDER), nullptr);
            EXPECT_EQ(window->GetDlgItem(CNewShipWindow::ID_NEXT), nullptr);
        }
        // Back returns to the material step in both rounds, so with a range of 4 the capacity step
        // is skipped in this direction as well.
        Press(*window, CNewShipWindow::ID_BACK);
        EXPECT_EQ(window->GetStep(), 1) << c.range;
        // The command is ended and settled so that the next round opens a fresh window.
        controller_.EndCommand();
        Settle();
    }
}

TEST_F(NewShipWindowTest, NextFollowsTheCountValueAndTheGold)
{
    struct Case {
        const char* name;
        DWORD count;
        LONG gold;
        bool warning;
        bool next;
    };
    // The price is 1000 throughout. Gold of 1000 is enough and 999 is not, so the comparison
    // includes equality. The last row has plenty of gold, which leaves the count of 3 as the only
    // reason for the block and the warning.
    const Case cases[] = {
        {"gold equal to the price", 2, 1000, false, true},
        {"gold one short", 0, 999, false, false},
        {"count value 3", 3, 100000, true, false},
    };
    for (const Case& c : cases) {
        SetPurse(c.gold);
        // A material at 100 %: the price stays 1000 on every step.
        CNewShipWindow* window = Open(Data(5, c.count, {Candidate(3)}, {Material(1, 50, 200, 100)}));
        ASSERT_NE(window, nullptr) << c.name;
        ASSERT_NE(window->GetStepChild(), nullptr) << c.name;
        EXPECT_EQ(uitest::ShowsMessage(window->GetStepChild()->GetDrawLink(CRyBaseWindow::LIST_CLIENT), 3722),
                  c.warning)
            << c.name;
        // Steps 0 to 2 alike.
        for (int step = 0; step <= 2; ++step) {
            ASSERT_EQ(window->GetStep(), step) << c.name;
            EXPECT_EQ(Enabled(*window, CNewShipWindow::ID_NEXT), c.next) << c.name << " step " << step;
            // The step is advanced by a direct call because Next is disabled in two of the cases,
            // and the button state still has to be seen on steps 0, 1 and 2. The range of 5 makes
            // step 2 the capacity step.
            window->NextStep();
            Settle();
        }
        controller_.EndCommand();
        Settle();
    }
}

TEST_F(NewShipWindowTest, TheCapacityStepBoundsPricesAndRestores)
{
    CNewShipWindow* window = Open(Data(10, 0, {Candidate(3)}));
    ASSERT_NE(window, nullptr);
    Press(*window, CNewShipWindow::ID_NEXT);
    // The material step: 1000 x 120 %.
    EXPECT_EQ(window->GetOrderPrice(), 1200);
    Press(*window, CNewShipWindow::ID_NEXT);
    auto* capacity = dynamic_cast<CNewShipChildCapa*>(window->GetStepChild());
    ASSERT_NE(capacity, nullptr);
    // The capacity step starts from the kind's own total and from the price the material step
    // left, 1200 rather than the bare 1000.
    EXPECT_EQ(capacity->GetDefaultCapacity(), 100);
    EXPECT_EQ(capacity->GetDefaultPrice(), 1200);

    // D = 100, R = 10: the calculator takes 90 to 110.
    capacity->PostCommand(CNewShipChildCapa::ID_CALC_BUTTON, 0, 0);
    Settle();
    CRyCalcWin& calc = capacity->GetCalculator();
    ASSERT_TRUE(calc.HasParentOrChild());
    EXPECT_EQ(calc.GetParam().minimum, 90u);
    EXPECT_EQ(calc.GetParam().maximum, 110u);
    calc.Clear();
    // 111 is one above the maximum, so the key is disabled. Removing the last digit leaves 11, and
    // appending 0 gives 110, the highest value allowed, which enables it again.
    for (int digit : {1, 1, 1}) calc.AppendDigit(digit);
    EXPECT_FALSE(calc.GetKey(0).IsWindowEnabled());
    calc.DeleteLastDigit();
    calc.AppendDigit(0);
    ASSERT_EQ(calc.GetValue(), 110u);
    ASSERT_TRUE(calc.GetKey(0).IsWindowEnabled());
    // Hands 110 to the capacity step. The first case below checks this result and therefore skips
    // ApplyCapacity.
    calc.OnOK();
    Settle();

    struct Case {
        LONG total;
        int performance4;
        int hold;
    };
    // 110: pct 110, half 105; 90: pct 90, half 95. The price is 1000 x 1.1
    // x 120 % both ways.
    const Case cases[] = {{110, 50 * 100 / 105, 60}, {90, 50 * 100 / 95, 40}};
    // Half of the change goes into the divisor for performance 4, in whole numbers: 5000 / 105 =
    // 47 and 5000 / 95 = 52. The hold takes the full change, 50 + 10 or 50 - 10. The second round
    // starts from the original values, not from the first result: 47 x 100 / 95 would give 49. A
    // smaller ship costs the same extra 10 % as a larger one.
    for (const Case& c : cases) {
        if (c.total != 110) capacity->ApplyCapacity(c.total);
        const CRyShipData& ship = window->GetData().GetShip();
        EXPECT_EQ(ship.GetTotalCapacity(), c.total);
        EXPECT_EQ(ship.GetPerformance4(), c.performance4) << c.total;
        EXPECT_EQ(ship.GetHoldCapacity(), c.hold) << c.total;
        EXPECT_EQ(window->GetOrderPrice(), 1320) << c.total;
    }
    EXPECT_FALSE(calc.IsWindowVisible());

    // Back restores the capacity, performance 4, the hold and the price.
    Press(*window, CNewShipWindow::ID_BACK);
    ASSERT_EQ(window->GetStep(), 1);
    const CRyShipData& ship = window->GetData().GetShip();
    EXPECT_EQ(ship.GetTotalCapacity(), 100);
    EXPECT_EQ(ship.GetPerformance4(), 50);
    EXPECT_EQ(ship.GetHoldCapacity(), 50);
    EXPECT_EQ(window->GetOrderPrice(), 1200);
}

TEST_F(NewShipWindowTest, AnUnmetRequirementAsksAndYesLeavesTheKindWithAnEmptyName)
{
    Levels(1, 1, 1);
    CRyShipData kind = Candidate(3);
    // Level index 1 has to be 5 while Levels gave the character 1, so the requirement fails by
    // itself; gold and count are both fine.
    kind.SetRequiredLevel(1, 5);
    CNewShipWindow* window = Open(Data(5, 0, {kind}));
    ASSERT_NE(window, nullptr);
    auto* kindStep = dynamic_cast<CNewShipChildKind*>(window->GetStepChild());
    ASSERT_NE(kindStep, nullptr);
    EXPECT_EQ(window->GetFigure(), 7);
    // The press opens the question instead of changing the step, and the order window stays
    // disabled until the question is answered.
    Press(*window, CNewShipWindow::ID_NEXT);
    EXPECT_EQ(window->GetStep(), 0);
    ASSERT_TRUE(kindStep->GetQuestion().HasParentOrChild());
    EXPECT_EQ(kindStep->GetQuestion().GetText(), u"3719:0/0");
    EXPECT_FALSE(window->IsWindowEnabled());
    // Posting the question's id with code 0 stands for the Yes answer.
    kindStep->PostCommand(CNewShipChildKind::ID_QUESTION, 0, 0);
    Settle();
    Settle();
    EXPECT_EQ(window->GetStep(), 1);
    EXPECT_TRUE(window->IsWindowEnabled());
    const CRyShipData& ship = window->GetData().GetShip();
    // The candidate was called "Kind". Its type is carried over but its name is not, so the name
    // step starts empty and the player has to enter one before ordering.
    EXPECT_EQ(std::u16string(ship.GetName()), u"");
    EXPECT_EQ(ship.GetShipType(), 3);

    // Performance percent 200 on a base of 150: 250, not 300; durability
    // 200 x 50 %.
    auto* material = dynamic_cast<CNewShipChildMaterial*>(window->GetStepChild());
    ASSERT_NE(material, nullptr);
    // Picks the drawn entries of the performance 1 row only. Entries without text are dropped
    // below, which leaves the number the player sees.
    const auto rows =
        Drawn(material->GetDrawLink(CRyBaseWindow::LIST_CLIENT), CNewShipChild::VALUES_ID, shiprows::USER_PERFORMANCE1);
    std::vector<std::u16string> texts;
    for (const uitest::SDrawn& d : rows)
        if (!d.text.empty()) texts.push_back(d.text);
    EXPECT_EQ(texts, std::vector<std::u16string>{u"250"});
    // The values shown on the material step must be the ones the ship carries afterwards. The
    // reference taken above still names the window's ship, so it shows the new figures.
    Press(*window, CNewShipWindow::ID_NEXT);
    EXPECT_EQ(ship.GetPerformance1Base(), 250);
    EXPECT_EQ(ship.GetMaxDurability(), 100);
}

TEST_F(NewShipWindowTest, AMaterialIsAffordableByA64BitComparison)
{
    // 42,949,683 x 10,000 % = 4,294,968,300, which is 1,004 in 32 bits.
    SetPurse(1004);
    CNewShipWindow* window =
        Open(Data(5, 0, {Candidate(3, 42949683)}, {Material(2, 100, 100, 10000), Material(3, 100, 100, 0)}));
    ASSERT_NE(window, nullptr);
    // Called directly because the kind alone costs 42,949,683 against a purse of 1,004, which
    // keeps the Next button disabled.
    window->NextStep();
    Settle();
    auto* material = dynamic_cast<CNewShipChildMaterial*>(window->GetStepChild());
    ASSERT_NE(material, nullptr);
    std::vector<std::pair<LONGLONG, DWORD>> items;
    // GetNext returns the item at pos and moves pos on, to null after the last one, which ends the
    // loop.
    for (POSITION pos = material->GetItems().GetHeadPosition(); pos;) {
        const CShipMaterialItem& item = material->GetItems().GetNext(pos);
        items.emplace_back(item.GetPrice(), item.IsAffordable());
    }
    // A price cut to 32 bits would equal the purse exactly and pass as affordable. The second
    // material, at 0 %, costs nothing and shows that the flag can also be set.
    EXPECT_EQ(items, (std::vector<std::pair<LONGLONG, DWORD>>{{4294968300LL, 0}, {0, 1}}));
}

TEST_F(NewShipWindowTest, NamesAreCheckedBeforeTheOrderIsSent)
{
    ASSERT_TRUE(harbourtest::LoadListedWords());
    const auto extent = harbourtest::TextExtent;
    const std::u16string sixty = harbourtest::SixtyNarrowBytes();
    ASSERT_FALSE(sixty.empty());
    // The two-line case depends on the text being taller than 16 in the font in use, so this is
    // checked before the cases run.
    ASSERT_GT(extent(u"ab\ncd").bottom - extent(u"ab\ncd").top, 16);
    CStringA sixtyBytes;
    ASSERT_TRUE(EncodeUtf8(sixty.c_str(), sixtyBytes, int(sixty.size())));
    // The limit counts UTF-8 bytes, not characters. Exactly 60 passes, and the added full stop
    // makes 61, which brings message 3007.
    ASSERT_EQ(sixtyBytes.GetLength(), 60);

    struct Case {
        const char* name;
        std::u16string text;
        int message;
    };
    const Case cases[] = {
        {"61 bytes", sixty + u".", 3007},   {"two lines", u"ab\ncd", 3006}, {"a listed word", u"SHARK", 3006},
        {"a listed name", u"KRAKEN", 3006}, {"60 bytes", sixty, 0},
    };
    for (const Case& c : cases) {
        // A range of 4 leaves out the capacity step, so two presses of Next reach the name step.
        CNewShipWindow* window = Open(Data(4, 0, {Candidate(3)}));
        ASSERT_NE(window, nullptr) << c.name;
        Press(*window, CNewShipWindow::ID_NEXT);
        Press(*window, CNewShipWindow::ID_NEXT);
        auto* step = dynamic_cast<CNewShipChildName*>(window->GetStepChild());
        ASSERT_NE(step, nullptr) << c.name;
        EXPECT_FALSE(Enabled(*window, CNewShipWindow::ID_ORDER)) << c.name;
        if (c.text.find(u'\n') == std::u16string::npos) {
            step->GetEdit().SetText(c.text.c_str());
            // The change notice is posted by hand after SetText so that the step takes over the
            // new text.
            step->PostCommand(CNewShipChildName::ID_EDIT, CRyEditBox::CODE_CHANGED, 0);
        } else {
            // The edit box keeps one line: a taller name is set as it is.
            window->GetData().GetShip().SetName(c.text.c_str());
            window->PostCommand(CNewShipWindow::ID_STEP, 1, 0);
        }
        Settle();
        // Refused names enable the order button too: any of these texts is enough for that, and
        // the checks run only when the button is pressed.
        ASSERT_TRUE(Enabled(*window, CNewShipWindow::ID_ORDER)) << c.name;
        // Empties the sound record, so that the list compared below holds only what the order
        // press played.
        TakeSounds();
        Press(*window, CNewShipWindow::ID_ORDER);
        if (c.message) {
            ASSERT_EQ(Window<CNewShipWindow>(30044), window) << c.name;
            ASSERT_TRUE(window->GetConfirm().HasParentOrChild()) << c.name;
            EXPECT_EQ(window->GetConfirm().GetText(), c.message == 3007 ? u"3007:0/0" : u"3006:0/0") << c.name;
            EXPECT_EQ(TakeSounds(), std::vector<int>{1539}) << c.name;
            EXPECT_FALSE(window->IsWindowEnabled()) << c.name;
            EXPECT_EQ(PendingRequestCount(), 0u) << c.name;
            // Closing the message gives the window back to the player, who can then correct the
            // name.
            Press(*window, CNewShipWindow::ID_CONFIRM);
            EXPECT_TRUE(window->IsWindowEnabled()) << c.name;
            controller_.EndCommand();
            Settle();
            continue;
        }
        EXPECT_EQ(Window<CNewShipWindow>(30044), nullptr) << c.name;
        const auto sent = TakeRequests(1);
        ASSERT_EQ(sent.size(), 1u) << c.name;
        // Type 3, material 1, total capacity 100, 60 counted bytes.
        const testsupport::Bytes name(sixtyBytes.GetString(), sixtyBytes.GetString() + 60);
        // The serial is blanked because it is not fixed. In the tail, 03 is the kind, 01 the
        // material, 00 64 the capacity of 100 and 3C the byte count of 60, followed by the name
        // without a terminator.
        EXPECT_EQ(Blank(sent[0]), "11 04 00 05 SS SS 00 01 00 00 02 03 01 00 64 3C " + testsupport::ToHex(name));
    }
}

TEST_F(NewShipWindowTest, DetailsAnswersFillTheKindsOrEndTheCommand)
{
    struct Case {
        const char* name;
        BYTE answerType;
        int result;
        bool stays;
    };
    const Case cases[] = {
        {"the kind asked for", 4, 1, true},
        {"a kind no candidate has", 9, 1, false},
        {"result 0", 4, 0, false},
    };
    for (const Case& c : cases) {
        // Only the type is set. Without details the window cannot be built and asks the server for
        // kind 4, the last four bytes of the request.
        CRyShipData bare;
        bare.SetShipType(4);
        CNewShipWindow* window = Open(Data(5, 0, {bare}));
        ASSERT_NE(window, nullptr) << c.name;
        EXPECT_FALSE(window->IsBuilt()) << c.name;
        const auto asked = TakeRequests(1);
        ASSERT_EQ(asked.size(), 1u) << c.name;
        EXPECT_EQ(Blank(asked[0]), "11 05 05 SS SS 01 00 00 00 04") << c.name;
        AnswerDetails(&CCommandController::DeliverNewShip, harbourtest::Ships({Candidate(c.answerType)}),
                      window->GetRequestSerial(), c.result);
        EXPECT_EQ(Window<CNewShipWindow>(30044) != nullptr, c.stays) << c.name;
        // The pointer may be used only in this case; in the other two the command has ended and
        // the window is gone.
        if (c.stays) {
            Frames(2);
            EXPECT_TRUE(window->IsBuilt()) << c.name;
            // The bare candidate has been filled from the answer: 200 is the durability that
            // Candidate() sets.
            EXPECT_EQ(window->GetData().GetCandidates()[0].GetMaxDurability(), 200) << c.name;
            EXPECT_EQ(window->GetOrderPrice(), 1000) << c.name;
        }
        controller_.EndCommand();
        Settle();
    }
}

}  // namespace

namespace {

TEST_F(NewShipWindowTest, ThePartsButtonSwapsTheWindowForTheCandidatesParts)
{
    // Has to exist before the window opens and until the last check, since the title image and
    // text are read below.
    CTitleWindowHolder titles;
    CNewShipWindow* window = Open(Data(5, 0, {Candidate(3), Candidate(5)}));
    ASSERT_NE(window, nullptr);
    auto* kind = dynamic_cast<CNewShipChildKind*>(window->GetStepChild());
    ASSERT_NE(kind, nullptr);
    kind->PostCommand(CNewShipChildKind::ID_PARTS, 0, 0);
    Settle();
    CShipPartsPopupWindow& popup = kind->GetPartsPopup();
    ASSERT_TRUE(popup.HasParentOrChild());
    EXPECT_TRUE(popup.IsWindowVisible());
    EXPECT_FALSE(window->IsWindowVisible());
    EXPECT_EQ(GetTitleWindowImage(), 29);
    EXPECT_EQ(GetTitleWindowText(), 2704);
    // The candidate has no part slots yet: the popup asks, and its answer
    // reaches the popup through the order window without ending the command.
    EXPECT_EQ(TakeRequests(1).size(), 1u);
    CRyShipData parts = Candidate(3);
    parts.SetSailSlots(2);
    CShipPartsData sail;
    sail.SetItemId(600001);
    sail.SetSlot(1);
    parts.GetPartsArray().Add(sail);
    // The answer carries two records in a fixed order, the ship with its parts and then its look;
    // the look stays at its defaults here.
    CShipInfo look;
    SCommandWindowAnswer answer;
    answer.records = {&parts, &look};
    controller_.DeliverShipListValues(std::move(answer));
    Frames(2);
    // The order window is hidden behind the popup but must still be the same object, as it owns
    // the popup and passes the answer on.
    ASSERT_EQ(Window<CNewShipWindow>(30044), window);
    ASSERT_TRUE(popup.IsBuilt());
    EXPECT_EQ(popup.GetSlots().GetSlot(1).GetItemId(), 600001);
    // OK closes the popup, shows the order window again and puts its own title image and text back
    // in place of the popup's.
    popup.PostCommand(CShipPartsPopupWindow::ID_OK, 0, 0);
    Settle();
    EXPECT_FALSE(popup.HasParentOrChild());
    EXPECT_TRUE(window->IsWindowVisible());
    EXPECT_EQ(GetTitleWindowImage(), 36);
    EXPECT_EQ(GetTitleWindowText(), 3711);
}

}  // namespace
