// The ship race window opened through the controller's opener as the race
// information does: the recorded times with their place pictures, the
// buttons, text and fee colour by state and flags, the answers the test
// game server receives and the money row's tooltip.
#include "windows/harbour/shiprace.h"

#include <gtest/gtest.h>

#include "draw2d/drawmanagers.h"
#include "draw2d/stillcache.h"
#include "harbour_fixture.h"
#include "ui/screenoverlays.h"
#include "user/winuser.h"

namespace {

using uitest::Drawn;

// Four different bytes, so the expected requests, which end in 0A 0B 0C 0D and a flag, also prove
// that the id is sent whole with its high byte first.
constexpr DWORD kRaceId = 0x0A0B0C0D;

// The defaults describe a race that can be answered with 500 in the purse. Each test overrides
// only the fields it is about, through designated initializers, which must keep the order of
// declaration here.
struct SRace {
    LONG state = 0;
    DWORD fee = 500;
    BOOL blocked = FALSE, eligible = TRUE, answerOnClose = FALSE, viewOnly = FALSE;
};

// Fills the data by position. The numbers are small and distinct so that a drawn text can be
// traced to its setter: the 7 and 8 set here come back as "902:7/8".
CShipRaceInfoData Race(const SRace& r)
{
    CShipRaceInfoData data;
    data.SetValue(0, LONG(kRaceId));
    data.SetValue(1, 1);
    data.SetValue(2, 2);
    data.SetValue(3, 7);
    data.SetByte1(8);
    data.SetByte2(9);
    data.SetValue5(LONG(r.fee));
    data.SetValue6(r.state);
    // The flags go in by index, so their order here must match the order the window reads them in:
    // blocked, eligible, answer on close, view only.
    data.SetLaterValue(0, r.blocked);
    data.SetLaterValue(1, r.eligible);
    data.SetLaterValue(2, r.answerOnClose);
    data.SetLaterValue(3, r.viewOnly);
    return data;
}

class ShipRaceWindowTest : public harbourtest::HarbourWindowTest {
protected:
    void SetUp() override
    {
        HarbourWindowTest::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so it has to be
        // checked here before its results are used.
        if (HasFatalFailure()) return;
        // Static, so the map is built once and the pointer given to the context stays valid from
        // test to test. Its texts show the message number and the arguments, as in "424:0/0".
        static const CFormatMessageMap* const messages = testsupport::MakeNumberedMessages(
            {424, 510, 757, 758, 872, 902, 908, 909, 910, 911, 1139, 4321, 4323, 4324, 4325, 4326, 4327});
        CDataContext::Current().SetGameMessageMap(0, messages);
        ASSERT_TRUE(OpenBaseStillCaches());
    }
    // Returns null when the opener refuses, so callers assert on the result first. The window is
    // looked up only after Settle has run.
    CShipRaceInfoWindow* Open(const CShipRaceInfoData& data)
    {
        const SCommandTarget target{SCommandTarget::KIND_CHARACTER, uitest::kFacilityCharacter};
        if (!controller_.OpenShipRaceInfoWindow(target, CShipRaceInfoWindow::COMMAND_CODE, data, {})) return nullptr;
        Settle();
        return Window<CShipRaceInfoWindow>(CShipRaceInfoWindow::WINDOW_ID);
    }
    // Ends the command between two windows, so that the next Open starts without the previous one.
    void End()
    {
        controller_.EndCommand();
        Settle();
    }
    // The fee row's amount colour, none when no fee row is drawn.
    static std::optional<D3DCOLOR> FeeColour(CShipRaceInfoWindow& window)
    {
        const CRyDrawLink* list = window.GetDrawLink(CRyBaseWindow::LIST_CLIENT);
        if (uitest::DrawnMessages(list, 510).empty()) return std::nullopt;
        // The amount: the number drawn after the caption.
        bool caption = false;
        for (const uitest::SDrawn& d : uitest::ReadDrawList(list)) {
            if (d.message == 510) caption = true;
            // An entry with no message, graphic or still group is taken as plain text. The first
            // such entry after caption 510 counts as the amount, so the result depends on the draw
            // order.
            if (caption && d.message < 0 && d.graphic < 0 && d.stillGroup < 0) return d.colour;
        }
        return std::nullopt;
    }
};

TEST_F(ShipRaceWindowTest, ButtonsTextAndFeeFollowTheStateAndFlags)
{
    struct Case {
        const char* name;
        SRace race;
        DWORD money;
        bool hasAnswer, answerEnabled;
        DWORD text;
        std::optional<D3DCOLOR> fee;
    };
    const D3DCOLOR white = 0xFFFFFFFF, red = 0xFFFF8080;
    // The pair 500 and 499 marks the limit: money equal to the fee is enough. State 1 with an
    // empty purse keeps the fee white, so red belongs to a shortage in state 0, not to a disabled
    // button.
    const Case cases[] = {
        {"money equal to the fee", {}, 500, true, true, 4323, white},
        {"a fee of 0", {.fee = 0}, 0, true, true, 4323, white},
        {"money below the fee", {}, 499, true, false, 4323, red},
        {"state 1", {.state = 1}, 0, true, false, 4324, white},
        {"state 2", {.state = 2}, 0, false, false, 4325, std::nullopt},
        {"blocked", {.blocked = TRUE}, 500, true, false, 4323, white},
        {"not eligible", {.eligible = FALSE}, 500, true, false, 4326, white},
        {"answer on close", {.answerOnClose = TRUE}, 500, true, false, 4323, white},
        {"view only", {.viewOnly = TRUE}, 500, false, false, 4327, std::nullopt},
    };
    for (const Case& c : cases) {
        // Set before opening, so the button and the fee colour are worked out from this amount.
        SetPurse(LONG(c.money));
        CShipRaceInfoWindow* window = Open(Race(c.race));
        ASSERT_NE(window, nullptr) << c.name;
        // Null in state 2 and when view-only. The enabled check below then yields false without
        // touching the pointer.
        CDxWindow* answer = window->GetDlgItem(CShipRaceInfoWindow::ID_ANSWER);
        EXPECT_EQ(answer != nullptr, c.hasAnswer) << c.name;
        EXPECT_EQ(answer && answer->IsWindowEnabled(), c.answerEnabled) << c.name;
        EXPECT_NE(window->GetDlgItem(CShipRaceInfoWindow::ID_CANCEL), nullptr) << c.name;
        EXPECT_EQ(window->GetShownText(), c.text) << c.name;
        EXPECT_EQ(FeeColour(*window), c.fee) << c.name;
        const CRyDrawLink* list = window->GetDrawLink(CRyBaseWindow::LIST_CLIENT);
        // The course: town 1 with 758 when view-only, else 757.
        const auto course = uitest::DrawnMessages(list, c.race.viewOnly ? 758 : 757);
        ASSERT_EQ(course.size(), 1u) << c.name;
        // Red while the player may not race.
        EXPECT_EQ(course[0].colour, c.race.eligible ? white : red) << c.name;
        const auto info = uitest::DrawnMessages(list, 902);
        ASSERT_EQ(info.size(), 1u);
        EXPECT_EQ(info[0].text, u"902:7/8");
        End();
    }
}

TEST_F(ShipRaceWindowTest, RecordsKeepTheirPlacesAndTimes)
{
    CShipRaceInfoData data = Race({});
    // Place 2 is left out to show that the picture follows the stored place and not the row: place
    // 3 in the third row gives 804. The times straddle the hour: 3599 s is 59/59 under message
    // 911, 3600 s is 1/0 under 910, and 3661 s is 1/1 with its last second dropped.
    const std::pair<LONG, LONG> records[] = {{0, 3599}, {1, 3600}, {3, 3661}};
    for (const auto& [place, seconds] : records) {
        CShipRaceRecord record;
        record.SetValue(place);
        record.SetName(u"Captain");
        record.SetTime(seconds);
        data.GetRecords().Add(record);
    }
    CShipRaceInfoWindow* window = Open(data);
    ASSERT_NE(window, nullptr);
    CListRaceRecordChild& list = window->GetRecordList();
    ASSERT_EQ(list.GetCount(), 3);
    Settle();
    std::vector<int> pictures;
    std::vector<std::u16string> times;
    // Both vectors are compared in order, so the rows must also be drawn in the order the records
    // were added.
    for (const uitest::SDrawn& d : uitest::ReadDrawList(list.GetItemList())) {
        if (d.stillGroup == 99) pictures.push_back(d.stillNumber);
        if (d.message == 910 || d.message == 911) times.push_back(d.text);
    }
    EXPECT_EQ(pictures, (std::vector<int>{801, 802, 804}));
    EXPECT_EQ(times, (std::vector<std::u16string>{u"911:59/59", u"910:1/0", u"910:1/1"}));
    End();
    // No records: an empty list, the rest as before.
    window = Open(Race({}));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetRecordList().GetCount(), 0);
    EXPECT_TRUE(uitest::ShowsMessage(window->GetDrawLink(CRyBaseWindow::LIST_CLIENT), 902));
}

