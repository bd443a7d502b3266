// The new-character dialog over the character selection scene: its paging
// and quit question, the nation background's cross-fade, the nation, job,
// appearance, equipment, name and end pages, and the create answers of the
// scene that follow it. The making data is the generator's sample (or a
// variant of it); the host records the requests.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "chara_making.h"
#include "data/datacontext.h"
#include "data/wordcheck.h"
#include "datagen.h"
#include "draw2d/fontmanager.h"
#include "draw2d/screenfade.h"
#include "draw2d/stillcache.h"
#include "graphics.h"
#include "item_data.h"
#include "numbered_messages.h"
#include "startup/charaselectscene.h"
#include "startup_fixture.h"
#include "test_support.h"
#include "ui/rybutton.h"

namespace {

using startuptest::CRecordingFrame;

constexpr int kCreate = 1001, kList = 1003;

class NewCharaTest : public startuptest::StartupFixture<uitest::OwnedWindowTest> {
protected:
    void SetUp() override
    {
        StartupFixture::SetUp();
        if (HasFatalFailure()) return;
        static const CFormatMessageMap* const messages = testsupport::MakeNumberedMessages(
            {871,  1133, 1134, 1135, 1138, 1171, 1172, 1175, 2002, 2003, 2011, 2028, 2030,
             2032, 2101, 2102, 2103, 2104, 2105, 2106, 2107, 2108, 2109, 2110, 2111, 2112,
             2113, 2114, 9002, 9007, 9026, 9028, 9041, 9061, 9079, 9080, 9081, 9082, 9083});
        CDataContext::Current().SetGameMessageMap(0, messages);
        dir_.Write("0010/local/gm000001.bin", datagen::MakeGeneratedGraphicSet(1));
        MakeOwner(RECT{0, 0, 400, 300}, true);
        UseManualClock();
        // The items the generated item table holds.
        LoadItems(datagen::SampleItemData());
        ConnectGameSocket();
        sections_ = datagen::SampleCharaMakingSections();
    }
    void TearDown() override
    {
        if (scene_) EndScene();
        StartupFixture::TearDown();
    }
    void LoadMaking()
    {
        const datagen::Bytes block = datagen::MakeCharaMakingBlock(sections_);
        ASSERT_TRUE(manager_.SetMakingData(static_cast<DWORD>(block.size()), block.data()));
    }
    // The scene with an empty list, "new" chosen: the dialog open on the
    // nation page.
    void OpenDialog()
    {
        LoadMaking();
        scene_ = new CCharaSelectScene;
        ASSERT_TRUE(scene_->Create(&device_, &frame_, 0));
        scene_->Start(0);
        Step();
        manager_.SetListResult(FALSE, 1);
        Step(3);
        ASSERT_EQ(scene_->GetState(), CCharaSelectScene::STATE_SELECT_DIALOG);
        scene_->GetSelectDialog().SetResult(CCharaSelectDialog::RESULT_NEW);
        Step(3);
        ASSERT_EQ(scene_->GetState(), CCharaSelectScene::STATE_NEW_DIALOG);
        ASSERT_TRUE(Dialog().IsWindowVisible());
        ASSERT_EQ(Dialog().GetPageIndex(), CNewCharaDialog::PAGE_NATION);
    }
    void EndScene()
    {
        scene_->End();
        scene_->Destroy();
        scene_ = nullptr;
    }
    void Step(int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            if (scene_) scene_->Update(0.016f);
            windows_.Update();
        }
    }
    // Time passes for the windows' timers.
    void Pass(DWORD ms)
    {
        clock_.Advance(ms);
        Step();
    }
    CNewCharaDialog& Dialog() { return scene_->GetNewDialog(); }
    CCharaMakeParam& Param() { return scene_->GetMakeParam(); }
    CNewCharaChild& Page() { return *Dialog().GetPage(); }
    template <class T>
    T& PageAs()
    {
        auto* page = dynamic_cast<T*>(Dialog().GetPage());
        EXPECT_NE(page, nullptr);
        return *page;
    }
    // A page's navigation button pressed.
    void Press(int id)
    {
        Page().OnCommand(id, 0, 0);
        windows_.Update();
        Step(2);
    }
    void GoTo(int page)
    {
        while (Dialog().GetPageIndex() < page) {
            const int before = Dialog().GetPageIndex();
            if (before == CNewCharaDialog::PAGE_NAME) PageAs<CNewCharaNameChild>().GetEdit().SetText(u"Kai");
            Press(CNewCharaChild::ID_NEXT);
            ASSERT_EQ(Dialog().GetPageIndex(), before + 1);
        }
    }
    static bool Shows(const std::u16string& text, int id)
    {
        std::u16string head;
        for (char c : std::to_string(id) + ":") head += static_cast<char16_t>(c);
        return text.rfind(head, 0) == 0;
    }

