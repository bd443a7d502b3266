// The ground's data half over generated sections: the floor grid's heights
// and segment walk, the floor model, walls and their ties, the ground info
// of land and building grounds, the action areas, the sway's wind, and
// damaged sections failing the load cleanly.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "data/datafile.h"
#include "field_env.h"
#include "ground_data.h"
#include "world/terrain/ground.h"

namespace {

using datagen::Bytes;

constexpr std::uint32_t kAbsent = 0xFFFFFFFFu;

void Put(Bytes& b, std::size_t at, std::uint32_t v) { std::memcpy(b.data() + at, &v, 4); }
std::uint32_t Get(const Bytes& b, std::size_t at)
{
    std::uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// A data file: the 120-byte header, a 68-byte section at offset 24 unless
// building, a 112-byte wind section at 28 (wind at its bytes 84 and 88)
// unless absent, then the ground's sections.
Bytes MakeDataFile(const datagen::GroundDataDef& ground, bool building = false, bool wind = true)
{
    Bytes file(120, 0);
    Put(file, 4, 1);
    Put(file, 24, building ? kAbsent : std::uint32_t(file.size()));
    if (!building) file.resize(file.size() + 68, 0);
    Put(file, 28, wind ? std::uint32_t(file.size()) : kAbsent);
    if (wind) {
        const std::size_t at = file.size();
        file.resize(at + 112, 0);
        const float w[2] = {3.0f, -4.0f};
        std::memcpy(file.data() + at + 84, w, 8);
    }
    datagen::AppendGroundData(file, ground);
    return file;
}

bool Load(CRyGround& ground, const Bytes& file)
{
    CMemoryFile stream(file.data(), DWORD(file.size()));
    return ground.LoadDataFile(file.data(), stream);
}

D3DXVECTOR3 Normal(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c)
{
    const D3DXVECTOR3 u = b - a, v = c - a;
    D3DXVECTOR3 n(u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x);
    const float l = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    n = n * (1.0f / l);
    return n.y < 0 ? n * -1.0f : n;
}

// 2 x 2 cells of 10: heights by (i, j); cell (0,0) and (1,1) split along
// (i,j)-(i+1,j+1), the other two the other way; cell (1,1) also has bit 1.
datagen::FloorGridDef SmallGrid()
{
    datagen::FloorGridDef g;
    g.W = g.H = 2;
    g.cx = g.cz = 10.0f;
    g.heights = {0, 10, 20, 8, 30, 20, 0, 0, 0};
    g.flags = {1, 0, 0, 3};
    return g;
}

struct GridTest : ::testing::Test {
    Bytes bytes = datagen::MakeFloorGridSection(SmallGrid());
    CGroundCollision grid;
    void SetUp() override
    {
        CMemoryFile file(bytes.data(), DWORD(bytes.size()));
        ASSERT_TRUE(grid.LoadGrid(file));
    }
};

TEST_F(GridTest, HeightsClampOntoTheGridAndDiagonalsTakeTheSecondTriangle)
{
    struct Case {
        float x, z, height;
    } cases[] = {
        {20.0f, 5.0f, 20.01f},                       // the far edge, 0.01 inside: y = 40 - x there
        {25.0f, 5.0f, 20.01f}, {-3.0f, 5.0f, 4.0f},  // negative x at 0: halfway up from 0 to 8
        {0.0f, 5.0f, 4.0f},    {5.0f, 5.0f, 15.0f},  // the diagonal of cell (0,0)
        {15.0f, 5.0f, 25.0f},                        // the diagonal of cell (1,0)
    };
    for (const Case& c : cases) EXPECT_NEAR(grid.GetHeight(c.x, c.z, nullptr), c.height, 1e-3f) << c.x << "," << c.z;

    // On a diagonal the normal is the second triangle's.
    D3DXVECTOR4 n;
    grid.GetHeight(5.0f, 5.0f, &n);
    const D3DXVECTOR3 expected = Normal({0, 0, 0}, {0, 8, 10}, {10, 30, 10});
    EXPECT_NEAR(n.x, expected.x, 1e-5f);
    EXPECT_NEAR(n.y, expected.y, 1e-5f);
    EXPECT_NEAR(n.z, expected.z, 1e-5f);
    EXPECT_EQ(n.w, 0.0f);
    grid.GetHeight(15.0f, 5.0f, &n);
    const D3DXVECTOR3 second = Normal({20, 20, 0}, {10, 30, 10}, {20, 20, 10});
    EXPECT_NEAR(n.x, second.x, 1e-5f);
    EXPECT_NEAR(n.y, second.y, 1e-5f);
    EXPECT_EQ(grid.GetCellFlag(15.0f, 15.0f), 2);
    EXPECT_EQ(grid.GetCellFlag(5.0f, 5.0f), 0);
    EXPECT_EQ(grid.GetCellFlag(-5.0f, 5.0f), 0);
}

TEST_F(GridTest, SegmentsWalkTheCellsUnderThem)
{
    SGroundHit hit;
    // From above cell (0,0) to below cell (1,0): the surface y = x + 10 (at
    // z = 5) is crossed at x = 13.5, inside the end cell.
    SGroundSegment s;
    s.start = {5, 100, 5, 1};
    s.end = {15, 10, 5, 1};
    ASSERT_TRUE(grid.TraceSegment(s, &hit));
    EXPECT_EQ(hit.kind, 0);
    EXPECT_NEAR(hit.point.x, 13.5f, 1e-3f);
    EXPECT_NEAR(hit.point.y, 23.5f, 1e-3f);
    EXPECT_NEAR(hit.point.z, 5.0f, 1e-3f);

    // Starting 900 outside cells away the walk reaches the grid; 1010 away
    // it gives up first.
    s.start = {-9000, 100000, 5, 1};
    s.end = {15, -50, 5, 1};
    EXPECT_TRUE(grid.TraceSegment(s, &hit));
    s.start = {-10100, 100000, 5, 1};
    SGroundHit none;
    EXPECT_FALSE(grid.TraceSegment(s, &none));
    EXPECT_EQ(none.kind, -1);
    // Staying above, or staying outside.
    s.start = {1, 100, 1, 1};
    s.end = {19, 90, 19, 1};
    EXPECT_FALSE(grid.TraceSegment(s, &none));
    s.start = {-500, 10, -500, 1};
    s.end = {-400, -10, -400, 1};
    EXPECT_FALSE(grid.TraceSegment(s, &none));
}

TEST(FloorGrid, DamagedGridsAreRefused)
{
    struct Case {
        const char* name;
        datagen::FloorGridDef grid;
        std::size_t cut;
    };
    datagen::FloorGridDef zeroCell = SmallGrid();
    zeroCell.cx = 0.0f;
    datagen::FloorGridDef huge = SmallGrid();
    huge.W = 0x7FFFFFFF;
    const Case cases[] = {{"cell size 0", zeroCell, 0}, {"huge", huge, 0}, {"short", SmallGrid(), 3}};
    for (const Case& c : cases) {
        Bytes bytes = datagen::MakeFloorGridSection(c.grid);
        bytes.resize(bytes.size() - c.cut);
        CMemoryFile file(bytes.data(), DWORD(bytes.size()));
        CGroundCollision grid;
        EXPECT_FALSE(grid.LoadGrid(file)) << c.name;
        EXPECT_FALSE(grid.HasGrid()) << c.name;
        EXPECT_EQ(grid.GetHeight(5, 5, nullptr), 0.0f) << c.name;
    }
}

// A flat land ground of 4 x 4 cells of 100 (values 1, kind 7), a bridge at
// height 50 over x and z 100 to 300 (kind 5, corner bits 0b101; the second
// half kind -1, bits 255), and a wall at x = 300 from y 0 to 100.
datagen::GroundDataDef Yard()
{
    datagen::GroundDataDef g;
    g.grid.W = g.grid.H = 4;
    g.grid.cx = g.grid.cz = 100.0f;
    g.grid.heights.assign(25, 0.0f);
    g.grid.flags.assign(16, 0);
    g.gridA = std::vector<std::uint8_t>(25, 0);
    g.gridB = std::vector<std::uint8_t>{7};
    const float y = 50.0f;
    g.floorModel = {{{{{100, y, 100}, {100, y, 300}, {300, y, 100}}}, 5, 0b101},
                    {{{{300, y, 100}, {100, y, 300}, {300, y, 300}}}, -1, 255},
                    // A small triangle lying on the grid.
                    {{{{0, 0, 0}, {0, 0, 50}, {50, 0, 0}}}, -1, 255}};
    g.walls = {{{{{300, 0, 0}, {300, 0, 400}, {300, 100, 0}}}}};
    return g;
}

TEST(GroundQueries, TheNearestSourceWinsAndTiesKeepTheEarlierOne)
{
    CRyGround ground;
    ASSERT_TRUE(Load(ground, MakeDataFile(Yard())));
    struct Case {
        D3DXVECTOR4 start, end;
        int mode;
        bool result;
        int kind;
        D3DXVECTOR3 point;
        float normalLength;  // tells the grid (100 x 100 cells) from a model triangle
    } cases[] = {
        // The wall at x = 300 before the floor at x = 350.
        {{250, 30, 350, 1}, {450, -30, 350, 1}, 3, false, 2, {300, 15, 350}, -1},
        {{250, 30, 350, 1}, {450, -30, 350, 1}, 2, true, 2, {300, 15, 350}, -1},
        {{250, 30, 350, 1}, {450, -30, 350, 1}, 0, true, 0, {350, 0, 350}, 10000},
        // The floor at x = 150 before the wall.
        {{50, 20, 350, 1}, {350, -40, 350, 1}, 3, true, 0, {150, 0, 350}, 10000},
        // Floor and wall meet at (300, 0, 350): the floor is kept.
        {{250, 50, 350, 1}, {350, -50, 350, 1}, 2, true, 0, {300, 0, 350}, 10000},
        // The grid and the small triangle meet at (20, 0, 20): the grid is
        // kept.
        {{20, 10, 20, 1}, {20, -10, 20, 1}, 0, true, 0, {20, 0, 20}, 10000},
        // The bridge above the grid is met first from above.
        {{150, 100, 150, 1}, {150, -100, 150, 1}, 0, true, 0, {150, 50, 150}, 40000},
    };
    for (const Case& c : cases) {
        SGroundSegment s;
        s.start = c.start;
        s.end = c.end;
        s.mode = c.mode;
        SGroundHit hit;
        EXPECT_EQ(ground.TraceSegment(s, &hit), c.result) << c.start.x << " mode " << c.mode;
        EXPECT_EQ(hit.kind, c.kind) << c.start.x << " mode " << c.mode;
        EXPECT_NEAR(hit.point.x, c.point.x, 1e-2f);
        EXPECT_NEAR(hit.point.y, c.point.y, 1e-2f);
        EXPECT_NEAR(hit.point.z, c.point.z, 1e-2f);
        if (c.normalLength > 0) {
            EXPECT_NEAR(
                std::sqrt(hit.normal.x * hit.normal.x + hit.normal.y * hit.normal.y + hit.normal.z * hit.normal.z),
                c.normalLength, 1.0f);
        }
    }
}

TEST(GroundQueries, FloorInfoTakesTheBridgeOverTheGrid)
{
    CRyGround ground;
    ASSERT_TRUE(Load(ground, MakeDataFile(Yard())));
    struct Case {
        float x, z;
        float height;
        int kind;
        float value;
    } cases[] = {
        {50, 350, 0, 7, 1.0f},     // grid only
        {150, 120, 50, 5, 0.75f},  // bits 0b101: 1 - f, f = 0.25 along x
        {250, 110, 50, 5, 0.25f},  // f = 0.75
        {250, 250, 50, 7, 1.0f},   // kind -1 and bits 255 keep the grid's
    };
    for (const Case& c : cases) {
        SGroundFloorInfo info;
        ground.GetFloorInfo(c.x, c.z, &info);
        EXPECT_NEAR(info.height, c.height, 1e-3f) << c.x << "," << c.z;
        EXPECT_EQ(info.kind, c.kind) << c.x << "," << c.z;
        EXPECT_NEAR(info.value, c.value, 1e-4f) << c.x << "," << c.z;
        EXPECT_NEAR(info.normal.y, 1.0f, 1e-6f);
        EXPECT_EQ(info.normal.w, 0.0f);
        EXPECT_EQ(info.x, c.x);
        EXPECT_EQ(info.z, c.z);
    }
    float model = 0.0f;
    ASSERT_TRUE(ground.ModelHeightAt(150, 150, &model));
    EXPECT_EQ(model, 50.0f);
    EXPECT_FALSE(ground.ModelHeightAt(350, 350, &model));
    EXPECT_TRUE(ground.TouchesParallelogram({290, 10, 10}, {310, 10, 10}, {290, 20, 10}));
    EXPECT_FALSE(ground.TouchesParallelogram({350, 10, 10}, {360, 10, 10}, {350, 20, 10}));
}

// Ground info of a land ground: 2 x 1 cells of 10, grid A bytes by vertex.
TEST(GroundInfo, LandValuesFollowTheVerticesAndAgreeAlongCellEdges)
{
    datagen::GroundDataDef g;
    g.grid.W = 2;
    g.grid.H = 1;
    g.grid.cx = g.grid.cz = 10.0f;
    g.grid.heights.assign(6, 0.0f);
    g.grid.flags = {1, 0};
    // Bytes 0 mean value 1: corners (0,0) 1, (1,0) 0, (2,0) 1, (0,1) 0,
    // (1,1) 1, (2,1) 0.
    g.gridA = std::vector<std::uint8_t>{0, 9, 0, 9, 0, 9};
    CRyGround ground;
    ASSERT_TRUE(Load(ground, MakeDataFile(g)));
    const CRyGroundInfo* info = ground.GetGroundInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_FLOAT_EQ(info->GetValue(0, 0), 1.0f);
    EXPECT_FLOAT_EQ(info->GetValue(10, 0), 0.0f);
    // Along the shared edge x = 10 the value runs from 0 at z 0 to 1 at z 10,
    // from either cell.
    for (float z : {2.5f, 5.0f, 7.5f}) {
        EXPECT_NEAR(info->GetValue(10.0f, z), z / 10.0f, 1e-4f) << z;
        EXPECT_NEAR(info->GetValue(9.9999f, z), z / 10.0f, 1e-3f) << z;
    }
    // Outside: value 1, kind 0 (no grid B).
    EXPECT_EQ(info->GetValue(-1.0f, 5.0f), 1.0f);
    EXPECT_EQ(info->GetValue(25.0f, 5.0f), 1.0f);
    EXPECT_EQ(info->GetKind(5.0f, 5.0f), 0);
}

TEST(GroundInfo, BuildingSquaresTruncateTowardZero)
{
    datagen::GroundDataDef g;
    g.grid.W = g.grid.H = 4;
    g.grid.cx = g.grid.cz = 10.0f;
    g.grid.heights.assign(25, 0.0f);
    g.grid.flags.assign(16, 0);
    // 2 x 2 squares of 20: values (byte 0 value 0) and kinds.
    g.gridA = std::vector<std::uint8_t>{0, 3, 5, 0};
    g.gridB = std::vector<std::uint8_t>{1, 2, 3, 4};
    CRyGround ground;
    ASSERT_TRUE(Load(ground, MakeDataFile(g, true)));
    const CRyGroundInfo* info = ground.GetGroundInfo();
    ASSERT_NE(info, nullptr);
    struct Case {
        float x, z, value;
        int kind;
    } cases[] = {
        {5, 5, 0.0f, 1},    {25, 5, 1.0f, 2}, {5, 25, 1.0f, 3}, {25, 25, 0.0f, 4}, {-5, 5, 0.0f, 1},  // column 0
        {-25, 5, 0.0f, 10},                                                                           // outside
        {45, 5, 0.0f, 10},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(info->GetValue(c.x, c.z), c.value) << c.x << "," << c.z;
        EXPECT_EQ(info->GetKind(c.x, c.z), c.kind) << c.x << "," << c.z;
    }
}

TEST(GroundDataFile, WindNeedsBothSectionsAndOffset24ChoosesTheGroundInfo)
{
    datagen::GroundDataDef g = Yard();
    g.swayScale = 0.5f;
    CRyGround windy;
    ASSERT_TRUE(Load(windy, MakeDataFile(g)));
    EXPECT_EQ(windy.GetSwayState().wind.baseX, 3.0f);
    EXPECT_EQ(windy.GetSwayState().wind.baseZ, -4.0f);
    EXPECT_EQ(windy.GetSwayState().scale, 0.5f);
    // A land ground answers kind 0 outside its grids.
    EXPECT_EQ(windy.GetGroundInfo()->GetKind(-1000, -1000), 0);

    g.swayScale.reset();
    g.gridA.reset();
    g.gridB.reset();
    CRyGround still;
    ASSERT_TRUE(Load(still, MakeDataFile(g, true)));
    EXPECT_EQ(still.GetSwayState().wind.baseX, 0.0f);
    EXPECT_EQ(still.GetSwayState().wind.baseZ, 0.0f);
    EXPECT_EQ(still.GetSwayState().scale, 0.0f);
    // A building ground answers kind 10 outside its grids.
    EXPECT_EQ(still.GetGroundInfo()->GetKind(-1000, -1000), 10);
}

TEST(GroundDataFile, ActionAreasAreSpotsAndBandsWithSharpEnds)
{
    datagen::GroundDataDef g = Yard();
    g.areas = {{0, {0, 0, 0, 1}, {0, 0, 0, 1}},
               {1, {1000, 0, 0, 1}, {1200, 0, 0, 1}},
               {2, {2000, 0, 0, 1}, {2200, 0, 0, 1}},
               {1, {3000, 0, 0, 1}, {3000, 0, 0, 1}}};
    CRyGround ground;
    ASSERT_TRUE(Load(ground, MakeDataFile(g)));
    struct Case {
        float x, z;
        int kind;  // -1 none
    } cases[] = {
        {79.9f, 0, 0},
        {80, 0, -1},
        {0, -79.9f, 0},
        // n = (0, 1): 80 to both sides, no caps.
        {1100, 79.9f, 1},
        {1100, 80, -1},
        {1100, -79.9f, 1},
        {1100, -80, -1},
        {1000, 10, -1},
        {1000.5f, 10, 1},
        {1200, 10, -1},
        {1199.5f, 10, 1},
        // 25 toward -n, 80 toward n.
        {2100, -24.9f, 2},
        {2100, -25.1f, -1},
        {2100, 79.9f, 2},
        {2100, 80.1f, -1},
        // Zero length holds nothing.
        {3000, 0, -1},
        {3000, 1, -1},
    };
    for (const Case& c : cases) {
        SGroundActionArea area;
        area.kind = 99;
        const bool found = ground.FindActionArea(c.x, c.z, &area);
        EXPECT_EQ(found, c.kind >= 0) << c.x << "," << c.z;
        if (found) {
            EXPECT_EQ(int(area.kind), c.kind) << c.x << "," << c.z;
        }
    }
}

TEST(GroundDataFile, DamagedSectionsFailTheLoadAndLeaveTheirPartEmpty)
{
    datagen::GroundDataDef g = Yard();
    g.navigation = datagen::CourtyardNavMesh();
    g.areas = {{0, {50, 0, 50, 1}, {0, 0, 0, 1}}};
    g.swayScale = 1.0f;
    const Bytes good = MakeDataFile(g);
    {
        CRyGround ground;
        ASSERT_TRUE(Load(ground, good));
        EXPECT_GE(ground.GetNavigationMesh().LocateTriangle({20, 10}), 0);
    }
    const auto with = [&](std::size_t at, std::uint32_t v) {
        Bytes b = good;
        Put(b, at, v);
        return b;
    };
    const std::uint32_t floorAt = Get(good, 40), meshAt = Get(good, 52), wallsAt = Get(good, 56);
    const std::uint32_t areasAt = Get(good, 80), gridAt = Get(good, 92), areaNodeAt = areasAt + 36;
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"floor nodes huge", with(48, 0x10000000)},
        {"floor child out of range", with(floorAt + 3 * 36 + 24, 9)},
        {"floor leaf past the vertices", with(floorAt + 3 * 36 + 32 + 24, 8)},
        {"floor node cycle", with(floorAt + 3 * 36 + 24 + 32 * 2, 0)},
        {"mesh truncated", with(meshAt, 0xFFFF)},
        {"walls outside", with(56, 0x7FFFFF00)},
        {"wall vertex count", with(60, 4)},
        {"areas node past", with(areaNodeAt + 16, 5)},
        {"areas count huge", with(84, 0x40000000)},
        {"grid cell size 0", with(gridAt + 8, 0)},
        {"grid A outside", with(96, std::uint32_t(good.size()) - 3)},
        {"grid B outside", with(100, 0xFFFFFF00)},
        {"wind outside", with(28, std::uint32_t(good.size()) - 50)},
        {"truncated", Bytes(good.begin(), good.begin() + std::ptrdiff_t(wallsAt + 10))},
    };
    for (const auto& c : cases) {
        CRyGround ground;
        EXPECT_FALSE(Load(ground, c.bytes)) << c.name;
        // Whatever loaded still answers.
        SGroundFloorInfo info;
        ground.GetFloorInfo(50, 50, &info);
        SGroundSegment s;
        s.start = {50, 100, 50, 1};
        s.end = {50, -100, 50, 1};
        s.mode = 2;
        SGroundHit hit;
        ground.TraceSegment(s, &hit);
        SGroundActionArea area;
        ground.FindActionArea(50, 50, &area);
    }
}

