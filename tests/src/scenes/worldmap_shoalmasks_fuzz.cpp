// Feeds arbitrary bytes, as a shoal map file (data file 54), to the shoal
// map: its header and table, the texture it makes on the recording device and
// the masks it paints for a window that crosses the east-west wrap.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "d3d9/d3d9.h"
#include "d3d9/d3d9_sim.h"
#include "scenes/shoal.h"

namespace {

IDirect3DDevice9* Device()
{
    static IDirect3DDevice9* device = [] {
        d3d9sim::SetDeviceProfile(d3d9sim::DeviceProfile::SmallCaps());
        IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = 64;
        pp.BackBufferHeight = 64;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.hDeviceWindow = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x1000));
        pp.Windowed = TRUE;
        IDirect3DDevice9* made = nullptr;
        if (d3d) d3d->CreateDevice(0, D3DDEVTYPE_HAL, pp.hDeviceWindow, 0x20, &pp, &made);
        return made;
    }();
    return device;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = "/tmp/ryo_shoalmasks_fuzz_" + std::to_string(getpid()) + ".bin";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    } else {
        return 0;
    }
    {
        CShoalMap map;
        const float colour[4] = {0.2f, 0.6f, 0.7f, 1.0f};
        if (map.LoadFile(path.c_str(), Device(), {2560000, 5000, 2560000, 1}, {0, 0, 0, 1}, 62, 2)) {
            for (auto [x, z] : {std::pair{63, 2}, {0, 2}, {1, 3}, {5, -1}})
                map.Update(x, z, colour);
        }
    }
    std::remove(path.c_str());
    return 0;
}
