// The occluder test the land renderer shares with the ground's tree walk:
// a character box is hidden when its four top corners, placed by its world
// matrix, lie in the volume a wall hides from the camera.
#include <gtest/gtest.h>

#include "scenes/fieldrender.h"

namespace {

// A wall 2000 wide and 500 high across z = 200, seen from (0, 250, -1000)
// looking along +z.
COcclusion Wall()
{
    const float corners[9] = {-1000, 500, 200, -1000, 0, 200, 1000, 500, 200};
    COcclusion o;
    o.SetCorners(corners);
    EXPECT_TRUE(o.BuildVolume({0, 250, -1000, 1}, {0, 0, 1, 0}));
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
    const D3DXVECTOR4 mn(0, 0, 0, 1), mx(100, 180, 100, 1);
    // Behind the wall its volume widens: at z = 300 the top edge is seen at
    // y 520.8 and the side at x 1083.
    struct Case {
        const char* name;
        D3DXMATRIX world;
        bool hidden;
    } cases[] = {
        {"well behind", Translation(0, 0, 300), true},
        {"one edge in front", Translation(0, 0, 150), false},
        {"head above the wall", Translation(0, 400, 300), false},
        {"just at the wall's side", Translation(900, 0, 300), true},
        {"a corner past the side", Translation(1000, 0, 300), false},
    };
    const COcclusion wall = Wall();
    for (const Case& c : cases) EXPECT_EQ(wall.HidesBoxTop(mn, mx, &c.world), c.hidden) << c.name;
}

}  // namespace
