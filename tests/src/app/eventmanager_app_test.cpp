// The event manager in the running client on the field (scene 11), started
// and ended by the test game server: the event screen comes and goes frame by
// frame, the end report goes out, the music and the command controller come
// back; an event that cannot start is reported with -1 at once.
#include <filesystem>

#include "events/eventmanager.h"
#include "game/commands/commandcontroller.h"
#include "game_server_fixture.h"
#include "recording_sound_player.h"

namespace {

class EventManagerAppTest : public GameServerAppTest {
protected:
    void SetUp() override
    {
        GameServerAppTest::SetUp();
        if (HasFatalFailure()) return;
        Connect();
        ASSERT_NE(EnterField(11), nullptr);
        events = app->GetEventManager();
        ASSERT_NE(events, nullptr);
    }
    // The server starts (type 1, the event id) or ends (type 2) an event.
    void Push(BYTE type, LONG id = 0)
    {
        testserver::Bytes m = {112, type};
        if (type == 1)
            for (int shift = 24; shift >= 0; shift -= 8) m.push_back(BYTE(DWORD(id) >> shift));
        ASSERT_TRUE(server.Push({m}));
    }
    // The values of the end reports (21/1) the server received.
    std::vector<LONG> EndReports() const
    {
        std::vector<LONG> out;
        for (const auto& m : server.Messages())
            if (m.size() >= 8 && m[0] == 21 && m[1] == 1)
                out.push_back(LONG(DWORD(m[4]) << 24 | DWORD(m[5]) << 16 | DWORD(m[6]) << 8 | m[7]));
        return out;
    }
    bool Created() const { return events->GetWindow(CEventManager::WINDOW_MAIN)->HasParentOrChild(); }
    bool Shown() const { return events->GetWindow(CEventManager::WINDOW_MAIN)->IsShown(); }
    // The second-bank flag of every area music start since the last call.
    std::vector<int> AreaMusic()
    {
        std::vector<int> out;
        auto& calls = RecordedSounds(app->GetSoundService()).calls;
        for (const SSoundCall& c : calls)
            if (c.kind == SSoundCall::TownBanks || c.kind == SSoundCall::FieldBanks)
                out.push_back(c.kind == SSoundCall::TownBanks ? c.b : c.c);
        calls.clear();
        return out;
    }

    CEventManager* events = nullptr;
};

TEST_F(EventManagerAppTest, AnEventTheServerStartsShowsItsScreenRunsToItsEndAndReportsIt)
{
    CCommandController& commands = *GetCommandController();
    AreaMusic();
    Push(1, 5);
    ASSERT_TRUE(TickUntil([&] { return events->IsEventRunning(); }));
    EXPECT_FALSE(Created());
    // The next frame creates the windows, the one after shows the main
    // window; meanwhile the command buttons are disabled.
    Frame();
    EXPECT_TRUE(Created());
    EXPECT_FALSE(Shown());
    EXPECT_EQ(AreaMusic(), std::vector<int>{1});
    EXPECT_TRUE(commands.GetStateFlags() & CCommandController::STATE_SUB_LIST_OR_EVENT);
    // The zone and the message, pop-up and choice windows sit in the 800 x
    // 600 area centred on the desktop; the cut-in above its top edge.
    RECT desktop;
    CDxWindowManager::GetInstance().GetDesktopRect(&desktop);
    const LONG dx = (desktop.right - 800) / 2, dy = (desktop.bottom - 600) / 2;
    struct Place {
        int window;
        LONG x, y;
    } places[] = {{CEventManager::WINDOW_ZONE, dx, dy},
                  {CEventManager::WINDOW_MESSAGE, dx - 100, dy + 336},
                  {CEventManager::WINDOW_POPUP, dx + 240, dy + 212},
                  {CEventManager::WINDOW_CHOICE, dx + 272, dy + 144},
                  {CEventManager::WINDOW_CUTIN, 0, -112}};
    for (const Place& p : places) {
        RECT r;
        events->GetWindow(p.window)->GetWindowRect(&r);
        EXPECT_EQ(r.left, p.x) << p.window;
        EXPECT_EQ(r.top, p.y) << p.window;
    }
    Frame();
    EXPECT_TRUE(Shown());
    EXPECT_TRUE(events->IsEventRunning());
    // A pending command of the controller goes with the event.
    commands.SetTarget(SCommandTarget{SCommandTarget::KIND_CHARACTER, 7});
    ASSERT_TRUE(commands.BeginWaiting(3));
    // The script (one step, no command) ends; the main window hides; the
    // finish reports the end, destroys the windows and gives the area its
    // music back.
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_FALSE(events->IsEventRunning());
    EXPECT_FALSE(Created());
    EXPECT_EQ(AreaMusic(), std::vector<int>{0});
    EXPECT_FALSE(commands.IsWaiting());
    EXPECT_EQ(commands.GetTarget().kind, SCommandTarget().kind);
    EXPECT_FALSE(commands.GetStateFlags() & CCommandController::STATE_SUB_LIST_OR_EVENT);
    ASSERT_TRUE(TickUntil([&] { return !EndReports().empty(); }));
    EXPECT_EQ(EndReports(), std::vector<LONG>{-1});
}

TEST_F(EventManagerAppTest, ANewEventReplacesTheRunningOneWithoutItsEndAndTheServerEndsIt)
{
    // Event 1's script holds no event: it runs until it is ended.
    Push(1, 1);
    ASSERT_TRUE(TickUntil([&] { return events->IsEventRunning(); }));
    for (int i = 0; i < 4; ++i) Frame();
    ASSERT_TRUE(Shown());
    Push(1, 5);
    ASSERT_TRUE(TickUntil([&] { return !Created(); }));
    EXPECT_TRUE(events->IsEventRunning());
    for (int i = 0; i < 6; ++i) Frame();
    EXPECT_FALSE(events->IsEventRunning());
    // One end report only: the replaced event had none.
    ASSERT_TRUE(TickUntil([&] { return !EndReports().empty(); }));
    for (int i = 0; i < 5; ++i) Frame(), app->StepNetwork();
    EXPECT_EQ(EndReports(), std::vector<LONG>{-1});

    // The server ends a running event: it goes through its finish.
    Push(1, 1);
    ASSERT_TRUE(TickUntil([&] { return events->IsEventRunning(); }));
    for (int i = 0; i < 3; ++i) Frame();
    ASSERT_TRUE(Created());
    Push(2);
    ASSERT_TRUE(TickUntil([&] { return !events->IsEventRunning(); }));
    EXPECT_FALSE(Created());
    ASSERT_TRUE(TickUntil([&] { return EndReports().size() == 2; }));
}

TEST_F(EventManagerAppTest, AnEventThatCannotStartIsReportedWithMinusOne)
{
    struct Case {
        const char* what;
        LONG id;
        bool dropIndex;
    } cases[] = {{"absent id", 99, false}, {"no index", 5, true}};
    size_t reports = 0;
    for (const Case& c : cases) {
        if (c.dropIndex) std::filesystem::remove(dir / "0004" / "00000000.bin");
        Push(1, c.id);
        ASSERT_TRUE(TickUntil([&] { return EndReports().size() == reports + 1; })) << c.what;
        ++reports;
        EXPECT_EQ(EndReports().back(), -1) << c.what;
        EXPECT_FALSE(events->IsEventRunning()) << c.what;
    }
}

}  // namespace
