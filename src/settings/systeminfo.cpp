/*
 * Builds a text report about the machine and posts it to a window line by line. CollectSystemInfo
 * runs the sections its mask selects, and each turns what it learns into formatted lines. Most ask
 * the ISystemProbe they are given, while Display and Sound call Direct3D, DirectDraw and
 * DirectSound themselves. PostSystemInfoLines gathers the complete report before it posts the
 * first line, then sends each line as a heap block and closes with an end message.
 * StartSystemInfoThread runs this on a worker thread, since measuring the processor frequency
 * sleeps for half a second or more.
 */
#include "settings/systeminfo.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "common/utf8.h"
#include "d3d9/d3d9.h"
#include "d3d9/ddraw.h"
#include "dsound/dsound.h"
#include "mfc/winthread.h"
#include "user/winuser.h"
#include "win32/heapapi.h"
#include "gdi/wingdi.h"

namespace {

// A line formatted as 8-bit text and turned into UTF-16; text that does not
// convert gives an empty line.
CString MakeLine(const char* format, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    CString line;
    if (length < 0) return line;
    // vsnprintf returns the length the full text would have had, which can exceed the buffer. A
    // text of 2000 bytes is cut to the 1023 that were stored.
    const int count = std::min<int>(length, int(sizeof buffer) - 1);
    CString decoded;
    if (DecodeUtf8(buffer, decoded, count)) line = decoded;
    return line;
}

// ---- Processor names ----------------------------------------------------------------------------

struct SModelName {
    int family;
    int model;  // -1: every model of the family
    const char* name;
};

// Searched from the top, the first fitting row winning. Family 6 models 5, 8, 10 and 11 and family
// 15 models 0 to 2 have no row because ProcessorModelName settles them before it comes here.
constexpr SModelName kIntel[] = {
    {4, 0, "486DX-25/33"},
    {4, 1, "486DX-50"},
    {4, 2, "486SX"},
    {4, 3, "486DX2"},
    {4, 4, "486SL"},
    {4, 5, "486SX2"},
    {4, 7, "486DX2WB"},
    {4, 8, "486DX4"},
    {4, 9, "486DX4WB"},
    {4, 15, "refer to extended model"},
    {5, 0, "Pentium"},
    {5, 1, "Pentium"},
    {5, 2, "Pentium"},
    {5, 3, "Pentium"},
    {5, 7, "Pentium"},
    {5, 4, "MMX Pentium"},
    {5, 8, "MMX Pentium"},
    {6, 0, "Pentium Pro A-step"},
    {6, 1, "Pentium Pro"},
    {6, 3, "Pentium 2"},
    {6, 6, "Celeron"},
    {6, 7, "Pentium 3"},
    {7, -1, "Itanium (IA-64)"},
    {15, 3, "Pentium 4"},
};
constexpr SModelName kUmc[] = {{4, 1, "GreenCPU U5D"}, {4, 2, "GreenCPU U5S"}};
constexpr SModelName kAmd[] = {
    {4, 3, "AMD 486DX2"},
    {4, 7, "AMD 486DX2WB"},
    {4, 8, "AMD 486DX4"},
    {4, 9, "AMD 486DX4WB"},
    {4, 14, "AMD 5x86"},
    {4, 15, "AMD 5x86WB"},
    {5, 0, "K5 SSA5"},
    {5, 1, "K5 5k86(PR120, PR133)"},
    {5, 2, "K5 5k86(PR166)"},
    {5, 3, "K5 5k86(PR200)"},
    {5, 6, "K6"},
    {5, 7, "K6"},
    {5, 8, "K6-2"},
    {5, 9, "K6-3"},
    {5, 13, "K6-2+ or K6-3+"},
    {6, 1, "Athlon"},
    {6, 2, "Athlon"},
    {6, 3, "Duron(SF core)"},
    {6, 4, "Athlon(TB core)"},
    {6, 6, "AthlonXP(PM core)"},
    {6, 7, "Duron(MG core)"},
    {6, 8, "AthlonXP(TH core)"},
    {6, 10, "AthlonXP(BT core)"},
};
constexpr SModelName kCyrix[] = {{4, 4, "GX.GXm"},         {4, 9, "Cyrix 5x86"},  {5, 2, "CyrixM1 6x86"},
                                 {6, 0, "CyrixM2 6x86MX"}, {6, 5, "VIA Cyrix 3"}, {6, 6, "VIA Cyrix 3"},
                                 {6, 7, "VIA Cyrix 3"},    {6, 8, "VIA Cyrix 3"}};
constexpr SModelName kNexGen[] = {{5, 0, "NexGen Nx586"}};
constexpr SModelName kCentaur[] = {{5, 4, "C6"}, {5, 8, "C2"}, {5, 9, "C3"}};
constexpr SModelName kRise[] = {{5, 0, "mP6"}, {5, 2, "mP6"}};
constexpr SModelName kTransmeta[] = {{5, 4, "Crusoe(TM3X00/TM5X00)"}};

// One processor maker: the vendor text to match, its model table, and the name used when no row of
// the table fits. The table is not owned; a null one goes with count 0.
struct SVendor {
    const char* vendor;
    const char* defaultName;
    const SModelName* models;
    std::size_t count;
};

// Takes the row count from the array type, so it cannot drift from the table when rows are added.
template <std::size_t N>
constexpr SVendor Vendor(const char* vendor, const char* name, const SModelName (&models)[N])
{
    return {vendor, name, models, N};
}

// The Intel entry must stay first, because ProcessorModelName recognises it by its address. The
// vendor texts are compared after trimming, so they are written without outer blanks: the UMC text
// has 11 characters although the registers deliver 12.
const SVendor kVendors[] = {
    Vendor("GenuineIntel", "IntelCPU", kIntel),
    Vendor("UMC UMC UMC", "UMCCPU", kUmc),
    Vendor("AuthenticAMD", "AMDCPU", kAmd),
    Vendor("CyrixInstead", "CyrixCPU", kCyrix),
    Vendor("NexGenDriven", "NexGenCPU", kNexGen),
    Vendor("CentaurHauls", "CentaurCPU", kCentaur),
    Vendor("RiseRiseRise", "RiseTechnologyCPU", kRise),
    Vendor("GenuineTMx86", "TransmetaCPU", kTransmeta),
    {"Geode by NSC", "NationalSemiconductorCPU", nullptr, 0},
};

// Each register gives four characters, lowest byte first: 0x756E6547 becomes "Genu". Zero bytes
// are kept, so the result has count * 4 characters until TrimmedText cuts it.
std::string RegisterText(const DWORD* regs, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        for (int b = 0; b < 4; ++b) text += char((regs[i] >> (8 * b)) & 0xFF);
    return text;
}

// Cut at the first zero, then trimmed.
std::string TrimmedText(std::string text)
{
    // A text without a zero byte keeps its full length, since c_str adds the terminator that
    // strlen finds.
    text.resize(std::strlen(text.c_str()));
    return systemprobe::Trim(text);
}

// ---- Sections -----------------------------------------------------------------------------------

void OperatingSystem(std::vector<CString>& out, ISystemProbe& probe)
{
    std::string name, version;
    probe.GetOperatingSystem(name, version);
    out.push_back(MakeLine("%s", name.c_str()));
    out.push_back(MakeLine("%s", version.c_str()));
}

// Writes a name line and a family line, or nothing without CPUID. A processor with extended leaves
// supplies its own brand text; the name tables serve the others.
void Processor(std::vector<CString>& out, ISystemProbe& probe)
{
    if (!probe.HasCpuid()) return;
    const SProbeCpuid leaf0 = probe.Cpuid(0);
    // CPUID spreads the vendor text over EBX, EDX and ECX in that order: "Genu", "ineI", "ntel".
    // Any other order would match no entry of kVendors.
    const DWORD vendorRegs[3] = {leaf0.ebx, leaf0.edx, leaf0.ecx};
    const std::string vendor = TrimmedText(RegisterText(vendorRegs, 3));
    const SProbeCpuid leaf1 = probe.Cpuid(1);
    // Only the base fields are read, which are also the keys of the model tables. 0x0F29 gives
    // family 15, model 2, stepping 9.
    const int family = int((leaf1.eax >> 8) & 0xF);
    const int model = int((leaf1.eax >> 4) & 0xF);
    const int stepping = int(leaf1.eax & 0xF);
    const int brandIndex = int(leaf1.ebx & 0xFF);
    std::string name;
    if (probe.Cpuid(0x80000000).eax > 0x80000000u) {
        std::string brand;
        // Three leaves of 16 bytes make up the 48-byte brand text, which is padded and therefore
        // trimmed below.
        for (DWORD leaf = 0x80000002; leaf <= 0x80000004; ++leaf) {
            const SProbeCpuid r = probe.Cpuid(leaf);
            const DWORD regs[4] = {r.eax, r.ebx, r.ecx, r.edx};
            brand += RegisterText(regs, 4);
        }
        name = TrimmedText(brand);
    } else {
        // The cache test is asked only where it decides.
        const BOOL cache =
            family == 6 && model == 5 && vendor == "GenuineIntel" ? CUserSystemInfo::CacheTest(probe.Cpuid(2)) : FALSE;
        name =
            CUserSystemInfo::ProcessorModelName(vendor, family, model, cache, CUserSystemInfo::BrandTest(brandIndex));
    }
    out.push_back(MakeLine("%s", name.c_str()));
    out.push_back(MakeLine("Family %d Model %d Stepping %d", family, model, stepping));
}

// Counts time stamp ticks over a sleep and divides by the time that really passed, so a sleep that
// runs long does not distort the result. Without CPUID or the time stamp feature bit there is no
// line.
void Frequency(std::vector<CString>& out, ISystemProbe& probe)
{
    if (!probe.HasCpuid() || !(probe.Cpuid(1).edx & 0x10)) return;
    ULONGLONG count0 = 0, frequency = 0;
    ULONGLONG hertz = 0;
    if (probe.QueryCounter(count0, frequency)) {
        const ULONGLONG stamp0 = probe.ReadTimeStamp();
        probe.Sleep(500);
        ULONGLONG count1 = 0;
        probe.QueryCounter(count1, frequency);
        const ULONGLONG stamp1 = probe.ReadTimeStamp();
        // A counter that stood still or ran backwards would give a division by zero or a huge
        // unsigned difference, so the line is dropped.
        if (count1 <= count0) return;
        // The product is formed in 128 bits so that a long interval or a fast counter cannot
        // overflow it. With 1,500,000,000 stamps in 5,000,000 counts at 10,000,000 counts a second
        // the result is 3,000,000,000 hertz.
        hertz = ULONGLONG((unsigned __int128)(stamp1 - stamp0) * frequency / (count1 - count0));
    } else {
        const DWORD tick0 = probe.GetTickCount();
        const ULONGLONG stamp0 = probe.ReadTimeStamp();
        // The tick count advances in coarse steps of several milliseconds, so this path measures
        // over a longer sleep to keep the relative error small.
        probe.Sleep(2000);
        const DWORD tick1 = probe.GetTickCount();
        const ULONGLONG stamp1 = probe.ReadTimeStamp();
        // Unsigned subtraction stays right when the tick count wraps to 0 between the two
        // readings.
        const DWORD elapsed = tick1 - tick0;
        if (elapsed == 0) return;
        // Elapsed time is in milliseconds, hence the factor 1000. Dividing first loses less than
        // 1000 hertz, and 6,000,000,000 stamps in 2000 ms give 3,000,000,000.
        hertz = (stamp1 - stamp0) / elapsed * 1000;
    }
    out.push_back(MakeLine("Frequency %lluMHz", hertz / 1000 / 1000));
}

void Memory(std::vector<CString>& out, ISystemProbe& probe)
{
    ULONGLONG total = 0, available = 0;
    if (!probe.GetMemory(total, available)) return;
    // The shift by 20 rounds down to whole megabytes, which also brings the values into the range
    // of %d.
    out.push_back(MakeLine("Memory Total %dMB : Free %dMB", int(total >> 20), int(available >> 20)));
}

void DirectX(std::vector<CString>& out, ISystemProbe& probe)
{
    const std::string name = CUserSystemInfo::DirectXName(probe.GetDirectXVersion());
    // DirectXName returns an empty name for a version it does not list, and the report then has no
    // DirectX line.
    if (!name.empty()) out.push_back(MakeLine("DirectX %s", name.c_str()));
}

void Drives(std::vector<CString>& out, ISystemProbe& probe)
{
    for (const SProbeDrive& drive : probe.GetDrives()) {
        std::string line = drive.root + "[" + CUserSystemInfo::DriveTypeName(drive.type) + "]";
        // Sizes are shown for fixed drives only; the others end after the type in brackets.
        if (drive.type == PROBE_DRIVE_FIXED)
            line += CUserSystemInfo::SizeText("Free", drive.freeBytes) +
                    CUserSystemInfo::SizeText("Total", drive.totalBytes);
        out.push_back(MakeLine("%s", line.c_str()));
    }
}

// The video memory of the kinds in caps plus the current screen's bytes, in
// megabytes; FALSE when DirectDraw does not answer.
BOOL VideoMemory(DWORD caps, double& megabytes)
{
    IDirectDraw* draw = nullptr;
    if (FAILED(DirectDrawCreate(nullptr, &draw, nullptr)) || !draw) return FALSE;
    IDirectDraw2* draw2 = nullptr;
    // GetAvailableVidMem is not part of the first DirectDraw interface, so the second one is
    // queried. Every path from here on releases what it has obtained.
    if (FAILED(draw->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&draw2))) || !draw2) {
        draw->Release();
        return FALSE;
    }
    DDSCAPS query{caps};
    DWORD total = 0;
    const HRESULT hr = draw2->GetAvailableVidMem(&query, &total, nullptr);
    draw2->Release();
    draw->Release();
    if (FAILED(hr)) return FALSE;
    // Widened before the screen is added, because the sum can pass 32 bits. A screen of 1920 x
    // 1080 at 32 bits and one plane adds 8,294,400 bytes. When no information context can be made,
    // the driver's total is used alone.
    ULONGLONG bytes = total;
    if (HDC ic = CreateIC("DISPLAY", nullptr, nullptr, nullptr)) {
        bytes += ULONGLONG(GetDeviceCaps(ic, HORZRES)) * ULONGLONG(GetDeviceCaps(ic, VERTRES)) *
                 ULONGLONG(GetDeviceCaps(ic, BITSPIXEL)) * ULONGLONG(GetDeviceCaps(ic, PLANES)) / 8;
        DeleteDC(ic);
    }
    megabytes = double(bytes) / 1048576.0;
    return TRUE;
}

