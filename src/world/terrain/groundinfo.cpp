/*
 * Looks up one byte of floor data for a place on a ground and turns it into a kind number or a
 * value from 0 to 1. Load reads the floor grid first, then sizes grids A and B from the grid's
 * dimensions and the square sizes given by the derived class. The lookups share those two byte
 * vectors and their row lengths, and fall back to a default when a place or a grid is absent.
 */
#include "world/terrain/groundinfo.h"

#include <cmath>
#include <cstring>

namespace {

std::int32_t Word(const BYTE* header, std::size_t at)
{
    std::int32_t v = 0;
    std::memcpy(&v, header + at, 4);
    return v;
}

// Squares across a length: truncation of the length, then division.
std::uint32_t Squares(float cell, std::uint32_t cells, int square)
{
    // Computed in double and tested with a negated comparison, so NaN, negative and oversized
    // lengths give 0 squares. With 6 cells of 100 units and 400-unit squares, 600 / 400 gives 1
    // square.
    const double length = double(cell) * double(cells);
    if (!(length >= 0.0) || length > 2147483647.0) return 0;
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(length) / square);
}

bool ReadGrid(IFile& file, std::int32_t offset, std::size_t size, std::vector<std::uint8_t>& out)
{
    out.clear();
    if (!file.SeekTo(static_cast<DWORD>(offset))) return false;
    // Checked before the resize, so a damaged size fails here instead of allocating memory for
    // data the file does not hold.
    if (size > file.GetRemaining()) return false;
    out.resize(size);
    if (size > 0 && file.Read(out.data(), static_cast<DWORD>(size)) != size) {
        out.clear();
        return false;
    }
    return true;
}

}  // namespace

bool CRyGroundInfo::Load(const BYTE* header, IFile& file)
{
    m_gridA.clear();
    m_gridB.clear();
    m_nRowA = m_nRowB = 0;
    const std::int32_t gridAt = Word(header, 92), aAt = Word(header, 96), bAt = Word(header, 100);
    // An offset of -1 fails the load here, but for grids A and B it means the grid is absent. A
    // failure does not stop the later reads, so the other parts can still be filled.
    bool ok = gridAt != -1 && file.SeekTo(static_cast<DWORD>(gridAt)) && LoadGrid(file);
    std::uint64_t sizeA = 0, rowA = 0;
    // Square size 0 means one byte per vertex: 4 by 3 cells need 5 by 4, or 20 bytes. Widening
    // before the addition keeps the sum from wrapping.
    if (SquareA() == 0) {
        rowA = std::uint64_t(m_nW) + 1;
        sizeA = rowA * (std::uint64_t(m_nH) + 1);
    } else {
        rowA = Squares(m_fCellX, m_nW, SquareA());
        sizeA = rowA * Squares(m_fCellZ, m_nH, SquareA());
    }
    const std::uint64_t rowB = Squares(m_fCellX, m_nW, SquareB());
    const std::uint64_t sizeB = rowB * Squares(m_fCellZ, m_nH, SquareB());
    if (aAt != -1) {
        m_nRowA = static_cast<std::uint32_t>(rowA);
        if (sizeA > 0x7FFFFFFF || !ReadGrid(file, aAt, std::size_t(sizeA), m_gridA)) ok = false;
    }
    m_nRowB = static_cast<std::uint32_t>(rowB);
    if (bAt != -1 && (sizeB > 0x7FFFFFFF || !ReadGrid(file, bAt, std::size_t(sizeB), m_gridB))) ok = false;
    return ok;
}

