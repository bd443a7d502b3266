// The land renderer's occluder test.
#include <gtest/gtest.h>

#include "scenes/fieldrender.h"

namespace {

// A box x in [0, 100], z in [0, 100] behind a wall: everything with z > 200
// and y < 500 and x in [-1000, 1000] is occluded (planes face out).
COcclusion Wall()
{
    COcclusion o;
    o.planes[0] = {0, 0, -1, 200};    // z >= 200
    o.planes[1] = {0, 1, 0, -500};    // y <= 500
    o.planes[2] = {1, 0, 0, -1000};   // x <= 1000
    o.planes[3] = {-1, 0, 0, -1000};  // x >= -1000
    return o;
}

D3DXMATRIX Translation(float x, float y, float z)
{
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    m._41 = x;
    m._42 = y;
    m._43 = z;
    return m;
}

TEST(LandOccluder, HidesAModelWhoseFourTopCornersAllLieBehindIt)
{
    const D3DXVECTOR3 mn(0, 0, 0), mx(100, 180, 100);
    struct Case {
        const char* name;
        D3DXMATRIX world;
        bool hidden;
    } cases[] = {
        {"well behind", Translation(0, 0, 300), true},
        {"one edge in front", Translation(0, 0, 150), false},
        {"head above the wall", Translation(0, 400, 300), false},
        {"just at the wall's side", Translation(900, 0, 300), true},
        {"a corner past the side", Translation(950, 0, 300), false},
    };
    for (const Case& c : cases) EXPECT_EQ(OccluderHidesBox(Wall(), c.world, mn, mx), c.hidden) << c.name;
}

}  // namespace
