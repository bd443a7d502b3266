/*
 * Loads, limits, applies and saves the player's settings, and turns key presses into shortcut ids.
 * Graphics settings live in two copies: m_requested holds what is asked for, m_effective what the
 * device in use can do. LoadSettings fills both with recommended values, reads the profile over
 * the requested copy and lets UpdateEffective derive the other, which ApplyOceanOptions and
 * ApplyGamma pass on. Sound options are a separate record with their own load, save and apply.
 * CShortcutKeys gathers matching function-key slots and fixed bindings and picks one by the state
 * of the game.
 */
#include "settings/options.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "d3d9/ddraw.h"
#include "data/clientflags.h"
#include "data/datacontext.h"
#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "net/protocol/rysocket.h"

#include "gdi/wingdi.h"
#include "win32/fileapi.h"
#include "user/mfc_winapp.h"
#include "user/winuser.h"
#include "win32/profile.h"

// Load keeps the present value of a key the profile lacks, so the values set here serve as its
// fallbacks when this runs first.
void CSoundOptions::SetDefaults()
{
    m_nMusicAvailable = 1;
    m_nMusicMute = 0;
    m_nMusicVolume = 13;
    m_nEffectsAvailable = 1;
    m_nEffectsMute = 0;
    m_nEffectsVolume = 13;
    m_nMovieSetting = 1;
    m_nLocSoftware = 0;
    m_n3dAlgorithm = 1;
}

// A null section means "sound"; Save follows the same rule, so both reach the same keys.
void CSoundOptions::Load(const char* section)
{
    const platform::ProfileSection s(platform::GetProfileFile(), section ? section : "sound");
    const auto read = [&s](const char* key, int current) { return static_cast<int>(s.GetInt(key, current)); };
    m_nEffectsVolume = static_cast<UINT>(read("se", static_cast<int>(m_nEffectsVolume)));
    m_nEffectsMute = read("se_mute", m_nEffectsMute);
    m_nMusicVolume = static_cast<UINT>(read("bgm", static_cast<int>(m_nMusicVolume)));
    m_nMusicMute = read("bgm_mute", m_nMusicMute);
    m_nMovieSetting = read("movie_set", m_nMovieSetting);
    std::string name = s.Get("device_name").value_or("");
    const char* const blanks = " \t\r\n";
    // Blanks around the device name are cut off, inner ones stay. A name of blanks alone must be
    // caught before substr, which throws when it starts beyond the end of the string.
    const std::size_t first = name.find_first_not_of(blanks);
    m_deviceName =
        first == std::string::npos ? std::string() : name.substr(first, name.find_last_not_of(blanks) - first + 1);
    m_nLocSoftware = read("se_loc_software", m_nLocSoftware);
    m_n3dAlgorithm = read("se_3d_algo", m_n3dAlgorithm);
}

BOOL CSoundOptions::Save(const char* section)
{
    const char* s = section ? section : "sound";
    // The results are joined with &= and not with &&, so a key that fails does not keep the later
    // ones from being written. The device name, se_loc_software and se_3d_algo are read by Load
    // but not written here.
    BOOL written = WriteProfileIntA(s, "se", static_cast<int>(m_nEffectsVolume));
    written &= WriteProfileIntA(s, "se_mute", m_nEffectsMute);
    written &= WriteProfileIntA(s, "bgm", static_cast<int>(m_nMusicVolume));
    written &= WriteProfileIntA(s, "bgm_mute", m_nMusicMute);
    written &= WriteProfileIntA(s, "movie_set", m_nMovieSetting);
    return written;
}

void CSoundOptions::Apply()
{
    CSoundSystem& sound = GetSoundSystem();
    // A volume of 0 switches the music off just as the mute does. When music is not available, the
    // sound system is left untouched; the effects below follow the same rule.
    if (m_nMusicAvailable) {
        sound.EnableBgm(m_nMusicMute == 0 && m_nMusicVolume > 0 ? TRUE : FALSE);
        sound.SetMusicVolume(GetMusicGain());
    }
    if (m_nEffectsAvailable) {
        sound.EnableEffects(m_nEffectsMute == 0 && m_nEffectsVolume > 0 ? TRUE : FALSE, 1500);
        sound.SetEffectVolume(GetEffectsGain());
    }
}

CSoundOptions& GetSoundOptions() { return CSoundOptions::Current(); }

