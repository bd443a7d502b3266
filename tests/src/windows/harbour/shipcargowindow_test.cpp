// The ship cargo window opened as the cargo reply opens it: the goods'
// details fetched 42 at a time from the test game server once the own ship
// is known, the load row, and the divert and discard windows made from it
// with their moves, the requests the server receives and the divert answer.
#include "windows/harbour/shipcargowindow.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "data/clientflags.h"
#include "../common/preview_fixture.h"
#include "harbour_fixture.h"

namespace {

constexpr int kWindow = CShipCargoWindow::WINDOW_ID;
constexpr LONG kGoods = 1600001;  // trade goods: item id kGoods + key - 1

struct SGoodsDef {
    DWORD key;
    LONG quantity;
    LONG divertSupply;  // 0: the goods has no divert rule
    DWORD rate;
};

// A hold of keyed goods (no details yet) with the four supplies, the
// capacity and the goods' divert rules.
CShipCargoData Cargo(std::initializer_list<SGoodsDef> goods, std::initializer_list<LONG> supplies, DWORD capacity)
{
    CShipCargoData cargo;
    LONG quantities[4] = {0, 0, 0, 0};
    std::copy(supplies.begin(), supplies.end(), quantities);
    cargo.SetSupplies(quantities);
    cargo.SetHoldCapacity(capacity);
    for (const SGoodsDef& g : goods) {
        CShipCargo entry;
        entry.SetItemKey(CItemID(g.key, 0, 0));
        cargo.GetGoods().Add(entry);
        if (g.divertSupply) cargo.GetDivertMap()[int(kGoods + LONG(g.key) - 1)] = CDivertData{g.divertSupply, g.rate};
    }
    return cargo;
}
CShipCargoData Hold(int count, DWORD capacity = 5000)
{
    CShipCargoData cargo = Cargo({}, {10, 10, 10, 10}, capacity);
    for (int i = 0; i < count; ++i) {
        CShipCargo entry;
        entry.SetItemKey(CItemID(DWORD(i + 1), 0, 0));
        cargo.GetGoods().Add(entry);
    }
    return cargo;
}

DWORD Word32(const testsupport::Bytes& b, std::size_t at)
{
    return at + 3 < b.size() ? DWORD(b[at]) << 24 | DWORD(b[at + 1]) << 16 | DWORD(b[at + 2]) << 8 | b[at + 3] : 0;
}
unsigned SerialOf(const testsupport::Bytes& r)
{
    // 17/5: after the code byte; 17/4: after the 16-bit code.
    const std::size_t at = r.size() > 1 && r[1] == 5 ? 3 : 4;
    return r.size() > at + 1 ? unsigned(r[at]) << 8 | r[at + 1] : 0;
}
// The first words of the keys of a 17/5 request.
std::vector<DWORD> KeysOf(const testsupport::Bytes& r)
{
    std::vector<DWORD> keys;
    const DWORD count = Word32(r, 5);
    for (DWORD i = 0; i < count; ++i) keys.push_back(Word32(r, 9 + 12 * i));
    return keys;
}

class ShipCargoWindowTest : public harbourtest::HarbourWindowTest {
protected:
    void SetUp() override
    {
        HarbourWindowTest::SetUp();
        if (HasFatalFailure()) return;
        static const CFormatMessageMap* const messages =
            testsupport::MakeNumberedMessages({401, 411, 441, 469, 470, 1139, 2916, 3009, 3010, 9551, 9553});
        CDataContext::Current().SetGameMessageMap(0, messages);
        GetClientFlags().Set(CLIENTFLAG_CARGO_TRANSFER, FALSE);
        // The button faces of the windows' own buttons.
        ASSERT_TRUE(OpenBaseStillCaches());
    }
    CShipCargoWindow* OpenCargo(const CShipCargoData& cargo, BOOL detailsFollow = FALSE)
    {
        if (!controller_.OpenShipCargoWindow(cargo, {0, detailsFollow ? 1 : 0})) return nullptr;
        Frames(1);
        return Window<CShipCargoWindow>(kWindow);
    }
    // The goods' details for these keys as the item reply delivers them.
    int AnswerGoods(int serial, const std::vector<DWORD>& keys, std::initializer_list<LONG> quantities = {})
    {
        CShipCargoArray records;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            CShipCargo record;
            record.SetItemKey(CItemID(keys[i], 0, 0));
            record.SetItemId(kGoods + LONG(keys[i]) - 1);
            record.SetQuantity(i < quantities.size() ? quantities.begin()[i] : 1);
            records.Add(record);
        }
        SCommandWindowAnswer answer;
        answer.serial = serial;
        answer.records = {&records};
        const int taken = controller_.DeliverShipCargo(std::move(answer));
        Frames(1);
        return taken;
    }
    // Opens the hold and answers its one request: a built window.
    CShipCargoWindow* OpenBuilt(const CShipCargoData& cargo, std::initializer_list<LONG> quantities)
    {
        CShipCargoWindow* window = OpenCargo(cargo);
        if (!window) return nullptr;
        Frames(1);
        const auto sent = TakeRequests(1);
        if (sent.empty()) return nullptr;
        AnswerGoods(int(SerialOf(sent.back())), KeysOf(sent.back()), quantities);
        return window->IsBuilt() ? window : nullptr;
    }
    void Post(CDxWindow& window, int id, int code = 0, int value = 0)
    {
        window.PostCommand(id, code, value);
        Settle();
    }
    static bool Enabled(CDxWindow& window, int id)
    {
        CDxWindow* control = window.GetDlgItem(id);
        return control && control->IsWindowEnabled();
    }
    static std::vector<LONG> Ids(const CShipCargoArray& list)
    {
        std::vector<LONG> out;
        for (INT_PTR i = 0; i < list.GetSize(); ++i) out.push_back(list.GetData()[i].GetItemId());
        return out;
    }
    static LONG Quantity(const CShipCargoArray& list, LONG id)
    {
        for (INT_PTR i = 0; i < list.GetSize(); ++i)
            if (list.GetData()[i].GetItemId() == id) return list.GetData()[i].GetQuantity();
        return -1;
    }
};

