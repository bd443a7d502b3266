// The main road of the command controller in the running client, against
// the test game server: talking to a character, its command buttons, the
// command that asks for the equipment shop, the shop window the server's
// record opens, the try-on of its cart, its submission and the answer that
// ends the wait; the tailor's details, candidates and order; the
// shipwright's build offer with the order window's steps and the order,
// the parts shop's purchase; the command
// buttons' detail tips. Also the user notices the application handles.
#include <algorithm>
#include <string>
#include <vector>

#include "app/usernotify.h"
#include "common/hostregistration.h"
#include "events/flowmanager.h"
#include "scenes/mainscene.h"
#include "scenes/warningqueue.h"
#include "events/eventmanager.h"
#include "facility_fixture.h"
#include "game/affairs/affairstack.h"
#include "game/commands/commandwindowfactory.h"
#include "game/model/equipshopdata.h"
#include "game/model/newship.h"
#include "game/model/questrecord.h"
#include "hud/tips/texttips.h"
#include "net/protocol/worldconv.h"
#include "scenes/seascene.h"
#include "startup/startuplog.h"
#include "windows/harbour/departurewindow.h"
#include "windows/shop/clothwindows.h"
#include "windows/shop/equipshopwindows.h"
#include "windows/harbour/newshipwindow.h"
#include "windows/harbour/shippartshop.h"
#include "windows/harbour/shipselectwindows.h"
#include "windows/social/gmwindows.h"
#include "probe_tree.h"
#include "win32/systemprobe.h"
#include "ui/titlewindow.h"
#include "ui/messagebox.h"
#include "net/protocol/notify_base.h"
#include "settings/options.h"
#include "ui/shortcutdialog.h"
#include "text_tables.h"

