// The recipe window and its work bench opened as a used recipe book opens
// them: the list of the book's recipes, the production data and the item
// details answered by the test game server as the server writes them, the
// slots, the production requests as bytes and the results.
#include "windows/shop/recipewindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../service/quest_window_fixture.h"
#include "data/rulehelpers.h"
#include "game/affairs/affairblock.h"
#include "game/affairs/affairstack.h"
#include "game/lists/recipelists.h"
#include "ui/titlewindow.h"
#include "windows/shop/shopwindows.h"

namespace {

constexpr LONG kBook = 1800001;
constexpr LONG kTonic = 1500001;   // kind 15: counted
constexpr LONG kCutlass = 100001;  // equipment
constexpr int kSkill = 28;

// A held item of the production data: its key, id and count.
struct SHeld {
    DWORD key;
    LONG id;
    unsigned count;
};

// The production data answer's figures and flags.
struct SFigures {
    unsigned a = 10, b = 0, c = 5, d = 2, e = 40;
    unsigned points = 20, maximum = 30;
    unsigned f = 0, g = 0;
    unsigned rank = 3;
    bool follow = false;
};

// The serial of a facility request: after the 16-bit code of 17/3 and 17/4,
// after the 8-bit code of 17/5.
unsigned RequestSerial(const testsupport::Bytes& r)
{
    const std::size_t at = r.size() > 1 && r[1] == 5 ? 3 : 4;
    return r.size() > at + 1 ? unsigned(r[at]) << 8 | r[at + 1] : 0;
}

class RecipeWindowTest : public questtest::RoutedWindowTest {
protected:
    void SetUp() override
    {
        RoutedWindowTest::SetUp();
        if (HasFatalFailure()) return;
        static const CFormatMessageMap* const messages =
            testsupport::MakeNumberedMessages({412, 422, 428, 440, 471, 473, 474, 475, 476, 1139, 1176, 9553});
        CDataContext::Current().SetGameMessageMap(0, messages);
        // The pictures and button faces of the generated caches.
        ASSERT_TRUE(OpenBaseStillCaches());
        RegisterRecipeBuilders(routing_.GetDispatch(), recipes_);
        Factory([&](CCommandWindowFactory& f) { RegisterShopWindows(f, &core_, nullptr, &recipes_, &sock_); });
        // Stew (skill 28, rank 2, 3 points): four tonics and a cutlass; a
        // broth of two tonics.
        auto book = std::make_unique<CRecipeArray>();
        CRecipeElement stew = Recipe(1, 2, 3, {{kTonic, 4}, {kCutlass, 1}});
        CRecipeElement broth = Recipe(2, 1, 1, {{kTonic, 2}});
        book->Add(stew);
        book->Add(broth);
        recipes_.Store(UINT(kBook), std::move(book));
    }

    static CRecipeElement Recipe(LONG id, WORD rank, BYTE cost, std::vector<std::pair<LONG, WORD>> materials)
    {
        CRecipeElement r;
        r.SetRecipeId(id);
        r.SetFirstOrder(kSkill);
        r.SetSecondOrder(rank);
        r.SetRecipeByte(cost);
        for (auto [item, count] : materials) {
            CItemStuck m;
            m.SetItemId(item);
            m.SetCount(count);
            r.GetItemStucks().Add(m);
        }
        return r;
    }

