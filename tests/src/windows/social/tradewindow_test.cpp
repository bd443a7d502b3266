// The trade window follows the trade steps: the stages of each step and the
// messages of a partner who went back.
#include <gtest/gtest.h>

#include "data/datacontext.h"
#include "draw2d/fontmanager.h"
#include "windows/social/socialwindows.h"

namespace {

// The first half checks the static step table. The second feeds answers straight into a window
// built by hand, with no controller between, so it shows what the window itself does with a step.
TEST(TradeWindow, StepTableAndStepBackMessages)
{
    CDataContext context;
    CFontManager fonts;
    // Indexed by step minus one, each pair being own stage, then partner stage: step 5 reads
    // stages[4] and gives own 2, partner 3.
    const int stages[][2] = {{0, 0}, {0, 1}, {1, 0}, {2, 2}, {2, 3}, {3, 2}, {3, 3}};
    for (int step = 1; step <= 7; ++step) {
        // The table holds no -1, so an output that GetStepStages left unwritten fails the
        // comparisons below.
        int own = -1;
        int partner = -1;
        // Asserted rather than expected, because the two comparisons after it mean nothing for a
        // refused step.
        ASSERT_TRUE(CTradeWindow::GetStepStages(step, own, partner)) << step;
        EXPECT_EQ(own, stages[step - 1][0]) << step;
        EXPECT_EQ(partner, stages[step - 1][1]) << step;
    }
    // 9 is no stage either. The two calls use the steps just outside the range 1 to 7, and a
    // refused step must leave the caller's value as it was.
    int own = 9;
    int partner = 9;
    EXPECT_FALSE(CTradeWindow::GetStepStages(0, own, partner));
    EXPECT_FALSE(CTradeWindow::GetStepStages(8, own, partner));
    EXPECT_EQ(own, 9);

    // The window: a partner going back while the own stage is not below.
    std::vector<std::pair<int, DWORD>> posted;
    // The window takes its partner from the second value: 0x01000002 comes back with each message
    // in the list checked below.
    SCommandWindowInit init;
    init.windowClass = "CTradeWindow";
    init.windowId = 30040;
    init.values = {100, 0x01000002};
    // The callback holds a reference to the list, so the list is declared before the window and
    // outlives it.
    CTradeWindow window(init, [&](int message, DWORD partnerId) { posted.emplace_back(message, partnerId); });
    const auto step = [&](int n) {
        SCommandWindowAnswer answer;
        answer.operation = "DeliverTradeStep";
        answer.values = {n};
        window.OnWindowAnswer(answer);
    };
    step(5);  // (2, 3)
    EXPECT_EQ(window.GetOwnStage(), 2);
    EXPECT_EQ(window.GetPartnerStage(), 3);
    // Step 4 is (2, 2), so the partner falls from 3 to 2 while the own stage 2 is not below 2.
    // That is the condition for a message. Falling to 2 gives 3422, falling to 0 gives 3421.
    step(4);  // partner back to 2 with own 2: 3422
    step(1);  // partner back to 0 with own 0: 3421
    step(2);  // partner forward: nothing
    step(3);  // partner back to 0 with own 1: 3421
    // The table refuses step 9, so the window keeps the stages (1, 0) of step 3 and posts nothing.
    step(9);  // no step: unchanged
    EXPECT_EQ(window.GetOwnStage(), 1);
    // Five steps followed the first one and three of them lowered the partner's stage. The whole
    // list is compared, so an extra message or a different order fails too.
    EXPECT_EQ(posted, (std::vector<std::pair<int, DWORD>>{{3422, 0x01000002}, {3421, 0x01000002}, {3421, 0x01000002}}));
    // Own stage below the partner's new stage: no message.
    EXPECT_EQ(CTradeWindow::GetStepBackMessage(1, 3, 2), 0);
    EXPECT_TRUE(window.IsTradeFlagSet());
    // The flag stays set through the steps, including the return to (0, 0). The end of the trade
    // is a separate operation and clears it.
    SCommandWindowAnswer end;
    end.operation = "EndTrade";
    window.OnWindowAnswer(end);
    EXPECT_FALSE(window.IsTradeFlagSet());
}

}  // namespace

// ---- The trade window as the controller opens it ------------------------------------------------

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "../../ui/command_window_fixture.h"
#include "net/protocol/rysocket.h"
#include "tavern_messages.h"

