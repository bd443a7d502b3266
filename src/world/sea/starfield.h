// The night sky's stars: point sprites on a sphere around the camera,
// turned by the celestial rotation and made to twinkle.
//
// Data file 67 is a resource pack ("PRES") of exactly two entries: the star
// list and the star texture. The star list: the bytes "SVD ", a u32 not
// used, the u32 star count, then count records of 20 bytes (x, y, z, point
// size as floats, ARGB colour).
#pragma once

#include <vector>

#include "d3d9/d3d9.h"
#include "d3d9/d3dx9.h"
#include "engine3d/device/device.h"
#include "win32/windef.h"
#include "world/sea/celestial.h"

class C3DResource;
class CTextureCreator;
class IFile;

inline constexpr unsigned STAR_DATA_FILE = 67;
inline constexpr DWORD STAR_LIST_MAGIC = 0x20445653;  // "SVD "

struct SStarRecord {
    float x, y, z;
    float size;
    D3DCOLOR colour;
};
static_assert(sizeof(SStarRecord) == 20);

// The star list of a star pack held by file: false when the pack header is
// broken, the pack has other than two entries, the list lacks "SVD " or its
// count of records does not fit the entry. On success entryTexture gets the
// texture's byte range.
bool ReadStarPack(IFile& file, std::vector<SStarRecord>& stars, DWORD& textureOffset, DWORD& textureSize);

class CStar : public CDXDeviceMemory, public CEarthRotation {
public:
    enum { BRIGHTNESS_REGISTERS = 16 };
    static constexpr int kShaderId = 502;

    CStar();
    ~CStar() override;
    CStar(const CStar&) = delete;
    CStar& operator=(const CStar&) = delete;

    int Create(C3DDevice* device, CTextureCreator* creator);
    void Update(float latitude, float month, float timeOfDay, float dt);
    void Draw(C3DDevice* device, float alpha);
    void Release(C3DDevice* device);

    void OnLostDevice(C3DDevice* device) override;
    int OnResetDevice(C3DDevice* device) override;
    void OnDestroyDevice(C3DDevice* device) override;

    // The camera's projection with every point put at the depth of a point
    // far x 0.9 along the horizontal viewing direction.
    static D3DXMATRIX SkyProjection(C3DDevice* device);
    // The twinkle table: register k holds t[3k], t[3k + 1], t[3k + 2],
    // t[(3k + 3) mod 48].
    static void BuildBrightnessTable(D3DXVECTOR4 out[BRIGHTNESS_REGISTERS]);

    int GetSpriteMode() const { return m_nSpriteMode; }
    BOOL HasShader() const { return m_pShader != nullptr; }
    float GetPointScale() const { return m_fPointScale; }
    float GetPhase() const { return m_fPhase; }
    const std::vector<SStarRecord>& GetStars() const { return m_stars; }
    const D3DXVECTOR4* GetBrightness() const { return m_brightness; }
    bool HasTexture() const { return m_pTexture != nullptr; }
    bool HasBuffer() const { return m_pVertices != nullptr; }

private:
    int CreateVertexBuffer(C3DDevice* device);
    void ReleaseBuffer();

    float m_fPhase = 0.0f;
    IDirect3DVertexBuffer9* m_pVertices = nullptr;
    C3DResource* m_pTexture = nullptr;
    std::vector<SStarRecord> m_stars;
    float m_fMaxPointSize = 1.0f;
    int m_nSpriteMode = 0;
    float m_fPointScale = 1.0f;
    IDirect3DVertexShader9* m_pShader = nullptr;
    IDirect3DVertexDeclaration9* m_pDeclaration = nullptr;
    D3DXVECTOR4 m_brightness[BRIGHTNESS_REGISTERS];
};
