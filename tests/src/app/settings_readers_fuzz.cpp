// Fuzz target of the readers of what the settings files hold: the profile
// file and the registry file come from the input, and everything the client
// reads back from them runs over it: the saved login site (Base64 text), the
// saved login profile, binary profile entries, the version expansions (from
// the profile and from the registry), registry values, the operator files
// (line by line through the class library's text file), the SWP server list
// and the id codes. Input: up to three parts, each ending at a zero byte: the
// profile file, the registry file, the operator file. The files live on a
// memory file system where there is one, so each input stays quick.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "app/services/loginprofile.h"
#include "app/loginservices.h"
#include "app/ryonlineapp.h"
#include "app/services/versionrecord.h"
#include "app/worldlist.h"
#include "net/tern/loginsite.h"
#include "win32/profile.h"
#include "win32/winreg.h"

namespace {

class CFuzzApp : public CRyOnlineApp {
public:
    using CMMORPGBaseApp::m_dwAccountNumber;
};

struct Harness {
    std::string folder;
    std::string profile, registry, operators;
    CFuzzApp* app = nullptr;
    Harness()
    {
        struct stat st;
        folder = (::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) ? "/dev/shm" : "/tmp");
        folder += "/ryo-settings-fuzz-" + std::to_string(::getpid());
        ::mkdir(folder.c_str(), 0700);
        static const std::string removeAtExit = folder;
        std::atexit([] { std::filesystem::remove_all(removeAtExit); });
        profile = folder + "/client.ini";
        registry = folder + "/registry.ini";
        operators = folder + "/swp.txt";
        app = new CFuzzApp;
        app->SetProfileName(profile.c_str());
        platform::SetRegistryFile(registry);
        app->SetRegistryKey("VESK");
        app->m_pszAppName = "RyOnline";        // as start-up names it
        app->m_dwAccountNumber = 0x80000000u;  // a staff account, so the SWP list is read
    }
};

void Write(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// The next part of the input, up to a zero byte or the end.
std::pair<const std::uint8_t*, std::size_t> Part(const std::uint8_t*& data, std::size_t& size)
{
    const auto* zero = size ? static_cast<const std::uint8_t*>(std::memchr(data, 0, size)) : nullptr;
    const std::size_t n = zero ? std::size_t(zero - data) : size;
    const auto part = std::make_pair(data, n);
    data += zero ? n + 1 : n;
    size -= zero ? n + 1 : n;
    return part;
}

void ReadRegistry(HKEY key)
{
    BYTE small[3];
    BYTE large[256];
    for (const char* name : {"PL", "Version", ""}) {
        DWORD type = 0, cb = 0;
        RegQueryValueExA(key, name, nullptr, &type, nullptr, &cb);
        cb = sizeof small;
        RegQueryValueExA(key, name, nullptr, &type, small, &cb);
        cb = sizeof large;
        if (RegQueryValueExA(key, name, nullptr, &type, large, &cb) == ERROR_SUCCESS && cb > sizeof large)
            __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Harness* h = new Harness;
    if (size > (1 << 16)) return 0;
    const auto [profile, profileSize] = Part(data, size);
    const auto [registry, registrySize] = Part(data, size);
    const auto [operators, operatorsSize] = Part(data, size);
    Write(h->profile, profile, profileSize);
    Write(h->registry, registry, registrySize);
    Write(h->operators, operators, operatorsSize);

    // The saved login site and the saved login profile.
    CLoginSite site;
    site.Load();
    CStringA text;
    if (CLoginSite::ReadText(text) && text.GetLength() > LOGIN_SITE_DECODED_MAX) __builtin_trap();
    CLoginProfile login;
    login.Load("Login");
    login.Load("RyOnline");

    // Binary entries and the version expansions, from both stores.
    std::vector<BYTE> bytes;
    GetProfileBinaryA("Login", "prof", bytes);
    CMMORPGBaseVersionInfo records;
    for (DWORD index = 0; index < 5; ++index) {
        int flag = 0;
        records.ReadExpansion(index, 501301, flag, TRUE);
        records.ReadExpansion(index, 501301, flag, FALSE);
    }
    DWORD first = 0, second = 0;
    records.ReadPair(501301, first, second, FALSE);
    if (HKEY app = GetAppRegistryKey()) {
        ReadRegistry(app);
        HKEY sub = nullptr;
        if (RegOpenKeyExA(app, "Exp01", 0, KEY_READ, &sub) == ERROR_SUCCESS) {
            ReadRegistry(sub);
            RegCloseKey(sub);
        }
        RegCloseKey(app);
    }

    // The operator file: its lines, the SWP list over it, and id codes.
    CArray<CStringA, const CStringA&> lines;
    ReadOperatorLines(h->operators.c_str(), lines);
    for (INT_PTR i = 0; i < lines.GetSize(); ++i) {
        DWORD id = 0;
        DecodeIdCode(lines[i].GetString(), &id);
    }
    WritePrivateProfileStringA("SWP", "List", h->operators.c_str(), h->profile.c_str());
    CSwpIpList swp;
    int mode = 0;
    h->app->GetSwpList(swp, mode);
    return 0;
}
