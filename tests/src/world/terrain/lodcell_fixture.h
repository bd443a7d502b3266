// A field of terrain cells over a map vertex array, linked to their
// neighbours as a tile links them, for the cell tests.
#pragma once

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "world/terrain/lodcell.h"

class CellField {
public:
    // cols x rows cells of size units; height(column, row) of each grid
    // vertex; every cell with the given flags and orientation.
    CellField(int cols, int rows, float size, const std::function<float(int, int)>& height, BYTE flags = 0,
              BYTE orientation = 1, DWORD poolSize = 4096)
        : cols_(cols), rows_(rows),
          cells_(std::make_unique<CLODCell[]>(static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows)))
    {
        for (int r = 0; r <= rows; ++r)
            for (int c = 0; c <= cols; ++c) {
                SLODVertex v;
                v.x = static_cast<float>(c) * size;
                v.z = static_cast<float>(r) * size;
                v.y = height(c, r);
                v.ny = 1.0f;
                v.red = static_cast<BYTE>(10 * c);
                v.green = static_cast<BYTE>(10 * r);
                v.blue = 50;
                vertices_.push_back(v);
            }
        pool_.Create(poolSize);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                CLODCell& cell = at(c, r);
                cell.SetPalette(&palette_);
                cell.SetCorners(Vertex(c, r), Vertex(c + 1, r), Vertex(c, r + 1), Vertex(c + 1, r + 1));
                cell.SetOrientation(orientation);
                cell.SetSynthesisFlags(flags);
                const SLODTexCoord uv[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
                cell.SetBaseUVs(uv);
                cell.SetNeighbour(CLODCell::ZM, get(c, r - 1));
                cell.SetNeighbour(CLODCell::ZP, get(c, r + 1));
                cell.SetNeighbour(CLODCell::XM, get(c - 1, r));
                cell.SetNeighbour(CLODCell::XP, get(c + 1, r));
                cell.SetNeighbour(CLODCell::XM_ZM, get(c - 1, r - 1));
                cell.SetNeighbour(CLODCell::XP_ZM, get(c + 1, r - 1));
                cell.SetNeighbour(CLODCell::XM_ZP, get(c - 1, r + 1));
                cell.SetNeighbour(CLODCell::XP_ZP, get(c + 1, r + 1));
            }
    }

    CLODCell& at(int c, int r)
    {
        return cells_[static_cast<std::size_t>(r) * static_cast<std::size_t>(cols_) + static_cast<std::size_t>(c)];
    }
    CLODCell* get(int c, int r) { return c < 0 || r < 0 || c >= cols_ || r >= rows_ ? nullptr : &at(c, r); }
    void ActivateAll()
    {
        for (int r = 0; r < rows_; ++r)
            for (int c = 0; c < cols_; ++c) at(c, r).Activate(pool_, vertices_.data());
    }
    // Refines every cell once (row order); true when all of them refined.
    bool RefineAll(const SLODTerrainValues& values)
    {
        bool all = true;
        for (int r = 0; r < rows_; ++r)
            for (int c = 0; c < cols_; ++c) all = at(c, r).Refine(pool_, values) && all;
        return all;
    }
    WORD Vertex(int c, int r) const { return static_cast<WORD>(r * (cols_ + 1) + c); }

    CLODVertexPool pool_;
    CRandomPalette palette_;
    std::vector<SLODVertex> vertices_;

private:
    int cols_, rows_;
    std::unique_ptr<CLODCell[]> cells_;
};

// The terrain noise as the generator defines it, written here on its own:
// x and z wrapped into [0, extent), a 32-bit linear congruential step seeded
// with x, (r0 + z) mod 133 more steps, and the 15 bits of one more step.
inline int ReferenceNoise(float x, float z, float extent = 2560000.0f)
{
    float xm = std::fmod(x, extent);
    if (xm < 0.0f) xm += extent;
    float zm = std::fmod(z, extent);
    if (zm < 0.0f) zm += extent;
    std::uint32_t s = static_cast<std::uint32_t>(xm);
    auto step = [&s] { s = s * 214013u + 2531011u; };
    step();
    const std::uint32_t r0 = (s >> 16) & 0x7FFF;
    const std::uint32_t n = (r0 + static_cast<std::uint32_t>(zm)) % 133;
    for (std::uint32_t i = 0; i < n; ++i) step();
    step();
    return static_cast<int>((s >> 16) & 0x7FFF);
}
