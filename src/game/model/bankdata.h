// The data records of the bank's windows: the safe-deposit box with its
// entries and the rules the box window matches, removes and sorts them by,
// the gold deposit and withdrawal amounts, and the insurance plans.
#pragma once

#include "game/model/equipment.h"
#include "game/model/itemicon.h"
#include "game/model/shipparts.h"
#include "mfc/string.h"

// One item in, or for, the safe-deposit box.
class CSDBoxItem {
public:
    void SetKey(DWORD k0, DWORD k1, DWORD k2) { m_key = CItemID(k0, k1, k2); }
    void SetKey(const CItemID& key) { m_key = key; }
    const CItemID& GetKey() const { return m_key; }
    void SetItemId(LONG id) { m_nItemId = id; }
    LONG GetItemId() const { return m_nItemId; }
    void SetCount(WORD count) { m_wCount = count; }
    WORD GetCount() const { return m_wCount; }
    void SetValue(DWORD v) { m_dwValue = v; }
    DWORD GetValue() const { return m_dwValue; }
    void SetPrice(DWORD v) { m_dwPrice = v; }
    DWORD GetPrice() const { return m_dwPrice; }
    void SetSelectable(DWORD v) { m_dwSelectable = v; }
    CEquipData& GetEquipData() { return m_equip; }
    const CEquipData& GetEquipData() const { return m_equip; }
    CShipPartsData& GetPartsData() { return m_part; }
    const CShipPartsData& GetPartsData() const { return m_part; }

    // Kinds 14, 15, 16 and 21.
    BOOL IsCountable() const;
    BYTE GetSubValue() const;
    // 1 for a worn piece; 1 or 2 for a part fitted on the reference or
    // another ship; else 0.
    int GetLockState() const;
    // 0 while locked, else the selectable field.
    DWORD IsSelectable() const { return GetLockState() != 0 ? 0 : m_dwSelectable; }
    // Key, id, count, value and price 0, selectable 1, the equipment record
    // reset.
    void Init();

private:
    CItemID m_key;
    LONG m_nItemId = 0;
    WORD m_wCount = 0;
    DWORD m_dwValue = 0;
    DWORD m_dwPrice = 0;
    DWORD m_dwSelectable = 1;
    CEquipData m_equip;
    CShipPartsData m_part;
};

class CSDBoxItemArray : public CArray<CSDBoxItem, CSDBoxItem&> {
public:
    CSDBoxItem* FindByKey(DWORD k0, DWORD k1, DWORD k2);
    CSDBoxItem* FindByItemId(LONG itemId);
    // Countable entries by item id, the others by key.
    CSDBoxItem* Find(const CSDBoxItem& entry);
    // Removes the first element that matches the entry (a countable entry
    // matches the same item id, any entry the same key); 1, or 0 for none.
    int Remove(const CSDBoxItem& entry);
    // 1 when the arrays do not hold the same items (in any order; countable
    // items also with equal counts), else 0.
    int Differs(const CSDBoxItemArray& other) const;
    // Display order: item kind rank, item id, sub value descending.
    void Sort();
    void Copy(const CSDBoxItemArray& other) { CArray::Copy(other); }
};

// The record of the safe-deposit box window.
class CSDBoxData {
public:
    CSDBoxItemArray& GetBoxItems() { return m_box; }
    CSDBoxItemArray& GetHaveItems() { return m_have; }
    const CSDBoxItemArray& GetBoxItems() const { return m_box; }
    const CSDBoxItemArray& GetHaveItems() const { return m_have; }
    LONG GetValue1() const { return m_nValue1; }
    void SetValue1(LONG v) { m_nValue1 = v; }
    DWORD GetValue2() const { return m_dwValue2; }
    void SetValue2(DWORD v) { m_dwValue2 = v; }
    BYTE GetValue3() const { return m_byValue3; }
    void SetValue3(BYTE v) { m_byValue3 = v; }

private:
    CSDBoxItemArray m_box;
    CSDBoxItemArray m_have;
    LONG m_nValue1 = 0;
    DWORD m_dwValue2 = 0;
    BYTE m_byValue3 = 0;
};

// The amounts of the gold deposit (three) and withdrawal (four) windows.
template <int N>
class CGoldAmounts {
public:
    // index 0 to N - 1; the halves low first.
    void SetAmount(int index, DWORD low, DWORD high)
    {
        m_llAmount[index] = static_cast<LONGLONG>((static_cast<ULONGLONG>(high) << 32) | low);
    }
    // A 32-bit value of the answer, sign-extended.
    void SetAmount(int index, LONG value) { m_llAmount[index] = value; }
    LONGLONG GetAmount(int index) const { return m_llAmount[index]; }

private:
    LONGLONG m_llAmount[N] = {};
};

class CSelectDepositGoldData : public CGoldAmounts<3> {};
class CSelectWithdrawGoldData : public CGoldAmounts<4> {};

// One insurance plan: 0 is no insurance, 1 to 20 the plans.
class CInsuranceData {
public:
    CInsuranceData() = default;
    CInsuranceData(const CInsuranceData&) = default;
    CInsuranceData& operator=(const CInsuranceData&) = default;
    virtual ~CInsuranceData() = default;

    // (2, 99, 203) for a plan, (2, 99, 900) for no insurance.
    virtual BOOL GetIcon(SStillImageKey& key) const;

    LONGLONG GetAmount1() const { return m_llAmount1; }
    LONGLONG GetAmount2() const { return m_llAmount2; }
    void SetAmount1(LONGLONG v) { m_llAmount1 = v; }
    void SetAmount2(LONGLONG v) { m_llAmount2 = v; }
    BYTE GetPlan() const { return m_byPlan; }
    void SetPlan(BYTE plan) { m_byPlan = plan; }
    // A null name is the empty text.
    void SetName(LPCWSTR name) { m_strName = name ? name : u""; }
    const CString& GetName() const { return m_strName; }
    DWORD GetEnabled() const { return m_dwEnabled; }

private:
    LONGLONG m_llAmount1 = 0;
    LONGLONG m_llAmount2 = 0;
    BYTE m_byPlan = 0;
    CString m_strName;
    DWORD m_dwEnabled = 1;
};

class CInsuranceDataArray : public CArray<CInsuranceData, CInsuranceData&> {};

inline constexpr int INSURANCE_PLANS = 20;

// The record of the insurance window: the current plan and every plan.
class CSelectInsuranceData {
public:
    // Builds the 21 entries: no insurance (message 800, amounts 0), then
    // plans 1 to 20 with their pair of amounts (sign-extended) and message
    // 798 with the plan number.
    void Fill(DWORD currentPlan, const DWORD amounts[INSURANCE_PLANS][2]);

    DWORD GetCurrentPlan() const { return m_dwCurrent; }
    void SetCurrentPlan(DWORD plan) { m_dwCurrent = plan; }
    CInsuranceDataArray& GetPlans() { return m_plans; }
    const CInsuranceDataArray& GetPlans() const { return m_plans; }

private:
    DWORD m_dwCurrent = 0;
    CInsuranceDataArray m_plans;
};
