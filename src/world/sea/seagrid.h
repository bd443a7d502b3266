// The open sea's grid of world cells and the passability of the current
// field's cells.
//
// The sea wraps east to west: 64 cells of 25600 grid units (one grid unit is
// 100 world units) around in x; rows (z) do not wrap. Positions in the sea
// scene are local to the field; world cells are the local ones plus the
// field's origin cell.
//
// Sea-area block (one entry of data file 17, kept by the field): origin cell
// x, origin cell z, origin x and z in grid units, width and height in cells
// (six little-endian i32), then width x height cells of 20 bytes row after
// row: flags (negative: the cell has no passability record), three link
// values and four bytes the client leaves as read.
//
// Data file 18 holds one 1060-byte passability record per world cell at
// offset (z x 64 + x) x 1060: a mode (1 blocked, 2 open water, else the bit
// map) and a 64 x 64 bit map of 400-unit squares, 8 bytes a row, least
// significant bit first, a set bit being blocked; then data the client does
// not read.
#pragma once

#include <memory>
#include <vector>

#include "engine3d/core/position3d.h"
#include "win32/windef.h"

class CRyMap;

struct SSeaCell {
    int x = 0;
    int z = 0;
    bool operator==(const SSeaCell&) const = default;
};

inline constexpr int SEA_WORLD_COLUMNS = 64;
inline constexpr int SEA_CELL_GRID_UNITS = 25600;
inline constexpr int SEA_SQUARE_GRID_UNITS = 400;
inline constexpr DWORD SEA_RECORD_SIZE = 1060;
inline constexpr DWORD SEA_BLOCK_HEADER = 24;
inline constexpr DWORD SEA_CELL_SIZE = 20;

class CSeaAreaGrid {
public:
    CSeaAreaGrid() = default;
    ~CSeaAreaGrid() { Clear(); }
    CSeaAreaGrid(const CSeaAreaGrid&) = delete;
    CSeaAreaGrid& operator=(const CSeaAreaGrid&) = delete;

    // Takes the current field's sea-area block and reads the passability
    // records of its cells from data file 18; false without a block or when
    // the file does not open. A record cut short leaves its cell without one.
    bool Load(const CRyMap& map);
    // The same with the records read from a file image in memory.
    bool LoadFrom(const std::vector<BYTE>* block, const BYTE* records, DWORD size);
    // Forgets the block and deletes the records.
    void Clear();

    bool IsLoaded() const { return m_pBlock != nullptr; }
    SSeaCell GetOriginCell() const;
    // The field's origin in world units.
    CPosition3D GetOriginPosition() const;
    int GetWidth() const { return Header(16); }
    int GetHeight() const { return Header(20); }
    // The local cell of a position: truncating divisions.
    static SSeaCell PositionToCell(const CPosition3D& position);
    // The world cell: x brought into 0..63, z as it is.
    SSeaCell PositionToGlobalCell(const CPosition3D& position) const;
    // (2r + 1)^2 world cells, r = n / 2, row after row around the position's
    // world cell; out must have room for CountCellsAround(n).
    void GetCellsAround(SSeaCell* out, const CPosition3D& position, int n) const;
    static int CountCellsAround(int n);
    // The point (x and z) lies in an open-water square of the field.
    bool IsOpenWater(const CPosition3D& position) const;
    // The passability record of a local cell, or null.
    const BYTE* GetRecord(int i, int j) const;
    int GetRecordCount() const;

private:
    int Header(DWORD offset) const;
    LONG CellFlags(int i, int j) const;
    template <class ReadFn>
    void ReadRecords(ReadFn read);

    const std::vector<BYTE>* m_pBlock = nullptr;
    // The records by local cell (i + j x width); null where a cell has none.
    std::vector<std::unique_ptr<BYTE[]>> m_records;
};
