// Style and colour selectors: a child window with a grid of 24 x 24 choice
// cells (numbered icons of styles, or colour swatches) given as rows of
// 32-bit parameters. The selected cell carries a frame; a pressed cell shows
// a second frame while the pointer stays on it; a completed click selects
// the cell and posts (window id, 0, (row << 16) | column) to the parent.
// A selector outside the window tree or disabled draws greyed.
#pragma once

#include "draw2d/sprite.h"
#include "mfc/collections.h"
#include "ui/rybasewindow.h"

struct CStyleParam {
    DWORD value = 0;
    CStyleParam() = default;
    CStyleParam(DWORD v) : value(v) {}  // NOLINT(google-explicit-constructor)
    bool operator==(const CStyleParam&) const = default;
};
using CStyleParamArray = CArray<CStyleParam, CStyleParam&>;
using CStyleParamLink = CArray<CStyleParamArray, CStyleParamArray&>;

// A row of n values 0, 1, ..., n - 1.
void FillSequence(CStyleParamArray& row, int n);

class CStyleSelectChild : public CRyBaseWindow {
    DECLARE_DYNAMIC(CStyleSelectChild)
public:
    enum : DWORD { CELL_ID = 0x80000000 };
    enum { CELL_SIZE = 24, FRAME_GRAPHIC = 432, PRESS_SOUND = 1536 };

    CStyleSelectChild() = default;
    // Destroyed and its lists released before the embedded primitives go.
    ~CStyleSelectChild() override;

    // Copies the rows and creates the window (24 x longest row + 8 wide, 32
    // x row count high) as a child of style 0x20 at the origin.
    BOOL CreateFromParams(POINT origin, const CStyleParamLink& rows, int id, CDxWindow* parent);
    // Selects the first cell holding the value (rows in order, each from the
    // left); FALSE when none does.
    BOOL SelectParam(DWORD value);
    void SetSelection(int column, int row);
    DWORD GetParam(int column, int row) const;
    // The selection frame's position (24 c, 24 r).
    POINT GetSelection() const;
    POINT GetSelectedCell() const { return m_selected; }
    POINT GetPressedCell() const { return m_pressed; }
    const CSprite& GetSelectionFrame() const { return m_selectionFrame; }
    const CSprite& GetHoverFrame() const { return m_hoverFrame; }
    BOOL IsSelectorEnabled() const;

    void OnCreate() override;
    void OnActivate(int active) override;
    void OnEnable(int enable) override;
    void OnActivateApp(int active) override;
    int OnLButtonDown(UINT flags, POINT point) override;
    int OnLButtonUp(UINT flags, POINT point) override;
    int OnMouseMove(UINT flags, POINT point) override;
    void OnDestroy() override;
    // One sprite per parameter in layer 2 of the client list.
    virtual void BuildCells();

protected:
    // Removes the cells and adds them again: numbered style icons, or
    // colour swatches.
    void AddCells(BOOL colours);

private:
    // The cell under a client point, or (-1, -1).
    POINT CellAt(POINT client) const;
    void PlaceSelectionFrame();
    void CancelPress();

    POINT m_selected = {-1, -1};
    POINT m_pressed = {-1, -1};
    CSprite m_selectionFrame;
    CSprite m_hoverFrame;
    CStyleParamLink m_rows;
};

// The same grid of colour swatches: a value is an ARGB colour, 0 none.
class CColorSelectChild : public CStyleSelectChild {
    DECLARE_DYNAMIC(CColorSelectChild)
public:
    void BuildCells() override { AddCells(TRUE); }
};
