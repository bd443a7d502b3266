/*
 * Edits the game's settings through copies, so that nothing takes effect before Apply. The dialog
 * fills its record from the live settings when it is created; an opened page works on its own copy
 * of that record and writes back just its range of fields on OK. One page is open at a time, in
 * place of the hidden dialog, and it reports its end by a command carrying its window id. Apply
 * then moves the record into the live settings, tells the server and the scene, and saves. The
 * buttons follow from comparing records field by field.
 */
#include "windows/info/environmentdlg.h"

#include <algorithm>

#include "data/clientflags.h"
#include "data/formatmsg.h"
#include "engine3d/device/device.h"
#include "game/affairs/affairstack.h"
#include "game/commands/commandrun.h"
#include "hud/tips/texttips.h"
#include "net/tern/tern_log.h"
#include "scenes/mainscene.h"
#include "settings/options.h"
#include "ui/dxbutton.h"
#include "ui/itemparts.h"
#include "ui/windowmanager.h"
#include "user/mfc_winapp.h"
#include "user/winuser.h"
#include "win32/profile.h"
#include "windows/common/hoverhelp.h"
#include "windows/common/primitivetags.h"

IMPLEMENT_DYNAMIC(CRyEnvironmentDlgChild, CCommandBaseWindow)
IMPLEMENT_DYNAMIC(CRyEnvironmentGameDlg, CRyEnvironmentDlgChild)
IMPLEMENT_DYNAMIC(CRyEnvironmentChatDlg, CRyEnvironmentDlgChild)
IMPLEMENT_DYNAMIC(CListChatColorChild, CListBaseChild)
IMPLEMENT_DYNAMIC(CRyEnvironmentDlg, CCommandBaseWindow)

namespace {

using hoverhelp::CursorInFrame;
using windraw::TextWidth;

constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr D3DCOLOR kBlack = 0xFF000000;
constexpr UINT kTextLayer = 3;
constexpr DWORD kRadioStyle = 0x120000;
constexpr DWORD kButtonStyle = 0x100000;
constexpr int kStillSet = 6;

// A control that does not exist gives an empty rectangle at 0, so a caller that lays out from the
// right edge must allow for 0.
RECT ButtonRect(const CDxWindow& window, int id)
{
    RECT r{0, 0, 0, 0};
    if (CDxWindow* control = window.GetDlgItem(id)) {
        r = control->GetRect();
        // Button rectangles are in the parent's client coordinates already.
    }
    return r;
}

}  // namespace

// ---- The record -------------------------------------------------------------------------------

const DWORD SEnvironmentSettings::kFlagMasks[FLAG_COUNT] = {32, 1,   0x4000, 4096, 8192, 2,         4,
                                                            64, 128, 256,    512,  1024, 0x1000000, 0x2000000};

// Fills the record from the live settings. The flags become plain 0 or 1 in the order of
// kFlagMasks, and Apply walks the same table to write them back, so a change to the table's order
// has to be matched by the fields that follow FLAGS. Without a host the mode reads as 0.
void SEnvironmentSettings::ReadCurrent(IEnvironmentHost* host)
{
    SEnvironmentSettings& r = *this;
    r[MODE] = host ? host->GetCurrentDisplayModeIndex() : 0;
    const CClientFlags& flags = GetClientFlags();
    for (int i = 0; i < FLAG_COUNT; ++i) r[FLAGS + i] = flags.IsSet(kFlagMasks[i]) ? 1 : 0;
    for (int i = 0; i < COLOUR_COUNT; ++i) r[COLOURS + i] = static_cast<int>(flags.GetStoredChatColour(i));
    const CSoundOptions& sound = GetSoundOptions();
    r[MUSIC_VOLUME] = static_cast<int>(sound.GetMusicVolume());
    r[EFFECTS_VOLUME] = static_cast<int>(sound.GetEffectsVolume());
    r[MUSIC_MUTE] = sound.GetMusicMute() ? 1 : 0;
    r[EFFECTS_MUTE] = sound.GetEffectsMute() ? 1 : 0;
    // The requested values are taken, not the effective ones: they are the set Apply writes, so
    // the record is compared with what was asked for.
    const SGameSettings& g = GetGameOptions().GetRequested();
    r[OCEAN_PRESET] = g.oceanPreset;
    r[PIXEL_FOG] = g.pixelFog;
    r[SEA_FOV] = g.seaFov;
    r[SEA_FAR] = g.seaFar;
    r[SHOOT_RANGE] = g.shootRange;
    r[LAND_REFLECT] = g.landReflect;
    r[LAND_REFRACT] = g.landRefract;
    r[FAR_CLIP] = g.farClip;
    r[SHADOW] = g.shadow;
    r[SWAY] = g.sway;
    r[MODEL_TEXTURE] = g.modelTexture;
    r[VISIBLE_MODELS] = g.visibleModels;
    r[FONT_SAMPLE] = g.fontSample;
    r[GAMMA] = g.gamma;
    int ocean[CGameOptions::OCEAN_VALUES];
    GetGameOptions().GetOceanValues(ocean);
    for (int i = 0; i < OCEAN_COUNT; ++i) r[OCEAN + i] = ocean[i];
}

