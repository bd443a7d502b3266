// Code pages: the active ANSI code page and conversions between 8-bit text and
// UTF-16, with the Win32 calling conventions.
//
// The active code page (GetACP) is a setting of this platform: the environment
// variable RYO_ACP (932, 936, 949, 950, 1252 or 65001), else 1252. 1252 is
// converted by a table of our own (its five unassigned bytes map to the C1
// controls U+0081, U+008D, U+008F, U+0090, U+009D, as Windows does); the
// others go through iconv ("CP932", "CP936", "CP949", "CP950", "UTF-8").
//
// Conventions of both conversions:
// - an input length of -1 means a zero-terminated input, the zero included in
//   the conversion and in the count;
// - an output size of 0 asks for the size needed (in output units) and writes
//   nothing; a too small output answers 0 with ERROR_INSUFFICIENT_BUFFER;
// - the answer is the number of output units; 0 is failure (GetLastError);
// - input that the code page cannot read becomes U+FFFD (MultiByteToWideChar)
//   or the default character, '?' unless given (WideCharToMultiByte; for UTF-8,
//   U+FFFD), unless MB_ERR_INVALID_CHARS / WC_ERR_INVALID_CHARS asks for
//   failure with ERROR_NO_UNICODE_TRANSLATION. A lead byte at the end of the
//   input is such an unreadable byte; it never reads past the end.
#pragma once

#include "win32/windef.h"

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_MACCP 2
#define CP_THREAD_ACP 3
#define CP_UTF8 65001

#define MB_PRECOMPOSED 0x00000001
#define MB_ERR_INVALID_CHARS 0x00000008
#define WC_NO_BEST_FIT_CHARS 0x00000400
#define WC_ERR_INVALID_CHARS 0x00000080

using LPBOOL = BOOL*;

UINT GetACP();
UINT GetOEMCP();
// For 932: 0x81-0x9F and 0xE0-0xFC; for 936, 949 and 950: 0x81-0xFE; no lead
// bytes in the other code pages.
BOOL IsDBCSLeadByteEx(UINT codePage, BYTE testChar);
BOOL IsDBCSLeadByte(BYTE testChar);
BOOL IsValidCodePage(UINT codePage);

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR multiByte, int multiByteCount, LPWSTR wide, int wideCount);
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideCount, LPSTR multiByte, int multiByteCount,
                        LPCSTR defaultChar, LPBOOL usedDefaultChar);

namespace platform {

// Overrides the active code page for the process (tests); 0 returns to the
// environment's setting. FALSE for a code page this platform cannot convert.
BOOL SetActiveCodePage(UINT codePage);
// What SetActiveCodePage set (0: the environment's).
UINT ActiveCodePageSetting();

}  // namespace platform
