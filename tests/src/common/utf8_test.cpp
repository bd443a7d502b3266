#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/utf8.h"
#include "test_support.h"

using testsupport::Bytes;
using testsupport::Hex;

namespace {

std::string Encode(const std::u16string& text, int count = -1)
{
    std::vector<char> buf(text.size() * 3 + 1, '\x7F');
    const int n = WideToUtf8Bytes(buf.data(), static_cast<int>(buf.size()), text.c_str(), count);
    EXPECT_EQ(buf[n], 0) << "terminator after the bytes";
    return testsupport::ToHex(reinterpret_cast<const std::uint8_t*>(buf.data()), static_cast<std::size_t>(n));
}

std::u16string Decode(const Bytes& bytes, int count)
{
    // Exactly the input, no terminator behind it unless the test adds one,
    // so a read past the input shows up under the address sanitizer.
    std::vector<char> in(bytes.begin(), bytes.end());
    std::vector<WCHAR> out(bytes.size() + 1, 0xFFFF);
    const int n = Utf8ToWideChars(out.data(), static_cast<int>(out.size()), in.data(), count);
    EXPECT_EQ(out[n], 0) << "terminator after the units";
    return std::u16string(out.data(), static_cast<std::size_t>(n));
}

}  // namespace

TEST(Utf8Encode, Vectors)
{
    struct Case {
        std::u16string text;
        int count;
        const char* hex;
    } cases[] = {
        {u"A\u00E9\u3042", -1, "41 C3 A9 E3 81 82"},
        {u"\u00E9", -1, "C3 A9"},
        {u"\u20AC", -1, "E2 82 AC"},
        {u"\u007F\u0080\u07FF\u0800\uFFFF", -1, "7F C2 80 DF BF E0 A0 80 EF BF BF"},
        {std::u16string{char16_t(0xD83D), char16_t(0xDE00)}, -1, "ED A0 BD ED B8 80"},
        {u"ABCD", 2, "41 42"},
        {u"ABCD", 0, ""},
        {std::u16string{u'A', 0, u'B'}, 3, "41"},  // a zero unit ends even a counted text
    };
    for (const auto& c : cases) EXPECT_EQ(Encode(c.text, c.count), c.hex) << c.hex;
}

TEST(Utf8Encode, CountsWithoutBufferAndStopsWhenFull)
{
    EXPECT_EQ(WideToUtf8Bytes(nullptr, 0, u"A\u00E9\u3042", -1), 6);
    EXPECT_EQ(WideToUtf8Bytes(nullptr, 0, nullptr, -1), 0);

    // Room for "A" and the two bytes of U+00E9 only: the next character is
    // not started and no terminator is written into a full buffer.
    char buf[3] = {1, 1, 1};
    EXPECT_EQ(WideToUtf8Bytes(buf, 3, u"A\u00E9\u3042", -1), 3);
    EXPECT_EQ(testsupport::ToHex(reinterpret_cast<std::uint8_t*>(buf), 3), "41 C3 A9");
    // A three-byte character never overruns a buffer with less room left.
    char small[2] = {1, 1};
    EXPECT_EQ(WideToUtf8Bytes(small, 2, u"\u3042", -1), 0);
    EXPECT_EQ(small[0], 0);
    EXPECT_EQ(small[1], 1);
}

TEST(Utf8Decode, Vectors)
{
    struct Case {
        const char* hex;
        int count;
        std::u16string units;
    } cases[] = {
        {"41 C3 A9 E3 81 82", 6, u"A\u00E9\u3042"},
        {"E3 80 9C", 3, u"\uFF5E"},
        {"E2 88 92", 3, u"\uFF0D"},
        {"85", 1, u"\u0085"},
        {"80", 1, u"\u0080"},
        {"C3 41", 2, u"\u00C1"},
        {"F0 9F 98 80", 4, std::u16string{char16_t(0x07D8), char16_t(0x0080)}},
        {"41 42 43 44", 3, u"ABC"},
        {"41 42 C3 A9 43 E2 88 92 44 85 45", 11, u"AB\u00E9C\uFF0DD\u0085E"},  // ASCII runs between sequences
        {"7F 01 C3 A9", 4, u"\u007F\u0001\u00E9"},
        {"41 42 00 43", -1, u"AB"},
        {"41 42 00 43", 4, u"AB"},
        // Sequences cut by the end of the count or by a terminator.
        {"41 E3 81", 3, u"A"},
        {"41 C3", 2, u"A"},
        {"41 E3 81 82", 3, u"A"},
        {"41 E3 00 82 00", -1, u"A"},
        {"41 C3 00", -1, u"A"},
        {"41 E3 81 00", -1, u"A"},
        {"", 0, u""},
    };
    for (const auto& c : cases) EXPECT_EQ(Decode(Hex(c.hex), c.count), c.units) << c.hex << " count " << c.count;
}

