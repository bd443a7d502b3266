// Feeds arbitrary bytes, as a shoal map file (data file 54), to the shoal
// map: its header and table, the texture it makes on the recording device and
// the masks it paints for a window that crosses the east-west wrap.
#include <cstdint>
#include <utility>

#include "fuzz_input_file.h"
#include "recording_device.h"
#include "world/sea/shoal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // An old card: power-of-two textures of at most 256 texels a side.
    static IDirect3D9* d3d = nullptr;
    static IDirect3DDevice9* device = MakeRecordingDevice(d3d9sim::DeviceProfile::SmallCaps(), &d3d);
    const FuzzInputFile file("shoalmasks_fuzz", data, size);
    if (!file.IsReady()) return 0;
    CShoalMap map;
    const float colour[4] = {0.2f, 0.6f, 0.7f, 1.0f};
    if (map.LoadFile(file.GetPath(), device, {2560000, 5000, 2560000, 1}, {0, 0, 0, 1}, 62, 2)) {
        for (auto [x, z] : {std::pair{63, 2}, {0, 2}, {1, 3}, {5, -1}}) map.Update(x, z, colour);
    }
    map.Release();
    return 0;
}
