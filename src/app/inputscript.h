// The input script: when the environment setting RYO_INPUT_SCRIPT names a
// file, the client drives its own window by it, one step at a time, each
// frame: waits for a scene, a log line or a number of frames, and keys,
// text and clicks given to the window as SDL input. One step a line:
//   wait-scene <id>        until the frame's scene is the scene of that id
//   wait-log <text>        until a log line holding the text was written
//                          since the last action step (a key or a hold, a
//                          text, a click or the exit command; a release
//                          ends its hold's press), whatever the order
//                          of the lines: a wait after another finds a line
//                          that came before the first one's
//   wait-frames <n>        n frames (where a number of frames is what is
//                          meant: an animation shown in a screenshot)
//   log <text>             writes "input script: <text>" to the log (a
//                          mark a watching test waits for)
//   key <name>             SDL's key name: Space, Escape, Return, A ...
//   hold <name>            the key pressed and kept down (Left Ctrl held
//                          over the clicks that follow)
//   release <name>         the held key let go
//   tab-to <id>            Tab pressed (held a frame, then let go) until the
//                          character of that id is the chosen target: each
//                          press waits for its "target N chosen" line, and
//                          one that chose another is followed by the next
//                          press; the step fails when the log names no
//                          choice within the limit, or after as many presses
//                          as there can be targets in sight, naming whom
//                          they chose
//   text <text>            typed
//   click <x> <y>          a left click at the client point
//   click-id <id>          a left click on the centre of the game window or
//                          control with that id, once it is shown and takes
//                          input
//   click-caption <text>   the same on the button with that caption
//   click-character <id>   a left click on the character of that id where
//                          its figure is drawn (the middle of its model),
//                          once it is in sight (the mouse rests there a
//                          frame first)
//   click-command <id>     a left click on the centre of the command button
//                          of that command (the own menu's row at the top,
//                          a target's commands at the lower right), once
//                          it is shown and takes input (the mouse rests
//                          there a frame first)
//   click-id-in <parent id> <id> [<x> <y>]
//                          the same on the control with that id inside the
//                          shown window of the parent id (ids repeat
//                          between windows), at its centre or at (x, y)
//                          from its top left corner
//   click-id-at <id> <x> <y>
//                          a left click at (x, y) from the top left corner of
//                          the game window or control with that id, once it
//                          is shown and takes input (the mouse rests there a
//                          frame first)
//   double-click-id <id> <x> <y>
//                          a left double click (two clicks given in one
//                          frame, with the same time) at (x, y) from the top
//                          left corner of the game window or control with
//                          that id
//   limit <seconds>        from here on a step that waits (for a scene, a
//                          log line or a window) longer than that on the
//                          client's clock fails the script (0: no limit;
//                          wait-frames is never cut short)
//   fail-on <text>         from here on a log line holding the text fails
//                          the script
//   screenshot <file>      the next finished frame saved as a bitmap file;
//                          the step ends when it is saved
//   exit                   the player's exit command (the frame's
//                          ID_APP_EXIT): in the game the client leaves it,
//                          elsewhere it ends through its usual quit path; a
//                          script with this step expects the client to end
//                          by its last one
// Empty lines and lines from '#' are skipped; a line of another form fails
// the script when it is reached.
//
// A failed step (a limit passed, a key without a name, a line not
// understood, a fail-on line) is logged with its number and line, and the
// client is asked to exit; when it has not ended within the limit (or a
// minute without one) after the exit command, its frame is closed. The
// client's exit status then tells the failure (GetExitStatus).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "user/winuser.h"

class CDxWindow;

class CInputScript {
public:
    // What the script reads of the client each step.
    struct SView {
        HWND window = nullptr;      // the main window
        int sceneId = 0;            // the id of the frame's scene (0: none)
        CDxWindow* root = nullptr;  // the game windows' root
        // Saves the next finished frame to the file (screenshot steps).
        std::function<void(const std::string&)> saveFrame;
        // The client rectangle of the command button of that command while
        // it is shown and takes input; false otherwise.
        std::function<bool(int command, RECT& rect)> commandButton;
        // The client point at the middle of the character's figure while it
        // is drawn in the window; false otherwise.
        std::function<bool(int id, POINT& point)> characterPoint;
    };

