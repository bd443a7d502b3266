// The ship equipment window: the parts the player owns in a grid, the
// ship's twenty part slots, the fitting cost, the cannon load against the
// ship's load capacity and the ship's 3D view. A click on a part fits it to
// the first free slot of its kind (the last one when all are taken, whose
// part goes back where it came from), or takes it off when it is fitted to
// this ship; a click on a slot takes its part off. The owned parts come by
// key only and are fetched 32 at a time. At sea the window only shows the
// fitting.
#pragma once

#include <vector>

#include "game/model/shipservice.h"
#include "ui/commandwindow.h"
#include "windows/common/detailfetch.h"
#include "windows/harbour/shippartshop.h"
#include "windows/harbour/shippartsview.h"

// The cost and load rows, with their help.
class CShipEquipInfoDrawChild : public CRyBaseWindow {
    DECLARE_DYNAMIC(CShipEquipInfoDrawChild)
public:
    enum : DWORD { ID_ROW = 0x80000000u };
    ~CShipEquipInfoDrawChild() override;
    void SetData(const CRyShipData& ship, int cannonLoad, LONGLONG cost);
    void OnTimer(DWORD ms) override;
    void BuildFrame() override {}
};

class CShipEquipWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CShipEquipWindow)
public:
    enum { WINDOW_ID = 30087, COMMAND_CODE = 71, BATCH = 32 };
    enum {
        ID_SUBMIT = 12000,
        ID_CLOSE = 12001,
        ID_PREVIEW = 20054,
        ID_INFO = 10060,
        ID_SLOTS = 10061,
        ID_GRID = 10062,
    };
    int GetCloseCommandId() const override { return ID_CLOSE; }

    // The owner's character id, the fitting with the owned parts (by key),
    // the ship; detailsFollow: the server sends the parts' details unasked;
    // readOnly: opened at sea.
    CShipEquipWindow(DWORD ownerId, const CShipEquipData& equip, const CRyShipData& ship, BOOL detailsFollow,
                     BOOL readOnly);
    ~CShipEquipWindow() override;

    using CCommandBaseWindow::Create;
    BOOL CreateCentered(CDxWindow* parent);
    const char* GetWindowClassName() const override { return "CShipEquipWindow"; }
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    void OnTimer(DWORD ms) override;
    int Close(int withSound) override;
    BOOL OnWindowAnswer(const SCommandWindowAnswer& answer) override;

    // The owned parts' details: 1 taken (or not this window's), 0 refused
    // (the command ends).
    int MergePartDetails(const CShipPartsArray& records, int serial, int result);

    // The slot a part of that item id goes to: the first free one of its
    // kind's range, else the range's last; -1 when the ship has no slot for
    // it (a cannon the table lacks has none).
    int FindFreeSlot(LONG itemId) const;
    void FitPart(const CItemID& key);
    void RemovePart(int slot);
    LONGLONG GetFittingCost() const;
    int GetCannonLoad() const;
    BOOL CanSubmit() const;

    BOOL IsBuilt() const { return m_bBuilt; }
    BOOL IsReadOnly() const { return m_bReadOnly; }
    const CShipEquipData& GetEquip() const { return m_equip; }
    const CShipInfo& GetLook() const { return m_look; }
    CGridShipPartChild& GetGrid() { return m_grid; }
    CShipPartsInfoChild& GetSlotPanel() { return m_slotPanel; }
    CShipEquipInfoDrawChild& GetInfoRows() { return m_infoRows; }
    CRy3DShipWindow& GetPreview() { return m_preview; }

private:
    int RequestPartDetails(const std::vector<int>& batch);
    void Build();
    void ReturnToOrigin(const CItemID& key);
    void SetLookItem(int slot, LONG itemId);
    void Refill();
    void UpdateCost();

    DWORD m_dwOwnerId;
    BOOL m_bBuilt = FALSE;
    BOOL m_bReadOnly;
    CRyShipData m_ship;
    CShipInfo m_look;
    BYTE m_byLookValue = 0;
    CShipEquipData m_equip;
    CDetailFetch m_fetch{*this, BATCH};
    CRy3DShipWindow m_preview;
    CShipPartsInfoChild m_slotPanel;
    CGridShipPartChild m_grid;
    CShipEquipInfoDrawChild m_infoRows;
};
