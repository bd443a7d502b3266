#include "world/ships/shipmodeldata.h"

#include "data/datapath.h"
#include "data/mempack.h"
#include "game/affairs/affairrecipes.h"
#include "win32/timeapi.h"

int CShipModelData::Load()
{
    m_bytes.clear();
    std::string path;
    if (!GetDataFilePath(DATA_FILE_SHIP_MODELS, path)) return 0;
    CMemPackReadFile file;
    if (!file.OpenPlainFile(path)) return 0;
    const BYTE* data = file.GetData();
    m_bytes.assign(data, data + file.GetSize());
    return 1;
}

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

void CBattleObjectList::Expire(DWORD now)
{
    while (!m_lines.empty() && now - m_lines.front().dwShownAt >= kLineMs) m_lines.pop_front();
}
