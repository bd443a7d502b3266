/*
 * Turns hex text into bytes and back, makes throwaway folders with files in them, and replaces
 * parts of the process's surroundings for as long as an object lives. The clock, program folder,
 * message box and exit are replaced through a backend change held as a member, the search path
 * through the PATH variable. These are process-wide, so such objects should be nested, the last
 * made ending first. The desktop opener builds on the temporary folder: its script appends to a
 * log there, which Opened reads back.
 */
#include "test_support.h"

#include "win32/fileapi.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <unistd.h>

namespace testsupport {

Bytes Hex(std::string_view text)
{
    Bytes out;
    // The first digit of a pair, or -1 between pairs. Separators do not reset it, so "6 1" gives
    // the one byte 0x61.
    int high = -1;
    for (char c : text) {
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else if (c == ' ' || c == '\n' || c == '\t' || c == '-')
            continue;
        else {
            // ADD_FAILURE marks the test failed without stopping it, so the bytes read so far are
            // still returned.
            ADD_FAILURE() << "bad hex character '" << c << "' in \"" << text << "\"";
            return out;
        }
        if (high < 0)
            high = v;
        else {
            out.push_back(static_cast<std::uint8_t>(high * 16 + v));
            high = -1;
        }
    }
    if (high >= 0) ADD_FAILURE() << "odd number of hex digits in \"" << text << "\"";
    return out;
}

std::string ToHex(const std::uint8_t* data, std::size_t size)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (std::size_t i = 0; i < size; ++i) {
        if (i) s += ' ';
        s += digits[data[i] >> 4];
        s += digits[data[i] & 15];
    }
    return s;
}

TempDir::TempDir()
{
    // The counter separates folders within a process and the pid separates processes; the random
    // part helps when a pid comes round again and an old folder was left behind.
    static std::atomic<int> counter{0};
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() / ("ryo-test-" + std::to_string(getpid()) + "-" +
                                                      std::to_string(counter++) + "-" + std::to_string(rd() % 100000));
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir()
{
    // With an error code remove_all reports a failure there instead of throwing out of the
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::Write(std::string_view relative, const Bytes& content) const
{
    return Write(relative, std::string_view(reinterpret_cast<const char*>(content.data()), content.size()));
}

std::filesystem::path TempDir::Write(std::string_view relative, std::string_view content) const
{
    // The path must be relative: joined with an absolute one, path_ would be dropped.
    auto p = path_ / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(content.data(), static_cast<std::streamsize>(content.size()));
    return p;
}

Bytes ReadFileBytes(const std::filesystem::path& p)
{
    // A file that cannot be opened gives an empty result, the same as an empty file.
    std::ifstream f(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The backend gets a pointer to clock_, so clock_ must stay declared before backend_: it is then
// made first and destroyed last.
FakeClock::FakeClock(DWORD start) : clock_(start), backend_([this](platform::Backend& b) { b.clock = &clock_; }) {}

ScopedProgramFolder::ScopedProgramFolder(const std::filesystem::path& folder)
    : backend_([&folder](platform::Backend& b) { b.programFolder = folder.string(); })
{}

MessageBoxRecorder::MessageBoxRecorder(int answer)
    : backend_([this, answer](platform::Backend& b) {
          b.messageBox = [this, answer](const platform::MessageBoxRequest& r) {
              shown_.push_back(r);
              return answer;
          };
          // Throwing keeps the test program running and, like a real exit, does not return to the
          // caller; the test catches ProcessExit.
          b.exit = [](UINT code) { throw ProcessExit{code}; };
      })
{}

ScopedDesktopOpener::ScopedDesktopOpener(bool withOpener)
{
    // An unset PATH is told apart from an empty one, so the destructor can restore either.
    if (const char* path = std::getenv("PATH")) {
        hadPath_ = true;
        savedPath_ = path;
    }
    if (withOpener) {
        const std::string log = (dir_ / "opened.txt").string();
        const auto opener = dir_.Write("xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + log + "'\n");
        // The file is written without execute permission, and a search of PATH needs it to run the
        // script.
        std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    }
    setenv("PATH", dir_.path().c_str(), 1);
}

// PATH is restored here before the members go, so it does not name the folder once dir_ has
// removed it.
ScopedDesktopOpener::~ScopedDesktopOpener()
{
    if (hadPath_)
        setenv("PATH", savedPath_.c_str(), 1);
    else
        unsetenv("PATH");
}

std::vector<std::string> ScopedDesktopOpener::Opened(std::size_t count) const
{
    std::vector<std::string> lines;
    // The script writes from its own process, so the log is read afresh on each try, 1000 times 10
    // ms apart. On running out of tries, the lines found so far are returned, fewer than count.
    for (int tries = 0; tries < 1000; ++tries) {
        lines.clear();
        std::ifstream in(dir_ / "opened.txt");
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        if (lines.size() >= count) break;
        usleep(10000);
    }
    return lines;
}

}  // namespace testsupport
