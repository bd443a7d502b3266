// The sound, graphic and ocean pages of the settings dialog.
#include <algorithm>
#include <cstdio>

#include "data/formatmsg.h"
#include "engine3d/device/device.h"
#include "hud/tips/texttips.h"
#include "settings/options.h"
#include "ui/dxbutton.h"
#include "ui/itemparts.h"
#include "user/mfc_winapp.h"
#include "user/winuser.h"
#include "windows/common/hoverhelp.h"
#include "windows/common/primitivetags.h"
#include "windows/info/environmentdlg.h"

IMPLEMENT_DYNAMIC(CRyEnvironmentSoundDlg, CRyEnvironmentDlgChild)
IMPLEMENT_DYNAMIC(CRyEnvironmentGraphicDlg, CRyEnvironmentDlgChild)
IMPLEMENT_DYNAMIC(CRyEnvironmentOceanDlg, CCommandBaseWindow)

namespace {

using S = SEnvironmentSettings;
using hoverhelp::CursorInFrame;
using windraw::TextWidth;

// The constants below are shared by all three pages. Value texts go on the same layer as the
// captions, so a page finds its own value texts again by id, not by layer.
constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr UINT kTextLayer = 3;
constexpr DWORD kRadioStyle = 0x120000;
constexpr DWORD kCheckStyle = 0x10000;
constexpr DWORD kButtonStyle = 0x100000;
// Marks the texts that show current values, so that a refresh can remove them and leave the
// captions alone. The sound and ocean pages give this one id to all their value texts; the graphic
// page adds the bar index, so bar 2 uses 0x5E000012.
constexpr DWORD kValueTextId = 0x5E000010;  // + bar

// Formats through a 16-byte buffer. snprintf cuts longer output and still terminates it, and the
// widths used here, "%2d" and "%3d", fit any 32-bit int.
CStringW Number(const char* format, int value)
{
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    return CStringW(text);
}

// A null device counts as one without the shader version, so callers can pass the result of
// GetDevice unchecked.
BOOL HasPixelShader20(C3DDevice* device)
{
    return device && device->GetCaps().PixelShaderVersion >= D3DPS_VERSION(2, 0);
}

// ---- Graphic page rows ----
enum class ERowKind { Radio, Bar };
// One row of the graphic page. Radio rows number their buttons from firstId and their labels from
// firstChoice, both consecutively, so choice c is button firstId + c with message firstChoice + c.
// Bar rows leave firstChoice and choices at 0 and take their range from kBars.
struct SGraphicRow {
    int firstId;
    DWORD caption;
    DWORD firstChoice;
    int choices;
    int explanation;
    int recordIndex;
    ERowKind kind;
};
// The ids step by ten in row order because OnCommand gets row and choice back by division: an
// offset of 42 from the first id is row 4, choice 2. A new row must keep that step and have at
// most ten choices. Bar rows must stand in the same order as kBars, since OnCreate pairs the two
// by counting.
constexpr SGraphicRow kGraphicRows[CRyEnvironmentGraphicDlg::ROWS] = {
    {40000, 54, 55, 4, 13, S::OCEAN_PRESET, ERowKind::Radio},
    {40010, 59, 60, 2, 6, S::PIXEL_FOG, ERowKind::Radio},
    {40020, 62, 63, 3, 28, S::SEA_FOV, ERowKind::Radio},
    {40030, 66, 67, 3, 29, S::SEA_FAR, ERowKind::Radio},
    {40040, 134, 158, 3, 30, S::SHOOT_RANGE, ERowKind::Radio},
    {40050, 89, 117, 2, 21, S::LAND_REFLECT, ERowKind::Radio},
    {40060, 90, 119, 2, 22, S::LAND_REFRACT, ERowKind::Radio},
    {40070, 93, 123, 2, 26, S::SWAY, ERowKind::Radio},
    {40080, 91, 121, 2, 25, S::SHADOW, ERowKind::Radio},
    {40090, 92, 0, 0, 24, S::FAR_CLIP, ERowKind::Bar},
    {40100, 73, 0, 0, 5, S::MODEL_TEXTURE, ERowKind::Bar},
    {40110, 74, 0, 0, 4, S::VISIBLE_MODELS, ERowKind::Bar},
    {40120, 75, 0, 0, 31, S::FONT_SAMPLE, ERowKind::Bar},
    {40130, 76, 0, 0, 32, S::GAMMA, ERowKind::Bar},
};
// The bars: record index, positions, value of position 0.
struct SBar {
    // The value in the record is the bar position plus offset. With 91 positions and an offset of
    // 10, positions 0 to 90 stand for the values 10 to 100.
    int recordIndex;
    int positions;
    int offset;
};
// The index in this table is also the index into m_bars and m_barText and the distance from
// FIRST_BAR. FAR_CLIP has to stay first, because GetBarText converts the value of bar 0 for
// display.
constexpr SBar kBars[CRyEnvironmentGraphicDlg::BARS] = {{S::FAR_CLIP, 6, 0},
                                                        {S::MODEL_TEXTURE, 91, 10},
                                                        {S::VISIBLE_MODELS, 91, 10},
                                                        {S::FONT_SAMPLE, 11, 0},
                                                        {S::GAMMA, 201, 0}};

// ---- Ocean page rows ----
struct SOceanChoice {
    // The stored value is kept beside the message because it need not equal the position in the
    // list: the second ocean row offers only 0 and 2.
    DWORD message;
    int value;
};
// Only the first count entries of choices are filled; loops must stop there and not at 5.
struct SOceanRow {
    SOceanChoice choices[5];
    int count;
    int explanation;
};
// Row r edits the record field S::OCEAN + r, so the order of the rows is the order of those
// fields.
constexpr SOceanRow kOceanRows[CRyEnvironmentOceanDlg::ROWS] = {
    {{{94, 0}, {95, 1}, {96, 2}}, 3, 14},
    {{{97, 0}, {99, 2}}, 2, 15},
    {{{100, 0}, {101, 1}, {102, 2}, {103, 3}}, 4, 16},
    {{{104, 0}, {105, 1}, {106, 2}, {107, 3}}, 4, 17},
    {{{108, 0}, {109, 1}, {110, 2}, {111, 3}}, 4, 18},
    {{{112, 0}, {113, 1}, {114, 2}, {115, 3}, {116, 4}}, 5, 19},
};

}  // namespace

