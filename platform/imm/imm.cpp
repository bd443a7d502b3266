/*
 * Keeps the input contexts in one table and the window-to-context links in another, and turns what
 * a backend feeds into stored state and window messages. A feed finds the open context of its
 * window, stores the text or candidates there and then sends or posts the message; the window's
 * handler reads the data back through the ImmGet functions. Composition messages are sent, so
 * their handlers run in the middle of the feed, and state must be in place before each send.
 * Program calls go the other way: they change the context and tell the installed backend, if there
 * is one. The tables have no lock.
 */
#include "imm/imm.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>

namespace {

using platform::SImeCandidates;
using platform::SImeComposition;

// State of one input context. The window field mirrors the entry in g_associated, so both change
// together. The composition is reset when composing ends, and the result strings are filled only
// while Commit sends its message.
struct Context {
    HWND window = nullptr;  // the window it is associated with
    BOOL open = FALSE;
    DWORD conversion = 0;
    DWORD sentence = 0;
    bool composing = false;
    SImeComposition composition;
    std::u16string result;
    std::u16string resultReading;
    bool hasCandidates = false;
    SImeCandidates candidates;
};

// Pointers from Find point into this map; adding or erasing other contexts leaves them valid,
// erasing their own does not.
std::map<HIMC, Context> g_contexts;
std::map<HWND, HIMC> g_associated;
// Handles are plain counter values, not addresses; starting above zero keeps them apart from the
// null handle.
std::uintptr_t g_nextContext = 0x1000;

Context* Find(HIMC himc)
{
    const auto it = g_contexts.find(himc);
    return it == g_contexts.end() ? nullptr : &it->second;
}

Context* OfWindow(HWND hwnd)
{
    const auto it = g_associated.find(hwnd);
    return it == g_associated.end() ? nullptr : Find(it->second);
}

// Runs the window's handler before returning. A context without a window, or whose window is gone,
// answers 0.
LRESULT Send(const Context& c, UINT message, WPARAM wParam, LPARAM lParam)
{
    return c.window && IsWindow(c.window) ? SendMessageA(c.window, message, wParam, lParam) : 0;
}

// Notifications are posted: a handler that closes what it shows (the
// candidate list) runs after the call that caused it has returned.
void Notify(const Context& c, WPARAM command, LPARAM data)
{
    if (c.window && IsWindow(c.window)) PostMessageA(c.window, WM_IME_NOTIFY, command, data);
}

// Feeds go through here, so a closed context looks the same to a backend as no context.
Context* OpenContextOf(HWND hwnd)
{
    Context* c = OfWindow(hwnd);
    return c && c->open ? c : nullptr;
}

void CloseCandidates(Context& c)
{
    if (!c.hasCandidates) return;
    c.hasCandidates = false;
    c.candidates = {};
    Notify(c, IMN_CLOSECANDIDATE, 1);
}

// The state is cleared before the message goes out, so a handler that asks finds nothing composing
// and empty strings.
void EndComposition(Context& c)
{
    if (!c.composing) return;
    c.composing = false;
    c.composition = {};
    Send(c, WM_IME_ENDCOMPOSITION, 0, 0);
}

void StartComposition(Context& c)
{
    if (c.composing) return;
    c.composing = true;
    Send(c, WM_IME_STARTCOMPOSITION, 0, 0);
}

// A result may come with no composition before it, so one is started first and the window still
// gets start, result and end in order. The composition is emptied before the send, leaving only
// the result to read, and the result is cleared afterwards because it is meant for that one
// message.
void Commit(Context& c, const std::u16string& result, const std::u16string& reading)
{
    CloseCandidates(c);
    StartComposition(c);
    c.composition = {};
    c.result = result;
    c.resultReading = reading;
    DWORD flags = GCS_RESULTSTR | GCS_RESULTCLAUSE;
    if (!reading.empty()) flags |= GCS_RESULTREADSTR | GCS_RESULTREADCLAUSE;
    Send(c, WM_IME_COMPOSITION, result.empty() ? 0 : result.back(), static_cast<LPARAM>(flags));
    c.result.clear();
    c.resultReading.clear();
    EndComposition(c);
}

// Bytes of a part and where they are.
template <class T>
LONG CopyPart(const std::vector<T>& data, void* buffer, DWORD bytes)
{
    // Sizes are in bytes and leave out any terminator: three characters of text answer 6. A
    // shorter buffer gets the bytes that fit.
    const auto size = static_cast<LONG>(data.size() * sizeof(T));
    if (bytes == 0 || !buffer) return size;
    const auto n = std::min<DWORD>(bytes, static_cast<DWORD>(size));
    if (n) std::memcpy(buffer, data.data(), n);
    return static_cast<LONG>(n);
}

LONG CopyText(const std::u16string& text, void* buffer, DWORD bytes)
{
    return CopyPart(std::vector<char16_t>(text.begin(), text.end()), buffer, bytes);
}

// Describes the text as a single clause by its two boundaries: three characters give 0 and 3,
// empty text gives no clause.
std::vector<DWORD> WholeClause(const std::u16string& text)
{
    return text.empty() ? std::vector<DWORD>{} : std::vector<DWORD>{0, static_cast<DWORD>(text.size())};
}

// The feed of both backends: SDL2's text editing events and a script's.
void FeedTextEditing(HWND focus, const std::u16string& text, int caret)
{
    // Empty editing text means nothing is left to compose, so it ends the composition rather than
    // showing an empty one.
    if (text.empty()) {
        platform::ImeFeedEndComposition(focus);
        return;
    }
    SImeComposition c;
    c.text = text;
    c.clauses = WholeClause(text);
    c.attributes.assign(text.size(), ATTR_INPUT);
    // The caret is forced into the text: with three characters, 7 becomes 3 and -1 becomes 0.
    c.cursor = std::clamp(caret, 0, static_cast<int>(text.size()));
    platform::ImeFeedComposition(focus, c);
}

}  // namespace

