// The started application passes its services to the pieces built beside it:
// the code page, the game core's host, the chat command host, the display
// mode and the settings.
#include "app_fixture.h"

#include "chat_test_util.h"
#include "effect_data.h"
#include "motions.h"
#include "engine3d/particles/effectdata.h"

#include <cstdlib>
#include <functional>
#include <optional>

#include "app/affairoutlets.h"
#include "app/apphosts.h"
#include "app/charaworld.h"
#include "app/shortcuts.h"
#include "app/battleoutlets.h"
#include "app/services/localerecord.h"
#include "app/services/loginprofile.h"
#include "app/services/services.h"
#include "community/chatcommands.h"
#include "community/chatservices.h"
#include "data/clientflags.h"
#include "data/formatmsg.h"
#include "data/mempack.h"
#include "draw2d/uitables.h"
#include "hud/commandhud.h"
#include "hud/hudaffaircues.h"
#include "net/protocol/detailrequests.h"
#include "net/protocol/worldconv.h"
#include "scenes/scenebattlecues.h"
#include "scenes/scenecharasurroundings.h"
#include "scenes/scenecommandworld.h"
#include "settings/devicerequirement.h"
#include "ui/blackout.h"
#include "ui/screenoverlays.h"
#include "ui/windowmanager.h"
#include "windows/shop/drinkwords.h"
#include "world/battle/battlelog.h"
#include "world/characters/tablechararecords.h"
#include "world/field/mapkeytexts.h"
#include "user/backend.h"

TEST_F(AppTest, LocalisationCodePageReachesRegionDataRegionAndSocket)
{
    // The program's localisation record holds code page 936; the system's is
    // different, so each of these only shows 936 when start-up passed it on.
    ASSERT_TRUE(Init());
    EXPECT_EQ(app->GetCodePage(), 936u);
    EXPECT_EQ(GetAppCodePage(), 936u);
    EXPECT_EQ(GetRegionIndex(), 3);
    EXPECT_EQ(GetDataRegion(), RegionFromCodePage(936));
    EXPECT_EQ(app->GetSocket()->GetCodePage(), 936u);
    EXPECT_TRUE(app->Is936());

    // A later change goes the same way.
    app->SetCodePage(949);
    EXPECT_EQ(GetAppCodePage(), 949u);
    EXPECT_EQ(GetDataRegion(), 1);
    EXPECT_EQ(app->GetGameSocket()->GetCodePage(), 949u);
}

// With its key the client reads "RyOnline.id" beside the program as an
// encoded record; a plain record there is not taken, and the program's own
// record (code page 936) serves.
TEST_F(AppTest, LocalisationFileIsReadEncodedWithTheKey)
{
    const std::string encoded =
        EncodeLocalizeRecord(949, "Edition KR", 10, CRyOnlineApp::LOCALISATION_PARAMETER).GetString();
    ASSERT_FALSE(encoded.empty());
    struct Case {
        std::string content;
        UINT codePage;
    };
    for (const Case& c : {Case{encoded + "\n", 949u}, Case{"949\nEdition KR\n", 936u}}) {
        dir.Write("RyOnline.id", c.content);
        ASSERT_TRUE(Init());
        EXPECT_EQ(app->GetCodePage(), c.codePage) << c.content;
        EXPECT_EQ(GetAppCodePage(), c.codePage);
        Shutdown();
    }
}

TEST_F(AppTest, GameCoreHostRunsTheResetStepsOfTheHoldersThatExist)
{
    Start();
    chattest::AddChatRoom(5, CString(u"Harbour"));
    ASSERT_TRUE(GetChatRoomManager().FindRoomById(5, nullptr));
    GetChatLineStore().Clear();

    // The core's reset reaches the chat rooms and the chat line buffer
    // through the application's host.
    EXPECT_TRUE(app->GetGameCore().Reset());
    EXPECT_FALSE(GetChatRoomManager().FindRoomById(5, nullptr));
    EXPECT_NE(GetChatLineStore().GetBuffer(), nullptr);
}

// Every place of the reset and unload holds the step of exactly one holder
// once the application has started: each holder registers its own, and none
// twice.
TEST_F(AppTest, EveryResetPlaceHoldsTheStepOfOneHolder)
{
    ASSERT_TRUE(Init());
    const CGameCoreSteps& steps = app->GetGameCore().GetResetSteps();
    for (int i = 0; i < GAME_CORE_STEP_PLACES; ++i)
        EXPECT_EQ(steps.Count(static_cast<EGameCoreStep>(i)), 1) << "place " << i;
}