namespace {

// The requested value of a key, with the current value as its default.
int ReadKey(const platform::ProfileSection& section, const char* key, int current)
{
    return static_cast<int>(section.GetInt(key, current));
}

// A section of the profile, read once for the keys taken from it.
platform::ProfileSection ProfileSectionOf(const char* section)
{
    return platform::ProfileSection(platform::GetProfileFile(), section);
}

// Compared unsigned: negative values count as large ones.
int ClampUnsigned(int value, UINT low, UINT high)
{
    // With limits 10 and 100, 5 gives 10 and 500 gives 100, but -1 becomes 0xFFFFFFFF and so gives
    // 100, not 10.
    const UINT u = static_cast<UINT>(value);
    return static_cast<int>(u < low ? low : (u > high ? high : u));
}

// One row for each of the presets 0 to 2, with columns in the order of OceanFields: type, shoal,
// wave, reflect, refract, sun. Preset 2 thus asks for type 1, shoal 2, wave, reflect and refract
// 3, and sun 4.
constexpr int kOceanPresets[3][CGameOptions::OCEAN_VALUES] = {
    {0, 0, 1, 0, 0, 1},
    {0, 2, 2, 2, 2, 2},
    {1, 2, 3, 3, 3, 4},
};

// Gives the six ocean fields one fixed order, shared by kOceanPresets, by the profile keys in
// ReadRequestedSettings and by the arrays of SetOceanPreset and GetOceanValues. A change of order
// has to be made in all of them. The index must lie between 0 and OCEAN_VALUES - 1.
int* OceanFields(SGameSettings& s, int index)
{
    int* const fields[CGameOptions::OCEAN_VALUES] = {&s.oceanType,    &s.oceanShoal,   &s.oceanWave,
                                                     &s.oceanReflect, &s.oceanRefract, &s.oceanSun};
    return fields[index];
}

// Device ids of vendor 0x10DE whose pixel shaders from version 2 on are not
// used for the recommended ocean.
constexpr struct {
    // Both ends belong to the range: {0x0110, 0x0113} stands for four ids.
    WORD first, last;
} kListedNvidiaRanges[] = {
    {0x0020, 0x0020}, {0x0028, 0x0029}, {0x002C, 0x002D}, {0x00A0, 0x00A0}, {0x0100, 0x0101}, {0x0103, 0x0103},
    {0x0110, 0x0113}, {0x0150, 0x0153}, {0x0170, 0x017A}, {0x017C, 0x017D}, {0x0181, 0x0182}, {0x0185, 0x0188},
    {0x018A, 0x018B}, {0x01A0, 0x01A0}, {0x01F0, 0x01F0}, {0x0200, 0x0203}, {0x0250, 0x0253}, {0x0258, 0x0259},
    {0x025B, 0x025B}, {0x0280, 0x0282}, {0x0286, 0x0286}, {0x0288, 0x0289}, {0x028C, 0x028C}, {0x0308, 0x030A},
    {0x0311, 0x0314}, {0x0316, 0x0317}, {0x031A, 0x031F}, {0x0321, 0x0328}, {0x032A, 0x032B}, {0x032D, 0x032D},
    {0x032F, 0x032F},
};

// Spreads the ranges into single ids, because IsPixelShaderUsable searches a flat list.
std::vector<DWORD> ListedNvidiaDevices()
{
    std::vector<DWORD> ids;
    for (const auto& range : kListedNvidiaRanges)
        for (DWORD id = range.first; id <= range.last; ++id) ids.push_back(id);
    return ids;
}

// What the recommended and effective settings test of the device in use.
struct SDeviceTests {
    BOOL lowMemory = FALSE;
    BOOL hardwareVP = FALSE, softwareVP = FALSE, pure = FALSE;
    BOOL intel = FALSE;
    DWORD vertexShader = 0, pixelShader = 0;
    BOOL usablePixelShader20 = FALSE;
    BOOL cloudBlending = FALSE, sunBlending = FALSE;
    BOOL HardwareVertexShader(int major, int minor) const
    {
        // A device created with software vertex processing counts as having no hardware shader,
        // whatever version its capabilities report.
        return vertexShader >= D3DVS_VERSION(major, minor) && !softwareVP;
    }
    // The Intel adapters recognised by TestDevice are never weak, even with little memory or
    // without hardware vertex processing.
    BOOL Weak() const { return !intel && (lowMemory || !hardwareVP); }
};

// Combines the card's capabilities with the flags the device was actually created with, so the
// answers hold for the current device and not for the card in general.
SDeviceTests TestDevice(C3DDevice& device, BOOL lowMemory)
{
    SDeviceTests t;
    const D3DCAPS9& caps = device.GetCaps();
    const DWORD flags = device.GetCurrentSettings().behaviorFlags;
    t.lowMemory = lowMemory;
    t.hardwareVP = (flags & D3DCREATE_HARDWARE_VERTEXPROCESSING) != 0;
    t.softwareVP = (flags & D3DCREATE_SOFTWARE_VERTEXPROCESSING) != 0;
    t.pure = (flags & D3DCREATE_PUREDEVICE) != 0;
    t.vertexShader = caps.VertexShaderVersion;
    t.pixelShader = caps.PixelShaderVersion;
    D3DADAPTER_IDENTIFIER9 id{};
    // When the identifier cannot be read, intel stays FALSE and the adapter is judged by its
    // capabilities alone.
    if (device.GetAdapterIdentifier(&id))
        t.intel = id.VendorId == 0x8086 && (id.DeviceId == 0x2582 || id.DeviceId == 0x2782);
    t.usablePixelShader20 = IsPixelShaderUsable(device, 2, 0, ListedNvidiaDevices());
    const bool blend = (caps.TextureOpCaps & D3DTEXOPCAPS_DOTPRODUCT3) && caps.MaxTextureBlendStages >= 2 &&
                       caps.MaxSimultaneousTextures >= 2;
    // Both blendings need the dot product and two stages and textures. Clouds also need a third
    // stage or MULTIPLYADD, so a card with exactly two stages passes only with the latter; the sun
    // needs MODULATE2X instead.
    t.cloudBlending =
        blend && (caps.MaxTextureBlendStages > 2 || (caps.TextureOpCaps & D3DTEXOPCAPS_MULTIPLYADD)) ? TRUE : FALSE;
    t.sunBlending = blend && (caps.TextureOpCaps & D3DTEXOPCAPS_MODULATE2X) ? TRUE : FALSE;
    return t;
}

D3DFORMAT FirstTexture(C3DDevice& device, D3DFORMAT first, D3DFORMAT second)
{
    if (device.CheckTextureFormat(first, 0)) return first;
    if (device.CheckTextureFormat(second, 0)) return second;
    // The last resort is returned without a check, so the caller gets a format in any case.
    return D3DFMT_A1R5G5B5;
}

// Whether the device takes the multisample type for both the back-buffer
// format and the depth format of the current mode.
BOOL AcceptsMultiSample(C3DDevice& device, int type)
{
    // Type 0 is no multisampling and needs no support, so it is accepted before a Direct3D object
    // is asked for.
    if (type == 0) return TRUE;
    IDirect3D9* d3d = device.GetDirect3D();
    if (!d3d) return FALSE;
    const SDeviceSettings& mode = device.GetCurrentSettings();
    const BOOL windowed = device.IsWindowed();
    const auto sample = static_cast<D3DMULTISAMPLE_TYPE>(type);
    return SUCCEEDED(d3d->CheckDeviceMultiSampleType(mode.adapter, mode.deviceType, mode.format, windowed, sample,
                                                     nullptr)) &&
                   SUCCEEDED(d3d->CheckDeviceMultiSampleType(mode.adapter, mode.deviceType, mode.depthStencilFormat,
                                                             windowed, sample, nullptr))
               ? TRUE
               : FALSE;
}

}  // namespace

// Takes no device, so it can run before one is created. The requested values are copied to
// m_effective without a device check; AdjustPresentParameters limits the back buffers and tests
// the multisampling itself.
void CGameOptions::LoadDisplaySettings()
{
    const platform::ProfileSection s = ProfileSectionOf("render_s");
    m_requested.antialias = ReadKey(s, "antialias", m_requested.antialias);
    m_requested.sync = ReadKey(s, "sync", m_requested.sync);
    m_requested.backBuffers = ReadKey(s, "bbc", m_requested.backBuffers);
    const int measured = MeasureVideoMemory();
    // Counted in megabytes; 64 is assumed when the measurement gives no answer.
    m_nVideoMemory = measured == -1 ? 64 : measured;
    m_effective = m_requested;
}