    CSelectRecipeWindow* OpenBook(LONG book = kBook)
    {
        EXPECT_EQ(controller_.OpenSelectRecipeWindow({}, {book}), 1);
        windows_.Update();
        return Window<CSelectRecipeWindow>(CSelectRecipeWindow::WINDOW_ID);
    }
    // The 17/3 answer of code 77: the book, the figures, the keys of both
    // lists, the skill's rank.
    static Wire DataAnswer(unsigned serial, const SFigures& f, const std::vector<DWORD>& a, const std::vector<DWORD>& b,
                           int result = 1)
    {
        Wire w;
        w.U8(17).U8(3).U16(serial).U16(unsigned(result) & 0xFFFF).U16(77);
        if (result != 1) return w;
        w.U16(WORD(kBook)).U8(f.a).U8(f.b).U16(f.c).U16(f.d).U16(f.e).U16(f.points).U16(f.maximum).U8(f.f).U8(f.g);
        w.U8(unsigned(a.size()));
        for (DWORD k : a) w.Key(k);
        w.U8(unsigned(b.size()));
        for (DWORD k : b) w.Key(k);
        return w.U8(kSkill).U8(f.rank).U8(f.follow ? 1 : 0);
    }
    static Wire& Item(Wire& w, const SHeld& h)
    {
        if (GetItemKindGroup(h.id) == 0) {
            w.Key(h.key).U8(1).U32(DWORD(h.id)).U16(5).U8(0).U8(2).U8(3).U8(4).U8(5).U8(6).U8(7).U8(8).U32(9).U8(10);
            w.U16(0).U8(0).U16(0).U8(0).U16(0).U8(0);
            return w.U32(0).U8(255);
        }
        return w.Key(h.key).U8(1).U32(DWORD(h.id)).U16(7).U16(h.count);
    }
    // The 17/5 answer of code 77 with the held items of list A.
    static Wire DetailAnswer(unsigned serial, const std::vector<SHeld>& items)
    {
        Wire w;
        w.U8(17).U8(5).U16(serial).U16(1).U8(77).U8(unsigned(items.size())).U8(0);
        for (const SHeld& h : items) Item(w, h);
        return w;
    }
    // The 17/4 answer of a production: type, product, the used materials
    // (key, count left), figures A to D, flag F.
    static Wire ResultAnswer(unsigned serial, unsigned type, const SHeld& product,
                             const std::vector<std::pair<DWORD, unsigned>>& used, unsigned f = 0)
    {
        Wire w;
        w.U8(17).U8(4).U16(serial).U16(1).U16(77).U8(type);
        Item(w, product);
        w.U8(unsigned(used.size()));
        for (auto [key, count] : used) w.Key(key).U16(count);
        return w.U8(11).U8(0).U16(6).U16(1).U16(40).U8(f).U16(17).U8(0);
    }

    // Opens the book, starts the recipe at the index and answers its data
    // request and the one detail request for the held items.
    CProduceWindow* Bench(int index, const std::vector<SHeld>& held, const SFigures& figures = {})
    {
        CSelectRecipeWindow* window = OpenBook();
        if (!window) return nullptr;
        window->GetList().SetCurSel(index);
        window->PostCommand(CSelectRecipeWindow::ID_PRODUCE, 0, 0);
        const auto request = NextRequest();
        std::vector<DWORD> keys;
        for (const SHeld& h : held) keys.push_back(h.key);
        CProduceWindow& bench = window->GetProduceWindow();
        EXPECT_TRUE(Answer(DataAnswer(RequestSerial(request), figures, keys, {}), [&] {
            Frames(1);
            return !Window<CSelectRecipeWindow>(CSelectRecipeWindow::WINDOW_ID) ||
                   window->GetData().GetMaterials().GetSize() == INT_PTR(held.size());
        }));
        if (!Window<CSelectRecipeWindow>(CSelectRecipeWindow::WINDOW_ID)) return nullptr;
        if (!held.empty()) {
            const auto details = NextRequest();
            EXPECT_TRUE(Answer(DetailAnswer(RequestSerial(details), held), [&] {
                Frames(1);
                return !Window<CSelectRecipeWindow>(CSelectRecipeWindow::WINDOW_ID) || bench.IsBuilt();
            }));
        } else {
            Frames(2);
        }
        if (!Window<CSelectRecipeWindow>(CSelectRecipeWindow::WINDOW_ID)) return nullptr;
        return bench.IsBuilt() ? &bench : nullptr;
    }
    static bool Enabled(CDxWindow& window, int id)
    {
        CDxWindow* control = window.GetDlgItem(id);
        return control && control->IsWindowEnabled();
    }
    static std::vector<DWORD> Keys(const CRecipeItemArray& items)
    {
        std::vector<DWORD> out;
        for (INT_PTR i = 0; i < items.GetSize(); ++i) out.push_back(items[i].GetKey().m_dwKey[0]);
        return out;
    }
    static std::vector<unsigned> Counts(const CRecipeItemArray& items)
    {
        std::vector<unsigned> out;
        for (INT_PTR i = 0; i < items.GetSize(); ++i) out.push_back(items[i].GetCount());
        return out;
    }
    static int IndexOf(CGridProduceChild& grid, DWORD key)
    {
        for (INT_PTR i = 0; i < grid.GetItems().GetSize(); ++i)
            if (grid.GetItems()[i].GetKey().m_dwKey[0] == key) return int(i);
        return -1;
    }

