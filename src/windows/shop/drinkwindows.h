// The tavern's two drink windows. The select window orders up to two drinks
// for the own character, one of the first group (kinds 0, 2 and 3) and one
// of the second; their effects raise the character's gauge. The order
// window treats the ship's crew to one drink. Both hand the choice to the
// command controller, which sends it and ends the command (and so the
// window).
#pragma once

#include <vector>

#include "game/model/tavern.h"
#include "ui/commandwindow.h"
#include "ui/rybutton.h"
#include "ui/selectlist.h"
#include "windows/shop/drinkwords.h"

class CGameCore;

// One drink of the menu: still, name, effect, price.
class CListDrinkItem : public CSelectListItem {
public:
    explicit CListDrinkItem(const CDrinkItem* drink);
    void BuildParts(const RECT& rect, CRyDrawLink* list) override;

private:
    const CDrinkItem* m_pDrink;
};

class CListDrinkChild : public CListBaseChild {
    DECLARE_DYNAMIC(CListDrinkChild)
public:
    CListDrinkChild() : CListBaseChild(48) {}
    ~CListDrinkChild() override;
    // Replaces the rows with one per drink of the child's own copy; a row's
    // user value is the drink's index in the list.
    void Fill(const CDrinkItemList& drinks);
    const CDrinkItem* DrinkAt(DWORD index) const { return index < m_drinks.size() ? &m_drinks[index] : nullptr; }

protected:
    // The drink's explanation tip over the hovered row; closed with none.
    void OnHoverItem(CSelectListItem* row) override;

private:
    std::vector<CDrinkItem> m_drinks;
};

class CSelectDrinkWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CSelectDrinkWindow)
public:
    enum { WINDOW_ID = 30001, ID_OK = 12000, ID_CANCEL = 12001, ID_SLOT = 12002, ID_LIST = 14000 };
    int GetCloseCommandId() const override { return ID_CANCEL; }
    enum : DWORD { ID_CHANGING = 0x80000000u, ID_PURSE_ROW = 0x10000000u };
    static constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
    static constexpr D3DCOLOR kShort = 0xFFFF8080;
    static constexpr D3DCOLOR kDoubled = 0xFF80FFFF;

    // The remembered last choices live in the words (the client's record).
    CSelectDrinkWindow(const CGameCore* core, SDrinkWindowWords* words, const CDrinkMenuData& menu);
    ~CSelectDrinkWindow() override;

    using CCommandBaseWindow::Create;
    BOOL Create(CDxWindow* parent);
    const char* GetWindowClassName() const override { return "CSelectDrinkWindow"; }
    int Close(int withSound) override;
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    void OnTimer(DWORD ms) override;

    // The drink in slot 0 or 1, none when empty.
    const CDrinkItem* GetSlot(int slot) const { return slot == 0 || slot == 1 ? m_pSlot[slot] : nullptr; }
    // The effect a slot adds (doubled with both slots filled), 0 when empty.
    int SlotEffect(int slot) const;
    LONGLONG SummedPrice() const;
    DWORD GetPurse() const;
    CListDrinkChild& GetList() { return m_list; }
    CStillShadowLampButton& GetSlotButton(int slot) { return m_slotButton[slot & 1]; }

private:
    void Choose(DWORD index);
    void Redraw();
    void Submit();

    const CGameCore* m_pCore;
    SDrinkWindowWords* m_pWords;
    BYTE m_byFlag = 0;
    std::vector<CDrinkItem> m_drinks;
    CListDrinkChild m_list;
    const CDrinkItem* m_pSlot[2] = {nullptr, nullptr};
    CStillShadowLampButton m_slotButton[2];
};

class CDrinkOrderWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CDrinkOrderWindow)
public:
    enum { WINDOW_ID = 30002, ID_OK = 12000, ID_CANCEL = 12001 };
    enum : DWORD { ID_COST_ROW = 0x80000000u, ID_HOVER_ROW = 0x40000000u, ID_STILL = 0x20000000u };
    static constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
    static constexpr D3DCOLOR kShort = 0xFFFF8080;

    CDrinkOrderWindow(const CGameCore* core, const CDrinkOrderData& data);
    ~CDrinkOrderWindow() override;

    using CCommandBaseWindow::Create;
    BOOL Create(CDxWindow* parent);
    const char* GetWindowClassName() const override { return "CDrinkOrderWindow"; }
    int Close(int withSound) override;
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    void OnTimer(DWORD ms) override;

    // The record's fields by their meaning.
    int Sailors() const { return SHORT(m_data.m_wValue[0]); }
    int MaxSailors() const { return SHORT(m_data.m_wValue[1]); }
    int RequiredSailors() const { return SHORT(m_data.m_wValue[2]); }
    int CrewValue() const { return m_data.m_wValue[3]; }
    LONGLONG Price() const { return m_data.m_llAmount1; }
    LONGLONG Cost() const { return m_data.m_llAmount2; }
    DWORD GetPurse() const;
    // The tooltip text of the hovered primitive's user value (0 the crew
    // gauge, 1 the purse), empty for any other.
    CString HelpText(DWORD user) const;

private:
    const CGameCore* m_pCore;
    CDrinkOrderData m_data;
};
