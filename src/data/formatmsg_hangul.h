// Korean particles that fit the last syllable of a text.
//
// A particle such as 을/를 or 으로/로 takes one form after a syllable with a
// final consonant and the other form otherwise. Digits count by how they are
// read aloud. Results live in a ring of 32 scratch buffers.
#pragma once

#include <array>

#include "win32/windef.h"

// Number of the final consonant of a Hangul syllable or ASCII digit in the
// compatibility jamo order (ㄱ 1 … ㅎ 30; ㄹ is 9); 0 for none or for any
// other character.
int GetFinalConsonantCode(WCHAR c);

// The scratch ring of the particle functions.
class CHangulPatchimCheck {
public:
    static constexpr int kBufferCount = 32;
    static constexpr int kBufferUnits = 1024;

    CHangulPatchimCheck() = default;
    // The current data context's.
    static CHangulPatchimCheck& Instance();

    // The next scratch buffer (wrapping from 31 to 0), its first unit cleared.
    WCHAR* NextBuffer();
    // The final consonant code of the last Hangul syllable or digit of the text.
    static int FinalConsonantOf(const WCHAR* text);

private:
    std::array<std::array<WCHAR, kBufferUnits>, kBufferCount> buffers_{};
    int next_ = 0;
};

// The text followed by the form of the example's particle pair that fits the
// text; an example of no known pair is appended as it is. Returns the text
// itself when the example is null. The result lives in the scratch ring; a
// text too long for a buffer is cut so that the particle still fits.
const WCHAR* AppendParticle(const WCHAR* text, const WCHAR* example);
