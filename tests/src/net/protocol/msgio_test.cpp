// The message reader and writer shared by the handlers and builders: field
// round trips, capacities checked before anything is written, the first
// failure sticking, UTF-8 and narrow strings, and packed positions.
#include <gtest/gtest.h>

#include <cstring>

#include "net/protocol/msgio.h"
#include "test_support.h"

using testsupport::Bytes;
using testsupport::Hex;
using testsupport::ToHex;

namespace {

// Strings and arrays are preceded by a count byte. For strings it counts UTF-8 bytes, not
// characters: the two characters of the first string take three bytes and give 03 68 C3 A9.
TEST(MsgWriter, FieldsAreBigEndianAndStringsCounted)
{
    BYTE buffer[64];
    CMsgWriter out(buffer, sizeof buffer);
    out.Byte(0x0A);
    out.Word(0x1234);
    out.Dword(0xA1B2C3D4);
    out.Long(-2);
    out.String(CString(u"h\u00e9"));
    // In code page 932 the byte 5C is converted to the yen sign U+00A5, so the backslash goes out
    // as C2 A5 and the count becomes 3.
    out.AnsiString("a\\", 932);
    const WORD words[2] = {1, 0xFFFF};
    out.WordArray(words, 2);
    out.PackedPosition(0x010203, -1);
    // 0x1000000 needs 25 bits and does not fit a 24-bit coordinate. It is written as FF FF FF, the
    // same as -1, without failing the writer, and the other coordinate is still sent.
    out.PackedPosition(0x1000000, 5);
    ASSERT_TRUE(out.Ok());
    EXPECT_EQ(ToHex(out.Data(), std::size_t(out.Length())),
              "0A 12 34 A1 B2 C3 D4 FF FF FF FE 03 68 C3 A9 03 61 C2 A5 02 00 01 FF FF "
              "01 02 03 FF FF FF FF FF FF 00 00 05");
}

TEST(MsgWriter, FirstFailureSticksAndNothingIsWrittenPastTheCapacity)
{
    BYTE buffer[8];
    // The fill value exposes stray writes, both past the capacity of 5 and inside it by the field
    // that was refused.
    std::memset(buffer, 0xEE, sizeof buffer);
    CMsgWriter out(buffer, 5);
    EXPECT_TRUE(out.Word(1));
    // After the word three bytes are left and four are needed, so the field is refused as a whole
    // and the length stays 2.
    EXPECT_FALSE(out.Dword(2));
    EXPECT_EQ(out.Error(), -2);
    EXPECT_FALSE(out.Byte(3));  // would fit, but the writer has failed
    EXPECT_EQ(out.Length(), 2);
    EXPECT_EQ(ToHex(buffer, 8), "00 01 EE EE EE EE EE EE");

    // A position takes six bytes and five are left, so neither coordinate fits as part of a
    // complete field.
    CMsgWriter pos(buffer, 6);
    pos.Byte(1);
    EXPECT_FALSE(pos.PackedPosition(1, 2));
    EXPECT_EQ(pos.Error(), -2);
}

// Signedness belongs to the read method, not to the variable: ByteS turns FE into -2, while WordU
// keeps 80 00 as 32768 in the same LONG type.
TEST(MsgReader, FieldsSignsAndStickyErrors)
{
    const Bytes m = Hex("FE 80 00 FF FF FF FF 3F 80 00 00 AA");
    CMsgReader in(m.data(), int(m.size()));
    LONG s8 = 0, u16 = 0, s32 = 0;
    float f = 0;
    in.ByteS(s8);
    in.WordU(u16);
    in.Long(s32);
    in.Float(f);
    ASSERT_TRUE(in.Ok());
    EXPECT_EQ(s8, -2);
    EXPECT_EQ(u16, 0x8000);
    EXPECT_EQ(s32, -1);
    EXPECT_EQ(f, 1.0f);
    EXPECT_EQ(in.Remaining(), 1);

    // One byte is left and a word needs two. The failed read leaves the variable at its old value,
    // so callers must look at the error and not at the output.
    WORD w = 7;
    EXPECT_FALSE(in.Word(w));
    EXPECT_EQ(in.Error(), -2);
    EXPECT_EQ(w, 7);
    BYTE b = 9;
    EXPECT_FALSE(in.Byte(b));  // the byte is there, but the reader failed
    EXPECT_EQ(b, 9);
    // After a failure the reader reports nothing left, although the byte AA was not consumed.
    EXPECT_EQ(in.Remaining(), 0);
}

// The capacity counts bytes, so three fit and two give -2. A count byte of FF gives -26, and a
// missing count or missing text gives -46. On each failure the string keeps its old content.
TEST(MsgReader, StringsRespectTheirCapacity)
{
    struct Case {
        const char* wire;
        int capacity;
        int error;
        std::u16string text;
    } cases[] = {
        {"03 68 C3 A9", 3, 0, u"h\u00e9"}, {"03 68 C3 A9", 2, -2, u"old"}, {"00", 0, 0, u""},
        {"05 61 62", 10, -46, u"old"},     {"FF", 10, -26, u"old"},        {"", 10, -46, u"old"},
    };
    for (const Case& c : cases) {
        const Bytes m = Hex(c.wire);
        CMsgReader in(m.data(), int(m.size()));
        CString text(u"old");
        in.String(text, c.capacity);
        EXPECT_EQ(in.Error(), c.error) << c.wire;
        EXPECT_EQ(std::u16string(text.GetString()), c.text) << c.wire;
    }
}

TEST(MsgReader, TextIsZeroPaddedAndAnsiStringStopsAtZero)
{
    const Bytes m = Hex("02 41 42 04 43 00 44 45");
    CMsgReader in(m.data(), int(m.size()));
    char text[6];
    // The fill shows that Text clears the rest of the area and also the byte after the capacity:
    // with a capacity of 5, six bytes are set and the text is terminated.
    std::memset(text, 0x7F, sizeof text);
    int read = 0;
    in.Text(text, 5, &read);
    CString ansi;
    // The four counted bytes are 43 00 44 45, and the text ends at the zero, leaving "C".
    in.AnsiString(ansi, 4);
    ASSERT_TRUE(in.Ok());
    EXPECT_EQ(read, 2);
    EXPECT_EQ(ToHex(reinterpret_cast<const BYTE*>(text), 6), "41 42 00 00 00 00");
    EXPECT_EQ(ansi, CString(u"C"));
}

TEST(MsgReader, CountsAndArraysAreCheckedBeforeWriting)
{
    struct Case {
        const char* wire;
        int capacity;
        int error;
    } cases[] = {
        {"03 00 01 00 02 00 03", 3, 0},
        {"03 00 01 00 02 00 03", 2, -2},
        {"03 00 01", 3, -46},
    };
    for (const Case& c : cases) {
        const Bytes m = Hex(c.wire);
        CMsgReader in(m.data(), int(m.size()));
        WORD values[3] = {9, 9, 9};
        int count = -1;
        in.WordArray(values, c.capacity, &count);
        EXPECT_EQ(in.Error(), c.error) << c.wire;
        // Neither the count nor the first element may change on failure, so the length is checked
        // before any element is stored.
        if (c.error) {
            EXPECT_EQ(values[0], 9) << c.wire;
            EXPECT_EQ(count, -1);
        } else {
            EXPECT_EQ(count, 3);
            EXPECT_EQ(values[2], 3);
        }
    }

    const Bytes m = Hex("05 00 06 00 00 00 07");
    // A count equal to the limit is accepted; 5 against a limit of 4 gives -1 and leaves the
    // variable alone.
    for (int capacity : {4, 5}) {
        CMsgReader in(m.data(), int(m.size()));
        int count = -9;
        in.Count8(count, capacity);
        EXPECT_EQ(in.Error(), capacity == 5 ? 0 : -1);
        EXPECT_EQ(count, capacity == 5 ? 5 : -9);
    }
    // The third argument starts reading at offset 1, behind the 05. The 16-bit count 6 then meets
    // its limit exactly, and the 32-bit count 7 exceeds 6 and returns the error code passed in,
    // -7.
    CMsgReader in(m.data(), int(m.size()), 1);
    int n16 = 0, n32 = 0;
    in.Count16(n16, 6);
    in.Count32(n32, 6, -7);
    EXPECT_EQ(n16, 6);
    EXPECT_EQ(in.Error(), -7);
}

// Just FF FF FF is read as -1. Other 24-bit values are not sign-extended, so FF FF FE is 0xFFFFFE.
// The direction byte is signed, and F6 is -10.
TEST(MsgReader, PackedPositionReadsNoneAsMinusOne)
{
    const Bytes m = Hex("FF FF FF 00 00 01 12 34 56 FF FF FE F6 01 02");
    CMsgReader in(m.data(), int(m.size()));
    LONG x = 0, z = 0, x2 = 0, z2 = 0;
    signed char dir = 0;
    in.PackedPosition(x, z);
    in.PackedPosition(x2, z2);
    in.Direction(dir);
    ASSERT_TRUE(in.Ok());
    EXPECT_EQ(x, -1);
    EXPECT_EQ(z, 1);
    EXPECT_EQ(x2, 0x123456);
    EXPECT_EQ(z2, 0xFFFFFE);
    EXPECT_EQ(dir, -10);
    // Two bytes are left where six are needed, and the first coordinate keeps its value.
    LONG a = 5, b = 5;
    EXPECT_FALSE(in.PackedPosition(a, b));
    EXPECT_EQ(in.Error(), -2);
    EXPECT_EQ(a, 5);
}

}  // namespace
