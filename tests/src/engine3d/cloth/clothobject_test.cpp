// Cloth and ponytail objects over shared data and their manager: creation by
// the data's type tag, data replacement, the shared vertex buffers holding
// the shape of the object that filled them last, and removal by user value.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <tuple>
#include <vector>

#include "../../../platform/d3d9/gl_fixture.h"

#include "cloth_data.h"
#include "cloth_model.h"
#include "cloth_skeleton.h"
#include "data/datafile.h"
#include "../device/device_fixture.h"
#include "engine3d/core/camera.h"
#include "engine3d/cloth/clothobject.h"
#include "engine3d/models/modeldata.h"
#include "../core/shared_bytes.h"

namespace {

using enginetest::SharedBytes;
using enginetest::Skeleton;

// Gives the tests a creator tied to the fixture's device and a skeleton of four frames that the
// simulation hangs from. Tests move the frames through skeleton_ and the objects read them through
// connector_. The connector is declared after the skeleton because members are initialised in that
// order and it is made from it.
class ClothObjectTest : public enginetest::DeviceFixture {
protected:
    // Returns data that the test owns with one reference, or null if the file is refused. Each
    // object that takes the data adds a reference of its own, which the count checks below rely
    // on.
    C3DResource* Load(const datagen::Bytes& bytes)
    {
        SharedBytes shared(bytes);
        return creator_.CreateFromMemory(shared.buffer, shared.size);
    }
    void SetUp() override
    {
        // The base's set-up comes first, so that the creator is tied to the device once the
        // fixture has prepared it.
        DeviceFixture::SetUp();
        creator_.SetDevice(&device_, &device_);
    }
    // The first vertex of the data's first part as its buffer holds it.
    D3DXVECTOR3 FirstVertex(CClothMeshData* data)
    {
        // Reads the buffer without filling it, so the answer is the shape left by the last
        // BindMesh. The position leads the vertex in both stream forms, so copying the first 12
        // bytes serves either.
        data->GetRenderer().GetPart(0)->BindForDraw(&device_);
        IDirect3DVertexBuffer9* stream = nullptr;
        UINT offset = 0, stride = 0;
        Device()->GetStreamSource(0, &stream, &offset, &stride);
        void* bytes = nullptr;
        stream->Lock(0, 0, &bytes, D3DLOCK_READONLY);
        D3DXVECTOR3 v;
        std::memcpy(&v, bytes, sizeof v);
        stream->Unlock();
        // Gives back the reference that GetStreamSource added; without this the buffer would
        // outlive its part.
        stream->Release();
        return v;
    }

