// The cloud lighting model, cloud pieces, far clouds, cloud planes, the lens
// flare's placement and the field sky, on the generated cloud files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "cloud_fixture.h"
#include "d3d9/d3d9_sim.h"
#include "engine3d/core/camera.h"
#include "win32/crt_rand.h"
#include "world/sea/cloudlighting.h"
#include "world/sea/cloudpieces.h"
#include "world/sea/cloudplane.h"
#include "world/sea/farclouds.h"
#include "world/sea/fieldsky.h"
#include "world/sea/lensflare.h"
#include "world/sea/sunmoon.h"

namespace {

using cloudtest::CloudFixture;

// The vector to be scaled must not be zero: its length is the divisor, and three zero components
// would give NaN. The fourth component is 0, which marks a direction, so a matrix's translation
// does not move it.
D3DXVECTOR4 Unit(float x, float y, float z)
{
    const float l = std::sqrt(x * x + y * y + z * z);
    return {x / l, y / l, z / l, 0.0f};
}

// Pieces are compared by their state byte alone, so one that has an alpha but is still fading is
// not counted as shown.
int CountState(const CCloudPiecesOperator& op, BYTE state)
{
    int n = 0;
    for (const SCloudPiece& p : op.GetPieces()) n += p.state == state ? 1 : 0;
    return n;
}

// A view-projection that keeps every point inside the view.
D3DXMATRIX Inside()
{
    // With nothing but _44 set, a point with w = 1 lands on (0, 0, 0, 1), wherever it was. That is
    // within -w..w across and 0..w in depth, so culling against the view cannot be what refuses a
    // piece. Adding a translation afterwards moves every point alike.
    D3DXMATRIX m;
    std::memset(&m, 0, sizeof(m));
    m._44 = 1.0f;
    return m;
}

}  // namespace

// ---- Lighting ----------------------------------------------------------------------

TEST(CloudLighting, ColoursStayInTheUnitRangeAndAPhaseOfOneIsHeldBelowIt)
{
    // The angles and amounts are chosen to push the sums out of range on both sides: amounts of 5
    // and 20 above, -3 below.
    struct Case {
        float g;
        D3DXVECTOR4 d;
        float a;
    };
    SCloudLighting lighting;
    // A strong light on a bright base: unclamped, the sums leave [0, 1].
    lighting.Set(D3DXVECTOR4(0.0f, -2.0f, 0.0f, 0.0f), {0.9f, 0.8f, 0.7f, 1.0f}, {0.6f, 0.5f, 0.4f, 1.0f}, 1.0f, 1.0f,
                 0.5f);
    // The direction given to Set has length 2, and the stored one has length 1, so y goes from -2
    // to -1. Callers need not normalise the sun's direction first.
    EXPECT_FLOAT_EQ(lighting.direction.y, -1.0f);
    for (const Case& c : {Case{0.5f, Unit(0, 1, 0), 0.0f}, Case{0.5f, Unit(0, -1, 0), 5.0f},
                          Case{-0.9f, Unit(1, 0, 0), 20.0f}, Case{0.0f, Unit(0, 0, 1), -3.0f}}) {
        // Writing the field directly changes the phase for this case and keeps the light and base
        // colours from the one Set call above.
        lighting.g = c.g;
        const D3DXVECTOR4 colour = lighting.Colour(c.d, c.a);
        for (float v : {colour.x, colour.y, colour.z, colour.w}) {
            EXPECT_GE(v, 0.0f) << c.g << " " << c.a;
            EXPECT_LE(v, 1.0f) << c.g << " " << c.a;
        }
    }
    // g = 1 would divide by zero looking into the light.
    lighting.Set(D3DXVECTOR4(0.0f, 1.0f, 0.0f, 0.0f), {0.5f, 0.5f, 0.5f, 1.0f}, {0.5f, 0.5f, 0.5f, 1.0f}, 1.0f, 1.0f,
                 1.0f);
    EXPECT_FLOAT_EQ(lighting.g, 0.999f);
    lighting.Set(D3DXVECTOR4(0.0f, 1.0f, 0.0f, 0.0f), {0.5f, 0.5f, 0.5f, 1.0f}, {0.5f, 0.5f, 0.5f, 1.0f}, 1.0f, 1.0f,
                 -1.0f);
    EXPECT_FLOAT_EQ(lighting.g, -0.999f);
    // The last Set left g at the negative limit, so the positive one is put back by hand. The
    // light still travels along +y, and the phase is asked for along that same direction, where
    // the divisor comes closest to zero.
    lighting.g = 0.999f;
    EXPECT_TRUE(std::isfinite(lighting.Phase(Unit(0, 1, 0))));
    // With g 0 the phase is 1 in every direction.
    lighting.g = 0.0f;
    EXPECT_FLOAT_EQ(lighting.Phase(Unit(1, 0, 0)), 1.0f);
}

// ---- Cloud pieces ------------------------------------------------------------------