// Asks DirectDraw for the total of local video memory, adds the screen surface and returns whole
// megabytes, or -1 when DirectDraw cannot be asked.
int CGameOptions::MeasureVideoMemory()
{
    IDirectDraw* draw = nullptr;
    if (FAILED(DirectDrawCreate(nullptr, &draw, nullptr)) || !draw) return -1;
    IDirectDraw2* draw2 = nullptr;
    // The first interface is already owned here, so this way out has to release it.
    if (FAILED(draw->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&draw2))) || !draw2) {
        draw->Release();
        return -1;
    }
    DDSCAPS caps{DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM};
    DWORD total = 0;
    const HRESULT hr = draw2->GetAvailableVidMem(&caps, &total, nullptr);
    // Both interfaces are released before the result is tested, so success and failure leave
    // nothing behind.
    draw2->Release();
    draw->Release();
    // A failed query counts as no answer, not as the largest count.
    if (FAILED(hr)) return -1;
    // Held in 64 bits, because adding the screen to a DWORD total near 4 GB would wrap around.
    unsigned long long bytes = total;
    if (HDC ic = CreateIC("DISPLAY", nullptr, nullptr, nullptr)) {
        // DirectDraw leaves the primary surface out of its total, so its size is added back: 1024
        // x 768 at 32 bits and one plane makes 3145728 bytes, or 3 MB.
        bytes += static_cast<unsigned long long>(GetDeviceCaps(ic, HORZRES)) *
                 static_cast<unsigned long long>(GetDeviceCaps(ic, VERTRES)) *
                 static_cast<unsigned long long>(GetDeviceCaps(ic, BITSPIXEL)) *
                 static_cast<unsigned long long>(GetDeviceCaps(ic, PLANES)) / 8;
        DeleteDC(ic);
    }
    return static_cast<int>(std::min<unsigned long long>(bytes / 1048576, INT_MAX));
}

// Changes nothing but out, so GetOptionExplanation can also call it to show recommendations. It
// needs a created device, since TestDevice reads the behaviour flags of the current settings.
void CGameOptions::GetRecommended(C3DDevice& device, SGameSettings& out) const
{
    const SDeviceTests t = TestDevice(device, IsLowVideoMemory());
    const D3DCAPS9& caps = device.GetCaps();
    // LoadSettings passes m_effective itself as out, so the record is reset first and nothing of
    // its former content remains.
    out = SGameSettings();
    out.softwareCursor = (caps.CursorCaps & D3DCURSORCAPS_COLOR) ? 0 : 1;
    out.multiTexture = caps.MaxTextureBlendStages > 1 ? 1 : 0;
    out.texture2D = t.lowMemory || (t.softwareVP && !t.intel) ? 2 : 1;
    // The value 2 goes to devices with little memory, to hardware vertex processing without shader
    // 1.1, and to devices without hardware vertex processing unless they are the recognised Intel
    // ones. Hardware with shader 1.1 and enough memory gets 1.
    out.texture3DSize =
        t.lowMemory || (t.hardwareVP && !t.HardwareVertexShader(1, 1)) || (!t.hardwareVP && !t.intel) ? 2 : 1;
    out.mipmap = 1;
    // DXT3 is the one compressed format tested; if the device refuses it, compression is switched
    // off altogether.
    out.noCompression = device.CheckTextureFormat(D3DFMT_DXT3, 0) ? 0 : 1;
    out.modelTexture = 25;
    out.visibleModels = 50;
    out.particles = 0x7FFFFFFF;
    out.antialias = 0;
    out.sync = 0;
    out.pixelFog = 1;
    out.backBuffers = 1;
    out.deviceReset = 2;
    // With little memory the 16-bit format is tried first, otherwise the 32-bit one. If the device
    // takes neither, renderTarget stays 0, which equals D3DFMT_UNKNOWN and shuts off the ocean
    // effects that need a target.
    const D3DFORMAT first = t.lowMemory ? D3DFMT_A4R4G4B4 : D3DFMT_A8R8G8B8;
    const D3DFORMAT second = t.lowMemory ? D3DFMT_A8R8G8B8 : D3DFMT_A4R4G4B4;
    out.renderTarget = 0;
    if (device.CheckRenderTargetFormat(first, 0))
        out.renderTarget = first;
    else if (device.CheckRenderTargetFormat(second, 0))
        out.renderTarget = second;
    // 3 lies outside the preset rows 0 to 2, so the single ocean values set below count, and
    // SaveDynamicSettings writes them out.
    out.oceanPreset = 3;
    // The condition gives 0 or 1, so type 2 is never recommended and has to be asked for. The
    // Intel adapters get 1 without passing the shader tests.
    out.oceanType = (t.pure && t.hardwareVP && t.HardwareVertexShader(2, 0) && t.usablePixelShader20) || t.intel;
    const BOOL vs20 = t.HardwareVertexShader(2, 0) || t.intel;
    const BOOL vs11 = t.HardwareVertexShader(1, 1) || t.intel;
    // Three levels when a render target exists: shader 2.0 gives shoal, reflect and refract 2 and
    // sun 3; shader 1.1 gives shoal and sun 2 and leaves reflect and refract at 1; anything less
    // keeps shoal and sun at 0. The Intel adapters count as 2.0 here.
    if (out.renderTarget != 0) {
        out.oceanWave = 2;
        out.oceanReflect = 1;
        out.oceanRefract = 1;
        out.oceanShoal = 0;
        out.oceanSun = 0;
        if (vs20) {
            out.oceanShoal = out.oceanReflect = out.oceanRefract = 2;
            out.oceanSun = 3;
        } else if (t.HardwareVertexShader(1, 1)) {
            out.oceanShoal = 2;
            out.oceanSun = 2;
        }
    } else {
        out.oceanShoal = out.oceanWave = out.oceanReflect = out.oceanRefract = 0;
        // Without a target the sun gets 1 at most, the same limit that UpdateEffective sets.
        out.oceanSun = vs11 ? 1 : 0;
    }
    // Unlike the choice of texture3DSize, missing hardware vertex processing alone does not lead
    // to 1 here.
    out.oceanTexture = t.lowMemory || (t.hardwareVP && !t.HardwareVertexShader(1, 1)) ? 1 : 0;
    out.reflectionShader = t.pixelShader >= D3DPS_VERSION(1, 1) ? 1 : 0;
    out.seaExtra = 0;
    out.lensFlare = 1;
    out.landReflect = 0;
    out.landRefract = 0;
    // Weak devices start with the shortest of the far clip steps 0 to 5, without shadow and sway,
    // and with terrain detail 1 instead of 3.
    out.farClip = t.Weak() ? 0 : 5;
    out.shadow = t.Weak() ? 0 : 1;
    out.sway = t.Weak() ? 0 : 1;
    out.landMesh = 4;
    out.landRange = 4;
    out.terrainDetail = t.Weak() ? 1 : 3;
    out.skyShader = out.starShader = vs11;
    out.cloudBlending = t.cloudBlending;
    out.sunBlending = t.sunBlending;
    out.seaFov = out.seaFar = out.shootRange = 1;
    out.fontSample = 5;
    out.gamma = 100;
}

// The order matters: the recommendation is copied to m_requested before the profile is read, so a
// key missing there keeps the recommended value. UpdateEffective comes last, as it replaces the
// recommendation in m_effective by the limited request.
void CGameOptions::LoadSettings(C3DDevice& device)
{
    GetRecommended(device, m_effective);
    m_requested = m_effective;
    ReadRequestedSettings();
    UpdateEffective(device);
}

