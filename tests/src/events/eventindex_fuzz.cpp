// Fuzz target of the event index reader: the input is the requested id (4
// bytes, little-endian) and the index bytes. A record found carries a range
// the script loader checks against its file; here it must be one of the
// index's own records, so its name fits in what was read.
#include <cstdint>
#include <cstdlib>

#include "events/eventindex.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4 || size > 65536) return 0;
    const LONG id =
        static_cast<LONG>(static_cast<std::uint32_t>(data[0]) | static_cast<std::uint32_t>(data[1]) << 8 |
                          static_cast<std::uint32_t>(data[2]) << 16 | static_cast<std::uint32_t>(data[3]) << 24);
    SEventIndexRecord record;
    const BOOL found = FindEventIndexRecord(data + 4, static_cast<UINT>(size - 4), id, &record);
    if (found && record.id != id) std::abort();
    if (static_cast<std::size_t>(record.file.GetLength()) > size) std::abort();
    return 0;
}
