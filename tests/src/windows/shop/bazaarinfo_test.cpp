// The own stall window as the controller opens it: its three key lists
// fetched 17 keys a request, the eight-entry stall, the setting dialog's
// ranges and pre-filled quantity, the total's question, the comment's
// limits, Update only after a change, and the stall on the wire.
#include <string>

#include "data/formatmsg.h"
#include "draw2d/drawmanagers.h"
#include "numbered_messages.h"
#include "shopitems.h"
#include "trade_fixture.h"
#include "windows/shop/bazaarwindows.h"

namespace {

using namespace tradetest;
using shoptest::MakeItem;
using shoptest::SEntry;
using testsupport::Hex;
using testsupport::ToHex;

// The kind is the id divided by 100000: 1500001 gives 15 and 1700001 gives 17. Tests add small
// numbers to an id to get different items of the same kind.
constexpr LONG kSword = 100001;    // equipment: one piece, never countable
constexpr LONG kPotion = 1500001;  // kind 15: countable, not trade goods
constexpr LONG kPepper = 1600001;  // kind 16: trade goods
constexpr LONG kLetter = 1700001;  // kind 17: one piece an entry

// The window opens with item keys alone. A timer tick sends the details request, Deliver answers
// it under the same serial, and a further tick builds the lists and grids. After that tests work
// through OnCommand with the codes the controls would send, and read the result from the stall,
// the belongings and the sent bytes.
class BazaarInfoTest : public TradeWindowTest {
protected:
    void SetUp() override
    {
        TradeWindowTest::SetUp();
        // A fatal failure in the base SetUp doesn't stop this function by itself, and the context
        // below must not be used on a fixture that failed to come up.
        if (HasFatalFailure()) return;
        static const CFormatMessageMap* const messages =
            testsupport::MakeNumberedMessages({424, 513, 514, 861, 862, 1139, 3214, 3239});
        context_.SetGameMessageMap(0, messages);
        ResetTooltipOverlay();
        usesMessages_ = true;
    }