    int Sent(int request)
    {
        const auto sent = SentRequests();
        return static_cast<int>(
            std::count_if(sent.begin(), sent.end(), [&](const auto& s) { return s.first == request; }));
    }

    // The test's own data context: the message map and the word lists a
    // test loads go with it.
    CDataContext context_;
    std::array<datagen::Bytes, 24> sections_;
    CCharaMakeManager manager_;
    CScreenFade fade_;
    CRecordingFrame frame_;
    CCharaSelectScene* scene_ = nullptr;
};

TEST_F(NewCharaTest, BackOnTheFirstPageCancelsAndTheQuitQuestionAsksFirst)
{
    OpenDialog();
    // Back on the nation page: cancelled at once, the list again.
    Press(CNewCharaChild::ID_BACK);
    EXPECT_FALSE(Dialog().GetQuitBox().HasParentOrChild());
    EXPECT_FALSE(Dialog().HasParentOrChild());
    EXPECT_EQ(scene_->GetState(), CCharaSelectScene::STATE_SELECT_DIALOG);

    // Quit asks; no keeps the page and the choices, yes cancels.
    scene_->GetSelectDialog().SetResult(CCharaSelectDialog::RESULT_NEW);
    Step(3);
    ASSERT_EQ(scene_->GetState(), CCharaSelectScene::STATE_NEW_DIALOG);
    GoTo(CNewCharaDialog::PAGE_JOB);
    const WORD job = Param().GetJob();
    TakeSounds();
    Press(CNewCharaChild::ID_QUIT);
    ASSERT_TRUE(Dialog().GetQuitBox().IsWindowVisible());
    EXPECT_TRUE(Shows(Dialog().GetQuitBox().GetText(), 2112));
    EXPECT_EQ(TakeSounds(), std::vector<int>{1537});
    EXPECT_FALSE(Dialog().IsWindowEnabled());
    Dialog().GetQuitBox().OnCommand(CMessageWindow::ID_NO, 0, 0);
    Step();
    EXPECT_FALSE(Dialog().GetQuitBox().HasParentOrChild());
    EXPECT_TRUE(Dialog().IsWindowEnabled());
    EXPECT_EQ(Dialog().GetResult(), CNewCharaDialog::RESULT_MAKING);
    EXPECT_EQ(Dialog().GetPageIndex(), CNewCharaDialog::PAGE_JOB);
    EXPECT_EQ(Param().GetJob(), job);
    // Esc (the dialog closed by the user) asks the same question.
    Dialog().Close(1);
    ASSERT_TRUE(Dialog().GetQuitBox().IsWindowVisible());
    Dialog().GetQuitBox().OnCommand(CMessageWindow::ID_YES, 0, 0);
    windows_.Update();
    Step(3);
    EXPECT_FALSE(Dialog().HasParentOrChild());
    EXPECT_EQ(scene_->GetState(), CCharaSelectScene::STATE_SELECT_DIALOG);
    EXPECT_EQ(Sent(kCreate), 0);
}

TEST_F(NewCharaTest, TheEndPageFinishesAfterTheFarewellAndIgnoresEscMeanwhile)
{
    OpenDialog();
    GoTo(CNewCharaDialog::PAGE_END);
    EXPECT_EQ(Param().GetName(), u"Kai");
    auto& end = PageAs<CNewCharaEndChild>();
    Press(CNewCharaChild::ID_NEXT);
    EXPECT_FALSE(end.IsWindowVisible());
    EXPECT_EQ(core_.m_strCharacterName, u"Kai");
    // Esc while the page is hidden: no question.
    Dialog().Close(1);
    EXPECT_FALSE(Dialog().GetQuitBox().HasParentOrChild());
    Pass(1000);
    Pass(1000);
    EXPECT_EQ(Dialog().GetResult(), CNewCharaDialog::RESULT_MAKING);
    EXPECT_EQ(scene_->GetState(), CCharaSelectScene::STATE_NEW_DIALOG);
    Pass(1);
    Step(3);
    // Finished: the create request with the name typed.
    EXPECT_EQ(scene_->GetState(), CCharaSelectScene::STATE_CREATE_ANSWER);
    const auto sent = SentRequests();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().first, kCreate);
}

