// The discovery records and lists in the running client: a genre's name
// comes from the loaded discovery kind table; the application owns the lists,
// a discovery talk on the land scene fetches a genre's ids and then its
// discoveries' information from the test game server through the
// application's registered handlers and the data-list dispatch, and the
// game core's reset empties them. The own menu's discovery book, diary
// and map commands open their windows on the generated tree against the
// scripted server.
#include <cstdio>
#include <string>

#include "facility_fixture.h"
#include "game/commands/commandcontroller.h"
#include "game/model/discovery.h"
#include "game/commands/discoverydata.h"
#include "game_server_fixture.h"
#include "text_tables.h"
#include "windows/info/diarywindow.h"
#include "windows/info/discoverybook.h"
#include "windows/info/mapinfowindow.h"

namespace {

constexpr DWORD kSailor = 0x01000002;

// Genre 7 holds the discoveries 1..60; discovery n has sort value n % 5,
// state 0 and card flag 1 for the even ones.
std::string DiscoveryScript()
{
    auto hex16 = [](int v) {
        char b[8];
        std::snprintf(b, sizeof b, "%02X %02X ", (v >> 8) & 0xFF, v & 0xFF);
        return std::string(b);
    };
    std::string ids = "11 03 {serial} 00 01 00 04 07 01 " + hex16(60);
    std::string info = "11 05 {serial} 00 01 04 3C ";
    for (int n = 1; n <= 60; ++n) {
        ids += hex16(n);
        info += hex16(n) + hex16(n % 5) + "07 00 " + (n % 2 ? "00 " : "01 ");
    }
    return "on 17/3 : " + ids + "\non 17/5 : " + info + "\n";
}

class DiscoveryAppTest : public GameServerAppTest {};

TEST_F(DiscoveryAppTest, AGenreIsNamedByTheDiscoveryKindTable)
{
    const auto& schemas = datagen::StaticTableSchemas();
    const auto tables = datagen::SampleStaticTables();
    CDiscoveryGenreData genre;
    for (std::size_t i = 0; i < schemas.size(); ++i)
        if (std::string(schemas[i].name) == "DiscoveryKind") genre.SetGenre(BYTE(tables[i][0].id));
    ASSERT_NE(genre.GetGenre(), 0);
    EXPECT_EQ(genre.GetName(), CString(u"DiscoveryKind"));
    genre.SetGenre(1);
    EXPECT_TRUE(genre.GetName().IsEmpty());
}

TEST_F(DiscoveryAppTest, AGenreFillsFromTheServerAndTheResetEmptiesIt)
{
    Connect(DiscoveryScript());
    ASSERT_NE(EnterField(11), nullptr);
    app->GetGameCore().FindOrCreateCharacter(int(kSailor));
    CCommandController& controller = *GetCommandController();
    ASSERT_EQ(controller.BeginCommand({0, kSailor}, 4, 1, 1), 1);

    CDiscoveryData& data = app->GetDiscoveryData();
    ASSERT_EQ(&CDiscoveryData::Current(), &data);
    std::vector<int> results;
    for (int tick = 0; tick < 10 && (results.empty() || results.back() != 2); ++tick) {
        results.push_back(data.Poll(200, 7));
        ASSERT_TRUE(TickUntil([&] { return data.GetPending() == -1; }));
    }
    // The id list, one batch of information (the answer lists all), done.
    EXPECT_EQ(results, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(ReceivedMessage(17, 3));
    EXPECT_TRUE(ReceivedMessage(17, 5));
    // The information request asked for the first 50.
    for (const auto& m : server.Messages()) {
        if (m[0] == 17 && m[1] == 5) {
            EXPECT_EQ(m[5], 50);
        }
    }
    const CDiscoveryElementList* list = data.GetGenreList(7);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->size(), 60u);
    EXPECT_EQ(list->IsAllLoaded(), 1);
    // Sort value 4 first, the larger id first: 59, 54, ...
    EXPECT_EQ((*list)[0].id, 59u);
    EXPECT_EQ((*list)[1].id, 54u);
    EXPECT_EQ((*list)[0].cardFlag, 0);
    EXPECT_EQ((*list)[1].cardFlag, 1);
    EXPECT_EQ(data.IsGenreComplete(7), 1);

    app->GetGameCore().Reset();
    EXPECT_EQ(data.GetGenreList(7), nullptr);
    EXPECT_EQ(data.IsGenreLoaded(7), 0);
    EXPECT_EQ(data.GetPending(), -1);
}

// The own menu's book (command 20 answered with the genre record of code
// 62), its genre 2 fetched through the store, the diary's state (level 2,
// every flag A) and the map (command 19 answered with areas 1 to 4 known).
constexpr char kOwnMenuScript[] =
    "on 17/1@20 : 6D 03 {serial} 00 01 00 00 01 00 3E 01 02 00 02 00 02 00 01 00 C8 FF FF 00 00 00 00 00\n"
    "on 17/3@62 : 11 03 {serial} 00 01 00 3E 02 01 00 02 00 01 00 02\n"
    "on 17/5@62 : 11 05 {serial} 00 01 3E 02 00 01 00 05 02 00 00 00 02 00 03 02 02 00\n"
    "on 21/17 : 15 11 {serial} 00 01 02 0E FF FF FF FF FF FF FF FF FF FF FF FF FF FF 02 00 00\n"
    "on 17/1@19 : 6D 03 {serial} 00 01 00 00 01 00 45 00 00 00 00 0F 00 00 00 00 00 00 "
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
    "00\n";

class OwnMenuWindowsAppTest : public FacilityAppTest {};

TEST_F(OwnMenuWindowsAppTest, BookDiaryAndMapOpenFromTheOwnMenu)
{
    ConnectTo(kOwnMenuScript, 0);
    app->GetGameCore().GetMyCharacter()->SetNation(1);

    // The book: the scripted genre, opened by its button, lists genre 2's
    // two discoveries fetched through the store.
    Controller().ExecuteCommand(20);
    ASSERT_TRUE(PollUntil([&] { return Controller().FindWindow(CDiscoveryGenreWindowBase::WINDOW_ID) != nullptr; }));
    auto* book = dynamic_cast<CDiscoveryGenreWindow*>(Controller().FindWindow(CDiscoveryGenreWindowBase::WINDOW_ID));
    ASSERT_NE(book, nullptr);
    ASSERT_EQ(book->GetGenreList().GetCount(), 1);
    Click(book->GetDlgItem(CDiscoveryGenreWindowBase::ID_OPEN));
    ASSERT_TRUE(PollUntil([&] { return book->GetDiscoveryWindow() && book->GetDiscoveryWindow()->IsBuilt(); }));
    EXPECT_EQ(book->GetDiscoveryWindow()->GetList().GetCount(), 2);
    EXPECT_EQ(std::u16string(book->GetDiscoveryWindow()->GetList().GetText(0)), u"Sunken Temple");
    EXPECT_NE(LastOf(17, 3, 62), nullptr);
    EXPECT_NE(LastOf(17, 5, 62), nullptr);
    Controller().CancelCommand();
    Frame();

    // The diary: 21/17 on opening; nation 1's chapters 0 to 2 reached.
    Controller().ExecuteCommand(25);
    ASSERT_TRUE(PollUntil([&] {
        auto* diary = dynamic_cast<CDiaryWindow*>(Controller().FindWindow(CDiaryWindow::WINDOW_ID));
        return diary && diary->IsLoaded();
    }));
    auto* diary = dynamic_cast<CDiaryWindow*>(Controller().FindWindow(CDiaryWindow::WINDOW_ID));
    EXPECT_EQ(AllOf(21, 17).size(), 1u);
    EXPECT_EQ(diary->GetChapters().GetCount(), 3);
    Controller().CancelCommand();
    Frame();

    // The map: opened on a known area; a click on an arrow that leads
    // somewhere moves there.
    Controller().ExecuteCommand(19);
    ASSERT_TRUE(PollUntil([&] { return Controller().FindWindow(CMapInfoWindow::WINDOW_ID) != nullptr; }));
    auto* map = dynamic_cast<CMapInfoWindow*>(Controller().FindWindow(CMapInfoWindow::WINDOW_ID));
    ASSERT_NE(map, nullptr);
    // The four known areas and the tree's sample area, which has no map
    // table.
    EXPECT_EQ(map->GetVisibleAreas().size(), 5u);
    const int from = map->GetCurrentArea();
    ASSERT_GE(from, 1);
    int direction = 0;
    while (direction < CMapInfoWindow::ARROWS && !map->NeighbourOf(direction)) ++direction;
    ASSERT_LT(direction, int(CMapInfoWindow::ARROWS));
    const int to = map->NeighbourOf(direction);
    const RECT arrow = map->GetArrow(direction)->GetRect();
    POINT at{(arrow.left + arrow.right) / 2, (arrow.top + arrow.bottom) / 2};
    map->ClientToScreen(&at);
    ClickAt(at.x, at.y);
    EXPECT_EQ(map->GetCurrentArea(), to);
    EXPECT_NE(to, from);
}

}  // namespace
