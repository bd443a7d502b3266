// The device the Direct3D 9 benchmarks draw with: a windowed X8R8G8B8 back
// buffer of the size asked on the backend named, its frames drawn and not
// kept by the recorder.
#pragma once

#include "d3d9/d3d9.h"
#include "d3d9/d3d9_sim.h"

namespace d3d9bench {

struct BenchDevice {
    const char* backend = "gl";
    HWND window = nullptr;
    UINT width = 0, height = 0;
    bool depth = false;  // a D24S8 depth buffer
    UINT interval = D3DPRESENT_INTERVAL_DEFAULT;
};

// The device, null when it cannot be made; `d3d` is set whenever the
// Direct3D object was made (the caller releases both).
inline IDirect3DDevice9* CreateBenchDevice(const BenchDevice& asked, IDirect3D9*& d3d)
{
    d3d9sim::DeviceProfile profile = d3d9sim::DeviceProfile::Default();
    profile.backend = asked.backend;
    d3d9sim::SetDeviceProfile(profile);
    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (!d3d) return nullptr;
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = asked.width;
    pp.BackBufferHeight = asked.height;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = asked.window;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = asked.depth ? TRUE : FALSE;
    pp.AutoDepthStencilFormat = asked.depth ? D3DFMT_D24S8 : D3DFMT_UNKNOWN;
    pp.PresentationInterval = asked.interval;
    IDirect3DDevice9* dev = nullptr;
    if (FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, asked.window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev)))
        return nullptr;
    d3d9sim::GetRecorder(dev)->SetCommandsEnabled(false);
    return dev;
}

}  // namespace d3d9bench
