// The character selection: the scene's requests and their failures, the
// select dialog's rows and buttons, the three steps of a deletion and the
// preview's turning. The host records the requests; the answers are set on
// the making manager as the answer handler sets them (the whole road runs
// against the test game server in the application's tests).
#include <cmath>
#include <memory>
#include <string>

#include "data/datacontext.h"
#include "draw2d/gauges.h"
#include "draw2d/screenfade.h"
#include "graphics.h"
#include "numbered_messages.h"
#include "startup/charaselectscene.h"
#include "startup_fixture.h"
#include "ui/rybutton.h"
#include "win32/timeapi.h"

namespace {

using startuptest::CRecordingFrame;

// Request numbers as they appear in the first half of the pairs from SentRequests; the second half
// is the character id.
constexpr int kList = 1003, kMaking = 1005, kCreate = 1001, kDelete = 1004, kSelect = 1002;

// An entry as the list answer would carry it. A non-zero secondPlace adds two lines to the
// information panel and makes Enter ask first.
CGameCharacterInfo Character(DWORD id, const char16_t* name, DWORD secondPlace = 0)
{
    CGameCharacterInfo info;
    info.dwCharaID = id;
    info.strName = name;
    info.byAttr2 = 1;
    info.byAttr3 = 1;
    info.dwValue1 = 200;
    info.dwValue2 = secondPlace;
    info.appearance.m_entry[0].wNumber = 0;
    info.appearance.m_entry[1].wNumber = 1;
    return info;
}

class CharaSelectTest : public startuptest::StartupFixture<uitest::OwnedWindowTest> {
protected:
    void SetUp() override
    {
        StartupFixture::SetUp();
        // A failed ASSERT in the base SetUp returns from that function only, so this one has to
        // stop by itself.
        if (HasFatalFailure()) return;
        // Made once for the whole program.
        static const CFormatMessageMap* const messages = testsupport::MakeNumberedMessages(
            {871,  1133, 1134, 1135, 1136, 1137, 1138, 1171, 1172, 1173, 1174, 1175, 2002,  2003, 2006,
             2011, 2013, 2022, 2023, 2024, 2025, 2026, 2028, 2030, 2032, 2109, 2110, 28001, 28002});
        // The data context outlives the test, so TearDown takes the map out again. The map itself
        // is static and is never freed between tests.
        CDataContext::Current().SetGameMessageMap(0, messages);
        dir_.Write("0010/local/gm000001.bin", datagen::MakeGeneratedGraphicSet(1));
        MakeOwner(RECT{0, 0, 400, 300});
        // From here time moves only through clock_.Advance, which makes the answer time-outs exact
        // to the millisecond.
        UseManualClock();
    }
    void TearDown() override
    {
        // A test that ended its scene itself left scene_ null. A scene still open must end before
        // the messages and the base fixture go away beneath it.
        if (scene_) EndScene();
        CDataContext::Current().SetGameMessageMap(0, nullptr);
        StartupFixture::TearDown();
    }
    void Start()
    {
        // Some tests start several scenes in a loop, so the socket is connected only the first
        // time, and not at all when requests are to be refused.
        if (!refuseSends_ && !connected_) ConnectGameSocket();
        scene_ = new CCharaSelectScene;
        ASSERT_TRUE(scene_->Create(&device_, &frame_, 0));
        scene_->Start(0);
    }
    void EndScene()
    {
        scene_->End();
        scene_->Destroy();
        // Destroy deletes the scene, so the pointer is dropped at once; otherwise TearDown would
        // end a deleted object.
        scene_ = nullptr;
    }
    void Step(int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            // One frame: first the scene, then the windows. The 16 ms passed here do not count
            // towards the answer time-outs, which follow the manual clock.
            scene_->Update(0.016f);
            windows_.Update();
        }
    }
    void SetCharacters(std::initializer_list<CGameCharacterInfo> list)
    {
        CArray<CGameCharacterInfo> answer;
        for (const CGameCharacterInfo& c : list) answer.Add(c);
        manager_.CopyCharacterList(answer);
    }
    // The scene up to the open select dialog with these characters.
    void OpenList(std::initializer_list<CGameCharacterInfo> list)
    {
        Start();
        Step();
        // A failed ASSERT leaves only this helper and the calling test runs on, so the first
        // failure reported is the one to look at.
        ASSERT_EQ(scene_->GetState(), CCharaSelectScene::STATE_LIST_ANSWER);
        SetCharacters(list);
        // FALSE means that the request did not fail. List and result are both in place before the
        // next step, in which the scene can act on the answer.
        manager_.SetListResult(FALSE, 1);
        Step(3);
        ASSERT_EQ(scene_->GetState(), CCharaSelectScene::STATE_SELECT_DIALOG);
    }
    CCharaSelectDialog& Dialog() { return scene_->GetSelectDialog(); }
    CCharaSelectChild& Panel() { return Dialog().GetListPanel(); }
    void Press(int id)
    {
        // The command goes straight to the panel and passes by the button, so a test can also send
        // the command of a disabled button.
        Panel().OnCommand(id, 0, 0);
        windows_.Update();
    }
    // The text the failure box shows begins with the message id.
    bool FailureShows(int id)
    {
        const std::u16string text = scene_->GetFailureBox().GetText();
        std::u16string head;
        // The colon belongs to the compared head: without it, id 113 would also match a text that
        // starts with 1133.
        for (char c : std::to_string(id) + ":") head += static_cast<char16_t>(c);
        // rfind with position 0 can match only at the start of the text, so this is a prefix test.
        return scene_->GetFailureBox().IsWindowVisible() && text.rfind(head, 0) == 0;
    }
    bool RetryAsks(int id)
    {
        const std::u16string text = scene_->GetRetryBox().GetText();
        std::u16string head;
        for (char c : std::to_string(id) + ":") head += static_cast<char16_t>(c);
        return scene_->GetRetryBox().IsWindowVisible() && text.rfind(head, 0) == 0;
    }
    void CloseFailure()
    {
        scene_->GetFailureBox().Close(0);
        // The box needs a window update after Close before the scene is stepped again.
        windows_.Update();
    }
    // Counts over the whole test, including scenes already ended, so tests with several scenes
    // compare against an earlier count.
    int Sent(int request)
    {
        int n = 0;
        for (const auto& [r, id] : SentRequests())
            if (r == request) ++n;
        return n;
    }

