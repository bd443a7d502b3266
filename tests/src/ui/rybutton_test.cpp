// Game buttons and their faces in a game window on the recording device:
// face states and tints, the default face's slices, captions, press sounds,
// tool-tips, still references and the builders.
#include "draw2d/stillcache.h"
#include "settings/options.h"
#include "ui/rybutton.h"
#include "window_fixture.h"
#include "queued_sounds.h"

namespace {

using uitest::CFramedWindow;

// Each test gets a fresh parent window for its buttons, with generated still caches selected.
// Opening those caches is left to the tests that need still images.
class RyButtonTest : public uitest::RyBaseWindowTest {
protected:
    void SetUp() override
    {
        RyBaseWindowTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so it has to be
        // checked here before the fixture goes on.
        if (HasFatalFailure()) return;
        UseGeneratedStillCaches();
        window_ = Make(RECT{100, 100, 400, 300});
        // Sounds queued before the test body are thrown away, so a later TakeSounds lists just the
        // test's own presses.
        TakeQueuedSoundIds();
    }
    void TearDown() override
    {
        // The order matters: buttons give their still images back when destroyed, so the windows
        // and the objects in owned_ must go while the still caches are open. The base TearDown
        // comes last.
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
    POINT Inside(const CDxWindow* w) const
    {
        // The point lies 3 pixels inside the top left corner of the window's rectangle, in the
        // coordinates that the mouse handlers take.
        RECT r;
        w->GetWindowRect(&r);
        return POINT{r.left + 3, r.top + 3};
    }

    CFramedWindow* window_ = nullptr;
};

TEST(ButtonFaceTest, TheStateWordChoosesByPrecedence)
{
    // Bit 1 or the check wins over everything, then disabled, then mouse over, then focus. A
    // checked and disabled face therefore still has the pushed picture, and bit 2 alone changes
    // nothing.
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
    // 1080 is one turn of 720 past 360 and gives the same 255, while 0 gives 0: the glow repeats
    // after 720, not after 360.
    EXPECT_EQ(CTextureCacheAnimeButtonBrush::GlowAlpha(720 + 360), 255);
    // Each colour channel is halved, 0xFF to 0x7F, and alpha is kept.
    EXPECT_EQ(CRyButton::DimColour(0xFFFFFFFF), 0xFF7F7F7Fu);
}

TEST_F(RyButtonTest, TheDefaultFaceDrawsThreeSlicesOfItsStateAndNothingWhenTooNarrow)
{
    // The two widths sit on either side of the limit. The end slices take 8 pixels each, so 27 -
    // 10 = 17 leaves 1 pixel for the middle and 56 - 40 = 16 leaves none. A null text makes no
    // caption primitive.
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
    // Three slices of two triangles each, which is 18 vertices for one state.
    EXPECT_EQ(face.primitiveCount, 6u);
    EXPECT_EQ(face.textures[0], d3d9sim::ObjectId(GetGraphicManager()->GetTexture(464)));
    // The middle slice of state 0: from L + 8 to R - 8, 1 pixel wide.
    struct V {
        float x, y, z, rhw, u, v;
    };
    // Twelve vertices cover the first two slices, six each, so v[6] and v[7] are the top corners
    // of the middle one.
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
    // The states' vertices lie one after another, so the pushed picture starts 18 vertices after
    // the normal one. Being disabled does not change this choice of slices; it shows only in the
    // tint.
    EXPECT_EQ(draws[1].start, normalStart + 18);
    DWORD factor = 0;
    // Only the grey value is ever stored, so factor stays 0 unless that exact texture factor was
    // set among the commands with this draw index. Other texture factors in the frame do not
    // disturb the result.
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
    // Vertically the caption sits at four tenths of the free space, a little above the middle: a
    // text 10 pixels high in the 30-pixel button would start at 8, not 10.
    EXPECT_EQ(c.top, ((30 - th) * 4) / 10);
    // This button has both placement styles set, and the right one wins, with a margin of 8
    // pixels.
    EXPECT_EQ(right->GetCaptionPrimitive()->GetRect().left, 100 - tw - 8);
    // A caption wider than its 20-pixel button is still centred and not clamped, so it runs out on
    // both sides and its left is negative.
    EXPECT_LT(wide->GetCaptionPrimitive()->GetRect().left, 0);
    EXPECT_EQ(centred->GetCaptionPrimitive()->GetColour(), 0xFFFFFFFFu);
    centred->EnableWindow(0);
    EXPECT_TRUE(centred->GetFaceState() & FACE_DISABLED);
    // The colour changes within EnableWindow itself; no frame is drawn in between.
    EXPECT_EQ(centred->GetCaptionPrimitive()->GetColour(), 0xFF7F7F7Fu);
    centred->EnableWindow(1);
    EXPECT_FALSE(centred->GetFaceState() & FACE_DISABLED);
    // Enabling brings back the full colour, so the dimmed one is worked out from a kept original.
    // Undoing the halving would give 0xFE at best.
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
    // One sound for each press and release pair, in button order: 1536 for the plain style, then
    // the two that the styles choose.
    EXPECT_EQ(TakeSounds(), (std::vector<int>{1536, 1557, 1556}));
    auto* first = static_cast<CRyButton*>(window_->GetOwnedWindow(0));
    first->SetToolTipText(u"tip");
    // No mouse message is sent here; the hover is picked up by Update from the cursor's position.
    SetCursorPos(Inside(first).x, Inside(first).y);
    windows_.Update();
    EXPECT_TRUE(first->IsHovering());
    EXPECT_TRUE(first->IsToolTipShown());
    // The cursor stays where it is, so it is the loss of activation that takes the tip down at the
    // next Update.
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
    // Each of the five states has its own quad of 4 vertices, 20 for the whole face. The remainder
    // shows that the mouse-over quad is drawn, although its texture is the normal picture's.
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
    // Destroying the parent takes its owned buttons with it. GetCell then fails, because an image
    // can be looked up only while some button holds a use of it.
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
    // For the 24-pixel image the face spans 4 to 30 and the lit lamp 2 to 34, which ends at the
    // window's edge. The extra 2 on the right and bottom are the shadow's room.
    const RECT lit{face.left - 2, face.top - 2, face.right + 4, face.bottom + 4};
    // The rectangle is compared only when the lamp should be lit; a dark lamp is checked for being
    // hidden and nothing else.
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
    // Destroy drops the lamp brush as well as the picture's still use; the lookup below fails
    // because no other button holds that image.
    EXPECT_EQ(lamp.GetLamp(), nullptr);
    EXPECT_FALSE(five->GetCell(0, 2, &cell));
}

// A lamp button deleted while it is still created gives back its lamp
// (the leak checker of the sanitizer build sees the brush otherwise).
TEST_F(RyButtonTest, ALampButtonDeletedWhileCreatedReleasesItsLamp)
{
    ASSERT_TRUE(OpenBaseStillCaches());
    auto lamp = std::make_unique<CStillShadowLampButton>();
    ASSERT_TRUE(lamp->CreateAt(20, 30, 0, 9, window_, SStillKey{5, 0, 2}, 0xFFFFFFFF));
    ASSERT_NE(lamp->GetLamp(), nullptr);
    // The destructor runs here with no Destroy before it, so it must do the whole clean-up. The
    // failed lookup below shows that the still use was given back too.
    lamp.reset();
    SStillCell cell;
    EXPECT_FALSE(GetStillCache(5)->GetCell(0, 2, &cell));
}

// The first vertex (x, y) of a draw.
POINT FirstVertex(const d3d9sim::DrawRecord& draw)
{
    // The position leads each vertex, so the first two floats are x and y. The casts drop any
    // fraction.
    float xy[2];
    std::memcpy(xy, draw.streams[0].bytes(), sizeof xy);
    return POINT{static_cast<LONG>(xy[0]), static_cast<LONG>(xy[1])};
}

TEST_F(RyButtonTest, AMousePressThroughTheWindowsLightsALampButton)
{
    ASSERT_TRUE(OpenBaseStillCaches());
    CStillShadowLampButton lamp;
    ASSERT_TRUE(lamp.CreateAt(20, 30, CDxButton::STYLE_TOGGLE, 9, window_, SStillKey{5, 0, 2}, 0xFFFFFFFF));
    // Created hidden like every window: the mouse passes through it.
    const POINT in = Inside(&lamp);
    EXPECT_NE(windows_.GetWindowAtPoint(in), &lamp);
    lamp.ShowWindow(CDxWindow::SHOW_ACTIVATE);
    // Another window in front elsewhere: the press activates the lamp's.
    Make(RECT{500, 100, 700, 300});
    SetCursorPos(in.x, in.y);
    windows_.Update();
    // The count of draws with the lamp dark is the baseline; lighting it must add exactly one,
    // however many draws the other windows make.
    const size_t dark = DrawAll().size();
    windows_.OnLButtonDown(MK_LBUTTON, in);
    EXPECT_TRUE(lamp.GetLamp()->IsVisible());
    // A small move and an Update with the button held must not end the press, so the lamp has to
    // stay lit through both.
    windows_.OnMouseMove(MK_LBUTTON, POINT{in.x + 1, in.y});
    windows_.Update();
    EXPECT_TRUE(lamp.GetLamp()->IsVisible());
    EXPECT_EQ(DrawAll().size(), dark + 1);
    // The release darkens it, the toggle's check lights it again.
    windows_.OnLButtonUp(0, in);
    // The toggle flips on release: the first click leaves the check at 1 and the lamp lit, the
    // second takes it back to 0 and dark.
    EXPECT_EQ(lamp.GetCheck(), 1);
    EXPECT_TRUE(lamp.GetLamp()->IsVisible());
    windows_.OnLButtonDown(MK_LBUTTON, in);
    windows_.OnLButtonUp(0, in);
    EXPECT_EQ(lamp.GetCheck(), 0);
    EXPECT_FALSE(lamp.GetLamp()->IsVisible());
    lamp.Destroy();
}

// Adds a second graphic set and open still caches to the button fixture, because the slot-number
// labels come from set 2. A graphic of that set is addressed as 2 x 65536 plus its index.
class QuickSlotTest : public RyButtonTest {
protected:
    void SetUp() override
    {
        RyButtonTest::SetUp();
        if (HasFatalFailure()) return;
        // The file has to be there before SetSceneSet selects set 2.
        dir_.Write("0010/local/gm000002.bin", datagen::MakeGeneratedGraphicSet(2));
        ASSERT_TRUE(graphics_.SetSceneSet(2));
        ASSERT_TRUE(OpenBaseStillCaches());
    }
    static std::uint32_t TextureOf(DWORD graphic)
    {
        return d3d9sim::ObjectId(GetGraphicManager()->GetTexture(graphic));
    }
    static std::uint32_t TextureOf(const SStillKey& key)
    {
        // The lookup works only while the image is held, so this must be called while the button
        // or sprite showing it is alive; otherwise it returns 0.
        SStillCell cell;
        return GetStillCache(key.cache)->GetCell(key.group, key.number, &cell)
                   ? d3d9sim::ObjectId(cell.texture->GetTexture())
                   : 0;
    }
    // The draws of a button's list alone.
    std::vector<d3d9sim::DrawRecord> DrawButton(CRyButton& button)
    {
        // OnDraw is called on the button instead of drawing all windows, so the parent's frame is
        // left out and draws[0] is the button's own first draw.
        ClearRecord();
        restore_.UpdateAll(&device_);
        button.OnDraw();
        return d3d9sim::GetRecorder(Device())->Current().draws;
    }
};

TEST_F(QuickSlotTest, ASkillLampIsMadeAroundTheBackgroundAndDropsOntoItsShadow)
{
    const SStillKey icon{2, 0, 2};  // 24 x 24 on the 32 x 32 background
    const DWORD shadow = 600;
    CSkillShadowLampButton skill;
    ASSERT_TRUE(skill.CreateAt(10, 10, 0, 1, window_, icon, shadow));
    skill.ShowWindow(CDxWindow::SHOW_ACTIVATE);
    EXPECT_EQ(skill.GetRect().right - skill.GetRect().left, 32 + 10);
    auto* face = static_cast<CSkillShadowButtonBrush*>(skill.GetFace());
    const float* r = face->GetIconRect();
    // The icon is centred on the background: 4 for the lamp's room plus (32 - 24) / 2 = 4 gives 8,
    // and 8 + 24 = 32.
    EXPECT_EQ((std::vector<float>{r[0], r[1], r[2], r[3]}), (std::vector<float>{8, 8, 32, 32}));
    SStillKey background;
    MakeStillKey901(&background);
    RECT screen;
    skill.GetClientScreenRect(&screen);
    std::vector<d3d9sim::DrawRecord> draws = DrawButton(skill);
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].textures[0], TextureOf(shadow));
    EXPECT_EQ(draws[1].textures[0], TextureOf(background));
    EXPECT_EQ(draws[2].textures[0], TextureOf(icon));
    EXPECT_EQ(FirstVertex(draws[1]).x, screen.left + 4);
    EXPECT_EQ(FirstVertex(draws[2]).x, screen.left + 8);
    // Pushed: both move by 2 and the shadow goes; the lamp lights.
    skill.OnPushed();
    draws = DrawButton(skill);
    // The count stays at three because the lamp's draw takes the place of the shadow's. The
    // background goes from 4 to 6 and the icon from 8 to 10.
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].primitiveCount, 16u);  // the lamp frame
    EXPECT_EQ(FirstVertex(draws[1]).x, screen.left + 6);
    EXPECT_EQ(FirstVertex(draws[2]).y, screen.top + 10);
    skill.Destroy();
}

