// The windows of the event screen.

#include "events/evwindows.h"

#include <algorithm>

#include "draw2d/fontmanager.h"
#include "game/affairs/affairstack.h"
#include "game/affairs/noticetext.h"

// Runs the layers of the event screen and its text windows. Colour and picture windows hold one
// tile or still each; the message, cut-in, pop-up and choice windows are small state machines
// whose steps are effects. Setting a text clears the window, fills it and starts an opening
// effect; the end of that effect lets clicks in, and a click or a timer starts the effect that
// leads to the next page or closes the window. Pointers such as m_page and m_pName only borrow
// from the base's content list, so they are dropped whenever that list is cleared.
IMPLEMENT_DYNAMIC(CEvMainWindow, CEvWindow)
IMPLEMENT_DYNAMIC(CEvColourWindow, CEvWindow)
IMPLEMENT_DYNAMIC(CEvFilterWindow, CEvColourWindow)
IMPLEMENT_DYNAMIC(CEvCurtainWindow, CEvColourWindow)
IMPLEMENT_DYNAMIC(CEvStageWindow, CEvWindow)
IMPLEMENT_DYNAMIC(CEvZoneWindow, CEvWindow)
IMPLEMENT_DYNAMIC(CEvPictureWindow, CEvWindow)
IMPLEMENT_DYNAMIC(CEvBackgroundWindow, CEvPictureWindow)
IMPLEMENT_DYNAMIC(CEvCharacterWindow, CEvPictureWindow)
IMPLEMENT_DYNAMIC(CEvEffectWindow, CEvPictureWindow)
IMPLEMENT_DYNAMIC(CEvMessageWindow, CEvWindow)
IMPLEMENT_DYNAMIC(CEvAnimation, CObject)
IMPLEMENT_DYNAMIC(CEvTimedTextWindow, CEvWindow)
IMPLEMENT_DYNAMIC(CEvCutInWindow, CEvTimedTextWindow)
IMPLEMENT_DYNAMIC(CEvChoiceWindow, CEvWindow)
IMPLEMENT_DYNAMIC(CEvPopUpWindow, CEvTimedTextWindow)

namespace {

// Every page the event windows show is written to the chat window.
constexpr LONG kChatKind = 9;
constexpr LONG kChatMask = 65;

}  // namespace

void QueueNoticeLine(const std::u16string& name, const std::u16string& text)
{
    CNoticeTextPair line;
    line.m_nKind = kChatKind;
    line.m_nListMask = kChatMask;
    line.m_strName = name.c_str();
    line.m_strText = text.c_str();
    PostChatLine(line, -1, 0);
}

namespace {

// The line feed is left out because it separates the lines; 0x3000 is the ideographic space.
bool IsBlank(WCHAR c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\v' || c == u'\f' || c == 0x3000; }

std::u16string Trim(const std::u16string& s)
{
    std::size_t first = 0, last = s.size();
    while (first < last && IsBlank(s[first])) ++first;
    while (last > first && IsBlank(s[last - 1])) --last;
    return s.substr(first, last - first);
}

// Empty lines add nothing, not even a separator: A, an empty line and B give two lines, A and B.
void AppendLine(std::u16string& shown, const std::u16string& line)
{
    if (!shown.empty() && !line.empty()) shown += u'\n';
    shown += line;
}

template <class T>
const T* EffectAs(IEvEffect* effect)
{
    return dynamic_cast<const T*>(AsEvEffect(effect));
}

LONG KeyOf(IEvEffect* effect)
{
    const CEvEffect* e = AsEvEffect(effect);
    return e ? e->GetKey() : -1;
}

}  // namespace

// The text before and after each line feed becomes an entry, so the result has at least one, even
// for null or empty text, and a line feed at the end adds an empty one. Trimming comes after the
// wrapping, which worked on the untrimmed text.
std::vector<std::u16string> SplitEventLines(const WCHAR* text, int width, int pageLines)
{
    CStringW broken;
    GetFontManager().WrapTextPaged(broken, text ? text : u"", width, pageLines);
    std::vector<std::u16string> lines;
    const std::u16string all(broken.GetString(), static_cast<std::size_t>(broken.GetLength()));
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = all.find(u'\n', start);
        lines.push_back(Trim(all.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start)));
        if (end == std::u16string::npos) break;
        start = end + 1;
    }
    return lines;
}

// ---------------------------------------------------------------------------
// CEvMainWindow

int CEvMainWindow::IsInputEnabled(POINT) { return m_pScreen && m_pScreen->IsPanelShown() ? 1 : 0; }

void CEvMainWindow::AdvanceScreen()
{
    if (m_pScreen) m_pScreen->Advance();
}

// Windows sends a double-click message in place of the second button-down, so handling both makes
// each press of a quick pair count. The screen advances before the base sees the click.
int CEvMainWindow::OnLButtonDblClk(UINT flags, POINT at)
{
    AdvanceScreen();
    return CEvWindow::OnLButtonDblClk(flags, at);
}

