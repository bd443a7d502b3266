// The town office's advice windows opened through the command controller's
// openers on the generated tree's towns and nations, their rows, header and
// influence list on the recorded draw lists, the question and the request
// the test game server receives.
#include "windows/service/advicewindows.h"

#include <gtest/gtest.h>

#include "../../ui/command_window_fixture.h"
#include "windows/service/servicewindows.h"

namespace {

using uitest::MessageIds;
using uitest::ReadDrawList;
using uitest::ShowsMessage;

constexpr DWORD kPortwick = 12;  // a generated town, icon 1

// The four values have fixed places: 0 the value, 1 the number, 2 the nation, 3 the state. The
// influence table m_table is not filled here; a test that needs it sets the rows itself.
CAdviceTown Town(DWORD id, DWORD value, DWORD number, DWORD nation, DWORD state)
{
    CAdviceTown t;
    t.m_dwTown = id;
    t.m_dwValue[0] = value;
    t.m_dwValue[1] = number;
    t.m_dwValue[2] = nation;
    t.m_dwValue[3] = state;
    return t;
}

// The towns as the data reply builds them: the no-town choice last.
CAdviceTownArray Towns(std::initializer_list<CAdviceTown> towns, bool mayAdvise, DWORD noTownValue = 9)
{
    CAdviceTownArray out;
    out.m_dwFlag = mayAdvise ? 1 : 0;
    for (const CAdviceTown& t : towns) out.Add(t);
    // The no-town entry has town id 0 and is added to each list, so an empty argument still gives
    // one row and a single town gives two.
    out.Add(Town(0, noTownValue, 0, 0, 0));
    return out;
}

class AdviceWindowTest : public uitest::CommandWindowTest {
protected:
    void SetUp() override
    {
        CommandWindowTest::SetUp();
        if (HasFatalFailure()) return;
        LoadTreeTables();
        Factory([&](CCommandWindowFactory& f) { RegisterServiceWindows(f, &core_, nullptr); });
    }
    // The command code 33 comes back as 00 21 in the sent request. The opener's result is checked
    // with EXPECT because ASSERT cannot be used in a function that returns a value.
    CSelectAdviceWindow* OpenTowns(const CAdviceTownArray& towns)
    {
        EXPECT_EQ(Open(&CCommandController::OpenSelectAdviceWindow, 33, towns), 1);
        Settle();
        return Window<CSelectAdviceWindow>(30029);
    }
    CSelectAdviceUnionWindow* OpenNations(const CAdviceUnionNationArray& nations)
    {
        EXPECT_EQ(Open(&CCommandController::OpenSelectAdviceUnionWindow, 34, nations), 1);
        Settle();
        return Window<CSelectAdviceUnionWindow>(30030);
    }
    static CRyDrawLink* Client(CRyBaseWindow& window) { return window.GetDrawLink(CRyBaseWindow::LIST_CLIENT); }
    static bool OkEnabled(CDxWindow& window)
    {
        CDxWindow* ok = window.GetDlgItem(12000);
        return ok && ok->IsWindowEnabled();
    }
    // Each byte prints as two digits and a space, so byte 4 starts at character 12 and the two
    // serial bytes cover 5 characters. A count other than one request, or a request shorter than 6
    // bytes, gives "none", which keeps the replace in range.
    std::string Sent()
    {
        const auto sent = TakeRequests(1);
        if (sent.size() != 1 || sent[0].size() < 6) return "none";
        // The serial's two bytes follow the category, subtype and code.
        return testsupport::ToHex(sent[0]).replace(12, 5, "SS SS");
    }
};

TEST_F(AdviceWindowTest, NoTownReplyAsksWithTheNoTownTextAndSendsTownZero)
{
    CSelectAdviceWindow* window = OpenTowns(Towns({}, true));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetList().GetCount(), 1);
    EXPECT_TRUE(ShowsMessage(window->GetList().GetItemList(), 905));
    // The header of the no-town choice.
    EXPECT_TRUE(ShowsMessage(Client(*window), 903));
    EXPECT_TRUE(ShowsMessage(Client(*window), 808));
    ASSERT_TRUE(OkEnabled(*window));
    window->PostCommand(12000, 0, 0);
    Settle();
    ASSERT_TRUE(window->GetQuestion().HasParentOrChild());
    EXPECT_EQ(window->ChoiceName(), CString(FormatGameMessage(905)));
    // 10036 carries the answer to the question, with 0 for yes and 1 for no.
    window->PostCommand(10036, 0, 0);
    Settle();
    EXPECT_EQ(Window<CSelectAdviceWindow>(30029), nullptr);
    // This is request 17/4 with code 33, and its last two bytes are the chosen town, here 0.
    EXPECT_EQ(Sent(), "11 04 00 21 SS SS 00 01 00 00 02 00 00");
}

