// The remodel and repair windows opened through the command controller's
// openers: the remodel price of rig and capacity changes, the capacity
// section offered from a change value of 5, the sailor calculator's limits,
// the repair list and its choices, the hull and the pulsing markers, and
// the requests the test game server receives.
#include "windows/harbour/shipremodel.h"

#include <gtest/gtest.h>

#include "harbour_fixture.h"
#include "windows/harbour/shiprows.h"

namespace {

using uitest::kFacilityCharacter;

// Rig 3 sums to (30, 20), rig 5 to (25, 26), rig 7 to (10, 10); the point
// price 100, the sailor change 50, the load change 70; the ship has rig 3,
// 40 sailors at most of the base 40, 10 aboard and 25 required, a load
// capacity of 60 of the base 60 holding 30, a hold of 200 holding 10 and
// 20, 300 in all.
SShipRemodelRecord Remodel(BYTE changeValue)
{
    SShipRemodelRecord record;
    CShipRemodelData& offer = record.remodel;
    offer.SetCosts(100, 50, 70);
    offer.GetOption(0) = CShipRigOption(3, 20, 10, 15, 5);
    offer.GetOption(1) = CShipRigOption(5, 20, 5, 20, 6);
    offer.GetOption(2) = CShipRigOption(7, 5, 5, 5, 5);
    offer.SetReceivedRigIndex(0);
    offer.SetReceivedMaxSailors(40);
    offer.SetReceivedLoadCapacity(60);
    offer.SetCapacityLevel(changeValue);
    offer.SetBaseMaxSailors(40);
    offer.SetBaseLoadCapacity(60);
    CRyShipData& ship = record.ship;
    ship.SetShipType(3);
    ship.SetRigId(3);
    ship.SetRigIndex(0);
    ship.SetPerformance1Base(20);
    ship.SetPerformance1Extra(10);
    ship.SetPerformance2Base(15);
    ship.SetPerformance2Extra(5);
    ship.SetMaxSailors(40);
    ship.SetSailors(10);
    ship.SetRequiredSailors(25);
    ship.SetLoadCapacity(60);
    ship.SetLoad(30);
    ship.SetHoldCapacity(200);
    ship.SetHoldLoad1(10);
    ship.SetHoldLoad2(20);
    ship.SetTotalCapacity(300);
    return record;
}

CShipRepairCost Repair(LONGLONG hull, LONGLONG part1, LONGLONG part2)
{
    CShipRepairCost costs;
    costs.SetCost(0, hull);
    costs.SetCost(1, part1);
    costs.SetCost(2, part2);
    return costs;
}

class ShipWorkWindowTest : public harbourtest::HarbourWindowTest {
protected:
    void SetUp() override
    {
        HarbourWindowTest::SetUp();
        if (HasFatalFailure()) return;
        static const CFormatMessageMap* const messages = testsupport::MakeNumberedMessages(
            {424, 503, 506, 9506, 9507, 9508, 9513, 9515, 9522, 9542, 9547, 9549, 9552, 9555, 9556});
        CDataContext::Current().SetGameMessageMap(0, messages);
        // The capacity buttons' faces come from the open set.
        ASSERT_TRUE(OpenBaseStillCaches());
        SetPurse(100000);
    }
    CShipRemodelWindow* OpenRemodel(const SShipRemodelRecord& record)
    {
        const SCommandTarget target{SCommandTarget::KIND_CHARACTER, kFacilityCharacter};
        if (!controller_.OpenShipRemodelWindow(target, 12, record, {})) return nullptr;
        Frames(2);
        return Window<CShipRemodelWindow>(CShipRemodelWindow::WINDOW_ID);
    }
    CShipRepairWindow* OpenRepair(const CShipRepairCost& costs)
    {
        const SCommandTarget target{SCommandTarget::KIND_CHARACTER, kFacilityCharacter};
        if (!controller_.OpenShipRepairWindow(target, 11, costs, {})) return nullptr;
        Frames(2);
        return Window<CShipRepairWindow>(CShipRepairWindow::WINDOW_ID);
    }
    // The rig selector's click on the option of the rig.
    void PickRig(CShipRemodelWindow& window, int column)
    {
        window.PostCommand(CShipRemodelWindow::ID_RIGS, 0, column);
        Settle();
    }
    void Close()
    {
        controller_.EndCommand();
        Settle();
    }
};

TEST_F(ShipWorkWindowTest, TheRemodelPriceFollowsTheRigAndTheCapacities)
{
    CShipRemodelWindow* window = OpenRemodel(Remodel(5));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->IsBuilt());
    // Nothing changed: price 0, nothing to remodel.
    EXPECT_EQ(window->GetShip().GetPrice(), 0);
    EXPECT_FALSE(ActEnabled(*window));
    EXPECT_EQ(window->GetRigSelector().GetSelectedCell().x, 0);
    // (30, 20) to (25, 26): (5 + 6) x 100.
    PickRig(*window, 1);
    EXPECT_EQ(window->GetShip().GetRigId(), 5);
    EXPECT_EQ(window->GetShip().GetPerformance2Extra(), 6);
    EXPECT_EQ(shiplook::RigIndex(const_cast<CShipInfo&>(window->GetLook())), 1);
    EXPECT_EQ(window->GetShip().GetPrice(), 1100);
    EXPECT_TRUE(ActEnabled(*window));
    // The first rig again: no rig term, nothing to remodel.
    PickRig(*window, 0);
    EXPECT_EQ(window->GetShip().GetPrice(), 0);
    EXPECT_FALSE(ActEnabled(*window));
    // The sailor capacity changed and back: its price comes and goes; the
    // hold takes what the sailors leave.
    window->SetSailorCapacity(35);
    EXPECT_EQ(window->GetShip().GetPrice(), 50);
    EXPECT_EQ(window->GetShip().GetHoldCapacity(), 205);
    EXPECT_TRUE(ActEnabled(*window));
    window->SetSailorCapacity(40);
    EXPECT_EQ(window->GetShip().GetPrice(), 0);
    EXPECT_FALSE(ActEnabled(*window));
    // Both capacities and the rig: every term; short of gold by one, the
    // button stays off.
    PickRig(*window, 1);
    window->SetSailorCapacity(35);
    window->SetLoadCapacity(65);
    EXPECT_EQ(window->GetShip().GetPrice(), 1100 + 50 + 70);
    SetPurse(1219);
    window->SetLoadCapacity(64);
    EXPECT_FALSE(ActEnabled(*window));
    SetPurse(1220);
    window->SetLoadCapacity(65);
    EXPECT_TRUE(ActEnabled(*window));
    // The price row shows the price under caption 506.
    EXPECT_TRUE(uitest::ShowsMessage(window->GetPanel().GetDrawLink(CRyBaseWindow::LIST_CLIENT), 506));
}

