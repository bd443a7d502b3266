// The quick-slot setup: the skills and items that may go into a quick slot
// in a grid, the eight slots beside it with a selection button each. A
// click on an entry puts it into the selected slot; the selected slot's
// button empties it. OK sends the arrangement (while it differs from the
// one the window opened with) and ends the command.
#pragma once

#include <vector>

#include "game/model/quickslotchoice.h"
#include "ui/commandwindow.h"
#include "ui/selectgrid.h"

using CQuickSlotEntry = CQuickSlotNotifyObj::CItem;

class CGridQuickSlot : public CSelectGridItem {
public:
    CGridQuickSlot(const CQuickSlotEntry* entry, DWORD index);
    void BuildParts(const RECT& cell, CRyDrawLink* list) override;
    const CQuickSlotEntry& GetEntry() const { return *m_pEntry; }

private:
    const CQuickSlotEntry* m_pEntry;
};

// The entries that may go into a slot; a cell's user data is its index.
class CGridQuickSlotChild : public CSelectGridChild {
    DECLARE_DYNAMIC(CGridQuickSlotChild)
public:
    CGridQuickSlotChild() : CSelectGridChild(50, 50, 48, 48) {}
    ~CGridQuickSlotChild() override;
    void SetEntries(const std::vector<CQuickSlotEntry>& entries);
    const CQuickSlotEntry* GetEntry(DWORD index) const;
    void OnHoverItem(CSelectGridItem* item) override;

private:
    std::vector<CQuickSlotEntry> m_entries;
};

// The eight slots, each with its selection button; only the selected
// slot's button is enabled (when it holds something). A click on it posts
// (own id, 0, slot) to the parent.
class CChildQuickSlotSet : public CRyBaseWindow {
    DECLARE_DYNAMIC(CChildQuickSlotSet)
public:
    enum { ID_SLOT = 12000, ID_SELECT = 12030, SLOTS = 8 };
    ~CChildQuickSlotSet() override;
    BOOL CreateChild(const RECT& rect, DWORD style, int id, CDxWindow* parent);
    void SetSlots(const std::vector<CQuickSlotEntry>& slots);
    int GetSelected() const { return m_nSelected; }
    void BuildFrame() override;
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;

private:
    void BuildButtons();

    std::vector<CQuickSlotEntry> m_slots;
    int m_nSelected = 0;
};

class CMakeQuickSlotWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CMakeQuickSlotWindow)
public:
    enum { WINDOW_ID = 30082, ID_OK = 12000, ID_CANCEL = 12001, ID_ENTRIES = 10060, ID_SLOTS = 10061 };
    int GetCloseCommandId() const override { return ID_CANCEL; }

    explicit CMakeQuickSlotWindow(const SQuickSlotChoice& choice);
    ~CMakeQuickSlotWindow() override;

    using CCommandBaseWindow::Create;
    BOOL Create(CDxWindow* parent);
    const char* GetWindowClassName() const override { return "CMakeQuickSlotWindow"; }
    int Close(int withSound) override;
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;

    void AssignSlot(const CQuickSlotEntry& entry);
    void ClearSlot();
    void Submit();
    // Some slot of the shorter arrangement differs from the one opened.
    BOOL IsChanged() const;

    const std::vector<CQuickSlotEntry>& GetSlots() const { return m_slots; }
    const std::vector<CQuickSlotEntry>& GetEntries() const { return m_entries; }
    CGridQuickSlotChild& GetEntryGrid() { return m_grid; }
    CChildQuickSlotSet& GetSlotSet() { return m_set; }

private:
    void UpdateOkButton();

    std::vector<CQuickSlotEntry> m_slots;
    std::vector<CQuickSlotEntry> m_opened;
    std::vector<CQuickSlotEntry> m_entries;
    CGridQuickSlotChild m_grid;
    CChildQuickSlotSet m_set;
};
