// The input-method queries of the IMM library: the context of a window, its
// open and conversion status, and the description of the input method of a
// keyboard layout. No system input method runs here: the input-method state
// is one record that the backend feeding compositions (or a test) sets, and
// every window's context reads it.
#pragma once

#include <string>

#include "user/winuser.h"
#include "win32/windef.h"

// Null for a null window; otherwise the window's context.
HIMC ImmGetContext(HWND window);
BOOL ImmReleaseContext(HWND window, HIMC context);
BOOL ImmGetOpenStatus(HIMC context);
// FALSE without a context or while the input method is closed.
BOOL ImmGetConversionStatus(HIMC context, DWORD* conversion, DWORD* sentence);
// The description's length in characters without the terminator when the
// buffer is null or its size 0; otherwise the characters copied (cut to the
// buffer, terminated). 0 when the input method has no description.
UINT ImmGetDescriptionW(HKL layout, LPWSTR buffer, UINT size);

namespace platform {

// What the input method shows now.
struct InputMethodState {
    bool open = false;
    DWORD conversion = 0;
    DWORD sentence = 0;
    std::u16string description;
};
void SetInputMethodState(const InputMethodState& state);
InputMethodState GetInputMethodState();

}  // namespace platform
