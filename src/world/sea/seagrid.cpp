/*
 * Turns positions local to the field into world cells and tells whether a point is open water.
 * Load and LoadFrom keep a pointer to the sea-area block and hand ReadRecords a reader, which
 * fetches the passability records cell by cell for IsOpenWater to consult. The block is borrowed,
 * not copied, so it must stay alive until Clear or the next load. Without a block the header
 * fields read as zero, which makes the grid empty.
 */
#include "world/sea/seagrid.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <new>

#include "data/datapath.h"
#include "mfc/file.h"
#include "world/field/rymap.h"

namespace {

// Data file of the passability records.
constexpr unsigned FILE_PASSABILITY = 18;

// trunc(v x 0.01): world units to grid units, kept inside the int range.
int ToGridUnits(float v)
{
    const double d = std::trunc(static_cast<double>(v) * 0.01);
    // Converting a double outside the int range is undefined, so the limits are handled first. NaN
    // becomes INT_MIN, a negative value that IsOpenWater rejects.
    if (std::isnan(d) || d <= static_cast<double>(INT_MIN)) return INT_MIN;
    if (d >= static_cast<double>(INT_MAX)) return INT_MAX;
    return static_cast<int>(d);
}

int ClampToInt(long long v) { return static_cast<int>(v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : v); }

int WrapColumn(long long x)
{
    // The remainder keeps the sign of x: column -1 gives -1 and is moved to 63, while column 64
    // gives 0.
    const long long m = x % SEA_WORLD_COLUMNS;
    return static_cast<int>(m < 0 ? m + SEA_WORLD_COLUMNS : m);
}

}  // namespace

int CSeaAreaGrid::Header(DWORD offset) const
{
    if (!m_pBlock || m_pBlock->size() < SEA_BLOCK_HEADER) return 0;
    LONG v;
    std::memcpy(&v, m_pBlock->data() + offset, sizeof v);
    return v;
}

// There is no range check: i and j must lie in the grid, and the block must be large enough for
// its cells, as ReadRecords tests.
LONG CSeaAreaGrid::CellFlags(int i, int j) const
{
    const std::size_t at =
        SEA_BLOCK_HEADER + (static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * GetWidth()) * SEA_CELL_SIZE;
    LONG v;
    std::memcpy(&v, m_pBlock->data() + at, sizeof v);
    return v;
}

bool CSeaAreaGrid::Load(const CRyMap& map)
{
    Clear();
    const CSeaAreaBlock* block = map.GetSeaAreaHolder().get();
    if (!block) return false;
    std::string path;
    CFile file;
    if (!GetDataFilePath(FILE_PASSABILITY, path) || !file.Open(path.c_str(), CFile::modeRead | CFile::shareDenyNone)) {
        // The block is kept even when the file does not open, so IsLoaded is true and cell
        // conversions work, but IsOpenWater answers false for lack of records.
        m_pBlock = block;
        return false;
    }
    m_pBlock = block;
    ReadRecords([&file](BYTE* record, ULONGLONG offset) {
        try {
            // A failed seek, a short read or an exception costs only this cell its record; the
            // loop goes on with the next. MFC exceptions arrive as pointers and are freed with
            // Delete.
            if (file.Seek(static_cast<LONGLONG>(offset), CFile::begin) != offset) return false;
            return file.Read(record, SEA_RECORD_SIZE) == SEA_RECORD_SIZE;
        } catch (CException* e) {
            e->Delete();
            return false;
        }
    });
    file.Close();
    return true;
}

bool CSeaAreaGrid::LoadFrom(const std::vector<BYTE>* block, const BYTE* records, DWORD size)
{
    Clear();
    if (!block) return false;
    m_pBlock = block;
    ReadRecords([records, size](BYTE* record, ULONGLONG offset) {
        // Testing the offset first keeps the unsigned subtraction from wrapping.
        if (offset > size || size - offset < SEA_RECORD_SIZE) return false;
        std::memcpy(record, records + offset, SEA_RECORD_SIZE);
        return true;
    });
    return true;
}

template <class ReadFn>
void CSeaAreaGrid::ReadRecords(ReadFn read)
{
    const int width = GetWidth();
    const int height = GetHeight();
    // The map keeps only blocks whose cells fit; a block that does not is
    // treated as having no cells.
    if (width <= 0 || height <= 0 ||
        static_cast<unsigned long long>(width) * static_cast<unsigned long long>(height) * SEA_CELL_SIZE >
            m_pBlock->size() - SEA_BLOCK_HEADER)
        return;
    const SSeaCell origin = GetOriginCell();
    m_records.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int j = 0; j < height; ++j) {
        for (int i = 0; i < width; ++i) {
            if (CellFlags(i, j) < 0) continue;
            const long long z = static_cast<long long>(origin.z) + j;
            if (z < 0) continue;
            // Columns wrap but rows do not: with origin x 63, i = 1 reads column 0, and in row 2
            // that is (2 x 64 + 0) x 1060 = 135680.
            const ULONGLONG offset =
                (static_cast<ULONGLONG>(z) * SEA_WORLD_COLUMNS + WrapColumn(static_cast<long long>(origin.x) + i)) *
                SEA_RECORD_SIZE;
            std::unique_ptr<BYTE[]> record(new (std::nothrow) BYTE[SEA_RECORD_SIZE]);
            if (!record || !read(record.get(), offset)) continue;
            m_records[static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * width] = std::move(record);
        }
    }
}

