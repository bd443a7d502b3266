// A small windowed device of the recording Direct3D 9 stand-in, made from a
// device profile, for the shoal map's tests and fuzz target.
#pragma once

#include <cstdint>

#include "d3d9/d3d9.h"
#include "d3d9/d3d9_sim.h"

// Sets the profile and makes the device; null when it cannot be made. The
// caller releases both objects (the Direct3D object through *d3d).
inline IDirect3DDevice9* MakeRecordingDevice(const d3d9sim::DeviceProfile& profile, IDirect3D9** d3d)
{
    d3d9sim::SetDeviceProfile(profile);
    *d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (!*d3d) return nullptr;
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = 64;
    pp.BackBufferHeight = 64;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x1000));
    pp.Windowed = TRUE;
    IDirect3DDevice9* device = nullptr;
    // Hardware vertex processing without the pure device.
    (*d3d)->CreateDevice(0, D3DDEVTYPE_HAL, pp.hDeviceWindow, 0x44, &pp, &device);
    return device;
}
