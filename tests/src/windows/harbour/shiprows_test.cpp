// The ship value rows and the fleet list rows, the part tips and the part
// slot view with its popup, read on the windows' recorded draw lists.
#include "windows/harbour/shiprows.h"

#include <gtest/gtest.h>

#include "draw2d/numbersprite.h"
#include "harbour_fixture.h"
#include "hud/tips/shiptips.h"
#include "hud/tips/skilltips.h"
#include "windows/common/shipparttips.h"
#include "windows/harbour/shippartsview.h"

namespace {

using harbourtest::Ship;
using harbourtest::Ships;
using uitest::Drawn;
using uitest::ReadDrawList;

// Colours are ARGB with full alpha. The tests compare them exactly, so a row that blends or fades
// its caption would fail.
constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr D3DCOLOR kRed = 0xFFFF8080;
constexpr D3DCOLOR kGrey = 0xFF909090;
// Every row of these tests is drawn under this one id. Caption filters by it, and RemoveById with
// it empties the canvas of earlier rows.
constexpr DWORD kId = 0x10000000;

class ShipRowsTest : public harbourtest::HarbourWindowTest {
protected:
    CRyDrawLink& Canvas()
    {
        // The window is made on the first call and reused afterwards, so rows drawn by one test
        // pile up in the same list until they are removed.
        if (!canvas_) canvas_ = Make(RECT{0, 0, 600, 400});
        return *canvas_->GetDrawLink(CRyBaseWindow::LIST_CLIENT);
    }
    // The caption text of a row by its user value.
    uitest::SDrawn Caption(DWORD user)
    {
        // A row may hold primitives without text under the same user value. They are skipped, and
        // the first one with text wins, so an older row left in the list would hide a newer one.
        for (auto& d : Drawn(&Canvas(), kId, user))
            if (!d.text.empty()) return d;
        // With no match the empty record fails the caller's text or colour comparison, rather than
        // stopping the test here.
        return {};
    }
    uitest::CFramedWindow* canvas_ = nullptr;
};

// The limit is strict: 19 of 100 is below a fifth and turns red, while exactly 20 of 100 stays
// white. The texts also fix the padding of both numbers to a width of three.
TEST_F(ShipRowsTest, DurabilityTurnsRedBelowAFifth)
{
    struct Case {
        int durability;
        D3DCOLOR colour;
        const char16_t* text;
    };
    const Case cases[] = {{19, kRed, u"  19/ 100"}, {20, kWhite, u"  20/ 100"}};
    for (const Case& c : cases) {
        // Without the removal, Caption would return the first case's row again in the second
        // round.
        Canvas().RemoveById(kId, TRUE);
        AddShipDurabilityRow(Canvas(), c.durability, 100, 0, 0, 3, kId);
        const auto caption = Caption(shiprows::USER_DURABILITY);
        EXPECT_EQ(caption.text, c.text);
        EXPECT_EQ(caption.colour, c.colour) << c.durability;
    }
}

// Red must come from the true sum, not from the shown numbers. 600 + 500 = 1100 fits into 1200 and
// stays white although both sides read 999; 700 + 501 = 1201 is one too many and turns red.
TEST_F(ShipRowsTest, HoldShowsCappedNumbersAndComparesTheRealLoads)
{
    AddShipHoldRow(Canvas(), 600, 500, 1200, 0, 0, 3, kId);
    auto caption = Caption(shiprows::USER_HOLD);
    EXPECT_EQ(caption.text, u"999/999");
    EXPECT_EQ(caption.colour, kWhite);
    Canvas().RemoveById(kId, TRUE);
    AddShipHoldRow(Canvas(), 700, 501, 1200, 0, 0, 3, kId);
    EXPECT_EQ(Caption(shiprows::USER_HOLD).colour, kRed);
    // The load row likewise: red only above the capacity.
    AddShipLoadRow(Canvas(), 50, 50, 0, 40, 3, kId);
    // The red hold row is still in the list. The load row is found by its own user value, and 50
    // of 50 counts as fitting.
    EXPECT_EQ(Caption(shiprows::USER_LOAD).colour, kWhite);
}

// An unknown type must not leave the caption empty. The order matters too: the sprite is added
// first and the message second.
TEST_F(ShipRowsTest, TypeMissingFromTheTableStillDrawsSpriteAndMessage)
{
    AddShipTypeCaption(Canvas(), 250, 1, 10, 20, 3, kId);
    const auto drawn = Drawn(&Canvas(), kId, shiprows::USER_TYPE);
    // Fatal, because the next checks index both entries.
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].graphic, 197);
    EXPECT_EQ(drawn[1].message, 30020);
}

