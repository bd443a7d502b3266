// The discovery records and the discovery lists by genre: icons and card
// order; the request cycle through the command controller to the test game
// server's socket with its batches of 50, time-out and refusals; the
// replies, queued changes and card flags; and the map information's maps.
#include "game/model/discovery.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "../commands/command_fixture.h"
#include "game/commands/discoverydata.h"
#include "game/model/mapinfo.h"
#include "net/protocol/notify_discovery.h"

namespace {

using namespace commandtest;

TEST(DiscoveryRecordTest, GenreIconsAndSelection)
{
    const struct {
        int genre;
        LONG image;
    } cases[] = {{5, 605}, {1, 601}, {18, 618}, {19, 0}, {0, 0}, {255, 0}};
    // For genres 1, 5 and 18 the image is 600 plus the genre, so 5 gives 605. Genres 0, 19 and 255
    // get image 0, but the other two parts of the key are still written.
    for (const auto& c : cases) {
        CDiscoveryGenreData genre;
        genre.SetGenre(BYTE(c.genre));
        SStillImageKey key;
        genre.GetIcon(key);
        EXPECT_EQ(key, (SStillImageKey{2, 99, c.image})) << c.genre;
    }
    CDiscoveryGenreDataArray genres;
    CDiscoveryGenreData genre;
    genre.SetGenre(3);
    genres.Add(genre);
    genre.SetGenre(7);
    genres.Add(genre);
    ASSERT_NE(genres.FindByGenre(7), nullptr);
    EXPECT_EQ(genres.FindByGenre(7)->GetSelectable(), 1);
    EXPECT_EQ(genres.FindByGenre(9), nullptr);
    genres.SetTableValue(4, 8);
    genres.SetTableValue(5, 9);
    EXPECT_EQ(genres.GetTable()[4], 8);
}

TEST(DiscoveryRecordTest, CardsSortByRankThenIdDescending)
{
    CDiscoveryCardDataArray cards;
    // Rank decides first, the higher one leading, so id 2 with rank 5 comes first. Ids 7 and 9 tie
    // at rank 3 and the larger id goes ahead.
    for (auto [id, rank] : {std::pair{7, 3}, {9, 3}, {2, 5}}) {
        CDiscoveryCardData card;
        card.SetId(id);
        card.SetRank(SHORT(rank));
        cards.Add(card);
    }
    EXPECT_EQ(cards[0].GetFirstByte(), 255);
    cards.Sort();
    ASSERT_EQ(cards.GetSize(), 3);
    EXPECT_EQ(cards[0].GetId(), 2);
    EXPECT_EQ(cards[1].GetId(), 9);
    EXPECT_EQ(cards[2].GetId(), 7);
    // The find returns the address of the element inside the array, not a copy, so the pointer
    // should not be held across a change to the array.
    EXPECT_EQ(cards.FindById(9), &cards[1]);
    EXPECT_EQ(cards.FindById(4), nullptr);

    CDiscoveryCardIDData ids;
    EXPECT_EQ(ids.FindId(3), nullptr);
    SDiscoveryIdCursor cursor{&ids};
    // The cursor appends to the record it points at and keeps duplicates: 4, 3, 3 gives three ids,
    // and the search for 3 stops at index 1.
    for (short id : {4, 3, 3}) cursor.StoreId(id);
    ASSERT_EQ(ids.GetIdArray().GetSize(), 3);
    EXPECT_EQ(ids.FindId(3), &ids.GetIdArray()[1]);
}

TEST(MapInfoTest, CopyAndLookup)
{
    CMapInfo source;
    CMapInfo::STown town{4, 3, 1, 5};
    source.m_towns.SetAt(4, town);
    town = {9, 0, 0, 1};
    source.m_towns.SetAt(9, town);
    CMapInfo target;
    town = {2, 1, 1, 1};
    target.m_towns.SetAt(2, town);
    target.m_towns.SetAt(4, town);
    // Copy replaces the target instead of merging: its own town 2 disappears and town 4 takes the
    // source's values 3 and 5.
    target.m_towns.Copy(source.m_towns);
    EXPECT_EQ(target.m_towns.GetCount(), 2);
    CMapInfo::STown found;
    ASSERT_TRUE(target.m_towns.Lookup(4, found));
    EXPECT_EQ(found.nValueA, 3);
    EXPECT_EQ(found.nValueB, 5);
    // An unknown town: false, the output as it was.
    EXPECT_FALSE(target.m_towns.Lookup(2, found));
    EXPECT_EQ(found.nTownId, 4);

    int area = 7;
    target.m_areas.SetAt(area, area);
    // Copying an empty map clears the target as well, so the area stored just before is gone.
    target.m_areas.Copy(source.m_areas);
    EXPECT_TRUE(target.m_areas.IsEmpty());
    // The window's copy of the whole record.
    const CMapInfo copy = source;
    EXPECT_EQ(copy.m_towns.GetCount(), 2);
}

class DiscoveryDataTest : public CommandControllerTest {
protected:
    CDiscoveryData data{&controller};

