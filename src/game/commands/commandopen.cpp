// The command window openers and the deliveries of answers to the windows
// they opened.
#include <utility>

#include "data/gamecore.h"
#include "data/rulehelpers.h"
#include "game/commands/commandcontroller.h"
#include "net/tern/tern_log.h"

namespace {

// Pairs each command with its window: the openers describe a window in an SOpener and
// OpenCommandWindow begins the command, creates the window, registers it and shows it. Data that
// comes later passes through Deliver or a direct window check, which looks the window up by id and
// class before touching it. The shared state is m_nCommandCode and m_target, which belong to the
// running command and are copied into the new window. A command must therefore have begun before
// the window's start data is filled in. The End methods finish a command only while the window
// they name is open.
constexpr int kCompanyWindow = 30070;
constexpr int kHongShopBuyWindow = 30080;
constexpr int kCodeHongShopBuy = 53;
constexpr int kAffairNoItem = 271;
constexpr int kMessageNoTown = 3114;
constexpr int kMessageQuestInfoEnd = 869;

}  // namespace

// ---- Openers ---------------------------------------------------------------------------------

int CCommandController::OpenCommandWindow(const SOpener& opener, const SCommandTarget& target, int code,
                                          std::any record, WindowValues values)
{
    int started = 0;
    switch (opener.start) {
    case EOpenStart::Target: started = BeginCommand(target, code, opener.titleImage, opener.titleText); break;
    case EOpenStart::Self:
        started = BeginCommand(OwnTarget(), opener.fixedCode, opener.titleImage, opener.titleText);
        break;
    case EOpenStart::Own:
    case EOpenStart::OwnCode:
        started = BeginOwnCommand(opener.titleImage, opener.titleText);
        // BeginOwnCommand takes no code, so it is stored here, and only after a successful start;
        // a refused start leaves the code of the running command untouched.
        if (started) m_nCommandCode = opener.start == EOpenStart::Own ? opener.fixedCode : code;
        break;
    }
    if (!started) return 0;
    SCommandWindowInit init;
    init.windowClass = opener.windowClass;
    init.windowId = opener.windowId;
    init.titleImage = opener.titleImage;
    init.titleText = opener.titleText;
    // Code and target are read back from the controller rather than from the parameters, because
    // the own and self openers pass an empty target and a code of 0. This has to stay after the
    // start above.
    init.commandCode = m_nCommandCode;
    init.target = m_target;
    init.record = std::move(record);
    // The preset goes in front of the caller's values: preset 3 with values 10 and 20 gives 3, 10,
    // 20. With -1 nothing is inserted and the caller's first value stays at index 0.
    if (opener.preset != -1) values.insert(values.begin(), opener.preset);
    init.values = std::move(values);
    std::unique_ptr<ICommandWindow> window = Host().CreateCommandWindow(init);
    if (!window) {
        // A window that failed to come up does not leave the screen in
        // command mode.
        EndCommand();
        return 0;
    }
    // The raw pointer is taken before ownership moves into RegisterWindow, because the unique_ptr
    // can't be relied on after the move.
    ICommandWindow* shown = window.get();
    RegisterWindow(std::move(window));
    shown->ShowWindow();
    return 1;
}

// Each entry of the .inc list becomes one method here, and the interface header expands the same
// list into its pure virtuals. A changed entry layout or signature has to be carried into both
// sets of macros.
#define OPEN_TARGET(name, cls, image, text, id, preset)                                                        \
    int CCommandController::name(const SCommandTarget& target, int code, std::any record, WindowValues values) \
    {                                                                                                          \
        static const SOpener opener = {cls, image, text, id, preset, EOpenStart::Target, 0};                   \
        return OpenCommandWindow(opener, target, code, std::move(record), std::move(values));                  \
    }
#define OPEN_OWN(name, cls, image, text, id, preset, code)                                   \
    int CCommandController::name(std::any record, WindowValues values)                       \
    {                                                                                        \
        static const SOpener opener = {cls, image, text, id, preset, EOpenStart::Own, code}; \
        return OpenCommandWindow(opener, {}, 0, std::move(record), std::move(values));       \
    }
