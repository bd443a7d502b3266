// The bag binder window: which consumables and documents may move, the
// bag's slot count as stacks and documents move, filling stacks, when it
// may submit, and the request carrying the binder's whole contents.
#include "windows/info/bagbinderwindow.h"

#include <gtest/gtest.h>

#include "belongings_fixture.h"
#include "ui/windowmanager.h"
#include "windows/info/belongingswindow.h"

namespace {

using namespace belongingstest;

// Makes one stack with its own key. Two stacks may share an item id, and the key is then what
// tells them apart.
COtherItem Stack(DWORD key, LONG id, LONG count)
{
    COtherItem item(id);
    item.SetItemKey(CItemID(key, 0, 0));
    item.SetCount(count);
    return item;
}

void Put(CBagBinderItemArray& array, COtherItem item) { array.Add(item); }

// Opens the binder directly under the root window from data the test fills in. The submit test
// instead reaches the binder that belongs to the belongings window and leaves binder_ unused.
class BagBinderTest : public BelongingsWindowTest {
protected:
    void TearDown() override
    {
        // A test may have destroyed the binder already or not have opened it at all. It goes
        // before the base TearDown, while the fixture's windows are still there.
        if (binder_.HasParentOrChild()) binder_.Destroy();
        BelongingsWindowTest::TearDown();
    }
    CBagBinderWindow& Open(const CBagBinderData& data)
    {
        // A failed creation is recorded but does not stop the test, since a function that returns
        // a reference cannot use ASSERT.
        EXPECT_TRUE(
            binder_.CreateFrom(CDxWindowManager::GetInstance().GetRootWindow(), CBagBinderWindow::WINDOW_ID, data));
        Settle();
        return binder_;
    }
    // Answers for the first entry with this id; an id that is missing from the array counts as not
    // available.
    static bool Available(const CBagBinderItemArray& array, LONG id)
    {
        for (INT_PTR i = 0; i < array.GetSize(); ++i)
            if (array[i].GetItemId() == id) return array[i].GetAvailable() != 0;
        return false;
    }
    // Adds up all stacks of the id, so 0 means that nothing of it is left.
    static LONG CountOf(const CBagBinderItemArray& array, LONG id)
    {
        LONG n = 0;
        for (INT_PTR i = 0; i < array.GetSize(); ++i)
            if (array[i].GetItemId() == id) n += array[i].GetCount();
        return n;
    }
    // A control that does not exist counts as disabled.
    static bool Enabled(CDxWindow& window, int id)
    {
        CDxWindow* control = window.GetDlgItem(id);
        return control && control->IsWindowEnabled();
    }

