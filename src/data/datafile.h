// The file interface the data readers hand to resource loaders: a disk file,
// a view of a memory block and a view of a byte range of another file, plus
// the reference-counted result a loader builds from a file.
//
// The 3D engine's loaders read through IFile; it lives here, below the
// engine, because the asynchronous reader and the data-file service open the
// files that the loaders read.
#pragma once

#include <memory>
#include <string>

#include "win32/windef.h"

#ifndef FILE_BEGIN
#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2
#endif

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
};

// Read-only file on disk.
class CDiskFile : public IFile {
public:
    CDiskFile() = default;
    ~CDiskFile() override;
    CDiskFile(const CDiskFile&) = delete;
    CDiskFile& operator=(const CDiskFile&) = delete;

    // Opens an existing file for reading (client path form).
    bool Open(const std::string& path);
    bool IsOpen() const { return m_fd >= 0; }

    DWORD Read(void* buffer, DWORD count) override;
    bool Seek(LONG offset, int origin) override;
    DWORD GetPosition() const override { return m_position; }
    DWORD GetSize() const override { return m_size; }
    void Close() override;

private:
    int m_fd = -1;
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
    const BYTE* GetBlock() const { return m_pBlock; }

private:
    const BYTE* m_pBlock;
};

// The byte range [offset, offset + size) of a base file, position 0 being
// the base file's offset. A range that reaches past the base file is cut at
// its end.
class CPartialFile : public CSizedViewFile {
public:
    CPartialFile(IFile* base, DWORD offset, DWORD size);

    DWORD Read(void* buffer, DWORD count) override;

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
