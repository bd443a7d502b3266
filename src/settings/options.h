// The settings records, the shortcut key table and the device selection, as
// start-up and the frame step use them (the sound system is
// settings/sound/soundsystem.h).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/currentcontext.h"
#include "engine3d/device/device.h"
#include "mfc/string.h"
#include "settings/functionkeys.h"
#include "settings/sound/soundsystem.h"
#include "win32/windef.h"

class CRySocket;

// The player's sound settings, kept in the "sound" section: volume steps
// and mute switches of the music and the sound effects, the movie switch,
// the preferred sound device and two switches of the effect engine. One
// record for the process (GetSoundOptions).
class CSoundOptions : public CCurrentContext<CSoundOptions> {
public:
    CSoundOptions() { SetDefaults(); }
    // The nine integer defaults; the device name is kept.
    void SetDefaults();
    // Reads "se", "se_mute", "bgm", "bgm_mute", "movie_set", "device_name"
    // (blanks trimmed), "se_loc_software" and "se_3d_algo" of the section,
    // each defaulting to the current value.
    void Load(const char* section);
    // Writes "se", "se_mute", "bgm", "bgm_mute" and "movie_set"; the device
    // and the effect engine's switches are never written.
    // FALSE when a value could not be written.
    BOOL Save(const char* section);
    // Music and effects on or off with their volumes, each only while
    // available.
    void Apply();

    // A volume step's gain: the step times 0.05 (13 gives 0.65).
    static float StepToGain(UINT step) { return static_cast<float>(step) * 0.05f; }
    float GetMusicGain() const { return StepToGain(m_nMusicVolume); }
    float GetEffectsGain() const { return StepToGain(m_nEffectsVolume); }

    void SetMusicAvailable(BOOL on) { m_nMusicAvailable = on; }
    void SetEffectsAvailable(BOOL on) { m_nEffectsAvailable = on; }
    BOOL IsMusicAvailable() const { return m_nMusicAvailable; }
    BOOL IsEffectsAvailable() const { return m_nEffectsAvailable; }
    int GetMusicMute() const { return m_nMusicMute; }
    void SetMusicMute(int mute) { m_nMusicMute = mute; }
    int GetEffectsMute() const { return m_nEffectsMute; }
    void SetEffectsMute(int mute) { m_nEffectsMute = mute; }
    UINT GetMusicVolume() const { return m_nMusicVolume; }
    void SetMusicVolume(UINT step) { m_nMusicVolume = step; }
    UINT GetEffectsVolume() const { return m_nEffectsVolume; }
    void SetEffectsVolume(UINT step) { m_nEffectsVolume = step; }
    // Not 0: the logo, opening and credit movies play.
    int GetMovieSetting() const { return m_nMovieSetting; }
    int GetLocSoftware() const { return m_nLocSoftware; }
    int Get3dAlgorithm() const { return m_n3dAlgorithm; }
    // Empty for the default device.
    const std::string& GetDeviceName() const { return m_deviceName; }

private:
    int m_nMusicAvailable;
    int m_nMusicMute;
    UINT m_nMusicVolume;
    int m_nEffectsAvailable;
    int m_nEffectsMute;
    UINT m_nEffectsVolume;
    int m_nMovieSetting;
    int m_nLocSoftware;
    int m_n3dAlgorithm;
    std::string m_deviceName;
};
CSoundOptions& GetSoundOptions();

