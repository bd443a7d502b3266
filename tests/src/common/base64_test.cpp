/*
 * Checks the Base64 encoder, the decoder and the length calculation against known texts, against
 * their limits and against each other. Two helpers wrap the raw buffer calls: Encode turns a
 * failure into a marker text, and Decode also watches for writes past the capacity it passed on. A
 * result of -1 means refusal; other results are the number of characters or bytes written.
 */
#include "common/base64.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Four characters per whole group plus 8 leaves room for a padded last group: 4 bytes get 12
// places and use 8.
std::string Encode(const std::string& bytes)
{
    std::vector<char> out(bytes.size() / 3 * 4 + 8, '#');
    const int n = Base64Encode(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()),
                               out.data(), static_cast<int>(out.size()));
    return n < 0 ? "<fail>" : std::string(out.data(), static_cast<std::size_t>(n));
}

// The buffer has four more bytes than the decoder is told of. They hold 0xEE and must still do so
// afterwards. A refused text leaves the result empty.
int Decode(const std::string& text, std::string& bytes, int capacity)
{
    std::vector<unsigned char> out(static_cast<std::size_t>(capacity) + 4, 0xEE);
    const int n = Base64Decode(text.data(), static_cast<int>(text.size()), out.data(), capacity);
    for (std::size_t i = static_cast<std::size_t>(capacity); i < out.size(); ++i)
        EXPECT_EQ(out[i], 0xEE) << "byte written past the capacity at " << i;
    bytes.assign(out.begin(), out.begin() + (n > 0 ? n : 0));
    return n;
}

}  // namespace

TEST(Base64, EncodedLengthIsFourPerStartedGroup)
{
    for (auto [count, length] : {std::pair{0, 0}, {1, 4}, {2, 4}, {3, 4}, {4, 8}, {57, 76}, {-3, 0}})
        EXPECT_EQ(Base64EncodedLength(count), length) << count;
    // 1610612733 bytes are 536870911 full groups, or 2147483644 characters. One more byte starts a
    // group that would bring the length to 2147483648, one past the largest int.
    EXPECT_EQ(Base64EncodedLength(1610612733), 2147483644);
    EXPECT_EQ(Base64EncodedLength(1610612734), -1);  // beyond an int
    // The encoder writes exactly that many characters.
    for (const std::string bytes : {"", "a", "ab", "abc", "abcd"})
        EXPECT_EQ(static_cast<int>(Encode(bytes).size()), Base64EncodedLength(static_cast<int>(bytes.size())));
}

TEST(Base64, EncodesWithPaddingPerLastGroup)
{
    const struct {
        std::string bytes, text;
    } cases[] = {
        {"", ""},
        {"M", "TQ=="},
        {"Ma", "TWE="},
        {"Man", "TWFu"},
        {"Many", "TWFueQ=="},
        {"\xFF\xFE\xFD", "//79"},
        {std::string("\x00\x10\x83", 3), "ABCD"},
        {"host.example:443", "aG9zdC5leGFtcGxlOjQ0Mw=="},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Encode(c.bytes), c.text) << c.text;
        std::string back;
        EXPECT_EQ(Decode(c.text, back, 64), static_cast<int>(c.bytes.size())) << c.text;
        EXPECT_EQ(back, c.bytes) << c.text;
    }
}

TEST(Base64, DecodeSkipsCharactersOutsideTheAlphabet)
{
    // Three last characters carry 18 bits, enough for two bytes, while a single one carries 6 and
    // cannot fill a byte.
    const struct {
        std::string text, bytes;
    } cases[] = {
        {"TW\r\nFu\nTW\r\nE=", "ManMa"},
        {" T Q = = ", "M"},
        {"TWE", "Ma"},     // missing padding
        {"TWFuT", "Man"},  // a lone last character gives nothing
        {"====", ""},
    };
    for (const auto& c : cases) {
        std::string back;
        EXPECT_EQ(Decode(c.text, back, 64), static_cast<int>(c.bytes.size())) << c.text;
        EXPECT_EQ(back, c.bytes) << c.text;
    }
}

TEST(Base64, RefusesMissingArgumentsAndShortRoom)
{
    unsigned char data[3] = {1, 2, 3};
    char text[8];
    EXPECT_EQ(Base64Encode(nullptr, 3, text, 8), -1);
    EXPECT_EQ(Base64Encode(data, 3, nullptr, 8), -1);
    EXPECT_EQ(Base64Encode(data, 3, text, 3), -1);
    // Exactly four places suffice for three bytes, so no terminator is written.
    EXPECT_EQ(Base64Encode(data, 3, text, 4), 4);
    EXPECT_EQ(Base64Encode(data, 4, text, 7), -1);

    std::string back;
    EXPECT_EQ(Decode("TWFueQ==", back, 3), -1);  // four bytes into three
    EXPECT_EQ(Decode("TWFu", back, 2), -1);
    EXPECT_EQ(Decode("TWFu", back, 3), 3);
    unsigned char out[4];
    EXPECT_EQ(Base64Decode(nullptr, 4, out, 4), -1);
}

TEST(Base64, RoundTripsEveryLengthAndByte)
{
    std::string bytes;
    for (int i = 0; i < 300; ++i) {
        const std::string text = Encode(bytes);
        ASSERT_EQ(text.size(), (bytes.size() + 2) / 3 * 4);
        std::string back;
        // The capacity is exactly the decoded size, so any need for spare room would fail here.
        ASSERT_EQ(Decode(text, back, static_cast<int>(bytes.size())), static_cast<int>(bytes.size()));
        ASSERT_EQ(back, bytes);
        // 97 is odd, so the first 256 steps run through all 256 byte values without a repeat.
        bytes.push_back(static_cast<char>((i * 97 + 13) & 0xFF));
    }
}
