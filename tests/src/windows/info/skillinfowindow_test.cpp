// The skill information window opened through the command controller's
// opener on the own character: the details fetched in batches from the
// test game server and merged through the command routing, the tabs with
// their remembered cursor and scroll, and a skill whose id does not fit the
// request's byte.
#include "windows/info/skillinfowindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "../../game/lists/wire_message.h"
#include "../../ui/command_window_fixture.h"
#include "game/routing/commandrouting.h"
#include "windows/info/infowindows.h"

namespace {

constexpr int kSkillInfoWindow = CSkillInfoWindow::WINDOW_ID;

// One skill's detail as the server sends it. The defaults describe a skill of rank 0, which the
// window counts as not learned.
struct SDetail {
    WORD id = 0;
    BYTE status = 0, rank = 0, bonus = 0;
    WORD experience = 10, needed = 50;
    BYTE category = 0, points = 1, maximum = 5;
    BYTE requirements[3] = {0, 0, 0};
};

// Writes a detail in wire order, 23 bytes in all: 9 up to the needed experience, 6 up to the
// requirements, and two closing blocks of 4. The order must stay as it is, because the reader goes
// by position.
void AppendDetail(Wire& w, const SDetail& d)
{
    w.U16(d.id).U8(d.status).U8(d.rank).U8(d.bonus).U16(d.experience).U16(d.needed);
    w.U8(d.category).U8(d.points).U8(d.maximum);
    for (BYTE r : d.requirements) w.U8(r);
    for (int k = 0; k < 2; ++k) w.U16(0).U8(0).U8(0);
}

class SkillInfoWindowTest : public uitest::CommandWindowTest {
protected:
    // Stands between the socket and the command routing and passes on notices of categories 17 and
    // 109 only. The handler is not owned; while it is null, notices are dropped.
    class Sink : public ISocketNotifySink {
    public:
        IGameNotifyHandler* handler = nullptr;
        void OnSocketNotify(const SGameNotice& notice) override
        {
            if (handler && (notice.category == 17 || notice.category == 109)) handler->OnGameNotice(notice);
        }
    };

    void SetUp() override
    {
        CommandWindowTest::SetUp();
        // A fatal failure in the base SetUp only leaves that function, so it is asked for here
        // before anything is built on it.
        if (HasFatalFailure()) return;
        // Static, so the messages are made once and the pointer given to the data context stays
        // valid from test to test.
        static const CFormatMessageMap* const messages =
            testsupport::MakeNumberedMessages({15,   606,  851,  1139, 9009, 9010, 9011, 9036, 9037, 9038,
                                               9042, 9044, 9045, 9046, 9051, 9053, 9055, 9056, 9057, 9058});
        CDataContext::Current().SetGameMessageMap(0, messages);
        LoadTreeTables();
        // The core in place before is kept, so that TearDown can put it back and no later test
        // sees a pointer to this fixture's core.
        previous_ = CDataContext::Current().GetGameCore();
        CDataContext::Current().SetGameCore(&core_);
        Factory([&](CCommandWindowFactory& f) { RegisterInfoWindows(f); });
        sink_.handler = &routing_;
        sock_.SetNotifySink(&sink_);
    }
    void TearDown() override
    {
        // The sink goes first, so no notice reaches the routing while the base is taken down. The
        // earlier core comes back last, so the base teardown still runs with this fixture's core.
        sock_.SetNotifySink(nullptr);
        CommandWindowTest::TearDown();
        CDataContext::Current().SetGameCore(previous_);
    }
    // Opens the window with skill ids alone; names, ranks and categories come later. The maximum
    // is the second figure of the learned count, and the first announced entries are given mark 1.
    CSkillInfoWindow* OpenSkills(const std::vector<DWORD>& ids, BYTE maximum = 20, BYTE announced = 0)
    {
        CSkillInfoItemArray items;
        items.SetByte(maximum);
        for (DWORD k = 0; k < 3; ++k) items.SetValue(int(k), 5);
        for (std::size_t i = 0; i < ids.size(); ++i) {
            CSkillInfoItem item;
            item.m_dwSkillId = ids[i];
            item.m_dwMark = i < announced ? 1 : 0;
            items.Add(item);
        }
        EXPECT_EQ(controller_.OpenSkillInfoWindow(std::move(items), {}), 1);
        windows_.Update();
        return Window<CSkillInfoWindow>(kSkillInfoWindow);
    }
    // The next detail request after the window's frames.
    testsupport::Bytes NextRequest()
    {
        // The update gives the window its chance to send a request that is due.
        windows_.Update();
        const auto sent = TakeRequests(1);
        return sent.empty() ? testsupport::Bytes{} : sent.back();
    }
    // The skill bytes a detail request asks for: the bytes after the
    // header (17, 5, 66, serial) and the count.
    static std::vector<BYTE> AskedIds(const testsupport::Bytes& request)
    {
        // Three fixed bytes, two serial bytes and the count make six, so a shorter request names
        // no skills.
        if (request.size() < 6) return {};
        return std::vector<BYTE>(request.begin() + 6, request.end());
    }
    // Answers a request with a detail per asked id from the table.
    bool AnswerWith(const testsupport::Bytes& request, const std::vector<SDetail>& details)
    {
        Wire w;
        // The serial is sent high byte first in bytes 3 and 4, so the request must hold at least
        // five bytes.
        const unsigned serial = unsigned(request[3]) << 8 | request[4];
        // The answer's header is not the request's: here the serial comes before the 66, while in
        // the request it follows it.
        w.U8(17).U8(5).U16(serial).U16(1).U8(66).U8(unsigned(details.size()));
        for (const SDetail& d : details) AppendDetail(w, d);
        if (!server_.Push({w.b})) return false;
        // Taken once the window waits no more for this request (it may
        // have sent the next one).
        return PollUntil([&] {
            windows_.Update();
            // The window is looked up in each round because a bad answer closes it. A null window
            // therefore ends the wait as well, and callers must check for themselves which of the
            // two happened.
            const auto* window = Window<CSkillInfoWindow>(kSkillInfoWindow);
            return !window || window->GetRequestSerial() != int(serial);
        });
    }
    static SDetail Detail(WORD id, BYTE rank = 0, BYTE category = 0)
    {
        SDetail d;
        d.id = id;
        d.rank = rank;
        d.category = category;
        return d;
    }

