// The still-image key of an item's icon: which image cache, the image set
// (the item kind) and the image (the item id). The image caches read it.
#pragma once

#include "win32/windef.h"

struct SStillImageKey {
    int m_nCache = 0;
    int m_nSet = 0;
    LONG m_nImage = 0;
    bool operator==(const SStillImageKey&) const = default;
};

// Items of kind 22 have no icon (FALSE, key untouched); kind 16 gives
// (2, 0, id), every other kind (1, kind, id).
BOOL MakeItemStillKey(LONG itemId, SStillImageKey& key);
