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
#include "ui/dxbutton.h"
#include "windows/info/infowindows.h"

namespace {

constexpr int kWindow = CMapInfoWindow::WINDOW_ID;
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
                    town.name = u"Town";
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
        return Window<CMapInfoWindow>(kWindow);
    }
    static std::vector<uitest::SDrawn> Tiles(CMapInfoWindow* window, D3DCOLOR colour)
    {
        std::vector<uitest::SDrawn> out;
        for (auto& d : uitest::ReadDrawList(window->GetScreen().GetDrawLink(CRyBaseWindow::LIST_CLIENT)))
            if (d.graphic < 0 && d.stillGroup < 0 && d.text.empty() && d.colour == colour) out.push_back(d);
        return out;
    }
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

}  // namespace
