// Fuzz target of the readers of what the settings files hold: the profile
// file and the registry file come from the input, and everything the client
// reads back from them runs over it: the saved login site (Base64 text), the
// saved login profile, binary profile entries, a version expansion (from
// the profile and from the registry; which one follows the input's
// length), registry values, the operator files (line by line through the
// class library's text file), the SWP server list and the id codes.
// Input: up to three parts, each ending at a zero byte: the profile file,
// the registry file, the operator file. The profile and the registry are
// read from memory and written there (the settings files' read source and
// write sink); the operator file, which the class library's text file
// reads, lives on a memory file system where there is one and is rewritten
// only when an input's differs from the last one's, so each input stays
// quick.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <strings.h>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/services/loginprofile.h"
#include "app/loginservices.h"
#include "app/ryonlineapp.h"
#include "app/services/versionrecord.h"
#include "app/worldlist.h"
#include "fuzz_quarantine.h"
#include "net/tern/loginsite.h"
#include "memory_settings_files.h"
#include "win32/profile.h"
#include "win32/winreg.h"

// Every look-up copies the settings text it reads, and the operator file's
// stream takes a 4 KB buffer: an input makes hundreds of blocks, and under
// the default quarantine of 256 MB each is cold memory, often a fresh page.
// 16 MB holds what many inputs free. Most blocks are made a few calls deep
// in the readers: four frames of each allocation and free stack say where.
RYO_FUZZ_QUARANTINE_MB_STACKS(16, 4)

namespace {

class CFuzzApp : public CRyOnlineApp {
public:
    // The chosen account's number, as the account selection leaves it.
    void SetAccountNumber(DWORD number)
    {
        CAccountInfo account;
        account.m_nId = static_cast<int>(number);
        GetSession().SetChosenAccount(account);
    }
};

struct Harness {
    std::string folder;
    std::string profile, registry, operators;
    // The first two are held in memory: what the input puts in them, and
    // what the readers write back (a key the registry lacks is made, a
    // write, when the application's key is opened).
    testsupport::MemorySettingsFiles files;
    std::string* profileText = nullptr;
    std::string* registryText = nullptr;
    std::string operatorsText;  // what the operator file holds
    bool operatorsWritten = false;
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
        profileText = &files.Add(profile);
        registryText = &files.Add(registry);
        app = new CFuzzApp;
        app->SetProfileName(profile.c_str());
        platform::SetRegistryFile(registry);
        app->SetRegistryKey("VESK");
        app->m_pszAppName = "RyOnline";      // as start-up names it
        app->SetAccountNumber(0x80000000u);  // a staff account, so the SWP list is read
    }
};

// Plain calls: a stream's buffer and locale per file cost more than the
// writing. True when all of it was written.
bool Write(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0) break;
        done += std::size_t(n);
    }
    return ::close(fd) == 0 && done == size;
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

// The text with `entry` as the first key of the first section named
// `section` (the one the readers take), or in a section of its own at the
// end.
std::string WithFirstEntry(std::string text, const std::string& section, const std::string& entry)
{
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string_view line = std::string_view(text).substr(pos, end - pos);
        const std::size_t first = line.find_first_not_of(" \t\r");
        line = first == std::string_view::npos ? std::string_view() : line.substr(first);
        if (line.size() >= section.size() + 2 && line[0] == '[' &&
            strncasecmp(line.data() + 1, section.c_str(), section.size()) == 0) {
            const std::size_t close = line.find(']');
            std::string name(line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
            name.erase(name.find_last_not_of(" \t\r") + 1);
            name.erase(0, name.find_first_not_of(" \t"));
            if (strcasecmp(name.c_str(), section.c_str()) == 0) {
                if (end == text.size()) text += '\n';
                text.insert(std::min(end + 1, text.size()), entry + "\n");
                return text;
            }
        }
        pos = end + 1;
    }
    return text + "\n[" + section + "]\n" + entry + "\n";
}

// The profile text with "List" of section "SWP" naming the operator file.
std::string WithSwpList(std::string text, const std::string& operators)
{
    return WithFirstEntry(std::move(text), "SWP", "List=" + operators);
}

// The registry text with the application's key and those above it present,
// as the client's first start leaves them: opening the key then only reads
// the file, where creating it would rewrite the file for every input.
std::string WithApplicationKey(std::string text)
{
    std::string path = "HKEY_CURRENT_USER";
    for (const char* element : {"Software", "VESK", "RyOnline"}) {
        path = path + "\\" + element;
        text = WithFirstEntry(std::move(text), path, "k=1");
    }
    return text;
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
    const std::size_t total = size;
    const auto [profile, profileSize] = Part(data, size);
    const auto [registry, registrySize] = Part(data, size);
    const auto [operators, operatorsSize] = Part(data, size);
    // The SWP list names the operator file, set as the settings writer would
    // set it but in the text written once (not a locked rewrite per input).
    *h->profileText = WithSwpList(std::string(reinterpret_cast<const char*>(profile), profileSize), h->operators);
    *h->registryText = WithApplicationKey(std::string(reinterpret_cast<const char*>(registry), registrySize));
    // The operator file is written again only when this input's differs:
    // most inputs grow from one with the same.
    if (!h->operatorsWritten || h->operatorsText.size() != operatorsSize ||
        std::memcmp(h->operatorsText.data(), operators, operatorsSize) != 0) {
        h->operatorsText.assign(reinterpret_cast<const char*>(operators), operatorsSize);
        h->operatorsWritten = Write(h->operators, operators, operatorsSize);
    }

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
    // One expansion per input, picked by its length: each look-up in the
    // registry reads the file once per level of the key, and the five
    // expansions differ only in the section's name and the derived key.
    CMMORPGBaseVersionInfo records;
    const DWORD index = DWORD(total % 5);
    int flag = 0;
    records.ReadExpansion(index, 501301, flag, TRUE);
    records.ReadExpansion(index, 501301, flag, FALSE);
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
    CSwpIpList swp;
    int mode = 0;
    h->app->GetSwpList(swp, mode);
    return 0;
}
