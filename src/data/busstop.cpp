/*
 * Loads the stop table from a file or from memory through one shared record reader, then answers
 * lookups by id. Neither load clears the map first, so a second load merges into the first unless
 * Release runs between them.
 */
#include "data/busstop.h"

#include "data/mempack.h"

namespace {

constexpr DWORD kRecordSize = 20;

BOOL ReadStops(CMemPack& pack, std::map<DWORD, CDataEventBusStop>& map)
{
    const DWORD count = pack.ReadDWord();
    if (pack.IsFailed() || count == 0) return FALSE;
    for (DWORD i = 0; i < count; ++i) {
        // Checked before each record, so a short file never adds a half-read stop.
        if (pack.GetRemaining() < kRecordSize) return FALSE;
        const DWORD id = pack.ReadDWord();
        const LONG area = static_cast<LONG>(pack.ReadDWord());
        const LONG x = pack.ReadLong();
        const LONG z = pack.ReadLong();
        const LONG direction = pack.ReadLong();
        // The file puts the direction last, but the constructor takes it before x and z.
        map.insert_or_assign(id, CDataEventBusStop(id, area, direction, x, z));
    }
    return TRUE;
}

}  // namespace

BOOL CDataEventBusStopTable::Load(const std::string& path)
{
    CMemPackReadFile reader;
    if (!reader.OpenPlainFile(path)) return FALSE;
    const BOOL ok = ReadStops(reader, m_map);
    reader.Close();
    return ok;
}

BOOL CDataEventBusStopTable::LoadFromMemory(const BYTE* data, DWORD size)
{
    if (!data || size == 0) return FALSE;
    CMemPack pack(data, size);
    return ReadStops(pack, m_map);
}

const CDataEventBusStop* CDataEventBusStopTable::Lookup(DWORD id) const
{
    auto it = m_map.find(id);
    return it == m_map.end() ? nullptr : &it->second;
}

void CDataEventBusStopTable::Release() { m_map.clear(); }
