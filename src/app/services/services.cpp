/*
 * Answers small questions for the application: which values go with a code page, which versions
 * are recorded, what a percentage comes to, where a file sits beside the executable, which display
 * mode to apply and what the main scene's music does. The regional functions without a code page
 * start from GetAppCodePage, and the version setting uses the product code found that way as its
 * record key. The display, HUD and music functions work from their arguments alone and return a
 * decision for the caller to carry out.
 */
#include "app/services/services.h"

#include <cstdio>

#include "app/services/versionrecord.h"
#include "data/datacontext.h"
#include "win32/codepage.h"
#include "win32/fileapi.h"

// ---- regions ---------------------------------------------------------------

namespace {

// Both limits are tested before the narrowing cast, so a product such as 3000000000 gives high
// rather than a wrapped int.
int ClampPercent(long long v, int high)
{
    if (v < 0) return 0;
    if (v > high) return high;
    return static_cast<int>(v);
}

}  // namespace

UINT GetAppCodePage()
{
    const UINT cp = CDataContext::Current().GetCodePage();
    return cp != 0 ? cp : GetACP();
}

int GetRegionIndex(UINT codePage)
{
    switch (codePage) {
    case 932: return 0;
    case 949: return 1;
    case 950: return 2;
    // 936 sits after 950 here although it is the smaller number: the index order is that of the
    // rows in GetRegionalPageAddress.
    case 936: return 3;
    default: return 4;
    }
}

int GetRegionIndex() { return GetRegionIndex(GetAppCodePage()); }

// The code also serves as the key that unmasks the version records, so a record written under one
// product code does not read back correctly under another.
DWORD GetProductCode(UINT codePage)
{
    switch (codePage) {
    case 932: return 501301;
    case 936: return 506431;
    case 949: return 503861;
    case 950: return 502581;
    default: return 1000504;
    }
}

DWORD GetProductCode() { return GetProductCode(GetAppCodePage()); }
BOOL Is936() { return GetAppCodePage() == 936 ? TRUE : FALSE; }
BOOL IsNot936() { return GetAppCodePage() != 936 ? TRUE : FALSE; }

const char* GetRegionalPageAddress(RegionalPage page, int region)
{
    // One row per region index: Japanese, Korean, traditional Chinese,
    // simplified Chinese, others.
    static constexpr const char* kPages[REGION_COUNT][3] = {
        {"http://www.ryonline.example/jp/info/", "http://www.ryonline.example/jp/account/",
         "http://www.ryonline.example/jp/play/"},
        {"http://www.ryonline.example/kr/info/", "http://www.ryonline.example/kr/account/",
         "http://www.ryonline.example/kr/play/"},
        {"http://www.ryonline.example/tw/info/", "http://www.ryonline.example/tw/account/",
         "http://www.ryonline.example/tw/play/"},
        {"http://www.ryonline.example/cn/info/", "http://www.ryonline.example/cn/account/",
         "http://www.ryonline.example/cn/play/"},
        {"http://www.ryonline.example/en/info/", "http://www.ryonline.example/en/account/",
         "http://www.ryonline.example/en/play/"},
    };
    if (region < 0 || region >= REGION_COUNT) region = REGION_COUNT - 1;
    return kPages[region][static_cast<int>(page)];
}

const char* GetRegionalPageAddress(RegionalPage page) { return GetRegionalPageAddress(page, GetRegionIndex()); }

// ---- version setting ----------------------------------------------------------

int CRyOVersionSetting::ReadVersionPair(DWORD& first, DWORD& second)
{
    CMMORPGBaseVersionInfo records;
    return records.ReadPair(GetProductCode(), first, second, TRUE);
}

DWORD CRyOVersionSetting::GetInstalledVersion(int& failed)
{
    DWORD first = 0, second = 0;
    const int ok = ReadVersionPair(first, second);
    failed = ok ? 0 : 1;
    // A failed read can leave still masked numbers in the pair, so the result decides whether
    // first is used.
    return ok ? first : 0;
}

DWORD CRyOVersionSetting::GetLatestVersion(int& failed)
{
    DWORD first = 0, second = 0;
    const int ok = ReadVersionPair(first, second);
    failed = ok ? 0 : 1;
    return ok ? second : 0;
}

CString CRyOVersionSetting::FormatVersion(DWORD version)
{
    char text[32];
    // The last three digits are dropped: 12345678 gives "12.345" and 1002003 gives "1.002", the
    // zeros kept by %03u.
    std::snprintf(text, sizeof text, "%u.%03u", version / 1000000u, version / 1000u % 1000u);
    return CString(text);
}

int CRyOVersionSetting::FormatVersionPair(CString& first, CString& second)
{
    DWORD a = 0, b = 0;
    const int ok = ReadVersionPair(a, b);
    // Clears what a failed read may have left, so both texts become "0.000".
    if (!ok) a = b = 0;
    first = FormatVersion(a);
    second = FormatVersion(b);
    return ok;
}

// ---- percentages ------------------------------------------------------------

// Products are taken in 64 bits so large inputs clamp instead of wrapping.
int PercentAbove(int a, int p) { return ClampPercent(static_cast<long long>(a) * (p + 100LL) / 100, 1000); }
int PercentBelow(int a, int p) { return ClampPercent((100LL - p) * a / 100, 1000); }
int PercentOf(int a, int p) { return ClampPercent(static_cast<long long>(a) * p / 100, 1000); }
int PercentOf250(int a, int p) { return ClampPercent(static_cast<long long>(a) * p / 100, 250); }

