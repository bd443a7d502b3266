// The running client's character information: the server's answer for the
// own character opens the real window through the factory, with the 3D
// preview as its member once the character's look is there. The equipment
// change: the own menu's command brings the candidate list, the window asks
// for the pieces' details, a chosen piece dresses the preview and apply
// sends the six keys, whose answer ends the controller's wait.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "facility_fixture.h"
#include "game/commands/commandcontroller.h"
#include "game/lists/itemdatatable.h"
#include "game_server_fixture.h"
#include "test_support.h"
#include "windows/info/changeequipwindow.h"
#include "windows/info/charainfowindow.h"

namespace {

class CharaInfoAppTest : public GameServerAppTest {};

// A window record (109/3) of type 65 for a character: no second value, the
// affiliation "Al", type 1, class 2, job 3, the three levels 10 with totals 12,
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

// ---- the equipment change window -------------------------------------------------------------

namespace {

constexpr int kEquipCommand = 16;

// The command's request (17/1) answers with the candidate list (109/3,
// type 67) of the own character: keys 1 and 2, none announced; the change
// (17/4) gets its answer.
constexpr const char* kEquipScript =
    "on 17/1@16 : 6D 03 {serial} 00 01 00 00 01 00 43 01 00 00 01 00 02 "
    "00 00 00 01 00 00 00 00 00 00 00 00 "
    "00 00 00 02 00 00 00 00 00 00 00 00 "
    "00\n"
    "on 17/4@67 : 11 04 {serial} 00 01 00 43\n";

// The details of the keys a 17/5 request of code 67 names (a 32-bit count
// after the serial, then the keys): key 1 a kind 2 piece worn in slot 2,
// key 2 a kind 1 piece not worn; both in the generated item table.
bool AnswerEquipment(const testserver::Bytes& request, std::vector<testserver::Bytes>& answers)
{
    if (request.size() < 9 || request[0] != 17 || request[1] != 5 || request[2] != 67) return false;
    const std::size_t keys = request[8];
    if (request.size() < 9 + 12 * keys) return false;
    testserver::Bytes a = {17, 5, request[3], request[4], 0, 1, 67, std::uint8_t(keys)};
    for (std::size_t i = 0; i < keys; ++i) {
        const std::size_t at = 9 + 12 * i;
        a.insert(a.end(), request.begin() + std::ptrdiff_t(at), request.begin() + std::ptrdiff_t(at + 12));
        const bool worn = request[at + 3] == 1;
        a.push_back(1);
        facilitytest::Put32(a, worn ? 200003 : 100001);
        facilitytest::Put16(a, 0);
        for (int k = 0; k < 8; ++k) a.push_back(std::uint8_t(k));
        facilitytest::Put32(a, 0);
        a.push_back(0);
        for (int k = 0; k < 3; ++k) {
            facilitytest::Put16(a, 0);
            a.push_back(0);
        }
        facilitytest::Put32(a, 0);
        a.push_back(worn ? 2 : 255);
    }
    answers.push_back(a);
    return true;
}

class ChangeEquipAppTest : public FacilityAppTest {};

TEST_F(ChangeEquipAppTest, APieceIsPutOnThroughTheRunningClient)
{
    ConnectTo(kEquipScript, 0, AnswerEquipment);
    if (HasFatalFailure()) return;

    // The own menu's command; the window asks for both keys' details.
    ASSERT_EQ(Controller().ExecuteShortcut(kEquipCommand, FALSE), 1);
    CChangeEquipWindow* window = nullptr;
    ASSERT_TRUE(PollUntil([&] {
        window = dynamic_cast<CChangeEquipWindow*>(Controller().FindWindow(CChangeEquipWindow::WINDOW_ID));
        return window != nullptr;
    }));
    // The window waits for the own character's look when it is asked for
    // (10/43; this server does not send it) before its candidates' details.
    CCoreCharacter* own = app->GetGameCore().GetMyCharacter();
    ASSERT_TRUE(PollUntil([&] { return window->IsBuilt() || !AllOf(10, 43).empty() || !AllOf(17, 5, 67).empty(); }));
    if (!AllOf(10, 43).empty()) own->DetailAnswered(CChangeEquipWindow::LOOK_DETAIL);
    ASSERT_TRUE(PollUntil([&] { return window->IsBuilt(); })) << AllOf(17, 5, 67).size();
    ASSERT_EQ(AllOf(17, 5, 67).size(), 1u);
    ASSERT_EQ(window->GetGrid().GetCount(), 2);
    EXPECT_EQ(window->GetSlot(2).m_key, CItemID(1, 0, 0));
    EXPECT_TRUE(window->GetPreview().HasParentOrChild());
    ASSERT_TRUE(PollUntil([&] { return !Controller().IsWaiting(); }));

    // The second piece chosen as the grid reports a click: it goes into
    // slot 1 and the preview wears the look the item table gives it.
    int second = -1;
    for (std::size_t i = 0; i < window->GetWorking().size(); ++i)
        if (window->GetWorking()[i].m_key == CItemID(2, 0, 0)) second = int(i);
    ASSERT_GE(second, 0);
    window->PostCommand(CChangeEquipWindow::ID_GRID, CSelectGridChild::CODE_CLICK, second);
    ASSERT_TRUE(PollUntil([&] { return window->GetSlot(1).m_key == CItemID(2, 0, 0); }));
    const CItemData* look = app->GetItemDataTable().Find(100001);
    ASSERT_NE(look, nullptr);
    EXPECT_EQ(window->GetEquipLook().m_entry[1].wNumber, look->m_wValue1);

    Click(window->GetDlgItem(CChangeEquipWindow::ID_APPLY));
    std::vector<const testserver::Bytes*> sent;
    ASSERT_TRUE(PollUntil([&] { return !(sent = AllOf(17, 4, 67)).empty(); }));
    // After the serial: the own character, then the six slots' keys.
    testserver::Bytes expected = {0, 1, 0, 0, 1};
    for (DWORD key : {0u, 2u, 1u, 0u, 0u, 0u})
        for (DWORD word : {key, 0u, 0u})
            for (int shift = 24; shift >= 0; shift -= 8) expected.push_back(std::uint8_t(word >> shift));
    EXPECT_EQ(testserver::Bytes(sent[0]->begin() + 6, sent[0]->end()), expected);
    EXPECT_EQ(Controller().FindWindow(CChangeEquipWindow::WINDOW_ID), nullptr);
    // The server's answer ends the wait.
    ASSERT_TRUE(PollUntil([&] { return !Controller().IsWaiting(); }));
}

}  // namespace
