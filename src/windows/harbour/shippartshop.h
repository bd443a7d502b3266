// The shipyard's parts shop: the buy window (one part kind on sale, a chosen
// list of at most five parts, the money and the belongings limit of 50) and
// the sell window (owned parts moved to a chosen list and sold), with the
// part children they show parts in: a priced row list, a cell grid with or
// without prices and the grid of owned parts. Both windows first fetch the
// details of the parts known only by item id or item key, 32 at a time.
#pragma once

#include "game/model/shipservice.h"
#include "ui/commandwindow.h"
#include "ui/selectgrid.h"
#include "ui/selectlist.h"
#include "windows/common/detailfetch.h"

// A part is intact when its durability is not 0 and equals its full
// durability; usable when its durability is not 0.
BOOL IsShipPartIntact(const CShipPartsData& part);
// The mark of a cell: 207 intact, 208 usable but damaged, 0 none.
DWORD ShipPartMark(const CShipPartsData& part);

// ---- The children -----------------------------------------------------------------------------

class CListShipPartItem : public CSelectListItem {
public:
    enum { PART_IMAGE = 0, PART_NAME = 1, PART_PRICE = 2, PART_COIN = 3 };
    CListShipPartItem(const CShipPartsData* part, DWORD index);
    void BuildParts(const RECT& rect, CRyDrawLink* list) override;
    const CShipPartsData& GetPart() const { return *m_pPart; }

private:
    const CShipPartsData* m_pPart;
};

class CListShipPartChild : public CListBaseChild {
    DECLARE_DYNAMIC(CListShipPartChild)
public:
    enum { ROW_HEIGHT = 48, MIN_ROW_WIDTH = 244, NAME_X = 52 };
    CListShipPartChild() : CListBaseChild(ROW_HEIGHT) {}
    ~CListShipPartChild() override;
    // The list's own copy, one row each in order; the scroll positions stay.
    void SetParts(const CShipPartsArray& parts);
    const CShipPartsArray& GetParts() const { return m_parts; }
    const CShipPartsData* GetPart(DWORD index) const
    {
        return index < DWORD(m_parts.GetSize()) ? &m_parts[INT_PTR(index)] : nullptr;
    }
    static int RowWidth(const CShipPartsData& part);
    void OnHoverItem(CSelectListItem* item) override;

private:
    CShipPartsArray m_parts;
};

class CGridShipPartItem : public CSelectGridItem {
public:
    enum { PART_IMAGE = 0, PART_FRAME = 1, PART_PRICE = 2, PART_MARK = 3 };
    enum : DWORD { FRAME_SPRITE = 593 };
    CGridShipPartItem(const CShipPartsData* part, DWORD index, BOOL showPrice);
    void BuildParts(const RECT& cell, CRyDrawLink* list) override;
    const CShipPartsData& GetPart() const { return *m_pPart; }

private:
    const CShipPartsData* m_pPart;
    BOOL m_bShowPrice;
};

class CGridShipPartChild : public CSelectGridChild {
    DECLARE_DYNAMIC(CGridShipPartChild)
public:
    explicit CGridShipPartChild(BOOL showPrice = FALSE);
    ~CGridShipPartChild() override;
    // A copy of the array: the cells point at the copies.
    void SetParts(const CShipPartsArray& parts);
    // The pointers only: the parts stay the list's owner's.
    void SetPartsList(const CShipPartsList& parts);
    // The part of a cell's index; null outside.
    CShipPartsData* GetPart(DWORD index) const { return index < m_shown.size() ? m_shown[index] : nullptr; }
    BOOL GetShowPrice() const { return m_bShowPrice; }
    void OnHoverItem(CSelectGridItem* item) override;

private:
    void Fill();

    BOOL m_bShowPrice;
    CShipPartsArray m_parts;
    std::vector<CShipPartsData*> m_shown;
};

class CGridShipPartHaveItem : public CSelectGridItem {
public:
    enum { PART_IMAGE = 0, PART_MARK = 1 };
    CGridShipPartHaveItem(const CShipPartsData* part, DWORD index);
    void BuildParts(const RECT& cell, CRyDrawLink* list) override;
    const CShipPartsData& GetPart() const { return *m_pPart; }

private:
    const CShipPartsData* m_pPart;
};

class CGridShipPartHaveChild : public CSelectGridChild {
    DECLARE_DYNAMIC(CGridShipPartHaveChild)
public:
    CGridShipPartHaveChild() : CSelectGridChild(48, 48, 48, 48) {}
    ~CGridShipPartHaveChild() override;
    void SetParts(const CShipPartsArray& parts);
    const CShipPartsArray& GetParts() const { return m_parts; }
    void OnHoverItem(CSelectGridItem* item) override;

private:
    CShipPartsArray m_parts;
};

// ---- The windows ------------------------------------------------------------------------------

// What both windows share: the details road, the tooltips and the refresh
// ids.
class CShipPartShopWindow : public CCommandBaseWindow {
public:
    enum { ID_ACT = 12000, ID_CLOSE = 12001, ID_FIRST = 20032, ID_SECOND = 20033 };
    enum { MAX_DETAILS = 32, BELONGINGS_LIMIT = 50, MESSAGE_SEND_FAILED = 1139 };
    enum : DWORD { TIP_ID = 0x10000000u, PRICE_ID = 0x80000000u, GAUGE_ID = 0x90000000u };
    static constexpr D3DCOLOR kRed = 0xFFFF8080;
    static constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
    static constexpr D3DCOLOR kBlack = 0xFF000000;

