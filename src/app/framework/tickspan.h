// Wrap-safe difference of two millisecond clock values.
#pragma once

#include "win32/windef.h"

// to - from when to >= from; across the 32-bit wrap the wrapped difference
// minus one.
inline DWORD GetTickSpan(DWORD from, DWORD to)
{
    if (to >= from) return to - from;
    return static_cast<DWORD>(to - from - 1u);
}
