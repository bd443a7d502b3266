// The company shop's buy window in the running client against the test game
// server: the player presses the shop keeper's command, the server's window
// record (109/3, type 53) opens the real window through the application's
// factory, the window asks for its entries' details (17/5 code 53 with the
// shop number) and the server's answer hook gives them for the keys asked;
// a row goes into the cart, a click on Buy sends 17/4 code 55 with the shop
// number and the entry, and the server's answer ends the command. Inside
// the company directory the shop button asks the server (20/17), the shop
// opens in the directory's place, and the purchase hands back to the list.
#include "facility_fixture.h"
#include "key_test_util.h"
#include "settings/keystate.h"
#include "ui/titlewindow.h"
#include "windows/shop/hongshopwindows.h"
#include "windows/social/companywindows.h"

namespace {

constexpr DWORD kKeeper = 0x01000002;
constexpr int kCommand = 60;

// The talk answers with the keeper's command, whose request (17/1) answers
// with the buy record: 10,000 gold, supplies 10, goods 5, hold 100, nothing
// held, two shop keys (1, 2) not announced, shop number 0x2345. The
// purchase (17/4 code 55) gets its answer.
constexpr const char* kScript =
    "on 10/62 : 6D 01 00 01 00 00 02 01 00 3C 00 ; 0A 3E {serial} 00 01 01 00 00 03\n"
    "on 17/1@60 : 6D 03 {serial} 00 01 00 00 02 00 35 00 00 27 10 00 0A 00 05 00 64 00 00 02 "
    "00 00 00 01 00 00 00 00 00 00 00 00 "
    "00 00 00 02 00 00 00 00 00 00 00 00 "
    "00 23 45\n"
    "on 17/4@55 : 11 04 {serial} 00 01 00 37 00\n";

// The details of the keys a 17/5 request of code 53 names (shop number and
// a 32-bit key count after the serial, then the keys): key 1 a letter at 700
// gold, any other key 12 tonics at 30 gold each.
bool AnswerShop(const testserver::Bytes& request, std::vector<testserver::Bytes>& answers)
{
    if (request.size() < 11 || request[0] != 17 || request[1] != 5 || request[2] != 53) return false;
    const std::size_t keys = request[10];
    if (request.size() < 11 + 12 * keys) return false;
    testserver::Bytes a = {17, 5, request[3], request[4], 0, 1, 53, std::uint8_t(keys)};
    for (std::size_t i = 0; i < keys; ++i) {
        const std::size_t at = 11 + 12 * i;
        a.insert(a.end(), request.begin() + std::ptrdiff_t(at), request.begin() + std::ptrdiff_t(at + 12));
        if (request[at + 3] == 1) {
            facilitytest::Put32(a, 700);
            a.push_back(1);
            facilitytest::Put32(a, 1700001);
            facilitytest::Put16(a, 28);
        } else {
            facilitytest::Put32(a, 30);
            a.push_back(1);
            facilitytest::Put32(a, 1500001);
            facilitytest::Put16(a, 5);
            facilitytest::Put16(a, 12);
        }
    }
    answers.push_back(a);
    return true;
}

class CompanyShopAppTest : public FacilityAppTest {};

TEST_F(CompanyShopAppTest, AnEntryIsBoughtThroughTheRunningClient)
{
    ConnectTo(kScript, kKeeper, AnswerShop);
    if (HasFatalFailure()) return;
    PressCommand(kKeeper, kCommand);
    if (HasFatalFailure()) return;
    CHongShopBuyWindow* window = nullptr;
    ASSERT_TRUE(PollUntil([&] {
        window = dynamic_cast<CHongShopBuyWindow*>(Controller().FindWindow(CHongShopBuyWindow::WINDOW_ID));
        return window && window->IsBuilt();
    }));
    EXPECT_EQ(app->GetGameCore().GetMyCharacter()->GetMoney(), 10000);
    const auto asked = AllOf(17, 5, 53);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(testserver::Bytes(asked[0]->begin() + 5, asked[0]->begin() + 11),
              (testserver::Bytes{0x23, 0x45, 0, 0, 0, 2}));
    ASSERT_EQ(window->GetShopList().GetCount(), 2);
    int letter = -1;
    for (int i = 0; i < 2; ++i)
        if (window->GetShopList().GetEntry(DWORD(i))->GetItemId() == 1700001) letter = i;
    ASSERT_GE(letter, 0);
    EXPECT_FALSE(window->GetDlgItem(CHongShopBuyWindow::ID_BUY)->IsWindowEnabled());
    // The row's click as the list reports it.
    window->PostCommand(CHongShopBuyWindow::ID_SHOP_LIST, CListBaseChild::CODE_CLICK, letter);
    ASSERT_TRUE(PollUntil([&] { return window->GetCart().GetCount() == 1; }));
    ASSERT_TRUE(window->GetDlgItem(CHongShopBuyWindow::ID_BUY)->IsWindowEnabled());

    Click(window->GetDlgItem(CHongShopBuyWindow::ID_BUY));
    const testserver::Bytes* sent = nullptr;
    ASSERT_TRUE(PollUntil([&] { return (sent = LastOf(17, 4, 55)) != nullptr; }));
    // Target (kind 0, the keeper), shop number, one entry: key 1, count 1,
    // unit price 700.
    const testserver::Bytes expected = {0, 0x01, 0, 0, 0x02, 0x23, 0x45, 1, 0, 0, 0, 1, 0,
                                        0, 0,    0, 0, 0,    0,    0,    0, 1, 0, 0, 2, 0xBC};
    EXPECT_EQ(testserver::Bytes(sent->begin() + 6, sent->end()), expected);
    ASSERT_TRUE(PollUntil([&] { return Controller().FindWindow(CHongShopBuyWindow::WINDOW_ID) == nullptr; }));
    EXPECT_FALSE(Controller().IsCommandActive());
}

// The clerk's company command (103) opens the directory (record type 41,
// a player in no company) of Alpha (5) and Beta (7, with a trading house
// and a shop, listed first). The shop request of Beta (20/17) is accepted and the
// shop's record follows (109/3 type 53, as the keeper's above); the
// purchase gets its answer.
constexpr const char* kDirectoryScript =
    "on 10/62 : 6D 01 00 01 00 00 02 01 00 67 00 ; 0A 3E {serial} 00 01 01 00 00 03\n"
    "on 17/1@103 : 6D 03 {serial} 00 01 00 00 02 00 29 00 00 00 00 00 00\n"
    "on 20/1 : 14 01 {serial} 00 01 02 00 00 00 05 00 00 00 07\n"
    "on 20/2 : 14 02 {serial} 00 01 02 00 05 0A 1E 01 {str:Alpha} 00 00 00 00 07 14 1E 00 {str:Beta} 00 03 01\n"
    "on 20/17 : 14 11 {serial} 00 01 00 00 00 07 ; 6D 03 {serial} 00 01 00 00 02 00 35 00 00 27 10 00 0A 00 05 "
    "00 64 00 00 02 "
    "00 00 00 01 00 00 00 00 00 00 00 00 "
    "00 00 00 02 00 00 00 00 00 00 00 00 "
    "00 23 45\n"
    "on 17/4@55 : 11 04 {serial} 00 01 00 37 00\n";

TEST_F(CompanyShopAppTest, InsideTheCompanyDirectoryTheShopBuysAndHandsBackToTheList)
{
    ConnectTo(kDirectoryScript, kKeeper, AnswerShop);
    if (HasFatalFailure()) return;
    PressCommand(kKeeper, 103);
    if (HasFatalFailure()) return;
    CCompanyWindow* directory = nullptr;
    ASSERT_TRUE(PollUntil([&] {
        directory = dynamic_cast<CCompanyWindow*>(Controller().FindWindow(CCompanyWindow::WINDOW_ID));
        return directory != nullptr;
    }));
    ASSERT_TRUE(PollUntil([&] { return LastOf(20, 2) != nullptr; }));
    ASSERT_TRUE(PollUntil([&] { return directory->GetList().GetCount() == 2; }));
    ASSERT_EQ(directory->GetList().GetElements()[0].name, CString(u"Beta"));
    ASSERT_TRUE(PollUntil([&] { return directory->GetDlgItem(CCompanyWindow::ID_SHOP)->IsWindowEnabled() != 0; }));
    // The generated button set has no face of the shop button: its command
    // is posted as its click posts it.
    directory->PostCommand(CCompanyWindow::ID_SHOP, 0, 0);
    const testserver::Bytes* asked = nullptr;
    ASSERT_TRUE(PollUntil([&] { return (asked = LastOf(20, 17)) != nullptr; }));
    // The shop opens inside the directory, made by the factory with the
    // directory as its parent, and fetches its wares.
    CHongShopBuyWindow* shop = nullptr;
    ASSERT_TRUE(PollUntil([&] {
        shop = dynamic_cast<CHongShopBuyWindow*>(directory->GetShopWindow());
        return shop && shop->IsBuilt();
    }));
    EXPECT_EQ(shop->GetParent(), directory);
    EXPECT_EQ(shop->GetStoredCode(), 41);
    EXPECT_EQ(Controller().GetCommandCode(), 53);
    EXPECT_FALSE(directory->IsWindowVisible());
    EXPECT_EQ(GetTitleWindowText(), 4210);
    ASSERT_EQ(AllOf(17, 5, 53).size(), 1u);
    int letter = -1;
    for (int i = 0; i < shop->GetShopList().GetCount(); ++i)
        if (shop->GetShopList().GetEntry(DWORD(i))->GetItemId() == 1700001) letter = i;
    ASSERT_GE(letter, 0);
    shop->PostCommand(CHongShopBuyWindow::ID_SHOP_LIST, CListBaseChild::CODE_CLICK, letter);
    ASSERT_TRUE(PollUntil([&] { return shop->GetCart().GetCount() == 1; }));
    // With Ctrl held the tonics go into the cart whole, without the amount
    // calculator.
    ::SetFocus(GetMainFrame()->m_hWnd);
    keytest::HoldKey(app.get(), GetMainFrame(), VK_CONTROL, true);
    ASSERT_TRUE(IsControlKeyHeld());
    int tonic = -1;
    for (int i = 0; i < shop->GetShopList().GetCount(); ++i)
        if (shop->GetShopList().GetEntry(DWORD(i))->GetItemId() == 1500001) tonic = i;
    ASSERT_GE(tonic, 0);
    shop->PostCommand(CHongShopBuyWindow::ID_SHOP_LIST, CListBaseChild::CODE_CLICK, tonic);
    const bool whole = PollUntil([&] { return shop->GetCart().GetCount() == 2; });
    keytest::HoldKey(app.get(), GetMainFrame(), VK_CONTROL, false);
    ASSERT_TRUE(whole);
    EXPECT_EQ(shop->GetCart().GetAt(1)->GetCount(), 12);
    EXPECT_FALSE(shop->GetCalculator().HasParentOrChild());
    ASSERT_TRUE(shop->GetDlgItem(CHongShopBuyWindow::ID_BUY)->IsWindowEnabled());
    Click(shop->GetDlgItem(CHongShopBuyWindow::ID_BUY));

    // 17/4 code 55: the clerk, the shop number, the letter at 700 gold and
    // the 12 tonics at 30.
    const testserver::Bytes* sent = nullptr;
    ASSERT_TRUE(PollUntil([&] { return (sent = LastOf(17, 4, 55)) != nullptr; }));
    const testserver::Bytes expected = {
        0, 0x01, 0, 0, 0x02, 0x23, 0x45, 2,                                    // target, shop, two wares
        0, 0,    0, 1, 0,    0,    0,    0, 0, 0, 0, 0, 0, 1,  0, 0, 2, 0xBC,  // the letter
        0, 0,    0, 2, 0,    0,    0,    0, 0, 0, 0, 0, 0, 12, 0, 0, 0, 30};   // the tonics
    EXPECT_EQ(testserver::Bytes(sent->begin() + 6, sent->end()), expected);
    // The directory takes over again with its command code and banner.
    ASSERT_TRUE(PollUntil([&] { return directory->GetShopWindow() == nullptr && directory->IsWindowVisible(); }));
    EXPECT_EQ(Controller().GetCommandCode(), 41);
    EXPECT_EQ(GetTitleWindowImage(), 49);
    EXPECT_EQ(GetTitleWindowText(), 4202);
    EXPECT_EQ(Controller().FindWindow(CCompanyWindow::WINDOW_ID), directory);
}

}  // namespace
