// The own discovery book opened through the controller's opener, with the
// discovery store and the card window fetching from the test game server:
// every genre opens, the data window lists every entry with its note, and
// the card window (reached only by its open operation) loads a tab's ids
// and then its cards 50 at a time.
#include "windows/info/discoverybook.h"

#include <gtest/gtest.h>

#include "../service/quest_window_fixture.h"
#include "game/commands/discoverydata.h"
#include "windows/info/infowindows.h"

namespace {

constexpr int kGenreWindow = CDiscoveryGenreWindowBase::WINDOW_ID;
constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr D3DCOLOR kYellow = CDiscoveryListWindow::kBookExcluded;
constexpr D3DCOLOR kCyan = CDiscoveryListWindow::kBookListed;

unsigned Word(const testsupport::Bytes& m, std::size_t at) { return at + 1 < m.size() ? m[at] << 8 | m[at + 1] : 0; }

// One genre of the book (every genre opens), the card window's tab flags.
CDiscoveryGenreDataArray Book(BYTE genre, WORD count, WORD sub, LONG excluded, std::initializer_list<LONG> tabs)
{
    CDiscoveryGenreDataArray genres;
    CDiscoveryGenreData data;
    data.SetGenre(genre);
    data.SetCount(count);
    data.SetSubCount(sub);
    data.SetThirdValue(1);
    data.SetFourthValue(100);
    data.SetSelectable(1);
    genres.Add(data);
    genres.SetValue(excluded);
    int i = 0;
    for (LONG flag : tabs) genres.SetTableValue(i++, flag);
    return genres;
}

class DiscoveryBookTest : public questtest::RoutedWindowTest {
protected:
    void SetUp() override
    {
        RoutedWindowTest::SetUp();
        if (HasFatalFailure()) return;
        static const CFormatMessageMap* const messages =
            testsupport::MakeNumberedMessages({445, 446, 767, 768, 769, 770, 771, 773, 779, 780, 785});
        CDataContext::Current().SetGameMessageMap(0, messages);
        Factory([&](CCommandWindowFactory& f) { RegisterInfoWindows(f, &core_, nullptr, &sock_); });
    }
    CDiscoveryGenreWindow* OpenBook(const CDiscoveryGenreDataArray& genres)
    {
        EXPECT_EQ(controller_.OpenDiscoveryGenreWindow(genres), 1);
        windows_.Update();
        return Window<CDiscoveryGenreWindow>(kGenreWindow);
    }
    template <class Done>
    bool Push(const Wire& message, Done done)
    {
        return server_.Push({message.b}) && PollUntil(done);
    }
    // A card answer (17/5 kind 63) of the ids, all of the tab.
    static Wire Cards(unsigned serial, BYTE tab, const std::vector<unsigned>& ids)
    {
        Wire w;
        w.U8(17).U8(5).U16(serial).U16(1).U8(63).U8(unsigned(ids.size()));
        for (unsigned id : ids) w.U16(id).U8(0).U8(BYTE(id % 10)).U8(tab).U8(0).U16(id % 7);
        return w;
    }
    static std::vector<unsigned> IdsOf(const testsupport::Bytes& request)
    {
        std::vector<unsigned> ids;
        for (unsigned i = 0; request.size() > 5 && i < request[5]; ++i) ids.push_back(Word(request, 6 + 2 * i));
        return ids;
    }

