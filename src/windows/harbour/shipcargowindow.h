// The ship cargo window: the four supplies, the goods in the hold, the load
// against the capacity and the ship's 3D view. It is opened with the goods'
// keys and fetches their details 42 at a time once the player's own ship is
// known. From it the player opens the divert window (goods into supplies;
// the cargo window stays open, disabled until the server's answer) and the
// discard window (its request ends the command); each is shown in the cargo
// window's place.
#pragma once

#include <vector>

#include "game/model/shipcargo.h"
#include "ui/commandwindow.h"
#include "windows/common/detailfetch.h"
#include "windows/harbour/cargowindows.h"
#include "windows/harbour/shippartsview.h"

// The load row: supplies and goods against the capacity, with their help.
class CShipCargoCapaChild : public CRyBaseWindow {
    DECLARE_DYNAMIC(CShipCargoCapaChild)
public:
    enum : DWORD { ID_ROW = 0x80000000u };
    ~CShipCargoCapaChild() override;
    void SetValues(LONG supplies, LONG goods, LONG capacity);
    LONG GetSupplies() const { return m_nSupplies; }
    LONG GetGoods() const { return m_nGoods; }
    LONG GetCapacity() const { return m_nCapacity; }
    void OnTimer(DWORD ms) override;
    void BuildFrame() override {}

private:
    LONG m_nSupplies = 0;
    LONG m_nGoods = 0;
    LONG m_nCapacity = 0;
};

class CShipCargoWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CShipCargoWindow)
public:
    enum { WINDOW_ID = 30088, COMMAND_CODE = 72, DESTROY_CODE = 73, BATCH = 42 };
    enum {
        ID_CLOSE = 12000,
        ID_DIVERT = 12001,
        ID_DESTROY = 12002,
        ID_PREVIEW = 20054,
        ID_SUPPLIES = 10062,
        ID_GOODS = 10063,
        ID_LOAD = 10064,
        ID_DIVERT_WINDOW = 10060,
        ID_DESTROY_WINDOW = 10061,
    };
    int GetCloseCommandId() const override { return ID_CLOSE; }

    // The cargo as opened; detailsFollow: the server sends the goods'
    // details unasked.
    CShipCargoWindow(const CShipCargoData& cargo, BOOL detailsFollow);
    ~CShipCargoWindow() override;

    using CCommandBaseWindow::Create;
    BOOL CreateCentered(CDxWindow* parent);
    const char* GetWindowClassName() const override { return "CShipCargoWindow"; }
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    void OnTimer(DWORD ms) override;
    int Close(int withSound) override;
    BOOL OnWindowAnswer(const SCommandWindowAnswer& answer) override;

    // The goods' details: 1 taken (or not this window's), 0 refused (the
    // command ends).
    int MergeCargoDetails(const CShipCargoArray& records, int serial, int result);
    // The server's answer to a divert: the supplies and the goods by item
    // id; 1 always (an answer of another serial changes nothing).
    int ApplyCargoChange(int serial, const CShipCargoArray& supplies, const CShipCargoArray& goods);
    void UpdateContents();

    BOOL IsBuilt() const { return m_bBuilt; }
    const CShipCargoData& GetCargo() const { return m_cargo; }
    CCargoSupplyChild& GetSupplyChild() { return m_supplyChild; }
    CGridCargoTradeChild& GetGoodsGrid() { return m_goodsGrid; }
    CShipCargoCapaChild& GetLoadRow() { return m_loadRow; }
    CRy3DShipWindow& GetPreview() { return m_preview; }
    CDivertWindow& GetDivertWindow() { return m_divertWindow; }
    CDestroyCargoWindow& GetDestroyWindow() { return m_destroyWindow; }

private:
    int RequestGoodsDetails(const std::vector<int>& batch);
    void Build();
    void OpenDivert();
    void OpenDestroy();
    void SendDivert();
    void SendDestroy();
    void ReturnHere();

    BOOL m_bBuilt = FALSE;
    CShipCargoData m_cargo;
    CDetailFetch m_fetch{*this, BATCH};
    CRy3DShipWindow m_preview;
    CCargoSupplyChild m_supplyChild;
    CGridCargoTradeChild m_goodsGrid;
    CShipCargoCapaChild m_loadRow;
    CDivertWindow m_divertWindow;
    CDestroyCargoWindow m_destroyWindow;
};