TEST_F(AdviceWindowTest, InfluenceRowsShowKnownNationsAndUnknownTextsForTheOthers)
{
    CAdviceTown town = Town(kPortwick, 4, 77, 2, 1);
    town.m_table[1].nValue = 30;  // nation 2
    town.m_table[1].nAmount = 5000;
    town.m_table[4].nValue = 12;  // nation 5
    town.m_table[4].nAmount = 800;
    CSelectAdviceWindow* window = OpenTowns(Towns({town}, true));
    ASSERT_NE(window, nullptr);
    Settle();
    // The list has a row for each of the seven nations, though only two were given values; a row
    // without values takes two texts, 18 and 15, and a filled one takes 792.
    EXPECT_EQ(window->GetInfluences().GetCount(), 7);
    // Row by row: nation 1 unknown (18, 15), nation 2 known (792), 3 and 4
    // unknown, 5 known, 6 and 7 unknown; as far as rows are built.
    const std::vector<int> all = {18, 15, 792, 18, 15, 18, 15, 792, 18, 15, 18, 15};
    // Only the built rows have texts, so the ids are compared with the start of the full sequence.
    // The minimum of 5 covers nations 1 to 3: an unknown, a known and another unknown one.
    const std::vector<int> shown = MessageIds(window->GetInfluences().GetItemList());
    ASSERT_GE(shown.size(), 5u);
    EXPECT_EQ(shown, std::vector<int>(all.begin(), all.begin() + std::ptrdiff_t(shown.size())));
    // The flags of the rows are the nations' graphics, 609 + nation.
    std::vector<int> flags;
    // Graphics 609 to 616 are taken as flags and give 0 to 7; the first row's 610 reads back as 1.
    for (const auto& d : ReadDrawList(window->GetInfluences().GetItemList()))
        if (d.graphic >= 609 && d.graphic <= 616) flags.push_back(d.graphic - 609);
    ASSERT_GE(flags.size(), 2u);
    EXPECT_EQ(flags[0], 1);
    EXPECT_EQ(flags[1], 2);
    // State 1 names the nation with 748 and the number with 807.
    EXPECT_TRUE(ShowsMessage(Client(*window), 748));
    EXPECT_TRUE(ShowsMessage(Client(*window), 807));
}

TEST_F(AdviceWindowTest, HeaderByTheTownState)
{
    // Each case names a text that must be drawn and one belonging to another case that must not,
    // so a header that draws both fails. State 2 is split by the nation value: 0 gives 745 and 3
    // gives 743.
    struct Case {
        const char* name;
        DWORD nation, state;
        int shown, absent;
    };
    const Case cases[] = {
        {"state 0", 2, 0, 747, 748},
        {"state 1", 2, 1, 748, 747},
        {"state 2 without a second nation", 0, 2, 745, 747},
        {"state 2 with a nation", 3, 2, 743, 745},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSelectAdviceWindow* window = OpenTowns(Towns({Town(kPortwick, 1, 2, c.nation, c.state)}, true));
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(ShowsMessage(Client(*window), c.shown));
        EXPECT_FALSE(ShowsMessage(Client(*window), c.absent));
        // The window is closed without its question, so the next case opens a new one under the
        // same id and no request is left at the end.
        window->Close(0);
    }
    EXPECT_EQ(PendingRequestCount(), 0u);
}

TEST_F(AdviceWindowTest, WithoutTheAdviceRightRowsAreGreyAndDoubleClickOnlySounds)
{
    CSelectAdviceWindow* window = OpenTowns(Towns({Town(kPortwick, 4, 1, 2, 1)}, false));
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(OkEnabled(*window));
    EXPECT_TRUE(ShowsMessage(Client(*window), 3910));
    // The counter keeps the colour check from passing on a list with no texts.
    int texts = 0;
    for (const auto& d : ReadDrawList(window->GetList().GetItemList()))
        if (!d.text.empty()) {
            ++texts;
            EXPECT_EQ(d.colour, CSelectAdviceWindow::kGrey);
        }
    EXPECT_GT(texts, 0);
    // Taking the sounds here drops those made while opening, so that 1539 below is the double
    // click's alone.
    TakeSounds();
    window->PostCommand(14000, CListBaseChild::CODE_DOUBLE_CLICK, 0);
    Settle();
    EXPECT_EQ(TakeSounds(), std::vector<int>{1539});
    EXPECT_FALSE(window->GetQuestion().HasParentOrChild());
    EXPECT_EQ(PendingRequestCount(), 0u);
}