int CEvMainWindow::OnLButtonDown(UINT flags, POINT at)
{
    AdvanceScreen();
    return CEvWindow::OnLButtonDown(flags, at);
}

int CEvMainWindow::OnRButtonDblClk(UINT flags, POINT at)
{
    AdvanceScreen();
    return CEvWindow::OnRButtonDblClk(flags, at);
}

int CEvMainWindow::OnRButtonDown(UINT flags, POINT at)
{
    AdvanceScreen();
    return CEvWindow::OnRButtonDown(flags, at);
}

// ---------------------------------------------------------------------------
// Colour, stage and picture windows

void CEvColourWindow::SetColour(D3DCOLOR argb)
{
    Clear();
    CRyDrawLink* link = Client();
    if (!link) return;
    auto* tile = new CEvFlatTile;
    tile->AddRef();
    tile->SetRect(0, 0, m_rcClient.right - m_rcClient.left, m_rcClient.bottom - m_rcClient.top);
    // Through CEvFlatTile the colour's own alpha becomes the ceiling of the window's fades:
    // 0x80000000 goes from 0 to 128, not to 255.
    tile->SetColour(argb);
    link->Insert(tile, 0);
    AddContent(tile);
}

void CEvStageWindow::ShowNow(LONG) { FadeIn(0, EV_KEY_FADE_IN, TRUE); }

// The stage's own fade lasts as long as its children's; with none shown there is nothing to watch,
// so ms is replaced by 0 and the script need not wait it out.
void CEvStageWindow::FadeOutAll(LONG ms)
{
    bool any = false;
    for (CDxWindow* child = GetFirstChild(); child; child = child->GetNextSibling()) {
        auto* window = dynamic_cast<CEvWindow*>(child);
        if (!window || !window->IsShown()) continue;
        window->FadeOut(ms, EV_KEY_FADE_OUT, TRUE);
        any = true;
    }
    CEvWindow::FadeOut(any ? ms : 0, EV_KEY_FADE_OUT, TRUE);
}

// The base also calls this at the end of a fade out, so a picture window that has faded away holds
// no picture number any more.
void CEvPictureWindow::Clear()
{
    CEvWindow::Clear();
    m_nImage = -1;
}

void CEvPictureWindow::SetImage(LONG number)
{
    // Clear sets m_nImage to -1, so the new number has to be stored after it; it is stored even
    // when there is no client list to draw in.
    Clear();
    if (CRyDrawLink* link = Client())
        AddContent(link->AddStill(m_nCache, 0, static_cast<DWORD>(number), 0, 0, 0, kWhite));
    m_nImage = number;
}

// ---------------------------------------------------------------------------
// CEvMessageWindow

void CEvMessageWindow::OnCreate()
{
    CEvWindow::OnCreate();
    EnableWindow(FALSE);
}

// The markers go to the frame list, so Clear leaves them in place between messages; they stay
// hidden until a page waits for a click.
void CEvMessageWindow::BuildFrame()
{
    CRyDrawLink* link = Client();
    if (!link) return;
    AddFramePrimitive(
        link->AddSentenceBack(0, 0, m_rcClient.right - m_rcClient.left, m_rcClient.bottom - m_rcClient.top, 0, kWhite));
    for (int i = 0; i < 2; ++i) {
        m_pMarkers[i] = AddFramePrimitive(link->AddSprite(655u + static_cast<DWORD>(i), 0, 0, 0, kWhite));
        if (m_pMarkers[i]) m_pMarkers[i]->SetVisible(FALSE);
    }
}

void CEvMessageWindow::Reset()
{
    // The base releases the frame and then calls Clear, whose StopClickWait touches the markers,
    // so these pointers must be null by then.
    m_pMarkers[0] = m_pMarkers[1] = nullptr;
    CEvWindow::Reset();
}

// The base call releases the name and the lines; here their pointers are only dropped. The
// rectangle is zeroed too, so SetText has to store its own after this call.
void CEvMessageWindow::Clear()
{
    CEvWindow::Clear();
    m_name.clear();
    m_shown.clear();
    m_pName = nullptr;
    m_page.clear();
    m_waiting.clear();
    m_rcText = RECT{0, 0, 0, 0};
    StopClickWait();
}

// Name and text fade under keys the base does not act on, so the window's own alpha stays as it is
// while only the name or the page changes.
CEvEffect* CEvMessageWindow::FadeInName(LONG ms) { return FadeIn(ms, EV_KEY_NAME_IN, FALSE); }
// The script may go on after a fade out only when no page is left.
CEvEffect* CEvMessageWindow::FadeOutName(LONG ms) { return FadeOut(ms, EV_KEY_NAME_OUT, m_waiting.empty()); }
CEvEffect* CEvMessageWindow::FadeInText(LONG ms) { return FadeIn(ms, EV_KEY_TEXT_IN, FALSE); }
CEvEffect* CEvMessageWindow::FadeOutText(LONG ms) { return FadeOut(ms, EV_KEY_TEXT_OUT, m_waiting.empty()); }

