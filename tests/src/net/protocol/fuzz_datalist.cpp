// Arbitrary bytes as a data-list record: the first byte is the list kind,
// the rest the record's bytes, read into a heap block of exactly the kind's
// record size so that any write past the record is caught.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "net/protocol/notify_datalist.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 1 << 16) return 0;
    const int kind = data[0];
    const int recordSize = GetDataListRecordSize(kind);
    std::vector<BYTE> record(recordSize > 0 ? std::size_t(recordSize) : 1u, 0);
    ReadDataListRecord(kind, data + 1, static_cast<int>(size - 1), record.data());
    if (kind == 19) {
        SSixSlotBlock block{};
        ReadSixSlotBlock(data + 1, static_cast<int>(size - 1), 0, &block);
    }
    return 0;
}
