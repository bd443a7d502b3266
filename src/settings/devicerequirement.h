// The game's device requirement: which vertex processing, mode order and
// depth formats count, and how the present parameters follow the options.
#pragma once

#include <vector>

#include "common/currentcontext.h"
#include "engine3d/device/devicebase.h"
#include "mfc/string.h"

class C3DDevice;

// One selectable display mode: windowed or full screen, whether it is the
// mode in use, and the engine's record of the mode.
class CApp3DDeviceInfo {
public:
    BOOL windowed = FALSE;
    BOOL current = FALSE;
    SDeviceSettings mode;

    // Message 46 with the width and height for a windowed entry; message 45
    // with the width, height and bits per pixel for a full-screen one.
    CStringW GetText() const;
};

class CAppDX3DDeviceRequirement : public CDX3DDeviceRequirement {
public:
    CAppDX3DDeviceRequirement();
    // 3 for software or mixed vertex processing, or for a card with vertex
    // shaders above 1.0 and more than 3 blend matrices; else 0.
    DWORD ConfirmDevice(const D3DCAPS9& caps, DWORD behaviorFlags, D3DFORMAT adapterFormat,
                        const D3DADAPTER_IDENTIFIER9& identifier) override;
    // Smaller width x 65536 + height first; for equal sizes the larger format.
    bool CompareModes(const D3DDISPLAYMODE& first, const D3DDISPLAYMODE& second) override;
    UINT GetDepthFormats(const D3DFORMAT** list) override;
    // Refresh rate 0, back buffers and vertical synchronisation from the
    // options, and the options' multisampling when the card takes it.
    HRESULT AdjustPresentParameters(IDirect3D9* d3d, const D3DCAPS9& caps, D3DPRESENT_PARAMETERS& pp) override;

    // Windowed, both size limits and the format follow the mode in use.
    void SetCurrentMode(BOOL windowed, UINT width, UINT height, D3DFORMAT format);
    // The largest size 1920 x 1920 and the desktop's work area.
    void UpdateScreenLimits();
    // The selectable modes the engine finds for this requirement within its
    // size limits: one windowed entry per size that fits the work area, one
    // full-screen entry per size and format, sorted by size, full screen
    // before windowed, then by format; the entry of the mode the device is
    // in is marked current. The number of entries.
    int BuildModeList(C3DDevice& device, std::vector<CApp3DDeviceInfo>& list);

    BOOL multiSampleAllowed = TRUE;
    int workAreaWidth = 0;
    int workAreaHeight = 0;
};

// Bits per pixel of a format (0 for formats without a fixed size).
int GetFormatBits(D3DFORMAT format);
// "D3DFMT_A8R8G8B8" and so on; "D3DFMT_UNKNOWN", "D3DFMT_VERTEXDATA", and
// "D3DFMT_ERROR" for any other value.
const char* GetFormatName(D3DFORMAT format);
// "HAL", "REF" and "SW" for 1 to 3; "ERROR" for anything else.
const char* GetDeviceTypeName(int type);
// The names of the set behaviour flags, each followed by a blank;
// "Behavior Error!!" when none is set.
CStringA GetBehaviorFlagsText(DWORD flags);
CStringW GetBehaviorFlagsTextW(DWORD flags);
CStringW GetFormatNameW(D3DFORMAT format);
CStringW GetDeviceTypeNameW(int type);

// The two requirements of the process: the one the device is created and
// switched with (it follows the mode in use), and the one the list of
// selectable modes is built with (800 x 600 up to 1920 x 1920 and the work
// area). The application owns them.
class CDeviceRequirements : public CCurrentContext<CDeviceRequirements> {
public:
    CDeviceRequirements() { modeList.UpdateScreenLimits(); }
    CAppDX3DDeviceRequirement device;
    CAppDX3DDeviceRequirement modeList;
};
CAppDX3DDeviceRequirement& GetDeviceRequirement();
CAppDX3DDeviceRequirement& GetModeListRequirement();
