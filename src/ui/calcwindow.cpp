/*
 * Implements the number pad and the colour chart, which both report to their parent by posted
 * commands carrying their own window id. On the pad, key clicks and keyboard input lead to the
 * same editing methods; these change m_param.value and end in UpdateDisplay, which redraws the
 * amount, switches the OK key by range and posts the change. The layout and the typing limits come
 * from Form, chosen by window mode and style. The chart keeps no state: a click is turned into a
 * table cell and its colour is posted.
 */
#include "ui/calcwindow.h"

#include "settings/options.h"
#include "ui/windowmanager.h"

IMPLEMENT_DYNAMIC(CRyCalcWin, CRyBaseWindow)
IMPLEMENT_DYNAMIC(CColorChartWindow, CRyBaseWindow)

namespace {

constexpr DWORD kKeyStyle = 0x100000;
constexpr DWORD kPopupStyle = 0xD8;
constexpr LONG kWidth = 160, kHeight = 180;
constexpr D3DCOLOR kWhite = 0xFFFFFFFF, kOutOfRange = 0xFFFF8080;
constexpr DWORD kCoinGraphic = 340, kRangeMark = 538;
constexpr UINT kDisplayLayer = 3;

// The keys in window-id order: first image, place from the key origin, size.
struct SCalcKey {
    DWORD graphic;
    LONG x, y, w, h;
};
// Entry i becomes the key with id ID_OK + i, so the order must follow the id enum: entry 4 is the
// wide 0 key, entry 5 the 00 key and entries 6 to 14 the digits 1 to 9.
constexpr SCalcKey kKeys[CRyCalcWin::KEY_COUNT] = {
    {581, 76, 72, 56, 24}, {572, 76, 48, 56, 24}, {575, 76, 24, 56, 24}, {578, 76, 0, 56, 24},  {542, 0, 72, 48, 24},
    {584, 48, 72, 24, 24}, {545, 0, 48, 24, 24},  {548, 24, 48, 24, 24}, {551, 48, 48, 24, 24}, {554, 0, 24, 24, 24},
    {557, 24, 24, 24, 24}, {560, 48, 24, 24, 24}, {563, 0, 0, 24, 24},   {566, 24, 0, 24, 24},  {569, 48, 0, 24, 24},
};

// Zero counts as one digit, so the result is at least 1; 1000 gives 4.
int DecimalDigits(DWORD value)
{
    int n = 1;
    while (value >= 10) {
        value /= 10;
        ++n;
    }
    return n;
}

}  // namespace

// ---------------------------------------------------------------------------
// Calculator

CRyCalcWin::~CRyCalcWin()
{
    if (HasParentOrChild() && this != CDxWindowManager::GetInstance().GetRootWindow()) Destroy();
    for (CTextureButton& key : m_keys)
        if (key.HasParentOrChild()) key.Destroy();
}

// Both typing limits apply together. The nine-digit forms stop at 999999999 by their digit count,
// while the compact form has seven digits but stops at 1000000 by its largest value. The pop-up
// test comes first because a pop-up's style is none of the child styles.
const CRyCalcWin::SForm& CRyCalcWin::Form() const
{
    static const SForm popup{{16, 68}, 9, 1000000000u, {140, 36}, {142, 56}, 44, 56};
    static const SForm plain{{0, 44}, 9, 1000000000u, {128, 20}, {130, 40}, 28, 40};
    static const SForm coin{{0, 44}, 9, 1000000000u, {112, 20}, {130, 40}, 28, 40};
    static const SForm compact{{0, 44}, 7, 1000000u, {78, 20}, {80, 40}, 28, 40};
    if (IsPopup()) return popup;
    if (m_dwStyle == STYLE_COIN) return coin;
    if (m_dwStyle == STYLE_COMPACT) return compact;
    return plain;
}

BOOL CRyCalcWin::CreatePopup(POINT at, int id, const SCalcParam& param, CDxWindow* owner)
{
    // Stored before the window is made, because OnCreate draws the limits and the value from it.
    m_param = param;
    return CDxWindow::Create(RECT{at.x, at.y, at.x + kWidth, at.y + kHeight}, MODE_TOP, kPopupStyle, id, owner);
}

