/*
 * Pins down the byte format that the messages are built from: big-endian numbers, and blocks led
 * by a count of variable length. Writers and readers take a position and return the next one, or a
 * negative code that is also kept as the last error: -2 for no room, -46 for a counted block or
 * prefix cut short, -26 for a bad prefix or a count too large, -6 for a negative count. A failed
 * call leaves the buffer and position as they were. The archive at the end wraps these calls and
 * keeps the position itself.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "net/tern/tern_marshal.h"
#include "test_support.h"

using testsupport::Bytes;
using testsupport::Hex;
using testsupport::ToHex;

TEST(TernVarint, WritesShortestForm)
{
    struct Case {
        std::uint32_t high, low;
        const char* bytes;
    };
    // Values up to 252 are a single byte. From 253 on, the prefix FD and four bytes are used, and
    // FE with eight bytes as soon as the high half is not zero. 252 and 253 are the two sides of
    // the first border.
    const Case cases[] = {
        {0, 0, "00"},
        {0, 252, "FC"},
        {0, 253, "FD 00 00 00 FD"},
        {0, 65536, "FD 00 01 00 00"},
        {0, 0xFFFFFFFFu, "FD FF FF FF FF"},
        {1, 2, "FE 00 00 00 01 00 00 00 02"},
    };
    for (const auto& c : cases) {
        unsigned char out[10] = {};
        const int size = tern_push_varint(out, 10, c.high, c.low);
        EXPECT_EQ(ToHex(out, static_cast<size_t>(size > 0 ? size : 0)), ToHex(Hex(c.bytes))) << c.low;
        // With a null buffer the writer only measures: it returns the size it would need, and the
        // limit of 0 is not an error.
        EXPECT_EQ(tern_push_varint(nullptr, 0, c.high, c.low), size);
        // One byte less than needed is refused, which proves that the size returned above is
        // exact.
        EXPECT_EQ(tern_push_varint(out, size - 1, c.high, c.low), -2);
        std::uint32_t h = 7, l = 7;
        EXPECT_EQ(tern_pop_varint(out, size, &h, &l), size);
        EXPECT_EQ(h, c.high);
        EXPECT_EQ(l, c.low);
    }
}

TEST(TernVarint, ReaderRejectsBadAndShortPrefixes)
{
    struct Case {
        const char* bytes;
        int result;
    };
    // FF is never a valid prefix, so it gives -26 even with eight bytes after it. FD and FE are
    // valid but need four and eight bytes; here they have at most three and seven.
    const Case cases[] = {
        {"", -46},         {"FF", -26},          {"FF 00 00 00 00 00 00 00 00", -26},
        {"FD 00 00", -46}, {"FD 00 00 00", -46}, {"FE 00 00 00 00 00 00 00", -46},
    };
    for (const auto& c : cases) {
        Bytes b = Hex(c.bytes);
        std::uint32_t h = 9, l = 9;
        unsigned char dummy = 0;
        // An empty vector may return a null pointer, so a dummy byte makes sure it is the length
        // of 0 that is tested.
        EXPECT_EQ(tern_pop_varint(b.empty() ? &dummy : b.data(), static_cast<int>(b.size()), &h, &l), c.result)
            << c.bytes;
        EXPECT_EQ(tern_get_last_error(), c.result);
        // A bad prefix sets both halves to 0, which the starting value 9 makes visible.
        if (c.result == -26) {
            EXPECT_EQ(h, 0u);
            EXPECT_EQ(l, 0u);
        }
    }
}

TEST(TernPush, FixedWidthBigEndianAndLimits)
{
    unsigned char buf[8];
    // A known fill, so that bytes written outside the expected places would show.
    std::memset(buf, 0xAA, sizeof buf);
    // Values too wide for the field lose their upper bits: 0x1234 becomes 34 and 0xBEEF1 becomes
    // EE F1. Each call starts where the one before ended: 0, 1, 3, 7.
    int pos = tern_push_u8(buf, 0, 8, 0x1234);
    pos = tern_push_u16(buf, pos, 8, 0xBEEF1);
    pos = tern_push_u32(buf, pos, 8, 0x01020304);
    EXPECT_EQ(pos, 7);
    EXPECT_EQ(ToHex(buf, 7), "34 EE F1 01 02 03 04");
    // Ends exactly at the limit: fine; one more byte: -2, buffer untouched.
    EXPECT_EQ(tern_push_u8(buf, 7, 8, 0x55), 8);
    EXPECT_EQ(tern_get_last_error(), 0);
    const Bytes before(buf, buf + 8);
    EXPECT_EQ(tern_push_u8(buf, 8, 8, 1), -2);
    EXPECT_EQ(tern_push_u16(buf, 7, 8, 1), -2);
    EXPECT_EQ(tern_push_u32(buf, 5, 8, 1), -2);
    // A negative position is refused like one past the end, before anything is written in front of
    // the buffer.
    EXPECT_EQ(tern_push_u32(buf, -1, 8, 1), -2);
    EXPECT_EQ(tern_get_last_error(), -2);
    EXPECT_EQ(Bytes(buf, buf + 8), before);
}

TEST(TernPush, CountedForms)
{
    unsigned char buf[600];
    EXPECT_EQ(tern_push_bytes(buf, 0, 600, "", 0), 1);
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(tern_push_bytes(buf, 0, 600, "abc", 3), 4);
    EXPECT_EQ(ToHex(buf, 4), "03 61 62 63");
    const std::uint16_t shorts[2] = {0x0102, 0xA0B0};
    // The count is in elements and not in bytes: two 16-bit values give the count 02 and four data
    // bytes, 5 in all.
    EXPECT_EQ(tern_push_u16_array(buf, 0, 600, shorts, 2), 5);
    EXPECT_EQ(ToHex(buf, 5), "02 01 02 A0 B0");
    const std::uint32_t longs[1] = {0xDEADBEEF};
    EXPECT_EQ(tern_push_u32_array(buf, 1, 600, longs, 1), 6);
    EXPECT_EQ(ToHex(buf + 1, 5), "01 DE AD BE EF");
    // A 253-byte string takes the 5-byte prefix; exact fit then one short.
    std::vector<unsigned char> text(253, 'x');
    // The prefix takes 5 bytes and the text 253, so 258 is just enough.
    EXPECT_EQ(tern_push_bytes(buf, 0, 258, text.data(), 253), 258);
    EXPECT_EQ(ToHex(buf, 5), "FD 00 00 00 FD");
    // Cleared so that the check of buf[0] shows that the prefix is not written either when the
    // data behind it does not fit.
    std::memset(buf, 0, sizeof buf);
    EXPECT_EQ(tern_push_bytes(buf, 0, 257, text.data(), 253), -2);
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(tern_push_bytes(buf, 0, 600, "a", -1), -6);
    EXPECT_EQ(tern_push_u16_array(buf, 0, 600, shorts, -1), -6);
    EXPECT_EQ(tern_push_u32_array(buf, 0, 600, longs, -3), -6);
    EXPECT_EQ(tern_get_last_error(), -6);
    // The count and one 32-bit value need 5 bytes, one more than the limit.
    EXPECT_EQ(tern_push_u32_array(buf, 0, 4, longs, 1), -2);
}

TEST(TernPop, FixedWidthAndBounds)
{
    const Bytes b = Hex("81 02 03 04 05 06 07");
    std::uint8_t u8 = 0;
    std::uint16_t u16 = 0;
    std::uint32_t u32 = 0;
    // The readers take the length before the position, while the writers take the position before
    // the limit. Both are plain ints, so the compiler does not notice a swap.
    int pos = tern_pop_u8(b.data(), 7, 0, &u8);
    pos = tern_pop_u16(b.data(), 7, pos, &u16);
    pos = tern_pop_u32(b.data(), 7, pos, &u32);
    EXPECT_EQ(pos, 7);
    EXPECT_EQ(u8, 0x81);
    EXPECT_EQ(u16, 0x0203);
    EXPECT_EQ(u32, 0x04050607u);
    std::int8_t s8 = 0;
    // Read into a signed type, the same byte 0x81 is -127 instead of 129.
    EXPECT_EQ(tern_pop_u8(b.data(), 7, 0, &s8), 1);
    EXPECT_EQ(s8, -127);
    u8 = 0x11;
    EXPECT_EQ(tern_pop_u8(b.data(), 7, 7, &u8), -2);
    EXPECT_EQ(u8, 0x11);
    EXPECT_EQ(tern_pop_u16(b.data(), 7, 6, &u16), -2);
    // Position 4 plus 4 bytes would end at 8, one past the 7 that exist.
    EXPECT_EQ(tern_pop_u32(b.data(), 7, 4, &u32), -2);
    EXPECT_EQ(tern_pop_u8(b.data(), 7, -1, &u8), -2);
    EXPECT_EQ(tern_get_last_error(), -2);
}

TEST(TernPop, CountedFormsInOrder)
{
    struct Case {
        const char* bytes;
        int position;
        int capacity;
        int result;
        int capacityAfter;
    };
    // The count byte 0x11 is 17, and resizing to 18 adds exactly that many data bytes. The second
    // buffer does the same with 0x10 and 16.
    Bytes seventeen = Hex("11");
    seventeen.resize(18, 'q');
    Bytes sixteen = Hex("10");
    sixteen.resize(17, 'q');
    // The capacity goes in as the room available and comes back as the count read, but only on
    // success. A block that is cut short gives -46, here also when nothing is left at all, whereas
    // the fixed-width readers answer -2 at the end.
    const Case cases[] = {
        {"03 61 62 63", 0, 16, 4, 3},    {"00", 0, 0, 1, 0},
        {"03 61 62 63", 4, 16, -46, 16},                                                  // at the end
        {"03 61 62", 0, 16, -46, 16},                                                     // data cut short
        {"FD 00 00", 0, 16, -46, 16},                                                     // prefix cut short
        {"FF 00", 0, 16, -26, 16},       {"FE 00 00 00 01 00 00 00 00", 0, 16, -26, 16},  // non-zero high half
        {"03 61 62 63", 0, 2, -2, 2},                                                     // capacity smaller than count
    };
    for (const auto& c : cases) {
        Bytes b = Hex(c.bytes);
        char out[32];
        std::memset(out, '#', sizeof out);
        int cap = c.capacity;
        EXPECT_EQ(tern_pop_bytes(b.data(), static_cast<int>(b.size()), c.position, out, &cap), c.result) << c.bytes;
        EXPECT_EQ(cap, c.capacityAfter) << c.bytes;
        if (c.result < 0) {
            EXPECT_EQ(out[0], '#') << c.bytes;
            EXPECT_EQ(tern_get_last_error(), c.result);
        }
        // The view reads the same block in place: same result, the bytes
        // where they lie, outputs untouched on failure.
        const std::uint8_t* view = nullptr;
        int count = -7;
        EXPECT_EQ(tern_pop_bytes_view(b.data(), static_cast<int>(b.size()), c.position, c.capacity, &view, &count),
                  c.result)
            << c.bytes;
        EXPECT_EQ(tern_get_last_error(), c.result < 0 ? c.result : 0) << c.bytes;
        if (c.result < 0) {
            EXPECT_EQ(view, nullptr) << c.bytes;
            EXPECT_EQ(count, -7) << c.bytes;
        } else {
            EXPECT_EQ(count, c.capacityAfter) << c.bytes;
            // The result is the position after the block, so going back by the count finds the
            // first data byte: for "03 61 62 63" that is 4 - 3 = 1.
            EXPECT_EQ(view, b.data() + c.result - c.capacityAfter) << c.bytes;
        }
    }
    // Capacity 16 with a count of 17: -2, nothing copied, capacity stays.
    char out[32];
    std::memset(out, '#', sizeof out);
    int cap = 16;
    EXPECT_EQ(tern_pop_bytes(seventeen.data(), 18, 0, out, &cap), -2);
    EXPECT_EQ(cap, 16);
    EXPECT_EQ(out[0], '#');
    // A count of 16 fits: 16 bytes, no terminator added.
    EXPECT_EQ(tern_pop_bytes(sixteen.data(), 17, 0, out, &cap), 17);
    EXPECT_EQ(cap, 16);
    EXPECT_EQ(out[15], 'q');
    // The byte after the data is untouched, so a caller who wants a C string must add the
    // terminator and keep room for it.
    EXPECT_EQ(out[16], '#');
}

TEST(TernPop, ArraysConvertFromBigEndian)
{
    const Bytes s = Hex("02 01 02 FF FE");
    std::int16_t shorts[2] = {};
    int cap = 2;
    EXPECT_EQ(tern_pop_u16_array(s.data(), 5, 0, shorts, &cap), 5);
    EXPECT_EQ(shorts[0], 0x0102);
    EXPECT_EQ(shorts[1], -2);
    cap = 1;
    EXPECT_EQ(tern_pop_u16_array(s.data(), 5, 0, shorts, &cap), -2);
    EXPECT_EQ(cap, 1);
    // Two things are wrong here: the capacity is still 1 for a count of 2, and the last data byte
    // is missing. The result is -46, so missing data is reported ahead of missing room.
    EXPECT_EQ(tern_pop_u16_array(s.data(), 4, 0, shorts, &cap), -46);

    const Bytes l = Hex("01 DE AD BE EF");
    std::uint32_t longs[1] = {};
    cap = 1;
    EXPECT_EQ(tern_pop_u32_array(l.data(), 5, 0, longs, &cap), 5);
    EXPECT_EQ(longs[0], 0xDEADBEEFu);
    EXPECT_EQ(tern_pop_u32_array(l.data(), 4, 0, longs, &cap), -46);
}

TEST(TernArchive, RoundTripAndFailureKeepsPosition)
{
    // The number given to the constructor is kept beside the data and read back with Value; it
    // takes no room in the buffer, as the written length shows.
    CTernArchive out(77);
    ASSERT_EQ(out.Attach(64, nullptr, 0), 0);
    EXPECT_EQ(out.Value(), 77u);
    EXPECT_EQ(out.PutByte(std::uint8_t{0x7F}), 0);
    EXPECT_EQ(out.PutShort(std::int16_t{-2}), 0);
    EXPECT_EQ(out.PutLong(std::uint32_t{0x01020304}), 0);
    EXPECT_EQ(out.PutString("hello"), 0);
    const std::uint16_t wide[] = {0x41, 0x42, 0};
    // With -1 the length is found from the closing zero, which is not written: one count byte and
    // two 16-bit characters make 5 bytes.
    EXPECT_EQ(out.PutWString(wide, -1), 0);
    const std::int32_t longs[] = {-1, 5};
    EXPECT_EQ(out.PutLongArray(longs, 2), 0);
    const int written = out.Position();
    // Byte, short and long, then "hello" with its count (1 + 5), the wide text (1 + 2 * 2) and the
    // two longs (1 + 2 * 4).
    EXPECT_EQ(written, 1 + 2 + 4 + 6 + 5 + 9);

    CTernArchive in;
    in.SetBuffer(out.Buffer(), written, 0);
    std::uint8_t b = 0;
    std::int16_t s = 0;
    std::uint32_t l = 0;
    EXPECT_EQ(in.GetByte(&b), 0);
    EXPECT_EQ(in.GetShort(&s), 0);
    EXPECT_EQ(in.GetLong(&l), 0);
    EXPECT_EQ(b, 0x7F);
    EXPECT_EQ(s, -2);
    EXPECT_EQ(l, 0x01020304u);
    char text[4];
    // The position must not move when a read fails, so that the same string can be read again with
    // a larger buffer.
    const int before = in.Position();
    EXPECT_EQ(in.GetString(text, 3), -2);  // "hello" does not fit in 3
    EXPECT_EQ(in.Position(), before);
    char text2[6];
    // The capacity does not include the terminator that GetString adds, so the buffer must be one
    // larger: 6 bytes for a capacity of 5.
    EXPECT_EQ(in.GetString(text2, 5), 0);
    EXPECT_STREQ(text2, "hello");
    // Filled with 9 to show that GetWString, unlike GetString, adds no terminator: the third
    // element keeps its 9.
    std::uint16_t wout[4] = {9, 9, 9, 9};
    EXPECT_EQ(in.GetWString(wout, 4), 0);
    EXPECT_EQ(wout[0], 0x41);
    EXPECT_EQ(wout[1], 0x42);
    EXPECT_EQ(wout[2], 9);  // no terminator
    std::int32_t lout[2] = {};
    int cap = 2;
    EXPECT_EQ(in.GetLongArray(lout, &cap), 0);
    EXPECT_EQ(lout[0], -1);
    EXPECT_EQ(lout[1], 5);
    EXPECT_EQ(in.Position(), written);
    // Nothing is left to read, so the call fails and the position stays at the end.
    EXPECT_EQ(in.GetByte(&b), -2);
    EXPECT_EQ(in.Position(), written);
}
