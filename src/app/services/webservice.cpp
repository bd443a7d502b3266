/*
 * Builds the addresses of the web service's commands, reads its line-based text answers into
 * records and messages, and masks login text. The field readers take a position and return the one
 * after the field, or null, which lets the record and part parsers chain them and give up at the
 * first mismatch. ParseAccountInfoReply reads the header, then service records up to an empty
 * line, then message parts, which it joins and decodes. It also stores the server's date in the
 * shared data context.
 */
#include "app/services/webservice.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/services/services_maker.h"
#include "common/utf8.h"
#include "data/datacontext.h"
#include "common/textconv.h"
#include "win32/codepage.h"
#include "win32/timeapi.h"

namespace {

bool IsAsciiAlnum(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    // The terminator is no hex digit either, so loops over digits stop at the end of the text.
    return -1;
}

// The codes joined by "," as FormatHex texts.
CStringA JoinHex(const CDWordArray& values)
{
    CStringA joined;
    for (INT_PTR i = 0; i < values.GetSize(); ++i) {
        CStringA one;
        // Codes pass through as signed values: 10 and 255 give "A,FF", while 0xFFFFFFFF gives
        // "-1".
        CHttpSorvantaCommand::FormatHex(static_cast<int>(values[i]), one);
        if (i) joined += ',';
        joined += one;
    }
    return joined;
}

// The value, negated when a '-' came before it (as a 32-bit value: 0x80000000
// stays itself).
int Signed(DWORD value, bool negative) { return static_cast<int>(negative ? 0u - value : value); }

// Reads "-" if present.
const char* OptionalMinus(const char* p, bool& negative)
{
    negative = *p == '-';
    return negative ? p + 1 : p;
}

// The upper-case notation of the extended fields: '0' to 'F', where the
// characters between '9' and 'A' count as 10 to 16.
const char* ParseUpperHex(const char* p, DWORD& value)
{
    value = 0;
    // A lower-case letter ends the number. Without a digit the value is 0 and p does not move, so
    // callers test for the comma themselves.
    while (*p >= '0' && *p <= 'F') {
        const DWORD digit = *p >= 'A' ? DWORD(*p - 'A' + 10) : DWORD(*p - '0');
        value = value * 16 + digit;
        ++p;
    }
    return p;
}

// Exactly `count` empty fields: `count` commas and then no further comma.
const char* EmptyFields(const char* p, int count)
{
    for (int i = 0; i < count; ++i)
        if (p[i] != ',') return nullptr;
    return p[count] == ',' ? nullptr : p + count;
}

// One piece of a message: pieces with the same id belong together, index counts from 0 up to count
// - 1, and text is still URL-encoded.
struct Part {
    int id = 0;
    int count = 0;
    int index = 0;
    CStringA text;
};

// One service record line; false when it does not match.
bool ParseRecord(const char* p, BOOL extended, CAccountInfo& rec, int& extra)
{
    bool negative = false;
    DWORD value = 0;
    p = OptionalMinus(p, negative);
    // A null result also means that the line ended right after this field, so a record cut short
    // here is refused.
    if (!(p = ParseHexField(p, ',', value))) return false;
    rec.m_nId = Signed(value, negative);
    if (!(p = ParseHexField(p, ',', value))) return false;
    rec.m_nValueB = static_cast<int>(value);
    if (!(p = EmptyFields(p, 3))) return false;
    if (!(p = ParseHexField(p, ',', value))) return false;
    rec.m_nCount = static_cast<int>(value);
    if (!(p = ParseHexField(p, ',', value))) return false;
    rec.m_nFlag = value != 0 ? 1 : 0;
    CStringA date;
    if (!(p = ReadTextField(p, ',', date))) return false;
    int dt[6];
    if (!ParseDateTime14(date.GetString(), dt)) return false;
    rec.SetDate(dt[0], dt[1], dt[2], dt[3], dt[4], dt[5]);
    if (!(p = EmptyFields(p, 6))) return false;
    CStringA text;
    if (!(p = ReadTextField(p, ',', text))) return false;
    // A failed decode can leave partial text behind, so it is cleared; the record itself is still
    // accepted.
    if (!CHttpSorvantaCommand::UrlDecode(text.GetString(), rec.m_strText)) rec.m_strText.Empty();
    // Kept when the line ends after the text field.
    rec.m_nValueE = 0x40000000;
    const char* after = p;
    if (*p) {
        // The number may be the last thing on the line: after is then null, but value is already
        // set, which is enough for a plain record.
        after = ParseHexField(p, ',', value);
        rec.m_nValueE = static_cast<int>(value);
    }
    if (!extended) return true;

    if (!after || *after == 0) return false;
    p = OptionalMinus(after, negative);  // the sign is skipped and not applied
    DWORD h = 0;
    p = ParseUpperHex(p, h);
    if (*p != ',') return false;
    // p stands on the comma that ends the number, so the empty field is looked for behind it:
    // "4D2,,1A,7,x" passes all the checks from here on.
    if (!(p = EmptyFields(p + 1, 1))) return false;
    DWORD f = 0;
    p = ParseUpperHex(p, f);
    if (*p != ',') return false;
    CStringA number;
    if (!(p = ReadTextField(p + 1, ',', number))) return false;
    if (*p == 0) return false;  // at least one more character
    // One number carries two values as its hundreds and its remainder: "4D2" is 1234 and gives 12
    // and 34. The caller gets it whole through extra.
    rec.SetValues(static_cast<int>(h / 100), static_cast<int>(h % 100));
    rec.m_nValueF = static_cast<int>(f);
    rec.m_nNumber = std::atoi(number.GetString());
    extra = static_cast<int>(h);
    return true;
}

bool ParsePart(const char* p, Part& part)
{
    bool negative = false;
    DWORD value = 0;
    p = OptionalMinus(p, negative);
    if (!(p = ParseHexField(p, ',', value))) return false;
    part.id = Signed(value, negative);
    if (!(p = ParseHexField(p, ',', value))) return false;
    part.count = static_cast<int>(value);
    if (!(p = ParseHexField(p, ',', value))) return false;
    part.index = static_cast<int>(value);
    const char* end = std::strchr(p, ',');
    // The text runs to the next comma or the end of the line, and anything after that comma is
    // ignored.
    part.text.SetString(p, end ? static_cast<int>(end - p) : static_cast<int>(std::strlen(p)));
    return true;
}

}  // namespace

