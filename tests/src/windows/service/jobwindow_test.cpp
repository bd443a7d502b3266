// The job master's window opened through the command controller's opener:
// its details for jobs with and without a main skill, the take button
// against the purse and the job's availability, and the request the test
// game server receives after the question.
#include "windows/service/jobwindow.h"

#include <gtest/gtest.h>

#include "../../ui/command_window_fixture.h"
#include "game/model/itemid.h"
#include "windows/service/servicewindows.h"

namespace {

using uitest::Drawn;
using uitest::DrawnMessages;
using uitest::ShowsMessage;

constexpr int kWindow = CSelectJobWindow::WINDOW_ID;

// The defaults describe a job that can be taken with the default player of OpenJobs: cost 100
// against a purse of 1000, no requirements, and available. A test changes just the fields it is
// about.
struct SJob {
    DWORD id = 1;
    LONGLONG cost = 100;
    DWORD skills[10] = {};
    DWORD mainSkill = 0;
    DWORD total = 0;
    DWORD requirements[3] = {0, 0, 0};
    DWORD available = 1;
};

// Copies the plain values into the item that the window's list takes. Pair 0 carries the main
// skill and pair 1 the total requirement, so swapping the two would mix up the icons and the
// details.
CJobItem Job(const SJob& s)
{
    CJobItem job;
    job.SetJobNumber(s.id);
    job.SetAmount(s.cost);
    job.SetBlock(s.skills);
    job.SetPairValue(0, s.mainSkill);
    job.SetPairValue(1, s.total);
    job.SetValues(s.requirements);
    job.SetFlag2(s.available);
    return job;
}

class JobWindowTest : public uitest::CommandWindowTest {
protected:
    void SetUp() override
    {
        CommandWindowTest::SetUp();
        if (HasFatalFailure()) return;
        // Built once and kept for the whole run, so the pointer given to the data context stays
        // valid from one test to the next. A message that a test looks for by number has to be in
        // this list.
        static const CFormatMessageMap* const messages =
            testsupport::MakeNumberedMessages({15, 424, 503, 3508, 9009, 9010, 9011, 9012, 9026, 9029, 9042, 9045});
        CDataContext::Current().SetGameMessageMap(0, messages);
        LoadTreeTables();
        Factory([&](CCommandWindowFactory& f) { RegisterServiceWindows(f, &core_, nullptr); });
    }
    // Opens the window for a player with the values a, b and c, which are held against the three
    // requirements in that order. Their sum is held against the total, and the fixed 7 is no part
    // of it.
    CSelectJobWindow* OpenJobs(const std::vector<SJob>& jobs, LONG purse = 1000, LONG a = 5, LONG b = 5, LONG c = 5)
    {
        SetPurse(purse);
        CCopyableList<CJobItemList> list;
        for (const SJob& s : jobs) list.AddTail(Job(s));
        // The list is moved into the opener, so it must not be used after the call. Code 25 comes
        // back as 0x19 in the request.
        const SCommandTarget target{SCommandTarget::KIND_CHARACTER, uitest::kFacilityCharacter};
        EXPECT_EQ(controller_.OpenSelectJobWindow(target, 25, std::move(list), {a, b, c, 7}), 1);
        windows_.Update();
        return Window<CSelectJobWindow>(kWindow);
    }
    static bool TakeEnabled(CSelectJobWindow* window)
    {
        CDxWindow* take = window->GetDlgItem(CSelectJobWindow::ID_TAKE);
        return take && take->IsWindowEnabled();
    }
    static CRyDrawLink* Client(CSelectJobWindow* window) { return window->GetDrawLink(CRyBaseWindow::LIST_CLIENT); }
};

TEST_F(JobWindowTest, NoJobsLeaveOnlyTheFixedPartsAndTheTakeButtonOff)
{
    auto* window = OpenJobs({});
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(TakeEnabled(window));
    EXPECT_EQ(window->GetList().GetCount(), 0);
    // These three parts depend on a selected job, so with an empty list they must draw nothing.
    // The id is streamed to tell which part failed.
    for (DWORD id : {CSelectJobWindow::ID_DETAILS, CSelectJobWindow::ID_REQUIREMENT, CSelectJobWindow::ID_SKILL})
        EXPECT_TRUE(Drawn(Client(window), id).empty()) << id;
    EXPECT_TRUE(ShowsMessage(Client(window), 9026));
}

TEST_F(JobWindowTest, SkillIconsStandByTheMainSkillAndLeaveNoGaps)
{
    // Skills sit in slots 0 and 3 with empty slots between. The icons still stand side by side at
    // x 336 and 364, because empty slots take no room.
    SJob withMain;
    withMain.mainSkill = 44;
    withMain.skills[0] = 41;
    withMain.skills[3] = 42;
    SJob withoutMain = withMain;
    withoutMain.mainSkill = 0;
    struct Case {
        const char* name;
        SJob job;
        std::vector<std::pair<LONG, LONG>> icons;  // (x, y) in drawing order
        bool mainCaption;
    };
    const Case cases[] = {
        {"with a main skill", withMain, {{336, 108}, {364, 108}, {336, 40}}, true},
        {"without a main skill", withoutMain, {{336, 40}, {364, 40}}, false},
    };
    // With a main skill the row of skills lies at y 108 and the main icon is drawn last at (336,
    // 40). Without one, the row moves up into that place.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* window = OpenJobs({c.job});
        ASSERT_NE(window, nullptr);
        std::vector<std::pair<LONG, LONG>> icons;
        for (const auto& d : Drawn(Client(window), CSelectJobWindow::ID_SKILL))
            icons.push_back({d.rect.left, d.rect.top});
        EXPECT_EQ(icons, c.icons);
        EXPECT_EQ(ShowsMessage(Client(window), 9045), c.mainCaption);
        const auto skills = DrawnMessages(Client(window), 9042);
        ASSERT_EQ(skills.size(), 1u);
        // The caption 9042 moves with the icons: its top is above 84 exactly when the main skill's
        // caption is absent.
        EXPECT_EQ(skills[0].rect.top < 84, !c.mainCaption);
        // Ends the command so that the next case can open its own window.
        controller_.EndCommand();
        windows_.Update();
    }
}

