// The account selection (scene 7): the player is signed in at the
// operator's web service with the login strings, the notices the service
// sends are shown one after another (and acknowledged once), and one of the
// game accounts it lists is chosen. An account whose period ends today or
// tomorrow without a balance asks first; an answer without accounts offers
// to sign in again. The chosen account goes to the application and the road
// goes on to the world selection (scene 8); wrong login strings go back to
// the authentication (scene 6), every other failure to the start menu
// (scene 4).
#pragma once

#include <string>
#include <vector>

#include "data/accountinfo.h"
#include "startup/preparescene.h"
#include "ui/messagebox.h"
#include "ui/rylistbox.h"
#include "ui/rytextbox.h"

class CTextureCacheButton;

// One row of the account list.
struct CAccountElement {
    RECT rect = {0, 0, 0, 0};
    D3DCOLOR colour = 0xFFFFFFFF;
    std::u16string text;
    DWORD spare = 0;
    CAccountInfo info;
};

class CAccountDialog : public CRyBaseWindow {
    DECLARE_DYNAMIC(CAccountDialog)
public:
    enum { ID_DIALOG = 10010, ID_LIST = 14000, ID_OK = 12000, ID_CANCEL = 12001, ID_WEB = 12002, ID_RELOAD = 12003 };
    enum { RESULT_OK = 0, RESULT_CANCEL = 1, RESULT_WEB = 2, RESULT_RELOAD = 3, RESULT_NONE = 4 };
    enum { HEIGHT = 260 };
    static constexpr D3DCOLOR kWhite = 0xFFFFFFFF, kEnding = 0xFFF2F279, kExpired = 0xFFFF8080, kLocked = 0xFFA6A6A6;

    ~CAccountDialog() override;
    using CRyBaseWindow::Create;
    BOOL Create();
    void OnCreate() override;
    void OnDestroy() override;
    int Close(int byUser) override;
    void OnCommand(int id, int code, int value) override;

    // What OK accepts.
    static BOOL IsSelectable(const CAccountInfo& account);
    // The row of a record: its text and colour (the rectangle unmeasured).
    static CAccountElement BuildElement(const CAccountInfo& account);
    // The rows again from the application's account list, the remembered
    // account selected (else the first row), then the layout.
    void Fill();

    int GetResult() const { return m_nResult; }
    void SetResult(int result) { m_nResult = result; }
    const std::vector<CAccountElement>& GetElements() const { return m_elements; }
    CRyListBox& GetList() { return m_list; }
    CYesNoWindow& GetQuitBox() { return m_quitBox; }
    CTextureCacheButton* GetOkButton() const { return m_pOk; }

private:
    void Layout();
    void UpdateSelection();
    void Accept();
    const CAccountElement* SelectedElement() const;

    CRyListBox m_list;
    std::vector<CAccountElement> m_elements;
    CYesNoWindow m_quitBox;
    int m_nResult = RESULT_NONE;
    CTextureCacheButton* m_pOk = nullptr;
    CTextureCacheButton* m_pCancel = nullptr;
    CTextureCacheButton* m_pWeb = nullptr;
    CTextureCacheButton* m_pReload = nullptr;
};

// The small dialogs of the account selection's special cases: a text and a
// row of buttons, answered through the result word.
class CAccountStateDialog : public CRyBaseWindow {
    DECLARE_DYNAMIC(CAccountStateDialog)
public:
    enum { ID_FIRST = 12000 };

    ~CAccountStateDialog() override;
    using CRyBaseWindow::Create;
    // Sized to the text and the buttons, centred on the desktop.
    BOOL Create(int windowId, DWORD message, const DWORD* faces, int count, BOOL quitOnFirst);
    void OnCreate() override;
    int Close(int byUser) override;
    void OnCommand(int id, int code, int value) override;

    int GetResult() const { return m_nResult; }
    void SetResult(int result) { m_nResult = result; }
    int GetIdleResult() const { return m_nButtons; }
    DWORD GetMessage() const { return m_dwMessage; }
    CYesNoWindow& GetQuitBox() { return m_quitBox; }

private:
    DWORD m_dwMessage = 0;
    DWORD m_faces[3] = {0, 0, 0};
    int m_nButtons = 0;
    BOOL m_bQuitOnFirst = FALSE;
    int m_nResult = 0;
    CYesNoWindow m_quitBox;
};

class CAccountNoneDialog : public CAccountStateDialog {
    DECLARE_DYNAMIC(CAccountNoneDialog)
public:
    enum { ID_DIALOG = 10012, RESULT_QUIT = 0, RESULT_RELOAD = 1, RESULT_WEB = 2, RESULT_NONE = 3 };
    using CAccountStateDialog::Create;
    BOOL Create();
};