TEST(CloudPieces, ACoverageOfOneShowsEveryPieceAndExcessPiecesFadeOutOneAtATime)
{
    // A fixed seed makes the scattered pieces the same in each run, so a failure can be repeated.
    crt_srand(11);
    CCloudPiecesOperatorRenderer renderer;
    CCloudPiecesOperator op;
    ASSERT_TRUE(op.CreateAround(20, 0.3f, 1000.0f, &renderer));
    op.SetCoverage(1.0f);
    op.Scatter(nullptr, nullptr);
    EXPECT_EQ(CountState(op, SCloudPiece::SHOWN), 20);
    EXPECT_EQ(op.GetVisibleCount(), 20u);
    // Scattering puts the pieces straight into their final state: a full fade before any Update
    // has run, with no fade-in to wait for.
    for (const SCloudPiece& p : op.GetPieces()) EXPECT_FLOAT_EQ(p.fade, 1.0f);
    // The shown ones are the densest.
    EXPECT_GE(op.GetPieces().front().density, op.GetPieces().back().density);

    // Half of 20 pieces makes a target of 10, so ten are too many at once. One Update of 0.1
    // starts a single fade and leaves 19 shown, which keeps the sky from thinning out in one jump.
    op.SetCoverage(0.5f);
    EXPECT_EQ(op.GetTargetCount(), 10u);
    op.Update(0.1f, nullptr, D3DXVECTOR2(0.0f, 0.0f), D3DXVECTOR2(1.0f, 0.0f));
    EXPECT_EQ(CountState(op, SCloudPiece::FADING_OUT), 1);
    EXPECT_EQ(CountState(op, SCloudPiece::SHOWN), 19);

    // No renderer or no size: no operator.
    CCloudPiecesOperator bad;
    EXPECT_FALSE(bad.CreateAround(4, 0.3f, 1000.0f, nullptr));
    EXPECT_FALSE(bad.CreateAround(4, 0.0f, 1000.0f, &renderer));
    // A count that would size an absurd allocation is refused.
    EXPECT_FALSE(bad.CreateAround(MAX_CLOUD_PIECES + 1, 0.3f, 1000.0f, &renderer));
    // The same object went through three refused calls and still holds no pieces, so a refusal
    // leaves no half-sized operator behind.
    EXPECT_EQ(bad.GetPieceCount(), 0u);
}

TEST(CloudPieces, PiecesBeyondTheAreaAndPiecesWithoutAlphaWriteNoQuad)
{
    // The renderer is handed over because the operator refuses a null one; it gets no device here.
    // WritePiece fills the caller's array, which needs room for six vertices, the two triangles of
    // a quad.
    CCloudPiecesOperatorRenderer renderer;
    CCloudPiecesOperator op;
    ASSERT_TRUE(op.CreateAround(1, 0.3f, 1000.0f, &renderer));
    SCloudLighting lighting;
    CCloudPiecesRenderer::SVertex out[6];
    SCloudPiece& piece = op.GetPieces()[0];
    piece.SetSize(100.0f, 0.0f);

    // Beyond R' (1420): fading in it stays, transparent; shown it is hidden.
    piece.first = 1500.0f;
    // R' is 1.42 times the far distance of 1000, so 1500 lies outside it. WritePiece changes the
    // piece it is given: both calls answer false, but the shown piece also becomes HIDDEN, while
    // the one fading in keeps its state and can appear once it drifts inside.
    piece.state = SCloudPiece::FADING_IN;
    piece.fade = 0.5f;
    EXPECT_FALSE(op.WritePiece(piece, D3DXVECTOR2(0, 0), 0.0f, Inside(), lighting, 0, out));
    EXPECT_EQ(piece.state, SCloudPiece::FADING_IN);
    piece.ShowAtOnce();
    EXPECT_FALSE(op.WritePiece(piece, D3DXVECTOR2(0, 0), 0.0f, Inside(), lighting, 0, out));
    EXPECT_EQ(piece.state, SCloudPiece::HIDDEN);

    // Near the eye the corner alpha is the fade: 0.003 x 255 truncates to 0
    // in all four corners, 0.004 x 255 to 1.
    struct Case {
        float fade;
        bool written;
    };
    // The check before this left the piece hidden at 1500, so position, state and fade are set
    // anew in each round. The vertices are looked at after a successful write alone, since a
    // refusal gives no promise that the array was filled.
    for (const Case& c : {Case{0.003f, false}, Case{0.004f, true}, Case{1.0f, true}}) {
        piece.first = 10.0f;
        piece.state = SCloudPiece::FADING_IN;
        piece.fade = c.fade;
        EXPECT_EQ(op.WritePiece(piece, D3DXVECTOR2(0, 0), 0.0f, Inside(), lighting, 0, out), c.written) << c.fade;
        EXPECT_EQ(piece.visible != 0, c.written);
        if (c.written) {
            EXPECT_EQ(out[0].diffuse >> 24, static_cast<DWORD>(c.fade * 255.0f));
        }
    }
    // A quad wholly beyond one plane of the view is not written.
    D3DXMATRIX beyond = Inside();
    // The translation gives each corner x = 5 with w = 1, beyond the right-hand plane x = w. The
    // piece is fully shown and near the eye, so the view test is the one reason left to refuse it.
    beyond._41 = 5.0f;
    piece.ShowAtOnce();
    EXPECT_FALSE(op.WritePiece(piece, D3DXVECTOR2(0, 0), 0.0f, beyond, lighting, 0, out));
}