    CRecipeManager recipes_;
    CTitleWindowHolder titles_;
};

TEST_F(RecipeWindowTest, ABookTheManagerLacksShowsAnEmptyListWithProduceDisabled)
{
    CSelectRecipeWindow* empty = OpenBook(1800002);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->GetList().GetCount(), 0);
    EXPECT_FALSE(Enabled(*empty, CSelectRecipeWindow::ID_PRODUCE));
    empty->PostCommand(CSelectRecipeWindow::ID_PRODUCE, 0, 0);
    EXPECT_EQ(PendingRequestCount(), 0u);
    controller_.EndCommand();
    windows_.Update();

    CSelectRecipeWindow* window = OpenBook();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetList().GetCount(), 2);
    EXPECT_TRUE(Enabled(*window, CSelectRecipeWindow::ID_PRODUCE));
}

TEST_F(RecipeWindowTest, EnterAndDoubleClickStartProductionAndBackReturnsToTheSameRow)
{
    struct SCase {
        int code;
        bool starts;
    };
    const SCase cases[] = {{CListBaseChild::CODE_CLICK, false},
                           {CListBaseChild::CODE_SELECT, false},
                           {CListBaseChild::CODE_DOUBLE_CLICK, true},
                           {CListBaseChild::CODE_ENTER, true}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.code);
        CSelectRecipeWindow* window = OpenBook();
        ASSERT_NE(window, nullptr);
        window->GetList().SetCurSel(1);
        window->PostCommand(CSelectRecipeWindow::ID_LIST, c.code, 1);
        Settle();
        EXPECT_EQ(window->IsProducing() != FALSE, c.starts);
        if (!c.starts) {
            EXPECT_EQ(PendingRequestCount(), 0u);
            EXPECT_TRUE(window->IsWindowVisible());
            controller_.EndCommand();
            windows_.Update();
            continue;
        }
        EXPECT_FALSE(window->IsWindowVisible());
        EXPECT_EQ(GetTitleWindowImage(), 78);
        EXPECT_EQ(GetTitleWindowText(), 4602);
        const auto request = NextRequest();
        // 17/3 code 77, the serial, target kind 0, the own id, recipe 2.
        const std::string hex = testsupport::ToHex(request);
        EXPECT_EQ(hex.substr(0, 11), "11 03 00 4D");
        EXPECT_EQ(hex.substr(18), "00 01 00 00 01 00 02");
        EXPECT_EQ(window->GetCurrentRecipe(), 2);

        window->GetProduceWindow().PostCommand(CProduceWindow::ID_BACK, 0, 0);
        Settle();
        EXPECT_FALSE(window->IsProducing());
        EXPECT_TRUE(window->IsWindowVisible());
        EXPECT_EQ(window->GetList().GetCurSel(), 1);
        EXPECT_EQ(GetTitleWindowImage(), 77);
        EXPECT_EQ(GetTitleWindowText(), 4601);
        EXPECT_EQ(window->GetCurrentRecipe(), 0);
        controller_.EndCommand();
        windows_.Update();
    }
}

