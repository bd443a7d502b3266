// The belongings window opened as the bag command's data reply opens it:
// the details fetched 17 at a time from the test game server, the cell
// markers, the slot count and the panel's kind text; then the dump window
// made from it, its moves, its claims and its request.
#include "windows/info/belongingswindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "belongings_fixture.h"

namespace {

using namespace belongingstest;

constexpr int kBelongingsWindow = CBelongingsWindow::WINDOW_ID;

// A bag of item keys 1..items and claim numbers 0..claims-1; the first
// announced entries of each are sent unasked.
CBelongingsData Bag(int items, int claims = 0, int announcedItems = 0, int announcedClaims = 0)
{
    CBelongingsData data;
    data.SetValue4(77);  // the viewed ship
    for (int i = 0; i < items; ++i) {
        SIndexPack pack;
        // Keys start at 1 while claim numbers start at 0; the answers written by the tests have to
        // use the same numbers.
        pack.m_key = CItemID(DWORD(i + 1), 0, 0);
        // State 1 marks an entry whose details the server sends by itself, so the window must not
        // ask for it.
        pack.m_dwState = i < announcedItems ? 1 : 0;
        data.GetPackList(1).Add(pack);
    }
    for (int i = 0; i < claims; ++i) {
        SIndexPack pack;
        pack.m_dwValue = DWORD(i);
        pack.m_dwState = i < announcedClaims ? 1 : 0;
        data.GetPackList(2).Add(pack);
    }
    return data;
}

// Opens bags through the controller and answers their detail requests. The dump tests build on it
// as well.
class BelongingsTest : public BelongingsWindowTest {
protected:
    CBelongingsWindow* OpenBag(const CBelongingsData& data)
    {
        EXPECT_EQ(controller_.OpenBelongingsWindow(data), 1);
        // Runs the windows once, so that the window exists when it is looked up. An empty bag is
        // already built at this point.
        windows_.Update();
        return Window<CBelongingsWindow>(kBelongingsWindow);
    }
    // Opens a bag of the items the answer writes (keys 1..n) and answers
    // its one request with them.
    CBelongingsWindow* OpenBuilt(int items, int claims, const std::function<void(Wire&)>& entries)
    {
        // Items and claims together must not exceed 17, because a larger bag needs a second
        // request, which is not answered here.
        CBelongingsWindow* window = OpenBag(Bag(items, claims));
        if (!window) return nullptr;
        const auto request = Next();
        Wire answer = ListAnswer(Serial(request), 68, unsigned(items), unsigned(claims));
        // The callback has to write as many records as the counts announce, items first and then
        // claims.
        entries(answer);
        // The condition runs a frame each time it is tried, because the window gets built in a
        // frame and not on arrival of the answer.
        EXPECT_TRUE(Answer(answer, [&] {
            Frames(1);
            return window->IsBuilt();
        }));
        return window;
    }
    // Counts how often each graphic number is drawn. Entries with a negative number are skipped,
    // and a graphic that was not drawn reads as 0 through the map's index operator.
    static std::map<int, int> Graphics(const CDrawPrimitiveLink* list)
    {
        std::map<int, int> out;
        for (const auto& d : uitest::ReadDrawList(list))
            if (d.graphic >= 0) ++out[d.graphic];
        return out;
    }
};

TEST_F(BelongingsTest, FortyKeysGoOutSeventeenAtATimeEachAfterTheAnswer)
{
    CBelongingsWindow* window = OpenBag(Bag(40));
    ASSERT_NE(window, nullptr);
    // Until built: the net-wait window and the close button, no dump button.
    EXPECT_TRUE(window->GetNetWait().HasParentOrChild());
    EXPECT_NE(window->GetDlgItem(CBelongingsWindow::ID_CLOSE), nullptr);
    EXPECT_EQ(window->GetDlgItem(CBelongingsWindow::ID_DUMP), nullptr);
    // Runs on through all batches, so the expected keys are 1 to 17, then 18 to 34, then 35 to 40.
    DWORD next = 1;
    for (unsigned batch : {17u, 17u, 6u}) {
        const auto request = Next();
        ASSERT_GE(request.size(), 7u);
        // 17, 5 and code 68 in hexadecimal; the serial follows and differs from request to
        // request.
        EXPECT_EQ(testsupport::ToHex(testsupport::Bytes(request.begin(), request.begin() + 3)), "11 05 44");
        const SListRequest read = ReadListRequest(request, true);
        EXPECT_EQ(read.first, batch);
        EXPECT_EQ(read.second, 0u);
        // Seven bytes of header and counts, then twelve for each key: 211 bytes for 17 keys and 79
        // for the last 6.
        EXPECT_EQ(request.size(), 7u + 12u * batch);
        std::vector<DWORD> expected(batch);
        for (DWORD& k : expected) k = next++;
        EXPECT_EQ(read.keys, expected);
        // Nothing more while the answer is out.
        Frames();
        EXPECT_EQ(PendingRequestCount(), 0u);
        EXPECT_FALSE(window->IsBuilt());
        Wire answer = ListAnswer(Serial(request), 68, batch, 0);
        // Each key gets an item id of its own, so the finished grid can be checked for 40 separate
        // cells.
        for (DWORD k : expected) Tonic(answer, k, 1, 1, LONG(1500000 + k));
        ASSERT_TRUE(Answer(answer, [&] {
            Frames(1);
            // Waits until the answer has had its effect: either the next request is out or the
            // window is built. After the last batch next is 41, so the wait ends there and the
            // frames below the loop finish the building.
            return window->IsBuilt() || PendingRequestCount() > 0 || next > 40;
        }));
    }
    Frames();
    EXPECT_TRUE(window->IsBuilt());
    EXPECT_FALSE(window->GetNetWait().HasParentOrChild());
    EXPECT_EQ(window->GetGrid().GetCount(), 40);
    EXPECT_EQ(window->GetGrid().GetCurSel(), 0);
}

TEST_F(BelongingsTest, KeysAndClaimsShareABatchAndClaimsGoAsBytes)
{
    // 15 keys leave room for two of the four claims in a batch of 17. Each claim takes a single
    // byte, its number, in place of a twelve-byte key.
    CBelongingsWindow* window = OpenBag(Bag(15, 4));
    ASSERT_NE(window, nullptr);
    const SListRequest first = ReadListRequest(Next(), true);
    EXPECT_EQ(first.first, 15u);
    EXPECT_EQ(first.second, 2u);
    EXPECT_EQ(first.bytes, (std::vector<BYTE>{0, 1}));
}

TEST_F(BelongingsTest, AnnouncedDetailsAreAwaitedWithoutARequest)
{
    // All three entries are announced, so there is nothing to ask for.
    CBelongingsWindow* window = OpenBag(Bag(3, 0, 3));
    ASSERT_NE(window, nullptr);
    Frames();
    EXPECT_EQ(PendingRequestCount(), 0u);
    // Two of them arrive unasked: still waiting, still no request.
    Wire part = Wire{}.U8(109).U8(5).U8(68).U8(2).U8(0);
    Tonic(part, 1, 2);
    Tonic(part, 2, 3, 1, 1500002);
    // Waits for the items to arrive and not for the building, which must not happen while the
    // third is still due.
    ASSERT_TRUE(Answer(part, [&] { return window->GetItems().GetCount() == 2; }));
    Frames();
    EXPECT_FALSE(window->IsBuilt());
    EXPECT_EQ(PendingRequestCount(), 0u);
    Wire last = Wire{}.U8(109).U8(5).U8(68).U8(1).U8(0);
    Tonic(last, 3, 1, 1, 1500003);
    ASSERT_TRUE(Answer(last, [&] {
        Frames(1);
        return window->IsBuilt();
    }));
    EXPECT_EQ(PendingRequestCount(), 0u);
    EXPECT_EQ(window->GetGrid().GetCount(), 3);
}

TEST_F(BelongingsTest, AnAnswerNamingAnEntryNotAskedEndsTheCommand)
{
    CBelongingsWindow* window = OpenBag(Bag(2));
    ASSERT_NE(window, nullptr);
    const auto request = Next();
    Wire answer = ListAnswer(Serial(request), 68, 2, 0);
    Tonic(answer, 1, 1);
    // Key 9 is not in this bag of two. The record before it is valid, yet the whole command ends
    // and the window is gone.
    Tonic(answer, 9, 1);
    ASSERT_TRUE(Answer(answer, [&] { return controller_.FindWindow(kBelongingsWindow) == nullptr; }));
    EXPECT_FALSE(controller_.IsCommandActive());
}

TEST_F(BelongingsTest, AnAnswerOfAnotherSerialIsNotTheWindows)
{
    CBelongingsWindow* window = OpenBag(Bag(1));
    ASSERT_NE(window, nullptr);
    const auto request = Next();
    // The serial is one too high. The two answers also differ in their count, 1 against 4, so the
    // check at the end shows which of them was taken.
    Wire foreign = ListAnswer(Serial(request) + 1, 68, 1, 0);
    Tonic(foreign, 1, 1);
    Wire own = ListAnswer(Serial(request), 68, 1, 0);
    Tonic(own, 1, 4);
    // Sent ahead of the window's own answer, so the client meets the foreign one first.
    ASSERT_TRUE(server_.Push({foreign.b}));
    ASSERT_TRUE(Answer(own, [&] {
        Frames(1);
        return window->IsBuilt();
    }));
    ASSERT_EQ(window->GetItems().GetCount(), 1);
    EXPECT_EQ(window->GetItems().GetAt(0)->GetCount(), 4);
}

TEST_F(BelongingsTest, AnEmptyBagBuildsAtTheFirstFrame)
{
    CBelongingsWindow* window = OpenBag(Bag(0));
    ASSERT_NE(window, nullptr);
    // Built in the frame that opened it.
    ASSERT_TRUE(window->IsBuilt());
    EXPECT_NE(window->GetDlgItem(CBelongingsWindow::ID_DUMP), nullptr);
    EXPECT_NE(window->GetDlgItem(CBelongingsWindow::ID_BINDER), nullptr);
    EXPECT_EQ(PendingRequestCount(), 0u);
    EXPECT_EQ(window->GetGrid().GetCount(), 0);
    // With no cell there is no selection, and therefore nothing is drawn for the panel either.
    EXPECT_EQ(window->GetGrid().GetCurSel(), -1);
    const auto count = uitest::Drawn(window->GetDrawLink(CRyBaseWindow::LIST_CLIENT), CBelongingsWindow::PANEL_MASK);
    std::vector<std::u16string> texts;
    for (const auto& d : count)
        if (!d.text.empty()) texts.push_back(d.text);
    // Compares the whole list, so no other text may be drawn under this mask; the count is padded
    // to two places.
    EXPECT_EQ(texts, std::vector<std::u16string>{u" 0/50"});
    EXPECT_TRUE(uitest::Drawn(window->GetDrawLink(CRyBaseWindow::LIST_CLIENT), CBelongingsWindow::ID_PANEL).empty());
}

TEST_F(BelongingsTest, RefusedDetailRequestShowsTheErrorAndMarksNothing)
{
    sock_.Close();
    // The socket needs time to end. If the window opened earlier, its request might still be
    // accepted and no error would show.
    ASSERT_TRUE(PollUntil([&] { return sock_.GetState() == CTernSocket::STATE_ENDED; }));
    CBelongingsWindow* window = OpenBag(Bag(3));
    ASSERT_NE(window, nullptr);
    Frames();
    ASSERT_TRUE(window->IsErrorShown());
    EXPECT_TRUE(uitest::ShowsMessage(window->GetErrorBox().GetDrawLink(CRyBaseWindow::LIST_CLIENT), 1139));
    // A request that could not be sent must not count as pending, or the window would wait for an
    // answer that cannot come.
    EXPECT_FALSE(window->IsRequestPending());
    // Confirming the error box is what ends the window; until then it stays open with the error.
    window->PostCommand(CCommandBaseWindow::ID_ERROR_BOX, 0, 0);
    Settle();
    EXPECT_EQ(controller_.FindWindow(kBelongingsWindow), nullptr);
}

TEST_F(BelongingsTest, CellMarkersFollowTheItemsState)
{
    // Each row gives one record and how often graphics 206, 207 and 208 must be drawn for it. For
    // equipment the high half of the mark byte gives 207 and goes before the low half, which gives
    // 206: 0x21 has both and shows 207 alone. For ship parts the fitted ship decides: 77 is the
    // viewed ship, 5 another one, and 0 none.
    const struct {
        const char* name;
        std::function<void(Wire&)> entry;
        int claims;
        int g206, g207, g208;
    } cases[] = {
        {"worn high nibble", [](Wire& w) { Equip(w, 1, 100001, 0x10); }, 0, 0, 1, 0},
        {"worn both nibbles", [](Wire& w) { Equip(w, 1, 100001, 0x21); }, 0, 0, 1, 0},
        {"special low nibble", [](Wire& w) { Equip(w, 1, 100001, 0x04); }, 0, 1, 0, 0},
        {"plain equipment", [](Wire& w) { Equip(w, 1, 100001, 0); }, 0, 0, 0, 0},
        {"part on the viewed ship", [](Wire& w) { Part(w, 1, 600001, 77); }, 0, 0, 1, 0},
        {"part on another ship", [](Wire& w) { Part(w, 1, 600001, 5); }, 0, 0, 0, 1},
        {"part in the hold", [](Wire& w) { Part(w, 1, 600001, 0); }, 0, 0, 0, 0},
        {"unavailable claim", [](Wire& w) { Claim(w, 0); }, 1, 0, 1, 0},
        {"claim", [](Wire& w) { Claim(w, 1); }, 1, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // A row with a claim has no item, so the grid holds a single cell in every case.
        CBelongingsWindow* window = OpenBuilt(c.claims ? 0 : 1, c.claims, c.entry);
        ASSERT_NE(window, nullptr) << c.name;
        auto graphics = Graphics(window->GetGrid().GetItemList());
        // Graphic 593 is drawn once for a cell, which confirms that the grid shows exactly one.
        EXPECT_EQ(graphics[593], 1) << c.name;
        EXPECT_EQ(graphics[206], c.g206) << c.name;
        EXPECT_EQ(graphics[207], c.g207) << c.name;
        EXPECT_EQ(graphics[208], c.g208) << c.name;
        // Ends the command, so that the next row can open a new window.
        controller_.EndCommand();
        Settle();
    }
}

TEST_F(BelongingsTest, TheSlotCountLeavesOutClaimsAndKinds13To16)
{
    CBelongingsWindow* window = OpenBuilt(6, 1, [](Wire& w) {
        Tonic(w, 1, 5);
        Equip(w, 2, 100001, 0);
        Plain(w, 3, 1300001);
        Plain(w, 4, 1400001);
        // Written by hand because neither Tonic nor Plain produces this record: 1600001 / 100000
        // gives kind 16, with two 16-bit values after the id.
        w.Key(5).U8(1).U32(1600001).U16(9).U16(0);
        Plain(w, 6, 1700001);
        Claim(w);
    });
    ASSERT_NE(window, nullptr);
    // The kind 16 goods (group 2) are not listed.
    EXPECT_EQ(window->GetGrid().GetCount(), 6);
    std::vector<std::u16string> texts;
    for (const auto& d : uitest::Drawn(window->GetDrawLink(CRyBaseWindow::LIST_CLIENT), CBelongingsWindow::PANEL_MASK))
        if (!d.text.empty() && d.text.find(u'/') != std::u16string::npos) texts.push_back(d.text);
    // The tonic, the cutlass and the chart.
    EXPECT_EQ(texts, std::vector<std::u16string>{u" 3/50"});
}

TEST_F(BelongingsTest, CannonKindTextNamesTheTypeOnlyForTypesZeroToTwo)
{
    // A cannon's type is looked up in the item tables, so they must be loaded before any text is
    // asked for.
    LoadTreeTables();
    CBelongingsWindow* window = OpenBag(Bag(0));
    ASSERT_NE(window, nullptr);
    // A cannon without a usable type gives an empty text and not a bare "Cannon". The sail has no
    // type to name, so its text comes without brackets.
    const struct {
        LONG id;
        std::u16string text;
    } cases[] = {
        {700002, u"Cannon (light)"},
        {700001, u"Cannon (medium)"},
        {700003, u"Cannon (heavy)"},
        {700004, u""},  // type 3
        {700099, u""},  // no record
        {600001, u"Sail"},
    };
    for (const auto& c : cases) EXPECT_EQ(std::u16string(window->KindText(c.id).GetString()), c.text) << c.id;
}

TEST_F(BelongingsTest, ThePanelShowsTheSelectedItemAndItsSkill)
{
    LoadTreeTables();
    // The item lookup needs the loaded table added to it before the window opens.
    ASSERT_TRUE(core_.m_baseItems.AddTable(core_.m_tables.m_items));
    // A recipe note naming skill 28 (Cooking) is the only item.
    CBelongingsWindow* window = OpenBuilt(1, 0, [](Wire& w) { Plain(w, 1, 1800001); });
    ASSERT_NE(window, nullptr);
    // No click is needed: the first cell is selected when the window is built, so the panel
    // already shows the note.
    const auto panel = uitest::Drawn(window->GetDrawLink(CRyBaseWindow::LIST_CLIENT), CBelongingsWindow::ID_PANEL);
    std::vector<std::u16string> texts;
    for (const auto& d : panel)
        if (!d.text.empty()) texts.push_back(d.text);
    // The panel draws other texts as well, so the skill's name is searched for among them.
    EXPECT_NE(std::find(texts.begin(), texts.end(), u"Cooking"), texts.end());
    EXPECT_EQ(std::u16string(window->GetDescriptionBox().GetText().GetString()), u"Teaches a dish.");
    EXPECT_EQ(std::u16string(window->GetSkillBox().GetText().GetString()), u"Feeds the crew.");
}

// ---- Dump window --------------------------------------------------------------------------------

class DumpTest : public BelongingsTest {
protected:
    // A bag of a stack of 5 tonics (key 1), a cutlass (key 2), an item that
    // may not be thrown away (key 3) and a ship claim.
    CDumpWindow* OpenDump()
    {
        belongings_ = OpenBuilt(3, 1, [](Wire& w) {
            Tonic(w, 1, 5);
            Equip(w, 2, 100001, 0);
            Tonic(w, 3, 1, 0, 1500002);
            Claim(w);
        });
        if (!belongings_) return nullptr;
        belongings_->PostCommand(CBelongingsWindow::ID_DUMP, 0, 0);
        Settle();
        CDumpWindow& dump = belongings_->GetDumpWindow();
        // The dump window is a member of the belongings window and can be reached even when
        // closed; having a parent tells whether it is really open.
        return dump.HasParentOrChild() ? &dump : nullptr;
    }
    // The bag grid's index of the first wrapper of the item id.
    static int IndexOf(CGridDumpChild& grid, LONG id)
    {
        // Gives -1 when the grid has no such item. Indexes can shift when an item leaves the bag,
        // so tests look them up again before each click.
        for (int i = 0; i < grid.GetCount(); ++i)
            if (grid.GetEntry(DWORD(i)) && grid.GetEntry(DWORD(i))->GetItemId() == id) return i;
        return -1;
    }
    // Adds up all entries of the id, so it does not tell one merged entry from several; a test
    // that cares checks the list's length too.
    static LONG CountOf(const CHaveItemList& list, LONG id)
    {
        LONG n = 0;
        for (int i = 0; i < list.GetCount(); ++i)
            if (list.GetAt(i)->GetItemId() == id) n += list.GetAt(i)->GetCount();
        return n;
    }
    void Click(CDumpWindow* dump, int grid, int index)
    {
        dump->PostCommand(grid, CSelectGridChild::CODE_CLICK, index);
        Settle();
    }
    // Answers the open calculator with a value.
    void Calculate(CDumpWindow* dump, DWORD value)
    {
        // This failure leaves the helper alone, and the calling test continues with its own
        // checks.
        ASSERT_TRUE(dump->GetCalculator().HasParentOrChild());
        // Puts the value straight into the calculator's parameters instead of pressing its keys;
        // the OK code below then makes the dump window take it from there.
        const_cast<SCalcParam&>(dump->GetCalculator().GetParam()).value = value;
        dump->PostCommand(CDumpWindow::ID_CALC, CRyCalcWin::CODE_OK, 0);
        Settle();
    }

    // Set by OpenDump, so that tests can look at the window behind the dump window.
    CBelongingsWindow* belongings_ = nullptr;
};

TEST_F(DumpTest, PartOfAStackLeavesTheRestAndTheSameStackMergesInTheDumpList)
{
    CDumpWindow* dump = OpenDump();
    ASSERT_NE(dump, nullptr);
    EXPECT_FALSE(belongings_->IsWindowVisible());
    Click(dump, CDumpWindow::ID_BAG, IndexOf(dump->GetBagGrid(), 1500001));
    Calculate(dump, 2);
    EXPECT_EQ(CountOf(dump->GetBag(), 1500001), 3);
    EXPECT_EQ(CountOf(dump->GetDumpList(), 1500001), 2);
    Click(dump, CDumpWindow::ID_BAG, IndexOf(dump->GetBagGrid(), 1500001));
    Calculate(dump, 1);
    // The two moves took 2 and then 1 of the 5 tonics, leaving 2. In the dump list they form a
    // single entry of 3 instead of a second one.
    EXPECT_EQ(CountOf(dump->GetBag(), 1500001), 2);
    ASSERT_EQ(dump->GetDumpList().GetCount(), 1);
    EXPECT_EQ(dump->GetDumpList().GetAt(0)->GetCount(), 3);
    // The belongings' own list is untouched.
    EXPECT_EQ(CountOf(belongings_->GetItems(), 1500001), 5);
}

TEST_F(DumpTest, CtrlMovesTheWholeStackAndSubmitSendsItsKeyAndQuantity)
{
    // Must exist before Ctrl is pressed, because it owns the keyboard focus. Its destructor
    // releases the key, so a test that stops early does not leave Ctrl held for the next one.
    CtrlFrame frame;
    CDumpWindow* dump = OpenDump();
    ASSERT_NE(dump, nullptr);
    CDxWindow* submit = dump->GetDlgItem(CDumpWindow::ID_SUBMIT);
    ASSERT_NE(submit, nullptr);
    // An empty dump list cannot be submitted.
    EXPECT_FALSE(submit->IsWindowEnabled());
    CtrlFrame::Hold(true);
    ASSERT_TRUE(IsControlKeyHeld());
    Click(dump, CDumpWindow::ID_BAG, IndexOf(dump->GetBagGrid(), 1500001));
    // Released after the click has been handled, since the key's state is read while the move is
    // carried out.
    CtrlFrame::Hold(false);
    EXPECT_FALSE(dump->GetCalculator().HasParentOrChild());
    EXPECT_EQ(CountOf(dump->GetBag(), 1500001), 0);
    EXPECT_EQ(CountOf(dump->GetDumpList(), 1500001), 5);
    EXPECT_TRUE(submit->IsWindowEnabled());
    // Clears the earlier detail request, so that the submit is the one request counted below.
    TakeRequests(0);
    dump->PostCommand(CDumpWindow::ID_SUBMIT, 0, 0);
    Settle();
    const auto sent = Hex(TakeRequests(1));
    ASSERT_EQ(sent.size(), 1u);
    // 17/4 code 68, serial, own character, one key with 5 pieces, no claim.
    ASSERT_GT(sent[0].size(), 18u);
    EXPECT_EQ(sent[0].substr(0, 12), "11 04 00 44 ");
    // After the five bytes for the character come the count 01, the twelve-byte key 1, the
    // quantity 00 05 and a claim count of 0.
    EXPECT_EQ(sent[0].substr(18), "00 01 00 00 01 01 00 00 00 01 00 00 00 00 00 00 00 00 00 05 00");
    EXPECT_FALSE(controller_.IsCommandActive());
}

TEST_F(DumpTest, ClaimsAreGreyUntilCheckedAndUncheckingReturnsThem)
{
    CDumpWindow* dump = OpenDump();
    ASSERT_NE(dump, nullptr);
    // An item that is not in the grid gives false here, so a missing cell does not pass for a grey
    // one.
    const auto greyed = [&](LONG id) {
        const int index = IndexOf(dump->GetBagGrid(), id);
        auto* cell = index >= 0 ? dynamic_cast<CGridDumpItem*>(dump->GetBagGrid().GetItemAt(index)) : nullptr;
        return cell && cell->IsDisabled();
    };
    EXPECT_TRUE(greyed(SHIP_CLAIM_ITEM_ID));
    EXPECT_TRUE(greyed(1500002));
    EXPECT_FALSE(greyed(1500001));
    auto* box = dynamic_cast<CDxButton*>(dump->GetDlgItem(CDumpWindow::ID_CLAIMS));
    ASSERT_NE(box, nullptr);
    // Setting the check changes the button alone; the command posted after it is what makes the
    // window read the new state.
    box->SetCheck(1);
    dump->PostCommand(CDumpWindow::ID_CLAIMS, 0, 0);
    Settle();
    EXPECT_TRUE(dump->GetIncludeClaims());
    EXPECT_FALSE(greyed(SHIP_CLAIM_ITEM_ID));
    Click(dump, CDumpWindow::ID_BAG, IndexOf(dump->GetBagGrid(), SHIP_CLAIM_ITEM_ID));
    EXPECT_EQ(CountOf(dump->GetDumpList(), SHIP_CLAIM_ITEM_ID), 1);
    // Taking the check away also moves the claim already in the dump list back to the bag, where
    // its cell turns grey again.
    box->SetCheck(0);
    dump->PostCommand(CDumpWindow::ID_CLAIMS, 0, 0);
    Settle();
    EXPECT_EQ(CountOf(dump->GetDumpList(), SHIP_CLAIM_ITEM_ID), 0);
    EXPECT_EQ(CountOf(dump->GetBag(), SHIP_CLAIM_ITEM_ID), 1);
    EXPECT_TRUE(greyed(SHIP_CLAIM_ITEM_ID));
    // The grey cell draws in grey.
    bool greyFrame = false;
    for (const auto& d : uitest::ReadDrawList(dump->GetBagGrid().GetItemList()))
        greyFrame = greyFrame || (d.graphic == 593 && d.colour == CGridBelongingsItem::kGrey);
    EXPECT_TRUE(greyFrame);
}

TEST_F(DumpTest, CancelShowsTheBelongingsUnchanged)
{
    CDumpWindow* dump = OpenDump();
    ASSERT_NE(dump, nullptr);
    // The cutlass is a single piece, so it moves at once, without the calculator.
    Click(dump, CDumpWindow::ID_BAG, IndexOf(dump->GetBagGrid(), 100001));
    EXPECT_EQ(CountOf(dump->GetDumpList(), 100001), 1);
    dump->PostCommand(CDumpWindow::ID_CANCEL, 0, 0);
    Settle();
    Settle();
    EXPECT_FALSE(belongings_->GetDumpWindow().HasParentOrChild());
    EXPECT_TRUE(belongings_->IsWindowVisible());
    EXPECT_EQ(CountOf(belongings_->GetItems(), 100001), 1);
    // The three items and the claim, as before the dump window was opened.
    EXPECT_EQ(belongings_->GetGrid().GetCount(), 4);
    // Cancelling goes back one window and does not end the command.
    EXPECT_TRUE(controller_.IsCommandActive());
}

}  // namespace