namespace {

// Both ends belong to the range, which is why the callers subtract 1 from a count. It also relies
// on the fields of a group lying side by side in the record.
BOOL RangeDiffers(const SEnvironmentSettings& a, const SEnvironmentSettings& b, int first, int last)
{
    for (int i = first; i <= last; ++i)
        if (a[i] != b[i]) return TRUE;
    return FALSE;
}

}  // namespace

BOOL SEnvironmentSettings::DiffersInModeAndFlags(const SEnvironmentSettings& other) const
{
    return RangeDiffers(*this, other, MODE, FLAGS + FLAG_COUNT - 1);
}

BOOL SEnvironmentSettings::DiffersInColours(const SEnvironmentSettings& other) const
{
    return RangeDiffers(*this, other, COLOURS, COLOURS + COLOUR_COUNT - 1);
}

// Covers both volumes and both mutes as one range, so the music volume must stay the first and the
// effects mute the last of the group.
BOOL SEnvironmentSettings::DiffersInSound(const SEnvironmentSettings& other) const
{
    return RangeDiffers(*this, other, MUSIC_VOLUME, EFFECTS_MUTE);
}

BOOL SEnvironmentSettings::DiffersInGraphics(const SEnvironmentSettings& other) const
{
    if (RangeDiffers(*this, other, OCEAN_PRESET, GAMMA)) return TRUE;
    // The range above starts with the preset, so both records hold the same preset here and
    // testing one of them is enough. The single ocean values count for preset 3; with another
    // preset a difference in them is ignored.
    return (*this)[OCEAN_PRESET] == 3 && RangeDiffers(*this, other, OCEAN, OCEAN + OCEAN_COUNT - 1);
}

BOOL SEnvironmentSettings::Differs(const SEnvironmentSettings& other) const
{
    return DiffersInModeAndFlags(other) || DiffersInColours(other) || DiffersInSound(other) || DiffersInGraphics(other);
}

void SEnvironmentSettings::CopyRange(const SEnvironmentSettings& other, int first, int last)
{
    for (int i = first; i <= last; ++i) (*this)[i] = other[i];
}

// ---- The page base ----------------------------------------------------------------------------

CRyEnvironmentDlgChild::~CRyEnvironmentDlgChild() { EndFromDestructor(); }

// The page edits m_copy and keeps the pointer to write back on OK, so the record must outlive the
// page. The copy is taken before the window is created because the pages read it in OnCreate. The
// size of 16 by 16 is a mere start; FitPage sets the real one when the content has been measured.
BOOL CRyEnvironmentDlgChild::Create(SEnvironmentSettings* record, int id, CDxWindow* parent)
{
    m_pRecord = record;
    if (record) m_copy = *record;
    m_nTipKey = -1;
    return CDxWindow::Create(CenteredCommandWindowRect(16, 16), MODE_TOP, STYLE, id, parent);
}

void CRyEnvironmentDlgChild::FitPage(LONG width, LONG height)
{
    SetWindowRect(CenteredCommandWindowRect(width, height));
}

// The ids must run on from firstId without gaps. A choice outside 0 to count - 1 leaves the whole
// group unchecked.
void CRyEnvironmentDlgChild::CheckRadio(int firstId, int count, int choice)
{
    for (int i = 0; i < count; ++i)
        if (auto* button = dynamic_cast<CDxButton*>(GetDlgItem(firstId + i))) button->SetCheck(i == choice ? 1 : 0);
}

void CRyEnvironmentDlgChild::EnableControl(int id, BOOL enable)
{
    if (CDxWindow* control = GetDlgItem(id)) control->EnableWindow(enable ? 1 : 0);
}

// Ends the page for OK, cancel and Close alike. The tip is closed by owner slot first, while the
// page still exists, and the parent is called directly, not by a posted command, so the page
// window is gone when this returns.
void CRyEnvironmentDlgChild::EndPage()
{
    GetDetailInfoManager().CloseForOwner(GetTipOwnerSlot());
    ShowWindow(SHOW_HIDE);
    // The dialog destroys the page while handling this: nothing after.
    if (m_pParent) m_pParent->OnCommand(m_nId, 0, 0);
}

int CRyEnvironmentDlgChild::Close(int withSound)
{
    if (withSound) PlaySoundEffect(1537, 0);
    EndPage();
    return 1;
}

CStringW CRyEnvironmentDlgChild::GetTipText(int) const { return CStringW(); }

C3DDevice* CRyEnvironmentDlgChild::GetDevice() const { return m_pHost ? m_pHost->GetEnvironmentDevice() : nullptr; }

