// The running client's texture creators: a generated texture id requested
// through the application's resource manager is read and converted on the
// file-read worker, built into a texture set on the main thread, and freed
// with its last reference.
#include "app_fixture.h"

#include "engine3d/resources/rytexturecreator.h"
#include "textures.h"
#include "win32/timeapi.h"

namespace {

class TextureRequest : public CResourceRequest {
public:
    void OnLoaded(C3DResource* resource) override { loaded = resource; }
    void OnFailed(DWORD, int code) override { failed = code; }
    void OnDone(DWORD id) override
    {
        CResourceRequest::OnDone(id);
        done = true;
    }
    C3DResource* loaded = nullptr;
    int failed = 0;
    bool done = false;
};

TEST_F(AppTest, TextureRequestIsConvertedOnTheWorkerAndBuiltOnTheMainThread)
{
    Start();
    EXPECT_TRUE(IsTextureFormatSnapshotReady());
    // The options' defaults: size 1, mip maps, 64 MiB: 32-bit textures.
    EXPECT_EQ(app->GetTextureCreator(0).GetFirstLevel(), 0u);
    EXPECT_EQ(app->GetTextureCreator(1).GetFirstLevel(), 1u);
    EXPECT_TRUE(app->GetTextureCreator(0).GetAllLevels());
    EXPECT_EQ(ChooseTargetFormat(), D3DFMT_A8R8G8B8);

    const int setsBefore = CTextureSet::GetLiveSetCount();
    CResourceManager& resources = app->GetResourceManager();
    TextureRequest request;
    request.SetWaitId(datagen::kTextureIdPalette);
    resources.RequestResource(RESOURCE_TEXTURE, datagen::kTextureIdPalette, &request);
    for (int turn = 0; turn < 400 && !request.done; ++turn) {
        // The idle work hands the read to the worker; its completion
        // arrives as a message.
        Frame();
        Sleep(1);
        Pump();
    }
    ASSERT_TRUE(request.done);
    ASSERT_EQ(request.failed, 0);
    auto* set = static_cast<CTextureSet*>(request.loaded->QueryType(CTextureSet::GetClassTypeID()));
    ASSERT_NE(set, nullptr);
    // The 3-frame palette image arrived as three 32-bit textures.
    STextureEntry* entry = set->GetEntry(0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->textures.size(), 3u);
    EXPECT_TRUE(entry->palettes.empty());
    D3DSURFACE_DESC desc{};
    entry->textures[1]->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(desc.Width, 32u);
    EXPECT_EQ(entry->textures[1]->GetLevelCount(), 6u);
    EXPECT_EQ(resources.PeekResource(RESOURCE_TEXTURE, datagen::kTextureIdPalette), set);

    // A second request is served from the cache; the last release frees it.
    C3DResource* again = app->GetTextureResource(datagen::kTextureIdPalette);
    EXPECT_EQ(again, set);
    again->Release();
    set->Release();
    EXPECT_EQ(resources.PeekResource(RESOURCE_TEXTURE, datagen::kTextureIdPalette), nullptr);
    EXPECT_EQ(CTextureSet::GetLiveSetCount(), setsBefore);

    // Loaded at once: the MFTF picks its DXT3 entry, the second kind of
    // texture drops its top level.
    C3DResource* mftf = app->GetTextureResource(datagen::kTextureIdMftf);
    ASSERT_NE(mftf, nullptr);
    static_cast<CTextureSet*>(mftf)->GetTexture(0)->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, D3DFMT_DXT3);
    mftf->Release();
    C3DResource* reduced = resources.GetResource(RESOURCE_TEXTURE_2, datagen::kTextureIdArgb);
    ASSERT_NE(reduced, nullptr);
    static_cast<CTextureSet*>(reduced)->GetTexture(0)->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 32u);
    reduced->Release();
}

}  // namespace
