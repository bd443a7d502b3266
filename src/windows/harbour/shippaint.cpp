/*
 * Runs two windows that follow the same course. OnCreate adds the bottom buttons, OnTimer waits
 * for the ship outline and then builds the content once, and OnCommand turns each selection into a
 * change of m_look, followed by a refresh of the preview and of the act button. The character's
 * look is copied into m_look when the content is built, while IsChanged reads the character again
 * at each call. Submit sends values from m_look with the offer value, and closing goes through
 * CancelCommand of the command controller.
 */
#include "windows/harbour/shippaint.h"

#include <algorithm>

#include "data/formatmsg.h"
#include "game/commands/commandrun.h"
#include "game/commands/commandsubmissions.h"
#include "settings/sound/soundsystem.h"

using namespace shiplook;

IMPLEMENT_DYNAMIC(CShipPaintWindow, CCommandBaseWindow)
IMPLEMENT_DYNAMIC(CGridSailDesignChild, CSelectGridChild)
IMPLEMENT_DYNAMIC(CSailDesignWindow, CCommandBaseWindow)

namespace {

constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr D3DCOLOR kBlack = 0xFF000000;
constexpr DWORD kTopStyle = 0x10;
constexpr int kNetWaitAt = 16;
constexpr int kCloseSound = 1537;

// Entry i is the colour with index i + 1, row by row in tens. The order is part of the meaning of
// the index that Submit sends, so moving an entry would make the same index show another colour.
constexpr D3DCOLOR kSwatches[30] = {
    0xFFF2F2F2, 0xFFD78087, 0xFFDD937B, 0xFFA5CDDA, 0xFF87B6C8, 0xFFDDD85B, 0xFFE9B887, 0xFF95C6B5,
    0xFF9ABC77, 0xFFAA99BF, 0xFF808080, 0xFFCC4C5A, 0xFFCE6844, 0xFF4C66B7, 0xFF217584, 0xFFCCB51E,
    0xFFD38C3A, 0xFF269B51, 0xFF7A8E3F, 0xFF8766AA, 0xFF696969, 0xFF9C3D36, 0xFFB8522F, 0xFF2A3870,
    0xFF1A5070, 0xFF93892A, 0xFF805926, 0xFF186433, 0xFF525D28, 0xFF673D83,
};

// Both windows share this pair, so ID_PAINT and ID_SET have to stay 12000 and both ID_CLOSE values
// 12001; EnableAct relies on 12000 as well.
const SCommandButtonPair kButtons[] = {{1, 12000}, {4, 12001}};

// The bottom row with the act button disabled.
void CreateActAndClose(CCommandBaseWindow& window)
{
    window.CreateCommandButtons(kButtons, 2);
    if (CDxWindow* act = window.GetDlgItem(12000)) act->EnableWindow(0);
}

void EnableAct(CCommandBaseWindow& window, BOOL enable)
{
    if (CDxWindow* act = window.GetDlgItem(12000)) act->EnableWindow(enable ? 1 : 0);
}

// The frame step of a look window before its build: the net-wait window
// while the ship outline is awaited; TRUE, with the act button enabled,
// once the window is to be built.
BOOL ReadyToBuild(CCommandBaseWindow& window, COwnShipOutlineWait& outline)
{
    // Runs on each timer tick until the outline is ready; the net-wait window shown here is taken
    // away by HideNetWait in BuildContent.
    if (!outline.Ready()) {
        window.ShowNetWait(kNetWaitAt, kNetWaitAt);
        return FALSE;
    }
    // This state does not last: BuildContent follows in the same tick and ends with an update that
    // sets the button from IsChanged.
    EnableAct(window, TRUE);
    return TRUE;
}

// A selector of one row of the values 0 to count - 1.
BOOL CreateSequenceSelector(CStyleSelectChild& selector, POINT at, int count, int id, CDxWindow* parent)
{
    CStyleParamLink rows;
    CStyleParamArray row;
    FillSequence(row, count);
    rows.Add(row);
    if (!selector.CreateFromParams(at, rows, id, parent)) return FALSE;
    selector.ShowWindow(CDxWindow::SHOW_NOACTIVATE);
    return TRUE;
}

}  // namespace

