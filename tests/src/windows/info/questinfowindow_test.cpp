// The quest information window opened through the command controller's
// opener with the answer's party list: the own and party views, giving the
// quest up against the test game server, the outline's stars and required
// skills, and a step list longer than the step pane's places.
#include "windows/info/questinfowindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../../ui/command_window_fixture.h"
#include "game/model/party.h"
#include "windows/info/infowindows.h"

namespace {

using uitest::kOwnCharacter;
constexpr int kQuestInfoWindow = CQuestInfoWindow::WINDOW_ID;
// kFriend and kOtherFriend are joined to the party by the party view test. kStranger appears there
// only in the answer's list, so the window has to leave that entry out.
constexpr DWORD kFriend = 0x01000005;
constexpr DWORD kStranger = 0x01000006;
constexpr DWORD kOtherFriend = 0x01000007;

// One line of the answer. finished goes into m_dwFlag, where 1 means the quest is done, and an
// empty quest name stands for a member without a quest.
struct SEntry {
    DWORD id;
    const char16_t* quest;
    DWORD finished;
};

// The window is given the addresses of quest_ and party_ when the factory is registered. A test
// therefore fills the two records first and calls Open afterwards, and can still read the records
// once the window is gone.
class QuestInfoWindowTest : public uitest::CommandWindowTest {
protected:
    void SetUp() override
    {
        CommandWindowTest::SetUp();
        // A fatal assertion in the base set-up only returns from that function, so without this
        // check the rest would run on a half-built fixture.
        if (HasFatalFailure()) return;
        // Being static, the map is made in the first test's set-up and the same pointer is handed
        // over again in the later ones. A message a test looks for by number has to be in this
        // list.
        static const CFormatMessageMap* const messages = testsupport::MakeNumberedMessages(
            {620, 625, 841, 3108, 3110, 3112, 9076, 30054, 30055, 30056, 30057, 30058});
        CDataContext::Current().SetGameMessageMap(0, messages);
        Factory([&](CCommandWindowFactory& f) {
            RegisterInfoWindows(f, &core_, nullptr, nullptr, nullptr, {&quest_, &party_});
        });
    }

