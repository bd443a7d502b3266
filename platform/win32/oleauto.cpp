// OLE Automation values: strings, copy, conversion and comparison.

#include "win32/oleauto.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>

namespace {

// The block of a string: its byte length, then the characters and a 0.
constexpr std::size_t kLengthBytes = sizeof(DWORD);
// Strings stay below 2^31 bytes, as their length field allows.
constexpr UINT kMaxChars = 0x3FFFFFFEu;

// Takes only a non-null string made by SysAllocStringLen. The address it gives is also the start
// of the malloc block, which is why SysFreeString can hand it to free.
DWORD* LengthField(BSTR bstr) { return reinterpret_cast<DWORD*>(reinterpret_cast<BYTE*>(bstr) - kLengthBytes); }

// The public functions ask this before they trust a tag to say which union member is live, since a
// value that was never initialised can hold any number there.
bool IsKnownTag(VARTYPE vt)
{
    switch (vt) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_BSTR:
    case VT_ERROR:
    case VT_BOOL: return true;
    default: return false;
    }
}

bool IsNumeric(VARTYPE vt) { return vt == VT_EMPTY || vt == VT_I2 || vt == VT_I4 || vt == VT_R4 || vt == VT_BOOL; }

// A double holds every 32-bit integer exactly, so an I4 loses nothing here. A boolean gives its
// stored number, so VARIANT_TRUE counts as -1 and sorts below 0; an empty value falls to the
// default.
double NumberOf(const VARIANT& v)
{
    switch (v.vt) {
    case VT_I2: return v.iVal;
    case VT_I4: return v.lVal;
    case VT_R4: return v.fltVal;
    case VT_BOOL: return v.boolVal;
    default: return 0.0;
    }
}

// Takes the length from the block, not from the first 0, so characters after an embedded 0 are
// kept.
std::u16string TextOf(const VARIANT& v)
{
    if (v.vt != VT_BSTR || !v.bstrVal) return {};
    return std::u16string(v.bstrVal, SysStringLen(v.bstrVal));
}

// The characters as ASCII for number parsing; false when one is not ASCII.
bool AsciiOf(const std::u16string& text, std::string& out)
{
    out.clear();
    for (char16_t c : text) {
        if (c > 0x7F) return false;
        out.push_back(static_cast<char>(c));
    }
    return true;
}

