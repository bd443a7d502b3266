// The gauge bars the draw-list factories make, and the window brush: each a
// flat tile set up from its parameter record. They keep the rectangle rules
// of their setters; they draw nothing until the window system gives them
// their look.
#pragma once

#include "draw2d/drawprimitive.h"

struct SRyBarParam {
    LONG x = 0, y = 0, width = 2, height = 6;
    DWORD maximum = 1, value = 0;
    D3DCOLOR barColour = 0xFFFFFFFF, frameColour = 0xFFFFFFFF;
};
struct SRySailorBarParam {
    LONG x = 0, y = 0, width = 0, height = 6;
    DWORD maximum = 1, valueA = 0, valueB = 0, valueC = 0;
};
struct SRyActBarParam {
    LONG x = 0, y = 0, width = 0, height = 6;
    DWORD maximum = 1, current = 0, cost = 0, gain = 0, frame = 0;
};
struct SRyCargoBarParam {
    LONG x = 0, y = 0, width = 0, height = 6;
    DWORD capacity = 1, loadA = 0, loadB = 0;
};
struct SRyLassitudeBarParam {
    LONG x = 0, y = 0, width = 0;
    DWORD maximum = 0, value = 0;
};
struct SRyRateBarParam {
    LONG x = 0, y = 0, width = 0, height = 6;
    DWORD maximum = 1, valueA = 0, valueB = 0;
    D3DCOLOR colourA = 0xFFFF8080, colourB = 0xFF80AAFF;
};

// A gauge keeps its record; until its look is built it draws nothing.
template <class Param>
class CRyGauge : public CFlatTile {
public:
    int Draw(C3DDevice*, const RECT&, const RECT&) override { return 0; }
    void Update(C3DDevice*, BOOL) override { SetDirty(FALSE); }
    const Param& GetParam() const { return m_param; }

protected:
    void Take(const Param& param, LONG width, LONG height)
    {
        m_param = param;
        CDrawPrimitive::SetRect(RECT{param.x, param.y, param.x + width, param.y + height});
    }
    Param m_param;
};

class CRyBar : public CRyGauge<SRyBarParam> {
public:
    void SetBarParam(const SRyBarParam& param);
    DWORD GetEffectiveMaximum() const { return m_dwMaximum; }
    DWORD GetEffectiveValue() const { return m_dwValue; }

private:
    DWORD m_dwMaximum = 0, m_dwValue = 0;
};

class CRySailorBar : public CRyGauge<SRySailorBarParam> {
public:
    void SetBarParam(const SRySailorBarParam& param) { Take(param, param.width, param.height); }
};

class CRySailorBarEx : public CRySailorBar {};

class CRyActBar : public CRyGauge<SRyActBarParam> {
public:
    void SetBarParam(const SRyActBarParam& param) { Take(param, param.width, param.height); }
};

class CRyCargoBar : public CRyGauge<SRyCargoBarParam> {
public:
    void SetBarParam(const SRyCargoBarParam& param) { Take(param, param.width, param.height); }
};

class CRyLassitudeBar : public CRyGauge<SRyLassitudeBarParam> {
public:
    void SetBarParam(const SRyLassitudeBarParam& param);
};

class CRyRateBar : public CRyGauge<SRyRateBarParam> {
public:
    void SetBarParam(const SRyRateBarParam& param) { Take(param, param.width, param.height); }
};

// A window's frame and background in one of the brush styles; it follows
// its list's size and stays fixed on screen while the list scrolls.
class CWindowBrush : public CFlatTile {
public:
    CWindowBrush()
    {
        SetFollowSize(TRUE);
        SetFollowOrigin(TRUE);
    }
    int Draw(C3DDevice*, const RECT&, const RECT&) override { return 0; }
    void Update(C3DDevice*, BOOL) override { SetDirty(FALSE); }
    void Setup(int style, const RECT& rect, D3DCOLOR colour)
    {
        m_nStyle = style;
        CFlatTile::SetRectColour(rect, colour);
    }
    int GetStyle() const { return m_nStyle; }

private:
    int m_nStyle = 0;
};