void CGameOptions::ReadRequestedSettings()
{
    SGameSettings& r = m_requested;
    const platform::ProfileSection s = ProfileSectionOf("render_s");
    r.antialias = ReadKey(s, "antialias", r.antialias);
    r.sync = ReadKey(s, "sync", r.sync);
    r.backBuffers = ReadKey(s, "bbc", r.backBuffers);
    r.texture2D = ReadKey(s, "2dtex", r.texture2D);
    r.mipmap = ReadKey(s, "mipmap", r.mipmap);
    // Limited on reading, so m_requested itself stays between 0 and 2. Most other values are taken
    // as they are and limited in UpdateEffective, if at all.
    r.texture3DSize = std::clamp(ReadKey(s, "3dtexsize", r.texture3DSize), 0, 2);
    // The key has the negative sense: 1 means no compressed textures.
    r.noCompression = ReadKey(s, "dxt", r.noCompression);
    r.particles = ReadKey(s, "particles", r.particles);
    r.lensFlare = ReadKey(s, "lens", r.lensFlare);
    r.deviceReset = ReadKey(s, "dvrst", r.deviceReset);
    r.oceanTexture = ReadKey(s, "ocean_tex", r.oceanTexture);
    // Cut to a byte, so 257 reads as 1; UpdateEffective then limits the value to 3.
    r.terrainDetail = static_cast<BYTE>(ReadKey(s, "maxlod", r.terrainDetail));
    r.landMesh = ReadKey(s, "land_m", r.landMesh);
    r.landRange = ReadKey(s, "land_r", r.landRange);
    const platform::ProfileSection d = ProfileSectionOf("render_d");
    r.pixelFog = ReadKey(d, "pixelfog", r.pixelFog);
    r.oceanPreset = ReadKey(d, "ocean_set", r.oceanPreset);
    // A preset from 0 to 2 fills the six ocean values from its row, and the single keys in the
    // profile are ignored. Any other number, negative ones included, reads them one by one.
    if (r.oceanPreset >= 0 && r.oceanPreset <= 2) {
        for (int i = 0; i < OCEAN_VALUES; ++i) *OceanFields(r, i) = kOceanPresets[r.oceanPreset][i];
    } else {
        static const char* const kOceanKeys[OCEAN_VALUES] = {"ocean_type",    "ocean_shoal",   "ocean_wave",
                                                             "ocean_reflect", "ocean_refract", "ocean_sun"};
        for (int i = 0; i < OCEAN_VALUES; ++i) *OceanFields(r, i) = ReadKey(d, kOceanKeys[i], *OceanFields(r, i));
    }
    r.seaFov = ReadKey(d, "seafov", r.seaFov);
    r.seaFar = ReadKey(d, "seafar", r.seaFar);
    r.shootRange = ReadKey(d, "shootrange", r.shootRange);
    r.fontSample = ReadKey(d, "fontsample", r.fontSample);
    r.gamma = ReadKey(d, "gamma", r.gamma);
    r.modelTexture = ClampUnsigned(ReadKey(d, "tex_model", r.modelTexture), 10, 100);
    r.visibleModels = ClampUnsigned(ReadKey(d, "visible_model", r.visibleModels), 10, 100);
    r.landReflect = ReadKey(d, "landreflect", r.landReflect);
    r.landRefract = ReadKey(d, "landrefract", r.landRefract);
    r.farClip = std::clamp(ReadKey(d, "farclip", r.farClip), 0, 5);
    r.shadow = ReadKey(d, "shadow", r.shadow);
    r.sway = ReadKey(d, "sway", r.sway);
}

// Derives the effective copy from the requested one and the capabilities of the device. The
// request stays as it is, apart from an ocean type the card cannot do, so a choice refused by this
// device is still there when another one is tested.
void CGameOptions::UpdateEffective(C3DDevice& device)
{
    const SGameSettings& r = m_requested;
    SGameSettings& e = m_effective;
    const D3DCAPS9& caps = device.GetCaps();
    // 1. to 3.
    e.texture2D = r.texture2D;
    e.texture3DSize = r.texture3DSize;
    e.mipmap = r.mipmap;
    e.noCompression = r.noCompression;
    e.modelTexture = r.modelTexture;
    e.visibleModels = r.visibleModels;
    e.particles = r.particles;
    e.lensFlare = r.lensFlare;
    e.backBuffers = r.backBuffers;
    e.deviceReset = r.deviceReset;
    // When the device refuses the type, the effective copy keeps its former value and does not
    // fall back to 0.
    if (AcceptsMultiSample(device, r.antialias)) e.antialias = r.antialias;
    e.sync = r.sync;
    // 4. Pixel fog, and the table fog with it where the device has it.
    e.pixelFog = r.pixelFog;
    device.AllowTableFog(e.pixelFog ? TRUE : FALSE);
    // 5. to 8. The ocean.
    const BOOL pixelShader20 = caps.PixelShaderVersion >= D3DPS_VERSION(2, 0);
    // r refers to m_requested, so the 1 written here is what e.oceanType receives below.
    if (r.oceanType == 2 && !pixelShader20) m_requested.oceanType = 1;
    e.oceanPreset = r.oceanPreset;
    e.oceanType = r.oceanType;
    const auto target = static_cast<D3DFORMAT>(r.renderTarget);
    // Zero stands for no usable target, whether none was asked for or the device refuses it. The
    // ocean and land reflections and refractions depend on it.
    e.renderTarget = target != D3DFMT_UNKNOWN && device.CheckRenderTargetFormat(target, 0) ? r.renderTarget : 0;
    const bool targets = e.renderTarget != 0;
    // Shoal is either 0 or 2 in the effective copy: a request of 1 also becomes 2.
    e.oceanShoal = targets && r.oceanShoal ? 2 : 0;
    e.oceanWave = targets ? r.oceanWave : 0;
    e.oceanReflect = targets ? r.oceanReflect : 0;
    e.oceanRefract = targets ? r.oceanRefract : 0;
    // The sun remains without a target, but only at level 1: a request of 3 becomes 1, and 0 stays
    // 0.
    e.oceanSun = targets ? r.oceanSun : (r.oceanSun ? 1 : 0);
    e.oceanTexture = r.oceanTexture > 0 ? 1 : 0;
    e.reflectionShader = r.reflectionShader && caps.PixelShaderVersion >= D3DPS_VERSION(1, 1) ? 1 : 0;
    e.seaExtra = r.seaExtra;
    // 9.
    e.landReflect = targets ? r.landReflect : 0;
    e.landRefract = targets ? r.landRefract : 0;
    e.farClip = std::clamp(r.farClip, 0, 5);
    e.shadow = r.shadow;
    e.sway = r.sway;
    e.landMesh = r.landMesh;
    e.landRange = r.landRange;
    // 10.
    const SDeviceTests t = TestDevice(device, IsLowVideoMemory());
    e.terrainDetail = std::min<BYTE>(r.terrainDetail, 3);
    // Taken from the capabilities alone, while GetRecommended also rules the shader out for
    // software vertex processing. A request for the sky or star shader is thus honoured on such a
    // device.
    const BOOL vs11 = caps.VertexShaderVersion >= D3DVS_VERSION(1, 1);
    e.skyShader = r.skyShader && vs11 ? 1 : 0;
    e.starShader = r.starShader && vs11 ? 1 : 0;
    e.cloudBlending = r.cloudBlending && t.cloudBlending ? 1 : 0;
    e.sunBlending = r.sunBlending && t.sunBlending ? 1 : 0;
    e.seaFov = std::clamp(r.seaFov, 0, 2);
    e.seaFar = std::clamp(r.seaFar, 0, 2);
    e.shootRange = std::clamp(r.shootRange, 0, 2);
    // 11.
    e.fontSample = static_cast<UINT>(r.fontSample) > 10u ? 10 : r.fontSample;
    e.gamma = r.gamma;
    e.softwareCursor = r.softwareCursor;
    e.multiTexture = r.multiTexture;
    // These two come last, since they read the effective values set above.
    ApplyOceanOptions(device);
    ApplyGamma(device, TRUE);
}