    // Keeps the entries in the order given and opens the window through the controller, whose
    // answer must be 1. The window is looked up only after one update, and the result can be null,
    // so callers assert on it before using it.
    CQuestInfoWindow* Open(const std::vector<SEntry>& entries)
    {
        auto list = std::make_shared<CQuestPartyInfoList>();
        for (const SEntry& e : entries) {
            auto info = std::make_unique<CQuestPartyInfo>();
            info->m_dwId = e.id;
            info->m_strName = CString(e.quest);
            info->m_dwFlag = e.finished;
            list->Add(std::move(info));
        }
        EXPECT_EQ(controller_.OpenQuestInfoWindow(std::shared_ptr<const CQuestPartyInfoList>(list), {}), 1);
        windows_.Update();
        return Window<CQuestInfoWindow>(kQuestInfoWindow);
    }
    // The members share one name, so the checks tell them apart by id. Which members joined
    // decides the rows of the party view.
    void Join(DWORD id, BYTE nation)
    {
        CRyPartyMember member;
        member.m_dwID = id;
        member.m_strName = CString(u"Mate");
        member.m_byFlag = nation;
        party_.AddMember(member);
    }
    // Appends steps with ids from 100 up, of which the first reached ones carry the flag 1.
    // AddSteps(12, 4) gives 100 to 111 with 100 to 103 reached. The second value wraps at 13 and
    // stays within 0 to 12. Nothing is cleared here, so a test with several cases empties m_steps
    // itself.
    void AddSteps(int count, int reached)
    {
        for (int i = 0; i < count; ++i) {
            CQuestInfoStep step;
            step.InitStep(DWORD(100 + i), BYTE(i % 13), i < reached ? 1 : 0, CString(u"step"), 0);
            quest_.GetProgress().AddStep(step);
        }
    }
    // The window's client list, then its pane's, the outline's and the
    // progress pane's, or the party view's.
    static std::vector<uitest::SDrawn> Client(CQuestInfoWindow* window)
    {
        std::vector<uitest::SDrawn> out = uitest::ReadDrawList(window->GetDrawLink(CRyBaseWindow::LIST_CLIENT));
        if (const CMemberQuestInfoChild* members = window->GetMemberPane()) {
            const auto more = uitest::ReadDrawList(members->GetDrawLink(CRyBaseWindow::LIST_CLIENT));
            out.insert(out.end(), more.begin(), more.end());
        }
        // In the party view there is no own-view pane, so the list ends with the member pane's
        // draws. In the own view the progress pane may be missing as well, which is why the loop
        // below skips null parts.
        CQuestTabPane* pane = window->GetPane();
        if (!pane) return out;
        const CRyBaseWindow* parts[] = {pane, &pane->GetOutline(), pane->GetProgress()};
        for (const CRyBaseWindow* part : parts) {
            if (!part) continue;
            const auto more = uitest::ReadDrawList(part->GetDrawLink(CRyBaseWindow::LIST_CLIENT));
            out.insert(out.end(), more.begin(), more.end());
        }
        return out;
    }
    // Searches the window together with its panes, so a message counts as shown wherever it is
    // drawn.
    static bool Shows(CQuestInfoWindow* window, int message)
    {
        for (const auto& d : Client(window))
            if (d.message == message) return true;
        return false;
    }
    static int CountGraphic(const std::vector<uitest::SDrawn>& drawn, int graphic)
    {
        int n = 0;
        for (const auto& d : drawn) n += d.graphic == graphic ? 1 : 0;
        return n;
    }
    BOOL GiveUpEnabled(CQuestInfoWindow* window)
    {
        return window->GetDlgItem(CQuestInfoWindow::ID_GIVE_UP)->IsWindowEnabled();
    }

    // Both are new for each test but shared by the cases inside one test, so a looping test has to
    // set or clear what the case before it left.
    CQuestRecord quest_;
    CRyParty party_;
};

// party_ stays empty here, so the grid has no second cell for the party view. An unfinished quest
// of one's own is what leaves the give-up button enabled.
TEST_F(QuestInfoWindowTest, AloneTheGridHoldsOnlyTheOwnCell)
{
    auto* window = Open({{kOwnCharacter, u"Find the map", 0}});
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetGrid().GetCount(), 1);
    EXPECT_TRUE(window->IsOwnView());
    EXPECT_TRUE(GiveUpEnabled(window));
}

