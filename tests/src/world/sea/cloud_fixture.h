// The clouds' world in a test: a device (recording, or the OpenGL backend
// for the pixel tests), the game options, the generated sun and moon pack
// and cloud files (63, 64, 65, 68) in a program folder, a texture creator
// on the device, a camera, and this fixture as the effect host that serves
// the generated flare texture set.
#pragma once

#include <gtest/gtest.h>

#include <map>

#include "../../engine3d/device/device_fixture.h"
#include "cloud_data.h"
#include "common/hostregistration.h"
#include "data/datafile.h"
#include "data/datapath.h"
#include "datagen.h"
#include "engine3d/core/camera.h"
#include "engine3d/effects/effectmanager.h"
#include "engine3d/resources/rytexturecreator.h"
#include "settings/options.h"
#include "sky_data.h"
#include "test_support.h"
#include "world/environment/seaenvironment.h"

namespace cloudtest {

class CloudFixture : public enginetest::DeviceFixture, public IEffectHost {
protected:
    void SetUp() override
    {
        enginetest::DeviceFixture::SetUp();
        if (HasFatalFailure()) return;
        WriteData(63, datagen::SunMoonFile());
        WriteData(64, datagen::CloudPieceFile());
        WriteData(65, datagen::CloudPlaneTexture());
        WriteData(68, datagen::FarCloudFile());
        InitTextureFormatSnapshot(&device_, {0, 64});
        creator_.SetDevice(&device_);
        device_.SetTextureCreator(&creator_);
        camera_.SetProjection(D3DX_PI / 4.0f, 1.0f, 10.0f, 10000.0f);
        Look(D3DXVECTOR4(0.0f, 0.0f, 0.0f, 1.0f), D3DXVECTOR4(0.0f, 0.0f, -1.0f, 0.0f));
        CloudRendererShare() = 0.1f;
    }
    void TearDown() override
    {
        for (auto& [id, resource] : served_) resource->Release();
        served_.clear();
        device_.SetCamera(nullptr);
        ShutdownTextureFormatSnapshot();
        enginetest::DeviceFixture::TearDown();
    }
    void WriteData(unsigned id, const datagen::Bytes& bytes)
    {
        datagen::WriteFileBytes(datagen::ClientPath(data_.path(), GetDataFileRelativePath(id)), bytes);
    }
    // The camera at the eye, looking along the direction.
    void Look(const D3DXVECTOR4& eye, const D3DXVECTOR4& direction)
    {
        camera_.SetEyeTargetUp(
            eye,
            D3DXVECTOR4(eye.x + direction.x * 100.0f, eye.y + direction.y * 100.0f, eye.z + direction.z * 100.0f, 1.0f),
            D3DXVECTOR4(0.0f, 1.0f, 0.0f, 0.0f));
        device_.SetCamera(&camera_);
        device_.SetFullViewport();
        device_.UpdateCamera();
    }

    C3DResource* GetTextureResource(DWORD id) override
    {
        if (id != datagen::kFlareTextureSet || noFlareSet_) return nullptr;
        if (!served_.count(id)) {
            const datagen::Bytes bytes = datagen::FlareTextureSet();
            CMemoryBlockFile file(bytes.data(), static_cast<DWORD>(bytes.size()));
            C3DResource* set = creator_.CreateFromFile(file);
            if (!set) return nullptr;
            served_[id] = set;
        }
        served_[id]->AddRef();
        return served_[id];
    }
    C3DResource* GetEffectDataResource(DWORD) override { return nullptr; }
    BOOL GetEffectTableRow(DWORD, SHORT*) override { return FALSE; }

    testsupport::TempDir data_;
    testsupport::ScopedProgramFolder folder_{data_.path()};
    CGameOptions options_;
    CCloudRendererShare brightness_;
    CTextureFormatSnapshot snapshot_;
    CRyTextureCreator creator_;
    CCamera camera_;
    std::map<DWORD, C3DResource*> served_;
    bool noFlareSet_ = false;
    CHostRegistration<IEffectHost> host_{this};
};

}  // namespace cloudtest
