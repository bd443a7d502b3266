// The character information window opened through the command controller's
// opener: the wait for the character's look and the panes built after it,
// the warning colours and the preview's label, the bonus column, the rows
// only the own character has, the fortune tip and the end of the command
// when the character leaves.
#include "windows/info/charainfowindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../../ui/command_window_fixture.h"
#include "../common/preview_fixture.h"
#include "hud/tips/detailinfo.h"
#include "windows/info/infowindows.h"

namespace {

using uitest::kFacilityCharacter;
using uitest::kOwnCharacter;
constexpr int kCharaInfoWindow = CCharaInfoWindow::WINDOW_ID;

// The requests for character details, accepted or refused.
class Requests : public IDetailRequester {
public:
    BOOL SendCharaDetailRequest(int kind, int id) override
    {
        sent.push_back({kind, id});
        return accept;
    }
    BOOL SendFieldObjectDetailRequest(int) override { return FALSE; }
    std::vector<std::pair<int, int>> sent;
    BOOL accept = TRUE;
};

class CharaInfoWindowTest : public uitest::CommandWindowTest {
protected:
    void SetUp() override
    {
        CommandWindowTest::SetUp();
        if (HasFatalFailure()) return;
        static const CFormatMessageMap* const messages = testsupport::MakeNumberedMessages(
            {526, 527, 794, 795, 798, 800, 851, 2114, 2918, 9014, 9095, 9026, 9032, 9013});
        CDataContext::Current().SetGameMessageMap(0, messages);
        LoadTreeTables();
        core_.SetDetailRequester(&requests_);
        Factory([&](CCommandWindowFactory& f) { RegisterInfoWindows(f, &core_, nullptr, nullptr, nullptr, {}); });
    }
    void TearDown() override
    {
        core_.SetDetailRequester(nullptr);
        CommandWindowTest::TearDown();
    }
    // The character's look is there.
    static void LookArrived(CCoreCharacter& chara) { chara.DetailAnswered(CCharaInfoWindow::LOOK_DETAIL); }
    CCharaInfoWindow* Open(DWORD id, const CCharaInfoData& data)
    {
        EXPECT_EQ(controller_.OpenCharaInfoWindow(id, data), 1);
        windows_.Update();
        return Window<CCharaInfoWindow>(kCharaInfoWindow);
    }
    static CCharaInfoData Data(DWORD id, DWORD warning = 0)
    {
        CCharaInfoData data;
        data.m_dwCharacterId = id;
        data.m_dwValues[6] = warning;
        return data;
    }
    static std::vector<uitest::SDrawn> Rows(const CRyBaseWindow& pane, DWORD tip)
    {
        return uitest::Drawn(pane.GetDrawLink(CRyBaseWindow::LIST_CLIENT), CCharaInfoSetChild::kRowId, tip);
    }

