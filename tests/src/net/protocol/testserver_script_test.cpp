// The test game server's script: rules, message templates and the
// unpacking of the client's containers.
#include <gtest/gtest.h>

#include "testserver.h"
#include "test_support.h"

using testsupport::Hex;
using testsupport::ToHex;

namespace {

// Checks the scripted server's three text and byte handlers by feeding them literal input and
// comparing exact results. Template expansion turns a reply pattern plus a request into reply
// bytes, script parsing turns text into rules holding such patterns, and record unpacking splits a
// client record into messages. The tests share no state, but within the parsing and unpacking
// tests the output vector carries over from call to call, so later size checks depend on earlier
// ones.
TEST(TestServerScript, TemplatesExpandAgainstTheRequest)
{
    struct Case {
        const char* pattern;
        const char* request;
        const char* expanded;  // nullptr: refused
    } cases[] = {
        {"01 {serial} 00 01 07", "01 12 34 05 41", "01 12 34 00 01 07"},
        {"0a 05 {serial}", "0A 05 00 09 FF", "0A 05 00 09"},
        {"03 {rest}", "03 01 02 03 04", "03 01 02 03 04"},
        // Facility requests: past the 16-bit code, the 8-bit list code, or
        // straight after the subtype.
        {"11 01 {serial}", "11 01 00 2E 12 34 00 00 00 00 09", "11 01 12 34"},
        {"11 04 {serial}", "11 04 00 4C 00 07 00 00 00 00 09", "11 04 00 07"},
        {"11 05 {serial}", "11 05 04 56 78 00", "11 05 56 78"},
        {"11 15 {serial}", "11 15 00 0A 00 00 00 09", "11 15 00 0A"},
        {"11 1F {serial}", "11 1F 00 0B 00 00 00 09 00 00 00 05", "11 1F 00 0B"},
        {"68 01 {str:hi}", "0A 01 00 01", "68 01 02 68 69"},
        {"03 {serial}", "03 01 02 03 04", nullptr},
        {"01 {serial}", "01 12", nullptr},
        {"0", "01", nullptr},
        {"zz", "01", nullptr},
        {"{nope}", "01", nullptr},
        {"", "01", nullptr},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so an error text left by an earlier refusal cannot satisfy the
        // non-empty check below.
        testserver::Bytes out;
        std::string error;
        const bool ok = testserver::ExpandTemplate(c.pattern, Hex(c.request), out, &error);
        EXPECT_EQ(ok, c.expanded != nullptr) << c.pattern;
        if (ok && c.expanded) {
            EXPECT_EQ(ToHex(out), c.expanded) << c.pattern;
        }
        if (!ok) {
            EXPECT_FALSE(error.empty()) << c.pattern;
        }
    }
}

TEST(TestServerScript, RulesAndTheirErrors)
{
    std::vector<testserver::Rule> rules;
    std::string error;
    // Rule numbers are decimal while reply bytes are hex, so "10/5" matches the request bytes 0A
    // 05. The comment and blank line yield no rule, and "on 19 :" is valid with no replies.
    ASSERT_TRUE(
        testserver::ParseScript("# comment\n\non 10/5 : 0A 05 {serial} 00 01 ; 65 01\non 19 :\n", rules, &error))
        << error;
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(rules[0].category, 10);
    EXPECT_EQ(rules[0].subtype, 5);
    EXPECT_EQ(rules[0].replies.size(), 2u);
    // -1 marks a rule written without a subtype.
    EXPECT_EQ(rules[1].subtype, -1);
    EXPECT_TRUE(rules[1].replies.empty());
    EXPECT_FALSE(rules[0].once);
    EXPECT_TRUE(rules[0].prefix.empty());

    // A "once" rule with the request's first bytes after the serial.
    ASSERT_TRUE(testserver::ParseScript("once 10/41 02 00 00 07 : 0A 29 {serial}\n", rules, &error)) << error;
    // Parsing appends: the two earlier rules stay and the new one lands at index 2.
    ASSERT_EQ(rules.size(), 3u);
    EXPECT_TRUE(rules[2].once);
    EXPECT_EQ(rules[2].subtype, 41);
    EXPECT_EQ(rules[2].prefix, (testserver::Bytes{2, 0, 0, 7}));

    // Covers a missing colon, categories outside the byte range or zero, bad hex, a placeholder in
    // the prefix, an unknown keyword and a missing category.
    for (const char* bad : {"10 : 01", "on 10 01", "on 300 : 01", "on 0 : 01", "on 10/x : 01", "on 1 : 0G",
                            "on 10/41 0G : 01", "on 10/41 {serial} : 01", "twice 10 : 01", "once : 01"}) {
        std::vector<testserver::Rule> none;
        EXPECT_FALSE(testserver::ParseScript(std::string("\n") + bad, none, &error)) << bad;
        EXPECT_EQ(error.rfind("line 2", 0), 0u) << error;
        EXPECT_TRUE(none.empty());
    }
}

TEST(TestServerScript, RecordsUnpackIntoMessages)
{
    std::vector<testserver::Bytes> messages;
    // After the 63 marker come length-prefixed entries: 02 gives 50 01, 00 is empty and yields
    // nothing, and 03 gives 63 01 02, itself a container that unpacks to 02.
    EXPECT_TRUE(testserver::UnpackRecord(Hex("63 02 50 01 00 03 63 01 02").data(), 9, messages));
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(ToHex(messages[0]), "50 01");
    EXPECT_EQ(ToHex(messages[1]), "02");
    EXPECT_TRUE(testserver::UnpackRecord(Hex("0A 01").data(), 2, messages));
    // A record without the 63 marker is added whole, as one message.
    EXPECT_EQ(messages.size(), 3u);
    // The entry claims five bytes but one follows, so it is refused and nothing is added.
    EXPECT_FALSE(testserver::UnpackRecord(Hex("63 05 01").data(), 3, messages));
    EXPECT_EQ(messages.size(), 3u);
}

}  // namespace
