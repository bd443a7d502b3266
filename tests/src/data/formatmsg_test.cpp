#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/datacontext.h"
#include "data/formatmsg.h"
#include "data/formatmsg_hangul.h"
#include "mfc/exceptions.h"
#include "missing_texts.h"
#include "test_support.h"
#include "text_tables.h"

TEST(HangulParticle, ChoosesTheFittingForm)
{
    CDataContext context;
    struct Case {
        const char16_t* text;
        const char16_t* example;
        const char16_t* expected;
    } cases[] = {
        {u"바다", u"을", u"바다를"},
        {u"항구", u"을", u"항구를"},
        {u"배", u"를", u"배를"},
        {u"섬", u"를", u"섬을"},
        {u"길", u"으로", u"길로"},  // final ㄹ takes 로
        {u"산", u"로", u"산으로"},
        {u"바다", u"으로", u"바다로"},
        {u"3", u"을", u"3을"},
        {u"3", u"가", u"3이"},
        {u"3", u"는", u"3은"},
        {u"2", u"은", u"2는"},
        {u"1", u"으로", u"1로"},  // 일: ㄹ
        {u"0", u"와", u"0과"},
        {u"섬abc", u"이", u"섬abc이"},  // the last Hangul syllable counts
        {u"abc", u"이", u"abc가"},      // no syllable: no final consonant
        {u"섬", u"이라도", u"섬이라도"},
        {u"배", u"이라도", u"배라도"},
        {u"섬", u"면", u"섬이면"},
        {u"배", u"이다", u"배다"},
        {u"섬", u"나", u"섬이나"},
        {u"섬", u"의", u"섬의"},  // no pair: the example is appended
        {u"", u"을", u"를"},
    };
    for (const auto& c : cases) EXPECT_EQ(std::u16string(AppendParticle(c.text, c.example)), c.expected);

    const WCHAR* text = u"섬";
    EXPECT_EQ(AppendParticle(text, nullptr), text);
}

TEST(HangulParticle, FinalConsonantCodes)
{
    const std::pair<WCHAR, int> cases[] = {
        {u'가', 0},  {u'각', 1},  {u'갇', 7},  {u'갈', 9},  {u'감', 17}, {u'갑', 18},
        {u'갓', 21}, {u'갖', 24}, {u'갗', 26}, {u'갛', 30}, {u'A', 0},   {u'9', 0},
    };
    for (auto [c, code] : cases) EXPECT_EQ(GetFinalConsonantCode(c), code) << int(c);
}

TEST(HangulParticle, LongTextIsCutToFitTheBuffer)
{
    CDataContext context;
    std::u16string text(5000, u'섬');
    const std::u16string r = AppendParticle(text.c_str(), u"을");
    ASSERT_EQ(r.size(), static_cast<std::size_t>(CHangulPatchimCheck::kBufferUnits - 1));
    EXPECT_EQ(r.back(), u'을');
}

using datagen::Lit;
using datagen::Par;

namespace {

// Loads the messages into a map through a generated localized file and makes
// it the first map for the duration of a test.
class MessageMapTest : public ::testing::Test {
protected:
    void Use(const std::vector<datagen::Message>& messages)
    {
        const auto path =
            dir_.Write("dt000002.bin", datagen::MakeLocalizedFile(datagen::MakeMessageTable(messages, 6)));
        map_.RemoveAll();
        ASSERT_TRUE(map_.Load(path.string()));
        context_.SetGameMessageMap(0, &map_);
    }

    CDataContext context_;
    testsupport::TempDir dir_;
    CFormatMessageMap map_;
};

}  // namespace