    Requests requests_;
};

TEST_F(CharaInfoWindowTest, WaitsForTheLookThenBuildsItsPanesAndWaitsAgainWhenItGoes)
{
    CCoreCharacter* chara = core_.FindCharacter(int(kFacilityCharacter));
    ASSERT_NE(chara, nullptr);
    chara->m_values.body[0].wNumber = 0;
    CCharaInfoWindow* window = Open(kFacilityCharacter, Data(kFacilityCharacter));
    ASSERT_NE(window, nullptr);
    // No look yet: it is asked for once and the window waits.
    window->OnTimer(0);
    window->OnTimer(0);
    EXPECT_EQ(requests_.sent, (std::vector<std::pair<int, int>>{{3, int(kFacilityCharacter)}}));
    EXPECT_TRUE(window->GetNetWait().HasParentOrChild() && window->GetNetWait().IsWindowVisible());
    EXPECT_FALSE(window->GetPreview().HasParentOrChild());

    LookArrived(*chara);
    window->OnTimer(0);
    EXPECT_TRUE(window->IsBuilt());
    EXPECT_FALSE(window->GetNetWait().IsWindowVisible());
    for (CDxWindow* pane : std::initializer_list<CDxWindow*>{&window->GetPreview(), &window->GetSetPane(),
                                                             &window->GetUpperPane(), &window->GetLowerPane()})
        EXPECT_TRUE(pane->HasParentOrChild() && pane->IsWindowVisible());
    EXPECT_EQ(uitest::Drawn(window->GetDrawLink(CRyBaseWindow::LIST_CLIENT), CCharaInfoWindow::kDividerId).size(), 1u);

    // The look goes missing: back to waiting, panes and divider gone.
    chara->MarkDetailNeeded(CCharaInfoWindow::LOOK_DETAIL);
    window->OnTimer(0);
    EXPECT_FALSE(window->IsBuilt());
    EXPECT_TRUE(window->GetNetWait().IsWindowVisible());
    EXPECT_FALSE(window->GetSetPane().HasParentOrChild());
    EXPECT_FALSE(window->GetPreview().HasParentOrChild());
    EXPECT_TRUE(uitest::Drawn(window->GetDrawLink(CRyBaseWindow::LIST_CLIENT), CCharaInfoWindow::kDividerId).empty());

    // The character leaves the list: the command ends.
    core_.RemoveCharacter(int(kFacilityCharacter));
    window->OnTimer(0);
    Settle();
    EXPECT_EQ(Window<CCharaInfoWindow>(kCharaInfoWindow), nullptr);
}

TEST_F(CharaInfoWindowTest, WarningValuesPickTheColourAndThePreviewLabel)
{
    struct Case {
        DWORD warning;
        D3DCOLOR colour;
        int label;
    };
    const Case cases[] = {{499, 0xFFFFFFFF, 0}, {500, 0xFFFFC080, 0}, {999, 0xFFFFC080, 0}, {1000, 0xFFFF8080, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(CCharaInfoStateLowerChild::WarningColour(c.warning), c.colour) << c.warning;
        EXPECT_EQ(CCharaInfoWindow::LabelMode(Data(1, c.warning), 2), c.label) << c.warning;
    }
    // Standing towards the character's own nation: 5 or less marks it.
    CCharaInfoData data = Data(1, 1000);
    data.SetEntryCount(2);
    *data.GetEntryAt(0) = {4, 0};
    *data.GetEntryAt(1) = {2, 6};
    EXPECT_EQ(CCharaInfoWindow::LabelMode(data, 2), 1);
    data.GetEntryAt(1)->second = 5;
    EXPECT_EQ(CCharaInfoWindow::LabelMode(data, 2), 2);
    EXPECT_EQ(CCharaInfoWindow::LabelMode(data, 4), 2);
    data.m_dwValues[6] = 999;
    EXPECT_EQ(CCharaInfoWindow::LabelMode(data, 2), 0);

    // In the window: the preview gets the label and the row the colour.
    CCoreCharacter* chara = core_.FindCharacter(int(kFacilityCharacter));
    chara->SetNation(2);
    LookArrived(*chara);
    data.m_dwCharacterId = kFacilityCharacter;
    data.m_dwValues[6] = 1000;
    CCharaInfoWindow* window = Open(kFacilityCharacter, data);
    ASSERT_NE(window, nullptr);
    window->OnTimer(0);
    ASSERT_TRUE(window->IsBuilt());
    EXPECT_EQ(window->GetPreview().GetLabelMode(), 2);
    const auto warning = Rows(window->GetLowerPane(), 0);
    ASSERT_FALSE(warning.empty());
    bool red = false;
    for (const auto& part : warning) red = red || part.colour == 0xFFFF8080;
    EXPECT_TRUE(red);
    // Own nation's entries lead the standing tip.
    const auto entries = window->GetLowerPane().StandingEntries(2);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].first, 2);
    EXPECT_EQ(entries[1].first, 4);
}