bool EqualsNoCase(const std::string& a, const char* b)
{
    std::size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        char x = a[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        char y = b[i];
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::string Trimmed(const std::string& s)
{
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    // For text of blanks alone b has reached e, and the result is empty.
    return s.substr(b, e - b);
}

// A string's number; DISP_E_TYPEMISMATCH when it holds none.
HRESULT ParseNumber(const std::u16string& text, WORD flags, bool forBool, double& out)
{
    std::string ascii;
    if (!AsciiOf(text, ascii)) return DISP_E_TYPEMISMATCH;
    ascii = Trimmed(ascii);
    // With VARIANT_ALPHABOOL the words count for every target: "True" converts to an I4 of -1.
    if (forBool || (flags & VARIANT_ALPHABOOL)) {
        if (EqualsNoCase(ascii, "true")) {
            out = -1.0;
            return S_OK;
        }
        if (EqualsNoCase(ascii, "false")) {
            out = 0.0;
            return S_OK;
        }
    }
    // strtod would consume nothing here and leave end at the end of the text, so the test below
    // would accept an empty string as 0.
    if (ascii.empty()) return DISP_E_TYPEMISMATCH;
    errno = 0;
    char* end = nullptr;
    const double d = std::strtod(ascii.c_str(), &end);
    // The whole text must be used up, which refuses "12abc" and text with an embedded 0. A number
    // too large for a double, such as "1e999", comes back infinite and so is a type mismatch, not
    // an overflow.
    if (end != ascii.c_str() + ascii.size() || std::isnan(d) || std::isinf(d)) return DISP_E_TYPEMISMATCH;
    out = d;
    return S_OK;
}

// A whole number in [lo, hi], rounded half to even.
HRESULT ToInteger(double d, double lo, double hi, LONG& out)
{
    const double r = std::nearbyint(d);
    // The range is tested after rounding: for an I2, 32767.4 becomes 32767 and fits, while 32767.5
    // becomes 32768 and overflows. Written as a negation, the test also refuses a NaN from an R4,
    // whose cast would be undefined.
    if (!(r >= lo && r <= hi)) return DISP_E_OVERFLOW;
    out = static_cast<LONG>(r);
    return S_OK;
}

BSTR NumberText(const VARIANT& v, WORD flags)
{
    char buf[64];
    switch (v.vt) {
    case VT_I2: std::snprintf(buf, sizeof buf, "%d", v.iVal); break;
    case VT_I4: std::snprintf(buf, sizeof buf, "%d", v.lVal); break;
    // Seven digits hide the float's binary error (0.1f gives "0.1") but do not carry every float
    // exactly: 16777216 gives "1.677722e+07".
    case VT_R4: std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(v.fltVal)); break;
    case VT_BOOL:
        if (flags & VARIANT_ALPHABOOL)
            std::snprintf(buf, sizeof buf, "%s", v.boolVal ? "True" : "False");
        else
            std::snprintf(buf, sizeof buf, "%d", v.boolVal ? -1 : 0);
        break;
    default: buf[0] = 0; break;
    }
    std::u16string w;
    for (const char* p = buf; *p; ++p) w.push_back(static_cast<char16_t>(*p));
    return SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
}

// The converted value into out (out starts empty); a failure code otherwise.
HRESULT Convert(const VARIANT& src, WORD flags, VARTYPE vt, VARIANT& out)
{
    // VariantCopy clears its destination first, so out needs a valid tag before anything else
    // happens.
    VariantInit(&out);
    // Comes before the refusals below, so that null and error values can still convert to their
    // own tag.
    if (src.vt == vt) return VariantCopy(&out, &src);
    if (src.vt == VT_NULL || src.vt == VT_ERROR) return DISP_E_TYPEMISMATCH;
    if (vt == VT_EMPTY) return S_OK;
    if (vt == VT_NULL || vt == VT_ERROR) return DISP_E_TYPEMISMATCH;
    if (vt == VT_BSTR) {
        if (src.vt == VT_EMPTY) {
            // A zero-length string is still an allocated block, so a null pointer below can only
            // mean that memory ran out.
            out.bstrVal = SysAllocStringLen(nullptr, 0);
        } else {
            out.bstrVal = NumberText(src, flags);
        }
        if (!out.bstrVal) return E_OUTOFMEMORY;
        out.vt = VT_BSTR;
        return S_OK;
    }
    double d = 0.0;
    if (src.vt == VT_BSTR) {
        const HRESULT hr = ParseNumber(TextOf(src), flags, vt == VT_BOOL, d);
        if (FAILED(hr)) return hr;
    } else {
        d = NumberOf(src);
    }
    switch (vt) {
    case VT_I2: {
        LONG l = 0;
        const HRESULT hr = ToInteger(d, -32768.0, 32767.0, l);
        if (FAILED(hr)) return hr;
        out.iVal = static_cast<SHORT>(l);
        break;
    }
    case VT_I4: {
        LONG l = 0;
        const HRESULT hr = ToInteger(d, -2147483648.0, 2147483647.0, l);
        if (FAILED(hr)) return hr;
        out.lVal = l;
        break;
    }
    case VT_R4:
        // A string such as "1e39" fits a double but not a float; casting it would be undefined.
        if (std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) return DISP_E_OVERFLOW;
        out.fltVal = static_cast<FLOAT>(d);
        break;
    // Tests the unrounded number, so "0.5" is true although it would become 0 as an integer.
    case VT_BOOL: out.boolVal = d != 0.0 ? VARIANT_TRUE : VARIANT_FALSE; break;
    default: return DISP_E_BADVARTYPE;
    }
    // The tag is set last: until then out counts as empty, and a failed conversion leaves nothing
    // to free.
    out.vt = vt;
    return S_OK;
}

}  // namespace

BSTR SysAllocString(LPCOLESTR psz)
{
    if (!psz) return nullptr;
    // The count stops one past kMaxChars, a length SysAllocStringLen refuses, so an overlong text
    // gives null and is not cut.
    UINT n = 0;
    while (psz[n] && n <= kMaxChars) ++n;
    return SysAllocStringLen(psz, n);
}

BSTR SysAllocStringLen(LPCOLESTR pch, UINT len)
{
    if (len > kMaxChars) return nullptr;
    // Two characters take 4 + 3 * 2 = 10 bytes, while the length field says 4: the closing 0 is
    // not counted.
    const std::size_t bytes = kLengthBytes + (std::size_t(len) + 1) * sizeof(OLECHAR);
    void* block = std::malloc(bytes);
    if (!block) return nullptr;
    *static_cast<DWORD*>(block) = static_cast<DWORD>(len * sizeof(OLECHAR));
    auto* chars = reinterpret_cast<BSTR>(static_cast<BYTE*>(block) + kLengthBytes);
    if (pch)
        std::memcpy(chars, pch, std::size_t(len) * sizeof(OLECHAR));
    else
        std::memset(chars, 0, std::size_t(len) * sizeof(OLECHAR));
    chars[len] = 0;
    return chars;
}

void SysFreeString(BSTR bstr)
{
    if (bstr) std::free(LengthField(bstr));
}

UINT SysStringLen(BSTR bstr) { return bstr ? *LengthField(bstr) / sizeof(OLECHAR) : 0; }

