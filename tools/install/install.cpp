// Prepares a client folder's profile (the program folder's RyOnline.ini)
// for play against a given login server:
//     ryo_install <program folder> --site host:port [--version N] [--code-page CP]
// writes "Login" "Site" as the Base64 of "host:port", "Special" "HTTP" 1
// (the account web service speaks plain HTTP) and the client's version
// record for the region of the code page (the program's own unless given),
// so that the version check has a version to send.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/services/gameresources.h"
#include "app/services/services.h"
#include "app/services/versionrecord.h"
#include "common/base64.h"
#include "common/siteaddress.h"
#include "win32/profile.h"

namespace {

int Usage(const char* program)
{
    std::fprintf(stderr, "usage: %s <program folder> --site host:port [--version N] [--code-page CP]\n", program);
    return 2;
}

std::string Base64(const std::string& text)
{
    std::vector<char> out(text.size() * 2 + 8);
    const int n = Base64Encode(reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()),
                               out.data(), static_cast<int>(out.size()));
    return std::string(out.data(), static_cast<std::size_t>(n > 0 ? n : 0));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) return Usage(argv[0]);
    const std::string folder = std::filesystem::absolute(argv[1]).string();
    std::string site;
    DWORD version = 1000000;
    UINT codePage = static_cast<UINT>(kLocalisationCodePage);
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--site" && i + 1 < argc)
            site = argv[++i];
        else if (option == "--version" && i + 1 < argc)
            version = static_cast<DWORD>(std::strtoul(argv[++i], nullptr, 10));
        else if (option == "--code-page" && i + 1 < argc)
            codePage = static_cast<UINT>(std::atoi(argv[++i]));
        else
            return Usage(argv[0]);
    }
    if (site.empty()) return Usage(argv[0]);
    std::string host, why;
    int port = 0;
    bool hasPort = false;
    if (ParseServerAddress(site, host, port, hasPort, why) && !hasPort) why = "\"" + site + "\" names no port";
    if (!why.empty()) {
        std::fprintf(stderr, "%s: --site %s: %s (host:port, a port from 1 to 65535)\n", argv[0], site.c_str(),
                     why.c_str());
        return 2;
    }
    const std::string profile = folder + "/RyOnline.ini";
    platform::ProfileStore file(profile);
    if (!file.Set("Login", "Site", Base64(site)) || !file.Set("Special", "HTTP", "1")) {
        std::fprintf(stderr, "cannot write %s\n", profile.c_str());
        return 1;
    }
    // The version record is encoded by the maker's library.
    RegisterGameResources();
    CMMORPGBaseVersionInfo records;
    if (!records.WritePairFile(profile.c_str(), GetProductCode(codePage), version, version)) {
        std::fprintf(stderr, "cannot write the version record to %s\n", profile.c_str());
        return 1;
    }
    std::printf("%s: login server %s\n", profile.c_str(), site.c_str());
    return 0;
}
