#include "settings/options.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <utility>

#include "data/clientflags.h"
#include "data/datacontext.h"
#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "net/protocol/rysocket.h"

#include "win32/fileapi.h"
#include "user/mfc_winapp.h"
#include "user/winuser.h"
#include "win32/profile.h"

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

void CSoundOptions::Load(const char* section)
{
    const char* s = section ? section : "sound";
    const auto read = [s](const char* key, int current) { return static_cast<int>(GetProfileIntA(s, key, current)); };
    m_nEffectsVolume = static_cast<UINT>(read("se", static_cast<int>(m_nEffectsVolume)));
    m_nEffectsMute = read("se_mute", m_nEffectsMute);
    m_nMusicVolume = static_cast<UINT>(read("bgm", static_cast<int>(m_nMusicVolume)));
    m_nMusicMute = read("bgm_mute", m_nMusicMute);
    m_nMovieSetting = read("movie_set", m_nMovieSetting);
    std::string name = GetProfileStringA(s, "device_name", "");
    const char* const blanks = " \t\r\n";
    const std::size_t first = name.find_first_not_of(blanks);
    m_deviceName =
        first == std::string::npos ? std::string() : name.substr(first, name.find_last_not_of(blanks) - first + 1);
    m_nLocSoftware = read("se_loc_software", m_nLocSoftware);
    m_n3dAlgorithm = read("se_3d_algo", m_n3dAlgorithm);
}

void CSoundOptions::Save(const char* section)
{
    const char* s = section ? section : "sound";
    WriteProfileIntA(s, "se", static_cast<int>(m_nEffectsVolume));
    WriteProfileIntA(s, "se_mute", m_nEffectsMute);
    WriteProfileIntA(s, "bgm", static_cast<int>(m_nMusicVolume));
    WriteProfileIntA(s, "bgm_mute", m_nMusicMute);
    WriteProfileIntA(s, "movie_set", m_nMovieSetting);
}

void CSoundOptions::Apply()
{
    CSoundSystem& sound = GetSoundSystem();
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
    // Compared unsigned: negative values read as 100.
    auto modelCount = [](const char* key, int fallback) {
        const UINT value = GetProfileIntA("render_d", key, fallback);
        return value < 10 ? 10 : (value > 100 ? 100 : static_cast<int>(value));
    };
    m_nTexturedModels = modelCount("tex_model", 25);
    m_nVisibleModels = modelCount("visible_model", 50);
    static const struct {
        SeaOption option;
        const char* section;
        const char* key;
        int fallback;
    } kSeaKeys[] = {
        {LENS, "render_s", "lens", 1},
        {OCEAN_TYPE, "render_d", "ocean_type", 0},
        {OCEAN_SHOAL, "render_d", "ocean_shoal", 0},
        {OCEAN_WAVE, "render_d", "ocean_wave", 0},
        {OCEAN_REFLECT, "render_d", "ocean_reflect", 0},
        {OCEAN_REFRACT, "render_d", "ocean_refract", 0},
        {OCEAN_SUN, "render_d", "ocean_sun", 0},
        {SEA_FOV, "render_d", "seafov", 1},
        {SEA_FAR, "render_d", "seafar", 1},
        {OCEAN_TEX, "render_d", "ocean_tex", 0},
    };
    for (const auto& key : kSeaKeys)
        m_seaOptions[key.option] = static_cast<int>(GetProfileIntA(key.section, key.key, key.fallback));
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
    m_nLightCount = static_cast<int>(device.GetCaps().MaxActiveLights);
    ApplyOceanOptions(device);
}

void CGameOptions::ApplyOceanOptions(C3DDevice& device)
{
    SOceanValues& v = m_ocean;
    v.type = m_seaOptions[OCEAN_TYPE];
    if (v.type == 2 && !IsPixelShaderUsable(device, 2, 0)) {
        v.type = 1;
        m_seaOptions[OCEAN_TYPE] = 1;
        WriteProfileIntA("render_d", "ocean_type", 1);
    }
    v.renderTargetFormat =
        device.CheckRenderTargetFormat(m_oceanRenderTarget, 0) ? m_oceanRenderTarget : D3DFMT_UNKNOWN;
    const bool targets = v.renderTargetFormat != D3DFMT_UNKNOWN;
    v.shoal = targets && m_seaOptions[OCEAN_SHOAL] ? 2 : 0;
    v.wave = targets ? m_seaOptions[OCEAN_WAVE] : 0;
    v.reflect = targets ? m_seaOptions[OCEAN_REFLECT] : 0;
    v.refract = targets ? m_seaOptions[OCEAN_REFRACT] : 0;
    v.sun = targets ? m_seaOptions[OCEAN_SUN] : (m_seaOptions[OCEAN_SUN] ? 1 : 0);
    v.textureSize = std::clamp(m_seaOptions[OCEAN_TEX], 0, 1);
    v.pixelShader = m_bOceanPixelShader && device.GetCaps().PixelShaderVersion >= D3DPS_VERSION(1, 1);
    v.partialPrecision = m_bOceanPartialPrecision;
}

BOOL IsPixelShaderUsable(C3DDevice& device, int major, int minor)
{
    // No adapter of the vendor is known to this client to fail them yet.
    return IsPixelShaderUsable(device, major, minor, std::vector<DWORD>{});
}