TEST_F(ShipCargoWindowTest, AHundredGoodsAreFetchedFortyTwoAtATimeEachAfterTheAnswer)
{
    CShipCargoWindow* window = OpenCargo(Hold(100));
    ASSERT_NE(window, nullptr);
    std::vector<DWORD> asked;
    for (std::size_t expected : {42u, 42u, 16u}) {
        Frames(1);
        const auto sent = TakeRequests(1);
        ASSERT_EQ(sent.size(), 1u);
        const auto& request = sent.back();
        // 17/5 of code 72 with a 32-bit key count.
        ASSERT_GE(request.size(), 9u);
        EXPECT_EQ(request[0], 17);
        EXPECT_EQ(request[1], 5);
        EXPECT_EQ(request[2], 72);
        const auto keys = KeysOf(request);
        EXPECT_EQ(keys.size(), expected);
        EXPECT_EQ(request.size(), 9 + 12 * expected);
        // No second request while this one waits.
        Frames(2);
        EXPECT_EQ(PendingRequestCount(), 0u);
        EXPECT_FALSE(window->IsBuilt());
        asked.insert(asked.end(), keys.begin(), keys.end());
        EXPECT_EQ(AnswerGoods(int(SerialOf(request)), keys), 1);
    }
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked.size(), 100u);
    EXPECT_EQ(std::unique(asked.begin(), asked.end()), asked.end());
    Frames(1);
    EXPECT_TRUE(window->IsBuilt());
    EXPECT_EQ(window->GetGoodsGrid().GetCount(), 100);
}

TEST_F(ShipCargoWindowTest, DetailsAnnouncedAtOpeningAreAwaitedNotAsked)
{
    CShipCargoWindow* window = OpenCargo(Hold(3), TRUE);
    ASSERT_NE(window, nullptr);
    Frames(3);
    EXPECT_EQ(PendingRequestCount(), 0u);
    EXPECT_FALSE(window->IsBuilt());
    // The unasked answer (no request pending: any serial is taken).
    EXPECT_EQ(AnswerGoods(0, {1, 2, 3}), 1);
    Frames(1);
    EXPECT_TRUE(window->IsBuilt());
    EXPECT_EQ(PendingRequestCount(), 0u);
}

