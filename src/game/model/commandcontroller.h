// The command controller: the one object through which the player deals
// with another character, a field object or the own character. It holds the
// target, the request that waits for the server's answer and its time-out,
// the active command (a facility or menu window that is open) with the
// windows opened for it, and the command lists the server sent for the
// target.
//
// The application owns it; the newest one alive is the one GetCommandController
// answers. The main scene attaches it when it starts, ticks it each frame and
// detaches it when it ends; while detached almost every operation does
// nothing and answers 0.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "game/model/commandhost.h"
#include "game/model/commandwindow.h"
#include "win32/windef.h"

class CGameCore;
class CMainScene;
class CRySocket;

// A command target: kind 0 a character, 1 a field object, 2 none (id 0).
struct SCommandTarget {
    enum { KIND_CHARACTER = 0, KIND_OBJECT = 1, KIND_NONE = 2 };
    DWORD kind = KIND_NONE;
    DWORD id = 0;

    bool IsSet() const { return kind != KIND_NONE && id != 0; }
    bool operator==(const SCommandTarget& other) const { return kind == other.kind && id == other.id; }
};

// One command button of a command list.
struct CCommandButtonInfo {
    int nCommandId = 0;
};

// A command list the server sent for a target: mode 0 main list, 1 sub list.
struct CCommandRequest {
    enum { MODE_MAIN = 0, MODE_SUB = 1 };
    std::vector<CCommandButtonInfo> buttons;
    int nMode = MODE_MAIN;
    SCommandTarget target;

    bool IsEmpty() const { return buttons.empty(); }
    void Clear()
    {
        buttons.clear();
        nMode = MODE_MAIN;
        target = SCommandTarget();
    }
};

// The list notification of the category-109 handlers: a target, and
// entries of a command id and a hidden flag.
struct SCommandListNotice {
    struct Entry {
        int nCommandId = 0;
        int nHidden = 0;
    };
    SCommandTarget target;
    std::vector<Entry> entries;
};

// The time-out of the awaited request: counter 0 stopped, else the
// milliseconds counted from 1.
class CCommandTimer {
public:
    void Start(DWORD limit)
    {
        m_dwCounter = 1;
        m_dwLimit = limit;
    }
    void Stop() { m_dwCounter = 0; }
    BOOL IsRunning() const { return m_dwCounter != 0; }
    // Adds ms while running; TRUE when the limit is now below the counter.
    BOOL Advance(DWORD ms)
    {
        if (!m_dwCounter) return FALSE;
        m_dwCounter += ms;
        return m_dwLimit < m_dwCounter;
    }
    DWORD GetCounter() const { return m_dwCounter; }
    DWORD GetLimit() const { return m_dwLimit; }

private:
    DWORD m_dwCounter = 0;
    DWORD m_dwLimit = 10000;
};

class CCommandController {
public:
    enum : DWORD { TIMEOUT_DEFAULT = 10000, TIMEOUT_OBJECT_TALK = 50000 };
    enum {
        SOUND_SELECT = 1551,
        SOUND_TALK = 1536,
        SOUND_APPROACH = 2822,
        SOUND_REMINDER = 1558,
    };
    enum : DWORD { STATE_SUB_LIST_OR_EVENT = 1 };

    // Becomes the controller GetCommandController answers, over the socket
    // and game core it sends with and looks targets up in.
    CCommandController(CRySocket* socket, CGameCore* core);
    // The one that was current before is current again.
    ~CCommandController();
    CCommandController(const CCommandController&) = delete;
    CCommandController& operator=(const CCommandController&) = delete;

    // The current controller (a detached one without socket or game core
    // when none lives).
    static CCommandController& Instance();

    // The host of the layers above (none: a host that answers "nothing").
    void SetHost(ICommandHost* host);

    // ---- Lifetime and scene ------------------------------------------------
    void Attach(CMainScene* scene);
    void Detach(CMainScene* scene);
    CMainScene* GetScene() const { return m_pScene; }
    BOOL IsAttached() const { return m_pScene != nullptr; }

    // ---- Targets -----------------------------------------------------------
    void SelectCharacter(DWORD id);
    void SelectObject(DWORD id);
    int ClearTarget(BOOL withSound);
    void SetSecondaryTarget(DWORD id);
    const SCommandTarget& GetTarget() const { return m_target; }
    void SetTarget(const SCommandTarget& target) { m_target = target; }
    const SCommandTarget& GetSecondaryTarget() const { return m_secondary; }
    const SCommandTarget& GetSavedTarget() const { return m_saved; }
    void SaveTarget() { m_saved = m_target; }
    void RestoreTarget() { m_target = m_saved; }
    BOOL IsObjectTarget(DWORD id) const;
    BOOL HasCharacterRequestList(DWORD id) const;
    BOOL IsTargetValid(const SCommandTarget& target, BOOL strict);