// ---- The sound page ---------------------------------------------------------------------------

CRyEnvironmentSoundDlg::~CRyEnvironmentSoundDlg() { EndFromDestructor(); }

// Builds the page from a two-row table and widens it to the longest line. A null draw list only
// drops the texts; bars, boxes and buttons are still created. Refresh comes last because it fills
// in values for the controls made here.
void CRyEnvironmentSoundDlg::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    static const SCommandButtonPair kButtons[] = {{1, ID_OK}, {4, ID_CANCEL}};
    CreateCommandButtons(kButtons, 2);
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (list) list->AddMessageText(48, 16, 16, kTextLayer, kWhite, -1);
    const CSoundOptions& sound = GetSoundOptions();
    // Everything that differs between the music and the effects row, so that one loop can lay out
    // both.
    struct SRowDef {
        DWORD caption, missing;
        int top, bar, check, volume, mute;
        BOOL available;
        CRyScrollH* scroll;
    };
    const SRowDef rows[2] = {
        {49, 77, 40, MUSIC_BAR, ID_MUSIC_MUTE, S::MUSIC_VOLUME, S::MUSIC_MUTE, sound.IsMusicAvailable(), &m_music},
        {50, 78, 96, EFFECTS_BAR, ID_EFFECTS_MUTE, S::EFFECTS_VOLUME, S::EFFECTS_MUTE, sound.IsEffectsAvailable(),
         &m_effects},
    };
    LONG widest = 0;
    for (const SRowDef& row : rows) {
        if (list) list->AddMessageText(row.caption, 24, row.top, kTextLayer, kWhite, -1);
        widest = std::max<LONG>(widest, 24 + TextWidth(row.caption));
        const int y = row.top + 24;
        // Without the sound device part the row gets a message in place of its bar and mute box.
        // The bar then has no parent, which is how Refresh and OnHScroll know to pass over it.
        if (!row.available) {
            if (list) list->AddMessageText(row.missing, 24, y, kTextLayer, kWhite, -1);
            widest = std::max<LONG>(widest, 24 + TextWidth(row.missing));
            continue;
        }
        // The bar has 21 positions, 0 to 20. The clamp keeps a stored volume outside that range
        // from placing the thumb off the bar.
        const SScrollInfo info{21, 1, std::clamp(m_copy[row.volume], 0, 20), 1};
        if (!row.scroll->HasParentOrChild() && row.scroll->Create(RECT{24, y, 188, y + 16}, row.bar, &info, this))
            row.scroll->ShowWindow(SHOW_NOACTIVATE);
        // Leaves room for the two digits that Refresh writes at x 192, between the bar and the
        // mute box.
        const int boxX = 192 + MeasureTextWidth(u"00") + 8;
        AddCheckBox(POINT{boxX, y}, kCheckStyle, row.check, this);
        if (list) list->AddMessageText(51, boxX + 20, y, kTextLayer, kWhite, -1);
        widest = std::max<LONG>(widest, boxX + 20 + TextWidth(51));
    }
    FitPage(std::max<LONG>(widest + 4, 260), 182);
    Refresh();
}

