// A real window (headless) and a C3DDevice created on it from a device
// profile of the recording device, with the leak check at the end: after
// Shutdown no object of the library may be alive.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "d3d9/d3d9_sim.h"
#include "engine3d/core/light.h"
#include "engine3d/device/device.h"
#include "engine3d/particles/effectcamera.h"
#include "engine3d/resources/textureset.h"
#include "user/backend.h"
#include "user/winuser.h"

namespace enginetest {

// Every message the window's own procedure received.
inline std::vector<UINT>& WindowLog()
{
    static std::vector<UINT> log;
    return log;
}

inline LRESULT LoggingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowLog().push_back(message);
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Recorded commands of one kind in the frame being recorded.
inline std::vector<d3d9sim::Command> Commands(IDirect3DDevice9* device, d3d9sim::Op op)
{
    std::vector<d3d9sim::Command> out;
    for (const d3d9sim::Command& c : d3d9sim::GetRecorder(device)->Current().commands)
        if (c.op == op) out.push_back(c);
    return out;
}

// The SetRenderState values sent for one state, in order.
inline std::vector<DWORD> RenderStates(IDirect3DDevice9* device, D3DRENDERSTATETYPE state)
{
    std::vector<DWORD> out;
    for (const d3d9sim::Command& c : Commands(device, d3d9sim::Op::SetRenderState))
        if (c.arg[0] == static_cast<DWORD>(state)) out.push_back(c.arg[1]);
    return out;
}

// A requirement with its own depth formats (none: a null list).
class DepthListRequirement : public CDX3DDeviceRequirement {
public:
    explicit DepthListRequirement(std::vector<D3DFORMAT> formats) : m_formats(std::move(formats)) {}
    UINT GetDepthFormats(const D3DFORMAT** list) override
    {
        *list = m_formats.empty() ? nullptr : m_formats.data();
        return static_cast<UINT>(m_formats.size());
    }

private:
    std::vector<D3DFORMAT> m_formats;
};

class DeviceFixture : public ::testing::Test {
protected:
    virtual d3d9sim::DeviceProfile Profile() const { return d3d9sim::DeviceProfile::Default(); }
    virtual CDX3DDeviceRequirement* Requirement() { return &requirement_; }

    void SetUp() override
    {
        baseline_ = d3d9sim::LiveObjectCount();
        saved_ = d3d9sim::GetDeviceProfile();
        d3d9sim::SetDeviceProfile(Profile());
        platform::SetDesktop(RECT{0, 0, 1280, 1024}, RECT{0, 0, 1280, 984});
        WNDCLASSEXA wc;
        wc.lpfnWndProc = LoggingProc;
        wc.lpszClassName = "Engine Device Test";
        RegisterClassExA(&wc);
        window_ = CreateWindowExA(0, "Engine Device Test", "device", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 700, 560,
                                  nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
        WindowLog().clear();
        DWORD error = 0;
        ASSERT_EQ(device_.Create(window_, window_, Requirement(), &error), 1) << std::hex << error;
        d3d9sim::GetRecorder(Device())->SetCommandsEnabled(true);
        d3d9sim::GetRecorder(Device())->Clear();
    }

    void TearDown() override
    {
        device_.Shutdown();
        EXPECT_EQ(d3d9sim::LiveObjectCount(), baseline_);
        d3d9sim::SetDeviceProfile(saved_);
        platform::ResetWindowManagerForTests();
    }

    IDirect3DDevice9* Device() const { return device_.GetDevice(); }

    // A second device on the window from another profile, shut down with
    // its holder; null when it cannot be made.
    struct DeviceCloser {
        void operator()(C3DDevice* d) const
        {
            d->Shutdown();
            delete d;
        }
    };
    using DevicePtr = std::unique_ptr<C3DDevice, DeviceCloser>;
    DevicePtr MakeDevice(const d3d9sim::DeviceProfile& profile)
    {
        d3d9sim::SetDeviceProfile(profile);
        DevicePtr device(new C3DDevice);
        DWORD error = 0;
        if (!device->Create(window_, window_, &requirement_, &error)) return nullptr;
        return device;
    }
    void ClearRecord() { d3d9sim::GetRecorder(Device())->Clear(); }

    // The preset lights the render state applies.
    CDefaultLights lights_;
    CDX3DDeviceRequirement requirement_;
    C3DDevice device_;
    HWND window_ = nullptr;
    long baseline_ = 0;
    d3d9sim::DeviceProfile saved_;
};

// A texture set whose one entry is a single texel of the colour.
inline CTextureSet* OneTexelSet(IDirect3DDevice9* device, D3DCOLOR colour)
{
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(device->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    std::memcpy(locked.pBits, &colour, 4);
    texture->UnlockRect(0);
    auto* set = new CTextureSet(1);
    set->PutEntry(0, WrapTextureEntry(texture));
    return set;
}

// A black frame seen through the effect camera, without depth test or
// culling; 0 when the device cannot begin one.
inline int BeginCameraFrame(C3DDevice& device, const CEffectCamera& camera)
{
    device.SetClearColour(0xFF000000);
    if (!device.BeginFrame()) return 0;
    device.GetDevice()->SetTransform(D3DTS_VIEW, &camera.view);
    device.GetDevice()->SetTransform(D3DTS_PROJECTION, &camera.projection);
    device.SetZEnable(FALSE);
    device.SetCullMode(D3DCULL_NONE);
    return 1;
}

}  // namespace enginetest
