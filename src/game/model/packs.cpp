/*
 * Scans the whole list, since several pairs may share an item id.
 */
#include "game/model/packs.h"

LONG CIDNumPackArray::GetNumOf(LONG itemId) const
{
    LONG total = 0;
    for (INT_PTR i = 0; i < GetSize(); ++i)
        if (GetAt(i).m_nItemId == itemId) total = WrapAdd(total, GetAt(i).m_nCount);
    return total;
}