// ---- The palette -------------------------------------------------------------------------------

D3DCOLOR shippaint::SwatchColour(int index) { return index >= 1 && index <= 30 ? kSwatches[index - 1] : 0; }

POINT shippaint::ColourCell(int index)
{
    // The inverse of ColourIndexAt: index 25 gives column 24 % 10 = 4 and row 24 / 10 + 1 = 3, and
    // from there 10 * 2 + 4 + 1 is 25 again. The added 1 skips row 0, which holds colour 0 alone.
    if (index < 1 || index >= kColourIndexes) return POINT{0, 0};
    return POINT{(index - 1) % kSwatchesPerRow, (index - 1) / kSwatchesPerRow + 1};
}

BYTE shippaint::ColourIndexAt(int column, int row)
{
    // The column is ignored in row 0, where the formula would give a value below 1 for the single
    // cell.
    if (row < 1) return 0;
    return BYTE(kSwatchesPerRow * (row - 1) + column + 1);
}

void shippaint::BuildPalette(CStyleParamLink& rows)
{
    rows.RemoveAll();
    CStyleParamArray none;
    CStyleParam zero(0);
    none.Add(zero);
    rows.Add(none);
    // Here r counts swatch rows from 0, one less than the palette row: r = 2 and c = 9 read entry
    // 29, the last one, which is colour index 30.
    for (int r = 0; r < kPaletteRows - 1; ++r) {
        CStyleParamArray row;
        for (int c = 0; c < kSwatchesPerRow; ++c) {
            CStyleParam swatch(kSwatches[r * kSwatchesPerRow + c]);
            row.Add(swatch);
        }
        rows.Add(row);
    }
}

// ---- Paint --------------------------------------------------------------------------------------

CShipPaintWindow::~CShipPaintWindow() { EndFromDestructor(); }

BOOL CShipPaintWindow::CreateCentered(CDxWindow* parent)
{
    return CDxWindow::Create(CenteredCommandWindowRect(WIDTH, HEIGHT), MODE_TOP, kTopStyle, WINDOW_ID, parent);
}

void CShipPaintWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    CreateActAndClose(*this);
}

void CShipPaintWindow::OnTimer(DWORD ms)
{
    CCommandBaseWindow::OnTimer(ms);
    // Once m_bBuilt is set the outline is not asked about again, so later ticks leave the player's
    // choices in m_look alone.
    if (m_bBuilt || !ReadyToBuild(*this, m_outline)) return;
    BuildContent();
    m_bBuilt = TRUE;
}

void CShipPaintWindow::BuildContent()
{
    // Copied only now, after the wait, so that the outline's values are the ones the children
    // start from; CreateChildren reads m_look for the preview and both selections.
    m_look = OwnLook();
    HideNetWait();
    CreateChildren();
    DrawLabels();
    UpdatePaint();
}

void CShipPaintWindow::CreateChildren()
{
    if (!m_preview.HasParentOrChild() && m_preview.CreateAt(298, 16, ID_PREVIEW, this)) {
        m_preview.SetShip(m_look, OwnDisplayByte());
        m_preview.ShowWindow(SHOW_NOACTIVATE);
    }
    CStyleParamLink palette;
    shippaint::BuildPalette(palette);
    struct Selector {
        CColorSelectChild& child;
        POINT at;
        int id;
        BYTE colour;
    };
    const Selector selectors[] = {{m_colour1, POINT{27, 39}, ID_COLOUR1, Colour1(m_look)},
                                  {m_colour2, POINT{27, 177}, ID_COLOUR2, Colour2(m_look)}};
    for (const Selector& s : selectors) {
        if (s.child.HasParentOrChild() || !s.child.CreateFromParams(s.at, palette, s.id, this)) continue;
        s.child.ShowWindow(SHOW_NOACTIVATE);
        // An index beyond 30, say 40, selects the cell of colour 0, though the copied value in
        // m_look is not altered here.
        const POINT cell = shippaint::ColourCell(s.colour);
        s.child.SetSelection(cell.x, cell.y);
    }
}

