// The market window: the market's two price lists side by side, each row a
// goods with its price, its rate as a number and a bar, and a trend mark.
// It sends nothing of its own; closing it ends the command.
#pragma once

#include "game/model/marketgoods.h"
#include "ui/commandwindow.h"
#include "ui/selectlist.h"

class CListMarketItem : public CSelectListItem {
public:
    CListMarketItem(const CMarketData* data, DWORD index);
    void BuildParts(const RECT& rect, CRyDrawLink* list) override;
    const CMarketData* GetData() const { return m_pData; }

    // The rate bar's colour: orange from 100 on, cyan below.
    static D3DCOLOR RateColour(int rate);

private:
    const CMarketData* m_pData;
};

class CListMarketChild : public CListBaseChild {
public:
    enum { ROW_HEIGHT = 48, MIN_ROW_WIDTH = 254, NAME_X = 52 };
    CListMarketChild() : CListBaseChild(ROW_HEIGHT) {}
    void SetList(const CMarketDataArray& list);
    const CMarketDataArray& GetList() const { return m_list; }
    static int RowWidth(const CMarketData& data);
    void OnHoverItem(CSelectListItem* item) override;

private:
    CMarketDataArray m_list;
};

class CMarketWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CMarketWindow)
public:
    enum { WINDOW_ID = 30058, WIDTH = 644, HEIGHT = 374, ID_CLOSE = 12000, ID_LEFT = 14000, ID_RIGHT = 14001 };
    int GetCloseCommandId() const override { return ID_CLOSE; }

    explicit CMarketWindow(const SCommandWindowInit& init);
    ~CMarketWindow() override;

    using CCommandBaseWindow::Create;
    BOOL Create(CDxWindow* parent);
    const char* GetWindowClassName() const override { return "CMarketWindow"; }
    void OnCreate() override;
    int Close(int withSound) override;

    const CMarketDataArray& GetFirst() const { return m_first; }
    const CMarketDataArray& GetSecond() const { return m_second; }
    CListMarketChild& GetLeft() { return m_left; }
    CListMarketChild& GetRight() { return m_right; }

private:
    CMarketDataArray m_first;
    CMarketDataArray m_second;
    CListMarketChild m_left;
    CListMarketChild m_right;
};
