// The application's category-10 handler: the skill answers, decoded from
// the server's bytes by the game socket, fill the skill panel's holders and
// the own character's first gauge; the game core's reset empties them.
#include <gtest/gtest.h>

#include <string>

#include "app/ryonlineapp.h"
#include "data/clientflags.h"
#include "game/affairs/affairstack.h"
#include "net/protocol/notify_chara.h"
#include "net/tern/tern_log.h"
#include "recording_affair_outlets.h"
#include "test_support.h"

namespace {

using testsupport::Bytes;
using testsupport::Hex;

// Googletest builds a new fixture for each test, so every case starts with its own application.
// Messages go straight to the socket's handler without a connection.
class CharacterRepliesTest : public testing::Test {
protected:
    CRyOnlineApp app;

    int Receive(const Bytes& message) { return app.GetSocket()->OnGameMessage(message.data(), int(message.size())); }
};

TEST_F(CharacterRepliesTest, SkillAnswersFillTheHoldersUntilTheCoreResets)
{
    // Skills: values 1 and 2, entries (-1: 1, 2, -3) and (5: 3, 4, 2).
    ASSERT_EQ(Receive(Hex("0A 2F 12 34 00 01 00 10 08 02 FF FF 01 02 FD 00 05 03 04 02")), 0);
    // References into the application's own holders: the same objects are read again after the
    // reset, which has to empty them in place.
    SSkillInfoHolder& skills = app.GetSkillHolders().skills;
    EXPECT_EQ(skills.GetState(), CSkillRequestState::RECEIVED);
    ASSERT_EQ(skills.GetCount(), 2);
    ASSERT_NE(skills.Find(5), nullptr);
    // In the second entry, 00 05 is the id and 03 04 02 are its values: dwValue1 is the middle one
    // and dwDisabled the last.
    EXPECT_EQ(skills.Find(5)->dwValue1, 4u);
    EXPECT_EQ(skills.Find(5)->dwDisabled, 2u);
    const CCoreCharacter* own = app.GetGameCore().GetMyCharacter();
    EXPECT_EQ(own->m_gauge[0].nCurrent, 1);
    EXPECT_EQ(own->m_gauge[0].nMaximum, 2);

    // Slots: values 7 and 9; slot 0 an item (id 0x11223344).
    Bytes slots = Hex("0A 33 12 34 00 01 00 07 00 09 01 00 00 00 00 00 00 00 11 22 33 44 00 05 00 03 00 00 00 00");
    // The hex spells out only the first 12-byte entry. Seven zero entries are appended here, 84
    // bytes, to make up the eight slots the holder must report.
    slots.resize(slots.size() + 7 * 12, 0);
    ASSERT_EQ(Receive(slots), 0);
    SSkillSlotHolder& holder = app.GetSkillHolders().slots;
    ASSERT_EQ(holder.GetCount(), 8);
    EXPECT_TRUE(holder.IsItemSlot(0));
    EXPECT_EQ(holder.GetAt(0)->m_dwID, 0x11223344u);
    // The slot answer writes the same gauge as the skill answer, so 7 and 9 replace the earlier 1
    // and 2.
    EXPECT_EQ(own->m_gauge[0].nCurrent, 7);
    EXPECT_EQ(own->m_gauge[0].nMaximum, 9);

    app.GetGameCore().Reset();
    EXPECT_EQ(skills.GetCount(), 0);
    EXPECT_EQ(holder.GetCount(), 0);
}

// Both ids lie above 0xFFFFFF, which decides the slot that the base value is stored in.
constexpr int kOwn = 0x01000010;
constexpr int kOther = 0x01000020;

class CharacterDetailsTest : public CharacterRepliesTest {
protected:
    CGameCore& core = app.GetGameCore();
    // Only the id is set; the own character is not yet in the core's list. Cases that need it
    // there call FindOrCreateCharacter first.
    void SetUp() override { core.GetMyCharacter()->SetId(kOwn); }
    // Hides the inherited version that takes bytes, hence the qualified call to it.
    int Receive(const std::string& hex) { return CharacterRepliesTest::Receive(Hex(hex)); }
};

// A detail passes from needed to requested to loaded, and the answer is taken only while it is
// requested. The failing and the succeeding step send the same bytes, so the request mark alone
// makes the difference.
TEST_F(CharacterDetailsTest, BaseInformationNamesOrRemarks)
{
    // An unknown other id: nothing to remove, nothing shown.
    ASSERT_EQ(Receive("0A 29 00 01 00 01 01 00 00 30 00 00 00 05 01 41 42 07 03"), 0);
    EXPECT_EQ(core.GetCharacterList().GetCount(), 0);
    EXPECT_EQ(GetAffairStack().GetCount(), 0);
    // The own id not in the list: its base information is needed again.
    ASSERT_EQ(Receive("0A 29 00 01 00 01 01 00 00 10 00 00 00 05 01 41 42 07 03"), 0);
    EXPECT_TRUE(core.GetMyCharacter()->IsDetailNeeded(1));

    // Needed but not asked for yet: the answer is ignored.
    CCoreCharacter* own = core.FindOrCreateCharacter(kOwn);
    ASSERT_EQ(Receive("0A 29 00 01 00 01 01 00 00 10 00 00 00 05 04 4A 6F 61 6F 42 07 03"), 0);
    EXPECT_TRUE(own->GetName().IsEmpty());
    EXPECT_FALSE(own->IsActive());
    // Requested: name, form flag, kind byte; the detail loaded.
    own->MarkDetailRequested(1);
    // After the id come the value 5, the text length 4 with "Joao", then 42 07 for form flag 1,
    // base code 2 and base number 7, and last the kind byte 3.
    ASSERT_EQ(Receive("0A 29 00 01 00 01 01 00 00 10 00 00 00 05 04 4A 6F 61 6F 42 07 03"), 0);
    EXPECT_EQ(own->GetName(), CString(u"Joao"));
    EXPECT_EQ(own->GetFormFlag(), 1);
    EXPECT_EQ(own->m_values.byBaseCode, 2);
    EXPECT_EQ(own->m_values.wBaseNumber, 7);
    EXPECT_EQ(own->GetKindByte(), 3);
    // Ids above 0xFFFFFF keep the value in the second slot.
    EXPECT_EQ(own->m_values.dwBaseValue[1], 5u);
    EXPECT_TRUE(own->IsActive());
    EXPECT_FALSE(own->IsDetailNeeded(1));
    EXPECT_EQ(app.GetChatCommandHost().GetOwnName(), CString(u"Joao"));
}

// The bytes after the serial are a signed 16-bit result, high byte first: FB FF is -1025 and FF FF
// is -1. The id of the character concerned follows it.
TEST_F(CharacterDetailsTest, FailedActionKeepsOrRemoves)
{
    CCoreCharacter* other = core.FindOrCreateCharacter(kOther);
    // -1025: kept, its action needed again.
    ASSERT_EQ(Receive("0A 2A 00 01 FB FF 01 00 00 20"), 0);
    ASSERT_EQ(core.FindCharacter(kOther), other);
    EXPECT_TRUE(other->IsDetailNeeded(2));
    // Any other failure removes it.
    ASSERT_EQ(Receive("0A 2A 00 01 FF FF 01 00 00 20"), 0);
    EXPECT_EQ(core.FindCharacter(kOther), nullptr);
    // A failed status answer only re-marks.
    CCoreCharacter* again = core.FindOrCreateCharacter(kOther);
    ASSERT_EQ(Receive("0A 2D 00 01 FF FF 01 00 00 20"), 0);
    ASSERT_EQ(core.FindCharacter(kOther), again);
    // Sub-code 0x2D is 45 and belongs to detail 5. The details in these cases equal the sub-code
    // less 40, from 41 for the base information to 46 for the sea status.
    EXPECT_TRUE(again->IsDetailNeeded(5));
}

TEST_F(CharacterDetailsTest, LandStatusStoresTheFirstGaugeAsSent)
{
    CCoreCharacter* other = core.FindOrCreateCharacter(kOther);
    // Marked by hand, because no client has sent the request here.
    other->MarkDetailRequested(5);
    CCharaStatusNotifyObj status;
    status.m_nCharaID = kOther;
    status.m_dwStatus1 = 77;
    status.m_dwStatus2 = 3;
    status.m_nGauge5 = 120;
    status.m_nGauge6 = 100;
    status.m_wCounter[4] = 90;
    status.m_wCounter[5] = 60;
    status.m_dwValue7 = 0x01000099;
    app.DispatchServerEvent(SGameNotice{CVESKOnlineGameBaseSocket::EVENT_GAME_OK, 10, 45, 1, &status});
    // The first gauge keeps 120 although its maximum is 100, while the second is limited: 90 sent
    // against a maximum of 60 is stored as 60.
    EXPECT_EQ(other->m_gauge[0].nCurrent, 120);
    EXPECT_EQ(other->m_gauge[0].nMaximum, 100);
    EXPECT_EQ(other->m_gauge[1].nCurrent, 60);
    EXPECT_EQ(other->m_gauge[1].nMaximum, 60);
    EXPECT_EQ(other->m_values.nStatus[0], 77);
    EXPECT_EQ(other->m_values.nTraceTarget, 0x01000099);
    // Status times arrive in seconds and are kept in milliseconds, so 3 becomes 3000.
    EXPECT_EQ(other->m_values.dwStatusTime[0], 3000u);
    EXPECT_TRUE(other->KeepsStatus());
    EXPECT_FALSE(other->IsDetailNeeded(5));
}

// Multiplying by 1000 must saturate, not wrap. In 32 bits, 0xFFFFFFFF seconds would wrap to
// 4294966296, a plausible but wrong time. 4294967 seconds give 4294967000, which still fits below
// 4294967295; one second more would not.
TEST_F(CharacterDetailsTest, StatusTimesBeyondTheMillisecondRangeHoldTheLongest)
{
    CCoreCharacter* other = core.FindOrCreateCharacter(kOther);
    other->MarkDetailRequested(5);
    CCharaStatusNotifyObj status;
    status.m_nCharaID = kOther;
    status.m_dwStatus2 = 0xFFFFFFFFu;
    status.m_dwStatus3 = 4294967u;  // the last whole second that fits
    app.DispatchServerEvent(SGameNotice{CVESKOnlineGameBaseSocket::EVENT_GAME_OK, 10, 45, 1, &status});
    EXPECT_EQ(other->m_values.dwStatusTime[0], 0xFFFFFFFFu);
    EXPECT_EQ(other->m_values.dwStatusTime[1], 4294967000u);
}

TEST_F(CharacterDetailsTest, ExitAnswerMessages)
{
    // -2502 and -2117 show nothing; -1031 a line.
    ASSERT_EQ(Receive("0A 62 00 01 F6 3A"), 0);
    EXPECT_EQ(GetAffairStack().GetCount(), 0);
    ASSERT_EQ(Receive("0A 62 00 01 FB F9"), 0);
    // Exactly one line, since the first answer queued nothing. FB F9 is -1031.
    EXPECT_EQ(GetAffairStack().GetCount(), 1);
    // Done: the own character idles on land.
    ASSERT_EQ(Receive("0A 62 00 01 00 01"), 0);
    // A count of 1 also shows that the two failed answers before did not make the character idle.
    EXPECT_EQ(core.GetMyCharacter()->m_nLandIdles, 1);
}

// The cases run in order against one manager, and results carry over from one to the next. The
// state tells which request was answered and how; the value is what the manager still holds
// afterwards.
TEST_F(CharacterDetailsTest, CharacterAnswersReachTheMakingManager)
{
    struct Case {
        const char* hex;
        int state;
        LONG code;
        LONG value;
    };
    // The first answer carries 9 but fails, so the value stays 0. The second succeeds and stores
    // 9, and no later answer changes it, not even the one that ends in four zero bytes.
    const Case cases[] = {
        {"0A 01 00 01 FF FE 00 00 00 09", 7, -2, 0},
        {"0A 01 00 01 00 01 00 00 00 09", 8, 0, 9},
        {"0A 03 00 01 FF FD 00 00 00 00", 1, -3, 9},
        {"0A 03 00 01 00 01 00 00 00 00", 2, 0, 9},
        {"0A 04 00 01 FF FC", 10, -4, 9},
        {"0A 04 00 01 00 01", 11, 0, 9},
        {"0A 05 00 01 FF FB", 4, -5, 9},
        // A block that is no making data is a failed answer.
        {"0A 05 00 01 00 01 03 61 62 63", 4, 0, 9},
        {"0A 02 00 01 FF FA", 13, -6, 9},
    };
    CClientFlags& settings = app.GetDataContext().GetClientFlags();
    // Values other than the defaults, so that a failed answer touching the settings or keys would
    // be noticed.
    settings.SetFlags(0x77);
    app.GetFunctionKeys().Set(3, 5);
    CCharaMakeManager& manager = app.GetCharaMakeManager();
    EXPECT_EQ(&GetCharaMakeManager(), &manager);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hex);
        ASSERT_EQ(Receive(c.hex), 0);
        EXPECT_EQ(manager.GetRequestState(), c.state);
        // The failed states 1, 4, 7, 10 and 13 all leave remainder 1, the done states 2, 8 and 11
        // remainder 2. The code is therefore compared only after a failure.
        if (c.state % 3 == 1) {
            EXPECT_EQ(manager.GetResultCode(), c.code);
        }
        EXPECT_EQ(manager.GetResultValue(), c.value);
    }
    // The only successful 0A 05 answer had an unusable block, so nothing may have been kept from
    // it.
    EXPECT_FALSE(manager.HasMakingData());
    // The failed enter-game answer left the settings and keys alone.
    EXPECT_EQ(settings.GetFlags(), 0x77u);
    EXPECT_EQ(app.GetFunctionKeys().Get(3), 5);

    // Done: settings, keys and load flags from the answer, then 14.
    CLoadNotifyObj load;
    load.m_nResult = 1;
    load.m_arrValues.Add(40);
    load.m_dwOptionFlags = 0x55;
    load.m_byBlock[3] = 9;
    // Bit 17 of word 9 is bit 9 * 32 + 17 = 305. Load flags wrap at 300, so flag 5 is the one
    // expected below.
    load.m_dwExtra[9] = 0x00020000;
    app.DispatchServerEvent(SGameNotice{CVESKOnlineGameBaseSocket::EVENT_GAME_OK, 10, 2, 1, &load});
    EXPECT_EQ(manager.GetRequestState(), 14);
    EXPECT_EQ(settings.GetFlags(), 0x55u);
    EXPECT_EQ(settings.GetRangeValue(0), 40u);
    EXPECT_EQ(app.GetFunctionKeys().Get(3), 9);
    EXPECT_TRUE(app.GetLoadFlags().IsSet(5));
    // The game core's reset empties the keys.
    core.Reset();
    EXPECT_EQ(app.GetFunctionKeys().Get(3), 0);
}

