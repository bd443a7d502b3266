// The company, trading-house, character information and hair colour
// records: the houses sorted by town with the purchase rule, the money,
// the signed company values, the character's values, the colours from their
// bytes, and the company care window deciding on its answers.
#include <cstring>

#include "../commands/command_fixture.h"
#include "game/lists/datalistdispatch.h"
#include "game/model/charainfo.h"
#include "game/model/mirroredlists.h"
#include "net/protocol/notify_base.h"
#include "net/protocol/notify_datalist.h"
#include "net/protocol/notify_ui.h"
#include "least_command_window.h"

namespace {

using namespace commandtest;

// Drives company, character and hair records through the list dispatcher, and the answers of the
// company care commands after them. Window records are built in a zeroed buffer and checked in the
// opened window's init data, and also on the character where the record writes to it. Answers take
// a second path: they carry a result and an optional pointer, and reach the care window, which
// decides whether a further window opens. Those tests must begin the care command and open its
// window before they dispatch.
class CompanyListsTest : public CommandControllerTest {
protected:
    CDataListDispatch dispatch{controller, &core};
    // The record structs are laid over this memory, so it is built from elements of the strictest
    // alignment. Zeroed in SetUp, it gives unset counts and texts as empty.
    std::vector<std::max_align_t> buffer = std::vector<std::max_align_t>(1 << 12);

