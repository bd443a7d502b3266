// Base64 text of byte strings (alphabet "A"-"Z", "a"-"z", "0"-"9", "+", "/",
// padding "="), as the login site stores its address. It sits below the
// network code, which is its first user.
#pragma once

// The number of characters of the Base64 text of count bytes: 4 x
// ceil(count / 3), the padded text without line breaks or terminator; 0 for a
// count of 0 or less, -1 when the length does not fit an int.
int Base64EncodedLength(int count);

// Writes Base64EncodedLength(count) characters (no line breaks, the last
// group padded with '=') and no terminating zero. Answers the number of characters,
// or -1 when data or out is missing (data may be missing when count is 0) or
// capacity is below the encoded size; nothing is written then.
int Base64Encode(const unsigned char* data, int count, char* out, int capacity);

// Characters outside the alphabet (padding and line breaks included) are
// skipped; every four alphabet characters give three bytes, a last group of
// two or three gives one or two (a lone last character gives none). Answers
// the number of bytes, or -1 when text is missing, length is negative, or the
// bytes would exceed capacity. Never writes past capacity; what fitted before
// the overflow may have been written.
int Base64Decode(const char* text, int length, unsigned char* out, int capacity);
