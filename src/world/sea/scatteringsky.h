// The scattering sky dome: a hemisphere of radius R under the camera,
// coloured per vertex by a small analytic scattering model (a base colour
// that gives way to the light's colour near the horizon, a forward glow
// around the light, an extinction tint, an ambient term and a haze towards
// the horizon). The colour is computed on the CPU into the vertices (modes 1
// and 2) or by vertex shader 501 from eight constant registers c5 to c12
// that carry exactly the terms of the CPU formula (mode 0).
//
// The continuous sky follows a sun and a moon, blends its day and night
// colour records by a daylight factor and a night blend and lights the night
// sky by the moon.
#pragma once

#include <cstdint>

#include "d3d9/d3d9.h"
#include "d3d9/d3dx9.h"
#include "engine3d/device/device.h"
#include "win32/windef.h"

class CCamera;

struct SSkyColour {
    float red, green, blue, alpha;
    // A fraction of the dome radius: heights are divided by distance x R.
    float distance;
    float strength;
};

struct SSkyLight {
    float red, green, blue, alpha;
    float intensity;
    // The phase asymmetry; never exactly +1 or -1.
    float g;
    float glow;
    float cosineWeight;
};

struct SSkyColourSet {
    SSkyColour A;  // base
    SSkyColour B;  // extinction
    SSkyColour C;  // haze
    float E[4];    // ambient
    SSkyLight D;   // light
};
static_assert(sizeof(SSkyColourSet) == 120);

struct SSkyColourSetEx {
    SSkyColourSet set;
    SSkyColour F;  // second extinction colour
    SSkyColour G;  // night base colour
    SSkyLight H;   // night light
};

// The packed 76-byte set of the sea's colour data: 0 light D, 16 colour A,
// 24 colour B, 32 colour C, 40 ambient E, 44 light H, 60 colour G, 68
// colour F. A packed colour is three colour bytes, a strength percentage
// byte and a float distance; a packed light three colour bytes, an
// intensity percentage byte and the floats g, glow and cosine weight; the
// ambient four colour bytes.
inline constexpr DWORD PACKED_COLOUR_SET_SIZE = 76;
struct SPackedSkyColourSet {
    BYTE bytes[PACKED_COLOUR_SET_SIZE];
};
void UnpackColourSet(SSkyColourSetEx& out, const BYTE* packed);
void PackColourSet(const SSkyColourSetEx& set, BYTE* packed);

// Distances of A, B, C non-zero and the g of D neither 1 nor -1.
bool IsValidColourSet(const SSkyColourSet& set);
// The same with F, G and H.
bool IsValidColourSet(const SSkyColourSetEx& set);
// Every float of the records from a towards b by t.
SSkyColourSetEx BlendColourSetEx(const SSkyColourSetEx& a, const SSkyColourSetEx& b, float t);

// The 68-byte dome description.
struct SSkyDomeDesc {
    float light[3];
    BYTE D[16];
    BYTE A[8];
    BYTE B[8];
    BYTE C[8];
    BYTE E[4];
    std::int32_t rings;
    std::int32_t segments;
    std::int32_t flags;
};
static_assert(sizeof(SSkyDomeDesc) == 68);

class CScatteringSkyDome : public CDXDeviceMemory {
public:
    enum { MODE_SHADER = 0, MODE_PER_FRAME = 1, MODE_ONCE = 2 };
    enum { FLAG_DAYLIGHT = 1, FLAG_ELEVATION = 2, FLAG_DIM_AMBIENT = 4 };
    enum { REG_FIRST = 5, REG_COUNT = 8 };
    static constexpr int kShaderId = 501;

    CScatteringSkyDome();
    ~CScatteringSkyDome() override;
    CScatteringSkyDome(const CScatteringSkyDome&) = delete;
    CScatteringSkyDome& operator=(const CScatteringSkyDome&) = delete;

    int Init(C3DDevice* device, const SSkyDomeDesc& desc, float radius, int mode);
    int InitFromDescription(const SSkyDomeDesc& desc);
    void ResetDescription(const SSkyDomeDesc& desc);
    void GetDescription(SSkyDomeDesc& out) const;
    int SetRadius(C3DDevice* device, float radius);
    int SetMode(C3DDevice* device, int mode);
    int SetSunDirection(const D3DXVECTOR4& direction);
    void Refresh();
    void Draw(C3DDevice* device, const D3DXVECTOR4& centre);
    void GetFogColour(D3DXVECTOR4& out, const CCamera* camera) const;
    void ColourTowardsLight(D3DXVECTOR4& out) const;
    void SkyColour(D3DXVECTOR4& out, float cosAngle, float baseFactor, float extinctionFactor, float hazeFactor) const;
    // The colour the mesh gives the vertex at P (dome coordinates).
    void VertexColour(D3DXVECTOR4& out, const D3DXVECTOR4& p) const;
    // 1 with the source above the horizon, falling to 0 at 20 degrees below.
    static float DaylightFactor(const D3DXVECTOR4& direction);
    // Releases buffers, shader and declaration.
    void ReleaseAll();