BOOL CRyCalcWin::Create(POINT at, DWORD style, int id, const SCalcParam& param, CDxWindow* parent)
{
    m_param = param;
    // The three known child styles make a panel; another style opens as a top window.
    const int mode = (style == STYLE_PLAIN || style == STYLE_COIN || style == STYLE_COMPACT) ? MODE_CHILD : MODE_TOP;
    return CDxWindow::Create(RECT{at.x, at.y, at.x + kWidth, at.y + kHeight}, mode, style, id, parent);
}

void CRyCalcWin::DisableKeys()
{
    // Relies on the key ids running without a gap from ID_OK to ID_9.
    for (int id = ID_OK; id <= ID_9; ++id)
        if (CDxWindow* key = GetDlgItem(id)) key->EnableWindow(0);
}

void CRyCalcWin::Notify(int code)
{
    // The user word travels as the command's value, so an owner with several pads can tell them
    // apart. Nothing is posted when the parent is the root window.
    if (m_pParent && m_pParent != CDxWindowManager::GetInstance().GetRootWindow())
        m_pParent->PostCommand(m_nId, code, static_cast<int>(m_param.user));
}

void CRyCalcWin::OnCreate()
{
    CRyBaseWindow::OnCreate();
    // UpdateDisplay has to come last: BuildKeys enables all keys, and only then can the OK key be
    // switched off for a value out of range. It also posts CODE_CHANGED, so the owner hears of the
    // starting value.
    BuildBackground();
    BuildKeys();
    BuildLimits();
    UpdateDisplay();
}

void CRyCalcWin::BuildBackground()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    if (IsPopup()) {
        list->AddSprite(539, 0, 0, 2, kWhite);
        list->AddSprite(541, 0, 116, 2, kWhite);
        // The middle piece is 52 high and ends at 64 + 52 = 116, where image 541 begins.
        list->AddSprite(540, 0, 64, 2, kWhite)->SetGraphicInRect(540, 0, 64, 160, 52, kWhite);
    } else if ((m_dwStyle & 0x30000) != 0x30000) {
        // Plain (0x60) and coin (0x10060) come here; compact (0x30060) has both tested bits set
        // and takes the other branch.
        list->AddWindowBrushInRect(1, RECT{0, 0, 132, 24}, 2, kWhite)->SetFollowSize(FALSE);
    } else {
        list->AddWindowBrushInRect(1, RECT{0, 0, 82, 24}, 0, kWhite)->SetFollowSize(FALSE);
        list->AddSprite(338, 84, 4, 2, kWhite);
        for (int x : {88, 96, 104}) list->AddSprite(328, x, 4, 2, kWhite);
        list->AddSprite(kCoinGraphic, 116, 4, 2, kWhite);
    }
}

void CRyCalcWin::BuildKeys()
{
    const POINT origin = Form().keyOrigin;
    for (int i = 0; i < KEY_COUNT; ++i) {
        const SCalcKey& k = kKeys[i];
        const LONG x = origin.x + k.x, y = origin.y + k.y;
        // A key owns three consecutive images, for example 581, 582 and 583 for OK; the last two
        // faces reuse the first image.
        const STextureButtonFace face(k.graphic, k.graphic + 1, k.graphic + 2, k.graphic, k.graphic);
        if (m_keys[i].Create(RECT{x, y, x + k.w, y + k.h}, kKeyStyle, ID_OK + i, this, face)) {
            // Keys disabled on an earlier creation of this pad take input again.
            m_keys[i].EnableWindow(1);
            m_keys[i].ShowWindow(SHOW_NOACTIVATE);
        }
    }
}

