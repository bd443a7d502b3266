// The chat window over the line store and the rooms: its layout at the
// least and greatest heights, the edit keys (whole code units), the typed
// line history, the tab indicators and their flash, the emotion button's
// idle faces, the names menu and the offered modes, and the log's colours
// inside the window on the OpenGL backend.
#include "community/chatwindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "../ui/window_fixture.h"
#include "chat_line.h"
#include "community/chatservices.h"
#include "data/clientflags.h"
#include "draw2d/imagefont.h"
#include "draw2d/sprite.h"
#include "community/cardgamehost.h"
#include "community/chatcommands.h"
#include "ui/imemanager.h"
#include "user/winuser.h"

namespace {

using chattest::ChatLine;

// The game around the window: company and GM conversation as the test sets
// them, no socket (nothing leaves), two emotions.
class CTestChatHost : public IChatWindowHost {
public:
    CRySocket* GetChatSocket() override { return nullptr; }
    BOOL PlayerHasCompany() override { return company; }
    BOOL IsGmConversationOpen() override { return gm; }
    LONG GetGmChatId() override { return 7; }
    CString GetTargetObjectName() override { return CString(); }
    std::vector<SEmotion> GetEmotions() override
    {
        return {SEmotion{3, CString(u"wave"), 70, 12}, SEmotion{1, CString(u"sit"), 20, 0}};
    }
    BOOL company = FALSE;
    BOOL gm = FALSE;
};

class ChatWindowTest : public uitest::RyBaseWindowTest {
protected:
    void SetUp() override
    {
        RyBaseWindowTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(store().ResetBuffer());
        chat_.SetHost(&host_);
        ASSERT_TRUE(chat_.Create());
        chat_.OnScreenSizeChange();
        chat_.ShowWindow(CDxWindow::SHOW_NOACTIVATE);
    }
    void TearDown() override
    {
        chat_.Destroy();
        for (DWORD f : {0x10000u, 0x20000u, 0x40000u, 0x80000u, 0x1000000u}) GetClientFlags().Set(f, FALSE);
        RyBaseWindowTest::TearDown();
    }
    CChatLineStore& store() { return services_.GetLineStore(); }
    CChatRoomManager& rooms() { return services_.GetRoomManager(); }
    void Type(const std::u16string& text)
    {
        for (char16_t c : text) windows_.OnChar(c, 1, 0);
    }
    // The posted notifications reach the window.
    void Deliver() { windows_.Update(); }
    static bool Shown(const CSprite* s) { return s && s->IsVisible(); }

