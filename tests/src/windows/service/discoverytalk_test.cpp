// The discovery talk and report windows opened through the controller's
// openers, with the discovery store fetching a genre's ids and details from
// the test game server: genre rows and details (grey genres, sub counts,
// rank stars, pictures), loading in batches of 50, the excluded discovery,
// the choice and its answer, the used-up genre, and the report family's
// Enter and failure answers.
#include "windows/service/discoverytalkwindows.h"

#include <gtest/gtest.h>

#include <functional>

#include "game/commands/discoverydata.h"
#include "hud/tips/texttips.h"
#include "quest_window_fixture.h"

namespace {

// Both the talk and the report openers put their window under this one id, so the same lookup
// serves either family and also shows when the window is gone.
constexpr int kGenreWindow = CDiscoveryGenreWindowBase::WINDOW_ID;
// The colours are compared as full ARGB values. Grey marks a used-up genre or the excluded
// discovery in a list, red the zero sub count and the exclusion note in the details.
constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr D3DCOLOR kGrey = 0xFF909090;
constexpr D3DCOLOR kRed = 0xFFFF8080;

// One row of test input. A sub of 0 makes the genre grey and closed, featured is the discovery
// whose picture is shown, and value decides the number of rank stars.
struct SGenre {
    BYTE genre;
    WORD count, sub, featured, value;
};

// The genres as the window record of a talk or report holds them (a genre
// opens with discoveries left).
CDiscoveryGenreDataArray Genres(std::initializer_list<SGenre> list, LONG excluded = -1)
{
    CDiscoveryGenreDataArray genres;
    for (const SGenre& g : list) {
        CDiscoveryGenreData data;
        data.SetGenre(g.genre);
        data.SetCount(g.count);
        data.SetSubCount(g.sub);
        data.SetThirdValue(g.featured);
        data.SetFourthValue(g.value);
        // Derived from sub so that the two cannot disagree: {3, 5, 0, 11, 0} gives 0 and {19, 2,
        // 2, 12, 200} gives 1.
        data.SetSelectable(g.sub > 0 ? 1 : 0);
        genres.Add(data);
    }
    // The excluded discovery belongs to the whole array, not to a genre. The default of -1 matches
    // none of the ids the tests serve, which start at 1.
    genres.SetValue(excluded);
    return genres;
}

// Reads two bytes with the high one first, so 01 2C gives 300. A position too near the end gives 0
// instead of reading past the message, so a short request shows up as a failed comparison.
unsigned Word(const testsupport::Bytes& m, std::size_t at) { return at + 1 < m.size() ? m[at] << 8 | m[at + 1] : 0; }

// Fixture for both window families. A test opens a genre window, opens a discovery list from it,
// plays the server's side through ServeGenre or a hand-built answer, and then reads the draw lists
// and control states.
class DiscoveryTalkTest : public questtest::RoutedWindowTest {
protected:
    void SetUp() override
    {
        RoutedWindowTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be
        // tested here before the rest builds on a half-made fixture.
        if (HasFatalFailure()) return;
        static const CFormatMessageMap* const messages =
            testsupport::MakeNumberedMessages({461, 767, 768, 769, 770, 771, 773, 779, 780, 785, 1139, 3434});
        CDataContext::Current().SetGameMessageMap(0, messages);
    }

