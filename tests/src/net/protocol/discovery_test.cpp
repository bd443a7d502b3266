// Discovery list notification objects: ids widened from 16-bit values in
// block order, and the 12-byte records serialised raw by their list.
#include <gtest/gtest.h>

#include "mfc/archive.h"
#include "mfc/file.h"
#include "net/protocol/notify_discovery.h"
#include "test_support.h"

namespace {

// Checks two notification objects that hand discovery data on in lists. The first takes 16-bit ids
// and gives them back in insertion order through ToID; the second writes its records to an archive
// as raw memory and must read the same records back.
TEST(DiscoveryObjects, IdsKeepBlockOrderAndWidenUnsigned)
{
    CDiscoveryIDNotifyObj ids;
    EXPECT_TRUE(ids.IsKindOf(RUNTIME_CLASS(CDiscoveryIDNotifyObj)));
    EXPECT_EQ(ids.GetFlag1(), 0);
    EXPECT_EQ(ids.GetValue(), 0);
    ids.SetFlag1(1);
    ids.SetFlag2(2);
    ids.SetValue(0x1234);
    // 0xFFFF has to come back as 65535, since sign extension would make it -1, and 0 has to
    // survive as an ordinary id.
    for (WORD id : {WORD(7), WORD(0xFFFF), WORD(0)}) ids.AddID(id);
    std::vector<LONG> read;
    for (POSITION pos = ids.GetIDList().GetHeadPosition(); pos;)
        read.push_back(CDiscoveryIDNotifyObj::ToID(ids.GetIDList().GetNext(pos)));
    EXPECT_EQ(read, std::vector<LONG>({7, 65535, 0}));
    EXPECT_EQ(ids.GetFlag1(), 1);
    EXPECT_EQ(ids.GetFlag2(), 2);
    EXPECT_EQ(ids.GetValue(), 0x1234);
}

TEST(DiscoveryObjects, RecordsSerialiseAsTwelveRawBytes)
{
    CDiscoveryDataNotifyObj data;
    EXPECT_TRUE(data.IsKindOf(RUNTIME_CLASS(CDiscoveryDataNotifyObj)));
    CDiscoveryDataNotifyObj::SData a;
    a.m_nValue1 = 0xFE;
    a.m_nValue2 = 0xBEEF;
    a.m_wValue3 = 3;
    a.m_byValue4 = 4;
    a.m_byValue5 = 5;
    CDiscoveryDataNotifyObj::SData b;
    b.m_nValue1 = 1;
    data.GetList().AddTail(a);
    data.GetList().AddTail(b);

    CMemFile file;
    {
        // The inner block destroys the archive, which flushes its buffer into the file before the
        // length is read.
        CArchive ar(&file, CArchive::store);
        data.GetList().Serialize(ar);
    }
    // The count, then 12 bytes per record in member order.
    ASSERT_EQ(file.GetLength(), 2u + 24u);
    // Members lie in memory as 4, 4, 2, 1 and 1 bytes, low byte first, so 0xBEEF appears as EF BE
    // 00 00. Reordering or resizing a member changes this format.
    EXPECT_EQ(testsupport::ToHex(file.GetData() + 2, 12), "FE 00 00 00 EF BE 00 00 03 00 04 05");

    file.SeekToBegin();
    CDiscoveryDataNotifyObj loaded;
    {
        CArchive ar(&file, CArchive::load);
        loaded.GetList().Serialize(ar);
    }
    ASSERT_EQ(loaded.GetList().GetCount(), 2);
    const auto& first = loaded.GetList().GetHead();
    EXPECT_EQ(first.m_nValue2, 0xBEEF);
    EXPECT_EQ(first.m_byValue5, 5);
    EXPECT_EQ(loaded.GetList().GetTail().m_nValue1, 1);
}

}  // namespace
