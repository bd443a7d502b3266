// The mirrored lists on a socket connected to the test game server: the
// request cycle with its batches and time-out, queued changes, foreign
// serials, failures, signals, the company order and detail, friend removals
// and memos, and a member list filled from scripted answers.
#include "game/model/mirroredlists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "../../net/protocol/protocol_fixture.h"
#include "member_script.h"
#include "game/routing/listrouting.h"
#include "net/protocol/notify_company.h"
#include "net/protocol/notify_friend.h"
#include "data/datacontext.h"

namespace {

// Exercises client-side lists that mirror server data through numbered requests. Poll drives a
// list: it sends the next request, adds up waiting time, and returns the stage reached or a
// negative failure; the reply handlers then store the answer and free the list for its next
// request. Most tests build replies by hand, and these must carry the serial found in GetPending
// after the Poll that sent the request. The last test lets a scripted server answer instead, with
// a sink passing the socket's notices on to the lists.
class MirroredListTest : public prototest::LoopbackFixture {
protected:
    void SetUp() override
    {
        prototest::LoopbackFixture::SetUp();
        StartAndConnect([&] { return sock.IsConnectedNotified(); });
    }
    // A member id reply answering the pending request with ids 1..n.
    std::unique_ptr<CCompanyMemberIDNotifyObj> MemberIds(int n, SHORT result = 1)
    {
        // Call this only after a Poll has left a request pending, because the serial is copied
        // here. The ids are filled in even for a failing result, so a test can show that the
        // result alone decides.
        auto made = std::make_unique<CCompanyMemberIDNotifyObj>();
        CCompanyMemberIDNotifyObj& reply = *made;
        reply.SetSerial(static_cast<SHORT>(lists.members.GetPending()));
        reply.SetResult(result);
        for (int i = 1; i <= n; ++i) reply.m_listID.AddTail(i);
        return made;
    }
    // Names for every element the member list has asked for.
    std::unique_ptr<CCompanyMemberNameNotifyObj> AskedNames()
    {
        // The reply is built from the flags as they stand now, so it must be made after the Poll
        // that marked the batch and before the reply that clears the marks. Element 7 gets the
        // name "m7".
        auto made = std::make_unique<CCompanyMemberNameNotifyObj>();
        CCompanyMemberNameNotifyObj& reply = *made;
        reply.SetSerial(static_cast<SHORT>(lists.members.GetPending()));
        reply.SetResult(1);
        for (const CCompanyMemberElement& e : lists.members.GetElements())
            if (e.flags & LIST_INFO_REQUESTED)
                reply.m_list.AddTail(
                    {static_cast<LONG>(e.id), CString("m") + CString(std::to_string(e.id).c_str()), 0});
        return made;
    }
    // Counts the elements whose flags share a bit with the argument, which shows how large a batch
    // was.
    int Count(DWORD bit) const
    {
        int n = 0;
        for (const CCompanyMemberElement& e : lists.members.GetElements()) n += (e.flags & bit) != 0;
        return n;
    }
    // The word checks the friend memos pass.
    CDataContext context;
    // Built with the socket's address before SetUp connects it, so no list may be polled until
    // SetUp has run.
    SMirroredLists lists{&sock};
};

TEST_F(MirroredListTest, AWaitingRequestTimesOutAfterTenSeconds)
{
    EXPECT_EQ(lists.members.Poll(0), 0);
    EXPECT_GT(lists.members.GetPending(), 0);
    // Exactly 10000 is still within the limit; the next 1 brings the wait to 10001 and gives -2,
    // which also drops the pending request.
    EXPECT_EQ(lists.members.Poll(10000), 0);
    EXPECT_EQ(lists.members.Poll(1), -2);
    EXPECT_EQ(lists.members.GetPending(), -1);
    // The next poll asks again.
    EXPECT_EQ(lists.members.Poll(0), 0);
}

TEST_F(MirroredListTest, MembersAreFetchedInBatches)
{
    ASSERT_EQ(lists.members.Poll(0), 0);
    // Only the id reply makes the list loaded; names and details follow in later requests.
    lists.members.OnListReply(*MemberIds(20));
    ASSERT_TRUE(lists.members.IsLoaded());
    EXPECT_EQ(lists.members.Poll(0), 1);
    // Of the 20 names, 14 go in the first request, which leaves 6 for the second.
    EXPECT_EQ(Count(LIST_INFO_REQUESTED), 14);
    // Pending while some lack their names: 1.
    EXPECT_EQ(lists.members.Poll(5), 1);
    lists.members.OnInfoReply(*AskedNames());
    EXPECT_EQ(lists.members.Poll(0), 1);
    // The count is 6 and not 20 because a loaded name loses its requested mark; otherwise the
    // first 14 would still be counted here.
    EXPECT_EQ(Count(LIST_INFO_REQUESTED), 6);
    EXPECT_EQ(Count(LIST_INFO_LOADED), 14);
    lists.members.OnInfoReply(*AskedNames());
    EXPECT_EQ(Count(LIST_INFO_LOADED), 20);
    // Details go six at a time; pending with every name loaded answers 2.
    EXPECT_EQ(lists.members.Poll(0), 2);
    EXPECT_EQ(Count(LIST_DETAIL_REQUESTED), 6);
    EXPECT_EQ(lists.members.Poll(5), 2);
    EXPECT_EQ(lists.members.FindElement(7)->name, CString("m7"));
}

TEST_F(MirroredListTest, ChangesAnnouncedDuringTheIdFetchWaitForIt)
{
    // Announced while nothing is pending: dropped.
    lists.members.RemoveMember(1);
    ASSERT_EQ(lists.members.Poll(0), 0);
    // The id request is now pending, so both changes are held back. Applied to the answer 1, 2, 3
    // they leave 1, 3, 40; member 1 stays because its removal came before the request.
    lists.members.RemoveMember(2);
    lists.members.AddMember(40, CString("late"));
    lists.members.OnListReply(*MemberIds(3));
    std::vector<DWORD> ids;
    for (const CCompanyMemberElement& e : lists.members.GetElements()) ids.push_back(e.id);
    EXPECT_EQ(ids, (std::vector<DWORD>{1, 3, 40}));
    EXPECT_EQ(lists.members.FindElement(40)->rank, 3u);
    // Once loaded, changes apply at once; a joined member has its name.
    lists.members.AddMember(41, CString("new"));
    // The name arrives with the announcement, so the new member needs no name request.
    EXPECT_TRUE(lists.members.FindElement(41)->IsInfoLoaded());
    lists.members.RemoveMember(3);
    EXPECT_EQ(lists.members.FindElement(3), nullptr);
}

TEST_F(MirroredListTest, ForeignSerialsAndFailuresChangeNothing)
{
    ASSERT_EQ(lists.members.Poll(0), 0);
    auto foreign = MemberIds(3);
    // One past the expected serial makes this a reply to some other request. It must neither load
    // the list nor end the wait, or the true answer would find nothing pending.
    foreign->SetSerial(static_cast<SHORT>(foreign->GetSerial() + 1));
    lists.members.OnListReply(*foreign);
    EXPECT_FALSE(lists.members.IsLoaded());
    EXPECT_NE(lists.members.GetPending(), -1);
    // A failed whole list: -1 once, then a new request.
    lists.members.OnListReply(*MemberIds(3, -5));
    // The failure is kept until the next Poll reports it. The Poll after that sends a new request,
    // whose serial the next MemberIds call picks up.
    EXPECT_EQ(lists.members.Poll(0), -1);
    EXPECT_EQ(lists.members.Poll(0), 0);
    // A failed name batch is asked again; -2253 empties the list.
    lists.members.OnListReply(*MemberIds(3));
    ASSERT_EQ(lists.members.Poll(0), 1);
    auto failed = AskedNames();
    // An ordinary failure only takes back the requested marks, so the same elements qualify for
    // the next batch while the ids stay loaded.
    failed->SetResult(-7);
    lists.members.OnInfoReply(*failed);
    EXPECT_EQ(Count(LIST_INFO_REQUESTED), 0);
    ASSERT_EQ(lists.members.Poll(0), 1);
    // The reply has to be built anew, since the repeated request has its own pending serial and
    // the first reply carries the old one.
    failed = AskedNames();
    failed->SetResult(-2253);
    lists.members.OnInfoReply(*failed);
    // After this result the ids are gone as well, so the list is back to its unloaded state.
    EXPECT_FALSE(lists.members.IsLoaded());
    EXPECT_TRUE(lists.members.GetElements().empty());
}

TEST_F(MirroredListTest, SignalsAreNumberedAndTakenPerClass)
{
    CFriendSignal never;
    never.changed = TRUE;
    // A signal that was not added to a list answers 0 even with its flag set, and the call still
    // clears the flag.
    EXPECT_EQ(never.TakeChanged(1), 0);
    EXPECT_FALSE(never.changed);
    // Starting at the highest DWORD makes the second signal wrap. The counter skips 0 and goes on
    // with 1, because 0 is the id of a removed signal.
    lists.friends.SetNextSignalId(0xFFFFFFFF);
    CFriendSignal a, b;
    lists.friends.AddSignal(a);
    lists.friends.AddSignal(b);
    EXPECT_EQ(a.id, 0xFFFFFFFFu);
    EXPECT_EQ(b.id, 1u);
    // A newly added signal counts as changed, so its first take answers 1 without any change to
    // the list; the second finds the flag cleared.
    EXPECT_EQ(a.TakeChanged(1), 1);
    EXPECT_EQ(a.TakeChanged(1), 0);
    lists.friends.SignalAll();
    EXPECT_EQ(a.TakeChanged(0), 1);
    lists.friends.RemoveSignal(a);
    EXPECT_EQ(a.id, 0u);
    // SignalAll reached the local object through the list, so the list refers to the signal
    // itself. Signals must therefore be removed before they go out of scope, as the fixture's
    // lists outlive them.
    lists.friends.RemoveSignal(b);
    // Another holder counts on its own.
    CCompanySignal c;
    const DWORD next = lists.companies.GetNextSignalId();
    EXPECT_EQ(next, 1u);
    lists.companies.AddSignal(c);
    EXPECT_EQ(c.id, next);
    lists.companies.RemoveSignal(c);
}

TEST_F(MirroredListTest, CompaniesSortAndFetchTheirDetailOnDemand)
{
    ASSERT_EQ(lists.companies.Poll(0), 0);
    CCompanyIDNotifyObj ids;
    ids.SetSerial(static_cast<SHORT>(lists.companies.GetPending()));
    ids.SetResult(1);
    for (LONG id : {10, 11, 12, 13, 14}) ids.m_listID.AddTail(id);
    lists.companies.OnListReply(ids);
    ASSERT_EQ(lists.companies.Poll(0), 1);
    CCompanyDataNotifyObj data;
    data.SetSerial(static_cast<SHORT>(lists.companies.GetPending()));
    data.SetResult(1);
    // (id, sort key, members): keys 0 and 5, then 3, 3 and 1.
    const LONG rows[5][3] = {{10, 0, 9}, {11, 5, 1}, {12, 3, 2}, {13, 3, 8}, {14, 1, 1}};
    // The second number goes to m_nField6, the sort key, and the third to m_nField2, the member
    // count that settles equal keys.
    for (const auto& r : rows) {
        CCompanyDataNotifyObj::SCompany c;
        c.m_nCompanyID = r[0];
        c.m_nField6 = r[1];
        c.m_nField2 = r[2];
        c.m_strName = "c";
        data.m_list.AddTail(c);
    }
    lists.companies.OnInfoReply(data);
    std::vector<DWORD> order;
    for (const CCompanyElement& e : lists.companies.GetElements()) order.push_back(e.id);
    // Keys rise from 1 to 5 with key 0 placed last. Companies 12 and 13 share key 3, so 13 with 8
    // members comes before 12 with 2.
    EXPECT_EQ(order, (std::vector<DWORD>{14, 13, 12, 11, 10}));
    EXPECT_EQ(lists.companies.Poll(0), 2);
    // Detail on demand: once in flight, -1 and nothing sent.
    EXPECT_GT(lists.companies.RequestDetail(12), 0);
    EXPECT_EQ(lists.companies.RequestDetail(12), -1);
    // An id that is not listed gets the same -1 as a detail already in flight, so the answer alone
    // does not tell the two apart.
    EXPECT_EQ(lists.companies.RequestDetail(99), -1);
    // Counts the messages the server has received that start with the bytes 20 and 16, the detail
    // request. This proves the refused calls sent nothing.
    auto detailRequests = [&] {
        return std::count_if(server.Messages().begin(), server.Messages().end(),
                             [](const prototest::Bytes& m) { return m.size() > 1 && m[0] == 20 && m[1] == 16; });
    };
    // Sending takes several turns, so the socket is flushed until the server has the request;
    // counting at once could still find none.
    ASSERT_TRUE(PollUntil([&] {
        sock.Flush();
        return detailRequests() >= 1;
    }));
    EXPECT_EQ(detailRequests(), 1);
    // A detail for a company no longer listed changes nothing; one listed is
    // matched by its id.
    CCompanyDetailNotifyObj detail;
    detail.SetResult(1);
    // m_nValue1 carries the company id. No company 77 is listed, so this reply finds no element to
    // fill, while 12 below does.
    detail.m_nValue1 = 77;
    lists.companies.OnDetailReply(detail);
    detail.m_nValue1 = 12;
    detail.m_nValue2 = 4;
    detail.m_strText = "notice";
    lists.companies.OnDetailReply(detail);
    const CCompanyElement* e = lists.companies.FindElement(12);
    EXPECT_TRUE(e->IsDetailLoaded());
    EXPECT_EQ(e->detailValue, 4u);
    EXPECT_EQ(e->detailTextA, CString("notice"));
}

TEST_F(MirroredListTest, FriendsGoneAreRemovedAndFailedMemosUndone)
{
    ASSERT_EQ(lists.friends.Poll(0), 0);
    CFriendIDNotifyObj ids;
    ids.SetSerial(static_cast<SHORT>(lists.friends.GetPending()));
    ids.SetResult(1);
    for (LONG id : {1, 2, 3}) ids.m_listID.AddTail(id);
    lists.friends.OnListReply(ids);
    CFriendSignal signal;
    lists.friends.AddSignal(signal);
    // Takes the mark a new signal starts with, so the later check can only see a change made by
    // the name reply.
    signal.TakeChanged(1);
    ASSERT_EQ(lists.friends.Poll(0), 1);
    CFriendNameNotifyObj names;
    names.SetSerial(static_cast<SHORT>(lists.friends.GetPending()));
    names.SetResult(1);
    names.m_list.AddTail({1, CString("one")});
    // An empty name means the friend no longer exists: the element is removed and the signal
    // raised.
    names.m_list.AddTail({2, CString("")});
    names.m_list.AddTail({3, CString("three")});
    lists.friends.OnInfoReply(names);
    EXPECT_EQ(lists.friends.FindElement(2), nullptr);
    EXPECT_EQ(signal.TakeChanged(1), 1);
    // Unlike the member list, which answers 2 at this stage, the friend list still answers 1 while
    // it fetches the data.
    ASSERT_EQ(lists.friends.Poll(0), 1);
    CFriendDataNotifyObj data;
    data.SetSerial(static_cast<SHORT>(lists.friends.GetPending()));
    data.SetResult(1);
    CFriendDataNotifyObj::SData gone;
    gone.m_nCharaID = 3;
    // State 2 in the data also removes the friend. Friend 1 is absent from this reply and stays.
    gone.m_byState = 2;
    data.m_list.AddTail(gone);
    lists.friends.OnDetailReply(data);
    EXPECT_EQ(lists.friends.FindElement(3), nullptr);
    ASSERT_NE(lists.friends.FindElement(1), nullptr);
    // A memo change that fails puts the old memo back.
    lists.friends.FindElement(1)->memo = "old";
    ASSERT_EQ(lists.friends.SetMemo(1, CString("new")), 1);
    // SetMemo has already saved "old" by now. Writing the new text before that call would save
    // "new", and a failure would have nothing to go back to.
    lists.friends.FindElement(1)->memo = "new";
    lists.friends.OnMemoReply(1, FALSE);
    EXPECT_EQ(lists.friends.FindElement(1)->memo, CString("old"));
    EXPECT_FALSE(lists.friends.HasSavedMemo(1));
    ASSERT_EQ(lists.friends.SetMemo(1, CString("kept")), 1);
    lists.friends.FindElement(1)->memo = "kept";
    // Success leaves the memo as the caller wrote it.
    lists.friends.OnMemoReply(1, TRUE);
    EXPECT_EQ(lists.friends.FindElement(1)->memo, CString("kept"));
    lists.friends.RemoveSignal(signal);
}

// Bridges the socket to the list routing by unpacking a notice into the routing's arguments. It
// holds only a reference, so the routing must outlive the sink.
class RoutingSink : public ISocketNotifySink {
public:
    explicit RoutingSink(CMirroredListRouting& routing) : m_routing(routing) {}
    void OnSocketNotify(const SGameNotice& notice) override
    {
        m_routing.OnGameNotify(notice.event, notice.category, notice.subtype, notice.value, notice.object.GetAddress());
    }

private:
    CMirroredListRouting& m_routing;
};

// Uses the plain fixture because the script has to be given when connecting, whereas
// MirroredListTest has already connected in SetUp.
class MirroredListServerTest : public prototest::LoopbackFixture {};

TEST_F(MirroredListServerTest, AMemberListFillsFromTheServerInBatches)
{
    SMirroredLists lists(&sock);
    CMirroredListRouting routing(lists);
    RoutingSink sink(routing);
    // Set before connecting, so that no notice can arrive without a receiver.
    sock.SetNotifySink(&sink);
    Connect(MemberScript(), [&] { return sock.IsConnectedNotified(); });
    int result = 0;
    std::vector<int> results;
    // Result 3 means everything is loaded. The limit of 200 rounds keeps a list that stalls from
    // looping forever.
    for (int tick = 0; tick < 200 && result != 3; ++tick) {
        result = lists.members.Poll(10);
        // Keeps only changes of the result, so repeated answers within a stage collapse and the
        // whole run reads 0, 1, 2, 3.
        if (results.empty() || results.back() != result) results.push_back(result);
        // Read after Poll: -1 means nothing was sent and the wait ends at once; otherwise it lasts
        // until the reply has passed through sink and routing and cleared the request.
        const int pending = lists.members.GetPending();
        ASSERT_TRUE(PollUntil([&] {
            sock.Flush();
            return lists.members.GetPending() == -1 || pending == -1;
        }));
    }
    EXPECT_EQ(result, 3);
    EXPECT_EQ(results, (std::vector<int>{0, 1, 2, 3}));
    // The requests: one id list, names 14 then 6, details 6, 6, 6, 2.
    std::vector<std::size_t> nameSizes, detailSizes;
    for (const prototest::Bytes& m : server.Messages()) {
        if (m.size() < 2 || m[0] != 20) continue;
        if (m[1] == 5) nameSizes.push_back(m.size());
        if (m[1] == 6) detailSizes.push_back(m.size());
    }
    ASSERT_EQ(nameSizes.size(), 2u);
    // Subtracting the sizes cancels the common header: 14 - 6 = 8 ids of four bytes each.
    EXPECT_EQ(nameSizes[0] - nameSizes[1], 8u * 4u);
    ASSERT_EQ(detailSizes.size(), 4u);
    EXPECT_EQ(detailSizes[0], detailSizes[2]);
    // Twenty members in sixes leave 2 for the last request, so it is 6 - 2 = 4 ids shorter.
    EXPECT_EQ(detailSizes[0] - detailSizes[3], 4u * 4u);
    // Ranks from the id list: the company's own id leads.
    ASSERT_EQ(lists.members.GetElements().size(), 20u);
    EXPECT_EQ(lists.members.FindElement(1)->rank, 1u);
    EXPECT_EQ(lists.members.FindElement(2)->rank, 3u);
    EXPECT_EQ(lists.members.GetCompanyName(), CString("CO"));
    const CCompanyMemberElement* m20 = lists.members.FindElement(20);
    EXPECT_EQ(m20->name, CString("A"));
    EXPECT_EQ(m20->detailText, CString("B"));
    EXPECT_EQ(m20->valueA, 200u);
    // Wire bytes 4 and 6 to 13 are 0 and 1 to 8: r0..r7 = f4, f9, f11, f12,
    // f13, f8, f6, f7 = 0, 4, 6, 7, 8, 3, 1, 2, kept as r6, r7, r5, r0..r4.
    const BYTE expected[8] = {1, 2, 3, 0, 4, 6, 7, 8};
    EXPECT_TRUE(std::equal(expected, expected + 8, m20->attributes));
    // The socket belongs to the fixture and outlives the local sink, so it must let go of the sink
    // first.
    sock.SetNotifySink(nullptr);
}

}  // namespace