void CRyCalcWin::BuildLimits()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    const SForm& form = Form();
    CGold6Poly* maximum = list->AddGold6RightAt(static_cast<int>(m_param.maximum), form.maximumAt, 2, kWhite);
    // The mark follows the width of the maximum: if that number begins at x = 90, the mark stands
    // at 78 and the minimum is right-aligned to the same 78. The fixed anchor serves when no
    // number was made.
    const LONG x = (maximum ? maximum->GetRect().left : form.maximumAt.x) - 12;
    list->AddSprite(kRangeMark, x, form.markY, 2, kWhite);
    list->AddGold6Right(static_cast<int>(m_param.minimum), x, form.minimumY, 2, kWhite);
}

void CRyCalcWin::UpdateDisplay()
{
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        // Whatever carries kDisplayId is taken out before the new amount is drawn, so each
        // primitive added below needs that id or it would stay under the next amount.
        list->RemoveById(kDisplayId, TRUE);
        const DWORD v = m_param.value;
        const D3DCOLOR colour = (v > m_param.maximum || v < m_param.minimum) ? kOutOfRange : kWhite;
        if (IsCoinForm()) {
            if (CSprite* coin = list->AddSprite(kCoinGraphic, 112, 4, kDisplayLayer, colour)) coin->SetId(kDisplayId);
        }
        if (CGold8Poly* amount = list->AddGold8RightAt(static_cast<int>(v), Form().valueAt, kDisplayLayer, colour))
            amount->SetId(kDisplayId);
    }
    // Both ends belong to the range: with 1 to 50, the values 1 and 50 enable OK, 0 and 51 disable
    // it. OnOK reads this key state as its range test.
    const BOOL inRange = m_param.minimum <= m_param.value && m_param.value <= m_param.maximum;
    m_keys[0].EnableWindow(inRange ? 1 : 0);
    // Posted on each redraw, even when a refused digit left the value as it was.
    Notify(CODE_CHANGED);
}

void CRyCalcWin::AppendDigit(int digit)
{
    const SForm& form = Form();
    const DWORD v = m_param.value;
    const DWORD d = static_cast<DWORD>(digit);
    // A first digit replaces the lone zero, so 0 followed by 7 gives 7.
    if (v == 0 && d != 0) {
        m_param.value = d;
    } else if (DecimalDigits(v) <= form.digits - 1) {
        // In the compact form 100000 with a 0 gives 1000000 and is taken, while 100001 with a 0
        // gives 1000010 and is refused. The parameter's own maximum does not stop typing; it
        // affects the colour and the OK key.
        const unsigned long long next = static_cast<unsigned long long>(v) * 10u + d;
        if (next <= form.largest) m_param.value = static_cast<DWORD>(next);
    }
    UpdateDisplay();
}

void CRyCalcWin::AppendDoubleZero()
{
    const SForm& form = Form();
    const DWORD v = m_param.value;
    const int n = DecimalDigits(v);
    if (v == 0 || n >= form.digits) return;
    // With room for one digit only a single zero is added: 12345678 becomes 123456780 in a
    // nine-digit form, while 12 becomes 1200. A result above the largest value is dropped whole.
    const unsigned long long next = static_cast<unsigned long long>(v) * (n == form.digits - 1 ? 10u : 100u);
    if (next <= form.largest) m_param.value = static_cast<DWORD>(next);
    UpdateDisplay();
}

void CRyCalcWin::DeleteLastDigit()
{
    m_param.value = m_param.value < 10 ? 0 : m_param.value / 10;
    UpdateDisplay();
}

void CRyCalcWin::SetToMaximum()
{
    // Taken as given, without the digit limits of the form.
    m_param.value = m_param.maximum;
    UpdateDisplay();
}

void CRyCalcWin::Clear()
{
    // Zero may lie below the minimum; the amount then shows in the out-of-range colour and OK is
    // disabled.
    m_param.value = 0;
    UpdateDisplay();
}

void CRyCalcWin::OnOK()
{
    // A pop-up is hidden and not destroyed, so its value can still be read afterwards. Out of
    // range, a child panel tells its owner, while a pop-up does nothing.
    if (m_keys[0].IsWindowEnabled()) {
        Notify(CODE_OK);
        if (IsPopup()) ShowWindow(SHOW_HIDE);
    } else if (!IsPopup()) {
        Notify(CODE_OUT_OF_RANGE);
    }
}