TEST(Utf8Decode, FullBufferAndMissingInput)
{
    const Bytes in = Hex("41 42 43");
    WCHAR out[2] = {7, 7};
    EXPECT_EQ(Utf8ToWideChars(out, 2, reinterpret_cast<const char*>(in.data()), 3), 2);
    EXPECT_EQ(out[0], u'A');
    EXPECT_EQ(out[1], u'B');
    // A full buffer in the middle of an ASCII run after a sequence.
    const Bytes mixed = Hex("C3 A9 41 42");
    EXPECT_EQ(Utf8ToWideChars(out, 2, reinterpret_cast<const char*>(mixed.data()), 4), 2);
    EXPECT_EQ(out[0], u'\u00E9');
    EXPECT_EQ(out[1], u'A');
    EXPECT_EQ(Utf8ToWideChars(nullptr, 0, reinterpret_cast<const char*>(in.data()), 3), 3);
    EXPECT_EQ(Utf8ToWideChars(out, 2, nullptr, -1), 0);
    EXPECT_EQ(out[0], 0);
}

TEST(Utf8, TrailCountAndRoundTrip)
{
    const std::pair<BYTE, int> trail[] = {{0x41, 0}, {0x80, 0}, {0xBF, 0}, {0xC3, 1},
                                          {0xDF, 1}, {0xE3, 2}, {0xF0, 2}, {0xFF, 2}};
    for (auto [b, n] : trail) EXPECT_EQ(Utf8TrailCount(b), n) << int(b);

    // Every unit except the terminator and the two substituted ones survives
    // the round trip unchanged.
    std::u16string all;
    for (unsigned u = 1; u <= 0xFFFF; ++u)
        if (u != 0x301C && u != 0x2212) all.push_back(static_cast<char16_t>(u));
    std::vector<char> bytes(all.size() * 3 + 1);
    const int nb = WideToUtf8Bytes(bytes.data(), static_cast<int>(bytes.size()), all.c_str(), -1);
    std::vector<WCHAR> back(static_cast<std::size_t>(nb) + 1);
    const int nu = Utf8ToWideChars(back.data(), static_cast<int>(back.size()), bytes.data(), nb);
    EXPECT_EQ(std::u16string(back.data(), static_cast<std::size_t>(nu)), all);
}

TEST(Utf8Strings, EncodeAndDecodeSetTheLength)
{
    CStringA narrow("stale contents that are longer");
    EXPECT_EQ(EncodeUtf8(u"A\u00E9\u3042", narrow), TRUE);
    EXPECT_EQ(testsupport::ToHex(reinterpret_cast<const std::uint8_t*>(narrow.GetString()), narrow.GetLength()),
              "41 C3 A9 E3 81 82");
    EncodeUtf8(u"ABCD", narrow, 2);
    EXPECT_EQ(narrow, "AB");
    EncodeUtf8(nullptr, narrow);
    EXPECT_TRUE(narrow.IsEmpty());

    CString wide(u"stale");
    const Bytes bytes = Hex("E3 80 9C 41 E2 88 92");
    EXPECT_EQ(DecodeUtf8(reinterpret_cast<const char*>(bytes.data()), wide, 7), TRUE);
    EXPECT_EQ(wide, u"\uFF5EA\uFF0D");
    // The wide-string names are the same operations.
    Utf8ToWide("ABCD", wide, 3);
    EXPECT_EQ(wide, u"ABC");
    WideToUtf8(u"\u3042", narrow);
    EXPECT_EQ(narrow.GetLength(), 3);
    DecodeUtf8(nullptr, wide);
    EXPECT_TRUE(wide.IsEmpty());
}
