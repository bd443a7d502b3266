// The recording device of the engine's fuzz targets: one for the whole run,
// on a hidden window, without a drawing backend.
#pragma once

#include "d3d9/d3d9_sim.h"
#include "engine3d/device/device.h"
#include "user/winuser.h"

namespace enginetest {

inline C3DDevice* FuzzDevice()
{
    static C3DDevice* device = [] {
        d3d9sim::DeviceProfile profile = d3d9sim::DeviceProfile::Default();
        profile.backend = "null";
        d3d9sim::SetDeviceProfile(profile);
        WNDCLASSEXA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "Engine Fuzz";
        RegisterClassExA(&wc);
        HWND window = CreateWindowExA(0, "Engine Fuzz", "fuzz", WS_OVERLAPPEDWINDOW, 0, 0, 320, 240, nullptr, nullptr,
                                      nullptr, nullptr);
        auto* d = new C3DDevice;
        DWORD error = 0;
        d->Create(window, window, nullptr, &error);
        return d;
    }();
    return device;
}

}  // namespace enginetest
