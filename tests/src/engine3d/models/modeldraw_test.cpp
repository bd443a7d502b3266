// Model data drawing on the recording device and on the OpenGL backend:
// bones as world matrices or, through the emulator, as shader constants;
// streams and stages set once for what groups share; texture animations;
// the material override; the multi-pass plan of a card with two stages; and
// the pixels of a fixed-function and an emulated skinned model; groups of
// one state joined into one draw, and their pixels.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../../../platform/d3d9/gl_fixture.h"
#include "model_fixture.h"
#include "engine3d/models/modeldata.h"
#include "engine3d/models/modelobject.h"
#include "engine3d/models/objectrenderer.h"
#include "engine3d/resources/textureset.h"
#include "engine3d/device/vsemulator.h"
#include "models.h"

namespace {

using d3d9sim::Op;
using datagen::Bytes;
using enginetest::Commands;

// Appends the four bytes of the float as they lie in memory, so a vertex is built by calling this
// once for each component in the order of the vertex format.
void AppendFloat(Bytes& b, float f)
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(&f);
    b.insert(b.end(), p, p + 4);
}
// The same for a 32-bit value that must keep its bits, such as a packed diffuse colour; passing it
// through AppendFloat would convert the number and change them.
void AppendWord(Bytes& b, std::uint32_t v)
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
    b.insert(b.end(), p, p + 4);
}

// An object that can ask for a material of its own.
class OverridingObject : public CModelObject {
public:
    // Returns 0 and leaves *out untouched while override_ is off; returns 1 once the material has
    // been copied out.
    int GetMaterialOverride(D3DMATERIAL9* out) override
    {
        if (!override_) return 0;
        *out = material;
        return 1;
    }
    bool override_ = false;
    D3DMATERIAL9 material{};
};