namespace {

using uitest::kFacilityCharacter;

constexpr LONG kPotion = 1500001;  // kind 15: countable
constexpr LONG kLetter = 1700001;  // kind 17: moves whole
constexpr LONG kSword = 100001;    // equipment

// The key becomes the first part of the item's CItemID and the other two parts are fixed at 0 and
// 1, so entries differ by key. The count is not a constructor argument and has to be set
// afterwards.
std::unique_ptr<CTradeBaseData> Item(LONG id, DWORD key, LONG count)
{
    auto entry = std::make_unique<CTradeItemData>(id, CItemID(key, 0, 1), 0);
    entry->SetCount(count);
    return entry;
}

// Opens the trade window through the controller, then reads its effects from two sides: the
// messages collected in announced_ and the requests that the test server received.
class TradeWindowRig : public uitest::CommandWindowTest {
protected:
    void SetUp() override
    {
        CommandWindowTest::SetUp();
        // A failed assertion in the base set-up returns from that function alone, so the failure
        // has to be asked for here before its objects are used.
        if (HasFatalFailure()) return;
        // Built once and shared by the tests of this fixture, since Make allocates a new map at
        // each call.
        static const CFormatMessageMap* const messages =
            tavernmessages::Make({412, 422, 423, 428, 431, 501, 1139, 3407, 3408, 3409, 3410, 3421, 3422, 3423, 3424,
                                  3425, 3426, 3427, 9553});
        CDataContext::Current().SetGameMessageMap(0, messages);
        // The inner callback outlives this function. It reaches announced_ through the fixture
        // object and refers to no local, so it stays valid until the windows are destroyed.
        Factory([&](CCommandWindowFactory& f) {
            RegisterSocialWindows(
                f, [&](int message, DWORD partner) { announced_.emplace_back(message, partner); }, &core_,
                SCompanyWindowServices{nullptr, &sock_, &core_, nullptr, nullptr, nullptr});
        });
    }
    // The command ends and the windows go first, while the socket, the core and the message list
    // they refer to still exist. The base takes its own part down last.
    void TearDown() override
    {
        controller_.EndCommand();
        windows_.DestroyAll();
        CommandWindowTest::TearDown();
    }
    // The window opened through the controller with the belongings and
    // the pending ids.
    CTradeWindow* Open(std::vector<std::unique_ptr<CTradeBaseData>> belongings, CTradeData pending = {})
    {
        // The entries are moved into the shared data, so the caller's vector holds null pointers
        // afterwards and the tests find entries through the window's lists.
        auto data = std::make_shared<STradeWindowData>();
        data->dwPartner = kFacilityCharacter;
        data->wHoldCapacity = 100;
        for (auto& entry : belongings) data->items.Append(std::move(entry));
        data->offer = std::move(pending);
        if (!controller_.OpenTradeWindow(data, {100, LONG(kFacilityCharacter)})) return nullptr;
        // Null when the controller opened no window or one of another type, so callers assert the
        // result before use.
        return dynamic_cast<CTradeWindow*>(controller_.FindWindow(CTradeWindow::WINDOW_ID));
    }
    // Opened with nothing pending and loaded at the first tick.
    CTradeWindow* OpenLoaded(std::vector<std::unique_ptr<CTradeBaseData>> belongings)
    {
        // Null stands for two failures, a window that did not open and one that did not load at
        // the tick, so one assertion in the test covers both.
        CTradeWindow* window = Open(std::move(belongings));
        if (!window) return nullptr;
        window->OnTimer(16);
        return window->IsLoaded() ? window : nullptr;
    }
    static std::vector<std::unique_ptr<CTradeBaseData>> Entries(std::initializer_list<std::pair<LONG, LONG>> items)
    {
        // The entries are move-only and an initializer list can only be copied from, so the vector
        // is filled in a loop. Keys count from 1 in list order: the second item listed gets key 2.
        std::vector<std::unique_ptr<CTradeBaseData>> out;
        DWORD key = 1;
        for (const auto& [id, count] : items) out.push_back(Item(id, key++, count));
        return out;
    }
    static CTradeShowStepChild* Show(CTradeWindow& window)
    {
        // Null while the confirm panel is shown. A step can replace the panel, so tests fetch it
        // again instead of keeping the pointer.
        return dynamic_cast<CTradeShowStepChild*>(window.GetStepChild());
    }
    static CTradeBaseData* Find(CTradeItemList& list, LONG id)
    {
        // Gives the first entry with the id, still owned by the list. Moving an entry can take it
        // out of the list, so tests look it up anew after a move.
        for (int i = 0; i < list.GetCount(); ++i)
            if (list.GetAt(i)->GetItemId() == id) return list.GetAt(i);
        return nullptr;
    }
    // Goes through the controller as a server answer would, unlike the first test, which calls the
    // window itself.
    void Step(int index)
    {
        SCommandWindowAnswer answer;
        answer.values = {index};
        controller_.DeliverTradeStep(std::move(answer));
    }
    // The requests of the trade category (16) the server received since
    // the last call, as hex without their serial or result word.
    std::vector<std::string> TradeRequests()
    {
        std::vector<std::string> out;
        // Taking the requests uses them up, so tests also call this just to drop what was sent
        // before the action they check. Byte 0 is the category, byte 1 the request number, and
        // bytes 2 and 3 are skipped. The minimum keeps the start inside a shorter message. A
        // request 2 without a body reads "2:".
        for (const testsupport::Bytes& m : TakeRequests(PendingRequestCount()))
            if (m.size() >= 2 && m[0] == 16)
                out.push_back(
                    std::to_string(m[1]) + ":" +
                    testsupport::ToHex(testsupport::Bytes(m.begin() + std::min<std::size_t>(4, m.size()), m.end())));
        return out;
    }

