// The discovery, reading and map builders through the data-list dispatch:
// the genre windows with their selectable genres, the id and information
// answers into the discovery lists, the cards to the genre window, the
// reading list with the player's money and the map information's areas and
// towns.
#include "game/lists/discoverylists.h"

#include <algorithm>
#include <any>
#include <iterator>
#include <cstring>
#include <memory>

#include "../commands/command_fixture.h"
#include "game/lists/datalistdispatch.h"
#include "game/commands/discoverydata.h"
#include "net/protocol/notify_base.h"
#include "least_command_window.h"

namespace {

using namespace commandtest;

// The genre window as the deliveries reach it: it keeps a copy of what it
// was handed.
class GenreWindow : public CNeutralCommandWindow {
public:
    // The genre windows of types 4, 32 and 62 are found under this same id.
    int GetWindowId() const override { return 30099; }
    const char* GetWindowClassName() const override { return "CDiscoveryGenreWindow"; }
    BOOL IsOnScreen() const override { return TRUE; }
    void DestroyWindow() override {}
    BOOL OnWindowAnswer(const SCommandWindowAnswer& answer) override
    {
        operation = answer.operation;
        serial = answer.serial;
        // Each pointer cast yields null for a type that does not match, so a delivery fills just
        // the copy of its own kind. The record holds a pointer, hence the two dereferences. An
        // answer without records makes at(0) throw.
        if (auto* const* list = std::any_cast<CDiscoveryCardDataArray*>(&answer.records.at(0))) cards.Copy(**list);
        if (auto* const* record = std::any_cast<CDiscoveryCardIDData*>(&answer.records.at(0))) ids = **record;
        return TRUE;
    }
    std::string operation;
    int serial = 0;
    CDiscoveryCardDataArray cards;
    CDiscoveryCardIDData ids;
};

// Answers and records go through the dispatch, and their effect is read from the discovery holder,
// the opened window or the player's character. The holder and the dispatch are built on the same
// controller, and the dispatch is not handed the holder. Tests fill the shared buffer through
// Record() before they send it with WindowRecord().
class DiscoveryListsTest : public CommandControllerTest {
protected:
    CDiscoveryData holder{&controller};
    CDataListDispatch dispatch{controller, &core};
    // Elements of max_align_t keep the storage aligned for whichever record type is laid over it.
    std::vector<std::max_align_t> buffer = std::vector<std::max_align_t>(1 << 12);

