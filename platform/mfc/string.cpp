// Text conversion, white space and the formatter behind CString::Format.

#include "mfc/string.h"

#include "mfc/resource.h"
#include "win32/codepage.h"
#include "win32/module.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace mfc_detail {

// ---- conversion ------------------------------------------------------------

std::u16string AnsiToWide(const char* s, std::size_t n)
{
    // Null or empty input gives an empty string. The API counts in int, so longer input is cut at
    // INT32_MAX bytes.
    std::u16string out;
    if (!s || n == 0) return out;
    if (n > static_cast<std::size_t>(INT32_MAX)) n = INT32_MAX;
    int len = static_cast<int>(n);
    // No code page of the platform makes more UTF-16 units than bytes: one
    // conversion into that room, instead of one to measure and one to fill.
    out.resize(n);
    // The explicit length means the input needs no terminator, and a zero byte inside it is
    // converted like any other.
    int got = MultiByteToWideChar(CP_ACP, 0, s, len, out.data(), len);
    // A result of 0 means failure. The second attempt asks for the exact size first, and gives up
    // with an empty string if that fails too.
    if (got <= 0) {
        int need = MultiByteToWideChar(CP_ACP, 0, s, len, nullptr, 0);
        if (need <= 0) return std::u16string();
        out.resize(static_cast<std::size_t>(need));
        got = MultiByteToWideChar(CP_ACP, 0, s, len, out.data(), need);
    }
    // Drops the unused room: a double-byte character fills two bytes of input but may make only
    // one unit.
    out.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return out;
}

// The reverse of AnsiToWide, with the same treatment of null, empty and very long input.
std::string WideToAnsi(const char16_t* s, std::size_t n)
{
    std::string out;
    if (!s || n == 0) return out;
    if (n > static_cast<std::size_t>(INT32_MAX)) n = INT32_MAX;
    int len = static_cast<int>(n);
    // A UTF-16 unit takes at most 3 bytes in any code page of the platform
    // (its replacement character included): one conversion into that room.
    int got = 0;
    // The room of n * 3 bytes must itself fit an int. For longer text got stays 0, which leads
    // straight to the measuring path below.
    if (n <= static_cast<std::size_t>(INT32_MAX / 3)) {
        out.resize(n * 3);
        got = WideCharToMultiByte(CP_ACP, 0, s, len, out.data(), len * 3, nullptr, nullptr);
    }
    if (got <= 0) {
        int need = WideCharToMultiByte(CP_ACP, 0, s, len, nullptr, 0, nullptr, nullptr);
        if (need <= 0) return std::string();
        out.resize(static_cast<std::size_t>(need));
        got = WideCharToMultiByte(CP_ACP, 0, s, len, out.data(), need, nullptr, nullptr);
    }
    out.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return out;
}

bool LoadResourceString(UINT nID, std::u16string& out)
{
    WCHAR* text = nullptr;
    // With a buffer size of 0, LoadStringW stores a pointer to the resource's own text in the
    // variable passed as the buffer and returns its length. That text need not end in a
    // terminator, so it is copied by length.
    int len = LoadStringW(AfxGetResourceHandle(), nID, reinterpret_cast<LPWSTR>(&text), 0);
    // An empty entry counts as absent, and out keeps its old value in both cases.
    if (len <= 0 || !text) return false;
    out.assign(text, static_cast<std::size_t>(len));
    return true;
}

// ---- white space -----------------------------------------------------------