TEST_F(MessageMapTest, TemplatesWithTypedParameters)
{
    Use({
        {1, {Lit(u"Gold: "), Par(0, 1, u"%d"), Lit(u", port "), Par(0, 1, u"%s", u"!")}},
        {2, {Par(0, 2, u"%5d"), Lit(u"|"), Par(0, 1, u"%d"), Lit(u"|"), Par(0, 1, u"%d")}},
        {3, {Par(1, 1, u"%s", u"을"), Lit(u" / "), Par(1, 2, u"%s", u"으로")}},
        {4, {Par(2, 1, u"%s"), Lit(u"|"), Par(2, 2, u"%s")}},
        {5, {Lit(u"a"), Par(3, 1, u"%d"), Par(0, 2, u"%d"), Par(0, 0, u"%d"), Par(0, 1, u"%x"), Lit(u"b")}},
        {6, {Par(0, 1, u"%-4s", u"."), Par(0, 2, u"%s")}},
    });
    CParamDigit gold(1500), seven(7), minus(-3);
    CParamString lisbon(u"Lisbon"), sea(u"바다"), hill(u"산");
    CParamString flagged(u"Kim", 1), plain(u"Lee");

    EXPECT_EQ(std::u16string(FormatGameMessage(1, &gold, &lisbon)), u"Gold: 1500, port Lisbon!");
    // Strings and numbers are counted apart; digit 1 used twice takes one argument.
    EXPECT_EQ(std::u16string(FormatGameMessage(1, &lisbon, &gold)), u"Gold: 1500, port Lisbon!");
    EXPECT_EQ(std::u16string(FormatGameMessage(2, &seven, &minus)), u"   -3|7|7");
    EXPECT_EQ(std::u16string(FormatGameMessage(3, &sea, &hill)), u"바다를 / 산으로");
    EXPECT_EQ(std::u16string(FormatGameMessage(4, &flagged, &plain)), u"Kim\u504D\u5FDF\u505D\u50AB|Lee\u612D\u60D7");
    // Kind 3, a number beyond the slots, number 0 and an unknown type give nothing.
    EXPECT_EQ(std::u16string(FormatGameMessage(5, &seven, &gold)), u"a1500b");
    // A null parameter counts but fills nothing; missing ones keep defaults.
    EXPECT_EQ(std::u16string(FormatGameMessage(6, nullptr, &plain)), u"Lee .");
    EXPECT_EQ(std::u16string(FormatGameMessage(6, nullptr, nullptr, &plain)), u"    .");
    EXPECT_EQ(std::u16string(FormatGameMessage(6, &plain)), u"Lee .");
    EXPECT_EQ(std::u16string(FormatGameMessage(2)), u"    0|0|0");
    // An id that the map lacks gives the empty text; so does an unset map.
    EXPECT_EQ(std::u16string(FormatGameMessage(999, &gold)), u"");
    EXPECT_EQ(std::u16string(FormatGameMessage2(1, &gold)), u"");

    // More parameters of a kind than the template has slots for: the extra
    // one is left out and logged, the others still fill.
    struct Extra {
        DWORD id;
        const CParam* first;
        const CParam* second;
        std::u16string expected;
    } extras[] = {{1, &gold, &seven, u"Gold: 1500, port !"},
                  {6, &gold, &plain, u"Lee ."},
                  {1, &lisbon, &plain, u"Gold: 0, port Lisbon!"}};
    for (const auto& m : extras) {
        testing::internal::CaptureStderr();
        LPCWSTR text = u"";
        EXPECT_NO_THROW(text = FormatGameMessage(m.id, m.first, m.second)) << m.id;
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::u16string(text), m.expected) << m.id;
        EXPECT_NE(log.find("message " + std::to_string(m.id) + ": extra"), std::string::npos) << log;
    }
    // Parameters beyond the ones the template takes are not looked at.
    EXPECT_EQ(std::u16string(FormatGameMessage(6, &plain, &plain, &gold)), u"Lee .Lee");
}

TEST_F(MessageMapTest, ResultRingKeepsTextsFor127Calls)
{
    Use({{1, {Par(0, 1, u"%d")}}});
    std::vector<LPCWSTR> results;
    for (int i = 0; i < FORMAT_RESULT_RING; ++i) {
        CParamDigit d(i);
        results.push_back(FormatGameMessage(1, &d));
    }
    for (int i = 0; i < FORMAT_RESULT_RING; ++i)
        EXPECT_EQ(std::u16string(results[static_cast<std::size_t>(i)]), CString(std::to_string(i).c_str()).str());
    CParamDigit d(-1);
    LPCWSTR again = FormatGameMessage(1, &d);
    EXPECT_EQ(std::u16string(results[0]), u"-1") << "the 129th call reuses the first string";
    EXPECT_EQ(std::u16string(again), u"-1");
    EXPECT_EQ(std::u16string(results[1]), u"1");
}

// A lookup of an id a set map has no text for is logged, once per map and
// id, naming both; a known id, a repeated lookup and an unset map are not.
TEST_F(MessageMapTest, MissingTextIsLoggedOncePerMapAndId)
{
    testsupport::MissingTextRecorder missing;
    Use({{1, {Lit(u"one")}}});
    context_.SetGameMessageMap(1, &map_);
    CParamDigit seven(7);
    EXPECT_EQ(std::u16string(FormatGameMessage(1)), u"one");
    EXPECT_EQ(std::u16string(FormatGameMessage(1234, &seven)), u"");
    FormatGameMessage(1234);
    FormatGameMessage2(1234);
    FormatGameMessage2(1);
    FormatGameMessage3(1234);  // map 2 is not set
    FormatGameMessage(4294967295u);
    CString step;
    GetStepKindMessage(0, step);
    EXPECT_EQ(missing.lines(), (std::vector<std::string>{
                                   "missing text: message 1234 (map 0)", "missing text: message 1234 (map 1)",
                                   "missing text: message 4294967295 (map 0)", "missing text: message 1167 (map 0)"}));
}

