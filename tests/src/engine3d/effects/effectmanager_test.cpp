// The effect manager on the recording device with generated effect data:
// depth buckets and the draw limit, effects by table row, cached effects,
// texture slots, release markers, after-images and the particle buffer that
// the initialised managers share.
#include "engine3d/effects/effectmanager.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <vector>

#include "../../../platform/d3d9/gl_fixture.h"
#include "data/datafile.h"
#include "../device/device_fixture.h"
#include "effect_data.h"
#include "engine3d/particles/effectdata.h"
#include "engine3d/particles/particlememory.h"
#include "engine3d/resources/textureset.h"

namespace {

// Table rows and resources as the application answers them, over generated
// effect data.
class TableHost : public IEffectHost {
public:
    TableHost()
    {
        rows_[116] = {110, 2, 0, 0, 0, -1, 0, -1, 0, -1, 0};
        rows_[117] = {111, 2, 0, 0, 0, -1, 0, -1, 0, -1, 0};
        rows_[118] = {112, 3, 0, 0, 0, -1, 0, -1, 0, -1, 0};
        rows_[5] = {-1, 2, 0, 0, 0, -1, 0, -1, 0, -1, 0};    // no effect data
        rows_[6] = {110, -1, 0, 0, 0, -1, 0, -1, 0, -1, 0};  // no texture set
        files_[110] = datagen::GeneratedEffectFile();
        files_[111] = datagen::GeneratedEffectFile();
        files_[112] = datagen::MakeEffectFile("0131", {datagen::EffectPart{}});
    }
    ~TableHost()
    {
        for (auto& [id, r] : loaded_) r->Release();
    }
    C3DResource* GetTextureResource(DWORD id) override
    {
        ++textureRequests;
        if ((id & 0xFFFF0000) != kEffectTextureSetIdBase || (id & 0xFFFF) > 5) return nullptr;
        return Keep(id, [] { return new CTextureSet(1); });
    }
    C3DResource* GetEffectDataResource(DWORD id) override
    {
        auto it = files_.find(id - 0x2000000);
        if (it == files_.end()) return nullptr;
        const datagen::Bytes& bytes = it->second;
        return Keep(id, [&]() -> C3DResource* {
            CMemoryBlockFile file(bytes.data(), static_cast<DWORD>(bytes.size()));
            return creator_.CreateFromFile(file);
        });
    }
    BOOL GetEffectTableRow(DWORD index, SHORT row[kEffectTableColumns]) override
    {
        if (index >= static_cast<DWORD>(kEffectTableRows)) return FALSE;
        auto it = rows_.find(index);
        std::array<SHORT, 11> none = {-1, 0, 0, 0, 0, -1, 0, -1, 0, -1, 0};
        const auto& r = it == rows_.end() ? none : it->second;
        for (int i = 0; i < kEffectTableColumns; ++i) row[i] = r[static_cast<size_t>(i)];
        return TRUE;
    }
    C3DResource* Loaded(DWORD id) { return loaded_.count(id) ? loaded_[id] : nullptr; }

    int textureRequests = 0;

private:
    template <class Make>
    C3DResource* Keep(DWORD id, Make make)
    {
        if (!loaded_.count(id)) {
            C3DResource* r = make();
            if (!r) return nullptr;
            loaded_[id] = r;
        }
        loaded_[id]->AddRef();
        return loaded_[id];
    }
    std::map<DWORD, std::array<SHORT, 11>> rows_;
    std::map<DWORD, datagen::Bytes> files_;
    std::map<DWORD, C3DResource*> loaded_;
    CEffectDataCreator creator_;
};

class EffectManagerTest : public enginetest::DeviceFixture {
protected:
    void TearDown() override
    {
        manager_.Uninit();
        DeviceFixture::TearDown();
    }
    CEffectData* DataOf(DWORD n)
    {
        C3DResource* r = host_.GetEffectDataResource(0x2000000 + n);
        r->Release();
        return static_cast<CEffectData*>(r->QueryType(CEffectData::GetClassTypeID()));
    }
    CTextureSet* SetOf(DWORD n)
    {
        C3DResource* r = host_.GetTextureResource(kEffectTextureSetIdBase | n);
        r->Release();
        return static_cast<CTextureSet*>(r);
    }

