// A Direct3D object and device for each test, made from a device profile,
// with the leak check: when the test ends every object the test made must
// have been released, so releasing the device frees it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "d3d9/d3d9.h"
#include "d3d9/d3d9_sim.h"

namespace d3d9test {

inline HWND FakeWindow() { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x1000)); }

inline D3DPRESENT_PARAMETERS WindowedParameters(UINT w = 640, UINT h = 480, bool depth = true)
{
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = w;
    pp.BackBufferHeight = h;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = FakeWindow();
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = depth ? TRUE : FALSE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    return pp;
}

class DeviceTest : public ::testing::Test {
protected:
    // Behaviour flags of the device SetUp makes; 0x44 is hardware vertex
    // processing without the pure device, so states can be read back.
    virtual DWORD Flags() const { return 0x44; }
    // These tests need no pixels: the device only records.
    virtual d3d9sim::DeviceProfile Profile() const
    {
        d3d9sim::DeviceProfile p = d3d9sim::DeviceProfile::Default();
        p.backend = "null";
        return p;
    }

    void SetUp() override
    {
        baseline_ = d3d9sim::LiveObjectCount();
        d3d9sim::SetDeviceProfile(Profile());
        d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d_, nullptr);
        pp_ = WindowedParameters();
        ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, FakeWindow(), Flags(), &pp_, &dev_), D3D_OK);
        recorder_ = d3d9sim::GetRecorder(dev_);
        ASSERT_NE(recorder_, nullptr);
    }

    void TearDown() override
    {
        if (dev_) {
            EXPECT_EQ(d3d9sim::LiveObjects(dev_), std::vector<std::string>{}) << "objects the test did not release";
            EXPECT_EQ(dev_->Release(), 0u) << "the device still has references";
        }
        if (d3d_) {
            EXPECT_EQ(d3d_->Release(), 0u);
        }
        EXPECT_EQ(d3d9sim::LiveObjectCount(), baseline_);
        d3d9sim::SetDeviceProfile(d3d9sim::DeviceProfile::Default());
    }

    IDirect3DVertexBuffer9* MakeVertexBuffer(UINT bytes, DWORD usage = D3DUSAGE_WRITEONLY,
                                             D3DPOOL pool = D3DPOOL_MANAGED)
    {
        IDirect3DVertexBuffer9* vb = nullptr;
        EXPECT_EQ(dev_->CreateVertexBuffer(bytes, usage, D3DFVF_XYZ, pool, &vb, nullptr), D3D_OK);
        return vb;
    }

    const d3d9sim::Frame& Frame() const { return recorder_->Current(); }

    IDirect3D9* d3d_ = nullptr;
    IDirect3DDevice9* dev_ = nullptr;
    d3d9sim::Recorder* recorder_ = nullptr;
    D3DPRESENT_PARAMETERS pp_{};
    long baseline_ = 0;
};

inline float AsFloat(DWORD d)
{
    float f;
    std::memcpy(&f, &d, sizeof f);
    return f;
}

inline DWORD AsDword(float f)
{
    DWORD d;
    std::memcpy(&d, &f, sizeof d);
    return d;
}

}  // namespace d3d9test