    void SetUp() override
    {
        CommandControllerTest::SetUp();
        host.windowsCreated = TRUE;
        std::memset(buffer.data(), 0, buffer.size() * sizeof(std::max_align_t));
    }
    // Only the address of the buffer is passed, so a test may change a field and dispatch again
    // without filling the whole record anew.
    CUINotifyObj WindowRecord(int type)
    {
        CUINotifyObj notice;
        notice.m_wListKind = WORD(type);
        notice.m_nValueB = LONG(kSailor);
        notice.m_pRecord = buffer.data();
        return notice;
    }
    // The data pointer is stored as it is, so the object behind it must live until the dispatch
    // returns. The result is narrowed to 16 bits with its sign, which lets a failure such as -5
    // through.
    static CUIRecvObj Answer(int code, int result, const void* data = nullptr)
    {
        CUIRecvObj answer;
        answer.m_nSerial = 6;
        answer.m_nResult = SHORT(result);
        answer.m_nValue = code;
        answer.m_pData = static_cast<const BYTE*>(data);
        return answer;
    }
    template <class T>
    const T* RecordOf(int windowId)
    {
        // A wrong window class and a wrong record type both end in null here instead of an
        // exception, so T must be exactly the type that the window was opened with.
        auto* window = dynamic_cast<CLeastCommandWindow*>(controller.FindWindow(windowId));
        return window ? std::any_cast<T>(&window->GetInit().record) : nullptr;
    }
};

TEST_F(CompanyListsTest, HousesAreSortedAndPricedAgainstTheCompany)
{
    auto* record = reinterpret_cast<SDataList46*>(buffer.data());
    record->m_dw1[0] = 1000;  // money
    record->m_dw1[1] = 50;    // the company's second value
    record->m_by5[0] = 3;     // grade
    std::strcpy(record->m_text6.m_szText, "Guild");
    // Rows two to four each miss one limit: 1001 is above the money of 1000, first byte 2 is below
    // grade 3, and grade 4 is above grade 3. The enabled column is only the expectation and is not
    // sent.
    struct Entry {
        WORD house;
        BYTE first;
        DWORD town;
        DWORD amount;
        BYTE grade;
        DWORD value;
        DWORD enabled;
    } entries[] = {
        {7, 3, 30, 1000, 3, 50, 1},  // everything just reached
        {8, 3, 10, 1001, 3, 50, 0},  // one above the money
        {9, 2, 20, 10, 1, 10, 0},    // its first byte below the grade
        {0, 5, 40, 10, 4, 10, 0},    // a grade above the company's
    };
    record->m_list2.m_byCount = 4;
    for (int i = 0; i < 4; ++i) {
        SDataList46::SEntry& e = record->m_list2.m_items[i];
        e.m_w1 = entries[i].house;
        e.m_by2 = entries[i].first;
        e.m_dw3 = entries[i].town;
        e.m_dw4 = entries[i].amount;
        e.m_by5 = entries[i].grade;
        e.m_dw6 = entries[i].value;
    }
    EXPECT_EQ(dispatch.DispatchWindowRecord(WindowRecord(46)), 1);
    // The record's first number is also written to the player's character, not only used to price
    // the houses.
    EXPECT_EQ(core.GetMyCharacter()->GetMoney(), 1000);
    EXPECT_EQ(controller.GetCommandCode(), 46);
    const SCompanyShopRecord* shop = RecordOf<SCompanyShopRecord>(0);
    ASSERT_NE(shop, nullptr);
    ASSERT_EQ(shop->houses.GetSize(), 4);
    // Sorting by town turns 30, 10, 20, 40 into this order, so the enabled flags below follow the
    // sorted rows and not the rows as sent.
    const DWORD towns[] = {10, 20, 30, 40};
    const DWORD enabled[] = {0, 0, 1, 0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(shop->houses[i].m_dwTownId, towns[i]);
        EXPECT_EQ(shop->houses[i].m_dwEnabled, enabled[i]) << i;
    }
    EXPECT_EQ(shop->text, CString(u"Guild"));
}

TEST_F(CompanyListsTest, HairColoursFromTheirBytes)
{
    auto* record = reinterpret_cast<SDataList81*>(buffer.data());
    record->m_dw1 = 77;
    // A single byte gives the whole current colour: 0x80 is repeated in the three channels, and
    // the alpha is 0xFF.
    record->m_by2[0] = 128;
    record->m_list3.m_byCount = 2;
    record->m_list3.m_items[0] = {5, {255, 0, 16, 1, 1, 1}};
    // 10, 20 and 30 are 0x0A, 0x14 and 0x1E, which read in order give 0xFF0A141E.
    record->m_list3.m_items[1] = {6, {10, 20, 30, 0, 0, 0}};
    EXPECT_EQ(dispatch.DispatchWindowRecord(WindowRecord(81)), 1);
    EXPECT_EQ(host.windows.back(), "CHairColorWindow");
    const CCommandCharaHair* hair = RecordOf<CCommandCharaHair>(0);
    ASSERT_NE(hair, nullptr);
    EXPECT_EQ(hair->GetCurrentColor(), 0xFF808080u);
    ASSERT_EQ(hair->GetColorArray().GetSize(), 2);
    EXPECT_EQ(hair->GetColorArray()[0].value, 5u);
    EXPECT_EQ(hair->GetColorArray()[0].colour, 0xFFFF0010u);
    EXPECT_EQ(hair->GetColorArray()[1].colour, 0xFF0A141Eu);
    auto* window = dynamic_cast<CLeastCommandWindow*>(controller.FindWindow(0));
    ASSERT_NE(window, nullptr);
    // The record's leading number travels in the window's value list and not inside the hair
    // record.
    EXPECT_EQ(window->GetInit().values, (std::vector<LONG>{77}));
}

TEST_F(CompanyListsTest, HairTypesWithTheirLook)
{
    auto* record = reinterpret_cast<SDataList98*>(buffer.data());
    record->m_dw1 = 11;
    record->m_by2[0] = 2;
    record->m_by2[1] = 3;
    std::strcpy(record->m_text3.m_szText, "Ann");
    record->m_bytes4.m_bySize = 16;
    // Bytes 1 to 16 fill four look words, low byte first: 1 to 4 make 0x04030201 and 13 to 16 make
    // 0x100F0E0D.
    for (int i = 0; i < 16; ++i) record->m_bytes4.m_by[i] = BYTE(i + 1);
    record->m_array5.m_dwCount = 5;
    for (int i = 0; i < 5; ++i) record->m_array5.m_dwValue[i] = DWORD(100 + i);
    record->m_by6 = 9;
    record->m_list7.m_nCount = 3;
    record->m_list7.m_items[0] = 4;
    record->m_list7.m_items[1] = 6;
    record->m_list7.m_items[2] = 8;
    record->m_dw8 = 44;
    EXPECT_EQ(dispatch.DispatchWindowRecord(WindowRecord(98)), 1);
    const CSelectHairTypeData* data = RecordOf<CSelectHairTypeData>(0);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->m_dwValues[0], 11u);
    // The number from the end of the record takes index 1, ahead of the byte pair, whose second
    // byte is at index 3.
    EXPECT_EQ(data->m_dwValues[1], 44u);
    EXPECT_EQ(data->m_dwValues[3], 3u);
    EXPECT_EQ(data->m_strName, CString(u"Ann"));
    EXPECT_EQ(data->m_dwLook[0], 0x04030201u);
    EXPECT_EQ(data->m_dwLook[3], 0x100F0E0Du);
    EXPECT_EQ(data->m_dwLook[8], 104u);
    EXPECT_EQ(data->m_dwValue, 9u);
    EXPECT_EQ(data->GetTypeCount(), 3);
    // The result is a position and not a type: 8 is the third type sent, so its index is 2.
    EXPECT_EQ(data->FindType(8), 2);
    // Fourteen types are more than the window takes: none are kept.
    record->m_list7.m_nCount = 14;
    // The record is still accepted and answered with 1. Only its type list is emptied, not cut to
    // the part that would fit.
    EXPECT_EQ(dispatch.DispatchWindowRecord(WindowRecord(98)), 1);
    EXPECT_EQ(RecordOf<CSelectHairTypeData>(0)->GetTypeCount(), 0);
}

