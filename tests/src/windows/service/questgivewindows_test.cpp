// The quest giver's give-item and message windows opened through the
// command controller's openers: the candidates' details fetched 17 keys at
// a time from the test game server, the give button by the chosen count,
// the two sorted lists, the two requests of a gift, and the message
// window's size, picture and name.
#include "windows/service/questgivewindows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "draw2d/fontmanager.h"
#include "quest_window_fixture.h"

namespace {

using questtest::AppendEquip;
using questtest::AppendTonic;
using questtest::DetailAnswer;

// Drives the quest giver's two windows and checks their lists, drawing and requests. For the gift
// window, OpenGive either lets the window ask for the candidates' details or has it wait for them,
// and OpenMixed supplies a fixed set of six unasked. Clicks then move entries between the
// candidate and chosen lists, the give button follows the chosen count, and giving sends the keys
// before a closing request. The message window needs no details, so its tests read size, picture
// and name directly after opening.
constexpr int kQuestGiveWindow = CQuestGiveItemWindow::WINDOW_ID;

// The first value is the id sent with the gift, the second the required number. A zero id lets the
// player give fewer than required, as GiveButtonFollowsTheChosenCount shows.
CQuestGiveItemData Candidates(int count, LONG giveId = 0, LONG required = 3)
{
    CQuestGiveItemData data;
    data.SetValue1(giveId);
    data.SetValue2(required);
    for (int i = 0; i < count; ++i) {
        CQuestGiveItem item;
        item.SetKey(CItemID(DWORD(i + 1), 0, 0));
        data.GetItems().Add(item);
    }
    return data;
}

// The candidates the unasked details name: key 1 a chart (group 4), keys 2
// and 3 cutlasses of quality 5 and 9, key 4 a tonic, key 5 a worn cutlass
// with a special mark, key 6 a tonic the player may not hand over.
Wire Mixed(Wire w)
{
    // The header comes in by value and the six entries are appended to it. Their keys are 1 to 6,
    // the same as those of Candidates(6), because an answer naming a key outside the candidates
    // ends the command.
    w.Key(1).U8(1).U32(1700001).U16(4);
    AppendEquip(w, 2, 100001, 0, 5, 255);
    AppendEquip(w, 3, 100001, 0, 9, 255);
    AppendTonic(w, 4, 2);
    // The one entry with a slot other than 255 and a mark other than 0, so the marks
    // CellsShowTheMarksAndTheGreyOfWhatCannotBeGiven looks for can come from this cell alone.
    AppendEquip(w, 5, 100001, 0x03, 7, 1);
    AppendTonic(w, 6, 1, 0);
    return w;
}
// The last two bytes are the kind 27 and the entry count; the count has to stay equal to the
// number of entries Mixed appends.
Wire MixedNotice() { return Mixed(Wire{}.U8(109).U8(5).U8(27).U8(6)); }
// The keys in the order the lists keep: by kind rank (equipment 3, tonic 5,
// chart 6), item id, quality (larger first).
const std::vector<DWORD> kSortedKeys = {3, 5, 2, 4, 6, 1};

class QuestGiveItemWindowTest : public questtest::RoutedWindowTest {
protected:
    CQuestGiveItemWindow* OpenGive(const CQuestGiveItemData& data, BOOL detailsFollow)
    {
        const SCommandTarget target{SCommandTarget::KIND_CHARACTER, uitest::kFacilityCharacter};
        // The flag decides who starts the fetch: 0 lets the window request the details itself, 1
        // makes it wait for the server's unasked ones.
        EXPECT_EQ(controller_.OpenQuestGiveItemWindow(target, 27, data, {detailsFollow ? 1 : 0}), 1);
        // One frame runs before the window is handed out, so a caller can check the net wait at
        // once.
        windows_.Update();
        return Window<CQuestGiveItemWindow>(kQuestGiveWindow);
    }
    // The mixed candidates, built from their unasked details.
    CQuestGiveItemWindow* OpenMixed(LONG giveId, LONG required)
    {
        CQuestGiveItemWindow* window = OpenGive(Candidates(6, giveId, required), TRUE);
        if (!window) return nullptr;
        EXPECT_TRUE(Answer(MixedNotice(), [&] {
            Frames(1);
            return window->IsBuilt();
        }));
        return window;
    }
    static std::vector<DWORD> Keys(const CQuestGiveItemArray& list)
    {
        std::vector<DWORD> out;
        // Reads the first word of each key, the part in which the candidates differ.
        for (INT_PTR i = 0; i < list.GetSize(); ++i) out.push_back(list[i].GetKey().m_dwKey[0]);
        return out;
    }
    // Clicks the first cell of a grid.
    void ClickFirst(CQuestGiveItemWindow* window, int grid)
    {
        // The last argument is the cell index. As a moved entry leaves its list, repeated calls
        // take successive entries: 3, then 5, then 2 from the mixed candidates.
        window->PostCommand(grid, CSelectGridChild::CODE_CLICK, 0);
        Settle();
    }
    static bool GiveEnabled(CDxWindow& window)
    {
        // A missing button gives false as well, so the checks for true also prove that the button
        // is there.
        CDxWindow* give = window.GetDlgItem(CQuestGiveItemWindow::ID_GIVE);
        return give && give->IsWindowEnabled();
    }
};

TEST_F(QuestGiveItemWindowTest, FortyCandidatesAreFetchedSeventeenKeysAtATime)
{
    CQuestGiveItemWindow* window = OpenGive(Candidates(40), FALSE);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->GetNetWait().HasParentOrChild());
    DWORD next = 1;
    // Forty keys split into 17, 17 and 6; the counter carries on between batches, so the second
    // one expects keys 18 to 34.
    for (std::size_t batch : {17u, 17u, 6u}) {
        const auto request = NextRequest();
        ASSERT_GE(request.size(), 9u);
        EXPECT_EQ(testsupport::ToHex(testsupport::Bytes(request.begin(), request.begin() + 3)), "11 05 1B");
        std::vector<DWORD> expected(batch);
        for (DWORD& k : expected) k = next++;
        EXPECT_EQ(questtest::ListKeys(request), expected);
        Frames();
        // No second batch may go out while the current one is unanswered.
        EXPECT_EQ(PendingRequestCount(), 0u);
        Wire answer = DetailAnswer(questtest::ListSerial(request), 27, unsigned(batch));
        for (DWORD k : expected) AppendTonic(answer, k, 1);
        ASSERT_TRUE(Answer(answer, [&] {
            Frames(1);
            // Between batches this holds as soon as the next request is pending, which shows that
            // the window has taken in the whole answer.
            return window->IsBuilt() || PendingRequestCount() > 0 || next > 40;
        }));
    }
    Frames();
    EXPECT_TRUE(window->IsBuilt());
    EXPECT_FALSE(window->GetNetWait().HasParentOrChild());
    EXPECT_EQ(window->GetCandidateGrid().GetCount(), 40);
    EXPECT_EQ(window->GetChosenGrid().GetCount(), 0);
    EXPECT_FALSE(GiveEnabled(*window));
}

