// Screenshots: the back buffer written as a 24-bit bottom-up Windows bitmap
// into the user's screenshot folder, named after the local date and time.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "win32/windef.h"

// Texts of the system messages a screenshot reports.
enum : DWORD {
    MSG_SCREENSHOT_SAVED = 4401,  // the name followed by ".BMP"
    MSG_SCREENSHOT_FILE_ERROR = 4403,
    MSG_SCREENSHOT_NO_FOLDER = 4404,
};

enum { BITMAP_HEADER_SIZE = 54 };

// Bytes of one pixel row in the file: width * 3 rounded up to 4.
DWORD BitmapRowStride(int width);
// Rows of width x 3 bytes, packed one after the other, copied into rows
// padded to BitmapRowStride(width) with zeros.
std::vector<BYTE> PadBitmapRows(const BYTE* rows, int width, int height);
// The 54-byte file and information header of a 24-bit bitmap.
void BuildBitmapHeader(int width, int height, BYTE header[BITMAP_HEADER_SIZE]);

// The local time as strftime "%c" gives it, without the characters a file
// name cannot hold (\ / : , ; * ? " < > |).
std::string MakeScreenshotStamp(const std::tm& localTime);

// Where a screenshot goes in folder (a game path): "<folder>\<stamp>.bmp",
// or "<stamp>_1.bmp", "<stamp>_2.bmp", ... while the name is taken. The name
// chosen (without ".bmp") is returned in name.
std::string ChooseScreenshotPath(const std::string& folder, const std::string& stamp, std::string& name);

// Writes the bitmap file: header, then BitmapRowStride(width) * height bytes
// of pixels as given (rows in file order, padded). The file appears only
// complete: a write that fails part-way leaves nothing at path. 1 on success.
int WriteBitmapFile(const std::string& path, const BYTE* pixels, int width, int height);

// Removes the "<name>.bmp.part" files in folder (a game path): shots that a
// client ended part-way (killed, or its machine off) left half-written. A
// part that a running client is writing (it holds the file's lock while it
// writes) is left alone. Nothing else in the folder is touched.
void RemoveStaleScreenshotParts(const std::string& folder);

struct SScreenshotResult {
    int result = 0;         // 1 written, 0 failed
    DWORD message = 0;      // the system message to show
    std::string shownName;  // the message's text parameter (name + ".BMP")
    std::string path;       // the file written
};

// The whole shot: the folder (a game path; empty means it could not be
// built), the name from the local time, the file.
SScreenshotResult SaveScreenshotFile(const std::string& folder, const std::tm& localTime, const BYTE* pixels, int width,
                                     int height);
