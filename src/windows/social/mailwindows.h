// The mail window: four tabs over the received, sent, saved received and
// saved sent boxes of the mail store, a list of the current box's newest
// messages, the selected body beside it, and the delete and keep marks
// carried out after a question. The address book tells it when the friend
// and company member lists are in, which the mail store names sent mail
// with.
#pragma once

#include <array>

#include "game/commands/commandwindowfactory.h"
#include "game/model/mailstore.h"
#include "game/model/mirroredlists.h"
#include "ui/commandwindow.h"
#include "ui/messagebox.h"
#include "ui/rylistbox.h"
#include "ui/rytextbox.h"
#include "ui/selectlist.h"

class CGameCore;

// What the mail windows work with, owned by the application.
struct SMailWindowServices {
    CMailManager* mail = nullptr;
    SMirroredLists* lists = nullptr;
    const CGameCore* core = nullptr;
};

// Watches the friend list and the company member list: ready once both are
// loaded and both have signalled since the last report.
class CMailAddressBook {
public:
    explicit CMailAddressBook(const SMailWindowServices& services) : m_services(services) {}
    CMailAddressBook(const CMailAddressBook&) = delete;
    CMailAddressBook& operator=(const CMailAddressBook&) = delete;
    ~CMailAddressBook() { Detach(); }

    void Attach();
    void Detach();
    BOOL IsReady(DWORD elapsed);

private:
    SMailWindowServices m_services;
    CFriendSignal m_friends;
    CCompanyMemberSignal m_members;
};

// One message of a list: mark or status icon, date, addressee, subject;
// the row's user data is the message's local id.
class CMailListItem : public CSelectListItem {
public:
    explicit CMailListItem(const CMailMessage& message);
    void BuildParts(const RECT& rect, CRyDrawLink* list) override;
    void OnHover() override;
    LONG GetLocalId() const { return LONG(GetUserData()); }
    // The icon and its tip: by mark, else by status; 0 when none.
    static DWORD IconOf(const CMailMessage& message);
    static DWORD TipOf(const CMailMessage& message);
    // "%4d/%02d/%02d" of the local date, "----/--/--" without a time.
    static CString DateOf(LONG time);

private:
    DWORD m_dwIcon;
    DWORD m_dwTip;
    CString m_strDate;
    CString m_strAddressee;
    CString m_strSubject;
};

// A list of messages; the Delete key toggles the delete mark of the row
// under the keyboard cursor.
class CMailListCtrl : public CListBaseChild {
public:
    enum { CODE_DELETE_KEY = 104 };
    CMailListCtrl() : CListBaseChild(16) {}
    ~CMailListCtrl() override { EndFromDestructor(); }
    int OnKeyDown(UINT key, UINT repeat, UINT flags) override;
};

// The address picker over the edit window: the friends, then the company
// members (drawn light blue), several rows may be chosen. OK takes the
// chosen names and closes; the window posts (30108, 0, 0) to the edit
// window, which reads the names and destroys it.
class CMailAddressWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CMailAddressWindow)
public:
    enum { WINDOW_ID = 30108, ID_LIST = 10060, ID_OK = 12000, ID_CLOSE = 12001, MSG_CHOOSE = 810 };
    int GetCloseCommandId() const override { return ID_CLOSE; }
    static constexpr D3DCOLOR kMemberColour = 0xFF80FFFF;
    explicit CMailAddressWindow(const SMailWindowServices& services) : m_services(services) {}
    ~CMailAddressWindow() override;
    using CCommandBaseWindow::Create;
    // Beside the edit window: 214 pixels right of its left edge, at its top.
    BOOL CreateBeside(CDxWindow* edit);
    const char* GetWindowClassName() const override { return "CMailAddressWindow"; }
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    int Close(int withSound) override;
    const CMailAddressList& GetChosen() const { return m_chosen; }
    CRyListBox& GetList() { return m_list; }

