// The static tables that 3D and scene code reads: the effect table (one row
// of eleven values per effect identifier), the effect index of the sea
// scene's effect slots, the character motion tables, the motion pair table
// and the rows of character types and actions.
#pragma once

#include "win32/windef.h"

// The effect identifiers 0 to 272; 273 stands for none.
inline constexpr int kEffectTableRows = 273;
inline constexpr int kNoEffect = 273;

// Columns: 0 effect data number (-1 none), 1 texture-set number, 2 a value
// whose high byte the character effect code reads, 3 a flag, 5 and 7
// further numbers (-1 none); 4, 6, 8 and 10 are 0, 9 is -1.
struct SGraphicTableEntry {
    SHORT values[11];
};
// Copies the row of the index; false (row 0, no effect) outside the table.
bool GetGraphicTableEntry(int index, SGraphicTableEntry* out);
// Columns 0 and 1 as one word (column 0 low); 0xFFFF in either is none.
DWORD GetEffectDataKey(int index);

// The effect table row of a sea-scene effect value (0 to 26); 273 above.
int GetEffectIndexOf(int value);

// The character type rows: type values 0 to 99, 100 to 199 and 200 and up
// map to rows from 0, 10 and 21.
int GetCharacterTypeRowIndex(int type);

// Motion set table (types 0 to 9 and 100 to 110, columns 0 to 7): a motion
// set value, -1 for none and at once for column -1.
int GetMotionSetValue(int type, int column);
struct SMotionSetRow {
    LONG first, second;
    float blend, speed;
};
// Rows 0 to 5; null outside.
const SMotionSetRow* GetMotionSetRow(int index);
// Character motion table (types 0 to 9, 100 to 110, 200 to 209; 119
// motions, columns 0 to 5): -1 for none and at once for column -1.
inline constexpr int kCharacterMotions = 119;
int GetCharacterMotionValue(int type, int motion, int column);
// The motion pair of a motion as one value, its first byte lowest.
ULONGLONG GetMotionPairValue(int motion);
// 61 character type rows and 46 action rows of 48 bytes; null outside.
inline constexpr int kCharacterTypeRows = 61;
inline constexpr int kActionRows = 46;
const BYTE* GetCharacterTypeRow(int index);
const BYTE* GetActionRow(int index);
// Byte 11 of a character type row: the class value (1 to 4 are the classes
// the overlay anchors treat apart); 0 outside the table.
int GetCharacterTypeClass(int index);
