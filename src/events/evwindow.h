// The base of the event windows: a game window whose whole content is faded
// and dimmed through one window colour (alpha = fade level, grey = brightness)
// and which owns two lists of primitives of its client draw list, the frame
// parts built once and the content the script puts up. Its effect operations
// (fade, slide, flash, shake, wait, brighten, darken) make an effect with this
// window as its sink and hand it to the event manager, which advances it every
// frame; the sink applies the effect's values to the window.
//
// Beside it the event windows' button (a three-slice face with 16-pixel caps),
// and the colour tile whose corner alphas follow the window's fade in
// proportion.
#pragma once

#include <vector>

#include "draw2d/buttonfaces.h"
#include "events/eveffect.h"
#include "ui/rybasewindow.h"
#include "ui/rybutton.h"
#include "win32/oleauto.h"

// What the event windows need of the event manager: the effect list, the
// parallel-block lock and resuming the script.
class IEvEffectManager : public IEvUnknown {
public:
    // Takes over the caller's reference; 1 when no parallel block is open
    // (the command then makes the script wait), else 0.
    virtual HRESULT AddEffect(IEvEffect* effect) = 0;
    virtual HRESULT Lock() = 0;
    // E_FAIL (the count kept at 0) without an open block; else 1 when the
    // last block closed, 0 otherwise.
    virtual HRESULT Unlock() = 0;
    virtual HRESULT IsUnlocked() = 0;
    virtual HRESULT Resume(const VARIANT* value) = 0;
    virtual HRESULT SetResumeOnIdle(BOOL on) = 0;
    // With the flag set: the script resumed with an empty value, the flag
    // cleared, 0; otherwise E_FAIL.
    virtual HRESULT ResumeIfRequested() = 0;

protected:
    ~IEvEffectManager() = default;
};

// How the event manager attaches itself to a window.
class IEvSource : public IEvUnknown {
public:
    // E_FAIL for none.
    virtual HRESULT Attach(IEvEffectManager* manager) = 0;
    virtual HRESULT Detach() = 0;

protected:
    ~IEvSource() = default;
};

// The effect keys the windows react to.
enum : LONG {
    EV_KEY_FADE_IN = 0,
    EV_KEY_FADE_OUT = 1,
    EV_KEY_SLIDE = 2,
    EV_KEY_FLASH = 3,
    EV_KEY_SHAKE = 4,
    EV_KEY_WAIT = 5,
    EV_KEY_BRIGHTEN = 6,
    EV_KEY_DARKEN = 7,
    EV_KEY_NAME_IN = 10,
    EV_KEY_NAME_OUT = 11,
    EV_KEY_TEXT_IN = 12,
    EV_KEY_TEXT_OUT = 13,
    EV_KEY_SLIDE_IN = 14,
    EV_KEY_SLIDE_OUT = 15,
    EV_KEY_MARKER = 16,
    EV_KEY_FRAME = 17,
};

// A colour tile that remembers its corner alphas when its colours are set,
// so that a window fade scales them instead of replacing them.
class CEvFlatTile : public CFlatTile {
public:
    void SetColours(const D3DCOLOR* colours) override;
    void SetColour(D3DCOLOR colour) override;
    void SetAlpha(BYTE alpha) override;

private:
    BYTE m_alphas[4] = {255, 255, 255, 255};
};

// The event button's face: a 16-pixel left cap, the middle and a 16-pixel
// right cap of the look's graphics, white, grey while disabled.
class CEvButtonBrush : public CRyButtonBrush {
protected:
    float GetCapWidth() const override { return 16.0f; }
};

class CEvButton : public CRyButton {
    DECLARE_DYNAMIC(CEvButton)
public:
    using CRyButton::Create;
    // The face and the caption.
    virtual void SetAlpha(BYTE alpha);
    // Keys are not the event buttons' business.
    int OnKeyDown(UINT, UINT, UINT) override { return 1; }
    void BuildFace() override;
    // At the top, centred (or 8 from the side the style names).
    void PlaceCaption() override;
};

class CEvWindow : public CRyBaseWindow, public IEvSource, public IEvEffectSink {
    DECLARE_DYNAMIC(CEvWindow)
public:
    static constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
    static constexpr int kDimmed = 192;

