// The input method's description as the IME indicator reads it.
#include <gtest/gtest.h>

#include "imm/imedescription.h"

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

}  // namespace
