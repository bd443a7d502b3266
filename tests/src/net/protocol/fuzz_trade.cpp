// Arbitrary bytes as a trade message: a first byte of 16 keeps the answer
// category 16, any other becomes the notice category 108.
#include <cstddef>
#include <cstdint>

#include "fuzz_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return protofuzz::FeedMessage<protofuzz::CountingSink>(data, size,
                                                           [](BYTE first) { return first == 16 ? 16 : 108; });
}
