/*
 * Reads matrices out of a shared binary block, checking each read against the block's size. A kind
 * whose records would pass the end counts as empty, so callers see an absent kind and not a
 * partial one. The creator wraps a loaded buffer in a resource with its own reference to it;
 * lookups then go from kind to count, to first record, to a copied matrix.
 */
#include "world/ships/shipeffectposition.h"

#include <cstring>
#include <new>

#include "engine3d/core/sharedarray.h"

IMPLEMENT_TYPEID_BASE(CShipEffectPosition, C3DResource)

CShipEffectPosition::CShipEffectPosition(void* block, DWORD size) : m_dwSize(size)
{
    AssignSharedArray(&m_pBlock, block);
}

CShipEffectPosition::~CShipEffectPosition() { ReleaseSharedArray(&m_pBlock); }

DWORD CShipEffectPosition::HeaderWord(DWORD offset) const
{
    if (!m_pBlock || offset + 4 > m_dwSize) return 0;
    DWORD value = 0;
    std::memcpy(&value, GetBlock() + offset, 4);
    return value;
}

DWORD CShipEffectPosition::GetCount(int kind) const
{
    if (kind < 1 || kind > KIND_COUNT || m_dwSize < kHeaderSize) return 0;
    const DWORD count = HeaderWord(kCountsOffset + 4 * DWORD(kind - 1));
    const DWORD first = HeaderWord(kFirstsOffset + 4 * DWORD(kind - 1));
    if (count == 0) return 0;
    // Records past the block's end make the kind absent.
    const unsigned long long end = (static_cast<unsigned long long>(first) + count) * kRecordSize + kHeaderSize;
    // The sum is 64 bits wide, so large header values cannot wrap: first 2 and count 3 need (2 +
    // 3) x 64 + 128 = 448 bytes, and a block of 447 gives 0.
    return end <= m_dwSize ? count : 0;
}

DWORD CShipEffectPosition::GetFirst(int kind) const
{
    return GetCount(kind) ? HeaderWord(kFirstsOffset + 4 * DWORD(kind - 1)) : 0;
}

BOOL CShipEffectPosition::GetRecord(DWORD record, D3DXMATRIX* out) const
{
    const unsigned long long at = static_cast<unsigned long long>(record) * kRecordSize + kHeaderSize;
    if (!m_pBlock || at + kRecordSize > m_dwSize) return FALSE;
    if (out) std::memcpy(static_cast<void*>(out), GetBlock() + at, kRecordSize);
    return TRUE;
}

BOOL CShipEffectPosition::GetKindRecord(int kind, DWORD i, D3DXMATRIX* out) const
{
    if (i >= GetCount(kind)) return FALSE;
    return GetRecord(GetFirst(kind) + i, out);
}

C3DResource* CShipEffectPositionCreator::CreateFromMemory(void* buffer, DWORD size)
{
    if (!buffer || size < CShipEffectPosition::kHeaderSize) return nullptr;
    return new (std::nothrow) CShipEffectPosition(buffer, size);
}
