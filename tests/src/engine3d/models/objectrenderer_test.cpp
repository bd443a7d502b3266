// The object renderer with model objects in front of the device's camera:
// the opaque pass nearest first, the translucent pass farthest first, equal
// depths, invisible objects, and the frame defaults of every render.
#include "engine3d/models/objectrenderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model_fixture.h"
#include "engine3d/models/modeldata.h"
#include "engine3d/models/modelobject.h"
#include "models.h"

namespace {

// A model object that notes its draws in a shared log.
class NotingModel : public CModelObject {
public:
    NotingModel(std::string name, std::vector<std::string>* log) : m_name(std::move(name)), m_log(log) {}
    void DrawOpaque(C3DDevice* device) override
    {
        m_log->push_back("o" + m_name);
        CModelObject::DrawOpaque(device);
    }
    void DrawTranslucent(C3DDevice* device) override
    {
        m_log->push_back("t" + m_name);
        CModelObject::DrawTranslucent(device);
    }
    void PlaceAt(float z)
    {
        D3DXMATRIX m;
        D3DXMatrixTranslation(&m, 0, 0, z);
        SetWorldMatrix(m);
    }

private:
    std::string m_name;
    std::vector<std::string>* m_log;
};

class ObjectRendererTest : public enginetest::ModelFixture {
protected:
    void SetUp() override
    {
        enginetest::ModelFixture::SetUp();
        model = Make(datagen::SampleQuadModel());
        ASSERT_NE(model, nullptr);
        device_.SetCamera(&camera);
        device_.UpdateCamera();
        renderer.SetDevice(&device_);
        Device()->BeginScene();
    }
    void TearDown() override
    {
        Device()->EndScene();
        for (auto& o : objects) o->SetModelData(nullptr);
        objects.clear();
        if (model) model->Release();
        enginetest::ModelFixture::TearDown();
    }
    NotingModel& Add(const std::string& name, float z)
    {
        objects.push_back(std::make_unique<NotingModel>(name, &log));
        objects.back()->SetModelData(model);
        objects.back()->PlaceAt(z);
        return *objects.back();
    }

    CModelData* model = nullptr;
    CCamera camera;
    C3DObjectRenderer renderer;
    std::vector<std::unique_ptr<NotingModel>> objects;
    std::vector<std::string> log;
};

TEST_F(ObjectRendererTest, OpaqueNearestFirstAndTranslucentFarthestFirst)
{
    for (auto [name, z] : {std::pair{"10", -20.0f}, {"50", -60.0f}, {"30", -40.0f}})
        EXPECT_EQ(renderer.Add(&Add(name, z)), 1);
    // Behind the camera: not taken and no entry.
    EXPECT_EQ(renderer.Add(&Add("behind", 40.0f)), 0);
    EXPECT_EQ(renderer.GetCount(), 3u);
    renderer.Render();
    EXPECT_EQ(log, (std::vector<std::string>{"o10", "o30", "o50", "t50", "t30", "t10"}));
    // The opaque pass ran with blending off; the frame ends with it on.
    const std::vector<DWORD> blend = enginetest::RenderStates(Device(), D3DRS_ALPHABLENDENABLE);
    ASSERT_FALSE(blend.empty());
    EXPECT_EQ(blend.back(), static_cast<DWORD>(TRUE));
    EXPECT_NE(std::find(blend.begin(), blend.end(), static_cast<DWORD>(FALSE)), blend.end());
    // A second render without new objects draws nothing.
    log.clear();
    renderer.Render();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(renderer.GetCount(), 0u);
}

TEST_F(ObjectRendererTest, EqualDepthsKeepTheirOrderTranslucentAndReverseItOpaque)
{
    renderer.Add(&Add("a", -30.0f));
    renderer.Add(&Add("b", -30.0f));
    renderer.Render();
    EXPECT_EQ(log, (std::vector<std::string>{"ob", "oa", "ta", "tb"}));
}

TEST_F(ObjectRendererTest, AnEmptyRenderStillSetsTheFrameDefaultsAndLeavesBlendingOn)
{
    device_.SetZFunc(D3DCMP_ALWAYS);
    device_.SetAlphaBlendEnable(FALSE);
    ClearRecord();
    renderer.Render();
    EXPECT_EQ(device_.GetCache().zFunc, static_cast<DWORD>(D3DCMP_LESSEQUAL));
    EXPECT_TRUE(device_.GetCache().stateBits & CDXRenderState::STATE_ALPHABLENDENABLE);
    EXPECT_TRUE(log.empty());
    // Without a device nothing is taken.
    C3DObjectRenderer none;
    EXPECT_EQ(none.Add(&Add("x", -20.0f)), 0);
    none.Render();
    EXPECT_TRUE(log.empty());
}

}  // namespace
