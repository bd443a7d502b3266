// The input method's description as the IME indicator reads it, and the
// open and conversion status of a window's context.
#include <gtest/gtest.h>

#include "imm/imedescription.h"
#include "imm/imm.h"

namespace {

TEST(ImeDescriptionTest, SizeQueryCopyAndCut)
{
    platform::SetImeDescription(u"Hiragana");
    const HKL layout = GetKeyboardLayout(0);
    EXPECT_EQ(ImmGetDescriptionW(layout, nullptr, 0), 8u);
    WCHAR buffer[16] = {};
    EXPECT_EQ(ImmGetDescriptionW(layout, buffer, 16), 8u);
    EXPECT_EQ(std::u16string(buffer), u"Hiragana");
    // Cut to the buffer, terminated.
    WCHAR small[5] = {u'x', u'x', u'x', u'x', u'x'};
    EXPECT_EQ(ImmGetDescriptionW(layout, small, 5), 4u);
    EXPECT_EQ(std::u16string(small), u"Hira");
    platform::SetImeDescription(u"");
    EXPECT_EQ(ImmGetDescriptionW(layout, nullptr, 0), 0u);
}

TEST(ImeDescriptionTest, AWindowsContextCarriesItsOpenAndConversionStatus)
{
    const HWND window = reinterpret_cast<HWND>(0x1234);
    EXPECT_EQ(ImmGetContext(window), nullptr);
    DWORD conversion = 7, sentence = 7;
    EXPECT_FALSE(ImmGetConversionStatus(nullptr, &conversion, &sentence));
    HIMC himc = ImmCreateContext();
    EXPECT_EQ(ImmAssociateContext(window, himc), nullptr);
    ASSERT_EQ(ImmGetContext(window), himc);
    EXPECT_FALSE(ImmGetOpenStatus(himc));
    EXPECT_TRUE(ImmSetOpenStatus(himc, TRUE));
    EXPECT_TRUE(ImmSetConversionStatus(himc, 9, 8));
    EXPECT_TRUE(ImmGetOpenStatus(himc));
    ASSERT_TRUE(ImmGetConversionStatus(himc, &conversion, &sentence));
    EXPECT_EQ(conversion, 9u);
    EXPECT_EQ(sentence, 8u);
    EXPECT_TRUE(ImmReleaseContext(window, himc));
    EXPECT_EQ(ImmAssociateContext(window, nullptr), himc);
    EXPECT_EQ(ImmGetContext(window), nullptr);
    EXPECT_TRUE(ImmDestroyContext(himc));
}

}  // namespace