TEST_F(CharaInfoWindowTest, BonusZeroAffiliationAndTheOwnCharactersRows)
{
    struct Case {
        DWORD id;
        bool own;
    };
    for (const Case c : {Case{kOwnCharacter, true}, Case{kFacilityCharacter, false}}) {
        // The own character is shown even before the list holds it.
        CCoreCharacter* chara = core_.FindCharacterOrOwn(int(c.id));
        ASSERT_NE(chara, nullptr);
        LookArrived(*chara);
        chara->m_values.nLevel[0] = 30;
        chara->m_values.nLevel[1] = 10;
        chara->m_values.nLevel[2] = -1919128749;
        CCharaInfoData data = Data(c.id);
        data.m_dwValues[3] = 30;          // no bonus in row 1
        data.m_dwValues[4] = 14;          // a bonus of 4 in row 2
        data.m_dwValues[5] = 1819243520;  // a bonus past the largest number in row 3: the largest
        data.m_llFirstAmount = -2;
        CCharaInfoWindow* window = Open(c.id, data);
        ASSERT_NE(window, nullptr) << c.id;
        window->OnTimer(0);
        ASSERT_TRUE(window->IsBuilt());
        const CRyDrawLink* set = window->GetSetPane().GetDrawLink(CRyBaseWindow::LIST_CLIENT);
        bool bonusZero = false, bonusFour = false, bonusLargest = false;
        for (const auto& part : Rows(window->GetSetPane(), 8)) bonusZero = bonusZero || part.message == 9014;
        for (const auto& part : Rows(window->GetSetPane(), 9)) bonusFour = bonusFour || part.text == u"4";
        for (const auto& part : Rows(window->GetSetPane(), 10))
            bonusLargest = bonusLargest || part.text == u"2147483647";
        EXPECT_TRUE(bonusZero);
        EXPECT_TRUE(bonusFour);
        EXPECT_TRUE(bonusLargest);
        // No affiliation: text 2918 in grey.
        const auto none = uitest::DrawnMessages(set, 2918);
        ASSERT_EQ(none.size(), 1u);
        EXPECT_EQ(none[0].colour, CCharaInfoSetChild::kGrey);
        // The amount (negative: tip 16) and the mark only for the own
        // character.
        EXPECT_EQ(!Rows(window->GetSetPane(), 16).empty(), c.own) << c.id;
        EXPECT_EQ(!Rows(window->GetSetPane(), 17).empty(), c.own) << c.id;
        EXPECT_TRUE(Rows(window->GetSetPane(), 15).empty());
        window->Close(0);
        Settle();
    }
}

TEST_F(CharaInfoWindowTest, TheAffiliationTheAnswerStoredShowsInWhite)
{
    CCoreCharacter* chara = core_.FindCharacterOrOwn(int(kFacilityCharacter));
    ASSERT_NE(chara, nullptr);
    LookArrived(*chara);
    chara->SetAffiliation(u"Blue Fleet");
    CCharaInfoWindow* window = Open(kFacilityCharacter, Data(kFacilityCharacter));
    ASSERT_NE(window, nullptr);
    window->OnTimer(0);
    ASSERT_TRUE(window->IsBuilt());
    const CRyDrawLink* set = window->GetSetPane().GetDrawLink(CRyBaseWindow::LIST_CLIENT);
    EXPECT_TRUE(uitest::DrawnMessages(set, 2918).empty());
    bool named = false;
    for (const auto& part : uitest::Drawn(set, 0))
        named = named || (part.text == u"Blue Fleet" && part.colour == 0xFFFFFFFFu && part.rect.left == 28);
    EXPECT_TRUE(named);
}

TEST_F(CharaInfoWindowTest, AFortuneWithoutRecordOpensNoTip)
{
    CCoreCharacter* chara = core_.FindCharacter(int(kFacilityCharacter));
    LookArrived(*chara);
    for (const DWORD fortune : {DWORD(3), DWORD(77)}) {
        CCharaInfoData data = Data(kFacilityCharacter);
        data.m_dwPair[0] = fortune;
        CCharaInfoWindow* window = Open(kFacilityCharacter, data);
        ASSERT_NE(window, nullptr);
        window->OnTimer(0);
        const BOOL opened = window->GetUpperPane().OpenFortuneTip(RECT{0, 0, 48, 48});
        EXPECT_EQ(opened, fortune == 3 ? TRUE : FALSE) << fortune;
        EXPECT_EQ(GetDetailInfoManager().GetTip() != nullptr, fortune == 3) << fortune;
        window->Close(0);
        Settle();
    }
}

