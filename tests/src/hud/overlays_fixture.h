// An overlay fixture on the tip fixture: the accessory manager attached to a
// field scene whose camera, battles, party and screenshot modes a test sets;
// a game core whose characters are the world's characters (the own one at
// the origin), an affair queue over it, and plate ranges of 3000 units.
// The camera looks from (0, 175, 1000) along -z at the own character's plate
// anchor, which therefore lies at the screen centre.
#pragma once

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "data/clientflags.h"
#include "engine3d/core/camera.h"
#include "game/affairs/affairstack.h"
#include "game/model/party.h"
#include "hud/hudmanagers.h"
#include "hud/overlays/plateballoon.h"
#include "hud/overlays/platename.h"
#include "hud/overlays/platepop.h"
#include "hud_scene_answers.h"
#include "tip_fixture.h"
#include "world/characters/rycharacter.h"

namespace overlaytest {

// Answers the overlays' questions about the scene from plain public fields and builds the small
// world they draw from, so a test sets up a situation by assigning fields and adding characters.
// SetUp joins the game core, affair stack, client flags, camera and device but attaches no
// overlay. A test calls Attach with a mask, then Step for each frame, and reads the results
// through the typed accessors. The scene, the context and the stack hold plain pointers to fixture
// members, so TearDown undoes the links in a fixed order.
class CTestOverlayScene : public hudtest::CSceneWithoutViews<IAccessoryScene> {
public:
    RECT GetHudScreenRect() override { return screen; }
    BOOL IsHudSeaBattleRunning() override { return seaBattle; }
    BOOL IsHudLandBattleRunning() override { return FALSE; }
    // Both are needed: an id in the battle set counts for nothing until seaBattle is on.
    BOOL IsInHudSeaBattle(DWORD id) override { return seaBattle && battle.count(int(id)); }
    DWORD GetHudBattleSailors(DWORD) override { return 0; }
    BOOL IsHudLandBattleMember(DWORD) override { return FALSE; }
    BOOL GetHudArea(SHudArea& out) override
    {
        out = area;
        return TRUE;
    }
    BOOL GetHudPlaceName(DWORD, CString&) override { return FALSE; }
    BOOL IsHudEventRunning() override { return eventRunning; }
    CCamera* GetAccessoryCamera() override { return camera; }
    SBattleTargetRecord GetBattleTargetRecord() override { return watched; }
    BOOL GetPlateBattleCharacters(std::vector<int>& ids) override
    {
        // Without a sea battle the caller's list is left as it was. Otherwise it is replaced by
        // the ids in ascending order, each once, because they come from a set.
        if (!seaBattle) return FALSE;
        ids.assign(battle.begin(), battle.end());
        return TRUE;
    }
    BOOL IsBattleKeyCharacter(DWORD) override { return FALSE; }
    // The default target is 0, so id 0 counts as targeted until a test sets another.
    BOOL IsPlateTargeted(DWORD id) override { return int(id) == targeted; }
    BOOL IsValidCannonTarget(DWORD) override { return FALSE; }
    BOOL IsPartyMember(DWORD) override { return FALSE; }
    BOOL IsInterfaceHiddenForScreenshot() override { return hidden; }
    BOOL IsOwnNameOnlyScreenshot() override { return FALSE; }
    BOOL IsAccessorySeaScene() override { return seaScene; }
    BOOL IsSeaCameraAnimating() override { return cameraAnimating; }

    RECT screen{0, 0, 800, 600};
    // Null until SetUp points it at the fixture's camera.
    CCamera* camera = nullptr;
    BOOL seaBattle = FALSE, eventRunning = FALSE, hidden = FALSE, seaScene = FALSE, cameraAnimating = FALSE;
    std::set<int> battle;
    SBattleTargetRecord watched;
    int targeted = 0;
    SHudArea area;
};

class OverlayTest : public tiptest::TipTest {
protected:
    static constexpr int kOwn = 77;
    // The area kinds of a town and of the open sea.
    static constexpr int kLand = 1, kSea = 0;

