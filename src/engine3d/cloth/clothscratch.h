// The scratch stack of the cloth and ponytail simulations, and the bone
// connector through which a simulation reads its character's skeleton.
//
// The scratch stack is one 16-byte aligned buffer shared by every simulation
// object: a step pushes its per-step arrays and pops them in reverse order.
// It holds at least 16384 bytes, grows while nothing is pushed, and is freed
// when its last user goes.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <vector>

#include "common/currentcontext.h"
#include "d3d9/d3dx9.h"
#include "win32/windef.h"

class CModelObject;

// The memory the simulations share: the scratch stack's buffer and the rows
// of the chain solver (as long as the largest chain: every mesh vertex). The
// application owns one, a test its own; the stack below uses the current one.
class CClothScratch : public CCurrentContext<CClothScratch> {
public:
    CClothScratch() = default;
    ~CClothScratch() { std::free(base); }

    BYTE* base = nullptr;
    std::size_t size = 0;
    std::size_t top = 0;  // bytes in use
    int users = 0;
    std::vector<float> rowA, rowB, rowC, rowD;
};

class CClothScratchStack {
public:
    static constexpr std::size_t kMinimumSize = 16384;

    // A simulation object joins (its set-up reserving bytes) or leaves.
    static void AddUser(std::size_t bytes);
    static void RemoveUser();
    // Makes room for bytes while nothing is pushed; false when blocks are
    // pushed and the buffer is too small, or the memory cannot be had.
    static bool Reserve(std::size_t bytes);
    // The top, advanced by (size + 19) rounded down to 16 with the old top
    // kept just below the new one; null when it does not fit.
    static void* Push(std::size_t size);
    // Back to the top before the last push.
    static void Pop();
    // Bytes a push of size takes.
    static std::size_t PushSize(std::size_t size) { return (size + 19) & ~static_cast<std::size_t>(15); }

    static std::size_t GetSize();
    static std::size_t GetUsed();
    static int GetUserCount();
};

// The skeleton of the character a simulation hangs from: the current and the
// rest matrix of each frame, and products with them. Readiness and the frame
// count let a simulation wait for, and check indices against, the skeleton.
class CBoneConnector {
public:
    virtual ~CBoneConnector() = default;
    virtual BOOL IsReady() const { return TRUE; }
    virtual BOOL IsReady2() const { return TRUE; }
    virtual void GetBoneMatrix(DWORD index, D3DXMATRIX* out) const = 0;
    // The affine inverse of the bone matrix.
    virtual void GetInverseBoneMatrix(DWORD index, D3DXMATRIX* out) const;
    // out = m x bone matrix; out = bone matrix x m.
    virtual void MultiplyByBone(DWORD index, D3DXMATRIX* out, const D3DXMATRIX& m) const;
    virtual void BoneTimes(DWORD index, D3DXMATRIX* out, const D3DXMATRIX& m) const;
    virtual void GetRestMatrix(DWORD index, D3DXMATRIX* out) const = 0;
    virtual void GetInverseRestMatrix(DWORD index, D3DXMATRIX* out) const;
    virtual void MultiplyByRest(DWORD index, D3DXMATRIX* out, const D3DXMATRIX& m) const;
    virtual void RestTimes(DWORD index, D3DXMATRIX* out, const D3DXMATRIX& m) const;
    // How many frames the skeleton has: frame indices of a file at or above
    // it are refused at set-up.
    virtual DWORD GetFrameCount() const = 0;
    // The model whose frames a model connector reads; null for the others.
    virtual CModelObject* GetModel() const { return nullptr; }
};
