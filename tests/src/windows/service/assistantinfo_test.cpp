// The hired assistants' information window opened through the command
// controller's opener: what it shows of each slot, the owner's rename,
// point division and dismissal with the requests the test game server
// receives, the answers the controller delivers, and the naming and point
// popups' checks.
#include "windows/service/assistantinfo.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <vector>

#include "../common/preview_fixture.h"
#include "assistant_fixture.h"
#include "../../ui/typed_names.h"
#include "common/utf8.h"
#include "windows/common/namecheck.h"

namespace {

using uitest::Drawn;
using uitest::DrawnMessages;
using W = CAssistantInfoWindow;

// One skill as a test lists it. Fill writes id to column 0, flag to column 1 and state to column 8
// of the record's skill table. The other columns keep what the record was built with.
struct SSkillRow {
    DWORD id, flag, state;
};

// A slot's record with the parts given.
void Fill(CAssistantInfoData& data, int slot, LONG id, const char16_t* name, BYTE parts,
          std::initializer_list<SSkillRow> skills = {}, std::array<int, 6> points = {10, 20, 30, 40, 50, 60},
          int freePoints = 0)
{
    // PlaceDetail hands out the slot's own detail, so everything below is written straight into
    // the record. Call Fill once for a slot: the count at the end goes up with each call, even for
    // a slot already filled.
    CAssistantDetail& d = *data.PlaceDetail(slot);
    d.m_entry.m_nId = id;
    d.m_entry.m_strName = name;
    d.m_entry.m_dwValue = 2;
    // The job number. The test on the generated tables overwrites it with 3, which shows as
    // "Mate", and with 99, which has no job name.
    d.m_entry.m_dwValue2 = 2;
    // The mask decides what the window shows, not the values themselves. Fill writes levels,
    // skills and points whatever the mask says, so a test can leave out a part's bit and check
    // that its values stay hidden.
    d.m_byMask = parts;
    // The position, 1, which the generated tables name "Gunner". The free points follow in the
    // next byte.
    d.m_byValue[0] = 1;
    d.m_byValue[1] = BYTE(freePoints);
    // Three tracks of three values, the last two of each being the experience and the next value.
    // Track 1 is 7, 50, 0, which gives the "9013:50/0" hover text and the case of a next value of
    // 0.
    const DWORD levels[9] = {5, 120, 300, 7, 50, 0, 9, 10, 20};
    std::copy(levels, levels + 9, d.m_dwValues);
    int row = 0;
    for (const SSkillRow& s : skills) {
        // The row number isn't checked against the table's size, so the caller must pass no more
        // skills than it has rows.
        d.m_dwTable[row][0] = s.id;
        d.m_dwTable[row][1] = s.flag;
        d.m_dwTable[row][8] = s.state;
        ++row;
    }
    // Aptitudes are stored as bytes, so a -1 from a test becomes 255. The point dialog gives such
    // an aptitude a spin with maximum 0 and disables it, and the state child shows it with its own
    // grade, 30101.
    for (int k = 0; k < 6; ++k) d.m_byTail[k] = BYTE(points[std::size_t(k)]);
    ++data.m_dwCount;
}

// Shared steps for the tests below: build a record for an owner, open the window through the
// controller and look it up by its number. The tests then post the window's commands and call
// Settle before they check the effect.
class AssistantInfoTest : public assistanttest::AssistantRigTest {
protected:
    void SetUp() override
    {
        AssistantRigTest::SetUp();
        // A failed ASSERT in the base SetUp leaves only that function. Without this check the next
        // line would use a character that may never have been set up.
        if (HasFatalFailure()) return;
        // The own character may dismiss.
        core_.GetMyCharacter()->m_nCachedValue[0] = 1;
    }
    W* OpenInfo(const CAssistantInfoData& data)
    {
        const SCommandTarget target{SCommandTarget::KIND_CHARACTER, uitest::kFacilityCharacter};
        // EXPECT rather than ASSERT, since an ASSERT can't be used in a function that returns a
        // value. When no window opened, callers find out from the null result, which they test
        // with ASSERT_NE. The owner passed here is the one stored in the record.
        EXPECT_EQ(controller_.OpenAssistantInfoWindow(target, 86, data.m_dwValue, data), 1);
        Settle();
        return Window<W>(30116);
    }
    static CAssistantInfoData Own() { return Owned(uitest::kOwnCharacter); }
    // Sets nothing but the owner. The window compares as another's when the owner is the facility
    // character, and the slots stay empty until Fill places them.
    static CAssistantInfoData Owned(DWORD owner)
    {
        CAssistantInfoData data;
        data.m_dwValue = owner;
        return data;
    }
    // Types the name into the open naming popup and presses its OK.
    void Rename(W* window, const std::u16string& name)
    {
        window->PostCommand(W::ID_RENAME, 0, 0);
        Settle();
        // This ASSERT ends the helper, not the test that called it, so a test that goes on to use
        // the popup has to check it again.
        ASSERT_TRUE(window->GetNameWindow().HasParentOrChild());
        window->GetNameWindow().GetEdit().SetText(name.c_str());
        window->GetNameWindow().PostCommand(CAssistantNameWindow::ID_OK, 0, 0);
        Settle();
    }
};

TEST_F(AssistantInfoTest, AnotherCharactersAssistantsShowTabsAndCloseOnly)
{
    CAssistantInfoData data = Owned(uitest::kFacilityCharacter);
    // Slot 1 stays empty; the record carries no skills part.
    Fill(data, 0, 5, u"Mara", W::PART_ENTRY | W::PART_LEVELS | W::PART_POINTS, {{261, 0, 4}});
    // The look's packed bytes 1 to 13, low byte first in its words.
    const DWORD lookWords[4] = {0x04030201, 0x08070605, 0x0C0B0A09, 0x0000000D};
    std::copy(lookWords, lookWords + 4, data.m_assistants[0].m_entry.m_dwLook);
    W* window = OpenInfo(data);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->IsOwn());
    // The preview at (8, 32) to (312, 358) wears the shown assistant's look.
    ASSERT_TRUE(window->GetPreview().HasParentOrChild());
    EXPECT_EQ(window->GetPreview().GetParent(), window);
    RECT preview{};
    window->GetPreview().GetWindowRect(&preview);
    // The expected corner is given in the window's client coordinates and turned into screen
    // coordinates, because GetWindowRect answers in those. The size follows from the corners: 312
    // - 8 = 304 and 358 - 32 = 326.
    POINT corner{8, 32};
    window->ClientToScreen(&corner);
    EXPECT_EQ(preview.left, corner.x);
    EXPECT_EQ(preview.top, corner.y);
    EXPECT_EQ(preview.right - preview.left, 304);
    EXPECT_EQ(preview.bottom - preview.top, 326);
    SCharaAppearance look;
    const BYTE packed[13] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    look.Unpack(packed);
    EXPECT_EQ(window->GetPreview().GetOwnAppearance(), look);
    // For another character's assistants these buttons don't exist at all, which is why the test
    // looks for null and not for a disabled control.
    for (int action : {W::ID_RENAME, W::ID_POINTS, W::ID_EQUIP, W::ID_DISMISS})
        EXPECT_EQ(window->GetDlgItem(action), nullptr) << action;
    EXPECT_NE(window->GetDlgItem(W::ID_CLOSE), nullptr);
    EXPECT_TRUE(Enabled(window, W::ID_TAB));
    // The tab of the empty slot 1 is still created, but disabled.
    EXPECT_FALSE(Enabled(window, W::ID_TAB + 1));
    // The disabled tab does nothing.
    window->PostCommand(W::ID_TAB + 1, 0, 0);
    Settle();
    EXPECT_EQ(window->GetSelected(), 0);
    // The table does hold skill 261 in state 4. It isn't drawn because the mask lacks PART_SKILLS.
    EXPECT_TRUE(Drawn(Client(window->GetSetChild()), CAssistantInfoSetChild::ID_SKILLS).empty());
    // Track 1's next value 0 shows 9014; its hover text is still 9013 with
    // (experience, 0).
    const auto next = Drawn(Client(window->GetSetChild()), CAssistantInfoSetChild::ID_ROWS, 5);
    bool shows9014 = false;
    for (const auto& part : next) shows9014 = shows9014 || part.message == 9014;
    EXPECT_TRUE(shows9014);
    // The test messages print as their number, a colon and their arguments. 50 and 0 are the fifth
    // and sixth levels that Fill writes.
    EXPECT_EQ(window->GetSetChild().RowHelp(5), CString(u"9013:50/0"));
    // Close ends the command.
    window->PostCommand(W::ID_CLOSE, 0, 0);
    Settle();
    EXPECT_EQ(Window<W>(30116), nullptr);
}

