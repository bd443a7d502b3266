// A skeleton for the cloth and ponytail tests: frame matrices the test sets,
// answered through a callback bone connector (rest = current).
#pragma once

#include <vector>

#include "engine3d/cloth/clothscratch.h"
#include "engine3d/core/math3d.h"

namespace enginetest {

// Bone and rest matrices both from a function (out, index, user value).
class CCallbackBoneConnector : public CBoneConnector {
public:
    using Callback = void (*)(D3DXMATRIX* out, DWORD index, void* user);
    CCallbackBoneConnector(Callback callback, void* user, DWORD frameCount)
        : m_pCallback(callback), m_pUser(user), m_dwFrames(frameCount)
    {}
    void GetBoneMatrix(DWORD index, D3DXMATRIX* out) const override { m_pCallback(out, index, m_pUser); }
    void GetRestMatrix(DWORD index, D3DXMATRIX* out) const override { m_pCallback(out, index, m_pUser); }
    DWORD GetFrameCount() const override { return m_dwFrames; }

private:
    Callback m_pCallback;
    void* m_pUser;
    DWORD m_dwFrames;
};

// Every matrix the identity; any frame index.
class CIdentityBoneConnector final : public CBoneConnector {
public:
    void GetBoneMatrix(DWORD, D3DXMATRIX* out) const override { SetMatrixIdentity(out); }
    void GetRestMatrix(DWORD, D3DXMATRIX* out) const override { SetMatrixIdentity(out); }
    DWORD GetFrameCount() const override { return 0xFFFFFFFFu; }
};

struct Skeleton {
    std::vector<D3DXMATRIX> frames;
    explicit Skeleton(DWORD count) : frames(count)
    {
        for (D3DXMATRIX& m : frames) SetMatrixIdentity(&m);
    }
    static void Get(D3DXMATRIX* out, DWORD index, void* user) { *out = static_cast<Skeleton*>(user)->frames[index]; }
    CCallbackBoneConnector Connector() { return CCallbackBoneConnector(&Get, this, static_cast<DWORD>(frames.size())); }
    void Move(DWORD frame, float x, float y, float z)
    {
        frames[frame].m[3][0] += x;
        frames[frame].m[3][1] += y;
        frames[frame].m[3][2] += z;
    }
};

}  // namespace enginetest
