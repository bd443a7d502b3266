// The game core: landmark cells, the reset and unload sequences, the
// character and field object lists with their per-frame detail budget,
// targeting, discovery flags, range values and the start-up load over a
// generated data tree.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core_landmarks.h"
#include "data/clientflags.h"
#include "data/datacontext.h"
#include "data/datapath.h"
#include "data/gamecore.h"
#include "data/mempack.h"
#include "datagen.h"
#include "heap_watch.h"
#include "text_tables.h"
#include "test_support.h"

namespace {

// What the rest of the client would do for the game core, written down: the
// host's answers, and a step registered at every place of the reset and
// unload sequences.
class RecordingHost : public IGameCoreHost {
public:
    // Registers one probe at every step place, in enum order. The probes capture this, so the host
    // must stay alive and at the same address for as long as the core can run Reset or Unload.
    // With a null core the host only answers questions and registers nothing.
    explicit RecordingHost(CGameCore* core = nullptr) : core(core)
    {
        if (!core) return;
        // place is declared inside the loop and captured by value, so each probe reports its own
        // place and not the last one.
        for (int i = 0; i < GAME_CORE_STEP_PLACES; ++i) {
            const auto place = static_cast<EGameCoreStep>(i);
            core->RegisterResetStep(place, [this, place] { return RunStep(place); });
        }
    }

    // Records the step and then calls onStep, so a callback can look at the core as it is in the
    // middle of the sequence. Only the ChatLineBufferReset probe can answer FALSE, through
    // chatBufferOk; the others report success.
    BOOL RunStep(EGameCoreStep step)
    {
        steps.push_back(step);
        if (onStep) onStep(step);
        return step == EGameCoreStep::ChatLineBufferReset ? chatBufferOk : TRUE;
    }
    // The returned areaKind becomes the core's current area kind, which is how the tests choose
    // between land and sea. The field id is kept so that a test can check which field was asked
    // for.
    int EnterArea(int fieldId) override
    {
        enteredField = fieldId;
        return areaKind;
    }
    void PlayAreaBgm(BOOL battle) override { bgmCalls.push_back(battle); }
    BOOL LoadMapData() override { return mapOk; }
    BOOL LoadItemData() override { return itemOk; }
    BOOL IsSeaBattleActive() override { return battle; }
    BOOL IsSeaBattleParticipant(int id) override
    {
        for (int p : participants)
            if (p == id) return TRUE;
        return FALSE;
    }
    // 1234 differs from every range the tests configure, so an expectation of 1234 proves that the
    // value came from the host and not from the client flags.
    float GetSeaBattleRange() override { return 1234.0f; }
    BOOL IsCommandSceneCurrent() override { return sceneCurrent; }
    BOOL IsPlayerHeld() override { return held; }
    BOOL HasMainScene() override { return mainScene; }
    void SceneRemoveObject(int id) override { scene.push_back("remove " + std::to_string(id)); }
    void SceneAddObject(CCoreCharacter* c) override { scene.push_back("add " + std::to_string(c->GetId())); }
    void SceneTableRemove(int id) override { scene.push_back("table-remove " + std::to_string(id)); }
    void SceneTableInsert(CCoreCharacter* c) override { scene.push_back("table-insert " + std::to_string(c->GetId())); }
    LONG DirectionToAngle(const float*) override { return direction; }
    // TRUE means that the detail was served from the cache, after which the core sends no request
    // for that object. Only ids listed in cached are served, and they are noted in dispatched.
    BOOL DispatchCachedFieldObject(int id) override
    {
        for (int c : cached)
            if (c == id) {
                dispatched.push_back(id);
                return TRUE;
            }
        return FALSE;
    }

    CGameCore* core;
    std::vector<EGameCoreStep> steps;
    std::function<void(EGameCoreStep)> onStep;
    // The defaults let everything succeed, so a test changes only the answer it is about.
    BOOL chatBufferOk = TRUE, mapOk = TRUE, itemOk = TRUE;
    BOOL battle = FALSE, sceneCurrent = TRUE, held = FALSE, mainScene = FALSE;
    std::vector<int> participants, cached, dispatched;
    std::vector<BOOL> bgmCalls;
    std::vector<std::string> scene;
    int areaKind = 1, enteredField = 0;
    LONG direction = 0;
};

// The socket's side of the detail requests: every request in order as
// "id/subtype" ("14/2:id" for field objects); refuse lists what it refuses.
class RecordingRequester : public IDetailRequester {
public:
    // Writes the request as "id/subtype" with subtype 40 + kind, so kind 3 for id 7 becomes
    // "7/43". The entry is stored before the refuse list is searched, so refused attempts also
    // show up in sent.
    BOOL SendCharaDetailRequest(int kind, int id) override
    {
        const std::string r = std::to_string(id) + "/" + std::to_string(40 + kind);
        sent.push_back(r);
        for (const std::string& x : refuse)
            if (x == r) return FALSE;
        return TRUE;
    }
    // Like the character request, this records the attempt first, so an object that is refused
    // once and then retried appears twice in sent.
    BOOL SendFieldObjectDetailRequest(int id) override
    {
        sent.push_back("14/2:" + std::to_string(id));
        return !refuseObjects;
    }
    std::vector<std::string> sent;
    // Entries use the same "id/subtype" text as sent and must match it exactly, for example
    // "100/42".
    std::vector<std::string> refuse;
    BOOL refuseObjects = FALSE;
};

using Strings = std::vector<std::string>;

// A character that remembers that it was ended and deleted.
struct Tracked : CCoreCharacter {
    explicit Tracked(int id) : CCoreCharacter(id) {}
    ~Tracked() override { ++deleted; }
    void OnEnd() override { ++ended; }
    void ReleaseLandModel() override { log += "land "; }
    void ReleaseShipModel() override { log += "ship "; }
    void ReleaseScenePlacement() override { log += "place "; }
    // The counters are static because the object is gone by the time a test reads them. They are
    // shared by all Tracked objects, so a test sets them to zero just before the removal it
    // measures.
    static int ended, deleted;
    std::string log;
};
int Tracked::ended = 0;
int Tracked::deleted = 0;

// Members are built in declaration order: core exists when host registers its probes on it, and
// requests exists when the constructor body passes it on. Keep core ahead of host when adding
// members.
class GameCoreTest : public ::testing::Test {
protected:
    GameCoreTest() : host(&core)
    {
        core.SetHost(&host);
        core.SetDetailRequester(&requests);
        // Id 100 stands for the player's own character throughout these tests; other ids are other
        // characters.
        core.GetMyCharacter()->SetId(100);
    }

    // The core learns the area kind from the host's answer during EnterField, so the answer has to
    // be set before the call.
    void EnterArea(int kind)
    {
        host.areaKind = kind;
        core.EnterField();
    }

