// The teacher's skill learn and forget windows opened through the command
// controller's openers, worked through their buttons and question, with the
// requests the test game server receives.
#include "windows/service/skillwindows.h"

#include <gtest/gtest.h>

#include "../../ui/command_window_fixture.h"
#include "user/winuser.h"
#include "windows/service/servicewindows.h"

namespace {

using uitest::Drawn;
using uitest::DrawnMessages;
using uitest::ShowsMessage;

// The learn and forget windows share this id from their common base, so a lookup by id has to name
// the expected class as well.
constexpr int kSelectSkillWindow = CSelectSkillWindowBase::WINDOW_ID;

// With the defaults the skill can be learned by a player who has 100 gold and a free slot. A test
// that needs a rank, mark or requirement sets that field on the returned copy.
CSkillData Skill(DWORD id, LONGLONG cost = 100, DWORD selectable = 1)
{
    CSkillData s;
    s.m_dwSkillId = id;
    s.m_llPrice = cost;
    s.m_dwLearnable = selectable;
    return s;
}

// Tests open a window through OpenLearn or OpenForget, which put the skills, the target and the
// slot counts into the controller's opener. Buttons are then worked with PostCommand followed by
// Settle, and the outcome is read from the draw list, the controller and the captured requests.
class SkillWindowTest : public uitest::CommandWindowTest {
protected:
    void SetUp() override
    {
        CommandWindowTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so without this
        // check the lines below would run on a half-built fixture.
        if (HasFatalFailure()) return;
        // Built once and shared by all tests of the fixture. A message draws as its number
        // followed by its values, as in "9055:30/90", so tests can recognise it without real text.
        static const CFormatMessageMap* const messages = testsupport::MakeNumberedMessages(
            {15,   424,  503,  606,  607,  851,  1139, 3506, 9009, 9010, 9011, 9034, 9036,
             9037, 9038, 9044, 9046, 9050, 9051, 9052, 9053, 9055, 9056, 9057, 9058, 9059});
        CDataContext::Current().SetGameMessageMap(0, messages);
        LoadTreeTables();
        Factory([&](CCommandWindowFactory& f) { RegisterServiceWindows(f, &core_, nullptr); });
    }
    // The opener is passed as a member pointer, so both windows go through the same steps. The
    // result is null when no window of class W is found, and callers must check that before using
    // it.
    template <class W>
    W* OpenSkills(int (CCommandController::*opener)(const SCommandTarget&, int, std::any,
                                                    CCommandController::WindowValues),
                  int code, const std::vector<CSkillData>& skills, LONG held, LONG maximum)
    {
        CSkillDataArray array;
        for (CSkillData s : skills) array.Add(s);
        const SCommandTarget target{SCommandTarget::KIND_CHARACTER, uitest::kFacilityCharacter};
        // EXPECT and not ASSERT, because ASSERT can't be used in a function that returns a value.
        // After a refusal the lookup below still runs and the caller's null check stops the test.
        EXPECT_EQ((controller_.*opener)(target, code, std::move(array), {held, maximum}), 1);
        windows_.Update();
        return Window<W>(kSelectSkillWindow);
    }
    // Code 22 comes back as byte 16 (hex) in the request that the learn window sends.
    CSelectSkillLearnWindow* OpenLearn(const std::vector<CSkillData>& skills, LONG held = 3, LONG maximum = 10)
    {
        return OpenSkills<CSelectSkillLearnWindow>(&CCommandController::OpenSelectSkillLearnWindow, 22, skills, held,
                                                   maximum);
    }
    // Code 23 appears as hex 17 in the request. The slot counts are fixed at 4 of 10 here, as the
    // forget tests don't vary them.
    CSelectSkillForgetWindow* OpenForget(const std::vector<CSkillData>& skills)
    {
        return OpenSkills<CSelectSkillForgetWindow>(&CCommandController::OpenSelectSkillForgetWindow, 23, skills, 4,
                                                    10);
    }
    // A window without an OK button counts as disabled instead of crashing the test.
    static bool OkEnabled(CCommandBaseWindow* window)
    {
        CDxWindow* ok = window->GetDlgItem(CSelectSkillWindowBase::ID_OK);
        return ok && ok->IsWindowEnabled();
    }
    static CRyDrawLink* Client(CRyBaseWindow* window) { return window->GetDrawLink(CRyBaseWindow::LIST_CLIENT); }
    // The request with its serial bytes blanked.
    static std::string WithoutSerial(const testsupport::Bytes& sent)
    {
        testsupport::Bytes copy = sent;
        // Bytes 4 and 5 hold the serial, which changes from request to request. Blanking them lets
        // the rest be compared with a fixed string; a shorter request is left as it is.
        if (copy.size() > 5) copy[4] = copy[5] = 0;
        return testsupport::ToHex(copy);
    }
};

TEST_F(SkillWindowTest, LearnButtonFollowsSelectionPurseCostAndFreeSlots)
{
    struct Case {
        const char* name;
        DWORD selectable;
        LONG purse;
        LONGLONG cost;
        LONG held, maximum;
        bool enabled;
    };
    // The first row sits exactly on the limit, with 500 gold for a cost of 500, and the others
    // break one condition apiece. The cost 0x100000000 has all its low 32 bits zero, so a
    // comparison cut to 32 bits would see a price of 0 and enable the button.
    const Case cases[] = {
        {"affordable and free", 1, 500, 500, 3, 10, true},
        {"not selectable", 0, 500, 100, 3, 10, false},
        {"one gold short", 1, 499, 500, 3, 10, false},
        {"cost beyond 32 bits", 1, 0x7FFFFFFF, 0x100000000LL, 3, 10, false},
        {"no slot free", 1, 500, 100, 10, 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetPurse(c.purse);
        auto* window = OpenLearn({Skill(41, c.cost, c.selectable)}, c.held, c.maximum);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(OkEnabled(window), c.enabled);
        EXPECT_EQ(window->CanLearn() != 0, c.enabled);
        // The command is ended so that the next case opens a window with its own purse and slots.
        controller_.EndCommand();
        windows_.Update();
    }
}

TEST_F(SkillWindowTest, CountRowTurnsRedWhenNoSlotIsFree)
{
    for (LONG held : {9, 10}) {
        auto* window = OpenLearn({Skill(41)}, held, 10);
        ASSERT_NE(window, nullptr);
        const auto count = DrawnMessages(Client(window), 9059);
        ASSERT_FALSE(count.empty());
        // The value follows the caption in the row.
        D3DCOLOR valueColour = 0;
        // The value is five characters with the slash in the middle, " 9/10" or "10/10", so a held
        // count below ten is padded to two places. If no entry matches, the colour stays 0 and
        // equals neither expected value.
        for (const auto& d : uitest::ReadDrawList(Client(window)))
            if (d.text.size() == 5 && d.text[2] == u'/') valueColour = d.colour;
        EXPECT_EQ(valueColour, held >= 10 ? 0xFFFF8080u : 0xFFFFFFFFu) << held;
        controller_.EndCommand();
        windows_.Update();
    }
}

TEST_F(SkillWindowTest, StatusAreaShowsLearnedMarkerOrRequirements)
{
    SetPurse(1000);
    CSkillData learned = Skill(41);
    // A nonzero m_dwValueA makes the status area show message 9052 in place of the requirements.
    learned.m_dwValueA = 2;
    CSkillData marked = Skill(42);
    marked.m_dwMark2 = 1;
    CSkillData open = Skill(43);
    open.m_dwValues[0] = 5;
    open.m_dwValues[1] = 0;
    open.m_requirement[0] = {44, 3, 0};
    // One below the 5 that the third skill asks for, so that requirement is missed and must be
    // red.
    core_.GetMyCharacter()->m_values.nLevel[0] = 4;
    auto* window = OpenLearn({learned, marked, open});
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(ShowsMessage(Client(window), 9052));
    EXPECT_TRUE(Drawn(Client(window), CSelectSkillWindowBase::ID_STATUS).empty());

    // The test changes the selection directly and then calls DrawDetails itself to have the
    // details drawn for the new row.
    window->GetList().SetCurSel(1);
    window->DrawDetails();
    EXPECT_FALSE(ShowsMessage(Client(window), 9052));
    EXPECT_TRUE(ShowsMessage(Client(window), 9046));

    window->GetList().SetCurSel(2);
    window->DrawDetails();
    const auto status = Drawn(Client(window), CSelectSkillWindowBase::ID_STATUS);
    // A requirement the player misses is red; one of 0 shows text 15.
    bool redFive = false, noneShown = false, prerequisiteRed = false;
    for (const auto& d : status) {
        if (d.user == 1 && d.text == u"  5") redFive = d.colour == 0xFFFF8080u;
        if (d.user == 2 && d.message == 15) noneShown = true;
        if (d.user == 4 && d.text == u" 3") prerequisiteRed = d.colour == 0xFFFF8080u;
    }
    EXPECT_TRUE(redFive);
    EXPECT_TRUE(noneShown);
    EXPECT_TRUE(prerequisiteRed);
    // The requirement was given as 44, 3 and 0 without a name, so the window has to look the name
    // up by the skill id.
    EXPECT_EQ(window->HelpText(4), CString(u"Fencing"));
}

TEST_F(SkillWindowTest, LearningSendsTheIdAndEndsTheCommand)
{
    SetPurse(1000);
    auto* window = OpenLearn({Skill(5)});
    ASSERT_NE(window, nullptr);
    window->PostCommand(CSelectSkillWindowBase::ID_OK, 0, 0);
    Settle();
    const auto sent = TakeRequests(1);
    ASSERT_EQ(sent.size(), 1u);
    // Hex 16 is command code 22 and the last byte is the skill id, 5.
    EXPECT_EQ(WithoutSerial(sent[0]), "11 04 00 16 00 00 00 01 00 00 02 00 05");
    EXPECT_EQ(controller_.FindWindow(kSelectSkillWindow), nullptr);
}

TEST_F(SkillWindowTest, ASkillWhoseIdDoesNotFitAByteIsRefusedBeforeSending)
{
    SetPurse(1000);
    // 0x0105 would reach the server as skill 5.
    auto* window = OpenLearn({Skill(0x0105)});
    ASSERT_NE(window, nullptr);
    // The button's own conditions are met, so the refusal below comes from the id and not from a
    // disabled button.
    ASSERT_TRUE(window->CanLearn());
    window->PostCommand(CSelectSkillWindowBase::ID_OK, 0, 0);
    Settle();
    ASSERT_EQ(Window<CSelectSkillLearnWindow>(kSelectSkillWindow), window);
    ASSERT_TRUE(window->IsErrorShown());
    EXPECT_TRUE(ShowsMessage(window->GetErrorBox().GetDrawLink(CRyBaseWindow::LIST_CLIENT), 1139));
    // Stands for the error box being confirmed, which is what ends the command; until then the
    // window stays open.
    window->PostCommand(CCommandBaseWindow::ID_ERROR_BOX, 0, 0);
    Settle();
    EXPECT_EQ(controller_.FindWindow(kSelectSkillWindow), nullptr);
    EXPECT_FALSE(controller_.IsCommandActive());
    EXPECT_EQ(PendingRequestCount(), 0u);
}

TEST_F(SkillWindowTest, EnterInTheListDoesNothing)
{
    SetPurse(1000);
    auto* window = OpenLearn({Skill(5)});
    ASSERT_NE(window, nullptr);
    // The skill could be learned with this purse, so Enter isn't held back by a disabled OK
    // button.
    window->GetList().OnKeyDown(VK_RETURN, 1, 0);
    Settle();
    EXPECT_EQ(Window<CSelectSkillLearnWindow>(kSelectSkillWindow), window);
    EXPECT_EQ(PendingRequestCount(), 0u);
}

TEST_F(SkillWindowTest, ForgetAsksWithTheNameAndYesSendsCode23)
{
    CSkillData skill = Skill(44);
    skill.m_strName = u"Fencing";
    skill.m_dwValueA = 4;
    skill.m_dwValueF = 4;  // at its maximum rank
    auto* window = OpenForget({skill});
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(ShowsMessage(Client(window), 9056));
    EXPECT_FALSE(ShowsMessage(Client(window), 9055));
    window->PostCommand(CSelectSkillWindowBase::ID_OK, 0, 0);
    Settle();
    ASSERT_TRUE(window->GetQuestion().HasParentOrChild());
    EXPECT_TRUE(ShowsMessage(window->GetQuestion().GetDrawLink(CRyBaseWindow::LIST_CLIENT), 3506));
    // OK has only raised the question so far; the request waits for the answer.
    EXPECT_EQ(PendingRequestCount(), 0u);
    // A first argument of 0 is the yes answer.
    window->PostCommand(CSelectSkillWindowBase::ID_QUESTION, 0, 0);
    Settle();
    const auto sent = TakeRequests(1);
    ASSERT_EQ(sent.size(), 1u);
    // Hex 17 is code 23 and 2C is skill 44.
    EXPECT_EQ(WithoutSerial(sent[0]), "11 04 00 17 00 00 00 01 00 00 02 00 2C");
    EXPECT_EQ(controller_.FindWindow(kSelectSkillWindow), nullptr);
}

TEST_F(SkillWindowTest, ForgetShowsExperienceBelowTheMaximumAndTheBonusHelp)
{
    CSkillData skill = Skill(44);
    skill.m_dwValueA = 2;
    // Rank 2 of 5 is below the maximum, so the experience line appears with m_dwValueC and
    // m_dwValueD as 30/90.
    skill.m_dwValueF = 5;
    skill.m_byB = 1;
    skill.m_dwValueC = 30;
    skill.m_dwValueD = 90;
    auto* window = OpenForget({skill});
    ASSERT_NE(window, nullptr);
    const auto experience = DrawnMessages(Client(window), 9055);
    ASSERT_EQ(experience.size(), 1u);
    EXPECT_EQ(experience[0].text, u"9055:30/90");
    const auto rank = DrawnMessages(Client(window), 9038);
    ASSERT_EQ(rank.size(), 1u);
    EXPECT_EQ(rank[0].text, u"9038:2/1");
    // The entry's user value is the number HelpText takes, so the rank line leads to the help text
    // checked below.
    EXPECT_EQ(rank[0].user, 1u);
    EXPECT_EQ(window->HelpText(1), CString(u"9037:1/0"));
}

}  // namespace