TEST_F(CharacterDetailsTest, SeaStatusStoresEveryFieldAndTheWeatherAffair)
{
    CCoreCharacter* own = core.FindOrCreateCharacter(kOwn);
    own->MarkDetailRequested(6);
    CCharaStatusNotifyObj status;
    status.m_nCharaID = kOwn;
    status.m_wCounter[2] = 8;
    status.m_wCounter[4] = 90;
    status.m_wCounter[5] = 60;
    // Here and for the counter below, the number sent equals the index of the status field that
    // must receive it, so a value in the wrong field stands out.
    status.m_byState2 = 15;
    status.m_dwPackedState = 0x4000;
    status.m_wCounter7 = 18;
    status.m_dwValue6 = 66;
    status.m_dwFieldC = 2;
    status.m_dwFieldD = 3;
    status.m_dwFieldE = 1;
    // One value carries two: 0x85 splits into the ship code 5 and the top bit of the byte, stored
    // as ship bit 1.
    status.m_dwExtra = 0x85;
    status.m_vDirection2 = D3DXVECTOR4(0.0f, 0.0f, 1.0f, 0.0f);
    app.DispatchServerEvent(SGameNotice{CVESKOnlineGameBaseSocket::EVENT_GAME_OK, 10, 46, 1, &status});
    EXPECT_EQ(own->m_values.nStatus[7], 8);
    // Limited to its maximum as in the land status: 90 against 60.
    EXPECT_EQ(own->m_gauge[1].nCurrent, 60);
    EXPECT_EQ(own->m_values.nStatus[15], 15);
    EXPECT_EQ(own->m_values.nStatus[18], 18);
    EXPECT_EQ(own->m_values.vStatusBlock[1][2], 1.0f);
    EXPECT_EQ(own->m_values.nMark, 66);
    EXPECT_EQ(own->m_values.nSailEmblem, 2);
    EXPECT_EQ(own->m_values.nShipFlagId, 3);
    EXPECT_EQ(own->m_values.nShipCount, 1);
    EXPECT_EQ(own->m_values.nShipCode, 5);
    EXPECT_EQ(own->m_values.nShipBit, 1);
    EXPECT_TRUE(own->HasStateFlag(CHARA_STATE_SEA_STATUS));
    // Weather condition 4: affair 252 for the own character.
    EXPECT_EQ(own->GetWeatherCondition(), 4);
    // The count also shows that the status queues nothing besides the weather affair.
    ASSERT_EQ(GetAffairStack().GetCount(), 1);
    EXPECT_EQ(GetAffairStack().GetAt(0)->m_wCode, AFFAIR_WEATHER_ENTER_4);
}