// Stores the requested values, so limits set by the present card do not replace the player's
// choice in the profile, except for a lowered ocean type. The keys are those that
// ReadRequestedSettings takes from "render_d"; the ones from "render_s" are not written here.
BOOL CGameOptions::SaveDynamicSettings(const char* section) const
{
    if (!section) return FALSE;
    const SGameSettings& r = m_requested;
    // Every value in one write of the profile.
    std::vector<std::pair<std::string, std::string>> values;
    // At most 20 values follow, six of them for the ocean, so the vector does not have to grow.
    values.reserve(24);
    const auto write = [&values](const char* key, int value) { values.emplace_back(key, std::to_string(value)); };
    write("pixelfog", r.pixelFog);
    write("ocean_set", r.oceanPreset);
    // For the presets 0 to 2 the number is enough, because the single values come from
    // kOceanPresets again when the profile is read.
    if (r.oceanPreset > 2) {
        write("ocean_type", r.oceanType);
        write("ocean_shoal", r.oceanShoal);
        write("ocean_wave", r.oceanWave);
        write("ocean_reflect", r.oceanReflect);
        write("ocean_refract", r.oceanRefract);
        write("ocean_sun", r.oceanSun);
    }
    write("seafov", r.seaFov);
    write("seafar", r.seaFar);
    write("shootrange", r.shootRange);
    write("fontsample", r.fontSample);
    write("gamma", r.gamma);
    write("landreflect", r.landReflect);
    write("landrefract", r.landRefract);
    write("farclip", r.farClip);
    write("shadow", r.shadow);
    write("sway", r.sway);
    write("tex_model", r.modelTexture);
    write("visible_model", r.visibleModels);
    return platform::ProfileStore(platform::GetProfileFile()).SetValues(section, values) ? TRUE : FALSE;
}

// Changes the request only; UpdateEffective has to follow before the device or m_ocean sees it.
// The array is read only for a preset outside 0 to 2.
void CGameOptions::SetOceanPreset(int preset, const int values[OCEAN_VALUES])
{
    m_requested.oceanPreset = preset;
    for (int i = 0; i < OCEAN_VALUES; ++i)
        *OceanFields(m_requested, i) = preset >= 0 && preset <= 2 ? kOceanPresets[preset][i] : values[i];
}

void CGameOptions::GetOceanValues(int values[OCEAN_VALUES]) const
{
    // OceanFields hands out pointers for writing as well, hence the cast; here they are only read.
    for (int i = 0; i < OCEAN_VALUES; ++i) values[i] = *OceanFields(const_cast<SGameSettings&>(m_requested), i);
}

int CGameOptions::GetDeviceGammaValue(int gamma)
{
    const int g = std::clamp(gamma, 0, 200);
    // Maps 0 to 200 onto 96 to 416, with the middle setting of 100 giving 96 + 160 = 256.
    // Multiplying before dividing keeps small steps alive: 1 gives 97.
    return 96 + (g * 320) / 200;
}

void CGameOptions::ApplyGamma(C3DDevice& device, BOOL applyNow) const
{
    // Uses the effective gamma, so a value newly set in m_requested takes part only after
    // UpdateEffective.
    const int value = GetDeviceGammaValue(m_effective.gamma);
    device.SetGammaValue(value);
    if (applyNow) device.SetGammaLevel(value);
}

D3DFORMAT CGameOptions::GetPreferred2DFormat(C3DDevice& device)
{
    return FirstTexture(device, D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4);
}

D3DFORMAT CGameOptions::GetReduced2DFormat(C3DDevice& device)
{
    // The same two formats in the other order, so the 16-bit one wins on a device that takes both.
    return FirstTexture(device, D3DFMT_A4R4G4B4, D3DFMT_A8R8G8B8);
}

D3DFORMAT CGameOptions::ChooseMapTextureFormat(C3DDevice& device) const
{
    const D3DFORMAT list0[3] = {D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4, D3DFMT_A1R5G5B5};
    const D3DFORMAT list1[3] = {D3DFMT_A4R4G4B4, D3DFMT_A8R8G8B8, D3DFMT_A1R5G5B5};
    // Setting 0 prefers 32 bits, any other the 16-bit format. If the device refuses the whole
    // list, A8R8G8B8 is returned all the same.
    const D3DFORMAT* list = m_effective.texture2D == 0 ? list0 : list1;
    for (int i = 0; i < 3; ++i)
        if (device.CheckTextureFormat(list[i], 0)) return list[i];
    return D3DFMT_A8R8G8B8;
}

// Answers from the effective copy, so the caller sees what the device can do and not what was
// asked for. An option without a case gives 0.
int CGameOptions::GetSeaOption(SeaOption option) const
{
    const SGameSettings& e = m_effective;
    switch (option) {
    case LENS: return e.lensFlare;
    case OCEAN_TYPE: return e.oceanType;
    case OCEAN_SHOAL: return e.oceanShoal;
    case OCEAN_WAVE: return e.oceanWave;
    case OCEAN_REFLECT: return e.oceanReflect;
    case OCEAN_REFRACT: return e.oceanRefract;
    case OCEAN_SUN: return e.oceanSun;
    case SEA_FOV: return e.seaFov;
    case SEA_FAR: return e.seaFar;
    case CLOUD_BLENDING: return e.cloudBlending;
    case OCEAN_TEX: return e.oceanTexture;
    default: return 0;
    }
}

