/*
 * Checks the element pools of the tern library, the linear buffers that take their storage from
 * them, and the replaceable allocator. Pools live in a shared table and are addressed by index, so
 * the table must exist before a pool is created. Results are judged by return codes, by the last
 * error and by the exact log text, which makes numbers and wording in the notes part of what is
 * tested.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "net/tern/tern_buffer.h"
#include "net/tern/tern_marshal.h"
#include "tern_test_util.h"

using terntest::LogCapture;

// Gives each test a fresh table of eight pools, so indexes start again from 0, and resets the
// verbose flag that a test may have raised.
class TernPoolTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(tern_array_table_init(8), 0); }
    void TearDown() override
    {
        tern_array_table_end();
        tern_set_verbose(0);
    }
};

TEST_F(TernPoolTest, FullPoolLogsItsName)
{
    LogCapture log;
    const int conn = init_array(32, 1, "conn");
    ASSERT_GE(conn, 0);
    EXPECT_TRUE(log.Has("Note:10310 init_array OK index:"));
    EXPECT_TRUE(log.Has("size:32 num:1 name:conn\n"));
    void* first = array_alloc(conn);
    // The single element is now taken, so the next allocation returns null and sets the last error
    // to -2.
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(array_alloc(conn), nullptr);
    EXPECT_EQ(tern_get_last_error(), -2);
    EXPECT_TRUE(log.Has("Fatal:1020 array full in conn\n"));
}

TEST_F(TernPoolTest, DoubleAndBadFreesAreRefused)
{
    LogCapture log;
    const int p = init_array(16, 3, "pool");
    char* e = static_cast<char*>(array_alloc(p));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(array_free(p, e), 0);
    // A second free of a real element gives -3, while addresses that are not elements give -6
    // below.
    EXPECT_EQ(array_free(p, e), -3);
    EXPECT_TRUE(log.Has("Warning:4214 re-freeing an element in pool address:"));
    struct Case {
        void* address;
        const char* note;
    };
    // Element 0 is free by now, yet array_get still returns its address, which is the start of the
    // pool's 3 * 16 = 48 bytes. The cases lie one element before the start, inside an element, and
    // just past the end.
    char* master = static_cast<char*>(array_get(p, 0));
    const Case cases[] = {
        {nullptr, "Warning:4000 freeing null pointer in pool\n"},
        {master - 16, "Warning:4001 freeing an out-of-bound element in pool"},
        {master + 3, "Warning:4002 freeing an oddly-aligned element in pool"},
        {master + 48, "Warning:4003 freeing an out-of-bound element in pool"},
    };
    for (const auto& c : cases) {
        // Without this, a note from an earlier case could satisfy the check.
        log.Clear();
        EXPECT_EQ(array_free(p, c.address), -6);
        EXPECT_TRUE(log.Has(c.note)) << c.note;
    }
    EXPECT_TRUE(log.Has("sizeof:48\n"));  // the pool's total size
    EXPECT_EQ(array_free(99, master), -6);
}

TEST_F(TernPoolTest, IterationRunsNewestFirstAndReusesFreedElements)
{
    const int p = init_array(8, 4, "it");
    void* a = array_alloc(p);
    void* b = array_alloc(p);
    void* c = array_alloc(p);
    EXPECT_EQ(array_first(p), c);
    EXPECT_EQ(array_next(p, c), b);
    EXPECT_EQ(array_next(p, b), a);
    EXPECT_EQ(array_next(p, a), nullptr);
    EXPECT_EQ(array_free(p, b), 0);
    // Freeing the middle element links its neighbours: c, b, a becomes c, a.
    EXPECT_EQ(array_next(p, c), a);
    EXPECT_EQ(array_get_used(p, array_index(p, b)), nullptr);
    EXPECT_EQ(array_get_used(p, array_index(p, c)), c);
    EXPECT_EQ(array_alloc(p), b);  // the freed record is on top of the free stack
    // A reused element counts as the newest whatever its address, so the order is now b, c, a.
    EXPECT_EQ(array_first(p), b);
    EXPECT_EQ(array_index(p, static_cast<char*>(a) + 1), -32);
    EXPECT_EQ(array_get(p, 4), nullptr);
    EXPECT_EQ(array_elem_size(p), 8);
    EXPECT_EQ(array_used_count(p), 3);
}

TEST_F(TernPoolTest, TableScarcityAndBadArguments)
{
    tern_set_verbose(1);
    LogCapture log;
    for (int i = 0; i < 8; ++i) ASSERT_EQ(init_array(4, 1, "x"), i);
    EXPECT_EQ(init_array(4, 1, "x"), -2);
    EXPECT_TRUE(log.Has("Fatal:1003 array table scarcity (init_array)\n"));
    // The table is still full here, yet the result is -6 and not -2: the bad size is reported
    // ahead of the scarcity.
    EXPECT_EQ(init_array(0, 1, "x"), -6);
    EXPECT_EQ(tern_end_array(3), 0);
    EXPECT_TRUE(log.Has("tern_end_array: index 3\n"));
    EXPECT_EQ(tern_end_array(3), -6);
    // Slot 3 is the only free one, so the new pool must get that index.
    EXPECT_EQ(init_array(4, 1, "y"), 3);
}

TEST_F(TernPoolTest, LinearBufferCompactsOnlyWhenNeeded)
{
    const int p = init_array(16, 2, "lb");
    tern_linbuf lb;
    ASSERT_EQ(linbuf_init(&lb, p), 0);
    EXPECT_EQ(lb.capacity, 16);
    const char* src = "0123456789abcdefXYZ";
    ASSERT_EQ(linbuf_push(&lb, src, 16), 16);
    char head[6];
    EXPECT_EQ(linbuf_shift(&lb, head, 6), 6);
    EXPECT_EQ(std::string(head, 6), "012345");
    EXPECT_EQ(lb.read_pos, 6);
    EXPECT_EQ(lb.write_pos, 16);
    // Space counts the 6 bytes already read at the front, although nothing is free behind
    // write_pos: 16 - 10 = 6.
    EXPECT_EQ(linbuf_space(&lb), 6);
    EXPECT_EQ(linbuf_used(&lb), 10);

    // Seven bytes: compacts, still fails, keeps the same ten used bytes.
    EXPECT_EQ(linbuf_push(&lb, src, 7), -2);
    unsigned char* at = nullptr;
    int used = 0;
    linbuf_peek(&lb, &at, &used);
    EXPECT_EQ(used, 10);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(at), 10), "6789abcdef");

    // Six bytes fit after compacting.
    EXPECT_EQ(linbuf_push(&lb, "XYZUVW", 6), 6);
    linbuf_peek(&lb, &at, &used);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(at), 16), "6789abcdefXYZUVW");
    // The 10 unread bytes moved to the front, and the 6 new ones fill the buffer to 16.
    EXPECT_EQ(lb.read_pos, 0);

    // Shifting more than is used removes only the used bytes.
    EXPECT_EQ(linbuf_shift(&lb, nullptr, 100), 16);
    EXPECT_EQ(lb.read_pos, 0);
    EXPECT_EQ(lb.write_pos, 0);
    EXPECT_EQ(linbuf_shift(&lb, nullptr, 5), 0);

    // Each buffer holds one element of the two-element pool, so the third finds none.
    tern_linbuf second, third;
    ASSERT_EQ(linbuf_init(&second, p), 0);
    EXPECT_EQ(linbuf_init(&third, p), -2);
    linbuf_free(&second);
    linbuf_free(&lb);
    EXPECT_EQ(array_used_count(p), 0);
}

TEST(TernAllocator, ReplaceableTableAndNotes)
{
    static int allocations = 0;
    static int releases = 0;
    // The lambdas capture nothing, so they can serve as plain function pointers; that is why the
    // counters are static.
    tern_allocator counting = {
        [](std::size_t n) {
            ++allocations;
            return std::malloc(n);
        },
        [](void* p, std::size_t n) { return std::realloc(p, n); },
        [](void* p) {
            ++releases;
            std::free(p);
        },
    };
    tern_set_allocator(&counting);
    LogCapture log;
    // A stale error is planted to show that a successful tern_malloc clears it.
    tern_set_last_error(-5);
    void* p = tern_malloc(24);
    EXPECT_EQ(tern_get_last_error(), 0);
    // The free must precede the table change, or the release would not be counted.
    tern_free(p);
    tern_set_allocator(nullptr);
    EXPECT_EQ(allocations, 1);
    EXPECT_EQ(releases, 1);
    EXPECT_TRUE(log.Has("Note:10220 malloc(24) returns "));
    EXPECT_TRUE(log.Has("Note:10221 free("));
}