    // ---- Requests that start waiting ----------------------------------------
    int TalkTo(DWORD characterId, BOOL withSound);
    int TalkToObject(DWORD objectId);
    int ForceTalkToObject(DWORD objectId);
    void PlayApproachSound(DWORD objectId);
    // After a successful send of a request through the controller: waiting
    // on with its serial and the time-out started. FALSE (and idle) for a
    // refused send (-1) or a packing failure (0).
    BOOL BeginWaiting(int serial, DWORD timeout = TIMEOUT_DEFAULT);

    // ---- Waiting and answers -------------------------------------------------
    BOOL IsWaiting() const { return m_pScene && m_bWaiting; }
    BOOL GetWaitingFlag() const { return m_bWaiting; }
    int GetRequestSerial() const { return m_nRequestSerial; }
    const CCommandTimer& GetTimer() const { return m_timer; }
    void OnReply(int serial, BOOL refresh);
    void ClearPending();
    int ClearRequest(BOOL clearTargets);

    // ---- Commands ------------------------------------------------------------
    int BeginCommand(const SCommandTarget& target, int commandCode, int titleImage, int titleText);
    int BeginOwnCommand(int titleImage, int titleText);
    int EndCommand();
    int CancelCommand() { return EndCommand(); }
    int CloseCommand();
    int Reset();
    BOOL IsCommandActive() const { return m_bCommandActive; }
    int GetCommandCode() const { return m_nCommandCode; }

    // ---- Windows ------------------------------------------------------------
    // Takes the window; one already under the same id is destroyed first.
    void RegisterWindow(std::unique_ptr<ICommandWindow> window);
    ICommandWindow* FindWindow(int windowId) const;
    BOOL HasOpenWindows() const { return !m_windows.empty(); }
    void CloseCommandWindows();
    // The open GM report window (30119) takes the system report's result
    // (1 finished, 0 failed); 1 when it was open, else 0.
    int NotifyGmReport(int result);

    // ---- Command lists from the server ----------------------------------------
    void SetRequestList(const SCommandListNotice* notice);
    void SetSubRequestList(const SCommandListNotice* notice);
    void SetExtraRequestList(const SCommandListNotice* notice);
    const CCommandRequest& GetRequestList() const { return m_request; }
    const CCommandRequest& GetExtraRequestList() const { return m_extraRequest; }
    // Rebuilds the button rows from the lists and state; 1 when attached.
    int Refresh();
    DWORD GetStateFlags();
    DWORD GetStoredStateFlags() const { return m_dwStateFlags; }
    // How many times the button rows were rebuilt (the rows themselves come
    // with the command buttons).
    int GetRefreshCount() const { return m_nRefreshCount; }

    // ---- Frame ------------------------------------------------------------------
    void OnFrame(float elapsedSeconds);

private:
    // Makes a character or field object the target (same target: nothing).
    void SelectTarget(DWORD kind, DWORD id);
    void SetNoTarget(SCommandTarget& target) { target = SCommandTarget(); }
    void ClearButtonRows() {}
    void CloseCommandMenu() {}
    void ShowCommandTitle(int titleImage, int titleText);
    void FillRequestList(CCommandRequest& list, const SCommandListNotice& notice, int mode);
    int SendCommandCancel();
    int SendTalk(DWORD kind, DWORD id);
    ICommandHost& Host() const { return *m_pHost; }

    CCommandController* m_pPrevious = nullptr;
    CRySocket* m_pSocket = nullptr;
    CGameCore* m_pCore = nullptr;
    ICommandHost* m_pHost = nullptr;

    BOOL m_bWaiting = FALSE;
    int m_nRequestSerial = -1;
    DWORD m_dwStateFlags = 0;
    CMainScene* m_pScene = nullptr;
    BOOL m_bCommandActive = FALSE;
    int m_nCommandCode = 0;
    CCommandTimer m_timer;
    SCommandTarget m_target;
    SCommandTarget m_saved;
    SCommandTarget m_secondary;
    CCommandRequest m_request;
    CCommandRequest m_extraRequest;
    BOOL m_bReplyAnswer = FALSE;
    float m_fReminder = 0.0f;
    std::map<int, std::unique_ptr<ICommandWindow>> m_windows;
    int m_nShownMenuId = -1;
    int m_nRefreshCount = 0;
};

// The current command controller.
CCommandController* GetCommandController();
