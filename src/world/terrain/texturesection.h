// The engine's texture sections: a list of uncompressed images (24-bit,
// 32-bit or 8-bit alpha pixels) with part of their mipmap chain, turned into
// managed textures of a format the device takes. The largest level is
// dropped at the lowest texture level, and a chain the file holds only in
// part is completed by 2 x 2 averaging (or left to the device where it
// makes mipmaps itself). The ground's resource file and the character
// shadow's blob file keep their textures this way.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "d3d9/d3d9.h"
#include "engine3d/core/enginefile.h"
#include "win32/windef.h"

class C3DDevice;

// Texture flags of the callers.
enum : DWORD {
    TEXTURE_SECTION_MIPMAPS = 1,   // build the mipmap chain
    TEXTURE_SECTION_DXT3 = 2,      // compression allowed
    TEXTURE_SECTION_PREFER16 = 4,  // 16-bit formats at texture level 1
};

// The textures a section gave: one counted reference each (null where a
// texture did not load); released by the list.
class CTextureList {
public:
    CTextureList() = default;
    ~CTextureList() { Release(); }
    CTextureList(const CTextureList&) = delete;
    CTextureList& operator=(const CTextureList&) = delete;

    void Release();
    void Resize(std::size_t count) { m_textures.resize(count, nullptr); }
    std::size_t Size() const { return m_textures.size(); }
    IDirect3DTexture9* Get(std::size_t i) const { return i < m_textures.size() ? m_textures[i] : nullptr; }
    IDirect3DTexture9*& At(std::size_t i) { return m_textures[i]; }

private:
    std::vector<IDirect3DTexture9*> m_textures;
};

class CTextureSectionReader {
public:
    // The device formats, by index.
    enum EFormat { FORMAT_A8R8G8B8, FORMAT_X8R8G8B8, FORMAT_R5G6B5, FORMAT_A1R5G5B5, FORMAT_A4R4G4B4, FORMAT_DXT3 };
    static constexpr int kFormatCount = 6;
    // Pixel formats of the file (any other value: 8-bit alpha).
    static constexpr DWORD kPixels24 = 20;
    static constexpr DWORD kPixels32 = 21;
    // Level buffers: the largest side is 512 with a full chain.
    static constexpr int kMaxLevels = 10;

    static D3DFORMAT DeviceFormat(int index);

    // Every texture of the section at the view's position into out; stops
    // at the first that fails (later entries stay null). True when all
    // loaded.
    bool Read(C3DDevice* device, IFile& view, CTextureList& out, DWORD flags, DWORD level);
    // The texture at the view's position; false (out null) when it cannot
    // be read whole, its size or level counts are not sound, or the device
    // refuses it.
    bool LoadTexture(IFile& view, IDirect3DTexture9** out);
    int ChooseFormat(DWORD pixelFormat, UINT width, UINT height) const;

    // For a reader used without Read.
    void SetUp(C3DDevice* device, DWORD flags, DWORD level);
    DWORD GetSupportMask() const { return m_dwSupport; }
    const std::vector<std::uint32_t>& GetLevel(int i) const { return m_levels[i]; }

private:
    bool ReadLevel(IFile& view, DWORD pixelFormat, UINT width, UINT height, std::vector<std::uint32_t>& out);

    C3DDevice* m_pDevice = nullptr;
    DWORD m_dwFlags = 0;
    DWORD m_dwLevel = 0;
    DWORD m_dwSupport = 0;
    std::array<std::vector<std::uint32_t>, kMaxLevels> m_levels;
    std::vector<BYTE> m_scratch;
};

bool LoadTextureSection(C3DDevice* device, IFile& view, CTextureList& out, DWORD flags, DWORD level);
