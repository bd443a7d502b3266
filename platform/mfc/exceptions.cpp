// The class library's exceptions and their messages.

#include "mfc/exceptions.h"

#include <cerrno>

// Turns failures into heap-allocated exception objects and their causes into readable text. The
// throw helpers at the end, and ThrowErrno for errno values, create an object and throw its
// pointer, so a handler catches by pointer and then owns it. For text, GetErrorText calls the
// virtual GetErrorMessage; the overrides choose a sentence and hand it to CopyMessage, which does
// the bounded copy. File and archive errors first pass through WithName, which adds the stored
// file name.
IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CMemoryException, CException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CException)
IMPLEMENT_DYNAMIC(CInvalidArgException, CException)
IMPLEMENT_DYNAMIC(CUserException, CException)
IMPLEMENT_DYNAMIC(CFileException, CException)
IMPLEMENT_DYNAMIC(CArchiveException, CException)

namespace {

// The help context is zeroed even when the call then fails for lack of a buffer. Text that doesn't
// fit is cut, yet the result is still TRUE: with nMaxError 5, "Out of memory." arrives as "Out "
// plus the terminator.
BOOL CopyMessage(const CString& text, LPWSTR lpszError, UINT nMaxError, UINT* pnHelpContext)
{
    if (pnHelpContext) *pnHelpContext = 0;
    // Must come before the subtraction below: nMaxError is unsigned, so 0 - 1 would wrap to a huge
    // limit.
    if (!lpszError || nMaxError == 0) return FALSE;
    UINT n = static_cast<UINT>(text.GetLength());
    if (n > nMaxError - 1) n = nMaxError - 1;
    for (UINT i = 0; i < n; ++i) lpszError[i] = text.GetString()[i];
    lpszError[n] = 0;
    return TRUE;
}

CString WithName(const char16_t* what, const CString& name)
{
    CString s;
    if (name.IsEmpty())
        s.Format(u"%s.", what);
    else
        s.Format(u"%s: %s.", what, name);
    return s;
}

}  // namespace

// Only an object whose m_bAutoDelete is positive is freed, so one not created with new must be
// built with FALSE. The pointer must not be used after this call.
void CException::Delete()
{
    if (m_bAutoDelete > 0) delete this;
}

// Fallback for classes without text, such as CUserException: the buffer becomes an empty string
// and FALSE tells the caller there is nothing to show.
BOOL CException::GetErrorMessage(LPWSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const
{
    if (pnHelpContext) *pnHelpContext = 0;
    if (lpszError && nMaxError > 0) lpszError[0] = 0;
    return FALSE;
}

CString CException::GetErrorText() const
{
    // Longer messages, for instance with a very long file name, are cut to 511 units plus the
    // terminator.
    WCHAR buf[512];
    if (!GetErrorMessage(buf, 512)) return CString();
    return CString(buf);
}

BOOL CMemoryException::GetErrorMessage(LPWSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const
{
    return CopyMessage(u"Out of memory.", lpszError, nMaxError, pnHelpContext);
}

BOOL CNotSupportedException::GetErrorMessage(LPWSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const
{
    return CopyMessage(u"Operation not supported.", lpszError, nMaxError, pnHelpContext);
}

BOOL CInvalidArgException::GetErrorMessage(LPWSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const
{
    return CopyMessage(u"Invalid argument.", lpszError, nMaxError, pnHelpContext);
}

CFileException::CFileException(int cause, LONG lOsError, LPCWSTR lpszArchiveName)
    : m_cause(cause), m_lOsError(lOsError), m_strFileName(lpszArchiveName)
{}

CFileException::CFileException(int cause, LONG lOsError, LPCSTR lpszArchiveName)
    : m_cause(cause), m_lOsError(lOsError), m_strFileName(lpszArchiveName)
{}

BOOL CFileException::GetErrorMessage(LPWSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const
{
    // Indexed by m_cause, so the order must match the enum in the class exactly; a new cause needs
    // its text at the same position.
    static const char16_t* const kText[] = {
        u"No error",
        u"An unexpected file error occurred",
        u"File not found",
        u"The path is invalid",
        u"Too many open files",
        u"Access denied",
        u"Invalid file handle",
        u"The current folder cannot be removed",
        u"The folder is full",
        u"Seek failed",
        u"Hardware input/output error",
        u"Sharing violation",
        u"Lock violation",
        u"The disk is full",
        u"Attempt to read past the end of the file",
    };
    // m_cause is a public int and may hold any value; -1 or 15 falls outside 0 to 14 and gets the
    // generic text.
    const char16_t* what = (m_cause >= 0 && m_cause <= endOfFile) ? kText[m_cause] : kText[genericException];
    return CopyMessage(WithName(what, m_strFileName), lpszError, nMaxError, pnHelpContext);
}

// Several errno values share one cause, so the mapping can't be reversed; ThrowErrno keeps the
// original number in m_lOsError. No errno here yields removeCurrentDir, directoryFull or
// endOfFile.
int CFileException::ErrnoToException(int nErrno)
{
    switch (nErrno) {
    case 0: return none;
    case ENOENT: return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case EINVAL: return badPath;
    case EMFILE:
    case ENFILE: return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST: return accessDenied;
    case EBADF: return invalidFile;
    case EBUSY: return sharingViolation;
    case ENOLCK:
    case EWOULDBLOCK: return lockViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return diskFull;
    case ESPIPE: return badSeek;
    case EIO: return hardIO;
    default: return genericException;
    }
}

// ThrowErrno(ENOENT, u"a.txt") produces the message "File not found: a.txt."; without a name it is
// "File not found."
void CFileException::ThrowErrno(int nErrno, LPCWSTR lpszFileName)
{
    throw new CFileException(ErrnoToException(nErrno), nErrno, lpszFileName);
}

CArchiveException::CArchiveException(int cause, LPCWSTR lpszArchiveName)
    : m_cause(cause), m_strFileName(lpszArchiveName)
{}

BOOL CArchiveException::GetErrorMessage(LPWSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const
{
    // Same order as this class's own enum, whose numbers differ from CFileException's: endOfFile
    // is 3 here but 14 there.
    static const char16_t* const kText[] = {
        u"No error",
        u"An unexpected archive error occurred",
        u"Attempt to write to an archive opened for loading",
        u"Unexpected end of archive",
        u"Attempt to read from an archive opened for storing",
        u"Bad object index in archive",
        u"Unknown class in archive",
        u"Archive holds an unsupported version of a class",
        u"Archive buffer is full",
    };
    const char16_t* what = (m_cause >= 0 && m_cause <= bufferFull) ? kText[m_cause] : kText[genericException];
    return CopyMessage(WithName(what, m_strFileName), lpszError, nMaxError, pnHelpContext);
}

void AfxThrowMemoryException() { throw new CMemoryException; }
void AfxThrowNotSupportedException() { throw new CNotSupportedException; }
void AfxThrowInvalidArgException() { throw new CInvalidArgException; }
void AfxThrowUserException() { throw new CUserException; }
void AfxThrowFileException(int cause, LONG lOsError, LPCWSTR lpszFileName)
{
    throw new CFileException(cause, lOsError, lpszFileName);
}
void AfxThrowArchiveException(int cause, LPCWSTR lpszArchiveName)
{
    throw new CArchiveException(cause, lpszArchiveName);
}
