// CArchive: buffering, counts, strings and the object and class tags.

#include "mfc/archive.h"

#include <cstring>

namespace {

constexpr WORD wNullTag = 0;
constexpr WORD wNewClassTag = 0xFFFF;
constexpr WORD wClassTag = 0x8000;
constexpr DWORD dwBigClassTag = 0x80000000;
constexpr WORD wBigObjectTag = 0x7FFF;
constexpr DWORD nMaxMapCount = 0x3FFFFFFE;
constexpr int kMaxClassName = 64;
// Strings are read in pieces of this many characters, so a corrupt length
// runs into the end of the data instead of into a giant allocation.
constexpr std::size_t kStringChunk = std::size_t{64} * 1024;

}  // namespace

CArchive::CArchive(CFile* pFile, UINT nMode, int nBufSize, void*) : m_pFile(pFile), m_nMode(nMode)
{
    if (!pFile) AfxThrowInvalidArgException();
    if (nBufSize < 128) nBufSize = 128;
    m_buf.resize(static_cast<std::size_t>(nBufSize));
    m_strFileName = pFile->GetFilePath();
}

CArchive::~CArchive()
{
    if (m_bClosed) return;
    if (m_nMode & bNoFlushOnDelete) {
        Abort();
        return;
    }
    try {
        Close();
    } catch (CException* e) {
        e->Delete();
    }
}

void CArchive::Throw(int cause) const { AfxThrowArchiveException(cause, m_strFileName.GetString()); }

void CArchive::CheckLoading() const
{
    if (m_bClosed) Throw(CArchiveException::genericException);
    if (!IsLoading()) Throw(CArchiveException::writeOnly);
}

void CArchive::CheckStoring() const
{
    if (m_bClosed) Throw(CArchiveException::genericException);
    if (!IsStoring()) Throw(CArchiveException::readOnly);
}

UINT CArchive::GetObjectSchema()
{
    UINT n = m_nObjectSchema;
    m_nObjectSchema = static_cast<UINT>(-1);
    return n;
}

// ---- raw bytes -------------------------------------------------------------

void CArchive::FillBuffer()
{
    std::size_t left = m_nMax - m_nCur;
    if (left && m_nCur) std::memmove(m_buf.data(), m_buf.data() + m_nCur, left);
    m_nCur = 0;
    m_nMax = left;
    UINT got = m_pFile->Read(m_buf.data() + m_nMax, static_cast<UINT>(m_buf.size() - m_nMax));
    m_nMax += got;
}

UINT CArchive::Read(void* lpBuf, UINT nMax)
{
    CheckLoading();
    if (nMax == 0) return 0;
    if (!lpBuf) AfxThrowInvalidArgException();
    auto* out = static_cast<BYTE*>(lpBuf);
    UINT done = 0;
    while (done < nMax) {
        if (m_nCur == m_nMax) {
            // Large reads bypass the buffer.
            if (nMax - done >= m_buf.size()) {
                UINT got = m_pFile->Read(out + done, nMax - done);
                done += got;
                break;
            }
            FillBuffer();
            if (m_nCur == m_nMax) break;
        }
        std::size_t n = m_nMax - m_nCur;
        if (n > nMax - done) n = nMax - done;
        std::memcpy(out + done, m_buf.data() + m_nCur, n);
        m_nCur += n;
        done += static_cast<UINT>(n);
    }
    return done;
}

void CArchive::ReadExact(void* p, UINT n)
{
    if (Read(p, n) != n) Throw(CArchiveException::endOfFile);
}

void CArchive::FlushBuffer()
{
    if (m_nMax) m_pFile->Write(m_buf.data(), static_cast<UINT>(m_nMax));
    m_nCur = m_nMax = 0;
}

void CArchive::Write(const void* lpBuf, UINT nMax)
{
    CheckStoring();
    if (nMax == 0) return;
    if (!lpBuf) AfxThrowInvalidArgException();
    const auto* in = static_cast<const BYTE*>(lpBuf);
    while (nMax) {
        if (m_nMax == m_buf.size()) FlushBuffer();
        if (m_nMax == 0 && nMax >= m_buf.size()) {
            m_pFile->Write(in, nMax);
            return;
        }
        std::size_t n = m_buf.size() - m_nMax;
        if (n > nMax) n = nMax;
        std::memcpy(m_buf.data() + m_nMax, in, n);
        m_nMax += n;
        in += n;
        nMax -= static_cast<UINT>(n);
    }
}

