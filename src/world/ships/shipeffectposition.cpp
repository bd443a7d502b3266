#include "world/ships/shipeffectposition.h"

#include <new>

#include "engine3d/core/sharedarray.h"

IMPLEMENT_TYPEID_BASE(CShipEffectPosition, C3DResource)

CShipEffectPosition::CShipEffectPosition(void* block, DWORD size) : m_dwSize(size)
{
    AssignSharedArray(&m_pBlock, block);
}

CShipEffectPosition::~CShipEffectPosition() { ReleaseSharedArray(&m_pBlock); }

C3DResource* CShipEffectPositionCreator::CreateFromMemory(void* buffer, DWORD size)
{
    if (!buffer || size < HEADER_SIZE) return nullptr;
    return new (std::nothrow) CShipEffectPosition(buffer, size);
}
