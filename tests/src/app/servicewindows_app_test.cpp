// The bank's deposit window and the town advice window in the running
// client against the test game server: the player talks to the banker,
// presses the command, the server's window record opens the window through
// the application's factory, keys and clicks sent to the main frame work
// it, and the server receives the request and answers it.
#include "facility_fixture.h"
#include "windows/service/advicewindows.h"
#include "windows/service/goldwindows.h"

namespace {

constexpr DWORD kBanker = 0x01000002;

// The talk answers with two of the banker's commands, 60 and 61; their
// requests (17/1) answer with the window records (109/3) of the deposit
// (type 36) and of the town advice (type 33):
// the deposit with a purse of 5,000 gold, a balance of 10 and no debt, the
// advice with the right to advise, no-town value 5 and town 12 (state 1,
// nation 2, nation 2's influence 30 and 5,000 gold). The submissions
// (17/4) get their answers, the deposit's by its command code.
constexpr const char* kServiceScript =
    "on 10/62 : 6D 01 00 01 00 00 02 02 00 3C 00 00 3D 00 ; 0A 3E {serial} 00 01 01 00 00 03\n"
    "on 17/4@36 : 11 04 {serial} 00 01 00 24\n"
    "on 17/4@33 : 11 04 {serial} 00 01 00 21\n"
    "on 17/1@60 : 6D 03 {serial} 00 01 00 00 02 00 24 00 00 13 88 00 00 00 0A 00 00 00 00\n"
    "on 17/1@61 : 6D 03 {serial} 00 01 00 00 02 00 21 00 00 05 01 00 0C 00 04 00 00 00 4D 02 01 01 02 1E 00 00 13 "
    "88\n";

class ServiceWindowsAppTest : public FacilityAppTest {
protected:
    void PressCommand(int command) { FacilityAppTest::PressCommand(kBanker, command); }
};

TEST_F(ServiceWindowsAppTest, DepositAndTownAdviceThroughTheRunningClient)
{
    ConnectTo(kServiceScript, kBanker);
    if (HasFatalFailure()) return;

    // The deposit: the record opens the real window of the factory.
    PressCommand(60);
    ASSERT_TRUE(PollUntil([&] { return Controller().FindWindow(30019) != nullptr; }));
    auto* deposit = dynamic_cast<CSelectDepositGoldWindow*>(Controller().FindWindow(30019));
    ASSERT_NE(deposit, nullptr);
    EXPECT_EQ(app->GetGameCore().GetMyCharacter()->GetMoney(), 5000);
    EXPECT_EQ(deposit->GetCalc().GetParam().maximum, 5u);
    Key('3');
    EXPECT_EQ(deposit->GetValue(), 3u);
    Click(deposit->GetDlgItem(CGoldWindowBase::ID_OK));
    const testserver::Bytes* sent = nullptr;
    ASSERT_TRUE(PollUntil([&] { return (sent = LastOf(17, 4, 36)) != nullptr; }));
    EXPECT_EQ(testserver::Bytes(sent->begin() + 6, sent->end()), (testserver::Bytes{0, 1, 0, 0, 2, 0, 0, 0x0B, 0xB8}));
    EXPECT_EQ(Controller().FindWindow(30019), nullptr);
    // The server's answer ends the wait.
    ASSERT_TRUE(PollUntil([&] { return !Controller().IsWaiting(); }));

    // The town advice: the town row is selected first; OK asks, Enter says
    // yes.
    PressCommand(61);
    ASSERT_TRUE(PollUntil([&] { return Controller().FindWindow(30029) != nullptr; }));
    auto* advice = dynamic_cast<CSelectAdviceWindow*>(Controller().FindWindow(30029));
    ASSERT_NE(advice, nullptr);
    EXPECT_EQ(advice->GetList().GetCount(), 2);
    EXPECT_EQ(advice->CurrentChoice().m_dwTown, 12u);
    Click(advice->GetDlgItem(CSelectAdviceWindow::ID_OK));
    ASSERT_TRUE(advice->GetQuestion().HasParentOrChild());
    Key(VK_RETURN);
    ASSERT_TRUE(PollUntil([&] { return (sent = LastOf(17, 4, 33)) != nullptr; }));
    EXPECT_EQ(testserver::Bytes(sent->begin() + 6, sent->end()), (testserver::Bytes{0, 1, 0, 0, 2, 0, 0x0C}));
    ASSERT_TRUE(PollUntil([&] { return !Controller().IsWaiting(); }));
    EXPECT_EQ(Controller().FindWindow(30029), nullptr);
}

}  // namespace
