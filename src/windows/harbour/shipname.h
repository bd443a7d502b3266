// The ship naming popup: one edit box for the new name of a ship, checked
// for its length in UTF-8 bytes, its measured size and the bad-word lists
// before the popup hands it to its parent. A refused name shows why in a
// confirm box over the popup. The ship-building order's name step refuses
// names by the same checks.
#pragma once

#include "mfc/string.h"
#include "ui/commandwindow.h"
#include "ui/messagebox.h"
#include "windows/harbour/shipinfowindow.h"

#include <memory>

class CShipNameBaseWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CShipNameBaseWindow)
public:
    enum { ID_OK = 12000, ID_CANCEL = 12001, ID_EDIT = 15000, ID_CONFIRM = 10048, MAX_LENGTH = 128 };
    enum { MAX_NAME_BYTES = 60, MAX_NAME_WIDTH = 160, MAX_NAME_HEIGHT = 16 };
    enum { MESSAGE_TOO_LONG = 3007, MESSAGE_REFUSED = 3006, REFUSED_SOUND = 1539 };

    ~CShipNameBaseWindow() override;
    void OnCommand(int id, int code, int value) override;

    // The message that refuses a name: 3007 past 60 UTF-8 bytes or 160
    // pixels wide, 3006 past 16 pixels high or with a listed word or name;
    // 0 when it passes.
    static DWORD RefusalOf(const CString& name);

    void GetName(CString& out) const;
    CRyFrameEdit& GetEdit() { return m_edit; }
    CConfirmWindow& GetConfirm() { return m_confirm; }

protected:
    void CreateEdit(int x, int y);
    void UpdateOkButton();
    // Nothing for an empty text; a refused name shows its message (sound
    // 1539, the popup disabled until the box is answered); a name that
    // passes is posted to the parent as (30034, 0).
    void CheckName();
    void PostToParent(int code);

    CRyFrameEdit m_edit{MAX_LENGTH};
    CConfirmWindow m_confirm;
};

class CShipNamePopupWindow : public CShipNameBaseWindow {
    DECLARE_DYNAMIC(CShipNamePopupWindow)
public:
    int GetCloseCommandId() const override { return ID_CANCEL; }
    enum { WINDOW_ID = 30034, WIDTH = 204, HEIGHT = 86 };
    enum { CODE_NAMED = 0, CODE_CLOSED = 1 };
    enum : DWORD { STYLE = 0x10010 };

    ~CShipNamePopupWindow() override;
    // Creates the popup centred with that parent; the caller shows it and
    // disables itself.
    BOOL CreateCentered(CDxWindow* parent);
    const char* GetWindowClassName() const override { return "CShipNamePopupWindow"; }
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    // Posts (30034, 1) to the parent, which destroys the popup.
    int Close(int withSound) override;
};

// The ship information window's rename prompt: the naming popup, made over
// the window when the player asks to rename and destroyed when it is done.
class CShipNamePrompt final : public IShipNamePrompt {
public:
    ~CShipNamePrompt() override;
    BOOL Open(CDxWindow* owner, const CString& current) override;
    CString GetName() const override;
    void Close() override;
    // The open popup, or null.
    CShipNamePopupWindow* GetPopup() const { return m_pPopup.get(); }

private:
    std::unique_ptr<CShipNamePopupWindow> m_pPopup;
};
