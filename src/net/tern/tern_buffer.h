// Memory of the network middleware: the replaceable allocator, fixed-size
// element pools ("arrays") addressed by their index in a process-wide table,
// and linear buffers that take their block from a pool. Nothing here runs
// off the main thread.
#pragma once

#include <cstddef>

// The three functions the middleware allocates through; the C run-time's by
// default.
struct tern_allocator {
    void* (*allocate)(std::size_t size);
    void* (*reallocate)(void* block, std::size_t size);
    void (*release)(void* block);
};

// Installs an allocator table; none restores the run-time's.
void tern_set_allocator(const tern_allocator* table);
void* tern_malloc(std::size_t size);
void tern_free(void* block);

// --- Element pools ----------------------------------------------------------

struct tern_array_record {
    int in_use;
    tern_array_record* prev;  // towards newer elements
    tern_array_record* next;  // towards older elements
    void* element;
};

struct tern_array {
    int in_use;
    int count;
    int element_size;
    tern_array_record* records;
    tern_array_record** free_stack;
    unsigned char* master;
    int total_bytes;
    int used_count;
    tern_array_record* head;  // most recently allocated
    tern_array_record* tail;
    char name[32];
};

// Creates the descriptor table with count entries (at least 8); the table
// must hold no pool. 0, or -7 when it cannot be allocated.
int tern_array_table_init(int count);
// Ends every pool still open and releases the table.
void tern_array_table_end();
int tern_array_table_size();

int init_array(int element_size, int element_count, const char* name);
int tern_end_array(int index);
void* array_alloc(int index);
int array_free(int index, void* address);
void* array_first(int index);
void* array_next(int index, void* element);
int array_index(int index, void* address);
void* array_get(int index, int element_index);
void* array_get_used(int index, int element_index);
int array_elem_size(int index);
int array_used_count(int index);
// True when address is the start of an element of the pool.
bool array_contains(int index, const void* address);

// --- Linear buffers ---------------------------------------------------------

// Used bytes run from the read position to the write position; free space
// counts the bytes before the read position, since appending compacts.
struct tern_linbuf {
    unsigned char* data;
    int read_pos;
    int write_pos;
    int capacity;
    int pool;
};

int linbuf_init(tern_linbuf* buffer, int pool);
void linbuf_free(tern_linbuf* buffer);
// All or nothing: returns length, or -2 when it does not fit even after
// compacting.
int linbuf_push(tern_linbuf* buffer, const void* data, int length);
// Removes up to length bytes from the front, copying them to destination
// when given; returns the number removed.
int linbuf_shift(tern_linbuf* buffer, void* destination, int length);
int linbuf_space(const tern_linbuf* buffer);
int linbuf_used(const tern_linbuf* buffer);
void linbuf_peek(const tern_linbuf* buffer, unsigned char** address, int* length);
// Moves the used bytes to the start; returns the contiguous free bytes at
// the end, where a caller may write directly and then call linbuf_commit.
int linbuf_compact(tern_linbuf* buffer);
void linbuf_commit(tern_linbuf* buffer, int length);
