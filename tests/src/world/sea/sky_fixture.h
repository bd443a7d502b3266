// The sea sky's world in a test: the ocean fixture's device, options and
// texture creator, with the generated sky data files (63, 66, 67, 69) in
// the program folder and a camera on the device.
#pragma once

#include "data/datapath.h"
#include "ocean_fixture.h"
#include "sky_data.h"

namespace skytest {

inline bool SameVector(const D3DXVECTOR4& a, const D3DXVECTOR4& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

class SkyFixture : public oceantest::OceanFixture {
protected:
    void SetUp() override
    {
        OceanFixture::SetUp();
        if (HasFatalFailure()) return;
        WriteData(63, datagen::SunMoonFile());
        WriteData(66, datagen::SnowFlakeTexture());
        WriteData(67, datagen::StarFile());
        WriteData(69, datagen::RainRingTexture());
        camera_.SetProjection(D3DX_PI / 4.0f, 1.0f, 10.0f, 100000.0f);
        LookAt(D3DXVECTOR4(0.0f, 0.0f, 1.0f, 0.0f));
    }
    void WriteData(unsigned id, const datagen::Bytes& bytes)
    {
        datagen::WriteFileBytes(datagen::ClientPath(data_.path(), GetDataFileRelativePath(id)), bytes);
    }
    // The camera at the origin, looking along the direction.
    void LookAt(const D3DXVECTOR4& direction)
    {
        camera_.SetEyeAndTarget(D3DXVECTOR4(0.0f, 0.0f, 0.0f, 1.0f),
                                D3DXVECTOR4(direction.x * 100.0f, direction.y * 100.0f, direction.z * 100.0f, 1.0f));
        device_.SetCamera(&camera_);
    }

    CCamera camera_;
};

}  // namespace skytest
