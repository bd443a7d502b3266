// The assistant's equipment window opened from the information window's
// equipment button: the request for the assistant's equipment, the answer
// routed from the test game server into the window, the pieces' details
// fetched 17 keys at a time, moving pieces between the grids and the five
// slots with the preview following, and the submit that ends the command.
#include "windows/service/assistantequip.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "quest_window_fixture.h"
#include "windows/service/assistantinfo.h"
#include "windows/service/assistantrecruit.h"
#include "windows/service/servicewindows.h"

namespace {

using questtest::DetailAnswer;
using questtest::ListKeys;
using questtest::ListSerial;
using E = CChangeAssistantEquipWindow;
using W = CAssistantInfoWindow;

constexpr LONG kAssistant = 5;

// The look id the test's item table gives: 7000 + the item's number within
// its kind.
int LookOf(LONG itemId) { return int(7000 + itemId % 100000); }

// A piece as the details answer writes it.
struct SPiece {
    DWORD key;
    LONG id;
    BYTE sexRule = 0;
    DWORD hold = 0;
};

void AppendPiece(Wire& w, const SPiece& p)
{
    w.Key(p.key).U8(1).U32(DWORD(p.id)).U16(0).U8(0);
    w.U8(1).U8(2).U8(3).U8(4).U8(0).U8(p.sexRule).U8(0).U32(0).U8(0);
    w.U16(0).U8(0).U16(0).U8(0).U16(0).U8(0);
    w.U32(p.hold).U8(255);
}

// The answer to the equipment request: the assistant, its look (packed
// bytes 1..13 and the five worn item ids), its sex byte and the keys of
// the pieces it could wear.
Wire EquipmentAnswer(const std::vector<LONG>& worn, BYTE sex, const std::vector<DWORD>& keys)
{
    Wire w;
    w.U8(17).U8(3).U16(9).U16(1).U16(88).U32(DWORD(kAssistant)).U8(2).Text("Mara");
    w.U8(13);
    for (int i = 1; i <= 13; ++i) w.U8(unsigned(i));
    w.U8(unsigned(worn.size()));
    for (LONG id : worn) w.U32(DWORD(id));
    w.U8(sex).U8(0).U8(unsigned(keys.size()));
    for (DWORD k : keys) w.Key(k);
    return w;
}

Wire PieceAnswer(unsigned serial, const std::vector<SPiece>& pieces)
{
    Wire w = DetailAnswer(serial, 88, unsigned(pieces.size()));
    for (const SPiece& p : pieces) AppendPiece(w, p);
    return w;
}

class AssistantEquipTest : public questtest::RoutedWindowTest {
protected:
    void SetUp() override
    {
        RoutedWindowTest::SetUp();
        if (HasFatalFailure()) return;
        static const CFormatMessageMap* const messages = testsupport::MakeNumberedMessages({1139, 2915});
        CDataContext::Current().SetGameMessageMap(0, messages);
        Factory([&](CCommandWindowFactory& f) { RegisterServiceWindows(f, &core_, nullptr, LookOf); });
    }
    // The own assistant in slot 0 with its information window open, and its
    // equipment window opened by the button.
    E* OpenEquipment()
    {
        CAssistantInfoData data;
        data.m_dwValue = uitest::kOwnCharacter;
        CAssistantDetail& d = *data.PlaceDetail(0);
        d.m_entry.m_nId = kAssistant;
        d.m_entry.m_strName = u"Mara";
        d.m_byMask = W::PART_ENTRY;
        d.m_entry.m_dwLook[4 + 2] = 200005;
        ++data.m_dwCount;
        const SCommandTarget target{SCommandTarget::KIND_CHARACTER, uitest::kFacilityCharacter};
        EXPECT_EQ(controller_.OpenAssistantInfoWindow(target, 86, data.m_dwValue, data), 1);
        Settle();
        info_ = Window<W>(30116);
        if (!info_) return nullptr;
        CDxWindow* button = info_->GetDlgItem(W::ID_EQUIP);
        EXPECT_TRUE(button && button->IsWindowEnabled());
        info_->PostCommand(W::ID_EQUIP, 0, 0);
        Settle();
        return &info_->GetEquipWindow();
    }
    // Answers the details requests until the window is ready.
    void AnswerDetails(E* window, const std::vector<SPiece>& pieces)
    {
        while (!window->IsReady()) {
            const auto request = NextRequest();
            ASSERT_FALSE(request.empty());
            std::vector<SPiece> batch;
            for (DWORD key : ListKeys(request))
                for (const SPiece& p : pieces)
                    if (p.key == key) batch.push_back(p);
            ASSERT_TRUE(Answer(PieceAnswer(ListSerial(request), batch), [&] {
                Frames(1);
                return window->IsReady() || PendingRequestCount() > 0;
            }));
        }
    }
    static bool OkEnabled(E& window)
    {
        CDxWindow* ok = window.GetDlgItem(E::ID_OK);
        return ok && ok->IsWindowEnabled();
    }
    static std::vector<LONG> Ids(const CEquipDataArray& list)
    {
        std::vector<LONG> out;
        for (INT_PTR i = 0; i < list.GetSize(); ++i) out.push_back(list[i].m_nItemId);
        return out;
    }
    static int IndexOf(const CGrideAssistantChild& grid, LONG id)
    {
        for (INT_PTR i = 0; i < grid.GetList().GetSize(); ++i)
            if (grid.GetList()[i].m_nItemId == id) return int(i);
        return -1;
    }
    void Choose(E* window, int grid, LONG id)
    {
        window->PostCommand(grid, 0,
                            IndexOf(grid == E::ID_AVAILABLE ? window->GetAvailableGrid() : window->GetTakenGrid(), id));
        Settle();
    }