TEST_F(NewCharaTest, ChangingTheNationCrossFadesTheBackground)
{
    struct Case {
        int nation;
        DWORD base;
    };
    for (const Case& c : {Case{0, 40}, Case{1, 40}, Case{2, 60}, Case{7, 160}, Case{8, 40}, Case{255, 40}}) {
        SCOPED_TRACE(c.nation);
        EXPECT_EQ(CNewCharaDialog::BackgroundBase(c.nation), c.base);
    }
    OpenDialog();
    EXPECT_GE(Dialog().GetFadeProgress(), 1.0f);
    auto& nation = PageAs<CNewCharaNationChild>();
    ASSERT_EQ(Param().GetNation(), 1);
    nation.GetList().SetCurSel(1);
    nation.OnCommand(CNewCharaNationChild::ID_LIST, CListBaseChild::CODE_SELECT, 0);
    Step();
    EXPECT_EQ(Param().GetNation(), 2);
    EXPECT_EQ(Dialog().GetPreviousNation(), 1);
    EXPECT_EQ(Dialog().GetCurrentNation(), 2);
    Pass(100);
    const float first = Dialog().GetFadeProgress();
    EXPECT_GT(first, 0.0f);
    EXPECT_LT(first, 1.0f);
    // Back to nation 1 within the half second: from the then current one.
    nation.GetList().SetCurSel(0);
    nation.OnCommand(CNewCharaNationChild::ID_LIST, CListBaseChild::CODE_SELECT, 0);
    Step();
    EXPECT_EQ(Dialog().GetPreviousNation(), 2);
    EXPECT_EQ(Dialog().GetCurrentNation(), 1);
    EXPECT_LT(Dialog().GetFadeProgress(), first);
    Pass(600);
    EXPECT_FLOAT_EQ(Dialog().GetFadeProgress(), 1.0f);
}

TEST_F(NewCharaTest, TheNationPageOffersTheMakingDataNationsAndRefillsTheSkills)
{
    LoadMaking();
    OpenDialog();
    // The sample's nation 2 has one skill (103), nation 1 two (101, 102).
    auto& nation = PageAs<CNewCharaNationChild>();
    EXPECT_EQ(nation.GetList().GetCount(), 2);
    nation.GetList().SetCurSel(1);
    nation.OnCommand(CNewCharaNationChild::ID_LIST, CListBaseChild::CODE_SELECT, 0);
    EXPECT_EQ(Param().GetNationSkills()[0].nSkillId, 103);
    EXPECT_EQ(Param().GetNationSkills()[1].nSkillId, 0);
    Press(CNewCharaChild::ID_NEXT);
    Press(CNewCharaChild::ID_BACK);
    ASSERT_EQ(Dialog().GetPageIndex(), CNewCharaDialog::PAGE_NATION);
    EXPECT_EQ(PageAs<CNewCharaNationChild>().GetList().GetCurSel(), 1);

    // A nation that is not offered becomes the first offered one.
    Dialog().SetResult(CNewCharaDialog::RESULT_MAKING);
    Param().SetNation(5);
    Dialog().SetPage(CNewCharaDialog::PAGE_NATION);
    EXPECT_EQ(Param().GetNation(), 1);
    EXPECT_EQ(PageAs<CNewCharaNationChild>().GetList().GetCurSel(), 0);
    EXPECT_EQ(Param().GetNationSkills()[0].nSkillId, 101);
    EXPECT_EQ(Param().GetNationSkills()[1].nSkillId, 102);
}

