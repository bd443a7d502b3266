// The localisation record: which language edition this client is (a code-page
// value and a text). Read from "RyOnline.id" beside the program, plain (two
// lines: the value in decimal, then the text) or encoded (one line of text
// that the encoding library deciphers and decodes to the record bytes), else
// from the program's resource.
//
// Record bytes: the value (4 bytes, little-endian), the text length (1 byte;
// 0xFF: a 16-bit length follows; 0xFFFF: a 32-bit length follows), the text.
#pragma once

#include <cstdio>
#include <cstddef>

#include "mfc/string.h"
#include "win32/windef.h"

// Answers of the readers.
enum LocalizeResult {
    LOCALIZE_OK = 0,
    LOCALIZE_NO_FILE = 1,      // the file does not open
    LOCALIZE_READ_FAILED = 2,  // encoded file: no first line
    LOCALIZE_NO_VALUE = 3,     // no value (plain: empty file)
    LOCALIZE_NO_TEXT = 4,      // no text (plain: only one line)
    LOCALIZE_BAD_TEXT = 5,     // plain: the text line is cut or unreadable
    LOCALIZE_NO_RESOURCE = 6,
    LOCALIZE_NO_DECIPHER = 7,  // the library cannot decipher the text
    LOCALIZE_NO_DECODE = 8,    // the deciphered text does not decode
};

class CLocalizeInfo {
public:
    // Longest text line of a plain file, in bytes.
    static constexpr std::size_t kMaxTextLine = 1024;

    explicit CLocalizeInfo(LONG value = 932) : m_nValue(value) {}
    virtual ~CLocalizeInfo() = default;

    // Plain file: 0, or 1, 3, 4, 5 (see LocalizeResult).
    int ReadFile(const char* path);
    int ReadStream(std::FILE* file);
    // Encoded file: 1 or 2, else DecodeRecord's answer.
    int ReadEncodedFile(const char* path, DWORD key);
    // The resource of that id and type in the resource module: 6 when absent,
    // else DecodeRecord's answer.
    int ReadResource(UINT id, DWORD key, LPCSTR type);
    // Deciphers and decodes a text: 0, 7, 8, or ParseRecord's 3 and 4.
    int DecodeRecord(const char* text, DWORD key);
    // The record bytes: 0, 3 (no whole value) or 4 (length or text cut).
    int ParseRecord(const BYTE* bytes, std::size_t size);

    LONG m_nValue;
    CStringA m_strText;
};

// The encoded form of a record (what the encoded file's line and the
// program's resource hold), for our tools and tests. Empty on failure.
CStringA EncodeLocalizeRecord(LONG value, const char* text, std::size_t textLength, DWORD key);