    void SetUp() override
    {
        CommandControllerTest::SetUp();
        ConnectToServer();
        host.windowsCreated = TRUE;
        std::memset(buffer.data(), 0, buffer.size() * sizeof(std::max_align_t));
    }
    // Returns the same storage for every type, so a second call with another type sees the bytes
    // already written. The assertion stops the build if a record outgrows the buffer.
    template <class R>
    R& Record()
    {
        static_assert(sizeof(R) <= (1 << 12) * sizeof(std::max_align_t));
        return *reinterpret_cast<R*>(buffer.data());
    }
    CUINotifyObj WindowRecord(int type)
    {
        CUINotifyObj notice;
        notice.m_wListKind = WORD(type);
        notice.m_nValueB = LONG(kSailor);
        notice.m_pRecord = buffer.data();
        return notice;
    }
    // The serial is fixed at 21, which the card test checks on arrival. The third argument is the
    // element count, not the result, which comes last and defaults to success.
    static CUIRecvObj Answer(int code, const void* data, int count = 0, int result = 1)
    {
        CUIRecvObj answer;
        answer.m_nSerial = 21;
        answer.m_nResult = SHORT(result);
        answer.m_nValue = code;
        answer.m_pData = static_cast<const BYTE*>(data);
        answer.m_nCount = count;
        return answer;
    }
    // The record the open window of the id was opened with.
    template <class R>
    const R* Opened(int windowId)
    {
        // A missing window and one opened with another record type both give null, so callers
        // assert on the result before using it.
        auto* window = dynamic_cast<CLeastCommandWindow*>(controller.FindWindow(windowId));
        return window ? std::any_cast<R>(&window->GetInit().record) : nullptr;
    }
    // Genres 3 (count 2, sub count 0) and 5 (count 1, sub count 2).
    SDataList4& TwoGenres()
    {
        SDataList4& r = Record<SDataList4>();
        r.m_list1.m_byCount = 2;
        // Read as genre 3 with count 2, sub count 0 and third value 7. The sub count is what
        // decides below whether the genre can be selected.
        r.m_list1.m_items[0] = {3, {2, 0, 7, 8}};
        r.m_list1.m_items[1] = {5, {1, 2, 0, 0}};
        r.m_w2 = 44;
        // The bytes run from 10 to 14, so the first and last table entries, 10 and 14, show that
        // the table is copied in order.
        for (int i = 0; i < 5; ++i) r.m_by3[i] = BYTE(10 + i);
        return r;
    }
    // Puts ids into the holder the way a list reply does, with the genre in the first flag, so a
    // test can start from a genre that is already held.
    void HolderIds(int genre, std::initializer_list<WORD> ids)
    {
        CDiscoveryIDNotifyObj reply;
        reply.SetFlag1(BYTE(genre));
        for (WORD id : ids) reply.AddID(id);
        holder.OnListReply(reply);
    }
};

TEST_F(DiscoveryListsTest, GenreRecordsOpenTheirWindowsWithTheSelectableGenres)
{
    struct Case {
        int type;
        const char* windowClass;
        LONG selectable3;
        LONG table0;
    };
    // Genre 3 has sub count 0, so the talk and report windows cannot select it, while the genre
    // window can. The genre window is also the only one of the three that carries the table; the
    // other two leave it at 0.
    for (const Case& c : {Case{4, "CSelectDiscoveryTalkGenreWindow", 0, 0}, Case{32, "CSelectReportGenreWindow", 0, 0},
                          Case{62, "CDiscoveryGenreWindow", 1, 10}}) {
        controller.EndCommand();
        host.windows.clear();
        TwoGenres();
        ASSERT_EQ(dispatch.DispatchWindowRecord(WindowRecord(c.type)), 1) << c.type;
        EXPECT_EQ(host.windows, (std::vector<std::string>{c.windowClass})) << c.type;
        const auto* genres = Opened<CDiscoveryGenreDataArray>(30099);
        ASSERT_NE(genres, nullptr) << c.type;
        ASSERT_EQ(genres->GetSize(), 2);
        // The 44 set as m_w2 in TwoGenres() travels as the array's own value, beside the genres.
        EXPECT_EQ(genres->GetValue(), 44);
        EXPECT_EQ((*genres)[0].GetSelectable(), c.selectable3) << c.type;
        EXPECT_EQ((*genres)[0].GetThirdValue(), 7);
        EXPECT_EQ((*genres)[1].GetSelectable(), 1) << c.type;
        EXPECT_EQ(genres->GetTable()[0], c.table0) << c.type;
        EXPECT_EQ(genres->GetTable()[4], c.type == 62 ? 14 : 0) << c.type;
        // The talk and report windows hold the target; the genre window the
        // player.
        EXPECT_EQ(controller.GetTarget().id, c.type == 62 ? kOwn : kSailor) << c.type;
    }
}

TEST_F(DiscoveryListsTest, AGenreListOfAnotherCountIsFetchedAgain)
{
    // Genre 3 is held with two ids, the count the record will announce. Genre 5 is held with three
    // while the record says 1, so only genre 5 is out of date.
    HolderIds(3, {1, 2});
    HolderIds(5, {1, 2, 3});
    TwoGenres();
    ASSERT_EQ(dispatch.DispatchWindowRecord(WindowRecord(4)), 1);
    // A list whose size agrees with the announced count is kept, which spares a new request.
    EXPECT_EQ(holder.IsGenreLoaded(3), 1);
    EXPECT_EQ(holder.IsGenreLoaded(5), 0);
    // Fetched again from the server: 17/3 for the genre.
    EXPECT_EQ(holder.Poll(0, 5), 0);
    EXPECT_TRUE(holder.GetGenreList(5)->empty());
}

TEST_F(DiscoveryListsTest, IdAndInformationAnswersFillTheDiscoveryLists)
{
    SUIQueryGenre& ids = Record<SUIQueryGenre>();
    // Genre 7, a second byte of 1 that makes the ids count, then three ids.
    ids = {7, 1, 3, {40, 41, 42}};
    ASSERT_EQ(holder.Poll(0, 7), -1);  // no discovery command: nothing pending
    ASSERT_EQ(controller.BeginCommand({0, kSailor}, 62, 1, 1), 1);
    // With the command running, 0 is returned while the ids are still to come; once they are held,
    // the same call below returns 1 and the information follows.
    ASSERT_EQ(holder.Poll(0, 7), 0);
    EXPECT_EQ(dispatch.DispatchRecordAnswer(Answer(62, &ids)), 1);
    EXPECT_EQ(holder.GetPending(), -1);
    ASSERT_NE(holder.GetGenreList(7), nullptr);
    EXPECT_EQ(holder.GetGenreList(7)->size(), 3u);
    // Having the ids is enough for the genre to count as loaded, even though its entries have no
    // information yet.
    EXPECT_EQ(holder.IsGenreLoaded(7), 1);
    // A failure answer carries no record and changes nothing.
    EXPECT_EQ(dispatch.DispatchRecordAnswer(Answer(4, nullptr, 0, -2205)), 1);
    EXPECT_EQ(holder.GetGenreList(7)->size(), 3u);
    // Ids count only with a positive second byte.
    ids = {8, 0, 2, {1, 2}};
    EXPECT_EQ(dispatch.DispatchRecordAnswer(Answer(4, &ids)), 1);
    EXPECT_TRUE(holder.GetGenreList(8)->empty());

    // The information answer needs the ids in place first: 40 and 41 are filled in where they
    // already stand in the list.
    ASSERT_EQ(holder.Poll(0, 7), 1);
    // Each record holds the id, the sort value and then genre, state and card flag. 0xFFFE is read
    // as a signed 16-bit number: 65534 - 65536 = -2.
    const SUIListGenre info[] = {{41, 0xFFFE, {7, 2, 1}}, {40, 3, {7, 0, 0}}, {99, 1, {9, 1, 0}}};
    EXPECT_EQ(dispatch.DispatchListAnswer(Answer(4, info, 3)), 1);
    EXPECT_EQ(holder.GetPending(), -1);
    const CDiscoveryElementList& list = *holder.GetGenreList(7);
    ASSERT_EQ(list.size(), 3u);
    // The order changes from 40, 41, 42 to 40, 42, 41: sort value 3 comes first and -2 last, with
    // 42, which got no information, between them.
    EXPECT_EQ(list[0].id, 40u);
    EXPECT_EQ(list[1].id, 42u);
    EXPECT_EQ(list[2].id, 41u);
    EXPECT_EQ(list[2].sortValue, -2);
    EXPECT_EQ(list[2].state, 2);
    EXPECT_EQ(list[2].cardFlag, 1);
    EXPECT_FALSE(list[1].IsLoaded());
    // A record of another genre lands in that genre's list.
    ASSERT_NE(holder.GetGenreList(9), nullptr);
    // Genre 9 had no ids before, so the entry for 99 arrives by its information alone and counts
    // as loaded at once.
    EXPECT_TRUE(holder.GetGenreList(9)->front().IsLoaded());
}

TEST_F(DiscoveryListsTest, CardsStopAtIdZeroAndReachTheGenreWindow)
{
    // Both ids must be in the holder beforehand, since the test looks at which of them gets marked
    // by a card.
    HolderIds(2, {7, 9});
    ASSERT_EQ(controller.BeginOwnCommand(1, 1), 1);
    auto window = std::make_unique<GenreWindow>();
    GenreWindow* genre = window.get();
    controller.RegisterWindow(std::move(window));

    // The answer counts three cards, but the second has id 0 and ends the reading. The card for 9
    // behind it is neither delivered nor marked, which leaves one card and a flag of 0 for 9.
    const SUIListGenre63 cards[] = {{7, {4, 1, 2, 0}, 3}, {0, {1, 1, 2, 0}, 1}, {9, {5, 1, 2, 0}, 1}};
    EXPECT_EQ(dispatch.DispatchListAnswer(Answer(63, cards, 3)), 1);
    EXPECT_EQ(genre->operation, "DeliverDiscoveryCards");
    EXPECT_EQ(genre->serial, 21);
    ASSERT_EQ(genre->cards.GetSize(), 1);
    EXPECT_EQ(genre->cards[0].GetId(), 7);
    EXPECT_EQ(genre->cards[0].GetSecondValue(), 4u);
    EXPECT_EQ(genre->cards[0].GetFirstByte(), 1);
    EXPECT_EQ(genre->cards[0].GetSecondByte(), 2);
    EXPECT_EQ(genre->cards[0].GetRank(), 3);
    // The card's value marks its discovery in the genre's list.
    EXPECT_EQ(holder.GetGenreList(2)->Find(7)->cardFlag, 1);
    EXPECT_EQ(holder.GetGenreList(2)->Find(9)->cardFlag, 0);

    SUIQueryGenre& ids = Record<SUIQueryGenre>();
    // Code 63 also comes as a record answer. Here 3 arrives as the first byte and 2, the number of
    // ids, as the value; the window gets a different delivery from that of the list answer.
    ids = {3, 1, 2, {40, 41}};
    EXPECT_EQ(dispatch.DispatchRecordAnswer(Answer(63, &ids)), 1);
    EXPECT_EQ(genre->operation, "DeliverDiscoveryCard");
    EXPECT_EQ(genre->ids.GetFirstByte(), 3);
    EXPECT_EQ(genre->ids.GetValue(), 2);
    ASSERT_EQ(genre->ids.GetIdArray().GetSize(), 2);
    EXPECT_NE(genre->ids.FindId(41), nullptr);
}

TEST_F(DiscoveryListsTest, ValueAnswersDeliverOne)
{
    // Both windows use id 30099, so the class name and the operation tell the two codes apart.
    for (auto [code, windowClass, operation] :
         {std::tuple{4, "CSelectDiscoveryTalkGenreWindow", "DeliverDiscoveryTalk"},
          std::tuple{32, "CSelectReportGenreWindow", "DeliverReportGenre"}}) {
        CLeastCommandWindow* window = OpenLeastWindow(controller, windowClass, 30099);
        // The payload is 0 and the count 7, yet the window receives 1, so the delivered value is
        // copied from neither.
        const BYTE payload = 0;
        EXPECT_EQ(dispatch.DispatchValueAnswer(Answer(code, &payload, 7)), 1);
        ASSERT_EQ(window->GetAnswers().size(), 1u) << code;
        EXPECT_EQ(window->GetAnswers()[0].operation, operation);
        EXPECT_EQ(window->GetAnswers()[0].values, (std::vector<LONG>{1}));
    }
}

TEST_F(DiscoveryListsTest, TheReadingListCarriesTheMoneyAndTheBooks)
{
    SDataList40& r = Record<SDataList40>();
    r.m_dw1[0] = 5000;
    // The amount is sent as an unsigned 32-bit number but must come back as -100. Widened without
    // its sign it would be 4294967196.
    r.m_dw1[1] = DWORD(-100);
    r.m_list2.m_byCount = 2;
    // The second number is the book's value and also decides its flag: 0 gives flag 0, and 4 gives
    // flag 1.
    r.m_list2.m_items[0] = {11, 0};
    r.m_list2.m_items[1] = {300, 4};
    ASSERT_EQ(dispatch.DispatchWindowRecord(WindowRecord(40)), 1);
    EXPECT_EQ(core.GetMyCharacter()->GetMoney(), 5000);
    EXPECT_EQ(host.windows, (std::vector<std::string>{"CSelectPeruseWindow"}));
    // The reading window is registered under id 0, unlike the genre windows.
    auto* window = dynamic_cast<CLeastCommandWindow*>(controller.FindWindow(0));
    ASSERT_NE(window, nullptr);
    const auto* data = std::any_cast<CPeruseData>(&window->GetInit().record);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->llAmount, -100);
    ASSERT_EQ(data->books.GetCount(), 2);
    EXPECT_EQ(data->books.GetHead().nFlag, 0);
    EXPECT_EQ(data->books.GetTail().nBook, 300);
    EXPECT_EQ(data->books.GetTail().byValue, 4);
    EXPECT_EQ(data->books.GetTail().nFlag, 1);
}

