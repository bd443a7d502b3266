// The character selection in the running client against the test game
// server's road script: the list arrives and opens the select dialog, and a
// making-data block that breaks its layout is refused, shown as its failure
// and followed by the list again.
#include <unistd.h>

#include <algorithm>

#include "../../platform/d3d9/gl_fixture.h"
#include "chara_making.h"
#include "draw2d/screenfade.h"
#include "game_server_fixture.h"
#include "roadscript.h"
#include "startup/startupscenes.h"
#include "ui/rybutton.h"
#include "world/characters/charactermodel.h"

namespace {

class CharaSelectAppTest : public GameServerAppTest {
protected:
    CCharaSelectScene* Scene() const { return dynamic_cast<CCharaSelectScene*>(frame->GetScene()); }
    template <class F>
    bool FramesUntil(F done, int n = 600)
    {
        for (int i = 0; i < n && !done(); ++i) {
            Frame();
            app->StepNetwork();
            usleep(1000);
        }
        return done();
    }
};

TEST_F(CharaSelectAppTest, AMakingDataBlockWithoutStylesIsRefusedAndTheListComesBack)
{
    auto sections = datagen::SampleCharaMakingSections();
    sections[10] = {0};
    Connect(testserver::RoadScript(datagen::MakeCharaMakingBlock(sections)));
    app->GetLoginValues().wLoginValue = 4;
    frame->RequestScene(10, 0);
    Frame();
    ASSERT_NE(Scene(), nullptr);
    ASSERT_TRUE(FramesUntil([&] { return Scene()->GetState() == CCharaSelectScene::STATE_SELECT_DIALOG; }));
    EXPECT_TRUE(ReceivedMessage(10, 3));
    const CCharaMakeManager& manager = app->GetCharaMakeManager();
    ASSERT_EQ(manager.GetCharacterList().GetSize(), 1);
    EXPECT_EQ(manager.GetCharacterList()[0].dwCharaID, testserver::kRoadCharacterId);
    EXPECT_EQ(manager.GetCharacterList()[0].dwValue1, testserver::kRoadFieldId);

    // A new character: the making data is asked for and refused.
    Scene()->GetSelectDialog().SetResult(CCharaSelectDialog::RESULT_NEW);
    ASSERT_TRUE(FramesUntil([&] { return Scene()->GetLastFailure() == 1138; }));
    EXPECT_TRUE(ReceivedMessage(10, 5));
    EXPECT_FALSE(manager.HasMakingData());
    EXPECT_EQ(manager.GetRequestState(), 4);
    ASSERT_TRUE(Scene()->GetFailureBox().IsWindowVisible());
    Scene()->GetFailureBox().Close(0);
    ASSERT_TRUE(FramesUntil([&] { return Scene()->GetState() == CCharaSelectScene::STATE_SELECT_DIALOG; }));
    EXPECT_TRUE(Scene()->GetSelectDialog().IsWindowVisible());
    EXPECT_FALSE(ReceivedMessage(10, 1));
}

// A new account against the road script: the game login allows four
// characters, the empty list leads to the new-character dialog, whose pages
// are passed with their own buttons; the create request carries the typed
// name, the server's answer opens the question after it, and "enter" asks to
// enter the game with the created character's id.
TEST_F(CharaSelectAppTest, ANewAccountMakesItsCharacterAndEntersWithIt)
{
    Connect(testserver::RoadScript(datagen::SampleCharaMaking(), false, true));
    ASSERT_TRUE(app->GetSession().SendGameLogin());
    ASSERT_TRUE(FramesUntil([&] { return app->GetSession().GetGamePhaseState() == 2; }));
    EXPECT_EQ(app->GetSession().GetCharacterLimit(), 4);
    frame->RequestScene(10, 0);
    Frame();
    ASSERT_NE(Scene(), nullptr);
    ASSERT_TRUE(FramesUntil([&] { return Scene()->GetState() == CCharaSelectScene::STATE_SELECT_DIALOG; }));
    const CCharaMakeManager& manager = app->GetCharaMakeManager();
    EXPECT_EQ(manager.GetCharacterList().GetSize(), 0);
    CTextureCacheButton* create = Scene()->GetSelectDialog().GetListPanel().GetButton(CCharaSelectChild::ID_NEW);
    ASSERT_NE(create, nullptr);
    ASSERT_TRUE(create->IsWindowEnabled());
    // A click on the button.
    RECT r;
    create->GetWindowRect(&r);
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    GetMainFrame()->SendMessage(WM_MOUSEMOVE, 0, at);
    Frame();
    GetMainFrame()->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
    GetMainFrame()->SendMessage(WM_LBUTTONUP, 0, at);
    ASSERT_TRUE(FramesUntil([&] { return Scene()->GetState() == CCharaSelectScene::STATE_NEW_DIALOG; }));
    EXPECT_TRUE(ReceivedMessage(10, 5));
    CNewCharaDialog& dialog = Scene()->GetNewDialog();
    for (int page = CNewCharaDialog::PAGE_NATION; page <= CNewCharaDialog::PAGE_END; ++page) {
        SCOPED_TRACE(page);
        ASSERT_TRUE(FramesUntil([&] { return dialog.GetPageIndex() == page && dialog.GetPage(); }));
        if (page == CNewCharaDialog::PAGE_NAME)
            dynamic_cast<CNewCharaNameChild&>(*dialog.GetPage()).GetEdit().SetText(u"Hawk");
        // The appearance page's buttons are on its selectors.
        CDxWindow& owner =
            page == CNewCharaDialog::PAGE_APPEAR
                ? static_cast<CDxWindow&>(dynamic_cast<CNewCharaAppearChild&>(*dialog.GetPage()).GetSelect())
                : static_cast<CDxWindow&>(*dialog.GetPage());
        owner.OnCommand(CNewCharaChild::ID_NEXT, 0, 0);
    }
    ASSERT_TRUE(FramesUntil([&] { return ReceivedMessage(10, 1); }, 3000));
    ASSERT_TRUE(FramesUntil([&] { return Scene()->GetState() == CCharaSelectScene::STATE_NEW_LOGIN_DIALOG; }));
    EXPECT_EQ(manager.GetResultValue(), static_cast<LONG>(testserver::kRoadCharacterId));
    // The create record holds the name.
    const char name[] = "Hawk";
    for (const auto& m : server.Messages()) {
        if (m.size() > 1 && m[0] == 10 && m[1] == 1) {
            EXPECT_NE(std::search(m.begin(), m.end(), name, name + 4), m.end());
        }
    }
    Scene()->GetNewLoginDialog().OnCommand(CNewCharaLoginDialog::ID_ENTER, 0, 0);
    ASSERT_TRUE(FramesUntil([&] { return ReceivedMessage(10, 2); }));
    EXPECT_EQ(app->GetStartupServices().GetLastCharacterId(), testserver::kRoadCharacterId);
}

// Its tests that read back what the client drew.
using CharaSelectAppPixelTest = DrawingPixels<CharaSelectAppTest>;

// On the GL backend the list's character turns in the preview: hiding the
// preview changes pixels only inside its window (the depth is cleared only
// there), so the dialog's background shows around the figure.
TEST_F(CharaSelectAppPixelTest, ThePreviewDrawsTheFigureOnlyInsideItsWindow)
{
    Connect(testserver::RoadScript(datagen::SampleCharaMaking()));
    app->GetLoginValues().wLoginValue = 4;
    frame->RequestScene(10, 0);
    Frame();
    ASSERT_NE(Scene(), nullptr);
    ASSERT_TRUE(FramesUntil([&] { return Scene()->GetState() == CCharaSelectScene::STATE_SELECT_DIALOG; }));
    CCharaMakeModelChild& preview = Scene()->GetSelectDialog().GetPreview();
    // The figure's parts come from the file reader, whose completions are
    // the main window's messages.
    ASSERT_TRUE(FramesUntil([&] {
        Pump();
        return preview.GetModel() && !preview.GetModel()->IsLoading();
    }));
    auto pixels = [&] {
        EXPECT_TRUE(FramesUntil([] { return GetScreenFade().IsClear(); })) << "the scene's fade in never ended";
        Frame();
        return d3d9test::ReadBackBuffer(app->GetDevice().GetDevice());
    };
    preview.SetPreviewTurning(FALSE);
    const d3d9test::Pixels shown = pixels();
    d3d9test::KeepPng(shown, "charaselect_preview");
    preview.ShowWindow(CDxWindow::SHOW_HIDE);
    const d3d9test::Pixels hidden = pixels();
    RECT area;
    preview.GetWindowRect(&area);
    const d3d9test::ChangedPixels changed = d3d9test::CountChangedPixels(shown, hidden, area);
    EXPECT_GT(changed.inside, 500);
    EXPECT_EQ(changed.outside, 0);
}

// On the GL backend the appearance page shows the generated figures, each
// inside the body selector's window: hiding the selector changes pixels at
// every figure's column and nowhere outside it; picking the other skin
// colour pair gives every figure that colour, still drawn only inside.
TEST_F(CharaSelectAppPixelTest, TheAppearancePageShowsTheFiguresAndTheirPickedColours)
{
    Connect(testserver::RoadScript(datagen::SampleCharaMaking(), false, true));
    ASSERT_TRUE(app->GetSession().SendGameLogin());
    ASSERT_TRUE(FramesUntil([&] { return app->GetSession().GetGamePhaseState() == 2; }));
    frame->RequestScene(10, 0);
    Frame();
    ASSERT_NE(Scene(), nullptr);
    ASSERT_TRUE(FramesUntil([&] { return Scene()->GetState() == CCharaSelectScene::STATE_SELECT_DIALOG; }));
    Scene()->GetSelectDialog().SetResult(CCharaSelectDialog::RESULT_NEW);
    ASSERT_TRUE(FramesUntil([&] { return Scene()->GetState() == CCharaSelectScene::STATE_NEW_DIALOG; }));
    CNewCharaDialog& dialog = Scene()->GetNewDialog();
    ASSERT_TRUE(FramesUntil([&] { return dialog.GetPageIndex() == CNewCharaDialog::PAGE_NATION && dialog.GetPage(); }));
    dialog.GetPage()->OnCommand(CNewCharaChild::ID_NEXT, 0, 0);
    ASSERT_TRUE(FramesUntil([&] { return dialog.GetPageIndex() == CNewCharaDialog::PAGE_APPEAR && dialog.GetPage(); }));
    auto& appear = dynamic_cast<CNewCharaAppearChild&>(*dialog.GetPage());
    CCharaBody& bodies = appear.GetBody();
    ASSERT_EQ(bodies.GetBodyCount(), 3);
    const auto loaded = [&] {
        Pump();
        for (int i = 0; i < bodies.GetBodyCount(); ++i)
            if (!bodies.GetModel(i) || bodies.GetModel(i)->IsLoading()) return false;
        return true;
    };
    ASSERT_TRUE(FramesUntil(loaded));
    auto pixels = [&] {
        EXPECT_TRUE(FramesUntil([] { return GetScreenFade().IsClear(); })) << "the scene's fade in never ended";
        Frame();
        return d3d9test::ReadBackBuffer(app->GetDevice().GetDevice());
    };
    RECT area;
    bodies.GetWindowRect(&area);
    const D3DXVECTOR4 shownSkin = bodies.GetModel(0)->GetColourA(0);
    const d3d9test::Pixels shown = pixels();
    d3d9test::KeepPng(shown, "newchara_appearance");
    // Nothing moves while the clock stands still.
    EXPECT_EQ(d3d9test::CountChangedPixels(shown, pixels(), area).inside, 0);

    bodies.ShowWindow(CDxWindow::SHOW_HIDE);
    const d3d9test::Pixels hidden = pixels();
    bodies.ShowWindow(CDxWindow::SHOW_NOACTIVATE);
    const d3d9test::ChangedPixels figures = d3d9test::CountChangedPixels(shown, hidden, area);
    EXPECT_GT(figures.inside, 500);
    EXPECT_EQ(figures.outside, 0);
    // Each figure stands in the column of its pick point.
    for (int i = 0; i < bodies.GetBodyCount(); ++i) {
        SCOPED_TRACE(i);
        const POINT at = bodies.GetBodyPoint(i);
        ASSERT_GE(at.x, 0);
        const RECT column{area.left + at.x - 12, area.top, area.left + at.x + 13, area.bottom};
        EXPECT_GT(d3d9test::CountChangedPixels(shown, hidden, column).inside, 20);
    }

    // The second skin colour pair of the generated making data: the page
    // writes it to every figure.
    ASSERT_EQ(dialog.GetPage(), &appear);
    appear.GetSelect().OnCommand(CAppearSelect::ID_FIRST + 2, 0, 1);
    ASSERT_TRUE(FramesUntil([&] { return bodies.GetModel(0)->GetColourA(0).x != shownSkin.x; }));
    ASSERT_TRUE(FramesUntil(loaded));
    for (int i = 0; i < bodies.GetBodyCount(); ++i) {
        SCOPED_TRACE(i);
        const D3DXVECTOR4& skin = bodies.GetModel(i)->GetColourA(0);
        EXPECT_NEAR(skin.x, 0x90 / 255.0f, 1e-4f);
        EXPECT_NEAR(skin.y, 0x60 / 255.0f, 1e-4f);
        EXPECT_NEAR(skin.z, 0x50 / 255.0f, 1e-4f);
    }
    // The figures are drawn again, still only inside the selector.
    const d3d9test::Pixels recoloured = pixels();
    d3d9test::KeepPng(recoloured, "newchara_appearance_recoloured");
    EXPECT_EQ(d3d9test::CountChangedPixels(recoloured, hidden, area).outside, 0);
    EXPECT_GT(d3d9test::CountChangedPixels(recoloured, hidden, area).inside, 500);
}

}  // namespace
