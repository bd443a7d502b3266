// Scroll bars and the spin control. A bar is a child window with two arrows,
// a track and a thumb drawn in its client list; it holds a range, a page and
// a position, repeats arrow and page steps while the left button is held,
// drags its thumb in line steps, takes the wheel and tells its parent at
// once through OnVScroll / OnHScroll with its window id (13000 vertical,
// 13001 horizontal by convention). The spin control steps a value between 0
// and a maximum with two arrows.
#pragma once

#include <memory>

#include "draw2d/sprite.h"
#include "ui/rybasewindow.h"

// A part of a bar: state bit 31 disabled, the low bits 1 while pressed.
class CScrollDecoration : public CSprite {
public:
    enum : DWORD { DISABLED = 0x80000000u, PRESSED_MASK = 0x7FFFFFFFu };
    void SetDisabled(BOOL on);
    void SetPressed(BOOL on);
    BOOL IsDisabled() const { return (m_dwState & DISABLED) != 0; }
    BOOL IsPressed() const { return (m_dwState & PRESSED_MASK) == 1; }
    DWORD GetState() const { return m_dwState; }

protected:
    DWORD m_dwState = 0;
};

// An arrow: g normal, g + 1 pressed, g + 2 disabled.
class CScrollSpin : public CScrollDecoration {
public:
    int Draw(C3DDevice* device, const RECT& listScreen, const RECT& visibleLocal) override;
    void Update(C3DDevice* device, BOOL force) override;
    virtual D3DCOLOR GetDisabledColour() const { return m_colours[0]; }
};

// The spin control's arrow: the disabled image is dimmed to 3/5.
class CCtrlSpin : public CScrollSpin {
public:
    D3DCOLOR GetDisabledColour() const override;
};

// A thumb: g start cap, g + 1 body, g + 2 end cap, g + 3 and g + 4 the caps
// while it touches the start or the end.
class CScrollDrag : public CScrollDecoration {
public:
    int Draw(C3DDevice* device, const RECT& listScreen, const RECT& visibleLocal) override;
    void Update(C3DDevice* device, BOOL force) override;
    void SetEnds(BOOL atStart, BOOL atEnd);
    BOOL IsAtStart() const { return m_bAtStart; }
    BOOL IsAtEnd() const { return m_bAtEnd; }

protected:
    virtual BOOL IsVertical() const = 0;

    BOOL m_bAtStart = TRUE;
    BOOL m_bAtEnd = TRUE;
};

class CScrollVDrag : public CScrollDrag {
protected:
    BOOL IsVertical() const override { return TRUE; }
};

class CScrollHDrag : public CScrollDrag {
protected:
    BOOL IsVertical() const override { return FALSE; }
};

struct SScrollInfo {
    int range;
    int page;
    int position;
    int step;
};

// The held button of a bar or spin control.
struct SScrollTracking {
    int part;  // 0 minus arrow, 1 plus arrow, 2 thumb, 3 track before, 4 track after
    CScrollDecoration* pressed;
    int held;
    DWORD ticks;
    POINT point;
};

class CRyScroll : public CRyBaseWindow {
    DECLARE_DYNAMIC(CRyScroll)
public:
    enum { PART_MINUS = 0, PART_PLUS = 1, PART_THUMB = 2, PART_BEFORE = 3, PART_AFTER = 4, PART_NONE = 5 };

    ~CRyScroll() override;
    using CRyBaseWindow::Create;
    BOOL Create(const RECT& rect, int id, const SScrollInfo* info, CDxWindow* parent);
    void SetRange(int range, int page);
    void SetScrollPos(int position);
    void SetScrollInfo(const SScrollInfo* info);
    int ScrollBy(int delta);

    int GetRange() const { return m_nRange; }
    int GetPage() const { return m_nPage; }
    int GetPos() const { return m_nPos; }
    int GetStep() const { return m_nStep; }
    void SetRepeatDividers(DWORD arrow, DWORD page)
    {
        m_dwArrowDivider = arrow ? arrow : 1;
        m_dwPageDivider = page ? page : 1;
    }
    CScrollSpin* GetArrow(int part) const { return part == PART_MINUS ? m_pMinus : m_pPlus; }
    CScrollDrag* GetThumb() const { return m_pThumb; }
    CSprite* GetTrack() const { return m_pTrack; }
    const SScrollTracking* GetTracking() const { return m_pTracking.get(); }

