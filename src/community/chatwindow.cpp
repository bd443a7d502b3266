/*
 * Runs the chat panel: a tab header that picks which line list the log shows, a log with a scroll
 * bar, and an input bar whose mode decides where a typed line is sent. GetPartRect derives the
 * layout from the window height, label widths, current tab and mode, and unread marks, so changing
 * one of these calls for the matching refresh. Child controls report through OnCommand, which
 * opens menus, applies choices or hands the typed line to SendTypedLine. Unread and flash marks
 * live in the shared line store; OnTimer and UpdateTabHeader turn them into indicator sprites.
 */
#include "community/chatwindow.h"

#include <algorithm>

#include "community/chatservices.h"
#include "data/clientflags.h"
#include "data/formatmsg.h"
#include "draw2d/brushes.h"
#include "draw2d/drawmanagers.h"
#include "draw2d/imagefont.h"
#include "draw2d/sprite.h"
#include "game/affairs/affairstack.h"
#include "net/protocol/rysocket.h"
#include "ui/imemanager.h"
#include "ui/itemparts.h"
#include "ui/windowmanager.h"
#include "user/winuser.h"

IMPLEMENT_DYNAMIC(CChatMenu, CPopupMenu)
IMPLEMENT_DYNAMIC(CRyChatEdit, CRyEditBox)
IMPLEMENT_DYNAMIC(CRyChatSize, CRyBaseWindow)
IMPLEMENT_DYNAMIC(CEmotionButton, CRyButton)
IMPLEMENT_DYNAMIC(CChatWindow, CRyBaseWindow)

namespace {

constexpr SFrameMetrics kNoFrame{0, 0, 0, 0, 0};
constexpr SFrameMetrics kChatFrame{0, 0, 0, 32, 32};

// Client flags the chat window reads.
constexpr DWORD kFilterFlags[4] = {0x10000, 0x20000, 0x40000, 0x80000};
constexpr DWORD kEnterStaysFlag = 0x1000000;

// Primitive ids of the window's draw list.
enum : DWORD {
    PRIM_BACKGROUND = 1,
    PRIM_TAB_BACK = 2,
    PRIM_TAB_LABEL = 3,
    // Ten indicator sprites take consecutive ids from here, 4 to 13, so the next free id is 14.
    PRIM_INDICATOR_FIRST = 4,
    PRIM_DIVIDER = 14,
    PRIM_MODE_BACK = 15,
    PRIM_MODE_LABEL = 16,
    PRIM_TARGET_FRAME = 17,
};

// Mode button faces, by mode: g, g + 1, g, g, g.
constexpr DWORD kModeButtonGraphic[8] = {359, 362, 365, 368, 371, 374, 380, 383};
// Tab label graphics of tabs 0, 1, 5, 6 and mode label graphics of modes
// 0, 1, 5, 6, 7 (0: the label is a room's name).
constexpr DWORD kTabGraphic[7] = {503, 504, 0, 0, 0, 505, 506};
constexpr DWORD kModeGraphic[8] = {507, 504, 0, 0, 0, 505, 508, 509};
// Menu icons of the room slots.
constexpr int kRoomIcon[3] = {404, 406, 408};
constexpr DWORD kIndicatorGraphic = 402;  // 402 + 2 (list - 1), flash + 1
constexpr DWORD kTabBackGraphic = 475;
constexpr DWORD kDividerGraphic = 443;

// Takes a size, not a far corner: Rect(28, 4, 20, 20) gives {28, 4, 48, 24}.
RECT Rect(int x, int y, int w, int h) { return RECT{x, y, x + w, y + h}; }
int Width(const RECT& r) { return r.right - r.left; }
int HeightOf(const RECT& r) { return r.bottom - r.top; }
// Right and bottom edges are outside, so two rectangles that touch never both claim the same
// point.
bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// Does nothing for a window that has not been created, which lets LayoutParts run before
// BuildParts has made the children.
void Place(CDxWindow& window, const RECT& r)
{
    if (window.HasParentOrChild()) window.MoveWindow(r.left, r.top, Width(r), HeightOf(r));
}

// Shows without activating, so a refresh of the bar does not pull activation away from the line
// being typed.
void ShowChild(CDxWindow& window, BOOL show)
{
    if (window.HasParentOrChild()) window.ShowWindow(show ? CDxWindow::SHOW_NOACTIVATE : CDxWindow::SHOW_HIDE);
}

CString MenuText(DWORD message) { return CString(FormatGameMessage(message)); }

}  // namespace

// ---------------------------------------------------------------------------
// Menus

CChatMenu::CChatMenu() { m_nSpacing = 4; }

// Call this before Open, because CalcSize reads both the border sizes and the icon gap when it
// works out the window size.
void CChatMenu::SetMetrics(int horizontal, int vertical, int iconGap)
{
    m_metrics = SFrameMetrics{0, horizontal, vertical, 0, 0};
    m_nIconGap = iconGap;
}

const SFrameMetrics& CChatMenu::GetFrameMetrics() { return m_metrics; }

// Rows are 16 pixels high with 4 between them. Three items with a vertical border of 8 give 3 * 16
// + 4 * 2 + 2 * 8 = 72. With no items the gap term would turn negative, so the height is then just
// the two borders.
void CChatMenu::CalcMenuRect(RECT* out, int widest, int count, BOOL checkColumn)
{
    const int width = m_nIconGap + 2 * m_metrics.borderWidth + widest + (checkColumn ? ICON_WIDTH : 0);
    const int height =
        count > 0 ? count * 16 + 4 * (count - 1) + 2 * m_metrics.borderHeight : 2 * m_metrics.borderHeight;
    *out = RECT{0, 0, width, height};
}

// Toggle items (flag 2) need the left column for their check mark even when they carry no icon, so
// one of them is enough to reserve it for the whole menu.
BOOL CChatMenu::HasIcons(const CMenuItemExList& items)
{
    return std::any_of(items.begin(), items.end(),
                       [](const CMenuItemEx& item) { return item.nIcon >= 0 || item.dwFlags == 2; });
}

// The widest text decides the width. The const_cast is needed because CalcMenuRect is not const,
// although its body changes no member.
SIZE CChatMenu::CalcSize(const CMenuItemExList& items) const
{
    int widest = 0;
    for (const CMenuItemEx& item : items) widest = std::max(widest, MeasureTextWidth(item.strText.GetString()));
    RECT r{};
    const_cast<CChatMenu*>(this)->CalcMenuRect(&r, widest, static_cast<int>(items.size()), HasIcons(items));
    return SIZE{Width(r), HeightOf(r)};
}

void CChatMenu::LayoutItem(CMenuItem& item, int y)
{
    // The popup makes and colours the primitives; the chat menu places them.
    CPopupMenu::LayoutItem(item, y);
    if (item.checkSprite) item.checkSprite->MoveTo(0, y);
    if (item.iconSprite) item.iconSprite->MoveTo(0, y);
    if (item.textPrimitive) item.textPrimitive->MoveTo(GetTextLeft(), y);
}

