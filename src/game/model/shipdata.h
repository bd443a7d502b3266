// The client's record of one ship: a ship of the player's fleet, one a
// shipyard offers, a kind that can be built, or the ship being remodelled or
// fitted. The server sends every value; the windows read them, change a few
// while the player edits and build their requests from them.
#pragma once

#include "data/shipinfo.h"
#include "game/model/shipparts.h"
#include "mfc/collections.h"
#include "mfc/string.h"

inline constexpr BYTE SHIP_DEFAULT_MATERIAL = 3;

class CRyShipData {
public:
    CRyShipData() = default;
    // A copy carries no fitted parts.
    CRyShipData(const CRyShipData& other) { *this = other; }
    // Every field but the fitted parts: the destination keeps its own.
    CRyShipData& operator=(const CRyShipData& other);
    virtual ~CRyShipData() = default;

    void SetShipId(DWORD v) { m_f.m_dwShipId = v; }
    DWORD GetShipId() const { return m_f.m_dwShipId; }
    // A null text sets the empty name.
    void SetName(LPCWSTR name) { m_strName = name ? name : u""; }
    LPCWSTR GetName() const { return m_strName.GetString(); }
    void SetShipType(DWORD v) { m_f.m_byKind = static_cast<BYTE>(v); }
    BYTE GetShipType() const { return m_f.m_byKind; }
    void SetSailors(DWORD v) { m_f.m_wSailors = static_cast<WORD>(v); }
    WORD GetSailors() const { return m_f.m_wSailors; }
    void SetMaxSailors(DWORD v) { m_f.m_wMaxSailors = static_cast<WORD>(v); }
    WORD GetMaxSailors() const { return m_f.m_wMaxSailors; }
    void SetRequiredSailors(DWORD v) { m_f.m_wRequiredSailors = static_cast<WORD>(v); }
    WORD GetRequiredSailors() const { return m_f.m_wRequiredSailors; }
    void SetDurability(DWORD v) { m_f.m_wDurability = static_cast<WORD>(v); }
    WORD GetDurability() const { return m_f.m_wDurability; }
    void SetMaxDurability(DWORD v) { m_f.m_wMaxDurability = static_cast<WORD>(v); }
    WORD GetMaxDurability() const { return m_f.m_wMaxDurability; }
    void SetPerformance1Base(DWORD v) { m_f.m_wPerf[0] = static_cast<WORD>(v); }
    void SetPerformance1Extra(DWORD v) { m_f.m_wPerf[1] = static_cast<WORD>(v); }
    void SetPerformance2Base(DWORD v) { m_f.m_wPerf[2] = static_cast<WORD>(v); }
    void SetPerformance2Extra(DWORD v) { m_f.m_wPerf[3] = static_cast<WORD>(v); }
    WORD GetPerformance1Base() const { return m_f.m_wPerf[0]; }
    WORD GetPerformance1Extra() const { return m_f.m_wPerf[1]; }
    WORD GetPerformance2Base() const { return m_f.m_wPerf[2]; }
    WORD GetPerformance2Extra() const { return m_f.m_wPerf[3]; }
    void SetPerformance3(DWORD v) { m_f.m_byPerf[0] = static_cast<BYTE>(v); }
    void SetPerformance4(DWORD v) { m_f.m_byPerf[1] = static_cast<BYTE>(v); }
    void SetPerformance5(DWORD v) { m_f.m_byPerf[2] = static_cast<BYTE>(v); }
    void SetPerformance6(DWORD v) { m_f.m_byPerf[3] = static_cast<BYTE>(v); }
    BYTE GetPerformance3() const { return m_f.m_byPerf[0]; }
    BYTE GetPerformance4() const { return m_f.m_byPerf[1]; }
    BYTE GetPerformance5() const { return m_f.m_byPerf[2]; }
    BYTE GetPerformance6() const { return m_f.m_byPerf[3]; }
    void SetLoad(DWORD v) { m_f.m_wLoad = static_cast<WORD>(v); }
    WORD GetLoad() const { return m_f.m_wLoad; }
    void SetLoadCapacity(DWORD v) { m_f.m_wLoadCapacity = static_cast<WORD>(v); }
    WORD GetLoadCapacity() const { return m_f.m_wLoadCapacity; }
    void SetHoldLoad1(DWORD v) { m_f.m_wHoldLoad1 = static_cast<WORD>(v); }
    WORD GetHoldLoad1() const { return m_f.m_wHoldLoad1; }
    void SetHoldLoad2(DWORD v) { m_f.m_wHoldLoad2 = static_cast<WORD>(v); }
    WORD GetHoldLoad2() const { return m_f.m_wHoldLoad2; }
    void SetHoldCapacity(DWORD v) { m_f.m_wHoldCapacity = static_cast<WORD>(v); }
    WORD GetHoldCapacity() const { return m_f.m_wHoldCapacity; }
    void SetTotalCapacity(DWORD v) { m_f.m_wTotalCapacity = static_cast<WORD>(v); }
    WORD GetTotalCapacity() const { return m_f.m_wTotalCapacity; }
    void SetOwnerValue(DWORD v) { m_f.m_wOwnerValue = static_cast<WORD>(v); }
    WORD GetOwnerValue() const { return m_f.m_wOwnerValue; }
    void SetRigId(DWORD v) { m_f.m_byRigId = static_cast<BYTE>(v); }
    BYTE GetRigId() const { return m_f.m_byRigId; }
    void SetRigIndex(DWORD v) { m_f.m_byRigIndex = static_cast<BYTE>(v); }
    BYTE GetRigIndex() const { return m_f.m_byRigIndex; }
    void SetSailSlots(DWORD v) { m_f.m_bySailSlots = static_cast<BYTE>(v); }
    BYTE GetSailSlots() const { return m_f.m_bySailSlots; }
    void SetLookValue(DWORD v) { m_f.m_byLook = static_cast<BYTE>(v); }
    BYTE GetLookValue() const { return m_f.m_byLook; }
    BOOL HasLookLowBits() const { return (m_f.m_byLook & 0x7F) != 0 ? TRUE : FALSE; }
    BOOL GetLookHighBit() const { return (m_f.m_byLook & 0x80) != 0 ? TRUE : FALSE; }
    void SetTroubleFlags(DWORD v) { m_f.m_dwTrouble = v; }
    DWORD GetTroubleFlags() const { return m_f.m_dwTrouble; }
    // index 0 to 2; other indexes are ignored (0 is read).
    void SetRequiredLevel(int index, DWORD level);
    BYTE GetRequiredLevel(int index) const;
    void SetPriceCount(DWORD v) { m_f.m_byPriceCount = static_cast<BYTE>(v); }
    BYTE GetPriceCount() const { return m_f.m_byPriceCount; }
    void SetPrice(LONGLONG v) { m_f.m_llPrice = v; }
    LONGLONG GetPrice() const { return m_f.m_llPrice; }
    void SetCannonSlots(DWORD v) { m_f.m_byCannonSlots = static_cast<BYTE>(v); }
    BYTE GetCannonSlots() const { return m_f.m_byCannonSlots; }
    void SetCannonSlot11(DWORD v) { m_f.m_byCannonSlot11 = static_cast<BYTE>(v); }
    BYTE GetCannonSlot11() const { return m_f.m_byCannonSlot11; }
    void SetCannonSlot12(DWORD v) { m_f.m_byCannonSlot12 = static_cast<BYTE>(v); }
    BYTE GetCannonSlot12() const { return m_f.m_byCannonSlot12; }
    void SetArmorSlots(DWORD v) { m_f.m_byArmorSlots = static_cast<BYTE>(v); }
    BYTE GetArmorSlots() const { return m_f.m_byArmorSlots; }
    void SetSpecialSlots(DWORD v) { m_f.m_bySpecialSlots = static_cast<BYTE>(v); }
    BYTE GetSpecialSlots() const { return m_f.m_bySpecialSlots; }
    void SetMaterial(DWORD v) { m_f.m_byMaterial = static_cast<BYTE>(v); }
    BYTE GetMaterial() const { return m_f.m_byMaterial; }
    void SetLeadMark(DWORD v) { m_f.m_dwLeadMark = v; }
    DWORD GetLeadMark() const { return m_f.m_dwLeadMark; }
    void SetAvailable(DWORD v) { m_f.m_dwAvailable = v; }
    DWORD GetAvailable() const { return m_f.m_dwAvailable; }
    CShipPartsArray& GetPartsArray() { return m_parts; }
    const CShipPartsArray& GetPartsArray() const { return m_parts; }

