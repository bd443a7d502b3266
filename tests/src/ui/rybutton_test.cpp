// Game buttons and their faces in a game window on the recording device:
// face states and tints, the default face's slices, captions, press sounds,
// tool-tips, still references and the builders.
#include "draw2d/stillcache.h"
#include "settings/options.h"
#include "ui/rybutton.h"
#include "window_fixture.h"

namespace {

using uitest::CFramedWindow;

class RyButtonTest : public uitest::RyBaseWindowTest {
protected:
    void SetUp() override
    {
        RyBaseWindowTest::SetUp();
        if (HasFatalFailure()) return;
        const char* names[7] = {"sa", "sb", "sc", "sd", "se", "sf", "sg"};
        for (int cache = 0; cache < 7; ++cache) {
            const datagen::StillCacheFiles files = datagen::MakeGeneratedStillCache(cache);
            dir_.Write(std::string("0010/0001/") + names[cache] + "000000.bin", files.index);
            dir_.Write(std::string("0010/0001/") + names[cache] + "000001.bin", files.images);
        }
        GetStillCaches().SetDevice(&device_, S2DTextureFormats{});
        window_ = Make(RECT{100, 100, 400, 300});
        GetSoundSystem().ClearCalls();
    }
    void TearDown() override
    {
        windows_.DestroyAll();
        owned_.clear();
        CloseAllStillCaches();
        RyBaseWindowTest::TearDown();
    }
    // The face-state word's drawn state after one frame: the start vertex
    // of the face's draw.
    std::vector<d3d9sim::DrawRecord> DrawAll()
    {
        ClearRecord();
        restore_.UpdateAll(&device_);
        windows_.Draw();
        return d3d9sim::GetRecorder(Device())->Current().draws;
    }
    std::vector<int> Sounds() const
    {
        std::vector<int> out;
        for (const CSoundSystem::SCall& c : GetSoundSystem().GetCalls())
            if (c.kind == CSoundSystem::SCall::Effect) out.push_back(c.a);
        return out;
    }
    POINT Inside(const CDxWindow* w) const
    {
        RECT r;
        w->GetWindowRect(&r);
        return POINT{r.left + 3, r.top + 3};
    }