// Finds the mark under the cursor and shows its text. Marks are tested in order and the first hit
// wins; PtInRect leaves out the right and bottom edges, so marks that touch do not overlap. A page
// that is hidden, inactive or not allowed a tip gets key -1, which closes the tip that was open.
void CRyEnvironmentDlgChild::UpdateTip(const std::vector<STipMark>& marks, BOOL allowed)
{
    int key = -1;
    RECT over{};
    if (allowed && IsWindowVisible() && IsActive()) {
        POINT p = CursorInFrame();
        ScreenToClient(&p);
        for (const STipMark& m : marks)
            if (PtInRect(&m.rect, p)) {
                key = m.key;
                over = m.rect;
                break;
            }
    }
    // Called on timer ticks, so the tip is opened or closed just when the key changes and not
    // built again on each tick.
    if (key == m_nTipKey) return;
    m_nTipKey = key;
    ShowExplanationTip(*this, key >= 0 ? GetTipText(key) : CStringW(), over);
}

// An empty text closes the window's tip. The rectangle comes in client coordinates and is turned
// into screen coordinates corner by corner, as the tip is placed on the screen.
void ShowExplanationTip(CRyBaseWindow& window, const CStringW& text, const RECT& over)
{
    if (text.IsEmpty()) {
        GetDetailInfoManager().CloseForOwner(window.GetTipOwnerSlot());
        return;
    }
    POINT topLeft{over.left, over.top}, bottomRight{over.right, over.bottom};
    window.ClientToScreen(&topLeft);
    window.ClientToScreen(&bottomRight);
    GetDetailInfoManager().OpenDetailInfo(DETAIL_INFO_STRING_EX,
                                          RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y},
                                          STextTipData(CString(text.GetString())), window.GetTipOwnerSlot());
}

// ---- The game page ----------------------------------------------------------------------------

const CRyEnvironmentGameDlg::SRow CRyEnvironmentGameDlg::kRows[ROWS] = {
    {40000, 125, 171, 140, 1, TRUE},   {40010, 131, 177, 152, 2, TRUE},   {40020, 126, 172, 142, 3, FALSE},
    {40030, 127, 173, 144, 4, FALSE},  {40040, 128, 174, 146, 5, FALSE},  {40050, 129, 175, 148, 6, TRUE},
    {40060, 130, 176, 150, 7, TRUE},   {40070, 133, 179, 156, 8, TRUE},   {40080, 132, 178, 154, 9, TRUE},
    {40090, 135, 181, 161, 10, TRUE},  {40100, 136, 182, 163, 11, TRUE},  {40110, 137, 183, 165, 12, FALSE},
    {40120, 138, 184, 167, 13, FALSE}, {40130, 139, 185, 169, 14, FALSE},
};

CRyEnvironmentGameDlg::~CRyEnvironmentGameDlg() { EndFromDestructor(); }

void CRyEnvironmentGameDlg::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    static const SCommandButtonPair kButtons[] = {{1, ID_OK}, {4, ID_CANCEL}};
    CreateCommandButtons(kButtons, 2);
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    int widest = 0;
    // The widest caption is measured first so that the radio buttons of the rows start in one
    // column, 40 pixels beyond its width.
    for (const SRow& row : kRows) widest = std::max(widest, TextWidth(row.caption));
    LONG right = 0;
    m_marks.clear();
    if (list) list->AddMessageText(47, 16, 16, kTextLayer, kWhite, -1);
    for (int k = 0; k < ROWS; ++k) {
        const SRow& row = kRows[k];
        // Rows are 22 pixels apart: row 0 lies at 42 and row 13 at 328.
        const int y = 42 + 22 * k;
        if (list) list->AddMessageText(row.caption, 24, y, kTextLayer, kWhite, -1);
        // The row index is the mark's key, which GetTipText uses to find the row again.
        m_marks.push_back({RECT{24, y, 24 + TextWidth(row.caption), y + 16}, k});
        int x = widest + 40;
        for (int c = 0; c < 2; ++c) {
            AddRadioButton(POINT{x, y}, kRadioStyle, row.firstId + c, this);
            x += 20;
            const DWORD label = row.firstChoice + static_cast<DWORD>(c);
            if (list) list->AddMessageText(label, x, y, kTextLayer, kWhite, -1);
            x += TextWidth(label) + 8;
        }
        right = std::max<LONG>(right, x);
    }
    FitPage(std::max<LONG>(right + 12, 324), 392);
    Refresh();
}

void CRyEnvironmentGameDlg::Refresh()
{
    for (const SRow& row : kRows) {
        const int value = m_copy[row.recordIndex];
        // The first button stands for value 1 in an inverted row and for 0 in the others. In the
        // first row, which is inverted, 1 checks button 40000 and 0 checks button 40001.
        CheckRadio(row.firstId, 2, row.inverted ? (value ? 0 : 1) : (value ? 1 : 0));
    }
    // OK opens up when the copy differs from the record; setting a choice back to its old value
    // closes it again.
    EnableControl(ID_OK, m_pRecord && m_copy.DiffersInModeAndFlags(*m_pRecord));
}