    CDiscoveryGenreWindowBase* OpenTalk(const CDiscoveryGenreDataArray& genres)
    {
        // The code 4 given here comes back in the requests of the talk family, and 32 in those of
        // the report family; ServeGenre must be told the same code.
        EXPECT_EQ(Open(&CCommandController::OpenSelectDiscoveryTalkGenreWindow, 4, genres), 1);
        return Window<CSelectDiscoveryTalkGenreWindow>(kGenreWindow);
    }
    CDiscoveryGenreWindowBase* OpenReport(const CDiscoveryGenreDataArray& genres)
    {
        EXPECT_EQ(Open(&CCommandController::OpenSelectReportGenreWindow, 32, genres), 1);
        return Window<CSelectReportGenreWindow>(kGenreWindow);
    }
    void Post(CDxWindow* window, int id, int code)
    {
        window->PostCommand(id, code, 0);
        Settle();
    }
    void SelectGenre(CDiscoveryGenreWindowBase* window, int row)
    {
        // The row is set before the command is posted, so the handler already finds the new
        // selection when Settle lets it run.
        window->GetGenreList().SetCurSel(row);
        Post(window, CDiscoveryGenreWindowBase::ID_GENRES, CListBaseChild::CODE_SELECT);
    }
    // Answers the store's id request for the genre with ids 1..count and
    // its detail requests (discovery n ranks n, state by states); the
    // sizes of the detail batches asked.
    std::vector<unsigned> ServeGenre(unsigned code, BYTE genre, unsigned count, BYTE (*state)(unsigned) = nullptr)
    {
        std::vector<unsigned> batches;
        const auto query = NextRequest();
        EXPECT_GE(query.size(), 13u);
        // The expectation above does not stop the function, and a fatal assertion cannot be used
        // where a value is returned. This return keeps query[11] from being read out of a short
        // request.
        if (query.size() < 13) return batches;
        EXPECT_EQ(testsupport::ToHex(testsupport::Bytes(query.begin(), query.begin() + 4)),
                  testsupport::ToHex(testsupport::Bytes{17, 3, 0, BYTE(code)}));
        EXPECT_EQ(query[11], genre);
        Wire ids;
        // The answer repeats the request's bytes 4 and 5, which tie it to that request. The 1
        // after them is the result, in the place where the failure test puts its negative codes.
        ids.U8(17).U8(3).U16(Word(query, 4)).U16(1).U16(code).U8(genre).U8(1).U16(count);
        for (unsigned n = 1; n <= count; ++n) ids.U16(n);
        EXPECT_TRUE(Answer(ids, [&] { return store_.IsGenreLoaded(genre) != 0; }));
        // Each round answers one detail request and moves on by the number of ids it asked for, so
        // 120 ids end after 50, 50 and 20. A missing or foreign request breaks the loop with a
        // failure.
        for (unsigned asked = 0; asked < count;) {
            const auto request = NextRequest();
            if (request.size() < 6 || request[0] != 17 || request[1] != 5 || request[2] != code) {
                ADD_FAILURE() << "no detail request after " << asked;
                break;
            }
            // This request is laid out differently from the id request: the code is one byte at 2,
            // the repeated number lies at 3 and 4, the count at 5, and the ids follow from 6 in
            // two bytes each.
            const unsigned n = request[5];
            batches.push_back(n);
            Wire info;
            info.U8(17).U8(5).U16(Word(request, 3)).U16(1).U8(code).U8(n);
            for (unsigned i = 0; i < n; ++i) {
                const unsigned id = Word(request, 6 + 2 * i);
                // The second id is the rank. Using the same number for both lets a test foretell
                // the list order from the ids alone.
                info.U16(id).U16(id).U8(genre).U8(state ? state(id) : 0).U8(0);
            }
            // Waits until the store has nothing pending, so that one batch is taken in before the
            // loop looks for the next request.
            EXPECT_TRUE(Answer(info, [&] { return store_.GetPending() == -1; }));
            asked += n;
        }
        return batches;
    }
    // The list row of a discovery id.
    int RowOf(CDiscoveryListWindow* window, BYTE genre, DWORD id)
    {
        // A row's item data is an index into the store's element list, not a discovery id, so the
        // id is looked up through the store. An unknown genre or an id no longer listed gives -1.
        const CDiscoveryElementList* elements = store_.GetGenreList(genre);
        for (int r = 0; elements && r < window->GetList().GetCount(); ++r)
            if ((*elements)[window->GetList().GetItemData(r)].id == id) return r;
        return -1;
    }
    void SelectRow(CDiscoveryListWindow* window, int row)
    {
        window->GetList().SetCurSel(row);
        Post(window, CDiscoveryListWindow::ID_LIST, CRyListBox::CODE_SELECT);
    }
    static bool Enabled(CDxWindow* window, int id)
    {
        // A control that does not exist counts as disabled, so a false result alone does not prove
        // that the control is there.
        CDxWindow* control = window->GetDlgItem(id);
        return control && control->IsWindowEnabled();
    }
    // Opening comes first because the open window is what sets off the store's requests; only then
    // is there something for ServeGenre to answer. The frames afterwards let the window build its
    // list from the loaded data. Returns null if no list window opened.
    CDiscoveryListWindow* OpenAndLoad(CDiscoveryGenreWindowBase* genres, unsigned code, BYTE genre, unsigned count,
                                      BYTE (*state)(unsigned) = nullptr)
    {
        Post(genres, CDiscoveryGenreWindowBase::ID_OPEN, 0);
        CDiscoveryListWindow* window = genres->GetDiscoveryWindow();
        if (!window) return nullptr;
        ServeGenre(code, genre, count, state);
        Frames();
        EXPECT_TRUE(window->IsBuilt());
        return window;
    }