BOOL IsPixelShaderUsable(C3DDevice& device, int major, int minor, const std::vector<DWORD>& excludedAdapters)
{
    if (device.GetCaps().PixelShaderVersion < D3DPS_VERSION(major, minor)) return FALSE;
    if (major < 2 || excludedAdapters.empty()) return TRUE;
    D3DADAPTER_IDENTIFIER9 identifier{};
    if (!device.GetAdapterIdentifier(&identifier) || identifier.VendorId != 0x10DE) return TRUE;
    return std::find(excludedAdapters.begin(), excludedAdapters.end(), identifier.DeviceId) == excludedAdapters.end()
               ? TRUE
               : FALSE;
}

int CGameOptions::GetUserFolder(int type, CStringA& path, BOOL create) const
{
    char documents[MAX_PATH] = {};
    if (!SHGetSpecialFolderPathA(nullptr, documents, CSIDL_PERSONAL, FALSE) || documents[0] == '\0') return 0;
    std::string folder = documents;
    const auto level = [&](const char* name) {
        if (!folder.empty() && folder.back() != '\\') folder += '\\';
        folder += name;
        // A folder that exists already is no failure.
        if (create) CreateDirectoryA(folder.c_str(), nullptr);
    };
    level("VESK");
    level(m_szProductFolder);
    static const char* const kTypeFolders[] = {"Mail", "ScreenShot", "Log"};
    if (type >= USER_FOLDER_MAIL && type <= USER_FOLDER_LOG) level(kTypeFolders[type - 1]);
    path = folder.c_str();
    return 1;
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

constexpr DWORD kCommandName = 0x80000000u;

// The visible ids with their names and places; every other id is hidden.
struct SVisibleShortcut {
    DWORD id;
    DWORD name;
    DWORD order;
};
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

constexpr SKeyBind kKeyUpBinds[] = {{13, 3, C | VK_SNAPSHOT}};

BOOL IsDown(int vk) { return GetKeyState(vk) < 0 ? TRUE : FALSE; }

}  // namespace

int CShortcutKeys::GetPriorityGroup(int id)
{
    id %= SHORTCUT_COUNT;
    if (id >= 41 && id <= 47) return 2;
    if (id >= 48 && id <= 55) return 1;
    return 0;
}

int CShortcutKeys::Lookup(UINT vk, BOOL down) const
{
    if (!AfxGetMainWnd()) return 0;
    const BOOL ctrl = IsDown(VK_CONTROL), shift = IsDown(VK_SHIFT), alt = IsDown(VK_MENU);
    const int skillPanel = m_pHost ? m_pHost->GetSkillPanelState() : 0;
    std::vector<int> candidates;
    if (down && !ctrl && !shift && !alt) {
        for (int i = 0; i < SLOTS; ++i) {
            const DWORD id = m_slots.Get(i);
            if (id == 0 || vk != UINT(VK_F1 + i)) continue;
            if (skillPanel == 1 && i < 8) continue;  // only F9 to F12 beside the open skill panel
            candidates.push_back(int(id));
        }
    }
    const WORD mask = GetClientFlags().IsSet(FLAG_ONE_KEY) ? 2 : 1;
    const auto scan = [&](const SKeyBind* binds, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            const SKeyBind& b = binds[i];
            if (!(b.contexts & mask)) continue;
            if ((b.contexts & 2) && !(b.contexts & 1) && !(m_pHost && m_pHost->AllowsOneKeyShortcuts())) continue;
            if ((b.key & 0xFF) != (vk & 0xFF) || vk > 0xFF) continue;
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
    const auto first = [&](int group) {
        for (int id : candidates)
            if (GetPriorityGroup(id) == group) return id;
        return 0;
    };
    int winner = 0;
    if (m_pHost && skillPanel == 2) winner = first(1);
    if (!winner && m_pHost && m_pHost->IsSeaBattleState()) winner = first(2);
    if (!winner && m_pHost && m_pHost->IsLandBattleState()) winner = first(4);
    return winner ? winner : candidates.front();
}

int CShortcutKeys::SendSlots() { return m_pSocket ? m_pSocket->SendFunctionKeySlots(m_slots.GetAll()) : 0; }

int CShortcutKeys::GetAvailableShortcuts(std::vector<DWORD>& ids) const
{
    std::vector<std::pair<DWORD, DWORD>> sorted;  // (order, id)
    for (DWORD id = 0; id < SHORTCUT_COUNT; ++id) {
        const SShortcutEntry entry = ShortcutEntry(id);
        if (!entry.hidden) sorted.emplace_back(entry.order, id);
    }
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    ids.clear();
    for (const auto& s : sorted) ids.push_back(s.second);
    return static_cast<int>(ids.size());
}

CStringW CShortcutKeys::GetShortcutName(DWORD id)
{
    const DWORD name = ShortcutEntry(id % SHORTCUT_COUNT).name;
    if (name == 0) return CStringW();
    if (!(name & kCommandName)) return CStringW(FormatGameMessage(name));
    const CGameCore* core = CDataContext::Current().GetGameCore();
    if (!core) return CStringW();
    return CStringW(CGameCore::NameIn(core->m_commands, static_cast<LONG>(name & ~kCommandName)));
}

CShortcutKeys& GetShortcutKeys() { return CShortcutKeys::Current(); }

void ReadSelectDevice(const char* section, SDeviceSelection& record)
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

void WriteSelectDevice(const char* section, const SDeviceSelection& record)
{
    char text[96];
    std::snprintf(text, sizeof(text), "%d,%d,%d,%d,%d,%d", record.left, record.top, record.width, record.height,
                  record.format, record.windowed ? 1 : 0);
    WriteProfileStringA(section, "select_device", text);
}