    CDataContext context;
    CGameCore core;
    RecordingHost host;
    RecordingRequester requests;
};

// The cell index is the coordinate divided by 2560000, truncated toward zero; the x cell fills the
// low 16 bits of the key and the z cell the high 16. For x = -2560001 the index is -1 (0xFFFF)
// with remainder -1, and z = -5120000 gives -2 (0xFFFE) with remainder 0, hence 0xFFFEFFFF.
TEST(GameCoreLandmarks, CellKeysTruncateTowardZero)
{
    struct Case {
        LONG x, z;
        DWORD key;
        LONG cellX, cellZ;
    };
    // Because of the truncation, -1 and 2559999 share cell 0, so that cell spans both sides of the
    // origin and a remainder can be negative.
    const Case cases[] = {
        {-1, 0, 0x00000000, -1, 0},
        {0, -1, 0x00000000, 0, -1},
        {2559999, 2559999, 0x00000000, 2559999, 2559999},
        {2560000, 0, 0x00000001, 0, 0},
        {0, 2560000 * 3 + 5, 0x00030000, 0, 5},
        {-2560000, 0, 0x0000FFFF, 0, 0},
        {-2560001, -5120000, 0xFFFEFFFF, -1, 0},
    };
    for (const Case& c : cases) {
        CLandMarkMap map;
        map.Add(9, 1, 0, c.x, c.z);
        EXPECT_EQ(CLandMarkMap::GetCellKey(c.x, c.z), c.key) << c.x << "," << c.z;
        const CLandMarkList* list = map.Lookup(c.key);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->size(), 1u);
        EXPECT_EQ((*list)[0].m_nCellX, c.cellX);
        EXPECT_EQ((*list)[0].m_nCellZ, c.cellZ);
        EXPECT_EQ((*list)[0].m_nA, 9);
    }
}

TEST(GameCoreLandmarks, LoadAppendsInFileOrderAndRejectsShortData)
{
    // The first two points truncate to cell (0, 0), since -1 / 2560000 is 0, while x = 2560000
    // opens cell 1. Three records therefore make two cells, and cell 0 keeps its two points in the
    // order they were written.
    const auto bytes = datagen::MakeLandmarkContent({{1, 1, 0, 10, 10}, {2, 6, 5, -1, 7}, {3, 1, 0, 2560000, 0}});
    CMemPack pack(bytes.data(), static_cast<DWORD>(bytes.size()));
    CLandMarkMap map;
    ASSERT_TRUE(map.Load(pack));
    EXPECT_EQ(map.GetCellCount(), 2);
    const CLandMarkList* zero = map.Lookup(0);
    ASSERT_NE(zero, nullptr);
    ASSERT_EQ(zero->size(), 2u);
    EXPECT_EQ((*zero)[0].m_nA, 1);
    EXPECT_EQ((*zero)[1].m_nA, 2);

    // A count of zero is valid content: Load succeeds and the map stays empty, unlike the short
    // data below.
    const auto empty = datagen::MakeLandmarkContent({});
    CMemPack emptyPack(empty.data(), static_cast<DWORD>(empty.size()));
    CLandMarkMap none;
    EXPECT_TRUE(none.Load(emptyPack));
    EXPECT_EQ(none.GetPointCount(), 0);

    // A count beyond the data, and a record cut short.
    const auto big = datagen::MakeLandmarkContent({{1, 1, 0, 10, 10}}, 0x10000000u);
    CMemPack bigPack(big.data(), static_cast<DWORD>(big.size()));
    CLandMarkMap rejected;
    EXPECT_FALSE(rejected.Load(bigPack));
    // The rejected load leaves no points behind, so a caller does not see a partly filled map
    // here.
    EXPECT_EQ(rejected.GetPointCount(), 0);
    auto cut = datagen::MakeLandmarkContent({{1, 1, 0, 10, 10}});
    // One missing byte is enough to leave the only record incomplete, and Load has to refuse it.
    cut.pop_back();
    CMemPack cutPack(cut.data(), static_cast<DWORD>(cut.size()));
    EXPECT_FALSE(CLandMarkMap().Load(cutPack));
}

// Checks both the order of the reset steps and what the core has already cleared by itself between
// them. The second part matters because a step may read core state, so moving a clear across a
// step changes what that step sees.
TEST_F(GameCoreTest, ResetRunsInOrder)
{
    using S = EGameCoreStep;
    CCoreCharacter* own = core.GetMyCharacter();
    own->AddStateFlags(CHARA_STATE_LOADED);
    own->m_byCoreFlag = 5;
    core.SetNextFieldId(12);
    // One steady frame and one discovery flag give the probes a nonzero value to watch disappear.
    core.CountSteadyFrame(TRUE);
    core.SetDiscoveryFlag(1, TRUE);
    GetClientFlags().SetFlags(0x400);

    // What each step finds already done.
    std::vector<std::string> seen;
    // The probes bracket each clear. The own character and next field are cleared before the first
    // step, the steady count between LandBattleTargetReset and FunctionKeysClear, and the
    // discovery flags between FunctionKeysClear and ChatWindowReset.
    host.onStep = [&](S step) {
        if (step == S::PartyRemoveAll)
            seen.push_back("own " + std::to_string(own->GetStateFlags()) + " flag " +
                           std::to_string(own->m_byCoreFlag) + " next " + std::to_string(core.GetNextFieldId()));
        if (step == S::LandBattleTargetReset) seen.push_back("steady " + std::to_string(core.GetSteadyFrames()));
        if (step == S::FunctionKeysClear)
            seen.push_back("steady " + std::to_string(core.GetSteadyFrames()) + " discovery " +
                           std::to_string(core.IsDiscoveryFlagSet(1)));
        if (step == S::ChatWindowReset) seen.push_back("discovery " + std::to_string(core.IsDiscoveryFlagSet(1)));
        if (step == S::DrinkWindowWordsClear) seen.push_back("options " + std::to_string(GetClientFlags().GetFlags()));
    };
    EXPECT_TRUE(core.Reset());

    const std::vector<S> expected = {
        S::PartyRemoveAll,
        S::SeaBattleClear,
        S::SeaBattleLogClear,
        S::LandBattleReset,
        S::CardGameReset,
        S::CompanyReset,
        S::CompanyMemberReset,
        S::CompanyApplyReset,
        S::FriendReset,
        S::IgnoreListReset,
        S::QuestOutlineReset,
        S::SkillMapRemoveAll,
        S::CharaCachesRemoveAll,
        S::ObjectCacheRemoveAll,
        S::ChatRoomsReset,
        S::DiscoveriesReset,
        S::RecipesRemoveAll,
        S::MailStoreReset,
        S::ChatLinesRelease,
        S::CommandControllerReset,
        S::SeaBattleTargetReset,
        S::LandBattleTargetReset,
        S::FunctionKeysClear,
        S::ChatWindowReset,
        S::LatencyMonitorReset,
        S::LandBattleClearFormation,
        S::LandBattleDelayCommandsClear,
        S::ChatLineBufferReset,
        S::CardGameClearHands,
        S::DrinkWindowWordsClear,
    };
    EXPECT_EQ(host.steps, expected);
    EXPECT_EQ(seen,
              (Strings{"own 0 flag 0 next -1", "steady 1", "steady 0 discovery 1", "discovery 0", "options 1024"}));
    // The flags still read 0x400 (1024) during the last step and 3 after Reset returns, so their
    // default is put back only once all the steps have run.
    EXPECT_EQ(GetClientFlags().GetFlags(), 3u);
}

