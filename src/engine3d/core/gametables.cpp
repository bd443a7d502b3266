#include "engine3d/core/gametables.h"

#include <array>
#include <utility>

namespace {

// Rows of the effect table that the effects of the game use (115 for the sea
// battle's area, 116 to 138 and 165 to 179 for spells and hits, 244 for the
// fixed model, and the ships' and the sea battle's rows below) name effect data
// row - 6 with texture set 2, as row 123 does in the game, which also keeps
// its two further numbers; row 1 names data 0 with texture set 1; every
// other row is "none"; row 20 names the ocean's wave-cap texture set 3 and
// row 22 the storm spray's texture set 4.
// The data generator writes the data they name.

constexpr SGraphicTableEntry kNone = {{-1, 0, 0, 0, 0, -1, 0, -1, 0, -1, 0}};

std::array<SGraphicTableEntry, kEffectTableRows> MakeEffectTable()
{
    std::array<SGraphicTableEntry, kEffectTableRows> rows;
    rows.fill(kNone);
    auto used = [&](int first, int last) {
        for (int r = first; r <= last; ++r) rows[r] = {{static_cast<SHORT>(r - 6), 2, 0, 0, 0, -1, 0, -1, 0, -1, 0}};
    };
    used(115, 138);
    used(165, 179);
    used(244, 244);
    // The ships' rows: other ships' wakes and splashes (9 to 17), type
    // effects (25 to 27), the own ship's (43 to 51), harbour water and
    // state effects, shots and the sea creatures' surfacing and strikes;
    // the sea battle's shells, muzzles, hits and crash (59 to 105, 153 to
    // 164) and its mines' splash, markers and explosions (111 to 113, 147,
    // 148, 180).
    for (const auto& [first, last] : {std::pair{9, 17},
                                      {25, 27},
                                      {43, 58},
                                      {59, 105},
                                      {106, 110},
                                      {111, 113},
                                      {114, 114},
                                      {139, 152},
                                      {153, 164},
                                      {180, 180},
                                      {196, 203},
                                      {206, 206},
                                      {227, 228},
                                      {236, 239},
                                      {243, 243}})
        used(first, last);
    rows[1] = {{0, 1, 0, 0, 0, -1, 0, -1, 0, -1, 0}};
    rows[123] = {{117, 2, 0, 0, 0, 823, 0, 824, 0, -1, 0}};
    // The ocean's wave caps: texture set 3, no effect data.
    rows[20] = {{-1, 3, 0, 0, 0, -1, 0, -1, 0, -1, 0}};
    // The storm spray's atlas: texture set 4.
    rows[22] = {{-1, 4, 0, 0, 0, -1, 0, -1, 0, -1, 0}};
    // The land battle's textures: texture sets 5 to 12.
    for (int r = 245; r <= 252; ++r) rows[r] = {{-1, static_cast<SHORT>(r - 240), 0, 0, 0, -1, 0, -1, 0, -1, 0}};
    return rows;
}

const std::array<SGraphicTableEntry, kEffectTableRows>& EffectTable()
{
    static const std::array<SGraphicTableEntry, kEffectTableRows> table = MakeEffectTable();
    return table;
}

// Start value and first row of each type range, then the end mark.
constexpr LONG kTypeRanges[4][2] = {{0, 0}, {100, 10}, {200, 21}, {2147483647, 2147483647}};

constexpr SHORT kMotionSets[8][8] = {
    {0, 21, 29, -1, 37, -1, 42, 45}, {1, 22, 30, -1, -1, -1, 43, -1}, {2, 23, 31, -1, 38, -1, -1, -1},
    {3, 24, 32, -1, -1, -1, -1, -1}, {4, 25, 33, -1, -1, 40, -1, -1}, {5, 26, 34, -1, -1, 41, -1, -1},
    {6, 27, 35, -1, 39, -1, 44, -1}, {7, 28, 36, -1, -1, -1, -1, -1},
};
constexpr int kMotionSetRows = 21;

constexpr SMotionSetRow kMotionSetRowTable[6] = {
    {0, 0, 0.0f, 0.0f}, {0, 3, 0.07f, 5.0f},  {0, 6, 0.3f, 0.0f},
    {9, 9, 0.0f, 0.0f}, {12, 12, 0.0f, 0.0f}, {3, 3, 0.0f, 0.0f},
};

// The rows of the character motion, motion pair, character type and action
// tables belong to the game's character data; they hold "none" here.
const BYTE kEmptyRow[48] = {};

}  // namespace

