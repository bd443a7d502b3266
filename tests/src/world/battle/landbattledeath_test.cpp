// The land battle's death window: its phases and alphas by the time, the
// holder's steps at each phase (the own character moved to its respawn
// point once, at the black), a second show, the window's end, and its real
// pixels on the OpenGL backend.
#include "world/battle/landbattledeath.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "../../ui/window_fixture.h"
#include "../characters/charafakes.h"
#include "data/charalist.h"
#include "data/datacontext.h"
#include "data/gamecore.h"
#include "common/hostregistration.h"
#include "engine3d/effects/effectmanager.h"
#include "engine3d/resources/resources.h"
#include "game/model/landbattlemembers.h"
#include "world/characters/rycharacter.h"

namespace landdeathtest {

constexpr int kDeathOwn = 0x01000001;

std::vector<CDrawPrimitive*> Primitives(const CDrawPrimitiveLink* list)
{
    std::vector<CDrawPrimitive*> out;
    for (CDrawPrimitive* p = list->First(); p; p = list->Next(p)) out.push_back(p);
    return out;
}

LONG TextWidth(const WCHAR* text)
{
    RECT r{};
    GetFontManager().MeasureText(text, &r, 0, 0, 0);
    return r.right - r.left;
}

LONG TextHeight(const WCHAR* text)
{
    RECT r{};
    GetFontManager().MeasureText(text, &r, 0, 0, 0);
    return r.bottom - r.top;
}

class RecordingHooks final : public ILandBattleHooks {
public:
    std::vector<std::string> steps;
    void StopMusic(DWORD) override {}
    void CloseLandPanel() override {}
    void OpenLandPanel() override {}
    void OpenMissingLandPanel() override {}
    void ResetCommandController() override {}
    void CloseDeathWindow() override {}
    void SendSelectTarget(LONG) override {}
    BOOL IsMemberDrawable(LONG) override { return FALSE; }
    void SendPanelCommand(int command, int value) override
    {
        steps.push_back("panel " + std::to_string(command) + " " + std::to_string(value));
    }
    void ClearLandCameraShot() override { steps.push_back("camera shot cleared"); }
    LONG GetOwnCharacterId() override { return kDeathOwn; }
};

class LandDeathTest : public uitest::RyBaseWindowTest {
protected:
    void SetUp() override
    {
        RyBaseWindowTest::SetUp();
        if (HasFatalFailure()) return;
        context_.SetGameCore(&core_);
        own_ = dynamic_cast<CRyCharacter*>(core_.GetMyCharacter());
        ASSERT_NE(own_, nullptr);
        own_->SetId(kDeathOwn);
        // In the game core's list, as the server's notices put it there.
        ASSERT_EQ(core_.FindOrCreateCharacter(kDeathOwn), own_);
        own_->AddStateFlags(CHARA_STATE_ACTIVE | CHARA_STATE_LOADED);
        members_.Start(9);
        members_.AddMember(kDeathOwn, TRUE, FALSE);
        members_.SetMemberState(kDeathOwn, CLandBattleMembers::STATE_DEAD);
        members_.SetDownFlag(kDeathOwn, 1);
        const float position[4] = {300.0f, 77.0f, 400.0f, 1.0f};
        const float direction[4] = {0.0f, 0.0f, -1.0f, 0.0f};
        members_.SetRespawn(position, direction, 1);
    }
    void TearDown() override
    {
        holder_.Close();
        context_.SetGameCore(nullptr);
        RyBaseWindowTest::TearDown();
    }
    // Steps the window by ms as the window manager does each frame, then
    // the main scene's update of the holder.
    void Step(DWORD ms)
    {
        holder_.GetWindow().OnTimer(ms);
        holder_.Update();
    }

