// The hired assistant's recruitment and auto-sail windows opened through
// the command controller's openers, worked through their controls, and the
// requests the test game server receives.
#include "windows/service/assistantautosail.h"
#include "windows/service/assistantposition.h"
#include "windows/service/assistantrecruit.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <set>

#include "assistant_fixture.h"
#include "message_files.h"

namespace {

using uitest::Drawn;
using uitest::DrawnMessages;

// The target the recruit window's request must name. It shows up in the sent bytes as 01 00 00 02.
constexpr DWORD kHireTarget = 0x01000002;

// A recruitment list with the hire flag, the target and one cost for all candidates. Ids count up
// from 40 in the order of the names, so the second candidate is 41, or 0x29 in the request.
CAssistantList Candidates(std::initializer_list<const char*> names, DWORD hireFlag, LONG cost)
{
    CAssistantList data;
    data.m_dwValue = hireFlag;
    data.m_dwTrailing[0] = kHireTarget;
    data.m_dwTrailing[1] = DWORD(cost);
    const DWORD look[4] = {0, 0, 0, 0};
    const DWORD worn[5] = {0, 0, 0, 0, 0};
    LONG id = 40;
    for (const char* name : names) data.AddAssistant(id++, name, look, worn, 2, 2);
    return data;
}

// Destinations of (town, options of (blocked, days, cost)).
struct SOption {
    // blocked is 0 for an open option; any other value closes it. Voyage narrows it to a byte and
    // the days to 16 bits.
    LONG blocked, days, cost;
};
// A voyage record for the assistant Mara with the given block, permits, sailors and towns. Towns
// may be passed in any order, because the routes come out sorted by the days of their first
// option.
std::unique_ptr<CAssistantAutosailData> Voyage(LONG block, LONG permits, WORD sailors,
                                               std::initializer_list<std::pair<LONG, std::vector<SOption>>> towns)
{
    auto data = std::make_unique<CAssistantAutosailData>();
    data->m_dwValue1 = DWORD(block);
    data->m_dwValue2 = DWORD(permits);
    data->m_strName = u"Mara";
    data->m_dwNameValue[0] = 2;
    data->m_dwNameValue[1] = 80;
    data->m_ship.SetSailors(sailors);
    data->m_ship.SetMaxSailors(40);
    for (const auto& [town, options] : towns) {
        // Room for three options, so a town must not be given more. The number really filled goes
        // to InsertRoute with the array.
        SAssistantRouteSource points[3];
        int n = 0;
        for (const SOption& o : options) {
            points[n].byFlag = BYTE(o.blocked);
            points[n].wValueA = WORD(o.days);
            points[n].dwValueB = DWORD(o.cost);
            ++n;
        }
        data->InsertRoute(town, n, points);
    }
    return data;
}

// A position record's slot: id, current position, aptitudes; skills of
// (id, flag, the six states by position).
struct SPositionSkill {
    // states has one entry for each of the six positions. They go to columns 8 to 13 of the skill
    // table, so the state for position 3 is in column 11.
    DWORD id, flag;
    std::array<DWORD, 6> states;
};
void PlacePositions(CAssistantPositionData& data, int slot, LONG id, int position,
                    std::initializer_list<SPositionSkill> skills = {})
{
    // Writes into the record's own entry for the slot. As the count goes up at the end, a slot
    // should be placed once.
    CAssistantSkills& s = *data.PlaceEntry(slot);
    s.m_nId = id;
    s.m_strName = u"Mate";
    s.m_byValue = 2;
    s.m_dwValue2 = DWORD(position);
    // Aptitudes 10, 20, 30, 40, 50 and 60, different for each position.
    for (int k = 0; k < 6; ++k) s.m_byTail[k] = BYTE(10 * (k + 1));
    int row = 0;
    for (const SPositionSkill& skill : skills) {
        s.m_dwTable[row][0] = skill.id;
        s.m_dwTable[row][1] = skill.flag;
        for (int k = 0; k < 6; ++k) s.m_dwTable[row][8 + k] = skill.states[std::size_t(k)];
        ++row;
    }
    ++data.m_dwCount;
}

// Openers for the three windows. Each one calls the controller, settles and returns the window
// found under its number, or null, which the tests check before they go on.
class AssistantWindowTest : public assistanttest::AssistantRigTest {
protected:
    CAssistantRecruitWindow* OpenRecruit(const CAssistantList& data)
    {
        EXPECT_EQ(Open(&CCommandController::OpenAssistantRecruitWindow, 85, data), 1);
        Settle();
        return Window<CAssistantRecruitWindow>(30116);
    }
    CAssistantChangePositionWindow* OpenPositions(const CAssistantPositionData& data)
    {
        EXPECT_EQ(Open(&CCommandController::OpenAssistantChangePositionWindow, 87, data), 1);
        Settle();
        return Window<CAssistantChangePositionWindow>(30064);
    }
    static void Choose(CAssistantChangePositionWindow* window, int position)
    {
        // Setting the row doesn't tell the window, so the select notice is posted as well. Rows
        // are in the order of the positions, so the row number is the position. The caller has to
        // call Settle before checking the effect.
        window->GetList().SetCurSel(position);
        window->PostCommand(CAssistantChangePositionWindow::ID_LIST, CListBaseChild::CODE_SELECT, position);
    }
    CAssistantAutosailWindow* OpenVoyage(const CAssistantAutosailData& data)
    {
        // std::any holds its own copy of the record, so what is passed on doesn't depend on the
        // caller's pointer.
        EXPECT_EQ(Open(&CCommandController::OpenAssistantAutosailWindow, 89, std::any(data)), 1);
        Settle();
        auto* window = Window<CAssistantAutosailWindow>(30086);
        // One 16 ms tick after opening, because the tests expect the window to be ready when they
        // get it. The null check is needed since this function can't stop the test itself.
        if (window) window->OnTimer(16);
        Settle();
        return window;
    }
};

TEST_F(AssistantWindowTest, RecruitHiresOnlyWhatThePurseCanPay)
{
    struct Case {
        const char* name;
        DWORD hireFlag;
        LONG purse;
        bool enabled;
        bool costRed;
    };
    // The limit is inclusive: 500 gold pays a cost of 500, while 499 closes the button and turns
    // the cost red. Without the hire flag the button is closed too, but the cost isn't red, as 900
    // would pay it.
    const Case cases[] = {
        {"gold equal to the cost", 1, 500, true, false},
        {"one gold short", 1, 499, false, true},
        {"no hire flag", 0, 900, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The purse is set before the window opens, so its first drawing already shows the case's
        // state.
        SetPurse(c.purse);
        CAssistantRecruitWindow* window = OpenRecruit(Candidates({"Anna", "Bo"}, c.hireFlag, 500));
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(Enabled(window, CAssistantRecruitWindow::ID_HIRE), c.enabled);
        bool costRed = false, purseRed = false;
        for (const auto& part : Drawn(Client(window->GetGold()), CAssistantRecruitGoldChird::ID_COST))
            costRed = costRed || part.colour == 0xFFFF8080u;
        for (const auto& part : Drawn(Client(window->GetGold()), CAssistantRecruitGoldChird::ID_PURSE))
            purseRed = purseRed || part.colour == 0xFFFF8080u;
        EXPECT_EQ(costRed, c.costRed);
        // It is the cost that turns red when the gold is short, never the purse line.
        EXPECT_FALSE(purseRed);
        // Enter on the list asks only when hiring is open.
        window->PostCommand(CAssistantRecruitWindow::ID_LIST, CListBaseChild::CODE_ENTER, 0);
        Settle();
        // Enter is a second way to the question besides the button, and it has to obey the same
        // condition.
        EXPECT_EQ(window->GetQuestion().HasParentOrChild() != 0, c.enabled);
        window->Close(0);
        Settle();
    }
    EXPECT_EQ(PendingRequestCount(), 0u);
}

TEST_F(AssistantWindowTest, RecruitRowsWidenForLongNamesAndHireSendsTheChosenCandidate)
{
    SetPurse(1000);
    // Forty narrow letters in the fixed-metric font pass 160 pixels.
    CAssistantRecruitWindow* window =
        OpenRecruit(Candidates({"Anna", "Wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww"}, 1, 500));
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->GetRows().size(), 2u);
    const int wide = MeasureTextWidth(window->GetRows()[1].name.GetString());
    // Makes sure the name really is too long in the font in use. Otherwise the checks on the wider
    // list would prove nothing.
    ASSERT_GT(wide, 160);
    // The content spans the widest row (its margins included).
    EXPECT_GE(window->GetList().GetContentRect().right - window->GetList().GetContentRect().left, wide + 80);
    EXPECT_NE(window->GetList().GetHScrollBar(), nullptr);
    // The second candidate, asked about, then hired.
    window->GetList().SetCurSel(1);
    // Selecting is done in two steps, the row and then the notice, and the window's own selection
    // follows the notice.
    window->PostCommand(CAssistantRecruitWindow::ID_LIST, CListBaseChild::CODE_SELECT, 1);
    Settle();
    EXPECT_EQ(window->GetSelected(), 1);
    window->PostCommand(CAssistantRecruitWindow::ID_HIRE, 0, 0);
    Settle();
    ASSERT_TRUE(window->GetQuestion().HasParentOrChild());
    EXPECT_FALSE(DrawnMessages(window->GetQuestion().GetDrawLink(CRyBaseWindow::LIST_CLIENT), 4111).empty());
    window->PostCommand(CAssistantRecruitWindow::ID_QUESTION, 0, 0);
    Settle();
    // 01 00 00 02 is the target and 00 00 00 29 the id 41 of the second candidate. The window is
    // gone right after sending and doesn't wait for an answer.
    EXPECT_EQ(Sent(), "11 04 00 5A SS SS 00 01 00 00 02 00 00 00 29");
    EXPECT_EQ(Window<CAssistantRecruitWindow>(30116), nullptr);
}

TEST_F(AssistantWindowTest, VoyageOkNeedsPermitsSailorsAndAnOpenRouteButNotGold)
{
    struct Case {
        const char* name;
        LONG block, permits;
        WORD sailors;
        LONG blocked, purse;
        bool ok;
        bool permitsRed, costRed;
    };
    // The first row is the one where all is in order, and each of the others changes one value.
    // The last one shows that 100 gold for a voyage of 1200 turns the cost red but leaves OK open.
    const Case cases[] = {
        {"everything in place", 0, 2, 30, 0, 5000, true, false, false},
        {"no permits", 0, 0, 30, 0, 5000, false, true, false},
        {"route blocked", 0, 2, 30, 1, 5000, false, false, false},
        {"voyage refused", 1, 2, 30, 0, 5000, false, false, false},
        {"no sailors", 0, 2, 0, 0, 5000, false, false, false},
        {"gold short", 0, 2, 30, 0, 100, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetPurse(c.purse);
        auto data = Voyage(c.block, c.permits, c.sailors, {{12, {{c.blocked, 6, 1200}}}});
        CAssistantAutosailWindow* window = OpenVoyage(*data);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->IsReady());
        EXPECT_EQ(Enabled(window, CAssistantAutosailWindow::ID_OK), c.ok);
        const auto permits = DrawnMessages(Client(window->GetState()), 920);
        ASSERT_EQ(permits.size(), 1u);
        // The permits line, message 920, is always drawn once. With no permits left it changes its
        // colour instead of disappearing.
        EXPECT_EQ(permits[0].colour, c.permitsRed ? 0xFFFF8080u : 0xFFFFFFFFu);
        bool costRed = false, purseRed = false;
        for (const auto& part : Drawn(Client(window->GetState()), CAssistantAutoSailStateChild::ID_VOYAGE))
            costRed = costRed || (part.message < 0 && part.colour == 0xFFFF8080u);
        for (const auto& part : Drawn(Client(window->GetState()), CAssistantAutoSailStateChild::ID_PURSE))
            purseRed = purseRed || part.colour == 0xFFFF8080u;
        EXPECT_EQ(costRed, c.costRed);
        EXPECT_FALSE(purseRed);
        // The refusal shows its reason under the assistant.
        EXPECT_EQ(DrawnMessages(Client(window->GetUnder()), 28004).size(), c.block ? 1u : 0u);
        window->Close(0);
        Settle();
    }
    EXPECT_EQ(PendingRequestCount(), 0u);
}

TEST_F(AssistantWindowTest, VoyageRoutesDestinationListAndTheAnswerTimeOut)
{
    SetPurse(5000);
    // The first options take 9, 4, 10, 11, 12 and 13 days. Sorted, that makes town 13 destination
    // 0 and town 12 destination 1, which is why choosing entry 1 in the drop list below means town
    // 12.
    auto data = Voyage(0, 3, 30,
                       {{12, {{0, 9, 900}}},
                        {13, {{0, 4, 400}, {0, 5, 500}, {1, 6, 600}}},
                        {14, {{0, 10, 10}}},
                        {15, {{0, 11, 10}}},
                        {16, {{0, 12, 10}}},
                        {17, {{0, 13, 10}}}});
    CAssistantAutosailWindow* window = OpenVoyage(*data);
    ASSERT_NE(window, nullptr);
    // Ordered by the first option's days: town 13 first.
    EXPECT_EQ(window->GetData().GetRoute(0)->m_nValue, 13);
    // Town 13 has three options; the third is blocked.
    window->PostCommand(CAssistantAutosailWindow::ID_ROUTE + 2, 0, 0);
    Settle();
    // A blocked option can still be chosen and looked at; it just keeps OK closed.
    EXPECT_EQ(window->GetSelectedRoute(), 2);
    EXPECT_FALSE(Enabled(window, CAssistantAutosailWindow::ID_OK));
    // Town 12 (one option) through the drop list: route 2 stays chosen,
    // no days nor cost, OK closed; the second and third buttons change
    // nothing.
    window->PostCommand(CAssistantAutosailWindow::ID_DROP, 0, 0);
    Settle();
    ASSERT_TRUE(window->GetDestinationList().HasParentOrChild());
    // Height is 12 pixels plus 20 for each row. Six towns would need 132, but the list stops at
    // five rows, 12 + 5 * 20 = 112, while its count is still 6.
    EXPECT_EQ(window->GetDestinationList().GetRect().bottom - window->GetDestinationList().GetRect().top, 112);
    EXPECT_EQ(window->GetDestinationList().GetCount(), 6);
    window->PostCommand(CAssistantAutosailWindow::ID_LIST, CRyComboBox::CODE_CHOOSE, 1);
    Settle();
    EXPECT_FALSE(window->GetDestinationList().HasParentOrChild());
    EXPECT_EQ(window->GetSelectedDestination(), 1);
    // The chosen route number isn't reset by a new destination. Town 12 has no third option, so
    // there is nothing to show or to send until a route it does have is chosen.
    EXPECT_EQ(window->GetSelectedRoute(), 2);
    EXPECT_TRUE(DrawnMessages(Client(window->GetState()), 28006).empty());
    EXPECT_FALSE(Enabled(window, CAssistantAutosailWindow::ID_OK));
    for (int route : {1, 2}) {
        window->PostCommand(CAssistantAutosailWindow::ID_ROUTE + route, 0, 0);
        Settle();
        EXPECT_EQ(window->GetSelectedRoute(), 2);
    }
    window->PostCommand(CAssistantAutosailWindow::ID_ROUTE, 0, 0);
    Settle();
    EXPECT_EQ(window->GetSelectedRoute(), 0);
    EXPECT_EQ(DrawnMessages(Client(window->GetState()), 28006).size(), 1u);
    ASSERT_TRUE(Enabled(window, CAssistantAutosailWindow::ID_OK));
    // Yes sends the town as 16 bits and the route byte; no answer within
    // 10,001 ms shows 1176.
    window->PostCommand(CAssistantAutosailWindow::ID_OK, 0, 0);
    Settle();
    ASSERT_TRUE(window->GetQuestion().HasParentOrChild());
    window->PostCommand(CAssistantAutosailWindow::ID_QUESTION, 0, 0);
    Settle();
    // 00 0C is town 12, not its place in the list, and the last 00 is route 0.
    EXPECT_EQ(Sent(), "11 04 00 61 SS SS 00 01 00 00 01 00 0C 00");
    ASSERT_TRUE(window->IsRequestPending());
    window->OnTimer(10000);
    // 10,000 ms is still within the wait. The next call brings it to 10,001, and one more tick is
    // given before the error is looked for.
    EXPECT_FALSE(window->IsErrorShown());
    window->OnTimer(1);
    window->OnTimer(1);
    ASSERT_TRUE(window->IsErrorShown());
    EXPECT_FALSE(DrawnMessages(window->GetErrorBox().GetDrawLink(CRyBaseWindow::LIST_CLIENT), 1176).empty());
}

TEST_F(AssistantWindowTest, DestinationListHeightFollowsTheCount)
{
    struct Case {
        int towns;
        LONG height;
    };
    // 12 + 20 = 32 for one town and 12 + 2 * 20 = 52 for two.
    for (const Case& c : {Case{1, 32}, Case{2, 52}}) {
        SCOPED_TRACE(c.towns);
        // Both lists are named variables, so the arrays behind them last until Voyage has read
        // them. The conditional below then just picks one of the two.
        std::initializer_list<std::pair<LONG, std::vector<SOption>>> one = {{12, {{0, 1, 1}}}};
        std::initializer_list<std::pair<LONG, std::vector<SOption>>> two = {{12, {{0, 1, 1}}}, {13, {{0, 2, 1}}}};
        auto data = Voyage(0, 1, 10, c.towns == 1 ? one : two);
        CAssistantAutosailWindow* window = OpenVoyage(*data);
        ASSERT_NE(window, nullptr);
        window->PostCommand(CAssistantAutosailWindow::ID_DROP, 0, 0);
        Settle();
        const RECT& r = window->GetDestinationList().GetRect();
        EXPECT_EQ(r.bottom - r.top, c.height);
        window->PostCommand(CAssistantAutosailWindow::ID_LIST, CRyComboBox::CODE_CLOSE, 0);
        Settle();
        // The window is locked while the drop list is open, and closing the list without a choice
        // must unlock it.
        EXPECT_TRUE(window->IsWindowEnabled());
        window->Close(0);
        Settle();
    }
}

TEST_F(AssistantWindowTest, OneAssistantTakesAnyOtherPosition)
{
    CAssistantPositionData data;
    PlacePositions(data, 0, 7, 2);
    CAssistantChangePositionWindow* window = OpenPositions(data);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(Enabled(window, CAssistantChangePositionWindow::ID_TAB + 1));
    EXPECT_FALSE(Enabled(window, CAssistantChangePositionWindow::ID_OK));
    // All six positions are listed, including the one the assistant already holds, which is marked
    // as current.
    ASSERT_EQ(window->GetList().GetRows().size(), 6u);
    EXPECT_TRUE(window->GetList().GetRows()[2].current);
    Choose(window, 5);
    Settle();
    EXPECT_TRUE(Enabled(window, CAssistantChangePositionWindow::ID_OK));
    // Going back to the position already held counts as no change, so OK closes again.
    Choose(window, 2);
    Settle();
    EXPECT_FALSE(Enabled(window, CAssistantChangePositionWindow::ID_OK));
    Choose(window, 0);
    Settle();
    window->PostCommand(CAssistantChangePositionWindow::ID_OK, 0, 0);
    Settle();
    // One pair: assistant 7 to position 0; the command ends.
    EXPECT_EQ(Sent(), "11 04 00 5B SS SS 00 01 00 00 01 01 00 00 00 07 00");
    EXPECT_EQ(Window<CAssistantChangePositionWindow>(30064), nullptr);
}

TEST_F(AssistantWindowTest, TwoAssistantsSwapPositions)
{
    CAssistantPositionData data;
    PlacePositions(data, 0, 7, 1);
    PlacePositions(data, 1, 8, 4);
    CAssistantChangePositionWindow* window = OpenPositions(data);
    ASSERT_NE(window, nullptr);
    // Slot 0 may not take position 4 while slot 1 holds it: the row shows
    // the taken mark, and choosing it keeps OK closed.
    EXPECT_FALSE(window->GetList().GetRows()[4].allowed);
    Choose(window, 4);
    Settle();
    EXPECT_FALSE(Enabled(window, CAssistantChangePositionWindow::ID_OK));
    window->PostCommand(CAssistantChangePositionWindow::ID_TAB + 1, 0, 0);
    Settle();
    ASSERT_EQ(window->GetSelected(), 1);
    Choose(window, 1);
    Settle();
    // OK looks at both assistants together: 7 goes to 4 and 8 goes to 1, so no position is held
    // twice.
    ASSERT_TRUE(Enabled(window, CAssistantChangePositionWindow::ID_OK));
    window->PostCommand(CAssistantChangePositionWindow::ID_OK, 0, 0);
    Settle();
    // Two pairs in slot order: 7 to position 4, then 8 to position 1.
    EXPECT_EQ(Sent(), "11 04 00 5B SS SS 00 01 00 00 01 02 00 00 00 07 04 00 00 00 08 01");
}

TEST_F(AssistantWindowTest, PositionSkillsFollowTheChosenPosition)
{
    CAssistantPositionData data;
    // Eleven flag-0 skills shown in every position; skill 50 only in
    // position 0, skill 60 (flag 1) in position 3.
    std::vector<SPositionSkill> skills;
    for (DWORD id = 1; id <= 11; ++id) skills.push_back({id, 0, {4, 4, 4, 4, 4, 4}});
    PlacePositions(data, 0, 7, 0);
    // The skills are in a vector, which PlacePositions can't take, so the rows are written
    // straight into the placed entry. This has to happen before the window opens with the record.
    CAssistantSkills& s = data.m_assistants[0];
    auto put = [&](int row, const SPositionSkill& skill) {
        s.m_dwTable[row][0] = skill.id;
        s.m_dwTable[row][1] = skill.flag;
        for (int k = 0; k < 6; ++k) s.m_dwTable[row][8 + k] = skill.states[std::size_t(k)];
    };
    for (int row = 0; row < 11; ++row) put(row, skills[std::size_t(row)]);
    // A state of 0 means the skill isn't shown in that position. Skill 50 has a state for position
    // 0 alone and skill 60 for position 3 alone.
    put(11, {50, 1, {4, 0, 0, 0, 0, 0}});
    put(12, {60, 1, {0, 0, 0, 2, 0, 0}});
    CAssistantChangePositionWindow* window = OpenPositions(data);
    ASSERT_NE(window, nullptr);
    // Reads the drawn icons afresh each time, since choosing a position changes which ones there
    // are.
    auto shown = [&] {
        std::map<int, RECT> at;
        for (const auto& icon : Drawn(Client(*window), CAssistantChangePositionWindow::ID_SKILLS))
            if (icon.stillNumber >= 0) at[icon.stillNumber] = icon.rect;
        return at;
    };
    auto at = shown();
    // Ten of the eleven flag-0 skills in two rows of five; the eleventh is
    // not drawn.
    EXPECT_EQ(at.count(11), 0u);
    // The first row starts at x = 248 and holds skills 1 to 5, so skill 6 opens the second row at
    // y = 128. Flag-1 skills have a separate row at y = 196.
    EXPECT_EQ(at[1].left, 248);
    EXPECT_EQ(at[6].top, 128);
    ASSERT_EQ(at.count(50), 1u);
    EXPECT_EQ(at[50].top, 196);
    EXPECT_EQ(at.count(60), 0u);
    Choose(window, 3);
    Settle();
    at = shown();
    EXPECT_EQ(at.count(50), 0u);
    ASSERT_EQ(at.count(60), 1u);
    // Skill 60 takes the first place of the flag-1 row, so hidden skills leave no gap.
    EXPECT_EQ(at[60].left, 248);
}

// The route captions' help texts are the texts of the generated tree (its
// message map read as the client reads it): each caption has its own, and
// none is empty.
TEST_F(AssistantWindowTest, EachRouteCaptionHelpsWithItsGeneratedText)
{
    datagen::GameMessageMaps maps;
    std::string error;
    ASSERT_TRUE(datagen::TreeMessageMaps(maps, error)) << error;
    std::map<DWORD, std::u16string> written;
    for (const datagen::Message& m : maps[0]) {
        std::u16string text;
        // Builds the expected text from the message's segments, with a question mark wherever an
        // argument would go.
        for (const datagen::MessageSegment& s : m.segments) text += s.literal ? s.text : u"?";
        written[m.id] = text;
    }
    const datagen::Bytes table = datagen::MakeMessageTable(maps[0]);
    CFormatMessageMap generated;
    ASSERT_TRUE(generated.LoadFromMemory(table.data(), static_cast<DWORD>(table.size())));
    // The map used until now is kept, because the generated one is a local object. It is put back
    // at the end, before the local map is destroyed.
    const CFormatMessageMap* numbered = CDataContext::Current().GetGameMessageMap(0);
    CDataContext::Current().SetGameMessageMap(0, &generated);
    auto data = Voyage(0, 3, 30, {{12, {{0, 9, 900}}}});
    CAssistantAutosailWindow* window = OpenVoyage(*data);
    ASSERT_NE(window, nullptr);
    const auto captions = uitest::Drawn(Client(*window), CAssistantAutosailWindow::ID_CAPTIONS);
    ASSERT_EQ(captions.size(), 3u);
    std::set<std::u16string> helps;
    for (const auto& caption : captions) {
        SCOPED_TRACE(caption.user);
        // Checked before written[] is read, as reading a missing number would add an empty text
        // and lose the reason for the failure.
        ASSERT_EQ(written.count(caption.user), 1u) << "the generated tree has no text for the caption's help";
        // The caption's user value is the number of its help message, so it serves both for
        // RouteHelp and for finding the expected text.
        const CString help = CAssistantAutosailWindow::RouteHelp(caption.user);
        EXPECT_FALSE(help.IsEmpty());
        EXPECT_EQ(std::u16string(help.GetString()), written[caption.user]);
        helps.insert(std::u16string(help.GetString()));
    }
    // The set drops equal texts, so three entries mean that the three captions have different
    // helps.
    EXPECT_EQ(helps.size(), 3u);
    window->PostCommand(CAssistantAutosailWindow::ID_CANCEL, 0, 0);
    Settle();
    CDataContext::Current().SetGameMessageMap(0, numbered);
}

}  // namespace
