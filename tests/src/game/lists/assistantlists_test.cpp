// The assistant's windows: the records they open with (recruits, the
// information updates whose absent parts stay zero, positions, the
// auto-sailing route and the licence) and the answers of the assistant's
// commands.
#include <array>
#include <cstring>

#include "dispatch_fixture.h"
#include "game/model/supplydata.h"
#include "game/model/tavern.h"
#include "net/protocol/notify_datalist.h"
#include "net/protocol/notify_ui.h"

namespace {

using namespace commandtest;

// Feeds the assistant records and command answers through the dispatcher and checks the data that
// reaches the windows. Window records are filled in the fixture's shared buffer, sent by kind
// number and read back with Opened under the window's id. Answers instead carry a pointer to a
// local struct and go to a window that is already kept open, or to none. Tests that send several
// records end the command and clear the buffer between them, so that no field of the last record
// is left in the next.
class AssistantListsTest : public DispatchTest {
protected:
    // Fills one assistant with values that can be told apart after conversion: byte 3 arrives as
    // m_dwValue and byte 9 as m_dwValue2. The name is copied without a length check, so it must
    // fit the text field.
    static void FillWire(SDataListAssistant& wire, DWORD id, const char* name)
    {
        wire.m_dw1 = id;
        wire.m_by2 = 3;
        std::strcpy(wire.m_text3.m_szText, name);
        // Five bytes are one more than a look word holds, which makes the packing run over into a
        // second word.
        wire.m_bytes4.m_bySize = 5;
        for (int i = 0; i < 5; ++i) wire.m_bytes4.m_by[i] = BYTE(0x10 + i);
        wire.m_array5.m_dwCount = 2;
        wire.m_array5.m_dwValue[0] = 700;
        wire.m_array5.m_dwValue[1] = 701;
        wire.m_by6 = 9;
    }
};

TEST_F(AssistantListsTest, TheLicenceAndTheRecruitsOpenTheirWindows)
{
    auto& licence = Record<SDataList83>();
    licence.m_by1 = 2;
    // All bits set must read as -1 in the signed value list. The leading byte takes index 0, so
    // the two numbers land at 1 and 2.
    licence.m_dw2[0] = 0xFFFFFFFF;
    licence.m_dw2[1] = 40;
    EXPECT_EQ(Dispatch(83), 1);
    const auto* info = Opened<CAutoCruiseInfo>(0);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->m_nValues[0], 2);
    EXPECT_EQ(info->m_nValues[1], -1);
    EXPECT_EQ(info->m_nValues[2], 40);
    // Each record in this test is looked up under window id 0, so the command of the last one is
    // ended before the next is sent.
    controller.EndCommand();

    // A count of 0: the byte after it is not taken, no assistant, and the
    // required value stays -1; the request value is taken.
    Clear();
    auto& none = Record<SDataList85>();
    none.m_dw1[0] = 11;
    // This 12 and the 5 below are set only to show up if they were taken: the checks expect -1 and
    // 0 in their places.
    none.m_dw1[1] = 12;
    none.m_by3 = 5;
    EXPECT_EQ(Dispatch(85), 1);
    const auto* empty = Opened<CAssistantList>(0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->m_dwCount, 0u);
    EXPECT_EQ(empty->m_dwValue, 0u);
    EXPECT_EQ(empty->m_dwTrailing[0], 11u);
    EXPECT_EQ(LONG(empty->m_dwTrailing[1]), -1);
    controller.EndCommand();