    // Built on the base fixture's controller, which is constructed before this member and
    // destroyed after it.
    CDiscoveryData store_{&controller_};
};

TEST_F(DiscoveryTalkTest, GenreRowsAndDetails)
{
    CDiscoveryGenreWindowBase* window =
        OpenTalk(Genres({{3, 5, 0, 11, 0}, {19, 2, 2, 12, 200}, {4, 1, 1, 13, 201}, {5, 1, 1, 14, 1000}}));
    ASSERT_NE(window, nullptr);
    // Row colours by the genre's sub count; genre 19 has no picture.
    std::vector<D3DCOLOR> counts;
    std::vector<int> stills;
    // The pictures are recognised by still group 99, where the number is 600 plus the genre: genre
    // 3 draws 603. Genre 19 still makes an entry, with number 0, so the two vectors keep one entry
    // for each row.
    for (const auto& d : uitest::ReadDrawList(window->GetGenreList().GetItemList())) {
        if (d.message == 770) counts.push_back(d.colour);
        if (d.stillGroup == 99) stills.push_back(d.stillNumber);
    }
    EXPECT_EQ(counts, (std::vector<D3DCOLOR>{kGrey, kWhite, kWhite, kWhite}));
    EXPECT_EQ(stills, (std::vector<int>{603, 0, 604, 605}));

    struct SCase {
        int row;
        int filledStars;
        int genreStill;
        D3DCOLOR subCount;
        bool opens;
    };
    // The star counts test the step at 200: values 0 and 200 both give one star, 201 already gives
    // two, and 1000 gives five. Only row 0 has a sub count of 0, so it alone is red and cannot be
    // opened.
    const SCase cases[] = {
        {0, 1, 603, kRed, false}, {1, 1, 0, kWhite, true}, {2, 2, 604, kWhite, true}, {3, 5, 605, kWhite, true}};
    for (const SCase& c : cases) {
        SelectGenre(window, c.row);
        // Starting at -1 tells a details picture that was not drawn from the number 0 that genre
        // 19 draws.
        int filled = 0, still = -1;
        D3DCOLOR sub = 0;
        for (const auto& d : uitest::ReadDrawList(window->GetDrawLink(CRyBaseWindow::LIST_CLIENT))) {
            if (d.id == CDiscoveryGenreWindowBase::ID_DETAILS && d.graphic == 231) ++filled;
            if (d.id == CDiscoveryGenreWindowBase::ID_DETAILS && d.stillGroup == 99) still = d.stillNumber;
            if (d.id == CDiscoveryGenreWindowBase::ID_DETAILS && d.user == 2 && !d.text.empty()) sub = d.colour;
        }
        EXPECT_EQ(filled, c.filledStars) << c.row;
        EXPECT_EQ(still, c.genreStill) << c.row;
        EXPECT_EQ(sub, c.subCount) << c.row;
        EXPECT_EQ(Enabled(window, CDiscoveryGenreWindowBase::ID_OPEN), c.opens) << c.row;
    }
    // The grey genre opens neither by button nor by double click.
    SelectGenre(window, 0);
    // Both commands are posted to the window itself, so this tests its own refusal and not just
    // the disabled button. The count of pending requests shows that the store was not asked
    // either.
    Post(window, CDiscoveryGenreWindowBase::ID_OPEN, 0);
    Post(window, CDiscoveryGenreWindowBase::ID_GENRES, CListBaseChild::CODE_DOUBLE_CLICK);
    EXPECT_EQ(window->GetDiscoveryWindow(), nullptr);
    EXPECT_TRUE(window->IsWindowVisible());
    EXPECT_EQ(PendingRequestCount(), 0u);
}

TEST_F(DiscoveryTalkTest, TheFeaturedPictureNamesItsDiscoveryInATip)
{
    // The running client's game core names the generated discoveries; the
    // picture is drawn from the open still caches.
    UseClientCore();
    // Genre 3 features discovery 3, genre 4 discovery 5.
    CDiscoveryGenreWindowBase* window = OpenTalk(Genres({{3, 2, 2, 3, 100}, {4, 2, 2, 5, 100}}));
    ASSERT_NE(window, nullptr);
    window->SetActiveWindow();
    // The mouse finds what a frame has drawn.
    DrawWindowFrames(1, "windows_genre_tip");
    // Gives the rectangle in client coordinates, read afresh from the draw list. If the picture is
    // missing it records a failure and returns an empty rectangle.
    const auto pictureRect = [&] {
        for (const auto& d : uitest::ReadDrawList(window->GetDrawLink(CRyBaseWindow::LIST_CLIENT)))
            if (d.id == CDiscoveryGenreWindowBase::ID_PICTURE) return d.rect;
        ADD_FAILURE() << "no featured picture";
        return RECT{};
    };
    // The point is taken by value, so converting it to screen coordinates leaves the caller's copy
    // alone. The frame after the cursor move lets the windows react to the new position.
    const auto pointAt = [&](POINT client) {
        window->ClientToScreen(&client);
        SetCursorPos(client.x, client.y);
        Frames(1);
    };
    const auto tipText = [&]() -> std::u16string {
        const auto* tip = dynamic_cast<const CDetailInfoOf<STextTipData>*>(tips_.GetTip());
        return tip ? std::u16string(tip->GetData().text.GetString()) : u"<none>";
    };

    RECT picture = pictureRect();
    pointAt(POINT{(picture.left + picture.right) / 2, (picture.top + picture.bottom) / 2});
    // No row has been selected yet, so this also shows that the first genre, with discovery 3, is
    // current when the window opens.
    EXPECT_EQ(tipText(), u"Sea Turtle");
    // Beside the picture's screen rectangle: 7 to the left, 22 lower.
    POINT topLeft{picture.left - 7, picture.top + 22};
    window->ClientToScreen(&topLeft);
    ASSERT_NE(tips_.GetTip(), nullptr);
    EXPECT_EQ(tips_.GetTip()->GetAnchor().left, topLeft.x);
    EXPECT_EQ(tips_.GetTip()->GetAnchor().top, topLeft.y);
    // The anchor takes over the picture's width as well as its shifted corner.
    EXPECT_EQ(tips_.GetTip()->GetAnchor().right - tips_.GetTip()->GetAnchor().left, picture.right - picture.left);

    // Another genre features another discovery.
    SelectGenre(window, 1);
    DrawWindowFrames(1, "windows_genre_tip");
    picture = pictureRect();
    pointAt(POINT{(picture.left + picture.right) / 2, (picture.top + picture.bottom) / 2});
    EXPECT_EQ(tipText(), u"Golden Idol");
    // Off the picture (on the rank stars below it) the tip closes.
    pointAt(POINT{picture.left + 40, picture.bottom + 16});
    EXPECT_EQ(tips_.GetTip(), nullptr);
    // Opening a genre hides the window and takes its tip with it.
    pointAt(POINT{(picture.left + picture.right) / 2, (picture.top + picture.bottom) / 2});
    // The tip has to be up again at this point, or its absence after opening the genre would prove
    // nothing.
    ASSERT_NE(tips_.GetTip(), nullptr);
    Post(window, CDiscoveryGenreWindowBase::ID_OPEN, 0);
    ASSERT_NE(window->GetDiscoveryWindow(), nullptr);
    EXPECT_EQ(tips_.GetTip(), nullptr);
}

TEST_F(DiscoveryTalkTest, LoadsInBatchesAndChoosesWithoutWaiting)
{
    CDiscoveryGenreWindowBase* genres = OpenTalk(Genres({{7, 120, 120, 1, 100}}, 5));
    ASSERT_NE(genres, nullptr);
    // Enter in the talk genre list does nothing.
    Post(genres, CDiscoveryGenreWindowBase::ID_GENRES, CListBaseChild::CODE_ENTER);
    EXPECT_EQ(genres->GetDiscoveryWindow(), nullptr);

    // Opened by hand rather than through OpenAndLoad, because the hidden genre window and the
    // batch sizes are checked on the way.
    Post(genres, CDiscoveryGenreWindowBase::ID_OPEN, 0);
    CDiscoveryListWindow* window = genres->GetDiscoveryWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(genres->IsWindowVisible());
    EXPECT_EQ(ServeGenre(4, 7, 120), (std::vector<unsigned>{50, 50, 20}));
    Frames();
    ASSERT_TRUE(window->IsBuilt());
    ASSERT_EQ(window->GetList().GetCount(), 120);

    // The excluded discovery: grey, noted with 780 in red, not chosen.
    const int excluded = RowOf(window, 7, 5);
    ASSERT_GE(excluded, 0);
    EXPECT_EQ(window->GetList().GetRow(excluded)->colour, kGrey);
    SelectRow(window, excluded);
    const auto notes = uitest::DrawnMessages(window->GetDrawLink(CRyBaseWindow::LIST_CLIENT), 780);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].colour, kRed);
    EXPECT_FALSE(Enabled(window, CDiscoveryListWindow::ID_CHOOSE));
    Post(window, CDiscoveryListWindow::ID_CHOOSE, 0);
    Post(window, CDiscoveryListWindow::ID_LIST, CRyListBox::CODE_DOUBLE_CLICK);
    // Loading has finished by now, so a request here could only come from one of the two refused
    // choices.
    EXPECT_EQ(PendingRequestCount(), 0u);

    // Discovery 9 goes out as 17/4 code 4; the controls wait for the answer.
    SelectRow(window, RowOf(window, 7, 9));
    EXPECT_EQ(window->GetList().GetRow(window->GetList().GetCurSel())->colour, kWhite);
    EXPECT_TRUE(uitest::DrawnMessages(window->GetDrawLink(CRyBaseWindow::LIST_CLIENT), 780).empty());
    Post(window, CDiscoveryListWindow::ID_LIST, CRyListBox::CODE_DOUBLE_CLICK);
    const auto sent = TakeRequests(1);
    ASSERT_EQ(sent.size(), 1u);
    // The bytes at 4 and 5 change from request to request, so they are masked: each byte before
    // them takes three characters, hence offset 12, and the two with their space take 5. The last
    // two bytes are the chosen discovery.
    EXPECT_EQ(testsupport::ToHex(sent[0]).replace(12, 5, "SS SS"), "11 04 00 04 SS SS 00 01 00 00 02 00 09");
    // The controller itself does not wait. The list window alone holds back its controls and
    // refuses to close until the answer is in.
    EXPECT_FALSE(controller_.IsWaiting());
    EXPECT_FALSE(window->GetList().IsWindowEnabled());
    EXPECT_FALSE(Enabled(window, CDiscoveryListWindow::ID_CHOOSE));
    EXPECT_FALSE(Enabled(window, CDiscoveryListWindow::ID_BACK));
    EXPECT_EQ(window->Close(1), 0);
    EXPECT_TRUE(window->IsWindowVisible());

    Wire answer;
    answer.U8(17).U8(4).U16(Word(sent[0], 4)).U16(1).U16(4);
    // The condition runs a frame on each try, as the window takes up the answer during its frames.
    ASSERT_TRUE(Answer(answer, [&] {
        Frames(1);
        return window->GetList().IsWindowEnabled() != 0;
    }));
    // The chosen discovery leaves the list, 120 becoming 119, and the selection goes back to the
    // first row.
    EXPECT_EQ(window->GetList().GetCount(), 119);
    EXPECT_EQ(RowOf(window, 7, 9), -1);
    EXPECT_TRUE(Enabled(window, CDiscoveryListWindow::ID_BACK));
    EXPECT_EQ(window->GetList().GetCurSel(), 0);
}