    // Set before the scene starts: the socket stays unconnected, so every
    // request is refused.
    bool refuseSends_ = false;
    CCharaMakeManager manager_;
    CScreenFade fade_;
    CRecordingFrame frame_;
    // The scene deletes itself when destroyed.
    CCharaSelectScene* scene_ = nullptr;
};

TEST_F(CharaSelectTest, ARefusedListRequestShowsItsFailureAndLeavesForTheStartMenu)
{
    refuseSends_ = true;
    Start();
    Step();
    EXPECT_TRUE(FailureShows(1133));
    // State 1 is the failed state of the list request (3 * 0 + 1): a send that is refused is
    // recorded like a failed answer.
    EXPECT_EQ(manager_.GetRequestState(), 1);
    CloseFailure();
    // The scene leaves only after the connection is reported closed. The three steps that follow
    // must still disconnect just once.
    app_->closed = TRUE;
    Step(3);
    EXPECT_EQ(app_->disconnects, 1);
    EXPECT_EQ(frame_.requests, std::vector<int>{4});
}

TEST_F(CharaSelectTest, AnswerTimeOutsAskTheirRetryQuestions)
{
    struct Case {
        int choice;  // -1: the list's own answer
        int waitingState;
        int question;
    };
    const Case cases[] = {
        {-1, CCharaSelectScene::STATE_LIST_ANSWER, 1171},
        {CCharaSelectDialog::RESULT_NEW, CCharaSelectScene::STATE_MAKING_ANSWER, 1175},
        {CCharaSelectDialog::RESULT_DELETE, CCharaSelectScene::STATE_DELETE_ANSWER, 1173},
        {CCharaSelectDialog::RESULT_ENTER, CCharaSelectScene::STATE_ENTER_ANSWER, 1174},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.question);
        if (c.choice < 0) {
            Start();
            Step();
        } else {
            OpenList({Character(5, u"Ann")});
            // Setting the result directly skips the dialog's own questions, such as the typed name
            // and the countdown of a deletion.
            Dialog().SetResult(c.choice);
            Step(2);
        }
        ASSERT_EQ(scene_->GetState(), c.waitingState);
        // Exactly 60000 ms is still in time; the question comes one millisecond later, at 60001.
        clock_.Advance(60000);
        Step();
        EXPECT_FALSE(RetryAsks(c.question));
        clock_.Advance(1);
        Step();
        EXPECT_TRUE(RetryAsks(c.question));
        // While the question is open the scene is parked in a neutral state, so it has to remember
        // which answer to go back to.
        EXPECT_EQ(scene_->GetState(), CCharaSelectScene::STATE_WAITING);
        // Yes: the answer is waited for again.
        scene_->GetRetryBox().OnCommand(CMessageWindow::ID_YES, 0, 0);
        EXPECT_EQ(scene_->GetState(), c.waitingState);
        EndScene();
    }
}

