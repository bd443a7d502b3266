// The settings records, the shortcut key table and the device selection, as
// start-up and the frame step use them (the sound system is
// settings/sound/soundsystem.h).
// Placeholder: the game options hold the least behaviour start-up and the
// frame step need until the option windows are built.
#pragma once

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
    void Save(const char* section);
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

// Render and device options ("render_s", "render_d").
class CGameOptions : public CCurrentContext<CGameOptions> {
public:
    void ReadRenderS();
    void TakeDeviceCaps(C3DDevice& device);
    // 1 evict managed resources between main scenes, 2 reset the device.
    int GetSceneChangeMode() const { return m_nSceneChangeMode; }
    void SetSceneChangeMode(int mode) { m_nSceneChangeMode = mode; }
    int GetTextureValue(int index) const { return index >= 0 && index < 3 ? m_nTexture[index] : 0; }
    // The 3D texture options the texture creators take ("render_s"):
    // "3dtexsize" (0 full, 1 reduced with little video memory, 2 reduced;
    // read limited to 0..2, 1 unset), "mipmap" (1 unset) and "dxt" (nonzero
    // forbids compressed textures; unset: 1 when the card lacks DXT3).
    int Get3DTextureSize() const { return m_n3DTextureSize; }
    void Set3DTextureSize(int value) { m_n3DTextureSize = value < 0 ? 0 : (value > 2 ? 2 : value); }
    int GetMipmap() const { return m_nMipmap; }
    void SetMipmap(int value) { m_nMipmap = value; }
    int GetNoCompression() const { return m_nNoCompression; }
    void SetNoCompression(int value) { m_nNoCompression = value; }
    // The video memory in MiB (64 where the display memory cannot be asked).
    int GetVideoMemory() const { return m_nVideoMemory; }
    void SetVideoMemory(int megabytes) { m_nVideoMemory = megabytes; }
    // The glyphs' font sampling ("render_d" "fontsample", 0 to 10; 5 unset).
    int GetFontSample() const { return m_nFontSample; }
    // The 2D texture quality ("render_s" "2dtex": 0 full, 1 and 2 reduced
    // for some kinds of texture; 1 unset).
    int Get2DTextureLevel() const { return m_n2DTexture; }
    void Set2DTextureLevel(int level) { m_n2DTexture = level; }
    // The cursor: 0 the device cursor, any other value a drawn cursor. No
    // option page sets it yet, so the device cursor serves.
    int GetCursorMode() const { return m_nCursorMode; }
    void SetCursorMode(int mode) { m_nCursorMode = mode; }
    // The first of A8R8G8B8 and A4R4G4B4 the device takes as a texture,
    // else A1R5G5B5; the reduced format tries A4R4G4B4 first.
    static D3DFORMAT GetPreferred2DFormat(C3DDevice& device);
    static D3DFORMAT GetReduced2DFormat(C3DDevice& device);
    // The field cameras' far clip distance ("farclip").
    float GetFarClipDistance() const { return m_fFarClip; }
    void SetFarClipDistance(float distance) { m_fFarClip = distance; }
    // The lens flare of the land fields ("lens") and the flat ocean's
    // reflection and refraction there ("landreflect", "landrefract").
    int GetLensFlare() const { return m_seaOptions[LENS]; }
    // Which ships trail wakes: 1 only the own ship, other values every ship.
    int GetWakeSetting() const { return m_nWakeSetting; }
    void SetWakeSetting(int setting) { m_nWakeSetting = setting; }
    void SetLensFlare(int on) { m_seaOptions[LENS] = on; }
    int GetLandReflect() const { return m_nLandReflect; }
    void SetLandReflect(int on) { m_nLandReflect = on; }
    int GetLandRefract() const { return m_nLandRefract; }
    void SetLandRefract(int on) { m_nLandRefract = on; }
    // How many lights the device lights at once (its capabilities); 8 until
    // a device is taken.
    int GetLightCount() const { return m_nLightCount; }
    void SetLightCount(int count) { m_nLightCount = count; }
    // The field renderers' character limits ("render_d"; read limited to
    // 10..100, compared unsigned): "visible_model" characters drawn at most
    // beside those always drawn (50 unset), "tex_model" of them at full
    // detail (25 unset).
    int GetVisibleModels() const { return m_nVisibleModels; }
    void SetVisibleModels(int count) { m_nVisibleModels = count; }
    int GetTexturedModels() const { return m_nTexturedModels; }
    void SetTexturedModels(int count) { m_nTexturedModels = count; }
    // How many effect items the effect managers draw per frame.
    int GetEffectLimit() const { return m_nEffectLimit; }
    void SetEffectLimit(int limit) { m_nEffectLimit = limit; }
    // The sea's options: "lens" (render_s; 1 unset), the ocean keys
    // "ocean_type", "ocean_shoal", "ocean_wave", "ocean_reflect",
    // "ocean_refract", "ocean_sun", and "seafov", "seafar" (render_d; the
    // ocean keys 0 unset, the sea camera's 1), as read. The cloud blending
    // switch has no key (0 until the device's capabilities are tested).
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
    int GetSeaOption(SeaOption option) const { return m_seaOptions[option]; }
    void SetSeaOption(SeaOption option, int value) { m_seaOptions[option] = value; }