void CRyEnvironmentGameDlg::OnCommand(int id, int code, int value)
{
    if (id == ID_OK && code == 0) {
        // FLAGS + 13 is the last of the 14 flags, so this is the same range DiffersInModeAndFlags
        // compares. The record's colours, sound and graphics stay as they are.
        if (m_pRecord) m_pRecord->CopyRange(m_copy, SEnvironmentSettings::MODE, SEnvironmentSettings::FLAGS + 13);
        EndPage();
        return;
    }
    if (id == ID_CANCEL && code == 0) {
        EndPage();
        return;
    }
    if (id >= FIRST_ID && id < FIRST_ID + 10 * ROWS && code == CDxButton::CODE_CLICKED) {
        // The ids step by 10 per row, in the order of kRows, and the last digit is the choice.
        // Counted from the first row's 40000, id 40031 is row 3, choice 1, and stores 1; id 40011
        // is row 1, choice 1, and stores 0 because that row is inverted.
        const int row = (id - FIRST_ID) / 10, choice = (id - FIRST_ID) % 10;
        if (choice > 1) return;
        const SRow& r = kRows[row];
        m_copy[r.recordIndex] = r.inverted ? (choice == 0 ? 1 : 0) : choice;
        Refresh();
        return;
    }
    CCommandBaseWindow::OnCommand(id, code, value);
}

void CRyEnvironmentGameDlg::OnTimer(DWORD ms)
{
    CCommandBaseWindow::OnTimer(ms);
    UpdateTip(m_marks, TRUE);
}

CStringW CRyEnvironmentGameDlg::GetTipText(int key) const
{
    if (key < 0 || key >= ROWS) return CStringW();
    return CStringW(FormatGameMessage(kRows[key].tip));
}

// ---- The chat page ----------------------------------------------------------------------------

namespace {

// 0 the black square, 1 the colour, 2 the name.
const SPartDef kColourParts[] = {{0, 0, 0}, {1, 1, 0}, {20, 0, 0}};

}  // namespace

// The item keeps the pointer, not the colour, so a later change shows when the row is drawn again.
// The value it points to must therefore outlive the item.
CListChatColorItem::CListChatColorItem(int kind, const int* colour) : m_nKind(kind), m_pColour(colour)
{
    SetPrims(kColourParts, 3);
    SetUserData(static_cast<DWORD>(kind));
}

// A stored 0, like a null pointer, stands for the default colour of the kind, so a row without a
// choice of its own still shows a colour.
D3DCOLOR CListChatColorItem::GetShownColour() const
{
    const DWORD stored = m_pColour ? static_cast<DWORD>(*m_pColour) : 0;
    return stored != 0 ? stored : CClientFlags::GetDefaultChatColour(m_nKind);
}

void CListChatColorItem::BuildParts(const RECT& rect, CRyDrawLink* list)
{
    // When Place returns true there is nothing to build. Otherwise the three parts are made and a
    // second Place puts them where the row is.
    if (Place(rect, list)) return;
    ClearPrims();
    POINT at;
    GetPrimPos(&at, 0);
    // Above the list's selection and press marks (layer 5).
    GetPrim(0).primitive = list->AddFlatTile(RECT{at.x, at.y, at.x + 16, at.y + 16}, 6, kBlack);
    GetPrimPos(&at, 1);
    // The tile starts 1 pixel in and is 14 wide on a black square of 16, which leaves a black edge
    // of 1 pixel. It needs the higher layer to lie on top of the square.
    GetPrim(1).primitive = list->AddFlatTile(RECT{at.x, at.y, at.x + 14, at.y + 14}, 7, GetShownColour());
    GetPrimPos(&at, 2);
    GetPrim(2).primitive = list->AddMessageText(2235 + static_cast<DWORD>(m_nKind), at.x, at.y, 10, kWhite, -1);
    Place(rect, list);
}

CListChatColorChild::~CListChatColorChild() { EndFromDestructor(); }

void CListChatColorChild::Redraw()
{
    SChildViewState state;
    // The view state is taken before the rows lose their parts and put back afterwards, so the
    // rebuilt list appears as the player left it.
    GetViewState(&state);
    // The rows point at the page's copy: built anew they draw its colours.
    for (auto& row : m_rows) row->RemoveParts();
    m_bDirty = 1;
    SetViewState(state);
}

CRyEnvironmentChatDlg::~CRyEnvironmentChatDlg() { EndFromDestructor(); }

