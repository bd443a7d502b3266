// The application's character notices (category 101), fed with the server's
// bytes through the game socket or, where the message cannot carry what a
// case needs, with the decoded object: status masks, load flags, the
// bounded affair blocks of the follow, trace and string affairs, and the
// small sub-codes that write values or queue affairs.
#include <gtest/gtest.h>

#include <string>

#include "app/ryonlineapp.h"
#include "game/affairblock.h"
#include "game/affairstack.h"
#include "net/protocol/notify_chara.h"
#include "test_support.h"

namespace {

using testsupport::Bytes;
using testsupport::Hex;

constexpr int kOther = 0x01000020;

class CharacterNoticesTest : public testing::Test {
protected:
    CRyOnlineApp app;
    CGameCore& core = app.GetGameCore();
    CAffairStack& affairs = GetAffairStack();

    int Receive(const std::string& hex)
    {
        const Bytes message = Hex(hex);
        return app.GetSocket()->OnGameMessage(message.data(), int(message.size()));
    }
    void Notify(int subtype, CObject& object) { app.GetCharacterNotices().OnCharacterNotify(subtype, &object); }
    CCoreCharacter* Ready(int id, DWORD extra = 0)
    {
        CCoreCharacter* c = core.FindOrCreateCharacter(id);
        c->AddStateFlags(CHARA_STATE_ACTIVE | CHARA_STATE_LOADED | extra);
        return c;
    }
    // The text of a queued system line (affair 289 block: six numbers, then
    // the text).
    static CString LineText(const CAffairStack::CAffair& affair)
    {
        CAffairReader in(affair.m_pBlock.get(), affair.m_dwLength);
        in.Seek(24);
        return in.ReadText();
    }
};

TEST_F(CharacterNoticesTest, StatusMaskRules)
{
    CCoreCharacter* c = Ready(3, CHARA_STATE_LAND_STATUS);
    c->m_gauge[1] = {50, 80};
    // Bit 10: a maximum of 30 lowers the current value to it.
    ASSERT_EQ(Receive("65 0A 00 00 00 03 00 00 04 00 02 1E 00"), 0);
    EXPECT_EQ(c->m_gauge[1].nMaximum, 30);
    EXPECT_EQ(c->m_gauge[1].nCurrent, 30);
    // Bit 9 alone: the current value is stored unchecked.
    ASSERT_EQ(Receive("65 0A 00 00 00 03 00 00 02 00 02 5A 00"), 0);
    EXPECT_EQ(c->m_gauge[1].nCurrent, 90);
    EXPECT_EQ(c->m_gauge[1].nMaximum, 30);
    // Bit 1 at 0 zeroes field 4 too; bit 11 keeps the first gauge within
    // its maximum.
    c->SetStatusField(4, 7);
    ASSERT_EQ(Receive("65 0A 00 00 00 03 00 00 08 02 06 00 00 28 00 14 00"), 0);
    EXPECT_EQ(c->m_values.nStatus[1], 0);
    EXPECT_EQ(c->m_values.nStatus[4], 0);
    EXPECT_EQ(c->m_gauge[0].nCurrent, 20);
    EXPECT_EQ(c->m_gauge[0].nMaximum, 20);

    // A character that keeps no status values takes nothing.
    CCoreCharacter* d = Ready(4);
    ASSERT_EQ(Receive("65 0A 00 00 00 04 00 00 04 00 02 1E 00"), 0);
    EXPECT_EQ(d->m_gauge[1].nMaximum, 0);
}

TEST_F(CharacterNoticesTest, LoadFlagsWrapAtThreeHundred)
{
    // Ten words: bit 0 of word 0 and bit 305 (word 9, bit 17) set flags 0
    // and 5.
    std::string words = "00 00 00 01";
    for (int i = 1; i < 9; ++i) words += " 00 00 00 00";
    ASSERT_EQ(Receive("65 35 " + words + " 00 02 00 00"), 0);
    CLoadFlags& flags = app.GetLoadFlags();
    EXPECT_TRUE(flags.IsSet(0));
    EXPECT_TRUE(flags.IsSet(5));
    EXPECT_FALSE(flags.IsSet(1));
    EXPECT_FALSE(flags.IsSet(305));
    EXPECT_EQ(flags.GetWord(9), 0u);
    // Every notice starts the flags over.
    std::string none = "00 00 00 00";
    for (int i = 1; i < 10; ++i) none += " 00 00 00 00";
    ASSERT_EQ(Receive("65 35 " + none), 0);
    EXPECT_FALSE(flags.IsSet(0));
    EXPECT_FALSE(flags.IsSet(5));
}

TEST_F(CharacterNoticesTest, FollowAndTraceTextsStayInTheirBlocks)
{
    const DWORD own = DWORD(core.GetMyCharacterId());
    const CString first(std::u16string(64, u'A').c_str());
    const CString second(std::u16string(64, u'B').c_str());
    CShipFollowNotifyObj follow;
    follow.m_nState = 6;
    follow.m_strName1 = first;
    follow.m_strName2 = second;
    Notify(34, follow);
    ASSERT_EQ(affairs.GetCount(), 1);
    const CAffairStack::CAffair* affair = affairs.GetAt(0);
    EXPECT_EQ(affair->m_wCode, 286);
    EXPECT_EQ(affair->m_dwCharaId, own);
    ASSERT_EQ(affair->m_dwLength, CAppCharacterNotices::kFollowBlockSize);
    CAffairReader in(affair->m_pBlock.get(), affair->m_dwLength);
    EXPECT_EQ(in.ReadText(), first);
    // 126 bytes are left: 62 characters and the terminator.
    EXPECT_EQ(in.ReadText(), CString(std::u16string(62, u'B').c_str()));

    // Mode 8 does nothing; modes 2, 4 and 7 carry no block; trace texts
    // start at 272.
    follow.m_nState = 8;
    Notify(34, follow);
    EXPECT_EQ(affairs.GetCount(), 1);
    follow.m_nState = 4;
    Notify(34, follow);
    ASSERT_EQ(affairs.GetCount(), 2);
    EXPECT_EQ(affairs.GetAt(1)->m_wCode, 284);
    EXPECT_EQ(affairs.GetAt(1)->m_dwLength, 0u);
    ASSERT_EQ(Receive("65 31 01 01 41"), 0);
    ASSERT_EQ(affairs.GetCount(), 3);
    EXPECT_EQ(affairs.GetAt(2)->m_wCode, 273);
    CAffairReader trace(affairs.GetAt(2)->m_pBlock.get(), affairs.GetAt(2)->m_dwLength);
    EXPECT_EQ(trace.ReadText(), CString(u"A"));
}

TEST_F(CharacterNoticesTest, StringAffairTextIsCutAfterItsRawBytes)
{
    CCharaStrAffairNotifyObj notice;
    notice.m_nCharaID = kOther;
    notice.m_wAffairCode = 77;
    notice.m_dwParamLength = CCharaStrAffairNotifyObj::PARAM_SIZE;
    for (int i = 0; i < CCharaStrAffairNotifyObj::PARAM_SIZE; ++i) notice.m_byParams[i] = BYTE(i + 1);
    notice.m_strText = CString(std::u16string(384, u'x').c_str());
    Notify(54, notice);
    ASSERT_EQ(affairs.GetCount(), 1);
    const CAffairStack::CAffair* affair = affairs.GetAt(0);
    EXPECT_EQ(affair->m_wCode, 77);
    ASSERT_EQ(affair->m_dwLength, CAppCharacterNotices::kStrAffairBlockSize);
    CAffairReader in(affair->m_pBlock.get(), affair->m_dwLength);
    const std::vector<BYTE> raw = in.ReadCountedBytes(64);
    ASSERT_EQ(raw.size(), 64u);
    EXPECT_EQ(raw[0], 1);
    EXPECT_EQ(raw[63], 64);
    // 321 bytes after the raw ones: 159 characters and the terminator.
    EXPECT_EQ(in.ReadText(), CString(std::u16string(159, u'x').c_str()));

    // A short text through the socket: one raw byte, then the text.
    ASSERT_EQ(Receive("65 36 00 00 00 04 00 11 01 CC 02 48 49"), 0);
    ASSERT_EQ(affairs.GetCount(), 2);
    CAffairReader small(affairs.GetAt(1)->m_pBlock.get(), affairs.GetAt(1)->m_dwLength);
    EXPECT_EQ(small.ReadByte(), 0xCC);
    EXPECT_EQ(small.ReadText(), CString(u"HI"));
}

TEST_F(CharacterNoticesTest, CompanyTextsAndItemAnswers)
{
    // An empty company text queues nothing; a text goes with its value.
    ASSERT_EQ(Receive("65 2E 00 00 00 00 04"), 0);
    EXPECT_EQ(affairs.GetCount(), 0);
    ASSERT_EQ(Receive("65 2E 02 43 44 00 00 00 04"), 0);
    ASSERT_EQ(affairs.GetCount(), 1);
    EXPECT_EQ(affairs.GetAt(0)->m_wCode, 288);
    EXPECT_EQ(affairs.GetAt(0)->m_dwLength, 2u * 2 + 6);
    affairs.Clear();

    // Kind -2203 with item 0: only the first line; with an item a second.
    ASSERT_EQ(Receive("65 45 FF FF F7 65 00 00 00 00 00 00 00 03"), 0);
    ASSERT_EQ(affairs.GetCount(), 1);
    ASSERT_EQ(Receive("65 45 FF FF F7 65 00 00 00 09 00 00 00 03"), 0);
    EXPECT_EQ(affairs.GetCount(), 3);
    // Kind 1: the found item for the own character; unknown kinds nothing.
    ASSERT_EQ(Receive("65 45 00 00 00 01 00 00 00 09 00 00 00 03"), 0);
    ASSERT_EQ(affairs.GetCount(), 4);
    EXPECT_EQ(affairs.GetAt(3)->m_wCode, 292);
    EXPECT_EQ(affairs.GetAt(3)->m_dwLength, 8u);
    ASSERT_EQ(Receive("65 45 00 00 00 07 00 00 00 09 00 00 00 03"), 0);
    EXPECT_EQ(affairs.GetCount(), 4);
}

TEST_F(CharacterNoticesTest, CharactersComeGoAndNeedDetailsAgain)
{
    // 21 enters a character; 23 asks for its base information and action.
    ASSERT_EQ(Receive("65 15 01 00 00 20"), 0);
    CCoreCharacter* c = core.FindCharacter(kOther);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(Receive("65 17 01 00 00 20"), 0);
    EXPECT_TRUE(c->IsDetailNeeded(1));
    EXPECT_TRUE(c->IsDetailNeeded(2));
    // 62: the land outline needed again, its loaded flag cleared.
    c->AddStateFlags(CHARA_STATE_ON_LAND);
    ASSERT_EQ(Receive("65 3E 01 00 00 20"), 0);
    EXPECT_TRUE(c->IsDetailNeeded(3));
    EXPECT_FALSE(c->HasStateFlag(CHARA_STATE_ON_LAND));

    // Ready: values and operations.
    c->AddStateFlags(CHARA_STATE_ACTIVE | CHARA_STATE_LOADED);
    ASSERT_EQ(Receive("65 0C 01 00 00 20 12 34 56 78"), 0);
    EXPECT_EQ(c->m_values.dwTrouble, 0x12345678u);
    ASSERT_EQ(Receive("65 12 01 00 00 20 01"), 0);
    EXPECT_EQ(c->m_values.byAppealFlags & 1, 1);
    ASSERT_EQ(Receive("65 04 01 00 00 20 05"), 0);
    EXPECT_EQ(c->m_nLastMotion, 5);
    // 35 with a skill: its affair queued and the slots stored.
    ASSERT_EQ(Receive("65 23 01 00 00 20 00 07 30 0A 00 00 00 00"), 0);
    ASSERT_EQ(affairs.GetCount(), 1);
    EXPECT_EQ(affairs.GetAt(0)->m_nKind, CAffairStack::KIND_SKILL);
    EXPECT_EQ(c->m_values.skillSlot[0].wId, 10);
    EXPECT_EQ(c->m_values.skillSlot[0].wValue, 3);
    // 22 removes it.
    ASSERT_EQ(Receive("65 16 01 00 00 20"), 0);
    EXPECT_EQ(core.FindCharacter(kOther), nullptr);
}

TEST_F(CharacterNoticesTest, GenericAffairQueuesItsBlock)
{
    ASSERT_EQ(Receive("65 33 00 00 00 04 00 10 02 AA BB"), 0);
    ASSERT_EQ(affairs.GetCount(), 1);
    const CAffairStack::CAffair* affair = affairs.GetAt(0);
    EXPECT_EQ(affair->m_dwCharaId, 4u);
    EXPECT_EQ(affair->m_wCode, 16);
    ASSERT_EQ(affair->m_dwLength, AFFAIR_BLOCK_SIZE);
    EXPECT_EQ(affair->m_pBlock[0], 0xAA);
    EXPECT_EQ(affair->m_pBlock[1], 0xBB);
    EXPECT_EQ(affair->m_pBlock[2], 0);
}

}  // namespace