HIMC ImmCreateContext()
{
    const HIMC himc = reinterpret_cast<HIMC>(g_nextContext++);
    g_contexts[himc] = Context{};
    return himc;
}

BOOL ImmDestroyContext(HIMC himc)
{
    Context* c = Find(himc);
    if (!c) return FALSE;
    // The link goes first, or ImmGetContext would go on answering a dead handle for the window. No
    // message is sent for a composition in progress.
    if (c->window) g_associated.erase(c->window);
    g_contexts.erase(himc);
    return TRUE;
}

HIMC ImmAssociateContext(HWND hwnd, HIMC himc)
{
    const auto it = g_associated.find(hwnd);
    const HIMC previous = it == g_associated.end() ? nullptr : it->second;
    // Associating the same context again changes nothing and sends no message.
    if (previous == himc) return previous;
    if (Context* old = Find(previous)) {
        old->window = nullptr;
        g_associated.erase(hwnd);
    }
    Context* c = Find(himc);
    if (c) {
        // A context serves one window at a time, so taking it for this window removes it from its
        // former one.
        if (c->window) g_associated.erase(c->window);
        c->window = hwnd;
        g_associated[hwnd] = himc;
    }
    // wParam tells the window whether it now has a context; an unknown handle counts as none.
    if (hwnd && IsWindow(hwnd)) SendMessageA(hwnd, WM_IME_SETCONTEXT, c ? 1 : 0, static_cast<LPARAM>(ISC_SHOWUIALL));
    return previous;
}

HIMC ImmGetContext(HWND hwnd)
{
    const auto it = g_associated.find(hwnd);
    return it == g_associated.end() ? nullptr : it->second;
}

// Contexts carry no use count, so there is nothing to give back.
BOOL ImmReleaseContext(HWND, HIMC) { return TRUE; }

DWORD ImmGetProperty(HKL layout, DWORD index)
{
    if (index != IGP_PROPERTY) return 0;
    // The low word of a layout handle is its language identifier, so 0x04110411 is looked up as
    // 0x411.
    switch (reinterpret_cast<std::uintptr_t>(layout) & 0xFFFF) {
    case 0x411:
    case 0x412:
    case 0x804:
    case 0x404: return IME_PROP_AT_CARET | IME_PROP_UNICODE;
    default: return 0;
    }
}

