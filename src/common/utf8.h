// Conversion between the client's wide texts (16-bit units) and UTF-8.
//
// Only the Basic Multilingual Plane is handled, one 16-bit unit at a time:
// a surrogate pair becomes two three-byte sequences, and a four-byte lead is
// read as a three-byte form. On the way in, U+301C (wave dash) becomes U+FF5E
// and U+2212 (minus sign) becomes U+FF0D.
#pragma once

#include "mfc/string.h"
#include "win32/windef.h"

// Encodes up to `count` units of `text` (count < 0: up to its terminator) into
// `out`, which holds `capacity` bytes. Returns the bytes produced, terminator
// not counted; a terminator follows when there is room. With no `out` the
// routine only counts. A full buffer ends the conversion without a
// terminator; a character that would not fit whole ends it before the
// character, so nothing is ever written past the capacity. Callers give room
// for three bytes per unit and the terminator.
int WideToUtf8Bytes(char* out, int capacity, const WCHAR* text, int count);

// Decodes up to `count` bytes (count < 0: up to the terminator) into `out`,
// which holds `capacity` units. Returns the units produced, terminator not
// counted; a terminator follows when there is room. Malformed input is never
// refused (a stray continuation byte is taken as its own unit), but a
// sequence cut short by the end of the counted range or by a zero byte is
// dropped and ends the scan: nothing is read beyond the input.
int Utf8ToWideChars(WCHAR* out, int capacity, const char* bytes, int count);

// Continuation bytes announced by a lead byte: 2 for 0xE0..0xFF, 1 for
// 0xC0..0xDF, 0 otherwise (ASCII and continuation bytes alike).
int Utf8TrailCount(BYTE lead);

// The decoding substitution applied to every decoded unit.
WCHAR Utf8SubstituteUnit(WCHAR unit);

// The string-level forms. EncodeUtf8 converts `length` units of the text (or
// the whole text for a negative length; a null text is empty) into out, which
// is sized for three bytes a unit and then cut to the bytes produced.
// DecodeUtf8 converts `length` bytes (or up to the terminator) into out.
// Both answer TRUE.
BOOL EncodeUtf8(LPCWSTR text, CStringA& out, int length = -1);
BOOL DecodeUtf8(LPCSTR bytes, CString& out, int length = -1);

// The same operations under the names the data layer uses.
inline BOOL WideToUtf8(LPCWSTR text, CStringA& out, int count = -1) { return EncodeUtf8(text, out, count); }
inline BOOL Utf8ToWide(LPCSTR bytes, CString& out, int count = -1) { return DecodeUtf8(bytes, out, count); }