// The code comes from the caller at run time, so the opener's fixedCode is a plain 0 that
// OpenCommandWindow ignores for OwnCode.
#define OPEN_OWN_CODE(name, cls, image, text, id, preset)                                     \
    int CCommandController::name(int code, std::any record, WindowValues values)              \
    {                                                                                         \
        static const SOpener opener = {cls, image, text, id, preset, EOpenStart::OwnCode, 0}; \
        return OpenCommandWindow(opener, {}, code, std::move(record), std::move(values));     \
    }
// Goes through BeginCommand with OwnTarget(), unlike the own openers, and takes its code from the
// opener; the 0 passed as the code argument is not read.
#define OPEN_SELF(name, cls, image, text, id, preset, code)                                   \
    int CCommandController::name(std::any record, WindowValues values)                        \
    {                                                                                         \
        static const SOpener opener = {cls, image, text, id, preset, EOpenStart::Self, code}; \
        return OpenCommandWindow(opener, {}, 0, std::move(record), std::move(values));        \
    }
#include "game/commands/commandopeners.inc"
#undef OPEN_TARGET
#undef OPEN_OWN
#undef OPEN_OWN_CODE
#undef OPEN_SELF

int CCommandController::OpenSelectShipPartBuyWindow(const SCommandTarget& target, int code, LONG firstItemId,
                                                    std::any record, WindowValues values)
{
    // Title image and text by the part kind 6 to 11.
    static const int kTitles[6][2] = {{41, 3707}, {69, 3701}, {72, 3702}, {73, 3706}, {74, 3703}, {75, 3704}};
    const int kind = GetItemKind(firstItemId);
    // The range check must come before the table is indexed with kind - 6. Kind 8, for example,
    // uses row 2: image 72 and text 3702.
    if (kind < 6 || kind > 11) return 0;
    // Not static, unlike the openers with fixed titles: a static would keep the title of the first
    // call for all later part kinds.
    const SOpener opener = {
        "CSelectShipPartBuyWindow", kTitles[kind - 6][0], kTitles[kind - 6][1], 30010, -1, EOpenStart::Target, 0};
    return OpenCommandWindow(opener, target, code, std::move(record), std::move(values));
}

int CCommandController::OpenDrinkOrderWindow(const SCommandTarget& target, int code, BOOL flag, std::any record)
{
    const SOpener opener = {"CDrinkOrderWindow", 70, flag ? 4107 : 4108, 0, -1, EOpenStart::Target, 0};
    return OpenCommandWindow(opener, target, code, std::move(record), {});
}

int CCommandController::OpenAssistantInfoWindow(const SCommandTarget& target, int code, DWORD firstValue,
                                                std::any record)
{
    const SOpener opener = {"CAssistantInfoWindow", 100, firstValue == OwnId() ? 2908 : 3405, 30116, -1,
                            EOpenStart::Target,     0};
    return OpenCommandWindow(opener, target, code, std::move(record), {});
}

int CCommandController::OpenHongShopBuyWindow(const SCommandTarget& target, int code, std::any record)
{
    // With the company window open no new command starts. The running one changes its code to 53,
    // and the code it had before travels as the first value, since m_nCommandCode no longer holds
    // it. The window is called directly, so Deliver's log line is not written and the result is 1
    // whether or not the window takes the record.
    if (ICommandWindow* company = FindWindowOf(kCompanyWindow, "CCompanyWindow")) {
        const int previous = m_nCommandCode;
        m_nCommandCode = kCodeHongShopBuy;
        SCommandWindowAnswer answer;
        answer.operation = "OpenHongShopBuyWindow";
        answer.values = {previous};
        answer.records.push_back(std::move(record));
        company->OnWindowAnswer(answer);
        return 1;
    }
    static const SOpener opener = {"CHongShopBuyWindow", 87, 4210, kHongShopBuyWindow, -1, EOpenStart::Target, 0};
    return OpenCommandWindow(opener, target, code, std::move(record), {});
}

int CCommandController::OpenCharaInfoWindow(DWORD characterId, std::any record)
{
    const SOpener opener = {"CCharaInfoWindow", 22, characterId == OwnId() ? 2903 : 3402, 0, -1, EOpenStart::Own, 0};
    // The id is passed on as the window's first value, since the title alone only tells whether
    // the character is the player's own.
    return OpenCommandWindow(opener, {}, 0, std::move(record), {LONG(characterId)});
}