// The running core's reset empties each holder at its own place, no earlier
// and no later: a probe after every place notes which holders are empty by
// then. The two battle targets and the battle log are filled again after
// their battles' clear, which empties them too, to see their own step.
TEST_F(AppTest, TheRunningCoreResetsEachHolderAtItsPlace)
{
    using S = EGameCoreStep;
    Start();
    SAppBattles& battles = app->GetBattles();
    struct Holder {
        const char* name;
        S place;
        std::function<void()> fill;
        std::function<bool()> empty;
        int refillAt = -1;  // the place after whose steps it is filled again
    };
    const std::vector<Holder> holders = {
        {"party", S::PartyRemoveAll,
         [&] {
             CRyPartyMember member;
             member.m_dwID = 71;
             app->GetParty().AddMember(member);
         },
         [&] { return app->GetParty().IsEmpty() != FALSE; }},
        {"sea battle", S::SeaBattleClear, [&] { battles.sea.AddToOwnSide(72); },
         [&] { return battles.sea.GetSideSize(0) == 0; }},
        {"battle log", S::SeaBattleLogClear, [&] { GetBattleLog().AddLog(CString(u"Broadside"), 0xFFFFFFFFu); },
         [&] { return GetBattleLog().GetLines().empty(); }, int(S::SeaBattleClear)},
        {"object cache", S::ObjectCacheRemoveAll, [&] { app->GetObjCache().Add(74, CFieldObjectNotifyObj()); },
         [&] { return !app->GetObjCache().Has(74); }},
        {"chat rooms", S::ChatRoomsReset, [&] { chattest::AddChatRoom(75, CString(u"Harbour")); },
         [&] { return !GetChatRoomManager().FindRoomById(75, nullptr); }},
        {"discoveries", S::DiscoveriesReset, [&] { app->GetDiscoveryData().SetGenreLoaded(3, 1); },
         [&] { return app->GetDiscoveryData().IsGenreLoaded(3) == 0; }},
        {"recipes", S::RecipesRemoveAll, [&] { app->GetRecipeManager().Get(76); },
         [&] { return app->GetRecipeManager().GetCount() == 0; }},
        {"sea target", S::SeaBattleTargetReset, [&] { battles.sea.LockFire(77); },
         [&] { return battles.sea.GetFireLockTarget() == 0; }, int(S::SeaBattleClear)},
        {"land target", S::LandBattleTargetReset, [&] { battles.land.StoreTarget(78); },
         [&] { return battles.land.GetStoredTarget() == 0; }, int(S::LandBattleReset)},
        {"function keys", S::FunctionKeysClear, [&] { app->GetFunctionKeys().Set(2, 79); },
         [&] { return app->GetFunctionKeys().Get(2) == 0; }},
        {"drink words", S::DrinkWindowWordsClear, [&] { SDrinkWindowWords::Current().dwWord[1] = 80; },
         [&] { return SDrinkWindowWords::Current().dwWord[1] == 0; }},
    };
    for (const Holder& h : holders) {
        h.fill();
        ASSERT_FALSE(h.empty()) << h.name;
    }
    std::vector<int> emptiedAt(holders.size(), -1);
    // After the holders' steps at each place, withdrawn with the test.
    CGameCoreStepHold probes;
    for (int place = 0; place < GAME_CORE_STEP_PLACES; ++place)
        probes.Add(app->GetGameCore().GetResetSteps(), static_cast<S>(place), [&, place] {
            for (std::size_t i = 0; i < holders.size(); ++i) {
                if (place <= holders[i].refillAt) {
                    if (place == holders[i].refillAt) holders[i].fill();
                    continue;
                }
                if (emptiedAt[i] < 0 && holders[i].empty()) emptiedAt[i] = place;
            }
            return TRUE;
        });

    EXPECT_TRUE(app->GetGameCore().Reset());
    for (std::size_t i = 0; i < holders.size(); ++i) EXPECT_EQ(emptiedAt[i], int(holders[i].place)) << holders[i].name;
}

// What the application registers on the lower layers is the real subsystem
// of each kind, never the neutral answer a lower layer keeps for none: the
// affair queue's cues and outlets, the command controller's host and parts,
// the characters' world and records, the battles' cues, hooks and outlets,
// the game core's host and requester, the socket's hosts, and the hosts the
// lower layers look up.
TEST_F(AppTest, TheRegisteredCuesOutletsAndHostsAreTheRealSubsystems)
{
    Start();
    CAffairStack& affairs = app->GetAffairStack();
    EXPECT_NE(dynamic_cast<CHudAffairCues*>(&affairs.GetCues()), nullptr);
    EXPECT_EQ(&affairs.GetOutlets(), &app->GetAffairOutlets());
    EXPECT_NE(dynamic_cast<CMapKeyTexts*>(&affairs.GetMapTexts()), nullptr);

    CCommandController& commands = app->GetCommands();
    EXPECT_EQ(&commands.Host(), &app->GetCommandHost());
    EXPECT_NE(dynamic_cast<CCommandHud*>(&commands.Hud()), nullptr);
    EXPECT_NE(dynamic_cast<CSceneCommandWorld*>(&commands.World()), nullptr);
    EXPECT_NE(dynamic_cast<CChatCommands*>(&commands.Community()), nullptr);

    CCharaWorldRegistration& characters = app->GetCharaWorldRegistration();
    EXPECT_NE(dynamic_cast<CAppCharaWorld*>(characters.GetWorld()), nullptr);
    EXPECT_NE(dynamic_cast<CTableCharaRecords*>(characters.GetRecords()), nullptr);
    EXPECT_NE(dynamic_cast<CSceneCharaSurroundings*>(characters.GetSurroundings()), nullptr);
    EXPECT_EQ(GetCharaWorld(), characters.GetWorld());

    SAppBattles& battles = app->GetBattles();
    EXPECT_NE(dynamic_cast<CSceneBattleCues*>(battles.outlets.GetCues()), nullptr);
    EXPECT_EQ(battles.sea.GetHooks(), &battles.seaHooks);
    EXPECT_EQ(battles.sea.GetStage(), &battles.seaStage);
    EXPECT_EQ(&battles.land.Hooks(), &battles.landHooks);

    CGameCore& core = app->GetGameCore();
    EXPECT_EQ(core.GetHost(), &app->GetGameCoreHost());
    EXPECT_NE(dynamic_cast<CSocketCoreRequests*>(core.GetDetailRequester()), nullptr);
    CRySocket& socket = *app->GetGameSocket();
    EXPECT_EQ(socket.GetChatCommandHost(), &app->GetChatCommandHost());
    EXPECT_EQ(socket.GetCardPokerState(), &app->GetCardPokerState());
    EXPECT_NE(dynamic_cast<CGameCoreSocketLink*>(socket.GetCharaHost()), nullptr);
    EXPECT_EQ(&GetFrameGameServices(), app->GetFrameGameServices());

    CRyOnlineApp* const running = app.get();
    EXPECT_EQ(FindRegisteredHost<ISceneHost>(), running);
    EXPECT_EQ(FindRegisteredHost<ICharacterModelHost>(), running);
    EXPECT_EQ(FindRegisteredHost<IShipModelHost>(), running);
    EXPECT_EQ(FindRegisteredHost<IStartupHost>(), running);
    EXPECT_EQ(FindRegisteredHost<IGameFrameHost>(), running);
    EXPECT_EQ(FindRegisteredHost<IEffectHost>(), running);
    EXPECT_EQ(FindRegisteredHost<IFixModelHost>(), running);
    EXPECT_EQ(FindRegisteredHost<IStartupServices>(), &app->GetStartupServices());
}

