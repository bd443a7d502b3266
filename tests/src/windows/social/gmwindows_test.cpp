// The game-master windows opened through the command controller: the call
// window's options against a waiting call, the report kinds and what they
// send to the test game server, the system report through the environment
// window, and the reception's answer.
#include "windows/social/gmwindows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "../../ui/command_window_fixture.h"

namespace {

using uitest::Drawn;
using uitest::DrawnMessages;
using uitest::NumberedMessageId;

// The application's side as the test sets it.
class CTestGmHost : public IGmWindowHost {
public:
    // The overrides below only hand these fields out or record the call, so a test changes what
    // the windows are told by assigning a field before the step that reads it.
    BOOL waiting = FALSE;
    LONG number = 0;
    CString reception;
    // The kinds reported through AddGmCallKind, in order, so the last entry belongs to the report
    // sent last.
    std::vector<int> kinds;
    CString chat = u"[Ryo] hello there";
    // What RequestSystemInfo returns: 1 for a collection that has started, 0 for a collector that
    // cannot start.
    int started = 1;
    // Counts the RequestSystemInfo calls whatever they return, so a test can tell that a second
    // press asked for nothing more.
    int requests = 0;
    std::vector<CString> lines;

    BOOL IsGmCallWaiting() override { return waiting; }
    LONG GetGmCallNumber() override { return number; }
    CString GetGmReceptionText() override { return reception; }
    void AddGmCallKind(int kind) override { kinds.push_back(kind); }
    CString GetRecentChatText() override { return chat; }
    int RequestSystemInfo() override
    {
        ++requests;
        return started;
    }
    std::vector<CString> GetSystemInfoLines() override { return lines; }
};

// Runs the game-master windows with host_ as the application's side. The texts come from a
// numbered message map, in which a text starts with its message id, so the tests compare ids and
// not wording.
class GmWindowTest : public uitest::CommandWindowTest {
protected:
    void SetUp() override
    {
        CommandWindowTest::SetUp();
        // A fatal failure in the base set-up only returns from that function, so it has to be
        // looked for here before the rest of the fixture is used.
        if (HasFatalFailure()) return;
        // Built once and shared by the tests of this fixture. 30065 to 30070 are the rows of
        // options 0 to 5 in the call window's list.
        static const CFormatMessageMap* const messages = testsupport::MakeNumberedMessages(
            {859,  3301, 3303, 3304, 3305,  3306,  3307,  3308,  3312,  3313, 3315, 3316,
             3317, 3318, 3323, 3326, 3327,  3328,  3329,  3332,  3333,  3334, 3335, 3336,
             3337, 3339, 3340, 3341, 30065, 30066, 30067, 30068, 30069, 30070});
        CDataContext::Current().SetGameMessageMap(0, messages);
        // The services point to the fixture's own socket and host, so a later change to host_ also
        // reaches a window that is already open.
        Factory([&](CCommandWindowFactory& f) { RegisterGmWindows(f, SGmWindowServices{&sock_, &host_}); });
    }