TEST_F(CharacterDetailsTest, OutlinesGiveLookShipOrPlace)
{
    CCoreCharacter* other = core.FindOrCreateCharacter(kOther);
    // The look and the ship are separate details, 3 and 4, so each needs its own request mark.
    other->MarkDetailRequested(3);
    other->MarkDetailRequested(4);
    CCharaOutlineNotifyObj look;
    look.m_nCharaID = kOther;
    look.m_appearance.m_entry[1].wNumber = 1005;
    look.m_parts[5].wNumber = 77;
    app.DispatchServerEvent(SGameNotice{CVESKOnlineGameBaseSocket::EVENT_GAME_OK, 10, 43, 1, &look});
    EXPECT_EQ(other->m_values.body[1].wNumber, 1005);
    EXPECT_EQ(other->m_values.worn[5].wNumber, 77);
    // Each outline sets its own flag: the look puts the character on land, the ship outline below
    // marks it as at sea.
    EXPECT_TRUE(other->HasStateFlag(CHARA_STATE_ON_LAND));
    EXPECT_FALSE(other->IsDetailNeeded(3));

    CCharaOutlineNotifyObj ship;
    ship.m_nCharaID = kOther;
    ship.m_byOutlineKind = 1;
    ship.m_byShip[7] = 0xAB;
    ship.m_nItemID2 = 123;
    ship.m_wShipValue = 9;
    app.DispatchServerEvent(SGameNotice{CVESKOnlineGameBaseSocket::EVENT_GAME_OK, 10, 44, 1, &ship});
    EXPECT_EQ(other->m_values.byShipLook[7], 0xAB);
    EXPECT_EQ(other->m_values.nShipItem[1], 123);
    EXPECT_EQ(other->m_values.wShipValue, 9);
    EXPECT_TRUE(other->HasStateFlag(CHARA_STATE_AT_SEA));

    // A failed outline only re-marks; an outline for an unknown other id
    // removes nothing.
    ASSERT_EQ(Receive("0A 2B 00 01 FF FF 01 00 00 20"), 0);
    EXPECT_TRUE(other->IsDetailNeeded(3));
    // The same object is sent again under an id the core does not know. The count must stay at 1,
    // so the answer neither adds that character nor removes the known one.
    ship.m_nCharaID = 0x01000077;
    app.DispatchServerEvent(SGameNotice{CVESKOnlineGameBaseSocket::EVENT_GAME_OK, 10, 44, 1, &ship});
    EXPECT_EQ(core.GetCharacterList().GetCount(), 1);
}

