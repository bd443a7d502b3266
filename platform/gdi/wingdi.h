// GDI text: device contexts, fonts, text extents and ABC widths, DIB
// sections and text output into them. Glyphs come from FreeType in
// monochrome mode (every set pixel is the text colour, there is no
// smoothing); the face of a font is found by its name through fontconfig,
// which substitutes a near face when that name is not installed, as GDI does.
//
// Sizes follow GDI: a negative LOGFONT height is the character height (the
// em) in pixels, a positive one the cell height, 0 the default of 16. A face
// drawn on a pixel grid (its em divides into 16 whole units and its ascender
// and descender lie on that grid, such as GNU Unifont) is only sharp at
// multiples of its native 16 pixels, so the mapper takes the next such size,
// as GDI takes a raster font's strike.
#pragma once

#include "win32/windef.h"

using HGDIOBJ = void*;

#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define LOGPIXELSX 88
#define LOGPIXELSY 90

#define MM_TEXT 1

#define TRANSPARENT 1
#define OPAQUE 2

#define TA_NOUPDATECP 0
#define TA_LEFT 0
#define TA_TOP 0

#define FW_NORMAL 400
#define FW_MEDIUM 500
#define FW_BOLD 700

#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SHIFTJIS_CHARSET 128
#define HANGUL_CHARSET 129
#define GB2312_CHARSET 134
#define CHINESEBIG5_CHARSET 136

#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00
#define FF_MODERN 0x30

#define BI_RGB 0
#define DIB_RGB_COLORS 0

#define SRCCOPY 0x00CC0020u

#define LF_FACESIZE 32

#define GDI_ERROR 0xFFFFFFFFu
#define CLR_INVALID 0xFFFFFFFFu

struct LOGFONTW {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    WCHAR lfFaceName[LF_FACESIZE];
};

struct ABC {
    int abcA;
    UINT abcB;
    int abcC;
};

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;  // negative: top-down rows
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};

struct RGBQUAD {
    BYTE rgbBlue, rgbGreen, rgbRed, rgbReserved;
};

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

// GetDC(NULL) is a screen DC; a window DC is the same here (nothing draws
// into windows through GDI).
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
// Selecting a font or a DIB section answers the one it replaces (null the
// first time); anything else: null.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// A font or bitmap still selected into a DC is not deleted (FALSE).
BOOL DeleteObject(HGDIOBJ object);
int SetMapMode(HDC dc, int mode);
// LOGPIXELSX and LOGPIXELSY: 96; on an information context of the display
// HORZRES, VERTRES, BITSPIXEL and PLANES give the display mode (1 plane).
int GetDeviceCaps(HDC dc, int index);
// An information context: "DISPLAY" (any case) answers the display mode;
// other drivers: null. Released with DeleteDC.
HDC CreateICA(LPCSTR driver, LPCSTR device, LPCSTR port, const void* mode);
#define CreateIC CreateICA
// Null when no face can be found or opened.
HFONT CreateFontIndirectW(const LOGFONTW* font);
// Width = the sum of the advances, height = the font's cell height.
BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, SIZE* size);
// A = left bearing, B = black-box width, C = advance - A - B.
BOOL GetCharABCWidthsW(HDC dc, UINT first, UINT last, ABC* widths);
// 16 bits (X1R5G5B5) or 32 bits (X8R8G8B8), BI_RGB, either row order.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);
int SetBkMode(HDC dc, int mode);
COLORREF SetTextColor(HDC dc, COLORREF colour);
COLORREF SetBkColor(HDC dc, COLORREF colour);
UINT SetTextAlign(HDC dc, UINT align);
// Draws into the DIB section selected into the DC (top-left alignment):
// with OPAQUE the cell of every character is filled with the background
// colour first.
BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int count);
// Copies a rectangle of a DIB (16-bit X1R5G5B5, 24 or 32 bits, BI_RGB) onto
// the DC's pixels, stretched to the destination rectangle by taking the
// nearest source pixel; only SRCCOPY. As in GDI, the source rectangle of a
// bottom-up DIB is counted from its bottom row. Answers the rows drawn, 0
// on failure; a DC without pixels (a screen DC) draws nothing.
int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);

namespace platform::gdi {
// The pixel layouts a DC can draw into besides its DIB sections.
enum class PixelLayout { R5G6B5, X1R5G5B5, R8G8B8, X8R8G8B8 };
// A DC over pixels the caller owns (top-down rows `pitch` bytes apart), as
// a graphics surface hands out; released with DeleteDC, which leaves the
// pixels. Null for bad sizes.
HDC CreatePixelDC(void* pixels, int width, int height, int pitch, PixelLayout layout);
// The file of a font's face and its pixel size (for diagnostics); empty
// for a handle that is not a font.
const char* FontFile(HFONT font);
int FontPixelSize(HFONT font);
// GDI objects alive (DCs, fonts, bitmaps), for leak checks.
long LiveObjectCount();
}  // namespace platform::gdi

namespace platform {
// The display mode the display's information context answers (the display
// family sets it from the adapter's desktop; 1280 x 1024 x 32 until then).
void SetDisplayDeviceMode(int width, int height, int bitsPerPixel);
}  // namespace platform
