// Button faces: primitives that hold the pictures of all five states of a
// button in one vertex buffer and draw the one the face-state word chooses
// (pushed or checked, then disabled, then mouse over, then focus, else
// normal), tinted through the texture factor: the first corner colour is
// the normal tint, the second the disabled tint.
#pragma once

#include "draw2d/sprite.h"
#include "draw2d/stillcache.h"

enum : DWORD {
    FACE_PUSHED_MASK = 0x0FFFFFFF,
    FACE_CHECKED = 0x10000000,
    FACE_MOUSE_OVER = 0x20000000,
    FACE_FOCUS = 0x40000000,
    FACE_DISABLED = 0x80000000,
};
enum { FACE_NORMAL = 0, FACE_PUSHED = 1, FACE_OVER = 2, FACE_GREYED = 3, FACE_FOCUSED = 4 };
// The state a face-state word shows.
int GetFaceState(DWORD word);
inline BOOL IsFacePushedOrChecked(DWORD word) { return (word & FACE_PUSHED_MASK) == 1 || (word & FACE_CHECKED); }

// Five image numbers of group 0 of still cache 5.
struct SButtonFace {
    DWORD numbers[5] = {0, 0, 0, 0, 0};
    SButtonFace() = default;
    explicit SButtonFace(DWORD n) { Fill(n); }
    void Fill(DWORD n)
    {
        for (DWORD& v : numbers) v = n;
    }
    DWORD& operator[](int state) { return numbers[static_cast<unsigned>(state) % 5]; }
    DWORD operator[](int state) const { return numbers[static_cast<unsigned>(state) % 5]; }
    SIZE GetSize() const;
};

// Five image numbers, then five group numbers, of a cache given beside it.
struct SButtonFaceEx {
    DWORD numbers[5] = {0, 0, 0, 0, 0};
    DWORD groups[5] = {0, 0, 0, 0, 0};
    SButtonFaceEx() = default;
    SButtonFaceEx(DWORD group, DWORD number)
    {
        for (int i = 0; i < 5; ++i) numbers[i] = number, groups[i] = group;
    }
    DWORD Number(int state) const { return numbers[static_cast<unsigned>(state) % 5]; }
    DWORD Group(int state) const { return groups[static_cast<unsigned>(state) % 5]; }
    SIZE GetSize(const CStillCache* cache) const
    {
        return cache ? cache->GetImageSize(groups[0], numbers[0]) : SIZE{0, 0};
    }
    // A face of three images in the order of their numbers: normal,
    // pushed, then mouse-over (the other states show the normal one).
    static SButtonFaceEx ThreeStates(DWORD group, DWORD image)
    {
        SButtonFaceEx face(group, image);
        face.numbers[1] = image + 1;
        face.numbers[2] = image + 2;
        return face;
    }
};

// Five graphic ids.
struct STextureButtonFace {
    DWORD ids[5] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    STextureButtonFace() = default;
    explicit STextureButtonFace(DWORD id)
    {
        for (DWORD& v : ids) v = id;
    }
    STextureButtonFace(DWORD a, DWORD b, DWORD c, DWORD d, DWORD e) : ids{a, b, c, d, e} {}
    DWORD operator[](int state) const { return ids[static_cast<unsigned>(state) % 5]; }
};

// (group 0, number) of still cache 5; 0 x 0 when it does not hold it.
SIZE GetButtonImageSize(DWORD number);

// The default face: three slices of 464, 467, 470, 464, 464 by state.
class CRyButtonBrush : public CFlatTile {
public:
    static constexpr DWORD kDefaultFaces[5] = {464, 467, 470, 464, 464};

    CRyButtonBrush();
    int Draw(C3DDevice* device, const RECT& listScreen, const RECT& visibleLocal) override;
    void Update(C3DDevice* device, BOOL force) override;
    void Setup(const RECT& rect);
    void Setup(int x, int y, int width, int height);
    void SetTints(D3DCOLOR normal, D3DCOLOR disabled);
    void SetFaceState(DWORD word) { m_dwFaceState = word; }
    DWORD GetFaceState() const { return m_dwFaceState; }
    D3DCOLOR GetTint() const { return (m_dwFaceState & FACE_DISABLED) ? m_colours[1] : m_colours[0]; }
    // Vertices of one build (24 bytes each) and where a state's start.
    virtual UINT GetBuildVertices() const { return 90; }
    BOOL HasBuild() const { return m_bBuilt; }

protected:
    // Writes the build at v (the screen rectangle given); false writes none.
    virtual BOOL WriteBuild(SFlatSpriteVertex* v, float l, float t, float r, float b);
    // The width of the left and right slices of the default face.
    virtual float GetCapWidth() const { return 8.0f; }
    // Draws the chosen state; the common steps are around it.
    virtual int DrawState(C3DDevice* device, int state);
    // The common steps: tint, addressing, format, blend, filter, stream.
    void BeginDraw(C3DDevice* device, D3DCOLOR tint);
    void EndDraw(C3DDevice* device);

