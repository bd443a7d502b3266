#include "hud/commandhud.h"

#include "hud/hudmanagers.h"
#include "hud/tips/texttips.h"

CCommandHud::~CCommandHud()
{
    // The tip keeps the address of a key of this map: it cannot outlive it.
    CDetailInfoManager* tips = CDetailInfoManager::Find();
    for (auto& [owner, key] : m_keys) {
        if (tips) tips->CloseForOwner(&key);
        key = 0;
    }
}

void CCommandHud::ShowButtonTip(const void* owner, const RECT& rect, const CString& text)
{
    DWORD& key = m_keys[owner];
    if (key == 0) AssignTipOwnerKey(&key);
    GetDetailInfoManager().OpenDetailInfo(DETAIL_INFO_TIP, rect, STipTextData(text), &key);
}

void CCommandHud::CloseButtonTip(const void* owner)
{
    auto found = m_keys.find(owner);
    if (found != m_keys.end()) GetDetailInfoManager().CloseForOwner(&found->second);
}

void CCommandHud::SetFleetPanelValue(int value)
{
    if (COperationManager* hud = COperationManager::Find()) hud->SendPartCommand(PARTS_FLEET, 1, value);
}

DWORD CCommandHud::GetOwnerKey(const void* owner) const
{
    auto found = m_keys.find(owner);
    return found == m_keys.end() ? 0 : found->second;
}