TEST_F(AppTest, GameCoreHostSeesTheMainSceneAndTheHeadingAsTheServerAngle)
{
    Start();
    CAppGameCoreHost& host = app->GetGameCoreHost();
    // The logo movie is no main scene: the player cannot act.
    EXPECT_FALSE(host.HasMainScene());
    EXPECT_FALSE(host.IsCommandSceneCurrent());
    ASSERT_NE(EnterField(11), nullptr);
    EXPECT_TRUE(host.HasMainScene());
    EXPECT_TRUE(host.IsCommandSceneCurrent());
    EXPECT_FALSE(host.IsPlayerHeld());

    // Headings in whole degrees, halved: the same as the socket's conversion.
    const float axis[][4] = {{0, 0, 1, 0}, {1, 0, 0, 0}, {-1, 0, 0, 0}, {0, 0, -1, 0}, {0, 0, 0, 0}, {1, 0, 1, 0}};
    for (const auto& v : axis) {
        const D3DXVECTOR4 d(v[0], v[1], v[2], v[3]);
        EXPECT_EQ(host.DirectionToAngle(v), DirectionToAngle(&d)) << v[0] << "," << v[2];
    }
}

TEST_F(AppTest, TheFrameDrivesTheCursorTheOverlaysAndTheBlackout)
{
    Start();
    app->GetMap().SetCurrentField(200);  // the generated town
    GetMainFrame()->RequestScene(11, 0);
    Frame();
    // The cursors of the data tree are loaded; each frame applies its kind
    // and starts the next one from 5.
    EXPECT_EQ(GetCursorManager().GetCursorCount(), 10);
    EXPECT_EQ(GetCursorManager().GetCursorKind(), 5);
    // The tooltip and the indicator lists lie over the screen; a tooltip
    // lasts until the frame after it was asked for.
    ASSERT_NE(GetTooltipOverlay(), nullptr);
    ASSERT_NE(GetImeIndicator(), nullptr);
    EXPECT_EQ(ShowTooltip(RECT{10, 10, 50, 30}, u"tip"), 1);
    EXPECT_EQ(GetTooltipOverlay()->GetPrimitiveCount(), 2);
    Frame();
    EXPECT_EQ(GetTooltipOverlay()->GetPrimitiveCount(), 0);
    // A blackout holds the player until the main scene ends it.
    CAppGameCoreHost& host = app->GetGameCoreHost();
    EXPECT_FALSE(host.IsPlayerHeld());
    GetBlackoutControl().Start(u"Knocked out");
    EXPECT_TRUE(GetBlackoutControl().GetWindow().HasParentOrChild());
    EXPECT_TRUE(host.IsPlayerHeld());
    EXPECT_FALSE(app->GetGameCore().CanPlayerAct());
    Frame();
    EXPECT_TRUE(GetBlackoutControl().IsActive());
    GetMainFrame()->RequestScene(3, 0);
    Frame();
    EXPECT_FALSE(GetBlackoutControl().IsActive());
    EXPECT_FALSE(GetBlackoutControl().GetWindow().HasParentOrChild());
    EXPECT_FALSE(host.IsPlayerHeld());
}

TEST_F(AppTest, SocketReachesTheGameCoreAndTheCoreReachesTheSocketWhileTheApplicationLives)
{
    Start();
    CRySocket& socket = *app->GetGameSocket();
    ASSERT_NE(socket.GetCharaHost(), nullptr);
    EXPECT_EQ(socket.GetCharaHost()->GetOwnCharacterId(), 0);
    EXPECT_FALSE(app->GetChatCommandHost().HasOwnCharacter());
    app->GetGameCore().GetMyCharacter()->SetId(77);
    EXPECT_EQ(socket.GetCharaHost()->GetOwnCharacterId(), 77);
    EXPECT_TRUE(app->GetChatCommandHost().HasOwnCharacter());
    EXPECT_EQ(socket.GetCharaCache(), &app->GetCharaCache());

    // The detail requests and the option record go out through the socket.
    IDetailRequester* requester = app->GetGameCore().GetDetailRequester();
    ASSERT_NE(requester, nullptr);
    ASSERT_NE(GetClientFlags().GetRecordSender(), nullptr);
    // Not connected: the socket refuses, and the requester says so.
    EXPECT_FALSE(requester->SendFieldObjectDetailRequest(3));

    // The record and its sender end with the application: none is left.
    Shutdown();
    EXPECT_EQ(CDataContext::Find(), nullptr);
}