    DWORD m_dwFaceState = 0;
    BOOL m_bBuilt = FALSE;
};

class CTextureButtonBrush : public CRyButtonBrush {
public:
    CTextureButtonBrush() { SetFollowSize(FALSE); }
    void Setup(const RECT& rect, const STextureButtonFace& face);
    UINT GetBuildVertices() const override { return 20; }

protected:
    BOOL WriteBuild(SFlatSpriteVertex* v, float l, float t, float r, float b) override;
    int DrawState(C3DDevice* device, int state) override;
    DWORD Id(int state) const { return m_face[state] == 0xFFFFFFFF ? m_face[0] : m_face[state]; }

    STextureButtonFace m_face;
};

class CTextureCacheButtonBrush : public CRyButtonBrush {
public:
    CTextureCacheButtonBrush() { SetFollowSize(FALSE); }
    ~CTextureCacheButtonBrush() override { ReleaseImages(); }
    void Setup(const RECT& rect, CStillCache* cache, const SButtonFaceEx& face);
    void SetupAt(POINT at, CStillCache* cache, const SButtonFaceEx& face);
    void ReleaseImages();
    UINT GetBuildVertices() const override { return 30; }

protected:
    BOOL WriteBuild(SFlatSpriteVertex* v, float l, float t, float r, float b) override;
    int DrawState(C3DDevice* device, int state) override;
    // Draws one state's pair when the cache has its cell.
    int DrawImage(C3DDevice* device, int state);

    BOOL m_bAcquired = FALSE;
    SButtonFaceEx m_face;
    CStillCache* m_pCache = nullptr;
};

// Pulses while idle: the mouse-over image glows over the normal one every
// 720 ms.
class CTextureCacheAnimeButtonBrush : public CTextureCacheButtonBrush {
public:
    // The glow's alpha at a time in milliseconds.
    static BYTE GlowAlpha(DWORD ms);

protected:
    int DrawState(C3DDevice* device, int state) override;
};

// One still with a drop shadow: the picture drops onto the shadow's place
// while pushed or checked.
class CStillShadowButtonBrush : public CRyButtonBrush {
public:
    CStillShadowButtonBrush() { SetFollowSize(FALSE); }
    ~CStillShadowButtonBrush() override { ReleaseImage(); }
    void Setup(int x, int y, const SStillKey& key, DWORD shadow);
    void ReleaseImage();
    UINT GetBuildVertices() const override { return 12; }

protected:
    BOOL WriteBuild(SFlatSpriteVertex* v, float l, float t, float r, float b) override;
    int DrawState(C3DDevice* device, int state) override;

    BOOL m_bAcquired = FALSE;
    CStillCache* m_pCache = nullptr;
    DWORD m_dwShadow = 0xFFFFFFFF;
    SStillKey m_key;
};

// A skill icon centred on the skill background frame (2, 99, 901), with a
// drop shadow; both drop onto the shadow's place while pushed or checked.
class CSkillShadowButtonBrush : public CRyButtonBrush {
public:
    CSkillShadowButtonBrush() { SetFollowSize(FALSE); }
    ~CSkillShadowButtonBrush() override { ReleaseImages(); }
    void Setup(int x, int y, const SStillKey& icon, DWORD shadow);
    void ReleaseImages();
    UINT GetBuildVertices() const override { return 20; }
    // The icon rectangle in list coordinates.
    const float* GetIconRect() const { return m_icon; }

protected:
    BOOL WriteBuild(SFlatSpriteVertex* v, float l, float t, float r, float b) override;
    int DrawState(C3DDevice* device, int state) override;
    // Background and icon of the quads from first on, each when its cell is
    // there; 1 when either was drawn.
    int DrawPicture(C3DDevice* device, UINT first);
    // The icon rectangle moved to the screen (the face at l, t).
    void IconScreenRect(float l, float t, float out[4]) const;

    BOOL m_bAcquired = FALSE;
    CStillCache* m_pCaches[2] = {nullptr, nullptr};
    DWORD m_dwShadow = 0xFFFFFFFF;
    SStillKey m_keys[2];  // background, icon
    float m_icon[4] = {0, 0, 0, 0};
};

// Helpers of the faces that draw still pictures with a shadow.
namespace facedraw {
// The texture coordinates of a still's cell, or none (all 0).
const float* StillUV(const CStillCache* cache, const SStillKey& key, SStillCell* cell);
// Binds the texture of a still's cell and draws the quad at vertex start;
// 0 without a cell.
int DrawStillQuad(C3DDevice* device, const CStillCache* cache, const SStillKey& key, UINT start);
// Binds a graphic's texture and draws the quad at vertex start.
void DrawGraphicQuad(C3DDevice* device, DWORD graphic, UINT start);
// A graphic at its natural size with its top-left at (x, y).
void WriteGraphicQuad(SFlatSpriteVertex*& v, DWORD graphic, float x, float y);
}  // namespace facedraw