// The adapter as Direct3D 9 names it. This system keeps no registry of
// display drivers, so the adapter's own description names it and the chip
// and converter are unknown.
void Display(std::vector<CString>& out)
{
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (!d3d) return;
    D3DADAPTER_IDENTIFIER9 id{};
    const HRESULT hr = d3d->GetAdapterIdentifier(D3DADAPTER_DEFAULT, 0, &id);
    // The identifier is a copy, so the interface can go before the result is tested, which covers
    // both outcomes.
    d3d->Release();
    if (FAILED(hr)) return;
    // Terminates both texts within their arrays before they are read as strings.
    id.Description[sizeof id.Description - 1] = 0;
    id.Driver[sizeof id.Driver - 1] = 0;
    out.push_back(MakeLine("%s", systemprobe::Trim(id.Description).c_str()));
    out.push_back(MakeLine("Tip : Unknown"));
    double megabytes = 0;
    // The local video memory keeps its line as "Unknown" when the query fails, whereas the line
    // for caps 0 further down is left out.
    if (VideoMemory(DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM, megabytes))
        out.push_back(MakeLine("VRAM : %.1fMB", megabytes));
    else
        out.push_back(MakeLine("VRAM : Unknown"));
    out.push_back(MakeLine("DAC : Unknown"));
    out.push_back(MakeLine("driver : %s", id.Driver));
    // The version packs four 16-bit numbers, the highest first: 0x0009000F000B0C8A prints as
    // 9.15.11.3210.
    const auto version = ULONGLONG(id.DriverVersion);
    out.push_back(MakeLine("version : %d.%d.%d.%d", int((version >> 48) & 0xFFFF), int((version >> 32) & 0xFFFF),
                           int((version >> 16) & 0xFFFF), int(version & 0xFFFF)));
    if (VideoMemory(0, megabytes)) out.push_back(MakeLine("AvailableVidMem : %.1fMB", megabytes));
}