// Holds one object to draw with and the models and texture sets a test makes. Keep and Set enter
// what they make in the lists, and TearDown gives up those references, so tests using them release
// nothing themselves.
class ModelDrawTest : public enginetest::ModelFixture {
protected:
    // Hands the base fixture the member, so a derived fixture has to change profile before the
    // base SetUp runs. A test body comes after SetUp, which is why tests that alter the caps there
    // make a device of their own.
    d3d9sim::DeviceProfile Profile() const override { return profile; }
    void TearDown() override
    {
        // The object lets go of the model and the set before they are released. The sets then drop
        // their device resources while device_ still exists, and the base TearDown comes last.
        object.SetModelData(nullptr);
        object.SetTextureData(nullptr, 0);
        for (CModelData* m : models) m->Release();
        for (CTextureSet* s : sets) {
            s->OnDestroyDevice(&device_);
            s->Release();
        }
        enginetest::ModelFixture::TearDown();
    }
    // The model, released at the end.
    CModelData* Keep(const datagen::XkmdModel& model)
    {
        // A model that could not be made comes back as null and is not listed, so TearDown never
        // meets a null pointer; callers assert on the result before drawing.
        CModelData* data = Make(model);
        if (data) models.push_back(data);
        return data;
    }
    // A set of one-texel textures of the colours.
    CTextureSet* Set(const std::vector<D3DCOLOR>& colours)
    {
        // Entry i gets colour i. With a single texel the sampled colour does not depend on the
        // texture coordinates, so the pixel tests can expect one flat colour per quad.
        auto* set = new CTextureSet(static_cast<DWORD>(colours.size()));
        for (DWORD i = 0; i < colours.size(); ++i) {
            IDirect3DTexture9* texture = nullptr;
            EXPECT_EQ(Device()->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
            D3DLOCKED_RECT locked{};
            EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
            // One A8R8G8B8 texel is four bytes with the layout of a D3DCOLOR, so the colour is
            // copied whole and the row pitch plays no part.
            std::memcpy(locked.pBits, &colours[i], 4);
            texture->UnlockRect(0);
            set->PutEntry(i, WrapTextureEntry(texture));
        }
        sets.push_back(set);
        return set;
    }
    // Draws the opaque groups alone, inside a scene of its own; a test that opens a scene itself
    // must not call this within it.
    void Draw()
    {
        Device()->BeginScene();
        object.DrawOpaque(&device_);
        Device()->EndScene();
    }
    // The recorder logs object ids and not pointers, so expected textures are turned into ids
    // before they are compared.
    std::uint32_t TextureId(CTextureSet* set, DWORD index) { return d3d9sim::ObjectId(set->GetTexture(index)); }
    // The textures bound to a stage, in order.
    std::vector<std::uint32_t> Bound(DWORD stage)
    {
        // Keeps repeated binds as separate entries, so comparing with a list of one id also proves
        // that the stage was not bound a second time.
        std::vector<std::uint32_t> out;
        for (const auto& c : Commands(Device(), Op::SetTexture))
            if (c.arg[0] == stage) out.push_back(c.arg[1]);
        return out;
    }

    d3d9sim::DeviceProfile profile = d3d9sim::DeviceProfile::Default();
    std::vector<CModelData*> models;
    std::vector<CTextureSet*> sets;
    OverridingObject object;
};

// Two weights per vertex blend three matrices, the last weight being one minus the sum of the
// others. A card with two blend matrices cannot do this in the fixed-function pipeline, so the
// skinned group has to go through the emulator.
TEST_F(ModelDrawTest, TwoWeightsOnATwoMatrixCardDrawThroughTheEmulatorWithBonesAsConstants)
{
    profile.caps.MaxVertexBlendMatrices = 2;
    DevicePtr device = MakeDevice(profile);
    ASSERT_NE(device, nullptr);
    CModelDataCreator own;
    own.SetDevice(device.get());
    own.SetUsage(D3DUSAGE_WRITEONLY);
    const Bytes file = datagen::MakeXkmd(datagen::SampleRichModel());
    CMemoryBlockFile in(file.data(), static_cast<DWORD>(file.size()));
    auto* data = static_cast<CModelData*>(own.CreateFromFile(in));
    ASSERT_NE(data, nullptr);
    {
        // The inner scope ends the object's life before the model is released below; it also drops
        // the model explicitly at its end.
        CModelObject skinned;
        skinned.SetWorldMatrix([] {
            D3DXMATRIX m;
            D3DXMatrixTranslation(&m, 3, 0, 0);
            return m;
        }());
        skinned.SetModelData(data);
        // Frame 1 (child of 0, y + 2) is bone 1's skin frame.
        ASSERT_FLOAT_EQ(skinned.GetFrames()[1].world._42, 2.0f);
        IDirect3DDevice9* d = device->GetDevice();
        d3d9sim::GetRecorder(d)->SetCommandsEnabled(true);
        // Clears what loading and setting up have recorded, so the constants and draws looked at
        // below come from this one scene.
        d3d9sim::GetRecorder(d)->Clear();
        d->BeginScene();
        skinned.DrawOpaque(device.get());
        d->EndScene();
        // The bones went to c9, c13 and c17, four registers each.
        std::vector<std::vector<float>> bones(3);
        // Takes only uploads of exactly four registers that start at c9, c13 or c17; a start of 13
        // gives slot (13 - 9) / 4 = 1. A later upload to the same slot replaces the earlier one,
        // and a bone never uploaded stays empty and fails the size check.
        for (const auto& c : Commands(d, Op::SetVertexShaderConstantF))
            if (c.arg[1] == 4 && c.arg[0] >= 9 && c.arg[0] <= 17 && (c.arg[0] - 9) % 4 == 0)
                bones[(c.arg[0] - 9) / 4] = c.values;
        for (const auto& b : bones) ASSERT_EQ(b.size(), 16u);
        // The 16 floats are the matrix row by row, so elements 12, 13 and 14 are the translation
        // in x, y and z.
        EXPECT_FLOAT_EQ(bones[0][12], 3.0f);  // frame 0's world matrix
        // Bone 1: its offset (y - 2) times frame 1's world (y + 2).
        EXPECT_FLOAT_EQ(bones[1][13], 0.0f);
        EXPECT_FLOAT_EQ(bones[1][12], 3.0f);
        // The quad group draws in the fixed-function mode, the skinned group
        // with the emulator's shader, assembled from its text.
        const auto& draws = d3d9sim::GetRecorder(d)->Current().draws;
        ASSERT_EQ(draws.size(), 2u);
        EXPECT_EQ(draws[0].vertexShader, 0u);
        EXPECT_NE(draws[1].vertexShader, 0u);
        const CDXVertexShaderEmulator* emulator = device->GetDeviceEmulator();
        EXPECT_GE(emulator->GetCachedShaderCount(), 1);
        const std::string text = d3d9sim::ShaderSource(emulator->GetCurrentShader());
        // The shader scales matrix rows by the position's components, x with the first row, which
        // fits bones uploaded without transposing. c[9] is the first row of bone 0 and c[17] that
        // of bone 2, so the two searches cover the first and the last bone.
        EXPECT_NE(text.find("mul r0,c[9],v0.x"), std::string::npos);
        EXPECT_NE(text.find("mul r2,c[17],v0.x"), std::string::npos);
        // Afterwards the cache is back in the fixed-function mode.
        EXPECT_EQ(device->GetMode(), static_cast<DWORD>(CDXRenderState::MODE_FIXED));
        skinned.SetModelData(nullptr);
    }
    data->Release();
}

TEST_F(ModelDrawTest, GroupsSharingAMeshAndMaterialsBindThemOnce)
{
    datagen::XkmdModel m = datagen::SampleQuadModel();
    // The copies repeat the index range of the first group instead of continuing it. They
    // therefore cannot be joined and stay three draws, which lets the test tell shared bindings
    // from shared draws.
    m.opaque.push_back(m.opaque[0]);
    m.opaque.push_back(m.opaque[0]);
    CModelData* data = Keep(m);
    ASSERT_NE(data, nullptr);
    CTextureSet* set = Set({0xFFFF0000});
    object.SetModelData(data);
    object.SetTextureData(set, 0);
    ClearRecord();
    Draw();
    EXPECT_EQ(Commands(Device(), Op::SetStreamSource).size(), 1u);
    EXPECT_EQ(Commands(Device(), Op::SetIndices).size(), 1u);
    EXPECT_EQ(d3d9sim::GetRecorder(Device())->Current().draws.size(), 3u);
    // The comparison is with the whole list: one bind of texture 0 for three groups, and no other
    // bind on stage 0 in between or afterwards.
    EXPECT_EQ(Bound(0), std::vector<std::uint32_t>{TextureId(set, 0)});
    std::size_t colourOps = 0;
    for (const auto& c : Commands(Device(), Op::SetTextureStageState))
        if (c.arg[0] == 0 && c.arg[1] == D3DTSS_COLOROP) ++colourOps;
    EXPECT_EQ(colourOps, 1u);
    EXPECT_EQ(Commands(Device(), Op::SetMaterial).size(), 2u);  // the group's, then the reset at the end
}

// The first group shows the sequence on layer 0 and the second the sheet on layer 1, so one draw
// of the model covers both ways of animating a layer.
TEST_F(ModelDrawTest, TextureAnimationsPickFramesAndCellsFromTheClock)
{
    datagen::XkmdModel m = datagen::SampleQuadModel();
    m.animations = {datagen::XkmdScroll(0.5f, -0.25f), datagen::XkmdSheet(4, 2, 5), datagen::XkmdSequence(4, 10)};
    datagen::XkmdLayer sequence;
    sequence.flags = 0x1 | 0x2 | 0x2200;
    // The number is an index into m.animations: 2 is the sequence of 4 frames at 10 a second, and
    // 1, used for the sheet layer below, is the sheet of 4 by 2 cells at 5 a second.
    sequence.animation = 2;
    datagen::XkmdLayer sheet = sequence;
    sheet.animation = 1;
    m.layers = {sequence, sheet};
    datagen::XkmdGroup second = m.opaque[0];
    second.layers = {1};
    m.opaque.push_back(second);
    CModelData* data = Keep(m);
    ASSERT_NE(data, nullptr);
    CTextureSet* set = Set({0xFF000000, 0xFF111111, 0xFF222222, 0xFF333333});
    object.SetModelData(data);
    object.SetTextureData(set, 0);
    // 0.25 s at 10 frames a second: frame 2 of 4.
    object.Update(0.25f);
    ClearRecord();
    Draw();
    ASSERT_FALSE(Bound(0).empty());
    EXPECT_EQ(Bound(0)[0], TextureId(set, 2));
    // 1 s at 5 cells a second: cell 5 of a 4 x 2 sheet, column 1, row 1.
    object.Update(0.75f);
    ClearRecord();
    Draw();
    std::vector<float> sheetRow;
    // Each match overwrites the last, so the row left over is that of the final texture matrix
    // set, the sheet's. For coordinates of two components the third row, elements 8 to 11, carries
    // the offset.
    for (const auto& c : Commands(Device(), Op::SetTransform))
        if (c.arg[0] == D3DTS_TEXTURE0) sheetRow = {c.values[8], c.values[9], c.values[10], c.values[11]};
    // Cell 5 in rows of 4 is column 5 % 4 = 1 and row 5 / 4 = 1. A column is 1/4 wide and a row
    // 1/2 high, which gives 0.25 and, with the sign turned for v, -0.5.
    EXPECT_EQ(sheetRow, (std::vector<float>{0.25f, -0.5f, 1.0f, 0.0f}));
    // Collects every value set for stage 0 and asks only that the three-component one is among
    // them, because the stage may be given other values around the sheet's draw.
    std::vector<DWORD> flags;
    for (const auto& c : Commands(Device(), Op::SetTextureStageState))
        if (c.arg[0] == 0 && c.arg[1] == D3DTSS_TEXTURETRANSFORMFLAGS) flags.push_back(c.arg[2]);
    EXPECT_NE(std::find(flags.begin(), flags.end(), static_cast<DWORD>(D3DTTFF_COUNT3)), flags.end());
}

TEST_F(ModelDrawTest, AnOverrideModulatesTheKindZeroMaterial)
{
    datagen::XkmdModel m = datagen::SampleQuadModel();
    // The record carries no colours of its own, so the override's colours are expected unscaled in
    // the material that is set.
    m.lightings = {datagen::XkmdLighting(0, {})};
    CModelData* data = Keep(m);
    ASSERT_NE(data, nullptr);
    object.SetModelData(data);
    object.override_ = true;
    object.material.Diffuse = {0.5f, 0.25f, 1.0f, 0.75f};
    object.material.Ambient = {0.2f, 0.4f, 0.6f, 1.0f};
    ClearRecord();
    Draw();
    const auto materials = Commands(Device(), Op::SetMaterial);
    ASSERT_GE(materials.size(), 1u);
    // The first material is the group's; later ones may be resets. D3DMATERIAL9 begins with
    // Diffuse and then Ambient, four floats each, so the first eight values are the two colours
    // the override supplied.
    const std::vector<float>& f = materials[0].values;
    EXPECT_EQ(std::vector<float>(f.begin(), f.begin() + 8),
              (std::vector<float>{0.5f, 0.25f, 1.0f, 0.75f, 0.2f, 0.4f, 0.6f, 1.0f}));
    // Every source from the material while the override holds.
    EXPECT_EQ(enginetest::RenderStates(Device(), D3DRS_DIFFUSEMATERIALSOURCE).front(),
              static_cast<DWORD>(D3DMCS_MATERIAL));
}

// Three layers on a card with two stages: the plan puts the first two layers on the two stages and
// the third costs no further pass.
TEST_F(ModelDrawTest, ThreeLayersOnTwoStagesDrawThePlanOfTheAlphaLayer)
{
    // Both limits are lowered, the blend stages and the textures bound at once, so neither of them
    // leaves room for a third layer.
    profile.caps.MaxTextureBlendStages = 2;
    profile.caps.MaxSimultaneousTextures = 2;
    DevicePtr device = MakeDevice(profile);
    ASSERT_NE(device, nullptr);
    CModelDataCreator own;
    own.SetDevice(device.get());
    datagen::XkmdModel m = datagen::SampleQuadModel();
    datagen::XkmdLayer colour;
    datagen::XkmdLayer alpha;
    alpha.alphaOp = 4;
    alpha.texture = 1;
    datagen::XkmdLayer diffuse;
    diffuse.flags = 0x10;
    m.layers = {colour, alpha, diffuse};
    m.opaque[0].layers = {0, 1, 2};
    const Bytes file = datagen::MakeXkmd(m);
    CMemoryBlockFile in(file.data(), static_cast<DWORD>(file.size()));
    auto* data = static_cast<CModelData*>(own.CreateFromFile(in));
    ASSERT_NE(data, nullptr);
    // Starting values that differ from the expected 2 and 1, so a call that wrote nothing would
    // fail the checks.
    DWORD kind = 9, indices = 9;
    data->GetLayerPlan(false, 0, &kind, &indices);
    EXPECT_EQ(kind, 2u);
    EXPECT_EQ(indices, 1u);
    IDirect3DDevice9* d = device->GetDevice();
    // Declared outside the drawing block because the set must outlive the object that uses it; it
    // is released only after the object has let go.
    CTextureSet* set = nullptr;
    {
        set = new CTextureSet(2);
        for (DWORD i = 0; i < 2; ++i) {
            IDirect3DTexture9* t = nullptr;
            ASSERT_EQ(d->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
            set->PutEntry(i, WrapTextureEntry(t));
        }
    }
    {
        CModelObject layered;
        layered.SetModelData(data);
        layered.SetTextureData(set, 0);
        d3d9sim::GetRecorder(d)->SetCommandsEnabled(true);
        d3d9sim::GetRecorder(d)->Clear();
        d->BeginScene();
        layered.DrawOpaque(device.get());
        d->EndScene();
        // One pass: layer 0 on stage 0 with the alpha layer on stage 1.
        const auto& draws = d3d9sim::GetRecorder(d)->Current().draws;
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].textures[0], d3d9sim::ObjectId(set->GetTexture(0)));
        EXPECT_EQ(draws[0].textures[1], d3d9sim::ObjectId(set->GetTexture(1)));
        layered.SetModelData(nullptr);
        layered.SetTextureData(nullptr, 0);
    }
    // The set gives up its device resources while the device still exists, and only then is the
    // reference dropped.
    set->OnDestroyDevice(device.get());
    set->Release();
    data->Release();
}