    CClothSimDataCreator creator_;
    Skeleton skeleton_{4};
    enginetest::CCallbackBoneConnector connector_ = skeleton_.Connector();
};

TEST_F(ClothObjectTest, ManagerMakesTheKindOfTheDataAndRemovesByUserValue)
{
    C3DResource* cloth = Load(datagen::MakeClothFile(datagen::SampleClothSpec()));
    C3DResource* pony = Load(datagen::MakePonytailFile(datagen::SamplePonytailSpec()));
    C3DResource* coll = Load(datagen::MakeCollisionFile(datagen::SampleCollisionDefs()));
    datagen::ClothFileSpec bare = datagen::SampleClothSpec();
    // A cloth file without its parameter block passes the load, so it is the manager that has to
    // turn it down.
    bare.hasParams = false;
    C3DResource* noParams = Load(datagen::MakeClothFile(bare));
    ASSERT_TRUE(cloth && pony && coll && noParams);
    {
        // The manager lives in an inner scope so that its end, and with it the end of the objects
        // it still has, can be seen in the reference counts afterwards.
        CClothManager manager;
        CClothSimObject* a = manager.CreateObject(cloth, &connector_);
        CClothSimObject* b = manager.CreateObject(pony, &connector_);
        ASSERT_NE(dynamic_cast<CClothObject*>(a), nullptr);
        ASSERT_NE(dynamic_cast<CPonytailObject*>(b), nullptr);
        // Collision data and a cloth without parameters make no object.
        EXPECT_EQ(manager.CreateObject(coll, &connector_), nullptr);
        EXPECT_EQ(manager.CreateObject(noParams, &connector_), nullptr);
        EXPECT_EQ(manager.GetCount(), 2u);
        // One reference is the test's and one the object's. The two failed calls before it must
        // not have left an object in the list either.
        EXPECT_EQ(cloth->GetRefCount(), 2);
        a->SetUserValue(7);
        b->SetUserValue(9);
        // No object carries 8, so nothing may go. With 7 the cloth object is removed and its
        // reference to the data with it, while the ponytail moves up to index 0.
        manager.RemoveById(8);
        EXPECT_EQ(manager.GetCount(), 2u);
        manager.RemoveById(7);
        ASSERT_EQ(manager.GetCount(), 1u);
        EXPECT_EQ(manager.GetObject(0), b);
        EXPECT_EQ(cloth->GetRefCount(), 1);
        // The manager steps the object that is left, and for a ponytail that includes skinning its
        // 12 mesh vertices.
        manager.UpdateAll(1.0f / 60);
        EXPECT_EQ(static_cast<CPonytailObject*>(b)->GetSkinnedVertices().size(), 12u);
    }
    // The ponytail was never removed by hand, so a count of 1 shows that the manager's end let go
    // of it.
    EXPECT_EQ(pony->GetRefCount(), 1);
    for (C3DResource* r : {cloth, pony, coll, noParams}) r->Release();
}

TEST_F(ClothObjectTest, NewDataReplacesTheOldWhichIsAnsweredWhileItLives)
{
    C3DResource* first = Load(datagen::MakeClothFile(datagen::SampleClothSpec(0)));
    C3DResource* second = Load(datagen::MakeClothFile(datagen::SampleClothSpec(1)));
    ASSERT_TRUE(first && second);
    first->SetId(0x960001);
    CClothObject object;
    // An object without data answers an id with its 32 bits set, so this value cannot serve as the
    // id of real data.
    EXPECT_EQ(object.GetDataId(), 0xFFFFFFFFu);
    // SetClothData answers the data it replaces, and there is none the first time. The connector
    // is handed over in the same call, so the simulation can take its start pose from the bones at
    // once.
    EXPECT_EQ(object.SetClothData(&connector_, static_cast<CClothData*>(first)), nullptr);
    EXPECT_EQ(object.GetDataId(), 0x960001u);
    EXPECT_EQ(object.GetCloth().GetHead().resetPending, 0u);  // reset at once
    D3DXVECTOR4 min, max;
    object.GetBoundingBox(&min, &max);
    // The box is built from the data's radius and not from the particles, so it reaches equally
    // far to both sides of the anchor.
    EXPECT_FLOAT_EQ(max.x, static_cast<CClothData*>(first)->GetRadius());
    EXPECT_FLOAT_EQ(min.y, -max.y);
    // The test still holds the first data: it is answered.
    EXPECT_EQ(object.SetClothData(static_cast<CClothData*>(second)), first);
    EXPECT_EQ(first->GetRefCount(), 1);
    first->Release();
    second->Release();
    // Reading the count after the test's own Release is valid because the object still holds the
    // data. The last reference goes when the object leaves scope.
    EXPECT_EQ(second->GetRefCount(), 1);
}

TEST_F(ClothObjectTest, SharedBuffersHoldTheShapeOfTheLastObjectThatFilledThem)
{
    C3DResource* data = Load(datagen::MakeClothFile(datagen::SampleClothSpec()));
    ASSERT_NE(data, nullptr);
    auto* cloth = static_cast<CClothData*>(data);
    // Object b hangs from a skeleton whose skin frames sit 6 higher.
    Skeleton other(4);
    // Both frames move by the same amount, so the second cloth hangs as a whole 6 higher and keeps
    // its shape. That gives a known distance between the two objects.
    other.Move(1, 0, 6, 0);
    other.Move(2, 0, 6, 0);
    enginetest::CCallbackBoneConnector otherConnector = other.Connector();
    CClothObject a, b;
    a.SetClothData(&connector_, cloth);
    b.SetClothData(&otherConnector, cloth);
    // Both objects are stepped before either is drawn, which is the order of a frame. A step
    // changes the particles and leaves the shared buffers without a valid owner, hence the null
    // that follows.
    a.Update(1.0f / 60);
    b.Update(1.0f / 60);
    EXPECT_EQ(cloth->GetRenderer().GetBound(), nullptr);
    // BindMesh copies this object's particles into the shared buffers and notes the object as
    // their filler. It must therefore come right before the object's own draws: any other object
    // on the same data may overwrite the shape.
    a.BindMesh();
    EXPECT_EQ(cloth->GetRenderer().GetBound(), &a);
    EXPECT_NEAR(FirstVertex(cloth).y, a.GetCloth().GetPositions()[0].y, 1e-5);
    b.BindMesh();
    EXPECT_NEAR(FirstVertex(cloth).y, b.GetCloth().GetPositions()[0].y, 1e-5);
    // The buffer now has b's shape. Were a's first particle at y = 0, the buffer would show 6, and
    // taking 6 away leads back to a.
    EXPECT_NEAR(FirstVertex(cloth).y - 6.0f, a.GetCloth().GetPositions()[0].y, 1e-4);
    // A step forgets the filler.
    b.Update(1.0f / 60);
    EXPECT_EQ(cloth->GetRenderer().GetBound(), nullptr);
    data->Release();
}

TEST_F(ClothObjectTest, VisibilityOfTheAnchorSphereDrivesActivity)
{
    C3DResource* data = Load(datagen::MakeClothFile(datagen::SampleClothSpec()));
    ASSERT_NE(data, nullptr);
    CClothObject object;
    float depth = 0.0f;
    // Without data there is no radius to test against, so the answer is 0.
    EXPECT_EQ(object.IsVisible(&device_, &depth), 0);  // no data yet
    object.SetClothData(&connector_, static_cast<CClothData*>(data));
    CCamera camera;
    // The eye looks from z = 100 towards the origin, where the anchor is. The depth is measured in
    // view space, where points ahead have negative z, so it comes out as -100.
    camera.SetEyeAndTarget(D3DXVECTOR4(0, 0, 100, 1), D3DXVECTOR4(0, 0, 0, 1));
    device_.SetCamera(&camera);
    EXPECT_EQ(object.IsVisible(&device_, &depth), 1);
    EXPECT_NEAR(depth, -100.0f, 1e-3);
    // The visibility query also changes state: it has switched the simulation on.
    EXPECT_EQ(object.GetCloth().GetHead().active, 1);
    // Behind the eye (farther than the data's radius): inactive.
    for (D3DXMATRIX& frame : skeleton_.frames) frame.m[3][2] = 300.0f;
    // IsVisible goes by the stored anchor, so the moved frames count only after the anchor has
    // been read again from the connector.
    object.UpdateAnchor();
    EXPECT_EQ(object.IsVisible(&device_, &depth), 0);
    EXPECT_EQ(object.GetCloth().GetHead().active, 0);
    // Without visibility driving activity the simulation is left alone.
    object.SetVisibilityDrivesActivity(FALSE);
    object.SetActive(TRUE);
    EXPECT_EQ(object.IsVisible(&device_, &depth), 0);
    EXPECT_EQ(object.GetCloth().GetHead().active, 1);
    // The camera is a local and the device outlives it, so the device must not keep the pointer.
    device_.SetCamera(nullptr);
    // The object gives up its reference first, so that the Release after it is the one that ends
    // the data.
    object.SetClothData(nullptr);
    data->Release();
}

}  // namespace