    void SetUp() override
    {
        TipTest::SetUp();
        if (HasFatalFailure()) return;
        // Handed to the game core on the next line and never deleted by the fixture, so it is to
        // be used only while world_ lives.
        own_ = new CRyCharacter(kOwn);
        // The factory makes the characters added later CRyCharacter objects too, which the cast in
        // Add relies on.
        world_ = std::make_unique<CGameCore>(own_, &CRyCharacter::Create);
        world_->SetCurrentAreaKind(kLand);
        LoadWorldTables(datagen::TreeStaticTables());
        context_.SetGameCore(world_.get());
        stack_ = std::make_unique<CAffairStack>(world_.get(), nullptr);
        stack_->SetParty(&party_);
        MakeShown(*own_, u"Own", 0.0f, 0.0f);
        CClientFlags& flags = context_.GetClientFlags();
        // Every entry gets the same range, so a test need not know which one applies to its plate.
        for (int entry = 0; entry < CLIENTFLAGS_RANGE_COUNT; ++entry) flags.SetRangeValue(entry, 300);
        flags.SetFlags(CLIENTFLAG_BALLOONS);
        camera_.SetProjection(0.7853982f, 1.0f, 10.0f, 100000.0f);
        camera_.SetEyeAndTarget(D3DXVECTOR4(0.0f, 175.0f, 1000.0f, 1.0f), D3DXVECTOR4(0.0f, 175.0f, 0.0f, 1.0f));
        scene_.camera = &camera_;
        const D3DSURFACE_DESC& desc = device_.GetBackBufferDesc();
        width_ = UINT(desc.Width);
        height_ = UINT(desc.Height);
        // The scene reports the real back buffer size in place of the default 800 x 600, so plate
        // rectangles can be used directly as pixel positions in a frame that is read back.
        scene_.screen = RECT{0, 0, LONG(width_), LONG(height_)};
        manager_.SetDevice(&device_);
    }
    void TearDown() override
    {
        // The overlays leave first, while the scene and the characters still exist. The stack goes
        // before the core it points to, and the context forgets the core before that is destroyed.
        // Detach also runs here for a test that never attached, or after a derived fixture has
        // already detached.
        manager_.Detach(&scene_);
        stack_.reset();
        context_.SetGameCore(nullptr);
        world_.reset();
        TipTest::TearDown();
    }
    // Writes the tables to a file and loads them through the core's own reader. It returns void
    // because ASSERT_TRUE can only be used in such a function.
    void LoadWorldTables(const std::vector<std::vector<datagen::PlainRecord>>& tables)
    {
        const auto path =
            dir_.Write("overlaytables.bin", datagen::MakeLocalizedFile(datagen::MakeStaticTablesContent(tables, {})));
        ASSERT_TRUE(world_->m_tables.LoadFile(path.string()));
    }
    // Identity, state, land look and land status: active, loaded and drawn.
    static void MakeShown(CRyCharacter& c, const char16_t* name, float x, float z)
    {
        // Both looks and statuses: shown on land and at sea alike.
        for (int k : {CRyCharacter::KIND_IDENTITY, CRyCharacter::KIND_STATE, CRyCharacter::KIND_LAND_LOOK,
                      CRyCharacter::KIND_SHIP_LOOK, CRyCharacter::KIND_LAND_STATUS, CRyCharacter::KIND_SEA_STATUS})
            c.SetHas(k);
        c.SetName(name);
        // Only x and z are set; the height keeps the value the character already has.
        c.m_vPosition[0] = x;
        c.m_vPosition[2] = z;
    }
    // An id the world already knows is renamed and moved instead of being made twice. The result
    // is null if the world gives no CRyCharacter, and the character belongs to the world.
    CRyCharacter* Add(int id, float x, float z, const char16_t* name = u"Somebody")
    {
        auto* c = dynamic_cast<CRyCharacter*>(world_->FindOrCreateCharacter(id));
        if (c) MakeShown(*c, name, x, z);
        return c;
    }
    void Attach(DWORD mask) { manager_.Attach(&scene_, mask); }
    // One frame of the overlays: update, then prepare.
    void Step(float seconds = 0.016f)
    {
        // Time is passed in, not measured, so Step(2.0f) carries an animation two seconds on in a
        // single frame.
        manager_.Update(seconds);
        manager_.FrameUpdate(device_);
    }
    // Null when the slot holds no CPlateName. PlateIds does not check for this, so the name plates
    // must be attached before it is called.
    CPlateName* Plates() const { return dynamic_cast<CPlateName*>(manager_.GetAccessory(ACCESSORY_PLATE_NAME)); }
    CPlateBalloon* Balloons() const
    {
        return dynamic_cast<CPlateBalloon*>(manager_.GetAccessory(ACCESSORY_PLATE_BALLOON));
    }
    CPlatePop* Pops() const { return dynamic_cast<CPlatePop*>(manager_.GetAccessory(ACCESSORY_PLATE_POP)); }
    CPlatePopBalloon* Label() const
    {
        return dynamic_cast<CPlatePopBalloon*>(manager_.GetAccessory(ACCESSORY_PLATE_POP_BALLOON));
    }
    std::vector<int> PlateIds() const
    {
        std::vector<int> ids;
        for (const CNameParam& p : Plates()->GetPlates()) ids.push_back(p.id);
        return ids;
    }
    // Measured with the font manager at run time, so expected sizes follow the font in use instead
    // of fixed numbers.
    static SIZE TextSize(const CString& text)
    {
        RECT r{0, 0, 0, 0};
        GetFontManager().MeasureText(text.GetString(), &r, 0, -1, 0);
        return SIZE{r.right - r.left, r.bottom - r.top};
    }

    CRyCharacter* own_ = nullptr;
    std::unique_ptr<CGameCore> world_;
    std::unique_ptr<CAffairStack> stack_;
    CRyParty party_;
    CCamera camera_;
    CTestOverlayScene scene_;
    UINT width_ = 0, height_ = 0;
    // Declared last and so destroyed first, before the scene and the camera it was used with.
    CAccessoryManager manager_;
};

}  // namespace overlaytest
