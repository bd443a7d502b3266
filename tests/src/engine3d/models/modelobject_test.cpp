// Model objects on generated models: frames from the rest pose and their
// world matrices, partial recomputation, linking to a parent object, the
// attach points, visibility and depth, the controller and the texture clock,
// and the type identity of the object classes.
#include "engine3d/models/modelobject.h"

#include <gtest/gtest.h>

#include <vector>

#include "model_fixture.h"
#include "engine3d/core/math3d.h"
#include "engine3d/models/modeldata.h"
#include "models.h"

namespace {

using datagen::Bytes;

D3DXMATRIX Translation(float x, float y, float z)
{
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, x, y, z);
    return m;
}

// Frames 0 <- 1 <- 2 in a chain (y offsets 1, 2, 3) and a second root 3 at
// x 5; a bone per frame.
datagen::XkmdModel ChainModel()
{
    datagen::XkmdModel m = datagen::SampleQuadModel("ROOT");
    m.frames.clear();
    m.bones.clear();
    const std::uint16_t parents[4] = {0xFFFF, 0, 1, 0xFFFF};
    const float ys[4] = {1, 2, 3, 0};
    for (std::uint16_t i = 0; i < 4; ++i) {
        datagen::XkmdFrame f{parents[i], "FRM" + std::to_string(i)};
        f.translation = {i == 3 ? 5.0f : 0.0f, ys[i], 0};
        m.frames.push_back(f);
        datagen::XkmdBone b;
        b.rigid = i;
        m.bones.push_back(b);
    }
    return m;
}

using ModelObjectTest = enginetest::ModelFixture;

// A controller that records what it was told.
struct RecordingController : IModelController {
    void Attach(CModelObject* o) override { log.push_back({'a', o, 0.0f}); }
    void Detach(CModelObject* o) override { log.push_back({'d', o, 0.0f}); }
    void Update(CModelObject* o, float t) override { log.push_back({'u', o, t}); }
    struct Call {
        char kind;
        CModelObject* object;
        float elapsed;
    };
    std::vector<Call> log;
};

