/*
 * Gives disk files, memory blocks and windows onto another file the same bounded reading and
 * seeking. Seeks check their target through SeekWithin, which keeps the position between 0 and the
 * size; reads rely on that when they subtract the position from the size to cut the count. A read
 * at the end therefore yields 0 bytes, and a refused seek leaves the position unchanged.
 */
#include "data/datafile.h"

#include <algorithm>
#include <cstring>

#include "data/datapath.h"
#include "win32/heapapi.h"

namespace {

// Moves position for a seek when the target lies within [0, size]; false
// (position left as it is) otherwise.
bool SeekWithin(LONG offset, int origin, DWORD& position, DWORD size)
{
    // 64-bit arithmetic keeps the sum from wrapping. With size 100, FILE_END and -10 give 90,
    // while +1 gives 101 and is refused; 100 itself is allowed.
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
    // Any earlier file is closed first, so a failed Open leaves the object closed.
    Close();
    SECURITY_ATTRIBUTES attributes{};
    attributes.nLength = 12;
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &attributes,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD high = 0;
    const DWORD size = GetFileSize(file, &high);
    // 0xFFFFFFFF can also be the genuine low half of a large size; only the last error tells it
    // from a failure.
    if (size == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) {
        CloseHandle(file);
        return false;
    }
    m_hFile = file;
    // Files past 4 GB show their first 4 GB.
    m_size = high ? 0xFFFFFFFFu : size;
    m_position = 0;
    return true;
}

DWORD CDiskFile::Read(void* buffer, DWORD count)
{
    if (!IsOpen() || count == 0) return 0;
    count = std::min(count, m_size - m_position);
    DWORD done = 0;
    if (!ReadFile(m_hFile, buffer, count, &done, nullptr)) done = 0;
    m_position += done;
    return done;
}

bool CDiskFile::Seek(LONG offset, int origin)
{
    if (!IsOpen()) return false;
    DWORD target = m_position;
    if (!SeekWithin(offset, origin, target, m_size)) return false;
    LONG high = 0;  // the target as an unsigned 32-bit position
    // Without the high pointer the low word would count as signed, and targets from 0x80000000 up
    // would become negative moves.
    if (SetFilePointer(m_hFile, static_cast<LONG>(target), &high, FILE_BEGIN) == INVALID_SET_FILE_POINTER &&
        GetLastError() != ERROR_SUCCESS)
        return false;
    // Updated only after the system's file pointer has moved, so the two stay in step.
    m_position = target;
    return true;
}

void CDiskFile::Close()
{
    if (IsOpen()) CloseHandle(m_hFile);
    m_hFile = INVALID_HANDLE_VALUE;
    m_size = 0;
    m_position = 0;
}

bool CSizedViewFile::Seek(LONG offset, int origin) { return SeekWithin(offset, origin, m_dwPosition, m_dwSize); }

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
    // Only owned blocks are freed, and FreeData returns them to the process heap, so an owned
    // block must have been allocated there.
    if (m_bOwnsData && m_pBlock) FreeData(const_cast<BYTE*>(m_pBlock));
    m_bOwnsData = false;
    m_pBlock = nullptr;
}

void CMemoryFile::FreeData(void* block) { HeapFree(GetProcessHeap(), 0, block); }

CPartialFile::CPartialFile(IFile* base, DWORD offset, DWORD size)
    : CSizedViewFile(size), m_pBase(base), m_dwOffset(offset)
{
    const DWORD baseSize = base ? base->GetSize() : 0;
    // Clamping the offset first keeps the subtraction below from wrapping. With a base of 100
    // bytes, offset 80 and size 50 leave 20; offset 120 leaves an empty window.
    if (m_dwOffset > baseSize) m_dwOffset = baseSize;
    m_dwSize = std::min(m_dwSize, baseSize - m_dwOffset);
    if (m_pBase) m_pBase->Seek(static_cast<LONG>(m_dwOffset), FILE_BEGIN);
}

DWORD CPartialFile::Read(void* buffer, DWORD count)
{
    if (!m_pBase) return 0;
    count = std::min(count, m_dwSize - m_dwPosition);
    // Seeks before every read because the base has a single position, which other users of it may
    // have moved since.
    if (!m_pBase->Seek(static_cast<LONG>(m_dwOffset + m_dwPosition), FILE_BEGIN)) return 0;
    const DWORD n = m_pBase->Read(buffer, count);
    m_dwPosition += n;
    return n;
}
