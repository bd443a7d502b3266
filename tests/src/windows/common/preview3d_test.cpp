// The 3D previews: the device work of one preview draw on the recorded
// frame (viewport, depth-only clear, states, the two passes in their own
// scene, everything restored), the character's look and placement, turning,
// labels, the assistant's own look and the ship's labels and placement.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../../ui/window_fixture.h"
#include "preview_fixture.h"
#include "data/datacontext.h"
#include "data/datarecords.h"
#include "numbered_messages.h"
#include "data/datatable.h"
#include "engine3d/core/camera.h"
#include "engine3d/core/light.h"
#include "engine3d/device/renderstate.h"
#include "game/lists/itemdatatable.h"
#include "ui/rybutton.h"
#include "windows/common/preview3d.h"
#include "world/characters/charactermodel.h"
#include "world/ships/shipmodel.h"

namespace {

using enginetest::Commands;
using enginetest::RenderStates;
using uitest::Drawn;

using previewtest::Appearance;
using previewtest::Worn;

class PreviewTest : public uitest::OwnedWindowTest {
protected:
    void SetUp() override
    {
        OwnedWindowTest::SetUp();
        if (HasFatalFailure()) return;
        static const CFormatMessageMap* const messages = testsupport::MakeNumberedMessages({2114});
        CDataContext::Current().SetGameMessageMap(0, messages);
        MakeOwner(RECT{100, 50, 800, 550}, true);
        world_.Init(device_);
    }
    void TearDown() override
    {
        chara_.reset();
        ship_.reset();
        world_.Close();
        OwnedWindowTest::TearDown();
        CDataContext::Current().SetGameMessageMap(0, nullptr);
    }
    CRy3DCharaWindow& Chara()
    {
        chara_ = std::make_unique<CRy3DCharaWindow>();
        EXPECT_TRUE(chara_->CreateAt(POINT{8, 8}, CRy3DWindow::PREVIEW_ID, &owner_));
        chara_->ShowWindow(CDxWindow::SHOW_NOACTIVATE);
        return *chara_;
    }
    // The recorded device work of one draw of the window, as letters:
    // V viewport, z depth clear, S/E scene, a/A blending off/on, L/l
    // lighting on/off, Z/z2 depth test on/off.
    std::string DrawAndTrace(CDxWindow& window)
    {
        d3d9sim::GetRecorder(Device())->Clear();
        window.OnDraw();
        std::string out;
        for (const d3d9sim::Command& c : d3d9sim::GetRecorder(Device())->Current().commands) {
            if (c.op == d3d9sim::Op::SetViewport) out += 'V';
            if (c.op == d3d9sim::Op::BeginScene) out += 'S';
            if (c.op == d3d9sim::Op::EndScene) out += 'E';
            if (c.op == d3d9sim::Op::Clear) out += c.arg[1] == D3DCLEAR_ZBUFFER && c.arg[0] == 0 ? "z" : "?";
            if (c.op != d3d9sim::Op::SetRenderState) continue;
            const bool on = c.arg[1] != 0;
            switch (c.arg[0]) {
            case D3DRS_ALPHABLENDENABLE: out += on ? 'A' : 'a'; break;
            case D3DRS_LIGHTING: out += on ? 'L' : 'l'; break;
            default: break;
            }
        }
        return out;
    }