TEST_F(ModelObjectTest, FramesTakeTheRestPoseAndSettingTheSameDataRecomputesNothing)
{
    CModelData* data = Make(ChainModel());
    ASSERT_NE(data, nullptr);
    CModelObject object;
    object.SetWorldMatrix(Translation(10, 0, 0));
    EXPECT_EQ(object.SetModelData(data), nullptr);
    ASSERT_EQ(object.GetFrameCount(), 4u);
    // World = local x parent's world, the roots times the object's world.
    const float expected[4][2] = {{10, 1}, {10, 3}, {10, 6}, {15, 0}};
    for (DWORD i = 0; i < 4; ++i) {
        const SModelFrame& f = object.GetFrames()[i];
        EXPECT_EQ(f.flags, static_cast<DWORD>(SModelFrame::LOCAL | SModelFrame::WORLD)) << i;
        EXPECT_FLOAT_EQ(f.world._41, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(f.world._42, expected[i][1]) << i;
    }
    EXPECT_EQ(object.GetFrames()[1].parent, &object.GetFrames()[0]);
    EXPECT_EQ(object.GetFrames()[3].parent, nullptr);
    // The attached data again: nothing is recomputed.
    object.GetFrames()[2].world._42 = 99.0f;
    EXPECT_EQ(object.SetModelData(data), data);
    EXPECT_FLOAT_EQ(object.GetFrames()[2].world._42, 99.0f);
    // Placement while the frames are clean recomputes them at once; while
    // dirty it only invalidates.
    object.Translate(D3DXVECTOR4(0, 0, -1, 0));
    EXPECT_FLOAT_EQ(object.GetFrames()[2].world._42, 6.0f);
    EXPECT_FLOAT_EQ(object.GetFrames()[2].world._43, -1.0f);
    object.SetFramesDirty(TRUE);
    object.SetWorldMatrix(Translation(0, 0, 0));
    EXPECT_EQ(object.GetFrames()[2].flags & SModelFrame::WORLD, 0u);
    EXPECT_TRUE(object.AreFramesDirty());
    // A frame without components: identity rotation rows, the old
    // translation row kept.
    SModelFrame& root = object.GetFrames()[3];
    root.flags = 0;
    root.UpdateWorld(nullptr);
    EXPECT_FLOAT_EQ(root.world._11, 1.0f);
    EXPECT_FLOAT_EQ(root.world._22, 1.0f);
    EXPECT_FLOAT_EQ(root.world._41, 5.0f);
    object.SetModelData(nullptr);
    EXPECT_EQ(object.GetFrameCount(), 0u);
    data->Release();
}

TEST_F(ModelObjectTest, SetFrameMatrixRecomputesOnlyWhatHangsFromTheFrame)
{
    CModelData* data = Make(ChainModel());
    ASSERT_NE(data, nullptr);
    CModelObject object;
    object.SetModelData(data);
    object.GetFrames()[3].world._42 = 42.0f;  // a marker on the other root
    object.SetFrameMatrix(0, Translation(0, 100, 0));
    EXPECT_EQ(object.GetFrames()[0].flags, static_cast<DWORD>(SModelFrame::WORLD));
    EXPECT_FLOAT_EQ(object.GetFrames()[0].world._42, 100.0f);
    EXPECT_FLOAT_EQ(object.GetFrames()[1].world._42, 102.0f);
    EXPECT_FLOAT_EQ(object.GetFrames()[2].world._42, 105.0f);
    EXPECT_FLOAT_EQ(object.GetFrames()[3].world._42, 42.0f);
    // The last frame: nothing else changes. An index past the frames: nothing.
    object.SetFrameMatrix(3, Translation(0, 7, 0));
    EXPECT_FLOAT_EQ(object.GetFrames()[2].world._42, 105.0f);
    object.SetFrameMatrix(4, Translation(0, -1, 0));
    object.SetFrameMatrix(0xFFFFFFFFu, Translation(0, -1, 0));
    EXPECT_FLOAT_EQ(object.GetFrames()[3].world._42, 7.0f);
    object.SetModelData(nullptr);
    data->Release();
}

TEST_F(ModelObjectTest, LinkingHangsTheFramesFromTheParentAndUnlinkingClearsThem)
{
    CModelData* chain = Make(ChainModel());
    CModelData* quad = Make(datagen::SampleQuadModel());
    ASSERT_TRUE(chain && quad);
    CModelObject parent;
    parent.SetModelData(chain);
    // A part without a link table: its frame 0 hangs from the given frame.
    CChildModelObject part;
    part.AttachModelData(quad);
    part.LinkToParent(&parent, 2);
    EXPECT_EQ(part.GetParentFrame(), 2);
    EXPECT_EQ(part.GetFrames()[0].parent, &parent.GetFrames()[2]);
    EXPECT_FLOAT_EQ(part.GetFrames()[0].world._42, 6.0f);
    // Past its own frames a part answers the parent's frame.
    EXPECT_EQ(part.GetFrame(1), &parent.GetFrames()[2]);
    D3DXMATRIX m;
    part.GetMatrix(&m, 3);
    EXPECT_FLOAT_EQ(m._42, 6.0f);
    // Unlinking: no parent frame, the linked frame a root again.
    part.LinkToParent(nullptr, 0);
    EXPECT_EQ(part.GetParentFrame(), -1);
    EXPECT_EQ(part.GetFrames()[0].parent, nullptr);
    EXPECT_EQ(part.GetParent(), nullptr);
    // An object without frames: parent frame 0 and the parent kept.
    CChildModelObject empty;
    empty.LinkToParent(&parent, 3);
    EXPECT_EQ(empty.GetParentFrame(), 0);
    EXPECT_EQ(empty.GetParent(), &parent);
    EXPECT_EQ(empty.IsVisible(&device_, nullptr), 0);
    part.AttachModelData(nullptr);
    parent.SetModelData(nullptr);
    chain->Release();
    quad->Release();
}

TEST_F(ModelObjectTest, AttachPointsPastTheFramesOfAnUnlinkedObjectAnswerTheWorldMatrix)
{
    CModelData* data = Make(datagen::SampleQuadModel());
    ASSERT_NE(data, nullptr);
    CModelObject object;
    object.SetModelData(data);
    D3DXMATRIX world;
    MatrixFromScaleRotationTranslation(&world, 2, 1, 0.5f, 0.3f, -0.2f, 0.7f, 4, -3, 8);
    object.SetWorldMatrix(world);
    D3DXMATRIX inverse, rigid, rigidInverse;
    InvertAffineMatrix(&inverse, world);
    RigidFromMatrix(&rigid, world);
    InvertOrthonormalMatrix(&rigidInverse, rigid);
    const D3DXVECTOR4 v(1, 2, 3, 1);
    D3DXVECTOR4 through, back;
    D3DXVec4Transform(&through, &v, &world);
    D3DXVec4Transform(&back, &v, &inverse);
    struct Case {
        const char* name;
        D3DXMATRIX (*op)(CModelObject&);
        const D3DXMATRIX* expected;
    };
    const Case cases[] = {
        {"matrix",
         [](CModelObject& o) {
             D3DXMATRIX m;
             return *o.GetMatrix(&m, 1);
         },
         &world},
        {"inverse",
         [](CModelObject& o) {
             D3DXMATRIX m;
             return *o.GetInverseMatrix(&m, 1);
         },
         &inverse},
        {"rigid",
         [](CModelObject& o) {
             D3DXMATRIX m;
             return *o.GetRigidMatrix(&m, 7);
         },
         &rigid},
        {"rigid inverse",
         [](CModelObject& o) {
             D3DXMATRIX m;
             return *o.GetInverseRigidMatrix(&m, 7);
         },
         &rigidInverse},
    };
    for (const Case& c : cases) {
        const D3DXMATRIX got = c.op(object);
        for (int i = 0; i < 16; ++i) EXPECT_NEAR((&got._11)[i], (&c.expected->_11)[i], 1e-4f) << c.name << " " << i;
    }
    D3DXVECTOR4 out;
    object.TransformVector(&out, v, 2);
    EXPECT_NEAR(out.x, through.x, 1e-4f);
    EXPECT_NEAR(out.z, through.z, 1e-4f);
    object.InverseTransformVector(&out, v, 2);
    EXPECT_NEAR(out.y, back.y, 1e-4f);
    // Index 0 is the frame: the rest pose (identity) times the world matrix.
    D3DXMATRIX frame;
    object.GetMatrix(&frame, 0);
    EXPECT_FLOAT_EQ(frame._41, 4.0f);
    object.SetModelData(nullptr);
    data->Release();
}

TEST_F(ModelObjectTest, VisibilityTestsTheBoxInTheFrustumAndDepthIsTheViewZ)
{
    CModelData* data = Make(datagen::SampleQuadModel());
    ASSERT_NE(data, nullptr);
    CCamera camera;
    device_.SetCamera(&camera);
    device_.UpdateCamera();
    CModelObject object;
    float depth = 0.0f;
    // Without a model: the box is the origin point, (0, 0, 0, 1) twice.
    D3DXVECTOR4 lo, hi;
    object.GetBoundingBox(&lo, &hi);
    for (const D3DXVECTOR4& corner : {lo, hi}) {
        EXPECT_EQ(corner.x, 0.0f);
        EXPECT_EQ(corner.z, 0.0f);
        EXPECT_EQ(corner.w, 1.0f);
    }
    object.SetWorldMatrix(Translation(0, 0, -50));
    EXPECT_EQ(object.IsVisible(&device_, &depth), 1);
    EXPECT_FLOAT_EQ(depth, -50.0f);
    object.SetModelData(data);
    object.GetBoundingBox(&lo, &hi);
    EXPECT_EQ(lo.x, -1.0f);
    EXPECT_EQ(hi.z, 1.0f);
    object.SetWorldMatrix(Translation(0, 0, -30));
    EXPECT_EQ(object.IsVisible(&device_, &depth), 1);
    EXPECT_FLOAT_EQ(depth, -30.0f);
    // Behind the camera and beyond the far plane: not drawn.
    object.SetWorldMatrix(Translation(0, 0, 30));
    EXPECT_EQ(object.IsVisible(&device_, &depth), 0);
    object.SetWorldMatrix(Translation(0, 0, -5000));
    EXPECT_EQ(object.IsVisible(&device_, &depth), 0);
    // A part sees through its frame 0.
    CChildModelObject part;
    EXPECT_EQ(part.IsVisible(&device_, &depth), 0);
    part.AttachModelData(data);
    part.UpdateFrameMatrices(Translation(0, 0, -20));
    EXPECT_EQ(part.IsVisible(&device_, &depth), 1);
    EXPECT_FLOAT_EQ(depth, -20.0f);
    part.AttachModelData(nullptr);
    object.SetModelData(nullptr);
    data->Release();
}

TEST_F(ModelObjectTest, TheControllerAnimatesAndTheClockCountsEachUpdate)
{
    CModelData* rich = Make(datagen::SampleRichModel());
    CModelData* quad = Make(datagen::SampleQuadModel());
    ASSERT_TRUE(rich && quad);
    RecordingController controller;
    {
        CModelObject object;
        object.SetController(&controller);
        object.Update(0.5f);
        object.SetController(&controller);  // again: detached and re-attached
        object.SetModelData(quad);
        EXPECT_EQ(object.GetTextureClock(), nullptr);  // no texture animation
        object.SetModelData(rich);
        ASSERT_NE(object.GetTextureClock(), nullptr);
        object.Update(0.25f);
        object.Update(0.25f);
        EXPECT_EQ(object.GetTextureClock()->GetFrameCount(), 2u);
        EXPECT_FLOAT_EQ(object.GetTextureClock()->GetElapsed(), 0.5f);
        // Other data: a new clock.
        object.SetModelData(quad);
        EXPECT_EQ(object.GetTextureClock(), nullptr);
        object.SetModelData(rich);
        EXPECT_EQ(object.GetTextureClock()->GetFrameCount(), 0u);
        object.SetModelData(nullptr);
    }
    const std::string kinds = [&] {
        std::string s;
        for (const auto& c : controller.log) s += c.kind;
        return s;
    }();
    // Attach, update, detach and attach again, two updates, detach at the end.
    EXPECT_EQ(kinds, "audauud");
    EXPECT_FLOAT_EQ(controller.log[1].elapsed, 0.5f);
    rich->Release();
    quad->Release();
}

TEST_F(ModelObjectTest, TypeQueriesFollowTheClassChains)
{
    CModelObject object;
    CChildModelObject part;
    ITypeID& id = object;
    EXPECT_EQ(id.GetTypeID(), CModelObject::GetClassTypeID());
    for (DWORD base : {C3DObject::GetClassTypeID(), CChildModelObject::GetClassTypeID()}) {
        EXPECT_TRUE(id.IsKindOf(base));
        EXPECT_FALSE(id.IsTypeOf(base));
        EXPECT_EQ(id.QueryType(base), static_cast<void*>(static_cast<C3DObject*>(&object)));
    }
    EXPECT_FALSE(part.IsKindOf(CModelObject::GetClassTypeID()));
    EXPECT_EQ(part.QueryType(CModelObject::GetClassTypeID()), nullptr);
    EXPECT_EQ(object.QueryType(CModelData::GetClassTypeID()), nullptr);

    CModelData* data = Make(datagen::SampleQuadModel());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->GetTypeId(), CModelData::GetClassTypeID());
    EXPECT_FALSE(data->IsType(CDXModelData::GetClassTypeID()));
    EXPECT_TRUE(data->IsKindOf(CDXModelData::GetClassTypeID()));
    EXPECT_TRUE(data->IsKindOf(C3DResource::GetClassTypeID()));
    EXPECT_EQ(data->QueryType(CModelObject::GetClassTypeID()), nullptr);
    EXPECT_NE(data->QueryType(CDXModelData::GetClassTypeID()), nullptr);
    data->Release();
}

}  // namespace