    // Message id and partner in the order announced, filled by the callback registered in SetUp.
    std::vector<std::pair<int, DWORD>> announced_;
};

// The rows run on one window without a reset, so the expected message of a row depends on the
// partner stage the row before left behind.
TEST_F(TradeWindowRig, TheStateIndexesSetBothStatesAndLeavingTheConfirmStepRebuildsTheShowPanel)
{
    CTradeWindow* window = OpenLoaded(Entries({{kLetter, 1}}));
    ASSERT_NE(window, nullptr);
    ASSERT_NE(Show(*window), nullptr);
    const struct {
        int index, own, partner;
        bool confirmPanel;
        std::vector<std::pair<int, DWORD>> announced;
    } steps[] = {
        {2, 0, 1, false, {}},
        {1, 0, 0, false, {{3421, kFacilityCharacter}}},  // the partner withdrew his offer
        {3, 1, 0, false, {}},
        {5, 2, 3, true, {}},
        {4, 2, 2, true, {{3422, kFacilityCharacter}}},  // the partner withdrew his confirmation
        {7, 3, 3, true, {}},
        {6, 3, 2, true, {{3422, kFacilityCharacter}}},
        {1, 0, 0, false, {{3421, kFacilityCharacter}}},  // both back to the offer
        {3, 1, 0, false, {}},
        {2, 0, 1, false, {}},
        {6, 3, 2, true, {}},  // the own state above the partner's
        {9, 3, 2, true, {}},  // no such index
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.index);
        // The kind of the old panel is read before the step and kept as a bool, because the step
        // may destroy the panel and leave this pointer dangling.
        const CTradeStepChild* before = window->GetStepChild();
        const bool wasConfirm = dynamic_cast<const CTradeConfirmStepChild*>(before) != nullptr;
        // Disabled by hand so that the check after the step proves the delivery enabled it again,
        // even for index 9, which changes no stage.
        window->EnableWindow(0);
        Step(s.index);
        EXPECT_EQ(window->GetOwnStage(), s.own);
        EXPECT_EQ(window->GetPartnerStage(), s.partner);
        EXPECT_TRUE(window->IsWindowEnabled());
        EXPECT_EQ(dynamic_cast<const CTradeConfirmStepChild*>(window->GetStepChild()) != nullptr, s.confirmPanel);
        if (wasConfirm && !s.confirmPanel) {
            EXPECT_NE(Show(*window), nullptr);
        }
        // The window as a whole is enabled in each row, but its panel takes input just at own
        // stages 0 and 2. At 1 and 3 the player has presented or confirmed and the panel is
        // locked.
        EXPECT_EQ(window->GetStepChild()->IsWindowEnabled() != 0, s.own == 0 || s.own == 2);
        EXPECT_EQ(announced_, s.announced);
        // Emptied so that the next row sees its own messages alone. Going from (3, 2) to (0, 0)
        // must give one message, not one for each stage passed.
        announced_.clear();
        // The buttons of the state.
        EXPECT_EQ(window->GetDlgItem(CTradeWindow::ID_PRESENT) != nullptr, s.own <= 1);
        // The present and confirm buttons exclude each other, with the change between own stages 1
        // and 2. Close exists at own stage 0 alone.
        EXPECT_EQ(window->GetDlgItem(CTradeWindow::ID_CONFIRM) != nullptr, s.own >= 2);
        EXPECT_EQ(window->GetDlgItem(CTradeWindow::ID_CLOSE) != nullptr, s.own == 0);
    }
}

TEST_F(TradeWindowRig, AFullOfferTakesMoreOfAnOfferedItemAndRefusesAnyOther)
{
    // One stack of nine potions and eleven different letters make twelve entries, two more than
    // the offer takes.
    std::vector<std::pair<LONG, LONG>> held = {{kPotion, 9}};
    for (LONG i = 0; i < 11; ++i) held.emplace_back(kLetter + i, 1);
    std::vector<std::unique_ptr<CTradeBaseData>> entries;
    DWORD key = 1;
    for (const auto& [id, count] : held) entries.push_back(Item(id, key++, count));
    CTradeWindow* window = OpenLoaded(std::move(entries));
    ASSERT_NE(window, nullptr);
    CTradeShowStepChild* show = Show(*window);
    ASSERT_NE(show, nullptr);
    // Four of the nine potions go over and five stay held. With nine letters that makes ten offer
    // entries and leaves three held: the potion and two letters.
    show->MoveToOffer(Find(window->GetBelongings(), kPotion), 4);
    for (LONG i = 0; i < 9; ++i) show->MoveToOffer(Find(window->GetBelongings(), kLetter + i), 1);
    ASSERT_EQ(window->GetOffer().GetCount(), 10);
    // Only the potion's cell stays enabled.
    CGridTradeHoldChild& grid = show->GetGrid();
    ASSERT_EQ(grid.GetCount(), 3);
    // The potion can still join its entry in the offer and needs no eleventh place, while either
    // letter would.
    for (int i = 0; i < grid.GetCount(); ++i)
        EXPECT_EQ(grid.GetItemAt(i)->IsDisabled() != 0, grid.GetEntry(DWORD(i))->GetItemId() != kPotion) << i;
    // An eleventh entry is refused without loss: the offer stays at ten and the letter is still
    // held.
    show->MoveToOffer(Find(window->GetBelongings(), kLetter + 9), 1);
    EXPECT_EQ(window->GetOffer().GetCount(), 10);
    EXPECT_NE(Find(window->GetBelongings(), kLetter + 9), nullptr);
    // All the rest of the potion: one offer entry of nine, none held.
    show->MoveToOffer(Find(window->GetBelongings(), kPotion), 5);
    EXPECT_EQ(Find(window->GetBelongings(), kPotion), nullptr);
    ASSERT_NE(Find(window->GetOffer(), kPotion), nullptr);
    EXPECT_EQ(Find(window->GetOffer(), kPotion)->GetCount(), 9);
    // An offer button takes its entry back whole.
    show->OnCommand(CTradeShowStepChild::ID_OFFER, 0, 0);
    EXPECT_EQ(Find(window->GetOffer(), kPotion), nullptr);
    EXPECT_EQ(Find(window->GetBelongings(), kPotion)->GetCount(), 9);
    EXPECT_EQ(window->GetOffer().GetCount(), 9);
}

