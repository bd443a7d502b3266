// The class library's archive: a buffered binary stream over a CFile in which
// objects store and load themselves.
//
// Scalars are little-endian. Counts are 16-bit, 0xFFFF then 32-bit, and
// 0xFFFFFFFF then 64-bit. Strings are a length prefix and the characters: a
// byte below 255; 0xFF then a 16-bit length; 0xFF 0xFFFF then a 32-bit length;
// 0xFF 0xFFFF 0xFFFFFFFF then a 64-bit length. A 16-bit 0xFFFE after the first
// 0xFF marks UTF-16 characters and is followed by the whole prefix again; a
// CString is written that way, a CStringA with 8-bit characters.
//
// Objects: a 16-bit tag 0 for a null pointer; 0xFFFF followed by the class
// (CRuntimeClass::Store) for the first object of a class; 0x8000 | class index
// for a later object of a known class; a plain index for an object already in
// the archive. Indices at or above 0x7FFF use the tag 0x7FFF and a 32-bit
// value (bit 31 set for a class index).
//
// Running out of data raises CArchiveException::endOfFile. A malformed archive
// raises CArchiveException and never reads or allocates past what it holds.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "mfc/exceptions.h"
#include "mfc/file.h"
#include "mfc/object.h"
#include "mfc/string.h"

class CArchive {
public:
    enum Mode { store = 0, load = 1, bNoFlushOnDelete = 2, bNoByteSwap = 4 };

    CArchive(CFile* pFile, UINT nMode, int nBufSize = 4096, void* lpBuf = nullptr);
    // Closes (flushing a storing archive) unless bNoFlushOnDelete was given;
    // errors at that point are dropped.
    ~CArchive();
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    BOOL IsLoading() const { return (m_nMode & load) != 0; }
    BOOL IsStoring() const { return (m_nMode & load) == 0; }
    BOOL IsByteSwapping() const { return FALSE; }
    BOOL IsBufferEmpty() const { return m_nCur == m_nMax; }
    CFile* GetFile() const { return m_pFile; }

    // Schema of the object being loaded (for versionable classes); (UINT)-1
    // once read.
    UINT GetObjectSchema();
    void SetObjectSchema(UINT nSchema) { m_nObjectSchema = nSchema; }

    // Raw bytes. Read answers fewer than nMax only at the end of the data.
    UINT Read(void* lpBuf, UINT nMax);
    void Write(const void* lpBuf, UINT nMax);
    // A storing archive writes its buffer out; a loading one gives the file
    // back the bytes it read ahead.
    void Flush();
    void Close();
    void Abort();

    // Text lines: WriteString writes the characters only; ReadString reads up
    // to "\n" and drops the "\r\n" or "\n". The wide forms use 16-bit units.
    void WriteString(LPCWSTR lpsz);
    void WriteString(LPCSTR lpsz);
    BOOL ReadString(CString& rString);
    BOOL ReadString(CStringA& rString);

    DWORD_PTR ReadCount();
    void WriteCount(DWORD_PTR dwCount);

    CObject* ReadObject(const CRuntimeClass* pClass);
    void WriteObject(const CObject* pOb);
    CRuntimeClass* ReadClass(const CRuntimeClass* pClassRefRequested = nullptr, UINT* pSchema = nullptr,
                             DWORD* pObTag = nullptr);
    void WriteClass(const CRuntimeClass* pClassRef);

    // String length prefix; bUnicode tells whether UTF-16 characters follow.
    ULONGLONG ReadStringLength(bool& bUnicode);
    void WriteStringLength(ULONGLONG nLength, bool bUnicode);

