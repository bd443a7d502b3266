// The character select dialog: the account's characters in a list panel
// with four buttons (back, enter, new, delete), a 3D preview of the selected
// character with a small information panel, and the three confirmations of
// a deletion (a question, the name typed exactly, a 15-second countdown that
// can still be cancelled). It answers the character selection scene through
// its result.
#pragma once

#include <vector>

#include "net/protocol/notify_chara.h"
#include "startup/charapreview.h"
#include "ui/messagebox.h"
#include "ui/rybasewindow.h"
#include "ui/selectlist.h"

class CRyBar;
class CTextureCacheButton;

// One character's row: nation emblem, name and nation name.
class CCharaSelectListChildItem : public CSelectListItem {
public:
    explicit CCharaSelectListChildItem(const CGameCharacterInfo& info);
    void BuildParts(const RECT& rect, CRyDrawLink* list) override;
    const CGameCharacterInfo& GetInfo() const { return m_info; }

private:
    const CGameCharacterInfo& m_info;
};

class CCharaSelectListChild : public CListBaseChild {
    DECLARE_DYNAMIC(CCharaSelectListChild)
public:
    enum { ROW_HEIGHT = 48 };
    CCharaSelectListChild() : CListBaseChild(ROW_HEIGHT) {}
    ~CCharaSelectListChild() override { EndFromDestructor(); }
    // The list's own copy of the characters, one row each.
    void Fill(const CArray<CGameCharacterInfo>& characters);
    const CGameCharacterInfo* GetSelectedCharacter() const;
    int FindRow(DWORD id) const;

private:
    std::vector<CGameCharacterInfo> m_characters;
};

// The list panel: notifies its parent (window 10060) with 0 back, 1 enter,
// 2 new, 3 delete, 4 selection changed.
class CCharaSelectChild : public CRyBaseWindow {
    DECLARE_DYNAMIC(CCharaSelectChild)
public:
    enum { ID_PANEL = 10060, ID_LIST = 14000, ID_BACK = 12000, ID_ENTER = 12001, ID_NEW = 12002, ID_DELETE = 12003 };
    enum { CODE_BACK = 0, CODE_ENTER = 1, CODE_NEW = 2, CODE_DELETE = 3, CODE_SELECTION = 4 };
    ~CCharaSelectChild() override { EndFromDestructor(); }
    void OnCreate() override;
    void OnDestroy() override;
    void BuildFrame() override;
    void OnCommand(int id, int code, int value) override;
    // The selection into the login profile and the game core; the buttons
    // enabled by the selection and the account's character limit.
    void UpdateButtons();

    CCharaSelectListChild& GetList() { return m_list; }
    CTextureCacheButton* GetButton(int id) const;

private:
    CCharaSelectListChild m_list;
    CTextureCacheButton* m_pButtons[4] = {nullptr, nullptr, nullptr, nullptr};
};

// The information panel under the preview; it never takes the mouse.
class CCharaSelectParamDialog : public CRyBaseWindow {
    DECLARE_DYNAMIC(CCharaSelectParamDialog)
public:
    enum { ID_PANEL = 10064 };
    ~CCharaSelectParamDialog() override { EndFromDestructor(); }
    int IsInputEnabled(POINT) override { return 0; }
    void BuildFrame() override {}
    // The character's lines; none clears the panel. The panel's bottom-right
    // corner goes 8 left of and 4 above the anchor.
    void ShowCharaInfo(const CGameCharacterInfo* info, POINT anchor);
    int GetLineCount() const { return m_nLines; }

private:
    int m_nLines = 0;
};

// Step 2 of a deletion: the character's name typed exactly. Notifies 10061
// with 0 equal, 1 not equal, 2 cancelled.
class CCharaDelCheckDialog : public CRyBaseWindow {
    DECLARE_DYNAMIC(CCharaDelCheckDialog)
public:
    enum { ID_BOX = 10061, ID_EDIT = 15000, ID_OK = 12000, ID_CANCEL = 12001 };
    enum { CODE_MATCH = 0, CODE_MISMATCH = 1, CODE_CANCEL = 2 };
    CCharaDelCheckDialog() : m_edit(128) {}
    ~CCharaDelCheckDialog() override { EndFromDestructor(); }
    using CRyBaseWindow::Create;
    // Centred on the screen; the answer goes to the owner.
    BOOL Create(CDxWindow* owner, const CString& name);
    void OnCreate() override;
    void BuildFrame() override;
    void OnCommand(int id, int code, int value) override;
    CRyFrameEdit& GetEdit() { return m_edit; }
    CTextureCacheButton* GetOkButton() const { return m_pOk; }

private:
    void Answer(int code);