// The field environment corpus: the samples load, every seed with a
// damaged ground section fails, and none crashes.
TEST(GroundDataFile, TheSeedCorpusSamplesLoadAndItsDamagedGroundsFail)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("ground_seeds_" + std::to_string(::getpid()));
    std::string error;
    ASSERT_TRUE(datagen::WriteFieldEnvironmentSeeds(folder, error)) << error;
    int damaged = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        std::ifstream in(entry.path(), std::ios::binary);
        Bytes input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GE(input.size(), 1u + 120u) << name;
        const Bytes file(input.begin() + 1, input.end());
        CRyGround ground;
        const bool loaded = Load(ground, file);
        if (name == "town" || name == "building" || name == "harbour") {
            EXPECT_TRUE(loaded) << name;
        }
        if (name.rfind("ground_", 0) == 0) {
            EXPECT_FALSE(loaded) << name;
            ++damaged;
        }
    }
    std::filesystem::remove_all(folder);
    EXPECT_GE(damaged, 10);
}

TEST(GroundDataFile, TheTownSampleHasEveryPart)
{
    const datagen::GroundDataDef town = datagen::SampleTownGround();
    CRyGround ground;
    ASSERT_TRUE(Load(ground, MakeDataFile(town)));
    // The courtyard scaled by 40: round the corner at (4000, 4000) in three
    // points.
    std::vector<CPosition2D> route;
    ASSERT_TRUE(ground.GetNavigationMesh().FindPath({7200, 2400}, {2400, 7200}, route));
    ASSERT_EQ(route.size(), 3u);
    EXPECT_NEAR(route[1].first, 3999.0f, 1e-2f);
    EXPECT_NEAR(route[1].second, 3999.0f, 1e-2f);
    SGroundFloorInfo info;
    ground.GetFloorInfo(1500, 1500, &info);
    EXPECT_EQ(info.height, 300.0f);
    EXPECT_EQ(info.kind, 5);
    SGroundActionArea area;
    EXPECT_TRUE(ground.FindActionArea(2500, 1500, &area));
    EXPECT_EQ(area.kind, 0u);
    // Its mesh is the one the characters walk on while it lives.
    EXPECT_EQ(&GetNavigationMesh(), &ground.GetNavigationMesh());
}

}  // namespace