BOOL ImmGetOpenStatus(HIMC himc)
{
    const Context* c = Find(himc);
    return c && c->open;
}

BOOL ImmSetOpenStatus(HIMC himc, BOOL open)
{
    Context* c = Find(himc);
    if (!c) return FALSE;
    // Any nonzero value becomes TRUE, so the comparison below does not take 5 and TRUE for
    // different states.
    open = open ? TRUE : FALSE;
    if (c->open == open) return TRUE;
    // Closing drops unfinished text without committing it. This happens before the status changes,
    // so the end-of-composition handler still sees the context open.
    if (!open) {
        CloseCandidates(*c);
        EndComposition(*c);
    }
    c->open = open;
    if (platform::IImeBackend* backend = platform::GetImeBackend()) backend->OnOpenStatus(himc, open);
    Notify(*c, IMN_SETOPENSTATUS, 0);
    return TRUE;
}

BOOL ImmGetConversionStatus(HIMC himc, DWORD* conversion, DWORD* sentence)
{
    const Context* c = Find(himc);
    if (!c) return FALSE;
    if (conversion) *conversion = c->conversion;
    if (sentence) *sentence = c->sentence;
    return TRUE;
}

BOOL ImmSetConversionStatus(HIMC himc, DWORD conversion, DWORD sentence)
{
    Context* c = Find(himc);
    if (!c) return FALSE;
    // Setting the same values again posts nothing.
    const bool changed = c->conversion != conversion || c->sentence != sentence;
    c->conversion = conversion;
    c->sentence = sentence;
    if (changed) Notify(*c, IMN_SETCONVERSIONMODE, 0);
    return TRUE;
}

BOOL ImmNotifyIME(HIMC himc, DWORD action, DWORD index, DWORD value)
{
    Context* c = Find(himc);
    if (!c) return FALSE;
    // The backend hears of every action on a known context, including those answered FALSE below.
    if (platform::IImeBackend* backend = platform::GetImeBackend()) backend->OnNotify(himc, action, index, value);
    switch (action) {
    case NI_COMPOSITIONSTR:
        // With nothing composing, cancel and complete have nothing to do and count as successful;
        // other values fail.
        if (!c->composing) return index == CPS_CANCEL || index == CPS_COMPLETE;
        if (index == CPS_CANCEL) {
            CloseCandidates(*c);
            EndComposition(*c);
        } else if (index == CPS_COMPLETE) {
            // A copy is needed: Commit takes references and empties the context's composition
            // before it stores the result, so passing the members themselves would commit empty
            // text.
            const SImeComposition finished = c->composition;
            Commit(*c, finished.text, finished.reading);
        }
        return TRUE;
    case NI_CLOSECANDIDATE: CloseCandidates(*c); return TRUE;
    case NI_SELECTCANDIDATESTR: {
        // There is one candidate list, index 0, and the value must name one of its items.
        if (!c->hasCandidates || index != 0 || value >= c->candidates.items.size()) return FALSE;
        c->candidates.selection = value;
        const DWORD page = std::max<DWORD>(c->candidates.pageSize, 1);
        // Rounds down to the start of the page: item 13 with pages of 9 gives 9. A page size of 0
        // counts as 1, which avoids dividing by zero.
        c->candidates.pageStart = value / page * page;
        // The data is a bit mask of candidate lists; 1 is the bit of list 0.
        Notify(*c, IMN_CHANGECANDIDATE, 1);
        return TRUE;
    }
    default: return FALSE;
    }
}

