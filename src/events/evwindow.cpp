// The event window base, its button and its colour tile.

#include "events/evwindow.h"

#include <algorithm>

// Turns effects handed to the event manager into changes of a window's alpha, grey level and
// position. An operation such as FadeIn creates an effect with the window as its sink and passes
// it on; the calls come back through OnEffectStart, OnEffectStep and OnEffectEnd, which pick the
// change by the effect's key. Alpha and brightness share m_colour and are pushed from there to the
// primitives of the frame and content lists, alpha to the buttons as well. A manager must be
// attached first, and Reset forgets it again.
IMPLEMENT_DYNAMIC(CEvButton, CRyButton)
IMPLEMENT_DYNAMIC(CEvWindow, CRyBaseWindow)

// ---------------------------------------------------------------------------
// CEvFlatTile

void CEvFlatTile::SetColours(const D3DCOLOR* colours)
{
    for (int i = 0; i < 4; ++i) m_alphas[i] = static_cast<BYTE>(colours[i] >> 24);
    CFlatTile::SetColours(colours);
}

void CEvFlatTile::SetColour(D3DCOLOR colour)
{
    const D3DCOLOR colours[4] = {colour, colour, colour, colour};
    SetColours(colours);
}

// Scales the remembered alphas, not the current ones, so repeated fades lose nothing: a corner set
// to 128 shows 64 at window alpha 128 and 128 again at 255.
void CEvFlatTile::SetAlpha(BYTE alpha)
{
    D3DCOLOR colours[4];
    for (int i = 0; i < 4; ++i)
        colours[i] = (m_colours[i] & 0xFFFFFFu) | static_cast<D3DCOLOR>(MulDiv(m_alphas[i], alpha, 255)) << 24;
    // The base version is called by name; this class's own SetColours would store the scaled
    // alphas, and one fade to 0 would leave the tile invisible for good.
    CFlatTile::SetColours(colours);
}

// ---------------------------------------------------------------------------
// CEvButtonBrush and CEvButton

void CEvButton::SetAlpha(BYTE alpha)
{
    if (m_pFace) m_pFace->SetAlpha(alpha);
    if (m_pCaption) m_pCaption->SetAlpha(alpha);
}

void CEvButton::BuildFace()
{
    if (m_pFace || !m_pList) return;
    auto* face = new CEvButtonBrush;
    TakeFace(face, 0);
    face->Setup(0, 0, m_rcClient.right - m_rcClient.left, m_rcClient.bottom - m_rcClient.top);
}

// With a client width of 224 and a caption 60 wide, x is 82 centred, 8 on the left and 156 on the
// right; a caption with an empty rectangle stays where it is.
void CEvButton::PlaceCaption()
{
    if (!m_pCaption) return;
    const LONG w = m_rcClient.right - m_rcClient.left;
    const RECT c = m_pCaption->GetRect();
    const LONG tw = c.right - c.left;
    LONG x = (w - tw) / 2;
    if (m_dwStyle & STYLE_CAPTION_LEFT)
        x = 8;
    else if (m_dwStyle & STYLE_CAPTION_RIGHT)
        x = w - tw - 8;
    if (IsRectEmpty(&c)) return;
    m_pCaption->MoveTo(x, 0);
}

// ---------------------------------------------------------------------------
// CEvWindow

CEvWindow::~CEvWindow() { EndFromDestructor(); }

HRESULT CEvWindow::Attach(IEvEffectManager* manager)
{
    if (!manager) return E_FAIL;
    m_pManager = manager;
    return S_OK;
}

HRESULT CEvWindow::Detach()
{
    m_pManager = nullptr;
    return S_OK;
}

// Reset comes before the base's OnDestroy so that the primitives go back through the client list;
// the buttons are only forgotten here, as the window base owns them.
void CEvWindow::OnDestroy()
{
    Reset();
    m_buttons.clear();
    CRyBaseWindow::OnDestroy();
}

// Empties the member before anything is released, so no released pointer can be found in it
// meanwhile. A primitive still in the client list is taken out and released by Remove, one outside
// it gives up its reference directly.
void CEvWindow::ReleaseList(std::vector<CDrawPrimitive*>& list)
{
    std::vector<CDrawPrimitive*> gone = std::move(list);
    list.clear();
    CRyDrawLink* link = Client();
    for (CDrawPrimitive* p : gone) {
        if (link && p->GetOwner() == link)
            link->Remove(p, TRUE);
        else
            p->Release();
    }
}

// After this the effect operations answer null until the next Attach. Clear is virtual, so a
// derived window's own state goes too, at a time when the frame primitives are already gone.
void CEvWindow::Reset()
{
    m_colour = kWhite;
    m_pManager = nullptr;
    ReleaseList(m_frame);
    Clear();
}