    W* info_ = nullptr;
};

TEST_F(AssistantEquipTest, FortyCandidatesAreFetchedSeventeenKeysAtATimeBeforeTheGridsShow)
{
    E* window = OpenEquipment();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->HasParentOrChild());
    // The information window steps aside for it.
    EXPECT_FALSE(info_->IsWindowVisible());
    EXPECT_TRUE(window->IsWindowVisible());
    // 17/3 code 92 on the own character with the assistant id.
    const auto asked = TakeRequests(1);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(testsupport::ToHex(asked[0]).replace(12, 5, "SS SS"), "11 03 00 5C SS SS 00 01 00 00 01 00 00 00 05");
    std::vector<DWORD> keys;
    std::vector<SPiece> pieces;
    for (DWORD k = 1; k <= 40; ++k) {
        keys.push_back(k);
        pieces.push_back({k, LONG(100000 + k)});
    }
    ASSERT_TRUE(Answer(EquipmentAnswer({0, 0, 200005, 0, 0}, 0, keys),
                       [&] { return window->GetData().m_entry.m_nId == kAssistant; }));
    EXPECT_EQ(window->GetData().m_entry.m_strName, CString(u"Mara"));
    EXPECT_EQ(window->GetSlotItem(2), 200005);
    DWORD next = 1;
    for (std::size_t batch : {17u, 17u, 6u}) {
        const auto request = NextRequest();
        std::vector<DWORD> expected(batch);
        for (DWORD& k : expected) k = next++;
        EXPECT_EQ(ListKeys(request), expected);
        EXPECT_TRUE(window->GetNetWait().HasParentOrChild());
        EXPECT_FALSE(window->GetAvailableGrid().HasParentOrChild());
        std::vector<SPiece> answered(pieces.begin() + (expected.front() - 1), pieces.begin() + expected.back());
        ASSERT_TRUE(Answer(PieceAnswer(ListSerial(request), answered), [&] {
            Frames(1);
            return window->IsReady() || PendingRequestCount() > 0;
        }));
    }
    ASSERT_TRUE(window->IsReady());
    EXPECT_FALSE(window->GetNetWait().IsWindowVisible());
    EXPECT_EQ(window->GetAvailableGrid().GetCount(), 40);
    EXPECT_EQ(window->GetTakenGrid().GetCount(), 0);
    // The preview wears the look's item: slot 2's look id from the table.
    ASSERT_TRUE(window->GetPreview().HasParentOrChild());
    EXPECT_EQ(window->GetPreview().GetOwnEquipLook().m_entry[2].wNumber, 7005);
    SCharaAppearance appearance;
    const BYTE packed[13] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    appearance.Unpack(packed);
    EXPECT_EQ(window->GetPreview().GetOwnAppearance(), appearance);
    EXPECT_FALSE(OkEnabled(*window));
    // Cancel gives the information window back.
    window->PostCommand(E::ID_CANCEL, 0, 0);
    Settle();
    EXPECT_FALSE(window->HasParentOrChild());
    EXPECT_TRUE(info_->IsWindowVisible());
    EXPECT_TRUE(info_->IsWindowEnabled());
}