TEST_F(CompanyListsTest, CompanyValuesAreSignedAndTextsDecoded)
{
    auto* record = reinterpret_cast<SDataList41*>(buffer.data());
    // The first byte is unsigned and stays 200, where a signed reading would give -56.
    record->m_by1[0] = 200;
    record->m_by1[1] = 0xFE;  // -2 as a signed byte
    record->m_w2 = 0xFFFF;    // -1 sign-extended
    std::strcpy(record->m_text3.m_szText, "Motto \xC3\xA9");
    std::strcpy(record->m_text4.m_szText, "Guild");
    EXPECT_EQ(dispatch.DispatchWindowRecord(WindowRecord(41)), 1);
    EXPECT_EQ(host.windows.back(), "CCompanyWindow");
    const CCompanyDetailData* detail = RecordOf<CCompanyDetailData>(30070);
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->GetValue(0), 200);
    // The 16-bit value comes between the two bytes in the result, so index 1 holds -1 and index 2
    // the second byte's -2.
    EXPECT_EQ(detail->GetValue(1), -1);
    EXPECT_EQ(detail->GetValue(2), -2);
    // The two texts change places: the record's second text is index 0 and its first is index 1.
    EXPECT_EQ(detail->GetText(0), CString(u"Guild"));
    EXPECT_EQ(detail->GetText(1), CString(u"Motto \u00E9"));
}