void CEvWindow::Clear() { ReleaseList(m_content); }

CDrawPrimitive* CEvWindow::AddContent(CDrawPrimitive* primitive)
{
    if (primitive) m_content.push_back(primitive);
    return primitive;
}

CDrawPrimitive* CEvWindow::AddFramePrimitive(CDrawPrimitive* primitive)
{
    if (primitive) m_frame.push_back(primitive);
    return primitive;
}

void CEvWindow::RemoveContent(CDrawPrimitive* primitive)
{
    const auto it = std::find(m_content.begin(), m_content.end(), primitive);
    if (it == m_content.end()) return;
    m_content.erase(it);
    CRyDrawLink* link = Client();
    if (link && primitive->GetOwner() == link)
        link->Remove(primitive, TRUE);
    else
        primitive->Release();
}

// Reaches what is in the lists now; a primitive added later keeps the alpha it was created with
// until the next call. The grey level stays: 0xFFC0C0C0 at alpha 128 becomes 0x80C0C0C0.
void CEvWindow::SetAlpha(int alpha)
{
    const BYTE a = static_cast<BYTE>(std::clamp(alpha, 0, 255));
    m_colour = (m_colour & 0xFFFFFFu) | static_cast<D3DCOLOR>(a) << 24;
    for (CDrawPrimitive* p : m_frame) p->SetAlpha(a);
    for (CDrawPrimitive* p : m_content) p->SetAlpha(a);
    for (CEvButton* b : m_buttons) b->SetAlpha(a);
}

void CEvWindow::SetBrightness(int level)
{
    const D3DCOLOR l = static_cast<D3DCOLOR>(std::clamp(level, 0, 255));
    m_colour = (m_colour & 0xFF000000u) | l << 16 | l << 8 | l;
    for (CDrawPrimitive* p : m_frame) p->SetColour(m_colour);
    for (CDrawPrimitive* p : m_content) p->SetColour(m_colour);
}

void CEvWindow::MoveTo(LONG x, LONG y)
{
    const LONG w = m_rcWindow.right - m_rcWindow.left, h = m_rcWindow.bottom - m_rcWindow.top;
    SetWindowRect(RECT{x, y, x + w, y + h});
}

void CEvWindow::CreateButtons(const SButtonRow* rows, int count)
{
    for (int i = 0; i < count; ++i) {
        auto* button = new CEvButton;
        AdoptWindow(button);
        button->Create(rows[i].caption, rows[i].rect, rows[i].style, rows[i].id, this, kWhite);
        button->ShowWindow(SHOW_ACTIVATE);
        m_buttons.push_back(button);
    }
}

// ---- effects ------------------------------------------------------------------------

CEvEffect* CEvWindow::Begin(CEvEffect* effect, BOOL wait)
{
    // AddEffect takes over the reference from new, so whoever keeps the returned pointer needs an
    // AddRef of its own. Callers have checked m_pManager.
    m_pManager->AddEffect(effect);
    m_pManager->SetResumeOnIdle(wait);
    return effect;
}

// Each child's fade calls this for its own children, so the fade goes down through the shown event
// windows; hidden ones and plain buttons are passed over.
void CEvWindow::FadeChildren(LONG ms, BOOL in)
{
    for (CDxWindow* child = GetFirstChild(); child; child = child->GetNextSibling()) {
        auto* window = dynamic_cast<CEvWindow*>(child);
        if (!window || !window->IsShown()) continue;
        if (in)
            window->FadeIn(ms, EV_KEY_FADE_IN, TRUE);
        else
            window->FadeOut(ms, EV_KEY_FADE_OUT, TRUE);
    }
}

CEvEffect* CEvWindow::FadeIn(LONG ms, LONG key, BOOL wait)
{
    if (!m_pManager) return nullptr;
    auto* effect = new CEvFadeEffect(key, this);
    effect->Init(ms, 0, 255);
    m_pManager->AddEffect(effect);
    FadeChildren(ms, TRUE);
    // Set after the children, whose fades each pass TRUE, so that this call's own choice is the
    // last one made.
    m_pManager->SetResumeOnIdle(wait);
    return effect;
}

CEvEffect* CEvWindow::FadeOut(LONG ms, LONG key, BOOL wait)
{
    if (!m_pManager) return nullptr;
    auto* effect = new CEvFadeEffect(key, this);
    effect->Init(ms, 255, 0);
    m_pManager->AddEffect(effect);
    FadeChildren(ms, FALSE);
    m_pManager->SetResumeOnIdle(wait);
    return effect;
}

