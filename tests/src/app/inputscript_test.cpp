// The input script's waits on their own, without a window: a log wait looks
// at every line since the last action step, in whatever order the lines
// came; a wait's limit is time on the clock, not a count of frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/inputscript.h"
#include "common/hostregistration.h"
#include "startup/startuplog.h"
#include "test_support.h"
#include "user/backend.h"
#include "user/sdl_backend.h"
#include "user/winuser.h"

namespace {

// Steps frames until the script stops moving (a wait holds it) or ends.
void StepAll(CInputScript& script, int frames = 20)
{
    for (int i = 0; i < frames && script.IsActive(); ++i) script.Step(CInputScript::SView{});
}

TEST(InputScript, ALogWaitFindsAnyLineSinceTheLastActionWhateverTheOrder)
{
    struct Case {
        const char* name;
        const char* lines;    // logged after the action, '|' between
        std::size_t reached;  // the steps done once they are logged
    } const cases[] = {
        // The second wait's line came before the first's: both pass.
        {"the later line first", "second|first", 4},
        {"in the script's order", "first|second", 4},
        {"among others", "noise|second|more noise|first", 4},
        // Only the first wait's line: the second holds.
        {"one missing", "first", 2},
        {"none", "", 1},
    };
    for (const Case& c : cases) {
        CInputScript script;
        script.LoadText("text go\nwait-log first\nwait-log second\nlog done\n");
        StepAll(script);
        ASSERT_EQ(script.GetNextStep(), 1u) << c.name;
        std::string lines = c.lines;
        for (std::size_t at = 0; !lines.empty() && at != std::string::npos;) {
            const std::size_t bar = lines.find('|', at);
            script.OnLogLine(lines.substr(at, bar == std::string::npos ? bar : bar - at).c_str());
            at = bar == std::string::npos ? bar : bar + 1;
        }
        StepAll(script);
        EXPECT_EQ(script.GetNextStep(), c.reached) << c.name;
        EXPECT_FALSE(script.HasFailed()) << c.name;
    }
}

TEST(InputScript, ALineFromBeforeTheLastActionDoesNotEndALaterWait)
{
    CInputScript script;
    script.LoadText("wait-log ready\nclick 10 10\nwait-log ready\nlog done\n");
    script.OnLogLine("window ready");
    StepAll(script);
    // The first wait took the line, the click was given; the second wait
    // holds for a line after the click.
    EXPECT_EQ(script.GetNextStep(), 2u);
    script.OnLogLine("something else");
    StepAll(script);
    EXPECT_EQ(script.GetNextStep(), 2u);
    script.OnLogLine("window ready again");
    StepAll(script);
    EXPECT_EQ(script.GetNextStep(), 4u);
    EXPECT_FALSE(script.IsActive());
}

TEST(InputScript, AWaitFailsByTheClocksTimeNotByItsFrames)
{
    testsupport::FakeClock clock(50000);
    CInputScript script;
    script.LoadText("limit 30\nwait-log never\nlog done\n");
    // Many frames in no time: a fast machine's.
    StepAll(script, 5000);
    EXPECT_FALSE(script.HasFailed());
    // A slow machine's frames: a second each, 30 of them, is still within.
    for (int i = 0; i < 30; ++i) {
        clock.Advance(1000);
        script.Step(CInputScript::SView{});
    }
    EXPECT_FALSE(script.HasFailed());
    EXPECT_EQ(script.GetNextStep(), 1u);
    clock.Advance(1);
    script.Step(CInputScript::SView{});
    EXPECT_TRUE(script.HasFailed());
    EXPECT_EQ(script.GetExitStatus(), 1);

    // A count of frames is never cut short, however long they take.
    CInputScript frames;
    frames.LoadText("limit 1\nwait-frames 5\nlog done\n");
    for (int i = 0; i < 5; ++i) {
        clock.Advance(10000);
        frames.Step(CInputScript::SView{});
    }
    EXPECT_FALSE(frames.HasFailed());
    EXPECT_EQ(frames.GetNextStep(), 1u);
    frames.Step(CInputScript::SView{});
    EXPECT_FALSE(frames.IsActive());
    EXPECT_FALSE(frames.HasFailed());
    EXPECT_EQ(frames.GetExitStatus(), 0);
}

// The keys the window was given, as its messages, and where its left
// button went down.
std::vector<std::pair<UINT, WPARAM>> g_keys;
std::vector<POINT> g_clicks;

LRESULT KeyRecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_KEYDOWN || message == WM_KEYUP) g_keys.emplace_back(message, wParam);
    if (message == WM_LBUTTONDOWN)
        g_clicks.push_back(POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

class FailureSink : public IStartupLogSink {
public:
    void OnStartupLogLine(const char* line) override
    {
        if (std::string(line).find("input script failed") != std::string::npos) failure = line;
    }
    std::string failure;
};

// The Tab steps against a real window of SDL's offscreen driver: the presses
// come out as the window's key messages, and the test answers each with the
// log line of the target it chose, as the client logs them.
class InputScriptAtAWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        std::string error;
        ASSERT_TRUE(platform::StartSdlBackend(&error)) << error;
        WNDCLASSEXA wc{};
        wc.lpfnWndProc = KeyRecordingProc;
        wc.lpszClassName = "InputScriptAtAWindow";
        ASSERT_NE(RegisterClassExA(&wc), 0);
        window_ = CreateWindowExA(0, "InputScriptAtAWindow", "script", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 320, 240,
                                  nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
        Pump();
        g_keys.clear();
        g_clicks.clear();
    }
    void TearDown() override
    {
        platform::StopSdlBackend();
        platform::ResetWindowManagerForTests();
    }
    static void Pump()
    {
        MSG msg;
        for (int guard = 0; guard < 1000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++guard) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    // One frame: the script's step, then the window's messages; every Tab
    // that went down is answered by the next of the lines (the last one
    // over again once they run out; an empty one, or none, logs nothing).
    void Frame(CInputScript& script, const std::vector<std::string>& answers, CInputScript::SView view = {})
    {
        view.window = window_;
        script.Step(view);
        Pump();
        for (const auto& [message, key] : g_keys) {
            if (key != VK_TAB) continue;
            if (message == WM_KEYUP) {
                ++released_;
                continue;
            }
            ++pressed_;
            const std::string answer =
                answers.empty() ? std::string() : answers[std::min(pressed_ - 1, answers.size() - 1)];
            if (!answer.empty()) script.OnLogLine(answer.c_str());
        }
        g_keys.clear();
    }
    HWND window_ = nullptr;
    std::size_t pressed_ = 0, released_ = 0;
};

TEST_F(InputScriptAtAWindow, TabIsPressedUntilTheNamedTargetIsChosen)
{
    struct Case {
        const char* name;
        std::vector<std::string> answers;  // the line each press brings
        std::size_t presses;               // the presses the step takes
    } const cases[] = {
        {"the first press", {"Note: target 270 chosen (Trader)"}, 1},
        {"after others",
         {"Note: target 258 chosen (Harbourmaster)", "Note: target 770 chosen (Pilot)",
          "Note: target 270 chosen (Trader)"},
         3},
        // A field object of the same number is not the character.
        {"an object of the same number", {"Note: object target 270 chosen", "Note: target 270 chosen (Trader)"}, 2},
        // Another id that holds the wanted one's digits is another.
        {"a longer number", {"Note: target 2701 chosen", "Note: target 1270 chosen", "Note: target 270 chosen"}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pressed_ = released_ = 0;
        CInputScript script;
        script.LoadText("limit 30\ntab-to 270\nlog done\n");
        // A choice from before the step is not its press's.
        script.OnLogLine("Note: target 270 chosen (Trader)");
        for (int i = 0; i < 40 && script.IsActive(); ++i) Frame(script, c.answers);
        EXPECT_FALSE(script.HasFailed());
        EXPECT_FALSE(script.IsActive());
        EXPECT_EQ(pressed_, c.presses);
        // Every press let go again before the next.
        EXPECT_EQ(released_, c.presses);
    }
}

// A command button or a character is clicked where the client shows it,
// once it is there: the step waits while the client answers that it is not,
// the mouse rests on the point, and the click follows a figure that moves.
TEST_F(InputScriptAtAWindow, ACommandButtonOrACharacterIsClickedWhereItIsShownOnceItIsThere)
{
    struct Case {
        const char* name;
        const char* step;
        int id;          // what the client is asked for
        POINT expected;  // {0, 0}: the figure's point at the click
    } const cases[] = {
        // The centre of the button's rectangle.
        {"a command button", "click-command 5", 5, {172, 19}},
        // The figure's point when the click is given (it moves a pixel a
        // frame).
        {"a character", "click-character 770", 770, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_clicks.clear();
        CInputScript script;
        script.LoadText(std::string(c.step) + "\nlog done\n");
        int frame = 0;
        bool shown = false;
        std::vector<int> asked;  // the ids the client was asked for
        CInputScript::SView view;
        view.commandButton = [&](int command, RECT& rect) {
            asked.push_back(command);
            if (!shown) return false;
            rect = RECT{161, 8, 183, 30};
            return true;
        };
        view.characterPoint = [&](int id, POINT& point) {
            asked.push_back(id);
            if (!shown) return false;
            point = POINT{100 + frame, 120};
            return true;
        };
        // Not there yet: no click, however long.
        for (; frame < 10; ++frame) Frame(script, {}, view);
        EXPECT_TRUE(g_clicks.empty());
        EXPECT_EQ(script.GetNextStep(), 0u);
        shown = true;
        int clickedAt = -1;
        for (; frame < 20 && script.IsActive(); ++frame) {
            Frame(script, {}, view);
            if (clickedAt < 0 && !g_clicks.empty()) clickedAt = frame;
        }
        ASSERT_EQ(g_clicks.size(), 1u);
        EXPECT_FALSE(script.IsActive());
        EXPECT_FALSE(script.HasFailed());
        // The mouse rested before the click: not in the first frame shown.
        EXPECT_GT(clickedAt, 10);
        const POINT expected = c.expected.x ? c.expected : POINT{100 + clickedAt, 120};
        EXPECT_EQ(g_clicks[0].x, expected.x);
        EXPECT_EQ(g_clicks[0].y, expected.y);
        ASSERT_FALSE(asked.empty());
        for (int id : asked) EXPECT_EQ(id, c.id);
    }
}

TEST_F(InputScriptAtAWindow, TheStepFailsNamingWhomTabChose)
{
    struct Case {
        const char* name;
        std::vector<std::string> answers;
        std::size_t presses;  // the presses given before it failed
        const char* reason;   // in the failure's line
    } const cases[] = {
        // The wanted target never comes round: a bound on the presses.
        {"others only",
         {"Note: target 258 chosen", "Note: target 770 chosen"},
         40,
         "40 presses of Tab chose 258, 770, 770"},
        // A press that chooses nothing is waited for until the limit.
        {"no choice", {}, 1, "waited longer than 30 s; Tab chose nothing"},
        {"no second choice", {"Note: target 258 chosen", ""}, 2, "waited longer than 30 s; Tab chose 258"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::FakeClock clock(1000);
        FailureSink sink;
        CHostRegistration<IStartupLogSink> registration(&sink);
        pressed_ = released_ = 0;
        CInputScript script;
        script.LoadText("limit 30\ntab-to 270\nlog done\n");
        for (int i = 0; i < 400 && !script.HasFailed(); ++i) {
            Frame(script, c.answers);
            clock.Advance(100);
        }
        EXPECT_TRUE(script.HasFailed());
        EXPECT_EQ(script.GetExitStatus(), 1);
        EXPECT_EQ(pressed_, c.presses);
        EXPECT_NE(sink.failure.find(c.reason), std::string::npos) << sink.failure;
        EXPECT_NE(sink.failure.find("tab-to 270"), std::string::npos) << sink.failure;
    }
}

}  // namespace