TEST_F(CharacterDetailsTest, AppealCommentAndSeaCanvasAnswers)
{
    CCoreCharacter* other = core.FindOrCreateCharacter(kOther);
    // Two separate bits are set, so the steps can be told apart: a comment with text clears 0x80
    // and leaves 0x01, and the empty one then clears 0x01 as well.
    other->m_values.byAppealFlags = 0x81;
    ASSERT_EQ(Receive("0A 34 00 01 00 01 01 00 00 20 02 48 49"), 0);
    EXPECT_EQ(other->m_values.strComment, CString(u"HI"));
    EXPECT_EQ(other->m_values.byAppealFlags, 0x01);
    // An empty comment clears the appeal.
    ASSERT_EQ(Receive("0A 34 00 01 00 01 01 00 00 20 00"), 0);
    EXPECT_EQ(other->m_values.byAppealFlags, 0x00);

    // The sea canvas: command 1 with the serial.
    affairtest::RecordingOutlets cues;
    // The recorder is a local, while the application belongs to the fixture and outlives the test
    // body. It is taken out again right after the message, so that the stack keeps no pointer to a
    // destroyed object.
    app.GetAffairStack().SetCues(&cues);
    ASSERT_EQ(Receive("0A 18 00 07 00 01 05"), 0);
    app.GetAffairStack().SetCues(nullptr);
    // HUD part 3, command 1, the serial 7 and the answer's value.
    ASSERT_EQ(cues.calls.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The rest of the recorded call is not compared, but is printed on failure.
    EXPECT_EQ(cues.calls[0].rfind("hud 3 1 7 ", 0), 0u) << cues.calls[0];
}

}  // namespace

namespace {

// The name is set directly, with neither an id nor a server answer. Both hosts must read it from
// the own character.
TEST(OwnCharacterHosts, AnswerTheOwnName)
{
    CRyOnlineApp app;
    CCoreCharacter* own = app.GetGameCore().GetMyCharacter();
    own->SetName(u"Joao");
    EXPECT_EQ(app.GetChatCommandHost().GetOwnName(), CString(u"Joao"));
    ASSERT_NE(app.GetFrameGameServices(), nullptr);
    EXPECT_EQ(app.GetFrameGameServices()->GetPlayerName(), CString(u"Joao"));
    // The opposite direction: the host writes, and the change must land on the same character
    // object.
    app.GetChatCommandHost().SetOwnActionCode(12);
    EXPECT_EQ(own->GetActionCode(), 12);
}

}  // namespace
