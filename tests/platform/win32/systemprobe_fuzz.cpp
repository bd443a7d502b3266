// Gives each file the system probe reads arbitrary contents: every answer
// stays within the report's sizes and nothing reads out of bounds.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "probe_tree.h"
#include "win32/systemprobe.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace fs = std::filesystem;
    static const fs::path root = [] {
        struct stat st;
        const char* folder = (::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode)) ? "/dev/shm" : "/tmp";
        static const fs::path made = fs::path(folder) / ("ryo-probe-fuzz-" + std::to_string(::getpid()));
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(made, ignored);
        });
        return made;
    }();
    std::error_code ignored;
    fs::remove_all(root, ignored);
    const auto& paths = datagen::ProbeFilePaths();
    std::size_t at = 0;
    while (at + 3 <= size) {
        const std::size_t index = data[at];
        const std::size_t length = std::size_t(data[at + 1]) | (std::size_t(data[at + 2]) << 8);
        at += 3;
        const std::size_t count = length < size - at ? length : size - at;
        if (index < paths.size()) {
            const fs::path file = root / paths[index];
            fs::create_directories(file.parent_path(), ignored);
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(data + at), std::streamsize(count));
        }
        at += count;
    }

    const auto probe = MakeLinuxSystemProbe(root.string());
    std::string name, version;
    probe->GetOperatingSystem(name, version);
    if (name.size() > systemprobe::kStringLimit || version.size() > systemprobe::kStringLimit) std::abort();
    ULONGLONG total = 0, available = 0;
    probe->GetMemory(total, available);
    std::size_t roots = 0;
    for (const SProbeDrive& drive : probe->GetDrives()) {
        roots += drive.root.size() + 1;
        if (drive.type > PROBE_DRIVE_RAMDISK) std::abort();
    }
    if (roots > 128) std::abort();
    for (const SProbeNetworkCard& card : probe->GetNetworkCards())
        if (card.description.size() > systemprobe::kDeviceLimit || card.service.size() > systemprobe::kDeviceLimit ||
            card.version.size() > systemprobe::kDeviceLimit)
            std::abort();
    for (const std::string& drive : probe->GetCdDrives())
        if (drive.size() > systemprobe::kDeviceLimit) std::abort();
    std::string product, maker;
    probe->GetSystemModel(product, maker);
    if (product.size() > systemprobe::kStringLimit || maker.size() > systemprobe::kStringLimit) std::abort();
    return 0;
}
