// The player search opened through the command controller: the criteria and
// the search button, the search request on the wire, the batched fetch of
// names, data and comments, the list's limit, private chat, the result
// window's banner and tips, the rows' icon tips and the player tip, and the
// recruitment with its cache and refusals.
#include "windows/social/playersearch.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "../../ui/command_window_fixture.h"
#include "draw2d/imagefont.h"
#include "hud/tips/worldtips.h"
#include "net/protocol/notify_friend.h"
#include "tavern_messages.h"
#include "ui/rybutton.h"
#include "ui/screenoverlays.h"
#include "ui/titlewindow.h"
#include "user/winuser.h"

namespace {

class PlayerSearchTest : public uitest::CommandWindowTest {
protected:
    // Registers the search windows with the fixture's socket and core and with a callback that
    // records private chats. The callback holds this fixture's address, so the windows have to be
    // gone before the fixture is.
    void SetUp() override
    {
        CommandWindowTest::SetUp();
        if (HasFatalFailure()) return;
        // The button faces the windows measure and lay out.
        ASSERT_TRUE(OpenBaseStillCaches());
        Factory([&](CCommandWindowFactory& f) {
            RegisterPlayerSearchWindows(
                f, SPlayerSearchServices{&sock_, &core_, [this](const CString& name) { chats_.push_back(name); }});
        });
    }

    void TearDown() override
    {
        // The windows, the tooltip list and the caches go before the device.
        controller_.EndCommand();
        windows_.DestroyAll();
        DestroyTooltipOverlay();
        CloseAllStillCaches();
        CommandWindowTest::TearDown();
    }