// The simple draws are called on the model directly with the object passed in, so the test opens
// the scene itself. The opaque one binds neither texture nor material; the translucent one binds a
// single texture.
TEST_F(ModelDrawTest, SimpleDrawsTakeBonesAndAtMostOneTexture)
{
    CModelData* data = Keep(datagen::SampleLayeredModel());
    ASSERT_NE(data, nullptr);
    CTextureSet* set = Set({0xFFFF0000, 0xFF00FF00});
    object.SetModelData(data);
    object.SetTextureData(set, 0);
    Device()->BeginScene();
    ClearRecord();
    data->DrawOpaqueSimple(&device_, &object);
    EXPECT_EQ(d3d9sim::GetRecorder(Device())->Current().draws.size(), 1u);
    EXPECT_TRUE(Commands(Device(), Op::SetTexture).empty());
    EXPECT_TRUE(Commands(Device(), Op::SetMaterial).empty());
    // Cleared between the two calls so that each is judged by its own commands and its own single
    // draw.
    ClearRecord();
    data->DrawTranslucentSimple(&device_, &object);
    Device()->EndScene();
    const auto& draws = d3d9sim::GetRecorder(Device())->Current().draws;
    ASSERT_EQ(draws.size(), 1u);
    // The group's first layer on stage 0, nothing on stage 1.
    EXPECT_EQ(draws[0].textures[0], TextureId(set, 0));
    EXPECT_EQ(draws[0].textures[1], 0u);
    EXPECT_TRUE(Commands(Device(), Op::SetMaterial).empty());
}

