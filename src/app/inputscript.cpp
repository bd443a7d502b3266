#include "app/inputscript.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "win32/timeapi.h"

#include "startup/startuplog.h"
#include "ui/dxwindow.h"
#include "ui/rybutton.h"
#include "user/mfc_wnd.h"
#include "user/sdl_inject.h"
#include "win32/codepage.h"

namespace {

constexpr std::size_t kLogLines = 4096;
// The time the client has to end after the exit command of a failed script
// without a limit of its own.
constexpr DWORD kEndingMs = 60000;
// The presses a tab-to step gives before it fails: more than the targets
// a scene has in sight, so that every one of them comes round, even while
// they walk and the order by distance changes under the presses.
constexpr int kTabPresses = 40;

// The id a "target N chosen" line names (an object's "object target N
// chosen" with object set); false for any other line.
bool ChosenTarget(const std::string& line, unsigned long& id, bool& object)
{
    static constexpr char kTarget[] = "target ";
    for (std::size_t at = line.find(kTarget); at != std::string::npos; at = line.find(kTarget, at + 1)) {
        const std::size_t digits = at + sizeof(kTarget) - 1;
        std::size_t end = digits;
        while (end < line.size() && line[end] >= '0' && line[end] <= '9') ++end;
        if (end == digits || line.compare(end, 7, " chosen") != 0) continue;
        id = std::strtoul(line.c_str() + digits, nullptr, 10);
        object = at >= 7 && line.compare(at - 7, 7, "object ") == 0;
        return true;
    }
    return false;
}

std::u16string Widen(const std::string& utf8)
{
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    if (length <= 1) return std::u16string();
    std::u16string out(static_cast<std::size_t>(length), u'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, out.data(), length);
    out.resize(static_cast<std::size_t>(length - 1));
    return out;
}

// The first visible window under root (depth first) that matches.
template <class Match>
CDxWindow* FindWindow(CDxWindow* root, const Match& match)
{
    for (CDxWindow* w = root ? root->GetFirstChild() : nullptr; w; w = w->GetNextSibling()) {
        // A hidden window hides its controls too: a control of a dialog put
        // away is not shown, whatever its own flag says. The windows it owns
        // are shown on their own (a settings page while its dialog waits
        // hidden).
        if (!w->IsWindowVisible()) {
            for (CDxWindow* owned = w->GetFirstChild(); owned; owned = owned->GetNextSibling()) {
                if (owned->IsChild() || !owned->IsWindowVisible()) continue;
                if (match(owned)) return owned;
                if (CDxWindow* found = FindWindow(owned, match)) return found;
            }
            continue;
        }
        if (match(w)) return w;
        if (CDxWindow* found = FindWindow(w, match)) return found;
    }
    return nullptr;
}

bool ClickCentre(HWND window, CDxWindow* target)
{
    if (!target) return false;
    RECT r;
    target->GetWindowRect(&r);
    return platform::InjectSdlClick(window, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

std::string Seconds(DWORD ms)
{
    return std::to_string(ms / 1000) + (ms % 1000 ? "." + std::to_string(ms % 1000 / 100) : std::string()) + " s";
}

}  // namespace

bool CInputScript::Load(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    LoadText(text.str());
    return true;
}

void CInputScript::LoadText(const std::string& text)
{
    m_steps.clear();
    m_next = 0;
    m_nFramesLeft = -1;
    m_dwLimit = 0;
    m_bWaiting = false;
    m_bEnding = false;
    m_logSince = m_log.size();
    m_failOn.clear();
    m_failLine.clear();
    m_bFailed = m_bHasExit = m_bExitPosted = false;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        SStep step{};
        const bool understood = Parse(line.substr(first), step);
        step.line = number;
        step.source = line.substr(first);
        if (!understood) {
            // The steps before it run; reaching it fails the script.
            StartupLogAt(platform::LogLevel::Warning, "input script line %d not understood; the script fails there",
                         number);
            step.kind = SStep::Invalid;
            m_steps.push_back(std::move(step));
            break;
        }
        if (step.kind == SStep::Exit) m_bHasExit = true;
        m_steps.push_back(std::move(step));
    }
}

bool CInputScript::LoadFromEnvironment()
{
    const char* path = std::getenv("RYO_INPUT_SCRIPT");
    if (!path || !*path) return false;
    if (!Load(path)) {
        StartupLogAt(platform::LogLevel::Warning, "input script %s cannot be read", path);
        return false;
    }
    StartupLog("input script %s: %zu steps", path, m_steps.size());
    return true;
}

bool CInputScript::Parse(const std::string& line, SStep& out)
{
    std::istringstream words(line);
    std::string verb;
    words >> verb;
    std::string rest;
    std::getline(words >> std::ws, rest);
    auto number = [](const std::string& text, int& value) {
        char* end = nullptr;
        const long v = std::strtol(text.c_str(), &end, 0);
        if (end == text.c_str() || v < -100000 || v > 0x7FFFFFFF) return false;
        value = static_cast<int>(v);
        return true;
    };
    if (verb == "wait-scene") {
        out.kind = SStep::WaitScene;
        return number(rest, out.a) && out.a > 0;
    }
    if (verb == "wait-frames") {
        out.kind = SStep::WaitFrames;
        return number(rest, out.a) && out.a >= 0;
    }
    if (verb == "limit") {
        out.kind = SStep::Limit;
        // Seconds, up to a day.
        return number(rest, out.a) && out.a >= 0 && out.a <= 86400;
    }
    if (verb == "exit") {
        out.kind = SStep::Exit;
        return rest.empty();
    }
    if (verb == "click-id") {
        out.kind = SStep::ClickId;
        return number(rest, out.a);
    }
    if (verb == "click-id-in") {
        out.kind = SStep::ClickIdIn;
        std::istringstream values(rest);
        if (!(values >> out.a >> out.b)) return false;
        // An optional point from the control's top left corner.
        if (values >> out.c) {
            out.at = true;
            return static_cast<bool>(values >> out.d);
        }
        return true;
    }
    if (verb == "click-id-at") {
        out.kind = SStep::ClickIdAt;
        std::istringstream values(rest);
        return static_cast<bool>(values >> out.a >> out.b >> out.c);
    }
    if (verb == "double-click-id") {
        out.kind = SStep::DoubleClickId;
        std::istringstream values(rest);
        return static_cast<bool>(values >> out.a >> out.b >> out.c);
    }
    if (verb == "click-command") {
        out.kind = SStep::ClickCommand;
        return number(rest, out.a) && out.a >= 0;
    }
    if (verb == "click-character") {
        out.kind = SStep::ClickCharacter;
        return number(rest, out.a) && out.a > 0;
    }
    if (verb == "tab-to") {
        out.kind = SStep::TabTo;
        return number(rest, out.a) && out.a > 0;
    }
    if (verb == "click") {
        out.kind = SStep::Click;
        std::istringstream xy(rest);
        return static_cast<bool>(xy >> out.a >> out.b);
    }
    out.text = rest;
    if (verb == "wait-log")
        out.kind = SStep::WaitLog;
    else if (verb == "log")
        out.kind = SStep::Log;
    else if (verb == "key")
        out.kind = SStep::Key;
    else if (verb == "hold")
        out.kind = SStep::Hold;
    else if (verb == "release")
        out.kind = SStep::Release;
    else if (verb == "text")
        out.kind = SStep::Text;
    else if (verb == "click-caption")
        out.kind = SStep::ClickCaption;
    else if (verb == "fail-on")
        out.kind = SStep::FailOn;
    else if (verb == "screenshot")
        out.kind = SStep::Screenshot;
    else
        return false;
    return !rest.empty();
}

void CInputScript::OnLogLine(const char* line)
{
    if (!line || !IsActive()) return;
    // Reported by the next step: the failure's own log line must not be
    // written from inside the log's call.
    if (m_failLine.empty() && !m_bFailed)
        for (const std::string& text : m_failOn)
            if (std::string(line).find(text) != std::string::npos) {
                m_failLine = line;
                break;
            }
    if (m_log.size() >= kLogLines) {
        m_log.erase(m_log.begin(), m_log.begin() + static_cast<std::ptrdiff_t>(kLogLines / 2));
        m_logSince = m_logSince > kLogLines / 2 ? m_logSince - kLogLines / 2 : 0;
        m_stepSince = m_stepSince > kLogLines / 2 ? m_stepSince - kLogLines / 2 : 0;
    }
    m_log.emplace_back(line);
}

int CInputScript::GetExitStatus() const
{
    if (m_bFailed) return 1;
    return m_bHasExit && !m_bExitPosted ? 1 : 0;
}

void CInputScript::PostExit(const SView& view)
{
    m_bExitPosted = true;
    m_bEnding = true;
    m_dwEndingStart = timeGetTime();
    if (view.window) PostMessageA(view.window, WM_COMMAND, ID_APP_EXIT, 0);
}

void CInputScript::Fail(const SView& view, const std::string& why)
{
    m_bFailed = true;
    if (m_next < m_steps.size()) {
        const SStep& step = m_steps[m_next];
        StartupLogAt(platform::LogLevel::Error, "input script failed at step %zu (line %d: %s): %s", m_next + 1,
                     step.line, step.source.c_str(), why.c_str());
    } else {
        StartupLogAt(platform::LogLevel::Error, "input script failed after its last step: %s", why.c_str());
    }
    m_next = m_steps.size();
    PostExit(view);
}

void CInputScript::Step(const SView& view)
{
    if (!m_failLine.empty() && !m_bFailed) Fail(view, "log line: " + m_failLine);
    // After the exit command the client ends by itself; one that does not is
    // closed.
    if (m_bEnding && m_next >= m_steps.size()) {
        const DWORD limit = m_dwLimit > 0 ? m_dwLimit : (m_bFailed ? kEndingMs : 0);
        if (limit > 0 && timeGetTime() - m_dwEndingStart > limit) {
            if (!m_bFailed) Fail(view, "the client did not end within " + Seconds(limit) + " of exit");
            m_bEnding = false;
            StartupLog("input script: the client is closed");
            if (view.window) PostMessageA(view.window, WM_CLOSE, 0, 0);
        }
        return;
    }
    // Waits end in the frame they are met; one input step a frame, so each
    // reaches the window before the next.
    while (m_next < m_steps.size()) {
        SStep& step = m_steps[m_next];
        const bool input = step.kind >= SStep::Key;
        // The log waits after an action look at the lines that came after
        // it, whatever their order.
        if (step.IsAction()) m_logSince = m_log.size();
        if (!Run(step, view)) {
            if (m_bFailed) return;
            // A wait for a frame count is never cut short; any other wait
            // is, by the limit, on the clock: a slow machine's frames take
            // longer, not more of them are needed.
            if (step.kind != SStep::WaitFrames && m_dwLimit > 0 && WaitedTooLong(m_dwLimit))
                Fail(view,
                     "waited longer than " + Seconds(m_dwLimit) +
                         (step.kind == SStep::TabTo ? "; Tab chose " + (m_tabChosen.empty() ? "nothing" : m_tabChosen)
                                                    : std::string()));
            return;
        }
        if (m_bFailed) return;
        // Where a stalled road stopped shows in the log.
        if (input) StartupLog("input script: step %zu done", m_next + 1);
        ++m_next;
        m_nFramesLeft = -1;
        m_nTabPresses = 0;
        m_tabChosen.clear();
        m_bWaiting = false;
        if (input) return;
    }
}

bool CInputScript::SStep::IsAction() const
{
    switch (kind) {
    // A held key's release ends the press its hold began: what the press
    // brought about counts from the hold.
    case Key:
    case Hold:
    case TabTo:
    case Text:
    case Click:
    case ClickId:
    case ClickIdIn:
    case ClickIdAt:
    case ClickCaption:
    case ClickCommand:
    case ClickCharacter:
    case DoubleClickId:
    case Exit: return true;
    default: return false;
    }
}

bool CInputScript::WaitedTooLong(DWORD limitMs)
{
    const DWORD now = timeGetTime();
    if (!m_bWaiting) {
        m_bWaiting = true;
        m_dwWaitStart = now;
        return false;
    }
    return now - m_dwWaitStart > limitMs;
}

bool CInputScript::ClickAt(const SView& view, CDxWindow* target, int x, int y, int clicks)
{
    if (!target) return false;
    RECT r;
    target->GetWindowRect(&r);
    return ClickAtPoint(view, x + r.left, y + r.top, clicks);
}

bool CInputScript::ClickAtPoint(const SView& view, int x, int y, int clicks)
{
    // The mouse rests over the point for two frames before the click: the
    // cursor position that the windows' hover reads follows the mouse one
    // frame late, and a grid takes the click on the item it hovers.
    if (m_nFramesLeft < 0) {
        platform::InjectSdlMove(view.window, x, y);
        m_nFramesLeft = 2;
        return false;
    }
    if (--m_nFramesLeft > 0) return false;
    for (int i = 0; i < clicks; ++i) platform::InjectSdlClick(view.window, x, y);
    m_nFramesLeft = -1;
    return true;
}

bool CInputScript::TabTo(const SStep& step, const SView& view)
{
    // m_nFramesLeft is the press's phase: -1 Tab goes down, 1 it comes up,
    // 0 its choice is waited for.
    if (m_nFramesLeft < 0 || m_nFramesLeft == 1) {
        const bool down = m_nFramesLeft < 0;
        if (!platform::InjectSdlKeyState(view.window, "Tab", down)) {
            Fail(view, "key Tab not given");
            return false;
        }
        if (down) {
            ++m_nTabPresses;
            m_stepSince = m_log.size();
        }
        m_nFramesLeft = down ? 1 : 0;
        return false;
    }
    for (std::size_t i = m_stepSince; i < m_log.size(); ++i) {
        unsigned long id = 0;
        bool object = false;
        if (!ChosenTarget(m_log[i], id, object)) continue;
        if (!object && id == static_cast<unsigned long>(step.a)) return true;
        m_tabChosen += (m_tabChosen.empty() ? "" : ", ") + std::string(object ? "object " : "") + std::to_string(id);
        if (m_nTabPresses >= kTabPresses) {
            Fail(view, std::to_string(m_nTabPresses) + " presses of Tab chose " + m_tabChosen + " but never " +
                           std::to_string(step.a));
            return false;
        }
        // The next press in the next frame.
        m_nFramesLeft = -1;
        return false;
    }
    return false;
}

bool CInputScript::Run(SStep& step, const SView& view)
{
    switch (step.kind) {
    case SStep::WaitScene: return view.sceneId == step.a;
    case SStep::WaitLog:
        for (std::size_t i = m_logSince; i < m_log.size(); ++i)
            if (m_log[i].find(step.text) != std::string::npos) return true;
        return false;
    case SStep::WaitFrames:
        if (m_nFramesLeft < 0) m_nFramesLeft = step.a;
        return m_nFramesLeft-- == 0;
    case SStep::Limit: m_dwLimit = static_cast<DWORD>(step.a) * 1000; return true;
    case SStep::FailOn: m_failOn.push_back(step.text); return true;
    case SStep::Invalid: Fail(view, "line not understood"); return false;
    case SStep::Log: StartupLog("input script: %s", step.text.c_str()); return true;
    case SStep::Key:
        if (!platform::InjectSdlKey(view.window, step.text.c_str())) {
            Fail(view, "key " + step.text + " not given");
            return false;
        }
        return true;
    case SStep::Hold:
    case SStep::Release:
        if (!platform::InjectSdlKeyState(view.window, step.text.c_str(), step.kind == SStep::Hold)) {
            Fail(view, "key " + step.text + " not held or let go");
            return false;
        }
        return true;
    case SStep::TabTo: return TabTo(step, view);
    case SStep::Screenshot: {
        // Ordered once; the step ends when the frame is saved (its line
        // names the file), so a wait after it never takes an earlier
        // frame's line for its own.
        if (!view.saveFrame) return true;
        if (m_nFramesLeft < 0) {
            view.saveFrame(step.text);
            m_stepSince = m_log.size();
            m_nFramesLeft = 0;
            return false;
        }
        for (std::size_t i = m_stepSince; i < m_log.size(); ++i) {
            const std::string& line = m_log[i];
            if (line.find(" saved to ") == std::string::npos || line.size() < step.text.size() ||
                line.compare(line.size() - step.text.size(), step.text.size(), step.text) != 0)
                continue;
            if (line.find("not saved") != std::string::npos) Fail(view, line);
            return !m_bFailed;
        }
        return false;
    }
    case SStep::Exit: PostExit(view); return true;
    case SStep::Text: platform::InjectSdlText(view.window, step.text.c_str()); return true;
    case SStep::Click: platform::InjectSdlClick(view.window, step.a, step.b); return true;
    case SStep::ClickId:
        // A window that is not open is waited for.
        return ClickCentre(view.window, FindWindow(view.root, [&](CDxWindow* w) {
                               return w->GetId() == step.a && w->IsWindowEnabled();
                           }));
    case SStep::ClickIdIn: {
        // Ids repeat between windows: the control is looked for inside the
        // shown window of the first id only.
        CDxWindow* parent = FindWindow(view.root, [&](CDxWindow* w) { return w->GetId() == step.a; });
        CDxWindow* target =
            FindWindow(parent, [&](CDxWindow* w) { return w->GetId() == step.b && w->IsWindowEnabled(); });
        if (!step.at) return ClickCentre(view.window, target);
        return ClickAt(view, target, step.c, step.d);
    }
    case SStep::ClickIdAt:
        return ClickAt(
            view, FindWindow(view.root, [&](CDxWindow* w) { return w->GetId() == step.a && w->IsWindowEnabled(); }),
            step.b, step.c);
    case SStep::DoubleClickId:
        // Both clicks go in the same frame, so they carry the same time: a
        // long frame between their handling does not part them.
        return ClickAt(view, FindWindow(view.root, [&](CDxWindow* w) { return w->GetId() == step.a; }), step.b, step.c,
                       2);
    case SStep::ClickCommand: {
        // A button that is hidden, or not taking input, is waited for.
        RECT r{};
        if (!view.commandButton || !view.commandButton(step.a, r)) {
            m_nFramesLeft = -1;
            return false;
        }
        return ClickAtPoint(view, (r.left + r.right) / 2, (r.top + r.bottom) / 2, 1);
    }
    case SStep::ClickCharacter: {
        // The point is taken again each frame of the rest, so the click
        // lands where the figure is drawn when it is given.
        POINT p{};
        if (!view.characterPoint || !view.characterPoint(step.a, p)) {
            m_nFramesLeft = -1;
            return false;
        }
        if (m_nFramesLeft > 0) platform::InjectSdlMove(view.window, p.x, p.y);
        if (!ClickAtPoint(view, p.x, p.y, 1)) return false;
        StartupLog("input script: character %d clicked at (%ld, %ld)", step.a, static_cast<long>(p.x),
                   static_cast<long>(p.y));
        return true;
    }
    case SStep::ClickCaption: {
        const std::u16string caption = Widen(step.text);
        return ClickCentre(view.window, FindWindow(view.root, [&](CDxWindow* w) {
                               auto* button = dynamic_cast<CRyButton*>(w);
                               return button && button->GetCaption() == caption && w->IsWindowEnabled();
                           }));
    }
    }
    return true;
}
