// Objects the client keeps by a 32-bit object id (characters, field
// objects), their creation record, their factory by run-time class and the
// id map that may own them.
#pragma once

#include "mfc/collections.h"
#include "mfc/object.h"
#include "win32/windef.h"

class CArchive;

// The creation record handed to a new object.
class CGameObjectCreate : public CObject {
public:
    CGameObjectCreate() = default;
    explicit CGameObjectCreate(int id) : m_nId(id) {}
    CGameObjectCreate(const CGameObjectCreate& other) : CObject(), m_nId(other.m_nId) {}
    CGameObjectCreate& operator=(const CGameObjectCreate& other)
    {
        m_nId = other.m_nId;
        return *this;
    }

    int m_nId = 0;
};

// Archive extraction (ar >> pObject) checks the run-time class against
// CGameObject.
class CGameObject : public CObject {
    DECLARE_SERIAL(CGameObject)
public:
    CGameObject() = default;
    ~CGameObject() override = default;

    void Serialize(CArchive& ar) override;
    virtual int GetId() const { return m_nId; }
    virtual void SetId(int id) { m_nId = id; }
    // x, y, z, w of the object's place; (0, 0, 0, 1) for objects without one.
    virtual void GetPosition(float out[4]) const;
    virtual int GetObjectKind() const { return -1; }
    virtual int QueryState() const { return 0; }
    virtual void OnCreate(const CGameObjectCreate& create) { SetId(create.m_nId); }
    // Called once when an owning map drops the object.
    virtual void OnRemove() {}
    // Deletes the object when CanDelete allows it; answers that value. The
    // object must not be touched afterwards when the answer is non-zero.
    virtual int DeleteIfAllowed();
    virtual void Reset() { m_nId = 0; }
    virtual int CanDelete() const { return 0; }

protected:
    int m_nId = 0;
};

// A new object of the class with OnCreate(create) applied; null when the
// class cannot create objects.
CGameObject* CreateGameObject(CRuntimeClass* runtimeClass, const CGameObjectCreate& create);

// Objects by id. An owning map gives every object it drops OnRemove and
// DeleteIfAllowed; the object decides whether it is deleted.
class CGameObjectMap : public CMap<int, int, CGameObject*, CGameObject*> {
public:
    enum { HASH_SIZE = 17, BLOCK_SIZE = 10 };

    CGameObjectMap();
    ~CGameObjectMap() override;
    CGameObjectMap(const CGameObjectMap&) = delete;
    CGameObjectMap& operator=(const CGameObjectMap&) = delete;

    void SetOwnsObjects(BOOL owns) { m_bOwnsObjects = owns; }
    BOOL OwnsObjects() const { return m_bOwnsObjects; }

    // The object of the id, or null.
    CGameObject* Lookup(int id) const;
    // Stores the pointer under the id (an object stored there before is not
    // released).
    void SetAt(int id, CGameObject* object) { CMap::SetAt(id, object); }
    // Removes the entry; the object, or null when the id was absent.
    CGameObject* Remove(int id);
    // Removes the entry and releases its object; 0 when the id was absent.
    int RemoveAndRelease(int id);
    // Releases every object in map order, then empties the map.
    void RemoveAll();

private:
    static void Release(CGameObject* object);

    BOOL m_bOwnsObjects = FALSE;
};
