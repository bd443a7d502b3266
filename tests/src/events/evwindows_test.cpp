// The event manager and its windows over the game window fixture: the event
// index, the event screen's places, the effect list and the parallel-block
// lock, the world waits, the window base's effects, the message, cut-in,
// choice and pop-up windows, and real pixels of the curtain and a picture on
// the OpenGL backend.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../ui/window_fixture.h"
#include "data/datacontext.h"
#include "data/gamecore.h"
#include "datagen.h"
#include "draw2d/stillcache.h"
#include "event_scripts.h"
#include "events/eventindex.h"
#include "events/eventmanager.h"
#include "game/affairs/affairstack.h"
#include "recording_affair_outlets.h"
#include "game/commands/commandcontroller.h"

namespace {

using datagen::Bytes;

// What the manager asks of the application, recorded.
class CRecordingEventHost : public IEventHost {
public:
    // Values are kept in call order. A script that fails while running leaves {-1} here, while a
    // StartEvent that fails leaves the list empty, and the tests compare the whole list to tell
    // the two apart.
    void SendEventEnd(LONG value) override { reports.push_back(value); }
    int SendEventRequest(int, DWORD, DWORD) override { return -1; }
    // Recorded as 1 or 0 so that a test can compare the whole sequence: making the event screen in
    // Begin leaves {1}, and an event that ends because its caches cannot open leaves {0}.
    void PlayAreaBgm(BOOL second) override { music.push_back(second ? 1 : 0); }
    // The test's own flag is the answer, so a camera wait lasts exactly as long as the test leaves
    // cameraMoving set.
    BOOL IsEventCameraMoving() override { return cameraMoving; }
    // The three camera calls refuse, so no camera move starts through this host; a test that needs
    // a moving camera sets cameraMoving instead.
    BOOL MoveEventCamera(const float*, const float*, DWORD) override { return FALSE; }
    BOOL OrbitEventCamera(float, float, DWORD) override { return FALSE; }
    BOOL RestoreEventCamera(DWORD) override { return FALSE; }
    LONG GetCurrentAreaId() override { return -1; }

    std::vector<LONG> reports;
    std::vector<int> music;
    BOOL cameraMoving = FALSE;
};

// The script's command class until the event commands answer: every command
// makes the script wait.
class CWaitingManager : public CEventManager {
public:
    using CEventManager::CEventManager;
    // S_FALSE is what leaves the player waiting after the call. Begin depends on it: a command
    // answered with S_OK would let the one-step script run on to its end.
    HRESULT Invoke(LONG, LONG, VARIANT*, VARIANT*) override { return S_FALSE; }
};

// A character whose turn timer runs while it exists.
class CTurningCharacter : public CCoreCharacter {
public:
    // The answer does not change with time, so a turn wait on this character can end only when the
    // character itself is taken away.
    BOOL IsTurnTimerRunning() const override { return TRUE; }
};
// The argument is ignored: whichever character the core asks for, it gets one whose turn does not
// finish.
CCoreCharacter* MakeTurning(int) { return new CTurningCharacter; }

class EvWindowTest : public uitest::RyBaseWindowTest {
protected:
    // The order matters: the data tree must be on disk and the device set before the still caches
    // open, and the manager comes last, once the core, the affair outlets and the host it works
    // with are in place.
    void SetUp() override
    {
        RyBaseWindowTest::SetUp();
        // A fatal assertion or a skip in the base SetUp returns only from that function, so it has
        // to be asked for here before the device and directory are used.
        if (HasFatalFailure() || IsSkipped()) return;
        std::string error;
        ASSERT_TRUE(datagen::WriteDataTree(dir_.path(), error)) << error;
        GetStillCaches().SetDevice(&device_, S2DTextureFormats{});
        ASSERT_TRUE(OpenBaseStillCaches());
        context_.SetGameCore(&core_);
        stack_.SetOutlets(&outlets_);
        events_ = std::make_unique<CWaitingManager>(&host_);
    }
    // Takes things down in the reverse order of SetUp. The manager goes first, while the caches
    // and the core that its windows and waits may use still exist; the context lets go of core_
    // before the fixture's members are destroyed.
    void TearDown() override
    {
        events_.reset();
        CloseAllStillCaches();
        context_.SetGameCore(nullptr);
        RyBaseWindowTest::TearDown();
    }
    // A script of one step that calls one command, loaded and run until the
    // command waits: the event screen is made and shown.
    void Begin()
    {
        // Event 1 holds step 0, which calls command 23 with the integer 1. Which command it is has
        // no effect, because CWaitingManager::Invoke answers them alike.
        const Bytes script = datagen::MakeEventScript(
            {datagen::EsEvent(1, {datagen::EsStep(0, {datagen::EsMethod(0, 23, {datagen::EsInteger(1)})})})});
        ASSERT_EQ(events_->LoadBytes(script.data(), UINT(script.size())), S_OK);
        // Three runs take the player from the loaded script to the waiting command. The two states
        // below are asserted so that a test does not go on to use windows that were not made; a
        // failed assertion here returns from Begin only, not from the test.
        for (int i = 0; i < 3; ++i) events_->Run();
        ASSERT_EQ(events_->GetPlayerState(), 2);
        ASSERT_EQ(events_->GetWaitState(), 1);
    }
    void Step(int ms, int frames = 1)
    {
        // Times are given in whole milliseconds and handed on in seconds, so Step(16) is an update
        // of 0.016. Step(0) is a valid frame in which no time passes.
        for (int i = 0; i < frames; ++i) events_->Update(float(ms) / 1000.0f);
    }
    // Frames of 16 ms for a time.
    void Run(int ms)
    {
        // The time is rounded up to whole frames: Run(250) makes 16 frames, which is 256 ms, and
        // Run(32) makes exactly two.
        for (int t = 0; t < ms; t += 16) Step(16);
    }
    // The wait state is 1 while the command waits, as Begin checks, 2 once the script may go on,
    // and -1 when no script is loaded.
    BOOL Resumed() const { return events_->GetWaitState() == 2; }
    // Returns the outlet calls made since the last call. Queued affairs are processed first, as
    // the windows' chat lines reach the outlets only then.
    std::vector<std::string> ChatLines()
    {
        stack_.ProcessAffairs();
        std::vector<std::string> lines = std::move(outlets_.calls);
        // A vector that was moved from has an unspecified content, so it is cleared before it
        // records again; otherwise old lines could turn up in the next comparison.
        outlets_.calls.clear();
        return lines;
    }
    // The cast is not checked: T has to be the class the manager made for that index, as in the
    // pairs the tests use, such as CEvMessageWindow with WINDOW_MESSAGE.
    template <class T>
    T& Window(int index)
    {
        return *static_cast<T*>(events_->GetWindow(index));
    }
    static std::vector<LONG> Tops(const std::vector<CDrawPrimitive*>& page)
    {
        std::vector<LONG> out;
        for (const CDrawPrimitive* p : page) out.push_back(p->GetRect().top);
        return out;
    }

