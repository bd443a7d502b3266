// Small services of the application layer: regional values by code page, the
// version setting, percentages with limits, module paths, the display-mode
// choice and the main scene's music choice. The application object forwards
// its members of the same names here.
#pragma once

#include <vector>

#include "mfc/string.h"
#include "win32/windef.h"

// ---- regions ---------------------------------------------------------------

// The code page the application runs with (chosen from the localisation
// record at start-up, kept in the current data context). Until the
// application sets one it is the system's (GetACP).
UINT GetAppCodePage();

// 932 gives 0, 949 gives 1, 950 gives 2, 936 gives 3, any other 4. Picks the
// language section of localized data files and the regional web pages.
int GetRegionIndex(UINT codePage);
int GetRegionIndex();
// The product code: the key of the version records, sent with every version
// check.
DWORD GetProductCode(UINT codePage);
DWORD GetProductCode();
BOOL Is936();
BOOL IsNot936();

inline constexpr int REGION_COUNT = 5;
// The operator's server, the host part of the default web command address.
inline constexpr const char* OPERATOR_SERVER_ADDRESS = "www.ryonline.example";

enum class RegionalPage {
    Information,  // information or billing page
    Account,      // account procedures
    Play,         // play procedures
};
// The address of a page for a region index (out-of-range indexes use the
// last region's pages).
const char* GetRegionalPageAddress(RegionalPage page, int region);
const char* GetRegionalPageAddress(RegionalPage page);

// ---- version setting ----------------------------------------------------------

class CRyOVersionSetting {
public:
    ~CRyOVersionSetting() = default;

    static DWORD GetVersionRecordId(DWORD index) { return index + 10000; }
    static DWORD GetMainVersionRecordId() { return 10100; }
    // The installed pair from the profile file, keyed by the product code;
    // 1 on success.
    static int ReadVersionPair(DWORD& first, DWORD& second);
    // The first / second value of the pair; 0 and failed = 1 when it cannot
    // be read (failed = 0 otherwise).
    static DWORD GetInstalledVersion(int& failed);
    static DWORD GetLatestVersion(int& failed);
    // "%u.%03u" of version / 1000000 and version / 1000 mod 1000.
    static CString FormatVersion(DWORD version);
    // Both values formatted; 0 (texts of 0) when the pair cannot be read.
    static int FormatVersionPair(CString& first, CString& second);
};

// ---- percentages ------------------------------------------------------------

inline int MaxInt(int a, int b) { return a > b ? a : b; }
inline int MinInt(int a, int b) { return a < b ? a : b; }
// a x (p + 100) / 100, clamped to 0 .. 1000.
int PercentAbove(int a, int p);
// (100 - p) x a / 100, clamped to 0 .. 1000.
int PercentBelow(int a, int p);
// a x p / 100, clamped to 0 .. 1000.
int PercentOf(int a, int p);
// a x p / 100, clamped to 0 .. 250.
int PercentOf250(int a, int p);
// a x 100 / b, clamped to 0 .. 100; 0 for b = 0.
int RatioPercent(int a, int b);

// ---- module paths -----------------------------------------------------------

// The folder of the executable with its trailing backslash.
CStringA GetModuleFolder();
// The module folder, then the subfolder (a backslash added when it does not
// end in one), then the name.
CStringA MakeModulePath(const char* name, const char* subfolder = nullptr);

// ---- display-mode selection ---------------------------------------------------

// One mode of the device's list.
struct SDisplayModeEntry {
    int width = 0;
    int height = 0;
    DWORD format = 0;
    BOOL windowed = FALSE;
};

// The wanted mode of the "window" settings.
struct SWantedDisplayMode {
    int width = 0;
    int height = 0;
    DWORD format = 0;
    BOOL windowed = FALSE;
};

// The entry to apply, or -1 when none: the first entry matching size and
// format in the wanted window mode; failing that, with windowed mode wanted,
// the first windowed entry, else (only with allowFallback) a matching
// full-screen entry or else the first entry; with full screen wanted, the
// first entry. An empty list gives -1.
int SelectDisplayMode(const std::vector<SDisplayModeEntry>& modes, const SWantedDisplayMode& wanted,
                      BOOL allowFallback);

// How the device changes when the chosen entry is applied.
enum class DisplayModeChange {
    WindowedToWindowed,      // the frame is re-placed (PlaceWindowedFrame)
    FullScreenToFullScreen,  // the device takes the mode and resets
    FullScreenToWindowed,    // the device toggles; the frame is re-centred
    WindowedToFullScreen,    // the device takes the mode, then toggles
};
DisplayModeChange GetDisplayModeChange(BOOL currentlyWindowed, BOOL entryWindowed);

// Windowed to windowed: the frame keeps its position, but its left and top
// edges stay at least 32 pixels inside the work area's right and bottom
// edges; its size becomes the client size plus the borders.
RECT PlaceWindowedFrame(const RECT& frame, const RECT& workArea, int clientWidth, int clientHeight, int borderWidth,
                        int borderHeight);
// Full screen to windowed: the frame (borders included) is resized around
// its old centre and moved to no less than 0 on both axes.
RECT RecentreWindowedFrame(const RECT& frame, int clientWidth, int clientHeight, int borderWidth, int borderHeight);

// ---- HUD and main scene music -------------------------------------------------

// Whether an event script keeps the HUD parts hidden: never at sea (field
// kind 0) or in port (field kinds 6 to 8); elsewhere while a script runs.
BOOL IsEventBlockingHud(int fieldKind, BOOL eventManagerExists, BOOL eventRunning);

// What the main scene's music does this frame.
struct SMainSceneMusicState {
    BOOL mainSceneCurrent = FALSE;
    BOOL eventHoldsMusic = FALSE;
    DWORD playerStateFlags = 0;
    BOOL seaBattle = FALSE;
    int seaBattleMusic = 23;  // 23 or 24, chosen by the battle state
    BOOL landBattleRunning = FALSE;
    int weatherCondition = 0;
};

struct SMainSceneMusicAction {
    enum Kind { Nothing, CrossFade, Stop } kind = Nothing;
    int piece = 0;     // CrossFade: the piece, at volume 1.0
    DWORD fadeMs = 0;  // Stop: the fade time
};

inline constexpr DWORD PLAYER_STATE_MUSIC = 0x10;
inline constexpr DWORD PLAYER_STATE_SEA = 0x20;
inline constexpr int LAND_BATTLE_MUSIC = 27;
inline constexpr DWORD WEATHER_MUSIC_FADE_MS = 3000;

SMainSceneMusicAction ChooseMainSceneMusic(const SMainSceneMusicState& state);