    Clear();
    auto& two = Record<SDataList85>();
    two.m_dw1[0] = 21;
    two.m_dw1[1] = 22;
    two.m_nCount = 2;
    two.m_by3 = 5;
    // The two escaped bytes are the UTF-8 form of U+00ED. The literal is split because the letter
    // a is also a hex digit and would otherwise be read as part of the escape.
    FillWire(two.m_entry4[0], 77,
             "Mar\xC3\xAD"
             "a");
    FillWire(two.m_entry4[1], 78, "Jo");
    EXPECT_EQ(Dispatch(85), 1);
    EXPECT_EQ(host.windows.back(), "CAssistantRecruitWindow");
    const auto* recruits = Opened<CAssistantList>(0);
    ASSERT_NE(recruits, nullptr);
    ASSERT_EQ(recruits->m_dwCount, 2u);
    EXPECT_EQ(recruits->m_dwValue, 5u);
    EXPECT_EQ(recruits->m_dwTrailing[0], 21u);
    EXPECT_EQ(recruits->m_dwTrailing[1], 22u);
    const CAssistantEntry& first = recruits->m_entry[0];
    EXPECT_EQ(first.m_nId, 77);
    EXPECT_EQ(first.m_strName, CString(u"Mar\u00EDa"));
    // Look bytes low first, four to a word; a fifth byte starts the second.
    EXPECT_EQ(first.m_dwLook[0], 0x13121110u);
    EXPECT_EQ(first.m_dwLook[1], 0x14u);
    EXPECT_EQ(first.m_dwLook[2], 0u);
    // The numbers start at word 4 even though the five bytes filled only two words: words 0 to 3
    // stay reserved for the bytes.
    EXPECT_EQ(first.m_dwLook[4], 700u);
    EXPECT_EQ(first.m_dwLook[5], 701u);
    EXPECT_EQ(first.m_dwLook[6], 0u);
    EXPECT_EQ(first.m_dwValue, 3u);
    EXPECT_EQ(first.m_dwValue2, 9u);
    EXPECT_EQ(recruits->m_entry[1].m_nId, 78);
    // A negative id marks an entry that was not filled, so a reader can tell it from an assistant
    // without looking at the count.
    EXPECT_LT(recruits->m_entry[2].m_nId, 0);
}

TEST_F(AssistantListsTest, InformationUpdatesKeepAbsentPartsZero)
{
    auto& record = Record<SDataList86>();
    // The record names the player's own character, which is what selects the title checked below.
    record.m_dw1 = kOwn;
    record.m_list2.m_byCount = 2;
    // Only the 16-bit value came for the first assistant.
    SDataList86::SUpdate& word = record.m_list2.m_items[0];
    word.m_byFlags = SDataList86::SUpdate::WORD3;
    // The top bit is set on purpose: the value must widen to 0xBEEF and not be sign-extended to
    // 0xFFFFBEEF.
    word.m_w3 = 0xBEEF;
    SDataList86::SUpdate& full = record.m_list2.m_items[1];
    full.m_byFlags = 0xFF;
    FillWire(full.m_entry1, 55, "Ed");
    full.m_by2 = 1;
    full.m_w3 = 2;
    // Each part flattens to three values, so part 2 starts at 2 * 3 = 6: the 7 goes to index 6 and
    // the 9 to index 8.
    full.m_part4[2] = {7, {8, 9}};
    // The groups of one, three, four and one become a single row of nine columns in table row 14.
    full.m_skill5[14] = {300, {1, 2, 3}, {4, 5, 6, 7}, 8};
    full.m_by6[5] = 66;
    full.m_by7 = 70;
    full.m_w8 = 800;
    EXPECT_EQ(Dispatch(86), 1);
    // The player's own assistants: title 2908.
    EXPECT_TRUE(host.Called("title 100,2908"));
    const auto* info = Opened<CAssistantInfoData>(30116);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->m_dwValue, kOwn);
    ASSERT_EQ(info->m_dwCount, 2u);
    const CAssistantDetail& partial = info->m_assistants[0];
    // The wire's entry is all zero here, yet the id is negative: an absent entry keeps its
    // unfilled state and is not read as id 0.
    EXPECT_LT(partial.m_entry.m_nId, 0);
    EXPECT_TRUE(partial.m_entry.m_strName.IsEmpty());
    EXPECT_EQ(partial.m_dwValue, 0xBEEFu);
    EXPECT_EQ(partial.m_byValue[0], 0);
    EXPECT_EQ(partial.m_dwTable[0][0], 0u);
    const CAssistantDetail& whole = info->m_assistants[1];
    EXPECT_EQ(whole.m_entry.m_nId, 55);
    EXPECT_EQ(whole.m_entry.m_strName, CString(u"Ed"));
    EXPECT_EQ(whole.m_byValue[0], 1);
    EXPECT_EQ(whole.m_dwValue, 2u);
    EXPECT_EQ(whole.m_dwValues[6], 7u);
    EXPECT_EQ(whole.m_dwValues[8], 9u);
    const DWORD row[9] = {300, 1, 2, 3, 4, 5, 6, 7, 8};
    for (int k = 0; k < 9; ++k) EXPECT_EQ(whole.m_dwTable[14][k], row[k]) << k;
    EXPECT_EQ(whole.m_byTail[5], 66);
    EXPECT_EQ(whole.m_byValue[1], 70);
    EXPECT_EQ(whole.m_dwTail[0], 800u);
    // Both placed in their slots, with the flags of what came as the mask.
    EXPECT_EQ(whole.GetMask(), 0xFF);
    EXPECT_EQ(partial.GetMask(), SDataList86::SUpdate::WORD3);
    EXPECT_EQ(info->CountOccupied(), 2);
}

