// The sea world's terrain in a test: a recording device with the client's
// texture creator, the game options, the generated terrain world in a
// program folder, a camera, and a terrain created on them.
#pragma once

#include <memory>
#include <string>

#include "../../engine3d/device/device_fixture.h"
#include "data/datapath.h"
#include "engine3d/resources/rytexturecreator.h"
#include "settings/options.h"
#include "terrain_world.h"
#include "test_support.h"
#include "world/terrain/lodterrain.h"

namespace terraintest {

// One tile of the generated world in world units.
inline constexpr float kTile = datagen::kTerrainTileCells * datagen::kTerrainWorldCellSize * 100.0f;
inline constexpr float kCell = datagen::kTerrainWorldCellSize * 100.0f;

class TerrainFixture : public enginetest::DeviceFixture {
protected:
    void SetUp() override
    {
        enginetest::DeviceFixture::SetUp();
        if (HasFatalFailure()) return;
        std::string error;
        ASSERT_TRUE(datagen::WriteTerrainWorld(data_.path(), error)) << error;
        InitTextureFormatSnapshot(&device_, {0, 64});
        creator_.SetDevice(&device_);
        device_.SetTextureCreator(&creator_);
        camera_.SetProjection(D3DX_PI / 4.0f, 1.0f, 100.0f, 2000000.0f);
        LookFrom(D3DXVECTOR4(0.0f, 50000.0f, 0.0f, 1.0f), D3DXVECTOR4(1.0f, 50000.0f, 1.0f, 1.0f));
    }
    void TearDown() override
    {
        if (terrain_) terrain_->Destroy(&device_);
        terrain_.reset();
        ShutdownTextureFormatSnapshot();
        enginetest::DeviceFixture::TearDown();
    }
    void LookFrom(const D3DXVECTOR4& eye, const D3DXVECTOR4& target)
    {
        camera_.SetEyeAndTarget(eye, target);
        device_.SetCamera(&camera_);
        device_.UpdateCamera();
    }
    // A terrain with "maxlod" levels, its origin tile at (x, z).
    CRyLODTerrain& Make(int levels = 3, int originX = 62, int originZ = 2)
    {
        terrain_ = std::make_unique<CRyLODTerrain>();
        EXPECT_TRUE(terrain_->Create(&device_));
        // As "maxlod" would give it; the first window load makes the pool
        // for it.
        terrain_->SetLevelCount(static_cast<BYTE>(levels));
        terrain_->SetFarDistance(camera_.GetFar());
        terrain_->SetOrigin(originX, originZ);
        return *terrain_;
    }
    int Loaded() const
    {
        int n = 0;
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column) n += terrain_->GetWindowMap(column, row) ? 1 : 0;
        return n;
    }

    testsupport::TempDir data_;
    testsupport::ScopedProgramFolder folder_{data_.path()};
    CGameOptions options_;
    CRyTextureCreator creator_;
    CCamera camera_;
    std::unique_ptr<CRyLODTerrain> terrain_;
};

}  // namespace terraintest
