// The input script's waits on their own, without a window: a log wait looks
// at every line since the last action step, in whatever order the lines
// came; a wait's limit is time on the clock, not a count of frames.
#include <gtest/gtest.h>

#include <string>

#include "app/inputscript.h"
#include "test_support.h"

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

}  // namespace