TEST_F(QuickSlotTest, QuickSlotButtonsShowTheirSlotNumberAndMoveItWhenPushed)
{
    CQuickSlotStillButton item;
    // The label's index is 88 plus the slot: slot 7 gives 95 here, and slot 0 gives 88 further
    // down.
    ASSERT_TRUE(item.CreateSlot(7, 10, 10, 0, 1, window_, SStillKey{5, 0, 2}, 600));
    item.ShowWindow(CDxWindow::SHOW_ACTIVATE);
    RECT screen;
    item.GetClientScreenRect(&screen);
    std::vector<d3d9sim::DrawRecord> draws = DrawButton(item);
    // Shadow, picture, label 2 x 65536 + 95.
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].textures[0], TextureOf(600));
    EXPECT_EQ(draws[2].textures[0], TextureOf(2 * 65536 + 95));
    EXPECT_EQ(FirstVertex(draws[2]).x, screen.left + 4 + 2);
    // A check moves the picture and label by the same 2 pixels as a push, so the label's 4 + 2
    // becomes 8.
    item.SetCheck(1);
    draws = DrawButton(item);
    ASSERT_EQ(draws.size(), 3u);  // lamp, picture, label: no shadow
    EXPECT_EQ(FirstVertex(draws[1]).x, screen.left + 6);
    EXPECT_EQ(FirstVertex(draws[2]).y, screen.top + 8);
    item.Destroy();

    CQuickSlotSkillButton skill;
    // 0xFFFFFFFF means no shadow graphic, so the three draws at rest are background, icon and
    // label. With no shadow to lose, the push adds the lamp as a fourth draw.
    ASSERT_TRUE(skill.CreateSlot(0, 60, 10, 0, 2, window_, SStillKey{2, 0, 2}, 0xFFFFFFFF));
    skill.ShowWindow(CDxWindow::SHOW_ACTIVATE);
    skill.GetClientScreenRect(&screen);
    draws = DrawButton(skill);
    ASSERT_EQ(draws.size(), 3u);  // background, icon, label 88
    EXPECT_EQ(draws[2].textures[0], TextureOf(2 * 65536 + 88));
    EXPECT_EQ(FirstVertex(draws[2]).x, screen.left + 6);
    skill.OnPushed();
    draws = DrawButton(skill);
    ASSERT_EQ(draws.size(), 4u);
    EXPECT_EQ(FirstVertex(draws[3]).x, screen.left + 8);
    skill.Destroy();
}