    CShipPartShopWindow() : m_fetch(*this, MAX_DETAILS) {}
    void OnTimer(DWORD ms) override;

    BOOL IsBuilt() const { return m_bBuilt; }
    BOOL IsWaiting() const { return m_fetch.IsAwaiting(); }
    const CDetailFetch& GetFetch() const { return m_fetch; }
    // The tooltip message of a primitive's user value (0 none).
    virtual DWORD TipMessage(DWORD user) const;
    // The player's money (0 without a character).
    static LONG GetMoney();

protected:
    virtual int SendDetails(const std::vector<int>& batch) = 0;
    virtual void Build() = 0;
    // A refused answer or request: the error box, whose dismissal ends the
    // command.
    void Refuse();
    void ShowTip();
    // The belongings gauge: "%2d/%2d" of count and 50, red above 50.
    void DrawBelongings(CRyDrawLink& list, int count, int x, int y);

    BOOL m_bBuilt = FALSE;
    CDetailFetch m_fetch;
};

class CSelectShipPartBuyWindow : public CShipPartShopWindow {
    DECLARE_DYNAMIC(CSelectShipPartBuyWindow)
public:
    int GetCloseCommandId() const override { return ID_CLOSE; }
    enum { WINDOW_ID = 30010, COMMAND_CODE = 8, WIDTH = 668, HEIGHT = 392 };
    enum { ID_BUY_AND_EQUIP = 12002, ID_OWNED = 20002, MAX_CHOSEN = 5, EQUIP_COMMAND = 20 };

    explicit CSelectShipPartBuyWindow(const CSelectShipPartBuyData& info);
    ~CSelectShipPartBuyWindow() override;

    using CCommandBaseWindow::Create;
    BOOL CreateCentered(CDxWindow* parent);
    const char* GetWindowClassName() const override { return "CSelectShipPartBuyWindow"; }
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    int Close(int withSound) override;
    BOOL OnWindowAnswer(const SCommandWindowAnswer& answer) override;
    DWORD TipMessage(DWORD user) const override;

    // A details answer: 1 taken or ignored, 0 when the answer named a part
    // the window does not have (its handling stops).
    int OnDetails(const CShipPartsArray& shop, const CShipPartsArray& owned, int serial, int result);
    void Choose(DWORD shopIndex);
    void Unchoose(DWORD chosenIndex);
    void Refresh();
    // Buy: the chosen parts' item ids to the controller (none when nothing
    // is chosen).
    void Submit(BOOL equip);
    BOOL CanBuy() const;
    LONGLONG GetChosenTotal() const;
    // The first number of the belongings gauge.
    int GetBelongingsCount() const;

    const CSelectShipPartBuyData& GetInfo() const { return m_info; }
    const CShipPartsList& GetChosen() const { return m_chosen; }
    CListShipPartChild& GetShopList() { return m_shopList; }
    CGridShipPartChild& GetChosenGrid() { return m_chosenGrid; }
    CGridShipPartHaveChild& GetOwnedGrid() { return m_ownedGrid; }
    // The shop's part kind (6 to 11) by its first part.
    int GetPartKind() const;
    // Intact owned parts (cannons only with their table record).
    int CountIntactOwned() const;

protected:
    int SendDetails(const std::vector<int>& batch) override;
    void Build() override;

private:
    void DrawStatic();

    CSelectShipPartBuyData m_info;
    CListShipPartChild m_shopList;
    CGridShipPartChild m_chosenGrid{FALSE};
    CGridShipPartHaveChild m_ownedGrid;
    CShipPartsList m_chosen;
};

class CSelectShipPartSellWindow : public CShipPartShopWindow {
    DECLARE_DYNAMIC(CSelectShipPartSellWindow)
public:
    int GetCloseCommandId() const override { return ID_CLOSE; }
    enum { WINDOW_ID = 30011, COMMAND_CODE = 9, WIDTH = 696, HEIGHT = 374 };
    static constexpr LONGLONG kGoldLimit = 100000000;

    explicit CSelectShipPartSellWindow(const CSelectShipPartSellData& info);
    ~CSelectShipPartSellWindow() override;

    using CCommandBaseWindow::Create;
    BOOL CreateCentered(CDxWindow* parent);
    const char* GetWindowClassName() const override { return "CSelectShipPartSellWindow"; }
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    int Close(int withSound) override;
    BOOL OnWindowAnswer(const SCommandWindowAnswer& answer) override;

    int OnDetails(const CShipPartsArray& parts, int serial, int result);
    void Choose(DWORD ownedIndex);
    void Unchoose(DWORD chosenIndex);
    void Refresh();
    void Submit();
    BOOL CanSell() const;
    LONGLONG GetChosenTotal() const;
    int GetBelongingsCount() const;

    const CSelectShipPartSellData& GetInfo() const { return m_info; }
    const CShipPartsList& GetOwned() const { return m_owned; }
    const CShipPartsList& GetChosen() const { return m_chosen; }
    CGridShipPartChild& GetOwnedGrid() { return m_ownedGrid; }
    CGridShipPartChild& GetChosenGrid() { return m_chosenGrid; }

protected:
    int SendDetails(const std::vector<int>& batch) override;
    void Build() override;

private:
    CSelectShipPartSellData m_info;
    CGridShipPartChild m_ownedGrid{FALSE};
    CGridShipPartChild m_chosenGrid{FALSE};
    CShipPartsList m_owned;
    CShipPartsList m_chosen;
};
