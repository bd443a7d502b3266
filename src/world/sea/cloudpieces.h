// Cloud pieces: textured quads on a gently curved layer over the viewer
// that drift with the wind, fade in and out and come back upwind when they
// leave their area. An operator decides where each piece is and how opaque
// it is; the operator renderer writes the pieces of its operators into one
// dynamic vertex buffer every frame and draws it. The pieces renderer base
// (also that of the far clouds) owns the atlas texture, the buffer and the
// drawing states: fixed function, or lit per pixel with three stages or with
// multiply-add.
//
// Cloud texture packs (data files 64, 65 and 68) are resource packs whose
// entries start with a 24-byte header: "CDPT", the data offset from the
// entry's start, the data size, the atlas columns and rows (0 taken as 1)
// and a word not used; the data is a texture file.
//
// Positions in the cloud layer are 2D points (first = world z, second =
// world x); heights are world y.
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
class IFile;
struct SCloudLighting;

inline constexpr DWORD CLOUD_ENTRY_MAGIC = 0x54504443;  // "CDPT"
inline constexpr DWORD CLOUD_ENTRY_HEADER_SIZE = 24;
// Piece and far-cloud counts above this are refused before anything is made.
inline constexpr DWORD MAX_CLOUD_PIECES = 10000;

// The u and v range of one atlas cell.
struct SCloudCell {
    float uLow, uHigh, vLow, vHigh;
};

struct SCloudTexture {
    C3DResource* texture = nullptr;
    DWORD columns = 1;
    DWORD rows = 1;
    DWORD CellCount() const { return columns * rows; }
    // Cell k: rows run along u, columns along v.
    SCloudCell Cell(DWORD k) const;
};

class CCloudPiecesRenderer : public CDXDeviceMemory {
public:
    enum { MODE_FIXED = 0, MODE_THREE_STAGES = 1, MODE_MULTIPLY_ADD = 2 };
    struct SVertex {
        float x, y, z;
        D3DCOLOR diffuse;
        float u, v;
    };
    struct SLitVertex {
        float x, y, z;
        D3DCOLOR diffuse;
        D3DCOLOR specular;
        float u, v;
    };
    static constexpr DWORD kFixedFVF = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
    static constexpr DWORD kLitFVF = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;

    CCloudPiecesRenderer() = default;
    ~CCloudPiecesRenderer() override;
    CCloudPiecesRenderer(const CCloudPiecesRenderer&) = delete;
    CCloudPiecesRenderer& operator=(const CCloudPiecesRenderer&) = delete;

    // Opens the pack and creates from entry min(number, n - 1); false for a
    // missing file, a wrong magic or an empty pack.
    bool LoadPack(C3DDevice* device, CTextureCreator* creator, DWORD capacity, const SCloudLighting* lighting,
                  const std::string& path, DWORD textureNumber, BOOL dynamic);
    // Mode, buffer and the texture of the entry [offset, offset + size) of
    // the pack file; the result is whether the texture exists. An entry
    // whose header or data range leaves the entry makes no texture.
    bool Create(C3DDevice* device, CTextureCreator* creator, DWORD capacity, const SCloudLighting* lighting,
                IFile& pack, DWORD entryOffset, DWORD entrySize, BOOL dynamic);
    bool SetMode(C3DDevice* device, bool perPixel);
    bool CreateVertexBuffer(C3DDevice* device);

    bool Lock();
    void Unlock();
    // Room for k more triangles in the current mode's vertex size, or null.
    void* Reserve(DWORD triangles);
    void Advance(DWORD triangles);

    void Render(C3DDevice* device);
    void RenderMask(C3DDevice* device, float alphaReference);

    void OnLostDevice(C3DDevice* device) override;
    int OnResetDevice(C3DDevice* device) override;
    void OnDestroyDevice(C3DDevice* device) override;
    // Writes a static buffer (nothing here; the far clouds refill theirs).
    virtual void Fill() {}

    int GetMode() const { return m_nMode; }
    DWORD GetVertexSize() const { return m_nMode == MODE_FIXED ? sizeof(SVertex) : sizeof(SLitVertex); }
    DWORD GetCapacity() const { return m_nCapacity; }
    DWORD GetWrittenTriangles() const { return m_nWritten; }
    const SCloudTexture& GetTexture() const { return m_texture; }
    const SCloudLighting* GetLighting() const { return m_pLighting; }
    bool HasBuffer() const { return m_pVertices != nullptr; }
    IDirect3DVertexBuffer9* GetVertexBuffer() const { return m_pVertices; }
    BOOL IsDynamic() const { return m_bDynamic; }

protected:
    void ReleaseBuffer();
    void ReleaseTexture();
    // World matrix, stream and FVF of a draw.
    void BindGeometry(C3DDevice* device);