TEST_F(DiscoveryTalkTest, LastDiscoveryUsedUpClosesAndGreysTheGenre)
{
    CDiscoveryGenreWindowBase* genres = OpenTalk(Genres({{8, 1, 1, 1, 100}}));
    ASSERT_NE(genres, nullptr);
    CDiscoveryListWindow* window = OpenAndLoad(genres, 4, 8, 1);
    ASSERT_NE(window, nullptr);
    // No row is selected beforehand: the freshly built list already has one current, so the button
    // works at once.
    Post(window, CDiscoveryListWindow::ID_CHOOSE, 0);
    const auto sent = TakeRequests(1);
    ASSERT_EQ(sent.size(), 1u);
    Wire answer;
    answer.U8(17).U8(4).U16(Word(sent[0], 4)).U16(1).U16(4);
    // The list window closes itself once its last discovery is used, so window is not touched
    // after this wait.
    ASSERT_TRUE(Answer(answer, [&] {
        Frames(1);
        return genres->GetDiscoveryWindow() == nullptr;
    }));
    EXPECT_TRUE(genres->IsWindowVisible());
    // The used-up genre keeps its row and its selection; its sub count falls from 1 to 0 and it
    // stops being selectable.
    ASSERT_EQ(genres->GetGenreList().GetCount(), 1);
    const CDiscoveryGenreData* genre = genres->GetGenreList().GetSelectedGenre();
    ASSERT_NE(genre, nullptr);
    EXPECT_EQ(genre->GetSubCount(), 0);
    EXPECT_EQ(genre->GetSelectable(), 0);
    EXPECT_FALSE(Enabled(genres, CDiscoveryGenreWindowBase::ID_OPEN));
    for (const auto& d : uitest::DrawnMessages(genres->GetGenreList().GetItemList(), 770)) EXPECT_EQ(d.colour, kGrey);
}