TEST_F(NewCharaTest, TheJobPageClearsTheEquipmentAndGrowsWithTheLargestSkillList)
{
    OpenDialog();
    Param().SetJob(9);
    Param().SetEquipmentItem(100001);
    Dialog().SetPage(CNewCharaDialog::PAGE_JOB);
    auto& job = PageAs<CNewCharaJobChild>();
    EXPECT_EQ(Param().GetJob(), 1);
    EXPECT_EQ(Param().GetEquipment(CCharaMakeParam::EQUIP_KIND1), 0);
    // Job 1 with nation 1: job skill 201 (202 has no value), then 101, 102.
    EXPECT_EQ(job.GetListedSkills(), (std::vector<LONG>{201, 101, 102}));
    const RECT sample = CNewCharaJobChild::PageRect();
    EXPECT_EQ(sample.bottom - sample.top, 272);
    EndScene();

    // Nation 1 with ten skills and job 2 with five: 15 listed, 15 x 30 + 92.
    datagen::Bytes nations{10};
    datagen::Bytes jobs{5};
    for (int i = 0; i < 10; ++i) nations.insert(nations.end(), {1, 0, static_cast<std::uint8_t>(110 + i), 0, 1, 0});
    for (int i = 0; i < 5; ++i) jobs.insert(jobs.end(), {2, 0, static_cast<std::uint8_t>(210 + i), 0, 1, 0});
    sections_[3] = nations;
    sections_[4] = jobs;
    OpenDialog();
    Dialog().SetPage(CNewCharaDialog::PAGE_JOB);
    auto& second = PageAs<CNewCharaJobChild>();
    second.GetList().SetCurSel(1);
    second.OnCommand(CNewCharaJobChild::ID_LIST, CListBaseChild::CODE_SELECT, 0);
    EXPECT_EQ(Param().GetJob(), 2);
    EXPECT_EQ(second.GetListedSkills().size(), 15u);
    const RECT large = CNewCharaJobChild::PageRect();
    EXPECT_EQ(large.bottom - large.top, 15 * 30 + 92);
    EXPECT_EQ(Page().GetRect().bottom - Page().GetRect().top, 15 * 30 + 92);
}

TEST_F(NewCharaTest, TheAppearancePageKeepsTheEquipmentOfItsBodyTypeAndItsChoices)
{
    OpenDialog();
    // A stored style index past the three styles: the third body.
    Param().SetSelection(CCharaMakeParam::SEL_STYLE, 7);
    Dialog().SetPage(CNewCharaDialog::PAGE_APPEAR);
    EXPECT_EQ(PageAs<CNewCharaAppearChild>().GetBody().GetSelection(), 2);

    Param().SetSelection(CCharaMakeParam::SEL_STYLE, 0);
    Param().SetEquipmentItem(100001);
    Dialog().SetPage(CNewCharaDialog::PAGE_APPEAR);
    auto& appear = PageAs<CNewCharaAppearChild>();
    EXPECT_EQ(appear.GetBody().GetBodyCount(), 3);
    EXPECT_FLOAT_EQ(CCharaBody::kRadius, 20.0f);
    EXPECT_FLOAT_EQ(appear.GetBody().BodyHeight(0), 160.0f);  // no model data yet
    // Body 1 (body type 1): the equipment goes; body 0 again: it is back.
    const struct {
        int body;
        LONG kind1;
    } picks[] = {{1, 0}, {0, 100001}, {2, 0}, {0, 100001}};
    for (const auto& pick : picks) {
        SCOPED_TRACE(pick.body);
        const POINT at = appear.GetBody().GetBodyPoint(pick.body);
        ASSERT_GE(at.x, 0);
        ASSERT_EQ(appear.GetBody().PickAt(at), pick.body);
        appear.GetBody().OnUpdate(0);
        appear.GetBody().OnLButtonDown(0, at);
        Step();
        EXPECT_EQ(Param().GetSelection(CCharaMakeParam::SEL_STYLE), pick.body);
        EXPECT_EQ(Param().GetEquipment(CCharaMakeParam::EQUIP_KIND1), pick.kind1);
    }

    // Colour pairs with the same first colour: the second chosen shows as
    // the first when the page opens again.
    EndScene();
    datagen::Bytes colours{2};
    for (std::uint32_t c : {0x112233u, 0x445566u, 0x112233u, 0x778899u})
        for (int b = 0; b < 4; ++b) colours.push_back(static_cast<std::uint8_t>(c >> (8 * b)));
    sections_[14] = colours;
    OpenDialog();
    Param().SetSelection(CCharaMakeParam::SEL_PART0_COLOR, 1);
    Dialog().SetPage(CNewCharaDialog::PAGE_APPEAR);
    CStyleSelectChild& colour = PageAs<CNewCharaAppearChild>().GetSelect().GetSelector(2);
    EXPECT_EQ(colour.GetSelectedCell().x, 0);
    EXPECT_EQ(colour.GetSelectedCell().y, 0);
}

