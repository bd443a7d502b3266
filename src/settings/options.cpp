#include "settings/options.h"

#include <cstdio>

#include "win32/profile.h"

void CSoundOptions::Load(const char* section)
{
    m_section = section ? section : "sound";
    m_deviceName = GetProfileStringA(m_section.c_str(), "device_name", "");
    m_nLocSoftware = static_cast<int>(GetProfileIntA(m_section.c_str(), "se_loc_software", 0));
    m_n3dAlgorithm = static_cast<int>(GetProfileIntA(m_section.c_str(), "se_3d_algo", 0));
}

void CSoundOptions::Save()
{
    WriteProfileStringA(m_section.c_str(), "device_name", m_deviceName.c_str());
    WriteProfileIntA(m_section.c_str(), "se_loc_software", m_nLocSoftware);
    WriteProfileIntA(m_section.c_str(), "se_3d_algo", m_n3dAlgorithm);
}

void CSoundOptions::Apply() {}

CSoundOptions& GetSoundOptions()
{
    static CSoundOptions options;
    return options;
}

int CSoundSystem::FindDevice(const char* description, SSoundDeviceId* id)
{
    (void)description;
    (void)id;
    // The platform offers only its default output: no device has a name.
    return 1;
}

int CSoundSystem::Open(HWND, const SSoundDeviceId*, int, int rate, int channels, int bits)
{
    if (rate <= 0 || channels <= 0 || (bits != 8 && bits != 16)) return -1;
    m_bOpen = TRUE;
    return 0;
}

void CSoundSystem::FrameUpdate(float) { ++m_nFrames; }

void CSoundSystem::Shutdown()
{
    m_bOpen = FALSE;
    m_bBanks = FALSE;
}

void CSoundSystem::PlayMusic(int number, float volume, DWORD fadeMs)
{
    SCall call{SCall::Music, number};
    call.volume = volume;
    call.fadeMs = fadeMs;
    Record(call);
}

void CSoundSystem::PlayEffectAt(int sound, int parameter, float x, float y, float z, int flags)
{
    SCall call{SCall::Effect3D, sound, parameter, flags};
    call.x = x;
    call.y = y;
    call.z = z;
    Record(call);
}

void CSoundSystem::Record(const SCall& call)
{
    if (m_calls.size() >= kCallLimit) m_calls.pop_front();
    m_calls.push_back(call);
}

CSoundSystem& GetSoundSystem()
{
    static CSoundSystem system;
    return system;
}

void CGameOptions::ReadRenderS()
{
    m_nSceneChangeMode = static_cast<int>(GetProfileIntA("render_s", "scene_change", 0));
    m_nTexture[0] = static_cast<int>(GetProfileIntA("render_s", "texture_0", 0));
    m_nTexture[1] = static_cast<int>(GetProfileIntA("render_s", "texture_1", 0));
    m_nTexture[2] = static_cast<int>(GetProfileIntA("render_s", "texture_2", 0));
    Set3DTextureSize(static_cast<int>(GetProfileIntA("render_s", "3dtexsize", 1)));
    m_nMipmap = static_cast<int>(GetProfileIntA("render_s", "mipmap", 1));
    // Compared unsigned: negative values and values above 10 become 10.
    const UINT sample = GetProfileIntA("render_d", "fontsample", 5);
    m_nFontSample = sample >= 10 ? 10 : static_cast<int>(sample);
    m_n2DTexture = static_cast<int>(GetProfileIntA("render_s", "2dtex", 1));
}

namespace {

D3DFORMAT FirstTexture(C3DDevice& device, D3DFORMAT first, D3DFORMAT second)
{
    if (device.CheckTextureFormat(first, 0)) return first;
    if (device.CheckTextureFormat(second, 0)) return second;
    return D3DFMT_A1R5G5B5;
}

}  // namespace

D3DFORMAT CGameOptions::GetPreferred2DFormat(C3DDevice& device)
{
    return FirstTexture(device, D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4);
}

D3DFORMAT CGameOptions::GetReduced2DFormat(C3DDevice& device)
{
    return FirstTexture(device, D3DFMT_A4R4G4B4, D3DFMT_A8R8G8B8);
}

void CGameOptions::TakeDeviceCaps(C3DDevice& device)
{
    // Compressed textures are off by default where the card lacks DXT3.
    const int recommended = device.CheckTextureFormat(D3DFMT_DXT3, 0) ? 0 : 1;
    m_nNoCompression = static_cast<int>(GetProfileIntA("render_s", "dxt", recommended));
}

CGameOptions& GetGameOptions()
{
    static CGameOptions options;
    return options;
}

int CShortcutKeys::Build()
{
    m_bBuilt = TRUE;
    return 1;
}

CShortcutKeys& GetShortcutKeys()
{
    static CShortcutKeys keys;
    return keys;
}

void ReadSelectDevice(const char* section, SDeviceSelection& record)
{
    const std::string text = GetProfileStringA(section, "select_device", "");
    int v[6] = {};
    if (std::sscanf(text.c_str(), "%d,%d,%d,%d,%d,%d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]) != 6) return;
    if (v[2] <= 0 || v[3] <= 0) return;
    record.left = v[0];
    record.top = v[1];
    record.width = v[2];
    record.height = v[3];
    record.format = v[4];
    record.windowed = v[5] ? TRUE : FALSE;
}

void WriteSelectDevice(const char* section, const SDeviceSelection& record)
{
    char text[96];
    std::snprintf(text, sizeof(text), "%d,%d,%d,%d,%d,%d", record.left, record.top, record.width, record.height,
                  record.format, record.windowed ? 1 : 0);
    WriteProfileStringA(section, "select_device", text);
}
