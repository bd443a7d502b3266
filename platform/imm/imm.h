// The input-method contexts of the IMM library as far as the game asks them:
// a context per window with its open and conversion status. No system input
// method runs here; the status is what the game (or a test) set on the
// context. Main thread only.
#pragma once

#include "user/winuser.h"

HIMC ImmCreateContext();
BOOL ImmDestroyContext(HIMC himc);
// Associates the context (null: none) with the window; answers the one
// associated before.
HIMC ImmAssociateContext(HWND hwnd, HIMC himc);
// The window's context, null without one.
HIMC ImmGetContext(HWND hwnd);
BOOL ImmReleaseContext(HWND hwnd, HIMC himc);
BOOL ImmGetOpenStatus(HIMC himc);
BOOL ImmSetOpenStatus(HIMC himc, BOOL open);
// FALSE without a context.
BOOL ImmGetConversionStatus(HIMC himc, DWORD* conversion, DWORD* sentence);
BOOL ImmSetConversionStatus(HIMC himc, DWORD conversion, DWORD sentence);
