// The client's text conversions between narrow texts of a code page and its
// wide texts (UTF-8 lives in utf8.h): trimming blanks, code page to wide,
// wide to the ANSI code page, and the ANSI forms with the currency sign.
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

// `bytes` bytes of a narrow text (up to its terminator for a negative count)
// converted from the code page (CP_ACP: the system's ANSI code page); no
// text, or a failed conversion, gives an empty string.
void CodePageToWide(LPCSTR text, int bytes, UINT codePage, CString& out);
// `length` units of a wide text (up to its terminator for a negative count)
// converted to the system's ANSI code page; no text, or a failed
// conversion, gives an empty string.
void WideToAnsi(LPCWSTR text, int length, CStringA& out);

// `length` bytes of the ANSI text (the whole text for a negative length)
// converted with the system's ANSI code page, every backslash then replaced
// by the currency sign of codePage. A failed conversion or no text gives an
// empty string. Answers 1.
int AnsiToWide(LPCSTR text, CString& out, UINT codePage, int length = -1);
// AnsiToWide followed by the UTF-8 form of the whole result. Answers 1.
int AnsiToUtf8(LPCSTR text, CStringA& out, UINT codePage, int length = -1);
