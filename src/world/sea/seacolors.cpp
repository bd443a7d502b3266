/*
 * Loads the table of colour sets into memory and moves one shared, published set towards the set
 * of the current cell. CreateFromFile fills the cell table and the sets; PlaceAtCell or Update
 * then looks up a cell's index and writes the result through GetPublishedColorSet. A blend runs
 * from a snapshot of the published colours, which has to be taken before they are overwritten.
 */
#include "world/sea/seacolors.h"

#include <cstddef>

#include "data/datapath.h"
#include "mfc/file.h"

namespace {

DWORD ReadU32(const BYTE* p) { return DWORD(p[0]) | (DWORD(p[1]) << 8) | (DWORD(p[2]) << 16) | (DWORD(p[3]) << 24); }

D3DXVECTOR4 ByteColour(const BYTE* p) { return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f}; }

D3DXVECTOR4 Lerp(const D3DXVECTOR4& a, const D3DXVECTOR4& b, float t)
{
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
}

// Byte layout of a record: water colours at 0 to 11, a gap, the sky's set at 28 to 103, light
// colours at 104 to 151. The caller must provide all 152 bytes.
void ConvertRecord(const BYTE* record, SSeaColorSet& set)
{
    for (int i = 0; i < SSeaColorSet::WATER_COLORS; ++i) set.water[i] = ByteColour(record + std::ptrdiff_t{4} * i);
    UnpackColourSet(set.atmosphere, record + 28);
    for (int i = 0; i < SSeaColorSet::LIGHT_COLORS; ++i)
        set.lights[i] = ByteColour(record + 104 + std::ptrdiff_t{4} * i);
}

}  // namespace

SSeaColorSet SSeaColorSet::Blend(const SSeaColorSet& a, const SSeaColorSet& b, float t)
{
    SSeaColorSet out;
    for (int i = 0; i < WATER_COLORS; ++i) out.water[i] = Lerp(a.water[i], b.water[i], t);
    CScatteringContinuousSky::BlendColourSets(out.atmosphere, a.atmosphere, b.atmosphere, t);
    for (int i = 0; i < LIGHT_COLORS; ++i) out.lights[i] = Lerp(a.lights[i], b.lights[i], t);
    return out;
}

SSeaColorSet& GetPublishedColorSet() { return CSeaColorShare::Current().published; }

bool CColorManager::Create()
{
    std::string path;
    if (!GetDataFilePath(56, path)) return false;
    return CreateFromFile(path);
}

bool CColorManager::CreateFromFile(const std::string& path)
{
    // Dropping the old tables first means that each early return below leaves HasTables false.
    Release();
    CFile file;
    if (!OpenDataFile(file, path)) return false;
    ULONGLONG length = 0;
    BYTE header[SEA_COLOR_HEADER_SIZE];
    if (!GetDataFileLength(file, length) || !ReadDataFileAt(file, header, sizeof header, 0)) return true;
    const DWORD width = ReadU32(header + 4), height = ReadU32(header + 8), count = ReadU32(header + 12);
    // Width and height are tested as signed because they are kept as int; a value of 2^31 or more
    // would turn negative there.
    if (ReadU32(header) != SEA_COLOR_MAGIC || count == 0 || static_cast<LONG>(width) <= 0 ||
        static_cast<LONG>(height) <= 0 || ReadU32(header + 16) != SEA_COLOR_RECORD_SIZE)
        return true;
    // The whole table and every record must lie in the file before anything
    // is made of them.
    const ULONGLONG cells = ULONGLONG(width) * height;
    // A 2 x 2 grid with 3 sets needs 20 + 16 + 456 = 492 bytes. Extra bytes at the end of the file
    // are accepted.
    const ULONGLONG need = SEA_COLOR_HEADER_SIZE + 4 * cells + ULONGLONG(SEA_COLOR_RECORD_SIZE) * count;
    if (need > length) return true;

    std::vector<BYTE> bytes(static_cast<std::size_t>(need - SEA_COLOR_HEADER_SIZE));
    if (!ReadDataFileAt(file, bytes.data(), static_cast<DWORD>(bytes.size()), SEA_COLOR_HEADER_SIZE)) return true;
    std::vector<DWORD> table(static_cast<std::size_t>(cells));
    for (std::size_t i = 0; i < table.size(); ++i) table[i] = ReadU32(bytes.data() + 4 * i);
    std::vector<SSeaColorSet> sets(count);
    const BYTE* record = bytes.data() + 4 * cells;
    for (SSeaColorSet& set : sets) {
        ConvertRecord(record, set);
        record += SEA_COLOR_RECORD_SIZE;
    }
    m_nWidth = static_cast<int>(width);
    m_nHeight = static_cast<int>(height);
    m_cells = std::move(table);
    m_sets = std::move(sets);
    // Progress 1 means that no blend is running. The published colours stay untouched here.
    m_nCurrent = 0;
    m_fProgress = 1.0f;
    return true;
}

void CColorManager::Release()
{
    m_cells.clear();
    m_sets.clear();
    m_nWidth = m_nHeight = 0;
    m_nCurrent = 0;
}

// The wide signed result keeps -1 apart from a stored index of 0xFFFFFFFF. The index is not
// compared with the number of sets, so callers do that before using it.
long long CColorManager::EntryAt(const SSeaCell& cell) const
{
    if (!HasTables() || cell.x < 0 || cell.x >= m_nWidth || cell.z < 0 || cell.z >= m_nHeight) return -1;
    return m_cells[static_cast<std::size_t>(cell.x) + static_cast<std::size_t>(m_nWidth) * cell.z];
}

void CColorManager::PlaceAtCell(const SSeaCell& cell, bool fromOpenSea)
{
    const long long entry = EntryAt(cell);
    if (entry < 0 || entry >= static_cast<long long>(m_sets.size())) return;
    m_nCurrent = static_cast<int>(entry);
    SSeaColorSet& published = GetPublishedColorSet();
    if (fromOpenSea) {
        m_from = published;
        m_fProgress = 0.0f;
    } else {
        m_fProgress = 1.0f;
    }
    // The new set shows at once; a blend then starts over from the colours
    // shown before.
    published = m_sets[static_cast<std::size_t>(entry)];
}

void CColorManager::Update(const SSeaCell& cell, float dt)
{
    const long long entry = EntryAt(cell);
    // Outside the grid a running blend stands still and resumes once the cell is inside again.
    if (entry < 0) return;
    SSeaColorSet& published = GetPublishedColorSet();
    // A set index beyond the sets keeps the set; a running blend goes on.
    if (entry != m_nCurrent && entry < static_cast<long long>(m_sets.size())) {
        m_nCurrent = static_cast<int>(entry);
        // A change of set in the middle of a blend starts from the mixed colours on show, so they
        // do not jump.
        m_from = published;
        m_fProgress = 0.0f;
    }
    if (m_fProgress >= 1.0f) return;
    // A full blend takes 50 units of dt: after 25 the progress is 0.5 and the colours are halfway.
    m_fProgress += dt * 0.02f;
    const SSeaColorSet& target = m_sets[static_cast<std::size_t>(m_nCurrent)];
    if (m_fProgress >= 1.0f) {
        m_fProgress = 1.0f;
        published = target;
    } else {
        published = SSeaColorSet::Blend(m_from, target, m_fProgress);
    }
}
