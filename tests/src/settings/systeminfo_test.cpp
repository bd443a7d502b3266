// The system information report: its naming rules on a fixed probe's
// answers, the Linux probe on the generated machine and on this machine,
// and the lines posted to a window as heap blocks, then the end or the
// failure.
#include "settings/systeminfo.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/utf8.h"
#include "probe_tree.h"
#include "test_support.h"
#include "user/winuser.h"
#include "win32/heapapi.h"

namespace {

// Checks the report as exact text, first from a probe whose answers the test fills in, then from
// the Linux probe over a folder tree and over the running system. The helpers collect the chosen
// sections and turn the wide lines into UTF-8, keeping their order, so the tests compare whole
// lists. The posting tests then send such lines to a window: a message with wParam 0 carries a
// heap block in lParam that the receiver must free, and a last message with POST_END or
// POST_FAILED closes the run.
constexpr UINT kReportMessage = 0x8401;

std::string Utf8(const CString& line)
{
    CStringA bytes;
    EncodeUtf8(line.GetString(), bytes);
    return bytes.GetString();
}

// The mask chooses the sections; the lines come back in the collector's order, which the expected
// lists therefore fix as well.
std::vector<std::string> Lines(ISystemProbe& probe, DWORD mask)
{
    std::vector<CString> lines;
    CUserSystemInfo::CollectSystemInfo(lines, mask, probe);
    std::vector<std::string> out;
    for (const CString& line : lines) out.push_back(Utf8(line));
    return out;
}

// "GenuineIntel" (EBX, EDX, ECX) and leaf 1 of the family, model and
// stepping with the brand index in EBX and the time-stamp bit in EDX.
CFixedSystemProbe Processor(const char* vendor, int family, int model, int stepping, int brand)
{
    CFixedSystemProbe probe;
    // The three words hold the vendor text in reading order. A leaf is stored as EAX, EBX, ECX,
    // EDX, so the second word goes last and the third goes before it.
    DWORD regs[3] = {};
    // At most 12 bytes are copied; a shorter name leaves zero bytes behind it, as the 11
    // characters of "UMC UMC UMC" do.
    std::memcpy(regs, vendor, std::min<std::size_t>(std::strlen(vendor), 12));
    probe.leaves.push_back({0, {1, regs[0], regs[2], regs[1]}});
    // Each number takes four bits and must stay below 16: family 6, model 8, stepping 4 gives
    // 0x684.
    probe.leaves.push_back({1, {DWORD(family << 8 | model << 4 | stepping), DWORD(brand), 0, 0x10}});
    // The highest extended leaf is given as 0x80000000 itself, so there is no brand text and the
    // name has to come from vendor, family and model.
    probe.leaves.push_back({0x80000000, {0x80000000, 0, 0, 0}});
    return probe;
}

TEST(SystemInfoNames, ProcessorsByVendorFamilyModelAndTheCeleronTests)
{
    struct Case {
        const char* vendor;
        int family, model, brand;
        DWORD cacheDescriptor;  // a descriptor byte of leaf 2 (0: none)
        const char* name;
    };
    // For some Intel models the brand index decides: 6/8 is a Celeron with index 3 and a Pentium 3
    // with index 2. For 6/5 the cache descriptor decides. A known vendor with an unlisted model
    // gets a general name such as "IntelCPU". The last row repeats the numbers of the first under
    // another vendor, which shows that the vendor is tested before them.
    const Case cases[] = {
        {"GenuineIntel", 6, 8, 3, 0, "Celeron"},         {"GenuineIntel", 6, 8, 2, 0, "Pentium 3"},
        {"GenuineIntel", 6, 11, 10, 0, "Celeron"},       {"GenuineIntel", 6, 5, 0, 0, "Celeron"},  // no full-size cache
        {"GenuineIntel", 6, 5, 0, 0x43, "Pentium 2"},                                              // a 512 KB cache
        {"GenuineIntel", 15, 1, 7, 0, "Celeron"},        {"GenuineIntel", 15, 2, 0, 0, "Pentium 4"},
        {"GenuineIntel", 7, 9, 0, 0, "Itanium (IA-64)"}, {"GenuineIntel", 6, 9, 0, 0, "IntelCPU"},
        {"AuthenticAMD", 6, 4, 0, 0, "Athlon(TB core)"}, {"AuthenticAMD", 5, 1, 0, 0, "K5 5k86(PR120, PR133)"},
        {"CyrixInstead", 6, 7, 0, 0, "VIA Cyrix 3"},     {"Geode by NSC", 5, 5, 0, 0, "NationalSemiconductorCPU"},
        {"UMC UMC UMC", 4, 9, 0, 0, "UMCCPU"},           {"Ryo Vendor!!", 6, 8, 3, 0, "Unknown"},
    };
    for (const Case& c : cases) {
        CFixedSystemProbe probe = Processor(c.vendor, c.family, c.model, 4, c.brand);
        // The descriptor goes into the second byte of EBX, 0x43 becoming 0x4300, while the 1 in
        // EAX is the count byte.
        probe.leaves.push_back({2, {0x01, c.cacheDescriptor << 8, 0, 0}});
        const std::string family =
            "Family " + std::to_string(c.family) + " Model " + std::to_string(c.model) + " Stepping 4";
        EXPECT_EQ(Lines(probe, CUserSystemInfo::SECTION_PROCESSOR), (std::vector<std::string>{c.name, family}))
            << c.vendor << " " << c.family << "/" << c.model;
    }
    // The low byte of leaf 2's EAX is its count, never a descriptor.
    EXPECT_TRUE(CUserSystemInfo::CacheTest({0x43, 0, 0, 0}));
    // TRUE means that no full-size cache was found, which makes a 6/5 a Celeron. Here 0x43 is in
    // the second byte of EAX, which does count as a descriptor, so the answer turns to FALSE.
    EXPECT_FALSE(CUserSystemInfo::CacheTest({0x4300, 0, 0, 0}));

    // With the extended leaves the brand text names it, trimmed.
    CFixedSystemProbe branded = Processor("GenuineIntel", 6, 8, 1, 3);
    // The array is longer than the text, so the rest is zero. The 48 bytes copied from it fill
    // twelve registers, which is three leaves of 16 bytes.
    const char brand[49] = "   Ryo Processor 9000 @ 2.40GHz";
    DWORD regs[12] = {};
    std::memcpy(regs, brand, 48);
    branded.leaves.push_back({0x80000000, {0x80000004, 0, 0, 0}});
    // Processor has already added a leaf 0x80000000 that announces no brand text. The new one is
    // moved to the front, ahead of it, because the expected name depends on this one being found.
    std::rotate(branded.leaves.begin(), branded.leaves.end() - 1, branded.leaves.end());
    for (std::size_t i = 0; i < 3; ++i)
        branded.leaves.push_back(
            {DWORD(0x80000002 + i), {regs[4 * i], regs[4 * i + 1], regs[4 * i + 2], regs[4 * i + 3]}});
    // Family 6, model 8 with brand index 3 is a Celeron by the table, so this also shows that the
    // brand text comes before the table.
    EXPECT_EQ(Lines(branded, CUserSystemInfo::SECTION_PROCESSOR),
              (std::vector<std::string>{"Ryo Processor 9000 @ 2.40GHz", "Family 6 Model 8 Stepping 1"}));
    // Without the identification instruction there is no processor line.
    branded.hasCpuid = FALSE;
    EXPECT_TRUE(Lines(branded, CUserSystemInfo::SECTION_PROCESSOR | CUserSystemInfo::SECTION_FREQUENCY).empty());
}

TEST(SystemInfoNames, DriveSizesTypesAndTheDirectXLine)
{
    constexpr ULONGLONG kMB = 1ULL << 20;
    CFixedSystemProbe probe;
    // Each entry gives the root, the type, the free bytes and the total bytes. 1038091 is the
    // smallest number of bytes that makes up 0.99 of a megabyte.
    probe.drives = {
        {"C:\\", PROBE_DRIVE_FIXED, 999 * kMB + 1038091, 1000 * kMB},
        {"/", PROBE_DRIVE_FIXED, 123456 * kMB, 123456 * kMB + kMB - 1},
        {"/media/stick", PROBE_DRIVE_REMOVABLE, 5 * kMB, 9 * kMB},
        {"/net", PROBE_DRIVE_REMOTE, 0, 0},
        {"/media/cd", PROBE_DRIVE_CDROM, 0, 0},
        {"/tmp", PROBE_DRIVE_RAMDISK, 0, 0},
        {"?", 9, 0, 0},
    };
    EXPECT_EQ(Lines(probe, CUserSystemInfo::SECTION_DRIVES),
              (std::vector<std::string>{"C:\\[Fixed][Free:999.99MB][Total:1.00GB]",
                                        "/[Fixed][Free:123.45GB][Total:123.45GB]", "/media/stick[Removable]",
                                        "/net[Remote]", "/media/cd[CD-ROM]", "/tmp[RAM-Disk]", "?[???]"}));
    EXPECT_EQ(CUserSystemInfo::SizeText("Free", 0), "[Free:0.00MB]");

    // The high byte is the main number and the low byte the one after the point, which is left out
    // when 0. A null name means no line at all: 0x400 and 0x902 are well formed but still give
    // none.
    const std::pair<DWORD, const char*> versions[] = {{0x900, "DirectX 9"}, {0x601, "DirectX 6.1"},
                                                      {0x100, "DirectX 1"}, {0x400, nullptr},
                                                      {0, nullptr},         {0x902, nullptr}};
    for (const auto& [version, line] : versions) {
        probe.directX = version;
        const auto lines = Lines(probe, CUserSystemInfo::SECTION_DIRECTX);
        EXPECT_EQ(lines, line ? std::vector<std::string>{line} : std::vector<std::string>{}) << version;
    }
}

TEST(SystemInfoNames, NetworkCdDrivesMemoryFrequencyModelAndSystem)
{
    CFixedSystemProbe probe;
    probe.networkCards = {{"Ryo Gigabit", "e1000e", "3.2.6-k", "2024-01-02", "ethernet"},
                          {"Ryo Wireless", "iwlwifi", "1", "", "ethernet,wifi"},
                          {"Ryo Fast", "r8169", "", "", " ethernet "}};
    // The card whose type list also names wifi is left out, while blanks around a lone "ethernet"
    // do no harm. A listed card gives four lines even if its version or date is empty.
    EXPECT_EQ(Lines(probe, CUserSystemInfo::SECTION_NETWORK),
              (std::vector<std::string>{"Networkcard : Ryo Gigabit", "driver : e1000e", "version : 3.2.6-k",
                                        "date : 2024-01-02", "Networkcard : Ryo Fast", "driver : r8169",
                                        "version : ", "date : "}));
    // A name already standing in an earlier line of the section is left out.
    probe.cdDrives = {"RYO DVD-RW DRIVE", "RYO DVD-RW DRIVE", "DVD-RW", "RYO BD DRIVE"};
    // Standing in an earlier line means as part of it: "DVD-RW" is dropped because "RYO DVD-RW
    // DRIVE" contains it, just as the exact repeat is.
    EXPECT_EQ(Lines(probe, CUserSystemInfo::SECTION_CDROM),
              (std::vector<std::string>{"RYO DVD-RW DRIVE", "RYO BD DRIVE"}));

    probe.memoryTotal = 8ULL << 30;
    // The 123 bytes beyond 3 GB are less than a megabyte and vanish in the division: 3072MB.
    probe.memoryAvailable = (3ULL << 30) + 123;
    EXPECT_EQ(Lines(probe, CUserSystemInfo::SECTION_MEMORY),
              (std::vector<std::string>{"Memory Total 8192MB : Free 3072MB"}));

    // 1.2e9 time-stamp ticks over half a second of a 1 MHz counter.
    CFixedSystemProbe clock = Processor("GenuineIntel", 6, 8, 1, 0);
    clock.timeStampStep = 1200000000;
    clock.counterStep = 500000;
    EXPECT_EQ(Lines(clock, CUserSystemInfo::SECTION_FREQUENCY), (std::vector<std::string>{"Frequency 2400MHz"}));
    EXPECT_EQ(clock.slept, 500u);
    // Without the counter: the tick count over two seconds.
    clock.hasCounter = FALSE;
    // 4800000000 ticks in 2000 ms are 2400000 a millisecond, so 2400 MHz. The number does not fit
    // in 32 bits, so the difference of two time stamps must be kept in 64.
    clock.timeStampStep = 4800000000;
    clock.tickStep = 2000;
    clock.slept = 0;
    EXPECT_EQ(Lines(clock, CUserSystemInfo::SECTION_FREQUENCY), (std::vector<std::string>{"Frequency 2400MHz"}));
    EXPECT_EQ(clock.slept, 2000u);
    // Without a time-stamp counter there is no line and no wait.
    clock.leaves[1].regs.edx = 0;
    clock.slept = 0;
    EXPECT_TRUE(Lines(clock, CUserSystemInfo::SECTION_FREQUENCY).empty());
    EXPECT_EQ(clock.slept, 0u);

    probe.hasModel = TRUE;
    probe.product = "Ryo Test Machine";
    probe.maker = "Ryo Makers";
    EXPECT_EQ(Lines(probe, CUserSystemInfo::SECTION_MODEL),
              (std::vector<std::string>{"SystemModel : Ryo Test Machine", "Product : Ryo Makers"}));
    // The two system lines are always there, empty or not.
    EXPECT_EQ(Lines(probe, CUserSystemInfo::SECTION_OS), (std::vector<std::string>{"", ""}));
    probe.osName = "Ryo Linux 1 (test)";
    probe.osVersion = "6.1.0-ryo-test";
    // The system lines come before the model lines, and each section adds its own lines to the
    // same list.
    EXPECT_EQ(Lines(probe, CUserSystemInfo::SECTION_OS | CUserSystemInfo::SECTION_MODEL),
              (std::vector<std::string>{"Ryo Linux 1 (test)", "6.1.0-ryo-test", "SystemModel : Ryo Test Machine",
                                        "Product : Ryo Makers"}));
}

TEST(SystemInfoProbe, TheGeneratedMachineThroughTheLinuxProbe)
{
    testsupport::TempDir dir;
    std::string error;
    ASSERT_TRUE(datagen::WriteProbeFixtureTree(dir.path(), error)) << error;
    // Values longer than the buffers stop at their sizes.
    dir.Write("sys/class/dmi/id/sys_vendor", std::string(1000, 'V'));
    dir.Write("sys/block/sr1/device/model", std::string(400, 'M'));
    // The root ends in a slash here and has none in the other tests; both forms must lead to the
    // same files.
    const auto probe = MakeLinuxSystemProbe(dir.path().string() + "/");
    const auto lines =
        Lines(*probe, CUserSystemInfo::SECTION_OS | CUserSystemInfo::SECTION_MEMORY | CUserSystemInfo::SECTION_NETWORK |
                          CUserSystemInfo::SECTION_CDROM | CUserSystemInfo::SECTION_MODEL);
    // The limit of 256 applies to a value, not to a line: 400 letters of the model are cut to 256
    // and then follow "RYO ", which makes 260 characters.
    const std::vector<std::string> expected = {"Ryo Linux 1 (test)",
                                               "6.1.0-ryo-test",
                                               "Memory Total 8192MB : Free 3072MB",
                                               "Networkcard : eth0",
                                               "driver : e1000e",
                                               "version : 3.2.6-k",
                                               "date : ",
                                               "Networkcard : eth1",
                                               "driver : r8169",
                                               "version : ",
                                               "date : ",
                                               "RYO DVD-RW DRIVE",
                                               "RYO " + std::string(256, 'M'),
                                               "SystemModel : Ryo Test Machine",
                                               "Product : " + std::string(256, 'V')};
    EXPECT_EQ(lines, expected);

    // The kernel's own mounts are no drives; a folder mounted twice is one.
    const auto drives = probe->GetDrives();
    // Only root and type are compared exactly, in the order of the listing; the sizes are checked
    // by their bounds below.
    std::vector<std::pair<std::string, UINT>> kinds;
    for (const SProbeDrive& drive : drives) kinds.emplace_back(drive.root, drive.type);
    EXPECT_EQ(kinds, (std::vector<std::pair<std::string, UINT>>{{"/", PROBE_DRIVE_FIXED},
                                                                {"/media/stick", PROBE_DRIVE_REMOVABLE},
                                                                {"/net", PROBE_DRIVE_REMOTE},
                                                                {"/media/cd", PROBE_DRIVE_CDROM},
                                                                {"/tmp", PROBE_DRIVE_RAMDISK}}));
    // Stops the test before drives[0] is read from an empty list.
    ASSERT_FALSE(drives.empty());
    EXPECT_GT(drives[0].totalBytes, 0u);
    EXPECT_LE(drives[0].freeBytes, drives[0].totalBytes);

    // A machine without the files answers nothing.
    const auto empty = MakeLinuxSystemProbe((dir / "nothing").string());
    // The two system lines stay, both empty, while the other four sections add nothing when their
    // files are missing.
    EXPECT_EQ(
        Lines(*empty, CUserSystemInfo::SECTION_OS | CUserSystemInfo::SECTION_MEMORY | CUserSystemInfo::SECTION_NETWORK |
                          CUserSystemInfo::SECTION_CDROM | CUserSystemInfo::SECTION_MODEL),
        (std::vector<std::string>{"", ""}));
}

TEST(SystemInfoProbe, AListingIsReadUpTo64KiB)
{
    testsupport::TempDir dir;
    // One long line, then the total whose digits the 65536th byte cuts
    // after "MemTotal: 20".
    const std::string filler = std::string(65536 - 13, 'x') + "\n";
    // In the first case 65523 letters and the line end leave 12 bytes, exactly "MemTotal: 20", so
    // the total is 20 bytes: the digits are cut and the unit is gone. With the total in front the
    // full 2048 kB are read. The last case shows that a number without a unit counts as bytes and
    // needs no line end.
    const struct {
        std::string text;
        ULONGLONG total;
    } cases[] = {
        {filler + "MemTotal: 2048 kB\n", 20},
        {"MemTotal: 2048 kB\n" + filler, 2048u << 10},
        {"MemTotal: 7", 7},
    };
    // The same file is written anew for each case and read by a new probe.
    for (const auto& c : cases) {
        dir.Write("proc/meminfo", c.text);
        ULONGLONG total = 0, available = 0;
        EXPECT_TRUE(MakeLinuxSystemProbe(dir.path().string())->GetMemory(total, available));
        EXPECT_EQ(total, c.total) << c.text.size();
    }
}

TEST(SystemInfoProbe, ListingsAndTheirDamagedForms)
{
    ULONGLONG total = 0, available = 0;
    EXPECT_TRUE(systemprobe::ParseMemInfo("MemTotal: 2048 kB\nMemFree: 1024 kB\n", total, available));
    EXPECT_EQ(total, 2048u << 10);
    EXPECT_EQ(available, 1024u << 10);  // MemFree without MemAvailable
    // The total has too many digits for 64 bits. The whole listing is then refused, although
    // MemFree alone could be read.
    EXPECT_FALSE(systemprobe::ParseMemInfo("MemFree: 1 kB\nMemTotal: 99999999999999999999999 kB\n", total, available));
    // "\040" is the octal form of a space in a mount listing and is decoded. A line without a
    // folder is skipped. "\04" has too few digits for an escape and stays as written, and its line
    // counts although it ends after the file system.
    const auto mounts =
        systemprobe::ParseMounts("/dev/sda1 /mnt/My\\040Disk ext4 rw 0 0\nbroken-line\n/dev/x\\0 /\\04 vfat\n");
    ASSERT_EQ(mounts.size(), 2u);
    EXPECT_EQ(mounts[0].folder, "/mnt/My Disk");
    EXPECT_EQ(mounts[1].folder, "/\\04");
    EXPECT_EQ(systemprobe::ParseOsRelease("NAME=Plain\n"), "Plain");
    // A lone quote has no partner, so it is kept as the value instead of being taken off.
    EXPECT_EQ(systemprobe::ParseOsRelease("PRETTY_NAME=\"\n"), "\"");
    // Long names stop at 256 bytes here too.
    EXPECT_EQ(systemprobe::ParseOsRelease("PRETTY_NAME='" + std::string(300, 'x') + "'").size(), 256u);
}

TEST(SystemInfoProbe, ThisMachineIsDescribed)
{
    // Without an argument the probe reads the running system, so the checks below ask for line
    // starts and not for fixed values.
    const auto probe = MakeLinuxSystemProbe();
    std::vector<CString> lines;
    CUserSystemInfo::CollectSystemInfo(lines, CUserSystemInfo::SECTION_ALL, *probe);
    std::vector<std::string> text;
    for (const CString& line : lines) text.push_back(Utf8(line));
    // rfind with position 0 can match only at the start of the line, so a prefix found further in
    // does not count.
    const auto has = [&](const std::string& prefix) {
        return std::any_of(text.begin(), text.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    };
    // Both system lines are read by index below, so the test must stop here if they are missing.
    ASSERT_GE(text.size(), 2u);
    std::string expectedName;
    std::string version;
    probe->GetOperatingSystem(expectedName, version);
    EXPECT_FALSE(text[0].empty());
    EXPECT_EQ(text[0], expectedName);
    EXPECT_FALSE(text[1].empty());
#if defined(__x86_64__) || defined(__i386__)
    // The processor and frequency lines need the identification instruction, which exists on x86
    // only, hence the condition around these two checks.
    EXPECT_TRUE(has("Family ")) << ::testing::PrintToString(text);
    EXPECT_TRUE(has("Frequency ")) << ::testing::PrintToString(text);
#endif
    EXPECT_TRUE(has("Memory Total ")) << ::testing::PrintToString(text);
    EXPECT_TRUE(has("DirectX 9")) << ::testing::PrintToString(text);
    EXPECT_TRUE(has("/[Fixed][Free:")) << ::testing::PrintToString(text);
}

// ---- Posting ----------------------------------------------------------------------------------

class SystemInfoPosting : public ::testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASSEXA wc;
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "Ryo Report Sink";
        // SetUp runs before each test and so registers the same class name again. The result is
        // not looked at; the check on the window decides whether the test can go on.
        RegisterClassExA(&wc);
        window =
            CreateWindowExA(0, "Ryo Report Sink", "sink", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        // Processor and memory are switched off to keep the report short: two system lines and the
        // CD drive are set, which already makes the three lines the tests count on.
        probe.osName = "Ryo Linux 1 (test)";
        probe.osVersion = "6.1.0-ryo-test";
        probe.hasCpuid = FALSE;
        probe.hasMemory = FALSE;
        probe.cdDrives = {"RYO DVD-RW DRIVE"};
    }
    // A failed ASSERT leaves the test body early, with blocks still in the queue. They are freed
    // here, before the window goes, because Taken fetches them by its handle. Messages with
    // another wParam carry no block.
    void TearDown() override
    {
        for (const MSG& message : Taken())
            if (message.wParam == 0) HeapFree(GetProcessHeap(), 0, reinterpret_cast<LPVOID>(message.lParam));
        DestroyWindow(window);
    }
    // Empties the queue of this window's report messages, in the order they were posted, and
    // leaves others alone. Whoever calls it takes over the heap blocks and must free them.
    std::vector<MSG> Taken()
    {
        std::vector<MSG> out;
        MSG message;
        while (PeekMessageA(&message, window, kReportMessage, kReportMessage, PM_REMOVE)) out.push_back(message);
        return out;
    }
    HWND window = nullptr;
    CFixedSystemProbe probe;
};

TEST_F(SystemInfoPosting, EveryLineIsAHeapBlockThenTheEnd)
{
    std::vector<CString> expected;
    // The same probe is asked directly first; posting must then give the same lines in the same
    // order.
    CUserSystemInfo::CollectSystemInfo(expected, CUserSystemInfo::SECTION_ALL, probe);
    ASSERT_GE(expected.size(), 3u);
    EXPECT_EQ(CUserSystemInfo::PostSystemInfoLines({window, kReportMessage}, probe), 1);
    const std::vector<MSG> messages = Taken();
    // One message more than there are lines: the closing one.
    ASSERT_EQ(messages.size(), expected.size() + 1);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(messages[i].wParam, 0u);
        auto* line = reinterpret_cast<LPWSTR>(messages[i].lParam);
        ASSERT_NE(line, nullptr);
        // The block holds the line and its terminator and nothing else: the 18 characters of "Ryo
        // Linux 1 (test)" need 19 WCHARs.
        EXPECT_EQ(HeapSize(GetProcessHeap(), 0, line), SIZE_T(expected[i].GetLength() + 1) * sizeof(WCHAR));
        EXPECT_TRUE(CString(line) == expected[i]) << i;
        // Freed as soon as it is compared; Taken has removed the message, so TearDown will not see
        // this block again.
        EXPECT_TRUE(HeapFree(GetProcessHeap(), 0, line));
    }
    EXPECT_EQ(messages.back().wParam, CUserSystemInfo::POST_END);
    EXPECT_EQ(messages.back().lParam, 0);

