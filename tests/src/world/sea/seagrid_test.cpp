/*
 * Checks the sea area grid, which turns positions relative to a field's origin into world cells
 * and tells whether a position is open water. A field is first made current in the map, then the
 * grid loads its area block from there and its passability records from data file 18. World
 * columns wrap at 64, rows do not. Positions outside the field and cells without a record count as
 * closed.
 */
#include "world/sea/seagrid.h"

#include <climits>
#include <vector>

#include "world/field/rymap.h"
#include "../field/world_fixture.h"

class SeaGridTest : public WorldTreeTest {
protected:
    void SetUp() override
    {
        WorldTreeTest::SetUp();
        ASSERT_TRUE(map.Load());
    }
    // Loads the grid of a field.
    void Enter(int id)
    {
        // The field has to be selected first, because Load takes the block of the map's current
        // field. A test may call Enter again to replace the grid.
        ASSERT_TRUE(map.SetCurrentField(id));
        ASSERT_TRUE(grid.Load(map));
    }
    static CPosition3D At(float x, float z) { return {x, 0.0f, z, 1.0f}; }

    CRyMap map;
    CSeaAreaGrid grid;
};

constexpr float kCell = 2560000.0f;  // world units across a cell
// A cell is 2560000 / 40000 = 64 squares wide, one bit for each square of a row.
constexpr float kSquare = 40000.0f;  // world units across a bit-map square

TEST_F(SeaGridTest, OriginAndWorldCellsWrapEastWestOnly)
{
    Enter(100);  // origin cell (62, 2), three cells wide
    EXPECT_EQ(grid.GetOriginCell(), (SSeaCell{62, 2}));
    EXPECT_EQ(grid.GetOriginPosition(), (CPosition3D{62 * kCell, 0, 2 * kCell, 1}));
    EXPECT_EQ(grid.PositionToGlobalCell(At(kCell + 5, 5)), (SSeaCell{63, 2}));
    EXPECT_EQ(grid.PositionToGlobalCell(At(2 * kCell + 5, 5)), (SSeaCell{0, 2}));  // 63 + 1
    // Three columns west gives 62 - 3 = 59 and four rows back gives 2 - 4 = -2, which stays
    // negative because rows do not wrap.
    EXPECT_EQ(grid.PositionToGlobalCell(At(-3 * kCell - 100, -4 * kCell - 100)), (SSeaCell{59, -2}));
    Enter(101);                                                                        // origin cell (1, 2)
    EXPECT_EQ(grid.PositionToGlobalCell(At(-2 * kCell - 100, 5)), (SSeaCell{63, 2}));  // 0 - 1
    // Truncation toward zero: just left of the origin is still local cell 0.
    EXPECT_EQ(CSeaAreaGrid::PositionToCell(At(-kCell + 50, -99)), (SSeaCell{0, 0}));
}

TEST_F(SeaGridTest, CellsAroundAreTheSquareAroundThePositionsCell)
{
    Enter(100);
    // A side of 4 is raised to 5, so that the square has a middle cell. The buffer must hold
    // CountCellsAround(n) entries.
    for (int n : {5, 4}) {
        ASSERT_EQ(CSeaAreaGrid::CountCellsAround(n), 25) << n;
        std::vector<SSeaCell> cells(25);
        grid.GetCellsAround(cells.data(), At(5, 5), n);
        // Cells are stored row by row, so index 12 is row 2, column 2 of the square: the
        // position's own cell. Index 0 lies two columns and two rows before it.
        EXPECT_EQ(cells[12], (SSeaCell{62, 2}));
        EXPECT_EQ(cells[0], (SSeaCell{60, 0}));
        EXPECT_EQ(cells[4], (SSeaCell{0, 0}));  // 64 wraps to 0
        EXPECT_EQ(cells[24], (SSeaCell{0, 4}));
    }
    EXPECT_EQ(CSeaAreaGrid::CountCellsAround(1), 1);
}

TEST_F(SeaGridTest, OpenWaterByModeAndBitMap)
{
    Enter(100);
    // Cell (62, 2) uses its bit map: row 0 blocks columns 0 and 9, row 63 all.
    const BYTE* record = grid.GetRecord(0, 0);
    ASSERT_NE(record, nullptr);
    // The bit map starts after four bytes. Column 9 is in byte 9 / 8 = 1 at bit 9 % 8 = 1, which
    // gives 0x02, and a set bit blocks the square.
    EXPECT_EQ(record[4 + 1], 0x02);  // column 9 is bit 1 of the row's second byte
    struct Case {
        const char* what;
        float x, z;
        bool open;
    };
    // The 5 units added to an edge put a position clearly inside its square. The mode comes before
    // the bit map: a mode 2 cell is open even with every bit set. Beyond the field's three columns
    // and two rows the answer is closed, without wrapping.
    const Case cases[] = {
        {"column 0 of row 0", 5, 5, false},
        {"column 8 of row 0", 8 * kSquare + 5, 5, true},
        {"column 9 of row 0", 9 * kSquare + 5, 5, false},
        {"column 10 of row 0", 10 * kSquare + 5, 5, true},
        {"column 0 of row 1", 5, kSquare + 5, true},
        {"left of the origin within 100 units: column 0", -50, kSquare + 5, true},
        {"100 units left of the origin", -100, kSquare + 5, false},
        {"below the origin", 5, -100, false},
        {"row 63", 5, 63 * kSquare + 5, false},
        {"cell of mode 1", kCell + 5 * kSquare, 5, false},
        {"cell of mode 2 with every bit set", 2 * kCell + 5, 5, true},
        {"right of the field", 3 * kCell + 5, 5, false},
        {"above the field", 5, 2 * kCell + 5, false},
    };
    for (const Case& c : cases) EXPECT_EQ(grid.IsOpenWater(At(c.x, c.z)), c.open) << c.what;
}

