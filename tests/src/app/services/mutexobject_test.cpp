/*
 * Checks a named mutex object and the test for whether such a name is held, which can also bring a
 * running program's window to the front. The fixture moves the lock files into a temporary folder
 * and resets the window manager after each test. The first test follows one name through create,
 * close and destruction. The second builds two windows and watches which one is minimised or in
 * front.
 */
#include "app/services/mutexobject.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "test_support.h"
#include "user/backend.h"
#include "user/winuser.h"
#include "win32/winbase.h"

namespace {

LRESULT PlainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

class MutexObject : public ::testing::Test {
protected:
    void TearDown() override { platform::ResetWindowManagerForTests(); }
    // The process id keeps test programs that run at the same time from meeting on one name.
    std::string Name(const char* stem) const { return std::string(stem) + " " + std::to_string(getpid()); }

    testsupport::TempDir dir_;
    // The folder is declared first because this change reads its path while the fixture is being
    // built.
    platform::ScopedBackendChange locks_{[this](platform::Backend& b) { b.mutexFolder = dir_.path().string(); }};
};

}  // namespace

TEST_F(MutexObject, CreateCloseAndPresence)
{
    const std::string name = Name("Services Mutex");
    {
        CMutexObject held;
        EXPECT_EQ(held.Close(), 0);  // nothing held
        EXPECT_EQ(CMutexObject::IsMutexPresent(name.c_str()), 0);
        ASSERT_EQ(held.Create(name.c_str()), 1);
        EXPECT_NE(held.GetHandle(), nullptr);
        EXPECT_EQ(CMutexObject::IsMutexPresent(name.c_str()), 1);
        // The test closes the handle it opened: the name stays held by `held`
        // only, so closing that frees it.
        EXPECT_EQ(CMutexObject::IsMutexPresent(name.c_str()), 1);
        EXPECT_EQ(held.Close(), 1);
        EXPECT_EQ(held.GetHandle(), nullptr);
        EXPECT_EQ(CMutexObject::IsMutexPresent(name.c_str()), 0);
        // Created again and left open on purpose, so that leaving the scope puts the destructor to
        // the test.
        ASSERT_EQ(held.Create(name.c_str()), 1);
    }
    // The destructor closed it.
    EXPECT_EQ(CMutexObject::IsMutexPresent(name.c_str()), 0);
}

TEST_F(MutexObject, PresenceBringsTheFrameForward)
{
    WNDCLASSEXA wc;
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = "Services Frame";
    ASSERT_NE(RegisterClassExA(&wc), 0);
    wc.lpszClassName = "Services Other";
    ASSERT_NE(RegisterClassExA(&wc), 0);
    HWND frame = CreateWindowExA(0, "Services Frame", "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100,
                                 nullptr, nullptr, nullptr, nullptr);
    HWND other = CreateWindowExA(0, "Services Other", "other", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(other, nullptr);
    // The frame is minimised and the other window put in front, so that restoring the frame and
    // bringing it forward can each be seen.
    ShowWindow(frame, SW_MINIMIZE);
    SetForegroundWindow(other);
    ASSERT_TRUE(IsIconic(frame));

    const std::string name = Name("Services Frame Mutex");
    CMutexObject held;
    ASSERT_EQ(held.Create(name.c_str()), 1);

    // Without a frame class only the test is made.
    EXPECT_EQ(CMutexObject::IsMutexPresent(name.c_str()), 1);
    EXPECT_TRUE(IsIconic(frame));
    EXPECT_EQ(GetForegroundWindow(), other);

    EXPECT_EQ(CMutexObject::IsMutexPresent(name.c_str(), "Services Frame"), 1);
    EXPECT_FALSE(IsIconic(frame));
    // With no popup of its own, the frame is its own last active popup, so this expects the frame
    // in front.
    EXPECT_EQ(GetForegroundWindow(), GetLastActivePopup(frame));

    // A class with no window: still present, nothing else happens.
    EXPECT_EQ(CMutexObject::IsMutexPresent(name.c_str(), "No Such Frame"), 1);
}
