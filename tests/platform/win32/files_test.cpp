/*
 * Checks how paths and files written the game's way, with backslashes and in any letter case, are
 * mapped onto a host folder. Each Paths test gets a small tree in a temporary folder set as the
 * program folder, then asks platform::ResolvePath directly or goes through the Win32 calls, which
 * resolve relative names in that same folder. After a call that fails, GetLastError is read before
 * another Win32 call can change it. The SpecialFolders test works without that tree and steers the
 * result through environment variables, which belong to the whole process.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "test_support.h"
#include "win32/fileapi.h"

namespace {

class Paths : public ::testing::Test {
protected:
    // The names on disk mix upper and lower case on purpose: a test that finds them under another
    // spelling shows that the lookup ignored case, not that the host path happened to match.
    void SetUp() override
    {
        dir_.Write("0000/Local/DT000001.bin", "x");
        dir_.Write("0001/0000.tbl", "x");
        dir_.Write("Help/index.htm", "x");
        platform::SetProgramFolder(dir_.path().string());
    }
    // The program folder is a setting of the process, not of this object. It is changed here
    // because TearDown runs before dir_ is destroyed, so it does not keep naming the fixture's
    // folder.
    void TearDown() override { platform::SetProgramFolder(""); }
    std::string Root() const { return dir_.path().string(); }
    testsupport::TempDir dir_;
};

TEST_F(Paths, ResolvesBackslashAndCaseInsensitively)
{
    struct Case {
        const char* game;
        const char* expected;
    };  // expected relative to the program folder
    // Elements that exist come back in the spelling on disk, so "help\INDEX.HTM" gives
    // "/Help/index.htm". From the first element that does not exist, the rest keeps the caller's
    // spelling and only the separators change, as in the "NoSuch" row.
    const Case cases[] = {
        {"0000\\local\\dt000001.bin", "/0000/Local/DT000001.bin"},
        {"0000/LOCAL/Dt000001.BIN", "/0000/Local/DT000001.bin"},
        {"0001\\0000.tbl", "/0001/0000.tbl"},
        {"help\\INDEX.HTM", "/Help/index.htm"},
        {".\\0001\\\\0000.tbl", "/0001/0000.tbl"},                  // "." and empty elements dropped
        {"0000\\..\\0001\\0000.tbl", "/0001/0000.tbl"},             // ".." taken lexically
        {"0000\\local\\new file.txt", "/0000/Local/new file.txt"},  // missing leaf kept as written
        {"NoSuch\\Sub\\f.bin", "/NoSuch/Sub/f.bin"},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::ResolvePath(c.game), Root() + c.expected) << c.game;
}

TEST_F(Paths, AbsoluteAndRejectedForms)
{
    // Absolute paths in game form lead back to the same file.
    const std::string game = platform::ToGamePath(Root() + "/0000/local/dt000001.bin");
    EXPECT_EQ(game.find('/'), std::string::npos);
    // The path went in with "local" and "dt000001.bin" in lower case, so the result shows that an
    // absolute path, too, is matched to the spelling on disk.
    EXPECT_EQ(platform::ResolvePath(game), Root() + "/0000/Local/DT000001.bin");
    // In order: a path with a drive, a path relative to a drive, a network share and the empty
    // path. ResolvePath answers each with an empty string, and the Win32 call reports a missing
    // path rather than a missing file.
    for (const char* bad : {"C:\\Windows\\system32", "c:foo", "\\\\server\\share\\x", ""}) {
        EXPECT_EQ(platform::ResolvePath(bad), "") << bad;
        EXPECT_EQ(GetFileAttributesA(bad), INVALID_FILE_ATTRIBUTES) << bad;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND)) << bad;
    }
}

TEST_F(Paths, ModuleFileNameIsInTheProgramFolder)
{
    char buf[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, buf, sizeof buf);
    ASSERT_GT(n, 0u);
    // On success the answer is the length without the closing zero, so it stays below the buffer
    // size. An answer equal to the size would mean a cut name.
    ASSERT_LT(n, sizeof buf);
    const std::string path(buf, n);
    // The game cuts at the last backslash to find its folder.
    const std::string folder = path.substr(0, path.find_last_of('\\') + 1);
    // The cut keeps the backslash, while the path made from Root() ends without one, hence the one
    // added on the right.
    EXPECT_EQ(folder, platform::ToGamePath(Root()) + "\\");
    EXPECT_EQ(platform::ResolvePath(folder + "0001\\0000.TBL"), Root() + "/0001/0000.tbl");

    // Too small a buffer: cut, terminated, answers the size.
    char small[4];
    // Three characters and the zero fill the four bytes. The answer is 4, the buffer size, and not
    // the 3 characters copied.
    EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof small), 4u);
    EXPECT_EQ(small[3], '\0');
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST_F(Paths, DirectoriesFilesAndAttributes)
{
    EXPECT_TRUE(CreateDirectoryA("Screenshots", nullptr));
    EXPECT_FALSE(CreateDirectoryA("screenshots", nullptr));  // exists, in another case
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // Only the last element is created. A missing parent makes the call fail instead of being made
    // along the way.
    EXPECT_FALSE(CreateDirectoryA("NoParent\\child", nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    // The mask leaves the other attribute bits out of the comparison, since only the folder bit
    // matters here.
    EXPECT_EQ(GetFileAttributesA("SCREENSHOTS") & FILE_ATTRIBUTE_DIRECTORY,
              static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(GetFileAttributesA("help\\index.htm") & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_EQ(GetFileAttributesA("help\\missing.htm"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(DeleteFileA("Screenshots"));  // a folder is not a file
    EXPECT_TRUE(DeleteFileA("HELP\\Index.htm"));
    EXPECT_EQ(GetFileAttributesA("help\\index.htm"), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(DeleteFileA("help\\index.htm"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // This succeeds only because the failed DeleteFileA above left the folder in place.
    EXPECT_TRUE(RemoveDirectoryA("screenshots"));
}

TEST_F(Paths, MoveNeverReplacesAndCurrentFolderSizes)
{
    EXPECT_TRUE(MoveFileA("help\\INDEX.htm", "Help\\moved.htm"));
    EXPECT_EQ(GetFileAttributesA("help\\index.htm"), INVALID_FILE_ATTRIBUTES);
    // A second source file is needed: with an existing source, the taken target is the one reason
    // left for the next move to fail.
    dir_.Write("Help/other.htm", "y");
    EXPECT_FALSE(MoveFileA("help\\other.htm", "HELP\\MOVED.HTM"));  // the target exists
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_FALSE(MoveFileA("help\\none.htm", "help\\x.htm"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    // Size query: the room needed including the zero; then the length without it.
    const DWORD need = GetCurrentDirectoryA(0, nullptr);
    ASSERT_GT(need, 1u);
    std::string buf(need, '\0');
    // One character too few: the answer is again the full room needed, zero included, as for the
    // size query. With exactly enough room it drops to need - 1, so a caller tells the two apart
    // by comparing with the size it passed.
    EXPECT_EQ(GetCurrentDirectoryA(need - 1, buf.data()), need);
    EXPECT_EQ(GetCurrentDirectoryA(need, buf.data()), need - 1);
    // The folder in game form starts with a backslash and has no drive letter.
    EXPECT_EQ(buf[0], '\\');
    EXPECT_EQ(buf.find('/'), std::string::npos);
}

TEST_F(Paths, FilesByHandleReadSeekAndWrite)
{
    // "x" written by the fixture; open it case-insensitively by game path.
    HANDLE h = CreateFileA("0000\\LOCAL\\dt000001.bin", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // high and n start with values other than the expected ones, so the checks fail if a call
    // leaves them untouched.
    DWORD high = 7;
    EXPECT_EQ(GetFileSize(h, &high), 1u);
    EXPECT_EQ(high, 0u);
    char buf[4] = {};
    DWORD n = 9;
    EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));  // short only at the end
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(buf[0], 'x');
    // Reading at the end of the file is a success with zero bytes, not an error. Callers must look
    // at n to notice the end.
    EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_BEGIN), 0u);
    // The position is 0 here, so going back 2 would land before the start. The move is refused
    // with its own error code.
    EXPECT_EQ(SetFilePointer(h, -2, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
    // The file is 1 byte long, and 5 beyond its end is position 6.
    EXPECT_EQ(SetFilePointer(h, 5, nullptr, FILE_END), 6u);  // past the end is allowed
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_FALSE(ReadFile(h, buf, 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

    // The error is checked for calls that open a file as well: OPEN_ALWAYS reports
    // ERROR_ALREADY_EXISTS along with a valid handle when the file was there.
    struct Case {
        const char* path;
        DWORD disposition;
        bool opens;
        DWORD error;
    } cases[] = {
        {"0000\\missing.bin", OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND},
        {"0000\\local", OPEN_EXISTING, false, ERROR_ACCESS_DENIED},  // a folder
        {"0001\\0000.tbl", CREATE_NEW, false, ERROR_FILE_EXISTS},
        {"0001\\0000.tbl", OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS},
        {"0001\\new.bin", CREATE_NEW, true, ERROR_SUCCESS},
        {"0001\\0000.tbl", 9, false, ERROR_INVALID_PARAMETER},
    };
    // The rows run in order in one tree. The CREATE_NEW row that succeeds follows one that left
    // ERROR_ALREADY_EXISTS, so its ERROR_SUCCESS shows that the call resets the last error.
    // GetLastError comes before CloseHandle, which could change it.
    for (const Case& c : cases) {
        h = CreateFileA(c.path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, c.disposition, FILE_ATTRIBUTE_NORMAL,
                        nullptr);
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens) << c.path;
        EXPECT_EQ(GetLastError(), c.error) << c.path;
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }

    // Written through one handle, read back through another.
    h = CreateFileA("0001\\new.bin", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(h, "abcdef", 6, &written, nullptr));
    EXPECT_EQ(written, 6u);
    CloseHandle(h);
    h = CreateFileA("0001\\new.bin", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(SetFilePointer(h, 4, nullptr, FILE_BEGIN), 4u);
    EXPECT_TRUE(ReadFile(h, buf, 2, &n, nullptr));
    // ReadFile adds no closing zero, so the text is built from the count: 2 bytes from offset 4 of
    // "abcdef".
    EXPECT_EQ(std::string(buf, n), "ef");
    CloseHandle(h);
}

TEST(SpecialFolders, DocumentsFolderIsMadeAndReturnedInGameForm)
{
    testsupport::TempDir home;
    const char* oldHome = std::getenv("HOME");
    // The values are copied because setenv and unsetenv may invalidate the pointers from getenv.
    // The pointers are later used only to tell whether a variable was set.
    const std::string savedHome = oldHome ? oldHome : "";
    const char* oldXdg = std::getenv("XDG_DOCUMENTS_DIR");
    const std::string savedXdg = oldXdg ? oldXdg : "";
    setenv("HOME", home.path().c_str(), 1);
    // Without this variable the documents folder falls back to "Documents" under HOME. Further
    // down it is set again and then takes precedence.
    unsetenv("XDG_DOCUMENTS_DIR");
    char path[MAX_PATH] = {};
    EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
    EXPECT_EQ(std::string(path), platform::ToGamePath(home.path().string() + "/Documents"));
    // The temporary home had no such folder, so the call itself must have created it.
    EXPECT_TRUE(std::filesystem::is_directory(home.path() / "Documents"));
    setenv("XDG_DOCUMENTS_DIR", (home.path() / "Docs").c_str(), 1);
    // This older call answers a BOOL and takes its arguments in another order, but must follow the
    // same variable.
    EXPECT_TRUE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_PERSONAL, TRUE));
    EXPECT_EQ(std::string(path), platform::ToGamePath(home.path().string() + "/Docs"));
    EXPECT_EQ(SHGetFolderPathA(nullptr, 0x0024 /* the Windows folder */, nullptr, 0, path), E_FAIL);
    if (oldHome) setenv("HOME", savedHome.c_str(), 1);
    if (oldXdg)
        setenv("XDG_DOCUMENTS_DIR", savedXdg.c_str(), 1);
    else
        unsetenv("XDG_DOCUMENTS_DIR");
}

}  // namespace