    CGMCallWindow* OpenCall()
    {
        // A function that returns a value cannot use ASSERT, so a failed open is only recorded
        // here and the callers check the pointer they get.
        EXPECT_EQ(controller_.OpenGMCallWindow(), 1);
        windows_.Update();
        return Window<CGMCallWindow>(CGMCallWindow::WINDOW_ID);
    }
    // Runs the option as the send button does.
    void Choose(CGMCallWindow* window, int option)
    {
        // The selection is set and ID_OK sent with no select notice between them. The window
        // pointer may be dead after Settle, because an option that asks no question ends the call
        // window.
        window->GetList().SetCurSel(option);
        window->OnCommand(CGMCallWindow::ID_OK, 0, 0);
        Settle();
    }
    // A control that does not exist counts as disabled, so EXPECT_FALSE on this also passes for a
    // missing button.
    static bool Enabled(CDxWindow* window, int id)
    {
        CDxWindow* control = window->GetDlgItem(id);
        return control && control->IsWindowEnabled();
    }
    static int QuestionOf(CYesNoWindow& question)
    {
        // A question that is not on show reads as -1, the value the case tables below use for "no
        // question".
        return question.HasParentOrChild() ? NumberedMessageId(question.GetText()) : -1;
    }
    // The report's kind (big-endian on the wire) and whether the bytes carry the text.
    static LONG KindOf(const testsupport::Bytes& request)
    {
        // Bytes 0 and 1 are the command pair, 2 and 3 the serial and 4 to 7 the kind, so 00 00 00
        // 05 there gives 5. A request too short to hold a kind gives -1.
        return request.size() >= 8 ? LONG(request[4] << 24 | request[5] << 16 | request[6] << 8 | request[7]) : -1;
    }
    // Searches the whole request for the raw bytes: it shows that a text was sent, not in which
    // field.
    static bool Carries(const testsupport::Bytes& request, const std::string& text)
    {
        return std::search(request.begin(), request.end(), text.begin(), text.end()) != request.end();
    }
    // The reception window the reply opened, with its kind and text.
    void ExpectReception(int kind, const CString& text)
    {
        auto* reception = Window<CGMReceptionWindow>(CGMReceptionWindow::WINDOW_ID);
        // This leaves only the helper; the calling test goes on after the failure.
        ASSERT_NE(reception, nullptr);
        EXPECT_EQ(reception->GetKind(), kind);
        EXPECT_TRUE(reception->GetText() == text) << CStringA(reception->GetText()).GetString();
    }

    CTestGmHost host_;
};

// Follows one window through three states of the host: no call waiting, a call with seven players
// before it, and a call with none before it.
TEST_F(GmWindowTest, OptionFiveAndTheStatusLineFollowTheWaitingCall)
{
    CGMCallWindow* window = OpenCall();
    ASSERT_NE(window, nullptr);
    // Option 5 is looked up as message 30070. A row that is not drawn reads as colour 0, which
    // fails the colour checks instead of reading past the end of an empty list.
    const auto optionColour = [&](int option) {
        const auto texts = DrawnMessages(window->GetList().GetItemList(), 30065 + option);
        return texts.empty() ? D3DCOLOR(0) : texts[0].colour;
    };
    const auto status = [&] {
        const auto lines = Drawn(window->GetDrawLink(CRyBaseWindow::LIST_CLIENT), CGMCallWindow::ID_STATUS);
        return lines.empty() ? std::u16string() : lines[0].text;
    };
    // No call waits: option 5 grey and refused, no status line.
    EXPECT_EQ(optionColour(5), CGMCallWindow::kGrey);
    EXPECT_EQ(optionColour(4), CGMCallWindow::kWhite);
    EXPECT_EQ(status(), u"");
    EXPECT_TRUE(Enabled(window, CGMCallWindow::ID_OK));  // row 0 selected
    window->GetList().SetCurSel(5);
    // The select notice is sent by hand, as the list would send it; on it the window decides
    // whether OK can be pressed.
    window->OnCommand(CGMCallWindow::ID_LIST, CListBaseChild::CODE_SELECT, 0);
    EXPECT_FALSE(Enabled(window, CGMCallWindow::ID_OK));
    // Sent straight to the window, past the disabled button: the window itself has to refuse
    // option 5 as well.
    window->OnCommand(CGMCallWindow::ID_OK, 0, 0);
    EXPECT_EQ(QuestionOf(window->GetQuestion()), -1);

    // The call is accepted with 7 players before: the controller refreshes.
    host_.waiting = TRUE;
    host_.number = 7;
    // An empty answer is enough, because the number shown afterwards comes from host_.
    controller_.DeliverGMCall({});
    windows_.Update();
    EXPECT_EQ(optionColour(5), CGMCallWindow::kWhite);
    // The numbered text is the id, a colon and the arguments, here message 3333 with 7 players
    // before.
    EXPECT_EQ(status(), u"3333:7/0");
    // The refresh keeps the selection, so option 5 becomes usable without a new click.
    EXPECT_EQ(window->GetList().GetCurSel(), 5);
    EXPECT_TRUE(Enabled(window, CGMCallWindow::ID_OK));
    host_.number = 0;
    controller_.DeliverGMCall({});
    // With nobody before, the line has a message of its own instead of 3333 with a zero.
    EXPECT_EQ(NumberedMessageId(status()), 3339);

    // Withdrawing: question 3316, and yes sends 60/4 alone and ends.
    window->OnCommand(CGMCallWindow::ID_OK, 0, 0);
    EXPECT_EQ(QuestionOf(window->GetQuestion()), 3316);
    EXPECT_FALSE(window->IsWindowEnabled());
    window->OnCommand(CGMCallWindow::ID_ASK_CANCEL, 1, 0);  // no: back to the list
    EXPECT_EQ(QuestionOf(window->GetQuestion()), -1);
    EXPECT_TRUE(window->IsWindowEnabled());
    window->OnCommand(CGMCallWindow::ID_OK, 0, 0);
    // The first argument is the answer: 0 is yes, where the 1 above was no.
    window->OnCommand(CGMCallWindow::ID_ASK_CANCEL, 0, 0);
    const auto sent = TakeRequests(1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][0], 60);
    EXPECT_EQ(sent[0][1], 4);
    EXPECT_EQ(sent[0].size(), 4u);  // the serial only
    EXPECT_EQ(controller_.FindWindow(CGMCallWindow::WINDOW_ID), nullptr);
    EXPECT_EQ(controller_.FindWindow(CGMReportWindow::WINDOW_ID), nullptr);
    EXPECT_EQ(PendingRequestCount(), 0u);
}

