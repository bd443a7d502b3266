// The sea's colours by world cell. Data file 56 gives every world cell one of
// a number of colour sets; the colour manager blends from the colours shown
// to the set of the cell the player is in, and publishes the result to the
// ocean, the sky and the sea scene's lights.
//
// Data file 56 (plain): the bytes "PSCD", then W, H, the set count N and the
// record size (152), each a little-endian u32; W x H u32 set indexes (cell
// x + W x z); N records of 152 bytes: three colours as RGBA bytes, 16 bytes
// not read, the sky's packed 76-byte colour set, twelve colours as RGBA
// bytes.
// A header that is wrong in any way, or a file shorter than its header asks
// for, leaves the manager without tables: the colours stay as they are.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/currentcontext.h"
#include "d3d9/d3dx9.h"
#include "world/sea/seagrid.h"
#include "win32/windef.h"
#include "world/sea/scatteringsky.h"

struct SSeaColorSet {
    enum { WATER_COLORS = 3, LIGHT_COLORS = 12 };
    D3DXVECTOR4 water[WATER_COLORS] = {};
    SSkyColourSetEx atmosphere{};
    D3DXVECTOR4 lights[LIGHT_COLORS] = {};

    // Each colour and each float of the sky's colour set from a toward b
    // by t.
    static SSeaColorSet Blend(const SSeaColorSet& a, const SSeaColorSet& b, float t);
};

// The colours shown now; they outlive the scenes and keep the last colours
// (held by the application, or by a test).
class CSeaColorShare : public CCurrentContext<CSeaColorShare> {
public:
    SSeaColorSet published;
};
SSeaColorSet& GetPublishedColorSet();

inline constexpr DWORD SEA_COLOR_MAGIC = 0x44435350;  // "PSCD"
inline constexpr DWORD SEA_COLOR_HEADER_SIZE = 20;
inline constexpr DWORD SEA_COLOR_RECORD_SIZE = 152;

class CColorManager {
public:
    // Reads data file 56; false only when it cannot be opened.
    bool Create();
    // The same over the file at path.
    bool CreateFromFile(const std::string& path);
    void Release();
    // At field entry: the cell's set is shown at once, or (coming from
    // another open-sea field) blended to from the colours shown.
    void PlaceAtCell(const SSeaCell& cell, bool fromOpenSea);
    void Update(const SSeaCell& cell, float dt);

    bool HasTables() const { return !m_sets.empty(); }
    int GetCurrentIndex() const { return m_nCurrent; }
    float GetProgress() const { return m_fProgress; }
    int GetSetCount() const { return static_cast<int>(m_sets.size()); }
    int GetGridWidth() const { return m_nWidth; }
    int GetGridHeight() const { return m_nHeight; }
    const SSeaColorSet& GetSet(int index) const { return m_sets[static_cast<std::size_t>(index)]; }

private:
    // The table entry of a cell inside the grid, or -1.
    long long EntryAt(const SSeaCell& cell) const;

    SSeaColorSet m_from;
    int m_nCurrent = 0;
    float m_fProgress = 1.0f;
    int m_nWidth = 0;
    int m_nHeight = 0;
    std::vector<DWORD> m_cells;
    std::vector<SSeaColorSet> m_sets;
};
