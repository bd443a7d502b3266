// CFile over POSIX file descriptors, CStdioFile over C streams, CMemFile.

#include "mfc/file.h"

#include "win32/codepage.h"
#include "win32/fileapi.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

// Opens game paths as Linux files and moves bytes to and from them, raising CFileException by
// pointer when a system call fails. CFile::Open finds the Linux path, takes the share lock and
// only then truncates; it leaves the descriptor in m_fd, which CheckOpen tests for the calls that
// need an open file. CStdioFile runs that same Open and wraps the descriptor in a stream, which
// then owns it, so m_fd and m_pStream are cleared together. CMemFile uses no descriptor: block,
// size and position are members, and GrowFile enlarges the block.
IMPLEMENT_DYNAMIC(CFile, CObject)
IMPLEMENT_DYNAMIC(CStdioFile, CFile)
IMPLEMENT_DYNAMIC(CMemFile, CFile)

const HANDLE CFile::hFileNull = INVALID_HANDLE_VALUE;

namespace {

// Game path to the Linux path of the file (UTF-8, as the file system names
// files); empty when the path names nothing here.
std::string ResolveFilePath(const CString& path)
{
    if (path.IsEmpty()) return std::string();
    // The first call only measures, the second fills. With the length passed explicitly no
    // terminator is counted, so the string gets exactly the path's bytes.
    int need = WideCharToMultiByte(CP_UTF8, 0, path.GetString(), path.GetLength(), nullptr, 0, nullptr, nullptr);
    if (need <= 0) return std::string();
    std::string utf8(static_cast<std::size_t>(need), '\0');
    WideCharToMultiByte(CP_UTF8, 0, path.GetString(), path.GetLength(), utf8.data(), need, nullptr, nullptr);
    return platform::ResolvePath(utf8);
}

// The offset of 1 keeps descriptor 0 from becoming a null handle: descriptor 0 gives 1, descriptor
// 3 gives 4.
HANDLE HandleFor(int fd) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(fd) + 1); }

}  // namespace

// ---- CFile -----------------------------------------------------------------

CFile::CFile() : m_hFile(hFileNull) {}

// A virtual call in a constructor stays in the class being built, so this runs CFile::Open even
// for a derived object. The exception is copied to the heap because e ends with this scope.
CFile::CFile(LPCWSTR lpszFileName, UINT nOpenFlags) : m_hFile(hFileNull)
{
    CFileException e;
    if (!Open(lpszFileName, nOpenFlags, &e))
        throw new CFileException(e.m_cause, e.m_lOsError, e.m_strFileName.GetString());
}

CFile::CFile(LPCSTR lpszFileName, UINT nOpenFlags) : CFile(CString(lpszFileName).GetString(), nOpenFlags) {}

// Close errors are dropped here, since a destructor must not throw; call Close to learn of them.
// With m_bCloseOnDelete FALSE the descriptor stays open.
CFile::~CFile()
{
    if (m_fd >= 0 && m_bCloseOnDelete) {
        ::close(m_fd);
        m_fd = -1;
    }
}

BOOL CFile::Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError)
{
    // Goes through the virtual wide form, so a CStdioFile opened by a narrow name still gets its
    // stream.
    return Open(CString(lpszFileName).GetString(), nOpenFlags, pError);
}

