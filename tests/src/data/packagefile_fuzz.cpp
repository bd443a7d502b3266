// Package files from untrusted bytes: the entry table and every entry read
// through the cache. The bytes are served as a file from memory.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>

#include "data/packagefile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int fd = ::memfd_create("package", MFD_CLOEXEC);
    if (fd < 0) return 0;
    if (size && ::write(fd, data, size) != static_cast<ssize_t>(size)) {
        ::close(fd);
        return 0;
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    auto manager = std::make_shared<CPackageFileManager>(2);
    if (manager->Open(path)) {
        const DWORD count = manager->GetEntryCount();
        for (DWORD j = 0; j < count && j < 4096; ++j) {
            CPackedDataRef ref;
            if (manager->ReadData(j, ref) && ref.m_pData) {
                volatile BYTE sink = ref.m_pData[0] ^ ref.m_pData[ref.m_dwSize - 1];
                (void)sink;
            }
        }
        CPackedDataRef beyond;
        manager->ReadData(count, beyond);
    }
    ::close(fd);
    return 0;
}
