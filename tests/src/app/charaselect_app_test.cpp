// The character selection in the running client against the test game
// server's road script: the list arrives and opens the select dialog, and a
// making-data block that breaks its layout is refused, shown as its failure
// and followed by the list again.
#include <unistd.h>

#include "../../platform/d3d9/gl_fixture.h"
#include "chara_making.h"
#include "draw2d/screenfade.h"
#include "game_server_fixture.h"
#include "roadscript.h"
#include "startup/startupscenes.h"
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

// On the GL backend the list's character turns in the preview: hiding the
// preview changes pixels only inside its window (the depth is cleared only
// there), so the dialog's background shows around the figure.
TEST_F(CharaSelectAppTest, ThePreviewDrawsTheFigureOnlyInsideItsWindow)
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
        GetScreenFade().Clear();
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

}  // namespace
