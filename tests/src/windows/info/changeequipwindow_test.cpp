// The equipment change window opened through the command controller's
// opener with the server's candidate keys: the details fetched 17 keys at a
// time from the test game server, the slots the answered pieces are worn
// in, choosing and taking off pieces with the preview's look and the apply
// button following, and the six keys apply sends.
#include "windows/info/changeequipwindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../service/quest_window_fixture.h"
#include "windows/info/infowindows.h"

namespace {

using questtest::DetailAnswer;
using questtest::ListKeys;
using questtest::ListSerial;

constexpr int kChangeEquipWindow = CChangeEquipWindow::WINDOW_ID;
constexpr BYTE kNotWorn = 255;

// The look id the test's item table gives: 7000 + the item's number within
// its kind; none for numbers of 90 and above.
int LookOf(LONG itemId)
{
    const LONG number = itemId % 100000;
    return number < 90 ? int(7000 + number) : -1;
}

// A piece as the details answer writes it: key, usable byte, item id, the
// four values the totals add, grade, then the worn slot.
struct SPiece {
    DWORD key;
    LONG id;
    BYTE slot = kNotWorn;
    BYTE usable = 1;
    BYTE grade = 0;
    BYTE values[4] = {1, 2, 3, 4};
};

void AppendPiece(Wire& w, const SPiece& p)
{
    // Kinds 6 and above (ship parts here) have the short form.
    if (p.id / 100000 >= 6) {
        w.Key(p.key).U8(p.usable).U32(DWORD(p.id)).U16(0).U8(p.grade).U32(0).U8(p.slot);
        return;
    }
    w.Key(p.key).U8(p.usable).U32(DWORD(p.id)).U16(0).U8(0);
    for (BYTE v : p.values) w.U8(v);
    w.U8(p.grade).U8(0).U8(0).U32(0).U8(0);
    w.U16(0).U8(0).U16(0).U8(0).U16(0).U8(0);
    w.U32(0).U8(p.slot);
}

Wire PieceAnswer(unsigned serial, const std::vector<SPiece>& pieces)
{
    Wire w = DetailAnswer(serial, 67, unsigned(pieces.size()));
    for (const SPiece& p : pieces) AppendPiece(w, p);
    return w;
}

// The candidate list: keys 1..count, the first announced ones marked.
CEquipChangeSet Candidates(int count, int announced = 0)
{
    CEquipChangeSet set;
    set.m_nCount = count;
    for (int i = 0; i < count; ++i) {
        CEquipChangeItem item;
        item.m_key = CItemID(DWORD(i + 1), 0, 0);
        item.SetValue3(i < announced ? 1 : 0);
        set.m_items.AddTail(item);
    }
    return set;
}

class ChangeEquipWindowTest : public questtest::RoutedWindowTest {
protected:
    void SetUp() override
    {
        RoutedWindowTest::SetUp();
        if (HasFatalFailure()) return;
        Factory(
            [&](CCommandWindowFactory& f) { RegisterInfoWindows(f, &core_, nullptr, nullptr, nullptr, {}, LookOf); });
    }
    CChangeEquipWindow* Open(const CEquipChangeSet& set)
    {
        EXPECT_EQ(controller_.OpenChangeEquipWindow(set, {LONG(uitest::kOwnCharacter)}), 1);
        windows_.Update();
        return Window<CChangeEquipWindow>(kChangeEquipWindow);
    }
    // Opens the window on the pieces and answers the one request it sends.
    CChangeEquipWindow* OpenBuilt(const std::vector<SPiece>& pieces)
    {
        CEquipChangeSet set;
        for (const SPiece& p : pieces) {
            CEquipChangeItem item;
            item.m_key = CItemID(p.key, 0, 0);
            set.m_items.AddTail(item);
        }
        set.m_nCount = LONG(pieces.size());
        CChangeEquipWindow* window = Open(set);
        if (!window) return nullptr;
        const auto request = NextRequest();
        EXPECT_EQ(ListKeys(request).size(), pieces.size());
        EXPECT_TRUE(Answer(PieceAnswer(ListSerial(request), pieces), [&] {
            Frames(1);
            window = Window<CChangeEquipWindow>(kChangeEquipWindow);
            return !window || window->IsBuilt();
        }));
        return window;
    }
    // The working entry of a key.
    static int IndexOf(const CChangeEquipWindow& window, DWORD key)
    {
        const auto& working = window.GetWorking();
        for (std::size_t i = 0; i < working.size(); ++i)
            if (working[i].m_key.m_dwKey[0] == key) return int(i);
        return -1;
    }
    static LONG SlotOf(const CChangeEquipWindow& window, DWORD key)
    {
        const int i = IndexOf(window, key);
        return i < 0 ? -1 : changeequip::SlotOf(window.GetWorking()[std::size_t(i)]);
    }
    // Chooses a candidate in the grid, as a click posts it.
    void Choose(CChangeEquipWindow* window, DWORD key)
    {
        window->PostCommand(CChangeEquipWindow::ID_GRID, CSelectGridChild::CODE_CLICK, IndexOf(*window, key));
        Settle();
    }
    // Clicks a slot of the pane.
    void ClickSlot(CChangeEquipWindow* window, int slot)
    {
        window->GetPane().OnCommand(CChildChangeEquip::ID_SLOT + slot, 0, 0);
        Settle();
    }
    static bool ApplyEnabled(CChangeEquipWindow& window)
    {
        CDxWindow* apply = window.GetDlgItem(CChangeEquipWindow::ID_APPLY);
        return apply && apply->IsWindowEnabled();
    }
    static std::vector<WORD> Look(const CChangeEquipWindow& window)
    {
        std::vector<WORD> out;
        for (const SLookEntry& e : window.GetEquipLook().m_entry) out.push_back(e.wNumber);
        return out;
    }
};

TEST_F(ChangeEquipWindowTest, FortyCandidatesAreFetchedSeventeenKeysAtATime)
{
    CChangeEquipWindow* window = Open(Candidates(40));
    ASSERT_NE(window, nullptr);
    DWORD next = 1;
    for (std::size_t batch : {17u, 17u, 6u}) {
        const auto request = NextRequest();
        ASSERT_GE(request.size(), 9u);
        // Request 17/5 with the command code 67.
        EXPECT_EQ(testsupport::ToHex(testsupport::Bytes(request.begin(), request.begin() + 3)), "11 05 43");
        std::vector<DWORD> expected(batch);
        for (DWORD& k : expected) k = next++;
        EXPECT_EQ(ListKeys(request), expected);
        EXPECT_TRUE(window->GetNetWait().HasParentOrChild());
        EXPECT_FALSE(window->IsBuilt());
        std::vector<SPiece> pieces;
        for (DWORD k : expected) pieces.push_back({k, LONG(100000 + k)});
        ASSERT_TRUE(Answer(PieceAnswer(ListSerial(request), pieces), [&] {
            Frames(1);
            return window->IsBuilt() || PendingRequestCount() > 0 || next > 40;
        }));
    }
    Frames();
    EXPECT_TRUE(window->IsBuilt());
    EXPECT_FALSE(window->GetNetWait().IsWindowVisible());
    EXPECT_EQ(window->GetGrid().GetCount(), 40);
    EXPECT_TRUE(window->GetPreview().HasParentOrChild());
    EXPECT_FALSE(ApplyEnabled(*window));
}

TEST_F(ChangeEquipWindowTest, AnnouncedCandidatesAreAwaitedNotAskedFor)
{
    CChangeEquipWindow* window = Open(Candidates(5, 2));
    ASSERT_NE(window, nullptr);
    Frames();
    EXPECT_EQ(PendingRequestCount(), 0u);
    // The server's unasked details of keys 1 and 2.
    Wire notice;
    notice.U8(109).U8(5).U8(67).U8(2);
    AppendPiece(notice, {1, 100001});
    AppendPiece(notice, {2, 100002, 1});
    ASSERT_TRUE(Answer(notice, [&] { return window->GetFetch().GetState(1) == CDetailFetch::STATE_RECEIVED; }));
    const auto request = NextRequest();
    EXPECT_EQ(ListKeys(request), (std::vector<DWORD>{3, 4, 5}));
    EXPECT_EQ(SlotOf(*window, 2), 1);
}

TEST_F(ChangeEquipWindowTest, AnsweredSlotsFillTheSlotsAndOnesOutsideTheSixCountAsNotWorn)
{
    CChangeEquipWindow* window = OpenBuilt({{1, 100001, 1}, {2, 200001, 7}, {3, 300001, 254}, {4, 500001, 5}});
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(SlotOf(*window, 1), 1);
    EXPECT_EQ(SlotOf(*window, 2), kNotWorn);
    EXPECT_EQ(SlotOf(*window, 3), kNotWorn);
    EXPECT_EQ(SlotOf(*window, 4), 5);
    EXPECT_EQ(window->GetSlot(1).m_key.m_dwKey[0], 1u);
    EXPECT_EQ(window->GetSlot(5).m_key.m_dwKey[0], 4u);
    for (int slot : {0, 2, 3, 4}) EXPECT_TRUE(changeequip::IsEmpty(window->GetSlot(slot))) << slot;
    // Nothing changed yet; slot 5 is never part of the look.
    EXPECT_FALSE(ApplyEnabled(*window));
    EXPECT_EQ(Look(*window), (std::vector<WORD>{0, 7001, 0, 0, 0, 0}));
    // The totals add the four values of the two worn pieces.
    for (int value = 0; value < 4; ++value) EXPECT_EQ(window->GetPane().GetTotal(value), 2 * (value + 1));
}

TEST_F(ChangeEquipWindowTest, ChoosingAndTakingOffFollowTheSlotsTheLookAndTheApplyButton)
{
    // Two coats (kind 1, key 1 worn), a boot (kind 3), a ring (kind 5) and
    // a kind 6 piece.
    CChangeEquipWindow* window =
        OpenBuilt({{1, 100001, 1}, {2, 100002}, {3, 300003}, {4, 500004}, {5, 600005}, {6, 100095}});
    ASSERT_NE(window, nullptr);
    // Into an occupied slot: the previous coat goes back to the grid.
    Choose(window, 2);
    EXPECT_EQ(SlotOf(*window, 1), kNotWorn);
    EXPECT_EQ(SlotOf(*window, 2), 1);
    EXPECT_EQ(window->GetPane().GetSlot(1).m_key.m_dwKey[0], 2u);
    EXPECT_EQ(Look(*window)[1], 7002);
    EXPECT_TRUE(ApplyEnabled(*window));
    // Choosing the worn coat takes it off; back to the first coat: as opened.
    Choose(window, 2);
    EXPECT_EQ(SlotOf(*window, 2), kNotWorn);
    EXPECT_TRUE(changeequip::IsEmpty(window->GetSlot(1)));
    EXPECT_EQ(Look(*window)[1], 0);
    Choose(window, 1);
    EXPECT_FALSE(ApplyEnabled(*window));
    // Equip then take off through the pane: apply disabled again.
    Choose(window, 3);
    EXPECT_EQ(Look(*window)[3], 7003);
    EXPECT_TRUE(ApplyEnabled(*window));
    ClickSlot(window, 3);
    EXPECT_EQ(SlotOf(*window, 3), kNotWorn);
    EXPECT_EQ(Look(*window)[3], 0);
    EXPECT_FALSE(ApplyEnabled(*window));
    // Slot 5 fills but the look stays.
    const std::vector<WORD> before = Look(*window);
    Choose(window, 4);
    EXPECT_EQ(SlotOf(*window, 4), 5);
    EXPECT_EQ(Look(*window), before);
    EXPECT_TRUE(ApplyEnabled(*window));
    // Kind 6 is ignored; a piece the item table lacks fills its slot
    // without a look.
    Choose(window, 5);
    EXPECT_EQ(SlotOf(*window, 5), kNotWorn);
    Choose(window, 6);
    EXPECT_EQ(SlotOf(*window, 6), 1);
    EXPECT_EQ(Look(*window)[1], 0);
}

TEST_F(ChangeEquipWindowTest, ApplySendsTheSixKeysAndTheWindowCloses)
{
    CChangeEquipWindow* window = OpenBuilt({{1, 100001, 1}, {0x0A, 5}, {0x0B, 500002}});
    ASSERT_NE(window, nullptr);
    Choose(window, 0x0A);
    Choose(window, 0x0B);
    ASSERT_TRUE(ApplyEnabled(*window));
    window->OnCommand(CChangeEquipWindow::ID_APPLY, 0, 0);
    const auto sent = TakeRequests(1);
    ASSERT_EQ(sent.size(), 1u);
    // 17/4 code 67, the serial, the own character, then slots 0 to 5:
    // key 0x0A, key 1, nothing for 2 to 4, key 0x0B.
    std::string expected = "11 04 00 43 SS SS 00 01 00 00 01";
    const auto key = [](DWORD first) {
        char text[40];
        std::snprintf(text, sizeof text, " 00 00 00 %02X 00 00 00 00 00 00 00 00", unsigned(first));
        return std::string(text);
    };
    for (DWORD k : {0x0Au, 0x01u, 0u, 0u, 0u, 0x0Bu}) expected += key(k);
    std::string hex = testsupport::ToHex(sent[0]);
    ASSERT_GE(hex.size(), 17u);
    hex.replace(12, 5, "SS SS");
    EXPECT_EQ(hex, expected);
    Settle();
    EXPECT_EQ(Window<CChangeEquipWindow>(kChangeEquipWindow), nullptr);
}

TEST_F(ChangeEquipWindowTest, ARefusedOrForeignAnswerEndsTheCommand)
{
    for (int refused : {0, 1}) {
        CChangeEquipWindow* window = Open(Candidates(2));
        ASSERT_NE(window, nullptr);
        const auto request = NextRequest();
        // A key the window did not ask for, or a failure result.
        const Wire answer = refused ? DetailAnswer(ListSerial(request), 67, 0, -1)
                                    : PieceAnswer(ListSerial(request), {{1, 100001}, {9, 100002}});
        ASSERT_TRUE(Answer(answer, [&] {
            Frames(1);
            return Window<CChangeEquipWindow>(kChangeEquipWindow) == nullptr;
        })) << refused;
    }
}

TEST_F(ChangeEquipWindowTest, ARefusedDetailRequestShowsTheErrorAndMarksNothingAsked)
{
    sock_.Close();
    ASSERT_TRUE(PollUntil([&] { return sock_.GetState() == CTernSocket::STATE_ENDED; }));
    CChangeEquipWindow* window = Open(Candidates(3));
    ASSERT_NE(window, nullptr);
    Frames();
    ASSERT_TRUE(window->IsErrorShown());
    EXPECT_TRUE(uitest::ShowsMessage(window->GetErrorBox().GetDrawLink(CRyBaseWindow::LIST_CLIENT), 1139));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(window->GetFetch().GetState(i), CDetailFetch::STATE_ASK) << i;
    window->PostCommand(CCommandBaseWindow::ID_ERROR_BOX, 0, 0);
    Settle();
    EXPECT_EQ(controller_.FindWindow(kChangeEquipWindow), nullptr);
    EXPECT_FALSE(controller_.IsCommandActive());
}

TEST_F(ChangeEquipWindowTest, TheBuiltWindowDrawsItsDividerAndTheFilledSlotsButton)
{
    CChangeEquipWindow* window = OpenBuilt({{1, 100001, 1}, {2, 200002}});
    ASSERT_NE(window, nullptr);
    const d3d9test::Pixels frame = DrawWindowFrames(2, "changeequip_built");
    RECT rect{};
    window->GetWindowRect(&rect);
    ASSERT_GT(frame.width, UINT(rect.left + 346));
    // The divider between the grid and the preview stands out of the
    // window's background on both sides of it.
    const std::uint32_t divider = frame.at(UINT(rect.left + 345), UINT(rect.top + 200));
    EXPECT_NE(divider, frame.at(UINT(rect.left + 365), UINT(rect.top + 200)));
    EXPECT_EQ(frame.at(UINT(rect.left + 365), UINT(rect.top + 200)),
              frame.at(UINT(rect.left + 365), UINT(rect.top + 300)));
    // Slot 1 holds the piece: its button is there and enabled; the empty
    // slots' buttons are disabled.
    EXPECT_TRUE(window->GetPane().GetButton(1).IsWindowEnabled());
    EXPECT_FALSE(window->GetPane().GetButton(0).IsWindowEnabled());
}

}  // namespace
