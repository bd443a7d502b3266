// How a flat or simple wave ocean draws itself on the device it finds: a
// chain of techniques, from one pixel-shader pass down to a basic
// fixed-function pass, each made of pass records (shaders and two state
// blocks recorded from the same state calls) and validated on the device
// where the chain asks for it. The first technique that builds is kept.
#pragma once

#include <vector>

#include "d3d9/d3d9.h"
#include "engine3d/device/device.h"
#include "win32/windef.h"

class CDXOcean;
class IOceanEnvironment;

// One pass: its shaders, the block that sets its states and the block that
// puts back what it changes (captured just before the pass, applied after
// it), and the texture stage that gets the current frame of the animated
// ocean texture (-1 none).
struct SOceanPass {
    IDirect3DVertexShader9* vertexShader = nullptr;
    IDirect3DPixelShader9* pixelShader = nullptr;
    IDirect3DStateBlock9* apply = nullptr;
    IDirect3DStateBlock9* restore = nullptr;
    int oceanTextureStage = -1;
};

enum class EOceanTechnique { None, Shader, Reflection, TwoStage, Temp, Refraction, MultiPass, Basic };

// The shader resources of one ocean kind: the fixed-function vertex
// shaders from base (600 flat, 700 waves), the reflection pass's vertex
// shader, the assembled shader technique's vertex shader and whether the
// wave pixel shader (863, with the cap flag) replaces 862.
struct SOceanShaderSet {
    int base;
    int reflectionVertexShader;
    int shaderVertexShader;
    bool waves;
};
inline constexpr SOceanShaderSet kFlatOceanShaders{600, 805, 851, false};
inline constexpr SOceanShaderSet kSimpleWaveOceanShaders{700, 809, 860, true};

// The pass states as a list of calls, replayed into the state blocks.
class COceanPassStates {
public:
    void Render(D3DRENDERSTATETYPE state, DWORD value) { m_render.push_back({state, value}); }
    void Stage(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) { m_stage.push_back({stage, type, value}); }
    void Sampler(DWORD stage, D3DSAMPLERSTATETYPE type, DWORD value) { m_sampler.push_back({stage, type, value}); }
    void Texture(DWORD stage, IDirect3DBaseTexture9* texture) { m_textures.push_back({stage, texture}); }
    // Minification, magnification and mip filter.
    void Filters(DWORD stage, DWORD filter, DWORD mip);
    void Address(DWORD stage, DWORD mode);
    void Colour(DWORD stage, DWORD op, DWORD arg1, DWORD arg2);
    void Alpha(DWORD stage, DWORD op, DWORD arg1, DWORD arg2);
    void Disable(DWORD stage) { Colour(stage, D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_CURRENT); }
    void Replay(IDirect3DDevice9* device, IDirect3DVertexShader9* vs, IDirect3DPixelShader9* ps) const;

private:
    struct SRender {
        D3DRENDERSTATETYPE state;
        DWORD value;
    };
    struct SStage {
        DWORD stage;
        D3DTEXTURESTAGESTATETYPE type;
        DWORD value;
    };
    struct SSampler {
        DWORD stage;
        D3DSAMPLERSTATETYPE type;
        DWORD value;
    };
    struct STexture {
        DWORD stage;
        IDirect3DBaseTexture9* texture;
    };
    std::vector<SRender> m_render;
    std::vector<SStage> m_stage;
    std::vector<SSampler> m_sampler;
    std::vector<STexture> m_textures;
};

// The pass list of an ocean and the chain that fills it.
class COceanPassList {
public:
    COceanPassList() = default;
    ~COceanPassList() { Release(); }
    COceanPassList(const COceanPassList&) = delete;
    COceanPassList& operator=(const COceanPassList&) = delete;

    // Runs the chain for the ocean on the device (the ocean's targets,
    // environment and shoal map decide); false when no technique builds
    // (the list is then empty). The grid's buffers are bound for the
    // validation.
    bool Build(C3DDevice* device, CDXOcean& ocean, const SOceanShaderSet& shaders, IDirect3DVertexBuffer9* grid,
               IDirect3DIndexBuffer9* indices);
    // Releases every pass's shaders and blocks and empties the list.
    void Release();
    // Each pass: restore block captured, apply block applied, the ocean
    // texture's frame bound to its stage, the grid drawn as one strip, the
    // stage unbound, the restore block applied.
    void Draw(C3DDevice* device, CDXOcean& ocean, float clock, UINT columns, UINT rows);

    bool IsEmpty() const { return m_passes.empty(); }
    const std::vector<SOceanPass>& GetPasses() const { return m_passes; }
    EOceanTechnique GetTechnique() const { return m_technique; }
    // Whether the technique kept uses the lerp form of the water block.
    bool UsesLerp() const { return m_bLerp; }

    // The shoal kind: 1 for a shoal map with a texture, 2 for a shoal
    // target, else 0.
    static int ShoalKind(const CDXOcean& ocean);
    // The frame of the animated ocean texture at the clock.
    static int TextureFrame(float frameRate, float clock, int frameCount);

private:
    struct SContext;
    bool ShaderTechnique(SContext& c);
    bool ReflectionTechnique(SContext& c);
    bool TwoStageTechnique(SContext& c, bool lerp);
    bool TempTechnique(SContext& c, bool lerp);
    bool RefractionTechnique(SContext& c, bool lerp);
    bool MultiPassTechnique(SContext& c);
    bool BasicTechnique(SContext& c);
    // Adds the sun pass when the sun is on and the device has DOTPRODUCT3;
    // a sun pass that does not validate with a shadow target drops the
    // target and is tried once more without it.
    void AddSunPass(SContext& c);
    // Records the two blocks and takes the vertex shader resource id's
    // shader; validates when asked. False (nothing added) on failure.
    bool AddPass(SContext& c, const COceanPassStates& states, int vertexShaderId, IDirect3DPixelShader9* ps,
                 int oceanStage, bool validate);
    bool AddPass(SContext& c, const COceanPassStates& states, IDirect3DVertexShader9* vs, IDirect3DPixelShader9* ps,
                 int oceanStage, bool validate);
    void Adopt(EOceanTechnique technique, bool lerp);

    std::vector<SOceanPass> m_passes;
    EOceanTechnique m_technique = EOceanTechnique::None;
    bool m_bLerp = false;
};
