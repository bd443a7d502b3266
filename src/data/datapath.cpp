/*
 * Turns data file numbers into full paths and reads the files without letting a file exception
 * out. A number picks an entry of one constant table, and the running program's folder, worked out
 * afresh on each call, goes in front of it. The path then goes to OpenDataFile, and the opened
 * CFile to the length and read helpers, which turn a thrown exception into false.
 */
#include "data/datapath.h"

#include "win32/fileapi.h"

namespace {

// An entry's position is its file number, so a line added or removed in the middle renumbers those
// after it. Too few entries would still compile, leaving null pointers at the end that
// GetDataFilePath would try to append.
const char* const kDataFiles[DATA_FILE_COUNT] = {
    "0010\\0000\\00000000.bin",   // 0
    "0010\\0000\\00000001.bin",   // 1 cursor images
    "0000\\bin\\80000000.bin",    // 2
    "0000\\local\\dt000000.bin",  // 3
    "0000\\local\\dt000001.bin",  // 4 static data tables
    "0000\\local\\dt000002.bin",  // 5 format messages
    "0000\\local\\dt000003.bin",  // 6
    "0000\\local\\dt000004.bin",  // 7 command table
    "0000\\local\\dt000005.bin",  // 8
    "0000\\local\\dt000100.bin",  // 9 .. 16: numbered message maps
    "0000\\local\\dt000101.bin",
    "0000\\local\\dt000102.bin",
    "0000\\local\\dt000103.bin",
    "0000\\local\\dt000104.bin",
    "0000\\local\\dt000105.bin",
    "0000\\local\\dt000106.bin",
    "0000\\local\\dt000107.bin",
    "0000\\bin\\10000000.bin",    // 17
    "0000\\bin\\10000001.bin",    // 18
    "0000\\bin\\00000000.bin",    // 19 forbidden words
    "0000\\bin\\00000001.bin",    // 20
    "0000\\bin\\00000002.bin",    // 21 forbidden names
    "0000\\bin\\00000003.bin",    // 22
    "0000\\bin\\00000004.bin",    // 23 bus stops
    "0000\\bin\\00000005.bin",    // 24
    "0000\\bin\\00000006.bin",    // 25
    "0000\\bin\\00000007.bin",    // 26
    "0000\\bin\\00000008.bin",    // 27
    "0010\\local\\gm000000.bin",  // 28 graphic sets
    "0010\\local\\gm000001.bin",  // 29
    "0010\\local\\gm000002.bin",  // 30
    "0010\\local\\gm000003.bin",  // 31
    "0010\\0000\\kp000000.bin",   // 32 compass map
    "0010\\0000\\tm000000.bin",   // 33 town maps
    "0010\\0001\\is%06d.bin",     // 34 .. 47: numbered families
    "0010\\0001\\im%06d.bin",
    "0010\\0001\\sa%06d.bin",
    "0010\\0001\\sb%06d.bin",
    "0010\\0001\\sc%06d.bin",
    "0010\\0001\\sd%06d.bin",
    "0010\\0001\\se%06d.bin",
    "0010\\0001\\sf%06d.bin",
    "0010\\0001\\sg%06d.bin",
    "0010\\0002\\sw%06d.bin",
    "0010\\0002\\sx%06d.bin",
    "0010\\0002\\sy%06d.bin",
    "0010\\0002\\sz%06d.bin",
    "0002\\%08d.bin",        // 47
    "0002\\g000000.bin",     // 48 shadow
    "0000\\bin\\idata.bin",  // 49 quest records
    "0001\\0000.bin",        // 50
    "0001\\0001.bin",        // 51
    "0001\\0002.bin",        // 52 ship models
    "0001\\oc0001.bin",      // 53
    "0001\\oc0002.bin",      // 54
    "0001\\oc0000.bin",      // 55
    "0003\\cm000000.bin",    // 56
    "0003\\wm000000.bin",    // 57
    "0003\\gm000000.bin",    // 58
    "0003\\gt000000.bin",    // 59
    "0003\\lm000000.bin",    // 60
    "0003\\lt000000.bin",    // 61
    "0003\\bt000000.bin",    // 62
    "0003\\wt000000.bin",    // 63
    "0003\\wt000001.bin",    // 64
    "0003\\wt000002.bin",    // 65
    "0003\\wt000003.bin",    // 66
    "0003\\wt000004.bin",    // 67
    "0003\\wt000005.bin",    // 68
    "0001\\ef1000.bin",      // 69
    "0011\\VESKLOGO.mpg",    // 70
    "0011\\OPENING.mpg",     // 71
    "0011\\RyCREDIT.mpg",    // 72
};

}  // namespace

const char* GetDataFileRelativePath(unsigned index) { return index < DATA_FILE_COUNT ? kDataFiles[index] : nullptr; }

bool GetDataFilePath(unsigned index, std::string& path)
{
    if (index >= DATA_FILE_COUNT) return false;
    // With the program in C:\Game\, index 4 gives C:\Game\0000\local\dt000001.bin.
    path = GetProgramFolder() + kDataFiles[index];
    return true;
}

std::string ProgramFolderFromModuleName(const std::string& moduleName)
{
    // For C:\Game\client.exe the last backslash is at 7, so the first 8 characters, C:\Game\,
    // remain. A forward slash does not count as a separator.
    const size_t cut = moduleName.find_last_of('\\');
    if (cut == std::string::npos) return std::string();
    return moduleName.substr(0, cut + 1);
}

std::string GetProgramFolder()
{
    char module[MAX_PATH + 1] = {};
    // A failed call returns 0, which makes the folder empty and the data paths relative. A name
    // cut for length returns MAX_PATH, still inside the buffer.
    const DWORD n = GetModuleFileNameA(nullptr, module, MAX_PATH);
    return ProgramFolderFromModuleName(std::string(module, n < MAX_PATH ? n : MAX_PATH));
}

std::string MakeProgramPath(const std::string& relative) { return GetProgramFolder() + relative; }

bool OpenDataFile(CFile& file, const std::string& path)
{
    // The empty path is refused before Open is tried.
    return !path.empty() && file.Open(path.c_str(), CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary);
}

bool GetDataFileLength(CFile& file, ULONGLONG& length)
{
    try {
        // GetLength may throw before the assignment, in which case length keeps its old value.
        length = file.GetLength();
        return true;
    } catch (CException* e) {
        // The class library throws exceptions by pointer, so the handler must release them with
        // Delete.
        e->Delete();
        return false;
    }
}

bool ReadDataFileAt(CFile& file, void* buffer, DWORD count, ULONGLONG position)
{
    try {
        // The seek is absolute, so the result does not depend on earlier reads; the file's
        // position does move.
        file.Seek(static_cast<LONGLONG>(position), CFile::begin);
        // Asking for 8 bytes at position 96 of a 100-byte file reads 4 and answers false, with the
        // start of buffer already overwritten.
        return file.Read(buffer, count) == count;
    } catch (CException* e) {
        e->Delete();
        return false;
    }
}