// The close-up and turning control under the preview: hidden on the nation
// page, shown from the appearance page; its buttons turn the model (half a
// second turns it half a radian, stopping keeps the facing) and its box
// shows the close-up; the farewell motion hides it, which ends both.
TEST_F(NewCharaTest, TheCloseUpControlTurnsThePreviewAndEndsWithTheFarewell)
{
    OpenDialog();
    CCharaEnlargeFace& control = Dialog().GetEnlargeFace();
    CCharaMakeModelChild& preview = Dialog().GetPreview();
    ASSERT_TRUE(control.HasParentOrChild());
    EXPECT_FALSE(control.IsWindowVisible());
    GoTo(CNewCharaDialog::PAGE_APPEAR);
    ASSERT_TRUE(control.IsWindowVisible());
    ASSERT_TRUE(control.GetCheckBox() && control.GetTurnButton() && control.GetStopButton());
    // Both can be clicked: they have their pictures' sizes.
    for (CDxWindow* w :
         {static_cast<CDxWindow*>(control.GetCheckBox()), static_cast<CDxWindow*>(control.GetTurnButton())}) {
        RECT r;
        w->GetWindowRect(&r);
        SCOPED_TRACE(w->GetId());
        EXPECT_GT(r.right - r.left, 0);
        EXPECT_GT(r.bottom - r.top, 0);
    }
    EXPECT_TRUE(control.GetTurnButton()->IsWindowVisible());
    EXPECT_FALSE(control.GetStopButton()->IsWindowVisible());
    preview.OnUpdate(0);
    ASSERT_NE(preview.GetModel(), nullptr);
    preview.ResetPreviewTurn();
    auto angle = [&] { return std::atan2(preview.GetFacing()[0], preview.GetFacing()[2]); };
    const float start = angle();

    control.GetTurnButton()->Click();
    windows_.Update();
    EXPECT_TRUE(preview.IsPreviewTurning());
    EXPECT_FALSE(control.GetTurnButton()->IsWindowVisible());
    EXPECT_TRUE(control.GetStopButton()->IsWindowVisible());
    preview.OnUpdate(500);
    EXPECT_NEAR(std::fabs(angle() - start), 0.5f, 1e-4f);
    control.GetStopButton()->Click();
    windows_.Update();
    EXPECT_FALSE(preview.IsPreviewTurning());
    const float reached = angle();
    preview.OnUpdate(500);
    EXPECT_FLOAT_EQ(angle(), reached);

    control.GetCheckBox()->Click();
    windows_.Update();
    EXPECT_EQ(control.GetCheckBox()->GetCheck(), 1);
    EXPECT_TRUE(preview.GetFaceChild().IsWindowVisible());
    control.GetTurnButton()->Click();
    windows_.Update();
    ASSERT_TRUE(preview.IsPreviewTurning());

    // The farewell on the end page hides the control: close-up and turning
    // end with it.
    GoTo(CNewCharaDialog::PAGE_END);
    ASSERT_TRUE(control.IsWindowVisible());
    Press(CNewCharaChild::ID_NEXT);
    EXPECT_FALSE(control.IsWindowVisible());
    EXPECT_EQ(control.GetCheckBox()->GetCheck(), 0);
    EXPECT_FALSE(preview.GetFaceChild().IsWindowVisible());
    EXPECT_FALSE(preview.IsPreviewTurning());
}

