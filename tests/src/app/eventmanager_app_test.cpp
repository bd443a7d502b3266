// The event manager in the running client on the field (scene 11), started
// and ended by the test game server: the event screen comes and goes frame by
// frame, the end report goes out, the music and the command controller come
// back; an event that cannot start is reported with -1 at once.
#include <array>
#include <filesystem>

#include "event_scripts.h"
#include "events/eventmanager.h"
#include "game/commands/commandcontroller.h"
#include "game_server_fixture.h"
#include "queued_sounds.h"
#include "scenes/landcamera.h"
#include "world/characters/rycharacter.h"
#include "text_tables.h"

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
    // The banks the effect slots hold.
    std::array<int, CSoundEffectManager::kBankSlots> Banks() { return HeldBanks(app->GetSoundService()); }

    CEventManager* events = nullptr;
};

TEST_F(EventManagerAppTest, AnEventTheServerStartsShowsItsScreenRunsToItsEndAndReportsIt)
{
    CCommandController& commands = *GetCommandController();
    // An event's bank set has the event bank (34) in slot 12 and leaves the
    // area's ambient slot 0 empty; the area's own set comes back after it.
    ASSERT_NE(Banks()[12], 34);
    Push(1, 5);
    ASSERT_TRUE(TickUntil([&] { return events->IsEventRunning(); }));
    EXPECT_FALSE(Created());
    // The next frame creates the windows, the one after shows the main
    // window; meanwhile the command buttons are disabled.
    Frame();
    EXPECT_TRUE(Created());
    EXPECT_FALSE(Shown());
    const auto event = Banks();
    EXPECT_EQ(event[0], -1);
    EXPECT_EQ(event[12], 34);
    EXPECT_EQ(event[6], 0);
    EXPECT_EQ(event[7], 1);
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
    const auto area = Banks();
    EXPECT_NE(area[0], -1);
    EXPECT_EQ(area[12], -1);
    for (int slot : {6, 7, 8, 9}) EXPECT_EQ(area[slot], event[slot]) << slot;
    EXPECT_FALSE(commands.IsWaiting());
    EXPECT_EQ(commands.GetTarget().kind, SCommandTarget().kind);
    EXPECT_FALSE(commands.GetStateFlags() & CCommandController::STATE_SUB_LIST_OR_EVENT);
    ASSERT_TRUE(TickUntil([&] { return !EndReports().empty(); }));
    EXPECT_EQ(EndReports(), std::vector<LONG>{-1});
}

