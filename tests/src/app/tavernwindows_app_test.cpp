// The tavern's drink window and the party notice in the running client
// against the test game server: the player talks to the innkeeper and
// presses the drink command, the server's window record opens the real
// window through the application's factory, clicks sent to the main frame
// fill both slots and press OK, and the server receives the order; the
// party menu opens the notice, typed keys write its title, and posting sends
// it with the conditions chosen. The assistant's equipment window opens from
// the information window's equipment button: its request, the pieces'
// details and the new slots reach the server.
#include "facility_fixture.h"
#include "windows/service/assistantautosail.h"
#include "windows/service/assistantequip.h"
#include "windows/service/assistantinfo.h"
#include "windows/service/assistantrecruit.h"
#include "windows/shop/drinkwindows.h"
#include "windows/social/partywindows.h"

namespace {

constexpr DWORD kInnkeeper = 0x01000002;

// The talk answers with the innkeeper's command 60, whose request (17/1)
// answers with the drink list (109/3 type 1): a purse of 1,000 gold, the
// gauge at 50 of 70, no flag, drink 1 (100 gold, effect 5, kind 0) and
// drink 2 (200 gold, effect 7, kind 1). The order (17/4 code 1) and the
// notice (12/1) get their answers.
constexpr const char* kTavernScript =
    "on 10/62 : 6D 01 00 01 00 00 02 01 00 3C 00 ; 0A 3E {serial} 00 01 01 00 00 03\n"
    "on 17/4@1 : 11 04 {serial} 00 01 00 01\n"
    "on 17/1@60 : 6D 03 {serial} 00 01 00 00 02 00 01 00 00 03 E8 00 32 00 46 00 02 01 00 64 05 00 02 00 C8 07 01\n"
    "on 12/1 : 0C 01 {serial} 00 01\n";

// The innkeeper's commands 85 (assistants for hire) and 89 (the
// assistant's voyage). 85 answers one candidate, id 41 "Mara" of nation 2
// and job 2, for 500 gold to be paid to the innkeeper; the hire (17/4 code
// 90) is answered with the menu flag. 89 answers no refusal, 2 permits,
// "Mara" of nation 2 with aptitude 80, a ship of 30 of 40 sailors and one
// destination, town 12 in 6 days for 1,200 gold; the voyage (17/4 code 97)
// is answered with success.
constexpr const char* kAssistantScript =
    "on 10/62 : 6D 01 00 01 00 00 02 02 00 55 00 00 59 00 ; 0A 3E {serial} 00 01 01 00 00 03\n"
    "on 17/1@85 : 6D 03 {serial} 00 01 00 00 02 00 55 01 00 00 02 00 00 01 F4 01 01 "
    "00 00 00 29 02 04 4D 61 72 61 00 00 02\n"
    "on 17/4@90 : 11 04 {serial} 00 01 00 5A 00 00 00 29 01\n"
    "on 17/1@89 : 6D 03 {serial} 00 01 00 00 02 00 59 00 00 02 04 4D 61 72 61 00 02 50 00 00 "
    "00 01 00 00 00 00 00 00 00 00 00 28 00 14 1E 01 00 0C 01 00 00 00 06 00 00 04 B0\n"
    "on 17/4@97 : 11 04 {serial} 00 01 00 61\n";

class TavernWindowsAppTest : public FacilityAppTest {
protected:
    // A row of a list child: the cursor rests on it for a frame (the list
    // finds the hovered row), then the click.
    void ClickRow(CListBaseChild& list, int index)
    {
        ASSERT_NE(list.GetItemAt(index), nullptr);
        RECT frame{};
        list.GetWindowRect(&frame);
        const RECT row = list.GetMarkRect(index);
        const LPARAM at = MAKELPARAM(frame.left + (row.left + row.right) / 2, frame.top + (row.top + row.bottom) / 2);
        POINT origin{0, 0};
        ClientToScreen(GetMainFrame()->m_hWnd, &origin);
        SetCursorPos(origin.x + LOWORD(at), origin.y + HIWORD(at));
        GetMainFrame()->SendMessage(WM_MOUSEMOVE, 0, at);
        Frame();
        Frame();
        GetMainFrame()->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
        GetMainFrame()->SendMessage(WM_LBUTTONUP, 0, at);
        Frame();
    }
    void Type(const char* text)
    {
        for (const char* c = text; *c; ++c) GetMainFrame()->SendMessage(WM_CHAR, WPARAM(*c), 0);
        Frame();
    }
};

TEST_F(TavernWindowsAppTest, DrinksOfBothSlotsAreOrdered)
{
    ConnectTo(kTavernScript, kInnkeeper);
    if (HasFatalFailure()) return;
    PressCommand(kInnkeeper, 60);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(PollUntil([&] { return Controller().FindWindow(30001) != nullptr; }));
    auto* window = dynamic_cast<CSelectDrinkWindow*>(Controller().FindWindow(30001));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(app->GetGameCore().GetMyCharacter()->GetMoney(), 1000);
    ASSERT_EQ(window->GetList().GetCount(), 2);
    ClickRow(window->GetList(), 0);
    ClickRow(window->GetList(), 1);
    ASSERT_NE(window->GetSlot(0), nullptr);
    ASSERT_NE(window->GetSlot(1), nullptr);
    // The names come from the generated tree's drink table.
    EXPECT_EQ(window->GetSlot(0)->GetName(), CString(u"Rum"));
    EXPECT_EQ(window->GetSlot(1)->GetName(), CString(u"Ale"));
    Click(window->GetDlgItem(CSelectDrinkWindow::ID_OK));
    const testserver::Bytes* sent = nullptr;
    ASSERT_TRUE(PollUntil([&] { return (sent = LastOf(17, 4, 1)) != nullptr; }));
    EXPECT_EQ(testserver::Bytes(sent->begin() + 6, sent->end()), (testserver::Bytes{0, 1, 0, 0, 2, 1, 2}));
    EXPECT_EQ(Controller().FindWindow(30001), nullptr);
    ASSERT_TRUE(PollUntil([&] { return !Controller().IsWaiting(); }));
}

TEST_F(TavernWindowsAppTest, ThePartyMenuPostsATypedNotice)
{
    ConnectTo(kTavernScript, kInnkeeper);
    if (HasFatalFailure()) return;
    ASSERT_EQ(Controller().ExecuteCommand(9), 1);
    ASSERT_TRUE(PollUntil([&] { return Controller().FindWindow(30038) != nullptr; }));
    auto* window = dynamic_cast<CPartyRecruitWindow*>(Controller().FindWindow(30038));
    ASSERT_NE(window, nullptr);
    // The title edit has the focus: the typed keys go to it.
    Type("Crew");
    EXPECT_EQ(window->GetNotice().GetName(), CString(u"Crew"));
    // Nation condition on with nations 1 and 6 only; level kind 1 from 0 to 50.
    Click(window->GetDlgItem(CPartyRecruitWindow::ID_MODE));
    for (int i = 1; i <= 4; ++i) Click(window->GetDlgItem(CPartyRecruitWindow::ID_NATION + i));
    Click(window->GetDlgItem(CPartyRecruitWindow::ID_CATEGORY_ON));
    Click(window->GetDlgItem(CPartyRecruitWindow::ID_CATEGORY + 1));
    ASSERT_TRUE(window->CanPost());
    Click(window->GetDlgItem(CPartyRecruitWindow::ID_POST));
    const testserver::Bytes* sent = nullptr;
    ASSERT_TRUE(PollUntil([&] { return (sent = LastOf(12, 1)) != nullptr; }));
    // After the serial: "Crew", an empty comment, flags (mode, kind 1),
    // nations 1 and 6, a zero byte, 0 and 50.
    EXPECT_EQ(testserver::Bytes(sent->begin() + 4, sent->end()),
              (testserver::Bytes{4, 'C', 'r', 'e', 'w', 0, 0x05, 0x21, 0, 0, 0, 0, 50}));
    EXPECT_EQ(Controller().FindWindow(30038), nullptr);
}

TEST_F(TavernWindowsAppTest, AnAssistantIsHiredAndSentOnAVoyageThatEndsTheClient)
{
    ConnectTo(kAssistantScript, kInnkeeper);
    if (HasFatalFailure()) return;
    app->GetGameCore().GetMyCharacter()->SetMoney(5000);
    // Command 85: the real recruit window through the application's factory.
    PressCommand(kInnkeeper, 85);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(PollUntil([&] { return Controller().FindWindow(30116) != nullptr; }));
    auto* recruit = dynamic_cast<CAssistantRecruitWindow*>(Controller().FindWindow(30116));
    ASSERT_NE(recruit, nullptr);
    ASSERT_EQ(recruit->GetRows().size(), 1u);
    EXPECT_EQ(recruit->GetRows()[0].name, CString(u"Mara"));
    Click(recruit->GetDlgItem(CAssistantRecruitWindow::ID_HIRE));
    ASSERT_TRUE(recruit->GetQuestion().HasParentOrChild());
    Key(VK_RETURN);
    const testserver::Bytes* sent = nullptr;
    ASSERT_TRUE(PollUntil([&] { return (sent = LastOf(17, 4, 90)) != nullptr; }));
    // After the serial: target kind 0, the innkeeper, candidate 41.
    EXPECT_EQ(testserver::Bytes(sent->begin() + 6, sent->end()), (testserver::Bytes{0, 1, 0, 0, 2, 0, 0, 0, 41}));
    EXPECT_EQ(Controller().FindWindow(30116), nullptr);
    ASSERT_TRUE(PollUntil([&] { return !Controller().IsWaiting(); }));

    // Command 89: the voyage window; OK, yes, and the answer ends the client.
    PressCommand(kInnkeeper, 89);
    if (HasFatalFailure()) return;
    CAssistantAutosailWindow* voyage = nullptr;
    ASSERT_TRUE(PollUntil([&] {
        voyage = dynamic_cast<CAssistantAutosailWindow*>(Controller().FindWindow(30086));
        return voyage && voyage->IsReady();
    }));
    ASSERT_EQ(voyage->GetData().GetRouteCount(), 1);
    CDxWindow* ok = voyage->GetDlgItem(CAssistantAutosailWindow::ID_OK);
    ASSERT_NE(ok, nullptr);
    ASSERT_TRUE(ok->IsWindowEnabled());
    Click(ok);
    ASSERT_TRUE(voyage->GetQuestion().HasParentOrChild());
    Key(VK_RETURN);
    ASSERT_TRUE(PollUntil([&] { return (sent = LastOf(17, 4, 97)) != nullptr; }));
    // Own character, town 12 as 16 bits, route option 0.
    EXPECT_EQ(testserver::Bytes(sent->begin() + 6, sent->end()), (testserver::Bytes{0, 1, 0, 0, 1, 0, 12, 0}));
    // The success answer posts the application-exit command to the main
    // frame; dispatched, it closes the client (this run never logged in,
    // so no quit request goes out first).
    ASSERT_TRUE(PollUntil([&] {
        MSG msg{};
        return PeekMessageA(&msg, GetMainFrame()->m_hWnd, WM_COMMAND, WM_COMMAND, PM_NOREMOVE) &&
               LOWORD(msg.wParam) == 57665;
    }));
    ASSERT_FALSE(quit);
    Pump();
    EXPECT_TRUE(quit);
    EXPECT_EQ(LastOf(10, 98), nullptr);
}

// The assistant's equipment (17/3 code 92) answers assistant 5 "Mara" with
// packed look bytes 1 to 13, nothing worn, sex 0 and one piece, key 1; the
// new slots (17/4 code 92) get their answer.
constexpr const char* kEquipScript =
    "on 17/3@92 : 11 03 {serial} 00 01 00 58 00 00 00 05 02 04 4D 61 72 61 "
    "0D 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D "
    "05 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
    "00 00 01 00 00 00 01 00 00 00 00 00 00 00 00\n"
    "on 17/4@92 : 11 04 {serial} 00 01 00 5C\n";

// The details of the keys a 17/5 request names (a 32-bit count after the
// serial, then the keys), as the equipment answer's code 88: each is the
// coat 100001 of the generated item table, for either sex.
bool AnswerPieces(const testserver::Bytes& request, std::vector<testserver::Bytes>& answers)
{
    if (request.size() < 9 || request[0] != 17 || request[1] != 5) return false;
    const std::size_t keys = request[8];
    if (request[5] || request[6] || request[7] || request.size() < 9 + 12 * keys) return false;
    testserver::Bytes a = {17, 5, request[3], request[4], 0, 1, 88, std::uint8_t(keys)};
    for (std::size_t i = 0; i < keys; ++i) {
        const std::size_t at = 9 + 12 * i;
        a.insert(a.end(), request.begin() + std::ptrdiff_t(at), request.begin() + std::ptrdiff_t(at + 12));
        a.push_back(1);
        facilitytest::Put32(a, 100001);
        facilitytest::Put16(a, 0);
        for (int k : {0, 1, 2, 3, 4, 0, 0, 0}) a.push_back(std::uint8_t(k));
        facilitytest::Put32(a, 0);
        a.push_back(0);
        for (int k = 0; k < 3; ++k) {
            facilitytest::Put16(a, 0);
            a.push_back(0);
        }
        facilitytest::Put32(a, 0);
        a.push_back(255);
    }
    answers.push_back(a);
    return true;
}

TEST_F(TavernWindowsAppTest, TheAssistantsEquipmentWindowSendsItsRequestAndTheNewSlots)
{
    ConnectTo(kEquipScript, kInnkeeper, AnswerPieces);
    if (HasFatalFailure()) return;
    // The own assistant's information window, as the information record
    // opens it.
    using W = CAssistantInfoWindow;
    using E = CChangeAssistantEquipWindow;
    CAssistantInfoData data;
    data.m_dwValue = kOwn;
    CAssistantDetail& d = *data.PlaceDetail(0);
    d.m_entry.m_nId = 5;
    d.m_entry.m_strName = u"Mara";
    d.m_byMask = W::PART_ENTRY;
    ++data.m_dwCount;
    const SCommandTarget target{SCommandTarget::KIND_CHARACTER, kInnkeeper};
    ASSERT_EQ(Controller().OpenAssistantInfoWindow(target, 86, data.m_dwValue, data), 1);
    W* info = nullptr;
    ASSERT_TRUE(PollUntil([&] { return (info = dynamic_cast<W*>(Controller().FindWindow(30116))) != nullptr; }));
    // The equipment button's command: 17/3 code 92 with the own character
    // and the assistant; the answer's piece is asked for and the window
    // builds.
    CDxWindow* equip = info->GetDlgItem(W::ID_EQUIP);
    ASSERT_NE(equip, nullptr);
    ASSERT_TRUE(equip->IsWindowEnabled() && equip->IsWindowVisible());
    info->PostCommand(W::ID_EQUIP, 0, 0);
    E& window = info->GetEquipWindow();
    const testserver::Bytes* sent = nullptr;
    ASSERT_TRUE(PollUntil([&] { return (sent = LastOf(17, 3, 92)) != nullptr; }));
    EXPECT_EQ(testserver::Bytes(sent->begin() + 6, sent->end()), (testserver::Bytes{0, 1, 0, 0, 1, 0, 0, 0, 5}));
    ASSERT_TRUE(PollUntil([&] { return window.IsReady(); })) << AllOf(17, 5).size();
    EXPECT_EQ(window.GetData().m_entry.m_strName, CString(u"Mara"));
    ASSERT_EQ(window.GetAvailableGrid().GetCount(), 1);
    // The coat goes into slot 1; OK and yes send the new slots.
    window.PostCommand(E::ID_AVAILABLE, 0, 0);
    ASSERT_TRUE(PollUntil([&] { return window.GetSlotItem(1) == 100001; }));
    CDxWindow* ok = window.GetDlgItem(E::ID_OK);
    ASSERT_NE(ok, nullptr);
    ASSERT_TRUE(ok->IsWindowEnabled());
    Click(ok);
    ASSERT_TRUE(PollUntil([&] { return window.GetQuestion().HasParentOrChild(); }));
    Key(VK_RETURN);
    ASSERT_TRUE(PollUntil([&] { return (sent = LastOf(17, 4, 92)) != nullptr; }));
    // Own character, assistant 5, flag 0, then the slots: the coat's key in
    // slot 1, the rest empty.
    testserver::Bytes expected = {0, 1, 0, 0, 1, 0, 0, 0, 5};
    ASSERT_GE(sent->size(), 6 + expected.size());
    EXPECT_EQ(testserver::Bytes(sent->begin() + 6, sent->begin() + 6 + std::ptrdiff_t(expected.size())), expected);
    bool keyOne = false;
    for (std::size_t at = 6 + expected.size(); at + 4 <= sent->size(); ++at)
        keyOne = keyOne || ((*sent)[at] == 0 && (*sent)[at + 1] == 0 && (*sent)[at + 2] == 0 && (*sent)[at + 3] == 1);
    EXPECT_TRUE(keyOne);
    ASSERT_TRUE(PollUntil([&] { return Controller().FindWindow(30116) == nullptr; }));
}

}  // namespace
