// The game-master windows: the call window chooses a kind of call, the
// report window takes the player's text (and for a report of kind 0 the
// description of his computer), the environment window shows that
// description before it goes out, and the reception window shows the
// answer of the game-master reception. Each step ends the running command
// and opens the next window through the command controller's opener.
#pragma once

#include <vector>

#include "game/commands/commandwindowfactory.h"
#include "ui/commandwindow.h"
#include "ui/messagebox.h"
#include "ui/rytextbox.h"
#include "ui/selectlist.h"

class CRySocket;

// What the windows ask the application: the state of the player's call,
// the reception's answer, the recent chat lines and the system report.
class IGmWindowHost {
public:
    virtual ~IGmWindowHost() = default;
    // A call waits for a game master: no conversation is open, the oldest
    // unanswered call is of kind 2 or 4 and the server accepted it.
    virtual BOOL IsGmCallWaiting() = 0;
    // The players waiting before the player.
    virtual LONG GetGmCallNumber() = 0;
    // The reception's latest answer.
    virtual CString GetGmReceptionText() = 0;
    // A sent report's kind joins the unanswered ones.
    virtual void AddGmCallKind(int kind) = 0;
    // The player's recent chat lines as one text.
    virtual CString GetRecentChatText() = 0;
    // Starts the system report for the main window: 1 when it started.
    virtual int RequestSystemInfo() = 0;
    virtual std::vector<CString> GetSystemInfoLines() = 0;
};

struct SGmWindowServices {
    CRySocket* socket = nullptr;
    IGmWindowHost* host = nullptr;
};

// The texts the environment window is opened with.
struct SGmEnvironmentTexts {
    CString systemInfo;
    CString report;
};

// The system information lines as one text, each followed by CR LF.
CString JoinSystemInfoLines(const std::vector<CString>& lines);

// ---- Call window ----------------------------------------------------------------------------------

class CGMCallListItem : public CSelectListItem {
public:
    CGMCallListItem(int option, BOOL enabled);
    void BuildParts(const RECT& rect, CRyDrawLink* list) override;
    BOOL IsEnabled() const { return m_bEnabled; }

private:
    BYTE m_bEnabled = 1;
};

class CGMCallWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CGMCallWindow)
public:
    enum {
        WINDOW_ID = 30118,
        ID_OK = 12000,
        ID_CLOSE = 12001,
        ID_LIST = 10060,
        ID_ASK_CHAT = 10036,
        ID_ASK_BUG = 10037,
        ID_ASK_CANCEL = 10038,
    };
    int GetCloseCommandId() const override { return ID_CLOSE; }
    enum : DWORD { ID_STATUS = 1 };
    static constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
    static constexpr D3DCOLOR kGrey = 0xFFA6A6A6;

    explicit CGMCallWindow(const SGmWindowServices& services);
    ~CGMCallWindow() override;

    using CCommandBaseWindow::Create;
    BOOL Create(CDxWindow* parent);
    const char* GetWindowClassName() const override { return "CGMCallWindow"; }
    BOOL OnWindowAnswer(const SCommandWindowAnswer& answer) override;
    int Close(int withSound) override;
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    // Rebuilds the rows, the status line and the send button.
    void Refresh();

    CListBaseChild& GetList() { return m_list; }
    CYesNoWindow& GetQuestion() { return m_question; }
    int GetContentWidth() const { return m_nWidth; }

private:
    BOOL IsWaiting() const;
    void UpdateOk();
    void RunOption(int option);
    void Ask(int id, DWORD message);

    SGmWindowServices m_services;
    int m_nWidth = 0;
    CListBaseChild m_list{16};
    CYesNoWindow m_question;
};

// ---- Report window --------------------------------------------------------------------------------

class CGMReportWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CGMReportWindow)
public:
    enum {
        WINDOW_ID = 30119,
        ID_SEND = 12000,
        ID_CLOSE = 12001,
        ID_EDIT = 15000,
        ID_ASK_PLAIN = 10036,
        ID_ASK_CHAT = 10037,
        ID_ASK_BUG = 10038,
        ID_COLLECTING = 10042,
        ID_SENDING = 10043,
        ID_ERROR = 10048,
    };
    int GetCloseCommandId() const override { return ID_CLOSE; }
    static constexpr int kTextLimit = 256;

    CGMReportWindow(const SGmWindowServices& services, int kind, const CString& text);
    ~CGMReportWindow() override;

    using CCommandBaseWindow::Create;
    BOOL Create(CDxWindow* parent);
    const char* GetWindowClassName() const override { return "CGMReportWindow"; }
    BOOL OnWindowAnswer(const SCommandWindowAnswer& answer) override;
    void OnSystemReportResult(int result) override { OnSystemInfoDone(result); }
    int Close(int withSound) override;
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;

    void Submit();
    void OnSystemInfoDone(int success);
    void OnSendDone(int success);

    int GetKind() const { return m_nKind; }
    CRyFrameEdit& GetEdit() { return m_edit; }
    CMessageWindow& GetCollectingBox() { return m_collecting; }
    CMessageWindow& GetSendingBox() { return m_sending; }
    CYesNoWindow& GetQuestion() { return m_question; }
    CConfirmWindow& GetErrorBox() { return m_error; }

private:
    void UpdateSend();
    void Ask(int id, DWORD message);
    void Send(LONG kind, const CString& second);

    SGmWindowServices m_services;
    int m_nKind;
    CString m_strText;
    CRyFrameEdit m_edit{kTextLimit};
    CMessageWindow m_collecting;
    CMessageWindow m_sending;
    CYesNoWindow m_question;
    CConfirmWindow m_error;
};

// ---- Environment window ---------------------------------------------------------------------------

class CGMEnvironmentWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CGMEnvironmentWindow)
public:
    enum {
        WINDOW_ID = 30120,
        ID_SEND_ALL = 12000,
        ID_SEND_TEXT = 12001,
        ID_CLOSE = 12002,
        ID_TEXT = 17011,
        ID_SENDING = 10042,
        ID_ERROR = 10048,
    };
    int GetCloseCommandId() const override { return ID_CLOSE; }

    CGMEnvironmentWindow(const SGmWindowServices& services, const SGmEnvironmentTexts& texts);
    ~CGMEnvironmentWindow() override;

    using CCommandBaseWindow::Create;
    BOOL Create(CDxWindow* parent);
    const char* GetWindowClassName() const override { return "CGMEnvironmentWindow"; }
    BOOL OnWindowAnswer(const SCommandWindowAnswer& answer) override;
    int Close(int withSound) override;
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    void OnSendDone(int success);

    const CString& GetSystemInfo() const { return m_strSystemInfo; }
    const CString& GetReport() const { return m_strReport; }
    CRyTextBox& GetTextBox() { return m_text; }
    CMessageWindow& GetSendingBox() { return m_sending; }
    CConfirmWindow& GetErrorBox() { return m_error; }

private:
    SGmWindowServices m_services;
    CString m_strSystemInfo;
    CString m_strReport;
    CRyTextBox m_text;
    CMessageWindow m_sending;
    CConfirmWindow m_error;
};

// ---- Reception window -----------------------------------------------------------------------------

class CGMReceptionWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CGMReceptionWindow)
public:
    enum { WINDOW_ID = 30121, ID_CLOSE = 12000, ID_TEXT = 17011 };
    int GetCloseCommandId() const override { return ID_CLOSE; }

    CGMReceptionWindow(int kind, const CString& text);
    ~CGMReceptionWindow() override;

    using CCommandBaseWindow::Create;
    BOOL Create(CDxWindow* parent);
    const char* GetWindowClassName() const override { return "CGMReceptionWindow"; }
    int Close(int withSound) override;
    void OnCreate() override;

    int GetKind() const { return m_nKind; }
    const CString& GetText() const { return m_strText; }
    CRyTextBox& GetTextBox() { return m_textBox; }

private:
    int m_nKind;
    CString m_strText;
    CRyTextBox m_textBox;
};

// The four windows on the factory, with what they reach.
void RegisterGmWindows(CCommandWindowFactory& factory, SGmWindowServices services);
