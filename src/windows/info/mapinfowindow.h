// The map information window (command 69): one world-map area at a time
// with its picture, the known towns and arrows to the neighbouring areas;
// the player moves by the arrows or the area list and may hide the parts of
// an area he has not explored. The picture is drawn by the map screen child.
#pragma once

#include <optional>
#include <vector>

#include "common/currentcontext.h"
#include "game/model/mapinfo.h"
#include "ui/commandwindow.h"
#include "ui/rycombobox.h"

class CDataWorldMap;
class CDataMapTable;
class CGameCore;
class CRyMap;
class CSprite;

// The map window's choice that outlives it: the application holds one for
// the run, a test its own.
struct SMapInfoSettings : public CCurrentContext<SMapInfoSettings> {
    SMapInfoSettings() = default;
    BOOL hideUnexplored = TRUE;
};

class CMapScreenChild : public CRyBaseWindow {
    DECLARE_DYNAMIC(CMapScreenChild)
public:
    enum { WIDTH = 512, HEIGHT = 256, TILE = 128 };
    enum : DWORD { ID_TOWN = 0x80000000u, ID_HIGHLIGHT = 0x40000000u };
    static constexpr D3DCOLOR kBackground = 0xFFB2BEAD;
    static constexpr D3DCOLOR kUnexplored = 0xFF000000;
    static constexpr D3DCOLOR kInaccessible = 0xFF808080;

    CMapScreenChild(const CGameCore* core, const CMapInfo& info) : m_pCore(core), m_info(info) {}
    ~CMapScreenChild() override;
    // Shows the area (0 none) and draws it.
    void ShowArea(int area);
    int GetArea() const { return m_nArea; }
    // The town tip and the hovered town's blinking mark.
    void OnTimer(DWORD ms) override;
    // The map table record of the hovered town mark, none without one.
    const std::optional<DWORD>& GetHoveredTown() const { return m_hovered; }
    // The town mark graphic: 236 for a town of a non-zero state, else 235,
    // two more for a town of kind 9, 10, 11, 14 or 15.
    static DWORD TownGraphic(int state, LONG townKind);

private:
    void Redraw();
    // Opens the town tip of a mark's record; FALSE when the record is no
    // town of the area.
    BOOL OpenTownTip(DWORD record, const RECT& anchor);

    const CGameCore* m_pCore;
    CMapInfo m_info;
    int m_nArea = 0;
    std::optional<DWORD> m_hovered;
};

class CMapInfoWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CMapInfoWindow)
public:
    enum { WINDOW_ID = 30115, ID_CLOSE = 12000, ID_HIDE = 12001, ID_AREA_LIST = 12002, ID_LIST = 10060 };
    int GetCloseCommandId() const override { return ID_CLOSE; }
    enum { ID_SCREEN = 10061, ARROWS = 8, MIN_NAME_WIDTH = 160 };
    enum : DWORD { ID_ARROW = 0x10000000u, ID_NAME = 0x80000000u, ARROW_GRAPHIC = 0x20050 };
    static constexpr D3DCOLOR kWhite = 0xFFFFFFFF, kGrey = 0xFF909090, kLit = 0xFF98EDE1;

    struct CMapParts {
        const CDataWorldMap* pRecord;
        BOOL bVisible;
    };

    CMapInfoWindow(const CGameCore* core, CRyMap* map, const CMapInfo& info);
    ~CMapInfoWindow() override;

    using CCommandBaseWindow::Create;
    BOOL Create(CDxWindow* parent);
    int Close(int withSound) override;
    void OnCreate() override;
    void OnDestroy() override;
    void OnTimer(DWORD ms) override;
    void OnCommand(int id, int code, int value) override;
    int OnLButtonDown(UINT flags, POINT point) override;
    // Losing the activation drops the lit arrow.
    void OnActivate(int active) override;
    // The arrow the mouse lights, -1 for none.
    int GetHoveredArrow() const { return m_nHovered; }

    // The area a direction (0..7) leads to when it is visible, else 0.
    int NeighbourOf(int direction) const;
    // Moves to the area and shows it.
    void ShowArea(int area);
    void OpenAreaList();

    int GetCurrentArea() const { return m_nArea; }
    int GetNameWidth() const { return m_nNameWidth; }
    const std::vector<CMapParts>& GetVisibleAreas() const { return m_visible; }
    CMapScreenChild& GetScreen() { return m_screen; }
    CRyComboBox& GetAreaList() { return m_areaList; }
    CSprite* GetArrow(int i) const { return m_arrows[i]; }

private:
    BOOL IsVisible(int area) const;
    void ApplyCurrentAreaRule();
    void RebuildVisible();
    void SetArrowColour(int i, D3DCOLOR colour);
    D3DCOLOR ArrowColour(int i) const;
    void UpdateListButton();

    const CGameCore* m_pCore;
    CRyMap* m_pMap;
    CMapInfo m_info;
    std::vector<CMapParts> m_areas;
    std::vector<CMapParts> m_visible;
    CMapScreenChild m_screen;
    CRyComboBox m_areaList;
    CSprite* m_arrows[ARROWS] = {};
    int m_nHovered = -1;
    int m_nArea = 0;
    int m_nNameWidth = MIN_NAME_WIDTH;
};
