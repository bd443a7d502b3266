/*
 * Tells the Direct3D layer which devices, modes and depth formats the game accepts and turns the
 * player's options into present parameters. The minimum and preferred sizes act as lower and upper
 * bounds: SetCurrentMode closes them around one size, UpdateScreenLimits opens them for the list
 * of selectable modes. BuildModeList lets the device enumerate its combinations against this
 * object, then filters, merges, sorts and marks them. The free functions turn formats, device
 * types and behaviour flags into names or bit counts from constant tables and keep no state.
 */
#include "settings/devicerequirement.h"

#include <algorithm>
#include <iterator>

#include "data/formatmsg.h"
#include "engine3d/device/device.h"
#include "settings/options.h"
#include "user/winuser.h"

// Both bounds start at 800 x 600 and the work area at 0, so until one of the setters runs,
// BuildModeList would accept that single size and full-screen entries only.
CAppDX3DDeviceRequirement::CAppDX3DDeviceRequirement()
{
    needsDepthBuffer = TRUE;
    windowedRequired = FALSE;
    startWindowed = TRUE;
    minWidth = 800;
    minHeight = 600;
    backBufferCount = 1;
    preferredWidth = 800;
    preferredHeight = 600;
    preferredRefreshRate = 0;
    preferredFormat = D3DFMT_X8R8G8B8;
    presentationFlags = 0;
}

DWORD CAppDX3DDeviceRequirement::ConfirmDevice(const D3DCAPS9& caps, DWORD behaviorFlags, D3DFORMAT,
                                               const D3DADAPTER_IDENTIFIER9&)
{
    if (behaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING)) return 3;
    // Vertex shader versions carry 0xFFFE in the high word, so the strict comparison starts at
    // version 1.1: 0xFFFE0101 passes, 0xFFFE0100 does not.
    if (caps.VertexShaderVersion > 0xFFFE0100u && caps.MaxVertexBlendMatrices > 3) return 3;
    return 0;
}

bool CAppDX3DDeviceRequirement::CompareModes(const D3DDISPLAYMODE& first, const D3DDISPLAYMODE& second)
{
    // Width fills the high word and height the low one, so height only breaks ties: 800 x 600
    // gives 0x03200258, which sorts before 1024 x 768 with 0x04000300.
    const DWORD a = ((first.Width & 0xFFFF) << 16) | (first.Height & 0xFFFF);
    const DWORD b = ((second.Width & 0xFFFF) << 16) | (second.Height & 0xFFFF);
    if (a != b) return a < b;
    // The larger enum number comes first, not the deeper format: R5G6B5 (23) goes before X8R8G8B8
    // (22). A strict comparison keeps equal modes equivalent, as sorting needs.
    return first.Format > second.Format;
}

UINT CAppDX3DDeviceRequirement::GetDepthFormats(const D3DFORMAT** list)
{
    // Static, because the caller receives a pointer to the array and reads it after the return.
    // The count returned below must match its length.
    static const D3DFORMAT kFormats[6] = {D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D32,
                                          D3DFMT_D24X8, D3DFMT_D16,     D3DFMT_D15S1};
    if (list) *list = kFormats;
    return 6;
}

