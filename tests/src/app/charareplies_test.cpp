// The application's category-10 handler: the skill answers, decoded from
// the server's bytes by the game socket, fill the skill panel's holders and
// the own character's first gauge; the game core's reset empties them.
#include <gtest/gtest.h>

#include "app/ryonlineapp.h"
#include "net/tern/tern_log.h"
#include "test_support.h"

namespace {

using testsupport::Bytes;
using testsupport::Hex;

class CharacterRepliesTest : public testing::Test {
protected:
    CRyOnlineApp app;

    int Receive(const Bytes& message) { return app.GetSocket()->OnGameMessage(message.data(), int(message.size())); }
};

TEST_F(CharacterRepliesTest, SkillAnswersFillTheHoldersUntilTheCoreResets)
{
    // Skills: values 1 and 2, entries (-1: 1, 2, -3) and (5: 3, 4, 2).
    ASSERT_EQ(Receive(Hex("0A 2F 12 34 00 01 00 10 08 02 FF FF 01 02 FD 00 05 03 04 02")), 0);
    SSkillInfoHolder& skills = app.GetSkillHolders().skills;
    EXPECT_EQ(skills.GetState(), CSkillRequestState::RECEIVED);
    ASSERT_EQ(skills.GetCount(), 2);
    ASSERT_NE(skills.Find(5), nullptr);
    EXPECT_EQ(skills.Find(5)->dwValue1, 4u);
    EXPECT_EQ(skills.Find(5)->dwDisabled, 2u);
    const CCoreCharacter* own = app.GetGameCore().GetMyCharacter();
    EXPECT_EQ(own->m_gauge[0].nCurrent, 1);
    EXPECT_EQ(own->m_gauge[0].nMaximum, 2);

    // Slots: values 7 and 9; slot 0 an item (id 0x11223344).
    Bytes slots = Hex("0A 33 12 34 00 01 00 07 00 09 01 00 00 00 00 00 00 00 11 22 33 44 00 05 00 03 00 00 00 00");
    slots.resize(slots.size() + 7 * 12, 0);
    ASSERT_EQ(Receive(slots), 0);
    SSkillSlotHolder& holder = app.GetSkillHolders().slots;
    ASSERT_EQ(holder.GetCount(), 8);
    EXPECT_TRUE(holder.IsItemSlot(0));
    EXPECT_EQ(holder.GetAt(0)->m_dwID, 0x11223344u);
    EXPECT_EQ(own->m_gauge[0].nCurrent, 7);
    EXPECT_EQ(own->m_gauge[0].nMaximum, 9);

    app.GetGameCore().Reset();
    EXPECT_EQ(skills.GetCount(), 0);
    EXPECT_EQ(holder.GetCount(), 0);
}

}  // namespace