// Opens the menu upwards, its bottom 4 pixels over the line given by above. The edge argument is
// the left side of the menu, or its right side when alignRight is set. A menu that is already open
// is destroyed and built again, so its items are always the ones passed in.
BOOL CChatMenu::Open(int id, CDxWindow* parent, const CMenuItemExList& items, int edge, BOOL alignRight, int above)
{
    if (HasParentOrChild()) Destroy();
    const SIZE size = CalcSize(items);
    const int left = alignRight ? edge - size.cx : edge;
    const int top = above - 4 - size.cy;
    // A tall menu is held at the top of the screen. With above at 60 and a height of 72, top would
    // be -16 and becomes 0, so the menu then reaches down past the button.
    if (!Create(Rect(left, std::max(0, top), size.cx, size.cy), id, parent)) return FALSE;
    m_bIcons = HasIcons(items);
    for (const CMenuItemEx& item : items)
        AddItem(item.nIcon < 0 ? 0xFFFFFFFFu : DWORD(item.nIcon), item.strText.GetString(), item.nCommandId,
                item.dwFlags == 2 ? CMenuItem::TYPE_TOGGLE : CMenuItem::TYPE_PLAIN);
    ShowWindow(SHOW_ACTIVATE);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Edit lines

const SFrameMetrics& CRyChatEdit::GetFrameMetrics() { return kNoFrame; }

// Filters characters before the base edit box sees them: Enter on an empty line and Escape ask the
// parent to leave input, printable code units are inserted here, and the rest goes to the base
// class.
int CRyChatEdit::OnChar(UINT code, UINT repeat, UINT flags)
{
    // The whole code unit decides: U+4E0D is a character, not Enter.
    if (code == 13) {
        // An empty line leaves input instead of being submitted. With the client flag set, or with
        // text in the line, the base class handles Enter.
        if (GetLength() == 0 && !GetClientFlags().IsSet(kEnterStaysFlag)) {
            if (m_pParent) m_pParent->PostCommand(m_nId, CODE_LEAVE, 0);
            return 1;
        }
        return CRyEditBox::OnChar(code, repeat, flags);
    }
    if (code == 27) {
        if (m_pParent) m_pParent->PostCommand(m_nId, CODE_LEAVE, 0);
        return 1;
    }
    // Control codes such as backspace (8) and the delete code 0x7F fall through to the base class.
    // The upper bound keeps the cast to WCHAR from cutting off bits.
    if (code >= 0x20 && code != 0x7F && code <= 0xFFFF) {
        const WCHAR c = static_cast<WCHAR>(code);
        InsertText(&c, 1);
        return 1;
    }
    return CRyEditBox::OnChar(code, repeat, flags);
}

int CRyChatEdit::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    // The length has to be read before the base class edits the text; comparing it afterwards
    // shows whether this key removed the last character.
    const int before = GetLength();
    const int handled = CRyEditBox::OnKeyDown(key, repeat, flags);
    if (!handled || !m_pParent) return handled;
    // Leaves input at the moment the line becomes empty. Backspace in a line that was already
    // empty has before == 0 and posts nothing.
    if ((key == VK_BACK || key == VK_DELETE) && before > 0 && GetLength() == 0)
        m_pParent->PostCommand(m_nId, CODE_LEAVE, 0);
    else if (key == VK_UP || key == VK_DOWN)
        m_pParent->PostCommand(m_nId, CODE_RECALL, static_cast<int>(key));
    return handled;
}

// ---------------------------------------------------------------------------
// Size grip

BOOL CRyChatSize::Create(const RECT& rect, CDxWindow* owner)
{
    m_pOwner = owner;
    return CDxWindow::Create(rect, MODE_CHILD, STYLE_HIT_OUTSIDE_PARENT, WINDOW_ID, owner);
}

const SFrameMetrics& CRyChatSize::GetFrameMetrics() { return kNoFrame; }

void CRyChatSize::BuildFrame()
{
    if (CRyDrawLink* list = GetDrawLink(LIST_WINDOW)) list->AddSprite(GRAPHIC, 0, 0, 0, 0xFFFFFFFF);
}

// Pressing the grip drags the owner's top edge, so the panel grows upwards while its bottom stays
// put. The point is converted first because BeginEdgeDrag is given screen coordinates.
int CRyChatSize::OnLButtonDown(UINT, POINT point)
{
    if (!m_pOwner) return 1;
    ClientToScreen(&point);
    m_pOwner->BeginEdgeDrag(point, EDGE_TOP);
    return 1;
}

// ---------------------------------------------------------------------------
// Emotion button

BOOL CEmotionButton::Create(const RECT& rect, DWORD style, int id, CDxWindow* parent)
{
    // Face and counter are set before the window exists, so that BuildFace finds face 0 as the one
    // to show.
    m_nFace = 0;
    m_nCounter = 0;
    return CDxButton::Create(rect, style, id, parent);
}

// Stacks one sprite per face at the same place and leaves just the current one visible; SetFace
// later switches faces by visibility alone.
void CEmotionButton::BuildFace()
{
    CRyDrawLink* list = GetDrawLink();
    if (!list) return;
    for (int i = 0; i < FACE_COUNT; ++i) {
        m_pFaces[i] = list->AddSprite(FIRST_GRAPHIC + DWORD(i), 0, 0, 1, 0xFFFFFFFF);
        m_pFaces[i]->SetVisible(i == m_nFace);
    }
}

// The pointers are cleared before the base class releases the face, and SetFace skips null
// entries, so a face change in between touches no sprite.
void CEmotionButton::ReleaseFace()
{
    for (CSprite*& face : m_pFaces) face = nullptr;
    CRyButton::ReleaseFace();
}

void CEmotionButton::SetFace(int face)
{
    if (face < 0 || face >= FACE_COUNT) return;
    m_nFace = face;
    for (int i = 0; i < FACE_COUNT; ++i)
        if (m_pFaces[i]) m_pFaces[i]->SetVisible(i == face);
}

void CEmotionButton::OnPushed()
{
    CRyButton::OnPushed();
    SetFace(FACE_PRESSED);
}

// Releasing returns to the first idle face and restarts the idle cycle. If the mouse has already
// put another face in place, that face is kept.
void CEmotionButton::OnReleased()
{
    CRyButton::OnReleased();
    if (m_nFace == FACE_PRESSED) {
        m_nCounter = 0;
        SetFace(0);
    }
}

int CEmotionButton::OnMouseEnter()
{
    const int r = CRyButton::OnMouseEnter();
    SetFace(FACE_HIGHLIGHT);
    return r;
}

// A pressed button keeps its pressed face when the mouse leaves; just the highlight is taken back.
int CEmotionButton::OnMouseLeave()
{
    const int r = CRyButton::OnMouseLeave();
    if (m_nFace == FACE_HIGHLIGHT) SetFace(0);
    return r;
}

// Plays the idle animation while the button is visible, enabled and neither pressed nor
// highlighted. Progress is counted in timer calls, not in milliseconds, so the speed follows the
// rate of the calls.
void CEmotionButton::OnTimer(DWORD ms)
{
    CRyButton::OnTimer(ms);
    if (!HasParentOrChild() || !IsWindowVisible() || !IsWindowEnabled()) return;
    if (m_nFace == FACE_PRESSED || m_nFace == FACE_HIGHLIGHT) return;
    static constexpr int kIdle[4] = {0, 1, 2, 1};
    // A cycle is 64 calls, 16 for each entry of kIdle. Step 40 gives 40 / 16 = 2 and so face 2;
    // steps 48 to 63 go back through face 1 before the cycle starts over at face 0.
    const int step = m_nCounter;
    m_nCounter = (m_nCounter + 1) % 64;
    SetFace(kIdle[(step / 16) % 4]);
}

// ---------------------------------------------------------------------------
// The chat window