HRESULT CAppDX3DDeviceRequirement::AdjustPresentParameters(IDirect3D9* d3d, const D3DCAPS9& caps,
                                                           D3DPRESENT_PARAMETERS& pp)
{
    // The base class runs first so that the values set below win over its own.
    CDX3DDeviceRequirement::AdjustPresentParameters(d3d, caps, pp);
    const CGameOptions& options = GetGameOptions();
    // Zero leaves the rate to Direct3D, and a windowed device accepts no other value.
    pp.FullScreen_RefreshRateInHz = 0;
    // Whatever the profile holds ends as 1 or 2: 0 becomes 1 and 5 becomes 2.
    pp.BackBufferCount = static_cast<UINT>(std::clamp(options.GetBackBufferCount(), 1, 2));
    pp.PresentationInterval = options.IsVerticalSync() ? D3DPRESENT_INTERVAL_ONE : D3DPRESENT_INTERVAL_IMMEDIATE;
    if (!multiSampleAllowed) {
        pp.MultiSampleType = D3DMULTISAMPLE_NONE;
        return D3D_OK;
    }
    // Direct3D wants the render target and the depth buffer to share one multisample type, so both
    // formats must accept it. Without a Direct3D object the first check counts as failed, which
    // also keeps the second from using the null pointer. A refusal does not fail the call.
    const D3DMULTISAMPLE_TYPE type = options.GetMultiSampleType();
    HRESULT hr = d3d ? d3d->CheckDeviceMultiSampleType(caps.AdapterOrdinal, static_cast<D3DDEVTYPE>(caps.DeviceType),
                                                       pp.BackBufferFormat, pp.Windowed, type, nullptr)
                     : D3DERR_INVALIDCALL;
    if (SUCCEEDED(hr))
        hr = d3d->CheckDeviceMultiSampleType(caps.AdapterOrdinal, static_cast<D3DDEVTYPE>(caps.DeviceType),
                                             pp.AutoDepthStencilFormat, pp.Windowed, type, nullptr);
    // A type the device refuses is dropped: the parameters keep theirs.
    if (SUCCEEDED(hr)) pp.MultiSampleType = type;
    return D3D_OK;
}

// Minimum and preferred size become equal, which pins the requirement to exactly this size.
void CAppDX3DDeviceRequirement::SetCurrentMode(BOOL windowed, UINT width, UINT height, D3DFORMAT format)
{
    startWindowed = windowed;
    minWidth = preferredWidth = width;
    minHeight = preferredHeight = height;
    preferredFormat = format;
}

