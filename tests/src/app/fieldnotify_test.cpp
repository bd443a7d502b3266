// The application's handlers of categories 14, 103 and 112, fed with the
// server's bytes through the game socket's receive switch.
#include <gtest/gtest.h>

#include <string>

#include "world/characters/rycharacter.h"
#include "app/ryonlineapp.h"
#include "game/affairs/affairstack.h"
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
    EXPECT_EQ(object->GetTypeId(), 9u);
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

TEST_F(FieldHandlersTest, FieldChangeEntersTheCharactersPresent)
{
    CCoreCharacter* own = core.GetMyCharacter();
    own->SetId(0x0A);
    own->SetShipState(4);
    // A failed change changes nothing (its notice shows message 1144).
    ASSERT_EQ(Receive("0E 01 12 34 FF FF"), 0);
    EXPECT_EQ(core.GetNextFieldId(), -1);
    EXPECT_EQ(app.GetAreaRecord().dwAreaId, 0u);

    // Area 5 with characters 0x0A (the own) and 0x0B.
    ASSERT_EQ(Receive("0E 01 12 34 00 01 00 00 00 05 00 03 07 00 00 00 09 02 00 00 00 0A 00 00 00 0B"), 0);
    EXPECT_EQ(app.GetAreaRecord().dwAreaId, 5u);
    EXPECT_EQ(app.GetAreaRecord().dwAreaValue, 9u);
    EXPECT_EQ(core.GetNextFieldId(), 5);
    EXPECT_EQ(core.FindCharacter(0x0A), own);
    EXPECT_NE(core.FindCharacter(0x0B), nullptr);
    // The own character asks for its details again.
    EXPECT_TRUE(own->IsDetailNeeded(1));
    EXPECT_TRUE(own->IsDetailNeeded(2));
    EXPECT_NE(own->GetActivityTime(), 0);
}

TEST_F(FieldHandlersTest, EventCharactersArePlacedNamedAndMoved)
{
    // Id 3000, value 7, "NPC", bytes 1 2 3, at (1, 2), heading 0, motion 12.
    ASSERT_EQ(Receive("70 03 00 00 0B B8 00 00 00 07 03 4E 50 43 01 02 03 00 00 01 00 00 02 00 0C"), 0);
    CCoreCharacter* npc = core.FindCharacter(3000);
    ASSERT_NE(npc, nullptr);
    EXPECT_EQ(npc->GetName(), CString(u"NPC"));
    EXPECT_EQ(npc->GetFormFlag(), 1);
    EXPECT_EQ(npc->GetKindByte(), 3);
    EXPECT_EQ(npc->m_values.dwBaseValue[0], 7u);
    EXPECT_EQ(npc->m_vPosition[0], 10.0f);
    EXPECT_EQ(npc->m_vPosition[2], 20.0f);
    EXPECT_EQ(static_cast<CRyCharacter*>(npc)->m_nRequestedPose, 12);
}

}  // namespace