int RatioPercent(int a, int b)
{
    if (b == 0) return 0;
    // Multiplying before dividing keeps the fraction: 1 of 3 gives 100 / 3 = 33, where 1 / 3 first
    // would give 0.
    return ClampPercent(static_cast<long long>(a) * 100 / b, 100);
}

// ---- module paths -----------------------------------------------------------

CStringA GetModuleFolder()
{
    char path[MAX_PATH + 1] = {};
    const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    // A path that does not fit makes the call return the full buffer size, so the length is held
    // to one less, leaving out the last byte. A failed call returns 0, and the empty text then has
    // no backslash and gives an empty folder.
    CStringA full(path, static_cast<int>(n < sizeof path ? n : sizeof path - 1));
    const int slash = full.ReverseFind('\\');
    return slash >= 0 ? full.Left(slash + 1) : CStringA();
}

CStringA MakeModulePath(const char* name, const char* subfolder)
{
    CStringA path = GetModuleFolder();
    if (subfolder && *subfolder) {
        path += subfolder;
        if (path.GetLength() == 0 || path[path.GetLength() - 1] != '\\') path += '\\';
    }
    if (name) path += name;
    return path;
}

// ---- display-mode selection ---------------------------------------------------

int SelectDisplayMode(const std::vector<SDisplayModeEntry>& modes, const SWantedDisplayMode& wanted, BOOL allowFallback)
{
    if (modes.empty()) return -1;
    int fullScreenMatch = -1;
    int firstWindowed = -1;
    for (std::size_t i = 0; i < modes.size(); ++i) {
        const SDisplayModeEntry& m = modes[i];
        const int index = static_cast<int>(i);
        if (m.windowed && firstWindowed < 0) firstWindowed = index;
        if (m.width != wanted.width || m.height != wanted.height || m.format != wanted.format) continue;
        // An exact match in the wanted window mode ends the search at once; the candidates matter
        // only when the whole list has none.
        if (m.windowed && wanted.windowed) return index;
        if (!m.windowed && !wanted.windowed) return index;
        if (!m.windowed && wanted.windowed && fullScreenMatch < 0) fullScreenMatch = index;
    }
    if (!wanted.windowed) return 0;
    // A windowed entry of any size or format comes before a full-screen entry that matches both,
    // and needs no allowFallback.
    if (firstWindowed >= 0) return firstWindowed;
    if (!allowFallback) return -1;
    return fullScreenMatch >= 0 ? fullScreenMatch : 0;
}

DisplayModeChange GetDisplayModeChange(BOOL currentlyWindowed, BOOL entryWindowed)
{
    if (currentlyWindowed)
        return entryWindowed ? DisplayModeChange::WindowedToWindowed : DisplayModeChange::WindowedToFullScreen;
    return entryWindowed ? DisplayModeChange::FullScreenToWindowed : DisplayModeChange::FullScreenToFullScreen;
}

RECT PlaceWindowedFrame(const RECT& frame, const RECT& workArea, int clientWidth, int clientHeight, int borderWidth,
                        int borderHeight)
{
    constexpr LONG kInside = 32;
    RECT r;
    // With a work area ending at 1920, a left edge of 1900 is pulled back to 1888, while one of
    // -50 stays: only the right and bottom limits are applied.
    r.left = frame.left < workArea.right - kInside ? frame.left : workArea.right - kInside;
    r.top = frame.top < workArea.bottom - kInside ? frame.top : workArea.bottom - kInside;
    r.right = r.left + clientWidth + borderWidth;
    r.bottom = r.top + clientHeight + borderHeight;
    return r;
}

RECT RecentreWindowedFrame(const RECT& frame, int clientWidth, int clientHeight, int borderWidth, int borderHeight)
{
    const LONG width = clientWidth + borderWidth;
    const LONG height = clientHeight + borderHeight;
    const LONG centreX = (frame.left + frame.right) / 2;
    const LONG centreY = (frame.top + frame.bottom) / 2;
    RECT r;
    r.left = centreX - width / 2;
    r.top = centreY - height / 2;
    // The clamp comes before right and bottom are computed, so a frame pushed back to 0 keeps its
    // full size. An 816 wide frame centred on 300 would start at -108 and ends up as 0 to 816.
    if (r.left < 0) r.left = 0;
    if (r.top < 0) r.top = 0;
    r.right = r.left + width;
    r.bottom = r.top + height;
    return r;
}

// ---- HUD and main scene music -------------------------------------------------

BOOL IsEventBlockingHud(int fieldKind, BOOL eventManagerExists, BOOL eventRunning)
{
    if (fieldKind == 0 || (fieldKind >= 6 && fieldKind <= 8)) return FALSE;
    return eventManagerExists && eventRunning ? TRUE : FALSE;
}

SMainSceneMusicAction ChooseMainSceneMusic(const SMainSceneMusicState& state)
{
    SMainSceneMusicAction action;
    if (!state.mainSceneCurrent || state.eventHoldsMusic) return action;
    if (!(state.playerStateFlags & (PLAYER_STATE_MUSIC | PLAYER_STATE_SEA))) return action;
    // The order is the priority: a sea battle wins over a land battle, and the weather stops the
    // music only when neither is going on.
    if (state.seaBattle) {
        action.kind = SMainSceneMusicAction::CrossFade;
        action.piece = state.seaBattleMusic;
    } else if (state.landBattleRunning) {
        action.kind = SMainSceneMusicAction::CrossFade;
        action.piece = LAND_BATTLE_MUSIC;
    } else if (state.weatherCondition == 4 || state.weatherCondition == 5) {
        action.kind = SMainSceneMusicAction::Stop;
        action.fadeMs = WEATHER_MUSIC_FADE_MS;
    }
    return action;
}