    // False when the file cannot be read; a bad line ends the steps there.
    bool Load(const std::string& path);
    // The same for the script's text.
    void LoadText(const std::string& text);
    // The script of RYO_INPUT_SCRIPT, if any.
    bool LoadFromEnvironment();
    // True while steps are left, or while the client is asked to end.
    bool IsActive() const { return m_next < m_steps.size() || m_bEnding; }
    // Keeps the line for the log waits.
    void OnLogLine(const char* line);
    // Runs the steps due in this frame.
    void Step(const SView& view);
    std::size_t GetNextStep() const { return m_next; }
    std::size_t GetStepCount() const { return m_steps.size(); }
    bool HasFailed() const { return m_bFailed; }
    // The client's exit status the script asks for: 0, or 1 when a step
    // failed or when a script with an exit step ended before that step.
    int GetExitStatus() const;

private:
    struct SStep {
        enum Kind {
            WaitScene,
            WaitLog,
            WaitFrames,
            Limit,
            FailOn,
            Invalid,
            Log,
            // The input steps, one a frame.
            Key,
            Hold,
            Release,
            TabTo,
            Text,
            Click,
            ClickId,
            ClickIdIn,
            ClickIdAt,
            ClickCaption,
            ClickCommand,
            ClickCharacter,
            DoubleClickId,
            Screenshot,
            Exit
        } kind;
        int a = 0, b = 0, c = 0, d = 0;
        bool at = false;
        std::string text;
        int line = 0;        // the script's line number
        std::string source;  // the line as written
        // A key or a hold, a text, a click or the exit command: what a
        // person does at the window.
        bool IsAction() const;
    };
    bool Parse(const std::string& line, SStep& out);
    // A click (or clicks, given at once) at (x, y) from the target's top
    // left corner, after the mouse rested there; false while it waits (or
    // without a target).
    bool ClickAt(const SView& view, CDxWindow* target, int x, int y, int clicks = 1);
    // The same at a client point.
    bool ClickAtPoint(const SView& view, int x, int y, int clicks);
    // Runs one step; false while it waits.
    bool Run(SStep& step, const SView& view);
    // The tab-to step's frame: a press, its release or the wait for its
    // choice; false until the wanted target is chosen.
    bool TabTo(const SStep& step, const SView& view);
    // The step at m_next fails: logged, the steps end, the client is asked
    // to exit.
    void Fail(const SView& view, const std::string& why);
    // The exit command to the frame, and the watch for the client's end.
    void PostExit(const SView& view);

    std::vector<SStep> m_steps;
    std::size_t m_next = 0;
    // True once the step has waited longer than the limit on the clock
    // (its first call starts the wait).
    bool WaitedTooLong(DWORD limitMs);

    std::vector<std::string> m_log;
    std::size_t m_logSince = 0;  // the first line after the last action step
    // The first line after a screenshot's order, or after a tab-to step's
    // last press.
    std::size_t m_stepSince = 0;
    // The tab-to step's presses so far, and whom they chose.
    int m_nTabPresses = 0;
    std::string m_tabChosen;
    int m_nFramesLeft = -1;
    DWORD m_dwLimit = 0;        // milliseconds a step may wait (0: no limit)
    DWORD m_dwWaitStart = 0;    // when the current step began to wait
    bool m_bWaiting = false;    // the current step has waited a frame
    bool m_bEnding = false;     // the exit command is given
    DWORD m_dwEndingStart = 0;  // when it was given
    std::vector<std::string> m_failOn;
    std::string m_failLine;  // a fail-on line seen, reported next step
    bool m_bFailed = false;
    bool m_bHasExit = false;  // the script ends the client
    bool m_bExitPosted = false;
};