TEST_F(CharaSelectTest, EnterRefusalsShowTheirMessagesAndReloadTheList)
{
    // -7090 has a message of its own, 28002; -1 stands for the codes that get the general one,
    // 1137.
    for (LONG code : {-7090L, -1L}) {
        SCOPED_TRACE(code);
        OpenList({Character(5, u"Ann"), Character(6, u"Bo")});
        Dialog().SetResult(CCharaSelectDialog::RESULT_ENTER);
        Step(2);
        ASSERT_EQ(SentRequests().back(), std::make_pair(kSelect, DWORD(5)));
        manager_.SetSelectResult(TRUE, code);
        Step();
        EXPECT_TRUE(FailureShows(code == -7090 ? 28002 : 1137));
        // Counted before the box closes, because closing it is what makes the scene ask for the
        // list again.
        const int lists = Sent(kList);
        CloseFailure();
        Step();
        EXPECT_EQ(Sent(kList), lists + 1);
        EndScene();
    }
}

TEST_F(CharaSelectTest, EnteringWaitsForTheDarkScreenThenRequestsTheFieldScene)
{
    app_->fieldScene = 13;
    OpenList({Character(5, u"Ann")});
    Dialog().SetResult(CCharaSelectDialog::RESULT_ENTER);
    Step(2);
    manager_.SetSelectResult(FALSE, 1);
    Step();
    EXPECT_EQ(session_.GetGamePhaseState(), CStartupSession::GAME_PHASE_IN_GAME);
    // The profile is saved as soon as the server accepts, before the screen is dark and the scene
    // changes.
    EXPECT_EQ(app_->profileSaves, 1);
    EXPECT_EQ(scene_->GetState(), CCharaSelectScene::STATE_WAIT_DARK);
    // Sets the end of the fade directly instead of stepping through it. Until then the scene holds
    // its request back.
    GetScreenFade().SetDark();
    Step(2);
    EXPECT_EQ(frame_.requests, std::vector<int>{13});
}

TEST_F(CharaSelectTest, DeleteAnswersRemoveTheCharacterOrShowWhy)
{
    OpenList({Character(5, u"Ann"), Character(6, u"Bo")});
    // Set after OpenList, because opening the dialog selects a row and writes its id here. The
    // delete request takes its character from this value, so 6 is sent.
    app_->lastCharacter = 6;
    Dialog().SetResult(CCharaSelectDialog::RESULT_DELETE);
    Step(2);
    ASSERT_EQ(SentRequests().back(), std::make_pair(kDelete, DWORD(6)));
    manager_.SetDeleteResult(FALSE, 1);
    // The character is removed locally when the success is handled, so the list is already right
    // before the reloaded one arrives.
    Step();
    EXPECT_TRUE(FailureShows(2013));
    EXPECT_EQ(manager_.FindCharacter(6), nullptr);
    EXPECT_EQ(manager_.GetCharacterList().GetSize(), 1);
    CloseFailure();
    Step(2);
    EXPECT_EQ(scene_->GetState(), CCharaSelectScene::STATE_LIST_ANSWER);

    // No new list is set, so the dialog opens again with the one character left, Ann.
    manager_.SetListResult(FALSE, 1);
    Step(3);
    app_->lastCharacter = 5;
    Dialog().SetResult(CCharaSelectDialog::RESULT_DELETE);
    Step(2);
    manager_.SetDeleteResult(TRUE, -1039);
    Step();
    // The refusal code -1039 shows message 2022, and the character must stay in the list.
    EXPECT_TRUE(FailureShows(2022));
    EXPECT_NE(manager_.FindCharacter(5), nullptr);
}

TEST_F(CharaSelectTest, ARefusedMakingDataBlockShowsItsFailureAndTheList)
{
    OpenList({Character(5, u"Ann")});
    Dialog().SetResult(CCharaSelectDialog::RESULT_NEW);
    Step(2);
    EXPECT_EQ(Sent(kMaking), 1);
    // What the answer handler does with a block it refuses.
    const BYTE bad[4] = {1, 2, 3, 4};
    // The block is refused first and the result set as failed after it, so the scene sees a failed
    // request and no making data.
    EXPECT_FALSE(manager_.SetMakingData(4, bad));
    manager_.SetMakingDataResult(TRUE, 1);
    Step();
    EXPECT_TRUE(FailureShows(1138));
    CloseFailure();
    Step(2);
    // The dialog is back without a list answer having been set: this failure returns to the list
    // already held.
    EXPECT_EQ(scene_->GetState(), CCharaSelectScene::STATE_SELECT_DIALOG);
    EXPECT_TRUE(Dialog().IsWindowVisible());
    EXPECT_EQ(Sent(kCreate), 0);
}

