/*
 * Guards and range-checks the shared state of the data context. The region is atomic, while the
 * server date and the missing-text report each have their own mutex. The message map pointers and
 * the word check log have no lock here.
 */
#include "data/datacontext.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "data/datakeys.h"
#include "win32/runlog.h"

namespace {

void WriteToLog(const char* line) { platform::Log(platform::LogLevel::Warning, line); }

void WriteMissingTextToLog(const char* line) { platform::Log(platform::LogLevel::Warning, line); }

}  // namespace

CDataContext::CDataContext() : m_pfnWordCheckLog(WriteToLog), m_pfnMissingTextLog(WriteMissingTextToLog) {}

void CDataContext::SetRegion(int region)
{
    // An invalid region is not ignored: it replaces the current one with DEFAULT_REGION.
    if (region < 0 || region >= datakeys::kRegionCount) region = DEFAULT_REGION;
    m_nRegion.store(region, std::memory_order_relaxed);
}

const CFormatMessageMap* CDataContext::GetGameMessageMap(int which) const
{
    return which >= 0 && which < GAME_MESSAGE_MAPS ? m_pMessageMaps[which] : nullptr;
}

void CDataContext::SetGameMessageMap(int which, const CFormatMessageMap* map)
{
    if (which >= 0 && which < GAME_MESSAGE_MAPS) m_pMessageMaps[which] = map;
}

void CDataContext::SetWordCheckLog(WordCheckLogFn fn) { m_pfnWordCheckLog = fn ? fn : WriteToLog; }

void CDataContext::ReportMissingText(int which, DWORD id)
{
    // The function is copied under the lock but called after it is released, so a log function may
    // itself call ReportMissingText or SetMissingTextLog without deadlocking.
    MissingTextLogFn log = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_missingLock);
        // Map 1 with id 5 gives 0x100000005, so equal ids in different maps are reported
        // separately.
        const std::uint64_t key = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(which)) << 32) | id;
        if (!m_missingReported.insert(key).second) return;
        log = m_pfnMissingTextLog;
    }
    char line[64];
    std::snprintf(line, sizeof line, "missing text: message %lu (map %d)", static_cast<unsigned long>(id), which);
    log(line);
    // A run that must show every text ends at the first one missing.
    const char* mode = std::getenv("RYO_MISSING_TEXT");
    if (mode && std::strcmp(mode, "abort") == 0) {
        std::fflush(stderr);
        std::abort();
    }
}

void CDataContext::SetMissingTextLog(MissingTextLogFn fn)
{
    std::lock_guard<std::mutex> lock(m_missingLock);
    m_pfnMissingTextLog = fn ? fn : WriteMissingTextToLog;
}

SServerDate CDataContext::GetServerDate() const
{
    // Copying under the lock keeps a reader from seeing a half-written date.
    std::lock_guard<std::mutex> lock(m_dateLock);
    return m_serverDate;
}

void CDataContext::SetServerDate(const SServerDate& date)
{
    std::lock_guard<std::mutex> lock(m_dateLock);
    m_serverDate = date;
}