void CRyEnvironmentChatDlg::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    static const SCommandButtonPair kButtons[] = {{1, ID_OK}, {4, ID_CANCEL}};
    CreateCommandButtons(kButtons, 2);
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        list->AddMessageText(52, 16, 16, kTextLayer, kWhite, -1);
        list->AddVerticalLine(340, 40, 4, 204, 2, kWhite);
        list->AddMessageText(3346, 44, 256, kTextLayer, kWhite, -1);
        list->AddMessageText(3347, 44, 284, kTextLayer, kWhite, -1);
    }
    static const SButtonDef kDefaults[] = {{1, ID_DEFAULT_ONE, 16, 252, FALSE}, {1, ID_DEFAULT_ALL, 16, 280, FALSE}};
    AddButtonsFromSet(kDefaults, 2, kStillSet, 0, kButtonStyle);
    if (!m_list.HasParentOrChild() && m_list.Create(RECT{24, 40, 324, 244}, 0x50060, LIST_ID, this)) {
        m_list.ShowWindow(SHOW_NOACTIVATE);
        // Rows are added in the order of the kinds, so the selected row number is also the offset
        // from COLOURS. OnCommand relies on this when it stores a colour.
        for (int kind = 0; kind < KINDS; ++kind) {
            const int width = std::max(TextWidth(2235 + static_cast<DWORD>(kind)) + 20, 276);
            m_list.AddItem(new CListChatColorItem(kind, &m_copy[SEnvironmentSettings::COLOURS + kind]), width);
        }
        m_list.SetCurSel(0);
        m_list.SetFocus();
    }
    if (!m_chart.HasParentOrChild() && m_chart.Create(360, 40, CHART_ID, this)) m_chart.ShowWindow(SHOW_NOACTIVATE);
    FitPage(501, 350);
    // Comes last because it redraws the list and sets the state of the OK button, and both must
    // exist by then.
    Changed();
}

void CRyEnvironmentChatDlg::Changed()
{
    // The rows draw the copy's colours anew.
    m_list.Redraw();
    EnableControl(ID_OK, m_pRecord && m_copy.DiffersInColours(*m_pRecord));
}

void CRyEnvironmentChatDlg::OnCommand(int id, int code, int value)
{
    const int selected = m_list.GetCurSel();
    switch (id) {
    case ID_OK:
        if (code != 0) return;
        if (m_pRecord)
            m_pRecord->CopyRange(m_copy, SEnvironmentSettings::COLOURS, SEnvironmentSettings::COLOURS + int{KINDS} - 1);
        EndPage();
        return;
    case ID_CANCEL:
        if (code == 0) EndPage();
        return;
    case CHART_ID:
        // Without a selected row the chart's colour has nowhere to go and is dropped.
        if (selected >= 0 && selected < KINDS) {
            m_copy[SEnvironmentSettings::COLOURS + selected] = value;
            Changed();
        }
        return;
    case ID_DEFAULT_ONE:
        if (code == 0 && selected >= 0 && selected < KINDS) {
            // Stores 0 and not the default colour itself, so GetShownColour looks the default up
            // when it draws.
            m_copy[SEnvironmentSettings::COLOURS + selected] = 0;
            Changed();
        }
        return;
    case ID_DEFAULT_ALL:
        if (code != 0) return;
        for (int kind = 0; kind < KINDS; ++kind) m_copy[SEnvironmentSettings::COLOURS + kind] = 0;
        Changed();
        return;
    case LIST_ID: return;
    default: CCommandBaseWindow::OnCommand(id, code, value); return;
    }
}

// ---- The dialog -------------------------------------------------------------------------------

CRyEnvironmentDlg::~CRyEnvironmentDlg() { EndFromDestructor(); }

BOOL CRyEnvironmentDlg::Create(CDxWindow* parent)
{
    // The record is read anew whenever the dialog is created, so edits dropped at an earlier Close
    // do not come back. The pages get the host here, before one of them can be opened.
    m_record.ReadCurrent(m_pHost);
    for (CRyEnvironmentDlgChild* page :
         {static_cast<CRyEnvironmentDlgChild*>(&m_game), static_cast<CRyEnvironmentDlgChild*>(&m_chat),
          static_cast<CRyEnvironmentDlgChild*>(&m_sound), static_cast<CRyEnvironmentDlgChild*>(&m_graphic)})
        page->SetHost(m_pHost);
    return CDxWindow::Create(CenteredCommandWindowRect(400, 358), MODE_TOP, STYLE, WINDOW_ID, parent);
}

CStringW CRyEnvironmentDlg::GetModeText() const
{
    if (!m_pHost) return CStringW();
    const std::vector<CApp3DDeviceInfo>& modes = m_pHost->GetDisplayModes();
    const int index = m_record[SEnvironmentSettings::MODE];
    // An index outside the host's mode list gives an empty text instead of reading past its end.
    if (index < 0 || static_cast<std::size_t>(index) >= modes.size()) return CStringW();
    return modes[static_cast<std::size_t>(index)].GetText();
}

void CRyEnvironmentDlg::RefreshModeText()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    constexpr DWORD kModeTextId = 0x5E000001;
    // The text is found again by its fixed id, so a new mode replaces the old line instead of
    // being drawn over it.
    list->RemoveById(kModeTextId, TRUE);
    if (CDrawPrimitive* text = list->AddText(GetModeText().GetString(), 32, 44, kTextLayer, kWhite, -1))
        text->SetId(kModeTextId);
}