    CDataContext context_;
    CGameCore core_;
    CAffairStack stack_;
    CCommandController controller_;  // the event windows close through it
    affairtest::RecordingOutlets outlets_;
    CRecordingEventHost host_;
    // Declared last so that it is also destroyed first, before the host it holds a pointer to,
    // even if TearDown did not get as far as resetting it.
    std::unique_ptr<CWaitingManager> events_;
};

// ---------------------------------------------------------------------------
// The event index

Bytes Index(const std::vector<datagen::EventIndexRecord>& records) { return datagen::MakeEventIndex(records); }

TEST(EventIndex, TheFirstRecordOfAnIdIsFoundAndTheEndRecordIsReadWhole)
{
    // The record is filled even when the id is not found: it then holds the last one read. In
    // "named end" the search for 9 stops at id -1 and leaves end.bin, 7 and 9; in "no end record"
    // it runs out of bytes and leaves a.bin; in "after the end" the record of id 9 lies behind the
    // end record and is not reached.
    struct Case {
        const char* what;
        Bytes index;
        LONG id;
        BOOL found;
        const char16_t* file;
        DWORD offset, length;
    } cases[] = {
        {"twice", Index({{3, "a.bin", 0, 10}, {3, "b.bin", 10, 20}, {-1, "", 0, 0}}), 3, TRUE, u"a.bin", 0, 10},
        {"named end", Index({{2, "a.bin", 0, 4}, {-1, "end.bin", 7, 9}}), 9, FALSE, u"end.bin", 7, 9},
        {"after the end", Index({{-1, "", 0, 0}, {9, "late.bin", 1, 2}}), 9, FALSE, u"", 0, 0},
        {"no end record", Index({{2, "a.bin", 0, 4}}), 9, FALSE, u"a.bin", 0, 4},
    };
    for (const Case& c : cases) {
        // A new record for each case, so that fields left over from the case before cannot satisfy
        // the checks.
        SEventIndexRecord r;
        EXPECT_EQ(FindEventIndexRecord(c.index.data(), UINT(c.index.size()), c.id, &r), c.found) << c.what;
        EXPECT_EQ(std::u16string(r.file.GetString()), std::u16string(c.file)) << c.what;
        EXPECT_EQ(r.offset, c.offset) << c.what;
        EXPECT_EQ(r.length, c.length) << c.what;
    }
    // A record cut in its name is no record.
    Bytes cut = Index({{3, "abcdef.bin", 0, 10}});
    // The id asked for below is the one this record carries, so the failure comes from the missing
    // bytes and not from an id that differs.
    cut.resize(cut.size() - 12);
    EXPECT_FALSE(FindEventIndexRecord(cut.data(), UINT(cut.size()), 3, nullptr));
}

TEST_F(EvWindowTest, StartEventLoadsTheFirstRecordAndFailsForWhatCannotLoad)
{
    // Replaces the index in the test's own data tree. The stream is a temporary, so it is flushed
    // and closed at the end of the statement, before StartEvent reads the file.
    const auto write = [&](const Bytes& index) {
        std::ofstream((dir_ / "0004" / "00000000.bin").string(), std::ios::binary)
            .write(reinterpret_cast<const char*>(index.data()), std::streamsize(index.size()));
    };
    const Bytes quiet = datagen::GeneratedEventFile("0004\\00000004.bin");
    const auto size = DWORD(quiet.size());
    // Each failing case breaks one thing. "range past the file" asks for the full size from offset
    // 4 and so ends 4 bytes behind the file; "not a script" points at the first 8 bytes of the
    // index itself; "second of two is not read" shows that a first record that cannot load is not
    // made good by a later one with the same id.
    struct Case {
        const char* what;
        std::vector<datagen::EventIndexRecord> records;
        LONG id;
        BOOL started;
    } cases[] = {
        {"first of two", {{7, "00000004.bin", 0, size}, {7, "missing.bin", 0, 4}, {-1, "", 0, 0}}, 7, TRUE},
        {"second of two is not read",
         {{7, "missing.bin", 0, 4}, {7, "00000004.bin", 0, size}, {-1, "", 0, 0}},
         7,
         FALSE},
        {"absent id", {{7, "00000004.bin", 0, size}, {-1, "", 0, 0}}, 8, FALSE},
        {"range past the file", {{7, "00000004.bin", 4, size}, {-1, "", 0, 0}}, 7, FALSE},
        {"not a script", {{7, "00000000.bin", 0, 8}, {-1, "", 0, 0}}, 7, FALSE},
    };
    for (const Case& c : cases) {
        write(Index(c.records));
        EXPECT_EQ(events_->StartEvent(c.id), c.started) << c.what;
        EXPECT_EQ(events_->IsEventRunning(), c.started) << c.what;
        // The event that did start is dropped here, so that the next case's IsEventRunning tells
        // of its own start only.
        events_->Clear();
    }
    // With the index file itself gone, a start fails in the same way as for an absent id.
    std::filesystem::remove(dir_ / "0004" / "00000000.bin");
    EXPECT_FALSE(events_->StartEvent(5));
    // Nothing was reported: the notification handler reports a start that
    // fails.
    EXPECT_TRUE(host_.reports.empty());
}

// ---------------------------------------------------------------------------
// The event screen

TEST_F(EvWindowTest, TheScreenSitsInTheCentredAreaAndAdvancingGoesToTheMessageThenThePopUpThenTheCutIn)
{
    // Has to come before Begin, which makes the event screen and places it. An area of 800 x 600
    // centred in 1024 x 768 starts at (1024 - 800) / 2 = 112 and (768 - 600) / 2 = 84, the place
    // expected of the zone window; the other places do not contain that offset.
    windows_.SetScreenSize(1024, 768);
    Begin();
    struct Place {
        int window;
        LONG x, y;
    } places[] = {{CEventManager::WINDOW_ZONE, 112, 84},   {CEventManager::WINDOW_MESSAGE, 12, 420},
                  {CEventManager::WINDOW_POPUP, 352, 296}, {CEventManager::WINDOW_CHOICE, 384, 228},
                  {CEventManager::WINDOW_CUTIN, 0, -112},  {CEventManager::WINDOW_CURTAIN, 0, 0}};
    for (const Place& p : places) {
        RECT r;
        events_->GetWindow(p.window)->GetWindowRect(&r);
        EXPECT_EQ(r.left, p.x) << p.window;
        EXPECT_EQ(r.top, p.y) << p.window;
    }
    // One entry of 1: making the screen asked for the area music once, with TRUE.
    EXPECT_EQ(host_.music, std::vector<int>{1});
    // Nothing shown: nothing to advance, and the main window takes no click.
    EXPECT_FALSE(events_->Advance());
    EXPECT_FALSE(events_->IsPanelShown());
    // All three text windows up.
    auto& message = Window<CEvMessageWindow>(CEventManager::WINDOW_MESSAGE);
    auto& popup = Window<CEvPopUpWindow>(CEventManager::WINDOW_POPUP);
    auto& cutIn = Window<CEvCutInWindow>(CEventManager::WINDOW_CUTIN);
    // A fade of 0 ms brings the message window up without a visible fade. The pop-up and the
    // cut-in below need no such call, since setting their content shows them; their time of 0
    // means no timer, so they stay until they are advanced.
    message.FadeIn(0, EV_KEY_FADE_IN, FALSE);
    message.SetText(u"", u"one", RECT{16, 16, 700, 70});
    popup.Show(u"pop", 0.0f);
    cutIn.SetCutIn(0, u"Nina", u"cut", 0.0f);
    // Long enough for the three windows to finish appearing: they take a click only once they are
    // shown and enabled.
    Run(400);
    ASSERT_TRUE(message.IsShownAndEnabled());
    ASSERT_TRUE(popup.IsShownAndEnabled());
    ASSERT_TRUE(cutIn.IsShownAndEnabled());
    EXPECT_TRUE(events_->IsPanelShown());
    // One advance at a time, the message window first (a window that moves
    // on takes no click from its next frame on).
    EXPECT_TRUE(events_->Advance());
    Step(16);
    EXPECT_FALSE(message.IsShownAndEnabled());
    EXPECT_TRUE(popup.IsShownAndEnabled());
    Run(400);
    // After its last page the message window stays up, unlike the pop-up and the cut-in, which
    // hide themselves. It needs its own fade-out before it is gone.
    message.FadeOut(0, EV_KEY_FADE_OUT, FALSE);
    Run(32);
    ASSERT_FALSE(message.IsShown());
    EXPECT_TRUE(events_->Advance());
    Step(16);
    EXPECT_FALSE(popup.IsShownAndEnabled());
    EXPECT_TRUE(cutIn.IsShownAndEnabled());
    Run(400);
    EXPECT_FALSE(popup.IsShown());
    EXPECT_TRUE(events_->Advance());
    Step(16);
    EXPECT_FALSE(cutIn.IsShownAndEnabled());
    // The cut-in was the last window to take a click, so there is nothing left to advance,
    // although it is still on its way out.
    EXPECT_FALSE(events_->Advance());
}

// ---------------------------------------------------------------------------
// Effects, the lock and world waits

TEST_F(EvWindowTest, TheLockHoldsEffectsAndItsLastUnlockWaitsOnlyForPendingEffects)
{
    // Unlock answers by the count it leaves and the effects pending.
    struct Case {
        int locks;
        bool effect;
        // The expected answers in order. With two locks and an effect, the first Unlock leaves one
        // lock and gives 0; the second leaves none with the effect still pending and gives 1,
        // which is S_FALSE and makes the script wait. An Unlock without a lock gives E_FAIL and
        // the count stays 0 instead of going negative.
        std::vector<HRESULT> unlocks;
        LONG left;
    } cases[] = {
        {2, true, {0, 1}, 0},
        {0, false, {E_FAIL}, 0},
        {1, false, {S_OK}, 0},  // nothing would ever resume the script
        {1, true, {1, E_FAIL}, 0},
    };
    for (const Case& c : cases) {
        events_->Clear();
        for (int i = 0; i < c.locks; ++i) EXPECT_EQ(events_->Lock(), S_OK);
        if (c.effect) {
            auto* wait = new CEvWaitEffect(EV_KEY_WAIT, nullptr);
            wait->Init(100);
            // Inside a block the answer is 0, so the script goes on to start more effects; outside
            // it is 1, so the script waits for this one.
            EXPECT_EQ(events_->AddEffect(wait), c.locks > 0 ? 0 : 1);
        }
        std::vector<HRESULT> got;
        for (size_t i = 0; i < c.unlocks.size(); ++i) got.push_back(events_->Unlock());
        EXPECT_EQ(got, c.unlocks) << c.locks;
        EXPECT_EQ(events_->GetLockCount(), c.left);
    }

    // Effects started inside a block stand still until it closes.
    events_->Clear();
    events_->Lock();
    auto* wait = new CEvWaitEffect(EV_KEY_WAIT, nullptr);
    wait->Init(100);
    // The test's own reference, given back by the Release at the end of the block, keeps the
    // elapsed time readable whatever the manager does with the effect.
    wait->AddRef();
    events_->AddEffect(wait);
    // Three frames of 50 ms add up to 150, more than the effect's 100, so it would have ended by
    // now if the lock did not hold it.
    Step(50, 3);
    EXPECT_EQ(wait->GetElapsed(), 0);
    EXPECT_EQ(events_->Unlock(), 1);
    Step(50);
    // Time spent under the lock is not made up for: the first free frame counts its own 50 ms and
    // no more.
    EXPECT_EQ(wait->GetElapsed(), 50);
    wait->Release();
}

TEST_F(EvWindowTest, AServerAnswerResumesTheWaitingScriptWithItsValue)
{
    // 100042 does not fit in 16 bits, so it shows that a VT_I4 answer is kept whole. -1 is the
    // VARIANT form of true. An answer of type VT_BSTR still resumes the script, but with an empty
    // value, so the script cannot hang on it.
    struct Case {
        SHORT type;
        LONG value;
        VARTYPE vt;
        LONG read;
    } cases[] = {{VT_I4, 7, VT_I4, 7},
                 {VT_I4, 100042, VT_I4, 100042},
                 {VT_BOOL, -1, VT_BOOL, -1},
                 {VT_I2, 3, VT_I2, 3},
                 {VT_BSTR, 1, VT_EMPTY, 0}};
    for (const Case& c : cases) {
        // An answer uses up the wait, so each case needs a script that waits anew.
        Begin();
        events_->OnServerAnswer(c.type, c.value);
        ASSERT_TRUE(Resumed()) << c.type;
        const VARIANT& v = events_->PeekValue();
        EXPECT_EQ(v.vt, c.vt) << c.type;
        // The VARIANT's value is a union, so only the member its type names is read; the empty one
        // counts as 0.
        const LONG read = c.vt == VT_I4 ? v.lVal : c.vt == VT_BOOL ? v.boolVal : c.vt == VT_I2 ? v.iVal : 0;
        EXPECT_EQ(read, c.read) << c.type;
        events_->Clear();
    }
    // Without a waiting script an answer changes nothing.
    events_->OnServerAnswer(VT_I4, 1);
    EXPECT_EQ(events_->GetWaitState(), -1);
}

// Counts the effects the manager still holds when each one ends.
class CCountingSink : public IEvEffectSink {
public:
    explicit CCountingSink(CEventManager& events) : m_events(events) {}
    // The counts are dummies: the sink lives on the test's stack and is not deleted by a Release.
    // It must therefore outlive the effects that point to it, which end inside the test.
    LONG AddRef() override { return 0; }
    LONG Release() override { return 0; }
    HRESULT OnEffectStart(IEvEffect*) override { return S_OK; }
    HRESULT OnEffectStep(IEvEffect*) override { return S_OK; }
    HRESULT OnEffectEnd(IEvEffect*) override
    {
        // Taken during the end call itself. Two effects ending in one frame must both see 2; a
        // manager that removed each one as it ended would give 2 and then 1.
        held.push_back(m_events.GetEffectCount());
        return S_OK;
    }
    std::vector<size_t> held;

private:
    CEventManager& m_events;
};

TEST_F(EvWindowTest, EffectsEndingInOneFrameAreAllUpdatedBeforeAnyIsRemovedAndTheScriptResumesWhenNoneIsLeft)
{
    Begin();
    CCountingSink sink(*events_);
    for (int i = 0; i < 2; ++i) {
        auto* wait = new CEvWaitEffect(EV_KEY_WAIT, &sink);
        wait->Init(32);
        events_->AddEffect(wait);
    }
    // Asks for the script to go on once no effect is left. The request is used up when that
    // happens, which is why ResumeIfRequested fails at the end.
    events_->SetResumeOnIdle(TRUE);
    // An effect acts on the time that passed before the current frame. For 32 ms, the first frame
    // sees 0 and the second 16, so neither ends it; the third sees 32 and does.
    Step(16, 2);
    EXPECT_TRUE(sink.held.empty());
    EXPECT_FALSE(Resumed());
    Step(16);
    EXPECT_EQ(sink.held, (std::vector<size_t>{2, 2}));
    EXPECT_EQ(events_->GetEffectCount(), 0u);
    EXPECT_TRUE(Resumed());
    EXPECT_EQ(events_->ResumeIfRequested(), E_FAIL);
}

TEST_F(EvWindowTest, WorldWaitsEndByTheirConditionAndWhenTheWatchedCharacterIsGone)
{
    // Must be set before character 42 is first asked for, since the core makes it through this
    // factory.
    core_.SetCharacterFactory(MakeTurning);
    ASSERT_NE(core_.FindOrCreateCharacter(42), nullptr);
    struct Case {
        const char* what;
        int kind;
        BOOL cameraMoving;
        bool removeCharacter;
        int framesHeld;  // updates before the script resumes (-1: held)
    } cases[] = {
        {"camera without a move (no main scene)", CEventManager::WAIT_CAMERA, FALSE, false, 0},
        {"camera moving", CEventManager::WAIT_CAMERA, TRUE, false, -1},
        {"turning character", CEventManager::WAIT_TURN, FALSE, false, -1},
        {"turning character removed", CEventManager::WAIT_TURN, FALSE, true, 0},
        {"unknown kind", 9, FALSE, false, 0},
    };
    for (const Case& c : cases) {
        Begin();
        host_.cameraMoving = c.cameraMoving;
        // The case that removed the character must not leave the next one without it, so it is
        // made again where it is missing.
        if (!core_.FindCharacter(42)) core_.FindOrCreateCharacter(42);
        // A window effect stands still while the world is waited on.
        auto* wait = new CEvWaitEffect(EV_KEY_WAIT, nullptr);
        wait->Init(1000);
        wait->AddRef();
        events_->AddEffect(wait);
        // 42 is the character to watch. The camera cases pass it as well, but their result depends
        // on the host's flag.
        events_->SetWorldWait(c.kind, 42);
        if (c.removeCharacter) core_.RemoveCharacter(42);
        // Three frames of 16 ms. A wait that holds keeps the effect at 0; one whose condition is
        // already met ends before the effects of the first frame are updated, so the effect gets
        // the full 3 x 16 = 48.
        Step(16, 3);
        if (c.framesHeld < 0) {
            EXPECT_FALSE(Resumed()) << c.what;
            EXPECT_EQ(events_->GetWaitKind(), c.kind) << c.what;
            EXPECT_EQ(wait->GetElapsed(), 0) << c.what;
        } else {
            EXPECT_TRUE(Resumed()) << c.what;
            EXPECT_EQ(events_->GetWaitKind(), CEventManager::WAIT_NONE) << c.what;
            EXPECT_EQ(wait->GetElapsed(), 48) << c.what;
        }
        wait->Release();
        // Drops the wait that still holds and the unfinished 1000-ms effect before the next case
        // begins.
        events_->Clear();
    }
}

TEST_F(EvWindowTest, AnEventWhoseStillCachesCannotOpenGoesThroughItsFinishAndReportsMinusOne)
{
    // Cache 10's index ("0010\\0002\\sx000000.bin") is gone.
    ASSERT_TRUE(std::filesystem::remove(dir_ / "0010" / "0002" / "sx000000.bin"));
    const Bytes script = datagen::GeneratedEventFile("0004\\00000004.bin");
    ASSERT_EQ(events_->LoadBytes(script.data(), UINT(script.size())), S_OK);
    // Loading succeeds, since it only reads the script; the caches are needed when the first run
    // makes the event screen, so the failure appears here.
    EXPECT_EQ(events_->Run(), E_FAIL);
    EXPECT_FALSE(events_->IsEventRunning());
    EXPECT_EQ(host_.reports, std::vector<LONG>{-1});
    // Only the FALSE call was made. The TRUE one that Begin leads to is missing, because the
    // screen was not completed.
    EXPECT_EQ(host_.music, std::vector<int>{0});
    EXPECT_FALSE(events_->GetWindow(CEventManager::WINDOW_MAIN)->HasParentOrChild());
}

// ---------------------------------------------------------------------------
// The window base

TEST_F(EvWindowTest, AFadeToNothingHidesAndClearsAndAStageFadeTakesItsShownPicturesAlong)
{
    Begin();
    auto& stage = Window<CEvStageWindow>(CEventManager::WINDOW_STAGE);
    auto& back = Window<CEvBackgroundWindow>(CEventManager::WINDOW_BACKGROUND_1);
    auto& faceA = Window<CEvCharacterWindow>(CEventManager::WINDOW_CHARACTER_1);
    auto& faceB = Window<CEvCharacterWindow>(CEventManager::WINDOW_CHARACTER_2);
    auto& hidden = Window<CEvCharacterWindow>(CEventManager::WINDOW_CHARACTER_3);
    stage.ShowWindow(CDxWindow::SHOW_ACTIVATE);
    for (CEvPictureWindow* w : {static_cast<CEvPictureWindow*>(&faceA), static_cast<CEvPictureWindow*>(&faceB)}) {
        w->SetImage(0);
        w->ShowWindow(CDxWindow::SHOW_ACTIVATE);
    }
    // It has a picture but is not shown, which must be enough to keep it out of the stage's fade.
    hidden.SetImage(1);
    // The picture area shows with the stage; out of the way here.
    events_->GetWindow(CEventManager::WINDOW_ZONE)->ShowWindow(CDxWindow::SHOW_HIDE);
    // The stage and its two shown pictures fade; the hidden one does not.
    const size_t before = events_->GetEffectCount();
    // TRUE lets the script go on when the fade is over, as Resumed() checks below; the fades
    // started with FALSE only change the window.
    stage.FadeIn(300, EV_KEY_FADE_IN, TRUE);
    EXPECT_EQ(events_->GetEffectCount(), before + 3);
    // The first frame sees the fade at 0 ms and the second at 150 of 300, so the alpha is half of
    // 255, rounded up to 128.
    Step(150, 2);
    EXPECT_EQ(faceA.GetAlpha(), 128);
    EXPECT_EQ(faceB.GetAlpha(), 128);
    EXPECT_EQ(hidden.GetAlpha(), 255);
    EXPECT_FALSE(hidden.IsShown());
    Run(200);
    EXPECT_TRUE(Resumed());

    // A background faded out to nothing is hidden and empty; a fade-in then
    // shows an empty window.
    back.SetImage(3);
    back.FadeIn(0, EV_KEY_FADE_IN, FALSE);
    // The changes of a 0-ms fade also come through the effect list, so frames must pass before the
    // window can be checked.
    Step(16, 2);
    ASSERT_TRUE(back.IsShown());
    back.FadeOut(100, EV_KEY_FADE_OUT, FALSE);
    Run(160);
    EXPECT_FALSE(back.IsShown());
    EXPECT_TRUE(back.GetContent().empty());
    EXPECT_EQ(back.GetImage(), -1);
    back.FadeIn(0, EV_KEY_FADE_IN, FALSE);
    Step(16, 2);
    EXPECT_TRUE(back.IsShown());
    EXPECT_TRUE(back.GetContent().empty());
    // With no shown child the stage goes at once.
    faceA.ShowWindow(CDxWindow::SHOW_HIDE);
    faceB.ShowWindow(CDxWindow::SHOW_HIDE);
    back.ShowWindow(CDxWindow::SHOW_HIDE);
    // Asked for 600 ms, yet two frames (32 ms) must be enough: without a shown picture there is
    // nothing to fade.
    stage.FadeOutAll(600);
    Step(16, 2);
    EXPECT_FALSE(stage.IsShown());
}

TEST_F(EvWindowTest, BrightnessNeverMovesAgainstTheEffectAndAShakeSwingsAndComesBack)
{
    Begin();
    auto& face = Window<CEvCharacterWindow>(CEventManager::WINDOW_CHARACTER_1);
    face.SetImage(0);
    struct Case {
        const char* what;
        bool brighten;
        int from;
        // Brightening runs from 192 to 255, which is 21 per 100 ms: 192, 213, 234, 255. The window
        // takes the greater of that and its own value, so from 230 it stays at 230 until the curve
        // passes it at 234. Darkening runs back from 255 to 192 and takes the lesser, so a window
        // at 160 does not change.
        std::vector<int> seen;  // at 0, 100, 200, 300 ms and the end
    } cases[] = {
        {"brighten from 160", true, 160, {192, 213, 234, 255, 255}},
        {"brighten from 230", true, 230, {230, 230, 234, 255, 255}},
        {"darken from 160", false, 160, {160, 160, 160, 160, 160}},
        {"darken from 230", false, 230, {230, 230, 213, 192, 192}},
    };
    for (const Case& c : cases) {
        face.SetBrightness(c.from);
        if (c.brighten)
            face.Brighten(300, EV_KEY_BRIGHTEN, FALSE);
        else
            face.Darken(300, EV_KEY_DARKEN, FALSE);
        std::vector<int> seen;
        // Five frames, because the first one sees the effect at 0 ms; the fourth sees 300, and
        // after the fifth no effect may be left.
        for (int i = 0; i < 5; ++i) {
            Step(100);
            seen.push_back(face.GetBrightness());
        }
        EXPECT_EQ(seen, c.seen) << c.what;
        EXPECT_EQ(events_->GetEffectCount(), 0u) << c.what;
    }
    // A shake of 1000 ms from (100, 50): 10 to the right one interval after
    // the start, 10 to the left one interval later, home at the end.
    face.MoveTo(100, 50);
    face.Shake(1000, EV_KEY_SHAKE, FALSE);
    std::vector<LONG> xs;
    for (int i = 0; i < 3; ++i) {
        // Frames of 30 ms see the shake at 0, 30 and 60 ms, which gives home, right and left.
        Step(30);
        xs.push_back(face.GetPosition().x);
    }
    EXPECT_EQ(xs, (std::vector<LONG>{100, 110, 90}));
    EXPECT_EQ(face.GetPosition().y, 50);
    // The 90 ms above and this run together pass the shake's 1000 ms, so the window must be back
    // exactly where it was, without any drift.
    Run(1100);
    EXPECT_EQ(face.GetPosition().x, 100);
    EXPECT_EQ(face.GetPosition().y, 50);
}

TEST_F(EvWindowTest, AnEventButtonDrawsItsLookByItsState)
{
    Begin();
    auto& choice = Window<CEvChoiceWindow>(CEventManager::WINDOW_CHOICE);
    ASSERT_EQ(choice.GetButtons().size(), 4u);
    CEvButton* button = choice.GetButtons()[0];
    ASSERT_NE(button->GetFace(), nullptr);
    // The look is picked from the state: a disabled button takes the greyed face and a grey tint,
    // a checked one the pushed face and a white tint, which leaves the picture's colours as they
    // are.
    button->EnableWindow(FALSE);
    EXPECT_EQ(GetFaceState(button->GetFaceState()), FACE_GREYED);
    EXPECT_EQ(CRyButtonBrush::kDefaultFaces[FACE_GREYED], 464u);
    EXPECT_EQ(button->GetFace()->GetTint(), 0xFF909090u);
    button->EnableWindow(TRUE);
    button->SetCheck(1);
    EXPECT_EQ(GetFaceState(button->GetFaceState()), FACE_PUSHED);
    EXPECT_EQ(CRyButtonBrush::kDefaultFaces[FACE_PUSHED], 467u);
    EXPECT_EQ(button->GetFace()->GetTint(), 0xFFFFFFFFu);
    // The caption keeps its size at the top of the button.
    ASSERT_NE(button->GetCaptionPrimitive(), nullptr);
    EXPECT_EQ(button->GetCaptionPrimitive()->GetRect().top, 0);
}

// ---------------------------------------------------------------------------
// Message window

TEST_F(EvWindowTest, TheMessageWindowPagesItsTextAndOnlyItsLastClickResumesTheScript)
{
    Begin();
    auto& message = Window<CEvMessageWindow>(CEventManager::WINDOW_MESSAGE);
    message.ShowWindow(CDxWindow::SHOW_ACTIVATE);
    // A 54-pixel rectangle holds 2 lines under a name, 3 without.
    message.SetText(u"Nina", u"x", RECT{16, 8, 700, 62});
    // 62 - 8 = 54 pixels hold three lines of 18. A name takes the first slot, so two are left for
    // the text.
    EXPECT_EQ(message.GetLinesPerPage(), 2);
    message.SetText(u"", u"x", RECT{16, 8, 700, 62});
    EXPECT_EQ(message.GetLinesPerPage(), 3);
    Run(300);
    // Throws away the chat lines of the two trial texts, so that the comparison further down sees
    // only the pages of the real one.
    ChatLines();

    // Five lines at two a page make pages of 2, 2 and 1.
    message.SetText(u"Nina", u"one\ntwo\nthree\nfour\nfive", RECT{16, 8, 700, 62});
    std::vector<size_t> pages;
    std::vector<bool> nameKept;
    for (int page = 0; page < 3; ++page) {
        Run(250);
        ASSERT_TRUE(message.IsShownAndEnabled()) << page;
        pages.push_back(message.GetPagePrimitives().size());
        // The rectangle starts at 8 and the name takes 18, so the text begins at 26 on every page,
        // the last and shorter one included.
        EXPECT_EQ(Tops(message.GetPagePrimitives())[0], 26) << page;
        EXPECT_FALSE(Resumed()) << page;
        EXPECT_EQ(message.Advance(), 1);
        Run(250);
        // Looked at after the page has gone: the name stays between pages and is cleared only with
        // the last one.
        nameKept.push_back(message.GetNamePrimitive() != nullptr);
    }
    EXPECT_EQ(pages, (std::vector<size_t>{2, 2, 1}));
    EXPECT_EQ(nameKept, (std::vector<bool>{true, true, false}));
    EXPECT_TRUE(Resumed());
    // One chat line for each page, not for each line of text: the line breaks within a page are
    // kept and the speaker's name is put at the end.
    EXPECT_EQ(ChatLines(), (std::vector<std::string>{"line 9/65 one\ntwo by Nina", "line 9/65 three\nfour by Nina",
                                                     "line 9/65 five by Nina"}));
    // Nothing shown: a click does nothing.
    EXPECT_EQ(message.Advance(), 0);

    // A blank line takes its slot and adds nothing to the chat line.
    message.SetText(u"", u"a\n   \nb", RECT{16, 8, 700, 62});
    Run(250);
    // The line of spaces keeps the middle slot at 26, so "b" stands at 44 and not directly under
    // "a".
    EXPECT_EQ(Tops(message.GetPagePrimitives()), (std::vector<LONG>{8, 26, 44}));
    EXPECT_EQ(message.GetShownText(), u"a\nb");
    EXPECT_EQ(ChatLines(), std::vector<std::string>{"line 9/65 a\nb"});
}

// ---------------------------------------------------------------------------
// Cut-in window

LONG PictureOf(const CEvWindow& w)
{
    // The number of the first still found under the picture id. A picture of another class is
    // passed over, and -1 says that the window shows no still at all.
    for (const CDrawPrimitive* p : w.GetContent())
        if (p->GetId() == CEvTimedTextWindow::kPictureId)
            if (const auto* still = dynamic_cast<const CStillSprite*>(p)) return LONG(still->GetNumber());
    return -1;
}

TEST_F(EvWindowTest, TheCutInPagesByItsTimerLaysOutItsBodyAndSlidesOutOnce)
{
    Begin();
    auto& cutIn = Window<CEvCutInWindow>(CEventManager::WINDOW_CUTIN);
    // Seven lines with a name: pages of 3, 3 and 1, each with the auto timer.
    const POINT home = cutIn.GetPosition();
    cutIn.SetCutIn(0, u"Nina", u"1\n2\n3\n4\n5\n6\n7", 1.0f);
    std::vector<size_t> pages;
    std::vector<bool> timed;
    bool wasEnabled = false;
    // Nothing is clicked, so only the timers turn the pages. The limit of 6000 ms leaves room for
    // three pages of one second and their fades, and keeps a stuck window from looping forever.
    for (int t = 0; t < 6000 && !Resumed(); t += 16) {
        Step(16);
        const bool enabled = cutIn.IsShownAndEnabled();
        // Counts a page when the window becomes enabled. It is disabled while pages change, so
        // each page is counted once, however many frames it stays up.
        if (enabled && !wasEnabled) {
            pages.push_back(cutIn.GetPagePrimitives().size());
            timed.push_back(cutIn.IsAutoTimerRunning());
        }
        wasEnabled = enabled;
    }
    EXPECT_EQ(pages, (std::vector<size_t>{3, 3, 1}));
    EXPECT_EQ(timed, (std::vector<bool>{true, true, true}));
    EXPECT_TRUE(Resumed());
    EXPECT_FALSE(cutIn.IsShown());
    EXPECT_EQ(ChatLines().size(), 3u);

    // The body layout centres its lines.
    struct Case {
        const char16_t* text;
        // Both tops fit lines of 20 pixels around a middle of 82: two lines start at 82 - 20 = 62,
        // six at 82 - 60 = 22.
        LONG top;
    } cases[] = {{u"a\nb", 62}, {u"a\nb\nc\nd\ne\nf", 22}};
    for (const Case& c : cases) {
        // Showing a cut-in slides the window away from its place, so it is put back before the
        // next one starts; otherwise the slides would add up.
        cutIn.MoveTo(home.x, home.y);
        cutIn.SetCutInBody(3, c.text, 0.0f);
        ASSERT_FALSE(cutIn.GetPagePrimitives().empty());
        EXPECT_EQ(cutIn.GetPagePrimitives()[0]->GetRect().top, c.top);
        EXPECT_EQ(PictureOf(cutIn), 3);
    }
    Run(400);

    // A looping animation keeps alternating across page changes.
    CEvAnimation animation;
    // Picture 22 for 300 ms and 24 for 100, so one round takes 400 ms.
    animation.AddFrame(22, 300);
    animation.AddFrame(24, 100);
    animation.SetLoop(TRUE);
    cutIn.MoveTo(home.x, home.y);
    cutIn.SetCutInAnimation(animation, u"1\n2\n3\n4\n5\n6\n7", 0.0f);
    std::vector<LONG> pictures;
    const auto watch = [&](int ms) {
        for (int t = 0; t < ms; t += 16) {
            Step(16);
            const LONG p = PictureOf(cutIn);
            // Notes a picture only when it differs from the last one. A frame without a picture
            // would add -1 and break the strict alternation checked below.
            if (pictures.empty() || pictures.back() != p) pictures.push_back(p);
        }
    };
    watch(900);
    ASSERT_TRUE(cutIn.IsShownAndEnabled());
    ASSERT_TRUE(events_->Advance());
    watch(900);
    // 900 ms hold two full rounds and the start of a third, so five entries are the least to
    // expect even before the page changes.
    EXPECT_GE(pictures.size(), 5u);
    for (size_t i = 0; i < pictures.size(); ++i) EXPECT_EQ(pictures[i], i % 2 == 0 ? 22 : 24) << i;

    // A click on the last page while its timer runs slides it out once.
    cutIn.MoveTo(home.x, home.y);
    cutIn.SetCutIn(0, u"Nina", u"only", 5.0f);
    Run(400);
    ASSERT_TRUE(cutIn.IsAutoTimerRunning());
    // The slide-in has moved the window down by 112, from home to its shown place.
    EXPECT_EQ(cutIn.GetPosition().y, home.y + 112);
    EXPECT_TRUE(events_->Advance());
    // The click stops the timer at once; if it ran on, its end would start a second slide.
    EXPECT_FALSE(cutIn.IsAutoTimerRunning());
    Step(16);
    EXPECT_FALSE(events_->Advance());
    Run(400);
    EXPECT_FALSE(cutIn.IsShown());
    // Back at the starting height, which a window that slid out twice would have missed.
    EXPECT_EQ(cutIn.GetPosition().y, home.y);
}

// ---------------------------------------------------------------------------
// Choice and pop-up windows

TEST_F(EvWindowTest, AChoiceOfTwoResumesTheScriptWithTheChosenIndex)
{
    Begin();
    auto& choice = Window<CEvChoiceWindow>(CEventManager::WINDOW_CHOICE);
    choice.SetChoices2(u"Which way?", u"North", u"South");
    // The answers cannot be pressed while the window is still fading in.
    EXPECT_FALSE(choice.IsWindowEnabled());
    Run(350);
    EXPECT_TRUE(choice.IsShownAndEnabled());
    std::vector<bool> shown;
    // The four answer buttons have the control ids 0 to 3; with two choices the last two must be
    // hidden.
    for (int id = 0; id < 4; ++id) shown.push_back(choice.GetDlgItem(id)->IsWindowVisible());
    EXPECT_EQ(shown, (std::vector<bool>{true, true, false, false}));
    EXPECT_EQ(static_cast<CRyButton*>(choice.GetDlgItem(1))->GetCaption(), u"South");
    // A command from a control that is no answer changes nothing.
    choice.OnCommand(7, 0, 0);
    Run(350);
    EXPECT_TRUE(choice.IsShown());
    choice.OnCommand(1, 0, 0);
    // The answer is taken, but the script goes on only after the window has faded out.
    EXPECT_FALSE(Resumed());
    Run(350);
    ASSERT_TRUE(Resumed());
    EXPECT_FALSE(choice.IsShown());
    EXPECT_EQ(events_->PeekValue().vt, VT_I4);
    // The index counts from zero, so 1 is "South".
    EXPECT_EQ(events_->PeekValue().lVal, 1);
}

TEST_F(EvWindowTest, APopUpClosesItselfAfterItsTimeAndPlacesItsPictureInALowWindow)
{
    Begin();
    auto& popup = Window<CEvPopUpWindow>(CEventManager::WINDOW_POPUP);
    popup.Show(u"Land ho", 2.5f);
    int shownAt = -1, closingAt = -1;
    // Finds the first frame in which the pop-up takes a click and the first after it in which it
    // no longer does. The bound of 4000 ms ends the loop if it does not close.
    for (int t = 16; t < 4000 && closingAt < 0; t += 16) {
        Step(16);
        if (shownAt < 0 && popup.IsShownAndEnabled()) shownAt = t;
        if (shownAt >= 0 && !popup.IsShownAndEnabled()) closingAt = t;
    }
    ASSERT_GE(shownAt, 0);
    // The timer's 2500 ms, seen within the frames its end and the fade take.
    EXPECT_NEAR(closingAt - shownAt, 2500, 48);
    Run(400);
    EXPECT_FALSE(popup.IsShown());
    EXPECT_TRUE(Resumed());
    EXPECT_EQ(ChatLines(), std::vector<std::string>{"line 9/65 Land ho"});

    // A picture in a window 108 pixels high sits at the top; the text beside
    // it.
    popup.ShowPicture(5, u"Treasure", 0.0f);
    const CDrawPrimitive* picture = nullptr;
    for (const CDrawPrimitive* p : popup.GetContent())
        if (p->GetId() == CEvTimedTextWindow::kPictureId) picture = p;
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetRect().top, 0);
    EXPECT_EQ(picture->GetRect().left, 16);
    // Without a timer it waits for a click.
    Run(3000);
    // 3000 ms is longer than the 2500 of the pop-up before, so a timer left over from that one
    // would have closed this window.
    EXPECT_TRUE(popup.IsShownAndEnabled());
}

