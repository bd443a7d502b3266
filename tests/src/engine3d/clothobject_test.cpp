// Cloth and ponytail objects over shared data and their manager: creation by
// the data's type tag, data replacement, the shared vertex buffers holding
// the shape of the object that filled them last, and removal by user value.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "../../platform/d3d9/gl_fixture.h"

#include "cloth_data.h"
#include "cloth_skeleton.h"
#include "device_fixture.h"
#include "engine3d/camera.h"
#include "engine3d/clothobject.h"
#include "shared_bytes.h"

namespace {

using enginetest::SharedBytes;
using enginetest::Skeleton;

// Checks which object holds which data, and which object's shape lies in the vertex buffers that
// the data shares among its users. Tests load generated files into resources through Load, attach
// them to objects directly or through a manager, and follow ownership by reference counts. Later
// tests render a cloth and look at pixels, once with two vertex streams and once with one. Every
// resource from Load carries a reference that the test itself has to release.
class ClothObjectTest : public enginetest::DeviceFixture {
protected:
    C3DResource* Load(const datagen::Bytes& bytes)
    {
        SharedBytes shared(bytes);
        return creator_.CreateFromMemory(shared.buffer, shared.size);
    }
    void SetUp() override
    {
        // The base set-up comes first because the creator is then given the device it prepares.
        DeviceFixture::SetUp();
        creator_.SetDevice(&device_, &device_);
    }
    // The first vertex of the data's first part as its buffer holds it.
    D3DXVECTOR3 FirstVertex(CClothMeshData* data)
    {
        // Binding the part puts its buffer on stream 0, from where the device can hand it back.
        // This only reads what is there: BindMesh of an object has to have filled the buffer
        // before.
        data->GetRenderer().GetPart(0)->BindForDraw(&device_);
        IDirect3DVertexBuffer9* stream = nullptr;
        UINT offset = 0, stride = 0;
        // GetStreamSource adds a reference to the buffer, which the Release below gives back.
        Device()->GetStreamSource(0, &stream, &offset, &stride);
        void* bytes = nullptr;
        stream->Lock(0, 0, &bytes, D3DLOCK_READONLY);
        D3DXVECTOR3 v;
        std::memcpy(&v, bytes, sizeof v);
        stream->Unlock();
        stream->Release();
        return v;
    }