    CPlayerSearchWindow* OpenSearch()
    {
        EXPECT_EQ(controller_.OpenPlayerSearchWindow(), 1);
        windows_.Update();
        return Window<CPlayerSearchWindow>(CPlayerSearchWindow::WINDOW_ID);
    }
    // False for a missing control as well as for a disabled one.
    static bool Enabled(CDxWindow* window, int id)
    {
        CDxWindow* control = window->GetDlgItem(id);
        return control && control->IsWindowEnabled();
    }
    // The result window of a search for every nation, its 19/16 taken.
    CPlayerSearchResultWindow* Searched(CPlayerSearchWindow* search)
    {
        // The criteria are left as the window opened with them. The command goes straight to
        // OnCommand, so the result window can be asked for at once, without a Settle.
        search->OnCommand(CPlayerSearchWindow::ID_SEARCH, 0, 0);
        CPlayerSearchResultWindow* result = search->GetResultWindow();
        if (!result) return nullptr;
        // The search is sent by the first Step and not by the button. Taking the request here
        // leaves the queue empty, so the caller's next TakeRequests sees only what follows.
        EXPECT_EQ(result->Step(), CPlayerSearchResultWindow::STEP_WAITING);
        EXPECT_EQ(TakeRequests(1).size(), 1u);
        return result;
    }
    // The pending request's reply as the routing delivers it.
    template <class Reply>
    void Deliver(Reply& reply, int result = 1)
    {
        reply.SetSerial(
            SHORT(Window<CPlayerSearchWindow>(CPlayerSearchWindow::WINDOW_ID)->GetResultWindow()->GetPendingSerial()));
        reply.SetResult(SHORT(result));
        SCommandWindowAnswer answer;
        answer.result = result;
        // The record is a pointer to the caller's reply and not a copy, so the reply has to live
        // until the delivery returns.
        answer.records.emplace_back(static_cast<const CResultNotifyObj*>(&reply));
        // A recruitment reply goes through its own controller entry, while ids, names, data and
        // comments share the other. The choice is made at compile time from the reply's type.
        if constexpr (std::is_same_v<Reply, CPlayerRecruitNotifyObj>)
            controller_.AddPlayerSearchEntry(answer);
        else
            controller_.DeliverPlayerSearch(answer);
    }
    // Reports count consecutive ids as found: a count of 2 from 41 gives 41 and 42.
    void FoundIds(int count, DWORD first = 1)
    {
        CPlayerIDNotifyObj ids;
        for (int i = 0; i < count; ++i) ids.m_listID.AddTail(LONG(first + DWORD(i)));
        Deliver(ids);
    }
    // The (subtype, id count) of a request for a batch.
    static std::pair<int, int> Batch(const testsupport::Bytes& request)
    {
        return {request[1], request.size() > 4 ? request[4] : -1};
    }
    static std::vector<DWORD> IdsOf(const testsupport::Bytes& request)
    {
        std::vector<DWORD> ids;
        // The ids start after the count byte, four bytes each with the highest first, so 00 00 00
        // 29 is 41. Bytes left over at the end that do not fill an id are ignored.
        for (std::size_t at = 5; at + 4 <= request.size(); at += 4)
            ids.push_back(DWORD(request[at]) << 24 | DWORD(request[at + 1]) << 16 | DWORD(request[at + 2]) << 8 |
                          request[at + 3]);
        return ids;
    }
    // Answers the batch of a request: names "P<last digit>" (empty for the
    // ids in noName), data of nation 1 (presence 0 for the ids in noData)
    // with status bit A 0x2 for the ids in recruiting, comments "C".
    void Answer(const testsupport::Bytes& request, const std::vector<DWORD>& noName, const std::vector<DWORD>& noData,
                const std::vector<DWORD>& recruiting)
    {
        const auto in = [](const std::vector<DWORD>& list, DWORD id) {
            return std::find(list.begin(), list.end(), id) != list.end();
        };
        // The subtype decides the reply: 17 asks for names, 19 for data and 18 for comments. Any
        // other subtype gets no reply. The ids come from the request passed in but the serial from
        // the window, so a request that has since been asked again can still be answered with the
        // first one.
        if (request[1] == 17) {
            CPlayerNameNotifyObj names;
            for (DWORD id : IdsOf(request))
                names.m_list.AddTail({LONG(id), in(noName, id) ? CString()
                                                               : CString(std::u16string(u"P") +
                                                                         std::u16string(1, char16_t(u'0' + id % 10)))});
            Deliver(names);
        } else if (request[1] == 19) {
            CPlayerDataNotifyObj data;
            for (DWORD id : IdsOf(request)) {
                CPlayerDataNotifyObj::SData entry;
                entry.m_nCharaID = LONG(id);
                entry.m_byByte4 = in(noData, id) ? 0 : 1;
                entry.m_byByte1 = 10;
                entry.m_byByte2 = 20;
                entry.m_byByte3 = 30;
                entry.m_byByte5to9[0] = in(recruiting, id) ? 0x2 : 0;
                data.m_list.AddTail(entry);
            }
            Deliver(data);
        } else if (request[1] == 18) {
            CPlayerCommentNotifyObj comments;
            for (DWORD id : IdsOf(request)) comments.m_list.AddTail({LONG(id), CString(u"C")});
            Deliver(comments);
        }
    }

    // The messages read "<id>:..."; the tooltip list is new.
    void UseMessages()
    {
        // The map is built once and kept for the whole run, so the pointer handed to the data
        // context stays valid after this returns.
        static const CFormatMessageMap* const messages =
            tavernmessages::Make({608, 9009, 9010, 9011, 9084, 9085, 9086, 9089, 9090, 9091, 9092});
        CDataContext::Current().SetGameMessageMap(0, messages);
        ResetTooltipOverlay();
    }
    // The text of the tooltip placed this frame; empty without one.
    static std::u16string ShownTooltip()
    {
        std::u16string shown;
        CRyDrawLink* tips = GetTooltipOverlay();
        // Without an overlay the loop does not run and the text stays empty. With several texts in
        // the overlay the last one counts.
        for (CDrawPrimitive* p = tips ? tips->First() : nullptr; p; p = tips->Next(p))
            if (auto* text = dynamic_cast<CImageFont*>(p)) shown = text->GetText();
        return shown;
    }