BOOL CFile::Open(LPCWSTR lpszFileName, UINT nOpenFlags, CFileException* pError)
{
    // The virtual Abort lets a CStdioFile close its stream rather than the bare descriptor. The
    // old file is gone even if the new open fails.
    if (m_fd >= 0) Abort();
    m_strFileName = lpszFileName;
    auto fail = [&](int err) {
        if (pError) {
            pError->m_cause = CFileException::ErrnoToException(err);
            pError->m_lOsError = err;
            pError->m_strFileName = lpszFileName;
        }
        return FALSE;
    };
    if (!lpszFileName || !*lpszFileName) return fail(ENOENT);
    std::string path = ResolveFilePath(m_strFileName);
    if (path.empty()) return fail(ENOENT);

    int flags = O_CLOEXEC;
    // The low two bits hold the access mode; 3 is none of the three modes and is refused.
    switch (nOpenFlags & 3) {
    case modeRead: flags |= O_RDONLY; break;
    case modeWrite: flags |= O_WRONLY; break;
    case modeReadWrite: flags |= O_RDWR; break;
    default: return fail(EINVAL);
    }
    if (nOpenFlags & modeCreate) flags |= O_CREAT | ((nOpenFlags & modeNoTruncate) ? 0 : O_TRUNC);

    // Truncation waits until the share lock is held, so a refused open never
    // destroys the content of a file someone else holds.
    int fd = ::open(path.c_str(), flags & ~O_TRUNC, 0644);
    if (fd < 0) return fail(errno);
    struct stat st {};
    // Linux lets a directory be opened for reading, so it has to be turned away explicitly.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        return fail(EACCES);
    }
    // The share modes are the values 0x10 to 0x40 under this mask. With nOpenFlags 0x22 the share
    // is 0x20 (shareDenyWrite) and the access 2 (modeReadWrite), which gives LOCK_EX; a modeRead
    // opener with the same share gets LOCK_SH, so several such readers can hold the file together.
    UINT share = nOpenFlags & 0x70;
    int lockOp = 0;
    if (share == shareExclusive)
        lockOp = LOCK_EX;
    else if (share == shareDenyWrite || share == shareDenyRead)
        lockOp = ((nOpenFlags & 3) == modeRead) ? LOCK_SH : LOCK_EX;
    // LOCK_NB makes a conflict fail at once instead of waiting for the other holder. The lock
    // belongs to the open descriptor and goes when that is closed.
    if (lockOp && ::flock(fd, lockOp | LOCK_NB) != 0) {
        // The error is saved first because close may overwrite errno.
        int err = errno == EWOULDBLOCK ? EBUSY : errno;
        ::close(fd);
        return fail(err);
    }
    if ((flags & O_TRUNC) && ::ftruncate(fd, 0) != 0) {
        int err = errno;
        ::close(fd);
        return fail(err);
    }
    m_fd = fd;
    m_hFile = HandleFor(fd);
    m_bCloseOnDelete = TRUE;
    return TRUE;
}

void CFile::ThrowErrno(int err) const
{
    throw new CFileException(CFileException::ErrnoToException(err), err, m_strFileName.GetString());
}

void CFile::CheckOpen() const
{
    // This also covers m_pStream in CStdioFile, which is set whenever an open file has its m_fd
    // there.
    if (m_fd < 0) throw new CFileException(CFileException::invalidFile, EBADF, m_strFileName.GetString());
}

ULONGLONG CFile::GetPosition() const
{
    CheckOpen();
    off_t pos = ::lseek(m_fd, 0, SEEK_CUR);
    if (pos < 0) ThrowErrno(errno);
    return static_cast<ULONGLONG>(pos);
}

ULONGLONG CFile::Seek(LONGLONG lOff, UINT nFrom)
{
    CheckOpen();
    // An unknown origin becomes -1 and is refused before lseek sees it.
    int whence = nFrom == begin ? SEEK_SET : nFrom == current ? SEEK_CUR : nFrom == end ? SEEK_END : -1;
    if (whence < 0) throw new CFileException(CFileException::badSeek, EINVAL, m_strFileName.GetString());
    // Positions past the end are accepted and do not lengthen the file by themselves; a negative
    // result is an error.
    off_t pos = ::lseek(m_fd, static_cast<off_t>(lOff), whence);
    if (pos < 0) throw new CFileException(CFileException::badSeek, errno, m_strFileName.GetString());
    return static_cast<ULONGLONG>(pos);
}

void CFile::SetLength(ULONGLONG dwNewLen)
{
    CheckOpen();
    // The range is checked before the cast, as a larger value would not fit the signed off_t.
    // ftruncate fills added length with zeros and leaves the file position alone.
    if (dwNewLen > static_cast<ULONGLONG>(std::numeric_limits<off_t>::max()) ||
        ::ftruncate(m_fd, static_cast<off_t>(dwNewLen)) != 0)
        ThrowErrno(errno ? errno : EFBIG);
}