// Brings the whole page in line with m_copy. Every handler that changes m_copy ends here, so the
// numbers, the boxes and the OK button cannot drift apart.
void CRyEnvironmentSoundDlg::Refresh()
{
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        // The old numbers go first; otherwise each change would draw another number over the last
        // one.
        list->RemoveById(kValueTextId, TRUE);
        // The heights repeat the layout in OnCreate, row top plus 24: 40 + 24 = 64 and 96 + 24 =
        // 120. Move a row there and these must follow.
        const struct {
            CRyScrollH* bar;
            int volume, y;
        } values[2] = {{&m_music, S::MUSIC_VOLUME, 64}, {&m_effects, S::EFFECTS_VOLUME, 120}};
        for (const auto& v : values) {
            if (!v.bar->HasParentOrChild()) continue;
            if (CDrawPrimitive* text =
                    list->AddText(Number("%2d", m_copy[v.volume]).GetString(), 192, v.y, kTextLayer, kWhite, -1))
                text->SetId(kValueTextId);
        }
    }
    // The cast yields null when the box was not created, as for an unavailable row, and the line
    // then does nothing.
    if (auto* box = dynamic_cast<CDxButton*>(GetDlgItem(ID_MUSIC_MUTE))) box->SetCheck(m_copy[S::MUSIC_MUTE] ? 1 : 0);
    if (auto* box = dynamic_cast<CDxButton*>(GetDlgItem(ID_EFFECTS_MUTE)))
        box->SetCheck(m_copy[S::EFFECTS_MUTE] ? 1 : 0);
    // OK is enabled only while the copy differs from the record in its sound fields, and stays off
    // without a record.
    EnableControl(ID_OK, m_pRecord && m_copy.DiffersInSound(*m_pRecord));
}

// Reads the position back from the bar into m_copy. The record itself is not touched until OK.
void CRyEnvironmentSoundDlg::OnHScroll(int id)
{
    if (id == MUSIC_BAR && m_music.HasParentOrChild()) m_copy[S::MUSIC_VOLUME] = m_music.GetPos();
    if (id == EFFECTS_BAR && m_effects.HasParentOrChild()) m_copy[S::EFFECTS_VOLUME] = m_effects.GetPos();
    Refresh();
}

void CRyEnvironmentSoundDlg::OnCommand(int id, int code, int value)
{
    switch (id) {
    case ID_OK:
        if (code != 0) return;
        // Writes back just the sound fields, from the first to the last index. Other fields of the
        // record keep their values even if m_copy holds older ones.
        if (m_pRecord) m_pRecord->CopyRange(m_copy, S::MUSIC_VOLUME, S::EFFECTS_MUTE);
        EndPage();
        return;
    case ID_CANCEL:
        if (code == 0) EndPage();
        return;
    case ID_MUSIC_MUTE:
    case ID_EFFECTS_MUTE:
        if (code != CDxButton::CODE_CLICKED) return;
        {
            // A reference into m_copy, so the toggle changes the copy directly. Any nonzero value
            // becomes 0, and 0 becomes 1.
            int& mute = m_copy[id == ID_MUSIC_MUTE ? S::MUSIC_MUTE : S::EFFECTS_MUTE];
            mute = mute ? 0 : 1;
        }
        Refresh();
        return;
    default: CCommandBaseWindow::OnCommand(id, code, value); return;
    }
}

// ---- The graphic page -------------------------------------------------------------------------

