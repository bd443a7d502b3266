/*
 * Turns an item id into its icon's cache key, branching on the item kind.
 */
#include "game/model/itemicon.h"

#include "data/rulehelpers.h"

BOOL MakeItemStillKey(LONG itemId, SStillImageKey& key)
{
    const int kind = GetItemKind(itemId);
    if (kind == 22) return FALSE;
    if (kind == 16)
        key = {2, 0, itemId};
    else
        key = {1, kind, itemId};
    return TRUE;
}