TEST_F(RecipeWindowTest, DataOfAForeignSerialIsIgnoredAndDetailsGoSeventeenKeysAtATime)
{
    CSelectRecipeWindow* window = OpenBook();
    ASSERT_NE(window, nullptr);
    window->PostCommand(CSelectRecipeWindow::ID_PRODUCE, 0, 0);
    const unsigned serial = RequestSerial(NextRequest());
    std::vector<DWORD> a, b;
    for (DWORD k = 1; k <= 20; ++k) a.push_back(k);
    b = {101, 102};
    // A foreign serial: nothing taken, nothing asked.
    ASSERT_TRUE(server_.Push({DataAnswer(serial + 1, {}, a, b).b}));
    for (int i = 0; i < 50; ++i) {
        sock_.Poll(1);
        Frames(1);
    }
    EXPECT_EQ(window->GetData().GetMaterials().GetSize(), 0);
    EXPECT_EQ(PendingRequestCount(), 0u);

    ASSERT_TRUE(Answer(DataAnswer(serial, {}, a, b), [&] { return window->GetData().GetMaterials().GetSize() == 20; }));
    const auto first = NextRequest();
    // 17/5 code 77 (8 bits), the serial, 17 keys of A, none of B.
    ASSERT_GE(first.size(), 7u);
    EXPECT_EQ(testsupport::ToHex(testsupport::Bytes(first.begin(), first.begin() + 3)), "11 05 4D");
    EXPECT_EQ(first[5], 17);
    EXPECT_EQ(first[6], 0);
    EXPECT_EQ(first.size(), 7u + 17u * 12u);
    // One request at a time.
    EXPECT_EQ(PendingRequestCount(), 0u);
    std::vector<SHeld> answered;
    for (DWORD k = 1; k <= 17; ++k) answered.push_back({k, kTonic, 1});
    ASSERT_TRUE(
        Answer(DetailAnswer(RequestSerial(first), answered), [&] { return !window->GetProduceWindow().IsWaiting(); }));
    const auto second = NextRequest();
    ASSERT_GE(second.size(), 7u);
    EXPECT_EQ(second[5], 3);
    EXPECT_EQ(second[6], 2);
    EXPECT_EQ(second.size(), 7u + 5u * 12u);

    // A key in neither list ends the command.
    ASSERT_TRUE(Answer(DetailAnswer(RequestSerial(second), {{999, kTonic, 1}}),
                       [&] { return controller_.FindWindow(CSelectRecipeWindow::WINDOW_ID) == nullptr; }));
}

TEST_F(RecipeWindowTest, AFailedDataAnswerEndsTheCommand)
{
    CSelectRecipeWindow* window = OpenBook();
    ASSERT_NE(window, nullptr);
    window->PostCommand(CSelectRecipeWindow::ID_PRODUCE, 0, 0);
    const unsigned serial = RequestSerial(NextRequest());
    EXPECT_TRUE(Answer(DataAnswer(serial, {}, {}, {}, -1),
                       [&] { return controller_.FindWindow(CSelectRecipeWindow::WINDOW_ID) == nullptr; }));
}

TEST_F(RecipeWindowTest, ARefusedDetailRequestShowsTheErrorAndAsksNothing)
{
    CSelectRecipeWindow* window = OpenBook();
    ASSERT_NE(window, nullptr);
    window->PostCommand(CSelectRecipeWindow::ID_PRODUCE, 0, 0);
    const unsigned serial = RequestSerial(NextRequest());
    ASSERT_TRUE(
        Answer(DataAnswer(serial, {}, {1, 2}, {}), [&] { return window->GetData().GetMaterials().GetSize() == 2; }));
    CProduceWindow& bench = window->GetProduceWindow();
    {
        // The detail request goes through a controller over a socket never
        // set up: the send is refused.
        CRySocket offline;
        CCommandController refusing(&offline, &core_);
        Frames(2);
    }
    ASSERT_TRUE(bench.IsErrorShown());
    EXPECT_EQ(uitest::NumberedMessageId(bench.GetErrorBox().GetText()), 1139);
    EXPECT_FALSE(bench.IsWaiting());
    EXPECT_EQ(PendingRequestCount(), 0u);
    // Its OK goes back to the list.
    bench.PostCommand(CCommandBaseWindow::ID_ERROR_BOX, 0, 0);
    Settle();
    EXPECT_FALSE(window->IsProducing());
}

