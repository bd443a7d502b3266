// The present window opened through the command controller's opener: the
// candidates' items fetched 17 keys at a time from the test game server,
// items without a count left out, the badges of equipment, the present
// button by the selected item's availability, and the request the server
// receives.
#include "windows/service/presentwindow.h"

#include <gtest/gtest.h>

#include "quest_window_fixture.h"

namespace {

using questtest::AppendEquip;
using questtest::AppendTonic;
using questtest::DetailAnswer;

// Opens the present window for keys 1 to n, plays the server's part by answering its detail
// requests, and checks the grid, the present button and the requests that leave the client.
// OpenPresent only opens the window; OpenAnswered also takes one request, answers it under its own
// serial and runs frames until the window is built. User actions are posted as commands, so Settle
// has to run before their effects are checked. The helpers and tests share the fixture's
// controller, socket and window manager.
constexpr int kWindow = CSelectPresentWindow::WINDOW_ID;

// Keys run from 1 to count in their first word, with zero in the other two, so ListKeys, which
// reads just the first word, can tell them apart.
CIndexPackArray Packs(int count)
{
    CIndexPackArray packs;
    for (int i = 0; i < count; ++i) {
        SIndexPack pack;
        pack.m_key = CItemID(DWORD(i + 1), 0, 0);
        packs.Add(pack);
    }
    return packs;
}

class PresentWindowTest : public questtest::RoutedWindowTest {
protected:
    CSelectPresentWindow* OpenPresent(int count)
    {
        // EXPECT is used because ASSERT needs a function returning void; a window that did not
        // open comes back as null, which the caller has to test for.
        EXPECT_EQ(Open(&CCommandController::OpenSelectPresentWindow, 3, Packs(count)), 1);
        return Window<CSelectPresentWindow>(kWindow);
    }
    // Opens the window for as many keys as the answer has items, answers
    // the one request with them and waits until it is built.
    CSelectPresentWindow* OpenAnswered(unsigned count, const std::function<void(Wire&)>& items)
    {
        CSelectPresentWindow* window = OpenPresent(int(count));
        if (!window) return nullptr;
        // A single request is taken, so count must not exceed the 17 keys of one batch; with 18 a
        // second request would stay unanswered and the window unbuilt.
        const auto request = NextRequest();
        Wire answer = DetailAnswer(questtest::ListSerial(request), 3, count);
        items(answer);
        EXPECT_TRUE(Answer(answer, [&] {
            Frames(1);
            return window->IsBuilt();
        }));
        return window;
    }
    static bool PresentEnabled(CDxWindow& window)
    {
        // A button that is not found counts as disabled, so a true result proves both that it
        // exists and that it is enabled.
        CDxWindow* present = window.GetDlgItem(CSelectPresentWindow::ID_PRESENT);
        return present && present->IsWindowEnabled();
    }
    void Select(CSelectPresentWindow* window, int index)
    {
        window->GetGrid().SetCurSel(index);
        // Setting the selection is followed by the grid's select command, which lets the window's
        // handler update the button for the new item.
        window->PostCommand(CSelectPresentWindow::ID_GRID, CSelectGridChild::CODE_SELECT, 0);
        Settle();
    }
};

TEST_F(PresentWindowTest, TwentyKeysAreFetchedSeventeenThenThree)
{
    CSelectPresentWindow* window = OpenPresent(20);
    ASSERT_NE(window, nullptr);
    DWORD next = 1;
    for (std::size_t batch : {17u, 3u}) {
        const auto request = NextRequest();
        ASSERT_GE(request.size(), 9u);
        EXPECT_EQ(testsupport::ToHex(testsupport::Bytes(request.begin(), request.begin() + 3)), "11 05 03");
        std::vector<DWORD> expected(batch);
        // The counter runs on across batches: the first expects keys 1 to 17, the second 18 to 20.
        for (DWORD& k : expected) k = next++;
        EXPECT_EQ(questtest::ListKeys(request), expected);
        EXPECT_TRUE(window->GetNetWait().HasParentOrChild());
        // Further frames with the answer still outstanding must not bring out the next batch.
        Frames();
        EXPECT_EQ(PendingRequestCount(), 0u);
        Wire answer = DetailAnswer(questtest::ListSerial(request), 3, unsigned(batch));
        for (DWORD k : expected) AppendTonic(answer, k, 1);
        ASSERT_TRUE(Answer(answer, [&] {
            // Keys start at 1 and fetch entries at 0, so the first batch is complete when entry 16
            // is received and the second when entry 19 is.
            return window->GetFetch().GetState(int(expected.back()) - 1) == CDetailFetch::STATE_RECEIVED;
        }));
    }
    Frames();
    EXPECT_TRUE(window->IsBuilt());
    EXPECT_FALSE(window->GetNetWait().HasParentOrChild());
    EXPECT_EQ(window->GetGrid().GetCount(), 20);
    EXPECT_EQ(window->GetGrid().GetCurSel(), 0);
    EXPECT_TRUE(PresentEnabled(*window));
}

TEST_F(PresentWindowTest, ItemWithoutCountIsLeftOutAndTheWindowCompletes)
{
    CSelectPresentWindow* window = OpenAnswered(3, [](Wire& w) {
        AppendTonic(w, 1, 1);
        // Key 2 has count 0 and is dropped from the grid and the item list alike, yet its details
        // count as received, so it is not asked for again.
        AppendTonic(w, 2, 0);
        AppendTonic(w, 3, 2);
    });
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetGrid().GetCount(), 2);
    EXPECT_EQ(window->GetItems().GetCount(), 2);
    EXPECT_TRUE(uitest::ShowsMessage(window->GetDrawLink(CRyBaseWindow::LIST_CLIENT), 457));
    EXPECT_EQ(PendingRequestCount(), 0u);
}