TEST_F(TradeWindowRig, OnlyGoldAndCountableEntriesAreSplitAndTheCalculatorOffered)
{
    // A potion of 5 asks its amount; two letters in one entry cannot be
    // split and move whole without the calculator; one of anything moves
    // at once.
    CTradeWindow* window = OpenLoaded(Entries({{kPotion, 5}, {kLetter, 2}, {kSword, 1}}));
    ASSERT_NE(window, nullptr);
    CTradeShowStepChild* show = Show(*window);
    ASSERT_NE(show, nullptr);
    show->ChooseEntry(Find(window->GetBelongings(), kLetter));
    // The calculator's link to a parent tells whether it is open, here and after the amount is
    // confirmed.
    EXPECT_FALSE(show->GetCalculator().HasParentOrChild());
    ASSERT_NE(Find(window->GetOffer(), kLetter), nullptr);
    EXPECT_EQ(Find(window->GetOffer(), kLetter)->GetCount(), 2);
    EXPECT_EQ(Find(window->GetBelongings(), kLetter), nullptr);
    // A part of it asked for all the same moves the whole.
    show->MoveToBelongings(Find(window->GetOffer(), kLetter));
    // One of two is asked for, yet both move, so the rule holds for a direct move as well as for a
    // chosen entry.
    show->MoveToOffer(Find(window->GetBelongings(), kLetter), 1);
    EXPECT_EQ(Find(window->GetOffer(), kLetter)->GetCount(), 2);
    show->ChooseEntry(Find(window->GetBelongings(), kSword));
    EXPECT_NE(Find(window->GetOffer(), kSword), nullptr);
    show->ChooseEntry(Find(window->GetBelongings(), kPotion));
    ASSERT_TRUE(show->GetCalculator().HasParentOrChild());
    // The limits come from the entry: at most the five held, at least one, so an amount of zero is
    // not offered.
    EXPECT_EQ(show->GetCalculator().GetParam().maximum, 5u);
    EXPECT_EQ(show->GetCalculator().GetParam().minimum, 1u);
    show->GetCalculator().AppendDigit(3);
    // Stands for the calculator's own report of OK. The typed 3 splits the five into three offered
    // and two held, and the calculator closes.
    show->OnCommand(CTradeShowStepChild::ID_CALC, CRyCalcWin::CODE_OK, 0);
    EXPECT_FALSE(show->GetCalculator().HasParentOrChild());
    EXPECT_EQ(Find(window->GetOffer(), kPotion)->GetCount(), 3);
    EXPECT_EQ(Find(window->GetBelongings(), kPotion)->GetCount(), 2);
}

TEST_F(TradeWindowRig, TheOfferSendsZeroElementsInThePlacesOfGoldSuppliesAndShips)
{
    std::vector<std::unique_ptr<CTradeBaseData>> entries;
    // An entry made without an id serves as gold and is found under id 0 below. Its count fits a
    // LONG but lies above the limit that the request applies.
    auto gold = std::make_unique<CTradeItemData>();
    gold->SetCount(LONG(1500000000));
    entries.push_back(std::move(gold));
    entries.push_back(Item(1400100, 0, 30));
    entries.push_back(Item(1400300, 0, 5));
    auto ship = std::make_unique<CTradeShipItem>();
    // This byte follows the ship count in the request, as the "01 04" in the expected text.
    ship->m_byFirst = 4;
    ship->SetCount(1);
    entries.push_back(std::move(ship));
    entries.push_back(Item(kLetter, 7, 1));
    CTradeWindow* window = OpenLoaded(std::move(entries));
    ASSERT_NE(window, nullptr);
    CTradeShowStepChild* show = Show(*window);
    ASSERT_NE(show, nullptr);
    // Into the offer in this order: gold, the two supplies, the ship, the
    // letter.
    const LONG order[] = {0, 1400100, 1400300, 1200001, kLetter};
    // Whole counts are moved, so no entry is split. The order matters because the elements of the
    // request follow the order of the offer.
    for (LONG id : order) {
        CTradeBaseData* entry = Find(window->GetBelongings(), id);
        ASSERT_NE(entry, nullptr) << id;
        show->MoveToOffer(entry, entry->GetCount());
    }
    ASSERT_EQ(window->GetOffer().GetCount(), 5);
    // Drops what opening and loading sent, so the comparison sees the offer alone.
    TradeRequests();
    // The command is posted, not called, so the request is looked for only after Settle. The
    // window then stays disabled while it waits for the answer.
    window->PostCommand(CTradeWindow::ID_PRESENT, 0, 0);
    Settle();
    EXPECT_FALSE(window->IsWindowEnabled());
    // Gold clamped to 999,999,999; supplies 30, 0, 5, 0; one ship byte; five
    // elements, the first four all zero, the letter's key and amount.
    std::string expected = "6:3B 9A C9 FF 00 1E 00 00 00 05 00 00 01 04 05";
    // An element has 14 bytes: twelve for the item key and two for the amount. Gold, the supplies
    // and the ship already have their amounts in the head, but their places must stay or the
    // letter would not be the fifth element. The letter's element reads key 7, 0, 1 and amount 1.
    for (int i = 0; i < 4; ++i) expected += " 00 00 00 00 00 00 00 00 00 00 00 00 00 00";
    expected += " 00 00 00 07 00 00 00 00 00 00 00 01 00 01";
    EXPECT_EQ(TradeRequests(), std::vector<std::string>{expected});
}

