// The internet classes against the local web server over HTTP and HTTPS.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "local_webserver.h"
#include "wininet/afxinet.h"

namespace {

// Lines read before a failure stay in the result, and status stays 0 if the request fails before
// it is queried.
struct Fetch {
    DWORD error = 0;  // the internet exception's code, 0 when none
    std::vector<std::string> lines;
    DWORD status = 0;
};

// The request road of the client's web worker, flags as it sets them.
Fetch Get(const std::string& url)
{
    Fetch f;
    DWORD type = 0;
    CStringA server, object;
    INTERNET_PORT port = 0;
    // The 1 is set here and comes from no exception; a URL that does not parse returns before a
    // session is opened.
    if (!AfxParseURL(url.c_str(), type, server, object, port)) {
        f.error = 1;
        return f;
    }
    // Only the scheme decides on encryption: every type other than HTTPS goes out without the
    // secure flag.
    const DWORD secure = type == AFX_INET_SERVICE_HTTPS ? INTERNET_FLAG_SECURE : 0;
    CInternetSession session(nullptr, 1, PRE_CONFIG_INTERNET_ACCESS);
    // Locals are destroyed in reverse order, so the file goes before the connection that opened
    // it, and both before the session.
    std::unique_ptr<CHttpConnection> conn;
    std::unique_ptr<CHttpFile> file;
    try {
        conn.reset(session.GetHttpConnection(server, port));
        file.reset(conn->OpenRequest("GET", object, nullptr, 1, nullptr, nullptr,
                                     INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | secure));
        file->SendRequest();
        // Read ahead of the body, so the status is kept even if reading a line throws.
        file->QueryInfoStatusCode(f.status);
        CStringA line;
        while (file->ReadString(line)) f.lines.emplace_back(line.GetString());
    } catch (CInternetException* e) {
        // The exception is thrown as a pointer, so its code is copied out before Delete releases
        // it.
        f.error = e->m_dwError;
        e->Delete();
    }
    return f;
}

TEST(WinInetUrl, ParseTable)
{
    struct Case {
        const char* url;
        BOOL ok;
        DWORD type;
        const char* server;
        const char* object;
        INTERNET_PORT port;
    };
    // Schemes match in any case, and a missing path becomes a slash, so "?read=2" turns into
    // "/?read=2". Without a port the scheme's default applies: 80, 443 or 21. An unknown scheme
    // still parses, with port 0. No scheme, no host, a colon without a number, or 99999, which is
    // past the 16-bit limit of 65535, is refused.
    const Case cases[] = {
        {"http://a.example/x/y?a=1", TRUE, AFX_INET_SERVICE_HTTP, "a.example", "/x/y?a=1", 80},
        {"HTTPS://a.example:8443?read=2", TRUE, AFX_INET_SERVICE_HTTPS, "a.example", "/?read=2", 8443},
        {"https://a.example", TRUE, AFX_INET_SERVICE_HTTPS, "a.example", "/", 443},
        {"ftp://a.example/f", TRUE, AFX_INET_SERVICE_FTP, "a.example", "/f", 21},
        {"gopher://a.example/", TRUE, AFX_INET_SERVICE_UNK, "a.example", "/", 0},
        {"a.example/x", FALSE, AFX_INET_SERVICE_UNK, "", "", 0},
        {"http:///x", FALSE, AFX_INET_SERVICE_UNK, "", "", 0},
        {"http://a.example:99999/", FALSE, AFX_INET_SERVICE_UNK, "", "", 0},
        {"http://a.example:/", FALSE, AFX_INET_SERVICE_UNK, "", "", 0},
    };
    for (const Case& c : cases) {
        // Stale values go in, so the refused rows prove that the outputs are reset and not merely
        // left alone.
        DWORD type = 77;
        CStringA server = "old", object = "old";
        INTERNET_PORT port = 1;
        EXPECT_EQ(AfxParseURL(c.url, type, server, object, port), c.ok) << c.url;
        EXPECT_EQ(type, c.type) << c.url;
        EXPECT_STREQ(server.GetString(), c.server) << c.url;
        EXPECT_STREQ(object.GetString(), c.object) << c.url;
        EXPECT_EQ(port, c.port) << c.url;
    }
}

TEST(WinInetRequest, LinesOverHttp)
{
    webtest::LocalWebServer web;
    ASSERT_GT(web.Port(), 0);
    // Gives four lines: both CRLF and a lone LF end a line and are dropped, the doubled LF makes
    // an empty line, and the tail counts without a break.
    web.Serve("cmd", "0 first\r\nsecond\n\nlast without break");
    web.Serve("empty", "");

    Fetch f = Get("http://" + web.Host() + "/cmd?a=C%2B1");
    EXPECT_EQ(f.error, 0u);
    EXPECT_EQ(f.status, 200u);
    EXPECT_EQ(f.lines, (std::vector<std::string>{"0 first", "second", "", "last without break"}));

    f = Get("http://" + web.Host() + "/empty");
    EXPECT_EQ(f.error, 0u);
    // An empty body gives no line at all, not one empty line.
    EXPECT_TRUE(f.lines.empty());

    // A missing page is still an answer; its status tells.
    f = Get("http://" + web.Host() + "/missing");
    EXPECT_EQ(f.error, 0u);
    EXPECT_EQ(f.status, 404u);

    // The server logs targets as they arrived, so %2B must not be decoded or escaped again on the
    // way.
    EXPECT_EQ(web.Requests(), (std::vector<std::string>{"/cmd?a=C%2B1", "/empty", "/missing"}));
}

TEST(WinInetRequest, FailuresBecomeInternetErrors)
{
    webtest::LocalWebServer web;
    ASSERT_GT(web.Port(), 0);
    // Unlike a missing page, which gives a 404 status, this exchange must end in an error.
    EXPECT_EQ(Get("http://" + web.Host() + "/drop").error, DWORD(ERROR_HTTP_INVALID_SERVER_RESPONSE));
    // An answer past the largest one kept fails instead of growing without end.
    web.Serve("huge", std::string(CHttpFile::kMaxAnswer + 1, 'x'));
    // Exactly kMaxAnswer bytes is the last size accepted, one more is refused. Having no break,
    // the body comes back as a single line of that full length.
    web.Serve("largest", std::string(CHttpFile::kMaxAnswer, 'x'));
    EXPECT_EQ(Get("http://" + web.Host() + "/huge").error, DWORD(ERROR_INTERNET_INTERNAL_ERROR));
    const Fetch largest = Get("http://" + web.Host() + "/largest");
    EXPECT_EQ(largest.error, 0u);
    ASSERT_EQ(largest.lines.size(), 1u);
    EXPECT_EQ(largest.lines[0].size(), CHttpFile::kMaxAnswer);

    // A port nobody listens on: take the server's and stop it.
    std::string closed;
    {
        // The destructor waits for the server process to end, so nothing of it still listens when
        // the request below is made.
        webtest::LocalWebServer gone;
        closed = gone.Host();
    }
    EXPECT_EQ(Get("http://" + closed + "/x").error, DWORD(ERROR_INTERNET_CANNOT_CONNECT));

    CInternetSession session;
    try {
        // The empty name must throw here; the failure on the next line is reached only if it does
        // not.
        std::unique_ptr<CHttpConnection> conn(session.GetHttpConnection(""));
        ADD_FAILURE() << "an empty server name was accepted";
    } catch (CInternetException* e) {
        EXPECT_EQ(e->m_dwError, DWORD(ERROR_INTERNET_INVALID_URL));
        e->Delete();
    }
}

TEST(WinInetRequest, CertificatesAreAlwaysChecked)
{
    struct Case {
        const char* what;
        const char* altName;
        bool trusted;
        DWORD error;
    };
    const Case cases[] = {
        {"trusted certificate for the address", "IP:127.0.0.1", true, 0},
        {"untrusted authority", "IP:127.0.0.1", false, ERROR_INTERNET_INVALID_CA},
        {"trusted but for another name", "DNS:elsewhere.example", true, ERROR_INTERNET_SEC_CERT_CN_INVALID},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A non-empty name makes the server create its certificate and speak HTTPS. If openssl
        // fails, the port stays 0 and the check below stops the test.
        webtest::LocalWebServer web(c.altName);
        ASSERT_GT(web.Port(), 0);
        web.Serve("cmd", "0 secure\n");
        // The certificate is self-signed, so naming it as a root makes it trusted; without that,
        // the same kind of certificate fails as an unknown authority. The third case is trusted
        // and so fails on the name alone.
        InternetSetTrustedRoots(c.trusted ? web.Certificate().c_str() : nullptr);
        const Fetch f = Get("https://" + web.Host() + "/cmd");
        // Reset right after the request, with no ASSERT in between that could leave the test early
        // and carry this trust into another one.
        InternetSetTrustedRoots(nullptr);
        EXPECT_EQ(f.error, c.error);
        if (c.error == 0) {
            EXPECT_EQ(f.lines, (std::vector<std::string>{"0 secure"}));
        }
        // A refused certificate sends nothing over the connection.
        EXPECT_EQ(web.Requests().size(), c.error == 0 ? 1u : 0u);
    }
}

}  // namespace
