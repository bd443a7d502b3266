// Graphics of the graphic sets drawn in ways a plain sprite cannot: with a
// one-pixel outline (CFrameSprite), with a second graphic blended over it
// (CAlphaSprite), numbers in digit graphics (CNumPoly8, CNumPoly6), money
// amounts with thousands separators (CGold8Poly, CGold6Poly) and shortened
// prices (CPrice). All draw triangle lists of 28-byte vertices.
#pragma once

#include <string>

#include "draw2d/sprite.h"

// Steps the quad-list primitives share. BeginQuadList answers where to write
// quads (six list vertices each), or null when nothing is to be written now
// (clean with a buffer, an empty rectangle, no buffer); the buffer is made
// again when it holds fewer than capacityQuads. EndQuadList unlocks and
// clears the dirty flag.
SSpriteVertex* BeginQuadList(CFlatTile& tile, C3DDevice* device, BOOL force, UINT quads, UINT capacityQuads);
void EndQuadList(CFlatTile& tile);
// Draws the first quads of the buffer with the texture; alpha reference 80
// while drawing when alpha80 is set. False when not drawable.
int DrawQuadList(CFlatTile& tile, C3DDevice* device, const RECT& clip, IDirect3DBaseTexture9* texture, UINT quads,
                 BOOL alpha80);

class CFrameSprite : public CSprite {
public:
    int Draw(C3DDevice* device, const RECT& listScreen, const RECT& visibleLocal) override;
    void Update(C3DDevice* device, BOOL force) override;
    void SetGraphic(DWORD id, int x, int y, D3DCOLOR colour, D3DCOLOR outline);
    void SetGraphic(DWORD id, int x, int y, const D3DCOLOR colours[4], D3DCOLOR outline);
    D3DCOLOR GetOutlineColour() const { return m_outline; }

private:
    D3DCOLOR m_outline = 0;
    UINT m_nQuads = 0;
};

class CAlphaSprite : public CFlatTile {
public:
    int Draw(C3DDevice* device, const RECT& listScreen, const RECT& visibleLocal) override;
    void Update(C3DDevice* device, BOOL force) override;
    void SetGraphics(DWORD overlay, DWORD base, int x, int y, D3DCOLOR colour);
    void SetGraphics(DWORD overlay, DWORD base, int x, int y, const D3DCOLOR colours[4]);
    void SetGraphics(DWORD overlay, DWORD base, POINT at, D3DCOLOR colour)
    {
        SetGraphics(overlay, base, at.x, at.y, colour);
    }
    void SetPercent(int percent);
    void AddPercent(int delta);
    int GetPercent() const { return m_nPercent; }

private:
    int m_nPercent = 0;
    DWORD m_dwOverlay = 0xFFFFFFFF;
    DWORD m_dwBase = 0xFFFFFFFF;
    UINT m_nQuads = 0;
};

int GetDigitCount(DWORD value);
RECT GetNumberExtent(DWORD value, int digitWidth, int digitHeight);
RECT GetNumberExtent8(DWORD value);
RECT GetNumberExtent6(DWORD value);
int GetDigitsWidth8(int digits);
int GetDigitsWidth6(int digits);

class CNumPoly : public CFlatTile {
public:
    CNumPoly(int digitWidth, int digitHeight, DWORD digitZero)
        : m_nDigitWidth(digitWidth), m_nDigitHeight(digitHeight), m_dwDigitZero(digitZero)
    {}
    int Draw(C3DDevice* device, const RECT& listScreen, const RECT& visibleLocal) override;
    void Update(C3DDevice* device, BOOL force) override;
    void SetNumber(DWORD value, int x, int y, D3DCOLOR colour);
    void SetNumberRightAligned(DWORD value, int right, int bottom, D3DCOLOR colour);
    DWORD GetValue() const { return m_dwValue; }

private:
    DWORD m_dwValue = 0;
    int m_nDigits = 0;
    int m_nDigitWidth, m_nDigitHeight;
    DWORD m_dwDigitZero;
    UINT m_nQuads = 0;
};

class CNumPoly8 : public CNumPoly {
public:
    CNumPoly8() : CNumPoly(8, 16, 318) {}
};

class CNumPoly6 : public CNumPoly {
public:
    CNumPoly6() : CNumPoly(6, 12, 526) {}
};

// "1,234,567", "-1,000".
std::string FormatGold(int value);
// Up to 99,999 as it is; then "S" and thousands, "G" and millions, "GGG".
std::string FormatPrice(DWORD value);

// The glyphs of one kind of money text.
struct SMoneyGlyphs {
    DWORD digitZero;
    int digitWidth;
    DWORD comma;
    DWORD minus;
    int minusWidth;
    DWORD silver, gold;  // 0: none
    DWORD texture;
    int height;
    // The graphic and width of a character; false when it has no glyph.
    bool Find(char c, DWORD& graphic, int& width) const;
    int Measure(const std::string& text) const;
};

// A text of money glyphs, with an optional shadow or outline.
class CMoneyText : public CFlatTile {
public:
    enum : DWORD { EFFECT_NONE = 0, EFFECT_SHADOW = 1, EFFECT_OUTLINE = 2 };
    explicit CMoneyText(const SMoneyGlyphs& glyphs) : m_glyphs(glyphs) {}
    int Draw(C3DDevice* device, const RECT& listScreen, const RECT& visibleLocal) override;
    void Update(C3DDevice* device, BOOL force) override;
    const std::string& GetText() const { return m_text; }
    UINT GetQuadCount() const { return m_nQuadCount; }
    D3DCOLOR GetEffectColour() const { return m_effectColour; }

protected:
    void SetText(const std::string& text, int x, int y, BOOL rightAligned, D3DCOLOR colour);

    const SMoneyGlyphs& m_glyphs;
    std::string m_text;
    UINT m_nQuadCount = 0;
    DWORD m_dwEffect = EFFECT_NONE;
    D3DCOLOR m_effectColour = 0;
    UINT m_nQuads = 0;
};

class CGoldPoly : public CMoneyText {
public:
    using CMoneyText::CMoneyText;
    void SetValue(int value, int x, int y, D3DCOLOR colour);
    void SetValueRightAligned(int value, int right, int bottom, D3DCOLOR colour);
    void SetValueThousands(int value, int x, int y, D3DCOLOR colour);
    void SetValueThousandsRightAligned(int value, int right, int bottom, D3DCOLOR colour);
    void SetValueWithEffect(int value, int x, int y, D3DCOLOR colour, DWORD effect, D3DCOLOR effectColour);
    void SetValueRightAlignedWithEffect(int value, int right, int bottom, D3DCOLOR colour, DWORD effect,
                                        D3DCOLOR effectColour);
    int GetValue() const { return m_nValue; }

private:
    int m_nValue = 0;
};

extern const SMoneyGlyphs kGold8Glyphs, kGold6Glyphs, kPriceGlyphs;

class CGold8Poly : public CGoldPoly {
public:
    CGold8Poly() : CGoldPoly(kGold8Glyphs) {}
};

class CGold6Poly : public CGoldPoly {
public:
    CGold6Poly() : CGoldPoly(kGold6Glyphs) {}
};

class CPrice : public CMoneyText {
public:
    CPrice() : CMoneyText(kPriceGlyphs) {}
    void SetPrice(DWORD value, int x, int y, D3DCOLOR colour);
    void SetPriceRightAligned(DWORD value, int right, int bottom, D3DCOLOR colour);
    DWORD GetValue() const { return m_dwValue; }

private:
    DWORD m_dwValue = 0;
};
