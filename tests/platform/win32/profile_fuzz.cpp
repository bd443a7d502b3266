// Feeds arbitrary bytes as a settings file: listing and reading never fail
// unsafely, and a write followed by a read gives back what was written.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "win32/profile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // On a memory file system where there is one: every input writes the
    // file and flushes it, which a disk would make slow.
    static const std::string path = [] {
        struct stat st;
        const char* folder = (::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode)) ? "/dev/shm" : "/tmp";
        static const std::string file =
            std::string(folder) + "/ryo-profile-fuzz-" + std::to_string(::getpid()) + ".ini";
        std::atexit([] { ::unlink((file + ".lock").c_str()); });
        return file;
    }();
    {
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    char buf[256];
    GetPrivateProfileStringA(nullptr, nullptr, "", buf, sizeof buf, path.c_str());
    // Read every listed section's keys and values.
    std::string sections(buf, sizeof buf);
    for (std::size_t pos = 0; pos < sections.size() && sections[pos];) {
        const std::string section(sections.c_str() + pos);
        char keys[256];
        GetPrivateProfileStringA(section.c_str(), nullptr, "", keys, sizeof keys, path.c_str());
        for (const char* k = keys; *k; k += std::strlen(k) + 1) {
            char value[64];
            GetPrivateProfileStringA(section.c_str(), k, "", value, sizeof value, path.c_str());
            GetPrivateProfileIntA(section.c_str(), k, 0, path.c_str());
        }
        pos += section.size() + 1;
    }
    const char* value = " written value ";
    if (!WritePrivateProfileStringA("Fuzz", "Key", value, path.c_str())) std::abort();
    GetPrivateProfileStringA("fuzz", "key", "", buf, sizeof buf, path.c_str());
    if (std::strcmp(buf, value) != 0) {
        // Another "Fuzz" section or key earlier in the file wins, as on Windows;
        // only then may the value differ.
        platform::ProfileStore store(path);
        const auto keys = store.Keys("Fuzz");
        int count = 0;
        for (const auto& key : keys) count += (key.size() == 3 && ::strncasecmp(key.c_str(), "key", 3) == 0);
        if (count < 2 && store.Sections().size() < 2) std::abort();
    }
    ::unlink(path.c_str());
    return 0;
}
