// The framework's login-phase services: login server address, operator
// files, version checks folding into the login state, the world count, the
// server text buffer, web requests through the application, and the login
// road against the test login server.
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "app/loginservices.h"
#include "app/ryonlineapp.h"
#include "app/services/gameresources.h"
#include "app/services/versionrecord.h"
#include "common/base64.h"
#include "local_webserver.h"
#include "login_server.h"
#include "net/tern/loginsite.h"
#include "net/tern/tern_log.h"
#include "test_support.h"
#include "user/winuser.h"
#include "win32/profile.h"
#include "wininet/afxinet.h"

namespace {

// Opens up the parts of CRyOnlineApp the tests have to set by hand: the two using lines republish
// base members in the public section, so a test can write the code page or the web address without
// going through a server notice.
class CLoginTestApp : public CRyOnlineApp {
public:
    // The chosen account's number, as the account selection leaves it.
    void SetAccountNumber(DWORD number)
    {
        CAccountInfo account;
        // The cast keeps the bit pattern, so a number with the top bit set, such as 0x80000000, is
        // stored as a negative m_nId.
        account.m_nId = static_cast<int>(number);
        GetSession().SetChosenAccount(account);
    }
    using CMMORPGBaseApp::m_nCodePage;
    using CMMORPGBaseApp::m_strWebCommandAddress;
};

// Encodes a site text the way the profile's Login/Site entry holds it. The buffer leaves ample
// room: 15 bytes of text need 20 characters and get 38. A result of zero or less becomes an empty
// string, so a negative count never turns into a huge length.
std::string Base64(const std::string& text)
{
    std::vector<char> out(text.size() * 2 + 8);
    const int n = Base64Encode(reinterpret_cast<const unsigned char*>(text.data()), int(text.size()), out.data(),
                               int(out.size()));
    return std::string(out.data(), std::size_t(n > 0 ? n : 0));
}

// Gives each test its own application and its own temporary directory. The directory is declared
// before the application, so it outlives it and the profile file stays in place for as long as the
// application may use it.
class LoginServicesTest : public testing::Test {
protected:
    testsupport::FakeClock clock{5000};
    testsupport::TempDir dir;
    std::unique_ptr<CLoginTestApp> app;

