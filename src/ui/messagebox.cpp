/*
 * Makes the small boxes, the waiting text and the framed edit box. A box starts in its Create,
 * which stores what its kind needs and calls CreateBox; that wraps and measures the text, works
 * out the rectangle and creates the window, and OnCreate adds the buttons and the text from the
 * stored members. Keys, clicks and button commands are narrowed to OnEnter, OnClose and OnButton.
 * The kinds differ mainly in how these answer: a command posted to the parent, which leaves the
 * box up, a call to the command controller, or a callback once the box is destroyed.
 */
#include "ui/messagebox.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/utf8.h"
#include "data/formatmsg.h"
#include "draw2d/fontmanager.h"
#include "draw2d/imagefont.h"
#include "game/commands/commandexecution.h"
#include "settings/options.h"
#include "ui/windowmanager.h"

IMPLEMENT_DYNAMIC(CMessageWindow, CRyBaseWindow)
IMPLEMENT_DYNAMIC(CConfirmWindow, CMessageWindow)
IMPLEMENT_DYNAMIC(CConfirmSceneWindow, CConfirmWindow)
IMPLEMENT_DYNAMIC(CErrorSceneWindow, CConfirmSceneWindow)
IMPLEMENT_DYNAMIC(CYesNoWindow, CMessageWindow)
IMPLEMENT_DYNAMIC(CCommandYesNoWindow, CYesNoWindow)
IMPLEMENT_DYNAMIC(CYesNoSceneWindow, CYesNoWindow)
IMPLEMENT_DYNAMIC(CMessageSceneWindow, CMessageWindow)
IMPLEMENT_DYNAMIC(CRyNetWaitWindow, CRyBaseWindow)
IMPLEMENT_DYNAMIC(CRyFrameEdit, CRyEditBox)

