#include <gtest/gtest.h>

#include <string>

#include "data/formatmsg_hangul.h"

TEST(HangulParticle, ChoosesTheFittingForm)
{
    struct Case {
        const char16_t* text;
        const char16_t* example;
        const char16_t* expected;
    } cases[] = {
        {u"바다", u"을", u"바다를"},
        {u"항구", u"을", u"항구를"},
        {u"배", u"를", u"배를"},
        {u"섬", u"를", u"섬을"},
        {u"길", u"으로", u"길로"},      // final ㄹ takes 로
        {u"산", u"로", u"산으로"},
        {u"바다", u"으로", u"바다로"},
        {u"3", u"을", u"3을"},
        {u"3", u"가", u"3이"},
        {u"3", u"는", u"3은"},
        {u"2", u"은", u"2는"},
        {u"1", u"으로", u"1로"},        // 일: ㄹ
        {u"0", u"와", u"0과"},
        {u"섬abc", u"이", u"섬abc이"},  // the last Hangul syllable counts
        {u"abc", u"이", u"abc가"},      // no syllable: no final consonant
        {u"섬", u"이라도", u"섬이라도"},
        {u"배", u"이라도", u"배라도"},
        {u"섬", u"면", u"섬이면"},
        {u"배", u"이다", u"배다"},
        {u"섬", u"나", u"섬이나"},
        {u"섬", u"의", u"섬의"},        // no pair: the example is appended
        {u"", u"을", u"를"},
    };
    for (const auto& c : cases) EXPECT_EQ(std::u16string(AppendParticle(c.text, c.example)), c.expected);

    const WCHAR* text = u"섬";
    EXPECT_EQ(AppendParticle(text, nullptr), text);
}

TEST(HangulParticle, FinalConsonantCodes)
{
    const std::pair<WCHAR, int> cases[] = {
        {u'가', 0}, {u'각', 1}, {u'갇', 7}, {u'갈', 9}, {u'감', 17}, {u'갑', 18},
        {u'갓', 21}, {u'갖', 24}, {u'갗', 26}, {u'갛', 30}, {u'A', 0}, {u'9', 0},
    };
    for (auto [c, code] : cases) EXPECT_EQ(GetFinalConsonantCode(c), code) << int(c);
}

TEST(HangulParticle, LongTextIsCutToFitTheBuffer)
{
    std::u16string text(5000, u'섬');
    const std::u16string r = AppendParticle(text.c_str(), u"을");
    ASSERT_EQ(r.size(), static_cast<std::size_t>(CHangulPatchimCheck::kBufferUnits - 1));
    EXPECT_EQ(r.back(), u'을');
}