    TableHost host_;
    CEffectManager manager_{&host_};
};

// Custom items that log their number when drawn.
struct Logged : SEffectCustomItem {
    static std::vector<int>& Log()
    {
        static std::vector<int> log;
        return log;
    }
    explicit Logged(int n, WORD texture = 0, WORD blend = 0) : number(n)
    {
        kind = EFFECT_ITEM_CUSTOM;
        textureId = texture;
        blendMode = blend;
        callback = [](SEffectRenderItem*, CEffectSpriteRenderer*, void* user, const D3DXMATRIX*) {
            Log().push_back(*static_cast<int*>(user));
        };
        this->user = &number;
    }
    int number;
};

TEST_F(EffectManagerTest, BucketsIgnoreOutOfRangeDepthsAndKeepTheFirstOfEqualKeys)
{
    ASSERT_EQ(manager_.Init(&device_), 1);
    EXPECT_EQ(manager_.GetBucketCount(), 4096);
    EXPECT_EQ(manager_.GetDrawLimit(), INT_MAX);
    ASSERT_EQ(manager_.Prepare(), 1);
    Logged far(1), nearItem(2), first(3), second(4), low(5, 0, 0xFFFF), high(6, 5, 0);
    manager_.AddDrawItem(&far, 1.0f, 0);
    manager_.AddDrawItem(&nearItem, -0.01f, 0);
    EXPECT_EQ(manager_.GetSubmitted(), 0);
    manager_.AddDrawItem(&first, 0.5f, 0);
    manager_.AddDrawItem(&second, 0.5f, 0);
    EXPECT_EQ(manager_.GetSubmitted(), 2);
    SEffectRenderItem* bucket = manager_.GetBucket(2048);
    ASSERT_EQ(bucket, &first);
    EXPECT_EQ(bucket->next, &second);
    // A higher texture id goes after the head; a blend word of 0xFFFF (-1)
    // sorts below 0 and walks to the end.
    manager_.AddDrawItem(&high, 0.5f, 0);
    manager_.AddDrawItem(&low, 0.5f, 0);
    EXPECT_EQ(first.next, &high);
    EXPECT_EQ(second.next, &low);
}

TEST_F(EffectManagerTest, DrawsFarToNearAndDropsTheFarthestBeyondTheLimit)
{
    ASSERT_EQ(manager_.Init(&device_), 1);
    manager_.SetDrawLimit(10);
    ASSERT_EQ(manager_.Prepare(), 1);
    std::vector<Logged> items;
    items.reserve(12);  // the items point at their own numbers
    for (int i = 0; i < 12; ++i) items.emplace_back(i);
    // Item i at depth (i + 0.5) / 12: item 11 is the farthest.
    for (int i = 0; i < 12; ++i) manager_.AddDrawItem(&items[static_cast<size_t>(i)], (i + 0.5f) / 12.0f, 0);
    Logged::Log().clear();
    manager_.Draw();
    EXPECT_EQ(Logged::Log(), (std::vector<int>{9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));

    // Two items in one bucket beyond a limit of 1 of 3: the count runs out
    // in the farthest bucket, which keeps its rest; nearer ones draw.
    ASSERT_EQ(manager_.Prepare(), 1);
    manager_.SetDrawLimit(2);
    Logged a(20), b(21), c(22);
    manager_.AddDrawItem(&a, 0.9f, 0);
    manager_.AddDrawItem(&b, 0.9f, 0);
    manager_.AddDrawItem(&c, 0.1f, 0);
    Logged::Log().clear();
    manager_.Draw();
    EXPECT_EQ(Logged::Log(), (std::vector<int>{21, 22}));
}

TEST_F(EffectManagerTest, ManagersShareOneParticleBufferWhileAnyIsInitialised)
{
    ASSERT_EQ(GetParticleBuffer(), nullptr);
    EXPECT_EQ(manager_.Init(&device_, 0, 32, 32), 0);
    ASSERT_EQ(manager_.Init(&device_), 1);
    SBlockHeader* buffer = GetParticleBuffer();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->order, 22);
    {
        CEffectManager second(&host_);
        ASSERT_EQ(second.Init(&device_), 1);
        EXPECT_EQ(GetParticleBuffer(), buffer);
        EXPECT_EQ(CEffectManager::GetInitialisedCount(), 2);
    }
    EXPECT_EQ(GetParticleBuffer(), buffer);
    manager_.Uninit();
    EXPECT_EQ(GetParticleBuffer(), nullptr);
    EXPECT_EQ(CEffectManager::GetInitialisedCount(), 0);
}

TEST_F(EffectManagerTest, PostToEffectLoadsCachesAndFeedsTheEmitters)
{
    ASSERT_EQ(manager_.Init(&device_), 1);
    // Rows without effect data or texture set do nothing.
    D3DXMATRIX at;
    D3DXMatrixTranslation(&at, 1, 2, 3);
    manager_.PostToEffect(5, &at, 4);
    EXPECT_EQ(host_.textureRequests, 0);
    manager_.PostToEffect(6, &at, 4);
    manager_.PostToEffect(300, &at, 4);
    EXPECT_EQ(manager_.GetEffectCount(), 0);
    EXPECT_EQ(manager_.GetCachedEffect(5), nullptr);

    // The first use of a row loads it, caches it and stops its emitters'
    // continuous emission (parameters 2 and 20); later uses keep what the
    // game set.
    manager_.SetEffectParameter(116, 20, 3.0f);
    CEffectObject* object = manager_.GetCachedEffect(116);
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(object->GetPartCount(), 2);
    auto program = [&](int part) -> CEffectProgram& {
        return static_cast<CEffectParticleElement*>(object->GetPart(part)->GetElement(0))->GetProgram();
    };
    EXPECT_EQ(program(0).GetEmitter(0)->GetRate(), 0.0f);
    EXPECT_EQ(program(0).GetEmitter(1)->GetInitialRate(), 3.0f);
    EXPECT_FALSE(program(1).HasLiveParticles());
    manager_.PostToEffect(116, &at, 4);
    EXPECT_EQ(manager_.GetCachedEffect(116), object);
    EXPECT_EQ(program(0).GetEmitter(1)->GetInitialRate(), 3.0f);
    // Every spawner of both parts released its particles at the matrix.
    for (int part : {0, 1}) EXPECT_TRUE(program(part).HasLiveParticles()) << part;
    // Texture set 2 sits in slot 0: the parts draw from texture base 0.
    EXPECT_EQ(manager_.GetTextureSlots().size(), 1u);
    EXPECT_EQ(object->GetTextureIndex(), 0);
    EXPECT_EQ(object->GetPart(1)->GetContextSlot(1) != nullptr, true);
    // Cached objects have no release marker: they stay though finished.
    manager_.Update(0.1f);
    EXPECT_EQ(manager_.GetCachedEffect(116), object);
}

TEST_F(EffectManagerTest, SharedTextureSlotsAndReleaseMarkers)
{
    ASSERT_EQ(manager_.Init(&device_), 1);
    int marker = 0;
    CTextureSet* set = SetOf(2);
    const LONG refs = set->GetRefCount();
    CEffectObject* a = manager_.CreateEffect(DataOf(110), set, nullptr);
    CEffectObject* b = manager_.CreateEffect(DataOf(112), set, &marker);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->GetTextureIndex(), b->GetTextureIndex());
    EXPECT_EQ(a->GetPart(0)->GetTextureBase(), a->GetTextureIndex() * 1024);
    EXPECT_EQ(set->GetRefCount(), refs + 2);
    // Parts take slots; a one-part object reuses a free slot.
    EXPECT_EQ(manager_.GetPartSlots().size(), 3u);
    manager_.DestroyEffect(a);
    EXPECT_EQ(manager_.GetTextureSlots()[0], set);
    EXPECT_EQ(manager_.GetPartSlots()[0], nullptr);
    // b (one part, duration -1, no emitter) is finished: its marker lets
    // the update destroy it, and the slot empties with it.
    manager_.Update(0.0f);
    EXPECT_EQ(manager_.GetEffectCount(), 0);
    EXPECT_EQ(manager_.GetTextureSlots()[0], nullptr);
    EXPECT_EQ(set->GetRefCount(), refs);
    CEffectObject* c = manager_.CreateEffect(DataOf(112), nullptr, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetFirstSlot(), 0);
    EXPECT_EQ(manager_.ReleaseTexture(7), nullptr);
    // A data file whose element cannot be built makes no object.
    EXPECT_EQ(manager_.CreateEffectObject(nullptr, -1, nullptr), nullptr);
}

