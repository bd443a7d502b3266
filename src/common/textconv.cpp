/*
 * Trims blanks and converts text between narrow code pages and wide strings through the Windows
 * conversion calls. The functions that make these calls empty their output first, so a failed
 * conversion leaves an empty string. AnsiToUtf8 chains AnsiToWide, which puts in the currency
 * sign, with EncodeUtf8.
 */
#include "common/textconv.h"

#include <cstring>
#include <vector>

#include "common/utf8.h"
#include "win32/codepage.h"

bool IsBlankUnit(WCHAR u) { return u == 0x09 || u == 0x0A || u == 0x0D || u == 0x20 || u == 0x3000; }

int TrimBlanks(LPCWSTR text, CString& out, int length)
{
    // out is emptied before text is read, so text must not point into out's buffer.
    out.Empty();
    if (!text) return 1;
    if (length < 0) {
        length = 0;
        while (text[length]) ++length;
    }
    int start = 0;
    int end = length;
    while (start < end && IsBlankUnit(text[start])) ++start;
    if (start == end) return 1;
    while (end > start && IsBlankUnit(text[end - 1])) --end;
    out.SetString(text + start, end - start);
    return 1;
}

WCHAR CurrencyForBackslash(UINT codePage)
{
    if (codePage == 932) return 0x00A5;
    if (codePage == 949) return 0x20A9;
    return 0x005C;
}

void CodePageToWide(LPCSTR text, int bytes, UINT codePage, CString& out)
{
    out.Empty();
    if (!text) return;
    if (bytes < 0) bytes = static_cast<int>(std::strlen(text));
    if (bytes == 0) return;
    // The first call only measures: without a buffer it returns the units needed.
    const int units = MultiByteToWideChar(codePage, 0, text, bytes, nullptr, 0);
    if (units <= 0) return;
    std::vector<WCHAR> wide(static_cast<std::size_t>(units));
    const int produced = MultiByteToWideChar(codePage, 0, text, bytes, wide.data(), units);
    if (produced > 0) out = CString(wide.data(), produced);
}

void WideToAnsi(LPCWSTR text, int length, CStringA& out)
{
    out.Empty();
    if (!text) return;
    const int size = WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return;
    std::vector<char> narrow(static_cast<std::size_t>(size));
    const int written = WideCharToMultiByte(CP_ACP, 0, text, length, narrow.data(), size, nullptr, nullptr);
    // A terminated input counts its terminator too.
    int keep = written > 0 ? written : 0;
    // With length -1, "abc" is written as 4 bytes; dropping the zero leaves 3.
    if (length < 0 && keep > 0 && narrow[static_cast<std::size_t>(keep - 1)] == 0) --keep;
    out.SetString(narrow.data(), keep);
}

int AnsiToWide(LPCSTR text, CString& out, UINT codePage, int length)
{
    out.Empty();
    if (!text) return 1;
    if (length < 0) length = static_cast<int>(std::strlen(text));
    // A byte yields at most one wide unit, so length units are enough, and the extra one holds the
    // terminator even when all are used.
    std::vector<WCHAR> buffer(static_cast<std::size_t>(length) + 1, 0);
    const int produced = length > 0 ? MultiByteToWideChar(CP_ACP, 0, text, length, buffer.data(), length) : 0;
    buffer[static_cast<std::size_t>(produced > 0 ? produced : 0)] = 0;
    const WCHAR currency = CurrencyForBackslash(codePage);
    // Stops at the first zero unit, as does the assignment below, so text behind an embedded zero
    // is lost.
    for (WCHAR* p = buffer.data(); *p; ++p)
        if (*p == 0x005C) *p = currency;
    out = buffer.data();
    return 1;
}

int AnsiToUtf8(LPCSTR text, CStringA& out, UINT codePage, int length)
{
    CString wide;
    AnsiToWide(text, wide, codePage, length);
    return EncodeUtf8(wide.GetString(), out, -1);
}
