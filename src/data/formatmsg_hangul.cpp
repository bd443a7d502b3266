/*
 * Joins a text and a Korean particle, choosing the particle's form by the last syllable or digit
 * of the text. AppendParticle looks up the example's pair, gets the final consonant code and has
 * Compose build the result in the next buffer of the data context's ring. A result therefore holds
 * for 31 further compositions in that context.
 */
#include "data/formatmsg_hangul.h"

#include "data/datacontext.h"

#include <algorithm>

namespace {

struct ParticlePair {
    const char16_t* afterConsonant;
    const char16_t* otherwise;
};

// Tested in this order; an example matches either form of its pair.
constexpr ParticlePair kPairs[] = {
    {u"은", u"는"},       {u"이", u"가"},   {u"을", u"를"},   {u"과", u"와"},   {u"으로", u"로"},
    {u"이라도", u"라도"}, {u"이면", u"면"}, {u"이다", u"다"}, {u"이나", u"나"},
};
constexpr int kPairWithRieulException = 4;  // 으로 / 로
constexpr int kRieul = 9;

bool Same(const WCHAR* a, const char16_t* b)
{
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

int Length(const WCHAR* s)
{
    int n = 0;
    while (s[n]) ++n;
    return n;
}

// Copies `text` and then `suffix` into a scratch buffer, cutting the text so
// that the suffix and the terminator always fit.
WCHAR* Compose(const WCHAR* text, const WCHAR* suffix)
{
    WCHAR* buf = CHangulPatchimCheck::Instance().NextBuffer();
    // One unit is kept for the terminator. With a suffix of 2 units, a text of 1030 is cut to
    // 1021.
    const int cap = CHangulPatchimCheck::kBufferUnits - 1;
    const int suffixLen = std::min(Length(suffix), cap);
    const int textLen = std::min(Length(text), cap - suffixLen);
    std::copy(text, text + textLen, buf);
    std::copy(suffix, suffix + suffixLen, buf + textLen);
    buf[textLen + suffixLen] = 0;
    return buf;
}

}  // namespace

int GetFinalConsonantCode(WCHAR c)
{
    if (c >= 0xAC00 && c <= 0xD7A3) {
        const int t = (c - 0xAC00) % 28;
        if (t == 0) return 0;
        if (t <= 7) return t;
        // The final consonant index of a syllable skips the jamo that can't end one, so the shift
        // grows by one past each gap. For 달 the index is 8 and the code 9, which is kRieul.
        if (t <= 17) return t + 1;
        if (t <= 22) return t + 2;
        return t + 3;
    }
    switch (c) {
    case u'0': return 18;  // 영: ㅇ
    case u'3': return 17;  // 삼: ㅁ
    case u'6': return 1;   // 육: ㄱ
    case u'1':
    case u'7':
    case u'8': return kRieul;  // 일, 칠, 팔: ㄹ
    default: return 0;
    }
}

CHangulPatchimCheck& CHangulPatchimCheck::Instance() { return CDataContext::Current().GetHangulCheck(); }

WCHAR* CHangulPatchimCheck::NextBuffer()
{
    WCHAR* buf = buffers_[static_cast<std::size_t>(next_)].data();
    next_ = (next_ + 1) % kBufferCount;
    buf[0] = 0;
    return buf;
}

int CHangulPatchimCheck::FinalConsonantOf(const WCHAR* text)
{
    // Walks backwards past characters with no known reading, so "서울(A)" is judged by 울.
    for (int i = Length(text) - 1; i >= 0; --i) {
        const WCHAR c = text[i];
        if ((c >= 0xAC00 && c <= 0xD7A3) || (c >= u'0' && c <= u'9')) return GetFinalConsonantCode(c);
    }
    return 0;
}

const WCHAR* AppendParticle(const WCHAR* text, const WCHAR* example)
{
    if (!example) return text;
    if (!text) text = u"";
    int pair = -1;
    for (int k = 0; k < static_cast<int>(std::size(kPairs)) && pair < 0; ++k)
        if (Same(example, kPairs[k].afterConsonant) || Same(example, kPairs[k].otherwise)) pair = k;
    if (pair < 0) return Compose(text, example);

    const int code = CHangulPatchimCheck::FinalConsonantOf(text);
    bool consonantForm = code != 0;
    // After ㄹ this one pair takes the short form: 서울 gives 서울로, while 부산, ending in ㄴ, gives 부산으로.
    if (pair == kPairWithRieulException && code == kRieul) consonantForm = false;
    return Compose(text, consonantForm ? kPairs[pair].afterConsonant : kPairs[pair].otherwise);
}