    CEvWindow() = default;
    ~CEvWindow() override;
    CEvWindow(const CEvWindow&) = delete;
    CEvWindow& operator=(const CEvWindow&) = delete;

    LONG AddRef() override { return 0; }
    LONG Release() override { return 0; }
    HRESULT Attach(IEvEffectManager* manager) override;
    HRESULT Detach() override;
    HRESULT OnEffectStart(IEvEffect* effect) override;
    HRESULT OnEffectStep(IEvEffect* effect) override;
    HRESULT OnEffectEnd(IEvEffect* effect) override;

    // The window colour back to white, the manager forgotten, every frame
    // primitive released, then Clear.
    void OnDestroy() override;
    // Event windows have no window frame.
    void BuildFrame() override {}
    virtual void Reset();
    // Every content primitive removed and released.
    virtual void Clear();

    // The effect operations; each answers the effect (not the caller's) or
    // null while no manager is attached.
    virtual CEvEffect* FadeIn(LONG ms, LONG key, BOOL wait);
    virtual CEvEffect* FadeOut(LONG ms, LONG key, BOOL wait);
    virtual CEvEffect* Slide(LONG x, LONG y, LONG ms, LONG key, BOOL wait);
    virtual CEvEffect* Flash(LONG ms, LONG interval, LONG key, BOOL wait);
    virtual CEvEffect* Shake(LONG ms, LONG key, BOOL wait);
    virtual CEvEffect* Wait(LONG ms, LONG key, BOOL wait);
    virtual CEvEffect* Brighten(LONG ms, LONG key, BOOL wait);
    virtual CEvEffect* Darken(LONG ms, LONG key, BOOL wait);

    void SetAlpha(int alpha);
    void SetBrightness(int level);
    int GetAlpha() const { return static_cast<int>(m_colour >> 24); }
    int GetBrightness() const { return static_cast<int>(m_colour & 0xFF); }
    D3DCOLOR GetWindowColour() const { return m_colour; }
    void ClipToParent() { UpdateDrawClip(); }
    // Event buttons of the rows as shown children, kept in the button list.
    void CreateButtons(const SButtonRow* rows, int count);

    // Linked into the window tree and shown with its ancestors.
    BOOL IsShown() const { return HasParentOrChild() && (m_dwState & STATE_VISIBLE); }
    // Shown and not disabled.
    BOOL IsShownAndEnabled() const { return IsShown() && !(m_dwState & STATE_DISABLED); }
    IEvEffectManager* GetEffectManager() const { return m_pManager; }
    const std::vector<CDrawPrimitive*>& GetContent() const { return m_content; }
    const std::vector<CDrawPrimitive*>& GetFramePrimitives() const { return m_frame; }
    const std::vector<CEvButton*>& GetButtons() const { return m_buttons; }
    // The top-left corner in the parent's client area.
    POINT GetPosition() const { return POINT{m_rcWindow.left, m_rcWindow.top}; }
    // Moves the window keeping its size.
    void MoveTo(LONG x, LONG y);

protected:
    CRyDrawLink* Client() const { return GetDrawLink(LIST_CLIENT); }
    // Primitives already in the client list join one of the window's lists.
    CDrawPrimitive* AddContent(CDrawPrimitive* primitive);
    CDrawPrimitive* AddFramePrimitive(CDrawPrimitive* primitive);
    // Out of the content list and the draw list, released.
    void RemoveContent(CDrawPrimitive* primitive);
    // Hands the new effect to the manager and sets the resume flag.
    CEvEffect* Begin(CEvEffect* effect, BOOL wait);
    // Effects fade the window's shown event children too.
    void FadeChildren(LONG ms, BOOL in);

private:
    void ReleaseList(std::vector<CDrawPrimitive*>& list);

    D3DCOLOR m_colour = kWhite;
    IEvEffectManager* m_pManager = nullptr;  // not owned
    std::vector<CDrawPrimitive*> m_frame;
    std::vector<CDrawPrimitive*> m_content;
    std::vector<CEvButton*> m_buttons;  // owned by the window base
};

// The effect an IEvEffect is (the windows make only CEvEffect kinds).
inline CEvEffect* AsEvEffect(IEvEffect* effect) { return dynamic_cast<CEvEffect*>(effect); }