namespace {

constexpr DWORD kSailor = 0x01000002;

// The operator's log lines of the client while it is registered.
class LogLines : public IStartupLogSink {
public:
    void OnStartupLogLine(const char* line) override { lines.emplace_back(line); }
    bool Has(const std::string& text) const { return std::find(lines.begin(), lines.end(), text) != lines.end(); }
    std::vector<std::string> lines;
};

// The script of the server: the talk answers with the command list (109/1)
// and the talk answer (10/62); command 19's request (17/1) with the
// equipment shop's window record (109/3, type 19: money 123456, no pieces,
// first value 3, two items on sale, no keys, the second closing byte set);
// the items' details follow (17/5: prices 1000 and 2000); the shop's
// submission (17/4) with its value answer.
constexpr const char* kScript =
    "on 10/62 : 6D 01 00 01 00 00 02 01 00 13 00 ; 0A 3E {serial} 00 01 01 00 00 03\n"
    "on 17/1 : 6D 03 {serial} 00 01 00 00 02 00 13"
    " 00 01 E2 40 00 00 00 00 00 00 00 00 00 00 00 00 00 00 03 02 00 01 86 A1 00 03 0D 42 00 00 01"
    " ; 11 05 {serial} 00 01 13 02 00 00 00 03 E8 01 00 01 86 A1"
    " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
    " 00 00 07 D0 01 00 03 0D 42"
    " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n"
    "on 17/4 : 11 04 {serial} 00 01 00 13\n";

class MainRoadTest : public FacilityAppTest {
protected:
    MainRoadTest() { framesWhilePolling = false; }
    CRuntimeClass* Current() const
    {
        CMainFrame* main = GetMainFrame();
        return main && main->GetScene() ? main->GetScene()->GetRuntimeClass() : nullptr;
    }
    // The client on scene 11 with a sailor in sight, connected to the
    // server running the script.
    void ConnectOnScene11(const std::string& script) { ConnectTo(script, kSailor); }
};

TEST_F(MainRoadTest, TalkCommandShopWindowAndSubmission)
{
    ConnectOnScene11(kScript);
    if (HasFatalFailure()) return;

    // TalkTo sends 10/62; the command list and the talk answer come back.
    ASSERT_EQ(Controller().TalkTo(kSailor, TRUE), 1);
    ASSERT_TRUE(PollUntil([&] { return !Controller().IsWaiting(); }));
    ASSERT_NE(LastOf(10, 62), nullptr);
    EXPECT_EQ(Controller().GetSecondaryTarget(), (SCommandTarget{0, 0x01000003}));
    ASSERT_NE(Controller().FindRequestButtonInfo(19), nullptr);
    EXPECT_FALSE(Controller().GetRequestButtons().IsEmpty());

    // The button of command 19 sends 17/1 (an own-menu command: for the
    // player character).
    Controller().OnCommandButton(19);
    const testserver::Bytes* request = nullptr;
    ASSERT_TRUE(PollUntil([&] { return (request = LastOf(17, 1)) != nullptr; }));
    ASSERT_EQ(request->size(), 11u);
    EXPECT_EQ((*request)[3], 19);
    EXPECT_EQ(testserver::Bytes(request->begin() + 6, request->end()), (testserver::Bytes{0, 1, 0, 0, 1}));

    // The window record opens the equipment shop with its title and data;
    // the details that follow build it.
    ASSERT_TRUE(PollUntil([&] { return Controller().FindWindow(30023) != nullptr; }));
    EXPECT_FALSE(Controller().IsWaiting());
    auto* window = dynamic_cast<CSelectEquipItemBuyWindow*>(Controller().FindWindow(30023));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(GetTitleWindowImage(), 44);
    EXPECT_EQ(GetTitleWindowText(), 3801);
    const CSelectEquipItemBuyData& data = window->GetData();
    EXPECT_EQ(data.m_nFirstValue, 3);
    ASSERT_EQ(data.m_list1.GetSize(), 2);
    EXPECT_EQ(data.m_list1.GetAt(0).m_nItemId, 100001);
    EXPECT_EQ(data.m_list1.GetAt(1).m_nItemId, 200002);
    EXPECT_EQ(app->GetGameCore().GetMyCharacter()->GetMoney(), 123456);
    EXPECT_EQ(Controller().GetCommandCode(), 19);
    ASSERT_TRUE(PollUntil([&] {
        Frame();
        return window->IsBuilt() != 0;
    }));
    EXPECT_EQ(LastOf(17, 5), nullptr);
    ASSERT_EQ(window->GetShopList().GetCount(), 2);

    // Both pieces go into the cart; Buy sends 17/4 with code 19, the ids and
    // counts, and waits; the answer ends the wait.
    for (int row : {0, 1}) {
        window->PostCommand(CSelectEquipItemBuyWindow::ID_GOODS, 0, row);
        Frame();
        Frame();
    }
    ASSERT_EQ(window->GetCart().GetCount(), 2);
    EXPECT_EQ(window->GetCartTotal(), 3000);

    // The cart's two pieces are tried on in the try-on window, which takes
    // the title and the buy window's place until it closes.
    window->PostCommand(CSelectEquipItemBuyWindow::ID_TRY, 0, 0);
    Frame();
    Frame();
    CEquipTryWindow& tryOn = window->GetTryWindow();
    ASSERT_TRUE(tryOn.IsWindowVisible());
    EXPECT_FALSE(window->IsWindowVisible());
    EXPECT_EQ(GetTitleWindowImage(), 46);
    EXPECT_EQ(GetTitleWindowText(), 3802);
    ASSERT_EQ(tryOn.GetCandidates().size(), 2u);
    EXPECT_EQ(tryOn.GetCandidates()[1].m_data.m_nItemId, 200002);
    tryOn.PostCommand(CEquipTryWindow::ID_CLOSE, 0, 0);
    Frame();
    Frame();
    EXPECT_FALSE(tryOn.HasParentOrChild());
    EXPECT_TRUE(window->IsWindowVisible());
    EXPECT_EQ(GetTitleWindowImage(), 44);
    EXPECT_EQ(GetTitleWindowText(), 3801);
    window->PostCommand(CSelectEquipItemBuyWindow::ID_ACT, 0, 0);
    Frame();
    Frame();
    EXPECT_EQ(Controller().FindWindow(30023), nullptr);
    EXPECT_FALSE(Controller().IsCommandActive());
    ASSERT_TRUE(Controller().IsWaiting());
    const testserver::Bytes* bought = nullptr;
    ASSERT_TRUE(PollUntil([&] { return (bought = LastOf(17, 4)) != nullptr; }));
    EXPECT_EQ((*bought)[3], 19);
    EXPECT_EQ(testserver::Bytes(bought->begin() + 11, bought->end()),
              (testserver::Bytes{2, 0x00, 0x01, 0x86, 0xA1, 0x00, 0x01, 0x00, 0x03, 0x0D, 0x42, 0x00, 0x01}));
    ASSERT_TRUE(PollUntil([&] { return !Controller().IsWaiting(); }));
}

// The tailor's script: the talk offers command 78; its request (17/1) opens
// the tailor (109/3, type 78: order value 0x0A0B0C0D, totals 100, 50, 30
// and 20, one piece by key, nothing asked before); the piece's details
// (17/5, kind 78: the worn hat 100001, values 5); its candidates (17/3: the
// hat 100002, values 9); the order (17/4) with its answer.
constexpr const char* kTailorScript =
    "on 10/62 : 6D 01 00 01 00 00 02 01 00 4E 00 ; 0A 3E {serial} 00 01 01 00 00 03\n"
    "on 17/1 : 6D 03 {serial} 00 01 00 00 02 00 4E 0A 0B 0C 0D 00 64 00 32 00 1E 00 14 01 00"
    " 00 00 00 01 00 00 00 00 00 00 00 01\n"
    "on 17/5 : 11 05 {serial} 00 01 4E 01 00 00 00 01 00 00 00 00 00 00 00 01"
    " 01 00 01 86 A1 00 00 00 05 05 05 05 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01 01\n"
    "on 17/3 : 11 03 {serial} 00 01 00 4E 00 00 00 01 00 00 00 00 00 00 00 01 01"
    " 01 00 01 86 A2 00 00 00 09 09 09 09 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n"
    "on 17/4 : 11 04 {serial} 00 01 00 4E\n";

TEST_F(MainRoadTest, TheTailorFetchesThePieceAsksItsCandidatesAndOrdersOne)
{
    ConnectOnScene11(kTailorScript);
    if (HasFatalFailure()) return;
    ASSERT_EQ(Controller().TalkTo(kSailor, TRUE), 1);
    ASSERT_TRUE(PollUntil([&] { return !Controller().IsWaiting(); }));
    ASSERT_NE(Controller().FindRequestButtonInfo(78), nullptr);
    Controller().OnCommandButton(78);
    ASSERT_TRUE(PollUntil([&] { return Controller().FindWindow(CTailorWindow::WINDOW_ID) != nullptr; }));
    auto* window = dynamic_cast<CTailorWindow*>(Controller().FindWindow(CTailorWindow::WINDOW_ID));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(GetTitleWindowImage(), 79);
    // The details come on request; the window builds from them.
    ASSERT_TRUE(PollUntil([&] {
        Frame();
        return window->IsBuilt() != 0;
    }));
    ASSERT_NE(LastOf(17, 5), nullptr);
    ASSERT_EQ(window->GetEquipment().GetSize(), 1);
    EXPECT_EQ(window->GetEquipment()[0].m_nItemId, 100001);
    // The piece asks for its candidates on the socket.
    window->PostCommand(CTailorWindow::ID_PIECES, CSelectGridChild::CODE_SELECT, 0);
    Frame();
    const testserver::Bytes* asked = nullptr;
    ASSERT_TRUE(PollUntil([&] { return (asked = LastOf(17, 3)) != nullptr; }));
    EXPECT_EQ((*asked)[3], 78);
    ASSERT_TRUE(PollUntil([&] {
        Frame();
        return window->GetCandidateGrid().GetCount() == 1;
    }));
    EXPECT_TRUE(window->IsWindowEnabled());
    window->PostCommand(CTailorWindow::ID_CANDIDATES, CSelectGridChild::CODE_SELECT, 0);
    Frame();
    ASSERT_NE(window->GetChosen(), nullptr);
    window->PostCommand(CTailorWindow::ID_ORDER, 0, 0);
    Frame();
    Frame();
    EXPECT_EQ(Controller().FindWindow(CTailorWindow::WINDOW_ID), nullptr);
    const testserver::Bytes* order = nullptr;
    ASSERT_TRUE(PollUntil([&] { return (order = LastOf(17, 4)) != nullptr; }));
    EXPECT_EQ((*order)[3], 78);
    // The order value, the piece's key and the candidate's item id.
    EXPECT_EQ(testserver::Bytes(order->begin() + 11, order->end()),
              (testserver::Bytes{0x0A, 0x0B, 0x0C, 0x0D, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0x00, 0x01, 0x86, 0xA2}));
    ASSERT_TRUE(PollUntil([&] { return !Controller().IsWaiting(); }));
}

// The id of the one ship kind of the generated tree.
int GeneratedShipKind()
{
    const auto& schemas = datagen::StaticTableSchemas();
    for (std::size_t i = 0; i < schemas.size(); ++i)
        if (std::string(schemas[i].name) == "ShipKind") return int(datagen::SampleStaticTables()[i].at(0).id);
    return -1;
}

// A buy-list entry of the details answer (17/5, kind 6) for a ship type:
// material, price 1000, slot counts, performances, durability 80 of 100,
// sailors 5 of 40, load and hold capacity, enabled, no requirements.
std::string BuyDetailsEntry(const char* type)
{
    return std::string(" ") + type +
           " 01 00 00 03 E8 04 02 00 00 03 01 00 0A 00 00 00 0B 00 00 05 06 07 08 00 50 00 64 00 05 00 28 00 64 00 C8"
           " 01 00 00 00";
}

TEST_F(MainRoadTest, TheShipwrightsBuildOfferRunsTheOrderStepsAndSendsTheOrder)
{
    const int kind = GeneratedShipKind();
    ASSERT_GT(kind, 0);
    ASSERT_LT(kind, 256);
    char kindByte[3];
    std::snprintf(kindByte, sizeof kindByte, "%02X", kind);
    // The talk answers offer the shipwright's command 40; its request (17/1)
    // gets the window record of type 5: money 10000, build count 2, capacity 10,
    // levels 3, 4, 5; the kinds of the generated tree and 0xEE (not in the
    // table); one material (1, 90 %, 110 %, price rate 300). The kinds'
    // details (17/5) come with price 1000, sailor, load and hold capacity
    // 40, 100 and 200; the order (17/4, code 5) gets its answer.
    const std::string script =
        "on 10/62 : 6D 01 00 01 00 00 02 01 00 28 00 ; 0A 3E {serial} 00 01 01 00 00 03\n"
        "on 17/1 : 6D 03 {serial} 00 01 00 00 02 00 05"
        " 00 00 27 10 02 0A 03 04 05 02 00 00 00 " +
        std::string(kindByte) + " 00 00 00 EE 00 01 01 5A 6E 01 2C\n" + "on 17/5 : 11 05 {serial} 00 01 05 02" +
        BuyDetailsEntry(kindByte) + BuyDetailsEntry("EE") + "\n" + "on 17/4 : 11 04 {serial} 00 01 00 05\n";

    ConnectOnScene11(script);
    if (HasFatalFailure()) return;

    ASSERT_EQ(Controller().TalkTo(kSailor, TRUE), 1);
    ASSERT_TRUE(PollUntil([&] { return !Controller().IsWaiting(); }));
    ASSERT_NE(Controller().FindRequestButtonInfo(40), nullptr);
    Controller().OnCommandButton(40);
    const testserver::Bytes* request = nullptr;
    ASSERT_TRUE(PollUntil([&] { return (request = LastOf(17, 1)) != nullptr; }));
    EXPECT_EQ((*request)[3], 40);

    // The shipyard's order window opens with the candidates named by the
    // ship kind table; the money and levels stay with the player.
    ASSERT_TRUE(PollUntil([&] { return Controller().FindWindow(30044) != nullptr; }));
    auto* window = dynamic_cast<CNewShipWindow*>(Controller().FindWindow(30044));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(GetTitleWindowImage(), 36);
    EXPECT_EQ(GetTitleWindowText(), 3711);
    const CNewShipData& data = window->GetData();
    EXPECT_EQ(data.GetBuildCount(), 2u);
    EXPECT_EQ(data.GetCapacityPercent(), 10u);
    ASSERT_EQ(data.GetCandidates().GetSize(), 2);
    EXPECT_EQ(data.GetCandidates()[0].GetShipType(), kind);
    ASSERT_EQ(data.GetMaterials().GetSize(), 1);
    EXPECT_EQ(data.GetMaterials()[0].GetPriceRate(), 300);
    const CCoreCharacter* own = app->GetGameCore().GetMyCharacter();
    EXPECT_EQ(own->GetMoney(), 10000);
    EXPECT_EQ(own->m_values.nLevel[2], 5);
    EXPECT_EQ(Controller().GetCommandCode(), 5);

    // Both kinds' details are asked for, then the steps are built.
    const auto built = [&] {
        Frame();
        return window->IsBuilt() != 0;
    };
    ASSERT_TRUE(PollUntil(built));
    const testserver::Bytes* details = LastOf(17, 5);
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(testserver::Bytes(details->begin() + 5, details->end()),
              (testserver::Bytes{2, 0, 0, 0, BYTE(kind), 0, 0, 0, 0xEE}));
    EXPECT_EQ(window->GetOrderPrice(), 1000);

    // Kind, material (1000 x 300 %), capacity (10 %), name.
    const auto press = [&](int id) {
        window->PostCommand(id, 0, 0);
        Frame();
        Frame();
    };
    press(CNewShipWindow::ID_NEXT);
    ASSERT_EQ(window->GetStep(), CNewShipWindow::STEP_MATERIAL);
    EXPECT_EQ(window->GetOrderPrice(), 3000);
    press(CNewShipWindow::ID_NEXT);
    ASSERT_EQ(window->GetStep(), CNewShipWindow::STEP_CAPACITY);
    press(CNewShipWindow::ID_NEXT);
    ASSERT_EQ(window->GetStep(), CNewShipWindow::STEP_NAME);
    auto* name = dynamic_cast<CNewShipChildName*>(window->GetStepChild());
    ASSERT_NE(name, nullptr);
    name->GetEdit().SetText(u"Nina");
    name->PostCommand(CNewShipChildName::ID_EDIT, CRyEditBox::CODE_CHANGED, 0);
    Frame();
    Frame();
    press(CNewShipWindow::ID_ORDER);

    // 17/4 with code 5: the kind, material 1, total capacity 340 and the
    // counted name; the answer ends the wait.
    EXPECT_EQ(Controller().FindWindow(30044), nullptr);
    const testserver::Bytes* order = nullptr;
    ASSERT_TRUE(PollUntil([&] { return (order = LastOf(17, 4)) != nullptr; }));
    EXPECT_EQ((*order)[3], 5);
    EXPECT_EQ(testserver::Bytes(order->begin() + 11, order->end()),
              (testserver::Bytes{BYTE(kind), 1, 0x01, 0x54, 4, 'N', 'i', 'n', 'a'}));
    ASSERT_TRUE(PollUntil([&] { return !Controller().IsWaiting(); }));
}

TEST_F(MainRoadTest, TheShipyardsPartsShopBuysTwoPartsAndTheAnswerEndsTheWait)
{
    // Command 40's request gets the parts shop record (109/3, type 8: money
    // 10000, 20 free slots, sails 600001 and 600002 by id, full durability
    // 100, count limit 6, no owned parts); their details (17/5) come with
    // prices 500 and 600; the purchase (17/4, code 8) gets its answer.
    const std::string script =
        "on 10/62 : 6D 01 00 01 00 00 02 01 00 28 00 ; 0A 3E {serial} 00 01 01 00 00 03\n"
        "on 17/1 : 6D 03 {serial} 00 01 00 00 02 00 08 00 00 27 10 14 02 00 09 27 C1 00 09 27 C2"
        " 00 00 00 64 06 00 00 00\n"
        "on 17/5 : 11 05 {serial} 00 01 08 02 00 00 00 01 F4 01 00 09 27 C1 00 00 00"
        " 00 00 02 58 01 00 09 27 C2 00 00 00\n"
        "on 17/4 : 11 04 {serial} 00 01 00 08\n";
    ConnectOnScene11(script);
    if (HasFatalFailure()) return;

    ASSERT_EQ(Controller().TalkTo(kSailor, TRUE), 1);
    ASSERT_TRUE(PollUntil([&] { return !Controller().IsWaiting(); }));
    Controller().OnCommandButton(40);
    ASSERT_TRUE(PollUntil([&] { return Controller().FindWindow(30010) != nullptr; }));
    auto* window = dynamic_cast<CSelectShipPartBuyWindow*>(Controller().FindWindow(30010));
    ASSERT_NE(window, nullptr);
    // A sail shop: title image 41, text 3707.
    EXPECT_EQ(GetTitleWindowImage(), 41);
    EXPECT_EQ(GetTitleWindowText(), 3707);

    const auto built = [&] {
        Frame();
        return window->IsBuilt() != 0;
    };
    ASSERT_TRUE(PollUntil(built));
    const testserver::Bytes* details = LastOf(17, 5);
    ASSERT_NE(details, nullptr);
    EXPECT_EQ((*details)[2], 8);
    ASSERT_EQ(window->GetShopList().GetCount(), 2);

    // Both sails chosen and bought: 17/4 with code 8 and the two ids.
    for (int row : {0, 1}) {
        window->PostCommand(CShipPartShopWindow::ID_FIRST, 0, row);
        Frame();
        Frame();
    }
    ASSERT_EQ(window->GetChosen().GetCount(), 2);
    EXPECT_EQ(window->GetChosenTotal(), 1100);
    window->PostCommand(CShipPartShopWindow::ID_ACT, 0, 0);
    Frame();
    Frame();
    EXPECT_EQ(Controller().FindWindow(30010), nullptr);
    ASSERT_TRUE(Controller().IsWaiting());
    const testserver::Bytes* bought = nullptr;
    ASSERT_TRUE(PollUntil([&] { return (bought = LastOf(17, 4)) != nullptr; }));
    EXPECT_EQ((*bought)[3], 8);
    EXPECT_EQ(testserver::Bytes(bought->begin() + 11, bought->end()),
              (testserver::Bytes{2, 0x00, 0x09, 0x27, 0xC1, 0x00, 0x09, 0x27, 0xC2}));
    ASSERT_TRUE(PollUntil([&] { return !Controller().IsWaiting(); }));
}

TEST_F(MainRoadTest, TheShipyardsBuyCommandOpensTheBuyWindowAndYesBuysTheType)
{
    const int kind = GeneratedShipKind();
    ASSERT_GT(kind, 0);
    ASSERT_LT(kind, 256);
    char kindByte[3];
    std::snprintf(kindByte, sizeof kindByte, "%02X", kind);
    // Command 40's request gets the buy list (109/3, type 6: money 10000,
    // levels 3, 4, 5, the generated kind and 0xEE, no details yet); the
    // details request (17/5) gets both ships; the purchase (17/4, code 6)
    // its answer.
    const std::string script =
        "on 10/62 : 6D 01 00 01 00 00 02 01 00 28 00 ; 0A 3E {serial} 00 01 01 00 00 03\n"
        "on 17/1 : 6D 03 {serial} 00 01 00 00 02 00 06 00 00 27 10 00 03 04 05 02 00 00 00 " +
        std::string(kindByte) + " 00 00 00 EE 00\n" + "on 17/5 : 11 05 {serial} 00 01 06 02" +
        BuyDetailsEntry(kindByte) + BuyDetailsEntry("EE") + "\n" + "on 17/4 : 11 04 {serial} 00 01 00 06\n";
    ConnectOnScene11(script);
    if (HasFatalFailure()) return;

    ASSERT_EQ(Controller().TalkTo(kSailor, TRUE), 1);
    ASSERT_TRUE(PollUntil([&] { return !Controller().IsWaiting(); }));
    Controller().OnCommandButton(40);
    ASSERT_TRUE(PollUntil([&] { return Controller().FindWindow(30003) != nullptr; }));
    auto* window = dynamic_cast<CBuyShipWindow*>(Controller().FindWindow(30003));
    ASSERT_NE(window, nullptr);

    // The window asks for both types' details, then builds.
    const auto built = [&] {
        Frame();
        return window->IsBuilt() != 0;
    };
    ASSERT_TRUE(PollUntil(built));
    const testserver::Bytes* details = LastOf(17, 5);
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(testserver::Bytes(details->begin() + 5, details->end()),
              (testserver::Bytes{2, 0, 0, 0, BYTE(kind), 0, 0, 0, 0xEE}));
    ASSERT_EQ(window->GetList().GetCount(), 2);
    EXPECT_EQ(window->GetShips()[0].GetMaxDurability(), 100);
    EXPECT_EQ(window->GetShips()[1].GetPrice(), 1000);

    // Yes buys the selected type: 17/4 with code 6 and the type byte; the
    // answer ends the wait.
    window->OnCommand(CSelectShipBaseWindow::ID_ACT, 0, 0);
    ASSERT_TRUE(window->GetQuestion().HasParentOrChild());
    window->OnCommand(CSelectShipBaseWindow::ID_QUESTION, 0, 0);
    EXPECT_EQ(Controller().FindWindow(30003), nullptr);
    ASSERT_TRUE(Controller().IsWaiting());
    const testserver::Bytes* bought = nullptr;
    ASSERT_TRUE(PollUntil([&] { return (bought = LastOf(17, 4)) != nullptr; }));
    EXPECT_EQ((*bought)[3], 6);
    EXPECT_EQ(bought->back(), BYTE(kind));
    ASSERT_TRUE(PollUntil([&] { return !Controller().IsWaiting(); }));
}

TEST_F(MainRoadTest, TheCurrentShipWindowAsksTheShipOutlineWithTheCachedCrcTheSecondTime)
{
    // Command 40's request gets the current-ship list (109/3, type 15:
    // levels 3, 4, 5, ships 1 and 2); the own ship outline (10/44) comes
    // with a record of kind 1.
    const std::string script =
        "on 10/62 : 6D 01 00 01 00 00 02 01 00 28 00 ; 0A 3E {serial} 00 01 01 00 00 03\n"
        "on 17/1 : 6D 03 {serial} 00 01 00 00 02 00 0F 03 04 05 00 00 02 01 02 00\n"
        "on 10/44 : 0A 2C {serial} 00 01 01 00 00 01 01 0E 01 02 03 04 05 06 07 08 05 00 FF FF 0A 00\n";
    ConnectOnScene11(script);
    if (HasFatalFailure()) return;
    const auto outlineRequests = [&] {
        std::vector<testserver::Bytes> out;
        for (const auto& m : server.Messages())
            if (m[0] == 10 && m[1] == 44) out.push_back(m);
        return out;
    };
    for (int opening = 0; opening < 2; ++opening) {
        // The command buttons of the talk stay for the second opening.
        if (opening == 0) {
            ASSERT_EQ(Controller().TalkTo(kSailor, TRUE), 1);
        }
        ASSERT_TRUE(PollUntil([&] { return !Controller().IsWaiting(); }));
        ASSERT_NE(Controller().FindRequestButtonInfo(40), nullptr) << opening;
        // The own character in the character list, as the field entry puts
        // it.
        if (!app->GetGameCore().FindCharacter(int(kOwn))) app->GetGameCore().AddCharacter(int(kOwn));
        Controller().OnCommandButton(40);
        ASSERT_TRUE(PollUntil([&] {
            Frame();
            return Controller().FindWindow(30005) != nullptr && outlineRequests().size() == std::size_t(opening + 1);
        })) << opening;
        auto* window = dynamic_cast<CSelectCurrentShipWindow*>(Controller().FindWindow(30005));
        ASSERT_NE(window, nullptr);
        // The outline's answer lets the window go on to the ships' details.
        ASSERT_TRUE(PollUntil([&] {
            Frame();
            return LastOf(17, 5) != nullptr;
        })) << opening;
        window->Close(0);
        EXPECT_FALSE(Controller().IsCommandActive());
    }
    const auto requests = outlineRequests();
    ASSERT_EQ(requests.size(), 2u);
    // The first asks with the id only; the second with kind 1 and the
    // record's CRC.
    const testserver::Bytes id{1, 0, 0, 1};
    EXPECT_EQ(testserver::Bytes(requests[0].begin() + 4, requests[0].end()), id);
    const BYTE data[] = {1, 2, 3, 4, 5, 6, 7, 8, 5, 0, 0xFF, 0xFF, 0x0A, 0};
    const WORD crc = Crc16(data, sizeof data);
    EXPECT_EQ(testserver::Bytes(requests[1].begin() + 4, requests[1].end()),
              (testserver::Bytes{1, 0, 0, 1, 1, BYTE(crc >> 8), BYTE(crc & 0xFF)}));
}

TEST_F(MainRoadTest, TheDepartureWindowSetsSailAndTheFieldChangeStartsTheSea)
{
    // The harbour master's command (64 here) asks with 17/1 and gets the
    // departure information (109/3, type 13: durability 50 of 100, 5 sailors required, holds 10 and 20, load 30,
    // hold 200, 40 sailors at most, load 100, 10 sailors; look value 1,
    // gauge 50 of 100, supplies 10, 30, 4 and 5; weather 2); the own ship
    // outline (10/44) comes with a record; set sail (17/4, code 13) gets its
    // answer and the field change to the open sea (field 100).
    const std::string script =
        "on 10/62 : 6D 01 00 01 00 00 02 01 00 40 00 ; 0A 3E {serial} 00 01 01 00 00 03\n"
        "on 17/1 : 6D 03 {serial} 00 01 00 00 02 00 0D"
        " 00 32 00 64 00 05 00 0A 00 14 00 1E 00 C8 00 28 00 64 00 0A 00 00 01 00 32"
        " 00 64 00 0A 00 1E 00 04 00 05 02\n"
        "on 10/44 : 0A 2C {serial} 00 01 01 00 00 01 01 0E 01 02 03 04 05 06 07 08 05 00 FF FF 0A 00\n"
        "on 17/4 : 11 04 {serial} 00 01 00 0D ; 65 09 00 00 00 64 01\n"
        "on 14/1 : 0E 01 {serial} 00 01 00 00 00 C8 01 0A 0B 0C 07 00 00 00 09 00\n";
    ConnectOnScene11(script);
    if (HasFatalFailure()) return;
    if (!app->GetGameCore().FindCharacter(int(kOwn))) app->GetGameCore().AddCharacter(int(kOwn));
    LogLines log;
    CHostRegistration<IStartupLogSink> listening(&log);

    ASSERT_EQ(Controller().TalkTo(kSailor, TRUE), 1);
    ASSERT_TRUE(PollUntil([&] { return !Controller().IsWaiting(); }));
    Controller().OnCommandButton(64);
    CDepartureWindow* window = nullptr;
    ASSERT_TRUE(PollUntil([&] {
        return (window = dynamic_cast<CDepartureWindow*>(Controller().FindWindow(CDepartureWindow::WINDOW_ID)));
    })) <<
        [&] {
            std::string out;
            for (const auto& m : server.Messages()) out += std::to_string(m[0]) + "/" + std::to_string(m[1]) + " ";
            return out + " active " + std::to_string(Controller().IsCommandActive());
        }();
    for (int i = 0; i < 200 && !window->IsBuilt(); ++i) {
        app->GetGameSocket()->Flush();
        app->GetGameSocket()->Poll(1);
        Frame();
    }
    ASSERT_TRUE(window->IsBuilt());
    // The log names the window by the id it has on screen, though no answer
    // is delivered to it by id.
    EXPECT_TRUE(log.Has("window CDepartureWindow (30043) opened")) << ::testing::PrintToString(log.lines);
    EXPECT_EQ(window->GetFleet().GetSailors(), 10);
    ASSERT_EQ(window->GetAmounts().GetSize(), 4);
    EXPECT_EQ(window->GetAmounts()[1], 30u);
    EXPECT_EQ(window->GetWeather(), 2);
    EXPECT_TRUE(window->GetWeatherChild().HasParentOrChild());

    // Set sail: 17/4 with code 13 and value 1; the answer ends the wait and
    // the field change takes the client to sea.
    window->OnCommand(CDepartureWindow::ID_SAIL, 0, 0);
    EXPECT_EQ(Controller().FindWindow(CDepartureWindow::WINDOW_ID), nullptr);
    const testserver::Bytes* sail = nullptr;
    ASSERT_TRUE(PollUntil([&] { return (sail = LastOf(17, 4)) != nullptr; }));
    EXPECT_EQ((*sail)[3], 13);
    EXPECT_EQ(sail->back(), 1);
    ASSERT_TRUE(PollUntil([&] {
        Frame();
        return Current() == RUNTIME_CLASS(CSeaScene);
    }));
}

TEST_F(MainRoadTest, UserNoticesShowTheirMessages)
{
    // Error codes of subtype 1.
    const std::pair<LONG, int> errors[] = {{5, 0},       {-500, 1147}, {-506, 1153}, {-507, 1154},
                                           {-511, 1157}, {-999, 1153}, {-509, 1189}};
    for (const auto& [code, message] : errors) EXPECT_EQ(CAppUserNotices::ErrorCodeMessage(code, 0), message) << code;
    EXPECT_EQ(CAppUserNotices::ErrorCodeMessage(-509, 1u << 30), 1188);
    const std::pair<LONG, int> accounts[] = {{1, 1183}, {2, 1184}, {4, 1186}, {5, 1188}, {9, 1182}};
    for (const auto& [code, message] : accounts) EXPECT_EQ(CAppUserNotices::AccountCodeMessage(code), message);

    // Through the running client: account code 3 is a confirm-only fatal
    // notice, once per run; code 7 of subtype 1 (no message) nothing; a
    // positive code of subtype 6 a warning of kind 2; other texts fatal
    // warnings, which the notice already set keeps out.
    Start();
    CWarningQueue& warnings = GetWarningQueue();
    warnings.ClearWarnings();
    CAffairStack& affairs = GetAffairStack();
    const int before = affairs.GetCount();
    CUserNotifyObj notice;
    notice.m_nValue = 7;
    IGameNotifyHandler* handler = app->GetNotifyHandlers().Find(111);
    ASSERT_NE(handler, nullptr);
    handler->OnGameNotice(SGameNotice{4, 111, 1, 0, &notice});
    EXPECT_FALSE(warnings.HasFatalWarning());
    notice.m_nValue = 3;
    handler->OnGameNotice(SGameNotice{4, 111, 4, 0, &notice});
    CWarningMessageElement fatal;
    ASSERT_TRUE(warnings.TakeFatalWarning(fatal));
    EXPECT_EQ(fatal.m_nKind, CWarningMessageElement::FATAL_NOTICE);
    const DWORD first = fatal.m_dwSequence;
    warnings.ClearWarnings();
    handler->OnGameNotice(SGameNotice{4, 111, 4, 0, &notice});
    EXPECT_FALSE(warnings.HasFatalWarning());
    notice.m_nValue = -500;
    handler->OnGameNotice(SGameNotice{4, 111, 1, 0, &notice});
    ASSERT_TRUE(warnings.TakeFatalWarning(fatal));
    EXPECT_EQ(fatal.m_nKind, CWarningMessageElement::FATAL_QUESTION);
    EXPECT_EQ(fatal.m_dwSequence, first + 1);
    notice.m_nValue = 4;
    handler->OnGameNotice(SGameNotice{4, 111, 4, 0, &notice});
    ASSERT_TRUE(warnings.TakeFatalWarning(fatal));
    EXPECT_EQ(fatal.m_dwSequence, first + 1);
    handler->OnGameNotice(SGameNotice{4, 111, 6, 0, &notice});
    CWarningMessageElement warning;
    ASSERT_TRUE(warnings.PeekWarning(warning));
    EXPECT_EQ(warning.m_nKind, 2);
    EXPECT_EQ(affairs.GetCount(), before);
    // Subtype 3 queues the code affair for the own character.
    handler->OnGameNotice(SGameNotice{4, 111, 3, 0, &notice});
    EXPECT_EQ(affairs.GetCount(), before + 1);
    warnings.ClearWarnings();
}

TEST_F(MainRoadTest, TheOpenGmWindowHearsOfTheGmCall)
{
    Start();
    ASSERT_NE(EnterField(11), nullptr);
    app->GetGameCore().GetMyCharacter()->SetId(int(kOwn));
    // No GM window open: nobody hears.
    EXPECT_EQ(GetMainFrame()->NotifyGmCallWindows(1), 0);
    // The application's factory makes the GM report window, which hears.
    ASSERT_EQ(Controller().OpenGMReportWindow1(), 1);
    auto* window = dynamic_cast<CGMReportWindow*>(Controller().FindWindow(30119));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetKind(), 1);
    EXPECT_EQ(GetMainFrame()->NotifyGmCallWindows(1), 1);
    Controller().EndCommand();
    // Every class an opener or a delivery names is registered by a window
    // family.
    std::vector<const char*> classes = {"CSelectShipPartBuyWindow", "CDrinkOrderWindow",
                                        "CAssistantInfoWindow",     "CHongShopBuyWindow",
                                        "CCharaInfoWindow",         "CShipInfoWindow",
                                        "CMapInfoWindow",           "CTradeWindow",
                                        "CUseItemWindow",           "CChangeAssistantEquipWindow"};
#define OPEN_TARGET(name, cls, image, text, id, preset) classes.push_back(cls);
#define OPEN_OWN(name, cls, image, text, id, preset, code) classes.push_back(cls);
#define OPEN_OWN_CODE(name, cls, image, text, id, preset) classes.push_back(cls);
#define OPEN_SELF(name, cls, image, text, id, preset, code) classes.push_back(cls);
#define DELIVER(name, id, cls, end) classes.push_back(cls);
#include "game/commands/commanddeliveries.inc"
#include "game/commands/commandopeners.inc"
#undef OPEN_TARGET
#undef OPEN_OWN
#undef OPEN_OWN_CODE
#undef OPEN_SELF
#undef DELIVER
    for (const char* windowClass : classes)
        EXPECT_TRUE(app->GetWindowFactory().IsRegistered(windowClass)) << windowClass;

