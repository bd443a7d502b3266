/*
 * Hands out fixed-size elements from preallocated pools, and builds linear byte buffers that each
 * borrow one element as storage. Pools sit in one global table and are named by index, so
 * tern_array_table_init has to run before init_array can find a slot. A pool pairs each element
 * with a record; array_alloc moves a record from the free stack to a linked list of used ones, and
 * array_free moves it back. Nothing here locks the table or the pools, so calls on them must not
 * overlap.
 */
#include "net/tern/tern_buffer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "net/tern/tern_log.h"
#include "net/tern/tern_marshal.h"

namespace {

const tern_allocator kRuntimeAllocator = {std::malloc, std::realloc, std::free};
tern_allocator g_allocator = kRuntimeAllocator;

tern_array* g_table = nullptr;
int g_table_size = 0;

tern_array* pool(int index)
{
    if (!g_table || index < 0 || index >= g_table_size || !g_table[index].in_use) return nullptr;
    return &g_table[index];
}

void release_pool(tern_array* a)
{
    tern_free(a->master);
    tern_free(a->records);
    tern_free(a->free_stack);
    // Clearing in_use with the rest gives the slot back to init_array; element addresses handed
    // out earlier are dead from here.
    std::memset(a, 0, sizeof *a);
}

// Index of an element address, or a negative code (-6 outside, -32 off an
// element boundary).
int element_index(const tern_array* a, const void* address)
{
    const auto* p = static_cast<const unsigned char*>(address);
    if (!p || p < a->master || p >= a->master + a->total_bytes) return TERN_ERR_BADARG;
    const std::ptrdiff_t offset = p - a->master;
    if (offset % a->element_size != 0) return -32;
    return static_cast<int>(offset / a->element_size);
}

}  // namespace

// The table is copied, so the caller's need not stay alive. Blocks obtained earlier are released
// through the new functions, so a change has to come before the first allocation or use a
// compatible heap.
void tern_set_allocator(const tern_allocator* table) { g_allocator = table ? *table : kRuntimeAllocator; }

void* tern_malloc(std::size_t size)
{
    void* p = g_allocator.allocate(size);
    tern_log("Note:10220 malloc(%u) returns %p\n", static_cast<unsigned>(size), p);
    // Cleared even when p is null, so callers have to test the pointer, not the last error.
    tern_set_last_error(0);
    return p;
}

void tern_free(void* block)
{
    tern_log("Note:10221 free(%p)\n", block);
    g_allocator.release(block);
    tern_set_last_error(0);
}

int tern_array_table_init(int count)
{
    if (count < 8) count = 8;
    // A second call ends the old table and its pools, so their indices and elements no longer
    // hold.
    if (g_table) tern_array_table_end();
    g_table = static_cast<tern_array*>(std::calloc(static_cast<size_t>(count), sizeof(tern_array)));
    if (!g_table) return -7;
    g_table_size = count;
    return 0;
}

void tern_array_table_end()
{
    if (!g_table) return;
    for (int i = 0; i < g_table_size; ++i)
        if (g_table[i].in_use) tern_end_array(i);
    std::free(g_table);
    g_table = nullptr;
    g_table_size = 0;
}

int tern_array_table_size() { return g_table_size; }

