// The character model's frame on the renderer's side: culling, the fade near
// the camera and of see-through characters, the face's detail by distance,
// and the parts' order, colours and states on the recorded frame.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "chara_fixture.h"
#include "engine3d/core/camera.h"

namespace {

using charatest::CharaFixture;
using charatest::TestOwner;
using d3d9sim::Op;

class CharacterCullTest : public CharaFixture {
protected:
    void SetUp() override
    {
        CharaFixture::SetUp();
        if (HasFatalFailure()) return;
        camera_.SetProjection(0.8f, 700.0f / 560.0f, 10.0f, 5000.0f);
        device_.SetCamera(&camera_);
        host_.camera = &camera_;
    }
    // The camera at eye looking at target; the device takes its view.
    void Look(const D3DXVECTOR4& eye, const D3DXVECTOR4& target)
    {
        camera_.SetEyeAndTarget(eye, target);
        device_.UpdateCamera();
    }
    // Loaded, in view from the front, and drawn opaque on a fresh record.
    void LoadAndDrawOpaque(CRyCharacterModel& model)
    {
        files_.Deliver();
        model.Update(0.0f);
        Look({0, 100, -600, 1}, {0, 90, 0, 1});
        ASSERT_EQ(Cull(model), 1);
        ClearRecord();
        Device()->BeginScene();
        model.DrawOpaque(&device_);
        Device()->EndScene();
    }
    int Cull(CRyCharacterModel& model)
    {
        float depth = 0.0f;
        return model.IsVisible(&device_, &depth);
    }