TEST_F(AppTest, ChatCommandsReachTheChatRoomsTheFilterAndTheSystemLines)
{
    Start();
    CRySocket& socket = *app->GetGameSocket();
    ASSERT_EQ(socket.GetChatCommandHost(), &app->GetChatCommandHost());
    CChatRoom& room = *chattest::AddChatRoom(9, CString(u"Deck"));
    chattest::AddRoomMember(room, CString(u"Mia"), CChatRoomMember::STATE_INVITED, 0);
    GetChatRoomManager().GetRecentNameList(0)->AddHead(CString(u"Old"));
    GetChatRoomManager().GetRecentNameList(0)->AddHead(CString(u"Newest"));

    CAppChatCommandHost& host = app->GetChatCommandHost();
    EXPECT_EQ(host.GetRoomIdAt(0), 9);
    EXPECT_EQ(host.GetRoomIdAt(1), 0);
    EXPECT_EQ(host.FindRoomByName(CString(u"Deck")), 9);
    EXPECT_EQ(host.FindRoomByName(CString(u"Hold")), 0);
    EXPECT_TRUE(host.GetRoomName(9) == CString(u"Deck"));
    EXPECT_EQ(host.GetRoomMemberState(9, CString(u"Mia")), CChatRoomMember::STATE_INVITED);
    EXPECT_EQ(host.GetRoomMemberState(9, CString(u"Bo")), -1);
    EXPECT_EQ(host.GetRoomMemberState(8, CString(u"Mia")), -1);
    EXPECT_TRUE(host.GetRecentWhisperName() == CString(u"Newest"));
    // The emotions are the game core's table (the generated sit posture:
    // value 3, action code 32); an unknown id is none.
    WORD first = 0, second = 0;
    EXPECT_TRUE(host.FindEmotion(2, first, second));
    EXPECT_EQ(first, 3);
    EXPECT_EQ(second, 32);
    EXPECT_FALSE(host.FindEmotion(99, first, second));
    // Without a command target no name stands for "%t".
    EXPECT_TRUE(host.GetTargetName().IsEmpty());

    // Typed commands act on the application's services.
    EXPECT_EQ(socket.ExecuteChatCommand(u"/filter Mia"), 1);
    EXPECT_TRUE(GetChatLineStore().GetSpeakerFilter() == CString(u"Mia"));
    EXPECT_EQ(socket.ExecuteChatCommand(u"/filter"), 1);
    EXPECT_TRUE(GetChatLineStore().GetSpeakerFilter().IsEmpty());
    GetSystemMessageDisplay().Clear();
    EXPECT_EQ(socket.ExecuteChatCommand(u"/help"), 1);
    ASSERT_FALSE(GetSystemMessageDisplay().GetLines().empty());
    EXPECT_TRUE(GetSystemMessageDisplay().GetLines().front() == CString(u"/say <message>"));
}

// The chat commands see the player as the game core holds it (the chosen
// character's name, the own character's company and action code) and the
// rooms' owners; their notices keep their colour.
TEST_F(AppTest, ChatCommandsTakeTheOwnCharacterAndTheRoomOwnerFromTheGameCore)
{
    Start();
    CRySocket& socket = *app->GetGameSocket();
    CGameCore& core = app->GetGameCore();
    core.m_strCharacterName = CString(u"Sailor");
    core.GetMyCharacter()->SetId(77);
    CChatRoom& room = *chattest::AddChatRoom(9, CString(u"Deck"));
    room.SetOwner(500);
    // The player holds the room (state 1), Cap is its recorded owner.
    chattest::AddRoomMember(room, CString(u"Sailor"), CChatRoomMember::STATE_OWNER, 77);
    chattest::AddRoomMember(room, CString(u"Cap"), CChatRoomMember::STATE_MEMBER, 500);
    CSystemMessageDisplay& lines = GetSystemMessageDisplay();
    const auto lastLine = [&] { return lines.GetLines().empty() ? CString() : lines.GetLines().back(); };
    const int notice = CRySocket::IChatCommandHost::COLOUR_NOTICE;
    lines.Clear();

    // The owner cannot be kicked, nor the player himself, who holds the room.
    EXPECT_EQ(socket.ExecuteChatCommand(u"/kick Deck Cap"), 1);
    EXPECT_TRUE(lastLine() == CString(FormatGameMessage(4518)));
    EXPECT_TRUE(lastLine() != CString(FormatGameMessage(4523)));
    lines.Clear();
    EXPECT_EQ(socket.ExecuteChatCommand(u"/kick Deck Sailor"), 1);
    EXPECT_TRUE(lastLine() == CString(FormatGameMessage(4518)));
    // The player invited but not yet in the room may not kick.
    CChatRoom& hold = *chattest::AddChatRoom(10, CString(u"Hold"));
    chattest::AddRoomMember(hold, CString(u"Sailor"), CChatRoomMember::STATE_INVITED, 77);
    chattest::AddRoomMember(hold, CString(u"Mia"), CChatRoomMember::STATE_MEMBER, 12);
    const std::size_t before = lines.GetLines().size();
    EXPECT_EQ(socket.ExecuteChatCommand(u"/kick Hold Mia"), 1);
    ASSERT_EQ(lines.GetLines().size(), before + 1);
    EXPECT_TRUE(lastLine() == CString(FormatGameMessage(4523)));

    // A company line needs the own character's company.
    EXPECT_EQ(socket.ExecuteChatCommand(u"/company ahoy"), 1);
    EXPECT_TRUE(lastLine() == CString(FormatGameMessage(2918)));
    core.GetMyCharacter()->SetCompanyValue(5);
    const std::size_t shown = lines.GetLines().size();
    EXPECT_EQ(socket.ExecuteChatCommand(u"/company ahoy"), 1);
    EXPECT_EQ(lines.GetLines().size(), shown);
    // Every notice kept its colour.
    for (int colour : lines.GetLineColours()) EXPECT_EQ(colour, notice);

    // A chat emotion that is no posture (generated id 4: value 61, action
    // code 40) becomes the own character's action code; a posture is not
    // sent as a line and leaves it.
    socket.SendSay(u"hello", 4);
    EXPECT_EQ(core.GetMyCharacter()->GetActionCode(), 40);
    EXPECT_EQ(socket.SendSay(u"hello", 2), 0);
    EXPECT_EQ(core.GetMyCharacter()->GetActionCode(), 40);
    // The help lines are shown in the default colour.
    lines.Clear();
    EXPECT_EQ(socket.ExecuteChatCommand(u"/help"), 1);
    ASSERT_FALSE(lines.GetLineColours().empty());
    EXPECT_EQ(lines.GetLineColours().front(), CRySocket::IChatCommandHost::COLOUR_DEFAULT);
}

