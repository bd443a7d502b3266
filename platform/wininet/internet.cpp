/*
 * Takes a web request from a URL to lines of text by way of libcurl. AfxParseURL splits the
 * address, a session hands out a connection, the connection composes the full URL for a request
 * object, and SendRequest collects the whole answer in memory, from which ReadString serves one
 * line per call. Nothing goes over the network before SendRequest, and each send uses a curl
 * handle of its own. Failures there are thrown as CInternetException pointers, while the parser
 * returns FALSE. The trusted roots setting is shared by all threads behind a lock.
 */
#include "wininet/afxinet.h"

#include <curl/curl.h>
#include <openssl/x509_vfy.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

IMPLEMENT_DYNAMIC(CInternetException, CException)
IMPLEMENT_DYNAMIC(CInternetSession, CObject)
IMPLEMENT_DYNAMIC(CHttpConnection, CObject)
IMPLEMENT_DYNAMIC(CHttpFile, CObject)

namespace {

std::once_flag g_curlOnce;
std::mutex g_rootsLock;
std::string g_trustedRoots;

// Called from the session constructor and again from SendRequest, so a CHttpFile made without a
// session works too. call_once makes a second thread wait until the first has finished the set-up.
void StartCurl()
{
    std::call_once(g_curlOnce, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Returns a copy made under the lock, so the caller's string stays valid when another thread
// changes the setting.
std::string TrustedRoots()
{
    std::lock_guard<std::mutex> lock(g_rootsLock);
    return g_trustedRoots;
}

// libcurl calls this once for each piece of the body, with user being the string given as
// CURLOPT_WRITEDATA. The return value must equal the bytes offered.
size_t OnBody(char* data, size_t size, size_t count, void* user)
{
    auto* answer = static_cast<std::string*>(user);
    const size_t bytes = size * count;
    // Any other count than the one offered makes libcurl fail the transfer. An answer of exactly
    // 1048576 bytes still passes; one byte more does not.
    if (answer->size() + bytes > CHttpFile::kMaxAnswer) return 0;  // ends the transfer
    answer->append(data, bytes);
    return bytes;
}

// The internet error of a failed transfer.
DWORD ErrorOf(CURLcode code, CURL* curl)
{
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST: return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT: return ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_OPERATION_TIMEDOUT: return ERROR_INTERNET_TIMEOUT;
    case CURLE_URL_MALFORMAT: return ERROR_INTERNET_INVALID_URL;
    case CURLE_UNSUPPORTED_PROTOCOL: return ERROR_INTERNET_UNRECOGNIZED_SCHEME;
    case CURLE_PEER_FAILED_VERIFICATION: {
        long verify = 0;
        // The verify result belongs to the handle, so the handle must still be alive here.
        curl_easy_getinfo(curl, CURLINFO_SSL_VERIFYRESULT, &verify);
        // A chain that verified but failed here was issued for another name
        // (libcurl checks the name itself and reports it as unspecified).
        if (verify == X509_V_OK || verify == X509_V_ERR_UNSPECIFIED || verify == X509_V_ERR_HOSTNAME_MISMATCH ||
            verify == X509_V_ERR_IP_ADDRESS_MISMATCH)
            return ERROR_INTERNET_SEC_CERT_CN_INVALID;
        if (verify == X509_V_ERR_CERT_HAS_EXPIRED || verify == X509_V_ERR_CERT_NOT_YET_VALID)
            return ERROR_INTERNET_SEC_CERT_DATE_INVALID;
        // What remains is a chain that leads to no trusted root, or is broken in some other way.
        return ERROR_INTERNET_INVALID_CA;
    }
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CACERT_BADFILE: return ERROR_INTERNET_SECURITY_CHANNEL_ERROR;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR: return ERROR_INTERNET_CONNECTION_ABORTED;
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY: return ERROR_HTTP_INVALID_SERVER_RESPONSE;
    case CURLE_OUT_OF_MEMORY: return ERROR_NOT_ENOUGH_MEMORY;
    // Also the result for an answer that is too long, since the write error OnBody causes has no
    // case of its own.
    default: return ERROR_INTERNET_INTERNAL_ERROR;
    }
}

}  // namespace

// ---- exception -----------------------------------------------------------------

BOOL CInternetException::GetErrorMessage(LPWSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const
{
    if (pnHelpContext) *pnHelpContext = 0;
    if (!lpszError || nMaxError == 0) return FALSE;
    char text[64];
    std::snprintf(text, sizeof text, "Internet error %u.", static_cast<unsigned>(m_dwError));
    UINT i = 0;
    // Stops one unit early to leave room for the terminator: with nMaxError 9 the text is cut to
    // "Internet" and a zero. A cut text still returns TRUE.
    for (; text[i] && i + 1 < nMaxError; ++i) lpszError[i] = static_cast<WCHAR>(text[i]);
    lpszError[i] = 0;
    return TRUE;
}

void AfxThrowInternetException(DWORD_PTR dwContext, DWORD dwError)
{
    // A zero code is replaced, so a handler of this exception does not see an error that reads as
    // success.
    auto* e = new CInternetException(dwError ? dwError : ERROR_INTERNET_INTERNAL_ERROR);
    e->m_dwContext = dwContext;
    throw e;
}

// ---- session and connection --------------------------------------------------------

CInternetSession::CInternetSession(LPCSTR, DWORD_PTR dwContext, DWORD, LPCSTR, LPCSTR, DWORD) : m_dwContext(dwContext)
{
    StartCurl();
}

// In a destructor the virtual call runs this class's own Close, not an override in a derived
// class.
CInternetSession::~CInternetSession() { Close(); }

void CInternetSession::Close() { m_bOpen = FALSE; }

CHttpConnection* CInternetSession::GetHttpConnection(LPCSTR pstrServer, INTERNET_PORT nPort, LPCSTR, LPCSTR)
{
    if (!m_bOpen) AfxThrowInternetException(m_dwContext, ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    if (!pstrServer || !*pstrServer) AfxThrowInternetException(m_dwContext, ERROR_INTERNET_INVALID_URL);
    // The port goes on unchanged, even when it is INTERNET_INVALID_PORT_NUMBER: the default
    // depends on the secure flag, which is known only in OpenRequest.
    return new CHttpConnection(this, pstrServer, nPort);
}

CHttpConnection::CHttpConnection(CInternetSession* session, LPCSTR server, INTERNET_PORT port)
    : m_pSession(session), m_strServer(server), m_nPort(port)
{}

CHttpConnection::~CHttpConnection() { Close(); }

void CHttpConnection::Close() { m_bOpen = FALSE; }

CHttpFile* CHttpConnection::OpenRequest(LPCSTR pstrVerb, LPCSTR pstrObjectName, LPCSTR, DWORD_PTR dwContext, LPCSTR*,
                                        LPCSTR, DWORD dwFlags)
{
    if (!m_bOpen) AfxThrowInternetException(dwContext, ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    // A null verb counts as GET. The comparison is case-sensitive, so "get" throws.
    if (pstrVerb && std::strcmp(pstrVerb, "GET") != 0)
        AfxThrowInternetException(dwContext, ERROR_INTERNET_INTERNAL_ERROR);
    const bool secure = (dwFlags & INTERNET_FLAG_SECURE) != 0;
    INTERNET_PORT port = m_nPort;
    if (port == INTERNET_INVALID_PORT_NUMBER) port = secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT;
    std::string url = secure ? "https://" : "http://";
    url += m_strServer.GetString();
    url += ':';
    url += std::to_string(port);
    const char* object = pstrObjectName && *pstrObjectName ? pstrObjectName : "/";
    // Without this slash the object's name would run into the port number.
    if (object[0] != '/') url += '/';
    url += object;
    return new CHttpFile(url.c_str(), dwFlags, dwContext);
}

// ---- request ---------------------------------------------------------------------

CHttpFile::CHttpFile(LPCSTR url, DWORD dwFlags, DWORD_PTR dwContext)
    : m_url(url), m_dwFlags(dwFlags), m_dwContext(dwContext)
{}

CHttpFile::~CHttpFile() { Close(); }

// Drops the answer and makes later reads and sends throw. The status and m_bSent stay, so
// QueryInfoStatusCode still works after closing.
void CHttpFile::Close()
{
    m_bOpen = FALSE;
    m_answer.clear();
    m_nRead = 0;
}

BOOL CHttpFile::SendRequest(LPCSTR, DWORD, LPVOID, DWORD)
{
    if (!m_bOpen) AfxThrowInternetException(m_dwContext, ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    StartCurl();
    CURL* curl = curl_easy_init();
    if (!curl) AfxThrowInternetException(m_dwContext, ERROR_NOT_ENOUGH_MEMORY);
    // The body goes into a local string and reaches m_answer only on success, so a failed send
    // leaves the members as they were.
    std::string answer;
    char message[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, m_url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    // Keeps libcurl from using signals for its timeouts, which would not suit requests on worker
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect is not followed; it comes back as an ordinary answer with its 3xx status, for the
    // caller to handle.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
    // A server that stops sending for a minute ends the request.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Together with the limit of 1 byte per second, this ends a stalled transfer as
    // ERROR_INTERNET_TIMEOUT. There is no limit on the total time, so a slow but steady answer can
    // finish.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
    // Certificates are always checked: the URL can carry a password.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 demands that the certificate names the host. This is separate from the chain
    // check above, and both are needed.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    const std::string roots = TrustedRoots();
    // With no file set, libcurl keeps its default roots.
    if (!roots.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, roots.c_str());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, message);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
    if (m_dwFlags & INTERNET_FLAG_RELOAD) curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);

    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // Must come before the cleanup, because ErrorOf asks the handle for the certificate result. An
    // HTTP status such as 404 is no error here; it arrives with CURLE_OK.
    const DWORD error = code == CURLE_OK ? 0 : ErrorOf(code, curl);
    // Freed before the throw below, which would otherwise leak the handle.
    curl_easy_cleanup(curl);
    if (error) AfxThrowInternetException(m_dwContext, error);
    m_answer.swap(answer);
    // Reading starts at the top again when the same object is sent twice.
    m_nRead = 0;
    m_dwStatus = static_cast<DWORD>(status);
    m_bSent = TRUE;
    return TRUE;
}

// Cuts the next line out of m_answer and moves m_nRead past its newline. The answer "a\r\n\r\nb"
// gives "a", an empty line and "b", each with TRUE, and then FALSE. Callers must loop on the
// return value, since an empty string can be a real line.
BOOL CHttpFile::ReadString(CStringA& rString)
{
    rString.Empty();
    if (!m_bOpen || !m_bSent) AfxThrowInternetException(m_dwContext, ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    if (m_nRead >= m_answer.size()) return FALSE;
    const std::size_t eol = m_answer.find('\n', m_nRead);
    std::size_t end = eol == std::string::npos ? m_answer.size() : eol;
    // Skips the newline itself, so an answer that ends in one does not yield an extra empty line.
    const std::size_t next = eol == std::string::npos ? m_answer.size() : eol + 1;
    // Only a "\r" right before the newline is dropped; one at the end of an unfinished last line
    // stays. The test against m_nRead keeps the look back inside the current line.
    if (eol != std::string::npos && end > m_nRead && m_answer[end - 1] == '\r') --end;
    rString.SetString(m_answer.data() + m_nRead, static_cast<int>(end - m_nRead));
    m_nRead = next;
    return TRUE;
}

// Before a successful send this writes 0 and returns FALSE.
BOOL CHttpFile::QueryInfoStatusCode(DWORD& dwStatusCode) const
{
    dwStatusCode = m_dwStatus;
    return m_bSent;
}

// ---- helpers -------------------------------------------------------------------------

BOOL AfxParseURL(LPCSTR pstrURL, DWORD& dwServiceType, CStringA& strServer, CStringA& strObject, INTERNET_PORT& nPort)
{
    // The outputs are reset first and filled only after the last check, so a FALSE return leaves
    // no half-parsed address behind.
    dwServiceType = AFX_INET_SERVICE_UNK;
    strServer.Empty();
    strObject.Empty();
    nPort = INTERNET_INVALID_PORT_NUMBER;
    if (!pstrURL) return FALSE;
    const std::string url(pstrURL);
    const std::size_t sep = url.find("://");
    if (sep == std::string::npos || sep == 0) return FALSE;
    std::string scheme = url.substr(0, sep);
    // Lowers ASCII letters only, whatever the locale, so "HTTP" matches "http".
    for (char& c : scheme) c = static_cast<char>((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
    DWORD type = AFX_INET_SERVICE_UNK;
    INTERNET_PORT defaultPort = INTERNET_INVALID_PORT_NUMBER;
    if (scheme == "http") {
        type = AFX_INET_SERVICE_HTTP;
        defaultPort = INTERNET_DEFAULT_HTTP_PORT;
    } else if (scheme == "https") {
        type = AFX_INET_SERVICE_HTTPS;
        defaultPort = INTERNET_DEFAULT_HTTPS_PORT;
    } else if (scheme == "ftp") {
        type = AFX_INET_SERVICE_FTP;
        defaultPort = 21;
    } else if (scheme == "file") {
        type = AFX_INET_SERVICE_FILE;
    }
    const std::size_t hostStart = sep + 3;
    std::size_t hostEnd = url.find_first_of("/?", hostStart);
    if (hostEnd == std::string::npos) hostEnd = url.size();
    std::string host = url.substr(hostStart, hostEnd - hostStart);
    std::string object = url.substr(hostEnd);
    if (object.empty())
        object = "/";
    else if (object[0] == '?')
        object = "/" + object;
    INTERNET_PORT port = defaultPort;
    const std::size_t colon = host.rfind(':');
    if (colon != std::string::npos) {
        const std::string digits = host.substr(colon + 1);
        // Five digits hold the value to 99999 at most, so the sum below cannot overflow; 0 and
        // anything above 65535 are refused after the loop.
        if (digits.empty() || digits.size() > 5) return FALSE;
        unsigned value = 0;
        for (char c : digits) {
            if (c < '0' || c > '9') return FALSE;
            value = value * 10 + unsigned(c - '0');
        }
        if (value == 0 || value > 65535) return FALSE;
        port = static_cast<INTERNET_PORT>(value);
        host.resize(colon);
    }
    if (host.empty()) return FALSE;
    dwServiceType = type;
    strServer = host.c_str();
    strObject = object.c_str();
    nPort = port;
    return TRUE;
}

BOOL AfxSocketInit(WSADATA* lpwsaData)
{
    WSADATA data{};
    // The caller's record is optional; the local one takes the details when none is given.
    if (WSAStartup(MAKEWORD(1, 1), lpwsaData ? lpwsaData : &data) != 0) return FALSE;
    return TRUE;
}

// An empty name acts like null, because SendRequest tests for an empty string. Transfers already
// running keep the copy they took.
void InternetSetTrustedRoots(LPCSTR pemFile)
{
    std::lock_guard<std::mutex> lock(g_rootsLock);
    g_trustedRoots = pemFile ? pemFile : "";
}