// Reports the first device DirectSound enumerates that has a GUID, and writes nothing when there
// is none.
void Sound(std::vector<CString>& out)
{
    // The callback is a plain function pointer and cannot capture, so it returns its findings
    // through this struct, passed as the context. The strings hold copies that remain after the
    // enumeration.
    struct SFirst {
        BOOL found = FALSE;
        std::string description, module;
    } first;
    DirectSoundEnumerateA(
        [](GUID* guid, LPCSTR description, LPCSTR module, LPVOID context) -> BOOL {
            // The primary driver has no GUID.
            if (!guid) return TRUE;
            auto* found = static_cast<SFirst*>(context);
            found->found = TRUE;
            found->description = description ? description : "";
            found->module = module ? module : "";
            // Ends the enumeration, so a later device cannot overwrite the first.
            return FALSE;
        },
        &first);
    if (!first.found) return;
    out.push_back(MakeLine("Soundcard : %s", first.description.c_str()));
    out.push_back(MakeLine("driver : %s", first.module.c_str()));
}

void Network(std::vector<CString>& out, ISystemProbe& probe)
{
    for (const SProbeNetworkCard& card : probe.GetNetworkCards()) {
        // The comparison is exact and in lower case; a card with any other lower range is skipped
        // with all four of its lines.
        if (systemprobe::Trim(card.lowerRange) != "ethernet") continue;
        out.push_back(MakeLine("Networkcard : %s", card.description.c_str()));
        out.push_back(MakeLine("driver : %s", card.service.c_str()));
        out.push_back(MakeLine("version : %s", card.version.c_str()));
        out.push_back(MakeLine("date : %s", card.date.c_str()));
    }
}

