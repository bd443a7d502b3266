#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "data/formatmsg.h"
#include "datagen.h"
#include "message_files.h"
#include "test_support.h"

namespace {

using datagen::GameMessageMaps;
using datagen::Lit;
using datagen::Message;
using datagen::MessageFileText;
using datagen::MessageSegment;
using datagen::Par;

// A readable form of a message's segments: literals quoted, parameters as
// <formatter,number,spec,extra>.
std::u16string Show(const std::vector<MessageSegment>& segments)
{
    std::u16string out;
    for (const MessageSegment& s : segments) {
        if (s.literal)
            out += u"\"" + s.text + u"\"";
        else
            out += u"<" + std::u16string(1, char16_t(u'0' + s.formatter)) + u"," +
                   std::u16string(1, char16_t(u'0' + s.number)) + u"," + s.spec + u"," + s.extra + u">";
    }
    return out;
}

bool Parse(const std::vector<MessageFileText>& files, GameMessageMaps& maps, std::string& error)
{
    return datagen::ParseMessageFiles(files, maps, error);
}

TEST(MessageFiles, LinesBecomeTemplates)
{
    struct Case {
        const char* line;
        std::uint32_t id;
        std::vector<MessageSegment> segments;
    };
    const Case cases[] = {
        {"10001\tThe game could not start.", 10001, {Lit(u"The game could not start.")}},
        {"1101\tLogin failed (code {1:%d}).", 1101, {Lit(u"Login failed (code "), Par(0, 1, u"%d"), Lit(u").")}},
        // A parameter first or last gives no empty literal. Numbers and texts
        // each count from 1 on their own, in the order of the numbers the file
        // gives: the caller's order ({1:%s} then {2:%d}) and each kind's own
        // ({1:%s} and {1:%d}) give the same template.
        {"2213\t{2:%s} in room {1:%-3d}", 2213, {Par(0, 1, u"%s"), Lit(u" in room "), Par(0, 1, u"%-3d")}},
        {"22004\t{1:%s} x {2:%d}", 22004, {Par(0, 1, u"%s"), Lit(u" x "), Par(0, 1, u"%d")}},
        {"22004\t{1:%s} x {1:%d}", 22004, {Par(0, 1, u"%s"), Lit(u" x "), Par(0, 1, u"%d")}},
        {"7\t{4:%s}{2:%d}{1:%s}{2:%s}", 7, {Par(0, 3, u"%s"), Par(0, 1, u"%d"), Par(0, 1, u"%s"), Par(0, 2, u"%s")}},
        // Escapes and doubled braces are literal text.
        {"8\ta\\nb\\tc\\\\d {{x}} {{{1:%d}}}", 8, {Lit(u"a\nb\tc\\d {x} {"), Par(0, 1, u"%d"), Lit(u"}")}},
        // Trailing blanks are kept; UTF-8 beyond the first plane becomes a pair.
        {"787\tFriends ", 787, {Lit(u"Friends ")}},
        {"9\t\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", 9, {Lit(u"\u00E9\u20AC\U0001F600")}},
        {"4294967295\t-", 4294967295u, {Lit(u"-")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string text = std::string(c.line) + "\n";
        GameMessageMaps maps;
        std::string error;
        ASSERT_TRUE(Parse({{"m.txt", text}}, maps, error)) << error;
        ASSERT_EQ(maps[0].size(), 1u);
        EXPECT_EQ(maps[0][0].id, c.id);
        EXPECT_EQ(Show(maps[0][0].segments), Show(c.segments));
    }
}

TEST(MessageFiles, MapsCommentsAndLineEnds)
{
    // Comments, blank lines, CRLF, a byte-order mark and a last line without
    // its line break; "@map" picks the map of the whole file, and an id may
    // stand once in each map.
    const std::string a = "\xEF\xBB\xBF# first\r\n\r\n@map 2\r\n5\tfive\r\n# between\n6\tsix";
    const std::string b = "5\tzero five\n";
    const std::string c = "@map 1\n5\tone five\n";
    GameMessageMaps maps;
    std::string error;
    ASSERT_TRUE(Parse({{"a.txt", a}, {"b.txt", b}, {"c.txt", c}}, maps, error)) << error;
    ASSERT_EQ(maps[0].size(), 1u);
    EXPECT_EQ(Show(maps[0][0].segments), u"\"zero five\"");
    ASSERT_EQ(maps[1].size(), 1u);
    EXPECT_EQ(Show(maps[1][0].segments), u"\"one five\"");
    ASSERT_EQ(maps[2].size(), 2u);
    EXPECT_EQ(maps[2][0].id, 5u);
    EXPECT_EQ(Show(maps[2][1].segments), u"\"six\"");
}

TEST(MessageFiles, FaultsNameTheFileAndLine)
{
    struct Case {
        std::string text;
        const char* error;
    };
    const Case cases[] = {
        {"# c\n12 text\n", "bad.txt:2: expected a decimal id"},
        {"\ttext\n", "bad.txt:1: expected a decimal id"},
        {"x12\ttext\n", "bad.txt:1: expected a decimal id"},
        {"4294967296\ttext\n", "bad.txt:1: expected a decimal id"},
        {"12\n", "bad.txt:1: expected a decimal id"},
        {"12\t\n", "bad.txt:1: message 12 has no text"},
        {"12\ta\\qb\n", "bad.txt:1: message 12: unknown escape \\q"},
        {"12\tab\\\n", "bad.txt:1: message 12: a backslash ends the text"},
        {"12\ta } b\n", "bad.txt:1: message 12: a lone '}'"},
        {"12\ta { b\n", "bad.txt:1: message 12: a parameter is not {N:SPEC}"},
        {"12\t{0:%d}\n", "bad.txt:1: message 12: a parameter is not {N:SPEC}"},
        {"12\t{1%d}\n", "bad.txt:1: message 12: a parameter is not {N:SPEC}"},
        {"12\t{32768:%d}\n", "bad.txt:1: message 12: a parameter is not {N:SPEC}"},
        {"12\t{1:d}\n", "bad.txt:1: message 12: a parameter's spec is not a conversion"},
        {"12\t{1:%d\n", "bad.txt:1: message 12: a parameter's spec is not a conversion"},
        {"12\t{1:}\n", "bad.txt:1: message 12: a parameter's spec is not a conversion"},
        // The client fills only specs ending in d (numbers) or s (texts).
        {"12\t{1:%.1f}\n", "bad.txt:1: message 12: a parameter's spec is not a conversion"},
        {"12\t{1:%u}\n", "bad.txt:1: message 12: a parameter's spec is not a conversion"},
        {"12\ta\tb\n", "bad.txt:1: message 12: a control character"},
        {"12\t\xC3(\n", "bad.txt:1: message 12: the text is not UTF-8"},
        {"12\t\xED\xA0\x80\n", "bad.txt:1: message 12: the text is not UTF-8"},
        {"@map 3\n", "bad.txt:1: expected \"@map N\" with N from 0 to 2"},
        {"@map\n", "bad.txt:1: expected \"@map N\""},
        {"@mapping 1\n", "bad.txt:1: expected \"@map N\""},
        {"1\ta\n@map 1\n", "bad.txt:2: \"@map\" must come before the file's first message"},
        {"1\ta\n\n1\tb\n", "bad.txt:3: message 1 of map 0 is given again (first at bad.txt:1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        GameMessageMaps maps;
        std::string error;
        EXPECT_FALSE(Parse({{"bad.txt", c.text}}, maps, error));
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }

    // A duplicate across files of one map names both places.
    GameMessageMaps maps;
    std::string error;
    EXPECT_FALSE(Parse({{"a.txt", "@map 1\n\n40\tforty\n"}, {"b.txt", "@map 1\n40\tagain\n"}}, maps, error));
    EXPECT_EQ(error, "b.txt:2: message 40 of map 1 is given again (first at a.txt:3)");
}

// The generated tree's three game message maps hold every message of the
// built-in files, and only those.
TEST(MessageFiles, TreeMapsHoldTheFiles)
{
    ASSERT_FALSE(datagen::EmbeddedMessageFiles().empty());
    GameMessageMaps maps;
    std::string error;
    ASSERT_TRUE(datagen::TreeMessageMaps(maps, error)) << error;

    testsupport::TempDir dir;
    ASSERT_TRUE(datagen::WriteDataTree(dir.path(), error)) << error;
    const char* const files[datagen::kGameMessageMaps] = {"dt000002.bin", "dt000003.bin", "dt000005.bin"};
    for (int which = 0; which < datagen::kGameMessageMaps; ++which) {
        SCOPED_TRACE(which);
        CFormatMessageMap map;
        ASSERT_TRUE(map.Load((dir.path() / "0000" / "local" / files[which]).string()));
        std::set<DWORD> expected;
        for (const Message& m : maps[which]) expected.insert(m.id);
        const std::vector<DWORD> ids = map.GetIds();
        EXPECT_EQ(std::set<DWORD>(ids.begin(), ids.end()), expected);
    }
    // The event scripts' greeting of the third map, filled.
    CFormatMessageMap third;
    ASSERT_TRUE(third.Load((dir.path() / "0000" / "local" / "dt000005.bin").string()));
    CParamString name(u"Ann");
    const CParam* params[] = {&name};
    CString out;
    third.Format(100, params, 1, out);
    EXPECT_EQ(std::u16string(out), u"Map 3 greets Ann");
}

}  // namespace