// Reads the rendered frame where the test above reads the draw list: the grey must arrive on
// screen and not only be recorded with the row.
TEST_F(GmWindowTest, OptionFiveIsDrawnGreyWhileNoCallWaits)
{
    CGMCallWindow* window = OpenCall();
    ASSERT_NE(window, nullptr);
    window->GetList().SetCurSel(-1);  // no selection band over a row
    Settle();
    const d3d9test::Pixels p = DrawWindowFrames(2, "windows_gm_call");
    CRyDrawLink* rows = window->GetList().GetItemList();
    // Gathers the pixels of each rectangle the message was drawn in, moved from list to screen
    // coordinates. The alpha byte is masked off so that colours compare as plain RGB.
    const auto pixelsOf = [&](int message) {
        std::vector<std::uint32_t> out;
        for (const auto& d : DrawnMessages(rows, message)) {
            const RECT r = rows->LocalToScreenRect(d.rect);
            for (LONG y = r.top; y < r.bottom; ++y)
                for (LONG x = r.left; x < r.right; ++x) out.push_back(p.at(UINT(x), UINT(y)) & 0xFFFFFF);
        }
        return out;
    };
    const auto has = [](const std::vector<std::uint32_t>& pixels, std::uint32_t colour) {
        return std::find(pixels.begin(), pixels.end(), colour) != pixels.end();
    };
    const auto withdraw = pixelsOf(30070);
    const auto report = pixelsOf(30069);
    // Without these two checks a row that is not drawn would have no pixels, and the EXPECT_FALSE
    // lines below would pass for nothing.
    ASSERT_FALSE(withdraw.empty());
    ASSERT_FALSE(report.empty());
    // One pixel of the exact colour is enough, since pixels at the edge of a letter may be blended
    // with the background.
    EXPECT_TRUE(has(withdraw, 0xA6A6A6));
    EXPECT_FALSE(has(withdraw, 0xFFFFFF));
    EXPECT_TRUE(has(report, 0xFFFFFF));
    EXPECT_FALSE(has(report, 0xA6A6A6));
}

