// The controller's button rows, their presses and hover tips, the own
// menus and the command shortcuts.
#include "command_fixture.h"
#include "user/winuser.h"

namespace {

using namespace commandtest;

// Checks how the controller lays out its button rows and what presses, shortcuts and hovering do
// with them. Most tests set flags or facts on the recording host, let OnFrame or a direct call
// rebuild the state, and compare the row or the host's record. Click points are taken from the
// placed buttons themselves, so only the layout tests depend on exact coordinates. The press modes
// are tested on a separate row, without the controller.
class CommandButtonsTest : public CommandControllerTest {
protected:
    // Holds just the corner of a button; the defaulted comparison lets whole rows be compared in
    // one EXPECT_EQ.
    struct Placed {
        int id;
        LONG left, top;
        bool operator==(const Placed&) const = default;
    };
    static std::vector<Placed> Row(const CCommandButtonList& row)
    {
        std::vector<Placed> placed;
        for (int i = 0; i < row.GetCount(); ++i)
            placed.push_back({row.GetAt(i)->GetCommandId(), row.GetAt(i)->GetRect().left, row.GetAt(i)->GetRect().top});
        return placed;
    }
    static POINT Centre(const CCommandButton* button)
    {
        const RECT& r = button->GetRect();
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // The button must be in the row: FindCommand gives nullptr for an absent one, and Centre reads
    // through the pointer unchecked.
    POINT MenuButton(int id) const { return Centre(controller.GetMenuButtons().FindCommand(id)); }
};

// Screen 800 x 600, every image 36 x 24.
TEST_F(CommandButtonsTest, TheOwnMenuRowRunsRightToLeftWithItsGaps)
{
    // The first button starts 40 left of the screen's edge, 800 - 40 = 760. Buttons 1 to 3 are 44
    // apart, the image width of 36 plus a gap of 8; from 3 to 6 the step is 36, with no gap.
    EXPECT_EQ(Row(controller.GetMenuButtons()),
              (std::vector<Placed>{{1, 760, 8}, {2, 716, 8}, {3, 672, 8}, {4, 636, 8}, {5, 600, 8}, {6, 564, 8}}));
    EXPECT_EQ(controller.GetReplyButtonPosition().x, 564 - 8 - 40);
    // The field flag and new mail put 7 and 8 first; a battle drops 7 and
    // disables 1 to 5.
    host.outerFlags = 4 | 8;
    // Zero seconds: the controller takes up the new flags while no time passes for its timers.
    controller.OnFrame(0.0f);
    // Button 7 takes the place at 760 that button 1 had, and 8 the one at 716, so the rest of the
    // row moves left.
    EXPECT_EQ(Row(controller.GetMenuButtons()).front(), (Placed{7, 760, 8}));
    EXPECT_EQ(Row(controller.GetMenuButtons())[1], (Placed{8, 716, 8}));
    EXPECT_TRUE(controller.GetMenuButtons().FindCommand(8)->IsAnimated());
    host.outerFlags = 4 | 8 | 2;
    controller.OnFrame(0.0f);
    EXPECT_EQ(controller.GetMenuButtons().FindCommand(7), nullptr);
    // Button 6 is the one of the six that stays usable in a battle.
    for (int id = 1; id <= 6; ++id) EXPECT_EQ(bool(controller.GetMenuButtons().FindCommand(id)->IsDisabled()), id <= 5);
    // An event script disables the whole row.
    host.outerFlags = 1;
    controller.OnFrame(0.0f);
    // Button 6 is the telling one, since the battle flag left it enabled.
    EXPECT_TRUE(controller.GetMenuButtons().FindCommand(6)->IsDisabled());
}

TEST_F(CommandButtonsTest, TheRequestRowSortsByGroupAndBreaksLines)
{
    // Categories 0, 1, 2, 5 are groups 1, 2, 3, 4; category 5 takes the last
    // column.
    LoadCommands({{20, 0, 2, u"Trade"},
                  {21, 0, 3, u"Sell"},
                  {22, 0, 4, u"Buy"},
                  {23, 0, 5, u"Repair"},
                  {24, 0, 6, u"Paint"},
                  {30, 1, 7, u"Talk"},
                  {40, 5, 8, u"Leave"},
                  {126, 2, -1, u"Close"}});
    // Has to come before the list: a list for a character other than the target is dropped.
    controller.SetTarget({0, kSailor});
    const SCommandListNotice list = List(0, kSailor, {40, 24, 30, 22, 20, 21, 23});
    controller.SetRequestList(&list);
    // x0 = 800 - 172, first line 600 - 252.
    const LONG x0 = 628, y0 = 348;
    EXPECT_EQ(Row(controller.GetRequestButtons()), (std::vector<Placed>{{20, x0, y0},
                                                                        {21, x0 + 40, y0},
                                                                        {22, x0 + 80, y0},
                                                                        {23, x0 + 120, y0},
                                                                        {24, x0, y0 + 24},
                                                                        {30, x0, y0 + 48},
                                                                        {126, x0, y0 + 72},
                                                                        {40, x0 + 120, y0 + 96}}));
    const CCommandButton* trade = controller.GetRequestButtons().FindCommand(20);
    // Image number 2 in the table gives button image 7, and the -1 of command 126 gives 1.
    EXPECT_EQ(trade->GetImage(), 7);
    EXPECT_EQ(controller.GetRequestButtons().FindCommand(126)->GetImage(), 1);
    EXPECT_TRUE(trade->GetTip() == CString(u"Trade"));
    EXPECT_TRUE(controller.IsRequestCommandEnabled(20));
    EXPECT_FALSE(controller.IsRequestCommandEnabled(99));
    ASSERT_NE(controller.FindRequestButtonInfo(30), nullptr);
    EXPECT_EQ(controller.FindRequestButtonInfo(30)->nGroup, 2);
    const RECT rect = controller.GetButtonRect(30);
    EXPECT_EQ(rect.left, x0);
    EXPECT_EQ(rect.bottom, y0 + 48 + 24);
    // An id without a button yields an empty rectangle, so callers need no separate lookup.
    EXPECT_EQ(controller.GetButtonRect(999).right, 0);
}

TEST_F(CommandButtonsTest, PushFiresOnPressReleaseOnReleaseRadioOnce)
{
    // The fired values are the command id, 9, or 0 for a press or release that fires nothing.
    struct Case {
        int mode;
        int firedOnPress;
        int firedOnRelease;
        int firedOnSecondClick;
    };
    const int push = CCommandButtonInfo::MODE_PUSH;
    const Case cases[] = {
        {push, 9, 0, 9},
        {CCommandButtonInfo::MODE_RELEASE, 0, 9, 9},
        {CCommandButtonInfo::MODE_TOGGLE, 0, 9, 9},
        {CCommandButtonInfo::MODE_RADIO, 0, 9, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // A new row for each mode, so a radio button chosen in one case cannot affect the next.
        CCommandButtonList row;
        row.SetHost(&host, &host);
        CCommandButtonInfo info;
        info.nCommandId = 9;
        info.nMode = c.mode;
        CCommandButton* button = row.Add(info, {10, 10, 40, 30}, 1, FALSE, CString());
        // Neither 0 nor 9, so the checks below prove that Press wrote the value.
        int fired = -1;
        EXPECT_EQ(row.Press({20, 20}, fired), 1);
        EXPECT_EQ(fired, c.firedOnPress);
        EXPECT_TRUE(button->IsPressed());
        EXPECT_EQ(row.Release({20, 20}, fired), 1);
        EXPECT_EQ(fired, c.firedOnRelease);
        EXPECT_FALSE(button->IsPressed());
        row.Press({20, 20}, fired);
        // Press and release are added up because the modes fire on different halves of the click.
        // Push gives 9 + 0, release 0 + 9, and the radio button 0 + 0, as the first click already
        // chose it.
        int second = fired;
        row.Release({20, 20}, fired);
        second += fired;
        EXPECT_EQ(second, c.firedOnSecondClick);
        // Nothing under the point: not the row's click.
        EXPECT_EQ(row.Press({100, 100}, fired), 0);
        // A disabled button swallows the press without firing.
        button->SetDisabled(TRUE);
        EXPECT_EQ(row.Press({20, 20}, fired), 1);
        EXPECT_EQ(fired, 0);
    }
}

TEST_F(CommandButtonsTest, OwnButtonsOpenTheirMenusAndAnotherButtonTakesTheClosingClick)
{
    // A press on button 6 opens its menu at the button's lower-left corner.
    EXPECT_EQ(controller.OnButtonDown(MenuButton(6)), 1);
    EXPECT_TRUE(host.Called("sound 1536"));
    // An assertion that stops the test, because menus[0] is read next.
    ASSERT_EQ(host.menus.size(), 1u);
    EXPECT_EQ(host.menus[0].left, controller.GetButtonRect(6).left);
    EXPECT_EQ(host.menus[0].top, controller.GetButtonRect(6).bottom);
    EXPECT_EQ(controller.GetShownMenuId(), 6);
    std::vector<int> ids;
    for (const CMenuItemEx& item : controller.GetCommandMenu().GetItems()) ids.push_back(item.nCommandId);
    EXPECT_EQ(ids, (std::vector<int>{33, 34, 35, 36, 37}));
    // A second menu is refused while one is shown.
    EXPECT_EQ(controller.ShowOwnMenu3(), 0);

    // A click outside the menu on button 2 closes it and is posted again for
    // button 2.
    const POINT other = MenuButton(2);
    // The menu expects points relative to its own corner. Its top is the lower edge of button 6,
    // so the centre of button 2 has a negative y and lies outside.
    controller.GetCommandMenu().OnLButtonDown({other.x - host.menus[0].left, other.y - host.menus[0].top}, {2, 2});
    EXPECT_FALSE(controller.GetCommandMenu().IsShown());
    EXPECT_EQ(controller.GetShownMenuId(), -1);
    ASSERT_EQ(host.posted.size(), 1u);
    EXPECT_EQ(host.posted[0].message, UINT(WM_LBUTTONDOWN));
    EXPECT_EQ(host.posted[0].wParam, WPARAM(MK_LBUTTON));
    // Packed as in a Win32 mouse message, y in the high word and x in the low one, and in the
    // row's coordinates, not the menu's.
    EXPECT_EQ(host.posted[0].lParam, LPARAM((other.y << 16) | other.x));
    EXPECT_FALSE(controller.GetMenuButtons().FindCommand(6)->IsPressed());

    // The click on the same button only closes the menu, with its sound.
    controller.OnButtonDown(MenuButton(6));
    // Cleared so that the closing sound found below comes from this click and not from the menu
    // closed earlier.
    host.calls.clear();
    const POINT same = MenuButton(6);
    controller.CloseMenu(&same);
    // Still the one message from before: posting this click again would open the menu it has just
    // closed.
    EXPECT_EQ(host.posted.size(), 1u);
    EXPECT_TRUE(host.Called("sound 1537"));
    // A click inside the menu (within the border) is the menu's own.
    controller.OnButtonDown(MenuButton(6));
    // x is -1, outside the menu's rectangle but inside its border of 2.
    controller.GetCommandMenu().OnLButtonDown({-1, 3}, {2, 2});
    EXPECT_TRUE(controller.GetCommandMenu().IsShown());
    // Its item notification runs the command; code 4 closes it.
    controller.GetCommandMenu().OnItemNotify(CCommandMenu::NOTIFY_CLOSE, 0);
    EXPECT_FALSE(controller.GetCommandMenu().IsShown());
}

TEST_F(CommandButtonsTest, TheOwnMenusFollowThePlayersParty)
{
    // Being leader gives 9 to 12 whatever the other two say. Members without leadership give only
    // 13, and the flag alone changes nothing from the plain 9.
    struct Case {
        BOOL flag, leader, members;
        std::vector<int> items;
    };
    const Case cases[] = {
        {FALSE, FALSE, FALSE, {9}},           {TRUE, TRUE, FALSE, {9, 10, 11, 12}}, {TRUE, FALSE, FALSE, {9}},
        {FALSE, TRUE, TRUE, {9, 10, 11, 12}}, {FALSE, FALSE, TRUE, {13}},
    };
    for (const Case& c : cases) {
        host.facts.bPartyFlag = c.flag;
        host.facts.bPartyLeader = c.leader;
        host.facts.bPartyHasMembers = c.members;
        CMenuItemExList items;
        controller.FillOwnMenuItems(1, items);
        std::vector<int> ids;
        for (const auto& item : items) ids.push_back(item.nCommandId);
        EXPECT_EQ(ids, c.items);
    }
    host.facts.bFlagByte = TRUE;
    host.facts.bValue139 = TRUE;
    host.facts.bCompany = TRUE;
    CMenuItemExList items;
    // The total is 27. The leading 1 is item 13, left by the facts of the last case above, so
    // reordering the cases can change the sum. The last term is menu 6, whose five items gain 139
    // just before 37.
    EXPECT_EQ(controller.BuildCommandMenu(items), 1 + 6 + 3 + 4 + 7 + 6);
    EXPECT_EQ(items.back().nCommandId, 37);
    EXPECT_EQ(items[items.size() - 2].nCommandId, 139);
}

TEST_F(CommandButtonsTest, ShortcutsRunOfferedCommandsOnlyWhenIdle)
{
    // 37 is in menu 6: the quit question.
    EXPECT_EQ(controller.ExecuteShortcut(37, TRUE), 1);
    EXPECT_TRUE(controller.IsYesNoOpen());
    EXPECT_TRUE(host.Called("sound 1536"));
    // While a command (the question) is active nothing runs.
    EXPECT_EQ(controller.ExecuteShortcut(19, TRUE), 0);
    // Ends the question, so that the next refusal is due to the command and not to the active
    // state.
    controller.EndCommand();
    // A command in no own menu does nothing; neither does a disabled menu's.
    EXPECT_EQ(controller.ExecuteShortcut(99, TRUE), 0);
    host.outerFlags = 2;
    controller.OnFrame(0.0f);
    // 19 is refused here because its menu's button is disabled; no command is active any more.
    EXPECT_EQ(controller.ExecuteShortcut(19, TRUE), 0);
    // While a request is awaited nothing runs.
    host.outerFlags = 0;
    // Enables the row again before the wait starts, so the wait alone explains the refusals below.
    controller.OnFrame(0.0f);
    ASSERT_TRUE(controller.BeginWaiting(5));
    EXPECT_EQ(controller.ExecuteShortcut(37, TRUE), 0);
    // The click still counts as taken, although no menu opens.
    EXPECT_EQ(controller.OnButtonDown(MenuButton(6)), 1);
    EXPECT_FALSE(controller.GetCommandMenu().IsShown());
}

TEST_F(CommandButtonsTest, TheHoverShowsTheTipOfAnEnabledButton)
{
    LoadCommands({{3, 0, 1, u"Status"}});
    // The row was built in SetUp, before the table was loaded; it is rebuilt here so that its tips
    // get the loaded names.
    controller.ClearButtons();
    controller.Refresh();
    host.cursor = MenuButton(3);
    controller.OnFrame(0.0f);
    EXPECT_TRUE(host.Called("tip Status"));
    EXPECT_TRUE(controller.GetMenuButtons().FindCommand(3)->IsHovered());
    EXPECT_TRUE(controller.GetMenuButtons().FindCommand(3)->GetLook() & CCommandButton::LOOK_HOVER);
    // Leaves only what the next frame records, when the cursor has moved off the row.
    host.calls.clear();
    host.cursor = {0, 0};
    controller.OnFrame(0.0f);
    EXPECT_TRUE(host.Called("tip off"));
    EXPECT_FALSE(controller.GetMenuButtons().FindCommand(3)->IsHovered());
}

}  // namespace