TEST_F(SeaGridTest, CellsWithoutRecordAreNotOpen)
{
    Enter(101);  // its cell (1, 1) has negative flags
    EXPECT_EQ(grid.GetRecordCount(), 3);
    EXPECT_EQ(grid.GetRecord(1, 1), nullptr);
    EXPECT_FALSE(grid.IsOpenWater(At(kCell + 5, kCell + 5)));
    // The neighbour in the same row has a record, so the closed answer above comes from the
    // missing record and not from the row.
    EXPECT_TRUE(grid.IsOpenWater(At(5, kCell + 5)));
}

TEST_F(SeaGridTest, AShortPassabilityFileLeavesTheMissingCellsWithoutRecord)
{
    // Rows 0 to 2 and row 3 up to part of the record of world cell (62, 3).
    datagen::Bytes records = datagen::MakePassabilityFile(datagen::kSamplePassRows, datagen::SamplePassRecords());
    // Records lie row by row, 64 to a row and 1060 bytes long. World cell (62, 3) is record 3 x 64
    // + 62 = 254 and keeps only 500 of its bytes.
    records.resize((3 * 64 + 62) * 1060 + 500);
    Replace(18, records);
    Enter(100);
    EXPECT_TRUE(grid.IsOpenWater(At(2 * kCell + 5, kCell + 5)));  // world (0, 3): whole
    EXPECT_EQ(grid.GetRecord(0, 1), nullptr);                     // world (62, 3): cut short
    EXPECT_FALSE(grid.IsOpenWater(At(5, kCell + 5)));
    EXPECT_EQ(grid.GetRecord(1, 1), nullptr);  // world (63, 3): past the end
    // Two of the field's 3 x 2 cells lost their record, and the load still succeeds with the other
    // four.
    EXPECT_EQ(grid.GetRecordCount(), 4);
}

TEST_F(SeaGridTest, LoadFailsWithoutBlockOrFile)
{
    // Selecting field 200 works, but it has no area block to load.
    ASSERT_TRUE(map.SetCurrentField(200));
    EXPECT_FALSE(grid.Load(map));
    EXPECT_FALSE(grid.IsOpenWater(At(5, 5)));
    ASSERT_TRUE(map.SetCurrentField(100));
    std::filesystem::remove(PathOf(18));
    EXPECT_FALSE(grid.Load(map));
    EXPECT_EQ(grid.GetRecordCount(), 0);
    // Clear has to be harmless after a failed load as well.
    grid.Clear();
    EXPECT_FALSE(grid.IsLoaded());
}

TEST_F(SeaGridTest, RowsAtTheEndsOfTheIntegerRangeStayThere)
{
    // A field of one cell whose origin row is one above the smallest integer, so stepping back
    // from it would overflow.
    const datagen::Bytes block = datagen::MakeSeaAreaBlock({100, 63, INT32_MIN + 1, 1, 1, {0}});
    const std::vector<BYTE> kept(block.begin(), block.end());
    // The grid loads from the block alone; with no record data the count is 0.
    ASSERT_TRUE(grid.LoadFrom(&kept, nullptr, 0));
    EXPECT_EQ(grid.GetRecordCount(), 0);
    std::vector<SSeaCell> cells(25);
    grid.GetCellsAround(cells.data(), At(5, -kCell * 3), 5);
    // Three rows back from INT_MIN + 1 stops at INT_MIN, and the two rows before that stop there
    // too. Columns still wrap: 63 + 2 = 65 becomes 1 in the last cell.
    EXPECT_EQ(cells[0], (SSeaCell{61, INT_MIN}));
    EXPECT_EQ(cells[12], (SSeaCell{63, INT_MIN}));
    EXPECT_EQ(cells[24], (SSeaCell{1, INT_MIN + 2}));
    // The square of INT_MAX does not fit an int, so the count stops at INT_MAX.
    EXPECT_EQ(CSeaAreaGrid::CountCellsAround(INT_MAX), INT_MAX);
}
