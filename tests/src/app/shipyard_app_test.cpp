// The shipyard's look commands in the running client against the test
// game server: the paint command's answer opens the paint window, which
// waits for the own ship outline, a new colour pair clicked on its palette
// goes out as 17/4 code 80 and the answer ends the wait; the sail design
// command does the same with its offer and code 79.
#include "facility_fixture.h"
#include "windows/harbour/shiplook.h"
#include "windows/harbour/shippaint.h"

namespace {

constexpr DWORD kShipwright = 0x01000002;

// The shipwright's commands 80 and 79; their requests (17/1) get the paint
// answer (type 80, offer value 42) and the sail design answer (type 79,
// offer value 7, three styles, designs 5 of 3 variants and 6 of none); the
// own ship outline (10/44): type 1, material 2, rig 3, design 4, variant 5,
// style 1, colours 7 and 8, a first item (the style may change); the
// submissions (17/4) their answers.
constexpr const char* kShipyardScript =
    "on 10/62 : 6D 01 00 01 00 00 02 02 00 50 00 00 4F 00 ; 0A 3E {serial} 00 01 01 00 00 03\n"
    "on 17/1@80 : 6D 03 {serial} 00 01 00 00 01 00 50 00 00 00 2A 00 00 00 00 00 00 00\n"
    "on 17/1@79 : 6D 03 {serial} 00 01 00 00 01 00 4F 00 00 00 07 00 00 00 00 00 00 03 00 00 02 05 03 06 00\n"
    "on 10/44 : 0A 2C {serial} 00 01 01 00 00 01 01 0E 01 02 03 04 05 01 07 08 05 00 FF FF 0A 00\n"
    "on 17/4@80 : 11 04 {serial} 00 01 00 50\n"
    "on 17/4@79 : 11 04 {serial} 00 01 00 4F\n";

class ShipyardAppTest : public FacilityAppTest {
protected:
    // Presses the command and waits until its window is built.
    template <class Window>
    Window* OpenBuilt(int command, int windowId)
    {
        PressCommand(kShipwright, command);
        Window* window = nullptr;
        EXPECT_TRUE(PollUntil([&] {
            window = dynamic_cast<Window*>(Controller().FindWindow(windowId));
            return window && window->IsBuilt();
        })) << command;
        return window;
    }
    // A click on the selector's cell (column, row).
    void ClickCell(CStyleSelectChild& selector, int column, int row)
    {
        RECT r{};
        selector.GetWindowRect(&r);
        ClickAt(r.left + CStyleSelectChild::CELL_SIZE * column + 12, r.top + CStyleSelectChild::CELL_SIZE * row + 12);
    }
    // The submission went out with the code and its last bytes; its answer
    // ends the wait.
    void ExpectSubmitted(int code, const testserver::Bytes& tail)
    {
        const testserver::Bytes* sent = nullptr;
        ASSERT_TRUE(PollUntil([&] { return (sent = LastOf(17, 4, code)) != nullptr; })) << code;
        ASSERT_GE(sent->size(), tail.size());
        EXPECT_EQ(testserver::Bytes(sent->end() - std::ptrdiff_t(tail.size()), sent->end()), tail) << code;
        ASSERT_TRUE(PollUntil([&] { return !Controller().IsWaiting(); })) << code;
    }
};

TEST_F(ShipyardAppTest, PaintAndSailDesignGoOutFromTheirWindowsAndTheAnswersEndTheWait)
{
    ConnectTo(kShipyardScript, kShipwright);
    if (HasFatalFailure()) return;
    if (!app->GetGameCore().FindCharacter(int(kOwn))) app->GetGameCore().AddCharacter(int(kOwn));

    // Paint: the window asks the ship outline before it builds.
    auto* paint = OpenBuilt<CShipPaintWindow>(80, CShipPaintWindow::WINDOW_ID);
    ASSERT_NE(paint, nullptr);
    ASSERT_NE(LastOf(10, 44), nullptr);
    EXPECT_EQ(paint->GetOfferValue(), 42u);
    EXPECT_EQ(shiplook::Colour1(paint->GetLook()), 7);
    EXPECT_EQ(shiplook::Colour2(paint->GetLook()), 8);
    CDxWindow* act = paint->GetDlgItem(CShipPaintWindow::ID_PAINT);
    ASSERT_NE(act, nullptr);
    EXPECT_FALSE(act->IsWindowEnabled());
    // Colour 1 from row 2, column 4 (index 15); colour 2 stays 8.
    ClickCell(paint->GetSelector(0), 4, 2);
    ASSERT_EQ(shiplook::Colour1(paint->GetLook()), 15);
    ASSERT_TRUE(act->IsWindowEnabled());
    Click(act);
    EXPECT_EQ(Controller().FindWindow(CShipPaintWindow::WINDOW_ID), nullptr);
    ExpectSubmitted(80, {1, 0, 0, 1, 0, 0, 0, 42, 15, 8});
    if (HasFatalFailure()) return;

    // Sail design: design 5 (three variants) takes variant 5 down to 2.
    auto* sail = OpenBuilt<CSailDesignWindow>(79, CSailDesignWindow::WINDOW_ID);
    ASSERT_NE(sail, nullptr);
    EXPECT_EQ(sail->GetStyleCount(), 3u);
    ASSERT_EQ(sail->GetGrid().GetCount(), 3);
    EXPECT_EQ(shiplook::Design(sail->GetLook()), 4);
    // The grid's notification of its second cell, as a click sends it.
    sail->PostCommand(CSailDesignWindow::ID_GRID, CSelectGridChild::CODE_SELECT, 1);
    Frame();
    ASSERT_EQ(shiplook::Design(sail->GetLook()), 5);
    EXPECT_EQ(shiplook::Variant(sail->GetLook()), 2);
    ClickCell(sail->GetStyleSelector(), 2, 0);
    EXPECT_EQ(shiplook::Style(sail->GetLook()), 2);
    Click(sail->GetDlgItem(CSailDesignWindow::ID_SET));
    ExpectSubmitted(79, {1, 0, 0, 1, 0, 0, 0, 7, 2, 5, 2});
}

}  // namespace
