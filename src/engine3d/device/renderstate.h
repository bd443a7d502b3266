// The render-state cache inside the device: it remembers what was last sent
// to Direct3D for each state it manages and sends only changes; it keeps the
// lock mask, the texture-stage records of the extra texture layers, the
// transforms, lights, fog and material (with their copy in the vertex-shader
// constants c0-c31) and the stack of saved states.
#pragma once

#include "d3d9/d3dx9.h"
#include "engine3d/device/devicebase.h"
#include "engine3d/core/linkeditem.h"

class CLight;
class CParallelLight;
class CDXVertexShaderEmulator;
class CDXRenderState;

// The cache's enumerations and type names.
class CDXRenderStateTypedefs {
public:
    enum : DWORD {
        STATE_LIGHTING = 0x1,
        STATE_ZENABLE = 0x2,
        STATE_ZWRITEENABLE = 0x4,
        STATE_ALPHATESTENABLE = 0x8,
        STATE_ALPHABLENDENABLE = 0x10,
        STATE_FOGENABLE = 0x20,
        STATE_NORMALIZENORMALS = 0x40,
        STATE_SPECULARENABLE = 0x80,
        STATE_SOFTWAREVERTEXPROCESSING = 0x100,
        STATE_COLORWRITE_RGB = 0x200,
        STATE_COLORWRITE_ALPHA = 0x400,
        STATE_DITHERENABLE = 0x800,
        STATE_STENCILENABLE = 0x1000,
        STATE_MULTISAMPLEANTIALIAS = 0x2000,
        STATE_TABLEFOG = 0x4000,
        STATE_INITIAL = 0x1 | 0x2 | 0x4 | 0x200 | 0x400 | 0x2000 | 0x4000,
    };
    enum : DWORD {
        LOCK_ALPHATEST = 0x1,   // alpha-test enable, alpha function and reference
        LOCK_ALPHABLEND = 0x2,  // alpha-blend enable, blend op, source and destination blend
        LOCK_ZENABLE = 0x10,
        LOCK_ZWRITEENABLE = 0x20,
    };
    enum : DWORD { MODE_FIXED = 0, MODE_SHADER = 1, MODE_EMULATED = 2 };
    enum : DWORD { FOG_NONE = 0, FOG_EXP = 1, FOG_EXP2 = 2, FOG_LINEAR = 3 };
    enum : DWORD { LIGHT_HEMISPHERE = 4 };
    static constexpr DWORD kUnset = 0x7FFFFFFF;
    static constexpr int kStages = 8;
    static constexpr int kStageRecords = 4;
};

// One extra texture layer of the current material.
class CDXTextureStage {
public:
    CDXTextureStage() { Reset(); }
    ~CDXTextureStage();
    CDXTextureStage(const CDXTextureStage&) = delete;
    CDXTextureStage& operator=(const CDXTextureStage&) = delete;

    void SetColorOp(DWORD op, DWORD arg1, DWORD arg2);
    void SetAlphaOp(DWORD op, DWORD arg1, DWORD arg2);
    void SetFilters(DWORD minFilter, DWORD magFilter);
    void SetAddress(DWORD u, DWORD v);
    void SetTransform(DWORD flags, const D3DMATRIX& matrix);
    void SetTexCoordIndex(DWORD index) { texCoordIndex = index; }
    // Takes a counted reference to the texture and releases the old one
    // (null releases only).
    void SetTexture(IDirect3DBaseTexture9* texture);
    void Reset();
    // False for a disabled colour op; else whether an op reads the texture.
    bool UsesTexture() const;
    // Releases the texture only.
    void ReleaseTexture() { SetTexture(nullptr); }

    D3DXMATRIX matrix;
    DWORD colorOp, alphaOp;
    DWORD colorArg1, colorArg2;
    DWORD alphaArg1, alphaArg2;
    DWORD minFilter, magFilter, mipFilter;
    DWORD addressU, addressV;
    DWORD texCoordIndex;  // 0xFFFE in the low 16 bits: the stage's own index
    DWORD transformFlags;
    IDirect3DBaseTexture9* texture = nullptr;
};

