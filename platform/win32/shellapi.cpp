/*
 * Answers both shell calls with the first usable xdg-open on the PATH, which FindOpener searches
 * for afresh on each call. FindExecutableA only reports its path, while ShellExecuteA hands it the
 * file as an argument through platform::StartProgram.
 */
#include "win32/shellapi.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "win32/process.h"

namespace {

HINSTANCE Answer(INT_PTR value) { return reinterpret_cast<HINSTANCE>(value); }

// The first executable regular file "xdg-open" in the folders of PATH;
// empty when there is none.
std::string FindOpener()
{
    const char* path = std::getenv("PATH");
    if (!path) return std::string();
    const std::string folders = path;
    std::size_t start = 0;
    // The bound is inclusive so that an empty entry after a final colon is tried too. For "/a:/b"
    // start goes 0, 3, 6, and 6 is past the size of 5, which ends the loop.
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        // An empty entry is the current folder.
        const std::string candidate =
            (end > start ? folders.substr(start, end - start) : std::string(".")) + "/xdg-open";
        struct stat st {};
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return std::string();
}

}  // namespace

HINSTANCE FindExecutableA(LPCSTR file, LPCSTR, LPSTR result)
{
    if (result) result[0] = '\0';
    if (!file || !*file) return Answer(SE_ERR_FNF);
    const std::string opener = FindOpener();
    // A path of MAX_PATH characters would leave no room for the closing zero in result.
    if (opener.empty() || opener.size() >= MAX_PATH) return Answer(SE_ERR_NOASSOC);
    if (result) std::memcpy(result, opener.c_str(), opener.size() + 1);
    // 42 stands for success; callers only compare with 32.
    return Answer(42);
}

HINSTANCE ShellExecuteA(HWND, LPCSTR operation, LPCSTR file, LPCSTR, LPCSTR, INT)
{
    if (operation && std::strcmp(operation, "open") != 0) return Answer(SE_ERR_NOASSOC);
    if (!file || !*file) return Answer(SE_ERR_FNF);
    const std::string opener = FindOpener();
    if (opener.empty()) return Answer(SE_ERR_NOASSOC);
    return Answer(platform::StartProgram(opener, {file}) ? 42 : SE_ERR_FNF);
}