TEST_F(GmWindowTest, OptionsOpenTheirWindowsAndAWaitingCallIsWithdrawnFirst)
{
    struct Case {
        int option;
        BOOL waiting;
        int question;    // -1: none
        int reportKind;  // -1: no report window
        bool withdrawn;  // 60/4 sent after yes
    };
    // Options 0, 1, 3 and 4 lead to report kinds 0, 1, 2 and 3. Option 1 is listed with a waiting
    // call and still goes straight to its report, while 3 and 4 then ask 3315 first.
    const Case cases[] = {
        {0, FALSE, -1, 0, false}, {1, TRUE, -1, 1, false},  {3, FALSE, -1, 2, false},
        {4, FALSE, -1, 3, false}, {3, TRUE, 3315, 2, true}, {4, TRUE, 3315, 3, true},
    };
    for (const Case& c : cases) {
        host_.waiting = c.waiting;
        CGMCallWindow* window = OpenCall();
        ASSERT_NE(window, nullptr);
        Choose(window, c.option);
        if (c.question >= 0) {
            // The question lies over the call window, which must still be the same object; only
            // the yes below ends it.
            ASSERT_EQ(Window<CGMCallWindow>(CGMCallWindow::WINDOW_ID), window);
            EXPECT_EQ(QuestionOf(window->GetQuestion()), c.question) << c.option;
            // The answer comes back under an id that depends on the option, ID_ASK_CHAT for 3 and
            // ID_ASK_BUG for 4.
            window->OnCommand(c.option == 3 ? CGMCallWindow::ID_ASK_CHAT : CGMCallWindow::ID_ASK_BUG, 0, 0);
            Settle();
        }
        if (c.withdrawn) {
            // Taken off the server before the pending count below, which has to be zero whether or
            // not a withdrawal was sent.
            const auto sent = TakeRequests(1);
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0][1], 4);
        }
        EXPECT_EQ(PendingRequestCount(), 0u) << c.option;
        EXPECT_EQ(controller_.FindWindow(CGMCallWindow::WINDOW_ID), nullptr);
        auto* report = Window<CGMReportWindow>(CGMReportWindow::WINDOW_ID);
        ASSERT_NE(report, nullptr) << c.option;
        EXPECT_EQ(report->GetKind(), c.reportKind);
        // Ends the report so that the next case can open a new call window.
        controller_.EndCommand();
    }
    // Option 2 shows the reception's standing text; its close returns to
    // the call window.
    CGMCallWindow* window = OpenCall();
    // host_.waiting is still TRUE from the last case, so this also shows that option 2 asks no
    // question while a call waits.
    Choose(window, 2);
    // Kind 1 is the reception opened from the option list; kind 0, in the next test, is the answer
    // to a sent report.
    ExpectReception(1, CString(u"3329:0/0"));
    Window<CGMReceptionWindow>(CGMReceptionWindow::WINDOW_ID)->OnCommand(CGMReceptionWindow::ID_CLOSE, 0, 0);
    EXPECT_NE(Window<CGMCallWindow>(CGMCallWindow::WINDOW_ID), nullptr);
}

