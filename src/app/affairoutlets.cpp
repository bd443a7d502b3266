#include "app/affairoutlets.h"

#include "community/chatservices.h"
#include "events/eventmanager.h"

void CAppAffairOutlets::AddChatLine(const CNoticeTextPair& line)
{
    if (!GetChatLineStore().AddChatLine(line)) return;
    if (line.m_nKind == CNoticeTextPair::KIND_SYSTEM) GetSystemMessageDisplay().AddLine(line.m_strText);
}

BOOL CAppAffairOutlets::ShowNotice(const SAffairNotice& notice)
{
    return GetFlowManager().AddResultNotice(notice) ? TRUE : FALSE;
}

void CAppAffairOutlets::Record(SCall call)
{
    if (m_calls.size() >= RECORD_LIMIT) m_calls.pop_front();
    m_calls.push_back(std::move(call));
}
