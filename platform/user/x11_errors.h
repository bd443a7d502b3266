// X protocol errors on the display's connection go to the log, with the
// request that failed, and the program goes on: Xlib's default handler (and
// SDL's, which ends in it) would end the process with the error on standard
// error only.
#pragma once

namespace platform {

// Installs the report for its lifetime where the process has Xlib loaded
// (SDL's X11 driver loads it); puts the earlier handler back when it ends.
class XErrorReport {
public:
    XErrorReport();
    ~XErrorReport();
    XErrorReport(const XErrorReport&) = delete;
    XErrorReport& operator=(const XErrorReport&) = delete;
    bool Installed() const { return installed_; }

private:
    bool installed_ = false;
    void* previous_ = nullptr;  // the handler replaced
};

}  // namespace platform