CChatWindow::~CChatWindow() { EndFromDestructor(); }

// The window starts at the top left corner with its smallest height; OnScreenSizeChange is what
// moves it to the bottom of the screen.
BOOL CChatWindow::Create()
{
    return CDxWindow::Create(Rect(0, 0, WIDTH, MIN_HEIGHT), MODE_TOP, STYLE_BOTTOMMOST | STYLE_RESIZABLE, WINDOW_ID,
                             nullptr);
}

const SFrameMetrics& CChatWindow::GetFrameMetrics() { return kChatFrame; }

// Equal minimum and maximum widths fix the width, so a drag can change the height alone.
void CChatWindow::GetSizeLimits(int* minWidth, int* minHeight, int* maxWidth, int* maxHeight)
{
    *minWidth = *maxWidth = WIDTH;
    *minHeight = MIN_HEIGHT;
    *maxHeight = MAX_HEIGHT;
}

// An id that is not listed yields the filter menu. CloseMenu uses the same default for its button,
// so the two switches must stay in step.
CChatMenu& CChatWindow::GetMenu(int id)
{
    switch (id) {
    case ID_TAB_MENU: return m_tabMenu;
    case ID_MODE_MENU: return m_modeMenu;
    case ID_NAMES_MENU: return m_namesMenu;
    case ID_EMOTION_MENU: return m_emotionMenu;
    default: return m_filterMenu;
    }
}

// Sprites are stored in pairs, unread first and flash second: list 3 with flash gives index (3 -
// 1) * 2 + 1 = 5. A list outside 1 to 5 has no indicator and gives null.
CSprite* CChatWindow::GetIndicator(int list, BOOL flash) const
{
    if (list < 1 || list > 5) return nullptr;
    return m_pIndicators[(list - 1) * 2 + (flash ? 1 : 0)];
}

// A label that has not been made yet counts as width 0, so the layout can be computed during
// creation.
int CChatWindow::LabelWidth(DWORD primitiveId) const
{
    const CDrawPrimitive* p = primitiveId == PRIM_TAB_LABEL ? m_pTabLabel : m_pModeLabel;
    return p ? Width(p->GetRect()) : 0;
}

int CChatWindow::CountUnreadLists() const
{
    const CChatLineStore& store = GetChatLineStore();
    int n = 0;
    for (int list = 1; list <= 5; ++list) n += store.GetUnread(list) ? 1 : 0;
    return n;
}

// Gives a part's rectangle in client coordinates. Parts 1 to 16 are placed directly; parts 17 to
// 24 are built relative to the mode bar and then shifted by (2, h - 26), so they follow the bottom
// edge. An unknown part gives an empty rectangle.
RECT CChatWindow::GetPartRect(int part) const
{
    const int h = Height();
    const int w3 = LabelWidth(PRIM_TAB_LABEL);
    const int w16 = LabelWidth(PRIM_MODE_LABEL);
    const int n = CountUnreadLists();
    const int t = m_nLogTab == 0 ? 28 : 0;
    const int tell = m_nMode == MODE_WHISPER;
    RECT r{};
    switch (part) {
    case 1: return Rect(0, 0, Width(m_rcWindow), h);
    case 2: return Rect(8, 0, w3 + (n > 0 ? n * 32 + 18 : 10) + t, 8);
    // The hit area of the tab header is 10 pixels wider than its background. On tab 1 with a
    // 40-pixel label and two unread lists it ends at 2 + 128 + 10 = 140, exactly where the second
    // indicator ends, so that indicator stays clickable over its full width.
    case 3: r = GetPartRect(4); return Rect(r.left, r.top, Width(r) + 10, HeightOf(r));
    // With a 40-pixel label and two unread lists on tab 1, the width is 40 + 2 * 32 + 24 = 128;
    // with nothing unread it is 40 + 16 = 56. Tab 0 adds 28 to make room for the filter button.
    case 4: return Rect(2, 2, w3 + (n > 0 ? n * 32 + 24 : 16) + t, 24);
    case 5: return Rect(6, 4, 20, 20);
    case 6:
    case 7:
    case 8:
    case 9:
    // Slots run left to right in steps of 32 behind the label: for a 40-pixel label, slot 6 starts
    // at 192 + 40 - 156 = 76 and slot 7 at 108. The filter button needs no allowance here, because
    // UpdateTabHeader clears the marks of lists 1 to 5 on tab 0.
    case 10: return Rect(part * 32 + w3 - 156, 6, 32, 16);
    case 11: return Rect(28, 4, 20, 20);
    case 12: return Rect(8, 32, 576, h - 64);
    // The log and the scroll bar both end at h - 32, one pixel over the divider: 32 + (h - 64) for
    // the log, 40 + (h - 72) for the bar.
    case 13: return Rect(588, 24, 16, 16);
    case 14: return Rect(588, 40, 16, h - 72);
    case 15: return Rect(2, h - 31, 604, 8);
    case 16: return Rect(2, h - 26, 604, 24);
    default: break;
    }
    if (part < 17 || part > 24) return RECT{0, 0, 0, 0};
    switch (part) {
    case 17: r = Rect(0, 0, w16 + (tell ? 48 : 46), 24); break;
    case 18: r = Rect(4, 2, 36, 20); break;
    case 19: r = Rect(42, 4, w16, 16); break;
    case 20: r = Rect(w16 + 48, 0, 180, 24); break;
    case 21: r = Rect(w16 + 50, 2, 12, 20); break;
    case 22: r = Rect(w16 + 64 - 4, 4 - 4, 160 + 8, 16 + 8); break;
    // The edit extends 4 pixels beyond its 160 by 16 text area on each side. Its right edge, w16 +
    // 228, matches that of the target frame in part 20.
    case 23: r = tell ? Rect(w16 + 236 - 4, 0, 340 - w16 + 8, 24) : Rect(w16 + 52 - 4, 0, 524 - w16 + 8, 24); break;
    // The message line starts behind the mode label, or behind the target field when telling, and
    // ends at x = 580 in both cases: the label width is added to the left edge and taken off the
    // width. That leaves the emotion button at 583 free.
    default: r = Rect(583, 2, 20, 20); break;
    }
    OffsetRect(&r, 2, h - 26);
    return r;
}

// Reset runs first, while the parts do not exist, and so just sets the state. The refreshes need
// the parts from BuildParts, and the background comes last because its width depends on the tab
// label made by UpdateTabHeader.
void CChatWindow::OnCreate()
{
    CRyBaseWindow::OnCreate();
    Reset();
    BuildParts();
    UpdateTabHeader();
    SelectLogList();
    ResizeDivider();
    UpdateModeBar();
    RefreshBackground();
}

void CChatWindow::BuildFrame()
{
    CRyDrawLink* list = GetDrawLink(LIST_WINDOW);
    if (!list) return;
    auto* brush = new CChatBrush;
    brush->AddRef();
    list->Insert(brush, 0);
    brush->SetId(PRIM_BACKGROUND);
    // This pointer is kept so that RefreshBackground can resize the brush; it is valid until
    // OnDestroy clears it.
    m_pBackground = brush;
    const RECT tab = GetPartRect(2);
    brush->Setup(GetPartRect(1), Width(tab));
}