TEST_F(ShipCargoWindowTest, TheOwnShipComesBeforeAnyGoodsRequest)
{
    CCoreCharacter* own = core_.GetMyCharacter();
    own->AddStateFlags(CharaDetailRequestedBit(4));
    CShipCargoWindow* window = OpenCargo(Hold(2));
    ASSERT_NE(window, nullptr);
    Frames(3);
    EXPECT_EQ(PendingRequestCount(), 0u);
    own->DetailAnswered(4);
    Frames(1);
    const auto sent = TakeRequests(1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(KeysOf(sent.back()), (std::vector<DWORD>{1, 2}));
}

TEST_F(ShipCargoWindowTest, AnAnswerNamingAKeyTheHoldLacksOrFailingEndsTheCommand)
{
    for (bool failing : {false, true}) {
        SCOPED_TRACE(failing ? "failure result" : "unknown key");
        CShipCargoWindow* window = OpenCargo(Hold(2));
        ASSERT_NE(window, nullptr);
        Frames(1);
        const auto sent = TakeRequests(1);
        ASSERT_EQ(sent.size(), 1u);
        CShipCargoArray records;
        CShipCargo record;
        record.SetItemKey(CItemID(failing ? 1 : 77, 0, 0));
        record.SetItemId(kGoods);
        records.Add(record);
        SCommandWindowAnswer answer;
        answer.serial = int(SerialOf(sent.back()));
        answer.result = failing ? -5 : 1;
        answer.records = {&records};
        controller_.DeliverShipCargo(std::move(answer));
        Settle();
        EXPECT_EQ(Window<CShipCargoWindow>(kWindow), nullptr);
    }
}

TEST_F(ShipCargoWindowTest, TheLoadRowCapsEachTotalAt999)
{
    // Supplies 4 x 300 and goods 200: 1400 against 1200.
    CShipCargoData cargo = Cargo({{1, 200, 0, 0}}, {300, 300, 300, 300}, 1200);
    CShipCargoWindow* window = OpenBuilt(cargo, {200});
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetLoadRow().GetSupplies(), 1200);
    EXPECT_EQ(window->GetLoadRow().GetGoods(), 200);
    std::vector<std::u16string> texts;
    for (const auto& d : uitest::ReadDrawList(window->GetLoadRow().GetDrawLink(CRyBaseWindow::LIST_CLIENT)))
        if (!d.text.empty()) texts.push_back(d.text);
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"999/999"}));
}

TEST_F(ShipCargoWindowTest, ThePreviewShowsTheOwnShipAsItsOutlineHasIt)
{
    // The outline: ship type, material, rig, sail design, variant, emblem
    // byte, colour 1, colour 2; its second item is the emblem.
    CCoreCharacter* own = core_.GetMyCharacter();
    const BYTE outline[8] = {3, 4, 5, 6, 7, 8, 9, 10};
    std::copy(std::begin(outline), std::end(outline), own->m_values.byShipLook);
    own->m_values.nShipItem[0] = 1;
    own->m_values.nShipItem[1] = 1100007;
    own->m_values.wShipValue = 0x80;
    CShipCargoWindow* window = OpenBuilt(Cargo({{1, 5, 0, 0}}, {1, 1, 1, 1}, 300), {5});
    ASSERT_NE(window, nullptr);
    const CRy3DShipWindow& preview = window->GetPreview();
    ASSERT_TRUE(preview.HasShip());
    const CShipInfo& look = preview.GetLook();
    EXPECT_EQ(look.m_byKind, 3);
    EXPECT_EQ(std::vector<BYTE>(std::begin(look.m_byBytes), std::end(look.m_byBytes)),
              (std::vector<BYTE>{4, 5, 6, 7, 8}));
    EXPECT_EQ(look.m_values[0], 9);
    EXPECT_EQ(look.m_values[1], 10);
    EXPECT_EQ(look.m_dwValues[0], 1100007u);
    EXPECT_EQ(preview.GetLookValue(), 0x80);
}