// Each level is compared with the requirement at the same index: 5 against 5 is met, 2 against 3
// is not, 9 against 1 is. Equality therefore passes, and one unmet level leaves its neighbours
// white.
TEST_F(ShipRowsTest, RequirementsAreRedWhereTheLevelIsLower)
{
    Levels(5, 2, 9);
    const int requirements[3] = {5, 3, 1};
    AddShipRequirementRow(Canvas(), requirements, 0, 0, 3, kId);
    EXPECT_EQ(Caption(13).colour, kWhite);
    EXPECT_EQ(Caption(14).colour, kRed);
    EXPECT_EQ(Caption(15).colour, kWhite);
}

TEST_F(ShipRowsTest, PriceRowsClampTheAmountAndShowTheGold)
{
    SetPurse(1234);
    // The price does not fit into 32 bits. Cut down before the clamp it would become 705,032,704,
    // so the expected 999,999,999 also shows that the clamp works on the full value.
    AddShipPriceRows(Canvas(), 5000000000LL, 504, 500, 100, 3, kId, kRed);
    // Amounts are gathered in list order, so the comparison also fixes that the price comes before
    // the purse's gold.
    std::vector<int> amounts;
    for (CDrawPrimitive* p = Canvas().First(); p; p = Canvas().Next(p))
        if (const auto* gold = dynamic_cast<const CGoldPoly*>(p)) amounts.push_back(gold->GetValue());
    EXPECT_EQ(amounts, (std::vector<int>{999999999, 1234}));
}

// The list rows: their colours, marks, prices and widths.
class ShipListRowsTest : public harbourtest::HarbourWindowTest {
protected:
    // Creates the list inside a fresh owner window, fills it and draws once, so that the item
    // primitives can be read afterwards. The caller picks the price column through the second
    // argument.
    CListCommandShipChild& List(const CRyShipDataArray& ships, BOOL prices)
    {
        owner_ = Make(RECT{0, 0, 600, 400});
        list_.SetShowPrice(prices);
        EXPECT_TRUE(list_.Create(RECT{16, 40, 500, 380}, 0x10060, 14000, owner_));
        list_.ShowWindow(CDxWindow::SHOW_NOACTIVATE);
        list_.SetShips(ships);
        Settle();
        windows_.Draw();
        return list_;
    }
    void TearDown() override
    {
        // The list is a member while its owner belongs to the fixture, so it is taken down before
        // the base class cleans up. The check covers tests that never create it, such as the one
        // that only asks for row widths.
        if (list_.HasParentOrChild()) list_.Destroy();
        HarbourWindowTest::TearDown();
    }
    std::vector<int> Amounts()
    {
        std::vector<int> out;
        const CRyDrawLink* items = list_.GetItemList();
        for (CDrawPrimitive* p = items->First(); p; p = items->Next(p))
            if (const auto* gold = dynamic_cast<const CGoldPoly*>(p)) out.push_back(gold->GetValue());
        return out;
    }
    uitest::CFramedWindow* owner_ = nullptr;
    CListCommandShipChild list_;
};

// Levels of 0 against a requirement of 3 give the first ship its mark, and its FALSE flag greys
// the row. The other two ships have no requirement set here, so exactly one mark is expected. The
// prices cover the clamp at both ends and a small negative amount that passes unchanged.
TEST_F(ShipListRowsTest, DisabledShipIsGreyMarkIncludedAndPricesAreClamped)
{
    Levels(0, 0, 0);
    CRyShipData grey = Ship(1, 2, FALSE, 5000000000LL);
    grey.SetRequiredLevel(0, 3);
    List(Ships({grey, Ship(2, 3, TRUE, -5000000000LL), Ship(3, 4, TRUE, -25)}), TRUE);
    int greyParts = 0, whiteParts = 0, marks = 0;
    for (const auto& d : ReadDrawList(list_.GetItemList())) {
        if (d.graphic == CListCommandShipItem::REQUIREMENT_MARK) {
            ++marks;
            EXPECT_EQ(d.colour, kGrey);
        }
        // The still numbers match the second argument of Ship, which tells the rows apart: 2 is
        // the disabled ship, 3 an enabled one. Coins of white rows pass the first condition too
        // but add nothing, since only grey ones count.
        if (d.stillNumber == 2 || d.graphic == CListCommandShipItem::COIN) greyParts += d.colour == kGrey;
        if (d.stillNumber == 3) whiteParts += d.colour == kWhite;
    }
    EXPECT_EQ(marks, 1);
    EXPECT_GE(greyParts, 1);
    EXPECT_EQ(whiteParts, 1);
    EXPECT_EQ(Amounts(), (std::vector<int>{999999999, -999999999, -25}));
}