    // The names passed to the private chat callback, in the order of the calls.
    std::vector<CString> chats_;
};

TEST_F(PlayerSearchTest, TheSearchButtonFollowsTheNationsAndTheLevelRange)
{
    CPlayerSearchWindow* window = OpenSearch();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(Enabled(window, CPlayerSearchWindow::ID_SEARCH));
    EXPECT_FALSE(Enabled(window, CPlayerSearchWindow::ID_MINIMUM));
    EXPECT_EQ(window->BoundColour(50), CPlayerSearchWindow::kGrey);
    // Each command toggles one nation. All six start allowed, so this switches every one off, and
    // the search is blocked until one is back.
    for (int i = 0; i < 6; ++i) window->OnCommand(CPlayerSearchWindow::ID_NATION + i, 0, 0);
    EXPECT_FALSE(Enabled(window, CPlayerSearchWindow::ID_SEARCH));
    window->OnCommand(CPlayerSearchWindow::ID_NATION + 3, 0, 0);
    EXPECT_TRUE(Enabled(window, CPlayerSearchWindow::ID_SEARCH));

    window->OnCommand(CPlayerSearchWindow::ID_LEVEL_FILTER, 0, 0);
    EXPECT_TRUE(Enabled(window, CPlayerSearchWindow::ID_MAXIMUM));
    struct Case {
        int kind;
        WORD minimum, maximum;
        bool searches;
    };
    // The upper limit is 150 for kind 3 and 50 for kinds 0 to 2, and the minimum may equal the
    // maximum but not exceed it. In the row 30 to 29 the maximum is within the limit, yet it is
    // drawn invalid because the range is reversed.
    const Case cases[] = {{3, 0, 150, true},  {3, 0, 151, false}, {0, 0, 50, true},   {1, 0, 51, false},
                          {2, 30, 29, false}, {2, 30, 30, true},  {3, 140, 150, true}};
    for (const Case& c : cases) {
        window->OnCommand(CPlayerSearchWindow::ID_LEVEL_KIND + c.kind, 0, 0);
        // The bounds come from the calculator, capped by the kind's limit.
        window->Criteria().levelMin = c.minimum;
        window->Criteria().levelMax = c.maximum;
        // The bounds were written past the window's commands, so the controls are brought up to
        // date by hand before they are read.
        window->Refresh();
        EXPECT_EQ(Enabled(window, CPlayerSearchWindow::ID_SEARCH), c.searches) << c.kind << " " << c.maximum;
        EXPECT_EQ(window->BoundColour(c.maximum),
                  c.searches ? CPlayerSearchWindow::kWhite : CPlayerSearchWindow::kInvalid);
    }
    // The calculator's answer sets the bound it was opened for.
    window->OnCommand(CPlayerSearchWindow::ID_MAXIMUM, 0, 0);
    ASSERT_TRUE(window->GetCalc().HasParentOrChild());
    window->GetCalc().AppendDigit(4);
    window->OnCommand(CPlayerSearchWindow::ID_CALC, CRyCalcWin::CODE_OK, CPlayerSearchWindow::ID_MAXIMUM);
    // The last case left a minimum of 140, and 4 is stored all the same. The calculator does not
    // hold the maximum above the minimum; a reversed range is stopped at the search button.
    EXPECT_EQ(window->GetCriteria().levelMax, 4);
    EXPECT_FALSE(window->GetCalc().HasParentOrChild());
}

TEST_F(PlayerSearchTest, TheSearchRequestCarriesTheCriteria)
{
    CPlayerSearchWindow* window = OpenSearch();
    ASSERT_NE(window, nullptr);
    for (int i : {1, 3, 4, 5}) window->OnCommand(CPlayerSearchWindow::ID_NATION + i, 0, 0);  // 0 and 2 stay
    window->OnCommand(CPlayerSearchWindow::ID_STATUS_FILTER, 0, 0);
    window->OnCommand(CPlayerSearchWindow::ID_STATUS + 2, 0, 0);
    window->OnCommand(CPlayerSearchWindow::ID_LEVEL_FILTER, 0, 0);
    window->OnCommand(CPlayerSearchWindow::ID_LEVEL_KIND + 3, 0, 0);
    window->Criteria().levelMin = 10;
    window->Criteria().levelMax = 150;
    window->OnCommand(CPlayerSearchWindow::ID_SEARCH, 0, 0);
    CPlayerSearchResultWindow* result = window->GetResultWindow();
    ASSERT_NE(result, nullptr);
    // The search window is hidden and not closed: it still owns the way to the result window and
    // is looked up again for each reply.
    EXPECT_FALSE(window->IsWindowVisible());
    windows_.Update();
    EXPECT_TRUE(result->IsWindowVisible());  // over the hidden search window
    EXPECT_EQ(result->Step(), CPlayerSearchResultWindow::STEP_WAITING);
    EXPECT_EQ(result->Step(), CPlayerSearchResultWindow::STEP_WAITING);  // one request only
    const auto sent = TakeRequests(1);
    ASSERT_EQ(sent.size(), 1u);
    // Nations 0 and 2; status 1 << 2; level kind 3 + 1; 10 to 150.
    EXPECT_EQ(Hex(sent)[0].substr(0, 5), "13 10");
    // The first 12 characters are the type, the subtype and the serial, four bytes of three
    // characters each. Nations 0 and 2 give the mask 1 + 4 = 5, sent in four bytes, and 150 is 00
    // 96.
    EXPECT_EQ(Hex(sent)[0].substr(12), "00 00 00 05 04 04 00 0A 00 96");
    EXPECT_EQ(PendingRequestCount(), 0u);
    // A failed search is asked again on the next step.
    CPlayerIDNotifyObj refused;
    // A negative result ends the wait but not the search, so the next Step sends a new request
    // with a new reply to wait for.
    Deliver(refused, -1);
    EXPECT_FALSE(result->IsSearchDone());
    EXPECT_EQ(result->Step(), CPlayerSearchResultWindow::STEP_WAITING);
    EXPECT_EQ(TakeRequests(1).size(), 1u);
    // A new search window starts from the last search.
    controller_.EndCommand();
    window = OpenSearch();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetCriteria().levelMax, 150);
    // The criteria outlive the window that set them: the command was ended and the window built
    // anew, yet the mask 5 and the maximum 150 are back.
    EXPECT_EQ(window->GetCriteria().NationMask(), 0x5u);
}

