// One line on standard error for each scene switch and each start-up failure,
// so that an operator can follow a headless client.
#pragma once

#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
void StartupLog(const char* format, ...);

// What the application object implements, and registers for its life
// (CHostRegistration), to hear the lines as they are written.
class IStartupLogSink {
public:
    virtual void OnStartupLogLine(const char* line) = 0;

protected:
    ~IStartupLogSink() = default;
};