ULONGLONG CFile::GetLength() const
{
    CheckOpen();
    struct stat st {};
    if (::fstat(m_fd, &st) != 0) ThrowErrno(errno);
    return static_cast<ULONGLONG>(st.st_size);
}

// Loops because read may return fewer bytes than asked before the end is reached. A zero count
// returns before the buffer check, so a null buffer is accepted with it.
UINT CFile::Read(void* lpBuf, UINT nCount)
{
    CheckOpen();
    if (nCount == 0) return 0;
    if (!lpBuf) AfxThrowInvalidArgException();
    auto* p = static_cast<BYTE*>(lpBuf);
    UINT done = 0;
    while (done < nCount) {
        ssize_t n = ::read(m_fd, p + done, nCount - done);
        if (n < 0) {
            // A signal arrived before anything was read; the same request is simply repeated.
            if (errno == EINTR) continue;
            ThrowErrno(errno);
        }
        if (n == 0) break;
        done += static_cast<UINT>(n);
    }
    return done;
}

// Repeats until the whole block is out, continuing after a partial write at p + done. If it
// throws, the earlier part is already in the file.
void CFile::Write(const void* lpBuf, UINT nCount)
{
    CheckOpen();
    if (nCount == 0) return;
    if (!lpBuf) AfxThrowInvalidArgException();
    const auto* p = static_cast<const BYTE*>(lpBuf);
    UINT done = 0;
    while (done < nCount) {
        ssize_t n = ::write(m_fd, p + done, nCount - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowErrno(errno);
        }
        // Zero progress is raised as a full disk, since the loop would otherwise never end.
        if (n == 0) ThrowErrno(ENOSPC);
        done += static_cast<UINT>(n);
    }
}

void CFile::Flush()
{
    if (m_fd < 0) return;
    // EINVAL comes from descriptors that cannot be synchronised, such as pipes, and EROFS from
    // read-only file systems; neither counts as a failure.
    if (::fdatasync(m_fd) != 0 && errno != EINVAL && errno != EROFS) ThrowErrno(errno);
}

void CFile::Close()
{
    // The members are reset before close, so the object counts as closed even if this throws. On
    // Linux the descriptor is released even on EINTR, so close is not repeated.
    int fd = m_fd;
    m_fd = -1;
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
    if (fd >= 0 && ::close(fd) != 0 && errno != EINTR) ThrowErrno(errno);
}

void CFile::Abort()
{
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
}

CString CFile::GetFileName() const
{
    // Keeps the last separator's index. In "0000\local\dt000001.bin" that is 10, so the name
    // starts at 11; with no separator cut stays -1 and the whole string is returned.
    int cut = -1;
    for (int i = 0; i < m_strFileName.GetLength(); ++i) {
        WCHAR c = m_strFileName[i];
        if (c == u'\\' || c == u'/' || c == u':') cut = i;
    }
    return m_strFileName.Mid(cut + 1);
}

CString CFile::GetFileTitle() const
{
    CString name = GetFileName();
    // Only the last dot counts: "a.tar.gz" gives "a.tar", and ".cfg" gives an empty title.
    int dot = name.ReverseFind(u'.');
    return dot < 0 ? name : name.Left(dot);
}

namespace {

BOOL StatusOf(const struct stat& st, const CString& name, CFileStatus& rStatus)
{
    rStatus = CFileStatus{};
    // POSIX defines st_ctime as the time of the last status change of the file, not of its
    // creation.
    rStatus.m_ctime = static_cast<LONGLONG>(st.st_ctime);
    rStatus.m_mtime = static_cast<LONGLONG>(st.st_mtime);
    rStatus.m_atime = static_cast<LONGLONG>(st.st_atime);
    rStatus.m_size = static_cast<ULONGLONG>(st.st_size);
    if (S_ISDIR(st.st_mode)) rStatus.m_attribute |= CFile::directory;
    // Only the owner's write bit decides, whoever runs the program.
    if (!(st.st_mode & S_IWUSR)) rStatus.m_attribute |= CFile::readOnly;
    // Longer names are cut to MAX_PATH - 1 characters, leaving room for the terminator.
    int n = name.GetLength() < MAX_PATH - 1 ? name.GetLength() : MAX_PATH - 1;
    for (int i = 0; i < n; ++i) rStatus.m_szFullName[i] = name[i];
    rStatus.m_szFullName[n] = 0;
    return TRUE;
}

}  // namespace