    previewtest::CharaWorld world_;
    std::unique_ptr<CRy3DCharaWindow> chara_;
    std::unique_ptr<CRy3DShipWindow> ship_;
};

TEST_F(PreviewTest, ADrawRendersIntoTheWindowRectangleInItsOwnSceneAndRestoresTheDevice)
{
    CRy3DCharaWindow& preview = Chara();
    const SCharaAppearance look = Appearance();
    const SEquipLook worn = Worn();
    preview.SetLook(&look, &worn, 0);
    preview.OnUpdate(0);
    ASSERT_NE(preview.GetModel(), nullptr);

    // The frame's own camera, lights 5 and 6 on, blending left on by the 2D
    // drawing before.
    CCamera frameCamera;
    device_.SetCamera(&frameCamera);
    CParallelLight light;
    device_.SetLight(5, &light);
    device_.EnableLight(5, TRUE);
    device_.EnableLight(6, TRUE);
    device_.SetAlphaBlendEnable(TRUE);
    device_.SetLighting(FALSE);
    device_.SetMultiSampleAntiAlias(FALSE);
    const SDXLightSet before = device_.GetLightSet();
    const D3DVIEWPORT9 viewportBefore = device_.GetViewport();

    const std::string trace = DrawAndTrace(preview);
    // Viewport, lighting on, the depth clear, the scene with the unblended
    // and the blended pass, lighting off, the viewport back; then the
    // window's 2D lists in a scene of their own, over the model.
    EXPECT_EQ(trace.substr(0, 9), "VLzSaAElV") << trace;
    EXPECT_NE(trace.find("SE", 9), std::string::npos) << trace;

    const auto viewports = Commands(Device(), d3d9sim::Op::SetViewport);
    ASSERT_GE(viewports.size(), 2u);
    // Owner (100, 50) + (8, 8), 304 x 338.
    EXPECT_EQ((std::vector<DWORD>{viewports[0].arg[0], viewports[0].arg[1], viewports[0].arg[2], viewports[0].arg[3]}),
              (std::vector<DWORD>{108, 58, 304, 338}));
    EXPECT_EQ(viewports[1].arg[2], viewportBefore.Width);
    const auto clears = Commands(Device(), d3d9sim::Op::Clear);
    ASSERT_EQ(clears.size(), 1u);
    EXPECT_FLOAT_EQ(clears[0].values.at(0), 1.0f);

    // Antialiasing, depth test and depth writes were on for the passes and
    // off after; fog off.
    const auto antialias = RenderStates(Device(), D3DRS_MULTISAMPLEANTIALIAS);
    ASSERT_GE(antialias.size(), 2u);
    EXPECT_EQ(antialias[0], DWORD(TRUE));
    EXPECT_EQ(antialias[1], DWORD(FALSE));
    EXPECT_EQ(RenderStates(Device(), D3DRS_ZWRITEENABLE).back(), DWORD(FALSE));
    EXPECT_EQ(RenderStates(Device(), D3DRS_ZENABLE).back(), DWORD(FALSE));
    const auto fog = RenderStates(Device(), D3DRS_FOGENABLE);
    for (DWORD f : fog) EXPECT_EQ(f, DWORD(FALSE));

    // The preview's projection: pi/4 of field of view, aspect 1, far 100000.
    const CCamera* camera = preview.GetCamera();
    EXPECT_NEAR(camera->GetProjectionScale(), 2.0f * std::tan(0.7853982f / 2.0f), 1e-3f);
    EXPECT_EQ(camera->GetAspect(), 1.0f);
    EXPECT_EQ(camera->GetFar(), 100000.0f);

    // The lights and the frame's camera are back.
    EXPECT_EQ(device_.GetLightSet().enableMask, before.enableMask);
    EXPECT_EQ(device_.GetCamera(), &frameCamera);
    EXPECT_EQ(device_.GetLightSet().enableMask & (1u << 5 | 1u << 6), 1u << 5 | 1u << 6);
    device_.SetCamera(nullptr);
}

TEST_F(PreviewTest, APreviewPartlyOffTheScreenDrawsIntoItsPartOnTheScreenOnly)
{
    CRy3DCharaWindow& preview = Chara();
    const SCharaAppearance look = Appearance();
    const SEquipLook worn = Worn();
    preview.SetLook(&look, &worn, 0);
    preview.OnUpdate(0);
    ASSERT_NE(preview.GetModel(), nullptr);
    struct Case {
        int ownerX;
        std::vector<DWORD> viewport;  // empty: nothing 3D is drawn
    };
    // The preview lies 8 pixels into its owner, 304 x 338: 212 columns of
    // it on the screen, then none.
    const Case cases[] = {{-100, {0, 58, 212, 338}}, {-400, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ownerX);
        owner_.MoveWindow(c.ownerX, 50, 700, 500);
        const std::string trace = DrawAndTrace(preview);
        const auto viewports = Commands(Device(), d3d9sim::Op::SetViewport);
        if (c.viewport.empty()) {
            EXPECT_EQ(trace.find('z'), std::string::npos) << trace;
            continue;
        }
        ASSERT_GE(viewports.size(), 1u);
        EXPECT_EQ(
            (std::vector<DWORD>{viewports[0].arg[0], viewports[0].arg[1], viewports[0].arg[2], viewports[0].arg[3]}),
            c.viewport);
    }
}

TEST_F(PreviewTest, AFailingSceneSkipsThePassesAndStillRestores)
{
    CRy3DCharaWindow& preview = Chara();
    const SCharaAppearance look = Appearance();
    const SEquipLook worn = Worn();
    preview.SetLook(&look, &worn, 0);
    preview.OnUpdate(0);
    CCamera frameCamera;
    device_.SetCamera(&frameCamera);
    // A scene already open: the preview's own one cannot begin.
    ASSERT_EQ(Device()->BeginScene(), D3D_OK);
    device_.SetAlphaBlendEnable(TRUE);
    const std::string trace = DrawAndTrace(preview);
    Device()->EndScene();
    EXPECT_EQ(trace.find('a'), std::string::npos) << trace;
    EXPECT_EQ(trace.find('E'), std::string::npos) << trace;
    EXPECT_NE(trace.find('l'), std::string::npos) << trace;
    EXPECT_EQ(RenderStates(Device(), D3DRS_ZENABLE).back(), DWORD(FALSE));
    EXPECT_EQ(device_.GetCamera(), &frameCamera);
    device_.SetCamera(nullptr);
}

TEST_F(PreviewTest, TheLookDressesTheModelAndAHalfLookBuildsNone)
{
    CRy3DCharaWindow& preview = Chara();
    EXPECT_EQ(preview.GetCamera()->GetNear(), 10.0f);
    EXPECT_EQ(preview.GetCamera()->GetEye().z, 280.0f);
    const SCharaAppearance look = Appearance();
    const SEquipLook worn = Worn();
    preview.SetLook(&look, &worn, 0);
    preview.OnUpdate(0);
    CRyCharacterModel* model = preview.GetModel();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->GetBodyType(), 0);
    EXPECT_EQ(model->GetPartId(0), 1);
    EXPECT_EQ(model->GetPartId(1), 1);
    // Worn part 0 is the clothing (slot 2); worn part 3 the hands (slot 5).
    EXPECT_EQ(model->GetPartId(2), 1);
    EXPECT_NE(model->GetPartId(5), 1);
    const SEquipLook hands = Worn(3);
    preview.SetLook(&look, &hands, 0);
    preview.OnUpdate(0);
    ASSERT_EQ(preview.GetModel(), model);
    EXPECT_EQ(model->GetPartId(5), 1);
    EXPECT_NE(model->GetPartId(2), 1);
    // The face takes the body's colour bytes, the hair its own.
    EXPECT_NEAR(model->GetColourA(0).x, 0x10 / 255.0f, 1e-3f);
    EXPECT_NEAR(model->GetColourA(0).z, 0x30 / 255.0f, 1e-3f);
    EXPECT_NEAR(model->GetColourA(1).y, 0x50 / 255.0f, 1e-3f);