TEST_F(CharaSelectTest, WithoutCharactersOnlyNewIsOfferedAndAtTheLimitNewIsNot)
{
    OpenList({});
    EXPECT_FALSE(Panel().GetButton(CCharaSelectChild::ID_ENTER)->IsWindowEnabled());
    EXPECT_FALSE(Panel().GetButton(CCharaSelectChild::ID_DELETE)->IsWindowEnabled());
    EXPECT_TRUE(Panel().GetButton(CCharaSelectChild::ID_NEW)->IsWindowEnabled());
    EXPECT_TRUE(Panel().GetButton(CCharaSelectChild::ID_BACK)->IsWindowEnabled());
    // Enter without a character notifies nothing.
    Press(CCharaSelectChild::ID_ENTER);
    EXPECT_EQ(Dialog().GetResult(), CCharaSelectDialog::RESULT_NONE);
    EndScene();

    // Here this login value is the character limit. It is set before the scene opens, and two
    // characters reach it.
    session_.GetLoginValues().wLoginValue = 2;
    OpenList({Character(5, u"Ann"), Character(6, u"Bo")});
    EXPECT_FALSE(Panel().GetButton(CCharaSelectChild::ID_NEW)->IsWindowEnabled());
    // Asked for anyway: back to the list without a request.
    Dialog().SetResult(CCharaSelectDialog::RESULT_NEW);
    // Taken before the steps, so the comparison shows that the scene itself turned the request
    // down, not the server.
    const std::size_t sent = SentRequests().size();
    Step(3);
    EXPECT_EQ(SentRequests().size(), sent);
    EXPECT_EQ(scene_->GetState(), CCharaSelectScene::STATE_SELECT_DIALOG);
}

TEST_F(CharaSelectTest, ARememberedIdNotInTheListSelectsTheFirstRow)
{
    app_->lastCharacter = 99;
    OpenList({Character(5, u"Ann"), Character(6, u"Bo")});
    EXPECT_EQ(Panel().GetList().GetCurSel(), 0);
    // The id 99 is not just ignored: the id of the selected row replaces it, and the name kept in
    // the core follows.
    EXPECT_EQ(app_->lastCharacter, 5u);
    EXPECT_EQ(core_.m_strCharacterName, CString(u"Ann"));
    // The preview shows the selected character.
    EXPECT_TRUE(Dialog().GetPreview().HasAppearance());
    EXPECT_EQ(Dialog().GetInfoPanel().GetLineCount(), 2);
}

TEST_F(CharaSelectTest, ASecondPlaceAsksBeforeEntering)
{
    OpenList({Character(5, u"Ann", 200)});
    Press(CCharaSelectChild::ID_ENTER);
    EXPECT_EQ(Dialog().GetQuestion(), CCharaSelectDialog::QUESTION_SECOND_PLACE);
    EXPECT_EQ(Dialog().GetResult(), CCharaSelectDialog::RESULT_NONE);
    // The information panel has the two lines of the second place too.
    EXPECT_EQ(Dialog().GetInfoPanel().GetLineCount(), 4);
    Dialog().GetQuestionBox().OnCommand(CMessageWindow::ID_YES, 0, 0);
    EXPECT_EQ(Dialog().GetResult(), CCharaSelectDialog::RESULT_ENTER);
}

