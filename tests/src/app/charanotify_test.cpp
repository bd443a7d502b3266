// The application's character notices (category 101), fed with the server's
// bytes through the game socket or, where the message cannot carry what a
// case needs, with the decoded object: status masks, load flags, the
// bounded affair blocks of the follow, trace and string affairs, and the
// small sub-codes that write values or queue affairs.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/ryonlineapp.h"
#include "game/affairs/affairblock.h"
#include "game/affairs/affairstack.h"
#include "net/protocol/notify_chara.h"
#include "test_support.h"
#include "scenes/warpwindow.h"
#include "ui/blackout.h"
#include "world/battle/battletargetinfo.h"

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
    // A decoded notice handed on as the socket raises it, with its class.
    template <class Notice>
    void Notify(int subtype, Notice& object)
    {
        app.GetNotifyHandlers().Dispatch(SGameNotice{4, 101, subtype, 0, &object});
    }
    // Identity and state arrived; with a land look and land status the
    // character is drawn on land.
    CCoreCharacter* Ready(int id, DWORD extra = CHARA_STATE_ON_LAND | CHARA_STATE_LAND_STATUS)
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
    CCoreCharacter* d = Ready(4, CHARA_STATE_ON_LAND);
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
    ASSERT_EQ(affair->m_dwLength, CCharacterNotices::kFollowBlockSize);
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
    ASSERT_EQ(affair->m_dwLength, CCharacterNotices::kStrAffairBlockSize);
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
    // The pose the server asks for.
    EXPECT_EQ(static_cast<CRyCharacter*>(c)->m_nRequestedPose, 5);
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

TEST_F(CharacterNoticesTest, ShipNoticesNeedTheShipReadyState)
{
    CShipNotifyObj ship;
    ship.m_nCharaID = kOther;
    ship.m_vPosition = D3DXVECTOR4(100.0f, 0.0f, 200.0f, 1.0f);
    ship.m_vDirection = D3DXVECTOR4(0.0f, 0.0f, 1.0f, 0.0f);
    ship.m_dwMoveKind = 1;
    ship.m_vPath[0] = ship.m_vPosition;
    ship.m_vPath[2] = D3DXVECTOR4(100.0f, 0.0f, 1200.0f, 1.0f);
    ship.m_fDuration = 10.0f;
    ship.m_dwFieldC = 2;
    ship.m_dwFieldD = 3;
    ship.m_dwFieldE = 1;
    ship.m_dwExtra = 0x85;
    ship.m_dwExtraPresent = 1;
    // On land the ship values stay as they are.
    CCoreCharacter* c = Ready(kOther);
    Notify(26, ship);
    EXPECT_EQ(c->m_values.nSailEmblem, 0);

    c->AddStateFlags(CHARA_STATE_AT_SEA);
    Notify(26, ship);
    EXPECT_EQ(c->m_values.nShipState, 1);
    EXPECT_EQ(c->m_values.nSailEmblem, 2);
    EXPECT_EQ(c->m_values.nShipFlagId, 3);
    EXPECT_EQ(c->m_values.nShipCount, 1);
    EXPECT_EQ(c->m_values.nShipCode, 5);
    EXPECT_EQ(c->m_values.nShipBit, 1);
    // Its course follows the keys: the curve's segment length and the
    // sailing state are the notice's.
    EXPECT_EQ(static_cast<CRyCharacter*>(c)->GetSailingState(), 1);
    EXPECT_FLOAT_EQ(static_cast<CRyCharacter*>(c)->m_fLastSegment, 10.0f);

    // 28 places and stops it; without a code the code stays.
    ship.m_dwMoveKind = 3;
    ship.m_dwExtra = 0x07;
    ship.m_dwExtraPresent = 0;
    Notify(28, ship);
    EXPECT_EQ(c->m_values.nShipState, 3);
    EXPECT_FALSE(c->IsMoving());
    EXPECT_EQ(c->m_vPosition[2], 200.0f);
    EXPECT_EQ(c->m_values.nShipCode, 5);
    EXPECT_EQ(c->m_values.nShipBit, 0);
}