void CdDrives(std::vector<CString>& out, ISystemProbe& probe)
{
    // Kept as an index, since adding lines may move the vector's storage and invalidate an
    // iterator. Only names added by this call are compared.
    const std::size_t first = out.size();
    for (const std::string& name : probe.GetCdDrives()) {
        const CString line = MakeLine("%s", name.c_str());
        // A name is also dropped when it is merely part of an earlier one: "AB" after "ABC"
        // disappears, while "ABC" after "AB" is added.
        const bool known = std::any_of(out.begin() + std::ptrdiff_t(first), out.end(),
                                       [&](const CString& earlier) { return earlier.Find(line.GetString()) >= 0; });
        if (!known) out.push_back(line);
    }
}

void Model(std::vector<CString>& out, ISystemProbe& probe)
{
    std::string product, maker;
    if (!probe.GetSystemModel(product, maker)) return;
    // Each text has its own line, left out when the text is empty.
    if (!product.empty()) out.push_back(MakeLine("SystemModel : %s", product.c_str()));
    if (!maker.empty()) out.push_back(MakeLine("Product : %s", maker.c_str()));
}

// What the worker needs, held by value: a copy of the sink and a share in the probe, so both last
// even if the caller drops its own at once.
struct SThreadJob {
    SReportSink sink;
    std::shared_ptr<ISystemProbe> probe;
};

