// The builders of the tavern (drinks, a drink order, the sailor dismissal,
// fortune telling), the bank (gold deposit and withdrawal, insurance) and
// the trade guild's investment and advice windows.
#include "game/lists/tavernlists.h"

#include <utility>

#include "common/utf8.h"
#include "game/lists/marketbuilders.h"
#include "game/commands/commandopeners.h"
#include "net/protocol/notify_datalist.h"
#include "net/tern/tern_log.h"

using namespace marketbuild;

namespace {

// Appends without emptying the array first. ROOM bounds the loop as well as the count byte, so an
// oversized count can't read past m_items.
void FillInfluences(const SDataListOf<SDataListByteByteDword, DATALIST_ANY>& list, CInfluenceArray& influences)
{
    for (int i = 0; i < list.m_byCount && i < list.ROOM; ++i) {
        CInfluence influence;
        influence.m_dwValue1 = list.m_items[i].m_by1;
        influence.m_dwValue2 = list.m_items[i].m_by2;
        influence.m_dwAmount = list.m_items[i].m_dw3;
        influences.Add(influence);
    }
}

// Data does not appear in the signature because the record travels as std::any. The compiler can't
// check that a builder's Data is the type an opener unpacks, so change the two together.
template <class Data>
using Opener = int (ICommandOpeners::*)(const SCommandTarget&, int, std::any, ICommandOpeners::WindowValues);

// Callers name Data explicitly, which makes Data&& an rvalue reference, so they must pass
// std::move. The record is moved into the std::any and must not be read afterwards.
template <class Data, Opener<Data> Open>
int OpenWith(CDataListDispatch& d, const CUINotifyObj& n, Data&& data)
{
    return (d.Openers().*Open)(CDataListDispatch::TargetOf(n), n.GetRecordType(), std::forward<Data>(data), {});
}

// The static_cast checks nothing: it relies on RegisterTavernBuilders having bound this builder to
// the type number of SDataList1. The other record builders rest on the same pairing, and each
// returns 0 without opening a window when the notice has no record.
int BuildDrinkMenuRecord(CDataListDispatch& d, const CUINotifyObj& n)
{
    const auto* record = static_cast<const SDataList1*>(n.GetRecord());
    if (!record) return 0;
    CDrinkMenuData menu;
    BuildDrinkMenu(*record, menu, d.GameCore());
    SetOwnMoney(d, record->m_dw1);
    SetOwnStatus(d, record->m_w2, record->m_w3);
    return OpenWith<CDrinkMenuData, &ICommandOpeners::OpenSelectDrinkWindow>(d, n, std::move(menu));
}

int BuildDrinkOrderRecord(CDataListDispatch& d, const CUINotifyObj& n)
{
    const auto* record = static_cast<const SDataList2*>(n.GetRecord());
    if (!record) return 0;
    CDrinkOrderData data;
    data.m_dwValue1 = record->m_by1;
    data.m_wValue[0] = record->m_w2;
    data.m_wValue[1] = record->m_w3;
    data.m_wValue[2] = record->m_w4;
    data.m_wValue[3] = record->m_w5;
    data.m_llAmount1 = record->m_by6;
    data.m_llAmount2 = record->m_w7;
    data.m_byValue = record->m_by8;
    SetOwnMoney(d, record->m_dw9);
    // Without a sailor capacity the window shows no crew and its other title.
    const BOOL flag = data.m_wValue[1] ? TRUE : FALSE;
    // Called directly and not through OpenWith, as this opener also takes the flag. The flag is
    // worked out beforehand because data is given away here: m_w3 of 0 gives FALSE, 40 gives TRUE.
    return d.Openers().OpenDrinkOrderWindow(CDataListDispatch::TargetOf(n), n.GetRecordType(), flag, std::move(data));
}

int BuildFortuneRecord(CDataListDispatch& d, const CUINotifyObj& n)
{
    const auto* record = static_cast<const SDataList24*>(n.GetRecord());
    if (!record) return 0;
    CFortuneData data;
    data.m_dwValue = record->m_dw1[1];
    // The five cards do not depend on the record: numbers 1 to 5, each with 1 as its second value.
    for (DWORD card = 1; card <= 5; ++card) {
        CTarot tarot{card, 1};
        data.m_cards.AddTail(tarot);
    }
    SetOwnMoney(d, record->m_dw1[0]);
    return OpenWith<CFortuneData, &ICommandOpeners::OpenSelectFortuneWindow>(d, n, std::move(data));
}

int BuildEmploySailorRecord(CDataListDispatch& d, const CUINotifyObj& n)
{
    const auto* record = static_cast<const SDataList28*>(n.GetRecord());
    if (!record) return 0;
    CSelectEmploySailorData data;
    BuildEmploySailors(*record, data);
    SetOwnMoney(d, record->m_dw1);
    return OpenWith<CSelectEmploySailorData, &ICommandOpeners::OpenSelectEmploySailorWindow>(d, n, std::move(data));
}

int BuildFireSailorRecord(CDataListDispatch& d, const CUINotifyObj& n)
{
    const auto* record = static_cast<const SDataList29*>(n.GetRecord());
    if (!record) return 0;
    CSelectFireSailorData data;
    for (int i = 0; i < 3; ++i) data.m_dwValue[i] = record->m_w1[i];
    return OpenWith<CSelectFireSailorData, &ICommandOpeners::OpenSelectFireSailorWindow>(d, n, std::move(data));
}

int BuildInvestmentRecord(CDataListDispatch& d, const CUINotifyObj& n)
{
    const auto* record = static_cast<const SDataList30*>(n.GetRecord());
    if (!record) return 0;
    CSelectInvestmentData data;
    data.m_dwFlag = record->m_by5 ? 1 : 0;
    // Read as signed: 0xFFFFFFFF becomes -1, not 4294967295.
    data.m_llAmount = LONG(record->m_dw3[0]);
    data.m_dwValue = record->m_dw3[1];
    FillInfluences(record->m_list4, data.m_influences);
    // The windows write the town's two nations into the current area.
    data.m_area = {record->m_by2[1], record->m_by2[2]};
    SetOwnMoney(d, record->m_dw1);
    return OpenWith<CSelectInvestmentData, &ICommandOpeners::OpenSelectInvestmentWindow>(d, n, std::move(data));
}

int BuildInvestmentRankRecord(CDataListDispatch& d, const CUINotifyObj& n)
{
    const auto* record = static_cast<const SDataList31*>(n.GetRecord());
    if (!record) return 0;
    CSelectInvestmentRankData data;
    data.m_dwValue1 = record->m_dw4;
    data.m_dwValue2 = record->m_dw2;
    FillInfluences(record->m_list5, data.m_influences);
    // The rank is taken from the position in the list: index 0 becomes rank 1, index 4 rank 5.
    // Skipping or reordering entries here would renumber the investors.
    for (int i = 0; i < record->m_list1.m_byCount && i < record->m_list1.ROOM; ++i) {
        CInvestorInfo investor;
        DecodeUtf8(record->m_list1.m_items[i].m_text1.m_szText, investor.m_strName);
        investor.m_llAmount = LONG(record->m_list1.m_items[i].m_dw2);
        investor.m_dwRank = DWORD(i + 1);
        data.m_investors.Add(investor);
    }
    data.m_area = {record->m_by3[1], record->m_by3[2]};
    return OpenWith<CSelectInvestmentRankData, &ICommandOpeners::OpenSelectInvestmentRankWindow>(d, n, std::move(data));
}

int BuildAdviceRecord(CDataListDispatch& d, const CUINotifyObj& n)
{
    const auto* record = static_cast<const SDataList33*>(n.GetRecord());
    if (!record) return 0;
    CAdviceTownArray data;
    BuildAdviceTowns(*record, data);
    return OpenWith<CAdviceTownArray, &ICommandOpeners::OpenSelectAdviceWindow>(d, n, std::move(data));
}

int BuildAdviceUnionRecord(CDataListDispatch& d, const CUINotifyObj& n)
{
    const auto* record = static_cast<const SDataList34*>(n.GetRecord());
    if (!record) return 0;
    CAdviceUnionNationArray data;
    BuildAdviceUnion(*record, data);
    return OpenWith<CAdviceUnionNationArray, &ICommandOpeners::OpenSelectAdviceUnionWindow>(d, n, std::move(data));
}

// Shared by deposit (N = 3) and withdrawal (N = 4). Element 0 is also the own money, and elements
// 1 and 2 are logged as account and debt, so m_dw1 needs at least three values and no fewer than
// N.
template <class Data, class Record, int N, Opener<Data> Open>
int BuildGoldRecord(CDataListDispatch& d, const CUINotifyObj& n)
{
    const auto* record = static_cast<const Record*>(n.GetRecord());
    if (!record) return 0;
    Data data;
    for (int i = 0; i < N; ++i) data.SetAmount(i, LONG(record->m_dw1[i]));
    SetOwnMoney(d, record->m_dw1[0]);
    tern_log("Note: bank account %ld thousand, debt %ld thousand\n", long(LONG(record->m_dw1[1])),
             long(LONG(record->m_dw1[2])));
    return OpenWith<Data, Open>(d, n, std::move(data));
}

int BuildInsuranceRecord(CDataListDispatch& d, const CUINotifyObj& n)
{
    const auto* record = static_cast<const SDataList38*>(n.GetRecord());
    if (!record) return 0;
    CSelectInsuranceData data;
    // The plan byte is signed, so it goes through signed char and LONG before DWORD: 3 stays 3,
    // while 0xFF becomes 0xFFFFFFFF and not 255.
    data.Fill(DWORD(LONG(static_cast<signed char>(record->m_by2))), record->m_dw3);
    return OpenWith<CSelectInsuranceData, &ICommandOpeners::OpenSelectInsuranceWindow>(d, n, std::move(data));
}

}  // namespace

