#include "data/datafile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "data/datapath.h"
#include "win32/heapapi.h"

namespace {

// Moves position for a seek when the target lies within [0, size]; false
// (position left as it is) otherwise.
bool SeekWithin(LONG offset, int origin, DWORD& position, DWORD size)
{
    long long base = 0;
    switch (origin) {
    case FILE_BEGIN: base = 0; break;
    case FILE_CURRENT: base = position; break;
    case FILE_END: base = size; break;
    default: return false;
    }
    const long long target = base + offset;
    if (target < 0 || target > size) return false;
    position = static_cast<DWORD>(target);
    return true;
}

}  // namespace

CDiskFile::~CDiskFile() { Close(); }

bool CDiskFile::Open(const std::string& path)
{
    Close();
    const int fd = OpenDataFileForRead(path);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || st.st_size > 0xFFFFFFFFLL) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_size = static_cast<DWORD>(st.st_size);
    m_position = 0;
    return true;
}

DWORD CDiskFile::Read(void* buffer, DWORD count)
{
    if (m_fd < 0 || count == 0) return 0;
    count = std::min(count, m_size - m_position);
    DWORD done = 0;
    while (done < count) {
        const ssize_t n = ::pread(m_fd, static_cast<BYTE*>(buffer) + done, count - done,
                                  static_cast<off_t>(m_position) + done);
        if (n <= 0) break;
        done += static_cast<DWORD>(n);
    }
    m_position += done;
    return done;
}

bool CDiskFile::Seek(LONG offset, int origin)
{
    if (m_fd < 0) return false;
    return SeekWithin(offset, origin, m_position, m_size);
}

void CDiskFile::Close()
{
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_size = 0;
    m_position = 0;
}

bool CSizedViewFile::Seek(LONG offset, int origin)
{
    return SeekWithin(offset, origin, m_dwPosition, m_dwSize);
}

DWORD CMemoryBlockFile::Read(void* buffer, DWORD count)
{
    if (!m_pBlock || m_dwPosition >= m_dwSize) return 0;
    count = std::min(count, m_dwSize - m_dwPosition);
    if (count) std::memcpy(buffer, m_pBlock + m_dwPosition, count);
    m_dwPosition += count;
    return count;
}

void CMemoryFile::Close()
{
    m_dwPosition = 0;
    m_dwSize = 0;
    if (m_bOwnsData && m_pBlock) FreeData(const_cast<BYTE*>(m_pBlock));
    m_bOwnsData = false;
    m_pBlock = nullptr;
}

void CMemoryFile::FreeData(void* block) { HeapFree(GetProcessHeap(), 0, block); }

CPartialFile::CPartialFile(IFile* base, DWORD offset, DWORD size)
    : CSizedViewFile(size), m_pBase(base), m_dwOffset(offset)
{
    const DWORD baseSize = base ? base->GetSize() : 0;
    if (m_dwOffset > baseSize) m_dwOffset = baseSize;
    m_dwSize = std::min(m_dwSize, baseSize - m_dwOffset);
    if (m_pBase) m_pBase->Seek(static_cast<LONG>(m_dwOffset), FILE_BEGIN);
}

DWORD CPartialFile::Read(void* buffer, DWORD count)
{
    if (!m_pBase) return 0;
    count = std::min(count, m_dwSize - m_dwPosition);
    if (!m_pBase->Seek(static_cast<LONG>(m_dwOffset + m_dwPosition), FILE_BEGIN)) return 0;
    const DWORD n = m_pBase->Read(buffer, count);
    m_dwPosition += n;
    return n;
}