// Four unit quads side by side along x in one mesh, one group per quad
// (indices 6 i to 6 i + 5, vertices 4 i to 4 i + 3), facing the camera; the
// groups' lighting records, layers and bones as given, two materials of the
// same colours, one of another, two textures and two bones.
struct SRowGroup {
    std::uint16_t lighting = 0, layer = 0, bone = 0;
};
// The groups are listed by quad and the order says in which sequence they are put into the model.
// With {0, 2, 1, 3} the second group is quad 2 with groups[2], not groups[1]. The groups need an
// entry for each quad named in the order, as the lookup is not checked.
datagen::XkmdModel QuadRow(const std::vector<SRowGroup>& groups, const std::vector<int>& order = {0, 1, 2, 3})
{
    datagen::XkmdModel m = datagen::SampleQuadModel("ROW");
    datagen::XkmdMesh mesh;
    for (int q = 0; q < 4; ++q) {
        const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
        for (const auto& c : corners)
            for (float f :
                 {c[0] + 2.5f * static_cast<float>(q), c[1], 0.0f, 0.0f, 0.0f, 1.0f, (c[0] + 1) / 2, (1 - c[1]) / 2})
                AppendFloat(mesh.vertices, f);
        for (std::uint16_t n : {0, 1, 2, 0, 2, 3}) {
            // Indices count from the start of the whole mesh and are stored as 16 bits, low byte
            // first. Quad 2 gets 8, 9, 10, 8, 10, 11.
            const auto index = static_cast<std::uint16_t>(n + 4 * q);
            mesh.indices.push_back(static_cast<std::uint8_t>(index & 0xFF));
            mesh.indices.push_back(static_cast<std::uint8_t>(index >> 8));
        }
    }
    m.meshes = {mesh};
    datagen::XkmdLayer second;
    second.texture = 1;
    m.layers = {datagen::XkmdLayer{}, second};
    // Records 0 and 1 hold equal values under different indices, so groups using them can only be
    // joined if materials are compared by content. Record 2 is darker and must break a run.
    m.lightings = {datagen::XkmdLighting(2, {0, 0, 0, 1, 1, 1, 1}), datagen::XkmdLighting(2, {0, 0, 0, 1, 1, 1, 1}),
                   datagen::XkmdLighting(2, {0, 0, 0, 0.5f, 0.5f, 0.5f, 1})};
    m.bones.push_back(datagen::XkmdBone{});
    m.opaque.clear();
    for (int q : order) {
        datagen::XkmdGroup g;
        g.flags = 0x8 | 0x2000;  // own material, no lights
        g.lighting = groups[static_cast<std::size_t>(q)].lighting;
        g.layers = {groups[static_cast<std::size_t>(q)].layer};
        g.bones[0] = groups[static_cast<std::size_t>(q)].bone;
        const auto u = static_cast<std::uint32_t>(q);
        // A triangle list (4), first vertex, vertex count, first index, triangle count. Quad 2
        // becomes {4, 8, 4, 12, 2}, and quad 3 goes on at index 18, where quad 2 ends.
        g.calls = {datagen::XkmdCall{4, 4 * u, 4, 6 * u, 2}};
        m.opaque.push_back(g);
    }
    // Encloses the whole row, whose last quad ends at x = 8.5.
    m.box = {-1, -1, -1, 9, 1, 1};
    return m;
}

