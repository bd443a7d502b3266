// The deferred affair queue: its blocks, its drain and the reactions of the
// skill, item and weather entries.
#include <gtest/gtest.h>

#include <vector>

#include "affair_test_util.h"
#include "game/affairs/affairblock.h"
#include "game/affairs/affairstack.h"
#include "test_support.h"

using namespace affairtest;

namespace {

// Fills the deferred queue through its push methods, then either inspects the entries or drains
// them with ProcessAffairs and compares the recorded output. An entry keeps a kind, a character
// id, a code and an optional byte block, and what it shows is settled at the drain, from the
// character's state at that moment. For skill and item entries, ownership, distance, party and
// battles decide which parts appear. The weather test checks which codes get queued, and the last
// test exercises the block writer and reader without a queue.
std::vector<BYTE> Hex(const char* text) { return testsupport::Hex(text); }

class AffairStackTest : public AffairFixture {};

}  // namespace

// Pins the byte layout of the blocks. Numbers are four bytes, low byte first, and texts are UTF-16
// with a two-byte terminator. A chat line puts the two extra arguments before the line's own
// fields, so 3 and 0x11223344 open the block.
TEST_F(AffairStackTest, ChatLineAndTextNoticeBlocksAreExact)
{
    CNoticeTextPair line;
    line.m_nKind = 10;
    line.m_nListMask = 63;
    line.m_nAttributes = 1;
    line.m_nReserved = 2;
    line.m_strText = u"Hi";
    line.m_strName = u"Al";
    stack.PushChatLine(line, 3, 0x11223344);
    stack.PushTextNotice(u"Ok", -1);
    stack.PushTextNotice(u"", 2);  // an empty notice queues nothing
    // Stops the test if the count is wrong, since the loop below reads both entries. The third
    // push had no text and must not appear.
    ASSERT_EQ(stack.GetCount(), 2);

    struct Expected {
        WORD code;
        std::vector<BYTE> block;
    } expected[] = {
        {289, Hex("03000000 44332211 0a000000 3f000000 01000000 02000000 48006900 0000 41006c00 0000")},
        {247, Hex("ffffffff 4f006b00 0000")},
    };
    for (int i = 0; i < 2; ++i) {
        const CAffairStack::CAffair* entry = stack.GetAt(i);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->m_nKind, CAffairStack::KIND_AFFAIR);
        EXPECT_EQ(entry->m_dwCharaId, 0u);
        EXPECT_EQ(entry->m_wCode, expected[i].code);
        // The length must match before the bytes are copied, because the copy below trusts it as
        // the end of the block.
        ASSERT_EQ(entry->m_dwLength, expected[i].block.size());
        EXPECT_EQ(std::vector<BYTE>(entry->m_pBlock.get(), entry->m_pBlock.get() + entry->m_dwLength),
                  expected[i].block);
    }
}

// Checks what each push method stores. Kind 0 is a plain affair, 1 a skill and 2 an item; a plain
// affair takes a full block of 64 bytes, and a null pointer gives length 0 whatever length was
// passed.
TEST_F(AffairStackTest, PushersKeepKindCodeAndBlockLength)
{
    BYTE block[AFFAIR_BLOCK_SIZE] = {1, 2, 3};
    stack.PushAffair(kOwn, 17, block);
    stack.PushAffair(kOwn, 18, nullptr);
    stack.PushAffairData(kOwn, 263, block, 4);
    stack.PushAffairData(kOwn, 263, nullptr, 4);
    stack.PushSkillAffair(kOther, 13);
    stack.PushItemAffair(kOther, 9, 0x01020304);
    struct Expected {
        int kind;
        DWORD chara;
        WORD code;
        DWORD length;
    } expected[] = {{0, kOwn, 17, 64}, {0, kOwn, 18, 0},   {0, kOwn, 263, 4},
                    {0, kOwn, 263, 0}, {1, kOther, 13, 0}, {2, kOther, 9, 4}};
    ASSERT_EQ(stack.GetCount(), 6);
    for (int i = 0; i < 6; ++i) {
        const CAffairStack::CAffair* e = stack.GetAt(i);
        EXPECT_EQ(e->m_nKind, expected[i].kind) << i;
        EXPECT_EQ(e->m_dwCharaId, expected[i].chara) << i;
        EXPECT_EQ(e->m_wCode, expected[i].code) << i;
        EXPECT_EQ(e->m_dwLength, expected[i].length) << i;
        // Pointer and length must agree: an entry has a block exactly when its length is not 0.
        EXPECT_EQ(e->m_pBlock != nullptr, expected[i].length != 0) << i;
    }
    // The item value 0x01020304 is stored as a four-byte block with the low byte first.
    EXPECT_EQ(stack.GetAt(5)->m_pBlock[0], 0x04);

    CAffairStack::CAffair copy;
    copy.CopyFrom(*stack.GetAt(0));
    EXPECT_EQ(copy.m_dwLength, 64u);
    // The copy owns a block of its own, so clearing it below cannot touch the queued entry.
    EXPECT_NE(copy.m_pBlock.get(), stack.GetAt(0)->m_pBlock.get());
    EXPECT_EQ(copy.m_pBlock[2], 3);
    copy.Clear();
    EXPECT_EQ(copy.m_dwLength, 0u);
    EXPECT_EQ(copy.m_pBlock, nullptr);

    stack.Clear();
    EXPECT_EQ(stack.GetCount(), 0);
    // Draining an empty queue must produce no output.
    stack.ProcessAffairs();
    EXPECT_TRUE(outlets.calls.empty());
}