TEST_F(EffectManagerTest, DetachConnectorFadesOrDestroysFollowers)
{
    ASSERT_EQ(manager_.Init(&device_), 1);
    CEffectPart anchor;
    CEffectObject* a = manager_.CreateEffect(DataOf(110), nullptr, nullptr);
    CEffectObject* b = manager_.CreateEffect(DataOf(110), nullptr, nullptr);
    a->GetPart(1)->SetConnector(&anchor, 3);
    b->GetPart(0)->SetConnector(&anchor, 0);
    manager_.DetachConnector(&anchor, 1);
    EXPECT_EQ(a->GetPart(1)->GetConnector(), nullptr);
    auto* element = static_cast<CEffectParticleElement*>(a->GetPart(1)->GetElement(0));
    EXPECT_TRUE(element->GetProgram().IsFading());
    b->GetPart(0)->SetConnector(&anchor, 0);
    manager_.DetachConnector(&anchor, 2);
    EXPECT_EQ(manager_.GetEffectCount(), 1);
}

TEST_F(EffectManagerTest, AfterImagesKeepTheirFramesAndSlotsOutsideTheArrayFail)
{
    ASSERT_EQ(manager_.Init(&device_), 1);
    ASSERT_EQ(manager_.SetCopyCapacity(33, 0), 1);
    ASSERT_EQ(manager_.StartCopyEffect(3, 116, 8, 50000.0f), 1);
    CEffectObject* copy = manager_.GetCopyEffect(3);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetPart(0)->GetDrawFlags(), EFFECT_DRAW_COPIES);
    // Slots outside the array answer failure instead of throwing.
    D3DXMATRIX frame;
    D3DXMatrixIdentity(&frame);
    EXPECT_EQ(manager_.StartCopyEffect(33, 116, 8, 1.0f), 0);
    EXPECT_EQ(manager_.StartCopyEffect(-1, 116, 8, 1.0f), 0);
    EXPECT_EQ(manager_.AddCopyFrame(40, frame), -1);
    EXPECT_EQ(manager_.ClearCopyFrames(33), 0);
    EXPECT_EQ(manager_.DestroyCopyEffect(-5), 0);
    EXPECT_EQ(manager_.AddCopyFrame(4, frame), -1);  // a slot without effect

    // Eight frames: the ninth answers -1 and the frames stay.
    for (int i = 0; i < 8; ++i) {
        D3DXMatrixTranslation(&frame, static_cast<float>(i), 0, 0);
        EXPECT_EQ(manager_.AddCopyFrame(3, frame), i);
    }
    D3DXMatrixTranslation(&frame, 99, 0, 0);
    EXPECT_EQ(manager_.AddCopyFrame(3, frame), -1);
    CCopyEffectList& list = manager_.GetCopyList();
    const CCopyEffectList::SRecord* record = list.FindRecord(copy->GetPart(0));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->frameCount, 8);
    EXPECT_EQ(list.GetFrame(record, 7)->_41, 7.0f);
}

