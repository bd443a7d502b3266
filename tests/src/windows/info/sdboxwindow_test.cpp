// The safe-deposit box window opened as the bank's box command opens it:
// its details fetched from the test game server (17 box keys and one
// belongings key first), moves between box and belongings with the fee,
// the limits by stack and capacity, and the commit's request.
#include "windows/service/sdboxwindow.h"

#include <gtest/gtest.h>

#include <map>

#include "belongings_fixture.h"

namespace {

using namespace belongingstest;

constexpr int kSdBoxWindow = CSDBoxWindow::WINDOW_ID;

// An entry of the box test's lists: key, item id, count, unit value, the
// ship a part is fitted to or the slot a piece is worn in.
struct SEntry {
    DWORD key;
    LONG id;
    unsigned count;
    // The default value suits the tests that do not look at the fee; those that do give their own.
    LONG price = 100;
    LONG fitted = 0;
    // An entry that names no slot keeps 255; only the worn-piece test gives another, slot 2.
    BYTE slot = 255;
};

// Builds what the window is opened with: keys alone, plus capacity, fee rate in percent and
// current ship. Item ids, counts and values are left out because the window has to fetch them;
// until then an entry's item id is 0.
CSDBoxData Keys(const std::vector<SEntry>& box, const std::vector<SEntry>& have, BYTE capacity, BYTE feeRate)
{
    CSDBoxData data;
    data.SetValue1(capacity);
    data.SetValue2(feeRate);
    data.SetValue3(9);  // the current ship
    for (const auto& e : box) {
        CSDBoxItem item;
        item.SetKey(e.key, 0, 0);
        data.GetBoxItems().Add(item);
    }
    for (const auto& e : have) {
        CSDBoxItem item;
        item.SetKey(e.key, 0, 0);
        data.GetHaveItems().Add(item);
    }
    return data;
}

class SDBoxTest : public BelongingsWindowTest {
protected:
    CSDBoxWindow* OpenKeys(const CSDBoxData& data)
    {
        // The 39 given here comes back as the third byte of the detail request, 27 in hex, and is
        // repeated in the answer.
        EXPECT_EQ(Open(&CCommandController::OpenSDBoxWindow, 39, data), 1);
        return Window<CSDBoxWindow>(kSdBoxWindow);
    }
    // Opens the box with the entries and answers its one detail request.
    CSDBoxWindow* OpenBox(const std::vector<SEntry>& box, const std::vector<SEntry>& have, BYTE capacity = 30,
                          BYTE feeRate = 10)
    {
        // Only one request is answered, so both lists together must fit into it. Twenty box keys
        // and two belongings keys would already need a second one, and the window would not be
        // built.
        CSDBoxWindow* window = OpenKeys(Keys(box, have, capacity, feeRate));
        if (!window) return nullptr;
        const auto request = Next();
        // The answer must carry the serial of the request it belongs to, and the number of details
        // for each list.
        Wire answer = ListAnswer(Serial(request), 39, unsigned(box.size()), unsigned(have.size()));
        // Box details are written before belongings details, the order in which the request names
        // the keys.
        for (const auto* list : {&box, &have})
            for (const auto& e : *list) Priced(answer, e.key, e.id, e.count, e.price, e.fitted, e.slot);
        // Frames are run until the window reports itself built, since the answer arrives through
        // the socket and not within this call.
        EXPECT_TRUE(Answer(answer, [&] {
            Frames(1);
            return window->IsBuilt();
        }));
        return window;
    }
    // Adds up all stacks of the item, so the result holds whether moved pieces joined a stack or
    // made a new entry.
    static LONG CountOf(const CSDBoxItemArray& list, LONG id)
    {
        LONG n = 0;
        for (INT_PTR i = 0; i < list.GetSize(); ++i)
            if (list[i].GetItemId() == id) n += list[i].GetCount();
        return n;
    }
    // Gives the grid position of the first entry with this id. The tests also use it as an index
    // into GetBox and GetHave, which relies on grid and array having the same order. The result is
    // -1 when the item is absent, which must not be used as an index.
    static int IndexOf(CGridSDBoxChild& grid, LONG id)
    {
        for (int i = 0; i < grid.GetCount(); ++i)
            if (grid.GetEntry(DWORD(i))->GetItemId() == id) return i;
        return -1;
    }
    static bool OkEnabled(CSDBoxWindow& window)
    {
        CDxWindow* ok = window.GetDlgItem(CSDBoxWindow::ID_OK);
        return ok && ok->IsWindowEnabled();
    }
};

TEST_F(SDBoxTest, TwentyBoxKeysGoOutAsSeventeenAndOneBelongingsKeyFirst)
{
    std::vector<SEntry> box;
    for (DWORD k = 1; k <= 20; ++k) box.push_back({k, 1500001, 1});
    CSDBoxWindow* window = OpenKeys(Keys(box, {{100, 1500002, 1}, {101, 1500003, 1}}, 30, 10));
    ASSERT_NE(window, nullptr);
    const auto first = Next();
    // 17, 5 and 39 in hex.
    EXPECT_EQ(testsupport::ToHex(testsupport::Bytes(first.begin(), first.begin() + 3)), "11 05 27");
    const SListRequest read = ReadListRequest(first, false);
    EXPECT_EQ(read.first, 17u);
    EXPECT_EQ(read.second, 1u);
    std::vector<DWORD> expected;
    for (DWORD k = 1; k <= 17; ++k) expected.push_back(k);
    // The one belongings key follows the 17 box keys, so the first request holds 18 of the 22
    // keys.
    expected.push_back(100);
    EXPECT_EQ(read.keys, expected);
    Wire answer = ListAnswer(Serial(first), 39, 17, 1);
    for (DWORD k = 1; k <= 17; ++k) Priced(answer, k, 1500001, 1, 100);
    Priced(answer, 100, 1500002, 1, 100);
    // The first box entry gets an item id only when the answer has been merged, which marks the
    // moment the second request can be looked for.
    ASSERT_TRUE(Answer(answer, [&] { return window->GetBox()[0].GetItemId() != 0; }));
    const auto second = Next();
    const SListRequest rest = ReadListRequest(second, false);
    EXPECT_EQ(rest.first, 3u);
    EXPECT_EQ(rest.second, 1u);
    // What is left: 20 - 17 = 3 box keys and 2 - 1 = 1 belongings key. The window is not built
    // while this request is open, though the first answer is already in.
    EXPECT_EQ(rest.keys, (std::vector<DWORD>{18, 19, 20, 101}));
    EXPECT_FALSE(window->IsBuilt());
}

TEST_F(SDBoxTest, TakingOnePieceOutChargesTheFeeAndPuttingItBackUndoesIt)
{
    SetPurse(1000);
    CSDBoxWindow* window = OpenBox({{1, 1500001, 5, 300}}, {{2, 100001, 1}});
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(OkEnabled(*window));
    // The stack holds five pieces, so a plain click does not move it but asks for the number
    // through the calculator.
    window->PostCommand(CSDBoxWindow::ID_BOX, CSelectGridChild::CODE_CLICK, IndexOf(window->GetBoxGrid(), 1500001));
    Settle();
    ASSERT_TRUE(window->GetCalculator().HasParentOrChild());
    // The calculator hands out its parameters as const. The cast sets the entered number directly,
    // in place of typing it, and must come before the OK command that reads it.
    const_cast<SCalcParam&>(window->GetCalculator().GetParam()).value = 1;
    window->PostCommand(CSDBoxWindow::ID_CALC_OUT, CRyCalcWin::CODE_OK, 0);
    Settle();
    EXPECT_EQ(CountOf(window->GetHave(), 1500001), 1);
    EXPECT_EQ(CountOf(window->GetBox(), 1500001), 4);
    // 1 piece of value 300 at 10 %.
    EXPECT_EQ(window->GetFee(), 30u);
    EXPECT_TRUE(OkEnabled(*window));
    // PutIn is called directly, so the counts can be checked without Settle.
    window->PutIn(window->GetHave()[IndexOf(window->GetHaveGrid(), 1500001)], 1);
    EXPECT_EQ(CountOf(window->GetBox(), 1500001), 5);
    // The fee follows the net change and not the number of moves: one piece out and the same piece
    // back leaves nothing to pay and nothing to commit.
    EXPECT_EQ(window->GetFee(), 0u);
    EXPECT_FALSE(OkEnabled(*window));
}

TEST_F(SDBoxTest, CtrlTakesWhatTheBelongingsStackHasRoomFor)
{
    CtrlFrame frame;
    CSDBoxWindow* window = OpenBox({{1, 1500001, 500}}, {{2, 1500001, 600}});
    ASSERT_NE(window, nullptr);
    CtrlFrame::Hold(true);
    // The belongings stack of 600 has room for 999 - 600 = 399 pieces. With Ctrl held these move
    // at once without the calculator, and 500 - 399 = 101 stay in the box.
    window->PostCommand(CSDBoxWindow::ID_BOX, CSelectGridChild::CODE_CLICK, 0);
    Settle();
    // Ctrl is released before the checks, so that it is not still held if one of them fails.
    CtrlFrame::Hold(false);
    EXPECT_FALSE(window->GetCalculator().HasParentOrChild());
    EXPECT_EQ(CountOf(window->GetHave(), 1500001), 999);
    EXPECT_EQ(CountOf(window->GetBox(), 1500001), 101);
}

TEST_F(SDBoxTest, AWornPieceIsMarkedGreyAndCannotBeClicked)
{
    CSDBoxWindow* window = OpenBox({}, {{1, 100001, 1, 100, 0, 2}, {2, 600001, 1, 100, 4}});
    ASSERT_NE(window, nullptr);
    std::map<int, std::vector<D3DCOLOR>> graphics;
    // Collects the colours of each graphic drawn in the belongings grid. Draws with a negative
    // graphic number are left out.
    for (const auto& d : uitest::ReadDrawList(window->GetHaveGrid().GetItemList()))
        if (d.graphic >= 0) graphics[d.graphic].push_back(d.colour);
    // Graphic 207 marks the worn piece and must be drawn once, for the two entries; the size is
    // asserted because the next line reads the first element.
    ASSERT_EQ(graphics[207].size(), 1u);
    EXPECT_EQ(graphics[207][0], CGridSDBoxItem::kGrey);
    // The part is fitted to ship 4, not the current ship 9.
    EXPECT_EQ(graphics[208].size(), 1u);
    const int worn = IndexOf(window->GetHaveGrid(), 100001);
    EXPECT_TRUE(window->GetHaveGrid().GetItemAt(worn)->IsDisabled());
    // The command is posted straight to the window, past the disabled grid entry, so the window
    // itself must refuse to move a worn piece.
    window->PostCommand(CSDBoxWindow::ID_HAVE, CSelectGridChild::CODE_CLICK, worn);
    Settle();
    EXPECT_EQ(CountOf(window->GetHave(), 100001), 1);
    EXPECT_EQ(CountOf(window->GetBox(), 100001), 0);
}

TEST_F(SDBoxTest, AtCapacityOnlyStacksThatMergeBelow999MayLeaveTheBox)
{
    // Capacity 2, two belongings entries: tonics 998 and a cutlass.
    CSDBoxWindow* window =
        OpenBox({{1, 1500001, 5}, {2, 1500002, 5}, {3, 100001, 1}}, {{4, 1500001, 998}, {5, 100002, 1}}, 2);
    ASSERT_NE(window, nullptr);
    // Tells whether the box entry with this id may be selected. An id not in the box also gives
    // false.
    const auto movable = [&](LONG id) {
        for (INT_PTR i = 0; i < window->GetBox().GetSize(); ++i)
            if (window->GetBox()[i].GetItemId() == id) return window->GetBox()[i].IsSelectable() != 0;
        return false;
    };
    // The belongings are full at two entries, but the stack of 998 has room for one more tonic, so
    // no new entry is needed. The other two items have no stack of their own id to join and would
    // need a third entry.
    EXPECT_TRUE(movable(1500001));
    EXPECT_FALSE(movable(1500002));
    EXPECT_FALSE(movable(100001));
}

TEST_F(SDBoxTest, ACapacityAbove30IsTakenAs30)
{
    CSDBoxWindow* window = OpenBox({}, {{1, 1500001, 3}}, 40);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetCapacity(), 30);
    bool shown = false;
    // The figure counts entries and not pieces: the single stack of three shows as 1, padded to
    // two places, against the limit of 30 and not the 40 given.
    for (const auto& d : uitest::Drawn(window->GetDrawLink(CRyBaseWindow::LIST_CLIENT), CSDBoxWindow::ID_FIGURES, 2))
        shown = shown || d.text == u" 1/30";
    EXPECT_TRUE(shown);
}