TEST(CloudPieces, ALitPieceUnderAnUndefinedSunKeepsItsAlphaAndGetsNoLightTurnNorLift)
{
    CCloudPiecesOperatorRenderer renderer;
    CCloudPiecesOperator op;
    ASSERT_TRUE(op.CreateAround(1, 0.3f, 1000.0f, &renderer));
    SCloudPiece& piece = op.GetPieces()[0];
    piece.SetSize(100.0f, 0.0f);
    piece.first = 10.0f;
    piece.ShowAtOnce();
    // An infinite sun component makes the light direction NaN. The specular
    // bytes: alpha 255 (shown, near the eye); no sideways turn, (0 + 1) / 2
    // x 255 = 0x7F in both; the lift, NaN, 0.
    SCloudLighting lighting;
    // The vector's length is infinite too, and infinity divided by infinity is NaN. The assertion
    // below secures that premise; without it the loop would check an ordinary sun.
    lighting.Set(D3DXVECTOR4(INFINITY, 0.0f, 0.0f, 0.0f), {0.5f, 0.5f, 0.5f, 1.0f}, {0.5f, 0.5f, 0.5f, 1.0f}, 1.0f,
                 1.0f, 0.5f);
    ASSERT_TRUE(std::isnan(lighting.direction.x));
    // The vertex type goes with the mode: these two lit modes write SLitVertex with its specular
    // colour, whereas mode 0 is given SVertex elsewhere. The array passed must match the mode.
    for (int mode : {CCloudPiecesRenderer::MODE_THREE_STAGES, CCloudPiecesRenderer::MODE_MULTIPLY_ADD}) {
        CCloudPiecesRenderer::SLitVertex out[6];
        ASSERT_TRUE(op.WritePiece(piece, D3DXVECTOR2(0, 0), 0.0f, Inside(), lighting, mode, out)) << mode;
        for (const CCloudPiecesRenderer::SLitVertex& v : out) EXPECT_EQ(v.specular, 0xFF7F7F00u) << mode;
    }
}

TEST(CloudPieces, WithoutAnOwnCharacterTheLayerRisesFromHeightZero)
{
    CCloudPiecesOperatorRenderer renderer;
    CCloudPiecesOperator op;
    ASSERT_TRUE(op.CreateAround(1, 0.3f, 1000.0f, &renderer));
    SCloudLighting lighting;
    SCloudPiece& piece = op.GetPieces()[0];
    // A size of zero puts the corners on the piece's centre, so the y of any vertex is the height
    // of the layer itself. With density 0.5 that is 900 x 0.14 = 126, and 626 when the layer is
    // raised by 500.
    piece.SetSize(0.0f, 0.0f);
    piece.density = 0.5f;
    piece.ShowAtOnce();
    CCloudPiecesRenderer::SVertex at0[6], at500[6];
    ASSERT_TRUE(op.WritePiece(piece, D3DXVECTOR2(0, 0), 0.0f, Inside(), lighting, 0, at0));
    ASSERT_TRUE(op.WritePiece(piece, D3DXVECTOR2(0, 0), 500.0f, Inside(), lighting, 0, at500));
    // Over the eye: m (0.1 + 0.08 density) with m = 0.9 far.
    EXPECT_NEAR(at0[0].y, 900.0f * (0.1f + 0.04f), 1e-3f);
    EXPECT_NEAR(at500[0].y, at0[0].y + 500.0f, 1e-3f);
}

TEST(CloudPieces, DoublingTheFarDistanceDoublesSizesRadiiAndDistances)
{
    crt_srand(5);
    CCloudPiecesOperatorRenderer renderer;
    CCloudPiecesOperator op;
    ASSERT_TRUE(op.CreateAround(8, 0.3f, 1000.0f, &renderer));
    op.SetCoverage(1.0f);
    op.Scatter(nullptr, nullptr);
    // This has to be a copy, because Update rescales the pieces in place and a reference would
    // compare them with themselves.
    const std::vector<SCloudPiece> before = op.GetPieces();
    CCamera camera;
    camera.SetProjection(D3DX_PI / 4.0f, 1.0f, 10.0f, 2000.0f);
    // No time passes and the first vector is zero, so no drift or fade mixes with the scaling. The
    // factor is the new far distance over the old, 2000 / 1000 = 2; the inner radius goes from
    // 1000 to 2000 and the outer from 1420 to 2840.
    op.Update(0.0f, &camera, D3DXVECTOR2(0.0f, 0.0f), D3DXVECTOR2(1.0f, 0.0f));
    EXPECT_FLOAT_EQ(op.GetArea().inner, 2000.0f);
    EXPECT_FLOAT_EQ(op.GetArea().outer, 2840.0f);
    EXPECT_FLOAT_EQ(op.GetArea().referenceFar, 2000.0f);
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_FLOAT_EQ(op.GetPieces()[i].a1, before[i].a1 * 2.0f);
        EXPECT_FLOAT_EQ(op.GetPieces()[i].b2, before[i].b2 * 2.0f);
        EXPECT_FLOAT_EQ(op.GetPieces()[i].first, before[i].first * 2.0f);
        EXPECT_FLOAT_EQ(op.GetPieces()[i].second, before[i].second * 2.0f);
    }
}

// The far cloud test belongs to this suite as well, since it too reads a pack from the program
// folder that the fixture fills.
class CloudPackTest : public CloudFixture {};