TEST_F(ShipCargoWindowTest, ADivertSendsTheChosenGoodsAndTheAnswerUpdatesTheHold)
{
    // Goods 1 turns into the first supply at 2 per unit; goods 2 cannot.
    CShipCargoData cargo = Cargo({{1, 0, SHIP_SUPPLY_IDS[0], 2}, {2, 0, 0, 0}}, {100, 50, 0, 0}, 1000);
    CShipCargoWindow* window = OpenBuilt(cargo, {10, 5});
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(Enabled(*window, CShipCargoWindow::ID_DIVERT));
    Post(*window, CShipCargoWindow::ID_DIVERT);
    CDivertWindow& divert = window->GetDivertWindow();
    ASSERT_TRUE(divert.HasParentOrChild());
    EXPECT_FALSE(window->IsWindowVisible());
    // The whole-entry choice moves goods 1 at once.
    Post(divert, CDivertWindow::ID_GOODS, 0, 0);
    EXPECT_EQ(Quantity(divert.GetDivertList(), kGoods), 10);
    EXPECT_EQ(Quantity(divert.GetSupplyPreview(), SHIP_SUPPLY_IDS[0]), 120);
    Post(divert, CDivertWindow::ID_OK);
    EXPECT_FALSE(divert.HasParentOrChild());
    EXPECT_TRUE(window->IsWindowVisible());
    EXPECT_FALSE(window->IsWindowEnabled());
    const auto sent = TakeRequests(1);
    ASSERT_EQ(sent.size(), 1u);
    // 17/4 code 72, the own character, one goods: key 1, quantity 10.
    EXPECT_EQ(Blank(sent.back()), "11 04 00 48 SS SS 00 01 00 00 01 01 00 00 00 01 00 00 00 00 00 00 00 00 00 0A");
    const int serial = int(SerialOf(sent.back()));

    auto answer = [&](int answerSerial, std::initializer_list<std::pair<LONG, LONG>> supplies,
                      std::initializer_list<std::pair<LONG, LONG>> goods) {
        CShipCargoArray s, g;
        for (auto [id, quantity] : supplies) {
            CShipCargo e;
            e.SetItemId(id);
            e.SetQuantity(quantity);
            s.Add(e);
        }
        for (auto [id, quantity] : goods) {
            CShipCargo e;
            e.SetItemId(id);
            e.SetQuantity(quantity);
            g.Add(e);
        }
        SCommandWindowAnswer a;
        a.serial = answerSerial;
        a.records = {&s, &g};
        controller_.DeliverShipCargoValues(std::move(a));
        Settle();
    };
    // Another serial changes nothing.
    answer(serial + 1, {{SHIP_SUPPLY_IDS[0], 999}}, {{kGoods, 0}});
    EXPECT_FALSE(window->IsWindowEnabled());
    EXPECT_EQ(Quantity(window->GetCargo().GetSupplies(), SHIP_SUPPLY_IDS[0]), 100);
    // Goods 1 gone, goods 2 and a supply the ship lacks are named: the hold
    // keeps goods 2 and no entry is made for what it does not carry.
    answer(serial, {{SHIP_SUPPLY_IDS[0], 120}, {1400999, 5}}, {{kGoods, 0}, {kGoods + 1, 4}, {1699999, 0}});
    ASSERT_NE(Window<CShipCargoWindow>(kWindow), nullptr);
    EXPECT_TRUE(window->IsWindowEnabled());
    EXPECT_EQ(Quantity(window->GetCargo().GetSupplies(), SHIP_SUPPLY_IDS[0]), 120);
    EXPECT_EQ(window->GetCargo().GetSupplies().GetSize(), 4);
    EXPECT_EQ(Ids(window->GetCargo().GetGoods()), (std::vector<LONG>{kGoods + 1}));
    EXPECT_EQ(Quantity(window->GetCargo().GetGoods(), kGoods + 1), 4);
    EXPECT_EQ(window->GetGoodsGrid().GetCount(), 1);
    EXPECT_TRUE(Enabled(*window, CShipCargoWindow::ID_DIVERT));

    // The last goods go: divert is disabled, discard stays for the supplies.
    Post(*window, CShipCargoWindow::ID_DIVERT);
    window->GetDivertWindow().MoveToDivert(kGoods + 1, 4);
    Post(window->GetDivertWindow(), CDivertWindow::ID_OK);
    const auto second = TakeRequests(1);
    ASSERT_EQ(second.size(), 1u);
    answer(int(SerialOf(second.back())), {}, {{kGoods + 1, 0}});
    EXPECT_EQ(window->GetCargo().GetGoods().GetSize(), 0);
    EXPECT_FALSE(Enabled(*window, CShipCargoWindow::ID_DIVERT));
    EXPECT_TRUE(Enabled(*window, CShipCargoWindow::ID_DESTROY));
}

