// The dispatch of the facility windows' data: the window records the
// server pushes (category 109 subtype 3) and the answers of category 17
// (subtypes 1, 3, 4 and 5; the data lists of 109/5 too). Each record type,
// list kind or answer code selects one builder in a table; the builder
// turns the decoded record into the window's data and calls the command
// controller's opener of the window (a record) or its delivery to the open
// window (an answer).
//
// Each family of windows adds its builders by calling the Set*Builder
// operations (a later entry replaces an earlier one). A record type, list
// kind or code that no family builds is ignored (result 0); a value answer
// without a builder only ends the wait for its serial.
#pragma once

#include <functional>
#include <map>
#include <utility>

#include "game/commands/commandwindow.h"
#include "win32/windef.h"

class CCommandController;
class ICommandDeliveries;
class ICommandExecution;
class ICommandInvitations;
class ICommandLists;
class ICommandOpeners;
class ICommandRun;
class ICommandSends;
class ICommandSubmissions;
class ICommandTalks;
class ICommandTargets;
class ICommandWindows;
class CCompanyMemberData;
class CGameCore;
class CRyParty;
class CCoreCharacter;
class CUINotifyObj;
class CUIRecvObj;
struct SCommandTarget;

class CDataListDispatch {
public:
    // 1 handled, 0 refused (nothing opened).
    using RecordBuilder = std::function<int(CDataListDispatch&, const CUINotifyObj&)>;
    using AnswerBuilder = std::function<int(CDataListDispatch&, const CUIRecvObj&)>;

    CDataListDispatch(CCommandController& controller, CGameCore* core);

    // ---- The tables ---------------------------------------------------------
    void SetRecordBuilder(int recordType, RecordBuilder builder);
    void SetListBuilder(int listKind, AnswerBuilder builder);
    void SetRecordAnswerBuilder(int code, AnswerBuilder builder);
    void SetValueAnswerBuilder(int code, AnswerBuilder builder);
    BOOL HasRecordBuilder(int recordType) const { return m_records.count(recordType) ? TRUE : FALSE; }
    BOOL HasListBuilder(int listKind) const { return m_lists.count(listKind) ? TRUE : FALSE; }

    // ---- The dispatchers ----------------------------------------------------
    // The builder's result; 0 for a type without a builder.
    int DispatchWindowRecord(const CUINotifyObj& notice);
    // A failure cancels the command (result -2120 shows message 461).
    int DispatchListAnswer(const CUIRecvObj& answer);
    int DispatchRecordAnswer(const CUIRecvObj& answer);
    int DispatchValueAnswer(const CUIRecvObj& answer);
    int HandleResultAnswer(const CUIRecvObj& answer);

    // ---- Messages -------------------------------------------------------------
    // A format message as a system line of display kind 2.
    void ShowAnswerMessage(int messageId);
    // The failure code's message of each table, when it has one.
    void ReportAnswerErrorA(int result);
    void ReportAnswerErrorB(int result);
    void ReportRecipeAnswerError(int result);
    // The message of a failure code in a table; 0 when it has none.
    static int AnswerErrorMessageA(int result);
    static int AnswerErrorMessageB(int result);
    static int RecipeErrorMessage(int result);