// The eight lights as last set, with their enable mask. A record of type 0
// is empty; type 4 is a hemisphere light in two Direct3D slots.
struct SDXLightSet {
    DWORD enableMask = 0;
    D3DLIGHT9 lights[8] = {};
};

// A saved cache part with the Direct3D state block captured with it.
struct CDXStateStackEntry;

class CDXStateStack {
public:
    CDXStateStack();
    ~CDXStateStack();
    CDXStateStack(const CDXStateStack&) = delete;
    CDXStateStack& operator=(const CDXStateStack&) = delete;
    // 0 only when the entry cannot be allocated; a state block that cannot
    // be made pushes nothing.
    int Push(CDXRenderState& state);
    // Nothing on an empty stack.
    void Pop(CDXRenderState& state);
    int GetDepth() const;
    // Empties the stack and lets go of the kept entries.
    void Clear();

private:
    // A kept entry made on this device while its lights were as they are
    // now, or null; kept entries that no longer fit are let go.
    CDXStateStackEntry* TakeSpare(const CDXRenderState& state);

    CLinkedListItem m_head, m_tail;
    // Popped entries with their state blocks, reused by later pushes: a
    // steady frame's pushes make no new block. A block of all states holds
    // the lights its device had when it was made, so an entry is reused only
    // while that set is the same.
    CLinkedListItem m_spareHead, m_spareTail;
};

class CDXRenderState : public CDX3DDeviceBase, public CDXRenderStateTypedefs {
public:
    // The part of the cache that a state-stack entry saves.
    struct SCache {
        DWORD stateBits = STATE_INITIAL;
        DWORD shadeMode = kUnset, fillMode = kUnset, cullMode = kUnset;
        DWORD fogType = 0;
        float fogStart = 0.0f, fogEnd = 0.0f;
        D3DCOLOR fogColor = 0;
        DWORD blendOp = kUnset, srcBlend = kUnset, destBlend = kUnset, zFunc = kUnset, alphaFunc = kUnset;
        DWORD alphaRef = 0;
        DWORD stencilFunc = kUnset, stencilRef = 0, stencilPass = kUnset, stencilFail = kUnset, stencilZFail = kUnset,
              stencilMask = 0xFFFFFFFF, stencilWriteMask = 0xFFFFFFFF;
        D3DCOLOR ambient = 0, textureFactor = 0;
        DWORD diffuseSource = kUnset, ambientSource = kUnset, specularSource = kUnset, emissiveSource = kUnset;
        DWORD stage[kStages][32];
        DWORD sampler[kStages][16];
        DWORD mode = MODE_FIXED;
        IDirect3DVertexShader9* vertexShader = nullptr;
        IDirect3DPixelShader9* pixelShader = nullptr;
        CDXVertexShaderEmulator* emulator = nullptr;
        DWORD fvf = kUnset;
        DWORD vertexBlend = kUnset;
        DWORD depthBias = 0;
        SCache();
    };

    CDXRenderState();
    ~CDXRenderState();

