/*
 * Checks the launcher value cipher from its single layers up to whole blocks. The layers must
 * invert each other for chosen headers, words and counters. Whole blocks are then enciphered and
 * read back through one helper, which guards both ends of the buffers, and damaged, cut or
 * oversized blocks must be refused.
 */
#include "app/services/launcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<BYTE> Bytes(const std::string& s) { return std::vector<BYTE>(s.begin(), s.end()); }

// Deciphers from a heap copy of exactly the block's size, so a read past it
// is caught.
int Decrypt(const std::vector<BYTE>& block, std::vector<BYTE>& out, DWORD capacity)
{
    std::vector<BYTE> exact(block);
    // One extra byte of 0xEE stands just behind the room offered, so a write past the capacity
    // changes it and is noticed.
    std::vector<BYTE> buffer(capacity + 1, 0xEE);
    // The length goes in as the room available and comes back as the number of deciphered bytes.
    DWORD length = capacity;
    const int ok = DecryptLauncherValue(exact.data(), exact.size(), buffer.data(), &length);
    EXPECT_EQ(buffer[capacity], 0xEE) << "written past the capacity";
    // On failure the output is emptied, so callers never compare leftovers of an earlier call.
    out.assign(buffer.begin(), buffer.begin() + (ok ? length : 0));
    return ok;
}

}  // namespace

TEST(LauncherCipher, LayersInvert)
{
    using namespace launcher_cipher;
    const ULONGLONG headers[] = {0, 1, 0x0123456789ABCDEFull, ~0ull, 0x8000000000000000ull};
    for (ULONGLONG h : headers) {
        EXPECT_EQ(DecipherHeader(EncipherHeader(h)), h);
        EXPECT_EQ(EncipherHeader(DecipherHeader(h)), h);
    }
    // Functions that return their input unchanged would pass the round trips above; this shows
    // that the header really changes.
    EXPECT_NE(DecipherHeader(0x0123456789ABCDEFull), 0x0123456789ABCDEFull);
    const DWORD words[] = {0, 1, 0xDEADBEEF, 0xFFFFFFFF};
    for (DWORD w : words)
        for (DWORD counter : {0u, 7u, 0xFFFFFFFFu})
            EXPECT_EQ(DecipherWord(EncipherWord(w, counter, 0x5A5A1234), counter, 0x5A5A1234), w);
    // The counter takes part: one word enciphered under two counters differs.
    EXPECT_NE(EncipherWord(42, 1, 9), EncipherWord(42, 2, 9));
    EXPECT_NE(KeyWord(1), KeyWord(2));
}

TEST(LauncherValue, RoundTripsWithAndWithoutTail)
{
    const struct {
        std::string plain;
        DWORD counter, seed;
    } cases[] = {
        {"", 1, 2},
        {"a", 100, 7},
        {"abc", 0xFFFFFFFE, 0x12345678},  // counter wraps inside the block
        {"abcd", 5, 6},                   // no tail word: the check follows
        {"abcde", 5, 6},
        {"user=captain&key=0451", 0x80000000, 0},
        {std::string("x\0y\xff", 4), 3, 3},
    };
    for (const auto& c : cases) {
        const std::vector<BYTE> plain = Bytes(c.plain);
        const std::vector<BYTE> block =
            EncryptLauncherValue(plain.data(), static_cast<DWORD>(plain.size()), c.counter, c.seed);
        // A block is 16 bytes plus the text rounded up to whole 4-byte words: 5 characters give 16
        // + 4 * 2 = 24, and an empty text gives 16.
        ASSERT_EQ(block.size(), 16 + 4 * ((plain.size() + 3) / 4)) << c.plain;
        std::vector<BYTE> out;
        EXPECT_EQ(Decrypt(block, out, 64), 1) << c.plain;
        EXPECT_EQ(out, plain) << c.plain;
    }
}

TEST(LauncherValue, RefusesBadCheckShortBlocksAndSmallRoom)
{
    const std::vector<BYTE> plain = Bytes("captain's log");  // 13 bytes: a tail of 1
    const std::vector<BYTE> good = EncryptLauncherValue(plain.data(), 13, 77, 88);
    std::vector<BYTE> out;
    ASSERT_EQ(Decrypt(good, out, 13), 1);

    std::vector<BYTE> badCheck = good;
    badCheck.back() ^= 0x01;
    EXPECT_EQ(Decrypt(badCheck, out, 64), 0);

    std::vector<BYTE> badData = good;
    // This byte lies outside the last word, so the damage is in the body and not in the stored
    // check.
    badData[12] ^= 0x80;
    EXPECT_EQ(Decrypt(badData, out, 64), 0);

    // A length larger than the room.
    EXPECT_EQ(Decrypt(good, out, 12), 0);

    // Cut blocks: never read past their end.
    for (std::size_t size : {0u, 8u, 11u, 12u, 16u, 31u}) {
        // The whole block is 16 + 4 * 4 = 32 bytes, so 31 is one byte short. 16 bytes would be
        // enough for an empty text, but this block was made for 13 characters.
        std::vector<BYTE> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_EQ(Decrypt(cut, out, 64), 0) << size;
    }

    DWORD length = 4;
    EXPECT_EQ(DecryptLauncherValue(nullptr, 16, out.data(), &length), 0);
    EXPECT_EQ(DecryptLauncherValue(good.data(), good.size(), out.data(), nullptr), 0);
}
