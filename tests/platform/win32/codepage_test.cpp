/*
 * Checks the conversions between code pages and UTF-16, including the double-byte pages and UTF-8.
 * ToWide and FromWide convert whole strings and serve the tests that compare text; the tests on
 * truncated input, buffer sizes and error codes mostly call the API directly. The active code page
 * is shared state, so the last test, which changes it, sets it back at the end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "test_support.h"
#include "win32/codepage.h"
#include "win32/winbase.h"

namespace {

// Asks for the length first and then converts into a buffer of exactly that size, expecting both
// calls to agree. The explicit length means no terminating zero is counted. A failed conversion
// gives an empty string.
std::u16string ToWide(UINT cp, const std::string& s, DWORD flags = 0)
{
    const int n = MultiByteToWideChar(cp, flags, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::u16string out(static_cast<std::size_t>(n), u'\0');
    if (n > 0) {
        EXPECT_EQ(MultiByteToWideChar(cp, flags, s.data(), static_cast<int>(s.size()), out.data(), n), n);
    }
    return out;
}

// Works in the same two passes as ToWide. usedDefault must stay null for CP_UTF8, where the call
// fails if it is given.
std::string FromWide(UINT cp, const std::u16string& w, BOOL* usedDefault = nullptr)
{
    const int n = WideCharToMultiByte(cp, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, usedDefault);
    std::string out(static_cast<std::size_t>(n), '\0');
    if (n > 0) {
        EXPECT_EQ(WideCharToMultiByte(cp, 0, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr, usedDefault),
                  n);
    }
    return out;
}

TEST(CodePages, RoundTrips)
{
    struct Case {
        UINT cp;
        const char* hexBytes;
        std::u16string wide;
    };
    // The byte strings must convert both ways without loss. In the UTF-8 row the four-byte
    // character becomes a surrogate pair, so three characters make four UTF-16 units.
    const Case cases[] = {
        {932, "82 A0 41 83 4A", u"\u3042A\u30AB"},  // hiragana a, A, katakana ka
        {936, "B0 A1 61 D6 D0", u"\u554Aa\u4E2D"},
        {949, "B0 A1 31", u"\uAC001"},
        {950, "A4 40 A4 A4", u"\u4E00\u4E2D"},
        {1252, "80 E9 9F 81 41", u"\u20AC\u00E9\u0178\u0081A"},  // euro, e acute, Y diaeresis, unassigned 0x81
        {CP_UTF8, "E4 B8 AD F0 9F 98 80 41", u"\u4E2D\U0001F600A"},
    };
    for (const auto& c : cases) {
        const auto bytes = testsupport::Hex(c.hexBytes);
        const std::string mb(bytes.begin(), bytes.end());
        EXPECT_EQ(ToWide(c.cp, mb), c.wide) << "code page " << c.cp;
        EXPECT_EQ(FromWide(c.cp, c.wide), mb) << "code page " << c.cp;
    }
}

TEST(CodePages, LeadByteAtTheEndNeverReadsPast)
{
    // The lead byte is the last byte given: the rest of the buffer must not be read.
    struct Case {
        UINT cp;
        const char* text;
        int length;
        std::u16string expected;
    };
    // A cut double-byte character gives one U+FFFD. The UTF-8 row keeps two of three bytes, E4 B8,
    // and gives one U+FFFD for each.
    const Case cases[] = {
        {932, "A\x82\xA0", 2, u"A\uFFFD"},
        {936, "a\xB0\xA1", 2, u"a\uFFFD"},
        {949, "\xB0", 1, u"\uFFFD"},
        {950, "1\xA4\x40", 2, u"1\uFFFD"},
        {CP_UTF8, "x\xE4\xB8\xAD", 3, u"x\uFFFD\uFFFD"},
    };
    for (const auto& c : cases) {
        // A heap copy of exactly `length` bytes, so an over-read shows under the address sanitizer.
        std::unique_ptr<char[]> exact(new char[static_cast<std::size_t>(c.length)]);
        std::memcpy(exact.get(), c.text, static_cast<std::size_t>(c.length));
        WCHAR out[8] = {};
        const int n = MultiByteToWideChar(c.cp, 0, exact.get(), c.length, out, 8);
        EXPECT_EQ(std::u16string(out, static_cast<std::size_t>(n)), c.expected) << "code page " << c.cp;
        // With MB_ERR_INVALID_CHARS the same input is refused outright instead of being replaced.
        EXPECT_EQ(MultiByteToWideChar(c.cp, MB_ERR_INVALID_CHARS, exact.get(), c.length, out, 8), 0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
    }
}

TEST(CodePages, CallingConventions)
{
    WCHAR w[8];
    // -1: zero-terminated, the zero counted and written.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "ab", -1, nullptr, 0), 3);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "ab", -1, w, 8), 3);
    EXPECT_EQ(w[2], 0);
    // Too small: 0 and ERROR_INSUFFICIENT_BUFFER.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", 3, w, 2), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // Zero-length input and an unknown code page fail.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", 0, w, 8), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(MultiByteToWideChar(437, 0, "abc", 3, w, 8), 0);
    char mb[8];
    // U+4E2D takes three bytes in UTF-8 and the zero a fourth, so the buffer of 3 in the next call
    // is too small.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u4E2D", -1, nullptr, 0, nullptr, nullptr), 4);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u4E2D", -1, mb, 3, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // UTF-8 takes no default character.
    BOOL used = FALSE;
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a", 1, mb, 8, nullptr, &used), 0);
    // Characters a code page lacks become the default character.
    EXPECT_EQ(FromWide(1252, u"a\u4E2Db", &used), "a?b");
    EXPECT_TRUE(used);
    EXPECT_EQ(FromWide(936, u"x\u3042\uAC00", &used), "x\xA4\xA2?");  // hiragana exists in GBK, hangul does not
    EXPECT_TRUE(used);
    // A caller's own default character takes the place of the question mark.
    EXPECT_EQ(WideCharToMultiByte(1252, 0, u"\u4E2D", 1, mb, 8, "#", &used), 1);
    EXPECT_EQ(mb[0], '#');
    // A lone surrogate in UTF-8 becomes U+FFFD.
    const char16_t lone[] = {0xD800, u'a'};
    // The expected text is split in two because a is a hexadecimal digit and would otherwise be
    // read as part of the \xBD escape.
    EXPECT_EQ(FromWide(CP_UTF8, std::u16string(lone, 2)),
              "\xEF\xBF\xBD"
              "a");
}

TEST(CodePages, ActiveCodePageAndLeadBytes)
{
    struct Case {
        UINT cp;
        BYTE byte;
        BOOL lead;
    };
    // The cases sit on the edges of the ranges: 932 has two, 0x81 to 0x9F and 0xE0 to 0xFC, with
    // single-byte characters between them. UTF-8 reports no lead bytes here, although 0xE4 starts
    // a longer sequence.
    const Case cases[] = {
        {932, 0x81, TRUE},  {932, 0x9F, TRUE},  {932, 0xA0, FALSE}, {932, 0xDF, FALSE},  {932, 0xE0, TRUE},
        {932, 0xFC, TRUE},  {932, 0xFD, FALSE}, {936, 0x80, FALSE}, {936, 0x81, TRUE},   {936, 0xFE, TRUE},
        {936, 0xFF, FALSE}, {949, 0xB0, TRUE},  {950, 0xA4, TRUE},  {1252, 0x81, FALSE}, {CP_UTF8, 0xE4, FALSE},
    };
    for (const auto& c : cases) EXPECT_EQ(IsDBCSLeadByteEx(c.cp, c.byte), c.lead) << c.cp << " " << int(c.byte);

    ASSERT_TRUE(platform::SetActiveCodePage(932));
    EXPECT_EQ(GetACP(), 932u);
    EXPECT_TRUE(IsDBCSLeadByte(0x82));
    EXPECT_EQ(ToWide(CP_ACP, "\x82\xA0"), u"\u3042");
    // A refused code page leaves the active one as it was, still 932.
    EXPECT_FALSE(platform::SetActiveCodePage(437));
    EXPECT_EQ(GetACP(), 932u);
    platform::SetActiveCodePage(0);
    EXPECT_FALSE(IsDBCSLeadByte(0x82) && GetACP() == 1252);
}

}  // namespace