TEST_F(DiscoveryTalkTest, ReportOpensOnEnterAndFailuresEndTheCommand)
{
    // A host that keeps the system messages the failures show.
    class CMessageHost : public uitest::CFactoryCommandHost {
    public:
        std::vector<int> messages;
        void PostSystemMessage(int messageId, int) override { messages.push_back(messageId); }
    } host;
    // The windows are registered with this host's own factory before the controller is switched to
    // it, so that the openers can create them there.
    RegisterServiceWindows(host.factory, &core_, nullptr);
    controller_.SetHost(&host);
    // Undoes the host change on every way out, including a failed assertion. It is declared after
    // host and so runs first, ending the command while that host still exists and then putting the
    // fixture's host back.
    struct SRestore {
        std::function<void()> undo;
        ~SRestore() { undo(); }
    } restore{[this] {
        controller_.EndCommand();
        controller_.SetHost(&host_);
    }};
    const std::pair<int, int> cases[] = {{-2206, 461}, {-2205, 461}, {-2107, 3434}, {-2102, 3434}, {-1011, 3434}};
    for (const auto& [result, message] : cases) {
        SCOPED_TRACE(result);
        // One host serves all five cases, so the messages of the case before must not be counted
        // again.
        host.messages.clear();
        CDiscoveryGenreWindowBase* genres = OpenReport(Genres({{2, 3, 3, 1, 100}}));
        ASSERT_NE(genres, nullptr);
        // A delivery meant for the talk family does not reach it.
        SCommandWindowAnswer wrong;
        wrong.values = {1};
        // The return of 0 means that nobody took the delivery. The report window stays open and is
        // used in the next steps.
        EXPECT_EQ(controller_.DeliverDiscoveryTalk(wrong), 0);
        Post(genres, CDiscoveryGenreWindowBase::ID_GENRES, CListBaseChild::CODE_ENTER);
        CDiscoveryListWindow* window = genres->GetDiscoveryWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_STREQ(window->GetWindowClassName(), "CSelectReportWindow");
        // The store outlives the single case. Genre 2 is loaded in the first one, and after that
        // no id request comes that ServeGenre could answer.
        if (!store_.IsGenreLoaded(2)) ServeGenre(32, 2, 3);
        Frames();
        ASSERT_TRUE(window->IsBuilt());
        Post(window, CDiscoveryListWindow::ID_LIST, CRyListBox::CODE_ENTER);
        const auto sent = TakeRequests(1);
        ASSERT_EQ(sent.size(), 1u);
        // Code 32 appears as 20. The first row is discovery 3 of the ids 1 to 3, so the highest
        // rank stands at the top.
        EXPECT_EQ(testsupport::ToHex(sent[0]).replace(12, 5, "SS SS"), "11 04 00 20 SS SS 00 01 00 00 02 00 03");
        Wire answer;
        // The negative result is sent as its low 16 bits: -2206 goes out as F762.
        answer.U8(17).U8(4).U16(Word(sent[0], 4)).U16(unsigned(result) & 0xFFFF).U16(32);
        ASSERT_TRUE(Answer(answer, [&] { return controller_.FindWindow(kGenreWindow) == nullptr; }));
        EXPECT_FALSE(controller_.IsCommandActive());
        // Comparing the whole vector also rules out a second message for the same failure.
        EXPECT_EQ(host.messages, std::vector<int>{message});
        Settle();
    }
}

}  // namespace