    CFramedWindow* window_ = nullptr;
};

TEST(ButtonFaceTest, TheStateWordChoosesByPrecedence)
{
    struct Case {
        DWORD word;
        int state;
    };
    const Case cases[] = {
        {0, FACE_NORMAL},
        {1, FACE_PUSHED},
        {FACE_CHECKED | FACE_DISABLED, FACE_PUSHED},
        {1 | FACE_DISABLED | FACE_MOUSE_OVER, FACE_PUSHED},
        {FACE_DISABLED | FACE_MOUSE_OVER | FACE_FOCUS, FACE_GREYED},
        {FACE_MOUSE_OVER | FACE_FOCUS, FACE_OVER},
        {FACE_FOCUS, FACE_FOCUSED},
        {2, FACE_NORMAL},
    };
    for (const Case& c : cases) EXPECT_EQ(GetFaceState(c.word), c.state) << std::hex << c.word;
    EXPECT_EQ(CTextureCacheAnimeButtonBrush::GlowAlpha(0), 0);
    EXPECT_EQ(CTextureCacheAnimeButtonBrush::GlowAlpha(360), 255);
    EXPECT_EQ(CTextureCacheAnimeButtonBrush::GlowAlpha(720 + 360), 255);
    EXPECT_EQ(CRyButton::DimColour(0xFFFFFFFF), 0xFF7F7F7Fu);
}

TEST_F(RyButtonTest, TheDefaultFaceDrawsThreeSlicesOfItsStateAndNothingWhenTooNarrow)
{
    const SButtonRow rows[] = {{{10, 10, 27, 40}, 1, 0, u"OK"}, {{40, 10, 56, 40}, 2, 0, nullptr}};
    window_->AddButtons(rows, 2);
    ASSERT_EQ(window_->GetOwnedCount(), 2);
    auto* wide = static_cast<CRyButton*>(window_->GetOwnedWindow(0));
    auto* narrow = static_cast<CRyButton*>(window_->GetOwnedWindow(1));
    EXPECT_EQ(narrow->GetCaptionPrimitive(), nullptr);
    std::vector<d3d9sim::DrawRecord> draws = DrawAll();
    // Frame, the 17-pixel face, its caption; the 16-pixel face draws nothing.
    ASSERT_EQ(draws.size(), 3u);
    const d3d9sim::DrawRecord& face = draws[1];
    EXPECT_EQ(face.fvf, 0x104u);
    EXPECT_EQ(face.primitiveCount, 6u);
    EXPECT_EQ(face.textures[0], d3d9sim::ObjectId(GetGraphicManager()->GetTexture(464)));
    // The middle slice of state 0: from L + 8 to R - 8, 1 pixel wide.
    struct V {
        float x, y, z, rhw, u, v;
    };
    V v[12];
    std::memcpy(v, face.streams[0].bytes(), sizeof v);
    EXPECT_FLOAT_EQ(v[7].x - v[6].x, 1.0f);
    const UINT normalStart = face.start;
    // Disabled and pushed: the pushed slices with the grey tint.
    wide->EnableWindow(0);
    EXPECT_TRUE(wide->GetFaceState() & FACE_DISABLED);
    wide->OnPushed();
    draws = DrawAll();
    ASSERT_GE(draws.size(), 2u);
    EXPECT_EQ(draws[1].start, normalStart + 18);
    DWORD factor = 0;
    for (const d3d9sim::Command& c : d3d9sim::GetRecorder(Device())->Current().commands)
        if (c.op == d3d9sim::Op::SetRenderState && c.arg[0] == D3DRS_TEXTUREFACTOR && c.draw == 0xFFFFFFFFu)
            factor = c.arg[1] == 0xFF909090u ? c.arg[1] : factor;
    EXPECT_EQ(factor, 0xFF909090u);
}

TEST_F(RyButtonTest, CaptionsDimWhenDisabledAndArePlacedByTheirStyle)
{
    const SButtonRow rows[] = {
        {{10, 10, 110, 40}, 1, 0, u"abcd"},
        {{10, 50, 110, 80}, 2, CRyButton::STYLE_CAPTION_RIGHT | CRyButton::STYLE_CAPTION_LEFT, u"abcd"},
        {{10, 90, 30, 120}, 3, 0, u"abcdefgh"}};
    window_->AddButtons(rows, 3);
    auto* centred = static_cast<CRyButton*>(window_->GetOwnedWindow(0));
    auto* right = static_cast<CRyButton*>(window_->GetOwnedWindow(1));
    auto* wide = static_cast<CRyButton*>(window_->GetOwnedWindow(2));
    RECT c = centred->GetCaptionPrimitive()->GetRect();
    const LONG tw = c.right - c.left, th = c.bottom - c.top;
    EXPECT_EQ(c.left, (100 - tw) / 2);
    EXPECT_EQ(c.top, ((30 - th) * 4) / 10);
    EXPECT_EQ(right->GetCaptionPrimitive()->GetRect().left, 100 - tw - 8);
    EXPECT_LT(wide->GetCaptionPrimitive()->GetRect().left, 0);
    EXPECT_EQ(centred->GetCaptionPrimitive()->GetColour(), 0xFFFFFFFFu);
    centred->EnableWindow(0);
    EXPECT_TRUE(centred->GetFaceState() & FACE_DISABLED);
    EXPECT_EQ(centred->GetCaptionPrimitive()->GetColour(), 0xFF7F7F7Fu);
    centred->EnableWindow(1);
    EXPECT_FALSE(centred->GetFaceState() & FACE_DISABLED);
    EXPECT_EQ(centred->GetCaptionPrimitive()->GetColour(), 0xFFFFFFFFu);
}

TEST_F(RyButtonTest, APressPlaysTheStylesSoundOnceAndTheTipShowsWhileHovering)
{
    const SButtonRow rows[] = {{{10, 10, 110, 40}, 1, 0, u"a"},
                               {{10, 50, 110, 80}, 2, CRyButton::STYLE_SOUND_1557, u"b"},
                               {{10, 90, 110, 120}, 3, CRyButton::STYLE_SOUND_1556, u"c"}};
    window_->AddButtons(rows, 3);
    for (int i = 0; i < 3; ++i) {
        CDxWindow* b = window_->GetOwnedWindow(i);
        windows_.OnMouseMove(0, Inside(b));
        windows_.OnLButtonDown(MK_LBUTTON, Inside(b));
        windows_.OnLButtonUp(0, Inside(b));
    }
    EXPECT_EQ(Sounds(), (std::vector<int>{1536, 1557, 1556}));
    auto* first = static_cast<CRyButton*>(window_->GetOwnedWindow(0));
    first->SetToolTipText(u"tip");
    SetCursorPos(Inside(first).x, Inside(first).y);
    windows_.Update();
    EXPECT_TRUE(first->IsHovering());
    EXPECT_TRUE(first->IsToolTipShown());
    windows_.OnActivateApp(0);
    windows_.Update();
    EXPECT_FALSE(first->IsToolTipShown());
}

TEST_F(RyButtonTest, TextureAndStillFacesShowTheirImagesAndBalanceTheirStillUses)
{
    ASSERT_TRUE(OpenBaseStillCaches());
    CStillCache* five = GetStillCache(5);
    CTextureButton* check = window_->AddCheckBox(POINT{10, 10}, 0, 5, window_);
    EXPECT_EQ(check->GetRect().right - check->GetRect().left, GetGraphicManager()->GetSize(353).cx);
    // Mouse over has its own image; a face whose mouse-over id is unset
    // shows the normal picture.
    STextureButtonFace plain(600);
    plain.ids[FACE_OVER] = 0xFFFFFFFF;
    CTextureButton* texture = window_->AddTextureButton(POINT{10, 50}, 0, 6, window_, plain);
    SetCursorPos(Inside(texture).x, Inside(texture).y);
    windows_.Update();
    std::vector<d3d9sim::DrawRecord> draws = DrawAll();
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[2].textures[0], d3d9sim::ObjectId(GetGraphicManager()->GetTexture(600)));
    EXPECT_EQ(draws[2].start % 20, static_cast<UINT>(4 * FACE_OVER));
    // A still face: two buttons of image 2 hold two uses, destroying both
    // gives them back.
    SButtonFace face;
    face.Fill(2);
    CTextureCacheButton* a = window_->AddFaceButton(POINT{150, 10}, 0, 7, window_, face);
    EXPECT_EQ(a->GetRect().right - a->GetRect().left, 24);
    window_->AddFaceButton(POINT{150, 50}, 0, 8, window_, face);
    SStillCell cell;
    EXPECT_TRUE(five->GetCell(0, 2, &cell));
    window_->Destroy();
    EXPECT_FALSE(five->GetCell(0, 2, &cell));
    EXPECT_EQ(five->ReleaseCachedItem(0, 2), 0);
}

