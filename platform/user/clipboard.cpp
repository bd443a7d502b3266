// Movable global memory blocks and the clipboard. The clipboard keeps text
// in two formats, CF_UNICODETEXT (UTF-16) and CF_TEXT (the active code
// page); when only one was set, the other is made from it on request, as
// Windows does. Unicode text set here also goes to the display's clipboard,
// and the display's text is offered when nothing was set here.

#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <vector>

#include "user/backend.h"
#include "win32/codepage.h"

namespace {

// Lays out a global memory block as a header followed directly by its bytes, and builds the
// process-wide clipboard on such blocks. A program opens the clipboard, sets or gets data by
// format, and closes it; closing sends any text held to the display backend as UTF-8. Convert
// moves text between UTF-16 and a byte code page, and its results are kept on the board beside the
// text they came from. The open state and the format map are shared by all threads under one
// mutex, while setting, getting and emptying also require that the calling thread has the
// clipboard open.
struct GlobalBlock {
    static constexpr std::uint32_t kMagic = 0x474D454Du;
    std::uint32_t magic = kMagic;
    SIZE_T size = 0;
    // followed by the bytes
    BYTE* bytes() { return reinterpret_cast<BYTE*>(this + 1); }
};

// Tells a block of GlobalAlloc by the mark in its header. The header is read to do so, so a
// non-null argument must point to readable memory.
GlobalBlock* BlockOf(HGLOBAL mem)
{
    auto* b = static_cast<GlobalBlock*>(mem);
    return b && b->magic == GlobalBlock::kMagic ? b : nullptr;
}

// The board owns the blocks in data, at most one per format. The mutex guards the fields only
// during a call; open and openThread are what reserve the clipboard between calls.
struct Clipboard {
    std::mutex lock;
    bool open = false;
    DWORD openThread = 0;
    std::map<UINT, HGLOBAL> data;
};

Clipboard& Board()
{
    static Clipboard c;
    return c;
}

// Copies the bytes into a new block that the caller must free or hand on; null when the allocation
// fails.
HGLOBAL BlockFromBytes(const void* bytes, SIZE_T size)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
    if (h && size) std::memcpy(GlobalLock(h), bytes, size);
    return h;
}

// Text of a block up to its terminator (or its end), in units of T.
template <typename T>
std::vector<T> TextOf(HGLOBAL h)
{
    GlobalBlock* b = BlockOf(h);
    std::vector<T> out;
    if (!b) return out;
    const T* p = reinterpret_cast<const T*>(b->bytes());
    // An odd trailing byte is left out: a 5-byte block read as 2-byte WCHAR gives at most 2 units.
    // The bound also stops the loop when the text has no terminator.
    const SIZE_T n = b->size / sizeof(T);
    for (SIZE_T i = 0; i < n && p[i]; ++i) out.push_back(p[i]);
    return out;
}

