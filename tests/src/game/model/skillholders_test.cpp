// The skill panel's holders: their request states and time-out, the slots
// built from the slot list answer and the skill records of the skill list.
#include <gtest/gtest.h>

#include "../../net/protocol/protocol_fixture.h"
#include "game/model/skillholders.h"
#include "net/protocol/notify_chara.h"

namespace {

CQuickSlotUseNotifyObj SlotAnswer()
{
    CQuickSlotUseNotifyObj notice;
    // Slot 0: an item (id 5, values 7, 3, 9, disabled 1); slot 1: a skill
    // (id 12, skill values 20 and 30); slot 2: an empty skill slot.
    notice.m_uses[0] = {5, 1, 7, 3, 9, 0, 0, 1};
    notice.m_uses[1] = {12, 0, 0, 0, 0, 20, 30, 0};
    return notice;
}

CCharaSkillNotifyObj SkillAnswer(std::initializer_list<LONG> ids)
{
    CCharaSkillNotifyObj notice;
    for (LONG id : ids) {
        auto& e = notice.m_entries[notice.m_nCount++];
        e.nSkill = id;
        e.nLevel = id == 10 ? 1 : 0;
        e.dwValue1 = DWORD(id) * 2;
        e.dwValue2 = DWORD(id) * 3;
    }
    return notice;
}

class SkillHolderRequests : public prototest::LoopbackFixture {};

TEST_F(SkillHolderRequests, RequestsGoOutAndWaitTenSeconds)
{
    SSkillSlotHolder slots;
    SSkillInfoHolder skills;
    // Not connected: nothing goes out and the state stays 0.
    slots.Request(sock);
    EXPECT_EQ(slots.GetState(), CSkillRequestState::IDLE);

    Connect({}, [&] { return sock.IsConnectedNotified(); });
    slots.Fill(SlotAnswer());
    slots.Request(sock);
    skills.Request(sock);
    EXPECT_EQ(slots.GetCount(), 0);  // the request empties the list
    EXPECT_EQ(slots.GetState(), CSkillRequestState::REQUESTED);
    EXPECT_EQ(skills.GetState(), CSkillRequestState::REQUESTED);
    ASSERT_TRUE(PollUntil([&] {
        sock.Flush();
        return server.Messages().size() >= 2;
    }));
    EXPECT_EQ(server.Messages()[0][1], 51);
    EXPECT_EQ(server.Messages()[1][1], 47);

    slots.Tick(4.0f);
    EXPECT_EQ(slots.GetState(), CSkillRequestState::REQUESTED);
    slots.Tick(7.0f);
    EXPECT_EQ(slots.GetState(), CSkillRequestState::TIMED_OUT);
    // An answer ends the wait; ticks then change nothing.
    skills.Fill(SkillAnswer({3}));
    skills.Tick(30.0f);
    EXPECT_EQ(skills.GetState(), CSkillRequestState::RECEIVED);
    EXPECT_EQ(skills.GetElapsed(), 0.0f);
}

TEST(SkillSlotHolder, SlotsFromTheAnswer)
{
    SSkillSlotHolder holder;
    holder.Fill(SlotAnswer());
    EXPECT_EQ(holder.GetState(), CSkillRequestState::RECEIVED);
    ASSERT_EQ(holder.GetCount(), CQuickSlotUseNotifyObj::SLOTS);
    auto* item = dynamic_cast<CSlotItemInfo*>(holder.GetAt(0));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->m_dwID, 5u);
    EXPECT_EQ(item->m_dwCount, 3u);
    EXPECT_EQ(item->m_dwItemValue1, 7u);
    EXPECT_EQ(item->m_dwItemValue2, 9u);
    EXPECT_EQ(item->m_dwDisabled, 1u);
    auto* skill = dynamic_cast<CSlotSkillInfo*>(holder.GetAt(1));
    ASSERT_NE(skill, nullptr);
    EXPECT_EQ(skill->m_dwSkillValue1, 30u);
    EXPECT_EQ(skill->m_dwSkillValue2, 20u);

    EXPECT_TRUE(holder.IsItemSlot(0));
    EXPECT_FALSE(holder.IsItemSlot(1));
    EXPECT_FALSE(holder.IsItemSlot(2));  // empty: id 0
    EXPECT_FALSE(holder.IsItemSlot(holder.GetCount()));
    EXPECT_FALSE(holder.IsItemSlot(-1));
    holder.Clear();
    EXPECT_EQ(holder.GetCount(), 0);
}

TEST(SkillInfoHolder, RecordsByIdAndSorted)
{
    SSkillInfoHolder holder;
    holder.Fill(SkillAnswer({200, 3, 10}));
    ASSERT_EQ(holder.GetCount(), 3);
    const CSkillInfo* ten = holder.Find(10);
    ASSERT_NE(ten, nullptr);
    EXPECT_EQ(ten->dwDisabled, 1u);
    EXPECT_EQ(ten->dwValue2, 20u);  // the entry's third word
    EXPECT_EQ(ten->dwValue1, 30u);  // its fourth
    EXPECT_EQ(holder.Find(11), nullptr);

    CTypedPtrList<CPtrList, CSkillInfo*> list;
    CSkillInfo stale;
    list.AddTail(&stale);  // emptied first
    ASSERT_EQ(holder.ListSorted(list), 3);
    POSITION pos = list.GetHeadPosition();
    for (DWORD expected : {3u, 10u, 200u}) EXPECT_EQ(list.GetNext(pos)->dwSkillID, expected);

    holder.Remove(10);
    EXPECT_EQ(holder.Find(10), nullptr);
    EXPECT_EQ(holder.GetCount(), 2);
    // A duplicate id: the later entry stays and the earlier record is
    // freed (the sanitizers see a leak otherwise); a new answer replaces all.
    CCharaSkillNotifyObj twice = SkillAnswer({7, 7});
    twice.m_entries[1].dwValue2 = 99;
    holder.Fill(twice);
    ASSERT_EQ(holder.GetCount(), 1);
    EXPECT_EQ(holder.Find(7)->dwValue1, 99u);
}

}  // namespace