// An interval of 0 asks for no marker. The window keeps the flash beyond this call to be able to
// stop it, hence the reference of its own.
void CEvMessageWindow::StartClickWait(LONG interval)
{
    if (interval == 0) return;
    StopClickWait();
    m_pMarkerFlash = Flash(-1, interval, EV_KEY_MARKER, FALSE);
    if (m_pMarkerFlash) m_pMarkerFlash->AddRef();
}

void CEvMessageWindow::StopClickWait()
{
    if (m_pMarkerFlash) {
        CEvEffect* flash = m_pMarkerFlash;
        m_pMarkerFlash = nullptr;
        flash->SetRunning(FALSE);
        flash->Release();
    }
    for (CDrawPrimitive* marker : m_pMarkers)
        if (marker) marker->SetVisible(FALSE);
}

// A name takes the first line of the rectangle and the text starts one line lower. Name and lines
// are created at alpha 0 and come up with the two fades, which are started together.
void CEvMessageWindow::SetText(const WCHAR* name, const WCHAR* text, const RECT& rect)
{
    Clear();
    m_rcText = rect;
    m_name = name ? name : u"";
    CRyDrawLink* link = Client();
    if (!m_name.empty() && link) {
        m_pName = AddContent(link->AddText(m_name.c_str(), m_rcText.left, m_rcText.top, 0, kNameColour, 0));
        if (m_pName) m_pName->SetAlpha(0);
        m_rcText.top += kLineHeight;
    }
    // At least one line per page, or ShowPage would take nothing off m_waiting and the paging
    // would never end.
    const int pageLines = std::max(GetLinesPerPage(), 1);
    m_waiting = SplitEventLines(text, m_rcText.right - m_rcText.left, pageLines);
    if (!m_waiting.empty()) {
        FadeInName(200);
        ShowPage();
        FadeInText(200);
    }
}

// Moves one page from m_waiting to the screen: 7 lines at 3 a page come as 3, 3 and 1. m_shown
// collects the same lines for the chat even without a client list.
void CEvMessageWindow::ShowPage()
{
    m_shown.clear();
    const std::size_t n =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(GetLinesPerPage(), 1)), m_waiting.size());
    CRyDrawLink* link = Client();
    for (std::size_t i = 0; i < n; ++i) {
        AppendLine(m_shown, m_waiting[i]);
        if (!link) continue;
        CDrawPrimitive* line = link->AddText(m_waiting[i].c_str(), m_rcText.left,
                                             m_rcText.top + kLineHeight * static_cast<LONG>(i), 0, kWhite, 0);
        if (!line) continue;
        line->SetAlpha(0);
        m_page.push_back(line);
        AddContent(line);
    }
    m_waiting.erase(m_waiting.begin(), m_waiting.begin() + static_cast<std::ptrdiff_t>(n));
}

void CEvMessageWindow::RemovePage()
{
    std::vector<CDrawPrimitive*> page = std::move(m_page);
    m_page.clear();
    for (CDrawPrimitive* p : page) RemoveContent(p);
}

void CEvMessageWindow::RemoveName()
{
    CDrawPrimitive* name = m_pName;
    m_pName = nullptr;
    if (name) RemoveContent(name);
}

// Answers 0 when there is neither a name nor a page to take away, else 1. The name goes only with
// the last page, so it stands still while pages change.
int CEvMessageWindow::Advance()
{
    StopClickWait();
    if (!m_pName && m_page.empty()) return 0;
    if (m_waiting.empty()) FadeOutName(200);
    FadeOutText(200);
    return 1;
}

int CEvMessageWindow::OnLButtonDblClk(UINT flags, POINT at)
{
    Advance();
    return CEvWindow::OnLButtonDblClk(flags, at);
}

int CEvMessageWindow::OnLButtonDown(UINT flags, POINT at)
{
    Advance();
    return CEvWindow::OnLButtonDown(flags, at);
}

int CEvMessageWindow::OnRButtonDblClk(UINT flags, POINT at)
{
    Advance();
    return CEvWindow::OnRButtonDblClk(flags, at);
}

int CEvMessageWindow::OnRButtonDown(UINT flags, POINT at)
{
    Advance();
    return CEvWindow::OnRButtonDown(flags, at);
}

HRESULT CEvMessageWindow::OnEffectStart(IEvEffect* effect)
{
    if (FAILED(CEvWindow::OnEffectStart(effect))) return E_FAIL;
    switch (KeyOf(effect)) {
    case EV_KEY_TEXT_IN:
    // No clicks while text fades, so a click cannot start a second fade over a running one.
    case EV_KEY_TEXT_OUT: EnableWindow(FALSE); break;
    case EV_KEY_MARKER:
        for (CDrawPrimitive* marker : m_pMarkers) {
            if (!marker) continue;
            const RECT r = marker->GetRect();
            // Just right of the text, its foot on the text's lower edge: with right 400, bottom 90
            // and a marker 16 high, at (404, 74).
            marker->MoveTo(m_rcText.right + 4, m_rcText.bottom - (r.bottom - r.top));
        }
        if (m_pMarkers[0]) m_pMarkers[0]->SetVisible(TRUE);
        if (m_pMarkers[1]) m_pMarkers[1]->SetVisible(FALSE);
        break;
    default: break;
    }
    return S_OK;
}