namespace {

constexpr DWORD kStyleBox = 0xD8;
constexpr DWORD kStyleCommandBox = 0x58;
constexpr DWORD kStyleErrorBox = 0x1DD;
constexpr DWORD kButtonStyle = 0x100000;
// The single button's face by kind, and the yes and no faces.
constexpr DWORD kSingleFaces[3] = {139, 4, 13};
// Each number is the first of three consecutive images, as Face takes them: 139 to 141 for yes,
// 142 to 144 for no.
constexpr DWORD kYesFace = 139, kNoFace = 142;

// The root window counts as no parent: a box under it is centred on the screen, and Post sends
// nothing.
BOOL IsLinkedParent(const CDxWindow* parent)
{
    return parent && parent != CDxWindowManager::GetInstance().GetRootWindow();
}

bool IsSpace(WCHAR c) { return c == 0x0020 || c == 0x3000; }

// The text with a line feed in place of each space where a line of at most
// maxWidth pixels has to end, so that the font's breaker, which breaks
// between any two characters, splits no word at the width: only a word
// wider than a whole line is still broken inside. Each width is the one the
// breaker counts.
std::u16string BreakAtSpaces(const WCHAR* text, int maxWidth)
{
    std::u16string out = text ? text : u"";
    const CFontManager& fonts = GetFontManager();
    constexpr std::size_t kNone = std::u16string::npos;
    int width = 0;              // of the line so far
    std::size_t space = kNone;  // the line's last space
    int afterSpace = 0;         // the width of the line after it
    // With 8-pixel characters and maxWidth 56, "aaaa bbbb" reaches 56 at the second-last b. The
    // last b would make 64, so the space at index 4 becomes the line feed and the width restarts
    // at 16, the two b's already behind it, then grows to 24. Characters are replaced one for one,
    // so the indexes stay valid.
    for (std::size_t i = 0; i < out.size(); ++i) {
        const WCHAR c = out[i];
        // A break already in the text starts a fresh line; a CR LF pair merely resets twice.
        if (c == 0x000A || c == 0x000D) {
            width = 0;
            space = kNone;
            continue;
        }
        const int w = fonts.GetCharSize(c).cx;
        if (IsSpace(c)) {
            if (width + w > maxWidth) {
                // A space that does not fit ends its line.
                out[i] = 0x000A;
                width = 0;
                space = kNone;
                continue;
            }
            space = i;
            afterSpace = 0;
            width += w;
            continue;
        }
        if (width + w > maxWidth && space != kNone) {
            out[space] = 0x000A;
            width = afterSpace;
            space = kNone;
        }
        // A word longer than the line: the breaker starts a new one here.
        if (width + w > maxWidth) width = 0;
        width += w;
        afterSpace += w;
    }
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// Message box

CMessageWindow::~CMessageWindow()
{
    // The derived part of the object is already gone here, so virtual calls made during Destroy
    // cannot reach a derived box's OnClose, and no scene callback runs from here.
    if (HasParentOrChild() && this != CDxWindowManager::GetInstance().GetRootWindow()) Destroy();
    // The buttons are members of the box, so one that is still linked has to be destroyed before
    // its storage goes.
    for (CTextureCacheButton& button : m_buttons)
        if (button.HasParentOrChild()) button.Destroy();
}

const SFrameMetrics& CMessageWindow::GetFrameMetrics()
{
    static const SFrameMetrics metrics{0, 8, 8, 0, 0};
    return metrics;
}

// Both breaking passes use the same 240 pixels, else the second would split lines the first had
// fitted. This neither resizes the window nor changes text already added to it, so it has to run
// before CalcSize and OnCreate.
void CMessageWindow::SetText(const WCHAR* text)
{
    CStringW wrapped;
    GetFontManager().WrapText(wrapped, BreakAtSpaces(text, 240).c_str(), 240);
    m_text = static_cast<const WCHAR*>(wrapped);
    GetFontManager().MeasureText(m_text.c_str(), &m_extent, 0, -1, 4);
}

void CMessageWindow::CalcSize(RECT* out) const
{
    // The two cases meet at 96, which gives 128 either way, so 128 is simply the least width: a
    // text of 97 gives 129.
    const LONG w = m_extent.right - m_extent.left, h = m_extent.bottom - m_extent.top;
    *out = RECT{0, 0, w <= 96 ? 128 : w + 32, h + 32};
}

BOOL CMessageWindow::CreateBox(int id, CDxWindow* parent, const WCHAR* text, int extraHeight, int minWidth, DWORD style)
{
    // Every box's text goes to the log too, so that a headless run shows
    // what the player was told.
    CStringA line;
    if (text && EncodeUtf8(text, line)) std::fprintf(stderr, "RyOnline: message box %d: %s\n", id, line.GetString());
    SetText(text);
    RECT r;
    CalcSize(&r);
    // The extra height is the room for the button row, and the least width keeps a short text from
    // making the box too narrow for two buttons.
    r.bottom += extraHeight;
    r.right = std::max<LONG>(r.right, minWidth);
    // Centred on the parent, else on the screen, and kept inside the screen.
    RECT ref;
    if (IsLinkedParent(parent))
        parent->GetWindowRect(&ref);
    else
        CDxWindowManager::GetInstance().GetDesktopRect(&ref);
    // The rectangle still starts at 0, 0, so right and bottom are its size. A text of 200 by 40
    // with 24 extra gives 232 by 96; over a parent reaching from x 100 to 500 the left edge
    // becomes 100 + (400 - 232) / 2 = 184.
    const LONG w = r.right, h = r.bottom;
    r.left = ref.left + (ref.right - ref.left - w) / 2;
    r.top = ref.top + (ref.bottom - ref.top - h) / 2;
    r.right = r.left + w;
    r.bottom = r.top + h;
    ClampRectToDesktop(&r);
    return CDxWindow::Create(r, MODE_TOP, style, id, parent);
}

BOOL CMessageWindow::Create(int id, CDxWindow* parent, const WCHAR* text)
{
    return CreateBox(id, parent, text, 0, 0, kStyleBox);
}

void CMessageWindow::BuildFrame() { SetFrameBrush(7, 0xFFFFFFFF); }

void CMessageWindow::OnCreate()
{
    CRyBaseWindow::OnCreate();
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list || m_text.empty()) return;
    const LONG cw = m_rcClient.right - m_rcClient.left;
    const LONG x = (cw - (m_extent.right - m_extent.left)) / 2;
    list->AddShadowText(m_text.c_str(), x, 8, 1, 0xFFFFFFFF, 0xFF000000, 4);
}

SButtonFace CMessageWindow::Face(DWORD image)
{
    SButtonFace face(image);
    face[1] = image + 1;
    face[2] = image + 2;
    return face;
}

// The position is the button's top left corner, and its size is taken from the face. Success with
// index 0 also makes HasButton true, which changes what Return does in OnKeyDown.
BOOL CMessageWindow::MakeButton(int index, DWORD image, int id, int x, int y)
{
    const SButtonFace face = Face(image);
    const SIZE size = face.GetSize();
    CTextureCacheButton& button = m_buttons[index];
    if (!button.Create(RECT{x, y, x + size.cx, y + size.cy}, kButtonStyle, id, this, face)) return FALSE;
    button.ShowWindow(SHOW_NOACTIVATE);
    return TRUE;
}

// The parent tells the boxes apart by m_nId. Code 0 is the plain answer or yes, and
// CYesNoWindow::OnClose sends 1 for no. Nothing is destroyed here.
void CMessageWindow::Post(int code)
{
    if (IsLinkedParent(m_pParent)) m_pParent->PostCommand(m_nId, code, 0);
}

// The sound belongs to a close by the user; what closing means is left to the OnClose of the kind.
int CMessageWindow::Close(int byUser)
{
    if (byUser) PlaySoundEffect(1537, 0);
    OnClose();
    return 1;
}

// A box without buttons goes away at any key or click. The confirmation and yes/no kinds override
// this with nothing, so they wait for a real answer.
void CMessageWindow::OnClientInput()
{
    if (!HasButton()) OnClose();
}

// Return answers only a box that has a button; in a plain box it counts as any other key.
int CMessageWindow::OnKeyDown(UINT key, UINT, UINT)
{
    if (key == VK_RETURN && HasButton())
        OnEnter();
    else
        OnClientInput();
    return 1;
}

int CMessageWindow::OnLButtonDown(UINT, POINT) { return OnClientInput(), 1; }
int CMessageWindow::OnLButtonDblClk(UINT, POINT) { return OnClientInput(), 1; }
int CMessageWindow::OnRButtonDown(UINT, POINT) { return OnClientInput(), 1; }
int CMessageWindow::OnRButtonDblClk(UINT, POINT) { return OnClientInput(), 1; }

// Other codes are dropped. ID_SINGLE and ID_NO share the value 12000, so an id has a meaning only
// within the kind of box whose OnButton gets it.
void CMessageWindow::OnCommand(int id, int code, int)
{
    if (code == 0) OnButton(id);
}

// ---------------------------------------------------------------------------
// Confirmation

BOOL CConfirmWindow::Create(int id, CDxWindow* parent, const WCHAR* text, int kind)
{
    // The kind indexes the three entries of kSingleFaces, so it is forced into range: -1 becomes 0
    // and 7 becomes 2. It is set before CreateBox because OnCreate reads it.
    m_nKind = std::clamp(kind, 0, 2);
    return CreateBox(id, parent, text, 24, 0, kStyleBox);
}

void CConfirmWindow::OnCreate()
{
    const DWORD image = kSingleFaces[m_nKind];
    const SIZE size = GetButtonImageSize(image);
    const LONG cw = m_rcClient.right - m_rcClient.left, ch = m_rcClient.bottom - m_rcClient.top;
    // The button stands centred on the bottom edge of the client area: 48 pixels wide in a client
    // width of 216, it starts at x 84.
    MakeButton(0, image, ID_SINGLE, (cw - size.cx) / 2, ch - size.cy);
    CMessageWindow::OnCreate();
    m_buttons[0].SetFocus();
}

// There is only one answer, so Return ends like the button; the sound is added here because
// OnButton plays none.
void CConfirmWindow::OnEnter()
{
    PlaySoundEffect(1536, 0);
    OnClose();
}

void CConfirmWindow::OnButton(int id)
{
    if (id == ID_SINGLE) OnClose();
}

BOOL CConfirmSceneWindow::Create(CDxWindow* parent, const WCHAR* text, int kind, Callback callback, void* user)
{
    m_pCallback = callback;
    m_pUser = user;
    m_nKind = std::clamp(kind, 0, 2);
    return CreateBox(10056, parent, text, 24, 0, kStyleBox);
}

int CConfirmSceneWindow::Close(int byUser)
{
    // Even while it does not exist its callback answers.
    if (byUser) PlaySoundEffect(1537, 0);
    OnClose();
    return 1;
}

void CConfirmSceneWindow::OnClose()
{
    // Both are copied first and no member is touched after the call, so the callback may create
    // this box again or delete it. They are not cleared, which lets a later Close call back again.
    const Callback callback = m_pCallback;
    void* user = m_pUser;
    if (HasParentOrChild()) Destroy();
    if (callback) callback(user);
}

BOOL CErrorSceneWindow::Create(CDxWindow* parent, const WCHAR* text, Callback callback, void* user)
{
    m_pCallback = callback;
    m_pUser = user;
    m_nKind = 0;
    return CreateBox(10057, parent, text, 24 + 16, 0, kStyleErrorBox);
}

// The 16 that stands here in place of the message box's 0 goes with the 16 that Create adds to the
// button row's 24.
const SFrameMetrics& CErrorSceneWindow::GetFrameMetrics()
{
    static const SFrameMetrics metrics{16, 8, 8, 0, 0};
    return metrics;
}

// ---------------------------------------------------------------------------
// Yes / no

BOOL CYesNoWindow::Create(int id, CDxWindow* parent, const WCHAR* text)
{
    // CalcSize alone would give a short text 128 pixels; 136 is the least width of the boxes with
    // two buttons.
    return CreateBox(id, parent, text, 24, 136, kStyleBox);
}

// The owner must not be null. It is disabled only once the question exists, so a failed Create
// leaves it usable.
BOOL CYesNoWindow::AskOver(int id, CDxWindow* owner, const WCHAR* text)
{
    CloseOver(owner);
    if (!Create(id, owner, text)) return FALSE;
    owner->EnableWindow(0);
    ShowWindow(SHOW_ACTIVATE);
    return TRUE;
}

// Pass the owner the question was asked over, since that window is the one enabled again.
// Answering alone does not do this: yes and no only post a command.
void CYesNoWindow::CloseOver(CDxWindow* owner)
{
    if (!HasParentOrChild()) return;
    Destroy();
    owner->EnableWindow(1);
    owner->SetActiveWindow();
}

void CYesNoWindow::BuildFrame() { SetFrameBrush(7, 0xFFFFFFFF); }

void CYesNoWindow::OnCreate()
{
    const SIZE yes = GetButtonImageSize(kYesFace), no = GetButtonImageSize(kNoFace);
    const LONG cw = m_rcClient.right - m_rcClient.left, ch = m_rcClient.bottom - m_rcClient.top;
    // The two buttons stand side by side without a gap, centred as a pair: with faces 48 wide in a
    // client width of 120, yes starts at 12 and no at 60. Their row is the 24 pixels that Create
    // added.
    const LONG left = (cw - yes.cx - no.cx) / 2;
    MakeButton(0, kYesFace, ID_YES, left, ch - 24);
    MakeButton(1, kNoFace, ID_NO, left + yes.cx, ch - 24);
    CMessageWindow::OnCreate();
    m_buttons[0].SetFocus();
}

// A Return that reaches the box means yes.
void CYesNoWindow::OnEnter()
{
    PlaySoundEffect(1536, 0);
    Post(0);
}

void CYesNoWindow::OnButton(int id)
{
    // OnClose is virtual, so derived boxes change what no does without repeating this test.
    if (id == ID_NO)
        OnClose();
    else if (id == ID_YES)
        Post(0);
}

BOOL CCommandYesNoWindow::Create(CDxWindow* parent, const WCHAR* text, DWORD target, WORD yesCode, WORD noCode,
                                 DWORD value)
{
    // These values play no part in the answer here; they are kept for the getters and set before
    // the window exists.
    m_dwTarget = target;
    m_wYes = yesCode;
    m_wNo = noCode;
    m_dwValue = value;
    return CreateBox(30000, parent, text, 24, 136, kStyleCommandBox);
}

// Return, the two buttons and Close all end here. Callers do nothing after it, because the box may
// be gone when it returns; OnEnter therefore plays its sound first.
void CCommandYesNoWindow::Answer(int yes)
{
    // The controller calls back what it stored and destroys the box.
    if (ICommandExecution* controller = &CommandExecution()) controller->OnYesNoAnswer(yes ? TRUE : FALSE);
}

void CCommandYesNoWindow::OnEnter()
{
    PlaySoundEffect(1536, 0);
    Answer(1);
}

void CCommandYesNoWindow::OnButton(int id)
{
    if (id == ID_NO)
        OnClose();
    else if (id == ID_YES)
        Answer(1);
}

BOOL CYesNoSceneWindow::Create(CDxWindow* parent, const WCHAR* text, Callback callback, void* user)
{
    m_pCallback = callback;
    m_pUser = user;
    return CreateBox(10054, parent, text, 24, 136, kStyleBox);
}

int CYesNoSceneWindow::Close(int byUser)
{
    // Unlike the confirmation scene box, a question that is not up makes no sound, calls nobody
    // and returns 0.
    if (!HasParentOrChild()) return 0;
    return CMessageWindow::Close(byUser);
}

// As in CConfirmSceneWindow::OnClose, the callback is copied before Destroy and called last.
// Without one there is no sound either. Only Return asks for the sound.
void CYesNoSceneWindow::Finish(int answer, BOOL withSound)
{
    const Callback callback = m_pCallback;
    void* user = m_pUser;
    if (HasParentOrChild()) Destroy();
    if (!callback) return;
    if (withSound) PlaySoundEffect(1536, 0);
    callback(answer, user);
}

void CYesNoSceneWindow::OnEnter() { Finish(1, TRUE); }

void CYesNoSceneWindow::OnButton(int id)
{
    if (id == ID_NO)
        OnClose();
    else if (id == ID_YES)
        Finish(1, FALSE);
}

BOOL CMessageSceneWindow::Create(CDxWindow* parent, const WCHAR* text, Callback callback, void* user)
{
    m_pCallback = callback;
    m_pUser = user;
    // No extra height, as this box has no button: any key or click ends it through OnClientInput.
    return CreateBox(10055, parent, text, 0, 0, kStyleBox);
}

int CMessageSceneWindow::Close(int byUser)
{
    if (byUser) PlaySoundEffect(1537, 0);
    // While it does not exist only the sound.
    if (HasParentOrChild()) OnClose();
    return 1;
}

void CMessageSceneWindow::OnClose()
{
    // Copied before Destroy, so that the call needs nothing from the box.
    const Callback callback = m_pCallback;
    void* user = m_pUser;
    if (HasParentOrChild()) Destroy();
    if (callback) callback(user);
}

// ---------------------------------------------------------------------------
// Waiting text

CRyNetWaitWindow::CRyNetWaitWindow(DWORD messageId)
{
    // The text is measured already here because Create takes the window's size from the extent. A
    // message that yields null becomes an empty text.
    const WCHAR* text = FormatGameMessage(messageId);
    m_text = text ? text : u"";
    GetFontManager().MeasureText(m_text.c_str(), &m_extent, 0, -1, -1);
}

BOOL CRyNetWaitWindow::Create(POINT at, int id, CDxWindow* parent)
{
    const RECT r{at.x, at.y, at.x + (m_extent.right - m_extent.left), at.y + (m_extent.bottom - m_extent.top)};
    return CDxWindow::Create(r, MODE_CHILD, STYLE_HIT_OUTSIDE_PARENT, id, parent);
}

void CRyNetWaitWindow::OnCreate()
{
    CRyBaseWindow::OnCreate();
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) m_pText = list->AddText(m_text.c_str(), 0, 0, 1, 0xFFFFFFFF, -1);
    m_nPhase = 0;
}