TEST_F(PlayerSearchTest, NamesDataAndCommentsComeInBatchesAndTheListShowsAHundred)
{
    CPlayerSearchWindow* window = OpenSearch();
    ASSERT_NE(window, nullptr);
    CPlayerSearchResultWindow* result = Searched(window);
    ASSERT_NE(result, nullptr);
    FoundIds(200);
    ASSERT_EQ(result->GetElements().size(), 200u);
    std::vector<std::pair<int, int>> batches;
    bool failedOnce = false;
    // Each round takes one batch through asking, waiting and answering. The 34 batches expected
    // below fit into the 100 rounds, and the bound ends the loop should the steps never report
    // that all is known.
    for (int guard = 0; guard < 100; ++guard) {
        const int step = result->Step();
        if (step == CPlayerSearchResultWindow::STEP_ALL_KNOWN) break;
        ASSERT_EQ(step, CPlayerSearchResultWindow::STEP_ASKED);
        EXPECT_EQ(result->Step(), CPlayerSearchResultWindow::STEP_ASKED);  // waits for the reply
        const auto sent = TakeRequests(1);
        ASSERT_EQ(sent.size(), 1u);
        if (sent[0][1] == 19 && !failedOnce) {
            // A failed batch is asked again with the same players.
            failedOnce = true;
            CPlayerDataNotifyObj refused;
            // The first data batch is refused once. It is recorded only once below, so the
            // repeated request does not disturb the list of batches.
            Deliver(refused, -5);
            ASSERT_EQ(result->Step(), CPlayerSearchResultWindow::STEP_ASKED);
            const auto again = TakeRequests(1);
            ASSERT_EQ(again.size(), 1u);
            EXPECT_EQ(IdsOf(again[0]), IdsOf(sent[0]));
        }
        batches.push_back(Batch(sent[0]));
        if (batches.size() == 1) {
            // The private chat waits for the name.
            result->OnTimer(16);
            EXPECT_FALSE(Enabled(result, CPlayerSearchResultWindow::ID_CHAT));
        }
        // Player 5 has no name, player 7 is gone by his data.
        Answer(sent[0], {5}, {7}, {});
    }
    // Names come 14 at a time: 14 × 14 + 4 = 200. Player 5 then drops out without a name, so data
    // is asked for 199 players: 85 + 85 + 29. Player 7 drops out by his data, which leaves 198 for
    // the comments: 15 × 13 + 3.
    std::vector<std::pair<int, int>> expected(14, {17, 14});
    expected.emplace_back(17, 4);
    expected.insert(expected.end(), {{19, 85}, {19, 85}, {19, 29}});
    expected.insert(expected.end(), 15, {18, 13});
    expected.emplace_back(18, 3);
    EXPECT_EQ(batches, expected);
    ASSERT_EQ(result->GetElements().size(), 198u);
    EXPECT_EQ(PendingRequestCount(), 0u);

    // The steps only collect what is known; the shown list and the buttons are brought up to date
    // by the timer.
    result->OnTimer(16);
    // The list stops at 100 rows although 198 players are known. The ids 1 to 102 without 5 and 7
    // are exactly 100, so the last row is 102.
    ASSERT_EQ(result->GetShown().size(), 100u);
    EXPECT_EQ(result->GetShown().front().id, 1u);
    EXPECT_EQ(result->GetShown().back().id, 102u);  // 5 and 7 left
    EXPECT_EQ(result->GetList().GetCount(), 100);
    ASSERT_EQ(result->GetList().GetCurSel(), 0);
    EXPECT_TRUE(Enabled(result, CPlayerSearchResultWindow::ID_CHAT));
    // No answer above marked a player as recruiting, so the selected one offers nothing to open.
    EXPECT_FALSE(Enabled(result, CPlayerSearchResultWindow::ID_RECRUIT));
    result->OnCommand(CPlayerSearchResultWindow::ID_CHAT, 0, 0);
    ASSERT_EQ(chats_.size(), 1u);
    EXPECT_TRUE(chats_[0] == CString(u"P1"));
}