int CCommandController::OpenShipInfoWindow(DWORD characterId, std::any record)
{
    const SOpener opener = {"CShipInfoWindow", 23, characterId == OwnId() ? 3002 : 3404, 30086, -1, EOpenStart::Own, 0};
    return OpenCommandWindow(opener, {}, 0, std::move(record), {LONG(characterId)});
}

int CCommandController::OpenMapInfoWindow(BOOL hasTown, std::any record)
{
    // Tested before OpenCommandWindow, so no command has begun that would need ending.
    if (!hasTown) {
        Host().PostSystemMessage(kMessageNoTown, 2);
        return 0;
    }
    static const SOpener opener = {"CMapInfoWindow", 19, 3104, 30115, -1, EOpenStart::Own, 69};
    return OpenCommandWindow(opener, {}, 0, std::move(record), {});
}

int CCommandController::OpenTradeWindow(std::any record, WindowValues values)
{
    if (!m_pScene) {
        // The trade is declined at once: nothing can open.
        AnswerTrade(FALSE);
        return 0;
    }
    static const SOpener opener = {"CTradeWindow", 24, 3407, 30040, -1, EOpenStart::Own, 0};
    return OpenCommandWindow(opener, {}, 0, std::move(record), std::move(values));
}

int CCommandController::OpenUseItemWindow(int itemCount, std::any record)
{
    // Saved before the count is tested, so that the empty submission below and the opened window
    // both follow a fresh save.
    SaveTarget();
    if (itemCount <= 0) {
        Host().PushOwnAffair(kAffairNoItem);
        SubmitUseItem(nullptr);
        return 0;
    }
    static const SOpener opener = {"CUseItemWindow", -1, -1, 0, -1, EOpenStart::Own, 0};
    return OpenCommandWindow(opener, {}, 0, std::move(record), {});
}

// ---- Deliveries ------------------------------------------------------------------------------

namespace {
// What Deliver does when the window does not take the answer: END ends the command, KEEP leaves it
// running, and RESULT leaves it running but returns the window's own result.
enum { DELIVER_END, DELIVER_KEEP, DELIVER_RESULT };
}

// The id alone does not identify a window: 30116 is looked up both as CAssistantInfoWindow and as
// CChangeAssistantEquipWindow. A window of another class under the same id counts as not found.
ICommandWindow* CCommandController::FindWindowOf(int windowId, const char* windowClass) const
{
    ICommandWindow* window = FindWindow(windowId);
    return window && window->IsKindOf(windowClass) ? window : nullptr;
}

// Returns 0 when the window is not open. With END and KEEP a found window gives 1 even if it
// refused the answer, so only RESULT tells the caller about a refusal.
int CCommandController::Deliver(const char* operation, int windowId, const char* windowClass, int end,
                                SCommandWindowAnswer& answer)
{
    ICommandWindow* window = FindWindowOf(windowId, windowClass);
    if (!window) return 0;
    answer.operation = operation;
    const BOOL taken = window->OnWindowAnswer(answer);
    // Scripts wait on this line to know that the window drew what came.
    tern_log("Note: answer %s delivered to window %d\n", operation, windowId);
    // Returns ahead of the END test, so a refusal under RESULT leaves it to the caller to decide
    // about the command.
    if (end == DELIVER_RESULT) return taken;
    if (!taken && end == DELIVER_END) EndCommand();
    return 1;
}

