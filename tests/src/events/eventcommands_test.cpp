// The event manager's script commands over the game window fixture: the
// dispatch and its argument checks, the texts and their layout, choices and
// animation presets, the stage's pictures, blocks and timing, the world's
// music, sounds, characters, camera and requests, the own character's values,
// and real pixels of a stage a script builds on the OpenGL backend.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "../ui/window_fixture.h"
#include "data/datacontext.h"
#include "data/gamecore.h"
#include "datagen.h"
#include "draw2d/fontmanager.h"
#include "draw2d/stillcache.h"
#include "event_scripts.h"
#include "events/eventcommands.h"
#include "events/eventmanager.h"
#include "game/affairs/affairstack.h"
#include "recording_affair_outlets.h"
#include "queued_sounds.h"
#include "text_tables.h"

namespace {

using datagen::Bytes;
using datagen::EsInteger;
using datagen::EsMethod;
using datagen::EsString;

// What the manager asks of the application, recorded; requests are sent
// unless refused, the camera exists when there is a scene.
class CRecordingEventHost : public IEventHost {
public:
    void SendEventEnd(LONG value) override { reports.push_back(value); }
    int SendEventRequest(int subtype, DWORD a, DWORD b) override
    {
        // Logged before the answer, so a refused request is recorded too. The manager turns -1
        // into E_FAIL and 1 into a wait.
        requests.emplace_back(subtype, a, b);
        return refuse ? -1 : 1;
    }
    void PlayAreaBgm(BOOL) override {}
    BOOL IsEventCameraMoving() override { return FALSE; }
    BOOL MoveEventCamera(const float* eye, const float* target, DWORD ms) override
    {
        // The length of a row tells the calls apart: seven numbers for a move, three for an orbit,
        // one for a restore. Rows are added even when there is no scene and the call fails.
        camera.push_back({eye[0], eye[1], eye[2], target[0], target[1], target[2], float(ms)});
        return scene;
    }
    BOOL OrbitEventCamera(float pitch, float distance, DWORD ms) override
    {
        camera.push_back({pitch, distance, float(ms)});
        return scene;
    }
    BOOL RestoreEventCamera(DWORD ms) override
    {
        camera.push_back({float(ms)});
        return scene;
    }
    LONG GetCurrentAreaId() override { return area; }

    std::vector<LONG> reports;
    std::vector<std::tuple<int, DWORD, DWORD>> requests;
    std::vector<std::vector<float>> camera;
    BOOL refuse = FALSE;
    BOOL scene = TRUE;
    // The generated stop 2 lies in area 1, so walks to it work until a test changes this.
    LONG area = 1;
};

// Argument values as a script passes them.
VARIANT I4(LONG v)
{
    VARIANT out;
    VariantInit(&out);
    out.vt = VT_I4;
    out.lVal = v;
    return out;
}
VARIANT R4(float v)
{
    VARIANT out;
    VariantInit(&out);
    out.vt = VT_R4;
    out.fltVal = v;
    return out;
}
// The VARIANT owns the allocated string; Call frees it after the command, so a value made here is
// good for one call.
VARIANT Str(const char16_t* text)
{
    VARIANT out;
    VariantInit(&out);
    out.vt = VT_BSTR;
    out.bstrVal = SysAllocString(text);
    return out;
}

class EventCommandTest : public uitest::RyBaseWindowTest {
protected:
    void SetUp() override
    {
        RyBaseWindowTest::SetUp();
        // A fatal failure or skip in the base returns from the base's SetUp alone, so it has to be
        // checked here before anything uses the device.
        if (HasFatalFailure() || IsSkipped()) return;
        std::string error;
        // The generated files must be on disk before the still caches open and the core loads from
        // them.
        ASSERT_TRUE(datagen::WriteDataTree(dir_.path(), error)) << error;
        GetStillCaches().SetDevice(&device_, S2DTextureFormats{});
        ASSERT_TRUE(OpenBaseStillCaches());
        context_.SetGameCore(&core_);
        ASSERT_TRUE(core_.LoadData());
        stack_.SetOutlets(&outlets_);
        // Made last, when the caches, the core and the outlets are in place.
        events_ = std::make_unique<CEventManager>(&host_);
    }
    void TearDown() override
    {
        // The manager goes first, while the caches, the core and the window fixture it works with
        // still exist. After a SetUp that returned early the pointer is null and reset does
        // nothing.
        events_.reset();
        CloseAllStillCaches();
        context_.SetGameCore(nullptr);
        RyBaseWindowTest::TearDown();
    }
    // A script whose one command (a request) waits: the event screen is
    // made and shown; the commands are then called by hand.
    void Begin()
    {
        Load({EsMethod(0, 151, {EsInteger(0)})});
        for (int i = 0; i < 3; ++i) events_->Run();
        ASSERT_EQ(events_->GetPlayerState(), 2);
        ASSERT_EQ(events_->GetWaitState(), 1);
        // Drops the request the script itself sent, so a test counts from an empty log.
        host_.requests.clear();
    }
    void Load(std::vector<datagen::EsNode> commands)
    {
        // Wraps the commands as step 0 of event 1, the smallest script the manager can play.
        const Bytes script = datagen::MakeEventScript({datagen::EsEvent(1, {datagen::EsStep(0, std::move(commands))})});
        ASSERT_EQ(events_->LoadBytes(script.data(), UINT(script.size())), S_OK);
    }
    // Calls a command as the script player would and returns its raw result: S_OK goes on, S_FALSE
    // or 1 waits, 0 is a start that does not wait. The arguments are cleared afterwards, which
    // frees their strings; the result stays the caller's to clear.
    HRESULT Call(LONG method, std::vector<VARIANT> args = {}, VARIANT* result = nullptr)
    {
        const HRESULT hr = events_->Invoke(method, LONG(args.size()), args.empty() ? nullptr : args.data(), result);
        for (VARIANT& a : args) VariantClear(&a);
        return hr;
    }
    // Update takes seconds, while the tests count in milliseconds.
    void Step(int ms) { events_->Update(float(ms) / 1000.0f); }
    void Run(int ms)
    {
        // Whole steps of 16 ms, so the time is rounded up: Run(300) makes 19 steps, 304 ms.
        for (int t = 0; t < ms; t += 16) Step(16);
    }
    std::vector<std::string> ChatLines()
    {
        // Chat lines travel as affairs and reach the recording outlets when the stack is
        // processed. Taking the log also empties it, so the next call returns new lines alone.
        stack_.ProcessAffairs();
        std::vector<std::string> lines = std::move(outlets_.calls);
        // A moved-from vector has no promised content, so it is emptied explicitly.
        outlets_.calls.clear();
        return lines;
    }
    // The cast is unchecked: T must be the class the manager made for that index.
    template <class T>
    T& Window(int index)
    {
        return *static_cast<T*>(events_->GetWindow(index));
    }
    CEvWindow& Picture(int index) { return *events_->GetWindow(index); }
    // The stage's places are given relative to this window, so the tests add its position to them.
    POINT Zone() { return events_->GetWindow(CEventManager::WINDOW_ZONE)->GetPosition(); }
    // The effect the last command started.
    const CEvEffect* LastEffect() const
    {
        // The newest effect is at the back of the list; null when none is running.
        return events_->GetEffects().empty() ? nullptr : AsEvEffect(events_->GetEffects().back());
    }
    // Adds a character and marks it with an event number, by which the script commands find it.
    // The reference belongs to the core and ends when command 152 removes the character.
    CCoreCharacter& EventCharacter(int id, LONG number)
    {
        core_.AddCharacter(id);
        CCoreCharacter* c = core_.FindCharacter(id);
        c->SetEventNumber(number);
        return *c;
    }

