/*
 * Gathers facts about the machine behind one interface, some from text files under /proc, /sys and
 * /etc, others from processor instructions, steady_clock and statvfs. CLinuxSystemProbe puts
 * m_root before each path, takes a bounded piece of the file through Read and hands the text to
 * the parsers of namespace systemprobe, which open no files themselves. A file that cannot be
 * opened reads as empty text, which the parsers turn into empty strings, empty lists or FALSE.
 * CFixedSystemProbe answers the same questions from its own members.
 */
#include "win32/systemprobe.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#include <x86intrin.h>
#define RYO_PROBE_X86 1
#endif

namespace fs = std::filesystem;

namespace systemprobe {

namespace {

// The carriage return counts as blank, so Trim and Fields drop the one that ForEachLine leaves at
// the end of a CRLF line.
constexpr std::string_view kBlank = " \t\r\n";
// The whole of a listing file (os-release, meminfo, mounts) is read up to
// this size; a longer file is cut there.
constexpr std::size_t kListingLimit = std::size_t{64} * 1024;

std::string Unquote(std::string value)
{
    // Two characters are needed, or a lone quote would pass as both ends of a pair. Only the outer
    // pair goes; quotes and backslashes inside stay.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value;
}

// The octal escapes (\040 and kin) of a mount's folder decoded.
std::string DecodeEscapes(std::string_view text)
{
    // Checks the bound too, so an escape cut short by the end of the text is copied as it stands.
    const auto octal = [&](std::size_t k) { return k < text.size() && text[k] >= '0' && text[k] <= '7'; };
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
            // For \040 the three digits give 0, 4 << 3 and 0, which make 32, a space. The loop's
            // own step then passes the fourth character.
            out += char(((text[i + 1] - '0') << 6) | ((text[i + 2] - '0') << 3) | (text[i + 3] - '0'));
            i += 3;
            continue;
        }
        out += text[i];
    }
    return out;
}

// Splits at runs of blanks. The pieces are views into line, so they hold only as long as the
// caller's text does.
std::vector<std::string_view> Fields(std::string_view line)
{
    std::vector<std::string_view> out;
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t begin = line.find_first_not_of(kBlank, at);
        if (begin == std::string_view::npos) break;
        std::size_t end = line.find_first_of(kBlank, begin);
        if (end == std::string_view::npos) end = line.size();
        out.push_back(line.substr(begin, end - begin));
        at = end;
    }
    return out;
}

// A return inside the callback ends the work on that line only; the walk goes on with the next.
template <class Each>
void ForEachLine(std::string_view text, Each each)
{
    std::size_t at = 0;
    // Because of the <=, empty text and text ending in a newline give a last call with an empty
    // line, which callbacks must accept.
    while (at <= text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        each(text.substr(at, end - at));
        at = end + 1;
    }
}

}  // namespace

std::string Trim(std::string_view text)
{
    const std::size_t begin = text.find_first_not_of(kBlank);
    // An all-blank text must stop here, since substr throws when begin is npos.
    if (begin == std::string_view::npos) return {};
    const std::size_t end = text.find_last_not_of(kBlank);
    return std::string(text.substr(begin, end - begin + 1));
}

std::string FirstLine(std::string_view text, std::size_t limit)
{
    const std::size_t end = text.find('\n');
    // Without a newline, end is npos and the whole text is taken. Trimming comes before the cut,
    // so leading blanks use up none of the limit.
    std::string line = Trim(text.substr(0, end));
    if (line.size() > limit) line.resize(limit);
    return line;
}

std::string ParseOsRelease(std::string_view text)
{
    std::string pretty, name;
    ForEachLine(text, [&](std::string_view line) {
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) return;
        const std::string key = Trim(line.substr(0, eq));
        if (key != "PRETTY_NAME" && key != "NAME") return;
        (key == "NAME" ? name : pretty) = Unquote(Trim(line.substr(eq + 1)));
    });
    // An empty PRETTY_NAME counts as missing. When a key comes twice, the later line has already
    // replaced the earlier one.
    std::string out = pretty.empty() ? name : pretty;
    if (out.size() > kStringLimit) out.resize(kStringLimit);
    return out;
}