void CRyEnvironmentDlg::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    static const SCommandButtonPair kButtons[] = {{1, ID_OK}, {4, ID_CLOSE}, {157, ID_APPLY}};
    CreateCommandButtons(kButtons, 3);
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (list) {
        list->AddMessageText(43, 16, 16, kTextLayer, kWhite, -1);
        list->AddMessageText(47, 16, 80, kTextLayer, kWhite, -1);
        list->AddMessageText(48, 16, 172, kTextLayer, kWhite, -1);
        list->AddMessageText(53, 16, 236, kTextLayer, kWhite, -1);
        if (CSprite* box = list->AddSprite(386, 24, 40, 1, kWhite)) box->SetSize(320, 24);
    }
    static const SButtonDef kDrop[] = {{178, ID_DROP, 352, 42, FALSE}};
    AddButtons(kDrop, 1, kButtonStyle);
    struct SPageButton {
        DWORD image;
        int id;
        short x, y;
        DWORD label;
    };
    static const SPageButton kPages[] = {{2018, ID_GAME, 24, 104, 188},
                                         {16, ID_CHAT, 24, 132, 189},
                                         {2021, ID_SOUND, 24, 196, 190},
                                         {2024, ID_GRAPHIC, 24, 260, 191},
                                         {1, ID_RECOMMENDED, 32, 292, 3342}};
    LONG widest = ButtonRect(*this, ID_DROP).right;
    for (const SPageButton& p : kPages) {
        const SButtonDef def{p.image, p.id, p.x, p.y, FALSE};
        AddButtonsFromSet(&def, 1, kStillSet, 0, kButtonStyle);
        LONG right = ButtonRect(*this, p.id).right;
        // For a button that was not made the right edge is 0; the label then starts from the
        // button's own x. For x = 24 it is put at 28.
        if (right < p.x) right = p.x;
        if (list) list->AddMessageText(p.label, right + 4, p.y + 4, kTextLayer, kWhite, -1);
        widest = std::max<LONG>(widest, right + 4 + TextWidth(p.label));
    }
    // The window is as wide as the longest label needs, plus 4, but not less than 344.
    SetWindowRect(CenteredCommandWindowRect(std::max<LONG>(widest + 4, 344), 358));
    RefreshModeText();
    UpdateButtons();
}

// Compares with a fresh reading of the live settings and not with the state at opening. So OK and
// Apply go grey after the settings were applied in full, and also when the player turns a change
// back by hand.
void CRyEnvironmentDlg::UpdateButtons()
{
    SEnvironmentSettings current;
    current.ReadCurrent(m_pHost);
    const BOOL differs = m_record.Differs(current);
    if (CDxWindow* ok = GetDlgItem(ID_OK)) ok->EnableWindow(differs);
    if (CDxWindow* apply = GetDlgItem(ID_APPLY)) apply->EnableWindow(differs);
}

// Changes just the record, so the player can still leave without applying it. The display mode,
// flags, colours, sound and shoot range keep their values. Without a device there is nothing to
// recommend for and the record stays as it is.
void CRyEnvironmentDlg::PutRecommended()
{
    C3DDevice* device = m_pHost ? m_pHost->GetEnvironmentDevice() : nullptr;
    if (!device) return;
    SGameSettings r;
    GetGameOptions().GetRecommended(*device, r);
    using S = SEnvironmentSettings;
    m_record[S::OCEAN_PRESET] = r.oceanPreset;
    m_record[S::PIXEL_FOG] = r.pixelFog;
    m_record[S::SEA_FOV] = r.seaFov;
    m_record[S::SEA_FAR] = r.seaFar;
    m_record[S::LAND_REFLECT] = r.landReflect;
    m_record[S::LAND_REFRACT] = r.landRefract;
    m_record[S::FAR_CLIP] = r.farClip;
    m_record[S::SHADOW] = r.shadow;
    m_record[S::SWAY] = r.sway;
    m_record[S::MODEL_TEXTURE] = r.modelTexture;
    m_record[S::VISIBLE_MODELS] = r.visibleModels;
    m_record[S::FONT_SAMPLE] = r.fontSample;
    m_record[S::GAMMA] = r.gamma;
    // The order has to match the one in which GetOceanValues fills its array, since both end up in
    // the same fields from OCEAN on.
    const int ocean[S::OCEAN_COUNT] = {r.oceanType,    r.oceanShoal,   r.oceanWave,
                                       r.oceanReflect, r.oceanRefract, r.oceanSun};
    for (int i = 0; i < S::OCEAN_COUNT; ++i) m_record[S::OCEAN + i] = ocean[i];
}