    CCommandRouting routing_{controller_, &core_};
    Sink sink_;
    CGameCore* previous_ = nullptr;
};

TEST_F(SkillInfoWindowTest, EightySkillsAreFetchedIn34And34And12)
{
    std::vector<DWORD> ids;
    // The ids run from 100 to 179 and so all fit into the request's byte.
    for (DWORD k = 0; k < 80; ++k) ids.push_back(100 + k);
    auto* window = OpenSkills(ids);
    ASSERT_NE(window, nullptr);
    std::vector<std::size_t> batches;
    std::vector<BYTE> asked;
    for (int round = 0; round < 3; ++round) {
        // Each round must be answered before the next request is looked for, since the window goes
        // on to the next batch after the answer.
        const auto request = NextRequest();

        ASSERT_GE(request.size(), 6u) << round;
        EXPECT_EQ(request[0], 17);
        EXPECT_EQ(request[1], 5);
        EXPECT_EQ(request[2], 66);
        const auto bytes = AskedIds(request);
        // The count before the bytes.
        EXPECT_EQ(request[5], bytes.size());
        batches.push_back(bytes.size());
        asked.insert(asked.end(), bytes.begin(), bytes.end());
        std::vector<SDetail> details;
        // Rank 1 makes each skill count as learned, which the count of 80 and the full list below
        // depend on.
        for (BYTE id : bytes) details.push_back(Detail(id, 1));
        ASSERT_TRUE(AnswerWith(request, details)) << round;
    }
    EXPECT_EQ(batches, (std::vector<std::size_t>{34, 34, 12}));
    // The batches joined together name each skill once and in the order given at opening.
    for (DWORD k = 0; k < 80; ++k) EXPECT_EQ(asked[k], BYTE(100 + k)) << k;
    windows_.Update();
    ASSERT_TRUE(window->IsBuilt());
    EXPECT_EQ(window->GetLearnedCount(), 80);
    EXPECT_EQ(window->GetList().GetCount(), 80);
    // After 34 + 34 + 12 = 80 skills no further request may go out.
    EXPECT_EQ(PendingRequestCount(), 0u);
}

TEST_F(SkillInfoWindowTest, ASkillIdAboveAByteIsNotRequestedAndShowsItsTableName)
{
    auto* window = OpenSkills({41, 300, 44});
    ASSERT_NE(window, nullptr);
    const auto request = NextRequest();
    // 300 is above 255 and is left out. The window must not wait for it either, as it is built
    // after this one answer.
    EXPECT_EQ(AskedIds(request), (std::vector<BYTE>{41, 44}));
    ASSERT_TRUE(AnswerWith(request, {Detail(41, 1, 0), Detail(44, 0, 1)}));
    windows_.Update();
    ASSERT_TRUE(window->IsBuilt());
    // Diplomacy (300) stands in category 1 by its table record, beside
    // Fencing (44).
    window->SelectTab(2);
    // Tab 2 shows category 1, so skill 41 of category 0 is not among the two.
    ASSERT_EQ(window->GetTree().GetCount(), 2);
    bool shown = false;
    for (int i = 0; i < 2; ++i) {
        // The order of the two skills is not assumed: the cursor goes to each in turn, and the
        // details are drawn again for it before they are read.
        window->GetTree().SetCursor(i);
        window->DrawDetails();
        const CSkillInfoItem* skill = window->SelectedSkill();
        ASSERT_NE(skill, nullptr);
        if (skill->m_dwSkillId != 300) continue;
        for (const auto& d :
             uitest::Drawn(window->GetDrawLink(CRyBaseWindow::LIST_CLIENT), CSkillInfoWindow::ID_DETAILS))
            shown = shown || d.text == u"Diplomacy";
    }
    EXPECT_TRUE(shown);
    EXPECT_EQ(PendingRequestCount(), 0u);
}

TEST_F(SkillInfoWindowTest, APlayerWithoutLearnedSkillsGetsAnEmptyListAndCountZero)
{
    auto* window = OpenSkills({41, 42}, 12);
    ASSERT_NE(window, nullptr);
    const auto request = NextRequest();
    // Both details have rank 0, so the skills are known to the window but not learned.
    ASSERT_TRUE(AnswerWith(request, {Detail(41), Detail(42)}));
    windows_.Update();
    ASSERT_TRUE(window->IsBuilt());
    EXPECT_EQ(window->GetTab(), 0);
    EXPECT_EQ(window->GetList().GetCount(), 0);
    EXPECT_EQ(window->SelectedSkill(), nullptr);
    const auto count = uitest::DrawnMessages(window->GetDrawLink(CRyBaseWindow::LIST_CLIENT), 9058);
    ASSERT_EQ(count.size(), 1u);
    // The numbered test messages show the message number and then its values: none learned out of
    // the maximum of 12 given at opening.
    EXPECT_EQ(count[0].text, u"9058:0/12");
    // With no skill selected the status area draws nothing.
    EXPECT_TRUE(uitest::Drawn(window->GetDrawLink(CRyBaseWindow::LIST_CLIENT), CSkillInfoWindow::ID_STATUS).empty());
}

TEST_F(SkillInfoWindowTest, TabsRememberTheirCursorAndScroll)
{
    // Category 1: Fencing (44) and Diplomacy (300) side by side.
    auto* window = OpenSkills({44, 300, 41});
    ASSERT_NE(window, nullptr);
    const auto request = NextRequest();
    ASSERT_TRUE(AnswerWith(request, {Detail(44, 2, 1), Detail(41, 1, 0)}));
    windows_.Update();
    ASSERT_TRUE(window->IsBuilt());
    window->SelectTab(2);
    CDisplaySkillChild& tree = window->GetTree();
    const int start = tree.GetCursorIndex();
    // A cursor must stand on a skill before the key is sent, or there would be no neighbour to
    // move to.
    ASSERT_GE(start, 0);
    tree.OnKeyDown(VK_RIGHT, 1, 0);
    windows_.Update();
    const int moved = tree.GetCursorIndex();
    EXPECT_NE(moved, start);
    // The position is remembered as soon as the cursor moves, before the tab is left.
    EXPECT_EQ(window->GetCursorMemory(2), moved);
    const int scroll = tree.GetScrollPos();
    window->SelectTab(0);
    EXPECT_FALSE(tree.IsWindowVisible());
    EXPECT_TRUE(window->GetList().IsWindowVisible());
    window->SelectTab(2);
    // Coming back restores the cursor to the moved place and not to where the tab first opened,
    // and the selected skill is again the one under it.
    EXPECT_EQ(tree.GetCursorIndex(), moved);
    EXPECT_EQ(tree.GetScrollPos(), scroll);
    EXPECT_EQ(window->SelectedSkill(), tree.GetCursorSkill());
}

TEST_F(SkillInfoWindowTest, AnAnswerNamingASkillNotAskedEndsTheCommand)
{
    auto* window = OpenSkills({41});
    ASSERT_NE(window, nullptr);
    const auto request = NextRequest();
    // The wait in AnswerWith succeeds here because the window is gone: a detail for 42, when only
    // 41 was asked, ends the command and is not merged.
    ASSERT_TRUE(AnswerWith(request, {Detail(42)}));
    windows_.Update();
    EXPECT_EQ(controller_.FindWindow(kSkillInfoWindow), nullptr);
    EXPECT_FALSE(controller_.IsCommandActive());
}

}  // namespace