TEST_F(NewCharaTest, TheEquipmentPageWearsAndTakesOffCandidates)
{
    // Job 1, body type 0: a kind-1 and a second kind-1 item, a kind-2 item,
    // a kind-4 item and one the item table does not know.
    const auto candidate = [](std::uint32_t item) {
        return datagen::Bytes{1,
                              0,
                              static_cast<std::uint8_t>(item),
                              static_cast<std::uint8_t>(item >> 8),
                              static_cast<std::uint8_t>(item >> 16),
                              static_cast<std::uint8_t>(item >> 24)};
    };
    datagen::Bytes group1{3};
    for (std::uint32_t item : {100001u, 100002u, 999999u}) {
        const datagen::Bytes r = candidate(item);
        group1.insert(group1.end(), r.begin(), r.end());
    }
    datagen::Bytes group0{2};
    for (std::uint32_t item : {200003u, 400004u}) {
        const datagen::Bytes r = candidate(item);
        group0.insert(group0.end(), r.begin(), r.end());
    }
    sections_[17] = group1;
    sections_[16] = group0;
    sections_[22] = {0, 0, 0, 0, 0};  // no given item: its word is 0
    std::vector<datagen::ItemDataEntry> items = datagen::SampleItemData();
    items.push_back({100002, 13, 0});
    items.push_back({400004, 14, 0});
    LoadItems(items);
    OpenDialog();
    Dialog().SetPage(CNewCharaDialog::PAGE_EQUIP);
    auto& equip = PageAs<CNewCharaEquipChild>();
    // Sections 17 then 16; the unknown item is left out.
    std::vector<LONG> listed;
    for (const SNewEquip& e : equip.GetCandidates()) listed.push_back(e.itemId);
    EXPECT_EQ(listed, (std::vector<LONG>{100001, 100002, 200003, 400004}));
    EXPECT_EQ(equip.GetGrid().GetCount(), 4);
    EXPECT_EQ(equip.GetSet().GetSpacing(), 62);

    struct Click {
        int candidate;
        LONG kind1, kind2;
    };
    const Click clicks[] = {
        {0, 100001, 0},       // worn
        {1, 100002, 0},       // the other of its kind replaces it
        {2, 100002, 200003},  // another kind beside it
        {3, 100002, 200003},  // kind 4 cannot be worn
        {1, 0, 200003},       // the worn one is taken off
    };
    for (const Click& c : clicks) {
        SCOPED_TRACE(c.candidate);
        equip.OnCommand(CNewCharaEquipGridChild::ID_GRID, CSelectGridChild::CODE_CLICK, c.candidate);
        EXPECT_EQ(Param().GetEquipment(CCharaMakeParam::EQUIP_KIND1), c.kind1);
        EXPECT_EQ(Param().GetEquipment(CCharaMakeParam::EQUIP_KIND2), c.kind2);
        EXPECT_EQ(equip.GetCandidates()[3].equipped, 0);
    }
    // The set's last slot (kind 2) button takes its item off.
    EXPECT_EQ(equip.GetSet().GetSlotItem(3), 200003);
    equip.OnCommand(CNewCharaEquipSetChild::ID_SET, 3, 0);
    EXPECT_EQ(Param().GetEquipment(CCharaMakeParam::EQUIP_KIND2), 0);

    // With a given item the slots are 56 pixels apart.
    sections_[22] = {1, 0x43, 0x0D, 0x03, 0x00};  // 200003
    EndScene();
    OpenDialog();
    Dialog().SetPage(CNewCharaDialog::PAGE_EQUIP);
    EXPECT_EQ(Param().GetEquipment(CCharaMakeParam::EQUIP_GIVEN), 200003);
    EXPECT_EQ(PageAs<CNewCharaEquipChild>().GetSet().GetSpacing(), 56);
    const RECT first = PageAs<CNewCharaEquipChild>().GetSet().GetSlotButton(0).GetRect();
    const RECT second = PageAs<CNewCharaEquipChild>().GetSet().GetSlotButton(1).GetRect();
    EXPECT_EQ(second.top - first.top, 56);
}