    // The close-up keeps its first camera while the figure's data load,
    // then looks level at the face from at least 35 units.
    CRy3DCharaFaceChild& face = preview.GetFaceChild();
    EXPECT_FALSE(face.AimAtFace(*model));
    EXPECT_EQ(face.GetCamera()->GetEye().z, 280.0f);
    world_.files.Deliver();
    preview.OnUpdate(0);
    ASSERT_TRUE(face.AimAtFace(*model));
    EXPECT_GE(face.GetCamera()->GetEye().z, CRy3DCharaFaceChild::kMinDistance);
    EXPECT_EQ(face.GetCamera()->GetEye().y, face.GetCamera()->GetTarget().y);
    EXPECT_EQ(face.GetCamera()->GetTarget().z, 0.0f);

    // One record missing: the model goes at the next update.
    preview.SetLook(&look, nullptr, 0);
    EXPECT_TRUE(preview.IsDirty());
    preview.OnUpdate(0);
    EXPECT_EQ(preview.GetModel(), nullptr);
    // Nothing 3D is drawn without a model: no depth clear.
    EXPECT_EQ(DrawAndTrace(preview).find('z'), std::string::npos);
}

TEST_F(PreviewTest, TheScaleMovesTheModelUpAndBack)
{
    CRy3DCharaWindow& preview = Chara();
    struct Case {
        float scale, dy, dz;
    };
    const Case cases[] = {
        {200.0f, 0.0f, -6.25f}, {195.0f, 2.25f, 0.0f}, {210.0f, -9.0f, -18.75f}, {150.0f, 22.5f, 0.0f}};
    for (const Case& c : cases) {
        const D3DXVECTOR4 at = preview.GetModelPosition(c.scale);
        EXPECT_FLOAT_EQ(at.x, -2.0f) << c.scale;
        EXPECT_NEAR(at.y, -102.0f + c.dy, 1e-4f) << c.scale;
        EXPECT_NEAR(at.z, 6.0f + c.dz, 1e-4f) << c.scale;
    }
}