    charatest::FakeWorld world_;
    CDataContext context_;
    CGameCore core_{nullptr, CRyCharacter::Create};
    CRyCharacter* own_ = nullptr;
    RecordingHooks hooks_;
    CLandBattleMembers members_{&hooks_};
    CLandBattleWindowHolder holder_;
};

TEST_F(LandDeathTest, ThePhasesAndTheirAlphas)
{
    struct Case {
        DWORD t;
        int phase, veil, text;
    };
    for (const Case& c : {Case{0, 1, 0, 0},
                          {250, 1, 127, 0},
                          {499, 1, 254, 0},
                          {500, 2, 255, 0},
                          {1000, 2, 255, 200},
                          {2000, 2, 255, 255},
                          {3499, 2, 255, 0},
                          {3500, 3, 255, 0},
                          {3750, 3, 128, 0},
                          {3999, 3, 1, 0},
                          {4000, 4, 0, 0}}) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(CLandBattlePCDeathWindow::PhaseAt(c.t), c.phase);
        EXPECT_EQ(CLandBattlePCDeathWindow::VeilAlphaAt(c.t), c.veil);
        EXPECT_EQ(CLandBattlePCDeathWindow::TextAlphaAt(c.t), c.text);
    }
}

TEST_F(LandDeathTest, TheFallDarkensMovesTheOwnCharacterToItsRespawnPointOnceAndEnds)
{
    const LONGLONG before = std::time(nullptr);
    holder_.Show(u"You have fallen");
    EXPECT_TRUE(holder_.GetFlag());
    EXPECT_GE(own_->m_llDeathTime, before);
    CLandBattlePCDeathWindow& w = holder_.GetWindow();
    ASSERT_TRUE(w.HasParentOrChild());
    EXPECT_EQ(w.GetId(), 30122);
    EXPECT_EQ(w.GetStyle(), DWORD(CDxWindow::STYLE_MODAL | CDxWindow::STYLE_TOPMOST));
    EXPECT_EQ(w.GetRect().right, 800);
    EXPECT_EQ(w.GetRect().bottom, 600);
    EXPECT_EQ(w.GetMessagePosition().x, (800 - TextWidth(u"You have fallen")) / 2);
    EXPECT_EQ(w.GetMessagePosition().y, 2 * (600 - TextHeight(u"You have fallen")) / 5);

    // Fading to black: the own fall's down flag is cleared and the panel told.
    Step(250);
    const CRyDrawLink* list = w.GetDrawLink(CRyBaseWindow::LIST_CLIENT);
    ASSERT_EQ(list->GetPrimitiveCount(), 1);
    EXPECT_EQ(Primitives(list)[0]->GetColour(), 0x00000000u);
    EXPECT_EQ(holder_.GetLastPhase(), CLandBattlePCDeathWindow::PHASE_DARKENING);
    EXPECT_EQ(members_.GetDownFlag(kDeathOwn), 0);
    EXPECT_EQ(hooks_.steps, (std::vector<std::string>{"panel 4 0"}));
    EXPECT_EQ(w.GetFadeMarker(), 0.0f);
    Step(250);
    EXPECT_EQ(Primitives(list)[0]->GetColour(), 0x7F000000u);
    EXPECT_EQ(own_->m_vPosition[0], 0.0f);  // not yet moved
    // Levels 10, 20, 30 with paired values 25, 20, 28: one active bonus of
    // 15, not yet summed.
    own_->m_values.nLevel[0] = 10, own_->m_values.nLevel[1] = 20, own_->m_values.nLevel[2] = 30;
    own_->m_values.nLevelPair[0] = 25, own_->m_values.nLevelPair[1] = 20, own_->m_values.nLevelPair[2] = 28;
    EXPECT_EQ(own_->m_nActiveBonuses, 0);

    // Black: the own character stands at its respawn point on the ground.
    Step(500);
    EXPECT_EQ(holder_.GetLastPhase(), CLandBattlePCDeathWindow::PHASE_DARK);
    EXPECT_EQ(own_->m_vPosition[0], 300.0f);
    EXPECT_EQ(own_->m_vPosition[1], 5.0f);  // the ground's height there
    EXPECT_EQ(own_->m_vPosition[2], 400.0f);
    EXPECT_EQ(own_->m_vHeading[2], -1.0f);
    EXPECT_EQ(own_->m_nPose, 0);
    EXPECT_TRUE(own_->HasStateFlag(0x200));
    EXPECT_TRUE(own_->HasStateFlag(0x400));
    EXPECT_FALSE(own_->HasStateFlag(0x2));
    EXPECT_FALSE(own_->HasStateFlag(0x4));
    EXPECT_EQ(own_->m_nActiveBonuses, 15);
    EXPECT_EQ(members_.GetParticipation(), 0);
    EXPECT_EQ(hooks_.steps.back(), "camera shot cleared");

    // Only once: moved away, the character stays where it is.
    own_->m_vPosition[0] = 1.0f;
    for (int i = 0; i < 25; ++i) Step(100);
    EXPECT_EQ(own_->m_vPosition[0], 1.0f);
    EXPECT_EQ(holder_.GetLastPhase(), CLandBattlePCDeathWindow::PHASE_DARK);
    Step(400);  // 3500 ms: fading back
    EXPECT_EQ(holder_.GetLastPhase(), CLandBattlePCDeathWindow::PHASE_BRIGHTENING);
    EXPECT_EQ(w.GetFadeMarker(), 1.0f);
    EXPECT_EQ(own_->m_vPosition[0], 1.0f);

    // After 4000 ms the holder destroys the window; the next update clears
    // its flag.
    Step(99);
    EXPECT_TRUE(w.HasParentOrChild());
    Step(10);
    EXPECT_FALSE(w.HasParentOrChild());
    EXPECT_TRUE(holder_.GetFlag());
    holder_.Update();
    EXPECT_FALSE(holder_.GetFlag());
}

