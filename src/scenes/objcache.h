// The game core's cache of field-object notifications: the details of up to
// 200 field objects by id, so that an object seen again is shown without
// asking the server. The oldest ids go first when the cache is full.
#pragma once

#include "data/gamecoresteps.h"
#include "mfc/collections.h"
#include "net/protocol/notify_field.h"

class CRyObjCache : public CMap<int, int, CFieldObjectNotifyObj, const CFieldObjectNotifyObj&> {
public:
    CRyObjCache() = default;
    // Empties itself in the game core's reset and unload.
    explicit CRyObjCache(CGameCoreSteps& steps);
    static constexpr INT_PTR kLimit = 200;
    static constexpr int kDropCount = 10;

    // At kLimit entries or more the 10 oldest ids are dropped first; an id
    // already cached keeps its first copy.
    void Add(int id, const CFieldObjectNotifyObj& notice);
    // Copies the cached notification into out; false when the id is absent.
    bool Get(int id, CFieldObjectNotifyObj& out) const;
    bool Has(int id) const { return PLookup(id) != nullptr; }
    void Clear();
    // The ids in the order they were stored.
    const CList<int, int>& GetKeyList() const { return m_keys; }

private:
    CList<int, int> m_keys;
    // Its steps in the game core's reset and unload, withdrawn when it ends.
    CGameCoreStepHold m_resetHold;
};
