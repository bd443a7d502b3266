// Names for the typed-name checks of the naming windows: the listed words
// loaded into the word lists, and texts measured in the generated game font.
#pragma once

#include <string>

#include "data/wordcheck.h"
#include "draw2d/fontmanager.h"
#include "text_tables.h"

namespace typednames {

// The listed words of the name checks: "SHARK" among the bad words,
// "KRAKEN" among the bad names.
inline bool LoadListedWords()
{
    const auto words = datagen::MakeWordList({u"SHARK"}, 8, 4);
    const auto names = datagen::MakeWordList({u"KRAKEN"}, 8, 4);
    return GetBadWordChecker().LoadFromMemory(words.first.data(), DWORD(words.first.size()), words.second.data(),
                                              DWORD(words.second.size())) &&
           GetBadNameChecker().LoadFromMemory(names.first.data(), DWORD(names.first.size()), names.second.data(),
                                              DWORD(names.second.size()));
}

// The measured extent of a text in the game font.
inline RECT TextExtent(const std::u16string& text)
{
    RECT r{0, 0, 0, 0};
    GetFontManager().MeasureText(text.c_str(), &r, 0, -1, -1);
    return r;
}

// 60 UTF-8 bytes of a character narrow enough to fit in 160 x 16 pixels
// (20 thin spaces of 8 pixels in the generated font); empty when none fits.
inline std::u16string SixtyNarrowBytes()
{
    struct SNarrow {
        const char16_t* unit;
        int bytes;
    };
    const SNarrow narrow[] = {{u"\u0301", 2}, {u"\u2009", 3}, {u"\u200A", 3}};
    for (const SNarrow& n : narrow) {
        std::u16string candidate;
        for (int i = 0; i < 60 / n.bytes; ++i) candidate += n.unit;
        const RECT r = TextExtent(candidate);
        if (r.right - r.left <= 160 && r.bottom - r.top <= 16) return candidate;
    }
    return {};
}

}  // namespace typednames