BOOL CFile::GetStatus(CFileStatus& rStatus) const
{
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0) return FALSE;
    return StatusOf(st, m_strFileName, rStatus);
}

BOOL CFile::GetStatus(LPCWSTR lpszFileName, CFileStatus& rStatus)
{
    if (!lpszFileName || !*lpszFileName) return FALSE;
    CString name(lpszFileName);
    std::string path = ResolveFilePath(name);
    struct stat st {};
    // stat follows symbolic links, so the status is that of the target.
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return FALSE;
    return StatusOf(st, name, rStatus);
}

void CFile::Rename(LPCWSTR lpszOldName, LPCWSTR lpszNewName)
{
    std::string from = ResolveFilePath(CString(lpszOldName));
    std::string to = ResolveFilePath(CString(lpszNewName));
    // POSIX rename replaces an existing file at the new name.
    if (from.empty() || to.empty() || ::rename(from.c_str(), to.c_str()) != 0)
        CFileException::ThrowErrno(errno ? errno : ENOENT, lpszOldName);
}

void CFile::Remove(LPCWSTR lpszFileName)
{
    std::string path = ResolveFilePath(CString(lpszFileName));
    if (path.empty() || ::unlink(path.c_str()) != 0) CFileException::ThrowErrno(errno ? errno : ENOENT, lpszFileName);
}

// ---- CStdioFile ------------------------------------------------------------

namespace {

// The line read (when read is true) into a string of either width, without
// its "\n" and, in text mode, without the "\r" before it; an empty string and
// FALSE when nothing was read.
template <class Text>
BOOL LineInto(bool read, std::string& line, bool text, Text& out)
{
    if (!read) {
        out.Empty();
        return FALSE;
    }
    // "ab\r\n" becomes "ab" in text mode and "ab\r" in binary mode. A "\r" at the end of a last
    // line without "\n" is kept. A blank line gives an empty string with TRUE, which tells it from
    // the end of the file.
    if (!line.empty() && line.back() == '\n') {
        line.pop_back();
        if (text && !line.empty() && line.back() == '\r') line.pop_back();
    }
    out = Text(line.data(), static_cast<int>(line.size()));
    return TRUE;
}

}  // namespace

CStdioFile::CStdioFile(LPCWSTR lpszFileName, UINT nOpenFlags)
{
    CFileException e;
    if (!Open(lpszFileName, nOpenFlags, &e))
        throw new CFileException(e.m_cause, e.m_lOsError, e.m_strFileName.GetString());
}

CStdioFile::~CStdioFile()
{
    // fclose also closes the descriptor, so m_fd must be cleared or the base destructor would
    // close it a second time.
    if (m_pStream && m_bCloseOnDelete) {
        std::fclose(m_pStream);
        m_pStream = nullptr;
        m_fd = -1;
    }
}

BOOL CStdioFile::Open(LPCWSTR lpszFileName, UINT nOpenFlags, CFileException* pError)
{
    // The base class finds the path, locks and truncates. The fdopen modes below neither create
    // nor truncate, so "w" only asks for a stream to write to.
    if (!CFile::Open(lpszFileName, nOpenFlags, pError)) return FALSE;
    // A write-only stream that keeps the old content appends, as the
    // library's text files do; read-write streams write where they stand.
    const bool append = (nOpenFlags & 3) == modeWrite && (!(nOpenFlags & modeCreate) || (nOpenFlags & modeNoTruncate));
    // In "a" mode each write goes to the end of the file, even after a Seek.
    const char* mode = (nOpenFlags & 3) == modeRead ? "r" : append ? "a" : (nOpenFlags & 3) == modeWrite ? "w" : "r+";
    m_pStream = ::fdopen(m_fd, mode);
    if (!m_pStream) {
        int err = errno;
        // The base version is named on purpose: with no stream yet, CStdioFile::Abort would clear
        // m_fd without closing it.
        CFile::Abort();
        if (pError) {
            pError->m_cause = CFileException::ErrnoToException(err);
            pError->m_lOsError = err;
            pError->m_strFileName = lpszFileName;
        }
        return FALSE;
    }
    if (append) std::fseek(m_pStream, 0, SEEK_END);
    m_bText = !(nOpenFlags & typeBinary);
    return TRUE;
}