// Overwrites without freeing, so a value that owns a string must go through VariantClear instead.
void VariantInit(VARIANTARG* pvarg)
{
    if (!pvarg) return;
    pvarg->vt = VT_EMPTY;
    pvarg->wReserved1 = pvarg->wReserved2 = pvarg->wReserved3 = 0;
    pvarg->llVal = 0;
}

HRESULT VariantClear(VARIANTARG* pvarg)
{
    if (!pvarg) return E_INVALIDARG;
    if (!IsKnownTag(pvarg->vt)) return DISP_E_BADVARTYPE;
    if (pvarg->vt == VT_BSTR) SysFreeString(pvarg->bstrVal);
    // Drops the freed pointer as well, so clearing the same value twice does no harm.
    VariantInit(pvarg);
    return S_OK;
}

HRESULT VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc)
{
    if (!pvargDest || !pvargSrc) return E_INVALIDARG;
    // Clearing the destination would otherwise free the very string about to be copied.
    if (pvargDest == pvargSrc) return S_OK;
    HRESULT hr = VariantClear(pvargDest);
    if (FAILED(hr)) return hr;
    // The destination is already cleared here, so a bad source tag still costs it its old value.
    if (!IsKnownTag(pvargSrc->vt)) {
        hr = DISP_E_BADVARTYPE;
    } else if (pvargSrc->vt == VT_BSTR) {
        BSTR copy = nullptr;
        // A null string is copied as null, which is not a failure.
        if (pvargSrc->bstrVal) {
            copy = SysAllocStringLen(pvargSrc->bstrVal, SysStringLen(pvargSrc->bstrVal));
            if (!copy) hr = E_OUTOFMEMORY;
        }
        if (SUCCEEDED(hr)) {
            pvargDest->vt = VT_BSTR;
            pvargDest->bstrVal = copy;
        }
    } else {
        *pvargDest = *pvargSrc;
    }
    if (FAILED(hr)) {
        pvargDest->vt = VT_ERROR;
        pvargDest->scode = hr;
    }
    return hr;
}

HRESULT VariantChangeType(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, WORD wFlags, VARTYPE vt)
{
    if (!pvargDest || !pvarSrc) return E_INVALIDARG;
    if (!IsKnownTag(pvarSrc->vt) || !IsKnownTag(vt)) return DISP_E_BADVARTYPE;
    // Converting into a local value lets the destination be the source and keeps it intact when
    // the conversion fails.
    VARIANT out;
    const HRESULT hr = Convert(*pvarSrc, wFlags, vt, out);
    if (FAILED(hr)) {
        VariantClear(&out);
        return hr;
    }
    // Only now is the old value given up. The assignment below then passes any string in out to
    // the destination, so out must not be cleared after it.
    const HRESULT cleared = VariantClear(pvargDest);
    if (FAILED(cleared)) {
        VariantClear(&out);
        return cleared;
    }
    *pvargDest = out;
    return S_OK;
}

HRESULT VarCmp(const VARIANT* pvarLeft, const VARIANT* pvarRight, LCID /*lcid*/, ULONG /*dwFlags*/)
{
    if (!pvarLeft || !pvarRight) return E_INVALIDARG;
    const VARIANT& l = *pvarLeft;
    const VARIANT& r = *pvarRight;
    if (!IsKnownTag(l.vt) || !IsKnownTag(r.vt)) return DISP_E_BADVARTYPE;
    // Tested before errors, so null against an error value answers VARCMP_NULL.
    if (l.vt == VT_NULL || r.vt == VT_NULL) return VARCMP_NULL;
    if (l.vt == VT_ERROR || r.vt == VT_ERROR) return DISP_E_TYPEMISMATCH;
    // An empty value takes the kind of the other side; two empty values compare as numbers and are
    // equal.
    const bool lText = l.vt == VT_BSTR || (l.vt == VT_EMPTY && r.vt == VT_BSTR);
    const bool rText = r.vt == VT_BSTR || (r.vt == VT_EMPTY && l.vt == VT_BSTR);
    if (lText && rText) {
        // Compares code units, so "B" is less than "a" and "10" less than "9"; a prefix is less
        // than the longer string.
        const int c = TextOf(l).compare(TextOf(r));
        return c < 0 ? VARCMP_LT : (c > 0 ? VARCMP_GT : VARCMP_EQ);
    }
    // The string is not parsed: 5 is less than "3".
    if (lText != rText) return lText ? VARCMP_GT : VARCMP_LT;
    if (!IsNumeric(l.vt) || !IsNumeric(r.vt)) return DISP_E_TYPEMISMATCH;
    const double a = NumberOf(l);
    const double b = NumberOf(r);
    // A NaN is neither less nor greater and would otherwise be answered as equal.
    if (std::isnan(a) || std::isnan(b)) return DISP_E_TYPEMISMATCH;
    return a < b ? VARCMP_LT : (a > b ? VARCMP_GT : VARCMP_EQ);
}