    // List 0 is the stall, 1 and 2 are the belongings. Just the key of an entry goes in here; its
    // item id, count and price arrive later through Deliver. In the flags, 0x02 permits opening a
    // stall and 0x01 marks one that is already open.
    static CBazaarInfoData InfoData(BYTE flags, const std::vector<SEntry>& stall, const std::vector<SEntry>& first,
                                    const std::vector<SEntry>& second = {}, const char16_t* comment = u"")
    {
        CBazaarInfoData data;
        data.SetValue1(flags);
        data.SetName(comment);
        const std::vector<SEntry>* lists[3] = {&stall, &first, &second};
        for (int l = 0; l < 3; ++l)
            for (const SEntry& e : *lists[l]) {
                SIndexPack pack;
                // The two fixed parts, 0 and 1, are what the wire shows as 00 00 00 00 and 00 00
                // 00 01 around the varying key.
                pack.m_key = CItemID(e.key, 0, 1);
                data.GetKeyList(l).Add(pack);
            }
        return data;
    }
    // Answers a details request with the three lists in the order of the key lists. The serial has
    // to be that of the request being answered.
    void Deliver(const std::vector<SEntry>& stall, const std::vector<SEntry>& first, const std::vector<SEntry>& second,
                 int serial)
    {
        CBazaarItemList lists[3];
        const std::vector<SEntry>* entries[3] = {&stall, &first, &second};
        for (int l = 0; l < 3; ++l)
            for (const SEntry& e : *entries[l]) lists[l].AppendItem(MakeItem(e));
        SCommandWindowAnswer answer;
        answer.serial = serial;
        answer.result = 1;
        // The records point at local lists that die when this function returns, so they are good
        // just for the length of the delivery call below.
        answer.records = {&lists[0], &lists[1], &lists[2]};
        controller_.DeliverBazaarInfo(std::move(answer));
    }
    CBazaarInfoWindow* Open(const CBazaarInfoData& data)
    {
        // A refused opening gives null, and so does a window of another class, because
        // dynamic_cast fails on it.
        if (controller_.OpenBazaarInfoWindow(data) != 1) return nullptr;
        return dynamic_cast<CBazaarInfoWindow*>(controller_.FindWindow(CBazaarInfoWindow::WINDOW_ID));
    }
    // The window opened, its items received in one answer and built.
    CBazaarInfoWindow* OpenBuilt(BYTE flags, const std::vector<SEntry>& stall, const std::vector<SEntry>& first,
                                 const char16_t* comment = u"")
    {
        // The whole content is answered at once, so callers must keep to 17 keys in total; a
        // larger stall would need a second request.
        CBazaarInfoWindow* window = Open(InfoData(flags, stall, first, {}, comment));
        if (!window) return nullptr;
        window->OnTimer(16);
        // The serial is read after the tick because that tick sends the request. Read earlier, it
        // would not be the one the window waits for.
        Deliver(stall, first, {}, window->GetRequestSerial());
        window->OnTimer(16);
        // Null tells the caller that the items never reached the grids, whether the opening, the
        // request or the answer failed.
        return window->IsBuilt() ? window : nullptr;
    }
    // Id and key must both match. The list keeps ownership, so the pointer should not be held
    // across a change to the stall; tests look the item up again instead.
    static CItemBaseData* Find(const CBazaarItemList& list, LONG itemId, DWORD key)
    {
        for (int i = 0; i < list.GetCount(); ++i)
            if (list.GetAt(i)->GetItemId() == itemId && list.GetAt(i)->GetItemKey() == CItemID(key, 0, 1))
                return list.GetAt(i);
        return nullptr;
    }
    // Gives the index that a click command carries, or -1 when the grid has no such item. Indexes
    // can shift as entries come and go, so it is asked for anew before each click.
    static int Cell(CGridBazaarChild& grid, LONG itemId, DWORD key)
    {
        for (int i = 0; i < grid.GetCount(); ++i) {
            const CItemBaseData* item = grid.GetEntry(DWORD(i));
            if (item->GetItemId() == itemId && item->GetItemKey() == CItemID(key, 0, 1)) return i;
        }
        return -1;
    }
    static bool Enabled(CDxWindow& window, int id)
    {
        CDxWindow* control = window.GetDlgItem(id);
        // A control that doesn't exist counts as disabled, so tests that care about the difference
        // check GetDlgItem on their own.
        return control && control->IsWindowEnabled();
    }
    static void Enter(CRyCalcWin& pad, DWORD value)
    {
        // Digits are appended to what the pad already shows, so a pre-filled value has to go
        // first. 120 is then typed as 1, 2, 0. The dialog isn't told of the change; callers send
        // CODE_CHANGED themselves.
        pad.Clear();
        for (char c : std::to_string(value)) pad.AppendDigit(c - '0');
    }
    // The belongings cell chosen: the dialog shows.
    static CBazaarSettingWin* Choose(CBazaarInfoWindow& window, LONG itemId, DWORD key)
    {
        const int cell = Cell(window.GetBelongingsGrid(), itemId, key);
        // Null means either that the item isn't among the belongings or, below, that the click
        // opened no dialog.
        if (cell < 0) return nullptr;
        window.OnCommand(CBazaarInfoWindow::ID_BELONGINGS, CSelectGridChild::CODE_CLICK, cell);
        return window.GetSettingWin().HasParentOrChild() ? &window.GetSettingWin() : nullptr;
    }
    // Price and count entered (the count only where the dialog takes one)
    // and OK pressed; the answer reaches the window by the posted command.
    void Set(CBazaarInfoWindow& window, LONG itemId, DWORD key, DWORD price, DWORD count)
    {
        CBazaarSettingWin* dialog = Choose(window, itemId, key);
        ASSERT_NE(dialog, nullptr);
        Enter(dialog->GetPricePad(), price);
        // An item that isn't countable keeps the dialog's own count, and the count passed in is
        // ignored.
        if (dialog->GetSetting().ware->IsCountable()) Enter(dialog->GetQuantityPad(), count);
        // One change notice after both pads are filled makes the dialog check price and count
        // together and enable OK.
        dialog->OnCommand(CBazaarSettingWin::ID_PRICE, CRyCalcWin::CODE_CHANGED, 0);
        dialog->OnCommand(CBazaarSettingWin::ID_OK, 0, 0);
        // Carries the dialog's posted answer to the window. Before this call the stall is still
        // unchanged.
        windows_.Update();
    }
};

// The hex of a stall entry: its key (first value), count and unit price.
std::string StallEntry(BYTE key, WORD count, DWORD price)
{
    // Numbers are written high byte first. A count of 2000 is 07 D0 and a price of 50000 is 00 00
    // C3 50. The key is a single byte, so test keys stay below 256.
    return " 00 00 00 " + ToHex(Bytes{key}) + " 00 00 00 00 00 00 00 01 " +
           ToHex(Bytes{BYTE(count >> 8), BYTE(count)}) + " " +
           ToHex(Bytes{BYTE(price >> 24), BYTE(price >> 16), BYTE(price >> 8), BYTE(price)});
}

TEST_F(BazaarInfoTest, TheStallAndBothBelongingsListsAreAskedSeventeenKeysARequestInThatOrder)
{
    // 10 stall keys, 5 first and 5 second belongings keys.
    std::vector<SEntry> stall, first, second;
    // Keys run from 1 to 20 across the three lists, so the order on the wire can be read straight
    // from the key values.
    for (DWORD i = 0; i < 10; ++i) stall.push_back({i + 1, kLetter + LONG(i), 1, 5});
    for (DWORD i = 0; i < 5; ++i) first.push_back({i + 11, kPotion + LONG(i), 3, 0});
    for (DWORD i = 0; i < 5; ++i) second.push_back({i + 16, kSword + LONG(i), 1, 0});
    CBazaarInfoWindow* window = Open(InfoData(0x02, stall, first, second));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(controller_.GetCommandCode(), 75);
    // Drops whatever was sent up to here, so the next reading holds the details request alone.
    TakeSent();
    // The socket raises the serial before using it, so the requests below carry 0x0301 and 0x0302.
    sock_.SetRequestSerial(0x0300);
    window->OnTimer(16);
    const std::vector<std::string> sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    // 17/5, code 75, the serial, then the three lists: 10 stall keys, 5
    // first and 2 second belongings keys.
    std::string keys;
    for (DWORD key = 1; key <= 17; ++key) keys += " 00 00 00 " + ToHex(Bytes{BYTE(key)}) + " 00 00 00 00 00 00 00 01";
    EXPECT_EQ(sent[0], ToHex(Hex("11 05 4B 03 01 0A 05 02" + keys)));
    EXPECT_TRUE(window->GetNetWait().IsWindowVisible());
    // While the state is 1 an answer is awaited, and the tick below must not send the same keys
    // again.
    EXPECT_EQ(window->GetFetchState(), 1);
    window->OnTimer(16);
    EXPECT_TRUE(TakeSent().empty());
    // The answer covers just the 17 keys asked for, with two of the second list's five. The
    // remaining three are due in the next request.
    Deliver(stall, first, std::vector<SEntry>(second.begin(), second.begin() + 2), 0x0301);
    window->OnTimer(16);
    const std::vector<std::string> rest = TakeSent();
    ASSERT_EQ(rest.size(), 1u);
    // The three counts are now 0, 0 and 3, the rest of the second belongings list.
    EXPECT_EQ(rest[0].substr(0, ToHex(Hex("11 05 4B 03 02 00 00 03")).size()), ToHex(Hex("11 05 4B 03 02 00 00 03")));
    // An item whose key was not asked for ends the command.
    Deliver({}, {}, {{99, kSword, 1, 0}}, 0x0302);
    EXPECT_FALSE(controller_.IsCommandActive());
    EXPECT_EQ(controller_.FindWindow(CBazaarInfoWindow::WINDOW_ID), nullptr);
}

TEST_F(BazaarInfoTest, ADetailsRequestThatCannotBeSentTakesItsKeysBackAndShowsTheError)
{
    // This socket is never connected, so the request fails. It needs a controller of its own,
    // since the fixture's controller_ is tied to a working one.
    CRySocket offline;
    CCommandController controller(&offline, &core_);
    controller.SetHost(&host_);
    controller.SetHud(&host_);
    controller.SetWorld(&host_);
    controller.SetCommunity(&host_);
    controller.Attach(scene_);
    ASSERT_EQ(controller.OpenBazaarInfoWindow(InfoData(0x02, {{1, kLetter, 1, 5}}, {{2, kSword, 1, 0}})), 1);
    auto* window = dynamic_cast<CBazaarInfoWindow*>(controller.FindWindow(CBazaarInfoWindow::WINDOW_ID));
    ASSERT_NE(window, nullptr);
    window->OnTimer(16);
    EXPECT_TRUE(window->IsErrorShown());
    EXPECT_TRUE(uitest::ShowsMessage(window->GetErrorBox().GetDrawLink(CRyBaseWindow::LIST_CLIENT), 1139));
    // Back at 0 the keys count as not yet asked for. The check covers the stall and the first
    // belongings list, as both had a key in the failed request.
    EXPECT_EQ(window->GetData().GetKeyList(0)[0].m_dwState, 0u);
    EXPECT_EQ(window->GetData().GetKeyList(1)[0].m_dwState, 0u);
    EXPECT_FALSE(window->GetNetWait().IsWindowVisible());
    // Confirming the error is what ends the command; the failure alone leaves the window up with
    // its message.
    window->OnCommand(CCommandBaseWindow::ID_ERROR_BOX, 0, 0);
    EXPECT_FALSE(controller.IsCommandActive());
    EXPECT_EQ(controller.FindWindow(CBazaarInfoWindow::WINDOW_ID), nullptr);
    // The scene belongs to the fixture and outlives this local controller, so the two are parted
    // before the controller is destroyed.
    controller.Detach(scene_);
}

TEST_F(BazaarInfoTest, WithEightEntriesOnlyItemsAlreadyOnTheStallCanBeChosen)
{
    std::vector<SEntry> stall, first;
    // Eight different letters with two pieces apiece fill the stall.
    for (DWORD i = 0; i < 8; ++i) stall.push_back({i + 1, kLetter + LONG(i), 2, 5});
    // More of two stall items held, and a sword that is not on the stall.
    first = {{1, kLetter, 3, 0}, {2, kLetter + 1, 1, 0}, {20, kSword, 1, 0}};
    CBazaarInfoWindow* window = OpenBuilt(0x02, stall, first);
    ASSERT_NE(window, nullptr);
    CGridBazaarChild& grid = window->GetBelongingsGrid();
    // Looks the cell up on each call, because removing a stall entry changes the belongings grid
    // between the checks.
    const auto disabled = [&](LONG id, DWORD key) { return grid.GetItemAt(Cell(grid, id, key))->IsDisabled(); };
    EXPECT_FALSE(disabled(kLetter, 1));
    EXPECT_FALSE(disabled(kLetter + 1, 2));
    EXPECT_TRUE(disabled(kSword, 20));
    // Taking one entry off lets every item be chosen again.
    window->OnCommand(CBazaarInfoWindow::ID_STALL, CSelectGridChild::CODE_CLICK,
                      Cell(window->GetStallGrid(), kLetter + 7, 8));
    // A click on a stall cell takes the whole entry off without a dialog. Both of its pieces go
    // back to the belongings, where this letter had no entry before.
    EXPECT_EQ(window->GetStall().GetCount(), 7);
    EXPECT_FALSE(disabled(kSword, 20));
    ASSERT_NE(Find(window->GetBelongings(), kLetter + 7, 8), nullptr);
    EXPECT_EQ(Find(window->GetBelongings(), kLetter + 7, 8)->GetCount(), 2);
}

TEST_F(BazaarInfoTest, ACountableItemOnTheStallPrefillsTheDialogAndOkSetsTheStallsQuantity)
{
    CBazaarInfoWindow* window = OpenBuilt(0x02, {{1, kPotion, 4, 120}}, {{1, kPotion, 6, 0}});
    ASSERT_NE(window, nullptr);
    CBazaarSettingWin* dialog = Choose(*window, kPotion, 1);
    ASSERT_NE(dialog, nullptr);
    // The window is disabled while its dialog is up, so the stall can't be changed behind the
    // dialog.
    EXPECT_FALSE(window->IsWindowEnabled());
    EXPECT_EQ(dialog->GetSetting().price, 120);
    EXPECT_EQ(dialog->GetSetting().quantity, 4);
    // The dialog sets the stall's total and doesn't add to it, so its limit counts the pieces
    // already on the stall.
    EXPECT_EQ(dialog->GetSetting().maxQuantity, 10);  // the stall's 4 and the 6 held
    EXPECT_EQ(dialog->GetQuantityPad().GetValue(), 4u);
    EXPECT_EQ(dialog->GetPricePad().GetValue(), 120u);
    // Eleven is more than both: OK stays disabled.
    Enter(dialog->GetQuantityPad(), 11);
    dialog->OnCommand(CBazaarSettingWin::ID_QUANTITY, CRyCalcWin::CODE_CHANGED, 0);
    EXPECT_FALSE(Enabled(*dialog, CBazaarSettingWin::ID_OK));
    dialog->OnCommand(CBazaarSettingWin::ID_CANCEL, 0, 0);
    windows_.Update();
    // After cancel the dialog is gone, the window works again, and the stall keeps its 4 pieces at
    // 120.
    EXPECT_FALSE(window->GetSettingWin().HasParentOrChild());
    EXPECT_TRUE(window->IsWindowEnabled());
    // Seven replaces the four: three stay held.
    Set(*window, kPotion, 1, 150, 7);
    ASSERT_EQ(window->GetStall().GetCount(), 1);
    EXPECT_EQ(window->GetStall().GetAt(0)->GetCount(), 7);
    EXPECT_EQ(window->GetStall().GetAt(0)->GetUnitPrice(), 150);
    ASSERT_NE(Find(window->GetBelongings(), kPotion, 1), nullptr);
    // The 4 on the stall and the 6 held make 10, and 10 less the new 7 leaves 3. Adding 7 to the
    // old 4 would have left negative stock.
    EXPECT_EQ(Find(window->GetBelongings(), kPotion, 1)->GetCount(), 3);
    // All ten: the belongings entry goes.
    Set(*window, kPotion, 1, 150, 10);
    EXPECT_EQ(window->GetStall().GetAt(0)->GetCount(), 10);
    // An entry that reaches zero is removed and not kept with a count of 0.
    EXPECT_EQ(Find(window->GetBelongings(), kPotion, 1), nullptr);
}

TEST_F(BazaarInfoTest, TheDialogsRangesFollowTheItemsKind)
{
    const struct {
        LONG itemId;
        LONG held;
        // Countable goods start at 0, so the player has to type a count; the sword starts at its
        // single piece.
        LONG count;         // the dialog's first count
        LONGLONG maxPrice;  // the highest unit price OK takes
        bool countKeys;     // the count can be typed
    } cases[] = {
        {kSword, 1, 1, 10000000, false},
        {kPepper, 40, 0, 30000, true},
        {kPotion, 40, 0, 50000, true},
    };
    std::vector<SEntry> first;
    // Keys are handed out in case order from 1, which is why the loop below chooses case i by key
    // i + 1.
    for (const auto& c : cases) first.push_back({DWORD(first.size() + 1), c.itemId, c.held, 0});
    CBazaarInfoWindow* window = OpenBuilt(0x02, {}, first);
    ASSERT_NE(window, nullptr);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.itemId);
        CBazaarSettingWin* dialog = Choose(*window, c.itemId, DWORD(i + 1));
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->GetSetting().quantity, c.count);
        EXPECT_EQ(dialog->GetSetting().maxQuantity, c.held);
        // The digit key 1 stands for the whole quantity pad: it is disabled for the sword, whose
        // count is fixed.
        EXPECT_EQ(dialog->GetQuantityPad().GetKey(1).IsWindowEnabled() != 0, c.countKeys);
        // The lowest price, the highest and one past it, so both ends of the range are tried.
        const struct {
            DWORD price;
            bool ok;
        } prices[] = {{1, true}, {DWORD(c.maxPrice), true}, {DWORD(c.maxPrice + 1), false}};
        // A count of 1 is entered first so that the price alone decides whether OK is enabled.
        if (c.countKeys) Enter(dialog->GetQuantityPad(), 1);
        for (const auto& p : prices) {
            Enter(dialog->GetPricePad(), p.price);
            dialog->OnCommand(CBazaarSettingWin::ID_PRICE, CRyCalcWin::CODE_CHANGED, 0);
            EXPECT_EQ(Enabled(*dialog, CBazaarSettingWin::ID_OK), p.ok) << p.price;
        }
        // Closed without OK, so nothing moves to the stall and the next case finds the same
        // belongings.
        window->CloseSetting();
    }
}

