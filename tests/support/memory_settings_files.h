// Settings files held in memory for a fuzz run: the settings reader takes the
// text of a file added here instead of reading it from disk, and a write of
// it lands back here, so that an input opens no file. Reading, parsing,
// changing and writing out the text are the same as for a file on disk; only
// the disk's own steps (the lock, the temporary file and its rename), the
// same for every input, are left to the unit tests. Files not added here are
// read and written on disk as usual.
#pragma once

#include <map>
#include <string>

#include "win32/profile.h"

namespace testsupport {

class MemorySettingsFiles {
public:
    MemorySettingsFiles()
    {
        platform::SetProfileReadSource([this](const std::string& path, std::string& text) {
            const auto found = m_files.find(path);
            if (found == m_files.end()) return false;
            text = found->second;
            return true;
        });
        platform::SetProfileWriteSink([this](const std::string& path, const std::string& text) {
            const auto found = m_files.find(path);
            if (found == m_files.end()) return false;
            found->second = text;
            return true;
        });
    }
    ~MemorySettingsFiles()
    {
        platform::SetProfileReadSource(nullptr);
        platform::SetProfileWriteSink(nullptr);
    }
    MemorySettingsFiles(const MemorySettingsFiles&) = delete;
    MemorySettingsFiles& operator=(const MemorySettingsFiles&) = delete;

    // The text of the file at `linuxPath`, which a harness sets for each
    // input and the writes change (empty when just added).
    std::string& Add(const std::string& linuxPath) { return m_files[linuxPath]; }

private:
    std::map<std::string, std::string> m_files;
};

}  // namespace testsupport