TEST_F(QuickSlotTest, ItemSpritesShowCountsUpTo999AndReleaseTheirPictureOnce)
{
    CStillCache* five = GetStillCache(5);
    // One use held here: too many releases would take it, too few leave more.
    five->GetCachedItem(0, 2);
    CRyDrawLink list;
    list.SetScreenRect(RECT{0, 0, 800, 600});
    list.SetOrigin(nullptr);
    struct Case {
        DWORD count;
        const char* digits;
    };
    // A single item shows no digits. Larger counts are written out, and from 1000 on the text
    // stops at 999, so there are at most three digits.
    const Case cases[] = {{1, ""}, {2, "2"}, {45, "45"}, {1000, "999"}, {70000, "999"}};
    for (const Case& c : cases) {
        auto* sprite = new CQuickSlotItemSprite;
        sprite->AddRef();
        list.Insert(sprite, 7);
        sprite->Setup(3, 100, 50, SStillKey{5, 0, 2}, c.count);
        ClearRecord();
        sprite->Update(&device_, FALSE);
        list.Draw(&device_);
        const std::vector<d3d9sim::DrawRecord> draws = d3d9sim::GetRecorder(Device())->Current().draws;
        const size_t n = std::strlen(c.digits);
        // Two draws are always there, the picture and the slot label (88 + 3 = 91); each digit
        // adds one.
        ASSERT_EQ(draws.size(), 2 + n) << c.count;
        EXPECT_EQ(draws[0].fvf, 0x144u);
        EXPECT_EQ(draws[1].textures[0], TextureOf(2 * 65536 + 91));
        for (size_t i = 0; i < n; ++i) {
            EXPECT_EQ(draws[2 + i].textures[0], TextureOf(318));
            // The last digit at R - 12, each earlier one 8 further left.
            EXPECT_EQ(FirstVertex(draws[2 + i]).x, 100 + 24 - 12 - 8 * static_cast<LONG>(n - 1 - i));
            EXPECT_EQ(FirstVertex(draws[2 + i]).y, 50 + 24 - 20);
        }
        if (n) {
            // The digit's texture rectangle is that of graphic 270 + its code.
            float v[2];  // u, v after position and colour
            // The texture coordinates start at byte 20: 16 bytes of position and 4 of colour come
            // before them.
            std::memcpy(v, draws[2 + n - 1].streams[0].bytes() + 20, sizeof v);
            // The character code is added directly: '0' is 48 and gives 318, '5' gives 323. All
            // digits are expected on the texture of 318, so only the rectangle tells them apart.
            const float* uv = GetGraphicManager()->GetUV(270 + static_cast<DWORD>(c.digits[n - 1]));
            ASSERT_NE(uv, nullptr);
            EXPECT_FLOAT_EQ(v[0], uv[0]);
        }
        list.Remove(sprite, TRUE);
    }
    // Every picture was released once: only the use held here is left.
    SStillCell cell;
    EXPECT_TRUE(five->GetCell(0, 2, &cell));
    // The return value is the number of uses left. The lookup above proves that the test's own use
    // survived the loop, and 0 here that it was the only one.
    EXPECT_EQ(five->ReleaseCachedItem(0, 2), 0);

    auto* skill = new CQuickSlotSkillSprite;
    skill->AddRef();
    list.Insert(skill, 7);
    skill->Setup(1, 10, 10, SStillKey{2, 0, 2});
    ClearRecord();
    skill->Update(&device_, FALSE);
    list.Draw(&device_);
    const std::vector<d3d9sim::DrawRecord> draws = d3d9sim::GetRecorder(Device())->Current().draws;
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(FirstVertex(draws[1]).x, 10 + 4);  // centred 24 on 32
    EXPECT_EQ(draws[2].textures[0], TextureOf(2 * 65536 + 89));
    list.RemoveAll(TRUE);
    EXPECT_EQ(GetStillCache(2)->ReleaseCachedItem(99, 901), 0);
}

}  // namespace
