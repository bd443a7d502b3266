// Feeds arbitrary bytes, as a field environment file (data file 47; the
// first byte is the scene reader's choice and is skipped), to the ground's
// data half, then asks what loaded: floor info, segments in every mode,
// model heights and touches, action areas, and the navigation mesh's
// location, snapping, casts, routes and approach points.
#include <cstdint>
#include <vector>

#include "data/datafile.h"
#include "world/terrain/ground.h"
#include "data/datacontext.h"
#include "engine3d/core/noise.h"
#include "engine3d/resources/rytexturecreator.h"
#include "settings/options.h"
#include "engine3d/core/random.h"
#include "engine3d/core/light.h"
#include "owned_contexts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    testsupport::OwnedContexts<CDataContext, engine::CEngineRandom, engine::CNoiseTables, CDefaultLights,
                               CTextureFormatSnapshot, CGameOptions>
        contexts;  // fresh for every input
    if (size < 1 + 120 || size > 0x7FFFFFFF) return 0;
    CMemoryBlockFile file(data + 1, static_cast<DWORD>(size - 1));
    CRyGround ground;
    ground.LoadDataFile(data + 1, file);
    const float points[][2] = {{0, 0}, {1500, 1500}, {2500, 1500}, {-5, -25}, {1e9f, -1e9f}, {4999, 4999}};
    for (const auto& p : points) {
        SGroundFloorInfo info;
        ground.GetFloorInfo(p[0], p[1], &info);
        float y = 0.0f;
        ground.ModelHeightAt(p[0], p[1], &y);
        SGroundActionArea area;
        ground.FindActionArea(p[0], p[1], &area);
        for (int mode = 0; mode <= 3; ++mode) {
            SGroundSegment s;
            s.start = {p[0], 1000.0f, p[1], 1.0f};
            s.end = {p[1], -1000.0f, p[0], 1.0f};
            s.mode = mode;
            SGroundHit hit;
            ground.TraceSegment(s, &hit);
        }
        ground.TouchesParallelogram({p[0], 0, p[1]}, {p[0] + 100, 0, p[1]}, {p[0], 100, p[1]});
    }
    CNavigationMesh& mesh = ground.GetNavigationMesh();
    const CPosition2D a{2800, 1600}, b{1600, 2800};
    mesh.LocateTriangle(a);
    CPosition2D reached;
    mesh.FindNearestReachablePoint({-100, -100}, &reached);
    SNavWallHit hit;
    mesh.CastWall({1600, 0, 2800, 1}, {5000, 0, 1000, 1}, &hit);
    std::vector<CPosition2D> route;
    mesh.FindPath(a, b, route);
    mesh.FindPath(b, {5500, 5200}, route);
    CPosition2D destination;
    mesh.FindApproachPoint(a, b, 100.0f, 400.0f, &destination);
    std::vector<std::uint16_t> near;
    mesh.CollectTrianglesNear(b, 300.0f, near);
    return 0;
}
