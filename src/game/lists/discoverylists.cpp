/*
 * Turns decoded discovery, reading and map data into model objects and passes them on. The upper
 * functions fill an object from a plain record; the adapters below them cast the data of an answer
 * or notification, call those functions and hand the result to the discovery holder, a delivery or
 * a window opener. RegisterDiscoveryBuilders ties the adapters to their codes, so a code must be
 * paired with the adapter that casts to its struct. Shared state is the current CDiscoveryData,
 * changed by answers and genre records alike, and the own money set through the dispatch.
 */
#include "game/lists/discoverylists.h"

#include <utility>

#include "data/gamecore.h"
#include "game/lists/datalistdispatch.h"
#include "game/commands/commanddeliveries.h"
#include "game/commands/commandopeners.h"
#include "game/commands/discoverydata.h"
#include "net/protocol/notify_base.h"

namespace {

// The ids of a genre record: present only when its second byte and its
// count are above 0.
int IdCount(const SUIQueryGenre& record) { return record.m_by2 > 0 && record.m_n3 > 0 ? record.m_n3 : 0; }

// Bits count from the lowest bit of each byte: bit 10 is tested as mask[1] & 4.
bool IsBitSet(const BYTE* mask, int bit) { return (mask[bit / 8] >> (bit % 8)) & 1; }

}  // namespace

void BuildDiscoveryIds(const SUIQueryGenre& record, SHORT serial, CDiscoveryIDNotifyObj& reply)
{
    reply.SetFlag1(record.m_by1);
    reply.SetFlag2(BYTE(record.m_by2));
    reply.SetValue(WORD(serial));
    // The flags and the serial are already set, so a record for which IdCount gives 0 still yields
    // a reply, just without ids.
    for (int i = 0; i < IdCount(record); ++i) reply.AddID(record.m_wValue[i]);
}

void BuildDiscoveryInfo(const SUIListGenre* entries, int count, SHORT serial, CDiscoveryDataNotifyObj& reply)
{
    reply.SetValue(WORD(serial));
    // Null entries leave the list empty whatever the count says.
    for (int i = 0; entries && i < count; ++i) {
        const SUIListGenre& e = entries[i];
        CDiscoveryDataNotifyObj::SData record;
        record.m_nValue1 = e.m_by3[0];
        record.m_nValue2 = e.m_w1;
        record.m_wValue3 = e.m_w2;
        record.m_byValue4 = e.m_by3[1];
        record.m_byValue5 = e.m_by3[2];
        reply.GetList().AddTail(record);
    }
}

void BuildDiscoveryCards(const SUIListGenre63* entries, int count, CDiscoveryCardDataArray& cards)
{
    for (int i = 0; entries && i < count; ++i) {
        const SUIListGenre63& e = entries[i];
        // An id of 0 ends the list even below count: ids 7, 9, 0, 12 give two cards.
        if (e.m_w1 == 0) break;
        CDiscoveryCardData card;
        card.SetId(e.m_w1);
        // The array is shifted against the setters: element 0 is the second value, elements 1 to 3
        // are the first to third bytes.
        card.SetSecondValue(e.m_by2[0]);
        card.SetFirstByte(e.m_by2[1]);
        card.SetSecondByte(e.m_by2[2]);
        card.SetThirdByte(e.m_by2[3]);
        card.SetRank(SHORT(e.m_w3));
        cards.Add(card);
    }
}

void BuildDiscoveryCardIds(const SUIQueryGenre& record, CDiscoveryCardIDData& ids)
{
    ids.SetFirstByte(record.m_by1);
    ids.SetSecondByte(BYTE(record.m_by2));
    // The raw count is kept here, while the loop goes by IdCount: with m_by2 at 0 and m_n3 at 5
    // the value is 5 and no id is stored.
    ids.SetValue(record.m_n3);
    SDiscoveryIdCursor cursor{&ids};
    for (int i = 0; i < IdCount(record); ++i) cursor.StoreId(short(record.m_wValue[i]));
}

