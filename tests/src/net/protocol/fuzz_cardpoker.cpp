// Arbitrary bytes as a card poker message: a first byte of 22 keeps the answer
// category 22, any other becomes the notice category 116.
#include <cstddef>
#include <cstdint>

#include "fuzz_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return protofuzz::FeedMessage<protofuzz::CountingSink>(data, size,
                                                           [](BYTE first) { return first == 22 ? 22 : 116; });
}
