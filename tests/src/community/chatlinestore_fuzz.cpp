// Fuzz target of the chat line store: arbitrary chat lines, each a kind, a
// list mask and attributes (one byte each), a speaker of up to 255 UTF-16
// units (a count byte, then the units) and a text (a 16-bit count, then
// eight times as many units), as many as the input holds. A text longer
// than the rest of the input ends in zeros (a server may send them: the
// store keeps them, and breaking lines ends at the first), so that short
// inputs fill the buffer and cut over-long texts: the run keeps its inputs
// short (-max_len in the options). A log window would read every line's
// parts: they are taken too, and must lie inside the buffer.
//
// Lines wrap at the width of the interface font, as in the client: the
// font (Unifont, named by resource string 150) is made once per process,
// and keeps the widths of the characters it has measured.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "community/chatlinestore.h"
#include "draw2d/fontmanager.h"
#include "fuzz_quarantine.h"
#include "mfc/resource.h"
#include "win32/module.h"

// A line's text is read into a string of up to the whole buffer (24 KB),
// and storing it copies it twice: under the default quarantine of 256 MB
// every such block is cold memory, often fresh pages. 16 MB holds what
// dozens of inputs free.
RYO_FUZZ_QUARANTINE_MB(16)

#if defined(__SANITIZE_ADDRESS__)
#define CHAT_FUZZ_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CHAT_FUZZ_LEAK_CHECK 1
#endif
#endif
#ifdef CHAT_FUZZ_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// The interface font of the whole run.
struct InterfaceFont {
    InterfaceFont()
    {
        platform::ModuleDefinition texts;
        texts.fileName = "chatlinestore_fuzz_texts.dll";
        texts.strings = {{CFontManager::kFaceNameString, u"Unifont"}};
        platform::RegisterModule(std::move(texts));
        HMODULE library = LoadLibraryA("chatlinestore_fuzz_texts.dll");
        if (!library) std::abort();
        AfxSetResourceHandle(reinterpret_cast<HINSTANCE>(library));
#ifdef CHAT_FUZZ_LEAK_CHECK
        // Fontconfig reads its configuration once per process and frees it
        // only at exit; a leak check after an input would report it.
        __lsan::ScopedDisabler fontconfigLivesForTheRun;
#endif
        // Without the font nothing would wrap: the run would fuzz less
        // than it claims.
        if (!fonts.Create() || GetFontManager().GetCharSize(u'A').cx <= 0) std::abort();
    }
    CFontManager fonts;
};

struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    bool Has(std::size_t n) const { return size - at >= n; }
    std::uint8_t Byte() { return data[at++]; }
    // Up to count units; with fill, the units the input no longer holds
    // are zeros, up to one more than the buffer holds.
    CString Units(std::size_t count, bool fill = false)
    {
        const std::size_t n = std::min(count, (size - at) / 2);
        const std::size_t length =
            fill && count > n ? std::max(n, std::min<std::size_t>(count, CChatLineStore::BUFFER_CHARS + 1)) : n;
        CString s;
        WCHAR* units = s.GetBufferSetLength(static_cast<int>(length));  // zeros
        for (std::size_t i = 0; i < n; ++i, at += 2) units[i] = static_cast<WCHAR>(data[at] | (data[at + 1] << 8));
        return s;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1 << 17)) return 0;
    static InterfaceFont font;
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
        line.m_strText = in.Units(count * 8, true);  // long texts from short counts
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
