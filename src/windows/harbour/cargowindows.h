// The windows of the ship cargo window in which the player picks what to
// throw overboard (the discard window) or which goods to turn into supplies
// (the divert window). Each works on its own copy of the cargo, moves whole
// entries or amounts between the grid of what is on board (left) and the
// grid of what is chosen (right), shows the hold as it would be afterwards,
// and only tells its owner that the choice was confirmed (code 0) or
// cancelled (code 1): the owner reads the chosen list and sends the request.
// The supply child draws the four supplies with their quantities; the
// divert window and the cargo window both use it.
#pragma once

#include "game/model/shipcargo.h"
#include "ui/calcwindow.h"
#include "ui/commandwindow.h"
#include "ui/selectgrid.h"
#include "windows/common/tradecell.h"

// The days a supply of the first two lasts the fleet's crew: quantity x 10
// per sailor, 999 without sailors.
LONG CargoSupplyDays(LONG quantity);
// The help of a hold gauge: message 9553 with the supplies and the goods.
CString CargoHoldHelp(LONG supplies, LONG goods);

// ---- Cells and grids -----------------------------------------------------------------------------

// A cargo entry's cell: the goods image and its quantity, grey when the cell
// is disabled.
class CGridCargoItem : public CGridTradeItem {
public:
    CGridCargoItem(const CShipCargo* entry, DWORD index);
    void BuildParts(const RECT& cell, CRyDrawLink* list) override;
    const CShipCargo* GetEntry() const { return m_pEntry; }

private:
    const CShipCargo* m_pEntry;
};

class CGridCargoTradeItem : public CGridCargoItem {
public:
    using CGridCargoItem::CGridCargoItem;
};

// A grid of a copy of the ship's cargo entries, one item per entry.
class CGridCargoBase : public CSelectGridChild {
    DECLARE_DYNAMIC(CGridCargoBase)
public:
    using CSelectGridChild::CSelectGridChild;
    const CShipCargoArray& GetCargo() const { return m_cargo; }
    // The entry at the index; null outside.
    const CShipCargo* GetEntry(DWORD index) const;

protected:
    CShipCargoArray m_cargo;
};

// The grid of the discard window: supplies and goods, with their tips.
class CGridCargoChild : public CGridCargoBase {
    DECLARE_DYNAMIC(CGridCargoChild)
public:
    CGridCargoChild() : CGridCargoBase(50, 50, 48, 48) {}
    ~CGridCargoChild() override;
    void SetCargo(const CShipCargoArray& cargo);
    void OnHoverItem(CSelectGridItem* item) override;
};

// The goods grid of the divert and cargo windows. Without the read-only
// style a goods without a divert rate is grey and cannot be pressed, and
// the tip shows the divert; with it the tip shows the goods.
class CGridCargoTradeChild : public CGridCargoBase {
    DECLARE_DYNAMIC(CGridCargoTradeChild)
public:
    CGridCargoTradeChild() : CGridCargoBase(48, 48, 48, 48) {}
    ~CGridCargoTradeChild() override;
    void SetCargo(const CShipCargoArray& cargo);
    void OnHoverItem(CSelectGridItem* item) override;
};

// The four supplies in a row of frames under an optional caption.
class CCargoSupplyChild : public CRyBaseWindow {
    DECLARE_DYNAMIC(CCargoSupplyChild)
public:
    enum { WIDTH = 232, HEIGHT = 88 };
    enum : DWORD { ID_FIXED = 0x80000000u, ID_IMAGE = 0x10000000u };
    ~CCargoSupplyChild() override;
    using CRyBaseWindow::Create;
    BOOL CreateAt(POINT at, int id, CDxWindow* parent);
    void SetCaption(DWORD messageId) { m_dwCaption = messageId; }
    void SetSupplies(const CShipCargoArray& supplies);
    const CShipCargoArray& GetSupplies() const { return m_supplies; }
    void OnCreate() override;
    void OnTimer(DWORD ms) override;
    void BuildFrame() override {}

private:
    void Draw();
    void CloseTip();

