// The account selection, the world selection and the login to the world in
// the running client, against the test servers on loopback: the sign-in at
// the test web service with its notices and accounts, the account rules,
// the world list of the test login server and its dialog, the probe
// connection after the choice, and the game login with the key exchange at
// the test game server, up to the character selection.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "../../platform/d3d9/gl_fixture.h"
#include "app/services/loginprofile.h"
#include "client_process.h"
#include "app/services/versionrecord.h"
#include "common/base64.h"
#include "data/datacontext.h"
#include "game_server_fixture.h"
#include "login_server.h"
#include "net/tern/loginsite.h"
#include "net/tern/tern_marshal.h"
#include "numbered_messages.h"
#include "startup/startupscenes.h"
#include "startup/startupwindow.h"
#include "ui/rybutton.h"
#include "ui/windowmanager.h"
#include "web_server.h"
#include "win32/profile.h"

namespace {

constexpr DWORD kClientVersion = 1002003;

std::string Base64(const std::string& text)
{
    std::vector<char> out(text.size() * 2 + 8);
    const int n = Base64Encode(reinterpret_cast<const unsigned char*>(text.data()), int(text.size()), out.data(),
                               int(out.size()));
    return std::string(out.data(), std::size_t(n > 0 ? n : 0));
}

std::string Narrow(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text) out += static_cast<char>(c);
    return out;
}

std::string IdCode(DWORD number)
{
    char code[9] = {};
    EncodeIdCode(number, code);
    return code;
}

// An account record as the sign-in answer's parser leaves it.
CAccountInfo Account(DWORD number, int lock, int y, int m, int d, int units = 0, int hundredths = 0, int required = 0,
                     int requiredFlag = 0, DWORD flags = 0x40000000)
{
    CAccountInfo a;
    a.m_nId = static_cast<int>(number);
    a.m_nValueB = lock;
    a.SetDate(y, m, d, 0, 0, 0);
    a.SetValues(units, hundredths);
    a.m_nValueF = required;
    a.m_nFlag = requiredFlag;
    a.m_nValueE = static_cast<int>(flags);
    return a;
}

class LoginRoadTest : public GameServerAppTest {
protected:
    void SetUp() override
    {
        GameServerAppTest::SetUp();
        if (HasFatalFailure()) return;
        static const CFormatMessageMap* const messages = testsupport::MakeNumberedMessages(
            {31,   32,   33,   34,   35,   36,   37,   38,   81,   1114, 1115, 1117, 1118, 1119,
             1120, 1121, 1122, 1123, 1124, 1125, 1126, 1127, 1128, 1129, 1130, 1131, 1132, 1150,
             1153, 1156, 1168, 1169, 1170, 1177, 1178, 1179, 1180, 1181, 2011, 2014, 2018, 2019});
        app->GetDataContext().SetGameMessageMap(0, messages);
        app->SetCodePage(932);
        app->SetNetworkInterval(200, clock.Now());
        ASSERT_TRUE(login.Start());
        ASSERT_TRUE(web.Start());
        ASSERT_TRUE(
            app->WriteProfileString("Login", "Site", Base64("127.0.0.1:" + std::to_string(login.Port())).c_str()));
        ASSERT_TRUE(app->WriteProfileString("Special", "HTTP", "1"));
        CMMORPGBaseVersionInfo records;
        ASSERT_NE(records.WritePairFile(platform::GetProfileFile().c_str(), app->GetProductCode(), kClientVersion,
                                        kClientVersion + 1),
                  0);
        signIn.account = "captain";
        signIn.password = "sail2sea";
        signIn.serverTime = "20261213101500";
        app->GetSession().SetLoginStrings("captain", "sail2sea");
    }
    void TearDown() override
    {
        web.Stop();
        login.Stop();
        GameServerAppTest::TearDown();
    }
    // One pass of the main loop: the web service, the window messages (the
    // web request's lines and result), the network tick and the frame step.
    // A web request under way is answered first: its worker thread takes
    // what time the machine gives it, and the frames of the scene's clock
    // that passed meanwhile would differ from run to run.
    void Frame(DWORD ms = 16)
    {
        AwaitWebAnswer();
        if (pollWeb) web.Poll();
        Pump();
        clock.Advance(ms);
        app->StepNetwork();
        app->OnIdle(3);
    }
    // Serves the web request under way, with no frame, until its result has
    // reached the client (a minute at most).
    void AwaitWebAnswer()
    {
        if (!pollWeb) return;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (app->GetStartupServices().HasWebCommand() && !app->IsWebRequestDone() &&
               std::chrono::steady_clock::now() < giveUp) {
            web.Poll();
            Pump();
            usleep(200);
        }
    }
    template <class F>
    bool FramesUntil(F done, DWORD ms = 16, int n = 3000)
    {
        for (int i = 0; i < n && !done(); ++i) {
            Frame(ms);
            usleep(200);
        }
        return done();
    }
    template <class T>
    T* SceneAs() const
    {
        return dynamic_cast<T*>(frame->GetScene());
    }
    int SceneId() const { return app->GetCurrentSceneId(); }
    // The version check of the start information, which brings the web
    // service's address, then the account selection.
    void SignInFromVersionCheck(bool withAddress = true)
    {
        login.SetServerText("Welcome^p", withAddress ? "127.0.0.1:" + std::to_string(web.Port()) : "");
        web.SetSignIn(signIn);
        frame->RequestScene(5, 0);
        Frame();
        ASSERT_TRUE(FramesUntil([&] {
            auto* info = SceneAs<CStartInfoScene>();
            return info && info->GetState() >= CStartInfoScene::STATE_VERDICT;
        }));
        ASSERT_EQ(app->GetWebCommandAddress().IsEmpty(), !withAddress);
        frame->RequestScene(7, 0);
        Frame();
        ASSERT_EQ(SceneId(), 7);
    }
    static std::string Notice(CPrepareScene& scene)
    {
        CMessageSceneWindow& box = scene.GetFailureBox();
        return box.IsWindowVisible() ? Narrow(box.GetText()) : std::string();
    }

