#include "events/eventmanager.h"

#include "win32/timeapi.h"

void CFlowManager::AddNotice(DWORD skippableMs) { m_notices.push_back({timeGetTime(), skippableMs}); }

int CFlowManager::AddResultNotice(const SAffairNotice& notice)
{
    m_results.push_back(notice);
    return 1;
}

int CFlowManager::Skip()
{
    if (m_notices.empty()) return 0;
    const SNotice& front = m_notices.front();
    if (timeGetTime() - front.start > front.skippable) return 0;
    m_notices.pop_front();
    return 1;
}

CFlowManager& GetFlowManager()
{
    static CFlowManager manager;
    return manager;
}