    void OnDestroy() override;
    void OnTimer(DWORD ms) override;
    void OnActivate(int active) override;
    void OnActivateApp(int active) override;
    int OnLButtonDown(UINT flags, POINT point) override;
    int OnLButtonUp(UINT flags, POINT point) override;
    int OnMouseMove(UINT flags, POINT point) override;
    int OnMouseWheel(UINT flags, int delta, POINT point) override;
    void OnCreate() override;
    void OnSize(int moved, int resized) override;
    void BuildFrame() override {}
    void ReleaseDrawLinks() override;

    virtual void Refresh();
    virtual void NotifyParent() {}
    virtual void OnThumbDrag(POINT point);
    virtual int HitTestTrack(POINT point);

protected:
    virtual BOOL IsVertical() const { return TRUE; }
    // Places the four parts.
    void Layout();
    // Content units of a pixel along the bar.
    int UnitsOf(int pixels) const;
    void EndTracking();
    // The coordinate along the bar and the bar's length.
    LONG Along(POINT p) const { return IsVertical() ? p.y : p.x; }
    LONG Length() const;

    int m_nRange = 0;
    int m_nPage = 0;
    int m_nPos = 0;
    int m_nStep = 0;
    CScrollSpin* m_pMinus = nullptr;
    CScrollSpin* m_pPlus = nullptr;
    CScrollDrag* m_pThumb = nullptr;
    CSprite* m_pTrack = nullptr;
    std::unique_ptr<SScrollTracking> m_pTracking;
    DWORD m_dwArrowDivider = 1;
    DWORD m_dwPageDivider = 1;
};

class CRyScrollV : public CRyScroll {
    DECLARE_DYNAMIC(CRyScrollV)
public:
    void NotifyParent() override;
};

class CRyScrollH : public CRyScroll {
    DECLARE_DYNAMIC(CRyScrollH)
public:
    void NotifyParent() override;

protected:
    BOOL IsVertical() const override { return FALSE; }
};

class CRySpin : public CRyBaseWindow {
    DECLARE_DYNAMIC(CRySpin)
public:
    struct SInfo {
        int maximum;
        int value;
    };

    ~CRySpin() override;
    using CRyBaseWindow::Create;
    BOOL Create(const RECT& rect, int id, const SInfo* info, CDxWindow* parent);
    void SetMax(int maximum);
    void SetValue(int value);
    void SetInfo(const SInfo* info);
    int StepBy(int delta);
    int GetMax() const { return m_nMax; }
    int GetValue() const { return m_nValue; }
    CCtrlSpin* GetUpArrow() const { return m_pUp; }
    CCtrlSpin* GetDownArrow() const { return m_pDown; }
    const SScrollTracking* GetPress() const { return m_pPress.get(); }

    void OnDestroy() override;
    void OnTimer(DWORD ms) override;
    void OnActivate(int active) override;
    void OnEnable(int enabled) override;
    void OnActivateApp(int active) override;
    int OnLButtonDown(UINT flags, POINT point) override;
    int OnLButtonUp(UINT flags, POINT point) override;
    int OnMouseMove(UINT flags, POINT point) override;
    void OnCreate() override;
    void OnSize(int moved, int resized) override;
    void BuildFrame() override {}
    void ReleaseDrawLinks() override;

    virtual void NotifyParent();
    void Refresh();

private:
    void Layout();
    void EndPress();
    // Marks an arrow disabled or not; disabling ends a press held on it.
    void SetArrowDisabled(CCtrlSpin* arrow, BOOL disabled);

    int m_nMax = 0;
    int m_nValue = 0;
    CCtrlSpin* m_pUp = nullptr;
    CCtrlSpin* m_pDown = nullptr;
    std::unique_ptr<SScrollTracking> m_pPress;
    DWORD m_dwDivider = 4;
};