TEST_F(BazaarInfoTest, AHundredMillionGoesOutWithoutAQuestionAndOneMoreIsAskedFirst)
{
    // Both rounds end in a sent stall, which ends the command and lets the next round open a new
    // window.
    for (const bool asked : {false, true}) {
        SCOPED_TRACE(asked);
        // 2,000 potions at 50,000 make a hundred million; a sword at 1 on
        // the stall makes one more.
        std::vector<SEntry> stall;
        if (asked) stall.push_back({1, kSword, 1, 1});
        CBazaarInfoWindow* window = OpenBuilt(0x02, stall, {{2, kPotion, 3000, 0}}, u"Fine wares");
        ASSERT_NE(window, nullptr);
        Set(*window, kPotion, 2, 50000, 2000);
        ASSERT_EQ(window->GetStall().GetCount(), asked ? 2 : 1);
        // 2000 × 50000 is exactly 100000000, still allowed without a question; the sword's 1 gives
        // 100000001, the smallest total that raises it.
        EXPECT_EQ(window->SumStall(), asked ? 100000001 : 100000000);
        // Past a hundred million the total is drawn red with its warning.
        EXPECT_EQ(uitest::ShowsMessage(window->GetDrawLink(CRyBaseWindow::LIST_CLIENT), 3239), asked);
        ASSERT_TRUE(Enabled(*window, CBazaarInfoWindow::ID_OPEN));
        // The details request is still among the sent bytes and is cleared before the stall's own
        // request is read.
        TakeSent();
        sock_.SetRequestSerial(0x0500);
        window->OnCommand(CBazaarInfoWindow::ID_OPEN, 0, 0);
        if (asked) {
            EXPECT_TRUE(TakeSent().empty());
            ASSERT_TRUE(window->GetQuestion().HasParentOrChild());
            EXPECT_TRUE(uitest::ShowsMessage(window->GetQuestion().GetDrawLink(CRyBaseWindow::LIST_CLIENT), 3214));
            EXPECT_FALSE(window->IsWindowEnabled());
            // An answer of 1 is no: the window is enabled again and nothing goes out. The question
            // must then come up once more on the next Open, where 0 answers yes.
            window->OnCommand(CBazaarInfoWindow::ID_QUESTION, 1, 0);
            EXPECT_TRUE(window->IsWindowEnabled());
            EXPECT_TRUE(TakeSent().empty());
            window->OnCommand(CBazaarInfoWindow::ID_OPEN, 0, 0);
            window->OnCommand(CBazaarInfoWindow::ID_QUESTION, 0, 0);
        }
        // 17/4, code 75, the serial, target kind 0 and the own id, open, the
        // entries in stall order (equipment before potions), the comment with
        // its length byte.
        const std::string expected = "11 04 00 4B 05 01 00 01 00 00 01 01" + std::string(asked ? " 02" : " 01") +
                                     (asked ? StallEntry(1, 1, 1) : std::string()) + StallEntry(2, 2000, 50000) +
                                     " 0A 46 69 6E 65 20 77 61 72 65 73";
        // 0A is the length of "Fine wares", ten bytes. Comparing the whole list also proves that
        // the stall was sent once, even after the earlier no.
        EXPECT_EQ(TakeSent(), (std::vector<std::string>{ToHex(Hex(expected))}));
        EXPECT_FALSE(controller_.IsCommandActive());
        EXPECT_EQ(controller_.FindWindow(CBazaarInfoWindow::WINDOW_ID), nullptr);
    }
}

