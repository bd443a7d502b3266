// The framework's services of the login phase, beside the application
// object's members (defined in loginservices.cpp): result codes of the web
// requests, the server text buffer's size, the id-code texts, and the
// operator's text files.
#pragma once

#include "mfc/collections.h"
#include "mfc/string.h"
#include "win32/windef.h"

// Result codes of the web-service requests.
enum : int {
    WEB_RESULT_SEND_FAILED = -150,  // the request ended with kind 4 (a refused certificate among them)
    WEB_RESULT_FAILED = -152,       // it did not start, or ended with an unexpected kind
    WEB_RESULT_OPEN_FAILED = -153,  // it ended with kind 6
    WEB_RESULT_NO_ADDRESS = -201,   // no web command address
    WEB_RESULT_NO_REQUEST = -202,   // the request object was not made
};

// The message of the web requests to the main frame.
inline constexpr UINT WM_WEB_REQUEST = 0x8201;

// The server text buffer holds 8192 bytes of text and a terminating zero;
// text beyond it is cut.
inline constexpr int SERVER_TEXT_CAPACITY = 8192;

// The 8-character id code of a number and back (the login site's id
// codes); 1 on success, else 0.
int IdCodeToText(DWORD number, CStringA& text);
int TextToIdCode(const char* text, DWORD& number);

// The lines of an operator's text file that count: each trimmed on both
// sides, without empty lines and lines starting with "#" or "//". FALSE when
// the name is empty or the file does not open; a read error keeps the lines
// read before it.
BOOL ReadOperatorLines(const char* fileName, CArray<CStringA, const CStringA&>& lines);