TEST_F(ShipWorkWindowTest, TheCapacitySectionNeedsAChangeValueOfFive)
{
    for (BYTE change : {BYTE(4), BYTE(5)}) {
        CShipRemodelWindow* window = OpenRemodel(Remodel(change));
        ASSERT_NE(window, nullptr) << int(change);
        const bool offered = change >= 5;
        for (int id : {int(CShipRemodelWindow::ID_SAILORS), int(CShipRemodelWindow::ID_LOAD)}) {
            CDxWindow* button = window->GetDlgItem(id);
            EXPECT_EQ(button && button->IsWindowVisible(), offered) << int(change) << " " << id;
        }
        EXPECT_EQ(uitest::ShowsMessage(window->GetDrawLink(CRyBaseWindow::LIST_CLIENT), 9542), offered) << int(change);
        const CDrawPrimitiveLink* panel = window->GetPanel().GetDrawLink(CRyBaseWindow::LIST_CLIENT);
        for (DWORD row : {shiprows::USER_SAILORS, shiprows::USER_LOAD, shiprows::USER_HOLD})
            EXPECT_EQ(uitest::Drawn(panel, CShipRemodelInfoDrawChild::VALUES_ID, row).empty(), !offered)
                << int(change) << " " << row;
        EXPECT_TRUE(uitest::ShowsMessage(window->GetDrawLink(CRyBaseWindow::LIST_CLIENT), 9556));
        Close();
    }
}