// One block of graphics and display settings: what the profile asks for
// (requested) or what the device can give of it (effective).
struct SGameSettings {
    int softwareCursor = 0;
    int multiTexture = 0;
    int texture2D = 1;      // "2dtex"
    int texture3DSize = 1;  // "3dtexsize", 0..2
    int mipmap = 1;         // "mipmap"
    int noCompression = 0;  // "dxt"
    int flowDisplay = 1;
    int modelTexture = 25;   // "tex_model", 10..100
    int visibleModels = 50;  // "visible_model", 10..100
    int particles = 0x7FFFFFFF;
    int antialias = 0;  // "antialias": a multisample type
    int sync = 0;
    int pixelFog = 1;
    int backBuffers = 1;  // "bbc"
    int deviceReset = 0;  // "dvrst": 1 evict managed resources, 2 reset
    int renderTarget = D3DFMT_A8R8G8B8;
    int oceanPreset = 3;  // "ocean_set": 0..2 a preset row, else custom
    int oceanType = 0;
    int oceanShoal = 0;
    int oceanWave = 0;
    int oceanReflect = 0;
    int oceanRefract = 0;
    int oceanSun = 0;
    int oceanTexture = 0;  // "ocean_tex"
    int reflectionShader = 1;
    int seaExtra = 0;
    int lensFlare = 1;  // "lens"
    int landReflect = 0;
    int landRefract = 0;
    int farClip = 5;  // 0..5
    int shadow = 1;
    int sway = 1;
    int landMesh = 4;        // "land_m"
    int landRange = 4;       // "land_r"
    BYTE terrainDetail = 3;  // "maxlod"
    int skyShader = 0;
    int starShader = 0;
    int cloudBlending = 0;
    int sunBlending = 0;
    int seaFov = 1;
    int seaFar = 1;
    int shootRange = 1;
    int fontSample = 5;
    int gamma = 100;
    char productFolder[260] = "Ze Vizuvo Du";
};

// The graphics and display options of the process ("render_s" read at
// start-up only, "render_d" also written by the settings dialog): the video
// memory, the requested settings and the effective settings every renderer
// reads. The accessors below answer the effective values.
class CGameOptions : public CCurrentContext<CGameOptions> {
public:
    enum { OCEAN_VALUES = 6 };

    // Before the device exists: "antialias", "sync" and "bbc" of
    // "render_s", the video memory measure (64 when it fails), and the
    // requested block copied into the effective one.
    void LoadDisplaySettings();
    // After the device exists: the recommended settings become the defaults
    // of every key of "render_s" and "render_d"; then UpdateEffective.
    void LoadSettings(C3DDevice& device);
    // The keys of "render_s" and "render_d" into the requested settings,
    // each with the current requested value as its default.
    void ReadRequestedSettings();
    // The recommended settings of the device in use.
    void GetRecommended(C3DDevice& device, SGameSettings& out) const;
    // The effective settings from the requested ones; applies the table fog
    // and the gamma to the device.
    void UpdateEffective(C3DDevice& device);
    // Writes the settings the dialog changes; the six ocean keys only while
    // the preset is custom (above 2). One write of the profile file.
    // FALSE when the profile could not be written.
    BOOL SaveDynamicSettings(const char* section) const;
    // Presets 0 to 2 take their table row, anything else the six values
    // (type, shoal, wave, reflection, refraction, sun).
    void SetOceanPreset(int preset, const int values[OCEAN_VALUES]);
    void GetOceanValues(int values[OCEAN_VALUES]) const;
    // The device gamma value from the effective gamma; applied at once when
    // asked.
    void ApplyGamma(C3DDevice& device, BOOL applyNow) const;
    // 96 + g x 320 / 200 for the gamma g clamped to 0..200.
    static int GetDeviceGammaValue(int gamma);
    // The total video memory plus the screen, in megabytes; -1 when
    // DirectDraw cannot answer.
    static int MeasureVideoMemory();
    // The land camera's far distance, 5000 x (5 + far clip), and the same
    // divided by 100 for the dialog.
    static float GetFarClipDistance(int farClip) { return 5000.0f * static_cast<float>(5 + farClip); }
    static int GetFarClipDisplayValue(int farClip) { return 50 * (5 + farClip); }
    // The explanation of an option for the settings pages' tips: its
    // caption message, a message for the recommended value and, for some
    // options, a line break and a warning about the device. Empty for an
    // index no page uses.
    CStringW GetOptionExplanation(C3DDevice& device, int index) const;

    const SGameSettings& GetEffective() const { return m_effective; }
    const SGameSettings& GetRequested() const { return m_requested; }
    SGameSettings& Requested() { return m_requested; }