    CClothSimDataCreator creator_;
    // Has to stay above connector_, which is made from it during member initialisation.
    Skeleton skeleton_{4};
    CCallbackBoneConnector connector_ = skeleton_.Connector();
};

TEST_F(ClothObjectTest, ManagerMakesTheKindOfTheDataAndRemovesByUserValue)
{
    C3DResource* cloth = Load(datagen::MakeClothFile(datagen::SampleClothSpec()));
    C3DResource* pony = Load(datagen::MakePonytailFile(datagen::SamplePonytailSpec()));
    C3DResource* coll = Load(datagen::MakeCollisionFile(datagen::SampleCollisionDefs()));
    datagen::ClothFileSpec bare = datagen::SampleClothSpec();
    // Still loads as valid cloth data; it is only the making of an object from it that fails.
    bare.hasParams = false;
    C3DResource* noParams = Load(datagen::MakeClothFile(bare));
    ASSERT_TRUE(cloth && pony && coll && noParams);
    {
        // The inner scope ends the manager, and with it the remaining object, before pony's count
        // is checked. The drop back to 1 shows that the object gave up its reference.
        CClothManager manager;
        CClothSimObject* a = manager.CreateObject(cloth, &connector_);
        CClothSimObject* b = manager.CreateObject(pony, &connector_);
        ASSERT_NE(dynamic_cast<CClothObject*>(a), nullptr);
        ASSERT_NE(dynamic_cast<CPonytailObject*>(b), nullptr);
        // Collision data and a cloth without parameters make no object.
        EXPECT_EQ(manager.CreateObject(coll, &connector_), nullptr);
        EXPECT_EQ(manager.CreateObject(noParams, &connector_), nullptr);
        EXPECT_EQ(manager.GetCount(), 2u);
        // One reference is the test's own and one is held by object a.
        EXPECT_EQ(cloth->GetRefCount(), 2);
        a->SetUserValue(7);
        b->SetUserValue(9);
        // No object carries 8, so nothing may be removed.
        manager.RemoveById(8);
        EXPECT_EQ(manager.GetCount(), 2u);
        // Destroys object a, so the pointer must not be used from here on. Its data falls back to
        // the test's single reference and b moves up to index 0.
        manager.RemoveById(7);
        ASSERT_EQ(manager.GetCount(), 1u);
        EXPECT_EQ(manager.GetObject(0), b);
        EXPECT_EQ(cloth->GetRefCount(), 1);
        manager.UpdateAll(1.0f / 60);
        EXPECT_EQ(static_cast<CPonytailObject*>(b)->GetSkinnedVertices().size(), 12u);
    }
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
    // The id answered while no data is set.
    EXPECT_EQ(object.GetDataId(), 0xFFFFFFFFu);
    // The call returns the data it replaces, which is null the first time.
    EXPECT_EQ(object.SetClothData(&connector_, static_cast<CClothData*>(first)), nullptr);
    EXPECT_EQ(object.GetDataId(), 0x960001u);
    EXPECT_EQ(object.GetCloth().GetHead().resetPending, 0u);  // reset at once
    D3DXVECTOR4 min, max;
    object.GetBoundingBox(&min, &max);
    // The box is a cube about the origin with the data's radius as its half-size.
    EXPECT_FLOAT_EQ(max.x, static_cast<CClothData*>(first)->GetRadius());
    EXPECT_FLOAT_EQ(min.y, -max.y);
    // The test still holds the first data: it is answered.
    EXPECT_EQ(object.SetClothData(static_cast<CClothData*>(second)), first);
    EXPECT_EQ(first->GetRefCount(), 1);
    first->Release();
    second->Release();
    // The test's reference is gone and the object's keeps the data alive, so the count can still
    // be read.
    EXPECT_EQ(second->GetRefCount(), 1);
}

TEST_F(ClothObjectTest, SharedBuffersHoldTheShapeOfTheLastObjectThatFilledThem)
{
    C3DResource* data = Load(datagen::MakeClothFile(datagen::SampleClothSpec()));
    ASSERT_NE(data, nullptr);
    auto* cloth = static_cast<CClothData*>(data);
    // Object b hangs from a skeleton whose skin frames sit 6 higher.
    Skeleton other(4);
    // Frames 1 and 2 are raised by the same amount, so b's cloth is a's shape shifted by 6 and the
    // two can be told apart in the buffer.
    other.Move(1, 0, 6, 0);
    other.Move(2, 0, 6, 0);
    CCallbackBoneConnector otherConnector = other.Connector();
    CClothObject a, b;
    a.SetClothData(&connector_, cloth);
    b.SetClothData(&otherConnector, cloth);
    a.Update(1.0f / 60);
    b.Update(1.0f / 60);
    // Updating moves the simulated positions only; the buffers are not filled until an object
    // binds its mesh.
    EXPECT_EQ(cloth->GetRenderer().GetBound(), nullptr);
    a.BindMesh();
    EXPECT_EQ(cloth->GetRenderer().GetBound(), &a);
    EXPECT_NEAR(FirstVertex(cloth).y, a.GetCloth().GetPositions()[0].y, 1e-5);
    b.BindMesh();
    EXPECT_NEAR(FirstVertex(cloth).y, b.GetCloth().GetPositions()[0].y, 1e-5);
    // Taking off the offset of 6 gives a's height again, so the buffer holds b's vertices and not
    // a's from the earlier fill.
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
    EXPECT_EQ(object.IsVisible(&device_, &depth), 0);  // no data yet
    object.SetClothData(&connector_, static_cast<CClothData*>(data));
    CCamera camera;
    // The eye looks from z = 100 down -z at the anchor in the origin. Depth is negative in front
    // of the eye, hence -100.
    camera.SetEyeAndTarget(D3DXVECTOR4(0, 0, 100, 1), D3DXVECTOR4(0, 0, 0, 1));
    device_.SetCamera(&camera);
    EXPECT_EQ(object.IsVisible(&device_, &depth), 1);
    EXPECT_NEAR(depth, -100.0f, 1e-3);
    EXPECT_EQ(object.GetCloth().GetHead().active, 1);
    // Behind the eye (farther than the data's radius): inactive.
    for (D3DXMATRIX& frame : skeleton_.frames) frame.m[3][2] = 300.0f;
    object.UpdateAnchor();
    EXPECT_EQ(object.IsVisible(&device_, &depth), 0);
    EXPECT_EQ(object.GetCloth().GetHead().active, 0);
    // Without visibility driving activity the simulation is left alone.
    object.SetVisibilityDrivesActivity(FALSE);
    object.SetActive(TRUE);
    EXPECT_EQ(object.IsVisible(&device_, &depth), 0);
    EXPECT_EQ(object.GetCloth().GetHead().active, 1);
    // The camera is a local and the device outlives it, so the pointer is taken back before the
    // test ends.
    device_.SetCamera(nullptr);
    object.SetClothData(nullptr);
    data->Release();
}

}  // namespace

