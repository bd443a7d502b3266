// Notification objects of the discovery records (places and things found on
// voyages). The data-list handlers fill one from a received data block and
// hand it to the discovery list holder of the game core, which copies what
// it needs; no receive handler of the socket builds them.
#pragma once

#include "mfc/collections.h"
#include "net/protocol/notify_base.h"

// Discovery ids with two flags and the genre or page value of the block.
// The ids are 16-bit values of the block, widened, held in a pointer list.
class CDiscoveryIDNotifyObj : public CObject {
    DECLARE_DYNAMIC(CDiscoveryIDNotifyObj)
public:
    ~CDiscoveryIDNotifyObj() override { m_listID.RemoveAll(); }

    BYTE GetFlag1() const { return m_byFlag1; }
    void SetFlag1(BYTE flag) { m_byFlag1 = flag; }
    BYTE GetFlag2() const { return m_byFlag2; }
    void SetFlag2(BYTE flag) { m_byFlag2 = flag; }
    WORD GetValue() const { return m_wValue; }
    void SetValue(WORD value) { m_wValue = value; }
    CPtrList& GetIDList() { return m_listID; }
    const CPtrList& GetIDList() const { return m_listID; }

    // Appends an id of the block.
    void AddID(WORD id) { m_listID.AddTail(reinterpret_cast<void*>(static_cast<INT_PTR>(id))); }
    // The id an element of the list holds.
    static LONG ToID(void* element) { return static_cast<LONG>(reinterpret_cast<INT_PTR>(element)); }

    BYTE m_byFlag1 = 0;
    BYTE m_byFlag2 = 0;
    CPtrList m_listID{10};
    WORD m_wValue = 0;
};

// Discovery records with the genre or page value of the block.
class CDiscoveryDataNotifyObj : public CObject {
    DECLARE_DYNAMIC(CDiscoveryDataNotifyObj)
public:
    // One record, serialised as its 12 raw bytes.
    struct SData {
        LONG m_nValue1 = 0;  // from a byte of the block
        LONG m_nValue2 = 0;  // from a 16-bit value of the block
        WORD m_wValue3 = 0;
        BYTE m_byValue4 = 0;
        BYTE m_byValue5 = 0;
    };
    ~CDiscoveryDataNotifyObj() override { m_list.RemoveAll(); }

    CList<SData, const SData&>& GetList() { return m_list; }
    const CList<SData, const SData&>& GetList() const { return m_list; }
    WORD GetValue() const { return m_wValue; }
    void SetValue(WORD value) { m_wValue = value; }

    CList<SData, const SData&> m_list{10};
    WORD m_wValue = 0;
};

static_assert(sizeof(CDiscoveryDataNotifyObj::SData) == 12, "a discovery record is 12 bytes");