TEST_F(PresentWindowTest, NoItemLeftLeavesNothingToPresent)
{
    CSelectPresentWindow* window = OpenAnswered(2, [](Wire& w) {
        AppendTonic(w, 1, 0);
        AppendTonic(w, 2, 0);
    });
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetGrid().GetCount(), 0);
    EXPECT_EQ(window->GetGrid().GetCurSel(), -1);
    EXPECT_FALSE(PresentEnabled(*window));
    // Posting the command directly goes past the disabled button, so this checks that the handler
    // itself refuses when the selection is -1.
    window->PostCommand(CSelectPresentWindow::ID_PRESENT, 0, 0);
    Settle();
    EXPECT_NE(Window<CSelectPresentWindow>(kWindow), nullptr);
    EXPECT_EQ(PendingRequestCount(), 0u);
}

TEST_F(PresentWindowTest, UnavailableItemCannotBePresented)
{
    CSelectPresentWindow* window = OpenAnswered(2, [](Wire& w) {
        // The last argument clears the available flag of key 1; key 2 keeps the flag and gets
        // another item id.
        AppendTonic(w, 1, 1, 0);
        AppendTonic(w, 2, 1, 1, 1500002);
    });
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->GetGrid().GetCount(), 2);
    // The first (item 1500001) is the one that may not be given.
    Select(window, 0);
    EXPECT_FALSE(PresentEnabled(*window));
    window->PostCommand(CSelectPresentWindow::ID_PRESENT, 0, 0);
    Settle();
    // The double click is a second way to present and must refuse the unavailable item just as the
    // button's command does.
    window->PostCommand(CSelectPresentWindow::ID_GRID, CSelectGridChild::CODE_DOUBLE_CLICK, 0);
    Settle();
    EXPECT_NE(Window<CSelectPresentWindow>(kWindow), nullptr);
    EXPECT_EQ(PendingRequestCount(), 0u);
    // The other one goes with a double click: 17/4 code 3 with one key.
    Select(window, 1);
    EXPECT_TRUE(PresentEnabled(*window));
    window->PostCommand(CSelectPresentWindow::ID_GRID, CSelectGridChild::CODE_DOUBLE_CLICK, 0);
    Settle();
    const auto sent = TakeRequests(1);
    ASSERT_EQ(sent.size(), 1u);
    // The serial varies from run to run. Each byte takes three characters in the hex text, so
    // bytes 4 and 5 start at character 12 and span five. The tail is the count 01 and the 12-byte
    // key whose first word is 2.
    EXPECT_EQ(testsupport::ToHex(sent[0]).replace(12, 5, "SS SS"),
              "11 04 00 03 SS SS 00 01 00 00 02 01 00 00 00 02 00 00 00 00 00 00 00 00");
    EXPECT_EQ(controller_.FindWindow(kWindow), nullptr);
    EXPECT_TRUE(controller_.IsWaiting());
}