TEST_F(CompanyListsTest, CreationFeeIsWidenedAndMoneyKept)
{
    auto* record = reinterpret_cast<SDataList43*>(buffer.data());
    record->m_dw1[0] = 5000;
    // The fee must be taken as signed before it is widened to 64 bits. Widened as unsigned it
    // would be 4294967286.
    record->m_dw1[1] = 0xFFFFFFF6;  // -10
    EXPECT_EQ(dispatch.DispatchWindowRecord(WindowRecord(43)), 1);
    EXPECT_EQ(core.GetMyCharacter()->GetMoney(), 5000);
    const LONGLONG* fee = RecordOf<LONGLONG>(0);
    ASSERT_NE(fee, nullptr);
    EXPECT_EQ(*fee, -10);
    // The member window opens without a record.
    controller.EndCommand();
    CUINotifyObj members = WindowRecord(44);
    // Kind 44 must not read the record pointer, so null is passed in place of the buffer.
    members.m_pRecord = nullptr;
    EXPECT_EQ(dispatch.DispatchWindowRecord(members), 1);
    EXPECT_EQ(host.windows.back(), "CCompanyMemberWindow");
}

TEST_F(CompanyListsTest, CareRecordFillsTextsAndValuesInOrder)
{
    auto* record = reinterpret_cast<SDataList45*>(buffer.data());
    record->m_w1 = 3;
    record->m_dw2 = 40;
    std::strcpy(record->m_text3.m_szText, "Guild");
    std::strcpy(record->m_text4.m_szText, "B");
    std::strcpy(record->m_text5.m_szText, "C");
    std::strcpy(record->m_text6.m_szText, "D");
    // These two texts are not among the four fixed ones. They are reached by position through
    // GetIndexedText, where 1 is the second.
    record->m_list7.m_byCount = 2;
    std::strcpy(record->m_list7.m_items[0].m_szText, "E");
    std::strcpy(record->m_list7.m_items[1].m_szText, "F");
    const BYTE bytes[4] = {5, 6, 7, 8};
    std::memcpy(record->m_by8, bytes, 4);
    record->m_dw9 = 9;
    record->m_by10 = 10;
    record->m_dw11 = 11;
    EXPECT_EQ(dispatch.DispatchWindowRecord(WindowRecord(45)), 1);
    const CCompanyDetailData* care = RecordOf<CCompanyDetailData>(30073);
    ASSERT_NE(care, nullptr);
    std::vector<LONG> values;
    for (int i = 0; i < CCompanyDetailData::VALUE_COUNT; ++i) values.push_back(care->GetValue(i));
    // The four bytes sit between the numbers in record order. The comparison also fixes the number
    // of values at nine.
    EXPECT_EQ(values, (std::vector<LONG>{3, 40, 5, 6, 7, 8, 9, 10, 11}));
    std::vector<CString> texts;
    for (int i = 0; i < CCompanyDetailData::TEXT_COUNT; ++i) texts.push_back(care->GetText(i));
    EXPECT_EQ(texts, (std::vector<CString>{u"Guild", u"B", u"C", u"D"}));
    EXPECT_EQ(*care->GetIndexedText(1), CString(u"F"));
}

