/*
 * Chooses how the sea is drawn on the current device and keeps the result as a list of passes.
 * Build tries techniques from the most capable to the plainest; each describes its passes as lists
 * of states, and AddPass turns every list into a pair of state blocks and may ask the device
 * whether it can draw them. The first technique to succeed hands its passes to m_passes, and Draw
 * replays them in order over the grid. The techniques share an SContext holding device limits, the
 * ocean's textures and the passes built so far.
 */
#include "world/sea/oceanpasses.h"

#include <cmath>

#include "engine3d/resources/textureset.h"
#include "world/sea/ocean.h"
#include "world/sea/shoal.h"

// ---------------------------------------------------------------------------
// Pass states

void COceanPassStates::Filters(DWORD stage, DWORD filter, DWORD mip)
{
    Sampler(stage, D3DSAMP_MINFILTER, filter);
    Sampler(stage, D3DSAMP_MAGFILTER, filter);
    Sampler(stage, D3DSAMP_MIPFILTER, mip);
}

void COceanPassStates::Address(DWORD stage, DWORD mode)
{
    Sampler(stage, D3DSAMP_ADDRESSU, mode);
    Sampler(stage, D3DSAMP_ADDRESSV, mode);
}

void COceanPassStates::Colour(DWORD stage, DWORD op, DWORD arg1, DWORD arg2)
{
    Stage(stage, D3DTSS_COLOROP, op);
    Stage(stage, D3DTSS_COLORARG1, arg1);
    Stage(stage, D3DTSS_COLORARG2, arg2);
}

void COceanPassStates::Alpha(DWORD stage, DWORD op, DWORD arg1, DWORD arg2)
{
    Stage(stage, D3DTSS_ALPHAOP, op);
    Stage(stage, D3DTSS_ALPHAARG1, arg1);
    Stage(stage, D3DTSS_ALPHAARG2, arg2);
}

// Issues the recorded states to the device. Between BeginStateBlock and EndStateBlock the calls
// are recorded instead of taking effect, which is how AddPass uses it. Both shaders are set even
// when null, so a fixed-function pass also switches off a pixel shader that was active before it.
void COceanPassStates::Replay(IDirect3DDevice9* device, IDirect3DVertexShader9* vs, IDirect3DPixelShader9* ps) const
{
    device->SetVertexShader(vs);
    device->SetPixelShader(ps);
    for (const SRender& r : m_render) device->SetRenderState(r.state, r.value);
    for (const STexture& t : m_textures) device->SetTexture(t.stage, t.texture);
    for (const SStage& s : m_stage) device->SetTextureStageState(s.stage, s.type, s.value);
    for (const SSampler& s : m_sampler) device->SetSamplerState(s.stage, s.type, s.value);
}

// ---------------------------------------------------------------------------
// The chain