    const SCloudLighting* m_pLighting = nullptr;
    SCloudTexture m_texture;
    IDirect3DVertexBuffer9* m_pVertices = nullptr;
    BOOL m_bDynamic = TRUE;
    BYTE* m_pLocked = nullptr;
    DWORD m_nWritten = 0;
    DWORD m_nCapacity = 0;
    int m_nMode = MODE_FIXED;
    C3DDevice* m_pDevice = nullptr;
};

// The area of an operator: inner radius R, outer radius R', the camera far
// distance the sizes belong to and the centre.
struct SCloudPiecesArea {
    float inner = 0.0f;
    float outer = 0.0f;
    float referenceFar = 0.0f;
    float centreFirst = 0.0f;
    float centreSecond = 0.0f;
};

struct SCloudPiece {
    enum { FADING_IN = 0, SHOWN = 1, FADING_OUT = 2, HIDDEN = 3 };
    float angle = 0.0f;
    float density = 0.2f;
    float first = 0.0f, second = 0.0f;
    float a1 = 0.0f, a2 = 0.0f, b1 = 0.0f, b2 = 0.0f;
    float fade = 0.0f;
    DWORD cell = 0;
    BYTE state = HIDDEN;
    BOOL visible = FALSE;

    SCloudPiece() { SetSize(100.0f, 0.0f); }
    // A square of side s turned by the angle.
    void SetSize(float s, float turn);
    void FadeIn();
    void ShowAtOnce();
    void FadeOut();
    void HideAtOnce();
};

class CCloudPiecesOperatorRenderer;

class CCloudPiecesOperator {
public:
    CCloudPiecesOperator() = default;
    virtual ~CCloudPiecesOperator() = default;

    bool Create(DWORD count, float sizeFactor, const SCloudPiecesArea& area, CCloudPiecesOperatorRenderer* renderer,
                bool followsCamera);
    // The area {far, far x 1.42, far, (0, 0)}, following the camera.
    bool CreateAround(DWORD count, float sizeFactor, float farDistance, CCloudPiecesOperatorRenderer* renderer);
    void Scatter(const SCloudPiecesArea* area, const D3DXVECTOR2* upwind);
    void SetVisibleCount(DWORD count, const SCloudPiecesArea* area, const D3DXVECTOR2* upwind);
    void SetCoverage(float fraction);
    void SetCoverage(float fraction, const SCloudPiecesArea* area, const D3DXVECTOR2* upwind);
    void Update(float dt, const CCamera* camera, const D3DXVECTOR2& drift, const D3DXVECTOR2& upwind);
    void FillVertices(C3DDevice* device, float height);

    const SCloudPiecesArea& GetArea() const { return m_area; }
    const std::vector<SCloudPiece>& GetPieces() const { return m_pieces; }
    std::vector<SCloudPiece>& GetPieces() { return m_pieces; }
    DWORD GetPieceCount() const { return static_cast<DWORD>(m_pieces.size()); }
    DWORD GetTargetCount() const { return m_nTarget; }
    DWORD GetVisibleCount() const { return m_nVisible; }
    DWORD GetWrittenCount() const { return m_nWritten; }
    bool FollowsCamera() const { return m_bFollows; }
    float GetSizeFactor() const { return m_fSizeFactor; }
    // The share of pieces not hidden (0..1).
    float GetDensity() const;

    // Writes the six vertices of a piece at out in the renderer's mode; false
    // when the piece yields no quad.
    bool WritePiece(SCloudPiece& piece, const D3DXVECTOR2& eye, float height, const D3DXMATRIX& viewProjection,
                    const SCloudLighting& lighting, int mode, void* out) const;

private:
    D3DXVECTOR2 RandomPosition(const D3DXVECTOR2* upwind) const;
    void Respawn(SCloudPiece& piece, float density, DWORD cells, const D3DXVECTOR2* upwind) const;
    DWORD CellCount() const;

    SCloudPiecesArea m_area;
    float m_fSizeFactor = 0.3f;
    bool m_bFollows = false;
    std::vector<SCloudPiece> m_pieces;
    DWORD m_nWritten = 0;
    DWORD m_nTarget = 0;
    DWORD m_nVisible = 0;
    CCloudPiecesOperatorRenderer* m_pRenderer = nullptr;
};

class CCloudPiecesOperatorRenderer : public CCloudPiecesRenderer {
public:
    // Capacity 2 x the pieces of all operators; false for no operators or
    // no pieces, else that of LoadPack.
    bool Create(C3DDevice* device, CTextureCreator* creator, const std::vector<CCloudPiecesOperator*>& operators,
                const SCloudLighting* lighting, const std::string& path, DWORD textureNumber, BOOL dynamic);
    void FillVertices(C3DDevice* device, float height);
    const std::vector<CCloudPiecesOperator*>& GetOperators() const { return m_operators; }

private:
    std::vector<CCloudPiecesOperator*> m_operators;
};

// A uniform value in [0, 1] from the 15-bit generator.
float CloudRandom();