    // ---- What the builders use ------------------------------------------------
    // The controller, by the parts the builders call.
    ICommandOpeners& Openers() const;
    ICommandDeliveries& Deliveries() const;
    ICommandRun& Run() const;
    ICommandExecution& Execution() const;
    ICommandTargets& Targets() const;
    ICommandInvitations& Invitations() const;
    ICommandLists& Lists() const;
    ICommandWindows& Windows() const;
    ICommandTalks& Talks() const;
    ICommandSubmissions& Submissions() const;
    ICommandSends& Sends() const;
    // The player's party the party member lists read (none: no members).
    void SetParty(const CRyParty* party) { m_pParty = party; }
    const CRyParty* Party() const { return m_pParty; }
    // The company member list a company answer resets (none: nothing).
    void SetCompanyMembers(CCompanyMemberData* members) { m_pCompanyMembers = members; }
    CCompanyMemberData* CompanyMembers() { return m_pCompanyMembers; }
    CGameCore* GameCore() { return m_pCore; }
    // The player character (null without a game core).
    CCoreCharacter* OwnCharacter();
    // The money a record carries, written into the player character; a
    // change is logged ("gold A -> B").
    void SetOwnMoney(LONG money);
    // A record a builder cannot use (an index outside its list, a
    // character the game core does not hold): a log line, and 0.
    static int DropRecord(const char* reason, int type);
    // The target of a window record: {value A, value B}.
    static SCommandTarget TargetOf(const CUINotifyObj& notice);
    // The entries of a list answer; none when its count is 0 or less.
    template <class E, class Answer>
    static const E* ListEntries(const Answer& answer)
    {
        return answer.GetCount() > 0 ? reinterpret_cast<const E*>(answer.GetData()) : nullptr;
    }
    // An answer's serial and result, handed on with what was built.
    static SCommandWindowAnswer ReplyOf(const CUIRecvObj& answer);
    // Hands the built records (valid during the call) with the answer's
    // serial and result to a delivery of the controller; 1.
    template <class Deliver, class... Records>
    int DeliverRecords(Deliver deliver, const CUIRecvObj& answer, Records&... records)
    {
        SCommandWindowAnswer delivery = ReplyOf(answer);
        delivery.records = {&records...};
        (Deliveries().*deliver)(std::move(delivery));
        return 1;
    }

private:
    CCommandController& m_controller;
    CGameCore* m_pCore;
    const CRyParty* m_pParty = nullptr;
    CCompanyMemberData* m_pCompanyMembers = nullptr;
    std::map<int, RecordBuilder> m_records;
    std::map<int, AnswerBuilder> m_lists;
    std::map<int, AnswerBuilder> m_recordAnswers;
    std::map<int, AnswerBuilder> m_valueAnswers;
};

// The look of a character as window records carry it: four words of the
// look bytes (as many as came, at most 16; four to a word, low byte first),
// then up to five worn-look words from the counted values. look holds nine
// words and is added to, not cleared.
inline void PackLookBytes(const BYTE* bytes, int size, const DWORD* worn, DWORD wornCount, DWORD look[9])
{
    const int lookBytes = size < 16 ? size : 16;
    for (int i = 0; i < lookBytes; ++i) look[i / 4] |= DWORD(bytes[i]) << (8 * (i % 4));
    for (DWORD i = 0; i < wornCount && i < 5; ++i) look[4 + i] = worn[i];
}
template <class Record>
void PackLookWords(const Record& record, DWORD look[9])
{
    PackLookBytes(record.m_bytes4.m_by, record.m_bytes4.m_bySize, record.m_array5.m_dwValue, record.m_array5.m_dwCount,
                  look);
}

// The builders of the equipment windows (buy, sell, change, tailor and the
// assistant's equipment).
void RegisterEquipmentBuilders(CDataListDispatch& dispatch);
// The builders of the shop, bazaar, belongings, present, safe-box and quest
// give-item windows.
void RegisterShopBuilders(CDataListDispatch& dispatch);
// The builders of the ship windows: shipyard, part shop, supplies, cargo,
// departure, race and ship information.
void RegisterShipBuilders(CDataListDispatch& dispatch);
// The builders of the discovery windows and lists, the reading window and
// the map information window (discoverylists.h).
void RegisterDiscoveryBuilders(CDataListDispatch& dispatch);
// The builders of the market, tavern, bank, trade guild, guild and quest
// windows.
void RegisterMarketBuilders(CDataListDispatch& dispatch);
// The company windows and their answers, the trading-house purchase,
// character information, hair colour and hair type windows.
void RegisterCompanyBuilders(CDataListDispatch& dispatch);
// The party join, leader and lay-off lists.
void RegisterPartyBuilders(CDataListDispatch& dispatch);
// The assistant's recruitment, information, position, auto-sailing and
// licence windows, and the answers of the assistant's commands.
void RegisterAssistantBuilders(CDataListDispatch& dispatch);
