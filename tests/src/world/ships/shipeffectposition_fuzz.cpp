// Feeds arbitrary bytes, as an effect-position block (resource type 5), to
// its creator, then looks up every record of the fourteen position kinds
// and a few records past them.
#include <cstdint>
#include <cstring>

#include "engine3d/core/sharedarray.h"
#include "world/ships/shipeffectposition.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    void* block = nullptr;
    if (!AllocateSharedArray(&block, size ? size : 1)) return 0;
    if (size) std::memcpy(block, data, size);
    CShipEffectPositionCreator creator;
    C3DResource* resource = creator.CreateFromMemory(block, static_cast<DWORD>(size));
    ReleaseSharedArray(&block);
    if (!resource) return 0;
    auto* positions = static_cast<CShipEffectPosition*>(resource->QueryType(CShipEffectPosition::GetClassTypeID()));
    volatile float sum = 0.0f;
    D3DXMATRIX m;
    for (int kind = 0; kind <= CShipEffectPosition::KIND_COUNT + 1; ++kind) {
        const DWORD count = positions->GetCount(kind);
        for (DWORD i = 0; i < count && i < 4096; ++i)
            if (positions->GetKindRecord(kind, i, &m)) sum = sum + m._42;
        // One past the last record, and the first of an absent kind.
        if (positions->GetKindRecord(kind, count, &m)) sum = sum + m._41;
        if (positions->GetRecord(positions->GetFirst(kind) + count, &m)) sum = sum + m._43;
    }
    (void)sum;
    resource->Release();
    return 0;
}
