// The discovery records and lists in the running client: a genre's name
// comes from the loaded discovery kind table; the application owns the lists,
// a discovery talk on the land scene fetches a genre's ids and then its
// discoveries' information from the test game server through the
// application's registered handlers and the data-list dispatch, and the
// game core's reset empties them.
#include <cstdio>
#include <string>

#include "game/commands/commandcontroller.h"
#include "game/model/discovery.h"
#include "game/commands/discoverydata.h"
#include "game_server_fixture.h"
#include "text_tables.h"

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

}  // namespace