HRESULT CEvMessageWindow::OnEffectStep(IEvEffect* effect)
{
    if (FAILED(CEvWindow::OnEffectStep(effect))) return E_FAIL;
    switch (KeyOf(effect)) {
    case EV_KEY_NAME_IN:
    case EV_KEY_NAME_OUT:
        if (const auto* fade = EffectAs<CEvFadeEffect>(effect); fade && m_pName)
            m_pName->SetAlpha(static_cast<BYTE>(fade->GetValue()));
        break;
    case EV_KEY_TEXT_IN:
    case EV_KEY_TEXT_OUT:
        if (const auto* fade = EffectAs<CEvFadeEffect>(effect))
            for (CDrawPrimitive* p : m_page) p->SetAlpha(static_cast<BYTE>(fade->GetValue()));
        break;
    case EV_KEY_MARKER:
        if (const auto* flash = EffectAs<CEvFlashEffect>(effect)) {
            if (m_pMarkers[0]) m_pMarkers[0]->SetVisible(flash->GetState());
            if (m_pMarkers[1]) m_pMarkers[1]->SetVisible(!flash->GetState());
        }
        break;
    default: break;
    }
    return S_OK;
}

HRESULT CEvMessageWindow::OnEffectEnd(IEvEffect* effect)
{
    if (FAILED(CEvWindow::OnEffectEnd(effect))) return E_FAIL;
    switch (KeyOf(effect)) {
    case EV_KEY_NAME_OUT: RemoveName(); break;
    case EV_KEY_TEXT_IN:
        QueueNoticeLine(m_name, m_shown);
        EnableWindow(TRUE);
        StartClickWait(300);
        break;
    // The old lines go before the next page is built, and its fade in leads back to
    // EV_KEY_TEXT_IN; with nothing waiting the chain stops here.
    case EV_KEY_TEXT_OUT:
        RemovePage();
        if (!m_waiting.empty()) {
            ShowPage();
            FadeInText(200);
        }
        break;
    default: break;
    }
    return S_OK;
}

// ---------------------------------------------------------------------------
// CEvAnimation

void CEvAnimation::Reset()
{
    m_bLoop = 0;
    m_nIndex = 0;
    m_frames.clear();
}

// FALSE without frames; either pointer may be null, so a call with two nulls just asks whether
// there is a current frame.
BOOL CEvAnimation::GetCurrent(LONG* picture, LONG* ms) const
{
    if (m_nIndex < 0 || m_nIndex >= GetCount()) return FALSE;
    const SFrame& f = m_frames[static_cast<std::size_t>(m_nIndex)];
    if (picture) *picture = f.picture;
    if (ms) *ms = f.ms;
    return TRUE;
}

// Three frames give 0, 1, 2 and, when looping, 0 again. Without looping, FALSE leaves the index on
// the last frame, whose picture stays up.
BOOL CEvAnimation::Advance()
{
    if (m_nIndex + 1 < GetCount()) {
        ++m_nIndex;
        return TRUE;
    }
    if (m_bLoop && GetCount() > 0) {
        m_nIndex = 0;
        return TRUE;
    }
    return FALSE;
}

// ---------------------------------------------------------------------------
// CEvTimedTextWindow

void CEvTimedTextWindow::StopTimer(CEvEffect*& timer)
{
    if (!timer) return;
    CEvEffect* held = timer;
    timer = nullptr;
    held->SetRunning(FALSE);
    held->Release();
}

// A time of 0 means no timer, so the text stays until a click. The end of EV_KEY_WAIT is what the
// derived windows turn into Advance.
void CEvTimedTextWindow::StartAutoTimer(LONG ms)
{
    if (ms == 0) return;
    StopAutoTimer();
    m_pAutoTimer = Wait(ms, EV_KEY_WAIT, FALSE);
    if (m_pAutoTimer) m_pAutoTimer->AddRef();
}

void CEvTimedTextWindow::StartFrameTimer(LONG ms)
{
    // A frame with time 0 never gives way to the next, which is how a single still is kept.
    if (ms == 0) return;
    StopFrameTimer();
    m_pFrameTimer = Wait(ms, EV_KEY_FRAME, FALSE);
    if (m_pFrameTimer) m_pFrameTimer->AddRef();
}

void CEvTimedTextWindow::StartCurrentFrame()
{
    LONG ms = 0;
    if (m_animation.GetCurrent(nullptr, &ms)) StartFrameTimer(ms);
}

