// The trading-house purchase window: the hongs on offer to the player's
// company, each with its picture, town and price, beside the selected
// hong's capacity and requirements against the company's own figures. Only
// a hong the offer marks buyable can be bought; the purchase is asked once
// more and then sent by the command controller, which ends the command.
#pragma once

#include "game/model/charainfo.h"
#include "ui/commandwindow.h"
#include "ui/messagebox.h"
#include "ui/selectlist.h"

class CGameCore;
class CRyMap;

// Where the town names and the home field's class come from: the world map
// when it knows the field, else the core's town table.
struct SHongWindowSources {
    const CGameCore* core = nullptr;
    const CRyMap* map = nullptr;
};

// A hong row: its picture, its town, its price and the coin; grey when it
// cannot be bought.
class CListHongItem : public CSelectListItem {
public:
    CListHongItem(const CHongData* hong, const SHongWindowSources& sources);
    void BuildParts(const RECT& rect, CRyDrawLink* list) override;

private:
    const CHongData* m_pHong;
    SHongWindowSources m_sources;
};

// The list of the offer, 48 pixels a row, over its own copy of the hongs.
class CListHongChild : public CListBaseChild {
    DECLARE_DYNAMIC(CListHongChild)
public:
    enum { ROW_HEIGHT = 48, MIN_ROW_WIDTH = 244, NAME_X = 52 };

    CListHongChild() : CListBaseChild(ROW_HEIGHT) {}
    ~CListHongChild() override;
    // One row per hong, the scroll positions kept within the new range.
    void Rebuild(const CHongDataArray& hongs, const SHongWindowSources& sources);
    const CHongData* HongAt(int index) const;
    const CHongData* Selected() const { return HongAt(GetCurSel()); }

private:
    CHongDataArray m_hongs;
};

class CCompanyBuyHongWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CCompanyBuyHongWindow)
public:
    enum { WINDOW_ID = 30077, WIDTH = 708, HEIGHT = 390 };
    enum { ID_BUY = 12000, ID_CLOSE = 12001, ID_LIST = 10060, ID_QUESTION = 10036 };
    int GetCloseCommandId() const override { return ID_CLOSE; }
    enum : DWORD { HELP_ID = 0x10000000, SELECTION_ID = 0x80000000, SELECTION_VALUES_ID = 0x90000000 };
    // The hover texts by the help primitive's user value.
    enum { HELP_HOME_CLASS_TWO = 0, HELP_HOME = 1, HELP_GOLD = 2, HELP_MEMBERS = 3, HELP_VALUE = 4 };

    CCompanyBuyHongWindow(const SHongWindowSources& sources, const SCompanyShopRecord& record);
    ~CCompanyBuyHongWindow() override;

    using CCommandBaseWindow::Create;
    // 708 x 390 centred.
    BOOL Create(CDxWindow* parent);
    void OnCreate() override;
    void OnTimer(DWORD ms) override;
    int Close(int withSound) override;
    void OnCommand(int id, int code, int value) override;

    // The selected hong's picture, town, capacity, requirements and price;
    // Buy only for a buyable selection.
    void DrawSelection();
    // The question 4217 over the window.
    void AskBuy();

    const SCompanyShopRecord& GetRecord() const { return m_record; }
    CListHongChild& GetList() { return m_list; }
    CYesNoWindow& GetQuestion() { return m_question; }

private:
    void DrawFixed();
    void ShowHoverText();

    SHongWindowSources m_sources;
    SCompanyShopRecord m_record;
    CListHongChild m_list;
    CYesNoWindow m_question;
};