TEST_F(CharaSelectTest, DeletingTakesTheQuestionTheExactNameAndTheCountdown)
{
    OpenList({Character(5, u"Ann")});
    // The path up to the name check: the Delete button, Yes to the question, the typed name and
    // OK. The name decides whether a notice or the countdown follows.
    auto askAndType = [&](const char16_t* typed) {
        Press(CCharaSelectChild::ID_DELETE);
        EXPECT_EQ(Dialog().GetQuestion(), CCharaSelectDialog::QUESTION_DELETE);
        Dialog().GetQuestionBox().OnCommand(CMessageWindow::ID_YES, 0, 0);
        CCharaDelCheckDialog& check = Dialog().GetNameCheckBox();
        EXPECT_TRUE(check.IsWindowVisible());
        check.GetEdit().SetText(typed);
        check.OnCommand(CCharaDelCheckDialog::ID_OK, 0, 0);
        windows_.Update();
    };
    // Another letter case is another name.
    askAndType(u"ann");
    EXPECT_EQ(Dialog().GetLastNotice(), 2026);
    // The wrong name stops before the countdown window is even created, which is more than it
    // being hidden.
    EXPECT_FALSE(Dialog().GetCountdownBox().HasParentOrChild());
    Dialog().GetNoticeBox().Close(0);

    // Cancelled at 14.9 seconds.
    askAndType(u"Ann");
    CCharaDeleteDialog& countdown = Dialog().GetCountdownBox();
    ASSERT_TRUE(countdown.IsWindowVisible());
    countdown.OnTimer(14900);
    EXPECT_TRUE(countdown.IsWindowVisible());
    // The bar already reads 100 with a tenth of a second left, so its value does not tell that the
    // time is up.
    EXPECT_EQ(countdown.GetBar()->GetParam().value, 100u);
    countdown.OnCommand(CCharaDeleteDialog::ID_CANCEL, 0, 0);
    windows_.Update();
    EXPECT_EQ(Dialog().GetLastNotice(), 2024);
    EXPECT_EQ(Dialog().GetResult(), CCharaSelectDialog::RESULT_NONE);
    Dialog().GetNoticeBox().Close(0);

    // Waiting the whole 15 seconds deletes.
    askAndType(u"Ann");
    // The countdown starts again from zero: had the cancelled 14900 ms been kept, this tick would
    // delete. Exactly 15000 is still not enough; the 1 ms after it is.
    Dialog().GetCountdownBox().OnTimer(15000);
    windows_.Update();
    EXPECT_EQ(Dialog().GetResult(), CCharaSelectDialog::RESULT_NONE);
    Dialog().GetCountdownBox().OnTimer(1);
    windows_.Update();
    EXPECT_EQ(Dialog().GetResult(), CCharaSelectDialog::RESULT_DELETE);
    Step(2);
    EXPECT_EQ(SentRequests().back(), std::make_pair(kDelete, DWORD(5)));
}

TEST_F(CharaSelectTest, ThePreviewTurnsOneRadianASecondAndResetsToFaceTheViewer)
{
    CCharaMakeModelChild preview;
    ASSERT_TRUE(preview.Create(POINT{0, 0}, 10063, &owner_));
    // Without both records nothing is shown.
    SCharaAppearance look;
    look.m_entry[0].wNumber = 0;
    // The appearance is there but the worn entries are missing; the preview needs both before it
    // builds a model.
    preview.SetPreviewAppearance(&look, nullptr);
    preview.OnUpdate(16);
    EXPECT_EQ(preview.GetModel(), nullptr);
    SLookEntry worn[6];
    preview.SetPreviewAppearance(&look, worn);
    // The model is built during an update, not when the records are set. Zero milliseconds build
    // it without adding any turn.
    preview.OnUpdate(0);
    ASSERT_NE(preview.GetModel(), nullptr);
    // The close-up uses the same model object and not a copy, so it has to let go of it when the
    // model goes.
    EXPECT_EQ(preview.GetFaceChild().GetFaceModel(), preview.GetModel());
    // The angle around the vertical axis from the x and z parts of the facing: (0, 1) gives 0.
    // Only the difference is compared, so the starting angle does not matter.
    const float start = std::atan2(preview.GetFacing()[0], preview.GetFacing()[2]);
    preview.SetPreviewTurning(TRUE);
    preview.OnUpdate(500);
    const float turned = std::atan2(preview.GetFacing()[0], preview.GetFacing()[2]);
    // One radian a second for 500 ms is 0.5.
    EXPECT_NEAR(turned - start, 0.5f, 1e-4f);
    preview.SetPreviewTurning(FALSE);
    preview.OnUpdate(500);
    // Turning off stops at the angle reached; only the reset below goes back to the front.
    EXPECT_NEAR(std::atan2(preview.GetFacing()[0], preview.GetFacing()[2]), turned, 1e-6f);
    preview.ResetPreviewTurn();
    EXPECT_FLOAT_EQ(preview.GetFacing()[2], 1.0f);
    EXPECT_FLOAT_EQ(preview.GetFacing()[0], 0.0f);
    // Cleared: the model goes and the close-up is empty.
    preview.SetPreviewAppearance(nullptr, nullptr);
    preview.OnUpdate(16);
    EXPECT_EQ(preview.GetModel(), nullptr);
    EXPECT_EQ(preview.GetFaceChild().GetFaceModel(), nullptr);
    // The preview is a local object under the fixture's owner window, so it is taken down before
    // it goes out of scope.
    preview.Destroy();
}

}  // namespace