TEST_F(PlayerSearchTest, TheResultsShowTheirBannerWithTippedButtonsAndGiveTheOldBannerBack)
{
    // The buttons take their tip texts from the message map, so it is set before the windows are
    // built.
    UseMessages();
    CTitleWindowHolder titles;
    // Another banner is already up when the search starts. The result window replaces it with 67
    // and 3207 and must put back exactly this image and text when it closes.
    ShowTitleWindow(76, 3206, FALSE);
    CPlayerSearchWindow* window = OpenSearch();
    ASSERT_NE(window, nullptr);
    CPlayerSearchResultWindow* result = Searched(window);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(GetTitleWindowImage(), 67);
    EXPECT_EQ(GetTitleWindowText(), 3207);
    for (const auto& [id, head] : {std::pair{int(CPlayerSearchResultWindow::ID_CHAT), u"9089:"},
                                   {int(CPlayerSearchResultWindow::ID_RECRUIT), u"9085:"}}) {
        const auto* button = dynamic_cast<CRyButton*>(result->GetDlgItem(id));
        ASSERT_NE(button, nullptr) << id;
        EXPECT_EQ(button->GetToolTipText().rfind(head, 0), 0u) << id;
    }
    result->OnCommand(CPlayerSearchResultWindow::ID_CLOSE, 0, 0);
    Settle();
    // Closing the results also closes the hidden search window, so the whole command ends.
    EXPECT_EQ(Window<CPlayerSearchWindow>(CPlayerSearchWindow::WINDOW_ID), nullptr);
    EXPECT_EQ(GetTitleWindowImage(), 76);
    EXPECT_EQ(GetTitleWindowText(), 3206);
    // The old banner is on the screen again, so the test takes it down itself.
    DestroyTitleWindow();
}

