/*
 * Shows rows of icon or colour cells, of which the mouse can select one, marked by a frame.
 * CreateFromParams copies the values and creates the window, and OnCreate makes the cell sprites
 * and the two frames. Each sprite carries its row and column in its user value, which CellAt reads
 * back to turn a mouse point into a cell. A press is held in m_pressed under mouse capture; a
 * release over the same cell moves the selection and posts the packed cell to the parent.
 */
#include "ui/selectors.h"

#include "settings/options.h"

IMPLEMENT_DYNAMIC(CStyleSelectChild, CRyBaseWindow)
IMPLEMENT_DYNAMIC(CColorSelectChild, CStyleSelectChild)

namespace {

constexpr D3DCOLOR kWhite = 0xFFFFFFFF, kGrey = 0xFF909090;
constexpr D3DCOLOR kFrameColour = 0xFF0BD2AA, kDisabledFrameColour = 0xFF067660;
constexpr DWORD kFirstStyleIcon = 415, kLastStyleIcon = 430, kSwatch = 430, kNoColour = 431;
constexpr UINT kFrameLayer = 1, kCellLayer = 2;

D3DCOLOR Greyed(D3DCOLOR colour)
{
    // Scales each colour channel by 144 / 255, rounding down, and keeps alpha: 255 becomes 144 and
    // 200 becomes 112, so white turns into kGrey.
    auto channel = [&](int shift) { return ((colour >> shift) & 0xFF) * 144 / 255; };
    return (colour & 0xFF000000u) | (channel(16) << 16) | (channel(8) << 8) | channel(0);
}

// Row 1, column 3 gives 0x00010003. The column must fit in the low 16 bits; CellAt and the
// parent's command rely on this packing.
DWORD CellValue(int row, int column) { return (static_cast<DWORD>(row) << 16) | static_cast<DWORD>(column); }

}  // namespace

CStyleSelectChild::~CStyleSelectChild()
{
    if (HasParentOrChild()) Destroy();
    // The frames are members and still exist here, so the lists are released before the primitives
    // in them are destroyed.
    ReleaseDrawLinks();
}

void FillSequence(CStyleParamArray& row, int n)
{
    row.RemoveAll();
    for (int i = 0; i < n; ++i) {
        CStyleParam value(static_cast<DWORD>(i));
        row.Add(value);
    }
}

BOOL CStyleSelectChild::CreateFromParams(POINT origin, const CStyleParamLink& rows, int id, CDxWindow* parent)
{
    m_rows.RemoveAll();
    INT_PTR longest = 0;
    for (INT_PTR r = 0; r < rows.GetSize(); ++r) {
        CStyleParamArray copy;
        for (INT_PTR c = 0; c < rows[r].GetSize(); ++c) {
            CStyleParam value = rows[r][c];
            copy.Add(value);
        }
        longest = copy.GetSize() > longest ? copy.GetSize() : longest;
        m_rows.Add(copy);
    }
    // Cleared before Create, because OnCreate already places the selection frame from m_selected.
    m_selected = m_pressed = POINT{-1, -1};
    // The longest row sets the width, and shorter rows leave their end empty. Each row adds 32 to
    // the height, so two rows make 64.
    const RECT rect{origin.x, origin.y, origin.x + CELL_SIZE * static_cast<LONG>(longest) + 8,
                    origin.y + 32 * static_cast<LONG>(m_rows.GetSize())};
    return Create(rect, MODE_CHILD, STYLE_HIT_OUTSIDE_PARENT, id, parent);
}

BOOL CStyleSelectChild::IsSelectorEnabled() const { return HasParentOrChild() && !(m_dwState & STATE_INACTIVE); }

DWORD CStyleSelectChild::GetParam(int column, int row) const
{
    // A cell outside the rows gives 0, which a caller cannot tell from a cell whose value is 0.
    if (row < 0 || row >= m_rows.GetSize() || column < 0 || column >= m_rows[row].GetSize()) return 0;
    return m_rows[row][column].value;
}

BOOL CStyleSelectChild::SelectParam(DWORD value)
{
    // The first match wins, searched row by row. Without a match the selection stays, and in
    // neither case is the parent notified.
    for (INT_PTR r = 0; r < m_rows.GetSize(); ++r)
        for (INT_PTR c = 0; c < m_rows[r].GetSize(); ++c)
            if (m_rows[r][c].value == value) {
                SetSelection(static_cast<int>(c), static_cast<int>(r));
                return TRUE;
            }
    return FALSE;
}

void CStyleSelectChild::SetSelection(int column, int row)
{
    m_selected = POINT{column, row};
    PlaceSelectionFrame();
}

// With nothing selected the position is minus one cell both ways, so the frame lies up and left of
// the first cell.
POINT CStyleSelectChild::GetSelection() const { return POINT{CELL_SIZE * m_selected.x, CELL_SIZE * m_selected.y}; }

void CStyleSelectChild::PlaceSelectionFrame()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    const POINT at = GetSelection();
    // Once in the list the frame is only moved and recoloured, so repeated calls do not insert it
    // twice.
    if (m_selectionFrame.GetOwner() == list) {
        m_selectionFrame.MoveTo(at);
        m_selectionFrame.SetColour(IsSelectorEnabled() ? kFrameColour : kDisabledFrameColour);
        return;
    }
    m_selectionFrame.SetGraphic(FRAME_GRAPHIC, at, IsSelectorEnabled() ? kFrameColour : kDisabledFrameColour);
    list->Insert(&m_selectionFrame, kFrameLayer);
}

void CStyleSelectChild::BuildCells() { AddCells(FALSE); }

