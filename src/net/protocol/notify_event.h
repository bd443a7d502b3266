// Notification objects of the event and diary messages (categories 21 and
// 112): event values, flags, counts, cached parameters, the non-player
// characters of an event and the player's diary record.
#pragma once

#include <cstring>

#include "d3d9/d3dx9.h"
#include "net/protocol/notify_base.h"

class CEventDataNotifyObj : public CObject {
    DECLARE_DYNAMIC(CEventDataNotifyObj)
public:
    LONG GetValue() const { return m_nValue; }
    LONG m_nValue = -1;
};

class CEventFlagNotifyObj : public CObject {
    DECLARE_DYNAMIC(CEventFlagNotifyObj)
public:
    LONG GetValueA() const { return m_nValueA; }
    LONG GetValueB() const { return m_nValueB; }
    LONG m_nValueA = 0;
    LONG m_nValueB = 0;
};

class CEventCountNotifyObj : public CObject {
    DECLARE_DYNAMIC(CEventCountNotifyObj)
public:
    LONG GetValue() const { return m_nValue; }
    LONG m_nValue = 0;
};

class CEventCacheParameterNotifyObj : public CObject {
    DECLARE_DYNAMIC(CEventCacheParameterNotifyObj)
public:
    LONG GetValueA() const { return m_nValueA; }
    LONG GetValueB() const { return m_nValueB; }
    LONG m_nValueA = 0;
    LONG m_nValueB = 0;
};

// A non-player character of an event.
class CEventNPCNotifyObj : public CObject {
    DECLARE_DYNAMIC(CEventNPCNotifyObj)
public:
    ~CEventNPCNotifyObj() override = default;

    LONG GetID() const { return m_nID; }
    LONG GetValue() const { return m_nValue; }
    const CString& GetName() const { return m_strName; }
    BYTE GetByte1() const { return m_byValue1; }
    BYTE GetByte2() const { return m_byValue2; }
    BYTE GetByte3() const { return m_byValue3; }
    void GetPosition(D3DXVECTOR4* out) const { *out = m_vPosition; }
    void GetDirection(D3DXVECTOR4* out) const { *out = m_vDirection; }
    BYTE GetLastByte() const { return m_byLast; }

    LONG m_nID = 0;
    LONG m_nValue = 0;
    CString m_strName;
    BYTE m_byValue1 = 0;
    BYTE m_byValue2 = 0;
    BYTE m_byValue3 = 0;
    D3DXVECTOR4 m_vPosition{0.0f, 0.0f, 0.0f, 0.0f};
    D3DXVECTOR4 m_vDirection{0.0f, 0.0f, 0.0f, 0.0f};
    BYTE m_byLast = 0;
};

// The player's diary record: a byte, a block of 14 bytes and a block of 2.
class CDiaryData {
public:
    enum : int { RECORD_SIZE = 17 };

    CDiaryData() = default;
    // From the 17 bytes of a record in member order.
    explicit CDiaryData(const BYTE* record)
    {
        m_byValue = record[0];
        std::memcpy(m_block14, record + 1, sizeof m_block14);
        std::memcpy(m_block2, record + 15, sizeof m_block2);
    }
    CDiaryData(const CDiaryData&) = default;
    CDiaryData& operator=(const CDiaryData&) = default;
    virtual ~CDiaryData() = default;

    BYTE m_byValue = 0;
    BYTE m_block14[14] = {};
    BYTE m_block2[2] = {};
};

// The answer to the diary request (21/17).
class CEventDiaryNotifyObj : public CResultNotifyObj {
    DECLARE_DYNAMIC(CEventDiaryNotifyObj)
public:
    const CDiaryData& GetDiary() const { return m_diary; }
    CDiaryData m_diary;
};
