/*
 * Passes server answers on to the command controller and the data-list dispatch. Answers are
 * sorted by category and then by subtype, and the object is cast to the type that the subtype
 * implies. Where a case both ends a wait and opens a window or delivers a list, OnReply comes
 * first, so the controller is done with the old request before the new data arrives. Facility
 * answers that carry records, values or lists go to the dispatch without an OnReply call here.
 */
#include "game/routing/commandrouting.h"

#include "game/commands/commandcontroller.h"
#include "net/protocol/notify_base.h"
#include "net/protocol/notify_chara.h"
#include "net/protocol/notify_ui.h"
#include "net/tern/tern_log.h"

#include "data/gamecore.h"

// Copies the entries into a notice of its own, so the result does not depend on the received
// object. A missing entry array gives an empty list whatever the count says.
SCommandListNotice CCommandRouting::ToCommandList(const CCharaDoActionNotifyObj& list)
{
    SCommandListNotice notice;
    notice.target = {list.m_dwState, list.m_dwCharaID};
    const CCharaDoActionNotifyObj::SEntry* entries = list.GetEntries();
    for (DWORD i = 0; entries && i < list.m_dwCount; ++i)
        notice.entries.push_back({int(entries[i].dwValue), int(entries[i].nLevel)});
    return notice;
}

// Event and value are not used, since success is read from the answer object itself. Category 10
// is handled here although kCategories does not list it, so it arrives only when another handler
// passes it on.
void CCommandRouting::OnGameNotify(int, int nCategory, int nSubtype, int, void* pObject)
{
    switch (nCategory) {
    case 10: OnCharacterReply(nSubtype, pObject); break;
    case 17: OnUIReply(nSubtype, pObject); break;
    case 109: OnActionNotify(nSubtype, pObject); break;
    default: break;
    }
}

void CCommandRouting::OnCharacterReply(int nSubtype, void* pObject)
{
    if (!pObject) return;
    // A static_cast from void* checks nothing: the address must be that of the CResultNotifyObj
    // part of the answer.
    const auto* answer = static_cast<const CResultNotifyObj*>(pObject);
    switch (nSubtype) {
    case 48:
        // The items the player may use: none queues the no-item affair,
        // else the use-item window opens with them.
        m_controller.OnReply(answer->GetSerial(), FALSE);
        // An answer of another type has still ended the wait above, but opens no window.
        if (const auto* items = dynamic_cast<const CCharaItemNotifyObj*>(answer)) {
            std::vector<CCharaItemNotifyObj::SItem> list;
            for (POSITION pos = items->m_items.GetHeadPosition(); pos;) list.push_back(items->m_items.GetNext(pos));
            // Taken before the call because arguments have no fixed order of evaluation, and the
            // list might already be moved from when its size is read.
            const int count = static_cast<int>(list.size());
            m_controller.OpenUseItemWindow(count, std::move(list));
        }
        break;
    case 49:
        // The quick-slot window opens with the slots and the candidates.
        m_controller.OnReply(answer->GetSerial(), FALSE);
        if (const auto* slots = dynamic_cast<const CQuickSlotNotifyObj*>(answer)) {
            SQuickSlotChoice choice;
            for (INT_PTR i = 0; i < slots->m_slots.GetSize(); ++i) choice.slots.push_back(slots->m_slots[i]);
            for (INT_PTR i = 0; i < slots->m_list.GetSize(); ++i) choice.list.push_back(slots->m_list[i]);
            m_controller.OpenMakeQuickSlotWindow(std::move(choice));
        }
        break;
    case 62:
        // The target is set before OnReply ends the wait, and the value is read only from a
        // successful answer.
        if (answer->IsSuccess())
            m_controller.SetSecondaryTarget(static_cast<const CActionResultNotifyObj*>(pObject)->m_dwValue);
        m_controller.OnReply(answer->GetSerial(), TRUE);
        break;
    case 63: {
        if (!answer->IsSuccess()) break;
        const auto* list = static_cast<const CCharaDoActionNotifyObj*>(pObject);
        const SCommandListNotice notice = ToCommandList(*list);
        // An empty list is passed as null, while a count of 1 or more passes the notice. The
        // notice is a local, so the pointer is valid only during this call. A failed answer leaves
        // the extra list untouched.
        m_controller.SetExtraRequestList(list->m_dwCount >= 1 ? &notice : nullptr);
        break;
    }
    case 65:
    case 66:
    case 67:
    case 73:
    case 102: m_controller.OnReply(answer->GetSerial(), FALSE); break;
    case 91:
        m_controller.OnReply(answer->GetSerial(), TRUE);
        if (answer->IsSuccess()) m_controller.Detach(m_controller.GetScene());
        break;
    default: break;
    }
}

