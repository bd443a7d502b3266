// What the scenes ask of the application above them: the error scene and
// the field entry stamp, the connection, the field's scene and music, the
// time-out of the start-up waits, the screenshot without interface and the
// main window. The application object implements it; without one (or with
// another application) the scenes run alone and GetSceneHost answers null.
// What the services below the scenes own (the battle records, the game
// socket of the affair queue and its latency monitor) the scenes ask them
// themselves.
#pragma once

#include "win32/windef.h"

class CEventManager;
class CGameScene;
class CRyMap;

class ISceneHost {
public:
    // Clears the connection phase values, the game core's characters and
    // field objects, and asks the frame for scene 18.
    virtual void EnterErrorScene() = 0;
    // Keeps the time the field-entry request went out.
    virtual void StampSceneEntry() = 0;
    // The field scene of the current field's kind.
    virtual int GetFieldSceneId() = 0;
    // The current field's ground set number (-1 without a field).
    virtual int GetFieldGroundSet() = 0;
    // The field's music for the own character's place.
    virtual void UpdateFieldMusic() = 0;
    // 0 while the game socket connects or is connected; else closes it and 1.
    virtual BOOL CloseConnectionIfIdle() = 0;
    virtual BOOL IsHidingInterfaceForScreenshot() = 0;
    // A screenshot is requested that shows only the own name plate.
    virtual BOOL IsOwnNameOnlyScreenshot() = 0;
    // The time-out of the start-up scenes' waits, in seconds.
    virtual DWORD GetSceneTimeoutSeconds() = 0;
    // The frame's chat window: whether there is one (it lays itself out for
    // the screen when taken), shown (without activation) or hidden, and a
    // wheel turn the scene did not take (answered 1 when the chat window
    // took it: it exists and it or no window is active).
    virtual BOOL TakeChatWindow() = 0;
    virtual void ShowChatWindow(BOOL show) = 0;
    virtual BOOL OfferWheelToChatWindow(UINT flags, int delta) = 0;
    // A call to a game master that waits for one (its number is set).
    virtual BOOL HasPendingGmCall() = 0;
    // The event script player; null when there is none.
    virtual CEventManager* GetSceneEventManager() = 0;
    // WM_CLOSE to the main window.
    virtual void CloseMainWindow() = 0;
    // The world map with the current and previous field.
    virtual CRyMap* GetSceneMap() = 0;
    // The card game's frame work, while the player sits at the card table.
    virtual void UpdateCardGame(float elapsed) = 0;
    // The card-game host shows its table in the attached field scene.
    virtual void AttachCardGame(CGameScene* scene) = 0;
    virtual void DetachCardGame(CGameScene* scene) = 0;

protected:
    ~ISceneHost() = default;
};

ISceneHost* GetSceneHost();
