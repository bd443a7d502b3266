// The company's office: founding a company, changing its recruiting flag
// and description, accepting or refusing applicants, and the care desk of
// the own company with its notice editor. The care desk's buttons send
// command requests whose answers open the officers' windows in its place;
// those windows run the company command again when they close.
#pragma once

#include "game/model/charainfo.h"
#include "windows/social/companywindows.h"

// Declares the command windows for founding and editing a company, for its applicants and for its
// care desk. Each gets its work through overridden hooks: OnCreate builds the controls, OnCommand
// takes the ids and codes of buttons and child boxes, and the windows that need ticks or server
// answers also override OnTimer and OnWindowAnswer. Child boxes and edits are members, so they
// live as long as their window even while not on screen. The care desk works from its own
// SCompanyCare record and keeps the notice editor as a child.
class CCompanyCreateWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CCompanyCreateWindow)
public:
    enum { WINDOW_ID = 30067, ID_OK = 12000, ID_CANCEL = 12001, ID_NAME = 15000, ID_TEXT = 15001 };
    // Cancel is 12001 here because 12000 is OK. The applicant window and the care desk have no
    // such pair and return their close button, 12000, instead.
    int GetCloseCommandId() const override { return ID_CANCEL; }
    enum { ID_QUESTION = 10036, ID_ERROR = 10060 };
    static constexpr D3DCOLOR kShort = 0xFFFF8080;

    CCompanyCreateWindow(const SCompanyWindowServices& services, LONGLONG cost);
    ~CCompanyCreateWindow() override;
    using CCommandBaseWindow::Create;
    // The using declaration above keeps the base class's Create overloads callable. Without it
    // this one-argument Create would hide them all by name.
    BOOL Create(CDxWindow* parent);
    const char* GetWindowClassName() const override { return "CCompanyCreateWindow"; }
    int Close(int withSound) override;
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    void OnTimer(DWORD ms) override;
    CRyFrameEdit& GetNameEdit() { return m_name; }
    CRyFrameEdit& GetTextEdit() { return m_text; }
    CYesNoWindow& GetQuestion() { return m_question; }
    CConfirmWindow& GetCheckError() { return m_error; }

    // The founding checks: 0 valid, else the message (4225 name too long or
    // wide, 862 listed word or name, 861 description too long).
    static DWORD CheckFounding(const CString& name, const CString& description);

private:
    void UpdateOK();
    void Refuse(DWORD text);

    SCompanyWindowServices m_services;
    // Kept in 64 bits like the constructor's parameter, so a cost above 2147483647 is not cut.
    LONGLONG m_llCost;
    CRyFrameEdit m_name{128};
    CRyFrameEdit m_text{40};
    CYesNoWindow m_question;
    CConfirmWindow m_error;
};

class CCompanyChangeWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CCompanyChangeWindow)
public:
    enum { WINDOW_ID = 30068, ID_OK = 12000, ID_CANCEL = 12001, ID_OPEN = 12002, ID_TEXT = 15000, ID_ERROR = 10060 };
    int GetCloseCommandId() const override { return ID_CANCEL; }

    CCompanyChangeWindow(const SCompanyWindowServices& services, const CCompanyDetailData& data);
    ~CCompanyChangeWindow() override;
    using CCommandBaseWindow::Create;
    BOOL Create(CDxWindow* parent);
    const char* GetWindowClassName() const override { return "CCompanyChangeWindow"; }
    int Close(int withSound) override;
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    void OnTimer(DWORD ms) override;
    BOOL OnWindowAnswer(const SCommandWindowAnswer& answer) override;
    CRyFrameEdit& GetTextEdit() { return m_text; }
    BOOL IsChecked();

private:
    void UpdateOK();
    void Send();

    SCompanyWindowServices m_services;
    LONG m_nOpenFlag = 0;
    LONG m_nCountA = 0;
    LONG m_nCountB = 0;
    CString m_strName;
    CString m_strDescription;
    BOOL m_bCheckedAtStart = FALSE;
    CRyFrameEdit m_text{40};
    CConfirmWindow m_error;
};

class CCompanyApplyWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CCompanyApplyWindow)
public:
    enum { WINDOW_ID = 30074, ID_CLOSE = 12000, ID_TELL = 12001, ID_ACCEPT = 12002, ID_REFUSE = 12003 };
    int GetCloseCommandId() const override { return ID_CLOSE; }
    // Child ids only have to differ within one window: 10060 is the list here, the error box in
    // the founding window and the notice editor's own window id under the care desk.
    enum { ID_LIST = 10060 };

    explicit CCompanyApplyWindow(const SCompanyWindowServices& services);
    ~CCompanyApplyWindow() override;
    using CCommandBaseWindow::Create;
    BOOL Create(CDxWindow* parent);
    const char* GetWindowClassName() const override { return "CCompanyApplyWindow"; }
    int Close(int withSound) override;
    void OnCreate() override;
    void OnDestroy() override;
    void OnCommand(int id, int code, int value) override;
    void OnTimer(DWORD ms) override;
    BOOL OnWindowAnswer(const SCommandWindowAnswer& answer) override;
    CListCompanyApply& GetList() { return m_list; }