// Creates the child controls and sprites once. The mode buttons, the names button and the target
// edit are not shown here; UpdateModeBar decides which of them the current mode needs.
void CChatWindow::BuildParts()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    constexpr DWORD kButtonStyle = 0x20020;
    const RECT r4 = GetPartRect(4);
    m_pTabBack = list->AddSprite(kTabBackGraphic, 0, 0, 1, 0xFFFFFFFF);
    m_pTabBack->SetGraphicInRect(kTabBackGraphic, r4.left, r4.top, Width(r4), HeightOf(r4), 0xFFFFFFFF);
    m_pTabBack->SetId(PRIM_TAB_BACK);
    m_tabButton.Create(GetPartRect(5), kButtonStyle, ID_TAB_BUTTON, this, STextureButtonFace(387, 388, 387, 387, 387));
    m_tabButton.ShowWindow(SHOW_NOACTIVATE);
    m_filterButton.Create(GetPartRect(11), kButtonStyle, ID_FILTER_BUTTON, this,
                          STextureButtonFace(390, 391, 390, 390, 390));
    m_filterButton.ShowWindow(SHOW_NOACTIVATE);
    // Each list's unread and flash sprites start in the same slot, as i / 2 maps 0 and 1 to part
    // 6, 2 and 3 to part 7, and so on. UpdateTabHeader moves them when lists in between have
    // nothing to show.
    for (int i = 0; i < 10; ++i) {
        const RECT r = GetPartRect(6 + i / 2);
        m_pIndicators[i] = list->AddSprite(kIndicatorGraphic + DWORD(i), r.left, r.top, 2, 0xFFFFFFFF);
        m_pIndicators[i]->SetId(PRIM_INDICATOR_FIRST + DWORD(i));
        m_pIndicators[i]->SetVisible(FALSE);
    }
    m_size.Create(GetPartRect(13), this);
    m_size.ShowWindow(SHOW_NOACTIVATE);
    const SScrollInfo info{0, 0, 0, 20};
    // The scroll bar has to exist before the log, which receives a pointer to it.
    m_scroll.Create(GetPartRect(14), ID_SCROLL, &info, this);
    m_scroll.ShowWindow(SHOW_NOACTIVATE);
    m_log.Create(&m_scroll, this);
    Place(m_log, GetPartRect(12));
    m_log.ShowWindow(SHOW_NOACTIVATE);
    const RECT r15 = GetPartRect(15);
    m_pDivider = list->AddSprite(kDividerGraphic, 0, 0, 1, 0xFFFFFFFF);
    m_pDivider->SetGraphicInRect(kDividerGraphic, r15.left, r15.top, Width(r15), HeightOf(r15), 0xFFFFFFFF);
    m_pDivider->SetId(PRIM_DIVIDER);
    const RECT r17 = GetPartRect(17);
    m_pModeBack = list->AddSprite(kTabBackGraphic, 0, 0, 1, 0xFFFFFFFF);
    m_pModeBack->SetGraphicInRect(kTabBackGraphic, r17.left, r17.top, Width(r17), HeightOf(r17), 0xFFFFFFFF);
    m_pModeBack->SetId(PRIM_MODE_BACK);
    // The eight mode buttons lie on top of each other in part 18, with consecutive ids that
    // OnCommand tests as a range.
    for (int mode = 0; mode < MODE_COUNT; ++mode) {
        const DWORD g = kModeButtonGraphic[mode];
        m_modeButtons[mode].Create(GetPartRect(18), kButtonStyle, ID_MODE_BUTTON + mode, this,
                                   STextureButtonFace(g, g + 1, g, g, g));
    }
    const RECT r20 = GetPartRect(20);
    CWindowBrush* frame = list->AddWindowBrushInRect(1, r20, 1, 0xFFFFFFFF);
    frame->SetId(PRIM_TARGET_FRAME);
    m_pTargetFrame = frame;
    m_namesButton.Create(GetPartRect(21), kButtonStyle, ID_NAMES_BUTTON, this,
                         STextureButtonFace(398, 400, 398, 398, 398));
    m_target.Create(GetPartRect(22), 0x68, ID_TARGET_EDIT, this);
    m_message.Create(GetPartRect(23), 0x68, ID_MESSAGE_EDIT, this);
    m_message.ShowWindow(SHOW_NOACTIVATE);
    m_emotion.Create(GetPartRect(24), kButtonStyle, ID_EMOTION_BUTTON, this);
    m_emotion.ShowWindow(SHOW_NOACTIVATE);
}

// Puts the parts back in place after a change of size or mode. It leaves out the tab label and the
// indicators, which hang from the top edge and are placed by UpdateTabHeader. The null checks
// cover calls made while the sprites do not exist.
void CChatWindow::LayoutParts()
{
    if (m_pTabBack) {
        const RECT r = GetPartRect(4);
        m_pTabBack->SetRect(r.left, r.top, Width(r), HeightOf(r));
    }
    Place(m_tabButton, GetPartRect(5));
    Place(m_filterButton, GetPartRect(11));
    Place(m_size, GetPartRect(13));
    Place(m_scroll, GetPartRect(14));
    Place(m_log, GetPartRect(12));
    if (m_pDivider) {
        const RECT r = GetPartRect(15);
        m_pDivider->SetRect(r.left, r.top, Width(r), HeightOf(r));
    }
    if (m_pModeBack) {
        const RECT r = GetPartRect(17);
        m_pModeBack->SetRect(r.left, r.top, Width(r), HeightOf(r));
    }
    for (CTextureButton& button : m_modeButtons) Place(button, GetPartRect(18));
    if (m_pModeLabel) {
        const RECT r = GetPartRect(19);
        m_pModeLabel->MoveTo(r.left, r.top);
    }
    if (m_pTargetFrame) {
        const RECT r = GetPartRect(20);
        m_pTargetFrame->SetRect(r.left, r.top, Width(r), HeightOf(r));
    }
    Place(m_namesButton, GetPartRect(21));
    Place(m_target, GetPartRect(22));
    Place(m_message, GetPartRect(23));
    Place(m_emotion, GetPartRect(24));
    RefreshBackground();
}

void CChatWindow::OnSize(int moved, int resized)
{
    CRyBaseWindow::OnSize(moved, resized);
    LayoutParts();
}

// Docks the window 4 pixels from the left and bottom of the screen and keeps its height. On a
// screen 768 high, a window of 200 gets its top at 764 - 200 = 564. A window taller than the
// screen is held at the top.
void CChatWindow::OnScreenSizeChange()
{
    const CDxWindowManager& windows = CDxWindowManager::GetInstance();
    const int h = Height();
    const int bottom = windows.GetScreenHeight() - 4;
    MoveWindow(4, std::max(0, bottom - h), WIDTH, h);
}

// Returns to tab 0, mode 0, empty lines and the smallest height. It can be called before the
// children exist, so each step that touches one is guarded.
void CChatWindow::Reset()
{
    m_nLogTab = 0;
    m_nMode = 0;
    m_strTabLabel.Empty();
    m_strModeLabel.Empty();
    m_names.clear();
    m_dwFlash = 0;
    if (m_target.HasParentOrChild()) m_target.Clear();
    if (m_message.HasParentOrChild()) m_message.Clear();
    if (m_bCollapsed || Height() != MIN_HEIGHT) {
        m_bCollapsed = FALSE;
        // The bottom edge is the fixed one, so the window shrinks downwards and keeps its docked
        // position.
        if (HasParentOrChild()) MoveWindow(m_rcWindow.left, m_rcWindow.bottom - MIN_HEIGHT, WIDTH, MIN_HEIGHT);
    }
    if (m_size.HasParentOrChild()) ShowChild(m_size, TRUE);
    if (m_pTabBack) {
        UpdateTabHeader();
        SelectLogList();
        UpdateModeBar();
    }
}