TEST_F(EffectManagerTest, AfterImageFramesOutsideTheWidenedViewAreNotDrawn)
{
    ASSERT_EQ(manager_.Init(&device_), 1);
    ASSERT_EQ(manager_.SetCopyCapacity(2, 0), 1);
    CEffectCamera& camera = manager_.GetCamera();
    camera.eye = D3DXVECTOR4(0, 0, 10, 1);
    camera.target = D3DXVECTOR4(0, 0, 0, 1);
    UpdateCameraProjection(camera);
    UpdateCameraView(camera, D3DXVECTOR4(0, 1, 0, 0));
    ASSERT_EQ(manager_.StartCopyEffect(0, 116, 8, 1.0f), 1);
    D3DXMATRIX frame;
    for (float x : {0.0f, 3.0f, 5000.0f}) {  // in view, in view, far to the side
        D3DXMatrixTranslation(&frame, x, 0, 0);
        manager_.AddCopyFrame(0, frame);
    }
    CCopyEffectList& list = manager_.GetCopyList();
    list.Submit(camera);
    EXPECT_EQ(list.GetVisibleFrameCount(), 2);
    // A radius as wide as the distance brings the last frame in.
    manager_.DestroyCopyEffect(0);
    ASSERT_EQ(manager_.StartCopyEffect(0, 116, 8, 5000.0f), 1);
    for (float x : {0.0f, 3.0f, 5000.0f}) {
        D3DXMatrixTranslation(&frame, x, 0, 0);
        manager_.AddCopyFrame(0, frame);
    }
    list.Submit(camera);
    EXPECT_EQ(list.GetVisibleFrameCount(), 3);
    // Cleared frames draw nothing; empty copies are released.
    manager_.ClearCopyFrames(0);
    list.Submit(camera);
    EXPECT_EQ(list.GetVisibleFrameCount(), 0);
    manager_.ReleaseEmptyCopyEffects();
    EXPECT_EQ(manager_.GetCopyEffect(0), nullptr);
    EXPECT_EQ(list.GetRecordCount(), 0);
}

}  // namespace