private:
    // The applicant data is borrowed from the shared lists and not owned by the window. The result
    // is null when the services carry no lists, so it has to be tested before use.
    CCompanyApplyData* Applicants() const { return m_services.lists ? &m_services.lists->applicants : nullptr; }
    const CCompanyApplyElement* Selected() const;
    void Redraw();
    void UpdateButtons();
    void SendPermit(BYTE flag);

    SCompanyWindowServices m_services;
    // The selection is held twice, as an element id with 0 for none and as a row index with -1 for
    // none. Both start at none.
    DWORD m_dwSelected = 0;
    int m_nSelected = -1;
    CListCompanyApply m_list;
    CCompanyApplySignal m_signal;
};

class CCompanyNoticeWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CCompanyNoticeWindow)
public:
    enum { WINDOW_ID = 10060, ID_OK = 12000, ID_CANCEL = 12001, ID_EDIT = 15000, ID_ERROR = 10048 };
    int GetCloseCommandId() const override { return ID_CANCEL; }

    // Takes no services, unlike its siblings, and so has no socket to send with. The care desk's
    // SendNotice takes the text and does the sending.
    CCompanyNoticeWindow() = default;
    ~CCompanyNoticeWindow() override;
    // The text comes in with each opening and not through the constructor, because the care desk
    // holds one editor object for all its openings.
    BOOL CreateAt(const CString& notice, CDxWindow* parent);
    const char* GetWindowClassName() const override { return "CCompanyNoticeWindow"; }
    int Close(int withSound) override;
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    // Returns a copy, so the caller's string stays valid after the edit control has been
    // destroyed.
    CString GetText() const { return CString(m_edit.GetText().c_str()); }
    CRyFrameEdit& GetEdit() { return m_edit; }
    // The editor's own error box (its OK gives the editor back).
    CConfirmWindow& GetRefusalBox() { return m_error; }
    // A notice that did not go out: the text stays, the failure shows in
    // the error box.
    void RefuseSend();

private:
    void UpdateOK();
    void Validate();

    CRyFrameEdit m_edit{40};
    CConfirmWindow m_error;
    CString m_initial;
};

// The care desk's record, as the command data reply gives it.
struct SCompanyCare {
    LONG homeField = 0;
    LONG ownRank = 0;
    LONG memberLimit = 0;
    LONG memberCount = 0;
    LONG applicationCount = 0;
    LONG displayValue = 0;
    LONG tipValue1 = 0;
    LONG tipValue2 = 0;
    CString companyName, description, notice, leader;
    // Two places match the limit in the layoff window, which lets a member be raised only while
    // fewer than two hold rank 2.
    CString subLeaders[2];
};
// The result holds numbers and strings by value, so it does not depend on how long data lives.
SCompanyCare MakeCompanyCare(const CCompanyDetailData& data);

class CCompanyCareWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CCompanyCareWindow)
public:
    enum {
        WINDOW_ID = 30073,
        ID_CLOSE = 12000,
        ID_STAFF = 12001,
        ID_APPLICANTS = 12002,
        ID_LAYOFF = 12003,
        ID_LEADER = 12004,
        ID_LEAVE = 12005,
        ID_NOTICE_COMMAND = 12006,
        ID_DESCRIPTION = 17011,
        ID_NOTICE = 17012,
        ID_QUESTION = 10036,
    };
    int GetCloseCommandId() const override { return ID_CLOSE; }
    // A separate enum with a DWORD base, because 0x80000000 is 2147483648, one more than a signed
    // int can hold.
    enum : DWORD { ID_HELP = 0x80000000u };

    CCompanyCareWindow(const SCompanyWindowServices& services, const SCompanyCare& care);
    ~CCompanyCareWindow() override;
    using CCommandBaseWindow::Create;
    BOOL Create(CDxWindow* parent);
    const char* GetWindowClassName() const override { return "CCompanyCareWindow"; }
    int Close(int withSound) override;
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    void OnTimer(DWORD ms) override;
    int OnRequestAnswer(int result, int serial) override;
    BOOL OnWindowAnswer(const SCommandWindowAnswer& answer) override;

    const SCompanyCare& GetCare() const { return m_care; }
    CCompanyNoticeWindow& GetNoticeWindow() { return m_noticeWindow; }
    CYesNoWindow& GetQuestion() { return m_question; }

private:
    void DrawData();
    void UpdateButtons();
    void SendCommand(int code);
    void AskLeave();
    void SendNotice(const CString& text);
    void OnNoticeAnswer(int result, int serial, const CString& text, BOOL openEditor);
    void OpenNoticeEditor();
    void CloseNoticeEditor();

    SCompanyWindowServices m_services;
    // The desk's own record. A later change to the record passed to the constructor does not reach
    // it.
    SCompanyCare m_care;
    CRyTextBox m_description;
    CRyTextBox m_notice;
    CYesNoWindow m_question;
    CCompanyNoticeWindow m_noticeWindow;
};