TEST_F(PreviewTest, TurningAddsOneRadianASecondAndOneButtonShows)
{
    CRy3DCharaWindow& preview = Chara();
    auto shown = [&] {
        return std::pair<bool, bool>{preview.GetTurnButton()->IsWindowVisible() != FALSE,
                                     preview.GetStopButton()->IsWindowVisible() != FALSE};
    };
    ASSERT_NE(preview.GetTurnButton(), nullptr);
    ASSERT_NE(preview.GetStopButton(), nullptr);
    // The caption ends 8 pixels in from the right at y 24; the buttons
    // share one place under it, the check box left of it.
    const auto caption = uitest::DrawnMessages(preview.GetDrawLink(CRyBaseWindow::LIST_WINDOW), 2114);
    ASSERT_EQ(caption.size(), 1u);
    EXPECT_EQ(caption[0].rect.right, 304 - 8);
    EXPECT_EQ(caption[0].rect.bottom, 24);
    RECT turnAt{}, stopAt{}, checkAt{}, previewAt{};
    preview.GetWindowRect(&previewAt);
    preview.GetTurnButton()->GetWindowRect(&turnAt);
    preview.GetStopButton()->GetWindowRect(&stopAt);
    preview.GetFaceCheck()->GetWindowRect(&checkAt);
    EXPECT_EQ(turnAt.right - previewAt.left, 304 - 8);
    EXPECT_EQ(turnAt.top - previewAt.top, 24 + 4);
    EXPECT_EQ(stopAt.left, turnAt.left);
    EXPECT_EQ(checkAt.left - previewAt.left, caption[0].rect.left - 20);
    EXPECT_EQ(shown(), (std::pair<bool, bool>{true, false}));
    const D3DXVECTOR4 start = preview.GetFacing();
    preview.OnTimer(500);
    EXPECT_EQ(preview.GetFacing().x, start.x);

    preview.OnCommand(CRy3DCharaWindow::ID_TURN, 0, 0);
    EXPECT_EQ(shown(), (std::pair<bool, bool>{false, true}));
    preview.OnTimer(1000);
    const D3DXVECTOR4 now = preview.GetFacing();
    const float dot = start.x * now.x + start.z * now.z;
    const float lengths = std::hypot(start.x, start.z) * std::hypot(now.x, now.z);
    EXPECT_NEAR(std::acos(dot / lengths), 1.0f, 1e-3f);
    EXPECT_NEAR(now.y, 0.0f, 1e-6f);
    EXPECT_NEAR(std::hypot(now.x, now.z), std::hypot(start.x, start.z), 1e-4f);

    preview.OnCommand(CRy3DCharaWindow::ID_STOP, 0, 0);
    EXPECT_EQ(shown(), (std::pair<bool, bool>{true, false}));
    // The face check box shows and hides the close-up.
    EXPECT_FALSE(preview.GetFaceChild().IsWindowVisible());
    preview.GetFaceCheck()->SetCheck(1);
    preview.OnCommand(CRy3DCharaWindow::ID_FACE_CHECK, 0, 0);
    EXPECT_TRUE(preview.GetFaceChild().IsWindowVisible());
}

TEST_F(PreviewTest, LabelModesShowStills40And41AndNothingElse)
{
    CRy3DCharaWindow& preview = Chara();
    const SCharaAppearance look = Appearance();
    const SEquipLook worn = Worn();
    struct Case {
        int mode;
        int still;
    };
    for (const Case c : {Case{1, 40}, Case{2, 41}, Case{3, 0}, Case{0, 0}}) {
        preview.SetLook(&look, &worn, c.mode);
        preview.OnUpdate(0);
        const auto labels = Drawn(preview.GetDrawLink(CRyBaseWindow::LIST_WINDOW), CRy3DWindow::kLabelId);
        if (!c.still) {
            EXPECT_TRUE(labels.empty()) << c.mode;
            continue;
        }
        ASSERT_EQ(labels.size(), 2u) << c.mode;
        for (const auto& l : labels) {
            EXPECT_EQ(l.stillGroup, 3);
            EXPECT_EQ(l.stillNumber, c.still);
            EXPECT_EQ(l.rect.left, 88);
            EXPECT_EQ(l.rect.top, 134);
        }
    }
    // The glow runs from a third to full over grey.
    EXPECT_EQ(CRy3DCharaWindow::GetGlowColour(0), 0x55808080u);
    EXPECT_EQ(CRy3DCharaWindow::GetGlowColour(255), 0xFF808080u);
    EXPECT_EQ(CRy3DShipWindow::GetGlowColour(255), 0xAAA0A0A0u);
}

