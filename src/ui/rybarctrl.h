// The slider control: a horizontal track with a fill up to a knob that hangs
// below it, the minimum, maximum and value as numbers above, all drawn in the
// client list. The value follows clicks on the track, a dragged knob and the
// wheel, stays within [minimum, maximum], and every change tells the parent
// at once through OnHScroll with the control's id.
#pragma once

#include "ui/rybasewindow.h"

class CRyBarCtrl : public CRyBaseWindow {
    DECLARE_DYNAMIC(CRyBarCtrl)
public:
    ~CRyBarCtrl() override;
    using CRyBaseWindow::Create;
    BOOL Create(const RECT& rect, int id, CDxWindow* parent);
    // Each marks the parts for rebuilding at the next timer tick; the value
    // is not clamped here.
    void SetRange(int minimum, int maximum);
    void SetValue(int value);
    void SetFillColour(D3DCOLOR colour);

    int GetMinimum() const { return m_nMinimum; }
    int GetMaximum() const { return m_nMaximum; }
    int GetValue() const { return m_nValue; }
    D3DCOLOR GetFillColour() const { return m_dwFillColour; }
    BOOL IsDragging() const { return m_bDragging; }
    BOOL NeedsRebuild() const { return m_bRebuild; }
    CDrawPrimitive* GetKnob() const { return m_pKnob; }
    CDrawPrimitive* GetFill() const { return m_pFill; }
    CDrawPrimitive* GetTrack() const { return m_pTrack; }
    CDrawPrimitive* GetMinimumNumber() const { return m_pMinimumNumber; }
    CDrawPrimitive* GetMaximumNumber() const { return m_pMaximumNumber; }
    CDrawPrimitive* GetValueNumber() const { return m_pValueNumber; }

    // The track in client coordinates.
    RECT GetTrackRect() const;
    // The value under a client x coordinate.
    int PointToValue(POINT point) const;
    void RebuildParts();

    void OnTimer(DWORD ms) override;
    void OnActivateApp(int active) override;
    int OnLButtonDown(UINT flags, POINT point) override;
    int OnLButtonUp(UINT flags, POINT point) override;
    int OnMouseMove(UINT flags, POINT point) override;
    int OnMouseWheel(UINT flags, int delta, POINT point) override;
    void OnCreate() override;
    void OnSize(int moved, int resized) override;
    void BuildFrame() override;
    void ReleaseDrawLinks() override;

private:
    // Takes a value from the mouse or the wheel; a change tells the parent.
    void ChangeValue(int value);
    void EndDrag();
    void ClearParts();

    int m_nMinimum = 0;
    int m_nMaximum = 1;
    int m_nValue = 0;
    D3DCOLOR m_dwFillColour = 0xFFFFA040;
    BOOL m_bDragging = FALSE;
    BOOL m_bRebuild = TRUE;
    CDrawPrimitive* m_pKnob = nullptr;
    CDrawPrimitive* m_pFill = nullptr;
    CDrawPrimitive* m_pTrack = nullptr;
    CDrawPrimitive* m_pMinimumNumber = nullptr;
    CDrawPrimitive* m_pMaximumNumber = nullptr;
    CDrawPrimitive* m_pValueNumber = nullptr;
};