// Neighbouring groups become one draw when their state is equal and the next one's indices start
// where the last one's end; each case below breaks at most one of these conditions or turns
// joining off.
TEST_F(ModelDrawTest, GroupsOfOneStateWithFollowingIndicesDrawAsOne)
{
    // What each case draws: (first index, primitives, first vertex, vertices).
    struct SDrawn {
        UINT start, primitives, minIndex, vertices;
        bool operator==(const SDrawn&) const = default;
    };
    struct Case {
        const char* name;
        std::vector<SRowGroup> groups;
        std::vector<int> order;
        bool joining;
        std::vector<SDrawn> draws;
    };
    // Each variant differs from a in one field only, so a broken run can be put down to that
    // field.
    const SRowGroup a{0, 0, 0}, same{1, 0, 0}, darker{2, 0, 0}, textured{0, 1, 0}, boned{0, 0, 1};
    // A joined draw keeps the first group's start and adds up triangles and vertices: quads 2 and
    // 3 give {12, 4, 8, 8}. Out of order, quad 0 ends at index 6 but quad 2 starts at 12, quad 2
    // ends at 18 but quad 1 starts at 6, and quad 1 ends at 12 but quad 3 starts at 18, so nothing
    // joins.
    const std::vector<Case> cases = {
        {"one state", {a, a, a, a}, {0, 1, 2, 3}, true, {{0, 8, 0, 16}}},
        {"two records of the same material", {a, same, a, same}, {0, 1, 2, 3}, true, {{0, 8, 0, 16}}},
        {"another material", {a, a, darker, darker}, {0, 1, 2, 3}, true, {{0, 4, 0, 8}, {12, 4, 8, 8}}},
        {"another texture",
         {a, textured, textured, a},
         {0, 1, 2, 3},
         true,
         {{0, 2, 0, 4}, {6, 4, 4, 8}, {18, 2, 12, 4}}},
        {"another bone", {a, a, a, boned}, {0, 1, 2, 3}, true, {{0, 6, 0, 12}, {18, 2, 12, 4}}},
        {"indices out of order",
         {a, a, a, a},
         {0, 2, 1, 3},
         true,
         {{0, 2, 0, 4}, {12, 2, 8, 4}, {6, 2, 4, 4}, {18, 2, 12, 4}}},
        {"joining off", {a, a, a, a}, {0, 1, 2, 3}, false, {{0, 2, 0, 4}, {6, 2, 4, 4}, {12, 2, 8, 4}, {18, 2, 12, 4}}},
    };
    CTextureSet* set = Set({0xFFFF0000, 0xFF00FF00});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CModelData* data = Keep(QuadRow(c.groups, c.order));
        ASSERT_NE(data, nullptr);
        object.SetModelData(data);
        object.SetTextureData(set, 0);
        // Joining is a setting of the device all cases share, so it is turned back on right after
        // the draw.
        device_.SetDrawJoining(c.joining);
        ClearRecord();
        Draw();
        device_.SetDrawJoining(true);
        std::vector<SDrawn> drawn;
        for (const d3d9sim::DrawRecord& d : d3d9sim::GetRecorder(Device())->Current().draws) {
            EXPECT_EQ(d.type, D3DPT_TRIANGLELIST);
            drawn.push_back({d.start, d.primitiveCount, d.minIndex, d.vertexCount});
        }
        EXPECT_EQ(drawn, c.draws);
        // The object drops this case's model here; the model itself stays in the list until
        // TearDown.
        object.SetModelData(nullptr);
    }
}