TEST_F(CharacterNoticesTest, SmallNoticesStoreTheirValues)
{
    const int own = core.GetMyCharacterId();
    CCoreCharacter* c = Ready(kOther);
    CCoreCharacter* me = Ready(own);
    me->SetSkillSlot(0, 5, 0x10);
    me->SetSkillSlot(1, 6, 0x20);
    me->SetSkillSlot(2, 7, 0x30);
    struct Case {
        const char* name;
        const char* hex;
        std::function<bool()> check;
    };
    const Case cases[] = {
        {"command execution", "65 0B 01 00 00 20 07", [&] { return c->m_values.byCommandExec == 7; }},
        {"ship trouble", "65 0D 01 00 00 20 09", [&] { return c->m_values.byShipTrouble == 9; }},
        {"user state", "65 11 01 00 00 20 04", [&] { return c->m_values.byUserState == 4; }},
        {"appeal text", "65 13 01 00 00 20 02 48 49", [&] { return c->m_values.strAppeal == CString(u"HI"); }},
        {"action code", "65 05 01 00 00 20 0C", [&] { return c->GetActionCode() == 12; }},
        {"display value", "65 26 01 00 00 20 21", [&] { return c->m_values.nDisplayValue == 0x21; }},
        {"sail emblem of the own ship", "65 20 06", [&] { return me->m_values.nSailEmblem == 6; }},
        {"flag of the own ship", "65 21 08", [&] { return me->m_values.nShipFlagId == 8; }},
        {"mark value", "65 1F 00 00 01 02", [&] { return me->m_values.nMark == 0x102; }},
        {"company value", "65 2D 00 05", [&] { return me->GetCompanyValue() == 5; }},
        {"trace target", "65 30 01 00 00 20", [&] { return me->m_values.nTraceTarget == kOther; }},
        {"fortune", "65 41 03 FE", [&] { return me->m_values.nFortune[0] == 3 && me->m_values.nFortune[1] == -2; }},
        // Bit 0 of the value of the first slot holding each skill named.
        {"skill attention", "65 24 03 00 05 00 07 00 05",
         [&] {
             const SCharaSkillSlot* s = me->m_values.skillSlot;
             return s[0].wValue == 0x11 && s[1].wValue == 0x20 && s[2].wValue == 0x31;
         }},
        {"npc emotion", "65 32 01 00 00 20 00 0D", [&] { return c->GetActionCode() == 13; }},
        {"out of sight", "65 25 01 01 00 00 20", [&] { return !c->HasStateFlag(CHARA_STATE_LOADED); }},
    };
    for (const Case& k : cases) {
        ASSERT_EQ(Receive(k.hex), 0) << k.name;
        EXPECT_TRUE(k.check()) << k.name;
    }
}

// The description of a battle the player only watches fills the one
// record of it: target, zone serial, area and both sides.
TEST_F(CharacterNoticesTest, TheOtherBattleNoticeFillsTheWatchedRecord)
{
    CNotifyOtherBattle notice;
    notice.m_dwBattleID = kOther;
    notice.m_dwValue = 9;
    notice.m_vPosition = D3DXVECTOR4(100.0f, 0.0f, -300.0f, 1.0f);
    notice.m_fX2 = 500.0f;
    notice.m_fZ2 = 40.0f;
    notice.m_arrSide[0].Add(kOther);
    notice.m_arrSide[1].Add(0x01000077);
    notice.m_arrSide[1].Add(0x01000078);
    Notify(71, notice);
    const CBattleTargetInfo& record = GetBattleTargetInfo();
    EXPECT_EQ(record.GetTargetId(), kOther);
    EXPECT_EQ(record.GetZoneSerial(), 9u);
    EXPECT_FLOAT_EQ(record.GetCentre()[2], -300.0f);
    EXPECT_FLOAT_EQ(record.GetRadius(), 500.0f);
    EXPECT_EQ(record.GetSide(1), (std::vector<LONG>{0x01000077, 0x01000078}));
    EXPECT_TRUE(record.Contains(kOther));
    EXPECT_FALSE(record.Contains(core.GetMyCharacterId()));
}

TEST_F(CharacterNoticesTest, TheWarpNoticeStartsTheWarp)
{
    core.GetMyCharacter()->SetId(0x01000001);
    // Not for the own character before it is ready.
    ASSERT_EQ(Receive("65 2F 01 00 00 01"), 0);
    EXPECT_FALSE(IsWarpActive());
    Ready(0x01000001);
    ASSERT_EQ(Receive("65 2F 01 00 00 01"), 0);
    EXPECT_TRUE(IsWarpActive());
    // The player is held while it lasts.
    EXPECT_TRUE(core.GetHost()->IsPlayerHeld());
    EndWarp();
    EXPECT_FALSE(core.GetHost()->IsPlayerHeld());
}