TEST_F(SDBoxTest, CommitSendsTheFeeRateAndEachBelongingsEntry)
{
    SetPurse(100000);
    // Belongings: a tonic stack (key 4) and a cutlass; the box: tonics
    // under another key and a second cutlass.
    CSDBoxWindow* window =
        OpenBox({{1, 1500001, 5, 10}, {2, 100002, 1, 50}}, {{4, 1500001, 2, 10}, {5, 100001, 1, 50}}, 30, 20);
    ASSERT_NE(window, nullptr);
    // The position is looked up anew for each move, because taking the cutlass out changes the box
    // and its grid.
    window->TakeOut(window->GetBox()[IndexOf(window->GetBoxGrid(), 100002)], 1);
    window->TakeOut(window->GetBox()[IndexOf(window->GetBoxGrid(), 1500001)], 3);
    // (50 + 3 x 10) x 20 / 100.
    EXPECT_EQ(window->GetFee(), 16u);
    ASSERT_TRUE(OkEnabled(*window));
    // Takes away the requests sent so far, so that the next take holds the commit alone.
    TakeRequests(0);
    window->PostCommand(CSDBoxWindow::ID_OK, 0, 0);
    Settle();
    const auto sent = Hex(TakeRequests(1));
    ASSERT_EQ(sent.size(), 1u);
    // substr throws when its start lies beyond the end, so the length is asserted first.
    ASSERT_GT(sent[0].size(), 18u);
    EXPECT_EQ(sent[0].substr(0, 12), "11 04 00 27 ");
    // Facility character, rate 20, three entries in display order: the
    // two cutlasses, then 5 tonics under the belongings' own key 4.
    EXPECT_EQ(sent[0].substr(18),
              "00 01 00 00 02 14 03 "
              "00 00 00 05 00 00 00 00 00 00 00 00 00 01 "
              "00 00 00 02 00 00 00 00 00 00 00 00 00 01 "
              "00 00 00 04 00 00 00 00 00 00 00 00 00 05");
    EXPECT_FALSE(controller_.IsCommandActive());
}

