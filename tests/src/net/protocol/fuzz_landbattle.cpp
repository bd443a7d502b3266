// Arbitrary bytes as a land battle notice: the first byte is replaced by
// the category 114.
#include <cstddef>
#include <cstdint>

#include "fuzz_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return protofuzz::FeedMessage<protofuzz::CountingSink>(data, size, [](BYTE) { return 114; });
}