// ---------------------------------------------------------------------------
// Pixels

class ModelPixelsTest : public ModelDrawTest {
protected:
    // The profile is filled in before the base SetUp, which needs it for the device.
    void SetUp() override
    {
        profile.backend = "gl";
        // One blend matrix: a weighted mesh needs the emulator.
        profile.caps.MaxVertexBlendMatrices = 1;
        ModelDrawTest::SetUp();
    }
};

// A quad with one blend weight per vertex (all of it on bone 0), a normal
// towards the camera and a white diffuse colour, lit by a kind-2 material
// (diffuse white, no ambient).
datagen::XkmdModel WeightedQuad()
{
    // Starts from the plain sample quad and replaces its mesh, lighting and bones; the indices are
    // kept, since the four corners come in an order they fit.
    datagen::XkmdModel m = datagen::SampleQuadModel("SKIN");
    datagen::XkmdMesh mesh;
    mesh.fvf = D3DFVF_XYZB1 | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1;
    // Position 12, weight 4, normal 12, diffuse 4 and texture coordinates 8 bytes make 40. The
    // values below must be appended in this order, which the vertex format prescribes.
    mesh.stride = 40;
    const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    for (const auto& c : corners) {
        for (float f : {c[0], c[1], 0.0f, 1.0f, 0.0f, 0.0f, 1.0f}) AppendFloat(mesh.vertices, f);
        AppendWord(mesh.vertices, 0xFFFFFFFFu);
        AppendFloat(mesh.vertices, (c[0] + 1) / 2);
        AppendFloat(mesh.vertices, (1 - c[1]) / 2);
    }
    mesh.indices = m.meshes[0].indices;
    m.meshes = {mesh};
    // The second texture of the set, green in the pixel test, tells this quad from the red one.
    m.layers[0].texture = 1;
    m.lightings = {datagen::XkmdLighting(2, {0, 0, 0, 1, 1, 1, 1})};
    m.opaque[0].flags = 0x8 | 0x1;  // own lighting material, one weight
    // One stored weight blends two matrices, so two slots are filled. The stored weight is 1,
    // which leaves 1 - 1 = 0 for the second, and both name bone 0 anyway.
    m.opaque[0].bones = {0, 0, 0xFFFF, 0xFFFF};
    return m;
}