void BuildDrinkMenu(const SDataList1& record, CDrinkMenuData& menu, const CGameCore* core)
{
    menu.m_dwFlag = record.m_by4;
    for (int i = 0; i < record.m_list5.m_byCount && i < record.m_list5.ROOM; ++i) {
        const SDataList1::SEntry& entry = record.m_list5.m_items[i];
        // The drink id is a signed byte on the wire.
        const LONG id = static_cast<signed char>(entry.m_by1);  // NOLINT(bugprone-signed-char-misuse)
        CDrinkItem drink(DWORD(id), nullptr, entry.m_w2);
        // Without a core the drink keeps the null name it was built with and is still added.
        if (core) drink.SetName(core->GetDrinkName(id).GetString());
        drink.SetValue1(entry.m_by3);
        drink.SetValue2(entry.m_by4);
        drink.SetEnabled(IsDrinkEnabled(entry.m_by4, record.m_by4));
        menu.m_drinks.AddTail(drink);
    }
}

void BuildEmploySailors(const SDataList28& record, CSelectEmploySailorData& data)
{
    // The twenty 16-bit values after the money: the window's eight values,
    // then an entry of four per sailor kind 0 to 2.
    WORD words[20];
    // Lays both arrays end to end: m_w2 fills words 0 to 3 and m_w3 words 4 to 19. For i = 5 the
    // second loop copies m_w3[1][1] to words[9].
    for (int i = 0; i < 4; ++i) words[i] = record.m_w2[i];
    for (int i = 0; i < 16; ++i) words[4 + i] = record.m_w3[i / 4][i % 4];
    // Takes words 0 to 7, so the first row of m_w3 belongs to the window and not to a sailor. This
    // loop has to run before the two swapped values, which overwrite what it put at 5 and 6.
    for (int i = 0; i < 8; ++i) data.SetValue(i, words[i]);
    // The sixth and seventh values come in the other order.
    data.SetValue(5, words[6]);
    data.SetValue(6, words[5]);
    for (BYTE kind = 0; kind < 3; ++kind) {
        // Kind 0 starts at word 8, kind 1 at 12 and kind 2 at 16, whose fourth value is words[19],
        // the last one.
        const WORD* entry = &words[8 + 4 * kind];
        CSailor sailor;
        sailor.m_byKind = kind;
        sailor.m_llAmount = entry[0];
        sailor.m_nCount = SHORT(entry[1]);
        sailor.m_wValue2 = entry[2];
        sailor.m_wValue3 = entry[3];
        // An offered kind may be chosen while the tavern has any.
        sailor.m_dwValue4 = entry[1];
        data.GetSailors().AddTail(sailor);
    }
}