TEST_F(AssistantListsTest, PositionsAndTheAutosailRoute)
{
    auto& positions = Record<SDataList87>();
    positions.m_list1.m_byCount = 1;
    SDataList87::SEntry& entry = positions.m_list1.m_items[0];
    entry.m_dw1 = 91;
    entry.m_by2 = 4;
    std::strcpy(entry.m_text3.m_szText, "Lu");
    entry.m_by4 = 12;
    // The groups of 1, 4, 3 and 6 numbers make 14 columns. Apart from the leading 500, each number
    // equals its column, so a shifted column shows at once in the loop below.
    entry.m_skill5[3] = {500, {1, 2, 3, 4}, {5, 6, 7}, {8, 9, 10, 11, 12, 13}};
    entry.m_by6[0] = 99;
    EXPECT_EQ(Dispatch(87), 1);
    const auto* built = Opened<CAssistantPositionData>(0);
    ASSERT_NE(built, nullptr);
    ASSERT_EQ(built->m_dwCount, 1u);
    EXPECT_TRUE(built->IsOccupied(0));
    EXPECT_EQ(built->CountAssistants(), 1);
    const CAssistantSkills& skills = built->m_assistants[0];
    EXPECT_EQ(skills.m_nId, 91);
    EXPECT_EQ(skills.m_byValue, 4);
    EXPECT_EQ(skills.m_strName, CString(u"Lu"));
    EXPECT_EQ(skills.m_dwValue2, 12u);
    for (int k = 0; k < 14; ++k) EXPECT_EQ(skills.m_dwTable[3][k], k == 0 ? 500u : DWORD(k)) << k;
    EXPECT_EQ(skills.m_byTail[0], 99);
    EXPECT_LT(built->m_assistants[1].m_nId, 0);
    controller.EndCommand();

    Clear();
    auto& sail = Record<SDataList89>();
    sail.m_by1 = 1;
    sail.m_w2 = 2;
    std::strcpy(sail.m_text3.m_szText, "Wind");
    sail.m_w4 = 3;
    sail.m_by5[0] = 4;
    // The third byte is the ship's type, while the first goes with the name as its second value.
    sail.m_by5[2] = 6;
    sail.m_w6 = 1200;
    // Word i holds 20 + i, so each ship value tells which word it came from: 23 is word 3, 24 is
    // word 4 and 25 is word 5.
    for (int i = 0; i < 6; ++i) sail.m_w7[i] = WORD(20 + i);
    sail.m_by8 = 33;
    sail.m_list9.m_byCount = 2;
    // Item 0 keeps its point count of 0, so this second item becomes route 0 in the result.
    sail.m_list9.m_items[1].m_w1 = 9;
    sail.m_list9.m_items[1].m_list2.m_byCount = 2;
    // The first byte, 5, is the point's id. The second, 6, arrives as a flag of 1. Point 0 of this
    // route stays zero but still counts, which gives two points.
    sail.m_list9.m_items[1].m_list2.m_items[1] = {{5, 6}, 0x0102, 0x0A0B0C0D};
    EXPECT_EQ(Dispatch(89), 1);
    EXPECT_EQ(host.windows.back(), "CAssistantAutosailWindow");
    const auto* data = Opened<CAssistantAutosailData>(0);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->m_dwValue1, 1u);
    EXPECT_EQ(data->m_dwValue2, 2u);
    EXPECT_EQ(data->m_strName, CString(u"Wind"));
    EXPECT_EQ(data->m_dwNameValue[0], 3u);
    EXPECT_EQ(data->m_dwNameValue[1], 4u);
    EXPECT_EQ(data->m_ship.GetShipId(), 1200u);
    EXPECT_EQ(data->m_ship.GetShipType(), 6);
    EXPECT_EQ(data->m_ship.GetPerformance1Base(), 20);
    EXPECT_EQ(data->m_ship.GetPerformance2Extra(), 23);
    EXPECT_EQ(data->m_ship.GetMaxSailors(), 24);
    EXPECT_EQ(data->m_ship.GetRequiredSailors(), 25);
    EXPECT_EQ(data->m_ship.GetSailors(), 33);
    // The first route has no points: left out.
    ASSERT_EQ(data->GetRouteCount(), 1);
    const CAssistantRoute* route = data->GetRoute(0);
    EXPECT_EQ(route->m_nValue, 9);
    ASSERT_EQ(route->m_nCount, 2);
    const CAssistantRoutePoint* stop = route->GetPoint(1);
    EXPECT_EQ(stop->m_nId, 5);
    EXPECT_EQ(stop->m_nFlag, 1);
    EXPECT_EQ(stop->m_nValueA, 0x0102);
    EXPECT_EQ(stop->m_nValueB, 0x0A0B0C0D);
}