// No code page of the platform has lead bytes below 0x81.
bool IsLeadByte(char c) { return static_cast<BYTE>(c) >= 0x81 && IsDBCSLeadByte(static_cast<BYTE>(c)) != FALSE; }

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The ASCII part matches the 8-bit overload; the rest are the Unicode spaces and separators, such
// as the no-break space 0xA0 and the ideographic space 0x3000.
bool IsSpace(char16_t c)
{
    if (c == u' ' || (c >= u'\t' && c <= u'\r')) return true;
    if (c < 0x80) return false;
    return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

// ---- formatter -------------------------------------------------------------

namespace {

// One parsed conversion. Format fills it from the text between '%' and the conversion letter, and
// the Put functions read it.
struct Spec {
    bool left = false, plus = false, space = false, zero = false, alt = false;
    int width = 0;
    // -1 means none was given, which differs from 0: "%f" writes six decimals, "%.0f" writes none.
    int precision = -1;
    int bits = 32;      // integer size
    int charWidth = 0;  // -1 forced 8-bit, +1 forced wide, 0 by conversion letter
};

// Hands out the captured arguments in order. Each '*' and each conversion that needs a value takes
// one, so the order of calls must follow the format text.
class ArgReader {
public:
    ArgReader(const FormatArg* args, std::size_t count) : args_(args), count_(count) {}

    // Past the end it returns null without advancing, so missing arguments stay missing for the
    // rest of the format.
    const FormatArg* Next() { return next_ < count_ ? &args_[next_++] : nullptr; }

    // Reads the next argument as an integer whatever its captured type: a finite double loses its
    // fraction, a pointer or string gives its address, and a missing argument gives 0. The caller
    // narrows the value to the size the format asked for.
    long long Int()
    {
        const FormatArg* a = Next();
        if (!a) return 0;
        switch (a->kind) {
        case FormatArg::Int: return a->i;
        case FormatArg::UInt: return static_cast<long long>(a->u);
        case FormatArg::Double: return std::isfinite(a->d) ? static_cast<long long>(a->d) : 0;
        default: return static_cast<long long>(reinterpret_cast<std::uintptr_t>(a->p));
        }
    }
    // Integers are converted, so "%f" with the integer 3 prints 3.000000. Pointers, strings and
    // missing arguments give 0.
    double Double()
    {
        const FormatArg* a = Next();
        if (!a) return 0.0;
        switch (a->kind) {
        case FormatArg::Double: return a->d;
        case FormatArg::Int: return static_cast<double>(a->i);
        case FormatArg::UInt: return static_cast<double>(a->u);
        default: return 0.0;
        }
    }

private:
    const FormatArg* args_;
    std::size_t count_;
    std::size_t next_ = 0;
};

// Widens unit by unit without a code page, which suits the ASCII text made here. The cast through
// unsigned char prevents sign extension.
template <class Ch>
void AppendAscii(std::basic_string<Ch>& out, const char* s, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) out.push_back(static_cast<Ch>(static_cast<unsigned char>(s[i])));
}

// A zero or negative count adds nothing, so callers can pass width minus length unchecked.
template <class Ch>
void Pad(std::basic_string<Ch>& out, int count, Ch c)
{
    if (count > 0) out.append(static_cast<std::size_t>(count), c);
}

// Puts text into a field of the conversion's width. Zero padding of text is what
// the original run-time does with a '0' flag.
template <class Ch>
void PutField(std::basic_string<Ch>& out, const Ch* text, std::size_t n, const Spec& sp)
{
    // The width is a minimum counted in units of the output string; longer text is never cut here.
    int pad = sp.width - static_cast<int>(n);
    if (!sp.left) Pad(out, pad, static_cast<Ch>(sp.zero ? '0' : ' '));
    out.append(text, n);
    if (sp.left) Pad(out, pad, static_cast<Ch>(' '));
}

// Writes a string argument, converting it when its character type differs from the output's. The
// precision is applied to the source units and again to the converted text.
template <class Ch>
void PutText(std::basic_string<Ch>& out, const FormatArg* a, bool wantWide, const Spec& sp)
{
    std::basic_string<Ch> text;
    const char16_t* ws = nullptr;
    const char* ns = nullptr;
    if (a && a->kind == FormatArg::WStr)
        ws = a->ws;
    else if (a && a->kind == FormatArg::NStr)
        ns = a->ns;
    (void)wantWide;  // the captured type decides how the text is read
    // A null string, a missing argument or one that is not a string prints as "(null)", still
    // subject to the precision: "%.3s" gives "(nu".
    if (!ws && !ns) {
        AppendAscii(text, "(null)", 6);
    } else if (ws) {
        std::size_t n = 0;
        // With a precision the scan stops after that many units, so the source may lack a
        // terminator if it is at least that long.
        if (sp.precision >= 0) {
            while (n < static_cast<std::size_t>(sp.precision) && ws[n]) ++n;
        } else
            n = std::char_traits<char16_t>::length(ws);
        if constexpr (std::is_same_v<Ch, char16_t>)
            text.assign(ws, n);
        else
            text = WideToAnsi(ws, n);
    } else {
        std::size_t n = 0;
        if (sp.precision >= 0) {
            while (n < static_cast<std::size_t>(sp.precision) && ns[n]) ++n;
        } else
            n = std::strlen(ns);
        if constexpr (std::is_same_v<Ch, char>)
            text.assign(ns, n);
        else
            text = AnsiToWide(ns, n);
    }
    // Conversion can lengthen the text: with "%.2s" in an 8-bit format, two wide characters of two
    // bytes each become four bytes, which are cut back to two.
    if (sp.precision >= 0 && text.size() > static_cast<std::size_t>(sp.precision))
        text.resize(static_cast<std::size_t>(sp.precision));
    PutField(out, text.data(), text.size(), sp);
}

template <class Ch>
void PutChar(std::basic_string<Ch>& out, const FormatArg* a, bool wide, const Spec& sp)
{
    long long v = 0;
    // Any other argument, or none, leaves 0, so a zero character is written rather than nothing.
    if (a && (a->kind == FormatArg::Int || a->kind == FormatArg::UInt)) v = a->i;
    std::basic_string<Ch> text;
    // The flag decides how the value is read: as one UTF-16 unit or as one byte in the ANSI code
    // page. It is then converted if the output uses the other type.
    if (wide) {
        char16_t c = static_cast<char16_t>(v);
        if constexpr (std::is_same_v<Ch, char16_t>)
            text.assign(1, c);
        else
            text = WideToAnsi(&c, 1);
    } else {
        char c = static_cast<char>(v);
        if constexpr (std::is_same_v<Ch, char>)
            text.assign(1, c);
        else
            text = AnsiToWide(&c, 1);
    }
    PutField(out, text.data(), text.size(), sp);
}

// Rebuilds the start of a format for snprintf. The width is left out because the callers pad the
// result themselves.
std::string Flags(const Spec& sp)
{
    std::string f = "%";
    if (sp.left) f += '-';
    if (sp.plus) f += '+';
    if (sp.space) f += ' ';
    if (sp.zero) f += '0';
    if (sp.alt) f += '#';
    return f;
}

// Narrows the value to the size in the format, lets snprintf make the digits as a 64-bit number,
// then pads here so that both character types share one path.
template <class Ch>
void PutInteger(std::basic_string<Ch>& out, long long raw, char conv, const Spec& sp)
{
    bool isSigned = conv == 'd' || conv == 'i';
    // The '*' is always given the width 0, so snprintf adds no padding of its own.
    std::string f = Flags(sp) + "*";
    if (sp.precision >= 0) f += ".*";
    f += "ll";
    f += conv;
    long long sv = raw;
    unsigned long long uv = static_cast<unsigned long long>(raw);
    // The value arrives as 64 bits and must be cut to its declared size: 70000 with "%hd" becomes
    // 70000 - 65536 = 4464, and -1 with "%u" becomes 4294967295.
    if (isSigned) {
        switch (sp.bits) {
        // The value's low byte as a signed byte, as "%hhd" reads it.
        case 8: sv = static_cast<std::int8_t>(raw); break;  // NOLINT(bugprone-signed-char-misuse)
        case 16: sv = static_cast<std::int16_t>(raw); break;
        case 32: sv = static_cast<std::int32_t>(raw); break;
        default: break;
        }
    } else if (sp.bits < 64) {
        // A 64-bit size is kept out of this branch because shifting by 64 is undefined.
        uv &= (1ull << sp.bits) - 1;
    }
    // The width is applied below; the precision may make the digits long.
    auto print = [&](char* buf, std::size_t size) {
        if (isSigned)
            return sp.precision >= 0 ? std::snprintf(buf, size, f.c_str(), 0, sp.precision, sv)
                                     : std::snprintf(buf, size, f.c_str(), 0, sv);
        return sp.precision >= 0 ? std::snprintf(buf, size, f.c_str(), 0, sp.precision, uv)
                                 : std::snprintf(buf, size, f.c_str(), 0, uv);
    };
    // The first call only measures. The buffer gets one more byte for the terminator, which is
    // removed after the second call.
    int n = print(nullptr, 0);
    if (n < 0) return;
    std::string digits(static_cast<std::size_t>(n) + 1, '\0');
    print(digits.data(), digits.size());
    digits.resize(static_cast<std::size_t>(n));
    std::basic_string<Ch> text;
    AppendAscii(text, digits.data(), digits.size());
    Spec field = sp;
    // As in printf, '-' or an explicit precision switches zero padding off.
    bool zeroPad = sp.zero && !sp.left && sp.precision < 0;
    int pad = sp.width - static_cast<int>(text.size());
    if (zeroPad && pad > 0) {
        std::size_t at = 0;
        // Zeros go after the sign and the hex prefix: "%+06d" with 42 makes "+42" and then
        // "+00042"; "%#08x" with 255 makes "0xff" and then "0x0000ff". The value 0 has no prefix,
        // hence the check of the text itself.
        if (at < text.size() && (text[at] == '-' || text[at] == '+' || text[at] == ' ')) ++at;
        if (sp.alt && (conv == 'x' || conv == 'X') && text.size() >= at + 2 && text[at] == '0' &&
            (text[at + 1] == 'x' || text[at + 1] == 'X'))
            at += 2;
        text.insert(at, static_cast<std::size_t>(pad), static_cast<Ch>('0'));
        out += text;
        return;
    }
    // PutField would otherwise pad with zeros in cases ruled out above: "%06.2d" with 5 must give
    // four spaces and "05".
    field.zero = false;
    PutField(out, text.data(), text.size(), field);
}

// Floating-point text as the original run-time made it: the value is taken
// to 17 significant digits, rounded half away from zero at the requested
// digit (so 2.25 with one decimal is "2.3"), digits past the 17th are zeros
// and exponents have at least three digits.
struct Decimal {
    std::string digits;  // significant digits, empty for zero
    int exp10 = 0;       // the first digit's power of ten
};

// Splits the magnitude into 17 digits and an exponent. The sign is dropped here and put back by
// PutFloat.
Decimal ToDecimal(double v)
{
    Decimal d;
    if (v == 0.0) return d;
    char buf[64];
    // One digit before the point and 16 after: 2.25 becomes the digits "22500000000000000" with
    // exp10 0.
    std::snprintf(buf, sizeof buf, "%.16e", std::fabs(v));
    // "d.dddddddddddddddde+XX"
    d.digits.push_back(buf[0]);
    const char* p = buf + 2;
    while (*p >= '0' && *p <= '9') d.digits.push_back(*p++);
    // p stands on the 'e'; atoi reads the signed exponent after it.
    d.exp10 = std::atoi(p + 1);
    return d;
}

// Keeps `keep` significant digits, rounding half up on the digit string.
void RoundDecimal(Decimal& d, int keep)
{
    if (d.digits.empty()) return;
    // The cut lies at or before the first digit. With "%.0f", 0.7 has keep 0 and rounds up to 1,
    // while 0.02 has keep -1 and becomes zero.
    if (keep <= 0) {
        if (keep == 0 && d.digits[0] >= '5') {
            d.digits = "1";
            d.exp10 += 1;
        } else {
            d.digits.clear();
            d.exp10 = 0;
        }
        return;
    }
    // Nothing to drop; the text functions supply zeros for digits beyond the end.
    if (static_cast<std::size_t>(keep) >= d.digits.size()) return;
    // The first dropped digit alone decides, so an exact half goes up: 2.25 kept to two digits
    // becomes "23".
    bool up = d.digits[static_cast<std::size_t>(keep)] >= '5';
    d.digits.resize(static_cast<std::size_t>(keep));
    if (!up) return;
    int i = keep - 1;
    for (; i >= 0; --i) {
        if (d.digits[static_cast<std::size_t>(i)] == '9') {
            d.digits[static_cast<std::size_t>(i)] = '0';
        } else {
            ++d.digits[static_cast<std::size_t>(i)];
            break;
        }
    }
    // The carry ran through all nines: 9.99 kept to two digits turns "99" into "00", then "10"
    // with exp10 raised to 1, which reads as 10. The digit count stays the same.
    if (i < 0) {
        d.digits.insert(d.digits.begin(), '1');
        d.digits.pop_back();
        d.exp10 += 1;
    }
}

// Returns the digit standing for 10 to the given power, or '0' outside the stored digits on either
// side.
char DigitAt(const Decimal& d, int power)
{
    int i = d.exp10 - power;
    return (i >= 0 && static_cast<std::size_t>(i) < d.digits.size()) ? d.digits[static_cast<std::size_t>(i)] : '0';
}

std::string FixedText(Decimal d, int precision, bool alt)
{
    // Digits kept are those before the point plus the decimals: 123.456 with one decimal has exp10
    // 2 and keeps 2 + 1 + 1 = 4.
    RoundDecimal(d, d.exp10 + 1 + precision);
    std::string out;
    // Tested after rounding, which can raise the exponent: 0.97 with one decimal becomes 1 with
    // exp10 0 and prints "1.0".
    if (d.digits.empty() || d.exp10 < 0)
        out = "0";
    else
        for (int pw = d.exp10; pw >= 0; --pw) out.push_back(DigitAt(d, pw));
    if (precision > 0 || alt) out.push_back('.');
    for (int j = 1; j <= precision; ++j) out.push_back(d.digits.empty() ? '0' : DigitAt(d, -j));
    return out;
}

std::string ExpText(Decimal d, int precision, bool alt, bool upper)
{
    // One digit stands before the point, so precision + 1 significant digits are kept.
    RoundDecimal(d, precision + 1);
    std::string out;
    out.push_back(d.digits.empty() ? '0' : d.digits[0]);
    if (precision > 0 || alt) out.push_back('.');
    for (int j = 1; j <= precision; ++j)
        out.push_back(static_cast<std::size_t>(j) < d.digits.size() ? d.digits[static_cast<std::size_t>(j)] : '0');
    char e[16];
    int x = d.digits.empty() ? 0 : d.exp10;
    std::snprintf(e, sizeof e, "%c%c%03d", upper ? 'E' : 'e', x < 0 ? '-' : '+', x < 0 ? -x : x);
    return out + e;
}

// Chooses between the two notations for %g, where the precision counts significant digits and not
// decimals.
std::string GeneralText(const Decimal& d, int precision, bool alt, bool upper)
{
    int p = precision < 0 ? 6 : (precision == 0 ? 1 : precision);
    // The choice depends on the exponent after rounding: 999999.5 with six digits rounds to
    // 1000000, so x is 6 and the result is "1e+006". The text is still made from the unrounded d,
    // which avoids rounding twice.
    Decimal r = d;
    RoundDecimal(r, p);
    int x = r.digits.empty() ? 0 : r.exp10;
    // p - 1 - x decimals leave p significant digits: 0.0001234 has x = -4 and gets nine decimals,
    // "0.000123400", before the zeros are stripped.
    std::string out = (x < -4 || x >= p) ? ExpText(d, p - 1, alt, upper) : FixedText(d, p - 1 - x, alt);
    // Without '#', trailing zeros go, and the point too if nothing is left after it. The search
    // stops at the exponent, whose own zeros must stay.
    if (!alt) {
        std::size_t dot = out.find('.');
        if (dot != std::string::npos) {
            std::size_t e = out.find_first_of("eE");
            std::size_t stop = e == std::string::npos ? out.size() : e;
            std::size_t last = stop;
            while (last > dot + 1 && out[last - 1] == '0') --last;
            if (last == dot + 1) last = dot;
            out.erase(last, stop - last);
        }
    }
    return out;
}

template <class Ch>
void PutFloat(std::basic_string<Ch>& out, double v, char conv, const Spec& sp)
{
    std::string s;
    // Floating-point conversions have a tighter limit than the parser: "%.500f" writes 400
    // decimals.
    int precision = sp.precision > 400 ? 400 : sp.precision;
    // Infinities and NaN have no digits for ToDecimal to read, and the hex forms need none of its
    // rounding, so snprintf writes them.
    if (!std::isfinite(v) || conv == 'a' || conv == 'A') {
        std::string f = Flags(sp);
        f.erase(std::remove(f.begin(), f.end(), '0'), f.end());
        if (precision >= 0) f += ".*";
        f += conv;
        int n = precision >= 0 ? std::snprintf(nullptr, 0, f.c_str(), precision, v)
                               : std::snprintf(nullptr, 0, f.c_str(), v);
        if (n < 0) return;
        s.assign(static_cast<std::size_t>(n) + 1, '\0');
        if (precision >= 0)
            std::snprintf(s.data(), s.size(), f.c_str(), precision, v);
        else
            std::snprintf(s.data(), s.size(), f.c_str(), v);
        s.resize(static_cast<std::size_t>(n));
    } else {
        Decimal d = ToDecimal(v);
        switch (conv) {
        case 'e':
        case 'E': s = ExpText(d, precision < 0 ? 6 : precision, sp.alt, conv == 'E'); break;
        case 'g':
        case 'G': s = GeneralText(d, precision, sp.alt, conv == 'G'); break;
        default: s = FixedText(d, precision < 0 ? 6 : precision, sp.alt); break;
        }
        // signbit also sees a negative zero, and a value that rounds to zero keeps its sign: -0.04
        // with "%.1f" prints "-0.0".
        if (std::signbit(v))
            s.insert(s.begin(), '-');
        else if (sp.plus)
            s.insert(s.begin(), '+');
        else if (sp.space)
            s.insert(s.begin(), ' ');
    }
    std::basic_string<Ch> text;
    AppendAscii(text, s.data(), s.size());
    int pad = sp.width - static_cast<int>(text.size());
    // Infinities and NaN are padded with spaces instead. For numbers the zeros follow the sign:
    // "%07.2f" with -1.5 gives "-001.50".
    if (sp.zero && !sp.left && pad > 0 && std::isfinite(v)) {
        std::size_t at = 0;
        if (at < text.size() && (text[at] == '-' || text[at] == '+' || text[at] == ' ')) ++at;
        // Skips the "0x" of a hex float.
        if ((conv == 'a' || conv == 'A') && text.size() >= at + 2) at += 2;
        text.insert(at, static_cast<std::size_t>(pad), static_cast<Ch>('0'));
        out += text;
        return;
    }
    Spec field = sp;
    field.zero = false;
    PutField(out, text.data(), text.size(), field);
}

template <class Ch>
void PutPointer(std::basic_string<Ch>& out, long long v, const Spec& sp)
{
    char buf[32];
    // Two hex digits per byte of a pointer, without a prefix. The precision and the sign and '#'
    // flags have no effect; only width and '-' are applied below.
    int n = std::snprintf(buf, sizeof buf, "%0*llX", static_cast<int>(sizeof(void*) * 2),
                          static_cast<unsigned long long>(v));
    std::basic_string<Ch> text;
    AppendAscii(text, buf, static_cast<std::size_t>(n));
    Spec field = sp;
    field.zero = false;
    PutField(out, text.data(), text.size(), field);
}

// Integer size for 'z', 't' and a bare 'I'; it follows the build, 64 on a 64-bit target.
constexpr int kPointerBits = static_cast<int>(sizeof(void*) * 8);

// Reads the format once from left to right and appends to out without clearing it. After each '%'
// come flags, width, precision, size prefix and letter, in that fixed order; the '*' arguments are
// therefore taken before the value itself.
template <class Ch>
void Format(std::basic_string<Ch>& out, const Ch* fmt, const FormatArg* args, std::size_t count)
{
    constexpr bool kWideFormat = std::is_same_v<Ch, char16_t>;
    ArgReader reader(args, count);
    const Ch* p = fmt;
    while (*p) {
        if (*p != '%') {
            const Ch* start = p;
            while (*p && *p != '%') ++p;
            out.append(start, static_cast<std::size_t>(p - start));
            continue;
        }
        ++p;
        Spec sp;
        // Flags may come in any order and may repeat.
        for (;; ++p) {
            if (*p == '-')
                sp.left = true;
            else if (*p == '+')
                sp.plus = true;
            else if (*p == ' ')
                sp.space = true;
            else if (*p == '0')
                sp.zero = true;
            else if (*p == '#')
                sp.alt = true;
            else
                break;
        }
        if (*p == '*') {
            // A negative '*' width means left alignment. The value is held as long long so that
            // negating the smallest 32-bit number cannot overflow.
            long long w = static_cast<std::int32_t>(reader.Int());
            if (w < 0) {
                sp.left = true;
                w = -w;
            }
            sp.width = static_cast<int>(std::min<long long>(w, 1 << 16));
            ++p;
        } else {
            while (*p >= '0' && *p <= '9') {
                // Capping after each digit keeps the product small, so a long run of digits cannot
                // overflow the int.
                sp.width = std::min(sp.width * 10 + (*p - '0'), 1 << 16);
                ++p;
            }
        }
        if (*p == '.') {
            ++p;
            // A '.' with no digits after it means precision 0; a negative '*' precision counts as
            // none given.
            sp.precision = 0;
            if (*p == '*') {
                long long pr = static_cast<std::int32_t>(reader.Int());
                sp.precision = pr < 0 ? -1 : static_cast<int>(std::min<long long>(pr, 1 << 16));
                ++p;
            } else {
                while (*p >= '0' && *p <= '9') {
                    sp.precision = std::min(sp.precision * 10 + (*p - '0'), 1 << 16);
                    ++p;
                }
            }
        }
        // Size prefixes.
        if (*p == 'h') {
            ++p;
            sp.bits = 16;
            sp.charWidth = -1;
            if (*p == 'h') {
                sp.bits = 8;
                ++p;
            }
        } else if (*p == 'l') {
            // A single 'l' leaves the integer size at 32 bits and only marks text as wide; a
            // second one selects 64 bits.
            ++p;
            sp.charWidth = 1;
            if (*p == 'l') {
                sp.bits = 64;
                ++p;
            }
        } else if (*p == 'w') {
            ++p;
            sp.charWidth = 1;
        } else if (*p == 'L' || *p == 'q' || *p == 'j') {
            ++p;
            sp.bits = 64;
        } else if (*p == 'z' || *p == 't') {
            ++p;
            sp.bits = kPointerBits;
        } else if (*p == 'I') {
            // The tests run left to right and stop at the first mismatch, so they do not read past
            // the terminator.
            if (p[1] == '6' && p[2] == '4') {
                sp.bits = 64;
                p += 3;
            } else if (p[1] == '3' && p[2] == '2') {
                sp.bits = 32;
                p += 3;
            } else {
                sp.bits = kPointerBits;
                ++p;
            }
        }
        Ch conv = *p;
        // A format that ends inside a conversion drops the unfinished part: "50%" prints "50".
        if (!conv) break;
        ++p;
        switch (conv) {
        case 'd':
        case 'i':
        case 'u':
        case 'o':
        case 'x':
        case 'X': PutInteger(out, reader.Int(), static_cast<char>(conv), sp); break;
        case 'e':
        case 'E':
        case 'f':
        case 'F':
        case 'g':
        case 'G':
        case 'a':
        case 'A': PutFloat(out, reader.Double(), static_cast<char>(conv), sp); break;
        case 'c':
        case 'C': {
            // A size prefix wins. Otherwise 'c' means the format's own character type and 'C' the
            // other one, so 'C' is 8-bit in a wide format and wide in an 8-bit one.
            bool wide = sp.charWidth != 0 ? sp.charWidth > 0 : ((conv == 'c') == kWideFormat);
            PutChar(out, reader.Next(), wide, sp);
            break;
        }
        case 's':
        case 'S': {
            bool wide = sp.charWidth != 0 ? sp.charWidth > 0 : ((conv == 's') == kWideFormat);
            PutText(out, reader.Next(), wide, sp);
            break;
        }
        case 'p': PutPointer(out, reader.Int(), sp); break;
        case 'n':
            // The argument is still taken, so that later conversions get the right ones.
            reader.Next();  // never written through
            break;
        case '%': out.push_back(static_cast<Ch>('%')); break;
        // An unknown letter is written as it stands and takes no argument: "%y" prints "y".
        default: out.push_back(conv); break;
        }
    }
}

}  // namespace

// fmt must be non-null and terminated, and args must hold count entries. Neither fmt nor a string
// argument may point into out, because appending can move its buffer.
void FormatInto(std::u16string& out, const char16_t* fmt, const FormatArg* args, std::size_t count)
{
    Format(out, fmt, args, count);
}

void FormatInto(std::string& out, const char* fmt, const FormatArg* args, std::size_t count)
{
    Format(out, fmt, args, count);
}

}  // namespace mfc_detail