namespace {

// The buckets drawn by the OpenGL backend: the far item first, the near one
// over it.
class EffectManagerPixelsTest : public EffectManagerTest {
protected:
    d3d9sim::DeviceProfile Profile() const override { return d3d9test::GlProfile(); }
    // The manager's camera over the whole viewport, looking down -z.
    CEffectCamera& ViewportCamera()
    {
        CEffectCamera& camera = manager_.GetCamera();
        camera.aspect =
            static_cast<float>(device_.GetViewport().Width) / static_cast<float>(device_.GetViewport().Height);
        camera.viewportWidth = static_cast<int>(device_.GetViewport().Width);
        camera.viewportHeight = static_cast<int>(device_.GetViewport().Height);
        UpdateCameraProjection(camera);
        UpdateCameraView(camera, D3DXVECTOR4(0, 1, 0, 0));
        return camera;
    }
    // A black frame seen through the camera, without depth test or culling.
    int BeginDrawing(const CEffectCamera& camera) { return enginetest::BeginCameraFrame(device_, camera); }
};

TEST_F(EffectManagerPixelsTest, NearItemsCoverFarOnes)
{
    if (d3d9sim::BackendDescription(Device()) == "null") GTEST_SKIP() << "no OpenGL context can be made here";
    ASSERT_EQ(manager_.Init(&device_), 1);
    CEffectCamera& camera = manager_.GetCamera();
    camera.eye = D3DXVECTOR4(0, 0, 10, 1);
    camera.target = D3DXVECTOR4(0, 0, 0, 1);
    camera.aspect = static_cast<float>(device_.GetViewport().Width) / static_cast<float>(device_.GetViewport().Height);
    UpdateCameraProjection(camera);
    UpdateCameraView(camera, D3DXVECTOR4(0, 1, 0, 0));
    ASSERT_EQ(BeginDrawing(camera), 1);
    ASSERT_EQ(manager_.Prepare(), 1);
    auto quad = [](D3DCOLOR colour, float x) {
        SEffectQuadItem q;
        q.kind = EFFECT_ITEM_BILLBOARD;
        q.colour = colour;
        q.width = q.height = 3.0f;
        q.position = D3DXVECTOR4(x, 0, 0, 1);
        D3DXMatrixIdentity(&q.matrix);
        return q;
    };
    // Submitted near first: the buckets still draw the far one first.
    SEffectQuadItem nearGreen = quad(0xFF00FF00, 0.75f), farRed = quad(0xFFFF0000, -0.75f);
    manager_.AddDrawItem(&nearGreen, 0.1f, 0);
    manager_.AddDrawItem(&farRed, 0.9f, 0);
    manager_.GetRenderer().EnableTexturing(FALSE);
    Device()->BeginScene();
    manager_.Draw();
    Device()->EndScene();
    d3d9test::Pixels frame = d3d9test::ReadBackBuffer(Device());
    d3d9test::KeepPng(frame, "effect_buckets");
    device_.Present();
    auto screen = [&](float x) {
        D3DXVECTOR4 p(x, 0, 0, 1), clip;
        D3DXVec4Transform(&clip, &p, &camera.viewProjection);
        return std::pair<UINT, UINT>{
            static_cast<UINT>((clip.x / clip.w * 0.5f + 0.5f) * static_cast<float>(frame.width)),
            static_cast<UINT>((0.5f - clip.y / clip.w * 0.5f) * static_cast<float>(frame.height))};
    };
    const auto [ox, oy] = screen(0.0f);    // both quads overlap here
    const auto [rx, ry] = screen(-1.75f);  // only the red one
    EXPECT_EQ(frame.at(ox, oy) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(frame.at(rx, ry) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(frame.at(2, 2) & 0xFFFFFF, 0u);
}

// The generated effect's particle programs drawn by the OpenGL backend.
TEST_F(EffectManagerPixelsTest, ThePostedEffectSpawnsParticlesThatReachThePixels)
{
    if (d3d9sim::BackendDescription(Device()) == "null") GTEST_SKIP() << "no OpenGL context can be made here";
    ASSERT_EQ(manager_.Init(&device_), 1);
    CEffectCamera& camera = ViewportCamera();
    // The first use loads and caches the effect; then each emitter of the
    // first part (one per group: classes 0, 1, 2 and 0 with a condition)
    // makes three particles in a row 20 units ahead.
    manager_.SetEffectParameter(116, 20, 0.0f);
    CEffectObject* object = manager_.GetCachedEffect(116);
    ASSERT_NE(object, nullptr);
    const float xs[4] = {-6.0f, -2.0f, 2.0f, 6.0f};
    for (DWORD k = 0; k < 4; ++k) {
        D3DXMATRIX at;
        D3DXMatrixTranslation(&at, xs[k], 0, -20);
        SEffectParam emit = SEffectParam::Emit(3, EMIT_WITH_MATRIX, &at, nullptr);
        object->GetPart(0)->PostMessage(k << 24 | 0x00FF9105, &emit);
    }
    manager_.Update(0.05f);
    auto& program = static_cast<CEffectParticleElement*>(object->GetPart(0)->GetElement(0))->GetProgram();
    for (DWORD k = 0; k < 4; ++k) EXPECT_EQ(program.GetGroup(k)->CountLive(), 3u) << k;

    ASSERT_EQ(BeginDrawing(camera), 1);
    Device()->BeginScene();
    manager_.Render();
    Device()->EndScene();
    // Every particle went to the buckets.
    EXPECT_EQ(manager_.GetSubmitted(), 12);
    d3d9test::Pixels frame = d3d9test::ReadBackBuffer(Device());
    if (const char* dir = std::getenv("RYO_PIXEL_DIR")) {
        const auto png = d3d9test::EncodePng(frame);
        std::ofstream(std::string(dir) + "/effect_particles.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
    device_.Present();
    // Each group's colour where its particles are; nothing in a corner.
    auto screen = [&](float x, float y) {
        D3DXVECTOR4 p(x, y, -20, 1), clip;
        D3DXVec4Transform(&clip, &p, &camera.viewProjection);
        const float sx = (clip.x / clip.w * 0.5f + 0.5f) * static_cast<float>(frame.width);
        const float sy = (0.5f - clip.y / clip.w * 0.5f) * static_cast<float>(frame.height);
        return frame.at(static_cast<UINT>(sx), static_cast<UINT>(sy)) & 0x00FFFFFFu;
    };
    EXPECT_EQ(screen(-6, 0), 0xFF8040u);
    EXPECT_EQ(screen(-2, 0), 0x40FF40u);
    EXPECT_EQ(screen(2, 0), 0x4080FFu);
    EXPECT_EQ(screen(6, 0), 0xFFFFFFu);
    // The rotated quad (half size 0.8, turned by 0.5) reaches past the
    // corner of an upright one along its diagonal only partly.
    EXPECT_EQ(screen(-2 + 0.75f, 0.75f), 0u);
    EXPECT_EQ(screen(-6 + 1.1f, 1.1f), 0xFF8040u);
    EXPECT_EQ(frame.at(4, 4) & 0x00FFFFFFu, 0u);
}

// A generated effect left to run: its emitters sample their shapes around
// the effect's position and the spawned particles reach the pixels there.
TEST_F(EffectManagerPixelsTest, ARunningEffectsEmittersFillTheirShapesOnScreen)
{
    if (d3d9sim::BackendDescription(Device()) == "null") GTEST_SKIP() << "no OpenGL context can be made here";
    ASSERT_EQ(manager_.Init(&device_), 1);
    CEffectCamera& camera = ViewportCamera();
    CEffectObject* object = manager_.GetOrCreateEffect(116, nullptr);
    ASSERT_NE(object, nullptr);
    object->SetPosition(D3DXVECTOR4(0, 0, -30, 1));
    for (int frame = 0; frame < 12; ++frame) manager_.Update(0.05f);
    auto& program = static_cast<CEffectParticleElement*>(object->GetPart(0)->GetElement(0))->GetProgram();
    // 20 a second for 0.6 s from each of the first part's two emitters.
    EXPECT_EQ(program.GetGroup(0)->CountLive() + program.GetGroup(1)->CountLive(), 24u);

    ASSERT_EQ(BeginDrawing(camera), 1);
    Device()->BeginScene();
    manager_.Render();
    Device()->EndScene();
    d3d9test::Pixels frame = d3d9test::ReadBackBuffer(Device());
    d3d9test::KeepPng(frame, "effect_emitters");
    device_.Present();
    // Lit pixels gather around where the effect sits; the corners stay dark.
    D3DXVECTOR4 centre(0, 0, -30, 1), clip;
    D3DXVec4Transform(&clip, &centre, &camera.viewProjection);
    const float cx = (clip.x / clip.w * 0.5f + 0.5f) * static_cast<float>(frame.width);
    const float cy = (0.5f - clip.y / clip.w * 0.5f) * static_cast<float>(frame.height);
    int lit = 0, near = 0;
    for (UINT y = 0; y < frame.height; ++y)
        for (UINT x = 0; x < frame.width; ++x)
            if (frame.at(x, y) & 0x00FFFFFFu) {
                ++lit;
                near += std::fabs(static_cast<float>(x) - cx) < frame.width / 4.0f &&
                        std::fabs(static_cast<float>(y) - cy) < frame.height / 3.0f;
            }
    EXPECT_GT(lit, 500);
    EXPECT_GT(near, lit * 9 / 10);
    EXPECT_EQ(frame.at(2, 2) & 0x00FFFFFFu, 0u);
    EXPECT_EQ(frame.at(frame.width - 3, frame.height - 3) & 0x00FFFFFFu, 0u);
}

}  // namespace
