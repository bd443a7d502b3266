// Arbitrary bytes as a sea battle message: the first byte picks the answer
// category 13 (odd) or the notice category 106 (even) and is replaced by it.
#include <cstddef>
#include <cstdint>

#include "fuzz_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return protofuzz::FeedMessage<protofuzz::CountingSink>(data, size,
                                                           [](BYTE first) { return (first & 1) ? 13 : 106; });
}