// The method's name is also the operation string the window receives, so renaming an entry changes
// what the window has to compare against.
#define DELIVER(name, id, cls, end) \
    int CCommandController::name(SCommandWindowAnswer answer) { return Deliver(#name, id, cls, end, answer); }
#include "game/commands/commanddeliveries.inc"
#undef DELIVER

// The windows are tried in this order and the first one open gets the answer. With none of them
// open the command is ended.
int CCommandController::DeliverShipListValues(SCommandWindowAnswer answer)
{
    if (FindWindowOf(30004, "CSellShipWindow"))
        return Deliver("DeliverShipListValues", 30004, "CSellShipWindow", DELIVER_END, answer);
    if (FindWindowOf(30005, "CSelectCurrentShipWindow"))
        return Deliver("DeliverShipListValues", 30005, "CSelectCurrentShipWindow", DELIVER_END, answer);
    if (FindWindowOf(30044, "CNewShipWindow"))
        return Deliver("DeliverShipListValues", 30044, "CNewShipWindow", DELIVER_END, answer);
    return EndCommand();
}

// The company window outlives a refused answer, while the separate shop window's command ends with
// one. If neither is open the second Deliver returns 0.
int CCommandController::DeliverCompanyShop(SCommandWindowAnswer answer)
{
    if (FindWindowOf(kCompanyWindow, "CCompanyWindow"))
        return Deliver("DeliverCompanyShop", kCompanyWindow, "CCompanyWindow", DELIVER_KEEP, answer);
    return Deliver("DeliverCompanyShop", kHongShopBuyWindow, "CHongShopBuyWindow", DELIVER_END, answer);
}

int CCommandController::DeliverGMValue(SCommandWindowAnswer answer)
{
    if (FindWindowOf(30119, "CGMReportWindow"))
        return Deliver("DeliverGMValue", 30119, "CGMReportWindow", DELIVER_KEEP, answer);
    return Deliver("DeliverGMValue", 30120, "CGMEnvironmentWindow", DELIVER_KEEP, answer);
}

int CCommandController::DeliverHongShopBuy(int serial, BOOL withButtons)
{
    if (withButtons) {
        // Emptied first so that the request offers exactly the two commands added below instead of
        // appending them to earlier buttons.
        m_request.buttons.clear();
        for (int command : {int(COMMAND_TALK_AGAIN), int(COMMAND_CLOSE_LIST)})
            m_request.buttons.push_back(CCommandButtonInfo(CommandTable(), command, CCommandButtonInfo::MODE_RELEASE));
    }
    // Read once before OnReply, so the same value is reported there and then decides about ending
    // the command, whatever OnReply changes.
    const BOOL open = FindWindowOf(kHongShopBuyWindow, "CHongShopBuyWindow") != nullptr;
    OnReply(serial, open);
    if (open) EndCommand();
    return 1;
}

int CCommandController::DeliverAssistantSerial(int serial)
{
    const BOOL open = FindWindowOf(30116, "CAssistantInfoWindow") != nullptr;
    OnReply(serial, open);
    if (open) EndCommand();
    return open;
}

// Shares id 30116 with DeliverAssistantSerial; the class name decides which of the two windows is
// meant, so a serial for one never ends the command of the other.
int CCommandController::DeliverAssistantEquipSerial(int serial)
{
    const BOOL open = FindWindowOf(30116, "CChangeAssistantEquipWindow") != nullptr;
    OnReply(serial, open);
    if (open) EndCommand();
    return open;
}

int CCommandController::EndRecipe()
{
    // Without this check a late end would close whatever other command is running by then.
    if (!FindWindowOf(30054, "CSelectRecipeWindow")) return 0;
    return EndCommand();
}

int CCommandController::EndAssistantInfo()
{
    if (!FindWindowOf(30116, "CAssistantInfoWindow")) return 0;
    return EndCommand();
}

int CCommandController::EndTrade()
{
    SCommandWindowAnswer answer;
    // The window is told while it is still registered, and the cancel follows. KEEP makes Deliver
    // return 0 only for a missing window, so a refusal by the window does not stop the cancel.
    if (!Deliver("EndTrade", 30040, "CTradeWindow", DELIVER_KEEP, answer)) return 0;
    return CancelCommand();
}

int CCommandController::EndQuestInfo()
{
    if (!FindWindowOf(30083, "CQuestInfoWindow")) return 0;
    Host().AddFlowSentence(kMessageQuestInfoEnd);
    return CancelCommand();
}

// Returns 1 whenever the window was open; the result of CancelCommand is not passed on.
int CCommandController::EndBazaarInfoAnswer()
{
    if (!FindWindowOf(30111, "CBazaarInfoWindow")) return 0;
    CancelCommand();
    return 1;
}
