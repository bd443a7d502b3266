// The game's device requirement: which vertex processing, mode order and
// depth formats count, and how the present parameters follow the options.
#pragma once

#include "engine3d/device/devicebase.h"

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

    BOOL multiSampleAllowed = TRUE;
};

// The requirement the device is created and switched with.
CAppDX3DDeviceRequirement& GetDeviceRequirement();