TEST_F(PlayerSearchTest, ARowTipsItsIconsAndAKnownPlayerOpensThePlayerTip)
{
    UseMessages();
    CPlayerSearchWindow* window = OpenSearch();
    ASSERT_NE(window, nullptr);
    CPlayerSearchResultWindow* result = Searched(window);
    ASSERT_NE(result, nullptr);
    FoundIds(1, 41);
    ASSERT_EQ(result->Step(), CPlayerSearchResultWindow::STEP_ASKED);
    // Only the name is answered here. The row appears with it, while data and comment are still to
    // come.
    Answer(TakeRequests(1)[0], {}, {}, {});
    result->OnTimer(16);
    CListPlayer& list = result->GetList();
    ASSERT_EQ(list.GetCount(), 1);
    // The name alone opens no player tip.
    list.OnHoverItem(list.GetItemAt(0));
    EXPECT_EQ(tips_.GetTip(), nullptr);

    // Every status icon and the levels; tip values 7 and 42.
    ASSERT_EQ(result->Step(), CPlayerSearchResultWindow::STEP_ASKED);
    ASSERT_EQ(Batch(TakeRequests(1)[0]), (std::pair{19, 1}));
    CPlayerDataNotifyObj data;
    CPlayerDataNotifyObj::SData entry;
    entry.m_nCharaID = 41;
    entry.m_byByte4 = 2;
    entry.m_byByte1 = 10;
    entry.m_byByte2 = 20;
    entry.m_byByte3 = 30;
    // The first two bytes carry status bits, two in 0x03 and three in 0x0E. The last two, 7 and
    // 42, come out as the job id and the level of the player tip below.
    const BYTE bytes[5] = {0x03, 0x0E, 0, 7, 42};
    std::copy(std::begin(bytes), std::end(bytes), std::begin(entry.m_byByte5to9));
    data.m_list.AddTail(entry);
    Deliver(data);
    ASSERT_EQ(result->Step(), CPlayerSearchResultWindow::STEP_ASKED);
    Answer(TakeRequests(1)[0], {}, {}, {});
    result->OnTimer(16);
    // The icons are looked up by their place on the screen, so the refreshed row has to be laid
    // out before the cursor is moved over it.
    Settle();
    auto* row = dynamic_cast<CListPlayerItem*>(list.GetItemAt(0));
    ASSERT_NE(row, nullptr);

    // The slot under the cursor gives its text.
    const struct {
        int slot;
        const char16_t* head;
    } icons[] = {{3, u"9084:"}, {4, u"9090:"}, {5, u"9086:"},  {6, u"9092:"},
                 {7, u"9091:"}, {8, u"9009:"}, {11, u"9010:"}, {13, u"9011:"}};
    for (const auto& icon : icons) {
        const CDrawPrimitive* part = row->GetPrim(icon.slot).primitive;
        ASSERT_NE(part, nullptr) << icon.slot;
        const RECT r = part->GetScreenRect();
        // The cursor is put in the middle of the icon. The overlay is stepped before the hover, so
        // the text read afterwards was placed for this slot and is not left from the one before.
        SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        StepTooltipOverlay();
        row->OnHover();
        EXPECT_EQ(ShownTooltip().rfind(icon.head, 0), 0u) << icon.slot;
    }

    // Now that the data is known, hovering the same player opens the tip that the name alone did
    // not. Hovering no item closes it again.
    list.OnHoverItem(row);
    const auto* tip = dynamic_cast<const CDetailInfoPlayers*>(tips_.GetTip());
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->GetData().name, CString(u"P1"));
    EXPECT_EQ(tip->GetData().nation, 2);
    EXPECT_EQ(tip->GetData().jobId, 7);
    EXPECT_EQ(tip->GetData().level, 42);
    EXPECT_EQ(tip->GetData().comment, CString(u"C"));
    list.OnHoverItem(nullptr);
    EXPECT_EQ(tips_.GetTip(), nullptr);
}

