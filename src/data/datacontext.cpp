#include "data/datacontext.h"

#include "data/datakeys.h"
#include "win32/runlog.h"

namespace {

void WriteToLog(const char* line) { platform::Log(platform::LogLevel::Warning, line); }

}  // namespace

CDataContext::CDataContext() : m_pfnWordCheckLog(WriteToLog) {}

void CDataContext::SetRegion(int region)
{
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

SServerDate CDataContext::GetServerDate() const
{
    std::lock_guard<std::mutex> lock(m_dateLock);
    return m_serverDate;
}

void CDataContext::SetServerDate(const SServerDate& date)
{
    std::lock_guard<std::mutex> lock(m_dateLock);
    m_serverDate = date;
}
