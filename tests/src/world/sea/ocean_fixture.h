// An ocean's world in a test: a device on a real window (recording, or the
// OpenGL backend), the game options it applies, the generated ocean texture
// in a program folder, the game's resource library with its shaders, a
// texture creator on the device, and an environment that records what the
// ocean asks of it.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include <string>
#include <vector>

#include "../../engine3d/device/device_fixture.h"
#include "app/services/gameresources.h"
#include "data/datapath.h"
#include "datagen.h"
#include "mfc/resource.h"
#include "ocean_textures.h"
#include "engine3d/resources/rytexturecreator.h"
#include "settings/options.h"
#include "test_support.h"
#include "win32/module.h"
#include "world/sea/ocean.h"

namespace oceantest {

// The environment with every call-back recorded (with the render target the
// device drew into at the time) and a few answers a test may change.
class RecordingEnvironment : public CRyOceanEnvironment {
public:
    struct SCall {
        std::string name;
        IDirect3DSurface9* target;  // not counted: compared only
    };
    void RenderReflection(C3DDevice* device) override
    {
        Record("reflection", device);
        if (onReflection) onReflection(device);
    }
    void RenderRefraction(C3DDevice* device) override
    {
        Record("refraction", device);
        if (onRefraction) onRefraction(device);
    }
    void RenderShoal(C3DDevice* device) override { Record("shoal", device); }
    void RenderFoam(C3DDevice* device) override { Record("foam", device); }
    void RenderShadowCasters(C3DDevice* device) override
    {
        Record("casters", device);
        if (onShadowCasters) onShadowCasters(device);
    }
    void RenderShadowReceivers(C3DDevice* device) override { Record("receivers", device); }
    int GetShadowBlur() const override { return shadowBlur; }
    float GetFadeDistance() const override { return fadeDistance; }
    C3DResource* LoadOceanTexture() override { return failTexture ? nullptr : CRyOceanEnvironment::LoadOceanTexture(); }
    int GetOceanType() const override { return oceanType >= 0 ? oceanType : CRyOceanEnvironment::GetOceanType(); }

    std::vector<std::string> Names() const
    {
        std::vector<std::string> out;
        for (const SCall& c : calls) out.push_back(c.name);
        return out;
    }

    std::vector<SCall> calls;
    int shadowBlur = 0;
    float fadeDistance = kDefaultFadeDistance;
    bool failTexture = false;
    int oceanType = -1;
    std::function<void(C3DDevice*)> onReflection;
    std::function<void(C3DDevice*)> onRefraction;
    std::function<void(C3DDevice*)> onShadowCasters;

private:
    void Record(const char* name, C3DDevice* device)
    {
        IDirect3DSurface9* target = nullptr;
        if (device->GetDevice()->GetRenderTarget(0, &target) == D3D_OK && target) target->Release();
        calls.push_back({name, target});
    }
};

// Surface 0 of a texture, for comparing with a recorded target.
inline IDirect3DSurface9* SurfaceOf(IDirect3DTexture9* texture)
{
    IDirect3DSurface9* surface = nullptr;
    if (!texture || texture->GetSurfaceLevel(0, &surface) != D3D_OK) return nullptr;
    surface->Release();
    return surface;
}

class OceanFixture : public enginetest::DeviceFixture {
protected:
    void SetUp() override
    {
        enginetest::DeviceFixture::SetUp();
        if (HasFatalFailure()) return;
        datagen::WriteFileBytes(datagen::ClientPath(data_.path(), GetDataFileRelativePath(55)),
                                datagen::OceanTextureFile());
        RegisterGameResources();
        savedResources_ = AfxGetResourceHandle();
        AfxSetResourceHandle(LoadLibraryA(kResourceLibraryName));
        // The client's creator, which converts the palette frames of the
        // ocean texture for a device without palette textures.
        InitTextureFormatSnapshot(&device_, {0, 64});
        creator_.SetDevice(&device_);
        device_.SetTextureCreator(&creator_);
        environment_.SetEnvironmentDevice(&device_);
    }
    void TearDown() override
    {
        AfxSetResourceHandle(savedResources_);
        ShutdownTextureFormatSnapshot();
        enginetest::DeviceFixture::TearDown();
    }

    // Options stored as given (reflect, refract, shoal, wave, sun), applied
    // to the device.
    void Apply(int reflect, int refract, int shoal, int wave, int sun, C3DDevice* device = nullptr)
    {
        options_.SetSeaOption(CGameOptions::OCEAN_REFLECT, reflect);
        options_.SetSeaOption(CGameOptions::OCEAN_REFRACT, refract);
        options_.SetSeaOption(CGameOptions::OCEAN_SHOAL, shoal);
        options_.SetSeaOption(CGameOptions::OCEAN_WAVE, wave);
        options_.SetSeaOption(CGameOptions::OCEAN_SUN, sun);
        options_.ApplyOceanOptions(device ? *device : device_);
    }

    testsupport::TempDir data_;
    testsupport::ScopedProgramFolder folder_{data_.path()};
    CGameOptions options_;
    CTextureFormatSnapshot snapshot_;
    CRyTextureCreator creator_;
    RecordingEnvironment environment_;
    HINSTANCE savedResources_ = nullptr;
};

}  // namespace oceantest
