// The effect table: 273 rows of 11 signed 16-bit values, one per effect
// identifier. Column 0 is the effect data number (-1: none), column 1 the
// texture set number; the effect managers read the two as one 32-bit value.
#pragma once

#include "win32/windef.h"

inline constexpr DWORD kEffectTableRowCount = 273;

// Copies row index; FALSE (and nothing copied) outside the table.
BOOL GetGraphicTableEntry(DWORD index, SHORT row[11]);
