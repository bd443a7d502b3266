// The character's cloth pieces and ponytails: the character manager makes
// the character's classes, which draw with the fade of the character model
// they hang from, on the recording device and through the OpenGL backend.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "../../../platform/d3d9/gl_fixture.h"
#include "../../engine3d/cloth/cloth_model.h"
#include "../../engine3d/cloth/cloth_skeleton.h"
#include "../../engine3d/device/device_fixture.h"
#include "../../engine3d/core/shared_bytes.h"
#include "cloth_data.h"
#include "data/datafile.h"
#include "engine3d/models/modeldata.h"
#include "world/characters/characterclothobject.h"
#include "world/characters/charactermodel.h"

namespace {

using d3d9sim::Op;
using enginetest::Commands;

// Builds cloth and ponytail objects from generated data, hangs them from a character model through
// a bone connector and checks how the model's opacity reaches the materials they draw with. The
// fixture loads one body model per test and supplies the loaders and a reader of the recorded
// materials; a derived fixture swaps in the OpenGL profile, so the same loaders feed a check on
// pixels. In both tests the objects on the character go first, then the models drop the body data,
// then the cloth resources are released, and TearDown gives up the body last.
class CharacterClothTest : public enginetest::DeviceFixture {
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        cloth_.SetDevice(&device_, &device_);
        models_.SetDevice(&device_);
        models_.SetUsage(D3DUSAGE_WRITEONLY);
        const datagen::Bytes file = datagen::MakeXkmd(enginetest::ClothBodyModel());
        CMemoryBlockFile in(file.data(), static_cast<DWORD>(file.size()));
        body_ = static_cast<CModelData*>(models_.CreateFromFile(in));
        // A failure here skips the test body, but TearDown still runs, which is why body_ starts
        // as null and is tested before its release.
        ASSERT_NE(body_, nullptr);
    }
    void TearDown() override
    {
        // Released while the fixture's device still exists, so before the base TearDown.
        if (body_) body_->Release();
        DeviceFixture::TearDown();
    }
    C3DResource* Load(const datagen::Bytes& bytes)
    {
        enginetest::SharedBytes shared(bytes);
        return cloth_.CreateFromMemory(shared.buffer, shared.size);
    }
    // Part 0 with the mesh's kind-2 material (ambient (0.2, 0.6, 1), alpha
    // 1), part 1 without a lighting material; no textures.
    C3DResource* LoadCloth()
    {
        datagen::ClothFileSpec spec = enginetest::ThreePartCloth();
        // Both pass lists of the three-part sample are replaced, so an opaque draw has exactly
        // these two subsets and the material sequence can be predicted.
        spec.mesh.firstPass = {enginetest::Subset(spec, 0, 0x8, 1, 0), enginetest::Subset(spec, 1, 0x0, 0, 0)};
        spec.mesh.secondPass.clear();
        return Load(datagen::MakeClothFile(spec));
    }
    // Diffuse and ambient of each material sent.
    std::vector<std::vector<float>> Materials()
    {
        std::vector<std::vector<float>> out;
        // A material's values are recorded in D3DMATERIAL9 order, so the first eight floats are
        // diffuse RGBA followed by ambient RGBA.
        for (const auto& c : Commands(Device(), Op::SetMaterial))
            out.emplace_back(c.values.begin(), c.values.begin() + 8);
        return out;
    }

    CClothSimDataCreator cloth_;
    CModelDataCreator models_;
    CModelData* body_ = nullptr;
};

