// Shared helpers of the test suite.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "backend/backend.h"
#include "win32/msgbox.h"
#include "win32/timeapi.h"

namespace testsupport {

using Bytes = std::vector<std::uint8_t>;

// "00 61 7D 5D" -> {0x00, 0x61, 0x7D, 0x5D}. Spaces, newlines and '-' are
// ignored; anything else that is not a hex digit fails the test.
Bytes Hex(std::string_view text);
// {0x00, 0x61} -> "00 61"
std::string ToHex(const std::uint8_t* data, std::size_t size);
inline std::string ToHex(const Bytes& b) { return ToHex(b.data(), b.size()); }

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }
    // Writes a file below the folder, creating its parent folders.
    std::filesystem::path Write(std::string_view relative, const Bytes& content) const;
    std::filesystem::path Write(std::string_view relative, std::string_view content) const;

private:
    std::filesystem::path path_;
};

Bytes ReadFileBytes(const std::filesystem::path& p);

// Installs a manual clock for the process while it lives.
class FakeClock {
public:
    explicit FakeClock(DWORD start = 0);
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;
    DWORD Now() { return clock_.NowMs(); }
    void Set(DWORD ms) { clock_.Set(ms); }
    void Advance(DWORD ms) { clock_.Advance(ms); }

private:
    platform::ManualClock clock_;
    platform::ScopedBackendChange backend_;
};

// Points the program folder (and with it every relative game path and the
// default settings file) at a folder while it lives.
class ScopedProgramFolder {
public:
    explicit ScopedProgramFolder(const std::filesystem::path& folder);

private:
    platform::ScopedBackendChange backend_;
};

// Puts a folder of its own alone on PATH while it lives. With an opener the
// folder holds a desktop opener "xdg-open" that writes each address it is
// given as a line of a file; without one no opener is found.
class ScopedDesktopOpener {
public:
    explicit ScopedDesktopOpener(bool withOpener);
    ~ScopedDesktopOpener();
    ScopedDesktopOpener(const ScopedDesktopOpener&) = delete;
    ScopedDesktopOpener& operator=(const ScopedDesktopOpener&) = delete;
    std::filesystem::path OpenerPath() const { return dir_ / "xdg-open"; }
    // The addresses opened so far, waiting up to ten seconds for count.
    std::vector<std::string> Opened(std::size_t count) const;

private:
    TempDir dir_;
    bool hadPath_ = false;
    std::string savedPath_;
};

// Thrown by ExitProcess while a MessageBoxRecorder lives.
struct ProcessExit {
    UINT code;
};

// Records every message box (answering `answer`) and turns ExitProcess into a
// ProcessExit exception, while it lives.
class MessageBoxRecorder {
public:
    explicit MessageBoxRecorder(int answer = IDOK);
    const std::vector<platform::MessageBoxRequest>& shown() const { return shown_; }
    void clear() { shown_.clear(); }

private:
    std::vector<platform::MessageBoxRequest> shown_;
    platform::ScopedBackendChange backend_;
};

}  // namespace testsupport