    // On/off states.
    void SetLighting(BOOL on) { SetStateBit(STATE_LIGHTING, D3DRS_LIGHTING, on); }
    void SetZEnable(BOOL on);
    void SetZWriteEnable(BOOL on);
    void SetAlphaTestEnable(BOOL on);
    void SetAlphaBlendEnable(BOOL on);
    // Turning fog on needs a fog type.
    void SetFogEnable(BOOL on);
    void SetNormalizeNormals(BOOL on) { SetStateBit(STATE_NORMALIZENORMALS, D3DRS_NORMALIZENORMALS, on); }
    void SetSpecularEnable(BOOL on) { SetStateBit(STATE_SPECULARENABLE, D3DRS_SPECULARENABLE, on); }
    // Only on a device made with mixed vertex processing.
    void SetSoftwareVertexProcessing(BOOL on);
    void SetColorWriteRGB(BOOL on)
    {
        SetColorWriteBits(on ? (m_cache.stateBits | STATE_COLORWRITE_RGB)
                             : (m_cache.stateBits & ~STATE_COLORWRITE_RGB));
    }
    void SetColorWriteAlpha(BOOL on)
    {
        SetColorWriteBits(on ? (m_cache.stateBits | STATE_COLORWRITE_ALPHA)
                             : (m_cache.stateBits & ~STATE_COLORWRITE_ALPHA));
    }
    void SetColorWrite(BOOL rgb, BOOL alpha);
    void SetDitherEnable(BOOL on) { SetStateBit(STATE_DITHERENABLE, D3DRS_DITHERENABLE, on); }
    void SetStencilEnable(BOOL on) { SetStateBit(STATE_STENCILENABLE, D3DRS_STENCILENABLE, on); }
    void SetMultiSampleAntiAlias(BOOL on) { SetStateBit(STATE_MULTISAMPLEANTIALIAS, D3DRS_MULTISAMPLEANTIALIAS, on); }
    void AllowTableFog(BOOL allow);

    // Value states.
    void SetShadeMode(DWORD mode) { SetCachedState(m_cache.shadeMode, D3DRS_SHADEMODE, mode); }
    void SetFillMode(DWORD mode) { SetCachedState(m_cache.fillMode, D3DRS_FILLMODE, mode); }
    // While the view mirrors, clockwise and counter-clockwise are exchanged.
    void SetCullMode(DWORD mode);
    void SetZFunc(DWORD func);
    void SetAlphaFunc(DWORD func, float reference);
    void SetBlendOp(DWORD op);
    void SetBlendFunc(DWORD source, DWORD destination);
    void SetStencilFunc(DWORD func, DWORD reference);
    // Sent in the order pass, fail, z-fail.
    void SetStencilOp(DWORD pass, DWORD zFail, DWORD fail);
    void SetStencilMask(DWORD mask, DWORD writeMask);
    void SetAmbient(D3DCOLOR colour);
    void SetTextureFactor(D3DCOLOR colour) { SetCachedState(m_cache.textureFactor, D3DRS_TEXTUREFACTOR, colour); }
    // The texture factor from four floats, packed as SetColorFromFloats does
    // (times 255, truncated, not clamped).
    void SetTextureFactorColour(float red, float green, float blue, float alpha);
    void SetDiffuseMaterialSource(DWORD source)
    {
        SetCachedState(m_cache.diffuseSource, D3DRS_DIFFUSEMATERIALSOURCE, source);
    }
    void SetSpecularMaterialSource(DWORD source)
    {
        SetCachedState(m_cache.specularSource, D3DRS_SPECULARMATERIALSOURCE, source);
    }
    void SetAmbientMaterialSource(DWORD source)
    {
        SetCachedState(m_cache.ambientSource, D3DRS_AMBIENTMATERIALSOURCE, source);
    }
    void SetEmissiveMaterialSource(DWORD source)
    {
        SetCachedState(m_cache.emissiveSource, D3DRS_EMISSIVEMATERIALSOURCE, source);
    }
    // 0 when the caps cannot blend that many matrices in hardware.
    int SetVertexBlendCount(DWORD weights);