void CShipPaintWindow::DrawLabels()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    // Each caption stands 23 pixels above its selector, 16 against 39 and 154 against 177, so
    // these positions and those in CreateChildren have to move together.
    const SLabelBoxEntry labels[] = {{16, 16, 9509, 0}, {16, 154, 9510, 0}};
    AddLabelBoxes(*list, labels, 2, 0, 3, 16);
    list->AddVerticalLine(286, 16, 4, 296, 1, kWhite);
}

void CShipPaintWindow::SetColour(int selector, int column, int row)
{
    // Any id other than ID_COLOUR1 writes colour 2, so callers pass one of the two selector ids.
    BYTE& colour = selector == ID_COLOUR1 ? Colour1(m_look) : Colour2(m_look);
    colour = shippaint::ColourIndexAt(column, row);
}

BOOL CShipPaintWindow::IsChanged() const
{
    // Compared with the ship and not with the last choice, so picking the ship's own two colours
    // again disables the button.
    const CShipInfo own = OwnLook();
    return Colour1(m_look) != Colour1(own) || Colour2(m_look) != Colour2(own);
}

void CShipPaintWindow::UpdatePaint()
{
    if (m_preview.HasParentOrChild()) m_preview.SetShip(m_look, OwnDisplayByte());
    EnableAct(*this, IsChanged());
}

void CShipPaintWindow::Submit()
{
    // The order matters: colour 1 goes first, colour 2 second.
    const BYTE colours[2] = {Colour1(m_look), Colour2(m_look)};
    CommandSubmissions().SubmitShipPaint(m_dwOfferValue, colours);
}

int CShipPaintWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(kCloseSound, 0);
    CommandRun().CancelCommand();
    return 1;
}

void CShipPaintWindow::OnCommand(int id, int code, int value)
{
    // Commands with another code stop here and do not reach the base class, unlike in the sail
    // design window, which checks the code case by case.
    if (code != 0) return;
    switch (id) {
    case ID_COLOUR1:
    case ID_COLOUR2:
        // The selector packs the column into the low 16 bits and the row into the high 16:
        // 0x00020003 is column 3, row 2, which becomes colour 10 + 3 + 1 = 14.
        SetColour(id, value & 0xFFFF, (value >> 16) & 0xFFFF);
        UpdatePaint();
        return;
    case ID_PAINT: Submit(); return;
    case ID_CLOSE: CommandRun().CancelCommand(); return;
    default: CCommandBaseWindow::OnCommand(id, code, value);
    }
}

// ---- The design grid -----------------------------------------------------------------------------

CGridSailDesignItem::CGridSailDesignItem(const DWORD* designId, DWORD index) : m_pDesignId(designId)
{
    static constexpr SPartDef kParts[] = {{0, 0, 6}, {2, 2, 0}};
    m_dwUser = index;
    SetPrims(kParts, 2);
}

void CGridSailDesignItem::BuildParts(const RECT& cell, CRyDrawLink* list)
{
    if (Place(cell, list)) return;
    ClearPrims();
    POINT frame{};
    GetPrimPos(&frame, PART_FRAME);
    if (CSprite* sprite = list->AddSprite(FRAME_SPRITE, frame.x, frame.y, 7, kWhite)) {
        sprite->SetGraphicInRect(FRAME_SPRITE, frame.x, frame.y, CGridSailDesignChild::CELL_SIZE - 4,
                                 CGridSailDesignChild::CELL_SIZE - 4, kWhite);
        GetPrim(PART_FRAME).primitive = sprite;
    }
    POINT picture{};
    GetPrimPos(&picture, PART_PICTURE);
    GetPrim(PART_PICTURE).primitive = list->AddStillAt(2, PICTURE_GROUP, *m_pDesignId + 1, picture, 7, kWhite);
}

CGridSailDesignChild::~CGridSailDesignChild() { EndFromDestructor(); }