TEST_F(ShipCargoWindowTest, ADiscardSendsTheSuppliesInIdOrderAndTheGoodsThenEndsTheCommand)
{
    CShipCargoData cargo = Cargo({{1, 0, 0, 0}, {2, 0, 0, 0}}, {100, 50, 20, 1}, 1000);
    CShipCargoWindow* window = OpenBuilt(cargo, {10, 5});
    ASSERT_NE(window, nullptr);
    Post(*window, CShipCargoWindow::ID_DESTROY);
    CDestroyCargoWindow& discard = window->GetDestroyWindow();
    ASSERT_TRUE(discard.HasParentOrChild());
    discard.MoveToDiscard(SHIP_SUPPLY_IDS[3], 1);
    discard.MoveToDiscard(SHIP_SUPPLY_IDS[1], 30);
    discard.MoveToDiscard(kGoods + 1, 5);
    Post(discard, CDestroyCargoWindow::ID_OK);
    const auto sent = TakeRequests(1);
    ASSERT_EQ(sent.size(), 1u);
    // 17/4 code 73: supplies 0, 30, 0, 1; then goods 2 (key 2) x 5.
    EXPECT_EQ(Blank(sent.back()),
              "11 04 00 49 SS SS 00 01 00 00 01 00 00 00 1E 00 00 00 01 01 00 00 00 02 00 00 00 "
              "00 00 00 00 00 00 05");
    EXPECT_EQ(Window<CShipCargoWindow>(kWindow), nullptr);
}

TEST_F(ShipCargoWindowTest, TheDiscardWindowMovesEntriesAndTellsItsOwner)
{
    CShipCargoData cargo = Cargo({{1, 0, 0, 0}}, {100, 50, 0, 1}, 1000);
    CShipCargoWindow* window = OpenBuilt(cargo, {10});
    ASSERT_NE(window, nullptr);
    Post(*window, CShipCargoWindow::ID_DESTROY);
    CDestroyCargoWindow& discard = window->GetDestroyWindow();
    ASSERT_TRUE(discard.HasParentOrChild());
    // An empty supply is not offered; the left grid: supplies, then goods.
    EXPECT_EQ(Ids(discard.GetCargoGrid().GetCargo()),
              (std::vector<LONG>{SHIP_SUPPLY_IDS[0], SHIP_SUPPLY_IDS[1], SHIP_SUPPLY_IDS[3], kGoods}));
    EXPECT_FALSE(Enabled(discard, CDestroyCargoWindow::ID_OK));
    // A cell of quantity 1 moves at once and leaves the left grid.
    Post(discard, CDestroyCargoWindow::ID_CARGO, 0, 2);
    EXPECT_EQ(Ids(discard.GetDiscardList()), (std::vector<LONG>{SHIP_SUPPLY_IDS[3]}));
    EXPECT_EQ(Ids(discard.GetCargoGrid().GetCargo()),
              (std::vector<LONG>{SHIP_SUPPLY_IDS[0], SHIP_SUPPLY_IDS[1], kGoods}));
    EXPECT_TRUE(Enabled(discard, CDestroyCargoWindow::ID_OK));
    // A larger quantity asks for the amount.
    Post(discard, CDestroyCargoWindow::ID_CARGO, 0, 0);
    EXPECT_TRUE(discard.GetCalculator().HasParentOrChild());
    EXPECT_EQ(discard.GetCalculator().GetParam().maximum, 100u);
    Post(discard, CDestroyCargoWindow::ID_CALC, CRyCalcWin::CODE_CANCEL);
    EXPECT_FALSE(discard.GetCalculator().HasParentOrChild());
    // Returned, the supply takes its sorted place again and OK is off.
    Post(discard, CDestroyCargoWindow::ID_DISCARD, 0, 0);
    EXPECT_EQ(Ids(discard.GetCargoGrid().GetCargo()),
              (std::vector<LONG>{SHIP_SUPPLY_IDS[0], SHIP_SUPPLY_IDS[1], SHIP_SUPPLY_IDS[3], kGoods}));
    EXPECT_FALSE(Enabled(discard, CDestroyCargoWindow::ID_OK));
    // Cancelled: the owner takes its place back and sends nothing.
    Post(discard, CDestroyCargoWindow::ID_CANCEL);
    EXPECT_FALSE(discard.HasParentOrChild());
    EXPECT_TRUE(window->IsWindowVisible());
    EXPECT_EQ(PendingRequestCount(), 0u);
}