// Also empties the animation, so a new one must be assigned after Clear.
void CEvTimedTextWindow::ClearTimers()
{
    StopAutoTimer();
    StopFrameTimer();
    m_animation.Reset();
}

int CEvTimedTextWindow::OnLButtonDblClk(UINT flags, POINT at)
{
    Advance();
    return CEvWindow::OnLButtonDblClk(flags, at);
}

int CEvTimedTextWindow::OnLButtonDown(UINT flags, POINT at)
{
    Advance();
    return CEvWindow::OnLButtonDown(flags, at);
}

int CEvTimedTextWindow::OnRButtonDblClk(UINT flags, POINT at)
{
    Advance();
    return CEvWindow::OnRButtonDblClk(flags, at);
}

int CEvTimedTextWindow::OnRButtonDown(UINT flags, POINT at)
{
    Advance();
    return CEvWindow::OnRButtonDown(flags, at);
}

// When the animation has run out, the picture stays and no new timer starts.
void CEvTimedTextWindow::NextFrame()
{
    StopFrameTimer();
    if (!m_animation.Advance()) return;
    // A copy, because RemoveContent erases from the list being walked.
    const std::vector<CDrawPrimitive*> content = GetContent();
    for (CDrawPrimitive* p : content)
        if (p->GetId() == kPictureId) RemoveContent(p);
    if (CRyDrawLink* link = Client()) link->RemoveById(kPictureId, TRUE);
    if (m_animation.GetCurrent(nullptr, nullptr)) {
        AddFramePicture();
        StartCurrentFrame();
    }
}

// ---------------------------------------------------------------------------
// CEvCutInWindow

RECT CEvCutInWindow::GetTextRect() const { return m_bBody ? RECT{160, 16, 464, 144} : RECT{112, 40, 464, 96}; }

void CEvCutInWindow::Clear()
{
    CEvWindow::Clear();
    m_bBody = 0;
    m_name.clear();
    m_shown.clear();
    m_waiting.clear();
    m_page.clear();
    ClearTimers();
}

// One window height down from where it stands, and SlideOut goes the same way back: a window 160
// high at y -160 moves to 0 and returns. The two must alternate or the position drifts.
CEvEffect* CEvCutInWindow::SlideIn(LONG ms)
{
    const POINT at = GetPosition();
    return Slide(at.x, at.y + (m_rcWindow.bottom - m_rcWindow.top), ms, EV_KEY_SLIDE_IN, FALSE);
}

CEvEffect* CEvCutInWindow::SlideOut(LONG ms)
{
    const POINT at = GetPosition();
    // TRUE here: the script goes on once the window is out, not when it has come in.
    return Slide(at.x, at.y - (m_rcWindow.bottom - m_rcWindow.top), ms, EV_KEY_SLIDE_OUT, TRUE);
}

CEvEffect* CEvCutInWindow::FadeInText(LONG ms) { return FadeIn(ms, EV_KEY_TEXT_IN, FALSE); }
CEvEffect* CEvCutInWindow::FadeOutText(LONG ms) { return FadeOut(ms, EV_KEY_TEXT_OUT, FALSE); }

void CEvCutInWindow::AddFramePicture()
{
    LONG picture = 0;
    CRyDrawLink* link = Client();
    if (!link || !m_animation.GetCurrent(&picture, nullptr)) return;
    CDrawPrimitive* p = link->AddStill(3, 5, static_cast<DWORD>(picture), 20, 16, 0, kWhite);
    if (p) p->SetId(kPictureId);
    AddContent(p);
}

// m_bBody must be set by now, because it picks the text rectangle and with it the wrapping width,
// 304 beside a body picture or 352 beside a portrait. The first page is opaque, since the window
// slides in with it; later ones fade. 2.5 seconds become 2500 ms.
void CEvCutInWindow::Page(const WCHAR* text, float seconds)
{
    const RECT r = GetTextRect();
    const std::vector<std::u16string> lines = SplitEventLines(text, r.right - r.left, GetLinesPerPage());
    m_waiting.insert(m_waiting.end(), lines.begin(), lines.end());
    ShowPage(TRUE);
    m_nAutoTime = static_cast<LONG>(seconds * 1000.0f);
    SlideIn(300);
}

void CEvCutInWindow::SetCutIn(LONG portrait, const WCHAR* name, const WCHAR* text, float seconds)
{
    Clear();
    m_name = name ? name : u"";
    if (CRyDrawLink* link = Client()) {
        AddContent(link->AddWindowBrush(11, 0, 0, m_rcClient.right - m_rcClient.left,
                                        m_rcClient.bottom - m_rcClient.top, 0, kWhite));
        AddContent(link->AddStill(9, 0, static_cast<DWORD>(portrait), 20, 16, 0, kWhite));
        AddContent(link->AddText(m_name.c_str(), 111, 16, 0, kNameColour, 0));
    }
    Page(text, seconds);
}