BOOL ParseMemInfo(std::string_view text, ULONGLONG& total, ULONGLONG& available)
{
    BOOL hasTotal = FALSE, hasAvailable = FALSE;
    ULONGLONG free = 0;
    ForEachLine(text, [&](std::string_view line) {
        const std::vector<std::string_view> fields = Fields(line);
        if (fields.size() < 2) return;
        ULONGLONG value = 0;
        for (char c : fields[1]) {
            // Leaves the callback, so a line whose second field is not a plain number is dropped
            // whole.
            if (c < '0' || c > '9') return;
            if (value > (~0ULL >> 10) / 10) return;
            value = value * 10 + ULONGLONG(c - '0');
        }
        // Kilobytes: the unit of every line that carries one.
        if (fields.size() >= 3 && fields[2] == "kB") value <<= 10;
        // The keys keep their colon because Fields splits at blanks only: "MemTotal: 16 kB" gives
        // three fields and a total of 16 << 10 = 16384 bytes.
        if (fields[0] == "MemTotal:") {
            total = value;
            hasTotal = TRUE;
        } else if (fields[0] == "MemAvailable:") {
            available = value;
            hasAvailable = TRUE;
        } else if (fields[0] == "MemFree:") {
            free = value;
        }
    });
    // Decided after the last line, so the order of the lines does not matter. Without MemTotal,
    // available is still written, while total keeps the caller's value.
    if (!hasAvailable) available = free;
    return hasTotal;
}

std::vector<SMount> ParseMounts(std::string_view text)
{
    std::vector<SMount> out;
    ForEachLine(text, [&](std::string_view line) {
        const std::vector<std::string_view> fields = Fields(line);
        if (fields.size() < 3) return;
        // Copies the fields into strings, because the entries outlive the text: GetDrives passes a
        // temporary.
        out.push_back({std::string(fields[0]), DecodeEscapes(fields[1]), std::string(fields[2])});
    });
    return out;
}

UINT DriveTypeOf(const SMount& mount, BOOL removable)
{
    static const std::set<std::string, std::less<>> kRemote = {
        "nfs", "nfs4", "cifs", "smb3", "smbfs", "fuse.sshfs", "9p", "afs", "ceph", "glusterfs", "fuse.rclone"};
    static const std::set<std::string, std::less<>> kDisc = {"iso9660", "udf"};
    static const std::set<std::string, std::less<>> kMemory = {"tmpfs", "ramfs"};
    // The file system decides before the device does: an iso9660 mount of /dev/sr0 is a CD drive,
    // not a fixed one.
    if (kRemote.count(mount.kind)) return PROBE_DRIVE_REMOTE;
    if (kDisc.count(mount.kind)) return PROBE_DRIVE_CDROM;
    // Memory file systems of the system's own folders (/dev/shm, /run, ...)
    // are no drives; the temporary folders are RAM disks.
    if (kMemory.count(mount.kind))
        return mount.folder == "/tmp" || mount.folder == "/var/tmp" ? PROBE_DRIVE_RAMDISK : PROBE_DRIVE_NO_ROOT;
    if (mount.device.rfind("/dev/", 0) == 0) return removable ? PROBE_DRIVE_REMOVABLE : PROBE_DRIVE_FIXED;
    return PROBE_DRIVE_NO_ROOT;
}

}  // namespace systemprobe

namespace {

using namespace systemprobe;

// Keeps nothing but the root between calls, so each query reads its files afresh.
class CLinuxSystemProbe : public ISystemProbe {
public:
    explicit CLinuxSystemProbe(std::string root) : m_root(std::move(root))
    {
        while (m_root.size() > 1 && m_root.back() == '/') m_root.pop_back();
        // Paths are appended with their own leading slash, so the root must not end in one:
        // "/srv/tree/" becomes "/srv/tree", and "/" becomes empty.
        if (m_root == "/") m_root.clear();
    }

    void GetOperatingSystem(std::string& name, std::string& version) override
    {
        name = ParseOsRelease(Read("/etc/os-release", kListingLimit));
        // Tried when the first file is missing or yields no name.
        if (name.empty()) name = ParseOsRelease(Read("/usr/lib/os-release", kListingLimit));
        version = FirstLine(Read("/proc/sys/kernel/osrelease", kStringLimit), kStringLimit);
    }

    BOOL HasCpuid() override
    {
#ifdef RYO_PROBE_X86
        // The call answers the highest basic leaf, or 0 when the processor has no cpuid
        // instruction.
        return __get_cpuid_max(0, nullptr) != 0;
#else
        return FALSE;
#endif
    }

    SProbeCpuid Cpuid(DWORD leaf) override
    {
        SProbeCpuid regs;
#ifdef RYO_PROBE_X86
        unsigned a = 0, b = 0, c = 0, d = 0;
        // Some leaves also select by ecx, so the subleaf is fixed at 0 instead of being left to
        // whatever the register holds.
        __cpuid_count(leaf, 0, a, b, c, d);
        regs = {a, b, c, d};
#else
        (void)leaf;
#endif
        return regs;
    }

    ULONGLONG ReadTimeStamp() override
    {
#ifdef RYO_PROBE_X86
        return __rdtsc();
#else
        return 0;
#endif
    }

    BOOL QueryCounter(ULONGLONG& count, ULONGLONG& frequency) override
    {
        count = ULONGLONG(
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count());
        // Must match the nanoseconds counted above: a difference of 1500000 counts is 1.5 ms.
        frequency = 1000000000ULL;
        return TRUE;
    }

