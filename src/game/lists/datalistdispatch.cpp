/*
 * Routes window data from the server to the builder registered under its number, and turns failed
 * answers into system messages and an ended command. The constructor has the families fill four
 * tables, one each for pushed records, lists, record answers and value answers. A dispatcher looks
 * up the number and calls the builder, which reaches back through this object for the controller's
 * interfaces, the player character and the reply helpers. Failures are handled partly before the
 * lookup, so which results a builder sees depends on the dispatcher that calls it.
 */
#include "game/lists/datalistdispatch.h"

#include <utility>

#include "data/gamecore.h"
#include "game/commands/commandcontroller.h"
#include "net/protocol/notify_base.h"
#include "net/tern/tern_log.h"

namespace {

// These are message numbers for PostSystemMessage. None may be 0, because ShowAnswerMessage takes
// 0 as "no message".
constexpr int kMessageNoRoom = 461;
constexpr int kMessageServerBusy = 3434;
constexpr int kMessageFailed = 24000;
constexpr int kMessageResultRefused = 419;

struct SCodeMessage {
    int code;
    int message;
};

// The table size is deduced, so a table can grow without a count to maintain. The first match
// wins: -2250 in kErrorsB gives 4231, while a code not listed gives 0 and so shows nothing.
template <std::size_t N>
int FindMessage(const SCodeMessage (&table)[N], int code)
{
    for (const SCodeMessage& entry : table)
        if (entry.code == code) return entry.message;
    return 0;
}

// The tables cannot be merged, because the same code may mean different messages: -2205 gives 461
// here but 24000 in kRecipeErrors.
constexpr SCodeMessage kErrorsA[] = {{-2246, 3433}, {-2244, 3432}, {-2243, 3431}, {-2242, 3429}, {-2241, 3428},
                                     {-2240, 3430}, {-2205, 461},  {-2107, 3434}, {-2102, 3434}, {-1011, 3434}};
constexpr SCodeMessage kErrorsB[] = {{-2273, 4231}, {-2250, 4231}, {-2272, 4228},
                                     {-2271, 4227}, {-2270, 4226}, {-2206, 461}};
constexpr SCodeMessage kRecipeErrors[] = {{-2223, 3427}, {-2206, 461}, {-2205, 24000}};
// The failures of value answers that no table of their own covers.
constexpr SCodeMessage kValueErrors[] = {{-2206, kMessageNoRoom},
                                         {-2205, kMessageNoRoom},
                                         {-2107, kMessageServerBusy},
                                         {-2102, kMessageServerBusy},
                                         {-1011, kMessageServerBusy}};
// There is no fallback to kValueErrors for this table: a failed creation with another code, such
// as -2107, ends the command without a message.
constexpr SCodeMessage kCompanyCreateErrors[] = {{-2256, 4230}, {-2255, 4229}};

}  // namespace

// The tables are already constructed when the body runs, so the families can register through
// *this. Their order matters where two use the same number, since the later entry stays. The core
// may be null.
CDataListDispatch::CDataListDispatch(CCommandController& controller, CGameCore* core)
    : m_controller(controller), m_pCore(core)
{
    RegisterEquipmentBuilders(*this);
    RegisterShopBuilders(*this);
    RegisterShipBuilders(*this);
    RegisterDiscoveryBuilders(*this);
    RegisterMarketBuilders(*this);
    RegisterCompanyBuilders(*this);
    RegisterPartyBuilders(*this);
    RegisterAssistantBuilders(*this);
}

// These conversions need the full definition of CCommandController, which the header merely
// declares; that is why the accessors are not inline there.
ICommandOpeners& CDataListDispatch::Openers() const { return m_controller; }
ICommandDeliveries& CDataListDispatch::Deliveries() const { return m_controller; }
ICommandRun& CDataListDispatch::Run() const { return m_controller; }
ICommandExecution& CDataListDispatch::Execution() const { return m_controller; }
ICommandTargets& CDataListDispatch::Targets() const { return m_controller; }
ICommandInvitations& CDataListDispatch::Invitations() const { return m_controller; }
ICommandLists& CDataListDispatch::Lists() const { return m_controller; }
ICommandWindows& CDataListDispatch::Windows() const { return m_controller; }
ICommandTalks& CDataListDispatch::Talks() const { return m_controller; }
ICommandSubmissions& CDataListDispatch::Submissions() const { return m_controller; }
ICommandSends& CDataListDispatch::Sends() const { return m_controller; }

void CDataListDispatch::SetRecordBuilder(int recordType, RecordBuilder builder)
{
    m_records[recordType] = std::move(builder);
}
void CDataListDispatch::SetListBuilder(int listKind, AnswerBuilder builder) { m_lists[listKind] = std::move(builder); }
void CDataListDispatch::SetRecordAnswerBuilder(int code, AnswerBuilder builder)
{
    m_recordAnswers[code] = std::move(builder);
}
void CDataListDispatch::SetValueAnswerBuilder(int code, AnswerBuilder builder)
{
    m_valueAnswers[code] = std::move(builder);
}

CCoreCharacter* CDataListDispatch::OwnCharacter() { return m_pCore ? m_pCore->GetMyCharacter() : nullptr; }

void CDataListDispatch::SetOwnMoney(LONG money)
{
    CCoreCharacter* own = OwnCharacter();
    if (!own) return;
    // The old amount has to be read before the new one is written, or the log could not show a
    // change. Without a player character the money is dropped silently.
    const LONG before = own->GetMoney();
    own->SetMoney(money);
    if (before != money) tern_log("Note: gold %ld -> %ld\n", static_cast<long>(before), static_cast<long>(money));
}

