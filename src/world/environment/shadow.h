// The character shadows of the land and building scenes. The blob shadow
// draws a textured quad under each character, turned to the ground normal
// and sized by the character's model kind; the projected shadow renders the
// player's character from the light into a 128 x 128 target, blurs it into
// a second one and projects that onto the ground drawn after it, faded out
// on the character's side away from the light. The building scene makes
// its shadow with the projected technique disabled.
#pragma once

#include "d3d9/d3d9.h"
#include "d3d9/d3dx9.h"
#include "engine3d/core/camera.h"
#include "engine3d/device/device.h"
#include "world/terrain/texturesection.h"

class C3DObject;

// What the shadow needs of a character model.
struct SShadowCaster {
    int kind = 0;
    // The model table's size value and height offset of the kind.
    float size = 0.0f;
    float heightOffset = 0.0f;
    D3DXVECTOR4 position{0.0f, 0.0f, 0.0f, 1.0f};
    D3DXVECTOR4 direction{0.0f, 0.0f, 1.0f, 0.0f};
    D3DXVECTOR4 boxMin{0.0f, 0.0f, 0.0f, 1.0f};
    D3DXVECTOR4 boxMax{0.0f, 0.0f, 0.0f, 1.0f};
    D3DXMATRIX world;
    D3DXVECTOR4 groundNormal{0.0f, 1.0f, 0.0f, 0.0f};
    float fade = 1.0f;
    // Draws itself into the shadow map.
    C3DObject* model = nullptr;
};

class CShadow : public CDXDeviceMemory {
public:
    static constexpr UINT kTargetSize = 128;
    static constexpr UINT kBlobVertexCount = 36;
    static constexpr UINT kBlobStride = 20;

    // Direction and colour as four floats each (16 bytes apiece).
    CShadow(C3DDevice* device, const BYTE* lightDirection, const BYTE* shadowColour, BOOL projectedDisabled);
    ~CShadow() override;
    CShadow(const CShadow&) = delete;
    CShadow& operator=(const CShadow&) = delete;

    // 1 when the blob file was read.
    int CreateResources(C3DDevice* device);
    void ReleaseResources();
    void OnLostDevice(C3DDevice*) override { ReleaseResources(); }
    int OnResetDevice(C3DDevice* device) override
    {
        CreateResources(device);
        return 1;
    }
    void OnDestroyDevice(C3DDevice*) override { ReleaseResources(); }

    // The start vertex of the kind's blob quad; -1 for none.
    static int BlobStartVertex(int kind, float size);

    bool HasProjected() const { return m_pTargetA && m_pTargetB && m_pBlurIndices && m_pBlurVertices; }
    bool HasBlob() const { return m_pBlobTexture && m_pBlobVertices; }
    IDirect3DTexture9* GetBlurredTexture() const { return m_pTargetB; }
    IDirect3DTexture9* GetClipTexture() const { return m_pClipTexture; }
    IDirect3DVertexBuffer9* GetBlobVertices() const { return m_pBlobVertices; }
    const D3DXVECTOR4& GetLightDirection() const { return m_light; }
    const D3DXVECTOR4& GetColour() const { return m_colour; }

    // Before the frame's scene: draws in a scene of its own.
    void RenderShadowMap(C3DDevice* device, const SShadowCaster& caster);
    void BeginProjectedShadow(C3DDevice* device, const SShadowCaster& caster);
    void EndProjectedShadow(C3DDevice* device);
    void BeginBlobShadows(C3DDevice* device);
    void DrawBlobShadow(C3DDevice* device, const SShadowCaster& caster, float alpha);
    void EndBlobShadows(C3DDevice* device);

    // The blob texture and vertices from an open blob file; false, with
    // neither, when its sizes and offsets reach past it.
    bool LoadBlob(C3DDevice* device, IFile& file);

private:
    bool ReadBlobFile(C3DDevice* device);
    // The caster's bounding sphere: centre and radius.
    static float Sphere(const SShadowCaster& caster, D3DXVECTOR3* centre);
    D3DXMATRIX LightView(const D3DXVECTOR3& centre) const;

    IDirect3DTexture9* m_pTargetA = nullptr;
    IDirect3DTexture9* m_pTargetB = nullptr;
    IDirect3DTexture9* m_pClipTexture = nullptr;
    IDirect3DTexture9* m_pBlobTexture = nullptr;
    IDirect3DIndexBuffer9* m_pBlurIndices = nullptr;
    IDirect3DVertexBuffer9* m_pBlurVertices = nullptr;
    IDirect3DVertexBuffer9* m_pBlobVertices = nullptr;
    D3DXVECTOR4 m_light{0.0f, -1.0f, 0.0f, 0.0f};
    CCamera m_lightCamera;
    D3DXVECTOR4 m_colour{0.0f, 0.0f, 0.0f, 1.0f};
    BOOL m_bProjectedDisabled;
    bool m_bClipPlanes = false;
};