TEST_F(RecipeWindowTest, SlotsFillFromOneEntryAndCandidatesKeepTheRemainder)
{
    // Stew: four tonics (entries of 6 and 3 pieces) and a cutlass.
    CProduceWindow* bench = Bench(0, {{1, kTonic, 6}, {2, kTonic, 3}, {3, kCutlass, 1}, {4, kCutlass, 1}});
    ASSERT_NE(bench, nullptr);
    // The tonic slot takes four of the first entry, which holds enough; the
    // cutlass is never filled by itself.
    EXPECT_EQ(Keys(bench->GetSlots()), (std::vector<DWORD>{1, 0, 0}));
    EXPECT_EQ(Counts(bench->GetSlots()), (std::vector<unsigned>{4, 0, 0}));
    CGridProduceChild& candidates = bench->GetCandidateGrid();
    // 6 - 4 = 2 stay of the first entry and 3 of the second, both short
    // (shown disabled, their keys cleared); the cutlasses can be picked.
    std::vector<unsigned> shortTonics;
    for (INT_PTR i = 0; i < candidates.GetItems().GetSize(); ++i) {
        const CRecipeItem& c = candidates.GetItems()[i];
        const bool disabled = candidates.GetItemAt(int(i))->IsDisabled() != FALSE;
        EXPECT_EQ(disabled, c.GetItemId() == kTonic);
        if (c.GetItemId() == kTonic) shortTonics.push_back(c.GetCount());
    }
    std::sort(shortTonics.begin(), shortTonics.end());
    EXPECT_EQ(shortTonics, (std::vector<unsigned>{2, 3}));
    EXPECT_FALSE(Enabled(*bench, CProduceWindow::ID_PRODUCE));
    // Clicking a cutlass fills its slot; it covers the slot exactly and
    // leaves the candidates.
    bench->PostCommand(CProduceWindow::ID_CANDIDATES, CSelectGridChild::CODE_CLICK, IndexOf(candidates, 3));
    Settle();
    EXPECT_EQ(Keys(bench->GetSlots()), (std::vector<DWORD>{1, 3, 0}));
    EXPECT_EQ(IndexOf(candidates, 3), -1);
    EXPECT_TRUE(Enabled(*bench, CProduceWindow::ID_PRODUCE));
    // The other cutlass replaces it.
    bench->PostCommand(CProduceWindow::ID_CANDIDATES, CSelectGridChild::CODE_CLICK, IndexOf(candidates, 4));
    Settle();
    EXPECT_EQ(Keys(bench->GetSlots()), (std::vector<DWORD>{1, 4, 0}));
    EXPECT_NE(IndexOf(candidates, 3), -1);
    // A click on a slot empties it.
    bench->PostCommand(CProduceWindow::ID_SLOTS, CSelectGridChild::CODE_CLICK, 0);
    Settle();
    EXPECT_EQ(Keys(bench->GetSlots()), (std::vector<DWORD>{0, 4, 0}));
    EXPECT_FALSE(Enabled(*bench, CProduceWindow::ID_PRODUCE));
}

TEST_F(RecipeWindowTest, AStackedMaterialIsNotFilledFromEntriesThatOnlyTogetherHoldEnough)
{
    // Four tonics needed; the first entry holds 3, the second 6.
    CProduceWindow* bench = Bench(0, {{1, kTonic, 3}, {2, kTonic, 6}});
    ASSERT_NE(bench, nullptr);
    EXPECT_EQ(Keys(bench->GetSlots()), (std::vector<DWORD>{0, 0, 0}));
}