TEST_F(AssistantInfoTest, SkillsFillRowOneThenRowTwoInTheirOrder)
{
    CAssistantInfoData data = Own();
    // Twelve flag-0 skills (state 4) and two flag-1 skills.
    std::vector<SSkillRow> rows;
    // Twelve is one more than the first row holds, so the last of them has to move to the second
    // row.
    for (DWORD id = 1; id <= 12; ++id) rows.push_back({id, 0, 4});
    rows.push_back({100, 1, 4});
    rows.push_back({101, 1, 1});
    // Fill takes an initializer list and the rows are in a vector, so it gets no skills here and
    // the loop below writes the table itself, using the same three columns.
    Fill(data, 0, 5, u"Mara", W::PART_ENTRY | W::PART_SKILLS);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        data.m_assistants[0].m_dwTable[i][0] = rows[i].id;
        data.m_assistants[0].m_dwTable[i][1] = rows[i].flag;
        data.m_assistants[0].m_dwTable[i][8] = rows[i].state;
    }
    W* window = OpenInfo(data);
    ASSERT_NE(window, nullptr);
    const auto icons = Drawn(Client(window->GetSetChild()), CAssistantInfoSetChild::ID_SKILLS);
    // Each icon's place by its skill's still number.
    std::map<int, RECT> at;
    for (const auto& icon : icons)
        if (icon.stillNumber >= 0) at[icon.stillNumber] = icon.rect;
    // Checked before the map is read: at[] on a missing number would add an empty rectangle and
    // hide that the icon is absent. The 14 icons have 14 different stills, since skill 101 is
    // drawn with 9999.
    ASSERT_EQ(icons.size(), 14u);
    for (int id = 1; id <= 11; ++id) {
        EXPECT_EQ(at[id].top, 200) << id;
        // Icons stand 28 pixels apart from x = 8. Skill 3 is at 8 + 28 * 2 = 64, and the eleventh
        // and last of the row at 8 + 28 * 10 = 288.
        EXPECT_EQ(at[id].left, 8 + 28 * (id - 1)) << id;
    }
    // The twelfth goes first in row 2, then flag 1 state 2-4 (class 3),
    // then flag 1 state 1 (class 4, the still 9999).
    EXPECT_EQ(at[12].top, 260);
    EXPECT_EQ(at[12].left, 8);
    // The flag-1 skills don't start a row of their own. They follow the twelfth skill in row 2
    // with the same step: 8, 36, 64.
    EXPECT_EQ(at[100].left, 36);
    EXPECT_EQ(at[9999].left, 64);
    EXPECT_EQ(at[9999].top, 260);
}