private:
    void Fill();
    void UpdateOkButton();

    SMailWindowServices m_services;
    CMailAddressList m_chosen;
    CRyListBox m_list;
};

// One message: editable (new mail, a reply, an unsent message) or read-only.
// Its owner assigns the message, sets the read-only flag, creates it over
// itself and destroys it when it posts (30107, 0, 0).
class CMailEditWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CMailEditWindow)
public:
    enum {
        WINDOW_ID = 30107,
        ID_LIST = 10060,
        ID_ADDRESS = 12000,
        ID_ADDRESS_WINDOW = CMailAddressWindow::WINDOW_ID,
        ID_REMOVE = 12001,
        ID_SEND = 12002,
        ID_CLOSE = 12003,
        ID_SUBJECT = 15000,
        ID_BODY = 15001,
        MAX_ADDRESSEES = 178,
        MSG_SENT = 4852,
        MSG_LISTED_WORD = 3233,
        MSG_NO_ADDRESSEE = 3231,
    };
    int GetCloseCommandId() const override { return ID_CLOSE; }
    explicit CMailEditWindow(const SMailWindowServices& services);
    ~CMailEditWindow() override;
    using CCommandBaseWindow::Create;
    // Centred over the owner, which is disabled while it is shown.
    BOOL CreateOver(CDxWindow* owner);
    const char* GetWindowClassName() const override { return "CMailEditWindow"; }
    void SetMessage(const CMailMessage& message) { m_message = message; }
    CMailMessage& GetMessage() { return m_message; }
    void SetReadOnly(BOOL readOnly) { m_bReadOnly = readOnly ? 1 : 0; }
    BOOL IsReadOnly() const { return m_bReadOnly; }
    BOOL IsLaidOut() const { return m_bLaidOut; }
    CRyFrameEdit& GetSubjectEdit() { return m_subject; }
    CRyFrameEdit& GetBodyEdit() { return m_body; }
    CRyListBox& GetNames() { return m_names; }
    CMailAddressWindow& GetAddressWindow() { return m_address; }

    void OnCreate() override;
    void OnDestroy() override;
    void OnTimer(DWORD ms) override;
    void OnCommand(int id, int code, int value) override;
    int Close(int withSound) override;

    // Appends the chosen names the message does not hold yet.
    void AddNames(const CMailAddressList& chosen);
    // Checks and sends the message: TRUE when it went to the mail store;
    // otherwise an unsent copy goes into the sent box and the error shows.
    BOOL Send();
    BOOL CanSend() const;

private:
    void BuildLayout();
    void FillNames();
    void RemoveSelectedNames();
    void UpdateButtons();
    void TakeEdits();
    void OpenAddressWindow();
    void TakeAddressWindow();

    SMailWindowServices m_services;
    CMailAddressBook m_book;
    CMailMessage m_message;
    CMailAddressWindow m_address{m_services};
    CRyListBox m_names;
    CRyFrameEdit m_subject{CMailMessage::SUBJECT_CHARS};
    CRyFrameEdit m_body{CMailMessage::BODY_CHARS};
    BOOL m_bReadOnly = 0;
    BOOL m_bLaidOut = FALSE;
};

// A mail to the player's whole company; posts (30109, 0, 0) to its owner
// when it closes.
class CMailCompanyWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CMailCompanyWindow)
public:
    enum { WINDOW_ID = 30109, ID_SEND = 12000, ID_CLOSE = 12001, ID_SUBJECT = 15000, ID_BODY = 15001 };
    int GetCloseCommandId() const override { return ID_CLOSE; }
    explicit CMailCompanyWindow(const SMailWindowServices& services) : m_services(services) {}
    ~CMailCompanyWindow() override;
    using CCommandBaseWindow::Create;
    BOOL CreateOver(CDxWindow* owner);
    const char* GetWindowClassName() const override { return "CMailCompanyWindow"; }
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    int Close(int withSound) override;
    CRyFrameEdit& GetSubjectEdit() { return m_subject; }
    CRyFrameEdit& GetBodyEdit() { return m_body; }
    // Sends the edits' subject and body to the company; the store's result.
    int Send();

