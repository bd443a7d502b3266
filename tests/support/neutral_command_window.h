// The base of the tests' command windows: the answers of a window that
// takes part in nothing but what its test looks at (its class is its own
// name only, showing it changes nothing, every answer is taken, notices and
// the system report pass by, no request answer is its own), so that a test
// window implements only what its test looks at.
#pragma once

#include <cstring>

#include "game/commands/commandwindow.h"

class CNeutralCommandWindow : public ICommandWindow {
public:
    BOOL IsKindOf(const char* windowClass) const override
    {
        return std::strcmp(GetWindowClassName(), windowClass) == 0;
    }
    void ShowWindow() override {}
    BOOL OnWindowAnswer(const SCommandWindowAnswer&) override { return TRUE; }
    void PostCommand(int, int, int) override {}
    void OnSystemReportResult(int) override {}
    int OnRequestAnswer(int, int) override { return 0; }
};