    CShipCargoArray m_supplies;
    const CDrawPrimitive* m_pHovered = nullptr;
    DWORD m_dwCaption = 0;
};

// ---- The discard window --------------------------------------------------------------------------

class CDestroyCargoWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CDestroyCargoWindow)
public:
    enum { WIDTH = 664, HEIGHT = 344 };
    enum { ID_OK = 12000, ID_CANCEL = 12001, ID_CARGO = 10060, ID_DISCARD = 10061, ID_CALC = 20061 };
    enum : DWORD { ID_HOLD = 0x80000000u };

    ~CDestroyCargoWindow() override;
    using CCommandBaseWindow::Create;
    BOOL CreateFor(const CShipCargoData& cargo, int id, CDxWindow* parent);
    const char* GetWindowClassName() const override { return "CDestroyCargoWindow"; }
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    void OnTimer(DWORD ms) override;
    int Close(int withSound) override;

    void MoveToDiscard(LONG itemId, LONG amount);
    void ReturnFromDiscard(LONG itemId);
    void Refresh();
    const CShipCargoArray& GetDiscardList() const { return m_discard; }
    const CShipCargoData& GetCargo() const { return m_cargo; }
    CGridCargoChild& GetCargoGrid() { return m_cargoGrid; }
    CGridCargoChild& GetDiscardGrid() { return m_discardGrid; }
    CRyCalcWin& GetCalculator() { return m_calc; }

private:
    CShipCargoArray& SourceOf(LONG itemId);
    void OpenCalculator(const CShipCargo& entry, DWORD index);
    void CloseCalculator();

    CShipCargoData m_cargo;
    CShipCargoArray m_discard;
    CGridCargoChild m_cargoGrid;
    CGridCargoChild m_discardGrid;
    CRyCalcWin m_calc;
    LONG m_nCalcItem = 0;
    CDxWindow* m_pOwner = nullptr;
};

// ---- The divert window ---------------------------------------------------------------------------

class CDivertWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CDivertWindow)
public:
    enum { WIDTH = 664, HEIGHT = 392 };
    enum {
        ID_OK = 12000,
        ID_CANCEL = 12001,
        ID_DIVERT_ALL = 12002,
        ID_RETURN_ALL = 12003,
        ID_WHOLE = 12004,
        ID_ASK = 12005,
        ID_GOODS = 10060,
        ID_DIVERT = 10061,
        ID_SUPPLIES = 10062,
        ID_CALC = 20061,
    };
    enum : DWORD { ID_HOLD = 0x80000000u };

    ~CDivertWindow() override;
    using CCommandBaseWindow::Create;
    BOOL CreateFor(const CShipCargoData& cargo, int id, CDxWindow* parent);
    const char* GetWindowClassName() const override { return "CDivertWindow"; }
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    void OnTimer(DWORD ms) override;
    int Close(int withSound) override;

    void MoveToDivert(LONG itemId, LONG amount);
    void ReturnFromDivert(LONG itemId);
    void DivertAll();
    void ReturnAll();
    void UpdateSupplyPreview();
    void Refresh();
    const CShipCargoArray& GetDivertList() const { return m_divert; }
    const CShipCargoArray& GetSupplyPreview() const { return m_preview; }
    const CShipCargoData& GetCargo() const { return m_cargo; }
    CGridCargoTradeChild& GetGoodsGrid() { return m_goodsGrid; }
    CGridCargoTradeChild& GetDivertGrid() { return m_divertGrid; }
    CCargoSupplyChild& GetSupplyChild() { return m_supplyChild; }
    CRyCalcWin& GetCalculator() { return m_calc; }

private:
    void PickGoods(const CShipCargo& entry, DWORD index);
    void SetAmountRadios();
    void CloseCalculator();

    CShipCargoData m_cargo;
    CShipCargoArray m_divert;
    CShipCargoArray m_preview;
    CCargoSupplyChild m_supplyChild;
    CGridCargoTradeChild m_goodsGrid;
    CGridCargoTradeChild m_divertGrid;
    CRyCalcWin m_calc;
    LONG m_nCalcItem = 0;
    CDxWindow* m_pOwner = nullptr;
};
