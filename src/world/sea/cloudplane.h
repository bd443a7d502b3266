// Cloud planes: a curved, textured cloud layer over the viewer, a square
// grid of n x n cells (rows along world z, columns along world x) whose
// vertices sag from a top height over the viewer towards the horizon, with
// a tiled texture scrolling with the wind and an alpha fading towards the
// grid's edge. A plane fades in and out as a whole and can tell how opaque
// the layer is where a segment passes through it. The renderer writes the
// grids of its planes into one dynamic buffer and draws each as one indexed
// strip.
#pragma once

#include <string>
#include <vector>

#include "d3d9/d3d9.h"
#include "d3d9/d3dx9.h"
#include "engine3d/device/device.h"
#include "win32/windef.h"

class C3DResource;
class CCamera;
class CTextureCreator;
class CViewFrustum;
struct SCloudLighting;

struct SCloudPlaneParams {
    BYTE followsCamera = 0;
    float originFirst = 0.0f;
    float originSecond = 0.0f;
    float extent = 0.0f;
    DWORD cells = 1;
    float repeat = 1.0f;
};

class CCloudPlane {
public:
    enum { OFF = 0, SHOWN = 1, FADING_IN = 2, FADING_OUT = 3 };
    // Grids above this many cells a side are held to it (the strip's 16-bit
    // indices).
    static constexpr DWORD kMaxCells = 128;
    struct SVertex {
        float x, y, z;
        D3DCOLOR diffuse;
        float u, v;
    };

    void Init(const SCloudPlaneParams& params);
    void Show(bool atOnce);
    void Hide(bool atOnce);
    void Update(const CCamera* camera, const D3DXVECTOR2& scrollStep, float dt, bool fadingAllowed, float height);
    bool IsVisible(const CViewFrustum& frustum);
    // (n + 1)^2 vertices at out for the eye (z, x); false when off, not
    // visible or wholly transparent.
    bool FillVertices(const D3DXVECTOR2& eye, const SCloudLighting& lighting, SVertex* out);
    float EdgeFade(DWORD row, DWORD column) const;
    // The layer's height over a horizontal offset (z, x) from the eye.
    float LayerHeight(float offsetFirst, float offsetSecond) const;
    // The opacity where the segment S-E crosses the layer; false when off,
    // missing the grid, ending below the layer or crossing nothing opaque.
    bool GetRayOpacity(const D3DXVECTOR4& start, const D3DXVECTOR4& end, D3DXVECTOR4* hit, float* opacity) const;
    // The cell of a coordinate along one axis (the far border in the last).
    int CellOf(float coordinate, float origin) const;

    DWORD GetCells() const { return m_nCells; }
    float GetCellSize() const { return m_fCellSize; }
    float GetOriginFirst() const { return m_originFirst; }
    float GetOriginSecond() const { return m_originSecond; }
    float GetScrollFirst() const { return m_scrollFirst; }
    float GetScrollSecond() const { return m_scrollSecond; }
    float GetReferenceFar() const { return m_fReferenceFar; }
    int GetState() const { return m_state; }
    float GetAlpha() const { return m_fAlpha; }
    bool WasVisible() const { return m_bVisible != 0; }

private:
    float m_originFirst = 0.0f, m_originSecond = 0.0f;
    DWORD m_nCells = 1;
    float m_fRepeat = 1.0f;
    float m_fCellSize = 1.0f;
    float m_fReferenceFar = 0.0f;
    float m_scrollFirst = 0.0f, m_scrollSecond = 0.0f;
    BYTE m_bFollows = 0;
    BYTE m_state = OFF;
    float m_fAlpha = 0.0f;
    BOOL m_bVisible = FALSE;
    float m_fHeight = 0.0f;
};

class CCloudPlaneRenderer : public CDXDeviceMemory {
public:
    CCloudPlaneRenderer() = default;
    ~CCloudPlaneRenderer() override;
    CCloudPlaneRenderer(const CCloudPlaneRenderer&) = delete;
    CCloudPlaneRenderer& operator=(const CCloudPlaneRenderer&) = delete;

    // No planes: true with nothing to draw. The texture is the whole file.
    bool Create(C3DDevice* device, CTextureCreator* creator, const SCloudLighting* lighting, const std::string& path,
                const std::vector<CCloudPlane*>& planes);
    void FillVertices(C3DDevice* device);
    void Render(C3DDevice* device);
    void RenderMask(C3DDevice* device, float alphaReference);

    void OnLostDevice(C3DDevice* device) override;
    int OnResetDevice(C3DDevice* device) override;
    void OnDestroyDevice(C3DDevice* device) override;

    DWORD GetWrittenPlanes() const { return m_nWritten; }
    DWORD GetCells() const { return m_nCells; }
    bool HasBuffers() const { return m_pVertices && m_pIndices; }
    UINT GetStripTriangles() const { return 2 * m_nCells * (m_nCells + 1) - 2; }

private:
    bool CreateBuffers(C3DDevice* device);
    void ReleaseBuffers();
    void DrawPlanes(C3DDevice* device);

    IDirect3DIndexBuffer9* m_pIndices = nullptr;
    IDirect3DVertexBuffer9* m_pVertices = nullptr;
    std::vector<CCloudPlane*> m_planes;
    DWORD m_nWritten = 0;
    DWORD m_nCells = 0;
    C3DResource* m_pTexture = nullptr;
    const SCloudLighting* m_pLighting = nullptr;
    C3DDevice* m_pDevice = nullptr;
};
