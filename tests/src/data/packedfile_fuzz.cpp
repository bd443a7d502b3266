// Packed and localized data files from untrusted bytes: the container check,
// the inflate, and the cursor reading whatever came out. The input is also a
// localized file on disk (a memory file system where there is one), opened
// for every region as the loaders open it.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "data/datacontext.h"
#include "data/datakeys.h"
#include "data/mempack.h"
#include "win32/fileapi.h"

namespace {

void Walk(CMemPack& pack)
{
    std::string a;
    std::u16string w;
    while (!pack.IsFailed() && pack.GetRemaining() > 0) {
        switch (pack.ReadByte() % 5) {
        case 0: pack.ReadStringA(a); break;
        case 1: pack.ReadStringW(w); break;
        case 2: pack.ReadDecodeString(w); break;
        case 3: pack.Skip(pack.ReadWord()); break;
        default: pack.ReadDWord(); break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string folder = [] {
        struct stat st;
        std::string f = (::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode)) ? "/dev/shm" : "/tmp";
        f += "/ryo-packedfile-fuzz-" + std::to_string(::getpid());
        ::mkdir(f.c_str(), 0700);
        static const std::string removeAtExit = f;
        std::atexit([] { std::filesystem::remove_all(removeAtExit); });
        platform::SetProgramFolder(f);
        return f;
    }();
    const DWORD length = static_cast<DWORD>(size);
    CMemPackReadFile packed;
    if (packed.OpenPackedMemory(data, length)) Walk(packed);

    {
        std::ofstream f(folder + "/localized.dat", std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    CDataContext context;
    for (int r = 0; r < datakeys::kRegionCount; ++r) {
        context.SetRegion(r);
        CMemPackReadFile localized;
        if (localized.OpenLocalizedFile("localized.dat")) Walk(localized);
    }
    return 0;
}
