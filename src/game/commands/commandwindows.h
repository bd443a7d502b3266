// The command windows open for the running command.
//
// The command controller answers it; CommandWindows() is the current
// controller's (game/commands/commandcontroller.h).
#pragma once

#include <memory>

#include "game/commands/commandwindow.h"
#include "win32/windef.h"

class ICommandWindows {
public:
    // Takes the window; one already under the same id is destroyed first.
    virtual void RegisterWindow(std::unique_ptr<ICommandWindow> window) = 0;
    virtual ICommandWindow* FindWindow(int windowId) const = 0;
    virtual BOOL HasOpenWindows() const = 0;
    virtual void CloseCommandWindows() = 0;
    // The open GM report window (30119) takes the system report's result
    // (1 finished, 0 failed); 1 when it was open, else 0.
    virtual int NotifyGmReport(int result) = 0;

protected:
    ~ICommandWindows() = default;
};

// The current command controller's.
ICommandWindows& CommandWindows();