bool CRyGroundInfo::SquareByte(const std::vector<std::uint8_t>& grid, std::uint32_t rowLength, int square, float x,
                               float z, std::uint8_t* out)
{
    // The negated comparisons also reject NaN, and the bound keeps the casts to 64 bits defined.
    if (rowLength == 0 || grid.empty() || !(std::fabs(x) < 2e9f) || !(std::fabs(z) < 2e9f)) return false;
    const std::int64_t column = static_cast<std::int64_t>(x) / square;
    const std::int64_t row = static_cast<std::int64_t>(z) / square;
    const std::int64_t rows = std::int64_t(grid.size() / rowLength);
    if (column < 0 || row < 0 || column >= std::int64_t(rowLength) || row >= rows) return false;
    *out = grid[std::size_t(row * rowLength + column)];
    return true;
}

void CRyGroundInfo::FillFloorInfo(float x, float z, SGroundFloorInfo* out) const
{
    out->height = GetHeight(x, z, &out->normal);
    out->kind = GetKind(x, z);
    out->value = GetValue(x, z);
    out->cellFlag = GetCellFlag(x, z);
}

float CLandGroundInfo::GetValue(float x, float z) const
{
    if (m_gridA.empty() || !HasGrid()) return 1.0f;
    const float u = x / m_fCellX, v = z / m_fCellZ;
    // Left of or in front of the grid is outside it (truncation alone would
    // put -0.5 into cell 0 and extrapolate its corners).
    if (!(u >= 0.0f) || !(v >= 0.0f) || !(u < 2e9f) || !(v < 2e9f)) return 1.0f;
    const auto i = static_cast<std::int64_t>(u), j = static_cast<std::int64_t>(v);
    if (i < 0 || j < 0 || i >= std::int64_t(m_nW) || j >= std::int64_t(m_nH)) return 1.0f;
    const float fu = u - float(i), fv = v - float(j);
    // A zero byte counts as 1 and any other byte as 0. Corner i + 1 exists even in the last cell
    // because a row holds m_nW + 1 vertices.
    const auto corner = [&](std::int64_t ci, std::int64_t cj) {
        return m_gridA[std::size_t(cj * m_nRowA + ci)] == 0 ? 1.0f : 0.0f;
    };
    // Bit 0 of the cell's flags picks the diagonal that splits it, and r is the corner facing that
    // diagonal. With the bit clear, fu 0.25 and fv 0.5 weigh the corners 0.375, 0.125 and 0.5,
    // which add up to 1.
    float r = 0.0f, ca = 0.0f, cb = 0.0f, a = 0.0f, b = 0.0f;
    if (Flags(std::uint32_t(i), std::uint32_t(j)) & 1) {
        if (fu > fv)
            r = corner(i + 1, j), ca = corner(i, j), a = 1.0f - fu, cb = corner(i + 1, j + 1), b = fv;
        else
            r = corner(i, j + 1), ca = corner(i + 1, j + 1), a = fu, cb = corner(i, j), b = 1.0f - fv;
    } else {
        if (fu + fv < 1.0f)
            r = corner(i, j), ca = corner(i + 1, j), a = fu, cb = corner(i, j + 1), b = fv;
        else
            r = corner(i + 1, j + 1), ca = corner(i, j + 1), a = 1.0f - fu, cb = corner(i + 1, j), b = 1.0f - fv;
    }
    return r * (1.0f - a) * (1.0f - b) + ca * a * (1.0f - b) + cb * b;
}

int CLandGroundInfo::GetKind(float x, float z) const
{
    std::uint8_t kind = 0;
    return SquareByte(m_gridB, m_nRowB, 400, x, z, &kind) ? kind : 0;
}

float CBuildingGroundInfo::GetValue(float x, float z) const
{
    std::uint8_t value = 0;
    // The opposite sense to the land grid: a non-zero byte gives 1, and a place without a byte
    // gives 0.
    return SquareByte(m_gridA, m_nRowA, 20, x, z, &value) && value != 0 ? 1.0f : 0.0f;
}

int CBuildingGroundInfo::GetKind(float x, float z) const
{
    std::uint8_t kind = 0;
    // Without a byte the kind is 10 here, but 0 on a land ground.
    return SquareByte(m_gridB, m_nRowB, 20, x, z, &kind) ? kind : 10;
}