TEST_F(CloudPackTest, EntriesGiveTheAtlasAndTheLastEntryServesNumbersBeyond)
{
    // Entry 0: rows and columns 0 (taken as 1); entry 1: a 4 x 1 atlas.
    const datagen::Bytes texture = datagen::CloudPieceTexture();
    // This replaces the file 64 written by SetUp, so it must come before the packs are loaded. The
    // path stays the same, because it follows from the file number.
    WriteData(64, datagen::MakeResourcePack(
                      {datagen::CloudEntry(texture, 0, 0), datagen::CloudEntry(datagen::FarCloudTexture(), 4, 1)}));
    std::string path;
    ASSERT_TRUE(GetDataFilePath(64, path));
    struct Case {
        DWORD number;
        DWORD columns, rows;
    };
    // The pack holds entries 0 and 1, so number 7 falls back to entry 1 and gives its 4 columns
    // and 1 row. Entry 0 shows that a stored 0 is read as 1, which keeps the cell size from being
    // divided by zero.
    for (const Case& c : {Case{0, 1, 1}, Case{1, 4, 1}, Case{7, 4, 1}}) {
        CCloudPiecesRenderer renderer;
        ASSERT_TRUE(renderer.LoadPack(&device_, &creator_, 8, nullptr, path, c.number, TRUE)) << c.number;
        EXPECT_EQ(renderer.GetTexture().columns, c.columns) << c.number;
        EXPECT_EQ(renderer.GetTexture().rows, c.rows) << c.number;
    }
    // Cell 5 of a 2 x 3 atlas (rows along u, columns along v).
    const SCloudTexture atlas{nullptr, 2, 3};
    // Cell 5 is the last of six: the third of three steps along u, starting at 2/3, and the second
    // of two along v, from 0.5 to 1.
    const SCloudCell cell = atlas.Cell(5);
    EXPECT_FLOAT_EQ(cell.uLow, 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(cell.vLow, 0.5f);
    EXPECT_FLOAT_EQ(cell.vHigh, 1.0f);

    // An empty pack, a data range outside its entry and a wrong entry magic
    // fail the renderer.
    datagen::Bytes past = datagen::CloudPieceFile();
    // The first entry starts at byte 16, the same place where the wrong magic is written below.
    // Its field at offset 8 is overwritten with a value far larger than the file, so the range
    // check has to refuse it before anything is read.
    const std::uint32_t huge = 0x7FFFFFF0u;
    std::memcpy(past.data() + 16 + 8, &huge, 4);
    datagen::Bytes magic = datagen::CloudPieceFile();
    magic[16] = 'X';
    for (const datagen::Bytes& bad : {datagen::MakeResourcePack({}), past, magic}) {
        WriteData(64, bad);
        CCloudPiecesRenderer renderer;
        EXPECT_FALSE(renderer.LoadPack(&device_, &creator_, 8, nullptr, path, 0, TRUE));
    }
}

// ---- Far clouds ----------------------------------------------------------------------

TEST_F(CloudPackTest, FarCloudBanksStandOnTheRingAndKeepTheirPlacesOnANewRadius)
{
    crt_srand(3);
    std::string path;
    ASSERT_TRUE(GetDataFilePath(68, path));
    SCloudLighting lighting;
    CFarClouds far;
    ASSERT_TRUE(far.Create(&device_, 45000.0f, SFarCloudRecord{6, 0, 0.8f, 0.5f}, &lighting, path));
    ASSERT_EQ(far.GetBanks().size(), 6u);
    const D3DXVECTOR4 &top = far.GetCorner(0), &end = far.GetCorner(1), &bottom = far.GetCorner(2);
    // A bank may face any way round the ring, so its width is measured in x and z together. It
    // spans 10 degrees: 2 x 45000 x sin 5 degrees = 7844, and its height is a quarter of that,
    // 1961.
    const float width = std::sqrt((top.x - end.x) * (top.x - end.x) + (top.z - end.z) * (top.z - end.z));
    EXPECT_NEAR(width, 2.0f * 45000.0f * std::sin(D3DX_PI / 36.0f), 1.0f);
    EXPECT_NEAR(width, 7844.0f, 1.0f);
    EXPECT_NEAR(top.y - bottom.y, 1961.0f, 1.0f);
    EXPECT_EQ(far.GetWrittenTriangles(), 12u);
    for (const auto& bank : far.GetBanks()) {
        EXPECT_GE(bank.azimuth, 0.0f);
        EXPECT_LE(bank.azimuth, 2.0f * D3DX_PI);
        EXPECT_LT(bank.cell, 4u);
    }
    // The banks are copied before the radius changes. Azimuth and cell are then compared exactly,
    // because a new radius must rebuild the corners without drawing new random places, or the
    // clouds would jump round the horizon.
    const auto banks = far.GetBanks();
    far.SetRadius(90000.0f);
    for (std::size_t i = 0; i < banks.size(); ++i) {
        EXPECT_EQ(far.GetBanks()[i].azimuth, banks[i].azimuth);
        EXPECT_EQ(far.GetBanks()[i].cell, banks[i].cell);
    }
    EXPECT_NEAR(far.GetCorner(0).y - far.GetCorner(2).y, 2.0f * 1961.0f, 2.0f);

    // No banks or no alpha: no failure, nothing to draw.
    for (const SFarCloudRecord& none : {SFarCloudRecord{0, 0, 0.8f, 0.5f}, SFarCloudRecord{6, 0, 0.0f, 0.5f}}) {
        CFarClouds empty;
        EXPECT_TRUE(empty.Create(&device_, 45000.0f, none, &lighting, path));
        EXPECT_TRUE(empty.GetBanks().empty());
        EXPECT_EQ(empty.GetWrittenTriangles(), 0u);
    }
    CFarClouds missing;
    // Unlike a record that asks for no banks, a file that cannot be opened is a failure, and so is
    // a count too large to allocate, even though its pack is present.
    EXPECT_FALSE(missing.Create(&device_, 45000.0f, SFarCloudRecord{6, 0, 0.8f, 0.5f}, &lighting, path + "x"));
    CFarClouds tooMany;
    EXPECT_FALSE(tooMany.Create(&device_, 45000.0f, SFarCloudRecord{0xFFFFFFFFu, 0, 0.8f, 0.5f}, &lighting, path));
}

// ---- Cloud planes --------------------------------------------------------------------

namespace {

// Gives back a plane already shown and sets up the caller's camera with it; later updates need
// that same camera. The far distance is set before Update reads it. With 8000 over 8 cells, a cell
// is 1000 wide, and the grid centred on the eye starts at -4000.
CCloudPlane ShownPlane(CCamera& camera)
{
    CCloudPlane plane;
    SCloudPlaneParams params;
    params.followsCamera = 1;
    params.extent = 8000.0f;
    params.cells = 8;
    params.repeat = 4.0f;
    plane.Init(params);
    plane.Show(true);
    camera.SetProjection(D3DX_PI / 4.0f, 1.0f, 10.0f, 1000.0f);
    plane.Update(&camera, D3DXVECTOR2(0.0f, 0.0f), 0.0f, true, 0.0f);
    return plane;
}

}  // namespace

TEST(CloudPlane, FadesScrollsFindsItsCellsAndFollowsTheFarDistance)
{
    CCamera camera;
    CCloudPlane plane = ShownPlane(camera);
    EXPECT_FLOAT_EQ(plane.GetCellSize(), 1000.0f);
    EXPECT_FLOAT_EQ(plane.GetOriginFirst(), -4000.0f);
    // A coordinate on the far border lies in the last cell.
    EXPECT_EQ(plane.CellOf(plane.GetOriginFirst() + 8.0f * 1000.0f, plane.GetOriginFirst()), 7);
    EXPECT_EQ(plane.CellOf(plane.GetOriginFirst() + 999.0f, plane.GetOriginFirst()), 0);
    // The vector is the shift of one update and is not multiplied by the 0.1 of time. Seven
    // updates of 0.7 make -4.9, which wraps to -0.9, so both offsets stay above -1 and at most 0.
    for (int i = 0; i < 7; ++i) {
        plane.Update(&camera, D3DXVECTOR2(0.3f, 0.7f), 0.1f, true, 0.0f);
        EXPECT_LE(plane.GetScrollFirst(), 0.0f);
        EXPECT_GT(plane.GetScrollFirst(), -1.0f);
        EXPECT_LE(plane.GetScrollSecond(), 0.0f);
        EXPECT_GT(plane.GetScrollSecond(), -1.0f);
    }
    EXPECT_NEAR(plane.GetScrollFirst(), -0.1f, 1e-4f);  // -2.1 wrapped
    camera.SetClipDistances(10.0f, 2000.0f);
    plane.Update(&camera, D3DXVECTOR2(0.0f, 0.0f), 0.0f, true, 0.0f);
    EXPECT_FLOAT_EQ(plane.GetCellSize(), 2000.0f);
    EXPECT_FLOAT_EQ(plane.GetOriginFirst(), -8000.0f);

    // Fading out while fading is not allowed keeps the alpha.
    plane.Hide(false);
    plane.Update(&camera, D3DXVECTOR2(0.0f, 0.0f), 1.0f, false, 0.0f);
    EXPECT_EQ(plane.GetState(), CCloudPlane::FADING_OUT);
    EXPECT_FLOAT_EQ(plane.GetAlpha(), 1.0f);
    plane.Update(&camera, D3DXVECTOR2(0.0f, 0.0f), 1.0f, true, 0.0f);
    EXPECT_FLOAT_EQ(plane.GetAlpha(), 0.8f);
}

TEST(CloudPlane, EdgeVerticesAreClearTheCentreOpaqueAndRaysReadTheFade)
{
    CCamera camera;
    CCloudPlane plane = ShownPlane(camera);
    struct Case {
        DWORD row, column;
        float fade;
    };
    // Eight cells have nine vertices a side, with the centre at 4. Row 1 lies 3/4 of the way out,
    // and 0.75 squared is q. At column 5, q = 0.0625 would give 1.40625, which is cut to 1; on the
    // border q is 1 or more and the fade is 0.
    for (const Case& c : {Case{0, 4, 0.0f}, Case{8, 8, 0.0f}, Case{4, 0, 0.0f}, Case{4, 4, 1.0f}, Case{4, 5, 1.0f},
                          // q = 0.5625: (1 - 0.5625) x 1.5
                          Case{1, 4, 0.65625f}}) {
        EXPECT_FLOAT_EQ(plane.EdgeFade(c.row, c.column), c.fade) << c.row << " " << c.column;
    }
    // From the eye up through the grid's centre: the layer there is
    // 0.12 x 0.9 far high and its corners all fade 1.
    D3DXVECTOR4 hit;
    float opacity = 0.0f;
    // Aiming slightly off the axis keeps the hit inside one cell and not on the vertex at its
    // corner: at height 108 the ray is about 2.2 from the centre in x and in z.
    ASSERT_TRUE(plane.GetRayOpacity(D3DXVECTOR4(0, 0, 0, 1), D3DXVECTOR4(10, 500, 10, 1), &hit, &opacity));
    EXPECT_NEAR(hit.y, 108.0f, 1.0f);
    EXPECT_FLOAT_EQ(opacity, 1.0f);
    // Towards the edge between rows 1 and 2: the weights of the corners.
    const float z = -4000.0f + 1500.0f;  // half-way between rows 1 and 2
    // The segment is vertical, so it meets the layer at this same z. Row 1 fades to 0.65625 and
    // row 2 to 1, since its 1.125 is cut, which makes a mean of about 0.83.
    ASSERT_TRUE(plane.GetRayOpacity(D3DXVECTOR4(0, 0, z, 1), D3DXVECTOR4(0, 500, z, 1), &hit, &opacity));
    const float expected = 0.5f * plane.EdgeFade(1, 4) + 0.5f * plane.EdgeFade(2, 4);
    EXPECT_NEAR(opacity, expected, 0.02f);
    // A segment that ends below the layer, one that misses the grid, and an
    // off plane answer false.
    EXPECT_FALSE(plane.GetRayOpacity(D3DXVECTOR4(0, 0, 0, 1), D3DXVECTOR4(10, 50, 10, 1), &hit, &opacity));
    EXPECT_FALSE(plane.GetRayOpacity(D3DXVECTOR4(9000, 0, 9000, 1), D3DXVECTOR4(9500, 500, 9500, 1), &hit, &opacity));
    // Hiding at once needs no Update to take effect; the ray that follows is the one that hit the
    // layer above.
    plane.Hide(true);
    EXPECT_FALSE(plane.GetRayOpacity(D3DXVECTOR4(0, 0, 0, 1), D3DXVECTOR4(10, 500, 10, 1), &hit, &opacity));
}

// ---- Lens flare ----------------------------------------------------------------------

class LensFlareTest : public CloudFixture {};

TEST_F(LensFlareTest, ElementsStaySortedAndRefuseImageSeven)
{
    CLensFlare flare;
    ASSERT_TRUE(flare.Create(&device_, 1.0f));
    EXPECT_TRUE(flare.HasTargets());
    EXPECT_FALSE(flare.AddElement(7, 0.5f, 1.0f, 1.0f, {1, 1, 1, 1}));
    EXPECT_TRUE(flare.GetElements().empty());
    const float positions[] = {0.5f, -0.18f, 0.5f, 1.0f, 0.0f};
    // The loop index doubles as the image number, so the order of images shows where each element
    // went. Images 0 and 2 share position 0.5 and keep the order in which they were added.
    for (DWORD i = 0; i < 5; ++i) ASSERT_TRUE(flare.AddElement(i, positions[i], 1.0f, 1.0f, {1, 1, 1, 1}));
    const DWORD order[] = {1, 4, 0, 2, 3};
    ASSERT_EQ(flare.GetElements().size(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(flare.GetElements()[static_cast<std::size_t>(i)].image, order[i]) << i;
    // Without the texture set there is no flare.
    noFlareSet_ = true;
    CLensFlare none;
    EXPECT_FALSE(none.Create(&device_, 1.0f));
}

TEST_F(LensFlareTest, ThePlacementFollowsTheSunsAngleFromTheViewAxis)
{
    const float far = camera_.GetFar(), w = camera_.GetProjectionScale();
    CLensFlare::SPlacement p{};
    // On the axis (the light travels +z to the eye looking -z).
    ASSERT_TRUE(CLensFlare::Place(camera_, D3DXVECTOR4(0, 0, 1, 0), p));
    EXPECT_FLOAT_EQ(p.cosA, 1.0f);
    EXPECT_FLOAT_EQ(p.Q.x, 0.0f);
    EXPECT_FLOAT_EQ(p.Q.y, 0.0f);
    EXPECT_FLOAT_EQ(p.strength, 1.0f);
    EXPECT_NEAR(p.P.z, -(far - 100.0f), 1e-2f);
    // 60 degrees off the axis: |Q| = 2 tan 60 (far - 100) > 3 far w.
    const float angle = D3DX_PI / 3.0f;
    // Place still answers true here, with a strength of 0, so its answer does not mean that the
    // flare can be seen. The length of Q is 2 x 1.732 x 9900, about 34295.
    ASSERT_TRUE(CLensFlare::Place(camera_, D3DXVECTOR4(-std::sin(angle), 0, std::cos(angle), 0), p));
    EXPECT_GT(std::fabs(p.Q.x), 3.0f * far * w);
    EXPECT_FLOAT_EQ(p.strength, 0.0f);
    // At 90 degrees and behind the camera: no flare.
    EXPECT_FALSE(CLensFlare::Place(camera_, D3DXVECTOR4(-1, 0, 0, 0), p));
    EXPECT_FALSE(CLensFlare::Place(camera_, D3DXVECTOR4(0, 0, -1, 0), p));
}

TEST_F(LensFlareTest, AWindowPartlyOffTheScreenSlidesInsideAndOneWhollyOffGivesNone)
{
    const float far = camera_.GetFar();
    const float a = far * 0.846f, b = far * 0.09f;
    D3DXMATRIX projection;
    BuildCameraProjection(&projection, camera_, 256, 256);
    CLensFlare::SPlacement p{};
    CLensFlare::SWindow centre{}, left{};
    ASSERT_TRUE(CLensFlare::Place(camera_, D3DXVECTOR4(0, 0, 1, 0), p));
    ASSERT_TRUE(CLensFlare::ComputeWindow(p, projection, a, b, 256.0f, 256.0f, centre, nullptr));
    // The middle of 256 pixels is 128, and the window's edges are counted one pixel further, as in
    // screenX below, which makes 129.
    EXPECT_NEAR((centre.left + centre.right) * 0.5f, 129.0f, 1.0f);
    EXPECT_EQ(centre.right - centre.left, centre.bottom - centre.top);
    // The sun near the left edge (the window crosses x = 0).
    const float edge = std::atan(std::tan(D3DX_PI / 8.0f) * 0.98f);
    ASSERT_TRUE(CLensFlare::Place(camera_, D3DXVECTOR4(std::sin(edge), 0, std::cos(edge), 0), p));
    // The unslid width of the same window, from its projected corners.
    D3DXVECTOR4 S;
    CLensFlare::SWindow unused{};
    // This call is made for S alone, the window's centre in view space; its answer and its window
    // are ignored.
    CLensFlare::ComputeWindow(p, projection, a, b, 256.0f, 256.0f, unused, &S);
    // Repeats the window's own rounding: z is negated for the device's projection, -1..1 becomes
    // 0..256, the fraction is cut off and 1 is added. A different rounding could make the compared
    // width wrong by a pixel.
    auto screenX = [&](float x) {
        const D3DXVECTOR4 v(x, S.y, -S.z, S.w);
        D3DXVECTOR4 clip;
        D3DXVec4Transform(&clip, &v, &projection);
        return static_cast<int>((clip.x / clip.w + 1.0f) * 128.0f) + 1;
    };
    const int width = screenX(S.x + b) - screenX(S.x - b);
    ASSERT_TRUE(CLensFlare::ComputeWindow(p, projection, a, b, 256.0f, 256.0f, left, nullptr));
    // The window is moved and not cut: its left side stops at 0 while the width stays that of the
    // unslid one.
    EXPECT_EQ(left.left, 0);
    EXPECT_EQ(left.right - left.left, width);
    // Wholly off to the left: none.
    const float out = D3DX_PI / 8.0f * 1.6f;
    ASSERT_TRUE(CLensFlare::Place(camera_, D3DXVECTOR4(std::sin(out), 0, std::cos(out), 0), p));
    EXPECT_FALSE(CLensFlare::ComputeWindow(p, projection, a, b, 256.0f, 256.0f, left, nullptr));
}

// ---- Field sky -----------------------------------------------------------------------

namespace {

SSkyDomeDesc Dome()
{
    SSkyDomeDesc desc{};
    desc.light[0] = 0.3f;
    desc.light[1] = -0.45f;
    desc.light[2] = 0.84f;
    desc.D[0] = desc.D[1] = desc.D[2] = 255;
    desc.D[3] = 100;
    const BYTE base[4] = {70, 130, 210, 50}, white[4] = {255, 255, 255, 0};
    std::memcpy(desc.A, base, 4);
    std::memcpy(desc.B, white, 4);
    std::memcpy(desc.C, white, 4);
    const float distance = 0.5f;
    // The distance is a float kept in a byte array right after the four colour bytes, so it is
    // copied byte by byte and each array must hold at least 8.
    for (BYTE* c : {desc.A, desc.B, desc.C}) std::memcpy(c + 4, &distance, 4);
    desc.rings = 6;
    desc.segments = 12;
    return desc;
}

// Zero for both arguments asks for no pieces and no plane. The g of 1 lies just outside the
// permitted range on purpose, so that a sky made from this record shows it held at 0.999, and the
// brightness of 0.3 can be found again in the shared renderer value.
SCloudRecord Clouds(std::uint32_t pieces, std::uint32_t plane)
{
    SCloudRecord r{};
    for (int i = 0; i < 4; ++i) r.light[i] = r.base[i] = 0.5f;
    r.sunDirection[1] = -1.0f;
    r.pieceCount = pieces;
    r.planeFlag = plane;
    r.fogType = 3;
    r.fogParameters[0] = 100.0f;
    r.fogParameters[1] = 9000.0f;
    r.windFirst = 1.0f;
    r.windSpeed = 20;
    r.g = 1.0f;
    r.brightness = 0.3f;
    return r;
}

}  // namespace

class FieldSkyTest : public CloudFixture {};

TEST_F(FieldSkyTest, CreatesWhatTheRecordsAskForAndFailsOnWhatCannotBeMade)
{
    // Everything the sky links into the restore list leaves it with the sky.
    const int before = device_.GetDeviceMemoryCount();
    {
        // Dome and sun only.
        CFieldSky sky;
        ASSERT_TRUE(sky.Create(&device_, Dome(), 50000.0f, Clouds(0, 0), SFarCloudRecord{}));
        EXPECT_TRUE(sky.HasSun());
        EXPECT_FALSE(sky.GetPieces() || sky.GetPlane() || sky.GetFarClouds());
        // The sky has a camera of its own with a far distance of 50000; creating it must not leave
        // that one set on the device.
        EXPECT_EQ(device_.GetCamera(), &camera_);
        EXPECT_FLOAT_EQ(sky.GetSkyCamera().GetFar(), 50000.0f);
        EXPECT_NEAR(sky.GetSunDirection().y, -0.45f / std::sqrt(0.09f + 0.2025f + 0.7056f), 1e-4f);
    }
    // The braces end the sky's life before this count is taken. An object still linked here would
    // later be called on a device reset after its memory was gone.
    EXPECT_EQ(device_.GetDeviceMemoryCount(), before);
    {
        CFieldSky sky;
        ASSERT_TRUE(sky.Create(&device_, Dome(), 50000.0f, Clouds(12, 1), SFarCloudRecord{8, 0, 0.8f, 0.5f}));
        ASSERT_TRUE(sky.GetPieces() && sky.GetPlane() && sky.GetFarClouds());
        EXPECT_EQ(sky.GetPieces()->GetVisibleCount(), 12u);
        EXPECT_FLOAT_EQ(CloudRendererShare(), 0.3f);
        EXPECT_FLOAT_EQ(sky.GetLighting().g, 0.999f);
        EXPECT_FLOAT_EQ(sky.GetFarClouds()->GetRadius(), 45000.0f);
        EXPECT_EQ(sky.GetPlane()->GetState(), CCloudPlane::SHOWN);
        // Update comes before Prepare, which fills the buffers for the frame. The two counts are
        // added because the view may miss either the pieces or the plane.
        sky.Update(&device_, 0.5f);
        sky.Prepare(&device_);
        EXPECT_GT(sky.GetPiecesRenderer()->GetWrittenTriangles() + sky.GetPlaneRenderer()->GetWrittenPlanes(), 0u);
    }
    // Counts that would size absurd allocations, a missing pack: failures.
    CFieldSky huge;
    EXPECT_FALSE(huge.Create(&device_, Dome(), 50000.0f, Clouds(0xFFFFFFFFu, 0), SFarCloudRecord{}));
    // Three bytes cannot hold the plane's texture, and the record asks for a plane, so the whole
    // sky fails. This stays at the end because it overwrites the good file.
    WriteData(65, datagen::Bytes{1, 2, 3});
    CFieldSky broken;
    EXPECT_FALSE(broken.Create(&device_, Dome(), 50000.0f, Clouds(0, 1), SFarCloudRecord{}));
}

TEST_F(FieldSkyTest, ADeviceResetRebuildsEveryBufferAndTarget)
{
    CFieldSky sky;
    ASSERT_TRUE(sky.Create(&device_, Dome(), 50000.0f, Clouds(12, 1), SFarCloudRecord{8, 0, 0.8f, 0.5f}));
    CLensFlare flare;
    ASSERT_TRUE(flare.Create(&device_, 1.0f));
    ASSERT_TRUE(flare.AddElement(1, 0.5f, 1.0f, 1.0f, {1, 1, 1, 1}));
    // Sky and flare both exist before the loss, since the restore reaches what is linked with the
    // device at that time. The 8 banks must come back as 16 triangles without another call to
    // Create.
    d3d9sim::LoseDevice(Device(), 1);
    ASSERT_EQ(device_.RestoreLostDevice(), 1);
    EXPECT_TRUE(sky.GetDome()->HasBuffers());
    EXPECT_TRUE(sky.GetSun()->HasBuffer());
    EXPECT_TRUE(sky.GetPiecesRenderer()->HasBuffer());
    EXPECT_TRUE(sky.GetPlaneRenderer()->HasBuffers());
    EXPECT_TRUE(sky.GetFarClouds()->HasBuffer());
    // The far clouds' static buffer is written again with the same banks.
    EXPECT_EQ(sky.GetFarClouds()->GetWrittenTriangles(), 16u);
    EXPECT_TRUE(flare.HasTargets());

    // Without its targets (a failed reset) the flare draws nothing and
    // leaves the render target and the camera as they were.
    flare.OnLostDevice(&device_);
    IDirect3DSurface9* before = device_.GetDeviceRenderTarget(0);
    // Earlier draws are dropped from the recorder so that an empty list speaks for the flare
    // alone. The sun is straight ahead, where a flare with its targets would be placed at full
    // strength.
    ClearRecord();
    Device()->BeginScene();
    flare.Render(&device_, D3DXVECTOR4(0, 0, 1, 0), 8460.0f, 900.0f, 1.0f);
    Device()->EndScene();
    IDirect3DSurface9* after = device_.GetDeviceRenderTarget(0);
    EXPECT_EQ(before, after);
    EXPECT_TRUE(d3d9sim::GetRecorder(Device())->Current().draws.empty());
    EXPECT_EQ(device_.GetCamera(), &camera_);
    // Each query of the render target handed out a reference of its own, so both are released even
    // though they are the same surface.
    if (before) before->Release();
    if (after) after->Release();
}
