/*
 * Moves ship records through an archive and reads values of a record's ship kind from the kind
 * table. Writer and reader walk the same fields in the same order, with no length marks between
 * the fixed fields, so a change to one needs the same change in the other. The float getters share
 * one lookup and turn an unknown kind into 0.
 */
#include "data/shipinfo.h"

CArchive& operator<<(CArchive& ar, const CShipInfo& info)
{
    ar << info.m_strName << info.m_byKind;
    ar.Write(info.m_byBytes, sizeof info.m_byBytes);
    ar.Write(info.m_values, sizeof info.m_values);
    for (DWORD v : info.m_dwValues) ar << v;
    for (WORD v : info.m_wValues) ar << v;
    return ar;
}

CArchive& operator>>(CArchive& ar, CShipInfo& info)
{
    // Filled first and assigned last, so an exception midway leaves info as it was. A successful
    // read also resets m_nPartItems to 0, because the archive does not carry it.
    CShipInfo read;
    ar >> read.m_strName >> read.m_byKind;
    if (ar.Read(read.m_byBytes, sizeof read.m_byBytes) != sizeof read.m_byBytes ||
        ar.Read(read.m_values, sizeof read.m_values) != sizeof read.m_values)
        AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName.GetString());
    for (DWORD& v : read.m_dwValues) ar >> v;
    for (WORD& v : read.m_wValues) ar >> v;
    info = read;
    return ar;
}

namespace {

// The record keeps the file's L1 ... L4 at positions 3 to 6.
bool KindValues(const CDataShipKindTable& kinds, const CShipInfo& info, LONG (&out)[4])
{
    const CDataShipKind* kind = kinds.Find(info.m_byKind);
    if (!kind) return false;
    for (int i = 0; i < 4; ++i) out[i] = kind->m_values[3 + i];
    return true;
}

float Scaled(const CDataShipKindTable& kinds, const CShipInfo& info, int index)
{
    LONG v[4];
    // v holds values only after a successful lookup, and index has to lie in 0..3.
    return KindValues(kinds, info, v) ? static_cast<float>(v[index]) * 100.0f : 0.0f;
}

}  // namespace

float GetKindValueSum12(const CDataShipKindTable& kinds, const CShipInfo& info)
{
    LONG v[4];
    if (!KindValues(kinds, info, v)) return 0.0f;
    // Each value becomes a float before the addition, so the sum cannot overflow 32 bits; 3 and 4
    // give 700.
    return (static_cast<float>(v[0]) + static_cast<float>(v[1])) * 100.0f;
}

float GetKindValue1(const CDataShipKindTable& kinds, const CShipInfo& info) { return Scaled(kinds, info, 0); }
float GetKindValue2(const CDataShipKindTable& kinds, const CShipInfo& info) { return Scaled(kinds, info, 1); }
float GetKindValue3(const CDataShipKindTable& kinds, const CShipInfo& info) { return Scaled(kinds, info, 2); }
float GetKindValue4(const CDataShipKindTable& kinds, const CShipInfo& info) { return Scaled(kinds, info, 3); }
