// The state the client's lower layers share while it runs: the code page
// and the region whose sections localized files yield, the three game
// message maps, the forbidden name and word lists and where their checks
// write their log line, the server's date and time, and the player's option
// record with the sender that sends it to the server.
//
// The application object owns one context for its whole life; a test builds
// its own. The newest context alive is the current one, and with none alive a
// default context serves (common/currentcontext.h). Nothing here is reset by
// hand: a fresh context has every default.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <unordered_set>

#include "common/currentcontext.h"
#include "data/clientflags.h"
#include "data/formatmsg_hangul.h"
#include "data/wordcheck.h"
#include "mfc/string.h"
#include "win32/windef.h"

class CFormatMessageMap;

// Where the word checks write their log line.
using WordCheckLogFn = void (*)(const char* line);

// Where a lookup of a message id without a text is reported.
using MissingTextLogFn = void (*)(const char* line);

// The server's date and time as the web service last reported it.
struct SServerDate {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

class CGameCore;

class CDataContext : public CCurrentContext<CDataContext> {
public:
    enum { GAME_MESSAGE_MAPS = 3, DEFAULT_REGION = 4, FORMAT_RESULTS = 128 };

    // Becomes the current context until it ends.
    CDataContext();

    // The code page the application runs with (chosen from the localisation
    // record at start-up); 0 until set, which stands for the system's.
    UINT GetCodePage() const { return m_nCodePage.load(std::memory_order_relaxed); }
    void SetCodePage(UINT codePage) { m_nCodePage.store(codePage, std::memory_order_relaxed); }
    // The data region 0..4 (DEFAULT_REGION until set; others set it). The
    // file reader's thread reads it.
    int GetRegion() const { return m_nRegion.load(std::memory_order_relaxed); }
    void SetRegion(int region);

    // The maps FormatGameMessage, FormatGameMessage2 and FormatGameMessage3
    // use (0, 1, 2); the game core sets them when it builds its maps. Other
    // indexes are ignored (null).
    const CFormatMessageMap* GetGameMessageMap(int which) const;
    void SetGameMessageMap(int which, const CFormatMessageMap* map);

    // stderr until set; null restores it.
    void SetWordCheckLog(WordCheckLogFn fn);
    void WriteWordCheckLog(const char* line) const { m_pfnWordCheckLog(line); }

    // A lookup in map `which` (0 to 2) of an id the map has no text for:
    // the line "missing text: message <id> (map <which>)" goes to the log,
    // once per map and id for the context's life. The log is the run log's
    // warnings until set, and null restores it. With the environment's
    // RYO_MISSING_TEXT set to "abort", the process aborts after the line, for
    // a run that must show every text.
    void ReportMissingText(int which, DWORD id);
    void SetMissingTextLog(MissingTextLogFn fn);

    SServerDate GetServerDate() const;
    void SetServerDate(const SServerDate& date);

    // The player's option record; its sender is registered on it.
    CClientFlags& GetClientFlags() { return m_clientFlags; }
    // The game core whose tables the data model reads (item names and the
    // like); the application registers its own, null without one.
    CGameCore* GetGameCore() const { return m_pGameCore; }
    void SetGameCore(CGameCore* core) { m_pGameCore = core; }
    // The forbidden name and word lists.
    CRyBadNameChecker& GetBadNameChecker() { return m_badNames; }
    CRyBadWordChecker& GetBadWordChecker() { return m_badWords; }
    // The next slot of the ring the formatted game messages live in (each
    // until the ring comes round), emptied.
    CString& NextFormatResult()
    {
        CString& slot = m_formatResults[static_cast<std::size_t>(m_nNextFormatResult)];
        m_nNextFormatResult = (m_nNextFormatResult + 1) % FORMAT_RESULTS;
        slot.Empty();
        return slot;
    }
    // The scratch buffers of the Korean particle check.
    CHangulPatchimCheck& GetHangulCheck() { return m_hangul; }

private:
    std::atomic<UINT> m_nCodePage{0};
    std::atomic<int> m_nRegion{DEFAULT_REGION};
    const CFormatMessageMap* m_pMessageMaps[GAME_MESSAGE_MAPS] = {};
    WordCheckLogFn m_pfnWordCheckLog;
    MissingTextLogFn m_pfnMissingTextLog;
    std::mutex m_missingLock;
    // (map << 32) | id of every missing text reported.
    std::unordered_set<std::uint64_t> m_missingReported;
    mutable std::mutex m_dateLock;
    SServerDate m_serverDate;
    CClientFlags m_clientFlags;
    CRyBadNameChecker m_badNames;
    CRyBadWordChecker m_badWords;
    CGameCore* m_pGameCore = nullptr;
    std::array<CString, FORMAT_RESULTS> m_formatResults;
    int m_nNextFormatResult = 0;
    CHangulPatchimCheck m_hangul;
};