void CChatWindow::RebuildLog()
{
    if (m_log.HasParentOrChild()) m_log.RemoveAllParts();
}

// Moves by one step whatever the size of the delta; a positive delta scrolls back towards the
// start. The log must be told afterwards so that it follows the new scroll position.
void CChatWindow::ScrollLog(int wheelDelta)
{
    if (!m_scroll.HasParentOrChild() || wheelDelta == 0) return;
    m_scroll.ScrollBy(wheelDelta > 0 ? -m_scroll.GetStep() : m_scroll.GetStep());
    m_log.OnScrollChanged();
}

int CChatWindow::OnMouseWheel(UINT, int delta, POINT)
{
    ScrollLog(delta);
    return 1;
}

// --- refreshes

void CChatWindow::UpdateTabHeader()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    m_tabButton.SetCheck(0);
    const BOOL filter = m_nLogTab == 0;
    Place(m_filterButton, GetPartRect(11));
    ShowChild(m_filterButton, filter);
    // The old label must go and the pointer must be null before a new one is made, since
    // GetPartRect measures the label through this pointer.
    if (m_pTabLabel) list->Remove(m_pTabLabel, TRUE);
    m_pTabLabel = nullptr;
    const int x = filter ? 52 : 28;
    if (kTabGraphic[m_nLogTab])
        m_pTabLabel = list->AddSprite(kTabGraphic[m_nLogTab], x, 6, 2, 0xFFFFFFFF);
    else
        m_pTabLabel = list->AddText(m_strTabLabel.GetString(), x, 6, 2, 0xFFFFFFFF, -1);
    if (m_pTabLabel) m_pTabLabel->SetId(PRIM_TAB_LABEL);
    CChatLineStore& store = GetChatLineStore();
    // Lists with nothing to show take no slot, so the indicators stay packed: with lists 2 and 5
    // unread, list 2 gets slot 6 and list 5 gets slot 7.
    int slot = 6;
    for (int l = 1; l <= 5; ++l) {
        // Tab 0 shows everything and so counts as reading lists 1 to 5; another tab clears its own
        // list alone.
        if (m_nLogTab == 0 || m_nLogTab == l) {
            store.SetUnread(l, 0);
            store.SetFlash(l, 0);
        }
        CSprite* unread = GetIndicator(l, FALSE);
        CSprite* flash = GetIndicator(l, TRUE);
        if (store.GetFlash(l)) {
            const RECT r = GetPartRect(slot++);
            flash->MoveTo(r.left, r.top);
            flash->SetVisible(TRUE);
            unread->SetVisible(FALSE);
            // The mark is dropped as soon as the flash sprite is on screen. OnTimer relies on
            // this: when the period is over and no new mark has come, the next call here hides the
            // flash and shows the plain unread sprite if the list is still unread.
            store.SetFlash(l, 0);
        } else if (store.GetUnread(l)) {
            const RECT r = GetPartRect(slot++);
            unread->MoveTo(r.left, r.top);
            unread->SetVisible(TRUE);
            flash->SetVisible(FALSE);
        } else {
            unread->SetVisible(FALSE);
            flash->SetVisible(FALSE);
        }
    }
    // The background is sized last, because its width depends on the new label and on how many
    // lists are still unread after the loop.
    if (m_pTabBack) {
        const RECT r = GetPartRect(4);
        m_pTabBack->SetRect(r.left, r.top, Width(r), HeightOf(r));
    }
}

void CChatWindow::SelectLogList()
{
    if (m_log.HasParentOrChild()) m_log.SelectList(m_nLogTab);
}

void CChatWindow::ResizeDivider()
{
    if (!m_pDivider) return;
    const RECT r = GetPartRect(15);
    m_pDivider->SetRect(r.left, r.top, Width(r), HeightOf(r));
}

void CChatWindow::RefreshBackground()
{
    if (m_pBackground) m_pBackground->Setup(GetPartRect(1), Width(GetPartRect(2)));
}

// Shows the button and label of the current mode, and the name field when telling. The label width
// shifts nearly everything to its right, so the bar ends with a full LayoutParts.
void CChatWindow::UpdateModeBar()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    for (int mode = 0; mode < MODE_COUNT; ++mode) {
        CTextureButton& button = m_modeButtons[mode];
        if (!button.HasParentOrChild()) continue;
        ShowChild(button, mode == m_nMode);
        // Hidden mode buttons are disabled as well, so that among the eight stacked buttons just
        // the visible one can react.
        button.EnableWindow(mode == m_nMode);
    }
    if (m_pModeLabel) list->Remove(m_pModeLabel, TRUE);
    m_pModeLabel = nullptr;
    // Measured while no label exists, which is fine because the label's left and top do not depend
    // on its width.
    const RECT at = GetPartRect(19);
    if (kModeGraphic[m_nMode])
        m_pModeLabel = list->AddSprite(kModeGraphic[m_nMode], at.left, at.top, 2, 0xFFFFFFFF);
    else
        m_pModeLabel = list->AddText(m_strModeLabel.GetString(), at.left, at.top, 2, 0xFFFFFFFF, -1);
    if (m_pModeLabel) m_pModeLabel->SetId(PRIM_MODE_LABEL);
    const BOOL tell = m_nMode == MODE_WHISPER;
    if (m_pTargetFrame) m_pTargetFrame->SetVisible(tell);
    ShowChild(m_namesButton, tell);
    ShowChild(m_target, tell);
    LayoutParts();
}

// --- modes and input

BOOL CChatWindow::IsModeOffered(int mode, CString* label) const
{
    switch (mode) {
    case MODE_SAY:
    case MODE_PARTY:
    case MODE_WHISPER: return TRUE;
    case 2:
    case 3:
    case 4: {
        const CChatRoomManager& rooms = GetChatRoomManager();
        CChatRoom* room = nullptr;
        if (!rooms.FindRoomById(rooms.GetRoomIdAt(mode - 2), &room) || !room) return FALSE;
        // The first room slot needs at least two members to be offered; the other two slots are
        // offered whenever their room exists.
        if (mode == 2 && room->GetMemberCount() < 2) return FALSE;
        if (label) *label = room->GetName();
        return TRUE;
    }
    case MODE_COMPANY: return m_pHost && m_pHost->PlayerHasCompany();
    case MODE_GM: return m_pHost && m_pHost->IsGmConversationOpen();
    default: return FALSE;
    }
}

// Can be called without a window: mode and label are then stored for later. It does not check
// whether the mode is offered, so SendTypedLine looks again when a line is sent.
void CChatWindow::SetChatMode(int mode, const CString& label)
{
    if (mode < 0 || mode >= MODE_COUNT) return;
    m_nMode = mode;
    m_strModeLabel = label;
    if (!HasParentOrChild()) return;
    UpdateModeBar();
    Activate(1);
    // Telling starts in the name field, as the receiver is not known yet. UpdateModeBar has run by
    // now, so that field is already visible when it takes the focus.
    CRyChatEdit& edit = mode == MODE_WHISPER ? m_target : m_message;
    m_pFocusChild = &edit;
    edit.SetFocus();
}