void CEvCutInWindow::SetCutInBody(LONG picture, const WCHAR* text, float seconds)
{
    Clear();
    m_bBody = 1;
    if (CRyDrawLink* link = Client()) {
        AddContent(link->AddWindowBrush(11, 0, 0, m_rcClient.right - m_rcClient.left,
                                        m_rcClient.bottom - m_rcClient.top, 0, kWhite));
        CDrawPrimitive* p = link->AddStill(3, 5, static_cast<DWORD>(picture), 20, 16, 0, kWhite);
        if (p) p->SetId(kPictureId);
        AddContent(p);
    }
    Page(text, seconds);
}

void CEvCutInWindow::SetCutInAnimation(const CEvAnimation& animation, const WCHAR* text, float seconds)
{
    Clear();
    m_bBody = 1;
    m_animation = animation;
    if (CRyDrawLink* link = Client())
        AddContent(link->AddWindowBrush(11, 0, 0, m_rcClient.right - m_rcClient.left,
                                        m_rcClient.bottom - m_rcClient.top, 0, kWhite));
    m_animation.Rewind();
    AddFramePicture();
    Page(text, seconds);
}

void CEvCutInWindow::ShowPage(BOOL opaque)
{
    m_shown.clear();
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(GetLinesPerPage()), m_waiting.size());
    RECT r = GetTextRect();
    if (m_bBody) {
        const LONG shrink = ((r.bottom - r.top) - kLineHeight * static_cast<LONG>(n) + 4) / 2;
        r.top += shrink;
        r.bottom -= shrink;
    }
    CRyDrawLink* link = Client();
    for (std::size_t i = 0; i < n; ++i) {
        AppendLine(m_shown, m_waiting[i]);
        if (!link) continue;
        CDrawPrimitive* line =
            link->AddText(m_waiting[i].c_str(), r.left, r.top + kLineHeight * static_cast<LONG>(i), 3, kWhite, 0);
        if (!line) continue;
        line->SetAlpha(opaque ? 255 : 0);
        m_page.push_back(line);
        AddContent(line);
    }
    m_waiting.erase(m_waiting.begin(), m_waiting.begin() + static_cast<std::ptrdiff_t>(n));
}

void CEvCutInWindow::RemovePage()
{
    std::vector<CDrawPrimitive*> page = std::move(m_page);
    m_page.clear();
    for (CDrawPrimitive* p : page) RemoveContent(p);
}

// Both timers are stopped first, so a click and a running auto timer do not both turn the page.
// They start again when the next page has faded in.
void CEvCutInWindow::Advance()
{
    StopAutoTimer();
    StopFrameTimer();
    if (!m_waiting.empty())
        FadeOutText(200);
    else
        SlideOut(300);
}

HRESULT CEvCutInWindow::OnEffectStart(IEvEffect* effect)
{
    if (FAILED(CEvWindow::OnEffectStart(effect))) return E_FAIL;
    switch (KeyOf(effect)) {
    // The base shows a window only for the plain fades, so a slide in has to show it itself.
    case EV_KEY_SLIDE_IN:
        EnableWindow(FALSE);
        ShowWindow(SHOW_ACTIVATE);
        break;
    case EV_KEY_TEXT_IN:
    case EV_KEY_TEXT_OUT:
    case EV_KEY_SLIDE_OUT: EnableWindow(FALSE); break;
    default: break;
    }
    return S_OK;
}

HRESULT CEvCutInWindow::OnEffectStep(IEvEffect* effect)
{
    if (FAILED(CEvWindow::OnEffectStep(effect))) return E_FAIL;
    switch (KeyOf(effect)) {
    case EV_KEY_SLIDE_IN:
    case EV_KEY_SLIDE_OUT:
        if (const auto* slide = EffectAs<CEvSlideEffect>(effect))
            MoveTo(slide->GetPosition().x, slide->GetPosition().y);
        break;
    case EV_KEY_TEXT_IN:
    case EV_KEY_TEXT_OUT:
        if (const auto* fade = EffectAs<CEvFadeEffect>(effect))
            for (CDrawPrimitive* p : m_page) p->SetAlpha(static_cast<BYTE>(fade->GetValue()));
        break;
    default: break;
    }
    return S_OK;
}

HRESULT CEvCutInWindow::OnEffectEnd(IEvEffect* effect)
{
    if (FAILED(CEvWindow::OnEffectEnd(effect))) return E_FAIL;
    switch (KeyOf(effect)) {
    case EV_KEY_WAIT: Advance(); break;
    case EV_KEY_SLIDE_IN:
    case EV_KEY_TEXT_IN:
        QueueNoticeLine(m_name, m_shown);
        EnableWindow(TRUE);
        StartAutoTimer(m_nAutoTime);
        StartCurrentFrame();
        break;
    // This fade is started only while lines are waiting, so there is a next page to show.
    case EV_KEY_TEXT_OUT:
        RemovePage();
        ShowPage(FALSE);
        FadeInText(200);
        break;
    case EV_KEY_SLIDE_OUT: ShowWindow(SHOW_HIDE); break;
    case EV_KEY_FRAME: NextFrame(); break;
    default: break;
    }
    return S_OK;
}