    testserver::CTestLoginServer login;
    testserver::CTestWebServer web;
    testserver::WebSignIn signIn;
    bool pollWeb = true;
};

// ---- the account rules --------------------------------------------------------------------

// Validity against the server's day, what OK accepts and the entry check, as
// one table; the end of February counts leap years.
TEST(AccountRulesTest, ValiditySelectableAndEntryFollowLockBalanceAndStatus)
{
    CDataContext context;
    struct Case {
        const char* name;
        SServerDate today;
        CAccountInfo account;
        int validity;
        BOOL selectable;
        int entry;
    };
    const SServerDate day{2026, 12, 13, 10, 0, 0};
    const Case cases[] = {
        {"locked 1", day, Account(1, 1, 2999, 12, 31), 4, FALSE, CAccountSelectScene::ENTRY_REFUSED},
        {"lock 7", day, Account(1, 7, 2999, 12, 31), 4, FALSE, CAccountSelectScene::ENTRY_REFUSED},
        {"no balance needed, expired", day, Account(1, 0, 2026, 12, 12), 3, TRUE, CAccountSelectScene::ENTRY_ENTER},
        {"balance below required", day, Account(1, 0, 2999, 12, 31, 1, 0, 150, 1), 4, FALSE,
         CAccountSelectScene::ENTRY_REFUSED},
        {"balance covers required, expired", day, Account(1, 0, 2026, 1, 1, 2, 0, 150, 1), 3, TRUE,
         CAccountSelectScene::ENTRY_ENTER},
        {"zero balance, later", day, Account(1, 0, 2027, 1, 1, 0, 0, 0, 1), 0, TRUE, CAccountSelectScene::ENTRY_ENTER},
        {"zero balance, unlimited", day, Account(1, 0, 2999, 12, 31, 0, 0, 0, 1), 4, TRUE,
         CAccountSelectScene::ENTRY_ENTER},
        {"zero balance, today", day, Account(1, 0, 2026, 12, 13, 0, 0, 0, 1), 1, TRUE, CAccountSelectScene::ENTRY_ASK},
        {"zero balance, tomorrow over the year end", SServerDate{2026, 12, 31, 0, 0, 0},
         Account(1, 0, 2027, 1, 1, 0, 0, 0, 1), 2, TRUE, CAccountSelectScene::ENTRY_ASK},
        {"zero balance, expired", day, Account(1, 0, 2026, 12, 12, 0, 0, 0, 1), 3, FALSE,
         CAccountSelectScene::ENTRY_REFUSED},
        {"zero balance, not set", day, Account(1, 0, 1900, 1, 1, 0, 0, 0, 1), 5, FALSE,
         CAccountSelectScene::ENTRY_REFUSED},
        {"1 March from 28 February 2028 (leap)", SServerDate{2028, 2, 28, 0, 0, 0},
         Account(1, 0, 2028, 3, 1, 0, 0, 0, 1), 0, TRUE, CAccountSelectScene::ENTRY_ENTER},
        {"1 March from 28 February 2027", SServerDate{2027, 2, 28, 0, 0, 0}, Account(1, 0, 2027, 3, 1, 0, 0, 0, 1), 2,
         TRUE, CAccountSelectScene::ENTRY_ASK},
        {"1 March from 28 February 2100 (not leap)", SServerDate{2100, 2, 28, 0, 0, 0},
         Account(1, 0, 2100, 3, 1, 0, 0, 0, 1), 2, TRUE, CAccountSelectScene::ENTRY_ASK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        context.SetServerDate(c.today);
        EXPECT_EQ(c.account.GetValidity(), c.validity);
        EXPECT_EQ(CAccountDialog::IsSelectable(c.account), c.selectable);
        EXPECT_EQ(CAccountSelectScene::CheckEntry(c.account, FALSE), c.entry);
    }
    // The region's balance switch lets a zero balance in whatever the date.
    context.SetServerDate(day);
    EXPECT_EQ(CAccountSelectScene::CheckEntry(Account(1, 0, 2026, 12, 12, 0, 0, 0, 1), TRUE),
              CAccountSelectScene::ENTRY_ENTER);
}

// ---- the sign-in --------------------------------------------------------------------------

// Every failure of the sign-in: the text it shows and where it leads once
// closed. What the test web service can answer runs through it; the
// transport's own codes are mapped as the table below.
TEST_F(LoginRoadTest, SignInFailuresShowTheirMessageAndLeadBackToAuthenticationOrTheStartMenu)
{
    struct Case {
        const char* name;
        std::string account;  // the login id the client sends
        int status;           // the service's status (0: answers)
        std::string raw;      // a raw answer instead of the service's
        std::string notice;
        int exit;
    };
    const Case cases[] = {
        {"wrong login strings", "stranger", 0, "", "1118:21/0", 6},
        {"a refusing status", "captain", 5, "", "1119:5/0", 4},
        {"a malformed header", "captain", 0, "0 0 x\n", "1117:-102/0", 4},
        {"not an answer", "captain", 0, "<html>\n", "1117:-151/0", 4},
        {"an empty answer", "captain", 0, " ", "1117:0/0", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        signIn.status = c.status;
        if (!c.raw.empty()) web.SetAnswer("/", c.raw == " " ? "" : c.raw);
        SignInFromVersionCheck();
        app->GetSession().SetLoginStrings(c.account.c_str(), "sail2sea");
        frame->RequestScene(7, 0);
        Frame();
        auto* scene = SceneAs<CAccountSelectScene>();
        ASSERT_NE(scene, nullptr);
        ASSERT_TRUE(FramesUntil([&] { return !Notice(*scene).empty(); })) << scene->GetState();
        EXPECT_EQ(Notice(*scene), c.notice);
        EXPECT_FALSE(scene->GetDialog().HasParentOrChild());
        scene->GetFailureBox().Close(1);
        ASSERT_TRUE(FramesUntil([&] { return SceneId() != 7; }));
        EXPECT_EQ(SceneId(), c.exit);
        web.ClearAnswers();
        signIn.status = 0;
    }

    // The transport's failures by code and detail.
    const struct {
        int error, detail;
        const char* text;
        BOOL back;
    } codes[] = {
        {-153, 7, "1115:7/0", FALSE},         {-152, 7, "1115:-7/0", FALSE},
        {-151, 0, "1117:-151/0", FALSE},      {-150, 2, "1178:2/0", FALSE},
        {-150, 12037, "1177:12037/0", FALSE}, {-150, 12057, "1179:12057/0", FALSE},
        {-150, 12157, "1180:12157/0", FALSE}, {-150, int(0x800B0001), "1181:-2146762751/0", FALSE},
        {-150, -1, "1117:-150/0", FALSE},     {-150, 9, "1117:9/0", FALSE},
        {-102, 0, "1117:-102/0", FALSE},      {-101, 21, "1118:21/0", TRUE},
        {-100, 3, "1119:3/0", FALSE},         {-999, 3, "1117:-1/0", FALSE},
    };
    for (const auto& c : codes) {
        BOOL back = 2;
        EXPECT_EQ(Narrow(CAccountSelectScene::SignInFailureText(c.error, c.detail, &back)), c.text) << c.error;
        EXPECT_EQ(back, c.back) << c.error;
    }
}

// A sign-in that cannot start (no web service known) ends at the start menu
// instead of waiting for ever.
TEST_F(LoginRoadTest, ASignInThatCannotStartReturnsToTheStartMenu)
{
    SignInFromVersionCheck(false);
    auto* scene = SceneAs<CAccountSelectScene>();
    ASSERT_NE(scene, nullptr);
    ASSERT_TRUE(FramesUntil([&] { return !Notice(*scene).empty(); }));
    EXPECT_EQ(Notice(*scene), "1114:-201/0");
    scene->GetFailureBox().Close(1);
    ASSERT_TRUE(FramesUntil([&] { return SceneId() != 7; }));
    EXPECT_EQ(SceneId(), 4);
}

// A sign-in whose web command is abandoned brings no answer: it ends at the
// start menu instead of waiting for ever.
TEST_F(LoginRoadTest, AnAbandonedSignInReturnsToTheStartMenu)
{
    // The service takes the request and does not answer.
    pollWeb = false;
    SignInFromVersionCheck();
    auto* scene = SceneAs<CAccountSelectScene>();
    ASSERT_NE(scene, nullptr);
    ASSERT_TRUE(FramesUntil([&] { return scene->GetState() == CAccountSelectScene::STATE_SIGN_IN_WAIT; }));
    ASSERT_TRUE(app->GetStartupServices().HasWebCommand());
    app->GetStartupServices().DropWebCommand();
    ASSERT_TRUE(FramesUntil([&] { return !Notice(*scene).empty(); }));
    EXPECT_EQ(Notice(*scene), "1117:-1/0");
    scene->GetFailureBox().Close(1);
    ASSERT_TRUE(FramesUntil([&] { return SceneId() != 7; }));
    EXPECT_EQ(SceneId(), 4);
}

// ---- notices, accounts and the special cases ---------------------------------------------

class AccountSceneTest : public LoginRoadTest {
protected:
    CAccountSelectScene* Scene() { return SceneAs<CAccountSelectScene>(); }
    // Signed in with the configured answer, up to the state given.
    CAccountSelectScene* SignInUntil(int state)
    {
        SignInFromVersionCheck();
        if (HasFatalFailure()) return nullptr;
        CAccountSelectScene* scene = Scene();
        if (!scene || !FramesUntil([&] { return scene->GetState() == state; })) return nullptr;
        return scene;
    }
    static bool Enabled(CDxWindow* button) { return button && !(button->GetState() & CDxWindow::STATE_DISABLED); }
};

// Two notices one after another, each waiting for its OK; then one
// acknowledgement reaches the web service and the account list opens.
TEST_F(AccountSceneTest, NoticesShowOneAfterAnotherAndAreAcknowledgedOnce)
{
    signIn.notices = {"Storm warning", "New harbour"};
    signIn.accounts.push_back(testserver::WebAccount{0x10000001, 0, 1, 0, "29991231000000", "plan", 0x40000000});
    CAccountSelectScene* scene = SignInUntil(CAccountSelectScene::STATE_DONE);
    ASSERT_NE(scene, nullptr);
    CAccountWarningMessageDlg& notice = scene->GetNoticeDialog();
    for (const char* text : {"Storm warning", "New harbour"}) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(FramesUntil([&] { return notice.IsWindowVisible(); }));
        EXPECT_EQ(Narrow(notice.GetText()), text);
        // It waits for its OK.
        for (int i = 0; i < 20; ++i) Frame();
        EXPECT_TRUE(notice.IsWindowVisible());
        EXPECT_EQ(web.Acknowledgements(), 0);
        notice.OnCommand(CAccountWarningMessageDlg::ID_OK, 0, 0);
        EXPECT_FALSE(notice.HasParentOrChild());
    }
    ASSERT_TRUE(FramesUntil([&] { return scene->GetDialog().IsWindowVisible(); }));
    EXPECT_EQ(web.Acknowledgements(), 1);
    EXPECT_EQ(web.Targets().back(), "/?read=Ccaptain+Psail2sea+M1%252C2");
    EXPECT_EQ(app->GetSession().GetSignInNotices().GetSize(), 0);
}

// The rows of the list: the id code and balance columns, then the status
// text, in the colour of the lock code and the period.
TEST_F(AccountSceneTest, AccountRowsCarryIdCodeBalanceAndStatusInTheirColours)
{
    CDataContext::Current().SetServerDate({2026, 12, 13, 10, 0, 0});
    const std::string code = IdCode(0x10000001);
    ASSERT_EQ(code.size(), 8u);
    auto row = [&](const std::string& status) {
        std::string text = code + std::string(30 - code.size(), ' ') + "    0.0    ";
        return status.empty() ? text : text + " " + status;
    };
    const struct {
        const char* name;
        CAccountInfo account;
        std::string text;
        D3DCOLOR colour;
    } cases[] = {
        {"later", Account(0x10000001, 0, 2027, 5, 6), row("33:2027/5"), 0xFFFFFFFF},
        {"tomorrow", Account(0x10000001, 0, 2026, 12, 14), row("33:2026/12"), 0xFFF2F279},
        {"today", Account(0x10000001, 0, 2026, 12, 13), row("33:2026/12"), 0xFFF2F279},
        {"unlimited", Account(0x10000001, 0, 2999, 12, 31), row("34:0/0"), 0xFFFFFFFF},
        {"expired", Account(0x10000001, 0, 2026, 1, 1), row("32:0/0"), 0xFFFF8080},
        {"not set", Account(0x10000001, 0, 1900, 1, 1), row("32:0/0"), 0xFFFF8080},
        {"locked", Account(0x10000001, 1, 2999, 12, 31), row("31:0/0"), 0xFFA6A6A6},
        {"lock 9", Account(0x10000001, 9, 2999, 12, 31), row(""), 0xFFFFFFFF},
        {"balance", Account(0x10000001, 0, 2026, 1, 1, 12, 34),
         code + std::string(30 - code.size(), ' ') + "   12.3     32:0/0", 0xFFFFFFFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CAccountElement element = CAccountDialog::BuildElement(c.account);
        EXPECT_EQ(Narrow(element.text), c.text);
        EXPECT_EQ(element.colour, c.colour);
    }

    // In the dialog, OK stays disabled on the locked row.
    signIn.accounts = {testserver::WebAccount{0x10000001, 0, 1, 0, "29991231000000", "open", 0x40000000},
                       testserver::WebAccount{0x10000002, 1, 2, 0, "29991231000000", "locked", 0x40000000}};
    CAccountSelectScene* scene = SignInUntil(CAccountSelectScene::STATE_DIALOG_WAIT);
    ASSERT_NE(scene, nullptr);
    CAccountDialog& dialog = scene->GetDialog();
    ASSERT_EQ(dialog.GetList().GetCount(), 2);
    EXPECT_EQ(dialog.GetList().GetRow(1)->colour, 0xFFA6A6A6u);
    EXPECT_TRUE(Enabled(dialog.GetOkButton()));
    dialog.GetList().SetSel(1, TRUE, TRUE);
    Frame();
    EXPECT_FALSE(Enabled(dialog.GetOkButton()));
    EXPECT_EQ(GetLoginProfile().m_dwAccount, 0x10000002u);
    // A double click on it does nothing.
    dialog.OnCommand(CAccountDialog::ID_LIST, CRyListBox::CODE_DOUBLE_CLICK, 0);
    Frame();
    EXPECT_EQ(SceneId(), 7);
    // The open row entered by a double click: its number and world-list key
    // go to the application and the world selection starts.
    dialog.GetList().SetSel(0, TRUE, TRUE);
    Frame();
    dialog.OnCommand(CAccountDialog::ID_LIST, CRyListBox::CODE_DOUBLE_CLICK, 0);
    ASSERT_TRUE(FramesUntil([&] { return SceneId() == 8; }));
    EXPECT_EQ(app->GetSession().GetAccountNumber(), 0x10000001u);
    EXPECT_EQ(app->GetSession().GetWorldListKey(), 1u);
    EXPECT_EQ(app->GetSession().GetChosenAccount().GetAccountNumber(), 0x10000001u);
}

// An account ending tomorrow without a balance asks first: the second button
// opens web page 3 in the browser and keeps the dialog, the first enters.
TEST_F(AccountSceneTest, AnAccountEndingTomorrowAsksFirstAndCanOpenThePlayPage)
{
    // The desktop's opener records what it is given.
    const std::string bin = (dir / "bin").string(), opened = (dir / "opened.txt").string();
    std::filesystem::create_directories(bin);
    {
        std::ofstream script(bin + "/xdg-open");
        script << "#!/bin/sh\necho \"$1\" >> '" << opened << "'\n";
    }
    chmod((bin + "/xdg-open").c_str(), 0700);
    const std::string path = bin + ":" + (getenv("PATH") ? getenv("PATH") : "");
    setenv("PATH", path.c_str(), 1);
    signIn.accounts = {testserver::WebAccount{0x10000001, 0, 3, 1, "20261214000000", "ending", 0x40000000}};
    CAccountSelectScene* scene = SignInUntil(CAccountSelectScene::STATE_DIALOG_WAIT);
    ASSERT_NE(scene, nullptr);
    scene->GetDialog().OnCommand(CAccountDialog::ID_OK, 0, 0);
    CAccountLimitDialog& limit = scene->GetLimitDialog();
    ASSERT_TRUE(FramesUntil([&] { return limit.IsWindowVisible(); }));
    EXPECT_EQ(limit.GetMessage(), 2018u);
    EXPECT_FALSE(scene->GetDialog().IsWindowVisible());
    limit.OnCommand(12001, 0, 0);
    Frame();
    // The opener is another process: its line is waited for, with no frame
    // meanwhile, for as long as a loaded machine takes to run it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    const auto written = [&] { return apptest::ReadText(opened).find('\n') != std::string::npos; };
    while (!written() && std::chrono::steady_clock::now() < deadline) usleep(5000);
    ASSERT_TRUE(written());
    EXPECT_NE(apptest::ReadText(opened).find("?page=3"), std::string::npos) << apptest::ReadText(opened);
    EXPECT_TRUE(limit.IsWindowVisible());
    EXPECT_EQ(SceneId(), 7);
    limit.OnCommand(12000, 0, 0);
    ASSERT_TRUE(FramesUntil([&] { return SceneId() == 8; }));
    EXPECT_EQ(app->GetSession().GetAccountNumber(), 0x10000001u);
    EXPECT_EQ(app->GetSession().GetWorldListKey(), 3u);
}

// No account at all: the no-account dialog, whose reload signs in again.
TEST_F(AccountSceneTest, AnEmptyAccountListOffersToSignInAgain)
{
    CAccountSelectScene* scene = SignInUntil(CAccountSelectScene::STATE_NO_ACCOUNT_WAIT);
    ASSERT_NE(scene, nullptr);
    ASSERT_TRUE(scene->GetNoneDialog().IsWindowVisible());
    EXPECT_EQ(scene->GetNoneDialog().GetMessage(), 2014u);
    EXPECT_EQ(web.SignIns(), 1);
    signIn.accounts.push_back(testserver::WebAccount{0x10000001, 0, 1, 0, "29991231000000", "plan", 0x40000000});
    web.SetSignIn(signIn);
    scene->GetNoneDialog().OnCommand(12001, 0, 0);
    ASSERT_TRUE(FramesUntil([&] { return scene->GetDialog().IsWindowVisible(); }));
    EXPECT_EQ(web.SignIns(), 2);
    EXPECT_FALSE(scene->GetNoneDialog().HasParentOrChild());
}

// ---- the world selection ------------------------------------------------------------------

class WorldSceneTest : public LoginRoadTest {
protected:
    static testserver::LoginWorld World(int id, const char* name, int state, int order, int population = 10,
                                        int port = 1)
    {
        testserver::LoginWorld w;
        w.id = id;
        w.name = name;
        w.address = "127.0.0.1";
        w.port = port;
        w.kind = state;
        w.population = population;
        w.group = order;
        return w;
    }
    // The world selection for an account, up to its dialog or its notice.
    CWorldSelectScene* EnterWorlds(DWORD account, DWORD key)
    {
        CAccountInfo chosen = Account(account, 0, 2999, 12, 31);
        chosen.m_nCount = static_cast<int>(key);
        app->GetSession().SetChosenAccount(chosen);
        frame->RequestScene(8, 0);
        Frame();
        auto* scene = SceneAs<CWorldSelectScene>();
        if (!scene) return nullptr;
        FramesUntil([&] { return scene->GetDialog().IsWindowVisible() || !Notice(*scene).empty(); });
        return scene;
    }
};

// Message 20 carries the product code and the world-list key (left out when
// 0); the worlds are listed largest order first and the remembered one is
// selected.
TEST_F(WorldSceneTest, TheWorldListIsRequestedAndListedByOrderWithTheRememberedWorldSelected)
{
    login.SetWorlds({World(3, "Five", 9, 5), World(4, "Seven", 9, 7), World(5, "Shut", 2, 6)});
    const struct {
        DWORD key;
        std::vector<std::uint8_t> message;
    } cases[] = {
        {0, {20, 0, 0x07, 0xA6, 0x35}},
        {0x01020304, {20, 0, 0x07, 0xA6, 0x35, 1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        GetLoginProfile().m_dwWorld = 3;
        const std::size_t before = login.Requests().size();
        CWorldSelectScene* scene = EnterWorlds(0x10000001, c.key);
        ASSERT_NE(scene, nullptr);
        ASSERT_EQ(login.Requests().size(), before + 1);
        EXPECT_EQ(login.Requests().back(), c.message);
        ASSERT_TRUE(scene->GetDialog().IsWindowVisible());
        // The list connection is closed while the dialog shows.
        EXPECT_TRUE(FramesUntil([&] { return !login.HasClient(); }));
        const auto& worlds = scene->GetDialog().GetWorlds();
        ASSERT_EQ(worlds.size(), 3u);
        EXPECT_EQ(worlds[0].m_nWorldId, 4);
        EXPECT_EQ(worlds[1].m_nWorldId, 5);
        EXPECT_EQ(worlds[2].m_nWorldId, 3);
        EXPECT_EQ(scene->GetDialog().GetList().GetCurSel(), 2);
    }
    // A remembered world no longer listed selects the first row.
    GetLoginProfile().m_dwWorld = 77;
    CWorldSelectScene* scene = EnterWorlds(0x10000001, 0);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->GetDialog().GetList().GetCurSel(), 0);
    EXPECT_EQ(GetLoginProfile().m_dwWorld, 4u);
}

TEST_F(WorldSceneTest, AListWithoutAnOpenWorldShows1126AndReturnsToTheStartMenu)
{
    login.SetWorlds({World(3, "Shut", 2, 5), World(4, "Locked", 8, 7)});
    CWorldSelectScene* scene = EnterWorlds(0x10000001, 0);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(Notice(*scene), "1126:0/0");
    EXPECT_FALSE(scene->GetDialog().HasParentOrChild());
    scene->GetFailureBox().Close(1);
    ASSERT_TRUE(FramesUntil([&] { return SceneId() != 8; }));
    EXPECT_EQ(SceneId(), 4);
}

// A locked world is chosen only by an account whose id code begins with S
// while the profile enables locked worlds; its row then carries "Locked".
TEST_F(WorldSceneTest, ALockedWorldIsSelectableOnlyForStaffWithTheSettingOn)
{
    const DWORD staff = 0x80000001, player = 0x10000001;
    ASSERT_EQ(IdCode(staff)[0], 'S');
    ASSERT_NE(IdCode(player)[0], 'S');
    ASSERT_FALSE(IdCode(player).empty());
    login.SetWorlds({World(3, "Open", 9, 5), World(4, "Locked", 8, 7)});
    const struct {
        const char* name;
        DWORD account;
        const char* setting;
        BOOL selectable;
    } cases[] = {
        {"player, setting on", player, "1", FALSE},
        {"staff, setting off", staff, "0", FALSE},
        {"staff, setting on", staff, "1", TRUE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(app->WriteProfileString("Special", "EnableLockedWorld", c.setting));
        GetLoginProfile().m_dwWorld = 4;
        CWorldSelectScene* scene = EnterWorlds(c.account, 0);
        ASSERT_NE(scene, nullptr);
        CWorldSelectDialog& dialog = scene->GetDialog();
        ASSERT_TRUE(dialog.IsWindowVisible());
        EXPECT_EQ(dialog.IsShowLocked(), c.selectable);
        ASSERT_EQ(dialog.GetList().GetCurSel(), 0);
        EXPECT_EQ(dialog.GetWorlds()[0].m_nWorldId, 4);
        const bool okEnabled = dialog.GetOkButton() && !(dialog.GetOkButton()->GetState() & CDxWindow::STATE_DISABLED);
        EXPECT_EQ(okEnabled, c.selectable == TRUE);
        // The row's locked mark.
        auto* row = static_cast<CListGmsvWorldItem*>(dialog.GetList().GetItemAt(0));
        ASSERT_NE(row, nullptr);
        Frame();
        auto* mark = static_cast<CImageFont*>(row->GetPrim(2).primitive);
        EXPECT_EQ(mark != nullptr, c.selectable == TRUE);
        frame->RequestScene(4, 0);
        Frame();
    }
}

// The crowding text by population, counted only for an open world.
TEST(WorldCrowdingTest, CrowdingTextsFollowThePopulation)
{
    const struct {
        int state, population;
        BOOL showLocked, realUsers;
        const char* text;
        D3DCOLOR colour;
    } cases[] = {
        {9, -1, FALSE, FALSE, "81", 0xFFFFFFFF},   {9, 0, FALSE, FALSE, "36", 0xFF80AAFF},
        {9, 999, FALSE, FALSE, "36", 0xFF80AAFF},  {9, 1000, FALSE, FALSE, "37", 0xFFFFC080},
        {9, 2999, FALSE, FALSE, "37", 0xFFFFC080}, {9, 3000, FALSE, FALSE, "38", 0xFFFF8080},
        {2, 3000, FALSE, FALSE, "81", 0xFFA6A6A6}, {8, 500, TRUE, TRUE, "81", 0xFFA6A6A6},
        {9, 1234, TRUE, TRUE, "35", 0xFFFFC080},   {9, 1234, FALSE, TRUE, "37", 0xFFFFC080},
    };
    CDataContext context;
    // The map lives for the whole test program.
    static const CFormatMessageMap* const messages = testsupport::MakeNumberedMessages({35, 36, 37, 38, 81});
    context.SetGameMessageMap(0, messages);
    for (const auto& c : cases) {
        CWorldInfo world;
        world.m_nKind = c.state;
        world.m_nLastValue = c.population;
        D3DCOLOR colour = 0;
        const std::string text = Narrow(CListGmsvWorldItem::CrowdingText(world, c.showLocked, c.realUsers, &colour));
        EXPECT_EQ(text.substr(0, 2), c.text) << c.state << " " << c.population;
        EXPECT_EQ(colour, c.colour) << c.state << " " << c.population;
    }
}

// Five untouched minutes cancel the dialog; a selection change starts them
// again.
TEST_F(WorldSceneTest, FiveUntouchedMinutesCancelAndASelectionChangeRestartsThem)
{
    login.SetWorlds({World(3, "Open", 9, 5), World(4, "Other", 9, 7)});
    CWorldSelectScene* scene = EnterWorlds(0x10000001, 0);
    ASSERT_NE(scene, nullptr);
    CWorldSelectDialog& dialog = scene->GetDialog();
    for (int i = 0; i < 299; ++i) Frame(1000);
    EXPECT_TRUE(dialog.IsWindowVisible());
    dialog.GetList().SetCurSel(1);
    dialog.OnCommand(CWorldSelectDialog::ID_LIST, CListBaseChild::CODE_SELECT, 0);
    for (int i = 0; i < 299; ++i) Frame(1000);
    EXPECT_EQ(SceneId(), 8);
    EXPECT_TRUE(dialog.IsWindowVisible());
    ASSERT_TRUE(FramesUntil([&] { return SceneId() != 8; }, 1000));
    EXPECT_EQ(SceneId(), 4);
}

// After the choice: the game server's address goes to the application, one
// more login connection is opened and closed, and the login to the world
// starts.
TEST_F(WorldSceneTest, TheChoiceStoresTheGameServerAndProbesTheLoginServerOnce)
{
    // A port above 32767 stays a port.
    login.SetWorlds({World(3, "Open", 9, 5, 10, 54321)});
    CWorldSelectScene* scene = EnterWorlds(0x10000001, 0);
    ASSERT_NE(scene, nullptr);
    const int accepts = login.Accepts();
    EXPECT_EQ(accepts, 1);
    scene->GetDialog().OnCommand(CWorldSelectDialog::ID_LIST, CListBaseChild::CODE_DOUBLE_CLICK, 0);
    ASSERT_TRUE(FramesUntil([&] { return SceneId() == 9; }));
    EXPECT_EQ(login.Accepts(), 2);
    EXPECT_STREQ(app->GetSession().GetGameServerHost().GetString(), "127.0.0.1");
    EXPECT_EQ(app->GetSession().GetGameServerPort(), 54321);
    EXPECT_EQ(Narrow(std::u16string(app->GetGameCore().m_strWorldName.GetString())), "Open");
    EXPECT_EQ(GetLoginProfile().m_dwWorld, 3u);
    EXPECT_TRUE(FramesUntil([&] { return !login.HasClient(); }));
}

// ---- the login to the world ---------------------------------------------------------------

class LoginWorldSceneTest : public LoginRoadTest {
protected:
    void EnterLogin(int port)
    {
        CAccountInfo chosen = Account(0x01020304, 0, 2999, 12, 31);
        app->GetSession().SetChosenAccount(chosen);
        app->GetSession().SetGameServer("127.0.0.1", port);
        frame->RequestScene(9, 0);
        Frame();
    }
};

// The key exchange with the test game server (cipher on), then category 1
// with the serial, the two masked strings and the account number; accepted,
// the character selection starts with the connection open.
TEST_F(LoginWorldSceneTest, TheGameLoginIsSentAfterTheKeyExchangeAndAcceptedLeadsToScene10)
{
    ASSERT_TRUE(server.Start());
    EnterLogin(server.Port());
    ASSERT_TRUE(FramesUntil([&] { return SceneId() == 10; }));
    ASSERT_EQ(server.Messages().size(), 1u);
    const auto& m = server.Messages()[0];
    ASSERT_GE(m.size(), 3u + 2u + 4u);
    EXPECT_EQ(m[0], 1);
    // Two counted byte strings, then the account number.
    std::size_t at = 3;
    for (int i = 0; i < 2; ++i) {
        std::uint32_t high = 0, length = 0;
        const int n = tern_pop_varint(m.data() + at, int(m.size() - at), &high, &length);
        ASSERT_GT(n, 0);
        at += std::size_t(n) + length;
        ASSERT_LE(at, m.size());
        EXPECT_GT(length, 0u);
    }
    ASSERT_EQ(at + 4, m.size());
    EXPECT_EQ(std::vector<std::uint8_t>(m.begin() + std::ptrdiff_t(at), m.end()),
              (std::vector<std::uint8_t>{1, 2, 3, 4}));
    // The answer echoed the request's serial.
    ASSERT_FALSE(server.Sent().empty());
    EXPECT_EQ(app->GetGamePhaseState(), 2);
    EXPECT_TRUE(server.HasClient());
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_TRUE(server.HasClient());
}

// Refusals: each shows its message, and after it the connection is closed
// before the start menu.
TEST_F(LoginWorldSceneTest, RefusedLoginsShowTheirMessageAndCloseTheConnectionBeforeTheStartMenu)
{
    const struct {
        const char* reply;
        const char* notice;
    } cases[] = {
        {"01 {serial} FE 02 00", "1156:0/0"},
        {"01 {serial} FE 06 00", "1153:0/0"},
        {"01 {serial} FE 09 00", "1150:0/0"},
        {"01 {serial} FF 9C 00", "1132:-100/0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.notice);
        std::string error;
        testserver::CTestGameServer refusing;
        ASSERT_TRUE(refusing.LoadScript(std::string("on 1 : ") + c.reply, &error)) << error;
        ASSERT_TRUE(refusing.Start());
        EnterLogin(refusing.Port());
        auto* scene = SceneAs<CLoginWorldScene>();
        ASSERT_NE(scene, nullptr);
        ASSERT_TRUE(FramesUntil([&] { return !Notice(*scene).empty(); }));
        EXPECT_EQ(Notice(*scene), c.notice);
        scene->GetFailureBox().Close(1);
        bool closedFirst = true;
        ASSERT_TRUE(FramesUntil([&] {
            if (SceneId() == 9 && app->GetConnectionState() == 0) return false;
            if (SceneId() == 4 && refusing.HasClient() && app->GetSocket()->IsConnectedNotified()) closedFirst = false;
            return SceneId() == 4;
        }));
        EXPECT_TRUE(closedFirst);
        EXPECT_EQ(app->GetConnectionState(), 0);
        refusing.Stop();
    }
}

// A server that takes the connection but never answers the key exchange:
// after 60 s the retry question 1169; yes waits 60 s more.
TEST_F(LoginWorldSceneTest, AKeyExchangeThatNeverCompletesAsksAfterSixtySeconds)
{
    const int silent = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(silent, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(silent, 4), 0);
    ASSERT_EQ(getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length), 0);
    EnterLogin(ntohs(address.sin_port));
    auto* scene = SceneAs<CLoginWorldScene>();
    ASSERT_NE(scene, nullptr);
    ASSERT_TRUE(FramesUntil([&] { return scene->GetState() == CLoginWorldScene::STATE_LOGIN; }));
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 59; ++i) Frame(1000);
        EXPECT_FALSE(scene->GetRetryBox().HasParentOrChild()) << round;
        Frame(1100);
        ASSERT_TRUE(scene->GetRetryBox().IsWindowVisible()) << round;
        EXPECT_EQ(Narrow(scene->GetRetryBox().GetText()), "1169:0/0");
        if (round == 0) scene->GetRetryBox().OnCommand(CMessageWindow::ID_YES, 0, 0);
    }
    scene->GetRetryBox().OnCommand(CMessageWindow::ID_NO, 0, 0);
    ASSERT_TRUE(FramesUntil([&] { return SceneId() == 4; }));
    close(silent);
}

}  // namespace
