// The machine as the system information report asks about it: the
// operating system, the processor's identification leaves and clocks, the
// memory, the installed DirectX version, the drives, the network cards, the
// CD drives and the computer's model. The Linux probe reads everything below
// a root folder ("/" in the program, a prepared tree in tests); the fixed
// probe answers what a test sets.
//
// Every value read from a file stops at the size the report's buffers give
// it: 256 bytes for the model strings, 260 for the names of devices.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "win32/windef.h"

struct SProbeCpuid {
    DWORD eax = 0, ebx = 0, ecx = 0, edx = 0;
};

// Drive types as the report names them.
enum EProbeDriveType : UINT {
    PROBE_DRIVE_UNKNOWN = 0,
    PROBE_DRIVE_NO_ROOT = 1,
    PROBE_DRIVE_REMOVABLE = 2,
    PROBE_DRIVE_FIXED = 3,
    PROBE_DRIVE_REMOTE = 4,
    PROBE_DRIVE_CDROM = 5,
    PROBE_DRIVE_RAMDISK = 6,
};

struct SProbeDrive {
    std::string root;
    UINT type = PROBE_DRIVE_UNKNOWN;
    // Bytes available to the user and in all; only fixed drives are sized.
    ULONGLONG freeBytes = 0;
    ULONGLONG totalBytes = 0;
};

// A network device: its description, the service (driver) name, the
// driver's version and date, and the lower range of its interface
// ("ethernet" for a wired card).
struct SProbeNetworkCard {
    std::string description;
    std::string service;
    std::string version;
    std::string date;
    std::string lowerRange;
};

class ISystemProbe {
public:
    virtual ~ISystemProbe() = default;

    // The system's name and version texts (empty when unknown).
    virtual void GetOperatingSystem(std::string& name, std::string& version) = 0;
    // Whether the processor identification instruction exists, and a leaf.
    virtual BOOL HasCpuid() = 0;
    virtual SProbeCpuid Cpuid(DWORD leaf) = 0;
    // The processor's time-stamp counter.
    virtual ULONGLONG ReadTimeStamp() = 0;
    // A high-resolution counter and its ticks per second; FALSE without one.
    virtual BOOL QueryCounter(ULONGLONG& count, ULONGLONG& frequency) = 0;
    // Milliseconds of a steady clock.
    virtual DWORD GetTickCount() = 0;
    virtual void Sleep(DWORD ms) = 0;
    // Physical memory in bytes; FALSE when unknown.
    virtual BOOL GetMemory(ULONGLONG& total, ULONGLONG& available) = 0;
    // Major x 256 + minor, 0 when none is installed.
    virtual DWORD GetDirectXVersion() = 0;
    virtual std::vector<SProbeDrive> GetDrives() = 0;
    virtual std::vector<SProbeNetworkCard> GetNetworkCards() = 0;
    // The names of the CD drives, in device order.
    virtual std::vector<std::string> GetCdDrives() = 0;
    // The model and its maker; FALSE when neither is known.
    virtual BOOL GetSystemModel(std::string& product, std::string& maker) = 0;
};

// The probe of this machine, reading below root ("/" for the real files).
std::unique_ptr<ISystemProbe> MakeLinuxSystemProbe(std::string root = "/");

// Answers whatever the test put in its members.
class CFixedSystemProbe : public ISystemProbe {
public:
    struct SLeaf {
        DWORD leaf;
        SProbeCpuid regs;
    };

    std::string osName, osVersion;
    BOOL hasCpuid = TRUE;
    std::vector<SLeaf> leaves;
    // Each read of the time stamp and the counter advances by these steps.
    ULONGLONG timeStamp = 0, timeStampStep = 0;
    BOOL hasCounter = TRUE;
    ULONGLONG counter = 0, counterStep = 0, counterFrequency = 1000000;
    DWORD ticks = 0, tickStep = 0;
    DWORD slept = 0;
    BOOL hasMemory = TRUE;
    ULONGLONG memoryTotal = 0, memoryAvailable = 0;
    DWORD directX = 0;
    std::vector<SProbeDrive> drives;
    std::vector<SProbeNetworkCard> networkCards;
    std::vector<std::string> cdDrives;
    BOOL hasModel = FALSE;
    std::string product, maker;

    void GetOperatingSystem(std::string& name, std::string& version) override;
    BOOL HasCpuid() override { return hasCpuid; }
    SProbeCpuid Cpuid(DWORD leaf) override;
    ULONGLONG ReadTimeStamp() override { return timeStamp += timeStampStep; }
    BOOL QueryCounter(ULONGLONG& count, ULONGLONG& frequency) override;
    DWORD GetTickCount() override { return ticks += tickStep; }
    void Sleep(DWORD ms) override { slept += ms; }
    BOOL GetMemory(ULONGLONG& total, ULONGLONG& available) override;
    DWORD GetDirectXVersion() override { return directX; }
    std::vector<SProbeDrive> GetDrives() override { return drives; }
    std::vector<SProbeNetworkCard> GetNetworkCards() override { return networkCards; }
    std::vector<std::string> GetCdDrives() override { return cdDrives; }
    BOOL GetSystemModel(std::string& productName, std::string& makerName) override;
};

// ---- The readers of the probed files ----------------------------------------------------------

namespace systemprobe {

// The size limits of the report's buffers.
inline constexpr std::size_t kStringLimit = 256;
inline constexpr std::size_t kDeviceLimit = 260;

// Spaces, tabs and line ends cut from both ends.
std::string Trim(std::string_view text);
// The first line of text, trimmed and cut to limit bytes.
std::string FirstLine(std::string_view text, std::size_t limit);
// PRETTY_NAME of an os-release file (NAME when it is missing), unquoted and
// cut to 256 bytes; empty when neither is there.
std::string ParseOsRelease(std::string_view text);
// MemTotal and MemAvailable (MemFree when that is missing) of
// /proc/meminfo in bytes; FALSE without MemTotal.
BOOL ParseMemInfo(std::string_view text, ULONGLONG& total, ULONGLONG& available);

struct SMount {
    std::string device, folder, kind;
};
// The entries of /proc/mounts (octal escapes of the folders decoded).
std::vector<SMount> ParseMounts(std::string_view text);
// The drive type of a mount by its file system and device; NO_ROOT for the
// kernel's own file systems, which the report leaves out.
UINT DriveTypeOf(const SMount& mount, BOOL removable);

}  // namespace systemprobe