namespace {

// The part renderers drawn by the OpenGL backend, in both forms.
class ClothPixelsTest : public ClothObjectTest {
protected:
    // Chooses the backend that really draws, and limits the device to one stream when single_ is
    // set, which makes the data pick the single form.
    d3d9sim::DeviceProfile Profile() const override
    {
        d3d9sim::DeviceProfile p = d3d9sim::DeviceProfile::Default();
        p.backend = "gl";
        if (single_) p.caps.MaxStreams = 1;
        return p;
    }
    bool single_ = false;
};

class ClothPixelsSingleTest : public ClothPixelsTest {
protected:
    void SetUp() override
    {
        // Must be set before the base's set-up runs, because the device is made there from the
        // profile, which reads this flag. Set later it would change nothing.
        single_ = true;
        ClothPixelsTest::SetUp();
    }
};

// Draws a hanging cloth (white vertex colours, no lighting) through the
// data's part renderers onto black; the view maps x -10..40 and y -50..10.
d3d9test::Pixels DrawHangingCloth(C3DDevice& device, IDirect3DDevice9* raw, CClothObject& object, const char* name)
{
    device.SetClearColour(0xFF000000);
    EXPECT_EQ(device.BeginFrame(), 1);
    D3DXMATRIX world, view, projection;
    D3DXMatrixIdentity(&world);
    D3DXMatrixIdentity(&view);
    D3DXMatrixIdentity(&projection);
    // Scale and shift take the window to -1..1. For x the scale is 0.04 and the shift -0.6: -10
    // gives -0.4 - 0.6 = -1 and 40 gives 1.6 - 0.6 = 1. For y the shift is about 0.667: -50 gives
    // -1 and 10 gives 1.
    projection.m[0][0] = 2.0f / 50.0f;
    projection.m[3][0] = -1.0f - (-10.0f) * 2.0f / 50.0f;
    projection.m[1][1] = 2.0f / 60.0f;
    projection.m[3][1] = -1.0f - (-50.0f) * 2.0f / 60.0f;
    // Puts z = 0 at depth 0.5, in the middle of the 0..1 range, so a cloth that swings a little to
    // either side is not clipped.
    projection.m[2][2] = 0.5f;
    projection.m[3][2] = 0.5f;
    raw->SetTransform(D3DTS_WORLD, &world);
    raw->SetTransform(D3DTS_VIEW, &view);
    raw->SetTransform(D3DTS_PROJECTION, &projection);
    // The depth test and culling are off, so neither a fold nor the winding of the triangles can
    // take pixels away.
    device.SetZEnable(FALSE);
    device.SetCullMode(D3DCULL_NONE);
    device.SetLighting(FALSE);
    raw->SetTexture(0, nullptr);
    raw->BeginScene();
    // Fills the shared buffers from this object. Without it the parts would be drawn with whatever
    // shape the buffers held.
    object.BindMesh();
    CClothMeshRenderer& renderer = object.GetData()->GetRenderer();
    // Draws each part whole, over its full index count, and goes past the sub-sets. The test thus
    // depends on the part renderers alone, not on textures or materials.
    for (DWORD p = 0; p < renderer.GetPartCount(); ++p) {
        CClothPartRenderer* part = renderer.GetPart(p);
        part->BindForDraw(&device);
        raw->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, part->GetPart().vertexCount, 0,
                                  part->GetPart().indexCount / 3);
    }
    raw->EndScene();
    // Read before Present, since Direct3D 9 does not promise the back buffer's contents
    // afterwards.
    d3d9test::Pixels frame = d3d9test::ReadBackBuffer(raw);
    // The picture is written only when the variable is set; the checks work on the frame in memory
    // and do not depend on it.
    if (const char* dir = std::getenv("RYO_PIXEL_DIR")) {
        const auto png = d3d9test::EncodePng(frame);
        std::ofstream(std::string(dir) + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
    device.Present();
    return frame;
}

void ExpectClothPixels(const d3d9test::Pixels& frame, CClothObject& object)
{
    // The reverse of the projection, from cloth units to pixels. In a frame 200 wide, x = 15 gives
    // 25 / 50 * 200 = 100. Rows count downwards while y points up, hence 10 - y. The mask drops
    // alpha, so only the colour is compared.
    auto at = [&](float x, float y) {
        const float sx = (x + 10.0f) / 50.0f * static_cast<float>(frame.width);
        const float sy = (10.0f - y) / 60.0f * static_cast<float>(frame.height);
        return frame.at(static_cast<UINT>(sx), static_cast<UINT>(sy)) & 0x00FFFFFFu;
    };
    // Inside the cloth (between the third and fourth rows, mid columns) and
    // well outside it.
    const D3DXVECTOR4* p = object.GetCloth().GetPositions();
    // Rows hold four particles, so 9 and 10 are the middle columns of the third row and 13 and 14
    // those below them. Their mean lies inside the cloth wherever the simulation has moved it,
    // which a fixed point would not ensure.
    const float cx = (p[9].x + p[10].x + p[13].x + p[14].x) / 4, cy = (p[9].y + p[10].y + p[13].y + p[14].y) / 4;
    EXPECT_EQ(at(cx, cy), 0xFFFFFFu);
    // Both points lie within the drawn window, so black here is the clear colour and not a read
    // beyond the frame.
    EXPECT_EQ(at(-8.0f, -45.0f), 0x000000u);
    EXPECT_EQ(at(38.0f, 8.0f), 0x000000u);
}

TEST_F(ClothPixelsTest, TwoStreamPartsReachThePixels)
{
    // Without an OpenGL context the device falls back to a backend that draws nothing, so there
    // would be no pixels to compare.
    if (d3d9sim::BackendDescription(Device()) == "null") GTEST_SKIP() << "no OpenGL context can be made here";
    C3DResource* data = Load(datagen::MakeClothFile(datagen::SampleClothSpec()));
    ASSERT_NE(data, nullptr);
    CClothObject object;
    object.SetClothData(&connector_, static_cast<CClothData*>(data));
    // Makes sure that the form under test is really in use; otherwise this test could pass on the
    // single form and prove nothing new.
    ASSERT_FALSE(object.GetData()->GetRenderer().GetPart(0)->IsSingleStream());
    // Twenty steps are a third of a second, so the drawn shape comes from the simulation and not
    // straight from the file.
    for (int i = 0; i < 20; ++i) object.Update(1.0f / 60);
    ExpectClothPixels(DrawHangingCloth(device_, Device(), object, "cloth_two_stream.png"), object);
    object.SetClothData(nullptr);
    data->Release();
}

TEST_F(ClothPixelsSingleTest, SingleStreamPartsReachThePixels)
{
    if (d3d9sim::BackendDescription(Device()) == "null") GTEST_SKIP() << "no OpenGL context can be made here";
    C3DResource* data = Load(datagen::MakeClothFile(datagen::SampleClothSpec()));
    ASSERT_NE(data, nullptr);
    CClothObject object;
    object.SetClothData(&connector_, static_cast<CClothData*>(data));
    // The one-stream limit of the profile must have led to the single form. From here on the steps
    // and pixel checks are those of the two-stream test, so both forms have to give the same
    // picture.
    ASSERT_TRUE(object.GetData()->GetRenderer().GetPart(0)->IsSingleStream());
    for (int i = 0; i < 20; ++i) object.Update(1.0f / 60);
    ExpectClothPixels(DrawHangingCloth(device_, Device(), object, "cloth_single_stream.png"), object);
    object.SetClothData(nullptr);
    data->Release();
}

}  // namespace

namespace {

using d3d9sim::Op;
using enginetest::Commands;

// Drawing on the recording device: the sub-sets of a pass with their parts'
// buffers, textures and lighting materials.
class ClothDrawTest : public ClothObjectTest {
protected:
    // The texture sets hold device objects, so they go before the base takes the device down.
    void TearDown() override
    {
        for (CTextureSet* s : sets_) {
            s->OnDestroyDevice(&device_);
            s->Release();
        }
        ClothObjectTest::TearDown();
    }
    // The fixture keeps the reference and releases it in TearDown, so a test may use the pointer
    // until its end but must not release it.
    CTextureSet* Set(const std::vector<D3DCOLOR>& colours)
    {
        sets_.push_back(enginetest::MakeColourSet(Device(), colours));
        return sets_.back();
    }
    // The object id of the buffer a part renderer binds to stream 0.
    std::uint32_t StreamOf(CClothMeshData* data, DWORD part)
    {
        // Binding is how the buffer is found, so this call changes the device's stream. Tests ask
        // for the ids before they record. The id is a plain number and stays good after the
        // reference is given back.
        data->GetRenderer().GetPart(part)->BindForDraw(&device_);
        IDirect3DVertexBuffer9* stream = nullptr;
        UINT offset = 0, stride = 0;
        Device()->GetStreamSource(0, &stream, &offset, &stride);
        const std::uint32_t id = d3d9sim::ObjectId(stream);
        stream->Release();
        return id;
    }
    // Starts from an empty record, so the draws and commands found afterwards belong to the given
    // function alone. The next call clears the record again, so results must be checked before it.
    template <class Draw>
    const d3d9sim::Frame& Record(Draw draw)
    {
        ClearRecord();
        Device()->BeginScene();
        draw();
        Device()->EndScene();
        return d3d9sim::GetRecorder(Device())->Current();
    }
    // Lists the ids sent to one stage in order, with 0 for a cleared stage. It lists the sends and
    // not the draws: a texture that stays bound from one sub-set to the next appears once.
    std::vector<std::uint32_t> Bound(DWORD stage)
    {
        std::vector<std::uint32_t> out;
        for (const auto& c : Commands(Device(), Op::SetTexture))
            if (c.arg[0] == stage) out.push_back(c.arg[1]);
        return out;
    }
    // Diffuse and ambient of each material sent.
    std::vector<std::vector<float>> Materials()
    {
        std::vector<std::vector<float>> out;
        for (const auto& c : Commands(Device(), Op::SetMaterial))
            out.emplace_back(c.values.begin(), c.values.begin() + 8);
        return out;
    }

