// Model data read from generated XKMD files: versions and their conversion,
// the trailing part, buffers per mesh buffer, address modes fitted to the
// card, links and rest matrices, the refusal of damaged files, and the load
// stages that texture and model creation report to a watching profiler.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>
#include <functional>
#include <string>

#include "../core/shared_bytes.h"
#include "model_fixture.h"
#include "engine3d/models/modeldata.h"
#include "engine3d/core/sharedarray.h"
#include "../resources/stage_log.h"
#include "engine3d/resources/textureset.h"
#include "models.h"
#include "textures.h"

namespace {

using datagen::Bytes;

// Copies the bytes instead of casting the pointer, so the offset need not be aligned. There is no
// bounds check: the caller must keep all four bytes inside the buffer.
std::uint32_t Word(const Bytes& b, std::size_t at)
{
    std::uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
// Overwrites in place and never grows the buffer, so every other offset in the file stays valid
// after a change.
void PutWord(Bytes& b, std::size_t at, std::uint32_t v) { std::memcpy(b.data() + at, &v, 4); }
void PutHalf(Bytes& b, std::size_t at, std::uint16_t v) { std::memcpy(b.data() + at, &v, 2); }

// The loaded image of a file, released with the holder.
struct Loaded {
    explicit Loaded(const Bytes& file)
    {
        CMemoryBlockFile in(file.data(), static_cast<DWORD>(file.size()));
        // Only a result of exactly 1 counts as loaded. The file object and the source bytes are
        // needed just for this call, since the image is an allocation of its own.
        ok = LoadModelImage(in, &image, &size) == 1;
    }
    ~Loaded() { ReleaseSharedArray(&image); }
    // The view borrows the image and must not be used after the holder is gone, as the destructor
    // releases the array.
    CModelImage View() const { return CModelImage(static_cast<const BYTE*>(image), size); }
    void* image = nullptr;
    DWORD size = 0;
    bool ok = false;
};

TEST(ModelImage, VersionsFrom0200AreConvertedToTheCurrentLayout)
{
    {
        Bytes file = datagen::MakeXkmd(datagen::SampleQuadModel());
        // The version is four characters at offset 4; the count of 4 leaves out the literal's
        // terminating zero. 0199 lies just below the oldest version that loads.
        std::memcpy(file.data() + 4, "0199", 4);
        EXPECT_FALSE(Loaded(file).ok);
    }
    const datagen::XkmdModel rich = datagen::SampleRichModel();
    Loaded current(datagen::MakeXkmd(rich));
    ASSERT_TRUE(current.ok);
    // 0211 runs through the same checks as the older versions, as a control that needs no
    // conversion.
    for (const char* version : {"0200", "0210", "0211"}) {
        Loaded old(datagen::MakeXkmd(datagen::SampleRichModel(version)));
        ASSERT_TRUE(old.ok) << version;
        const CModelImage v = old.View();
        // A converted image also carries the new tag, so whoever reads it later takes it for a
        // current one and does not convert it again.
        EXPECT_EQ(std::memcmp(&static_cast<const BYTE*>(old.image)[4], "0211", 4), 0) << version;
        // Mesh-buffer offsets rebased: the same as the current file's.
        for (DWORD m = 0; m < 3; ++m) {
            EXPECT_EQ(v.GetMeshBuffer(m).vertexOffset, current.View().GetMeshBuffer(m).vertexOffset) << version;
            EXPECT_EQ(v.GetMeshBuffer(m).indexOffset, current.View().GetMeshBuffer(m).indexOffset) << version;
        }
        // Filters: linear for files up to 0210 (layer 1 stores 0x1100).
        const DWORD flags = v.Word(v.LayerAt(1));
        // The mask keeps only the byte with the filters, so other bits of the flags word cannot
        // disturb the comparison. A stored 0x1100 must come out as 0x2200 from a 0200 or 0210 file
        // and unchanged from a 0211 file.
        EXPECT_EQ(flags & 0xFF00, std::string(version) == "0211" ? 0x1100u : 0x2200u) << version;
    }
}

TEST(ModelImage, OnlyTheTag0211IsCurrent)
{
    const struct {
        const char* tag;
        bool current;
    } cases[] = {{"0211", true}, {"0210", false}, {"0200", false}, {"0212", false}, {"0211\0", true}};
    // The match is by equality and not by order: 0212 is newer than 0211 and still not current.
    for (const auto& c : cases) {
        BYTE header[MODEL_HEADER_SIZE] = {'X', 'K', 'M', 'D'};
        // Just four bytes are copied, so the last case ends up with the same header as the first;
        // the zero behind its tag never gets there.
        std::memcpy(header + XKMD_VERSION, c.tag, 4);
        EXPECT_EQ(CModelData::IsCurrentVersion(header), c.current) << c.tag;
    }
}

// Each setter on each kind: which floats of a 48-byte record change.
TEST(ColourParam, SettersFillOnlyWhatTheKindHolds)
{
    enum Op { All, B, A, Spec, Alpha };
    const struct {
        WORD kind;
        Op op;
        std::vector<int> changed;  // float offsets that take the value 9
    } cases[] = {
        {0, All, {}},
        {0, B, {}},
        {0, A, {}},
        {0, Spec, {}},
        {0, Alpha, {}},
        {1, All, {4, 8, 12, 16}},
        {1, B, {4, 8, 12, 16}},
        {1, A, {}},
        {1, Spec, {}},
        {1, Alpha, {16}},
        {2, All, {4, 8, 12, 16, 20, 24, 28}},
        {2, B, {4, 8, 12, 28}},
        {2, A, {16, 20, 24, 28}},
        {2, Spec, {}},
        {2, Alpha, {28}},
        {3, All, {4, 8, 12, 16, 20, 24, 28, 32, 36, 40}},
        {3, B, {4, 8, 12, 28}},
        {3, A, {16, 20, 24, 28}},
        {3, Spec, {32, 36, 40, 44}},
        {3, Alpha, {28}},
        {4, All, {}},
    };
    for (const auto& c : cases) {
        BYTE record[48];
        const float zero = 0.0f;
        // The eleven floats sit at offsets 4 to 44. They start at 0 so that a 9 found later can
        // only come from the setter.
        for (int at = 4; at < 48; at += 4) std::memcpy(record + at, &zero, 4);
        std::memcpy(record + 2, &c.kind, 2);
        // The parameter works on the record it is given, not on a copy, which is why the checks
        // below can read the record directly.
        SColourParam p{record};
        switch (c.op) {
        case All: p.SetAllColours(9, 9, 9, 9); break;
        case B: p.SetColourB(9, 9, 9, 9); break;
        case A: p.SetColourA(9, 9, 9, 9); break;
        case Spec: p.SetSpecular(9, 9, 9, 9); break;
        case Alpha: p.SetAlpha(9); break;
        }
        for (int at = 4; at < 48; at += 4) {
            float v;
            std::memcpy(&v, record + at, 4);
            // Every float is checked, so a setter that writes too much fails just like one that
            // writes too little. SetColourB on kind 2 must change 4, 8, 12 and 28 and leave 16 to
            // 24 at 0; SetAllColours on kind 3 stops at 40, and only SetSpecular reaches 44. An
            // unknown kind such as 4 changes nothing.
            const bool expect = std::find(c.changed.begin(), c.changed.end(), at) != c.changed.end();
            EXPECT_EQ(v, expect ? 9.0f : 0.0f) << "kind " << c.kind << " op " << c.op << " at " << at;
        }
    }
}

TEST(ModelImage, TrailingPartOffsetChoosesWhichBytesTheImageHolds)
{
    const Bytes plain = datagen::MakeXkmd(datagen::SampleQuadModel());
    // The word that tells where the index data starts is also the size the image must have in this
    // file.
    const DWORD imageEnd = Word(plain, XKMD_INDEX_DATA);
    Loaded first(plain);
    ASSERT_TRUE(first.ok);
    EXPECT_EQ(first.size, imageEnd);
    // At the file's end: an empty trailing part. At 0: the first K bytes.
    for (std::int64_t trailing : {static_cast<std::int64_t>(plain.size()), std::int64_t{0}}) {
        Loaded other(datagen::MakeXkmd(datagen::SampleQuadModel(), trailing));
        ASSERT_TRUE(other.ok) << trailing;
        EXPECT_EQ(other.size, imageEnd);
        // The comparison begins behind the header, because the files were made with different
        // trailing offsets and their headers may differ.
        EXPECT_EQ(std::memcmp(static_cast<BYTE*>(other.image) + MODEL_HEADER_SIZE,
                              static_cast<BYTE*>(first.image) + MODEL_HEADER_SIZE, imageEnd - MODEL_HEADER_SIZE),
                  0);
    }
    const CModelImage v = first.View();
    EXPECT_STREQ(v.GetFrameName(0), "ROOT");
    EXPECT_EQ(v.GetFrame(0).parent, MODEL_NO_INDEX);
}

// Each damage is refused at load; nothing reads past the image or the data.
TEST(ModelImage, DamagedTablesAndIndicesAreRefused)
{
    const Bytes good = datagen::MakeXkmd(datagen::SampleRichModel());
    // The untouched file has to load first; otherwise each refusal below could have a cause other
    // than the damage named.
    ASSERT_TRUE(Loaded(good).ok);
    const std::size_t meshAt = Word(good, XKMD_MESH_BUFFERS);
    const std::size_t frameAt = Word(good, XKMD_FRAMES);
    const std::size_t opaqueTable = Word(good, XKMD_OPAQUE);
    // Entries of the group table are relative to the table's own start, so the table offset is
    // added to reach the group. The animation table below works the same way.
    const std::size_t group0 = opaqueTable + Word(good, opaqueTable);
    const std::size_t animTable = Word(good, XKMD_ANIMATIONS);
    const std::size_t sequence = animTable + Word(good, animTable + 8);
    // Each case changes one thing at an offset taken from the good file. Setting the parent of
    // frame 0 to 1 breaks the rule that a parent comes before its child; that rule makes every
    // walk up the parents end, since each step goes to a lower index.
    struct Case {
        const char* what;
        std::function<void(Bytes&)> spoil;
    } cases[] = {
        {"short file", [](Bytes& b) { b.resize(100); }},
        {"wrong tag", [](Bytes& b) { b[0] = 'Y'; }},
        {"data sections past the end", [](Bytes& b) { PutWord(b, XKMD_VERTEX_SIZE, 0x7FFFFFF0); }},
        {"mesh-buffer table past the image", [](Bytes& b) { PutHalf(b, XKMD_MESH_BUFFER_COUNT, 0x7000); }},
        {"vertices past the vertex data", [&](Bytes& b) { PutWord(b, meshAt + 8, 100000); }},
        {"indices past the index data", [&](Bytes& b) { PutWord(b, meshAt + 32, 100000); }},
        {"frame parent after the frame", [&](Bytes& b) { PutHalf(b, frameAt + 2, 1); }},
        {"group's mesh buffer unknown", [&](Bytes& b) { PutHalf(b, group0 + 6, 9); }},
        {"group's lighting material unknown", [&](Bytes& b) { PutHalf(b, group0 + 8, 9); }},
        {"group's layer unknown", [&](Bytes& b) { PutHalf(b, group0 + 16, 77); }},
        {"more than eight layers", [&](Bytes& b) { PutHalf(b, group0 + 12, 9); }},
        {"bone record past the image", [&](Bytes& b) { PutHalf(b, group0 + 32, 0x7FFF); }},
        {"draw call past the indices", [&](Bytes& b) { PutWord(b, group0 + 44 + 16, 3); }},
        {"draw call past the vertices", [&](Bytes& b) { PutWord(b, group0 + 44 + 8, 5); }},
        {"unknown primitive type", [&](Bytes& b) { PutWord(b, group0 + 44, 9); }},
        {"draw calls past the image", [&](Bytes& b) { PutWord(b, group0 + 40, 0x10000000); }},
        {"group table entry past the image", [&](Bytes& b) { PutWord(b, opaqueTable, 0x7FFFFFF0); }},
        {"animation of zero frames", [&](Bytes& b) { PutWord(b, sequence + 4, 0); }},
        {"link to an unknown frame", [](Bytes& b) { PutHalf(b, Word(b, XKMD_LINKS) + 8, 40); }},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case keeps the damages from adding up.
        Bytes bad = good;
        c.spoil(bad);
        EXPECT_FALSE(Loaded(bad).ok) << c.what;
    }
}

// ---------------------------------------------------------------------------
// On a device

class ModelDataTest : public enginetest::ModelFixture {
protected:
    d3d9sim::DeviceProfile Profile() const override { return profile; }
    // The fixture's own device_ keeps the default profile. A test that changes this member does so
    // for the devices it then makes through MakeDevice.
    d3d9sim::DeviceProfile profile = d3d9sim::DeviceProfile::Default();
};

TEST_F(ModelDataTest, EveryMeshBufferGetsItsBuffersAndTheModelJoinsTheDeviceMemory)
{
    const datagen::XkmdModel rich = datagen::SampleRichModel();
    // The count is compared with its earlier value rather than a fixed number, as the device may
    // already have other entries.
    const int before = device_.GetDeviceMemoryCount();
    CModelData* model = Make(datagen::MakeXkmd(rich));
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(device_.GetDeviceMemoryCount(), before + 1);
    ASSERT_EQ(model->GetMeshBufferCount(), 3u);
    // The quad's vertices arrive as the file holds them.
    void* bytes = nullptr;
    // Offset 0 with size 0 locks the whole buffer in Direct3D 9.
    ASSERT_EQ(model->GetVertexBuffer(0)->Lock(0, 0, &bytes, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(std::memcmp(bytes, rich.meshes[0].vertices.data(), rich.meshes[0].vertices.size()), 0);
    model->GetVertexBuffer(0)->Unlock();
    D3DINDEXBUFFER_DESC index{};
    model->GetIndexBuffer(1)->GetDesc(&index);
    EXPECT_EQ(index.Format, D3DFMT_INDEX32);
    // The usage is not stored in the file; it is what the fixture set on the creator before any
    // model was made.
    EXPECT_EQ(model->GetMeshUsage(0), static_cast<DWORD>(D3DUSAGE_WRITEONLY));
    // Index format 0: a vertex buffer only.
    EXPECT_NE(model->GetVertexBuffer(2), nullptr);
    EXPECT_EQ(model->GetIndexBuffer(2), nullptr);
    // Links from the table.
    EXPECT_EQ(model->GetLinkCount(), 2u);
    // 9 is not an expected answer, so an output left unwritten would show.
    DWORD own = 9, parent = 9;
    EXPECT_EQ(model->GetLink(1, &own, &parent), 1);
    EXPECT_EQ(own, 1u);
    EXPECT_EQ(parent, 3u);
    model->Release();
    EXPECT_EQ(device_.GetDeviceMemoryCount(), before);
}

TEST_F(ModelDataTest, TextureClockOnlyWithAnimationRecordsAndCountsFrames)
{
    CModelData* plain = Make(datagen::MakeXkmd(datagen::SampleQuadModel()));
    ASSERT_NE(plain, nullptr);
    ASSERT_EQ(plain->GetImage().GetAnimationCount(), 0u);
    // Null is the normal answer for a model without animation records, so callers must expect it;
    // destroying a null clock is allowed to match.
    EXPECT_EQ(plain->CreateTextureClock(), nullptr);
    CModelData::DestroyTextureClock(nullptr);
    plain->Release();

    CModelData* rich = Make(datagen::MakeXkmd(datagen::SampleRichModel()));
    ASSERT_NE(rich, nullptr);
    ASSERT_GT(rich->GetImage().GetAnimationCount(), 0u);
    CTextureClock* clock = rich->CreateTextureClock();
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(clock->GetFrameCount(), 0u);
    // The result is the number of frames counted so far, one per call however long the step is,
    // while the seconds add up separately: 0.25 + 0.5 = 0.75 after two calls.
    EXPECT_EQ(clock->Advance(nullptr, 0.25f), 1u);
    EXPECT_EQ(clock->Advance(nullptr, 0.5f), 2u);
    EXPECT_FLOAT_EQ(clock->GetElapsed(), 0.75f);
    CModelData::DestroyTextureClock(clock);
    rich->Release();
}

TEST_F(ModelDataTest, LinksWithoutATableAndRestMatricesUpTheParents)
{
    datagen::XkmdModel rich = datagen::SampleRichModel();
    rich.links.clear();
    CModelData* model = Make(datagen::MakeXkmd(rich));
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->GetLinkCount(), 1u);
    DWORD own = 9;
    // Without a table the model still reports one link. The result 0 tells that it is the default,
    // not that nothing was written: the own frame is set to 0 all the same.
    EXPECT_EQ(model->GetLink(0, &own, nullptr), 0);
    EXPECT_EQ(own, 0u);
    // Frame 1 hangs from frame 0: its offset (y - 2) times frame 0's
    // (identity) through bone 1's rigid frame.
    D3DXMATRIX rest;
    ASSERT_EQ(model->GetRestMatrix(1, &rest), 1);
    EXPECT_FLOAT_EQ(rest._42, -2.0f);
    EXPECT_FLOAT_EQ(rest._11, 1.0f);
    model->Release();
}

TEST_F(ModelDataTest, AddressModesFallBackToWhatTheCardTakes)
{
    // A card with wrap and clamp only: mirror-once and border become wrap.
    profile.caps.TextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_CLAMP;
    DevicePtr device = MakeDevice(profile);
    ASSERT_NE(device, nullptr);
    CModelDataCreator narrow;
    narrow.SetDevice(device.get());
    const Bytes file = datagen::MakeXkmd(datagen::SampleRichModel());
    CMemoryBlockFile in(file.data(), static_cast<DWORD>(file.size()));
    auto* model = static_cast<CModelData*>(narrow.CreateFromFile(in));
    ASSERT_NE(model, nullptr);
    DWORD u = 0, v = 0;
    model->GetLayerAddress(1, &u, &v);
    EXPECT_EQ(u, static_cast<DWORD>(D3DTADDRESS_WRAP));
    EXPECT_EQ(v, static_cast<DWORD>(D3DTADDRESS_WRAP));
    // The model goes before the device, since its buffers were created there.
    model->Release();
    device.reset();
    // The full card keeps them.
    CModelData* full = Make(file);
    ASSERT_NE(full, nullptr);
    full->GetLayerAddress(1, &u, &v);
    EXPECT_EQ(u, static_cast<DWORD>(D3DTADDRESS_MIRRORONCE));
    EXPECT_EQ(v, static_cast<DWORD>(D3DTADDRESS_BORDER));
    full->Release();
}

TEST_F(ModelDataTest, LayerPlansFollowTheTextureCount)
{
    // The translucent group: layer 0 modulates alpha, layer 1 colour.
    struct Case {
        DWORD textures, kind, indices;
    } cases[] = {{2, 2, 0}, {4, 3, 0x10}, {1, 0, 0}};
    for (const Case& c : cases) {
        // The limit has to be in the profile before the device is made, and each case needs a
        // device and a model of its own. With 4 textures the plan is kind 3, with 2 it is kind 2,
        // and with 1 it falls to kind 0.
        profile.caps.MaxSimultaneousTextures = c.textures;
        DevicePtr device = MakeDevice(profile);
        ASSERT_NE(device, nullptr);
        CModelDataCreator planned;
        planned.SetDevice(device.get());
        const Bytes file = datagen::MakeXkmd(datagen::SampleRichModel());
        CMemoryBlockFile in(file.data(), static_cast<DWORD>(file.size()));
        auto* model = static_cast<CModelData*>(planned.CreateFromFile(in));
        ASSERT_NE(model, nullptr);
        DWORD kind = 9, indices = 9;
        model->GetLayerPlan(true, 0, &kind, &indices);
        EXPECT_EQ(kind, c.kind) << c.textures;
        EXPECT_EQ(indices, c.indices) << c.textures;
        model->Release();
    }
}

TEST_F(ModelDataTest, WorkerReadCarriesTheDataSectionsToTheMainThread)
{
    const Bytes file = datagen::MakeXkmd(datagen::SampleQuadModel());
    CMemoryBlockFile in(file.data(), static_cast<DWORD>(file.size()));
    void* buffer = nullptr;
    DWORD size = 0;
    // Only the image pointer and its size are handed on. The data sections travel as shared arrays
    // chained behind the image, one hanging from the other, and must still be attached when the
    // model is created.
    ASSERT_EQ(creator.ReadFileData(in, &buffer, &size), 1);
    void* vertices = GetChainedSharedArray(buffer);
    ASSERT_NE(vertices, nullptr);
    ASSERT_NE(GetChainedSharedArray(vertices), nullptr);
    C3DResource* model = creator.CreateFromMemory(buffer, size);
    ASSERT_NE(model, nullptr);
    // Without its chain a buffer makes no model.
    void* lone = nullptr;
    AllocateSharedArray(&lone, size);
    // The copy has the same bytes and size as the buffer that worked, so the missing chain is the
    // only reason left for the refusal.
    std::memcpy(lone, buffer, size);
    EXPECT_EQ(creator.CreateFromMemory(lone, size), nullptr);
    ReleaseSharedArray(&lone);
    // Releasing the head is enough here, with no separate release for the chained arrays. It
    // happens while the model is still alive, so the model may not depend on the caller's
    // reference.
    ReleaseSharedArray(&buffer);
    model->Release();
    // Without a device nothing is made.
    CModelDataCreator none;
    CMemoryBlockFile again(file.data(), static_cast<DWORD>(file.size()));
    EXPECT_EQ(none.CreateFromFile(again), nullptr);
}

TEST_F(ModelDataTest, TextureAndModelCreationEachReportOneClosedStageMadeOrRefused)
{
    CTextureCreator textures;
    textures.SetDevice(&device_);
    const Bytes model = datagen::MakeXkmd(datagen::SampleQuadModel());
    const Bytes texture = datagen::MakeXftx({datagen::SampleArgbImage(8, 8, 1)});
    const Bytes junk(64, 0x5a);
    struct Case {
        const char* what;
        std::function<C3DResource*()> make;
        bool made;
        // One stage opened and closed once. The refused texture expects the same text as the made
        // ones, so an early return on bad data must still close its stage.
        const char* events;
    } cases[] = {
        {"model from a file", [&] { return Make(model); }, true, "model()model "},
        {"texture from memory",
         [&] {
             enginetest::SharedBytes file(texture);
             return textures.CreateFromMemory(file.buffer, file.size);
         },
         true, "texture()texture "},
        {"texture from an open file",
         [&] {
             CMemoryBlockFile in(texture.data(), static_cast<DWORD>(texture.size()));
             return textures.LoadTexture(in, FALSE);
         },
         true, "texture()texture "},
        {"refused texture",
         [&] {
             enginetest::SharedBytes file(junk);
             return textures.CreateFromMemory(file.buffer, file.size);
         },
         false, "texture()texture "},
    };
    for (const Case& c : cases) {
        // The log is created before the resource so that it catches the opening of the stage, and
        // anew for each case so that no events carry over.
        enginetest::StageLog log;
        C3DResource* made = c.make();
        EXPECT_EQ(made != nullptr, c.made) << c.what;
        EXPECT_EQ(log.events, c.events) << c.what;
        // Also called for the refused case, where the pointer is null.
        ReleaseResource(made);
    }
}

}  // namespace
