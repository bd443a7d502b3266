// The shipyard's fitting, remodel and repair records: the fees and the
// part arrangements of the fitting window, the rig options and change
// costs of the remodel window, and the repair costs and their list lines.
#pragma once

#include "game/model/shipdata.h"
#include "game/model/shipparts.h"

inline constexpr int SHIP_PART_KINDS = 6;

// The shipyard's part shop: the values of its record, the parts on sale and
// the player's parts.
class CSelectShipPartBuyData {
public:
    LONG m_nFirstValue = 0;
    LONG m_nSecondValue = 0;  // always 0
    LONG m_nThirdValue = 0;
    BYTE m_byValue = 0;
    WORD m_wValues[2] = {0, 0};
    CShipPartsArray m_shopParts;
    CShipPartsArray m_playerParts;
};

// The shipyard's part purchase: the values of its record and the player's
// parts.
class CSelectShipPartSellData {
public:
    LONG m_nFirstValue = 0;
    LONG m_nPartCount = 0;
    LONG m_nThirdValue = 0;
    CShipPartsArray m_playerParts;
};

class CShipEquipData {
public:
    CShipEquipData() = default;
    CShipEquipData(const CShipEquipData& other) { *this = other; }
    CShipEquipData& operator=(const CShipEquipData& other);

    // The fitting fee per part kind 6 to 11; index 0 to 5.
    LONGLONG GetFee(int index) const { return m_llFees[index]; }
    void SetFee(int index, LONGLONG fee) { m_llFees[index] = fee; }
    LONGLONG GetSailFee() const { return m_llFees[0]; }
    LONGLONG GetCannonFee() const { return m_llFees[1]; }
    LONGLONG GetArmorFee() const { return m_llFees[2]; }
    LONGLONG GetSpecialFee() const { return m_llFees[3]; }
    LONGLONG GetFigureheadFee() const { return m_llFees[4]; }
    LONGLONG GetEmblemFee() const { return m_llFees[5]; }
    BYTE GetValue() const { return m_byValue; }
    void SetValue(BYTE v) { m_byValue = v; }

    // The part of a slot position 0 to 19.
    CShipPartsData& GetReceivedPart(int position) { return m_received[position]; }
    CShipPartsData& GetEditedPart(int position) { return m_edited[position]; }
    const CShipPartsData& GetReceivedPart(int position) const { return m_received[position]; }
    const CShipPartsData& GetEditedPart(int position) const { return m_edited[position]; }
    CShipPartsArray& GetStore() { return m_store; }
    const CShipPartsArray& GetStore() const { return m_store; }

    // Copies the part into its slot position of both arrangements; a part
    // whose position is outside 0 to 19 is not placed.
    void PlacePart(const CShipPartsData& part);
    // 1 when a position's edited part has another key than its received
    // part, else 0.
    int IsChanged() const;

private:
    LONGLONG m_llFees[SHIP_PART_KINDS] = {};
    BYTE m_byValue = 0;
    CShipPartsData m_received[SHIP_PART_SLOT_POSITIONS];
    CShipPartsData m_edited[SHIP_PART_SLOT_POSITIONS];
    CShipPartsArray m_store;
};

// The ship equipment window's record: the fitting data and the ship.
struct SShipEquipRecord {
    CShipEquipData equip;
    CRyShipData ship;
};

// One rig a ship can take; rig id 0 is an empty option.
class CShipRigOption {
public:
    CShipRigOption() = default;
    CShipRigOption(BYTE rigId, WORD p1Base, WORD p1Extra, WORD p2Base, WORD p2Extra)
        : m_byRigId(rigId), m_wPerf{p1Base, p1Extra, p2Base, p2Extra}
    {}
    BYTE GetRigId() const { return m_byRigId; }
    WORD GetPerformance1Base() const { return m_wPerf[0]; }
    WORD GetPerformance1Extra() const { return m_wPerf[1]; }
    WORD GetPerformance2Base() const { return m_wPerf[2]; }
    WORD GetPerformance2Extra() const { return m_wPerf[3]; }

private:
    BYTE m_byRigId = 0;
    WORD m_wPerf[4] = {0, 0, 0, 0};
};

inline constexpr int SHIP_RIG_OPTIONS = 5;

