// The music opener over arbitrary bytes: a music file is opened and decoded
// to its end, anything else refused; nothing is read out of bounds or leaks.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "dsound/musicdecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    platform::dsound::CMusicDecoder decoder;
    if (!decoder.OpenMemory(data, size)) return 0;
    std::vector<std::int16_t> samples(std::size_t{1024} * decoder.Channels());
    // Twice through, as a looping music plays it.
    for (int pass = 0; pass < 2; ++pass) {
        std::size_t total = 0;
        while (std::size_t n = decoder.Read(samples.data(), 1024)) {
            total += n;
            if (total > std::size_t{50} * 44100) break;  // a file that claims hours
        }
        if (!decoder.Rewind()) break;
    }
    return 0;
}