CEvEffect* CEvWindow::Slide(LONG x, LONG y, LONG ms, LONG key, BOOL wait)
{
    if (!m_pManager) return nullptr;
    auto* effect = new CEvSlideEffect(key, this);
    const POINT at = GetPosition();
    effect->Init(ms, at.x, at.y, x, y);
    return Begin(effect, wait);
}

CEvEffect* CEvWindow::Flash(LONG ms, LONG interval, LONG key, BOOL wait)
{
    if (!m_pManager) return nullptr;
    auto* effect = new CEvFlashEffect(key, this);
    effect->Init(ms, interval, TRUE, TRUE);
    return Begin(effect, wait);
}

CEvEffect* CEvWindow::Shake(LONG ms, LONG key, BOOL wait)
{
    if (!m_pManager) return nullptr;
    auto* effect = new CEvShakeEffect(key, this);
    const POINT at = GetPosition();
    effect->Init(ms, 30, at.x, at.y, 10, 0);
    return Begin(effect, wait);
}

CEvEffect* CEvWindow::Wait(LONG ms, LONG key, BOOL wait)
{
    if (!m_pManager) return nullptr;
    auto* effect = new CEvWaitEffect(key, this);
    effect->Init(ms);
    return Begin(effect, wait);
}

CEvEffect* CEvWindow::Brighten(LONG ms, LONG key, BOOL wait)
{
    if (!m_pManager) return nullptr;
    auto* effect = new CEvContrastEffect(key, this);
    effect->Init(ms, kDimmed, 255);
    return Begin(effect, wait);
}

CEvEffect* CEvWindow::Darken(LONG ms, LONG key, BOOL wait)
{
    if (!m_pManager) return nullptr;
    auto* effect = new CEvContrastEffect(key, this);
    effect->Init(ms, 255, kDimmed);
    return Begin(effect, wait);
}

// ---- sink ---------------------------------------------------------------------------

HRESULT CEvWindow::OnEffectStart(IEvEffect* effect)
{
    const CEvEffect* e = AsEvEffect(effect);
    if (!e) return E_FAIL;
    const LONG key = e->GetKey();
    // Only the two plain fade keys show a hidden window; a fade under another key, such as a text
    // fade, leaves that to the derived window.
    if ((key == EV_KEY_FADE_IN || key == EV_KEY_FADE_OUT) && !IsShown()) ShowWindow(SHOW_ACTIVATE);
    return S_OK;
}

HRESULT CEvWindow::OnEffectStep(IEvEffect* effect)
{
    CEvEffect* e = AsEvEffect(effect);
    if (!e) return E_FAIL;
    switch (e->GetKey()) {
    case EV_KEY_FADE_IN:
    case EV_KEY_FADE_OUT:
        if (const auto* fade = dynamic_cast<CEvFadeEffect*>(e)) SetAlpha(fade->GetValue());
        break;
    case EV_KEY_SLIDE:
        if (const auto* slide = dynamic_cast<CEvSlideEffect*>(e))
            MoveTo(slide->GetPosition().x, slide->GetPosition().y);
        break;
    case EV_KEY_FLASH:
        if (const auto* flash = dynamic_cast<CEvFlashEffect*>(e)) SetAlpha(flash->GetState() ? 255 : 0);
        break;
    case EV_KEY_SHAKE:
        if (const auto* shake = dynamic_cast<CEvShakeEffect*>(e))
            MoveTo(shake->GetPosition().x, shake->GetPosition().y);
        break;
    case EV_KEY_BRIGHTEN:
    case EV_KEY_DARKEN:
        if (const auto* contrast = dynamic_cast<CEvContrastEffect*>(e)) {
            // A brightness never moves against the effect's direction.
            const int v = contrast->GetValue();
            const int g = GetBrightness();
            // Darken on a window already at 192 yields values from 255 down, none of them below
            // 192, so nothing jumps back to bright first.
            if (contrast->IsRising() ? v > g : v < g) SetBrightness(v);
        }
        break;
    default: break;
    }
    return S_OK;
}

HRESULT CEvWindow::OnEffectEnd(IEvEffect* effect)
{
    const CEvEffect* e = AsEvEffect(effect);
    if (!e) return E_FAIL;
    const LONG key = e->GetKey();
    // A fade that ended at 0 hides the window and clears it, so its pictures and text must be set
    // again before the next fade in.
    if ((key == EV_KEY_FADE_IN || key == EV_KEY_FADE_OUT) && GetAlpha() == 0) {
        ShowWindow(SHOW_HIDE);
        Clear();
    }
    return S_OK;
}