TEST_F(BazaarInfoTest, ASettingWorthMoreThanAHundredMillionIsAskedAgainInTheDialog)
{
    // The same window serves both cases, so the second one starts with 2000 potions on the stall
    // and 1000 held, and can still set all 3000.
    CBazaarInfoWindow* window = OpenBuilt(0x02, {}, {{1, kPotion, 3000, 0}});
    ASSERT_NE(window, nullptr);
    const struct {
        DWORD price, count;
        bool asked;
    } cases[] = {{50000, 2000, false}, {33334, 3000, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        CBazaarSettingWin* dialog = Choose(*window, kPotion, 1);
        ASSERT_NE(dialog, nullptr);
        Enter(dialog->GetPricePad(), c.price);
        Enter(dialog->GetQuantityPad(), c.count);
        dialog->OnCommand(CBazaarSettingWin::ID_PRICE, CRyCalcWin::CODE_CHANGED, 0);
        dialog->OnCommand(CBazaarSettingWin::ID_OK, 0, 0);
        // This question belongs to the dialog and is separate from the one the window raises for
        // the stall's total.
        EXPECT_EQ(dialog->GetQuestion().HasParentOrChild() != 0, c.asked);
        if (c.asked) dialog->OnCommand(CBazaarSettingWin::ID_QUESTION, 0, 0);
        windows_.Update();
        EXPECT_FALSE(window->GetSettingWin().HasParentOrChild());
        // The second setting replaces the first entry for the same potion, so the stall still has
        // one entry, now with 3000 pieces.
        ASSERT_EQ(window->GetStall().GetCount(), 1);
        EXPECT_EQ(window->GetStall().GetAt(0)->GetCount(), LONG(c.count));
    }
}

TEST_F(BazaarInfoTest, TheCommentMustFitOneLineOfTheBoxAndFortyEightUtf8Bytes)
{
    // The font draws a Latin letter 8 pixels wide and a Chinese one 16, so
    // 16 Latin letters are the widest comment, and no comment of 48 bytes
    // fits the 128 pixels: 49 bytes are refused whatever their width.
    const struct {
        std::u16string text;
        // The number of the message that explains the refusal, or 0 when the text is accepted.
        DWORD refused;
    } cases[] = {
        {u"", 0},
        {std::u16string(16, u'a'), 0},                                     // 128 pixels
        {std::u16string(17, u'a'), 861},                                   // 136 pixels
        {std::u16string(8, u'\u6d77'), 0},                                 // 24 bytes, 128 pixels
        {std::u16string(16, u'\u6d77') + u"a", 861},                       // 49 bytes
        {std::u16string(8, u'a') + u"\r\n" + std::u16string(8, u'a'), 0},  // measured as one line
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.size());
        // Checks the rule by itself, without a window; the steps below show what Open does with
        // the result.
        EXPECT_EQ(CBazaarInfoWindow::CheckCommentText(CString(c.text.c_str())), c.refused);
    }
    // Through Open: the message box, the refusal's sound, nothing sent.
    CBazaarInfoWindow* window = OpenBuilt(0x02, {{1, kSword, 1, 10}}, {});
    ASSERT_NE(window, nullptr);
    // Case 4 is the text of 49 bytes: sixteen characters of three bytes and one more letter.
    window->GetComment().SetText(cases[4].text.c_str());
    TakeSounds();
    TakeSent();
    window->OnCommand(CBazaarInfoWindow::ID_OPEN, 0, 0);
    ASSERT_TRUE(window->GetMessageBox().HasParentOrChild());
    EXPECT_TRUE(uitest::ShowsMessage(window->GetMessageBox().GetDrawLink(CRyBaseWindow::LIST_CLIENT), 861));
    EXPECT_EQ(TakeSounds(), std::vector<int>{1539});
    // Like the setting dialog and the question, the message box disables the window until it is
    // answered.
    EXPECT_FALSE(window->IsWindowEnabled());
    EXPECT_TRUE(TakeSent().empty());
    window->OnCommand(CBazaarInfoWindow::ID_MESSAGE, 0, 0);
    EXPECT_FALSE(window->GetMessageBox().HasParentOrChild());
    EXPECT_TRUE(window->IsWindowEnabled());
    // A refused text doesn't end the command, so the player can correct it and press Open again.
    EXPECT_TRUE(controller_.IsCommandActive());
    // The widest comment goes out.
    window->GetComment().SetText(cases[1].text.c_str());
    window->OnCommand(CBazaarInfoWindow::ID_OPEN, 0, 0);
    EXPECT_EQ(TakeSent().size(), 1u);
    EXPECT_FALSE(controller_.IsCommandActive());
}