void BuildDiscoveryGenres(const SDataList4& record, int type, CDiscoveryData* holder, CDiscoveryGenreDataArray& genres)
{
    genres.SetValue(record.m_w2);
    // The count comes from the record, so ROOM caps it to keep the reads inside m_items.
    for (int i = 0; i < record.m_list1.m_byCount && i < record.m_list1.ROOM; ++i) {
        const SDataList4::SEntry& e = record.m_list1.m_items[i];
        CDiscoveryGenreData genre;
        genre.SetGenre(e.m_by1);
        genre.SetCount(e.m_w2[0]);
        genre.SetSubCount(e.m_w2[1]);
        genre.SetThirdValue(e.m_w2[2]);
        genre.SetFourthValue(e.m_w2[3]);
        genre.SetSelectable(type == 62 || e.m_w2[1] > 0 ? 1 : 0);
        genres.Add(genre);
        const CDiscoveryElementList* list = holder ? holder->GetGenreList(e.m_by1) : nullptr;
        // Compares against the same figure that SetCount got. With 3 discoveries held and 5 in the
        // record the loaded mark drops to 0; equal sizes keep it, and a genre without a list in
        // the holder is left alone.
        if (list && list->size() != e.m_w2[0]) holder->SetGenreLoaded(e.m_by1, 0);
    }
    if (type == 62)
        for (int i = 0; i < CDiscoveryGenreDataArray::TABLE_SIZE; ++i) genres.SetTableValue(i, record.m_by3[i]);
}

void BuildPeruseData(const SDataList40& record, CPeruseData& data, LONG& ownMoney)
{
    ownMoney = LONG(record.m_dw1[0]);
    // Going through LONG first keeps the sign: 0xFFFFFFFF becomes -1 rather than 4294967295.
    data.llAmount = LONGLONG(LONG(record.m_dw1[1]));
    for (int i = 0; i < record.m_list2.m_byCount; ++i) {
        const SDataList40::SEntry& e = record.m_list2.m_items[i];
        // The last member is 1 for any nonzero m_by2, so a byte of 3 gives 3 and 1.
        data.books.AddTail({LONG(e.m_w1), e.m_by2, e.m_by2 ? 1 : 0});
    }
}

void BuildMapInfo(const SDataList69& record, CMapInfo& info)
{
    for (int i = 0; i < CMapInfo::AREAS; ++i) {
        int area = i + 1;
        // Areas are numbered from 1 while the mask starts at bit 0; the number serves as both key
        // and value.
        if (IsBitSet(record.m_by2, i)) info.m_areas.SetAt(area, area);
    }
    const int bytes = record.m_list4.m_nCount > 0 ? record.m_list4.m_nCount : 0;
    int next = 0;
    // The list holds bytes for marked towns only, so next moves on only when a bit is set. With
    // bits 0 and 4 set and one byte, town 1 takes it and the loop ends before town 5.
    for (int j = 0; j < CMapInfo::TOWNS && next < bytes; ++j) {
        if (!IsBitSet(record.m_by3, j)) continue;
        const BYTE b = record.m_list4.m_items[next++];
        // One byte packs three fields: 0xA3 splits into 2 (top two bits), 1 (bit 5) and 3 (low
        // five bits).
        CMapInfo::STown town{j + 1, (b >> 6) & 3, (b >> 5) & 1, b & 0x1F};
        info.m_towns.SetAt(j + 1, town);
    }
}

// ---- The dispatch's entries --------------------------------------------------------------------