    // The scene switch to or from a main scene: 1 evicts the managed
    // resources, 2 resets the device, 0 neither.
    int GetDeviceReset() const { return m_effective.deviceReset; }
    void SetDeviceReset(int mode) { m_effective.deviceReset = m_requested.deviceReset = mode; }
    // The 3D texture options the texture creators take: size (0 full, 1
    // reduced with little video memory, 2 reduced), mip maps, and no
    // compressed textures.
    int Get3DTextureSize() const { return m_effective.texture3DSize; }
    void Set3DTextureSize(int value) { m_effective.texture3DSize = std::clamp(value, 0, 2); }
    int GetMipmap() const { return m_effective.mipmap; }
    void SetMipmap(int value) { m_effective.mipmap = value; }
    int GetNoCompression() const { return m_effective.noCompression; }
    // The sea compass lays its flow and wind quads under the card.
    int GetFlowDisplay() const { return m_effective.flowDisplay; }
    void SetFlowDisplay(int value) { m_effective.flowDisplay = value; }
    void SetNoCompression(int value) { m_effective.noCompression = value; }
    // The video memory in MiB (64 where it cannot be measured).
    int GetVideoMemory() const { return m_nVideoMemory; }
    void SetVideoMemory(int megabytes) { m_nVideoMemory = megabytes; }
    BOOL IsLowVideoMemory() const { return m_nVideoMemory <= 32 ? TRUE : FALSE; }
    // The glyphs' font sampling, 0 to 10.
    int GetFontSample() const { return m_effective.fontSample; }
    // The 2D texture quality (0 full, 1 and 2 reduced for some kinds).
    int Get2DTextureLevel() const { return m_effective.texture2D; }
    void Set2DTextureLevel(int level) { m_effective.texture2D = level; }
    // The cursor: 0 the device cursor, any other value a drawn cursor.
    int GetCursorMode() const { return m_effective.softwareCursor; }
    void SetCursorMode(int mode) { m_effective.softwareCursor = mode; }
    static D3DFORMAT GetPreferred2DFormat(C3DDevice& device);
    static D3DFORMAT GetReduced2DFormat(C3DDevice& device);
    // The texture format for the compass and town maps by the 2D texture
    // level.
    D3DFORMAT ChooseMapTextureFormat(C3DDevice& device) const;
    // The field cameras' far clip distance.
    float GetFarClipDistance() const { return GetFarClipDistance(m_effective.farClip); }
    int GetFarClip() const { return m_effective.farClip; }
    int GetShadow() const { return m_effective.shadow; }
    int GetSway() const { return m_effective.sway; }
    void SetSway(int on) { m_effective.sway = on; }
    // The ground's buffers: 4 keeps them in the default pool (rebuilt from
    // the file after a device reset); "land_r" 4 skips the device check
    // after the ground's draws.
    int GetLandMesh() const { return m_effective.landMesh; }
    void SetLandMesh(int value) { m_effective.landMesh = value; }
    int GetLandRange() const { return m_effective.landRange; }
    int GetTerrainDetail() const { return m_effective.terrainDetail; }
    int GetShootRange() const { return m_effective.shootRange; }
    void SetShootRange(int value) { m_effective.shootRange = value; }
    int GetMultiTexture() const { return m_effective.multiTexture; }
    int GetGamma() const { return m_effective.gamma; }
    // The lens flare of the land fields and the flat ocean's reflection and
    // refraction there.
    int GetLensFlare() const { return m_effective.lensFlare; }
    void SetLensFlare(int on) { m_effective.lensFlare = on; }
    // Which ships trail wakes: 1 only the own ship, other values every ship.
    int GetWakeSetting() const { return m_nWakeSetting; }
    void SetWakeSetting(int setting) { m_nWakeSetting = setting; }
    int GetLandReflect() const { return m_effective.landReflect; }
    void SetLandReflect(int on) { m_effective.landReflect = on; }
    int GetLandRefract() const { return m_effective.landRefract; }
    void SetLandRefract(int on) { m_effective.landRefract = on; }
    // How many lights the device lights at once; 8 until a device is taken.
    int GetLightCount() const { return m_nLightCount; }
    void SetLightCount(int count) { m_nLightCount = count; }
    // The field renderers' character limits: characters drawn at most
    // beside those always drawn, and of them at full detail.
    int GetVisibleModels() const { return m_effective.visibleModels; }
    void SetVisibleModels(int count) { m_effective.visibleModels = count; }
    int GetTexturedModels() const { return m_effective.modelTexture; }
    void SetTexturedModels(int count) { m_effective.modelTexture = count; }
    // How many effect items the effect managers draw per frame.
    int GetEffectLimit() const { return m_effective.particles; }
    void SetEffectLimit(int limit) { m_effective.particles = limit; }
    // The sea's options, effective values.
    enum SeaOption {
        LENS,
        OCEAN_TYPE,
        OCEAN_SHOAL,
        OCEAN_WAVE,
        OCEAN_REFLECT,
        OCEAN_REFRACT,
        OCEAN_SUN,
        SEA_FOV,
        SEA_FAR,
        CLOUD_BLENDING,
        OCEAN_TEX,
        SEA_OPTION_COUNT
    };
    int GetSeaOption(SeaOption option) const;
    // Sets the effective value and the requested one.
    void SetSeaOption(SeaOption option, int value);