void CCommandRouting::OnActionNotify(int nSubtype, void* pObject)
{
    const auto* notice = static_cast<const CUINotifyObj*>(pObject);
    switch (nSubtype) {
    case 1:
    case 2: {
        // Null when the notice or its record is missing, which leads to ClearRequest below.
        const auto* list = notice ? static_cast<const CCharaDoActionNotifyObj*>(notice->GetRecord()) : nullptr;
        const bool sub = nSubtype == 2;
        // An empty main list is accepted but an empty sub list is not: count 0 sets the list for
        // subtype 1 and clears the request for subtype 2. A list that arrives when the controller
        // is not waiting also clears it.
        if (list && m_controller.IsWaiting() && (!sub || list->m_dwCount >= 1)) {
            const SCommandListNotice commands = ToCommandList(*list);
            if (sub)
                m_controller.SetSubRequestList(&commands);
            else
                m_controller.SetRequestList(&commands);
        } else {
            m_controller.ClearRequest(FALSE);
        }
        break;
    }
    case 3:
        if (!notice) break;
        m_controller.OnReply(notice->GetSerial(), FALSE);
        m_dispatch.DispatchWindowRecord(*notice);
        break;
    case 5:
        // Unlike the other cases, this subtype carries a CUIRecvObj, so the cast starts from the
        // raw object and not from the notice above.
        if (pObject) m_dispatch.DispatchListAnswer(*static_cast<const CUIRecvObj*>(pObject));
        break;
    case 31:
    case 32:
        if (notice) OnGoodsList(nSubtype, *notice);
        break;
    case 50:
        // The contest results' record belongs to the ranking window.
        if (notice && notice->GetRecord())
            m_controller.OpenGnbInfoWindow(*static_cast<const SUISlotRecord*>(notice->GetRecord()));
        break;
    default: break;
    }
}

void CCommandRouting::OnGoodsList(int nSubtype, const CUINotifyObj& notice)
{
    const auto* record = static_cast<const SUIFlagRecord*>(notice.GetRecord());
    if (!record) return;
    // This record carries its serial in its first word, read as a signed 16-bit number.
    m_controller.OnReply(SHORT(record->m_w1), FALSE);
    // The record also brings the current and maximum value of the player's first gauge. Without an
    // own character that part is skipped and the list is still delivered.
    if (CCoreCharacter* own = m_pCore ? m_pCore->GetMyCharacter() : nullptr) {
        own->m_gauge[0].nCurrent = SHORT(record->m_w6[0]);
        own->m_gauge[0].nMaximum = SHORT(record->m_w6[1]);
    }
    SCommandWindowAnswer values;
    // The values go by position, so their order must match what both delivery methods expect.
    values.values = {record->m_w3, record->m_by2[1], record->m_by4[0], record->m_by4[1]};
    if (nSubtype == 31)
        m_controller.DeliverGoodsBuyList(std::move(values));
    else
        m_controller.DeliverGoodsSellList(std::move(values));
}

void CCommandRouting::OnUIReply(int nSubtype, void* pObject)
{
    if (!pObject) return;
    const auto* answer = static_cast<const CUIRecvObj*>(pObject);
    // Only result 1 counts as success; 0 and negative values are failures.
    const BOOL success = answer->GetResult() == 1;
    switch (nSubtype) {
    case 2:
        // The second argument is TRUE only on failure; on success the scene is detached right
        // after the wait ends.
        m_controller.OnReply(answer->GetSerial(), !success);
        if (success) m_controller.Detach(m_controller.GetScene());
        break;
    case 21:
    case 31:
    case 32:
        // A failure cancels the command first; the wait then ends in either case.
        if (!success) m_controller.CancelCommand();
        m_controller.OnReply(answer->GetSerial(), TRUE);
        break;
    case 1: m_dispatch.HandleResultAnswer(*answer); break;
    case 3: m_dispatch.DispatchRecordAnswer(*answer); break;
    case 4:
        // A window's submission (its command code) answered.
        tern_log("Note: submission %ld answered (result %d)\n", static_cast<long>(answer->GetValue()),
                 static_cast<int>(answer->GetResult()));
        m_dispatch.DispatchValueAnswer(*answer);
        break;
    case 5:
        // A window's detail request (its list kind) answered.
        tern_log("Note: list %ld answered (result %d, %ld entries)\n", static_cast<long>(answer->GetValue()),
                 static_cast<int>(answer->GetResult()), static_cast<long>(answer->GetCount()));
        m_dispatch.DispatchListAnswer(*answer);
        break;
    default: break;
    }
}
