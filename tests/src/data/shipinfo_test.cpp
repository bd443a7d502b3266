/*
 * Checks a ship record's default state, its copying, its archive round trip and the values looked
 * up for its kind. Sample builds records with recognisable contents, which are copied or sent
 * through a memory file and then compared with operator==. KindTable supplies one kind entry, so
 * the lookup functions can be run with a kind that is present and one that is absent.
 */
#include "data/shipinfo.h"

#include <gtest/gtest.h>

#include "mfc/collections.h"
#include "mfc/exceptions.h"
#include "mfc/file.h"

namespace {

struct KindTable : CDataShipKindTable {
    void Add(DWORD id, LONG l1, LONG l2, LONG l3, LONG l4)
    {
        auto* kind = new CDataShipKind;
        // With the fixed 50, 60 and 70 in front, a lookup that reads one of those positions gives
        // 5000, 6000 or 7000, which no case below expects.
        kind->m_dwId = id;
        // File order L1 ... L4 is kept at positions 3 to 6.
        const LONG values[7] = {50, 60, 70, l1, l2, l3, l4};
        for (int i = 0; i < 7; ++i) kind->m_values[i] = values[i];
        Store(kind);
    }
};

CShipInfo Sample(const char16_t* name, BYTE kind)
{
    CShipInfo info;
    info.m_strName = name;
    info.m_byKind = kind;
    for (int i = 0; i < 5; ++i) info.m_byBytes[i] = static_cast<BYTE>(i + 1);
    for (int i = 0; i < CShipInfo::kValueBytes; ++i) info.m_values[i] = static_cast<BYTE>(0xA0 + i);
    info.m_dwValues[0] = 0x11223344;
    info.m_dwValues[1] = 0xFFFFFFFF;
    info.m_wValues[0] = 1200;
    info.m_wValues[3] = 0xBEEF;
    return info;
}

}  // namespace

TEST(ShipInfo, ConstructsEmptyAndCopiesEveryField)
{
    const CShipInfo empty;
    EXPECT_TRUE(empty.m_strName.IsEmpty());
    EXPECT_EQ(empty.m_byKind, 0);
    for (BYTE b : empty.m_values) ASSERT_EQ(b, 0);
    EXPECT_EQ(empty.m_wValues[3], 0);

    const CShipInfo a = Sample(u"Santa Maria", 7);
    CShipInfo b;
    b = a;
    EXPECT_EQ(b, a);
    b.m_strName = u"Pinta";
    // Renaming b must not reach a, even if the two strings shared a buffer after the assignment.
    EXPECT_EQ(a.m_strName, CString(u"Santa Maria"));
}

TEST(ShipInfo, ArrayRoundTripsFieldByFieldAndACutArchiveThrows)
{
    CArray<CShipInfo, CShipInfo&> ships;
    CShipInfo samples[] = {Sample(u"Santa Maria", 7), Sample(u"", 0), Sample(u"\u00c9toile du Nord", 255)};
    for (CShipInfo& s : samples) ships.Add(s);

    CMemFile file;
    {
        // The archive buffers its output. Leaving this scope closes it and flushes the rest, so
        // the length taken below is complete.
        CArchive ar(&file, CArchive::store);
        ships.Serialize(ar);
    }
    const ULONGLONG length = file.GetLength();
    file.SeekToBegin();
    CArray<CShipInfo, CShipInfo&> back;
    {
        CArchive ar(&file, CArchive::load);
        back.Serialize(ar);
    }
    ASSERT_EQ(back.GetSize(), 3);
    for (INT_PTR i = 0; i < 3; ++i) EXPECT_EQ(back[i], ships[i]) << i;

    // The same bytes cut one short of the end.
    file.SetLength(length - 1);
    // The earlier load moved the position, so rewind before reading again.
    file.SeekToBegin();
    CArray<CShipInfo, CShipInfo&> cut;
    CArchive ar(&file, CArchive::load);
    bool thrown = false;
    try {
        cut.Serialize(ar);
    } catch (CException* e) {
        // MFC exceptions are thrown as pointers, so the handler must call Delete once the type has
        // been checked.
        thrown = e->IsKindOf(RUNTIME_CLASS(CArchiveException));
        e->Delete();
    }
    EXPECT_TRUE(thrown);
}

TEST(ShipInfo, KindValuesFromTheKindTable)
{
    KindTable kinds;
    kinds.Add(7, 12, 3, -4, 150);
    const CShipInfo known = Sample(u"a", 7);
    const CShipInfo unknown = Sample(u"b", 8);
    // Each expected value is the table value times 100: the sum is (12 + 3) * 100 = 1500, and -4
    // gives -400. Kind 8 is not in the table, so every function must answer 0 for it.
    const struct {
        float (*op)(const CDataShipKindTable&, const CShipInfo&);
        float expected;
    } cases[] = {
        {GetKindValueSum12, 1500.0f}, {GetKindValue1, 1200.0f},  {GetKindValue2, 300.0f},
        {GetKindValue3, -400.0f},     {GetKindValue4, 15000.0f},
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(c.op(kinds, known), c.expected);
        EXPECT_FLOAT_EQ(c.op(kinds, unknown), 0.0f);
    }
}
