// One square, periodic patch of ocean by the statistical wave method: a
// random spectrum of amplitudes drawn once from a wind-driven wave spectrum,
// advanced in time by the deep-water dispersion relation and brought back
// to a height field and two slope fields by two-dimensional Fourier
// transforms. The choppy tile adds a horizontal displacement that sharpens
// the crests. The tile also keeps the vertex grid of the patch and the
// triangle-strip index sets of its detail levels, whose +x and +z edges
// meet neighbours of any level without cracks.
//
// Lengths are world units, time seconds. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "d3d9/d3dx9.h"
#include "world/sea/fft.h"

// The argument record of Init: N, M, Lx, Ly, Lz, a fourth size, the wind
// (four values), gravity, amplitude and the number of detail levels.
struct SWaterTileDesc {
    std::uint32_t columns;
    std::uint32_t rows;
    float sizeX, sizeY, sizeZ, sizeW;
    float windX, windY, windZ, windW;
    float gravity;
    float amplitude;
    std::uint32_t levels;
};

// The choppy tile's record: the choppiness between amplitude and levels.
struct SChoppyWaterTileDesc {
    std::uint32_t columns;
    std::uint32_t rows;
    float sizeX, sizeY, sizeZ, sizeW;
    float windX, windY, windZ, windW;
    float gravity;
    float amplitude;
    float choppiness;
    std::uint32_t levels;
};

// A vertex in main memory: (x, height, z, 1) and the slope normal
// (slope x, 1, slope z, 0), not normalised.
struct SWaterVertex {
    float x, y, z, w;
    float nx, ny, nz, nw;
};

// One index set: first index, primitives (indices - 2, a strip), end index,
// lowest vertex index (0) and the vertex count twice.
struct SLodIndexRange {
    std::uint32_t first;
    std::uint32_t primitives;
    std::uint32_t end;
    std::uint32_t minVertex;
    std::uint32_t vertices;
    std::uint32_t vertices2;
};

class CStatisticalWaterTile {
public:
    CStatisticalWaterTile() = default;
    virtual ~CStatisticalWaterTile() = default;
    CStatisticalWaterTile(const CStatisticalWaterTile&) = delete;
    CStatisticalWaterTile& operator=(const CStatisticalWaterTile&) = delete;

    // Seeds the 15-bit generator from the clock, builds every table, draws
    // the noise and the initial amplitudes and the index sets. Only 64 x 64
    // works (the transforms are fixed at that size): any other size, a
    // non-positive tile size or no detail level is refused (false).
    bool Init(const SWaterTileDesc& desc);

    // The surface at time t (taken modulo a positive repeat period). With
    // a clock, the ticks of the spectrum step and of the transform and
    // vertex step go to the outputs given.
    using ClockFunction = std::uint64_t (*)();
    void Update(float t, ClockFunction clock = nullptr, std::uint64_t* spectrumTicks = nullptr,
                std::uint64_t* transformTicks = nullptr);

    // Each recomputes the initial amplitudes at once when asked.
    void SetWind(const D3DXVECTOR4& wind, bool recompute);
    void SetTileSize(float x, float y, float z, float w, bool recompute);
    void SetGravity(float g, bool recompute);
    void SetAmplitude(float a, bool recompute);
    // A negative length switches the damping of small waves off.
    void SetSmallWaveCutoff(float length, bool recompute);
    void SetRepeatPeriod(float period, bool recompute);
    // 0 Phillips, 1 Pierson-Moskowitz; any other leaves the amplitudes.
    void SetSpectrumModel(std::uint32_t model, bool recompute);
    // 0 gives waves against the wind no amplitude (Phillips only).
    void SetCounterWindWaves(std::uint32_t on, bool recompute);
    void RegenerateNoise();
    void RecomputeSpectrum();

    virtual void GetVertex(D3DXVECTOR4& position, D3DXVECTOR4& normal, int column, int row) const;
    virtual void SetFrequencyValue(int index, const D3DXVECTOR4& k, float re, float im);
    virtual void TransformToSpatial();

    // Height of the displaced surface under (x, z) relative to the tile's
    // origin, repeating the tile without end; the unit normal when asked.
    // A position that is not finite answers 0 with the normal (0, 1, 0).
    float GetHeightAt(float x, float z, D3DXVECTOR4* normal) const;
    float GetMaxAbsHeight() const;

    // The wave vector of a column and row, its angular frequency and the
    // spectrum value the current settings give it.
    D3DXVECTOR4 WaveVector(int column, int row) const;
    float AngularFrequency(const D3DXVECTOR4& k) const;
    float Spectrum(const D3DXVECTOR4& k) const;
    // A Gaussian number by the polar method (one value kept for the next
    // call).
    float Gaussian();