void CRyNetWaitWindow::ReleaseDrawLinks()
{
    // The text primitive goes with the lists, so the pointer is dropped and OnTimer does nothing
    // until OnCreate sets it again.
    CRyBaseWindow::ReleaseDrawLinks();
    m_pText = nullptr;
}

// Green and blue stay at 0xF0 while red follows the sine: 0 degrees gives 0xFF00F0F0 and 90 gives
// 0xFFF0F0F0. From 0 to 179, the range OnTimer uses, red is never negative.
D3DCOLOR CRyNetWaitWindow::WaveColour(int degrees)
{
    const int red = static_cast<int>(std::trunc(240.0 * std::sin(degrees * 3.14159265358979323846 / 180.0)));
    return 0xFF00F0F0u | static_cast<D3DCOLOR>(red & 0xFF) << 16;
}

void CRyNetWaitWindow::OnTimer(DWORD)
{
    if (!m_pText) return;
    int a = m_nPhase;
    // Each glyph runs over 6 degrees from its left to its right edge, and the next begins with the
    // colour this one ended with, so no seam shows. The wrap at 180 is smooth too, as the sine is
    // 0 at both ends.
    for (int g = 0; g < m_pText->GetGlyphCount(); ++g) {
        const D3DCOLOR left = WaveColour(a);
        a = (a + 6) % 180;
        const D3DCOLOR right = WaveColour(a);
        const D3DCOLOR corners[4] = {left, right, left, right};
        m_pText->SetGlyphColours(g, corners);
    }
    // Going back 6 degrees hands each glyph's colours to its right neighbour at the next tick, so
    // the wave runs to the right. From 0 the phase goes to 174, and after 30 ticks it is back.
    m_nPhase -= 6;
    if (m_nPhase < 0) m_nPhase += 180;
    m_pText->SetDirty(TRUE);
}

