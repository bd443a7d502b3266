// The effect positions of a ship type (resource type 5): a block of 4 x 4
// matrices, one per record, with a 128-byte header that gives for each of
// fourteen position kinds how many records it has and where they start.
// Kinds 1 to 4 are the sides (bow, stern, left, right) where shots leave
// and hits land, 11 the height point, 12 the cannons, 13 the bow point and
// 14 the stern point. The block is shared while the resource lives.
#pragma once

#include "d3d9/d3dx9.h"
#include "engine3d/resources/resources.h"
#include "win32/windef.h"

class CShipEffectPosition : public C3DResource {
    DECLARE_TYPEID()
public:
    enum : int {
        KIND_BOW_SIDE = 1,
        KIND_STERN_SIDE = 2,
        KIND_LEFT_SIDE = 3,
        KIND_RIGHT_SIDE = 4,
        KIND_HEIGHT = 11,
        KIND_CANNONS = 12,
        KIND_BOW = 13,
        KIND_STERN = 14,
        KIND_COUNT = 14,
    };
    static constexpr DWORD kHeaderSize = 128;
    static constexpr DWORD kRecordSize = 64;
    static constexpr DWORD kCountsOffset = 4;
    static constexpr DWORD kFirstsOffset = 60;

    // Takes a reference of its own to the shared buffer.
    CShipEffectPosition(void* block, DWORD size);
    const BYTE* GetBlock() const { return static_cast<const BYTE*>(m_pBlock); }
    DWORD GetSize() const { return m_dwSize; }

    // How many records a kind has: 0 for a kind outside 1 to 14, a count of
    // 0, or records that would lie past the block's end (absent).
    DWORD GetCount(int kind) const;
    // The first record number of a present kind (0 for an absent one).
    DWORD GetFirst(int kind) const;
    // The matrix of record r (counted from the first after the header);
    // FALSE when it lies past the block.
    BOOL GetRecord(DWORD record, D3DXMATRIX* out) const;
    // Record i of a present kind; FALSE when the kind is absent or i is not
    // below its count.
    BOOL GetKindRecord(int kind, DWORD i, D3DXMATRIX* out) const;

protected:
    ~CShipEffectPosition() override;

private:
    DWORD HeaderWord(DWORD offset) const;

    void* m_pBlock = nullptr;
    DWORD m_dwSize = 0;
};

// The application's creator of resource type 5.
class CShipEffectPositionCreator : public CResourceCreator {
public:
    // A resource holding the block; null for a block shorter than its
    // header.
    C3DResource* CreateFromMemory(void* buffer, DWORD size) override;
};