private:
    void UpdateButtons();

    SMailWindowServices m_services;
    CMailMessage m_message;
    CRyFrameEdit m_subject{CMailMessage::SUBJECT_CHARS};
    CRyFrameEdit m_body{CMailMessage::BODY_CHARS};
};

class CMailWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CMailWindow)
public:
    enum {
        WINDOW_ID = 30106,
        ID_LIST = 10060,
        ID_QUESTION = 10036,
        ID_TAB_FIRST = 12000,
        ID_NEW = 12004,
        ID_REPLY = 12005,
        ID_KEEP = 12006,
        ID_DELETE = 12007,
        ID_EXECUTE = 12008,
        ID_CLOSE = 12009,
        ID_BODY = 17011,
        ID_EDIT_WINDOW = 30107,
        TABS = 4,
        SHOWN_MESSAGES = 100,
    };
    int GetCloseCommandId() const override { return ID_CLOSE; }
    // The id of the blue line under the tabs in the client draw list.
    enum : DWORD { PRIM_BLUE_LINE = 0x40000001 };
    explicit CMailWindow(const SMailWindowServices& services);
    ~CMailWindow() override;
    using CCommandBaseWindow::Create;
    BOOL Create(CDxWindow* parent);
    const char* GetWindowClassName() const override { return "CMailWindow"; }
    BOOL OnWindowAnswer(const SCommandWindowAnswer& answer) override;
    int OnRequestAnswer(int result, int serial) override;

    void OnCreate() override;
    void OnDestroy() override;
    void OnTimer(DWORD ms) override;
    void OnSize(int moved, int resized) override;
    void OnEnable(int enabled) override;
    void OnCommand(int id, int code, int value) override;
    int Close(int withSound) override;
    // After a mail reply: every list keeps its selected message.
    void Refresh();

    int GetCurrentTab() const;
    CMailListCtrl& GetList(int tab) { return m_lists[std::size_t(tab)]; }
    // The message of the current list's selected row; null with none.
    CMailMessage* GetSelectedMessage();
    BOOL IsClosing() const { return m_bClosing; }
    BOOL IsLaidOut() const { return m_bLaidOut; }
    CYesNoWindow& GetQuestion() { return m_question; }
    CMailEditWindow& GetEditWindow() { return m_edit; }
    // The owner's side of the edit window: the message, its mode, created
    // over this window, which waits disabled until it closes.
    void OpenEdit(const CMailMessage& message, BOOL readOnly);
    // The reply's subject: kept when it starts "Re:", else "Re:" put in
    // front; past 12 characters its first 9 and "...".
    static CString ReplySubject(const CString& subject);
    // The question for the marks of the four boxes: 0 none, else 3211 (keep
    // marks only), 3212 (keep among others) or 3210.
    int MarkQuestion();

private:
    void BuildLayout();
    void ApplyTab();
    void ShowCount();
    void FillList();
    void UpdateButtons();
    void ShowBody();
    void SelectTab(int tab);
    void OnSelectionChanged();
    void ToggleMark(int mark);
    void Confirm();
    void CarryOutMarks();
    void ClearAllMarks();
    void DrawBlueLine(D3DCOLOR colour);
    void EnableControl(int id, BOOL on);
    BOOL AnyMarks();
    BOOL AnyPending();
    void CloseEdit();

    SMailWindowServices m_services;
    CMailAddressBook m_book;
    std::array<CMailListCtrl, TABS> m_lists;
    CRyTextBox m_body;
    CYesNoWindow m_question;
    CMailEditWindow m_edit;
    int m_nTab = 0;
    BOOL m_bClosing = FALSE;
    BOOL m_bLaidOut = FALSE;
};

// The mail windows on the factory.
void RegisterMailWindows(CCommandWindowFactory& factory, const SMailWindowServices& services);
