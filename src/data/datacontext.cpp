#include "data/datacontext.h"

#include <cstdio>

#include "data/datakeys.h"

namespace {

void WriteToStderr(const char* line) { std::fprintf(stderr, "%s\n", line); }

std::atomic<CDataContext*> g_current{nullptr};

}  // namespace

CDataContext::CDataContext() : m_pPrevious(g_current.load()), m_pfnWordCheckLog(WriteToStderr)
{
    g_current.store(this);
}

CDataContext::~CDataContext()
{
    if (g_current.load() == this) g_current.store(m_pPrevious);
}

CDataContext& CDataContext::Current()
{
    if (CDataContext* current = g_current.load()) return *current;
    // The default context: made on first use and never made current, so
    // that a later context still comes first.
    static CDataContext* const fallback = [] {
        auto* context = new CDataContext;
        g_current.store(context->m_pPrevious);
        return context;
    }();
    return *fallback;
}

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

void CDataContext::SetWordCheckLog(WordCheckLogFn fn) { m_pfnWordCheckLog = fn ? fn : WriteToStderr; }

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
