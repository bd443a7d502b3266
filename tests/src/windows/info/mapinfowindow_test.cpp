// The map information window opened through the controller's opener on a
// generated world map: the visible areas (no map table, or a known
// sub-area), the map screen's background, unexplored sub-areas and town
// marks (and their pixels on the OpenGL backend), the arrows to visible
// neighbours and their clicks, the hide-unexplored box that outlives the
// window, and the area list.
#include "windows/info/mapinfowindow.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "../../ui/command_window_fixture.h"
#include "draw2d/sprite.h"
#include "hud/tips/worldtips.h"
#include "ui/dxbutton.h"
#include "windows/info/infowindows.h"

namespace {

constexpr int kMapInfoWindow = CMapInfoWindow::WINDOW_ID;
constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr D3DCOLOR kGrey = 0xFF909090;

datagen::PlainRecord MapRecord(std::uint32_t id, double kind, double part, double x, double y, double w, double h)
{
    datagen::PlainRecord r;
    r.id = id;
    r.values = {kind, part, x, y, w, h};
    return r;
}

class MapInfoWindowTest : public uitest::CommandWindowTest {
protected:
    void SetUp() override
    {
        CommandWindowTest::SetUp();
        if (HasFatalFailure()) return;
        LoadWorld();
        Factory([&](CCommandWindowFactory& f) { RegisterInfoWindows(f, &core_); });
        // The arrows are graphics of the scene's set.
        dir_.Write("0010/local/gm000002.bin", datagen::MakeGeneratedGraphicSet(2));
        ASSERT_TRUE(graphics_.SetSceneSet(2));
    }
    void TearDown() override
    {
        graphics_.ReleaseSceneSets();
        CommandWindowTest::TearDown();
    }
    // Areas 1..7; area 1 has area 2 to the north, area 3 to the west and
    // area 4 to the east. Each area's table has a sub-area of its own id;
    // area 1 has a second one (11) at (100, 0) and towns 12 to 14; area 3's
    // only sub-area is 30.
    void LoadWorld()
    {
        auto tables = datagen::TreeStaticTables();
        const auto& schemas = datagen::StaticTableSchemas();
        std::vector<datagen::PlainRecord> world;
        for (std::uint32_t area = 1; area <= 7; ++area) {
            datagen::PlainRecord r;
            r.id = area;
            r.name = u"Area " + std::u16string(1, char16_t(u'0' + area));
            r.values = std::vector<double>(8, 0);
            if (area == 1) r.values = {2, 0, 3, 4, 0, 0, 0, 0};
            if (area == 2) r.values = {0, 1, 0, 0, 0, 0, 0, 0};
            world.push_back(r);
        }
        for (std::size_t i = 0; i < schemas.size(); ++i) {
            const std::string name = schemas[i].name;
            if (name == "WorldMap") tables[i] = world;
            if (name == "Town")
                for (const auto& [id, kind] : {std::pair{12u, 0.0}, std::pair{13u, 0.0}, std::pair{14u, 14.0}}) {
                    datagen::PlainRecord town;
                    town.id = id;
                    town.name = u"Town " + std::u16string(1, char16_t(u'0' + id % 10));
                    town.values = {1, kind, 0};
                    tables[i].push_back(town);
                }
        }
        std::vector<std::vector<datagen::PlainRecord>> maps;
        for (std::uint32_t area = 1; area <= 7; ++area)
            maps.push_back({MapRecord(1, 0, area == 3 ? 30 : area, 0, 0, 100, 100)});
        maps[0].push_back(MapRecord(2, 0, 11, 100, 0, 100, 100));
        maps[0].push_back(MapRecord(3, 1, 12, 40, 40, 16, 16));
        maps[0].push_back(MapRecord(4, 1, 13, 140, 40, 16, 16));
        maps[0].push_back(MapRecord(5, 1, 14, 240, 140, 16, 16));
        const auto path =
            dir_.Write("world.bin", datagen::MakeLocalizedFile(datagen::MakeStaticTablesContent(tables, maps)));
        ASSERT_TRUE(core_.m_tables.LoadFile(path.string()));
    }
    // The known areas and towns 12 (open), 13 (state 1, closed) and 14
    // (state 1, open).
    static CMapInfo Info(std::initializer_list<int> areas)
    {
        CMapInfo info;
        for (int area : areas) info.m_areas.SetAt(area, area);
        CMapInfo::STown towns[] = {{12, 0, 1, 0}, {13, 1, 0, 0}, {14, 1, 1, 0}};
        for (CMapInfo::STown& t : towns) info.m_towns.SetAt(int(t.nTownId), t);
        return info;
    }
    CMapInfoWindow* OpenMap(const CMapInfo& info)
    {
        EXPECT_EQ(controller_.OpenMapInfoWindow(TRUE, info), 1);
        windows_.Update();
        return Window<CMapInfoWindow>(kMapInfoWindow);
    }
    static std::vector<uitest::SDrawn> Tiles(CMapInfoWindow* window, D3DCOLOR colour)
    {
        std::vector<uitest::SDrawn> out;
        for (auto& d : uitest::ReadDrawList(window->GetScreen().GetDrawLink(CRyBaseWindow::LIST_CLIENT)))
            if (d.graphic < 0 && d.stillGroup < 0 && d.text.empty() && d.colour == colour) out.push_back(d);
        return out;
    }
    // The mouse on a point of the map screen (or of the window), then a
    // frame of the windows' timers.
    void PointAt(CRyBaseWindow& window, POINT client)
    {
        window.ClientToScreen(&client);
        SetCursorPos(client.x, client.y);
        windows_.Update();
    }
    static POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
    // A click on an arrow.
    void Click(CMapInfoWindow* window, int arrow)
    {
        const RECT r = window->GetArrow(arrow)->GetRect();
        window->OnLButtonDown(0, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        Settle();
    }

    SMapInfoSettings settings_;
};

TEST_F(MapInfoWindowTest, ScreenArrowsAndTheHideBox)
{
    CMapInfoWindow* window = OpenMap(Info({1, 2, 4, 5, 6, 7}));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetCurrentArea(), 1);
    EXPECT_EQ(window->GetVisibleAreas().size(), 6u);