TEST_F(CompanyListsTest, CharacterInformationWritesTheCharacter)
{
    auto* record = reinterpret_cast<SDataList65*>(buffer.data());
    // With no character of this id the dispatch answers 0 and opens no window, so the record must
    // name a known character to be of use.
    record->m_dw1 = 0x7777;  // not in sight
    EXPECT_EQ(dispatch.DispatchWindowRecord(WindowRecord(65)), 0);
    EXPECT_TRUE(host.windows.empty());

    record->m_dw1 = kSailor;
    // The name is set beforehand so that the check below can tell whether the record's text
    // overwrote it.
    core.FindCharacter(int(kSailor))->SetName(u"Sailor");
    std::strcpy(record->m_text3.m_szText, "Blue Fleet");
    // The last two bytes form one 16-bit value, low byte first: 0x34 and 0x12 give 0x1234.
    const BYTE head[4] = {1, 2, 0x34, 0x12};
    std::memcpy(record->m_by4, head, 4);
    // Each array starts at its own ten, so a value shows both its array and its index: 22 is the
    // second number of part 2, and 30 is the first of m_dw7.
    for (int i = 0; i < 3; ++i) {
        record->m_part5[i].m_dw2[0] = DWORD(10 + i);
        record->m_part5[i].m_dw2[1] = DWORD(20 + i);
        record->m_dw7[i] = DWORD(30 + i);
    }
    record->m_list8.m_byCount = 3;
    for (int i = 0; i < 3; ++i) {
        record->m_list8.m_items[i].m_by1[0] = BYTE(i + 1);
        record->m_list8.m_items[i].m_by1[1] = 9;
    }
    record->m_dw9[0] = 700;
    // All bits set must arrive as -1 in the 64-bit second amount, so the value is signed before it
    // is widened.
    record->m_dw9[1] = 0xFFFFFFFF;
    record->m_by10 = 4;
    record->m_dw11[0] = 41;
    record->m_dw11[1] = 42;
    for (int i = 0; i < 4; ++i) record->m_w12[i] = WORD(50 + i);
    EXPECT_EQ(dispatch.DispatchWindowRecord(WindowRecord(65)), 1);
    EXPECT_EQ(host.windows.back(), "CCharaInfoWindow");

    const CCoreCharacter* sailor = core.FindCharacter(int(kSailor));
    // The text is the affiliation; the name stays the list's.
    EXPECT_EQ(sailor->GetName(), CString(u"Sailor"));
    EXPECT_EQ(sailor->GetAffiliation(), CString(u"Blue Fleet"));
    EXPECT_EQ(sailor->m_values.byInfo[1], 2);
    EXPECT_EQ(sailor->m_values.wInfo, 0x1234);
    EXPECT_EQ(sailor->m_values.nLevel[2], 12);
    EXPECT_EQ(sailor->m_values.nLevelPair[0], 20);
    EXPECT_EQ(sailor->m_values.nInfoValue[2], 32);
    EXPECT_EQ(sailor->GetMoney(), 700);
    EXPECT_EQ(sailor->m_values.nFacilityStatus[1], 42);

    const CCharaInfoData* info = RecordOf<CCharaInfoData>(0);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->m_dwCharacterId, kSailor);
    EXPECT_EQ(info->m_dwValues[5], 22u);
    EXPECT_EQ(info->m_dwValues[6], 30u);
    EXPECT_EQ(info->m_llFirstAmount, 700);
    EXPECT_EQ(info->m_llSecondAmount, -1);
    EXPECT_EQ(info->m_bySecond, 4);
    EXPECT_EQ(info->m_wValues[3], 53);
    EXPECT_EQ(info->m_dwPair[0], 41u);
    ASSERT_EQ(info->GetEntryCount(), 3u);
    EXPECT_EQ(info->GetEntry(2)->first, 3u);
    EXPECT_EQ(info->GetEntry(2)->second, 9u);
    // An index equal to the count gives null, so callers can test the pointer instead of the
    // range.
    EXPECT_EQ(info->GetEntry(3), nullptr);
}