UINT ReportThread(LPVOID parameter)
{
    // Takes over the job that StartSystemInfoThread gave up and frees it when the thread function
    // ends.
    std::unique_ptr<SThreadJob> job(static_cast<SThreadJob*>(parameter));
    CUserSystemInfo::PostSystemInfoLines(job->sink, *job->probe);
    return 0;
}

}  // namespace

CUserSystemInfo::~CUserSystemInfo() = default;

// Picks the vendor, lets the cache or brand test decide the Intel models that share their numbers
// with a Celeron, then searches the vendor's table. Family 6 model 8 with brandTest set is a
// "Celeron". Family 6 model 9 has neither a test nor a row and gives "IntelCPU", and an unlisted
// vendor gives "Unknown".
std::string CUserSystemInfo::ProcessorModelName(const std::string& vendor, int family, int model, BOOL cacheTest,
                                                BOOL brandTest)
{
    const SVendor* found = nullptr;
    for (const SVendor& entry : kVendors)
        if (vendor == entry.vendor) found = &entry;
    if (!found) return "Unknown";
    if (found == &kVendors[0]) {
        // The Celeron tests of the Intel table.
        if (family == 6 && model == 5) return cacheTest ? "Celeron" : "Pentium 2";
        if (family == 6 && (model == 8 || model == 10 || model == 11)) return brandTest ? "Celeron" : "Pentium 3";
        if (family == 15 && model >= 0 && model <= 2) return brandTest ? "Celeron" : "Pentium 4";
    }
    for (std::size_t i = 0; i < found->count; ++i) {
        const SModelName& entry = found->models[i];
        if (entry.family == family && (entry.model == -1 || entry.model == model)) return entry.name;
    }
    return found->defaultName;
}

