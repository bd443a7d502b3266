// The tavern's crew windows and its fortune teller. The employ window hires
// sailors of three kinds in batches against the ship's room and the purse;
// the fire window dismisses a number of sailors entered on a calculator,
// asking first when the crew would fall below the required crew; the
// fortune window lays out five cards, one of which the player picks before
// paying the fee. Each hands its choice to the command controller, which
// sends it and ends the command (and so the window).
#pragma once

#include <vector>

#include "game/model/tavern.h"
#include "ui/calcwindow.h"
#include "ui/commandwindow.h"
#include "ui/selectlist.h"

class CGameCore;

// ---- Sailor lists --------------------------------------------------------------------------------

// A sailor kind of the tavern: still, count, name, price.
class CListSailorItem : public CSelectListItem {
public:
    explicit CListSailorItem(const CSailor* sailor);
    void BuildParts(const RECT& rect, CRyDrawLink* list) override;

private:
    const CSailor* m_pSailor;
};

class CListSailorChild : public CListBaseChild {
    DECLARE_DYNAMIC(CListSailorChild)
public:
    CListSailorChild() : CListBaseChild(48) {}
    ~CListSailorChild() override;
    // One row per sailor of the child's own copy; a row's user value is its
    // index.
    void Fill(const CSailorList& sailors);
    const CSailor* SailorAt(DWORD index) const { return index < m_sailors.size() ? &m_sailors[index] : nullptr; }

protected:
    // The sailor tip over the hovered kind; closed with none.
    void OnHoverItem(CSelectListItem* row) override;

private:
    std::vector<CSailor> m_sailors;
};

// A batch of sailors: still, count.
class CGridSailorItem : public CSelectGridItem {
public:
    explicit CGridSailorItem(const CSailor* sailor);
    void BuildParts(const RECT& cell, CRyDrawLink* list) override;

private:
    const CSailor* m_pSailor;
};

class CGridSailorChild : public CSelectGridChild {
    DECLARE_DYNAMIC(CGridSailorChild)
public:
    CGridSailorChild() : CSelectGridChild(50, 50, 48, 48) {}
    ~CGridSailorChild() override;
    // One cell per sailor of the child's own copy; a cell's user value is
    // its index.
    void Fill(const CSailorList& sailors);
    const CSailor* SailorAt(DWORD index) const { return index < m_sailors.size() ? &m_sailors[index] : nullptr; }
    // The options grid shows no tips.
    void SetTips(BOOL on) { m_bTips = on; }

protected:
    // The sailor tip over the hovered cell; closed with none.
    void OnHoverItem(CSelectGridItem* item) override;

private:
    std::vector<CSailor> m_sailors;
    BOOL m_bTips = TRUE;
};

// ---- Employ --------------------------------------------------------------------------------------

// The crew's three ratings after hiring, each (sum / crew + 9) / 10, the
// skills capped; 0 for an empty crew.
struct SCrewRatings {
    int level = 0;
    int skill1 = 0;
    int skill2 = 0;
};
SCrewRatings ComputeCrewRatings(const CSelectEmploySailorData& data, const CSailorList& hired);

class CSelectEmploySailorWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CSelectEmploySailorWindow)
public:
    enum { WINDOW_ID = 30021, ID_OK = 12000, ID_CANCEL = 12001 };
    int GetCloseCommandId() const override { return ID_CANCEL; }
    enum { ID_KINDS = 20044, ID_OPTIONS = 20045, ID_HIRED = 20046 };
    enum : DWORD { ID_COST = 0x80000000u, ID_FIGURES = 0x90000000u, ID_PURSE_ROW = 0x10000000u };
    // The record's values by meaning.
    enum { SAILORS, REQUIRED, MAXIMUM, LEVEL, SKILL1, SKILL1_CAP, SKILL2, SKILL2_CAP };
    static constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
    static constexpr D3DCOLOR kShort = 0xFFFF8080;

    CSelectEmploySailorWindow(const CGameCore* core, const CSelectEmploySailorData& data);
    ~CSelectEmploySailorWindow() override;

    using CCommandBaseWindow::Create;
    BOOL Create(CDxWindow* parent);
    const char* GetWindowClassName() const override { return "CSelectEmploySailorWindow"; }
    int Close(int withSound) override;
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    void OnTimer(DWORD ms) override;
    // The hover text of a figure's user value (1 crew gauge, 2 to 4 the
    // ratings, 5 the purse), empty for any other.
    CString HelpText(DWORD user) const;

    int Value(int index) const { return SHORT(m_data.GetValue(index)); }
    const CSailorList& GetOptions() const { return m_options; }
    const CSailorList& GetHired() const { return m_hired; }
    int HiredCount() const;
    LONGLONG TotalPrice() const;
    DWORD GetPurse() const;
    CListSailorChild& GetKinds() { return m_kinds; }
    CGridSailorChild& GetOptionGrid() { return m_optionGrid; }
    CGridSailorChild& GetHiredGrid() { return m_hiredGrid; }

