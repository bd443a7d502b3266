// A colour channel given as a float already scaled to 0..255, as one byte:
// values outside 0..255 wrap within the byte instead of carrying into the
// next channel, and one beyond what a 32-bit integer holds (or not a number)
// has no low byte and gives 0.
#pragma once

#include "win32/windef.h"

inline BYTE LowByteOfScaled(float scaled)
{
    if (!(scaled > -2147483648.0f && scaled < 2147483648.0f)) return 0;
    return static_cast<BYTE>(static_cast<long long>(scaled) & 0xFF);
}
