// The town office's investment windows. The investment window offers five
// sizes (1, 2, 5, 10 or 20 units of the server's unit price) and hands the
// chosen amount to the command controller; a size is affordable only when
// the purse covers its whole cost, reckoned in 64 bits, so no amount that
// wrapped is ever shown affordable or sent. The ranking window only shows
// the town's top investors. Both show the current area's political state
// and the town's influence list.
#pragma once

#include <vector>

#include "game/model/tavern.h"
#include "ui/commandwindow.h"
#include "ui/selectlist.h"
#include "windows/service/advicewindows.h"

class CGameCore;
class CRyMap;

// The header of the current area at x0: its name, state and nations.
void DrawAreaHeader(CRyDrawLink& list, const CRyMap* map, const CGameCore* core, int x0);

struct CInvestmentInfo {
    DWORD unitPrice = 0;
    DWORD units = 0;
    DWORD affordable = 0;
};

class CListInvestmentItem : public CSelectListItem {
public:
    static constexpr D3DCOLOR kGrey = 0xFFA6A6A6;
    CListInvestmentItem(const CInvestmentInfo& info, LONGLONG cost);
    void BuildParts(const RECT& rect, CRyDrawLink* list) override;

private:
    CInvestmentInfo m_info;
    LONGLONG m_llCost;
};

class CListInvestmentChild : public CListBaseChild {
    DECLARE_DYNAMIC(CListInvestmentChild)
public:
    CListInvestmentChild() : CListBaseChild(48) {}
    ~CListInvestmentChild() override;
};

class CSelectInvestmentWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CSelectInvestmentWindow)
public:
    enum { WINDOW_ID = 30027, ID_OK = 12000, ID_CANCEL = 12001, ID_LIST = 14000 };
    int GetCloseCommandId() const override { return ID_CANCEL; }
    enum : DWORD { ID_COST = 0x80000000u };
    static constexpr D3DCOLOR kShort = 0xFFFF8080;
    static constexpr DWORD kUnits[5] = {1, 2, 5, 10, 20};

    CSelectInvestmentWindow(const CGameCore* core, CRyMap* map, const CSelectInvestmentData& data);
    ~CSelectInvestmentWindow() override;

    using CCommandBaseWindow::Create;
    BOOL Create(CDxWindow* parent);
    const char* GetWindowClassName() const override { return "CSelectInvestmentWindow"; }
    int Close(int withSound) override;
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    void OnTimer(DWORD ms) override;

    DWORD GetPurse() const;
    // The whole cost of a size (0 past the list), in 64 bits.
    LONGLONG CostOf(int index) const;
    // The purse covers the size's whole cost (and investing is allowed).
    BOOL IsAffordable(int index) const;
    const std::vector<CInvestmentInfo>& GetSizes() const { return m_sizes; }
    int GetSelected() const { return m_nSelected; }
    CListInvestmentChild& GetList() { return m_list; }
    CListInfluenceChild& GetInfluences() { return m_influences; }
    // 424 over the purse row, else 0.
    DWORD HelpTextAt(POINT client) const;

private:
    void UpdateCost();
    void UpdateOK();
    void Submit();

    const CGameCore* m_pCore;
    CRyMap* m_pMap;
    CSelectInvestmentData m_data;
    int m_nSelected = 0;
    std::vector<CInvestmentInfo> m_sizes;
    CListInvestmentChild m_list;
    CListInfluenceChild m_influences;
};

class CListInvestorItem : public CSelectListItem {
public:
    explicit CListInvestorItem(const CInvestorInfo& investor);
    void BuildParts(const RECT& rect, CRyDrawLink* list) override;

private:
    CInvestorInfo m_investor;
};

class CListInvestorChild : public CListBaseChild {
    DECLARE_DYNAMIC(CListInvestorChild)
public:
    CListInvestorChild() : CListBaseChild(48) {}
    ~CListInvestorChild() override;
};

class CSelectInvestmentRankWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CSelectInvestmentRankWindow)
public:
    enum { WINDOW_ID = 30028, ID_CLOSE = 12000, ID_LIST = 14000 };
    int GetCloseCommandId() const override { return ID_CLOSE; }

    CSelectInvestmentRankWindow(const CGameCore* core, CRyMap* map, const CSelectInvestmentRankData& data);
    ~CSelectInvestmentRankWindow() override;

    using CCommandBaseWindow::Create;
    BOOL Create(CDxWindow* parent);
    const char* GetWindowClassName() const override { return "CSelectInvestmentRankWindow"; }
    int Close(int withSound) override;
    void OnCreate() override;

    CListInvestorChild& GetList() { return m_list; }
    CListInfluenceChild& GetInfluences() { return m_influences; }

private:
    const CGameCore* m_pCore;
    CRyMap* m_pMap;
    CSelectInvestmentRankData m_data;
    CListInvestorChild m_list;
    CListInfluenceChild m_influences;
};
