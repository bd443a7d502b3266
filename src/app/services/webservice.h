// Commands of the operator's account web service: the GET request addresses
// that carry a whole command URL-encoded in the query string, the escaping
// they use, and the parser of the answer's lines into account records and
// waiting messages. Also the masking that the game login request applies to
// its two login texts.
//
// Answer format (one line each; header fields separated by spaces, the
// other lines' fields by commas, numbers hexadecimal unless said):
//   header       <decimal status> <value != 0> <14-digit server time>[+|-zone]
//                [-]<value> [-]<value>[ [-]<extra value>]
//   records      [-]<id>,<B>,,,,<count>,<flag>,<14-digit date>,,,,,,,<url-encoded text>
//                [,<E>[,[-]<H>,,<F>,<decimal number>,<more>]]
//   (empty line)
//   message parts  [-]<id>,<part count>,<part index>,<text>
// H and F of the extended records use the characters '0' to 'F', the seven
// between '9' and 'A' counting as 10 to 16.
#pragma once

#include "data/accountinfo.h"
#include "mfc/collections.h"
#include "mfc/string.h"
#include "win32/windef.h"

using CStringAArray = CArray<CStringA, const CStringA&>;

// Free functions under one name; never instantiated.
class CHttpSorvantaCommand {
public:
    CHttpSorvantaCommand() = delete;

    struct CAccountMsgInfo {
        int m_nId = 0;
        int m_nPartCount = 0;
    };

    // Result codes of the address builders and the parser.
    enum : int {
        PARSE_STATUS = -100,     // a non-zero status
        PARSE_STATUS_21 = -101,  // status 21
        PARSE_BAD_HEADER = -102,
        PARSE_NO_LINES = -150,
        PARSE_NOT_A_REPLY = -151,
        URL_NO_CODES = -150,
        URL_EMPTY_TEXT = -200,
    };

    // Letters and digits stay, a space becomes '+', every other byte "%XX".
    // Nonzero when the result is not empty.
    static int UrlEncode(const char* text, CStringA& out);
    // The reverse; 0 on a bad escape or a byte of 0x80 or above, else nonzero
    // when the result is not empty. An escape of 0 appends nothing.
    static int UrlDecode(const char* text, CStringA& out);
    // "%X", or "-%X" of the magnitude for a negative value.
    static void FormatHex(int value, CStringA& out);

    // "https://<address>?a=<command>" (or http) for the account's service
    // records; 1, -150 without product codes, -200 when an encoding is empty.
    static int MakeAccountInfoUrl(CStringA& url, const char* address, const char* account, const char* password,
                                  const CDWordArray& productCodes, BOOL fullCommand, BOOL secure);
    // "https://<address>?read=<command>" (or http) telling which messages were
    // read; 1, 0 without ids, -200 when an encoding is empty.
    static int MakeReadMessagesUrl(CStringA& url, const char* address, const char* account, const char* password,
                                   const CDWordArray& messageIds, BOOL secure);
    static int MakeReadMessagesUrlFromInfos(CStringA& url, const char* address, const char* account,
                                            const char* password, const CAccountInfoArray& messages, BOOL secure);

    // Parses an answer. Service records go to `records` and messages to
    // `messages` (both emptied first); the server time becomes the process's
    // server date. 0 on success; -150 no lines, -151 the first line does not
    // start with a digit, -102 a malformed header, -100 / -101 a non-zero
    // status (stored in *status; -1 there for a header with nothing after its
    // status). Malformed record and message lines are dropped. *extra gets
    // the answer's extra value (0 unless extended). Either output may be
    // null.
    static int ParseAccountInfoReply(const CStringAArray& lines, CAccountInfoArray& records,
                                     CAccountInfoArray& messages, BOOL extended, int* status, int* extra = nullptr);
};

// Field readers of the parser. Each takes the position in a zero-terminated
// line and returns the position after the field (its separator skipped when
// it follows), or null when the line has ended there.
const char* ParseDecimalField(const char* p, char separator, int& value);
const char* ParseHexField(const char* p, char separator, DWORD& value);
// Copies up to the separator, a line break or the end (a double-byte
// character of the code page counts as one); null when p is already at the
// end.
const char* ReadTextField(const char* p, char separator, CStringA& out);
// The first 14 characters as year (4 digits), month, day, hour, minute,
// second (2 digits each); false on a non-digit or a shorter text.
bool ParseDateTime14(const char* text, int out[6]);

// The login text masking of the game login request: a seed k from the low
// byte of the tick count, then each byte of the `length` bytes (the
// terminating zero included) XOR k, k growing by 31; the seed and the masked
// bytes are turned into printable text by the maker's encoding library.
// 1, or 0 when the encoder is missing or fails.
int MaskAndEncodeLoginText(const char* text, int length, CStringA& out);
