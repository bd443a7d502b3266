// The batched detail fetch over a window's request state: batches in list
// order, one request at a time, the serial test of answers, entries asked
// but not answered asked again, announced entries waited for, and a refused
// send that leaves nothing marked.
#include "windows/common/detailfetch.h"

#include <gtest/gtest.h>

#include <vector>

#include "neutral_command_window.h"

namespace {

// A window that only keeps its request state.
class RequestOnlyWindow : public CNeutralCommandWindow {
public:
    int GetWindowId() const override { return 1; }
    const char* GetWindowClassName() const override { return "RequestOnlyWindow"; }
    BOOL IsOnScreen() const override { return TRUE; }
    void DestroyWindow() override {}
};

class DetailFetchTest : public ::testing::Test {
protected:
    // Ticks with a send that records the batch and answers serial.
    CDetailFetch::EStep Tick(int serial)
    {
        return fetch.Tick([&](const std::vector<int>& batch) {
            sent.push_back(batch);
            return serial;
        });
    }
    std::vector<int> States() const
    {
        std::vector<int> out;
        for (int i = 0; i < fetch.GetCount(); ++i) out.push_back(fetch.GetState(i));
        return out;
    }

    RequestOnlyWindow window;
    CDetailFetch fetch{window, 2};
    std::vector<std::vector<int>> sent;
};

TEST_F(DetailFetchTest, BatchesGoOutInListOrderOneAtATime)
{
    fetch.Reset(5);
    EXPECT_EQ(Tick(40), CDetailFetch::EStep::Sent);
    EXPECT_EQ(window.GetRequestSerial(), 40);
    // Waiting: nothing more goes out.
    EXPECT_EQ(Tick(41), CDetailFetch::EStep::Waiting);
    EXPECT_FALSE(fetch.Accepts(39));
    ASSERT_TRUE(fetch.Accepts(40));
    fetch.MarkReceived(0);
    fetch.MarkReceived(1);
    fetch.EndAnswer();
    EXPECT_EQ(window.GetRequestSerial(), -1);
    EXPECT_EQ(Tick(42), CDetailFetch::EStep::Sent);
    fetch.MarkReceived(2);
    fetch.MarkReceived(3);
    fetch.EndAnswer();
    EXPECT_EQ(Tick(43), CDetailFetch::EStep::Sent);
    fetch.MarkReceived(4);
    fetch.EndAnswer();
    EXPECT_EQ(Tick(44), CDetailFetch::EStep::Complete);
    EXPECT_EQ(sent, (std::vector<std::vector<int>>{{0, 1}, {2, 3}, {4}}));
}

TEST_F(DetailFetchTest, EntriesAskedButNotAnsweredAreAskedAgain)
{
    fetch.Reset(3);
    ASSERT_EQ(Tick(7), CDetailFetch::EStep::Sent);
    fetch.MarkReceived(1);
    fetch.EndAnswer();
    EXPECT_EQ(States(), (std::vector<int>{0, 2, 0}));
    ASSERT_EQ(Tick(8), CDetailFetch::EStep::Sent);
    EXPECT_EQ(sent.back(), (std::vector<int>{0, 2}));
}

TEST_F(DetailFetchTest, AnnouncedEntriesAreWaitedForAndAnyAnswerIsTaken)
{
    fetch.Reset(2, TRUE);
    EXPECT_EQ(Tick(9), CDetailFetch::EStep::Waiting);
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(fetch.Accepts(0));
    EXPECT_TRUE(fetch.Accepts(1234));
    fetch.MarkReceived(0);
    fetch.EndAnswer();
    // The one the unasked answer left out is asked for.
    ASSERT_EQ(Tick(10), CDetailFetch::EStep::Sent);
    EXPECT_EQ(sent.back(), std::vector<int>{1});
}

TEST_F(DetailFetchTest, RefusedSendLeavesNothingMarked)
{
    for (int refusal : {-1, 0}) {
        fetch.Reset(3);
        EXPECT_EQ(Tick(refusal), CDetailFetch::EStep::Refused) << refusal;
        EXPECT_EQ(States(), (std::vector<int>{0, 0, 0})) << refusal;
        EXPECT_FALSE(window.IsRequestPending()) << refusal;
    }
}

TEST_F(DetailFetchTest, EmptyListIsCompleteAndIndicesOutsideAreNoEntry)
{
    fetch.Reset(0);
    EXPECT_EQ(Tick(1), CDetailFetch::EStep::Complete);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(fetch.GetState(0), -1);
    fetch.Reset(1);
    fetch.MarkReceived(5);
    fetch.MarkReceived(-1);
    EXPECT_EQ(States(), std::vector<int>{0});
}

TEST_F(DetailFetchTest, AnAnsweredRecordTakesTheFirstAskedEntryOfItsKeyInTheRange)
{
    // Keys by entry; the first batch asks entries 0 and 1.
    const std::vector<int> keys{7, 7, 9, 7};
    fetch.Reset(4);
    ASSERT_EQ(Tick(60), CDetailFetch::EStep::Sent);
    const auto keyIs = [&](int key) { return [&keys, key](int i) { return keys[std::size_t(i)] == key; }; };
    EXPECT_EQ(fetch.ReceiveAsked(0, 4, keyIs(7)), 0);
    EXPECT_EQ(States(), std::vector<int>({2, 1, 0, 0}));
    // The received entry is not taken again: the next asked one of the key is.
    EXPECT_EQ(fetch.ReceiveAsked(0, 4, keyIs(7)), 1);
    // Entry 3 has the key but was not asked; entry 2 was not asked either.
    EXPECT_EQ(fetch.ReceiveAsked(0, 4, keyIs(7)), -1);
    EXPECT_EQ(fetch.ReceiveAsked(0, 4, keyIs(9)), -1);
    EXPECT_EQ(States(), std::vector<int>({2, 2, 0, 0}));
    // The range bounds the search.
    fetch.Reset(4, TRUE);
    EXPECT_EQ(fetch.ReceiveAsked(1, 3, keyIs(7)), 1);
    EXPECT_EQ(fetch.ReceiveAsked(2, 3, keyIs(7)), -1);
    EXPECT_EQ(States(), std::vector<int>({1, 2, 1, 1}));
}

TEST_F(DetailFetchTest, SomeEntriesAnnouncedAndAPickerChoosingTheBatch)
{
    fetch.Reset(6);
    fetch.MarkAnnounced(0);
    // The announced entry is awaited: nothing goes out.
    EXPECT_EQ(Tick(50), CDetailFetch::EStep::Waiting);
    fetch.MarkReceived(0);
    // A picker taking the last entry still to be asked and one already
    // received (which the fetch leaves out).
    fetch.SetPicker([](const std::vector<int>& toAsk) { return std::vector<int>{toAsk.back(), 0}; });
    EXPECT_EQ(Tick(51), CDetailFetch::EStep::Sent);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], std::vector<int>({5}));
    EXPECT_EQ(States(), std::vector<int>({2, 0, 0, 0, 0, 1}));
}

}  // namespace
