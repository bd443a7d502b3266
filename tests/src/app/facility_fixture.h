// The started application on scene 11 connected on loopback to the test game
// server running a script, with one character in sight to talk to: the
// player talks to it, presses a command of its buttons, and works the window
// the server's record opens with clicks and keys sent to the main frame.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "app/mainframe.h"
#include "app_fixture.h"
#include "game/commands/commandcontroller.h"
#include "net/tern/tern_tcp.h"
#include "testserver.h"
#include "ui/windowmanager.h"

namespace facilitytest {

// Big-endian numbers of a scripted answer.
inline void Put16(testserver::Bytes& b, unsigned v)
{
    b.push_back(std::uint8_t(v >> 8));
    b.push_back(std::uint8_t(v));
}
inline void Put32(testserver::Bytes& b, std::uint32_t v)
{
    Put16(b, v >> 16);
    Put16(b, v & 0xFFFF);
}

}  // namespace facilitytest

class FacilityAppTest : public AppTest {
protected:
    static constexpr DWORD kOwn = 0x01000001;

    CCommandController& Controller() { return *GetCommandController(); }

    void TearDown() override
    {
        if (app && app->GetGameSocket()) app->GetGameSocket()->Close();
        server.Stop();
        AppTest::TearDown();
    }

    // Starts the client and the server running the script (with the answer
    // hook when given), connects, enters scene 11 and puts the character (when
    // one is named) in sight.
    void ConnectTo(std::string_view script, DWORD character, testserver::CTestGameServer::AnswerHook hook = {})
    {
        if (!tern_is_initialized()) {
            ASSERT_EQ(tern_initialize(nullptr), 0);
        }
        Start();
        std::string error;
        ASSERT_TRUE(server.LoadScript(script, &error)) << error;
        if (hook) server.SetAnswerHook(std::move(hook));
        ASSERT_TRUE(server.Start());
        CRySocket& sock = *app->GetGameSocket();
        ASSERT_EQ(sock.Connect("127.0.0.1", server.Port(), CVESKOnlineGameBaseSocket::MODE_GAME), 0);
        ASSERT_TRUE(PollUntil([&] { return sock.IsConnectedNotified() && server.HasClient(); }));
        ASSERT_NE(EnterField(11), nullptr);
        if (character) app->GetGameCore().FindOrCreateCharacter(int(character));
        app->GetGameCore().GetMyCharacter()->SetId(int(kOwn));
    }

    // Runs the socket (and a frame, unless framesWhilePolling is off) every
    // millisecond until done, at most three seconds.
    template <class Done>
    bool PollUntil(Done done)
    {
        CRySocket& sock = *app->GetGameSocket();
        for (int i = 0; i < 3000 && !done(); ++i) {
            sock.Flush();
            sock.Poll(1);
            if (framesWhilePolling) Frame();
            usleep(1000);
        }
        return done();
    }

    // Talks to the character (unless its buttons are still shown), waits for
    // the answer and presses the command's button.
    void PressCommand(DWORD character, int command)
    {
        if (!Controller().FindRequestButtonInfo(command)) {
            ASSERT_EQ(Controller().TalkTo(character, TRUE), 1);
            ASSERT_TRUE(PollUntil([&] { return !Controller().IsWaiting(); }));
        }
        ASSERT_NE(Controller().FindRequestButtonInfo(command), nullptr);
        Controller().OnCommandButton(command);
    }

    // The messages the server received of that category and subtype (and
    // command code, unless -1), oldest first; the last of them.
    std::vector<const testserver::Bytes*> AllOf(int category, int subtype, int code = -1) const
    {
        std::vector<const testserver::Bytes*> out;
        for (const auto& m : server.Messages())
            if (m[0] == category && m[1] == subtype && (code < 0 || testserver::CommandCode(m) == code))
                out.push_back(&m);
        return out;
    }
    const testserver::Bytes* LastOf(int category, int subtype, int code = -1) const
    {
        const auto all = AllOf(category, subtype, code);
        return all.empty() ? nullptr : all.back();
    }

    void ClickAt(LONG x, LONG y)
    {
        const LPARAM at = MAKELPARAM(x, y);
        CMainFrame* frame = GetMainFrame();
        frame->SendMessage(WM_MOUSEMOVE, 0, at);
        frame->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
        frame->SendMessage(WM_LBUTTONUP, 0, at);
        Frame();
    }
    void Click(CDxWindow* control)
    {
        ASSERT_NE(control, nullptr);
        RECT r{};
        control->GetWindowRect(&r);
        ClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    void Key(UINT vk)
    {
        GetMainFrame()->SendMessage(WM_KEYDOWN, vk, 0);
        GetMainFrame()->SendMessage(WM_KEYUP, vk, 0);
        Frame();
    }

    testserver::CTestGameServer server;
    bool framesWhilePolling = true;
};