    CCamera camera_;
};

TEST_F(CharacterCullTest, TheFadeNearTheCameraAndOfSeeThroughFigures)
{
    CRyCharacterModel model;
    TestOwner owner;
    model.SetOwner(&owner);
    Dress(model);
    EXPECT_EQ(Cull(model), 0);  // loading
    files_.Deliver();
    model.Update(0.0f);

    // Far in front: drawn at full opacity.
    Look({0, 100, -600, 1}, {0, 90, 0, 1});
    EXPECT_EQ(Cull(model), 1);
    model.Update(0.1f);
    EXPECT_FLOAT_EQ(model.GetOpacity(), 1.0f);
    // Behind the camera: out of the frustum, no longer shown.
    Look({0, 100, -600, 1}, {0, 90, -1200, 1});
    EXPECT_EQ(Cull(model), 0);
    EXPECT_FALSE(model.IsShown());
    // The camera's eye inside the figure: hidden at once, without a fade.
    model.SetShown(TRUE);
    Look({0, 90, -5, 1}, {0, 90, 100, 1});
    EXPECT_EQ(Cull(model), 0);
    EXPECT_FALSE(model.IsShown());
    EXPECT_EQ(model.GetOpacity(), 0.0f);
    EXPECT_EQ(model.GetFadeMode(), 0);
    // Back in view, near but clear of it: fades in from 0 over 0.5 s.
    Look({0, 100, -200, 1}, {0, 90, 0, 1});
    EXPECT_EQ(Cull(model), 1);
    EXPECT_EQ(model.GetOpacity(), 0.0f);
    EXPECT_EQ(model.GetFadeMode(), 2);
    model.SetShown(TRUE);
    model.Update(0.25f);
    EXPECT_NEAR(model.GetOpacity(), 0.5f, 1e-5f);
    model.Update(0.5f);
    EXPECT_FLOAT_EQ(model.GetOpacity(), 1.0f);
    EXPECT_EQ(model.GetFadeMode(), 0);
    // The camera looking up more than 5 degrees fades the own character
    // out; another character does not react.
    Look({0, 50, -200, 1}, {0, 120, 0, 1});
    EXPECT_EQ(Cull(model), 1);
    EXPECT_EQ(model.GetFadeMode(), 2);
    owner.own = TRUE;
    EXPECT_EQ(Cull(model), 1);
    EXPECT_EQ(model.GetFadeMode(), 1);
    model.Update(0.25f);
    EXPECT_NEAR(model.GetOpacity(), 0.5f, 1e-5f);
    model.Update(1.0f);
    EXPECT_EQ(model.GetOpacity(), 0.0f);
    // A see-through character is held at 0.6, fading in or not.
    owner.own = FALSE;
    owner.seeThrough = TRUE;
    model.FadeIn(0.5f);
    model.Update(0.1f);
    EXPECT_FLOAT_EQ(model.GetOpacity(), 0.6f);
    model.Update(1.0f);
    EXPECT_FLOAT_EQ(model.GetOpacity(), 0.6f);
    model.SetOwner(nullptr);
}

TEST_F(CharacterCullTest, TheFaceTakesItsFarModelBeyondAThousandUnits)
{
    // Face variant 1 (the near face) is the hair's model here.
    datagen::Bytes parts = datagen::SampleCharaParts();
    std::vector<std::vector<std::vector<datagen::Bytes>>> slots(1, std::vector<std::vector<datagen::Bytes>>(9));
    slots[0][0] = {datagen::CharaPartEntry(2, 1, {}), datagen::CharaPartEntry(3, 1, {})};
    LoadTables(parts, datagen::MakeCharaPartIndex({{0, 0}}, {datagen::CharaBodyRecord(1, -1, 180, 160, 30)}, slots));
    CRyCharacterModel model;
    model.SetBodyType(0);
    model.SetFace(1, 0);
    files_.Deliver();
    model.Update(0.0f);
    ASSERT_NE(model.GetNearFace(), nullptr);
    ASSERT_NE(model.GetNearFace(), model.GetFarFace());
    // Facing the camera 300 units away with the eyes shut (a held
    // expression): the near face.
    Look({0, 160, 300, 1}, {0, 160, 0, 1});
    model.GetModelController().SetExpression(&model, 3, 10.0f);
    model.Update(0.5f);
    EXPECT_EQ(model.GetPart(0).GetModelData(), model.GetNearFace());
    // 1200 units away: the far face.
    Look({0, 160, 1200, 1}, {0, 160, 0, 1});
    EXPECT_EQ(Cull(model), 1);
    EXPECT_EQ(model.GetPart(0).GetModelData(), model.GetFarFace());
}

// Which part each draw of the frame belongs to, by the diffuse colour of
// the material it was drawn with.
std::vector<std::string> DrawnParts(IDirect3DDevice9* device)
{
    const std::map<std::string, std::vector<float>> colours = {
        {"hair", {0.35f, 0.2f, 0.1f}},
        {"coat", {190 / 255.0f, 40 / 255.0f, 35 / 255.0f}},
        {"sleeves", {235 / 255.0f, 225 / 255.0f, 200 / 255.0f}},
        {"trousers", {185 / 255.0f, 150 / 255.0f, 100 / 255.0f}},
        {"hands", {240 / 255.0f, 190 / 255.0f, 150 / 255.0f}},
        {"face", {0.95f, 0.75f, 0.6f}},
    };
    std::vector<std::string> out;
    std::string current = "other";
    for (const d3d9sim::Command& c : d3d9sim::GetRecorder(device)->Current().commands) {
        if (c.op == Op::SetMaterial) {
            current = "other";
            for (const auto& [name, rgb] : colours)
                if (std::fabs(c.values[0] - rgb[0]) < 1e-3f && std::fabs(c.values[1] - rgb[1]) < 1e-3f &&
                    std::fabs(c.values[2] - rgb[2]) < 1e-3f)
                    current = name;
        } else if (c.op == Op::Draw && (out.empty() || out.back() != current)) {
            out.push_back(current);
        }
    }
    return out;
}

TEST_F(CharacterCullTest, PartsDrawInTheirOrderWithTheirColourSlots)
{
    CRyCharacterModel model(TRUE);
    Dress(model);
    LoadAndDrawOpaque(model);
    // Cloth pieces first (their own materials), then hair, the clothing's
    // coat, sleeves and trousers from colour slots 4 to 6, the hands from
    // slot 10 and the face.
    const std::vector<std::string> expected = {"other", "hair", "coat", "sleeves", "trousers", "hands", "face"};
    EXPECT_EQ(DrawnParts(Device()), expected);
    // The ground flag asks for the character light at the model's place.
    ASSERT_EQ(host_.lights.size(), 1u);
    // The translucent pass of a fully shown figure draws nothing opaque
    // again; a fading figure draws its parts twice around a cull switch.
    ClearRecord();
    model.SetOpacity(0.5f);
    Device()->BeginScene();
    model.DrawOpaque(&device_);
    EXPECT_TRUE(enginetest::Commands(Device(), Op::Draw).empty());
    model.DrawTranslucent(&device_);
    Device()->EndScene();
    EXPECT_FALSE(enginetest::Commands(Device(), Op::Draw).empty());
    const std::vector<DWORD> culls = enginetest::RenderStates(Device(), D3DRS_CULLMODE);
    ASSERT_FALSE(culls.empty());
    EXPECT_EQ(culls.back(), static_cast<DWORD>(D3DCULL_NONE));
    // With the pass's bit 7 a depth-only prepass instead: colour writes off
    // and on again around it, alpha greater than 0.95, no cull change.
    ClearRecord();
    device_.SetPassFlags(0x80);
    Device()->BeginScene();
    model.DrawTranslucent(&device_);
    Device()->EndScene();
    device_.SetPassFlags(0);
    const std::vector<DWORD> writes = enginetest::RenderStates(Device(), D3DRS_COLORWRITEENABLE);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0], 0u);
    EXPECT_EQ(writes[1], 0xFu);
    EXPECT_EQ(enginetest::RenderStates(Device(), D3DRS_ALPHAFUNC), std::vector<DWORD>{D3DCMP_GREATER});
    EXPECT_TRUE(enginetest::RenderStates(Device(), D3DRS_CULLMODE).empty());
    // Colour slot 0 set by the caller reaches no parameter of the face (it
    // has none) but is kept for the body's.
    model.SetFace(1, 0x00112233);
    EXPECT_NEAR(model.GetColourA(0).x, 0x33 / 255.0f, 1e-6f);
    EXPECT_NEAR(model.GetColourB(0).z, 0x11 / 255.0f, 1e-6f);
}

TEST_F(CharacterCullTest, TheClothingWithAMotionSetDrawsWithTheAlphaTest)
{
    datagen::Bytes parts =
        datagen::MakeCharaParts({{}, {}, {{1, datagen::CharaAppearance({0, -1, -1, -1}, 0x200)}}, {}, {}, {}, {}}, {});
    LoadTables(parts, datagen::SampleCharaPartIndex());
    CRyCharacterModel model;
    model.SetBodyType(0);
    model.SetPart(2, 1);
    LoadAndDrawOpaque(model);
    const std::vector<DWORD> alpha = enginetest::RenderStates(Device(), D3DRS_ALPHATESTENABLE);
    ASSERT_GE(alpha.size(), 2u);
    EXPECT_EQ(alpha.front(), 1u);
    EXPECT_EQ(alpha.back(), 0u);
}

}  // namespace