class CAccountLimitDialog : public CAccountStateDialog {
    DECLARE_DYNAMIC(CAccountLimitDialog)
public:
    enum { ID_DIALOG = 10011, RESULT_ENTER = 0, RESULT_WEB = 1, RESULT_NONE = 2 };
    using CAccountStateDialog::Create;
    BOOL Create(const CAccountInfo& account);
    // The limit texts' second kind: flag 0x20000000 set and 0x40000000 clear.
    static BOOL IsSecondKind(const CAccountInfo& account);
};

class CAccountStopDialog : public CAccountStateDialog {
    DECLARE_DYNAMIC(CAccountStopDialog)
public:
    enum { ID_DIALOG = 10013 };
    using CAccountStateDialog::Create;
    BOOL Create();
};

class CAccountOverDialog : public CAccountStateDialog {
    DECLARE_DYNAMIC(CAccountOverDialog)
public:
    enum { ID_DIALOG = 10014 };
    using CAccountStateDialog::Create;
    BOOL Create(const CAccountInfo& account);
};

// One notice of the web service with its OK button; closing it calls back.
class CAccountWarningMessageDlg : public CRyBaseWindow {
    DECLARE_DYNAMIC(CAccountWarningMessageDlg)
public:
    using Callback = void (*)(void* user);
    enum { ID_DIALOG = 10004, ID_TEXT = 17011, ID_OK = 12000, WIDTH = 440, HEIGHT = 480 };

    ~CAccountWarningMessageDlg() override;
    using CRyBaseWindow::Create;
    // FALSE without a callback.
    BOOL Create(const WCHAR* text, Callback callback, void* user);
    void OnCreate() override;
    void BuildFrame() override;
    int Close(int byUser) override;
    void OnCommand(int id, int code, int value) override;
    const std::u16string& GetText() const { return m_text; }

private:
    std::u16string m_text;
    CTextureCacheButton* m_pOk = nullptr;
    CRyTextBox m_textBox;
    Callback m_pCallback = nullptr;
    void* m_pUser = nullptr;
};

class CAccountSelectScene : public CPrepareScene {
    DECLARE_DYNCREATE(CAccountSelectScene)
public:
    enum {
        STATE_SIGN_IN = 4,
        STATE_SIGN_IN_AGAIN = 5,
        STATE_SIGN_IN_WAIT = 6,
        STATE_NOTICES_BEGIN = 7,
        STATE_NOTICES = 8,
        STATE_NOTICE_ACK = 9,
        STATE_NOTICE_ACK_WAIT = 10,
        STATE_ACCOUNTS = 11,
        STATE_DIALOG = 12,
        STATE_DIALOG_WAIT = 13,
        STATE_LIMIT = 14,
        STATE_LIMIT_WAIT = 15,
        STATE_NO_ACCOUNT = 20,
        STATE_NO_ACCOUNT_WAIT = 21,
        STATE_DONE = 22,
    };
    // The entry check's answers.
    enum { ENTRY_REFUSED = 0, ENTRY_ENTER = 1, ENTRY_ASK = 2 };

    ~CAccountSelectScene() override;
    int Create(C3DDevice* device, CGameMainFrame* frame, int parameter) override;
    void Start(int parameter) override;
    int Update(float elapsed) override;
    void End() override;
    int Destroy() override;

    static int CheckEntry(const CAccountInfo& account, BOOL balanceCheckOff);
    // The failure text of a finished sign-in's error code and detail, and
    // whether it sends the player back to the authentication.
    static std::u16string SignInFailureText(int error, int detail, BOOL* backToAuth);

    CAccountDialog& GetDialog() { return m_dialog; }
    CAccountLimitDialog& GetLimitDialog() { return m_limitDialog; }
    CAccountNoneDialog& GetNoneDialog() { return m_noneDialog; }
    CAccountWarningMessageDlg& GetNoticeDialog() { return m_noticeDialog; }
    int GetNoticesShown() const { return m_nNoticesShown; }
    BOOL IsBackToAuth() const { return m_bBackToAuth; }

private:
    void StartSignIn();
    void CheckSignIn();
    void FailSignIn(const WCHAR* text);
    void ShowNextNotice();
    void OnDialogResult();
    void OnLimitResult();
    void OnNoAccountResult();
    void Enter(const CAccountInfo& account);
    void EnterChosen();
    void DestroyDialogs();
    static void SignInFailed(void* user);
    static void StartFailed(void* user);
    static void NoticeClosed(void* user);

    BOOL m_bFirstVisit = FALSE;
    BOOL m_bBackToAuth = FALSE;
    BOOL m_bHasChosen = FALSE;
    CAccountInfo m_chosen;
    int m_nNoticesShown = 0;
    CAccountDialog m_dialog;
    CAccountLimitDialog m_limitDialog;
    CAccountNoneDialog m_noneDialog;
    CAccountStopDialog m_stopDialog;
    CAccountOverDialog m_overDialog;
    CAccountWarningMessageDlg m_noticeDialog;
};
