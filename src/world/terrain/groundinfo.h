// The floor kind (an 8-bit class of the floor) and floor value (0 to 1) of
// every place of a ground, beside its floor grid: a land or harbour ground
// keeps values per grid vertex and kinds per 400-unit square, a building
// ground both per 20-unit square. Made when the ground data file is read.
#pragma once

#include <cstdint>
#include <vector>

#include "world/terrain/floorcollision.h"
#include "win32/windef.h"

class CRyGroundInfo : public CGroundCollision {
public:
    virtual float GetValue(float x, float z) const = 0;
    virtual int GetKind(float x, float z) const = 0;
    // Reads the floor grid (header offset 92) and grids A (96) and B (100);
    // false when a part is damaged (that part is left empty).
    bool Load(const BYTE* header, IFile& file);
    // Height, normal, kind, value and cell flag of the grid at (x, z).
    void FillFloorInfo(float x, float z, SGroundFloorInfo* out) const;

protected:
    // The square size of grid A and grid B, and whether grid A holds one
    // byte per grid vertex.
    virtual int SquareA() const = 0;
    virtual int SquareB() const = 0;
    // The byte of a grid of squares at (x, z); false outside.
    static bool SquareByte(const std::vector<std::uint8_t>& grid, std::uint32_t rowLength, int square, float x, float z,
                           std::uint8_t* out);

    std::vector<std::uint8_t> m_gridA;
    std::vector<std::uint8_t> m_gridB;
    std::uint32_t m_nRowA = 0;
    std::uint32_t m_nRowB = 0;
};

class CLandGroundInfo : public CRyGroundInfo {
public:
    float GetValue(float x, float z) const override;
    int GetKind(float x, float z) const override;

protected:
    int SquareA() const override { return 0; }
    int SquareB() const override { return 400; }
};

class CBuildingGroundInfo : public CRyGroundInfo {
public:
    float GetValue(float x, float z) const override;
    int GetKind(float x, float z) const override;

protected:
    int SquareA() const override { return 20; }
    int SquareB() const override { return 20; }
};