// ---------------------------------------------------------------------------
// CEvChoiceWindow

void CEvChoiceWindow::OnCreate()
{
    CEvWindow::OnCreate();
    // The ids 0 to 3 are the answers handed to the script; the captions are replaced by SetChoices
    // for the answers in use.
    static const SButtonRow kRows[4] = {
        {{16, 72, 240, 91}, 0, 0, u"Button 1"},
        {{16, 96, 240, 115}, 1, 0, u"Button 2"},
        {{16, 120, 240, 139}, 2, 0, u"Button 3"},
        {{16, 144, 240, 163}, 3, 0, u"Button 4"},
    };
    CreateButtons(kRows, 4);
}

void CEvChoiceWindow::Reset()
{
    // Clear leaves m_nResult alone, so the answer outlives the clearing at the end of the closing
    // fade and is still there to be sent.
    m_nResult = -1;
    CEvWindow::Reset();
}

// The answer is only noted here; it goes to the script when the closing fade ends. Without a
// manager there would be no fade and so no answer.
void CEvChoiceWindow::OnCommand(int id, int code, int value)
{
    if (GetEffectManager() && id >= 0 && id <= 3) {
        m_nResult = id;
        FadeClose(300);
    }
    CEvWindow::OnCommand(id, code, value);
}

CEvEffect* CEvChoiceWindow::Open(LONG ms) { return FadeIn(ms, EV_KEY_FADE_IN, FALSE); }
// FALSE, because the script is resumed by the answer itself; resuming on idle would give it an
// empty value instead.
CEvEffect* CEvChoiceWindow::FadeClose(LONG ms) { return FadeOut(ms, EV_KEY_FADE_OUT, FALSE); }

void CEvChoiceWindow::SetChoices2(const WCHAR* question, const WCHAR* a1, const WCHAR* a2)
{
    const WCHAR* answers[2] = {a1, a2};
    SetChoices(question, answers, 2);
}

void CEvChoiceWindow::SetChoices3(const WCHAR* question, const WCHAR* a1, const WCHAR* a2, const WCHAR* a3)
{
    const WCHAR* answers[3] = {a1, a2, a3};
    SetChoices(question, answers, 3);
}

void CEvChoiceWindow::SetChoices4(const WCHAR* question, const WCHAR* a1, const WCHAR* a2, const WCHAR* a3,
                                  const WCHAR* a4)
{
    const WCHAR* answers[4] = {a1, a2, a3, a4};
    SetChoices(question, answers, 4);
}

// With a client 256 wide and a question 100 wide, the question starts at x 78 and the buttons are
// 224 wide at y 72, 96, 120 and 144. Buttons beyond count are hidden, since a previous question
// may have used them.
void CEvChoiceWindow::SetChoices(const WCHAR* question, const WCHAR* const* answers, int count)
{
    Clear();
    const LONG w = m_rcClient.right - m_rcClient.left, h = m_rcClient.bottom - m_rcClient.top;
    if (CRyDrawLink* link = Client()) {
        AddContent(link->AddWindowBrush(11, 0, 24, w, h - 24, 0, kWhite));
        AddContent(link->AddSprite(643, w / 2 - 96, 0, 0, kWhite));
        AddContent(link->AddSprite(644, w / 2, 0, 0, kWhite));
        AddContent(link->AddSprite(645, w / 2 - 40, 0, 2, kWhite));
        RECT measured{};
        GetFontManager().MeasureText(question ? question : u"", &measured, 0, 0, 0);
        AddContent(link->AddText(question ? question : u"", (w - measured.right) / 2, 40, 0, kQuestionColour, 0));
    }
    for (int i = 0; i < 4; ++i) {
        CDxWindow* button = GetDlgItem(i);
        if (!button) continue;
        button->MoveWindow(16, 72 + 24 * i, w - 32, 19);
        if (i < count) {
            if (auto* ry = dynamic_cast<CRyButton*>(button)) ry->SetCaption(answers[i]);
            button->ShowWindow(SHOW_ACTIVATE);
        } else {
            button->ShowWindow(SHOW_HIDE);
        }
    }
    EnableWindow(FALSE);
    Open(300);
}

HRESULT CEvChoiceWindow::OnEffectStart(IEvEffect* effect)
{
    if (FAILED(CEvWindow::OnEffectStart(effect))) return E_FAIL;
    const LONG key = KeyOf(effect);
    if (key == EV_KEY_FADE_IN || key == EV_KEY_FADE_OUT) EnableWindow(FALSE);
    return S_OK;
}