TEST_F(RecipeWindowTest, AMissingMaterialIsGreyWithItsCountInRed)
{
    // Broth needs two tonics: one held.
    CProduceWindow* bench = Bench(1, {{1, kTonic, 1}});
    ASSERT_NE(bench, nullptr);
    const auto images = uitest::Drawn(bench->GetDrawLink(CRyBaseWindow::LIST_CLIENT), CProduceWindow::ID_MATERIAL);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].user, DWORD(kTonic));
    EXPECT_EQ(images[0].colour, CProduceWindow::kGrey);
    bool redCount = false;
    for (const auto& d : uitest::ReadDrawList(bench->GetDrawLink(CRyBaseWindow::LIST_CLIENT)))
        redCount = redCount || (d.colour == CProduceWindow::kShort && d.rect.left >= images[0].rect.left &&
                                d.rect.right <= images[0].rect.left + 48);
    EXPECT_TRUE(redCount);
    // A recipe of one material needs only its slot.
    EXPECT_EQ(Keys(bench->GetSlots()), (std::vector<DWORD>{0, 0, 0}));
}

TEST_F(RecipeWindowTest, ProductionNeedsPointsRankSlotsAndClearFlags)
{
    struct SCase {
        const char* name;
        unsigned points, rank, f, g;
        bool can, without;
    };
    const SCase cases[] = {
        {"everything met", 20, 3, 0, 0, true, true}, {"too few points", 0, 3, 0, 0, false, false},
        {"rank too low", 20, 0, 0, 0, false, false}, {"flag F", 20, 3, 1, 0, false, false},
        {"flag G", 20, 3, 0, 1, true, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        SFigures figures;
        figures.points = c.points;
        figures.rank = c.rank;
        figures.f = c.f;
        figures.g = c.g;
        CProduceWindow* bench = Bench(1, {{1, kTonic, 5}}, figures);
        ASSERT_NE(bench, nullptr);
        EXPECT_EQ(bench->CanProduce() != FALSE, c.can);
        EXPECT_EQ(bench->CanProduceWithoutItems() != FALSE, c.without);
        EXPECT_EQ(Enabled(*bench, CProduceWindow::ID_PRODUCE), c.can);
        EXPECT_EQ(Enabled(*bench, CProduceWindow::ID_PRODUCE_RECIPE), c.without);
        controller_.EndCommand();
        windows_.Update();
    }
}

TEST_F(RecipeWindowTest, FlagBitEightShowsTheWarningRowInRed)
{
    SFigures figures;
    figures.f = 8;
    CProduceWindow* bench = Bench(1, {{1, kTonic, 5}}, figures);
    ASSERT_NE(bench, nullptr);
    const auto row = uitest::Drawn(bench->GetDrawLink(CRyBaseWindow::LIST_CLIENT), CProduceWindow::ID_WARNING);
    bool caption = false, value = false;
    for (const auto& d : row) {
        caption = caption || d.message == 412;
        value = value || (d.text == u"15/15" && d.colour == CProduceWindow::kShort);
    }
    EXPECT_TRUE(caption);
    EXPECT_TRUE(value);
    EXPECT_FALSE(bench->CanProduce());
}

TEST_F(RecipeWindowTest, ProducingSendsTheSlotKeysAndTheResultFillsTheBenchAgain)
{
    CProduceWindow* bench = Bench(1, {{1, kTonic, 5}});
    ASSERT_NE(bench, nullptr);
    bench->PostCommand(CProduceWindow::ID_PRODUCE, 0, 0);
    Settle();
    const auto produce = NextRequest();
    // 17/4 code 77, serial, target kind 0, own id, recipe 2, one key.
    const std::string hex = testsupport::ToHex(produce);
    EXPECT_EQ(hex.substr(0, 11), "11 04 00 4D");
    EXPECT_EQ(hex.substr(18), "00 01 00 00 01 00 02 01 00 00 00 01 00 00 00 00 00 00 00 00");
    EXPECT_FALSE(bench->IsWindowEnabled());

    // Another answer's serial changes nothing on the bench.
    const unsigned serial = RequestSerial(produce);
    // The result: a new product (key 9, 2 pieces), tonic 1 down to 3.
    affairs_.Clear();
    ASSERT_TRUE(
        Answer(ResultAnswer(serial, 1, {9, kTonic, 2}, {{1, 3}}), [&] { return bench->IsWindowEnabled() != 0; }));
    ASSERT_EQ(bench->GetResults().GetSize(), 1);
    EXPECT_EQ(bench->GetResults()[0].GetKey().m_dwKey[0], 9u);
    ASSERT_EQ(affairs_.GetCount(), 1);
    const CAffairStack::CAffair* affair = affairs_.GetAt(0);
    EXPECT_EQ(affair->m_wCode, 259);
    CAffairReader read(affair->m_pBlock.get(), affair->m_dwLength);
    EXPECT_EQ(read.ReadLong(), kTonic);
    EXPECT_EQ(read.ReadLong(), 2);
    // The slots were emptied and filled again from what is left.
    EXPECT_EQ(Counts(bench->GetSlots()), (std::vector<unsigned>{2, 0, 0}));

    // A second product of the same key adds to it; a material answered with
    // count 0 leaves the data. Type 0 queues 260 without parameters.
    bench->PostCommand(CProduceWindow::ID_PRODUCE, 0, 0);
    Settle();
    const unsigned again = RequestSerial(NextRequest());
    affairs_.Clear();
    ASSERT_TRUE(
        Answer(ResultAnswer(again, 0, {9, kTonic, 1}, {{1, 0}}), [&] { return bench->IsWindowEnabled() != 0; }));
    EXPECT_EQ(Counts(bench->GetResults()), (std::vector<unsigned>{3}));
    ASSERT_EQ(affairs_.GetCount(), 1);
    EXPECT_EQ(affairs_.GetAt(0)->m_wCode, 260);
    EXPECT_EQ(affairs_.GetAt(0)->m_dwLength, 0u);
    auto* window = Window<CSelectRecipeWindow>(CSelectRecipeWindow::WINDOW_ID);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetData().GetMaterials().GetSize(), 1);

    // A new product goes first.
    bench->PostCommand(CProduceWindow::ID_PRODUCE, 0, 0);
    Settle();
    const unsigned third = RequestSerial(NextRequest());
    ASSERT_TRUE(
        Answer(ResultAnswer(third, 2, {10, kCutlass, 1}, {{9, 1}}), [&] { return bench->IsWindowEnabled() != 0; }));
    EXPECT_EQ(Keys(bench->GetResults()), (std::vector<DWORD>{10, 9}));
    ASSERT_EQ(affairs_.GetCount(), 2);
    CAffairReader cutlass(affairs_.GetAt(1)->m_pBlock.get(), affairs_.GetAt(1)->m_dwLength);
    EXPECT_EQ(affairs_.GetAt(1)->m_wCode, 261);
    EXPECT_EQ(cutlass.ReadLong(), kCutlass);
    EXPECT_EQ(cutlass.ReadLong(), 0);  // not counted
}

