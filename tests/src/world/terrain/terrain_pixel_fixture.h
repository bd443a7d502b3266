// The terrain fixture on the OpenGL backend (EGL, llvmpipe): the tests skip
// where no context can be made, and Frame draws one frame on the magenta
// clear colour and reads it back (RYO_PIXEL_DIR keeps it as a PNG file).
#pragma once

#include "../../../platform/d3d9/gl_fixture.h"
#include "d3d9/d3d9_sim.h"
#include "terrain_fixture.h"

namespace terraintest {

constexpr std::uint32_t kClear = 0xFFFF00FFu;

class TerrainPixelFixture : public TerrainFixture {
protected:
    d3d9sim::DeviceProfile Profile() const override { return d3d9test::GlProfile(); }
    void SetUp() override
    {
        TerrainFixture::SetUp();
        if (HasFatalFailure()) return;
        if (d3d9sim::BackendDescription(Device()) == "null") GTEST_SKIP() << "no OpenGL context can be made here";
        device_.SetFullViewport();
    }
    template <typename Draw>
    d3d9test::Pixels Frame(const char* name, Draw draw)
    {
        Device()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0);
        Device()->BeginScene();
        device_.SetDefaultRenderStates();
        device_.SetLighting(FALSE);
        draw();
        Device()->EndScene();
        d3d9test::Pixels p = d3d9test::ReadBackBuffer(Device());
        d3d9test::KeepPng(p, name);
        return p;
    }
};

}  // namespace terraintest