// A row is as wide as its name plus 52, but never narrower than 244 with prices or 196 without.
// The short names of the last two checks fall back to those minimums.
TEST_F(ShipListRowsTest, LongNameWidensItsRow)
{
    CRyShipData ship = Ship(1, 2);
    ship.SetName(u"A very long ship name that goes on and on");
    const int nameRight = MeasureTextWidth(ship.GetName()) + 52;
    // Guards the test itself: were the name to measure 244 or less, the minimum would apply and
    // the widening would go unchecked.
    ASSERT_GT(nameRight, 244);
    EXPECT_EQ(CListCommandShipChild::RowWidth(ship, TRUE), nameRight);
    EXPECT_EQ(CListCommandShipChild::RowWidth(Ship(1, 2), TRUE), 244);
    EXPECT_EQ(CListCommandShipChild::RowWidth(Ship(1, 2), FALSE), 196);
}

// ---- Part tips -------------------------------------------------------------------------------

class ShipPartTipsTest : public harbourtest::HarbourWindowTest {};

// Each field gets a different value, so a tip that mixes two of them up is noticed. The sub value
// 4 and the extra value 300 come back in the sail's tip as current and skillId.
CShipPartsData Part(LONG itemId, LONGLONG price = 777)
{
    CShipPartsData part;
    part.SetItemId(itemId);
    part.SetUnitPrice(price);
    part.SetSubValue(4);
    part.SetExtraValue(300);
    part.SetCannonValue(9);
    return part;
}

// The kind is the item id divided by 100,000: 600123 gives 6, 500001 gives 5 and 1200001 gives 12.
// Kinds 6 to 11 have a tip, and the neighbours on both sides give -1.
TEST_F(ShipPartTipsTest, KindsChooseTheTipAndOthersKeepTheCurrentOne)
{
    // Without a price, then with one.
    EXPECT_EQ(ShipPartTipKind(6, FALSE), DETAIL_INFO_SAIL);
    EXPECT_EQ(ShipPartTipKind(7, FALSE), DETAIL_INFO_CANNON);
    // Indexed by kind - 6, so kind 6 expects 14 and kind 11 expects 6.
    const int priced[] = {14, 3, 1, 17, 11, 6};
    for (int kind = 6; kind <= 11; ++kind) EXPECT_EQ(ShipPartTipKind(kind, TRUE), priced[kind - 6]) << kind;
    EXPECT_EQ(ShipPartTipKind(5, FALSE), -1);
    EXPECT_EQ(ShipPartTipKind(12, TRUE), -1);

    const RECT anchor{10, 10, 40, 40};
    DWORD owner = 5;
    // A sail missing from its table still opens, with no record.
    ASSERT_EQ(ShowShipPartsPriceDetailInfo(anchor, Part(600123), &owner), 1);
    const auto* sail = dynamic_cast<const CDetailInfoSailGold*>(tips_.GetTip());
    ASSERT_NE(sail, nullptr);
    EXPECT_EQ(sail->GetData().itemId, 600123);
    EXPECT_EQ(sail->GetData().price, 777);
    EXPECT_EQ(sail->GetData().current, 4);
    EXPECT_EQ(sail->GetData().skillId, 300);
    EXPECT_EQ(sail->GetData().valueA, 0);
    // Kinds 5 and 12 open nothing and leave the sail's tip.
    EXPECT_EQ(ShowShipPartsDetailInfo(anchor, Part(500001), &owner), 0);
    EXPECT_EQ(ShowShipPartsDetailInfo(anchor, Part(1200001), &owner), 0);
    // The same pointer as before shows that the refused calls neither closed nor replaced the tip.
    EXPECT_EQ(tips_.GetTip(), sail);
    // Only the cannon's tip carries the cannon value.
    ASSERT_EQ(ShowShipPartsDetailInfo(anchor, Part(700001), &owner), 1);
    const auto* cannon = dynamic_cast<const CDetailInfoCannon*>(tips_.GetTip());
    ASSERT_NE(cannon, nullptr);
    EXPECT_EQ(cannon->GetData().cannonValue, 9);
}