// ---- field readers -----------------------------------------------------------------

const char* ParseDecimalField(const char* p, char separator, int& value)
{
    // The value is set even when null is returned, which only says that nothing follows: with a
    // space as separator, "21 x" gives 21 and the position of x, while "21" gives 21 and null.
    value = 0;
    if (!p) return nullptr;
    // Overlong numbers wrap as 32-bit values.
    std::uint32_t v = 0;
    while (IsDigit(*p)) v = v * 10 + std::uint32_t(*p++ - '0');
    value = static_cast<int>(v);
    if (*p == separator && *p) ++p;
    return *p ? p : nullptr;
}

const char* ParseHexField(const char* p, char separator, DWORD& value)
{
    value = 0;
    if (!p) return nullptr;
    // Beyond eight digits the high ones are shifted out: "123456789" gives 0x23456789.
    for (int digit; (digit = HexValue(*p)) >= 0; ++p) value = value * 16 + DWORD(digit);
    if (*p == separator && *p) ++p;
    return *p ? p : nullptr;
}

const char* ReadTextField(const char* p, char separator, CStringA& out)
{
    out.Empty();
    // Null means that there was no text to start with. A field that ends the line returns the
    // position of the terminator instead, unlike in the number readers.
    if (!p || *p == 0) return nullptr;
    const UINT codePage = GetACP();
    const char* start = p;
    while (*p && *p != separator && *p != '\n' && *p != '\r') {
        // A double-byte character is stepped over whole, so a second byte equal to the separator
        // does not end the field. Testing p[1] keeps a lone lead byte from carrying p past the
        // terminator.
        if (IsDBCSLeadByteEx(codePage, static_cast<BYTE>(*p)) && p[1])
            p += 2;
        else
            ++p;
    }
    out.SetString(start, static_cast<int>(p - start));
    if (*p == separator) ++p;
    return p;
}

