// The small managed textures of the 2D code: one CTextureElement owns one
// texture (create, lock, copy pixel rectangles in with format conversion,
// bind, release); CTextureElementArray is the base of every set of them.
// Formats: 21 A8R8G8B8, 26 A4R4G4B4, 25 A1R5G5B5.
#pragma once

#include "d3d9/d3d9.h"
#include "engine3d/device/device.h"
#include "win32/windef.h"

// Per-pixel converters.
DWORD ConvertA8R8G8B8ToA1R5G5B5(DWORD pixel);
DWORD ConvertA8R8G8B8ToA4R4G4B4(DWORD pixel);
DWORD ConvertA4R4G4B4ToA8R8G8B8(DWORD pixel);
DWORD ConvertA4R4G4B4ToA1R5G5B5(DWORD pixel);
DWORD ConvertA1R5G5B5ToA8R8G8B8(DWORD pixel);
DWORD ConvertA1R5G5B5ToA4R4G4B4(DWORD pixel);

// One pixel of 2 or 4 bytes, read or written at any alignment.
DWORD ReadTexel(const BYTE* p, int bytes);
void WriteTexel(BYTE* p, int bytes, DWORD value);

class CTextureElement {
public:
    CTextureElement() = default;
    virtual ~CTextureElement() { Release(); }
    CTextureElement(const CTextureElement&) = delete;
    CTextureElement& operator=(const CTextureElement&) = delete;

    // One level, usage 0, managed pool; false (format 0) when it fails.
    bool Create(C3DDevice* device, int width, int height, D3DFORMAT format);
    void Release();
    IDirect3DSurface9* GetSurface(UINT level) const;
    bool Lock(D3DLOCKED_RECT* locked, const RECT* rect, UINT level);
    void Unlock(UINT level);
    void SetToStage(C3DDevice* device, DWORD stage) const;
    bool CopyAsDxt3(C3DDevice* device, const CTextureElement& source);
    // Copies the source rectangle's size of pixels to the point, clipped to
    // the texture, converting between the three formats; always true.
    bool Blit(POINT destination, const RECT& source, const void* bits, int pitch, D3DFORMAT sourceFormat);

    // Takes a texture made elsewhere (the graphic set loader).
    void Attach(IDirect3DTexture9* texture, D3DFORMAT format, int width, int height);
    D3DFORMAT GetFormat() const { return m_format; }
    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    IDirect3DTexture9* GetTexture() const { return m_pTexture; }

private:
    D3DFORMAT m_format = D3DFMT_UNKNOWN;
    int m_nWidth = 0;
    int m_nHeight = 0;
    IDirect3DTexture9* m_pTexture = nullptr;
};

class CTextureElementArray {
public:
    CTextureElementArray() = default;
    virtual ~CTextureElementArray();
    CTextureElementArray(const CTextureElementArray&) = delete;
    CTextureElementArray& operator=(const CTextureElementArray&) = delete;

    virtual int Load() { return 0; }
    virtual void ReleaseAll();
    virtual void ReleaseTextures();
    virtual int Reload() { return Load(); }
    virtual BOOL IsVolatile() const { return FALSE; }

    bool AllocateElements(UINT count);
    bool SetElement(UINT index, CTextureElement* element);
    // Null when the sprite or the element it names is out of range.
    CTextureElement* GetElementOfSprite(DWORD sprite) const;

    UINT GetElementCount() const { return m_nElements; }
    UINT GetSpriteCount() const { return m_nSprites; }
    // The sprite records (28 bytes each, the first 32-bit field an element
    // index) belong to the set that fills them.
    void SetSpriteRecords(const BYTE* records, UINT count)
    {
        m_pSprites = records;
        m_nSprites = count;
    }

protected:
    UINT m_nElements = 0;
    UINT m_nSprites = 0;
    CTextureElement** m_ppElements = nullptr;
    const BYTE* m_pSprites = nullptr;
};