TEST_F(GmWindowTest, ReportKindsSendTheirKindsAndSecondTexts)
{
    struct Case {
        int kind;
        int question;  // -1: sent at once
        LONG sentKind;
        const char* second;  // nullptr: no second text
    };
    // The kind on the wire is not the window's kind: 1, 2 and 3 go out as 5, 2 and 4. Only kind 2
    // takes the recent chat along.
    const Case cases[] = {{1, -1, 5, nullptr}, {2, 3312, 2, "[Ryo] hello there"}, {3, 3317, 4, nullptr}};
    for (const Case& c : cases) {
        const int opened = c.kind == 1   ? controller_.OpenGMReportWindow1(CString())
                           : c.kind == 2 ? controller_.OpenGMReportWindow2(CString())
                                         : controller_.OpenGMReportWindow3(CString());
        ASSERT_EQ(opened, 1);
        windows_.Update();
        auto* window = Window<CGMReportWindow>(CGMReportWindow::WINDOW_ID);
        ASSERT_NE(window, nullptr);
        // Send needs text; the edit takes 256 characters.
        EXPECT_FALSE(Enabled(window, CGMReportWindow::ID_SEND));
        window->GetEdit().SetText(std::u16string(300, u'x').c_str());
        EXPECT_EQ(window->GetEdit().GetText().size(), 256u);
        window->GetEdit().SetText(u"Help me");
        // The window decides on Send when the edit reports a change, so that notice is sent by
        // hand.
        window->OnCommand(CGMReportWindow::ID_EDIT, CRyEditBox::CODE_CHANGED, 0);
        EXPECT_TRUE(Enabled(window, CGMReportWindow::ID_SEND));
        window->OnCommand(CGMReportWindow::ID_SEND, 0, 0);
        if (c.question >= 0) {
            EXPECT_EQ(QuestionOf(window->GetQuestion()), c.question);
            // Nothing may go out before the question is answered.
            EXPECT_EQ(PendingRequestCount(), 0u);
            window->OnCommand(c.kind == 2 ? CGMReportWindow::ID_ASK_CHAT : CGMReportWindow::ID_ASK_BUG, 0, 0);
        }
        EXPECT_TRUE(window->GetSendingBox().HasParentOrChild());
        // From the send until the server's reply the window takes no input.
        EXPECT_FALSE(window->IsWindowEnabled());
        const auto sent = TakeRequests(1);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0][0], 60);
        EXPECT_EQ(sent[0][1], 1);
        EXPECT_EQ(KindOf(sent[0]), c.sentKind);
        EXPECT_TRUE(Carries(sent[0], "Help me"));
        // host_.chat is the same in each round, so this also shows that kinds 1 and 3 leave the
        // chat out.
        EXPECT_EQ(Carries(sent[0], "hello there"), c.second != nullptr);
        // The host is told the kind as sent, not the window's own kind.
        EXPECT_EQ(host_.kinds.back(), int(c.sentKind));

        // A refused reply keeps the window with 3323; a success opens the
        // reception with its text, or 3328 when it is empty.
        SCommandWindowAnswer refused;
        // The first value is the server's verdict: 0 refuses the report and 1 accepts it.
        refused.values = {0};
        controller_.DeliverGMValue(refused);
        EXPECT_EQ(Window<CGMReportWindow>(CGMReportWindow::WINDOW_ID), window);
        EXPECT_FALSE(window->GetSendingBox().HasParentOrChild());
        ASSERT_TRUE(window->GetErrorBox().HasParentOrChild());
        EXPECT_EQ(NumberedMessageId(window->GetErrorBox().GetText()), 3323);
        window->OnCommand(CGMReportWindow::ID_ERROR, 0, 0);
        EXPECT_TRUE(window->IsWindowEnabled());
        // Set before the success is delivered, because the reception shows this text when it
        // opens. Only kind 2 gets one, so the loop covers both the given and the empty text.
        host_.reception = c.kind == 2 ? CString(u"We will look into it.") : CString();
        SCommandWindowAnswer done;
        done.values = {1};
        controller_.DeliverGMValue(done);
        ExpectReception(0, c.kind == 2 ? CString(u"We will look into it.") : CString(u"3328:0/0"));
        controller_.EndCommand();
    }
}