namespace {

// Gives back the pass's shader and state block references and clears the struct, so a second call
// on the same pass does nothing.
void ReleasePass(SOceanPass& pass)
{
    if (pass.vertexShader) pass.vertexShader->Release();
    if (pass.pixelShader) pass.pixelShader->Release();
    if (pass.apply) pass.apply->Release();
    if (pass.restore) pass.restore->Release();
    pass = SOceanPass{};
}

// What every fixed-function pass records besides its stages.
void FixedFunctionStates(COceanPassStates& s)
{
    s.Render(D3DRS_ALPHABLENDENABLE, FALSE);
    s.Render(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
    s.Render(D3DRS_FOGVERTEXMODE, D3DFOG_EXP);
}

// For passes that the fixed fog must leave alone, such as those whose shader fogs by itself or
// that add light to the picture.
void NoFog(COceanPassStates& s)
{
    s.Render(D3DRS_FOGENABLE, FALSE);
    s.Render(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
    s.Render(D3DRS_FOGVERTEXMODE, D3DFOG_EXP);
}

// Ordinary transparency: the pass's alpha weighs its colour against what the earlier passes left
// in the target.
void BlendOver(COceanPassStates& s)
{
    s.Render(D3DRS_ALPHABLENDENABLE, TRUE);
    s.Render(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    s.Render(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
}

}  // namespace

// Working data of a single Build call: device limits read once, plus the textures and passes that
// the techniques share. The passes hold shader and state block references until Build moves them
// to m_passes or releases them.
struct COceanPassList::SContext {
    C3DDevice* device = nullptr;
    IDirect3DDevice9* d3d = nullptr;
    CDXOcean* ocean = nullptr;
    IOceanEnvironment* env = nullptr;
    // The shader ids of one kind of ocean; Id adds a local number to its base.
    SOceanShaderSet ids{};
    DWORD stages = 0;    // texture blend stages (S)
    DWORD textures = 0;  // simultaneous textures (T)
    DWORD ops = 0;       // texture operation caps
    bool temp = false;   // TSSARGTEMP
    bool mirror = false;
    // True without vertex shader 1.1. Validation then has to run with software vertex processing,
    // as the drawing would.
    bool software = false;
    // As returned by ShoalKind: 0 for none, 1 for the environment's map, 2 for the ocean's
    // rendered target.
    int shoalKind = 0;
    IDirect3DBaseTexture9* shoalTexture = nullptr;
    std::vector<SOceanPass> passes;

    bool Has(DWORD op) const { return (ops & op) != 0; }
    // Null when reflection is switched off or has no target; the water stages then take the
    // constant texture factor as the sky colour.
    IDirect3DTexture9* Reflection() const { return env->IsReflectionOn() ? ocean->GetReflectionTarget() : nullptr; }
    bool RefractionUsable() const { return env->IsRefractionOn() && ocean->GetRefractionTarget(); }
    IDirect3DTexture9* Foam() const { return ocean->GetFoamTarget(); }
    int Id(int local) const { return ids.base + local; }

    // Sampler s: wrapped, linear with linear mips.
    void WaterBlock(COceanPassStates& s, DWORD stage, IDirect3DBaseTexture9* reflection, bool lerp) const
    {
        // Two stages: the ocean texture's dot product with the specular colour gives a weight, and
        // the next stage uses it to mix sky over the colour below. The ocean texture itself is not
        // recorded, because its animation frame changes; Draw binds it to this stage.
        s.Address(stage, D3DTADDRESS_WRAP);
        s.Filters(stage, D3DTEXF_LINEAR, D3DTEXF_LINEAR);
        s.Colour(stage, D3DTOP_DOTPRODUCT3, D3DTA_TEXTURE, D3DTA_SPECULAR);
        // With lerp the weight travels in the colour channels, one per channel. Without it the
        // weight has to be in alpha, where the blend by current alpha looks for it.
        if (lerp)
            s.Alpha(stage, D3DTOP_SELECTARG1, D3DTA_SPECULAR, D3DTA_CURRENT);
        else
            s.Alpha(stage, D3DTOP_DOTPRODUCT3, D3DTA_TEXTURE, D3DTA_SPECULAR);
        const DWORD next = stage + 1;
        // From stage 1 on, an earlier stage must have written the water below into the temp
        // register. At stage 0 nothing precedes it, so the vertex colour stands in.
        const DWORD under = stage > 0 ? D3DTA_TEMP : D3DTA_DIFFUSE;
        s.Texture(next, reflection);
        if (reflection) {
            s.Filters(next, D3DTEXF_LINEAR, D3DTEXF_NONE);
            s.Address(next, D3DTADDRESS_CLAMP);
        }
        const DWORD sky = reflection ? D3DTA_TEXTURE : D3DTA_TFACTOR;
        if (lerp) {
            s.Colour(next, D3DTOP_LERP, sky, under);
            // Argument 0 is the lerp's weight: weight * sky + (1 - weight) * under.
            s.Stage(next, D3DTSS_COLORARG0, D3DTA_CURRENT);
        } else {
            s.Colour(next, D3DTOP_BLENDCURRENTALPHA, sky, under);
        }
        s.Alpha(next, D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_CURRENT);
    }
    void FoamBlock(COceanPassStates& s, DWORD stage, IDirect3DBaseTexture9* foam, bool mirrored) const
    {
        s.Texture(stage, foam);
        // Above stage 0 the foam covers the water by its own alpha, and the water's alpha passes
        // on unchanged. This blend needs the BLENDTEXTUREALPHA capability, which callers check
        // first.
        if (stage > 0) {
            s.Colour(stage, D3DTOP_BLENDTEXTUREALPHA, D3DTA_TEXTURE, D3DTA_CURRENT);
            s.Alpha(stage, D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_CURRENT);
        } else {
            s.Colour(stage, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT);
            s.Alpha(stage, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT);
        }
        s.Filters(stage, D3DTEXF_LINEAR, D3DTEXF_NONE);
        s.Address(stage, mirrored && mirror ? D3DTADDRESS_MIRROR : D3DTADDRESS_CLAMP);
    }
    // Stage 0 with the shoal texture; point filtered for a shoal map.
    void ShoalBlock(COceanPassStates& s, IDirect3DBaseTexture9* shoal, bool map) const
    {
        s.Texture(0, shoal);
        // Without a texture, or without the blend capability, the stage shows the plain vertex
        // colour, so the pass still draws.
        if (shoal && Has(D3DTEXOPCAPS_BLENDTEXTUREALPHA)) {
            s.Filters(0, map ? D3DTEXF_POINT : D3DTEXF_LINEAR, D3DTEXF_NONE);
            s.Colour(0, D3DTOP_BLENDTEXTUREALPHA, D3DTA_TEXTURE, D3DTA_DIFFUSE);
        } else {
            s.Colour(0, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_CURRENT);
        }
        s.Alpha(0, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_CURRENT);
        s.Address(0, D3DTADDRESS_CLAMP);
    }
    // Stage 1 of the reflection and multi-pass techniques' first pass.
    void RefractionStage(COceanPassStates& s) const
    {
        if (env->IsRefractionOn() && ocean->GetRefractionTarget() && Has(D3DTEXOPCAPS_BLENDTEXTUREALPHA)) {
            s.Texture(1, ocean->GetRefractionTarget());
            s.Colour(1, D3DTOP_BLENDTEXTUREALPHA, D3DTA_TEXTURE, D3DTA_CURRENT);
        } else {
            // Passes the colour of stage 0 through, so the stage setup is the same with and
            // without refraction.
            s.Texture(1, nullptr);
            s.Colour(1, D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_CURRENT);
        }
        s.Alpha(1, D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_CURRENT);
        s.Address(1, D3DTADDRESS_CLAMP);
        s.Filters(1, D3DTEXF_LINEAR, D3DTEXF_NONE);
    }
    void DisableIfExists(COceanPassStates& s, DWORD stage) const
    {
        // Disabling a stage also ends the cascade after it. With two blend stages, stage 2 does
        // not exist and must not be touched.
        if (stages > stage) s.Disable(stage);
    }
};

// Chooses the shoal source. A mode whose texture is missing counts as no shoal, so a result of 1
// guarantees a map with a resource and 2 guarantees a target; Build relies on this when it fetches
// the texture without another check.
int COceanPassList::ShoalKind(const CDXOcean& ocean)
{
    const IOceanEnvironment* env = ocean.GetEnvironment();
    if (!env) return 0;
    if (env->GetShoalMode() == 1) {
        const CShoalTexture* map = env->GetShoalMap();
        if (map && map->resource) return 1;
    }
    if (env->GetShoalMode() == 2 && ocean.GetShoalTarget()) return 2;
    return 0;
}

// Wraps the running frame into 0 to frameCount - 1. At rate 30 and clock 0.5, frame 15 of 8
// becomes 7. C++ remainders keep the sign, so frame -1 gives -1, which the added count turns into
// 7 as well.
int COceanPassList::TextureFrame(float frameRate, float clock, int frameCount)
{
    if (frameCount <= 0) return 0;
    const int frame = static_cast<int>(frameRate * clock);
    return ((frame % frameCount) + frameCount) % frameCount;
}

// Returns the list to its empty state. The shaders and state blocks belong to the passes, so
// clearing the vector alone would leak them.
void COceanPassList::Release()
{
    for (SOceanPass& pass : m_passes) ReleasePass(pass);
    m_passes.clear();
    m_technique = EOceanTechnique::None;
    m_bLerp = false;
}

void COceanPassList::Adopt(EOceanTechnique technique, bool lerp)
{
    m_technique = technique;
    m_bLerp = lerp;
}

// Takes over the caller's reference to the pixel shader whether it succeeds or fails; callers must
// not release it afterwards.
bool COceanPassList::AddPass(SContext& c, const COceanPassStates& states, int vertexShaderId, IDirect3DPixelShader9* ps,
                             int oceanStage, bool validate)
{
    IDirect3DVertexShader9* vs = LoadVertexShaderResource(c.device, vertexShaderId);
    if (!vs) {
        if (ps) ps->Release();
        return false;
    }
    return AddPass(c, states, vs, ps, oceanStage, validate);
}

// Takes over both shader references. On success they live in the pass appended to the context, on
// failure they are released here together with any state block.
bool COceanPassList::AddPass(SContext& c, const COceanPassStates& states, IDirect3DVertexShader9* vs,
                             IDirect3DPixelShader9* ps, int oceanStage, bool validate)
{
    SOceanPass pass;
    pass.vertexShader = vs;
    pass.pixelShader = ps;
    pass.oceanTextureStage = oceanStage;
    // Both blocks record the same states. Since Capture refreshes exactly the states a block
    // contains, the restore block can save and put back just what the pass changes. A failed
    // recording leaves a null pointer, which the check below rejects.
    for (IDirect3DStateBlock9** block : {&pass.apply, &pass.restore}) {
        if (FAILED(c.d3d->BeginStateBlock())) break;
        states.Replay(c.d3d, vs, ps);
        if (FAILED(c.d3d->EndStateBlock(block))) *block = nullptr;
    }
    bool ok = vs && pass.apply && pass.restore;
    if (ok && validate) {
        // Kept from before the test, because the software processing switch is not among the
        // recorded states and has to be put back by hand.
        const DWORD bits = c.device->GetCache().stateBits;
        if (c.software) c.d3d->SetSoftwareVertexProcessing(TRUE);
        // The capture has to come before the apply; the other way round it would save the pass's
        // own states as the ones to restore.
        pass.restore->Capture();
        pass.apply->Apply();
        DWORD count = 0;
        ok = SUCCEEDED(c.d3d->ValidateDevice(&count));
        pass.restore->Apply();
        if (c.software)
            c.d3d->SetSoftwareVertexProcessing((bits & CDXRenderState::STATE_SOFTWAREVERTEXPROCESSING) ? TRUE : FALSE);
    }
    if (!ok) {
        ReleasePass(pass);
        return false;
    }
    // A plain copy of the pointers, so the references now belong to the vector and the local pass
    // must not be released.
    c.passes.push_back(pass);
    return true;
}

// Rebuilds the list for the current device and environment settings. The old passes go first, so a
// failure leaves an empty list with technique None. Changing a setting or target that the
// techniques look at calls for another Build, because the choice and the texture pointers are
// fixed here.
bool COceanPassList::Build(C3DDevice* device, CDXOcean& ocean, const SOceanShaderSet& shaders,
                           IDirect3DVertexBuffer9* grid, IDirect3DIndexBuffer9* indices)
{
    Release();
    IDirect3DDevice9* d3d = device ? device->GetDevice() : nullptr;
    if (!d3d || !ocean.GetEnvironment()) return false;
    SContext c;
    c.device = device;
    c.d3d = d3d;
    c.ocean = &ocean;
    c.env = ocean.GetEnvironment();
    c.ids = shaders;
    const D3DCAPS9& caps = device->GetCaps();
    c.stages = caps.MaxTextureBlendStages;
    c.textures = caps.MaxSimultaneousTextures;
    c.ops = caps.TextureOpCaps;
    c.temp = (caps.PrimitiveMiscCaps & D3DPMISCCAPS_TSSARGTEMP) != 0;
    c.mirror = (caps.TextureAddressCaps & D3DPTADDRESSCAPS_MIRROR) != 0;
    c.software = caps.VertexShaderVersion < D3DVS_VERSION(1, 1);
    c.shoalKind = ShoalKind(ocean);
    if (c.shoalKind == 1)
        c.shoalTexture = c.env->GetShoalMap()->GetTexture();
    else if (c.shoalKind == 2)
        c.shoalTexture = ocean.GetShoalTarget();

    // The device as the passes will find it, put back afterwards.
    const int saved = device->GetStateStack().Push(*device);
    device->SetDefaultRenderStates();
    device->SetDeviceTexture(0, nullptr);
    device->SetFVF(D3DFVF_XYZ);
    device->SetStreamSource(0, grid, 3 * sizeof(float));
    d3d->SetIndices(indices);

    const IOceanEnvironment& env = *c.env;
    // Runs one technique from an empty pass list. A technique can fail after adding some passes,
    // so those are released here; the techniques themselves just return false.
    auto attempt = [&](auto build, EOceanTechnique technique, bool lerp) {
        c.passes.clear();
        if ((this->*build)(c, lerp)) {
            m_passes = std::move(c.passes);
            Adopt(technique, lerp);
            return true;
        }
        for (SOceanPass& p : c.passes) ReleasePass(p);
        c.passes.clear();
        return false;
    };
    auto attemptPlain = [&](bool (COceanPassList::*build)(SContext&), EOceanTechnique technique) {
        c.passes.clear();
        if ((this->*build)(c)) {
            m_passes = std::move(c.passes);
            Adopt(technique, false);
            return true;
        }
        for (SOceanPass& p : c.passes) ReleasePass(p);
        c.passes.clear();
        return false;
    };
    // With lerp first when the device has it, then without.
    auto withLerp = [&](bool (COceanPassList::*build)(SContext&, bool), EOceanTechnique technique) {
        if (c.Has(D3DTEXOPCAPS_LERP) && attempt(build, technique, true)) return true;
        return attempt(build, technique, false);
    };

    // Pixel shader 2.0 comes first, then 1.1 when shader reflection is on and has a target.
    // Anything else goes on to the fixed-function stages.
    const bool ps20 = env.SupportsPixelShader(device, 2, 0) != FALSE;
    const bool ps11 = env.SupportsPixelShader(device, 1, 1) != FALSE;
    bool done = false;
    if (ps20) done = attemptPlain(&COceanPassList::ShaderTechnique, EOceanTechnique::Shader);
    if (!done && ps11 && env.IsShaderReflectionOn() && ocean.GetReflectionTarget())
        done = attemptPlain(&COceanPassList::ReflectionTechnique, EOceanTechnique::Reflection);
    if (!done) {
        Release();
        const bool refractionOn = env.IsRefractionOn() != FALSE;
        const bool refractionTarget = ocean.GetRefractionTarget() != nullptr;
        // Counts the textures one pass would use, starting with the ocean texture. Refraction and
        // a shoal add one each, an unavailable refraction target takes its one away, and
        // reflection and foam follow. With all of them present the sum is 2 + 1 + 1 + 1 = 5, so a
        // device with four simultaneous textures skips the single-pass techniques.
        int needed =
            refractionOn ? 2 + (c.shoalKind != 0 ? 1 : 0) - (refractionTarget ? 0 : 1) : (c.shoalKind != 0 ? 2 : 1);
        if (env.IsReflectionOn() && ocean.GetReflectionTarget()) ++needed;
        const int foam = ocean.GetFoamTarget() ? 1 : 0;
        if (static_cast<int>(c.textures) >= needed + foam) {
            // Two stages have no room for a texture below the surface, so this needs neither a
            // shoal nor a refraction target in use.
            if ((!refractionOn || !refractionTarget) && c.shoalKind == 0)
                done = withLerp(&COceanPassList::TwoStageTechnique, EOceanTechnique::TwoStage);
            // One texture fits below the surface here: the refraction or the shoal, but not both.
            if (!done && (c.shoalKind == 0 || !c.RefractionUsable()))
                done = withLerp(&COceanPassList::TempTechnique, EOceanTechnique::Temp);
            if (!done) done = withLerp(&COceanPassList::RefractionTechnique, EOceanTechnique::Refraction);
        }
    }
    // Splitting the water over several passes needs no more than two blend stages, but the dot
    // product must exist. If this fails too, the basic technique draws the water colour alone.
    if (!done && c.stages > 1 && c.Has(D3DTEXOPCAPS_DOTPRODUCT3))
        done = attemptPlain(&COceanPassList::MultiPassTechnique, EOceanTechnique::MultiPass);
    if (!done) done = attemptPlain(&COceanPassList::BasicTechnique, EOceanTechnique::Basic);

    // Unbinds the grid so that the device does not hold on to buffers the caller may release.
    d3d->SetIndices(nullptr);
    device->SetStreamSource(0, nullptr, 0);
    if (saved) device->GetStateStack().Pop(*device);
    return done;
}

// ---------------------------------------------------------------------------
// Techniques

bool COceanPassList::ShaderTechnique(SContext& c)
{
    const IOceanEnvironment& env = *c.env;
    CDXOcean& ocean = *c.ocean;
    const BOOL shadowTexture = ocean.GetShadowTarget() ? TRUE : FALSE;
    const BOOL cap = env.IsCapOn();
    IDirect3DVertexShader9* vs =
        AssembleVertexShaderResource(c.device, c.ids.shaderVertexShader, &env, shadowTexture, cap);
    IDirect3DPixelShader9* ps = c.ids.waves ? CompileOceanPixelShader863(c.device, &env, shadowTexture, cap)
                                            : CompileOceanPixelShader862(c.device, &env, shadowTexture);
    // AddPass has not taken the shaders yet, so whichever one was created is released here.
    if (!vs || !ps) {
        if (vs) vs->Release();
        if (ps) ps->Release();
        return false;
    }
    COceanPassStates s;
    s.Render(D3DRS_ALPHABLENDENABLE, FALSE);
    NoFog(s);
    s.Texture(0, ocean.GetShoalTarget());
    s.Filters(0, D3DTEXF_LINEAR, D3DTEXF_NONE);
    s.Address(0, D3DTADDRESS_CLAMP);
    s.Texture(1, env.IsRefractionOn() ? ocean.GetRefractionTarget() : nullptr);
    s.Filters(1, D3DTEXF_LINEAR, D3DTEXF_NONE);
    s.Address(1, D3DTADDRESS_CLAMP);
    s.Address(2, D3DTADDRESS_WRAP);
    s.Filters(2, D3DTEXF_LINEAR, D3DTEXF_LINEAR);
    s.Texture(3, c.Reflection());
    s.Filters(3, D3DTEXF_LINEAR, D3DTEXF_NONE);
    s.Address(3, D3DTADDRESS_CLAMP);
    s.Texture(4, ocean.GetFoamTarget());
    s.Filters(4, D3DTEXF_LINEAR, D3DTEXF_NONE);
    s.Address(4, c.ids.waves && c.mirror ? D3DTADDRESS_MIRROR : D3DTADDRESS_CLAMP);
    s.Texture(5, ocean.GetShadowTarget());
    s.Filters(5, D3DTEXF_LINEAR, D3DTEXF_NONE);
    // No validation: ValidateDevice is kept for the passes built from fixed-function stages.
    return AddPass(c, s, vs, ps, 2, false);
}

// Draws the colour below the surface with fixed stages, lays the reflecting surface over it with a
// pixel shader, then adds foam and sun as further passes. The order matters, since each later pass
// blends with the target.
bool COceanPassList::ReflectionTechnique(SContext& c)
{
    CDXOcean& ocean = *c.ocean;
    const bool map = c.shoalKind == 1;
    {
        COceanPassStates s;
        FixedFunctionStates(s);
        c.ShoalBlock(s, c.shoalTexture, map);
        c.RefractionStage(s);
        c.DisableIfExists(s, 2);
        if (!AddPass(c, s, c.Id(map ? 11 : 10), nullptr, -1, false)) return false;
    }
    {
        COceanPassStates s;
        BlendOver(s);
        NoFog(s);
        s.Address(0, D3DTADDRESS_WRAP);
        s.Filters(0, D3DTEXF_LINEAR, D3DTEXF_LINEAR);
        s.Texture(1, nullptr);
        s.Texture(2, c.Reflection());
        s.Filters(2, D3DTEXF_LINEAR, D3DTEXF_NONE);
        s.Address(2, D3DTADDRESS_CLAMP);
        IDirect3DPixelShader9* ps = LoadPixelShaderResource(c.device, 803);
        // AddPass releases the pixel shader when it fails, so there is nothing left to free. The
        // first pass is already in the context and is released by Build.
        if (!ps || !AddPass(c, s, c.ids.reflectionVertexShader, ps, 0, false)) return false;
    }
    if (ocean.GetFoamTarget()) {
        COceanPassStates s;
        s.Texture(0, ocean.GetFoamTarget());
        s.Filters(0, D3DTEXF_LINEAR, D3DTEXF_NONE);
        s.Address(0, D3DTADDRESS_CLAMP);
        s.Colour(0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT);
        s.Alpha(0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT);
        c.DisableIfExists(s, 1);
        BlendOver(s);
        NoFog(s);
        if (!AddPass(c, s, c.Id(13), nullptr, -1, false)) return false;
    }
    AddSunPass(c);
    return true;
}

// One pass with the water in stages 0 and 1 and foam, if there is a target, in stage 2. Foam
// therefore raises the need from two blend stages to three. With lerp false the same layout runs
// on devices lacking that operation.
bool COceanPassList::TwoStageTechnique(SContext& c, bool lerp)
{
    const bool foam = c.Foam() != nullptr;
    if (!c.Has(D3DTEXOPCAPS_BLENDCURRENTALPHA) || c.stages < 2) return false;
    if (foam && (c.stages < 3 || !c.Has(D3DTEXOPCAPS_BLENDTEXTUREALPHA))) return false;
    COceanPassStates s;
    FixedFunctionStates(s);
    c.WaterBlock(s, 0, c.Reflection(), lerp);
    if (foam) c.FoamBlock(s, 2, c.Foam(), c.ids.waves);
    c.DisableIfExists(s, foam ? 3 : 2);
    // The vertex shader has to supply coordinates for the textures in use: 17 serves foam with or
    // without a reflection.
    const int id = foam ? 17 : (c.Reflection() ? 16 : 15);
    if (!AddPass(c, s, c.Id(id), nullptr, 0, true)) return false;
    AddSunPass(c);
    return true;
}

// One pass with the layer below the surface in stage 0, water in stages 1 and 2, and foam in stage
// 3 if present. It depends on the temp register to carry the lower colour past the dot product.
bool COceanPassList::TempTechnique(SContext& c, bool lerp)
{
    const bool foam = c.Foam() != nullptr;
    if (!c.Has(D3DTEXOPCAPS_BLENDCURRENTALPHA) || !c.temp || c.stages < 3) return false;
    if (foam && (c.stages < 4 || !c.Has(D3DTEXOPCAPS_BLENDTEXTUREALPHA))) return false;
    COceanPassStates s;
    FixedFunctionStates(s);
    // The water below: the refraction for no shoal, else the shoal texture.
    IDirect3DBaseTexture9* under = c.shoalKind == 0 ? c.ocean->GetRefractionTarget() : c.shoalTexture;
    c.ShoalBlock(s, under, c.shoalKind == 1);
    // Stage 1 overwrites the current colour with the dot product, so stage 0 must store its result
    // elsewhere for stage 2 to mix in.
    s.Stage(0, D3DTSS_RESULTARG, D3DTA_TEMP);
    c.WaterBlock(s, 1, c.Reflection(), lerp);
    if (foam) c.FoamBlock(s, 3, c.Foam(), c.ids.waves);
    c.DisableIfExists(s, foam ? 4 : 3);
    const int variant = foam ? 2 : (c.Reflection() ? 1 : 0);
    // Without a shoal the three variants are numbered 18, 19 and 20. With one, the two shoal kinds
    // alternate: a map has 3, 5 and 7, a target 2, 4 and 6. A map with reflection and no foam
    // gives 3 + 2 * 1 = 5.
    const int first = c.shoalKind == 0 ? 18 : (c.shoalKind == 1 ? 3 : 2);
    const int id = c.shoalKind == 0 ? first + variant : first + 2 * variant;
    if (!AddPass(c, s, c.Id(id), nullptr, 1, true)) return false;
    AddSunPass(c);
    return true;
}

// The fullest single pass: shoal, refraction, ocean texture, sky and foam in stages 0 to 4. It
// requires a foam target and five blend stages; otherwise Build moves on to several passes.
bool COceanPassList::RefractionTechnique(SContext& c, bool lerp)
{
    if (!c.temp || !c.Has(D3DTEXOPCAPS_BLENDCURRENTALPHA) || !c.Has(D3DTEXOPCAPS_BLENDTEXTUREALPHA) || !c.Foam() ||
        c.stages < 5)
        return false;
    COceanPassStates s;
    FixedFunctionStates(s);
    c.ShoalBlock(s, c.shoalTexture, c.shoalKind == 1);
    if (c.RefractionUsable()) {
        s.Texture(1, c.ocean->GetRefractionTarget());
        s.Colour(1, D3DTOP_BLENDTEXTUREALPHA, D3DTA_TEXTURE, D3DTA_CURRENT);
    } else {
        s.Texture(1, nullptr);
        s.Colour(1, D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_CURRENT);
    }
    s.Alpha(1, D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_CURRENT);
    s.Address(1, D3DTADDRESS_CLAMP);
    s.Filters(1, D3DTEXF_LINEAR, D3DTEXF_NONE);
    // Shoal and refraction are mixed by now; the temp register keeps them while stage 2 computes
    // the surface weight.
    s.Stage(1, D3DTSS_RESULTARG, D3DTA_TEMP);
    c.WaterBlock(s, 2, c.Reflection(), lerp);
    c.FoamBlock(s, 4, c.Foam(), c.ids.waves);
    c.DisableIfExists(s, 5);
    if (!AddPass(c, s, c.Id(c.shoalKind == 1 ? 9 : 8), nullptr, 2, true)) return false;
    AddSunPass(c);
    return true;
}

// Spreads the layers over passes of at most two stages and lets frame buffer blending do what
// later stages would. Every pass but the sun is required, so one rejected by the device fails the
// whole technique.
bool COceanPassList::MultiPassTechnique(SContext& c)
{
    const bool map = c.shoalKind == 1;
    {
        COceanPassStates s;
        FixedFunctionStates(s);
        c.ShoalBlock(s, c.shoalTexture, map);
        c.RefractionStage(s);
        c.DisableIfExists(s, 2);
        if (!AddPass(c, s, c.Id(map ? 11 : 10), nullptr, -1, true)) return false;
    }
    {
        COceanPassStates s;
        BlendOver(s);
        s.Render(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
        s.Render(D3DRS_FOGVERTEXMODE, D3DFOG_EXP);
        s.Address(0, D3DTADDRESS_WRAP);
        s.Filters(0, D3DTEXF_LINEAR, c.ids.waves ? D3DTEXF_NONE : D3DTEXF_LINEAR);
        s.Colour(0, D3DTOP_DOTPRODUCT3, D3DTA_TEXTURE, D3DTA_DIFFUSE);
        // The dot product in alpha survives stage 1 and becomes the blend weight, so sky covers
        // the first pass as strongly as the surface reflects.
        s.Alpha(0, D3DTOP_DOTPRODUCT3, D3DTA_TEXTURE, D3DTA_DIFFUSE);
        IDirect3DTexture9* reflection = c.Reflection();
        s.Texture(1, reflection);
        if (reflection) {
            s.Filters(1, D3DTEXF_LINEAR, D3DTEXF_NONE);
            s.Address(1, D3DTADDRESS_CLAMP);
        }
        s.Colour(1, D3DTOP_SELECTARG1, reflection ? D3DTA_TEXTURE : D3DTA_TFACTOR, D3DTA_CURRENT);
        s.Alpha(1, D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_CURRENT);
        c.DisableIfExists(s, 2);
        if (!AddPass(c, s, c.Id(12), nullptr, 0, true)) return false;
    }
    AddSunPass(c);
    if (c.Foam()) {
        COceanPassStates s;
        BlendOver(s);
        s.Render(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
        s.Render(D3DRS_FOGVERTEXMODE, D3DFOG_EXP);
        s.Texture(0, c.Foam());
        s.Filters(0, D3DTEXF_LINEAR, D3DTEXF_NONE);
        s.Address(0, D3DTADDRESS_CLAMP);
        s.Colour(0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT);
        s.Alpha(0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT);
        // No check is needed here: Build tries this technique with at least two stages.
        s.Disable(1);
        c.DisableIfExists(s, 2);
        if (!AddPass(c, s, c.Id(13), nullptr, -1, true)) return false;
    }
    return true;
}

// The last resort: one stage showing the shoal over the vertex colour, or the vertex colour alone.
// If this is rejected as well, Build returns false and nothing is drawn.
bool COceanPassList::BasicTechnique(SContext& c)
{
    COceanPassStates s;
    FixedFunctionStates(s);
    const bool map = c.shoalKind == 1;
    c.ShoalBlock(s, c.shoalTexture, map);
    c.DisableIfExists(s, 1);
    return AddPass(c, s, c.Id(map ? 1 : 0), nullptr, -1, true);
}

// Adds the sun's glitter as a pass of its own. It is optional: without sun, dot product support or
// a validated pass the technique still stands, which is why nothing is returned.
void COceanPassList::AddSunPass(SContext& c)
{
    if (!c.env->IsSunOn() || !c.Has(D3DTEXOPCAPS_DOTPRODUCT3)) return;
    for (;;) {
        IDirect3DTexture9* shadow = c.env->IsShadowOn() ? c.ocean->GetShadowTarget() : nullptr;
        COceanPassStates s;
        s.Render(D3DRS_ALPHABLENDENABLE, TRUE);
        s.Render(D3DRS_BLENDOP, D3DBLENDOP_ADD);
        s.Render(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        // The glitter is added on top, weighted by its alpha, and never darkens the water.
        s.Render(D3DRS_DESTBLEND, D3DBLEND_ONE);
        NoFog(s);
        c.DisableIfExists(s, 2);
        s.Address(0, D3DTADDRESS_WRAP);
        s.Filters(0, D3DTEXF_LINEAR, c.ids.waves ? D3DTEXF_NONE : D3DTEXF_LINEAR);
        s.Colour(0, D3DTOP_DOTPRODUCT3, D3DTA_TEXTURE, D3DTA_SPECULAR);
        s.Alpha(0, D3DTOP_DOTPRODUCT3, D3DTA_TEXTURE, D3DTA_SPECULAR);
        s.Texture(1, shadow);
        s.Colour(1, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_CURRENT);
        if (shadow) {
            // The complement turns shadow alpha into light let through: 0.25 in the shadow texture
            // and a dot product of 0.8 leave 0.75 * 0.8 = 0.6.
            s.Alpha(1, D3DTOP_MODULATE, D3DTA_TEXTURE | D3DTA_COMPLEMENT, D3DTA_CURRENT);
            s.Filters(1, D3DTEXF_LINEAR, D3DTEXF_NONE);
        } else {
            s.Alpha(1, D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_CURRENT);
        }
        if (AddPass(c, s, c.Id(14), nullptr, 0, true)) return;
        // The attempt without a shadow is the last one, so a rejection then simply means no sun
        // pass.
        if (!shadow) return;
        // Without the shadow from now on; a target shared with the
        // reflection keeps the reflection's reference.
        c.ocean->DropShadowTarget();
    }
}

// ---------------------------------------------------------------------------
// Drawing

void COceanPassList::Draw(C3DDevice* device, CDXOcean& ocean, float clock, UINT columns, UINT rows)
{
    IDirect3DDevice9* d3d = device ? device->GetDevice() : nullptr;
    if (!d3d || rows < 2 || columns < 1) return;
    auto* set = static_cast<CTextureSet*>(ocean.GetOceanTexture());
    STextureEntry* entry = set ? set->GetEntry(0) : nullptr;
    const IOceanEnvironment* env = ocean.GetEnvironment();
    const float rate = env ? env->GetTextureFrameRate() : 30.0f;
    // At least one frame, so a missing or empty entry still gives frame 0.
    const int frames = entry ? std::max<int>(1, entry->frameCount) : 1;
    const int frame = TextureFrame(rate, clock, frames);
    // A strip draws two triangles fewer than it has indices: 3 columns and 3 rows have 13 indices
    // and 7 * 2 - 3 = 11 triangles.
    const UINT primitives = (2 * columns + 1) * (rows - 1) - 3;
    for (const SOceanPass& pass : m_passes) {
        // Captured anew for each pass and each frame, since the surrounding states may have
        // changed since Build.
        pass.restore->Capture();
        pass.apply->Apply();
        if (pass.oceanTextureStage >= 0 && entry)
            BindTextureEntry(entry, device, frame, static_cast<DWORD>(pass.oceanTextureStage));
        device->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 0, 0, columns * rows, 0, primitives);
        // The ocean texture was bound outside the state blocks, so the restore below would leave
        // it on its stage.
        if (pass.oceanTextureStage >= 0) d3d->SetTexture(static_cast<DWORD>(pass.oceanTextureStage), nullptr);
        pass.restore->Apply();
    }
}