// Returns 0 so that a builder can log and refuse in a single return statement.
int CDataListDispatch::DropRecord(const char* reason, int type)
{
    tern_log("Note: window record %d dropped: %s\n", type, reason);
    return 0;
}

SCommandTarget CDataListDispatch::TargetOf(const CUINotifyObj& notice)
{
    return {DWORD(notice.GetValueA()), DWORD(notice.GetValueB())};
}

// Fills in the serial and the result; values and records are left for the caller to add.
SCommandWindowAnswer CDataListDispatch::ReplyOf(const CUIRecvObj& answer)
{
    SCommandWindowAnswer delivery;
    delivery.serial = answer.GetSerial();
    delivery.result = answer.GetResult();
    return delivery;
}

// ---- Dispatchers ---------------------------------------------------------------------------

int CDataListDispatch::DispatchWindowRecord(const CUINotifyObj& notice)
{
    const auto found = m_records.find(notice.GetRecordType());
    if (found == m_records.end()) return 0;
    return found->second(*this, notice);
}

int CDataListDispatch::DispatchListAnswer(const CUIRecvObj& answer)
{
    // A failure never reaches a list builder. The wait for the serial ends before the command is
    // cancelled, and the 1 marks the answer as handled.
    if (answer.GetResult() != 1) {
        if (answer.GetResult() == -2120) ShowAnswerMessage(kMessageNoRoom);
        m_controller.OnReply(answer.GetSerial(), TRUE);
        m_controller.CancelCommand();
        return 1;
    }
    const auto found = m_lists.find(int(answer.GetValue()));
    if (found == m_lists.end()) return 0;
    return found->second(*this, answer);
}

int CDataListDispatch::DispatchRecordAnswer(const CUIRecvObj& answer)
{
    const int code = int(answer.GetValue());
    // Code 77 is the one whose failures are dealt with here. For the other codes a failed answer
    // goes to the builder, which has to check the result itself.
    if (answer.GetResult() != 1 && code == 77) {
        ReportRecipeAnswerError(answer.GetResult());
        m_controller.OnReply(answer.GetSerial(), TRUE);
        m_controller.CancelCommand();
        return 1;
    }
    const auto found = m_recordAnswers.find(code);
    if (found == m_recordAnswers.end()) return 0;
    return found->second(*this, answer);
}

int CDataListDispatch::DispatchValueAnswer(const CUIRecvObj& answer)
{
    const int code = int(answer.GetValue());
    const int result = answer.GetResult();
    // A builder that is found takes over completely, including ending the wait where that is
    // needed; OnReply is called here just for codes without one.
    if (result == 1) {
        const auto found = m_valueAnswers.find(code);
        if (found != m_valueAnswers.end()) return found->second(*this, answer);
        m_controller.OnReply(answer.GetSerial(), TRUE);
        return 1;
    }
    switch (code) {
    case 43: ShowAnswerMessage(FindMessage(kCompanyCreateErrors, result)); break;
    // Leaves early: the refusal is delivered with FALSE in place of the OnReply and CancelCommand
    // that the other codes get below.
    case 55: {
        ReportAnswerErrorB(result);
        m_controller.DeliverHongShopBuy(answer.GetSerial(), FALSE);
        return 1;
    }
    case 56: ReportAnswerErrorB(result); break;
    case 75:
    case 76: ReportAnswerErrorA(result); break;
    case 77: ReportRecipeAnswerError(result); break;
    default: ShowAnswerMessage(FindMessage(kValueErrors, result)); break;
    }
    m_controller.OnReply(answer.GetSerial(), TRUE);
    m_controller.CancelCommand();
    return 1;
}

int CDataListDispatch::HandleResultAnswer(const CUIRecvObj& answer)
{
    const int code = int(answer.GetValue());
    const int result = answer.GetResult();
    // These two branches run for result 1 as well. As 1 is in neither table the lookup gives 0,
    // and no message appears.
    if (code == 26 || code == 40) {
        ReportAnswerErrorA(result);
    } else if (code == 100 || code == 101) {
        ReportAnswerErrorB(result);
    } else if (result != 1) {
        // Unlike the table lookups, this shows a message for an unlisted failure too: -2224 gives
        // 419, -2107 gives 3434 and, say, -5 gives 24000.
        if (result == -2224)
            ShowAnswerMessage(kMessageResultRefused);
        else if (result == -2107 || result == -2102 || result == -1011)
            ShowAnswerMessage(kMessageServerBusy);
        else
            ShowAnswerMessage(kMessageFailed);
    }
    m_controller.OnReply(answer.GetSerial(), TRUE);
    // A failure clears the request here, where the other dispatchers cancel the command.
    if (result != 1) m_controller.ClearRequest(FALSE);
    return 1;
}

// ---- Messages ------------------------------------------------------------------------------

void CDataListDispatch::ShowAnswerMessage(int messageId)
{
    if (messageId) m_controller.PostSystemMessage(messageId, 2);
}

int CDataListDispatch::AnswerErrorMessageA(int result) { return FindMessage(kErrorsA, result); }
int CDataListDispatch::AnswerErrorMessageB(int result) { return FindMessage(kErrorsB, result); }
int CDataListDispatch::RecipeErrorMessage(int result) { return FindMessage(kRecipeErrors, result); }
void CDataListDispatch::ReportAnswerErrorA(int result) { ShowAnswerMessage(AnswerErrorMessageA(result)); }
void CDataListDispatch::ReportAnswerErrorB(int result) { ShowAnswerMessage(AnswerErrorMessageB(result)); }
void CDataListDispatch::ReportRecipeAnswerError(int result) { ShowAnswerMessage(RecipeErrorMessage(result)); }