CRyEnvironmentGraphicDlg::~CRyEnvironmentGraphicDlg() { EndFromDestructor(); }

// Lays out the rows at 22-pixel steps and records two things for later: the caption rectangles for
// the tips and the places of the bar numbers. The page width follows from the rightmost control.
void CRyEnvironmentGraphicDlg::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    static const SCommandButtonPair kButtons[] = {{1, ID_OK}, {4, ID_CANCEL}};
    CreateCommandButtons(kButtons, 2);
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (list) list->AddMessageText(53, 16, 16, kTextLayer, kWhite, -1);
    int widest = 0;
    // A first pass over the captions, so that the controls of all rows can start at one common x.
    for (const SGraphicRow& row : kGraphicRows) widest = std::max(widest, TextWidth(row.caption));
    LONG right = 0;
    // Emptied first, since the loop appends one mark per row and a second creation would double
    // them.
    m_marks.clear();
    int bar = 0;
    for (int k = 0; k < ROWS; ++k) {
        const SGraphicRow& row = kGraphicRows[k];
        const int y = 42 + 22 * k;
        if (list) list->AddMessageText(row.caption, 24, y, kTextLayer, kWhite, -1);
        m_marks.push_back({RECT{24, y, 24 + TextWidth(row.caption), y + 16}, row.explanation});
        int x = widest + 40;
        if (row.kind == ERowKind::Radio) {
            for (int c = 0; c < row.choices; ++c) {
                AddRadioButton(POINT{x, y}, kRadioStyle, row.firstId + c, this);
                x += 20;
                const DWORD label = row.firstChoice + static_cast<DWORD>(c);
                if (list) list->AddMessageText(label, x, y, kTextLayer, kWhite, -1);
                x += TextWidth(label) + 8;
            }
            // The first row alone carries a button for the ocean page. Its right edge is read back
            // after creation, because the width is not known before.
            if (k == 0) {
                const SButtonDef ocean[] = {{178, ID_OCEAN, static_cast<short>(x), static_cast<short>(y - 2), FALSE}};
                AddButtons(ocean, 1, kButtonStyle);
                if (CDxWindow* button = GetDlgItem(ID_OCEAN)) x = button->GetRect().right;
            }
        } else {
            // The counter bar runs separately from k: row 9 is the first bar row and uses
            // kBars[0].
            const SBar& b = kBars[bar];
            // Turns the stored value into a position. A model texture of 55 gives 55 - 10 = 45; a
            // value of 5 would give -5 and is held at 0.
            const SScrollInfo info{b.positions, 1, std::clamp(m_copy[b.recordIndex] - b.offset, 0, b.positions - 1), 1};
            CRyScrollH& scroll = m_bars[static_cast<std::size_t>(bar)];
            if (!scroll.HasParentOrChild() && scroll.Create(RECT{x, y, x + 232, y + 16}, FIRST_BAR + bar, &info, this))
                scroll.ShowWindow(SHOW_NOACTIVATE);
            m_barText[static_cast<std::size_t>(bar)] = POINT{x + 232 + 8, y};
            x += 232 + 8 + MeasureTextWidth(u"000");
            ++bar;
        }
        right = std::max<LONG>(right, x);
    }
    FitPage(std::max<LONG>(right + 12, 324), 392);
    Refresh();
}

// An index outside the table gives an empty text. Bar 0 shows a converted number, the others the
// stored value itself.
CStringW CRyEnvironmentGraphicDlg::GetBarText(int i) const
{
    if (i < 0 || i >= BARS) return CStringW();
    const int value = m_copy[kBars[i].recordIndex];
    return Number("%3d", i == 0 ? CGameOptions::GetFarClipDisplayValue(value) : value);
}

void CRyEnvironmentGraphicDlg::RefreshBarTexts()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    for (int i = 0; i < BARS; ++i) {
        list->RemoveById(kValueTextId + static_cast<DWORD>(i), TRUE);
        const POINT at = m_barText[static_cast<std::size_t>(i)];
        if (CDrawPrimitive* text = list->AddText(GetBarText(i).GetString(), at.x, at.y, kTextLayer, kWhite, -1))
            text->SetId(kValueTextId + static_cast<DWORD>(i));
    }
}

