// The chat panel at the bottom left of the game screen: the chat log with a
// tab header over the seven line lists and their unread indicators, and the
// input line below it with the chat-mode selector, the whisper target, the
// message edit and the emotion button. Typed lines leave in the current mode
// through the game socket unless they are chat commands.
#pragma once

#include <vector>

#include "common/currentcontext.h"
#include "community/chatlogwindow.h"
#include "game/commands/commandbuttons.h"
#include "mfc/string.h"
#include "ui/popupmenu.h"
#include "ui/rybutton.h"
#include "ui/ryeditbox.h"
#include "ui/ryscroll.h"

class CRySocket;
class CChatBrush;
class CSprite;

// What the chat window needs of the game around it. The application
// implements it and hands it to the window it creates.
class IChatWindowHost {
public:
    // One record of the game's emotion table.
    struct SEmotion {
        DWORD id = 0;
        CString name;
        WORD stance = 0;
        WORD motion = 0;
    };

    // The game socket the lines leave through (null: nothing is sent).
    virtual CRySocket* GetChatSocket() = 0;
    // The player's character belongs to a company.
    virtual BOOL PlayerHasCompany() = 0;
    // A game-master conversation is open, and the id its lines go to.
    virtual BOOL IsGmConversationOpen() = 0;
    virtual LONG GetGmChatId() = 0;
    // The command controller's current target's name (empty: none).
    virtual CString GetTargetObjectName() = 0;
    // The emotion table, by id ascending.
    virtual std::vector<SEmotion> GetEmotions() = 0;

protected:
    ~IChatWindowHost() = default;
};

// A chat menu: a popup with its own borders and icon gap and 4 pixels
// between items, filled from menu items (icon -1 none; flags 2: a check
// item). Rows are 16 pixels high; the icon or check mark sits at the row's
// left, the text after the icon gap (and after the 16-pixel icon column
// when the menu has icons or check items).
class CChatMenu : public CPopupMenu {
    DECLARE_DYNAMIC(CChatMenu)
public:
    CChatMenu();
    // Horizontal border, vertical border, icon gap.
    void SetMetrics(int horizontal, int vertical, int iconGap);
    // The size of a menu of these items (no frame of the window library).
    SIZE CalcSize(const CMenuItemExList& items) const;
    // Creates the menu with its bottom 4 pixels above `above` and its left
    // edge at `edge` (right edge with alignRight), then fills it.
    BOOL Open(int id, CDxWindow* parent, const CMenuItemExList& items, int edge, BOOL alignRight, int above);
    BOOL IsOpen() const { return HasParentOrChild(); }

    // Where an item's text starts in the row.
    int GetTextLeft() const { return m_nIconGap + (m_bIcons ? ICON_WIDTH : 0); }

    const SFrameMetrics& GetFrameMetrics() override;
    void CalcMenuRect(RECT* out, int widest, int count, BOOL checkColumn) override;
    void LayoutItem(CMenuItem& item, int y) override;

private:
    enum { ICON_WIDTH = 16 };
    static BOOL HasIcons(const CMenuItemExList& items);

    SFrameMetrics m_metrics{0, 8, 8, 0, 0};
    int m_nIconGap = 4;
    BOOL m_bIcons = FALSE;
};

// An edit line of the chat window: 128 characters, no frame of its own.
// Enter on an empty line and Esc leave the input (code 256); the arrows
// recall names and lines (code 257 with the key).
class CRyChatEdit : public CRyEditBox {
    DECLARE_DYNAMIC(CRyChatEdit)
public:
    enum { CODE_LEAVE = 256, CODE_RECALL = 257 };
    CRyChatEdit() : CRyEditBox(128) {}
    const SFrameMetrics& GetFrameMetrics() override;
    int OnChar(UINT code, UINT repeat, UINT flags) override;
    int OnKeyDown(UINT key, UINT repeat, UINT flags) override;
};

// The size grip: pressed, it drags its owner's top edge.
class CRyChatSize : public CRyBaseWindow {
    DECLARE_DYNAMIC(CRyChatSize)
public:
    enum { WINDOW_ID = 10002, GRAPHIC = 476 };
    using CRyBaseWindow::Create;
    BOOL Create(const RECT& rect, CDxWindow* owner);
    const SFrameMetrics& GetFrameMetrics() override;
    int OnLButtonDown(UINT flags, POINT point) override;
    void BuildFrame() override;

private:
    CDxWindow* m_pOwner = nullptr;
};