TEST_F(PreviewTest, TheAssistantKeepsItsLookAndIsCreatedOnlyOnceOneIsKnown)
{
    CItemDataTable items;
    // Entries: item 200010 with look id 77, item 300020 with look id 88.
    const BYTE table[] = {2, 0, 0, 0, 0x4A, 0x0D, 0x03, 0, 77, 0, 0, 0, 0xF4, 0x93, 0x04, 0, 88, 0, 0, 0};
    ASSERT_TRUE(items.LoadImage(table, sizeof table));
    CRy3DAssistantWindow assistant;
    assistant.SetItemLooks([&items](LONG id) {
        const CItemData* item = items.Find(id);
        return item ? int(item->m_wValue1) : -1;
    });
    assistant.CreateInRect(RECT{10, 10, 314, 348}, &owner_);
    EXPECT_FALSE(assistant.HasParentOrChild());

    SEquipLook old = Worn();
    assistant.SetEquipLook(old);
    const LONG ids[5] = {200010, 0, 999999, 300020, 0};
    assistant.SetEquipItems(ids);
    const SEquipLook& look = assistant.GetOwnEquipLook();
    const WORD expected[6] = {77, 0, 0, 88, 0, 0};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(look.m_entry[i].wNumber, expected[i]) << i;
        EXPECT_EQ(look.m_entry[i].byColour[0], 255) << i;
    }
    // A single item leaves the other parts as they were.
    assistant.SetEquipItem(1, 300020);
    EXPECT_EQ(assistant.GetOwnEquipLook().m_entry[1].wNumber, 88);
    EXPECT_EQ(assistant.GetOwnEquipLook().m_entry[0].wNumber, 77);
    EXPECT_FALSE(assistant.IsLookSet());

    // The packed record: look bytes, then five item ids from byte 16.
    BYTE record[36] = {0, 1, 2, 3, 0, 0, 0, 0, 1, 1, 6, 7, 8};
    const LONG recordIds[5] = {300020, 0, 0, 0, 0};
    std::memcpy(record + 16, recordIds, sizeof recordIds);
    assistant.SetAssistantLook(record);
    EXPECT_TRUE(assistant.IsLookSet());
    EXPECT_EQ(assistant.GetOwnAppearance().m_entry[0].wNumber, 0);
    EXPECT_EQ(assistant.GetOwnAppearance().m_entry[1].wNumber, 1);
    EXPECT_EQ(assistant.GetOwnAppearance().m_entry[2].wNumber, 1);
    EXPECT_EQ(assistant.GetOwnEquipLook().m_entry[0].wNumber, 88);
    EXPECT_EQ(assistant.GetOwnEquipLook().m_entry[1].wNumber, 0);

    assistant.CreateInRect(RECT{10, 10, 314, 348}, &owner_);
    ASSERT_TRUE(assistant.HasParentOrChild());
    EXPECT_TRUE(assistant.IsWindowVisible());
    EXPECT_EQ(assistant.GetId(), CRy3DWindow::PREVIEW_ID);
    assistant.OnUpdate(0);
    ASSERT_NE(assistant.GetModel(), nullptr);
    EXPECT_EQ(assistant.GetModel()->GetBodyType(), 0);
    EXPECT_EQ(assistant.GetModel()->GetPartId(1), 1);
    assistant.Destroy();
}