// Sets all controls from m_copy, then decides which buttons may be used. The ocean button needs
// preset 3, the last choice of the first row, and OK needs a record that differs in its graphic
// fields.
void CRyEnvironmentGraphicDlg::Refresh()
{
    for (int k = 0; k < ROWS; ++k) {
        const SGraphicRow& row = kGraphicRows[k];
        if (row.kind == ERowKind::Radio) CheckRadio(row.firstId, row.choices, m_copy[row.recordIndex]);
    }
    for (int i = 0; i < BARS; ++i) {
        CRyScrollH& scroll = m_bars[static_cast<std::size_t>(i)];
        if (scroll.HasParentOrChild()) scroll.SetScrollPos(m_copy[kBars[i].recordIndex] - kBars[i].offset);
    }
    RefreshBarTexts();
    EnableControl(ID_OCEAN, m_copy[S::OCEAN_PRESET] == 3);
    EnableControl(ID_OK, m_pRecord && m_copy.DiffersInGraphics(*m_pRecord));
}

// The reverse of the conversion in Refresh: position plus offset. Position 45 of the texture bar
// stores 55.
void CRyEnvironmentGraphicDlg::OnHScroll(int id)
{
    const int i = id - FIRST_BAR;
    if (i < 0 || i >= BARS) return;
    m_copy[kBars[i].recordIndex] = m_bars[static_cast<std::size_t>(i)].GetPos() + kBars[i].offset;
    Refresh();
}

// The ocean page gets the address of this page's m_copy, not the record, so it starts from choices
// not yet confirmed here. This page hides only after the other was created; if creation fails, it
// stays usable.
void CRyEnvironmentGraphicDlg::OpenOceanPage()
{
    if (m_ocean.HasParentOrChild()) return;
    if (!m_ocean.Create(&m_copy, m_pHost, this)) return;
    m_ocean.ShowWindow(SHOW_ACTIVATE);
    ShowWindow(SHOW_HIDE);
}

void CRyEnvironmentGraphicDlg::OnCommand(int id, int code, int value)
{
    if (id == ID_OK && code == 0) {
        // The range runs from the preset to the last ocean field, so values taken over from the
        // ocean page are saved together with the graphic ones.
        if (m_pRecord) m_pRecord->CopyRange(m_copy, S::OCEAN_PRESET, S::OCEAN + S::OCEAN_COUNT - 1);
        EndPage();
        return;
    }
    if (id == ID_CANCEL && code == 0) {
        EndPage();
        return;
    }
    if (id == ID_OCEAN && code == 0) {
        OpenOceanPage();
        return;
    }
    // Both ways of leaving the ocean page arrive here. Its copy must be read before Destroy, and
    // only CODE_TAKEN adopts it. The Refresh afterwards may enable OK, as the ocean values are now
    // part of m_copy.
    if (id == CRyEnvironmentOceanDlg::WINDOW_ID) {
        if (code == CRyEnvironmentOceanDlg::CODE_TAKEN) m_copy = m_ocean.GetCopy();
        m_ocean.Destroy();
        ShowWindow(SHOW_ACTIVATE);
        Refresh();
        return;
    }
    if (id >= FIRST_ID && id < FIRST_ID + 10 * ROWS && code == CDxButton::CODE_CLICKED) {
        const SGraphicRow& row = kGraphicRows[(id - FIRST_ID) / 10];
        const int choice = (id - FIRST_ID) % 10;
        // Drops ids that fall on a bar row or in the gap after a row's last choice. A two-choice
        // row accepts remainders 0 and 1 only.
        if (row.kind != ERowKind::Radio || choice >= row.choices) return;
        m_copy[row.recordIndex] = choice;
        Refresh();
        return;
    }
    CCommandBaseWindow::OnCommand(id, code, value);
}

// While the ocean page is open the tips of this page are switched off.
void CRyEnvironmentGraphicDlg::OnTimer(DWORD ms)
{
    CCommandBaseWindow::OnTimer(ms);
    UpdateTip(m_marks, !m_ocean.HasParentOrChild());
}

CStringW CRyEnvironmentGraphicDlg::GetTipText(int key) const
{
    C3DDevice* device = GetDevice();
    return device ? GetGameOptions().GetOptionExplanation(*device, key) : CStringW();
}

// ---- The ocean page ---------------------------------------------------------------------------

