/*
 * Turns packed look bytes and colour words into look entries; the caller vouches for 13 readable
 * bytes and a valid table index.
 */
#include "net/protocol/charaappearance.h"

void SCharaAppearance::Unpack(const BYTE* b)
{
    m_entry[0].wNumber = b[0];
    m_entry[0].byColour[0] = b[1];
    m_entry[0].byColour[1] = b[2];
    m_entry[0].byColour[2] = b[3];
    m_entry[0].byColour[3] = 255;
    // Bytes 70 and 123 make 70123, which wraps to 4587.
    m_entry[1].wNumber = WORD(b[7] * 1000 + b[8]);
    m_entry[1].byColour[3] = 255;
    m_entry[2].wNumber = b[9];
    m_entry[2].byColour[0] = b[10];
    m_entry[2].byColour[1] = b[11];
    m_entry[2].byColour[2] = b[12];
    m_entry[2].byColour[3] = 255;
}

void SetLookEntry(SLookEntry* table, int index, WORD number, WORD packed)
{
    SLookEntry& e = table[index];
    e.wNumber = number;
    // 0x4321 yields 1, 2, 3, 4.
    for (int i = 0; i < 4; ++i) e.byColour[i] = BYTE((packed >> (4 * i)) & 15);
}
