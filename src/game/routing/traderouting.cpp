/*
 * Turns the server's trade structures into the item lists, window data and warnings that the
 * command controller's trade windows take. OnGameNotify sends category 108, the course of the
 * trade, to OnTradeNotify and category 16, the answers to the player's own requests, to
 * OnTradeReply. Both use the same builders, which cap each count from the server at the size of
 * its array before reading. Most trade objects are plain structs without a class to check, so the
 * subtype alone decides the cast and has to match the struct.
 */
#include "game/routing/traderouting.h"

#include <utility>

#include "data/gamecore.h"
#include "game/commands/commandcontroller.h"
#include "game/model/itemrecords.h"
#include "game/routing/notifycast.h"
#include "net/protocol/notify_base.h"
#include "net/protocol/notify_trade.h"

namespace {

constexpr int kMessagePartnerLeft = 3420;
constexpr int kMessageTradeCancelled = 3418;
constexpr LONG kTradeFlagWord = 100;

// Null is skipped, so the result of CreateTradeItem can be passed in unchecked. The entry goes to
// AddMerge as a named variable, and whatever is left in it afterwards is freed on return.
void AddEntry(CTradeItemList& list, std::unique_ptr<CTradeBaseData> entry)
{
    if (entry) list.AddMerge(entry);
}

}  // namespace

CTradeRouting::CTradeRouting(CCommandController& controller, CGameCore* core, Announce announce)
    : m_controller(controller), m_pCore(core), m_announce(std::move(announce))
{}

void CTradeRouting::OnGameNotify(int, int nCategory, int nSubtype, int nValue, void* pObject)
{
    if (nCategory == 108)
        OnTradeNotify(nSubtype, pObject);
    else if (nCategory == 16)
        OnTradeReply(nSubtype, nValue, pObject);
}

void CTradeRouting::FillContents(const STradeContents& contents, CTradeItemList& list)
{
    // The two arrays run in parallel with m_byCount: index l picks a list, its capacity and its
    // count. A count above the capacity is cut to it, so the loop can't run past the array.
    const SItemRecord* lists[3] = {contents.m_list1, contents.m_list2, contents.m_list3};
    const int rooms[3] = {TRADE_LIST1, TRADE_LIST2, TRADE_LIST3};
    for (int l = 0; l < 3; ++l)
        for (int i = 0; i < contents.m_byCount[l] && i < rooms[l]; ++i) AddEntry(list, CreateTradeItem(lists[l][i]));
}

void CTradeRouting::AddMoneyAndSpecials(LONG money, const WORD (&counts)[4], CTradeItemList& list)
{
    // Money becomes an entry built without an item, with the amount as its count. An amount of 0
    // adds no entry.
    if (money != 0) {
        auto entry = std::make_unique<CTradeItemData>();
        entry->SetCount(money);
        AddEntry(list, std::move(entry));
    }
    // Position ties a count to its item in kSpecialItems. Counts of 0, 5, 0, 2 add two entries,
    // kSpecialItems[1] with 5 and kSpecialItems[3] with 2, so the two arrays must keep the same
    // order.
    for (int i = 0; i < 4; ++i) {
        if (counts[i] == 0) continue;
        auto entry = std::make_unique<CTradeItemData>(kSpecialItems[i], CItemID(), 0);
        entry->SetCount(counts[i]);
        AddEntry(list, std::move(entry));
    }
}

std::shared_ptr<STradeWindowData> CTradeRouting::BuildWindowData(const STradeSummary& s)
{
    auto data = std::make_shared<STradeWindowData>();
    data->dwPartner = DWORD(s.m_nA);
    data->wHoldLoad = s.m_wC;
    data->wHoldCapacity = s.m_wD;
    data->wSailors = s.m_wE;
    data->dwShipId = DWORD(s.m_nF);
    // The lists from their start indexes to their counts.
    for (int i = s.m_byValue[0]; i < s.m_byCount[0] && i < TRADE_LIST1; ++i)
        data->offer.m_keys.emplace_back(s.m_list1[i].m_dwValue[0], s.m_list1[i].m_dwValue[1],
                                        s.m_list1[i].m_dwValue[2]);
    for (int i = s.m_byValue[1]; i < s.m_byCount[1] && i < TRADE_LIST2; ++i)
        data->offer.m_secondKeys.emplace_back(s.m_list2[i].m_dwValue[0], s.m_list2[i].m_dwValue[1],
                                              s.m_list2[i].m_dwValue[2]);
    for (int i = s.m_byValue[2]; i < s.m_byCount[2] && i < TRADE_LIST3; ++i)
        data->offer.m_values.push_back(s.m_list3[i]);
    AddMoneyAndSpecials(s.m_nB, s.m_wValue, data->items);
    return data;
}