// Fills the first free slot and returns its index as the pool's handle. in_use is set after the
// allocations have succeeded, so a failure on the way leaves the slot free.
int init_array(int element_size, int element_count, const char* name)
{
    if (element_size <= 0) {
        tern_set_last_error(TERN_ERR_BADARG);
        return TERN_ERR_BADARG;
    }
    // Widened first, so 65536 * 65536 is seen as 4294967296 and refused instead of wrapping;
    // total_bytes is an int.
    const long long total = static_cast<long long>(element_size) * element_count;
    if (element_count <= 0 || total > 0x7fffffffLL) {
        tern_set_last_error(TERN_ERR_NOROOM);
        return TERN_ERR_NOROOM;
    }
    int index = -1;
    for (int i = 0; g_table && i < g_table_size; ++i)
        if (!g_table[i].in_use) {
            index = i;
            break;
        }
    if (index < 0) {
        tern_log_verbose("Fatal:1003 array table scarcity (init_array)\n");
        tern_set_last_error(TERN_ERR_NOROOM);
        return TERN_ERR_NOROOM;
    }
    tern_array* a = &g_table[index];
    std::memset(a, 0, sizeof *a);
    a->master = static_cast<unsigned char*>(tern_malloc(static_cast<size_t>(total)));
    if (!a->master) {
        tern_log_verbose("Fatal:1010 MALLOC fail (index=%d)\n", index);
        tern_set_last_error(TERN_ERR_NOROOM);
        return TERN_ERR_NOROOM;
    }
    a->records =
        static_cast<tern_array_record*>(tern_malloc(sizeof(tern_array_record) * static_cast<size_t>(element_count)));
    if (!a->records) {
        tern_log_verbose("Fatal:1011 MALLOC fail (index=%d)\n", index);
        tern_free(a->master);
        std::memset(a, 0, sizeof *a);
        // Set after the free, because tern_free resets the last error to 0.
        tern_set_last_error(TERN_ERR_NOROOM);
        return TERN_ERR_NOROOM;
    }
    // One pointer per element: an array of pointers is meant.
    // NOLINTNEXTLINE(bugprone-sizeof-expression)
    const size_t stack_bytes = sizeof(tern_array_record*) * static_cast<size_t>(element_count);
    a->free_stack = static_cast<tern_array_record**>(tern_malloc(stack_bytes));
    if (!a->free_stack) {
        tern_log_verbose("Fatal:1012 MALLOC fail (index=%d)\n", index);
        tern_free(a->master);
        tern_free(a->records);
        std::memset(a, 0, sizeof *a);
        tern_set_last_error(TERN_ERR_NOROOM);
        return TERN_ERR_NOROOM;
    }
    // Elements are zeroed once, here: array_alloc returns a reused element with its old bytes.
    std::memset(a->master, 0, static_cast<size_t>(total));
    std::memset(a->records, 0, sizeof(tern_array_record) * static_cast<size_t>(element_count));
    for (int i = 0; i < element_count; ++i) {
        // Record i belongs to element i for the life of the pool, and array_free relies on that to
        // find the record. The stack starts in index order, so a new pool hands out elements 0, 1,
        // 2 and so on.
        a->records[i].element = a->master + static_cast<std::ptrdiff_t>(i) * element_size;
        a->free_stack[i] = &a->records[i];
    }
    a->in_use = 1;
    a->count = element_count;
    a->element_size = element_size;
    a->total_bytes = static_cast<int>(total);
    std::snprintf(a->name, sizeof a->name, "%s", name ? name : "");
    tern_log("Note:10310 init_array OK index:%d bufmaster:%p size:%u num:%d name:%s\n", index,
             static_cast<void*>(a->master), static_cast<unsigned>(element_size), element_count, a->name);
    tern_set_last_error(0);
    return index;
}

int tern_end_array(int index)
{
    tern_array* a = pool(index);
    if (!a) {
        tern_set_last_error(TERN_ERR_BADARG);
        return TERN_ERR_BADARG;
    }
    release_pool(a);
    tern_log("tern_end_array: index %d\n", index);
    tern_set_last_error(0);
    return 0;
}

void* array_alloc(int index)
{
    tern_array* a = pool(index);
    if (!a) {
        tern_set_last_error(TERN_ERR_BADARG);
        return nullptr;
    }
    if (a->used_count >= a->count) {
        tern_log("Fatal:1020 array full in %s\n", a->name);
        tern_set_last_error(TERN_ERR_NOROOM);
        return nullptr;
    }
    // used_count is also the stack position: entries from it upward are free. After two
    // allocations from a new pool it is 2; freeing element 0 puts its record at position 1, and
    // the next allocation returns element 0 again.
    tern_array_record* r = a->free_stack[a->used_count++];
    r->in_use = 1;
    r->prev = nullptr;
    // New records go in at the head, so array_first and array_next walk from the latest allocation
    // to the oldest.
    r->next = a->head;
    if (a->head) a->head->prev = r;
    a->head = r;
    if (!a->tail) a->tail = r;
    tern_set_last_error(0);
    return r->element;
}

