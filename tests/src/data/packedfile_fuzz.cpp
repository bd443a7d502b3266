// Packed and localized data files from untrusted bytes: the container check,
// the inflate, and the cursor reading whatever came out.
#include <cstdint>
#include <string>

#include "data/mempack.h"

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
    const DWORD length = static_cast<DWORD>(size);
    CMemPackReadFile packed;
    if (packed.OpenPackedMemory(data, length)) Walk(packed);

    for (int region = 0; region < 5; ++region) {
        const BYTE* section = nullptr;
        DWORD sectionSize = 0;
        if (!LocateLocalizedSection(data, size, region, &section, &sectionSize)) continue;
        CMemPackReadFile localized;
        if (localized.OpenPackedMemory(section, sectionSize)) Walk(localized);
    }
    return 0;
}