// The emotion button: five faces (393 to 397) and an idle animation that
// walks faces 0, 1, 2, 1 at 16 ticks each.
class CEmotionButton : public CRyButton {
    DECLARE_DYNAMIC(CEmotionButton)
public:
    enum { FACE_COUNT = 5, FACE_PRESSED = 3, FACE_HIGHLIGHT = 4, FIRST_GRAPHIC = 393 };
    using CRyButton::Create;
    BOOL Create(const RECT& rect, DWORD style, int id, CDxWindow* parent);
    void SetFace(int face);
    int GetFace() const { return m_nFace; }
    int GetCounter() const { return m_nCounter; }

    void OnTimer(DWORD ms) override;
    void OnPushed() override;
    void OnReleased() override;
    int OnMouseEnter() override;
    int OnMouseLeave() override;
    void BuildFace() override;
    void ReleaseFace() override;

private:
    CSprite* m_pFaces[FACE_COUNT] = {};
    int m_nFace = 0;
    int m_nCounter = 0;
};

class CChatWindow : public CRyBaseWindow {
    DECLARE_DYNAMIC(CChatWindow)
public:
    enum { WINDOW_ID = 10000, WIDTH = 608, MIN_HEIGHT = 160, MAX_HEIGHT = 360 };
    enum {
        MODE_COUNT = 8,
        MODE_SAY = 0,
        MODE_PARTY = 1,
        MODE_ROOM = 2,
        MODE_COMPANY = 5,
        MODE_WHISPER = 6,
        MODE_GM = 7
    };
    enum {
        ID_TAB_BUTTON = 12000,
        ID_MODE_BUTTON = 12001,
        ID_NAMES_BUTTON = 12009,
        ID_EMOTION_BUTTON = 12010,
        ID_FILTER_BUTTON = 12011,
        ID_SCROLL = 13000,
        ID_TARGET_EDIT = 15000,
        ID_MESSAGE_EDIT = 15001,
        ID_TAB_MENU = 16000,
        ID_MODE_MENU = 16001,
        ID_NAMES_MENU = 16002,
        ID_EMOTION_MENU = 16003,
        ID_FILTER_MENU = 16004,
    };
    // Milliseconds a list that received lines shows its flash sprite.
    enum { FLASH_MS = 300 };

    CChatWindow() = default;
    ~CChatWindow() override;

    void SetHost(IChatWindowHost* host) { m_pHost = host; }
    using CDxWindow::Create;
    // The top-level window (0, 0, 608, 160), style 0x202, id 10000.
    BOOL Create();

    int GetChatMode() const { return m_nMode; }
    const CString& GetModeLabel() const { return m_strModeLabel; }
    void SetChatMode(int mode, const CString& label);
    int GetLogTab() const { return m_nLogTab; }
    const CString& GetTabLabel() const { return m_strTabLabel; }
    // Whether a mode is offered now, and its label (a room's name).
    BOOL IsModeOffered(int mode, CString* label = nullptr) const;
    void SetTellTarget(const CString& name);
    // A whisper to the name starts in the shown window (SetTellTarget): 1;
    // 0 while the window is hidden.
    int StartWhisper(const CString& name);
    // The chat window created last that is still alive (null with none).
    static CChatWindow* Find() { return CCurrentRegistration<CChatWindow>::Find(); }
    void SetMessageText(const CString& text);
    // Inserts text at the message edit's caret.
    void InsertMessageText(const CString& text);
    CString GetMessageText() const;
    CString GetTargetName() const;
    void FocusMessageEdit();
    BOOL IsEditFocused() const;
    BOOL IsInputAvailable() const;
    void Collapse();
    void Expand();
    BOOL IsCollapsed() const { return m_bCollapsed; }
    void Reset();
    void RebuildLog();
    // Scrolls the log by a wheel turn.
    void ScrollLog(int wheelDelta);

    void SendTypedLine();
    void SendEmotion(DWORD emotionId);
    int CountUnreadLists() const;
    RECT GetPartRect(int part) const;