TEST_F(ShipWorkWindowTest, TheSailorCalculatorStartsAtItsMinimumAndTheRequestCarriesLoadBeforeSailors)
{
    CShipRemodelWindow* window = OpenRemodel(Remodel(5));
    ASSERT_NE(window, nullptr);
    // S = 40, 10 sailors, 25 required: max(20, 10, 30) = 30; at most
    // min(60, 300 - 30 - 30) = 60. The load: max(30, 30) to min(90, 240).
    window->PostCommand(CShipRemodelWindow::ID_SAILORS, 0, 0);
    Settle();
    CRyCalcWin& calc = window->GetCalculator();
    ASSERT_TRUE(calc.HasParentOrChild());
    EXPECT_EQ(calc.GetParam().minimum, 30u);
    EXPECT_EQ(calc.GetParam().maximum, 60u);
    EXPECT_EQ(calc.GetValue(), 30u);
    const SCalcParam load = window->LoadLimits();
    EXPECT_EQ(load.minimum, 30u);
    EXPECT_EQ(load.maximum, 90u);
    // Its OK takes the value and closes it.
    calc.OnOK();
    Settle();
    EXPECT_FALSE(calc.HasParentOrChild());
    EXPECT_EQ(window->GetShip().GetMaxSailors(), 30);
    EXPECT_EQ(window->GetShip().GetHoldCapacity(), 210);
    PickRig(*window, 1);
    ASSERT_TRUE(ActEnabled(*window));
    window->PostCommand(CShipRemodelWindow::ID_REMODEL, 0, 0);
    Settle();
    EXPECT_EQ(Window<CShipRemodelWindow>(CShipRemodelWindow::WINDOW_ID), nullptr);
    const auto sent = TakeRequests(1);
    ASSERT_EQ(sent.size(), 1u);
    // Rig index 1, load capacity 60, sailor capacity 30.
    EXPECT_EQ(Blank(sent[0]), "11 04 00 0C SS SS 00 01 00 00 02 01 00 3C 00 1E");
}

TEST_F(ShipWorkWindowTest, RepairRowsChoicesAndTheGoldTheyNeed)
{
    SetPurse(499);
    CShipRepairWindow* window = OpenRepair(Repair(0, 500, 0));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->IsBuilt());
    ASSERT_EQ(window->GetEntries().GetSize(), 1);
    EXPECT_EQ(window->GetEntries()[0].GetIndex(), 1);
    EXPECT_EQ(window->GetList().GetCount(), 1);
    EXPECT_FALSE(ActEnabled(*window));
    window->PostCommand(CShipRepairWindow::ID_LIST, 0, 0);
    Settle();
    EXPECT_EQ(window->GetOffer().GetSelectedTotal(), 500);
    EXPECT_FALSE(ActEnabled(*window));
    SetPurse(500);
    window->UpdateRepairButton();
    EXPECT_TRUE(ActEnabled(*window));
    // A second click takes the choice back.
    window->PostCommand(CShipRepairWindow::ID_LIST, 0, 0);
    Settle();
    EXPECT_EQ(window->GetOffer().GetSelectedMask(), 0u);
    EXPECT_FALSE(ActEnabled(*window));
}

