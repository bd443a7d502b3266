// The belongings: the bag's items in a grid with counts and markers, the
// selected item's panel (picture, name, kind, description, related skill)
// and the slots used against the capacity. The window is opened with the
// bag's keys only and fetches the details 17 at a time before it shows
// anything. From it the player opens the dump window (throw items away)
// and the bag binder window (move consumables and documents into the
// binder); each is shown in the belongings window's place and ends the
// whole command when it submits.
#pragma once

#include <memory>
#include <vector>

#include "game/model/belongings.h"
#include "ui/commandwindow.h"
#include "ui/rytextbox.h"
#include "windows/common/detailfetch.h"
#include "windows/info/belongingsgrid.h"
#include "windows/info/bagbinderwindow.h"
#include "windows/info/dumpwindow.h"

class CGameCore;

class CBelongingsWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CBelongingsWindow)
public:
    enum {
        WINDOW_ID = 30093,
        ID_DUMP = 12000,
        ID_CLOSE = 12001,
        ID_BINDER = 12002,
        ID_GRID = 30094,
        ID_DESCRIPTION = 17011,
        ID_SKILL = 17012,
        BATCH = 17,
    };
    int GetCloseCommandId() const override { return ID_CLOSE; }
    enum : DWORD { ID_PANEL = 0x80000000u, ID_COUNT = 0x10000000u, PANEL_MASK = 0x90000000u };

    CBelongingsWindow(const CGameCore* core, const CBelongingsData& data);
    ~CBelongingsWindow() override;

    using CCommandBaseWindow::Create;
    BOOL Create(CDxWindow* parent);
    const char* GetWindowClassName() const override { return "CBelongingsWindow"; }
    int Close(int withSound) override;
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    void OnTimer(DWORD ms) override;
    BOOL OnWindowAnswer(const SCommandWindowAnswer& answer) override;

    // 1 taken (or not the window's), 0 refused: the command ends.
    int MergeItemDetails(const CHaveItemList& items, const CHaveItemList& claims, int serial, int result);

    BOOL IsBuilt() const { return m_bBuilt; }
    const CBelongingsData& GetData() const { return m_data; }
    const CHaveItemList& GetItems() const { return m_items; }
    CGridBelongingsChild& GetGrid() { return m_grid; }
    CRyTextBox& GetDescriptionBox() { return m_description; }
    CRyTextBox& GetSkillBox() { return m_skill; }
    CDumpWindow& GetDumpWindow() { return m_dump; }
    CBagBinderWindow& GetBagBinderWindow() { return m_binder; }
    // The kind text of the panel for an item id ("" when none).
    CString KindText(LONG itemId) const;
    // The skill an item names (0 for none).
    static WORD GetRelatedSkillId(const CItemBaseData& item);

private:
    int RequestItemDetails(const std::vector<int>& batch);
    void AddHaveItem(const CItemBaseData& item);
    void Build();
    void UpdateDetailPanel();
    void OpenDump();
    void OpenBinder();
    void ReturnHere();

    const CGameCore* m_pCore;
    CBelongingsData m_data;
    CHaveItemList m_items;
    int m_nItemPacks = 0;
    BOOL m_bBuilt = FALSE;
    CDetailFetch m_fetch{*this, BATCH};
    CGridBelongingsChild m_grid;
    CRyTextBox m_description;
    CRyTextBox m_skill;
    CDumpWindow m_dump;
    CBagBinderWindow m_binder;
};