    // The ocean's values as applied to the device (ApplyOceanOptions): what
    // the ocean environment answers from. Ocean type 2 falls back to 1 (the
    // requested value too) without pixel shader 2.0; without a
    // render-target format, shoal, wave, reflect and refract are 0 and sun
    // is 0 or 1; the texture option is held to 0..1; the pixel shader flag
    // needs pixel shader 1.1.
    struct SOceanValues {
        int type = 0;
        D3DFORMAT renderTargetFormat = D3DFMT_UNKNOWN;
        int shoal = 0;
        int wave = 0;
        int reflect = 0;
        int refract = 0;
        int sun = 0;
        int textureSize = 0;
        BOOL pixelShader = FALSE;
        BOOL partialPrecision = FALSE;
    };
    void ApplyOceanOptions(C3DDevice& device);
    const SOceanValues& GetOceanValues() const { return m_ocean; }
    void SetOceanRenderTargetFormat(D3DFORMAT format)
    {
        m_effective.renderTarget = m_requested.renderTarget = static_cast<int>(format);
    }
    void SetOceanPixelShaderFlag(BOOL on) { m_effective.reflectionShader = on; }
    void SetOceanPartialPrecision(BOOL on) { m_effective.seaExtra = on; }
    // The sky's options: its dome coloured by a vertex shader, the moon's
    // phase (the sun blending) and the particle setting
    // (0..PARTICLE_HIGHEST; the highest adds the rain rings).
    enum { PARTICLE_HIGHEST = 2 };
    BOOL IsSkyVertexShader() const { return m_effective.skyShader; }
    void SetSkyVertexShader(BOOL on) { m_effective.skyShader = m_effective.starShader = on; }
    BOOL IsMoonPhase() const { return m_effective.sunBlending; }
    void SetMoonPhase(BOOL on) { m_effective.sunBlending = on; }
    int GetParticleSetting() const { return m_nParticle; }
    void SetParticleSetting(int value) { m_nParticle = value; }
    // Presentation options the device requirement reads.
    int GetBackBufferCount() const { return m_effective.backBuffers; }
    void SetBackBufferCount(int count) { m_effective.backBuffers = count; }
    BOOL IsVerticalSync() const { return m_effective.sync ? TRUE : FALSE; }
    void SetVerticalSync(BOOL on) { m_effective.sync = on; }
    D3DMULTISAMPLE_TYPE GetMultiSampleType() const { return static_cast<D3DMULTISAMPLE_TYPE>(m_effective.antialias); }
    void SetMultiSampleType(D3DMULTISAMPLE_TYPE type) { m_effective.antialias = type; }

    // The user's folders under the documents folder: the maker's folder
    // "VESK", the product folder, then by type 1 "Mail", 2 "ScreenShot",
    // 3 "Log" (other types add nothing). With create set each level is
    // created. 0 when the documents folder is not available.
    enum { USER_FOLDER_MAIL = 1, USER_FOLDER_SCREENSHOT = 2, USER_FOLDER_LOG = 3 };
    int GetUserFolder(int type, CStringA& path, BOOL create) const;
    const char* GetProductFolderName() const { return m_effective.productFolder; }

private:
    int m_nVideoMemory = 64;
    SGameSettings m_effective;
    SGameSettings m_requested;
    int m_nParticle = PARTICLE_HIGHEST;
    int m_nWakeSetting = 0;
    int m_nLightCount = 8;
    SOceanValues m_ocean;
};
CGameOptions& GetGameOptions();

// Whether the device runs pixel shaders of at least major.minor; from
// version 2 on, not on the listed adapters of vendor 0x10DE (device ids;
// the first form without a list: the version alone).
BOOL IsPixelShaderUsable(C3DDevice& device, int major, int minor);
BOOL IsPixelShaderUsable(C3DDevice& device, int major, int minor, const std::vector<DWORD>& excludedAdapters);

