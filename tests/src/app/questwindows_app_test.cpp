// The quest giver's window in the running client against the test game
// server: the player talks to the quest giver and presses the quest
// command, the server's record of three offered quests opens the window
// through the application's factory, the window asks for the quests'
// details and the server's answer hook gives them for exactly the ids
// asked, keys and clicks sent to the main frame choose the second quest and
// accept it, and the server's answer ends the wait.
#include <unistd.h>

#include <string>

#include "app/mainframe.h"
#include "app_fixture.h"
#include "game/commands/commandcontroller.h"
#include "net/tern/tern_tcp.h"
#include "testserver.h"
#include "ui/windowmanager.h"
#include "windows/service/questwindow.h"

namespace {

constexpr DWORD kGiver = 0x01000002;
constexpr DWORD kOwn = 0x01000001;

// The talk answers with the quest giver's command 21, whose request (17/1)
// answers with the record (109/3, type 21) of quests 1, 2 and 3 in town 12,
// details not following, the right to accept. The acceptance (17/4) gets
// its answer.
constexpr const char* kScript =
    "on 10/62 : 6D 01 00 01 00 00 02 01 00 15 00 ; 0A 3E {serial} 00 01 01 00 00 03\n"
    "on 17/1@21 : 6D 03 {serial} 00 01 00 00 02 00 15 03 00 01 00 02 00 03 00 00 00 00 0C 01\n"
    "on 17/4@21 : 11 04 {serial} 00 01 00 15\n";

void Put16(testserver::Bytes& b, unsigned v)
{
    b.push_back(std::uint8_t(v >> 8));
    b.push_back(std::uint8_t(v));
}
void Put32(testserver::Bytes& b, std::uint32_t v)
{
    Put16(b, v >> 16);
    Put16(b, v & 0xFFFF);
}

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
        Put16(a, id);
        a.push_back(1);  // kind
        Put32(a, 10);    // term
        a.push_back(std::uint8_t(id));
        Put32(a, 500 * id);
        Put32(a, 100 * id);
        for (int k = 0; k < 3; ++k) Put16(a, 0);
        for (int k = 0; k < 3; ++k) {
            Put16(a, 0);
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

class QuestWindowsAppTest : public AppTest {
protected:
    CCommandController& Controller() { return *GetCommandController(); }
    testserver::CTestGameServer server;

    void TearDown() override
    {
        if (app && app->GetGameSocket()) app->GetGameSocket()->Close();
        server.Stop();
        AppTest::TearDown();
    }
    template <class Done>
    bool PollUntil(Done done)
    {
        CRySocket& sock = *app->GetGameSocket();
        for (int i = 0; i < 3000 && !done(); ++i) {
            sock.Flush();
            sock.Poll(1);
            Frame();
            usleep(1000);
        }
        return done();
    }
    std::vector<const testserver::Bytes*> AllOf(int category, int subtype, int code) const
    {
        std::vector<const testserver::Bytes*> out;
        for (const auto& m : server.Messages())
            if (m[0] == category && m[1] == subtype && testserver::CommandCode(m) == code) out.push_back(&m);
        return out;
    }
    void Click(CDxWindow* control)
    {
        ASSERT_NE(control, nullptr);
        RECT r{};
        control->GetWindowRect(&r);
        const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        CMainFrame* frame = GetMainFrame();
        frame->SendMessage(WM_MOUSEMOVE, 0, at);
        frame->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
        frame->SendMessage(WM_LBUTTONUP, 0, at);
        Frame();
    }
    void Key(UINT vk)
    {
        GetMainFrame()->SendMessage(WM_KEYDOWN, vk, 0);
        GetMainFrame()->SendMessage(WM_KEYUP, vk, 0);
        Frame();
    }
};

TEST_F(QuestWindowsAppTest, QuestIsChosenAndAcceptedThroughTheRunningClient)
{
    if (!tern_is_initialized()) {
        ASSERT_EQ(tern_initialize(nullptr), 0);
    }
    Start();
    std::string error;
    ASSERT_TRUE(server.LoadScript(kScript, &error)) << error;
    server.SetAnswerHook(AnswerQuestDetails);
    ASSERT_TRUE(server.Start());
    CRySocket& sock = *app->GetGameSocket();
    ASSERT_EQ(sock.Connect("127.0.0.1", server.Port(), CVESKOnlineGameBaseSocket::MODE_GAME), 0);
    ASSERT_TRUE(PollUntil([&] { return sock.IsConnectedNotified() && server.HasClient(); }));
    ASSERT_NE(EnterField(11), nullptr);
    app->GetGameCore().FindOrCreateCharacter(int(kGiver));
    app->GetGameCore().GetMyCharacter()->SetId(int(kOwn));

    ASSERT_EQ(Controller().TalkTo(kGiver, TRUE), 1);
    ASSERT_TRUE(PollUntil([&] { return !Controller().IsWaiting(); }));
    ASSERT_NE(Controller().FindRequestButtonInfo(21), nullptr);
    Controller().OnCommandButton(21);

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