    DWORD GetTickCount() override
    {
        // Reads steady_clock directly, not the installed platform clock source, so a ManualClock
        // does not move it. The cast wraps after 2^32 ms, about 49.7 days; unsigned differences
        // stay right across one wrap.
        return DWORD(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count());
    }

    void Sleep(DWORD ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

    BOOL GetMemory(ULONGLONG& total, ULONGLONG& available) override
    {
        return ParseMemInfo(Read("/proc/meminfo", kListingLimit), total, available);
    }

    // This program carries its own Direct3D 9.
    DWORD GetDirectXVersion() override { return 0x900; }

    std::vector<SProbeDrive> GetDrives() override
    {
        // The drive strings' buffer holds 128 characters: each root and its
        // terminator.
        constexpr std::size_t kDriveStrings = 128;
        std::vector<SProbeDrive> out;
        std::set<std::string> seen;
        std::size_t used = 0;
        for (const SMount& mount : ParseMounts(Read("/proc/mounts", kListingLimit))) {
            const UINT type = DriveTypeOf(mount, IsRemovable(mount.device));
            // The type is tested first, so a skipped mount does not claim its folder and a later
            // drive there still counts. Of several drives on one folder, the first listed stays.
            if (type == PROBE_DRIVE_NO_ROOT || !seen.insert(mount.folder).second) continue;
            // The first root that does not fit ends the list, even if a shorter one follows. "/"
            // and "/home" use 2 + 6 = 8 of the 128.
            if (used + mount.folder.size() + 1 > kDriveStrings) break;
            used += mount.folder.size() + 1;
            SProbeDrive drive;
            drive.root = mount.folder;
            drive.type = type;
            struct statvfs sizes {};
            if (type == PROBE_DRIVE_FIXED && statvfs((m_root + mount.folder).c_str(), &sizes) == 0) {
                // Both counts are in units of f_frsize and are widened before multiplying: 1000
                // blocks of 4096 give 4096000 bytes. If statvfs fails, both sizes stay 0.
                drive.freeBytes = ULONGLONG(sizes.f_bavail) * sizes.f_frsize;
                drive.totalBytes = ULONGLONG(sizes.f_blocks) * sizes.f_frsize;
            }
            out.push_back(drive);
        }
        return out;
    }

    std::vector<SProbeNetworkCard> GetNetworkCards() override
    {
        std::vector<SProbeNetworkCard> out;
        for (const std::string& name : List("/sys/class/net")) {
            const std::string base = "/sys/class/net/" + name;
            // Only devices with hardware behind them: no loopback, bridges
            // or tunnels.
            if (!IsDirectory(base + "/device")) continue;
            SProbeNetworkCard card;
            card.description = name.substr(0, kDeviceLimit);
            const std::string uevent = Read(base + "/device/uevent", 4096);
            ForEachLine(uevent, [&](std::string_view line) {
                // The prefix is seven characters long, so "DRIVER=e1000e" leaves "e1000e".
                if (line.rfind("DRIVER=", 0) == 0) card.service = Trim(line.substr(7)).substr(0, kDeviceLimit);
            });
            // The driver's name is part of the path, so without one there is no version to look
            // up.
            if (!card.service.empty())
                card.version = FirstLine(Read("/sys/module/" + card.service + "/version", kDeviceLimit), kDeviceLimit);
            const BOOL wireless = IsDirectory(base + "/wireless") || IsDirectory(base + "/phy80211");
            const std::string type = FirstLine(Read(base + "/type", 16), 16);
            // Wireless cards can report type 1 as well, so the type alone does not make a card
            // "ethernet".
            card.lowerRange = type == "1" && !wireless ? "ethernet" : wireless ? "wlan" : "other";
            out.push_back(card);
        }
        return out;
    }

    std::vector<std::string> GetCdDrives() override
    {
        std::vector<std::string> out;
        for (const std::string& name : List("/sys/block")) {
            if (name.rfind("sr", 0) != 0) continue;
            const std::string vendor =
                FirstLine(Read("/sys/block/" + name + "/device/vendor", kDeviceLimit), kDeviceLimit);
            const std::string model =
                FirstLine(Read("/sys/block/" + name + "/device/model", kDeviceLimit), kDeviceLimit);
            std::string text = vendor.empty() ? model : model.empty() ? vendor : vendor + " " + model;
            // Vendor and model may each fill the limit, so the joined text can reach 260 + 1 + 260
            // = 521 bytes.
            if (text.size() > kDeviceLimit) text.resize(kDeviceLimit);
            if (!text.empty()) out.push_back(text);
        }
        return out;
    }

    BOOL GetSystemModel(std::string& product, std::string& maker) override
    {
        product = FirstLine(Read("/sys/class/dmi/id/product_name", kStringLimit), kStringLimit);
        maker = FirstLine(Read("/sys/class/dmi/id/sys_vendor", kStringLimit), kStringLimit);
        return !product.empty() || !maker.empty();
    }

private:
    // The file's first limit bytes (fewer when it is shorter), read in
    // pieces: the probed files are a few lines, and room for the whole limit
    // (64 KiB for a listing) made and cleared on every read cost more than
    // the reading.
    std::string Read(const std::string& path, std::size_t limit) const
    {
        std::string text;
        const int fd = ::open((m_root + path).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return text;
        char buffer[4096];
        while (text.size() < limit) {
            // Asks for no more than is still missing, so text never grows past limit. A short read
            // is no end; only 0 bytes or an error is.
            const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, limit - text.size()));
            if (n > 0) {
                // errno is looked at only when n is negative. An interrupted read is tried again;
                // another error keeps what was read so far.
                text.append(buffer, std::size_t(n));
            } else if (n == 0 || errno != EINTR) {
                break;
            }
        }
        ::close(fd);
        return text;
    }