TEST_F(BazaarInfoTest, UpdateStaysDisabledUntilTheEntriesOrTheCommentDiffer)
{
    CBazaarInfoWindow* window =
        OpenBuilt(0x01, {{1, kLetter, 2, 30}, {2, kSword, 1, 900}}, {{1, kLetter, 1, 0}}, u"Open late");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetDlgItem(CBazaarInfoWindow::ID_OPEN), nullptr);
    ASSERT_NE(window->GetDlgItem(CBazaarInfoWindow::ID_CLOSE_STALL), nullptr);
    EXPECT_FALSE(Enabled(*window, CBazaarInfoWindow::ID_UPDATE));
    // SetText by itself is followed here by the change notice, which is what makes the window
    // compare again.
    const auto commentChanged = [&](const char16_t* text) {
        window->GetComment().SetText(text);
        window->OnCommand(CBazaarInfoWindow::ID_COMMENT, CRyEditBox::CODE_CHANGED, 0);
    };
    commentChanged(u"Open later");
    EXPECT_TRUE(Enabled(*window, CBazaarInfoWindow::ID_UPDATE));
    commentChanged(u"Open late");
    // The button depends on a comparison with the stall as it was received, not on whether
    // something was ever edited, so restoring the old text disables it.
    EXPECT_FALSE(Enabled(*window, CBazaarInfoWindow::ID_UPDATE));
    // The sword off and back at its price: the same stall again.
    window->OnCommand(CBazaarInfoWindow::ID_STALL, CSelectGridChild::CODE_CLICK,
                      Cell(window->GetStallGrid(), kSword, 2));
    EXPECT_TRUE(Enabled(*window, CBazaarInfoWindow::ID_UPDATE));
    // The sword's count isn't typed, so the 1 passed here has no effect; the price of 900 is what
    // makes the stall equal again.
    Set(*window, kSword, 2, 900, 1);
    EXPECT_FALSE(Enabled(*window, CBazaarInfoWindow::ID_UPDATE));
    // Back at another price is a change.
    window->OnCommand(CBazaarInfoWindow::ID_STALL, CSelectGridChild::CODE_CLICK,
                      Cell(window->GetStallGrid(), kSword, 2));
    Set(*window, kSword, 2, 901, 1);
    // A difference of one in the price is enough, even with the same items and counts.
    EXPECT_TRUE(Enabled(*window, CBazaarInfoWindow::ID_UPDATE));
    // Close stall sends the stall closed: no comment.
    TakeSent();
    sock_.SetRequestSerial(0x0600);
    window->OnCommand(CBazaarInfoWindow::ID_CLOSE_STALL, 0, 0);
    const std::vector<std::string> sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    // After the serial 06 01 and the target, the byte 00 says closed, where an open stall has 01.
    // The 02 after it is the entry count, the letter and the sword.
    EXPECT_EQ(sent[0].substr(0, ToHex(Hex("11 04 00 4B 06 01 00 01 00 00 01 00 02")).size()),
              ToHex(Hex("11 04 00 4B 06 01 00 01 00 00 01 00 02")));
    // The last three characters are a space and one byte. That byte is the text's length, 0,
    // although the box still shows "Open late".
    EXPECT_EQ(sent[0].substr(sent[0].size() - 3), " 00");
    EXPECT_FALSE(controller_.IsCommandActive());
}

