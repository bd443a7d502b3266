// A ship's twenty part slots as a fixed diagram (six sails, five broadside
// and two single cannons, three armour, two special equipment, the
// figurehead and the emblem): one section sprite per part kind and one
// button per slot the ship has, with the part's tip under the cursor; and
// the popup that shows the parts that come with a ship at the shipyard,
// next to the ship's 3D view and its load.
#pragma once

#include "data/shipinfo.h"
#include "game/model/shipdata.h"
#include "ui/commandwindow.h"
#include "ui/rybutton.h"
#include "windows/common/preview3d.h"

// A slot button: its layout also moves the frame drawn with it.
class CShipPartsButton : public CStillShadowLampButton {
    DECLARE_DYNAMIC(CShipPartsButton)
};

class CShipPartsInfoChild : public CRyBaseWindow {
    DECLARE_DYNAMIC(CShipPartsInfoChild)
public:
    enum { WIDTH = 346, HEIGHT = 274, FIRST_BUTTON = 12000, SLOTS = 20 };
    enum : DWORD { SECTION_ID = 0x10000000, STYLE_EMPTY = 0x200000, STYLE_PART = 0x4200000 };
    enum : DWORD { FRAME_SPRITE = 593, SINGLE_CANNON_SPRITE1 = 522, SINGLE_CANNON_SPRITE2 = 523 };

    ~CShipPartsInfoChild() override;
    using CRyBaseWindow::Create;
    BOOL CreateAt(POINT at, DWORD style, int id, CDxWindow* parent);
    void SetShip(const CRyShipData& ship) { m_ship = ship; }
    // Indexes of 20 and more are ignored.
    void SetSlot(int index, const CShipPartsData& part);
    void Refresh();
    void BuildFrame() override {}
    void OnCommand(int id, int code, int value) override;
    void OnTimer(DWORD ms) override;

    // Slot position: the part kind and the image's top-left; FALSE when the
    // ship has no such slot.
    BOOL SlotAt(int slot, POINT* at) const;
    CShipPartsButton* GetButton(int slot) { return slot >= 0 && slot < SLOTS ? &m_buttons[slot] : nullptr; }
    const CShipPartsData& GetSlot(int slot) const { return m_slots[slot]; }
    int GetTipSlot() const { return m_nTipSlot; }

private:
    void ShowSlotTip(int slot);

    CRyShipData m_ship;
    CShipPartsData m_slots[SLOTS];
    CShipPartsButton m_buttons[SLOTS];
    int m_nTipSlot = -1;
};

// The popup's load row: 9549 over it.
class CShipPartsInfoDrawChild : public CRyBaseWindow {
    DECLARE_DYNAMIC(CShipPartsInfoDrawChild)
public:
    ~CShipPartsInfoDrawChild() override;
    void BuildFrame() override {}
    void OnTimer(DWORD ms) override;
};

class CShipPartsPopupWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CShipPartsPopupWindow)
public:
    enum { WINDOW_ID = 30036, ID_OK = 12000, ID_VIEW = 20054, ID_SLOTS = 10061, ID_LOAD = 10060 };
    enum { PARTS_CODE = 74 };

    ~CShipPartsPopupWindow() override;
    // The ship and its look stay the creator's.
    BOOL CreateFor(CRyShipData* ship, CShipInfo* look, CDxWindow* parent);
    using CCommandBaseWindow::Create;
    const char* GetWindowClassName() const override { return "CShipPartsPopupWindow"; }
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    void OnTimer(DWORD ms) override;
    int Close(int withSound) override;
    // The parts answer: slot counts, fitted parts and eight look values.
    void SetPartsInfo(const CRyShipData& ship, const CShipInfo& look);

    BOOL IsBuilt() const { return m_bBuilt; }
    BOOL IsRequested() const { return m_bRequested; }
    CShipPartsInfoChild& GetSlots() { return m_slotView; }
    CRy3DShipWindow& GetView() { return m_view; }

private:
    void FillSlots();
    void Build();

    BOOL m_bRequested = FALSE;
    BOOL m_bBuilt = FALSE;
    CRyShipData* m_pShip = nullptr;
    CShipInfo* m_pLook = nullptr;
    CShipPartsArray m_slots;
    CShipPartsInfoDrawChild m_loadChild;
    CShipPartsInfoChild m_slotView;
    CRy3DShipWindow m_view;
};
