// Brushes: primitives that stretch a set of small sprites of the graphic
// sets over a rectangle in patches, so that corners keep their pixel size
// while edges and centre stretch. Window frames and backgrounds, list and
// grid selections, the chat panel, the skill panel, the command window and
// the command-button strip are drawn with them. Every patch is two
// triangles of a list mapping its sprite's whole texture rectangle; all
// sprites of a brush lie on the texture of its first sprite.
#pragma once

#include "draw2d/sprite.h"

// A patch: the graphic and the float rectangle it covers.
struct SBrushPatch {
    DWORD graphic;
    float left, top, right, bottom;
};

class CPatchBrush : public CFlatTile {
public:
    int Draw(C3DDevice* device, const RECT& listScreen, const RECT& visibleLocal) override;
    void Update(C3DDevice* device, BOOL force) override;
    // The patches for the screen rectangle (L, T, R, B); the count.
    virtual int BuildPatches(float l, float t, float r, float b, SBrushPatch* out) const = 0;
    virtual DWORD GetFirstGraphic() const = 0;
    // Patches of one build.
    virtual int GetPatchCount() const = 0;
    UINT GetBuildBytes() const { return static_cast<UINT>(GetPatchCount()) * 6 * GetStride(); }
    UINT GetStride() const { return m_bFactorColour ? sizeof(SFlatSpriteVertex) : sizeof(SSpriteVertex); }

protected:
    explicit CPatchBrush(BOOL factorColour) : m_bFactorColour(factorColour) {}

    // The window brushes carry no vertex colour (the texture factor tints
    // them) and build even over an empty rectangle.
    BOOL m_bFactorColour;
};

// Nine patches (c the corner): corners, edges, the centre written last.
int BuildNinePatches(float l, float t, float r, float b, float c, const DWORD graphics[9], BOOL centre,
                     SBrushPatch* out);

class CWindowBrush : public CPatchBrush {
public:
    struct SStyle {
        DWORD firstGraphic;
        float corner;
    };
    static const SStyle kStyles[16];

    CWindowBrush() : CPatchBrush(TRUE)
    {
        SetFollowSize(TRUE);
        SetFollowOrigin(TRUE);
    }
    void ReleaseDeviceObjects() override { m_vertices.Drop(); }
    void Setup(int style, const RECT& rect, D3DCOLOR colour)
    {
        m_nStyle = style;
        CFlatTile::SetRectColour(rect, colour);
    }
    int GetStyle() const { return m_nStyle; }
    int BuildPatches(float l, float t, float r, float b, SBrushPatch* out) const override;
    DWORD GetFirstGraphic() const override { return Style().firstGraphic; }
    int GetPatchCount() const override { return 9; }

protected:
    const SStyle& Style() const { return kStyles[static_cast<unsigned>(m_nStyle) & 15]; }
    int m_nStyle = 0;
};

// The eight border patches of the window brush, no centre.
class CWindowFrameBrush : public CWindowBrush {
public:
    int BuildPatches(float l, float t, float r, float b, SBrushPatch* out) const override;
    int GetPatchCount() const override { return 8; }
};

// 107, 108, 109 side by side: an 80-pixel left cap, a 32-pixel right cap.
class CCommandButtonBackBrush : public CPatchBrush {
public:
    CCommandButtonBackBrush() : CPatchBrush(FALSE) {}
    void Setup(const RECT& rect, D3DCOLOR colour) { SetRectColour(rect, colour); }
    int BuildPatches(float l, float t, float r, float b, SBrushPatch* out) const override;
    DWORD GetFirstGraphic() const override { return 107; }
    int GetPatchCount() const override { return 3; }
};

// Selection highlight: nine patches of 18 to 26 with corners of 4.
class CSelectWordBrush : public CPatchBrush {
public:
    CSelectWordBrush() : CPatchBrush(FALSE) {}
    void ReleaseDeviceObjects() override { m_vertices.Drop(); }
    int BuildPatches(float l, float t, float r, float b, SBrushPatch* out) const override;
    DWORD GetFirstGraphic() const override { return 18; }
    int GetPatchCount() const override { return 9; }
};

// Selection frame: the border of 27 to 35.
class CSelectWordFrameBrush : public CSelectWordBrush {
public:
    int BuildPatches(float l, float t, float r, float b, SBrushPatch* out) const override;
    DWORD GetFirstGraphic() const override { return 27; }
    int GetPatchCount() const override { return 8; }
};

// The chat panel: a raised tab of the tab width on the left of its top edge.
class CChatBrush : public CPatchBrush {
public:
    CChatBrush() : CPatchBrush(FALSE) {}
    void Setup(const RECT& rect, int tabWidth)
    {
        m_nTabWidth = tabWidth;
        SetRectColour(rect, 0xFFFFFFFF);
    }
    void SetSpriteBase(DWORD base) { m_dwBase = base; }
    int BuildPatches(float l, float t, float r, float b, SBrushPatch* out) const override;
    DWORD GetFirstGraphic() const override { return m_dwBase; }
    int GetPatchCount() const override { return 12; }

private:
    DWORD m_dwBase = 433;
    int m_nTabWidth = 0;
};

// The skill panel: nine patches of 36 to 44 with the left edge open for 96
// pixels.
class CSkillPanelBrush : public CPatchBrush {
public:
    CSkillPanelBrush() : CPatchBrush(FALSE) {}
    void Setup(const RECT& rect) { SetRectColour(rect, 0xFFFFFFFF); }
    int BuildPatches(float l, float t, float r, float b, SBrushPatch* out) const override;
    DWORD GetFirstGraphic() const override { return 36; }
    int GetPatchCount() const override { return 10; }
};

// The command window: rows of 24, 8-pixel sides in the middle row.
class CCommandWindowBrush : public CPatchBrush {
public:
    CCommandWindowBrush() : CPatchBrush(FALSE) {}
    void Setup(const RECT& rect, D3DCOLOR colour) { SetRectColour(rect, colour); }
    int BuildPatches(float l, float t, float r, float b, SBrushPatch* out) const override;
    DWORD GetFirstGraphic() const override { return 98; }
    int GetPatchCount() const override { return 9; }
};