// Writes both copies, so that a later UpdateEffective does not bring the old value back. No
// capability is checked here and m_ocean stays as it was; ApplyOceanOptions has to follow for
// both.
void CGameOptions::SetSeaOption(SeaOption option, int value)
{
    for (SGameSettings* s : {&m_effective, &m_requested}) {
        switch (option) {
        case LENS: s->lensFlare = value; break;
        case OCEAN_TYPE: s->oceanType = value; break;
        case OCEAN_SHOAL: s->oceanShoal = value; break;
        case OCEAN_WAVE: s->oceanWave = value; break;
        case OCEAN_REFLECT: s->oceanReflect = value; break;
        case OCEAN_REFRACT: s->oceanRefract = value; break;
        case OCEAN_SUN: s->oceanSun = value; break;
        case SEA_FOV: s->seaFov = value; break;
        case SEA_FAR: s->seaFar = value; break;
        case CLOUD_BLENDING: s->cloudBlending = value; break;
        case OCEAN_TEX: s->oceanTexture = value; break;
        default: break;
        }
    }
}

// Copies the effective ocean settings to m_ocean. The limits of UpdateEffective are repeated
// because SetSeaOption writes m_effective without them.
void CGameOptions::ApplyOceanOptions(C3DDevice& device)
{
    SOceanValues& v = m_ocean;
    SGameSettings& e = m_effective;
    v.type = e.oceanType;
    // The lowered type goes back into both copies so that they agree with m_ocean. The limits
    // further down change m_ocean alone.
    if (v.type == 2 && device.GetCaps().PixelShaderVersion < D3DPS_VERSION(2, 0)) {
        v.type = 1;
        e.oceanType = 1;
        m_requested.oceanType = 1;
    }
    const auto target = static_cast<D3DFORMAT>(e.renderTarget);
    // Tested again on the device in use; with D3DFMT_UNKNOWN, shoal, wave, reflect and refract
    // become 0 and the sun 1 at most.
    v.renderTargetFormat =
        target != D3DFMT_UNKNOWN && device.CheckRenderTargetFormat(target, 0) ? target : D3DFMT_UNKNOWN;
    const bool targets = v.renderTargetFormat != D3DFMT_UNKNOWN;
    v.shoal = targets && e.oceanShoal ? 2 : 0;
    v.wave = targets ? e.oceanWave : 0;
    v.reflect = targets ? e.oceanReflect : 0;
    v.refract = targets ? e.oceanRefract : 0;
    v.sun = targets ? e.oceanSun : (e.oceanSun ? 1 : 0);
    v.textureSize = e.oceanTexture > 0 ? 1 : 0;
    v.pixelShader = e.reflectionShader && device.GetCaps().PixelShaderVersion >= D3DPS_VERSION(1, 1);
    v.partialPrecision = e.seaExtra;
}

BOOL IsPixelShaderUsable(C3DDevice& device, int major, int minor)
{
    // An empty list excludes no adapter, so the shader version alone decides.
    return IsPixelShaderUsable(device, major, minor, std::vector<DWORD>{});
}

BOOL IsPixelShaderUsable(C3DDevice& device, int major, int minor, const std::vector<DWORD>& excludedAdapters)
{
    if (device.GetCaps().PixelShaderVersion < D3DPS_VERSION(major, minor)) return FALSE;
    // The list concerns shader version 2 and later only; for 1.x the version the card reports is
    // enough.
    if (major < 2 || excludedAdapters.empty()) return TRUE;
    D3DADAPTER_IDENTIFIER9 identifier{};
    // An adapter that cannot be identified, or is of another vendor, counts as usable: the
    // excluded ids have a meaning only together with vendor 0x10DE.
    if (!device.GetAdapterIdentifier(&identifier) || identifier.VendorId != 0x10DE) return TRUE;
    return std::find(excludedAdapters.begin(), excludedAdapters.end(), identifier.DeviceId) == excludedAdapters.end()
               ? TRUE
               : FALSE;
}

// Returns 0 and leaves path as it was when Windows names no documents folder; otherwise 1, even if
// a folder could not be created.
int CGameOptions::GetUserFolder(int type, CStringA& path, BOOL create) const
{
    char documents[MAX_PATH] = {};
    if (!SHGetSpecialFolderPathA(nullptr, documents, CSIDL_PERSONAL, FALSE) || documents[0] == '\0') return 0;
    std::string folder = documents;
    // Adds one folder level and creates it at once if asked to. CreateDirectoryA makes only the
    // last folder of a path, so the levels have to be added from the top down.
    const auto level = [&](const char* name) {
        // A backslash is added only where none ends the path, as the root of a drive already has
        // one.
        if (!folder.empty() && folder.back() != '\\') folder += '\\';
        folder += name;
        // A folder that exists already is no failure.
        if (create) CreateDirectoryA(folder.c_str(), nullptr);
    };
    level("VESK");
    level(m_effective.productFolder);
    static const char* const kTypeFolders[] = {"Mail", "ScreenShot", "Log"};
    // The table is indexed with type - 1, so its order must follow the USER_FOLDER values. A type
    // outside the range gives the product folder itself.
    if (type >= USER_FOLDER_MAIL && type <= USER_FOLDER_LOG) level(kTypeFolders[type - 1]);
    path = folder.c_str();
    return 1;
}

// Explains an option by its recommended value for this device, not by the current one: a caption,
// the value if the option has one, and a warning on a new line. An index without a case gives an
// empty string.
CStringW CGameOptions::GetOptionExplanation(C3DDevice& device, int index) const
{
    SGameSettings r;
    GetRecommended(device, r);
    const D3DCAPS9& caps = device.GetCaps();
    DWORD caption = 0, value = 0, warning = 0;
    switch (index) {
    case 4: caption = 26015; break;
    case 5: caption = 26014; break;
    case 6: caption = 26019; break;
    case 13:
        caption = 26020;
        // Value messages are numbered upwards from the one for level 0, so the messages of an
        // option must stay consecutive. The clamp keeps this one within 26021 to 26023, as 26024
        // is already the next caption.
        value = 26021 + static_cast<DWORD>(std::clamp(r.oceanType, 0, 2));
        break;
    case 14:
        caption = 26024;
        value = 26025 + static_cast<DWORD>(std::max(r.oceanType, 0));
        if (caps.PixelShaderVersion < D3DPS_VERSION(2, 0)) warning = 26073;
        break;
    case 15:
        caption = 26028;
        value = r.oceanShoal == 0 ? 26029 : 26030;
        break;
    case 16:
        caption = 26031;
        value = 26032 + static_cast<DWORD>(std::max(r.oceanWave, 0));
        break;
    case 17:
        caption = 26036;
        value = 26037 + static_cast<DWORD>(std::max(r.oceanReflect, 0));
        break;
    case 18:
        caption = 26041;
        value = 26042 + static_cast<DWORD>(std::max(r.oceanRefract, 0));
        break;
    case 19:
        caption = 26046;
        // A recommended sun of 3 gives message 26050.
        value = 26047 + static_cast<DWORD>(std::max(r.oceanSun, 0));
        break;
    case 21:
        caption = 26055;
        value = r.landReflect ? 26056 : 26057;
        break;
    case 22:
        caption = 26058;
        value = r.landRefract ? 26059 : 26060;
        break;
    case 24: caption = 26061; break;
    case 25:
        caption = 26062;
        // The order is reversed against the land options above: here the higher number stands for
        // on.
        value = r.shadow ? 26064 : 26063;
        break;
    case 26: caption = 26074; break;
    case 28: caption = 26070; break;
    case 29: caption = 26071; break;
    case 30: caption = 26072; break;
    case 31: caption = 26016; break;
    case 32:
        caption = 26017;
        // The warning appears on cards that cannot change the gamma of a full-screen mode.
        if (!(caps.Caps2 & D3DCAPS2_FULLSCREENGAMMA)) warning = 79;
        break;
    default: return CStringW();
    }
    CStringW text(FormatGameMessage(caption));
    if (value) text += FormatGameMessage(value);
    if (warning) {
        text += u"\n";
        text += FormatGameMessage(warning);
    }
    return text;
}