// Makes a new block and leaves the source alone. codePageFrom counts only when the target is
// CF_UNICODETEXT; otherwise the source is read as UTF-16 and toFormat picks the code page.
HGLOBAL Convert(UINT codePageFrom, HGLOBAL from, UINT toFormat)
{
    if (toFormat == CF_UNICODETEXT) {
        std::vector<char> text = TextOf<char>(from);
        // Empty text skips the call, because MultiByteToWideChar treats a length of 0 as an error.
        const int n =
            text.empty() ? 0
                         : MultiByteToWideChar(codePageFrom, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
        // With an explicit length no terminator is written, so one extra zero unit supplies it:
        // "Hi" gives n = 2, 3 units and a 6-byte block.
        std::vector<WCHAR> wide(static_cast<size_t>(n) + 1, 0);
        if (n) MultiByteToWideChar(codePageFrom, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
        return BlockFromBytes(wide.data(), wide.size() * sizeof(WCHAR));
    }
    std::vector<WCHAR> wide = TextOf<WCHAR>(from);
    const UINT cp = toFormat == CF_TEXT ? CP_ACP : CP_UTF8;
    const int n = wide.empty() ? 0
                               : WideCharToMultiByte(cp, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                                     nullptr, nullptr);
    std::vector<char> text(static_cast<size_t>(n) + 1, 0);
    if (n) WideCharToMultiByte(cp, 0, wide.data(), static_cast<int>(wide.size()), text.data(), n, nullptr, nullptr);
    return BlockFromBytes(text.data(), text.size());
}

std::string Utf8Of(HGLOBAL unicode)
{
    // Format 0 is not CF_TEXT, so Convert chooses UTF-8.
    HGLOBAL h = Convert(CP_UTF8, unicode, 0);
    std::vector<char> t = TextOf<char>(h);
    GlobalFree(h);
    return std::string(t.begin(), t.end());
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes)
{
    // Header and bytes share one allocation, so the handle is the header's address and GlobalLock
    // answers the address just past it.
    void* raw = ::operator new(sizeof(GlobalBlock) + bytes, std::nothrow);
    if (!raw) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto* b = new (raw) GlobalBlock;
    b->size = bytes;
    if (flags & GMEM_ZEROINIT) std::memset(b->bytes(), 0, bytes);
    return b;
}

LPVOID GlobalLock(HGLOBAL mem)
{
    GlobalBlock* b = BlockOf(mem);
    return b ? b->bytes() : nullptr;
}

BOOL GlobalUnlock(HGLOBAL /*mem*/) { return FALSE; }  // blocks never move: no lock count

SIZE_T GlobalSize(HGLOBAL mem)
{
    GlobalBlock* b = BlockOf(mem);
    return b ? b->size : 0;
}

// Null means success, and the handle itself comes back on failure. Freeing null succeeds without
// setting an error.
HGLOBAL GlobalFree(HGLOBAL mem)
{
    if (!mem) return nullptr;
    GlobalBlock* b = BlockOf(mem);
    if (!b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return mem;
    }
    b->magic = 0;
    b->~GlobalBlock();
    ::operator delete(static_cast<void*>(b));
    return nullptr;
}

BOOL OpenClipboard(HWND /*owner*/)
{
    Clipboard& c = Board();
    std::lock_guard lock(c.lock);
    // The thread that holds the clipboard may open it again; opens are not counted, so one close
    // releases it.
    if (c.open && c.openThread != GetCurrentThreadId()) return FALSE;
    c.open = true;
    c.openThread = GetCurrentThreadId();
    return TRUE;
}

BOOL CloseClipboard()
{
    Clipboard& c = Board();
    std::string utf8;
    // The text is gathered under the lock and sent to the backend only after the lock is released.
    bool publish = false;
    {
        std::lock_guard lock(c.lock);
        if (!c.open || c.openThread != GetCurrentThreadId()) return FALSE;
        c.open = false;
        auto it = c.data.find(CF_UNICODETEXT);
        if (it != c.data.end()) {
            utf8 = Utf8Of(it->second);
            publish = true;
        } else if ((it = c.data.find(CF_TEXT)) != c.data.end()) {
            // Utf8Of reads UTF-16, so code page text takes a detour through a temporary Unicode
            // block.
            HGLOBAL u = Convert(CP_ACP, it->second, CF_UNICODETEXT);
            utf8 = Utf8Of(u);
            GlobalFree(u);
            publish = true;
        }
    }
    if (publish)
        if (auto* b = platform::GetWindowBackend()) b->SetClipboardText(utf8);
    return TRUE;
}

BOOL EmptyClipboard()
{
    Clipboard& c = Board();
    std::lock_guard lock(c.lock);
    if (!c.open || c.openThread != GetCurrentThreadId()) return FALSE;
    // This also frees blocks that GetClipboardData handed out, so those handles end here.
    for (auto& [f, h] : c.data) GlobalFree(h);
    c.data.clear();
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data)
{
    Clipboard& c = Board();
    std::lock_guard lock(c.lock);
    // On a null answer the block has not been taken over and still belongs to the caller.
    if (!c.open || c.openThread != GetCurrentThreadId() || !BlockOf(data)) return nullptr;
    // The clipboard owns the block from now on.
    auto it = c.data.find(format);
    // Setting the same handle again must not free it, as it is about to be stored.
    if (it != c.data.end() && it->second != data) GlobalFree(it->second);
    c.data[format] = data;
    // A format made earlier from the other one is stale now.
    if (format == CF_TEXT || format == CF_UNICODETEXT) {
        const UINT other = format == CF_TEXT ? CF_UNICODETEXT : CF_TEXT;
        auto o = c.data.find(other);
        if (o != c.data.end()) {
            GlobalFree(o->second);
            c.data.erase(o);
        }
    }
    return data;
}

// The handle returned still belongs to the clipboard, so the caller must not free it.
HANDLE GetClipboardData(UINT format)
{
    Clipboard& c = Board();
    std::lock_guard lock(c.lock);
    if (!c.open || c.openThread != GetCurrentThreadId()) return nullptr;
    auto it = c.data.find(format);
    if (it != c.data.end()) return it->second;
    if (format != CF_TEXT && format != CF_UNICODETEXT) return nullptr;
    const UINT other = format == CF_TEXT ? CF_UNICODETEXT : CF_TEXT;
    auto o = c.data.find(other);
    // The display is asked only while the board is entirely empty; a block in some other format is
    // enough to rule it out.
    if (o == c.data.end() && c.data.empty()) {
        // Nothing set here: take the display's text.
        std::string utf8;
        auto* b = platform::GetWindowBackend();
        if (!b || !b->GetClipboardText(&utf8) || utf8.empty()) return nullptr;
        utf8.push_back('\0');
        HGLOBAL u8 = BlockFromBytes(utf8.data(), utf8.size());
        // The display's text is stored as Unicode first, even for a CF_TEXT request, which then
        // goes on to the conversion below.
        c.data[CF_UNICODETEXT] = Convert(CP_UTF8, u8, CF_UNICODETEXT);
        GlobalFree(u8);
        if (format == CF_UNICODETEXT) return c.data[CF_UNICODETEXT];
        o = c.data.find(CF_UNICODETEXT);
    }
    if (o == c.data.end()) return nullptr;
    HGLOBAL made = Convert(CP_ACP, o->second, format);
    // Keeping the converted block lets the next request return the same handle; SetClipboardData
    // drops it when the other text format is replaced.
    c.data[format] = made;
    return made;
}

// Needs no open clipboard, and neither converts nor stores anything: either text format answers
// for both.
BOOL IsClipboardFormatAvailable(UINT format)
{
    Clipboard& c = Board();
    std::lock_guard lock(c.lock);
    if (c.data.count(format)) return TRUE;
    if (format == CF_TEXT || format == CF_UNICODETEXT) {
        if (c.data.count(CF_TEXT) || c.data.count(CF_UNICODETEXT)) return TRUE;
        if (c.data.empty()) {
            std::string utf8;
            auto* b = platform::GetWindowBackend();
            return b && b->GetClipboardText(&utf8) && !utf8.empty();
        }
    }
    return FALSE;
}
