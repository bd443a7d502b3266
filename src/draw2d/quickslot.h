// Quick slots: the numbered short-cut places (0 to 7) that hold an item or
// a skill. The faces of the quick-slot buttons add the slot number to the
// shadow faces; the plain sprites of the quick-slot row show the picture,
// the slot number and, for items, the count.
#pragma once

#include "draw2d/buttonfaces.h"

// The slot-number label: sprite 88 + slot of texture set 2.
inline DWORD QuickSlotLabel(int slot) { return 2u * 65536u + 88u + static_cast<DWORD>(slot); }

// An item picture with its drop shadow and the slot number.
class CQuickSlotStillButtonBrush : public CStillShadowButtonBrush {
public:
    void Setup(int slot, int x, int y, const SStillKey& key, DWORD shadow);
    UINT GetBuildVertices() const override { return 20; }
    int GetSlot() const { return m_nSlot; }

protected:
    BOOL WriteBuild(SFlatSpriteVertex* v, float l, float t, float r, float b) override;
    int DrawState(C3DDevice* device, int state) override;

    int m_nSlot = 0;
};

// A skill icon on its background with its drop shadow and the slot number.
class CQuickSlotSkillButtonBrush : public CSkillShadowButtonBrush {
public:
    void Setup(int slot, int x, int y, const SStillKey& icon, DWORD shadow);
    UINT GetBuildVertices() const override { return 28; }
    int GetSlot() const { return m_nSlot; }

protected:
    BOOL WriteBuild(SFlatSpriteVertex* v, float l, float t, float r, float b) override;
    int DrawState(C3DDevice* device, int state) override;

    int m_nSlot = 0;
};

// The sprites of the quick-slot row: coloured vertices (the first corner
// colour), quads built once per change. Their pictures are released when the
// list releases them, and only once.
class CQuickSlotSprite : public CFlatTile {
public:
    int Draw(C3DDevice* device, const RECT& listScreen, const RECT& visibleLocal) override;
    void Update(C3DDevice* device, BOOL force) override;
    void Release() override
    {
        ReleasePictures();
        CFlatTile::Release();
    }
    virtual void ReleasePictures() = 0;
    int GetSlot() const { return m_nSlot; }

protected:
    // Quads of one build.
    virtual UINT GetBuildQuads() const = 0;
    virtual BOOL CanBuild() const { return TRUE; }
    virtual void WriteQuads(SSpriteVertex* v, float l, float t, float r, float b) = 0;
    virtual void DrawQuads(C3DDevice* device, UINT start) = 0;
    // The label quad at (x, y), natural size.
    void WriteLabel(SSpriteVertex*& v, float x, float y) const;

    int m_nSlot = 0;
};

class CQuickSlotItemSprite : public CQuickSlotSprite {
public:
    ~CQuickSlotItemSprite() override { ReleasePictures(); }
    void Setup(int slot, int x, int y, const SStillKey& key, DWORD count);
    void ReleasePictures() override;
    DWORD GetCount() const { return m_dwCount; }
    // Count digits written by the last build.
    int GetDigitCount() const { return m_nDigits; }

protected:
    UINT GetBuildQuads() const override { return 5; }
    BOOL CanBuild() const override { return m_pCache != nullptr; }
    void WriteQuads(SSpriteVertex* v, float l, float t, float r, float b) override;
    void DrawQuads(C3DDevice* device, UINT start) override;

    CStillCache* m_pCache = nullptr;
    DWORD m_dwCount = 0;
    int m_nDigits = 0;
    SStillKey m_key;
};

class CQuickSlotSkillSprite : public CQuickSlotSprite {
public:
    ~CQuickSlotSkillSprite() override { ReleasePictures(); }
    void Setup(int slot, int x, int y, const SStillKey& icon);
    void ReleasePictures() override;

protected:
    UINT GetBuildQuads() const override { return 3; }
    void WriteQuads(SSpriteVertex* v, float l, float t, float r, float b) override;
    void DrawQuads(C3DDevice* device, UINT start) override;

    CStillCache* m_pCaches[2] = {nullptr, nullptr};
    SStillKey m_keys[2];  // background, icon
};