TEST_F(AffairStackTest, LinesAndNoticesWithoutACharacterShowOnTheDrain)
{
    stack.PushSystemLine(u"System", 2);
    stack.PushInfoLine(u"Info", -1);
    stack.PushServerLine(kOther, u"Bob", u"Hello", 3);
    // No character with id 999 is set up here, yet the line and the balloon still show. Kind 9 has
    // no sound, so no SE follows.
    stack.PushServerLine(999, u"Ghost", u"Boo", 9);
    stack.PushTextNotice(u"Welcome", 3);
    stack.PushTextNotice(u"Quiet", -1);
    // Pushing alone shows nothing; output starts with the drain.
    EXPECT_TRUE(outlets.calls.empty());
    stack.ProcessAffairs();
    // Each entry's calls stay together and in push order. Kind 2 gives sound 1539 and kind 3 gives
    // 1540, while -1 is silent. The talk call appears for Bob but not for id 999.
    EXPECT_EQ(Take(), Calls({"line 10/63 System", "SE 1539", "line 3/3 Info", "line 11/32769 Hello by Bob", "SE 1540",
                             "balloon 200 0 Hello", "talk 200 15", "line 11/32769 Boo by Ghost", "balloon 999 0 Boo",
                             "sentence 'Welcome' s1540", "sentence 'Quiet'"}));
    EXPECT_EQ(stack.GetCount(), 0);
}

TEST_F(AffairStackTest, EntriesOfACharacterThatIsGoneOrNotLoadedAreDropped)
{
    // Being near and in the party makes the entries visible, so the silence later on can come only
    // from the missing character.
    PlaceOther(10);
    SetParty({kOther});
    stack.PushSkillAffair(kOther, 5);
    stack.PushItemAffair(kOther, 3, 0);
    stack.ProcessAffairs();
    EXPECT_FALSE(Take().empty());  // shown while the character is there

    stack.PushSkillAffair(kOther, 5);
    stack.PushItemAffair(kOther, 3, 0);
    // Removed after its entries were queued, so the lookup has to happen at the drain.
    core.RemoveCharacter(static_cast<int>(kOther));
    stack.PushSkillAffair(kOwn, 5);
    // The own character still exists but no longer counts as loaded, which is enough to drop its
    // entry.
    own->ClearStateFlags(CHARA_STATE_LOADED);
    stack.ProcessAffairs();
    EXPECT_TRUE(Take().empty());
    // Dropped entries are used up, not kept for a later drain.
    EXPECT_EQ(stack.GetCount(), 0);
}

TEST_F(AffairStackTest, EntriesPushedDuringTheDrainAreHandledInTheSameDrain)
{
    // Records like the normal outlets, but queues a further notice from inside the drain. The
    // drain must therefore cope with a queue that grows while an entry is being handled.
    struct Pushing : RecordingOutlets {
        CAffairStack* stack = nullptr;
        void AddChatLine(const CNoticeTextPair& line) override
        {
            RecordingOutlets::AddChatLine(line);
            // The check on the text limits this to one extra push.
            if (line.m_strText == u"first") stack->PushTextNotice(u"second", -1);
        }
    } pushing;
    pushing.stack = &stack;
    stack.SetOutlets(&pushing);
    // Outlets and cues are set separately, and both must point here for all output to land in one
    // log.
    stack.SetCues(&pushing);
    stack.PushSystemLine(u"first", -1);
    stack.ProcessAffairs();
    EXPECT_EQ(pushing.calls, Calls({"line 10/63 first", "sentence 'second'"}));
    EXPECT_EQ(stack.GetCount(), 0);
}

