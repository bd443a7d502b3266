/*
 * Groups landmark points by map cell as they are read, so that a position's key finds its cell's
 * points in one map lookup; loading appends, so points already held stay unless RemoveAll runs
 * first.
 */
#include "data/gamecore_landmark.h"

DWORD CLandMarkMap::GetCellKey(LONG x, LONG z)
{
    // The mask keeps a negative x out of the z half: x = 5200000 and z = -2560000 give 2 and
    // 0xFFFF, so the key is 0xFFFF0002.
    const DWORD cellX = static_cast<DWORD>(x / LANDMARK_CELL_SIZE) & 0xFFFF;
    const DWORD cellZ = static_cast<DWORD>(z / LANDMARK_CELL_SIZE) & 0xFFFF;
    return cellZ << 16 | cellX;
}

void CLandMarkMap::Add(LONG a, LONG kind, LONG number, LONG x, LONG z)
{
    CLandMarkMapPoint point;
    point.m_nA = a;
    point.m_nKind = kind;
    point.m_nNumber = number;
    point.m_nX = x;
    point.m_nZ = z;
    point.m_nCellX = x % LANDMARK_CELL_SIZE;
    point.m_nCellZ = z % LANDMARK_CELL_SIZE;
    m_cells[GetCellKey(x, z)].push_back(point);
}

bool CLandMarkMap::Load(CMemPack& pack)
{
    const DWORD count = pack.ReadDWord();
    if (pack.IsFailed()) return false;
    // A record takes 20 bytes; dividing what remains, instead of multiplying the count, cannot
    // overflow.
    if (count > pack.GetRemaining() / 20) return false;
    for (DWORD i = 0; i < count; ++i) {
        const LONG a = pack.ReadLong();
        const LONG kind = pack.ReadLong();
        const LONG number = pack.ReadLong();
        const LONG x = pack.ReadLong();
        const LONG z = pack.ReadLong();
        // Points added before the cut stay in the map.
        if (pack.IsFailed()) return false;
        Add(a, kind, number, x, z);
    }
    return true;
}

bool CLandMarkMap::LoadFile(const std::string& path)
{
    CMemPackDecodeFile reader;
    if (!reader.OpenPackedFile(path)) return false;
    return Load(reader);
}

const CLandMarkList* CLandMarkMap::Lookup(DWORD key) const
{
    auto it = m_cells.find(key);
    return it == m_cells.end() ? nullptr : &it->second;
}

int CLandMarkMap::GetPointCount() const
{
    int n = 0;
    for (const auto& [key, list] : m_cells) n += static_cast<int>(list.size());
    return n;
}
