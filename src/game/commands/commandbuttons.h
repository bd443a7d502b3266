// The command buttons the controller lays out over the main scene: the
// own-menu row along the top right, the request row (the commands the server
// offered for the target) near the lower right and the reply button; and the
// items of the popup command menus that the own-menu buttons 1 to 6 open.
//
// The rows are data: each button keeps its screen rectangle, its three state
// images, its state bits and its tip. Drawing them, the tips and the menu
// window go through the controller's host.
#pragma once

#include <memory>
#include <vector>

#include "mfc/string.h"
#include "win32/windef.h"

class CDataCommandTable;

// One command of a row or list: its id, the category and group that the
// command table gives it, how its button fires, and the gap left after it
// in the own-menu row.
struct CCommandButtonInfo {
    // Fires on press.
    static constexpr int MODE_PUSH = int(0x80000000u);
    // Fires on release.
    static constexpr int MODE_RELEASE = 0;
    static constexpr int MODE_TOGGLE = 1;
    // Fires once, then stays set.
    static constexpr int MODE_RADIO = 2;

    int nCommandId = 0;
    int nCategory = 0;
    int nGroup = 0;
    int nMode = MODE_RELEASE;
    int nGap = 0;

    CCommandButtonInfo() = default;
    // Looks the id up in the table (category and group 0 when it is missing
    // or there is no table).
    CCommandButtonInfo(const CDataCommandTable* table, int id, int mode, int gap = 0);
};

// The sort group of a command category: {1, 2, 3, 1, 2, 4}[category mod 6].
int GetCommandGroup(int category);
// The command's name, its category and its image number (-1 when missing).
CString GetCommandName(const CDataCommandTable* table, int id);
int GetCommandCategory(const CDataCommandTable* table, int id);
int GetCommandImageNumber(const CDataCommandTable* table, int id);
// The first of the three state images of a command's button: 3n + 1, image
// 1 when n is -1.
int GetCommandButtonImage(const CDataCommandTable* table, int id);

// One drawn button.
class CCommandButton {
public:
    enum : DWORD { STATE_SET = 0x1, STATE_PRESSED = 0x10000, STATE_DISABLED = 0x20000 };
    // The look bits the drawing follows.
    enum : DWORD { LOOK_PRESSED = 0x1, LOOK_SET = 0x10000000, LOOK_HOVER = 0x20000000, LOOK_DISABLED = 0x80000000 };

    CCommandButton(const CCommandButtonInfo& info, const RECT& rect, int image, BOOL animated, const CString& tip)
        : m_info(info), m_rect(rect), m_nImage(image), m_bAnimated(animated), m_strTip(tip)
    {}

    const CCommandButtonInfo& GetInfo() const { return m_info; }
    int GetCommandId() const { return m_info.nCommandId; }
    const RECT& GetRect() const { return m_rect; }
    int GetImage() const { return m_nImage; }
    BOOL IsAnimated() const { return m_bAnimated; }
    const CString& GetTip() const { return m_strTip; }
    DWORD GetState() const { return m_dwState; }
    BOOL IsDisabled() const { return (m_dwState & STATE_DISABLED) != 0; }
    BOOL IsPressed() const { return (m_dwState & STATE_PRESSED) != 0; }
    BOOL IsSet() const { return (m_dwState & STATE_SET) != 0; }
    BOOL IsHovered() const { return m_bHover; }
    void SetDisabled(BOOL disabled);
    void SetPressed(BOOL pressed);
    void SetSet(BOOL set);
    void SetHover(BOOL hover) { m_bHover = hover; }
    // The look bits from the state.
    DWORD GetLook() const;
    BOOL HitTest(POINT point) const;

private:
    CCommandButtonInfo m_info;
    RECT m_rect;
    int m_nImage;
    BOOL m_bAnimated;
    CString m_strTip;
    DWORD m_dwState = 0;
    BOOL m_bHover = FALSE;
};