// Switches to telling with the receiver filled in, so the focus goes straight to the message line.
// A hidden window ignores the call and keeps its mode.
void CChatWindow::SetTellTarget(const CString& name)
{
    if (!HasParentOrChild() || !IsWindowVisible()) return;
    Activate(1);
    m_nMode = MODE_WHISPER;
    m_strModeLabel.Empty();
    m_target.SetText(name.GetString());
    m_pFocusChild = &m_message;
    m_message.SetFocus();
    UpdateModeBar();
}

// Returns 1 when the name was taken over and 0 when the window is not on screen.
int CChatWindow::StartWhisper(const CString& name)
{
    if (!HasParentOrChild() || !IsWindowVisible()) return 0;
    SetTellTarget(name);
    return 1;
}

void CChatWindow::SetMessageText(const CString& text)
{
    if (m_message.HasParentOrChild()) m_message.SetText(text.GetString());
}

void CChatWindow::InsertMessageText(const CString& text)
{
    if (m_message.HasParentOrChild()) m_message.InsertText(text.GetString(), text.GetLength());
}

CString CChatWindow::GetMessageText() const
{
    const std::u16string text = m_message.GetText();
    return CString(text.c_str());
}

CString CChatWindow::GetTargetName() const
{
    const std::u16string text = m_target.GetText();
    return CString(text.c_str());
}

// Returns early when the line already has the focus, so repeated calls do not activate or focus it
// again.
void CChatWindow::FocusMessageEdit()
{
    if (!HasParentOrChild() || !IsWindowVisible()) return;
    if (CDxWindowManager::GetInstance().GetFocusWindow() == &m_message) return;
    if (!IsActive()) Activate(1);
    m_pFocusChild = &m_message;
    m_message.SetFocus();
}

BOOL CChatWindow::IsEditFocused() const
{
    const CDxWindow* focus = CDxWindowManager::GetInstance().GetFocusWindow();
    return focus && (focus == &m_target || focus == &m_message);
}

// The emotion button stays shown in every mode, so its state answers for the whole input bar. An
// open modal window rules input out.
BOOL CChatWindow::IsInputAvailable() const
{
    if (CDxWindowManager::GetInstance().GetModalWindow()) return FALSE;
    return m_emotion.HasParentOrChild() && m_emotion.IsWindowVisible() && m_emotion.IsWindowEnabled();
}

void CChatWindow::Collapse()
{
    if (m_bCollapsed || !HasParentOrChild()) return;
    // The height must be saved before the move, as Expand has no other source for it. The grip is
    // hidden while collapsed.
    m_nSavedHeight = Height();
    m_bCollapsed = TRUE;
    MoveWindow(m_rcWindow.left, m_rcWindow.bottom - MIN_HEIGHT, WIDTH, MIN_HEIGHT);
    ShowChild(m_size, FALSE);
}

void CChatWindow::Expand()
{
    if (!m_bCollapsed || !HasParentOrChild()) return;
    m_bCollapsed = FALSE;
    // Grows upwards from the current bottom edge. With the bottom at 764 and a saved height of
    // 300, top is 464; with the bottom at 200, top is held at 0 and the window gets a height of
    // 200.
    const int top = std::max<int>(0, m_rcWindow.bottom - m_nSavedHeight);
    MoveWindow(m_rcWindow.left, top, WIDTH, m_rcWindow.bottom - top);
    ShowChild(m_size, TRUE);
}

void CChatWindow::ShowSystemMessage(DWORD message) { ::PostSystemMessage(CString(FormatGameMessage(message)), 2); }

// Takes the typed line, stores it for recall and sends it according to the mode. With an empty
// receiver or empty text it returns before changing anything, so a message typed without a
// receiver stays in the line.
void CChatWindow::SendTypedLine()
{
    CString target;
    if (m_nMode == MODE_WHISPER) {
        target = GetTargetName();
        if (target.IsEmpty()) return;
    }
    const CString text = GetMessageText();
    if (text.IsEmpty()) return;
    // From here on the line is emptied and kept in the recall list whether or not it can be sent,
    // so the up key can bring it back after a failure.
    m_message.Clear();
    CChatRoomManager& rooms = GetChatRoomManager();
    rooms.GetRecentNameList4()->AddHead(text);
    CRySocket* socket = m_pHost ? m_pHost->GetChatSocket() : nullptr;
    // A nonzero result means the text was handled as a command, so it is not sent as chat too. A
    // non-null socket also implies a non-null host, which the cases below rely on.
    if (socket && !socket->ExecuteChatCommand(text.GetString())) {
        switch (m_nMode) {
        case MODE_SAY: socket->SendSay(text.GetString(), 0, nullptr); break;
        case MODE_PARTY: socket->SendPartyChat(text.GetString()); break;
        case MODE_COMPANY:
            // The company line is refused with a message while the third filter flag is set, and
            // again if the player has no company.
            if (GetClientFlags().IsSet(kFilterFlags[2]))
                ShowSystemMessage(2234);
            else if (!m_pHost->PlayerHasCompany())
                ShowSystemMessage(2918);
            else
                socket->SendCompanyChat(text.GetString());
            break;
        case MODE_WHISPER: socket->SendTell(target.GetString(), text.GetString()); break;
        case MODE_GM: socket->SendGMChat(m_pHost->GetGmChatId(), text.GetString()); break;
        // Modes 2 to 4 map to room slots 0 to 2. The room may have gone since the mode was chosen,
        // so it is looked up again and a message is shown if it is missing.
        default: {
            CChatRoom* room = nullptr;
            const DWORD id = rooms.GetRoomIdAt(m_nMode - 2);
            if (id && rooms.FindRoomById(id, &room) && room)
                socket->SendRoomChat(LONG(id), text.GetString());
            else
                ShowSystemMessage(4514);
            break;
        }
        }
    }
    // Resetting the cursors makes the next recall start afresh instead of continuing from where
    // the last one stopped.
    for (int i = 0; i < CChatRoomManager::RECENT_LIST_COUNT; ++i) rooms.GetRecentNameList(i)->ResetCursor();
}

// Id 0 and unknown ids do nothing. For a match, a stance up to 60 is sent as a character mode;
// otherwise a motion up to 45 goes out as a say with empty text, the emotion id and the target's
// name if there is one. Stance 200 with motion 12 takes the second way; if both are over their
// limits, nothing is sent.
void CChatWindow::SendEmotion(DWORD emotionId)
{
    if (emotionId == 0 || !m_pHost) return;
    CRySocket* socket = m_pHost->GetChatSocket();
    if (!socket) return;
    for (const IChatWindowHost::SEmotion& e : m_pHost->GetEmotions()) {
        if (e.id != emotionId) continue;
        if (e.stance <= 60) {
            socket->SendCharaMode(e.stance, TRUE);
        } else if (e.motion <= 45) {
            const CString target = m_pHost->GetTargetObjectName();
            socket->SendSay(u"", LONG(emotionId), target.IsEmpty() ? nullptr : target.GetString());
        }
        return;
    }
}

void CChatWindow::LeaveInput()
{
    if (HasParentOrChild() && IsActive()) Activate(0);
}

// Up and down walk through earlier entries: names for the target field, sent lines for the message
// field. The caret is put at the end so that typing continues the recalled text.
void CChatWindow::RecallLine(int editId, int key)
{
    CChatRoomManager& rooms = GetChatRoomManager();
    CRecentNameList* list = editId == ID_TARGET_EDIT ? rooms.GetRecentNameList2() : rooms.GetRecentNameList4();
    const CString name = key == VK_UP ? list->CycleName(0) : list->CyclePrev(0);
    CRyChatEdit& edit = editId == ID_TARGET_EDIT ? m_target : m_message;
    edit.SetText(name.GetString());
    edit.SetCaret(edit.GetLength(), FALSE);
}