TEST_F(LandDeathTest, ASecondShowOnlyStampsAndWithoutTextOnlyTheVeilShows)
{
    holder_.Show(nullptr);
    CLandBattlePCDeathWindow& w = holder_.GetWindow();
    ASSERT_TRUE(w.HasParentOrChild());
    Step(1000);
    Step(1000);  // black, at 2000 ms
    EXPECT_EQ(w.GetDrawLink(CRyBaseWindow::LIST_CLIENT)->GetPrimitiveCount(), 1);
    own_->m_llDeathTime = 0;
    holder_.Show(u"Again");
    EXPECT_EQ(w.GetElapsed(), 2000u);  // the same window goes on
    EXPECT_GT(own_->m_llDeathTime, 0);
    Step(100);
    EXPECT_EQ(w.GetDrawLink(CRyBaseWindow::LIST_CLIENT)->GetPrimitiveCount(), 1);
}

TEST_F(LandDeathTest, TheWindowGoesWithTheBattleAndOnClose)
{
    holder_.Show(u"Down");
    ASSERT_TRUE(holder_.GetWindow().HasParentOrChild());
    holder_.Close();
    EXPECT_FALSE(holder_.GetWindow().HasParentOrChild());
    EXPECT_FALSE(holder_.GetFlag());
    EXPECT_EQ(holder_.GetLastPhase(), CLandBattlePCDeathWindow::PHASE_NONE);

    holder_.Show(u"Down");
    members_.End();
    Step(100);
    EXPECT_FALSE(holder_.GetWindow().HasParentOrChild());

    // Without a main scene the holder only raises its flag.
    holder_.Close();
    world_.mainScene = FALSE;
    members_.Start(10);
    holder_.Show(nullptr);
    EXPECT_TRUE(holder_.GetFlag());
    EXPECT_FALSE(holder_.GetWindow().HasParentOrChild());
    holder_.Update();
    EXPECT_FALSE(holder_.GetFlag());
}

// Real pixels of the veil and the text.
class LandDeathPixels : public draw2dtest::OnOpenGL<LandDeathTest> {
protected:
    d3d9test::Pixels Frame(const char* name, D3DCOLOR scene)
    {
        EXPECT_EQ(device_.BeginFrame(), 1);
        device_.ClearWithFlags(D3DCLEAR_TARGET, scene, 1.0f, 0);
        restore_.UpdateAll(&device_);
        StepFontCache();
        restore_.UpdateAll(&device_);
        windows_.Draw();
        d3d9test::Pixels p = d3d9test::ReadBackBuffer(Device());
        d3d9test::KeepPng(p, name);
        device_.Present();
        return p;
    }
};

