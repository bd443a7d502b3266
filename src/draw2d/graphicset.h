// Graphic sets: the interface pictures that are neither stills nor glyphs.
// A graphic id names a sprite as set << 16 | sprite; the four sets (common,
// start-up, main, logo) are read each from one packed data file of sprite
// records and texture blocks. CGraphicManager answers the lookups of every
// primitive that draws a graphic id; CRyGraphicManager knows the four set
// classes and which scene needs which set. The one manager is a member of
// the application; GetGraphicManager reaches it from the primitives.
#pragma once

#include <vector>

#include "d3d9/d3d9.h"
#include "draw2d/textureelement.h"
#include "engine3d/device/device.h"
#include "mfc/collections.h"
#include "win32/windef.h"

// The 2D texture formats of this device and the "2dtex" quality level
// (0 full, 1 and 2 reduced for some kinds of texture), as the game options
// choose them (CGameOptions::GetPreferred2DFormat, GetReduced2DFormat).
struct S2DTextureFormats {
    int level = 1;
    D3DFORMAT preferred = D3DFMT_A8R8G8B8;
    D3DFORMAT reduced = D3DFMT_A4R4G4B4;

    // The format of a graphic-set texture block of this kind.
    D3DFORMAT ForBlockKind(DWORD kind) const;
    // The stage format of a still cache of this format mode.
    D3DFORMAT ForStillMode(int mode) const;
};

// One sprite, the same in the file and in memory (28 bytes).
struct SSpriteRecord {
    LONG element;  // texture of the set (in memory: plus the first slot of the load)
    float left, top, right, bottom;
    LONG width, height;
};
static_assert(sizeof(SSpriteRecord) == 28);

// A graphic-set file checked against its own sizes: the sprite records and
// the texture blocks that are whole, in file order. complete is false when
// a block header or its pixels are bad or cut short: the blocks before it
// stay usable.
struct SGraphicSetImage {
    struct SBlock {
        int width = 0, height = 0;
        DWORD kind = 0;
        DWORD bytesPerRow = 0;
        const BYTE* pixels = nullptr;  // height rows of bytesPerRow
    };
    std::vector<SSpriteRecord> sprites;
    std::vector<SBlock> blocks;
    bool complete = false;
};
// Reads the header, the records and up to textureCount blocks of the
// unpacked bytes; false when the header or the records do not fit.
bool ParseGraphicSet(const BYTE* data, DWORD size, UINT textureCount, SGraphicSetImage& out);

class CRyGraphic : public CTextureElementArray {
public:
    CRyGraphic(C3DDevice* device, const S2DTextureFormats& formats) : m_pDevice(device), m_formats(formats) {}
    ~CRyGraphic() override = default;

    virtual bool AllocateTextures() { return true; }
    // Loads a packed graphic-set file into element slots from firstSlot on.
    bool LoadFile(const char* path, UINT firstSlot, UINT textureCount);
    bool LoadBytes(const BYTE* data, DWORD size, UINT firstSlot, UINT textureCount);
    const SSpriteRecord* GetRecord(DWORD sprite) const;

protected:
    C3DDevice* m_pDevice;
    S2DTextureFormats m_formats;
    std::vector<SSpriteRecord> m_records;
};

// The four sets: slot, data file and texture count.
#define RYO_DECLARE_GRAPHIC_SET(name)                                            \
    class name : public CRyGraphic {                                             \
    public:                                                                      \
        using CRyGraphic::CRyGraphic;                                            \
        static const UINT kSlot, kDataFile, kTextures;                           \
        int Load() override;                                                     \
        bool AllocateTextures() override { return AllocateElements(kTextures); } \
    };
RYO_DECLARE_GRAPHIC_SET(CGraphicCommon)
RYO_DECLARE_GRAPHIC_SET(CGraphicStartup)
RYO_DECLARE_GRAPHIC_SET(CGraphicMain)
RYO_DECLARE_GRAPHIC_SET(CGraphicLogo)
#undef RYO_DECLARE_GRAPHIC_SET

class CGraphicManager : public CDXDeviceMemory {
public:
    static constexpr UINT kSlots = 4;
    CGraphicManager();
    ~CGraphicManager() override;

    void OnLostDevice(C3DDevice*) override { ReleaseSetTextures(1); }
    int OnResetDevice(C3DDevice*) override
    {
        ReloadVolatileSets();
        return TRUE;
    }
    void OnDestroyDevice(C3DDevice*) override { ReleaseAllSets(); }
    virtual void ReleaseSetTextures(int onlyVolatile);
    virtual void ReloadVolatileSets();

    bool SetSet(UINT index, CTextureElementArray* set);
    bool ClearSet(UINT index);
    void ReleaseAllSets();
    CTextureElementArray* GetSet(DWORD id) const;
    CTextureElement* GetElement(DWORD id) const;
    const SSpriteRecord* GetSpriteRecord(DWORD id) const;
    IDirect3DTexture9* GetTexture(DWORD id) const;
    // The record's left, top, right, bottom texture coordinates, or null.
    const float* GetUV(DWORD id) const;
    SIZE GetSize(DWORD id) const;
    IDirect3DTexture9* GetSprite(DWORD id, float* uv) const;

protected:
    CTypedPtrArray<CPtrArray, CTextureElementArray*> m_sets;
};

class CRyGraphicManager : public CGraphicManager {
public:
    CRyGraphicManager();
    ~CRyGraphicManager() override;

    // The device the sets create their textures on and the 2D formats.
    void Init(C3DDevice* device, const S2DTextureFormats& formats);
    const S2DTextureFormats& GetFormats() const { return m_formats; }
    bool LoadCommonSet();
    // 1 start-up, 2 main, 3 logo; any other kind only becomes current.
    bool SetSceneSet(int kind);
    void ReleaseSceneSets();
    int GetSceneKind() const { return m_nSceneKind; }

private:
    bool LoadSet(UINT slot, CRyGraphic* set);

    int m_nSceneKind = 4;
    C3DDevice* m_pDevice = nullptr;
    S2DTextureFormats m_formats;
};

// The process-wide manager (null while none exists).
CGraphicManager* GetGraphicManager();
// The application's manager (the same object), for the scenes.
CRyGraphicManager* GetRyGraphicManager();