    // base + extra, without a 16-bit wrap.
    DWORD GetPerformance1() const { return DWORD(m_f.m_wPerf[0]) + m_f.m_wPerf[1]; }
    DWORD GetPerformance2() const { return DWORD(m_f.m_wPerf[2]) + m_f.m_wPerf[3]; }
    DWORD GetHoldLoad() const { return DWORD(m_f.m_wHoldLoad1) + m_f.m_wHoldLoad2; }
    // 0, 1 or 2 by the class value of the kind's record in the ship kind
    // table of the running game core; 0 without a record.
    int GetTypeCategory() const;
    // 1 when each of the character's three levels (in order) reaches the
    // required level, else 0.
    int MeetsRequirements(const DWORD levels[3]) const;
    // The look the 3D preview shows: name, kind, material, rig index,
    // maximum durability, sailor capacity, required sailors and total
    // capacity.
    void ToShipInfo(CShipInfo& look) const;

private:
    // Every value but the name and the fitted parts, copied as one.
    struct SFields {
        DWORD m_dwShipId = 0;
        BYTE m_byKind = 0;
        WORD m_wSailors = 0;
        WORD m_wMaxSailors = 0;
        WORD m_wRequiredSailors = 0;
        WORD m_wDurability = 0;
        WORD m_wMaxDurability = 0;
        WORD m_wPerf[4] = {0, 0, 0, 0};   // performance 1 base, extra; 2 base, extra
        BYTE m_byPerf[4] = {0, 0, 0, 0};  // performance 3 to 6
        WORD m_wLoad = 0;
        WORD m_wLoadCapacity = 0;
        WORD m_wHoldLoad1 = 0;
        WORD m_wHoldLoad2 = 0;
        WORD m_wHoldCapacity = 0;
        WORD m_wTotalCapacity = 0;  // sailor + load + hold capacity
        WORD m_wOwnerValue = 0;
        BYTE m_byRigId = 0;
        BYTE m_byRigIndex = 0;
        BYTE m_bySailSlots = 0;
        BYTE m_byLook = 0;
        DWORD m_dwTrouble = 0;
        BYTE m_byRequiredLevel[3] = {0, 0, 0};
        BYTE m_byPriceCount = 0;
        LONGLONG m_llPrice = 0;
        BYTE m_byCannonSlots = 0;
        BYTE m_byCannonSlot11 = 0;
        BYTE m_byCannonSlot12 = 0;
        BYTE m_byArmorSlots = 0;
        BYTE m_bySpecialSlots = 0;
        BYTE m_byMaterial = SHIP_DEFAULT_MATERIAL;
        DWORD m_dwLeadMark = 0;  // 1 on the first of the player's own ships
        DWORD m_dwAvailable = 0;
    };
    SFields m_f;
    CString m_strName;
    CShipPartsArray m_parts;
};

using CRyShipDataArray = CArray<CRyShipData, CRyShipData&>;

// The ship information window's record: the ship and two values of the
// reply.
class CShipInfoWindowData {
public:
    CRyShipData& GetShip() { return m_ship; }
    const CRyShipData& GetShip() const { return m_ship; }
    void SetInfoValue1(DWORD v) { m_dwInfo1 = v; }
    void SetInfoValue2(DWORD v) { m_dwInfo2 = v; }
    DWORD GetInfoValue1() const { return m_dwInfo1; }
    DWORD GetInfoValue2() const { return m_dwInfo2; }

private:
    CRyShipData m_ship;
    DWORD m_dwInfo1 = 0;
    DWORD m_dwInfo2 = 0;
};

// The departure window's record: the fleet summary and the supply amounts
// in supply id order.
struct SDepartureRecord {
    CRyShipData ship;
    CUIntArray values;
};
