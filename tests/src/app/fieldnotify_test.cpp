// The application's handlers of categories 14, 103 and 112, fed with the
// server's bytes through the game socket's receive switch.
#include <gtest/gtest.h>

#include <string>

#include "app/ryonlineapp.h"
#include "test_support.h"

namespace {

using testsupport::Bytes;
using testsupport::Hex;

std::string Id(DWORD id)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02X %02X %02X %02X", id >> 24, (id >> 16) & 0xFF, (id >> 8) & 0xFF, id & 0xFF);
    return text;
}

class FieldHandlersTest : public testing::Test {
protected:
    CRyOnlineApp app;
    CGameCore& core = app.GetGameCore();

    int Receive(const std::string& hex)
    {
        const Bytes message = Hex(hex);
        return app.GetSocket()->OnGameMessage(message.data(), int(message.size()));
    }
    // 14/2 with the given result: position (1, 2), corner (3, 4), height
    // 5, heading 0, kind -2, value 9.
    int Detail(DWORD id, int result)
    {
        return Receive("0E 02 00 01 00 0" + std::to_string(result) + " " + Id(id) +
                       " 00 00 01 00 00 02 00 00 03 00 00 04 00 00 00 05 00 FE 00 00 00 09");
    }
};

TEST_F(FieldHandlersTest, AnnouncedObjectsAreEnteredOnce)
{
    ASSERT_EQ(Receive("67 01 " + Id(500)), 0);
    CCoreFieldObject* object = core.FindFieldObject(500);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetFlags(), FIELDOBJ_ACTIVE);
    // Announced again while listed: nothing changes.
    object->SetFlags(FIELDOBJ_DETAIL_RECEIVED);
    ASSERT_EQ(Receive("67 01 " + Id(500)), 0);
    EXPECT_EQ(core.FindFieldObject(500), object);
    EXPECT_EQ(object->GetFlags(), FIELDOBJ_DETAIL_RECEIVED);
}

TEST_F(FieldHandlersTest, DetailsAreCachedAndApplied)
{
    // Not listed: only cached.
    ASSERT_EQ(Detail(700, 1), 0);
    EXPECT_TRUE(app.GetObjCache().Has(700));
    EXPECT_EQ(core.FindFieldObject(700), nullptr);

    CCoreFieldObject* object = core.FindOrCreateFieldObject(600);
    object->SetFlags(FIELDOBJ_ACTIVE | FIELDOBJ_DETAIL_REQUESTED);
    // A failed answer lets the object be asked for again.
    ASSERT_EQ(Detail(600, 2), 0);
    EXPECT_EQ(object->GetFlags(), FIELDOBJ_ACTIVE);
    EXPECT_FALSE(app.GetObjCache().Has(600));

    object->SetFlags(FIELDOBJ_ACTIVE | FIELDOBJ_DETAIL_REQUESTED);
    ASSERT_EQ(Detail(600, 1), 0);
    EXPECT_EQ(object->GetFlags(), FIELDOBJ_ACTIVE | FIELDOBJ_DETAIL_RECEIVED);
    EXPECT_EQ(object->m_dwValue, 9u);
    EXPECT_EQ(object->m_nKindValue, -2);
    EXPECT_EQ(object->m_vPosition[0], 10.0f);
    EXPECT_EQ(object->m_vPosition[1], 50.0f);
    EXPECT_EQ(object->m_vPosition[2], 20.0f);
    EXPECT_EQ(object->m_fZ2, 40.0f);
    EXPECT_TRUE(app.GetObjCache().Has(600));

    // The cache holds 200; the next detail drops the 10 oldest first.
    for (DWORD id = 1; id <= 198; ++id) ASSERT_EQ(Detail(id, 1), 0);
    EXPECT_EQ(app.GetObjCache().GetCount(), 200);
    ASSERT_EQ(Detail(1000, 1), 0);
    EXPECT_EQ(app.GetObjCache().GetCount(), 191);
    EXPECT_FALSE(app.GetObjCache().Has(700));
    EXPECT_FALSE(app.GetObjCache().Has(8));
    EXPECT_TRUE(app.GetObjCache().Has(9));
    EXPECT_TRUE(app.GetObjCache().Has(1000));
}

TEST_F(FieldHandlersTest, EventDataSetsCachedValuesAndRemovesEventCharacters)
{
    CCoreCharacter* own = core.GetMyCharacter();
    ASSERT_EQ(Receive("70 08 00 00 00 03 FF FF FF FE"), 0);
    EXPECT_EQ(own->m_nCachedValue[3], -2);
    // Index 8 is past the eight values: ignored.
    ASSERT_EQ(Receive("70 08 00 00 00 08 00 00 00 05"), 0);
    for (LONG v : own->m_nCachedValue) EXPECT_NE(v, 5);

    core.AddCharacter(900);
    ASSERT_NE(core.FindCharacter(900), nullptr);
    ASSERT_EQ(Receive("70 04 " + Id(900)), 0);
    EXPECT_EQ(core.FindCharacter(900), nullptr);
}

}  // namespace