TEST_F(CharacterNoticesTest, FishingAndBlackoutQueueTheirAffairs)
{
    CCoreCharacter* c = Ready(kOther);
    // A catch of 2 of item 9: affair 264 with its three values.
    ASSERT_EQ(Receive("65 2C 01 00 00 20 00 00 00 09 02 01"), 0);
    // Nothing caught: 262; an item without a count: 263.
    ASSERT_EQ(Receive("65 2C 01 00 00 20 00 00 00 00 00 00"), 0);
    ASSERT_EQ(Receive("65 2C 01 00 00 20 00 00 00 09 00 00"), 0);
    // Another character's blackout: 257 without a block.
    ASSERT_EQ(Receive("65 28 01 00 00 20 00 00 00 01 00 00 00 02"), 0);
    const WORD codes[] = {264, 262, 263, 257};
    const DWORD lengths[] = {12, 0, 4, 0};
    ASSERT_EQ(affairs.GetCount(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(affairs.GetAt(i)->m_wCode, codes[i]);
        EXPECT_EQ(affairs.GetAt(i)->m_dwLength, lengths[i]);
    }
    // Fishing starts on land: the action code of the catch flag.
    ASSERT_EQ(Receive("65 2B 01 00 00 20 01"), 0);
    EXPECT_EQ(c->GetActionCode(), 22);
    // The player's own blackout covers the screen and queues 256 with both
    // values.
    const int own = core.GetMyCharacterId();
    ASSERT_NE(Ready(own), nullptr);
    EXPECT_FALSE(GetBlackoutControl().IsActive());
    char hex[64];
    std::snprintf(hex, sizeof hex, "65 28 %02X %02X %02X %02X 00 00 00 01 00 00 00 02", (own >> 24) & 0xFF,
                  (own >> 16) & 0xFF, (own >> 8) & 0xFF, own & 0xFF);
    ASSERT_EQ(Receive(hex), 0);
    EXPECT_TRUE(GetBlackoutControl().IsActive());
    ASSERT_EQ(affairs.GetCount(), 5);
    EXPECT_EQ(affairs.GetAt(4)->m_wCode, 256);
    EXPECT_EQ(affairs.GetAt(4)->m_dwLength, 8u);
    GetBlackoutControl().Stop();
}

TEST_F(CharacterNoticesTest, ServerTextsBecomeChatLines)
{
    // 1: a system line of display kind 7; 3: a server line with its speaker.
    ASSERT_EQ(Receive("65 01 03 41 42 43 07"), 0);
    ASSERT_EQ(Receive("65 03 01 00 00 20 02 4E 4D 02 48 49"), 0);
    ASSERT_EQ(affairs.GetCount(), 2);
    const CAffairStack::CAffair& system = *affairs.GetAt(0);
    EXPECT_EQ(system.m_wCode, AFFAIR_CHAT_LINE);
    EXPECT_EQ(LineText(system), CString(u"ABC"));
    CAffairReader head(system.m_pBlock.get(), system.m_dwLength);
    EXPECT_EQ(head.ReadLong(), 7);
    const CAffairStack::CAffair& server = *affairs.GetAt(1);
    EXPECT_EQ(LineText(server), CString(u"HI"));
    CAffairReader speaker(server.m_pBlock.get(), server.m_dwLength);
    EXPECT_EQ(speaker.ReadLong(), -1);
    EXPECT_EQ(speaker.ReadDWord(), DWORD(kOther));
}

TEST_F(CharacterNoticesTest, FieldChangeNoticeEmptiesTheLists)
{
    Ready(kOther);
    core.FindOrCreateFieldObject(500);
    ASSERT_EQ(Receive("65 09 00 00 00 2A 01"), 0);
    EXPECT_EQ(core.GetCharacterList().GetCount(), 0);
    EXPECT_EQ(core.FindFieldObject(500), nullptr);
    EXPECT_EQ(app.GetAreaRecord().dwAreaId, 42u);
}

}  // namespace
