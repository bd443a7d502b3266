/*
 * Holds one made-up Linux machine as a table of relative paths and contents, and turns it into two
 * forms: a directory tree on disk and byte strings for a fuzz target. A file's position in the
 * table is also its index in a fuzz record, so the path list, the tree and the seeds all draw on
 * the same order. WriteProbeSeeds encodes the whole table as one seed and adds inputs with
 * overlong, malformed or no contents.
 */
#include "probe_tree.h"

#include <array>

namespace datagen {

namespace {

// Paths have no leading slash: root / path would drop the root if the right side were absolute.
struct SProbeFile {
    const char* path;
    const char* contents;
};

// The fixture machine, file by file, in the order of the fuzz inputs'
// indexes.
const std::array<SProbeFile, 21> kMachine = {{
    {"etc/os-release", "NAME=\"Ryo Linux\"\nVERSION_ID=\"1\"\nPRETTY_NAME=\"Ryo Linux 1 (test)\"\nID=ryo\n"},
    {"proc/sys/kernel/osrelease", "6.1.0-ryo-test\n"},
    {"proc/meminfo",
     "MemTotal:        8388608 kB\nMemFree:         1048576 kB\nMemAvailable:    3145728 kB\n"
     "Buffers:           12345 kB\nHugePages_Total:       0\n"},
    {"proc/mounts",
     "proc /proc proc rw,relatime 0 0\nsysfs /sys sysfs rw 0 0\ntmpfs /run tmpfs rw 0 0\n"
     "/dev/vda / ext4 rw,relatime 0 0\n/dev/sdb1 /media/stick vfat rw 0 0\n"
     "server:/share /net nfs4 rw 0 0\n/dev/sr0 /media/cd iso9660 ro 0 0\ntmpfs /tmp tmpfs rw 0 0\n"
     "/dev/vda /media/stick ext4 rw 0 0\n"},
    {"sys/class/dmi/id/product_name", "Ryo Test Machine\n"},
    {"sys/class/dmi/id/sys_vendor", "Ryo Makers\n"},
    {"sys/class/net/eth0/type", "1\n"},
    {"sys/class/net/eth0/device/uevent", "DRIVER=e1000e\nPCI_CLASS=20000\n"},
    {"sys/module/e1000e/version", "3.2.6-k\n"},
    {"sys/class/net/eth1/type", "1\n"},
    {"sys/class/net/eth1/device/uevent", "DRIVER=r8169\n"},
    {"sys/class/net/wlan0/type", "1\n"},
    {"sys/class/net/wlan0/device/uevent", "DRIVER=iwlwifi\n"},
    {"sys/class/net/wlan0/wireless/status", "0x0\n"},
    {"sys/block/sr0/device/vendor", "RYO     \n"},
    {"sys/block/sr0/device/model", "DVD-RW DRIVE    \n"},
    {"sys/block/sr1/device/vendor", "RYO\n"},
    {"sys/block/sr1/device/model", "DVD-RW DRIVE\n"},
    {"sys/block/sdb/removable", "1\n"},
    {"sys/block/vda/removable", "0\n"},
    {"sys/class/net/lo/type", "772\n"},
}};

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

}  // namespace

// Position i in the result is the file that index byte i names in a fuzz record. The list is built
// on the first call, and its pointers refer to string literals, so they stay valid.
const std::vector<const char*>& ProbeFilePaths()
{
    static const std::vector<const char*> paths = [] {
        std::vector<const char*> out;
        for (const SProbeFile& file : kMachine) out.push_back(file.path);
        return out;
    }();
    return paths;
}

bool WriteProbeFixtureTree(const std::filesystem::path& root, std::string& error)
{
    // Stops at the first failure, and the files written before it stay on disk.
    for (const SProbeFile& file : kMachine) {
        if (!WriteFileBytes(root / file.path, Text(file.contents))) {
            error = "cannot write " + (root / file.path).string();
            return false;
        }
    }
    return true;
}

Bytes ProbeFuzzInput(const std::vector<std::pair<int, std::string>>& files)
{
    Bytes out;
    for (const auto& [index, contents] : files) {
        // The length field has 16 bits, so longer contents are cut to 65535 bytes to keep length
        // and data in step.
        const std::size_t length = contents.size() > 0xFFFF ? 0xFFFF : contents.size();
        // Just the low byte of the index is kept, so 256 would come out as 0.
        out.push_back(static_cast<std::uint8_t>(index));
        // Low byte first: 1001 characters (0x03E9) give E9 03.
        out.push_back(static_cast<std::uint8_t>(length & 0xFF));
        out.push_back(static_cast<std::uint8_t>(length >> 8));
        out.insert(out.end(), contents.begin(), contents.begin() + static_cast<std::ptrdiff_t>(length));
    }
    return out;
}

bool WriteProbeSeeds(const std::filesystem::path& folder, std::string& error)
{
    std::vector<std::pair<int, std::string>> machine;
    // Numbering by table position makes this seed carry the same contents as the tree on disk.
    for (std::size_t i = 0; i < kMachine.size(); ++i) machine.emplace_back(int(i), kMachine[i].contents);
    const std::string longName(1000, 'M');
    const std::vector<std::pair<std::string, Bytes>> seeds = {
        {"systemprobe/machine.bin", ProbeFuzzInput(machine)},
        // Values longer than the report's buffers, lines without ends.
        {"systemprobe/long_values.bin",
         ProbeFuzzInput(
             {{4, longName}, {5, longName + "\n"}, {15, std::string(300, 'D')}, {0, "PRETTY_NAME=" + longName}})},
        {"systemprobe/broken_listings.bin",
         ProbeFuzzInput({{2, "MemTotal: 99999999999999999999999 kB\nMemAvailable:\n"},
                         {3, "/dev/vda\n/dev/vdb /a\\04 ext4\n\\\\\\ / \n"},
                         {0, "PRETTY_NAME=\"\nNAME='x\n="}})},
        {"systemprobe/empty.bin", {}},
    };
    return WriteSeedFiles(folder, seeds, error);
}

}  // namespace datagen