TEST_F(ShipCargoWindowTest, TheDivertWindowFollowsTheRatesTheAmountChoiceAndTheCapacity)
{
    // Goods 1 and 3 divert into the first supply (rates 2 and 1); goods 2
    // has no rule.
    CShipCargoData cargo =
        Cargo({{1, 0, SHIP_SUPPLY_IDS[0], 2}, {2, 0, 0, 0}, {3, 0, SHIP_SUPPLY_IDS[0], 1}}, {100, 0, 0, 0}, 200);
    CShipCargoWindow* window = OpenBuilt(cargo, {10, 5, 20});
    ASSERT_NE(window, nullptr);
    Post(*window, CShipCargoWindow::ID_DIVERT);
    CDivertWindow& divert = window->GetDivertWindow();
    ASSERT_TRUE(divert.HasParentOrChild());
    // Goods without a rate are grey; divert all skips them.
    CSelectGridItem* ruleless = divert.GetGoodsGrid().GetItemAt(1);
    ASSERT_NE(ruleless, nullptr);
    EXPECT_TRUE(ruleless->IsDisabled());
    EXPECT_FALSE(divert.GetGoodsGrid().GetItemAt(0)->IsDisabled());
    Post(divert, CDivertWindow::ID_DIVERT_ALL);
    EXPECT_EQ(Ids(divert.GetDivertList()), (std::vector<LONG>{kGoods, kGoods + 2}));
    EXPECT_EQ(Ids(divert.GetCargo().GetGoods()), (std::vector<LONG>{kGoods + 1}));
    // 100 + 10 x 2 + 20 x 1 supplies and 5 goods: within 200.
    EXPECT_EQ(Quantity(divert.GetSupplyPreview(), SHIP_SUPPLY_IDS[0]), 140);
    EXPECT_TRUE(Enabled(divert, CDivertWindow::ID_OK));
    Post(divert, CDivertWindow::ID_RETURN_ALL);
    EXPECT_EQ(divert.GetDivertList().GetSize(), 0);
    EXPECT_FALSE(Enabled(divert, CDivertWindow::ID_OK));

    // The ask choice: a quantity above 1 opens the calculator; the amount
    // entered moves.
    Post(divert, CDivertWindow::ID_ASK);
    auto* ask = dynamic_cast<CDxButton*>(divert.GetDlgItem(CDivertWindow::ID_ASK));
    ASSERT_NE(ask, nullptr);
    ask->SetCheck(1);
    Post(divert, CDivertWindow::ID_ASK);
    EXPECT_TRUE(GetClientFlags().IsSet(CLIENTFLAG_CARGO_TRANSFER));
    Post(divert, CDivertWindow::ID_GOODS, 0, 0);
    ASSERT_TRUE(divert.GetCalculator().HasParentOrChild());
    EXPECT_EQ(divert.GetDivertList().GetSize(), 0);
    Post(divert, CDivertWindow::ID_CALC, CRyCalcWin::CODE_CANCEL);
    EXPECT_FALSE(divert.GetCalculator().HasParentOrChild());
}