    // Owned by the fixture: one reference per set, given back in TearDown.
    std::vector<CTextureSet*> sets_;
};

TEST_F(ClothDrawTest, SubsetsOfEachPassDrawWithTheirPartsTexturesAndLightingMaterials)
{
    datagen::ClothFileSpec spec = enginetest::ThreePartCloth();
    using enginetest::Subset;
    // First pass: part 0 with the kind-2 material and texture record 0; part
    // 2 twice (record 1, then no lighting material); part 1 without a
    // texture. Second pass: part 1 with the kind-1 material.
    spec.mesh.firstPass = {Subset(spec, 0, 0x8, 1, 0), Subset(spec, 2, 0x8, 1, 1), Subset(spec, 2, 0x0, 1, 1),
                           Subset(spec, 1, 0x4000, 0, 0)};
    // The two sub-sets of part 2 would otherwise draw the same range. Starting at index 3 with one
    // primitive selects the second triangle, which the recorded draw can be told by.
    spec.mesh.firstPass[2].startIndex = 3;
    spec.mesh.firstPass[2].primitiveCount = 1;
    spec.mesh.secondPass = {Subset(spec, 1, 0x8, 0, 1)};
    C3DResource* resource = Load(datagen::MakeClothFile(spec));
    ASSERT_NE(resource, nullptr);
    auto* data = static_cast<CClothData*>(resource);
    ASSERT_EQ(data->GetRenderer().GetPartCount(), 3u);
    CClothObject object;
    object.SetClothData(&connector_, data);
    CTextureSet* set = Set({0xFFFF0000, 0xFF00FF00});
    object.SetTextureSet(set);
    const std::uint32_t parts[3] = {StreamOf(data, 0), StreamOf(data, 1), StreamOf(data, 2)};
    // The order of the draws is read from buffer ids, so the parts need different buffers for the
    // check to mean anything.
    ASSERT_NE(parts[1], parts[2]);
    const std::uint32_t red = d3d9sim::ObjectId(set->GetTexture(0)), green = d3d9sim::ObjectId(set->GetTexture(1));
    // Diffuse comes first, then ambient, as Materials lists them. The reset has white diffuse and
    // no ambient, and is what a sub-set without a lighting material is drawn with.
    const std::vector<float> kind2 = {0, 0, 0, 1, 0.2f, 0.6f, 1.0f, 1}, kind1 = {0, 0, 0, 0, 1, 1, 1, 1};
    const std::vector<float> reset = {1, 1, 1, 1, 0, 0, 0, 0};

    const d3d9sim::Frame& opaque = Record([&] { object.DrawOpaque(&device_); });
    ASSERT_EQ(opaque.draws.size(), 4u);
    // The draws must keep the file's order of sub-sets, 0, 2, 2, 1, and not be sorted by part.
    const std::uint32_t drawn[4] = {parts[0], parts[2], parts[2], parts[1]};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(opaque.draws[i].streams[0].buffer, drawn[i]) << "draw " << i;
    EXPECT_EQ(opaque.draws[2].start, 3u);
    EXPECT_EQ(opaque.draws[2].primitiveCount, 1u);
    EXPECT_EQ(Commands(Device(), Op::SetIndices).size(), 3u);  // part 2's sub-sets bind once
    // Three sends for four draws: the third sub-set uses the same record as the second, so green
    // is not sent again, and the untextured last one clears the stage.
    EXPECT_EQ(Bound(0), (std::vector<std::uint32_t>{red, green, 0}));
    // The first two sub-sets share one material, which is sent once. The reset follows where the
    // third sub-set has none.
    EXPECT_EQ(Materials(), (std::vector<std::vector<float>>{kind2, reset, reset}));

    const d3d9sim::Frame& translucent = Record([&] { object.DrawTranslucent(&device_); });
    ASSERT_EQ(translucent.draws.size(), 1u);
    EXPECT_EQ(translucent.draws[0].streams[0].buffer, parts[1]);
    EXPECT_EQ(Bound(0), std::vector<std::uint32_t>{green});
    // Looks at the first material only, the one in force for the pass's single draw.
    EXPECT_EQ(Materials().front(), kind1);

    // Geometry only: no texture, no material.
    const d3d9sim::Frame& geometry = Record([&] { object.DrawOpaqueEx(&device_); });
    // The geometry is the same as in the full pass, four draws, so leaving out textures and
    // materials must not drop a sub-set.
    EXPECT_EQ(geometry.draws.size(), 4u);
    EXPECT_TRUE(Bound(0).empty());
    EXPECT_TRUE(Materials().empty());
    // Textures without lighting materials.
    const d3d9sim::Frame& textured = Record([&] { object.DrawTranslucentEx(&device_); });
    EXPECT_EQ(textured.draws.size(), 1u);
    EXPECT_EQ(Bound(0), std::vector<std::uint32_t>{green});
    EXPECT_TRUE(Materials().empty());

    // Without a texture set stage 0 is cleared once.
    object.SetTextureSet(nullptr);
    // Four sub-sets, of which three name a texture, still give one clear: with no set they all
    // come down to an empty stage.
    Record([&] { object.DrawOpaque(&device_); });
    EXPECT_EQ(Bound(0), std::vector<std::uint32_t>{0});
    object.SetClothData(nullptr);
    resource->Release();
}

TEST_F(ClothDrawTest, TheNamedAdapterAndAOneStreamDeviceDrawEveryPartFromOneStream)
{
    d3d9sim::DeviceProfile ati = d3d9sim::DeviceProfile::Default();
    ati.vendorId = 0x1002;
    ati.deviceId = 0x4C57;
    d3d9sim::DeviceProfile oneStream = d3d9sim::DeviceProfile::Default();
    oneStream.caps.MaxStreams = 1;
    // The number at the end of each entry is the count of streams a draw must use. The same files
    // go through all three devices, so a difference can come only from the profile.
    for (const auto& [name, profile, streams] :
         {std::tuple{"0x1002/0x4C57", ati, 1u}, std::tuple{"one stream", oneStream, 1u},
          std::tuple{"default", d3d9sim::DeviceProfile::Default(), 2u}}) {
        DevicePtr device = MakeDevice(profile);
        ASSERT_NE(device, nullptr) << name;
        CClothSimDataCreator creator;
        creator.SetDevice(device.get(), device.get());
        SharedBytes shared(datagen::MakeClothFile(datagen::SampleClothSpec()));
        SharedBytes sharedPony(datagen::MakePonytailFile(datagen::SamplePonytailSpec()));
        C3DResource* resource = creator.CreateFromMemory(shared.buffer, shared.size);
        C3DResource* pony = creator.CreateFromMemory(sharedPony.buffer, sharedPony.size);
        ASSERT_TRUE(resource && pony) << name;
        {
            // The manager ends before the data is released, so its objects have let go by then.
            CClothManager manager;
            ASSERT_NE(manager.CreateObject(resource, &connector_), nullptr);
            ASSERT_NE(manager.CreateObject(pony, &connector_), nullptr);
            IDirect3DDevice9* d = device->GetDevice();
            // This device is not the fixture's, so its recorder has to be switched on and cleared
            // here.
            d3d9sim::GetRecorder(d)->SetCommandsEnabled(true);
            d3d9sim::GetRecorder(d)->Clear();
            d->BeginScene();
            // The two calls cover both passes for every object. The sub-sets of one pass alone
            // would not reach the count expected below.
            manager.DrawAll(device.get());
            manager.DrawSecondPassAll(device.get());
            d->EndScene();
            // The cloth's three sub-sets, then the ponytail's.
            const auto& draws = d3d9sim::GetRecorder(d)->Current().draws;
            // The cloth accounts for three draws, so a fourth shows that the ponytail was drawn
            // too and that the loop checks both kinds.
            ASSERT_GT(draws.size(), 3u) << name;
            for (const auto& draw : draws) {
                ASSERT_EQ(draw.streams.size(), streams) << name;
                // Position and normal, then the white colour and (u, v).
                EXPECT_EQ(draw.streams[0].stride, streams == 1 ? 36u : 24u) << name;
            }
        }
        resource->Release();
        pony->Release();
    }
}

TEST_F(ClothDrawTest, InTheEmulatedModeSubsetsDrawThroughTheEmulatorsShader)
{
    C3DResource* resource = Load(datagen::MakeClothFile(datagen::SampleClothSpec()));
    ASSERT_NE(resource, nullptr);
    CClothObject object;
    object.SetClothData(&connector_, static_cast<CClothData*>(resource));
    // Setting an emulator is what switches the device's mode, so it has to happen before the draw,
    // and the mode is checked to be sure that the path is taken.
    device_.SetEmulator(device_.GetDeviceEmulator());
    ASSERT_EQ(device_.GetMode(), static_cast<DWORD>(CDXRenderState::MODE_EMULATED));
    const d3d9sim::Frame& frame = Record([&] { object.DrawOpaque(&device_); });
    ASSERT_EQ(frame.draws.size(), 2u);
    // A recorded id of 0 would mean that no shader was bound and the fixed pipeline drew the
    // sub-set.
    for (const auto& draw : frame.draws) EXPECT_NE(draw.vertexShader, 0u);
    // The fixture's device goes on after this test's body, so it is put back to its normal mode.
    device_.SetEmulator(nullptr);
    object.SetClothData(nullptr);
    resource->Release();
}

// The model connector over a body whose frames chain downwards.
class ClothModelTest : public ClothDrawTest {
protected:
    // Models have their own creator, which needs the device as well, so it is set up once the base
    // has prepared it.
    void SetUp() override
    {
        ClothDrawTest::SetUp();
        models_.SetDevice(&device_);
        models_.SetUsage(D3DUSAGE_WRITEONLY);
    }
    CModelData* Model(const datagen::XkmdModel& model)
    {
        // The bytes stay in this local while the memory file reads them, which is enough if the
        // model is built within the call. The caller owns the result and releases it.
        const datagen::Bytes file = datagen::MakeXkmd(model);
        CMemoryBlockFile in(file.data(), static_cast<DWORD>(file.size()));
        return static_cast<CModelData*>(models_.CreateFromFile(in));
    }
    CModelDataCreator models_;
};

TEST_F(ClothModelTest, ModelConnectorReadsFramesAndRestPosesAndReachesTheModelsLightingMaterials)
{
    datagen::XkmdModel body = enginetest::ClothBodyModel();
    // Adds a lighting material to this model and not to the parent, so a material found later must
    // come from the model the cloth hangs on.
    body.lightings.push_back(datagen::XkmdLighting(2, {0.5f, 0.25f, 0.125f, 0, 0, 0, 0.75f}));
    CModelData* bodyData = Model(body);
    CModelData* parentData = Model(enginetest::ClothBodyModel());
    ASSERT_TRUE(bodyData && parentData);
    {
        // The parent is declared first and so ends after the model that is linked to it. The
        // connector and the cloth object, declared later still, go before both.
        CModelObject parent, model;
        parent.SetModelData(parentData);
        model.SetModelData(bodyData);
        D3DXMATRIX world;
        D3DXMatrixTranslation(&world, 3, 40, 0);
        model.SetWorldMatrix(world);
        CModelBoneConnector connector(&model);
        EXPECT_EQ(connector.GetModel(), &model);
        EXPECT_EQ(connector.GetFrameCount(), 4u);
        // Frame 2 is 20 below the root at (3, 40); the index is 16 bits.
        D3DXMATRIX m;
        // The upper half of the index is dropped: 0x10002 becomes 2. The root stands at y = 40, so
        // 20 below it gives 20.
        connector.GetBoneMatrix(0x10002, &m);
        EXPECT_FLOAT_EQ(m._41, 3.0f);
        EXPECT_FLOAT_EQ(m._42, 20.0f);

        // A cloth on the model: anchored at frame 0, drawing part 1 with the
        // model's second lighting material, part 0 with an index the model
        // lacks (no material).
        datagen::ClothFileSpec spec = enginetest::ThreePartCloth();
        // With the flag 0x10 the lighting index looks into the model's materials and not into the
        // cloth file's, so the load cannot check its range. Index 9 must therefore be handled at
        // draw time.
        spec.mesh.firstPass = {enginetest::Subset(spec, 1, 0x10, 1, 0), enginetest::Subset(spec, 0, 0x10, 9, 0)};
        spec.mesh.secondPass.clear();
        C3DResource* resource = Load(datagen::MakeClothFile(spec));
        ASSERT_NE(resource, nullptr);
        CClothObject object;
        object.SetClothData(&connector, static_cast<CClothData*>(resource));
        EXPECT_EQ(object.GetModel(), &model);
        // The cast to the interface comes before the comparison because a base's address can
        // differ from that of the whole object.
        EXPECT_EQ(object.GetAttachment(), static_cast<IAttachment*>(&model));
        EXPECT_FLOAT_EQ(object.GetWorldMatrix()._42, 40.0f);
        // QueryType answers an untyped pointer, so the expected one is first turned into the base
        // class and then into void*. Casting the object straight to void* could give another
        // address.
        EXPECT_EQ(object.QueryType(C3DObject::GetClassTypeID()), static_cast<void*>(static_cast<C3DObject*>(&object)));
        EXPECT_TRUE(object.IsKindOf(CClothSimObject::GetClassTypeID()));
        Record([&] { object.DrawOpaque(&device_); });
        // Three sends for two sub-sets: the model's material for part 1, then the reset for part
        // 0, whose index the model lacks, and one more reset.
        EXPECT_EQ(Materials(), (std::vector<std::vector<float>>{{0, 0, 0, 0.75f, 0.5f, 0.25f, 0.125f, 0.75f},
                                                                {1, 1, 1, 1, 0, 0, 0, 0},
                                                                {1, 1, 1, 1, 0, 0, 0, 0}}));
        // The anchor is the world matrix.
        std::vector<float> sent;
        // Keeps the last world matrix that was sent. The 16 values run row by row, so number 13 is
        // row 3, column 1: the y of the translation.
        for (const auto& c : Commands(Device(), Op::SetTransform))
            if (c.arg[0] == static_cast<DWORD>(D3DTS_WORLDMATRIX(0))) sent = c.values;
        ASSERT_EQ(sent.size(), 16u);
        EXPECT_FLOAT_EQ(sent[13], 40.0f);
        // Another connector reaches no model.
        CClothObject plain;
        // A connector that is not backed by a model gives neither a model nor an attachment, so
        // callers must be ready for null.
        plain.SetConnector(&connector_);
        EXPECT_EQ(plain.GetModel(), nullptr);
        EXPECT_EQ(plain.GetAttachment(), nullptr);
        object.SetClothData(nullptr);
        resource->Release();
        // Rest of frame 2: bones 2, 1 and 0 move by 3 along x; hanging from
        // the parent's frame 3 adds its 6.
        connector.GetRestMatrix(2, &m);
        EXPECT_FLOAT_EQ(m._41, 3.0f);
        // The link changes the rest pose although no bone of the model has moved: 3 from its own
        // bones plus 6 from the parent's frame 3 makes 9.
        model.LinkToParent(&parent, 3);
        connector.GetRestMatrix(2, &m);
        EXPECT_FLOAT_EQ(m._41, 9.0f);
        // Both models let go of their data inside the scope, so the Release calls after it are the
        // last ones.
        model.SetModelData(nullptr);
        parent.SetModelData(nullptr);
    }
    bodyData->Release();
    parentData->Release();
}

}  // namespace

namespace {

// Mended: after a two-stream draw the device kept the cloth's declaration
// while the cache held the same format, so a following draw of that format
// read its vertices through the declaration.
TEST_F(ClothDrawTest, ADrawAfterTheTwoStreamFormUsesTheCachesFormat)
{
    C3DResource* resource = Load(datagen::MakeClothFile(datagen::SampleClothSpec()));
    ASSERT_NE(resource, nullptr);
    CClothObject object;
    object.SetClothData(&connector_, static_cast<CClothData*>(resource));
    // The declaration belongs to the two-stream form, so the test would have nothing to show on
    // the single one.
    ASSERT_FALSE(object.GetData()->GetRenderer().GetPart(0)->IsSingleStream());
    // Position, normal, one colour and one set of two floats: 12 + 12 + 4 + 8 = 36 bytes, which is
    // the stride used for the buffer below.
    const DWORD fvf = 0x140 | D3DFVF_XYZ | D3DFVF_NORMAL;
    IDirect3DVertexBuffer9* buffer = device_.CreateVertexBuffer(3 * 36, D3DUSAGE_WRITEONLY, fvf, D3DPOOL_DEFAULT);
    ASSERT_NE(buffer, nullptr);
    const d3d9sim::Frame& frame = Record([&] {
        // The cloth's first pass makes two draws, so the plain triangle after it is draw 2. Its
        // format and stream go through the device's own calls and not the raw interface, since it
        // is their cached state that is under test.
        object.DrawOpaque(&device_);
        device_.SetFVF(fvf);
        device_.SetStreamSource(0, buffer, 36);
        device_.DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1);
    });
    ASSERT_EQ(frame.draws.size(), 3u);
    EXPECT_NE(frame.draws[0].declaration, 0u);
    // Direct3D 9 has one place for both ways of describing vertices, so the format counts only if
    // it was really sent after the declaration. A cache that thought it still in force would skip
    // the call.
    EXPECT_EQ(frame.draws[2].declaration, 0u);
    EXPECT_EQ(frame.draws[2].fvf, fvf);
    buffer->Release();
    object.SetClothData(nullptr);
    resource->Release();
}

}  // namespace
