// Web service commands: escaping, request addresses, the answer parser and
// the login text masking.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "app/services/services_maker.h"
#include "app/services/webservice.h"
#include "test_support.h"

namespace {

using Cmd = CHttpSorvantaCommand;

// Builds an answer in the form the parser takes, one array entry for a line without its line end.
CStringAArray Lines(std::initializer_list<const char*> lines)
{
    CStringAArray out;
    for (const char* l : lines) out.Add(CStringA(l));
    return out;
}

TEST(WebServiceEscaping, EncodeAndDecode)
{
    struct Case {
        const char* plain;
        const char* encoded;
    };
    // Letters and digits stay as they are, a space becomes a plus, and the other bytes tried
    // become a percent sign and two upper-case digits. That includes the marks in "-_.~", which
    // many encoders leave alone.
    const Case cases[] = {
        {"a b&c", "a+b%26c"}, {"Az09", "Az09"}, {"-_.~", "%2D%5F%2E%7E"}, {"\xE9", "%E9"}, {"100%", "100%25"},
    };
    for (const Case& c : cases) {
        CStringA out;
        EXPECT_EQ(Cmd::UrlEncode(c.plain, out), 1) << c.plain;
        EXPECT_STREQ(out.GetString(), c.encoded);
        // Only texts that begin with an ASCII byte are decoded back here. An escaped high byte has
        // its own row further down.
        if (static_cast<unsigned char>(c.plain[0]) < 0x80) {
            EXPECT_EQ(Cmd::UrlDecode(c.encoded, out), 1) << c.encoded;
            EXPECT_STREQ(out.GetString(), c.plain);
        }
    }
    CStringA out;
    // An empty text counts as a failure, so callers must treat a result of 0 as nothing to send.
    EXPECT_EQ(Cmd::UrlEncode("", out), 0);

    struct DecodeCase {
        const char* text;
        int result;
        const char* decoded;
    };
    // An incomplete or non-hex escape fails, and so does a raw byte above 0x7F. An escaped zero
    // byte is dropped: "x%00y" gives "xy", and "%00" alone leaves nothing and fails. Lower-case
    // hex digits are accepted.
    const DecodeCase decodes[] = {
        {"%2", 0, ""},      {"%2x", 0, ""}, {"%", 0, ""},    {"a%e9", 1, "a\xE9"},
        {"x%00y", 1, "xy"}, {"%00", 0, ""}, {"\xE9", 0, ""}, {"a,b-c", 1, "a,b-c"},
    };
    for (const DecodeCase& d : decodes) {
        EXPECT_EQ(Cmd::UrlDecode(d.text, out), d.result) << d.text;
        if (d.result) {
            EXPECT_STREQ(out.GetString(), d.decoded) << d.text;
        }
    }
}

TEST(WebServiceEscaping, FormatHex)
{
    // Negative numbers are written as a minus sign and the magnitude, not as two's complement. The
    // magnitude of INT_MIN, 0x80000000, does not fit an int, so it has to be handled as unsigned.
    const std::pair<int, const char*> cases[] = {
        {-255, "-FF"}, {0, "0"}, {0x7FFFFFFF, "7FFFFFFF"}, {INT_MIN, "-80000000"}};
    for (const auto& [value, text] : cases) {
        CStringA out;
        Cmd::FormatHex(value, out);
        EXPECT_STREQ(out.GetString(), text);
    }
}

TEST(WebServiceUrls, AccountInfoAndReadMessages)
{
    CDWordArray codes;
    CStringA url;
    // Without a code there is nothing to ask for, which has its own result, -150.
    EXPECT_EQ(Cmd::MakeAccountInfoUrl(url, "svc.example/acct", "ab c", "p&1", codes, TRUE, TRUE), -150);
    codes.Add(0x1A);
    EXPECT_EQ(Cmd::MakeAccountInfoUrl(url, "svc.example/acct", "ab c", "p&1", codes, FALSE, FALSE), 1);
    // The values are escaped twice, first alone and then as part of the whole parameter: "p&1"
    // becomes "p%261" and then "p%25261", and the space in "ab c" becomes a plus and then %2B.
    EXPECT_STREQ(url.GetString(), "http://svc.example/acct?a=Of+Cab%2Bc+Pp%25261+T1A+R1567ef");
    // Codes are written as signed hex, so this one appears as -1. The list "1A,-1" is escaped
    // twice as well, into 1A%252C%252D1.
    codes.Add(0xFFFFFFFF);
    EXPECT_EQ(Cmd::MakeAccountInfoUrl(url, "svc.example/acct", "ab c", "p&1", codes, TRUE, TRUE), 1);
    EXPECT_STREQ(url.GetString(), "https://svc.example/acct?a=Ofp+Cab%2Bc+Pp%25261+T1A%252C%252D1+R1567efhjkl");
    // An empty first or second text is refused with -200 although codes are present.
    EXPECT_EQ(Cmd::MakeAccountInfoUrl(url, "svc.example", "", "p", codes, TRUE, TRUE), -200);
    EXPECT_EQ(Cmd::MakeAccountInfoUrl(url, "svc.example", "a", "", codes, TRUE, TRUE), -200);

    CDWordArray ids;
    // An empty list gives 0 here, unlike the negative codes of the account address.
    EXPECT_EQ(Cmd::MakeReadMessagesUrl(url, "svc.example/r", "ab c", "p&1", ids, TRUE), 0);
    ids.Add(1);
    ids.Add(0x2B);
    ids.Add(DWORD(-3));
    EXPECT_EQ(Cmd::MakeReadMessagesUrl(url, "svc.example/r", "ab c", "p&1", ids, TRUE), 1);
    EXPECT_STREQ(url.GetString(), "https://svc.example/r?read=Cab%2Bc+Pp%25261+M1%252C2B%252C%252D3");

    CAccountInfoArray infos;
    EXPECT_EQ(Cmd::MakeReadMessagesUrlFromInfos(url, "svc.example/r", "ab c", "p&1", infos, TRUE), 0);
    for (int id : {1, 0x2B, -3}) {
        CAccountInfo info(1);
        info.m_nId = id;
        infos.Add(info);
    }
    CStringA fromInfos;
    EXPECT_EQ(Cmd::MakeReadMessagesUrlFromInfos(fromInfos, "svc.example/r", "ab c", "p&1", infos, TRUE), 1);
    // Both ways of passing the ids must build the same address, so a change to one has to be made
    // in the other.
    EXPECT_STREQ(fromInfos.GetString(), url.GetString());
}

TEST(WebServiceReply, HeaderCodes)
{
    struct Case {
        std::vector<const char*> lines;
        int result;
        int status;
    };
    // No lines give -150, and a first line that does not start with a digit gives -151; both leave
    // the status as it was. A lone "0" is malformed, -102, and sets the status to -1. After that
    // the status is the header's first number, even when the call fails. Lines after a good header
    // that cannot be read are skipped without an error.
    const Case cases[] = {
        {{}, -150, 99},
        {{"x 1"}, -151, 99},
        {{" 0 1"}, -151, 99},
        {{"0"}, -102, -1},
        {{"21 1"}, -101, 21},
        {{"5 1 20260101000000 1 1"}, -100, 5},
        {{"0 0 20260101000000 1 1"}, -102, 0},     // the value must not be 0
        {{"0 1 2026010100000 1 1"}, -102, 0},      // 13 digits of time
        {{"0 1 20260101000000+0900 5"}, -102, 0},  // nothing after the first value
        {{"0 1 20260101000000+0900 5 -6"}, 0, 0},
        {{"0 A 20260101000000 -5 6", "garbage", "", "garbage"}, 0, 0},
    };
    for (const Case& c : cases) {
        CStringAArray lines;
        for (const char* l : c.lines) lines.Add(CStringA(l));
        CAccountInfoArray records, messages;
        // The arrays start with one entry each, so the checks below show that old content is
        // removed even when the header is refused.
        records.Add(CAccountInfo(0));
        messages.Add(CAccountInfo(1));
        int status = 99;
        EXPECT_EQ(Cmd::ParseAccountInfoReply(lines, records, messages, FALSE, &status), c.result)
            << (c.lines.empty() ? "(none)" : c.lines[0]);
        EXPECT_EQ(status, c.status) << (c.lines.empty() ? "(none)" : c.lines[0]);
        EXPECT_TRUE(records.IsEmpty());
        EXPECT_TRUE(messages.IsEmpty());
    }
}

TEST(WebServiceReply, RecordsMessagesAndTheServerDate)
{
    // The header comes first, then the records, then an empty line and the message parts. A part
    // holds the id, the number of parts, its index and the text. Bad lines are dropped one by one
    // and do not fail the whole answer.
    const CStringAArray lines = Lines({
        "0 1 20261212010203+0900 5 -6",
        "-1A,2,,,,3,1,20261231235959,,,,,,,Hello+W%21,7",  // kept
        "1B,2,,,,3,0,2026123123595,,,,,,,short date,7",    // 13-digit date: dropped
        "1C,2,,,,,3,0,20261231235959,,,,,,,four commas",   // dropped
        "1D,0,,,,0,0,20260101000000,,,,,,,no value E",     // value E 0x40000000
        "",
        "5,2,1,%A9%21",  // message 5, part 1 of 2
        "5,2,0,Caf%C3",  // message 5, part 0 of 2: joined in index order
        "6,2,1,lonely",  // message 6 lacks part 0: dropped
        "-7,1,0,one+part",
        "8,1",  // too short: dropped
    });
    CAccountInfoArray records, messages;
    int status = 0;
    ASSERT_EQ(Cmd::ParseAccountInfoReply(lines, records, messages, FALSE, &status), 0);
    int y, mo, d, h, mi, s;
    // The parser also sets the server date from the header, which changes the account date status
    // everywhere.
    GetServerDate(&y, &mo, &d, &h, &mi, &s);
    EXPECT_EQ((std::vector<int>{y, mo, d, h, mi, s}), (std::vector<int>{2026, 12, 12, 1, 2, 3}));

    ASSERT_EQ(records.GetSize(), 2);
    EXPECT_EQ(records[0].m_nKind, 0);
    // Ids are hex with an optional sign: -1A is -26.
    EXPECT_EQ(records[0].m_nId, -0x1A);
    EXPECT_EQ(records[0].m_nValueB, 2);
    EXPECT_EQ(records[0].m_nCount, 3);
    EXPECT_EQ(records[0].m_nFlag, 1);
    EXPECT_EQ((std::vector<int>{records[0].m_nYear, records[0].m_nMonth, records[0].m_nDay, records[0].m_nHour,
                                records[0].m_nMinute, records[0].m_nSecond}),
              (std::vector<int>{2026, 12, 31, 23, 59, 59}));
    EXPECT_STREQ(records[0].m_strText.GetString(), "Hello W!");
    EXPECT_EQ(records[0].m_nValueE, 7);
    EXPECT_EQ(records[1].m_nId, 0x1D);
    // A record that ends after its text is still kept, with this value standing for the absent
    // field.
    EXPECT_EQ(records[1].m_nValueE, 0x40000000);

    // Message 5 is UTF-8 split inside a character, kept in the ANSI code
    // page (1252 here); message 6 is incomplete.
    ASSERT_EQ(messages.GetSize(), 2);
    EXPECT_EQ(messages[0].m_nKind, 1);
    EXPECT_EQ(messages[0].m_nId, 5);
    // C3 and A9 form one UTF-8 character but arrive in different parts. The parts have to be
    // joined before the conversion, as neither half is valid alone.
    EXPECT_STREQ(messages[0].m_strText.GetString(), "Caf\xE9!");
    EXPECT_EQ(messages[1].m_nId, -7);
    EXPECT_STREQ(messages[1].m_strText.GetString(), "one part");
}

TEST(WebServiceReply, ExtendedFormat)
{
    const CStringAArray lines = Lines({
        "0 1 20261212010203 5 6 -3",
        "1,2,,,,3,1,20261231235959,,,,,,,T,7,-1F5,,A:,42,x",  // H 0x1F5, F "A:" = 10 * 16 + 10
        "2,2,,,,3,1,20261231235959,,,,,,,T,7",                // no extended fields: dropped
        "3,2,,,,3,1,20261231235959,,,,,,,T,7,1F5,,A,42",      // nothing after the number: dropped
    });
    CAccountInfoArray records, messages;
    int status = 0;
    int extra = 0;
    ASSERT_EQ(Cmd::ParseAccountInfoReply(lines, records, messages, TRUE, &status, &extra), 0);
    ASSERT_EQ(records.GetSize(), 1);
    // 0x1F5 is 501, and 501 = 5 * 100 + 1 agrees with the quotient 5 and the remainder 1.
    EXPECT_EQ(records[0].m_nRateQuotient, 5);
    EXPECT_EQ(records[0].m_nRateRemainder, 1);
    // The colon follows 9 in ASCII, so it counts as the digit 10 in "A:".
    EXPECT_EQ(records[0].m_nValueF, 170);
    EXPECT_EQ(records[0].m_nNumber, 42);
    // The record's value replaces the header's -3, and the minus sign in front of 1F5 does not
    // reach it.
    EXPECT_EQ(extra, 0x1F5);

    // Without records the header's third value is the extra value; without
    // the flag it is 0.
    const CStringAArray header = Lines({"0 1 20261212010203 5 6 -3"});
    ASSERT_EQ(Cmd::ParseAccountInfoReply(header, records, messages, TRUE, &status, &extra), 0);
    EXPECT_EQ(extra, -3);
    ASSERT_EQ(Cmd::ParseAccountInfoReply(header, records, messages, FALSE, &status, &extra), 0);
    EXPECT_EQ(extra, 0);
}

TEST(WebServiceReply, MessagesAreJoinedInIndexOrderFromUtf8)
{
    // The empty line right after the header means that there are no records. The last line claims
    // three parts for a message announced with two, so it is left out and does not spoil the
    // complete one.
    const CStringAArray lines = Lines({"0 1 20261212010203 5 6", "", "9,2,1,%21", "9,2,0,Hi+", "9,3,2,stray"});
    CAccountInfoArray records, messages;
    int status = 0;
    ASSERT_EQ(Cmd::ParseAccountInfoReply(lines, records, messages, FALSE, &status), 0);
    ASSERT_EQ(messages.GetSize(), 1);
    EXPECT_STREQ(messages[0].m_strText.GetString(), "Hi !");
}

TEST(WebServiceFields, Readers)
{
    int dec = 0;
    DWORD hex = 0;
    CStringA text;
    const char* line = "12,ab,c";
    // The readers return the position behind the separator, so calls can be chained from field to
    // field.
    const char* p = ParseDecimalField(line, ',', dec);
    EXPECT_EQ(dec, 12);
    p = ParseHexField(p, ',', hex);
    EXPECT_EQ(hex, 0xABu);
    // The last text field ends at the terminator, offset 7, and still returns a valid position.
    // Only a further read from there gives null.
    EXPECT_EQ(ReadTextField(p, ',', text), line + 7);
    EXPECT_STREQ(text.GetString(), "c");
    EXPECT_EQ(ReadTextField(line + 7, ',', text), nullptr);
    // The number is stored even though null is returned, so null from this reader means the end of
    // the line and not a bad value.
    EXPECT_EQ(ParseHexField("ff", ',', hex), nullptr);  // nothing follows
    EXPECT_EQ(hex, 0xFFu);
    const char* letters = "zz";
    // An unmoved pointer is the sign of a missing number; the value 0 alone could also have been
    // read.
    EXPECT_EQ(ParseHexField(letters, ',', hex), letters);  // no digits: 0, nothing consumed
    EXPECT_EQ(hex, 0u);

    int dt[6];
    // Exactly 14 digits are needed: 13 digits or a letter in the last place are refused.
    EXPECT_TRUE(ParseDateTime14("20261231235959", dt));
    EXPECT_FALSE(ParseDateTime14("2026123123595", dt));
    EXPECT_FALSE(ParseDateTime14("2026123123595x", dt));
}

TEST(WebServiceLogin, MaskedTextDecodesBack)
{
    // The low byte of the clock, 0x10, becomes the mask seed, which makes the masked bytes
    // predictable.
    testsupport::FakeClock clock(0x12345610);
    const SMakerLibrary& maker = GetMakerLibrary();
    ASSERT_NE(maker.decode, nullptr);
    ASSERT_NE(maker.decodedSize, nullptr);
    CStringA out;
    // The length 3 takes in the terminator of "ab", so the zero is masked too and comes back as
    // the last byte.
    ASSERT_EQ(MaskAndEncodeLoginText("ab", 3, out), 1);
    std::vector<BYTE> bytes(std::size_t(maker.decodedSize(out.GetLength())) + 1);
    const int n = maker.decode(out.GetString(), bytes.data(), int(bytes.size()));
    // One seed byte plus three masked ones. The mask starts at the seed and grows by 0x1F a byte:
    // 0x10, 0x2F, 0x4E.
    ASSERT_EQ(n, 4);
    // Seed 0x10, then 'a' ^ 0x10, 'b' ^ 0x2F, 0 ^ 0x4E.
    EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.begin() + 4), (std::vector<BYTE>{0x10, 0x71, 0x4D, 0x4E}));
}

}  // namespace