    const std::vector<SWaterVertex>& GetVertices() const { return m_vertices; }
    const std::vector<std::uint16_t>& GetIndices() const { return m_indices; }
    std::uint32_t GetIndexCount() const { return static_cast<std::uint32_t>(m_indices.size()); }
    const std::vector<SLodIndexRange>& GetRanges() const { return m_ranges; }
    const SLodIndexRange& GetRange(int a, int b, int c) const;
    std::uint32_t GetLevelCount() const { return m_nLevels; }
    std::uint32_t GetColumns() const { return m_nColumns; }
    std::uint32_t GetRows() const { return m_nRows; }
    float GetSizeX() const { return m_size[0]; }
    float GetSizeZ() const { return m_size[2]; }
    float GetRepeatPeriod() const { return m_fRepeatPeriod; }
    float GetAmplitude() const { return m_fAmplitude; }
    float GetCutoff() const { return m_fCutoff; }
    float GetCutoffSquared() const { return m_fCutoff2; }
    const D3DXVECTOR4& GetWind() const { return m_wind; }
    // The initial amplitude and the noise of an element (re, im).
    const float* GetInitialAmplitude(int index) const { return &m_h0[static_cast<std::size_t>(index) * 2]; }
    const float* GetNoise(int index) const { return &m_noise[static_cast<std::size_t>(index) * 2]; }
    float GetHeightValue(int index) const { return m_re[static_cast<std::size_t>(index)]; }
    const CFft* GetFft() const { return m_pFft.get(); }
    // Replaces the transform (tests compare the strategies).
    void SetFft(std::unique_ptr<CFft> fft) { m_pFft = std::move(fft); }

    // The index count of set (a, b, c) for the grid, by the closed form.
    static std::uint32_t IndexCount(std::uint32_t columns, std::uint32_t rows, int a, int b, int c);

protected:
    std::size_t Count() const { return static_cast<std::size_t>(m_nColumns) * m_nRows; }
    void BuildVertices();
    void BuildIndexSets(std::uint32_t levels);

    std::uint32_t m_nColumns = 0, m_nRows = 0, m_nHalfColumns = 0, m_nHalfRows = 0;
    float m_size[4] = {};
    float m_half[3] = {};
    float m_sizeW = 0.0f;
    float m_step[4] = {};
    float m_dx[2] = {}, m_dz[2] = {};
    D3DXVECTOR4 m_wind{0.0f, 0.0f, 0.0f, 0.0f};
    float m_fGravity = 0.0f;
    float m_fAmplitude = 0.0f;
    std::vector<float> m_h0;
    std::vector<float> m_re, m_im, m_slopeXRe, m_slopeXIm, m_slopeZRe, m_slopeZIm;
    float m_fCutoff = 0.0f, m_fCutoff2 = 0.0f;
    std::vector<float> m_x, m_z;
    std::vector<float> m_noise;
    std::vector<std::uint32_t> m_rowOffset;
    std::vector<std::uint32_t> m_mirror;
    std::unique_ptr<CFft> m_pFft;
    std::uint32_t m_nModel = 0;
    std::uint32_t m_bCounterWind = 1;
    std::vector<std::uint16_t> m_indices;
    std::vector<SWaterVertex> m_vertices;
    std::uint32_t m_nLevels = 1;
    std::vector<SLodIndexRange> m_ranges;
    float m_fRepeatPeriod = 0.0f;
    // The angular frequency of each element, and whether a setting changed
    // them since.
    std::vector<float> m_omega;
    bool m_bFrequenciesStale = true;
    // The polar method's second value.
    float m_fCachedGaussian = 0.0f;
    bool m_bGaussianCached = false;
};

class CChoppyWaterTile : public CStatisticalWaterTile {
public:
    using CStatisticalWaterTile::Init;
    bool Init(const SChoppyWaterTileDesc& desc);

    void GetVertex(D3DXVECTOR4& position, D3DXVECTOR4& normal, int column, int row) const override;
    void SetFrequencyValue(int index, const D3DXVECTOR4& k, float re, float im) override;
    void TransformToSpatial() override;

    void SetChoppiness(float lambda) { m_fChoppiness = lambda; }
    float GetChoppiness() const { return m_fChoppiness; }

private:
    float m_fChoppiness = 0.0f;
    std::vector<float> m_dispXRe, m_dispXIm, m_dispZRe, m_dispZIm;
};
