// OLE Automation values, as the event scripts use them: the 16-byte tagged
// value (a 16-bit tag, three reserved words and an 8-byte datum), the
// length-prefixed UTF-16 strings it can own, and the copy, conversion and
// comparison of values. Only the tags below exist on this platform.
//
// Strings (BSTR) point at their first character; the 32-bit byte length sits
// just before it and a 0 character after the last. A null BSTR is the empty
// string.
//
// Comparison (VarCmp): empty, 16- and 32-bit integers, reals and booleans
// compare numerically (an I4 2 equals an R4 2.0; empty counts as 0); two
// strings compare by their UTF-16 code units, which is this platform's
// comparison for every locale (empty counts as the empty string); a number
// is less than a string; a null on either side answers VARCMP_NULL; an error
// value cannot be compared (DISP_E_TYPEMISMATCH).
#pragma once

#include "win32/windef.h"

using VARTYPE = WORD;
using OLECHAR = WCHAR;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
using BSTR = OLECHAR*;
using VARIANT_BOOL = SHORT;
using SCODE = LONG;
using LCID = DWORD;

enum VARENUM : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_BSTR = 8,
    VT_ERROR = 10,
    VT_BOOL = 11,
};

#define VARIANT_TRUE ((VARIANT_BOOL)-1)
#define VARIANT_FALSE ((VARIANT_BOOL)0)

// VariantChangeType: a boolean becomes "True" or "False" instead of "-1" or
// "0" (and those words convert back).
#define VARIANT_ALPHABOOL 0x02

// VarCmp answers.
#define VARCMP_LT 0
#define VARCMP_EQ 1
#define VARCMP_GT 2
#define VARCMP_NULL 3

#define DISP_E_TYPEMISMATCH ((HRESULT)0x80020005L)
#define DISP_E_BADVARTYPE ((HRESULT)0x80020008L)
#define DISP_E_OVERFLOW ((HRESULT)0x8002000AL)

struct VARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONGLONG llVal;  // the whole datum
        LONG lVal;
        SHORT iVal;
        FLOAT fltVal;
        BSTR bstrVal;
        SCODE scode;
        VARIANT_BOOL boolVal;
    };
};
static_assert(sizeof(VARIANT) == 16);
using VARIANTARG = VARIANT;
using LPVARIANT = VARIANT*;

// Strings. SysAllocStringLen with a null source makes a string of len zero
// characters. Null when memory runs out (or for a null source of
// SysAllocString).
BSTR SysAllocString(LPCOLESTR psz);
BSTR SysAllocStringLen(LPCOLESTR pch, UINT len);
void SysFreeString(BSTR bstr);
UINT SysStringLen(BSTR bstr);

// Sets the tag to empty and the datum to 0.
void VariantInit(VARIANTARG* pvarg);
// Frees what the value owns and makes it empty. E_INVALIDARG for a null
// pointer, DISP_E_BADVARTYPE (the value unchanged) for a tag not listed above.
HRESULT VariantClear(VARIANTARG* pvarg);
// Clears the destination and copies the source into it; a string gets a
// buffer of its own. A copy that fails leaves the destination an error value
// holding the failure code, which is also returned.
HRESULT VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc);
// Converts the source to the tag into the destination (which may be the
// source). Numbers round to the nearest (halves to even) and answer
// DISP_E_OVERFLOW out of range; a string converts when it holds a number (or
// "True"/"False" for a boolean), else DISP_E_TYPEMISMATCH; null and error
// values convert only to their own tag. On failure the destination is left
// as it was.
HRESULT VariantChangeType(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, WORD wFlags, VARTYPE vt);
// VARCMP_LT, VARCMP_EQ, VARCMP_GT or VARCMP_NULL (see above); a failure code
// for values that cannot be compared.
HRESULT VarCmp(const VARIANT* pvarLeft, const VARIANT* pvarRight, LCID lcid, ULONG dwFlags);
