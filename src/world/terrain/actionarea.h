// The places of a ground where characters take a special posture (sit,
// lean), as the ground data file holds them.
#pragma once

#include <cstdint>

// Kind 0 a spot (radius 80 round P1), 1 a band 80 to both sides of
// P1 -> P2, 2 a band 25 to one side (-n) and 80 to the other (n), with
// n = (-d.z, d.x) / |d| and d = P2 - P1 in the ground plane.
struct SGroundActionArea {
    std::uint32_t kind = 0;
    float p1[4] = {0, 0, 0, 1};
    float p2[4] = {0, 0, 0, 1};
};
static_assert(sizeof(SGroundActionArea) == 36);

// A node of the action areas' tree: the box z before x; second 0 a leaf
// whose first is an area record.
struct SGroundActionAreaNode {
    float minZ, minX, maxZ, maxX;
    std::uint16_t first, second;
};
static_assert(sizeof(SGroundActionAreaNode) == 20);