void CArchive::Flush()
{
    if (m_bClosed) return;
    if (IsStoring()) {
        FlushBuffer();
    } else if (m_nMax != m_nCur) {
        // Hand back what was read ahead, so the file stands after the last
        // byte the archive used.
        LONGLONG ahead = static_cast<LONGLONG>(m_nMax - m_nCur);
        m_nCur = m_nMax = 0;
        m_pFile->Seek(-ahead, CFile::current);
    }
}

void CArchive::Close()
{
    if (m_bClosed) return;
    Flush();
    m_bClosed = true;
    m_pFile = nullptr;
}

void CArchive::Abort()
{
    m_bClosed = true;
    m_pFile = nullptr;
}

// ---- counts and strings ----------------------------------------------------

DWORD_PTR CArchive::ReadCount()
{
    WORD w;
    *this >> w;
    if (w != 0xFFFF) return w;
    DWORD d;
    *this >> d;
    if (d != 0xFFFFFFFF) return d;
    ULONGLONG q;
    *this >> q;
    return static_cast<DWORD_PTR>(q);
}

void CArchive::WriteCount(DWORD_PTR dwCount)
{
    if (dwCount < 0xFFFF) {
        *this << static_cast<WORD>(dwCount);
        return;
    }
    *this << static_cast<WORD>(0xFFFF);
    if (dwCount < 0xFFFFFFFF) {
        *this << static_cast<DWORD>(dwCount);
        return;
    }
    *this << static_cast<DWORD>(0xFFFFFFFF);
    *this << static_cast<ULONGLONG>(dwCount);
}

ULONGLONG CArchive::ReadStringLength(bool& bUnicode)
{
    bUnicode = false;
    for (int pass = 0; pass < 2; ++pass) {
        BYTE b;
        *this >> b;
        if (b < 0xFF) return b;
        WORD w;
        *this >> w;
        if (w == 0xFFFE) {
            if (bUnicode) Throw(CArchiveException::genericException);  // a second mark
            bUnicode = true;
            continue;
        }
        if (w != 0xFFFF) return w;
        DWORD d;
        *this >> d;
        if (d != 0xFFFFFFFF) return d;
        ULONGLONG q;
        *this >> q;
        if (q >= 0x80000000ull) Throw(CArchiveException::genericException);
        return q;
    }
    Throw(CArchiveException::genericException);
}

void CArchive::WriteStringLength(ULONGLONG nLength, bool bUnicode)
{
    if (bUnicode) {
        *this << static_cast<BYTE>(0xFF);
        *this << static_cast<WORD>(0xFFFE);
    }
    if (nLength < 0xFF) {
        *this << static_cast<BYTE>(nLength);
        return;
    }
    *this << static_cast<BYTE>(0xFF);
    if (nLength < 0xFFFE) {
        *this << static_cast<WORD>(nLength);
        return;
    }
    *this << static_cast<WORD>(0xFFFF);
    if (nLength < 0xFFFFFFFF) {
        *this << static_cast<DWORD>(nLength);
        return;
    }
    *this << static_cast<DWORD>(0xFFFFFFFF);
    *this << nLength;
}