TEST_F(TradeWindowRig, GoldAboveAHundredMillionAfterTheTradeKeepsConfirmDisabled)
{
    // The two amounts lie on either side of the limit: exactly 100,000,000 raises no flag, one
    // more raises the money flag and shows message 3426.
    for (const LONGLONG gold : {LONGLONG(100000000), LONGLONG(100000001)}) {
        SCOPED_TRACE(gold);
        CTradeWindow* window = OpenLoaded(Entries({{kPotion, 5}}));
        ASSERT_NE(window, nullptr);
        Show(*window)->MoveToOffer(Find(window->GetBelongings(), kPotion), 5);
        CTradeWarning own;
        own.m_llMoney = gold;
        own.m_wValueC = 10;
        CTradeWarning partner;
        partner.m_wValueC = 10;
        // The partner cannot take potions: the own potion amount is red.
        partner.m_ids = {UINT(kPotion)};
        CTradeItemList offer;
        offer.Append(Item(kLetter, 9, 1));
        // The partner's offer takes the window to own stage 2 and builds the confirm panel, so
        // that panel is fetched afterwards.
        window->SetPartnerOffer(offer, own, partner);
        EXPECT_EQ(window->GetOwnStage(), 2);
        auto* confirm = dynamic_cast<CTradeConfirmStepChild*>(window->GetStepChild());
        ASSERT_NE(confirm, nullptr);
        EXPECT_EQ(own.GetFlags(), gold > 100000000 ? CTradeWarning::FLAG_MONEY : 0);
        const CDrawPrimitiveLink* list = confirm->GetDrawLink(CRyBaseWindow::LIST_CLIENT);
        EXPECT_EQ(uitest::ShowsMessage(list, 3426), gold > 100000000);
        // The partner's refusal is drawn whatever the gold: the potion's
        // five in red.
        EXPECT_TRUE(uitest::ShowsMessage(list, 3427));
        ASSERT_NE(window->GetDlgItem(CTradeWindow::ID_CONFIRM), nullptr);
        // Disabled in both passes, also at exactly 100,000,000, where the own flags are 0 and the
        // partner's refusal still stands.
        EXPECT_FALSE(window->GetDlgItem(CTradeWindow::ID_CONFIRM)->IsWindowEnabled());
        bool red = false;
        // The offered amount is found by its id and by being a number, since other primitives can
        // share the id. 0xFFFF8080 is full red with green and blue at 0x80.
        for (CDrawPrimitive* p = list->First(); p; p = list->Next(p))
            if (p->GetId() == CTradeConfirmStepChild::OFFER_ID && dynamic_cast<CNumPoly8*>(p))
                red = p->GetColour() == 0xFFFF8080;
        EXPECT_TRUE(red);
        // The window must be gone before the next pass opens another. Cancelling sends a leave
        // request, which the line after drops.
        controller_.CancelCommand();
        TradeRequests();
    }
}

TEST_F(TradeWindowRig, AnAmountThePartnerRefusesIsDrawnInTheWarningColour)
{
    CTradeWindow* window = OpenLoaded(Entries({{kPotion, 88}}));
    ASSERT_NE(window, nullptr);
    Show(*window)->MoveToOffer(Find(window->GetBelongings(), kPotion), 88);
    CTradeWarning own;
    own.m_wValueC = 10;
    // A copy, so both sides start without a warning and the refused id is the one difference
    // between the two pictures.
    CTradeWarning partner = own;
    CTradeItemList none;
    // Drawn once with the potion refused and once taken: the same figure,
    // so every pixel that differs is the white one with green and blue
    // halved.
    partner.m_ids = {UINT(kPotion)};
    window->SetPartnerOffer(none, own, partner);
    const d3d9test::Pixels red = DrawWindowFrames(2, "trade_confirm_refused");
    partner.m_ids.clear();
    window->SetPartnerOffer(none, own, partner);
    const d3d9test::Pixels white = DrawWindowFrames(2, "trade_confirm_taken");
    // The own first entry's amount ends at (68, 108) of the panel.
    POINT corner{68 - 24, 108 - 12};
    window->GetStepChild()->ClientToScreen(&corner);
    int changed = 0;
    int warned = 0;
    const auto channel = [](std::uint32_t c, int shift) { return int(c >> shift & 0xFF); };
    // Blending and integer division round, so channels may differ by up to 3.
    const auto near = [](int a, int b) { return std::abs(a - b) <= 3; };
    for (UINT y = UINT(corner.y); y < UINT(corner.y + 12); ++y)
        for (UINT x = UINT(corner.x); x < UINT(corner.x + 24); ++x) {
            const std::uint32_t w = white.at(x, y);
            const std::uint32_t r = red.at(x, y);
            // Equal pixels are background that the figure does not cover and say nothing about its
            // colour.
            if (w == r) continue;
            ++changed;
            // Red must stay and the other two fall by 0x80/0xFF: a white pixel's green of 255
            // becomes 128. Edge pixels blended with the background are held to the same ratio.
            if (near(channel(r, 16), channel(w, 16)) && near(channel(r, 8), channel(w, 8) * 0x80 / 0xFF) &&
                near(channel(r, 0), channel(w, 0) * 0x80 / 0xFF))
                ++warned;
        }
    // Without this the last check would also pass when nothing was drawn, as 0 equals 0.
    EXPECT_GT(changed, 10);
    EXPECT_EQ(warned, changed);
}

