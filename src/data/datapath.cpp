#include "data/datapath.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <mutex>
#include <vector>

namespace {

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
    "0000\\bin\\10000000.bin",  // 17
    "0000\\bin\\10000001.bin",  // 18
    "0000\\bin\\00000000.bin",  // 19 forbidden words
    "0000\\bin\\00000001.bin",  // 20
    "0000\\bin\\00000002.bin",  // 21 forbidden names
    "0000\\bin\\00000003.bin",  // 22
    "0000\\bin\\00000004.bin",  // 23 bus stops
    "0000\\bin\\00000005.bin",  // 24
    "0000\\bin\\00000006.bin",  // 25
    "0000\\bin\\00000007.bin",  // 26
    "0000\\bin\\00000008.bin",  // 27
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
    "0002\\%08d.bin",          // 47
    "0002\\g000000.bin",       // 48 shadow
    "0000\\bin\\idata.bin",    // 49 quest records
    "0001\\0000.bin",          // 50
    "0001\\0001.bin",          // 51
    "0001\\0002.bin",          // 52 ship models
    "0001\\oc0001.bin",        // 53
    "0001\\oc0002.bin",        // 54
    "0001\\oc0000.bin",        // 55
    "0003\\cm000000.bin",      // 56
    "0003\\wm000000.bin",      // 57
    "0003\\gm000000.bin",      // 58
    "0003\\gt000000.bin",      // 59
    "0003\\lm000000.bin",      // 60
    "0003\\lt000000.bin",      // 61
    "0003\\bt000000.bin",      // 62
    "0003\\wt000000.bin",      // 63
    "0003\\wt000001.bin",      // 64
    "0003\\wt000002.bin",      // 65
    "0003\\wt000003.bin",      // 66
    "0003\\wt000004.bin",      // 67
    "0003\\wt000005.bin",      // 68
    "0001\\ef1000.bin",        // 69
    "0011\\VESKLOGO.mpg",      // 70
    "0011\\OPENING.mpg",       // 71
    "0011\\RyCREDIT.mpg",      // 72
};

std::mutex g_folderLock;
std::string g_programFolder;
bool g_folderSet = false;

std::string ExecutableFolder()
{
    std::vector<char> buf(PATH_MAX + 1);
    const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return std::string();
    return ProgramFolderFromModuleName(std::string(buf.data(), static_cast<size_t>(n)));
}

bool Exists(const std::string& p)
{
    struct stat st;
    return ::stat(p.c_str(), &st) == 0;
}

// The entry of folder whose name equals name without regard to case.
bool FindNoCase(const std::string& folder, const std::string& name, std::string& found)
{
    DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!d) return false;
    bool ok = false;
    while (dirent* e = ::readdir(d)) {
        if (::strcasecmp(e->d_name, name.c_str()) == 0) {
            found = e->d_name;
            ok = true;
            break;
        }
    }
    ::closedir(d);
    return ok;
}

}  // namespace

const char* GetDataFileRelativePath(unsigned index)
{
    return index < DATA_FILE_COUNT ? kDataFiles[index] : nullptr;
}

bool GetDataFilePath(unsigned index, std::string& path)
{
    if (index >= DATA_FILE_COUNT) return false;
    path = GetProgramFolder() + kDataFiles[index];
    return true;
}

std::string ProgramFolderFromModuleName(const std::string& moduleName)
{
    const size_t cut = moduleName.find_last_of("\\/");
    if (cut == std::string::npos) return std::string();
    return moduleName.substr(0, cut + 1);
}

const std::string& GetProgramFolder()
{
    std::lock_guard<std::mutex> lock(g_folderLock);
    if (!g_folderSet) {
        g_programFolder = ExecutableFolder();
        g_folderSet = true;
    }
    return g_programFolder;
}

void SetProgramFolder(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(g_folderLock);
    if (folder.empty()) {
        g_programFolder = ExecutableFolder();
    } else {
        g_programFolder = folder;
        const char last = folder.back();
        if (last != '\\' && last != '/') g_programFolder += '/';
    }
    g_folderSet = true;
}

std::string MakeProgramPath(const std::string& relative)
{
    return GetProgramFolder() + relative;
}

std::string ResolveDataPath(const std::string& path)
{
    std::string converted = path;
    for (char& c : converted)
        if (c == '\\') c = '/';
    if (converted.empty() || Exists(converted)) return converted;

    // Rebuild component by component, keeping the existing prefix as it is.
    std::string out;
    size_t pos = 0;
    if (converted[0] == '/') {
        out = "/";
        pos = 1;
    }
    while (pos <= converted.size()) {
        size_t next = converted.find('/', pos);
        if (next == std::string::npos) next = converted.size();
        const std::string part = converted.substr(pos, next - pos);
        if (!part.empty()) {
            std::string candidate = out + part;
            if (!Exists(candidate)) {
                std::string found;
                if (!FindNoCase(out.empty() ? std::string(".") : out, part, found)) return converted;
                candidate = out + found;
            }
            out = candidate;
            if (next < converted.size()) out += '/';
        }
        pos = next + 1;
    }
    return out;
}

int OpenDataFileForRead(const std::string& path)
{
    const std::string real = ResolveDataPath(path);
    const int fd = ::open(real.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}