void CRyEnvironmentDlg::Apply()
{
    using S = SEnvironmentSettings;
    // 1. The display mode, when another entry was chosen.
    if (m_pHost && m_record[S::MODE] != m_pHost->GetCurrentDisplayModeIndex()) {
        m_pHost->SwitchDisplayMode(m_record[S::MODE]);
        // The host is asked again because the switch may not have led to the chosen mode; the
        // record and its text then show the mode in use.
        m_record[S::MODE] = m_pHost->GetCurrentDisplayModeIndex();
        RefreshModeText();
    }
    // 2. The client flags and the chat colours, each sent when it changed.
    CClientFlags& flags = GetClientFlags();
    // The old flags and colours are kept before the loops overwrite them. Comparing afterwards
    // leads to at most one message for the flags and one for the colours, however many were
    // changed.
    const DWORD oldFlags = flags.GetFlags();
    DWORD oldColours[S::COLOUR_COUNT];
    for (int i = 0; i < S::COLOUR_COUNT; ++i) oldColours[i] = flags.GetStoredChatColour(i);
    for (int i = 0; i < S::FLAG_COUNT; ++i) flags.Set(S::kFlagMasks[i], m_record[S::FLAGS + i] ? TRUE : FALSE);
    BOOL coloursChanged = FALSE;
    for (int i = 0; i < S::COLOUR_COUNT; ++i) {
        const DWORD colour = static_cast<DWORD>(m_record[S::COLOURS + i]);
        flags.SetChatColour(i, colour);
        if (colour != oldColours[i]) coloursChanged = TRUE;
    }
    if (flags.GetFlags() != oldFlags) flags.SendFlagsToServer();
    if (coloursChanged) {
        flags.SendColoursToServer();
        if (m_pHost) m_pHost->RedrawChatLines();
    }
    // 3. Sound.
    CSoundOptions& sound = GetSoundOptions();
    sound.SetMusicVolume(static_cast<UINT>(m_record[S::MUSIC_VOLUME]));
    sound.SetEffectsVolume(static_cast<UINT>(m_record[S::EFFECTS_VOLUME]));
    sound.SetMusicMute(m_record[S::MUSIC_MUTE]);
    sound.SetEffectsMute(m_record[S::EFFECTS_MUTE]);
    sound.Apply();
    // 4. Graphics: the requested values, the effective ones, the scene.
    CGameOptions& options = GetGameOptions();
    int ocean[S::OCEAN_COUNT];
    for (int i = 0; i < S::OCEAN_COUNT; ++i) ocean[i] = m_record[S::OCEAN + i];
    options.SetOceanPreset(m_record[S::OCEAN_PRESET], ocean);
    // The options decide which ocean values go with the preset, so they are read back and the
    // record follows them.
    options.GetOceanValues(ocean);
    for (int i = 0; i < S::OCEAN_COUNT; ++i) m_record[S::OCEAN + i] = ocean[i];
    SGameSettings& r = options.Requested();
    r.farClip = m_record[S::FAR_CLIP];
    r.modelTexture = m_record[S::MODEL_TEXTURE];
    r.visibleModels = m_record[S::VISIBLE_MODELS];
    r.fontSample = m_record[S::FONT_SAMPLE];
    r.gamma = m_record[S::GAMMA];
    r.shadow = m_record[S::SHADOW];
    r.sway = m_record[S::SWAY];
    r.pixelFog = m_record[S::PIXEL_FOG];
    r.seaFov = m_record[S::SEA_FOV];
    r.seaFar = m_record[S::SEA_FAR];
    r.shootRange = m_record[S::SHOOT_RANGE];
    r.landReflect = m_record[S::LAND_REFLECT];
    r.landRefract = m_record[S::LAND_REFRACT];
    // Without a device the requested values are stored but nothing is put into effect. With one,
    // the effective values are updated first, so the scene is told of the change after they are in
    // place.
    if (C3DDevice* device = m_pHost ? m_pHost->GetEnvironmentDevice() : nullptr) {
        options.UpdateEffective(*device);
        if (CMainScene* scene = m_pHost->GetEnvironmentScene()) {
            scene->OnOptionsChanged(device);
            scene->RecreateOcean(device);
        }
    }
    // The device may have lowered the ocean type: the record follows.
    options.GetOceanValues(ocean);
    for (int i = 0; i < S::OCEAN_COUNT; ++i) m_record[S::OCEAN + i] = ocean[i];
    // 5. The saves.
    // Each is tried; a profile that cannot be written keeps the settings for
    // this run only, and the player is told.
    BOOL written = m_pHost ? m_pHost->WriteDeviceSelection() : TRUE;
    // The bitwise &= runs the save even when an earlier one failed, which && would skip. It needs
    // results of plain 0 or 1: with TRUE, TRUE and FALSE the outcome is FALSE and the message
    // appears, though the other two were saved.
    written &= sound.Save("sound");
    written &= options.SaveDynamicSettings("render_d");
    if (written)
        tern_log("Note: settings saved to %s\n", platform::GetProfileFile().c_str());
    else
        PostNotSavedMessage("The settings", platform::GetProfileFile());
    UpdateButtons();
}

void CRyEnvironmentDlg::ClosePage()
{
    if (!m_pOpenPage) return;
    CRyEnvironmentDlgChild* page = m_pOpenPage;
    // Cleared before Destroy, so a call that comes back here during the destruction finds no open
    // page and returns.
    m_pOpenPage = nullptr;
    if (page->HasParentOrChild()) page->Destroy();
}