// ---- Slot view and popup ---------------------------------------------------------------------

class ShipSlotsTest : public harbourtest::HarbourWindowTest {
protected:
    void SetUp() override
    {
        HarbourWindowTest::SetUp();
        // A failed ASSERT inside the base SetUp only returns from that function, so this one has
        // to stop by itself before it builds on a half-made fixture.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(OpenBaseStillCaches());
        owner_ = std::make_unique<uitest::CAnswerOwner>();
        ASSERT_TRUE(owner_->Create(RECT{0, 0, 500, 400}, CDxWindow::MODE_TOP, 0, 7, nullptr));
        owner_->ShowWindow(CDxWindow::SHOW_ACTIVATE);
    }
    void TearDown() override
    {
        // The child goes before its owner, and the still caches close only after both windows are
        // gone. The checks allow for a SetUp that stopped early and for tests that never showed
        // the view.
        if (view_.HasParentOrChild()) view_.Destroy();
        if (owner_ && owner_->HasParentOrChild()) owner_->Destroy();
        CloseAllStillCaches();
        HarbourWindowTest::TearDown();
    }
    // The ship and its parts are set before Refresh, so the view is rebuilt once from the complete
    // data. After a Destroy the same view can be opened again through this helper.
    CShipPartsInfoChild& View(const CRyShipData& ship, std::initializer_list<std::pair<int, LONG>> parts)
    {
        EXPECT_TRUE(view_.CreateAt(POINT{10, 10}, 0x20, 10061, owner_.get()));
        view_.ShowWindow(CDxWindow::SHOW_NOACTIVATE);
        view_.SetShip(ship);
        for (auto [slot, itemId] : parts) view_.SetSlot(slot, Part(itemId));
        view_.Refresh();
        return view_;
    }
    std::vector<int> Buttons()
    {
        std::vector<int> out;
        // A slot counts as present when its button is attached to the view; the button objects
        // exist for all 20 slots either way.
        for (int slot = 0; slot < 20; ++slot)
            if (view_.GetButton(slot)->HasParentOrChild()) out.push_back(slot);
        return out;
    }
    std::unique_ptr<uitest::CAnswerOwner> owner_;
    CShipPartsInfoChild view_;
};

CRyShipData SlotShip(int sails, int single1)
{
    CRyShipData ship = Ship(8, 2);
    ship.SetSailSlots(sails);
    ship.SetCannonSlots(2);
    ship.SetCannonSlot11(single1);
    ship.SetArmorSlots(3);
    return ship;
}

// Slots have fixed numbers whatever the ship's counts: sails start at 0, broadside cannons at 6
// and armour at 13, so four sails leave 4 and 5 unused. The single cannon takes slot 11 and pushes
// the armour 112 pixels to the right.
TEST_F(ShipSlotsTest, SlotsFollowTheShipsCountsAndTheSingleCannonMovesArmour)
{
    View(SlotShip(4, 0), {});
    // Four sails, two broadside cannons, three armour, figurehead, emblem.
    EXPECT_EQ(Buttons(), (std::vector<int>{0, 1, 2, 3, 6, 7, 13, 14, 15, 18, 19}));
    const auto armourAt = [&](int slot) { return view_.GetButton(slot)->GetRect().left; };
    // Keyed by graphic and read afresh on each call, because the view is destroyed and built again
    // between the two readings.
    const auto sprites = [&] {
        std::map<int, LONG> out;
        for (const auto& d : Drawn(view_.GetDrawLink(CRyBaseWindow::LIST_CLIENT), CShipPartsInfoChild::SECTION_ID))
            out[d.graphic] = d.rect.left;
        return out;
    };
    const LONG armourLeft = armourAt(13);
    auto drawn = sprites();
    EXPECT_EQ(drawn.count(522), 0u);
    ASSERT_EQ(drawn.count(518), 1u);
    const LONG armourSection = drawn[518];

    view_.Destroy();
    View(SlotShip(4, 1), {});
    drawn = sprites();
    EXPECT_EQ(drawn.count(522), 1u);
    EXPECT_EQ(drawn[518] - armourSection, 112);
    EXPECT_EQ(armourAt(13) - armourLeft, 112);
    EXPECT_TRUE(view_.GetButton(11)->HasParentOrChild());
}