bool GetGraphicTableEntry(int index, SGraphicTableEntry* out)
{
    const bool inside = index >= 0 && index < kEffectTableRows;
    if (out) *out = inside ? EffectTable()[static_cast<std::size_t>(index)] : kNone;
    return inside;
}

DWORD GetEffectDataKey(int index)
{
    SGraphicTableEntry row;
    GetGraphicTableEntry(index, &row);
    return static_cast<WORD>(row.values[0]) | (static_cast<DWORD>(static_cast<WORD>(row.values[1])) << 16);
}

int GetEffectIndexOf(int value)
{
    if (value < 0 || value > 26) return kNoEffect;
    if (value == 0 || value == 26) return 0;
    return value <= 6 ? 32 : 33;
}

int GetCharacterTypeRowIndex(int type)
{
    // The first range whose next range starts above the value (unsigned).
    for (int i = 0; i < 3; ++i)
        if (static_cast<DWORD>(kTypeRanges[i + 1][0]) > static_cast<DWORD>(type))
            return static_cast<int>(kTypeRanges[i][1] + (type - kTypeRanges[i][0]));
    return -1;
}

int GetMotionSetValue(int type, int column)
{
    if (column == -1) return -1;
    const int row = GetCharacterTypeRowIndex(type);
    if (row < 0 || row >= kMotionSetRows || column < 0 || column > 7) return -1;
    if (row < 8) return kMotionSets[row][column];
    return column == 0 ? row : -1;
}

const SMotionSetRow* GetMotionSetRow(int index)
{
    return index >= 0 && index < 6 ? &kMotionSetRowTable[index] : nullptr;
}

// The character motion table's values are the game's motion data, which
// this client does not have: until they come, this one place answers the
// body motions the generated tree holds for the two base bodies (0x100
// standing, for motion 0 and motion 4 where motion 3's chain leads; 0x101
// walking and running, motions 1 and 2; the land battle's motions: 0x102
// the blow, for the attacks 8 and 9 and the counter 112; 0x103 the flinch,
// for the hit 12 and the reaction 13; 0x104 the cheer, for the win 111) and
// "none" for every other motion, variant and type.
int GetCharacterMotionValue(int type, int motion, int column)
{
    if (column < 0) return -1;
    const int row = GetCharacterTypeRowIndex(type);
    if (row < 0 || row > 1 || column != 0) return -1;
    switch (motion) {
    case 0:
    case 4: return 0x100;
    case 1:
    case 2: return 0x101;
    case 8:
    case 9:
    case 112: return 0x102;
    case 12:
    case 13: return 0x103;
    case 111: return 0x104;
    default: return -1;
    }
}

ULONGLONG GetMotionPairValue(int motion)
{
    // Next motion -1 (none), the rest 0.
    return motion >= 0 && motion < kCharacterMotions ? 0xFFFFull : 0;
}

const BYTE* GetCharacterTypeRow(int index) { return index >= 0 && index < kCharacterTypeRows ? kEmptyRow : nullptr; }

const BYTE* GetActionRow(int index) { return index >= 0 && index < kActionRows ? kEmptyRow : nullptr; }

int GetCharacterTypeClass(int index)
{
    const BYTE* row = GetCharacterTypeRow(index);
    return row ? row[11] : 0;
}