// The party holds three members and the answer four entries. Two entries must become rows: the own
// one belongs to the other view, and the stranger is not in the party.
TEST_F(QuestInfoWindowTest, PartyViewListsOnlyOtherMembersInTheParty)
{
    Join(kOwnCharacter, 1);
    Join(kFriend, 2);
    Join(kOtherFriend, 3);
    auto* window = Open({{kOwnCharacter, u"Mine", 0},
                         {kFriend, u"", 0},
                         {kStranger, u"Left the party", 0},
                         {kOtherFriend, u"Done quest", 1}});
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->GetGrid().GetCount(), 2);
    // The last argument is the grid cell: 0 is the own view and 1 the party view. The handler is
    // called directly, so the change can be checked on the next line without an update.
    window->OnCommand(CQuestInfoWindow::ID_GRID, CSelectGridChild::CODE_SELECT, 1);
    EXPECT_FALSE(window->IsOwnView());
    EXPECT_FALSE(GiveUpEnabled(window));
    // The party view is a pane of its own in the own view's place.
    EXPECT_EQ(window->GetPane(), nullptr);
    const CMemberQuestInfoChild* members = window->GetMemberPane();
    ASSERT_NE(members, nullptr);
    EXPECT_EQ(members->GetParent(), window);
    EXPECT_EQ(members->GetId(), 30091);
    RECT paneRect;
    members->GetWindowRect(&paneRect);
    // The cast makes a point of the rectangle's left and top only. Right and bottom stay in screen
    // coordinates, so just the corner is compared below.
    window->ScreenToClient(reinterpret_cast<POINT*>(&paneRect.left));
    EXPECT_EQ(paneRect.left, 96);
    EXPECT_EQ(paneRect.top, 0);
    // Each row framed 388 x 64 from (28, y - 14) of the pane.
    std::vector<RECT> frames;
    // A frame has no id of its own to look for. It is found by what it lacks: a draw tagged with a
    // member but without still, graphic, text or message.
    for (const auto& d : uitest::ReadDrawList(members->GetDrawLink(CRyBaseWindow::LIST_CLIENT)))
        if (d.user == kFriend || d.user == kOtherFriend)
            if (d.stillGroup < 0 && d.graphic < 0 && d.text.empty() && d.message < 0) frames.push_back(d.rect);
    ASSERT_EQ(frames.size(), 2u);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].left, 28);
        // Rows start at y 54 and are 72 apart, so the frames' tops are 40 and 112. With a height
        // of 64 that leaves 8 pixels between two frames.
        EXPECT_EQ(frames[i].top, 54 + 72 * LONG(i) - 14);
        EXPECT_EQ(frames[i].right - frames[i].left, 388);
        EXPECT_EQ(frames[i].bottom - frames[i].top, 64);
    }
    // Back to the own view: the party pane goes.
    window->OnCommand(CQuestInfoWindow::ID_GRID, CSelectGridChild::CODE_SELECT, 0);
    EXPECT_EQ(window->GetMemberPane(), nullptr);
    EXPECT_NE(window->GetPane(), nullptr);
    // The check above went back to the own view, so the party view is chosen again before its
    // draws are read.
    window->OnCommand(CQuestInfoWindow::ID_GRID, CSelectGridChild::CODE_SELECT, 1);

    const auto drawn = Client(window);
    std::vector<DWORD> rows;
    std::vector<LONG> stillTops;
    // Each row has one still of group 99 tagged with its member, which gives both the order of the
    // rows and their distance.
    for (const auto& d : drawn)
        if (d.stillGroup == 99) {
            rows.push_back(d.user);
            stillTops.push_back(d.rect.top);
        }
    EXPECT_EQ(rows, (std::vector<DWORD>{kFriend, kOtherFriend}));
    ASSERT_EQ(stillTops.size(), 2u);
    EXPECT_EQ(stillTops[1] - stillTops[0], 72);
    // No quest: 3112 on the friend's row; finished: the mark on the other.
    int noQuest = 0;
    for (const auto& d : drawn) noQuest += d.message == 3112 && d.user == kFriend ? 1 : 0;
    EXPECT_EQ(noQuest, 1);
    int finished = 0;
    for (const auto& d : drawn) finished += d.graphic == 131207 && d.user == kOtherFriend ? 1 : 0;
    EXPECT_EQ(finished, 1);
    // The count over the whole window rules out a second mark, for instance on the friend's
    // unfinished row.
    EXPECT_EQ(CountGraphic(drawn, 131207), 1);
}

TEST_F(QuestInfoWindowTest, FinishedQuestCannotBeGivenUpAndItsMarkBlinks)
{
    auto* window = Open({{kOwnCharacter, u"Done", 1}});
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(GiveUpEnabled(window));
    // The command goes straight to the handler, past the disabled button, so the handler itself
    // has to refuse a finished quest.
    window->OnCommand(CQuestInfoWindow::ID_GIVE_UP, 0, 0);
    EXPECT_FALSE(window->IsQuestionOpen());
    EXPECT_FALSE(window->GetQuestion().HasParentOrChild());
    ASSERT_NE(window->GetFinishedGlow(), nullptr);
    // Two draws of the graphic: the mark and the glow over it. A finished row of the party view
    // has only one.
    EXPECT_EQ(CountGraphic(Client(window), 131207), 2);
}

