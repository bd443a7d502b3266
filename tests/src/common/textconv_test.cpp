/*
 * Checks the trimming of blanks and the conversion of ANSI text to wide text and UTF-8. The code
 * page passed in decides how a backslash is shown.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/textconv.h"
#include "test_support.h"
#include "win32/codepage.h"

TEST(TextConv, TrimBlanks)
{
    struct Case {
        const char16_t* text;
        int length;
        const char16_t* expected;
    } cases[] = {
        {u"  hello  world\r\n", -1, u"hello  world"},
        {u"\t \u3000 \t", -1, u""},
        {u"", -1, u""},
        {u"  abc   def", 6, u"abc"},  // units beyond the length are ignored
        {u"abc", 0, u""},
        {u"\u3000x\u3000", -1, u"x"},
        {u"x\u00A0", -1, u"x\u00A0"},  // only the five blanks count
    };
    for (const auto& c : cases) {
        // The old text must go even when the result is empty.
        CString out(u"stale");
        EXPECT_EQ(TrimBlanks(c.text, out, c.length), 1);
        EXPECT_EQ(out, c.expected);
    }
    CString out(u"stale");
    EXPECT_EQ(TrimBlanks(nullptr, out), 1);
    EXPECT_TRUE(out.IsEmpty());
}

TEST(TextConv, AnsiBackslashShowsAsTheRegionalCurrency)
{
    // Sets the system code page to 1252 for this test, so the result does not depend on the
    // machine.
    platform::ScopedBackendChange westernCodePage([](platform::Backend& b) { b.codePage = 1252; });
    struct Case {
        UINT codePage;
        const char16_t* expected;
    } cases[] = {
        {932, u"C:\u00A5Game\u00A5data"},
        {949, u"C:\u20A9Game\u20A9data"},
        {936, u"C:\\Game\\data"},
        {1252, u"C:\\Game\\data"},
    };
    for (const auto& c : cases) {
        CString out;
        EXPECT_EQ(AnsiToWide("C:\\Game\\data", out, c.codePage), 1);
        EXPECT_EQ(out, c.expected) << c.codePage;
    }
    CString out(u"stale");
    // Three units cover "C:\", and the backslash among them still becomes the yen sign.
    AnsiToWide("C:\\Game", out, 932, 3);
    EXPECT_EQ(out, u"C:\u00A5");
    AnsiToWide(nullptr, out, 932);
    EXPECT_TRUE(out.IsEmpty());
    AnsiToWide("abc", out, 932, 0);
    EXPECT_TRUE(out.IsEmpty());
    // The system code page converts: 0xE9 is U+00E9 in code page 1252.
    AnsiToWide("caf\xE9", out, 1252);
    EXPECT_EQ(out, u"caf\u00E9");

    CStringA utf8;
    EXPECT_EQ(AnsiToUtf8("/gmworldmsg a\\b", utf8, 932), 1);
    // The backslash turns into U+00A5 first and is then written as C2 A5, so 15 characters give 16
    // bytes.
    EXPECT_EQ(testsupport::ToHex(reinterpret_cast<const std::uint8_t*>(utf8.GetString()), utf8.GetLength()),
              testsupport::ToHex(testsupport::Hex("2F 67 6D 77 6F 72 6C 64 6D 73 67 20 61 C2 A5 62")));
}