// --- menus

void CChatWindow::CloseMenu(int id)
{
    CChatMenu& menu = GetMenu(id);
    if (menu.IsOpen()) menu.Destroy();
    switch (id) {
    case ID_TAB_MENU: m_tabButton.SetCheck(0); break;
    case ID_MODE_MENU: m_modeButtons[m_nMode].SetCheck(0); break;
    case ID_NAMES_MENU: m_namesButton.SetCheck(0); break;
    case ID_EMOTION_MENU: m_emotion.SetCheck(0); break;
    default: m_filterButton.SetCheck(0); break;
    }
}

// The filter menu is left out, so hiding the window does not close it here; OnDestroy closes it
// separately.
void CChatWindow::CloseTransientMenus()
{
    for (int id : {ID_TAB_MENU, ID_MODE_MENU, ID_EMOTION_MENU, ID_NAMES_MENU})
        if (GetMenu(id).IsOpen()) CloseMenu(id);
}

// The command ids serve as list numbers in the tab menu and as mode numbers in the mode menu. This
// works because 2 to 4 mean the room slots and 5 the company in both.
void CChatWindow::AddRoomAndCompanyItems(CMenuItemExList& items)
{
    for (int slot = 0; slot < 3; ++slot) {
        CString name;
        if (IsModeOffered(2 + slot, &name)) items.push_back({kRoomIcon[slot], name, 2 + slot, 0});
    }
    if (IsModeOffered(MODE_COMPANY)) items.push_back({410, u"Company", 5, 0});
}

BOOL CChatWindow::OpenMenuAbove(CChatMenu& menu, int id, const CMenuItemExList& items, CDxWindow& button)
{
    RECT at{};
    button.GetWindowRect(&at);
    menu.SetMetrics(8, 8, 4);
    return menu.Open(id, this, items, at.left - 6, FALSE, at.top);
}

BOOL CChatWindow::OpenTabMenu()
{
    CMenuItemExList items{{401, u"All", 0, 0}, {402, u"Party", 1, 0}};
    AddRoomAndCompanyItems(items);
    items.push_back({412, u"Event", 6, 0});
    return OpenMenuAbove(m_tabMenu, ID_TAB_MENU, items, m_tabButton);
}

BOOL CChatWindow::OpenModeMenu()
{
    CMenuItemExList items{{401, u"Say", 0, 0}, {402, u"Party", 1, 0}};
    AddRoomAndCompanyItems(items);
    items.push_back({413, u"Tell", 6, 0});
    if (IsModeOffered(MODE_GM)) items.push_back({414, u"GM", 7, 0});
    // The first mode button can stand for whichever is visible, since they share one rectangle.
    return OpenMenuAbove(m_modeMenu, ID_MODE_MENU, items, m_modeButtons[0]);
}

// Offers up to five names from each of two recent lists, without duplicates: 3 and 5 names with
// one in common give 7 items. FALSE tells OnCommand that there was nothing to open, and it then
// clears the button's check.
BOOL CChatWindow::OpenNamesMenu()
{
    m_names.clear();
    CChatRoomManager& rooms = GetChatRoomManager();
    for (CRecentNameList* list : {rooms.GetRecentNameList(0), rooms.GetRecentNameList2()}) {
        list->ResetCursor();
        const int count = std::min(list->GetCount(), 5);
        for (int i = 0; i < count; ++i) {
            const CString name = list->GetAt(i);
            if (std::find(m_names.begin(), m_names.end(), name) == m_names.end()) m_names.push_back(name);
        }
    }
    if (m_names.empty()) return FALSE;
    CMenuItemExList items;
    // The command id is an index into m_names, so that list must stay unchanged until OnNameChosen
    // has run.
    for (size_t i = 0; i < m_names.size(); ++i) items.push_back({-1, m_names[i], int(i), 0});
    RECT button{};
    m_namesButton.GetWindowRect(&button);
    m_namesMenu.SetMetrics(16, 8, 0);
    return m_namesMenu.Open(ID_NAMES_MENU, this, items, button.left - 2, FALSE, button.top);
}

BOOL CChatWindow::OpenFilterMenu()
{
    CMenuItemExList items;
    for (int i = 0; i < 4; ++i) items.push_back({-1, MenuText(DWORD(2220 + i)), i, 2});
    RECT button{};
    m_filterButton.GetWindowRect(&button);
    m_filterMenu.SetMetrics(8, 8, 4);
    if (!m_filterMenu.Open(ID_FILTER_MENU, this, items, button.left - 6, FALSE, button.top)) return FALSE;
    SyncFilterMenu();
    return TRUE;
}

// Copies the client flags to the check marks; OnFilterChanged goes the other way. Item i belongs
// to kFilterFlags[i] in both.
void CChatWindow::SyncFilterMenu()
{
    if (!m_filterMenu.IsOpen()) return;
    for (int i = 0; i < 4; ++i) m_filterMenu.CheckItem(i, GetClientFlags().IsSet(kFilterFlags[i]));
}

void CChatWindow::OnFilterChanged()
{
    for (int i = 0; i < 4; ++i) GetClientFlags().Set(kFilterFlags[i], m_filterMenu.IsItemChecked(i) ? TRUE : FALSE);
    SyncFilterMenu();
    // The log windows must be told, since changing the flags does not by itself refresh the lines
    // they show.
    GetChatLineStore().NotifyLogWindows();
}

