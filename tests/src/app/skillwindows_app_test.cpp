// The skill windows in the running client against the test game server.
// From the own menu, the skill command's record (109/3, code 66) opens the
// skill information window through the application's factory; its detail
// requests are answered by the server's hook for exactly the skills asked,
// the tabs fill and the arrow keys move the tree's cursor. At a teacher,
// command 22 opens the learn window: a skill whose id does not fit the
// request's byte shows the error box and the server receives nothing; after
// a new talk a skill below 256 is learnt and the server receives its id.
#include <unistd.h>

#include <string>

#include "app/mainframe.h"
#include "app_fixture.h"
#include "game/commands/commandcontroller.h"
#include "net/tern/tern_tcp.h"
#include "testserver.h"
#include "ui/windowmanager.h"
#include "windows/info/skillinfowindow.h"
#include "windows/service/skillwindows.h"

namespace {

constexpr DWORD kTeacher = 0x01000002;
constexpr DWORD kSkillOwn = 0x01000001;
constexpr int kSkillCommand = 17;

// The own menu's command 17 answers with the skill record: skills 41, 42,
// 44 and 300 (300 does not fit a byte), twenty at most, values 5, 5, 5, no
// details following. The teacher's talk answer offers command 22, whose
// record teaches skill 0x0105 (first) and skill 5 (second) for 100 gold
// each, three of ten skills held, gold 1000; the learning gets its answer.
constexpr const char* kSkillScript =
    "on 17/1@17 : 6D 03 {serial} 00 01 00 00 01 00 42 00 00 00 00 00 04 00 29 00 2A 00 2C 01 2C 14 05 05 05 00\n"
    "on 10/62 : 6D 01 00 01 00 00 02 01 00 16 00 ; 0A 3E {serial} 00 01 01 00 00 03\n"
    "on 17/1@22 : 6D 03 {serial} 00 01 00 00 02 00 16 00 00 03 E8 03 0A 05 05 05 02"
    " 01 05 00 02 00 00 00 64 01 01 01 00 00 00 00 00 00 00 00 00 00 00 00 01"
    " 00 05 00 02 00 00 00 64 01 01 01 00 00 00 00 00 00 00 00 00 00 00 00 01\n"
    "on 17/4@22 : 11 04 {serial} 00 01 00 16\n";

void Put16(testserver::Bytes& b, unsigned v)
{
    b.push_back(std::uint8_t(v >> 8));
    b.push_back(std::uint8_t(v));
}

// The details of the skills a 17/5 request of code 66 names (a counted
// string of skill bytes after the serial): learned at rank 2, category 0
// for skill 41 and 42, category 1 for the others.
bool AnswerSkillDetails(const testserver::Bytes& request, std::vector<testserver::Bytes>& answers)
{
    if (request.size() < 6 || request[0] != 17 || request[1] != 5 || request[2] != 66) return false;
    const std::size_t count = request[5];
    if (request.size() < 6 + count) return false;
    testserver::Bytes a = {17, 5, request[3], request[4], 0, 1, 66, std::uint8_t(count)};
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned id = request[6 + i];
        Put16(a, id);
        a.insert(a.end(), {0, 2, 0});  // status, rank, bonus
        Put16(a, 10);
        Put16(a, 50);
        a.insert(a.end(), {std::uint8_t(id == 41 || id == 42 ? 0 : 1), 3, 5, 1, 1, 1});
        for (int k = 0; k < 2; ++k) {
            Put16(a, 0);
            a.push_back(0);
            a.push_back(0);
        }
    }
    answers.push_back(a);
    return true;
}

class SkillWindowsAppTest : public AppTest {
protected:
    CCommandController& Controller() { return *GetCommandController(); }
    testserver::CTestGameServer server;