namespace {
// Keeps the desktop of a test from reaching the next one (the device
// selection is the test's own application's).
struct DisplayRecordsGuard {
    RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    RECT work = [] {
        RECT r{};
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &r, 0);
        return r;
    }();
    ~DisplayRecordsGuard()
    {
        platform::SetDesktop(screen, work);
        GetModeListRequirement().UpdateScreenLimits();
    }
};
}  // namespace

// The adapter offers 640 x 480 to 1280 x 1024 in X8R8G8B8 and R5G6B5, each
// at two refresh rates, the desktop in X8R8G8B8.
TEST_F(AppTest, DisplayModesListFullScreenPerFormatAndWindowedSizesWithinTheWorkArea)
{
    DisplayRecordsGuard guard;
    Start();
    platform::SetDesktop(RECT{0, 0, 1280, 1024}, RECT{0, 0, 1280, 984});
    app->RefreshWorkArea();
    EXPECT_EQ(GetModeListRequirement().preferredWidth, 1920u);
    ASSERT_EQ(app->EnumerateDisplayModes(), 8);
    const auto& modes = app->GetDisplayModes();
    const struct {
        UINT width, height;
        BOOL windowed;
        D3DFORMAT format;
    } expected[] = {
        {800, 600, FALSE, D3DFMT_X8R8G8B8},   {800, 600, FALSE, D3DFMT_R5G6B5},   {800, 600, TRUE, D3DFMT_X8R8G8B8},
        {1024, 768, FALSE, D3DFMT_X8R8G8B8},  {1024, 768, FALSE, D3DFMT_R5G6B5},  {1024, 768, TRUE, D3DFMT_X8R8G8B8},
        {1280, 1024, FALSE, D3DFMT_X8R8G8B8}, {1280, 1024, FALSE, D3DFMT_R5G6B5},
    };
    for (size_t i = 0; i < modes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(modes[i].mode.width, expected[i].width);
        EXPECT_EQ(modes[i].mode.height, expected[i].height);
        EXPECT_EQ(modes[i].windowed, expected[i].windowed);
        EXPECT_EQ(modes[i].mode.format, expected[i].format);
    }
    // A work area of 1024 x 738 has no room for a 1024 x 768 window; a
    // system setting change makes the frame rebuild the list.
    platform::SetDesktop(RECT{0, 0, 1024, 768}, RECT{0, 0, 1024, 738});
    GetMainFrame()->SendMessage(WM_SETTINGCHANGE, 0, 0);
    EXPECT_EQ(app->GetDisplayModes().size(), 7u);
    EXPECT_EQ(GetModeListRequirement().workAreaHeight, 738);
}