TEST_F(QuestGiveItemWindowTest, GiveButtonFollowsTheChosenCount)
{
    // With id 0 the button is enabled for one up to the required three entries; with any other id,
    // here 9, it takes exactly three. Four can still be chosen, so the limit acts on the button
    // and not on the moves.
    const struct {
        LONG giveId;
        int chosen;
        bool enabled;
    } cases[] = {
        {0, 0, false}, {0, 1, true},  {0, 2, true}, {0, 3, true},  {0, 4, false},
        {9, 0, false}, {9, 2, false}, {9, 3, true}, {9, 4, false},
    };
    for (const auto& c : cases) {
        CQuestGiveItemWindow* window = OpenMixed(c.giveId, 3);
        ASSERT_NE(window, nullptr);
        // Four clicks take keys 3, 5, 2 and 4, so key 6, which may not be handed over, never
        // enters into the result.
        for (int i = 0; i < c.chosen; ++i) ClickFirst(window, CQuestGiveItemWindow::ID_CANDIDATES);
        EXPECT_EQ(int(window->GetChosen().GetSize()), c.chosen);
        EXPECT_EQ(GiveEnabled(*window), c.enabled) << c.giveId << " " << c.chosen;
        const auto count = uitest::DrawnMessages(window->GetDrawLink(CRyBaseWindow::LIST_CLIENT), 617);
        ASSERT_EQ(count.size(), 1u);
        // The expected text carries the chosen and the required number, such as 617:2/3. The
        // chosen number is built from a single character and so must stay below ten.
        EXPECT_EQ(count[0].text, u"617:" + std::u16string(1, char16_t(u'0' + c.chosen)) + u"/3");
        // The command has to end before the next case opens its own window.
        controller_.EndCommand();
        Settle();
    }
}

