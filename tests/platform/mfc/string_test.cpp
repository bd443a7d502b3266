/*
 * Fixes the exact results of CString and CStringA: printf-style formatting, conversion between
 * 16-bit and 8-bit text, resource strings, searching, editing and raw buffer access. Several tests
 * are tables whose rows pair a computed value with the wanted text, compared in a loop. Narrow
 * turns wide results into ASCII for these comparisons, and CatchInvalidArg reports a
 * CInvalidArgException as 1. The code page and the resource module outlast a single call, so tests
 * that change them must restore them, through CodePage's destructor or by setting a null handle.
 */
#include <gtest/gtest.h>

#include <string>

#include "mfc/exceptions.h"
#include "mfc/resource.h"
#include "mfc/string.h"
#include "win32/codepage.h"
#include "win32/module.h"

namespace {

std::string Narrow(const CString& s)
{
    std::string out;
    for (int i = 0; i < s.GetLength(); ++i) {
        char16_t c = s[i];
        if (c < 0x80)
            out.push_back(static_cast<char>(c));
        else
            out += "\\u" + std::to_string(c);
    }
    return out;
}

// An exception of another type is not caught here and fails the calling test.
template <class F>
int CatchInvalidArg(F f)
{
    try {
        f();
    } catch (CInvalidArgException* e) {
        e->Delete();
        return 1;
    }
    return 0;
}

TEST(CStringFormat, WideFormatTakesWideForPercentSAndNarrowForCapitalS)
{
    CString w(u"Wide");
    CStringA a("narrow");
    struct Case {
        CString got;
        const char* want;
    };
    // Arguments are taken by value, so literals decay to pointers while CString and CStringA
    // arrive as objects; the rows with w and a test passing such objects to Format.
    auto f = [](auto... args) {
        CString s;
        s.Format(args...);
        return s;
    };
    // Zero padding applies to text as well, as %05s shows. In the last row a width before a
    // percent sign has no effect, and an unknown conversion prints its own letter.
    const Case cases[] = {
        {f(u"[%s]", u"abc"), "[abc]"},
        {f(u"[%s]", w), "[Wide]"},
        {f(u"[%S]", "abc"), "[abc]"},
        {f(u"[%S]", a), "[narrow]"},
        {f(u"[%hs|%ls|%ws]", "n", u"w", u"x"), "[n|w|x]"},
        {f(u"[%-6s|%6s|%.2s]", u"ab", u"ab", u"abcdef"), "[ab    |    ab|ab]"},
        {f(u"[%05s]", u"ab"), "[000ab]"},
        {f(u"[%s]", static_cast<const WCHAR*>(nullptr)), "[(null)]"},
        {f(u"[%c%C]", u'W', 'n'), "[Wn]"},
        {f(u"[%3c]", u'x'), "[  x]"},
        {f(u"[%-30s]", u"left"), "[left                          ]"},
        {f(u"%s=%d", u"key", 5), "key=5"},
        {f(u"%%|%5%|%y"), "%|%|y"},
    };
    for (const auto& c : cases) EXPECT_EQ(Narrow(c.got), c.want);
}

TEST(CStringFormat, NumbersFlagsWidthsAndSizes)
{
    struct Case {
        CString got;
        const char* want;
    };
    // Format works from the real argument types, so a mismatch converts the value: 2.9 under %d
    // gives 2, and 3 under %f gives 3.000000.
    auto f = [](auto... args) {
        CString s;
        s.Format(args...);
        return s;
    };
    // %hd keeps the low 16 bits, so 70000 - 65536 = 4464, and %d keeps the low 32 bits of
    // 0x100000005, which is 5. A star takes its width from the argument before the value. Mid(137)
    // skips 137 of the 140 digits and leaves "007" and the bar. In the last row there are no
    // arguments, so numbers print as 0 and text as (null).
    const Case cases[] = {
        {f(u"%d|%i|%u", -5, 7, 3000000000u), "-5|7|3000000000"},
        {f(u"%3d|%-3d|%03d|%+d|% d", 7, 7, 7, 7, 7), "  7|7  |007|+7| 7"},
        {f(u"%06d|%02d|%08d", -42, 123, 5), "-00042|123|00000005"},
        {f(u"%x|%X|%08x|%#x|%04X", 255, 255, 0xbeef, 255, 0xab), "ff|FF|0000beef|0xff|00AB"},
        {f(u"%08lx", 0x12345678u), "12345678"},
        {f(u"%x", -1), "ffffffff"},
        {f(u"%d", 0x100000005LL), "5"},
        {f(u"%I64d|%lld|%I64u", -9000000000LL, 9000000000LL, 18446744073709551615ull),
         "-9000000000|9000000000|18446744073709551615"},
        {f(u"%hd|%hu|%hx", 70000, 70000, -1), "4464|4464|ffff"},
        {f(u"%*d|%-*d|%0*x", 4, 1, 3, 2, 4, 10), "   1|2  |000a"},
        {f(u"%.3d|%.0d|%5.2d", 5, 0, 3), "005||   03"},
        {f(u"%.140d|", 7).Mid(137), "007|"},  // 140 digits
        {f(u"%.1f|%f|%8.3f|%-8.2f|%08.2f", 2.25, 1.5, 3.14159, 2.5, -1.5), "2.3|1.500000|   3.142|2.50    |-0001.50"},
        {f(u"%e|%E|%.2e", 1.5, 12345.0, 0.001), "1.500000e+000|1.234500E+004|1.00e-003"},
        {f(u"%g|%g|%g", 0.5, 100000.0, 1e20), "0.5|100000|1e+020"},
        {f(u"%d", 2.9), "2"},
        {f(u"%f", 3), "3.000000"},
        {f(u"%d %d %s"), "0 0 (null)"},
    };
    for (const auto& c : cases) EXPECT_EQ(Narrow(c.got), c.want);
}

TEST(CStringFormat, FloatsRoundLikeTheOriginalRunTime)
{
    struct Case {
        CString got;
        const char* want;
    };
    auto f = [](auto... args) {
        CString s;
        s.Format(args...);
        return s;
    };
    // 2.25 is exact in binary, so its half rounds away from zero to 2.3 where rounding to even
    // would give 2.2. 9.9996 with three decimals rounds up to 10 and carries into the exponent,
    // giving 1.000e+001; exponents have at least three digits. %g changes to exponent form below
    // 0.0001 or when the exponent reaches the precision, so 123456789 at six digits becomes
    // 1.23457e+008.
    const Case cases[] = {
        {f(u"%.1f|%.1f|%.2f", 2.25, -2.25, 0.125), "2.3|-2.3|0.13"},  // exact halves round away from zero
        {f(u"%.0f|%.0f|%.0f", 0.5, 2.5, 0.4), "1|3|0"},
        {f(u"%.2f|%.1f", 2.675, 0.15), "2.67|0.1"},    // just below the half in binary
        {f(u"%.20f", 0.1), "0.10000000000000001000"},  // 17 significant digits, then zeros
        {f(u"%f|%.3f", 1e20, 0.0), "100000000000000000000.000000|0.000"},
        {f(u"%#.0f|%+.1f|% .1f", 3.0, 1.0, 1.0), "3.|+1.0| 1.0"},
        {f(u"%.3e|%e|%E", 9.9996, 0.0, -1.5e-10), "1.000e+001|0.000000e+000|-1.500000E-010"},
        {f(u"%g|%g|%g|%g", 0.0001, 0.00001, 123456789.0, 100.0), "0.0001|1e-005|1.23457e+008|100"},
        {f(u"%#.3g|%.3g|%G", 1.0, 2.675, 1e-7), "1.00|2.67|1E-007"},
        {f(u"%8.2f|%-8.1f|%08.3f", 3.14159, 2.5, -2.5), "    3.14|2.5     |-002.500"},
        {f(u"%.1f", 99.95), "100.0"},
    };
    for (const auto& c : cases) EXPECT_EQ(Narrow(c.got), c.want);
}

TEST(CStringFormat, PointerAndAppendFormat)
{
    CString s;
    // %p prints two hexadecimal digits for each byte of a pointer, in upper case and without a
    // prefix, so the length depends on the platform and the value sits at the right.
    s.Format(u"%p", reinterpret_cast<void*>(0xABCDEF));
    EXPECT_EQ(s.GetLength(), static_cast<int>(sizeof(void*) * 2));
    EXPECT_EQ(Narrow(s.Right(6)), "ABCDEF");
    s = u"a";
    s.AppendFormat(u"-%d", 1);
    s.AppendFormat(u"-%s", u"b");
    EXPECT_EQ(Narrow(s), "a-1-b");
}

TEST(CStringFormat, NarrowStringUsesPrintfRules)
{
    CStringA a;
    // In a narrow format the roles swap: %s takes 8-bit text and %S takes wide text.
    a.Format("%s|%S|%5d|%-3s|%c", "n", u"wide", 42, "x", 'q');
    EXPECT_STREQ(a.GetString(), "n|wide|   42|x  |q");
    CStringA file;
    file.Format("%04d%02d%02d.html", 2004, 3, 9);
    EXPECT_STREQ(file, "20040309.html");
}

// Sets the ANSI code page for one test.
class CodePage {
public:
    // The destructor undoes the setting even when a failed assertion leaves the test early.
    explicit CodePage(UINT cp) { EXPECT_TRUE(platform::SetActiveCodePage(cp)); }
    ~CodePage() { platform::SetActiveCodePage(0); }
};

TEST(CString, EightBitTextConvertsThroughTheAnsiCodePage)
{
    struct Case {
        UINT codePage;
        const char* narrow;
        std::u16string wide;
    };
    const Case cases[] = {
        {1252, "abc", u"abc"},
        {1252, "\xE9t\xE9", u"\u00E9t\u00E9"},
        {1252, "\x80", u"\u20AC"},
        {932, "\x82\xA0x", u"\u3042x"},
        {932, "a\x82", u"a\uFFFD"},  // a lead byte at the end
        {949, "\xB0\xA1", u"\uAC00"},
        // Three bytes for every unit, and four for a pair of units: the most
        // a unit takes in any code page.
        {CP_UTF8, "\xE3\x81\x82\xE3\x81\x84", u"\u3042\u3044"},
        {CP_UTF8, "\xF0\x9F\x98\x80", u"\U0001F600"},
    };
    for (const auto& c : cases) {
        // Declared inside the loop so that the row's page is undone before the next row. Both
        // conversions below have to run while it is alive.
        CodePage cp(c.codePage);
        CString w(c.narrow);
        EXPECT_EQ(std::u16string(w.GetString()), c.wide) << c.codePage << " " << c.narrow;
        // A replacement character no longer tells which byte it came from, so rows containing one
        // cannot be converted back.
        if (c.wide.find(u'\uFFFD') == std::u16string::npos) {
            CStringA back(w);
            EXPECT_STREQ(back, c.narrow);
        }
    }
    {
        // A lone surrogate becomes the replacement character's three bytes.
        CodePage utf8(CP_UTF8);
        EXPECT_STREQ(CStringA(CString(u"a\xD800\xD800")), "a\xEF\xBF\xBD\xEF\xBF\xBD");
    }
    CodePage cp(932);
    CString fmt;
    fmt.Format(u"[%S]", "\x82\xA0");
    EXPECT_EQ(fmt, u"[\u3042]");
}

TEST(CStringA, DoubleByteCharactersAreNeverSplit)
{
    // In code page 932, 0x83 0x5C is one character whose second byte looks
    // like a backslash, and 0x82 0x61 one whose second byte looks like 'a'.
    CodePage cp(932);
    // Offsets count bytes: the real separator is at 3, the two double-byte characters take 4-5 and
    // 6-7, and ".txt" starts at 8.
    CStringA path("dir\\\x83\x5C\x82\x61.txt");
    EXPECT_EQ(path.ReverseFind('\\'), 3);
    EXPECT_EQ(path.Find('\\', 4), -1);
    EXPECT_EQ(path.Find('a'), -1);
    // These two bytes do occur at offsets 5 and 6, but they are the end of one character and the
    // start of the next, so they are no match.
    EXPECT_EQ(path.Find("\x5C\x82"), -1);
    EXPECT_EQ(path.Find(".txt"), 8);
    EXPECT_EQ(path.FindOneOf("a\\"), 3);
    CStringA upper(path);
    upper.MakeUpper();
    EXPECT_STREQ(upper, "DIR\\\x83\x5C\x82\x61.TXT");
    // 0x61 and 0x41 are second bytes here, so folding case must not make them equal. In the next
    // line the separate X and x do fold.
    EXPECT_EQ(CStringA("\x82\x61").CompareNoCase("\x82\x41"), 1);  // different characters
    EXPECT_EQ(CStringA("\x82\x61X").CompareNoCase("\x82\x61x"), 0);
    CStringA edit(path);
    // One replacement, not two: the 0x5C inside the double-byte character stays.
    EXPECT_EQ(edit.Replace('\\', '/'), 1);
    EXPECT_STREQ(edit, "dir/\x83\x5C\x82\x61.txt");
    EXPECT_EQ(edit.Remove('a'), 0);
    CStringA trail("x\x83\x5C");
    EXPECT_STREQ(trail.TrimRight('\\'), "x\x83\x5C");
    int pos = 0;
    CStringA list("\x83\x5C\\b");
    // The first token ends in 0x5C, which belongs to its character; the separate backslash after
    // it is the delimiter.
    EXPECT_STREQ(list.Tokenize("\\", pos), "\x83\x5C");
    EXPECT_STREQ(list.Tokenize("\\", pos), "b");
}

TEST(CString, ConstructionAndUnits)
{
    EXPECT_EQ(sizeof(WCHAR), 2u);
    CString fromNarrow("abc");
    EXPECT_EQ(fromNarrow, u"abc");
    CString rep(u'x', 3);
    EXPECT_EQ(rep, u"xxx");
    CString part(u"abcdef", 3);
    EXPECT_EQ(part, u"abc");
    CStringA back(CString(u"hi"));
    EXPECT_STREQ(back, "hi");
    CString nul(static_cast<const WCHAR*>(nullptr));
    EXPECT_TRUE(nul.IsEmpty());
}

TEST(CString, LoadStringFromTheResourceModule)
{
    HMODULE program = GetModuleHandleA(nullptr);
    ASSERT_TRUE(platform::AddModuleString(program, 59001, u"Code %d of %s"));
    // The second module uses the same id with a different text, so the loaded string shows which
    // module was searched.
    platform::ModuleDefinition def;
    def.fileName = "mfcstringtest.dll";
    def.strings.push_back({59001, u"Other %d"});
    HMODULE other = platform::RegisterModule(def);

    CString s;
    EXPECT_TRUE(s.LoadString(59001));
    EXPECT_EQ(s, u"Code %d of %s");
    // An integer in first place is a string id, and the text loaded for it serves as the format.
    s.Format(59001u, 7, u"x");
    EXPECT_EQ(s, u"Code 7 of x");
    EXPECT_FALSE(s.LoadString(59002));
    EXPECT_EQ(s, u"Code 7 of x");  // unchanged
    // A missing id leaves Format with an empty string, whereas LoadString above kept the old text.
    s.Format(59002u, 1);
    EXPECT_TRUE(s.IsEmpty());

    AfxSetResourceHandle(other);
    EXPECT_TRUE(s.LoadString(59001));
    EXPECT_EQ(s, u"Other %d");
    // A null handle sends lookups back to the program's own strings; otherwise the setting would
    // carry over into later tests.
    AfxSetResourceHandle(nullptr);
    CStringA a;
    EXPECT_TRUE(a.LoadString(59001));
    EXPECT_STREQ(a, "Code %d of %s");
}

TEST(CString, ComparisonAndOrder)
{
    CString a(u"Apple"), b(u"apple"), c(u"Banana");
    EXPECT_LT(a.Compare(b), 0);
    EXPECT_EQ(a.CompareNoCase(b), 0);
    EXPECT_GT(c.CompareNoCase(u"apple"), 0);
    // The underscore is 0x5F, between 'A' (0x41) and 'a' (0x61), so it sorts before the letter
    // only when folding goes to lower case.
    EXPECT_LT(CString(u"_").CompareNoCase(u"a"), 0);  // folds to lower case
    EXPECT_TRUE(a == u"Apple");
    EXPECT_TRUE(u"Apple" == a);
    EXPECT_TRUE(a != b);
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(CString(u"ab") < CString(u"abc"));
    EXPECT_TRUE(CString(u"\u00E9") > CString(u"z"));  // by code unit
    EXPECT_EQ(CString(u"x") + u"y" + CString(u"z") + u'!', u"xyz!");
}

TEST(CString, SearchAndExtractionClampLikeTheLibrary)
{
    CString s(u"hello world");
    struct Case {
        CString got;
        const char16_t* want;
    };
    // Out-of-range values are clamped instead of raising. Mid(-3, 2) starts at 0 and keeps its
    // count of 2, giving "he"; Mid(9, 10) returns the two characters left.
    const Case cases[] = {
        {s.Left(5), u"hello"},
        {s.Left(-1), u""},
        {s.Left(99), u"hello world"},
        {s.Right(5), u"world"},
        {s.Right(99), u"hello world"},
        {s.Mid(6), u"world"},
        {s.Mid(6, 2), u"wo"},
        {s.Mid(-3, 2), u"he"},
        {s.Mid(20, 2), u""},
        {s.Mid(9, 10), u"ld"},
        {s.SpanIncluding(u"leh"), u"hell"},
        {s.SpanExcluding(u" "), u"hello"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
    EXPECT_EQ(s.Find(u'o'), 4);
    EXPECT_EQ(s.Find(u'o', 5), 7);
    EXPECT_EQ(s.Find(u'o', 50), -1);
    EXPECT_EQ(s.Find(u"wor"), 6);
    EXPECT_EQ(s.Find(u"xyz"), -1);
    EXPECT_EQ(s.ReverseFind(u'o'), 7);
    EXPECT_EQ(s.ReverseFind(u'z'), -1);
    // The result is the earliest position of a listed character: w at 6 comes before d at 10.
    EXPECT_EQ(s.FindOneOf(u"wd"), 6);

    CString list(u",a,,bc,");
    int pos = 0;
    EXPECT_EQ(list.Tokenize(u",", pos), u"a");
    EXPECT_EQ(list.Tokenize(u",", pos), u"bc");
    // Leading and repeated delimiters are skipped, so no empty token appears between a and bc. An
    // empty result together with pos at -1 marks the end; pos must start at 0 and be carried from
    // call to call.
    EXPECT_TRUE(list.Tokenize(u",", pos).IsEmpty());
    EXPECT_EQ(pos, -1);
}

TEST(CString, EditingOperations)
{
    CString s(u"  a-b-c \t");
    s.Trim();
    EXPECT_EQ(s, u"a-b-c");
    EXPECT_EQ(s.Replace(u'-', u'+'), 2);
    EXPECT_EQ(s, u"a+b+c");
    EXPECT_EQ(s.Replace(u"+", u"<>"), 2);
    EXPECT_EQ(s, u"a<>b<>c");
    // An empty search text matches nothing, so the string stays as it is.
    EXPECT_EQ(s.Replace(u"", u"x"), 0);
    EXPECT_EQ(s.Remove(u'<'), 2);
    EXPECT_EQ(s, u"a>b>c");
    // Insert returns the new length, 5 + 2 = 7. An index past the end, like the 99 below, appends.
    EXPECT_EQ(s.Insert(1, u"[]"), 7);
    EXPECT_EQ(s.Insert(99, u'!'), 8);
    EXPECT_EQ(s, u"a[]>b>c!");
    // Delete also returns the new length: dropping "[]>" leaves five characters. The next count of
    // 10 is cut to the one character that remains.
    EXPECT_EQ(s.Delete(1, 3), 5);
    EXPECT_EQ(s.Delete(4, 10), 4);
    EXPECT_EQ(s, u"ab>c");
    s.MakeUpper();
    EXPECT_EQ(s, u"AB>C");
    s.MakeLower();
    EXPECT_EQ(s, u"ab>c");
    // The ideographic space U+3000 counts as white space for Trim.
    CString ideo(u"\u3000x\u3000");
    EXPECT_EQ(ideo.Trim(), u"x");
    CString t(u"xxhixx");
    EXPECT_EQ(t.TrimLeft(u'x'), u"hixx");
    EXPECT_EQ(t.TrimRight(u"x"), u"hi");
    s.SetAt(0, u'Z');
    EXPECT_EQ(s.GetAt(0), u'Z');
    s.Empty();
    EXPECT_TRUE(s.IsEmpty());
}

TEST(CString, BufferAccess)
{
    CString s(u"ab");
    WCHAR* p = s.GetBuffer(10);
    p[2] = u'c';
    // ReleaseBuffer without an argument finds the length by looking for the terminator, so it must
    // be written by hand after the new text.
    p[3] = 0;
    s.ReleaseBuffer();
    EXPECT_EQ(s, u"abc");
    p = s.GetBufferSetLength(5);
    for (int i = 0; i < 5; ++i) p[i] = static_cast<WCHAR>(u'0' + i);
    // An explicit length cuts the five written units to four and puts the terminator at index 4,
    // as the raw pointer confirms below.
    s.ReleaseBuffer(4);
    EXPECT_EQ(s, u"0123");
    const WCHAR* raw = s;
    EXPECT_EQ(raw[4], 0);
}

TEST(CString, OutOfRangeAccessRaisesInvalidArgument)
{
    CString s(u"ab");
    // The length is 2, so index 2 is already out of range although the terminator sits there;
    // index 1 is the last valid one.
    EXPECT_EQ(CatchInvalidArg([&] { (void)s.GetAt(2); }), 1);
    EXPECT_EQ(CatchInvalidArg([&] { (void)s[-1]; }), 1);
    EXPECT_EQ(CatchInvalidArg([&] { s.SetAt(5, u'x'); }), 1);
    EXPECT_EQ(CatchInvalidArg([&] { s.ReleaseBuffer(3); }), 1);
    EXPECT_EQ(CatchInvalidArg([&] { (void)s.GetAt(1); }), 0);
}

}  // namespace