// On the OpenGL backend: the character's look (the generated figure) in
// the window's preview once the figure's files have arrived.
class CharaInfoPixelTest : public draw2dtest::OnOpenGL<CharaInfoWindowTest> {
protected:
    void SetUp() override
    {
        OnOpenGL::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        world_.Init(device_);
        InitDefaultParallelLight(GetDefaultParallelLight());
    }
    void TearDown() override
    {
        world_.Close();
        OnOpenGL::TearDown();
    }
    previewtest::CharaWorld world_;
};

TEST_F(CharaInfoPixelTest, TheFigureShowsInThePreviewWithTheWindowAroundItAndTheCaptionOverIt)
{
    CCoreCharacter* chara = core_.FindCharacter(int(kFacilityCharacter));
    ASSERT_NE(chara, nullptr);
    const SCharaAppearance look = previewtest::Appearance();
    for (int i = 0; i < CHARA_LOOK_BODY; ++i) {
        chara->m_values.body[i].wNumber = look.m_entry[i].wNumber;
        std::copy(std::begin(look.m_entry[i].byColour), std::end(look.m_entry[i].byColour),
                  chara->m_values.body[i].byColour);
    }
    for (SCharaLookEntry& worn : chara->m_values.worn) worn = SCharaLookEntry{};
    chara->m_values.worn[0].wNumber = 1;
    LookArrived(*chara);
    CCharaInfoWindow* window = Open(kFacilityCharacter, Data(kFacilityCharacter));
    ASSERT_NE(window, nullptr);
    window->OnTimer(0);
    ASSERT_TRUE(window->IsBuilt());
    CRy3DCharaWindow& preview = window->GetPreview();
    // The figure's files have not arrived: the preview shows the window.
    windows_.Update();
    ASSERT_NE(preview.GetModel(), nullptr);
    CCamera frameCamera;
    device_.SetCamera(&frameCamera);
    constexpr D3DCOLOR kScene = 0xFF203040;
    const d3d9test::Pixels empty = DrawWindowFrames(2, "charainfo_empty", kScene);
    world_.files.Deliver();
    windows_.Update();
    ASSERT_FALSE(preview.GetModel()->IsLoading());
    const d3d9test::Pixels shown = DrawWindowFrames(2, "charainfo_figure", kScene);
    device_.SetCamera(nullptr);

    RECT inside{}, frame{};
    preview.GetWindowRect(&inside);
    window->GetWindowRect(&frame);
    const auto [changedInside, sameInside, changedOutside] = previewtest::CountPreviewChanges(empty, shown, inside);
    int windowInk = 0;
    for (UINT y = 0; y < shown.height; y += 2)
        for (UINT x = 0; x < shown.width; x += 2)
            if (PtInRect(&inside, POINT{LONG(x), LONG(y)}) && (empty.at(x, y) & 0xFFFFFF) != (kScene & 0xFFFFFF))
                ++windowInk;
    // The figure covers part of the preview; behind it and around it the
    // window's own background stays, and nothing outside the preview moved.
    EXPECT_GT(changedInside, 200);
    EXPECT_GT(sameInside, changedInside);
    EXPECT_GT(windowInk, sameInside / 2);
    EXPECT_EQ(changedOutside, 0);
    EXPECT_TRUE(inside.left >= frame.left && inside.right <= frame.right);

    // The caption in the preview's top right corner lies over the figure:
    // its pixels are the same with and without it.
    int captionDiffers = 0;
    for (LONG y = inside.top + 4; y < inside.top + 24; ++y)
        for (LONG x = inside.right - 60; x < inside.right - 8; ++x)
            captionDiffers += (shown.at(UINT(x), UINT(y)) & 0xFFFFFF) != (empty.at(UINT(x), UINT(y)) & 0xFFFFFF);
    EXPECT_EQ(captionDiffers, 0);
    window->Close(0);
    Settle();
}

}  // namespace
