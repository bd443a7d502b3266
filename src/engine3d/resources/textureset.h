// Texture sets: the resource the engine binds when it draws. A set holds
// texture entries, each one image of an XFTX file turned into Direct3D
// textures (its mip levels, its animation frames or its palettes). The two
// engine creators make sets from XFTX data; CTextureCreator also picks the
// entry of an MFTF file the card takes.
#pragma once

#include <atomic>
#include <vector>

#include "d3d9/d3d9.h"
#include "engine3d/device/device.h"
#include "engine3d/resources/resources.h"
#include "engine3d/device/textureimage.h"
#include "engine3d/device/texturepalette.h"
#include "win32/windef.h"

// One image of a set: reference-counted; a set's slot holds one reference.
struct STextureEntry {
    LONG refs = 1;
    WORD frameCount = 0;
    // When 0 or more it overrides the frame a binding asks for.
    SHORT selectedFrame = -1;
    // One palette per frame for an entry made from a palette image without
    // conversion (then it has exactly one texture); else empty.
    std::vector<CTexturePalette*> palettes;
    // One texture per frame (max(1, frames)); one with palettes.
    std::vector<IDirect3DTexture9*> textures;

    bool HasPalettes() const { return !palettes.empty(); }
};

// Copies an image whose format the device takes; null on failure.
STextureEntry* CreateTextureEntry(C3DDevice* device, const CTextureImage& image, DWORD index, DWORD priority,
                                  DWORD firstLevel, DWORD endLevel);
// Textures in another format than the image's; null on failure.
STextureEntry* ConvertTextureEntry(C3DDevice* device, D3DFORMAT target, const CTextureImage& image, DWORD index,
                                   DWORD priority, DWORD firstLevel, DWORD endLevel);
// One texture of one level in the descriptor's format.
STextureEntry* CreateEmptyTextureEntry(C3DDevice* device, DWORD width, DWORD height, DWORD pixelDesc, DWORD priority);
// An entry holding the texture; it takes over the caller's reference.
STextureEntry* WrapTextureEntry(IDirect3DTexture9* texture);
void AddRefTextureEntry(STextureEntry* entry);
// Drops a reference; the last one releases palettes and textures.
void ReleaseTextureEntry(STextureEntry* entry, C3DDevice* device);
// Binds the entry's frame to the stage; the device call's result (F when
// frame is past the entry's frames and nothing is bound).
HRESULT BindTextureEntry(STextureEntry* entry, C3DDevice* device, int frame, DWORD stage);

class CTextureSet : public C3DResource, public CDXDeviceMemory {
    DECLARE_TYPEID()
public:
    explicit CTextureSet(DWORD count);

    DWORD GetEntryCount() const { return static_cast<DWORD>(m_entries.size()); }
    STextureEntry* GetEntry(DWORD index) const { return index < m_entries.size() ? m_entries[index] : nullptr; }
    // Texture 0 of the entry, or null.
    IDirect3DTexture9* GetTexture(DWORD index) const;
    // The frame's texture (an entry with palettes selects the frame's
    // palette and answers its one texture).
    IDirect3DTexture9* GetFrameTexture(C3DDevice* device, DWORD index, DWORD frame) const;
    HRESULT LockLevel(D3DLOCKED_RECT* locked, DWORD index, DWORD level, DWORD frame);
    HRESULT UnlockLevel(DWORD index, DWORD level, DWORD frame);
    // Stores the entry with a reference of its own; the old one is released.
    void SetEntry(C3DDevice* device, DWORD index, STextureEntry* entry);
    // Takes over the caller's reference (for the creators).
    void PutEntry(DWORD index, STextureEntry* entry) { m_entries[index] = entry; }

    void OnLostDevice(C3DDevice*) override {}
    int OnResetDevice(C3DDevice*) override { return 1; }
    // Releases every entry, from the last to the first.
    void OnDestroyDevice(C3DDevice* device) override;

    // Texture sets alive in the process (for leak checks).
    static int GetLiveSetCount() { return s_nLiveSets; }

protected:
    ~CTextureSet() override;

private:
    IDirect3DTexture9* FrameTexture(DWORD index, DWORD frame) const;
    std::vector<STextureEntry*> m_entries;
    // The number alive; safe to change and read from any thread.
    static std::atomic<int> s_nLiveSets;
};

// Binds entry index of the set; a null set, an index past the entries or an
// empty slot clears the stage.
HRESULT SetTextureStageFromSet(CTextureSet* set, C3DDevice* device, DWORD index, int frame, DWORD stage);

class CDXTextureCreator : public CResourceCreator {
public:
    C3DResource* CreateFromMemory(void* buffer, DWORD size) override;
    // The set's entries are released, then the set is deleted.
    void Destroy(C3DResource* resource) override;
    // A new image over an engine XFTX buffer, or null.
    virtual CTextureImage* ParseImage(void* buffer, DWORD size);

    void SetDevice(C3DDevice* device) { m_pDevice = device; }
    C3DDevice* GetDevice() const { return m_pDevice; }
    void SetPriority(DWORD priority) { m_dwPriority = priority; }
    DWORD GetPriority() const { return m_dwPriority; }
    void SetFirstLevel(DWORD level) { m_dwFirstLevel = level; }
    DWORD GetFirstLevel() const { return m_dwFirstLevel; }
    void SetAllLevels(BOOL on) { m_bAllLevels = on; }
    BOOL GetAllLevels() const { return m_bAllLevels; }
    DWORD GetEndLevel() const { return m_bAllLevels ? 0 : m_dwFirstLevel + 1; }

    // A set of one entry per image; target 0 copies the images as they are.
    // Linked into the device's memory list; null on failure.
    CTextureSet* CreateTextureSetFromImage(D3DFORMAT target, const CTextureImage& image, DWORD priority,
                                           DWORD firstLevel, DWORD endLevel);

protected:
    C3DDevice* m_pDevice = nullptr;
    DWORD m_dwPriority = 0;
    DWORD m_dwFirstLevel = 0;
    BOOL m_bAllLevels = TRUE;
};

// Marks creators that read MFTF files.
class CDXMFTextureCreator {};

class CTextureCreator : public CDXMFTextureCreator, public CDXTextureCreator {
public:
    // The chosen MFTF entry, or the whole file when it is no MFTF file.
    int ReadFileData(IFile& file, void** buffer, DWORD* size) override;
    // The first entry the device takes; -1 when none.
    virtual int ChooseMFTFEntry(const BYTE* table);

    // A set of count empty slots, or null.
    CTextureSet* NewTextureSet(DWORD count);
    CTextureSet* NewEmptyTexture(DWORD width, DWORD height, DWORD pixelDesc);
    // Loads a texture from an open file outside the resource manager.
    CTextureSet* LoadTexture(IFile& file, BOOL smoothAlpha);
};

// "DXT" in the low three bytes of a format.
bool IsDXTFormat(DWORD format);