    // Stage and sampler states (stages 0..7).
    void SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value);
    void SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value);
    void SetTextureFilter(DWORD stage, DWORD minFilter, DWORD magFilter);
    void SetTextureAddress(DWORD stage, DWORD u, DWORD v);
    void SetColorStage(DWORD stage, DWORD op, DWORD arg1, DWORD arg2);
    void SetAlphaStage(DWORD stage, DWORD op, DWORD arg1, DWORD arg2);
    void SetStage(DWORD stage, DWORD colorOp, DWORD colorArg1, DWORD colorArg2, DWORD alphaOp, DWORD alphaArg1,
                  DWORD alphaArg2);
    void SetDefaultStage(DWORD stage)
    {
        SetStage(stage, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT);
    }
    void SetTexCoordIndex(DWORD stage, DWORD index);
    void SetTextureTransform(DWORD stage, DWORD flags, const D3DMATRIX& matrix);
    void DisableTextureTransform(DWORD stage);
    // Not cached.
    HRESULT SetDeviceTexture(DWORD stage, IDirect3DBaseTexture9* texture);
    BOOL SupportsTextureAddress(DWORD u, DWORD v) const;

    // Texture-stage records.
    void SetActiveStageCount(DWORD count);
    int SetFirstStage(DWORD start);
    int ApplyStageRecords();
    DWORD GetFreeStageCount() const;
    DWORD GetFreeTextureCount() const;
    DWORD GetStageEnd() const { return m_nFirstStage + m_nActiveStages; }
    void ResetTextureStages();
    CDXTextureStage& GetStageRecord(int index) { return m_stages[index]; }
    DWORD GetActiveStageCount() const { return m_nActiveStages; }
    DWORD GetFirstStage() const { return m_nFirstStage; }
    // Releases the textures of the four records.
    void ReleaseStageTextures();

    // Vertex processing.
    void SetFVF(DWORD fvf);
    void SetEmulatedFVF(DWORD fvf);
    void SetVertexShader(IDirect3DVertexShader9* shader);
    void SetPixelShader(IDirect3DPixelShader9* shader);
    void SetMode(DWORD mode);
    DWORD GetMode() const { return m_cache.mode; }
    BOOL SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT stride);
    // Through the emulator in mode 2.
    int DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT count);
    int DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT minIndex, UINT vertexCount, UINT startIndex,
                             UINT count);
    // The emulator prepares, the draw, the emulator finishes.
    int DrawPrimitiveEmulated(D3DPRIMITIVETYPE type, UINT start, UINT count);
    int DrawIndexedPrimitiveEmulated(D3DPRIMITIVETYPE type, INT baseVertex, UINT minIndex, UINT vertexCount,
                                     UINT startIndex, UINT count);
    // Attaches the emulator (mode 2), brought up to date with the cache;
    // null detaches it (mode 0).
    void SetEmulator(CDXVertexShaderEmulator* emulator);
    CDXVertexShaderEmulator* GetEmulator() const { return m_cache.emulator; }
    const D3DXMATRIX& GetTextureMatrix(DWORD stage) const { return m_textureMatrices[stage & 7]; }
    DWORD GetVertexBlendCount() const { return m_cache.vertexBlend; }
    void SetViewport(DWORD x, DWORD y, DWORD width, DWORD height);
    void SetFullViewport();
    const D3DVIEWPORT9& GetViewport() const { return m_viewport; }

    // Whole-state operations.
    void SetDefaultRenderStates();
    void ApplyAll();

    // Transforms.
    void SetCameraView(const D3DXMATRIX& view);
    void SetViewMatrix(const D3DXMATRIX& view);
    void SetProjectionMatrix(const D3DXMATRIX& projection);
    void SetDepthBias(DWORD bias);
    void SetWorldMatrix(const D3DXMATRIX& world, int n);
    void SetEyePosition(float x, float y, float z, float w);
    // The left- and right-handed projections of a camera for the viewport:
    // height = projection scale x near, width = height x aspect x viewport
    // width / height.
    void BuildCameraProjection(D3DXMATRIX* out, float projectionScale, float aspect, float nearZ, float farZ) const;
    void BuildCameraProjectionRH(D3DXMATRIX* out, float projectionScale, float aspect, float nearZ, float farZ) const;
    const D3DXMATRIX& GetView() const { return m_view; }
    const D3DXMATRIX& GetProjection() const { return m_projection; }
    // The view (as sent) times the projection sent.
    const D3DXMATRIX& GetViewProjection() const { return m_viewProjection; }
    BOOL IsMirrored() const { return m_bMirror; }

    // Fog and material.
    void SetFog(DWORD type, float start, float end, D3DCOLOR colour);
    void SetMaterial(const D3DMATERIAL9& material);
    void ResetMaterial();

    // Lights.
    // 1 when the light was set (null clears the slot).
    int SetLight(int index, const CLight* light);
    int SetHemisphereLight(int index, const D3DLIGHT9& record);
    int EnableLight(int index, BOOL on);
    void SetLights(const SDXLightSet& set);
    void DisableLights();
    const SDXLightSet& GetLightSet() const { return m_lights; }
    // Changes whenever the device may hold another set of lights: a light
    // slot used for the first time, or the device reset or made anew.
    DWORD GetDeviceLightSet() const { return m_dwDeviceLightSet; }
    // The device lost its lights (reset or made anew).
    void ForgetDeviceLights();
    void UpdateAmbientConstant();

    // The vertex-shader constants c0-c31.
    const float* GetConstant(int index) const { return m_constants[index]; }

    // The lock mask: other drawing code sets and clears its bits around a
    // pass whose states must survive.
    DWORD m_dwLockMask = 0;
    // While locked, alpha-test enable, function and reference keep their
    // values.
    void SetAlphaTestLock(BOOL on)
    {
        m_dwLockMask = on ? (m_dwLockMask | LOCK_ALPHATEST) : (m_dwLockMask & ~LOCK_ALPHATEST);
    }

    const SCache& GetCache() const { return m_cache; }
    CDXStateStack& GetStateStack() { return m_stateStack; }

    // Whether drawing code may join consecutive draws of one state into one
    // (on by default); off, each keeps its own draw call.
    void SetDrawJoining(bool on) { m_bDrawJoining = on; }
    bool GetDrawJoining() const { return m_bDrawJoining; }

