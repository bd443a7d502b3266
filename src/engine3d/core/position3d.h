// A point or direction of the engine: four floats, w = 1 for points.
#pragma once

struct CPosition3D {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    bool operator==(const CPosition3D&) const = default;
};
