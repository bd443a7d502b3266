// The maker's encoding library ("VUREvoro.dll"), loaded on first use. The
// version records, the localisation record, the login profile and the
// launcher value call it through these pointers; a pointer is null when the
// library or the function is missing, and every caller then fails cleanly.
#pragma once

#include <string>

#include "common/makerlib.h"

struct SMakerLibrary {
    PFN_Func0101 encode = nullptr;  // bytes to printable text
    PFN_Func0102 decode = nullptr;  // printable text to bytes
    PFN_Func0103 encodedSize = nullptr;
    PFN_Func0104 decodedSize = nullptr;
    PFN_Func0201 encipher = nullptr;
    PFN_Func0202 decipher = nullptr;
    PFN_Func0203 release = nullptr;
};

const SMakerLibrary& GetMakerLibrary();

// Func0201 / Func0202 with the copy and release of the result; false on
// failure (out untouched).
bool MakerEncipher(const char* text, DWORD key, std::string& out);
bool MakerDecipher(const char* text, DWORD key, std::string& out);
