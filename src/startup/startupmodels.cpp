/*
 * Supplies the figure shown beside the start-up information. Load checks the data file's size and
 * hands its bytes to LoadImage, which turns them into records or leaves the list empty.
 * ChooseStartupFigure then picks a record, or a built-in model when there are none, and both go
 * through the same helpers that look up the part ids.
 */
#include "startup/startupmodels.h"

#include <cstring>
#include <string>

#include "data/datapath.h"
#include "data/rulehelpers.h"
#include "mfc/file.h"

namespace {

constexpr unsigned kStartupModelFile = 24;

// Lowest byte first: 21 03 00 00 in hex gives 0x321, or 801.
DWORD ReadU32(const BYTE* p) { return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24; }

struct SBuiltIn {
    BYTE appearance[16];
    LONG itemA;
    BYTE colourA[3];
    LONG itemB;
    BYTE colourB[3];
};

constexpr SBuiltIn kBuiltIn[3] = {
    {{0x02, 0xca, 0xb6, 0xae, 0xca, 0xb6, 0xae, 0x01, 0x06, 0x06, 0xc8, 0x82, 0x6e, 0xc8, 0x82, 0x6e},
     801,
     {0xb4, 0xb4, 0xb4},
     801,
     {0xb4, 0xb4, 0xb4}},
    {{0x05, 0xca, 0xb6, 0xae, 0xca, 0xb6, 0xae, 0x01, 0x00, 0x0d, 0xca, 0xca, 0x40, 0xca, 0xca, 0x40},
     700,
     {0x80, 0x40, 0x40},
     102700,
     {0xff, 0x80, 0x80}},
    {{0x07, 0xf0, 0xf0, 0xde, 0xf0, 0xf0, 0xde, 0x01, 0x07, 0x0d, 0xe6, 0xaa, 0xf0, 0xe6, 0xaa, 0xf0},
     5404,
     {0xff, 0xb4, 0xff},
     105900,
     {0xff, 0xb4, 0xff}},
};

SStartupEquipPart Part(LONG item, const BYTE colour[3], StartupItemPartLookup lookup, void* user)
{
    SStartupEquipPart part;
    // A missing lookup and a negative answer both end as 255, the id for no part.
    const int id = lookup ? lookup(item, user) : 255;
    part.wPart = static_cast<WORD>(id < 0 ? 255 : id);
    part.byColour[0] = colour[0];
    part.byColour[1] = colour[1];
    part.byColour[2] = colour[2];
    part.byColour[3] = 255;
    return part;
}

SStartupFigure Figure(const BYTE* appearance, LONG itemA, const BYTE* colourA, LONG itemB, const BYTE* colourB,
                      StartupItemPartLookup lookup, void* user)
{
    SStartupFigure figure;
    figure.appearance.Unpack(appearance);
    figure.equip[0] = Part(itemA, colourA, lookup, user);
    figure.equip[1] = Part(itemB, colourB, lookup, user);
    return figure;
}

}  // namespace

bool CStartupModelFile::LoadImage(const BYTE* data, std::size_t size)
{
    m_records.clear();
    // Also keeps size - 4 below from wrapping round.
    if (!data || size < 4) return false;
    const DWORD count = ReadU32(data);
    // The count must fit in the bytes that follow it.
    if (count > (size - 4) / SStartupModel::SIZE) return false;
    m_records.resize(count);
    const BYTE* p = data + 4;
    for (SStartupModel& r : m_records) {
        std::memcpy(r.appearance, p, sizeof r.appearance);
        r.itemA = ReadU32(p + 16);
        std::memcpy(r.colourA, p + 20, 3);
        r.itemB = ReadU32(p + 24);
        std::memcpy(r.colourB, p + 28, 3);
        p += SStartupModel::SIZE;
    }
    return true;
}

bool CStartupModelFile::Load()
{
    // Cleared first, so every early return leaves an empty list and not an earlier file's records.
    m_records.clear();
    std::string path;
    if (!GetDataFilePath(kStartupModelFile, path)) return false;
    CFile file;
    if (!OpenDataFile(file, path)) return false;
    ULONGLONG length = 0;
    // A start-up model file is small; anything near a megabyte is not one.
    if (!GetDataFileLength(file, length) || length < 4 || length > (1u << 20)) return false;
    std::vector<BYTE> bytes(static_cast<std::size_t>(length));
    if (!ReadDataFileAt(file, bytes.data(), static_cast<DWORD>(length), 0)) return false;
    return LoadImage(bytes.data(), bytes.size());
}

SStartupFigure BuiltInStartupFigure(int d, StartupItemPartLookup lookup, void* user)
{
    // Values outside the table are clamped: -1 gives model 0 and 7 gives model 2.
    const SBuiltIn& m = kBuiltIn[d < 0 ? 0 : (d > 2 ? 2 : d)];
    return Figure(m.appearance, m.itemA, m.colourA, m.itemB, m.colourB, lookup, user);
}

SStartupFigure ChooseStartupFigure(const std::vector<SStartupModel>& records, StartupItemPartLookup lookup, void* user)
{
    // Integer division weights the choice: 57 gives model 0, 157 model 1, and only 200 or more
    // gives model 2, which is therefore rare.
    if (records.empty()) return BuiltInStartupFigure(GetRandom(210) / 100, lookup, user);
    // The argument is the highest index, so five records ask for GetRandom(4).
    const int index = GetRandom(static_cast<int>(records.size()) - 1);
    const SStartupModel& r = records[static_cast<std::size_t>(index)];
    return Figure(r.appearance, static_cast<LONG>(r.itemA), r.colourA, static_cast<LONG>(r.itemB), r.colourB, lookup,
                  user);
}