TEST_F(QuestGiveItemWindowTest, MovingKeepsBothListsSortedAndEachKeyInOne)
{
    CQuestGiveItemWindow* window = OpenMixed(0, 3);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Keys(window->GetCandidates()), kSortedKeys);
    EXPECT_EQ(Keys(window->GetCandidateGrid().GetEntries()), kSortedKeys);
    // Third cell (key 2), then the first (key 3), then the last (key 1).
    window->PostCommand(CQuestGiveItemWindow::ID_CANDIDATES, CSelectGridChild::CODE_CLICK, 2);
    Settle();
    ClickFirst(window, CQuestGiveItemWindow::ID_CANDIDATES);
    // Two entries have left, so the candidates are now 5, 4, 6, 1 and index 3 is key 1. The chosen
    // list ends up as 3, 2, 1 although the clicks came in the order 2, 3, 1.
    window->PostCommand(CQuestGiveItemWindow::ID_CANDIDATES, CSelectGridChild::CODE_CLICK, 3);
    Settle();
    EXPECT_EQ(Keys(window->GetChosen()), (std::vector<DWORD>{3, 2, 1}));
    EXPECT_EQ(Keys(window->GetCandidates()), (std::vector<DWORD>{5, 4, 6}));
    EXPECT_EQ(Keys(window->GetChosenGrid().GetEntries()), (std::vector<DWORD>{3, 2, 1}));
    // Back: the chosen list's second cell (key 2) returns to its place.
    window->PostCommand(CQuestGiveItemWindow::ID_CHOSEN, CSelectGridChild::CODE_CLICK, 1);
    Settle();
    EXPECT_EQ(Keys(window->GetChosen()), (std::vector<DWORD>{3, 1}));
    EXPECT_EQ(Keys(window->GetCandidates()), (std::vector<DWORD>{5, 2, 4, 6}));
    // Joining both lists and sorting them shows that no key was lost or doubled by the moves.
    std::vector<DWORD> all = Keys(window->GetChosen());
    for (DWORD k : Keys(window->GetCandidates())) all.push_back(k);
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (std::vector<DWORD>{1, 2, 3, 4, 5, 6}));
    // A click past the list moves nothing.
    window->PostCommand(CQuestGiveItemWindow::ID_CHOSEN, CSelectGridChild::CODE_CLICK, 7);
    Settle();
    EXPECT_EQ(window->GetChosen().GetSize(), 2);
}

TEST_F(QuestGiveItemWindowTest, CellsShowTheMarksAndTheGreyOfWhatCannotBeGiven)
{
    CQuestGiveItemWindow* window = OpenMixed(0, 3);
    ASSERT_NE(window, nullptr);
    std::map<int, std::vector<D3DCOLOR>> graphics;
    for (const auto& d : uitest::ReadDrawList(window->GetCandidateGrid().GetItemList()))
        if (d.graphic >= 0) graphics[d.graphic].push_back(d.colour);
    // Six frames, of which one grey; the worn cutlass with its mark.
    ASSERT_EQ(graphics[593].size(), 6u);
    // The grey frame matches key 6, the one entry sent with its available flag at zero.
    EXPECT_EQ(std::count(graphics[593].begin(), graphics[593].end(), CGridQuestGiveItem::kGrey), 1);
    EXPECT_EQ(graphics[207].size(), 1u);
    EXPECT_EQ(graphics[206].size(), 1u);
}