    void SetUp() override
    {
        CommandControllerTest::SetUp();
        ConnectToServer();
        // Requests go out as part of a running command, so one has to be open before a Poll can
        // send; once the command has ended, Poll answers -1.
        ASSERT_EQ(controller.BeginCommand({0, kSailor}, 4, 1, 1), 1);
    }
    // The id list of a genre, ids first..last.
    void ListReply(int genre, int first, int last)
    {
        // The reply is handed straight to the data object without passing the socket. No request
        // needs to be pending for the list to be taken.
        CDiscoveryIDNotifyObj reply;
        reply.SetFlag1(BYTE(genre));
        for (int id = first; id <= last; ++id) reply.AddID(WORD(id));
        data.OnListReply(reply);
    }
    // Information for every element asked for, sort value 1.
    void InfoForAsked(int genre)
    {
        CDiscoveryDataNotifyObj reply;
        // The requested marks decide which elements are answered. The reply is finished before it
        // is delivered, because delivery clears those marks and sorts the very list walked here.
        // The genre must already have a list, since GetGenreList can return null.
        for (const CDiscoveryElement& e : *data.GetGenreList(genre))
            if (e.flags & CDiscoveryElement::INFO_REQUESTED) reply.GetList().AddTail({genre, LONG(e.id), 1, 0, 0});
        data.OnInfoReply(reply);
    }
    int Count(int genre, DWORD bit)
    {
        const CDiscoveryElementList& list = *data.GetGenreList(genre);
        return int(
            std::count_if(list.begin(), list.end(), [bit](const CDiscoveryElement& e) { return e.flags & bit; }));
    }
    std::vector<DWORD> Ids(int genre)
    {
        std::vector<DWORD> ids;
        for (const CDiscoveryElement& e : *data.GetGenreList(genre)) ids.push_back(e.id);
        return ids;
    }
};

TEST_F(DiscoveryDataTest, GenresOutsideTheRangeSendNothing)
{
    // The three values lie just below, just above and far outside the accepted genres. Each is
    // turned away before a request is built, so nothing is left pending.
    for (int genre : {0, 21, -1}) EXPECT_EQ(data.Poll(0, genre), -1) << genre;
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_EQ(data.GetPending(), -1);
}

TEST_F(DiscoveryDataTest, TheIdListIsAskedForAndTimesOut)
{
    ASSERT_EQ(data.Poll(0, 3), 0);
    const std::vector<std::string> sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    // 17/3, code 4, the serial, the target, genre 3 and 1.
    const Bytes serial = {BYTE(data.GetPending() >> 8), BYTE(data.GetPending())};
    // The serial in the packet is the pending value with its high byte first, which is how a reply
    // can be matched to its request.
    EXPECT_EQ(sent[0], "11 03 00 04 " + ToHex(serial) + " 00 01 00 00 02 03 01");
    EXPECT_NE(data.GetPending(), -1);
    // Another genre waits for the same request.
    EXPECT_EQ(data.Poll(4000, 5), 0);
    // The first argument is the time passed since the last call, and it adds up even across polls
    // for different genres: 4000 + 6000 = 10000 still waits, and 1 more is too late. The time-out
    // answers -2 once and clears the pending request, so the next Poll asks afresh.
    EXPECT_EQ(data.Poll(6000, 3), 0);
    EXPECT_EQ(data.Poll(1, 3), -2);
    EXPECT_EQ(data.GetPending(), -1);
    EXPECT_EQ(data.Poll(0, 3), 0);
}

TEST_F(DiscoveryDataTest, InformationIsFetchedInBatchesOfFifty)
{
    ASSERT_EQ(data.Poll(0, 2), 0);
    ListReply(2, 1, 120);
    EXPECT_EQ(data.GetPending(), -1);
    EXPECT_EQ(data.IsGenreLoaded(2), 1);
    EXPECT_EQ(data.IsGenreComplete(2), 0);
    TakeSent();
    // 120 ids split into 50 + 50 + 20. Each reply clears the requested marks, so the count after a
    // Poll is the size of the current batch, not a running total.
    for (int expected : {50, 50, 20}) {
        ASSERT_EQ(data.Poll(0, 2), 1);
        EXPECT_EQ(Count(2, CDiscoveryElement::INFO_REQUESTED), expected);
        const std::vector<std::string> sent = TakeSent();
        ASSERT_EQ(sent.size(), 1u);
        // 17/5, code 4, the serial, the count and the ids.
        EXPECT_EQ(sent[0].substr(0, 9), "11 05 04 ");
        // Each byte takes three characters, two digits and a blank. Three header bytes and two of
        // serial come first, so the count starts at character 5 * 3 = 15.
        EXPECT_EQ(sent[0].substr(15, 2), ToHex(Bytes{BYTE(expected)}));
        // Six bytes precede the ids and each id takes two; the last byte has no blank after it.
        // For 50 ids that is 3 * 106 - 1 = 317 characters, for 20 it is 137.
        EXPECT_EQ(sent[0].size(), std::size_t(3 * (6 + 2 * expected) - 1));
        // Polling again before the reply must not send a second request; one would show up in the
        // next round, where exactly one packet is expected.
        EXPECT_EQ(data.Poll(100, 2), 1);
        InfoForAsked(2);
    }
    EXPECT_EQ(Count(2, CDiscoveryElement::INFO_LOADED), 120);
    // With every element loaded, Poll answers 2 and sends nothing.
    EXPECT_EQ(data.Poll(0, 2), 2);
    EXPECT_EQ(data.IsGenreComplete(2), 1);
    EXPECT_TRUE(TakeSent().empty());
    // A refresh asks for nothing loaded already.
    data.Refresh(2);
    EXPECT_EQ(data.Poll(0, 2), 2);
}

TEST_F(DiscoveryDataTest, RefusedRequestsUndoTheirMarks)
{
    ListReply(6, 1, 3);
    controller.EndCommand();
    EXPECT_EQ(data.Poll(0, 6), -1);
    // Poll marks elements for the batch it tries to send. When the send is refused the marks have
    // to be taken back, or the elements would count as asked for with no reply on its way.
    EXPECT_EQ(Count(6, CDiscoveryElement::INFO_REQUESTED), 0);
    // Genre 7 has no list yet, so here it is the id request that is refused; it must not leave a
    // pending serial behind.
    EXPECT_EQ(data.Poll(0, 7), -1);
    EXPECT_EQ(data.GetPending(), -1);
    EXPECT_TRUE(TakeSent().empty());
}

TEST_F(DiscoveryDataTest, RepliesSortByValueThenLargerId)
{
    CDiscoveryDataNotifyObj reply;
    // Genre, id and sort value come first, then the state. No id list was received for genre 9:
    // the information reply creates the elements itself.
    reply.GetList().AddTail({9, 3, 5, 2, 1});
    reply.GetList().AddTail({9, 8, 5, 0, 0});
    reply.GetList().AddTail({9, 4, 7, 1, 0});
    reply.GetList().AddTail({9, 2, 0xFFFF, 0, 0});
    data.OnInfoReply(reply);
    // Value 7 puts id 4 first, 8 and 3 share value 5 with the larger id ahead, and 2 comes last
    // because 0xFFFF is taken as -1.
    EXPECT_EQ(Ids(9), (std::vector<DWORD>{4, 8, 3, 2}));
    const CDiscoveryElement& e = data.GetGenreList(9)->back();
    EXPECT_EQ(e.sortValue, -1);
    EXPECT_TRUE(e.IsLoaded());
    // The states are 2, 0, 1 and 0, so three elements differ from 1.
    EXPECT_EQ(data.GetGenreList(9)->CountNotState1(), 3);
    EXPECT_EQ(data.GetGenreList(9)->IsAllLoaded(), 1);

    // The card records' values become card flags of the genre's elements.
    CDiscoveryCardDataArray cards;
    CDiscoveryCardData card;
    card.SetSecondByte(9);
    card.SetId(3);
    card.SetSecondValue(0);
    cards.Add(card);
    card.SetId(8);
    card.SetSecondValue(4);
    cards.Add(card);
    // The second byte names the genre. This card has an id that genre 9 also holds, but it belongs
    // to genre 1, so the element of genre 9 must stay unflagged.
    card.SetSecondByte(1);
    card.SetId(4);
    cards.Add(card);
    data.OnCardFlags(cards);
    std::vector<int> flags;
    for (const CDiscoveryElement& el : *data.GetGenreList(9)) flags.push_back(el.cardFlag);
    // In list order 4, 8, 3, 2. The flag is 1 for any value other than zero, as with id 8 and its
    // value 4; id 3 had 0.
    EXPECT_EQ(flags, (std::vector<int>{0, 1, 0, 0}));
}

TEST_F(DiscoveryDataTest, ChangesQueuedDuringTheFetchApplyAfterIt)
{
    // Nothing pending and the genre not loaded: dropped.
    data.AddDiscovery(4, 99);
    // From here a fetch is pending, so the changes below are queued until the id list arrives.
    ASSERT_EQ(data.Poll(0, 4), 0);
    data.AddDiscovery(4, 50);
    data.RemoveDiscovery(4, 2);
    data.AddDiscovery(21, 7);
    ListReply(4, 1, 3);
    // The reply brings 1, 2, 3; the queued removal takes out 2 and the queued addition appends 50.
    // The change for genre 21 is out of range and has no effect here.
    EXPECT_EQ(Ids(4), (std::vector<DWORD>{1, 3, 50}));
    // A loaded genre changes at once.
    data.AddDiscovery(4, 60);
    // Adding an id that is already in the list leaves a single entry.
    data.AddDiscovery(4, 60);
    data.RemoveDiscovery(4, 1);
    EXPECT_EQ(Ids(4), (std::vector<DWORD>{3, 50, 60}));

    // A list marked not loaded is fetched again from empty.
    data.SetGenreLoaded(4, 0);
    EXPECT_EQ(data.IsGenreComplete(4), 0);
    // The old ids go when the new request is sent, not when its reply arrives, so the list is
    // empty in between.
    ASSERT_EQ(data.Poll(0, 4), 0);
    EXPECT_TRUE(data.GetGenreList(4)->empty());

    // The reset keeps nothing but the queues.
    data.AddDiscovery(4, 70);
    data.Reset();
    // After a reset the genre has no list at all, so callers get null here and not an empty list.
    EXPECT_EQ(data.GetGenreList(4), nullptr);
    EXPECT_EQ(data.IsGenreLoaded(4), 0);
    EXPECT_EQ(data.GetPending(), -1);
    EXPECT_EQ(data.IsGenreComplete(4), 0);
    // A genre out of range counts as complete, whereas genre 4, valid but not fetched, does not.
    EXPECT_EQ(data.IsGenreComplete(30), 1);
    // Id 70 was queued while the fetch was pending and outlived the reset, so it joins the first
    // list that comes in.
    ListReply(4, 5, 5);
    EXPECT_EQ(Ids(4), (std::vector<DWORD>{5, 70}));
}

}  // namespace