bool ParseDateTime14(const char* text, int out[6])
{
    if (!text) return false;
    for (int i = 0; i < 14; ++i)
        if (!IsDigit(text[i])) return false;  // a shorter text stops at its terminator
    // Reads n digits from a fixed position: "20240131235959" becomes 2024, 1, 31, 23, 59, 59. Only
    // digits are checked, not the ranges of month, day or time.
    auto num = [&](int at, int n) {
        int v = 0;
        for (int i = 0; i < n; ++i) v = v * 10 + (text[at + i] - '0');
        return v;
    };
    out[0] = num(0, 4);
    out[1] = num(4, 2);
    out[2] = num(6, 2);
    out[3] = num(8, 2);
    out[4] = num(10, 2);
    out[5] = num(12, 2);
    return true;
}

// ---- escaping ----------------------------------------------------------------------

int CHttpSorvantaCommand::UrlEncode(const char* text, CStringA& out)
{
    static const char kHex[] = "0123456789ABCDEF";
    out.Empty();
    if (!text) return 0;
    // Bytes are read as unsigned so that one from 0x80 up gives valid indexes into kHex: 0xE4
    // becomes "%E4". "a b&" becomes "a+b%26".
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (IsAsciiAlnum(*p)) {
            out += static_cast<char>(*p);
        } else if (*p == ' ') {
            out += '+';
        } else {
            out += '%';
            out += kHex[*p >> 4];
            out += kHex[*p & 15];
        }
    }
    return out.IsEmpty() ? 0 : 1;
}

int CHttpSorvantaCommand::UrlDecode(const char* text, CStringA& out)
{
    out.Empty();
    if (!text) return 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (*p == '+') {
            out += ' ';
        } else if (*p == '%') {
            const int hi = HexValue(static_cast<char>(p[1]));
            // The second digit is read only after a valid first one, so a text ending in "%" is
            // not read past its terminator.
            const int lo = hi < 0 ? -1 : HexValue(static_cast<char>(p[2]));
            if (hi < 0 || lo < 0) return 0;
            // "%00" is dropped, since a zero byte inside the result would cut it short for code
            // that reads it as a C string.
            if (hi || lo) out += static_cast<char>(hi * 16 + lo);
            p += 2;
        } else if (*p >= 0x80) {
            // Bytes outside ASCII must arrive escaped; a raw one fails the whole text.
            return 0;
        } else {
            out += static_cast<char>(*p);
        }
    }
    return out.IsEmpty() ? 0 : 1;
}

void CHttpSorvantaCommand::FormatHex(int value, CStringA& out)
{
    if (value < 0)
        out.Format("-%X", 0u - static_cast<unsigned>(value));
    else
        out.Format("%X", static_cast<unsigned>(value));
}

// ---- request addresses ---------------------------------------------------------------

int CHttpSorvantaCommand::MakeAccountInfoUrl(CStringA& url, const char* address, const char* account,
                                             const char* password, const CDWordArray& productCodes, BOOL fullCommand,
                                             BOOL secure)
{
    if (productCodes.IsEmpty()) return URL_NO_CODES;
    CStringA c, p, t, command, encoded;
    if (!UrlEncode(account, c) || !UrlEncode(password, p)) return URL_EMPTY_TEXT;
    if (!UrlEncode(JoinHex(productCodes).GetString(), t)) return URL_EMPTY_TEXT;
    if (fullCommand)
        command.Format("Ofp C%s P%s T%s R1567efhjkl", c.GetString(), p.GetString(), t.GetString());
    else
        command.Format("Of C%s P%s T%s R1567ef", c.GetString(), p.GetString(), t.GetString());
    // The values are now encoded twice and the command's own spaces once. A space in the account
    // becomes "+" and then "%2B", so one decoding gives back a command that still splits at its
    // real spaces.
    if (!UrlEncode(command.GetString(), encoded)) return URL_EMPTY_TEXT;
    url.Format(secure ? "https://%s?a=%s" : "http://%s?a=%s", address ? address : "", encoded.GetString());
    return 1;
}