TEST_F(DiscoveryListsTest, MapInformationUnpacksAreasAndTowns)
{
    SDataList69& r = Record<SDataList69>();
    // The number of an area or town is 8 * byte index + bit + 1. Byte 1 with bit 1 gives 8 + 1 + 1
    // = 10, and byte 37 with bit 3 gives 296 + 3 + 1 = 300.
    r.m_by2[0] = 0x01;   // area 1
    r.m_by2[1] = 0x02;   // area 10
    r.m_by2[6] = 0xFF;   // areas 49 to 56: only 49 and 50 exist
    r.m_by3[0] = 0x01;   // town 1
    r.m_by3[1] = 0x02;   // town 10
    r.m_by3[37] = 0x08;  // town 300
    // The bytes belong to the marked towns in ascending order, not to town numbers: the first goes
    // to town 1 and the second to town 10, so nothing is left for town 300.
    r.m_list4.m_nCount = 2;
    // The low five bits are nValueB: 0xE5 gives 5 and 0x1F gives 31. The top three bits hold
    // nValueA and nFlag; all are set in 0xE5, giving 3 and 1.
    r.m_list4.m_items[0] = 0xE5;
    r.m_list4.m_items[1] = 0x1F;
    CMapInfo info;
    BuildMapInfo(r, info);
    // Ten area bits are set, but those for 51 to 56 are dropped, which leaves 1, 10, 49 and 50.
    EXPECT_EQ(info.m_areas.GetCount(), 4);
    int area = 0;
    for (int expected : {1, 10, 49, 50}) EXPECT_TRUE(info.m_areas.Lookup(expected, area) && area == expected);
    EXPECT_FALSE(info.m_areas.Lookup(51, area));
    CMapInfo::STown town;
    ASSERT_TRUE(info.m_towns.Lookup(1, town));
    EXPECT_EQ(town.nTownId, 1);
    EXPECT_EQ(town.nValueA, 3);
    EXPECT_EQ(town.nFlag, 1);
    EXPECT_EQ(town.nValueB, 5);
    ASSERT_TRUE(info.m_towns.Lookup(10, town));
    EXPECT_EQ(town.nValueA, 0);
    EXPECT_EQ(town.nValueB, 31);
    // A town marked past the end of the byte list gets none.
    EXPECT_FALSE(info.m_towns.Lookup(300, town));
    // Three towns were marked, yet the map holds two, so the town without a byte is left out and
    // not stored with zeros.
    EXPECT_EQ(info.m_towns.GetCount(), 2);

    // The same record now goes through the dispatch, which opens the window because areas are
    // marked.
    ASSERT_EQ(dispatch.DispatchWindowRecord(WindowRecord(69)), 1);
    EXPECT_EQ(host.windows, (std::vector<std::string>{"CMapInfoWindow"}));
    // Without a known area (the towns still marked): message 3114 and no
    // window.
    controller.EndCommand();
    host.windows.clear();
    std::fill(std::begin(r.m_by2), std::end(r.m_by2), BYTE(0));
    EXPECT_EQ(dispatch.DispatchWindowRecord(WindowRecord(69)), 0);
    EXPECT_TRUE(host.windows.empty());
    EXPECT_TRUE(host.Called("message 3114"));
}

}  // namespace
