// Feeds arbitrary bytes to the UTF-8 decoder (counted and terminated forms)
// and the encoder, and checks that the produced counts stay in bounds.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "common/textconv.h"
#include "common/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const int count = static_cast<int>(size);
    const char* bytes = reinterpret_cast<const char*>(data);
    std::vector<WCHAR> wide(size + 1);
    const int units = Utf8ToWideChars(wide.data(), count + 1, bytes, count);
    if (units < 0 || units > count) std::abort();

    // The terminated form over a terminated copy.
    std::vector<char> terminated(data, data + size);
    terminated.push_back(0);
    CString decoded;
    DecodeUtf8(terminated.data(), decoded, -1);
    if (decoded.GetLength() > count) std::abort();

    // Encoding what was decoded fits three bytes a unit.
    CStringA encoded;
    EncodeUtf8(wide.data(), encoded, units);
    if (encoded.GetLength() > 3 * units) std::abort();
    // A buffer too small for the text never overflows.
    char small[5];
    if (WideToUtf8Bytes(small, sizeof small, wide.data(), units) > static_cast<int>(sizeof small)) std::abort();

    CString trimmed;
    TrimBlanks(wide.data(), trimmed, units);
    return 0;
}