TEST_F(GameCoreTest, ResetStopsWhenTheChatBufferCannotBeAllocated)
{
    GetClientFlags().SetFlags(0x400);
    host.chatBufferOk = FALSE;
    // A FALSE from the chat buffer step ends Reset at once: nothing is recorded after it, and the
    // client flags keep 0x400 because their reset comes later.
    EXPECT_FALSE(core.Reset());
    EXPECT_EQ(host.steps.back(), EGameCoreStep::ChatLineBufferReset);
    EXPECT_EQ(GetClientFlags().GetFlags(), 0x400u);
}

TEST(GameCoreSteps, StepsOfOnePlaceRunInTheirOrderAndOnlyTheChatBufferStopsTheReset)
{
    CDataContext context;
    CGameCore core;
    std::vector<std::string> ran;
    // Builds a step that logs its name and gives a fixed answer. name and answer are parameters of
    // this lambda and must be copied into the returned one; ran outlives the steps and is captured
    // by reference.
    const auto step = [&](const char* name, BOOL answer) {
        return [&ran, name, answer] {
            ran.push_back(name);
            return answer;
        };
    };
    core.RegisterResetStep(EGameCoreStep::ChatRoomsReset, step("rooms", TRUE));
    core.RegisterResetStep(EGameCoreStep::PartyRemoveAll, step("party", FALSE));  // ignored answer
    core.RegisterResetStep(EGameCoreStep::ChatRoomsReset, step("rooms again", TRUE));
    core.RegisterResetStep(EGameCoreStep::ChatLineBufferReset, step("buffer", FALSE));
    core.RegisterResetStep(EGameCoreStep::DrinkWindowWordsClear, step("drink", TRUE));
    GetClientFlags().SetFlags(0x400);
    EXPECT_FALSE(core.Reset());
    // The steps run by place, not in the order they were registered: "party" comes first although
    // "rooms" was registered earlier. Two steps at one place keep their registration order.
    // "drink" is absent because the buffer step stopped the sequence.
    EXPECT_EQ(ran, (Strings{"party", "rooms", "rooms again", "buffer"}));
    EXPECT_EQ(GetClientFlags().GetFlags(), 0x400u);

    // Withdrawn, the buffer no longer stops it; unload runs only its places.
    ran.clear();
    core.ClearResetSteps(EGameCoreStep::ChatLineBufferReset);
    EXPECT_TRUE(core.Reset());
    EXPECT_EQ(ran, (Strings{"party", "rooms", "rooms again", "drink"}));
    ran.clear();
    core.Unload();
    // The drink step is still registered, but its place is not part of the unload sequence, so it
    // does not run.
    EXPECT_EQ(ran, (Strings{"party", "rooms", "rooms again"}));
}

// A holder's steps stay on the list while its hold lives: a core made on a
// list outside it runs them, they leave with the hold, a copy of a hold
// holds nothing, and a hold outlives its list safely.
TEST(GameCoreSteps, AHoldsStepsLeaveWithItAndAListThatEndsFirstIsForgotten)
{
    CDataContext context;
    CGameCoreSteps steps;
    // The list is passed in from outside and declared before the core, so it outlives the core
    // that runs it.
    CGameCore core(nullptr, nullptr, nullptr, &steps);
    std::vector<std::string> ran;
    const auto step = [&ran](const char* name) {
        return [&ran, name] {
            ran.push_back(name);
            return TRUE;
        };
    };
    // Held through a pointer so that the test can end this hold while the list and the other holds
    // live on.
    auto party = std::make_unique<CGameCoreStepHold>();
    party->Add(steps, EGameCoreStep::PartyRemoveAll, step("party"));
    CGameCoreStepHold chat;
    chat.Add(steps, EGameCoreStep::ChatRoomsReset, step("rooms"));
    chat.Add(steps, EGameCoreStep::ChatLinesRelease, step("lines"));
    // Registered straight on the list without a hold, so this step stays after the party hold has
    // gone and shows that only the hold's own step is removed.
    steps.Register(EGameCoreStep::PartyRemoveAll, step("party probe"));
    EXPECT_EQ(&core.GetResetSteps(), &steps);
    EXPECT_TRUE(core.Reset());
    EXPECT_EQ(ran, (Strings{"party", "party probe", "rooms", "lines"}));

    const CGameCoreStepHold copy(chat);
    // A copy has no list. If it shared the original's registrations, its end would take away steps
    // that chat still holds.
    EXPECT_EQ(copy.GetSteps(), nullptr);
    party.reset();
    ran.clear();
    EXPECT_TRUE(core.Reset());
    EXPECT_EQ(ran, (Strings{"party probe", "rooms", "lines"}));
    EXPECT_EQ(steps.Count(EGameCoreStep::PartyRemoveAll), 1);

    // A hold registered on a list that ends before it forgets the list.
    CGameCoreStepHold late;
    {
        CGameCoreSteps shortLived;
        late.Add(shortLived, EGameCoreStep::MailStoreReset, step("mail"));
        // Inside the block the hold is tied to the list; when the block ends the list is destroyed
        // first and the hold must drop its pointer to it.
        EXPECT_EQ(late.GetSteps(), &shortLived);
    }
    EXPECT_EQ(late.GetSteps(), nullptr);
    // Releasing after the list has ended has nothing to withdraw and must not reach into the
    // destroyed list. The destructor of late meets the same state.
    late.Release();
}

TEST_F(GameCoreTest, UnloadClearsTheMapListsAndTheChatWindowLast)
{
    using S = EGameCoreStep;
    core.Unload();
    // Follows the order of Reset up to ChatLinesRelease, with MapClearLists added after
    // SkillMapRemoveAll. From there it goes straight to ChatWindowReset and ends with
    // ItemDataRemoveAll, leaving out the controller, target, function key and battle command steps
    // that Reset has.
    const std::vector<S> expected = {
        S::PartyRemoveAll,   S::SeaBattleClear,       S::SeaBattleLogClear,    S::LandBattleReset,
        S::CardGameReset,    S::CompanyReset,         S::CompanyMemberReset,   S::CompanyApplyReset,
        S::FriendReset,      S::IgnoreListReset,      S::QuestOutlineReset,    S::SkillMapRemoveAll,
        S::MapClearLists,    S::CharaCachesRemoveAll, S::ObjectCacheRemoveAll, S::ChatRoomsReset,
        S::DiscoveriesReset, S::RecipesRemoveAll,     S::MailStoreReset,       S::ChatLinesRelease,
        S::ChatWindowReset,  S::ItemDataRemoveAll,
    };
    EXPECT_EQ(host.steps, expected);
}