protected:
    void ResetCache();

private:
    friend class CDXStateStack;
    bool m_bDrawJoining = true;

    void SetStateBit(DWORD bit, D3DRENDERSTATETYPE state, BOOL on);
    void SetCachedState(DWORD& cached, D3DRENDERSTATETYPE state, DWORD value);
    void SetColorWriteBits(DWORD bits);
    void SendColorWrite();
    void ChooseFogMode();
    void SendFogSetup();
    void SendCullMode();
    void UpdateMirror();
    void UpdateViewProjection();
    void UploadConstants(int first, int count);
    void ClearStage(DWORD stage);
    int ApplyStageRecord(const CDXTextureStage& record, DWORD stage);
    DWORD MaxStages() const;
    HRESULT SendLight(int index, const D3DLIGHT9& record);
    HRESULT SendLightEnable(int index, BOOL on);
    void NoteDeviceLight(int index);

    SCache m_cache;
    CDXStateStack m_stateStack;
    DWORD m_nFirstStage = 1;
    BOOL m_bMirror = FALSE;
    SDXLightSet m_lights;
    DWORD m_dwDeviceLights = 0;  // the slots sent to the device below, a bit each
    const IDirect3DDevice9* m_pLightsDevice = nullptr;
    DWORD m_dwDeviceLightSet = 0;
    D3DXMATRIX m_textureMatrices[kStages];
    float m_constants[32][4] = {};
    D3DXMATRIX m_view;
    D3DXMATRIX m_projection;
    D3DXMATRIX m_sentProjection;
    D3DXMATRIX m_viewProjection;
    D3DXMATRIX m_world[4];
    D3DVIEWPORT9 m_viewport{};
    DWORD m_nActiveStages = 0;
    CDXTextureStage m_stages[kStageRecords];
};

// Sets the three parallel lights of a preset set into slots 0 to 2; the
// result of the last call.
int ApplyParallelLights(const CParallelLight* lights, CDXRenderState& state);