TEST_F(NewCharaTest, TheNamePageRefusesLongWideTallAndListedNames)
{
    std::string error;
    ASSERT_TRUE(datagen::WriteDataTree(dir_.path(), error)) << error;
    testsupport::ScopedProgramFolder folder(dir_.path());
    ASSERT_TRUE(GetBadWordChecker().Load());
    ASSERT_TRUE(GetBadNameChecker().Load());
    OpenDialog();
    Dialog().SetPage(CNewCharaDialog::PAGE_NAME);
    auto& name = PageAs<CNewCharaNameChild>();
    const auto width = [](const std::u16string& text) {
        RECT r{};
        GetFontManager().MeasureText(text.c_str(), &r, 0, -1, 0);
        return r.right - r.left;
    };
    // Twenty three-byte letters and one more byte: 61 bytes.
    const std::u16string narrow61 = std::u16string(20, u'\u3042') + u'a';
    // 60 bytes wider than 160 pixels: W's until the width passes 160.
    std::u16string wide60;
    while (width(wide60) <= 160 && wide60.size() < 60) wide60 += u'W';
    ASSERT_GT(width(wide60), 160) << "the font's W is too narrow";
    std::u16string narrowOk = u"Kai";
    struct Case {
        std::u16string text;
        int error;  // 0: taken
        bool sound;
    };
    const Case cases[] = {
        {narrow61, 2108, false},  {wide60, 2108, true}, {u"A\nB", 2107, true},
        {u"BADWORD", 2107, true}, {u"GM", 2107, true},  {narrowOk, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        TakeSounds();
        const BOOL taken = name.CheckCharaName(c.text.c_str());
        Step();
        if (c.error == 0) {
            EXPECT_TRUE(taken);
            EXPECT_EQ(std::u16string(Param().GetName().GetString()), c.text);
            EXPECT_FALSE(name.GetErrorBox().HasParentOrChild());
            continue;
        }
        EXPECT_FALSE(taken);
        EXPECT_EQ(name.GetLastError(), c.error);
        ASSERT_TRUE(name.GetErrorBox().IsWindowVisible());
        EXPECT_TRUE(Shows(name.GetErrorBox().GetText(), c.error));
        EXPECT_FALSE(name.IsWindowEnabled());
        EXPECT_EQ(TakeSounds(), c.sound ? std::vector<int>{1539} : std::vector<int>{});
        EXPECT_NE(std::u16string(Param().GetName().GetString()), c.text);
        EXPECT_EQ(Dialog().GetPageIndex(), CNewCharaDialog::PAGE_NAME);
        name.GetErrorBox().OnCommand(CMessageWindow::ID_SINGLE, 0, 0);
        Step();
        EXPECT_TRUE(name.IsWindowEnabled());
    }
    // Next takes the edit box's name and moves on.
    name.GetEdit().SetText(u"Nao");
    name.OnCommand(CNewCharaChild::ID_NEXT, 0, 0);
    windows_.Update();
    EXPECT_EQ(Param().GetName(), u"Nao");
    EXPECT_EQ(Dialog().GetPageIndex(), CNewCharaDialog::PAGE_END);
}

TEST_F(NewCharaTest, CreateAnswersReopenTheNamePageOrShowTheListOrAskToEnter)
{
    struct Case {
        LONG code;  // 0: success
        int notice;
        bool namePage;
    };
    for (const Case& c : {Case{-1027, 2109, true}, Case{-1017, 2107, true}, Case{-1018, 871, false}}) {
        SCOPED_TRACE(c.code);
        OpenDialog();
        Dialog().SetPage(CNewCharaDialog::PAGE_JOB);
        const WORD job = Param().GetJob();
        GoTo(CNewCharaDialog::PAGE_END);
        Press(CNewCharaChild::ID_NEXT);
        Pass(2001);
        Step(3);
        ASSERT_EQ(scene_->GetState(), CCharaSelectScene::STATE_CREATE_ANSWER);
        manager_.SetCreateResult(TRUE, c.code);
        Step();
        EXPECT_EQ(scene_->GetLastFailure(), c.notice);
        scene_->GetFailureBox().Close(0);
        Step(2);
        if (c.namePage) {
            ASSERT_EQ(scene_->GetState(), CCharaSelectScene::STATE_NEW_DIALOG);
            EXPECT_EQ(Dialog().GetPageIndex(), CNewCharaDialog::PAGE_NAME);
            EXPECT_EQ(Param().GetName(), u"Kai");
            EXPECT_EQ(Param().GetJob(), job);
        } else {
            EXPECT_EQ(scene_->GetState(), CCharaSelectScene::STATE_SELECT_DIALOG);
        }
        EndScene();
    }
    // Success: the question; back to the list reloads it.
    OpenDialog();
    GoTo(CNewCharaDialog::PAGE_END);
    Press(CNewCharaChild::ID_NEXT);
    Pass(2001);
    Step(3);
    manager_.SetCreateResult(FALSE, 0x101);
    Step();
    ASSERT_EQ(scene_->GetState(), CCharaSelectScene::STATE_NEW_LOGIN_DIALOG);
    CNewCharaLoginDialog& question = scene_->GetNewLoginDialog();
    ASSERT_TRUE(question.IsWindowVisible());
    const int lists = Sent(kList);
    question.OnCommand(CNewCharaLoginDialog::ID_LIST, 0, 0);
    Step(2);
    EXPECT_FALSE(question.HasParentOrChild());
    EXPECT_EQ(Sent(kList), lists + 1);
}

// ---- The cross-fade by pixel ---------------------------------------------------------------------

// On the OpenGL backend, with the generated nation backgrounds of cache 7:
// half way through the fade the old nation's tile lies at half alpha on the
// cleared frame and the new one's at half alpha over it.
class NewCharaPixelTest : public draw2dtest::OnOpenGL<NewCharaTest> {
protected:
    void OpenNationStills()
    {
        const char* names[2] = {"is", "im"};
        for (int cache = 7; cache <= 8; ++cache) {
            const datagen::StillCacheFiles files = datagen::MakeGeneratedStillCache(cache);
            dir_.Write(std::string("0010/0001/") + names[cache - 7] + "000000.bin", files.index);
            dir_.Write(std::string("0010/0001/") + names[cache - 7] + "000001.bin", files.images);
        }
        ASSERT_TRUE(OpenStillCaches7To8());
    }
    // The channel half way: what the old tile leaves at half alpha on the
    // clear colour, under the new tile at half alpha.
    static int HalfWay(std::uint32_t oldColour, std::uint32_t newColour, std::uint32_t clear, int shift)
    {
        const double under = double(clear >> shift & 0xFF);
        const double old = 0.5 * double(oldColour >> shift & 0xFF) + 0.5 * under;
        return int(std::lround(0.5 * double(newColour >> shift & 0xFF) + 0.5 * old));
    }
};

TEST_F(NewCharaPixelTest, HalfWayThroughTheFadeBothNationsShow)
{
    OpenNationStills();
    if (HasFatalFailure()) return;
    OpenDialog();
    if (HasFatalFailure()) return;
    auto& nation = PageAs<CNewCharaNationChild>();
    ASSERT_EQ(Param().GetNation(), 1);
    // Tile 10 (at 512, 512 in the dialog) of each nation, clear of the
    // page: base 40 for nation 1, 60 for nation 2.
    const std::uint32_t before = datagen::StartupStillColour(40 + 10);
    const std::uint32_t after = datagen::StartupStillColour(60 + 10);
    constexpr D3DCOLOR kClear = 0xFF000000u;
    RECT dialog{};
    Dialog().GetWindowRect(&dialog);
    const UINT x = UINT(dialog.left + 512 + 16), y = UINT(dialog.top + 512 + 16);
    const d3d9test::Pixels settled = DrawWindowFrames(2, "newchara_fade_settled", kClear);
    EXPECT_EQ(settled.at(x, y) & 0xFFFFFFu, before & 0xFFFFFFu);

    nation.GetList().SetCurSel(1);
    nation.OnCommand(CNewCharaNationChild::ID_LIST, CListBaseChild::CODE_SELECT, 0);
    Step();
    ASSERT_EQ(Dialog().GetCurrentNation(), 2);
    Pass(250);
    ASSERT_FLOAT_EQ(Dialog().GetFadeProgress(), 0.5f);
    const d3d9test::Pixels half = DrawWindowFrames(2, "newchara_fade_half", kClear);
    for (int shift : {16, 8, 0}) {
        SCOPED_TRACE(shift);
        EXPECT_NEAR(int(half.at(x, y) >> shift & 0xFF), HalfWay(before, after, kClear, shift), 1);
    }
    Pass(250);
    const d3d9test::Pixels done = DrawWindowFrames(2, "newchara_fade_done", kClear);
    EXPECT_EQ(done.at(x, y) & 0xFFFFFFu, after & 0xFFFFFFu);
}

}  // namespace