    CDiscoveryData store_{&controller_};
};

TEST_F(DiscoveryBookTest, EveryGenreOpensAndEveryEntryIsListed)
{
    CDiscoveryGenreWindow* genres = OpenBook(Book(6, 3, 0, 2, {}));
    ASSERT_NE(genres, nullptr);
    for (const auto& d : uitest::DrawnMessages(genres->GetGenreList().GetItemList(), 770)) EXPECT_EQ(d.colour, kWhite);
    CDxWindow* open = genres->GetDlgItem(CDiscoveryGenreWindowBase::ID_OPEN);
    ASSERT_TRUE(open && open->IsWindowEnabled());
    genres->PostCommand(CDiscoveryGenreWindowBase::ID_GENRES, CListBaseChild::CODE_DOUBLE_CLICK, 0);
    Settle();
    CDiscoveryListWindow* window = genres->GetDiscoveryWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(window->GetWindowClassName(), "CDiscoveryDataWindow");
    EXPECT_EQ(window->GetDlgItem(CDiscoveryListWindow::ID_CHOOSE), nullptr);

    // Ids 1..3: 1 used up (state 1), 2 the excluded one, 3 listed (state 2).
    const auto query = NextRequest();
    ASSERT_GE(query.size(), 6u);
    Wire ids;
    ids.U8(17).U8(3).U16(Word(query, 4)).U16(1).U16(62).U8(6).U8(1).U16(3).U16(1).U16(2).U16(3);
    ASSERT_TRUE(Push(ids, [&] { return store_.IsGenreLoaded(6) != 0; }));
    const auto request = NextRequest();
    ASSERT_EQ(IdsOf(request).size(), 3u);
    Wire info;
    info.U8(17).U8(5).U16(Word(request, 3)).U16(1).U8(62).U8(3);
    const BYTE states[] = {1, 0, 2};
    for (unsigned id = 1; id <= 3; ++id) info.U16(id).U16(10 - id).U8(6).U8(states[id - 1]).U8(0);
    ASSERT_TRUE(Push(info, [&] { return store_.GetPending() == -1; }));
    Frames();
    ASSERT_TRUE(window->IsBuilt());
    ASSERT_EQ(window->GetList().GetCount(), 3);

    struct SCase {
        int row;  // rank 9, 8, 7: ids 1, 2, 3 in order
        D3DCOLOR colour;
        int note;
        D3DCOLOR noteColour;
    };
    for (const SCase& c : {SCase{0, kWhite, -1, 0}, SCase{1, kYellow, 780, kYellow}, SCase{2, kCyan, 779, kCyan}}) {
        EXPECT_EQ(window->GetList().GetRow(c.row)->colour, c.colour) << c.row;
        window->GetList().SetCurSel(c.row);
        window->PostCommand(CDiscoveryListWindow::ID_LIST, CRyListBox::CODE_SELECT, 0);
        Settle();
        std::vector<std::pair<int, D3DCOLOR>> notes;
        for (const auto& d : uitest::ReadDrawList(window->GetDrawLink(CRyBaseWindow::LIST_CLIENT)))
            if (d.message == 779 || d.message == 780) notes.emplace_back(d.message, d.colour);
        std::vector<std::pair<int, D3DCOLOR>> expected;
        if (c.note >= 0) expected.emplace_back(c.note, c.noteColour);
        EXPECT_EQ(notes, expected) << c.row;
    }
    // Back in the genre window the counts stay as received.
    window->PostCommand(CDiscoveryListWindow::ID_BACK, 0, 0);
    Settle();
    EXPECT_EQ(genres->GetDiscoveryWindow(), nullptr);
    EXPECT_TRUE(genres->IsWindowVisible());
    ASSERT_NE(genres->GetGenreList().GetSelectedGenre(), nullptr);
    EXPECT_EQ(genres->GetGenreList().GetSelectedGenre()->GetSubCount(), 0);
    EXPECT_EQ(genres->GetGenreList().GetSelectedGenre()->GetSelectable(), 1);
    EXPECT_EQ(PendingRequestCount(), 0u);
}

TEST_F(DiscoveryBookTest, CardWindowLoadsATabInBatches)
{
    CDiscoveryGenreWindow* genres = OpenBook(Book(6, 3, 3, -1, {0, 0, 0, 0, 1}));
    ASSERT_NE(genres, nullptr);
    ASSERT_TRUE(genres->OpenCards());
    CDiscoveryCardInfoWindow& cards = genres->GetCardWindow();
    EXPECT_EQ(cards.GetTabIndex(), 4);
    EXPECT_FALSE(genres->IsWindowVisible());
    const auto query = TakeRequests(1);
    ASSERT_EQ(query.size(), 1u);
    EXPECT_EQ(testsupport::ToHex(query[0]).replace(12, 5, "SS SS"), "11 03 00 3F SS SS 00 01 00 00 01 05 01");

    // The tab's 120 ids.
    Wire ids;
    ids.U8(17).U8(3).U16(Word(query[0], 4)).U16(1).U16(63).U8(5).U8(1).U16(120);
    for (unsigned id = 1; id <= 120; ++id) ids.U16(id);
    ASSERT_TRUE(Push(ids, [&] { return cards.GetIds().GetIdArray().GetSize() == 120; }));

    std::vector<std::size_t> batches;
    for (int round = 0; round < 3; ++round) {
        const auto request = NextRequest();
        ASSERT_GE(request.size(), 6u);
        EXPECT_EQ(request[2], 63);
        const auto asked = IdsOf(request);
        batches.push_back(asked.size());
        // Before the first batch's answer, one for another tab: ignored (the
        // answers arrive in order, so the tab's own finds it handled).
        if (round == 0) {
            ASSERT_TRUE(server_.Push({Cards(Word(request, 3), 4, asked).b}));
        }
        const INT_PTR before = cards.GetCards().GetSize();
        ASSERT_TRUE(Push(Cards(Word(request, 3), 5, asked), [&] { return cards.GetCards().GetSize() > before; }));
        EXPECT_EQ(cards.GetCards().GetSize(), before + INT_PTR(asked.size()));
    }
    EXPECT_EQ(batches, (std::vector<std::size_t>{50, 50, 20}));
    Frames();
    ASSERT_TRUE(cards.IsBuilt());
    EXPECT_EQ(cards.GetList().GetCount(), 120);
    // Rank descending, then id descending: rank 6 (id % 7) first, id 118.
    EXPECT_EQ(cards.GetCards().GetAt(0).GetId(), 118);

    // Returning to the loaded tab draws at once without asking.
    cards.SelectTab(4);
    EXPECT_EQ(cards.GetList().GetCount(), 120);
    EXPECT_EQ(PendingRequestCount(), 0u);
}

TEST_F(DiscoveryBookTest, TheSelectedCardDrawsItsFrameAndPictureOnOpenGL)
{
    // The running client's game core holds the generated discoveries; the
    // pictures come from the open still caches, the card's plate and digits
    // are graphics of the scene's set.
    UseClientCore();
    dir_.Write("0010/local/gm000002.bin", datagen::MakeGeneratedGraphicSet(2));
    ASSERT_TRUE(graphics_.SetSceneSet(2));

    CDiscoveryGenreWindow* genres = OpenBook(Book(3, 2, 2, -1, {1}));
    ASSERT_NE(genres, nullptr);
    ASSERT_TRUE(genres->OpenCards());
    CDiscoveryCardInfoWindow& cards = genres->GetCardWindow();
    const auto query = TakeRequests(1);
    ASSERT_EQ(query.size(), 1u);
    // Tab 1 holds discovery 4 ("White Whale", class 0) as card number 7.
    Wire ids;
    ids.U8(17).U8(3).U16(Word(query[0], 4)).U16(1).U16(63).U8(1).U8(1).U16(1).U16(4);
    ASSERT_TRUE(Push(ids, [&] { return cards.GetIds().GetIdArray().GetSize() == 1; }));
    const auto request = NextRequest();
    ASSERT_EQ(IdsOf(request), std::vector<unsigned>{4});
    Wire card;
    card.U8(17).U8(5).U16(Word(request, 3)).U16(1).U8(63).U8(1).U16(4).U8(0).U8(7).U8(1).U8(0).U16(9);
    ASSERT_TRUE(Push(card, [&] { return cards.GetCards().GetSize() == 1; }));
    Frames();
    ASSERT_TRUE(cards.IsBuilt());
    cards.SetActiveWindow();

    // In the draw list: the card's parts at (332, 40), its two digits.
    std::vector<int> digits;
    bool picture = false;
    for (const auto& d : uitest::ReadDrawList(cards.GetDrawLink(CRyBaseWindow::LIST_CLIENT))) {
        if (d.id != CDiscoveryCardInfoWindow::ID_CARD) continue;
        if (d.graphic >= 0x20101 && d.graphic <= 0x2010A) digits.push_back(d.graphic - 0x20101);
        if (d.stillGroup == 0 && d.stillNumber == 4) picture = d.rect.left == 368 && d.rect.top == 95;
    }
    EXPECT_EQ(digits, std::vector<int>{7});
    EXPECT_TRUE(picture);

    const d3d9test::Pixels frame = DrawWindowFrames(2, "windows_discovery_card");
    POINT at{332, 40};
    cards.ClientToScreen(&at);
    const auto pixel = [&](int dx, int dy) { return frame.at(UINT(at.x + dx), UINT(at.y + dy)) & 0xFFFFFFu; };
    const auto colourOf = [](int graphic) { return datagen::SpriteColour(0, graphic) & 0xFFFFFFu; };
    // The 200 x 276 frame of class 0 (style 11, graphics 634 to 642): its
    // top corners and its edges, and nothing of it past its right edge.
    EXPECT_EQ(pixel(4, 4), colourOf(634));
    EXPECT_EQ(pixel(195, 4), colourOf(636));
    EXPECT_EQ(pixel(8, 150), colourOf(637));
    EXPECT_EQ(pixel(195, 150), colourOf(639));
    EXPECT_NE(pixel(204, 150), colourOf(639));
    // The generated picture (3, 0, 4) inside its frame (the frame's edge
    // beside it).
    EXPECT_EQ(pixel(52, 71), 0xCC3333u);
    EXPECT_EQ(pixel(31, 100), colourOf(454));
}

}  // namespace