    // Background, the unexplored sub-area 11 in black, the area's stills.
    ASSERT_EQ(Tiles(window, CMapScreenChild::kBackground).size(), 1u);
    const auto black = Tiles(window, CMapScreenChild::kUnexplored);
    ASSERT_EQ(black.size(), 1u);
    EXPECT_EQ(black[0].rect.left, 100);
    EXPECT_EQ(black[0].rect.right, 200);
    std::vector<int> stills;
    std::map<DWORD, std::pair<int, D3DCOLOR>> towns;
    for (const auto& d : uitest::ReadDrawList(window->GetScreen().GetDrawLink(CRyBaseWindow::LIST_CLIENT))) {
        if (d.stillGroup == 1) stills.push_back(d.stillNumber);
        if (d.id == CMapScreenChild::ID_TOWN) towns[DWORD(d.rect.left)] = {d.graphic, d.colour};
    }
    EXPECT_EQ(stills, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(towns[40], std::make_pair(235, kWhite));
    EXPECT_EQ(towns[140], std::make_pair(236, CMapScreenChild::kInaccessible));
    EXPECT_EQ(towns[240], std::make_pair(238, kWhite));
    // On the OpenGL backend: the background beside the area's stills, black
    // over the unexplored sub-area.
    RECT screen{};
    window->GetScreen().GetClientScreenRect(&screen);
    const d3d9test::Pixels frame = DrawWindowFrames(2, "windows_map_screen");
    EXPECT_EQ(frame.at(UINT(screen.left + 50), UINT(screen.top + 150)) & 0xFFFFFF, 0xB2BEADu);
    EXPECT_EQ(frame.at(UINT(screen.left + 180), UINT(screen.top + 80)) & 0xFFFFFF, 0u);

    // North leads to 2, west to the invisible 3, south nowhere.
    EXPECT_EQ(window->GetArrow(0)->GetColour(), kWhite);
    EXPECT_EQ(window->GetArrow(3)->GetColour(), kWhite);
    EXPECT_EQ(window->GetArrow(2)->GetColour(), kGrey);
    EXPECT_EQ(window->GetArrow(1)->GetColour(), kGrey);
    TakeSounds();
    Click(window, 2);
    Click(window, 1);
    EXPECT_EQ(window->GetCurrentArea(), 1);
    EXPECT_TRUE(TakeSounds().empty());
    Click(window, 0);
    EXPECT_EQ(window->GetCurrentArea(), 2);
    EXPECT_EQ(TakeSounds(), std::vector<int>{1536});
    EXPECT_EQ(window->GetArrow(1)->GetColour(), kWhite);
    EXPECT_EQ(window->GetArrow(0)->GetColour(), kGrey);
    Click(window, 1);
    ASSERT_EQ(window->GetCurrentArea(), 1);

    // The area list: five others, 112 pixels high; the window waits.
    window->PostCommand(CMapInfoWindow::ID_AREA_LIST, 0, 0);
    Settle();
    ASSERT_TRUE(window->GetAreaList().HasParentOrChild());
    EXPECT_EQ(window->GetAreaList().GetCount(), 5);
    const RECT list = window->GetAreaList().GetRect();
    EXPECT_EQ(list.bottom - list.top, 112);
    EXPECT_FALSE(window->IsWindowEnabled());
    window->PostCommand(CMapInfoWindow::ID_LIST, CRyComboBox::CODE_CLOSE, 0);
    Settle();
    EXPECT_FALSE(window->GetAreaList().HasParentOrChild());
    EXPECT_TRUE(window->IsWindowEnabled());

    // Unchecking the box shows the unexplored part at once, and stays.
    auto* box = dynamic_cast<CDxButton*>(window->GetDlgItem(CMapInfoWindow::ID_HIDE));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetCheck(), 1);
    box->SetCheck(0);
    window->PostCommand(CMapInfoWindow::ID_HIDE, 0, 0);
    Settle();
    EXPECT_TRUE(Tiles(window, CMapScreenChild::kUnexplored).empty());
    EXPECT_FALSE(settings_.hideUnexplored);
    controller_.EndCommand();
    Settle();
    window = OpenMap(Info({1, 2}));
    ASSERT_NE(window, nullptr);
    box = dynamic_cast<CDxButton*>(window->GetDlgItem(CMapInfoWindow::ID_HIDE));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetCheck(), 0);
    EXPECT_TRUE(Tiles(window, CMapScreenChild::kUnexplored).empty());
}