BOOL CChatWindow::OpenEmotionMenu(BOOL preselect)
{
    if (!m_pHost) return FALSE;
    // Sorting works on a copy, so the host's own order is left alone.
    std::vector<IChatWindowHost::SEmotion> emotions = m_pHost->GetEmotions();
    std::sort(emotions.begin(), emotions.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    CMenuItemExList items;
    for (const auto& e : emotions) items.push_back({-1, e.name, int(e.id), 0});
    RECT button{};
    m_emotion.GetWindowRect(&button);
    m_emotionMenu.SetMetrics(12, 8, 0);
    // The menu is right-aligned to a point 21 pixels from the button's left edge, one past the
    // 20-pixel button, so it extends to the left.
    if (!m_emotionMenu.Open(ID_EMOTION_MENU, this, items, button.left + 21, TRUE, button.top)) return FALSE;
    // The last chosen emotion is found by its id, since its position can change when the host's
    // set changes. If it is gone, nothing is selected.
    if (preselect)
        for (int i = 0; i < m_emotionMenu.GetItemCount(); ++i)
            if (DWORD(m_emotionMenu.GetItem(i).commandId) == m_dwLastEmotion) m_emotionMenu.Select(i);
    return TRUE;
}

// Takes the label from the menu item just chosen, so the menu must still hold its items. The text
// is drawn for the room tabs 2 to 4; the others use a graphic.
void CChatWindow::OnTabChosen(int value)
{
    if (value < 0 || value >= CChatLineStore::LIST_COUNT) return;
    m_nLogTab = value;
    m_strTabLabel.Empty();
    for (int i = 0; i < m_tabMenu.GetItemCount(); ++i)
        if (m_tabMenu.GetItem(i).commandId == value) m_strTabLabel = CString(m_tabMenu.GetItem(i).text.c_str());
    UpdateTabHeader();
    SelectLogList();
    RefreshBackground();
}

void CChatWindow::OnModeChosen(int value)
{
    CString label;
    for (int i = 0; i < m_modeMenu.GetItemCount(); ++i)
        if (m_modeMenu.GetItem(i).commandId == value) label = CString(m_modeMenu.GetItem(i).text.c_str());
    SetChatMode(value, label);
}

void CChatWindow::OnNameChosen(int value)
{
    // The index is checked because m_names is rebuilt each time the menu opens.
    if (value >= 0 && value < int(m_names.size())) SetTellTarget(m_names[size_t(value)]);
}

// --- window events

int CChatWindow::HitTest(POINT screen, int nonClientOnly)
{
    if (nonClientOnly || !CDxWindow::HitTest(screen, 0)) return 0;
    POINT p = screen;
    ScreenToClient(&p);
    return Inside(GetPartRect(3), p) || Inside(GetPartRect(16), p) ? 1 : 0;
}

// The menus are closed while the buttons they uncheck still exist. After the base class has run,
// the sprite pointers are cleared so that later refreshes and layouts skip them.
void CChatWindow::OnDestroy()
{
    CImeManager::GetInstance().UnregisterDefaultTerminal(&m_message);
    CloseTransientMenus();
    if (m_filterMenu.IsOpen()) m_filterMenu.Destroy();
    CRyBaseWindow::OnDestroy();
    m_pBackground = nullptr;
    m_pTabBack = nullptr;
    m_pTabLabel = nullptr;
    for (CSprite*& s : m_pIndicators) s = nullptr;
    m_pDivider = m_pModeBack = nullptr;
    m_pModeLabel = m_pTargetFrame = nullptr;
}

void CChatWindow::OnShow(int code)
{
    // While shown, the message line takes the IME input that no focused
    // edit box has.
    if (code == SHOW_HIDE) {
        CImeManager::GetInstance().UnregisterDefaultTerminal(&m_message);
        CloseTransientMenus();
        return;
    }
    // Showing repeats the refreshes because marks, rooms and label widths may have changed while
    // the window was hidden.
    CImeManager::GetInstance().RegisterDefaultTerminal(&m_message);
    UpdateTabHeader();
    SelectLogList();
    ResizeDivider();
    UpdateModeBar();
    RefreshBackground();
}

// Drives the flashing with a countdown. When it runs out, a pending flash mark in the store starts
// a new period of FLASH_MS; without one, a flash sprite that is still visible is taken down.
void CChatWindow::OnTimer(DWORD ms)
{
    CRyBaseWindow::OnTimer(ms);
    if (m_dwFlash > ms) {
        m_dwFlash -= ms;
        return;
    }
    m_dwFlash = 0;
    const CChatLineStore& store = GetChatLineStore();
    for (int l = 1; l <= 5; ++l) {
        if (!store.GetFlash(l)) continue;
        m_dwFlash = FLASH_MS;
        UpdateTabHeader();
        RefreshBackground();
        // One header update handles the marks of all five lists, so the loop can stop at the first
        // one found.
        return;
    }
    for (int l = 1; l <= 5; ++l) {
        const CSprite* flash = GetIndicator(l, TRUE);
        if (!flash || !flash->IsVisible()) continue;
        UpdateTabHeader();
        RefreshBackground();
        return;
    }
}

// A click on a visible indicator opens its list as the current tab and clears its marks. Clicks
// elsewhere are still reported as handled.
int CChatWindow::OnLButtonDown(UINT, POINT point)
{
    CChatLineStore& store = GetChatLineStore();
    for (int l = 1; l <= 5; ++l) {
        const CSprite* unread = GetIndicator(l, FALSE);
        const CSprite* flash = GetIndicator(l, TRUE);
        const bool hit = (unread && unread->IsVisible() && Inside(unread->GetRect(), point)) ||
                         (flash && flash->IsVisible() && Inside(flash->GetRect(), point));
        if (!hit) continue;
        m_nLogTab = l;
        store.SetUnread(l, 0);
        store.SetFlash(l, 0);
        // Ending the countdown lets the next timer call look at the marks at once instead of
        // waiting out the old period.
        m_dwFlash = 0;
        // Rooms have no label graphic, so their name is fetched here; lists 1 and 5 need none.
        if (l >= 2 && l <= 4) {
            CChatRoom* room = GetChatRoomManager().GetRoomAt(l - 2);
            if (room) m_strTabLabel = room->GetName();
        }
        UpdateTabHeader();
        SelectLogList();
        RefreshBackground();
        break;
    }
    return 1;
}

void CChatWindow::OnTrackingEnd(DxTrackingFilter) { GetCursorManager().SetCursorKind(1); }

void CChatWindow::OnVScroll(int id)
{
    if (id == ID_SCROLL) m_log.OnScrollChanged();
}

// Button clicks arrive with code 0. For menus, a choice and the later hiding come as separate
// codes, and the hiding one is what unchecks the button through CloseMenu.
void CChatWindow::OnCommand(int id, int code, int value)
{
    switch (id) {
    case ID_TAB_BUTTON:
        if (code == 0) OpenTabMenu();
        return;
    case ID_NAMES_BUTTON:
        if (code == 0 && !OpenNamesMenu()) CloseMenu(ID_NAMES_MENU);
        return;
    case ID_EMOTION_BUTTON:
        // Value 1 from the emotion button asks for the last emotion to be selected in advance.
        if (code == 0) OpenEmotionMenu(value == 1);
        return;
    case ID_FILTER_BUTTON:
        if (code == 0) OpenFilterMenu();
        return;
    case ID_TARGET_EDIT:
    case ID_MESSAGE_EDIT:
        if (code == CRyEditBox::CODE_ENTER) {
            // The line must be sent before input is left; LeaveInput then deactivates the window,
            // even when nothing was sent.
            SendTypedLine();
            LeaveInput();
        } else if (code == CRyChatEdit::CODE_LEAVE) {
            LeaveInput();
        } else if (code == CRyChatEdit::CODE_RECALL) {
            RecallLine(id, value);
        }
        return;
    case ID_TAB_MENU:
        if (code == CPopupMenu::CODE_CHOSEN) OnTabChosen(value);
        if (code == CPopupMenu::CODE_HIDDEN) CloseMenu(id);
        return;
    case ID_MODE_MENU:
        if (code == CPopupMenu::CODE_CHOSEN) OnModeChosen(value);
        if (code == CPopupMenu::CODE_HIDDEN) CloseMenu(id);
        return;
    case ID_NAMES_MENU:
        if (code == CPopupMenu::CODE_CHOSEN) OnNameChosen(value);
        if (code == CPopupMenu::CODE_HIDDEN) CloseMenu(id);
        return;
    case ID_EMOTION_MENU:
        if (code == CPopupMenu::CODE_CHOSEN) {
            // The choice is remembered before it is sent, so it can be preselected next time even
            // if the sending does nothing.
            m_dwLastEmotion = DWORD(value);
            SendEmotion(DWORD(value));
        }
        if (code == CPopupMenu::CODE_HIDDEN) CloseMenu(id);
        return;
    case ID_FILTER_MENU:
        if (code == CPopupMenu::CODE_TOGGLED) OnFilterChanged();
        if (code == CPopupMenu::CODE_HIDDEN) CloseMenu(id);
        return;
    default:
        if (id >= ID_MODE_BUTTON && id < int(ID_MODE_BUTTON) + int(MODE_COUNT) && code == 0) OpenModeMenu();
        return;
    }
}
