/*
 * Keeps the sea battle's timed message lines: adding one stamps it with the clock and trims the
 * oldest, and the frame step drops those shown long enough.
 */
#include "world/ships/shipmodeldata.h"

#include "game/affairs/affairrecipes.h"
#include "win32/timeapi.h"

CBattleObjectList& GetBattleObjectList() { return CBattleObjectList::Current(); }

CBattleEffectManager& GetBattleEffectManager() { return CBattleEffectManager::Current(); }

CBattleTargetInfo& GetBattleTargetInfo() { return CBattleTargetInfo::Current(); }

void CBattleObjectList::FrameUpdate(C3DDevice&)
{
    ++m_nFrames;
    Expire(timeGetTime());
}

void CBattleObjectList::AddLine(const CString& text, LONG value)
{
    m_lines.push_back({text, value, timeGetTime()});
    while (m_lines.size() > kMaxLines) m_lines.pop_front();
}

void CBattleObjectList::AddLineAndSystem(const CString& text, LONG value)
{
    AddLine(text, value);
    AddSystemMessage(text);
}

// Lines stand in order of arrival, so testing the front is enough; the unsigned subtraction stays
// right when the millisecond clock wraps.
void CBattleObjectList::Expire(DWORD now)
{
    while (!m_lines.empty() && now - m_lines.front().dwShownAt >= kLineMs) m_lines.pop_front();
}