// Entering condition 4 or 5 queues 252 or 253; leaving them for another condition queues 254 or
// 255. Entering wins over leaving, so 4 to 5 gives 253 and not 254. An unchanged condition, or a
// change that involves neither, queues nothing.
TEST_F(AffairStackTest, WeatherConditionsQueueTheirAffairs)
{
    struct Case {
        int current, next;
        int expected;  // affair code, 0 none
    } cases[] = {{4, 5, 253}, {5, 4, 252}, {5, 0, 255}, {4, 1, 254}, {0, 4, 252},
                 {0, 5, 253}, {4, 4, 0},   {5, 5, 0},   {0, 3, 0}};
    for (const Case& c : cases) {
        own->SetWeatherCondition(c.current);
        QueueConditionChangeAffair(*own, c.next);
        if (c.expected == 0) {
            EXPECT_EQ(stack.GetCount(), 0) << c.current << " -> " << c.next;
        } else {
            ASSERT_EQ(stack.GetCount(), 1) << c.current << " -> " << c.next;
            EXPECT_EQ(stack.GetAt(0)->m_wCode, c.expected) << c.current << " -> " << c.next;
            EXPECT_EQ(stack.GetAt(0)->m_dwCharaId, kOwn);
        }
        // Empties the queue so that the next case can expect exactly one entry.
        stack.Clear();
    }
    // This variant looks at the current condition alone, so 4 gives 252 without any change.
    for (auto [condition, expected] : {std::pair{4, 252}, {5, 253}, {3, 0}}) {
        own->SetWeatherCondition(condition);
        QueueConditionAffair(*own);
        EXPECT_EQ(stack.GetCount() ? stack.GetAt(0)->m_wCode : 0, expected) << condition;
        stack.Clear();
    }
    // Only the own character has weather affairs.
    other->SetWeatherCondition(4);
    QueueConditionAffair(*other);
    QueueConditionChangeAffair(*other, 5);
    EXPECT_EQ(stack.GetCount(), 0);
}

TEST_F(AffairStackTest, SkillUseShowsByOwnershipRangeAndParty)
{
    // The own character: its message, the plate, the effect and the sound.
    stack.PushSkillAffair(kOwn, 13);
    // The own character needs neither range nor party, and its sound plays without a volume
    // offset.
    stack.ProcessAffairs();
    EXPECT_EQ(Take(), Calls({"line 10/63 #2452(,,0,0)", "still 100 13", "effect 100 186", "SE 1542"}));

    // Another character out of range and out of the party: nothing at all.
    PlaceOther(90);  // 8100 > 0.666 * 100 * 100
    stack.PushSkillAffair(kOther, 13);
    stack.ProcessAffairs();
    EXPECT_TRUE(Take().empty());

    // In the party but out of range: the message only.
    SetParty({kOther});
    stack.PushSkillAffair(kOther, 13);
    stack.ProcessAffairs();
    EXPECT_EQ(Take(), Calls({"line 10/63 #2454(Bob,,0,0)"}));

    // In range without a ship model: skill 22 gives 188, others 186; the
    // sound fades with the distance (-5000 x 2500 / 10000).
    SetParty({});
    // The squared distance 2500 is below the limit of 6660, so Bob is in range. With the party now
    // empty, the message line disappears.
    PlaceOther(50);
    stack.PushSkillAffair(kOther, 13);
    stack.PushSkillAffair(kOther, 22);
    stack.ProcessAffairs();
    EXPECT_EQ(Take(), Calls({"still 200 13", "effect 200 186", "SE 1542 v-1250", "still 200 22", "effect 200 188",
                             "SE 1542 v-1250"}));
    // With a ship model skill 13 gives 195, others 187; skill 0 shows nothing.
    other->SetHasShipModel(TRUE);
    // Skill 0 is queued like the others but adds no calls, so the expected list starts with skill
    // 13.
    stack.PushSkillAffair(kOther, 0);
    stack.PushSkillAffair(kOther, 13);
    stack.PushSkillAffair(kOther, 22);
    stack.ProcessAffairs();
    EXPECT_EQ(Take(), Calls({"still 200 13", "effect 200 195", "SE 1542 v-1250", "still 200 22", "effect 200 187",
                             "SE 1542 v-1250"}));
    // A character of type 1 to 5 is never in range.
    other->SetTypeValue(3);
    stack.PushSkillAffair(kOther, 13);
    stack.ProcessAffairs();
    EXPECT_TRUE(Take().empty());
}

