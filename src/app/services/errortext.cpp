/*
 * Turns a start-up code into text by loading a general format, loading a more specific one over it
 * for two code ranges, and formatting the code into whichever stands.
 */
#include "app/services/errortext.h"

#include "common/textconv.h"
#include "win32/codepage.h"
#include "win32/module.h"

namespace {

// The narrow text of string id, or false when the module lacks it.
bool LoadNarrowString(HINSTANCE module, UINT id, CStringA& out)
{
    WCHAR* text = nullptr;
    // With a buffer size of 0, LoadStringW stores a pointer to the resource's own text, which need
    // not end in a zero, so the length goes along to the conversion.
    const int length = LoadStringW(module, id, reinterpret_cast<LPWSTR>(&text), 0);
    if (length <= 0 || !text) return false;
    WideToAnsi(text, length, out);
    return true;
}

}  // namespace

int IsControlChar(LONG value) { return value <= 31 ? 1 : 0; }

int FormatErrorCodeText(CStringA& out, DWORD code, HINSTANCE resourceModule)
{
    out.Empty();
    if (!resourceModule) return 0;
    CStringA format;
    LoadNarrowString(resourceModule, IDS_ERROR_CODE_GENERAL, format);
    if (code >= 0x20000001 && code <= 0x20000006)
        LoadNarrowString(resourceModule, IDS_ERROR_CODE_DEVICE_STARTUP, format);
    else if (code >= 0x82000001 && code <= 0x8200000E)
        LoadNarrowString(resourceModule, IDS_ERROR_CODE_DIRECT3D, format);
    if (format.IsEmpty()) return 0;
    out.Format(format.GetString(), code);
    return out.IsEmpty() ? 0 : 1;
}

int FormatErrorCodeText(CStringA& out, DWORD code)
{
    // The handle is null until the library is loaded; the other form then empties out and answers
    // 0.
    return FormatErrorCodeText(out, code, GetModuleHandleA("RyONetRs.dll"));
}
