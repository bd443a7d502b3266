// The trading-house purchase and hair colour records: the houses sorted by
// town with the purchase rule, the money, and the colours from their bytes.
#include <cstring>

#include "../game/model/command_fixture.h"
#include "game/datalistdispatch.h"
#include "game/model/charainfo.h"
#include "net/protocol/notify_base.h"
#include "net/protocol/notify_datalist.h"

namespace {

using namespace commandtest;

// Puts trading-house and hair records into a raw buffer, passes them through the list dispatcher
// and checks the data that the opened window was given. Each test lays the record struct of its
// kind over the zeroed buffer, fills it, and dispatches a notice that points to it. The result is
// then read back as a typed record from the window's init data. The dispatcher, the controller and
// the core are shared, so the same tests also see what a record changes outside its window, such
// as the player's money.
class CompanyListsTest : public CommandControllerTest {
protected:
    CDataListDispatch dispatch{controller, &core};
    // Elements of the strictest alignment let the start of the buffer be cast to whichever record
    // struct a test needs. The struct must fit in the 4096 elements.
    std::vector<std::max_align_t> buffer = std::vector<std::max_align_t>(1 << 12);

    void SetUp() override
    {
        CommandControllerTest::SetUp();
        host.windowsCreated = TRUE;
        std::memset(buffer.data(), 0, buffer.size() * sizeof(std::max_align_t));
    }
    // The notice carries only the buffer's address, so the record can be filled before or after
    // this call, as long as that happens before the dispatch.
    CUINotifyObj WindowRecord(int type)
    {
        CUINotifyObj notice;
        notice.m_wListKind = WORD(type);
        notice.m_nValueB = LONG(kSailor);
        notice.m_pRecord = buffer.data();
        return notice;
    }
    template <class T>
    const T* RecordOf(int windowId)
    {
        // Null comes back for a missing window, for one of another class, and for a record of
        // another type, because any_cast on a pointer does not throw. Callers therefore assert on
        // the pointer first.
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
    // The last field is the expected result and is not written to the record. The first row meets
    // each limit exactly: amount 1000 of 1000, value 50 of 50, first byte and grade both 3.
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
    EXPECT_EQ(core.GetMyCharacter()->GetMoney(), 1000);
    EXPECT_EQ(controller.GetCommandCode(), 46);
    const SCompanyShopRecord* shop = RecordOf<SCompanyShopRecord>(0);
    ASSERT_NE(shop, nullptr);
    ASSERT_EQ(shop->houses.GetSize(), 4);
    // The records arrive with towns 30, 10, 20, 40, so house 7, the only one enabled, moves from
    // index 0 to index 2.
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
    // Only this byte is set, yet 128 (0x80) is expected in red, green and blue alike, under full
    // alpha.
    record->m_by2[0] = 128;
    record->m_list3.m_byCount = 2;
    // The first three bytes are red, green and blue: 255, 0, 16 become 0xFFFF0010. The three ones
    // after them leave no trace in the colour.
    record->m_list3.m_items[0] = {5, {255, 0, 16, 1, 1, 1}};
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
    for (int i = 0; i < 16; ++i) record->m_bytes4.m_by[i] = BYTE(i + 1);
    record->m_array5.m_dwCount = 5;
    // These follow the four words packed from the 16 bytes, so value i lands in look word 4 + i
    // and the last, 104, in word 8.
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
    EXPECT_EQ(data->m_dwValues[1], 44u);
    EXPECT_EQ(data->m_dwValues[3], 3u);
    EXPECT_EQ(data->m_strName, CString(u"Ann"));
    EXPECT_EQ(data->m_dwLook[0], 0x04030201u);
    EXPECT_EQ(data->m_dwLook[3], 0x100F0E0Du);
    EXPECT_EQ(data->m_dwLook[8], 104u);
    EXPECT_EQ(data->m_dwValue, 9u);
    EXPECT_EQ(data->GetTypeCount(), 3);
    EXPECT_EQ(data->FindType(8), 2);
    // Fourteen types are more than the window takes: none are kept.
    record->m_list7.m_nCount = 14;
    EXPECT_EQ(dispatch.DispatchWindowRecord(WindowRecord(98)), 1);
    // The record is fetched again because the earlier pointer belongs to the first dispatch's
    // data.
    EXPECT_EQ(RecordOf<CSelectHairTypeData>(0)->GetTypeCount(), 0);
}

}  // namespace
