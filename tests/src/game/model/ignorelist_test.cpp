// The ignore list on a socket connected to the test game server: the time-
// out, names in batches of 14, nameless elements, changes queued during the
// id fetch, failed and foreign replies, and sends that fail.
#include "game/model/ignorelist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "../../net/protocol/protocol_fixture.h"
#include "net/protocol/notify_friend.h"

namespace {

class IgnoreListTest : public prototest::LoopbackFixture {
protected:
    void SetUp() override
    {
        prototest::LoopbackFixture::SetUp();
        StartAndConnect([&] { return sock.IsConnectedNotified(); });
    }
    std::unique_ptr<CIgnoreIDNotifyObj> Ids(int n, SHORT result = 1)
    {
        auto made = std::make_unique<CIgnoreIDNotifyObj>();
        CIgnoreIDNotifyObj& reply = *made;
        reply.SetSerial(SHORT(ignore.GetPending()));
        reply.SetResult(result);
        for (int i = 1; i <= n; ++i) reply.m_listID.AddTail(i);
        return made;
    }
    // Names for every requested element; the ids in empty get none.
    std::unique_ptr<CIgnoreNameNotifyObj> Names(std::vector<DWORD> empty = {})
    {
        auto made = std::make_unique<CIgnoreNameNotifyObj>();
        CIgnoreNameNotifyObj& reply = *made;
        reply.SetSerial(SHORT(ignore.GetPending()));
        reply.SetResult(1);
        CList<CIgnoreElement> copy;
        ignore.CopyTo(copy);
        for (POSITION pos = copy.GetHeadPosition(); pos;) {
            const CIgnoreElement& e = copy.GetNext(pos);
            if (!e.IsRequested()) continue;
            const bool nameless = std::find(empty.begin(), empty.end(), e.id) != empty.end();
            reply.m_list.AddTail({LONG(e.id), nameless ? CString() : CString(u"n")});
        }
        return made;
    }
    int Count(DWORD flag)
    {
        CList<CIgnoreElement> copy;
        ignore.CopyTo(copy);
        int n = 0;
        for (POSITION pos = copy.GetHeadPosition(); pos;) n += (copy.GetNext(pos).flags & flag) != 0;
        return n;
    }

    CIgnoreData ignore{&sock};
};

TEST_F(IgnoreListTest, PendingRequestsTimeOut)
{
    EXPECT_EQ(ignore.Poll(0), CIgnoreData::POLL_IDS);
    EXPECT_EQ(ignore.Poll(10000), CIgnoreData::POLL_IDS);
    EXPECT_EQ(ignore.Poll(1), CIgnoreData::POLL_TIMED_OUT);
    EXPECT_EQ(ignore.GetPending(), -1);
    ASSERT_EQ(ignore.Poll(0), CIgnoreData::POLL_IDS);
    ignore.OnIdsReply(*Ids(3));
    ASSERT_EQ(ignore.Poll(0), CIgnoreData::POLL_NAMES);
    EXPECT_EQ(ignore.Poll(10000), CIgnoreData::POLL_NAMES);
    EXPECT_EQ(ignore.Poll(1), CIgnoreData::POLL_TIMED_OUT);
    // The requested marks stay.
    EXPECT_EQ(Count(CIgnoreElement::NAME_REQUESTED), 3);
}

TEST_F(IgnoreListTest, NamesComeInBatchesOfFourteen)
{
    ASSERT_EQ(ignore.Poll(0), CIgnoreData::POLL_IDS);
    ignore.OnIdsReply(*Ids(20));
    EXPECT_TRUE(ignore.IsLoaded());
    EXPECT_FALSE(ignore.AllLoaded());
    EXPECT_EQ(ignore.Poll(0), CIgnoreData::POLL_NAMES);
    EXPECT_EQ(Count(CIgnoreElement::NAME_REQUESTED), 14);
    ignore.OnNamesReply(*Names({3}));
    // A nameless element is removed.
    EXPECT_EQ(ignore.Find(3), nullptr);
    EXPECT_EQ(ignore.GetCount(), 19);
    EXPECT_EQ(ignore.Poll(0), CIgnoreData::POLL_NAMES);
    EXPECT_EQ(Count(CIgnoreElement::NAME_REQUESTED), 6);
    // A failed names reply clears the marks; they are asked again.
    auto failed = Names();
    failed->SetResult(-1);
    ignore.OnNamesReply(*failed);
    EXPECT_EQ(Count(CIgnoreElement::NAME_REQUESTED), 0);
    EXPECT_EQ(ignore.Poll(0), CIgnoreData::POLL_NAMES);
    ignore.OnNamesReply(*Names());
    EXPECT_TRUE(ignore.AllLoaded());
    EXPECT_EQ(ignore.Poll(0), CIgnoreData::POLL_DONE);
}

TEST_F(IgnoreListTest, ChangesDuringTheIdFetchApplyAfterIt)
{
    // Not loaded and nothing pending: dropped.
    ignore.OnAdded(50, CString(u"x"));
    ASSERT_EQ(ignore.Poll(0), CIgnoreData::POLL_IDS);
    ignore.OnDeleted(2);
    ignore.OnAdded(40, CString(u"late"));
    // A foreign serial changes nothing.
    auto foreign = Ids(3);
    foreign->SetSerial(SHORT(foreign->GetSerial() + 1));
    ignore.OnIdsReply(*foreign);
    EXPECT_FALSE(ignore.IsLoaded());
    ignore.OnIdsReply(*Ids(3));
    EXPECT_EQ(ignore.GetCount(), 3);
    EXPECT_NE(ignore.Find(40), nullptr);
    EXPECT_EQ(ignore.Find(2), nullptr);
    EXPECT_EQ(ignore.Find(50), nullptr);
    // Once loaded, an addition comes with its name.
    ignore.OnAdded(41, CString(u"new"));
    ASSERT_NE(ignore.Find(41), nullptr);
    EXPECT_TRUE(ignore.Find(41)->IsLoaded());
    EXPECT_TRUE(ignore.IsChanged());
    ignore.Reset();
    EXPECT_EQ(ignore.GetCount(), 0);
    EXPECT_FALSE(ignore.IsLoaded());
}

TEST(IgnoreList, UnsentRequestsAnswerMinusOne)
{
    CIgnoreData ignore(nullptr);
    EXPECT_EQ(ignore.Poll(0), CIgnoreData::POLL_UNSENT);
    EXPECT_EQ(ignore.GetPending(), -1);
}

}  // namespace
