/*
 * Creates objects by run-time class and keeps them in a map by id. When the map releases an object
 * it calls OnRemove and then DeleteIfAllowed, where the object itself decides whether it is freed.
 */
#include "framework/gameobject.h"

#include <vector>

#include "mfc/archive.h"

IMPLEMENT_SERIAL(CGameObject, CObject, 1)

void CGameObject::Serialize(CArchive& ar) { CObject::Serialize(ar); }

void CGameObject::GetPosition(float out[4]) const
{
    out[0] = 0.0f;
    out[1] = 0.0f;
    out[2] = 0.0f;
    out[3] = 1.0f;
}

int CGameObject::DeleteIfAllowed()
{
    // Kept in a local because the members are gone after the delete. The base CanDelete answers 0,
    // so a class that does not override it outlives its release.
    const int allowed = CanDelete();
    if (allowed) delete this;
    return allowed;
}

CGameObject* CreateGameObject(CRuntimeClass* runtimeClass, const CGameObjectCreate& create)
{
    // This check is what makes the static_cast below valid.
    if (!runtimeClass || !runtimeClass->IsDerivedFrom(RUNTIME_CLASS(CGameObject))) return nullptr;
    CObject* made = runtimeClass->CreateObject();
    if (!made) return nullptr;
    auto* object = static_cast<CGameObject*>(made);
    object->OnCreate(create);
    return object;
}

CGameObjectMap::CGameObjectMap() : CMap(BLOCK_SIZE) { InitHashTable(HASH_SIZE); }

CGameObjectMap::~CGameObjectMap()
{
    // Among the removals only the destructor asks this flag; RemoveAll and RemoveAndRelease
    // release objects whatever it says.
    if (m_bOwnsObjects)
        RemoveAll();
    else
        CMap::RemoveAll();
}

void CGameObjectMap::Release(CGameObject* object)
{
    if (!object) return;
    object->OnRemove();
    object->DeleteIfAllowed();
}

CGameObject* CGameObjectMap::Lookup(int id) const
{
    CGameObject* object = nullptr;
    // A null stored under the id reads the same as an absent id.
    return CMap::Lookup(id, object) ? object : nullptr;
}

CGameObject* CGameObjectMap::Remove(int id)
{
    CGameObject* object = nullptr;
    if (!CMap::Lookup(id, object)) return nullptr;
    RemoveKey(id);
    return object;
}

int CGameObjectMap::RemoveAndRelease(int id)
{
    CGameObject* object = nullptr;
    if (!CMap::Lookup(id, object)) return 0;
    // The entry goes first, so OnRemove cannot find the object under this id.
    RemoveKey(id);
    Release(object);
    return 1;
}

void CGameObjectMap::RemoveAll()
{
    // Collect first: an object's OnRemove may look the map up, and no entry
    // may point at a deleted object while that runs.
    std::vector<CGameObject*> objects;
    objects.reserve(static_cast<size_t>(GetCount()));
    for (POSITION pos = GetStartPosition(); pos;) {
        int id = 0;
        CGameObject* object = nullptr;
        GetNextAssoc(pos, id, object);
        objects.push_back(object);
    }
    CMap::RemoveAll();
    for (CGameObject* object : objects) Release(object);
}
