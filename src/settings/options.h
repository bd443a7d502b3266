// The settings records, the sound system, the shortcut key table and the
// device selection, as start-up and the frame step use them.
// Placeholder: the sound system and the game options hold the least
// behaviour start-up and the frame step need until sound and the option
// windows are built.
#pragma once

#include <cstddef>
#include <deque>
#include <string>

#include "engine3d/device.h"
#include "win32/windef.h"

// The "sound" section.
class CSoundOptions {
public:
    void Load(const char* section);
    void Save();
    const std::string& GetDeviceName() const { return m_deviceName; }
    int GetLocSoftware() const { return m_nLocSoftware; }
    int Get3dAlgorithm() const { return m_n3dAlgorithm; }
    void SetMusicAvailable(BOOL on) { m_bMusicAvailable = on; }
    void SetEffectsAvailable(BOOL on) { m_bEffectsAvailable = on; }
    BOOL IsMusicAvailable() const { return m_bMusicAvailable; }
    BOOL IsEffectsAvailable() const { return m_bEffectsAvailable; }
    // Music and effects on or off with their volumes.
    void Apply();

private:
    std::string m_section = "sound";
    std::string m_deviceName;
    int m_nLocSoftware = 0;
    int m_n3dAlgorithm = 0;
    BOOL m_bMusicAvailable = TRUE;
    BOOL m_bEffectsAvailable = TRUE;
};
CSoundOptions& GetSoundOptions();

struct SSoundDeviceId {
    BYTE bytes[16] = {};
};

class CSoundSystem {
public:
    // 0 found (id set), 1 not found, negative on error.
    int FindDevice(const char* description, SSoundDeviceId* id);
    // Negative on failure.
    int Open(HWND window, const SSoundDeviceId* id, int cooperativeLevel, int rate, int channels, int bits);
    void SetLocSoftware(int value) { m_nLocSoftware = value; }
    void Set3dAlgorithm(int value) { m_n3dAlgorithm = value; }
    void PrepareWaveBanks() { m_bBanks = TRUE; }
    void FrameUpdate(float seconds);
    void Shutdown();
    BOOL IsOpen() const { return m_bOpen; }
    // Mutes while the client is inactive.
    void OnActivateApp(BOOL active) { m_bMuted = !active; }
    BOOL IsMuted() const { return m_bMuted; }
    DWORD GetFrameUpdateCount() const { return m_nFrames; }

    // ---- What the scenes ask to hear ------------------------------------------
    // Kept, the newest kCallLimit, until a sound player plays them.
    struct SCall {
        enum Kind { SeaBanks, FieldBanks, TownBanks, Music, Effect3D } kind = SeaBanks;
        int a = 0, b = 0, c = 0;  // bank selectors, the sound id and parameter
        float volume = 0.0f;
        DWORD fadeMs = 0;
        float x = 0.0f, y = 0.0f, z = 0.0f;
        bool operator==(const SCall&) const = default;
    };
    static constexpr std::size_t kCallLimit = 256;
    // The sea bank set (the sea battle's when seaBattle is set).
    void SelectSeaBanks(BOOL seaBattle) { Record({SCall::SeaBanks, seaBattle}); }
    // The field bank set by group and index within the group.
    void SelectFieldBanks(int group, int index, BOOL second) { Record({SCall::FieldBanks, group, index, second}); }
    // The town bank set by index.
    void SelectTownBanks(int index, BOOL second) { Record({SCall::TownBanks, index, second}); }
    // Background music number at volume 0..1, cross-faded over fadeMs (0: at once).
    void PlayMusic(int number, float volume, DWORD fadeMs);
    // A sound effect at a world position.
    void PlayEffectAt(int sound, int parameter, float x, float y, float z, int flags);
    const std::deque<SCall>& GetCalls() const { return m_calls; }
    void ClearCalls() { m_calls.clear(); }

private:
    void Record(const SCall& call);

    std::deque<SCall> m_calls;
    BOOL m_bOpen = FALSE;
    BOOL m_bBanks = FALSE;
    BOOL m_bMuted = FALSE;
    int m_nLocSoftware = 0;
    int m_n3dAlgorithm = 0;
    DWORD m_nFrames = 0;
};
CSoundSystem& GetSoundSystem();

// Render and device options ("render_s", "render_d").
class CGameOptions {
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
    // The first of A8R8G8B8 and A4R4G4B4 the device takes as a texture,
    // else A1R5G5B5; the reduced format tries A4R4G4B4 first.
    static D3DFORMAT GetPreferred2DFormat(C3DDevice& device);
    static D3DFORMAT GetReduced2DFormat(C3DDevice& device);
    // Presentation options the device requirement reads.
    int GetBackBufferCount() const { return m_nBackBuffers; }
    void SetBackBufferCount(int count) { m_nBackBuffers = count; }
    BOOL IsVerticalSync() const { return m_bVerticalSync; }
    void SetVerticalSync(BOOL on) { m_bVerticalSync = on; }
    D3DMULTISAMPLE_TYPE GetMultiSampleType() const { return m_multiSample; }
    void SetMultiSampleType(D3DMULTISAMPLE_TYPE type) { m_multiSample = type; }

private:
    int m_nSceneChangeMode = 0;
    int m_nBackBuffers = 1;
    BOOL m_bVerticalSync = FALSE;
    D3DMULTISAMPLE_TYPE m_multiSample = D3DMULTISAMPLE_NONE;
    int m_nTexture[3] = {0, 0, 0};
    int m_n3DTextureSize = 1;
    int m_nMipmap = 1;
    int m_nNoCompression = 0;
    int m_nVideoMemory = 64;
    int m_nFontSample = 5;
    int m_n2DTexture = 1;
};
CGameOptions& GetGameOptions();

class CShortcutKeys {
public:
    // 1 when the table was built.
    int Build();
    void RefreshKeyStates() { ++m_nRefreshes; }
    void Release() { m_bBuilt = FALSE; }
    BOOL IsBuilt() const { return m_bBuilt; }
    DWORD GetRefreshCount() const { return m_nRefreshes; }

private:
    BOOL m_bBuilt = FALSE;
    DWORD m_nRefreshes = 0;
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