TEST_F(BazaarInfoTest, OpenNeedsAStallAndThePermission)
{
    const struct {
        BYTE flags;
        bool withEntry;
        bool open;
    } cases[] = {{0x02, true, true}, {0x02, false, false}, {0x00, true, false}};
    for (const auto& c : cases) {
        // Gives each case its own number, 5, 4 and 1, so a failure names the row.
        SCOPED_TRACE(int(c.flags) * 2 + int(c.withEntry));
        std::vector<SEntry> stall;
        if (c.withEntry) stall.push_back({1, kSword, 1, 10});
        CBazaarInfoWindow* window = OpenBuilt(c.flags, stall, {{2, kLetter, 1, 0}});
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(Enabled(*window, CBazaarInfoWindow::ID_OPEN), c.open);
        // Flag 0x01 is missing in all three cases, so the stall isn't open yet and there is
        // nothing to update.
        EXPECT_EQ(window->GetDlgItem(CBazaarInfoWindow::ID_UPDATE), nullptr);
        // Close ends the command without a request.
        TakeSent();
        window->OnCommand(CBazaarInfoWindow::ID_CLOSE, 0, 0);
        EXPECT_TRUE(TakeSent().empty());
        EXPECT_FALSE(controller_.IsCommandActive());
    }
}

}  // namespace