    // Refreshes.
    void UpdateTabHeader();
    void SelectLogList();
    void ResizeDivider();
    void UpdateModeBar();
    void RefreshBackground();

    // Menus.
    BOOL OpenTabMenu();
    BOOL OpenModeMenu();
    // The room slots' and the company's items of the tab and mode menus.
    void AddRoomAndCompanyItems(CMenuItemExList& items);
    // Opens the menu with its left edge 6 pixels left of the button's and
    // its bottom at the button's top.
    BOOL OpenMenuAbove(CChatMenu& menu, int id, const CMenuItemExList& items, CDxWindow& button);
    BOOL OpenNamesMenu();
    BOOL OpenFilterMenu();
    BOOL OpenEmotionMenu(BOOL preselect);
    void OnTabChosen(int value);
    void OnModeChosen(int value);
    void OnNameChosen(int value);
    void OnFilterChanged();
    void SyncFilterMenu();

    CChatLogWindow& GetLog() { return m_log; }
    CRyScrollV& GetScroll() { return m_scroll; }
    CRyChatEdit& GetTargetEdit() { return m_target; }
    CRyChatEdit& GetMessageEdit() { return m_message; }
    CEmotionButton& GetEmotionButton() { return m_emotion; }
    CChatMenu& GetMenu(int id);
    const std::vector<CString>& GetMenuNames() const { return m_names; }
    DWORD GetFlashCountdown() const { return m_dwFlash; }
    // The unread (second: flash) indicator sprite of list 1..5.
    CSprite* GetIndicator(int list, BOOL flash) const;

    int HitTest(POINT screen, int nonClientOnly) override;
    // The size grip's drag of the top edge ended: the arrow cursor again.
    void OnTrackingEnd(DxTrackingFilter filter) override;
    const SFrameMetrics& GetFrameMetrics() override;
    void OnDestroy() override;
    void OnTimer(DWORD ms) override;
    void OnShow(int code) override;
    int OnLButtonDown(UINT flags, POINT point) override;
    int OnMouseWheel(UINT flags, int delta, POINT point) override;
    void OnScreenSizeChange() override;
    void OnCreate() override;
    void OnSize(int moved, int resized) override;
    void GetSizeLimits(int* minWidth, int* minHeight, int* maxWidth, int* maxHeight) override;
    void OnCommand(int id, int code, int value) override;
    void OnVScroll(int id) override;
    void BuildFrame() override;

private:
    int Height() const { return m_rcWindow.bottom - m_rcWindow.top; }
    int LabelWidth(DWORD primitiveId) const;
    void BuildParts();
    void LayoutParts();
    void CloseMenu(int id);
    void CloseTransientMenus();
    void ShowSystemMessage(DWORD message);
    void LeaveInput();
    void RecallLine(int editId, int key);

    IChatWindowHost* m_pHost = nullptr;
    int m_nLogTab = 0;
    CString m_strTabLabel;
    int m_nMode = 0;
    CString m_strModeLabel;
    BOOL m_bCollapsed = FALSE;
    int m_nSavedHeight = 0;
    std::vector<CString> m_names;
    DWORD m_dwFlash = 0;
    DWORD m_dwLastEmotion = 0;

    CChatBrush* m_pBackground = nullptr;
    CSprite* m_pTabBack = nullptr;
    CDrawPrimitive* m_pTabLabel = nullptr;
    CSprite* m_pIndicators[10] = {};
    CSprite* m_pDivider = nullptr;
    CSprite* m_pModeBack = nullptr;
    CDrawPrimitive* m_pModeLabel = nullptr;
    CDrawPrimitive* m_pTargetFrame = nullptr;

    CChatLogWindow m_log;
    CRyChatSize m_size;
    CRyScrollV m_scroll;
    CTextureButton m_tabButton;
    CTextureButton m_filterButton;
    CTextureButton m_namesButton;
    CTextureButton m_modeButtons[MODE_COUNT];
    CRyChatEdit m_target;
    CRyChatEdit m_message;
    CEmotionButton m_emotion;
    CChatMenu m_tabMenu;
    CChatMenu m_modeMenu;
    CChatMenu m_namesMenu;
    CChatMenu m_emotionMenu;
    CChatMenu m_filterMenu;
    CCurrentRegistration<CChatWindow> m_current{this};
};
