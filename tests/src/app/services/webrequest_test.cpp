// Asynchronous web requests: a worker thread per request posting its lines
// and result to a real window, against the local web server.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "app/services/webrequest.h"
#include "local_webserver.h"
#include "user/winuser.h"
#include "wininet/afxinet.h"

namespace {

// Lies in the WM_APP range, 0x8000 to 0xBFFF, so it does not collide with system messages.
constexpr UINT kWebMessage = 0x8201;

// What the window procedure needs to reach the test. The request is borrowed from the fixture,
// which sets it after the window exists and clears it at the end.
struct Window {
    HWND hwnd = nullptr;
    CCallHttpsRequest* request = nullptr;
    std::vector<WPARAM> types;  // every message the window got, in order
};
Window g_window;
std::vector<int> g_callbacks;

// Messages from the worker are noted first and then handed to the request, which collects its
// lines and result there. Without a request set they get the default handling.
LRESULT CALLBACK WebWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kWebMessage && g_window.request) {
        g_window.types.push_back(wParam);
        return g_window.request->OnMessage(wParam, lParam);
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Receives the result type once the request is finished, not the single lines.
int OnDone(int type, CCallHttpsRequest*)
{
    g_callbacks.push_back(type);
    return 0;
}

class WebRequestTest : public testing::Test {
protected:
    CCallHttpsRequest request;

    void SetUp() override
    {
        // The window state and callback list are globals that outlive a test, so they are reset
        // before anything is created.
        g_window = Window{};
        g_callbacks.clear();
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &WebWndProc;
        wc.lpszClassName = "RyoWebRequestTest";
        RegisterClassExA(&wc);
        g_window.hwnd =
            CreateWindowExA(0, "RyoWebRequestTest", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(g_window.hwnd, nullptr);
        g_window.request = &request;
        ASSERT_EQ(request.Setup(g_window.hwnd, kWebMessage, &OnDone), 1);
    }
    void TearDown() override
    {
        // The worker posts to the window, so it has to be closed before the window is destroyed.
        request.CloseWorker(TRUE);
        DestroyWindow(g_window.hwnd);
        g_window = Window{};
        InternetSetTrustedRoots(nullptr);
    }

    // Runs the thread's messages until the request has its result.
    bool PumpUntilFinished()
    {
        // Gives up after 3000 rounds of at least 2 ms, about six seconds, so a lost result fails
        // the test instead of hanging it.
        for (int i = 0; i < 3000; ++i) {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
            // Both are needed: the result arrives as a message handled on this thread, while the
            // worker's end is a separate event.
            if (request.IsFinished() && request.IsWorkerDone()) return true;
            usleep(2000);
        }
        return false;
    }
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> out;
        for (INT_PTR i = 0; i < request.GetLines().GetSize(); ++i) out.emplace_back(request.GetLines()[i].GetString());
        return out;
    }
};

TEST_F(WebRequestTest, LinesThenTheResult)
{
    webtest::LocalWebServer web;
    ASSERT_GT(web.Port(), 0);
    // Mixes both line endings, an empty line and a last line without an end. Endings are removed,
    // the empty line is kept, and the last one still counts.
    web.Serve("cmd", "0 1 20261212010203 5 6\r\n1,2\n\nlast");
    EXPECT_EQ(request.GetResultType(), -1);
    ASSERT_EQ(request.Start(("http://" + web.Host() + "/cmd?a=Of+C1").c_str()), 1);
    ASSERT_TRUE(PumpUntilFinished());
    EXPECT_EQ(request.GetResultType(), 0);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"0 1 20261212010203 5 6", "1,2", "", "last"}));
    // Four messages of type 1 for the four lines, then type 0 for the result, which has to come
    // last.
    EXPECT_EQ(g_window.types, (std::vector<WPARAM>{1, 1, 1, 1, 0}));
    EXPECT_EQ(g_callbacks, (std::vector<int>{0}));
    EXPECT_EQ(web.Requests(), (std::vector<std::string>{"/cmd?a=Of+C1"}));
    EXPECT_EQ(request.GetRequest().IsSecure(), 0);
}

TEST_F(WebRequestTest, AnEmptyAnswerGivesOnlyTheResult)
{
    webtest::LocalWebServer web;
    ASSERT_GT(web.Port(), 0);
    web.Serve("empty", "");
    ASSERT_EQ(request.Start(("http://" + web.Host() + "/empty").c_str()), 1);
    ASSERT_TRUE(PumpUntilFinished());
    // An empty body yields no line at all, not one empty line.
    EXPECT_EQ(g_window.types, (std::vector<WPARAM>{0}));
    EXPECT_TRUE(Lines().empty());
}

TEST_F(WebRequestTest, FailuresEndWithTheirTypeAndValue)
{
    struct Case {
        const char* what;
        const char* altName;  // null: plain HTTP
        const char* path;
        int type;
        // For type 4 this is the WinINet error code, so callers can tell a refused certificate
        // from a broken connection.
        LPARAM value;
    };
    const Case cases[] = {
        {"untrusted certificate: refused, not retried", "IP:127.0.0.1", "/cmd", 4, ERROR_INTERNET_INVALID_CA},
        {"connection dropped", nullptr, "/drop", 4, ERROR_HTTP_INVALID_SERVER_RESPONSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_window.types.clear();
        g_callbacks.clear();
        // The same request object serves both cases, so it is set up again after the previous pass
        // closed its worker.
        request.Setup(g_window.hwnd, kWebMessage, &OnDone);
        webtest::LocalWebServer web(c.altName ? c.altName : "");
        ASSERT_GT(web.Port(), 0);
        web.Serve("cmd", "0 secret\n");
        const std::string url = std::string(c.altName ? "https://" : "http://") + web.Host() + c.path;
        ASSERT_EQ(request.Start(url.c_str()), 1);
        ASSERT_TRUE(PumpUntilFinished());
        EXPECT_EQ(request.GetResultType(), c.type);
        EXPECT_EQ(request.GetResultValue(), c.value);
        EXPECT_TRUE(Lines().empty());
        EXPECT_EQ(g_callbacks, (std::vector<int>{c.type}));
        if (c.altName) {
            // One attempt only, and it never reached the request line.
            EXPECT_TRUE(web.Requests().empty());
        }
        // Ends the worker before this pass's server goes out of scope.
        request.CloseWorker(TRUE);
    }
}

TEST_F(WebRequestTest, OnlyHttpAndHttpsStartAWorker)
{
    // Covers other schemes, a missing scheme and an address without a host. Start refuses them
    // with 0 before a thread exists, so the worker counts as done while the request stays
    // unfinished with result type -1.
    for (const char* url : {"ftp://127.0.0.1/x", "file://127.0.0.1/x", "127.0.0.1/x", "http://"}) {
        EXPECT_EQ(request.Start(url), 0) << url;
        EXPECT_EQ(request.IsWorkerDone(), 1) << url;
    }
    EXPECT_EQ(request.GetResultType(), -1);
    EXPECT_FALSE(request.IsFinished());
}

}  // namespace
