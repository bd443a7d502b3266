// The application's controller overlay on its own: what each order of the
// controllers becomes at the move marker, the heading indicator and the sea
// canvas, seen by a recording accessory in place of kinds 5 and 6 and a
// recording part in place of part 3.
#include <gtest/gtest.h>

#include <vector>

#include "accessory_probe.h"
#include "app/charaoverlay.h"
#include "data/charalist.h"
#include "data/gamecore.h"
#include "hud/hudmanagers.h"
#include "hud/overlays/targetmarkers.h"
#include "ui/windowmanager.h"

namespace {

// One command as a recording accessory received it. The vectors are copied by value, so the
// assertions can read them after the pointers given to OnCommand have gone out of use. A sense of
// -1 marks an order that carried no turn, since a turn brings 0 or 1.
struct SOrder {
    int kind, command;
    float a[4], b[4];
    DWORD value;
    int sense;
};

// Both instantiations of the marker template write to this one list, so it keeps the order of
// commands across the two kinds. It outlives a test and has to be cleared at the start.
std::vector<SOrder>& Orders()
{
    static std::vector<SOrder> orders;
    return orders;
}

// Copies what each command carries.
template <int Kind>
class CRecordingMarker : public apptest::CProbeAccessory {
public:
    // The type behind the pointer depends on kind and command, so the move marker is tested first:
    // its command 0 brings four plain floats, while command 0 of the turn marker brings a
    // STurnTargetShow. A null parameter, or a turn command other than 0 and 1, is still recorded,
    // with zero vectors.
    int OnCommand(int command, void* parameter) override
    {
        SOrder order{Kind, command, {}, {}, 0, -1};
        if (Kind == ACCESSORY_MOVE_TARGET && parameter) {
            std::copy_n(static_cast<const float*>(parameter), 4, order.a);
        } else if (command == 0 && parameter) {
            const auto* show = static_cast<const STurnTargetShow*>(parameter);
            std::copy_n(show->direction, 4, order.a);
            order.value = show->value;
        } else if (command == 1 && parameter) {
            const auto* turn = static_cast<const STurnTargetTurn*>(parameter);
            std::copy_n(turn->from, 4, order.a);
            std::copy_n(turn->to, 4, order.b);
            order.value = turn->value;
            order.sense = turn->sense;
        }
        Orders().push_back(order);
        return 1;
    }
    static std::unique_ptr<CAccessory> Make() { return std::make_unique<CRecordingMarker>(); }
};

class CRecordingCanvas : public COperationParts {
public:
    using COperationParts::COperationParts;
    void Draw() override {}
    void Update(float) override {}
    void OnActivateApp(BOOL) override {}
    void OnScreenSizeChange() override {}
    BOOL IsMouseEnabled() override { return FALSE; }
    int OnCommand(unsigned command, LONG_PTR value) override
    {
        // Packs both numbers into one integer: command 2 with value 0 becomes 200. The two stay
        // distinguishable as long as the value is between 0 and 99.
        Commands().push_back(int(command) * 100 + int(value));
        return 1;
    }
    // Static because the HUD manager creates the part through Make, which leaves the test without
    // a pointer to it.
    static std::vector<int>& Commands()
    {
        static std::vector<int> commands;
        return commands;
    }
    static std::unique_ptr<COperationParts> Make(IOperationScene* scene)
    {
        return std::make_unique<CRecordingCanvas>(scene);
    }
};

TEST(CharaControlOverlayTest, OrdersBecomeMarkerCommandsAndSailKeysGoToTheSeaCanvas)
{
    Orders().clear();
    CRecordingCanvas::Commands().clear();
    CDxWindowManager windows;  // the canvas window joins it
    CCoreCharacter* own = new CCoreCharacter;
    CGameCore core(own);
    // Differs from the direction used below, so a swap of the two ends of a turn would show.
    const float heading[4] = {0.6f, 0.0f, 0.8f, 0.0f};
    std::copy_n(heading, 4, own->m_vHeading);
    CAccessoryManager overlays;
    overlays.SetFactory(ACCESSORY_MOVE_TARGET, CRecordingMarker<ACCESSORY_MOVE_TARGET>::Make);
    overlays.SetFactory(ACCESSORY_TURN_TARGET, CRecordingMarker<ACCESSORY_TURN_TARGET>::Make);
    apptest::CProbeScene scene;
    overlays.Attach(&scene, (1u << ACCESSORY_MOVE_TARGET) | (1u << ACCESSORY_TURN_TARGET));
    COperationManager hud;
    hud.SetCreator(PARTS_SEA_CANVAS, CRecordingCanvas::Make);
    hud.AttachScene(&scene);
    // Gets only the core; the two managers above are not passed to it, yet its orders must arrive
    // there.
    CAppCharaControlOverlay overlay(core);

    // Without the canvas open the sail keys reach nothing.
    overlay.SailPanelCommand(2);
    EXPECT_TRUE(CRecordingCanvas::Commands().empty());
    hud.OpenParts(1u << PARTS_SEA_CANVAS);
    for (int command = 2; command <= 5; ++command) overlay.SailPanelCommand(command);
    EXPECT_EQ(CRecordingCanvas::Commands(), (std::vector<int>{200, 300, 400, 500}));

    const float point[4] = {10, 20, 30, 1}, west[4] = {-1, 0, 0, 0};
    overlay.ShowMoveTarget(point);
    overlay.ShowHeadingIndicator(west, 2500.0f);
    // The last argument arrives as the sense: FALSE gives 0 and TRUE gives 1.
    overlay.ShowTurnArc(west, 2500.0f, FALSE);
    overlay.ShowTurnArc(west, 2500.0f, TRUE);
    overlay.HideTurnIndicator();
    const std::vector<SOrder>& orders = Orders();
    ASSERT_EQ(orders.size(), 5u);
    EXPECT_EQ(orders[0].kind, ACCESSORY_MOVE_TARGET);
    EXPECT_EQ(orders[0].command, 0);
    EXPECT_TRUE(std::equal(point, point + 4, orders[0].a));
    // The heading shown, with the radius as its value.
    EXPECT_EQ(orders[1].kind, ACCESSORY_TURN_TARGET);
    EXPECT_EQ(orders[1].command, 0);
    EXPECT_TRUE(std::equal(west, west + 4, orders[1].a));
    EXPECT_EQ(orders[1].value, 2500u);
    // A turn from the own heading; the other side turns the other way.
    for (int i : {2, 3}) {
        EXPECT_EQ(orders[size_t(i)].command, 1);
        EXPECT_TRUE(std::equal(heading, heading + 4, orders[size_t(i)].a));
        EXPECT_TRUE(std::equal(west, west + 4, orders[size_t(i)].b));
        EXPECT_EQ(orders[size_t(i)].value, 2500u);
        // Order 2 came from the FALSE call and order 3 from the TRUE call, so i - 2 yields 0 and
        // 1.
        EXPECT_EQ(orders[size_t(i)].sense, i - 2);
    }
    EXPECT_EQ(orders[4].command, 2);
    // Locals are destroyed in reverse order, so the scene would go before the accessory manager
    // attached to it. Closing and detaching here happens while both still exist.
    hud.CloseAll(&scene);
    overlays.Detach(&scene);
}

}  // namespace
