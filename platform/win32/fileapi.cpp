/*
 * Answers Win32 file and folder calls with POSIX ones. A caller's path goes through Resolve to
 * platform::ResolvePath, which gives a Linux path whose existing parts are matched ignoring ASCII
 * case; the system call works on that, and its errno becomes a Win32 error. Paths handed back get
 * backslashes. CreateFileA wraps a descriptor in a handle, and the read, write, seek and size
 * calls turn the handle back into the descriptor. The program folder, guarded by a mutex, is where
 * relative paths start.
 */
#include "win32/fileapi.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "win32/asciicase.h"
#include "win32/module.h"

namespace {

std::mutex g_folderLock;
std::string g_programFolder;  // empty: the executable's folder

// The running executable's path, read once: a field entry asks for its
// module's name dozens of times.
const std::string& ExecutablePath()
{
    static const std::string path = [] {
        std::vector<char> buf(4096);
        const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
        // readlink writes no terminator, so the text is built from the count. On failure the path
        // is empty and ParentOf answers ".".
        return n <= 0 ? std::string() : std::string(buf.data(), static_cast<std::size_t>(n));
    }();
    return path;
}

std::string ParentOf(const std::string& p)
{
    // "/opt/a" gives "/opt", "/a" gives "/", and a bare "a" gives ".".
    const auto slash = p.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return p.substr(0, slash);
}

bool Exists(const std::string& p)
{
    // lstat looks at the entry itself, so a link whose target is gone still counts as existing.
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0;
}

// The entry of `folder` that matches `name` ignoring ASCII case; the smallest
// in byte order when several do. Empty when none.
std::string FindNoCase(const std::string& folder, std::string_view name)
{
    // A folder that cannot be opened looks the same to the caller as one without a match.
    DIR* d = ::opendir(folder.c_str());
    if (!d) return {};
    std::string best;
    while (dirent* e = ::readdir(d)) {
        std::string_view entry(e->d_name);
        if (entry == "." || entry == "..") continue;
        // readdir has no fixed order; taking the smallest makes the answer independent of it. For
        // "data", "DATA" wins over "Data".
        if (platform::EqualNoCaseAscii(entry, name) && (best.empty() || entry < best)) best.assign(entry);
    }
    ::closedir(d);
    return best;
}

std::string Join(const std::string& folder, std::string_view name)
{
    std::string out = folder;
    // Avoids a doubled slash behind the root: "/" and "a" give "/a".
    if (out.empty() || out.back() != '/') out += '/';
    out.append(name);
    return out;
}

// Copies a text into a caller's buffer with GetModuleFileNameA's rules.
DWORD CopyOut(const std::string& text, LPSTR buffer, DWORD size)
{
    if (!buffer || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // The terminator needs a place too. A text of 5 characters in a buffer of 5 is cut to 4 and a
    // zero, and the answer 5, equal to the size, tells the caller of the cut.
    if (text.size() >= size) {
        std::memcpy(buffer, text.data(), size - 1);
        buffer[size - 1] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(text.size());
}

DWORD ErrnoToError(int e)
{
    switch (e) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case EACCES:
    case EPERM:
    case EROFS: return ERROR_ACCESS_DENIED;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENAMETOOLONG: return ERROR_INVALID_NAME;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    // An errno not listed is reported as a denied access.
    default: return ERROR_ACCESS_DENIED;
    }
}

// Resolves, or fails the call with ERROR_PATH_NOT_FOUND.
bool Resolve(LPCSTR path, std::string& out)
{
    if (!path || !*path) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    // ResolvePath answers an empty text for drive letters and UNC names, so those fail here.
    out = platform::ResolvePath(path);
    if (out.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    return true;
}

std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    return home && *home ? std::string(home) : std::string();
}

bool MakeFolders(const std::string& p)
{
    if (p.empty()) return false;
    std::string partial;
    std::size_t pos = 0;
    while (pos != std::string::npos) {
        // Makes the parents one by one: for "/a/b" first "/a", then, when no slash is left and pos
        // is npos, the whole path. Starting at pos + 1 passes over the leading slash. Folders
        // already made stay if a later one fails.
        pos = p.find('/', pos + 1);
        partial = p.substr(0, pos);
        if (!partial.empty() && ::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    struct stat st {};
    // EEXIST above also comes for a plain file of that name; this check makes sure that the end is
    // a folder.
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

namespace platform {

std::string ProgramFolder()
{
    {
        // The lock covers only the setting; the executable's path is a static that is set once and
        // needs none.
        std::lock_guard<std::mutex> g(g_folderLock);
        if (!g_programFolder.empty()) return g_programFolder;
    }
    return ParentOf(ExecutablePath());
}

std::string ProgramFolderSetting()
{
    std::lock_guard<std::mutex> g(g_folderLock);
    return g_programFolder;
}

void SetProgramFolder(std::string_view linuxPath)
{
    // Trailing slashes go, but a lone "/" stays. An empty text returns to the executable's folder.
    std::string p(linuxPath);
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    std::lock_guard<std::mutex> g(g_folderLock);
    g_programFolder = std::move(p);
}

// Splits the path into elements, settles "." and "..", and then walks down from the root or the
// program folder. The result need not exist, so callers can use it to create files. An empty
// answer means that the path cannot be mapped.
std::string ResolvePath(std::string_view gamePath)
{
    if (gamePath.empty()) return {};
    if (gamePath.size() >= 2 && gamePath[1] == ':') return {};  // drive letter
    const bool isSep0 = gamePath[0] == '\\' || gamePath[0] == '/';
    if (gamePath.size() >= 2 && isSep0 && (gamePath[1] == '\\' || gamePath[1] == '/')) return {};  // UNC
    std::vector<std::string_view> elements;
    std::size_t start = 0;
    // Runs one step past the end, so that the last element is closed without a separator behind
    // it.
    for (std::size_t i = 0; i <= gamePath.size(); ++i) {
        if (i == gamePath.size() || gamePath[i] == '\\' || gamePath[i] == '/') {
            std::string_view e = gamePath.substr(start, i - start);
            start = i + 1;
            if (e.empty() || e == ".") continue;
            if (e == "..") {
                // ".." is settled in the text, before the file system is asked, and is dropped
                // where no element is left: "a\..\..\b" gives just "b" under the start.
                if (!elements.empty()) elements.pop_back();
                continue;
            }
            elements.push_back(e);
        }
    }
    std::string out = isSep0 ? std::string("/") : ProgramFolder();
    // A path that exists as written is the answer: each of its folders then
    // exists as written too. One look-up instead of one per element, for
    // the commonest case.
    std::string exactPath = out;
    for (std::string_view e : elements) exactPath = Join(exactPath, e);
    // Without elements the walk below does nothing and the start itself is the answer.
    if (!elements.empty() && Exists(exactPath)) return exactPath;
    bool searching = true;
    for (std::string_view e : elements) {
        std::string exact = Join(out, e);
        // An exact name comes before one that differs in case, so the folder is listed only when
        // the exact name is missing.
        if (searching && !Exists(exact)) {
            std::string match = FindNoCase(out, e);
            if (!match.empty()) {
                out = Join(out, match);
                continue;
            }
            // From here on the names are added as the caller wrote them. With only "data" present,
            // "DATA\New\x.txt" gives "data/New/x.txt" under the start.
            searching = false;  // nothing below a missing element exists either
        }
        out = std::move(exact);
    }
    return out;
}

std::string ToGamePath(std::string_view linuxPath)
{
    // No drive letter is added; ResolvePath reads the leading backslash as the root, so the result
    // can be passed back in.
    std::string out(linuxPath);
    std::replace(out.begin(), out.end(), '/', '\\');
    return out;
}

std::string DocumentsFolder()
{
    std::string folder;
    if (const char* xdg = std::getenv("XDG_DOCUMENTS_DIR"); xdg && *xdg)
        folder = xdg;
    else if (std::string home = HomeFolder(); !home.empty())
        folder = home + "/Documents";
    else
        return {};
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    // Asking also makes the folder; an empty answer means it could not be made.
    return MakeFolders(folder) ? folder : std::string();
}

}  // namespace platform

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size)
{
    const std::string& exe = ExecutablePath();
    // The folder is the program folder setting where one is made, even if the executable itself
    // lies elsewhere.
    const std::string folder = platform::ProgramFolder();
    std::string name = exe.substr(exe.find_last_of('/') + 1);
    if (module) {
        const std::string moduleName = platform::ModuleName(module);
        // A module without a name keeps the executable's.
        if (!moduleName.empty()) name = moduleName;
    }
    return CopyOut(platform::ToGamePath(Join(folder, name)), buffer, size);
}

DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer)
{
    std::vector<char> buf(4096);
    if (!::getcwd(buf.data(), buf.size())) {
        SetLastError(ErrnoToError(errno));
        return 0;
    }
    const std::string text = platform::ToGamePath(buf.data());
    // The size needed counts the terminator, the length answered on success does not: "\ab" needs
    // 4 and answers 3. A null buffer is thus a size query.
    if (!buffer || text.size() + 1 > size) return static_cast<DWORD>(text.size() + 1);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<DWORD>(text.size());
}

BOOL SetCurrentDirectoryA(LPCSTR path)
{
    std::string p;
    if (!Resolve(path, p)) return FALSE;
    // Changes the process's directory; ResolvePath does not ask for it but joins relative names to
    // ProgramFolder.
    if (::chdir(p.c_str()) != 0) {
        SetLastError(ErrnoToError(errno));
        return FALSE;
    }
    return TRUE;
}

BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES)
{
    std::string p;
    if (!Resolve(path, p)) return FALSE;
    if (::mkdir(p.c_str(), 0755) != 0) {
        // For mkdir, ENOENT means that a parent is missing, hence the path error instead of the
        // file error.
        SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrnoToError(errno));
        return FALSE;
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL RemoveDirectoryA(LPCSTR path)
{
    std::string p;
    if (!Resolve(path, p)) return FALSE;
    if (::rmdir(p.c_str()) != 0) {
        SetLastError(ErrnoToError(errno));
        return FALSE;
    }
    return TRUE;
}

BOOL DeleteFileA(LPCSTR path)
{
    std::string p;
    if (!Resolve(path, p)) return FALSE;
    struct stat st {};
    // Folders are left to RemoveDirectoryA. lstat does not follow links, so a link to a folder is
    // removed as a link.
    if (::lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (::unlink(p.c_str()) != 0) {
        SetLastError(ErrnoToError(errno));
        return FALSE;
    }
    return TRUE;
}

BOOL MoveFileA(LPCSTR from, LPCSTR to)
{
    std::string a, b;
    if (!Resolve(from, a) || !Resolve(to, b)) return FALSE;
    if (!Exists(a)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    // rename would replace an existing file without a word, so the target is checked first.
    if (Exists(b)) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    if (::rename(a.c_str(), b.c_str()) != 0) {
        SetLastError(ErrnoToError(errno));
        return FALSE;
    }
    return TRUE;
}

DWORD GetFileAttributesA(LPCSTR path)
{
    std::string p;
    if (!Resolve(path, p)) return INVALID_FILE_ATTRIBUTES;
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) {
        SetLastError(ErrnoToError(errno));
        return INVALID_FILE_ATTRIBUTES;
    }
    DWORD attributes = 0;
    if (S_ISDIR(st.st_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
    // Tells whether this process may write, not what a single mode bit says.
    if (::access(p.c_str(), W_OK) != 0) attributes |= FILE_ATTRIBUTE_READONLY;
    const std::string_view name(p.c_str() + p.find_last_of('/') + 1);
    if (!name.empty() && name[0] == '.') attributes |= FILE_ATTRIBUTE_HIDDEN;
    // NORMAL is used only when no other attribute is set.
    if (attributes == 0) attributes = FILE_ATTRIBUTE_NORMAL;
    return attributes;
}

HRESULT SHGetFolderPathA(HWND, int folder, HANDLE, DWORD, LPSTR path)
{
    // The documents folder is made whenever it is asked for; the
    // configuration folder only with CSIDL_FLAG_CREATE.
    std::string folderPath;
    // The create flag shares the argument with the folder's number and must be masked off before
    // the comparison.
    switch (folder & ~CSIDL_FLAG_CREATE) {
    case CSIDL_PERSONAL: folderPath = platform::DocumentsFolder(); break;
    case CSIDL_APPDATA:
    case CSIDL_LOCAL_APPDATA: {
        if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
            folderPath = xdg;
        else if (std::string home = HomeFolder(); !home.empty())
            folderPath = home + "/.config";
        if (!folderPath.empty() && (folder & CSIDL_FLAG_CREATE) && !MakeFolders(folderPath)) folderPath.clear();
        break;
    }
    default: break;
    }
    if (folderPath.empty() || !path) return E_FAIL;
    const std::string text = platform::ToGamePath(folderPath);
    // The caller passes no buffer size, so MAX_PATH is the limit. It includes the terminator,
    // which leaves MAX_PATH - 1 characters for the text.
    if (text.size() >= MAX_PATH) return E_FAIL;
    std::memcpy(path, text.c_str(), text.size() + 1);
    return S_OK;
}

BOOL SHGetSpecialFolderPathA(HWND owner, LPSTR path, int folder, BOOL create)
{
    return SUCCEEDED(SHGetFolderPathA(owner, folder | (create ? CSIDL_FLAG_CREATE : 0), nullptr, 0, path)) ? TRUE
                                                                                                           : FALSE;
}

// ---- files by handle ---------------------------------------------------------

HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD, LPSECURITY_ATTRIBUTES, DWORD disposition, DWORD, HANDLE)
{
    std::string p;
    if (!Resolve(path, p)) return INVALID_HANDLE_VALUE;
    // Keeps the descriptor from passing to a program started by exec.
    int flags = O_CLOEXEC;
    const bool reads = (access & GENERIC_READ) != 0;
    const bool writes = (access & GENERIC_WRITE) != 0;
    // An access with neither read nor write opens for reading.
    flags |= reads && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY;
    struct stat st {};
    // Must be asked before open, which may create the file; the last error below depends on it.
    const bool existed = ::stat(p.c_str(), &st) == 0;
    switch (disposition) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING: flags |= O_TRUNC; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
    }
    // Linux opens a folder for reading without an error, so it is refused here.
    if (existed && S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    const int fd = ::open(p.c_str(), flags, 0644);
    if (fd < 0) {
        // EEXIST comes from O_EXCL, set for CREATE_NEW; ErrnoToError would give the code that
        // CreateDirectoryA uses.
        SetLastError(errno == EEXIST ? ERROR_FILE_EXISTS : ErrnoToError(errno));
        return INVALID_HANDLE_VALUE;
    }
    const bool always = disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS;
    // Success sets the last error too: callers of the two ALWAYS dispositions learn from it
    // whether the file was there before.
    SetLastError(always && existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return platform::AddFileHandle(fd);
}

namespace {

// ReadFile and WriteFile: moves count bytes between the buffer and the file
// at its pointer; reading stops early only at the end of the file.
BOOL TransferFile(HANDLE file, void* buffer, DWORD count, LPDWORD moved, LPOVERLAPPED overlapped, bool writing)
{
    // Cleared first, so that the early failures below leave a count of 0.
    if (moved) *moved = 0;
    const int fd = platform::FileDescriptorOf(file);
    if (fd < 0) return FALSE;
    if (overlapped || (count && !buffer)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD done = 0;
    BOOL ok = TRUE;
    // One read or write may move fewer bytes than asked, so the rest is tried again. A count of 0
    // succeeds without a system call.
    while (done < count) {
        BYTE* at = static_cast<BYTE*>(buffer) + done;
        const ssize_t n = writing ? ::write(fd, at, count - done) : ::read(fd, at, count - done);
        // A signal came before anything was moved; errno is meaningful only because n is negative.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || (n == 0 && writing)) {
            // A write that answers 0 sets no errno, so n is tested first.
            SetLastError(n == 0 || errno == EISDIR ? ERROR_ACCESS_DENIED : ErrnoToError(errno));
            ok = FALSE;
            break;
        }
        // The end of the file is a success with a smaller count: 100 asked with 30 left gives TRUE
        // and 30.
        if (n == 0) break;
        done += static_cast<DWORD>(n);
    }
    // Also written after a failure, with what was moved until then.
    if (moved) *moved = done;
    return ok;
}

}  // namespace

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD read, LPOVERLAPPED overlapped)
{
    return TransferFile(file, buffer, count, read, overlapped, false);
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD written, LPOVERLAPPED overlapped)
{
    // The const is cast away only to share the loop; with writing set, the buffer is just read.
    return TransferFile(file, const_cast<void*>(buffer), count, written, overlapped, true);
}

DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method)
{
    const int fd = platform::FileDescriptorOf(file);
    if (fd < 0) return INVALID_SET_FILE_POINTER;
    // With a high part the two halves form one signed 64-bit distance: high -1 and low 0xFFFFFFF0
    // mean -16. The casts to DWORD keep the low half's sign from spilling into the high half.
    // Without it, the distance is a signed 32-bit number.
    const long long move =
        distanceHigh
            ? static_cast<long long>((static_cast<unsigned long long>(static_cast<DWORD>(*distanceHigh)) << 32) |
                                     static_cast<DWORD>(distance))
            : static_cast<long long>(distance);
    long long base = 0;
    switch (method) {
    case FILE_BEGIN: break;
    case FILE_CURRENT: base = ::lseek(fd, 0, SEEK_CUR); break;
    case FILE_END: {
        struct stat st {};
        base = ::fstat(fd, &st) == 0 ? st.st_size : -1;
        break;
    }
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_SET_FILE_POINTER;
    }
    if (base < 0) {
        SetLastError(ErrnoToError(errno));
        return INVALID_SET_FILE_POINTER;
    }
    const long long target = base + move;
    // Checked before the seek, so a refused move leaves the file pointer where it was. Without a
    // high part, a position past 0xFFFFFFFF could not be reported back.
    if (target < 0 || (!distanceHigh && target > 0xFFFFFFFFLL)) {
        SetLastError(target < 0 ? ERROR_NEGATIVE_SEEK : ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    if (::lseek(fd, static_cast<off_t>(target), SEEK_SET) < 0) {
        SetLastError(ErrnoToError(errno));
        return INVALID_SET_FILE_POINTER;
    }
    if (distanceHigh) *distanceHigh = static_cast<LONG>(static_cast<unsigned long long>(target) >> 32);
    // The low half of a valid position can equal INVALID_SET_FILE_POINTER; the cleared error lets
    // the caller tell the two apart.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(target);
}

DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh)
{
    const int fd = platform::FileDescriptorOf(file);
    if (fd < 0) return INVALID_FILE_SIZE;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        SetLastError(ErrnoToError(errno));
        return INVALID_FILE_SIZE;
    }
    const auto size = static_cast<unsigned long long>(st.st_size);
    // A file of 5 GiB gives high 1 and low 0x40000000. Without sizeHigh only the low half reaches
    // the caller.
    if (sizeHigh) *sizeHigh = static_cast<DWORD>(size >> 32);
    // As in SetFilePointer, a low half of 0xFFFFFFFF is a failure only when an error is set.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(size);
}
