// The landmark map of the world: landmark points by map cell, for the
// compass. Cells are 2560000 world units square; the key of a cell holds
// (z / 2560000) in its upper 16 bits and (x / 2560000) in its lower 16 bits,
// each quotient truncated toward zero and cut to 16 bits.
#pragma once

#include <map>
#include <vector>

#include "data/mempack.h"
#include "win32/windef.h"

inline constexpr LONG LANDMARK_CELL_SIZE = 2560000;

struct CLandMarkMapPoint {
    LONG m_nA = 0;
    LONG m_nKind = 0;
    LONG m_nNumber = 0;
    LONG m_nX = 0;
    LONG m_nZ = 0;
    // x and z modulo the cell size, with the sign of x and z.
    LONG m_nCellX = 0;
    LONG m_nCellZ = 0;
};

using CLandMarkList = std::vector<CLandMarkMapPoint>;

class CLandMarkMap {
public:
    static DWORD GetCellKey(LONG x, LONG z);

    // Reads a 32-bit count and that many records of five signed 32-bit values
    // (a, kind, number, x, z), appending each point to its cell. A count of 0
    // is an empty map. A count the data cannot hold fails before anything is
    // added; false also when a record is cut short.
    bool Load(CMemPack& pack);
    // Opens data file 26 at path (a packed data file) and loads it.
    bool LoadFile(const std::string& path);
    void Add(LONG a, LONG kind, LONG number, LONG x, LONG z);
    void RemoveAll() { m_cells.clear(); }

    // The points of a cell key, or null.
    const CLandMarkList* Lookup(DWORD key) const;
    int GetCellCount() const { return static_cast<int>(m_cells.size()); }
    int GetPointCount() const;

private:
    std::map<DWORD, CLandMarkList> m_cells;
};