// The generated empty-square event hides the other players while its text
// shows: the own character stays drawn, another player is not, and comes
// back when the text has been read and the event has ended.
TEST_F(EventManagerAppTest, AnEventHidesTheOtherPlayersWhileItRuns)
{
    CGameCore& core = app->GetGameCore();
    constexpr int kOwn = 0x01000010, kOther = 0x01000020;
    core.GetMyCharacter()->SetId(kOwn);
    const auto inSight = [&](int id) {
        auto* c = dynamic_cast<CRyCharacter*>(core.FindOrCreateCharacter(id));
        c->AddStateFlags(CHARA_STATE_ACTIVE | CHARA_STATE_LOADED | CHARA_STATE_ON_LAND | CHARA_STATE_LAND_STATUS);
        for (int kind : {CRyCharacter::KIND_IDENTITY, CRyCharacter::KIND_STATE, CRyCharacter::KIND_LAND_LOOK,
                         CRyCharacter::KIND_LAND_STATUS})
            c->SetHas(kind);
        return c;
    };
    CRyCharacter* own = inSight(kOwn);
    CRyCharacter* other = inSight(kOther);
    ASSERT_TRUE(own->IsVisible());
    ASSERT_TRUE(other->IsVisible());

    Push(1, datagen::kEmptySquareEventId);
    ASSERT_TRUE(TickUntil([&] { return events->IsEventRunning(); }));
    ASSERT_TRUE(PlayUntil([&] { return events->AreOthersHidden() != FALSE; }));
    EXPECT_FALSE(other->IsVisible());
    EXPECT_TRUE(own->IsVisible());

    // The text read, the event shows them again and ends.
    ASSERT_TRUE(PlayUntil([&] { return events->Advance() != FALSE; }));
    ASSERT_TRUE(PlayUntil([&] { return !events->IsEventRunning(); }));
    EXPECT_TRUE(other->IsVisible());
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

// The story (event 6 of the generated tree) the server starts: its stage
// and speaker's message, a click, the choice's second answer, 21/2 that
// places the guide, the guide's walk to its stop, the camera's move and its
// return, 21/4 whose answer 42 becomes the end report value.
TEST_F(EventManagerAppTest, TheStoryShowsItsPagesTakesTheChoiceAsksTheServerWalksItsGuideAndReportsTheAnswer)
{
    CGameCore& core = app->GetGameCore();
    // The own character active on land, so that the camera follows it.
    core.GetMyCharacter()->SetId(77);
    core.FindOrCreateCharacter(77)->AddStateFlags(CHARA_STATE_ACTIVE | CHARA_STATE_LOADED | CHARA_STATE_ON_LAND |
                                                  CHARA_STATE_LAND_STATUS);
    core.GetMyCharacter()->SetName(CString(u"Nina"));
    // Event parameter 7 names the generated tree's town record.
    const auto& schemas = datagen::StaticTableSchemas();
    for (std::size_t i = 0; i < schemas.size(); ++i)
        if (std::string(schemas[i].name) == "Town") core.GetMyCharacter()->m_nCachedValue[7] = LONG(100 + i);
    Push(1, datagen::kStoryEventId);
    ASSERT_TRUE(TickUntil([&] { return events->IsEventRunning(); }));
    auto& message = *static_cast<CEvMessageWindow*>(events->GetWindow(CEventManager::WINDOW_MESSAGE));
    auto& choice = *static_cast<CEvChoiceWindow*>(events->GetWindow(CEventManager::WINDOW_CHOICE));
    // The stage fades in, the speaker brightens, the page comes.
    const auto until = [&](auto done) {
        for (int i = 0; i < 400 && !done(); ++i) Frame();
        return done();
    };
    ASSERT_TRUE(until([&] { return message.IsShownAndEnabled(); }));
    EXPECT_EQ(message.GetShownText(), u"Welcome to Town, Nina.");
    ASSERT_NE(message.GetNamePrimitive(), nullptr);
    EXPECT_EQ(events->GetSpeaker(), 1);
    EXPECT_EQ(events->GetEventMusic(), 3);
    ASSERT_EQ(events->GetLoopingSounds().size(), 1u);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(events->GetWindow(CEventManager::WINDOW_CHARACTER_1 + i)->IsShown()) << i;
    EXPECT_TRUE(events->GetWindow(CEventManager::WINDOW_BACKGROUND_2)->IsShown());

    // A click on the event screen ends the page; the notice lines and the
    // choice follow.
    events->GetWindow(CEventManager::WINDOW_MAIN)->OnLButtonDown(0, POINT{400, 300});
    ASSERT_TRUE(until([&] { return choice.IsShownAndEnabled(); }));
    EXPECT_GE(GetFlowManager().GetCount(), 1);
    choice.OnCommand(1, 0, 0);

    // 21/2 goes out and its answer places the guide, who walks to stop 3
    // (the generated town's (100, 200)); the camera moves; 21/4's answer 42
    // is the end report.
    ASSERT_TRUE(TickUntil([&] {
        Frame();
        // The guide's details, which the test server does not send, would
        // make it active and loaded on land: only such a character walks.
        if (CCoreCharacter* g = core.FindCharacter(0x02000007))
            g->AddStateFlags(CHARA_STATE_ACTIVE | CHARA_STATE_LOADED | CHARA_STATE_ON_LAND);
        return !events->IsEventRunning();
    }));
    // The camera the story moved was given back before the event ended.
    auto* camera = dynamic_cast<CLandSceneCamera*>(GetMainFrame()->GetMainScene()->GetCamera());
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->GetTransitionState(), CLandSceneCamera::FREE);
    const auto& messages = server.Messages();
    std::vector<testserver::Bytes> requests;
    for (const auto& m : messages)
        if (m.size() >= 4 && m[0] == 21 && m[1] != 1) requests.push_back(m);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0][1], 2);
    EXPECT_EQ(testserver::Bytes(requests[0].begin() + 4, requests[0].end()), (testserver::Bytes{0, 0, 0, 6}));
    EXPECT_EQ(requests[1][1], 4);
    EXPECT_EQ(testserver::Bytes(requests[1].begin() + 4, requests[1].end()), (testserver::Bytes{0, 0, 0, 5}));
    const CCoreCharacter* guide = core.FindCharacter(0x02000007);
    ASSERT_NE(guide, nullptr);
    EXPECT_EQ(guide->GetEventNumber(), datagen::kStoryCharacterNumber);
    EXPECT_NEAR(guide->m_vPosition[0], 1000.0f, 1.0f);
    EXPECT_NEAR(guide->m_vPosition[2], 2000.0f, 1.0f);
    EXPECT_TRUE(events->GetLoopingSounds().empty());
    ASSERT_TRUE(TickUntil([&] { return !EndReports().empty(); }));
    EXPECT_EQ(EndReports(), std::vector<LONG>{42});
}

}  // namespace
