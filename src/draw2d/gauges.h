// The gauge bars the draw-list factories make: each a flat tile set up from
// its parameter record that shows values against a maximum as coloured
// segments of the fill sprite inside a three-piece frame. A bar rebuilds its
// vertices only when its record changes or the device is reset.
#pragma once

#include "draw2d/sprite.h"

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

// The common build and draw of every bar. Patches are six list vertices over
// a sprite's whole texture rectangle; all bar sprites share the texture of
// the fill sprite.
class CGaugeTile : public CFlatTile {
public:
    static constexpr DWORD kFrameLeft = 90, kFill = 93, kTiredFrameLeft = 94, kTiredFill = 97;

    int Draw(C3DDevice* device, const RECT& listScreen, const RECT& visibleLocal) override;
    void Update(C3DDevice* device, BOOL force) override;
    // Bytes of one build.
    virtual UINT GetBuildBytes() const = 0;
    // Patches drawn with the bar's blend pair, then with additive blending.
    UINT GetNormalCount() const { return m_nNormal; }
    UINT GetAdditiveCount() const { return m_nAdditive; }

    // W x v / m for a segment of a bar of inner width W, taken in 64 bits
    // (v never exceeds m).
    static LONG SegmentLength(LONG width, unsigned long long value, unsigned long long maximum);

protected:
    // Writes the patches for the bar rectangle in screen coordinates and
    // sets the counts.
    virtual void WritePatches(SSpriteVertex*& out, const RECT& screen) = 0;
    // True for bars that draw nothing while their count is 0.
    virtual BOOL IsCounted() const { return TRUE; }

    static void Patch(SSpriteVertex*& out, DWORD graphic, LONG l, LONG t, LONG r, LONG b, D3DCOLOR colour);
    // The three frame pieces starting at graphic first.
    static void FramePatches(SSpriteVertex*& out, DWORD first, const RECT& bar, D3DCOLOR colour);
    static RECT Inner(const RECT& bar) { return RECT{bar.left + 1, bar.top + 1, bar.right - 1, bar.bottom - 1}; }

    UINT m_nNormal = 0;
    UINT m_nAdditive = 0;
};

// A gauge keeps its record whole.
template <class Param>
class CRyGauge : public CGaugeTile {
public:
    const Param& GetParam() const { return m_param; }

protected:
    void Take(const Param& param, LONG width, LONG height)
    {
        m_param = param;
        CDrawPrimitive::SetRect(RECT{param.x, param.y, param.x + width, param.y + height});
        SetDirty(TRUE);
    }
    Param m_param;
};

class CRyBar : public CRyGauge<SRyBarParam> {
public:
    void SetBarParam(const SRyBarParam& param);
    void SetAlpha(BYTE alpha) override;
    void SetBarAlpha(BYTE alpha);
    DWORD GetEffectiveMaximum() const { return m_dwMaximum; }
    DWORD GetEffectiveValue() const { return m_dwValue; }
    UINT GetBuildBytes() const override { return 672; }

protected:
    void WritePatches(SSpriteVertex*& out, const RECT& screen) override;
    BOOL IsCounted() const override { return FALSE; }

private:
    DWORD m_dwMaximum = 0, m_dwValue = 0;
};

class CRySailorBar : public CRyGauge<SRySailorBarParam> {
public:
    void SetBarParam(const SRySailorBarParam& param) { Take(param, param.width, param.height); }
    UINT GetBuildBytes() const override { return 840; }

protected:
    void WritePatches(SSpriteVertex*& out, const RECT& screen) override;
    // The segments after the frame (and after C for the extended bar).
    void WriteSailors(SSpriteVertex*& out, const RECT& inner);
};

// The sailor bar with a dark C segment under A and B.
class CRySailorBarEx : public CRySailorBar {
public:
    UINT GetBuildBytes() const override { return 1008; }

protected:
    void WritePatches(SSpriteVertex*& out, const RECT& screen) override;
};

class CRyActBar : public CRyGauge<SRyActBarParam> {
public:
    void SetBarParam(const SRyActBarParam& param) { Take(param, param.width, param.height); }
    UINT GetBuildBytes() const override { return 840; }

protected:
    void WritePatches(SSpriteVertex*& out, const RECT& screen) override;
};

class CRyCargoBar : public CRyGauge<SRyCargoBarParam> {
public:
    void SetBarParam(const SRyCargoBarParam& param) { Take(param, param.width, param.height); }
    UINT GetBuildBytes() const override { return 840; }

protected:
    void WritePatches(SSpriteVertex*& out, const RECT& screen) override;
};

class CRyLassitudeBar : public CRyGauge<SRyLassitudeBarParam> {
public:
    void SetBarParam(const SRyLassitudeBarParam& param);
    UINT GetBuildBytes() const override { return 672; }

protected:
    void WritePatches(SSpriteVertex*& out, const RECT& screen) override;
    BOOL IsCounted() const override { return FALSE; }
};

class CRyRateBar : public CRyGauge<SRyRateBarParam> {
public:
    void SetBarParam(const SRyRateBarParam& param) { Take(param, param.width, param.height); }
    UINT GetBuildBytes() const override { return 840; }

protected:
    void WritePatches(SSpriteVertex*& out, const RECT& screen) override;
};
