// The figure beside the start-up information: the start-up model file (data
// file 24, "0000\bin\00000005.bin"): a little-endian 32-bit record count
// and that many 32-byte records of a packed appearance (16 bytes) and two
// pieces of equipment (32-bit item id, three colour bytes, one byte not
// read). A count the file does not hold is refused as a whole and the
// built-in models serve.
#pragma once

#include <cstddef>
#include <vector>

#include "net/protocol/charaappearance.h"
#include "win32/windef.h"

struct SStartupModel {
    enum { SIZE = 32 };
    BYTE appearance[SCharaAppearance::BLOCK_SIZE] = {};
    DWORD itemA = 0;
    BYTE colourA[3] = {};
    DWORD itemB = 0;
    BYTE colourB[3] = {};
};

// One equipment part of the figure: a part id (255: none) and four colour
// bytes.
struct SStartupEquipPart {
    WORD wPart = 255;
    BYTE byColour[4] = {255, 255, 255, 255};
};

// What the figure wears: its appearance and its four equipment parts (the
// last two stay none).
struct SStartupFigure {
    SCharaAppearance appearance;
    SStartupEquipPart equip[4];
};

class CStartupModelFile {
public:
    // The records of the file's bytes; false (and no records) when the count
    // is missing or the bytes do not hold that many records.
    bool LoadImage(const BYTE* data, std::size_t size);
    // Data file 24 of the program folder; false when it is missing or bad.
    bool Load();
    const std::vector<SStartupModel>& GetRecords() const { return m_records; }
    void Clear() { m_records.clear(); }

private:
    std::vector<SStartupModel> m_records;
};

// The part id the item table gives an item (255 when it has none).
using StartupItemPartLookup = int (*)(LONG itemId, void* user);

// The figure: with records one of them by GetRandom(count - 1), its
// equipment's part ids from the item table; without, one of the three
// built-in models by GetRandom(210) / 100.
SStartupFigure ChooseStartupFigure(const std::vector<SStartupModel>& records, StartupItemPartLookup lookup, void* user);
// The built-in model d (0 to 2) with its part ids from the item table.
SStartupFigure BuiltInStartupFigure(int d, StartupItemPartLookup lookup, void* user);
