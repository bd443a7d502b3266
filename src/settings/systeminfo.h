// The user's system information report: the lines that describe the
// player's computer (operating system, processor and its frequency, memory,
// DirectX, drives, display adapter, sound card, network cards, CD drives and
// the model), collected on a worker thread from a system probe, the
// Direct3D 9 adapter and the first sound device, and posted one by one to a
// window, which owns each line's block on the process heap.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mfc/string.h"
#include "win32/systemprobe.h"
#include "win32/windef.h"

// Where the lines go: a window and a message number.
struct SReportSink {
    HWND hWnd = nullptr;
    UINT message = 0;
};

class CUserSystemInfo {
public:
    // The sections in report order (bits of the section mask).
    enum : DWORD {
        SECTION_OS = 0x1,
        SECTION_PROCESSOR = 0x2,
        SECTION_FREQUENCY = 0x4,
        SECTION_MEMORY = 0x8,
        SECTION_DIRECTX = 0x10,
        SECTION_DRIVES = 0x20,
        SECTION_DISPLAY = 0x40,
        SECTION_SOUND = 0x80,
        SECTION_NETWORK = 0x100,
        SECTION_CDROM = 0x200,
        SECTION_MODEL = 0x400,
        SECTION_ALL = 0x7FF,
    };
    // The message's wParam: a line (lParam its block), the end, a line that
    // could not be allocated (nothing follows).
    enum : WPARAM { POST_LINE = 0, POST_END = 1, POST_FAILED = 2 };

    // The block of a line: (length + 1) UTF-16 units on the process heap;
    // a test may hand one that fails.
    using LineAllocator = std::function<LPVOID(SIZE_T bytes)>;
    // Starts a worker; FALSE when it could not be made.
    using ThreadStarter = std::function<BOOL(UINT (*proc)(LPVOID), LPVOID param)>;

    virtual ~CUserSystemInfo();

    // Starts the worker that collects with the probe and posts to the sink:
    // 1 when it started, else 0 (nothing is posted then).
    static int StartSystemInfoThread(const SReportSink& sink, std::shared_ptr<ISystemProbe> probe,
                                     const ThreadStarter& start = {});
    // Collects every section and posts the lines, then the end; 1 when there
    // was a line. A line that cannot be allocated posts the failure and ends.
    static int PostSystemInfoLines(const SReportSink& sink, ISystemProbe& probe, const LineAllocator& allocate = {});
    // Appends the lines of every section in the mask, in bit order.
    static void CollectSystemInfo(std::vector<CString>& lines, DWORD mask, ISystemProbe& probe);

    // ---- The naming rules ----
    // The model name of a vendor's family and model; cacheTest and
    // brandTest answer the two Celeron questions.
    static std::string ProcessorModelName(const std::string& vendor, int family, int model, BOOL cacheTest,
                                          BOOL brandTest);
    // The cache test on the descriptor registers of leaf 2 (the low byte of
    // EAX ignored): TRUE when none names a full-size cache.
    static BOOL CacheTest(const SProbeCpuid& leaf2);
    static BOOL BrandTest(int brandIndex)
    {
        return brandIndex == 1 || brandIndex == 3 || brandIndex == 7 || brandIndex == 10;
    }
    // "[Free:...]" or "[Total:...]" of a size in bytes.
    static std::string SizeText(const char* label, ULONGLONG bytes);
    // The name of an installed version (major x 256 + minor); empty for an
    // unknown one.
    static std::string DirectXName(DWORD version);
    static const char* DriveTypeName(UINT type);
};