    // The quest information's end shows its sentence through the flow
    // manager.
    const int notices = GetFlowManager().GetCount();
    // Opened with the party list of the quest answer (empty: no member).
    ASSERT_EQ(Controller().OpenQuestInfoWindow(
                  std::shared_ptr<const CQuestPartyInfoList>(std::make_shared<CQuestPartyInfoList>())),
              1);
    EXPECT_EQ(Controller().EndQuestInfo(), 1);
    ASSERT_EQ(GetFlowManager().GetCount(), notices + 1);
    EXPECT_EQ(GetFlowManager().GetNotice(notices)->GetText(), CString(u"Quest report closed."));
}

TEST_F(MainRoadTest, TheGmCallSendsTheSystemReportAndShowsTheReception)
{
    // The report describes the generated machine; the reception answers
    // the report (60/1) with its text.
    std::string error;
    ASSERT_TRUE(datagen::WriteProbeFixtureTree(dir / "machine", error)) << error;
    // Forty more CD drives with long names: the system text outgrows one
    // report message.
    for (int i = 0; i < 40; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "Drive %02d ", i);
        dir.Write("machine/sys/block/sr" + std::to_string(i + 2) + "/device/model", name + std::string(240, 'X'));
    }
    ConnectOnScene11("on 60/1 : 3C 01 {serial} 00 01 00 00 00 02 00 00 00 00 {str:Your report reached us.}\n");
    if (HasFatalFailure()) return;
    app->SetSystemProbe(MakeLinuxSystemProbe((dir / "machine").string()));

    // Own command 33 opens the call window; option 0 the report window.
    Controller().ExecuteCommand(33);
    auto* call = dynamic_cast<CGMCallWindow*>(Controller().FindWindow(CGMCallWindow::WINDOW_ID));
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->GetList().GetCount(), 6);
    call->GetList().SetCurSel(0);
    call->OnCommand(CGMCallWindow::ID_OK, 0, 0);
    auto* report = dynamic_cast<CGMReportWindow*>(Controller().FindWindow(CGMReportWindow::WINDOW_ID));
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->GetKind(), 0);
    report->GetEdit().SetText(u"Stuck in port");
    report->OnCommand(CGMReportWindow::ID_SEND, 0, 0);
    EXPECT_TRUE(report->GetCollectingBox().HasParentOrChild());

    // The collector measures the processor for half a second on its own
    // thread: the frames go on meanwhile, and its lines come to the main
    // window as posted messages.
    int frames = 0;
    CGMEnvironmentWindow* environment = nullptr;
    for (int i = 0; i < 5000 && !environment; ++i) {
        Pump();
        Frame();
        ++frames;
        usleep(1000);
        environment = dynamic_cast<CGMEnvironmentWindow*>(Controller().FindWindow(CGMEnvironmentWindow::WINDOW_ID));
    }
    ASSERT_NE(environment, nullptr);
    EXPECT_GT(frames, 5);
    EXPECT_TRUE(app->IsSystemReportFinished());
    const CString text = environment->GetSystemInfo();
    EXPECT_EQ(text.Find(u"Ryo Linux 1 (test)\r\n6.1.0-ryo-test\r\n"), 0);
    for (const char16_t* line :
         {u"Memory Total 8192MB : Free 3072MB\r\n", u"DirectX 9\r\n", u"Networkcard : eth1\r\n",
          u"RYO DVD-RW DRIVE\r\n", u"SystemModel : Ryo Test Machine\r\nProduct : Ryo Makers\r\n"})
        EXPECT_GE(text.Find(line), 0) << CStringA(line).GetString();
    EXPECT_EQ(text.Right(2), CString(u"\r\n"));
    EXPECT_TRUE(environment->GetReport() == CString(u"Stuck in port"));

    // Send with the system text: 60/1 kind 3, continued by 60/3; the
    // reception window shows the server's answer.
    environment->OnCommand(CGMEnvironmentWindow::ID_SEND_ALL, 0, 0);
    const testserver::Bytes* sent = nullptr;
    ASSERT_TRUE(PollUntil([&] { return (sent = LastOf(60, 1)) != nullptr; }));
    EXPECT_EQ((*sent)[7], 3);
    const std::string bytes(sent->begin(), sent->end());
    EXPECT_NE(bytes.find("Stuck in port"), std::string::npos);
    EXPECT_EQ(bytes.find("SystemModel : Ryo Test Machine"), std::string::npos);
    // The accepted report's rest follows in 60/3, the model at its end.
    const testserver::Bytes* rest = nullptr;
    ASSERT_TRUE(PollUntil([&] { return (rest = LastOf(60, 3)) != nullptr; }));
    const std::string tail(rest->begin(), rest->end());
    EXPECT_NE(tail.find("SystemModel : Ryo Test Machine"), std::string::npos);
    CGMReceptionWindow* reception = nullptr;
    ASSERT_TRUE(PollUntil([&] {
        reception = dynamic_cast<CGMReceptionWindow*>(Controller().FindWindow(CGMReceptionWindow::WINDOW_ID));
        return reception != nullptr;
    }));
    EXPECT_EQ(reception->GetKind(), 0);
    EXPECT_TRUE(reception->GetText() == CString(u"Your report reached us."));
}

