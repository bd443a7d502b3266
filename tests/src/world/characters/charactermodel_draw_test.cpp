// The character model's drawing: the figure loaded from the generator's
// files, animated and drawn through the OpenGL backend (its pixels read
// back and written as PNG files when RYO_PIXEL_DIR names a folder), and the
// order of its parts and states on the recorded frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "../../../platform/d3d9/gl_fixture.h"
#include "chara_fixture.h"
#include "engine3d/core/camera.h"
#include "engine3d/core/light.h"
#include "engine3d/device/renderstate.h"

namespace {

using charatest::CharaFixture;

class CharacterDrawTest : public CharaFixture {
protected:
    void SetUp() override
    {
        CharaFixture::SetUp();
        if (HasFatalFailure()) return;
        camera_.SetProjection(0.8f, 700.0f / 560.0f, 10.0f, 5000.0f);
        camera_.SetEyeAndTarget(D3DXVECTOR4(0.0f, 110.0f, -320.0f, 1.0f), D3DXVECTOR4(0.0f, 90.0f, 0.0f, 1.0f));
        device_.SetCamera(&camera_);
        host_.camera = &camera_;
    }
    // One frame of the model on grey; the pixels read back.
    d3d9test::Pixels DrawFrame(CRyCharacterModel& model, const char* name)
    {
        device_.SetClearColour(0xFF404040);
        EXPECT_EQ(device_.BeginFrame(), 1);
        device_.UpdateCamera();
        CParallelLight lights[3];
        InitDefaultParallelLight(lights);
        ApplyParallelLights(lights, device_);
        device_.SetAmbient(0xFF606060);
        device_.SetCullMode(D3DCULL_NONE);
        Device()->BeginScene();
        float depth = 0.0f;
        if (model.IsVisible(&device_, &depth)) {
            model.DrawOpaque(&device_);
            model.DrawTranslucent(&device_);
        }
        Device()->EndScene();
        d3d9test::Pixels frame = d3d9test::ReadBackBuffer(Device());
        if (const char* dir = std::getenv("RYO_PIXEL_DIR")) {
            const auto png = d3d9test::EncodePng(frame);
            std::ofstream(std::string(dir) + "/" + name, std::ios::binary)
                .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        }
        device_.Present();
        return frame;
    }

    CCamera camera_;
};

TEST_F(CharacterDrawTest, TheFigureLoadsAnimatesAndReachesThePixels)
{
    if (d3d9sim::BackendDescription(Device()) == "null") GTEST_SKIP() << "no OpenGL context can be made here";
    CRyCharacterModel model;
    Dress(model);
    model.GetModelController().PlayMotion(&model, 1, FALSE, FALSE);
    // Pending: nothing is drawn.
    const d3d9test::Pixels empty = DrawFrame(model, "character_pending.png");
    for (UINT y = 0; y < empty.height; y += 7)
        for (UINT x = 0; x < empty.width; x += 7) ASSERT_EQ(empty.at(x, y) & 0xFFFFFF, 0x404040u) << x << "," << y;
    files_.Deliver();
    model.Update(0.0f);
    ASSERT_FALSE(model.IsLoading());
    model.GetModelController().PlayMotion(&model, 2, FALSE, FALSE);
    for (int i = 0; i < 10; ++i) model.Update(1.0f / 30.0f);
    const d3d9test::Pixels first = DrawFrame(model, "character_walk_a.png");
    for (int i = 0; i < 10; ++i) model.Update(1.0f / 30.0f);
    const d3d9test::Pixels second = DrawFrame(model, "character_walk_b.png");
    // The figure stands in the middle of the frame, grey beside it, its
    // parts told apart by their colours: the coat's red on the torso, the
    // light sleeves on the arms, the tan trousers on the legs and the skin
    // of the face and the hands (the brown hair above); the walk moves its
    // legs between frames.
    const UINT cx = first.width / 2;
    const struct {
        const char* part;
        int r, g, b;  // the colour of the generated part, lit
        int least;    // pixels at least
    } parts[] = {{"coat", 190, 40, 35, 500},
                 {"sleeves", 235, 225, 200, 100},
                 {"trousers", 185, 150, 100, 500},
                 {"skin", 242, 192, 153, 100},
                 {"hair", 89, 51, 25, 50}};
    int changed = 0;
    int found[std::size(parts)] = {};
    for (UINT y = 0; y < first.height; ++y)
        for (UINT x = 0; x < first.width; ++x) {
            const std::uint32_t a = first.at(x, y) & 0xFFFFFF, b = second.at(x, y) & 0xFFFFFF;
            if (a != b) ++changed;
            const int r = int(a >> 16), g = int((a >> 8) & 0xFF), bl = int(a & 0xFF);
            // By the proportions of the channels: the light makes it
            // brighter or darker, not another colour.
            for (std::size_t i = 0; i < std::size(parts); ++i) {
                const auto& p = parts[i];
                const float k = float(r + g + bl) / float(p.r + p.g + p.b);
                found[i] += k > 0.3f && std::abs(r - int(float(p.r) * k)) < 14 &&
                            std::abs(g - int(float(p.g) * k)) < 14 && std::abs(bl - int(float(p.b) * k)) < 14;
            }
        }
    for (std::size_t i = 0; i < std::size(parts); ++i) EXPECT_GE(found[i], parts[i].least) << parts[i].part;
    EXPECT_GT(changed, 50);
    EXPECT_EQ(first.at(10, first.height / 2) & 0xFFFFFF, 0x404040u);
    EXPECT_NE(first.at(cx, first.height / 2) & 0xFFFFFF, 0x404040u);
}

}  // namespace