// The opener still succeeds when the answer lacks the player's own entry. The own view then shows
// 3112, the message for no quest, and giving up is refused both by the button and by the handler.
TEST_F(QuestInfoWindowTest, WithoutTheOwnEntryTheViewShowsNoQuest)
{
    auto* window = Open({{kFriend, u"Theirs", 0}});
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(Shows(window, 3112));
    EXPECT_FALSE(GiveUpEnabled(window));
    window->OnCommand(CQuestInfoWindow::ID_GIVE_UP, 0, 0);
    EXPECT_FALSE(window->IsQuestionOpen());
}

// The question depends on the progress: in state 5 with 3 of 10 items held it is 3110, while with
// none held, or in state 0 without counters, it is 3108. Each case first answers no, then asks
// again and answers yes.
TEST_F(QuestInfoWindowTest, GiveUpAsksByKindAndYesSendsTheOwnId)
{
    struct SCase {
        DWORD mode;
        std::vector<DWORD> counters;  // item, needed, held
        int question;
    };
    const SCase cases[] = {
        {5, {1500100, 10, 3}, 3110},
        {5, {1500100, 10, 0}, 3108},
        {0, {}, 3108},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.question);
        quest_.GetProgress().m_dwState = c.mode;
        // The counters are appended one by one, so those of the previous case must go first or the
        // window would read the old triple.
        quest_.GetProgress().m_counters.m_values.RemoveAll();
        for (DWORD v : c.counters) quest_.GetProgress().m_counters.m_values.Add(v);
        auto* window = Open({{kOwnCharacter, u"Mine", 0}});
        ASSERT_NE(window, nullptr);
        window->OnCommand(CQuestInfoWindow::ID_GIVE_UP, 0, 0);
        ASSERT_TRUE(window->IsQuestionOpen());
        EXPECT_TRUE(uitest::ShowsMessage(window->GetQuestion().GetDrawLink(CRyBaseWindow::LIST_CLIENT), c.question));
        // While the question is open the quest window takes no input.
        EXPECT_FALSE(window->IsWindowEnabled());
        // No: the window takes input again and may ask once more.
        window->OnCommand(CQuestInfoWindow::ID_QUESTION, 1, 0);
        EXPECT_FALSE(window->IsQuestionOpen());
        EXPECT_TRUE(window->IsWindowEnabled());
        window->OnCommand(CQuestInfoWindow::ID_GIVE_UP, 0, 0);
        ASSERT_TRUE(window->IsQuestionOpen());
        // Yes: 17/21 with the own id, and the command ends.
        window->OnCommand(CQuestInfoWindow::ID_QUESTION, 0, 0);
        const auto sent = TakeRequests(1);
        ASSERT_EQ(sent.size(), 1u);
        const auto& r = sent[0];
        ASSERT_EQ(r.size(), 8u);
        EXPECT_EQ(r[0], 17);
        EXPECT_EQ(r[1], 21);
        // The id follows in bytes 4 to 7, highest byte first. Bytes 2 and 3 are not compared.
        EXPECT_EQ(DWORD(r[4]) << 24 | DWORD(r[5]) << 16 | DWORD(r[6]) << 8 | r[7], kOwnCharacter);
        controller_.EndCommand();
        windows_.Update();
        EXPECT_EQ(Window<CQuestInfoWindow>(kQuestInfoWindow), nullptr);
    }
}