    void TearDown() override
    {
        if (app && app->GetGameSocket()) app->GetGameSocket()->Close();
        server.Stop();
        AppTest::TearDown();
    }
    void Connect()
    {
        if (!tern_is_initialized()) {
            ASSERT_EQ(tern_initialize(nullptr), 0);
        }
        Start();
        std::string error;
        ASSERT_TRUE(server.LoadScript(kSkillScript, &error)) << error;
        server.SetAnswerHook(AnswerSkillDetails);
        ASSERT_TRUE(server.Start());
        CRySocket& sock = *app->GetGameSocket();
        ASSERT_EQ(sock.Connect("127.0.0.1", server.Port(), CVESKOnlineGameBaseSocket::MODE_GAME), 0);
        ASSERT_TRUE(PollUntil([&] { return sock.IsConnectedNotified() && server.HasClient(); }));
        ASSERT_NE(EnterField(11), nullptr);
        app->GetGameCore().FindOrCreateCharacter(int(kTeacher));
        app->GetGameCore().GetMyCharacter()->SetId(int(kSkillOwn));
        app->GetGameCore().GetMyCharacter()->SetMoney(1000);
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
    std::size_t CountOf(int category, int subtype) const
    {
        std::size_t n = 0;
        for (const auto& m : server.Messages()) n += m[0] == category && m[1] == subtype ? 1 : 0;
        return n;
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
        // One stroke, not a repeat.
        GetMainFrame()->SendMessage(WM_KEYDOWN, vk, 1);
        GetMainFrame()->SendMessage(WM_KEYUP, vk, 1);
        Frame();
    }
    CSelectSkillLearnWindow* TalkAndOpenLearn()
    {
        EXPECT_EQ(Controller().TalkTo(kTeacher, TRUE), 1);
        EXPECT_TRUE(PollUntil([&] { return !Controller().IsWaiting(); }));
        EXPECT_NE(Controller().FindRequestButtonInfo(22), nullptr);
        Controller().OnCommandButton(22);
        CSelectSkillLearnWindow* window = nullptr;
        EXPECT_TRUE(PollUntil([&] {
            window = dynamic_cast<CSelectSkillLearnWindow*>(Controller().FindWindow(CSelectSkillWindowBase::WINDOW_ID));
            return window != nullptr;
        }));
        return window;
    }
};

TEST_F(SkillWindowsAppTest, TheOwnSkillCommandOpensTheSkillInformationWithItsDetails)
{
    Connect();
    Controller().OnCommandButton(kSkillCommand);
    CSkillInfoWindow* window = nullptr;
    ASSERT_TRUE(PollUntil([&] {
        window = dynamic_cast<CSkillInfoWindow*>(Controller().FindWindow(CSkillInfoWindow::WINDOW_ID));
        return window && window->IsBuilt();
    }));
    // One request for the three skills that fit a byte.
    const auto asked = AllOf(17, 5, 66);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(testserver::Bytes(asked[0]->begin() + 5, asked[0]->end()), (testserver::Bytes{3, 41, 42, 44}));
    // The learned list and the trees.
    EXPECT_EQ(window->GetList().GetCount(), 3);
    EXPECT_EQ(window->GetCategory(0).GetSize(), 2);
    EXPECT_EQ(window->GetCategory(1).GetSize(), 2);
    // The second tab's tree; the arrow keys move its cursor.
    Click(window->GetDlgItem(CSkillInfoWindow::ID_TAB_FIRST + 1));
    ASSERT_EQ(window->GetTab(), 1);
    CDisplaySkillChild& tree = window->GetTree();
    ASSERT_EQ(tree.GetCount(), 2);
    const int start = tree.GetCursorIndex();
    Key(VK_UP);
    Frame();
    EXPECT_NE(tree.GetCursorIndex(), start);
    EXPECT_EQ(window->GetCursorMemory(1), tree.GetCursorIndex());
    // Esc closes it.
    Key(VK_ESCAPE);
    EXPECT_EQ(Controller().FindWindow(CSkillInfoWindow::WINDOW_ID), nullptr);
}

TEST_F(SkillWindowsAppTest, ATeacherRefusesAWideSkillIdAndTeachesANarrowOne)
{
    Connect();
    CSelectSkillLearnWindow* window = TalkAndOpenLearn();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->GetList().GetCount(), 2);
    const std::size_t before = CountOf(17, 4);
    // Skill 0x0105 is selected: its learning shows the error box.
    Click(window->GetDlgItem(CSelectSkillWindowBase::ID_OK));
    ASSERT_TRUE(window->IsErrorShown());
    Key(VK_RETURN);
    ASSERT_TRUE(PollUntil([&] { return Controller().FindWindow(CSelectSkillWindowBase::WINDOW_ID) == nullptr; }));
    EXPECT_EQ(CountOf(17, 4), before);

    // A new talk: skill 5 is learnt.
    window = TalkAndOpenLearn();
    ASSERT_NE(window, nullptr);
    Key(VK_DOWN);
    ASSERT_EQ(window->GetList().GetCurSel(), 1);
    Click(window->GetDlgItem(CSelectSkillWindowBase::ID_OK));
    std::vector<const testserver::Bytes*> learnt;
    ASSERT_TRUE(PollUntil([&] { return !(learnt = AllOf(17, 4, 22)).empty(); }));
    ASSERT_EQ(learnt.size(), 1u);
    EXPECT_EQ(testserver::Bytes(learnt[0]->begin() + 6, learnt[0]->end()), (testserver::Bytes{0, 1, 0, 0, 2, 0, 5}));
    EXPECT_EQ(Controller().FindWindow(CSelectSkillWindowBase::WINDOW_ID), nullptr);
    ASSERT_TRUE(PollUntil([&] { return !Controller().IsWaiting(); }));
}

}  // namespace