TEST_F(ShipWorkWindowTest, TheRepairRequestHasBitIForPartI)
{
    struct Case {
        std::vector<DWORD> clicks;
        const char* mask;
    };
    const Case cases[] = {{{0}, "01"}, {{1}, "02"}, {{2}, "04"}, {{0, 2}, "05"}};
    for (const Case& c : cases) {
        CShipRepairWindow* window = OpenRepair(Repair(100, 200, 300));
        ASSERT_NE(window, nullptr);
        for (DWORD row : c.clicks) {
            window->PostCommand(CShipRepairWindow::ID_LIST, 0, int(row));
            Settle();
        }
        window->PostCommand(CShipRepairWindow::ID_REPAIR, 0, 0);
        Settle();
        const auto sent = TakeRequests(1);
        ASSERT_EQ(sent.size(), 1u) << c.mask;
        EXPECT_EQ(Blank(sent[0]), std::string("11 04 00 0B SS SS 00 01 00 00 02 ") + c.mask);
        controller_.OnReply(controller_.GetRequestSerial(), FALSE);
        Settle();
    }
}

TEST_F(ShipWorkWindowTest, TheHullShowsFullWhenChosenAndWhatIsNotChosenPulses)
{
    CCoreCharacter* own = core_.GetMyCharacter();
    own->m_values.wShipDurability = 30;
    own->m_values.wShipRecord[0] = 200;
    clock_.Set(1500);
    CShipRepairWindow* window = OpenRepair(Repair(100, 200, 300));
    ASSERT_NE(window, nullptr);
    const auto durability = [&] {
        for (const auto& d : uitest::ReadDrawList(window->GetPanel().GetDrawLink(CRyBaseWindow::LIST_CLIENT)))
            if (d.user == CShipRepairChild::USER_DURABILITY_TIP && !d.text.empty()) return d;
        return uitest::SDrawn{};
    };
    // 30 of 200 is below a fifth: red; every part pulses at two thirds of
    // the blink (255 half a second past the second).
    EXPECT_EQ(durability().text, u"  30/ 200");
    EXPECT_EQ(durability().colour, CShipRepairChild::kRed);
    for (int i = 0; i < 3; ++i) ASSERT_NE(window->GetPanel().GetBlinking(i), nullptr) << i;
    const auto* hullPulse = dynamic_cast<const CRyBar*>(window->GetPanel().GetBlinking(0));
    ASSERT_NE(hullPulse, nullptr);
    EXPECT_EQ(hullPulse->GetParam().barColour >> 24, 170u);
    EXPECT_EQ(window->GetPanel().GetBlinking(1)->GetColour(), 0xAAA0A0A0u);
    EXPECT_EQ(window->GetPanel().GetBlinking(2)->GetColour(), 0xAAA0A0A0u);
    // The hull chosen: M/M, white, steady; the others still pulse, with
    // the blink of a quarter second.
    window->PostCommand(CShipRepairWindow::ID_LIST, 0, 0);
    Settle();
    clock_.Set(2250);
    Frames(1);
    EXPECT_EQ(durability().text, u" 200/ 200");
    EXPECT_EQ(durability().colour, 0xFFFFFFFFu);
    EXPECT_EQ(window->GetPanel().GetBlinking(0), nullptr);
    ASSERT_NE(window->GetPanel().GetBlinking(1), nullptr);
    EXPECT_EQ(window->GetPanel().GetBlinking(1)->GetColour(), 0x78A0A0A0u);
    // Part 2 chosen: its marker steady in 0x80FFFFFF.
    window->PostCommand(CShipRepairWindow::ID_LIST, 0, 2);
    Settle();
    EXPECT_EQ(window->GetPanel().GetBlinking(2), nullptr);
    const auto markers = [&](DWORD graphic) {
        std::vector<D3DCOLOR> out;
        for (const auto& d : uitest::ReadDrawList(window->GetPanel().GetDrawLink(CRyBaseWindow::LIST_CLIENT)))
            if (d.graphic == int(graphic)) out.push_back(d.colour);
        return out;
    };
    EXPECT_EQ(markers(CShipRepairChild::PART2_SPRITE), std::vector<D3DCOLOR>{CShipRepairChild::kChosen});
    EXPECT_EQ(markers(CShipRepairChild::PART1_SPRITE).size(), 2u);
}

}  // namespace