void CGridSailDesignChild::SetDesigns(const CSailDesainInfoArray& designs)
{
    const auto add = [&] {
        m_ids.clear();
        for (INT_PTR i = 0; i < designs.GetSize(); ++i) m_ids.push_back(designs[i].GetDesignId());
        // A second loop on purpose: the cells keep pointers into m_ids, and a push_back after the
        // first cell was made could move the array and leave them dangling.
        for (std::size_t i = 0; i < m_ids.size(); ++i) AddItem(new CGridSailDesignItem(&m_ids[i], DWORD(i)));
    };
    // Before the grid exists there is no view to keep.
    if (HasParentOrChild()) {
        RefillItems(*this, ERefillSelection::Clear, add);
    } else {
        // The old cells go first because they point into m_ids, which add clears.
        RemoveAllItems();
        add();
    }
}

BOOL CGridSailDesignChild::DesignIdAt(DWORD index, DWORD* id) const
{
    // On FALSE the caller's value is left untouched.
    if (index >= m_ids.size()) return FALSE;
    *id = m_ids[index];
    return TRUE;
}

// ---- Sail design -------------------------------------------------------------------------------

CSailDesignWindow::CSailDesignWindow(const CSailDesignData& offer, DWORD offerValue)
    : m_dwStyleCount(offer.GetStyleCount()), m_dwOfferValue(offerValue)
{
    m_designs.Append(offer.GetDesigns());
}

CSailDesignWindow::~CSailDesignWindow() { EndFromDestructor(); }

BOOL CSailDesignWindow::CreateCentered(CDxWindow* parent)
{
    return CDxWindow::Create(CenteredCommandWindowRect(WIDTH, HEIGHT), MODE_TOP, kTopStyle, WINDOW_ID, parent);
}

void CSailDesignWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    CreateActAndClose(*this);
}

void CSailDesignWindow::OnTimer(DWORD ms)
{
    CCommandBaseWindow::OnTimer(ms);
    if (m_bBuilt || !ReadyToBuild(*this, m_outline)) return;
    BuildContent();
    m_bBuilt = TRUE;
}

void CSailDesignWindow::BuildContent()
{
    // Needed before the children are made, since RebuildVariantSelector both reads the design and
    // may lower the variant in m_look.
    m_look = OwnLook();
    HideNetWait();
    CreateChildren();
    DrawLabels();
    UpdateSail();
}

void CSailDesignWindow::CreateChildren()
{
    if (!m_preview.HasParentOrChild() && m_preview.CreateAt(348, 16, ID_PREVIEW, this)) {
        m_preview.SetShip(m_look, OwnDisplayByte());
        m_preview.ShowWindow(SHOW_NOACTIVATE);
    }
    // An offer without styles gets no selector; DrawLabels writes a message in its place, and the
    // look keeps the style it came with.
    if (!m_style.HasParentOrChild() && m_dwStyleCount > 0 &&
        CreateSequenceSelector(m_style, POINT{19, 39}, int(m_dwStyleCount), ID_STYLE, this)) {
        // The style value can serve as the column because the selector's single row holds 0 to
        // count - 1 in order.
        m_style.SetSelection(Style(m_look), 0);
        if (StylePermission(m_look) == 0) m_style.EnableWindow(0);
    }
    RebuildVariantSelector();
    if (!m_grid.HasParentOrChild() && m_grid.Create(RECT{16, 106, 320, 282}, 0x50060, ID_GRID, this)) {
        m_grid.SetLayout(8, 8, 8, 8, 8, 8, 4);
        m_grid.ShowWindow(SHOW_NOACTIVATE);
        m_grid.SetDesigns(m_designs);
        // The last cell of the look's design, else the first; the look stays.
        int selected = 0;
        for (INT_PTR i = 0; i < m_designs.GetSize(); ++i)
            if (m_designs[i].GetDesignId() == Design(m_look)) selected = int(i);
        m_grid.SetCurSel(selected);
    }
}