TEST_F(AppTest, ApplyDisplayModeSizesTheWindowedFrameOrFallsBackOnlyWhenAllowed)
{
    DisplayRecordsGuard guard;
    Start();
    SDeviceSelection& selection = CRyOnlineApp::GetDeviceSelection();
    const HWND frame = GetMainFrame()->m_hWnd;
    platform::SetDesktop(RECT{0, 0, 1280, 1024}, RECT{0, 0, 1280, 984});
    app->RefreshWorkArea();

    // Windowed 800x600: the frame's client area takes the size and the frame
    // stays inside the work area.
    selection.windowed = TRUE;
    selection.width = 800;
    selection.height = 600;
    ASSERT_EQ(app->ApplyDisplayMode(FALSE), 1);
    RECT client{}, window{}, work{};
    GetClientRect(frame, &client);
    EXPECT_EQ(client.right - client.left, 800);
    EXPECT_EQ(client.bottom - client.top, 600);
    GetWindowRect(frame, &window);
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_LE(window.left, work.right - 32);
    EXPECT_LE(window.top, work.bottom - 32);
    // The list marks the mode in use.
    const CApp3DDeviceInfo& inUse = app->GetDisplayModes()[static_cast<size_t>(app->GetCurrentDisplayModeIndex())];
    EXPECT_TRUE(inUse.windowed && inUse.mode.width == 800u && inUse.mode.height == 600u);

    // A size the adapter does not offer: the first windowed entry.
    selection.width = 1000;
    selection.height = 700;
    ASSERT_EQ(app->ApplyDisplayMode(FALSE), 1);
    EXPECT_EQ(selection.width, 800);
    EXPECT_TRUE(selection.windowed);

    // No windowed entry at all (no size fits the work area): only with the
    // fallback, the matching full-screen entry.
    platform::SetDesktop(RECT{0, 0, 1280, 1024}, RECT{0, 0, 700, 500});
    app->RefreshWorkArea();
    selection.width = 1024;
    selection.height = 768;
    EXPECT_EQ(app->ApplyDisplayMode(FALSE), 0);
    EXPECT_TRUE(selection.windowed);
    ASSERT_EQ(app->ApplyDisplayMode(TRUE), 1);
    EXPECT_FALSE(selection.windowed);
    EXPECT_EQ(selection.width, 1024);
    EXPECT_EQ(selection.height, 768);
    // The device went full screen in that mode, and the device requirement
    // follows it.
    C3DDevice& device = app->GetDevice();
    EXPECT_FALSE(device.IsWindowed());
    EXPECT_EQ(device.GetBackBufferDesc().Width, 1024u);
    EXPECT_EQ(device.GetBackBufferDesc().Height, 768u);
    EXPECT_FALSE(GetDeviceRequirement().startWindowed);
    EXPECT_EQ(GetDeviceRequirement().minWidth, 1024u);
    EXPECT_EQ(GetDeviceRequirement().preferredHeight, 768u);
    // And back to a windowed mode.
    platform::SetDesktop(RECT{0, 0, 1280, 1024}, RECT{0, 0, 1280, 984});
    app->RefreshWorkArea();
    selection.windowed = TRUE;
    selection.width = 800;
    selection.height = 600;
    ASSERT_EQ(app->ApplyDisplayMode(FALSE), 1);
    EXPECT_TRUE(device.IsWindowed());
    EXPECT_EQ(device.GetBackBufferDesc().Width, 800u);
    EXPECT_EQ(device.GetBackBufferDesc().Height, 600u);

    // The selection the game gives a profile without "select_device" (full
    // screen, 800 x 600, X8R8G8B8): the full-screen X8R8G8B8 entry of that
    // size, not the window nor the R5G6B5 entry beside it.
    selection.windowed = FALSE;
    selection.format = D3DFMT_X8R8G8B8;
    ASSERT_EQ(app->ApplyDisplayMode(TRUE), 1);
    const CApp3DDeviceInfo& chosen = app->GetDisplayModes()[static_cast<size_t>(app->GetCurrentDisplayModeIndex())];
    EXPECT_FALSE(chosen.windowed);
    EXPECT_EQ(chosen.mode.width, 800u);
    EXPECT_EQ(chosen.mode.height, 600u);
    EXPECT_EQ(chosen.mode.format, D3DFMT_X8R8G8B8);
    EXPECT_FALSE(device.IsWindowed());
    EXPECT_EQ(selection.format, int(D3DFMT_X8R8G8B8));
}

TEST_F(AppTest, LoginProfileIsSavedAndLoadedWithTheSettings)
{
    Start();
    GetLoginProfile().m_dwAccount = 0x1234;
    GetLoginProfile().m_dwWorld = 7;
    GetLoginProfile().m_dwCharacter = 0xABCDEF;
    app->SaveSettings();
    GetLoginProfile().m_dwAccount = 0;
    GetLoginProfile().m_dwWorld = 0;
    GetLoginProfile().m_dwCharacter = 0;
    app->LoadSettings();
    EXPECT_EQ(GetLoginProfile().m_dwAccount, 0x1234u);
    EXPECT_EQ(GetLoginProfile().m_dwWorld, 7u);
    EXPECT_EQ(GetLoginProfile().m_dwCharacter, 0xABCDEFu);
}

TEST_F(AppTest, ResetForLoginResetsTheGameCoreAndTheGmCall)
{
    Start();
    chattest::AddChatRoom(3, CString(u"Aft"));
    app->SetGmCallState(2, 5);
    app->ResetForLogin();
    EXPECT_FALSE(GetChatRoomManager().FindRoomById(3, nullptr));
    EXPECT_EQ(app->GetGmCallState(), CGmCallState::STATE_FAILED);
}

TEST_F(AppTest, ScreenshotRequestOfTheFrameIsTheApplicationsOne)
{
    Start();
    CMainFrame* frame = GetMainFrame();
    frame->RequestScreenshot(0, 1);
    EXPECT_TRUE(app->IsScreenshotRequested());
    EXPECT_TRUE(app->IsHidingInterfaceForScreenshot());
    EXPECT_EQ(app->GetScreenshotOption(2), 1);
    app->ClearScreenshotRequest();
    EXPECT_FALSE(frame->IsScreenshotRequested());
    EXPECT_FALSE(app->IsHidingInterfaceForScreenshot());
    // The screenshot shortcut's sound (1549: bank slot 6, index 13) reaches
    // the effect front: its play record waits in the engine's ring.
    const CVwbSndMan& engine = app->GetSoundService().GetEffects().GetEngine();
    const std::vector<std::uint8_t> before = engine.GetQueued();
    EXPECT_EQ(frame->RunShortcutAction(SHORTCUT_SHOT_NAMEPLATES), 1);
    const std::vector<std::uint8_t> after = engine.GetQueued();
    ASSERT_EQ(after.size(), before.size() + 20);
    const std::vector<std::uint8_t> record(after.end() - 20, after.end() - 12);
    EXPECT_EQ(record, (std::vector<std::uint8_t>{0x80, 0x14, 0x06, 0x00, 0x0D, 0x00, 0x00, 0x00}));
}

