// Notification objects of the field messages: the current field (answer
// 14/1 and notices 101/9 and 101/52) and one field object's details
// (answer 14/2 and notice 103/1).
#pragma once

#include "d3d9/d3dx9.h"
#include "mfc/collections.h"
#include "net/protocol/notify_base.h"

class CFieldNotifyObj : public CResultNotifyObj {
    DECLARE_DYNAMIC(CFieldNotifyObj)
public:
    ~CFieldNotifyObj() override = default;

    DWORD m_dwFieldID = 0;
    // A signed byte on the wire.
    LONG m_nFieldState = 0;
    BYTE m_byArea1 = 0;
    BYTE m_byArea2 = 3;
    BYTE m_byArea3 = 0;
    // Bits 0 and 1 of the area flags byte.
    DWORD m_dwFlag1 = 0;
    DWORD m_dwFlag2 = 0;
    DWORD m_dwAreaValue = 0;
    BYTE m_byAreaCode = 0;
    CArray<DWORD, DWORD> m_arrIDs;
};

// One field object's details; the object cache keeps copies.
class CFieldObjectNotifyObj : public CObject {
    DECLARE_DYNAMIC(CFieldObjectNotifyObj)
public:
    CFieldObjectNotifyObj() = default;
    CFieldObjectNotifyObj(const CFieldObjectNotifyObj& other) : CObject() { Copy(other); }
    CFieldObjectNotifyObj& operator=(const CFieldObjectNotifyObj& other)
    {
        Copy(other);
        return *this;
    }
    ~CFieldObjectNotifyObj() override = default;

    void Copy(const CFieldObjectNotifyObj& other);
    DWORD GetObjectID() const { return m_dwObjectID; }
    SHORT GetKind() const { return m_nKind; }
    void GetPosition(D3DXVECTOR4* out) const { *out = m_vPosition; }
    void GetDirection(D3DXVECTOR4* out) const { *out = m_vDirection; }
    float GetX2() const { return m_fX2; }
    float GetZ2() const { return m_fZ2; }
    DWORD GetValue() const { return m_dwValue; }

    DWORD m_dwObjectID = 0;
    SHORT m_nKind = 0;
    // x, height and z in world units.
    D3DXVECTOR4 m_vPosition{0.0f, 0.0f, 0.0f, 1.0f};
    D3DXVECTOR4 m_vDirection{0.0f, 0.0f, 0.0f, 0.0f};
    float m_fX2 = 0.0f;
    float m_fZ2 = 0.0f;
    DWORD m_dwValue = 0;
};