    BOOL IsDirectory(const std::string& path) const
    {
        // With an error code a missing path answers false instead of throwing. Symbolic links are
        // followed, which the device links under /sys/class/net need.
        std::error_code error;
        return fs::is_directory(m_root + path, error);
    }

    std::vector<std::string> List(const std::string& folder) const
    {
        std::vector<std::string> names;
        std::error_code error;
        // A folder that cannot be opened gives an empty list, and an error on the way ends the
        // walk with the names found so far.
        for (fs::directory_iterator it(m_root + folder, error), end; !error && it != end; it.increment(error))
            names.push_back(it->path().filename().string());
        // Directory order is unspecified; sorting makes reports repeatable. Names compare as text,
        // so "eth10" comes before "eth2".
        std::sort(names.begin(), names.end());
        return names;
    }

    // A partition's disk: the device name without its partition number
    // ("sdb1" -> "sdb", "nvme0n1p2" -> "nvme0n1").
    BOOL IsRemovable(const std::string& device) const
    {
        if (device.rfind("/dev/", 0) != 0) return FALSE;
        std::string disk = device.substr(5);
        // Names in a subfolder, such as /dev/mapper/root, have no entry of that form in
        // /sys/block.
        if (disk.find('/') != std::string::npos) return FALSE;
        // The first pass tries the name as given, the second without its partition number: "sdb1"
        // is not in /sys/block, "sdb" is.
        for (int pass = 0; pass < 2; ++pass) {
            if (FirstLine(Read("/sys/block/" + disk + "/removable", 8), 8) == "1") return TRUE;
            // A whole disk must stop here, or the stripping below would turn "nvme0n1" into
            // "nvme0n".
            if (IsDirectory("/sys/block/" + disk)) return FALSE;
            while (!disk.empty() && disk.back() >= '0' && disk.back() <= '9') disk.pop_back();
            // The p goes only after a digit: "nvme0n1p" becomes "nvme0n1", while "sdp", left from
            // "sdp1", keeps its letter.
            if (disk.size() > 1 && disk.back() == 'p' && disk[disk.size() - 2] >= '0' && disk[disk.size() - 2] <= '9')
                disk.pop_back();
        }
        return FALSE;
    }

    // Empty for the real root, otherwise without a trailing slash.
    std::string m_root;
};

}  // namespace

std::unique_ptr<ISystemProbe> MakeLinuxSystemProbe(std::string root)
{
    return std::make_unique<CLinuxSystemProbe>(std::move(root));
}

void CFixedSystemProbe::GetOperatingSystem(std::string& name, std::string& version)
{
    name = osName;
    version = osVersion;
}

SProbeCpuid CFixedSystemProbe::Cpuid(DWORD leaf)
{
    // The first entry for a leaf wins; a leaf that was not set answers zeros in all registers.
    for (const SLeaf& entry : leaves)
        if (entry.leaf == leaf) return entry.regs;
    return {};
}

BOOL CFixedSystemProbe::QueryCounter(ULONGLONG& count, ULONGLONG& frequency)
{
    if (!hasCounter) return FALSE;
    // Steps before answering: from 0 with a step of 10 the first call gives 10, the next 20.
    // Without a counter, the arguments stay untouched.
    count = counter += counterStep;
    frequency = counterFrequency;
    return TRUE;
}

BOOL CFixedSystemProbe::GetMemory(ULONGLONG& total, ULONGLONG& available)
{
    // Filled in even when the answer is FALSE.
    total = memoryTotal;
    available = memoryAvailable;
    return hasMemory;
}

BOOL CFixedSystemProbe::GetSystemModel(std::string& productName, std::string& makerName)
{
    productName = product;
    makerName = maker;
    return hasModel;
}