// A known part that is empty answers 0; IMM_ERROR_NODATA is only for an index not handled here.
LONG ImmGetCompositionStringW(HIMC himc, DWORD index, void* buffer, DWORD bytes)
{
    const Context* c = Find(himc);
    if (!c) return IMM_ERROR_GENERAL;
    const SImeComposition& comp = c->composition;
    switch (index) {
    case GCS_COMPSTR: return CopyText(comp.text, buffer, bytes);
    case GCS_COMPREADSTR: return CopyText(comp.reading, buffer, bytes);
    case GCS_RESULTSTR: return CopyText(c->result, buffer, bytes);
    case GCS_RESULTREADSTR: return CopyText(c->resultReading, buffer, bytes);
    case GCS_COMPCLAUSE: return CopyPart(comp.clauses, buffer, bytes);
    case GCS_COMPREADCLAUSE: return CopyPart(comp.readingClauses, buffer, bytes);
    case GCS_RESULTCLAUSE: return CopyPart(WholeClause(c->result), buffer, bytes);
    case GCS_RESULTREADCLAUSE: return CopyPart(WholeClause(c->resultReading), buffer, bytes);
    case GCS_COMPATTR: return CopyPart(comp.attributes, buffer, bytes);
    case GCS_COMPREADATTR: return CopyPart(comp.readingAttributes, buffer, bytes);
    case GCS_CURSORPOS: return comp.cursor;
    default: return IMM_ERROR_NODATA;
    }
}

DWORD ImmGetCandidateListW(HIMC himc, DWORD index, CANDIDATELIST* list, DWORD bytes)
{
    const Context* c = Find(himc);
    if (!c || !c->hasCandidates || index != 0) return 0;
    const SImeCandidates& cand = c->candidates;
    const DWORD count = static_cast<DWORD>(cand.items.size());
    // The header is the fixed fields and one offset per item, with room for one offset even in an
    // empty list. Items "a" and "bc" give 24 + 8 = 32 bytes of header, then 4 and 6 bytes of text,
    // 42 in all, with offsets 32 and 36.
    const auto header = static_cast<DWORD>(offsetof(CANDIDATELIST, dwOffset) + 4 * std::max<std::size_t>(count, 1));
    DWORD size = header;
    for (const std::u16string& item : cand.items) size += static_cast<DWORD>((item.size() + 1) * 2);
    if (bytes == 0 || !list) return size;
    // Unlike the composition strings, a list is never cut: a short buffer gets nothing.
    if (bytes < size) return 0;
    auto* out = reinterpret_cast<BYTE*>(list);
    std::memset(out, 0, size);
    list->dwSize = size;
    list->dwStyle = 1;  // IME_CAND_READ
    list->dwCount = count;
    list->dwSelection = cand.selection;
    list->dwPageStart = cand.pageStart;
    list->dwPageSize = cand.pageSize;
    DWORD at = header;
    for (std::size_t i = 0; i < count; ++i) {
        // The struct declares a single offset, so later ones are written by byte position. Each
        // counts from the start of the list.
        std::memcpy(out + offsetof(CANDIDATELIST, dwOffset) + 4 * i, &at, 4);
        // Each text with its terminator.
        std::memcpy(out + at, cand.items[i].c_str(), (cand.items[i].size() + 1) * sizeof(char16_t));
        at += static_cast<DWORD>((cand.items[i].size() + 1) * 2);
    }
    return size;
}

BOOL ImmSetCandidateWindow(HIMC himc, const CANDIDATEFORM* form)
{
    const Context* c = Find(himc);
    if (!c || !form) return FALSE;
    // The position is only passed on, not stored. Composition and candidate windows share this one
    // backend hook.
    if (platform::IImeBackend* backend = platform::GetImeBackend())
        backend->OnInputPosition(c->window, form->ptCurrentPos);
    return TRUE;
}

BOOL ImmSetCompositionWindow(HIMC himc, const COMPOSITIONFORM* form)
{
    const Context* c = Find(himc);
    if (!c || !form) return FALSE;
    if (platform::IImeBackend* backend = platform::GetImeBackend())
        backend->OnInputPosition(c->window, form->ptCurrentPos);
    return TRUE;
}

HWND ImmGetDefaultIMEWnd(HWND hwnd) { return hwnd; }

