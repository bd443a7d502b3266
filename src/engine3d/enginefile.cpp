/*
 * Maps a byte range of a base file onto a file of its own: every move goes to the base file, and
 * m_nPosition follows it so that Read can stop at the range's end.
 */
#include "engine3d/enginefile.h"

CPartialFile::CPartialFile(IFile* base, DWORD offset, DWORD size) : m_pBase(base), m_dwOffset(offset), m_dwSize(size)
{
    Rewind();
}

UINT CPartialFile::Read(void* buffer, UINT count)
{
    if (!m_pBase || m_nPosition < 0 || m_nPosition >= m_dwSize) return 0;
    const long long left = static_cast<long long>(m_dwSize) - m_nPosition;
    if (static_cast<long long>(count) > left) count = static_cast<UINT>(left);
    const UINT read = m_pBase->Read(buffer, count);
    m_nPosition += read;
    return read;
}

int CPartialFile::Rewind()
{
    m_nPosition = 0;
    return m_pBase ? m_pBase->Seek(m_dwOffset) : 0;
}

int CPartialFile::Skip(LONG count)
{
    if (!m_pBase || !m_pBase->Skip(count)) return 0;
    // The position may leave the range on either side; Read answers 0 until it is back inside.
    m_nPosition += count;
    return 1;
}

int CPartialFile::Seek(DWORD offset)
{
    const unsigned long long at = static_cast<unsigned long long>(m_dwOffset) + offset;
    if (!m_pBase || at > 0xFFFFFFFFull || !m_pBase->Seek(static_cast<DWORD>(at))) return 0;
    m_nPosition = offset;
    return 1;
}
