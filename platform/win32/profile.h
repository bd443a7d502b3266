// Settings in INI files: the application's profile and named INI files.
//
// File format: "[section]" lines, then "key=value" lines; blank lines and lines
// starting with ';' are kept as they are. Section and key names are compared
// without regard to ASCII case; names and values are trimmed of blanks, and a
// value wholly inside matching single or double quotes loses them. The first
// of two equal keys wins. Texts are bytes in the active code page.
//
// Every write replaces the whole file atomically: the new contents go to a
// temporary file beside it ("<name>.tmp.<pid>.<n>"), which is flushed to disk
// and then renamed over the file. A crash at any moment leaves either the old
// or the new file, never a cut one; a temporary file left behind is not read,
// and is removed when the profile is next set or the file next written. Each
// read-modify-write holds an exclusive lock on "<name>.lock" beside the file,
// so writers in different processes never undo each other's changes.
//
// Paths are game paths (win32/fileapi.h: backslashes, relative to the program
// folder) or Linux paths.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "win32/windef.h"

namespace platform {

class ProfileStore {
public:
    explicit ProfileStore(std::string path) : path_(std::move(path)) {}
    const std::string& path() const { return path_; }

    // The value, or nothing when the file, section or key is missing.
    std::optional<std::string> Get(std::string_view section, std::string_view key) const;
    std::vector<std::string> Sections() const;
    std::vector<std::string> Keys(std::string_view section) const;

    // Sets a value (making the section and the file when needed); a missing
    // value removes the key. FALSE when the file cannot be written.
    bool Set(std::string_view section, std::string_view key, std::optional<std::string_view> value);
    // Sets several values of one section in one read-modify-write: the file
    // as Set with each of them in turn would leave it, written once (not at
    // all when nothing changes). A name or value that Set would refuse is
    // left out and the answer is false.
    bool SetValues(std::string_view section, const std::vector<std::pair<std::string, std::string>>& values);
    bool RemoveSection(std::string_view section);

private:
    std::string path_;
};

// One section of a settings file as it reads at one moment, for a run of
// look-ups in it: the file is read once, not once per key. Each look-up
// answers as ProfileStore::Get (Get) or GetPrivateProfileIntA (GetInt)
// would have answered at that moment.
class ProfileSection {
public:
    ProfileSection(const std::string& path, std::string_view section);
    std::optional<std::string> Get(std::string_view key) const;
    UINT GetInt(std::string_view key, int defaultValue) const;

private:
    // The section's entries in file order, values as the file holds them.
    std::vector<std::pair<std::string, std::string>> entries_;
};

// The application profile, the settings file that the application names
// (MFC's profile name). Until it is set it is "<executable name>.ini" in the
// program folder.
void SetProfileFile(std::string path);
std::string GetProfileFile();
// What SetProfileFile named ("" for the default).
std::string ProfileFileSetting();

// Binary entries as text: each byte as two letters, 'A' + its high four bits,
// then 'A' + its low four bits ("\x00\x1F" -> "AABP").
std::string EncodeProfileBinary(const BYTE* data, std::size_t size);
// FALSE for an odd length or a letter outside 'A'..'P'.
bool DecodeProfileBinary(std::string_view text, std::vector<BYTE>& out);

// Called after the temporary file is complete and before it replaces the
// settings file; tests use it to stop a write at that point.
void SetProfileCommitHook(std::function<void(const std::string& temporaryPath)> hook);

// Settings files read from memory: each reading first asks `source` for the
// text of the file at its Linux path, and reads the file from disk only when
// the source does not hold it (answers false). Writing goes to disk unless a
// write sink (below) keeps it.
// None (the default): every file is read from disk. The readers' fuzz target
// hands its inputs over this way, so that an input opens no file.
void SetProfileReadSource(std::function<bool(const std::string& linuxPath, std::string& text)> source);
// Settings files written to memory: each write first offers the file's new
// text (at its Linux path) to `sink`, and when the sink keeps it (answers
// true) the file on disk is neither locked nor written. The text changed is
// the one the reading gives, so a read source and a sink that hold the same
// file make it a file in memory. None (the default): every write goes to disk.
void SetProfileWriteSink(std::function<bool(const std::string& linuxPath, const std::string& text)> sink);

}  // namespace platform

// The application profile (what MFC's CWinApp profile members forward to).
// An integer reads leading blanks, an optional '-', then "0x" and hexadecimal
// digits or decimal digits, up to the first other character (no digits: 0);
// a missing key gives the default.
UINT GetProfileIntA(LPCSTR section, LPCSTR key, int defaultValue);
std::string GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue);
// FALSE when the key is missing or does not decode.
BOOL GetProfileBinaryA(LPCSTR section, LPCSTR key, std::vector<BYTE>& data);
// Written as "%d".
BOOL WriteProfileIntA(LPCSTR section, LPCSTR key, int value);
// value NULL removes the key; key NULL removes the section.
BOOL WriteProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value);
BOOL WriteProfileBinaryA(LPCSTR section, LPCSTR key, const BYTE* data, UINT size);

// Named INI files, with the Win32 conventions:
// - section NULL lists the section names, key NULL the keys of a section, each
//   followed by a zero and the list by a second zero;
// - answers the characters copied without the final zero; a value that does
//   not fit is cut and the answer is size - 1 (size - 2 for a list);
// - a missing key gives the default (NULL: empty) without its trailing blanks.
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                               LPCSTR fileName);
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR fileName);
// value NULL removes the key; key NULL removes the section.
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);