    CChatServices services_;
    CTestChatHost host_;
    CChatWindow chat_;
};

TEST_F(ChatWindowTest, SitsAtTheBottomLeftAndItsLogHoldsFiveToFifteenLines)
{
    RECT rc;
    chat_.GetWindowRect(&rc);
    EXPECT_EQ(rc.left, 4);
    EXPECT_EQ(rc.bottom, 600 - 4);
    EXPECT_EQ(rc.right - rc.left, 608);
    EXPECT_EQ(rc.bottom - rc.top, 160);
    for (int i = 0; i < 40; ++i) store().AddChatLine(ChatLine(u"", u"x"));
    struct Case {
        int height, logHeight;
        size_t lines;
    };
    for (const Case c : {Case{160, 96, 5}, Case{360, 296, 15}}) {
        chat_.MoveWindow(4, 596 - c.height, 608, c.height);
        const RECT log = chat_.GetLog().GetRect();
        EXPECT_EQ(log.bottom - log.top, c.logHeight);
        chat_.GetLog().OnUpdate(0);
        EXPECT_EQ(chat_.GetLog().GetDisplayParts().size(), c.lines) << c.height;
    }
    // Collapsed it is 160 high again; expanded it regains its height.
    chat_.Collapse();
    chat_.GetWindowRect(&rc);
    EXPECT_EQ(rc.bottom - rc.top, 160);
    EXPECT_FALSE(chat_.GetLog().GetParent()->GetDlgItem(CRyChatSize::WINDOW_ID)->IsWindowVisible());
    chat_.Expand();
    chat_.GetWindowRect(&rc);
    EXPECT_EQ(rc.bottom - rc.top, 360);
    EXPECT_EQ(rc.bottom, 596);
}

TEST_F(ChatWindowTest, WhileShownTheMessageLineTakesTheUnfocusedImeInput)
{
    CImeManager& ime = CImeManager::GetInstance();
    EXPECT_EQ(ime.GetDefaultTerminal(), &chat_.GetMessageEdit());
    EXPECT_EQ(ime.GetTerminal(), &chat_.GetMessageEdit());
    chat_.ShowWindow(CDxWindow::SHOW_HIDE);
    EXPECT_EQ(ime.GetDefaultTerminal(), nullptr);
    EXPECT_EQ(ime.GetTerminal(), nullptr);
    chat_.ShowWindow(CDxWindow::SHOW_NOACTIVATE);
    chat_.Destroy();
    EXPECT_EQ(ime.GetDefaultTerminal(), nullptr) << "a destroyed window leaves nothing behind";
}

TEST_F(ChatWindowTest, EditKeysCompareTheWholeCodeUnit)
{
    chat_.FocusMessageEdit();
    ASSERT_TRUE(chat_.IsEditFocused());
    // U+4E0D ends in 0x0D, U+4E1B in 0x1B: both are characters.
    Type(u"\u4E0D\u4E1B");
    Deliver();
    EXPECT_EQ(chat_.GetMessageText(), CString(u"\u4E0D\u4E1B"));
    EXPECT_TRUE(chat_.IsActive());

    // Esc leaves the input; the text stays.
    Type(u"\x1B");
    Deliver();
    EXPECT_FALSE(chat_.IsActive());
    EXPECT_FALSE(chat_.IsEditFocused());
    EXPECT_EQ(chat_.GetMessageText(), CString(u"\u4E0D\u4E1B"));

    // Backspace that empties the line leaves it too.
    chat_.SetMessageText(CString(u"a"));
    chat_.FocusMessageEdit();
    windows_.OnKeyDown(VK_END, 1, 0);
    Deliver();  // one key a frame
    windows_.OnKeyDown(VK_BACK, 1, 0);
    Deliver();
    EXPECT_TRUE(chat_.GetMessageText().IsEmpty());
    EXPECT_FALSE(chat_.IsActive());

    // Enter on an empty line leaves the input unless flag 0x1000000.
    struct Case {
        BOOL flag;
        bool staysActive;
    };
    for (const Case c : {Case{FALSE, false}, Case{TRUE, true}}) {
        GetClientFlags().Set(0x1000000, c.flag);
        chat_.FocusMessageEdit();
        Type(u"\r");
        Deliver();
        EXPECT_EQ(chat_.IsActive() != FALSE, c.staysActive) << c.flag;
    }
}

TEST_F(ChatWindowTest, SentLinesEnterTheHistoryAndTheArrowsRecallThem)
{
    CRecentNameList& history = *rooms().GetRecentNameList4();
    for (const char16_t* line : {u"first", u"second", u"second"}) {
        chat_.FocusMessageEdit();
        Type(line);
        Type(u"\r");
        Deliver();
        EXPECT_TRUE(chat_.GetMessageText().IsEmpty());
        EXPECT_FALSE(chat_.IsActive()) << "sending gives the focus back to the game";
    }
    EXPECT_EQ(history.GetCount(), 3);  // duplicates kept
    // The up arrow right after sending recalls the line just sent, then
    // older ones, and wraps.
    chat_.FocusMessageEdit();
    for (const char16_t* expected : {u"second", u"second", u"first", u"second"}) {
        windows_.OnKeyDown(VK_UP, 1, 0);
        Deliver();
        EXPECT_EQ(chat_.GetMessageText(), CString(expected));
    }
    windows_.OnKeyDown(VK_DOWN, 1, 0);
    Deliver();
    EXPECT_EQ(chat_.GetMessageText(), CString(u"first"));

    // Tell mode without a target keeps the text and sends nothing.
    chat_.SetChatMode(CChatWindow::MODE_WHISPER, CString());
    chat_.SetMessageText(CString(u"psst"));
    chat_.SendTypedLine();
    EXPECT_EQ(chat_.GetMessageText(), CString(u"psst"));
    EXPECT_EQ(history.GetCount(), 3);
}

TEST_F(ChatWindowTest, AllTabClearsEveryListAndAPartyLineFlashesThenShowsUnread)
{
    for (int list = 1; list <= 5; ++list) {
        store().SetUnread(list, 1);
        store().SetFlash(list, 1);
    }
    chat_.OnTabChosen(0);
    for (int list = 1; list <= 5; ++list) {
        EXPECT_EQ(store().GetUnread(list), 0u) << list;
        EXPECT_EQ(store().GetFlash(list), 0u) << list;
        EXPECT_FALSE(Shown(chat_.GetIndicator(list, FALSE)) || Shown(chat_.GetIndicator(list, TRUE))) << list;
    }

    chat_.OnTabChosen(6);  // the event tab
    store().AddChatLine(ChatLine(u"mate", u"ahoy", 3, 3));
    chat_.OnTimer(16);
    EXPECT_TRUE(Shown(chat_.GetIndicator(1, TRUE)));
    EXPECT_FALSE(Shown(chat_.GetIndicator(1, FALSE)));
    EXPECT_EQ(chat_.GetFlashCountdown(), 300u);
    for (int list = 2; list <= 5; ++list) EXPECT_FALSE(Shown(chat_.GetIndicator(list, TRUE))) << list;
    chat_.OnTimer(150);
    chat_.OnTimer(140);
    EXPECT_TRUE(Shown(chat_.GetIndicator(1, TRUE))) << "still within 300 ms";
    chat_.OnTimer(20);
    EXPECT_FALSE(Shown(chat_.GetIndicator(1, TRUE)));
    ASSERT_TRUE(Shown(chat_.GetIndicator(1, FALSE)));
    EXPECT_EQ(chat_.CountUnreadLists(), 1);

    // A click on the unread sprite opens the party tab.
    const RECT at = chat_.GetIndicator(1, FALSE)->GetRect();
    chat_.OnLButtonDown(0, POINT{(at.left + at.right) / 2, (at.top + at.bottom) / 2});
    EXPECT_EQ(chat_.GetLogTab(), 1);
    EXPECT_EQ(chat_.GetLog().GetSelectedList(), 1);
    EXPECT_EQ(store().GetUnread(1), 0u);
    EXPECT_FALSE(Shown(chat_.GetIndicator(1, FALSE)));
}

TEST_F(ChatWindowTest, EmotionButtonIdlesThroughFacesAtSixteenTicks)
{
    CEmotionButton& button = chat_.GetEmotionButton();
    std::string faces;
    for (int tick = 0; tick < 72; ++tick) {
        button.OnTimer(16);
        if (tick % 8 == 0) faces += char('0' + button.GetFace());
    }
    EXPECT_EQ(faces, "001122110");
    // Highlighted or pressed it stops.
    button.OnMouseEnter();
    const int counter = button.GetCounter();
    button.OnTimer(16);
    EXPECT_EQ(button.GetFace(), int(CEmotionButton::FACE_HIGHLIGHT));
    EXPECT_EQ(button.GetCounter(), counter);
    button.OnMouseLeave();
    EXPECT_EQ(button.GetFace(), 0);
}

TEST_F(ChatWindowTest, NamesMenuOffersAtMostTenDistinctNames)
{
    EXPECT_FALSE(chat_.OpenNamesMenu()) << "no names: no menu";
    for (int i = 0; i < 6; ++i) {
        rooms().GetRecentNameList(0)->AddHead(CString(std::u16string(u"from") + char16_t(u'0' + i)));
        rooms().GetRecentNameList2()->AddHead(CString(std::u16string(u"to") + char16_t(u'0' + i)));
    }
    rooms().GetRecentNameList2()->AddHead(CString(u"from5"));  // already offered by list 1
    ASSERT_TRUE(chat_.OpenNamesMenu());
    const std::vector<CString>& names = chat_.GetMenuNames();
    EXPECT_EQ(names.size(), 9u);
    EXPECT_EQ(std::set<CString>(names.begin(), names.end()).size(), names.size());
    EXPECT_EQ(chat_.GetMenu(CChatWindow::ID_NAMES_MENU).GetItemCount(), 9);
    // Choosing one makes it the tell target.
    chat_.OnCommand(CChatWindow::ID_NAMES_MENU, CPopupMenu::CODE_CHOSEN, 2);
    EXPECT_EQ(chat_.GetChatMode(), int(CChatWindow::MODE_WHISPER));
    EXPECT_EQ(chat_.GetTargetName(), names[2]);
    EXPECT_TRUE(chat_.IsEditFocused());
}

TEST_F(ChatWindowTest, ModesAreOfferedByRoomsCompanyAndConversation)
{
    auto room = std::make_unique<CChatRoom>(11, CString(u"deck"));
    room->AddMember(std::make_unique<CChatRoomMember>(1, CString(u"me"), 1));
    CChatRoom* first = room.get();
    ASSERT_EQ(rooms().AddRoom(std::move(room)), 1);
    ASSERT_EQ(rooms().AddRoom(std::make_unique<CChatRoom>(12, CString(u"hold"))), 1);
    const auto offered = [&] {
        std::string out;
        for (int mode = 0; mode < CChatWindow::MODE_COUNT; ++mode) out += chat_.IsModeOffered(mode) ? '1' : '0';
        return out;
    };
    EXPECT_EQ(offered(), "11010010");  // slot 1 alone with its owner, no company, no GM
    first->AddMember(std::make_unique<CChatRoomMember>(2, CString(u"mate"), 0));
    host_.company = TRUE;
    host_.gm = TRUE;
    EXPECT_EQ(offered(), "11110111");
    CString label;
    EXPECT_TRUE(chat_.IsModeOffered(3, &label));
    EXPECT_EQ(label, CString(u"hold"));

    ASSERT_TRUE(chat_.OpenModeMenu());
    const CChatMenu& menu = chat_.GetMenu(CChatWindow::ID_MODE_MENU);
    std::u16string items;
    for (int i = 0; i < menu.GetItemCount(); ++i) items += menu.GetItem(i).text + u"|";
    EXPECT_EQ(items, u"Say|Party|deck|hold|Company|Tell|GM|");
    chat_.OnCommand(CChatWindow::ID_MODE_MENU, CPopupMenu::CODE_CHOSEN, 3);
    EXPECT_EQ(chat_.GetChatMode(), 3);
    EXPECT_EQ(chat_.GetModeLabel(), CString(u"hold"));
}

// The command controller's chat part: the GM chat follows the host's
// conversation, and a private message whispers to the name in the window
// alive only while it is shown.
TEST_F(ChatWindowTest, TheCommandsPartWhispersInTheShownWindowAndFollowsTheGmConversation)
{
    CCardGameHost cards;
    CChatCommands commands(host_, cards);
    EXPECT_FALSE(commands.HasGMChat());
    host_.gm = TRUE;
    EXPECT_TRUE(commands.HasGMChat());
    EXPECT_FALSE(commands.IsCardMode());

    ASSERT_EQ(CChatWindow::Find(), &chat_);
    chat_.ShowWindow(CDxWindow::SHOW_HIDE);
    commands.StartPrivateMessage(CString(u"Mary"));
    EXPECT_EQ(chat_.GetChatMode(), int(CChatWindow::MODE_SAY));
    EXPECT_TRUE(chat_.GetTargetName().IsEmpty());
    chat_.ShowWindow(CDxWindow::SHOW_NOACTIVATE);
    commands.StartPrivateMessage(CString(u"Mary"));
    EXPECT_EQ(chat_.GetChatMode(), int(CChatWindow::MODE_WHISPER));
    EXPECT_EQ(chat_.GetTargetName(), CString(u"Mary"));
}

TEST_F(ChatWindowTest, FilterMenuWritesTheClientFlags)
{
    ASSERT_TRUE(chat_.OpenFilterMenu());
    CChatMenu& menu = chat_.GetMenu(CChatWindow::ID_FILTER_MENU);
    ASSERT_EQ(menu.GetItemCount(), 4);
    menu.CheckItem(0, TRUE);  // shout
    chat_.OnFilterChanged();
    EXPECT_TRUE(GetClientFlags().IsSet(0x10000));
    EXPECT_FALSE(GetClientFlags().IsSet(0x20000));
    store().AddChatLine(ChatLine(u"", u"loud", 1, 1));
    store().AddChatLine(ChatLine(u"", u"calm", 0, 1));
    EXPECT_EQ(chat_.GetLog().CollectShownLines().size(), 1u);
}

// Each menu is sized and laid out by its borders (a, b) and icon gap c:
// rows 16 high and 20 apart, the icon or check mark at the row's left, the
// text from c (plus the 16-pixel icon column when the menu has icons or
// check items) so that the widest text ends at the client's right edge; the
// menu's bottom 4 pixels above its button, its left edge (the emotion
// menu's right edge) at the stated offset from the button's left.
TEST_F(ChatWindowTest, MenusAreSizedAndLaidOutByTheirBordersAndIconGap)
{
    rooms().GetRecentNameList(0)->AddHead(CString(u"Ann"));
    rooms().GetRecentNameList2()->AddHead(CString(u"Bartholomew"));
    GetClientFlags().Set(0x10000, TRUE);  // the filter menu's first item checked
    struct Case {
        int menu, button;
        int a, b, c;
        bool icons;
        int edge;  // from the button's left: the menu's left edge, or its right edge when right is set
        bool right;
    };
    const Case cases[] = {
        {CChatWindow::ID_TAB_MENU, CChatWindow::ID_TAB_BUTTON, 8, 8, 4, true, -6, false},
        {CChatWindow::ID_NAMES_MENU, CChatWindow::ID_NAMES_BUTTON, 16, 8, 0, false, -2, false},
        {CChatWindow::ID_FILTER_MENU, CChatWindow::ID_FILTER_BUTTON, 8, 8, 4, true, -6, false},
        {CChatWindow::ID_EMOTION_MENU, CChatWindow::ID_EMOTION_BUTTON, 12, 8, 0, false, 21, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.menu);
        switch (c.menu) {
        case CChatWindow::ID_TAB_MENU: ASSERT_TRUE(chat_.OpenTabMenu()); break;
        case CChatWindow::ID_NAMES_MENU: ASSERT_TRUE(chat_.OpenNamesMenu()); break;
        case CChatWindow::ID_FILTER_MENU: ASSERT_TRUE(chat_.OpenFilterMenu()); break;
        default: ASSERT_TRUE(chat_.OpenEmotionMenu(FALSE)); break;
        }
        CChatMenu& menu = chat_.GetMenu(c.menu);
        menu.OnTimer(0);
        const int n = menu.GetItemCount();
        ASSERT_GT(n, 1);
        RECT window{}, button{};
        menu.GetWindowRect(&window);
        ASSERT_NE(chat_.GetDlgItem(c.button), nullptr);
        chat_.GetDlgItem(c.button)->GetWindowRect(&button);
        EXPECT_EQ(window.bottom, button.top - 4);
        EXPECT_EQ(c.right ? window.right : window.left, button.left + c.edge);
        EXPECT_EQ(window.bottom - window.top, n * 16 + 4 * (n - 1) + 2 * c.b);
        const LONG clientWidth = menu.GetClientRect().right - menu.GetClientRect().left;
        EXPECT_EQ(window.right - window.left, clientWidth + 2 * c.a);
        LONG widestRight = 0;
        for (int i = 0; i < n; ++i) {
            const CMenuItem& item = menu.GetItem(i);
            ASSERT_NE(item.textPrimitive, nullptr);
            const RECT text = item.textPrimitive->GetRect();
            EXPECT_EQ(text.left, c.c + (c.icons ? 16 : 0)) << i;
            EXPECT_EQ(text.top, i * 20) << i;
            widestRight = std::max(widestRight, text.right);
            if (item.iconSprite) {
                EXPECT_EQ(item.iconSprite->GetRect().left, 0) << i;
            }
            if (item.checkSprite) {
                EXPECT_EQ(item.checkSprite->GetRect().left, 0) << i;
            }
        }
        EXPECT_EQ(widestRight, clientWidth);
        if (c.menu == CChatWindow::ID_TAB_MENU) {
            EXPECT_NE(menu.GetItem(0).iconSprite, nullptr);
        }
        if (c.menu == CChatWindow::ID_FILTER_MENU) {
            EXPECT_NE(menu.GetItem(0).checkSprite, nullptr);
        }
        menu.Destroy();
    }
}

using ChatWindowPixelsTest = draw2dtest::OnOpenGL<ChatWindowTest>;

TEST_F(ChatWindowPixelsTest, TheLogShowsShoutSayAndTranslucentLinesInTheirColours)
{
    store().AddChatLine(ChatLine(u"", u"\u2588\u2588\u2588\u2588", 1, 1));     // shout
    store().AddChatLine(ChatLine(u"", u"\u2588\u2588\u2588\u2588", 0, 1));     // say
    store().AddChatLine(ChatLine(u"", u"\u2588\u2588\u2588\u2588", 0, 1, 1));  // translucent say
    chat_.MoveWindow(4, 200, 608, 160);                                        // inside the back buffer
    chat_.GetLog().OnUpdate(0);
    const d3d9test::Pixels frame = DrawWindowFrames(2, "chat_window_log", 0xFF203040);
    RECT rc;
    chat_.GetLog().GetClientScreenRect(&rc);
    // Three lines fill the top of the log: the oldest at 0, the newest at 40.
    const auto at = [&](int lineTop) { return frame.at(UINT(rc.left + 4), UINT(rc.top + lineTop + 8)); };
    const std::uint32_t background = at(60);  // below the lines
    EXPECT_EQ(at(0), 0xFFD480FFu);
    EXPECT_EQ(at(20), 0xFFFFFFFFu);
    const std::uint32_t translucent = at(40);
    for (int shift : {0, 8, 16}) {
        const int bg = int((background >> shift) & 0xFF);
        const int blended = (bg * 0x66 + 0xFF * 0x99 + 127) / 255;  // 0x99 of white over the background
        EXPECT_NEAR(int((translucent >> shift) & 0xFF), blended, 2) << shift;
    }
}

}  // namespace
