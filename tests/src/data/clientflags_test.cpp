// The player's option record: defaults, flag bits, chat colours by chat type,
// range values and the 92-byte block that goes to the server.
#include <gtest/gtest.h>

#include <vector>

#include "data/clientflags.h"
#include "test_support.h"
#include "data/datacontext.h"

using testsupport::Bytes;
using testsupport::Hex;
using testsupport::ToHex;

namespace {

TEST(ClientFlags, DefaultsAndReset)
{
    CDataContext context;
    // One field of each kind is changed first, so that the values checked below come from Reset
    // and not from the constructor.
    CClientFlags f;
    f.SetFlags(0xFFFFFFFF);
    f.SetSupplyAmount2(7);
    f.SetExtraValue(3, 9);
    f.SetChatColour(4, 0x12345678);
    f.SetRangeValue(0, 5);
    f.Reset();
    EXPECT_EQ(f.GetFlags(), 3u);
    // IsSet is true when any bit of the mask is set, not only when all are: the display flag alone
    // is off, yet the pair passes through the other bit.
    EXPECT_TRUE(f.IsSet(CLIENTFLAG_SEA_BATTLE | CLIENTFLAG_CHARA_DISPLAY));
    EXPECT_FALSE(f.IsSet(CLIENTFLAG_CHARA_DISPLAY));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(f.GetSupplyAmount(i), 0);
        EXPECT_EQ(f.GetExtraValue(i), 0u);
    }
    // A stored colour of 0 means that the player has chosen none.
    for (int i = 0; i < CLIENTFLAGS_COLOUR_COUNT; ++i) EXPECT_EQ(f.GetStoredChatColour(i), 0u) << i;
    for (int i = 0; i < CLIENTFLAGS_RANGE_COUNT; ++i) EXPECT_EQ(f.GetRangeValue(i), i == 16 ? 180u : 0u) << i;
    // The shared record starts with the same default as a local one.
    EXPECT_EQ(GetClientFlags().GetRangeValue(16), 180u);
}

TEST(ClientFlags, SetTouchesOnlyTheMask)
{
    struct Case {
        DWORD before, mask;
        BOOL on;
        DWORD after;
    };
    // Off keeps before & ~mask, on gives before | mask: 0xF0F0 with mask 0x00FF becomes 0xF000 or
    // 0xF0FF. The last case passes 2, since any nonzero BOOL counts as on.
    const Case cases[] = {
        {0x3, 0x1, FALSE, 0x2},
        {0x3, 0x30000, TRUE, 0x30003},
        {0xF0F0, 0x00FF, FALSE, 0xF000},
        {0xF0F0, 0x00FF, 2, 0xF0FF},
    };
    for (const Case& c : cases) {
        CClientFlags f;
        f.SetFlags(c.before);
        f.Set(c.mask, c.on);
        EXPECT_EQ(f.GetFlags(), c.after) << std::hex << c.before << " " << c.mask;
    }
}

TEST(ClientFlags, RangeIndexBeyondTheRecordIsIgnored)
{
    CClientFlags f;
    // 18 is the last index that takes a value. The writes at 19 and -1 must be dropped without
    // spilling into a neighbouring field, which the loop below looks for.
    f.SetRangeValue(18, 77);
    f.SetRangeValue(19, 99);
    f.SetRangeValue(-1, 99);
    EXPECT_EQ(f.GetRangeValue(18), 77u);
    EXPECT_EQ(f.GetRangeValue(16), 180u);
    for (int i = 0; i < 18; ++i) EXPECT_NE(f.GetRangeValue(i), 99u);
}

TEST(ClientFlags, ChatColourByTypeAndKind)
{
    CClientFlags f;
    // Slot 3 and 6 chosen by the player; the others keep their defaults.
    f.SetChatColour(3, 0x11223344);
    // Slot numbers are not chat types: slot 6 colours type 5 with kind 9, while type 6 keeps its
    // own default in the table below.
    f.SetChatColour(6, 0x55667788);
    f.SetChatColour(0, 0);  // 0 reads as the default: transparent black cannot be chosen
    struct Case {
        int type, kind;
        DWORD colour;
    };
    // The kind decides the colour within type 5, where a kind without a colour of its own, such as
    // 6, gives white. Types outside the known ones, 12 and -3, give white as well.
    const Case cases[] = {
        {0, 0, 0xFFFFFFFF},  {1, 0, 0xFFD480FF},  {2, 0, 0xFFDCB4FF},  {3, 0, 0x11223344},  {4, 0, 0xFF80FFFF},
        {5, 5, 0xFFFFC080},  {5, 9, 0x55667788},  {5, 17, 0xFFFF9AD5}, {5, 6, 0xFFFFFFFF},  {6, 0, 0xFFF2F279},
        {7, 0, 0xFF80AAFF},  {8, 0, 0xFFFF8080},  {9, 0, 0xFFD4D4D4},  {10, 0, 0xFF80AAFF}, {11, 0, 0xFFD4D4D4},
        {12, 0, 0xFFFFFFFF}, {-3, 0, 0xFFFFFFFF},
    };
    for (const Case& c : cases) EXPECT_EQ(f.GetChatColourFor(c.type, c.kind), c.colour) << c.type << "/" << c.kind;
    // The stored value is the raw slot: an unset one stays 0 here, and the default is filled in
    // only on lookup.
    EXPECT_EQ(f.GetStoredChatColour(3), 0x11223344u);
    EXPECT_EQ(f.GetStoredChatColour(4), 0u);
}