TEST_F(AdviceWindowTest, ChoosingATownSendsItsId)
{
    CSelectAdviceWindow* window = OpenTowns(Towns({Town(kPortwick, 4, 1, 2, 1)}, true));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetList().GetCount(), 2);
    // The test has selected nothing yet, so the first row is the choice from the start.
    EXPECT_EQ(window->ChoiceName(), CString(u"Portwick"));
    window->PostCommand(14000, CListBaseChild::CODE_DOUBLE_CLICK, 0);
    Settle();
    ASSERT_TRUE(window->GetQuestion().HasParentOrChild());
    // No: the question goes and nothing is sent.
    window->PostCommand(10036, 1, 0);
    Settle();
    EXPECT_FALSE(window->GetQuestion().HasParentOrChild());
    EXPECT_TRUE(window->IsWindowEnabled());
    EXPECT_EQ(PendingRequestCount(), 0u);
    // After the refusal the OK button is the second way to the question, which also shows that a
    // refused question can be opened again.
    window->PostCommand(12000, 0, 0);
    Settle();
    window->PostCommand(10036, 0, 0);
    Settle();
    EXPECT_EQ(Sent(), "11 04 00 21 SS SS 00 01 00 00 02 00 0C");
}

TEST_F(AdviceWindowTest, NoNationReplySendsNationZeroAfterTheQuestion)
{
    CAdviceUnionNationArray nations;
    nations.m_dwFlag = 1;
    nations.Add({0, 3});
    CSelectAdviceUnionWindow* window = OpenNations(nations);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetList().GetCount(), 1);
    EXPECT_TRUE(ShowsMessage(window->GetList().GetItemList(), 906));
    window->PostCommand(12000, 0, 0);
    Settle();
    ASSERT_TRUE(window->GetQuestion().HasParentOrChild());
    EXPECT_EQ(window->ChoiceName(), CString(FormatGameMessage(906)));
    window->PostCommand(10036, 0, 0);
    Settle();
    EXPECT_EQ(Window<CSelectAdviceUnionWindow>(30030), nullptr);
    // Code 34 is the 22 here; apart from it the bytes are the same as for town 0.
    EXPECT_EQ(Sent(), "11 04 00 22 SS SS 00 01 00 00 02 00 00");
}

TEST_F(AdviceWindowTest, UnionRowsNameTheNationsAndGreyWithoutTheRight)
{
    CAdviceUnionNationArray nations;
    nations.m_dwFlag = 0;
    nations.Add({5, 2});
    nations.Add({0, 3});
    CSelectAdviceUnionWindow* window = OpenNations(nations);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(OkEnabled(*window));
    EXPECT_TRUE(ShowsMessage(Client(*window), 3910));
    bool named = false;
    for (const auto& d : ReadDrawList(window->GetList().GetItemList())) {
        if (d.text == u"Estoria") named = true;
        if (d.stillNumber == 1305) {
            EXPECT_EQ(d.colour, CSelectAdviceWindow::kGrey);
        }
    }
    EXPECT_TRUE(named);
    TakeSounds();
    // Enter is refused like the double click in the town window, with the same sound and no
    // question.
    window->PostCommand(14000, CListBaseChild::CODE_ENTER, 0);
    Settle();
    EXPECT_EQ(TakeSounds(), std::vector<int>{1539});
    EXPECT_FALSE(window->GetQuestion().HasParentOrChild());
}

TEST_F(AdviceWindowTest, EscapeClosesWithSoundAndSendsNothing)
{
    CAdviceUnionNationArray nations;
    nations.m_dwFlag = 1;
    nations.Add({0, 3});
    for (int kind = 0; kind < 2; ++kind) {
        SCOPED_TRACE(kind);
        CDxWindow* window = kind == 0 ? static_cast<CDxWindow*>(OpenTowns(Towns({}, true)))
                                      : static_cast<CDxWindow*>(OpenNations(nations));
        ASSERT_NE(window, nullptr);
        TakeSounds();
        // The key is given to windows_ and not to the window, so the test also covers that the
        // open window receives it.
        windows_.OnKeyDown(VK_ESCAPE, 1, 0);
        Settle();
        EXPECT_EQ(controller_.FindWindow(kind == 0 ? 30029 : 30030), nullptr);
        EXPECT_FALSE(controller_.IsCommandActive());
        EXPECT_EQ(TakeSounds(), std::vector<int>{1537});
    }
    EXPECT_EQ(PendingRequestCount(), 0u);
}

}  // namespace
