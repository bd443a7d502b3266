// The character selection (scene 10), on the game connection the login to
// the world left open: the account's characters are asked for and shown in
// the select dialog; the player enters the game with one (the field scene
// of the character's field follows once the server's field entry has
// darkened the screen), deletes one, asks to make a new one or goes back to
// the start menu. Each request waits with the scene's wait timer; its
// failures show their messages.
#pragma once

#include "startup/charamake.h"
#include "startup/charaselectdialog.h"
#include "startup/newcharadialog.h"
#include "startup/preparescene.h"

class CCharaSelectScene : public CPrepareScene {
    DECLARE_DYNCREATE(CCharaSelectScene)
public:
    enum {
        STATE_BEGIN = 0,
        STATE_LIST_REQUEST = 4,
        STATE_LIST_ANSWER = 5,
        STATE_SHOW_LIST = 6,
        STATE_MAKING_REQUEST = 7,
        STATE_MAKING_ANSWER = 8,
        STATE_NEW_CHARACTER = 9,
        STATE_NAME_PAGE = 10,
        STATE_SELECT_DIALOG = 11,
        STATE_NEW_DIALOG = 12,
        STATE_CREATE_REQUEST = 13,
        STATE_CREATE_ANSWER = 14,
        STATE_NEW_LOGIN_DIALOG = 15,
        STATE_DELETE_REQUEST = 16,
        STATE_DELETE_ANSWER = 17,
        STATE_ENTER_REQUEST = 18,
        STATE_ENTER_ANSWER = 19,
        STATE_WAIT_DARK = 20,
        STATE_ENTER_FIELD = 21,
        STATE_WAITING = 24,
    };

    CCharaSelectScene();
    ~CCharaSelectScene() override;
    void Start(int parameter) override;
    int Update(float elapsed) override;
    void End() override;
    int Destroy() override;

    CCharaSelectDialog& GetSelectDialog() { return m_selectDialog; }
    CCharaMakeParam& GetMakeParam() { return m_makeParam; }
    CNewCharaDialog& GetNewDialog() { return m_newDialog; }
    CNewCharaLoginDialog& GetNewLoginDialog() { return m_newLogin; }
    DWORD GetSelectedId() const { return m_dwSelectedId; }
    // The message of the last failure shown (0: none yet).
    int GetLastFailure() const { return m_nLastFailure; }

private:
    // The reactions of the message boxes.
    static void ReloadList(void* user);
    static void ShowList(void* user);
    static void ReopenNamePage(void* user);
    static void Leave(void* user);
    void Confirm(int message, const WCHAR* text, CMessageSceneWindow::Callback reaction);
    BOOL AnswerTimedOut(BOOL waiting, int state, int question);

    BOOL OpenSelectDialog();
    // The new-character dialog over the param, at the page given.
    BOOL OpenNewDialog(int page);
    void CloseNewDialog();
    void NewDialogStep();
    void NewLoginDialogStep();
    void CloseSelectDialog();
    void SelectDialogStep();
    BOOL ListRequestStep();
    BOOL ListAnswerStep();
    BOOL MakingRequestStep();
    BOOL MakingAnswerStep();
    BOOL CreateRequestStep();
    BOOL CreateAnswerStep();
    BOOL DeleteRequestStep();
    void DeleteAnswerStep();
    BOOL EnterRequestStep();
    BOOL EnterAnswerStep();

    DWORD m_dwSelectedId = 0;
    CCharaMakeParam m_makeParam;
    CCharaSelectDialog m_selectDialog;
    CNewCharaDialog m_newDialog;
    CNewCharaLoginDialog m_newLogin;
    int m_nLastFailure = 0;
};
