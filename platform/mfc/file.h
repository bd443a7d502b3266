// The class library's files: CFile over a system file, CStdioFile with text
// lines, CMemFile over a growable memory block.
//
// Paths are game paths ("0000\\local\\dt000001.bin"): backslashes separate
// folders and relative paths start at the program folder. Failures raise
// CFileException (the Open form with an exception object reports instead).
#pragma once

#include <cstdio>

#include "mfc/exceptions.h"
#include "mfc/object.h"
#include "mfc/string.h"

struct CFileStatus {
    LONGLONG m_ctime = 0;  // seconds since 1970 (UTC)
    LONGLONG m_mtime = 0;
    LONGLONG m_atime = 0;
    ULONGLONG m_size = 0;
    BYTE m_attribute = 0;  // CFile::Attribute bits
    WCHAR m_szFullName[MAX_PATH] = {};
};

class CFile : public CObject {
    DECLARE_DYNAMIC(CFile)
public:
    enum OpenFlags : UINT {
        modeRead = 0x00000,
        modeWrite = 0x00001,
        modeReadWrite = 0x00002,
        shareCompat = 0x00000,
        shareExclusive = 0x00010,
        shareDenyWrite = 0x00020,
        shareDenyRead = 0x00030,
        shareDenyNone = 0x00040,
        modeNoInherit = 0x00080,
        modeCreate = 0x01000,
        modeNoTruncate = 0x02000,
        typeText = 0x04000,
        typeBinary = 0x08000,
        osNoBuffer = 0x10000,
        osWriteThrough = 0x20000,
        osRandomAccess = 0x40000,
        osSequentialScan = 0x80000,
    };
    enum Attribute : BYTE {
        normal = 0x00,
        readOnly = 0x01,
        hidden = 0x02,
        system = 0x04,
        volume = 0x08,
        directory = 0x10,
        archive = 0x20
    };
    enum SeekPosition : UINT { begin = 0x0, current = 0x1, end = 0x2 };

    CFile();
    // Opens the file or raises CFileException.
    CFile(LPCWSTR lpszFileName, UINT nOpenFlags);
    CFile(LPCSTR lpszFileName, UINT nOpenFlags);
    ~CFile() override;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // FALSE on failure, with the reason in *pError when given. Share modes:
    // shareExclusive keeps every other opener out and shareDenyWrite every
    // other writer (advisory locks between processes of this platform);
    // shareDenyNone and shareCompat take no lock.
    virtual BOOL Open(LPCWSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr);
    BOOL Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr);

    virtual ULONGLONG GetPosition() const;
    virtual ULONGLONG Seek(LONGLONG lOff, UINT nFrom);
    void SeekToBegin() { Seek(0, begin); }
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    virtual void SetLength(ULONGLONG dwNewLen);
    virtual ULONGLONG GetLength() const;

    // Reads up to nCount bytes; fewer only at the end of the file.
    virtual UINT Read(void* lpBuf, UINT nCount);
    virtual void Write(const void* lpBuf, UINT nCount);
    virtual void Flush();
    virtual void Close();
    // Closes without raising anything.
    virtual void Abort();

    // "name.ext", the path as opened, and "name" without extension.
    virtual CString GetFileName() const;
    virtual CString GetFilePath() const { return m_strFileName; }
    virtual CString GetFileTitle() const;
    virtual void SetFilePath(LPCWSTR lpszNewName) { m_strFileName = lpszNewName; }

    BOOL GetStatus(CFileStatus& rStatus) const;
    static BOOL GetStatus(LPCWSTR lpszFileName, CFileStatus& rStatus);
    static void Rename(LPCWSTR lpszOldName, LPCWSTR lpszNewName);
    static void Remove(LPCWSTR lpszFileName);

    BOOL IsOpen() const { return m_fd >= 0; }

    static const HANDLE hFileNull;
    HANDLE m_hFile;  // hFileNull while closed; otherwise stands for the file
    BOOL m_bCloseOnDelete = FALSE;
    CString m_strFileName;

protected:
    [[noreturn]] void ThrowErrno(int err) const;
    void CheckOpen() const;

    int m_fd = -1;
};

// A CFile read and written in text lines. In text mode (the default; not
// typeBinary) ReadString strips a "\r\n" or "\n" line end and WriteString
// writes "\n" as "\r\n". Lines are 8-bit text; the CString forms convert from
// and to the ANSI code page.
class CStdioFile : public CFile {
    DECLARE_DYNAMIC(CStdioFile)
public:
    CStdioFile() = default;
    CStdioFile(LPCWSTR lpszFileName, UINT nOpenFlags);
    ~CStdioFile() override;

    BOOL Open(LPCWSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr) override;
    using CFile::Open;

    // The next line without its end; FALSE at the end of the file.
    virtual BOOL ReadString(CString& rString);
    BOOL ReadString(CStringA& rString);
    // Up to nMax - 1 bytes of the next line with its "\n" (text mode: "\r\n"
    // read as "\n"); null at the end of the file.
    virtual LPSTR ReadString(LPSTR lpsz, UINT nMax);
    virtual void WriteString(LPCWSTR lpsz);
    void WriteString(LPCSTR lpsz);

    ULONGLONG GetPosition() const override;
    ULONGLONG Seek(LONGLONG lOff, UINT nFrom) override;
    ULONGLONG GetLength() const override;
    void SetLength(ULONGLONG dwNewLen) override;
    UINT Read(void* lpBuf, UINT nCount) override;
    void Write(const void* lpBuf, UINT nCount) override;
    void Flush() override;
    void Close() override;
    void Abort() override;

    FILE* m_pStream = nullptr;

private:
    bool ReadLine(std::string& line);
    bool m_bText = true;
};

// A file in memory. With nGrowBytes 0 the block cannot grow and writing past
// its end raises CMemoryException.
class CMemFile : public CFile {
    DECLARE_DYNAMIC(CMemFile)
public:
    explicit CMemFile(UINT nGrowBytes = 1024);
    // Works on the caller's block, which stays the caller's; nGrowBytes 0 makes
    // the whole block the file's content, otherwise the file starts empty.
    CMemFile(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes = 0);
    ~CMemFile() override;

    void Attach(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes = 0);
    // Gives the block to the caller and empties the file. A block the file
    // allocated itself is released with free().
    BYTE* Detach();

    ULONGLONG GetPosition() const override { return m_nPosition; }
    ULONGLONG Seek(LONGLONG lOff, UINT nFrom) override;
    void SetLength(ULONGLONG dwNewLen) override;
    ULONGLONG GetLength() const override { return m_nFileSize; }
    UINT Read(void* lpBuf, UINT nCount) override;
    void Write(const void* lpBuf, UINT nCount) override;
    void Flush() override {}
    void Close() override;
    void Abort() override { Close(); }
    // A memory file is not opened by name.
    BOOL Open(LPCWSTR, UINT, CFileException* = nullptr) override { return FALSE; }
    using CFile::Open;

    // The content (valid until the next write or Detach).
    const BYTE* GetData() const { return m_lpBuffer; }

private:
    void GrowFile(SIZE_T dwNewLen);

    UINT m_nGrowBytes;
    SIZE_T m_nPosition = 0;
    SIZE_T m_nBufferSize = 0;
    SIZE_T m_nFileSize = 0;
    BYTE* m_lpBuffer = nullptr;
    BOOL m_bAutoDelete = TRUE;  // the file allocated the block
};
