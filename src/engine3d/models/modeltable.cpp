/*
 * Keeps model objects by integer id on top of CMap. Adding and detaching leave the objects alive,
 * while Remove and DeleteAll delete them, as does the destructor of an owning table.
 */
#include "engine3d/models/modeltable.h"

#include <vector>

#include "engine3d/models/modelobject.h"

CModelObjectTableBase::CModelObjectTableBase() : CMap(BLOCK_SIZE) { InitHashTable(HASH_SIZE); }

CModelObjectTableBase::~CModelObjectTableBase()
{
    if (m_bOwning) DeleteAll();
}

CModelObject* CModelObjectTableBase::Lookup(int id) const
{
    CModelObject* object = nullptr;
    // A null stored under the id looks the same as an absent id.
    return CMap::Lookup(id, object) ? object : nullptr;
}

CModelObject* CModelObjectTableBase::Detach(int id)
{
    CModelObject* object = nullptr;
    if (!CMap::Lookup(id, object)) return nullptr;
    RemoveKey(id);
    return object;
}

int CModelObjectTableBase::Remove(int id)
{
    CModelObject* object = nullptr;
    if (!CMap::Lookup(id, object)) return 0;
    // The entry goes first, so a destructor that looks the id up no longer finds the dying object.
    RemoveKey(id);
    delete object;
    return 1;
}

void CModelObjectTableBase::DeleteAll()
{
    // Collect first: a model going may clear links that reach this table,
    // and no entry may point at a deleted object meanwhile.
    std::vector<CModelObject*> objects;
    objects.reserve(static_cast<size_t>(GetCount()));
    POSITION position = GetStartPosition();
    while (position) {
        int id = 0;
        CModelObject* object = nullptr;
        GetNextAssoc(position, id, object);
        objects.push_back(object);
    }
    // Emptied before the first delete; the vector alone now holds the pointers.
    RemoveAll();
    for (CModelObject* object : objects) delete object;
}
