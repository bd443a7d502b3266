// Generated file bytes in a shared buffer, as the engine's readers take
// them; released with the holder.
#pragma once

#include <cstring>
#include <vector>

#include "engine3d/core/sharedarray.h"

namespace enginetest {

struct SharedBytes {
    explicit SharedBytes(const std::vector<std::uint8_t>& bytes) : size(static_cast<DWORD>(bytes.size()))
    {
        AllocateSharedArray(&buffer, bytes.empty() ? 1 : bytes.size());
        if (!bytes.empty()) std::memcpy(buffer, bytes.data(), bytes.size());
    }
    ~SharedBytes() { ReleaseSharedArray(&buffer); }
    SharedBytes(const SharedBytes&) = delete;
    SharedBytes& operator=(const SharedBytes&) = delete;
    void* buffer = nullptr;
    DWORD size;
};

}  // namespace enginetest
