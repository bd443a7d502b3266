// Text helpers of the application framework: the control-character test of
// the message pump and the text of the start-up error box.
#pragma once

#include "mfc/string.h"
#include "win32/windef.h"

// 1 when the value is at most 31 (signed), else 0.
int IsControlChar(LONG value);

// String-table entries of the error box: one format with a single number
// field each.
enum : UINT {
    IDS_ERROR_CODE_GENERAL = 30001,
    IDS_ERROR_CODE_DEVICE_STARTUP = 30002,
    IDS_ERROR_CODE_DIRECT3D = 30003,
};

// The error box text for a start-up code, from the resource module's string
// 30001, or 30002 for codes 0x20000001 to 0x20000006, or 30003 for codes
// 0x82000001 to 0x8200000E (a missing string leaves the one before). The
// texts are converted to the ANSI code page and filled with the code.
// Answers 1 when the text is not empty. The first form reads the resource
// library "RyONetRs.dll" once it has been loaded.
int FormatErrorCodeText(CStringA& out, DWORD code);
int FormatErrorCodeText(CStringA& out, DWORD code, HINSTANCE resourceModule);