    // Without a window nothing is posted.
    EXPECT_EQ(CUserSystemInfo::PostSystemInfoLines({nullptr, kReportMessage}, probe), 1);
    // The call above still returns 1: a missing window is not a failure.
    EXPECT_TRUE(Taken().empty());
}

TEST_F(SystemInfoPosting, ALineThatCannotBeAllocatedEndsWithTheFailure)
{
    int allocations = 0;
    // Stands in for the allocation of the line blocks and fails on the third call. The counter is
    // captured by reference, so it goes on from line to line.
    const auto third = [&](SIZE_T bytes) -> LPVOID {
        return ++allocations == 3 ? nullptr : HeapAlloc(GetProcessHeap(), 0, bytes);
    };
    EXPECT_EQ(CUserSystemInfo::PostSystemInfoLines({window, kReportMessage}, probe, third), 0);
    std::vector<MSG> messages = Taken();
    // Two lines went out before the failure, and POST_FAILED takes the place of the third. No end
    // message follows it.
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].wParam, 0u);
    EXPECT_EQ(messages[1].wParam, 0u);
    EXPECT_EQ(messages[2].wParam, CUserSystemInfo::POST_FAILED);
    // Lines posted before the failure still belong to the receiver, which has to free them.
    for (int i = 0; i < 2; ++i) HeapFree(GetProcessHeap(), 0, reinterpret_cast<LPVOID>(messages[i].lParam));
}