// Adding the own character does not wait for the per-frame walk: its four requests go out during
// AddCharacter. A successful send sets the kind's requested bit, 0x10000 << (kind - 1), so kind 5
// gives 0x100000. A refused one keeps the needed bit, 0x100 << (kind - 1), so kind 2 leaves 0x200.
TEST_F(GameCoreTest, OwnCharacterSendsItsDetailRequestsAtOnce)
{
    struct Case {
        int areaKind;
        Strings refuse;
        Strings sent;
        DWORD stateAfter;
    };
    const Case cases[] = {
        // On land: base, action, character outline, status.
        {1, {}, {"100/41", "100/42", "100/43", "100/45"}, 0x10000 | 0x20000 | 0x40000 | 0x100000},
        // At sea and in port: ship outline and full status instead.
        {0, {}, {"100/41", "100/42", "100/44", "100/46"}, 0x10000 | 0x20000 | 0x80000 | 0x200000},
        {7, {}, {"100/41", "100/42", "100/44", "100/46"}, 0x10000 | 0x20000 | 0x80000 | 0x200000},
        // A refused send leaves its kind needed, to be tried on a later frame.
        {1, {"100/42"}, {"100/41", "100/42", "100/43", "100/45"}, 0x10000 | 0x200 | 0x40000 | 0x100000},
    };
    for (const Case& c : cases) {
        // A new core for each case starts with clean state flags. Only the requester is shared, so
        // its list is cleared after EnterField and before the call under test.
        CGameCore fresh;
        RecordingHost h(&fresh);
        fresh.SetHost(&h);
        fresh.SetDetailRequester(&requests);
        fresh.GetMyCharacter()->SetId(100);
        h.areaKind = c.areaKind;
        fresh.EnterField();
        requests.sent.clear();
        requests.refuse = c.refuse;
        fresh.AddCharacter(100);
        EXPECT_EQ(requests.sent, c.sent) << c.areaKind;
        EXPECT_EQ(fresh.GetMyCharacter()->GetStateFlags(), c.stateAfter) << c.areaKind;
        // The list entry is the core's own character object itself, not a second object with the
        // same id. That is why the removal below may end it but must not delete it.
        EXPECT_EQ(fresh.FindCharacter(100), fresh.GetMyCharacter());
        fresh.RemoveCharacter(100);  // the own character is ended but not deleted
        EXPECT_EQ(fresh.FindCharacter(100), nullptr);
        EXPECT_EQ(fresh.GetMyCharacter()->GetId(), 100);
    }
    // Another character is only entered; the budget asks for its details.
    requests.sent.clear();
    core.AddCharacter(7);
    EXPECT_NE(core.FindCharacter(7), nullptr);
    EXPECT_TRUE(requests.sent.empty());
}

// Field objects are walked in ascending id order and come before the characters. Character 7 waits
// from the start, yet it is not asked for until the object list is empty.
TEST_F(GameCoreTest, BudgetOfZeroStillServesOne)
{
    for (int id : {30, 10, 20}) core.FindOrCreateFieldObject(id)->SetFlags(FIELDOBJ_ACTIVE);
    core.FindOrCreateFieldObject(5);  // not active: costs nothing
    core.AddCharacter(7);
    core.FindCharacter(7)->MarkDetailNeeded(1);

    // With budget 0 the walk still looks at one object and then stops, even when that object needs
    // nothing. Here that is the inactive 5, so neither 10 nor character 7 gets a turn.
    core.RequestPendingDetails(0);
    EXPECT_EQ(requests.sent, Strings{});  // the first in map order is the inactive 5
    // Now 5 is active but already has its detail. It still uses up the single look that budget 0
    // allows, so again nothing is sent.
    core.FindFieldObject(5)->SetFlags(FIELDOBJ_ACTIVE | FIELDOBJ_DETAIL_RECEIVED);
    core.RequestPendingDetails(0);
    EXPECT_EQ(requests.sent, Strings{});
    core.ClearFieldObjects();
    // Without object 5 the lowest id is 10, so the order in which the objects are created here
    // does not matter.
    for (int id : {30, 10, 20}) core.FindOrCreateFieldObject(id)->SetFlags(FIELDOBJ_ACTIVE);

    core.RequestPendingDetails(0);
    EXPECT_EQ(requests.sent, Strings{"14/2:10"});
    EXPECT_EQ(core.FindFieldObject(10)->GetFlags(), FIELDOBJ_ACTIVE | FIELDOBJ_DETAIL_REQUESTED);

    // A cached detail costs nothing, so the walk goes on to the next object.
    host.cached = {20};
    // Object 10 is already requested and is passed over, 20 is answered from the cache without a
    // send, and 30 gets the request.
    core.RequestPendingDetails(2);
    EXPECT_EQ(host.dispatched, std::vector<int>{20});
    EXPECT_EQ(requests.sent, (Strings{"14/2:10", "14/2:30"}));

    // No field objects left to serve: one character step even with budget 0.
    core.ClearFieldObjects();
    requests.sent.clear();
    // Two characters are waiting so that the result shows that only one of them is served when the
    // budget is 0.
    core.AddCharacter(8);
    core.FindCharacter(8)->MarkDetailNeeded(1);
    core.RequestPendingDetails(0);
    EXPECT_EQ(requests.sent, Strings{"7/41"});
}

TEST_F(GameCoreTest, RefusedFieldObjectRequestIsTriedAgain)
{
    core.FindOrCreateFieldObject(3)->SetFlags(FIELDOBJ_ACTIVE);
    requests.refuseObjects = TRUE;
    core.RequestPendingDetails(10);
    // The requested flag is set only after a successful send. Setting it on a refusal would make
    // later walks pass the object over, and its detail would never arrive.
    EXPECT_EQ(core.FindFieldObject(3)->GetFlags(), FIELDOBJ_ACTIVE);
    requests.refuseObjects = FALSE;
    core.RequestPendingDetails(10);
    EXPECT_EQ(requests.sent, (Strings{"14/2:3", "14/2:3"}));
    EXPECT_EQ(core.FindFieldObject(3)->GetFlags(), FIELDOBJ_ACTIVE | FIELDOBJ_DETAIL_REQUESTED);
}

