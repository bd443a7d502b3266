// Shoal data around the camera's world cell, which the ocean shows as
// shallow water: either one model per world cell (data file 53) kept for the
// 3 x 3 cells around the camera, or one byte mask per cell (data file 54)
// painted for those cells into one texture.
//
// Both files: two words the client does not read, W and H (tile columns and
// rows, i32), for the mask file the tile width and height in texels (u32),
// then the file offset of the tile table (u32); the table holds W x H file
// offsets, row after row (world z), column after column (world x).
// A model tile runs from its offset to the next entry's offset (the last one
// to the end of the file); a mask tile is tw x th bytes, a table entry of 0
// meaning the cell has no shoal.
//
// Damaged files are held to their bytes: the table must lie inside the file;
// a model tile whose next offset does not lie above its own inside the file
// is empty; a mask file with a tile width or height of 0 does not load.
#pragma once

#include <memory>
#include <vector>

#include "d3d9/d3d9.h"
#include "engine3d/core/enginefile.h"
#include "engine3d/core/position3d.h"
#include "engine3d/models/modeldata.h"
#include "engine3d/resources/resources.h"
#include "engine3d/resources/textureset.h"
#include "mfc/file.h"
#include "win32/windef.h"

// An engine file over a class-library file.
class CShoalFile : public IFile {
public:
    CShoalFile() = default;
    ~CShoalFile() override;

    BOOL Open(const char* path, UINT flags);
    DWORD Read(void* buffer, DWORD count) override;
    // A position outside the file fails and keeps the position.
    bool Seek(LONG offset, int origin) override;
    DWORD GetPosition() const override;
    DWORD GetSize() const override;
    void Close() override;
    bool IsOpen() const override { return m_file.IsOpen() != FALSE; }

private:
    CFile m_file;
};

class CShoalModelSet {
public:
    CShoalModelSet() = default;
    ~CShoalModelSet() { Release(); }
    CShoalModelSet(const CShoalModelSet&) = delete;
    CShoalModelSet& operator=(const CShoalModelSet&) = delete;

    // Opens data file 53 and reads its header and tile table; false (and
    // released) when the file is missing or damaged.
    // Tiles are model data made on the device (none without a device).
    bool Load(C3DDevice* device, const CPosition3D& scale, const CPosition3D& offset, int originX, int originZ);
    // The same over the file at path.
    bool LoadFile(const char* path, C3DDevice* device, const CPosition3D& scale, const CPosition3D& offset, int originX,
                  int originZ);
    void Release();
    // The model of a world cell, or null.
    C3DResource* LoadTile(int x, int z);
    // Moves the 3 x 3 window to the world cell.
    void Update(int x, int z);
    // Draws the window's tiles that have geometry.
    void Draw(IDirect3DDevice9* device);

    bool IsLoaded() const { return !m_table.empty(); }
    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    int GetWindowX() const { return m_nWindowX; }
    int GetWindowZ() const { return m_nWindowZ; }
    // Row r is world row window z - 1 + r, column c world column window x - 1 + c.
    C3DResource* GetTile(int r, int c) const { return m_tiles[r][c]; }
    const CModelDataCreator& GetCreator() const { return m_creator; }

private:
    void ReleaseTiles();
    // Start and size of the tile at index i; false when it is not inside
    // the file.
    bool TileRange(std::size_t i, DWORD& start, DWORD& size) const;

    CShoalFile m_file;
    std::vector<DWORD> m_table;
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nOriginX = 0;
    int m_nOriginZ = 0;
    int m_nWindowX = 0;
    int m_nWindowZ = 0;
    CPosition3D m_scale;
    CPosition3D m_offset;
    C3DResource* m_tiles[3][3] = {};
    CModelDataCreator m_creator;
};

// What the ocean reads of the shoal map.
struct CShoalTexture {
    // One texture entry wrapping the map's texture.
    STextureEntry* resource = nullptr;
    IDirect3DTexture9* GetTexture() const
    {
        return resource && !resource->textures.empty() ? resource->textures[0] : nullptr;
    }
    float originX = 0.0f;
    float originZ = 0.0f;
    // World units across the texture's width.
    float size = 0.0f;
    float height = 0.0f;
};

class CShoalMap {
public:
    CShoalMap() = default;
    ~CShoalMap() { Release(); }
    CShoalMap(const CShoalMap&) = delete;
    CShoalMap& operator=(const CShoalMap&) = delete;

    // Opens data file 54, reads its header and table and makes the texture;
    // false (and released) when the file is missing or damaged, or the
    // device has no texture format for it.
    bool Load(IDirect3DDevice9* device, const CPosition3D& scale, const CPosition3D& offset, int originX, int originZ);
    bool LoadFile(const char* path, IDirect3DDevice9* device, const CPosition3D& scale, const CPosition3D& offset,
                  int originX, int originZ);
    // Frees the table, closes the file and drops the texture; the texture
    // record keeps its origin, size and height.
    void Release();
    // Reads a world cell's mask (tw x th bytes) into buffer.
    bool ReadTile(BYTE* buffer, int x, int z);
    // Repaints the texture for the world cell in the colour (red, green,
    // blue, alpha; 0..1).
    void Update(int x, int z, const float colour[4]);

    bool IsLoaded() const { return !m_table.empty(); }
    const CShoalTexture& GetTexture() const { return m_texture; }
    D3DFORMAT GetFormat() const { return m_format; }
    int GetBytesPerTexel() const { return m_nBytesPerTexel; }
    int GetWindowX() const { return m_nWindowX; }
    int GetWindowZ() const { return m_nWindowZ; }
    UINT GetTextureWidth() const { return m_nTextureWidth; }
    UINT GetTextureHeight() const { return m_nTextureHeight; }
    // Times the texture was repainted.
    int GetPaintCount() const { return m_nPaints; }

private:
    int Width() const { return static_cast<int>(m_header[2]); }
    int Height() const { return static_cast<int>(m_header[3]); }
    DWORD TileW() const { return m_header[4]; }
    DWORD TileH() const { return m_header[5]; }

    DWORD m_header[7] = {};
    CShoalFile m_file;
    std::vector<DWORD> m_table;
    int m_nOriginX = 0;
    int m_nOriginZ = 0;
    int m_nWindowX = 0;
    int m_nWindowZ = 0;
    CPosition3D m_scale;
    CPosition3D m_offset;
    D3DFORMAT m_format = D3DFMT_UNKNOWN;
    int m_nBytesPerTexel = 0;
    UINT m_nTextureWidth = 0;
    UINT m_nTextureHeight = 0;
    CShoalTexture m_texture;
    int m_nPaints = 0;
};

// Wraps a world column into 0..width - 1.
int WrapShoalColumn(int x, int width);
