// The effect positions of a ship model (resource type 5): the block of
// position records read from its file, shared while the resource lives.
// What reads the records comes with the ship models.
#pragma once

#include "engine3d/resources/resources.h"
#include "win32/windef.h"

class CShipEffectPosition : public C3DResource {
    DECLARE_TYPEID()
public:
    // Takes a reference of its own to the shared buffer.
    CShipEffectPosition(void* block, DWORD size);
    const BYTE* GetBlock() const { return static_cast<const BYTE*>(m_pBlock); }
    DWORD GetSize() const { return m_dwSize; }

protected:
    ~CShipEffectPosition() override;

private:
    void* m_pBlock = nullptr;
    DWORD m_dwSize = 0;
};

class CShipEffectPositionCreator : public CResourceCreator {
public:
    // Size of the header before the 64-byte position records.
    static constexpr DWORD HEADER_SIZE = 128;

    // A resource holding the block; null for a block shorter than the header.
    C3DResource* CreateFromMemory(void* buffer, DWORD size) override;
};