    void SetUp() override
    {
        // The program registers the game's resources (the maker's libraries
        // among them) at its start.
        RegisterGameResources();
        app = std::make_unique<CLoginTestApp>();
        // The profile is a file in the fresh directory, so a test starts with no stored settings
        // and sees the defaults until it writes a key itself.
        app->SetProfileName((dir / "client.ini").string().c_str());
    }
    void TearDown() override
    {
        // The main window belongs to the test, not to the application, so the pointer is cleared
        // before the application is destroyed.
        app->m_pMainWnd = nullptr;
        app.reset();
    }
    void Profile(const char* section, const char* key, const std::string& value)
    {
        // A failed ASSERT only returns from this helper; the calling test is marked as failed but
        // runs on.
        ASSERT_TRUE(app->WriteProfileString(section, key, value.c_str()));
    }
    std::string File(const char* name, const std::string& text) { return dir.Write(name, text).string(); }
};

TEST_F(LoginServicesTest, IdCodeTexts)
{
    CStringA text;
    EXPECT_EQ(IdCodeToText(0x04000000, text), 1);
    EXPECT_STREQ(text.GetString(), "BBBB8864");
    // One below 0x04000000, the number converted above: it is refused with 0 rather than given a
    // text.
    EXPECT_EQ(IdCodeToText(0x03FFFFFF, text), 0);
    DWORD id = 1;
    // Lower case is accepted, and the number comes back exactly as it was before the conversion to
    // text.
    EXPECT_EQ(TextToIdCode("bbbb8864", id), 1);
    EXPECT_EQ(id, 0x04000000u);
    EXPECT_EQ(TextToIdCode("BABB0000", id), 0);
}

TEST_F(LoginServicesTest, ClientVersionAndTheCheckList)
{
    // No stored pair: the read fails and the version is 0.
    EXPECT_EQ(app->ReadClientVersion(), 0);
    EXPECT_EQ(app->GetClientVersion(), 0u);

    CMMORPGBaseVersionInfo records;
    // Stores the pair 1002003 and 1002004 under the product code, in the profile file that
    // ReadClientVersion then reads. The first number of the pair becomes the client version.
    ASSERT_NE(records.WritePairFile(platform::GetProfileFile().c_str(), app->GetProductCode(), 1002003, 1002004), 0);
    EXPECT_EQ(app->ReadClientVersion(&records), 1);
    EXPECT_EQ(app->GetClientVersion(), 1002003u);
    CCheckVerInfoArray list;
    app->GetCheckVersionList(list);
    ASSERT_EQ(list.GetSize(), 1);  // no expansion records in this client
    EXPECT_EQ(list[0].m_dwFirst, 10000u);
    EXPECT_EQ(list[0].m_dwSecond, 1002003u);
}

// Runs each stored text through GetLoginServer. The text is cut at the colons: the first field is
// the host, the second the port, and later fields are ignored, so "h:1:2" gives h and 1. Spaces
// around both fields are dropped. A missing or empty port field means 9070, while a port that is
// present but not usable gives 0.
TEST_F(LoginServicesTest, LoginServerAddress)
{
    struct Case {
        const char* stored;  // null: no saved site
        const char* host;    // null: the default
        int port;
    };
    const Case cases[] = {
        {nullptr, nullptr, 9070},
        {"login.example:7000", "login.example", 7000},
        {"login.example:7000:more", "login.example", 7000},
        {"h:1:2", "h", 1},
        {"login.example", "login.example", 9070},
        {"  spaced.example  :  7001 ", "spaced.example", 7001},
        {"h::5", "h", 9070},
        // Refused: port 0, which no connection is tried to (never 99999 cut
        // to 34463, nor "abc" read as 0 by chance).
        {"127.0.0.1:99999", "127.0.0.1", 0},
        {"127.0.0.1:65536", "127.0.0.1", 0},
        {"127.0.0.1:abc", "127.0.0.1", 0},
        {"127.0.0.1:-5", "127.0.0.1", 0},
        {":7000", ":7000", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(none)");
        if (c.stored)
            Profile("Login", "Site", Base64(c.stored));
        else
            app->WriteProfileString("Login", "Site", nullptr);
        CStringA host;
        int port = 0;
        app->GetLoginServer(host, port);
        EXPECT_STREQ(host.GetString(), c.host ? c.host : app->GetDefaultLoginHost());
        EXPECT_EQ(port, c.port);
    }
}

// The file is read line by line: blank lines and lines starting with # or // are skipped, spaces
// at the ends are trimmed, and a later address replaces an earlier one. The setting counts only
// while Enable is 1, and a missing file or one without an address gives 0.
TEST_F(LoginServicesTest, AuthFileLastAddressWins)
{
    const std::string file = File("auth.txt", "# comment\nfirst.example/cmd\n\n  // old\n  last.example/cmd  \n#x\n");
    CStringA address;
    Profile("AUTH", "Cmd", file);
    EXPECT_EQ(app->GetAuthCommandAddress(address), 0);  // not enabled
    Profile("AUTH", "Enable", "1");
    EXPECT_EQ(app->GetAuthCommandAddress(address), 1);
    EXPECT_STREQ(address.GetString(), "last.example/cmd");
    Profile("AUTH", "Cmd", (dir / "missing.txt").string());
    EXPECT_EQ(app->GetAuthCommandAddress(address), 0);
    Profile("AUTH", "Cmd", File("comments.txt", "# only\n// comments\n"));
    EXPECT_EQ(app->GetAuthCommandAddress(address), 0);
}

TEST_F(LoginServicesTest, SwpListOnlyForStaff)
{
    // Of these lines only h1:7000 and h3:7002 survive. The others fall out for a zero port, an
    // empty host, a missing colon or a comment mark; the spaces around h3 are trimmed.
    Profile("SWP", "List", File("swp.txt", "# local servers\nh1:7000\nh2:0\n:7001\nnocolon\n  h3:7002  \n//h4:1\n"));
    Profile("SWP", "Add", "1");
    CSwpIpList list;
    int mode = -1;
    app->SetAccountNumber(0x04000000);  // BBBB8864
    EXPECT_EQ(app->IsStaffAccount(), 0);
    // The file and the mode are already in place, so the account alone decides this result, and
    // the list stays empty.
    EXPECT_EQ(app->GetSwpList(list, mode), 0);
    EXPECT_TRUE(list.IsEmpty());

    app->SetAccountNumber(0x80000000);  // SAAA0000
    EXPECT_EQ(app->IsStaffAccount(), 1);
    ASSERT_EQ(app->GetSwpList(list, mode), 1);
    EXPECT_EQ(mode, 1);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_STREQ(list.GetHead().m_strHost.GetString(), "h1");
    EXPECT_EQ(list.GetHead().m_nPort, 7000);
    EXPECT_STREQ(list.GetTail().m_strHost.GetString(), "h3");
    EXPECT_EQ(list.GetTail().m_nPort, 7002);

    Profile("SWP", "Add", "3");
    // Mode 3 is not accepted, yet it is still handed back through the second argument, so a caller
    // has to look at the return value and not at the mode.
    EXPECT_EQ(app->GetSwpList(list, mode), 0);
    EXPECT_EQ(mode, 3);
}

// Feeds version notices to two queued records and checks both levels: the state each notice leaves
// in its record, and the login state worked out from the two together. As long as a record is
// still at 0 and nothing has gone wrong, the login state stays 1; once both are at 1 or 2 it
// becomes 2.
TEST_F(LoginServicesTest, VersionNoticesFoldIntoTheLoginState)
{
    // One notice as the server would send it. The product code is left out because the loop fills
    // in the application's own.
    struct Notice {
        DWORD key2;
        int status;
        int count;
        int number;
        std::string data;
    };
    struct Case {
        const char* what;
        std::vector<Notice> notices;
        int loginState;
        std::vector<int> recordStates;  // of keys 10000 and 10001
    };
    const std::vector<Case> cases = {
        {"unknown keys", {{55, 0, 1, 1, ""}}, 7, {0, 0}},
        {"one record done, one pending", {{10000, 0, 1, 1, ""}}, 1, {1, 0}},
        {"both current", {{10000, 0, 1, 1, ""}, {10001, 0, 2, 2, ""}}, 2, {1, 1}},
        {"download in two chunks", {{10000, 1, 2, 1, "ab"}, {10000, 1, 2, 2, "cd"}, {10001, 0, 1, 1, ""}}, 2, {2, 1}},
        {"patch needed (-100)", {{10000, -100, 0, 0, "read me"}, {10001, 0, 1, 1, ""}}, 3, {3, 1}},
        {"refused (-1)", {{10000, -1, 0, 0, ""}}, 6, {5, 0}},
        {"-2 and -99: the highest state 7 gives 5", {{10000, -2, 0, 0, ""}, {10001, -99, 0, 0, ""}}, 5, {6, 7}},
        {"-2 beside a current record gives 7", {{10000, -2, 0, 0, ""}, {10001, 0, 1, 1, ""}}, 7, {6, 1}},
        {"-99 only", {{10000, -99, 0, 0, ""}, {10001, 0, 1, 1, ""}}, 5, {7, 1}},
        {"other status", {{10000, 42, 0, 0, ""}}, 7, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The last case's application goes first: contexts end newest first.
        app.reset();
        app = std::make_unique<CLoginTestApp>();
        app->SetProfileName((dir / "client.ini").string().c_str());
        CCheckVerInfoArray pairs;
        pairs.Add(CCheckVerInfo{10000, 1});
        pairs.Add(CCheckVerInfo{10001, 2});
        ASSERT_EQ(app->QueueVersionCheck(pairs), 1);
        // The text buffer has to exist before the first notice, since text appended without a
        // buffer is dropped.
        ASSERT_EQ(app->AllocServerText(), 1);
        app->BeginVersionCheck();
        for (const Notice& n : c.notices) {
            CVersionNotifyObj obj;
            obj.m_dwKey1 = app->GetProductCode();
            obj.m_dwKey2 = n.key2;
            obj.m_nChunkCount = n.count;
            obj.m_nChunkNumber = n.number;
            for (char ch : n.data) obj.m_data.Add(BYTE(ch));
            // The notice carries a pointer to a local object that ends with this turn of the loop,
            // so the handler has to finish with it before it returns.
            app->OnSocketNotify(SGameNotice{6, 34, 0, n.status, &obj});
        }
        EXPECT_EQ(app->GetLoginState(), c.loginState);
        for (std::size_t i = 0; i < c.recordStates.size(); ++i) {
            const CVersionUpdateInfo* record = app->FindVersionUpdate(app->GetProductCode(), DWORD(10000 + i));
            ASSERT_NE(record, nullptr);
            EXPECT_EQ(record->GetState(), c.recordStates[i]) << "record " << i;
        }
    }
    // The chunks of a download land in the record's block.
    const CVersionUpdateInfo* first = app->FindVersionUpdate(app->GetProductCode(), 10000);
    ASSERT_NE(first, nullptr);
    // The application still alive is that of the last row, where both records stayed at 0, so no
    // update counts as active although both can still be found by key until they are dropped.
    EXPECT_EQ(app->FindActiveVersionUpdate(), nullptr);
    app->DropVersionUpdates();
    EXPECT_EQ(app->FindVersionUpdate(app->GetProductCode(), 10000), nullptr);
}

// Follows the data of a notice to its two destinations. With status 0 the data is server text and
// the string is the web command address; with status 1 the data is a piece of the download and
// goes to the record.
TEST_F(LoginServicesTest, DownloadChunksAreKeptAndServerTextIsRead)
{
    ASSERT_EQ(app->QueueVersionCheckOne(10000), 1);
    ASSERT_EQ(app->AllocServerText(), 1);
    auto notice = [&](int status, int count, int number, const std::string& data, const char* text) {
        CVersionNotifyObj obj;
        obj.m_dwKey1 = app->GetProductCode();
        obj.m_dwKey2 = 10000;
        obj.m_nChunkCount = count;
        obj.m_nChunkNumber = number;
        for (char ch : data) obj.m_data.Add(BYTE(ch));
        obj.m_strText = text;
        app->OnSocketNotify(SGameNotice{6, 34, 0, status, &obj});
    };
    notice(0, 0, 0, "Hello^p", "web.example/cmd");
    notice(1, 2, 1, "ab", "");
    notice(1, 2, 2, "cd", "");
    // The two chunk notices carried an empty string, and the address from the first notice is
    // still there, so an empty string does not clear it.
    EXPECT_STREQ(app->GetWebCommandAddress().GetString(), "web.example/cmd");
    CVersionUpdateInfo* active = app->FindActiveVersionUpdate();
    ASSERT_NE(active, nullptr);
    // The block is raw bytes, so its length comes from GetStored and not from a terminator: "ab"
    // and "cd" make 4 bytes.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(active->GetData()), std::size_t(active->GetStored())), "abcd");
    CStringAArray lines;
    ASSERT_EQ(app->SplitServerText(lines), 1);
    // One line shows two things: the marker at the end of "Hello^p" opens no empty line, and the
    // chunk bytes did not leak into the server text.
    ASSERT_EQ(lines.GetSize(), 1);
    EXPECT_STREQ(lines[0].GetString(), "Hello");
}

TEST_F(LoginServicesTest, ServerTextIsCutAt8192BytesAndSplitAtMarkers)
{
    CStringAArray lines;
    app->AppendServerText("x", 1);  // no buffer: nothing
    EXPECT_EQ(app->SplitServerText(lines), 0);
    ASSERT_EQ(app->AllocServerText(), 1);
    EXPECT_EQ(app->SplitServerText(lines), 0);

    // The 26 bytes hold four markers. Line breaks after a marker are dropped, and the empty piece
    // between the two markers after "three" gives no line, which leaves four lines.
    app->AppendServerText("one^p\r\ntwo^p\nthree^p^pfour", 26);
    ASSERT_EQ(app->SplitServerText(lines), 1);
    std::vector<std::string> got;
    for (INT_PTR i = 0; i < lines.GetSize(); ++i) got.emplace_back(lines[i].GetString());
    EXPECT_EQ(got, (std::vector<std::string>{"one", "two", "three", "four"}));

    // Past 8192 bytes nothing is written; the terminator stays inside.
    const std::string big(9000, 'z');
    app->AppendServerText(big.data(), int(big.size()));
    // 26 bytes were already stored, so only 8166 of the 9000 fit. The next append finds the buffer
    // full and changes nothing.
    EXPECT_EQ(app->GetServerTextLength(), 8192);
    app->AppendServerText("more", 4);
    EXPECT_EQ(app->GetServerTextLength(), 8192);

    // A lead byte of a double-byte code page keeps its trail byte.
    app->m_nCodePage = 932;
    ASSERT_EQ(app->AllocServerText(), 1);
    // In code page 932 the byte 0x81 takes the following ^ as its trail byte, so the first "^p" is
    // no marker and the text is cut at the second one. A search byte by byte would split the
    // character in half.
    app->AppendServerText("a\x81^p^pb", 7);
    ASSERT_EQ(app->SplitServerText(lines), 1);
    ASSERT_EQ(lines.GetSize(), 2);
    EXPECT_STREQ(lines[0].GetString(), "a\x81^p");
    EXPECT_STREQ(lines[1].GetString(), "b");
}

// The count comes from the server, so it is bounded before the list is sized: zero and negative
// counts give an empty list and result 0, and 32767 is cut to WORLD_LIST_MAX but still succeeds.
// Each count is tried through the notice and then by a direct call, which shows the result.
TEST_F(LoginServicesTest, WorldCountIsClamped)
{
    struct Case {
        int count;
        int result;
        INT_PTR size;
    };
    for (const Case& c : {Case{3, 1, 3}, Case{0, 0, 0}, Case{-5, 0, 0}, Case{32767, 1, WORLD_LIST_MAX}}) {
        CWorldNotifyObj obj;
        obj.m_nValue = c.count;
        app->OnSocketNotify(SGameNotice{6, 31, 0, 0, &obj});
        EXPECT_EQ(app->GetWorldList().GetSize(), c.size) << c.count;
        EXPECT_EQ(app->ResetWorldList(c.count), c.result) << c.count;
    }
}

TEST_F(LoginServicesTest, ChatSnapshotNeedsBothBuffers)
{
    EXPECT_EQ(app->SnapshotRecentChat(), 0);
    ASSERT_TRUE(app->AllocChatBuffers());
    ASSERT_EQ(app->SnapshotRecentChat(), 1);
    const BYTE* snapshot = app->GetRecentChatSnapshot();
    ASSERT_NE(snapshot, nullptr);
    int nonZero = 0;
    for (int i = 0; i < CMMORPGBaseApp::CHAT_BUFFER_SIZE; ++i) nonZero += snapshot[i] != 0;
    // This also shows that the buffers start out zeroed, since every byte of the snapshot is read.
    EXPECT_EQ(nonZero, 0);  // nothing writes into the recent-chat buffer
    app->FreeChatBuffers();
    EXPECT_EQ(app->SnapshotRecentChat(), 0);
}

// ---- web requests through the application ---------------------------------------------

CLoginTestApp* g_webApp = nullptr;

// A window procedure is a plain function with no way to reach the test object, so it finds the
// application through g_webApp. While that is null, before the end of SetUp and during the late
// part of TearDown, messages take the default path.
LRESULT CALLBACK FrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_WEB_REQUEST && g_webApp) return g_webApp->OnWebRequestMessage(wParam, lParam);
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Adds a real window to the login fixture, because a web request reports its progress as
// WM_WEB_REQUEST messages to the main window. The application sees them only when the test pumps
// the queue.
class WebRequestAppTest : public LoginServicesTest {
protected:
    CWnd frame;

    void SetUp() override
    {
        LoginServicesTest::SetUp();
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &FrameProc;
        wc.lpszClassName = "RyoLoginServicesFrame";
        // The result is not checked: when an earlier test in the same process has registered the
        // name, this call fails and the existing class, with the same FrameProc, is used.
        RegisterClassExA(&wc);
        frame.m_hWnd =
            CreateWindowExA(0, "RyoLoginServicesFrame", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(frame.m_hWnd, nullptr);
        app->m_pMainWnd = &frame;
        g_webApp = app.get();
    }
    void TearDown() override
    {
        // Requests are ended and dropped first, while the window and the application they report
        // to still exist. The base TearDown comes last because it destroys the application.
        app->EndWebRequest(1);
        app->DropWebRequests();
        g_webApp = nullptr;
        DestroyWindow(frame.m_hWnd);
        // The handle is already destroyed; clearing it keeps the CWnd destructor from destroying
        // it a second time.
        frame.m_hWnd = nullptr;
        InternetSetTrustedRoots(nullptr);
        LoginServicesTest::TearDown();
    }
    // Dispatches waiting messages and sleeps 2 ms, up to 3000 times, so it gives up after roughly
    // 6 seconds. True means only that the request has ended; whether it succeeded is for
    // GetWebResult to say.
    bool PumpUntilDone()
    {
        for (int i = 0; i < 3000; ++i) {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
            if (app->IsWebRequestDone()) return true;
            usleep(2000);
        }
        return false;
    }
};

TEST_F(WebRequestAppTest, AccountListThenReadMessages)
{
    // No address has been set yet, so the request is turned down at the call and nothing is left
    // to pump for.
    EXPECT_EQ(app->SendAccountListRequest("user", "pw"), WEB_RESULT_NO_ADDRESS);
    webtest::LocalWebServer web;
    ASSERT_GT(web.Port(), 0);
    web.Serve("acct",
              "0 1 20261212010203 5 6\n"
              "1A,2,,,,3,1,20261231235959,,,,,,,Gold+plan,7\n"
              "\n"
              "5,1,0,Hi\n");
    web.Serve("read", "0\n");
    Profile("Special", "HTTP", "1");  // plain HTTP
    app->m_strWebCommandAddress = (web.Host() + "/acct").c_str();
    ASSERT_EQ(app->SendAccountListRequest("user", "pw"), 1);
    ASSERT_TRUE(PumpUntilDone());
    EXPECT_EQ(app->GetWebResult(), 0);
    ASSERT_EQ(app->GetAccountList().GetSize(), 1);
    // The plus sign in the served "Gold+plan" is decoded to a space.
    EXPECT_STREQ(app->GetAccountList()[0].m_strText.GetString(), "Gold plan");
    ASSERT_EQ(app->GetAccountMessages().GetSize(), 1);
    EXPECT_EQ(app->GetAccountMessages()[0].m_nId, 5);

    // The read-messages command goes to the same address with the ids.
    app->m_strWebCommandAddress = (web.Host() + "/read").c_str();
    ASSERT_EQ(app->SendReadMessagesRequest(), 1);
    ASSERT_TRUE(PumpUntilDone());
    EXPECT_EQ(app->GetWebResult(), 0);
    const std::vector<std::string> requests = web.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // what follows the T is left unchecked.
    EXPECT_EQ(requests[0].rfind("/acct?a=Ofp+Cuser+Ppw+T", 0), 0u) << requests[0];
    // SendReadMessagesRequest takes no arguments: the user and password are those of the first
    // request, and M5 is the id of the one message in its answer.
    EXPECT_EQ(requests[1], "/read?read=Cuser+Ppw+M5");
}

TEST_F(WebRequestAppTest, ABadCertificateFailsWith150)
{
    webtest::LocalWebServer web("IP:127.0.0.1");
    ASSERT_GT(web.Port(), 0);
    web.Serve("acct", "0 1 20261212010203 5 6\n");
    app->m_strWebCommandAddress = (web.Host() + "/acct").c_str();  // https by default
    ASSERT_EQ(app->SendAccountListRequest("user", "secret"), 1);
    // A failed request also counts as done, so the pump returns true and the failure shows in the
    // two result codes below.
    ASSERT_TRUE(PumpUntilDone());
    EXPECT_EQ(app->GetWebResult(), WEB_RESULT_SEND_FAILED);
    EXPECT_EQ(app->GetWebSecondary(), ERROR_INTERNET_INVALID_CA);
    EXPECT_TRUE(web.Requests().empty());  // the password never left
}

TEST_F(WebRequestAppTest, AnUnfinishedRequestIsParkedAndReaped)
{
    webtest::LocalWebServer web;
    ASSERT_GT(web.Port(), 0);
    web.Serve("acct", "0 1 20261212010203 5 6\nline two\n");
    Profile("Special", "HTTP", "1");
    app->m_strWebCommandAddress = (web.Host() + "/acct").c_str();
    ASSERT_EQ(app->SendAccountListRequest("user", "pw"), 1);
    // Ended at once: its worker still runs, so it is parked, and its
    // messages find no current request (their line blocks are freed).
    app->EndWebRequest(0);
    EXPECT_FALSE(app->IsWebRequestDone());
    for (int i = 0; i < 3000 && app->GetParkedWebRequestCount() > 0; ++i) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        // A parked request goes away only through this call, once its worker has finished, so it
        // is repeated in each round beside the message pump.
        app->ReapWebRequests();
        usleep(2000);
    }
    EXPECT_EQ(app->GetParkedWebRequestCount(), 0);
    // Messages posted just before the worker ended may still be queued; they are dispatched while
    // the window and g_webApp are still there to receive them.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

TEST_F(WebRequestAppTest, AReplacedRequestsMessagesNeverReachTheNextOne)
{
    webtest::LocalWebServer web;
    ASSERT_GT(web.Port(), 0);
    Profile("Special", "HTTP", "1");
    app->m_strWebCommandAddress = (web.Host() + "/acct").c_str();
    web.Serve("acct", "0 1 20261212010203 5 6\n1,2,,,,3,1,20261231235959,,,,,,,first,7\n");
    ASSERT_EQ(app->SendAccountListRequest("user", "pw"), 1);
    // The first answer arrives and waits in the queue, unread (with the
    // request ended earlier or later, nothing of it may reach the second).
    for (int i = 0; i < 3000 && web.Requests().empty(); ++i) usleep(2000);
    usleep(300000);
    web.Serve("acct", "0 1 20261212010203 5 6\n1,2,,,,3,1,20261231235959,,,,,,,second,7\n");
    ASSERT_EQ(app->SendAccountListRequest("user", "pw"), 1);
    ASSERT_TRUE(PumpUntilDone());
    EXPECT_EQ(app->GetWebResult(), 0);
    // The old messages are dispatched ahead of the new ones. Were they taken for the second
    // request, the list would hold two accounts or the one named "first".
    ASSERT_EQ(app->GetAccountList().GetSize(), 1);
    EXPECT_STREQ(app->GetAccountList()[0].m_strText.GetString(), "second");
}

// ---- the login road against the test login server ------------------------------------------

TEST_F(LoginServicesTest, LoginRoadVersionCheckAndWorldList)
{
    tern_set_log_sink([](void*, const char*, int) {}, nullptr);
    testserver::CTestLoginServer login;
    ASSERT_TRUE(login.Start());
    login.SetServerText("Welcome^pNews", "127.0.0.1:1/acct");
    // The second name is UTF-8: the bytes E6 B5 B7 are the character U+6D77, which the world list
    // must hold as a wide string.
    login.SetWorlds({{1, "Lisboa", "127.0.0.1", 7001, 1, -1}, {2, "\xE6\xB5\xB7", "127.0.0.1", 7002, 1, 3}});
    CRySocket* socket = app->GetSocket();
    ASSERT_TRUE(socket->Init());

    Profile("Login", "Site", Base64("127.0.0.1:" + std::to_string(login.Port())));
    Profile("SWP", "Add", "1");
    Profile("SWP", "List", File("swp.txt", "10.1.1.1:7100\n"));
    app->SetAccountNumber(0x80000000);

    // The socket makes progress only when polled, so waiting means calling Poll between checks,
    // for up to 3000 rounds of at least 1 ms. The condition has to return bool, as both returns of
    // the lambda must have one type.
    auto pollUntil = [&](auto done) {
        for (int i = 0; i < 3000; ++i) {
            if (done()) return true;
            socket->Poll(1);
            usleep(1000);
        }
        return done();
    };

    // What the start scene does.
    app->BeginConnect();
    app->ReadClientVersion();
    CCheckVerInfoArray checks;
    app->GetCheckVersionList(checks);
    ASSERT_EQ(checks.GetSize(), 1);
    EXPECT_EQ(checks[0].m_dwFirst, 10000u);
    // Buffer and queued records come before the connection, because the answer to the version
    // check fills both.
    ASSERT_EQ(app->AllocServerText(), 1);
    ASSERT_EQ(app->QueueVersionCheck(checks), 1);
    app->BeginVersionCheck();
    CStringA host;
    int port = 0;
    app->GetLoginServer(host, port);
    EXPECT_STREQ(host.GetString(), "127.0.0.1");
    ASSERT_EQ(port, login.Port());
    ASSERT_EQ(socket->Connect(host.GetString(), port, CVESKOnlineGameBaseSocket::MODE_LOGIN), 0);
    // Connect returning 0 is not yet a usable connection, so the version check is sent only after
    // state 3 is seen.
    ASSERT_TRUE(pollUntil([&] { return app->GetConnectionState() == 3; }));

    // The list sent is the same one that was queued, so the server's answers find their records by
    // product code and key.
    ASSERT_EQ(socket->SendVersionCheck(app->GetProductCode(), checks), 1);
    ASSERT_TRUE(pollUntil([&] { return app->GetLoginState() == 2; }));
    CStringAArray lines;
    ASSERT_EQ(app->SplitServerText(lines), 1);
    ASSERT_EQ(lines.GetSize(), 2);
    EXPECT_STREQ(lines[1].GetString(), "News");
    EXPECT_STREQ(app->GetWebCommandAddress().GetString(), "127.0.0.1:1/acct");

    // What the world selection does.
    app->AcceptLogin();
    ASSERT_EQ(socket->SendWorldRequest(1, 0), 1);
    ASSERT_TRUE(pollUntil([&] { return app->GetLoginState() == 9; }));
    const CWorldInfoArray& worlds = app->GetWorldList();
    ASSERT_EQ(worlds.GetSize(), 3);
    EXPECT_TRUE(worlds[0].m_strName == CString(u"Lisboa"));
    EXPECT_EQ(worlds[0].m_nPort, 7001);
    // The group sent as -1 arrives as 0xFFFFFFFE, which is now the largest in use, above the 3 of
    // the second world. The added staff entry therefore gets 0xFFFFFFFF.
    EXPECT_EQ(worlds[0].m_dwGroup, DWORD(~1u));
    EXPECT_TRUE(worlds[1].m_strName == CString(u"\u6D77"));
    EXPECT_EQ(worlds[1].m_dwGroup, 3u);
    EXPECT_STREQ(worlds[2].m_strAddress.GetString(), "10.1.1.1");
    EXPECT_EQ(worlds[2].m_nPort, 7100);
    EXPECT_EQ(worlds[2].m_nKind, 8);
    EXPECT_EQ(worlds[2].m_dwGroup, DWORD(~0u));  // one above the largest group in use

    ASSERT_EQ(login.Requests().size(), 2u);
    // The first value of each request tells them apart: the version check (21) reached the server
    // before the world request (20).
    EXPECT_EQ(login.Requests()[0][0], 21);
    EXPECT_EQ(login.Requests()[1][0], 20);

    login.Stop();
    socket->Shutdown();
    // The silent log sink is taken out last, so messages logged while the server and the socket
    // close are swallowed too.
    tern_set_log_sink(nullptr, nullptr);
}

}  // namespace
