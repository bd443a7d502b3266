// The equipment change window: every piece the own character may put on in
// a grid, the character's preview in the chosen clothes and a pane of the six
// slots with the totals of four values. Choosing a piece puts it into the
// slot of its kind, clicking a filled slot empties it; apply sends the six
// keys once the arrangement differs from the one the window opened with.
// The pieces' details are fetched 17 keys at a time before anything shows.
#pragma once

#include <functional>
#include <vector>

#include "game/model/equipment.h"
#include "ui/commandwindow.h"
#include "ui/rybutton.h"
#include "ui/selectgrid.h"
#include "windows/common/detailfetch.h"
#include "windows/common/preview3d.h"

class CGameCore;
class CCoreCharacter;

namespace changeequip {
inline constexpr int SLOTS = 6;
// The slot a piece is worn in (its value 1); 255 not worn.
inline LONG SlotOf(const CEquipChangeItem& item) { return item.GetValue1(); }
inline BOOL IsUsable(const CEquipChangeItem& item) { return item.GetValue2() != 0; }
inline BOOL IsEmpty(const CEquipChangeItem& item) { return item.m_key.IsNull(); }
// The look id of an item id; -1 for an item the item table lacks.
using LookIdOf = std::function<int(LONG itemId)>;
}  // namespace changeequip

// One candidate in the grid: its still, grey with the refusal mark when it
// cannot be worn, the worn mark when it is, and the cell frame.
class CGridEquipChangeItem : public CSelectGridItem {
public:
    enum : DWORD { GRAPHIC_REFUSED = 206, GRAPHIC_WORN = 207, GRAPHIC_FRAME = 593 };
    static constexpr D3DCOLOR kGrey = 0xFF909090u;
    CGridEquipChangeItem(const CEquipChangeItem& item, DWORD index);
    void BuildParts(const RECT& cell, CRyDrawLink* list) override;
    const CEquipChangeItem& GetItem() const { return m_item; }

private:
    CEquipChangeItem m_item;
};

// The grid of candidates; a chosen cell notifies the parent with (grid id,
// 0, the candidate's index in the list it was given).
class CEquipChangeItemChild : public CSelectGridChild {
    DECLARE_DYNAMIC(CEquipChangeItemChild)
public:
    CEquipChangeItemChild() : CSelectGridChild(50, 50, 48, 48) {}
    ~CEquipChangeItemChild() override;
    // Refills the grid and keeps its scroll position.
    void SetItems(const std::vector<CEquipChangeItem>& items);
    void OnHoverItem(CSelectGridItem* item) override;

private:
    DWORD m_dwTipOwner = 1;
};

// The six slots: a background per slot with its kind's help, a button with
// the worn piece's still (or the empty still, disabled) and the totals of
// the four values over the filled slots.
class CChildChangeEquip : public CRyBaseWindow {
    DECLARE_DYNAMIC(CChildChangeEquip)
public:
    enum { WIDTH = 332, HEIGHT = 300, STYLE = 0x20, ID_SLOT = 12000 };
    enum : DWORD { ID_BACKGROUND = 0x40000000u, ID_TOTAL = 0x80000000u };
    enum : DWORD { GRAPHIC_LAMP = 593, EMPTY_STILL = 900, TEXT_SLOT_HELP = 9062 };

    CChildChangeEquip();
    ~CChildChangeEquip() override;
    using CRyBaseWindow::Create;
    BOOL Create(POINT at, int id, CDxWindow* parent);
    void OnCreate() override;
    void OnTimer(DWORD ms) override;
    void OnCommand(int id, int code, int value) override;
    void BuildFrame() override {}

    // Slots outside 0 to 5 are ignored.
    void SetSlot(int slot, const CEquipChangeItem& item);
    void Refresh();
    const CEquipChangeItem& GetSlot(int slot) const { return m_slots[slot]; }
    CStillShadowLampButton& GetButton(int slot) { return m_buttons[slot]; }
    // The sum of value 0..3 over the filled slots.
    LONG GetTotal(int value) const;
    // The place of a slot's background.
    static POINT SlotAt(int slot);
    static CString HelpText(DWORD id, DWORD user);

private:
    void BuildTotals();

    CEquipChangeItem m_slots[changeequip::SLOTS];
    CStillShadowLampButton m_buttons[changeequip::SLOTS];
    DWORD m_dwTipOwner = 1;
};

class CChangeEquipWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CChangeEquipWindow)
public:
    enum { WINDOW_ID = 30085, WIDTH = 724, HEIGHT = 394, BATCH = 17 };
    enum { ID_APPLY = 12000, ID_CLOSE = 12001, ID_GRID = 30089, ID_PANE = 30090 };
    int GetCloseCommandId() const override { return ID_CLOSE; }
    enum { LOOK_DETAIL = 3 };
    enum : DWORD { ID_STATIC = 0x80000000u };

    // The candidates as the server listed them (the leading ones marked
    // with value 3 are announced: their details come unasked).
    CChangeEquipWindow(const CGameCore* core, DWORD characterId, const CEquipChangeSet& set,
                       changeequip::LookIdOf looks);
    ~CChangeEquipWindow() override;
    using CCommandBaseWindow::Create;
    BOOL Create(CDxWindow* parent);
    int GetWindowId() const override { return WINDOW_ID; }
    const char* GetWindowClassName() const override { return "CChangeEquipWindow"; }
    int Close(int withSound) override;
    void OnCreate() override;
    void OnTimer(DWORD ms) override;
    void OnCommand(int id, int code, int value) override;
    BOOL OnWindowAnswer(const SCommandWindowAnswer& answer) override;

    // Merges a details answer; 0 when the command must end.
    int OnItemDetails(const std::vector<CEquipChangeItem>& items, int serial, int result);
    void Equip(int index);
    void Unequip(int slot);
    BOOL HasChanges() const;
    void Apply();

    BOOL IsBuilt() const { return m_bBuilt; }
    const std::vector<CEquipChangeItem>& GetWorking() const { return m_working; }
    const CEquipChangeItem& GetSlot(int slot) const { return m_slots[slot]; }
    const SEquipLook& GetEquipLook() const { return m_look; }
    const CDetailFetch& GetFetch() const { return m_fetch; }
    CEquipChangeItemChild& GetGrid() { return m_grid; }
    CRy3DCharaWindow& GetPreview() { return m_preview; }
    CChildChangeEquip& GetPane() { return m_pane; }

private:
    CCoreCharacter* Character() const;
    int RequestItemDetails(const std::vector<int>& batch);
    void BuildPanes();
    void UpdateLook();
    void DrawStatics();
    void SortCandidates();
    void RefreshGrid();
    void ShowLook();
    void UpdateApply();
    CEquipChangeItem* FindWorking(const CItemID& key);

    const CGameCore* m_pCore;
    changeequip::LookIdOf m_lookIdOf;
    BOOL m_bBuilt = FALSE;
    DWORD m_dwCharacterId;
    std::vector<CEquipChangeItem> m_opening;
    CEquipChangeItemChild m_grid;
    CRy3DCharaWindow m_preview;
    CChildChangeEquip m_pane;
    std::vector<CEquipChangeItem> m_working;
    CDetailFetch m_fetch;
    SCharaAppearance m_appearance;
    SEquipLook m_look;
    CEquipChangeItem m_slots[changeequip::SLOTS];
};
