// The items of the belongings that can be used now, in a sorted grid with
// their pictures and counts; those that cannot be used at the moment are
// greyed and cannot be used. Using the chosen item or closing ends the
// command at once.
#pragma once

#include <vector>

#include "data/itemid.h"
#include "net/protocol/notify_chara.h"
#include "ui/commandwindow.h"
#include "ui/selectgrid.h"

using SUseItem = CCharaItemNotifyObj::SItem;

// The fields of a usable item.
namespace useitem {
inline CItemID Key(const SUseItem& item) { return CItemID(item.dwValue[0], item.dwValue[1], item.dwValue[2]); }
inline LONG ItemId(const SUseItem& item) { return LONG(item.dwValue[3]); }
inline DWORD Value(const SUseItem& item) { return item.dwValue5; }
inline DWORD Unusable(const SUseItem& item) { return item.dwValue6; }
inline DWORD Grade(const SUseItem& item) { return item.dwValue7; }
inline DWORD Count(const SUseItem& item) { return item.dwValue8; }
// The rank the list sorts by first: other kinds -1, equipment 1, then
// kinds 19, 18, 15, 20 and 21 from 2 to 6.
int Order(LONG itemId);
// Rank, item id, then the higher grade first; equal items keep their order.
void Sort(std::vector<SUseItem>& items);
}  // namespace useitem

class CGridUseItem : public CSelectGridItem {
public:
    static constexpr D3DCOLOR kGrey = 0xFF909090u;
    explicit CGridUseItem(const SUseItem& item);
    void BuildParts(const RECT& cell, CRyDrawLink* list) override;
    const SUseItem& GetItem() const { return m_item; }

private:
    SUseItem m_item;
};

class CGridUseItemChild : public CSelectGridChild {
    DECLARE_DYNAMIC(CGridUseItemChild)
public:
    CGridUseItemChild() : CSelectGridChild(50, 50, 48, 48) {}
    ~CGridUseItemChild() override;
    void SetItems(const std::vector<SUseItem>& items);
    const SUseItem* GetSelectedUseItem() const;
    void OnHoverItem(CSelectGridItem* item) override;

private:
    std::vector<SUseItem> m_items;
    DWORD m_dwTipOwner = 1;
};

class CUseItemWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CUseItemWindow)
public:
    enum { WINDOW_ID = 30081, WIDTH = 340, HEIGHT = 374, ID_USE = 12000, ID_CLOSE = 12001, ID_GRID = 10060 };
    int GetCloseCommandId() const override { return ID_CLOSE; }

    explicit CUseItemWindow(std::vector<SUseItem> items);
    ~CUseItemWindow() override;
    using CCommandBaseWindow::Create;
    BOOL Create(CDxWindow* parent);
    int GetWindowId() const override { return WINDOW_ID; }
    const char* GetWindowClassName() const override { return "CUseItemWindow"; }
    int Close(int withSound) override;
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;

    const std::vector<SUseItem>& GetItems() const { return m_items; }
    CGridUseItemChild& GetGrid() { return m_grid; }
    BOOL IsUseEnabled() const;
    void UseSelected();

private:
    void UpdateUseButton();

    std::vector<SUseItem> m_items;
    CGridUseItemChild m_grid;
};