HRESULT CEvChoiceWindow::OnEffectEnd(IEvEffect* effect)
{
    if (FAILED(CEvWindow::OnEffectEnd(effect))) return E_FAIL;
    switch (KeyOf(effect)) {
    case EV_KEY_FADE_IN: EnableWindow(TRUE); break;
    // The base has hidden and cleared the window by now, so nothing the resumed script puts up is
    // cleared by the end of this fade.
    case EV_KEY_FADE_OUT:
        if (IEvEffectManager* manager = GetEffectManager()) {
            VARIANT answer;
            VariantInit(&answer);
            answer.vt = VT_I4;
            answer.lVal = m_nResult;
            manager->Resume(&answer);
        }
        break;
    default: break;
    }
    return S_OK;
}

// ---------------------------------------------------------------------------
// CEvPopUpWindow

void CEvPopUpWindow::Clear()
{
    CEvWindow::Clear();
    m_bPicture = 0;
    m_text.clear();
    m_nAutoClose = 0;
    ClearTimers();
}

CEvEffect* CEvPopUpWindow::Open(LONG ms) { return FadeIn(ms, EV_KEY_FADE_IN, FALSE); }
// TRUE, unlike the choice window: a pop-up has no answer, so the script just goes on when the
// effects have run out.
CEvEffect* CEvPopUpWindow::FadeClose(LONG ms) { return FadeOut(ms, EV_KEY_FADE_OUT, TRUE); }

void CEvPopUpWindow::AddFramePicture()
{
    LONG picture = 0;
    CRyDrawLink* link = Client();
    if (!link || !m_animation.GetCurrent(&picture, nullptr)) return;
    const LONG h = m_rcClient.bottom - m_rcClient.top;
    // Centred as a picture 128 high and never above the top: y is 16 in a client 160 high and 0 in
    // one 100 high.
    CDrawPrimitive* p =
        link->AddStill(3, 5, static_cast<DWORD>(picture), 16, std::max<LONG>(0, (h - 128) / 2), 0, kWhite);
    if (p) p->SetId(kPictureId);
    AddContent(p);
}

void CEvPopUpWindow::AddText(const WCHAR* text)
{
    m_text = text ? text : u"";
    CRyDrawLink* link = Client();
    if (!link) return;
    RECT measured{};
    GetFontManager().MeasureText(m_text.c_str(), &measured, 0, 0, 4);
    const LONG h = m_rcClient.bottom - m_rcClient.top;
    // Beside a picture the text starts at x 156 and is centred by its measured height, so 40 in a
    // client 160 high gives y 60; text taller than the client starts at 0.
    const POINT at = m_bPicture ? POINT{156, std::max<LONG>(0, (h - measured.bottom) / 2)} : POINT{16, 16};
    AddContent(link->AddTextAt(m_text.c_str(), at, 0, kWhite, 4));
}

void CEvPopUpWindow::Build(const WCHAR* text, float seconds)
{
    if (CRyDrawLink* link = Client())
        AddContent(link->AddWindowBrush(11, 0, 0, m_rcClient.right - m_rcClient.left,
                                        m_rcClient.bottom - m_rcClient.top, 0, kWhite));
    // m_bPicture must be set by the caller, after Clear; it decides both the picture and where
    // AddText puts the text.
    if (m_bPicture) AddFramePicture();
    AddText(text);
    m_nAutoClose = static_cast<LONG>(seconds * 1000.0f);
    Open(300);
}

void CEvPopUpWindow::Show(const WCHAR* text, float seconds)
{
    Clear();
    Build(text, seconds);
}

void CEvPopUpWindow::ShowPicture(LONG picture, const WCHAR* text, float seconds)
{
    Clear();
    m_bPicture = 1;
    // A still is an animation of one frame that never changes.
    m_animation.AddFrame(picture, 0);
    Build(text, seconds);
}

void CEvPopUpWindow::ShowAnimation(const CEvAnimation& animation, const WCHAR* text, float seconds)
{
    Clear();
    m_bPicture = 1;
    m_animation = animation;
    m_animation.Rewind();
    Build(text, seconds);
}

void CEvPopUpWindow::Advance()
{
    StopAutoTimer();
    StopFrameTimer();
    FadeClose(300);
}

HRESULT CEvPopUpWindow::OnEffectStart(IEvEffect* effect)
{
    if (FAILED(CEvWindow::OnEffectStart(effect))) return E_FAIL;
    const LONG key = KeyOf(effect);
    if (key == EV_KEY_FADE_IN || key == EV_KEY_FADE_OUT) EnableWindow(FALSE);
    return S_OK;
}

HRESULT CEvPopUpWindow::OnEffectEnd(IEvEffect* effect)
{
    if (FAILED(CEvWindow::OnEffectEnd(effect))) return E_FAIL;
    switch (KeyOf(effect)) {
    // The times run from the moment the window is fully shown, not from Build. An auto-close time
    // of 0 leaves it up until a click.
    case EV_KEY_FADE_IN:
        QueueNoticeLine(u"", m_text);
        EnableWindow(TRUE);
        StartAutoTimer(m_nAutoClose);
        StartCurrentFrame();
        break;
    case EV_KEY_WAIT: Advance(); break;
    case EV_KEY_FRAME: NextFrame(); break;
    default: break;
    }
    return S_OK;
}