TEST_F(ShipCargoWindowTest, ThePreviewStopsAtGoodsWithoutARuleAndTheHoldLimitsTheDivert)
{
    struct SCase {
        DWORD capacity;
        bool fits;
    };
    // 100 supplies + 10 x 2 after the divert, 5 goods left: 125.
    for (const SCase c : {SCase{200, true}, SCase{125, true}, SCase{124, false}}) {
        SCOPED_TRACE(c.capacity);
        CShipCargoData cargo = Cargo({{1, 0, SHIP_SUPPLY_IDS[0], 2}, {2, 0, 0, 0}}, {100, 0, 0, 0}, c.capacity);
        CShipCargoWindow* window = OpenBuilt(cargo, {10, 5});
        ASSERT_NE(window, nullptr);
        Post(*window, CShipCargoWindow::ID_DIVERT);
        CDivertWindow& divert = window->GetDivertWindow();
        ASSERT_TRUE(divert.HasParentOrChild());
        // Goods without a rule first: the preview stops there.
        divert.MoveToDivert(kGoods + 1, 5);
        divert.MoveToDivert(kGoods, 10);
        divert.Refresh();
        EXPECT_EQ(Quantity(divert.GetSupplyPreview(), SHIP_SUPPLY_IDS[0]), 100);
        divert.ReturnAll();
        divert.MoveToDivert(kGoods, 10);
        divert.Refresh();
        EXPECT_EQ(Quantity(divert.GetSupplyPreview(), SHIP_SUPPLY_IDS[0]), 120);
        EXPECT_EQ(Enabled(divert, CDivertWindow::ID_OK), c.fits);
        bool red = false;
        for (const auto& d : uitest::ReadDrawList(divert.GetDrawLink(CRyBaseWindow::LIST_CLIENT)))
            if (d.id == CDivertWindow::ID_HOLD && !d.text.empty()) red = d.colour == 0xFFFF8080;
        EXPECT_EQ(red, !c.fits);
        controller_.EndCommand();
        Settle();
    }
}

// On the OpenGL backend: the own ship (the generated ship type 1) in the
// cargo window's preview.
class ShipCargoPixelTest : public draw2dtest::OnOpenGL<ShipCargoWindowTest> {
protected:
    void SetUp() override
    {
        OnOpenGL::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        world_.Init(device_);
        InitDefaultParallelLight2(GetDefaultParallelLight2());
    }
    void TearDown() override
    {
        world_.Close();
        OnOpenGL::TearDown();
    }
    previewtest::ShipWorld world_;
};

TEST_F(ShipCargoPixelTest, TheShipShowsInsideThePreviewWithTheWindowAroundIt)
{
    CCoreCharacter* own = core_.GetMyCharacter();
    const BYTE outline[8] = {1, 1, 0, 0, 0, 0, 0, 0};
    std::copy(std::begin(outline), std::end(outline), own->m_values.byShipLook);
    CShipCargoWindow* window = OpenBuilt(Cargo({{1, 5, 0, 0}}, {1, 1, 1, 1}, 300), {5});
    ASSERT_NE(window, nullptr);
    // The back buffer is narrower than the window is wide: the window
    // moves left until its preview lies on it.
    RECT placed{};
    window->GetWindowRect(&placed);
    window->MoveWindow(-40, int(placed.top), int(placed.right - placed.left), int(placed.bottom - placed.top));
    CRy3DShipWindow& preview = window->GetPreview();
    const CShipInfo look = preview.GetLook();
    CCamera frameCamera;
    device_.SetCamera(&frameCamera);
    constexpr D3DCOLOR kScene = 0xFF203040;
    // Without a ship, then with the own ship.
    preview.SetShip(nullptr, 0);
    Frames(1);
    ASSERT_EQ(preview.GetModel(), nullptr);
    const d3d9test::Pixels empty = DrawWindowFrames(2, "cargo_preview_empty", kScene);
    preview.SetShip(look, 0);
    Frames(1);
    ASSERT_NE(preview.GetModel(), nullptr);
    const d3d9test::Pixels shown = DrawWindowFrames(2, "cargo_preview_ship", kScene);
    device_.SetCamera(nullptr);

    // The preview lies at (332, 16) of the window, 354 x 288.
    RECT inside{};
    preview.GetWindowRect(&inside);
    POINT corner{332, 16};
    window->ClientToScreen(&corner);
    EXPECT_EQ(inside.left, corner.x);
    EXPECT_EQ(inside.top, corner.y);
    EXPECT_EQ(inside.right - inside.left, 354);
    EXPECT_EQ(inside.bottom - inside.top, 288);
    ASSERT_LE(inside.right, LONG(shown.width));
    const auto [changedInside, sameInside, changedOutside] = previewtest::CountPreviewChanges(empty, shown, inside);
    // The ship covers part of the preview; the window's background stays
    // around it, and nothing outside the preview moved.
    EXPECT_GT(changedInside, 200);
    EXPECT_GT(sameInside, 0);
    EXPECT_EQ(changedOutside, 0);
    window->Close(0);
    Settle();
}

}  // namespace
