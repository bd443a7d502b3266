// Creation of the recording device, shared between the Direct3D object and
// the device implementation.
#pragma once

#include "d3d9/d3d9_sim.h"

namespace d3d9sim {

IDirect3DDevice9* CreateRecordingDevice(IDirect3D9* d3d, const DeviceProfile& profile, D3DDEVTYPE type,
                                        HWND focusWindow, DWORD behaviorFlags, const D3DPRESENT_PARAMETERS& pp);

namespace internal {
// Checks and completes present parameters as CreateDevice does.
HRESULT ValidatePresentParameters(IDirect3D9* d3d, D3DPRESENT_PARAMETERS& pp, D3DDEVTYPE type, UINT adapter);
}  // namespace internal

}  // namespace d3d9sim
