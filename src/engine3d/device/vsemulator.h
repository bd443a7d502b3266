// The fixed-function vertex-shader emulator: when the card blends fewer
// matrices than a skinned mesh needs, the render-state cache draws in mode 2
// and every draw goes through here. The current fixed-function state (vertex
// format, render states, lights, texture-coordinate set-up) becomes a key; a
// vertex shader of model 1.1 is found for it or generated from the text
// fragments, and the constants are kept in step with the device state.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "d3d9/d3d9.h"
#include "engine3d/device/device.h"
#include "win32/windef.h"

class CDXVertexShaderEmulator;

// The key of one shader: the masked vertex format, render-state bits, light
// bits and the two words of stage bytes.
struct SVertexShaderKey {
    DWORD fvf = 0;
    DWORD state = 0;
    DWORD lights = 0;
    DWORD stages[2] = {0, 0};
};

// What a fragment sees while the text is generated.
struct SShaderBuildContext {
    SVertexShaderKey key;
    DWORD endStage = 0;
    // Computed registers (0x10 r4 ... 0x800 r11).
    DWORD computed = 0;
    // What the key needs: r5, r6, r8 and r11.
    bool needView = false, needClip = false, needViewNormal = false, needEye = false;
    // Usage (255: none) and usage index of the input registers.
    BYTE inputUsage[16];
    BYTE inputIndex[16];

    DWORD BlendWeights() const;
    DWORD FogType() const { return (key.state >> 2) & 3; }
    bool Lighting() const { return (key.state & 0x4000) != 0; }
    bool Specular() const { return (key.state & 0x20) != 0; }
    DWORD Source(int shift) const { return (key.state >> shift) & 3; }
    BYTE Stage(DWORD stage) const { return static_cast<BYTE>(key.stages[stage / 4] >> (8 * (stage % 4))); }
    bool StageActive(DWORD stage) const;
    bool PreTransformed() const { return (key.fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW; }
    // 0 when the register is taken by another usage.
    bool Declare(DWORD reg, BYTE usage, BYTE index);
};

// One text fragment of the generated shaders.
class CDXShaderFragment {
public:
    virtual ~CDXShaderFragment() = default;
    // The shader version it needs (0xFFFE0101: vs 1.1).
    virtual DWORD GetVersion() const { return 0xFFFE0101u; }
    // Private constants: none by default.
    virtual DWORD GetConstantCount() const { return 0; }
    virtual const float* GetConstants() const { return nullptr; }
    // The parts of the key it reads.
    virtual DWORD GetFVFMask() const = 0;
    virtual DWORD GetStateMask() const = 0;
    virtual DWORD GetLightMask() const { return 0; }
    virtual DWORD GetStageMask(int word) const { return word >= 0 ? 0 : 0; }
    // Declares its inputs; false refuses the build.
    virtual bool DeclareInputs(SShaderBuildContext& context) const = 0;
    // Appends its code; false refuses the build.
    virtual bool AppendCode(SShaderBuildContext& context, std::string& text) const = 0;
};

// The seven fragments of the emulator, in order.
std::vector<std::unique_ptr<CDXShaderFragment>> MakeFixedFunctionFragments();

class CDXVertexShaderEmulator : public CDXDeviceMemory {
public:
    enum : DWORD {
        DIRTY_FVF = 0x1,
        DIRTY_STATE = 0x2,
        DIRTY_MATRICES = 0xC,
        DIRTY_FRAGMENTS = 0x10,
        DIRTY_LIGHTS = 0xFF00,
        DIRTY_SHADER = 0xFFFFFF03,
    };
    static constexpr int kMaxFragments = 8;
    static constexpr DWORD kFirstFreeConstant = 38;

    CDXVertexShaderEmulator() = default;
    ~CDXVertexShaderEmulator() override;
    CDXVertexShaderEmulator(const CDXVertexShaderEmulator&) = delete;
    CDXVertexShaderEmulator& operator=(const CDXVertexShaderEmulator&) = delete;