class CShipRemodelData {
public:
    LONGLONG GetRigChangeCost() const { return m_llRigCost; }
    LONGLONG GetSailorChangeCost() const { return m_llSailorCost; }
    LONGLONG GetLoadChangeCost() const { return m_llLoadCost; }
    void SetCosts(LONGLONG rig, LONGLONG sailors, LONGLONG load)
    {
        m_llRigCost = rig;
        m_llSailorCost = sailors;
        m_llLoadCost = load;
    }
    // position 0 to 4.
    CShipRigOption& GetOption(int position) { return m_options[position]; }
    const CShipRigOption& GetOption(int position) const { return m_options[position]; }
    WORD GetReceivedMaxSailors() const { return m_wReceivedSailors; }
    void SetReceivedMaxSailors(WORD v) { m_wReceivedSailors = v; }
    WORD GetReceivedLoadCapacity() const { return m_wReceivedLoad; }
    void SetReceivedLoadCapacity(WORD v) { m_wReceivedLoad = v; }
    BYTE GetReceivedRigIndex() const { return m_byReceivedRigIndex; }
    void SetReceivedRigIndex(BYTE v) { m_byReceivedRigIndex = v; }
    BYTE GetCapacityLevel() const { return m_byCapacityLevel; }
    void SetCapacityLevel(BYTE v) { m_byCapacityLevel = v; }
    WORD GetBaseMaxSailors() const { return m_wBaseSailors; }
    void SetBaseMaxSailors(WORD v) { m_wBaseSailors = v; }
    WORD GetBaseLoadCapacity() const { return m_wBaseLoad; }
    void SetBaseLoadCapacity(WORD v) { m_wBaseLoad = v; }

    // The options whose rig id is not 0.
    int CountOptions() const;
    // The option at a position among those in use; an empty option for a
    // position outside them (a received rig index may be any byte).
    const CShipRigOption& GetOptionInUse(int position) const;
    // The first of positions 0 to CountOptions() - 1 with the rig id; -1.
    int FindOption(BYTE rigId) const;
    // The value of the option found, 0 without one.
    WORD GetOptionPerformance1Base(BYTE rigId) const;
    WORD GetOptionPerformance1Extra(BYTE rigId) const;
    WORD GetOptionPerformance2Base(BYTE rigId) const;
    WORD GetOptionPerformance2Extra(BYTE rigId) const;

    // Sets the ship's rig and its four performance 1/2 parts from the option
    // of the rig id; FALSE (nothing changed) for the ship's own rig or a rig
    // that is not offered.
    BOOL ChooseRig(CRyShipData& ship, BYTE rigId) const;
    // (|d1| + |d2|) x rig change cost when the ship's rig index is not the
    // received one (d1, d2: the differences of the performance 1 and 2 sums
    // of the two options in use, an empty one for an index outside them),
    // plus the sailor and load change costs when those capacities changed.
    LONGLONG GetRemodelCost(const CRyShipData& ship) const;

private:
    const CShipRigOption* Found(BYTE rigId) const;

    LONGLONG m_llRigCost = 0;
    LONGLONG m_llSailorCost = 0;
    LONGLONG m_llLoadCost = 0;
    CShipRigOption m_options[SHIP_RIG_OPTIONS];
    WORD m_wReceivedSailors = 0;
    WORD m_wReceivedLoad = 0;
    BYTE m_byReceivedRigIndex = 0;
    BYTE m_byCapacityLevel = 0;  // 5 or more offers the capacity section
    WORD m_wBaseSailors = 0;
    WORD m_wBaseLoad = 0;
};

// The remodel window's record: the remodel data and the ship.
struct SShipRemodelRecord {
    CShipRemodelData remodel;
    CRyShipData ship;
};

// The three repairs; every index is taken modulo 3.
class CShipRepairCost {
public:
    LONGLONG GetCost(unsigned index) const { return m_llCost[index % 3]; }
    void SetCost(unsigned index, LONGLONG cost) { m_llCost[index % 3] = cost; }
    int HasCost(unsigned index) const { return GetCost(index) > 0 ? 1 : 0; }
    void SetSelected(unsigned index, DWORD v) { m_dwSelected[index % 3] = v; }
    DWORD GetSelected(unsigned index) const { return m_dwSelected[index % 3]; }
    BOOL AnySelected() const { return GetSelectedMask() != 0 ? TRUE : FALSE; }
    // Bits 0 to 2 for the selected repairs.
    DWORD GetSelectedMask() const;
    LONGLONG GetSelectedTotal() const;
    void Clear() { *this = CShipRepairCost(); }

private:
    LONGLONG m_llCost[3] = {0, 0, 0};
    DWORD m_dwSelected[3] = {0, 0, 0};
};

// A line of the repair window's list.
class CShipRepairPartData {
public:
    LONG GetIndex() const { return m_nIndex; }
    void SetIndex(LONG v) { m_nIndex = v; }
    const CString& GetName() const { return m_strName; }
    // A null text sets the empty name.
    void SetName(LPCWSTR name) { m_strName = name ? name : u""; }
    LONGLONG GetCost() const { return m_llCost; }
    void SetCost(LONGLONG v) { m_llCost = v; }
    DWORD GetSelected() const { return m_dwSelected; }
    void SetSelected(DWORD v) { m_dwSelected = v; }

private:
    LONG m_nIndex = -1;
    CString m_strName;
    LONGLONG m_llCost = 0;
    DWORD m_dwSelected = 0;
};

class CShipRepairPartDataArray : public CArray<CShipRepairPartData, CShipRepairPartData&> {};
