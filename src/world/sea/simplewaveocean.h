// The simple wave ocean: five trochoid waves that turn with the wind, added
// by the vertex shader to a projected grid and evaluated on the processor
// too, so ships, mines and effects can ask the height and the normal of the
// water. The waves are re-phased around the camera's target point as the
// wind turns, so the water does not jump where the player looks. It draws
// through the flat ocean's technique chain with its own shaders.
#pragma once

#include "world/sea/gridocean.h"

class CDXSimpleWaveOcean : public CDXGridOcean {
public:
    static constexpr int kWaves = 5;
    static constexpr int kProfileEntries = 33;
    static constexpr UINT kColumns = 128;
    static constexpr UINT kRows = 160;
    static constexpr float kGravity = 980.0f;
    // Steepness of waves 0 to 3 and of wave 4.
    static constexpr float kSteepness[2] = {0.35f, 0.95f};

    // The waves exist from here: tile 1000, amplitude scale 1000, no wind,
    // direction +z.
    CDXSimpleWaveOcean();
    CDXSimpleWaveOcean(const CDXSimpleWaveOcean&) = delete;
    CDXSimpleWaveOcean& operator=(const CDXSimpleWaveOcean&) = delete;

    // Clock 0, the next update takes the wind at once, then the base.
    bool Create(C3DDevice* device) override;
    void SetTileSize(float size) override;
    void SetWaveAmplitude(float scale) override;
    // Speed |(x, z)|; the direction only for a wind above 0.000001.
    void SetWind(float x, float z) override;
    // The clock, the environment's wind (turning and relaxing after the
    // first update, at most a 1 s step), the waves re-phased around the
    // camera's target point and the texture scroll.
    void Update(float elapsed) override;
    void Draw(C3DDevice* device) override;
    float GetHeight(const D3DXVECTOR4& position) override;
    // The unit normal of the surface at the point (w 0); the height.
    float GetNormal(const D3DXVECTOR4& position, D3DXVECTOR4& normal) override;
    // The sum of the five amplitudes: the highest crest.
    float GetWaterLevel() override;
    float GetTime() override { return m_fTime; }

    // The wave state, for the scene and its tests.
    const D3DXVECTOR4& GetWaveVector(int i) const { return m_k[i]; }
    float GetWaveNumber(int i) const { return m_fWaveNumber[i]; }
    float GetAngularSpeed(int i) const { return m_fOmega[i]; }
    float GetAmplitude(int i) const { return m_fAmplitude[i]; }
    float GetPhaseOffset(int i) const { return m_fPhase[i]; }
    float GetWindSpeed() const { return m_fWindSpeed; }
    const D3DXVECTOR4& GetWindDirection() const { return m_windDirection; }
    const D3DXVECTOR4& GetTextureScroll() const { return m_scroll; }
    // Entry i: (height, slope) for steepness 0.35, then for 0.95.
    const D3DXVECTOR4& GetProfile(int i) const { return m_profile[i]; }

    // The phase of wave i at a world point at the ocean's clock.
    double GetPhase(int i, const D3DXVECTOR4& position) const;
    // Table position of a phase: p = theta 32 / 2 pi taken modulo 32; the
    // entry below and the fraction towards the next.
    static void TablePosition(double theta, int& entry, float& fraction);
    // Solves u - b sin u = x by u += r / (1 - b cos u) from u = x until the
    // residual |r| <= 1/256, with the engine's fast sine and cosine; the
    // iterations taken go to *steps when asked.
    static float SolveProfile(float x, float steepness, int* steps = nullptr);

    // The vertex constant c10 of the grid's trapezoid for the camera and the
    // view window; false when it is degenerate (nothing is drawn).
    bool ComputeTrapezoid(const CCamera& camera, float width, float bottom, float top, D3DXVECTOR4& c10);

private:
    void ComputeWaves();
    void RephaseAround(const D3DXVECTOR4& point);
    void BuildProfile();
    void SetWaveConstants(C3DDevice* device, const SOceanGridView& view);

    int m_bFirstUpdate = 1;
    float m_fTime = 0.0f;
    float m_fGravity = kGravity;
    float m_fPhase[kWaves] = {};
    D3DXVECTOR4 m_k[kWaves];
    float m_fOmega[kWaves] = {};
    float m_fWaveNumber[kWaves] = {};
    float m_fAmplitude[kWaves] = {};
    float m_fTileSize = 1000.0f;
    float m_fAmplitudeScale = 1000.0f;
    float m_fWindSpeed = 0.0f;
    D3DXVECTOR4 m_windDirection{0.0f, 0.0f, 1.0f, 0.0f};
    D3DXVECTOR4 m_profile[kProfileEntries];
    D3DXVECTOR4 m_scroll{0.0f, 0.0f, 0.0f, 0.0f};
};