TEST_F(AssistantEquipTest, PiecesMoveBetweenGridsAndSlotsAndTheSubmitEndsTheCommand)
{
    E* window = OpenEquipment();
    ASSERT_NE(window, nullptr);
    TakeRequests(1);
    // Sex 1: rule 1 is not for it, rule 2 is; a held piece is disabled too.
    const std::vector<SPiece> pieces = {{1, 200007}, {2, 100003, 1}, {3, 100004, 2}, {4, 300001, 0, 1}, {5, 200008}};
    ASSERT_TRUE(Answer(EquipmentAnswer({0, 100009, 200005, 0, 0}, 1, {1, 2, 3, 4, 5}),
                       [&] { return window->GetData().m_entry.m_nId == kAssistant; }));
    AnswerDetails(window, pieces);
    ASSERT_TRUE(window->IsReady());
    CGrideAssistantChild& available = window->GetAvailableGrid();
    std::map<LONG, bool> disabled;
    for (int i = 0; i < available.GetCount(); ++i) {
        const auto* cell = static_cast<const CGridAssistantItem*>(available.GetItemAt(i));
        disabled[cell->GetItem().m_nItemId] = cell->IsDisabled();
    }
    EXPECT_EQ(disabled, (std::map<LONG, bool>{
                            {100003, true}, {100004, false}, {200007, false}, {200008, false}, {300001, true}}));

    // A kind-2 piece replaces slot 2: the initial piece goes to the
    // taken-off grid; a second one sends the first candidate back.
    Choose(window, E::ID_AVAILABLE, 200007);
    EXPECT_EQ(window->GetSlotItem(2), 200007);
    EXPECT_EQ(Ids(window->GetTakenOff()), std::vector<LONG>{200005});
    EXPECT_TRUE(OkEnabled(*window));
    EXPECT_EQ(window->GetPreview().GetOwnEquipLook().m_entry[2].wNumber, 7007);
    Choose(window, E::ID_AVAILABLE, 200008);
    EXPECT_EQ(window->GetSlotItem(2), 200008);
    EXPECT_EQ(Ids(window->GetAvailable()), (std::vector<LONG>{100003, 100004, 200007, 300001}));
    // The initial piece back from the taken-off grid: nothing changed.
    Choose(window, E::ID_TAKEN, 200005);
    EXPECT_EQ(window->GetSlotItem(2), 200005);
    EXPECT_TRUE(window->GetTakenOff().IsEmpty());
    EXPECT_FALSE(OkEnabled(*window));
    // Slot 1 taken off and put back from the taken-off grid: still nothing.
    window->PostCommand(E::ID_SLOT + 1, 0, 0);
    Settle();
    EXPECT_EQ(window->GetSlotItem(1), 0);
    EXPECT_FALSE(window->GetSlotButton(1).IsWindowEnabled());
    EXPECT_TRUE(OkEnabled(*window));
    Choose(window, E::ID_TAKEN, 100009);
    EXPECT_FALSE(OkEnabled(*window));

    // Slot 2 emptied, piece 100004 into slot 1, then yes to the question.
    window->PostCommand(E::ID_SLOT + 2, 0, 0);
    Settle();
    Choose(window, E::ID_AVAILABLE, 100004);
    ASSERT_TRUE(OkEnabled(*window));
    window->PostCommand(E::ID_OK, 0, 0);
    Settle();
    ASSERT_TRUE(window->GetQuestion().HasParentOrChild());
    EXPECT_EQ(window->GetQuestion().GetText(), u"2915:0/0");
    EXPECT_FALSE(window->IsWindowEnabled());
    window->PostCommand(E::ID_QUESTION, 0, 0);
    Settle();
    const auto sent = TakeRequests(1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(testsupport::ToHex(sent[0]).replace(12, 5, "SS SS"),
              "11 04 00 5C SS SS 00 01 00 00 01 00 00 00 05 "
              "00 "
              "01 00 00 00 03 00 00 00 00 00 00 00 00 "
              "01 00 00 00 00 00 00 00 00 00 00 00 00 "
              "00 00");
    EXPECT_EQ(Window<W>(30116), nullptr);
    EXPECT_FALSE(controller_.IsCommandActive());
}

TEST_F(AssistantEquipTest, AnswersNotOfTheWindowOrItsCandidates)
{
    E* window = OpenEquipment();
    ASSERT_NE(window, nullptr);
    TakeRequests(1);
    ASSERT_TRUE(Answer(EquipmentAnswer({0, 0, 0, 0, 0}, 0, {1, 2}),
                       [&] { return window->GetData().m_entry.m_nId == kAssistant; }));
    const auto request = NextRequest();
    EXPECT_EQ(ListKeys(request), (std::vector<DWORD>{1, 2}));
    // Another serial is not the window's.
    EXPECT_EQ(window->OnEquipItemsAnswer(CEquipDataArray(), int(ListSerial(request)) + 1, 1), 1);
    EXPECT_FALSE(window->IsReady());
    // A key it does not hold ends the command.
    ASSERT_TRUE(
        Answer(PieceAnswer(ListSerial(request), {{9, 100001}}), [&] { return !controller_.IsCommandActive(); }));
    EXPECT_EQ(Window<W>(30116), nullptr);
}

TEST_F(AssistantEquipTest, ADetailRequestTheSocketRefusesShowsTheErrorAndEndsTheCommand)
{
    E* window = OpenEquipment();
    ASSERT_NE(window, nullptr);
    TakeRequests(1);
    ASSERT_TRUE(Answer(EquipmentAnswer({0, 0, 0, 0, 0}, 0, {1, 2}),
                       [&] { return window->GetData().m_entry.m_nId == kAssistant; }));
    sock_.Close();
    ASSERT_TRUE(PollUntil([&] { return sock_.GetState() == CTernSocket::STATE_ENDED; }));
    Frames();
    ASSERT_TRUE(window->IsErrorShown());
    EXPECT_EQ(window->GetErrorBox().GetText(), u"1139:0/0");
    EXPECT_EQ(PendingRequestCount(), 0u);
    window->PostCommand(CCommandBaseWindow::ID_ERROR_BOX, 0, 0);
    Settle();
    EXPECT_EQ(Window<W>(30116), nullptr);
}

TEST_F(AssistantEquipTest, TheEquipmentDataReachOnlyTheInformationWindow)
{
    // The recruit window shares the id 30116: the delivery finds no
    // information window there and answers 0.
    CAssistantList recruits;
    recruits.m_dwCount = 1;
    recruits.m_entry[0].m_nId = 41;
    ASSERT_EQ(Open(&CCommandController::OpenAssistantRecruitWindow, 85, recruits), 1);
    Settle();
    ASSERT_NE(Window<CAssistantRecruitWindow>(30116), nullptr);
    CChangeAssistantEquipData data;
    data.m_entry.m_nId = kAssistant;
    SCommandWindowAnswer answer;
    answer.records = {&data};
    EXPECT_EQ(controller_.DeliverAssistantEquipData(answer), 0);
    EXPECT_NE(Window<CAssistantRecruitWindow>(30116), nullptr);
}

}  // namespace