// Takes one report the whole way: collection, environment window, refused send, back to the
// report, then the two ways a collection can fail. The typed text has to survive each step.
TEST_F(GmWindowTest, TheSystemReportGoesThroughTheEnvironmentWindow)
{
    ASSERT_EQ(controller_.OpenGMReportWindow(CString(u"Crash at sea")), 1);
    windows_.Update();
    auto* window = Window<CGMReportWindow>(CGMReportWindow::WINDOW_ID);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(Enabled(window, CGMReportWindow::ID_SEND));  // the given text
    window->OnCommand(CGMReportWindow::ID_SEND, 0, 0);
    // Kind 0 does not send at once: it first asks the host to collect the system's data.
    EXPECT_EQ(host_.requests, 1);
    ASSERT_TRUE(window->GetCollectingBox().HasParentOrChild());
    EXPECT_EQ(NumberedMessageId(window->GetCollectingBox().GetText()), 3326);
    EXPECT_FALSE(window->IsWindowEnabled());
    window->OnCommand(CGMReportWindow::ID_SEND, 0, 0);  // collecting: nothing more
    EXPECT_EQ(host_.requests, 1);

    // The lines arrive; the environment window shows them joined, each
    // followed by CR LF.
    host_.lines = {CString(u"Ryo Linux 1 (test)"), CString(u""), CString(u"DirectX 9")};
    // The 1 says that the collection succeeded. The lines have to be in host_ by then, since the
    // environment window builds its text from them.
    EXPECT_EQ(controller_.NotifyGmReport(1), 1);
    Settle();
    EXPECT_EQ(controller_.FindWindow(CGMReportWindow::WINDOW_ID), nullptr);
    auto* environment = Window<CGMEnvironmentWindow>(CGMEnvironmentWindow::WINDOW_ID);
    ASSERT_NE(environment, nullptr);
    EXPECT_TRUE(environment->GetSystemInfo() == CString(u"Ryo Linux 1 (test)\r\n\r\nDirectX 9\r\n"));
    EXPECT_TRUE(environment->GetReport() == CString(u"Crash at sea"));
    environment->OnCommand(CGMEnvironmentWindow::ID_SEND_ALL, 0, 0);
    EXPECT_TRUE(environment->GetSendingBox().HasParentOrChild());
    auto sent = TakeRequests(1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(KindOf(sent[0]), 3);
    EXPECT_TRUE(Carries(sent[0], "Crash at sea"));
    // The empty middle line keeps its own CR LF, which gives the two in a row.
    EXPECT_TRUE(Carries(sent[0], "Ryo Linux 1 (test)\r\n\r\nDirectX 9\r\n"));
    // A failed send stays; closing goes back to the report with its text.
    SCommandWindowAnswer refused;
    refused.values = {0};
    controller_.DeliverGMValue(refused);
    EXPECT_TRUE(environment->GetErrorBox().HasParentOrChild());
    environment->OnCommand(CGMEnvironmentWindow::ID_ERROR, 0, 0);
    // Sends the report without the system lines, still as kind 3 on the wire.
    environment->OnCommand(CGMEnvironmentWindow::ID_SEND_TEXT, 0, 0);
    sent = TakeRequests(1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(KindOf(sent[0]), 3);
    EXPECT_FALSE(Carries(sent[0], "DirectX"));
    environment->OnCommand(CGMEnvironmentWindow::ID_CLOSE, 0, 0);
    // The first report window ended when the environment window took over, so the old pointer must
    // not be used and the window is looked up again.
    window = Window<CGMReportWindow>(CGMReportWindow::WINDOW_ID);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetKind(), 0);
    EXPECT_EQ(window->GetEdit().GetText(), u"Crash at sea");

    // A failed collection and a collector that cannot start both ask 3318;
    // yes sends the text alone.
    for (int started : {1, 0}) {
        host_.started = started;
        window->OnCommand(CGMReportWindow::ID_SEND, 0, 0);
        // A collection that started needs the notice 0 to fail. One that could not start gets no
        // notice, as the question follows directly from the press.
        if (started) controller_.NotifyGmReport(0);
        EXPECT_FALSE(window->GetCollectingBox().HasParentOrChild());
        EXPECT_EQ(QuestionOf(window->GetQuestion()), 3318) << started;
        window->OnCommand(CGMReportWindow::ID_ASK_PLAIN, 0, 0);
        sent = TakeRequests(1);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(KindOf(sent[0]), 3);
        EXPECT_FALSE(Carries(sent[0], "DirectX"));
        // The refusal keeps the report window for the next round; a success would replace it with
        // the reception.
        controller_.DeliverGMValue(refused);
        window->OnCommand(CGMReportWindow::ID_ERROR, 0, 0);
    }
    // Closing the report returns to the call window.
    window->OnCommand(CGMReportWindow::ID_CLOSE, 0, 0);
    EXPECT_NE(Window<CGMCallWindow>(CGMCallWindow::WINDOW_ID), nullptr);
}

}  // namespace
