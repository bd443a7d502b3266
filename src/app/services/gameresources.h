// The game's own resources: the texts and the localisation record that the
// program carries, the resource library of the game's texts ("RyONetRs.dll"),
// the maker's encoding library ("VUREvoro.dll") and hook library
// ("VESKhokm.dll"). The platform keeps modules and resources by name
// (win32/module.h); the program puts these in at its start, before the
// application object runs (main, and the test programs of the application).
#pragma once

#include "win32/windef.h"

// The resource library's file name and the key that the program's
// localisation record (RT_RCDATA 129 of the program module) is enciphered
// with. The application reads the record with this key.
inline constexpr const char* kResourceLibraryName = "RyONetRs.dll";
inline constexpr DWORD kLocalisationKey = 604137;
inline constexpr WORD kLocalisationResourceId = 129;
// What that record holds: the code page of this edition and the product name.
inline constexpr LONG kLocalisationCodePage = 936;
inline constexpr const char* kLocalisationText = "RyOnline";

// The resource type of the sea's and sky's shaders in the resource library.
inline constexpr const char* kShaderResourceType = "SHADER";

// Registers everything above; calling it again changes nothing.
void RegisterGameResources();
