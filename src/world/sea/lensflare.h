// The sun's lens flare: additive textured squares on the line from the
// sun's place on the screen through the centre of view, dimmed by how much
// of the sun the scene hides. The hidden share is measured on the graphics
// card every frame without a read-back: the sun disc is drawn into a copy of
// the screen against the scene's depth, the square around the sun shrunk to
// 16 x 16 texels, and 256 one-pixel points add those texels into a 1 x 1
// target whose colour then multiplies every element.
#pragma once

#include <vector>

#include "d3d9/d3d9.h"
#include "d3d9/d3dx9.h"
#include "engine3d/device/device.h"
#include "win32/windef.h"

class C3DResource;
class CCamera;
class CTextureSet;

class CLensFlare : public CDXDeviceMemory {
public:
    struct FlareElement {
        DWORD image;
        float position;
        D3DXVECTOR4 colour;
        float size;
        float brightness;
    };
    using CFlareElementList = std::vector<FlareElement>;
    static constexpr DWORD kTextureSetKey = 0x02010000;
    static constexpr DWORD kImages = 7;

    // Where the flare lies for a camera: the sun point P on the plane
    // z = -(far - 100) in view space, the step Q to its mirror point, cosA
    // and the strength. False when the sun is not in front of the camera.
    struct SPlacement {
        D3DXVECTOR4 P;
        D3DXVECTOR4 Q;
        float cosA;
        float strength;
    };
    // The sun window on a W x H screen (after sliding it inside); false
    // when it lies wholly off the screen.
    struct SWindow {
        int left, top, right, bottom;
    };

    CLensFlare() = default;
    ~CLensFlare() override;
    CLensFlare(const CLensFlare&) = delete;
    CLensFlare& operator=(const CLensFlare&) = delete;

    bool Create(C3DDevice* device, float scale);
    bool AddElement(DWORD image, float position, float size, float brightness, const D3DXVECTOR4& colour);
    void Destroy();
    // d points from the sun towards the viewer; a and b are the distance and
    // half size of the sun square in view space; c scales the brightness.
    void Render(C3DDevice* device, const D3DXVECTOR4& d, float a, float b, float c);

    static bool Place(const CCamera& camera, const D3DXVECTOR4& d, SPlacement& out);
    static bool ComputeWindow(const SPlacement& placement, const D3DXMATRIX& projection, float a, float b, float width,
                              float height, SWindow& out, D3DXVECTOR4* sunPoint);

    void OnLostDevice(C3DDevice* device) override;
    int OnResetDevice(C3DDevice* device) override;
    void OnDestroyDevice(C3DDevice* device) override;

    const CFlareElementList& GetElements() const { return m_elements; }
    float GetScale() const { return m_fScale; }
    bool HasTargets() const { return m_pScreenCopy && m_pReduced && m_pSum && m_pVertices; }
    IDirect3DTexture9* GetSumTexture() const { return m_pSum; }
    IDirect3DTexture9* GetReducedTexture() const { return m_pReduced; }

private:
    void ReleaseTargets();
    CTextureSet* TextureSet() const;

    IDirect3DVertexBuffer9* m_pVertices = nullptr;
    C3DResource* m_pTextures = nullptr;
    float m_fScale = 1.0f;
    CFlareElementList m_elements;
    IDirect3DSurface9* m_pScreenCopy = nullptr;
    IDirect3DTexture9* m_pReduced = nullptr;
    IDirect3DTexture9* m_pSum = nullptr;
    C3DDevice* m_pDevice = nullptr;
};