TEST_F(AssistantInfoTest, TheGeneratedTablesNameThePositionAndJobAndMarkCategoryThree)
{
    // The names and skill categories checked here come from the generated tables, so they must be
    // loaded before the window opens. A failure inside the loader doesn't end this test by itself,
    // hence the check after it.
    LoadTreeTables();
    if (HasFatalFailure()) return;
    CAssistantInfoData data = Own();
    // Skill 47 of the tree has category 3; skill 9 is in no table. Both in
    // state 2, and 47 and 261 (category 0) in state 4.
    Fill(data, 0, 5, u"Mara", W::PART_ENTRY | W::PART_POSITION | W::PART_SKILLS,
         {{9, 0, 2}, {47, 0, 2}, {261, 0, 4}, {47, 0, 4}});
    data.m_assistants[0].m_entry.m_dwValue2 = 3;
    // A job the table lacks leaves its row out.
    CAssistantInfoData noJob = data;
    // The copy was taken after all other parts were filled in, so the two records differ in the
    // job alone and a missing row can only come from it.
    noJob.m_assistants[0].m_entry.m_dwValue2 = 99;
    W* window = OpenInfo(data);
    ASSERT_NE(window, nullptr);
    CRyDrawLink* set = Client(window->GetSetChild());
    // Position 1's name from the tree's position table.
    bool named = false;
    for (const auto& part : Drawn(set, CAssistantInfoSetChild::ID_NAME)) named = named || part.text == u"Gunner";
    EXPECT_TRUE(named);
    std::map<int, D3DCOLOR> colour;
    int locks = 0;
    for (const auto& icon : Drawn(set, CAssistantInfoSetChild::ID_SKILLS)) {
        // Skill 47 is in the list twice, in state 2 and in state 4. The first one drawn is kept,
        // which is the state 2 entry because that state sorts first, and its colour is the one
        // checked below.
        if (icon.stillNumber >= 0 && !colour.count(icon.stillNumber)) colour[icon.stillNumber] = icon.colour;
        // The lock is a part of its own, with graphic 206, drawn along with the icons. Counting it
        // shows that just one of the skills, the unknown one, is covered.
        locks += icon.graphic == 206;
    }
    // State 2: category 3 white; the unknown skill grey under the lock.
    EXPECT_EQ(colour[47], 0xFFFFFFFFu);
    EXPECT_EQ(colour[9], 0xFF909090u);
    EXPECT_EQ(locks, 1);
    const auto& skills = window->GetSetChild().GetSkills();
    ASSERT_EQ(skills.size(), 4u);
    // State 2 (class -1) first; in state 4 category 0 (261) sorts before
    // category 3 (47) whatever their ids.
    std::vector<DWORD> order;
    for (const auto& skill : skills) order.push_back(skill.skillId);
    // Sorting by id alone would put both 47 entries before 261. The category decides within state
    // 4, so 261 comes first there.
    EXPECT_EQ(order, (std::vector<DWORD>{9, 47, 261, 47}));
    // Row 1 of the state child is the job. The lambda takes the window as an argument because it
    // is used on both windows.
    auto job = [&](W* w) { return Drawn(Client(w->GetStateChild()), CAssistantInfoStateChild::ID_ROWS, 1); };
    bool mate = false;
    for (const auto& part : job(window)) mate = mate || part.text == u"Mate";
    EXPECT_TRUE(mate);
    // Closed first, so that looking up window 30116 again can't find the old one.
    window->Close(0);
    Settle();
    W* other = OpenInfo(noJob);
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(job(other).empty());
}

