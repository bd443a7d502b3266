/*
 * Hands out short-lived blocks from one shared buffer in strict last-in, first-out order. Each
 * call goes through the current scratch object, which holds the buffer, its top and the user
 * count. Users join first, which creates the buffer; pushes and pops then move the top, and the
 * last user to leave frees it.
 */
#include "engine3d/cloth/clothscratch.h"

#include <cstdlib>
#include <cstring>

#include "engine3d/core/math3d.h"

namespace {

using SScratch = CClothScratch;

SScratch& Scratch() { return CClothScratch::Current(); }

}  // namespace

void CClothScratchStack::AddUser(std::size_t bytes)
{
    ++Scratch().users;
    Reserve(bytes);
}

void CClothScratchStack::RemoveUser()
{
    SScratch& s = Scratch();
    if (s.users > 0 && --s.users == 0) {
        std::free(s.base);
        s.base = nullptr;
        s.size = s.top = 0;
    }
}

// The old buffer is freed without copying its contents, so growing is refused while a block is
// pushed: pointers already handed out would dangle.
bool CClothScratchStack::Reserve(std::size_t bytes)
{
    SScratch& s = Scratch();
    if (bytes < kMinimumSize) bytes = kMinimumSize;
    if (bytes <= s.size) return true;
    if (s.top != 0) return false;
    bytes = (bytes + 15) & ~static_cast<std::size_t>(15);
    void* grown = std::aligned_alloc(16, bytes);
    if (!grown) return false;
    std::free(s.base);
    s.base = static_cast<BYTE*>(grown);
    s.size = bytes;
    return true;
}

// The step leaves at least 4 bytes after the block for the old top. A size of 12 takes 16 bytes
// with the old top at offset 12; a size of 16 takes 32. Steps are multiples of 16, which keeps
// each block aligned.
void* CClothScratchStack::Push(std::size_t size)
{
    SScratch& s = Scratch();
    const std::size_t step = PushSize(size);
    if (!s.base || step > s.size - s.top) return nullptr;
    const std::size_t previous = s.top;
    BYTE* block = s.base + s.top;
    s.top += step;
    const auto saved = static_cast<DWORD>(previous);
    std::memcpy(s.base + s.top - 4, &saved, 4);
    return block;
}

// Reads the old top back from the 4 bytes below the current one; on an empty stack it does
// nothing.
void CClothScratchStack::Pop()
{
    SScratch& s = Scratch();
    if (s.top == 0) return;
    DWORD saved = 0;
    std::memcpy(&saved, s.base + s.top - 4, 4);
    s.top = saved;
}

std::size_t CClothScratchStack::GetSize() { return Scratch().size; }
std::size_t CClothScratchStack::GetUsed() { return Scratch().top; }
int CClothScratchStack::GetUserCount() { return Scratch().users; }

// ---------------------------------------------------------------------------
// Bone connectors

void CBoneConnector::GetInverseBoneMatrix(DWORD index, D3DXMATRIX* out) const
{
    D3DXMATRIX m;
    GetBoneMatrix(index, &m);
    InvertAffineMatrix(out, m);
}

void CBoneConnector::MultiplyByBone(DWORD index, D3DXMATRIX* out, const D3DXMATRIX& m) const
{
    D3DXMATRIX bone;
    GetBoneMatrix(index, &bone);
    D3DXMatrixMultiply(out, &m, &bone);
}

void CBoneConnector::BoneTimes(DWORD index, D3DXMATRIX* out, const D3DXMATRIX& m) const
{
    D3DXMATRIX bone;
    GetBoneMatrix(index, &bone);
    D3DXMatrixMultiply(out, &bone, &m);
}

void CBoneConnector::GetInverseRestMatrix(DWORD index, D3DXMATRIX* out) const
{
    D3DXMATRIX m;
    GetRestMatrix(index, &m);
    InvertAffineMatrix(out, m);
}

void CBoneConnector::MultiplyByRest(DWORD index, D3DXMATRIX* out, const D3DXMATRIX& m) const
{
    D3DXMATRIX rest;
    GetRestMatrix(index, &rest);
    D3DXMatrixMultiply(out, &m, &rest);
}

void CBoneConnector::RestTimes(DWORD index, D3DXMATRIX* out, const D3DXMATRIX& m) const
{
    D3DXMATRIX rest;
    GetRestMatrix(index, &rest);
    D3DXMatrixMultiply(out, &rest, &m);
}