void CStyleSelectChild::AddCells(BOOL colours)
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    // The old cells go first, so a rebuild does not stack a second set on them.
    list->RemoveById(CELL_ID, TRUE);
    const BOOL enabled = IsSelectorEnabled();
    int number = 0;
    for (INT_PTR r = 0; r < m_rows.GetSize(); ++r)
        for (INT_PTR c = 0; c < m_rows[r].GetSize(); ++c, ++number) {
            const DWORD value = m_rows[r][c].value;
            DWORD graphic;
            D3DCOLOR colour;
            if (!colours) {
                // The number runs on across rows: cell 0 takes graphic 415, cell 14 takes 429, and
                // cell 15 and later ones take 430.
                graphic = number < 15 ? kFirstStyleIcon + static_cast<DWORD>(number) : kLastStyleIcon;
                colour = enabled ? kWhite : kGrey;
            } else if (value != 0) {
                // A value other than 0 is itself the colour that tints the swatch; 0 has a graphic
                // of its own.
                graphic = kSwatch;
                colour = enabled ? value : Greyed(value);
            } else {
                graphic = kNoColour;
                colour = enabled ? kWhite : kGrey;
            }
            const int x = CELL_SIZE * static_cast<int>(c) + 5, y = CELL_SIZE * static_cast<int>(r) + 5;
            if (CSprite* cell = list->AddSprite(graphic, x, y, kCellLayer, colour)) {
                cell->SetId(CELL_ID);
                cell->SetUserValue(CellValue(static_cast<int>(r), static_cast<int>(c)));
            }
        }
}

void CStyleSelectChild::OnCreate()
{
    CRyBaseWindow::OnCreate();
    BuildCells();
    PlaceSelectionFrame();
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (list && m_hoverFrame.GetOwner() != list) {
        m_hoverFrame.SetGraphic(FRAME_GRAPHIC, 0, 0, kFrameColour);
        m_hoverFrame.SetVisible(FALSE);
        list->Insert(&m_hoverFrame, kFrameLayer);
    }
}

void CStyleSelectChild::OnDestroy()
{
    CRyBaseWindow::OnDestroy();
    m_pressed = POINT{-1, -1};
}

POINT CStyleSelectChild::CellAt(POINT client) const
{
    const CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    POINT cell{-1, -1};
    if (!list) return cell;
    const POINT local = list->AddOrigin(client);
    // The last one drawn is the topmost.
    for (CDrawPrimitive* p = list->First(); p; p = list->Next(p)) {
        // The frames share this list with the cells, so primitives are picked by id. A user value
        // of 0x00010003 unpacks to x 3, y 1.
        if (!(p->GetId() & CELL_ID)) continue;
        const RECT r = p->GetRect();
        if (PtInRect(&r, local))
            cell = POINT{static_cast<LONG>(p->GetUserValue() & 0xFFFF), static_cast<LONG>(p->GetUserValue() >> 16)};
    }
    return cell;
}

void CStyleSelectChild::CancelPress()
{
    // Capture is released only if a press here took it.
    if (m_pressed.x != -1 || m_pressed.y != -1) {
        ReleaseCapture();
        m_pressed = POINT{-1, -1};
    }
    m_hoverFrame.SetVisible(FALSE);
}

int CStyleSelectChild::OnLButtonDown(UINT, POINT point)
{
    const POINT cell = CellAt(point);
    m_pressed = POINT{-1, -1};
    // A press beside the cells or on the selected one starts nothing: no capture, frame or sound.
    if (cell.x == -1 || (cell.x == m_selected.x && cell.y == m_selected.y)) return 1;
    m_pressed = cell;
    SetCapture();
    m_hoverFrame.MoveTo(CELL_SIZE * cell.x, CELL_SIZE * cell.y);
    m_hoverFrame.SetVisible(TRUE);
    PlaySoundEffect(PRESS_SOUND, 0);
    return 1;
}

int CStyleSelectChild::OnMouseMove(UINT, POINT point)
{
    if (m_pressed.x == -1 && m_pressed.y == -1) return 1;
    const POINT cell = CellAt(point);
    // The frame shows whether a release now would count; m_pressed stays, so coming back shows it
    // again.
    m_hoverFrame.SetVisible(cell.x == m_pressed.x && cell.y == m_pressed.y);
    return 1;
}

int CStyleSelectChild::OnLButtonUp(UINT, POINT point)
{
    m_hoverFrame.SetVisible(FALSE);
    if (m_pressed.x == -1 && m_pressed.y == -1) return 1;
    ReleaseCapture();
    const POINT cell = CellAt(point);
    if (cell.x == m_pressed.x && cell.y == m_pressed.y) {
        // The selection moves before the parent is told, so it is current when the command
        // arrives.
        SetSelection(cell.x, cell.y);
        if (CDxWindow* parent = GetParent())
            parent->PostCommand(GetId(), 0, static_cast<int>(CellValue(cell.y, cell.x)));
    }
    m_pressed = POINT{-1, -1};
    return 1;
}

void CStyleSelectChild::OnActivate(int active)
{
    CRyBaseWindow::OnActivate(active);
    // A window that loses activation may not see the button come up, so the press ends here.
    if (!active) CancelPress();
}

void CStyleSelectChild::OnActivateApp(int active)
{
    CRyBaseWindow::OnActivateApp(active);
    if (!active) CancelPress();
}

void CStyleSelectChild::OnEnable(int enable)
{
    CRyBaseWindow::OnEnable(enable);
    CancelPress();
    // Colours are chosen from IsSelectorEnabled when cells are made, so they are made again after
    // the base call.
    BuildCells();
    PlaceSelectionFrame();
}