TEST_F(MainRoadTest, TheShortcutDialogFromTheCommandMenuSendsTheTwelveSlots)
{
    ConnectOnScene11("");
    if (HasFatalFailure()) return;
    GetShortcutKeys().SetSlot(0, 14);
    GetShortcutKeys().SetSlot(11, 74);
    // Command 36 of the command menu opens the dialog through the
    // controller; it lists the slots of the settings.
    Controller().OnCommandButton(36);
    auto* dialog = dynamic_cast<CShortcutDialog*>(Controller().FindWindow(CShortcutDialog::WINDOW_ID));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(Controller().IsCommandActive());
    EXPECT_TRUE(dialog->IsWindowVisible());
    EXPECT_EQ(dialog->GetList().GetCount(), 12);
    EXPECT_FALSE(dialog->GetDlgItem(CShortcutDialog::ID_APPLY)->IsWindowEnabled());
    // Slot 2 takes action 72 through the selection dialog.
    dialog->GetList().SetCurSel(2);
    dialog->OnCommand(CShortcutDialog::ID_CHANGE, 0, 0);
    ASSERT_EQ(dialog->GetSelectDialog().GetList().SelectByData(72), 1);
    dialog->GetSelectDialog().OnCommand(CShortcutSelectDialog::ID_OK, 0, 0);
    Frame();
    EXPECT_EQ(dialog->GetWorkingSlot(2), 72u);
    ASSERT_TRUE(dialog->GetDlgItem(CShortcutDialog::ID_APPLY)->IsWindowEnabled());
    // Apply: the settings, the 12-byte record at the server, the end of the
    // command with its window.
    dialog->PostCommand(CShortcutDialog::ID_APPLY, 0, 0);
    Frame();
    EXPECT_EQ(GetShortcutKeys().GetSlot(2), 72u);
    EXPECT_FALSE(Controller().IsCommandActive());
    EXPECT_EQ(Controller().FindWindow(CShortcutDialog::WINDOW_ID), nullptr);
    ASSERT_TRUE(PollUntil([&] { return LastOf(10, 84) != nullptr; }));
    const testserver::Bytes& sent = *LastOf(10, 84);
    ASSERT_EQ(sent.size(), 2u + 2u + 12u);
    const testserver::Bytes slots(sent.begin() + 4, sent.end());
    EXPECT_EQ(slots, (testserver::Bytes{14, 0, 72, 0, 0, 0, 0, 0, 0, 0, 0, 74}));
}

