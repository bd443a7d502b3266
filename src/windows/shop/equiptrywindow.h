// The try-on window: the equipment a shop offers, tried on the own
// character before buying. The candidates fill a grid; a click puts one into
// the slot of its kind (a second click takes it off again), the six slots
// show the chosen pieces or else what the character wears, with the four
// values summed over them, and the 3D preview wears the shown pieces. Trying
// changes nothing on the server. The buy windows that embed it create it
// with the pieces to try, hide themselves while it shows, and take over
// again when it posts 30066 on closing.
#pragma once

#include <vector>

#include "game/model/equipment.h"
#include "ui/commandwindow.h"
#include "ui/rybutton.h"
#include "ui/selectgrid.h"
#include "windows/common/equipslots.h"
#include "windows/common/preview3d.h"

class CGameCore;

// A candidate: tried while it is chosen for its slot.
struct CEquipTryItem {
    LONG m_bTried = 0;
    CEquipData m_data;
};

// A candidate's cell: its still, the special mark, the tried mark and the
// frame; grey and not clickable while its mark byte's low nibble is set.
class CChildGridEquipTryItem : public CSelectGridItem {
public:
    CChildGridEquipTryItem(const CEquipTryItem* item, DWORD index);
    void BuildParts(const RECT& cell, CRyDrawLink* list) override;
    const CEquipTryItem* GetItem() const { return m_pItem; }
    // Candidates with a special mark cannot be tried.
    static BOOL CanTry(const CEquipData& data) { return (data.m_byAttr1 & 0x0F) == 0; }

private:
    const CEquipTryItem* m_pItem;
};

// The candidates' grid; a click posts (grid id, 0, the candidate's index).
class CChildGridEquipTry : public CSelectGridChild {
    DECLARE_DYNAMIC(CChildGridEquipTry)
public:
    CChildGridEquipTry() : CSelectGridChild(50, 50, 48, 48) {}
    ~CChildGridEquipTry() override;
    // One cell per candidate, the scroll position kept within the new end.
    void SetList(const std::vector<CEquipTryItem>& items);
    void OnHoverItem(CSelectGridItem* item) override;
};

// The six slots: the slot pictures with their names as help, a button per
// slot with the shown piece (the chosen candidate, else the worn piece;
// enabled only while a candidate is chosen) and the four value rows.
class CChildTryEquip : public CRyBaseWindow {
    DECLARE_DYNAMIC(CChildTryEquip)
public:
    enum { WIDTH = 332, HEIGHT = 300, STYLE = 0x20, ID_SLOT = 12000 };
    enum : DWORD { ID_PICTURE = 0x80000000u, ID_STATS = 0x40000000u, FIRST_PICTURE = 510 };

    CChildTryEquip();
    ~CChildTryEquip() override;
    using CRyBaseWindow::Create;
    BOOL Create(POINT at, int id, CDxWindow* parent);
    void OnCreate() override;
    void OnTimer(DWORD ms) override;
    void OnCommand(int id, int code, int value) override;
    void BuildFrame() override {}

    void SetWorn(int slot, const CEquipData& worn);
    void SetChosen(const CEquipTryItem* const (&chosen)[equipslots::SLOTS]);
    void Refresh();
    // The chosen candidate's record, else the worn one.
    const CEquipData& GetShown(int slot) const;
    // The value summed over the shown pieces that hold an item.
    LONG GetTotal(int stat) const;
    CStillShadowLampButton& GetButton(int slot) { return m_buttons[slot]; }
    static CString HelpText(DWORD id, DWORD user);

private:
    const CEquipTryItem* m_chosen[equipslots::SLOTS] = {};
    CEquipData m_worn[equipslots::SLOTS];
    CStillShadowLampButton m_buttons[equipslots::SLOTS];
};

class CEquipTryWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CEquipTryWindow)
public:
    enum { WINDOW_ID = 30066, WIDTH = 724, HEIGHT = 394, STYLE = 0x10 };
    enum { ID_CLOSE = 12000, ID_GRID = 20000, ID_SLOTS = 20001, CLOSED = WINDOW_ID };
    int GetCloseCommandId() const override { return ID_CLOSE; }
    enum { TITLE_IMAGE = 46, TITLE_TEXT = 3802, EXTRA_DETAIL = 2 };
    enum : DWORD { STATIC_ID = 0x20000000u };

    explicit CEquipTryWindow(const CGameCore* core = nullptr, equipslots::LookIdOf looks = {});
    ~CEquipTryWindow() override;

    // Takes the six worn pieces and the candidates (copies, in list order; the
    // value is kept unused) and creates the window top-level under the
    // owner, to which it reports its closing. The owner shows it.
    using CCommandBaseWindow::Create;
    BOOL Create(const CEquipData* worn, const CEquipDataList& candidates, DWORD value, CDxWindow* owner);
    const char* GetWindowClassName() const override { return "CEquipTryWindow"; }
    void SetItemLooks(equipslots::LookIdOf looks) { m_lookIdOf = std::move(looks); }
    void OnCreate() override;
    void OnDestroy() override;
    void OnTimer(DWORD ms) override;
    void OnCommand(int id, int code, int value) override;
    int Close(int withSound) override;

    // A candidate by index: into the slot of its kind, or out of it when it
    // is the slot's choice; kinds above 5 are ignored.
    void ToggleTry(int index);
    void ClearSlot(int slot);

    BOOL IsBuilt() const { return m_bBuilt; }
    const std::vector<CEquipTryItem>& GetCandidates() const { return m_candidates; }
    const CEquipTryItem* GetChosen(int slot) const { return equipslots::IsSlot(slot) ? m_chosen[slot] : nullptr; }
    const SCharaAppearance& GetAppearance() const { return m_appearance; }
    const SEquipLook& GetEquipLook() const { return m_look; }
    DWORD GetValue() const { return m_dwValue; }
    CChildTryEquip& GetSlots() { return m_slots; }
    CChildGridEquipTry& GetGrid() { return m_grid; }
    CRy3DCharaWindow& GetPreview() { return m_preview; }

private:
    const CGameCore* Core() const;
    void Build();
    void RefreshTry();
    void MakeLook();

    const CGameCore* m_pCore;
    equipslots::LookIdOf m_lookIdOf;
    int m_nSavedImage = -1;
    int m_nSavedText = -1;
    BOOL m_bBuilt = FALSE;
    const CEquipTryItem* m_chosen[equipslots::SLOTS] = {};
    CChildTryEquip m_slots;
    CRy3DCharaWindow m_preview;
    CChildGridEquipTry m_grid;
    SCharaAppearance m_appearance;
    SEquipLook m_look;
    CEquipData m_worn[equipslots::SLOTS];
    std::vector<CEquipTryItem> m_candidates;
    DWORD m_dwValue = 0;
};

// The owners' side: the kind-0 pieces of a list tried on over the six worn
// pieces in the owner's embedded try-on window (an open one is destroyed
// first; nothing happens for a list without equipment), the owner hidden;
// FALSE when nothing opened.
BOOL OpenEquipTry(CEquipTryWindow& window, const CEquipData* worn, const CEquipDataList& list, DWORD value,
                  CDxWindow& owner);
// The try-on window closed: it is destroyed and the owner shown again.
void CloseEquipTry(CEquipTryWindow& window, CDxWindow& owner);
