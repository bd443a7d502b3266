// The file interface the data readers hand to resource loaders: a disk file,
// a view of a memory block (optionally owning it) and a view of a byte range
// of another file, plus the reference-counted result a loader builds from a
// file.
//
// The 3D engine's loaders read through IFile; it lives here, below the
// engine, because the asynchronous reader and the data-file service open the
// files that the loaders read.
#pragma once

#include <memory>
#include <string>

#include "win32/fileapi.h"
#include "win32/windef.h"

class IFile {
public:
    virtual ~IFile() = default;
    // Copies up to count bytes from the position on; answers the number read.
    virtual DWORD Read(void* buffer, DWORD count) = 0;
    // Moves the position (FILE_BEGIN, FILE_CURRENT, FILE_END); a position
    // outside [0, size] fails and leaves it. Answers the success.
    virtual bool Seek(LONG offset, int origin) = 0;
    virtual DWORD GetPosition() const = 0;
    virtual DWORD GetSize() const = 0;
    virtual void Close() = 0;
    // True while the file can be read.
    virtual bool IsOpen() const = 0;

    // The loaders' moves, each 1 on success and 0 (position kept) on
    // failure: to the first byte, by a signed distance, to a position.
    int Rewind() { return Seek(0, FILE_BEGIN) ? 1 : 0; }
    int Skip(LONG distance) { return Seek(distance, FILE_CURRENT) ? 1 : 0; }
    int SeekTo(DWORD position)
    {
        return position <= 0x7FFFFFFFu && Seek(static_cast<LONG>(position), FILE_BEGIN) ? 1 : 0;
    }
    // The bytes from the position to the end: what a count read from the
    // file may ask for at most.
    DWORD GetRemaining() const
    {
        const DWORD size = GetSize(), at = GetPosition();
        return at < size ? size - at : 0;
    }
};

// Read-only file on disk, through the system's file handles (the file's
// position kept here as well, so that seeks outside the file fail).
class CDiskFile : public IFile {
public:
    CDiskFile() = default;
    ~CDiskFile() override;
    CDiskFile(const CDiskFile&) = delete;
    CDiskFile& operator=(const CDiskFile&) = delete;

    // Opens an existing file for reading (client path form).
    bool Open(const std::string& path);
    bool IsOpen() const override { return m_hFile != INVALID_HANDLE_VALUE; }

    DWORD Read(void* buffer, DWORD count) override;
    bool Seek(LONG offset, int origin) override;
    DWORD GetPosition() const override { return m_position; }
    DWORD GetSize() const override { return m_size; }
    void Close() override;

private:
    HANDLE m_hFile = INVALID_HANDLE_VALUE;
    DWORD m_size = 0;
    DWORD m_position = 0;
};

// A file of a fixed size whose position lives here: the seek, position and
// size of the views below. Closing a view does nothing.
class CSizedViewFile : public IFile {
public:
    bool Seek(LONG offset, int origin) override;
    DWORD GetPosition() const override { return m_dwPosition; }
    DWORD GetSize() const override { return m_dwSize; }
    void Close() override {}

protected:
    explicit CSizedViewFile(DWORD size) : m_dwSize(size) {}

    DWORD m_dwSize;
    DWORD m_dwPosition = 0;
};

// A file over a memory block that it does not own; position starts at 0.
class CMemoryBlockFile : public CSizedViewFile {
public:
    CMemoryBlockFile(const void* block, DWORD size) : CSizedViewFile(size), m_pBlock(static_cast<const BYTE*>(block)) {}

    DWORD Read(void* buffer, DWORD count) override;
    bool IsOpen() const override { return m_pBlock != nullptr; }
    const BYTE* GetBlock() const { return m_pBlock; }

protected:
    const BYTE* m_pBlock;
};

// A memory file that may own its block: an owned block (from the process
// heap, HeapAlloc) is freed by Close or destruction. Close empties the file.
class CMemoryFile : public CMemoryBlockFile {
public:
    CMemoryFile(const void* block, DWORD size, bool owns = false) : CMemoryBlockFile(block, size), m_bOwnsData(owns) {}
    ~CMemoryFile() override { CMemoryFile::Close(); }
    CMemoryFile(const CMemoryFile&) = delete;
    CMemoryFile& operator=(const CMemoryFile&) = delete;

    void Close() override;
    bool OwnsData() const { return m_bOwnsData; }

protected:
    // Returns an owned block to the process heap.
    virtual void FreeData(void* block);

private:
    bool m_bOwnsData;
};

// The byte range [offset, offset + size) of a base file, position 0 being
// the base file's offset. A range that reaches past the base file is cut at
// its end.
class CPartialFile : public CSizedViewFile {
public:
    CPartialFile(IFile* base, DWORD offset, DWORD size);

    DWORD Read(void* buffer, DWORD count) override;
    // As open as the base file; closing the range leaves the base open.
    bool IsOpen() const override { return m_pBase && m_pBase->IsOpen(); }

private:
    IFile* m_pBase;
    DWORD m_dwOffset;
};

// What a loader builds from a file: the engine derives its resource data
// from it. Shared between the reader's request slot and the loader.
class CFileData {
public:
    virtual ~CFileData() = default;
};
using CFileDataPtr = std::shared_ptr<CFileData>;
