// The ship description record that characters, ship windows and the ship
// notifications pass around, and the ship kind values read through it.
#pragma once

#include "data/datatable.h"
#include "mfc/archive.h"
#include "mfc/string.h"
#include "win32/windef.h"

class CShipInfo {
public:
    static constexpr int kValueBytes = 74;

    // Empty name, every other field 0.
    CShipInfo() = default;
    CShipInfo(const CShipInfo&) = default;
    CShipInfo& operator=(const CShipInfo&) = default;
    bool operator==(const CShipInfo&) const = default;

    CString m_strName;
    // Key of the ship kind table.
    BYTE m_byKind = 0;
    BYTE m_byBytes[5] = {};
    // Signed 32-bit fields and bytes of the ship code, kept as stored.
    BYTE m_values[kValueBytes] = {};
    DWORD m_dwValues[2] = {};
    WORD m_wValues[4] = {};
    // The item ids of the fitted parts at look positions 3 to 22 (index 0 to
    // 19, one per part slot), as a fitting window shows them; kept in memory
    // only, never stored.
    LONG m_nPartItems[20] = {};
};

// Lists of records are serialised field by field (the name in the archive's
// string form, then every other field in order), so the name's storage never
// reaches the archive. A cut archive raises CArchiveException.
CArchive& operator<<(CArchive& ar, const CShipInfo& info);
CArchive& operator>>(CArchive& ar, CShipInfo& info);

// Values of the record's ship kind in the ship kind table, times 100; 0 when
// the kind is not in the table. "First" to "fourth" are the first four LONG
// values of the kind's record in file order.
float GetKindValueSum12(const CDataShipKindTable& kinds, const CShipInfo& info);
float GetKindValue1(const CDataShipKindTable& kinds, const CShipInfo& info);
float GetKindValue2(const CDataShipKindTable& kinds, const CShipInfo& info);
float GetKindValue3(const CDataShipKindTable& kinds, const CShipInfo& info);
float GetKindValue4(const CDataShipKindTable& kinds, const CShipInfo& info);
