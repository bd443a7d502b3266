// The quest giver's window in the running client against the test game
// server: the player talks to the quest giver and presses the quest
// command, the server's record of three offered quests opens the window
// through the application's factory, the window asks for the quests'
// details and the server's answer hook gives them for exactly the ids
// asked, keys and clicks sent to the main frame choose the second quest and
// accept it, and the server's answer ends the wait.
#include <string>

#include "facility_fixture.h"
#include "windows/service/questwindow.h"

namespace {

constexpr DWORD kGiver = 0x01000002;

// The talk answers with the quest giver's command 21, whose request (17/1)
// answers with the record (109/3, type 21) of quests 1, 2 and 3 in town 12,
// details not following, the right to accept. The acceptance (17/4) gets
// its answer.
constexpr const char* kScript =
    "on 10/62 : 6D 01 00 01 00 00 02 01 00 15 00 ; 0A 3E {serial} 00 01 01 00 00 03\n"
    "on 17/1@21 : 6D 03 {serial} 00 01 00 00 02 00 15 03 00 01 00 02 00 03 00 00 00 00 0C 01\n"
    "on 17/4@21 : 11 04 {serial} 00 01 00 15\n";

// The details of the quests a 17/5 request of code 21 names (a one-byte
// count of 32-bit ids after the serial): quest n is called "Quest n", of
// difficulty n, without required skills.
bool AnswerQuestDetails(const testserver::Bytes& request, std::vector<testserver::Bytes>& answers)
{
    if (request.size() < 6 || request[0] != 17 || request[1] != 5 || request[2] != 21) return false;
    const std::size_t count = request[5];
    if (request.size() < 6 + 4 * count) return false;
    testserver::Bytes a = {17, 5, request[3], request[4], 0, 1, 21, std::uint8_t(count)};
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = 6 + 4 * i;
        const unsigned id = unsigned(request[at + 2]) << 8 | request[at + 3];
        facilitytest::Put16(a, id);
        a.push_back(1);              // kind
        facilitytest::Put32(a, 10);  // term
        a.push_back(std::uint8_t(id));
        facilitytest::Put32(a, 500 * id);
        facilitytest::Put32(a, 100 * id);
        for (int k = 0; k < 3; ++k) facilitytest::Put16(a, 0);
        for (int k = 0; k < 3; ++k) {
            facilitytest::Put16(a, 0);
            a.push_back(0);
            a.push_back(0);
        }
        const std::string name = "Quest " + std::to_string(id);
        a.push_back(std::uint8_t(name.size()));
        a.insert(a.end(), name.begin(), name.end());
        const std::string text = "Deliver the letter.";
        a.push_back(std::uint8_t(text.size()));
        a.insert(a.end(), text.begin(), text.end());
        a.push_back(1);
        a.push_back(0);
        a.push_back(0);
    }
    answers.push_back(a);
    return true;
}

class QuestWindowsAppTest : public FacilityAppTest {};

TEST_F(QuestWindowsAppTest, QuestIsChosenAndAcceptedThroughTheRunningClient)
{
    ConnectTo(kScript, kGiver, AnswerQuestDetails);
    if (HasFatalFailure()) return;

    PressCommand(kGiver, 21);
    if (HasFatalFailure()) return;

    // The record opens the real window; its detail requests are answered
    // and it builds.
    CSelectQuestWindow* window = nullptr;
    ASSERT_TRUE(PollUntil([&] {
        window = dynamic_cast<CSelectQuestWindow*>(Controller().FindWindow(CSelectQuestWindow::WINDOW_ID));
        return window && window->IsBuilt();
    }));
    const auto asked = AllOf(17, 5, 21);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ((*asked[0])[5], 2);
    EXPECT_EQ((*asked[1])[5], 1);
    ASSERT_EQ(window->GetGrid().GetCount(), 3);
    EXPECT_EQ(window->GetQuests()[1].GetText(), CString(u"Quest 2"));
    EXPECT_EQ(window->GetGrid().GetCurSel(), 0);
    // The two reward rows (bottoms at y 128 and 148, right edges at x 660),
    // with the shipped texts and font, stay in the right column: clear of
    // the divider at x 476 to 480 (the place and the kind, at y 108 too,
    // end left of it). Each row is its frame, its icon or caption, its
    // amount and its coin.
    int rewardParts = 0;
    const CRyDrawLink* list = window->GetDrawLink(CRyBaseWindow::LIST_CLIENT);
    for (CDrawPrimitive* p = list->First(); p; p = list->Next(p)) {
        const RECT r = p->GetRect();
        if (p->GetId() != CSelectQuestWindow::ID_DETAILS || r.top < 108 || r.top >= 148 || r.right <= 476) continue;
        ++rewardParts;
        EXPECT_GE(r.left, 480) << "a reward part at " << r.left << ", " << r.top;
    }
    EXPECT_EQ(rewardParts, 8);

    // Down to the second quest, then the accept button.
    Key(VK_DOWN);
    EXPECT_EQ(window->GetGrid().GetCurSel(), 1);
    Click(window->GetDlgItem(CSelectQuestWindow::ID_ACCEPT));
    std::vector<const testserver::Bytes*> accepted;
    ASSERT_TRUE(PollUntil([&] { return !(accepted = AllOf(17, 4, 21)).empty(); }));
    EXPECT_EQ(testserver::Bytes(accepted[0]->begin() + 6, accepted[0]->end()),
              (testserver::Bytes{0, 1, 0, 0, 2, 0, 2}));
    EXPECT_EQ(Controller().FindWindow(CSelectQuestWindow::WINDOW_ID), nullptr);
    // The server's answer ends the wait.
    ASSERT_TRUE(PollUntil([&] { return !Controller().IsWaiting(); }));
}

}  // namespace
