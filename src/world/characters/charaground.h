// The characters' walks over the navigation mesh of the current ground
// (GetNavigationMesh: open ground while no field registers one), in world x
// and z.
#pragma once

#include "win32/windef.h"

// The point lies on walkable ground.
BOOL IsWalkable(float x, float z);
// Moves the point to the nearest walkable one.
void NearestWalkable(float* x, float* z);
// A route from a point to a goal as ground points (x, z pairs), at most
// maxPoints of them (a longer route keeps its start and its goal); FALSE
// when the goal cannot be reached.
BOOL FindWalkPath(float fromX, float fromZ, float toX, float toZ, float* points, int maxPoints, int* count);
// A probe segment: FALSE when clear, TRUE with the unit direction of the
// boundary it hits.
BOOL ProbeWalls(float fromX, float fromZ, float toX, float toZ, float* wallX, float* wallZ);
