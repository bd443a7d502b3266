// The ship cargo window in the running client against the test game
// server: an own-menu command whose answer the script makes the cargo
// record (109/3, type 72: two goods by key, the first divertible into the
// first supply at 2 per unit) opens the real window through the
// application's factory; the window asks for its goods' details and the
// answer hook gives them for exactly the keys asked; the divert button's
// command opens the divert window, the goods is moved and its OK button's
// command sends 17/4 code 72 with the goods' key and quantity; the script's
// answer sets the supplies the window shows.
#include <unistd.h>

#include "data/clientflags.h"
#include "facility_fixture.h"
#include "windows/harbour/shipcargowindow.h"

namespace {

// One of the ship menu's commands (19, 20, 21), each a generic request
// the server answers as it likes: the client opens the cargo window from
// the answer's record type, not from the command, so the script decides
// that this one brings the cargo record.
constexpr int kCommand = 20;
constexpr LONG kGoods = 1600001;

// The cargo record: capacity 300, supplies 10, 0, 0, 0; goods keys 1 and 2;
// goods 1600001 diverts into the first supply at 2. The divert's answer:
// goods 1600001 gone, the first supply 30.
constexpr const char* kCargoScript =
    "on 17/1@20 : 6D 03 {serial} 00 01 00 00 01 00 48 00 00 00 00 01 2C 00 0A 00 00 00 00 00 00 02 "
    "00 00 00 01 00 00 00 00 00 00 00 00 "
    "00 00 00 02 00 00 00 00 00 00 00 00 "
    "00 01 00 18 6A 01 00 02\n"
    "on 17/4@72 : 11 04 {serial} 00 01 00 48 01 00 18 6A 01 00 00 00 1E 00 00 00 00 00 00\n";

// The details of the keys a 17/5 request of code 72 names (a 32-bit key
// count after the serial, then the keys): key k is goods 1600000 + k, 10
// units each.
bool AnswerCargo(const testserver::Bytes& request, std::vector<testserver::Bytes>& answers)
{
    if (request.size() < 9 || request[0] != 17 || request[1] != 5 || request[2] != 72) return false;
    const std::size_t keys =
        std::size_t(request[5]) << 24 | std::size_t(request[6]) << 16 | std::size_t(request[7]) << 8 | request[8];
    if (keys > 255 || request.size() < 9 + 12 * keys) return false;
    testserver::Bytes a = {17, 5, request[3], request[4], 0, 1, 72, std::uint8_t(keys)};
    for (std::size_t i = 0; i < keys; ++i) {
        const std::size_t at = 9 + 12 * i;
        a.insert(a.end(), request.begin() + std::ptrdiff_t(at), request.begin() + std::ptrdiff_t(at + 12));
        a.push_back(1);
        facilitytest::Put32(a, std::uint32_t(1600000 + request[at + 3]));
        facilitytest::Put16(a, 10);
        facilitytest::Put16(a, 0);
    }
    answers.push_back(a);
    return true;
}

class ShipCargoAppTest : public FacilityAppTest {};

TEST_F(ShipCargoAppTest, GoodsAreDivertedThroughTheRunningClient)
{
    ConnectTo(kCargoScript, 0, AnswerCargo);
    if (HasFatalFailure()) return;
    // The own ship's outline is known (its answer came with the field).
    app->GetGameCore().GetMyCharacter()->SetDetailLoaded(4);

    ASSERT_EQ(Controller().ExecuteShortcut(kCommand, FALSE), 1);
    CShipCargoWindow* window = nullptr;
    ASSERT_TRUE(PollUntil([&] {
        window = dynamic_cast<CShipCargoWindow*>(Controller().FindWindow(CShipCargoWindow::WINDOW_ID));
        return window != nullptr;
    }));
    ASSERT_TRUE(PollUntil([&] { return window->IsBuilt(); }));
    const auto asked = AllOf(17, 5, 72);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ((*asked[0])[8], 2);
    ASSERT_EQ(window->GetGoodsGrid().GetCount(), 2);
    ASSERT_TRUE(PollUntil([&] { return !Controller().IsWaiting(); }));

    // The divert window in the cargo window's place (the button's command as
    // the button posts it).
    ASSERT_NE(window->GetDlgItem(CShipCargoWindow::ID_DIVERT), nullptr);
    EXPECT_TRUE(window->GetDlgItem(CShipCargoWindow::ID_DIVERT)->IsWindowEnabled());
    window->PostCommand(CShipCargoWindow::ID_DIVERT, 0, 0);
    CDivertWindow& divert = window->GetDivertWindow();
    ASSERT_TRUE(PollUntil([&] { return divert.IsWindowVisible() != 0; }));
    EXPECT_FALSE(window->IsWindowVisible());
    // The goods cell's click as the grid reports it (the cells are hit-tested
    // on their drawn parts, which this client without a device has not
    // drawn).
    GetClientFlags().Set(CLIENTFLAG_CARGO_TRANSFER, FALSE);
    divert.PostCommand(CDivertWindow::ID_GOODS, CSelectGridChild::CODE_CLICK, 0);
    ASSERT_TRUE(PollUntil([&] { return divert.GetDivertList().GetSize() == 1; }));

    ASSERT_NE(divert.GetDlgItem(CDivertWindow::ID_OK), nullptr);
    EXPECT_TRUE(divert.GetDlgItem(CDivertWindow::ID_OK)->IsWindowEnabled());
    divert.PostCommand(CDivertWindow::ID_OK, 0, 0);
    std::vector<const testserver::Bytes*> sent;
    ASSERT_TRUE(PollUntil([&] {
        sent = AllOf(17, 4, 72);
        return !sent.empty();
    }));
    // Own character, one goods: key 1, 10 units.
    const testserver::Bytes& request = *sent.back();
    ASSERT_EQ(request.size(), 26u);
    EXPECT_EQ(request[6], 0);
    EXPECT_EQ(request[10], 1);
    EXPECT_EQ(request[11], 1);
    EXPECT_EQ(request[15], 1);
    EXPECT_EQ(request[25], 10);
    // The answer: the first supply 30, the goods gone, the window back.
    ASSERT_TRUE(PollUntil([&] { return window->IsWindowEnabled() != 0; }));
    const CShipCargo* supply = window->GetSupplyChild().GetSupplies().GetSize() > 0
                                   ? &window->GetSupplyChild().GetSupplies().GetData()[0]
                                   : nullptr;
    ASSERT_NE(supply, nullptr);
    EXPECT_EQ(supply->GetItemId(), SHIP_SUPPLY_IDS[0]);
    EXPECT_EQ(supply->GetQuantity(), 30);
    EXPECT_EQ(window->GetGoodsGrid().GetCount(), 1);
}

}  // namespace