TEST_F(PresentWindowTest, EquipmentBadgesByTheMarkByte)
{
    // Mark bytes 0x20 (above 15), 0x05 (low four bits) and 0.
    CSelectPresentWindow* window = OpenAnswered(3, [](Wire& w) {
        // The slot byte is 255 for all three pieces, so the differing badges follow from the mark
        // byte and not from the slot.
        AppendEquip(w, 1, 100001, 0x20, 1, 255);
        AppendEquip(w, 2, 100002, 0x05, 1, 255);
        AppendEquip(w, 3, 100003, 0x00, 1, 255);
    });
    ASSERT_NE(window, nullptr);
    std::map<int, std::vector<POINT>> marks;
    for (const auto& d : uitest::ReadDrawList(window->GetGrid().GetItemList()))
        if (d.graphic == 206 || d.graphic == 207) marks[d.graphic].push_back(POINT{d.rect.left, d.rect.top});
    ASSERT_EQ(marks[207].size(), 1u);
    ASSERT_EQ(marks[206].size(), 1u);
    EXPECT_EQ(window->GetItems().GetAt(0)->GetBadge(), CSelectPresentWindow::BADGE_WORN);
    EXPECT_EQ(window->GetItems().GetAt(1)->GetBadge(), CSelectPresentWindow::BADGE_SPECIAL);
    EXPECT_EQ(window->GetItems().GetAt(2)->GetBadge(), 0);
}

TEST_F(PresentWindowTest, ClosingSendsNothing)
{
    ASSERT_NE(OpenAnswered(1, [](Wire& w) { AppendTonic(w, 1, 1); }), nullptr);
    // Sounds made while opening are taken out first, so the list compared below holds just those
    // of closing.
    TakeSounds();
    windows_.OnKeyDown(VK_ESCAPE, 1, 0);
    Settle();
    EXPECT_EQ(TakeSounds(), std::vector<int>{1537});
    EXPECT_EQ(controller_.FindWindow(kWindow), nullptr);
    EXPECT_EQ(PendingRequestCount(), 0u);
    EXPECT_FALSE(controller_.IsWaiting());
}

TEST_F(PresentWindowTest, RefusedDetailRequestShowsTheErrorAndItsOkEndsTheCommand)
{
    // The connection has to be fully ended before the window opens; otherwise the first detail
    // request could still be accepted.
    sock_.Close();
    ASSERT_TRUE(PollUntil([&] { return sock_.GetState() == CTernSocket::STATE_ENDED; }));
    CSelectPresentWindow* window = OpenPresent(4);
    ASSERT_NE(window, nullptr);
    Frames();
    ASSERT_TRUE(window->IsErrorShown());
    // A refused request leaves all four entries in the asking state, none marked as under way or
    // received.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(window->GetFetch().GetState(i), CDetailFetch::STATE_ASK) << i;
    window->PostCommand(CCommandBaseWindow::ID_ERROR_BOX, 0, 0);
    Settle();
    EXPECT_EQ(controller_.FindWindow(kWindow), nullptr);
    EXPECT_FALSE(controller_.IsCommandActive());
}

TEST_F(PresentWindowTest, DeliveryToAnotherWindowOfTheIdAnswersZero)
{
    // The present delivery checks the class: the quest window does not
    // take it.
    EXPECT_EQ(controller_.DeliverPresent({}), 0);
    // The delivery above ran before this test opened a window; now the present window is open and
    // the quest delivery has to be turned away.
    ASSERT_NE(OpenPresent(1), nullptr);
    EXPECT_EQ(controller_.DeliverQuest({}), 0);
}

}  // namespace