CGameOptions& GetGameOptions() { return CGameOptions::Current(); }

namespace {

// One entry of the shortcut id table: hidden from the dialog, the name (a
// message id when positive; 0x80000000 plus a command id for a command's
// name; 0 none) and the place in the dialog's list.
struct SShortcutEntry {
    BOOL hidden;
    DWORD name;
    DWORD order;
};

// The high bit tells command ids from message ids: kCommandName | 15 is 0x8000000F, and
// GetShortcutName masks the bit off to get 15 back.
constexpr DWORD kCommandName = 0x80000000u;

// The visible ids with their names and places; every other id is hidden.
struct SVisibleShortcut {
    DWORD id;
    DWORD name;
    DWORD order;
};
// The places have gaps and only their order counts: id 29 with place 46 is listed after id 35 with
// place 45.
constexpr SVisibleShortcut kVisible[] = {
    {14, 9060, 1},
    {15, 415, 2},
    {16, 918, 3},
    {17, 9099, 4},
    {18, kCommandName | 15, 10},
    {19, kCommandName | 16, 11},
    {20, kCommandName | 17, 12},
    {21, kCommandName | 18, 13},
    {22, kCommandName | 19, 20},
    {23, kCommandName | 20, 21},
    {24, kCommandName | 21, 22},
    {25, kCommandName | 22, 30},
    {26, kCommandName | 23, 31},
    {27, kCommandName | 24, 32},
    {28, kCommandName | 25, 33},
    {29, kCommandName | 26, 46},
    {30, kCommandName | 27, 40},
    {31, kCommandName | 28, 41},
    {32, kCommandName | 29, 42},
    {33, kCommandName | 30, 43},
    {34, kCommandName | 31, 44},
    {35, kCommandName | 32, 45},
    {36, kCommandName | 33, 50},
    {37, kCommandName | 34, 51},
    {38, kCommandName | 35, 52},
    {39, kCommandName | 36, 53},
    {40, kCommandName | 37, 55},
    {72, kCommandName | 134, 14},
    {73, kCommandName | 135, 15},
    {74, kCommandName | 139, 54},
};

SShortcutEntry ShortcutEntry(DWORD id)
{
    for (const SVisibleShortcut& v : kVisible)
        if (v.id == id) return {FALSE, v.name, v.order};
    // An id without a row is hidden and has no name, so GetAvailableShortcuts skips it and
    // GetShortcutName returns an empty string.
    return {TRUE, 0, 0};
}

// A binding: shortcut id, contexts (bit 0 context 1, bit 1 context 2) and
// key (virtual key, Ctrl 0x100, Shift 0x200, Alt 0x400).
struct SKeyBind {
    int id;
    WORD contexts;
    WORD key;
};

constexpr WORD C = CShortcutKeys::KEY_CTRL;
constexpr WORD S = CShortcutKeys::KEY_SHIFT;

// The order of rows matters, because Lookup takes the first match when no game state prefers
// another group. F1 stands for both 41 and 48, so 41 wins unless the state asks for 48. An id may
// have several keys, as 62 has with Ctrl+1 on the main keys and on the number pad.
constexpr SKeyBind kKeyDownBinds[] = {
    {11, 3, C | S | 'N'},
    {12, 3, C | S | 'A'},
    {13, 3, C | S | 'P'},
    {14, 3, C | 'Q'},
    {15, 3, C | 'W'},
    {16, 3, C | 'Z'},
    {17, 3, C | 'M'},
    {37, 3, C | 'E'},
    {40, 3, C | 'L'},
    {56, 3, C | VK_TAB},
    {57, 3, C | S | VK_TAB},
    {58, 3, C | 'S'},
    {59, 3, C | 'H'},
    {60, 3, C | 'N'},
    {61, 3, C | 'P'},
    {62, 3, C | '1'},
    {63, 3, C | '2'},
    {64, 3, C | '3'},
    {62, 3, C | VK_NUMPAD1},
    {63, 3, C | VK_NUMPAD2},
    {64, 3, C | VK_NUMPAD3},
    {65, 3, C | 'O'},
    {66, 3, C | 'T'},
    {67, 3, C | 'R'},
    {68, 3, C | 'Y'},
    {69, 3, C | 'A'},
    {70, 3, C | VK_RETURN},
    {41, 3, VK_F1},
    {42, 3, VK_F2},
    {43, 3, VK_F3},
    {44, 3, VK_F4},
    {45, 3, VK_F5},
    {46, 3, VK_F6},
    {47, 3, VK_F7},
    {48, 3, VK_F1},
    {49, 3, VK_F2},
    {50, 3, VK_F3},
    {51, 3, VK_F4},
    {52, 3, VK_F5},
    {53, 3, VK_F6},
    {54, 3, VK_F7},
    {55, 3, VK_F8},
    {18, 2, 'C'},
    {19, 2, 'X'},
    {20, 2, 'I'},
    {21, 2, 'O'},
    {22, 2, 'V'},
    {23, 2, 'B'},
    {24, 2, 'N'},
    {25, 2, 'M'},
    {26, 2, 'Q'},
    {27, 2, 'D'},
    {28, 2, 'E'},
    {29, 2, 'Z'},
    {30, 2, 'S'},
    {31, 2, 'F'},
    {33, 2, 'R'},
    {71, 3, C | 'D'},
};
static_assert(std::size(kKeyDownBinds) == 58);

// Windows reports Print Screen to a window on release only, so this binding is matched on key-up.
// It leads to the same id as Ctrl+Shift+P.
constexpr SKeyBind kKeyUpBinds[] = {{13, 3, C | VK_SNAPSHOT}};

// GetKeyState sets the top bit of a signed 16-bit value while the key is down, which makes it
// negative.
BOOL IsDown(int vk) { return GetKeyState(vk) < 0 ? TRUE : FALSE; }

}  // namespace

// Sorts the ids that share the keys F1 to F8 into groups, so that Lookup can choose between them:
// 41 to 47 are preferred in a sea battle, 48 to 55 while the skill panel is in state 2.
int CShortcutKeys::GetPriorityGroup(int id)
{
    id %= SHORTCUT_COUNT;
    if (id >= 41 && id <= 47) return 2;
    if (id >= 48 && id <= 55) return 1;
    return 0;
}

