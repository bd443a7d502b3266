// The authentication (scene 6): the player types the account id and the
// password on the on-screen keyboard that opens from the dialog's two
// fields (never from the physical keyboard). On OK the two strings go to
// the login profile, from there to the application as the login strings of
// the following scenes, and the password leaves the profile again; the
// road goes on to the account selection (scene 7). Cancel, or yes to the
// quit question, returns to the start menu (scene 4).
#pragma once

#include <string>

#include "startup/preparescene.h"
#include "ui/messagebox.h"
#include "ui/softkeyboard.h"

class CTextureCacheButton;

class CAuthDialog : public CRyBaseWindow {
    DECLARE_DYNAMIC(CAuthDialog)
public:
    enum { ID_DIALOG = 10009, ID_ACCOUNT = 15000, ID_PASSWORD = 15001 };
    enum { ID_KEYBOARD_ACCOUNT = 10060, ID_KEYBOARD_PASSWORD = 10061, ID_OK = 12000, ID_CANCEL = 12001 };
    enum { RESULT_OK = 0, RESULT_CANCEL = 1, RESULT_NONE = 2 };
    enum { HEIGHT = 178 };

    ~CAuthDialog() override;
    using CRyBaseWindow::Create;
    BOOL Create();
    void OnCreate() override;
    void OnDestroy() override;
    int Close(int byUser) override;
    void OnCommand(int id, int code, int value) override;

    int GetWidth() const { return m_nWidth; }
    int GetResult() const { return m_nResult; }
    void SetResult(int result) { m_nResult = result; }
    CRySoftwareKeyboardInput& GetAccountField() { return m_account; }
    CRySoftwareKeyboardInput& GetPasswordField() { return m_password; }
    CRySoftwareKeyboardDlg& GetKeyboard() { return m_keyboard; }
    CYesNoWindow& GetQuitBox() { return m_quitBox; }
    CTextureCacheButton* GetOkButton() const { return m_pOk; }

private:
    void OpenKeyboard(int id, BOOL masked, const std::u16string& text);
    void CloseKeyboard();
    // The keyboard's text into a field, the keyboard closed, OK enabled when
    // both fields hold text.
    void TakeKeyboardText(CRySoftwareKeyboardInput& field);
    void UpdateOk();
    void Submit();

    int m_nWidth = 0;
    int m_nResult = RESULT_NONE;
    CRySoftwareKeyboardInput m_account;
    CRySoftwareKeyboardInput m_password;
    CRySoftwareKeyboardDlg m_keyboard;
    CYesNoWindow m_quitBox;
    CTextureCacheButton* m_pOk = nullptr;
};

class CAuthScene : public CPrepareScene {
    DECLARE_DYNCREATE(CAuthScene)
public:
    enum { STATE_CREATE = 4, STATE_WAIT = 5, STATE_DONE = 6 };

    ~CAuthScene() override;
    void Start(int parameter) override;
    int Update(float elapsed) override;
    void End() override;
    int Destroy() override;

    CAuthDialog& GetDialog() { return m_dialog; }

private:
    void Accept();

    CAuthDialog m_dialog;
};
