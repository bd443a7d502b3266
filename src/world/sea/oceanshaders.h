// The oceans' shaders from the resource module (type "SHADER"): byte code,
// vertex assembly and HLSL pixel texts built with the macro set that follows
// the ocean settings; and the blur that softens the ocean's shadow target.
#pragma once

#include <vector>

#include "d3d9/d3d9.h"
#include "d3d9/d3dx9.h"
#include "engine3d/device/device.h"
#include "win32/windef.h"

class IOceanEnvironment;

// The eight macros, each defined as "0" or "1", and the terminating pair.
struct SOceanShaderMacros {
    D3DXMACRO macros[9];
};
SOceanShaderMacros BuildOceanShaderMacros(const IOceanEnvironment* environment, BOOL shadowTexture, BOOL cap);

// A SHADER resource's bytes; false when the module has none of that id.
bool FindShaderResource(int id, const void** bytes, DWORD* size);

// Each gives a new shader (one reference) or null when the resource is
// missing or the shader cannot be made.
IDirect3DVertexShader9* LoadVertexShaderResource(C3DDevice* device, int id);
IDirect3DPixelShader9* LoadPixelShaderResource(C3DDevice* device, int id);
IDirect3DVertexShader9* AssembleVertexShaderResource(C3DDevice* device, int id, const IOceanEnvironment* environment,
                                                     BOOL shadowTexture, BOOL cap);
// Profile ps_2_a when the device's pixel shader 2.0 reports arbitrary
// swizzle, else ps_2_0; partial precision as the environment asks.
IDirect3DPixelShader9* CompilePixelShaderResource(C3DDevice* device, int id, const IOceanEnvironment* environment,
                                                  BOOL shadowTexture, BOOL cap);
IDirect3DPixelShader9* CompileOceanPixelShader863(C3DDevice* device, const IOceanEnvironment* environment,
                                                  BOOL shadowTexture, BOOL cap);
IDirect3DPixelShader9* CompileOceanPixelShader862(C3DDevice* device, const IOceanEnvironment* environment,
                                                  BOOL shadowTexture);
// The profile CompilePixelShaderResource uses on the device.
const char* OceanPixelShaderProfile(C3DDevice* device);

// Blurs a texture in place with a box of 2n + 1 texels each way: a
// horizontal pass into an intermediate target and a vertical pass back.
class CDXBlurTexture : public CDXDeviceMemory {
public:
    // The vertex of the blur quads: position with rhw, weight, two pairs.
    struct SVertex {
        float x, y, z, rhw;
        D3DCOLOR diffuse;
        float u0, v0, u1, v1;
    };
    static constexpr DWORD kFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX2;

    CDXBlurTexture() = default;
    ~CDXBlurTexture() override;
    CDXBlurTexture(const CDXBlurTexture&) = delete;
    CDXBlurTexture& operator=(const CDXBlurTexture&) = delete;

    // Releases what it had, keeps the values, joins the device's restore
    // list and builds its resources at once; false when they cannot be made.
    bool Create(C3DDevice* device, UINT width, UINT height, D3DFORMAT format, int taps);
    void Blur(C3DDevice* device, IDirect3DTexture9* texture);
    void Release();
    bool IsCreated() const { return m_pIntermediate != nullptr; }
    bool IsThreeStage() const { return m_bThreeStage; }
    int GetQuadsPerDirection() const { return m_nTaps / 2 + 1; }
    // The vertices as built (2 x quads x 4: horizontal quads first).
    const std::vector<SVertex>& GetVertices() const { return m_vertices; }

    void OnLostDevice(C3DDevice* device) override;
    int OnResetDevice(C3DDevice* device) override;
    void OnDestroyDevice(C3DDevice* device) override;

private:
    void DrawQuads(C3DDevice* device, int first);

    UINT m_nWidth = 0, m_nHeight = 0;
    D3DFORMAT m_format = D3DFMT_UNKNOWN;
    int m_nTaps = 0;
    bool m_bThreeStage = false;
    IDirect3DTexture9* m_pIntermediate = nullptr;
    IDirect3DVertexBuffer9* m_pVertices = nullptr;
    IDirect3DIndexBuffer9* m_pIndices = nullptr;
    std::vector<SVertex> m_vertices;
};
