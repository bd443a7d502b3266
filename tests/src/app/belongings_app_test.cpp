// The belongings in the running client against the test game server: an
// own-menu command whose answer the script makes the belongings record
// (109/3, type 68) opens the real window through the application's
// factory; the window asks for its items' details and the server's answer
// hook gives them for exactly the keys asked; the grid shows them; a click
// on the dump button opens the dump window, a click on a stack with Ctrl
// held (through the window backend's key state) moves the whole stack and
// the submit button sends it; the server receives 17/4 code 68 with that
// stack's key and quantity and its answer ends the controller's wait.
#include <unistd.h>

#include <string>

#include "facility_fixture.h"
#include "key_test_util.h"
#include "settings/keystate.h"
#include "windows/info/belongingswindow.h"

namespace {

constexpr int kCommand = 17;

// The command's request (17/1) answers with the belongings record of three
// item keys (1, 2, 3), none announced, no claims; the discard (17/4) gets
// its answer.
constexpr const char* kScript =
    "on 17/1@17 : 6D 03 {serial} 00 01 00 00 01 00 44 00 00 00 00 00 00 00 4D 03 "
    "00 00 00 01 00 00 00 00 00 00 00 00 "
    "00 00 00 02 00 00 00 00 00 00 00 00 "
    "00 00 00 03 00 00 00 00 00 00 00 00 "
    "00 00 00\n"
    "on 17/4@68 : 11 04 {serial} 00 01 00 44\n";

// The details of the keys a 17/5 request of code 68 names (key count and
// claim count after the serial, then the keys): key 1 a stack of 7 tonics,
// key 2 a sea chart, any other key a cutlass.
bool AnswerBelongings(const testserver::Bytes& request, std::vector<testserver::Bytes>& answers)
{
    if (request.size() < 7 || request[0] != 17 || request[1] != 5 || request[2] != 68) return false;
    const std::size_t keys = request[5];
    if (request.size() < 7 + 12 * keys) return false;
    testserver::Bytes a = {17, 5, request[3], request[4], 0, 1, 68, std::uint8_t(keys), 0};
    for (std::size_t i = 0; i < keys; ++i) {
        const std::size_t at = 7 + 12 * i;
        a.insert(a.end(), request.begin() + std::ptrdiff_t(at), request.begin() + std::ptrdiff_t(at + 12));
        const unsigned key = request[at + 3];
        a.push_back(1);
        if (key == 1) {
            facilitytest::Put32(a, 1500001);
            facilitytest::Put16(a, 5);
            facilitytest::Put16(a, 7);
        } else if (key == 2) {
            facilitytest::Put32(a, 1700001);
            facilitytest::Put16(a, 28);
        } else {
            facilitytest::Put32(a, 100001);
            facilitytest::Put16(a, 5);
            for (int k = 0; k < 8; ++k) a.push_back(0);
            facilitytest::Put32(a, 0);
            a.push_back(0);
            for (int k = 0; k < 3; ++k) {
                facilitytest::Put16(a, 0);
                a.push_back(0);
            }
            facilitytest::Put32(a, 0);
            a.push_back(255);
        }
    }
    answers.push_back(a);
    return true;
}

class BelongingsAppTest : public FacilityAppTest {};

TEST_F(BelongingsAppTest, AStackIsThrownAwayThroughTheRunningClient)
{
    ConnectTo(kScript, 0, AnswerBelongings);
    if (HasFatalFailure()) return;

    // The own menu's command.
    ASSERT_EQ(Controller().ExecuteShortcut(kCommand, FALSE), 1);
    CBelongingsWindow* window = nullptr;
    ASSERT_TRUE(PollUntil([&] {
        window = dynamic_cast<CBelongingsWindow*>(Controller().FindWindow(CBelongingsWindow::WINDOW_ID));
        return window && window->IsBuilt();
    }));
    const auto asked = AllOf(17, 5, 68);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ((*asked[0])[5], 3);
    ASSERT_EQ(window->GetGrid().GetCount(), 3);
    ASSERT_TRUE(PollUntil([&] { return !Controller().IsWaiting(); }));

    // The dump window in the belongings' place.
    Click(window->GetDlgItem(CBelongingsWindow::ID_DUMP));
    ASSERT_TRUE(PollUntil([&] { return window->GetDumpWindow().IsWindowVisible() != 0; }));
    CDumpWindow& dump = window->GetDumpWindow();
    EXPECT_FALSE(window->IsWindowVisible());
    int tonic = -1;
    for (int i = 0; i < dump.GetBagGrid().GetCount(); ++i)
        if (dump.GetBagGrid().GetEntry(DWORD(i))->GetItemId() == 1500001) tonic = i;
    ASSERT_GE(tonic, 0);

    // Ctrl held while the stack is clicked (the main frame has the keyboard
    // focus): all 7 go, no calculator.
    ::SetFocus(GetMainFrame()->m_hWnd);
    keytest::HoldKey(app.get(), GetMainFrame(), VK_CONTROL, true);
    ASSERT_TRUE(IsControlKeyHeld());
    // The cell's click as the bag grid reports it (its cells are hit-tested
    // on their drawn parts, which this client without a device has not
    // drawn).
    dump.PostCommand(CDumpWindow::ID_BAG, CSelectGridChild::CODE_CLICK, tonic);
    // The grid's notification is handled in a later frame, Ctrl still held.
    const bool moved = PollUntil([&] { return dump.GetDumpList().GetCount() == 1; });
    keytest::HoldKey(app.get(), GetMainFrame(), VK_CONTROL, false);
    ASSERT_TRUE(moved);
    EXPECT_FALSE(dump.GetCalculator().HasParentOrChild());
    EXPECT_EQ(dump.GetDumpList().GetAt(0)->GetCount(), 7);

    Click(dump.GetDlgItem(CDumpWindow::ID_SUBMIT));
    std::vector<const testserver::Bytes*> sent;
    ASSERT_TRUE(PollUntil([&] { return !(sent = AllOf(17, 4, 68)).empty(); }));
    // After the serial: own character, one key (1) with 7 pieces, no claim.
    EXPECT_EQ(testserver::Bytes(sent[0]->begin() + 6, sent[0]->end()),
              (testserver::Bytes{0, 1, 0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 0}));
    EXPECT_EQ(Controller().FindWindow(CBelongingsWindow::WINDOW_ID), nullptr);
    // The server's answer ends the wait.
    ASSERT_TRUE(PollUntil([&] { return !Controller().IsWaiting(); }));
}

}  // namespace