namespace {

TEST_F(SkillInfoWindowTest, ARefusedDetailRequestShowsTheErrorAndMarksNothingAsked)
{
    // The connection has ended: the socket refuses the first request.
    sock_.Close();
    // The window may open only once the socket has reached its ended state; before that the first
    // request might still be accepted.
    ASSERT_TRUE(PollUntil([&] { return sock_.GetState() == CTernSocket::STATE_ENDED; }));
    auto* window = OpenSkills({41, 42});
    ASSERT_NE(window, nullptr);
    windows_.Update();
    // The refusal does not close the window at once. It stays open to show the error until that is
    // dismissed.
    ASSERT_EQ(Window<CSkillInfoWindow>(kSkillInfoWindow), window);
    ASSERT_TRUE(window->IsErrorShown());
    EXPECT_TRUE(uitest::ShowsMessage(window->GetErrorBox().GetDrawLink(CRyBaseWindow::LIST_CLIENT), 1139));
    // Both skills remain in the state of still having to be asked, since the refused request never
    // went out.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(window->GetFetch().GetState(i), CDetailFetch::STATE_ASK) << i;
    // Dismissing the error box is what ends the command and closes the window.
    window->PostCommand(CCommandBaseWindow::ID_ERROR_BOX, 0, 0);
    windows_.Update();
    windows_.Update();
    EXPECT_EQ(controller_.FindWindow(kSkillInfoWindow), nullptr);
    EXPECT_FALSE(controller_.IsCommandActive());
}

}  // namespace
