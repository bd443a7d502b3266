#include "game/model/itemname.h"

#include "app/appaccess.h"
#include "data/gamecore.h"

LPCWSTR LookupBaseItemName(LONG itemId)
{
    static const WCHAR kEmpty[] = u"";
    const CGameCore* core = GetGameCore();
    if (!core) return kEmpty;
    const CDataBaseObject* record = core->m_baseItems.FindBase(static_cast<DWORD>(itemId));
    return record ? record->GetName().GetString() : kEmpty;
}
