// The sea-and-sky environment as the sea scene and its managers use it: the
// cloud renderers with their piece operators and data readers.
// Placeholder: each object holds the least behaviour its callers need until
// the sea and sky are built: it keeps what it is given, counts its calls and
// answers success; nothing is drawn.
#pragma once

#include <array>
#include <string>

#include "common/currentcontext.h"
#include "d3d9/d3dx9.h"
#include "engine3d/device/device.h"
#include "win32/windef.h"

// ---- Clouds ----------------------------------------------------------------------

// What the cloud renderers light the clouds with.
struct SCloudColorBlock {
    float detail = 0.0f;
    D3DXVECTOR4 direction{0.0f, -1.0f, 0.0f, 0.0f};
    D3DXVECTOR4 colour{0.0f, 0.0f, 0.0f, 0.0f};
    D3DXVECTOR4 secondColour{0.0f, 0.0f, 0.0f, 0.0f};
    float factor = 1.0f;
};

// The square the pieces of one cloud cell are laid out in.
struct SCloudPieceSet {
    float originX = 0.0f, originZ = 0.0f;
    float side = 0.0f;
    float start = 0.0f;
    int rows = 0;
    float spacing = 0.0f;
    void Init(float squareSide, float squareStart, int rowCount, float rowSpacing)
    {
        side = squareSide;
        start = squareStart;
        rows = rowCount;
        spacing = rowSpacing;
    }
};

// A cloud piece operator: the pieces of one cloud cell. It keeps the
// settings it was given, the active piece count, where the pieces were laid
// out and how far the wind has moved them.
class CCloudPiecesOperator {
public:
    virtual ~CCloudPiecesOperator() = default;
    void InitOperator(int maxPieces, float value, float halfSize, float radius, float farDistance)
    {
        m_nOperatorMax = maxPieces;
        m_fValue = value;
        m_fHalfSize = halfSize;
        m_fRadius = radius;
        m_fFarDistance = farDistance;
    }
    void SetActivePieces(int count) { m_nActive = count; }
    // Lays the active pieces out around a middle point.
    void LayOut(float middleX, float middleZ)
    {
        m_layoutX = middleX;
        m_layoutZ = middleZ;
        m_driftX = m_driftZ = 0.0f;
        ++m_nLayouts;
    }
    // Moves the pieces along the wind.
    void Drift(float x, float z)
    {
        m_driftX += x;
        m_driftZ += z;
    }
    // How much of a ray the cell's clouds cover (0..1): the share of the
    // pieces that are active.
    float GetDensity() const
    {
        if (m_nOperatorMax <= 0 || m_nActive <= 0) return 0.0f;
        const float d = static_cast<float>(m_nActive) / static_cast<float>(m_nOperatorMax);
        return d > 1.0f ? 1.0f : d;
    }
    SCloudPieceSet& GetPieceSet() { return m_pieces; }
    const SCloudPieceSet& GetPieceSet() const { return m_pieces; }
    int GetActivePieces() const { return m_nActive; }
    int GetLayoutCount() const { return m_nLayouts; }
    float GetLayoutX() const { return m_layoutX; }
    float GetLayoutZ() const { return m_layoutZ; }
    float GetDriftX() const { return m_driftX; }
    float GetDriftZ() const { return m_driftZ; }
    float GetHalfSize() const { return m_fHalfSize; }
    float GetRadius() const { return m_fRadius; }

private:
    int m_nOperatorMax = 0;
    float m_fValue = 0.0f, m_fHalfSize = 0.0f, m_fRadius = 0.0f, m_fFarDistance = 0.0f;
    int m_nActive = 0;
    int m_nLayouts = 0;
    float m_layoutX = 0.0f, m_layoutZ = 0.0f, m_driftX = 0.0f, m_driftZ = 0.0f;
    SCloudPieceSet m_pieces;
};

// The renderers of the cloud planes and the cloud pieces; both sit on the
// device's restore list.
class CCloudRendererBase : public CDXDeviceMemory {
public:
    int Create(C3DDevice*)
    {
        ++m_nCreates;
        return 1;
    }
    void Release() { ++m_nReleases; }
    void Prepare(C3DDevice*) { ++m_nPrepares; }
    void Draw(C3DDevice*) { ++m_nDraws; }
    // Reads the renderer's data file; answers success.
    bool LoadData(const std::string& path)
    {
        m_dataPath = path;
        return true;
    }
    void OnLostDevice(C3DDevice*) override {}
    int OnResetDevice(C3DDevice*) override { return 1; }
    void OnDestroyDevice(C3DDevice*) override { Release(); }
    int GetCreateCount() const { return m_nCreates; }
    int GetReleaseCount() const { return m_nReleases; }
    int GetDrawCount() const { return m_nDraws; }
    const std::string& GetDataPath() const { return m_dataPath; }

private:
    int m_nCreates = 0, m_nReleases = 0, m_nPrepares = 0, m_nDraws = 0;
    std::string m_dataPath;
};
class CCloudPlaneRenderer : public CCloudRendererBase {};
class CCloudPiecesOperatorRenderer : public CCloudRendererBase {};

// The value the cloud renderers share (set to 0.1 when a cloud manager is
// made), held by the application or a test.
class CCloudRendererShare : public CCurrentContext<CCloudRendererShare> {
public:
    float value = 0.0f;
};
float& CloudRendererShare();

// ---- Cloud types -------------------------------------------------------------------

// What the cloud piece data tells of one cloud type: the height parameter
// and base of its clouds, whether it brings precipitation and whether that
// falls as snow. Until the cloud piece data is read, fixed values: types 4
// and 5 bring precipitation, type 5 as snow.
struct SCloudTypeInfo {
    float heightParameter = 100000.0f;
    float base = 300000.0f;
    BYTE precipitation = 0;
    BYTE snow = 0;
};
SCloudTypeInfo GetCloudTypeInfo(int type);
