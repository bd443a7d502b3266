// The records of the supply window, the ship race information window and
// the auto-cruising information window.
#pragma once

#include <memory>

#include "game/model/itemid.h"
#include "mfc/collections.h"
#include "mfc/string.h"

class CSupplyData {
public:
    // One offered supply.
    struct CGoods {
        LONG m_nGoodsId = 0;
        CString m_strName;
        LONGLONG m_llUnitPrice = 0;
        WORD m_wValue = 0;
        WORD m_wAmount = 0;
    };
    using CGoodsArray = CArray<CGoods, CGoods&>;

    // The five 16-bit values and the two bytes of the harbour's record, and
    // the four supplies on offer.
    WORD m_wValues[5] = {0, 0, 0, 0, 0};
    BYTE m_byValues[2] = {0, 0};
    CGoodsArray m_goods;
};

// A line of the supply list.
class CSupplyGoodsData {
public:
    CSupplyGoodsData() = default;
    CSupplyGoodsData(const CSupplyGoodsData&) = default;
    CSupplyGoodsData& operator=(const CSupplyGoodsData&) = default;
    virtual ~CSupplyGoodsData() = default;

    LONG m_nGoodsId = 0;
    CString m_strName;
    LONGLONG m_llUnitPrice = 0;
    LONG m_nFlag = 1;
};

class CSupplyGoodsDataList : public COwningPtrList<CSupplyGoodsData> {
public:
    void Add(std::unique_ptr<CSupplyGoodsData> line)
    {
        if (line) Append(std::move(line));
    }
};

// A good of the supply window as it would be after the purchase: on board,
// the amount added, the days it lasts the crew (first two goods) and
// whether anything is added.
class CSupplyAfterData {
public:
    LONG m_nGoodsId = 0;
    CString m_strName;
    LONGLONG m_llUnitPrice = 0;
    LONG m_nAmount = 0;
    LONG m_nAdded = 0;
    LONG m_nDays = 0;
    LONG m_nFlag = 0;
};

class CSupplyAfterDataList : public COwningPtrList<CSupplyAfterData> {
public:
    void Add(std::unique_ptr<CSupplyAfterData> line)
    {
        if (line) Append(std::move(line));
    }
    // The line of the good, null when none.
    CSupplyAfterData* Find(LONG goodsId) const
    {
        for (int i = 0; i < GetCount(); ++i)
            if (GetAt(i)->m_nGoodsId == goodsId) return GetAt(i);
        return nullptr;
    }
};

// The result lines of the first four goods, nothing added.
void MakeSupplyAfterLines(const CSupplyData::CGoodsArray& goods, CSupplyAfterDataList& lines);

// An amount choice of the selected good.
class CSupplyAmtData {
public:
    LONG m_nGoodsId = 0;
    LONG m_nAmount = 0;
    LONG m_nFlag = 1;
};

class CSupplyAmtDataList : public COwningPtrList<CSupplyAmtData> {
public:
    void Add(std::unique_ptr<CSupplyAmtData> line)
    {
        if (line) Append(std::move(line));
    }
};

// One race result.
class CShipRaceRecord {
public:
    LONG GetValue() const { return m_nValue; }
    void SetValue(LONG v) { m_nValue = v; }
    const CString& GetName() const { return m_strName; }
    void SetName(const CString& name) { m_strName = name; }
    LONG GetTime() const { return m_nTime; }
    void SetTime(LONG seconds) { m_nTime = seconds; }
    // An hour or more: message 910 with hours, minutes and seconds; else
    // message 911 with minutes and seconds.
    CString GetTimeText() const;

private:
    LONG m_nValue = 0;
    CString m_strName;
    LONG m_nTime = 0;  // seconds
};

class CShipRaceRecordArray : public CArray<CShipRaceRecord, CShipRaceRecord&> {};

// The record of the ship race information window.
class CShipRaceInfoData {
public:
    // index 0 to 3: values 1 to 4; index 0 to 3 of the second block: values
    // 7 to 10.
    LONG GetValue(int index) const { return m_nValues[index]; }
    void SetValue(int index, LONG v) { m_nValues[index] = v; }
    BYTE GetByte1() const { return m_byByte1; }
    void SetByte1(BYTE v) { m_byByte1 = v; }
    BYTE GetByte2() const { return m_byByte2; }
    void SetByte2(BYTE v) { m_byByte2 = v; }
    LONG GetValue5() const { return m_nValue5; }
    void SetValue5(LONG v) { m_nValue5 = v; }
    LONG GetValue6() const { return m_nValue6; }
    void SetValue6(LONG v) { m_nValue6 = v; }
    LONG GetLaterValue(int index) const { return m_nLater[index]; }
    void SetLaterValue(int index, LONG v) { m_nLater[index] = v; }
    CShipRaceRecordArray& GetRecords() { return m_records; }
    const CShipRaceRecordArray& GetRecords() const { return m_records; }

private:
    LONG m_nValues[4] = {0, 0, 0, 0};
    BYTE m_byByte1 = 0;
    BYTE m_byByte2 = 0;
    LONG m_nValue5 = 0;
    LONG m_nValue6 = 2;
    LONG m_nLater[4] = {0, 0, 0, 0};
    CShipRaceRecordArray m_records;
};

// The auto-cruising information: three values set and copied together.
struct CAutoCruiseInfo {
    void Set(LONG a, LONG b, LONG c)
    {
        m_nValues[0] = a;
        m_nValues[1] = b;
        m_nValues[2] = c;
    }
    LONG m_nValues[3] = {0, 0, 0};
};