// Gathers the ids that match the key, slots first and then the binding table, and lets the state
// reported by the host choose among them. Returns 0 when nothing matches or there is no main
// window.
int CShortcutKeys::Lookup(UINT vk, BOOL down) const
{
    if (!AfxGetMainWnd()) return 0;
    const BOOL ctrl = IsDown(VK_CONTROL), shift = IsDown(VK_SHIFT), alt = IsDown(VK_MENU);
    const int skillPanel = m_pHost ? m_pHost->GetSkillPanelState() : 0;
    std::vector<int> candidates;
    // The slots answer to bare function keys only; with Ctrl, Shift or Alt held, just the binding
    // table counts.
    if (down && !ctrl && !shift && !alt) {
        for (int i = 0; i < SLOTS; ++i) {
            const DWORD id = m_slots.Get(i);
            // Slot 0 belongs to F1 and slot 11 to F12; an id of 0 marks an empty slot.
            if (id == 0 || vk != UINT(VK_F1 + i)) continue;
            if (skillPanel == 1 && i < 8) continue;  // only F9 to F12 beside the open skill panel
            candidates.push_back(int(id));
        }
    }
    // One bit is set, so a binding with contexts 3 matches in both modes and one with contexts 2
    // only while the one-key flag is on.
    const WORD mask = GetClientFlags().IsSet(FLAG_ONE_KEY) ? 2 : 1;
    const auto scan = [&](const SKeyBind* binds, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            const SKeyBind& b = binds[i];
            if (!(b.contexts & mask)) continue;
            // Bindings of context 2 alone, which are the single letters, also need a host that
            // allows them at this moment. Without a host they do not fire.
            if ((b.contexts & 2) && !(b.contexts & 1) && !(m_pHost && m_pHost->AllowsOneKeyShortcuts())) continue;
            // The mask would let a code such as 0x170 match F1 (0x70), so codes above 0xFF are
            // refused.
            if ((b.key & 0xFF) != (vk & 0xFF) || vk > 0xFF) continue;
            // The modifiers must match exactly, held and not held alike. Otherwise Ctrl+Shift+P
            // for id 13 would also trigger Ctrl+P for id 61.
            if (((b.key & KEY_CTRL) != 0) != (ctrl != 0) || ((b.key & KEY_SHIFT) != 0) != (shift != 0) ||
                ((b.key & KEY_ALT) != 0) != (alt != 0))
                continue;
            candidates.push_back(b.id);
        }
    };
    if (down)
        scan(kKeyDownBinds, std::size(kKeyDownBinds));
    else
        scan(kKeyUpBinds, std::size(kKeyUpBinds));
    if (candidates.empty()) return 0;
    // Finds the first candidate of a group in the order of gathering, so a slot goes before the
    // table within the same group.
    const auto first = [&](int group) {
        for (int id : candidates)
            if (GetPriorityGroup(id) == group) return id;
        return 0;
    };
    // The skill panel outranks the battle states. For F1 with an empty slot the candidates are 41
    // and 48: panel state 2 picks 48, a sea battle 41. If no state decides, the front candidate
    // wins, which is the slot's shortcut if it holds one and 41 if not.
    int winner = 0;
    if (m_pHost && skillPanel == 2) winner = first(1);
    if (!winner && m_pHost && m_pHost->IsSeaBattleState()) winner = first(2);
    if (!winner && m_pHost && m_pHost->IsLandBattleState()) winner = first(4);
    return winner ? winner : candidates.front();
}

// The slots travel together in one message; without a socket nothing is sent and the result is 0.
int CShortcutKeys::SendSlots() { return m_pSocket ? m_pSocket->SendFunctionKeySlots(m_slots.GetAll()) : 0; }

int CShortcutKeys::GetAvailableShortcuts(std::vector<DWORD>& ids) const
{
    std::vector<std::pair<DWORD, DWORD>> sorted;  // (order, id)
    for (DWORD id = 0; id < SHORTCUT_COUNT; ++id) {
        const SShortcutEntry entry = ShortcutEntry(id);
        if (!entry.hidden) sorted.emplace_back(entry.order, id);
    }
    // Sorted by place, and stable, so ids that shared a place would stay in ascending order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    ids.clear();
    for (const auto& s : sorted) ids.push_back(s.second);
    return static_cast<int>(ids.size());
}

CStringW CShortcutKeys::GetShortcutName(DWORD id)
{
    // The id is taken modulo SHORTCUT_COUNT, as in GetPriorityGroup, so larger ids wrap into the
    // table.
    const DWORD name = ShortcutEntry(id % SHORTCUT_COUNT).name;
    if (name == 0) return CStringW();
    if (!(name & kCommandName)) return CStringW(FormatGameMessage(name));
    const CGameCore* core = CDataContext::Current().GetGameCore();
    if (!core) return CStringW();
    // Command names come from the game core, so without one the name is empty. Id 18 carries
    // 0x8000000F and is looked up as command 15, while id 14 is plain message 9060 and needs no
    // core.
    return CStringW(CGameCore::NameIn(core->m_commands, static_cast<LONG>(name & ~kCommandName)));
}

CShortcutKeys& GetShortcutKeys() { return CShortcutKeys::Current(); }

// Changes the record only when all six numbers are there and pass the tests, so the caller's
// values stay as defaults. "100,50,800,600,22,1" gives a window at 100, 50 of 800 x 600 in format
// 22. The edges are summed in 64 bits, because the sum could overflow an int before the
// comparison.
void ReadDeviceSelection(const char* section, SDeviceSelection& record)
{
    const std::string text = GetProfileStringA(section, "select_device", "");
    int v[6] = {};
    if (std::sscanf(text.c_str(), "%d,%d,%d,%d,%d,%d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]) != 6) return;
    if (v[2] <= 0 || v[3] <= 0) return;
    // Nor is a window whose right or bottom edge lies beyond the numbers.
    if (static_cast<long long>(v[0]) + v[2] > INT_MAX || static_cast<long long>(v[1]) + v[3] > INT_MAX) return;
    record.left = v[0];
    record.top = v[1];
    record.width = v[2];
    record.height = v[3];
    record.format = v[4];
    record.windowed = v[5] ? TRUE : FALSE;
}

BOOL WriteDeviceSelection(const char* section, const SDeviceSelection& record)
{
    // Five numbers of at most 11 characters, one digit, five commas and the terminator make 62, so
    // the text fits. The order must match the one ReadDeviceSelection expects.
    char text[96];
    std::snprintf(text, sizeof(text), "%d,%d,%d,%d,%d,%d", record.left, record.top, record.width, record.height,
                  record.format, record.windowed ? 1 : 0);
    return WriteProfileStringA(section, "select_device", text);
}
