// Graphic sets on the recording device: lookups by graphic id, the scene
// sets, texture formats by kind and quality level, and files whose texture
// blocks lie about their sizes.
#include "graphics_fixture.h"

namespace draw2dtest {
namespace {

using datagen::GraphicBlock;
using datagen::GraphicSprite;

GraphicBlock Block(std::int16_t width, std::int16_t height, std::uint32_t kind)
{
    const std::uint32_t bytes = static_cast<std::uint32_t>(width * height * 4);
    return GraphicBlock{width, height, kind, bytes, bytes, datagen::Bytes(bytes, 0x80)};
}

class GraphicSetTest : public GraphicsFixture {};

TEST_F(GraphicSetTest, AMainSetIdIsNullUntilTheMainSetIsLoadedAndThenItsSpriteFive)
{
    const DWORD id = (2u << 16) | 5;
    EXPECT_EQ(manager_->GetSet(id), nullptr);
    EXPECT_EQ(manager_->GetTexture(id), nullptr);
    EXPECT_EQ(manager_->GetUV(id), nullptr);
    EXPECT_EQ(manager_->GetSpriteRecord(id), nullptr);
    EXPECT_EQ(manager_->GetSize(id).cx, 0);
    EXPECT_EQ(manager_->GetSize(id).cy, 0);
    // A set index beyond the four slots.
    EXPECT_EQ(manager_->GetSet(7u << 16), nullptr);

    ASSERT_TRUE(manager_->SetSceneSet(2));
    int w, h;
    datagen::SpriteSize(2, 5, w, h);
    EXPECT_EQ(manager_->GetSize(id).cx, w);
    EXPECT_EQ(manager_->GetSize(id).cy, h);
    float uv[4];
    IDirect3DTexture9* texture = manager_->GetSprite(id, uv);
    ASSERT_NE(texture, nullptr);
    // Sprite 5 lies in the sixth 32 x 32 cell of a 256 x 512 texture.
    EXPECT_FLOAT_EQ(uv[0], 160.0f / 256);
    EXPECT_FLOAT_EQ(uv[1], 0.0f);
    EXPECT_FLOAT_EQ(uv[2], (160.0f + w) / 256);
    EXPECT_FLOAT_EQ(uv[3], static_cast<float>(h) / 512);
    // The common set answers ids below 65536; a sprite beyond a set is null.
    EXPECT_NE(manager_->GetTexture(318), nullptr);
    EXPECT_EQ(manager_->GetSpriteRecord((2u << 16) | 0x10B), nullptr);
}

TEST_F(GraphicSetTest, SceneSetsLoadOnceReleaseEachOtherAndReloadAfterAnotherKind)
{
    ASSERT_TRUE(manager_->SetSceneSet(2));
    CTextureElementArray* main = manager_->GetSet(2u << 16);
    ASSERT_NE(main, nullptr);
    // The same kind again: nothing is loaded, even with the file gone.
    std::filesystem::remove(dir_ / "0010/local/gm000002.bin");
    EXPECT_TRUE(manager_->SetSceneSet(2));
    EXPECT_EQ(manager_->GetSet(2u << 16), main);
    // Start-up: the main set goes, the start-up set comes.
    EXPECT_TRUE(manager_->SetSceneSet(1));
    EXPECT_EQ(manager_->GetSet(2u << 16), nullptr);
    EXPECT_NE(manager_->GetSet(1u << 16), nullptr);
    EXPECT_EQ(manager_->GetSceneKind(), 1);
    // Kind 0 keeps what is loaded, but the next kind 1 loads again (and the
    // main set, whose file is gone, fails).
    EXPECT_TRUE(manager_->SetSceneSet(0));
    EXPECT_NE(manager_->GetSet(1u << 16), nullptr);
    EXPECT_FALSE(manager_->SetSceneSet(2));
    EXPECT_EQ(manager_->GetSet(1u << 16), nullptr);
    WriteSet(2, datagen::MakeGeneratedGraphicSet(2));
    EXPECT_TRUE(manager_->SetSceneSet(0));
    EXPECT_TRUE(manager_->SetSceneSet(2));
    EXPECT_NE(manager_->GetTexture((2u << 16) | 5), nullptr);
    // The common set stays through all of it; release empties every slot.
    EXPECT_NE(manager_->GetSet(0), nullptr);
    manager_->ReleaseAllSets();
    for (DWORD set = 0; set < 4; ++set) EXPECT_EQ(manager_->GetSet(set << 16), nullptr);
}

TEST_F(GraphicSetTest, RecordsAddTheFirstSlotAndAnElementBeyondTheSetIsNull)
{
    CRyGraphic set(Dev(), FullFormats());
    ASSERT_TRUE(set.AllocateElements(6));
    const std::vector<GraphicSprite> sprites = {{3, 0, 0, 1, 1, 4, 4}, {0, 0, 0, 1, 1, 4, 4}, {9, 0, 0, 1, 1, 4, 4}};
    const std::vector<GraphicBlock> blocks = {Block(4, 4, 0), Block(8, 4, 0), Block(12, 4, 0), Block(16, 4, 0)};
    const datagen::Bytes content = datagen::MakeGraphicSetContent(sprites, blocks);
    ASSERT_TRUE(set.LoadBytes(content.data(), static_cast<DWORD>(content.size()), 1, 4));
    // Element index 3 is the fourth texture of the file, in slot 1 + 3.
    ASSERT_NE(set.GetElementOfSprite(0), nullptr);
    EXPECT_EQ(set.GetElementOfSprite(0)->GetWidth(), 16);
    EXPECT_EQ(set.GetRecord(0)->element, 4);
    EXPECT_EQ(set.GetElementOfSprite(1)->GetWidth(), 4);
    EXPECT_EQ(set.GetElementOfSprite(2), nullptr);
    EXPECT_EQ(set.GetElementOfSprite(3), nullptr);
    set.ReleaseAll();
}

TEST_F(GraphicSetTest, TheKindAndTheQualityLevelChooseEachTexturesFormat)
{
    struct Case {
        int level;
        D3DFORMAT kinds[4];
    };
    const Case cases[] = {
        {0, {D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8}},
        {1, {D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4, D3DFMT_A8R8G8B8}},
        {2, {D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4, D3DFMT_A4R4G4B4, D3DFMT_A8R8G8B8}},
    };
    const std::vector<GraphicBlock> blocks = {Block(2, 2, 0), Block(2, 2, 1), Block(2, 2, 2), Block(2, 2, 7)};
    for (const Case& c : cases) {
        CRyGraphic check(Dev(), FullFormats(c.level));
        ASSERT_TRUE(check.AllocateElements(4));
        std::vector<GraphicSprite> four;
        for (int k = 0; k < 4; ++k) four.push_back({k, 0, 0, 1, 1, 2, 2});
        const datagen::Bytes all = datagen::MakeGraphicSetContent(four, blocks);
        ASSERT_TRUE(check.LoadBytes(all.data(), static_cast<DWORD>(all.size()), 0, 4));
        for (DWORD k = 0; k < 4; ++k)
            EXPECT_EQ(check.GetElementOfSprite(k)->GetFormat(), c.kinds[k]) << "level " << c.level << " kind " << k;
        check.ReleaseAll();
    }
}

TEST_F(GraphicSetTest, BlocksThatLieAboutTheirSizesFailTheLoadAndKeepTheTexturesBefore)
{
    struct Case {
        const char* name;
        void (*spoil)(std::vector<GraphicBlock>&);
        bool cut;  // the file ends inside the second block
    };
    const Case cases[] = {
        {"height 0", [](std::vector<GraphicBlock>& b) { b[1].height = 0; }, false},
        {"negative width", [](std::vector<GraphicBlock>& b) { b[1].width = -4; }, false},
        {"row wider than the texture", [](std::vector<GraphicBlock>& b) { b[1].imageBytes = 2 * 4 * 4 * 2; }, false},
        {"stored bytes short of the rows", [](std::vector<GraphicBlock>& b) { b[1].storedBytes = 8; }, false},
        {"stored bytes beyond the file", [](std::vector<GraphicBlock>& b) { b[1].storedBytes = 1u << 30; }, false},
        {"file ends inside the block", [](std::vector<GraphicBlock>&) {}, true},
    };
    for (const Case& c : cases) {
        std::vector<GraphicBlock> blocks = {Block(4, 2, 0), Block(4, 2, 0)};
        c.spoil(blocks);
        datagen::Bytes content = datagen::MakeGraphicSetContent({{0, 0, 0, 1, 1, 4, 2}, {1, 0, 0, 1, 1, 4, 2}}, blocks);
        if (c.cut) content.resize(content.size() - 5);
        CRyGraphic set(Dev(), FullFormats());
        ASSERT_TRUE(set.AllocateElements(2));
        EXPECT_FALSE(set.LoadBytes(content.data(), static_cast<DWORD>(content.size()), 0, 2)) << c.name;
        EXPECT_NE(set.GetElementOfSprite(0), nullptr) << c.name;
        EXPECT_EQ(set.GetElementOfSprite(1), nullptr) << c.name;
        set.ReleaseAll();
    }
    // A header or records beyond the file: nothing at all.
    const datagen::Bytes records = datagen::MakeGraphicSetContent({{0, 0, 0, 1, 1, 4, 2}}, {});
    for (std::size_t size : {std::size_t{0}, std::size_t{11}, records.size() - 1}) {
        CRyGraphic set(Dev(), FullFormats());
        ASSERT_TRUE(set.AllocateElements(1));
        EXPECT_FALSE(set.LoadBytes(records.data(), static_cast<DWORD>(size), 0, 1)) << size;
        EXPECT_EQ(set.GetSpriteCount(), 0u);
        set.ReleaseAll();
    }
}

TEST_F(GraphicSetTest, ABrokenCommonSetFailsItsLoad)
{
    std::vector<GraphicBlock> blocks = datagen::GeneratedBlocks(0);
    blocks[3].height = 0;
    WriteSet(0, datagen::MakePackedFile(datagen::MakeGraphicSetContent(datagen::GeneratedSprites(0), blocks)));
    CRyGraphicManager other;
    other.Init(Dev(), FullFormats());
    EXPECT_FALSE(other.LoadCommonSet());
    // Sprites on the textures before the broken block still draw.
    EXPECT_NE(other.GetTexture(5), nullptr);
    EXPECT_EQ(other.GetTexture(3 * 128 + 1), nullptr);
    other.ReleaseAllSets();
}

}  // namespace
}  // namespace draw2dtest
