// Numbers the server sends, added to or taken from each other for display:
// the result is worked out in 64 bits and held to what a LONG shows, since
// the server's values may add past it.
#pragma once

#include <algorithm>
#include <limits>

#include "win32/windef.h"

inline LONG ClampToLong(long long value)
{
    return static_cast<LONG>(
        std::clamp<long long>(value, std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max()));
}