    // Appends a fragment (up to eight) and takes its masks.
    void AddFragment(std::unique_ptr<CDXShaderFragment> fragment);
    int GetFragmentCount() const { return static_cast<int>(m_fragments.size()); }
    // Stores the device, makes the two state blocks and joins the device's
    // device-memory list.
    void Attach(C3DDevice* device);

    // Key notifications: each stores its value and marks what changed.
    void SetFVF(DWORD fvf);
    void SetVertexBlend(DWORD count);
    void SetFogType(DWORD type);
    void SetNormalize(BOOL on);
    void SetSpecular(BOOL on);
    void SetLighting(BOOL on);
    void SetDiffuseSource(DWORD source);
    void SetAmbientSource(DWORD source);
    void SetSpecularSource(DWORD source);
    void SetEmissiveSource(DWORD source);
    void SetLightRecord(int index, const D3DLIGHT9& record);
    void SetLightEnable(int index, BOOL on);
    void SetEndStage(DWORD end);
    void SetStageSource(DWORD stage, DWORD index);
    void SetStageTransform(DWORD stage, DWORD flags);
    // Reads every keyed value from the render-state cache.
    void Sync(C3DDevice* device);

    // Before a draw in mode 2: constants, the shader for the key, the
    // coordinate set-up of the stages; 0 when an upload or the shader fails
    // (the draw still happens).
    int Prepare(C3DDevice* device);
    // After the draw: the stages as the caller left them.
    void Finish(C3DDevice* device);

    // The shader of a key, built on first use (null when the build failed;
    // the failure is kept).
    IDirect3DVertexShader9* FindShader(const SVertexShaderKey& key);
    // The text for the current key, or "" when a fragment refuses.
    std::string BuildShaderText(const SVertexShaderKey& key, DWORD endStage) const;
    const SVertexShaderKey& GetKey() const { return m_key; }
    DWORD GetEndStage() const { return m_dwEndStage; }
    IDirect3DVertexShader9* GetCurrentShader() const { return m_pCurrent; }
    int GetCachedShaderCount() const { return static_cast<int>(m_shaders.size()); }
    // The first constant register of each light's and stage's constants.
    DWORD GetLightBase(int light) const { return m_lightBase[light & 7]; }
    DWORD GetStageMatrixBase(int stage) const { return m_stageBase[stage & 7]; }

    void OnLostDevice(C3DDevice* device) override;
    int OnResetDevice(C3DDevice* device) override;
    void OnDestroyDevice(C3DDevice* device) override;

private:
    struct KeyLess {
        bool operator()(const SVertexShaderKey& a, const SVertexShaderKey& b) const;
    };
    SVertexShaderKey Masked() const;
    IDirect3DVertexShader9* BuildShader(const SVertexShaderKey& key);
    int UploadLights(C3DDevice& device, DWORD* next);
    int UploadMatrices(C3DDevice& device, DWORD first);
    void ReleaseBlocks();
    void SetStateBits(DWORD mask, DWORD value);

    C3DDevice* m_pDevice = nullptr;
    std::map<SVertexShaderKey, IDirect3DVertexShader9*, KeyLess> m_shaders;
    SVertexShaderKey m_key;
    SVertexShaderKey m_mask;
    D3DLIGHT9 m_lights[8] = {};
    DWORD m_dwDirty = 0xFFFFFFFFu;
    DWORD m_dwEndStage = 0;
    std::vector<std::unique_ptr<CDXShaderFragment>> m_fragments;
    IDirect3DStateBlock9* m_pResetBlock = nullptr;
    IDirect3DStateBlock9* m_pSavedBlock = nullptr;
    DWORD m_lightBase[8] = {38, 38, 38, 38, 38, 38, 38, 38};
    DWORD m_stageBase[8] = {38, 38, 38, 38, 38, 38, 38, 38};
    IDirect3DVertexShader9* m_pCurrent = nullptr;
};

// A spot, directional or hemisphere light's direction with w 0 into out, 1;
// any other type writes nothing, 0.
int GetLightDirection(const D3DLIGHT9& light, float out[4]);