TEST_F(TradeWindowRig, TheLeaveRequestGoesOutOnDestructionUnlessTheServerEndedTheTrade)
{
    const struct {
        const char* how;
        bool leaves;
    } cases[] = {{"end", false}, {"cancel", true}, {"partner gone", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        // The partner must exist in the core, or there would be nobody to remove in the last case.
        core_.FindOrCreateCharacter(int(kFacilityCharacter));
        CTradeWindow* window = OpenLoaded(Entries({{kLetter, 1}}));
        ASSERT_NE(window, nullptr);
        TradeRequests();
        if (std::string(c.how) == "end") {
            controller_.EndTrade();
        } else if (std::string(c.how) == "cancel") {
            controller_.CancelCommand();
        } else {
            // Removing the character does not close the window by itself here. The window notices
            // at its next tick, ends the command and is destroyed, so the pointer is not used
            // after that call.
            core_.RemoveCharacter(int(kFacilityCharacter));
            window->OnTimer(16);
        }
        EXPECT_FALSE(controller_.IsCommandActive());
        EXPECT_EQ(controller_.FindWindow(CTradeWindow::WINDOW_ID), nullptr);
        const std::vector<std::string> sent = TradeRequests();
        // One request 2 with an empty body, or none at all. A second leave request would fail the
        // comparison as well.
        EXPECT_EQ(sent, c.leaves ? std::vector<std::string>{"2:"} : std::vector<std::string>{});
    }
}

// Twenty ids wait: 15 first keys, 3 second keys and 2 values. The first request takes 15 + 2 = 17
// and the second the remaining 1 + 2.
TEST_F(TradeWindowRig, PendingIdsGoOutSeventeenARequestOneRequestPerAnswer)
{
    CTradeData pending;
    for (DWORD key = 1; key <= 15; ++key) pending.m_keys.emplace_back(key, 0, 1);
    for (DWORD key = 16; key <= 18; ++key) pending.m_secondKeys.emplace_back(key, 0, 1);
    pending.m_values = {1200001, 1200001};
    CTradeWindow* window = Open(Entries({{kLetter, 1}}), std::move(pending));
    ASSERT_NE(window, nullptr);
    TradeRequests();
    window->OnTimer(16);
    EXPECT_TRUE(window->IsAwaiting());
    EXPECT_TRUE(window->GetNetWait().IsWindowVisible());
    // A second tick while the answer is outstanding must not send again, which the single request
    // below confirms.
    window->OnTimer(16);
    std::vector<std::string> sent = TradeRequests();
    ASSERT_EQ(sent.size(), 1u);
    // 15 first keys, 2 second keys, no ids.
    EXPECT_EQ(sent[0].substr(0, 10), "4:0F 02 00");
    // The answer clears the wait; the next tick asks for the rest.
    CTradeItemList answer;
    answer.Append(Item(kPotion, 1, 2));
    SCommandWindowAnswer delivered;
    delivered.values = {0};
    // The record carries a pointer to the local list, so the list has to live until the delivery
    // has returned.
    delivered.records.emplace_back(static_cast<const CTradeItemList*>(&answer));
    controller_.DeliverTradeItems(std::move(delivered));
    EXPECT_FALSE(window->IsAwaiting());
    window->OnTimer(16);
    sent = TradeRequests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].substr(0, 10), "4:00 01 02");
    // The ids leave the pending list when they are sent, not when they are answered. An empty list
    // is therefore not enough for the window to count as loaded: the second answer is still due.
    EXPECT_TRUE(window->GetPending().IsEmpty());
    EXPECT_FALSE(window->IsLoaded());
}

