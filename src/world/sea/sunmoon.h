// The sun and the moon as camera-facing textured quads placed in a given
// direction at a fixed viewing depth. The moon adds a halo quad four times
// its size and, with the phase option, a normal texture lit per pixel by the
// sun direction that masks the disc.
//
// Their textures come from data file 63, a resource pack ("PRES") of five
// textures: 0 sun, 1 second sun kind, 2 moon disc, 3 moon phase normals,
// 4 moon halo. Its last entry ends at the total size of the pack header.
#pragma once

#include "d3d9/d3d9.h"
#include "d3d9/d3dx9.h"
#include "engine3d/core/light.h"
#include "engine3d/device/device.h"
#include "win32/windef.h"

class C3DResource;
class CTextureCreator;

inline constexpr unsigned SUN_MOON_DATA_FILE = 63;
enum ESunMoonTexture {
    SUN_TEXTURE = 0,
    SECOND_SUN_TEXTURE = 1,
    MOON_DISC_TEXTURE = 2,
    MOON_PHASE_TEXTURE = 3,
    MOON_HALO_TEXTURE = 4,
};

// Entry index of data file 63 made into a texture by the creator; *out gets
// the texture or null. False when the file cannot be read, its pack header
// is broken or the index is not below the entry count.
bool LoadPackedTexture(CTextureCreator* creator, DWORD index, C3DResource** out);

class CSunBase : public CDXDeviceMemory {
public:
    CSunBase() = default;
    ~CSunBase() override;
    CSunBase(const CSunBase&) = delete;
    CSunBase& operator=(const CSunBase&) = delete;

    int Create(C3DDevice* device, CTextureCreator* creator, float distance, float halfSize, int kind);
    void UpdatePosition(C3DDevice* device, const D3DXVECTOR4& direction);
    void SetColour(const D3DXVECTOR4& colour) { m_colour = colour; }

    void OnLostDevice(C3DDevice* device) override;
    int OnResetDevice(C3DDevice* device) override;
    void OnDestroyDevice(C3DDevice* device) override;
    virtual void ReleaseAll();
    virtual void ReleaseTextures();
    virtual int LoadTextures(CTextureCreator*) { return 1; }
    virtual int CreateGeometry(C3DDevice*, float, float) { return 1; }

    bool IsVisible() const { return m_bVisible != 0; }
    const D3DXMATRIX& GetWorld() const { return m_world; }
    const D3DXVECTOR4& GetColour() const { return m_colour; }
    float GetDistance() const { return m_fDistance; }
    float GetHalfSize() const { return m_fHalfSize; }
    int GetKind() const { return m_nKind; }
    bool HasTexture() const { return m_pTexture != nullptr; }
    bool HasBuffer() const { return m_pVertices != nullptr; }

protected:
    void ReleaseBuffer();
    IDirect3DTexture9* MainTexture() const;

    IDirect3DVertexBuffer9* m_pVertices = nullptr;
    C3DResource* m_pTexture = nullptr;
    float m_fHalfSize = 0.0f;
    float m_fDistance = 0.0f;
    D3DXVECTOR4 m_colour{1.0f, 1.0f, 1.0f, 1.0f};
    D3DXMATRIX m_world;
    int m_nKind = 0;
    int m_bVisible = 0;
};

class CSun : public CSunBase {
public:
    int LoadTextures(CTextureCreator* creator) override;
    int CreateGeometry(C3DDevice* device, float distance, float halfSize) override;
    void Draw(C3DDevice* device);
};

class CMoon : public CSunBase {
public:
    CMoon() = default;
    ~CMoon() override;
    CMoon(const CMoon&) = delete;
    CMoon& operator=(const CMoon&) = delete;
    // Kinds other than 2 and 3 are refused.
    int Create(C3DDevice* device, CTextureCreator* creator, float distance, float halfSize, int kind);
    void UpdateLight(C3DDevice* device, const D3DXVECTOR4& moon, const D3DXVECTOR4& sun, const D3DXVECTOR4& halo);
    void Draw(C3DDevice* device);
    void ReleaseTextures() override;
    int LoadTextures(CTextureCreator* creator) override;
    int CreateGeometry(C3DDevice* device, float distance, float halfSize) override;

    // The air mass at the sine of an altitude: 1 at the zenith, 3.4 at the
    // horizon.
    static float AirMass(float sineOfAltitude);
    // The light index the disc is lit by.
    static constexpr int kLightIndex = 1;

    const CParallelLight& GetLight() const { return m_light; }
    D3DCOLOR GetPhaseLight() const { return m_dwPhaseLight; }
    int GetPhaseFlag() const { return m_nPhase; }

private:
    int m_nPhase = 0;
    C3DResource* m_pPhase = nullptr;
    D3DCOLOR m_dwPhaseLight = 0;
    CParallelLight m_light;
    C3DResource* m_pHalo = nullptr;
    D3DXVECTOR4 m_halo{0.0f, 0.0f, 0.0f, 0.0f};
};
