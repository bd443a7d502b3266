// Text conversion helpers used below the application layer: trimming blanks
// and turning ANSI texts into wide or UTF-8 strings.
#pragma once

#include "mfc/string.h"
#include "win32/windef.h"

// Blank units: tab, line feed, carriage return, space and U+3000.
bool IsBlankUnit(WCHAR unit);

// The first `length` units of the text (the whole text for a negative
// length) without leading and trailing blanks; no text gives an empty
// string. Answers 1.
int TrimBlanks(LPCWSTR text, CString& out, int length = -1);

// The currency sign a backslash shows as in a code page: U+00A5 for 932,
// U+20A9 for 949, the backslash itself for any other.
WCHAR CurrencyForBackslash(UINT codePage);

// `length` bytes of the ANSI text (the whole text for a negative length)
// converted with the system's ANSI code page, every backslash then replaced
// by the currency sign of codePage. A failed conversion or no text gives an
// empty string. Answers 1.
int AnsiToWide(LPCSTR text, CString& out, UINT codePage, int length = -1);
// AnsiToWide followed by the UTF-8 form of the whole result. Answers 1.
int AnsiToUtf8(LPCSTR text, CStringA& out, UINT codePage, int length = -1);
