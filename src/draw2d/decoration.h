// Window decorations built from graphics of the common set: three-part
// bars (a cap, a stretched middle, a cap), the title band with its colour
// gradient, the nine-part sentence panel and the row of quantity icons.
#pragma once

#include "draw2d/sprite.h"

// A bar of three parts across its length: the caps keep their size, the
// middle stretches. Drawn as a strip of twelve vertices.
class CThreePartBar : public CFlatTile {
public:
    CThreePartBar(DWORD first, DWORD middle, DWORD last, int cap, BOOL vertical)
        : m_graphics{first, middle, last}, m_nCap(cap), m_bVertical(vertical)
    {}
    int Draw(C3DDevice* device, const RECT& listScreen, const RECT& visibleLocal) override;
    void Update(C3DDevice* device, BOOL force) override;
    // The cap size for a bar of this length.
    virtual int GetCapSize(int /*length*/) const { return m_nCap; }

private:
    DWORD m_graphics[3];
    int m_nCap;
    BOOL m_bVertical;
    BOOL m_bHasQuads = FALSE;
};

class CWindowVerticalLine : public CThreePartBar {
public:
    CWindowVerticalLine() : CThreePartBar(81, 82, 83, 4, TRUE) {}
};

class CWindowHorizntalLine : public CThreePartBar {
public:
    CWindowHorizntalLine() : CThreePartBar(84, 85, 86, 2, FALSE) {}
};

class CWindowBlueLine : public CThreePartBar {
public:
    CWindowBlueLine() : CThreePartBar(87, 88, 89, 4, FALSE) {}
};

// Caps of 16, or half the width each when narrower than 32.
class CIndexBack : public CThreePartBar {
public:
    CIndexBack() : CThreePartBar(448, 449, 450, 16, FALSE) {}
    int GetCapSize(int length) const override { return length < 32 ? length / 2 : 16; }
};

// One quad, white on the left fading to 0xA8D4E0 on the right, its graphic
// repeated every 32 pixels.
class CTitleBackLine : public CFlatTile {
public:
    int Draw(C3DDevice* device, const RECT& listScreen, const RECT& visibleLocal) override;
    void Update(C3DDevice* device, BOOL force) override;

private:
    BOOL m_bHasQuad = FALSE;
};

// Nine parts with a 32-pixel border.
class CEventSentenceBack : public CFlatTile {
public:
    int Draw(C3DDevice* device, const RECT& listScreen, const RECT& visibleLocal) override;
    void Update(C3DDevice* device, BOOL force) override;

private:
    UINT m_nQuads = 0;
};

// A row of up to five icons: tens, a five, or up to four ones.
class CBarQuantity : public CFlatTile {
public:
    int Draw(C3DDevice* device, const RECT& listScreen, const RECT& visibleLocal) override;
    void Update(C3DDevice* device, BOOL force) override;
    BOOL HitTest(POINT local) override;

    void SetQuantity(int x, int y, DWORD baseGraphic, DWORD value, D3DCOLOR colour);
    void SetQuantity(POINT at, DWORD baseGraphic, DWORD value, D3DCOLOR colour)
    {
        SetQuantity(at.x, at.y, baseGraphic, value, colour);
    }
    int GetIconCount() const { return m_nIcons; }
    int GetIconKind(int i) const { return m_kinds[i]; }
    int GetTotalWidth() const { return m_nTotalWidth; }

private:
    void Layout();

    DWORD m_dwValue = 0;
    int m_kinds[5] = {};
    int m_nIcons = 0;
    int m_nTotalWidth = 0;
    int m_nHeight = 20;
    DWORD m_dwBase = 0xFFFFFFFF;
    UINT m_nQuads = 0;
};
