// The builders of the hired assistant's windows (recruitment, information,
// position change, auto-sailing and the auto-cruising licence) and of the
// answers of the assistant's commands.
#include <algorithm>
#include <any>
#include <array>
#include <memory>
#include <cstring>
#include <utility>

#include "common/utf8.h"
#include "data/gamecore.h"
#include "game/lists/datalistdispatch.h"
#include "game/commands/commanddeliveries.h"
#include "game/commands/commandexecution.h"
#include "game/commands/commandopeners.h"
#include "game/model/supplydata.h"
#include "game/model/tavern.h"
#include "net/protocol/notify_base.h"
#include "net/protocol/notify_datalist.h"
#include "net/protocol/notify_ui.h"

namespace {

// Fills an entry from an assistant as the records carry it: the look
// words from the look bytes (as many as came, four to a word, low byte
// first) and the worn-look words from the counted values.
void FillFromWire(CAssistantEntry& entry, const SDataListAssistant& wire)
{
    // Nine words in one array: the first four take the look, and the five from look + 4 the worn
    // look. They start at zero so that a word left unfilled reads as 0.
    DWORD look[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    PackLookWords(wire, look);
    FillAssistant(entry, LONG(wire.m_dw1), wire.m_text3.m_szText, look, look + 4, wire.m_by2, wire.m_by6);
}

int BuildLicenceRecord(CDataListDispatch& d, const CUINotifyObj& n)
{
    // The cast to SDataList83 is unchecked and relies on the registration under 83; the other
    // record builders here depend on their numbers in the same way. A missing record returns 0 and
    // opens no window.
    const auto* record = static_cast<const SDataList83*>(n.GetRecord());
    if (!record) return 0;
    CAutoCruiseInfo licence;
    licence.Set(record->m_by1, LONG(record->m_dw2[0]), LONG(record->m_dw2[1]));
    return d.Openers().OpenAutoCruisingLisenceInfoWindow(CDataListDispatch::TargetOf(n), n.GetRecordType(), licence);
}

int BuildRecruitRecord(CDataListDispatch& d, const CUINotifyObj& n)
{
    const auto* record = static_cast<const SDataList85*>(n.GetRecord());
    if (!record) return 0;
    CAssistantList recruits;
    // This word is kept even for an empty offer; the other head values are taken over only when
    // there are assistants.
    recruits.m_dwTrailing[0] = record->m_dw1[0];
    // An offer without assistants keeps its head value 0 and its required
    // value -1.
    if (record->m_nCount > 0) {
        recruits.m_dwTrailing[1] = record->m_dw1[1];
        recruits.m_dwValue = record->m_by3;
        // m_dwCount serves as the write position and ends as the number of entries filled.
        // Assistants past ASSISTANT_ROOM are dropped, so the count never runs ahead of the
        // entries.
        for (int i = 0; i < record->m_nCount && i < ASSISTANT_ROOM; ++i)
            FillFromWire(recruits.m_entry[recruits.m_dwCount++], record->m_entry4[i]);
    }
    return d.Openers().OpenAssistantRecruitWindow(CDataListDispatch::TargetOf(n), n.GetRecordType(),
                                                  std::move(recruits));
}

// An update keeps every part in the record; a part whose flag bit was
// clear came as zero and stays zero.
void FillDetail(CAssistantDetail& detail, const SDataList86::SUpdate& update)
{
    detail.m_byMask = update.m_byFlags;
    // The entry is the one part tested against its flag; the parts below are copied as they are,
    // since a part that didn't come is already zero. The mask kept above still tells a missing
    // part from a real zero.
    if (update.m_byFlags & SDataList86::SUpdate::ENTRY) FillFromWire(detail.m_entry, update.m_entry1);
    detail.m_byValue[0] = update.m_by2;
    detail.m_dwValue = update.m_w3;
    // The three parts are laid flat, three values to each: part 1, for example, fills values 3, 4
    // and 5.
    for (std::size_t i = 0; i < 3; ++i) {
        detail.m_dwValues[3 * i] = update.m_part4[i].m_by1;
        detail.m_dwValues[3 * i + 1] = update.m_part4[i].m_dw2[0];
        detail.m_dwValues[3 * i + 2] = update.m_part4[i].m_dw2[1];
    }
    for (int row = 0; row < 15; ++row) {
        // A row holds the skill in column 0, m_by2 in 1 to 3, m_by3 in 4 to 7 and m_by4 in 8. The
        // position window's rows are laid out differently, so the two loops can't be swapped or
        // merged as they stand.
        const SDataList86::SUpdate::SSkill& skill = update.m_skill5[row];
        DWORD* out = detail.m_dwTable[row];
        out[0] = skill.m_w1;
        for (int k = 0; k < 3; ++k) out[1 + k] = skill.m_by2[k];
        for (int k = 0; k < 4; ++k) out[4 + k] = skill.m_by3[k];
        out[8] = skill.m_by4;
    }
    // The size is taken from the destination, so m_by6 must be at least as long as m_byTail.
    std::memcpy(detail.m_byTail, update.m_by6, sizeof detail.m_byTail);
    detail.m_byValue[1] = update.m_by7;
    detail.m_dwTail[0] = update.m_w8;
}

int BuildInfoRecord(CDataListDispatch& d, const CUINotifyObj& n)
{
    const auto* record = static_cast<const SDataList86*>(n.GetRecord());
    if (!record) return 0;
    CAssistantInfoData info;
    info.m_dwValue = record->m_dw1;
    // Both the record's count and ROOM bound the loop, so PlaceDetail is asked only for places
    // below ROOM. The count goes up with each detail filled.
    for (int i = 0; i < record->m_list2.m_byCount && i < CAssistantInfoData::ROOM; ++i) {
        FillDetail(*info.PlaceDetail(i), record->m_list2.m_items[i]);
        ++info.m_dwCount;
    }
    // The value is read from the record and not from info, because the same call moves info away.
    return d.Openers().OpenAssistantInfoWindow(CDataListDispatch::TargetOf(n), n.GetRecordType(), record->m_dw1,
                                               std::move(info));
}

int BuildPositionRecord(CDataListDispatch& d, const CUINotifyObj& n)
{
    const auto* record = static_cast<const SDataList87*>(n.GetRecord());
    if (!record) return 0;
    CAssistantPositionData positions;
    for (int i = 0; i < record->m_list1.m_byCount && i < CAssistantPositionData::ROOM; ++i) {
        const SDataList87::SEntry& entry = record->m_list1.m_items[i];
        CAssistantSkills& out = *positions.PlaceEntry(i);
        ++positions.m_dwCount;
        out.m_nId = LONG(entry.m_dw1);
        out.m_byValue = entry.m_by2;
        DecodeUtf8(entry.m_text3.m_szText, out.m_strName, -1);
        out.m_dwValue2 = entry.m_by4;
        for (int row = 0; row < 15; ++row) {
            // A row here has fourteen columns: the skill in 0, m_by2 in 1 to 4, m_by3 in 5 to 7
            // and m_by4 in 8 to 13. Four bytes come before three, the reverse of the order in
            // FillDetail.
            const SDataList87::SEntry::SSkill& skill = entry.m_skill5[row];
            DWORD* values = out.m_dwTable[row];
            values[0] = skill.m_w1;
            for (int k = 0; k < 4; ++k) values[1 + k] = skill.m_by2[k];
            for (int k = 0; k < 3; ++k) values[5 + k] = skill.m_by3[k];
            for (int k = 0; k < 6; ++k) values[8 + k] = skill.m_by4[k];
        }
        std::memcpy(out.m_byTail, entry.m_by6, sizeof out.m_byTail);
    }
    return d.Openers().OpenAssistantChangePositionWindow(CDataListDispatch::TargetOf(n), n.GetRecordType(),
                                                         std::move(positions));
}

// A route's points as the notification carries them.
SAssistantRouteSource PointOf(const SDataList89::SEntry::SStop& stop)
{
    SAssistantRouteSource point;
    point.byId = stop.m_by1[0];
    point.byFlag = stop.m_by1[1];
    point.wValueA = stop.m_w2;
    point.dwValueB = stop.m_dw3;
    return point;
}

// One route of the notification; one without points is left out.
void FillAutosailRoute(CAssistantAutosailData& data, const SDataList89::SEntry& wire)
{
    SAssistantRouteSource points[CAssistantRoute::POINTS];
    // The copy stops at the size of the local array, however many stops the route claims. The
    // explicit int gives both arguments of min one type.
    const int held = std::min<int>(wire.m_list2.m_byCount, CAssistantRoute::POINTS);
    for (int k = 0; k < held; ++k) points[k] = PointOf(wire.m_list2.m_items[k]);
    data.InsertRoute(wire.m_w1, wire.m_list2.m_byCount, points);
}

int BuildAutosailRecord(CDataListDispatch& d, const CUINotifyObj& n)
{
    const auto* record = static_cast<const SDataList89*>(n.GetRecord());
    if (!record) return 0;
    // The record is large (300 route entries): built on the heap.
    auto data = std::make_unique<CAssistantAutosailData>();
    data->m_dwValue1 = record->m_by1;
    data->m_dwValue2 = record->m_w2;
    DecodeUtf8(record->m_text3.m_szText, data->m_strName, -1);
    data->m_dwNameValue[0] = record->m_w4;
    // m_by5 serves two purposes: element 0 belongs to the name values, while element 2 is the ship
    // type set below.
    data->m_dwNameValue[1] = record->m_by5[0];
    CRyShipData& ship = data->m_ship;
    ship.SetShipId(record->m_w6);
    ship.SetShipType(record->m_by5[2]);
    // m_w7 is read by position: base and extra of performance 1, base and extra of performance 2,
    // then the most sailors and the required sailors. The present crew comes from a byte of its
    // own, m_by8.
    ship.SetPerformance1Base(record->m_w7[0]);
    ship.SetPerformance1Extra(record->m_w7[1]);
    ship.SetPerformance2Base(record->m_w7[2]);
    ship.SetPerformance2Extra(record->m_w7[3]);
    ship.SetMaxSailors(record->m_w7[4]);
    ship.SetRequiredSailors(record->m_w7[5]);
    ship.SetSailors(record->m_by8);
    for (int i = 0; i < record->m_list9.m_byCount && i < CAssistantAutosailData::ROUTES; ++i)
        FillAutosailRoute(*data, record->m_list9.m_items[i]);
    // The any is built in place with its own copy of the data, so the heap object can be freed
    // when this function returns. The copy also means CAssistantAutosailData must stay copyable.
    return d.Openers().OpenAssistantAutosailWindow(CDataListDispatch::TargetOf(n), n.GetRecordType(),
                                                   std::any(std::in_place_type<CAssistantAutosailData>, *data));
}

// ---- Answers --------------------------------------------------------------------------------

// Answers 90 and 93 carry the own character's menu flag byte.
void KeepMenuFlag(CDataListDispatch& d, const CUIRecvObj& a)
{
    // Both answers are read through the layout of 90, so 93 must keep the flag byte in the same
    // place. With no data or no own character, the flag stays as it was.
    const auto* answer = reinterpret_cast<const SUISubmit90*>(a.GetData());
    CCoreCharacter* own = d.OwnCharacter();
    if (answer && own) own->m_byMenuFlag = answer->m_by2;
}

int BuildHireAnswer(CDataListDispatch& d, const CUIRecvObj& a)
{
    // The flag is stored before the delivery, so code run by the delivery already sees the new
    // value. The delivery goes ahead even if there was no flag to store.
    KeepMenuFlag(d, a);
    return d.Deliveries().DeliverAssistantSerial(a.GetSerial());
}

int BuildDismissAnswer(CDataListDispatch& d, const CUIRecvObj& a)
{
    KeepMenuFlag(d, a);
    // The information window's part is ended whatever the answer holds, and the result is 1 even
    // when no flag could be stored.
    d.Deliveries().EndAssistantInfo();
    return 1;
}

// The name answer: the count, the assistant value and the name (empty
// when the count is negative).
int BuildNameAnswer(CDataListDispatch& d, const CUIRecvObj& a)
{
    const auto* answer = reinterpret_cast<const SUISubmit94*>(a.GetData());
    if (!answer) return 0;
    CString name;
    if (answer->m_n2 >= 0) DecodeUtf8(answer->m_text3.m_szText, name, -1);
    SCommandWindowAnswer delivery = CDataListDispatch::ReplyOf(a);
    // The count goes first and the assistant value second, the reverse of their order in the
    // answer; the receiver has to read them by these positions.
    delivery.values = {answer->m_n2, LONG(answer->m_dw1)};
    // The delivery holds the address of a local string, which is gone once this function returns.
    // The receiver must copy the name if it needs it later.
    delivery.records = {&name};
    return d.Deliveries().DeliverAssistantInfo(std::move(delivery));
}

// The values answer: the value, the byte, the six bytes and the fifteen
// (skill, value) pairs.
int BuildValuesAnswer(CDataListDispatch& d, const CUIRecvObj& a)
{
    const auto* answer = reinterpret_cast<const SUISubmit95*>(a.GetData());
    if (!answer) return 0;
    std::array<BYTE, 6> bytes{};
    std::memcpy(bytes.data(), answer->m_by3, bytes.size());
    std::array<SAssistantSkillPair, 15> pairs{};
    // The pairs are copied one by one into the model's own pair type, so the receiver doesn't
    // depend on the layout of the answer.
    for (std::size_t i = 0; i < pairs.size(); ++i) pairs[i] = {answer->m_pair4[i].m_w1, answer->m_pair4[i].m_by2};
    SCommandWindowAnswer delivery = CDataListDispatch::ReplyOf(a);
    delivery.values = {LONG(answer->m_dw1), LONG(answer->m_by2)};
    // Two locals are handed over by address, the bytes first and the pairs second. They live until
    // this function returns, so they have to be used up or copied during the delivery.
    delivery.records = {&bytes, &pairs};
    return d.Deliveries().DeliverAssistantValues(std::move(delivery));
}

}  // namespace

// Records and value answers are registered through separate calls, and each number must match the
// structure its builder casts to. Changing one without the other would make the builder read the
// data with the wrong layout.
void RegisterAssistantBuilders(CDataListDispatch& dispatch)
{
    dispatch.SetRecordBuilder(83, BuildLicenceRecord);
    dispatch.SetRecordBuilder(85, BuildRecruitRecord);
    dispatch.SetRecordBuilder(86, BuildInfoRecord);
    dispatch.SetRecordBuilder(87, BuildPositionRecord);
    dispatch.SetRecordBuilder(89, BuildAutosailRecord);
    dispatch.SetValueAnswerBuilder(90, BuildHireAnswer);
    // Answers 91 and 92 pass on just the serial; their data isn't read, so no check for missing
    // data is needed.
    dispatch.SetValueAnswerBuilder(91, [](CDataListDispatch& d, const CUIRecvObj& a) {
        return d.Deliveries().DeliverAssistantSerial2(a.GetSerial());
    });
    dispatch.SetValueAnswerBuilder(92, [](CDataListDispatch& d, const CUIRecvObj& a) {
        return d.Deliveries().DeliverAssistantEquipSerial(a.GetSerial());
    });
    dispatch.SetValueAnswerBuilder(93, BuildDismissAnswer);
    dispatch.SetValueAnswerBuilder(94, BuildNameAnswer);
    dispatch.SetValueAnswerBuilder(95, BuildValuesAnswer);
    // The auto-sailing order was taken: the client closes through the main
    // frame's exit command.
    dispatch.SetValueAnswerBuilder(
        97, [](CDataListDispatch& d, const CUIRecvObj&) { return d.Execution().PostExitCommand(); });
}