CRyEnvironmentOceanDlg::~CRyEnvironmentOceanDlg() { EndFromDestructor(); }

C3DDevice* CRyEnvironmentOceanDlg::GetDevice() const { return m_pHost ? m_pHost->GetEnvironmentDevice() : nullptr; }

// Keeps the compare pointer for as long as the page is open, so the caller's settings must outlive
// it. The fields are set before the base Create because OnCreate and Refresh read them. The size
// given here is provisional; OnCreate sets the final one.
BOOL CRyEnvironmentOceanDlg::Create(SEnvironmentSettings* compare, IEnvironmentHost* host, CDxWindow* parent)
{
    m_pCompare = compare;
    m_pHost = host;
    if (compare) m_copy = *compare;
    m_nDropRow = -1;
    m_nTipKey = -1;
    return CDxWindow::Create(CenteredCommandWindowRect(176, 370), MODE_TOP, 0x10, WINDOW_ID, parent);
}

// Searches by stored value, not by position. For row 1 the value 2 finds the second choice, while
// 1 matches nothing and gives an empty text.
CStringW CRyEnvironmentOceanDlg::ChoiceText(int row, int value)
{
    if (row < 0 || row >= ROWS) return CStringW();
    const SOceanRow& r = kOceanRows[row];
    for (int c = 0; c < r.count; ++c)
        if (r.choices[c].value == value) return CStringW(FormatGameMessage(r.choices[c].message));
    return CStringW();
}

void CRyEnvironmentOceanDlg::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    static const SCommandButtonPair kButtons[] = {{1, ID_OK}, {4, ID_CANCEL}};
    CreateCommandButtons(kButtons, 2);
    LONG width = 176;
    for (const SOceanRow& row : kOceanRows)
        for (int c = 0; c < row.count; ++c) width = std::max<LONG>(width, TextWidth(row.choices[c].message));
    // Kept as a member because the drop list and the hover test in OnTimer must match the boxes
    // drawn here.
    m_nChoiceWidth = width;
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (list) list->AddMessageText(54, 16, 16, kTextLayer, kWhite, -1);
    LONG right = 0;
    for (int r = 0; r < ROWS; ++r) {
        const int y = 60 + 52 * r;
        if (list) {
            list->AddMessageText(83 + static_cast<DWORD>(r), 24, y - 20, kTextLayer, kWhite, -1);
            if (CSprite* box = list->AddSprite(386, 32, y, 1, kWhite)) box->SetSize(static_cast<int>(width + 16), 24);
        }
        const SButtonDef drop[] = {
            {178, ID_FIRST_DROP + r, static_cast<short>(32 + width + 16 + 4), static_cast<short>(y + 4), FALSE}};
        AddButtons(drop, 1, kButtonStyle);
        if (CDxWindow* button = GetDlgItem(ID_FIRST_DROP + r)) right = std::max<LONG>(right, button->GetRect().right);
    }
    // The window can only be sized now, when the widest choice and the right edges of the buttons
    // are known.
    SetWindowRect(CenteredCommandWindowRect(std::max<LONG>(right, 32 + width + 16) + 20, 398));
    Refresh();
}

void CRyEnvironmentOceanDlg::Refresh()
{
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        list->RemoveById(kValueTextId, TRUE);
        for (int r = 0; r < ROWS; ++r)
            if (CDrawPrimitive* text = list->AddText(ChoiceText(r, m_copy[S::OCEAN + r]).GetString(), 40,
                                                     60 + 52 * r + 4, kTextLayer, kWhite, -1))
                text->SetId(kValueTextId);
    }
    BOOL differs = FALSE;
    // OK needs preset 3 on both sides and at least one differing ocean value. With any other
    // preset the loop is skipped and the button stays disabled.
    if (m_pCompare && m_copy[S::OCEAN_PRESET] == 3 && (*m_pCompare)[S::OCEAN_PRESET] == 3)
        for (int i = 0; i < S::OCEAN_COUNT; ++i)
            differs = differs || m_copy[S::OCEAN + i] != (*m_pCompare)[S::OCEAN + i];
    if (CDxWindow* ok = GetDlgItem(ID_OK)) ok->EnableWindow(differs);
}