    CDxWindow* m_pOwner = nullptr;
    CString m_strName;
    CRyFrameEdit m_edit;
    CTextureCacheButton* m_pOk = nullptr;
};

// Step 3 of a deletion: a 15-second countdown. Notifies 10062 with 0
// cancelled, 1 time is up.
class CCharaDeleteDialog : public CRyBaseWindow {
    DECLARE_DYNAMIC(CCharaDeleteDialog)
public:
    enum { ID_BOX = 10062, ID_CANCEL = 12000 };
    enum { CODE_CANCEL = 0, CODE_TIME_UP = 1 };
    enum { COUNTDOWN_MS = 15000 };
    ~CCharaDeleteDialog() override { EndFromDestructor(); }
    using CRyBaseWindow::Create;
    // Centred on the screen; the answer goes to the owner.
    BOOL Create(CDxWindow* owner, const CString& name);
    void OnCreate() override;
    void BuildFrame() override;
    void OnTimer(DWORD ms) override;
    void OnCommand(int id, int code, int value) override;
    int GetElapsed() const { return m_nElapsed; }
    const CRyBar* GetBar() const { return m_pBar; }

private:
    CDxWindow* m_pOwner = nullptr;
    CString m_strName;
    int m_nElapsed = 0;
    BOOL m_bDone = FALSE;
    CRyBar* m_pBar = nullptr;
};

class CCharaSelectDialog : public CRyBaseWindow {
    DECLARE_DYNAMIC(CCharaSelectDialog)
public:
    enum { ID_DIALOG = 10065, ID_PREVIEW = 10063 };
    enum { RESULT_BACK = 0, RESULT_ENTER = 1, RESULT_NEW = 2, RESULT_DELETE = 3, RESULT_NONE = 4 };
    // The questions the dialog asks.
    enum { QUESTION_NONE = 0, QUESTION_QUIT = 2011, QUESTION_DELETE = 2006, QUESTION_SECOND_PLACE = 28001 };

    ~CCharaSelectDialog() override;
    using CRyBaseWindow::Create;
    BOOL Create();
    void OnCreate() override;
    void OnDestroy() override;
    void BuildFrame() override {}
    int Close(int byUser) override;
    void OnCommand(int id, int code, int value) override;

    // The preview and the information panel show the character of the last
    // character id; without a match both are cleared.
    void UpdatePreview();

    int GetResult() const { return m_nResult; }
    void SetResult(int result) { m_nResult = result; }
    int GetQuestion() const { return m_nQuestion; }
    CCharaSelectChild& GetListPanel() { return m_panel; }
    CCharaMakeModelChild& GetPreview() { return m_preview; }
    CCharaSelectParamDialog& GetInfoPanel() { return m_info; }
    CYesNoSceneWindow& GetQuestionBox() { return m_question; }
    CMessageSceneWindow& GetNoticeBox() { return m_notice; }
    CCharaDelCheckDialog& GetNameCheckBox() { return m_nameCheck; }
    CCharaDeleteDialog& GetCountdownBox() { return m_countdown; }
    int GetLastNotice() const { return m_nLastNotice; }

private:
    BOOL Ask(int question, const WCHAR* text);
    void Notify(int message, const WCHAR* text);
    void CloseSubBox(CDxWindow& box);
    void OnAnswer(int answer);
    static void Answered(int answer, void* user);
    static void NoticeClosed(void* user);
    const CGameCharacterInfo* SelectedCharacter() const;

    int m_nResult = RESULT_NONE;
    int m_nQuestion = QUESTION_NONE;
    int m_nLastNotice = 0;
    CCharaMakeModelChild m_preview;
    CCharaSelectParamDialog m_info;
    CCharaSelectChild m_panel;
    CYesNoSceneWindow m_question;
    CMessageSceneWindow m_notice;
    CCharaDelCheckDialog m_nameCheck;
    CCharaDeleteDialog m_countdown;
};
