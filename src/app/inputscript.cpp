#include "app/inputscript.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "startup/startuplog.h"
#include "ui/dxwindow.h"
#include "ui/rybutton.h"
#include "user/mfc_wnd.h"
#include "user/sdl_inject.h"
#include "win32/codepage.h"

namespace {

constexpr std::size_t kLogLines = 4096;
// Frames the client has to end after the exit command of a failed script
// without a limit of its own.
constexpr int kEndingFrames = 1000;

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
    m_nLimit = 0;
    m_nWaited = 0;
    m_nEndingFrames = -1;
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
        return number(rest, out.a) && out.a >= 0;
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
        m_logSeen = m_logSeen > kLogLines / 2 ? m_logSeen - kLogLines / 2 : 0;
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
    m_nEndingFrames = 0;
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
    if (m_nEndingFrames >= 0 && m_next >= m_steps.size()) {
        const int limit = m_nLimit > 0 ? m_nLimit : (m_bFailed ? kEndingFrames : 0);
        if (limit > 0 && ++m_nEndingFrames > limit) {
            m_nEndingFrames = -1;
            if (!m_bFailed) Fail(view, "the client did not end within " + std::to_string(limit) + " frames of exit");
            m_nEndingFrames = -1;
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
        if (!Run(step, view)) {
            if (m_bFailed) return;
            // A wait for a frame count is never cut short; any other wait
            // is, by the limit.
            if (step.kind != SStep::WaitFrames && m_nLimit > 0 && ++m_nWaited > m_nLimit)
                Fail(view, "waited longer than " + std::to_string(m_nLimit) + " frames");
            return;
        }
        if (m_bFailed) return;
        // Where a stalled road stopped shows in the log.
        if (input) StartupLog("input script: step %zu done", m_next + 1);
        ++m_next;
        m_nFramesLeft = -1;
        m_nWaited = 0;
        if (input) return;
    }
}

bool CInputScript::ClickAt(const SView& view, CDxWindow* target, int x, int y)
{
    if (!target) return false;
    RECT r;
    target->GetWindowRect(&r);
    x += r.left;
    y += r.top;
    // The mouse rests over the point for two frames before the click: the
    // cursor position that the windows' hover reads follows the mouse one
    // frame late, and a grid takes the click on the item it hovers.
    if (m_nFramesLeft < 0) {
        platform::InjectSdlMove(view.window, x, y);
        m_nFramesLeft = 2;
        return false;
    }
    if (--m_nFramesLeft > 0) return false;
    platform::InjectSdlClick(view.window, x, y);
    m_nFramesLeft = -1;
    return true;
}

bool CInputScript::Run(SStep& step, const SView& view)
{
    switch (step.kind) {
    case SStep::WaitScene: return view.sceneId == step.a;
    case SStep::WaitLog:
        for (; m_logSeen < m_log.size(); ++m_logSeen)
            if (m_log[m_logSeen].find(step.text) != std::string::npos) {
                ++m_logSeen;
                return true;
            }
        return false;
    case SStep::WaitFrames:
        if (m_nFramesLeft < 0) m_nFramesLeft = step.a;
        return m_nFramesLeft-- == 0;
    case SStep::Limit: m_nLimit = step.a; return true;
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
    case SStep::Screenshot:
        if (view.saveFrame) view.saveFrame(step.text);
        return true;
    case SStep::Exit: PostExit(view); return true;
    case SStep::Text: platform::InjectSdlText(view.window, step.text.c_str()); return true;
    case SStep::Click: platform::InjectSdlClick(view.window, step.a, step.b); return true;
    case SStep::ClickId:
        // A window not there yet is waited for.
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
    case SStep::DoubleClickId: {
        CDxWindow* target = FindWindow(view.root, [&](CDxWindow* w) { return w->GetId() == step.a; });
        if (!target) return false;
        RECT r;
        target->GetWindowRect(&r);
        const int x = r.left + step.b, y = r.top + step.c;
        // The mouse comes over the control first and rests a frame, as a
        // hand's does, so the control knows what lies under it; then one
        // click a frame, two frames in a row, the second soon enough to be
        // the double click.
        if (m_nFramesLeft < 0) {
            platform::InjectSdlMove(view.window, x, y);
            m_nFramesLeft = 3;
            return false;
        }
        if (m_nFramesLeft <= 1) platform::InjectSdlClick(view.window, x, y);
        return m_nFramesLeft-- == 0;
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
