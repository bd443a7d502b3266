// A character's look as the server sends it: 13 packed bytes for the body
// (three look entries) and, for worn pieces, (16-bit number, 16-bit packed
// colours) pairs that fill a separate table of look entries.
#pragma once

#include "win32/windef.h"

// One look entry: a number and four colours (255 = unset).
struct SLookEntry {
    WORD wNumber = 0;
    BYTE byColour[4] = {255, 255, 255, 255};
    bool operator==(const SLookEntry&) const = default;
};

struct SCharaAppearance {
    enum { PACKED_SIZE = 13, BLOCK_SIZE = 16 };

    // First, second and third part.
    SLookEntry m_entry[3];

    // From the packed bytes b0..b12: first entry b0 with colours b1..b3;
    // b4..b6 unused; second entry number b7 * 1000 + b8 (kept in 16 bits)
    // with its colours left as they were; third entry b9 with colours
    // b10..b12. Colour 4 of every entry becomes 255.
    void Unpack(const BYTE* packed);
    bool operator==(const SCharaAppearance&) const = default;
};

// Entry index of table gets number and the four 4-bit groups of packed,
// lowest group first, as its colours.
void SetLookEntry(SLookEntry* table, int index, WORD number, WORD packed);
