// Field objects in sight as the game core keeps them: the part of a field
// object that the list works with (its id and its detail flags) and the list
// by id that owns them.
#pragma once

#include "data/objectlist.h"
#include "win32/windef.h"

class IDetailRequester;

// Flags byte of a field object.
enum : BYTE {
    FIELDOBJ_ACTIVE = 0x1,
    FIELDOBJ_DETAIL_REQUESTED = 0x2,
    FIELDOBJ_DETAIL_RECEIVED = 0x4,
};

// Where a field object's detail may come from before the server is asked:
// the object cache of the scene code, which hands a cached detail to the
// application's server event dispatch as if it had just arrived.
class IFieldObjectDetailCache {
public:
    // Non-zero when the cache held the object's detail and it was dispatched.
    virtual BOOL DispatchCachedFieldObject(int objectId) = 0;

protected:
    ~IFieldObjectDetailCache() = default;
};

class CCoreFieldObject {
public:
    explicit CCoreFieldObject(int id = 0) : m_nId(id) {}
    virtual ~CCoreFieldObject() = default;
    CCoreFieldObject(const CCoreFieldObject&) = delete;
    CCoreFieldObject& operator=(const CCoreFieldObject&) = delete;

    int GetId() const { return m_nId; }
    BYTE GetFlags() const { return m_byFlags; }
    void SetFlags(BYTE flags) { m_byFlags = flags; }
    BOOL IsActive() const { return (m_byFlags & FIELDOBJ_ACTIVE) != 0; }
    // The object's type: its record in the field-object table (0 until the
    // field notifications set it).
    DWORD GetTypeId() const { return m_dwTypeId; }
    void SetTypeId(DWORD typeId) { m_dwTypeId = typeId; }

    // When active and neither requested nor received: RequestDetailNow.
    // Any other object costs 0.
    DWORD RequestDetail(IFieldObjectDetailCache* cache, IDetailRequester* requester);
    // The object is marked requested and not received, and the cached
    // detail dispatched (cost 0); without one request 14/2 is sent (cost 2;
    // nothing changes when the socket refuses, cost 0).
    DWORD RequestDetailNow(IFieldObjectDetailCache* cache, IDetailRequester* requester);
    // The detail answer arrived: received set, requested cleared.
    void OnDetailReceived() { m_byFlags = BYTE((m_byFlags | FIELDOBJ_DETAIL_RECEIVED) & ~FIELDOBJ_DETAIL_REQUESTED); }

    // ---- The detail the server sends (category 14, subtype 2) -------------
    // The shape kind (its type id is the detail's 32-bit value), and the
    // placement its pick shape is built from: position, direction and the
    // two sizes (x, z).
    LONG m_nKindValue = 0;
    float m_vPosition[4] = {0, 0, 0, 1};
    float m_vDirection[4] = {0, 0, 0, 0};
    float m_fX2 = 0.0f;
    float m_fZ2 = 0.0f;
    // The shape kind's 16 bits: 0 and 2 an upright cylinder whose radius is
    // the first size, 1 and 3 a rectangle (no radius).
    float GetRadius() const
    {
        const short kind = static_cast<short>(m_nKindValue);
        return kind == 0 || kind == 2 ? m_fX2 : 0.0f;
    }
    // Builds the pick shape from the placement (the world code's object
    // does; nothing here).
    virtual void RebuildPickShape() {}

    // Told when the list drops the object.
    virtual void OnEnd() {}
    virtual BOOL CanDelete() const { return TRUE; }

private:
    int m_nId = 0;
    BYTE m_byFlags = 0;
    DWORD m_dwTypeId = 0;
};

// Creates a field object for an id; the game core creates them with the
// factory registered on it.
using FieldObjectFactory = CCoreFieldObject* (*)(int id);
// The default factory: a plain CCoreFieldObject.
CCoreFieldObject* CreatePlainFieldObject(int id);

// Field objects in sight by object id; the list owns them.
class CFieldObjectList : public CRyOwningList<CCoreFieldObject> {};