TEST_F(AssistantListsTest, HireAndDismissAnswersKeepTheMenuFlag)
{
    struct Case {
        int code;
        const char* windowClass;
        BOOL flagKept;
    };
    const Case cases[] = {
        {90, "CAssistantInfoWindow", TRUE},
        {91, "CAssistantInfoWindow", FALSE},
        {92, "CChangeAssistantEquipWindow", FALSE},
        {93, "CAssistantInfoWindow", TRUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Reset for each case, so that a flag kept by code 90 cannot pass for one kept by code 91.
        core.GetMyCharacter()->m_byMenuFlag = 0;
        SUISubmit90 answer{1234, 0x05};
        // Without the window the command stays.
        controller.BeginCommand({DWORD(0), kSailor}, 100, 100, 2908);
        ASSERT_TRUE(controller.IsCommandActive());
        dispatch.DispatchValueAnswer(Answer(c.code, &answer));
        EXPECT_TRUE(controller.IsCommandActive());
        // Checked before any window is there: codes 90 and 93 store the flag even when no window
        // takes the answer.
        EXPECT_EQ(core.GetMyCharacter()->m_byMenuFlag, c.flagKept ? 0x05 : 0);
        // With it the command ends.
        Keep(c.windowClass, 30116);
        dispatch.DispatchValueAnswer(Answer(c.code, &answer));
        EXPECT_FALSE(controller.IsCommandActive());
        EXPECT_EQ(controller.FindWindow(30116), nullptr);
    }
}

TEST_F(AssistantListsTest, NameAndValuesAnswersReachTheInfoWindow)
{
    KeepingWindow* window = Keep("CAssistantInfoWindow", 30116);
    std::vector<LONG> values;
    CString name;
    std::array<BYTE, 6> bytes{};
    std::array<SAssistantSkillPair, 15> pairs{};
    // The number of records tells the answers apart: one is the name, two are the bytes and the
    // skill pairs. The serial is put in front of the values so that one comparison covers both.
    window->onAnswer = [&](const SCommandWindowAnswer& a) {
        values = a.values;
        values.insert(values.begin(), a.serial);
        if (a.records.size() == 1) name = Delivered<CString>(a, 0);
        if (a.records.size() == 2) {
            bytes = Delivered<std::array<BYTE, 6>>(a, 0);
            pairs = Delivered<std::array<SAssistantSkillPair, 15>>(a, 1);
        }
    };
    SUISubmit94 named{};
    named.m_dw1 = 42;
    named.m_n2 = 3;
    std::strcpy(named.m_text3.m_szText, "Rui");
    EXPECT_EQ(dispatch.DispatchValueAnswer(Answer(94, &named)), 1);
    // 9 is the answer's serial. The count comes before the id, the reverse of their order in the
    // struct.
    EXPECT_EQ(values, (std::vector<LONG>{9, 3, 42}));
    EXPECT_EQ(name, CString(u"Rui"));

    // A negative count: the text is not taken.
    named.m_n2 = -1;
    EXPECT_EQ(dispatch.DispatchValueAnswer(Answer(94, &named)), 1);
    EXPECT_EQ(values, (std::vector<LONG>{9, -1, 42}));
    EXPECT_TRUE(name.IsEmpty());

    SUISubmit95 skills{};
    skills.m_dw1 = 8;
    skills.m_by2 = 2;
    skills.m_by3[5] = 60;
    // The last of the 15 pairs is used, so a copy that stops early would leave zeros here.
    skills.m_pair4[14] = {1400, 14};
    EXPECT_EQ(dispatch.DispatchValueAnswer(Answer(95, &skills)), 1);
    EXPECT_EQ(values, (std::vector<LONG>{9, 8, 2}));
    EXPECT_EQ(bytes[5], 60);
    EXPECT_EQ(pairs[14].wSkill, 1400);
    EXPECT_EQ(pairs[14].byValue, 14);
}

}  // namespace