// The shortcut settings: the twelve function-key slots (slot i for key
// F(i+1)) and the table of the 75 shortcut ids with the ones the shortcut
// dialog offers and their names. The application owns one, over the game
// socket that carries the slots to the server; GetShortcutKeys answers the
// current one (common/currentcontext.h).
// What the shortcut lookup asks of the running client; the application
// registers it on its CShortcutKeys.
class IShortcutKeyHost {
public:
    // The state of the HUD's skill panel.
    virtual int GetSkillPanelState() = 0;
    virtual BOOL IsSeaBattleState() = 0;
    virtual BOOL IsLandBattleState() = 0;
    // One-key shortcuts may run: no modal window, a main scene, no command
    // window, neither chat input focused, and the active top window (if
    // any) is the chat window.
    virtual BOOL AllowsOneKeyShortcuts() = 0;

protected:
    ~IShortcutKeyHost() = default;
};

// The function-key slots and the lookup that turns a key press into a
// shortcut id: the fixed key-down and key-up binding tables, the player's
// function-key slots and the priority groups.
class CShortcutKeys : public CCurrentContext<CShortcutKeys> {
public:
    enum { SLOTS = CFunctionKeySlots::SLOTS, SHORTCUT_COUNT = 75 };
    // Key bits of a binding beside the virtual key.
    enum : WORD { KEY_CTRL = 0x100, KEY_SHIFT = 0x200, KEY_ALT = 0x400 };
    // Client flag of the one-key shortcuts.
    enum : DWORD { FLAG_ONE_KEY = 0x1000000 };

    explicit CShortcutKeys(CRySocket* socket = nullptr) : m_pSocket(socket) {}
    // The function-key slots empty in the game core's reset.
    CShortcutKeys(CRySocket* socket, CGameCoreSteps& steps) : m_pSocket(socket), m_slots(steps) {}

    void RegisterHost(IShortcutKeyHost* host) { m_pHost = host; }
    void UnregisterHost(IShortcutKeyHost* host)
    {
        if (m_pHost == host) m_pHost = nullptr;
    }

    // The shortcut id of a key-down (bindings and function-key slots) and of
    // a key-up (its one binding); 0 for none.
    int OnKeyDown(UINT vk) const { return Lookup(vk, TRUE); }
    int OnKeyUp(UINT vk) const { return Lookup(vk, FALSE); }
    // Priority group of an id (0 none, 1, 2 or 4).
    static int GetPriorityGroup(int id);

    // The shortcut id in slot 0..11 (0: none; 0 for another slot).
    DWORD GetSlot(int slot) const { return m_slots.Get(slot); }
    void SetSlot(int slot, DWORD id) { m_slots.Set(slot, id); }
    CFunctionKeySlots& GetFunctionKeySlots() { return m_slots; }
    // Request 10/84 with the low byte of every slot; nonzero when the
    // socket took it, 0 without a socket.
    int SendSlots();
    // The ids the shortcut dialog offers (not hidden), in the dialog's
    // order; their count.
    int GetAvailableShortcuts(std::vector<DWORD>& ids) const;
    // The name of the id (taken modulo 75): its message, the command's
    // name of the command data table, or an empty text.
    static CStringW GetShortcutName(DWORD id);

private:
    int Lookup(UINT vk, BOOL down) const;

    CRySocket* m_pSocket;
    IShortcutKeyHost* m_pHost = nullptr;
    CFunctionKeySlots m_slots;
};
CShortcutKeys& GetShortcutKeys();

// The "select_device" record: where and how the game's window and device
// are made. Without an entry the game starts full screen, 800 x 600 in
// X8R8G8B8, at the top left.
struct SDeviceSelection {
    int left = 0, top = 0;
    int width = 800, height = 600;
    int format = 22;  // D3DFMT_X8R8G8B8
    BOOL windowed = FALSE;
    // The largest window the display-mode list offers (0: no limit).
    int maxWidth = 0, maxHeight = 0;
};
// Profile key "select_device" of the section as "%d,%d,%d,%d,%d,%d" (left,
// top, width, height, format, windowed); the record keeps its values where
// the entry is missing or malformed.
void ReadDeviceSelection(const char* section, SDeviceSelection& record);
BOOL WriteDeviceSelection(const char* section, const SDeviceSelection& record);