TEST_F(RecipeWindowTest, AnUnansweredProductionShowsTheTimeOut)
{
    CProduceWindow* bench = Bench(1, {{1, kTonic, 5}});
    ASSERT_NE(bench, nullptr);
    bench->PostCommand(CProduceWindow::ID_PRODUCE_RECIPE, 0, 0);
    Settle();
    const auto request = NextRequest();
    // 17/4 code 96 without keys.
    const std::string hex = testsupport::ToHex(request);
    EXPECT_EQ(hex.substr(0, 11), "11 04 00 60");
    EXPECT_EQ(hex.substr(18), "00 01 00 00 01 00 02");
    bench->OnTimer(10000);
    EXPECT_FALSE(bench->IsErrorShown());
    bench->OnTimer(1);
    bench->OnTimer(1);
    ASSERT_TRUE(bench->IsErrorShown());
    EXPECT_EQ(uitest::NumberedMessageId(bench->GetErrorBox().GetText()), 1176);
}

TEST_F(RecipeWindowTest, ARecipeOfFourMaterialsCannotBeProduced)
{
    auto book = std::make_unique<CRecipeArray>();
    CRecipeElement four = Recipe(3, 1, 1, {{kTonic, 1}, {1500002, 1}, {1500003, 1}, {1500004, 1}});
    book->Add(four);
    recipes_.Store(UINT(kBook), std::move(book));
    CProduceWindow* bench = Bench(0, {{1, kTonic, 5}, {2, 1500002, 5}, {3, 1500003, 5}, {4, 1500004, 5}});
    ASSERT_NE(bench, nullptr);
    EXPECT_EQ(Keys(bench->GetSlots()), (std::vector<DWORD>{1, 2, 3}));
    EXPECT_FALSE(bench->CanProduce());
    EXPECT_FALSE(Enabled(*bench, CProduceWindow::ID_PRODUCE));
    EXPECT_FALSE(Enabled(*bench, CProduceWindow::ID_PRODUCE_RECIPE));
}

