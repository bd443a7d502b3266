// Pack index images from untrusted bytes, in both id modes.
#include <cstdint>
#include <string>

#include "data/packindex.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (bool mode16 : {false, true}) {
        CPackedFileDataManager index;
        int error = 0;
        // A load that fails on a bad record can still leave the records read before it, so the
        // result is ignored and the lookups run either way.
        index.LoadImage(data, size, mode16 ? "Data" : nullptr, mode16, true, &error);
        for (const auto& package : index.GetPackages()) {
            for (const auto& entry : package->m_entries) {
                DWORD number = 0;
                std::string path;
                (void)entry;
                index.Find(static_cast<DWORD>(entry.m_dwEntry), &number, &path);
            }
        }
        // Both outputs are null, so this lookup has nowhere to store an answer.
        index.Find(0x10, nullptr, nullptr);
    }
    return 0;
}