TEST_F(CharacterClothTest, ACharacterFadingToHalfDrawsItsClothMaterialsTimesItsAlpha)
{
    C3DResource* cloth = LoadCloth();
    C3DResource* pony = Load(datagen::MakePonytailFile(datagen::SamplePonytailSpec()));
    ASSERT_TRUE(cloth && pony);
    {
        // Declared before the connector and the manager, so the model is destroyed after both of
        // them.
        CRyCharacterModel model;
        model.SetModelData(body_);
        CModelBoneConnector connector(&model);
        CRyCharacterClothManager manager;
        // The dynamic_cast yields null if the manager made a plain engine class, so the assertion
        // on a and b also checks which classes were created.
        auto* a = dynamic_cast<CRyCharacterClothObject*>(manager.CreateObject(cloth, &connector));
        auto* b = dynamic_cast<CRyCharacterPonytailObject*>(manager.CreateObject(pony, &connector));
        ASSERT_TRUE(a && b);
        EXPECT_TRUE(a->IsKindOf(CClothObject::GetClassTypeID()));
        EXPECT_TRUE(b->IsKindOf(CPonytailObject::GetClassTypeID()));
        // IsKindOf accepts a base class while IsTypeOf wants the exact one, so this shows that the
        // character class has a type ID of its own.
        EXPECT_FALSE(a->IsTypeOf(CClothObject::GetClassTypeID()));
        D3DMATERIAL9 fade{};
        // Fully shown: no override, the mesh's material as it is.
        EXPECT_EQ(a->GetMaterialOverride(&fade), 0);
        ClearRecord();
        a->DrawOpaque(&device_);
        EXPECT_EQ(Materials().front(), (std::vector<float>{0, 0, 0, 1, 0.2f, 0.6f, 1, 1}));

        model.SetOpacity(0.5f);
        for (CClothSimObject* o : {static_cast<CClothSimObject*>(a), static_cast<CClothSimObject*>(b)}) {
            fade = D3DMATERIAL9{};
            // A stale value that the override must overwrite: the comparison below covers all 17
            // floats of the material, and the last one, Power, has to come back as 0.
            fade.Power = 7.0f;
            ASSERT_EQ(o->GetMaterialOverride(&fade), 1);
            EXPECT_EQ(std::vector<float>(&fade.Diffuse.r, &fade.Diffuse.r + 17),
                      (std::vector<float>{1, 1, 1, 0.5f, 1, 1, 1, 0.5f, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
        }
        // Drops the commands of the fully shown draw, so the count of three below belongs to the
        // faded draw alone.
        ClearRecord();
        a->DrawOpaque(&device_);
        // Part 0: the kind-2 material times (1, 1, 1, 0.5); part 1: the fade
        // material itself; then the reset.
        const auto materials = Materials();
        ASSERT_EQ(materials.size(), 3u);
        // Multiplied channel by channel: ambient (0.2, 0.6, 1) times 1 stays as it is, and alpha 1
        // times 0.5 gives 0.5.
        EXPECT_EQ(materials[0], (std::vector<float>{0, 0, 0, 0.5f, 0.2f, 0.6f, 1, 0.5f}));
        EXPECT_EQ(materials[1], (std::vector<float>{1, 1, 1, 0.5f, 1, 1, 1, 0.5f}));
        // With the vertex colour as the diffuse source the material's alpha would not count, and
        // the fade would be lost.
        EXPECT_EQ(enginetest::RenderStates(Device(), D3DRS_DIFFUSEMATERIALSOURCE).front(),
                  static_cast<DWORD>(D3DMCS_MATERIAL));
        // The geometry pass asks for no override.
        ClearRecord();
        a->DrawOpaqueEx(&device_);
        EXPECT_TRUE(Materials().empty());

        // A cloth on another connector reaches no character model.
        enginetest::Skeleton skeleton(4);
        enginetest::CCallbackBoneConnector callback = skeleton.Connector();
        CRyCharacterClothManager other;
        // Made from the same cloth data while the model is still at 0.5, so a result of 0 shows
        // that the fade comes through the connector and not from the shared data.
        CClothSimObject* c = other.CreateObject(cloth, &callback);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->GetMaterialOverride(&fade), 0);
        // The objects go while the model and connector they hang from are still whole; only then
        // does the model let go of its data.
        manager.DeleteAll();
        model.SetModelData(nullptr);
    }
    cloth->Release();
    pony->Release();
}

// Through the OpenGL backend.
class CharacterClothPixelsTest : public CharacterClothTest {
protected:
    d3d9sim::DeviceProfile Profile() const override { return d3d9test::GlProfile(); }
};

TEST_F(CharacterClothPixelsTest, AHalfFadedCharactersClothLetsHalfTheBlackThrough)
{
    // The null backend renders no pixels to compare.
    if (d3d9sim::BackendDescription(Device()) == "null") GTEST_SKIP() << "no OpenGL context can be made here";
    C3DResource* cloth = LoadCloth();
    ASSERT_NE(cloth, nullptr);
    {
        // Two characters sharing the data, the right one at half opacity.
        CRyCharacterModel shown, fading;
        shown.SetModelData(body_);
        fading.SetModelData(body_);
        D3DXMATRIX right;
        D3DXMatrixTranslation(&right, 45, 0, 0);
        fading.SetWorldMatrix(right);
        fading.SetOpacity(0.5f);
        CModelBoneConnector toShown(&shown), toFading(&fading);
        CRyCharacterClothManager manager;
        auto* a = static_cast<CClothObject*>(manager.CreateObject(cloth, &toShown));
        auto* b = static_cast<CClothObject*>(manager.CreateObject(cloth, &toFading));
        ASSERT_TRUE(a && b);
        // Twenty steps of 1/60 s, a third of a second of simulation, before the positions are
        // drawn and sampled.
        for (int i = 0; i < 20; ++i) manager.UpdateAll(1.0f / 60);

        // The view maps x -10..80 and y -75..10; lit by a white ambient only.
        device_.SetClearColour(0xFF000000);
        ASSERT_EQ(device_.BeginFrame(), 1);
        D3DXMATRIX identity, projection;
        D3DXMatrixIdentity(&identity);
        D3DXMatrixIdentity(&projection);
        projection.m[0][0] = 2.0f / 90.0f;
        // Row vectors, so the offset sits in row 3: x = -10 gives -20/90 - 1 + 20/90 = -1, and x =
        // 80 gives 160/90 - 1 + 20/90 = 1.
        projection.m[3][0] = -1.0f + 10.0f * 2.0f / 90.0f;
        projection.m[1][1] = 2.0f / 85.0f;
        // In the same way y = -75 lands on -1 and y = 10 on 1.
        projection.m[3][1] = -1.0f + 75.0f * 2.0f / 85.0f;
        projection.m[2][2] = 0.5f;
        // Depth becomes 0.5z + 0.5, so z from -1 to 1 falls within Direct3D's 0 to 1 range.
        projection.m[3][2] = 0.5f;
        Device()->SetTransform(D3DTS_VIEW, &identity);
        Device()->SetTransform(D3DTS_PROJECTION, &projection);
        device_.SetZEnable(FALSE);
        device_.SetCullMode(D3DCULL_NONE);
        device_.SetLighting(TRUE);
        // With no light adding to it, the lit colour is the material's ambient times white, that
        // is, the ambient itself.
        device_.SetAmbient(0xFFFFFFFF);
        device_.SetAlphaBlendEnable(TRUE);
        // Over the black clear colour this leaves colour times alpha, so half opacity halves each
        // channel.
        device_.SetBlendFunc(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
        Device()->BeginScene();
        manager.DrawAll(&device_);
        Device()->EndScene();
        // Read before Present, which may leave the back buffer's contents undefined.
        const d3d9test::Pixels frame = d3d9test::ReadBackBuffer(Device());
        d3d9test::KeepPng(frame, "character_cloth_fade");
        device_.Present();

        // The middle of a cell of each part: particles 5, 6, 9, 10 (part 0)
        // and 13, 14, 17, 18 (part 1), offset by the character's x.
        auto at = [&](CClothObject* o, float dx, int first) {
            // No update runs between the draw and this read, so these are the positions that were
            // drawn.
            const D3DXVECTOR4* p = o->GetCloth().GetPositions();
            // Particles lie four to a row, so first + 4 is the neighbour in the next row; the mean
            // of the four corners is the cell's centre.
            const float x = (p[first].x + p[first + 1].x + p[first + 4].x + p[first + 5].x) / 4 + dx;
            const float y = (p[first].y + p[first + 1].y + p[first + 4].y + p[first + 5].y) / 4;
            const float sx = (x + 10.0f) / 90.0f * static_cast<float>(frame.width);
            // Pixel rows count downwards, so y = 10 is the top row and y is subtracted from it.
            const float sy = (10.0f - y) / 85.0f * static_cast<float>(frame.height);
            return frame.at(static_cast<UINT>(sx), static_cast<UINT>(sy));
        };
        // The tolerance of 3 absorbs rounding: half of 51, 153 and 255 is 25.5, 76.5 and 127.5,
        // expected as 26, 77 and 128.
        auto isAbout = [](std::uint32_t pixel, int r, int g, int bl) {
            return std::abs(d3d9test::Red(pixel) - r) <= 3 && std::abs(d3d9test::Green(pixel) - g) <= 3 &&
                   std::abs(d3d9test::Blue(pixel) - bl) <= 3;
        };
        // Shown: the material's ambient and the vertex colour's white.
        EXPECT_TRUE(isAbout(at(a, 0, 5), 51, 153, 255)) << std::hex << at(a, 0, 5);
        EXPECT_TRUE(isAbout(at(a, 0, 13), 255, 255, 255)) << std::hex << at(a, 0, 13);
        // Half faded over black: half of each.
        EXPECT_TRUE(isAbout(at(b, 45, 5), 26, 77, 128)) << std::hex << at(b, 45, 5);
        EXPECT_TRUE(isAbout(at(b, 45, 13), 128, 128, 128)) << std::hex << at(b, 45, 13);
        // Both characters' objects are deleted before either model drops the body data they share.
        manager.DeleteAll();
        shown.SetModelData(nullptr);
        fading.SetModelData(nullptr);
    }
    cloth->Release();
}

}  // namespace
