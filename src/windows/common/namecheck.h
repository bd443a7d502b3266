// The one check of a typed name: its UTF-8 length, its size in the image
// font as a single line, then the bad-word and bad-name lists.
#pragma once

#include "mfc/string.h"

enum class ETypedName {
    Passes,
    TooLong,  // more UTF-8 bytes or wider than allowed
    TooTall,  // taller than one line
    Listed,   // holds a listed word or name
};

ETypedName CheckTypedName(const CString& name, int maxBytes, int maxWidth, int maxHeight);