int CHttpSorvantaCommand::MakeReadMessagesUrl(CStringA& url, const char* address, const char* account,
                                              const char* password, const CDWordArray& messageIds, BOOL secure)
{
    if (messageIds.IsEmpty()) return 0;
    CStringA c, p, m, command, encoded;
    if (!UrlEncode(account, c) || !UrlEncode(password, p)) return URL_EMPTY_TEXT;
    if (!UrlEncode(JoinHex(messageIds).GetString(), m)) return URL_EMPTY_TEXT;
    command.Format("C%s P%s M%s", c.GetString(), p.GetString(), m.GetString());
    if (!UrlEncode(command.GetString(), encoded)) return URL_EMPTY_TEXT;
    url.Format(secure ? "https://%s?read=%s" : "http://%s?read=%s", address ? address : "", encoded.GetString());
    return 1;
}

int CHttpSorvantaCommand::MakeReadMessagesUrlFromInfos(CStringA& url, const char* address, const char* account,
                                                       const char* password, const CAccountInfoArray& messages,
                                                       BOOL secure)
{
    if (messages.IsEmpty()) return 0;
    CDWordArray ids;
    // The cast is undone when the ids are formatted, so a negative id such as -5 is sent as "-5".
    for (INT_PTR i = 0; i < messages.GetSize(); ++i) ids.Add(static_cast<DWORD>(messages[i].m_nId));
    return MakeReadMessagesUrl(url, address, account, password, ids, secure);
}

// ---- the answer --------------------------------------------------------------------------