bool CStdioFile::ReadLine(std::string& line)
{
    CheckOpen();
    line.clear();
    int c;
    // Separates a last line without "\n", which still counts as read, from the end of the file,
    // where not one byte came.
    bool any = false;
    while ((c = std::fgetc(m_pStream)) != EOF) {
        any = true;
        line.push_back(static_cast<char>(c));
        if (c == '\n') break;
    }
    if (std::ferror(m_pStream)) {
        // The error mark would otherwise stay on the stream and make later reads fail as well.
        std::clearerr(m_pStream);
        ThrowErrno(EIO);
    }
    return any;
}

BOOL CStdioFile::ReadString(CStringA& rString)
{
    std::string line;
    const bool read = ReadLine(line);
    return LineInto(read, line, m_bText, rString);
}

BOOL CStdioFile::ReadString(CString& rString)
{
    // Converted straight from the line read, without a narrow copy between.
    std::string line;
    const bool read = ReadLine(line);
    return LineInto(read, line, m_bText, rString);
}

LPSTR CStdioFile::ReadString(LPSTR lpsz, UINT nMax)
{
    CheckOpen();
    if (!lpsz || nMax == 0) AfxThrowInvalidArgException();
    UINT n = 0;
    int c = EOF;
    // One place is kept for the terminator. With nMax 4 the text "ab\r\n" gives "ab\n"; with nMax
    // 3 it gives "ab" and the line end is left for the next call.
    while (n + 1 < nMax && (c = std::fgetc(m_pStream)) != EOF) {
        if (m_bText && c == '\r') {
            // Looks one byte ahead; a byte other than "\n" is put back, so a lone "\r" is stored
            // as it is.
            int next = std::fgetc(m_pStream);
            if (next == '\n')
                c = '\n';
            else if (next != EOF)
                std::ungetc(next, m_pStream);
        }
        lpsz[n++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    lpsz[n] = 0;
    if (std::ferror(m_pStream)) {
        std::clearerr(m_pStream);
        ThrowErrno(EIO);
    }
    return n == 0 ? nullptr : lpsz;
}

void CStdioFile::WriteString(LPCSTR lpsz)
{
    CheckOpen();
    if (!lpsz) AfxThrowInvalidArgException();
    for (const char* p = lpsz; *p; ++p) {
        // Each "\n" gets a "\r" whatever stands before it, so callers pass bare "\n": text that
        // already holds "\r\n" would come out as "\r\r\n".
        if (m_bText && *p == '\n' && std::fputc('\r', m_pStream) == EOF) ThrowErrno(errno ? errno : EIO);
        if (std::fputc(*p, m_pStream) == EOF) ThrowErrno(errno ? errno : EIO);
    }
}

void CStdioFile::WriteString(LPCWSTR lpsz)
{
    if (!lpsz) AfxThrowInvalidArgException();
    // The named local keeps the converted bytes alive during the call. The narrow form then checks
    // that the file is open.
    CStringA narrow(lpsz);
    WriteString(narrow.GetString());
}

ULONGLONG CStdioFile::GetPosition() const
{
    CheckOpen();
    // The stream reads ahead and holds back writes, so the descriptor's own offset may differ from
    // the caller's position; ftell allows for that.
    long pos = std::ftell(m_pStream);
    if (pos < 0) ThrowErrno(errno);
    return static_cast<ULONGLONG>(pos);
}

ULONGLONG CStdioFile::Seek(LONGLONG lOff, UINT nFrom)
{
    CheckOpen();
    int whence = nFrom == begin ? SEEK_SET : nFrom == current ? SEEK_CUR : nFrom == end ? SEEK_END : -1;
    if (whence < 0 || std::fseek(m_pStream, static_cast<long>(lOff), whence) != 0)
        throw new CFileException(CFileException::badSeek, errno, m_strFileName.GetString());
    return GetPosition();
}

ULONGLONG CStdioFile::GetLength() const
{
    CheckOpen();
    // Written bytes may still sit in the stream's buffer, where fstat would not count them.
    std::fflush(m_pStream);
    return CFile::GetLength();
}

void CStdioFile::SetLength(ULONGLONG dwNewLen)
{
    CheckOpen();
    // Pending bytes go out first; written later, they could lengthen the file again after the cut.
    std::fflush(m_pStream);
    CFile::SetLength(dwNewLen);
}

UINT CStdioFile::Read(void* lpBuf, UINT nCount)
{
    CheckOpen();
    if (nCount == 0) return 0;
    if (!lpBuf) AfxThrowInvalidArgException();
    // Bytes pass unchanged here and in Write, even in text mode; only the string methods handle
    // line ends.
    std::size_t n = std::fread(lpBuf, 1, nCount, m_pStream);
    if (n < nCount && std::ferror(m_pStream)) {
        std::clearerr(m_pStream);
        ThrowErrno(EIO);
    }
    return static_cast<UINT>(n);
}

void CStdioFile::Write(const void* lpBuf, UINT nCount)
{
    CheckOpen();
    if (nCount == 0) return;
    if (!lpBuf) AfxThrowInvalidArgException();
    if (std::fwrite(lpBuf, 1, nCount, m_pStream) != nCount) ThrowErrno(errno ? errno : EIO);
}

void CStdioFile::Flush()
{
    // Hands the buffer to the system but, unlike CFile::Flush, does not wait for the disk.
    if (m_pStream && std::fflush(m_pStream) != 0) ThrowErrno(errno);
}

void CStdioFile::Close()
{
    FILE* s = m_pStream;
    m_pStream = nullptr;
    m_fd = -1;
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
    // fclose writes out what is still buffered, so a failure here can mean lost data and is
    // raised.
    if (s && std::fclose(s) != 0) ThrowErrno(errno);
}

void CStdioFile::Abort()
{
    if (m_pStream) std::fclose(m_pStream);
    m_pStream = nullptr;
    m_fd = -1;
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
}

// ---- CMemFile --------------------------------------------------------------

CMemFile::CMemFile(UINT nGrowBytes) : m_nGrowBytes(nGrowBytes) {}

CMemFile::CMemFile(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes) : m_nGrowBytes(0)
{
    Attach(lpBuffer, nBufferSize, nGrowBytes);
}

CMemFile::~CMemFile() { Close(); }

void CMemFile::Attach(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes)
{
    // Frees a block of the file's own before the members change. This comes before the argument
    // check, so the file is already empty when that throws.
    Close();
    if (!lpBuffer && nBufferSize != 0) AfxThrowInvalidArgException();
    m_lpBuffer = lpBuffer;
    m_nBufferSize = nBufferSize;
    m_nFileSize = nGrowBytes == 0 ? nBufferSize : 0;
    m_nGrowBytes = nGrowBytes;
    m_nPosition = 0;
    m_bAutoDelete = FALSE;
}

BYTE* CMemFile::Detach()
{
    BYTE* p = m_lpBuffer;
    m_lpBuffer = nullptr;
    m_nBufferSize = m_nFileSize = m_nPosition = 0;
    // The next block will come from GrowFile and be the file's own. m_nGrowBytes is kept, so a
    // growing file can be written again after Detach or Close.
    m_bAutoDelete = TRUE;
    return p;
}

void CMemFile::Close()
{
    if (m_bAutoDelete && m_lpBuffer) std::free(m_lpBuffer);
    m_lpBuffer = nullptr;
    m_nBufferSize = m_nFileSize = m_nPosition = 0;
    m_bAutoDelete = TRUE;
}

void CMemFile::GrowFile(SIZE_T dwNewLen)
{
    if (dwNewLen <= m_nBufferSize) return;
    if (m_nGrowBytes == 0) AfxThrowMemoryException();
    SIZE_T newSize = m_nBufferSize;
    // Grows in whole steps: from 0 with steps of 1024, a need of 1500 gives 2048. The test in the
    // loop stops the sum from wrapping round.
    while (newSize < dwNewLen) {
        if (newSize > std::numeric_limits<SIZE_T>::max() - m_nGrowBytes) AfxThrowMemoryException();
        newSize += m_nGrowBytes;
    }
    BYTE* p;
    if (m_bAutoDelete) {
        // Goes through p because a failed realloc leaves the old block valid; m_lpBuffer still
        // points to it when the exception is raised.
        p = static_cast<BYTE*>(std::realloc(m_lpBuffer, newSize));
        if (!p) AfxThrowMemoryException();
    } else {
        // The caller's block is never reallocated: the content moves to a
        // block of the file's own.
        p = static_cast<BYTE*>(std::malloc(newSize));
        if (!p) AfxThrowMemoryException();
        if (m_nFileSize) std::memcpy(p, m_lpBuffer, m_nFileSize);
        // From here the block must be freed by the file; the caller's block no longer receives
        // changes.
        m_bAutoDelete = TRUE;
    }
    m_lpBuffer = p;
    m_nBufferSize = newSize;
}

ULONGLONG CMemFile::Seek(LONGLONG lOff, UINT nFrom)
{
    LONGLONG base = nFrom == begin     ? 0
                    : nFrom == current ? static_cast<LONGLONG>(m_nPosition)
                    : nFrom == end     ? static_cast<LONGLONG>(m_nFileSize)
                                       : -1;
    // With base 10, an offset of -4 gives 6 and -11 is refused. A position past the end is allowed
    // and takes no memory until something is written.
    if (base < 0 || (lOff < 0 && -lOff > base))
        throw new CFileException(CFileException::badSeek, EINVAL, m_strFileName.GetString());
    m_nPosition = static_cast<SIZE_T>(base + lOff);
    return m_nPosition;
}

void CMemFile::SetLength(ULONGLONG dwNewLen)
{
    if (dwNewLen > m_nBufferSize) GrowFile(static_cast<SIZE_T>(dwNewLen));
    // New block bytes are uninitialised and a shortened file keeps its old ones, so the added
    // range is cleared. Shrinking never gives memory back.
    if (dwNewLen > m_nFileSize) std::memset(m_lpBuffer + m_nFileSize, 0, static_cast<SIZE_T>(dwNewLen) - m_nFileSize);
    m_nFileSize = static_cast<SIZE_T>(dwNewLen);
    if (m_nPosition > m_nFileSize) m_nPosition = m_nFileSize;
}

UINT CMemFile::Read(void* lpBuf, UINT nCount)
{
    // Testing for the end first also keeps the unsigned subtraction below from wrapping when the
    // position lies past the end.
    if (nCount == 0 || m_nPosition >= m_nFileSize) return 0;
    if (!lpBuf) AfxThrowInvalidArgException();
    SIZE_T n = m_nFileSize - m_nPosition;
    if (n > nCount) n = nCount;
    std::memcpy(lpBuf, m_lpBuffer + m_nPosition, n);
    m_nPosition += n;
    return static_cast<UINT>(n);
}

void CMemFile::Write(const void* lpBuf, UINT nCount)
{
    if (nCount == 0) return;
    if (!lpBuf) AfxThrowInvalidArgException();
    SIZE_T endPos = m_nPosition + nCount;
    if (endPos > m_nBufferSize) GrowFile(endPos);
    // Fills the gap left by a seek past the end. With size 4 and position 6, writing 2 bytes
    // clears bytes 4 and 5, stores at 6 and 7 and makes the size 8.
    if (m_nPosition > m_nFileSize) std::memset(m_lpBuffer + m_nFileSize, 0, m_nPosition - m_nFileSize);
    std::memcpy(m_lpBuffer + m_nPosition, lpBuf, nCount);
    m_nPosition = endPos;
    if (m_nPosition > m_nFileSize) m_nFileSize = m_nPosition;
}