TEST_F(CompanyListsTest, CareWindowDecidesOnItsAnswers)
{
    struct Case {
        int code;
        const char* windowClass;
    } cases[] = {
        {47, "CCompanyChangeWindow"},
        {48, "CCompanyApplyWindow"},
        {49, "CCompanyLayoffWindow"},
        {50, "CCompanyLeaderWindow"},
    };
    SUIQuery47 change{};
    change.m_by1[0] = 1;
    change.m_by1[1] = 2;
    change.m_by1[2] = 3;
    std::strcpy(change.m_text2.m_szText, "Guild");
    std::strcpy(change.m_text3.m_szText, "Motto");
    for (const Case& c : cases) {
        // The command and the window list from the previous code are cleared, so each pass starts
        // without a care window and the final comparison sees just its own window.
        controller.EndCommand();
        host.windows.clear();
        // No care window: nothing opens.
        EXPECT_EQ(dispatch.DispatchRecordAnswer(Answer(c.code, 1, &change)), 1);
        EXPECT_TRUE(host.windows.empty()) << c.code;
        ASSERT_EQ(controller.BeginCommand({0, kSailor}, 45, 17, 4201), 1);
        CLeastCommandWindow* care = OpenLeastWindow(controller, "CCompanyCareWindow", 30073);
        // A care window that refuses the answer still receives it, with its result and serial, but
        // the follow-up window must not open.
        care->SetAcceptAnswers(FALSE);
        EXPECT_EQ(dispatch.DispatchRecordAnswer(Answer(c.code, -5)), 1);
        EXPECT_TRUE(host.windows.empty()) << c.code;
        ASSERT_EQ(care->GetAnswers().size(), 1u);
        EXPECT_EQ(care->GetAnswers()[0].operation, "DeliverCompanyCareAnswer");
        EXPECT_EQ(care->GetAnswers()[0].result, -5);
        EXPECT_EQ(care->GetAnswers()[0].serial, 6);
        care->SetAcceptAnswers(TRUE);
        // Only code 47 brings a record, which its window shows. The other three open their windows
        // without data.
        EXPECT_EQ(dispatch.DispatchRecordAnswer(Answer(c.code, 1, c.code == 47 ? &change : nullptr)), 1);
        EXPECT_EQ(host.windows, (std::vector<std::string>{c.windowClass})) << c.code;
    }
}

TEST_F(CompanyListsTest, ChangeWindowGetsTheChangeRecord)
{
    SUIQuery47 change{};
    change.m_by1[2] = 3;
    std::strcpy(change.m_text2.m_szText, "Guild");
    std::strcpy(change.m_text3.m_szText, "Motto");
    ASSERT_EQ(controller.BeginCommand({0, kSailor}, 45, 17, 4201), 1);
    OpenLeastWindow(controller, "CCompanyCareWindow", 30073);
    EXPECT_EQ(dispatch.DispatchRecordAnswer(Answer(47, 1, &change)), 1);
    const CCompanyDetailData* record = RecordOf<CCompanyDetailData>(30068);
    ASSERT_NE(record, nullptr);
    // The three bytes keep their positions, so the 3 in the last one is read at index 2. Unlike in
    // the company record of kind 41, the texts keep their order too.
    EXPECT_EQ(record->GetValue(2), 3);
    EXPECT_EQ(record->GetText(0), CString(u"Guild"));
    EXPECT_EQ(record->GetText(1), CString(u"Motto"));
}

TEST_F(CompanyListsTest, CareTextAndMemberReset)
{
    ASSERT_EQ(controller.BeginCommand({0, kSailor}, 45, 17, 4201), 1);
    CLeastCommandWindow* care = OpenLeastWindow(controller, "CCompanyCareWindow", 30073);
    // The answer passes this object's address as raw bytes, so for code 52 the data has to be a
    // CString and not plain characters.
    const CString text(u"Welcome");
    EXPECT_EQ(dispatch.DispatchRecordAnswer(Answer(52, 1, &text)), 1);
    ASSERT_EQ(care->GetAnswers().size(), 1u);
    EXPECT_EQ(care->GetAnswers()[0].operation, "DeliverCompanyCareText");
    EXPECT_EQ(care->GetAnswers()[0].recordCount, 1u);

    // The member list asks again after the answer.
    ConnectToServer();
    CCompanyMemberData members(&sock);
    // The first poll sends the request, and the pending value above 0 proves that it is waiting.
    // Without that, the reset below would have nothing to undo.
    members.Poll(0);
    ASSERT_GT(members.GetPending(), 0);
    dispatch.SetCompanyMembers(&members);
    EXPECT_EQ(dispatch.DispatchValueAnswer(Answer(51, 1)), 1);
    // -1 means that no request is outstanding. Together with the cleared loaded state it leaves
    // the list ready to be fetched anew.
    EXPECT_EQ(members.GetPending(), -1);
    EXPECT_FALSE(members.IsLoaded());
}

}  // namespace