    void OnLostDevice(C3DDevice* device) override;
    int OnResetDevice(C3DDevice* device) override;
    void OnDestroyDevice(C3DDevice* device) override;
    virtual void UpdateConstants();

    int GetMode() const { return m_nMode; }
    float GetRadius() const { return m_fRadius; }
    UINT GetRings() const { return m_nRings; }
    UINT GetSegments() const { return m_nSegments; }
    UINT GetVertexCount() const { return m_nRings * m_nSegments + 1; }
    UINT GetFanTriangles() const { return m_nSegments; }
    UINT GetStripTriangles() const { return m_nRings + 2 * m_nSegments * (m_nRings - 1) - 2; }
    const D3DXVECTOR4& GetLightDirection() const { return m_light; }
    const D3DXVECTOR4* GetConstants() const { return m_constants; }
    const SSkyColourSet& GetColourSet() const { return m_set; }
    bool HasBuffers() const { return m_pVertices && m_pIndices; }
    IDirect3DVertexBuffer9* GetVertexBuffer() const { return m_pVertices; }

protected:
    int CreateBuffers(C3DDevice* device);
    int FillVertices();
    int LoadVertexShader(C3DDevice* device);
    void SetupConstants(const D3DXVECTOR4& dir, const SSkyLight& D, const SSkyColour& A, const SSkyColour& B,
                        const SSkyColour& C, const float E[4], float a, float b);
    void ReleaseBuffers();
    // A dome position on the mesh.
    D3DXVECTOR4 MeshPosition(UINT index) const;

    IDirect3DVertexBuffer9* m_pVertices = nullptr;
    IDirect3DIndexBuffer9* m_pIndices = nullptr;
    IDirect3DVertexShader9* m_pShader = nullptr;
    IDirect3DVertexDeclaration9* m_pDeclaration = nullptr;
    int m_nMode = MODE_SHADER;
    float m_fRadius = 10000.0f;
    bool m_bDirty = true;
    SSkyColourSet m_set{};
    D3DXVECTOR4 m_light{0.0f, -1.0f, 0.0f, 0.0f};
    UINT m_nSegments = 0;
    UINT m_nRings = 0;
    UINT m_nFlags = 0;
    D3DXVECTOR4 m_constants[REG_COUNT];
    float m_fTwilight;
    C3DDevice* m_pDevice = nullptr;
};

class CScatteringContinuousSky : public CScatteringSkyDome {
public:
    CScatteringContinuousSky();

    void SetLightDirections(const D3DXVECTOR4& sun, const D3DXVECTOR4& moon);
    void SetColourSet(const SSkyColourSetEx& set);
    static void BlendColourSets(SSkyColourSetEx& out, const SSkyColourSetEx& a, const SSkyColourSetEx& b, float t);
    void SetNightBlend(float value);
    void ColourTowardsMoon(D3DXVECTOR4& out) const;
    int SetColourSetBase(const SSkyColourSet& set);
    void UpdateConstants() override;

    float GetNightBlend() const { return m_fNightBlend; }
    float GetDaylight() const { return m_fDaylight; }
    float GetMoonlight() const { return m_fMoonlight; }
    const D3DXVECTOR4& GetMoonDirection() const { return m_moon; }

private:
    float m_fNightBlend = 0.0f;
    float m_fDaylight = 1.0f;
    float m_fMoonlight = 0.0f;
    D3DXVECTOR4 m_moon{0.0f, -1.0f, 0.0f, 0.0f};
    SSkyLight m_H{1.0f, 1.0f, 1.0f, 1.0f, 0.3f, 0.6f, 0.0f, 0.0f};
    SSkyColour m_G{0.1f, 0.1f, 0.6f, 1.0f, 0.2f, 0.3f};
    SSkyColour m_F{1.0f, 0.8f, 0.4f, 1.0f, 0.1f, 0.5f};
};