TEST_F(QuestInfoWindowTest, LevelStarsAndRequiredSkillsAboveTheOwnLevel)
{
    struct SCase {
        BYTE level;
        int filled;
    };
    // There are ten stars in every case, graphic 233 for a filled one and 234 for an empty one.
    // Level 4 gives four of the first and six of the second.
    for (const SCase c : {SCase{10, 10}, SCase{0, 0}, SCase{4, 4}}) {
        SCOPED_TRACE(int(c.level));
        quest_.GetOutline().m_byValue3 = c.level;
        // Skill 12 needs 5 and the player has 3; skill 14 needs 2, has 6.
        quest_.GetOutline().m_key = CItemID(12u | 5u << 16 | 3u << 24, 14u | 2u << 16 | 6u << 24, 0);
        auto* window = Open({{kOwnCharacter, u"Mine", 0}});
        ASSERT_NE(window, nullptr);
        const auto drawn = Client(window);
        EXPECT_EQ(CountGraphic(drawn, 233), c.filled);
        EXPECT_EQ(CountGraphic(drawn, 234), 10 - c.filled);
        std::vector<std::pair<DWORD, D3DCOLOR>> levels;
        for (const auto& d : drawn)
            if (d.id == CQuestInfoWindow::ID_SKILL && !d.text.empty()) levels.emplace_back(d.user, d.colour);
        // Each skill is packed with its id in the low 16 bits, the needed level from bit 16 and
        // the player's level from bit 24. Skill 12 with 3 of 5 is drawn in kShort, skill 14 with 6
        // of 2 in white, and the zero third value adds no row.
        EXPECT_EQ(levels, (std::vector<std::pair<DWORD, D3DCOLOR>>{{12, CQuestInfoWindow::kShort}, {14, 0xFFFFFFFF}}));
        controller_.EndCommand();
        windows_.Update();
    }
}

// The pane has as many places as there are steps, up to ten. The selected place is the last
// reached step, held to the last place: 4 of 12 reached selects index 3, 12 of 12 selects 9
// instead of 11. With none reached it is 0, and a finished quest selects its last step, index 4 of
// 5, whatever was reached.
TEST_F(QuestInfoWindowTest, StepPaneShowsTenPlacesAndSelectsTheLastReached)
{
    struct SCase {
        int steps, reached;
        DWORD finished;
        int places, selected;
    };
    const SCase cases[] = {
        {12, 4, 0, 10, 3},
        {12, 12, 0, 10, 9},
        {5, 0, 0, 5, 0},
        {5, 2, 1, 5, 4},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.steps * 100 + c.reached);
        quest_.GetProgress().m_steps.RemoveAll();
        AddSteps(c.steps, c.reached);
        auto* window = Open({{kOwnCharacter, u"Mine", c.finished}});
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->GetStepPlaces(), c.places);
        EXPECT_EQ(window->GetStep(), c.selected);
        CQuestInfoProgressInfoChild* steps = window->GetStepPane();
        ASSERT_NE(steps, nullptr);
        int buttons = 0;
        // All the button objects can be asked for, used or not. Having a parent tells which of
        // them were really created as windows.
        for (int i = 0; i < CQuestInfoWindow::kStepPlaces; ++i)
            buttons += steps->GetButton(i).HasParentOrChild() ? 1 : 0;
        EXPECT_EQ(buttons, c.places);
        EXPECT_EQ(steps->GetButton(c.selected).GetCheck(), 1);
        controller_.EndCommand();
        windows_.Update();
    }
}

TEST_F(QuestInfoWindowTest, ClosingClearsTheQuestRecords)
{
    quest_.GetOutline().m_byValue3 = 7;
    quest_.GetProgress().m_dwState = 5;
    ASSERT_NE(Open({{kOwnCharacter, u"Mine", 0}}), nullptr);
    controller_.CancelCommand();
    windows_.Update();
    EXPECT_EQ(Window<CQuestInfoWindow>(kQuestInfoWindow), nullptr);
    EXPECT_EQ(quest_.GetOutline().m_byValue3, 0);
    // The cleared state is 3, not 0, since 0 is itself a state in which a quest can be under way.
    EXPECT_EQ(quest_.GetProgress().m_dwState, 3u);
}

}  // namespace
