// Feeds arbitrary bytes to the decoders of the maker's encoding library (the
// printable codec and the text cipher), which read what the login site,
// the command line and the settings carry. The first byte is skipped, so the
// seed corpus is shared in form with the platform's text decoders.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/makerlib.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const char* text = reinterpret_cast<const char*>(data + 1);
    const int n = static_cast<int>(size - 1);
    // Decoders of the encoding library take zero-terminated texts.
    const std::string z(text, static_cast<std::size_t>(n));
    std::vector<BYTE> buffer(static_cast<std::size_t>(maker::Func0104(static_cast<int>(z.size()) + 1)));
    const int got = maker::Func0102(z.c_str(), buffer.data(), static_cast<int>(buffer.size()));
    if (got > 0) {
        // Whatever decodes encodes back to the same text.
        if (maker::EncodePrintable(std::vector<BYTE>(buffer.begin(), buffer.begin() + got)) !=
            z.substr(0, std::strlen(z.c_str())))
            std::abort();
    }
    char* plain = nullptr;
    if (maker::Func0202(z.c_str(), 47815239, &plain)) {
        char* again = nullptr;
        if (!maker::Func0201(plain, 47815239, &again)) std::abort();
        maker::Func0203(again);
    }
    maker::Func0203(plain);
    return 0;
}
