// Feeds arbitrary bytes as a settings file: listing and reading never fail
// unsafely, and a write followed by a read gives back what was written.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <strings.h>

#include "memory_settings_files.h"
#include "win32/profile.h"

namespace {

// The settings file, in memory for the whole run.
struct File {
    const std::string path = "/nonexistent/ryo-profile-fuzz/fuzz.ini";
    testsupport::MemorySettingsFiles files;
    std::string& text = files.Add(path);
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static File file;
    file.text.assign(reinterpret_cast<const char*>(data), size);
    const char* path = file.path.c_str();
    char buf[256];
    GetPrivateProfileStringA(nullptr, nullptr, "", buf, sizeof buf, path);
    // Read every listed section's keys and values.
    std::string sections(buf, sizeof buf);
    for (std::size_t pos = 0; pos < sections.size() && sections[pos];) {
        const std::string section(sections.c_str() + pos);
        char keys[256];
        GetPrivateProfileStringA(section.c_str(), nullptr, "", keys, sizeof keys, path);
        for (const char* k = keys; *k; k += std::strlen(k) + 1) {
            char value[64];
            GetPrivateProfileStringA(section.c_str(), k, "", value, sizeof value, path);
            GetPrivateProfileIntA(section.c_str(), k, 0, path);
        }
        pos += section.size() + 1;
    }
    const char* value = " written value ";
    if (!WritePrivateProfileStringA("Fuzz", "Key", value, path)) std::abort();
    GetPrivateProfileStringA("fuzz", "key", "", buf, sizeof buf, path);
    if (std::strcmp(buf, value) != 0) {
        // Another "Fuzz" section or key earlier in the file wins, as on Windows;
        // only then may the value differ.
        platform::ProfileStore store(file.path);
        const auto keys = store.Keys("Fuzz");
        int count = 0;
        for (const auto& key : keys) count += (key.size() == 3 && ::strncasecmp(key.c_str(), "key", 3) == 0);
        if (count < 2 && store.Sections().size() < 2) std::abort();
    }
    return 0;
}
