// Rain, snow and rain rings of the sea scene. A falling-particle system
// keeps a fixed pool of particles in a box that follows the player's ship:
// they fall, drift with the wind, wrap around the box sides and are seeded
// again at the top; their number follows a weather intensity. Rain draws
// each particle as a streak fading from its head to its tail, snow as a
// textured flake; the rain rings spread on the sea in front of the camera.
#pragma once

#include <cstdint>
#include <vector>

#include "d3d9/d3d9.h"
#include "d3d9/d3dx9.h"
#include "engine3d/device/device.h"
#include "win32/windef.h"

class C3DResource;
class CTextureCreator;
class CViewFrustum;

inline constexpr unsigned SNOW_FLAKE_DATA_FILE = 66;
inline constexpr unsigned RAIN_RING_DATA_FILE = 69;

struct SFallParticleDesc {
    std::uint32_t count;
    float length;  // rain streak length, snow flake half size
    float halfWidth;
    float edgeFade;
    float fallSpeed;
    float windFactor;
    float top;
    float topFadeStart;
    float bottomFadeStart;
    float floor;
};

struct SFallParticle {
    float x, y, z, w;
    std::int32_t alive;
    float drift;
};
static_assert(sizeof(SFallParticle) == 24);

class CFallParticle : public CDXDeviceMemory {
public:
    CFallParticle() = default;
    ~CFallParticle() override;
    CFallParticle(const CFallParticle&) = delete;
    CFallParticle& operator=(const CFallParticle&) = delete;

    int Create(C3DDevice* device, const SFallParticleDesc& desc);
    void Fill(const D3DXVECTOR4& centre, float intensity);
    void Update(float dt, const D3DXVECTOR4& centre, const D3DXVECTOR4& wind, BYTE strength, float intensity);
    void Draw(C3DDevice* device);

    void OnLostDevice(C3DDevice* device) override;
    int OnResetDevice(C3DDevice* device) override;
    void OnDestroyDevice(C3DDevice* device) override;
    virtual void Release();
    virtual int CreateVertexBuffer(C3DDevice* device) = 0;
    virtual void BuildVertices(C3DDevice* device, const CViewFrustum& frustum) = 0;

    // How much a particle at p shows in the box around c (0..1).
    float Fade(const SFallParticle& p, const D3DXVECTOR4& c) const;

    const SFallParticleDesc& GetDesc() const { return m_desc; }
    const std::vector<SFallParticle>& GetParticles() const { return m_particles; }
    std::vector<SFallParticle>& GetParticles() { return m_particles; }
    std::uint32_t GetActiveCount() const { return m_nActive; }
    int GetDrawnCount() const { return m_nDrawn; }
    const D3DXVECTOR4& GetLastCentre() const { return m_last; }
    const D3DXVECTOR4& GetVelocity() const { return m_velocity; }
    bool HasBuffer() const { return m_pVertices != nullptr; }

protected:
    virtual void DrawKind(C3DDevice* device) = 0;
    void ReleaseBuffer();
    // Seeds a dead particle; false when it cannot be placed in the box.
    bool Seed(SFallParticle& p, const D3DXVECTOR4& c, const D3DXVECTOR4& offset, const D3DXVECTOR4& displacement);

    IDirect3DVertexBuffer9* m_pVertices = nullptr;
    SFallParticleDesc m_desc{};
    std::vector<SFallParticle> m_particles;
    int m_nDrawn = 0;
    std::uint32_t m_nActive = 0;
    D3DXVECTOR4 m_displacement{0.0f, 0.0f, 0.0f, 0.0f};
    D3DXVECTOR4 m_last{0.0f, 0.0f, 0.0f, 1.0f};
    D3DXVECTOR4 m_velocity{0.0f, 0.0f, 0.0f, 0.0f};
};

class CRain : public CFallParticle {
public:
    struct SVertex {
        float x, y, z;
        D3DCOLOR colour;
    };
    int CreateVertexBuffer(C3DDevice* device) override;
    void BuildVertices(C3DDevice* device, const CViewFrustum& frustum) override;
    void SetColour(const D3DXVECTOR4& colour) { m_colour = colour; }

protected:
    void DrawKind(C3DDevice* device) override;

private:
    D3DXVECTOR4 m_colour{1.0f, 1.0f, 1.0f, 1.0f};
};

class CSnow : public CFallParticle {
public:
    struct SVertex {
        float x, y, z;
        D3DCOLOR colour;
        float u, v;
    };
    ~CSnow() override;
    int Create(C3DDevice* device, const SFallParticleDesc& desc, CTextureCreator* creator);
    void Release() override;
    int CreateVertexBuffer(C3DDevice* device) override;
    void BuildVertices(C3DDevice* device, const CViewFrustum& frustum) override;
    void SetColour(const D3DXVECTOR4& colour) { m_colour = colour; }

protected:
    void DrawKind(C3DDevice* device) override;

private:
    C3DResource* m_pTexture = nullptr;
    D3DXVECTOR4 m_colour{1.0f, 1.0f, 1.0f, 1.0f};
};

class CRainSplash : public CDXDeviceMemory {
public:
    enum { MAX_RINGS = 8, GRID = 16 };
    struct SRing {
        float age, size, finalSize, u, v, cosine, sine;
    };

    CRainSplash() = default;
    ~CRainSplash() override;
    CRainSplash(const CRainSplash&) = delete;
    CRainSplash& operator=(const CRainSplash&) = delete;

    int Create(C3DDevice* device, CTextureCreator* creator);
    void SetIntensity(float x);
    void Update(float dt);
    void Draw(C3DDevice* device);
    void Release();

    void OnLostDevice(C3DDevice* device) override;
    int OnResetDevice(C3DDevice* device) override;
    void OnDestroyDevice(C3DDevice* device) override;

    // The final size of a new ring at an intensity (0: none).
    static float FinalSize(float intensity);

    float GetIntensity() const { return m_fIntensity; }
    std::uint32_t GetRingCount() const { return m_nRings; }
    const SRing& GetRing(std::uint32_t i) const { return m_rings[i]; }
    float GetAccumulator() const { return m_fAccumulator; }

private:
    int CreateBuffers(C3DDevice* device);
    void ReleaseBuffers();
    void Spawn();

    IDirect3DVertexBuffer9* m_pGrid = nullptr;
    IDirect3DIndexBuffer9* m_pIndices = nullptr;
    std::uint32_t m_nRings = 0;
    float m_fAccumulator = 0.0f;
    float m_fIntensity = 0.0f;
    float m_fGridDistance = 100000.0f;
    SRing m_rings[MAX_RINGS] = {};
    float m_fRepeatX = 1000.0f;
    float m_fRepeatZ = 1000.0f;
    C3DResource* m_pTexture = nullptr;
    D3DXVECTOR4 m_colour{1.0f, 1.0f, 1.0f, 1.0f};
};