void CTradeRouting::BuildWarnings(const STradeState& state, STradeWarnings& warnings)
{
    warnings.nValue = state.m_nValue;
    // Side 0 of the server's state is the player's own and side 1 the partner's. Swapping the two
    // pointers would show each side the other's money and items.
    CTradeWarning* sides[2] = {&warnings.own, &warnings.partner};
    for (int k = 0; k < 2; ++k) {
        const STradeState::SSide& side = state.m_side[k];
        CTradeWarning& w = *sides[k];
        w.m_llMoney = side.m_nValue;
        w.m_wValueA = side.m_wValue[0];
        w.m_wValueB = side.m_wValue[1];
        w.m_wValueC = side.m_wValue[2];
        w.m_byD = side.m_byValue[0];
        w.m_byE = side.m_byValue[1];
        w.m_byF = side.m_byValue[2];
        for (int i = 0; i < side.m_byCount && i < TRADE_SIDE_ENTRIES; ++i)
            w.m_ids.push_back(UINT(side.m_entries[i].m_nValue));
    }
    // Money and special items go in before the ordinary items, as the loop below adds to the same
    // list. The function appends and does not clear, so warnings should come in fresh.
    AddMoneyAndSpecials(state.m_nValue2, state.m_wValue, warnings.items);
    for (int i = 0; i < state.m_byCount && i < TRADE_STATE_ITEMS; ++i)
        AddEntry(warnings.items, CreateTradeItem(state.m_items[i]));
}

void CTradeRouting::OnTradeNotify(int nSubtype, void* pObject)
{
    switch (nSubtype) {
    case 1:
        // Another player asks to trade: the request waits among the
        // controller's reply elements until the player answers it.
        if (const auto* request = As<CReplyNotifyObj>(pObject)) m_controller.AddReplyElement(*request);
        break;
    case 2: {
        if (!pObject) break;
        std::shared_ptr<STradeWindowData> data = BuildWindowData(*static_cast<const STradeSummary*>(pObject));
        // Read out before the call below, because std::move(data) leaves the pointer empty and the
        // id is needed twice.
        const DWORD partner = data->dwPartner;
        m_controller.SetTarget({SCommandTarget::KIND_CHARACTER, partner});
        m_controller.ClearRequest(FALSE);
        m_controller.OpenTradeWindow(std::move(data), {kTradeFlagWord, LONG(partner)});
        break;
    }
    case 3: {
        if (!pObject) break;
        // The list is local to this case, and the record is built from its address, so
        // DeliverTradeItems must finish with it or copy it before returning. The value 1 marks
        // contents from a notice; the answer in OnTradeReply sends 0 with the same record type.
        CTradeItemList list;
        FillContents(*static_cast<const STradeContents*>(pObject), list);
        SCommandWindowAnswer answer;
        answer.values = {1};
        answer.records.emplace_back(static_cast<const CTradeItemList*>(&list));
        m_controller.DeliverTradeItems(std::move(answer));
        break;
    }
    case 5: {
        // The message needs an id, a character the core still knows and a callback that was set.
        // EndTrade runs without any of them, so the trade closes even when the partner can't be
        // named.
        const LONG* id = static_cast<const LONG*>(pObject);
        if (id && m_pCore && m_pCore->FindCharacter(int(*id)) && m_announce)
            m_announce(kMessagePartnerLeft, DWORD(*id));
        m_controller.EndTrade();
        break;
    }
    case 6: m_controller.CancelCommand(); break;
    case 9:
        m_controller.PostSystemMessage(kMessageTradeCancelled, 1);
        m_controller.EndTrade();
        break;
    case 10:
        if (pObject) {
            SCommandWindowAnswer answer;
            // The object is a single byte, widened here to the answer's number type.
            answer.values = {*static_cast<const BYTE*>(pObject)};
            m_controller.DeliverTradeStep(std::move(answer));
        }
        break;
    case 11: {
        if (!pObject) break;
        STradeWarnings warnings;
        BuildWarnings(*static_cast<const STradeState*>(pObject), warnings);
        SCommandWindowAnswer answer;
        answer.values = {warnings.nValue};
        // The added const fixes the record's type as a pointer to const STradeWarnings, and the
        // struct it points to ends with this case.
        answer.records.emplace_back(static_cast<const STradeWarnings*>(&warnings));
        m_controller.DeliverTradeLists(std::move(answer));
        break;
    }
    default: break;
    }
}

void CTradeRouting::OnTradeReply(int nSubtype, int nResult, void* pObject)
{
    switch (nSubtype) {
    case 1:
    case 2:
    case 5:
        if (pObject) m_controller.OnReply(static_cast<const STradeReply*>(pObject)->m_nSerial, TRUE);
        break;
    // Any result but 1 cancels the command first. The delivery follows in both cases, with an
    // empty list when no object came, so the receiver must accept one without entries.
    case 4: {
        if (nResult != 1) m_controller.CancelCommand();
        CTradeItemList list;
        if (pObject) FillContents(*static_cast<const STradeContents*>(pObject), list);
        SCommandWindowAnswer answer;
        answer.values = {0};
        answer.records.emplace_back(static_cast<const CTradeItemList*>(&list));
        m_controller.DeliverTradeItems(std::move(answer));
        break;
    }
    default: break;
    }
}
