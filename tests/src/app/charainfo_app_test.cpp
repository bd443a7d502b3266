// The running client's character information: the server's answer for the
// own character opens the real window through the factory, with the 3D
// preview as its member once the character's look is there.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "game/commands/commandcontroller.h"
#include "game_server_fixture.h"
#include "test_support.h"
#include "windows/info/charainfowindow.h"

namespace {

class CharaInfoAppTest : public GameServerAppTest {};

// A window record (109/3) of type 65 for a character: no second value, the
// name "Al", type 1, class 2, job 3, the three levels 10 with totals 12,
// warning 1000, no standings, amount 5, fortune 3 and four counters.
std::string CharaInfoRecord(DWORD id)
{
    char head[64];
    std::snprintf(head, sizeof head, "6D 03 00 00 00 00 00 00 00 00 41 %02X %02X %02X %02X", unsigned(id >> 24) & 0xFF,
                  unsigned(id >> 16) & 0xFF, unsigned(id >> 8) & 0xFF, unsigned(id) & 0xFF);
    return std::string(head) +
           " 00 00 02 41 6C 01 02 00 03"
           " 00 00 00 00 0A 00 00 00 0C 00 00 00 00 0A 00 00 00 0C 00 00 00 00 0A 00 00 00 0C"
           " 00 00 00 00 00 00 03 E8 00 00 00 00 00 00 00 00 00"
           " 00 00 00 05 00 00 00 00 00 00 00 00 03 00 00 00 00"
           " 00 01 00 02 00 03 00 04 00 00 00";
}

}  // namespace

TEST_F(CharaInfoAppTest, TheAnswerForTheOwnCharacterOpensTheWindowWithItsPreview)
{
    Connect();
    ASSERT_NE(EnterField(11), nullptr);
    CCommandController& controller = *GetCommandController();
    CGameCore& core = app->GetGameCore();
    const DWORD own = DWORD(core.GetMyCharacterId());
    ASSERT_TRUE(server.Push({testsupport::Hex(CharaInfoRecord(own))}));
    ASSERT_TRUE(TickUntil([&] { return controller.FindWindow(CCharaInfoWindow::WINDOW_ID) != nullptr; }));
    // The factory builds the real window, not a least one.
    auto* window = dynamic_cast<CCharaInfoWindow*>(controller.FindWindow(CCharaInfoWindow::WINDOW_ID));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetData().m_dwValues[6], 1000u);
    EXPECT_EQ(window->GetData().m_dwPair[0], 3u);
    // The window waits for the look (asking the server for it when it is
    // not there) and then builds its panes and the preview with the label
    // of a warning value of 1000.
    CCoreCharacter* chara = core.FindCharacterOrOwn(int(own));
    ASSERT_NE(chara, nullptr);
    Frame();
    if (!window->IsBuilt()) {
        ASSERT_TRUE(TickUntil([&] {
            Frame();
            return ReceivedMessage(10, 43) || window->IsBuilt();
        }));
        chara->DetailAnswered(CCharaInfoWindow::LOOK_DETAIL);
    }
    ASSERT_TRUE(TickUntil([&] {
        Frame();
        return window->IsBuilt();
    }));
    ASSERT_TRUE(window->GetPreview().HasParentOrChild());
    EXPECT_EQ(window->GetPreview().GetParent(), window);
    EXPECT_EQ(window->GetPreview().GetLabelMode(), CRy3DCharaWindow::LABEL_WARNING);
    EXPECT_TRUE(window->GetSetPane().IsWindowVisible());
    // Its close button ends the command.
    window->OnCommand(CCharaInfoWindow::ID_CLOSE, 0, 0);
    ASSERT_TRUE(TickUntil([&] { return controller.FindWindow(CCharaInfoWindow::WINDOW_ID) == nullptr; }));
}