void CRyEnvironmentDlg::OpenPage(int buttonId)
{
    ClosePage();
    CRyEnvironmentDlgChild* page = nullptr;
    int id = 0;
    switch (buttonId) {
    case ID_GAME:
        page = &m_game;
        id = CRyEnvironmentGameDlg::WINDOW_ID;
        break;
    case ID_CHAT:
        page = &m_chat;
        id = CRyEnvironmentChatDlg::WINDOW_ID;
        break;
    case ID_SOUND:
        page = &m_sound;
        id = CRyEnvironmentSoundDlg::WINDOW_ID;
        break;
    case ID_GRAPHIC:
        page = &m_graphic;
        id = CRyEnvironmentGraphicDlg::WINDOW_ID;
        break;
    default: return;
    }
    // The dialog hides before the page is created and shows itself again if that fails; otherwise
    // the player would be left with neither window. The page is recorded as open after it exists.
    ShowWindow(SHOW_HIDE);
    if (!page->Create(&m_record, id, this)) {
        ShowWindow(SHOW_ACTIVATE);
        return;
    }
    page->ShowWindow(SHOW_ACTIVATE);
    m_pOpenPage = page;
}

void CRyEnvironmentDlg::OpenDropList()
{
    if (!m_pHost || m_drop.HasParentOrChild()) return;
    const std::vector<CApp3DDeviceInfo>& modes = m_pHost->GetDisplayModes();
    // Directly below the mode box, which starts at y 40 and is 24 high. The point is turned into
    // screen coordinates before the list is created with it.
    POINT at{24, 64};
    ClientToScreen(&at);
    // The height is that of at most 5 rows: 3 modes give 3 rows, 12 modes give 5.
    const int height = CalcComboListHeight(std::min<int>(static_cast<int>(modes.size()), 5));
    m_drop.ResetContent();
    // The modes are added in the host's order with their index as data, so the choice can be
    // stored as MODE without a lookup.
    for (std::size_t i = 0; i < modes.size(); ++i)
        m_drop.AddString(modes[i].GetText().GetString(), static_cast<DWORD>(i));
    if (!m_drop.Create(RECT{at.x, at.y, at.x + 336, at.y + height}, 144, DROP_ID, this)) return;
    m_drop.ShowWindow(SHOW_ACTIVATE);
    // The dialog takes no input while the list is open; the DROP_ID case enables it again. A list
    // that could not be created returns above, so the dialog is not left disabled.
    EnableWindow(0);
}

// Leaves without Apply: changes still in the record are dropped, while those applied earlier stay.
// An open page is closed first because it hangs under this window.
int CRyEnvironmentDlg::Close(int withSound)
{
    if (withSound) PlaySoundEffect(1537, 0);
    ClosePage();
    ShowWindow(SHOW_HIDE);
    // Ending the command closes (and may delete) this window: nothing after.
    CommandRun().EndCommand();
    return 1;
}

void CRyEnvironmentDlg::OnCommand(int id, int code, int value)
{
    switch (id) {
    case ID_OK:
        if (code != 0) return;
        // Hidden before Apply, which may switch the display mode and rebuild the ocean, so the
        // dialog is out of sight during that work.
        ShowWindow(SHOW_HIDE);
        Apply();
        // Ending the command closes (and may delete) this window: nothing after.
        CommandRun().EndCommand();
        return;
    case ID_APPLY:
        if (code == 0) Apply();
        return;
    case ID_DROP:
        if (code == 0) OpenDropList();
        return;
    case ID_GAME:
    case ID_CHAT:
    case ID_SOUND:
    case ID_GRAPHIC:
        if (code == 0) OpenPage(id);
        return;
    case ID_RECOMMENDED:
        if (code != 0) return;
        PutRecommended();
        UpdateButtons();
        return;
    case DROP_ID:
        if (code == CRyComboBox::CODE_CHOOSE) {
            m_record[SEnvironmentSettings::MODE] = value;
            RefreshModeText();
        }
        // A choice and a plain close both take the list down and wake the dialog. Just the choice
        // changes the mode, and it does so above, before UpdateButtons compares the record.
        if (code == CRyComboBox::CODE_CHOOSE || code == CRyComboBox::CODE_CLOSE) {
            m_drop.Destroy();
            EnableWindow(1);
            SetActiveWindow();
            UpdateButtons();
        }
        return;
    case CRyEnvironmentGameDlg::WINDOW_ID:
    case CRyEnvironmentChatDlg::WINDOW_ID:
    case CRyEnvironmentSoundDlg::WINDOW_ID:
    case CRyEnvironmentGraphicDlg::WINDOW_ID:
        // A page sends this after OK as well as after cancel. On OK it has written into the record
        // already, so UpdateButtons sees the new values; on cancel the record is unchanged and the
        // buttons stay as they were.
        ClosePage();
        ShowWindow(SHOW_ACTIVATE);
        UpdateButtons();
        return;
    default: CCommandBaseWindow::OnCommand(id, code, value); return;
    }
}
