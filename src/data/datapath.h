// Data folders beside the program and the table of numbered data files.
//
// Every data file the client reads directly is found by its number (0 to 72)
// in one table of relative paths; GetDataFilePath puts the program folder in
// front. Paths keep the client's backslash form ("0000\local\dt000001.bin");
// the readers open them through the platform's path resolution.
#pragma once

#include <string>

#include "mfc/file.h"
#include "win32/windef.h"

// Number of entries of the data-file path table (indexes 0 to 72).
inline constexpr unsigned DATA_FILE_COUNT = 73;

// Well-known indexes used by the loaders.
enum : unsigned {
    DATA_FILE_CURSOR = 1,
    DATA_FILE_TABLES = 4,
    DATA_FILE_MESSAGES_1 = 5,
    DATA_FILE_MESSAGES_2 = 6,
    DATA_FILE_COMMANDS = 7,
    DATA_FILE_MESSAGES_3 = 8,
    DATA_FILE_MESSAGES_MAP0 = 9,  // 9 + k for numbered message map k (0 to 7)
    DATA_FILE_WORDS_END = 19,
    DATA_FILE_WORDS = 20,
    DATA_FILE_NAMES_END = 21,
    DATA_FILE_NAMES = 22,
    DATA_FILE_BUS_STOPS = 23,
    DATA_FILE_CHARA_STYLE_0 = 50,
    DATA_FILE_CHARA_STYLE_1 = 51,
    DATA_FILE_SHIP_MODELS = 52,
    DATA_FILE_CREDITS_MOVIE = 72,
};

// The relative path of table entry index (backslash form), or nullptr for an
// index beyond the table.
const char* GetDataFileRelativePath(unsigned index);

// For index 0 to 72 sets path to the program folder followed by the table
// entry and returns true. A larger index returns false and leaves path as it
// was. Entries 34 to 47 hold one "%06d" or "%08d" conversion that the caller
// fills with its own number after the lookup.
bool GetDataFilePath(unsigned index, std::string& path);

// The program folder: the module file name cut after its last backslash, so
// that it keeps the backslash; empty when the name has none.
std::string ProgramFolderFromModuleName(const std::string& moduleName);

// The folder all data paths are relative to: the running program's folder in
// the client's backslash form (the platform's GetModuleFileNameA; tests point
// it elsewhere with platform::SetProgramFolder).
std::string GetProgramFolder();

// The program folder followed by relative (a backslash path).
std::string MakeProgramPath(const std::string& relative);

// The readers' data files: the class library's file opened for reading with
// writers kept out (modeRead | shareDenyWrite). The path is resolved by the
// platform (backslashes, names matched without regard to case). False when
// the file does not open (missing, a folder, held by a writer).
bool OpenDataFile(CFile& file, const std::string& path);
// The length of an open data file; false when it cannot be had.
bool GetDataFileLength(CFile& file, ULONGLONG& length);
// Reads exactly count bytes from position on; false when the file ends before
// or reading fails. No file exception leaves these calls.
bool ReadDataFileAt(CFile& file, void* buffer, DWORD count, ULONGLONG position);
