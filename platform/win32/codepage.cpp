/*
 * Converts text between 8-bit code pages and UTF-16 behind the Win32 calls. Each conversion call
 * checks its arguments, turns a pseudo code page into a real one through Actual, converts the
 * whole input into a temporary string with ToWide or FromWide, and only then looks at the caller's
 * buffer. Code page 1252 goes through the table here, the others through iconv converters that
 * each thread keeps for itself. The override of the active code page is atomic and shared by the
 * threads.
 */
#include "win32/codepage.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include <iconv.h>

#include "win32/winbase.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the UTF-16 conversions assume a little-endian host");

namespace {

// 0 means no override: GetACP then answers the environment's setting.
std::atomic<UINT> g_overrideAcp{0};

bool Supported(UINT cp) { return cp == 932 || cp == 936 || cp == 949 || cp == 950 || cp == 1252 || cp == CP_UTF8; }

UINT EnvironmentAcp()
{
    // Read once, at the first call; a later change of the variable has no effect. strtoul stops at
    // the first character that is no digit, so "932x" gives 932, while "abc" gives 0 and therefore
    // 1252.
    static const UINT acp = [] {
        const char* v = std::getenv("RYO_ACP");
        if (!v || !*v) return 1252u;
        const UINT cp = static_cast<UINT>(std::strtoul(v, nullptr, 10));
        return Supported(cp) ? cp : 1252u;
    }();
    return acp;
}

UINT Actual(UINT cp)
{
    // GetACP answers only code pages that Supported accepts, so the result is never a pseudo code
    // page again. CP_MACCP is not mapped and ends as BadCodePage.
    if (cp == CP_ACP || cp == CP_THREAD_ACP || cp == CP_OEMCP) return GetACP();
    return cp;
}

const char* IconvName(UINT cp)
{
    switch (cp) {
    case 932: return "CP932";
    case 936: return "CP936";
    case 949: return "CP949";
    case 950: return "CP950";
    case CP_UTF8: return "UTF-8";
    // 1252 has no name here because both conversions handle it by table before they ask for a
    // converter.
    default: return nullptr;
    }
}

// One converter per direction and code page for each thread.
class Converters {
public:
    ~Converters()
    {
        for (auto& [k, cd] : map_) iconv_close(cd);
    }
    // The converter stays owned by this object; callers must not close it. A failed open is not
    // kept, so the next call tries again.
    iconv_t Get(UINT cp, bool toWide)
    {
        const auto key = std::make_pair(cp, toWide);
        auto it = map_.find(key);
        if (it != map_.end()) {
            iconv(it->second, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
            return it->second;
        }
        const char* name = IconvName(cp);
        // The value iconv_open itself fails with, so callers need one test for an unknown code
        // page and for a failed open.
        if (!name) return reinterpret_cast<iconv_t>(-1);
        // iconv_open takes the target first. Naming the byte order keeps a byte order mark out of
        // the output.
        iconv_t cd = toWide ? iconv_open("UTF-16LE", name) : iconv_open(name, "UTF-16LE");
        if (cd != reinterpret_cast<iconv_t>(-1)) map_.emplace(key, cd);
        return cd;
    }

private:
    std::map<std::pair<UINT, bool>, iconv_t> map_;
};

// An iconv converter carries conversion state, so two threads must not use one at the same time.
thread_local Converters t_converters;

// Indexed by the byte less 0x80: byte 0x80 is entry 0, U+20AC; byte 0x9F is entry 31, U+0178.
constexpr char16_t k1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

int From1252(char16_t c)
{
    // Outside 0x80 to 0x9F a byte and its code point are equal. The rest is searched in the table:
    // U+20AC is found at 0 and gives 0x80; -1 means that 1252 has no byte for the unit.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
    for (int i = 0; i < 32; ++i)
        if (k1252High[i] == c) return 0x80 + i;
    return -1;
}

enum class Result { Ok, Invalid, BadCodePage };

constexpr char16_t kReplacement = 0xFFFD;

Result ToWide(UINT cp, const char* in, std::size_t n, bool strict, std::u16string& out)
{
    out.clear();
    if (cp == 1252) {
        out.resize(n);
        char16_t* to = out.data();
        for (std::size_t i = 0; i < n; ++i) {
            const unsigned char b = static_cast<unsigned char>(in[i]);
            to[i] = b >= 0x80 && b < 0xA0 ? k1252High[b - 0x80] : char16_t{b};
        }
        return Result::Ok;
    }
    iconv_t cd = t_converters.Get(cp, true);
    if (cd == reinterpret_cast<iconv_t>(-1)) return Result::BadCodePage;
    // Only a first estimate; E2BIG below makes it larger.
    out.resize(n + 4);
    char* inPtr = const_cast<char*>(in);
    std::size_t inLeft = n;
    std::size_t produced = 0;
    while (inLeft > 0) {
        // Worked out anew on each pass, since a resize may have moved the storage.
        char* outPtr = reinterpret_cast<char*>(out.data() + produced);
        std::size_t outLeft = (out.size() - produced) * 2;
        const std::size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        // outLeft counts bytes, produced counts units: with 14 units of room and 20 bytes left, 4
        // units are written.
        produced = out.size() - outLeft / 2;
        if (r != static_cast<std::size_t>(-1)) break;
        // iconv has already moved inPtr and inLeft past what it converted, so the next pass goes
        // on from there.
        if (errno == E2BIG) {
            out.resize(out.size() * 2 + 8);
            continue;
        }
        // EILSEQ or EINVAL (a sequence cut off by the end of the input).
        if (strict) return Result::Invalid;
        // A bad pair is dropped as one character only if its second byte could be a trail byte. In
        // 932, 0x81 0x20 loses just 0x81, and the space is read again as itself.
        std::size_t skip = 1;
        if (cp != CP_UTF8 && IsDBCSLeadByteEx(cp, static_cast<BYTE>(*inPtr)) && inLeft >= 2 &&
            static_cast<unsigned char>(inPtr[1]) >= 0x40)
            skip = 2;
        inPtr += skip;
        inLeft -= skip;
        if (produced >= out.size()) out.resize(out.size() * 2 + 8);
        out[produced++] = kReplacement;
        // Drops what state the bad sequence left, so that the next pass starts at a fresh
        // character.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    out.resize(produced);
    return Result::Ok;
}

Result FromWide(UINT cp, const char16_t* in, std::size_t n, bool strict, const char* defaultChar, bool& usedDefault,
                std::string& out)
{
    out.clear();
    usedDefault = false;
    // The whole default string is put in for each unreadable character, whatever its length.
    const std::string fallback =
        cp == CP_UTF8 ? std::string("\xEF\xBF\xBD") : std::string(defaultChar ? defaultChar : "?");
    if (cp == 1252) {
        out.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            const int b = From1252(in[i]);
            if (b >= 0) {
                out.push_back(static_cast<char>(b));
                continue;
            }
            if (strict) return Result::Invalid;
            usedDefault = true;
            out += fallback;
            // A surrogate pair counts as one character and gets one fallback, not two.
            if (in[i] >= 0xD800 && in[i] < 0xDC00 && i + 1 < n && in[i + 1] >= 0xDC00 && in[i + 1] < 0xE000) ++i;
        }
        return Result::Ok;
    }
    iconv_t cd = t_converters.Get(cp, false);
    if (cd == reinterpret_cast<iconv_t>(-1)) return Result::BadCodePage;
    // Three bytes a unit cover UTF-8: a single unit takes at most 3, a surrogate pair 4 for its
    // two units.
    out.resize(n * 3 + 8);
    char* inPtr = reinterpret_cast<char*>(const_cast<char16_t*>(in));
    std::size_t inLeft = n * 2;
    std::size_t produced = 0;
    while (inLeft > 0) {
        char* outPtr = out.data() + produced;
        std::size_t outLeft = out.size() - produced;
        const std::size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        produced = out.size() - outLeft;
        if (r != static_cast<std::size_t>(-1)) break;
        if (errno == E2BIG) {
            out.resize(out.size() * 2 + 8);
            continue;
        }
        if (strict) return Result::Invalid;
        // Skip one character: a surrogate pair or one unit.
        const char16_t* unit = reinterpret_cast<const char16_t*>(inPtr);
        std::size_t skip = 2;
        if (inLeft >= 4 && unit[0] >= 0xD800 && unit[0] < 0xDC00 && unit[1] >= 0xDC00 && unit[1] < 0xE000) skip = 4;
        if (inLeft < skip) skip = inLeft;
        inPtr += skip;
        inLeft -= skip;
        // Stays false for UTF-8, where callers may not ask for it.
        if (cp != CP_UTF8) usedDefault = true;
        // Cuts the unused room first, so that the fallback lands right behind the converted text;
        // then room for the rest is added. inLeft counts bytes: 10 left, or 5 units, add 38.
        out.resize(produced);
        out += fallback;
        produced = out.size();
        out.resize(produced + inLeft * 3 + 8);
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    // Flush any shift state (none of our code pages has one, but it costs nothing).
    char* outPtr = out.data() + produced;
    std::size_t outLeft = out.size() - produced;
    iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    produced = out.size() - outLeft;
    out.resize(produced);
    return Result::Ok;
}

}  // namespace

UINT GetACP()
{
    // Loaded once, so the value tested is the value answered even if another thread changes it
    // between.
    const UINT o = g_overrideAcp.load();
    return o ? o : EnvironmentAcp();
}

UINT GetOEMCP() { return GetACP(); }

// Pseudo code pages such as CP_ACP are not resolved here and answer FALSE.
BOOL IsValidCodePage(UINT codePage) { return Supported(codePage) ? TRUE : FALSE; }

BOOL IsDBCSLeadByteEx(UINT codePage, BYTE c)
{
    switch (Actual(codePage)) {
    case 932: return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
    case 936:
    case 949:
    case 950: return c >= 0x81 && c <= 0xFE;
    default: return FALSE;
    }
}

BOOL IsDBCSLeadByte(BYTE c) { return IsDBCSLeadByteEx(CP_ACP, c); }

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR mb, int mbCount, LPWSTR wide, int wideCount)
{
    if (!mb || mbCount == 0 || mbCount < -1 || wideCount < 0 || (wideCount > 0 && !wide)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::size_t n = mbCount == -1 ? std::strlen(mb) + 1 : static_cast<std::size_t>(mbCount);
    std::u16string out;
    switch (ToWide(Actual(codePage), mb, n, (flags & MB_ERR_INVALID_CHARS) != 0, out)) {
    case Result::BadCodePage: SetLastError(ERROR_INVALID_PARAMETER); return 0;
    case Result::Invalid: SetLastError(ERROR_NO_UNICODE_TRANSLATION); return 0;
    case Result::Ok: break;
    }
    // Tested after the conversion, so a size query also reports unreadable input in strict mode.
    if (wideCount == 0) return static_cast<int>(out.size());
    if (out.size() > static_cast<std::size_t>(wideCount)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // Like Windows, the output is terminated only when the input's counted
    // range held the terminator.
    std::memcpy(wide, out.data(), out.size() * sizeof(char16_t));  // NOLINT(bugprone-not-null-terminated-result)
    return static_cast<int>(out.size());
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideCount, LPSTR mb, int mbCount,
                        LPCSTR defaultChar, LPBOOL usedDefaultChar)
{
    // Resolved before the checks, so that CP_ACP standing for UTF-8 also refuses the default
    // character arguments.
    const UINT cp = Actual(codePage);
    if (!wide || wideCount == 0 || wideCount < -1 || mbCount < 0 || (mbCount > 0 && !mb) ||
        (cp == CP_UTF8 && (defaultChar || usedDefaultChar))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::size_t n = 0;
    if (wideCount == -1) {
        while (wide[n]) ++n;
        ++n;
    } else {
        n = static_cast<std::size_t>(wideCount);
    }
    std::string out;
    bool used = false;
    switch (FromWide(cp, wide, n, (flags & WC_ERR_INVALID_CHARS) != 0, defaultChar, used, out)) {
    case Result::BadCodePage: SetLastError(ERROR_INVALID_PARAMETER); return 0;
    case Result::Invalid: SetLastError(ERROR_NO_UNICODE_TRANSLATION); return 0;
    case Result::Ok: break;
    }
    // Written for size queries and too small buffers as well, but not when the conversion failed.
    if (usedDefaultChar) *usedDefaultChar = used ? TRUE : FALSE;
    if (mbCount == 0) return static_cast<int>(out.size());
    if (out.size() > static_cast<std::size_t>(mbCount)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // Terminated only when the input's counted range held the terminator.
    std::memcpy(mb, out.data(), out.size());  // NOLINT(bugprone-not-null-terminated-result)
    return static_cast<int>(out.size());
}

namespace platform {

UINT ActiveCodePageSetting() { return g_overrideAcp.load(); }

BOOL SetActiveCodePage(UINT codePage)
{
    // 0 needs its own test, as Supported would refuse it.
    if (codePage != 0 && !Supported(codePage)) return FALSE;
    g_overrideAcp.store(codePage);
    return TRUE;
}

}  // namespace platform