// The own character goes first, then those with kind 1 pending, then kind 2, then the rest by
// distance from the own character. A pending kind outweighs distance: 4 stands 5000 away with kind
// 1 and still precedes 3, which stands on the same spot as the own character.
TEST_F(GameCoreTest, CharactersAreServedByPriority)
{
    // Own character at the origin, loaded; others at growing distances.
    CCoreCharacter* own = core.GetMyCharacter();
    // The own character is put on the list and marked as loaded, since without the loaded state
    // the walk would hold back the characters that are not urgent.
    core.FindOrCreateCharacter(100);
    own->AddStateFlags(CHARA_STATE_LOADED);
    struct Placed {
        int id;
        float x, z;
        int pendingKind;
    };
    const Placed placed[] = {
        {1, 300, 0, 3},      // far
        {2, 10, 10, 3},      // near
        {3, 0, 0, 2},        // kind 2 pending
        {4, 5000, 0, 1},     // kind 1 pending, far away
        {5, 1e9f, 1e9f, 3},  // beyond the 32-bit priority: still served, last
        {6, 50, 0, 0},       // nothing pending: costs nothing
    };
    for (const Placed& p : placed) {
        CCoreCharacter* c = core.FindOrCreateCharacter(p.id);
        c->m_vPosition[0] = p.x;
        c->m_vPosition[2] = p.z;
        if (p.pendingKind) c->MarkDetailNeeded(p.pendingKind);
    }
    own->MarkDetailNeeded(5);
    core.RequestPendingDetails(1000);
    // Among the kind 3 characters, 2 is about 14 away and 1 is 300 away, so 2 goes first. 5 has a
    // distance too large for the priority range and must end up last instead of wrapping round to
    // the front. 6 has nothing pending and does not appear.
    EXPECT_EQ(requests.sent, (Strings{"100/45", "4/41", "3/42", "2/43", "1/43", "5/43"}));

    // With a budget: own (4) + kind 1 (1) reach 5, then stop.
    requests.sent.clear();
    // The first walk turned the needed marks into requested ones, so they are set again to make
    // the same characters eligible.
    own->MarkDetailNeeded(5);
    for (const Placed& p : placed)
        if (p.pendingKind) core.FindCharacter(p.id)->MarkDetailNeeded(p.pendingKind);
    core.RequestPendingDetails(5);
    // The own character costs 4 and kind 1 costs 1. The budget of 5 is then used up, so the kind 2
    // request of character 3 is not sent in this walk.
    EXPECT_EQ(requests.sent, (Strings{"100/45", "4/41"}));
}

TEST_F(GameCoreTest, EqualPrioritiesAreServedInListOrderAndASteadyWalkAsksNothingFromTheHeap)
{
    CCoreCharacter* own = core.GetMyCharacter();
    core.FindOrCreateCharacter(100);
    own->AddStateFlags(CHARA_STATE_LOADED);
    // An object that already has its detail makes the object part of the walk run too, without
    // sending anything.
    core.FindOrCreateFieldObject(3)->SetFlags(FIELDOBJ_ACTIVE | FIELDOBJ_DETAIL_RECEIVED);
    // Forty characters 30 away on either side of the own one: one distance,
    // so one priority for all; the odd ones wait for a detail.
    for (int id = 1; id <= 40; ++id) {
        CCoreCharacter* c = core.FindOrCreateCharacter(id);
        // Every third id stands at -30 and the others at +30. The distance is the same on both
        // sides, so only the order of the list can decide who comes first.
        c->m_vPosition[0] = id % 3 ? 30.0f : -30.0f;
        c->m_vPosition[2] = 0.0f;
    }
    Strings expected;
    for (int id = 1; id <= 40; id += 2) {
        core.FindCharacter(id)->MarkDetailNeeded(3);
        expected.push_back(std::to_string(id) + "/43");
    }
    // This walk sends the twenty requests and gives the core a chance to set up any storage it
    // keeps. The allocation count below starts only afterwards.
    core.RequestPendingDetails(1000);
    EXPECT_EQ(requests.sent, expected);

    // Nothing pending any more: the walk ranks everyone again and again.
    requests.sent.clear();
    // Without the hooks a count of zero would prove nothing, so the test is skipped instead of
    // passing.
    if (!testheap::HeapWatch::Available()) GTEST_SKIP() << "no allocator hooks in this build";
    long long asked = 0;
    {
        const testheap::HeapWatch watch;
        for (int i = 0; i < 5; ++i) core.RequestPendingDetails(1000);
        // The count is read while the watch is alive and compared after the block, so allocations
        // made by the checks themselves are not counted.
        asked = watch.Allocations();
    }
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(requests.sent, Strings{});
}

TEST_F(GameCoreTest, BeforeTheOwnCharacterLoadsOnlyUrgentOnesAreServed)
{
    // The own character is on the list but lacks the loaded state, which is what holds back
    // character 7.
    core.FindOrCreateCharacter(100);
    host.battle = TRUE;
    host.participants = {9};
    for (int id : {7, 8, 9}) core.FindOrCreateCharacter(id)->MarkDetailNeeded(3);
    // Character 8 now waits for kinds 2 and 3, and the walk sends only its kind 2 request: one
    // request for a character in one walk, the lower kind first. The battle participant 9 still
    // goes before it.
    core.FindCharacter(8)->MarkDetailNeeded(2);
    core.RequestPendingDetails(1000);
    // 9 takes part in the battle, 8 has kind 2 pending; 7 waits.
    EXPECT_EQ(requests.sent, (Strings{"9/43", "8/42"}));

    // A single character is not ranked: it is served even so.
    CGameCore single;
    RecordingHost h(&single);
    single.SetHost(&h);
    single.SetDetailRequester(&requests);
    single.GetMyCharacter()->SetId(100);
    // The own character was never put on this core's list, so 7 is the only entry. It has the same
    // pending kind as the 7 held back above, but here it is served.
    single.FindOrCreateCharacter(7)->MarkDetailNeeded(3);
    requests.sent.clear();
    single.RequestPendingDetails(1000);
    EXPECT_EQ(requests.sent, Strings{"7/43"});
}