// The index in the last presented frame of the first or last draw that
// reads the primitive's vertex buffer (-1 for none).
int DrawIndex(C3DDevice& device, const CDrawPrimitive* primitive, bool last)
{
    const auto* tile = dynamic_cast<const CFlatTile*>(primitive);
    if (!tile) return -1;
    const auto& frames = d3d9sim::GetRecorder(device.GetDevice())->Completed();
    if (frames.empty() || !const_cast<CFlatTile*>(tile)->GetVertexSlot().GetBuffer()) return -1;
    const std::uint32_t id = d3d9sim::ObjectId(const_cast<CFlatTile*>(tile)->GetVertexSlot().GetBuffer());
    int found = -1;
    const auto& draws = frames.back().draws;
    for (std::size_t i = 0; i < draws.size(); ++i)
        if (!draws[i].streams.empty() && draws[i].streams[0].buffer == id) {
            found = int(i);
            if (!last) break;
        }
    return found;
}

TEST_F(MainRoadTest, AHoveredCommandButtonShowsItsTipOverTheWindowsAndUnderTheNotices)
{
    ConnectOnScene11(kScript);
    if (HasFatalFailure()) return;
    ASSERT_EQ(Controller().TalkTo(kSailor, TRUE), 1);
    ASSERT_TRUE(PollUntil([&] { return !Controller().IsWaiting(); }));
    const CCommandButton* button = Controller().GetRequestButtons().FindCommand(19);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetTip(), CString(u"Equipment shop"));

    // The cursor on the button: the frame's hover opens its text tip at the
    // button.
    POINT origin{0, 0};
    ClientToScreen(GetMainFrame()->m_hWnd, &origin);
    const RECT rect = button->GetRect();
    SetCursorPos(origin.x + (rect.left + rect.right) / 2, origin.y + (rect.top + rect.bottom) / 2);
    Frame();
    auto* tip = dynamic_cast<CDetailInfoTip*>(GetDetailInfoManager().GetTip());
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->GetData().text, CString(u"Equipment shop"));
    EXPECT_EQ(tip->GetAnchor().left, rect.left);
    EXPECT_EQ(tip->GetAnchor().top, rect.top);

    // A window made after the tip and a result notice: the frame draws the
    // window, then the tip, then the notice.
    CMessageWindow box;
    ASSERT_TRUE(box.Create(CMainScene::WINDOW_ARROW, nullptr, u"arrow"));
    box.ShowWindow(CDxWindow::SHOW_NOACTIVATE);
    ASSERT_NE(GetFlowManager().AddSentence(u"Ahoy"), nullptr);
    Frame();
    Frame();
    ASSERT_EQ(GetDetailInfoManager().GetTip(), tip);
    C3DDevice& device = app->GetDevice();
    const int windowDraw = DrawIndex(device, box.GetListPrimitive(CRyBaseWindow::LIST_WINDOW), true);
    const int tipDraw = DrawIndex(device, tip->GetFrame()->First(), false);
    int noticeDraw = -1;
    for (CDrawPrimitive* p = GetFlowManager().GetDrawLink()->First(); p && noticeDraw == -1;
         p = GetFlowManager().GetDrawLink()->Next(p))
        noticeDraw = DrawIndex(device, p, false);
    ASSERT_GE(windowDraw, 0);
    ASSERT_GE(tipDraw, 0);
    ASSERT_GE(noticeDraw, 0);
    EXPECT_LT(windowDraw, tipDraw);
    EXPECT_LT(tipDraw, noticeDraw);
    box.Destroy();

    // The cursor leaves the row: its tip closes.
    SetCursorPos(origin.x + 5, origin.y + 5);
    Frame();
    EXPECT_EQ(GetDetailInfoManager().GetTip(), nullptr);
}

