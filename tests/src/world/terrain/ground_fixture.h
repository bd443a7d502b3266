// A ground of the generated tree on a device: the data tree written to a
// program folder, a camera, the town's resource file loaded (and its data
// file when asked), and a renderer that records what the ground submits.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "../../engine3d/device/device_fixture.h"
#include "data/datapath.h"
#include "engine3d/core/camera.h"
#include "engine3d/models/objectrenderer.h"
#include "field_env.h"
#include "ground_resources.h"
#include "recording_renderer.h"
#include "settings/options.h"
#include "test_support.h"
#include "world/terrain/ground.h"

namespace groundtest {

class GroundFixture : public enginetest::DeviceFixture {
protected:
    void SetUp() override
    {
        enginetest::DeviceFixture::SetUp();
        if (HasFatalFailure()) return;
        std::string error;
        ASSERT_TRUE(datagen::WriteDataTree(dir_.path(), error)) << error;
        camera_.SetProjection(D3DX_PI / 4.0f, 1.0f, 10.0f, 100000.0f);
        LookFrom({2500, 800, -2000, 1}, {2500, 100, 2500, 1});
    }
    void TearDown() override
    {
        ground_.reset();
        enginetest::DeviceFixture::TearDown();
    }
    void LookFrom(const D3DXVECTOR4& eye, const D3DXVECTOR4& target)
    {
        camera_.SetEyeAndTarget(eye, target);
        device_.SetCamera(&camera_);
        device_.UpdateCamera();
    }
    std::string ResourcePath(int id) const
    {
        std::string path;
        GetGroundResourcePath(id, path);
        return path;
    }
    // Where the resource file of id lies on disk.
    std::filesystem::path FilePath(int id) const { return datagen::ClientPath(dir_.path(), ResourcePath(id)); }
    // The ground of id from the tree (or from bytes written over its file).
    bool Load(int id = 1, DWORD flags = 0, DWORD level = 0)
    {
        ground_ = std::make_unique<CRyGround>();
        return ground_->LoadResourceFile(&device_, id, flags, level, ResourcePath(id));
    }
    bool LoadBytes(const datagen::Bytes& bytes, int id = 1)
    {
        EXPECT_TRUE(datagen::WriteFileBytes(FilePath(id), bytes));
        return Load(id);
    }
    // The town's data file with its occluders.
    bool LoadTownData()
    {
        data_ = datagen::MakeFieldEnvironmentFile(datagen::SampleTownEnvironment());
        CMemoryBlockFile file(data_.data(), static_cast<DWORD>(data_.size()));
        return ground_->LoadDataFile(data_.data(), file);
    }
    CRyGroundObject& Object(std::size_t i) { return *ground_->GetObjects()[i]; }

    testsupport::TempDir dir_;
    testsupport::ScopedProgramFolder folder_{dir_.path()};
    CCamera camera_;
    std::unique_ptr<CRyGround> ground_;
    datagen::Bytes data_;
};

// The sample's object indices.
enum {
    HOUSE = 0,
    TREE = 1,
    WALL = 2,
    PLANT = 3,
    LAUNDRY = 4,
    TENT = 5,
    FLAG_ON = 6,
    FLAG_OFF = 7,
    STALL = 8,
    SHIP1 = 9,
    SHIP3 = 11,
    SHED = 12,
    // The town's paving.
    PAVING = 13
};

}  // namespace groundtest