TEST_F(MapInfoWindowTest, SingleVisibleAreaGreysEveryArrow)
{
    CMapInfoWindow* window = OpenMap(Info({1}));
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->GetVisibleAreas().size(), 1u);
    CDxWindow* listButton = window->GetDlgItem(CMapInfoWindow::ID_AREA_LIST);
    ASSERT_NE(listButton, nullptr);
    EXPECT_FALSE(listButton->IsWindowEnabled());
    for (int i = 0; i < CMapInfoWindow::ARROWS; ++i) EXPECT_EQ(window->GetArrow(i)->GetColour(), kGrey) << i;
    Click(window, 0);
    EXPECT_EQ(window->GetCurrentArea(), 1);
}

TEST_F(MapInfoWindowTest, ATownMarkShowsItsTownTipAndBlinksWhileTheMouseIsOnIt)
{
    CMapInfoWindow* window = OpenMap(Info({1, 2, 4, 5, 6, 7}));
    ASSERT_NE(window, nullptr);
    window->SetActiveWindow();
    // The mouse finds what a frame has drawn.
    DrawWindowFrames(1, "windows_map_towns");
    CMapScreenChild& screen = window->GetScreen();
    CRyDrawLink* list = screen.GetDrawLink(CRyBaseWindow::LIST_CLIENT);
    const auto drawn = [&](DWORD id) {
        std::vector<uitest::SDrawn> out;
        for (const auto& d : uitest::ReadDrawList(list))
            if (d.id == id) out.push_back(d);
        return out;
    };
    std::map<LONG, RECT> marks;
    for (const auto& d : drawn(CMapScreenChild::ID_TOWN)) marks[d.rect.left] = d.rect;
    ASSERT_EQ(marks.size(), 3u);

    struct SCase {
        LONG left;  // the mark of towns 12 (open), 13 (state 1, closed), 14 (state 1, open)
        const char16_t* name;
        LONG state, flag;
        int message;
        int graphic;
    };
    const SCase cases[] = {
        {40, u"Town 2", 0, 1, 747, 235}, {140, u"Town 3", 1, 0, 748, 236}, {240, u"Town 4", 1, 1, 748, 238}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.left);
        PointAt(screen, Centre(marks[c.left]));
        const auto* tip = dynamic_cast<const CDetailInfoOf<STownTipData>*>(tips_.GetTip());
        ASSERT_NE(tip, nullptr);
        EXPECT_EQ(tip->GetData().state, c.state);
        EXPECT_EQ(tip->GetData().nationId, c.flag);
        bool named = false;
        int message = -1;
        for (const auto& d : uitest::ReadDrawList(tip->GetContent())) {
            named = named || d.text == c.name;
            if (d.message >= 0) message = d.message;
        }
        EXPECT_TRUE(named);
        EXPECT_EQ(message, c.message);
        // At the mark's screen rectangle.
        POINT topLeft{marks[c.left].left, marks[c.left].top};
        screen.ClientToScreen(&topLeft);
        EXPECT_EQ(tip->GetAnchor().left, topLeft.x);
        EXPECT_EQ(tip->GetAnchor().top, topLeft.y);
        // The mark once more on top, white at half the blink at most.
        const auto glow = drawn(CMapScreenChild::ID_HIGHLIGHT);
        ASSERT_EQ(glow.size(), 1u);
        EXPECT_EQ(glow[0].graphic, c.graphic);
        EXPECT_EQ(glow[0].rect.left, marks[c.left].left);
        EXPECT_EQ(glow[0].rect.top, marks[c.left].top);
        EXPECT_EQ(glow[0].colour & 0xFFFFFFu, 0xFFFFFFu);
        EXPECT_LE(glow[0].colour >> 24, 0x80u);
        // Resting on the mark keeps the tip it opened and one glow.
        PointAt(screen, Centre(marks[c.left]));
        EXPECT_EQ(tips_.GetTip(), tip);
        EXPECT_EQ(drawn(CMapScreenChild::ID_HIGHLIGHT).size(), 1u);
    }
    // Off the marks the tip closes and the glow goes.
    PointAt(screen, POINT{300, 200});
    EXPECT_EQ(tips_.GetTip(), nullptr);
    EXPECT_TRUE(drawn(CMapScreenChild::ID_HIGHLIGHT).empty());
    EXPECT_FALSE(screen.GetHoveredTown().has_value());
    // Another window in front: nothing is hovered.
    PointAt(screen, Centre(marks[40]));
    ASSERT_NE(tips_.GetTip(), nullptr);
    Make(RECT{600, 500, 700, 560});
    windows_.Update();
    EXPECT_EQ(tips_.GetTip(), nullptr);
    EXPECT_TRUE(drawn(CMapScreenChild::ID_HIGHLIGHT).empty());
}

TEST_F(MapInfoWindowTest, AnArrowLitByTheMouseGoesWhiteWhenTheWindowLosesTheActivation)
{
    CMapInfoWindow* window = OpenMap(Info({1, 2, 4}));
    ASSERT_NE(window, nullptr);
    window->SetActiveWindow();
    // The mouse finds what a frame has drawn.
    DrawWindowFrames(1, "windows_map_arrows");
    // North leads to the visible area 2 and lights; west (to the invisible
    // area 3) does not.
    PointAt(*window, Centre(window->GetArrow(2)->GetRect()));
    EXPECT_EQ(window->GetHoveredArrow(), -1);
    EXPECT_EQ(window->GetArrow(2)->GetColour(), kGrey);
    PointAt(*window, Centre(window->GetArrow(0)->GetRect()));
    EXPECT_EQ(window->GetHoveredArrow(), 0);
    EXPECT_EQ(window->GetArrow(0)->GetColour(), CMapInfoWindow::kLit);
    // Another window takes the activation: white at once, before any timer.
    Make(RECT{600, 500, 700, 560});
    EXPECT_EQ(window->GetHoveredArrow(), -1);
    EXPECT_EQ(window->GetArrow(0)->GetColour(), kWhite);
}

}  // namespace
