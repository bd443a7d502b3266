// Cloth, ponytail and collision files: the load-time check and fix-up, the
// creators on the recording device, the mesh buffers and their forms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cloth_data.h"
#include "../device/device_fixture.h"
#include "engine3d/cloth/clothdata.h"
#include "engine3d/core/sharedarray.h"
#include "../core/shared_bytes.h"

namespace {

using datagen::Bytes;
using enginetest::SharedBytes;

// Copies the four bytes out with memcpy, so the offset needs no alignment and the value comes in
// the host's byte order. There is no range check: at + 4 must lie within b.
std::uint32_t U32(const Bytes& b, std::size_t at)
{
    std::uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// The fix-up rewrites the image in place, so it runs in a SharedBytes that ends with this call.
// The result code is what remains: 1 for an accepted file, 0 for a refused one. Tests that look at
// the rewritten image hold their own SharedBytes instead.
int FixUpCloth(const Bytes& bytes)
{
    SharedBytes shared(bytes);
    return FixUpClothFile(static_cast<BYTE*>(shared.buffer), shared.size);
}

// Does for a ponytail file what FixUpCloth does for a cloth file: the rewritten image is out of
// reach afterwards and the code 1 or 0 is the answer.
int FixUpPonytail(const Bytes& bytes)
{
    SharedBytes shared(bytes);
    return FixUpPonytailFile(static_cast<BYTE*>(shared.buffer), shared.size);
}

TEST(ClothFileTest, SamplesPassAndTakeTheirTypeTags)
{
    // Cloth files come in two forms, 0 and 1, and both must pass. The kind is read after a
    // successful fix-up, hence the ASSERT before it: cloth answers 0 and ponytail answers 1, the
    // same numbers that later choose the creator.
    for (std::uint16_t form : {0, 1}) {
        SharedBytes shared(datagen::MakeClothFile(datagen::SampleClothSpec(form)));
        auto* image = static_cast<BYTE*>(shared.buffer);
        ASSERT_EQ(FixUpClothFile(image, shared.size), 1) << form;
        EXPECT_EQ(GetClothBlockKind(image), 0);
    }
    for (const char* head : {"0100", "0120"}) {
        SharedBytes shared(datagen::MakePonytailFile(datagen::SamplePonytailSpec(head)));
        auto* image = static_cast<BYTE*>(shared.buffer);
        ASSERT_EQ(FixUpPonytailFile(image, shared.size), 1) << head;
        EXPECT_EQ(GetClothBlockKind(image), 1);
    }
}

TEST(ClothFileTest, VersionAndFormatFlagAreChecked)
{
    // Starts from a sample that is known to pass and changes one header field at a time, so a
    // refusal can be laid to that field. Version 0210 sorts below 0220 in the comparison further
    // down, yet it is refused as well.
    datagen::ClothFileSpec old = datagen::SampleClothSpec();
    std::memcpy(old.version, "0210", 4);
    EXPECT_EQ(FixUpCloth(datagen::MakeClothFile(old)), 0);
    datagen::ClothFileSpec flag2 = datagen::SampleClothSpec();
    flag2.format = 2;
    EXPECT_EQ(FixUpCloth(datagen::MakeClothFile(flag2)), 0);
    datagen::PonytailFileSpec pony = datagen::SamplePonytailSpec();
    std::memcpy(pony.version, "0221", 4);
    EXPECT_EQ(FixUpPonytail(datagen::MakePonytailFile(pony)), 0);
    // Versions compare as signed bytes, first difference deciding.
    EXPECT_LT(CompareClothVersion("0120", "0210"), 0);
    EXPECT_LT(CompareClothVersion("0210", "0220"), 0);
    // The byte 0x80 is -128 when signed and so sorts before '0', which is 48; compared as unsigned
    // bytes it would sort after it. The literal is split in two because a hex escape takes in the
    // digits that follow it, so \x8000 would be read as one character.
    EXPECT_LT(CompareClothVersion("0\x80"
                                  "00",
                                  "0000"),
              0);
}

TEST(ClothFileTest, TaggedBlockPassesUnchangedAndOffsetsStay)
{
    datagen::ClothFileSpec spec = datagen::SampleClothSpec();
    // Two edge values at once: a block that is absent and a texture index with its 16 bits set.
    // The fix-up has to leave both as they are, and must not take the zero offset for a block at
    // the start of the file.
    spec.hasParams = false;
    spec.mesh.textures = {65535};
    const Bytes bytes = datagen::MakeClothFile(spec);
    SharedBytes shared(bytes);
    auto* image = static_cast<BYTE*>(shared.buffer);
    ASSERT_EQ(FixUpClothFile(image, shared.size), 1);
    // A snapshot of the image after the first pass, taken before the second, which runs on the
    // same buffer and could otherwise only be compared with itself.
    const std::vector<BYTE> once(image, image + shared.size);
    // No parameter block: offset 92 stays 0; offsets stay offsets.
    EXPECT_EQ(ReadLE32(image + NUNO_PARAMS), 0u);
    for (DWORD field : {NUNO_SKIN, NUNO_FIXED, NUNO_MESH, NUNO_COLLIDERS})
        EXPECT_EQ(ReadLE32(image + field), U32(bytes, field));
    // The texture index 65535 stays 65535.
    CClothImage view(image, shared.size);
    // Offsets nest: the mesh block is found from the file's start, the texture table from the mesh
    // block. The index checked here lies 4 bytes into the first texture record.
    const DWORD mesh = view.Block(NUNO_MESH);
    EXPECT_EQ(view.Half(view.Block(MESH_TEXTURES, mesh) + 4), 65535);
    // A second pass changes nothing (the colliders are not prepared twice).
    ASSERT_EQ(FixUpClothFile(image, shared.size), 1);
    // Compares the image byte for byte, so even a rounding difference in a matrix that was
    // prepared again would show.
    EXPECT_EQ(std::vector<BYTE>(image, image + shared.size), once);
}

TEST(ClothFileTest, ColliderMatricesArePreparedOnceAtLoad)
{
    datagen::ClothFileSpec spec = datagen::SampleClothSpec();
    // A skewed, scaled local matrix: rows become unit rows times the radii.
    spec.colliders[0].radius = {2, 3, 4, 0};
    // Row 0 is (3, 0, 4) with length 5, so its unit row is (0.6, 0, 0.8), and times the radius 2
    // it gives (1.2, 0, 1.6). Row 1 becomes (0, 1, 0) times 3 and row 2 (0, 0, -1) times 4,
    // keeping its sign. The 7 in the fourth column must turn into 0, while the translation row (1,
    // 2, 3, 1) stays.
    spec.colliders[0].local = datagen::RowsMat4({3, 0, 4, 7}, {0, 2, 0, 0}, {0, 0, -5, 0}, {1, 2, 3, 1});
    SharedBytes shared(datagen::MakeClothFile(spec));
    auto* image = static_cast<BYTE*>(shared.buffer);
    ASSERT_EQ(FixUpClothFile(image, shared.size), 1);
    SClothLayout layout;
    // The layout is read after the fix-up from the same image, so its colliders show the prepared
    // matrices and not those of the file.
    ASSERT_TRUE(ReadClothLayout(image, shared.size, &layout));
    const D3DXMATRIX& m = layout.colliders[0].local;
    const float expected[4][4] = {{1.2f, 0, 1.6f, 0}, {0, 3, 0, 0}, {0, 0, -4, 0}, {1, 2, 3, 1}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(m.m[r][c], expected[r][c], 1e-6) << r << "," << c;
}

// Files that would lead the simulation or the drawing outside their arrays,
// or into an endless walk, are refused.
TEST(ClothFileTest, BrokenLimitsAreRefused)
{
    using Mutate = std::function<void(datagen::ClothFileSpec&)>;
    // Links and chain starts are tried with 20, patch controls and the vertex map with 22, because
    // they index different arrays: the links run among the particles, the map into the 22
    // positions that a part is filled from. The two cyclic cases use indices that are in range, so
    // a range check alone would let them through and a walk along the chain would not end.
    const std::vector<std::pair<std::string, Mutate>> cases = {
        {"neighbour beyond the particles", [](auto& s) { s.neighbours[5].nextB = 20; }},
        {"neighbour below -1", [](auto& s) { s.neighbours[5].prevA = -2; }},
        {"cyclic nextA chain", [](auto& s) { s.neighbours[19].nextA = 3; }},
        {"cyclic nextB chain", [](auto& s) { s.neighbours[7].nextB = 4; }},
        {"chain start beyond", [](auto& s) { s.chainStarts[0] = 20; }},
        {"skin entry beyond the fixed", [](auto& s) { s.skin[0].entries[0].vertex = 5; }},
        {"fixed count above the vertices", [](auto& s) { s.fixedCount = 21; }},
        {"patch control beyond",
         [](auto& s) {
             // A patch is kept as raw bytes, so the control index is changed by writing its first
             // byte.
             datagen::Bytes& p = s.patches[0];
             p[0] = 22;
         }},
        {"vertex map beyond", [](auto& s) { s.mesh.vertexMap[0] = 22; }},
        {"index beyond the part", [](auto& s) { s.mesh.indices[0] = 200; }},
        {"sub-set part beyond", [](auto& s) { s.mesh.firstPass[0].part = 2; }},
        {"sub-set texture record beyond", [](auto& s) { s.mesh.firstPass[1].textureRecord = 1; }},
        {"sub-set lighting beyond", [](auto& s) { s.mesh.firstPass[0].lighting = 1; }},
        {"sub-set primitives beyond", [](auto& s) { s.mesh.firstPass[0].primitiveCount += 1; }},
        {"rate 0", [](auto& s) { s.params.rate = 0.0f; }},
        {"rate not a number", [](auto& s) { s.params.rate = std::nanf(""); }},
        {"no sub-steps", [](auto& s) { s.params.bytes[0] = 0; }},
    };
    // The spec is made anew for each case, so damage does not add up from one case to the next and
    // the name in the message points at the one change behind it.
    for (const auto& [name, mutate] : cases) {
        datagen::ClothFileSpec spec = datagen::SampleClothSpec();
        mutate(spec);
        EXPECT_EQ(FixUpCloth(datagen::MakeClothFile(spec)), 0) << name;
    }
    // A texture record index is not needed where the sub-set draws without
    // a texture.
    datagen::ClothFileSpec untextured = datagen::SampleClothSpec();
    // Record 1 is already refused above for a sub-set of the first pass, so 9 can pass here only
    // because the check looks at whether the sub-set uses a texture.
    untextured.mesh.secondPass[0].textureRecord = 9;
    EXPECT_EQ(FixUpCloth(datagen::MakeClothFile(untextured)), 1);
}

TEST(ClothFileTest, BrokenPonytailLimitsAreRefused)
{
    using Mutate = std::function<void(datagen::PonytailFileSpec&)>;
    // The segment length and the rate are tried at or below 0, and a chain with no segments is
    // refused like one that runs past the segment table. Format flag 0 is refused here although a
    // cloth file may carry it, so the two kinds need separate checks.
    const std::vector<std::pair<std::string, Mutate>> cases = {
        {"chain without segments", [](auto& s) { s.chains[0].count = 0; }},
        {"chain beyond the segments", [](auto& s) { s.chains[1].count = 3; }},
        {"segment length 0", [](auto& s) { s.segments[2].length = 0.0f; }},
        {"segment skin beyond", [](auto& s) { s.segments[0].entries[0].vertex = 12; }},
        {"bone skin beyond", [](auto& s) { s.skin[0].entries[1].vertex = 99; }},
        {"format flag 0", [](auto& s) { s.format = 0; }},
        {"rate below 0", [](auto& s) { s.params.rate = -60.0f; }},
    };
    for (const auto& [name, mutate] : cases) {
        datagen::PonytailFileSpec spec = datagen::SamplePonytailSpec();
        mutate(spec);
        EXPECT_EQ(FixUpPonytail(datagen::MakePonytailFile(spec)), 0) << name;
    }
}

TEST(ClothFileTest, EveryTruncationIsRefused)
{
    // The copies grow in steps of 16 bytes from the empty file, and n + 16 <= size keeps the whole
    // file out of the loop. A file of 64 bytes is tried with 0, 16, 32 and 48. The sizes in
    // between are not tried.
    const Bytes cloth = datagen::MakeClothFile(datagen::SampleClothSpec());
    const Bytes pony = datagen::MakePonytailFile(datagen::SamplePonytailSpec());
    // The files end with their last block; any shorter copy misses a part.
    for (std::size_t n = 0; n + 16 <= cloth.size(); n += 16)
        EXPECT_EQ(FixUpCloth(Bytes(cloth.begin(), cloth.begin() + static_cast<std::ptrdiff_t>(n))), 0) << n;
    for (std::size_t n = 0; n + 16 <= pony.size(); n += 16)
        EXPECT_EQ(FixUpPonytail(Bytes(pony.begin(), pony.begin() + static_cast<std::ptrdiff_t>(n))), 0) << n;
}

TEST(ClothFileTest, VertexDeclarationFollowsTheFormat)
{
    // Diffuse, specular, then sets of FLOAT2, FLOAT1 and FLOAT4.
    const DWORD fvf = 0x40 | 0x80 | (3 << 8) | (3 << 18) | (2 << 20);
    // The format gives two bits per texture set from bit 16 on: set 0 has 0 for two floats, set 1
    // has 3 for one float, set 2 has 2 for four. It names neither position nor normal, since the
    // declaration always puts these two in stream 0 and the format describes the static data in
    // stream 1.
    const std::vector<D3DVERTEXELEMENT9> decl = MakeClothVertexDeclaration(fvf);
    struct Expect {
        WORD stream, offset;
        BYTE type, usage, index;
    };
    // Offsets start again at 0 in stream 1 and add up from the sizes before them: two colours of 4
    // bytes bring the first set to 8, its two floats the next to 16, and one float the last to 20.
    const Expect expected[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0},  {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0},
        {1, 0, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0},   {1, 4, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 1},
        {1, 8, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 0},  {1, 16, D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_TEXCOORD, 1},
        {1, 20, D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_TEXCOORD, 2},
    };
    // One more than expected, for the end marker that Direct3D needs to find the end of a
    // declaration; its stream number is 0xFF.
    ASSERT_EQ(decl.size(), std::size(expected) + 1);
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(decl[i].Stream, expected[i].stream) << i;
        EXPECT_EQ(decl[i].Offset, expected[i].offset) << i;
        EXPECT_EQ(decl[i].Type, expected[i].type) << i;
        EXPECT_EQ(decl[i].Usage, expected[i].usage) << i;
        EXPECT_EQ(decl[i].UsageIndex, expected[i].index) << i;
    }
    EXPECT_EQ(decl.back().Stream, 0xFF);
    // The stride of stream 1: 4 + 4 for the colours, then 8 + 4 + 16 for the sets.
    EXPECT_EQ(ClothStaticFormatSize(fvf), 36u);
}

class ClothDataTest : public enginetest::DeviceFixture {
protected:
    // The SharedBytes ends with this call while the resource is used further, so the resource
    // cannot lean on it to keep the bytes alive. Null means the file was refused; otherwise the
    // caller must release the resource or hand it to Destroy.
    C3DResource* Create(const Bytes& bytes)
    {
        SharedBytes shared(bytes);
        return creator_.CreateFromMemory(shared.buffer, shared.size);
    }
    CClothSimDataCreator creator_;
};

TEST_F(ClothDataTest, EachKindGoesToItsCreatorAndBack)
{
    creator_.SetDevice(&device_, &device_);
    // Both counts are taken as a baseline before anything is created, so the checks below hold
    // whatever else is alive at that time.
    const int live = C3DResource::GetLiveCount();
    const int memory = device_.GetDeviceMemoryCount();
    C3DResource* cloth = Create(datagen::MakeClothFile(datagen::SampleClothSpec()));
    C3DResource* pony = Create(datagen::MakePonytailFile(datagen::SamplePonytailSpec()));
    C3DResource* coll = Create(datagen::MakeCollisionFile(datagen::SampleCollisionDefs()));
    ASSERT_NE(cloth, nullptr);
    ASSERT_NE(pony, nullptr);
    ASSERT_NE(coll, nullptr);
    EXPECT_TRUE(cloth->IsKindOf(CClothData::GetClassTypeID()));
    EXPECT_TRUE(cloth->IsKindOf(CDataResource::GetClassTypeID()));
    EXPECT_TRUE(pony->IsKindOf(CPonytailData::GetClassTypeID()));
    EXPECT_TRUE(coll->IsKindOf(CClothCollisionData::GetClassTypeID()));
    // Cloth and ponytail data join the device memory; collision data not.
    EXPECT_EQ(device_.GetDeviceMemoryCount(), memory + 2);
    // Release by the type tag; the collision data keeps its "COLL" magic.
    EXPECT_EQ(creator_.CreatorOf(cloth), &creator_.GetClothCreator());
    EXPECT_EQ(creator_.CreatorOf(pony), &creator_.GetPonytailCreator());
    EXPECT_EQ(creator_.CreatorOf(coll), &creator_.GetCollisionCreator());
    // Destroy goes through the creator that the tag names, so one loop can return three kinds.
    // Both counts must then be back at their baseline.
    for (C3DResource* r : {cloth, pony, coll}) creator_.Destroy(r);
    EXPECT_EQ(C3DResource::GetLiveCount(), live);
    EXPECT_EQ(device_.GetDeviceMemoryCount(), memory);
    // Unknown magic, and no device: nothing.
    EXPECT_EQ(Create(Bytes{'X', 'Y', 'Z', 'W', 0, 0, 0, 0}), nullptr);
    // A creator that was never given a device refuses even a cloth file that is otherwise good.
    CClothSimDataCreator noDevice;
    SharedBytes shared(datagen::MakeClothFile(datagen::SampleClothSpec()));
    EXPECT_EQ(noDevice.CreateFromMemory(shared.buffer, shared.size), nullptr);
}

// A damaged file whose collider table lies over the mesh's part table:
// preparing the colliders at load time rewrites the part (its format,
// sizes and vertex count) after the check passed, so the file is refused
// rather than built from counts no check has seen.
TEST_F(ClothDataTest, CollidersLyingOverTheMeshPartsAreRefused)
{
    creator_.SetDevice(&device_, &device_);
    // Holds the header offsets of each kind next to its file, so that the same steps can damage a
    // cloth and a ponytail.
    struct Case {
        const char* name;
        Bytes file;
        DWORD mesh, colliders, colliderCount;
    };
    const Case cases[] = {
        {"cloth", datagen::MakeClothFile(datagen::SampleClothSpec()), NUNO_MESH, NUNO_COLLIDERS, NUNO_COLLIDER_COUNT},
        {"ponytail", datagen::MakePonytailFile(datagen::SamplePonytailSpec()), HIMO_MESH, HIMO_COLLIDERS,
         HIMO_COLLIDER_COUNT},
    };
    const auto put = [](Bytes& b, std::size_t at, std::uint32_t v) { std::memcpy(b.data() + at, &v, 4); };
    for (const Case& c : cases) {
        Bytes file = c.file;
        // Offsets in the file count units of 16 bytes, and that of the parts counts from the mesh
        // block, not from the file's start.
        const std::uint32_t meshAt = U32(file, c.mesh) * 16;
        const std::uint32_t partsAt = meshAt + U32(file, meshAt + MESH_PARTS) * 16;
        // One collider, its matrix (32 bytes into it) over the first part.
        put(file, c.colliders, (partsAt - 32) / 16);
        put(file, c.colliderCount, 1);
        {
            // As it is, the file passes its check.
            SharedBytes shared(file);
            const auto* image = static_cast<const BYTE*>(shared.buffer);
            SClothLayout cloth;
            SPonytailLayout ponytail;
            // Proves that the ranges alone are in order, so the refusal further down must come
            // from what preparing the collider does to the part. Just one of the two layouts is
            // filled, depending on the kind.
            ASSERT_TRUE(c.mesh == NUNO_MESH ? ReadClothLayout(image, shared.size, &cloth)
                                            : ReadPonytailLayout(image, shared.size, &ponytail))
                << c.name;
        }
        const int live = C3DResource::GetLiveCount();
        const int memory = device_.GetDeviceMemoryCount();
        // The refusal comes late, after the load has begun to change the image, so the two counts
        // check that nothing half-made stays behind.
        EXPECT_EQ(Create(file), nullptr) << c.name;
        EXPECT_EQ(C3DResource::GetLiveCount(), live) << c.name;
        EXPECT_EQ(device_.GetDeviceMemoryCount(), memory) << c.name;
    }
}

TEST_F(ClothDataTest, RadiusCoversTheRestShapeAndBuffersFollowTheDevice)
{
    creator_.SetDevice(&device_, &device_);
    C3DResource* resource = Create(datagen::MakeClothFile(datagen::SampleClothSpec()));
    ASSERT_NE(resource, nullptr);
    auto* data = static_cast<CClothData*>(resource->QueryType(CClothData::GetClassTypeID()));
    // The farthest rest particle: the grid's corner (30, -40, 0).
    EXPECT_NEAR(data->GetRadius(), 50.0f, 1e-4);
    CClothMeshRenderer& renderer = data->GetRenderer();
    ASSERT_EQ(renderer.GetPartCount(), 2u);
    EXPECT_FALSE(renderer.GetPart(0)->IsSingleStream());
    // Losing the device must drop the buffers of both parts and the reset must make them again,
    // without the data being loaded anew.
    data->OnLostDevice(&device_);
    EXPECT_FALSE(renderer.GetPart(0)->IsCreated());
    EXPECT_FALSE(renderer.GetPart(1)->IsCreated());
    EXPECT_EQ(data->OnResetDevice(&device_), 1);
    EXPECT_TRUE(renderer.GetPart(1)->IsCreated());
    resource->Release();
}

TEST_F(ClothDataTest, SingleStreamOnTheNamedAdaptersAndOnOneStream)
{
    struct Case {
        const char* name;
        d3d9sim::DeviceProfile profile;
        bool single;
    };
    d3d9sim::DeviceProfile ati = d3d9sim::DeviceProfile::Default();
    ati.vendorId = 0x1002;
    ati.deviceId = 0x4C57;
    d3d9sim::DeviceProfile other = ati;
    // Differs from the named adapter by one in the device id while the vendor stays the same,
    // which shows that the vendor alone does not select the single stream.
    other.deviceId = 0x4C58;
    d3d9sim::DeviceProfile oneStream = d3d9sim::DeviceProfile::Default();
    oneStream.caps.MaxStreams = 1;
    const Case cases[] = {{"0x1002/0x4C57", ati, true},
                          {"0x1002/0x4C58", other, false},
                          {"one stream", oneStream, true},
                          {"default", d3d9sim::DeviceProfile::Default(), false}};
    for (const Case& c : cases) {
        DevicePtr device = MakeDevice(c.profile);
        ASSERT_NE(device, nullptr) << c.name;
        CClothSimDataCreator creator;
        // The form is chosen when the data is created, so each profile needs its own device,
        // creator and resource. The resource is released before its device goes out of scope.
        creator.SetDevice(device.get(), device.get());
        SharedBytes shared(datagen::MakeClothFile(datagen::SampleClothSpec()));
        C3DResource* resource = creator.CreateFromMemory(shared.buffer, shared.size);
        ASSERT_NE(resource, nullptr) << c.name;
        auto* data = static_cast<CClothData*>(resource->QueryType(CClothData::GetClassTypeID()));
        for (DWORD p = 0; p < data->GetRenderer().GetPartCount(); ++p)
            EXPECT_EQ(data->GetRenderer().GetPart(p)->IsSingleStream(), c.single) << c.name;
        resource->Release();
    }
}

TEST_F(ClothDataTest, FillWritesParticlesThroughTheVertexMap)
{
    for (bool single : {false, true}) {
        SharedBytes shared(datagen::MakeClothFile(datagen::SampleClothSpec()));
        auto* image = static_cast<BYTE*>(shared.buffer);
        // The part is built here without a creator, so the test has to run the fix-up itself
        // before it reads the image.
        ASSERT_EQ(FixUpClothFile(image, shared.size), 1);
        CClothImage view(image, shared.size);
        const DWORD mesh = view.Block(NUNO_MESH);
        CClothPartRenderer part(view, mesh, 1, single);
        ASSERT_EQ(part.Create(&device_), 1);
        std::vector<D3DXVECTOR4> positions(22), normals(22);
        for (int i = 0; i < 22; ++i) {
            // Each component tells its particle and its place: particle 8 has the position (8,
            // 108, 208) and the normal y -8. A wrong map entry or a swapped component therefore
            // shows as a wrong number.
            positions[i] = D3DXVECTOR4(static_cast<float>(i), 100.0f + i, 200.0f + i, 1.0f);
            normals[i] = D3DXVECTOR4(0.5f, static_cast<float>(-i), 0.25f, 0.0f);
        }
        part.FillFromCloth(positions.data(), normals.data());
        // Part 1 shows rows 2 to 4: its vertex 0 is particle 8.
        part.BindForDraw(&device_);
        IDirect3DVertexBuffer9* stream = nullptr;
        UINT offset = 0, stride = 0;
        ASSERT_EQ(Device()->GetStreamSource(0, &stream, &offset, &stride), D3D_OK);
        ASSERT_NE(stream, nullptr);
        // Position and normal take six floats, 24 bytes. In the single form a colour of 4 bytes
        // and a texture coordinate of 8 follow in the same vertex, which makes 36.
        EXPECT_EQ(stride, single ? 36u : 24u);
        void* data = nullptr;
        ASSERT_EQ(stream->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
        const auto* f = static_cast<const float*>(data);
        // The stride is in bytes and the pointer steps in floats, so vertex 1 is 6 floats further
        // on, or 9 in the single form.
        const float* second = f + stride / 4;  // vertex 1: particle 9
        EXPECT_EQ(f[0], 8.0f);
        EXPECT_EQ(f[1], 108.0f);
        EXPECT_EQ(f[4], -8.0f);
        EXPECT_EQ(second[2], 209.0f);
        if (single) {
            DWORD colour;
            // Float 6 is byte 24, just behind the normal. The colour is still white after the
            // fill, so filling must write position and normal and step over the rest of the
            // vertex.
            std::memcpy(&colour, f + 6, 4);
            EXPECT_EQ(colour, 0xFFFFFFFFu);  // the static data behind
        }
        stream->Unlock();
        // GetStreamSource adds a reference to the buffer, which has to be given back before the
        // part releases its own.
        stream->Release();
        part.Release();
    }
}

}  // namespace