int CHttpSorvantaCommand::ParseAccountInfoReply(const CStringAArray& lines, CAccountInfoArray& records,
                                                CAccountInfoArray& messages, BOOL extended, int* status, int* extra)
{
    records.RemoveAll();
    messages.RemoveAll();
    if (extra) *extra = 0;
    // This return and the next leave *status untouched, because no code has been read yet.
    if (lines.IsEmpty()) return PARSE_NO_LINES;
    const char* p = lines[0].GetString();
    if (!IsDigit(*p)) return PARSE_NOT_A_REPLY;

    // Header.
    int code = 0;
    // Something must follow the code: "21 x" ends as PARSE_STATUS_21, but "21" alone is a bad
    // header with status -1.
    p = ParseDecimalField(p, ' ', code);
    if (!p) {
        if (status) *status = -1;
        return PARSE_BAD_HEADER;
    }
    if (code != 0) {
        if (status) *status = code;
        return code == 21 ? PARSE_STATUS_21 : PARSE_STATUS;
    }
    if (status) *status = 0;
    DWORD value = 0;
    p = ParseHexField(p, ' ', value);
    if (!p || value == 0) return PARSE_BAD_HEADER;
    char digits[32] = {};
    int n = 0;
    while (IsDigit(*p) && n < 31) digits[n++] = *p++;
    int when[6];
    if (!ParseDateTime14(digits, when)) return PARSE_BAD_HEADER;
    while (IsDigit(*p)) ++p;
    // An offset after the digits is skipped and not applied, so "20240131235959+0100" is stored
    // with the hour 23 as sent.
    if (*p == '+' || *p == '-')
        while (*p && *p != ' ') ++p;
    if (*p == ' ') ++p;
    // The date is set before the rest of the header is checked, so it stays changed even if a bad
    // header is reported below.
    CDataContext::Current().SetServerDate({when[0], when[1], when[2], when[3], when[4], when[5]});
    bool negative = false;
    // This field and the next are read only to move past them. The first must be followed by more;
    // the second may end the line and leave p null.
    p = OptionalMinus(p, negative);
    p = ParseHexField(p, ' ', value);
    if (!p) return PARSE_BAD_HEADER;
    p = OptionalMinus(p, negative);
    p = ParseHexField(p, ' ', value);
    int answerExtra = 0;
    // OptionalMinus reads through p, so the null left by a header ending early must be kept out.
    if (extended && p) {
        p = OptionalMinus(p, negative);
        ParseHexField(p, ' ', value);
        answerExtra = Signed(value, negative);
    }

    // Service records up to the first empty line.
    INT_PTR line = 1;
    for (; line < lines.GetSize() && !lines[line].IsEmpty(); ++line) {
        CAccountInfo rec(0);
        // The parser works on a copy, so a refused line does not alter answerExtra. In extended
        // answers the last accepted record decides it.
        int recordExtra = answerExtra;
        if (!ParseRecord(lines[line].GetString(), extended, rec, recordExtra)) continue;
        answerExtra = recordExtra;
        records.Add(rec);
    }

    // Message parts after it.
    std::vector<Part> parts;
    std::vector<CAccountMsgInfo> ids;
    // Steps over the empty line first. If there was none, line is already past the end and the
    // loop does not run.
    for (++line; line < lines.GetSize(); ++line) {
        Part part;
        if (!ParsePart(lines[line].GetString(), part)) continue;
        bool known = false;
        for (const CAccountMsgInfo& id : ids) known = known || id.m_nId == part.id;
        // Each id is kept once, in order of first appearance and with the part count its first
        // part gave; parts stating another count are not matched later.
        if (!known) ids.push_back(CAccountMsgInfo{part.id, part.count});
        parts.push_back(part);
    }
    for (const CAccountMsgInfo& id : ids) {
        CStringA joined;
        bool complete = id.m_nPartCount > 0;
        // Parts may come in any order: index 1 "lo" and index 0 "Hel" of a two-part message give
        // "Hello". For a repeated index the first part is used, and one missing index drops the
        // message.
        for (int index = 0; complete && index < id.m_nPartCount; ++index) {
            const Part* found = nullptr;
            for (const Part& part : parts)
                if (part.id == id.m_nId && part.count == id.m_nPartCount && part.index == index) {
                    found = &part;
                    break;
                }
            if (found)
                joined += found->text;
            else
                complete = false;
        }
        if (!complete) continue;
        CStringA decoded;
        // Decoding waits until the parts are joined, because an escape may be split between them:
        // "%4" and "1" make "A" only together.
        if (!UrlDecode(joined.GetString(), decoded)) continue;
        CString wide;
        DecodeUtf8(decoded.GetString(), wide, decoded.GetLength());
        CAccountInfo msg(1);
        msg.m_nId = id.m_nId;
        // The record keeps its text in the ANSI code page, as every narrow
        // text of the client.
        WideToAnsi(wide.GetString(), wide.GetLength(), msg.m_strText);
        // The wide text is kept as well, since the ANSI code page may not hold all its characters.
        msg.m_strWideText = wide;
        messages.Add(msg);
    }
    if (extra) *extra = answerExtra;
    return 0;
}

// ---- login text masking ----------------------------------------------------------------

int MaskAndEncodeLoginText(const char* text, int length, CStringA& out)
{
    out.Empty();
    if (!text || length < 0) return 0;
    const SMakerLibrary& maker = GetMakerLibrary();
    if (!maker.encode || !maker.encodedSize) return 0;
    std::vector<BYTE> masked(static_cast<std::size_t>(length) + 1);
    BYTE k = static_cast<BYTE>(GetTickCount() & 0xFF);
    // The starting mask goes first and unmasked, so that the reader can undo the rest. The mask
    // grows by 31 per byte and wraps at 256: from 240 the first character is masked with 240 and
    // the second with 15.
    masked[0] = k;
    for (int i = 0; i < length; ++i) {
        masked[std::size_t(i) + 1] = static_cast<BYTE>(text[i] ^ k);
        k = static_cast<BYTE>(k + 31);
    }
    const int size = maker.encodedSize(static_cast<int>(masked.size()));
    if (size <= 0) return 0;
    // The additional zero byte ends the text, which is copied into out as a C string.
    std::vector<char> encoded(static_cast<std::size_t>(size) + 1, 0);
    if (maker.encode(masked.data(), static_cast<int>(masked.size()), encoded.data(), size) <= 0) return 0;
    out = encoded.data();
    return 1;
}
