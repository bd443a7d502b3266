/*
 * Checks the localisation record, a number with a text, through its different sources: a plain
 * two-line file, an enciphered line in a file, raw record bytes and a program resource. The
 * helpers build raw records and wrap them the way the encoded reader expects, so that each stage
 * can be made to fail alone. Every reader answers 0 for success or a code naming the stage that
 * failed. Most cases start from 932, a value the input does not hold, to show whether a failed
 * read changed the object.
 */
#include "app/services/localerecord.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"
#include "app/services/gameresources.h"
#include "common/makerlib.h"
#include "win32/module.h"

namespace {

constexpr DWORD kKey = 0x00C0FFEE;

// The encoded line of raw record bytes.
std::string EncodedLine(const std::vector<BYTE>& record, DWORD key = kKey)
{
    // The bytes are made printable first and enciphered second, so the reader has to decipher
    // before it decodes. This order separates code 7 (does not decipher) from code 8 (deciphers
    // but does not decode).
    return maker::Encipher(maker::EncodePrintable(record), key);
}

std::vector<BYTE> Record(DWORD value, std::vector<BYTE> lengthAndText)
{
    // The value is stored lowest byte first: 936 is 0x3A8 and becomes A8 03 00 00.
    std::vector<BYTE> r{static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                        static_cast<BYTE>(value >> 24)};
    r.insert(r.end(), lengthAndText.begin(), lengthAndText.end());
    return r;
}

}  // namespace

TEST(LocalizeRecord, PlainFileCodes)
{
    testsupport::TempDir dir;
    // Codes 3 and 4 stand for a missing first and second line, 5 for a text line that is too long
    // or holds a zero byte. A first line that is not a number is no error: it reads as 0 and the
    // text is still taken.
    const struct {
        const char* name;
        std::string content;
        int code;
        LONG value;
        const char* text;
    } cases[] = {
        {"two lines", "936\nRyOnline\n", 0, 936, "RyOnline"},
        {"crlf", "950\r\nEdition TW\r\n", 0, 950, "Edition TW"},
        {"no last newline", "949\nKR", 0, 949, "KR"},
        {"empty text line", "1252\n\n", 0, 1252, ""},
        {"not a number", "abc\nX\n", 0, 0, "X"},
        {"empty file", "", 3, 932, ""},
        {"one line", "949\n", 4, 932, ""},
        {"one line, no newline", "949", 4, 932, ""},
        {"text line too long", "949\n" + std::string(CLocalizeInfo::kMaxTextLine + 1, 'x') + "\n", 5, 932, ""},
        {"zero byte in text", std::string("949\nK\0R\n", 8), 5, 932, ""},
    };
    for (const auto& c : cases) {
        const auto path = dir.Write(std::string(c.name) + ".id", c.content);
        // The failing cases expect this 932 and an empty text afterwards, so a first line that was
        // read well must not be stored when the second fails.
        CLocalizeInfo info(932);
        EXPECT_EQ(info.ReadFile(path.c_str()), c.code) << c.name;
        EXPECT_EQ(info.m_nValue, c.value) << c.name;
        EXPECT_STREQ(info.m_strText.GetString(), c.text) << c.name;
    }
    CLocalizeInfo info;
    EXPECT_EQ(info.ReadFile((dir / "missing.id").c_str()), 1);
    EXPECT_EQ(info.ReadFile(nullptr), 1);
}

TEST(LocalizeRecord, EncodedFileCodes)
{
    testsupport::TempDir dir;
    const std::string good = EncodeLocalizeRecord(936, "RyOnline", 8, kKey).GetString();
    ASSERT_FALSE(good.empty());
    // The codes follow the stages: 2 for no line, 7 for deciphering, 8 for decoding, 3 for a value
    // under four bytes, 4 for a missing or cut length or text.
    const struct {
        const char* name;
        std::string content;
        int code;
    } cases[] = {
        {"good", good + "\n", 0},
        {"good, crlf, more lines", good + "\r\nignored\n", 0},
        {"empty file", "", 2},
        {"wrong key", EncodeLocalizeRecord(936, "RyOnline", 8, kKey + 1).GetString(), 7},
        {"not enciphered", "RyOnline\n", 7},
        {"deciphers but does not decode", maker::Encipher("a*b", kKey), 8},
        {"three value bytes", EncodedLine({1, 2, 3}), 3},
        {"no length byte", EncodedLine(Record(936, {})), 4},
        {"text cut", EncodedLine(Record(936, {9, 'a', 'b'})), 4},
        {"16-bit length cut", EncodedLine(Record(936, {0xFF, 0x01})), 4},
        {"32-bit length cut", EncodedLine(Record(936, {0xFF, 0xFF, 0xFF, 0, 0, 0})), 4},
        {"32-bit length beyond the data", EncodedLine(Record(936, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'a'})), 4},
    };
    for (const auto& c : cases) {
        const auto path = dir.Write(std::string(c.name) + ".id", c.content);
        CLocalizeInfo info(932);
        EXPECT_EQ(info.ReadEncodedFile(path.c_str(), kKey), c.code) << c.name;
        if (c.code == 0) {
            EXPECT_EQ(info.m_nValue, 936);
            EXPECT_STREQ(info.m_strText.GetString(), "RyOnline");
        } else {
            EXPECT_EQ(info.m_nValue, 932) << c.name;  // untouched on failure
        }
    }
    CLocalizeInfo info;
    EXPECT_EQ(info.ReadEncodedFile((dir / "missing.id").c_str(), kKey), 1);
}