void CSailDesignWindow::RebuildVariantSelector()
{
    DWORD count = 0;
    if (const CSailDesignInfo* design = m_designs.FindByDesignId(Design(m_look))) {
        // Keeps the variant within the design's range: variant 5 with a count of 3 becomes 2. When
        // this happens during the build, the look already differs from the ship's own and the act
        // button starts enabled.
        count = design->GetVariantCount();
        // Compared unsigned: a count of 0 keeps the variant.
        Variant(m_look) = BYTE(std::min<DWORD>(Variant(m_look), count - 1));
    }
    // The number of cells depends on the design, so the selector is made anew each time. It is
    // destroyed before the test for 0, so a design without variants, or one not in the offer,
    // leaves no old selector behind.
    if (m_variant.HasParentOrChild()) m_variant.Destroy();
    if (count == 0) return;
    if (CreateSequenceSelector(m_variant, POINT{19, 285}, int(count), ID_VARIANT, this))
        m_variant.SetSelection(Variant(m_look), 0);
}

void CSailDesignWindow::DrawLabels()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    // Used only to measure the text, which gives the width of the box drawn next.
    const SLabelBoxEntry caption{16, 16, 9565, 0};
    list->AddLabelBoxXYWH(16, 16, MeasureTextColumn(&caption, 1, 0, 16), 20, 1, 9565, 16, 0, kBlack);
    if (m_dwStyleCount == 0) list->AddText(FormatGameMessage(MESSAGE_NO_STYLE), 24, 40, 3, kWhite, -1);
    list->AddLabelBoxXYWH(16, 82, 304, 20, 1, 9511, 16, 0, kBlack);
    list->AddVerticalLine(336, 16, 4, 296, 2, kWhite);
}

// The look holds the design in one byte, so the offer's ids have to lie between 0 and 255.
void CSailDesignWindow::SetDesign(DWORD designId) { Design(m_look) = BYTE(designId & 0xFF); }

void CSailDesignWindow::SetStyle(int column, int row)
{
    // The position is turned into a value by the selector itself, so without one the look stays as
    // it is.
    if (m_style.HasParentOrChild()) Style(m_look) = BYTE(m_style.GetParam(column, row));
}

void CSailDesignWindow::SetVariant(int column, int row)
{
    if (m_variant.HasParentOrChild()) Variant(m_look) = BYTE(m_variant.GetParam(column, row));
}

BOOL CSailDesignWindow::IsChanged() const
{
    // Only the three fields this window can change are compared; the colours in m_look are still
    // those copied at the build.
    const CShipInfo own = OwnLook();
    return Style(m_look) != Style(own) || Design(m_look) != Design(own) || Variant(m_look) != Variant(own);
}

void CSailDesignWindow::UpdateSail()
{
    if (m_preview.HasParentOrChild()) m_preview.SetShip(m_look, OwnDisplayByte());
    EnableAct(*this, IsChanged());
}

void CSailDesignWindow::Submit()
{
    CommandSubmissions().SubmitSailDesign(Style(m_look), Design(m_look), Variant(m_look), m_dwOfferValue);
}

int CSailDesignWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(kCloseSound, 0);
    CommandRun().CancelCommand();
    return 1;
}

void CSailDesignWindow::OnCommand(int id, int code, int value)
{
    // These two have meaning for the style and variant selectors; for the grid, value is the plain
    // cell index.
    const int column = value & 0xFFFF;
    const int row = (value >> 16) & 0xFFFF;
    switch (id) {
    case ID_GRID:
        if (code == CSelectGridChild::CODE_SELECT) {
            DWORD design = 0;
            // A negative value such as -1 turns into 4294967295 as a DWORD and fails the range
            // check, so the look and the selectors stay unchanged.
            if (!m_grid.DesignIdAt(DWORD(value), &design)) return;
            SetDesign(design);
            // Has to follow SetDesign, whose result it looks up, and come before UpdateSail, so
            // that the preview and the button see the adjusted variant.
            RebuildVariantSelector();
            UpdateSail();
        }
        return;
    case ID_STYLE:
        if (code == 0) {
            SetStyle(column, row);
            UpdateSail();
        }
        return;
    case ID_VARIANT:
        if (code == 0) {
            SetVariant(column, row);
            UpdateSail();
        }
        return;
    case ID_SET:
        if (code == 0) Submit();
        return;
    case ID_CLOSE:
        if (code == 0) CommandRun().CancelCommand();
        return;
    default: CCommandBaseWindow::OnCommand(id, code, value);
    }
}
