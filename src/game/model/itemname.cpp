/*
 * Reaches the base record through the current data context's game core, with a static empty string
 * for each failed step.
 */
#include "game/model/itemname.h"

#include "data/datacontext.h"
#include "data/gamecore.h"

LPCWSTR LookupBaseItemName(LONG itemId)
{
    static const WCHAR kEmpty[] = u"";
    const CGameCore* core = CDataContext::Current().GetGameCore();
    if (!core) return kEmpty;
    const CDataBaseObject* record = core->m_baseItems.FindBase(static_cast<DWORD>(itemId));
    return record ? record->GetName().GetString() : kEmpty;
}
