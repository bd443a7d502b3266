/*
 * Tests the word filter at two levels: the inspector that searches and masks text, and the
 * checkers that fill an inspector from an offsets file and a words file. The inspector tests add
 * words directly, while the fixture writes generated files to a temporary folder and captures log
 * lines. Together they pin down where a word counts as found, what capacity and length limits do,
 * and that a list that fails to load allows every text tried. The last test runs the shared
 * checkers from a generated data tree.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/datapath.h"
#include "data/datacontext.h"
#include "data/wordcheck.h"
#include "data/wordcheck_scanner.h"
#include "test_support.h"
#include "win32/fileapi.h"
#include "text_tables.h"

namespace {

struct Masked {
    // 0 when a listed word was found, 1 when the text holds none.
    int result;
    std::u16string text;
};

// Needs a non-empty text: Check leaves the output untouched for an empty one, and the string built
// below would then find no terminator.
Masked CheckMasked(const CTextInspector& ti, const std::u16string& text)
{
    // Masking keeps the length, so the text plus a terminator fits. The 0xFFFF fill means the
    // terminator has to come from Check itself.
    std::vector<WCHAR> out(text.size() + 1, 0xFFFF);
    const int r = ti.Check(text.c_str(), out.data());
    return {r, std::u16string(out.data())};
}

void Fill(CTextInspector& ti, std::initializer_list<const char16_t*> words)
{
    // The capacity is exactly the number of words, so the last AddWord also proves that a full
    // list is still accepted.
    ti.Init(static_cast<int>(words.size()));
    for (const char16_t* w : words) ASSERT_EQ(ti.AddWord(w), 1);
}

}  // namespace

TEST(TextInspector, FindsAndMasksAsListed)
{
    CTextInspector ti;
    // The words differ in how they may be matched: Latin words and the katakana word need a
    // boundary, while the kanji word and the single letter match anywhere. X is also the masking
    // character, so a lower-case x in a text comes out as X.
    Fill(ti, {u"BAD", u"AAB", u"\u99AC\u9E7F", u"X", u"\u30AB\u30CA"});
    struct Case {
        std::u16string text;
        int result;
        std::u16string masked;
    } cases[] = {
        {u"a bad word", 0, u"a XXX word"},
        {u"\uFF42\uFF41\uFF44!", 0, u"XXX!"},         // full-width letters fold to ASCII
        {u"BAD", 0, u"XXX"},                          // start and end of the text
        {u"BADGE", 1, u"BADGE"},                      // a letter after the word
        {u"ABAD", 1, u"ABAD"},                        // a letter before it
        {u"1BAD", 1, u"1BAD"},                        // digits are the same class
        {u"\uFF11BAD", 1, u"\uFF11BAD"},              // full-width digit folds to a digit
        {u"\u6F22BAD\u6F22", 0, u"\u6F22XXX\u6F22"},  // kanji on both sides
        {u" AAB", 0, u" XXX"},                        // a word that repeats a letter
        {u"AAAB AAB", 0, u"AAAB XXX"},                // AAAB: a letter before AAB
        {u"AAB.AAB", 0, u"XXX.XXX"},
        {u"\u3053\u306E\u99AC\u9E7F\u3081", 0, u"\u3053\u306EXX\u3081"},  // class-3 ending: anywhere
        {u"box", 0, u"boX"},                                              // one-character word: anywhere
        {u"\u30AB\u30CA\u30C0", 1, u"\u30AB\u30CA\u30C0"},                // katakana after a katakana word
        {u"\u30AB\u30CA\u3067", 0, u"XX\u3067"},
        {u"clean text", 1, u"clean teXt"},
    };
    // "clean text" holds the one-character word X (from the folded 'x').
    cases[std::size(cases) - 1].result = 0;
    // Each text is checked with an output buffer and again with null, since the result must not
    // depend on whether a masked copy is wanted.
    for (const auto& c : cases) {
        const Masked m = CheckMasked(ti, c.text);
        EXPECT_EQ(m.result, c.result) << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(m.text, c.masked) << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(ti.Check(c.text.c_str(), nullptr), c.result);
    }
}

TEST(TextInspector, EmptyListsTextsAndCapacity)
{
    CTextInspector ti;
    std::vector<WCHAR> out(8, 0x7777);
    // An inspector that was never given a capacity finds nothing and reports the text as clean.
    EXPECT_EQ(ti.Check(u"anything", nullptr), 1);
    EXPECT_EQ(ti.Check(u"", out.data()), 1);
    EXPECT_EQ(out[0], 0x7777) << "an empty text leaves the output untouched";
    EXPECT_EQ(ti.Check(nullptr, out.data()), 1);
    EXPECT_EQ(CheckMasked(ti, u"abc").text, u"abc");

    // The refused null and empty words must not use up the single place, or LONGWORD would no
    // longer fit.
    ti.Init(1);
    EXPECT_EQ(ti.AddWord(nullptr), 0);
    EXPECT_EQ(ti.AddWord(u""), 0);
    EXPECT_EQ(ti.AddWord(u"LONGWORD"), 1);
    EXPECT_EQ(ti.AddWord(u"BAD"), 0) << "past the capacity";
    EXPECT_EQ(ti.Check(u"BAD", nullptr), 1);
    EXPECT_EQ(ti.Check(u"WORD", nullptr), 1) << "a word longer than the text is never found";
    EXPECT_EQ(ti.Check(u"a longword", nullptr), 0);
    ti.Clear();
    EXPECT_EQ(ti.GetWordCount(), 0);
    EXPECT_EQ(ti.Check(u"a longword", nullptr), 1);
}

namespace {

// CaptureLog receives no context argument, so the lines go to a shared vector that SetUp empties
// before each test.
std::vector<std::string> g_logLines;
void CaptureLog(const char* line) { g_logLines.emplace_back(line); }

class WordListTest : public ::testing::Test {
protected:
    CDataContext context;
    void SetUp() override
    {
        g_logLines.clear();
        context.SetWordCheckLog(CaptureLog);
    }
    void TearDown() override {}
    // Writes the list's two files and returns their paths.
    std::pair<std::string, std::string> Write(const std::vector<std::u16string>& words, int maxUnits)
    {
        // The generator returns the offsets first and the words second, the same order that
        // LoadFiles takes its paths.
        const auto files = datagen::MakeWordList(words, maxUnits, 3);
        return {dir_.Write("offsets.bin", datagen::MakeLocalizedFile(files.first)).string(),
                dir_.Write("words.bin", datagen::MakeLocalizedFile(files.second)).string()};
    }
    testsupport::TempDir dir_;
};

class TestChecker : public CRyWordListChecker {
public:
    TestChecker() : CRyWordListChecker("test") {}
};

}  // namespace

TEST_F(WordListTest, LoadsListAndMasks)
{
    TestChecker checker;
    const auto [offsets, words] = Write({u"SHARK", u"\u6D77\u8CCA", u"AAB"}, 8);
    ASSERT_TRUE(checker.LoadFiles(offsets, words));
    EXPECT_EQ(checker.GetInspector().GetWordCount(), 3);

    EXPECT_TRUE(checker.IsAllowed(u"Captain Drake"));
    EXPECT_FALSE(checker.IsAllowed(u"shark"));
    // The two listed kanji stand between other kanji and are still found, because they need no
    // boundary.
    EXPECT_FALSE(checker.IsAllowed(u"\u5927\u6D77\u8CCA\u738B"));

    const struct {
        const char16_t* text;
        bool clean;
        const char16_t* filtered;
    } cases[] = {
        {u"a shark, a Shark!", false, u"a XXXXX, a XXXXX!"},
        {u"sharks", true, u"sharks"},
        {u"Sail \u6D77\u8CCA ho", false, u"Sail XX ho"},
        {u"x aab", false, u"x XXX"},
        {u"calm sea", true, u"calm sea"},
    };
    // Filter masks the string in place and returns true only when nothing was masked. "sharks"
    // passes unchanged because a letter follows the listed word.
    for (const auto& c : cases) {
        CString text(c.text);
        EXPECT_EQ(checker.Filter(text), c.clean);
        EXPECT_EQ(text, c.filtered);
    }
    EXPECT_TRUE(g_logLines.empty());
}

TEST_F(WordListTest, WordLongerThanTheMaximumEndsTheList)
{
    TestChecker checker;
    // With a maximum of 4 units, ABCD just fits and ABCDE, at 5, stops the reading. XYZ is short
    // enough but comes after the stop, so it is not added, and the load still succeeds with one
    // word.
    const auto [offsets, words] = Write({u"ABCD", u"ABCDE", u"XYZ"}, 4);
    ASSERT_TRUE(checker.LoadFiles(offsets, words));
    EXPECT_EQ(checker.GetInspector().GetWordCount(), 1);
    EXPECT_FALSE(checker.IsAllowed(u"ABCD"));
    EXPECT_TRUE(checker.IsAllowed(u"XYZ"));
}

TEST_F(WordListTest, BrokenListsFailCleanlyAndAllowWithOneLogLine)
{
    TestChecker checker;
    const auto [offsets, words] = Write({u"SHARK"}, 8);
    // These offsets describe two words, and the third case pairs them with the words file written
    // for SHARK alone.
    auto offsetBytes = datagen::MakeWordList({u"SHARK", u"EEL"}, 8, 3).first;
    const struct {
        const char* what;
        std::string offsets;
        std::string words;
    } cases[] = {
        {"missing offsets file", (dir_ / "none.bin").string(), words},
        {"missing words file", offsets, (dir_ / "none.bin").string()},
        // The offsets file names a second word that the words file lacks.
        {"word beyond the words file", dir_.Write("two.bin", datagen::MakeLocalizedFile(offsetBytes)).string(), words},
    };
    for (const auto& c : cases) {
        // The same checker serves all cases, so the lines are cleared to count only those of the
        // current one.
        g_logLines.clear();
        EXPECT_FALSE(checker.LoadFiles(c.offsets, c.words)) << c.what;
        EXPECT_TRUE(checker.IsAllowed(u"SHARK")) << c.what;
        CString text(u"SHARK");
        EXPECT_TRUE(checker.Filter(text));
        EXPECT_EQ(text, u"SHARK");
        // The failed load, IsAllowed and Filter together leave a single line, so a broken list
        // does not log again at each check.
        EXPECT_EQ(g_logLines.size(), 1u) << c.what;
    }
}

TEST_F(WordListTest, CheckersReadTheirNumberedFiles)
{
    std::string error;
    ASSERT_TRUE(datagen::WriteDataTree(dir_.path(), error)) << error;
    // The checkers find their files through the program folder, so the tree must be written and
    // the folder set before either Load. The setting has to last as long as this test reads from
    // it.
    testsupport::ScopedProgramFolder folder(dir_.path());
    ASSERT_TRUE(GetBadWordChecker().Load());
    ASSERT_TRUE(GetBadNameChecker().Load());
    EXPECT_FALSE(IsAllowedText(u"a badword here"));
    // The two checkers hold different lists: GM is refused as a name but allowed in ordinary text.
    EXPECT_TRUE(IsAllowedText(u"GM"));
    EXPECT_FALSE(IsAllowedName(u"GM"));
    EXPECT_EQ(MaskBadWords(u"no BADWORD!"), u"no XXXXXXX!");
    // Clearing empties the list, so the word refused above is now allowed. Unlike a failed load,
    // this leaves no log line.
    EXPECT_TRUE(GetBadWordChecker().Clear());
    EXPECT_TRUE(IsAllowedText(u"badword"));
    EXPECT_TRUE(g_logLines.empty());
}