TEST_F(RecipeWindowTest, ADeliveryToAnotherClassAnswersNothing)
{
    SCommandWindowAnswer answer;
    EXPECT_EQ(controller_.DeliverRecipeValues(answer), 0);
}

// The screen rectangles of the bench's primitives of the id, or of the
// colour when the id is 0.
std::vector<RECT> ScreenRects(CProduceWindow& bench, DWORD id, D3DCOLOR colour = 0)
{
    std::vector<RECT> out;
    const CRyDrawLink* list = bench.GetDrawLink(CRyBaseWindow::LIST_CLIENT);
    for (CDrawPrimitive* p = list ? list->First() : nullptr; p; p = list->Next(p))
        if (id ? p->GetId() == id : p->GetColour() == colour) out.push_back(p->GetScreenRect());
    return out;
}

TEST_F(RecipeWindowTest, TheGlBenchDrawsAMissingMaterialGreyAndItsCountRed)
{
    // Two lottery tickets (a counted kind with a generated picture): first
    // with five held, then with one.
    constexpr LONG kTicket = 2100001;
    auto book = std::make_unique<CRecipeArray>();
    CRecipeElement tickets = Recipe(4, 1, 1, {{kTicket, 2}});
    book->Add(tickets);
    recipes_.Store(UINT(kBook), std::move(book));
    d3d9test::Pixels frames[2];
    RECT image[2]{}, count{};
    for (int pass = 0; pass < 2; ++pass) {
        CProduceWindow* bench = Bench(0, {{1, kTicket, pass == 0 ? 5u : 1u}});
        ASSERT_NE(bench, nullptr);
        bench->SetActiveWindow();
        Settle();
        frames[pass] = DrawWindowFrames(2, pass == 0 ? "windows_produce_enough" : "windows_produce_missing");
        const auto images = ScreenRects(*bench, CProduceWindow::ID_MATERIAL);
        ASSERT_EQ(images.size(), 1u);
        image[pass] = images[0];
        if (pass == 1) {
            const auto red = ScreenRects(*bench, 0, CProduceWindow::kShort);
            ASSERT_EQ(red.size(), 1u);
            count = red[0];
        }
        controller_.EndCommand();
        windows_.Update();
    }
    ASSERT_EQ(image[0].left, image[1].left);
    // The ticket's picture (32 x 32) modulated by 0x909090 where it is
    // missing.
    ASSERT_EQ(image[1].right - image[1].left, 32);
    const UINT x = UINT(image[1].left + 16), y = UINT(image[1].top + 16);
    const std::uint32_t lit = frames[0].at(x, y), grey = frames[1].at(x, y);
    for (int shift : {0, 8, 16})
        EXPECT_NEAR(int((grey >> shift) & 0xFF), int((lit >> shift) & 0xFF) * 0x90 / 0xFF, 2)
            << std::hex << lit << " " << grey;
    // The count's glyphs: red kept, green and blue at 0x80 of the white
    // count's.
    int glyphs = 0;
    for (LONG py = count.top; py < count.bottom; ++py)
        for (LONG px = count.left; px < count.right; ++px) {
            const std::uint32_t white = frames[0].at(UINT(px), UINT(py)), red = frames[1].at(UINT(px), UINT(py));
            if (white == red) continue;
            ++glyphs;
            EXPECT_NEAR(int((red >> 16) & 0xFF), int((white >> 16) & 0xFF), 2);
            EXPECT_NEAR(int((red >> 8) & 0xFF), int((white >> 8) & 0xFF) * 0x80 / 0xFF, 2);
        }
    EXPECT_GT(glyphs, 0);
}

}  // namespace