TEST_F(RyButtonTest, ALampLightsAroundItsFaceWhilePushedOrCheckedAndBalancesItsStillUse)
{
    ASSERT_TRUE(OpenBaseStillCaches());
    CStillCache* five = GetStillCache(5);
    const SIZE image = five->GetImageSize(0, 2);
    ASSERT_GT(image.cx, 0);
    CStillShadowLampButton lamp;
    ASSERT_TRUE(lamp.CreateAt(20, 30, 0, 9, window_, SStillKey{5, 0, 2}, 0xFFFFFFFF));
    // Four pixels of lamp room on each side, two more for the shadow.
    EXPECT_EQ(lamp.GetRect().right - lamp.GetRect().left, image.cx + 10);
    EXPECT_EQ(lamp.GetRect().bottom - lamp.GetRect().top, image.cy + 10);
    ASSERT_NE(lamp.GetLamp(), nullptr);
    const RECT face = lamp.GetFace()->GetRect();
    EXPECT_EQ(face.left, 4);
    EXPECT_EQ(face.top, 4);
    EXPECT_EQ(face.right, 4 + image.cx + 2);
    EXPECT_EQ(face.bottom, 4 + image.cy + 2);
    EXPECT_EQ(lamp.GetLamp()->GetStyle(), 3);
    EXPECT_FALSE(lamp.GetLamp()->IsVisible());
    const RECT lit{face.left - 2, face.top - 2, face.right + 4, face.bottom + 4};
    auto expectLit = [&](bool on) {
        EXPECT_EQ(static_cast<bool>(lamp.GetLamp()->IsVisible()), on);
        if (!on) return;
        const RECT r = lamp.GetLamp()->GetRect();
        EXPECT_EQ(r.left, lit.left);
        EXPECT_EQ(r.top, lit.top);
        EXPECT_EQ(r.right, lit.right);
        EXPECT_EQ(r.bottom, lit.bottom);
    };
    // Pushed: lit until released.
    lamp.OnPushed();
    expectLit(true);
    lamp.OnReleased();
    expectLit(false);
    // Checked: lit until unchecked.
    lamp.SetCheck(1);
    expectLit(true);
    lamp.SetCheck(0);
    expectLit(false);
    SStillCell cell;
    EXPECT_TRUE(five->GetCell(0, 2, &cell));
    lamp.Destroy();
    EXPECT_EQ(lamp.GetLamp(), nullptr);
    EXPECT_FALSE(five->GetCell(0, 2, &cell));
}

}  // namespace
