// What a terrain cell writes (triangle lists for every level and stitch
// mask, base and layer vertices) and what it answers (segment hits and
// coastlines).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "lodcell_fixture.h"
#include "world/terrain/lodcell.h"
#include "world/terrain/lodgeometry.h"

namespace {

SLODTerrainValues WorldValues()
{
    SLODTerrainValues values;
    values.worldExtentX = values.worldExtentZ = 2560000.0f;
    return values;
}

float Flat(int, int) { return 0.0f; }

// A 3 x 3 field whose centre is at level `level` and whose edge neighbours
// are one level lower exactly where the mask says.
struct MaskedCentre {
    MaskedCentre(int level, BYTE mask, BYTE orientation = 1) : field(3, 3, 1000.0f, Flat, 0, orientation, 4096)
    {
        const SLODTerrainValues values = WorldValues();
        field.ActivateAll();
        for (int k = 1; k < level; ++k) EXPECT_TRUE(field.RefineAll(values));
        const struct {
            BYTE bit;
            int c, r;
        } sides[] = {
            {CLODCell::MASK_ZM, 1, 0}, {CLODCell::MASK_XM, 0, 1}, {CLODCell::MASK_XP, 2, 1}, {CLODCell::MASK_ZP, 1, 2}};
        for (const auto& s : sides)
            if (!(mask & s.bit)) {
                EXPECT_TRUE(field.at(s.c, s.r).Refine(field.pool_, values));
            }
        EXPECT_TRUE(centre().Refine(field.pool_, values));
        centre().UpdateStitchMask();
    }
    CLODCell& centre() { return field.at(1, 1); }
    CellField field;
};

struct Tri {
    int r[3], c[3];
};

std::vector<Tri> Triangles(const CLODCell& cell, WORD base)
{
    std::vector<WORD> indices(3 * 2 * 8 * 8 + 30);
    const DWORD count = cell.WriteIndices(indices.data(), base);
    EXPECT_EQ(count % 3, 0u);
    const int side = static_cast<int>(cell.GetSide());
    std::vector<Tri> out;
    for (DWORD k = 0; k < count; k += 3) {
        Tri t;
        for (int j = 0; j < 3; ++j) {
            const int g = indices[k + j] - base;
            t.r[j] = g / side;
            t.c[j] = g % side;
        }
        out.push_back(t);
    }
    return out;
}

// y of (second - first) x (third - first) with x = column, z = row: positive
// faces up.
float UpArea(const Tri& t)
{
    const float ax = static_cast<float>(t.c[1] - t.c[0]), az = static_cast<float>(t.r[1] - t.r[0]);
    const float bx = static_cast<float>(t.c[2] - t.c[0]), bz = static_cast<float>(t.r[2] - t.r[0]);
    return az * bx - ax * bz;
}

TEST(LODCellOutput, TriangleCountsOfTheNamedPatterns)
{
    const struct {
        int level;
        BYTE mask;
        std::size_t triangles;
    } cases[] = {{1, 0, 8}, {2, 0, 32}, {2, 1, 30}, {2, 15, 24}, {1, 15, 4}, {3, 0, 128}};
    for (const auto& tc : cases) {
        MaskedCentre m(tc.level, tc.mask);
        ASSERT_EQ(m.centre().GetLevel(), tc.level);
        ASSERT_EQ(m.centre().GetStitchMask(), tc.mask);
        EXPECT_EQ(Triangles(m.centre(), 0).size(), tc.triangles) << tc.level << " " << int(tc.mask);
    }
}

TEST(LODCellOutput, LevelTwoWithOneCoarseSideStartsWithItsStrip)
{
    MaskedCentre m(2, CLODCell::MASK_ZM);
    const std::vector<Tri> t = Triangles(m.centre(), 0);
    ASSERT_EQ(t.size(), 30u);
    // The first six triangles are the z- strip: they touch row 0 and skip
    // its midpoints (0, 1) and (0, 3).
    for (int k = 0; k < 6; ++k) {
        bool touches = false;
        for (int j = 0; j < 3; ++j) {
            touches = touches || t[k].r[j] == 0;
            EXPECT_FALSE(t[k].r[j] == 0 && t[k].c[j] % 2 == 1) << k;
        }
        EXPECT_TRUE(touches) << k;
    }
    for (std::size_t k = 6; k < t.size(); ++k)
        for (int j = 0; j < 3; ++j) EXPECT_GE(t[k].r[j], 1) << k;
}

TEST(LODCellOutput, LevelOneWithAllSidesCoarseFansAroundTheCentre)
{
    MaskedCentre m(1, 15);
    const std::vector<Tri> t = Triangles(m.centre(), 0);
    ASSERT_EQ(t.size(), 4u);
    for (const Tri& tri : t)
        for (int j = 0; j < 3; ++j) {
            const int g = tri.r[j] * 3 + tri.c[j];
            EXPECT_TRUE(g != 1 && g != 3 && g != 5 && g != 7) << g;
        }
}

TEST(LODCellOutput, EveryMaskCoversTheCellFacingUpWithoutCoarseMidpoints)
{
    for (BYTE orientation : {BYTE{0}, BYTE{1}})
        for (int level = 1; level <= 3; ++level)
            for (BYTE mask = 0; mask < 16; ++mask) {
                MaskedCentre m(level, mask, orientation);
                ASSERT_EQ(m.centre().GetStitchMask(), mask);
                const int n = 1 << level;
                float area = 0.0f;
                for (const Tri& t : Triangles(m.centre(), 100)) {
                    const float up = UpArea(t);
                    EXPECT_GT(up, 0.0f) << level << " " << int(mask);
                    area += up * 0.5f;
                    for (int j = 0; j < 3; ++j) {
                        const bool oddColumn = t.c[j] % 2 == 1, oddRow = t.r[j] % 2 == 1;
                        EXPECT_FALSE((mask & CLODCell::MASK_ZM) && t.r[j] == 0 && oddColumn);
                        EXPECT_FALSE((mask & CLODCell::MASK_ZP) && t.r[j] == n && oddColumn);
                        EXPECT_FALSE((mask & CLODCell::MASK_XM) && t.c[j] == 0 && oddRow);
                        EXPECT_FALSE((mask & CLODCell::MASK_XP) && t.c[j] == n && oddRow);
                    }
                }
                // The triangles tile the whole cell once.
                EXPECT_FLOAT_EQ(area, static_cast<float>(n * n)) << level << " " << int(mask);
            }
}

TEST(LODCellOutput, LevelZeroWritesTheSquaresTwoTriangles)
{
    CellField field(1, 1, 10.0f, Flat, 0, 0);
    CLODCell& cell = field.at(0, 0);
    cell.Activate(field.pool_, field.vertices_.data());
    WORD indices[6] = {};
    ASSERT_EQ(cell.WriteIndices(indices, 40), 6u);
    const WORD expected[6] = {40, 43, 41, 40, 42, 43};  // orientation 0: TL-BR split
    EXPECT_TRUE(std::equal(indices, indices + 6, expected));

    WORD corner[6] = {};
    SLODOutputVertex out[4];
    cell.WriteCornerVertices(corner, 8, out, field.vertices_.data());
    const WORD expectedCorner[6] = {8, 11, 9, 8, 10, 11};
    EXPECT_TRUE(std::equal(corner, corner + 6, expectedCorner));
    EXPECT_FLOAT_EQ(out[3].x, 10.0f);
    EXPECT_FLOAT_EQ(out[3].z, 10.0f);
    EXPECT_EQ(out[3].color >> 24, 255u);
    EXPECT_FLOAT_EQ(out[3].u, 1.0f);
}

TEST(LODCellOutput, LayerAlphaTakesItsMorphingShare)
{
    const SLODTerrainValues values = WorldValues();
    CellField field(1, 1, 10.0f, Flat);
    CLODCell& cell = field.at(0, 0);
    cell.SetLayerCount(1);
    cell.Activate(field.pool_, field.vertices_.data());
    ASSERT_TRUE(cell.Refine(field.pool_, values));
    SLODLayer& layer = cell.GetLayer(0);
    ASSERT_EQ(layer.alpha.size(), 9u);
    layer.alpha[4] = 100;
    layer.alphaChange[4] = 50.0f;
    layer.alpha[0] = 7;
    cell.SetMorphFactor(0.5f);
    SLODOutputVertex out[9];
    ASSERT_EQ(cell.WriteLayerVertices(0, out, field.pool_), 9u);
    EXPECT_EQ(out[4].color >> 24, 125u);
    EXPECT_EQ(out[0].color >> 24, 7u);
    SLODOutputVertex base[9];
    ASSERT_EQ(cell.WriteBaseVertices(base, field.pool_), 9u);
    EXPECT_EQ(base[4].color >> 24, 255u);
    // The centre's texture coordinates are its parents' average.
    EXPECT_FLOAT_EQ(base[4].u, 0.5f);
    EXPECT_FLOAT_EQ(base[4].v, 0.5f);
}

// The conversions into the buffer format: one word at a time, and one
// vertex per vector register where the processor has the instructions.
class LODCellOutputByCode : public ::testing::TestWithParam<ELODVertexCode> {
protected:
    void SetUp() override
    {
        if (GetParam() == ELODVertexCode::VECTOR && LODVertexCodeForProcessor() != ELODVertexCode::VECTOR)
            GTEST_SKIP() << "this processor lacks the vector instructions";
    }
};

INSTANTIATE_TEST_SUITE_P(Codes, LODCellOutputByCode, ::testing::Values(ELODVertexCode::SCALAR, ELODVertexCode::VECTOR),
                         [](const ::testing::TestParamInfo<ELODVertexCode>& info) {
                             return info.param == ELODVertexCode::VECTOR ? std::string("Vector")
                                                                         : std::string("Scalar");
                         });

// Marks a vertex with k: position, normal and colour bytes from k, a
// fourth colour byte that the output must not keep, and a displayed height
// apart from y.
void MarkVertex(SLODVertex& v, int k)
{
    const auto f = static_cast<float>(k);
    v = SLODVertex{100.0f + f, -7.0f, 300.0f + f, 0.1f * f, 0.2f * f, 0.3f * f};
    v.blue = static_cast<BYTE>(1 + k);
    v.green = static_cast<BYTE>(11 + k);
    v.red = static_cast<BYTE>(21 + k);
    v.spare = 0x5A;
    v.displayHeight = 400.0f + f;
}

// The 36 bytes the buffer holds for a vertex marked k.
std::vector<BYTE> MarkedBytes(int k, BYTE alpha, SLODTexCoord uv)
{
    std::vector<BYTE> bytes;
    auto put = [&bytes](const void* p, std::size_t n) {
        const auto* b = static_cast<const BYTE*>(p);
        bytes.insert(bytes.end(), b, b + n);
    };
    const auto f = static_cast<float>(k);
    for (float value : {100.0f + f, 400.0f + f, 300.0f + f, 0.1f * f, 0.2f * f, 0.3f * f}) put(&value, 4);
    const BYTE colour[4] = {static_cast<BYTE>(1 + k), static_cast<BYTE>(11 + k), static_cast<BYTE>(21 + k), alpha};
    put(colour, 4);
    put(&uv.u, 4);
    put(&uv.v, 4);
    return bytes;
}

std::vector<BYTE> BytesOf(const SLODOutputVertex& v)
{
    const auto* b = reinterpret_cast<const BYTE*>(&v);
    return {b, b + sizeof v};
}

// The buffers' vertex layout, byte by byte: position with the displayed
// height, normal, the colour as blue, green, red and alpha bytes, then the
// texture coordinates; whatever the source's unused fourth colour byte
// holds, the alpha takes its place.
TEST_P(LODCellOutputByCode, EveryWrittenVertexLaysOutItsSourceInTheBufferFormat)
{
    const ELODVertexCode code = GetParam();
    CellField field(1, 1, 10.0f, Flat);
    CLODCell& cell = field.at(0, 0);
    cell.SetLayerCount(1);
    SLODLayer& layer = cell.GetLayer(0);
    layer.cornerAlpha = {10, 20, 30, 40};
    layer.cornerUV = {SLODTexCoord{0.25f, 0.5f}, {0.75f, 0.5f}, {0.25f, 1.5f}, {0.75f, 1.5f}};
    cell.Activate(field.pool_, field.vertices_.data());
    ASSERT_EQ(cell.GetIndexGrid().size(), 4u);
    for (int k = 0; k < 4; ++k) {
        MarkVertex(field.pool_[cell.GetIndexGrid()[static_cast<std::size_t>(k)]], k);
        MarkVertex(field.vertices_[cell.GetCorner(k)], 10 + k);
    }
    const SLODTexCoord baseUV[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    WORD indices[6];
    struct Case {
        const char* name;
        std::function<void(SLODOutputVertex*)> write;
        int firstSource;  // the mark of the first vertex's source
        bool layer;
    };
    const std::vector<Case> cases = {
        {"base from the pool", [&](SLODOutputVertex* out) { cell.WriteBaseVertices(out, field.pool_, code); }, 0,
         false},
        {"layer from the pool", [&](SLODOutputVertex* out) { cell.WriteLayerVertices(0, out, field.pool_, code); }, 0,
         true},
        {"base corners from the map",
         [&](SLODOutputVertex* out) { cell.WriteCornerVertices(indices, 0, out, field.vertices_.data(), code); }, 10,
         false},
        {"layer corners from the map",
         [&](SLODOutputVertex* out) {
             cell.WriteCornerLayerVertices(0, indices, 0, out, field.vertices_.data(), code);
         },
         10, true},
        {"base cells in a run",
         [&](SLODOutputVertex* out) {
             const CLODCell* run[] = {&cell};
             DWORD vertexCount = 0, indexCount = 0;
             CLODCell::WriteBaseCells(run, 1, &field.pool_, field.vertices_.data(), out, vertexCount, indices,
                                      indexCount, code);
             EXPECT_EQ(vertexCount, 4u);
             EXPECT_EQ(indexCount, 6u);
         },
         0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SLODOutputVertex out[4];
        std::memset(out, 0xEE, sizeof out);
        c.write(out);
        for (int k = 0; k < 4; ++k) {
            const BYTE alpha = c.layer ? layer.cornerAlpha[static_cast<std::size_t>(k)] : BYTE{255};
            const SLODTexCoord uv = c.layer ? layer.cornerUV[static_cast<std::size_t>(k)] : baseUV[k];
            EXPECT_EQ(BytesOf(out[k]), MarkedBytes(c.firstSource + k, alpha, uv)) << "vertex " << k;
        }
    }
}

// A cell two levels up writes every one of its 25 grid vertices from its
// pool slot, with the base's or the layer's coordinates of that vertex and
// the layer's alpha of that vertex (plus its morphing share); a run of two
// such cells writes the second behind the first, its indices moved on by
// the first one's vertices.
TEST_P(LODCellOutputByCode, ARefinedCellLaysOutEveryGridVertexFromItsSlot)
{
    const ELODVertexCode code = GetParam();
    const SLODTerrainValues values = WorldValues();
    CellField field(2, 1, 10.0f, Flat);
    std::vector<CLODCell*> cells = {&field.at(0, 0), &field.at(1, 0)};
    for (CLODCell* cell : cells) cell->SetLayerCount(1);
    field.ActivateAll();
    for (int level = 1; level <= 2; ++level) ASSERT_TRUE(field.RefineAll(values));
    CLODCell& cell = *cells[0];
    ASSERT_EQ(cell.GetLevel(), 2);
    const std::vector<WORD>& grid = cell.GetIndexGrid();
    ASSERT_EQ(grid.size(), 25u);
    SLODLayer& layer = cell.GetLayer(0);
    ASSERT_EQ(layer.alpha.size(), 25u);
    ASSERT_EQ(layer.alphaChange.size(), 25u);
    ASSERT_EQ(layer.uv.size(), 25u);
    for (std::size_t k = 0; k < grid.size(); ++k) {
        MarkVertex(field.pool_[grid[k]], static_cast<int>(k));
        layer.alpha[k] = static_cast<BYTE>(100 + k);
        layer.alphaChange[k] = 0.0f;
        layer.uv[k] = SLODTexCoord{0.5f * static_cast<float>(k), 2.0f + static_cast<float>(k)};
    }
    // Vertex 12 is halfway through gaining 50.
    layer.alphaChange[12] = 50.0f;
    cell.SetMorphFactor(0.5f);

    std::vector<SLODOutputVertex> out(25);
    ASSERT_EQ(cell.WriteBaseVertices(out.data(), field.pool_, code), 25u);
    for (std::size_t k = 0; k < out.size(); ++k)
        EXPECT_EQ(BytesOf(out[k]), MarkedBytes(static_cast<int>(k), 255, cell.GetBaseUV(k))) << "base vertex " << k;
    ASSERT_EQ(cell.WriteLayerVertices(0, out.data(), field.pool_, code), 25u);
    for (std::size_t k = 0; k < out.size(); ++k) {
        const BYTE alpha = k == 12 ? BYTE{137} : static_cast<BYTE>(100 + k);
        EXPECT_EQ(BytesOf(out[k]), MarkedBytes(static_cast<int>(k), alpha, layer.uv[k])) << "layer vertex " << k;
    }

    // The run: both cells' vertices and indices one after the other, from
    // counts that do not start at 0.
    const DWORD firstVertex = 3, firstIndex = 5;
    std::vector<SLODOutputVertex> run(firstVertex + 50);
    std::vector<WORD> indices(firstIndex + 2 * 96);
    DWORD vertexCount = firstVertex, indexCount = firstIndex;
    CLODCell::WriteBaseCells(cells.data(), cells.size(), &field.pool_, field.vertices_.data(), run.data(), vertexCount,
                             indices.data(), indexCount, code);
    std::vector<WORD> first(96), second(96);
    const DWORD firstCount = cells[0]->WriteIndices(first.data(), 0);
    const DWORD secondCount = cells[1]->WriteIndices(second.data(), 0);
    EXPECT_EQ(indexCount, firstIndex + firstCount + secondCount);
    EXPECT_EQ(vertexCount, firstVertex + 50);
    for (std::size_t k = 0; k < 25; ++k)
        EXPECT_EQ(BytesOf(run[firstVertex + k]), MarkedBytes(static_cast<int>(k), 255, cell.GetBaseUV(k)))
            << "run vertex " << k;
    for (DWORD i = 0; i < firstCount; ++i) EXPECT_EQ(indices[firstIndex + i], first[i] + firstVertex) << i;
    for (DWORD i = 0; i < secondCount; ++i)
        EXPECT_EQ(indices[firstIndex + firstCount + i], second[i] + firstVertex + 25) << i;
}

// ---------------------------------------------------------------------------
// Segments

TEST(LODSegments, PlaneAndTriangleCrossings)
{
    const SLODTriangle tri{{0, 0, 0}, {0, 0, 10}, {10, 0, 0}};
    SLODPointHit hit;
    // In the triangle's plane: no crossing.
    EXPECT_FALSE(SegmentHitsTriangle(tri, {{1, 0, 1}, {3, 0, 2}}, hit));
    // Ending on the surface: a hit at its end.
    ASSERT_TRUE(SegmentHitsTriangle(tri, {{2, 5, 2}, {2, 0, 2}}, hit));
    EXPECT_FLOAT_EQ(hit.point.x, 2.0f);
    EXPECT_FLOAT_EQ(hit.point.y, 0.0f);
    EXPECT_FLOAT_EQ(hit.normal.y, 1.0f);
    // Through the plane outside the triangle.
    EXPECT_FALSE(SegmentHitsTriangle(tri, {{8, 5, 8}, {8, -5, 8}}, hit));
    // Both ends above.
    EXPECT_FALSE(SegmentHitsTriangle(tri, {{2, 5, 2}, {2, 1, 2}}, hit));
}

TEST(LODSegments, BoxTests)
{
    const SLODBox box{0, 10, 0, 10, 0, 10};
    SLODPointHit hit;
    EXPECT_FALSE(SegmentMeetsBox(box, {{-5, 20, 5}, {15, 20, 5}}));  // passes above
    EXPECT_TRUE(SegmentMeetsBox(box, {{5, 5, 5}, {50, 50, 50}}));    // starts inside
    EXPECT_TRUE(SegmentMeetsBox(box, {{-5, 5, 5}, {15, 5, 5}}));
    ASSERT_TRUE(SegmentBoxHit(box, {{15, 5, 5}, {-5, 5, 5}}, hit));
    EXPECT_FLOAT_EQ(hit.point.x, 10.0f);
    EXPECT_FLOAT_EQ(hit.normal.x, 1.0f);
    EXPECT_FALSE(SegmentBoxHit(box, {{5, 5, 5}, {6, 6, 6}}, hit));  // never leaves the box
}

TEST(LODSegments, CellHitsFindTheNearerQuarterFirst)
{
    const SLODTerrainValues values = WorldValues();
    // A flat level-2 cell of 400 x 400 (squares of 100).
    CellField field(1, 1, 400.0f, Flat);
    CLODCell& cell = field.at(0, 0);
    cell.Activate(field.pool_, field.vertices_.data());
    ASSERT_TRUE(cell.Refine(field.pool_, values));
    ASSERT_TRUE(cell.Refine(field.pool_, values));
    cell.SetMorphFactor(1.0f);
    cell.ApplyMorph(field.pool_);
    SLODPointHit hit;
    const SLODVertex* v = field.pool_.GetVertices();
    // Over the cell: no hit.
    EXPECT_FALSE(cell.HitTest(hit, v, {{-50, 30, 200}, {450, 30, 210}}));
    // Straight down at (300, 100).
    ASSERT_TRUE(cell.HitTest(hit, v, {{300, 50, 100}, {300, -50, 100}}));
    EXPECT_NEAR(hit.point.x, 300.0f, 1e-3f);
    EXPECT_NEAR(hit.point.z, 100.0f, 1e-3f);
    EXPECT_NEAR(hit.point.y, 0.0f, 1e-3f);
    // A plateau at 500 over the square from (300, 300) to (400, 400). A
    // segment from above it down to the ground near (50, 50) meets both; the
    // quarter nearest its start is searched first, so the plateau wins.
    for (WORD slot : cell.GetIndexGrid())
        if (field.pool_[slot].x >= 300.0f && field.pool_[slot].z >= 300.0f) field.pool_[slot].y = 500.0f;
    ASSERT_TRUE(cell.HitTest(hit, v, {{390, 600, 390}, {50, -10, 50}}));
    // y = 600 - 610 t reaches 500 at t = 100 / 610.
    const float t = 100.0f / 610.0f;
    EXPECT_NEAR(hit.point.y, 500.0f, 1e-2f);
    EXPECT_NEAR(hit.point.x, 390.0f - 340.0f * t, 1e-2f);
    // From the other end the ground near (50, 50) is first.
    ASSERT_TRUE(cell.HitTest(hit, v, {{40, 10, 40}, {390, -600, 390}}));
    EXPECT_NEAR(hit.point.y, 0.0f, 1e-3f);
    EXPECT_LT(hit.point.x, 100.0f);
}

// ---------------------------------------------------------------------------
// Coastlines

TEST(LODCoasts, CellsAllOnOneSideHaveNoCoast)
{
    const struct {
        float heights[4];  // top-left, top-right, bottom-left, bottom-right
        int segments;
    } cases[] = {
        {{10, 20, 30, 40}, 0},  // all above
        {{-1, -2, -3, -4}, 0},  // all below
        {{0, -2, -3, -4}, 0},   // exactly at the level counts as below
        {{0.5f, -2, -3, -4}, 1},
    };
    for (const auto& tc : cases) {
        CellField field(1, 1, 10.0f, [&](int c, int r) { return tc.heights[r * 2 + c]; });
        CLODCell& cell = field.at(0, 0);
        cell.Activate(field.pool_, field.vertices_.data());
        std::vector<SLODSegment> segments;
        EXPECT_EQ(cell.GetCoastSegments(segments, 0.0f, field.pool_.GetVertices(), 3), tc.segments);
        EXPECT_EQ(segments.size(), static_cast<std::size_t>(tc.segments));
        // Without levels the corners come from the map's own vertices.
        std::vector<SLODSegment> flat;
        EXPECT_EQ(cell.GetCoastSegments(flat, 0.0f, field.vertices_.data(), 0), tc.segments);
    }
}

TEST(LODCoasts, SegmentsKeepTheLandOnOneSide)
{
    // Only the top-left corner is above the level.
    auto height = [](int c, int r) { return c == 0 && r == 0 ? 10.0f : -10.0f; };
    for (BYTE orientation : {BYTE{1}, BYTE{0}}) {
        CellField field(1, 1, 100.0f, height, 0, orientation);
        CLODCell& cell = field.at(0, 0);
        cell.Activate(field.pool_, field.vertices_.data());
        std::vector<SLODSegment> segments;
        const int count = cell.GetCoastSegments(segments, 0.0f, field.pool_.GetVertices(), 3);
        EXPECT_EQ(count, orientation == 1 ? 1 : 2);
        for (const SLODSegment& s : segments) {
            EXPECT_FLOAT_EQ(s.first.y, 0.0f);
            // The land vertex (0, 0) lies on the negative side.
            const float side =
                (s.second.x - s.first.x) * (0.0f - s.first.z) - (s.second.z - s.first.z) * (0.0f - s.first.x);
            EXPECT_LT(side, 0.0f);
        }
        if (orientation == 1) {
            // From the crossing on the left edge to the one on the top edge.
            const SLODSegment& s = segments.front();
            EXPECT_FLOAT_EQ(s.first.x, 0.0f);
            EXPECT_FLOAT_EQ(s.first.z, 50.0f);
            EXPECT_FLOAT_EQ(s.second.x, 50.0f);
            EXPECT_FLOAT_EQ(s.second.z, 0.0f);
        } else {
            // Both pass through the crossing on the diagonal at (50, 50).
            int onDiagonal = 0;
            for (const SLODSegment& s : segments)
                for (const D3DXVECTOR3& p : {s.first, s.second})
                    if (std::fabs(p.x - 50.0f) < 1e-3f && std::fabs(p.z - 50.0f) < 1e-3f) ++onDiagonal;
            EXPECT_EQ(onDiagonal, 2);
        }
    }
}

}  // namespace
