// Scalar types, geometry records, handles and result codes of the Win32 API,
// as the game code uses them. Our own declarations for Linux.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using QWORD = std::uint64_t;
using BOOL = std::int32_t;
using BOOLEAN = std::uint8_t;
using CHAR = char;
using UCHAR = unsigned char;
using WCHAR = char16_t;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using INT = std::int32_t;
using UINT = std::uint32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using INT_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using DWORD_PTR = std::uintptr_t;
using SIZE_T = std::size_t;
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;
using HRESULT = std::int32_t;
using FLOAT = float;
using LPVOID = void*;
using LPCVOID = const void*;
using LPSTR = char*;
using LPCSTR = const char*;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using LPBYTE = BYTE*;
using LPDWORD = DWORD*;
using ATOM = WORD;
using COLORREF = DWORD;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Opaque handles. Each kind is its own pointer type so they do not mix.
#define RYO_DECLARE_HANDLE(name) \
    struct name##__ {            \
        int unused;              \
    };                           \
    using name = name##__*
// Each of these converts to HANDLE without a cast, because HANDLE is void*, but an HMENU passed
// where an HWND is wanted does not compile. HMODULE and HCURSOR below are aliases, so they do mix
// with HINSTANCE and HICON.
RYO_DECLARE_HANDLE(HWND);
RYO_DECLARE_HANDLE(HINSTANCE);
RYO_DECLARE_HANDLE(HMENU);
RYO_DECLARE_HANDLE(HICON);
RYO_DECLARE_HANDLE(HDC);
RYO_DECLARE_HANDLE(HBITMAP);
RYO_DECLARE_HANDLE(HFONT);
RYO_DECLARE_HANDLE(HBRUSH);
RYO_DECLARE_HANDLE(HRSRC);
RYO_DECLARE_HANDLE(HGLOBAL_);
RYO_DECLARE_HANDLE(HHOOK);
RYO_DECLARE_HANDLE(HKEY);
RYO_DECLARE_HANDLE(HMONITOR);
RYO_DECLARE_HANDLE(HIMC);
#undef RYO_DECLARE_HANDLE
using HANDLE = void*;
using HGLOBAL = void*;
using HMODULE = HINSTANCE;
using HCURSOR = HICON;
using FARPROC = void (*)();

// All bits set, so it is not null: a plain null test does not catch it.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)))

struct POINT {
    LONG x = 0;
    LONG y = 0;
};
using LPPOINT = POINT*;

struct SIZE {
    LONG cx = 0;
    LONG cy = 0;
};

// Width is right - left and height is bottom - top, with no 1 added. Brace lists fill the members
// by position, so their order must stay left, top, right, bottom.
struct RECT {
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
};
using LPRECT = RECT*;
using LPCRECT = const RECT*;

BOOL SetRect(RECT* rc, int left, int top, int right, int bottom);
BOOL SetRectEmpty(RECT* rc);
// TRUE for null and for inverted rectangles as well as for zero width or height.
BOOL IsRectEmpty(const RECT* rc);
BOOL PtInRect(const RECT* rc, POINT pt);
BOOL OffsetRect(RECT* rc, int dx, int dy);
// Moves both opposite edges, so the width changes by twice dx: 0..10 with dx 2 becomes -2..12.
// Negative amounts shrink, and can push the edges past each other.
BOOL InflateRect(RECT* rc, int dx, int dy);
// When the two do not overlap, out is set to zeros and the result is FALSE.
BOOL IntersectRect(RECT* out, const RECT* a, const RECT* b);
// The smallest rectangle around both. An empty one is ignored; FALSE with zeros only when both are
// empty.
BOOL UnionRect(RECT* out, const RECT* a, const RECT* b);
BOOL EqualRect(const RECT* a, const RECT* b);
BOOL CopyRect(RECT* out, const RECT* in);

// (a * b) / c computed in 64 bits and rounded half away from zero; -1 when c is 0.
int MulDiv(int number, int numerator, int denominator);

// Result codes
#define S_OK ((HRESULT)0L)
// Not negative, so SUCCEEDED accepts it; compare with S_OK where the difference matters.
#define S_FALSE ((HRESULT)1L)
// The failure codes have bit 31 set, which makes them negative as a 32-bit HRESULT. FAILED tests
// nothing but that sign.
#define E_FAIL ((HRESULT)0x80004005L)
#define E_OUTOFMEMORY ((HRESULT)0x8007000EL)
#define E_INVALIDARG ((HRESULT)0x80070057L)
#define E_NOTIMPL ((HRESULT)0x80004001L)
#define E_NOINTERFACE ((HRESULT)0x80004002L)
#define E_POINTER ((HRESULT)0x80004003L)
#define E_UNEXPECTED ((HRESULT)0x8000FFFFL)
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)

// The first argument is the low byte: MAKEWORD(1, 2) is 0x0201.
#define MAKEWORD(a, b) ((WORD)(((BYTE)((DWORD_PTR)(a)&0xff)) | ((WORD)((BYTE)((DWORD_PTR)(b)&0xff))) << 8))
// The first argument is the low word: MAKELONG(0x1234, 0x5678) is 0x56781234.
#define MAKELONG(a, b) ((LONG)(((WORD)((DWORD_PTR)(a)&0xffff)) | ((DWORD)((WORD)((DWORD_PTR)(b)&0xffff))) << 16))
#define LOWORD(l) ((WORD)((DWORD_PTR)(l)&0xffff))
#define HIWORD(l) ((WORD)((DWORD_PTR)(l) >> 16))
#define LOBYTE(w) ((BYTE)((DWORD_PTR)(w)&0xff))
#define HIBYTE(w) ((BYTE)((DWORD_PTR)(w) >> 8))
// Going through DWORD keeps the upper 32 bits zero. A direct widening of the signed LONG would
// fill them with ones for a high word of 0x8000 or more.
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
// The cast to short restores the sign, so 0xFFFF reads as -1 and not 65535. LOWORD alone would
// lose negative coordinates.
#define GET_X_LPARAM(lp) ((int)(short)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(short)HIWORD(lp))
// Red is the lowest byte: RGB(1, 2, 3) is 0x030201.
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(rgb) (LOBYTE(rgb))
#define GetGValue(rgb) (LOBYTE(((WORD)(rgb)) >> 8))
#define GetBValue(rgb) (LOBYTE((rgb) >> 16))

#define MAX_PATH 260

// Memory aligned to 16 bytes, as the engine's vector code needs.
void* AlignedAlloc16(std::size_t size);
// Releases what AlignedAlloc16 returned; null does nothing.
void AlignedFree16(void* p);