TEST_F(AppTest, DeviceStartUpMakesTheResourceManagerWithOneEntryPerType)
{
    Start();
    CResourceManager& resources = app->GetResourceManager();
    EXPECT_EQ(resources.GetTypeCount(), 7u);
    EXPECT_NE(dynamic_cast<CModelDataCreator*>(resources.GetCreator(RESOURCE_MODEL)), nullptr);
    EXPECT_NE(dynamic_cast<CShipEffectPositionCreator*>(resources.GetCreator(RESOURCE_SHIP_EFFECT_POSITION)), nullptr);
    EXPECT_EQ(resources.GetCreator(RESOURCE_TEXTURE), &app->GetTextureCreator(0));
    EXPECT_EQ(resources.GetCreator(RESOURCE_TEXTURE_2), &app->GetTextureCreator(1));
    // A texture id whose bytes are no texture makes nothing; an entry that
    // is no effect data file makes no effect data.
    EXPECT_EQ(app->GetTextureResource(0x05000001), nullptr);
    // An entry that is no effect data file makes no effect data.
    EXPECT_EQ(app->GetEffectDataResource(0x2000000 + 1), nullptr);
    // A model id that no pack index knows gives nothing either.
    EXPECT_EQ(app->GetModelResource(0x05FFFFFF), nullptr);
}

TEST_F(AppTest, EffectDataOfTheGeneratedTreeLoadsThroughTheEffectCreator)
{
    Start();
    EXPECT_NE(dynamic_cast<CEffectDataCreator*>(app->GetResourceManager().GetCreator(RESOURCE_EFFECT)), nullptr);
    for (const auto& [number, version] :
         {std::pair{datagen::kSampleEffect0120, 120u}, std::pair{datagen::kSampleEffect0131, 131u}}) {
        C3DResource* resource = app->GetEffectDataResource(EffectDataId(number));
        ASSERT_NE(resource, nullptr) << number;
        auto* data = static_cast<CEffectData*>(resource->QueryType(CEffectData::GetClassTypeID()));
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->GetVersion(), version);
        EXPECT_EQ(data->GetPartCount(), 2u);
        SEffectPartRecord part;
        EXPECT_TRUE(data->ReadPart(0, &part));
        EXPECT_EQ(part.elements.size(), 2u);
        // Cached: the same resource again.
        C3DResource* again = app->GetEffectDataResource(EffectDataId(number));
        EXPECT_EQ(again, resource);
        again->Release();
        resource->Release();
    }
}

TEST_F(AppTest, MotionsOfTheGeneratedTreeLoadThroughTheMotionCreator)
{
    Start();
    EXPECT_NE(dynamic_cast<CMotionDataCreator*>(app->GetResourceManager().GetCreator(RESOURCE_MOTION)), nullptr);
    const std::pair<std::uint32_t, DWORD> motions[] = {
        {datagen::kMotionIdTod2Poses, MOTION_CONTENT_POSES},
        {datagen::kMotionIdFcvdPoses, MOTION_CONTENT_CHANNELS},
        {datagen::kMotionIdTod2Camera, MOTION_CONTENT_CAMERA},
        {datagen::kMotionIdFcvdCamera, MOTION_CONTENT_CAMERA_CHANNELS},
    };
    for (const auto& [id, content] : motions) {
        C3DResource* resource = app->GetMotionResource(id);
        ASSERT_NE(resource, nullptr) << std::hex << id;
        auto* motion = static_cast<CMotionData*>(resource->QueryType(CMotionData::GetClassTypeID()));
        ASSERT_NE(motion, nullptr);
        EXPECT_EQ(motion->GetContent(), content);
        resource->Release();
    }
    // An entry that is no motion file makes none.
    EXPECT_EQ(app->GetMotionResource(0x000001), nullptr);
}

// The user's documents folder of the client while it lives.
struct DocumentsFolder {
    explicit DocumentsFolder(const std::string& path)
    {
        if (const char* old = std::getenv("XDG_DOCUMENTS_DIR")) saved = old;
        setenv("XDG_DOCUMENTS_DIR", path.c_str(), 1);
    }
    ~DocumentsFolder()
    {
        if (saved)
            setenv("XDG_DOCUMENTS_DIR", saved->c_str(), 1);
        else
            unsetenv("XDG_DOCUMENTS_DIR");
    }
    DocumentsFolder(const DocumentsFolder&) = delete;
    DocumentsFolder& operator=(const DocumentsFolder&) = delete;
    std::optional<std::string> saved;
};