// Hiding takes a character out of the scene and releases its models, but its object and list entry
// stay, so pointers to it remain valid. Removing it, at the end, is what ends and deletes it.
TEST_F(GameCoreTest, HidingKeepsTheEntry)
{
    host.mainScene = TRUE;
    host.direction = 45;
    core.SetCharacterFactory([](int id) -> CCoreCharacter* { return new Tracked(id); });
    EnterArea(0);
    CCoreCharacter* c = core.FindOrCreateCharacter(7);
    c->AddStateFlags(CHARA_STATE_ACTIVE | CHARA_STATE_LOADED | CHARA_STATE_AT_SEA);
    // All six kinds are pending, and kind 3 is then moved from needed to requested, so the check
    // after the hide covers both sorts of bits.
    for (int kind = 1; kind <= 6; ++kind) c->MarkDetailNeeded(kind);
    c->SetStateFlags(CharaDetailRequestedBit(3), CharaDetailNeededBit(3));
    c->m_vPosition[0] = 12;
    c->m_vPosition[2] = 34;
    c->m_fSpeed = 5;

    core.HideCharacter(7);
    ASSERT_EQ(core.FindCharacter(7), c);
    // The active state and needs 1, 5 and 6 survive. Loaded, at sea, needs 2 and 4 and the open
    // request for kind 3 are dropped.
    EXPECT_EQ(c->GetStateFlags(),
              CHARA_STATE_ACTIVE | CharaDetailNeededBit(1) | CharaDetailNeededBit(5) | CharaDetailNeededBit(6));
    EXPECT_TRUE(c->m_bMoveTargetSet);
    // The move target is set to the place where the character stood and its speed to zero, so it
    // does not drift on from there while hidden.
    EXPECT_EQ(c->m_vMoveTarget[0], 12.0f);
    EXPECT_EQ(c->m_vMoveTarget[2], 34.0f);
    // The host's answer of 45 times -0.034906585 is about -1.5708, a negative quarter turn in
    // radians.
    EXPECT_FLOAT_EQ(c->m_fMoveTargetAngle, 45 * -0.034906585f);
    EXPECT_EQ(c->m_fSpeed, 0.0f);
    EXPECT_EQ(static_cast<Tracked*>(c)->log, "land ship place ");
    EXPECT_EQ(host.scene, (Strings{"remove 7", "table-remove 7"}));

    // Hiding an absent id, removing an absent id: nothing happens.
    core.HideCharacter(99);
    Tracked::ended = Tracked::deleted = 0;
    // The return value tells whether an entry was removed: 0 for an absent id, and 1 for character
    // 7 below.
    EXPECT_EQ(core.RemoveCharacter(99), 0);
    EXPECT_EQ(Tracked::ended, 0);
    // This deletes the object behind c, so c and its log must not be read after this line.
    EXPECT_EQ(core.RemoveCharacter(7), 1);
    EXPECT_EQ(Tracked::ended, 1);
    EXPECT_EQ(Tracked::deleted, 1);
    EXPECT_EQ(core.FindCharacter(7), nullptr);
}

TEST_F(GameCoreTest, RefreshAndActiveCharacters)
{
    EnterArea(1);
    core.RefreshCharacter(100);  // the own character is left alone
    EXPECT_EQ(core.FindCharacter(100), nullptr);

    // Refreshing an unknown id creates its entry and marks kinds 1 and 2 as needed. It does not
    // make the character active or loaded.
    core.RefreshCharacter(7);
    CCoreCharacter* c = core.FindCharacter(7);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetStateFlags(), CharaDetailNeededBit(1) | CharaDetailNeededBit(2));

    core.AddActiveCharacter(8);
    CCoreCharacter* active = core.FindCharacter(8);
    ASSERT_NE(active, nullptr);
    // An active character is entered as already loaded, and in this land area only its outline,
    // kind 3, is still needed.
    EXPECT_EQ(active->GetStateFlags(), CHARA_STATE_ACTIVE | CHARA_STATE_LOADED | CharaDetailNeededBit(3));
    core.RefreshCharacter(8);  // active: kind 1 is not asked again
    EXPECT_EQ(active->GetStateFlags(),
              CHARA_STATE_ACTIVE | CHARA_STATE_LOADED | CharaDetailNeededBit(3) | CharaDetailNeededBit(2));

    core.AddActiveCharacter(8);  // already there: nothing
    EXPECT_EQ(core.FindCharacter(8), active);
    EnterArea(6);
    // In area kind 6, which is at sea, the detail for the place is the ship outline, kind 4; on
    // land the character above was marked for kind 3.
    core.MarkPlaceDetailNeeded(8);
    EXPECT_TRUE(active->IsDetailNeeded(4));
}

TEST_F(GameCoreTest, RebuildsGoThroughTheScene)
{
    CCoreCharacter* c = core.FindOrCreateCharacter(7);
    // With no main scene there is nothing to rebuild, which counts as success and makes no scene
    // calls.
    EXPECT_TRUE(core.RebuildLandModel(c));
    EXPECT_TRUE(host.scene.empty());  // no main scene
    host.mainScene = TRUE;
    EXPECT_TRUE(core.RebuildLandModel(c));
    EXPECT_TRUE(core.RebuildShipModel(c));
    EXPECT_TRUE(core.RebuildSceneObject(c));
    // A null character is accepted too: it returns TRUE and adds nothing to the scene log checked
    // below.
    EXPECT_TRUE(core.RebuildSceneObject(nullptr));
    // Land and ship rebuilds take the character out of the scene and add it again, while the scene
    // object rebuild does the same through the scene table. Removal comes first, so the id is not
    // entered twice.
    EXPECT_EQ(host.scene, (Strings{"remove 7", "add 7", "remove 7", "add 7", "table-remove 7", "table-insert 7"}));
}

TEST_F(GameCoreTest, Targeting)
{
    EnterArea(1);
    CCoreCharacter* other = core.FindOrCreateCharacter(7);
    // The two ids lie on either side of the limit: 0x00FFFFFF is the last id that can be targeted,
    // and 0x01000000 is already refused.
    CCoreCharacter* high = core.FindOrCreateCharacter(0x01000000);
    CCoreCharacter* below = core.FindOrCreateCharacter(0x00FFFFFF);
    EXPECT_FALSE(core.CanTargetCharacter(other));  // not steady yet
    // Three steady frames meet the shorter wait but not the one of 24 frames.
    for (int i = 0; i < 3; ++i) core.CountSteadyFrame(TRUE);
    EXPECT_TRUE(core.IsSteadyFor3Frames());
    EXPECT_FALSE(core.IsSteadyFor24Frames());
    EXPECT_TRUE(core.CanTargetCharacter(other));
    EXPECT_TRUE(core.CanTargetCharacter(below));
    EXPECT_FALSE(core.CanTargetCharacter(high));
    EXPECT_FALSE(core.CanTargetCharacter(nullptr));
    EXPECT_FALSE(core.CanTargetCharacter(core.GetMyCharacter()));
    EnterArea(0);
    EXPECT_FALSE(core.CanTargetCharacter(other));
    // A single unsteady frame sets the count back to zero, so the waits count consecutive frames.
    core.CountSteadyFrame(FALSE);
    EXPECT_EQ(core.GetSteadyFrames(), 0u);
}

// Stands in for a character with models. It reports idle only when asked about the model named by
// expectSea, so a test can tell whether the core asked about the land model or the ship model.
struct ReadyCharacter : CCoreCharacter {
    BOOL IsModelIdle(BOOL atSea) const override { return idle && atSea == expectSea; }
    BOOL IsDrawable() const override { return drawable; }
    BOOL idle = TRUE, expectSea = FALSE, drawable = TRUE;
};