    // The ocean's values as applied to the device (ApplyOceanOptions): what
    // the ocean environment answers from. Stored "ocean_type" 2 falls back to
    // 1 (the stored setting too) without pixel shader 2.0; without a
    // render-target format, shoal, wave, reflect and refract are 0 and sun
    // is 0 or 1; "ocean_tex" is held to 0..1; the pixel shader flag needs
    // pixel shader 1.1.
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
    // The stored values that are no profile keys: the render-target format
    // of the ocean's targets, whether its pixel shaders may be used and
    // whether they compile at partial precision.
    void SetOceanRenderTargetFormat(D3DFORMAT format) { m_oceanRenderTarget = format; }
    void SetOceanPixelShaderFlag(BOOL on) { m_bOceanPixelShader = on; }
    void SetOceanPartialPrecision(BOOL on) { m_bOceanPartialPrecision = on; }
    // The sky's options: its dome coloured by a vertex shader (only with a
    // stored setting that allows it and vertex shader 1.1), the moon's phase
    // (dot-product-3 blending with two stages) and the particle setting
    // (0..PARTICLE_HIGHEST; the highest adds the rain rings).
    enum { PARTICLE_HIGHEST = 2 };
    BOOL IsSkyVertexShader() const { return m_bSkyVertexShader; }
    void SetSkyVertexShader(BOOL on) { m_bSkyVertexShader = on; }
    BOOL IsMoonPhase() const { return m_bMoonPhase; }
    void SetMoonPhase(BOOL on) { m_bMoonPhase = on; }
    int GetParticleSetting() const { return m_nParticle; }
    void SetParticleSetting(int value) { m_nParticle = value; }
    // Presentation options the device requirement reads.
    int GetBackBufferCount() const { return m_nBackBuffers; }
    void SetBackBufferCount(int count) { m_nBackBuffers = count; }
    BOOL IsVerticalSync() const { return m_bVerticalSync; }
    void SetVerticalSync(BOOL on) { m_bVerticalSync = on; }
    D3DMULTISAMPLE_TYPE GetMultiSampleType() const { return m_multiSample; }
    void SetMultiSampleType(D3DMULTISAMPLE_TYPE type) { m_multiSample = type; }

    // The user's folders under the documents folder: the maker's folder
    // "VESK", the product folder, then by type 1 "Mail", 2 "ScreenShot",
    // 3 "Log" (other types add nothing). With create set each level is
    // created. 0 when the documents folder is not available.
    enum { USER_FOLDER_MAIL = 1, USER_FOLDER_SCREENSHOT = 2, USER_FOLDER_LOG = 3 };
    int GetUserFolder(int type, CStringA& path, BOOL create) const;
    const char* GetProductFolderName() const { return m_szProductFolder; }

private:
    int m_nSceneChangeMode = 0;
    int m_nBackBuffers = 1;
    BOOL m_bVerticalSync = FALSE;
    BOOL m_bSkyVertexShader = FALSE;
    BOOL m_bMoonPhase = FALSE;
    int m_nParticle = PARTICLE_HIGHEST;
    D3DMULTISAMPLE_TYPE m_multiSample = D3DMULTISAMPLE_NONE;
    int m_nTexture[3] = {0, 0, 0};
    int m_nCursorMode = 0;
    int m_n3DTextureSize = 1;
    int m_nMipmap = 1;
    int m_nNoCompression = 0;
    int m_nVideoMemory = 64;
    int m_nFontSample = 5;
    int m_n2DTexture = 1;
    int m_nEffectLimit = 0x7FFFFFFF;
    int m_nWakeSetting = 0;
    int m_nVisibleModels = 50;
    int m_nTexturedModels = 25;
    int m_nLightCount = 8;
    float m_fFarClip = 100000.0f;
    int m_nLandReflect = 0;
    int m_nLandRefract = 0;
    int m_seaOptions[SEA_OPTION_COUNT] = {1, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0};
    D3DFORMAT m_oceanRenderTarget = D3DFMT_A8R8G8B8;
    BOOL m_bOceanPixelShader = TRUE;
    BOOL m_bOceanPartialPrecision = FALSE;
    SOceanValues m_ocean;
    char m_szProductFolder[260] = "Ze Vizuvo Du";
};
CGameOptions& GetGameOptions();

// Whether the device runs pixel shaders of at least major.minor; from
// version 2 on, not on the listed adapters of vendor 0x10DE (device ids).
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
// are made.
struct SDeviceSelection {
    int left = 0, top = 0;
    int width = 800, height = 600;
    int format = 22;  // D3DFMT_X8R8G8B8
    BOOL windowed = TRUE;
    // The largest window the display-mode list offers (0: no limit).
    int maxWidth = 0, maxHeight = 0;
};
// Profile key "select_device" of the section as "%d,%d,%d,%d,%d,%d" (left,
// top, width, height, format, windowed); the record keeps its values where
// the entry is missing or malformed.
void ReadSelectDevice(const char* section, SDeviceSelection& record);
void WriteSelectDevice(const char* section, const SDeviceSelection& record);