void BuildAdviceTowns(const SDataList33& record, CAdviceTownArray& towns)
{
    // The sense is turned round: a byte of 0 sets the flag, and other values clear it.
    towns.m_dwFlag = record.m_by1 == 0 ? 1 : 0;
    for (int i = 0; i < record.m_list3.m_byCount && i < record.m_list3.ROOM; ++i) {
        const SDataList33::SEntry& entry = record.m_list3.m_items[i];
        CAdviceTown town;
        town.m_dwTown = entry.m_w1;
        town.m_dwValue[0] = entry.m_w2;
        town.m_dwValue[1] = entry.m_dw3;
        town.m_dwValue[2] = entry.m_by4;
        town.m_dwValue[3] = entry.m_by5;
        for (int t = 0; t < entry.m_list6.m_byCount && t < entry.m_list6.ROOM; ++t) {
            const SDataListByteByteDword& triple = entry.m_list6.m_items[t];
            // The first byte is a 1-based place in the table, so 1 to 7 map to slots 0 to 6 and
            // other values are skipped. When a place comes twice, the later triple wins.
            if (triple.m_by1 < 1 || triple.m_by1 > 7) continue;
            CAdviceTown::SEntry& slot = town.m_table[triple.m_by1 - 1];
            slot.nValue = triple.m_by2;
            slot.nAmount = LONG(triple.m_dw3);
        }
        towns.Add(town);
    }
    // Added after the loop, so it is the last element and is there even when the record lists no
    // town.
    CAdviceTown last;
    last.m_dwValue[0] = record.m_w2;
    towns.Add(last);
}