// TRUE when none of the cache descriptors in leaf 2 is on the list, which ProcessorModelName takes
// as the sign of a Celeron. One listed descriptor in any byte is enough for FALSE.
BOOL CUserSystemInfo::CacheTest(const SProbeCpuid& leaf2)
{
    static constexpr BYTE kFullCaches[] = {0x1A, 0x39, 0x3B, 0x3C, 0x40, 0x41, 0x42, 0x43, 0x44, 0x45,
                                           0x79, 0x7A, 0x7B, 0x7C, 0x7E, 0x81, 0x82, 0x83, 0x84, 0x85};
    // The lowest byte of EAX is a call count, not a descriptor, so it is cleared; 0 is not on the
    // list and cannot match.
    const DWORD regs[4] = {leaf2.eax & 0xFFFFFF00u, leaf2.ebx, leaf2.ecx, leaf2.edx};
    for (DWORD reg : regs)
        for (int b = 0; b < 4; ++b) {
            const BYTE descriptor = BYTE(reg >> (8 * b));
            if (std::find(std::begin(kFullCaches), std::end(kFullCaches), descriptor) != std::end(kFullCaches))
                return FALSE;
        }
    return TRUE;
}

std::string CUserSystemInfo::SizeText(const char* label, ULONGLONG bytes)
{
    // Hundredths of a megabyte.
    const ULONGLONG value = (bytes >> 20) * 100 + (((bytes & 0xFFFFF) * 100) >> 20);
    char text[96];
    // From 1000 MB on the text changes to GB, counted as 1000 of these megabytes: 1536 MB prints
    // as 1.53GB, the last digit cut off, not rounded.
    if (value < 100000)
        std::snprintf(text, sizeof text, "[%s:%d.%02dMB]", label, int(value / 100), int(value % 100));
    else
        std::snprintf(text, sizeof text, "[%s:%d.%02dGB]", label, int(value / 100000), int((value / 100 % 1000) / 10));
    return text;
}

std::string CUserSystemInfo::DirectXName(DWORD version)
{
    static constexpr std::pair<DWORD, const char*> kNames[] = {
        {0x100, "1"}, {0x200, "2"},   {0x300, "3"}, {0x500, "5"},   {0x600, "6"}, {0x601, "6.1"},
        {0x700, "7"}, {0x701, "7.1"}, {0x800, "8"}, {0x801, "8.1"}, {0x900, "9"},
    };
    // Only exact matches count; a version between two entries is not given the lower name.
    for (const auto& [value, name] : kNames)
        if (value == version) return name;
    return {};
}