private:
    void Redraw();
    void TakeOption(DWORD index);
    void Submit();

    const CGameCore* m_pCore;
    CSelectEmploySailorData m_data;
    CSailorList m_options;
    CSailorList m_hired;
    CListSailorChild m_kinds;
    CGridSailorChild m_optionGrid;
    CGridSailorChild m_hiredGrid;
};

// ---- Fire ----------------------------------------------------------------------------------------

class CSelectFireSailorWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CSelectFireSailorWindow)
public:
    enum { WINDOW_ID = 30022, ID_OK = 12000, ID_CANCEL = 12001, ID_CALC = 20061, ID_QUESTION = 10036 };
    int GetCloseCommandId() const override { return ID_CANCEL; }
    enum : DWORD { ID_GAUGE = 0x90000000u };
    static constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
    static constexpr D3DCOLOR kShort = 0xFFFF8080;

    explicit CSelectFireSailorWindow(const CSelectFireSailorData& data);
    ~CSelectFireSailorWindow() override;

    using CCommandBaseWindow::Create;
    BOOL Create(CDxWindow* parent);
    const char* GetWindowClassName() const override { return "CSelectFireSailorWindow"; }
    int Close(int withSound) override;
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    void OnTimer(DWORD ms) override;

    int Sailors() const { return SHORT(m_data.m_dwValue[0]); }
    int RequiredSailors() const { return SHORT(m_data.m_dwValue[1]); }
    int MaxSailors() const { return SHORT(m_data.m_dwValue[2]); }
    CRyCalcWin& GetCalc() { return m_calc; }
    CYesNoWindow& GetQuestion() { return m_question; }
    BOOL CanFire() const;

private:
    void Update();
    void Fire();

    CSelectFireSailorData m_data;
    CRyCalcWin m_calc;
    CYesNoWindow m_question;
};

// ---- Fortune -------------------------------------------------------------------------------------

class CGridFortuneItem : public CSelectGridItem {
public:
    explicit CGridFortuneItem(const CTarot& card) : m_card(card) {}
    void BuildParts(const RECT& cell, CRyDrawLink* list) override;

private:
    CTarot m_card;
};

class CGridFortuneChild : public CSelectGridChild {
    DECLARE_DYNAMIC(CGridFortuneChild)
public:
    CGridFortuneChild() : CSelectGridChild(50, 50, 48, 48) {}
    ~CGridFortuneChild() override;
    void Fill(const CTarotList& cards);
};

class CSelectFortuneWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CSelectFortuneWindow)
public:
    enum { WINDOW_ID = 30014, ID_OK = 12000, ID_CANCEL = 12001, ID_CARDS = 20036 };
    int GetCloseCommandId() const override { return ID_CANCEL; }
    enum : DWORD { ID_FEE = 0x80000000u, ID_PURSE_ROW = 0x90000000u };
    static constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
    static constexpr D3DCOLOR kShort = 0xFFFF8080;

    CSelectFortuneWindow(const CGameCore* core, const CFortuneData& data);
    ~CSelectFortuneWindow() override;

    using CCommandBaseWindow::Create;
    BOOL Create(CDxWindow* parent);
    const char* GetWindowClassName() const override { return "CSelectFortuneWindow"; }
    int Close(int withSound) override;
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    void OnTimer(DWORD ms) override;

    LONGLONG Fee() const { return LONGLONG(m_data.m_dwValue); }
    DWORD GetPurse() const;
    // A card is chosen, it may be, and the purse pays the fee.
    BOOL CanAsk() const;
    CGridFortuneChild& GetCards() { return m_cards; }

private:
    void UpdateOk();

    const CGameCore* m_pCore;
    CFortuneData m_data;
    CGridFortuneChild m_cards;
};
