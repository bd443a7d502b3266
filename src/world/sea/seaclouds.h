// The clouds over the 3 x 3 world cells around the player: each cell of the
// cloud type the server gives for it, moved by a wind that blends to each new
// wind over 25 seconds, and how much cloud lies toward the sun.
#pragma once

#include <array>
#include <memory>

#include "d3d9/d3dx9.h"
#include "engine3d/core/camera.h"
#include "engine3d/core/light.h"
#include "world/sea/seagrid.h"
#include "world/sea/seaweather.h"
#include "world/environment/seaenvironment.h"
#include "world/sea/cloudlighting.h"
#include "world/sea/cloudpieces.h"
#include "world/sea/cloudplane.h"

// The clouds of one cell: a cloud pieces operator over the cell's area.
class CCloudCell : public CCloudPiecesOperator {
public:
    enum { MAX_PIECES = 64, UNSET_CELL = -50 };
    static constexpr float kCellSize = 2560000.0f;
    static constexpr float kInnerRadius = 1280000.0f;
    static constexpr float kOuterRadius = 1810193.4f;

    // The operator with its 64 pieces, its area and the renderer.
    bool CreatePieces(CCloudPiecesOperatorRenderer* renderer, float farDistance);
    // Stores the cell, type and centre flag and scatters the pieces anew
    // around the cell's middle; the same cell again only changes the centre
    // flag (halving or doubling the pieces).
    void Place(const SSeaCell& cell, int type, bool centre);
    void Update(float dt, int type, float windX, float windZ, int windForce);
    void Reset();

    const SSeaCell& GetCell() const { return m_cell; }
    int GetType() const { return m_nType; }
    bool IsCentre() const { return m_bCentre; }
    int GetPieceCount() const { return m_nPieces; }
    float GetFade() const { return m_fFade; }

private:
    void DrawPieceCount();
    void SetTarget();

    int m_nMaxPieces = MAX_PIECES;
    int m_nPieces = 0;
    bool m_bCentre = false;
    SSeaCell m_cell{UNSET_CELL, UNSET_CELL};
    float m_fFade = 0.1f;
    int m_nType = -1;
};

class CCloudManager {
public:
    CCloudManager();
    ~CCloudManager() { Release(nullptr); }
    CCloudManager(const CCloudManager&) = delete;
    CCloudManager& operator=(const CCloudManager&) = delete;

    // The renderers (on the device's restore list), the nine cells and the
    // cloud data of files 64 and 65; false when any of it fails.
    bool Create(C3DDevice* device, float farDistance, int cloudDetail);
    void Release(C3DDevice* device);
    // At field entry (null weather: no own character).
    void PlaceWithGrid(const CSeaAreaGrid* grid, const SSeaWeather* weather);
    void Update(const CSeaAreaGrid* grid, const CCamera* camera, float dt, float cover,
                const D3DXVECTOR4& lightDirection, const SSeaWeather* weather);
    void Prepare(C3DDevice* device);
    void Draw(C3DDevice* device, const D3DXVECTOR4& ambient);
    // The clouds' depth masks: the pieces above the alpha reference, the
    // planes above it raised to at least 0.6.
    void PrePass(C3DDevice* device, float alphaReference);
    // The height of the clouds' base at an offset from the camera.
    float GetCloudBaseHeight(float x, float z) const;
    D3DXVECTOR4 FilterLight(const D3DXVECTOR4& colour) const;
    void ApplyLight(const CParallelLight& light);
    // The centre cell's type brings precipitation.
    bool IsSnowing() const;
    // The centre cell's type has its snow byte set.
    bool IsSnowType() const;
    float GetDarkening() const { return m_fSunDensity; }
    float GetCoverWeight() const { return m_fOvercast; }

    bool IsReady() const { return m_bReady; }
    const SSeaCell& GetCurrentCell() const { return m_current; }
    // The cell object serving position i of the block.
    const CCloudCell& GetCellAt(int position) const { return m_cells[m_slots[static_cast<std::size_t>(position)]]; }
    int GetSlot(int position) const { return m_slots[static_cast<std::size_t>(position)]; }
    float GetClearWeight() const { return m_fClear; }
    float GetDryWeight() const { return m_fDry; }
    float GetLightDensity() const { return m_fLightDensity; }
    float GetWindX() const { return m_blendX; }
    float GetWindZ() const { return m_blendZ; }
    int GetWindForce() const { return m_blendForce; }
    float GetWindProgress() const { return m_fWindProgress; }
    // What the clouds are lit with (the light's direction and colours).
    const SCloudLighting& GetLighting() const { return m_lighting; }
    float GetCloudDetail() const { return m_fDetail; }
    float GetLightFactor() const { return m_fLightFactor; }
    CCloudPlaneRenderer* GetPlaneRenderer() const { return m_pPlanes.get(); }
    CCloudPiecesOperatorRenderer* GetPieceRenderer() const { return m_pPieces.get(); }

private:
    void PlaceBlock(const SSeaWeather& weather);
    void TakeWind(const SSeaWeather& weather, float dt);
    int CentreType() const { return GetCellAt(4).GetType(); }

    std::unique_ptr<CCloudPlaneRenderer> m_pPlanes;
    std::unique_ptr<CCloudPiecesOperatorRenderer> m_pPieces;
    float m_fOvercast = 0.0f;
    SSeaCell m_current;
    std::array<BYTE, 9> m_slots{0, 1, 2, 3, 4, 5, 6, 7, 8};
    std::array<CCloudCell, 9> m_cells;
    bool m_bReady = false;
    float m_windX = 0.0f, m_windZ = 1.0f;
    int m_windForce = 0;
    float m_prevX = 0.0f, m_prevZ = 1.0f;
    int m_prevForce = 0;
    float m_blendX = 0.0f, m_blendZ = 1.0f;
    int m_blendForce = 0;
    float m_fWindProgress = 1.0f;
    SCloudLighting m_lighting;
    float m_fDetail = 0.0f;
    float m_fLightFactor = 1.0f;
    float m_fClear = 1.0f;
    float m_fDry = 1.0f;
    float m_fSunDensity = 0.0f;
    float m_fLightDensity = 0.0f;
};