int array_free(int index, void* address)
{
    tern_array* a = pool(index);
    if (!a) {
        tern_set_last_error(TERN_ERR_BADARG);
        return TERN_ERR_BADARG;
    }
    const auto* p = static_cast<unsigned char*>(address);
    // The order of the tests matters: a negative offset could pass the alignment and upper tests,
    // so addresses below the block are caught first. With 4 elements of 64 bytes, offset 130 fails
    // the alignment test and offset 256 gives 256 / 64 = 4, past the last index 3.
    int code = 0;
    if (!p) {
        tern_log("Warning:4000 freeing null pointer in %s\n", a->name);
        code = TERN_ERR_BADARG;
    } else if (p < a->master) {
        tern_log("Warning:4001 freeing an out-of-bound element in %s address:%p master-address:%p\n", a->name, address,
                 static_cast<void*>(a->master));
        code = TERN_ERR_BADARG;
    } else if ((p - a->master) % a->element_size != 0) {
        tern_log("Warning:4002 freeing an oddly-aligned element in %s address:%p master-address:%p sizeof:%u\n",
                 a->name, address, static_cast<void*>(a->master), static_cast<unsigned>(a->element_size));
        code = TERN_ERR_BADARG;
    } else if ((p - a->master) / a->element_size >= a->count) {
        tern_log("Warning:4003 freeing an out-of-bound element in %s address:%p master-address:%p sizeof:%u\n", a->name,
                 address, static_cast<void*>(a->master), static_cast<unsigned>(a->total_bytes));
        code = TERN_ERR_BADARG;
    }
    if (code != 0) {
        tern_set_last_error(code);
        return code;
    }
    tern_array_record* r = &a->records[(p - a->master) / a->element_size];
    // Pushing a free record again would put it on the stack twice and later give one element to
    // two owners.
    if (!r->in_use) {
        tern_log("Warning:4214 re-freeing an element in %s address:%p\n", a->name, address);
        tern_set_last_error(-3);
        return -3;
    }
    a->free_stack[--a->used_count] = r;
    if (r->prev)
        r->prev->next = r->next;
    else
        a->head = r->next;
    if (r->next)
        r->next->prev = r->prev;
    else
        a->tail = r->prev;
    r->prev = r->next = nullptr;
    r->in_use = 0;
    tern_set_last_error(0);
    return 0;
}

// An empty pool gives null and leaves the last error as it was.
void* array_first(int index)
{
    tern_array* a = pool(index);
    if (!a) {
        tern_set_last_error(TERN_ERR_BADARG);
        return nullptr;
    }
    return a->head ? a->head->element : nullptr;
}

void* array_next(int index, void* element)
{
    tern_array* a = pool(index);
    if (!a) {
        tern_set_last_error(TERN_ERR_BADARG);
        return nullptr;
    }
    int i = element_index(a, element);
    if (i < 0) {
        tern_set_last_error(i);
        return nullptr;
    }
    const tern_array_record* r = &a->records[i];
    // A freed element has lost its link, so a walk that frees elements has to fetch the next one
    // before freeing.
    if (!r->in_use || !r->next) return nullptr;
    return r->next->element;
}

int array_index(int index, void* address)
{
    tern_array* a = pool(index);
    if (!a) return TERN_ERR_BADARG;
    return element_index(a, address);
}

void* array_get(int index, int element_index)
{
    tern_array* a = pool(index);
    if (!a || element_index < 0 || element_index >= a->count) {
        tern_set_last_error(TERN_ERR_BADARG);
        return nullptr;
    }
    return a->records[element_index].element;
}

void* array_get_used(int index, int element_index)
{
    // array_get accepts free elements too, so the record is tested as well; its index checks also
    // cover the direct table access below.
    void* p = array_get(index, element_index);
    if (!p || !g_table[index].records[element_index].in_use) return nullptr;
    return p;
}

int array_elem_size(int index)
{
    tern_array* a = pool(index);
    return a ? a->element_size : TERN_ERR_BADARG;
}

int array_used_count(int index)
{
    tern_array* a = pool(index);
    return a ? a->used_count : TERN_ERR_BADARG;
}