void CAppDX3DDeviceRequirement::UpdateScreenLimits()
{
    preferredWidth = 1920;
    preferredHeight = 1920;
    // Zeroed first, so that a query that fills in nothing gives a work area of 0 x 0, in which
    // BuildModeList fits no window.
    RECT area{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    workAreaWidth = area.right - area.left;
    workAreaHeight = area.bottom - area.top;
}

namespace {

// Nothing beyond these fields is compared, so of several records that match here the first one
// found stays in the list. For windowed entries that includes records with different formats.
bool SameEntry(const CApp3DDeviceInfo& a, const CApp3DDeviceInfo& b)
{
    if (a.windowed != b.windowed || a.mode.width != b.mode.width || a.mode.height != b.mode.height) return false;
    return a.windowed || a.mode.format == b.mode.format;
}

DWORD SizeKey(const SDeviceSettings& s) { return ((s.width & 0xFFFFu) << 16) | (s.height & 0xFFFFu); }

}  // namespace

// The list is emptied first, so earlier entries are lost and a device without fitting modes gives
// 0.
int CAppDX3DDeviceRequirement::BuildModeList(C3DDevice& device, std::vector<CApp3DDeviceInfo>& list)
{
    list.clear();
    std::vector<SDeviceSettings> records;
    device.EnumerateCombinations(records, this);
    const BOOL windowedNow = device.IsWindowed();
    const D3DSURFACE_DESC& back = device.GetBackBufferDesc();
    const D3DFORMAT formatNow = device.GetCurrentSettings().format;
    const auto add = [&](const SDeviceSettings& record, BOOL windowed) {
        CApp3DDeviceInfo entry;
        entry.windowed = windowed;
        entry.mode = record;
        for (const CApp3DDeviceInfo& e : list)
            if (SameEntry(e, entry)) return;
        entry.current = windowed == windowedNow && record.width == back.Width && record.height == back.Height &&
                                record.format == formatNow
                            ? TRUE
                            : FALSE;
        list.push_back(entry);
    };
    for (const SDeviceSettings& r : records) {
        // The bounds are inclusive: with 800 x 600 and 1920 x 1920, a mode of 1280 x 1024 stays
        // and 640 x 480 is dropped.
        if (r.width < minWidth || r.width > preferredWidth || r.height < minHeight || r.height > preferredHeight)
            continue;
        // One record can yield two entries, windowed and full screen. The casts keep the
        // comparison signed, as the work area is held in int.
        if (r.windowedCapable && static_cast<int>(r.width) <= workAreaWidth &&
            static_cast<int>(r.height) <= workAreaHeight)
            add(r, TRUE);
        if (r.fullscreenCapable) add(r, FALSE);
    }
    if (list.size() > 1)
        std::stable_sort(list.begin(), list.end(), [](const CApp3DDeviceInfo& a, const CApp3DDeviceInfo& b) {
            if (SizeKey(a.mode) != SizeKey(b.mode)) return SizeKey(a.mode) < SizeKey(b.mode);
            if (a.windowed != b.windowed) return !a.windowed;
            return a.mode.format < b.mode.format;
        });
    const bool anyCurrent =
        std::any_of(list.begin(), list.end(), [](const CApp3DDeviceInfo& e) { return e.current != FALSE; });
    // The exact test can miss, for instance when the windowed entry of this size was kept from a
    // record with another format. The fallback looks for the same window state and size, then the
    // same window state, then takes the first entry, so a list with entries ends with a marked
    // one.
    if (!anyCurrent && !list.empty()) {
        auto it = std::find_if(list.begin(), list.end(), [&](const CApp3DDeviceInfo& e) {
            return e.windowed == windowedNow && e.mode.width == back.Width && e.mode.height == back.Height;
        });
        if (it == list.end())
            it = std::find_if(list.begin(), list.end(),
                              [&](const CApp3DDeviceInfo& e) { return e.windowed == windowedNow; });
        if (it == list.end()) it = list.begin();
        it->current = TRUE;
    }
    return static_cast<int>(list.size());
}

CStringW CApp3DDeviceInfo::GetText() const
{
    // The parameters go by address, so these locals must live until the message is formatted.
    CParamDigit width(static_cast<LONG>(mode.width));
    CParamDigit height(static_cast<LONG>(mode.height));
    if (windowed) return CStringW(FormatGameMessage(46, &width, &height));
    CParamDigit bits(GetFormatBits(mode.format));
    return CStringW(FormatGameMessage(45, &width, &height, &bits));
}

namespace {

struct SFormatName {
    D3DFORMAT format;
    int bits;
    const char* name;
};

// Builds the enum value and its text from one token so that they cannot drift apart:
// RYO_FORMAT(A8, 8) becomes {D3DFMT_A8, 8, "D3DFMT_A8"}.
#define RYO_FORMAT(f, bits)            \
    {                                  \
        D3DFMT_##f, bits, "D3DFMT_" #f \
    }
// For the DXT formats the bits are an average over a 4 x 4 block: DXT1 packs 16 pixels into 64
// bits, which makes 4, the others use 128 bits, which makes 8.
constexpr SFormatName kFormats[] = {
    RYO_FORMAT(A8R8G8B8, 32),
    RYO_FORMAT(X8R8G8B8, 32),
    RYO_FORMAT(A2B10G10R10, 32),
    RYO_FORMAT(G16R16, 32),
    RYO_FORMAT(X8L8V8U8, 32),
    RYO_FORMAT(Q8W8V8U8, 32),
    RYO_FORMAT(V16U16, 32),
    RYO_FORMAT(A2W10V10U10, 32),
    RYO_FORMAT(D32, 32),
    RYO_FORMAT(D24S8, 32),
    RYO_FORMAT(D24X8, 32),
    RYO_FORMAT(D24X4S4, 32),
    RYO_FORMAT(INDEX32, 32),
    RYO_FORMAT(R8G8B8, 24),
    RYO_FORMAT(R5G6B5, 16),
    RYO_FORMAT(X1R5G5B5, 16),
    RYO_FORMAT(A1R5G5B5, 16),
    RYO_FORMAT(A4R4G4B4, 16),
    RYO_FORMAT(A8R3G3B2, 16),
    RYO_FORMAT(X4R4G4B4, 16),
    RYO_FORMAT(A8P8, 16),
    RYO_FORMAT(A8L8, 16),
    RYO_FORMAT(V8U8, 16),
    RYO_FORMAT(L6V5U5, 16),
    RYO_FORMAT(D16_LOCKABLE, 16),
    RYO_FORMAT(D15S1, 16),
    RYO_FORMAT(D16, 16),
    RYO_FORMAT(INDEX16, 16),
    RYO_FORMAT(YUY2, 16),
    RYO_FORMAT(UYVY, 16),
    RYO_FORMAT(R3G3B2, 8),
    RYO_FORMAT(A8, 8),
    RYO_FORMAT(P8, 8),
    RYO_FORMAT(L8, 8),
    RYO_FORMAT(A4L4, 8),
    RYO_FORMAT(DXT2, 8),
    RYO_FORMAT(DXT3, 8),
    RYO_FORMAT(DXT4, 8),
    RYO_FORMAT(DXT5, 8),
    RYO_FORMAT(DXT1, 4),
};
#undef RYO_FORMAT

// Returns null for a format outside the table; both callers turn that into their own fallback.
const SFormatName* FindFormat(D3DFORMAT format)
{
    for (const SFormatName& f : kFormats)
        if (f.format == format) return &f;
    return nullptr;
}

}  // namespace

int GetFormatBits(D3DFORMAT format)
{
    const SFormatName* f = FindFormat(format);
    return f ? f->bits : 0;
}

const char* GetFormatName(D3DFORMAT format)
{
    // These two have names but no table row, so GetFormatBits gives 0 for them.
    if (format == D3DFMT_UNKNOWN) return "D3DFMT_UNKNOWN";
    if (format == D3DFMT_VERTEXDATA) return "D3DFMT_VERTEXDATA";
    const SFormatName* f = FindFormat(format);
    return f ? f->name : "D3DFMT_ERROR";
}

const char* GetDeviceTypeName(int type)
{
    // Only 1 to 3 are device types; anything else is an error, not an index.
    static const char* const kNames[4] = {"ERROR", "HAL", "REF", "SW"};
    return type >= 0 && type < 4 ? kNames[type] : kNames[0];
}

// The names come out in table order, not in bit order. Flags without a row add nothing, so a value
// made only of those also ends in the error text.
CStringA GetBehaviorFlagsText(DWORD flags)
{
    static const struct {
        DWORD flag;
        const char* name;
    } kFlags[] = {
        {D3DCREATE_FPU_PRESERVE, "D3DCREATE_FPU_PRESERVE "},
        {D3DCREATE_HARDWARE_VERTEXPROCESSING, "D3DCREATE_HARDWARE_VERTEXPROCESSING "},
        {D3DCREATE_MIXED_VERTEXPROCESSING, "D3DCREATE_MIXED_VERTEXPROCESSING "},
        {D3DCREATE_MULTITHREADED, "D3DCREATE_MULTITHREADED "},
        {D3DCREATE_PUREDEVICE, "D3DCREATE_PUREDEVICE "},
        {D3DCREATE_SOFTWARE_VERTEXPROCESSING, "D3DCREATE_SOFTWARE_VERTEXPROCESSING "},
    };
    CStringA text;
    for (const auto& f : kFlags)
        if (flags & f.flag) text += f.name;
    if (text.IsEmpty()) text = "Behavior Error!!";
    return text;
}

CStringW GetBehaviorFlagsTextW(DWORD flags) { return CStringW(GetBehaviorFlagsText(flags).GetString()); }
CStringW GetFormatNameW(D3DFORMAT format) { return CStringW(GetFormatName(format)); }
CStringW GetDeviceTypeNameW(int type) { return CStringW(GetDeviceTypeName(type)); }

// The reference points into the current CDeviceRequirements and must not be kept beyond its life.
CAppDX3DDeviceRequirement& GetDeviceRequirement() { return CDeviceRequirements::Current().device; }

CAppDX3DDeviceRequirement& GetModeListRequirement() { return CDeviceRequirements::Current().modeList; }