TEST_F(JobWindowTest, RequirementsShowText15ForNoneAndRedWhereShort)
{
    // Against player values of 5 each, 0 shows text 15, 9 is short and drawn red, and 3 is met and
    // drawn white.
    SJob job;
    job.requirements[0] = 0;
    job.requirements[1] = 9;
    job.requirements[2] = 3;
    job.total = 20;
    auto* window = OpenJobs({job}, 1000, 5, 5, 5);
    ASSERT_NE(window, nullptr);
    const auto rows = Drawn(Client(window), CSelectJobWindow::ID_REQUIREMENT);
    // The flags start false, so a row that is missing altogether fails in the same way as one in
    // the wrong colour. The numbers are padded to three characters, hence the leading spaces.
    bool none = false, shortB = false, metC = false;
    for (const auto& d : rows) {
        if (d.user == 0 && d.message == 15) none = true;
        if (d.user == 1 && d.text == u"  9") shortB = d.colour == 0xFFFF8080u;
        if (d.user == 2 && d.text == u"  3") metC = d.colour == 0xFFFFFFFFu;
    }
    EXPECT_TRUE(none);
    EXPECT_TRUE(shortB);
    EXPECT_TRUE(metC);
    // 15 of the player's values against 20.
    bool totalShort = false;
    for (const auto& d : Drawn(Client(window), CSelectJobWindow::ID_DETAILS))
        if (d.text == u" 20") totalShort = d.colour == 0xFFFF8080u;
    EXPECT_TRUE(totalShort);
}

TEST_F(JobWindowTest, TakeComparesTheWholeCostAndAGreyJobCannotBeTaken)
{
    // The first two cases share a purse of 1,500,000,000, with costs on either side of it. The
    // third job is cheap enough and fails by its availability alone.
    struct Case {
        const char* name;
        LONGLONG cost;
        DWORD available;
        LONG purse;
        bool enabled;
    };
    const Case cases[] = {
        {"affordable", 1200000000LL, 1, 1500000000, true},
        {"above the shown clamp and the purse", 2000000000LL, 1, 1500000000, false},
        {"grey", 100, 0, 1000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SJob job;
        job.cost = c.cost;
        job.available = c.available;
        auto* window = OpenJobs({job}, c.purse);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(TakeEnabled(window), c.enabled);
        // The details show whatever the job's state.
        EXPECT_FALSE(Drawn(Client(window), CSelectJobWindow::ID_DETAILS).empty());
        window->PostCommand(CSelectJobWindow::ID_LIST, CListBaseChild::CODE_DOUBLE_CLICK, 0);
        Settle();
        // The double click must follow the same rule as the button: the question opens just when
        // the job can be taken. Comparing with 0 turns the result into a bool.
        EXPECT_EQ(window->GetQuestion().HasParentOrChild() != 0, c.enabled);
        controller_.EndCommand();
        windows_.Update();
    }
    // Opening the question sends nothing by itself, so no request may be pending even after the
    // affordable case.
    EXPECT_EQ(PendingRequestCount(), 0u);
}

TEST_F(JobWindowTest, YesSendsTheJobIdAsOneByte)
{
    SJob job;
    job.id = 2;
    auto* window = OpenJobs({job});
    ASSERT_NE(window, nullptr);
    // Taking a job only raises the question. The request goes out with the answer posted below,
    // where code 0 means Yes.
    window->PostCommand(CSelectJobWindow::ID_TAKE, 0, 0);
    Settle();
    ASSERT_TRUE(window->GetQuestion().HasParentOrChild());
    EXPECT_TRUE(ShowsMessage(window->GetQuestion().GetDrawLink(CRyBaseWindow::LIST_CLIENT), 3508));
    window->PostCommand(CSelectJobWindow::ID_QUESTION, 0, 0);
    Settle();
    const auto sent = TakeRequests(1);
    ASSERT_EQ(sent.size(), 1u);
    testsupport::Bytes copy = sent[0];
    // Bytes 4 and 5 are the serial, which varies, so they are zeroed in a copy before comparing.
    copy[4] = copy[5] = 0;
    // 0x19 is command code 25, and the final 02 is the job's id, not its row, which is 0.
    EXPECT_EQ(testsupport::ToHex(copy), "11 04 00 19 00 00 00 01 00 00 02 02");
    EXPECT_EQ(controller_.FindWindow(kWindow), nullptr);
}

}  // namespace