    CBagBinderWindow binder_;
};

TEST_F(BagBinderTest, AFullBinderTakesOnlyConsumablesWithAStackBelow200)
{
    CBagBinderData data;
    // Both binder slots are taken by the two stacks below, so a consumable can get in only by
    // joining a stack of its own id.
    data.binderSlots = 2;
    data.slotsUsed = 10;
    Put(data.binderConsumables, Stack(20, 1500001, 150));
    Put(data.binderConsumables, Stack(21, 1500002, 200));
    Put(data.bagConsumables, Stack(1, 1500001, 5));  // its stack has room
    Put(data.bagConsumables, Stack(2, 1500002, 5));  // its stack is full
    Put(data.bagConsumables, Stack(3, 1500003, 5));  // no stack, no free one
    CBagBinderWindow& window = Open(data);
    const CBagBinderItemArray& bag = window.GetData().bagConsumables;
    EXPECT_TRUE(Available(bag, 1500001));
    EXPECT_FALSE(Available(bag, 1500002));
    EXPECT_FALSE(Available(bag, 1500003));
    // The grey cells cannot be clicked.
    CGridBagBinderChild& grid = window.GetGrid(0);
    int disabled = 0;
    for (int i = 0; i < grid.GetCount(); ++i) disabled += grid.GetItemAt(i)->IsDisabled() ? 1 : 0;
    // The second and third bag stacks, matching the availability checked above.
    EXPECT_EQ(disabled, 2);
}

TEST_F(BagBinderTest, SixteenDocumentsMakeEveryBagDocumentUnavailable)
{
    // 15 is the last number that leaves room for one more document, 16 the first that does not.
    for (int held : {15, 16}) {
        CBagBinderData data;
        data.binderSlots = 4;
        // All have the same item id but keys from 30 upwards, so they count as separate documents
        // and do not clash with the bag's keys 1 and 2.
        for (int i = 0; i < held; ++i) Put(data.binderDocuments, Stack(DWORD(30 + i), 1700001, 1));
        Put(data.bagDocuments, Stack(1, 1800001, 1));
        Put(data.bagDocuments, Stack(2, 1900001, 1));
        CBagBinderWindow& window = Open(data);
        const CBagBinderItemArray& bag = window.GetData().bagDocuments;
        EXPECT_EQ(Available(bag, 1800001), held < 16) << held;
        EXPECT_EQ(Available(bag, 1900001), held < 16) << held;
        // The same window object is created again in the next round, so it has to be destroyed
        // first. The bag reference points into its data and is not used after this.
        binder_.Destroy();
    }
}

TEST_F(BagBinderTest, AWholeStackFreesABagSlotAPartDoesNot)
{
    CBagBinderData data;
    data.binderSlots = 4;
    data.slotsUsed = 20;
    Put(data.bagConsumables, Stack(1, 1500001, 10));
    Put(data.bagConsumables, Stack(2, 1500002, 10));
    CBagBinderWindow& window = Open(data);
    // The item names the stack and the second argument says how many pieces go: 4 of 10, so 6 stay
    // behind and keep their slot.
    window.MoveToBinder(Stack(1, 1500001, 10), 4);
    EXPECT_EQ(window.GetData().slotsUsed, 20);
    EXPECT_EQ(CountOf(window.GetData().bagConsumables, 1500001), 6);
    // All 10 pieces go, the stack disappears from the bag and the count drops from 20 to 19.
    window.MoveToBinder(Stack(2, 1500002, 10), 10);
    EXPECT_EQ(window.GetData().slotsUsed, 19);
    EXPECT_EQ(CountOf(window.GetData().bagConsumables, 1500002), 0);
    // Back out as a new bag stack takes a slot again.
    window.MoveToBelongings(Stack(2, 1500002, 10), 3);
    EXPECT_EQ(window.GetData().slotsUsed, 20);
    EXPECT_EQ(CountOf(window.GetData().binderConsumables, 1500002), 7);
}

TEST_F(BagBinderTest, FillingStopsAt200AndLeavesTheRestInTheBag)
{
    CBagBinderData data;
    data.binderSlots = 4;
    data.slotsUsed = 5;
    Put(data.binderConsumables, Stack(20, 1500001, 150));
    Put(data.bagConsumables, Stack(1, 1500001, 80));
    CBagBinderWindow& window = Open(data);
    EXPECT_TRUE(Enabled(window, CBagBinderWindow::ID_FILL));
    window.PostCommand(CBagBinderWindow::ID_FILL, 0, 0);
    Settle();
    // The stack had room for 200 - 150 = 50 pieces, so 80 - 50 = 30 remain. They still occupy
    // their bag slot, which is why the slot count stays at 5.
    EXPECT_EQ(CountOf(window.GetData().binderConsumables, 1500001), 200);
    EXPECT_EQ(CountOf(window.GetData().bagConsumables, 1500001), 30);
    EXPECT_EQ(window.GetData().slotsUsed, 5);
    // The one stack in the binder is full, so there is nothing more to fill.
    EXPECT_FALSE(Enabled(window, CBagBinderWindow::ID_FILL));
}

TEST_F(BagBinderTest, DocumentsOutPastFiftySlotsTurnTheCountRedAndBlockSubmit)
{
    CBagBinderData data;
    data.binderSlots = 4;
    data.slotsUsed = 49;
    Put(data.binderDocuments, Stack(30, 1700001, 1));
    Put(data.binderDocuments, Stack(31, 1800001, 1));
    CBagBinderWindow& window = Open(data);
    // Nothing changed yet: no submit.
    EXPECT_FALSE(window.CanSubmit());
    // Finds the slot count among the drawn texts by its shape, five characters with the slash in
    // the middle such as "50/50". Without such a text it returns 0, which matches neither expected
    // colour.
    const auto countColour = [&] {
        for (const auto& d : uitest::Drawn(window.GetDrawLink(CRyBaseWindow::LIST_CLIENT), CBagBinderWindow::ID_COUNT))
            if (d.text.size() == 5 && d.text[2] == u'/') return d.colour;
        return D3DCOLOR(0);
    };
    // Each document taken out needs a bag slot of its own: 49 becomes 50, which is still allowed.
    window.MoveDocumentOut(Stack(30, 1700001, 1));
    EXPECT_EQ(window.GetData().slotsUsed, 50);
    EXPECT_EQ(countColour(), 0xFFFFFFFFu);
    EXPECT_TRUE(Enabled(window, CBagBinderWindow::ID_SUBMIT));
    // The 51st slot is more than the bag has. The move itself goes through, but submitting stays
    // blocked until the count is back within 50.
    window.MoveDocumentOut(Stack(31, 1800001, 1));
    EXPECT_EQ(window.GetData().slotsUsed, 51);
    EXPECT_EQ(countColour(), 0xFFFF8080u);
    EXPECT_FALSE(Enabled(window, CBagBinderWindow::ID_SUBMIT));
}

TEST_F(BagBinderTest, SubmitSendsTheBindersCompleteContents)
{
    // A bag of a tonic stack and a chart, the binder holding one stack and
    // one map; reached from the belongings window's button.
    CBelongingsData bag;
    bag.SetValue3(4);
    // The bag is announced by keys alone; the server's answer below supplies the items for keys 1
    // and 2.
    for (DWORD k = 1; k <= 2; ++k) {
        SIndexPack pack;
        pack.m_key = CItemID(k, 0, 0);
        bag.GetPackList(1).Add(pack);
    }
    COtherItem map = Stack(30, 1900001, 1);
    bag.GetBagItems(0).Add(map);
    COtherItem stack = Stack(20, 1500002, 7);
    bag.GetBagItems(1).Add(stack);
    ASSERT_EQ(controller_.OpenBelongingsWindow(bag), 1);
    windows_.Update();
    auto* belongings = Window<CBelongingsWindow>(CBelongingsWindow::WINDOW_ID);
    ASSERT_NE(belongings, nullptr);
    const auto request = Next();
    Wire answer = ListAnswer(Serial(request), 68, 2, 0);
    Tonic(answer, 1, 12);
    Plain(answer, 2, 1700001);
    ASSERT_TRUE(Answer(answer, [&] {
        Frames(1);
        return belongings->IsBuilt();
    }));
    belongings->PostCommand(CBelongingsWindow::ID_BINDER, 0, 0);
    Settle();
    CBagBinderWindow& window = belongings->GetBagBinderWindow();
    ASSERT_TRUE(window.HasParentOrChild());
    EXPECT_FALSE(belongings->IsWindowVisible());
    // The tonic and the chart take one slot each; the binder's own map and stack are not counted.
    EXPECT_EQ(window.GetData().slotsUsed, 2);
    EXPECT_FALSE(Enabled(window, CBagBinderWindow::ID_SUBMIT));
    // The chart goes in: 17/4 code 82 with both stacks' ids and counts
    // (the old and the tonic, by bag order) and both documents' keys.
    window.PostCommand(CBagBinderWindow::ID_BAG_DOCUMENTS, CSelectGridChild::CODE_CLICK, 0);
    Settle();
    ASSERT_TRUE(Enabled(window, CBagBinderWindow::ID_SUBMIT));
    // Clears what was received before, so that the single request expected below is the submit.
    TakeRequests(0);
    window.PostCommand(CBagBinderWindow::ID_SUBMIT, 0, 0);
    Settle();
    const auto sent = Hex(TakeRequests(1));
    ASSERT_EQ(sent.size(), 1u);
    // substr throws when it starts beyond the end, so a short request has to stop the test here.
    ASSERT_GT(sent[0].size(), 18u);
    // Characters 12 to 17 are the two serial bytes and are left out of both comparisons.
    EXPECT_EQ(sent[0].substr(0, 12), "11 04 00 52 ");
    EXPECT_EQ(sent[0].substr(18),
              "00 01 00 00 01 "
              "01 00 16 E3 62 00 07 "
              "02 00 00 00 02 00 00 00 00 00 00 00 00 00 00 00 1E 00 00 00 00 00 00 00 00");
    EXPECT_FALSE(controller_.IsCommandActive());
}

}  // namespace