TEST(GameCoreAct, CanPlayerActTestsEveryCondition)
{
    auto* own = new ReadyCharacter;
    CGameCore core(own);
    RecordingHost host(&core);
    core.SetHost(&host);
    // Kind 3 is not at sea, so the core asks about the land model, which is what expectSea expects
    // at first.
    host.areaKind = 3;
    core.EnterField();
    EXPECT_TRUE(core.CanPlayerAct());
    host.areaKind = 8;
    core.EnterField();
    EXPECT_FALSE(core.CanPlayerAct());  // at sea the ship model counts
    own->expectSea = TRUE;
    EXPECT_TRUE(core.CanPlayerAct());
    // From here one condition at a time is broken and then restored, so each FALSE can have only
    // one cause. Keep that pattern when adding a condition.
    own->idle = FALSE;
    EXPECT_FALSE(core.CanPlayerAct());
    own->idle = TRUE;
    host.sceneCurrent = FALSE;
    EXPECT_FALSE(core.CanPlayerAct());
    host.sceneCurrent = TRUE;
    host.held = TRUE;
    EXPECT_FALSE(core.CanPlayerAct());
    host.held = FALSE;
    own->drawable = FALSE;
    EXPECT_FALSE(core.CanPlayerAct());
    // A plain character has no model to act with.
    CGameCore plain;
    EXPECT_FALSE(plain.CanPlayerAct());
}

// Flag number n is stored at bit (n - 1) modulo 300, lowest bit of a byte first. Number 301 gives
// bit 0; number 300 gives bit 299, which is byte 37 and mask 0x08. Negative results wrap upward:
// -5 gives -6, then bit 294, the same as number 295.
TEST_F(GameCoreTest, DiscoveryFlagsWrapAt300)
{
    core.SetDiscoveryFlag(301, TRUE);
    EXPECT_TRUE(core.IsDiscoveryFlagSet(1));
    EXPECT_EQ(core.GetDiscoveryFlags()[0], 0x01);
    core.SetDiscoveryFlag(300, TRUE);
    EXPECT_EQ(core.GetDiscoveryFlags()[37], 0x08);  // bit 299
    core.SetDiscoveryFlag(0, TRUE);                 // number 0 is bit 299 as well, never outside the set
    core.SetDiscoveryFlag(-5, TRUE);
    EXPECT_TRUE(core.IsDiscoveryFlagSet(295));
    // 300 bits end inside byte 37, so a nonzero byte from 38 on would mean that a number had
    // missed the wrap.
    for (int i = 38; i < DISCOVERY_FLAG_BYTES; ++i) EXPECT_EQ(core.GetDiscoveryFlags()[i], 0) << i;
    // Cleared as number 1 and read as 301: clearing wraps in the same way as setting.
    core.SetDiscoveryFlag(1, FALSE);
    EXPECT_FALSE(core.IsDiscoveryFlagSet(301));
}

TEST_F(GameCoreTest, RangeValuesByAreaClassAndSeaBattle)
{
    CClientFlags& flags = GetClientFlags();
    // Value i is set to i + 1 and a range is ten times its value, so an expected range names its
    // index: 20 is index 1 and 160 is index 15.
    for (int i = 0; i < CLIENTFLAGS_RANGE_COUNT; ++i) flags.SetRangeValue(i, static_cast<DWORD>(i + 1));
    struct Case {
        int areaKind;  // -1: no area
        float a, b, c, d, e, f, g;
    };
    // A to D use a block of four values chosen by the area: indexes 0 to 3 at sea, 4 to 7 for kind
    // 1 or no area, and 8 to 11 for kinds 2 and 11. E, F and G have indexes 13, 14 and 15 at sea
    // and share index 12 elsewhere.
    const Case cases[] = {
        {0, 20, 40, 10, 30, 140, 150, 160},    {7, 20, 40, 10, 30, 140, 150, 160},
        {1, 60, 80, 50, 70, 130, 130, 130},    {-1, 60, 80, 50, 70, 130, 130, 130},
        {2, 100, 120, 90, 110, 130, 130, 130}, {11, 100, 120, 90, 110, 130, 130, 130},
    };
    for (const Case& c : cases) {
        EnterArea(c.areaKind);
        EXPECT_EQ(core.GetRangeA(), c.a) << c.areaKind;
        EXPECT_EQ(core.GetRangeB(), c.b) << c.areaKind;
        EXPECT_EQ(core.GetRangeC(), c.c) << c.areaKind;
        EXPECT_EQ(core.GetRangeD(), c.d) << c.areaKind;
        EXPECT_EQ(core.GetRangeE(), c.e) << c.areaKind;
        EXPECT_EQ(core.GetRangeF(), c.f) << c.areaKind;
        EXPECT_EQ(core.GetRangeG(), c.g) << c.areaKind;
    }
    // Read as a signed number this would be -1 and give a range of -10, so the large positive
    // result shows the unsigned conversion.
    flags.SetRangeValue(1, 0xFFFFFFFF);  // taken as unsigned
    EnterArea(0);
    EXPECT_EQ(core.GetRangeA(), 4294967295.0f * 10.0f);
    host.battle = TRUE;
    // During a sea battle A and B keep their configured values, while C and G take the range that
    // the host reports.
    EXPECT_EQ(core.GetRangeA(), 4294967295.0f * 10.0f);
    EXPECT_EQ(core.GetRangeB(), 40.0f);
    EXPECT_EQ(core.GetRangeC(), 1234.0f);
    EXPECT_EQ(core.GetRangeG(), 1234.0f);
}

TEST_F(GameCoreTest, EnterFieldAppliesTheNextField)
{
    // The next field id is only stored here. EnterField passes it to the host, takes the area kind
    // from the answer, and starts the music with the current sea battle state.
    core.SetNextFieldId(42);
    host.areaKind = 9;
    host.battle = TRUE;
    EXPECT_TRUE(core.EnterField());
    EXPECT_EQ(host.enteredField, 42);
    EXPECT_EQ(host.bgmCalls, std::vector<BOOL>{TRUE});
    EXPECT_TRUE(core.IsFieldKind2Or9Or10());
    // Kinds 6 and 8 count as at sea just like kind 0, although IsFieldKind0 is false for them.
    // Kind -1, no area, must fail every test.
    const struct {
        int kind;
        BOOL k0, k1, k3, k5, k68, sea;
    } kinds[] = {
        {0, 1, 0, 0, 0, 0, 1}, {1, 0, 1, 0, 0, 0, 0}, {3, 0, 0, 1, 0, 0, 0},  {5, 0, 0, 0, 1, 0, 0},
        {6, 0, 0, 0, 0, 1, 1}, {8, 0, 0, 0, 0, 1, 1}, {-1, 0, 0, 0, 0, 0, 0},
    };
    for (const auto& k : kinds) {
        // Sets the kind directly, without the host, so this loop neither enters a field nor adds a
        // music call.
        core.SetCurrentAreaKind(k.kind);
        EXPECT_EQ(core.IsFieldKind0(), k.k0) << k.kind;
        EXPECT_EQ(core.IsFieldKind1(), k.k1) << k.kind;
        EXPECT_EQ(core.IsFieldKind3(), k.k3) << k.kind;
        EXPECT_EQ(core.IsFieldKind5(), k.k5) << k.kind;
        EXPECT_EQ(core.IsFieldKind6To8(), k.k68) << k.kind;
        EXPECT_EQ(core.IsAtSea(), k.sea) << k.kind;
    }
}

class GameCoreLoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        // A fatal failure in SetUp makes the test framework skip the test body, so no load runs on
        // a half-written tree.
        ASSERT_TRUE(datagen::WriteDataTree(dir.path(), error)) << error;
    }
    CDataContext context;
    testsupport::TempDir dir;
};

TEST_F(GameCoreLoadTest, LoadsTheGeneratedTree)
{
    // LoadData looks for its files under the program folder, so the redirection must be in place
    // before the load and last until it is finished.
    testsupport::ScopedProgramFolder folder(dir.path());
    CGameCore core;
    RecordingHost host(&core);
    core.SetHost(&host);
    ASSERT_TRUE(core.LoadData());
    EXPECT_EQ(core.m_tables.GetTableList().size(), static_cast<size_t>(DATA_TABLE_COUNT));
    // An empty table is a valid load result, and a lookup in it gives null.
    EXPECT_TRUE(core.m_tables.m_islands.IsEmpty());
    EXPECT_EQ(core.m_tables.m_islands.FindBase(1), nullptr);
    EXPECT_FALSE(core.m_baseItems.IsEmpty());
    EXPECT_GT(core.m_commands.GetCount(), 0);
    EXPECT_GT(core.m_formatMaps[0].GetCount(), 0);
    EXPECT_GT(core.m_extraMaps[7].GetCount(), 0);
    EXPECT_NE(core.m_busStops.Lookup(2), nullptr);
    // Loading also makes the core's message maps available through the global lookup, which
    // returns the core's own map and not a copy.
    EXPECT_EQ(GetGameMessageMap(0), &core.m_formatMaps[0]);
    EXPECT_EQ(core.m_landmarks.GetPointCount(), static_cast<int>(datagen::SampleLandmarks().size()));
    // The key stands for x cell 1 (low half) and z cell 2 (high half).
    const CLandMarkList* cell = core.m_landmarks.Lookup(0x00020001);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ((*cell)[0].m_nNumber, 301);
    EXPECT_EQ(core.GetSupplyItemName(4), CString());
    // Every emotion is found by its action code.
    for (const auto& [id, record] : core.m_tables.m_emotions) {
        const auto* emotion = static_cast<const CDataEmotion*>(record);
        // Compares pointers, so each action code in the generated table has to belong to one
        // record only.
        EXPECT_EQ(core.FindEmotionByAction(emotion->m_b), emotion);
    }
    // 65536 would become 0 if it were cut to 16 bits; the lookup has to compare the full value.
    EXPECT_FALSE(core.IsEmotionAction(0xFFFF + 1));

    core.Unload();
    EXPECT_TRUE(core.m_tables.m_cultures.IsEmpty());
    EXPECT_TRUE(core.m_baseItems.IsEmpty());
    EXPECT_EQ(core.m_busStops.Lookup(2), nullptr);
    EXPECT_EQ(core.m_formatMaps[0].GetCount(), 0);
}

TEST_F(GameCoreLoadTest, FailuresStopTheLoad)
{
    testsupport::ScopedProgramFolder folder(dir.path());
    {
        CGameCore core;
        RecordingHost host(&core);
        core.SetHost(&host);
        // One failure for each new core, so a FALSE from LoadData can be traced to the single
        // answer that was changed.
        host.itemOk = FALSE;
        EXPECT_FALSE(core.LoadData());
    }
    {
        CGameCore core;
        RecordingHost host(&core);
        core.SetHost(&host);
        host.mapOk = FALSE;
        EXPECT_FALSE(core.LoadData());
    }
    // Deletes the landmark file from the tree that all the cases share, so it must come after the
    // two host cases; otherwise their loads could fail for this reason instead.
    std::filesystem::remove(datagen::ClientPath(dir.path(), GetDataFileRelativePath(26)));
    CGameCore core;
    EXPECT_FALSE(core.LoadData());
    // A failed load does not roll back: what was read before the failure stays in the core, so
    // callers must go by the return value and not by whether tables are filled.
    EXPECT_FALSE(core.m_tables.m_cultures.IsEmpty());  // tables read before the failure stay
}

TEST_F(GameCoreLoadTest, ItemMaxValuesAndSupplyNamesFromTheTables)
{
    // Records of the item kinds, each field holding 10 times its position.
    auto tables = datagen::SampleStaticTables();
    const auto& schemas = datagen::StaticTableSchemas();
    const struct {
        const char* table;
        std::uint32_t id;
    } ids[] = {{"Equipment", 300001},    {"Sail", 600001},        {"Cannon", 700001},     {"ExtraArmor", 800001},
               {"SpecialEquip", 900001}, {"FigureHead", 1000001}, {"TradeGoods", 1400100}};
    for (size_t i = 0; i < schemas.size(); ++i)
        for (const auto& entry : ids)
            if (std::string(schemas[i].name) == entry.table) {
                // Only the first record of each listed table is changed. It gets an id in the
                // range of its item kind, and values of 10, 20, 30 and so on, so an expected
                // maximum shows which field was read: 90 is the ninth value.
                tables[i][0].id = entry.id;
                for (size_t k = 0; k < tables[i][0].values.size(); ++k) tables[i][0].values[k] = 10.0 * (k + 1);
            }
    datagen::PlainRecord map;
    map.id = 1;
    map.values = {0, 0, 10, -3, 5, 4};
    // Replaces data file 4 of the generated tree, so it has to happen before LoadData reads it.
    ASSERT_TRUE(datagen::WriteFileBytes(datagen::ClientPath(dir.path(), GetDataFileRelativePath(4)),
                                        datagen::MakeLocalizedFile(datagen::MakeStaticTablesContent(tables, {{map}}))));
    testsupport::ScopedProgramFolder folder(dir.path());
    CGameCore core;
    // No host is set here and the load still succeeds, so a host is optional for loading.
    ASSERT_TRUE(core.LoadData());
    struct Case {
        LONG id, max;
    };
    // The id's range selects the table and the field that holds the maximum. An id without a
    // record, such as 300002, gives 0, and so does the trade goods id 1400100 although its record
    // exists.
    const Case cases[] = {
        {300001, 60},  // the fifth of five values after the kind word
        {600001, 40}, {700001, 90}, {800001, 30}, {900001, 30}, {1000001, 50}, {300002, 0},  // no record
        {1100001, 0}, {1400100, 0}, {-1, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(core.GetItemMaxValue(c.id), c.max) << c.id;
    // Supply 0 takes its name from the trade goods record placed at 1400100. Supplies 1 and 4 have
    // no name to find and give an empty string, not an error.
    EXPECT_EQ(core.GetSupplyItemName(0), CString(u"TradeGoods"));
    EXPECT_EQ(core.GetSupplyItemName(1), CString());
    EXPECT_EQ(core.GetSupplyItemName(4), CString());
    // The text id is the number added to 12000, so 34 gives 12034.
    EXPECT_EQ(CGameCore::GetTextId12000(34), 12034u);
}

}  // namespace
