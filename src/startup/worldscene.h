// The world selection (scene 8): the world list is asked of the login server
// (login message 20 with the account's world-list key) and shown with each
// world's state and crowding; the chosen world's game server goes to the
// application, one more connection to the login server is opened and closed,
// and the road goes on to the login to the world (scene 9). Cancel, five
// untouched minutes in the dialog and every failure lead back to the start
// menu (scene 4).
#pragma once

#include <vector>

#include "net/tern/loginphase.h"
#include "startup/preparescene.h"
#include "ui/messagebox.h"
#include "ui/selectlist.h"

class CTextureCacheButton;

// One world's row: state icon, name, locked mark and crowding.
class CListGmsvWorldItem : public CSelectListItem {
public:
    static constexpr D3DCOLOR kWhite = 0xFFFFFFFF, kGrey = 0xFFA6A6A6, kLockedMark = 0xFFFF8080;
    enum : DWORD { ICON_OPEN = 205, ICON_CLOSED = 206 };
    enum { STILL_CACHE = 2 };
    enum : DWORD { STILL_GROUP = 99 };

    // The world and the dialog's show-locked flag, both owned by the
    // dialog and living longer than the row.
    CListGmsvWorldItem(const CWorldInfo& world, const BOOL& showLocked);
    void BuildParts(const RECT& rect, CRyDrawLink* list) override;
    const CWorldInfo& GetWorld() const { return m_world; }

    // The crowding text and its colour for a world.
    static std::u16string CrowdingText(const CWorldInfo& world, BOOL showLocked, BOOL realUsers, D3DCOLOR* colour);

private:
    const CWorldInfo& m_world;
    const BOOL& m_bShowLocked;
};

class CListGmsvWorld : public CListBaseChild {
    DECLARE_DYNAMIC(CListGmsvWorld)
public:
    enum { ROW_HEIGHT = 48 };
    CListGmsvWorld() : CListBaseChild(ROW_HEIGHT) {}
    ~CListGmsvWorld() override { EndFromDestructor(); }
};

class CWorldSelectDialog : public CRyBaseWindow {
    DECLARE_DYNAMIC(CWorldSelectDialog)
public:
    enum { ID_DIALOG = 10006, ID_LIST = 14000, ID_OK = 12000, ID_CANCEL = 12001, WIDTH = 308, HEIGHT = 384 };
    enum { RESULT_OK = 0, RESULT_CANCEL = 1, RESULT_NONE = 2 };
    enum : DWORD { IDLE_LIMIT_MS = 300000 };

    ~CWorldSelectDialog() override;
    using CRyBaseWindow::Create;
    BOOL Create(BOOL showLocked);
    void OnCreate() override;
    void OnDestroy() override;
    void OnTimer(DWORD ms) override;
    int Close(int byUser) override;
    void OnCommand(int id, int code, int value) override;

    // A world the player may choose.
    static BOOL IsSelectable(const CWorldInfo& world, BOOL showLocked);
    // The valid entries of a list, largest order first.
    static std::vector<CWorldInfo> SortedWorlds(const CWorldInfoArray& worlds);

    int GetResult() const { return m_nResult; }
    void SetResult(int result) { m_nResult = result; }
    BOOL IsShowLocked() const { return m_bShowLocked; }
    const std::vector<CWorldInfo>& GetWorlds() const { return m_worlds; }
    CListGmsvWorld& GetList() { return m_list; }
    CYesNoWindow& GetQuitBox() { return m_quitBox; }
    CTextureCacheButton* GetOkButton() const { return m_pOk; }
    BOOL IsIdleTimerRunning() const { return m_bTimerRunning; }

private:
    const CWorldInfo* SelectedWorld() const;
    void UpdateSelection();
    void Accept();
    void RestartTimer();

    int m_nResult = RESULT_NONE;
    BOOL m_bShowLocked = FALSE;
    std::vector<CWorldInfo> m_worlds;
    CListGmsvWorld m_list;
    CYesNoWindow m_quitBox;
    BOOL m_bTimerRunning = FALSE;
    DWORD m_dwTimerStart = 0;
    CTextureCacheButton* m_pOk = nullptr;
};

class CWorldSelectScene : public CPrepareScene {
    DECLARE_DYNCREATE(CWorldSelectScene)
public:
    enum {
        STATE_CONNECT = 6,
        STATE_REQUEST = 7,
        STATE_LIST_WAIT = 8,
        STATE_LIST_CLOSE = 9,
        STATE_DIALOG = 10,
        STATE_DIALOG_WAIT = 11,
        STATE_PROBE_CLOSE = 12,
        STATE_PROBE_CLOSE_WAIT = 13,
        STATE_PROBE_CONNECT = 14,
        STATE_PROBE_WAIT = 15,
        STATE_IDLE_WAIT = 16,
    };

    ~CWorldSelectScene() override;
    int Create(C3DDevice* device, CGameMainFrame* frame, int parameter) override;
    void Start(int parameter) override;
    int Update(float elapsed) override;
    void End() override;
    int Destroy() override;

    CWorldSelectDialog& GetDialog() { return m_dialog; }
    // Whether the account may see locked worlds: its id code begins with S
    // and the profile enables them.
    static BOOL IsShowLockedFor(DWORD accountNumber, BOOL lockedWorldsEnabled);

protected:
    void OnConnectionClosed() override { m_nState = STATE_CONNECT; }

private:
    BOOL ConnectStep();
    BOOL ConnectionWait(int resumeState);
    BOOL RequestStep();
    BOOL ListWaitStep();
    BOOL DialogStep();
    void CloseDialog();
    void Fail(const WCHAR* text);
    static void ExitToStart(void* user);

    CWorldSelectDialog m_dialog;
};
