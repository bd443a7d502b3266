// A HUD part fixture on the tip fixture: the part manager attached to a
// scene whose screen, battles, area and event state a test sets, the cursor
// at a point the test moves, an affair queue over the fixture's game core
// with the player's party, the skill panel's lists, a command controller and
// a clock the test advances.
#pragma once

#include <memory>

#include "draw2d/drawmanagers.h"
#include "game/affairs/affairstack.h"
#include "game/commands/commandcontroller.h"
#include "game/model/party.h"
#include "game/model/skillholders.h"
#include "hud/hudmanagers.h"
#include "test_support.h"
#include "hud_scene_answers.h"
#include "tip_fixture.h"

namespace hudtest {

class CTestHudScene : public CSceneWithoutViews<IOperationScene> {
public:
    RECT GetHudScreenRect() override { return screen; }
    BOOL IsHudSeaBattleRunning() override { return seaBattle; }
    BOOL IsHudLandBattleRunning() override { return landBattle; }
    BOOL IsInHudSeaBattle(DWORD id) override { return seaBattle && id == battleMember; }
    DWORD GetHudBattleSailors(DWORD) override { return 0; }
    BOOL IsHudLandBattleMember(DWORD id) override { return landBattle && id == battleMember; }
    BOOL GetHudArea(SHudArea& out) override
    {
        out = area;
        return hasArea;
    }
    BOOL GetHudPlaceName(DWORD key, CString& name) override
    {
        name = u"place";
        return key != 0;
    }
    BOOL IsHudEventRunning() override { return eventRunning; }

    RECT screen{0, 0, 800, 600};
    BOOL seaBattle = FALSE, landBattle = FALSE, eventRunning = FALSE, hasArea = TRUE;
    DWORD battleMember = 0;
    SHudArea area;
};

class HudTest : public tiptest::TipTest {
protected:
    void SetUp() override
    {
        TipTest::SetUp();
        if (HasFatalFailure()) return;
        own_ = core_.GetMyCharacter();
        own_->SetId(77);
        own_->SetName(u"Own");
        stack_ = std::make_unique<CAffairStack>(&core_, nullptr);
        stack_->SetParty(&party_);
        controller_ = std::make_unique<CCommandController>(nullptr, &core_);
        hud_.SetSkillHolders(&holders_);
        hud_.AttachScene(&scene_);
        MoveCursor(POINT{-100, -100});
    }
    void TearDown() override
    {
        hud_.CloseAll(&scene_);
        controller_.reset();
        stack_.reset();
        TipTest::TearDown();
    }
    void MoveCursor(POINT p) { cursor_.SetPosition(device_, p); }
    // One frame: the manager's update, then its drawing on the device
    // (what is hit under the cursor must have been drawn).
    void Step(float seconds = 0.016f)
    {
        hud_.Update(seconds);
        device_.BeginFrame();
        restore_.UpdateAll(&device_);
        hud_.Draw(&device_);
        device_.Present();
    }
    template <class T>
    T* Part(int kind)
    {
        return dynamic_cast<T*>(hud_.GetPart(kind));
    }
    // The primitives of a list with an id, in list order.
    static std::vector<CDrawPrimitive*> WithId(const CDrawPrimitiveLink* link, DWORD id)
    {
        std::vector<CDrawPrimitive*> out;
        for (CDrawPrimitive* p = link->First(); p; p = link->Next(p))
            if (p->GetId() == id) out.push_back(p);
        return out;
    }
    template <class T>
    static std::vector<T*> OfType(const CDrawPrimitiveLink* link)
    {
        std::vector<T*> out;
        for (CDrawPrimitive* p = link->First(); p; p = link->Next(p))
            if (auto* t = dynamic_cast<T*>(p)) out.push_back(t);
        return out;
    }

    testsupport::FakeClock clock_{1000};
    CDxCursorManager cursor_;
    CTestHudScene scene_;
    CRyParty party_;
    CSkillHolders holders_;
    CCoreCharacter* own_ = nullptr;
    std::unique_ptr<CAffairStack> stack_;
    std::unique_ptr<CCommandController> controller_;
    COperationManager hud_;
};

}  // namespace hudtest
