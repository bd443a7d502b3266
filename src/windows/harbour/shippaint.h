// The shipyard's look windows on the ship in use: the paint window picks
// the two paint colours from a palette of thirty swatches and colour 0, the
// sail design window the sail style, design and variant from the yard's
// offer. Both work on a copy of the ship's look shown in the 3D preview,
// enable their button while the copy differs from the ship's own look, and
// send the choice through the command controller.
#pragma once

#include <vector>

#include "data/shipinfo.h"
#include "game/model/saildesign.h"
#include "ui/commandwindow.h"
#include "ui/selectgrid.h"
#include "ui/selectors.h"
#include "windows/harbour/shiplook.h"
#include "windows/harbour/shippartsview.h"

// ---- The palette -------------------------------------------------------------------------------

namespace shippaint {
inline constexpr int kPaletteRows = 4;
inline constexpr int kSwatchesPerRow = 10;
inline constexpr int kColourIndexes = 31;
// The swatch colour of colour index 1 to 30; 0 for index 0 and beyond 30.
D3DCOLOR SwatchColour(int index);
// The palette's position (column, row) of a colour index; index 0 (and an
// index beyond 30) is the single button of row 0.
POINT ColourCell(int index);
// The colour index of a palette position: 10 (row - 1) + column + 1, 0 in
// row 0.
BYTE ColourIndexAt(int column, int row);
// Row 0 holds the one value 0, rows 1 to 3 ten swatches each.
void BuildPalette(CStyleParamLink& rows);
}  // namespace shippaint

// ---- Paint --------------------------------------------------------------------------------------

class CShipPaintWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CShipPaintWindow)
public:
    enum { WINDOW_ID = 30047, COMMAND_CODE = 80, WIDTH = 664, HEIGHT = 350 };
    enum { ID_PAINT = 12000, ID_CLOSE = 12001, ID_COLOUR1 = 14000, ID_COLOUR2 = 14001, ID_PREVIEW = 20054 };

    explicit CShipPaintWindow(DWORD offerValue) : m_dwOfferValue(offerValue) {}
    ~CShipPaintWindow() override;

    using CCommandBaseWindow::Create;
    BOOL CreateCentered(CDxWindow* parent);
    const char* GetWindowClassName() const override { return "CShipPaintWindow"; }
    void OnCreate() override;
    void OnTimer(DWORD ms) override;
    void OnCommand(int id, int code, int value) override;
    int Close(int withSound) override;

    // Stores the colour index of the palette position in colour 1 (14000)
    // or colour 2 (14001).
    void SetColour(int selector, int column, int row);
    // Colour 1 or 2 differs from the ship's own.
    BOOL IsChanged() const;
    void Submit();

    BOOL IsBuilt() const { return m_bBuilt; }
    DWORD GetOfferValue() const { return m_dwOfferValue; }
    const CShipInfo& GetLook() const { return m_look; }
    CColorSelectChild& GetSelector(int which) { return which == 0 ? m_colour1 : m_colour2; }
    CRy3DShipWindow& GetPreview() { return m_preview; }

private:
    void BuildContent();
    void CreateChildren();
    void DrawLabels();
    void UpdatePaint();

    BOOL m_bBuilt = FALSE;
    CShipInfo m_look;
    DWORD m_dwOfferValue;
    CColorSelectChild m_colour1;
    CColorSelectChild m_colour2;
    CRy3DShipWindow m_preview;
    COwnShipOutlineWait m_outline;
};

// ---- Sail design -------------------------------------------------------------------------------

// A design cell: the design's picture (still set 2, group 4, number design
// id + 1) under the cell frame (sprite 593).
class CGridSailDesignItem : public CSelectGridItem {
public:
    enum { PART_PICTURE = 0, PART_FRAME = 1 };
    enum : DWORD { FRAME_SPRITE = 593, PICTURE_GROUP = 4 };
    // The user data is the index of the design id in the grid's array.
    CGridSailDesignItem(const DWORD* designId, DWORD index);
    void BuildParts(const RECT& cell, CRyDrawLink* list) override;
    DWORD GetDesignId() const { return *m_pDesignId; }

private:
    const DWORD* m_pDesignId;
};

class CGridSailDesignChild : public CSelectGridChild {
    DECLARE_DYNAMIC(CGridSailDesignChild)
public:
    enum { CELL_SIZE = 48 };
    CGridSailDesignChild() : CSelectGridChild(CELL_SIZE, CELL_SIZE, CELL_SIZE, CELL_SIZE) {}
    ~CGridSailDesignChild() override;
    // One cell per design in order; the scroll position is kept within the
    // new range.
    void SetDesigns(const CSailDesainInfoArray& designs);
    // The design id of the cell index (as the grid's notification gives it);
    // FALSE outside the cells.
    BOOL DesignIdAt(DWORD index, DWORD* id) const;

private:
    std::vector<DWORD> m_ids;
};

class CSailDesignWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CSailDesignWindow)
public:
    enum { WINDOW_ID = 30048, COMMAND_CODE = 79, WIDTH = 714, HEIGHT = 358 };
    enum { ID_SET = 12000, ID_CLOSE = 12001, ID_STYLE = 14000, ID_VARIANT = 14001, ID_GRID = 10060 };
    enum { ID_PREVIEW = 20054, MESSAGE_NO_STYLE = 3721 };

    CSailDesignWindow(const CSailDesignData& offer, DWORD offerValue);
    ~CSailDesignWindow() override;

    using CCommandBaseWindow::Create;
    BOOL CreateCentered(CDxWindow* parent);
    const char* GetWindowClassName() const override { return "CSailDesignWindow"; }
    void OnCreate() override;
    void OnTimer(DWORD ms) override;
    void OnCommand(int id, int code, int value) override;
    int Close(int withSound) override;

    void SetDesign(DWORD designId);
    void SetStyle(int column, int row);
    void SetVariant(int column, int row);
    // The style, design or variant differs from the ship's own.
    BOOL IsChanged() const;
    void Submit();

    BOOL IsBuilt() const { return m_bBuilt; }
    const CShipInfo& GetLook() const { return m_look; }
    const CSailDesainInfoArray& GetDesigns() const { return m_designs; }
    DWORD GetStyleCount() const { return m_dwStyleCount; }
    CStyleSelectChild& GetStyleSelector() { return m_style; }
    CStyleSelectChild& GetVariantSelector() { return m_variant; }
    CGridSailDesignChild& GetGrid() { return m_grid; }
    CRy3DShipWindow& GetPreview() { return m_preview; }

private:
    void BuildContent();
    void CreateChildren();
    void RebuildVariantSelector();
    void DrawLabels();
    void UpdateSail();

    BOOL m_bBuilt = FALSE;
    CShipInfo m_look;
    CSailDesainInfoArray m_designs;
    DWORD m_dwStyleCount;
    DWORD m_dwOfferValue;
    CStyleSelectChild m_style;
    CStyleSelectChild m_variant;
    CGridSailDesignChild m_grid;
    CRy3DShipWindow m_preview;
    COwnShipOutlineWait m_outline;
};