TEST_F(ModelPixelsTest, AFixedAndAnEmulatedSkinnedQuadReachThePixels)
{
    // Without a context nothing is rasterized and there would be no pixels to compare, so the test
    // is skipped and not failed.
    if (d3d9sim::BackendDescription(Device()) == "null") GTEST_SKIP() << "no OpenGL context can be made here";
    datagen::XkmdModel plain = datagen::SampleQuadModel();
    // The flag keeps lights off this quad, so its red stays at full strength while the light below
    // halves the other quad's green.
    plain.opaque[0].flags = 0x2000;
    CModelData* fixed = Keep(plain);
    CModelData* skinned = Keep(WeightedQuad());
    ASSERT_TRUE(fixed && skinned);
    CTextureSet* set = Set({0xFFFF0000, 0xFF00FF00});
    CCamera camera;
    device_.SetCamera(&camera);
    CModelObject left, right;
    left.SetModelData(fixed);
    right.SetModelData(skinned);
    for (CModelObject* o : {&left, &right}) o->SetTextureData(set, 0);
    D3DXMATRIX at;
    D3DXMatrixTranslation(&at, -3, 0, -20);
    left.SetWorldMatrix(at);
    D3DXMatrixTranslation(&at, 3, 0, -20);
    right.SetWorldMatrix(at);
    // A half-white directional light shining into the screen: the emulated
    // quad faces it and is lit at half through the light's constants.
    SDXLightSet lights;
    lights.lights[0].Type = D3DLIGHT_DIRECTIONAL;
    lights.lights[0].Diffuse = {0.5f, 0.5f, 0.5f, 1};
    // The light travels along -z and the normal points along +z, so the angle factor is 1. Diffuse
    // 0.5 times white times green 255 is about 128, the value checked below with a tolerance of 8.
    lights.lights[0].Direction = {0, 0, -1};
    lights.enableMask = 1;
    device_.SetLights(lights);
    device_.SetClearColour(0xFF000000);
    ASSERT_EQ(device_.BeginFrame(), 1);
    device_.UpdateCamera();
    ASSERT_EQ(BeginDeviceScene(&device_), 1);
    C3DObjectRenderer renderer;
    renderer.SetDevice(&device_);
    EXPECT_EQ(renderer.Add(&left), 1);
    EXPECT_EQ(renderer.Add(&right), 1);
    // Without culling the winding of the quads cannot decide whether they show.
    device_.SetCullMode(D3DCULL_NONE);
    renderer.Render();
    Device()->EndScene();
    // Read after the scene has ended and before Present, which may leave the contents of the back
    // buffer undefined.
    const d3d9test::Pixels frame = d3d9test::ReadBackBuffer(Device());
    d3d9test::KeepPng(frame, "model_quads");
    device_.Present();
    // Where the quads' centres fall on the screen.
    auto at2d = [&](float x) {
        D3DXVECTOR4 p(x, 0, -20, 1), view, clip;
        D3DXVec4Transform(&view, &p, &device_.GetView());
        D3DXVec4Transform(&clip, &view, &device_.GetProjection());
        const int sx = static_cast<int>((clip.x / clip.w * 0.5f + 0.5f) * static_cast<float>(frame.width));
        const int sy = static_cast<int>((0.5f - clip.y / clip.w * 0.5f) * static_cast<float>(frame.height));
        return frame.at(static_cast<UINT>(sx), static_cast<UINT>(sy));
    };
    // The quads span x from -4 to -2 and from 2 to 4, so 0 lies in the gap and must show the black
    // clear colour.
    const std::uint32_t red = at2d(-3), green = at2d(3), between = at2d(0);
    EXPECT_GT(d3d9test::Red(red), 200) << std::hex << red;
    EXPECT_LT(d3d9test::Green(red), 50) << std::hex << red;
    EXPECT_NEAR(d3d9test::Green(green), 128, 8) << std::hex << green;
    EXPECT_LT(d3d9test::Red(green), 50) << std::hex << green;
    EXPECT_EQ(between & 0xFFFFFF, 0u) << std::hex << between;
    // Shows that the lit quad really went through an emulated shader; correct pixels alone would
    // not prove it.
    EXPECT_GE(device_.GetDeviceEmulator()->GetCachedShaderCount(), 1);
    left.SetModelData(nullptr);
    right.SetModelData(nullptr);
    left.SetTextureData(nullptr, 0);
    right.SetTextureData(nullptr, 0);
}

