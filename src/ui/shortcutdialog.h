// The two shortcut dialogs: the slot list shows the twelve function-key
// slots with the action each holds, the selection dialog lists the actions
// that can be assigned and an empty choice. The choice comes back to the
// slot list; Apply writes the twelve slots into the shortcut settings and
// sends them to the game server. Both are command windows opened through
// the command controller.
#pragma once

#include "ui/commandwindow.h"
#include "ui/rylistbox.h"

class CShortcutSelectDialog : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CShortcutSelectDialog)
public:
    enum { WINDOW_ID = 14001, LIST_ID = 14000, ID_OK = 12000, ID_CANCEL = 12001 };
    enum : DWORD { STYLE = 0x10010 };
    enum { CODE_CLOSED = 0, CODE_CHOSEN = 1 };

    ~CShortcutSelectDialog() override;
    using CCommandBaseWindow::Create;
    BOOL Create(int id, CDxWindow* parent);
    void Accept();

    const char* GetWindowClassName() const override { return "CShortcutSelectDialog"; }
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    int Close(int withSound) override;
    CRyListBox& GetList() { return m_list; }

private:
    CRyListBox m_list;
};

class CShortcutDialog : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CShortcutDialog)
public:
    enum { WINDOW_ID = 30125, LIST_ID = 14000, ID_APPLY = 12000, ID_CANCEL = 12001, ID_CHANGE = 12002 };
    enum : DWORD { STYLE = 0x10 };
    enum { SLOTS = 12 };

    ~CShortcutDialog() override;
    using CCommandBaseWindow::Create;
    // Copies the twelve slots of the settings and creates the dialog.
    BOOL Create(CDxWindow* parent);
    void UpdateApplyButton();

    const char* GetWindowClassName() const override { return "CShortcutDialog"; }
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    int Close(int withSound) override;

    DWORD GetWorkingSlot(int slot) const { return slot >= 0 && slot < SLOTS ? m_slots[slot] : 0; }
    BOOL DiffersFromSettings() const;
    CRyListBox& GetList() { return m_list; }
    CShortcutSelectDialog& GetSelectDialog() { return m_select; }
    // The text of the slot's row: message 30083 + slot with the action's
    // name, or message 3345 for an empty slot.
    static CStringW SlotText(int slot, DWORD id);

private:
    void OpenSelectDialog();

    DWORD m_slots[SLOTS] = {};
    CRyListBox m_list;
    CShortcutSelectDialog m_select;
};