// While a sea battle runs, taking part in it decides both range and witness. Without a battle,
// distance decides the range and the party can make a witness.
TEST_F(AffairStackTest, BattlesDecideRangeAndWitness)
{
    PlaceOther(500);  // far away: only the battle makes it count
    sea.Start(77, 1);
    sea.AddToOpposingSide(LONG(kOther));
    EXPECT_TRUE(IsInAffairRange(*other));
    EXPECT_TRUE(IsAffairWitness(*other));
    // The battle goes on without Bob, so even party membership set on the next line does not make
    // him a witness.
    sea.RemoveParticipant(LONG(kOther));
    SetParty({kOther});
    EXPECT_FALSE(IsInAffairRange(*other));
    EXPECT_FALSE(IsAffairWitness(*other));  // the battle decides, not the party
    sea.Clear();
    land.Start(5);
    land.AddMember(LONG(kOther), FALSE, FALSE);
    EXPECT_TRUE(IsInAffairRange(*other));
    land.End();
    // With the land battle over, distance counts again, and 500 is far beyond the limit.
    EXPECT_FALSE(IsInAffairRange(*other));
    // The party counts again now that no battle is running, although Bob is out of range.
    EXPECT_TRUE(IsAffairWitness(*other));
    EXPECT_TRUE(IsInAffairRange(*own));
    // An inactive character is no witness, even as a party member.
    other->ClearStateFlags(CHARA_STATE_ACTIVE);
    EXPECT_FALSE(IsAffairWitness(*other));
}

TEST_F(AffairStackTest, ItemUseShowsAndSetsTheLandBattleAction)
{
    stack.PushItemAffair(kOwn, 7, 1600032);
    stack.PushItemAffair(kOwn, 0, 1600032);  // value 0: nothing
    stack.ProcessAffairs();
    EXPECT_EQ(Take(), Calls({"line 10/63 #2451(,,0,0)", "still 100 7", "effect 100 231", "SE 1542"}));

    PlaceOther(10);
    // Being in a land battle is what makes the item use set action code 34 on the character.
    other->SetInLandBattle(TRUE);
    other->SetHasShipModel(TRUE);
    SetParty({kOther});
    stack.PushItemAffair(kOther, 7, 5);
    stack.ProcessAffairs();
    EXPECT_EQ(other->GetActionCode(), 34);
    // Distance 10 gives a volume of -5000 x 100 / 10000 = -50. The line appears because Bob is in
    // the party.
    EXPECT_EQ(Take(), Calls({"line 10/63 #2453(Bob,,0,0)", "still 200 7", "effect 200 232", "SE 1542 v-50"}));
}

// Eight bytes hold four UTF-16 units, so three letters and the terminator fit. With the surrogate
// pair, one unit would be left for a half, so the whole pair is dropped and the rest stays zero.
TEST(AffairBlock, WritesAreBoundedAndReadsStayInTheBlock)
{
    // A text cut to fit keeps its terminator and never splits a pair.
    CAffairBlockWriter small(8);
    small.WriteText(u"abcdef");
    EXPECT_EQ(small.GetBytes(), testsupport::Hex("61006200 63000000"));
    CAffairBlockWriter pair(8);
    pair.WriteText(u"ab\xD83D\xDE00");
    EXPECT_EQ(pair.GetBytes(), testsupport::Hex("61006200 00000000"));
    CAffairBlockWriter full(6);
    full.WriteDWord(0x01020304);
    // Four of the six bytes are taken, so this value is skipped whole. The two bytes left then
    // hold just the terminator of the next text.
    full.WriteDWord(5);  // does not fit: left out
    full.WriteText(u"xyz");
    EXPECT_EQ(full.GetBytes(), testsupport::Hex("04030201 0000"));

    // Reads past the end give 0; a text without terminator ends at the end.
    const std::vector<BYTE> bytes = testsupport::Hex("05000000 4100 42");
    // Allocates exactly seven bytes, so a read past the block also leaves the allocation, where a
    // memory checker can report it.
    auto* heap = new BYTE[bytes.size()];
    std::copy(bytes.begin(), bytes.end(), heap);
    CAffairReader in(heap, static_cast<DWORD>(bytes.size()));
    EXPECT_EQ(in.ReadLong(), 5);
    // After the number and the letter one byte is left, which is half a unit and is not read as
    // text.
    EXPECT_EQ(in.ReadText(), CString(u"A"));
    EXPECT_EQ(in.ReadDWord(), 0u);
    EXPECT_EQ(in.ReadText(), CString());
    // The reader only borrows the block, so the test frees it.
    delete[] heap;
    CAffairReader counted(bytes.data(), static_cast<DWORD>(bytes.size()));
    // A count beyond the block is cut to what is there, here 7 instead of 1000.
    EXPECT_EQ(counted.ReadCountedBytes(1000).size(), bytes.size());
    // A null block reads as empty even though a length of 40 is given.
    CAffairReader none(nullptr, 40);
    EXPECT_EQ(none.ReadLong(), 0);
    EXPECT_EQ(none.ReadText(), CString());
}