namespace platform {

void IImeBackend::OnInputPosition(HWND, POINT) {}

LRESULT IImeBackend::OnImeControl(HWND, WPARAM command, LPARAM)
{
    if (command == IMC_CLOSESTATUSWINDOW) OnStatusWindow(FALSE);
    if (command == IMC_OPENSTATUSWINDOW) OnStatusWindow(TRUE);
    return 0;
}

// Answers null when the installed sink is not an IImeBackend or there is none, so callers test it.
IImeBackend* GetImeBackend() { return dynamic_cast<IImeBackend*>(GetImeSink()); }

bool ImeFeedComposition(HWND hwnd, const SImeComposition& composition)
{
    Context* c = OpenContextOf(hwnd);
    if (!c) return false;
    // The start message must come before the first update, and the new text is stored before the
    // update is sent because the handler reads it from the context.
    StartComposition(*c);
    c->composition = composition;
    DWORD flags = GCS_COMPSTR | GCS_CURSORPOS;
    // The flags name only the parts that hold data; the text and caret are always reported, even
    // when the text is empty.
    if (!composition.clauses.empty()) flags |= GCS_COMPCLAUSE;
    if (!composition.attributes.empty()) flags |= GCS_COMPATTR;
    if (!composition.reading.empty()) flags |= GCS_COMPREADSTR;
    if (!composition.readingClauses.empty()) flags |= GCS_COMPREADCLAUSE;
    if (!composition.readingAttributes.empty()) flags |= GCS_COMPREADATTR;
    Send(*c, WM_IME_COMPOSITION, composition.text.empty() ? 0 : composition.text.back(), static_cast<LPARAM>(flags));
    return true;
}

bool ImeFeedResult(HWND hwnd, const std::u16string& result, const std::u16string& reading)
{
    Context* c = OpenContextOf(hwnd);
    if (!c) return false;
    Commit(*c, result, reading);
    return true;
}

bool ImeFeedEndComposition(HWND hwnd)
{
    Context* c = OpenContextOf(hwnd);
    if (!c) return false;
    CloseCandidates(*c);
    EndComposition(*c);
    return true;
}

bool ImeFeedCandidates(HWND hwnd, const SImeCandidates& candidates)
{
    Context* c = OpenContextOf(hwnd);
    if (!c) return false;
    // Noted before the flag is set: the first list posts an open notification, later ones replace
    // it and post a change.
    const bool opening = !c->hasCandidates;
    c->hasCandidates = true;
    c->candidates = candidates;
    Notify(*c, opening ? IMN_OPENCANDIDATE : IMN_CHANGECANDIDATE, 1);
    return true;
}

bool ImeFeedCloseCandidates(HWND hwnd)
{
    Context* c = OpenContextOf(hwnd);
    if (!c) return false;
    CloseCandidates(*c);
    return true;
}

// Goes to any live window, with or without a context.
void ImeFeedLayoutChange(HWND hwnd)
{
    if (hwnd && IsWindow(hwnd))
        SendMessageA(hwnd, WM_INPUTLANGCHANGE, 0, reinterpret_cast<LPARAM>(GetKeyboardLayout(0)));
}

bool ImeIsComposing(HIMC himc)
{
    const Context* c = Find(himc);
    return c && c->composing;
}

bool ImeHasCandidates(HIMC himc)
{
    const Context* c = Find(himc);
    return c && c->hasCandidates;
}

// Sends no messages and leaves the handle counter running, so a handle from before the reset does
// not match a new context.
void ResetImmForTests()
{
    g_contexts.clear();
    g_associated.clear();
}

void CSdlImeBackend::OnComposition(HWND focus, const std::u16string& text, int caret, int)
{
    FeedTextEditing(focus, text, caret);
}

bool CSdlImeBackend::OnCommit(HWND focus, const std::u16string& text) { return ImeFeedResult(focus, text); }

void CSdlImeBackend::OnInputPosition(HWND hwnd, POINT client)
{
    // Turns the point into a rectangle 1 pixel wide and 16 high: (100, 50) gives 100, 50, 101, 66.
    SetTextInputRect(hwnd, RECT{client.x, client.y, client.x + 1, client.y + 16});
}

CSdlImeBackend& GetSdlImeBackend()
{
    static CSdlImeBackend backend;
    return backend;
}

// Takes the same path as the SDL backend, so scripted text goes through the same steps as text
// from the display.
void CScriptedImeBackend::OnComposition(HWND focus, const std::u16string& text, int caret, int)
{
    FeedTextEditing(focus, text, caret);
}

bool CScriptedImeBackend::OnCommit(HWND focus, const std::u16string& text) { return ImeFeedResult(focus, text); }

}  // namespace platform