TEST_F(ModelPixelsTest, JoinedGroupsDrawTheSamePixelsAsGroupsDrawnOneByOne)
{
    if (d3d9sim::BackendDescription(Device()) == "null") GTEST_SKIP() << "no OpenGL context can be made here";
    // Red, red (another record of the same material), then green on the
    // second texture: one draw of two quads, the texture change, another of
    // two.
    const SRowGroup red{0, 0, 0}, alsoRed{1, 0, 0}, green{0, 1, 0};
    CModelData* data = Keep(QuadRow({red, alsoRed, green, green}));
    ASSERT_NE(data, nullptr);
    CTextureSet* set = Set({0xFFFF0000, 0xFF00FF00});
    CCamera camera;
    device_.SetCamera(&camera);
    CModelObject row;
    row.SetModelData(data);
    row.SetTextureData(set, 0);
    D3DXMATRIX at;
    // Half of the distance between the first and last centres, 3 x 2.5 / 2 = 3.75, so the row is
    // centred with quads at -3.75, -1.25, 1.25 and 3.75.
    D3DXMatrixTranslation(&at, -3.75f, 0, -20);
    row.SetWorldMatrix(at);
    device_.SetClearColour(0xFF000000);
    // Renders one whole frame with joining on or off and returns its pixels, with the number of
    // draws in the second parameter. Everything else is the same for both calls, so a difference
    // in the pixels can only come from joining.
    auto frame = [&](bool joining, std::size_t& draws) {
        device_.SetDrawJoining(joining);
        EXPECT_EQ(device_.BeginFrame(), 1);
        device_.UpdateCamera();
        EXPECT_EQ(BeginDeviceScene(&device_), 1);
        // Cleared once the scene has begun, so the count holds only what the renderer draws.
        ClearRecord();
        // A new renderer for each frame, so the row is queued once and not left over from the
        // frame before.
        C3DObjectRenderer renderer;
        renderer.SetDevice(&device_);
        EXPECT_EQ(renderer.Add(&row), 1);
        device_.SetCullMode(D3DCULL_NONE);
        renderer.Render();
        draws = d3d9sim::GetRecorder(Device())->Current().draws.size();
        Device()->EndScene();
        d3d9test::Pixels pixels = d3d9test::ReadBackBuffer(Device());
        device_.Present();
        device_.SetDrawJoining(true);
        return pixels;
    };
    std::size_t joinedDraws = 0, singleDraws = 0;
    const d3d9test::Pixels joined = frame(true, joinedDraws);
    const d3d9test::Pixels single = frame(false, singleDraws);
    d3d9test::KeepPng(joined, "model_joined_groups");
    // The counts prove that the two frames took different paths; without them equal pixels could
    // mean that joining never happened.
    EXPECT_EQ(joinedDraws, 2u);
    EXPECT_EQ(singleDraws, 4u);
    ASSERT_EQ(joined.width, single.width);
    ASSERT_EQ(joined.height, single.height);
    // Exact equality, with no tolerance, since both frames send the same vertices through the same
    // state. The plain boolean keeps a failure from printing every pixel.
    EXPECT_TRUE(joined.argb == single.argb);
    // Each quad's centre in its colour.
    auto centre = [&](int quad) {
        D3DXVECTOR4 p(-3.75f + 2.5f * static_cast<float>(quad), 0, -20, 1), view, clip;
        D3DXVec4Transform(&view, &p, &device_.GetView());
        D3DXVec4Transform(&clip, &view, &device_.GetProjection());
        const int sx = static_cast<int>((clip.x / clip.w * 0.5f + 0.5f) * static_cast<float>(joined.width));
        const int sy = static_cast<int>((0.5f - clip.y / clip.w * 0.5f) * static_cast<float>(joined.height));
        return joined.at(static_cast<UINT>(sx), static_cast<UINT>(sy));
    };
    for (int quad : {0, 1}) {
        EXPECT_GT(d3d9test::Red(centre(quad)), 200) << quad << " " << std::hex << centre(quad);
        EXPECT_LT(d3d9test::Green(centre(quad)), 50) << quad << " " << std::hex << centre(quad);
    }
    for (int quad : {2, 3}) {
        EXPECT_GT(d3d9test::Green(centre(quad)), 200) << quad << " " << std::hex << centre(quad);
        EXPECT_LT(d3d9test::Red(centre(quad)), 50) << quad << " " << std::hex << centre(quad);
    }
    row.SetModelData(nullptr);
    row.SetTextureData(nullptr, 0);
}

}  // namespace