TEST_F(ShipRaceWindowTest, AnswerSendsTheRaceIdAndEndsTheCommand)
{
    // Exactly the default fee, the least that enables the answer button.
    SetPurse(500);
    CShipRaceInfoWindow* window = Open(Race({}));
    ASSERT_NE(window, nullptr);
    window->PostCommand(CShipRaceInfoWindow::ID_ANSWER, 0, 0);
    Settle();
    // Looked up again by id, since the old pointer must not be used once the window has closed.
    EXPECT_EQ(Window<CShipRaceInfoWindow>(CShipRaceInfoWindow::WINDOW_ID), nullptr);
    EXPECT_TRUE(controller_.IsWaiting());
    const auto sent = TakeRequests(1);
    ASSERT_EQ(sent.size(), 1u);
    // Code 60, the target, the race id and keep flag 0.
    EXPECT_EQ(Blank(sent[0]), "11 04 00 3C SS SS 00 01 00 00 02 0A 0B 0C 0D 00");
    EXPECT_EQ(controller_.GetTarget().kind, SCommandTarget::KIND_NONE);
}

TEST_F(ShipRaceWindowTest, ViewOnlyWithAnswerOnCloseAnswersOnCancelAndKeepsTheTarget)
{
    for (bool escape : {false, true}) {
        CShipRaceInfoWindow* window = Open(Race({.answerOnClose = TRUE, .viewOnly = TRUE}));
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->GetDlgItem(CShipRaceInfoWindow::ID_ANSWER), nullptr);
        // Discards the sounds made so far, so that the later check sees only those of closing.
        TakeSounds();
        if (escape)
            window->Close(1);
        else
            window->PostCommand(CShipRaceInfoWindow::ID_CANCEL, 0, 0);
        Settle();
        // Close(1) plays sound 1537, while the posted cancel command plays none.
        EXPECT_EQ(TakeSounds(), escape ? std::vector<int>{1537} : std::vector<int>{});
        EXPECT_EQ(Window<CShipRaceInfoWindow>(CShipRaceInfoWindow::WINDOW_ID), nullptr);
        const auto sent = TakeRequests(1);
        ASSERT_EQ(sent.size(), 1u) << escape;
        // The same request as a plain answer except for the last byte, which is 01 here because
        // the target is kept.
        EXPECT_EQ(Blank(sent[0]), "11 04 00 3C SS SS 00 01 00 00 02 0A 0B 0C 0D 01");
        // The target is put back.
        EXPECT_EQ(controller_.GetTarget().id, uitest::kFacilityCharacter);
        // The kept target is cleared by hand, so it does not carry over into the next pass.
        controller_.SetTarget({});
        End();
    }
    // Without the flag cancel sends nothing.
    CShipRaceInfoWindow* window = Open(Race({.viewOnly = TRUE}));
    ASSERT_NE(window, nullptr);
    window->PostCommand(CShipRaceInfoWindow::ID_CANCEL, 0, 0);
    Settle();
    EXPECT_EQ(Window<CShipRaceInfoWindow>(CShipRaceInfoWindow::WINDOW_ID), nullptr);
    // The loop has already taken its own requests, so a count of 0 speaks for this cancel alone.
    EXPECT_EQ(PendingRequestCount(), 0u);
}

