// Card mode: while the server holds the player at a card table the normal
// HUD steps back (the skill and fleet panels are told so, the chat window
// takes its compact form) and a title banner shows; the host creates the
// card windows under the desktop and keeps them by window id until the
// table closes or the main scene they show in ends.
#pragma once

#include <map>
#include <memory>

#include "win32/windef.h"

class CCardPokerState;
class CDxWindow;
class CGameCore;
class CGameScene;
class CRyBaseWindow;
class CRySocket;

// What card mode changes outside the card windows.
class ICardModeHost {
public:
    // The chat window's compact form (TRUE) or its normal form.
    virtual void SetChatCompact(BOOL compact) = 0;
    virtual void SendHudPartCommand(int part, int command, int value) = 0;
    virtual void ShowTitleWindow(int image, int text, int centred) = 0;
    virtual void HideTitleWindow() = 0;
    virtual void DeactivateTopWindow() = 0;
    // CCommandController::Reset.
    virtual void ResetCommands() = 0;
    // The desktop root the card windows are created under.
    virtual CDxWindow* GetDesktopRoot() = 0;

protected:
    ~ICardModeHost() = default;
};

class CCardGameHost {
public:
    enum { PART_FLEET = 0, PART_SKILL = 1 };
    enum { BANNER_IMAGE = 95, BANNER_TEXT = 3414 };

    // What the card windows read and send through.
    struct SLinks {
        CCardPokerState* state = nullptr;
        CRySocket* socket = nullptr;
        const CGameCore* core = nullptr;
        ICardModeHost* outer = nullptr;
    };

    CCardGameHost();
    ~CCardGameHost();
    CCardGameHost(const CCardGameHost&) = delete;
    CCardGameHost& operator=(const CCardGameHost&) = delete;

    void SetLinks(const SLinks& links) { m_links = links; }
    const SLinks& GetLinks() const { return m_links; }

    // The main scene the card windows show in.
    void SetScene(CGameScene* scene) { m_pScene = scene; }
    // When it is the attached scene: every card window closes and the scene
    // is forgotten.
    void DetachScene(CGameScene* scene);
    CGameScene* GetScene() const { return m_pScene; }

    // 0 without an attached scene.
    BOOL EnterCardMode(int image, int text);
    void OpenPokerDialog();
    void CloseCardWindows();
    void LeaveCardMode();
    BOOL IsInCardMode() const { return m_bInCardMode; }
    // A card game runs: card mode holds the player or the linked table is
    // open. Every host that is asked this answers from here.
    BOOL IsCardGameRunning() const;
    int GetImageId() const { return m_nImage; }
    CRyBaseWindow* FindWindow(int id) const;
    int CountWindows() const { return int(m_windows.size()); }

private:
    SLinks m_links;
    CGameScene* m_pScene = nullptr;
    BOOL m_bInCardMode = FALSE;
    int m_nImage = 0;
    std::map<int, std::unique_ptr<CRyBaseWindow>> m_windows;
};