// Button commands are 12000 plus the slot. Hovering the same slot again must keep the very same
// tip object, another slot takes the tip over, and leaving closes it and resets the slot to -1.
TEST_F(ShipSlotsTest, HoverKeepsOneTipAndAnEmptySlotPostsNothing)
{
    View(SlotShip(2, 0), {{0, 600001}, {1, 600002}});
    view_.OnCommand(12000, CDxButton::CODE_HOVER, 1);
    const CDetailInfoBase* first = tips_.GetTip();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(view_.GetTipSlot(), 0);
    view_.OnCommand(12000, CDxButton::CODE_HOVER, 1);
    EXPECT_EQ(tips_.GetTip(), first);
    view_.OnCommand(12001, CDxButton::CODE_HOVER, 1);
    EXPECT_EQ(view_.GetTipSlot(), 1);
    view_.OnCommand(12001, CDxButton::CODE_MOUSE_LEAVE, 0);
    EXPECT_EQ(tips_.GetTip(), nullptr);
    EXPECT_EQ(view_.GetTipSlot(), -1);
    // A press on a part posts its slot; on an empty slot nothing.
    view_.OnCommand(12001, CDxButton::CODE_CLICKED, 0);
    // Slot 6 has a button, since the ship has two broadside cannons, but no part was put into it.
    view_.OnCommand(12006, CDxButton::CODE_CLICKED, 0);
    // The presses are only posted, so the owner's answer list fills during this update.
    windows_.Update();
    ASSERT_EQ(owner_->answers.size(), 1u);
    EXPECT_EQ(owner_->answers[0], (uitest::CAnswerOwner::SAnswer{10061, 0, 1}));
}

// Both ships have cannon and armour slots and differ only in their sails, so a sail count of 0 is
// what makes the popup ask for the parts.
TEST_F(ShipSlotsTest, PopupBuildsAtOnceWithKnownPartsElseAsksOnce)
{
    ASSERT_TRUE(controller_.BeginCommand({SCommandTarget::KIND_CHARACTER, uitest::kFacilityCharacter}, 7, 40, 3717));
    struct Case {
        int sails;
        bool builds;
        std::size_t requests;
    };
    for (const Case c : {Case{3, true, 0}, Case{0, false, 1}}) {
        CRyShipData ship = SlotShip(c.sails, 0);
        ship.SetShipId(0x31);
        CShipInfo look;
        CShipPartsPopupWindow popup;
        ASSERT_TRUE(popup.CreateFor(&ship, &look, owner_.get()));
        popup.ShowWindow(CDxWindow::SHOW_ACTIVATE);
        // Several frames pass on purpose: a popup that asked again on each frame would leave more
        // than the one expected request.
        Frames(3);
        EXPECT_EQ(popup.IsBuilt() != 0, c.builds) << c.sails;
        EXPECT_EQ(popup.GetSlots().HasParentOrChild() != 0, c.builds) << c.sails;
        const auto sent = TakeRequests(c.requests);
        EXPECT_EQ(sent.size(), c.requests);
        if (!sent.empty()) {
            EXPECT_EQ(Blank(sent[0]), "11 04 00 4A SS SS 00 01 00 00 01 00 00 00 31") << "code 74 for ship 0x31";
        }
        EXPECT_EQ(PendingRequestCount(), 0u);
        // The answer brings the slots: the popup builds.
        if (!c.builds) {
            CRyShipData answer = SlotShip(2, 0);
            popup.SetPartsInfo(answer, look);
            Frames(1);
            EXPECT_TRUE(popup.IsBuilt());
        }
        popup.Destroy();
    }
}

}  // namespace