// ---------------------------------------------------------------------------
// Pixels

class EvWindowPixelTest : public draw2dtest::OnOpenGL<EvWindowTest> {
protected:
    // The three channels are equal, 0xC8 = 200, so one expected value serves for each of them when
    // the curtain halves the scene.
    static constexpr D3DCOLOR kScene = 0xFFC8C8C8;
    d3d9test::Pixels Draw(const char* name) { return DrawWindowFrames(2, name, kScene); }
};

TEST_F(EvWindowPixelTest, TheCurtainHalfWayToBlackHalvesTheSceneAndAPictureShowsAtItsWindow)
{
    const D3DPRESENT_PARAMETERS& pp = device_.GetPresentParameters();
    // The screen takes the size of the back buffer before the event screen is made, so that window
    // positions can be read as pixel positions.
    windows_.SetScreenSize(int(pp.BackBufferWidth), int(pp.BackBufferHeight));
    Begin();
    // A character picture of cache 10 (32 x 32 of 0xCC33AA) at (300, 200).
    auto& stage = Window<CEvStageWindow>(CEventManager::WINDOW_STAGE);
    auto& face = Window<CEvCharacterWindow>(CEventManager::WINDOW_CHARACTER_1);
    stage.ShowWindow(CDxWindow::SHOW_ACTIVATE);
    face.MoveTo(300, 200);
    face.SetImage(0);
    face.ShowWindow(CDxWindow::SHOW_ACTIVATE);
    const d3d9test::Pixels picture = Draw("event_character_picture");
    // The picture covers 300 to 331 across and 200 to 231 down. (316, 216) is its middle and (300,
    // 200) its first pixel; (340, 216) and (316, 240) lie 8 pixels past the right and lower edges,
    // where the scene must be untouched.
    EXPECT_EQ(picture.at(316, 216) & 0xFFFFFF, 0xCC33AAu);
    EXPECT_EQ(picture.at(300, 200) & 0xFFFFFF, 0xCC33AAu);
    EXPECT_EQ(picture.at(340, 216) & 0xFFFFFF, kScene & 0xFFFFFF);
    EXPECT_EQ(picture.at(316, 240) & 0xFFFFFF, kScene & 0xFFFFFF);

    // The curtain half way through a 600-ms fade to black.
    face.ShowWindow(CDxWindow::SHOW_HIDE);
    auto& curtain = Window<CEvCurtainWindow>(CEventManager::WINDOW_CURTAIN);
    curtain.SetColour(0xFF000000);
    curtain.FadeIn(600, EV_KEY_FADE_IN, TRUE);
    Step(300);
    // The frame of 300 ms still draws the fade at 0. This one adds no time but sees the 300 that
    // have passed, half of 600, so the alpha becomes 128.
    Step(0);
    ASSERT_EQ(curtain.GetAlpha(), 128);
    const d3d9test::Pixels half = Draw("event_curtain_half_way");
    for (const POINT at : {POINT{10, 10}, POINT{400, 300}, POINT{LONG(pp.BackBufferWidth) - 5, 20}}) {
        const std::uint32_t c = half.at(UINT(at.x), UINT(at.y));
        // Black at alpha 128 leaves 200 x (1 - 128 / 255), about 99.6, so 100 is expected, with
        // one step allowed for rounding. The points near the corners show that the curtain covers
        // the whole screen.
        for (int shift : {0, 8, 16}) EXPECT_NEAR(int((c >> shift) & 0xFF), 0xC8 / 2, 1) << at.x << "," << at.y;
    }
}

}  // namespace