TEST_F(PreviewTest, ShipStateFlagsPickTheLabels)
{
    ship_ = std::make_unique<CRy3DShipWindow>();
    ASSERT_TRUE(ship_->CreateAt(8, 8, CRy3DWindow::PREVIEW_ID, &owner_));
    ship_->ShowWindow(CDxWindow::SHOW_NOACTIVATE);
    EXPECT_EQ(ship_->GetCamera()->GetNear(), 50.0f);
    EXPECT_EQ(ship_->GetCamera()->GetEye().z, 4500.0f);
    CShipInfo ship;
    ship.m_byKind = 3;
    struct Case {
        BYTE flags;
        bool damage, special;
    };
    for (const Case c : {Case{0x80, false, true}, Case{0x01, true, false}, Case{0x7F, true, false},
                         Case{0x81, true, true}, Case{0x00, false, false}}) {
        ship_->SetShip(&ship, c.flags);
        ship_->OnUpdate(0);
        const auto labels = Drawn(ship_->GetDrawLink(CRyBaseWindow::LIST_WINDOW), CRy3DWindow::kLabelId);
        int damage = 0, special = 0;
        for (const auto& l : labels) {
            if (l.graphic == int(CRy3DShipWindow::LABEL_DAMAGE) && l.rect.top == 184) ++damage;
            if (l.graphic == int(CRy3DShipWindow::LABEL_SPECIAL) && l.rect.top == 208) ++special;
        }
        EXPECT_EQ(damage, c.damage ? 2 : 0) << int(c.flags);
        EXPECT_EQ(special, c.special ? 2 : 0) << int(c.flags);
        EXPECT_EQ(labels.size(), size_t(damage + special)) << int(c.flags);
        EXPECT_NE(ship_->GetModel(), nullptr);
    }
    ship_->SetShip(nullptr, 0x80);
    ship_->OnUpdate(0);
    EXPECT_EQ(ship_->GetModel(), nullptr);
    EXPECT_EQ(ship_->GetLookValue(), 0);
}

TEST(ShipPreviewPlace, TheKindTableGivesPlaceAndFacingAndAMissingKindTheOrigin)
{
    EXPECT_EQ(CRy3DShipWindow::GetModelPosition(nullptr, 3).x, 0.0f);
    const D3DXVECTOR4 facing = CRy3DShipWindow::GetModelDirection(nullptr, 3);
    EXPECT_EQ(facing.z, 1.0f);
    EXPECT_EQ(facing.w, 0.0f);
    CDataShipKindTable kinds;
    const D3DXVECTOR4 at = CRy3DShipWindow::GetModelPosition(&kinds, 9);
    EXPECT_EQ(at.y, 0.0f);
    EXPECT_EQ(at.w, 1.0f);
}

}  // namespace

namespace {

// On the OpenGL backend: the generator's figure in the character preview
// over the owner's background.
class PreviewPixelTest : public draw2dtest::OnOpenGL<PreviewTest> {};

TEST_F(PreviewPixelTest, TheFigureShowsInsideThePreviewAndTheBackgroundStaysAroundIt)
{
    CRy3DCharaWindow& preview = Chara();
    constexpr D3DCOLOR kScene = 0xFF203040;
    InitDefaultParallelLight(GetDefaultParallelLight());
    const d3d9test::Pixels empty = DrawWindowFrames(2, "preview_empty", kScene);

    const SCharaAppearance look = Appearance();
    const SEquipLook worn = Worn();
    preview.SetLook(&look, &worn, 0);
    preview.OnUpdate(0);
    world_.files.Deliver();
    preview.OnUpdate(0);
    ASSERT_NE(preview.GetModel(), nullptr);
    ASSERT_FALSE(preview.GetModel()->IsLoading());
    CCamera frameCamera;
    device_.SetCamera(&frameCamera);
    const d3d9test::Pixels shown = DrawWindowFrames(2, "preview_figure", kScene);
    device_.SetCamera(nullptr);

    RECT inside{};
    preview.GetWindowRect(&inside);
    const auto [changedInside, sameInside, changedOutside] = previewtest::CountPreviewChanges(empty, shown, inside);
    // The figure covers part of the preview; the background shows around
    // it, and nothing outside the preview moved.
    EXPECT_GT(changedInside, 200);
    EXPECT_GT(sameInside, changedInside);
    EXPECT_EQ(changedOutside, 0);

    // The caption over the top right corner is drawn over the model: its
    // pixels are the same with and without the figure.
    int captionDiffers = 0, captionInk = 0;
    for (LONG y = inside.top + 4; y < inside.top + 24; ++y)
        for (LONG x = inside.right - 60; x < inside.right - 8; ++x) {
            if ((shown.at(UINT(x), UINT(y)) & 0xFFFFFF) != (empty.at(UINT(x), UINT(y)) & 0xFFFFFF)) ++captionDiffers;
            if ((empty.at(UINT(x), UINT(y)) & 0xFFFFFF) != (kScene & 0xFFFFFF)) ++captionInk;
        }
    EXPECT_GT(captionInk, 0);
    EXPECT_EQ(captionDiffers, 0);
}

}  // namespace