class ICommandHost;
class ICommandHud;

// A row of buttons with the button now hovered. The tips of the row are
// kept in the detail-tip manager under the row's own owner token.
class CCommandButtonList {
public:
    CCommandButtonList() = default;
    ~CCommandButtonList();
    CCommandButtonList(const CCommandButtonList&) = delete;
    CCommandButtonList& operator=(const CCommandButtonList&) = delete;

    // The host the row plays its sound through and the HUD it shows and
    // closes its tips through (none: nothing to play or close).
    void SetHost(ICommandHost* host, ICommandHud* hud)
    {
        m_pHost = host;
        m_pHud = hud;
    }

    CCommandButton* Add(const CCommandButtonInfo& info, const RECT& rect, int image, BOOL animated, const CString& tip);
    // Drops the hover, then every button.
    void Clear();
    BOOL IsEmpty() const { return m_buttons.empty(); }
    int GetCount() const { return int(m_buttons.size()); }
    CCommandButton* GetAt(int index) const { return m_buttons[std::size_t(index)].get(); }
    CCommandButton* FindCommand(int commandId) const;
    CCommandButton* HitTest(POINT point) const;
    // The union of the buttons' rectangles (empty when there is none).
    RECT GetBoundingRect() const;
    // Disables or enables the buttons of a command id (-1 all).
    void Enable(int commandId, BOOL enable);

    // A press on the button under the point: 1 and the command id of a push
    // button, 1 and no command for another handled press, 0 when no button
    // of the row is there.
    int Press(POINT point, int& commandId);
    // The release: the command of a release button, or of a toggle or radio
    // button; every press is cancelled when nothing fires.
    int Release(POINT point, int& commandId);
    void CancelPresses();
    // The hover at the cursor with its tip (kind 30 at the button).
    void Tick(POINT cursor, BOOL tipsAllowed);
    void DropHover();
    CCommandButton* GetHovered() const { return m_pHovered; }

private:
    std::vector<std::unique_ptr<CCommandButton>> m_buttons;
    CCommandButton* m_pHovered = nullptr;
    ICommandHost* m_pHost = nullptr;
    ICommandHud* m_pHud = nullptr;
};

// One item of a command menu.
struct CMenuItemEx {
    int nIcon = -1;
    CString strText;
    int nCommandId = 0;
    DWORD dwFlags = 0;
};
using CMenuItemExList = std::vector<CMenuItemEx>;

// The popup menu of an own-menu button: window 11000, shown at the lower-left
// corner of its button and kept within the screen.
class CCommandController;
class CCommandMenu {
public:
    explicit CCommandMenu(CCommandController& owner) : m_owner(owner) {}

    enum { WINDOW_ID = 11000 };
    // Item notification codes: 1 and 2 choose the item, 4 closes the menu.
    enum { NOTIFY_CHOOSE = 1, NOTIFY_CHOOSE2 = 2, NOTIFY_CLOSE = 4 };

    BOOL IsShown() const { return m_bShown; }
    const RECT& GetRect() const { return m_rect; }
    const CMenuItemExList& GetItems() const { return m_items; }
    void Show(const RECT& rect, const CMenuItemExList& items)
    {
        m_rect = rect;
        m_items = items;
        m_bShown = TRUE;
    }
    void Hide()
    {
        m_bShown = FALSE;
        m_items.clear();
    }
    // The item notification of the menu window.
    int OnItemNotify(int code, int commandId);
    // A left button down in the menu's client coordinates: inside the menu
    // (enlarged by the frame's borders) it is the menu's own click;
    // otherwise the menu closes at the screen point. Always 1.
    int OnLButtonDown(POINT client, SIZE border);

private:
    CCommandController& m_owner;
    BOOL m_bShown = FALSE;
    RECT m_rect = {0, 0, 0, 0};
    CMenuItemExList m_items;
};