// One list object serves all rows, so it is emptied first and a second one cannot open meanwhile.
// The row is stored and the page disabled only after Create succeeded; otherwise the page would
// stay locked with no list to release it.
void CRyEnvironmentOceanDlg::OpenDropList(int row)
{
    if (row < 0 || row >= ROWS || m_drop.HasParentOrChild()) return;
    const SOceanRow& r = kOceanRows[row];
    m_drop.ResetContent();
    for (int c = 0; c < r.count; ++c) m_drop.AddString(FormatGameMessage(r.choices[c].message), static_cast<DWORD>(c));
    // The statistical ocean needs pixel shader 2.0.
    if (row == 0 && !HasPixelShader20(GetDevice())) m_drop.SetItemEnabled(2, FALSE);
    // The lower edge of the row's box, 60 + 24 + 52 * row: row 2 gives 188. The list is placed in
    // screen coordinates, hence the conversion.
    POINT at{32, 84 + 52 * row};
    ClientToScreen(&at);
    const int height = CalcComboListHeight(std::min(r.count, 5));
    if (!m_drop.Create(RECT{at.x, at.y, at.x + m_nChoiceWidth + 32, at.y + height}, 144, DROP_ID, this)) return;
    m_nDropRow = row;
    m_drop.ShowWindow(SHOW_ACTIVATE);
    EnableWindow(0);
}

// Hides the page and tells the parent, which does the destroying when the command reaches it.
int CRyEnvironmentOceanDlg::Close(int withSound)
{
    if (withSound) PlaySoundEffect(1537, 0);
    GetDetailInfoManager().CloseForOwner(GetTipOwnerSlot());
    ShowWindow(SHOW_HIDE);
    if (m_pParent) m_pParent->PostCommand(WINDOW_ID, CODE_CLOSED, 0);
    return 1;
}

void CRyEnvironmentOceanDlg::OnCommand(int id, int code, int value)
{
    if (id == ID_OK && code == 0) {
        GetDetailInfoManager().CloseForOwner(GetTipOwnerSlot());
        // The page stays intact here, because the parent still has to read GetCopy before it
        // destroys it.
        if (m_pParent) m_pParent->PostCommand(WINDOW_ID, CODE_TAKEN, 0);
        return;
    }
    if (id >= ID_FIRST_DROP && id < ID_FIRST_DROP + ROWS && code == 0) {
        OpenDropList(id - ID_FIRST_DROP);
        return;
    }
    if (id == DROP_ID) {
        // The list reports a position, which the table turns into the stored value: position 1 of
        // row 1 stores 2. The checks keep a stray position from reading past the row's choices.
        if (code == CRyComboBox::CODE_CHOOSE && m_nDropRow >= 0 && value >= 0 && value < kOceanRows[m_nDropRow].count)
            m_copy[S::OCEAN + m_nDropRow] = kOceanRows[m_nDropRow].choices[value].value;
        if (code == CRyComboBox::CODE_CHOOSE || code == CRyComboBox::CODE_CLOSE) {
            m_drop.Destroy();
            m_nDropRow = -1;
            // Undoes the disabling in OpenDropList, both after a choice and after closing without
            // one.
            EnableWindow(1);
            SetActiveWindow();
            Refresh();
        }
        return;
    }
    CCommandBaseWindow::OnCommand(id, code, value);
}

// Finds the box under the pointer and shows its explanation. An open drop list or an inactive page
// counts as no box, which clears the tip.
void CRyEnvironmentOceanDlg::OnTimer(DWORD ms)
{
    CCommandBaseWindow::OnTimer(ms);
    int key = -1;
    RECT over{};
    if (!m_drop.HasParentOrChild() && IsWindowVisible() && IsActive()) {
        POINT p = CursorInFrame();
        ScreenToClient(&p);
        for (int r = 0; r < ROWS; ++r) {
            const int y = 60 + 52 * r;
            const RECT box{32, y, 32 + m_nChoiceWidth + 16, y + 24};
            if (PtInRect(&box, p)) {
                key = kOceanRows[r].explanation;
                over = box;
                break;
            }
        }
    }
    // The timer runs repeatedly; without this test the tip would be rebuilt on each tick.
    if (key == m_nTipKey) return;
    m_nTipKey = key;
    C3DDevice* device = GetDevice();
    ShowExplanationTip(*this, key >= 0 && device ? GetGameOptions().GetOptionExplanation(*device, key) : CStringW(),
                       over);
}