TEST_F(SystemInfoPosting, TheWorkerPostsWhileTheCallerGoesOnAndAFailedStartPostsNothing)
{
    // The worker gets a shared pointer to a copy, so its probe does not depend on the fixture's
    // member while the thread runs.
    auto slow = std::make_shared<CFixedSystemProbe>(probe);
    EXPECT_EQ(CUserSystemInfo::StartSystemInfoThread({window, kReportMessage}, slow), 1);
    std::vector<MSG> messages;
    // Lines can arrive over several rounds, so they are gathered until the last one has a wParam
    // other than 0. After 5000 rounds of 1 ms, about five seconds, the loop gives up and the
    // checks below fail.
    for (int i = 0; i < 5000 && (messages.empty() || messages.back().wParam == 0); ++i) {
        for (const MSG& m : Taken()) messages.push_back(m);
        usleep(1000);
    }
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().wParam, CUserSystemInfo::POST_END);
    for (const MSG& m : messages)
        if (m.wParam == 0) HeapFree(GetProcessHeap(), 0, reinterpret_cast<LPVOID>(m.lParam));

    // Takes the place of the thread start and reports failure without calling the function it is
    // given.
    const auto refuse = [](UINT (*)(LPVOID), LPVOID) -> BOOL { return FALSE; };
    EXPECT_EQ(CUserSystemInfo::StartSystemInfoThread({window, kReportMessage}, slow, refuse), 0);
    // Without a probe the start is refused in the same way, with 0.
    EXPECT_EQ(CUserSystemInfo::StartSystemInfoThread({window, kReportMessage}, nullptr), 0);
    // A worker started by mistake would post a little later, so the queue is looked at after 20 ms
    // and not at once.
    usleep(20000);
    EXPECT_TRUE(Taken().empty());
}

}  // namespace
