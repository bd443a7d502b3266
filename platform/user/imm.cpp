/*
 * Answers the input-method queries from one record shared by the whole process, which the setter
 * replaces whole and the getter copies out, both under the same mutex, so a query sees one
 * consistent state.
 */
#include "user/imm.h"

#include <algorithm>
#include <mutex>

namespace {

std::mutex g_immLock;
platform::InputMethodState g_ime;

}  // namespace

namespace platform {

void SetInputMethodState(const InputMethodState& state)
{
    std::lock_guard lock(g_immLock);
    g_ime = state;
}

InputMethodState GetInputMethodState()
{
    std::lock_guard lock(g_immLock);
    return g_ime;
}

}  // namespace platform

// The one state stands behind every window, so a window's handle serves as
// its context.
HIMC ImmGetContext(HWND window) { return reinterpret_cast<HIMC>(window); }

BOOL ImmReleaseContext(HWND window, HIMC context) { return window && context ? TRUE : FALSE; }

BOOL ImmGetOpenStatus(HIMC context)
{
    if (!context) return FALSE;
    return platform::GetInputMethodState().open ? TRUE : FALSE;
}

BOOL ImmGetConversionStatus(HIMC context, DWORD* conversion, DWORD* sentence)
{
    if (!context) return FALSE;
    const platform::InputMethodState state = platform::GetInputMethodState();
    if (!state.open) return FALSE;
    if (conversion) *conversion = state.conversion;
    if (sentence) *sentence = state.sentence;
    return TRUE;
}

UINT ImmGetDescriptionW(HKL, LPWSTR buffer, UINT size)
{
    const std::u16string text = platform::GetInputMethodState().description;
    const UINT length = static_cast<UINT>(text.size());
    if (!buffer || size == 0) return length;
    // One place is kept for the terminator: with size 4 and a description of 6 characters, 3 are
    // copied, buffer[3] becomes 0 and the result is 3, the terminator not counted.
    const UINT copied = std::min(length, size - 1);
    std::copy_n(text.begin(), copied, buffer);
    buffer[copied] = 0;
    return copied;
}