TEST_F(LandDeathPixels, TheBlackCoversTheScreenButTheTextAndTheVeilDarkensByHalf)
{
    holder_.Show(u"Fallen in battle");
    CLandBattlePCDeathWindow& w = holder_.GetWindow();
    // At 250 ms: the veil of alpha 127 over a white scene.
    w.OnTimer(250);
    w.OnTimer(0);
    const d3d9test::Pixels half = Frame("landbattle_death_veil", 0xFFFFFFFF);
    const DWORD grey = half.at(400, 300);
    for (int shift : {0, 8, 16}) {
        const int channel = int((grey >> shift) & 0xFF);
        EXPECT_NEAR(channel, 255 - 127, 2) << shift;
    }

    // At 2000 ms: black everywhere but the white text at its place.
    w.OnTimer(1750);
    w.OnTimer(0);
    const d3d9test::Pixels black = Frame("landbattle_death_text", 0xFF3050A0);
    EXPECT_EQ(black.at(5, 5), 0xFF000000u);
    EXPECT_EQ(black.at(black.width - 1, black.height - 1), 0xFF000000u);
    const POINT text = w.GetMessagePosition();
    const LONG width = TextWidth(u"Fallen in battle");
    const LONG height = TextHeight(u"Fallen in battle");
    int white = 0;
    int outside = 0;
    for (LONG y = 0; y < LONG(black.height); ++y)
        for (LONG x = 0; x < LONG(black.width); ++x) {
            const bool isWhite = black.at(UINT(x), UINT(y)) == 0xFFFFFFFFu;
            const bool inText = x >= text.x && x < text.x + width && y >= text.y && y < text.y + height;
            white += isWhite && inText;
            outside += isWhite && !inText;
        }
    EXPECT_GT(white, 20);
    EXPECT_EQ(outside, 0);
}

// The eight land battle textures from a host that has only some of them:
// the load asks in turn and stops at the first missing one, keeping those
// before it; a new load lets the earlier ones go.
class TextureHost : public IEffectHost {
public:
    int available = 0;
    int asked = 0;
    C3DResource* GetTextureResource(DWORD) override { return asked++ < available ? new C3DResource : nullptr; }
    C3DResource* GetEffectDataResource(DWORD) override { return nullptr; }
    BOOL GetEffectTableRow(DWORD, SHORT[kEffectTableColumns]) override { return FALSE; }
};

TEST(LandBattleTextures, TheLoadHoldsAllEightOrStopsAtTheFirstMissing)
{
    TextureHost host;
    CHostRegistration<IEffectHost> registration{&host};
    const int live = C3DResource::GetLiveCount();
    CLandBattleTextures textures;
    struct Case {
        int available;
        BOOL loaded;
        int held;
        int asked;
    };
    for (const Case c : {Case{8, TRUE, 8, 8}, Case{3, FALSE, 3, 4}, Case{0, FALSE, 0, 1}}) {
        host.available = c.available;
        host.asked = 0;
        EXPECT_EQ(textures.Load(), c.loaded) << c.available;
        EXPECT_EQ(textures.Count(), c.held) << c.available;
        EXPECT_EQ(host.asked, c.asked) << c.available;
        EXPECT_EQ(C3DResource::GetLiveCount(), live + c.held) << c.available;
    }
    host.available = 8, host.asked = 0;
    ASSERT_TRUE(textures.Load());
    textures.Release();
    EXPECT_EQ(textures.Count(), 0);
    EXPECT_EQ(C3DResource::GetLiveCount(), live);
    // A holder that ends lets go of what it still holds.
    host.available = 8, host.asked = 0;
    {
        CLandBattleTextures held;
        ASSERT_TRUE(held.Load());
        EXPECT_EQ(C3DResource::GetLiveCount(), live + 8);
    }
    EXPECT_EQ(C3DResource::GetLiveCount(), live);
}

}  // namespace landdeathtest