TEST_F(ShipRaceWindowTest, OnlyTheMoneyRowShowsTooltip424)
{
    SetPurse(800);
    CShipRaceInfoWindow* window = Open(Race({}));
    ASSERT_NE(window, nullptr);
    DrawWindowFrames(1, "ship_race");
    const CRyDrawLink* list = window->GetDrawLink(CRyBaseWindow::LIST_CLIENT);
    ResetTooltipOverlay();
    // Points at the centre of a client rectangle and returns the tooltip text, empty when there is
    // no overlay or no text in it. The position goes to both the system cursor and the cursor
    // manager before the timer call that updates the tip.
    const auto tipAt = [&](RECT rect) {
        POINT at{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
        window->ClientToScreen(&at);
        SetCursorPos(at.x, at.y);
        GetCursorManager().SetPosition(device_, at);
        window->OnTimer(16);
        std::u16string shown;
        if (CRyDrawLink* tips = GetTooltipOverlay())
            for (CDrawPrimitive* p = tips->First(); p; p = tips->Next(p))
                if (auto* text = dynamic_cast<CImageFont*>(p)) shown = text->GetText();
        return shown;
    };
    const auto fee = uitest::DrawnMessages(list, 510);
    ASSERT_EQ(fee.size(), 1u);
    // The fee row is tried before the money row, so a tip left over from the money row cannot be
    // mistaken for one of its own.
    EXPECT_EQ(tipAt(fee[0].rect), u"");
    const auto money = Drawn(list, 0, CShipRaceInfoWindow::USER_MONEY);
    // back() needs at least one entry, so this must stop the test if the money row was not drawn.
    ASSERT_FALSE(money.empty());
    EXPECT_EQ(tipAt(money.back().rect), u"424:0/0");
    DestroyTooltipOverlay();
}

}  // namespace
