/*
 * Checks buffers that carry their reference count and a link to a further buffer in a header in
 * front of the data. Callers hold plain void pointers, and allocating, assigning, chaining and
 * releasing keep the counts in step with them. The fixture compares the number of live buffers
 * before and after a test, so a lost reference shows up as a leak. The remaining tests cover power
 * of two helpers and four character tags.
 */
#include "engine3d/core/sharedarray.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

struct SharedArrays : ::testing::Test {
    // The count is taken as a baseline and not assumed to be zero, so buffers held elsewhere do
    // not disturb the check.
    void SetUp() override { live = GetLiveSharedArrayCount(); }
    void TearDown() override { EXPECT_EQ(GetLiveSharedArrayCount(), live) << "buffers leaked"; }
    long live = 0;
};

TEST_F(SharedArrays, MadeWithOneCountBehindAnAlignedHeader)
{
    for (std::size_t size : {0u, 1u, 17u, 4096u}) {
        // Allocation overwrites the reference without releasing its old value; this pointer would
        // not survive a release.
        void* r = reinterpret_cast<void*>(1);
        ASSERT_EQ(AllocateSharedArray(&r, size), 1);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(r) % 16, 0u);
        EXPECT_EQ(std::memcmp(static_cast<BYTE*>(r) - 16, "BUFF", 4), 0);
        EXPECT_EQ(GetSharedArrayRefCount(r), 1u);
        EXPECT_EQ(GetChainedSharedArray(r), nullptr);
        // Fills the whole requested size, which must not disturb the header that the release then
        // reads.
        std::memset(r, 0xAB, size);
        ReleaseSharedArray(&r);
        EXPECT_EQ(r, nullptr);
    }
    void* none = nullptr;
    ReleaseSharedArray(&none);  // nothing for a null reference
    // The largest size_t leaves no room for the header: adding it would wrap round to a small
    // size. The request has to fail and leave the reference null.
    EXPECT_EQ(AllocateSharedArray(&none, static_cast<std::size_t>(-1)), 0);
    EXPECT_EQ(none, nullptr);
}

TEST_F(SharedArrays, ReferencesCountTheirHolders)
{
    void* a = nullptr;
    ASSERT_EQ(AllocateSharedArray(&a, 8), 1);
    void* b = nullptr;
    void* c = nullptr;
    AssignSharedArray(&b, a);
    AssignSharedArray(&c, a);
    EXPECT_EQ(GetSharedArrayRefCount(a), 3u);
    ReleaseSharedArray(&b);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(GetSharedArrayRefCount(a), 2u);
    EXPECT_EQ(c, a);
    // Assigning the buffer a reference already holds keeps it and its count.
    AssignSharedArray(&c, a);
    EXPECT_EQ(c, a);
    EXPECT_EQ(GetSharedArrayRefCount(a), 2u);
    // Assigning null gives up the held buffer, so the count drops from 2 to 1.
    AssignSharedArray(&c, nullptr);
    EXPECT_EQ(c, nullptr);
    EXPECT_EQ(GetSharedArrayRefCount(a), 1u);
    ReleaseSharedArray(&a);
}

TEST_F(SharedArrays, ChainsAreHeldThroughTheirLinks)
{
    void *a = nullptr, *b = nullptr, *c = nullptr;
    ASSERT_EQ(AllocateSharedArray(&a, 4), 1);
    ASSERT_EQ(AllocateSharedArray(&b, 4), 1);
    ASSERT_EQ(AllocateSharedArray(&c, 4), 1);
    EXPECT_EQ(ChainSharedArray(&a, b), 1);
    // The new buffer goes to the end of the chain, behind b, and the result is the number of links
    // from the head.
    EXPECT_EQ(ChainSharedArray(&a, c), 2);
    EXPECT_EQ(GetChainedSharedArray(a), b);
    EXPECT_EQ(GetChainedSharedArray(b), c);
    void* none = nullptr;
    EXPECT_EQ(ChainSharedArray(&none, c), 0);

    // B also held outside: releasing A frees A only.
    ReleaseSharedArray(&c);
    // Still counts all three buffers: c has lost its variable, but the link from b holds it.
    const long before = GetLiveSharedArrayCount();
    ReleaseSharedArray(&a);
    EXPECT_EQ(GetLiveSharedArrayCount(), before - 1);
    // Freeing a dropped its link to b, which leaves only the variable b.
    EXPECT_EQ(GetSharedArrayRefCount(b), 1u);
    EXPECT_EQ(GetSharedArrayRefCount(GetChainedSharedArray(b)), 1u);

    // A chain held only through its links goes whole with its head.
    ReleaseSharedArray(&b);
    EXPECT_EQ(GetLiveSharedArrayCount(), before - 3);
}

TEST(SharedArrayHelpers, PowersOfTwoAndTags)
{
    struct Case {
        DWORD n;
        int power;
        DWORD roundUp;
    };
    // Zero is no power of two and rounds up to 1. Above 0x80000000 the next power would be 2^32,
    // which a DWORD cannot hold, so the result is 0.
    const Case cases[] = {{0, 0, 1},           {1, 1, 1},          {2, 1, 2},       {5, 0, 8},
                          {6, 0, 8},           {8, 1, 8},          {1000, 0, 1024}, {0x80000000u, 1, 0x80000000u},
                          {0x80000001u, 0, 0}, {0xFFFFFFFFu, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(IsPowerOfTwo(c.n), c.power) << c.n;
        EXPECT_EQ(RoundUpToPowerOfTwo(c.n), c.roundUp) << c.n;
    }
    DWORD xftx = 0, tod2 = 0;
    std::memcpy(&xftx, "XFTX", 4);
    std::memcpy(&tod2, "TOD2", 4);
    EXPECT_EQ(TagEquals(xftx, xftx), 1);
    EXPECT_EQ(TagEquals(xftx, tod2), 0);
}

TEST(LoaderTags, NotAfterComparesSignedCharactersFirstToLast)
{
    // The first differing character decides: "1000" comes after "0999" although its last digit is
    // smaller. The byte 0x80 is -128 as a signed character. It stands in a literal of its own
    // because a hex escape would take in the digits that follow.
    const struct {
        const char* a;
        const char* b;
        bool notAfter;
    } cases[] = {
        {"0200", "0211", true},
        {"0211", "0211", true},
        {"0211", "0200", false},
        {"0131", "0120", false},
        {"1000", "0999", false},
        // Bytes compare signed: 0x80 comes before every digit.
        {"\x80"
         "000",
         "0000", true},
        {"0000",
         "\x80"
         "000",
         false},
    };
    for (const auto& c : cases) {
        DWORD a = 0, b = 0;
        std::memcpy(&a, c.a, 4);
        std::memcpy(&b, c.b, 4);
        EXPECT_EQ(TagNotAfter(a, b), c.notAfter) << c.a << " " << c.b;
    }
    // MakeTag must put the characters in memory in reading order, as memcpy does.
    EXPECT_EQ(MakeTag("0211"), [] {
        DWORD t = 0;
        std::memcpy(&t, "0211", 4);
        return t;
    }());
}

}  // namespace
