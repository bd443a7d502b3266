// The engine's file interface: what the resource creators read from. A file
// of the file system, a byte range of another file, or a file in memory.
#pragma once

#include "win32/windef.h"

class IFile {
public:
    virtual ~IFile() = default;
    virtual ULONGLONG GetLength() const = 0;
    // Reads up to count bytes; the count read.
    virtual UINT Read(void* buffer, UINT count) = 0;
    // Back to the start; 1.
    virtual int Rewind() = 0;
    // Moves count bytes (signed) from the current position; 0 on failure.
    virtual int Skip(LONG count) = 0;
    // Moves to offset from the start; 0 on failure.
    virtual int Seek(DWORD offset) = 0;
    virtual void Close() = 0;
    virtual BOOL IsOpen() const = 0;
};

// A byte range (offset, size) of another open file, read as a file of its
// own: its start is the range's start and its length the range's size. The
// base file stays open when the range is closed. Reads stop at the end of the
// range, so a reader never sees the bytes that follow it.
class CPartialFile : public IFile {
public:
    CPartialFile(IFile* base, DWORD offset, DWORD size);

    ULONGLONG GetLength() const override { return m_dwSize; }
    UINT Read(void* buffer, UINT count) override;
    int Rewind() override;
    int Skip(LONG count) override;
    int Seek(DWORD offset) override;
    void Close() override {}
    BOOL IsOpen() const override { return m_pBase && m_pBase->IsOpen(); }

private:
    IFile* m_pBase;
    DWORD m_dwOffset;
    DWORD m_dwSize;
    // Position inside the range.
    long long m_nPosition = 0;
};