int CRyCalcWin::Close(int byUser)
{
    // The cancel key arrives through OnCommand with 0 and so makes no sound here. A child panel
    // stays visible and leaves the reaction to its owner.
    if (byUser) PlaySoundEffect(1537, 0);
    Notify(CODE_CANCEL);
    if (IsPopup()) ShowWindow(SHOW_HIDE);
    return 1;
}

void CRyCalcWin::OnCommand(int id, int, int)
{
    if (id == ID_0) {
        AppendDigit(0);
    } else if (id >= ID_1 && id <= ID_9) {
        // ID_00 lies between ID_0 and ID_1, which is why zero is handled apart; id 12010 gives
        // 12010 - 12006 + 1 = 5.
        AppendDigit(id - ID_1 + 1);
    } else {
        switch (id) {
        case ID_00: AppendDoubleZero(); break;
        case ID_BACK: DeleteLastDigit(); break;
        case ID_MAXIMUM: SetToMaximum(); break;
        case ID_OK: OnOK(); break;
        case ID_CANCEL: Close(0); break;
        default: break;
        }
    }
}

int CRyCalcWin::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    // Windows virtual-key codes: the digits of the main row here, those of the numeric pad below.
    if (key >= 0x30 && key <= 0x39) return AppendDigit(static_cast<int>(key - 0x30)), 1;
    if (key >= 0x60 && key <= 0x69) return AppendDigit(static_cast<int>(key - 0x60)), 1;
    switch (key) {
    case 0x08: DeleteLastDigit(); return 1;
    case 0x0D: OnOK(); return 1;
    // Insert and the pad's plus set the maximum; Delete and the pad's minus clear the value.
    case 0x2D:
    case 0x6B: SetToMaximum(); return 1;
    case 0x2E:
    case 0x6D: Clear(); return 1;
    default: return CRyBaseWindow::OnKeyDown(key, repeat, flags);
    }
}

// ---------------------------------------------------------------------------
// Colour chart