void CSeaAreaGrid::Clear()
{
    m_records.clear();
    m_pBlock = nullptr;
}

SSeaCell CSeaAreaGrid::GetOriginCell() const { return {Header(0), Header(4)}; }

CPosition3D CSeaAreaGrid::GetOriginPosition() const
{
    return {static_cast<float>(Header(8)) * 100.0f, 0.0f, static_cast<float>(Header(12)) * 100.0f, 1.0f};
}

// Both steps truncate toward zero, so a point 100 grid units west of the field gives cell 0, not
// -1. The result alone cannot show that a position is outside.
SSeaCell CSeaAreaGrid::PositionToCell(const CPosition3D& position)
{
    return {ToGridUnits(position.x) / SEA_CELL_GRID_UNITS, ToGridUnits(position.z) / SEA_CELL_GRID_UNITS};
}

SSeaCell CSeaAreaGrid::PositionToGlobalCell(const CPosition3D& position) const
{
    const SSeaCell local = PositionToCell(position);
    const SSeaCell origin = GetOriginCell();
    // The sums are made in 64 bits so that extreme positions cannot overflow before x is wrapped
    // and z is clamped.
    return {WrapColumn(static_cast<long long>(local.x) + origin.x),
            ClampToInt(static_cast<long long>(local.z) + origin.z)};
}

int CSeaAreaGrid::CountCellsAround(int n)
{
    // An even n gives the same block as n + 1: 3 gives 9 cells, 4 and 5 both give 25. With n at -2
    // or below the count is 0.
    const long long r = n / 2;
    return r < 0 ? 0 : ClampToInt((2 * r + 1) * (2 * r + 1));
}

void CSeaAreaGrid::GetCellsAround(SSeaCell* out, const CPosition3D& position, int n) const
{
    const int r = n / 2;
    if (r < 0 || !out) return;
    const SSeaCell centre = PositionToGlobalCell(position);
    // With the centre in column 0 and n = 3, each row holds columns 63, 0, 1. Rows run from z - 1
    // to z + 1, which puts the centre cell at index 4.
    const int start = WrapColumn(static_cast<long long>(centre.x) - r);
    for (int i = -r; i <= r; ++i)
        for (int k = 0; k <= 2 * r; ++k)
            *out++ = {WrapColumn(static_cast<long long>(start) + k), ClampToInt(static_cast<long long>(centre.z) + i)};
}

const BYTE* CSeaAreaGrid::GetRecord(int i, int j) const
{
    const int width = GetWidth();
    if (i < 0 || j < 0 || i >= width || j >= GetHeight()) return nullptr;
    const std::size_t at = static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * width;
    return at < m_records.size() ? m_records[at].get() : nullptr;
}

int CSeaAreaGrid::GetRecordCount() const
{
    int n = 0;
    for (const auto& r : m_records) n += r != nullptr;
    return n;
}

bool CSeaAreaGrid::IsOpenWater(const CPosition3D& position) const
{
    if (!m_pBlock) return false;
    const int gx = ToGridUnits(position.x);
    const int gz = ToGridUnits(position.z);
    // Negative values must be rejected before the divisions, which would turn small ones into cell
    // 0.
    if (gx < 0 || gz < 0) return false;
    const int i = gx / SEA_CELL_GRID_UNITS;
    const int j = gz / SEA_CELL_GRID_UNITS;
    if (i >= GetWidth() || j >= GetHeight()) return false;
    // Only cells with non-negative flags got a record.
    const BYTE* record = GetRecord(i, j);
    if (!record || CellFlags(i, j) < 0) return false;
    LONG mode;
    std::memcpy(&mode, record, sizeof mode);
    if (mode == 1) return false;
    if (mode == 2) return true;
    // For gx = 30000 and gz = 1000 the cell is (1, 0), c = 4400 / 400 = 11 and r = 2. That selects
    // byte 4 + 16 + 1 = 21, bit 3, and the point is open when the bit is clear.
    const int c = (gx % SEA_CELL_GRID_UNITS) / SEA_SQUARE_GRID_UNITS;
    const int r = (gz % SEA_CELL_GRID_UNITS) / SEA_SQUARE_GRID_UNITS;
    return (record[4 + r * 8 + c / 8] & (1u << (c % 8))) == 0;
}