namespace {

// Carries over only the serial and the result; the callers add values or records themselves.
SCommandWindowAnswer Answer(const CUIRecvObj& answer)
{
    SCommandWindowAnswer delivery;
    delivery.serial = answer.GetSerial();
    delivery.result = answer.GetResult();
    return delivery;
}

int BuildIdsAnswer(CDataListDispatch&, const CUIRecvObj& a)
{
    const auto* record = reinterpret_cast<const SUIQueryGenre*>(a.GetData());
    if (!record) return 1;
    CDiscoveryIDNotifyObj reply;
    BuildDiscoveryIds(*record, a.GetSerial(), reply);
    // The holder is the only receiver here, which is why the dispatch parameter is unused.
    CDiscoveryData::Current().OnListReply(reply);
    return 1;
}

int BuildInfoList(CDataListDispatch&, const CUIRecvObj& a)
{
    CDiscoveryDataNotifyObj reply;
    BuildDiscoveryInfo(reinterpret_cast<const SUIListGenre*>(a.GetData()), int(a.GetCount()), a.GetSerial(), reply);
    // Reached even without data: the holder then gets an empty list under the answer's serial.
    CDiscoveryData::Current().OnInfoReply(reply);
    return 1;
}

int BuildCardList(CDataListDispatch& d, const CUIRecvObj& a)
{
    CDiscoveryCardDataArray cards;
    BuildDiscoveryCards(reinterpret_cast<const SUIListGenre63*>(a.GetData()), int(a.GetCount()), cards);
    // The holder sees the cards before the window does, so a delivery that consults the holder
    // finds them already applied.
    CDiscoveryData::Current().OnCardFlags(cards);
    SCommandWindowAnswer delivery = Answer(a);
    // Points at the local array, which ends with this function; a receiver that needs the cards
    // later must copy them.
    delivery.records = {&cards};
    d.Deliveries().DeliverDiscoveryCards(std::move(delivery));
    return 1;
}

int BuildCardIdsAnswer(CDataListDispatch& d, const CUIRecvObj& a)
{
    const auto* record = reinterpret_cast<const SUIQueryGenre*>(a.GetData());
    if (!record) return 1;
    CDiscoveryCardIDData ids;
    BuildDiscoveryCardIds(*record, ids);
    SCommandWindowAnswer delivery = Answer(a);
    delivery.records = {&ids};
    d.Deliveries().DeliverDiscoveryCard(std::move(delivery));
    return 1;
}

// The delivery method is a template argument, so each use becomes a plain function with the
// signature the dispatch stores. The value is 1 whatever the answer says; success or failure
// travels in the result field.
template <int (ICommandDeliveries::*Deliver)(SCommandWindowAnswer)>
int DeliverOne(CDataListDispatch& d, const CUIRecvObj& a)
{
    SCommandWindowAnswer delivery = Answer(a);
    delivery.values = {1};
    (d.Deliveries().*Deliver)(std::move(delivery));
    return 1;
}

int BuildGenreRecord(CDataListDispatch& d, const CUINotifyObj& n)
{
    const auto* record = static_cast<const SDataList4*>(n.GetRecord());
    if (!record) return 0;
    const int type = n.GetRecordType();
    CDiscoveryGenreDataArray genres;
    // Besides filling genres this may clear loaded marks in the holder, and it does so before the
    // window opens.
    BuildDiscoveryGenres(*record, type, &CDiscoveryData::Current(), genres);
    ICommandOpeners& c = d.Openers();
    // Kinds 4 and 32 need the notification's target and the type; the remaining kind, 62, opens
    // with the genres alone.
    switch (type) {
    case 4: return c.OpenSelectDiscoveryTalkGenreWindow(CDataListDispatch::TargetOf(n), type, std::move(genres));
    case 32: return c.OpenSelectReportGenreWindow(CDataListDispatch::TargetOf(n), type, std::move(genres));
    default: return c.OpenDiscoveryGenreWindow(std::move(genres));
    }
}

int BuildPeruseRecord(CDataListDispatch& d, const CUINotifyObj& n)
{
    const auto* record = static_cast<const SDataList40*>(n.GetRecord());
    if (!record) return 0;
    CPeruseData data;
    LONG money = 0;
    BuildPeruseData(*record, data, money);
    // Set before the opener runs, so a window that reads the own money while opening finds this
    // record's figure.
    d.SetOwnMoney(money);
    return d.Openers().OpenSelectPeruseWindow(CDataListDispatch::TargetOf(n), n.GetRecordType(), std::move(data));
}

int BuildMapInfoRecord(CDataListDispatch& d, const CUINotifyObj& n)
{
    const auto* record = static_cast<const SDataList69*>(n.GetRecord());
    if (!record) return 0;
    CMapInfo info;
    BuildMapInfo(*record, info);
    // Nothing to show without a known area.
    const BOOL hasArea = info.m_areas.IsEmpty() ? FALSE : TRUE;
    // hasArea is worked out beforehand because info is given away in this call. Towns alone do not
    // count: marked towns with no marked area still pass FALSE.
    return d.Openers().OpenMapInfoWindow(hasArea, std::move(info));
}

}  // namespace

void RegisterDiscoveryBuilders(CDataListDispatch& dispatch)
{
    // These three kinds share one set of builders, and BuildGenreRecord tells them apart by record
    // type. Kinds 4 and 32 also get value answers further down; 62 does not.
    for (int code : {4, 32, 62}) {
        dispatch.SetRecordBuilder(code, BuildGenreRecord);
        dispatch.SetListBuilder(code, BuildInfoList);
        dispatch.SetRecordAnswerBuilder(code, BuildIdsAnswer);
    }
    dispatch.SetListBuilder(63, BuildCardList);
    dispatch.SetRecordAnswerBuilder(63, BuildCardIdsAnswer);
    dispatch.SetValueAnswerBuilder(4, DeliverOne<&ICommandDeliveries::DeliverDiscoveryTalk>);
    dispatch.SetValueAnswerBuilder(32, DeliverOne<&ICommandDeliveries::DeliverReportGenre>);
    dispatch.SetRecordBuilder(40, BuildPeruseRecord);
    dispatch.SetRecordBuilder(69, BuildMapInfoRecord);
}