namespace {

// A ship part of the stall's answer: its durability in the part record's
// durability word.
std::unique_ptr<CItemBaseData> ShipPart(DWORD key, LONG durability)
{
    auto item = std::make_unique<CShipPartsItem>();
    // A reference into the item, so the values set through it below stay with the item that is
    // returned.
    CShipPartsData& part = item->GetPartsData();
    part.SetItemId(700001);
    part.SetItemKey(CItemID(key, 0, 1));
    part.SetFittedShipId(durability);
    item->SetCount(1);
    // Ownership goes to the caller, and from there to the list that the part is appended to.
    return item;
}

TEST_F(BazaarInfoTest, ShipPartsTakeTheFullDurabilityAndAreBadgedByTheirCondition)
{
    // Full durability 100 in the opening record; on the stall a damaged
    // part, among the belongings an intact, a damaged and an unusable one.
    CBazaarInfoData data =
        InfoData(0x02, {{1, 700001, 1, 10}}, {{2, 700001, 1, 0}, {3, 700001, 1, 0}, {4, 700001, 1, 0}});
    // The full durability comes with the opening record, while the parts in the answer bring just
    // their current value. The window has to join the two.
    data.SetValue2(100);
    // OpenBuilt can't be used here, because its answer is made from plain entries and these parts
    // need a durability.
    CBazaarInfoWindow* window = Open(data);
    ASSERT_NE(window, nullptr);
    window->OnTimer(16);
    CBazaarItemList stall;
    CBazaarItemList first;
    CBazaarItemList second;
    stall.AppendItem(ShipPart(1, 99));
    first.AppendItem(ShipPart(2, 100));
    first.AppendItem(ShipPart(3, 1));
    first.AppendItem(ShipPart(4, 0));
    SCommandWindowAnswer answer;
    // Taken after the tick above, which sent the request that this answer belongs to.
    answer.serial = window->GetRequestSerial();
    answer.result = 1;
    answer.records = {&stall, &first, &second};
    controller_.DeliverBazaarInfo(std::move(answer));
    window->OnTimer(16);
    ASSERT_TRUE(window->IsBuilt());
    // The badge is 1 at full durability, 2 when damaged and 0 when unusable. The values 99 and 1
    // are the two ends of the damaged range under a full 100.
    const struct {
        const CBazaarItemList* list;
        DWORD key;
        BYTE badge;
    } cases[] = {{&window->GetStall(), 1, 2},
                 {&window->GetBelongings(), 2, 1},
                 {&window->GetBelongings(), 3, 2},
                 {&window->GetBelongings(), 4, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // Find may give null, which dynamic_cast passes on, so a missing item and one of another
        // class both stop at the check below.
        const auto* part = dynamic_cast<const CShipPartsItem*>(Find(*c.list, 700001, c.key));
        ASSERT_NE(part, nullptr);
        // The full value is filled in for all four parts, including the one whose own durability
        // is 0.
        EXPECT_EQ(part->GetPartsData().GetMaxDurability(), 100);
        EXPECT_EQ(part->GetBadge(), c.badge);
    }
    // The marks in the grids: 207 over the intact part, 208 over the
    // damaged ones, none over the unusable one.
    windows_.Update();
    int intact = 0;
    int damaged = 0;
    for (CGridBazaarChild* grid : {&window->GetBelongingsGrid(), &window->GetStallGrid()})
        for (const auto& d : uitest::ReadDrawList(grid->GetItemList())) {
            intact += d.graphic == 207 ? 1 : 0;
            damaged += d.graphic == 208 ? 1 : 0;
        }
    EXPECT_EQ(intact, 1);
    // The part with key 4 adds to neither count, so a mark drawn over it would make one of the two
    // totals too high.
    EXPECT_EQ(damaged, 2);
}

}  // namespace