void BuildAdviceUnion(const SDataList34& record, CAdviceUnionNationArray& nations)
{
    nations.m_dwFlag = record.m_by1 == 0 ? 1 : 0;
    for (int i = 0; i < record.m_list3.m_byCount && i < record.m_list3.ROOM; ++i)
        nations.Add({record.m_list3.m_items[i].m_w1, record.m_list3.m_items[i].m_w2});
    // The closing pair comes last here too, so code that walks the array must expect one element
    // more than the nations listed.
    nations.Add({0, record.m_w2});
}

// Each number must match the SDataList type its builder casts to, as 28 does with SDataList28.
// Another number would make the builder read a record of a different layout.
void RegisterTavernBuilders(CDataListDispatch& dispatch)
{
    dispatch.SetRecordBuilder(1, BuildDrinkMenuRecord);
    dispatch.SetRecordBuilder(2, BuildDrinkOrderRecord);
    dispatch.SetRecordBuilder(24, BuildFortuneRecord);
    dispatch.SetRecordBuilder(28, BuildEmploySailorRecord);
    dispatch.SetRecordBuilder(29, BuildFireSailorRecord);
    dispatch.SetRecordBuilder(30, BuildInvestmentRecord);
    dispatch.SetRecordBuilder(31, BuildInvestmentRankRecord);
    dispatch.SetRecordBuilder(33, BuildAdviceRecord);
    dispatch.SetRecordBuilder(34, BuildAdviceUnionRecord);
    // N has to agree with the data class: three amounts for the deposit, four for the withdrawal.
    // A larger N would write past them, as SetAmount doesn't check its index.
    dispatch.SetRecordBuilder(
        36, BuildGoldRecord<CSelectDepositGoldData, SDataList36, 3, &ICommandOpeners::OpenSelectDepositGoldWindow>);
    dispatch.SetRecordBuilder(
        37, BuildGoldRecord<CSelectWithdrawGoldData, SDataList37, 4, &ICommandOpeners::OpenSelectWithdrawGoldWindow>);
    dispatch.SetRecordBuilder(38, BuildInsuranceRecord);
}