// ---------------------------------------------------------------------------
// Framed edit box

const SFrameMetrics& CRyFrameEdit::GetFrameMetrics()
{
    static const SFrameMetrics metrics{0, 4, 4, 4, 4};
    return metrics;
}

void CRyFrameEdit::BuildFrame()
{
    CRyDrawLink* list = GetDrawLink(LIST_WINDOW);
    // A highlight already registered means the frame is built, so a second call adds nothing.
    if (!list || GetListPrimitive(LIST_WINDOW)) return;
    CWindowBrush* highlight = list->AddWindowBrushInRect(3, RECT{0, 0, 0, 0}, 0, 0xFF0BD2AA);
    CWindowBrush* panel = list->AddWindowBrushInRect(1, RECT{0, 0, 0, 0}, 0, 0xFFFFFFFF);
    // Layout sets both rectangles itself, hence the empty ones above and no following of the
    // window's size.
    for (CWindowBrush* brush : {highlight, panel})
        if (brush) brush->SetFollowSize(FALSE);
    if (highlight) highlight->SetVisible(FALSE);
    SetListPrimitive(LIST_WINDOW, highlight);
    SetListPrimitive(LIST_CLIENT, panel);
    Layout();
}

// The highlight fills the window and the panel is centred in it at the client size: a client of
// 192 by 16 in a window of 200 by 24 puts it at 4, 4. Before BuildFrame there are no brushes and
// nothing happens.
void CRyFrameEdit::Layout()
{
    const LONG w = m_rcWindow.right - m_rcWindow.left, h = m_rcWindow.bottom - m_rcWindow.top;
    if (auto* highlight = static_cast<CWindowBrush*>(GetListPrimitive(LIST_WINDOW)))
        highlight->Setup(3, RECT{0, 0, w, h}, 0xFF0BD2AA);
    if (auto* panel = static_cast<CWindowBrush*>(GetListPrimitive(LIST_CLIENT))) {
        LONG cw = m_rcClient.right - m_rcClient.left;
        const LONG ch = m_rcClient.bottom - m_rcClient.top;
        if (m_dwStyle & STYLE_MULTILINE) cw -= 16;
        const LONG x = (w - cw) / 2, y = (h - ch) / 2;
        panel->Setup(1, RECT{x, y, x + cw, y + ch}, 0xFFFFFFFF);
    }
}

void CRyFrameEdit::OnSize(int moved, int resized)
{
    // The base class goes first, since Layout works from the window and client rectangles.
    CRyEditBox::OnSize(moved, resized);
    Layout();
}

void CRyFrameEdit::OnSetFocus()
{
    if (CDrawPrimitive* highlight = GetListPrimitive(LIST_WINDOW)) highlight->SetVisible(TRUE);
    CRyEditBox::OnSetFocus();
}

void CRyFrameEdit::OnKillFocus()
{
    if (CDrawPrimitive* highlight = GetListPrimitive(LIST_WINDOW)) highlight->SetVisible(FALSE);
    CRyEditBox::OnKillFocus();
}