void CArchive::ReadChars(ULONGLONG nLength, bool bUnicode, std::u16string* wide, std::string* narrow)
{
    std::size_t unit = bUnicode ? 2 : 1;
    std::vector<BYTE> bytes;
    ULONGLONG left = nLength;
    while (left) {
        std::size_t n = left > kStringChunk ? kStringChunk : static_cast<std::size_t>(left);
        std::size_t old = bytes.size();
        bytes.resize(old + n * unit);
        ReadExact(bytes.data() + old, static_cast<UINT>(n * unit));
        left -= n;
    }
    std::size_t count = static_cast<std::size_t>(nLength);
    if (bUnicode) {
        std::u16string w(count, u'\0');
        for (std::size_t i = 0; i < count; ++i) w[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        if (wide)
            *wide = std::move(w);
        else
            *narrow = mfc_detail::WideToAnsi(w.data(), w.size());
    } else {
        const char* p = reinterpret_cast<const char*>(bytes.data());
        if (narrow)
            narrow->assign(p, count);
        else
            *wide = mfc_detail::AnsiToWide(p, count);
    }
}

CArchive& CArchive::operator<<(const CString& s)
{
    WriteStringLength(static_cast<ULONGLONG>(s.GetLength()), true);
    std::vector<BYTE> bytes(static_cast<std::size_t>(s.GetLength()) * 2);
    for (int i = 0; i < s.GetLength(); ++i) {
        const std::size_t at = static_cast<std::size_t>(i) * 2;
        bytes[at] = static_cast<BYTE>(s.GetString()[i]);
        bytes[at + 1] = static_cast<BYTE>(s.GetString()[i] >> 8);
    }
    Write(bytes.data(), static_cast<UINT>(bytes.size()));
    return *this;
}

CArchive& CArchive::operator<<(const CStringA& s)
{
    WriteStringLength(static_cast<ULONGLONG>(s.GetLength()), false);
    Write(s.GetString(), static_cast<UINT>(s.GetLength()));
    return *this;
}

CArchive& CArchive::operator>>(CString& s)
{
    bool bUnicode;
    ULONGLONG n = ReadStringLength(bUnicode);
    std::u16string w;
    ReadChars(n, bUnicode, &w, nullptr);
    s = CString(std::u16string_view(w));
    return *this;
}

CArchive& CArchive::operator>>(CStringA& s)
{
    bool bUnicode;
    ULONGLONG n = ReadStringLength(bUnicode);
    std::string a;
    ReadChars(n, bUnicode, nullptr, &a);
    s = CStringA(std::string_view(a));
    return *this;
}

CArchive& CArchive::operator<<(float v)
{
    DWORD d;
    std::memcpy(&d, &v, 4);
    return Put(d);
}

CArchive& CArchive::operator<<(double v)
{
    ULONGLONG q;
    std::memcpy(&q, &v, 8);
    return Put(q);
}

CArchive& CArchive::operator>>(float& v)
{
    DWORD d;
    Get(d);
    std::memcpy(&v, &d, 4);
    return *this;
}

CArchive& CArchive::operator>>(double& v)
{
    ULONGLONG q;
    Get(q);
    std::memcpy(&v, &q, 8);
    return *this;
}

void CArchive::WriteString(LPCWSTR lpsz)
{
    if (!lpsz) AfxThrowInvalidArgException();
    for (; *lpsz; ++lpsz) *this << static_cast<WORD>(*lpsz);
}

void CArchive::WriteString(LPCSTR lpsz)
{
    if (!lpsz) AfxThrowInvalidArgException();
    Write(lpsz, static_cast<UINT>(std::strlen(lpsz)));
}

BOOL CArchive::ReadString(CString& rString)
{
    std::u16string line;
    bool any = false;
    BYTE b[2];
    while (Read(b, 2) == 2) {
        any = true;
        char16_t c = static_cast<char16_t>(b[0] | (b[1] << 8));
        if (c == u'\n') break;
        line.push_back(c);
    }
    if (!line.empty() && line.back() == u'\r') line.pop_back();
    rString = CString(std::u16string_view(line));
    return any;
}

BOOL CArchive::ReadString(CStringA& rString)
{
    std::string line;
    bool any = false;
    char c;
    while (Read(&c, 1) == 1) {
        any = true;
        if (c == '\n') break;
        line.push_back(c);
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    rString = CStringA(std::string_view(line));
    return any;
}

// ---- objects and classes ---------------------------------------------------

void CRuntimeClass::Store(CArchive& ar) const
{
    WORD nLen = static_cast<WORD>(std::strlen(m_lpszClassName));
    ar << static_cast<WORD>(m_wSchema) << nLen;
    ar.Write(m_lpszClassName, nLen);
}

CRuntimeClass* CRuntimeClass::Load(CArchive& ar, UINT* pwSchemaNum)
{
    WORD wSchema, nLen;
    ar >> wSchema >> nLen;
    if (pwSchemaNum) *pwSchemaNum = wSchema;
    char name[kMaxClassName];
    if (nLen >= kMaxClassName) return nullptr;
    if (ar.Read(name, nLen) != nLen) return nullptr;
    name[nLen] = 0;
    return FromName(static_cast<LPCSTR>(name));
}

void CArchive::WriteClass(const CRuntimeClass* pClassRef)
{
    CheckStoring();
    if (!pClassRef) AfxThrowInvalidArgException();
    if (pClassRef->m_wSchema == 0xFFFF) AfxThrowNotSupportedException();  // not a serial class
    auto it = m_storeMap.find(pClassRef);
    if (it != m_storeMap.end()) {
        DWORD nClassIndex = it->second;
        if (nClassIndex < wBigObjectTag) {
            *this << static_cast<WORD>(wClassTag | nClassIndex);
        } else {
            *this << wBigObjectTag << static_cast<DWORD>(dwBigClassTag | nClassIndex);
        }
        return;
    }
    *this << wNewClassTag;
    pClassRef->Store(*this);
    if (m_nMapCount >= nMaxMapCount) Throw(CArchiveException::badIndex);
    m_storeMap[pClassRef] = m_nMapCount++;
}

void CArchive::WriteObject(const CObject* pOb)
{
    CheckStoring();
    if (!pOb) {
        *this << wNullTag;
        return;
    }
    auto it = m_storeMap.find(pOb);
    if (it != m_storeMap.end()) {
        DWORD nObIndex = it->second;
        if (nObIndex < wBigObjectTag)
            *this << static_cast<WORD>(nObIndex);
        else
            *this << wBigObjectTag << nObIndex;
        return;
    }
    WriteClass(pOb->GetRuntimeClass());
    if (m_nMapCount >= nMaxMapCount) Throw(CArchiveException::badIndex);
    m_storeMap[pOb] = m_nMapCount++;
    const_cast<CObject*>(pOb)->Serialize(*this);
}

CRuntimeClass* CArchive::ReadClass(const CRuntimeClass* pClassRefRequested, UINT* pSchema, DWORD* pObTag)
{
    CheckLoading();
    if (m_loadArray.empty()) m_loadArray.push_back(LoadEntry{false, nullptr, nullptr, 0});  // index 0: null

    WORD wTag;
    *this >> wTag;
    DWORD obTag;
    if (wTag == wBigObjectTag) {
        *this >> obTag;
    } else {
        obTag = (static_cast<DWORD>(wTag & wClassTag) << 16) | (wTag & ~wClassTag);
    }

    if (wTag != wNewClassTag && !(obTag & dwBigClassTag)) {
        // An object reference, not a class.
        if (!pObTag) Throw(CArchiveException::badIndex);
        *pObTag = obTag;
        return nullptr;
    }

    CRuntimeClass* pClassRef;
    UINT nSchema;
    if (wTag == wNewClassTag) {
        pClassRef = CRuntimeClass::Load(*this, &nSchema);
        if (!pClassRef) Throw(CArchiveException::badClass);
        if ((pClassRef->m_wSchema & ~VERSIONABLE_SCHEMA) != nSchema && !(pClassRef->m_wSchema & VERSIONABLE_SCHEMA))
            Throw(CArchiveException::badSchema);
        if (m_loadArray.size() >= nMaxMapCount) Throw(CArchiveException::badIndex);
        m_loadArray.push_back(LoadEntry{true, pClassRef, nullptr, nSchema});
    } else {
        DWORD nClassIndex = obTag & ~dwBigClassTag;
        if (nClassIndex == 0 || nClassIndex >= m_loadArray.size() || !m_loadArray[nClassIndex].isClass)
            Throw(CArchiveException::badIndex);
        pClassRef = m_loadArray[nClassIndex].pClass;
        nSchema = m_loadArray[nClassIndex].nSchema;
    }
    if (pClassRefRequested && !pClassRef->IsDerivedFrom(pClassRefRequested)) Throw(CArchiveException::badClass);
    if (pSchema) *pSchema = nSchema;
    if (pObTag) *pObTag = obTag;
    return pClassRef;
}

CObject* CArchive::ReadObject(const CRuntimeClass* pClassRefRequested)
{
    UINT nSchema = 0;
    DWORD obTag = 0;
    CRuntimeClass* pClassRef = ReadClass(pClassRefRequested, &nSchema, &obTag);
    if (!pClassRef) {
        if (obTag >= m_loadArray.size() || m_loadArray[obTag].isClass) Throw(CArchiveException::badIndex);
        CObject* pOb = m_loadArray[obTag].pOb;
        if (pOb && pClassRefRequested && !pOb->IsKindOf(pClassRefRequested)) Throw(CArchiveException::badClass);
        return pOb;
    }
    CObject* pOb = pClassRef->CreateObject();
    if (!pOb) Throw(CArchiveException::badClass);
    if (m_loadArray.size() >= nMaxMapCount) {
        delete pOb;
        Throw(CArchiveException::badIndex);
    }
    // Registered before it loads, so that it can be referred to from within.
    std::size_t index = m_loadArray.size();
    m_loadArray.push_back(LoadEntry{false, nullptr, pOb, nSchema});
    UINT saved = m_nObjectSchema;
    m_nObjectSchema = nSchema;
    try {
        pOb->Serialize(*this);
    } catch (...) {
        // A half-loaded object is not handed out: it is freed and its index
        // refers to nothing from now on.
        m_loadArray[index].pOb = nullptr;
        m_nObjectSchema = saved;
        delete pOb;
        throw;
    }
    m_nObjectSchema = saved;
    return pOb;
}