TEST_F(TradeWindowRig, ADetailsRequestThatCannotBeSentKeepsItsIdsAndShowsTheError)
{
    // This socket is never connected, so sending fails. It needs a controller of its own, because
    // the fixture's controller works with the connected one.
    CRySocket offline;
    CCommandController controller(&offline, &core_);
    controller.SetHost(&host_);
    controller.Attach(reinterpret_cast<CMainScene*>(&offline));
    CTradeData pending;
    pending.m_keys.emplace_back(1, 0, 1);
    auto data = std::make_shared<STradeWindowData>();
    data->dwPartner = kFacilityCharacter;
    data->offer = pending;
    ASSERT_EQ(controller.OpenTradeWindow(data, {100, LONG(kFacilityCharacter)}), 1);
    auto* window = dynamic_cast<CTradeWindow*>(controller.FindWindow(CTradeWindow::WINDOW_ID));
    ASSERT_NE(window, nullptr);
    window->OnTimer(16);
    EXPECT_TRUE(window->IsErrorShown());
    EXPECT_TRUE(uitest::ShowsMessage(window->GetErrorBox().GetDrawLink(CRyBaseWindow::LIST_CLIENT), 1139));
    // A failed send leaves no trace of a request: no wait, no wait window, and the id still
    // pending.
    EXPECT_FALSE(window->IsAwaiting());
    EXPECT_EQ(window->GetPending().m_keys.size(), 1u);
    EXPECT_FALSE(window->GetNetWait().IsWindowVisible());
    // Closing the error box ends the whole command, since the window cannot go on without the
    // details.
    window->OnCommand(CCommandBaseWindow::ID_ERROR_BOX, 0, 0);
    EXPECT_FALSE(controller.IsCommandActive());
    // Detached with the same pointer it was attached with, while both the controller and the
    // socket still exist.
    controller.Detach(reinterpret_cast<CMainScene*>(&offline));
}

}  // namespace

// ---- Hover texts, pressed amounts and ship parts --------------------------------------------

#include "draw2d/drawmanagers.h"
#include "draw2d/sprite.h"
#include "ui/screenoverlays.h"