    // Scalars
    CArchive& operator<<(BYTE v) { return Put(v); }
    CArchive& operator<<(char v) { return Put(static_cast<BYTE>(v)); }
    CArchive& operator<<(signed char v) { return Put(static_cast<BYTE>(v)); }
    CArchive& operator<<(WORD v) { return Put(v); }
    CArchive& operator<<(short v) { return Put(static_cast<WORD>(v)); }
    CArchive& operator<<(char16_t v) { return Put(static_cast<WORD>(v)); }
    CArchive& operator<<(int v) { return Put(static_cast<DWORD>(v)); }
    CArchive& operator<<(unsigned v) { return Put(static_cast<DWORD>(v)); }
    CArchive& operator<<(LONGLONG v) { return Put(static_cast<ULONGLONG>(v)); }
    CArchive& operator<<(ULONGLONG v) { return Put(v); }
    CArchive& operator<<(float v);
    CArchive& operator<<(double v);
    CArchive& operator<<(const CObject* pOb)
    {
        WriteObject(pOb);
        return *this;
    }
    CArchive& operator<<(const CString& s);
    CArchive& operator<<(const CStringA& s);

    CArchive& operator>>(BYTE& v) { return Get(v); }
    CArchive& operator>>(char& v)
    {
        BYTE b;
        Get(b);
        v = static_cast<char>(b);
        return *this;
    }
    CArchive& operator>>(signed char& v)
    {
        BYTE b;
        Get(b);
        v = static_cast<signed char>(b);
        return *this;
    }
    CArchive& operator>>(WORD& v) { return Get(v); }
    CArchive& operator>>(short& v)
    {
        WORD w;
        Get(w);
        v = static_cast<short>(w);
        return *this;
    }
    CArchive& operator>>(char16_t& v)
    {
        WORD w;
        Get(w);
        v = static_cast<char16_t>(w);
        return *this;
    }
    CArchive& operator>>(int& v)
    {
        DWORD d;
        Get(d);
        v = static_cast<int>(d);
        return *this;
    }
    CArchive& operator>>(unsigned& v)
    {
        DWORD d;
        Get(d);
        v = d;
        return *this;
    }
    CArchive& operator>>(LONGLONG& v)
    {
        ULONGLONG q;
        Get(q);
        v = static_cast<LONGLONG>(q);
        return *this;
    }
    CArchive& operator>>(ULONGLONG& v) { return Get(v); }
    CArchive& operator>>(float& v);
    CArchive& operator>>(double& v);
    CArchive& operator>>(CObject*& pOb)
    {
        pOb = ReadObject(nullptr);
        return *this;
    }
    CArchive& operator>>(CString& s);
    CArchive& operator>>(CStringA& s);

    CString m_strFileName;

private:
    template <class T>
    CArchive& Put(T v)
    {
        BYTE b[sizeof(T)];
        for (std::size_t i = 0; i < sizeof(T); ++i) b[i] = static_cast<BYTE>(static_cast<ULONGLONG>(v) >> (8 * i));
        Write(b, sizeof(T));
        return *this;
    }
    template <class T>
    CArchive& Get(T& v)
    {
        BYTE b[sizeof(T)];
        ReadExact(b, sizeof(T));
        ULONGLONG x = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i) x |= static_cast<ULONGLONG>(b[i]) << (8 * i);
        v = static_cast<T>(x);
        return *this;
    }
    void ReadExact(void* p, UINT n);
    void FillBuffer();
    void FlushBuffer();
    [[noreturn]] void Throw(int cause) const;
    void CheckLoading() const;
    void CheckStoring() const;
    void ReadChars(ULONGLONG nLength, bool bUnicode, std::u16string* wide, std::string* narrow);

    CFile* m_pFile;
    UINT m_nMode;
    std::vector<BYTE> m_buf;
    std::size_t m_nCur = 0;  // next byte in the buffer
    std::size_t m_nMax = 0;  // end of valid bytes (load) or of written bytes (store)
    bool m_bClosed = false;
    UINT m_nObjectSchema = static_cast<UINT>(-1);

    // Store: object or class to its index. Load: index to class or object.
    std::unordered_map<const void*, DWORD> m_storeMap;
    struct LoadEntry {
        bool isClass;
        CRuntimeClass* pClass;
        CObject* pOb;
        UINT nSchema;
    };
    std::vector<LoadEntry> m_loadArray;
    DWORD m_nMapCount = 1;
};
