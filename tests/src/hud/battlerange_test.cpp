// The battle range ring on the overlay fixture: it follows the command
// controller's command 42 or 43 on a character, keeps its ring until the
// colour option changes, and on the OpenGL backend adds the option's
// alpha (3, 7 or 15) to every channel of the sea under it and nothing
// anywhere else.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "../../platform/d3d9/gl_fixture.h"
#include "game/commands/commandcontroller.h"
#include "game/commands/commandwindow.h"
#include "neutral_command_host.h"
#include "hud/overlays/battlerange.h"
#include "overlays_fixture.h"
#include "settings/options.h"

namespace {

constexpr int kShip = 500;

// Every target is in reach.
class CReachHost : public CNeutralCommandHost {
public:
    int ClassifyTarget(DWORD, DWORD) override { return TARGET_IN_REACH; }
};

template <class Base>
class RingFixture : public Base {
protected:
    void SetUp() override
    {
        Base::SetUp();
        if (this->HasFatalFailure() || this->IsSkipped()) return;
        this->Add(kShip, 0.0f, 0.0f);
        // Any scene pointer attaches the controller; it is never used.
        controller_ = std::make_unique<CCommandController>(nullptr, this->world_.get());
        controller_->SetHost(&host_);
        controller_->Attach(SceneKey());
        this->scene_.seaScene = TRUE;
        options_.SetShootRange(0);
        this->Attach(1u << ACCESSORY_BATTLE_RANGE);
        ASSERT_NE(Ring(), nullptr);
    }
    void TearDown() override
    {
        this->manager_.Detach(&this->scene_);
        if (controller_) controller_->Detach(SceneKey());
        controller_.reset();
        Base::TearDown();
    }
    CBattleRange* Ring() const
    {
        return dynamic_cast<CBattleRange*>(this->manager_.GetAccessory(ACCESSORY_BATTLE_RANGE));
    }
    CMainScene* SceneKey() { return reinterpret_cast<CMainScene*>(&this->scene_); }
    bool Command(int code)
    {
        return controller_->BeginCommand(SCommandTarget{SCommandTarget::KIND_CHARACTER, DWORD(kShip)}, code, 0, 0) == 1;
    }

    CGameOptions options_;
    CReachHost host_;
    std::unique_ptr<CCommandController> controller_;
};

using BattleRangeTest = RingFixture<overlaytest::OverlayTest>;

TEST_F(BattleRangeTest, TheRingFollowsCommands42And43AndRebuildsOnlyForANewColour)
{
    struct Case {
        int command;
        DWORD target;
    };
    const Case cases[] = {{42, kShip}, {7, 0}, {43, kShip}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        ASSERT_TRUE(Command(c.command));
        // A change shows at the next update: a target kept is dropped first.
        Step();
        Step();
        EXPECT_EQ(Ring()->GetTarget(), c.target);
    }
    EXPECT_EQ(Ring()->GetBuildCount(), 1);
    // The same colour keeps the ring; each new one rebuilds it.
    for (int option : {0, 3, 1, 4, 2}) options_.SetShootRange(option), Step();
    EXPECT_EQ(Ring()->GetBuildCount(), 3);
    EXPECT_EQ(Ring()->GetColourChoice(), 2);
    // The ship gone: no target.
    world_->RemoveCharacter(kShip);
    Step();
    EXPECT_EQ(Ring()->GetTarget(), 0u);
}

TEST_F(BattleRangeTest, TheRingIs37PairsAroundTheShipAtAThirdOfTheSeaRange)
{
    CBattleRange::SVertex v[CBattleRange::kRingVertices];
    CBattleRange::BuildRing(3000.0f, 0x07FFFFFF, v);
    for (int i = 0; i < CBattleRange::kRingVertices; ++i) {
        SCOPED_TRACE(i);
        const float reach = std::sqrt(v[i].x * v[i].x + v[i].z * v[i].z);
        EXPECT_NEAR(reach, i % 2 ? 945.0f : 1050.0f, 0.01f);
        EXPECT_EQ(v[i].y, 300.0f);
        EXPECT_EQ(v[i].colour, 0x07FFFFFFu);
        const float angle = float(i / 2) * 10.0f * 3.14159265f / 180.0f;
        EXPECT_NEAR(v[i].x / reach, std::sin(angle), 1e-5f);
        EXPECT_NEAR(v[i].z / reach, std::cos(angle), 1e-5f);
    }
    // The strip closes where it began.
    EXPECT_NEAR(v[72].x, v[0].x, 1e-2f);
    EXPECT_NEAR(v[73].z, v[1].z, 1e-2f);
}

using BattleRangePixelsTest = RingFixture<draw2dtest::OnOpenGL<overlaytest::OverlayTest>>;

TEST_F(BattleRangePixelsTest, TheRingAddsTheOptionsAlphaToEveryChannelUnderIt)
{
    constexpr D3DCOLOR kSea = 0xFF406080u;
    camera_.SetEyeAndTarget(D3DXVECTOR4(0.0f, 2500.0f, 1500.0f, 1.0f), D3DXVECTOR4(0.0f, 0.0f, 0.0f, 1.0f));
    device_.SetCamera(&camera_);
    ASSERT_TRUE(Command(42));
    const int added[3] = {3, 7, 15};
    for (int option = 0; option < 3; ++option) {
        SCOPED_TRACE(option);
        options_.SetShootRange(option);
        Step();
        ASSERT_EQ(device_.BeginFrame(), 1);
        device_.ClearWithFlags(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kSea, 1.0f, 0);
        ASSERT_EQ(BeginDeviceScene(&device_), 1);
        manager_.DrawGroundPass2(&device_);
        Device()->EndScene();
        const d3d9test::Pixels frame = d3d9test::ReadBackBuffer(Device());
        device_.Present();
        d3d9test::KeepPng(frame, "battle_range_" + std::to_string(option));
        std::map<std::uint32_t, int> colours;
        for (std::uint32_t p : frame.argb) ++colours[p & 0xFFFFFFu];
        const std::uint32_t a = std::uint32_t(added[option]);
        const std::uint32_t lit = ((0x40 + a) << 16) | ((0x60 + a) << 8) | (0x80 + a);
        // The sea and the band over it, nothing else; the band is a ring
        // of some thousand pixels, the sea the rest.
        EXPECT_EQ(colours.size(), 2u);
        EXPECT_GT(colours[lit], 1000);
        EXPECT_GT(colours[kSea & 0xFFFFFFu], int(frame.argb.size()) / 2);
    }
}

}  // namespace