// The client's user folder is the game options' chat log folder under the
// documents folder, created on request; screenshots go to the options'
// screenshot folder beside it.
TEST_F(AppTest, UserFolderIsTheGameOptionsLogFolder)
{
    const std::filesystem::path documents = dir / "documents";
    std::filesystem::create_directories(documents);
    const DocumentsFolder env(documents.string());
    Start();
    CStringA path;
    ASSERT_EQ(app->GetUserFolder(path, TRUE), 1);
    const std::string text = path.GetString();
    EXPECT_NE(text.find("VESK\\Ze Vizuvo Du\\Log"), std::string::npos) << text;
    EXPECT_TRUE(std::filesystem::is_directory(documents / "VESK" / "Ze Vizuvo Du" / "Log"));

    CStringA shots;
    ASSERT_EQ(GetGameOptions().GetUserFolder(CGameOptions::USER_FOLDER_SCREENSHOT, shots, FALSE), 1);
    EXPECT_NE(std::string(shots.GetString()).find("Ze Vizuvo Du\\ScreenShot"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(documents / "VESK" / "Ze Vizuvo Du" / "ScreenShot"));
}

// Shots that an earlier run was cut off in ("<name>.bmp.part") are gone once
// the client has started; finished shots and other files stay.
TEST_F(AppTest, StartUpRemovesHalfWrittenShots)
{
    const std::filesystem::path documents = dir / "documents";
    const std::filesystem::path shots = documents / "VESK" / "Ze Vizuvo Du" / "ScreenShot";
    const DocumentsFolder env(documents.string());
    struct Case {
        const char* name;
        bool stays;
    };
    const Case cases[] = {
        {"Tue Jan  2 100000 2024.bmp.part", false},
        {"Tue Jan  2 100000 2024_1.bmp.part", false},
        {"Tue Jan  2 100000 2024.bmp", true},
        {"notes.part", true},
        {"keep.bmp.part.txt", true},
    };
    for (const Case& c : cases) dir.Write(std::filesystem::relative(shots / c.name, dir.path()).string(), "BM");
    Start();
    for (const Case& c : cases) EXPECT_EQ(std::filesystem::exists(shots / c.name), c.stays) << c.name;
}

// A size message lays the game's windows out for the selected screen and
// puts the frame's shared window settings back to the device selection.
TEST_F(AppTest, SizeMessageReappliesTheWindowSettings)
{
    Start();
    const SDeviceSelection& selection = CRyOnlineApp::GetDeviceSelection();
    ASSERT_NE(selection.width, 0);
    ASSERT_NE(selection.height, 0);
    CGameMainFrame::SetWindowSettings(selection.windowed ? 1 : 0, 320, 200, -1, -1);
    CDxWindowManager::GetInstance().SetScreenSize(320, 200);

    GetMainFrame()->SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(selection.width, selection.height));
    const RECT& rc = CGameMainFrame::GetWindowRectSetting();
    EXPECT_EQ(rc.right - rc.left, selection.width);
    EXPECT_EQ(rc.bottom - rc.top, selection.height);
    EXPECT_EQ(CGameMainFrame::IsFullScreenSetting(), selection.windowed ? FALSE : TRUE);
    EXPECT_EQ(CDxWindowManager::GetInstance().GetScreenWidth(), selection.width);
    EXPECT_EQ(CDxWindowManager::GetInstance().GetScreenHeight(), selection.height);
}

// The main frame opens pages with the desktop's opener; without one the
// client says so in a message box.
TEST_F(AppTest, OpenWithShellUsesTheDesktopOpenerOrSaysThereIsNone)
{
    Start();
    const char* page = "https://example.org/billing?region=3";
    {
        testsupport::ScopedDesktopOpener opener(true);
        EXPECT_EQ(GetMainFrame()->OpenWithShell(page), 1);
        EXPECT_EQ(opener.Opened(1), std::vector<std::string>{page});
        EXPECT_TRUE(Boxes().empty());
    }
    testsupport::ScopedDesktopOpener none(false);
    EXPECT_EQ(GetMainFrame()->OpenWithShell(page), 0);
    EXPECT_EQ(Boxes(),
              std::vector<std::string>{"No program to open web pages was found. Please set up a web browser."});
}

// The windows reach the shell through the game frame's OpenURL.
TEST_F(AppTest, OpenUrlOfTheGameFrameOpensWithTheShell)
{
    Start();
    auto* frame = dynamic_cast<CGameMainFrame*>(AfxGetMainWnd());
    ASSERT_NE(frame, nullptr);
    const char* page = "http://port.test/notice 2";
    {
        testsupport::ScopedDesktopOpener opener(true);
        EXPECT_EQ(frame->OpenURL(page), 1);
        EXPECT_EQ(opener.Opened(1), std::vector<std::string>{page});
    }
    testsupport::ScopedDesktopOpener none(false);
    EXPECT_EQ(frame->OpenURL(page), 0);
    EXPECT_EQ(Boxes(),
              std::vector<std::string>{"No program to open web pages was found. Please set up a web browser."});
}

// The item-kind icons of cannons and cargo goods follow the running
// client's data tables: a cannon's class (1 and 2 have icons of their own),
// goods by their type; an item the tables lack keeps the kind's icon.
TEST_F(AppTest, TheCannonAndGoodsIconsFollowTheirTables)
{
    Start();
    const struct {
        DWORD item;
        int icon;
    } cases[] = {
        {700001, 179},   // the generated Long Gun, class 1
        {700003, 180},   // the Stern Chaser, class 2
        {700002, 174},   // the Culverin, class 0
        {700004, 174},   // the Mortar, a class past the two
        {700099, 174},   // no record
        {1600001, 213},  // Silk, goods type 2
        {1600077, 211},  // no record
    };
    for (const auto& c : cases) EXPECT_EQ(GetItemKindGraphicId(c.item), c.icon) << c.item;
    // The kind names come from the item-kind table.
    EXPECT_EQ(GetItemKindName(700001), CStringW(u"Cannon"));
    EXPECT_TRUE(GetItemKindName(1600001).IsEmpty());
}
