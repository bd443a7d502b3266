// Windows that record what the window manager gives them, and a fixture
// that starts every test with an empty window tree on an 800 x 600 screen
// and the game clock under the test's control.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "test_support.h"
#include "ui/dxbutton.h"
#include "ui/windowmanager.h"
#include "user/winuser.h"

using UiLog = std::vector<std::string>;

inline std::string PointText(POINT p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

class CLogWindow : public CDxWindow {
public:
    CLogWindow(UiLog* log, std::string name, SFrameMetrics metrics = {})
        : m_log(log), m_name(std::move(name)), m_metrics(metrics)
    {}

    const SFrameMetrics& GetFrameMetrics() override { return m_metrics; }
    void OnCommand(int id, int code, int value) override
    {
        Log("command " + std::to_string(id) + " " + std::to_string(code) + " " + std::to_string(value));
        if (onCommand) onCommand(id, code, value);
    }
    int OnLButtonDown(UINT, POINT p) override { return Log("left down " + PointText(p)); }
    int OnLButtonUp(UINT, POINT p) override { return Log("left up " + PointText(p)); }
    int OnNcLButtonDown(UINT, POINT p) override { return Log("frame left down " + PointText(p)); }
    int OnRButtonDown(UINT, POINT p) override { return Log("right down " + PointText(p)); }
    int OnMouseWheel(UINT, int delta, POINT) override { return wheel ? Log("wheel " + std::to_string(delta)) : 0; }
    int OnKeyDown(UINT key, UINT repeat, UINT) override
    {
        return Log("key " + std::to_string(key) + " x" + std::to_string(repeat));
    }
    void OnSetFocus() override { Log("set focus"); }
    void OnKillFocus() override { Log("kill focus"); }
    int Close(int byUser) override
    {
        Log("close " + std::to_string(byUser));
        return CDxWindow::Close(byUser);
    }

    int Log(const std::string& what)
    {
        m_log->push_back(m_name + ": " + what);
        return 1;
    }

    std::function<void(int, int, int)> onCommand;
    bool wheel = false;

private:
    UiLog* m_log;
    std::string m_name;
    SFrameMetrics m_metrics;
};

class UiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        windows.SetScreenSize(800, 600);
        SetCursorPos(-1000, -1000);
    }

    // A window of the test, created (top-level unless a parent in child
    // mode is given) and, unless hidden, shown and activated.
    CLogWindow* Make(const std::string& name, RECT rect, DWORD style = 0, CDxWindow* parent = nullptr,
                     int mode = CDxWindow::MODE_TOP, SFrameMetrics metrics = {}, bool show = true)
    {
        owned.push_back(std::make_unique<CLogWindow>(&log, name, metrics));
        CLogWindow* w = owned.back().get();
        EXPECT_TRUE(w->Create(rect, mode, style, 100 + static_cast<int>(owned.size()), parent));
        if (show) w->ShowWindow(CDxWindow::SHOW_ACTIVATE);
        return w;
    }
    CLogWindow* Child(const std::string& name, RECT rect, CDxWindow* parent, DWORD style = 0)
    {
        return Make(name, rect, style, parent, CDxWindow::MODE_CHILD);
    }

    testsupport::FakeClock clock{5000};
    UiLog log;
    std::vector<std::unique_ptr<CLogWindow>> owned;
    // The test's own window manager, current while it runs; it ends first
    // and destroys the windows still in its tree.
    CDxWindowManager windows;
};