// With RYO_MISSING_TEXT=abort a missing text ends the process after its
// line, which a run that must show every text uses.
TEST(MissingTextDeathTest, AbortsWhenAskedTo)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    CDataContext context;
    CFormatMessageMap map;
    context.SetGameMessageMap(0, &map);
    EXPECT_DEATH(
        {
            setenv("RYO_MISSING_TEXT", "abort", 1);
            FormatGameMessage(2);
        },
        "missing text: message 2 \\(map 0\\)");
    EXPECT_EQ(std::u16string(FormatGameMessage(2)), u"") << "without the switch the lookup goes on";
}

TEST_F(MessageMapTest, NumberedConditionMessages)
{
    Use({{1105, {Lit(u"E"), Par(0, 1, u"%d")}},
         {1153, {Lit(u"busy")}},
         {1170, {Lit(u"step")}},
         {4404, {Lit(u"full")}}});
    CString out(u"old");
    GetErrorKindMessage(4, out, 12);
    EXPECT_EQ(out, u"E12");
    GetErrorKindMessage(37, out, -506);
    EXPECT_EQ(out, u"busy");
    GetErrorKindMessage(45, out, 1);
    EXPECT_TRUE(out.IsEmpty());
    GetStepKindMessage(4, out);
    EXPECT_EQ(out, u"step");
    GetScreenshotResultMessage(2, out);
    EXPECT_EQ(out, u"full");
    GetScreenshotResultMessage(3, out);
    EXPECT_TRUE(out.IsEmpty());

    struct Case {
        int kind;
        LONG code;
        DWORD id;
        bool withCode;
    } cases[] = {
        {0, 0, 1101, true},      {14, 0, 1115, true},  {15, 0, 1117, true},    {16, 0, 1117, true},
        {17, 0, 1118, true},     {18, 0, 1119, true},  {19, 0, 1177, true},    {23, 0, 1181, true},
        {24, 0, 1120, true},     {31, 0, 1127, true},  {32, 0, 1128, true},    {33, 0, 1128, true},
        {34, 0, 1129, true},     {43, 0, 1138, true},  {44, 0, 28002, true},   {37, -510, 1156, false},
        {37, -503, 1150, false}, {37, -1, 1132, true}, {36, -510, 1131, true}, {-1, 0, 0, true},
        {45, 0, 0, true},
    };
    for (const auto& c : cases) {
        bool withCode = !c.withCode;
        EXPECT_EQ(ErrorKindMessageId(c.kind, c.code, &withCode), c.id) << c.kind;
        if (c.id) {
            EXPECT_EQ(withCode, c.withCode) << c.kind;
        }
    }
    const std::pair<int, DWORD> steps[] = {{0, 1167}, {1, 1168}, {2, 1169}, {3, 1169},
                                           {4, 1170}, {9, 1175}, {10, 0},   {-1, 0}};
    for (auto [kind, id] : steps) EXPECT_EQ(StepKindMessageId(kind), id) << kind;
}

TEST(MessageTable, MalformedTablesAndTemplates)
{
    // A template whose segments point outside the text block formats what it
    // can and never reads outside.
    auto good = datagen::MakeMessageTable({{1, {Lit(u"ok")}}});
    CFormatMessageMap map;
    ASSERT_TRUE(map.LoadFromMemory(good.data(), static_cast<DWORD>(good.size())));
    CString out;
    map.Format(1, nullptr, 0, out);
    EXPECT_EQ(out, u"ok");

    for (std::size_t cut = 0; cut + 1 < good.size(); ++cut) {
        std::vector<std::uint8_t> part(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
        CFormatMessageMap m;
        const bool loaded = m.LoadFromMemory(part.data(), static_cast<DWORD>(part.size()));
        CString text;
        m.Format(1, nullptr, 0, text);
        if (!loaded) {
            EXPECT_TRUE(text.IsEmpty() || text == u"ok") << cut;
        }
    }
    // The index count may not exceed the data.
    auto bad = good;
    bad[4 + 4] = 0xFF;
    bad[4 + 5] = 0xFF;
    CFormatMessageMap m;
    EXPECT_FALSE(m.LoadFromMemory(bad.data(), static_cast<DWORD>(bad.size())));
    EXPECT_FALSE(m.Load("/nonexistent/dt000002.bin"));
}