TEST_F(QuestGiveItemWindowTest, GivingSendsTheKeysThenTheEndAndWaits)
{
    // The id 0x0102 has two different bytes, so the request below also shows their order. Being
    // nonzero, it needs exactly the two entries chosen next.
    CQuestGiveItemWindow* window = OpenMixed(0x0102, 2);
    ASSERT_NE(window, nullptr);
    ClickFirst(window, CQuestGiveItemWindow::ID_CANDIDATES);
    ClickFirst(window, CQuestGiveItemWindow::ID_CANDIDATES);
    ASSERT_TRUE(GiveEnabled(*window));
    TakeRequests(0);
    window->PostCommand(CQuestGiveItemWindow::ID_GIVE, 0, 0);
    Settle();
    const auto sent = TakeRequests(2);
    ASSERT_EQ(sent.size(), 2u);
    // After the serial and five bytes common to the 17/4 requests here come the id 01 02, the
    // count 02 and two 12-byte keys with first words 3 and 5, in the order of the chosen list.
    EXPECT_EQ(testsupport::ToHex(sent[0]).replace(12, 5, "SS SS"),
              "11 04 00 1B SS SS 00 01 00 00 02 01 02 02 "
              "00 00 00 03 00 00 00 00 00 00 00 00 00 00 00 05 00 00 00 00 00 00 00 00");
    // The closing request has code 84 (0x54) and no data after the common bytes.
    EXPECT_EQ(testsupport::ToHex(sent[1]).replace(12, 5, "SS SS"), "11 04 00 54 SS SS 00 01 00 00 02");
    EXPECT_EQ(controller_.FindWindow(kQuestGiveWindow), nullptr);
    EXPECT_TRUE(controller_.IsWaiting());
    // The controller waits under the serial of the second request, so the keys must go out first
    // and the end last. In a 17/4 request the serial sits in bytes 4 and 5, one place later than
    // in a 17/5 request.
    EXPECT_EQ(controller_.GetRequestSerial(), int(sent[1][4]) << 8 | int(sent[1][5]));
    EXPECT_EQ(controller_.GetTarget(), (SCommandTarget{SCommandTarget::KIND_CHARACTER, uitest::kFacilityCharacter}));
}

TEST_F(QuestGiveItemWindowTest, ClosingSendsOnlyTheEnd)
{
    ASSERT_NE(OpenMixed(0, 3), nullptr);
    TakeRequests(0);
    TakeSounds();
    windows_.OnKeyDown(VK_ESCAPE, 1, 0);
    Settle();
    EXPECT_EQ(TakeSounds(), std::vector<int>{1537});
    const auto sent = TakeRequests(1);
    ASSERT_EQ(sent.size(), 1u);
    // Unlike the present window, this one reports its closing to the server: the same end request
    // as after a gift, without the keys before it.
    EXPECT_EQ(testsupport::ToHex(sent[0]).replace(12, 5, "SS SS"), "11 04 00 54 SS SS 00 01 00 00 02");
    EXPECT_EQ(controller_.FindWindow(kQuestGiveWindow), nullptr);
}

TEST_F(QuestGiveItemWindowTest, AnswerNamingAnotherKeyEndsTheCommand)
{
    CQuestGiveItemWindow* window = OpenGive(Candidates(2), FALSE);
    ASSERT_NE(window, nullptr);
    const auto request = NextRequest();
    // Serial and kind are right, so the answer is not passed over as belonging to another request;
    // key 77 is not among candidates 1 and 2, and that ends the command.
    Wire answer = DetailAnswer(questtest::ListSerial(request), 27, 1);
    AppendTonic(answer, 77, 1);
    ASSERT_TRUE(Answer(answer, [&] { return controller_.FindWindow(kQuestGiveWindow) == nullptr; }));
    EXPECT_FALSE(controller_.IsCommandActive());
}

TEST_F(QuestGiveItemWindowTest, RefusedDetailRequestShowsTheErrorAndItsOkEndsTheCommand)
{
    sock_.Close();
    // The socket must have ended before the window opens, so that the window's own detail request
    // is the one refused.
    ASSERT_TRUE(PollUntil([&] { return sock_.GetState() == CTernSocket::STATE_ENDED; }));
    CQuestGiveItemWindow* window = OpenGive(Candidates(3), FALSE);
    ASSERT_NE(window, nullptr);
    Frames();
    ASSERT_TRUE(window->IsErrorShown());
    EXPECT_TRUE(uitest::ShowsMessage(window->GetErrorBox().GetDrawLink(CRyBaseWindow::LIST_CLIENT), 1139));
    // A serial of -1 means that no request is outstanding after the refusal.
    EXPECT_EQ(window->GetRequestSerial(), -1);
    window->PostCommand(CCommandBaseWindow::ID_ERROR_BOX, 0, 0);
    Settle();
    EXPECT_EQ(controller_.FindWindow(kQuestGiveWindow), nullptr);
    EXPECT_FALSE(controller_.IsCommandActive());
}

