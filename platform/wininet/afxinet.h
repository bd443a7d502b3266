// The class library's internet classes, as far as the client's web requests
// use them: a session, an HTTP connection, a request file read line by line,
// the internet exception and the URL parser. Requests are GET requests over
// HTTP or HTTPS carried out by libcurl; they block the calling thread, so
// callers run them on worker threads.
//
// Server certificates are always checked against the trusted roots (the
// system's, unless InternetSetTrustedRoots names a file); there is no way to
// turn the check off. A failed check is an internet exception with
// ERROR_INTERNET_INVALID_CA, ERROR_INTERNET_SEC_CERT_CN_INVALID or
// ERROR_INTERNET_SEC_CERT_DATE_INVALID. Loopback addresses never go through
// a proxy.
#pragma once

#include <string>

#include "mfc/exceptions.h"
#include "mfc/object.h"
#include "mfc/string.h"
#include "win32/winbase.h"
#include "win32/windef.h"
#include "wininet/wininet.h"
#include "winsock/winsock2.h"

#define PRE_CONFIG_INTERNET_ACCESS INTERNET_OPEN_TYPE_PRECONFIG

// Service types of AfxParseURL.
#define AFX_INET_SERVICE_FTP INTERNET_SERVICE_FTP
#define AFX_INET_SERVICE_GOPHER INTERNET_SERVICE_GOPHER
#define AFX_INET_SERVICE_HTTP INTERNET_SERVICE_HTTP
#define AFX_INET_SERVICE_UNK 0x1000
#define AFX_INET_SERVICE_FILE (AFX_INET_SERVICE_UNK + 1)
#define AFX_INET_SERVICE_HTTPS (AFX_INET_SERVICE_UNK + 11)

// Thrown as a pointer (throw new ...); the catcher calls Delete().
class CInternetException : public CException {
    DECLARE_DYNAMIC(CInternetException)
public:
    explicit CInternetException(DWORD dwError) : m_dwError(dwError) {}
    BOOL GetErrorMessage(LPWSTR lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const override;

    DWORD_PTR m_dwContext = 0;
    DWORD m_dwError;
};
[[noreturn]] void AfxThrowInternetException(DWORD_PTR dwContext, DWORD dwError = 0);

class CHttpConnection;
class CHttpFile;

class CInternetSession : public CObject {
    DECLARE_DYNAMIC(CInternetSession)
public:
    explicit CInternetSession(LPCSTR pstrAgent = nullptr, DWORD_PTR dwContext = 1,
                              DWORD dwAccessType = PRE_CONFIG_INTERNET_ACCESS, LPCSTR pstrProxyName = nullptr,
                              LPCSTR pstrProxyBypass = nullptr, DWORD dwFlags = 0);
    ~CInternetSession() override;
    CInternetSession(const CInternetSession&) = delete;
    CInternetSession& operator=(const CInternetSession&) = delete;

    // A connection object owned by the caller (delete it after Close). The
    // connection itself is made when a request is sent. Throws for an empty
    // server name.
    CHttpConnection* GetHttpConnection(LPCSTR pstrServer, INTERNET_PORT nPort = INTERNET_INVALID_PORT_NUMBER,
                                       LPCSTR pstrUserName = nullptr, LPCSTR pstrPassword = nullptr);
    virtual void Close();
    DWORD_PTR GetContext() const { return m_dwContext; }
    operator HINTERNET() const { return m_bOpen ? const_cast<CInternetSession*>(this) : nullptr; }

private:
    DWORD_PTR m_dwContext;
    BOOL m_bOpen = TRUE;
};

class CHttpConnection : public CObject {
    DECLARE_DYNAMIC(CHttpConnection)
public:
    CHttpConnection(CInternetSession* session, LPCSTR server, INTERNET_PORT port);
    ~CHttpConnection() override;

    // A request object owned by the caller. Only the GET verb is served;
    // any other throws ERROR_INTERNET_INTERNAL_ERROR.
    CHttpFile* OpenRequest(LPCSTR pstrVerb, LPCSTR pstrObjectName, LPCSTR pstrReferer = nullptr,
                           DWORD_PTR dwContext = 1, LPCSTR* ppstrAcceptTypes = nullptr, LPCSTR pstrVersion = nullptr,
                           DWORD dwFlags = INTERNET_FLAG_EXISTING_CONNECT);
    virtual void Close();
    const CStringA& GetServerName() const { return m_strServer; }

private:
    CInternetSession* m_pSession;
    CStringA m_strServer;
    INTERNET_PORT m_nPort;
    BOOL m_bOpen = TRUE;
};

class CHttpFile : public CObject {
    DECLARE_DYNAMIC(CHttpFile)
public:
    // The largest answer a request keeps; a longer one fails the send.
    static constexpr std::size_t kMaxAnswer = 1 << 20;

    CHttpFile(LPCSTR url, DWORD dwFlags, DWORD_PTR dwContext);
    ~CHttpFile() override;

    // Sends the request and receives the whole answer (whatever its HTTP
    // status); TRUE, or throws a CInternetException.
    BOOL SendRequest(LPCSTR pstrHeaders = nullptr, DWORD dwHeadersLen = 0, LPVOID lpOptional = nullptr,
                     DWORD dwOptionalLen = 0);
    // The next line of the answer without its "\n" or "\r\n"; FALSE at the
    // end. Throws when the request was not sent.
    BOOL ReadString(CStringA& rString);
    // The HTTP status of the answer; FALSE before one arrived.
    BOOL QueryInfoStatusCode(DWORD& dwStatusCode) const;
    virtual void Close();
    DWORD GetFlags() const { return m_dwFlags; }
    const std::string& GetUrl() const { return m_url; }
    operator HINTERNET() const { return m_bOpen ? const_cast<CHttpFile*>(this) : nullptr; }

private:
    std::string m_url;
    DWORD m_dwFlags;
    DWORD_PTR m_dwContext;
    BOOL m_bOpen = TRUE;
    BOOL m_bSent = FALSE;
    DWORD m_dwStatus = 0;
    std::string m_answer;
    std::size_t m_nRead = 0;
};

// Splits "scheme://server[:port][/object]". The object is "/" when the URL
// has none; the port is the scheme's default when none is given. FALSE (type
// AFX_INET_SERVICE_UNK) for a URL without "://", an empty server or a bad
// port.
BOOL AfxParseURL(LPCSTR pstrURL, DWORD& dwServiceType, CStringA& strServer, CStringA& strObject, INTERNET_PORT& nPort);

// Starts the socket layer for the calling thread (WinSock 1.1); TRUE.
BOOL AfxSocketInit(WSADATA* lpwsaData = nullptr);

// Trusted roots for certificate checks: a PEM file, or null for the
// system's. Applies to requests sent afterwards, from any thread.
void InternetSetTrustedRoots(LPCSTR pemFile);