TEST_F(PlayerSearchTest, ARecruitmentIsFetchedOnceAndARefusalTakesTheMarkAway)
{
    CPlayerSearchWindow* window = OpenSearch();
    ASSERT_NE(window, nullptr);
    CPlayerSearchResultWindow* result = Searched(window);
    ASSERT_NE(result, nullptr);
    FoundIds(2, 41);
    // Two players fit into one batch of each kind, so three rounds fetch names, data and comments.
    // The data marks both players as recruiting, which enables the recruit button.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(result->Step(), CPlayerSearchResultWindow::STEP_ASKED);
        Answer(TakeRequests(1)[0], {}, {}, {41, 42});
    }
    result->OnTimer(16);
    ASSERT_TRUE(Enabled(result, CPlayerSearchResultWindow::ID_RECRUIT));

    // The first opening asks 19/20; the reply fills the cache.
    result->OnCommand(CPlayerSearchResultWindow::ID_RECRUIT, 0, 0);
    // The result window keeps this one recruit window and opens it again each time, so the
    // reference stays good for the whole test.
    CPlayerSearchRecruitWindow& recruit = result->GetRecruitWindow();
    ASSERT_TRUE(recruit.HasParentOrChild());
    EXPECT_FALSE(result->IsWindowEnabled());
    EXPECT_EQ(recruit.GetState(), CPlayerSearchRecruitWindow::STATE_ASK);
    // Opening only sets the state to ask; the request goes out with the window's timer.
    recruit.OnTimer(16);
    auto sent = TakeRequests(1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Hex(sent)[0].substr(0, 5), "13 14");
    // The request names the player of the first row, 41 or 0x29.
    EXPECT_EQ(Hex(sent)[0].substr(12), "00 00 00 29");
    CPlayerRecruitNotifyObj reply;
    reply.m_strShort = u"Sea hunt";
    reply.m_strLong = u"Bring guns";
    reply.m_byValue = 0x1 | 0x8;  // condition mode, category 2
    reply.m_byValues[0] = 0x5;    // nations 1 and 3
    reply.m_wValues[0] = 10;
    reply.m_wValues[1] = 20;
    Deliver(reply);
    ASSERT_EQ(recruit.GetState(), CPlayerSearchRecruitWindow::STATE_SHOWN);
    ASSERT_NE(recruit.GetRecruit(), nullptr);
    EXPECT_EQ(recruit.GetRecruit()->GetCategory(), 2);
    EXPECT_EQ(recruit.GetRecruit()->GetConditionMode(), 1);
    EXPECT_EQ(recruit.GetRecruit()->GetCondition(0), 1);
    EXPECT_EQ(recruit.GetRecruit()->GetCondition(1), 0);
    EXPECT_EQ(recruit.GetRecruit()->GetCondition(2), 1);
    EXPECT_EQ(recruit.GetRecruit()->GetRangeMax(), 20);
    recruit.OnCommand(CPlayerSearchRecruitWindow::ID_CLOSE, 0, 0);
    Settle();
    EXPECT_FALSE(recruit.HasParentOrChild());
    EXPECT_TRUE(result->IsWindowEnabled());

    // Shown again from the cache without a request.
    result->OnCommand(CPlayerSearchResultWindow::ID_RECRUIT, 0, 0);
    // The window is in the shown state directly after opening, before any timer, and the timer
    // then finds nothing to ask.
    EXPECT_EQ(recruit.GetState(), CPlayerSearchRecruitWindow::STATE_SHOWN);
    recruit.OnTimer(16);
    EXPECT_EQ(PendingRequestCount(), 0u);
    recruit.OnCommand(CPlayerSearchRecruitWindow::ID_CLOSE, 0, 0);
    Settle();

    // The second player's refusal (-2106) takes his mark away; another
    // failure (-1) keeps it.
    for (const auto& [code, keeps] : {std::pair{-1, true}, std::pair{-2106, false}}) {
        result->GetList().SetCurSel(1);
        result->OnCommand(CPlayerSearchResultWindow::ID_LIST, CListBaseChild::CODE_SELECT, 0);
        ASSERT_TRUE(Enabled(result, CPlayerSearchResultWindow::ID_RECRUIT));
        result->OnCommand(CPlayerSearchResultWindow::ID_RECRUIT, 0, 0);
        recruit.OnTimer(16);
        sent = TakeRequests(1);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(Hex(sent)[0].substr(12), "00 00 00 2A");
        CPlayerRecruitNotifyObj refused;
        Deliver(refused, code);
        // A failed reply closes the recruit window during the delivery itself, without a close
        // command or a Settle, and gives the result window back to the user.
        EXPECT_FALSE(recruit.HasParentOrChild());
        EXPECT_TRUE(result->IsWindowEnabled());
        EXPECT_EQ(Enabled(result, CPlayerSearchResultWindow::ID_RECRUIT), keeps) << code;
    }
}

}  // namespace