// True for the start address of an element, used or free, but not for an address inside one.
bool array_contains(int index, const void* address)
{
    tern_array* a = pool(index);
    return a && element_index(a, address) >= 0;
}

// ---------------------------------------------------------------------------
// Linear buffers

int linbuf_init(tern_linbuf* buffer, int pool_index)
{
    void* block = array_alloc(pool_index);
    if (!block) {
        // A buffer that got no element has no data and no capacity, so linbuf_push refuses it and
        // linbuf_free leaves the pools alone.
        std::memset(buffer, 0, sizeof *buffer);
        buffer->pool = -1;
        return tern_get_last_error();
    }
    buffer->data = static_cast<unsigned char*>(block);
    buffer->read_pos = 0;
    buffer->write_pos = 0;
    buffer->capacity = array_elem_size(pool_index);
    buffer->pool = pool_index;
    return 0;
}

void linbuf_free(tern_linbuf* buffer)
{
    if (buffer->data) array_free(buffer->pool, buffer->data);
    buffer->data = nullptr;
    buffer->read_pos = 0;
    buffer->write_pos = 0;
}

// Moves the unread bytes to the front and returns the room behind them. With capacity 100,
// read_pos 60 and write_pos 90, 30 bytes move and 70 are free. An address from linbuf_peek may no
// longer match afterwards.
int linbuf_compact(tern_linbuf* buffer)
{
    if (buffer->read_pos > 0) {
        const int used = buffer->write_pos - buffer->read_pos;
        if (used > 0) std::memmove(buffer->data, buffer->data + buffer->read_pos, static_cast<size_t>(used));
        buffer->read_pos = 0;
        buffer->write_pos = used;
    }
    return buffer->capacity - buffer->write_pos;
}

// Counts in bytes already placed at write_pos; a length beyond the room behind it is ignored
// without notice.
void linbuf_commit(tern_linbuf* buffer, int length)
{
    if (length > 0 && length <= buffer->capacity - buffer->write_pos) buffer->write_pos += length;
}

int linbuf_push(tern_linbuf* buffer, const void* data, int length)
{
    // linbuf_free keeps the capacity, so a freed buffer is recognised by its null data.
    if (length < 0 || (length > 0 && !data) || !buffer->data) return TERN_ERR_NOROOM;
    // Compacts when the room at the end is too short, and stores the whole length or nothing. With
    // capacity 100, read_pos 60 and write_pos 90, 20 bytes go in after the move; 80 are refused,
    // though the unread bytes have moved by then.
    if (buffer->capacity - buffer->write_pos < length && linbuf_compact(buffer) < length) return TERN_ERR_NOROOM;
    if (length > 0) std::memcpy(buffer->data + buffer->write_pos, data, static_cast<size_t>(length));
    buffer->write_pos += length;
    return length;
}

int linbuf_shift(tern_linbuf* buffer, void* destination, int length)
{
    const int used = buffer->write_pos - buffer->read_pos;
    if (length > used) length = used;
    if (length <= 0) return 0;
    // A null destination drops the bytes.
    if (destination) std::memcpy(destination, buffer->data + buffer->read_pos, static_cast<size_t>(length));
    buffer->read_pos += length;
    // An emptied buffer starts over at 0, which regains the full capacity without moving data.
    if (buffer->read_pos == buffer->write_pos) buffer->read_pos = buffer->write_pos = 0;
    return length;
}

// Includes the part already read, which linbuf_push can regain by compacting but linbuf_commit
// does not count: 100 + 60 - 90 = 70, with 10 of it behind write_pos.
int linbuf_space(const tern_linbuf* buffer) { return buffer->capacity + buffer->read_pos - buffer->write_pos; }
int linbuf_used(const tern_linbuf* buffer) { return buffer->write_pos - buffer->read_pos; }

// Shows the unread bytes in place without consuming them; linbuf_shift then removes what was used.
void linbuf_peek(const tern_linbuf* buffer, unsigned char** address, int* length)
{
    if (address) *address = buffer->data ? buffer->data + buffer->read_pos : nullptr;
    if (length) *length = buffer->write_pos - buffer->read_pos;
}