namespace {

// The part renderers drawn by the OpenGL backend, in both forms.
class ClothPixelsTest : public ClothObjectTest {
protected:
    d3d9sim::DeviceProfile Profile() const override
    {
        d3d9sim::DeviceProfile p = d3d9sim::DeviceProfile::Default();
        p.backend = "gl";
        // One stream forces the parts into their single-stream form; otherwise the default
        // profile's limit applies.
        if (single_) p.caps.MaxStreams = 1;
        return p;
    }
    bool single_ = false;
};

class ClothPixelsSingleTest : public ClothPixelsTest {
protected:
    void SetUp() override
    {
        // Set before the base set-up, so that Profile already reports one stream when the device
        // is made.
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
    // Maps x linearly to clip space: -10 gives -0.4 - 0.6 = -1 and 40 gives 1.6 - 0.6 = 1. The y
    // terms do the same for -50 and 10. Depth becomes 0.5 * z + 0.5, so z from -1 to 1 stays
    // within the clip range.
    projection.m[0][0] = 2.0f / 50.0f;
    projection.m[3][0] = -1.0f - (-10.0f) * 2.0f / 50.0f;
    projection.m[1][1] = 2.0f / 60.0f;
    projection.m[3][1] = -1.0f - (-50.0f) * 2.0f / 60.0f;
    projection.m[2][2] = 0.5f;
    projection.m[3][2] = 0.5f;
    raw->SetTransform(D3DTS_WORLD, &world);
    raw->SetTransform(D3DTS_VIEW, &view);
    raw->SetTransform(D3DTS_PROJECTION, &projection);
    // Without depth test and culling the cloth shows whichever way its triangles face, and without
    // lighting or texture its white vertex colours arrive unchanged.
    device.SetZEnable(FALSE);
    device.SetCullMode(D3DCULL_NONE);
    device.SetLighting(FALSE);
    raw->SetTexture(0, nullptr);
    raw->BeginScene();
    // Fills the shared buffers with this object's shape; the parts drawn below take their vertices
    // from there.
    object.BindMesh();
    CClothMeshRenderer& renderer = object.GetData()->GetRenderer();
    for (DWORD p = 0; p < renderer.GetPartCount(); ++p) {
        CClothPartRenderer* part = renderer.GetPart(p);
        part->BindForDraw(&device);
        raw->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, part->GetPart().vertexCount, 0,
                                  part->GetPart().indexCount / 3);
    }
    raw->EndScene();
    // Read before Present, after which the back buffer's contents may no longer be defined.
    d3d9test::Pixels frame = d3d9test::ReadBackBuffer(raw);
    // Writes the frame as a PNG only when the variable names a directory; the checks do not depend
    // on it.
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
    auto at = [&](float x, float y) {
        // Inverts the projection by hand. The y axis is flipped because pixel rows count downward,
        // and the mask drops alpha so that only colour is compared.
        const float sx = (x + 10.0f) / 50.0f * static_cast<float>(frame.width);
        const float sy = (10.0f - y) / 60.0f * static_cast<float>(frame.height);
        return frame.at(static_cast<UINT>(sx), static_cast<UINT>(sy)) & 0x00FFFFFFu;
    };
    // Inside the cloth (between the third and fourth rows, mid columns) and
    // well outside it.
    const D3DXVECTOR4* p = object.GetCloth().GetPositions();
    // In a grid of four columns these are columns 1 and 2 of rows 2 and 3. Averaging the current
    // positions finds the middle of that cell wherever the cloth has swung to.
    const float cx = (p[9].x + p[10].x + p[13].x + p[14].x) / 4, cy = (p[9].y + p[10].y + p[13].y + p[14].y) / 4;
    EXPECT_EQ(at(cx, cy), 0xFFFFFFu);
    EXPECT_EQ(at(-8.0f, -45.0f), 0x000000u);
    EXPECT_EQ(at(38.0f, 8.0f), 0x000000u);
}

TEST_F(ClothPixelsTest, TwoStreamPartsReachThePixels)
{
    // The null backend draws nothing, so there would be no pixels to check.
    if (d3d9sim::BackendDescription(Device()) == "null") GTEST_SKIP() << "no OpenGL context can be made here";
    C3DResource* data = Load(datagen::MakeClothFile(datagen::SampleClothSpec()));
    ASSERT_NE(data, nullptr);
    CClothObject object;
    object.SetClothData(&connector_, static_cast<CClothData*>(data));
    // Makes sure the intended path is drawn; both forms should give the same picture, so the
    // pixels could not tell them apart.
    ASSERT_FALSE(object.GetData()->GetRenderer().GetPart(0)->IsSingleStream());
    // A third of a second of motion, so the drawn shape comes from the simulation and not just
    // from the file's rest pose.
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
    // Confirms that the one-stream limit reached the part renderer, without which this would
    // repeat the two-stream test.
    ASSERT_TRUE(object.GetData()->GetRenderer().GetPart(0)->IsSingleStream());
    for (int i = 0; i < 20; ++i) object.Update(1.0f / 60);
    ExpectClothPixels(DrawHangingCloth(device_, Device(), object, "cloth_single_stream.png"), object);
    // The object lets go of the data first, so the Release below gives back the last reference the
    // test knows of.
    object.SetClothData(nullptr);
    data->Release();
}

}  // namespace
