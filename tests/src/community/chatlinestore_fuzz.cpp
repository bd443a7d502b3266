// Fuzz target of the chat line store: arbitrary chat lines, each a kind, a
// list mask and attributes (one byte each), a speaker of up to 255 UTF-16
// units (a count byte, then the units) and a text (a 16-bit count, then
// the units), as many as the input holds. A log window would read every
// line's parts: they are taken too, and must lie inside the buffer.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "community/chatlinestore.h"

namespace {

struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    bool Has(std::size_t n) const { return size - at >= n; }
    std::uint8_t Byte() { return data[at++]; }
    CString Units(std::size_t count)
    {
        std::u16string s;
        s.reserve(std::min(count, (size - at) / 2));
        for (std::size_t i = 0; i < count && Has(2); ++i, at += 2)
            s += static_cast<WCHAR>(data[at] | (data[at + 1] << 8));
        return CString(s.data(), static_cast<int>(s.size()));
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1 << 17)) return 0;
    CChatLineStore store;
    if (!store.ResetBuffer()) return 0;
    Reader in{data, size};
    while (in.Has(6)) {
        CNoticeTextPair line;
        line.m_nKind = in.Byte();
        line.m_nListMask = in.Byte();
        line.m_nAttributes = in.Byte();
        line.m_strName = in.Units(in.Byte());
        const std::size_t count = in.Has(2) ? std::size_t(in.Byte()) | (std::size_t(in.Byte()) << 8) : 0;
        line.m_strText = in.Units(count * 8);  // long texts from short counts
        store.AddChatLine(line);
    }
    for (const CChatLineInfo& line : store.GetLines()) {
        if (line.m_nOffset < 0 || line.m_nOffset + line.m_nTotalLength > CChatLineStore::BUFFER_CHARS) std::abort();
        (void)store.GetSpeakerPart(line);
        (void)store.GetTextPart(line);
    }
    for (int list = 0; list < CChatLineStore::LIST_COUNT; ++list)
        for (const CChatLineInfo* line : store.GetLineList(list))
            if (!(line->m_byListMask & (1u << list))) std::abort();
    return 0;
}
