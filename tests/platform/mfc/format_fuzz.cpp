// Fuzz target: CString::Format and CStringA::Format with format texts from
// the input (format texts also come from data files) and a fixed argument
// list. Whatever the format asks for, nothing is read beyond the arguments.
#include <cstdint>
#include <string>

#include "mfc/string.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 4096) return 0;
    std::u16string wide(size / 2, u'\0');
    for (std::size_t i = 0; i < wide.size(); ++i) wide[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    std::string narrow(reinterpret_cast<const char*>(data), size);
    CString w;
    w.Format(wide.c_str(), 42, u"text", "bytes", 3.5, -7LL, static_cast<const void*>(data));
    CStringA a;
    a.Format(narrow.c_str(), 42, "bytes", u"text", 3.5, -7LL);
    a.AppendFormat(narrow.c_str());
    return static_cast<int>(w.GetLength() + a.GetLength()) < 0;
}