// ---- Message window ----------------------------------------------------------------------------

class QuestMessageWindowTest : public questtest::RoutedWindowTest {
protected:
    CQuestMessageWindow* OpenMessage(LONG kind, LONG id, const char16_t* text = u"Welcome, sailor.")
    {
        CQuestMessageData data;
        // The first text is the speaker's name, the second the message; the two values select the
        // picture.
        data.m_strText1 = u"Old Tom";
        data.m_strText2 = text;
        data.m_nValue1 = kind;
        data.m_nValue2 = id;
        EXPECT_EQ(Open(&CCommandController::OpenQuestMessageWindow, 26, data), 1);
        return Window<CQuestMessageWindow>(CQuestMessageWindow::WINDOW_ID);
    }
    // The header's still (group, number) and the name.
    static std::pair<std::pair<int, int>, std::u16string> Header(CQuestMessageWindow* window)
    {
        // Values of -1 and an empty name remain when nothing matches, so a missing picture or name
        // fails the comparison. With several matches the last one drawn counts.
        std::pair<std::pair<int, int>, std::u16string> out{{-1, -1}, u""};
        for (const auto& d : uitest::ReadDrawList(window->GetDrawLink(CRyBaseWindow::LIST_CLIENT))) {
            if (d.stillGroup >= 0) out.first = {d.stillGroup, d.stillNumber};
            // The name is recognised by its left edge at 68; moving it in the window means
            // changing this value too.
            if (d.rect.left == 68 && !d.text.empty()) out.second = d.text;
        }
        return out;
    }
};

TEST_F(QuestMessageWindowTest, WindowIsAtLeastTwoHundredAndTwoHigh)
{
    CQuestMessageWindow* window = OpenMessage(0, 0);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetRect().bottom - window->GetRect().top, 202);
    EXPECT_EQ(window->GetRect().right - window->GetRect().left, 556);
    controller_.EndCommand();
    // A long message grows the window by its measured height.
    const char16_t* lines = u"1\n2\n3\n4\n5\n6\n7\n8\n9\n10";
    RECT extent{};
    GetFontManager().MeasureText(lines, &extent, 0, 512, 4);
    // The minimum of 202 is 84 for the text area plus 118 for the rest. The text has to measure
    // more than 84 with its margin of 8, or the window would keep its minimum height and the check
    // below would prove no growth.
    ASSERT_GT(extent.bottom - extent.top + 8, 84);
    window = OpenMessage(0, 0, lines);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetRect().bottom - window->GetRect().top, extent.bottom - extent.top + 8 + 118);
}

TEST_F(QuestMessageWindowTest, PictureAndNameByKind)
{
    const struct {
        LONG kind, id;
        int group, number;
        std::u16string name;
    } cases[] = {
        {0, 0, 99, 1, u"Old Tom"},   {1, 5, 99, 6, u"Old Tom"},  {2, 6, 99, 8, u"Old Tom"},
        {3, 12, 99, 14, u"Old Tom"}, {0, 13, 99, 0, u"Old Tom"}, {5, 1500001, 15, 1500001, u"Tonic Flask"},
    };
    for (const auto& c : cases) {
        CQuestMessageWindow* window = OpenMessage(c.kind, c.id);
        ASSERT_NE(window, nullptr);
        const auto header = Header(window);
        EXPECT_EQ(header.first, std::make_pair(c.group, c.number)) << c.kind << " " << c.id;
        EXPECT_EQ(header.second, c.name) << c.kind << " " << c.id;
        controller_.EndCommand();
        Settle();
    }
}

TEST_F(QuestMessageWindowTest, ItsButtonCancelsTheCommandWithoutARequest)
{
    CQuestMessageWindow* window = OpenMessage(0, 1);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->GetText().IsWindowVisible());
    // The button ends the command on the client alone, so there is no answer to wait for
    // afterwards.
    window->PostCommand(CQuestMessageWindow::ID_OK, 0, 0);
    Settle();
    EXPECT_EQ(controller_.FindWindow(CQuestMessageWindow::WINDOW_ID), nullptr);
    EXPECT_FALSE(controller_.IsCommandActive());
    EXPECT_EQ(PendingRequestCount(), 0u);
}

}  // namespace