TEST_F(SDBoxTest, AFeeAndAPurseAboveTheSignedRangeShowCappedAndTheFeeIsPayable)
{
    // LONG has 32 bits here, so the purse is held as the negative number -1,294,967,296. It covers
    // the fee only if it is read as unsigned.
    SetPurse(LONG(3000000000u));
    // One piece of value 999,999,999 at 250 %: a fee of 2,499,999,997.
    CSDBoxWindow* window = OpenBox({{1, 100001, 1, 999999999}}, {}, 30, 250);
    ASSERT_NE(window, nullptr);
    window->TakeOut(window->GetBox()[IndexOf(window->GetBoxGrid(), 100001)], 1);
    // The product 999,999,999 x 250 = 249,999,999,750 does not fit into 32 bits, so it needs a
    // wider type before the division by 100. The half left over is cut off.
    EXPECT_EQ(window->GetFee(), 2499999997u);
    EXPECT_TRUE(OkEnabled(*window));
    // The fee row (user 3) and the purse row (user 4), white: the purse covers the fee.
    for (const DWORD user : {3u, 4u}) {
        SCOPED_TRACE(user);
        std::vector<int> amounts;
        std::vector<D3DCOLOR> colours;
        // Draws without a gold amount, such as plain text in the same row, are skipped.
        for (const auto& d :
             uitest::Drawn(window->GetDrawLink(CRyBaseWindow::LIST_CLIENT), CSDBoxWindow::ID_FIGURES, user))
            if (d.gold) {
                amounts.push_back(*d.gold);
                colours.push_back(d.colour);
            }
        // Both rows show the cap of 100,000,000, although fee and purse differ. Comparing whole
        // vectors also proves that each row draws one amount.
        EXPECT_EQ(amounts, std::vector<int>{100000000});
        EXPECT_EQ(colours, std::vector<D3DCOLOR>{0xFFFFFFFF});
    }
}

TEST_F(SDBoxTest, TheBelongingsDeliveryDoesNotReachTheBox)
{
    CSDBoxWindow* window = OpenBox({}, {});
    ASSERT_NE(window, nullptr);
    // The result 0 says that no window took the delivery; the box must stay open as the same
    // object.
    EXPECT_EQ(controller_.DeliverBelongings(), 0);
    EXPECT_EQ(controller_.FindWindow(kSdBoxWindow), window);
}

}  // namespace