namespace {

// Row = x / 10, column = y / 10.
constexpr D3DCOLOR kChartColours[12][12] = {
    {0xFF080808, 0xFFFFFFFF, 0xFFF2F2F2, 0xFFF2F279, 0xFFFFC080, 0xFF10C870, 0xFF80FFFF, 0xFF80AAFF, 0xFFD480FF,
     0xFFDCB4FF, 0xFF191970, 0xFF00008C},
    {0xFF0000CD, 0xFF0000FF, 0xFF1E90FF, 0xFF00BFFF, 0xFF4169E1, 0xFF6495ED, 0xFF87CEFA, 0xFF87CEEB, 0xFFADD8E6,
     0xFFB0E0E6, 0xFFB0C4DE, 0xFFAFEEEE},
    {0xFF7B68EE, 0xFF6A5ACD, 0xFF483D8B, 0xFF4682B4, 0xFF66CDAA, 0xFF5F9EA0, 0xFF2F4F4F, 0xFF008080, 0xFF008C8C,
     0xFF607080, 0xFF778899, 0xFF00FFFF},
    {0xFF40E0D0, 0xFF7FFFD4, 0xFF48D1CC, 0xFF00CED1, 0xFF20B2AA, 0xFF00FF7F, 0xFF00FA9A, 0xFF3CB371, 0xFF2E8B57,
     0xFF8FBC8F, 0xFF00FF00, 0xFF7FFF00},
    {0xFFADFF2F, 0xFF30CD32, 0xFF98FB98, 0xFF94ED94, 0xFF228B22, 0xFF006400, 0xFF008000, 0xFF9ACD32, 0xFF6B8E23,
     0xFF556B2F, 0xFF808000, 0xFFFF8C00},
    {0xFFFFA500, 0xFFFFD700, 0xFFFFFF00, 0xFFF0E68C, 0xFFFAFAD2, 0xFFFFFFE0, 0xFFFFFFF0, 0xFFF5F5DC, 0xFFBDB76B,
     0xFFB8860B, 0xFFDAA520, 0xFFEEE8AA},
    {0xFFFFFACD, 0xFFFFF8DC, 0xFFFFFAF0, 0xFF8C0000, 0xFF7C0000, 0xFFB22222, 0xFFA52A2A, 0xFFDE1039, 0xFFFF0000,
     0xFFFF4500, 0xFFCD5C5C, 0xFFF08080},
    {0xFFBC8F8F, 0xFFFFFAFA, 0xFFFDF5E6, 0xFFFAF0E6, 0xFFFAEBD7, 0xFFF5DEB3, 0xFFDEB887, 0xFFD2B48C, 0xFFF4A460,
     0xFFCD853F, 0xFFD2691E, 0xFFA0522D},
    {0xFF8B4513, 0xFFFF6347, 0xFFFF7F50, 0xFFFA8072, 0xFFE9967A, 0xFFFFA07A, 0xFFFFDAB9, 0xFFFFDEAD, 0xFFFFE4B5,
     0xFFFFE4C4, 0xFFFFEBCD, 0xFFFFEFD5},
    {0xFFFFF0F5, 0xFFFFF5EE, 0xFFFFE4E1, 0xFFFFC0CB, 0xFFFFB6C1, 0xFFFF69B4, 0xFFFF1493, 0xFFC71585, 0xFF800080,
     0xFFDB7093, 0xFFFF00FF, 0xFF8C008C},
    {0xFF9400D3, 0xFFEE82EE, 0xFFD8BFD8, 0xFFDDA0DD, 0xFFDA70D6, 0xFFBA55D3, 0xFF9932CC, 0xFF8A2BE2, 0xFF4A0084,
     0xFF9370DB, 0xFFE6E6FA, 0xFF080808},
    {0xFF696969, 0xFF808080, 0xFFADADAD, 0xFFC0C0C0, 0xFFD3D3D3, 0xFFDCDCDC, 0xFFF8F8FF, 0xFFF5F5F5, 0xFFF5FFFA,
     0xFFF0FFF0, 0xFFF0FFFF, 0xFFFFFFFF},
};

}  // namespace

BOOL CColorChartWindow::Create(int x, int y, int id, CDxWindow* parent)
{
    // Twelve cells of 10 pixels and one closing line make 121.
    return CDxWindow::Create(RECT{x, y, x + 121, y + 121}, MODE_CHILD, 0x20, id, parent);
}

void CColorChartWindow::OnCreate()
{
    CRyBaseWindow::OnCreate();
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) list->AddStill(3, 6, 0, 0, 0, 0, kWhite);
}

BOOL CColorChartWindow::ColourAt(POINT at, D3DCOLOR* colour)
{
    // A point held by the mouse capture may lie outside the chart.
    if (at.x < 0 || at.y < 0 || at.x >= 120 || at.y >= 120) return FALSE;
    // Coordinates divisible by ten are grid lines: (25, 40) hits a line, (25, 41) hits the cell in
    // row 2, column 4 of the table.
    if (at.x % 10 == 0 || at.y % 10 == 0) return FALSE;
    *colour = kChartColours[at.x / 10][at.y / 10];
    return TRUE;
}

void CColorChartWindow::Pick(POINT at)
{
    D3DCOLOR colour = 0;
    if (!ColourAt(at, &colour) || !m_pParent) return;
    PlaySoundEffect(1536, 0);
    // The cast keeps all 32 bits, but with alpha 0xFF the value is negative as an int; the
    // receiver has to cast it back to D3DCOLOR.
    m_pParent->PostCommand(m_nId, 0, static_cast<int>(colour));
}

int CColorChartWindow::OnLButtonDown(UINT, POINT at) { return Pick(at), 1; }
// A quick second press may come as a double click, so it picks a colour too.
int CColorChartWindow::OnLButtonDblClk(UINT, POINT at) { return Pick(at), 1; }