TEST_F(AssistantInfoTest, AptitudesShowTheirGradesInTheirColours)
{
    CAssistantInfoData data = Own();
    // The values sit on both sides of the grade limits: 19 and 20, 79 and 80, with -1 for an
    // aptitude without a value.
    Fill(data, 0, 5, u"Mara", W::PART_ENTRY | W::PART_POINTS, {}, {-1, 19, 20, 79, 80, 60});
    W* window = OpenInfo(data);
    ASSERT_NE(window, nullptr);
    struct Case {
        DWORD user;
        int grade;
        D3DCOLOR colour;
    };
    // Aptitude k is drawn with user value k + 2, rows 0 and 1 being other lines. So user 2 is the
    // -1 with grade 30101, user 3 is 19 with 30102, and user 6 is 80 with 30106.
    const Case cases[] = {{2, 30101, 0xFFA6A6A6},
                          {3, 30102, 0xFFA6A6A6},
                          {4, 30103, 0xFFFFFFFF},
                          {5, 30105, 0xFFFFFFFF},
                          {6, 30106, 0xFF80FFFF}};
    for (const Case& c : cases) {
        bool found = false;
        // A row has more parts than its grade, so the test looks for one part that has both the
        // message and the colour, not for the two separately.
        for (const auto& part : Drawn(Client(window->GetStateChild()), CAssistantInfoStateChild::ID_ROWS, c.user))
            found = found || (part.message == c.grade && part.colour == c.colour);
        EXPECT_TRUE(found) << c.user;
    }
    // On the OpenGL backend the 80 grade's text shows in 0xFF80FFFF pixels
    // inside its cell, and the 79 grade's in none.
    const d3d9test::Pixels frame = DrawWindowFrames(2, "assistant_grades");
    auto tinted = [&](DWORD user) {
        int count = 0;
        for (const auto& part : Drawn(Client(window->GetStateChild()), CAssistantInfoStateChild::ID_ROWS, user)) {
            // Leaves out the row's parts that aren't grade texts. Grades are messages from 30101
            // up, and plain text has a negative message number.
            if (part.message < 30101) continue;
            POINT topLeft{part.rect.left, part.rect.top};
            POINT bottomRight{part.rect.right, part.rect.bottom};
            // The rectangles are in the child's client coordinates while the frame is in screen
            // coordinates, so both corners are converted.
            window->GetStateChild().ClientToScreen(&topLeft);
            window->GetStateChild().ClientToScreen(&bottomRight);
            const RECT r{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
            // The loops are cut to the frame's size on all four sides, so no pixel outside it is
            // read.
            for (LONG y = std::max<LONG>(r.top, 0); y < r.bottom && y < LONG(frame.height); ++y)
                for (LONG x = std::max<LONG>(r.left, 0); x < r.right && x < LONG(frame.width); ++x)
                    count += (frame.at(UINT(x), UINT(y)) & 0xFFFFFF) == 0x80FFFF;
        }
        // Alpha is masked off and the colour must match exactly, so a blended edge pixel of a
        // letter doesn't count. That is why the test asks for more than zero pixels and not for a
        // fixed number.
        return count;
    };
    EXPECT_GT(tinted(6), 0);
    EXPECT_EQ(tinted(5), 0);
}

TEST_F(AssistantInfoTest, OwnerRequestsCarryTheAssistantIdAsItsSignExtendedByte)
{
    struct Case {
        LONG id;
        const char* wireId;  // null: refused before sending
    };
    // 100 is 0x64 and stays 100 as a signed byte. 384 is 0x180, whose low byte 0x80 reads as -128,
    // and 200 is 0xC8, which reads as -56. Neither of those two reaches the server.
    const Case cases[] = {{100, "00 00 00 64"}, {384, nullptr}, {200, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        CAssistantInfoData data = Own();
        // Three free points, so that the point dialog further down has something to spend.
        Fill(data, 0, c.id, u"Mara", W::PART_ENTRY | W::PART_POINTS, {}, {10, 20, 30, 40, 50, 60}, 3);
        W* window = OpenInfo(data);
        ASSERT_NE(window, nullptr);
        // Rename.
        Rename(window, u"Nell");
        const std::string head = "11 04 00 5E SS SS 00 01 00 00 01 ";
        if (c.wireId) {
            // After the four bytes of the id come the name's length, 4, and one byte for each
            // letter of "Nell".
            EXPECT_EQ(Sent(), head + c.wireId + " 04 4E 65 6C 6C");
            EXPECT_FALSE(window->IsWindowEnabled());
            // The answer names the new name and ends the wait.
            CString name(u"Nell");
            SCommandWindowAnswer answer;
            // The answer carries the serial of the request the window is waiting for. Its values
            // are the result, 0 for success, and the assistant's id. The records hold a pointer to
            // the local name, which must live until the delivery returns.
            answer.serial = window->GetRequestSerial();
            answer.values = {0, c.id};
            answer.records = {&name};
            EXPECT_EQ(controller_.DeliverAssistantInfo(answer), 1);
            EXPECT_TRUE(window->IsWindowEnabled());
            EXPECT_EQ(window->GetData().m_assistants[0].m_entry.m_strName, CString(u"Nell"));
        } else {
            EXPECT_EQ(PendingRequestCount(), 0u);
            ASSERT_TRUE(window->GetInfoErrorBox().HasParentOrChild());
            EXPECT_EQ(window->GetInfoErrorBox().GetText(), u"1139:0/0");
            // Closes the error box, so the window can take the point command that follows.
            window->PostCommand(W::ID_ERROR, 0, 0);
            Settle();
        }
        // Points: one added to aptitude 2.
        window->PostCommand(W::ID_POINTS, 0, 0);
        Settle();
        CAssistantDividePointDialog& dialog = window->GetPointDialog();
        ASSERT_TRUE(dialog.HasParentOrChild());
        dialog.GetSpin(2).SetValue(1);
        // The test sends the scroll notice itself after setting the value, using the spin's own
        // control id, so that the dialog counts the points again.
        dialog.OnVScroll(CAssistantDividePointDialog::ID_SPIN + 2);
        dialog.PostCommand(CAssistantDividePointDialog::ID_OK, 0, 0);
        Settle();
        // OK only raises a question. The request goes out, or is refused, once the question is
        // confirmed.
        dialog.PostCommand(CAssistantDividePointDialog::ID_QUESTION, 0, 0);
        Settle();
        if (c.wireId) {
            // The six bytes at the end are the points added to each aptitude in order, so the 1
            // stands third, for aptitude 2. They are the additions, not the new values.
            EXPECT_EQ(Sent(), "11 04 00 5F SS SS 00 01 00 00 01 " + std::string(c.wireId) + " 00 00 01 00 00 00");
        } else {
            EXPECT_EQ(PendingRequestCount(), 0u);
            ASSERT_TRUE(window->GetInfoErrorBox().HasParentOrChild());
            window->PostCommand(W::ID_ERROR, 0, 0);
            Settle();
        }
        // Each case opens its own window under the same number, so this one has to be gone first,
        // even if its request was never answered.
        window->Close(0);
        Settle();
    }
}

TEST_F(AssistantInfoTest, NothingIsSentForTheSameNameOrNoPointSpent)
{
    CAssistantInfoData data = Own();
    Fill(data, 0, 5, u"Mara", W::PART_ENTRY | W::PART_POINTS, {}, {10, 20, 30, 40, 50, 60}, 3);
    W* window = OpenInfo(data);
    ASSERT_NE(window, nullptr);
    // The assistant is already called Mara. The popup closes as if the name had been taken, but
    // the window doesn't go into its waiting state.
    Rename(window, u"Mara");
    EXPECT_FALSE(window->GetNameWindow().HasParentOrChild());
    EXPECT_TRUE(window->IsWindowEnabled());
    window->PostCommand(W::ID_POINTS, 0, 0);
    Settle();
    // There are three free points, yet OK stays closed until at least one is spent.
    EXPECT_FALSE(Enabled(&window->GetPointDialog(), CAssistantDividePointDialog::ID_OK));
    window->GetPointDialog().Close(0);
    Settle();
    EXPECT_FALSE(window->GetPointDialog().HasParentOrChild());
    EXPECT_TRUE(window->IsWindowEnabled());
    EXPECT_EQ(PendingRequestCount(), 0u);
}

TEST_F(AssistantInfoTest, DismissalAsksTwiceAndAFailedSendGivesTheWindowBack)
{
    CAssistantInfoData data = Own();
    Fill(data, 0, 5, u"Mara", W::PART_ENTRY);
    W* window = OpenInfo(data);
    ASSERT_NE(window, nullptr);
    // Open because SetUp set the own character's m_nCachedValue[0] to 1.
    ASSERT_TRUE(Enabled(window, W::ID_DISMISS));
    EXPECT_TRUE(Enabled(window, W::ID_RENAME));
    EXPECT_TRUE(Enabled(window, W::ID_POINTS));
    window->PostCommand(W::ID_DISMISS, 0, 0);
    Settle();
    ASSERT_TRUE(window->GetFirstQuestion().HasParentOrChild());
    EXPECT_EQ(uitest::NumberedMessageId(window->GetFirstQuestion().GetText()), 2912);
    // The two questions are answered with separate commands. The first answer only brings up the
    // second question, and the request is sent after the second.
    window->PostCommand(W::ID_DISMISS_FIRST, 0, 0);
    Settle();
    ASSERT_TRUE(window->GetSecondQuestion().HasParentOrChild());
    EXPECT_EQ(uitest::NumberedMessageId(window->GetSecondQuestion().GetText()), 2913);
    window->PostCommand(W::ID_DISMISS_SECOND, 0, 0);
    Settle();
    // Dismissal carries nothing after the assistant's id, here 5 as four bytes.
    EXPECT_EQ(Sent(), "11 04 00 5D SS SS 00 01 00 00 01 00 00 00 05");
    EXPECT_FALSE(window->IsWindowEnabled());
    window->Close(0);
    Settle();

    // With the connection gone the send fails: the window comes back with
    // 1139.
    sock_.Close();
    // The test waits for the socket to report its end, so that the send below meets a connection
    // that is really closed.
    ASSERT_TRUE(PollUntil([&] { return sock_.GetState() == CTernSocket::STATE_ENDED; }));
    W* again = OpenInfo(data);
    ASSERT_NE(again, nullptr);
    again->PostCommand(W::ID_DISMISS, 0, 0);
    Settle();
    again->PostCommand(W::ID_DISMISS_FIRST, 0, 0);
    Settle();
    again->PostCommand(W::ID_DISMISS_SECOND, 0, 0);
    Settle();
    ASSERT_TRUE(again->GetInfoErrorBox().HasParentOrChild());
    EXPECT_EQ(again->GetInfoErrorBox().GetText(), u"1139:0/0");
    again->PostCommand(W::ID_ERROR, 0, 0);
    Settle();
    // The waiting state must not outlast a request that never left, or the owner would be stuck
    // with a disabled window.
    EXPECT_TRUE(again->IsWindowEnabled());
}

TEST_F(AssistantInfoTest, RenameAnswersRefusedOrForNoSlot)
{
    CAssistantInfoData data = Own();
    Fill(data, 0, 5, u"Mara", W::PART_ENTRY);
    W* window = OpenInfo(data);
    ASSERT_NE(window, nullptr);
    CString name;
    SCommandWindowAnswer refused;
    // A first value of -1 means refused. The second names the assistant, 5, who is in slot 0, so
    // the window stays open and reports the refusal.
    refused.values = {-1, 5};
    refused.records = {&name};
    // Empties the list of sounds played so far, so that the check below sees just the one that
    // comes with the refusal.
    TakeSounds();
    EXPECT_EQ(controller_.DeliverAssistantInfo(refused), 1);
    ASSERT_TRUE(window->GetInfoErrorBox().HasParentOrChild());
    EXPECT_EQ(window->GetInfoErrorBox().GetText(), u"2107:0/0");
    EXPECT_EQ(TakeSounds(), std::vector<int>{1539});
    window->PostCommand(W::ID_ERROR, 0, 0);
    Settle();
    EXPECT_TRUE(window->IsWindowEnabled());
    // An answer for an assistant no slot holds ends the command.
    SCommandWindowAnswer stray;
    stray.values = {0, 77};
    stray.records = {&name};
    controller_.DeliverAssistantInfo(stray);
    Settle();
    EXPECT_EQ(Window<W>(30116), nullptr);
}

TEST_F(AssistantInfoTest, NamesAreCheckedBeforeTheParentHearsOfThem)
{
    // The "SHARK" case depends on this list; without it the word would pass as an ordinary name.
    ASSERT_TRUE(typednames::LoadListedWords());
    const std::u16string sixty = typednames::SixtyNarrowBytes();
    ASSERT_FALSE(sixty.empty());
    // Exactly 160 pixels: the narrow text padded with letters to the width.
    std::u16string wide;
    while (typednames::TextExtent(wide + u"W").right - typednames::TextExtent(wide + u"W").left <= 160) wide += u"W";
    // The loop stops when one more W would pass 160 pixels. So the text fits and the same text
    // with another W doesn't, which gives the cases below both sides of the limit.
    const RECT extent = typednames::TextExtent(wide);
    ASSERT_LE(extent.right - extent.left, 160);
    // The edit box keeps one line; the check itself refuses a second one.
    EXPECT_EQ(CheckTypedName(CString(u"Ab\nCd"), 60, 160, 16), ETypedName::TooTall);
    // A message of 0 marks a name that passes. Otherwise it is the number in the popup's error
    // box, and sounds lists what is played, in order: a listed word plays 1539 twice.
    struct Case {
        const char* name;
        std::u16string text;
        int message;
        std::vector<int> sounds;
    };
    const Case cases[] = {
        {"60 bytes", sixty, 0, {}},
        {"at most 160 pixels", wide, 0, {}},
        {"61 bytes", sixty + u".", 2108, {1539}},
        {"wider than 160", wide + u"W", 2108, {1539}},
        {"a listed word", u"SHARK", 2107, {1539, 1539}},
    };
    CAssistantInfoData data = Own();
    Fill(data, 0, 5, u"Mara", W::PART_ENTRY);
    W* window = OpenInfo(data);
    ASSERT_NE(window, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window->PostCommand(W::ID_RENAME, 0, 0);
        Settle();
        CAssistantNameWindow& popup = window->GetNameWindow();
        ASSERT_TRUE(popup.HasParentOrChild());
        popup.GetEdit().SetText(c.text.c_str());
        TakeSounds();
        // Runs the check directly instead of through the OK button. Sounds from opening the popup
        // were cleared just before.
        popup.Validate();
        Settle();
        EXPECT_EQ(TakeSounds(), c.sounds);
        if (c.message == 0) {
            // Passed: the parent took the name and sent it.
            EXPECT_FALSE(popup.HasParentOrChild());
            // Takes the rename request off the server's list and then answers it, since the window
            // is disabled until an answer comes. The two passing names differ from each other and
            // from Mara, as an unchanged name would send nothing.
            TakeRequests(1);
            SCommandWindowAnswer answer;
            CString name(c.text.c_str());
            answer.serial = window->GetRequestSerial();
            answer.values = {0, 5};
            answer.records = {&name};
            controller_.DeliverAssistantInfo(answer);
            continue;
        }
        ASSERT_TRUE(popup.GetErrorBox().HasParentOrChild());
        EXPECT_EQ(uitest::NumberedMessageId(popup.GetErrorBox().GetText()), c.message);
        // The popup is locked while its error box is up, and stays open afterwards so that another
        // name can be typed.
        EXPECT_FALSE(popup.IsWindowEnabled());
        popup.PostCommand(CAssistantNameWindow::ID_ERROR, 0, 0);
        Settle();
        EXPECT_TRUE(popup.IsWindowEnabled());
        popup.Close(0);
        Settle();
        EXPECT_FALSE(popup.HasParentOrChild());
    }
}

TEST_F(AssistantInfoTest, PointSpinsShareTheFreePointsAndStopAtOneHundred)
{
    CAssistantInfoData data = Own();
    Fill(data, 0, 5, u"Mara", W::PART_ENTRY | W::PART_POINTS, {}, {98, 97, 50, -1, 10, 96}, 5);
    W* window = OpenInfo(data);
    ASSERT_NE(window, nullptr);
    window->PostCommand(W::ID_POINTS, 0, 0);
    Settle();
    CAssistantDividePointDialog& dialog = window->GetPointDialog();
    ASSERT_TRUE(dialog.HasParentOrChild());
    auto maxima = [&] {
        std::vector<int> out;
        for (int k = 0; k < 6; ++k) out.push_back(dialog.GetSpin(k).GetMax());
        return out;
    };
    // A spin's maximum is the smaller of the room up to 100 and the points it could still get.
    // With 5 free: 98 leaves 2, 97 leaves 3, 50 and 10 are capped at 5, 96 leaves 4, and the
    // aptitude without a value gets 0.
    EXPECT_EQ(maxima(), (std::vector<int>{2, 3, 5, 0, 5, 4}));
    EXPECT_FALSE(dialog.GetSpin(3).IsWindowEnabled());
    auto spin = [&](int k, int value) {
        dialog.GetSpin(k).SetValue(value);
        dialog.OnVScroll(CAssistantDividePointDialog::ID_SPIN + k);
    };
    // Spends two points on the aptitude of 98, taking it to 100. Its own maximum stays 2, because
    // the points it already holds still count as available to it.
    spin(0, 2);
    EXPECT_EQ(dialog.GetSpent(), 2);
    // Three left: every other spin of 97 or less gets 3 (aptitude 96: 4 to
    // 100, capped by the 3 left).
    EXPECT_EQ(maxima(), (std::vector<int>{2, 3, 3, 0, 3, 3}));
    spin(0, 1);
    // Giving one point back leaves four. The spins of 50, 10 and 96 rise to 4, while 97 stays at 3
    // because it reaches 100 there.
    EXPECT_EQ(maxima(), (std::vector<int>{2, 3, 4, 0, 4, 4}));
    EXPECT_TRUE(Enabled(&dialog, CAssistantDividePointDialog::ID_OK));
    // The value cell shows the aptitude with the added point.
    bool ninetyNine = false;
    for (const auto& part : Drawn(Client(dialog), CAssistantDividePointDialog::ID_CELLS, 0))
        ninetyNine = ninetyNine || part.text == u" 99";
    // 98 with one point added, padded with a space to three characters.
    EXPECT_TRUE(ninetyNine);
}

// On the OpenGL backend: the assistant's look (the generated figure in the
// clothing item 100001 carries) in the information window's preview once
// the figure's files have arrived.
class AssistantPreviewPixelTest : public draw2dtest::OnOpenGL<AssistantInfoTest> {
protected:
    // The one item that the lookup given in SetUp knows. It answers 1 for this id and -1 for
    // others.
    static constexpr LONG kClothing = 100001;
    void SetUp() override
    {
        OnOpenGL::SetUp();
        // The base SetUp may skip the test as well as fail, and either way it simply returns here.
        // Nothing below may then touch the device.
        if (HasFatalFailure() || IsSkipped()) return;
        world_.Init(device_);
        InitDefaultParallelLight(GetDefaultParallelLight());
        // Registers the service windows with a lookup from clothing item to model number, which
        // the preview needs to dress the figure.
        Factory([&](CCommandWindowFactory& f) {
            RegisterServiceWindows(f, &core_, nullptr, [](LONG item) { return item == kClothing ? 1 : -1; });
        });
    }
    void TearDown() override
    {
        // The figure's world was set up on the device, so it is closed before the base class takes
        // its own parts down.
        world_.Close();
        OnOpenGL::TearDown();
    }
    previewtest::CharaWorld world_;
};

TEST_F(AssistantPreviewPixelTest, TheFigureShowsInsideThePreviewAtEightThirtyTwo)
{
    CAssistantInfoData data = Own();
    Fill(data, 0, 5, u"Mara", W::PART_ENTRY | W::PART_POINTS);
    // The packed look: body 0 in (0x10, 0x20, 0x30), face 0 x 1000 + 1,
    // hair 1 in (0x40, 0x50, 0x60); then the clothing from byte 16.
    const DWORD words[5] = {0x30201000, 0, 0x50400101, 0x60, DWORD(kClothing)};
    // In bytes the first word is 00 10 20 30, the body and its colour. The hair colour runs across
    // two words: the third ends in 40 50 and the fourth starts with 60. The fifth word starts at
    // byte 16 and holds the clothing's item id.
    std::copy(std::begin(words), std::end(words), data.m_assistants[0].m_entry.m_dwLook);
    W* window = OpenInfo(data);
    ASSERT_NE(window, nullptr);
    CRy3DAssistantWindow& preview = window->GetPreview();
    ASSERT_TRUE(preview.HasParentOrChild());
    // Item 100001 has become model number 1 through the lookup registered in SetUp.
    EXPECT_EQ(preview.GetOwnEquipLook().m_entry[0].wNumber, 1);
    windows_.Update();
    // The first update creates the model, but its files haven't been delivered yet. That gives a
    // frame of the preview without the figure to compare against.
    ASSERT_NE(preview.GetModel(), nullptr);
    CCamera frameCamera;
    // The camera is a local object, so it is taken off the device again right after the second
    // frame, before it goes out of scope.
    device_.SetCamera(&frameCamera);
    constexpr D3DCOLOR kScene = 0xFF203040;
    const d3d9test::Pixels empty = DrawWindowFrames(2, "assistant_preview_empty", kScene);
    world_.files.Deliver();
    // Delivered files are only picked up by an update, so this one has to come between the
    // delivery and the second frame.
    windows_.Update();
    ASSERT_FALSE(preview.GetModel()->IsLoading());
    const d3d9test::Pixels shown = DrawWindowFrames(2, "assistant_preview_figure", kScene);
    device_.SetCamera(nullptr);

    RECT inside{};
    preview.GetWindowRect(&inside);
    POINT corner{8, 32};
    window->ClientToScreen(&corner);
    EXPECT_EQ(inside.left, corner.x);
    EXPECT_EQ(inside.top, corner.y);
    const auto [changedInside, sameInside, changedOutside] = previewtest::CountPreviewChanges(empty, shown, inside);
    // The figure in its clothing covers part of the preview; the window
    // stays around it and nothing outside the preview moved.
    EXPECT_GT(changedInside, 200);
    // More of the preview stays the same than changes, so a figure that filled it, or a changed
    // background, would fail here.
    EXPECT_GT(sameInside, changedInside);
    EXPECT_EQ(changedOutside, 0);
    window->Close(0);
    Settle();
}

}  // namespace