const char* CUserSystemInfo::DriveTypeName(UINT type)
{
    static constexpr const char* kNames[] = {"Unknown", "NoRootDir", "Removable", "Fixed",
                                             "Remote",  "CD-ROM",    "RAM-Disk"};
    return type < std::size(kNames) ? kNames[type] : "???";
}

void CUserSystemInfo::CollectSystemInfo(std::vector<CString>& lines, DWORD mask, ISystemProbe& probe)
{
    using Section = void (*)(std::vector<CString>&, ISystemProbe&);
    // The position in this array is the bit in the mask and also the order in the report: mask 5
    // gives the operating system and the frequency. Moving an entry changes what existing masks
    // select. The two lambdas fit functions without a probe to the common signature.
    static constexpr Section kSections[] = {
        OperatingSystem,
        Processor,
        Frequency,
        Memory,
        DirectX,
        Drives,
        [](std::vector<CString>& out, ISystemProbe&) { Display(out); },
        [](std::vector<CString>& out, ISystemProbe&) { Sound(out); },
        Network,
        CdDrives,
        Model,
    };
    for (std::size_t bit = 0; bit < std::size(kSections); ++bit) {
        if (!(mask & (1u << bit))) continue;
        std::vector<CString> section;
        kSections[bit](section, probe);
        // Appended, so lines the caller already had stay in front.
        lines.insert(lines.end(), section.begin(), section.end());
    }
}

int CUserSystemInfo::PostSystemInfoLines(const SReportSink& sink, ISystemProbe& probe, const LineAllocator& allocate)
{
    std::vector<CString> lines;
    CollectSystemInfo(lines, SECTION_ALL, probe);
    for (const CString& line : lines) {
        // Counts the terminator too, so the receiver gets a complete wide string.
        const SIZE_T bytes = SIZE_T(line.GetLength() + 1) * sizeof(WCHAR);
        // A caller's allocator must hand out blocks of the process heap, because a block that
        // cannot be posted is freed there.
        auto* block = static_cast<WCHAR*>(allocate ? allocate(bytes) : HeapAlloc(GetProcessHeap(), 0, bytes));
        if (!block) {
            // Running out of memory ends the report early: the window gets POST_FAILED instead of
            // POST_END, and lines posted before remain with it.
            if (sink.hWnd) PostMessageA(sink.hWnd, sink.message, POST_FAILED, 0);
            return 0;
        }
        std::memcpy(block, line.GetString(), bytes);
        // A successful post hands the block to the window, which then has to free it. Without a
        // window, or when the post fails, it is still ours and is freed here.
        if (!sink.hWnd || !PostMessageA(sink.hWnd, sink.message, POST_LINE, reinterpret_cast<LPARAM>(block)))
            HeapFree(GetProcessHeap(), 0, block);
    }
    if (sink.hWnd) PostMessageA(sink.hWnd, sink.message, POST_END, 0);
    // Tells whether there was anything to report, not whether the posts arrived.
    return lines.empty() ? 0 : 1;
}

int CUserSystemInfo::StartSystemInfoThread(const SReportSink& sink, std::shared_ptr<ISystemProbe> probe,
                                           const ThreadStarter& start)
{
    if (!probe) return 0;
    auto job = std::make_unique<SThreadJob>(SThreadJob{sink, std::move(probe)});
    // The job is only lent until the start is known to have worked; on failure the unique_ptr
    // frees it. A starter may return TRUE only if ReportThread runs, otherwise the job is never
    // freed. After a successful start the job may already be gone, so it must not be read here
    // again.
    const BOOL started = start ? start(ReportThread, job.get()) : AfxBeginThread(ReportThread, job.get()) != nullptr;
    if (!started) return 0;
    // The worker owns the job from here on.
    (void)job.release();
    return 1;
}