namespace {

class TradeWindowLook : public TradeWindowRig {
protected:
    void TearDown() override
    {
        // The tooltip overlay is separate from the window, so it is destroyed here before the rig
        // takes the rest down.
        DestroyTooltipOverlay();
        TradeWindowRig::TearDown();
    }
    // The tooltip the panel's timer shows with the pointer at its client
    // point (empty: none).
    std::u16string HoverText(CTradeStepChild& panel, POINT client)
    {
        panel.ClientToScreen(&client);
        SetCursorPos(client.x, client.y);
        // Both the system's pointer and the cursor manager are moved, so the panel finds the same
        // point whichever of them it asks.
        GetCursorManager().SetPosition(device_, client);
        // Stepped before the panel's timer, because some points are expected to show nothing right
        // after one that showed a text, and an old tip must not be read as the new one.
        StepTooltipOverlay();
        panel.OnTimer(16);
        std::u16string shown;
        CRyDrawLink* tips = GetTooltipOverlay();
        // Without an overlay the loop does not run and the text stays empty. With several texts
        // the last one in the list counts.
        for (CDrawPrimitive* p = tips ? tips->First() : nullptr; p; p = tips->Next(p))
            if (auto* text = dynamic_cast<CImageFont*>(p)) shown = text->GetText();
        return shown;
    }
    static std::unique_ptr<CTradeBaseData> Part(DWORD key, LONG durability)
    {
        auto entry = std::make_unique<CTradeShipPartsItem>();
        // A reference into the entry, so the settings below change the entry that is returned. No
        // full durability is set here: the window has to supply it.
        CShipPartsData& part = entry->GetPartsData();
        part.SetItemId(700001);
        part.SetItemKey(CItemID(key, 0, 1));
        part.SetFittedShipId(durability);  // the durability word of the part's record
        entry->SetCount(1);
        entry->SetAvailable(0);
        return entry;
    }
};

TEST_F(TradeWindowLook, TheRowsUnderThePointerExplainThemselves)
{
    // Supplies 30 + 12 and trade goods 7 held.
    CTradeWindow* window = OpenLoaded(Entries({{1400100, 30}, {1400300, 12}, {1600001, 7}, {kLetter, 1}}));
    ASSERT_NE(window, nullptr);
    window->SetActiveWindow();
    CTradeShowStepChild* show = Show(*window);
    ASSERT_NE(show, nullptr);
    // The hold row at (160, 268) and the bag row at (252, 268); nothing
    // over the belongings' label. The rows are hit where they were drawn.
    DrawWindowFrames(1, "trade_show_hover");
    // 42 is the sum of both supplies, 30 + 12, and 7 the trade goods. The comparison stops before
    // the third number, which this test leaves open.
    EXPECT_EQ(HoverText(*show, POINT{166, 276}).substr(0, 10), u"9553:42/7/");
    EXPECT_EQ(HoverText(*show, POINT{258, 276}).substr(0, 4), u"428:");
    EXPECT_EQ(HoverText(*show, POINT{40, 18}), u"");

    // The confirm step's warnings: the own hold and bag over their limits
    // and the partner's ship claims; each block under text 422 at (16,
    // 212) and (372, 212), its rows from 8 right and 20 down.
    CTradeWarning own;
    // 80 + 40 = 120 exceeds the 100 in m_wValueC and raises the values flag. The partner's 5 + 6 =
    // 11 stays far below 1000, so the one flag on that side comes from m_byF.
    own.m_wValueA = 80;
    own.m_wValueB = 40;
    own.m_wValueC = 100;
    own.m_byD = 51;
    CTradeWarning partner;
    partner.m_wValueA = 5;
    partner.m_wValueB = 6;
    partner.m_wValueC = 1000;
    partner.m_byF = 4;
    CTradeItemList none;
    window->SetPartnerOffer(none, own, partner);
    auto* confirm = dynamic_cast<CTradeConfirmStepChild*>(window->GetStepChild());
    ASSERT_NE(confirm, nullptr);
    ASSERT_EQ(own.GetFlags(), CTradeWarning::FLAG_VALUES | CTradeWarning::FLAG_BYTE_D);
    ASSERT_EQ(partner.GetFlags(), CTradeWarning::FLAG_BYTE_F);
    DrawWindowFrames(1, "trade_confirm_hover");
    // The points lie 6 pixels inside their rows. For the own hold row that is 16 + 8 + 6 = 30
    // across and 212 + 20 + 6 = 238 down.
    const struct {
        POINT at;
        std::u16string text;
    } cases[] = {
        {{30, 238}, u"9553:80/40/"},  // own hold row
        {{130, 238}, u"428:"},        // own bag row, 100 to the right
        {{386, 238}, u"431:"},        // the partner's claims row, first in its block
        {{20, 214}, u""},             // text 422 itself
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        EXPECT_EQ(HoverText(*confirm, c.at).substr(0, c.text.size()), c.text);
        // A prefix of length zero matches whatever is shown, so a point that expects nothing needs
        // the full comparison.
        if (c.text.empty()) {
            EXPECT_EQ(HoverText(*confirm, c.at), u"");
        }
    }
}

TEST_F(TradeWindowLook, AnOfferedAmountMovesWithThePressOfItsButton)
{
    CTradeWindow* window = OpenLoaded(Entries({{kPotion, 5}}));
    ASSERT_NE(window, nullptr);
    CTradeShowStepChild* show = Show(*window);
    ASSERT_NE(show, nullptr);
    show->MoveToOffer(Find(window->GetBelongings(), kPotion), 5);
    CTradeShowButton& button = show->GetOfferPanel().GetButton(0);
    ASSERT_NE(button.GetCaptionPrimitive(), nullptr);
    // Copied before the first action. The shifts in the table are measured from this resting
    // place, not from the step before.
    const RECT rest = button.GetCaptionPrimitive()->GetRect();
    // Anchored by its bottom-right corner at (44, 44).
    EXPECT_EQ(rest.right, 44);
    EXPECT_EQ(rest.bottom, 44);
    const struct {
        const char* what;
        std::function<void()> act;
        LONG shift;
    } steps[] = {
        {"pressed", [&] { button.OnPushed(); }, 2},
        {"released", [&] { button.OnReleased(); }, 0},
        {"checked", [&] { button.SetCheck(1); }, 2},
        {"unchecked", [&] { button.SetCheck(0); }, 0},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        const RECT now = button.GetCaptionPrimitive()->GetRect();
        // Left and bottom move by the same 2 pixels, right and down. A release or an uncheck has
        // to bring the caption back exactly, so the shift does not add up.
        EXPECT_EQ(now.left, rest.left + s.shift);
        EXPECT_EQ(now.bottom, rest.bottom + s.shift);
    }
}

TEST_F(TradeWindowLook, ShipPartsTakeTheFullDurabilityAndAreMarkedAndOrderedByCondition)
{
    // Full durability 100: a part of 100 is intact, 40 damaged, 0
    // unusable; they come in the wrong order.
    auto data = std::make_shared<STradeWindowData>();
    data->dwPartner = kFacilityCharacter;
    data->dwShipId = 100;
    data->items.Append(Part(1, 0));
    data->items.Append(Part(2, 40));
    data->items.Append(Part(3, 100));
    ASSERT_TRUE(controller_.OpenTradeWindow(data, {100, LONG(kFacilityCharacter)}));
    auto* window = dynamic_cast<CTradeWindow*>(controller_.FindWindow(CTradeWindow::WINDOW_ID));
    ASSERT_NE(window, nullptr);
    window->OnTimer(16);
    ASSERT_TRUE(window->IsLoaded());
    CTradeShowStepChild* show = Show(*window);
    ASSERT_NE(show, nullptr);
    windows_.Update();
    CGridTradeHoldChild& grid = show->GetGrid();
    ASSERT_EQ(grid.GetCount(), 3);
    const struct {
        DWORD key;
        DWORD mark;
    } expected[] = {{3, 207}, {2, 208}, {1, 208}};
    // The keys come back as 3, 2, 1, the reverse of how they were added, so the best condition is
    // first. The parts of 40 and 0 share mark 208 and differ in order alone.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto* entry = dynamic_cast<const CTradeShipPartsItem*>(grid.GetEntry(DWORD(i)));
        ASSERT_NE(entry, nullptr);
        // The parts were added without this value, so the 100 shows that loading filled it in.
        EXPECT_EQ(entry->GetPartsData().GetMaxDurability(), 100);
        EXPECT_EQ(entry->GetItemKey(), CItemID(expected[i].key, 0, 1));
        const auto* mark =
            dynamic_cast<const CSprite*>(static_cast<CGridTradeHoldItem*>(grid.GetItemAt(i))->GetPrim(3).primitive);
        ASSERT_NE(mark, nullptr);
        EXPECT_EQ(mark->GetGraphicId(), expected[i].mark);
    }
}

}  // namespace