    CDataContext context_;
    CGameCore core_;
    CAffairStack stack_;
    affairtest::RecordingOutlets outlets_;
    CRecordingEventHost host_;
    // Declared after the host and the core, so it is also destroyed before them.
    std::unique_ptr<CEventManager> events_;
};

// The id of the generated tree's one town record.
LONG TownId()
{
    const auto& schemas = datagen::StaticTableSchemas();
    // Record ids follow the order of the schemas: the table at index i has its record at 100 + i.
    // Without a table named "Town" the result is -1.
    for (std::size_t i = 0; i < schemas.size(); ++i)
        if (std::string(schemas[i].name) == "Town") return LONG(100 + i);
    return -1;
}

// ---------------------------------------------------------------------------
// Dispatch

TEST_F(EventCommandTest, UnknownMethodsAndArgumentsOfWrongCountOrTypeFailAndDoNothing)
{
    Begin();
    // 181 is the last command, so 182 and -1 are the nearest numbers on either side of the range.
    EXPECT_EQ(Call(182), E_NOTIMPL);
    EXPECT_EQ(Call(-1), E_NOTIMPL);
    struct Case {
        const char* what;
        LONG method;
        std::vector<VARIANT> args;
    };
    std::vector<Case> cases;
    cases.push_back({"message without text", 23, {}});
    cases.push_back({"message with a number for its text", 23, {I4(5)}});
    cases.push_back({"message at a position without the position", 39, {Str(u"Hi")}});
    cases.push_back({"id variant with a text", 24, {Str(u"Hi")}});
    // Types are matched exactly: an integer is not converted where seconds are expected as a
    // float. The wait of an integer below fails for the same reason.
    cases.push_back({"cut-in whose seconds are an integer", 95, {I4(0), Str(u"Hi"), I4(2)}});
    cases.push_back({"choice with one option", 71, {Str(u"Which?"), Str(u"A")}});
    cases.push_back({"wait of an integer", 134, {I4(1)}});
    cases.push_back({"request without its value", 151, {}});
    cases.push_back({"camera without its flag", 138, {R4(1.0f)}});
    for (Case& c : cases) {
        // Moving the arguments hands their strings to Call, which frees them.
        EXPECT_EQ(Call(c.method, std::move(c.args)), E_INVALIDARG) << c.what;
        // Checked after every case: the arguments are refused before any effect starts.
        EXPECT_EQ(events_->GetEffectCount(), 0u) << c.what;
    }
    EXPECT_FALSE(Picture(CEventManager::WINDOW_MESSAGE).IsShown());
    EXPECT_TRUE(host_.requests.empty());
    EXPECT_TRUE(host_.camera.empty());
}

TEST_F(EventCommandTest, OnlyTheValueCommandsWriteTheResultAndThePropertiesReadTheOwnCharacter)
{
    Begin();
    CCoreCharacter& own = *core_.GetMyCharacter();
    own.SetName(CString(u"Nina"));
    own.SetMoney(1234);
    // The top bit is set on purpose: the value must come back as 65534, not as the negative number
    // a signed 16-bit reading would give.
    own.m_values.wSkillValue = 0xFFFE;
    own.SetFormFlag(3);
    own.m_values.byBaseCode = 4;
    const LONG params[8] = {10, 11, 1, 2, 3, 0, 0, 0};
    for (int i = 0; i < 8; ++i) own.m_nCachedValue[i] = params[i];

    // A marker value: command 135 succeeds but has no value to return, so 55 must still be there
    // afterwards.
    VARIANT result = I4(55);
    EXPECT_EQ(Call(135, {I4(9)}, &result), S_OK);
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(result.lVal, 55);
    EXPECT_EQ(events_->GetEndReport(), 9);
    EXPECT_EQ(Call(158, {}, &result), S_OK);
    EXPECT_EQ(result.lVal, 1234);
    EXPECT_EQ(Call(159, {}, &result), S_OK);
    EXPECT_EQ(result.lVal, 0xFFFE);
    EXPECT_EQ(Call(157, {}, &result), S_OK);
    ASSERT_EQ(result.vt, VT_BSTR);
    EXPECT_EQ(std::u16string(result.bstrVal), u"Nina");
    // The name came back as a string the caller owns.
    VariantClear(&result);

    // Form flag 3, base code 4, the cached values 10 and 11, and 6, which is 1 + 2 + 3 from the
    // cached values at 2 to 4.
    const LONG expected[5] = {3, 4, 10, 11, 6};
    for (LONG p = 0; p < 5; ++p) {
        VARIANT v;
        VariantInit(&v);
        ASSERT_EQ(events_->GetProperty(p, &v), S_OK) << p;
        EXPECT_EQ(v.vt, VT_I4);
        EXPECT_EQ(v.lVal, expected[p]) << p;
    }
    VARIANT v = I4(1);
    // Five properties, 0 to 4, can be read, and writing one is refused.
    EXPECT_EQ(events_->GetProperty(5, &v), E_NOTIMPL);
    EXPECT_EQ(events_->SetProperty(0, &v), E_NOTIMPL);
}

// ---------------------------------------------------------------------------
// Texts

TEST(EventText, EscapesBecomeLineEndsAndTheMarksTheNames)
{
    SEvTextNames names;
    // The marks count from 1 and the array from 0: $%1$s takes names[0], $%5$s takes names[4]. The
    // names left empty here make their marks vanish.
    names.names[0] = u"Nina";
    names.names[4] = u"Lisboa";
    // The doubled backslashes are escapes spelled out in the script's text. A spelled \r\n becomes
    // one line end, not two, and \r or \n alone becomes one as well; \f becomes a form feed.
    const struct {
        std::u16string in, out;
    } cases[] = {
        {u"A\\r\\nB", u"A\nB"},
        {u"A\nB", u"A\nB"},
        {u"A\\nB\\rC\\fD", u"A\nB\nC\fD"},
        {u"Hello $%1$s of $%5$s", u"Hello Nina of Lisboa"},
        {u"$%2$s$%3$s$%4$s!", u"!"},
    };
    for (const auto& c : cases) EXPECT_EQ(ExpandEventText(c.in, names), c.out);
    std::u16string name, body;
    // The split is at the first line end; later ones stay in the body.
    EXPECT_TRUE(SplitEventName(u"Anna\nHello\nthere", &name, &body));
    EXPECT_EQ(name, u"Anna");
    EXPECT_EQ(body, u"Hello\nthere");
    EXPECT_FALSE(SplitEventName(u"Hello", &name, &body));
    // The name still held "Anna" from the call before, so a failed split must also empty it.
    EXPECT_EQ(name, u"");
    EXPECT_EQ(body, u"Hello");
}

TEST(EventText, TheBoxIsCentredExceptAtTheOuterPositions)
{
    // Position 3 spans x 240 to 560, so a width of 100 starts at 240 + (320 - 100) / 2 = 350. At
    // position 1 the narrow box is centred on 144; a width of 300 would start at -6 there and is
    // placed at 16 instead. At position 5 the centre is 656, and the wide box ends at 776 instead
    // of 806.
    const struct {
        LONG position, width;
        RECT box;
    } cases[] = {
        {-1, 100, {350, 348, 450, 418}},  // centred in position 0's rectangle
        {3, 100, {350, 348, 450, 418}},  {1, 300, {16, 348, 316, 418}},  {1, 100, {94, 348, 194, 418}},
        {5, 300, {476, 348, 776, 418}},  {5, 100, {606, 348, 706, 418}}, {6, 100, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        // A negative position has no rectangle of its own and borrows that of position 0.
        const RECT r = LayOutEventMessage(c.position, GetEventMessageRect(c.position < 0 ? 0 : c.position), c.width);
        EXPECT_EQ(r.left, c.box.left) << c.position << "/" << c.width;
        EXPECT_EQ(r.right, c.box.right) << c.position << "/" << c.width;
        EXPECT_EQ(r.top, c.box.top) << c.position;
        EXPECT_EQ(r.bottom, c.box.bottom) << c.position;
    }
}

// The show and hide commands set one flag each and leave the other; the
// event's end clears both.
TEST_F(EventCommandTest, TheShowAndHideCommandsSetTheirOwnFlagAndTheEndClearsBoth)
{
    Begin();
    struct Case {
        LONG method;
        BOOL own, others;
    };
    // The order matters, as each case starts from the flags the one before left. 148 hides the own
    // character and 147 shows it; 150 hides the others and 149 shows them.
    const Case cases[] = {{148, TRUE, FALSE}, {150, TRUE, TRUE},  {147, FALSE, TRUE},
                          {148, TRUE, TRUE},  {149, TRUE, FALSE}, {147, FALSE, FALSE}};
    for (const Case& c : cases) {
        EXPECT_EQ(Call(c.method), S_OK) << c.method;
        EXPECT_EQ(events_->IsOwnCharacterHidden(), c.own) << c.method;
        EXPECT_EQ(events_->AreOthersHidden(), c.others) << c.method;
    }
    // The cases end with both flags off, so both are set again to give Clear something to undo.
    EXPECT_EQ(Call(148), S_OK);
    EXPECT_EQ(Call(150), S_OK);
    events_->Clear();
    EXPECT_FALSE(events_->IsOwnCharacterHidden());
    EXPECT_FALSE(events_->AreOthersHidden());
}

TEST_F(EventCommandTest, AMessageShowsItsNameAndBodyInItsBoxWithTheNamesPutIn)
{
    Begin();
    CCoreCharacter& own = *core_.GetMyCharacter();
    own.SetName(CString(u"Nina"));
    own.m_nCachedValue[7] = TownId();  // the generated town, "Town"
    auto& message = Window<CEvMessageWindow>(CEventManager::WINDOW_MESSAGE);

    // The result 1 makes the script wait until the player has read the text.
    EXPECT_EQ(Call(39, {Str(u"Anna\\r\\nHello"), I4(3)}), 1);
    EXPECT_TRUE(message.IsShown());
    Run(300);
    // The first line became the name, which is drawn apart from the body.
    ASSERT_NE(message.GetNamePrimitive(), nullptr);
    EXPECT_EQ(message.GetShownText(), u"Hello");
    // Position 3 is (240, 348, 320 x 70) of the zone; the message window
    // sits 100 pixels left of the zone and 336 below its top.
    RECT measured{};
    // The text is measured with the width of position 3, 320, as its limit, so the expected box
    // follows the font in use.
    GetFontManager().MeasureText(u"Hello", &measured, 0, 320, 0);
    // In the message window's coordinates position 3 runs from 240 + 100 = 340 to 560 + 100 = 660,
    // and the text is centred between them.
    const LONG left = (340 + 660 - measured.right) / 2;
    EXPECT_EQ(message.GetTextRect().left, left);
    EXPECT_EQ(message.GetTextRect().right, left + measured.right);
    // 348 - 336 = 12 is the top of the box; the name takes the first line, so the body starts one
    // line lower.
    EXPECT_EQ(message.GetTextRect().top, 12 + CEvMessageWindow::kLineHeight);

    // The centred message never splits; the names are put in.
    message.Advance();
    // Gives the dismissed message time to go before the next one is asked for.
    Run(300);
    EXPECT_EQ(Call(23, {Str(u"$%1$s\\nof $%5$s")}), 1);
    Run(300);
    // This text has a line end too, yet no name is cut from it.
    EXPECT_EQ(message.GetNamePrimitive(), nullptr);
    EXPECT_EQ(message.GetShownText(), u"Nina\nof Town");
    // A town without a record is the empty text.
    own.m_nCachedValue[7] = 999;
    message.Advance();
    Run(300);
    EXPECT_EQ(Call(23, {Str(u"[$%5$s]")}), 1);
    Run(300);
    EXPECT_EQ(message.GetShownText(), u"[]");
}

TEST_F(EventCommandTest, InsideABlockTextsDoNotWaitAndTheNoticeLineNeverWaits)
{
    Begin();
    EXPECT_EQ(Call(132), S_OK);
    // Between 132 and 133 a command starts its text and returns 0; the wait is gathered up and
    // returned as the 1 of 133.
    EXPECT_EQ(Call(23, {Str(u"Inside")}), 0);
    EXPECT_EQ(Call(47, {Str(u"Pop")}), 0);
    EXPECT_EQ(Call(133), 1);
    Run(400);
    // Throws away whatever was reported so far, so the next check sees the notice line alone.
    ChatLines();
    EXPECT_EQ(Call(119, {Str(u"A line\\nstays")}), S_OK);
    // The chat line carries the text as it is.
    EXPECT_EQ(ChatLines(), std::vector<std::string>{"line 9/65  by A line\\nstays"});
    // Closing a block that was not opened fails and must not take the lock count below 0.
    EXPECT_EQ(Call(133), E_FAIL);
    EXPECT_EQ(events_->GetLockCount(), 0);

    // The id variants take message 100 of their source with the own name.
    core_.GetMyCharacter()->SetName(CString(u"Nina"));
    // In the order of commands 120 to 126, each of which reads its message from a different
    // source.
    const char* sources[7] = {"Map 3", "Table 2", "Table 6", "Table 1", "Table 3", "Table 4", "Table 5"};
    for (int variant = 1; variant < 8; ++variant) {
        EXPECT_EQ(Call(119 + variant, {I4(100)}), S_OK) << variant;
        EXPECT_EQ(ChatLines(),
                  std::vector<std::string>{std::string("line 9/65  by ") + sources[variant - 1] + " greets Nina"})
            << variant;
    }
}

// ---------------------------------------------------------------------------
// Choices and animations

TEST_F(EventCommandTest, AChoiceIsSizedByItsTextsAndTheChosenAnswerSelectsTheBranch)
{
    using namespace datagen;
    // A switch over the choice: the first answer asks 21/2 with 10, the
    // second with 20.
    Load({EsSwitch({EsMethod(0, 71, {EsString("Which way shall we go", false), EsString("abc"), EsString("abcd")}),
                    EsCase({EsInteger(0), EsSuccess({EsMethod(0, 151, {EsInteger(10)})})}),
                    EsCase({EsInteger(1), EsSuccess({EsMethod(0, 151, {EsInteger(20)})})})})});
    // The same three runs as in Begin bring the script to its first waiting command, here the
    // choice.
    for (int i = 0; i < 3; ++i) events_->Run();
    ASSERT_EQ(events_->GetWaitState(), 1);
    auto& choice = Window<CEvChoiceWindow>(CEventManager::WINDOW_CHOICE);
    // 21 characters: 256 + 2 x (168 - 112); two options: 48 above 240.
    EXPECT_EQ(choice.GetRect().right - choice.GetRect().left, 368);
    // The choice sits 240 - 48 = 192 below the top of the zone.
    EXPECT_EQ(choice.GetRect().top, Zone().y + 192);
    Run(400);
    // Answers count from 0, so 1 is the second option, "abcd".
    choice.OnCommand(1, 0, 0);
    Run(400);
    // The player has the answer by now; this run lets the switch pick its case and send that
    // case's request.
    events_->Run();
    ASSERT_EQ(host_.requests.size(), 1u);
    EXPECT_EQ(host_.requests[0], std::make_tuple(2, DWORD(20), DWORD(0)));
}

TEST(EventText, TheAnimationPresetsBuildTheirFrames)
{
    // Preset 6 is a single still picture with a time of 0, so it has no next frame to wait for.
    const struct {
        LONG preset;
        int count;
        LONG first, last, lastMs;
    } cases[] = {{0, 2, 0, 1, 1000}, {2, 8, 22, 28, 1000}, {6, 1, 32, 32, 0}, {11, 6, 48, 53, 1000}};
    for (const auto& c : cases) {
        CEvAnimation a;
        EXPECT_TRUE(BuildEventAnimation(c.preset, &a));
        ASSERT_EQ(a.GetCount(), c.count) << c.preset;
        LONG picture = 0, ms = 0;
        a.GetCurrent(&picture, &ms);
        EXPECT_EQ(picture, c.first) << c.preset;
        // One step fewer than there are frames stops on the last one; another would start a
        // looping preset again.
        for (int i = 1; i < c.count; ++i) a.Advance();
        a.GetCurrent(&picture, &ms);
        EXPECT_EQ(picture, c.last) << c.preset;
        EXPECT_EQ(ms, c.lastMs) << c.preset;
    }
    // Preset 1 does not loop: past its last frame it stays.
    CEvAnimation once;
    BuildEventAnimation(1, &once);
    once.Advance(), once.Advance();
    EXPECT_FALSE(once.Advance());
    // The numbers just outside the presets 0 to 11. The build fails and leaves the animation
    // without frames.
    for (LONG preset : {-1L, 12L}) {
        CEvAnimation none;
        EXPECT_FALSE(BuildEventAnimation(preset, &none));
        EXPECT_EQ(none.GetCount(), 0);
    }
}

// ---------------------------------------------------------------------------
// The stage

TEST_F(EventCommandTest, PicturesTakeTheirPlacesAndTimesAndAThirdBackgroundFails)
{
    Begin();
    const POINT z = Zone();
    const RECT stage = Picture(CEventManager::WINDOW_STAGE).GetRect();
    // The height of the stage, used below as the y of its bottom edge.
    const LONG h = stage.bottom - stage.top;
    EXPECT_EQ(Call(0, {I4(0), I4(0), I4(1)}), 1);
    EXPECT_TRUE(Picture(CEventManager::WINDOW_STAGE).IsShown());
    // Mode 1 fades a background in over 600 ms, while a character shown with mode 1 takes 300.
    EXPECT_EQ(LastEffect()->GetDuration(), 600);
    EXPECT_EQ(Picture(CEventManager::WINDOW_BACKGROUND_1).GetPosition().x, z.x + 144);
    EXPECT_EQ(Picture(CEventManager::WINDOW_BACKGROUND_1).GetPosition().y, z.y + 40);
    EXPECT_EQ(Call(0, {I4(3), I4(1), I4(0)}), 1);
    // Both background windows are taken by the two calls before, so a third picture has nowhere to
    // go.
    EXPECT_EQ(Call(0, {I4(2), I4(0), I4(0)}), E_FAIL);
    EXPECT_EQ(Call(0, {I4(0), I4(0), I4(2)}), E_FAIL);  // a mode outside the table

    EXPECT_EQ(Call(4, {I4(1), I4(7), I4(1)}), 1);
    CEvWindow& face = Picture(CEventManager::WINDOW_CHARACTER_1);
    EXPECT_EQ(face.GetPosition().x, z.x + 272);
    EXPECT_EQ(face.GetPosition().y, z.y + 104);
    EXPECT_EQ(LastEffect()->GetKey(), EV_KEY_FADE_IN);
    EXPECT_EQ(LastEffect()->GetDuration(), 300);
    // Showing a character also makes it the speaker, without a call to command 11.
    EXPECT_EQ(events_->GetSpeaker(), 1);
    // Edge 12 is position 1's x at the stage's bottom; speed 1 moves in
    // 600 ms.
    EXPECT_EQ(Call(9, {I4(1), I4(12), I4(1)}), 1);
    // The cast proves that the move is a slide and not a jump; the assertion guards the use that
    // follows.
    const auto* slide = dynamic_cast<const CEvSlideEffect*>(LastEffect());
    ASSERT_NE(slide, nullptr);
    EXPECT_EQ(slide->GetDuration(), 600);
    // 704 ms in steps, enough for the slide of 600 to end on its target.
    Run(700);
    EXPECT_EQ(face.GetPosition().x, z.x + 64);
    EXPECT_EQ(face.GetPosition().y, h);
    EXPECT_EQ(Call(8, {I4(1), I4(0), I4(4)}), E_FAIL);
    EXPECT_EQ(Call(7, {I4(9), I4(0)}), E_FAIL);  // a picture nobody shows
}

TEST_F(EventCommandTest, TheSpeakerIsRaisedBrightenedAndTheOthersDarkened)
{
    Begin();
    // The block lets both characters appear together, so each call returns 0 and the closing 133
    // waits for them.
    EXPECT_EQ(Call(132), S_OK);
    EXPECT_EQ(Call(4, {I4(1), I4(6), I4(0)}), 0);
    EXPECT_EQ(Call(4, {I4(2), I4(8), I4(0)}), 0);
    EXPECT_EQ(Call(133), 1);
    Run(100);
    CEvWindow& first = Picture(CEventManager::WINDOW_CHARACTER_1);
    CEvWindow& second = Picture(CEventManager::WINDOW_CHARACTER_2);
    // The one shown later lies on top, so raising the first has an effect that can be seen.
    ASSERT_TRUE(first.IsBelow(&second));
    EXPECT_EQ(Call(11, {I4(1)}), 1);
    // The order changes at once, but the brightness takes time and is checked after the run.
    EXPECT_TRUE(second.IsBelow(&first));
    Run(300);
    EXPECT_EQ(first.GetBrightness(), 255);
    EXPECT_EQ(second.GetBrightness(), CEvWindow::kDimmed);
    EXPECT_EQ(events_->GetSpeaker(), 1);
    // Hiding the speaker clears it; nobody speaks: everyone brightens.
    EXPECT_EQ(Call(7, {I4(1), I4(0)}), 1);
    // With -1 as the speaker there is no one to set off from the rest, and command 12 then brings
    // the dimmed character back to 255.
    EXPECT_EQ(events_->GetSpeaker(), -1);
    EXPECT_EQ(Call(12), 1);
    Run(300);
    EXPECT_EQ(second.GetBrightness(), 255);
}

// ---------------------------------------------------------------------------
// The world

TEST_F(EventCommandTest, MusicSoundsAndLoopingSoundsFollowTheirTables)
{
    Begin();
    CSoundSystem& sound = GetSoundSystem();
    // Empties the queue, so sounds from starting the event are not mistaken for those of the
    // commands.
    TakeQueuedSoundIds(sound);
    // Music 40 plays music 0 (the music stops) and is remembered; the
    // volume codes outside the table are full volume.
    EXPECT_EQ(Call(127, {I4(5), I4(2)}), S_OK);
    EXPECT_EQ(sound.GetBgmPlayer().GetCurrentNumber(), 5);
    // Volume code 2 is half volume.
    EXPECT_FLOAT_EQ(sound.GetBgmPlayer().GetMusicVolume(), 0.5f);
    EXPECT_EQ(Call(127, {I4(40), I4(9)}), S_OK);
    // The event remembers the number the script gave, not the 0 the player was told.
    EXPECT_EQ(events_->GetEventMusic(), 40);
    EXPECT_EQ(sound.GetBgmPlayer().GetCurrentNumber(), 0);
    EXPECT_EQ(Call(127, {I4(6), I4(9)}), S_OK);
    EXPECT_FLOAT_EQ(sound.GetBgmPlayer().GetMusicVolume(), 1.0f);
    EXPECT_EQ(Call(128), S_OK);
    // Stopping the music also forgets the remembered number; -1 stands for none.
    EXPECT_EQ(events_->GetEventMusic(), -1);
    EXPECT_EQ(sound.GetBgmPlayer().GetCurrentNumber(), 0);

    const struct {
        LONG number;
        // Numbers 0 to 120 have a sound. 121 and -1 lie just outside the table and give 0xFFFF.
        int id;
    } sounds[] = {{0, 0x600}, {26, 0x801}, {45, 0xD0B}, {51, 0xB01}, {120, 0xC3F}, {121, 0xFFFF}, {-1, 0xFFFF}};
    // The effect at level 0 without tag; 0xFFFF is no sound, nothing queues.
    for (const auto& s : sounds) {
        EXPECT_EQ(Call(129, {I4(s.number)}), S_OK);
        // Read before the next line empties the queue, which keeps one case's sound out of the
        // next.
        const std::vector<SQueuedSound> queued = QueuedSounds(sound);
        TakeQueuedSoundIds(sound);
        if (s.id == 0xFFFF) {
            EXPECT_TRUE(queued.empty()) << s.number;
            continue;
        }
        ASSERT_FALSE(queued.empty()) << s.number;
        EXPECT_EQ(queued.back(), (SQueuedSound{s.id, 0, 0})) << s.number;
    }

    // The count before the loop starts; the checks below compare with it, so slots held by others
    // do not matter.
    const std::size_t held = sound.GetSlotsHeld();
    EXPECT_EQ(Call(130, {I4(3)}), S_OK);
    // Starting a loop that already plays adds nothing: one entry and one slot remain.
    EXPECT_EQ(Call(130, {I4(3)}), S_OK);
    ASSERT_EQ(events_->GetLoopingSounds().size(), 1u);
    const CEventManager::SLoopSe loop = events_->GetLoopingSounds()[0];
    EXPECT_EQ(loop.sound, 0x603);
    EXPECT_EQ(loop.parameter, 100);
    EXPECT_EQ(loop.slot->soundId, 0x603);
    EXPECT_EQ(sound.GetSlotsHeld(), held + 1);
    EXPECT_EQ(Call(131, {I4(3)}), S_OK);
    EXPECT_TRUE(events_->GetLoopingSounds().empty());
    // Stopping the loop gives its slot back, so repeated events do not use the slots up.
    EXPECT_EQ(sound.GetSlotsHeld(), held);
}

TEST_F(EventCommandTest, EventCharactersTurnWalkAndGoAndTheirWaitsAreSet)
{
    Begin();
    CCoreCharacter& guide = EventCharacter(0x1000001, 7);
    // A character of the same number without the event mark is not one.
    core_.AddCharacter(0x1000000);

    // The last argument asks to wait, which gives S_FALSE and a wait on the turn. Direction 10
    // sets no facing.
    EXPECT_EQ(Call(155, {I4(7), I4(10), I4(1)}), S_FALSE);
    EXPECT_EQ(guide.m_nLastFacing, CCoreCharacter::FACING_NONE);
    EXPECT_EQ(events_->GetWaitKind(), CEventManager::WAIT_TURN);
    // Ends the wait by hand, so the next command starts with none pending.
    events_->SetWorldWait(CEventManager::WAIT_NONE, 0);
    EXPECT_EQ(Call(155, {I4(7), I4(4), I4(0)}), S_OK);
    EXPECT_EQ(guide.m_nLastFacing, CCoreCharacter::FACING_DIRECTION);
    // Direction 4 faces along positive x.
    EXPECT_FLOAT_EQ(guide.m_vLastFacing[0], 1.0f);
    EXPECT_EQ(Call(153, {I4(7), I4(12), I4(0)}), S_OK);
    EXPECT_EQ(guide.m_nLastEventMotion, 12);

    // The generated stop 2 lies in area 1 at (150, 250).
    EXPECT_EQ(Call(156, {I4(7), I4(2), I4(1), I4(1)}), S_FALSE);
    EXPECT_EQ(events_->GetWaitKind(), CEventManager::WAIT_WALK);
    // A stop's coordinates are multiplied by 10 for the world: (150, 250) becomes x 1500 and z
    // 2500.
    EXPECT_FLOAT_EQ(guide.m_vMoveTarget[0], 1500.0f);
    EXPECT_FLOAT_EQ(guide.m_vMoveTarget[2], 2500.0f);
    // The third argument chose the hurried speed; the fourth is the wait.
    EXPECT_FLOAT_EQ(guide.m_fTargetSpeed, CCoreCharacter::kHurriedWalkSpeed);
    events_->SetWorldWait(CEventManager::WAIT_NONE, 0);
    // The stop exists but lies in area 1, so no walk can begin from area 2.
    host_.area = 2;
    EXPECT_EQ(Call(156, {I4(7), I4(2), I4(0), I4(0)}), E_FAIL);
    host_.area = 1;
    EXPECT_EQ(Call(156, {I4(7), I4(99), I4(0), I4(0)}), E_FAIL);
    EXPECT_EQ(Call(153, {I4(8), I4(1), I4(0)}), E_FAIL);

    EXPECT_EQ(Call(152, {I4(7)}), S_OK);
    // The character is gone from the core, so guide must not be used from here on.
    EXPECT_EQ(core_.FindCharacter(0x1000001), nullptr);
    EXPECT_EQ(Call(152, {I4(7)}), E_FAIL);
}

TEST_F(EventCommandTest, TheCameraMovesThroughTheSceneAndFailsWithoutOne)
{
    Begin();
    // 1.5 seconds reach the host as 1500 ms, with a pitch of -0.5235988, which is -30 degrees in
    // radians, and a distance of 800.
    EXPECT_EQ(Call(138, {R4(1.5f), I4(1)}), S_FALSE);
    EXPECT_EQ(events_->GetWaitKind(), CEventManager::WAIT_CAMERA);
    events_->SetWorldWait(CEventManager::WAIT_NONE, 0);
    EXPECT_EQ(Call(139, {R4(1), R4(2), R4(3), R4(4), R4(5), R4(6), R4(0.25f), I4(0)}), S_OK);
    // Milliseconds are cut, not rounded: 2.0009 seconds are 2000.9 ms and arrive as 2000.
    EXPECT_EQ(Call(140, {R4(2.0009f), I4(0)}), S_OK);
    const std::vector<std::vector<float>> expected = {
        {-0.5235988f, 800.0f, 1500.0f}, {1, 2, 3, 4, 5, 6, 250.0f}, {2000.0f}};
    EXPECT_EQ(host_.camera, expected);
    host_.scene = FALSE;
    for (LONG method : {138L, 140L}) EXPECT_EQ(Call(method, {R4(1.0f), I4(1)}), E_FAIL) << method;
    // The failed commands asked to wait, but a camera that does not move would never end the wait,
    // so none may be set.
    EXPECT_EQ(events_->GetWaitKind(), CEventManager::WAIT_NONE);
}

TEST_F(EventCommandTest, RequestsSendTheirSubtypeAndValuesAndWaitUnlessUnsent)
{
    Begin();
    // Values a command does not take are sent as 0. 160 and 161 share subtype 11 and differ in the
    // value, 0 or 1; the -1 of 179 travels as the unsigned 0xFFFFFFFF.
    const struct {
        LONG method;
        std::vector<LONG> args;
        int subtype;
        DWORD a, b;
    } cases[] = {
        {151, {5}, 2, 5, 0},    {160, {}, 11, 0, 0},  {161, {}, 11, 1, 0},  {162, {6}, 12, 6, 0},
        {163, {7}, 13, 7, 0},   {164, {}, 14, 0, 0},  {165, {8}, 19, 8, 0}, {166, {9}, 15, 9, 0},
        {167, {1}, 16, 1, 0},   {168, {2}, 18, 2, 0}, {169, {3}, 20, 3, 0}, {175, {4}, 4, 4, 0},
        {176, {5}, 5, 5, 0},    {177, {6}, 6, 6, 0},  {178, {}, 7, 0, 0},   {179, {-1, 2}, 8, 0xFFFFFFFF, 2},
        {180, {3, 4}, 9, 3, 4}, {181, {5}, 10, 5, 0},
    };
    for (const auto& c : cases) {
        std::vector<VARIANT> args;
        for (LONG v : c.args) args.push_back(I4(v));
        host_.requests.clear();
        EXPECT_EQ(Call(c.method, args), S_FALSE) << c.method;
        ASSERT_EQ(host_.requests.size(), 1u) << c.method;
        EXPECT_EQ(host_.requests[0], std::make_tuple(c.subtype, c.a, c.b)) << c.method;
    }
    // A request that was not sent gets no answer, so the command fails instead of waiting for one.
    host_.refuse = TRUE;
    EXPECT_EQ(Call(151, {I4(1)}), E_FAIL);
}

TEST_F(EventCommandTest, OwnAffairsWaitForTheActionAndTheNotices)
{
    Begin();
    for (LONG method = 170; method <= 174; ++method) {
        // Cleared before each call, so the check shows that this very command set the wait.
        events_->SetWorldWait(CEventManager::WAIT_NONE, 0);
        // Every command gets three values, although 174 also works with one below: extra arguments
        // are accepted, missing ones are not.
        EXPECT_EQ(Call(method, {I4(1), I4(2), I4(3)}), S_FALSE) << method;
        EXPECT_EQ(events_->GetWaitKind(), CEventManager::WAIT_AFFAIR) << method;
    }
    EXPECT_EQ(Call(173, {I4(1), I4(2)}), E_INVALIDARG);

    // The blocks reach the dispatcher: 296's count and 297's permit (3, its
    // icon 2) come back in their notices.
    const auto notices = [&](const std::string& values) {
        // Counts the recorded calls that contain the values and then empties the log, so each
        // check covers one command.
        int found = 0;
        for (const std::string& call : outlets_.calls)
            if (call.find(values) != std::string::npos) ++found;
        outlets_.calls.clear();
        return found;
    };
    // The loop above left its own notices in the log.
    outlets_.calls.clear();
    EXPECT_EQ(Call(173, {I4(1), I4(2), I4(3)}), S_FALSE);
    EXPECT_EQ(notices(" 2 0 -1 0"), 1);
    EXPECT_EQ(Call(174, {I4(3)}), S_FALSE);
    EXPECT_EQ(notices(" 3 4 2 0 128 -1 0"), 1);
}

// ---------------------------------------------------------------------------
// Pixels

class EventCommandPixelTest : public draw2dtest::OnOpenGL<EventCommandTest> {
protected:
    // A grey that neither picture has, so a pixel of this colour was covered by nothing.
    static constexpr D3DCOLOR kScene = 0xFFC8C8C8;
    d3d9test::Pixels Draw(const char* name) { return DrawWindowFrames(2, name, kScene); }
    // Runs the script frame by frame until it waits on nothing but the
    // world (or ends).
    void Play(int frames)
    {
        // Sixty frames make 960 ms, well past the 600 ms of the longest fade here.
        for (int i = 0; i < frames; ++i) {
            events_->Run();
            Step(16);
        }
    }
};

TEST_F(EventCommandPixelTest, AScriptsStageShowsItsBackgroundAndCharacterAndItsCurtainCoversTheScreen)
{
    const D3DPRESENT_PARAMETERS& pp = device_.GetPresentParameters();
    // Makes window coordinates and pixels of the back buffer the same, so the points read below
    // need no scaling.
    windows_.SetScreenSize(int(pp.BackBufferWidth), int(pp.BackBufferHeight));
    // Background picture 0 (cache 11, 0xCC33BB) at the centre, character
    // picture 0 (cache 10, 0xCC33AA) at position 7, together; then the
    // request that keeps the script waiting.
    Load({EsMethod(0, 132), EsMethod(0, 0, {EsInteger(0), EsInteger(0), EsInteger(1)}),
          EsMethod(0, 4, {EsInteger(0), EsInteger(7), EsInteger(1)}), EsMethod(0, 133),
          EsMethod(0, 151, {EsInteger(1)}), EsMethod(0, 136, {EsInteger(0), EsInteger(2)}),
          EsMethod(0, 151, {EsInteger(2)})});
    Play(60);
    // One request means the script stands at the first 151 and has not yet reached the curtain.
    ASSERT_EQ(host_.requests.size(), 1u);
    const POINT z = Zone();
    const d3d9test::Pixels stage = Draw("event_script_stage");
    EXPECT_EQ(stage.at(UINT(z.x + 144 + 4), UINT(z.y + 40 + 4)) & 0xFFFFFF, 0xCC33BBu);
    EXPECT_EQ(stage.at(UINT(z.x + 272 + 4), UINT(z.y + 104 + 4)) & 0xFFFFFF, 0xCC33AAu);
    // 40 pixels to the right of the character's left edge lies outside both pictures, so the scene
    // shows through.
    EXPECT_EQ(stage.at(UINT(z.x + 272 + 40), UINT(z.y + 104 + 4)) & 0xFFFFFF, kScene & 0xFFFFFF);

    // The answer resumes the script: the curtain fades to black over 600 ms.
    VARIANT answer = I4(1);
    events_->ResumeWithValue(answer);
    Play(60);
    // The second 151 follows the curtain in the script, so its request shows that the curtain's
    // wait is over.
    ASSERT_EQ(host_.requests.size(), 2u);
    const d3d9test::Pixels black = Draw("event_script_curtain");
    // A corner, a point that showed the background before, and one near the right edge: the
    // curtain covers the whole screen, not just the zone.
    for (const POINT at : {POINT{5, 5}, POINT{z.x + 148, z.y + 44}, POINT{LONG(pp.BackBufferWidth) - 5, 20}})
        EXPECT_EQ(black.at(UINT(at.x), UINT(at.y)) & 0xFFFFFF, 0u) << at.x << "," << at.y;
}

}  // namespace