class RecordingSender : public IOptionRecordSender {
public:
    struct Sent {
        int subtype;
        Bytes block;
        DWORD flags;
    };
    int SendOptionBlock(BYTE subtype, const BYTE block[OPTION_BLOCK_SIZE]) override
    {
        // The block parameter is a bare pointer, so its bytes are copied with the fixed size to
        // outlive the call.
        sent.push_back({subtype, Bytes(block, block + OPTION_BLOCK_SIZE), 0});
        return 1;
    }
    int SendOptionFlags(DWORD flags) override
    {
        // This call carries no subtype, so the recorder writes 82 itself to mark which of the two
        // methods ran.
        sent.push_back({82, {}, flags});
        return 1;
    }
    std::vector<Sent> sent;
};

CClientFlags SampleRecord()
{
    CClientFlags f;
    // Four different bytes make the byte order visible in the block, and the -2 below shows that
    // the sign survives.
    f.SetFlags(0x01020304);
    f.SetSupplyAmount0(1);
    f.SetSupplyAmount1(-2);
    f.SetSupplyAmount2(0x100);
    f.SetSupplyAmount3(0x7FFFFFFF);
    // Slots 0 and 12 are the first and last colours, so they pin both ends of the colour area.
    f.SetChatColour(0, 0xAABBCCDD);
    f.SetChatColour(12, 0xFF000001);
    for (int i = 0; i < 4; ++i) f.SetExtraValue(i, 0xE0 + i);
    return f;
}

TEST(ClientFlags, OptionBlockLayoutAndRoundTrip)
{
    CClientFlags f = SampleRecord();
    RecordingSender sender;
    f.SetRecordSender(&sender);
    EXPECT_EQ(f.SendAllToServer(), 1);
    EXPECT_EQ(f.SendColoursToServer(), 1);
    EXPECT_EQ(f.SendFlagsToServer(), 1);
    // Without a sender nothing goes out and the send returns 0; the count of three below confirms
    // it.
    f.SetRecordSender(nullptr);
    EXPECT_EQ(f.SendAllToServer(), 0);

    ASSERT_EQ(sender.sent.size(), 3u);
    EXPECT_EQ(sender.sent[0].subtype, 81);
    EXPECT_EQ(sender.sent[1].subtype, 83);
    EXPECT_EQ(sender.sent[2].subtype, 82);
    EXPECT_EQ(sender.sent[2].flags, 0x01020304u);

    // Numbers are little-endian but colours are big-endian, so 0xAABBCCDD is written AA BB CC DD.
    // The zero byte puts the colours at byte 21, unaligned; 13 of them end at 73, three zero bytes
    // follow, and the extra values fill 76 to 91.
    const Bytes expectedAll =
        Hex("04 03 02 01  01 00 00 00  FE FF FF FF  00 01 00 00  FF FF FF 7F"  // flags, supply
            "00"                                                               // zero byte
            "AA BB CC DD"
            "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
            "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"  // colours 1..11 unset
            "FF 00 00 01"                                                  // colour 12
            "00 00 00"                                                     // three zero bytes
            "E0 00 00 00  E1 00 00 00  E2 00 00 00  E3 00 00 00");
    ASSERT_EQ(expectedAll.size(), static_cast<size_t>(OPTION_BLOCK_SIZE));
    EXPECT_EQ(ToHex(sender.sent[0].block), ToHex(expectedAll));

    // The colour message has the full block size, but everything outside the colours stays zero.
    // Colour 12 begins 12 x 4 = 48 bytes after the first.
    Bytes expectedColours(OPTION_BLOCK_SIZE, 0);
    for (int i = 0; i < 4; ++i) {
        expectedColours[OPTION_BLOCK_COLOURS + i] = expectedAll[OPTION_BLOCK_COLOURS + i];
        expectedColours[OPTION_BLOCK_COLOURS + 48 + i] = expectedAll[OPTION_BLOCK_COLOURS + 48 + i];
    }
    EXPECT_EQ(ToHex(sender.sent[1].block), ToHex(expectedColours));

    // Back through the server's values into a fresh record: the same block.
    SOptionRecordValues values;
    ParseOptionBlock(sender.sent[0].block.data(), values);
    CClientFlags copy;
    copy.ApplyServerValues(values);
    BYTE again[OPTION_BLOCK_SIZE];
    // FALSE asks for the complete block, the form SendAllToServer sent, rather than the colours
    // alone.
    copy.BuildBlock(again, FALSE);
    EXPECT_EQ(ToHex(again, OPTION_BLOCK_SIZE), ToHex(expectedAll));
    EXPECT_EQ(copy.GetSupplyAmount(1), -2);
    EXPECT_EQ(copy.GetChatColour(12), 0xFF000001u);
}

TEST(ClientFlags, ServerColourZeroLeavesTheSlot)
{
    CClientFlags f;
    // A zero colour from the server means no choice, so the player's slot 2 survives. The flags
    // have no such exception: 0x400 replaces the default 3 instead of being merged with it.
    f.SetChatColour(2, 0x01010101);
    SOptionRecordValues values;
    values.dwFlags = 0x400;
    values.dwColour[5] = 0x02020202;
    f.ApplyServerValues(values);
    EXPECT_EQ(f.GetStoredChatColour(2), 0x01010101u);
    EXPECT_EQ(f.GetStoredChatColour(5), 0x02020202u);
    EXPECT_EQ(f.GetFlags(), 0x400u);
}

}  // namespace