TEST(LocalizeRecord, LengthPrefixes)
{
    // 0xFF: a 16-bit length follows; 0xFFFF there: a 32-bit length follows.
    const struct {
        // The length bytes are also lowest first: FF 2C 01 means 0x012C = 300. A length of 255
        // cannot use the one-byte form, because 0xFF there is the marker, so it is written FF FF
        // 00.
        std::vector<BYTE> prefix;
        std::size_t length;
    } cases[] = {
        {{0}, 0},
        {{0xFE}, 0xFE},
        {{0xFF, 0xFF, 0x00}, 0xFF},
        {{0xFF, 0x2C, 0x01}, 300},
        {{0xFF, 0x00, 0x00}, 0},
        {{0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00}, 65536},
    };
    for (const auto& c : cases) {
        // The four bytes are read back as a signed number, so 0xFFFFFC19 gives -999.
        std::vector<BYTE> record = Record(0xFFFFFC19, c.prefix);  // -999
        // A repeating alphabet lets the last character prove the text's position: for length 300
        // the last index is 299, 299 % 26 is 13, and the letter is N.
        for (std::size_t i = 0; i < c.length; ++i) record.push_back(static_cast<BYTE>('A' + i % 26));
        CLocalizeInfo info;
        ASSERT_EQ(info.ParseRecord(record.data(), record.size()), 0) << c.length;
        EXPECT_EQ(info.m_nValue, -999);
        ASSERT_EQ(static_cast<std::size_t>(info.m_strText.GetLength()), c.length);
        if (c.length) {
            EXPECT_EQ(info.m_strText[static_cast<int>(c.length - 1)], static_cast<char>('A' + (c.length - 1) % 26));
        }
        // One byte short of the text.
        record.pop_back();
        // With an empty text the byte just removed belonged to the length prefix and not to the
        // text, so that case is left out.
        if (c.length) {
            EXPECT_EQ(info.ParseRecord(record.data(), record.size()), 4) << c.length;
        }
    }

    // Our encoder picks the same prefixes, and the whole road reads them.
    for (std::size_t length : {0u, 254u, 255u, 300u, 65534u, 65535u, 70000u}) {
        // The lengths sit on both sides of each change of form: 254 is the last one-byte length,
        // 255 the first 16-bit one, 65534 the last 16-bit one and 65535 the first that needs 32
        // bits.
        const std::string text(length, 'z');
        const CStringA line = EncodeLocalizeRecord(950, text.c_str(), length, kKey);
        CLocalizeInfo info;
        ASSERT_EQ(info.DecodeRecord(line.GetString(), kKey), 0) << length;
        EXPECT_EQ(info.m_nValue, 950);
        EXPECT_EQ(static_cast<std::size_t>(info.m_strText.GetLength()), length);
    }
}

TEST(LocalizeRecord, ProgramResource)
{
    CLocalizeInfo info(932);
    ASSERT_EQ(info.ReadResource(kLocalisationResourceId, kLocalisationKey, RT_RCDATA), 0);
    EXPECT_EQ(info.m_nValue, kLocalisationCodePage);
    EXPECT_STREQ(info.m_strText.GetString(), kLocalisationText);

    CLocalizeInfo absent(932);
    // A missing id and a wrong resource type both give 6, while a resource that is found but read
    // with the wrong key gives 7.
    EXPECT_EQ(absent.ReadResource(130, kLocalisationKey, RT_RCDATA), 6);
    EXPECT_EQ(absent.ReadResource(kLocalisationResourceId, kLocalisationKey, RT_BITMAP), 6);
    EXPECT_EQ(absent.ReadResource(kLocalisationResourceId, kLocalisationKey + 1, RT_RCDATA), 7);
}