TEST_F(MainRoadTest, TheShortcutDialogsTipClosesWithTheDialogAndExitClosesTheLastTip)
{
    ConnectOnScene11("");
    if (HasFatalFailure()) return;
    Controller().OnCommandButton(36);
    auto* dialog = dynamic_cast<CShortcutDialog*>(Controller().FindWindow(CShortcutDialog::WINDOW_ID));
    ASSERT_NE(dialog, nullptr);
    // A tip of the dialog's, beside its slot list.
    SStringTipData text;
    text.messageId = 3343;
    RECT list = dialog->GetList().GetRect();
    GetDetailInfoManager().OpenDetailInfo(DETAIL_INFO_STRING, list, text, dialog->GetTipOwnerSlot());
    Frame();
    ASSERT_NE(GetDetailInfoManager().GetTip(), nullptr);
    // Cancel ends the command and destroys the dialog: its tip goes.
    dialog->PostCommand(CShortcutDialog::ID_CANCEL, 0, 0);
    Frame();
    EXPECT_EQ(Controller().FindWindow(CShortcutDialog::WINDOW_ID), nullptr);
    EXPECT_EQ(GetDetailInfoManager().GetTip(), nullptr);
    // A tip without an owner is left to the end of the program.
    GetDetailInfoManager().OpenDetailInfo(DETAIL_INFO_STRING, list, text, nullptr);
    ASSERT_NE(GetDetailInfoManager().GetTip(), nullptr);
    Exit();
    EXPECT_EQ(GetDetailInfoManager().GetTip(), nullptr);
}

}  // namespace
