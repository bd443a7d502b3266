// The command controller: the one object through which the player deals
// with another character, a field object or the own character. It holds the
// target, the request that waits for the server's answer and its time-out,
// the active command (a facility or menu window that is open) with the
// windows opened for it, and the command lists the server sent for the
// target.
//
// The application owns it; the newest one alive is the one GetCommandController
// answers. The main scene attaches it when it starts, ticks it each frame and
// detaches it when it ends; while detached almost every operation does
// nothing and answers 0.
#pragma once

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "common/currentcontext.h"
#include "data/gamecoresteps.h"
#include "data/itemid.h"
#include "game/commands/commandbuttons.h"
#include "game/commands/commandtargets.h"
#include "game/commands/commandtalks.h"
#include "game/commands/commandrun.h"
#include "game/commands/commandwindows.h"
#include "game/commands/commandlists.h"
#include "game/commands/commandinvitations.h"
#include "game/commands/commandexecution.h"
#include "game/commands/commandopeners.h"
#include "game/commands/commanddeliveries.h"
#include "game/commands/commandsubmissions.h"
#include "game/commands/commandsends.h"
#include "game/commands/commandhost.h"
#include "game/commands/commandwindow.h"
#include "game/commands/replyelements.h"
#include "win32/windef.h"

class CCoreCharacter;
class CCoreFieldObject;
class CGameCore;
class CMainScene;
class CReplyNotifyObj;
class CRySocket;
struct SPartyRecruitRecord;
struct SUICommandItems;
class CUIFields;

class CNoCommandHost;

class CCommandController : public CCurrentContext<CCommandController>,
                           public ICommandTargets,
                           public ICommandTalks,
                           public ICommandRun,
                           public ICommandWindows,
                           public ICommandLists,
                           public ICommandInvitations,
                           public ICommandExecution,
                           public ICommandOpeners,
                           public ICommandDeliveries,
                           public ICommandSubmissions,
                           public ICommandSends {
public:
    enum {
        SOUND_SELECT = 1551,
        SOUND_TALK = 1536,
        SOUND_APPROACH = 2822,
        SOUND_REMINDER = 1558,
        SOUND_MENU_CLOSE = 1537,
    };
    // The controller's own command ids: close the list, talk again, the
    // reply button; and the bit of a reply choice.
    enum { COMMAND_CLOSE_LIST = 126, COMMAND_TALK_AGAIN = 133, COMMAND_REPLY = 145 };
    enum : int { COMMAND_REPLY_CHOICE = 0x40000000 };
    enum { YESNO_WINDOW_ID = 30000 };
    // The state bits of GetStateFlags.
    enum : DWORD { STATE_BATTLE = 2, STATE_FIELD_FLAG = 4, STATE_NEW_MAIL = 8 };
    enum : DWORD { STATE_SUB_LIST_OR_EVENT = 1 };

    // Becomes the controller GetCommandController answers (the newest one
    // alive, common/currentcontext.h), over the socket and game core it sends
    // with and looks targets up in.
    // With a core, the controller starts again in its reset and unload.
    explicit CCommandController(CRySocket* socket = nullptr, CGameCore* core = nullptr);
    ~CCommandController();

    // The current controller: the newest one alive. Asking with none alive
    // is the owner's fault and ends the process (common/currentcontext.h).
    static CCommandController& Instance() { return Current(); }

    // The host of the layers above (none: a host that answers "nothing").
    void SetHost(ICommandHost* host);
    // The HUD's, the scenes' and the community's parts: registered (kept by
    // the caller) or handed over (kept by the controller); none: the
    // controller's own that answer "nothing".
    void SetHud(ICommandHud* hud);
    void SetHud(std::unique_ptr<ICommandHud> hud);
    void SetWorld(ICommandWorld* world);
    void SetWorld(std::unique_ptr<ICommandWorld> world);
    void SetCommunity(ICommandCommunity* community);
    void SetCommunity(std::unique_ptr<ICommandCommunity> community);
    // What is registered (the controller's neutral answers for none).
    ICommandHost& Host() const { return *m_pHost; }
    ICommandHud& Hud() const { return *m_pHud; }
    ICommandWorld& World() const { return *m_pWorld; }
    ICommandCommunity& Community() const { return *m_pCommunity; }

    // ---- Lifetime and scene ------------------------------------------------
    void Attach(CMainScene* scene);
    void Detach(CMainScene* scene);
    CMainScene* GetScene() const override { return m_pScene; }
    BOOL IsAttached() const override { return m_pScene != nullptr; }
    // ---- Targets -----------------------------------------------------------
    void SelectCharacter(DWORD id) override;
    void SelectObject(DWORD id) override;
    int ClearTarget(BOOL withSound) override;
    void SetSecondaryTarget(DWORD id) override;
    const SCommandTarget& GetTarget() const override { return m_target; }
    void SetTarget(const SCommandTarget& target) override { m_target = target; }
    const SCommandTarget& GetSecondaryTarget() const override { return m_secondary; }
    const SCommandTarget& GetSavedTarget() const override { return m_saved; }
    void SaveTarget() override { m_saved = m_target; }
    void RestoreTarget() override { m_target = m_saved; }
    BOOL IsObjectTarget(DWORD id) const override;
    BOOL IsTargetCharacter(DWORD id) const override
    {
        return id != 0 && m_target.kind == SCommandTarget::KIND_CHARACTER && m_target.id == id;
    }
    BOOL IsTargetObject(DWORD id) const override
    {
        return id != 0 && m_target.kind == SCommandTarget::KIND_OBJECT && m_target.id == id;
    }
    BOOL HasCharacterRequestList(DWORD id) const override;
    BOOL IsTargetValid(const SCommandTarget& target, BOOL strict) override;
    // ---- Requests that start waiting ----------------------------------------
    int TalkTo(DWORD characterId, BOOL withSound) override;
    int TalkToObject(DWORD objectId) override;
    int ForceTalkToObject(DWORD objectId) override;
    void PlayApproachSound(DWORD objectId) override;
    BOOL BeginWaiting(int serial, DWORD timeout = TIMEOUT_DEFAULT) override;
    // ---- Waiting and answers -------------------------------------------------
    BOOL IsWaiting() const override { return m_pScene && m_bWaiting; }
    BOOL GetWaitingFlag() const override { return m_bWaiting; }
    int GetRequestSerial() const override { return m_nRequestSerial; }
    const CCommandTimer& GetTimer() const override { return m_timer; }
    void OnReply(int serial, BOOL refresh) override;
    void ClearPending() override;
    int ClearRequest(BOOL clearTargets) override;
    // ---- Commands ------------------------------------------------------------
    int BeginCommand(const SCommandTarget& target, int commandCode, int titleImage, int titleText) override;
    int BeginOwnCommand(int titleImage, int titleText) override;
    int EndCommand() override;
    int CancelCommand() override { return EndCommand(); }
    int CloseCommand() override;
    int Reset() override;
    BOOL IsCommandActive() const override { return m_bCommandActive; }
    int GetCommandCode() const override { return m_nCommandCode; }
    // ---- Windows ------------------------------------------------------------
    void RegisterWindow(std::unique_ptr<ICommandWindow> window) override;
    ICommandWindow* FindWindow(int windowId) const override;
    BOOL HasOpenWindows() const override { return !m_windows.empty(); }
    void CloseCommandWindows() override;
    int NotifyGmReport(int result) override;
    // ---- Command lists from the server ----------------------------------------
    void SetRequestList(const SCommandListNotice* notice) override;
    void SetSubRequestList(const SCommandListNotice* notice) override;
    void SetExtraRequestList(const SCommandListNotice* notice) override;
    const CCommandRequest& GetRequestList() const override { return m_request; }
    const CCommandRequest& GetExtraRequestList() const override { return m_extraRequest; }
    int Refresh() override;
    DWORD GetStateFlags() override;
    DWORD GetStoredStateFlags() const override { return m_dwStateFlags; }
    int GetRefreshCount() const override { return m_nRefreshCount; }
    // ---- Target panel and target cycling -------------------------------------------
    static constexpr DWORD kPanelTag = 0x80000000;
    // The panel's primitives rebuilt for the target (sea battle, land battle
    // or normal panel).
    void UpdateTargetPanel();
    // The target character while attached: a character of the list that is
    // not the player's own; null otherwise. GetTargetObject is the same.
    CCoreCharacter* GetTargetCharacter() const;
    CCoreCharacter* GetTargetObject() const { return GetTargetCharacter(); }
    // The field object of the target id while the target is one (a lookup
    // of id 0 otherwise, which finds none); null while detached.
    CCoreFieldObject* GetTargetGameObject() const;
    CCoreFieldObject* GetTargetFieldObject() const { return GetTargetGameObject(); }
    BOOL GetTargetName(CString& text, SCommandTarget& target);
    BOOL GetTargetCharacterName(CString& text, SCommandTarget& target);
    BOOL GetLandBattleTargetName(CString& text, SCommandTarget& target);
    // The land battle's current target; FALSE without one.
    BOOL GetLandBattleTarget(SLandTargetInfo& info) const;
    // The name text's width plus 20, at least 180.
    int MeasureNamePlate(const CString& text);
    void SetPanelFrame(const RECT& rect);
    int DrawStatusMarks(int x, int y);
    // 1 when the click was the panel's (or swallowed while waiting).
    int OnClickTargetPanel(POINT point);
    // The next target on screen by distance (step +1 or -1).
    void CycleTarget(int step);
    // The panel's primitives of a draw layer (0 the frame, 1 the rest).
    const std::vector<STargetPanelItem>& GetPanelItems(int layer) const { return m_panel[layer ? 1 : 0]; }
    BOOL IsPanelFrameShown() const { return !m_panel[0].empty(); }
    // ---- Frame ------------------------------------------------------------------
    void OnFrame(float elapsedSeconds);
    // Draws the rows, unless the interface is hidden for a screenshot.
    void Draw(BOOL interfaceHidden);
    // ---- Buttons and menus -------------------------------------------------------
    int BuildMenuButtons();
    int BuildRequestButtons();
    // The reply button of the pending invitations: nothing but 1 without any.
    int BuildReplyButton();
    void ClearButtons();
    void ClearRequestButtons();
    void ClearReplyButton();
    void ApplyStateToButtons();
    // The request row, the reply row and the own-menu row: the hit-test order.
    void GetButtonLists(CCommandButtonList* (&lists)[3]);
    // A press or release on the three rows: the row that takes it runs its
    // command; swallowed while waiting.
    int RouteButton(POINT point, int (CCommandButtonList::*action)(POINT, int&));
    RECT GetButtonRect(int commandId);
    BOOL IsRequestCommandEnabled(int commandId) const;
    const CCommandButtonInfo* FindRequestButtonInfo(int commandId) const;
    const CCommandButtonList& GetMenuButtons() const { return m_menuButtons; }
    const CCommandButtonList& GetRequestButtons() const { return m_requestButtons; }
    const CCommandButtonList& GetReplyButtons() const { return m_replyButtons; }
    POINT GetReplyButtonPosition() const { return m_replyPos; }
    int OnButtonDown(POINT point);
    int OnButtonUp(POINT point);
    // The field scene's mouse hooks (non-zero takes the message). A left
    // press goes to the rows, then the target panel; a left release to the
    // rows. The rows take no double click, middle press or right release,
    // but like a press those are swallowed while the controller waits for
    // an answer.
    int OnLButtonDown(UINT flags, int x, int y);
    int OnLButtonUp(UINT flags, int x, int y);
    int OnLButtonDblClk(UINT flags, int x, int y);
    int OnMButtonDown(UINT flags, int x, int y);
    int OnRButtonUp(UINT flags, int x, int y);
    // Losing the activation drops the rows' press and hover.
    void OnActivateApp(BOOL active);
    // The rows are laid out again on the new screen.
    void OnScreenSizeChange() { Refresh(); }
    // The hover tick of the three rows at the cursor.
    void TickButtons();
    void CancelButtonPress(BOOL keepHover);
    int ShowMenu(int menuId, const CMenuItemExList& items);
    // The own menu 1 to 6 with the commands it offers now; 0 when it offers
    // none.
    int ShowOwnMenu(int menu);
    int ShowOwnMenu1() { return ShowOwnMenu(1); }
    int ShowOwnMenu2() { return ShowOwnMenu(2); }
    int ShowOwnMenu3() { return ShowOwnMenu(3); }
    int ShowOwnMenu4() { return ShowOwnMenu(4); }
    int ShowOwnMenu5() { return ShowOwnMenu(5); }
    int ShowOwnMenu6() { return ShowOwnMenu(6); }
    // Closes the shown menu; a point given is the click that closed it.
    void CloseMenu(const POINT* point);
    CCommandMenu& GetCommandMenu() { return m_menu; }
    int GetShownMenuId() const { return m_nShownMenuId; }
    // The enabled own menus' items; their count.
    int BuildCommandMenu(CMenuItemExList& items);
    // The item set of own menu 1 to 6.
    void FillOwnMenuItems(int menuId, CMenuItemExList& items);
    int ExecuteShortcut(int commandId, BOOL withSound);
    // ---- Pending invitations ------------------------------------------------------
    void AddReplyElement(const CReplyNotifyObj& notice) override;
    int RemoveReplyElements(DWORD id, DWORD type) override;
    void ClearReplyElements() override { m_replyElements.RemoveAll(); }
    int ShowReplies() override;
    int ShowReplyMenu() override;
    void AskReplyAnswer(const CReplyElement& element) override;
    const CReplyElementList& GetReplyElements() const override { return m_replyElements; }
    BOOL IsReplyAnswerAsked() const override { return m_bReplyAnswer; }
    // ---- Command execution ---------------------------------------------------------
    void OnCommandButton(int commandId) override;
    int ExecuteCommand(int commandId) override;
    void AskYesNo(const CString& text, int yesCode, int noCode, DWORD targetId, DWORD value,
                  YesNoCallback callback = nullptr) override;
    int OnYesNoAnswer(BOOL yes) override;
    BOOL IsYesNoOpen() const override { return m_bYesNoOpen; }
    const SYesNoQuestion& GetYesNoQuestion() const override { return m_yesNo; }
    int AskSkillRequest(int skillId) override;
    int SendSkillPanelRequest() override;
    int SendSelfRequest49() override;
    int SendSelfRequest73() override;
    void UseSkill(int skillId, BOOL waitForAnswer) override;
    int UseItem(WORD value) override;
    int PostExitCommand() override;
    // ---- Command window openers ---------------------------------------------------------
    // Each starts its command (a target opener on the answer's target with
    // the answer's code, an own opener on the player character), creates
    // its window with the record and values, registers and shows it: 1.
    // Refused start: 0, nothing opened. A window that cannot be created
    // ends the command again: 0.
#define OPEN_TARGET(name, cls, image, text, id, preset) \
    int name(const SCommandTarget& target, int code, std::any record = {}, WindowValues values = {}) override;
#define OPEN_OWN(name, cls, image, text, id, preset, code) \
    int name(std::any record = {}, WindowValues values = {}) override;
#define OPEN_OWN_CODE(name, cls, image, text, id, preset) \
    int name(int code, std::any record = {}, WindowValues values = {}) override;
#define OPEN_SELF(name, cls, image, text, id, preset, code) \
    int name(std::any record = {}, WindowValues values = {}) override;
#include "game/commands/commandopeners.inc"
#undef OPEN_TARGET
#undef OPEN_OWN
#undef OPEN_OWN_CODE
#undef OPEN_SELF
    int OpenSelectShipPartBuyWindow(const SCommandTarget& target, int code, LONG firstItemId, std::any record = {},
                                    WindowValues values = {}) override;
    int OpenDrinkOrderWindow(const SCommandTarget& target, int code, BOOL flag, std::any record = {}) override;
    int OpenAssistantInfoWindow(const SCommandTarget& target, int code, DWORD firstValue,
                                std::any record = {}) override;
    int OpenHongShopBuyWindow(const SCommandTarget& target, int code, std::any record = {}) override;
    int OpenCharaInfoWindow(DWORD characterId, std::any record = {}) override;
    int OpenShipInfoWindow(DWORD characterId, std::any record = {}) override;
    int OpenMapInfoWindow(BOOL hasTown, std::any record = {}) override;
    int OpenTradeWindow(std::any record = {}, WindowValues values = {}) override;
    int OpenUseItemWindow(int itemCount, std::any record = {}) override;
    // ---- Deliveries to open command windows -------------------------------------------------
    // Each finds its window by id and class (none: 0), hands it the answer
    // and, where the delivery says so, ends the command when the window
    // rejects it; 1.
#define DELIVER(name, id, cls, end) int name(SCommandWindowAnswer answer = {}) override;
#include "game/commands/commanddeliveries.inc"
#undef DELIVER
    int DeliverShipListValues(SCommandWindowAnswer answer) override;
    int DeliverCompanyShop(SCommandWindowAnswer answer) override;
    int DeliverGMValue(SCommandWindowAnswer answer) override;
    int DeliverHongShopBuy(int serial, BOOL withButtons) override;
    int DeliverAssistantSerial(int serial) override;
    int DeliverAssistantSerial2(int serial) override { return DeliverAssistantSerial(serial); }
    int DeliverAssistantEquipSerial(int serial) override;
    int EndRecipe() override;
    int EndAssistantInfo() override;
    int EndTrade() override;
    int EndQuestInfo() override;
    int EndBazaarInfoAnswer() override;
    void PostSystemMessage(int messageId, int displayKind) override
    {
        Host().PostSystemMessage(messageId, displayKind);
    }
    DWORD GetOwnId() const override { return OwnId(); }
    // ---- Submissions that end the command ----------------------------------------------
    int SubmitDrink(int a, int b) override;
    int CloseMarket() override { return EndCommand(); }
    int SubmitTradeGoodsSell(const std::vector<STradeGoodsSellChoice>& goods) override;
    int SubmitSupply(const WORD (&values)[4]) override;
    int DepositGold(LONG amount) override;
    int WithdrawGold(LONG amount) override;
    int SubmitInsurance(int value) override;
    int SubmitEmploySailor(const WORD* record) override;
    int SubmitFireSailor(int value) override;
    int SubmitPresent(const CItemID* item) override;
    int SubmitQuest(int value) override;
    int SubmitSkill(int code, int value) override;
    int SubmitJob(int value) override;
    int SubmitQuestGiveItem() override;
    int SubmitShipRepair(BOOL first, BOOL second, BOOL third) override;
    int SubmitShipPaint(DWORD value, const BYTE (&bytes)[2]) override;
    int SubmitSailDesign(int first, int second, int third, DWORD fourth) override;
    int SubmitTailor(const CItemID& key, DWORD first, DWORD second) override;
    int SubmitHairColor(DWORD first, DWORD second) override;
    int SubmitSDBox(int value, const std::vector<SCountedKey>& items) override;
    int SubmitShipRace(DWORD first, DWORD second) override;
    int SubmitAutoCruising(DWORD value) override;
    int SubmitAssistantRecruit(DWORD first, DWORD second) override;
    int SubmitAssistantEquip(DWORD value, BYTE slotFlags, const CItemID (&keys)[5]) override;
    int SubmitHairType(DWORD first, int second) override;
    int SubmitBuyShip(int value) override;
    int SubmitSellShip(DWORD value) override;
    int SubmitCurrentShip(DWORD value) override;
    int SubmitEquipBuy(const std::vector<DWORD>& values, const std::vector<WORD>& counts) override;
    int SubmitEquipSell(const std::vector<CItemID>& keys, const std::vector<WORD>& counts) override;
    int SubmitInvestment(DWORD value) override;
    int SubmitAdvice(int value) override;
    int SubmitAdviceUnion(int value) override;
    int SubmitPeruse(int value) override;
    int SubmitFortune(BOOL flag) override;
    int SubmitDrinkOrder() override;
    int SubmitNewShip(int byteValue, int value, int wordValue, const CString& name) override;
    int SubmitShipRemodel(int first, int second, int third) override;
    int SubmitPartyLeader(DWORD value) override;
    int SubmitPartyLayoff(DWORD value) override;
    int SubmitPartyJoin() override;
    int SubmitShipPartBuy(const std::vector<DWORD>& itemIds) override;
    int SubmitShipPartSell(const std::vector<CItemID>& keys) override;
    int SubmitUseItem(const CItemID* item) override;
    int SubmitQuickSlot(const DWORD* values, const BYTE* bytes, int count) override;
    int AnswerTrade(BOOL accept) override;
    int CloseCompany() override { return EndCommand(); }
    int SubmitCompanyCare(int value) override;
    int CloseCompanyMember() override { return EndCommand(); }
    int CloseAndRequestCompany() override;
    int SubmitBuyHong(DWORD record) override;
    int SubmitHongShopExhibit(const std::vector<SPricedKey>& items) override;
    int CloseGNBInfo() override { return EndCommand(); }
    int CloseInvestmentRank() override { return EndCommand(); }
    int CloseAssistantInfo() override { return EndCommand(); }
    int CloseAssistantChangePosition() override { return EndCommand(); }
    int CloseEnvironment() override { return EndCommand(); }
    int CloseShortcut() override { return EndCommand(); }
    int SubmitTradeGoodsBuy(const std::vector<STradeShipChoice>& ships) override;
    int SubmitQuestGiveItems(int value, const std::vector<CItemID>& keys) override;
    int SubmitDeparture(BOOL flag) override;
    int SubmitChangeEquip(const CItemID (&keys)[6]) override;
    int SubmitShipEquip(const std::vector<CItemID>& keys) override;
    int SubmitQuestInfo() override;
    int SubmitDump(const std::vector<SCountedKey>& items, const std::vector<BYTE>& bytes) override;
    int SubmitBagBinder(const std::vector<DWORD>& itemIds, const std::vector<WORD>& counts,
                        const std::vector<CItemID>& keys) override;
    int SubmitStatusSetting(int value1, int value2, const CString& text) override;
    int SubmitBazaarWatch(DWORD value, const std::vector<SPricedKey>& items) override;
    int SubmitBazaarSetting(int flag, const std::vector<SPricedKey>& items, const CString& text) override;
    int SubmitCompanyCreate(const CString& name, const CString& text) override;
    int SubmitPartyRecruit(const SPartyRecruitRecord* record) override;
    // ---- Sends for windows that stay open ------------------------------------------------
    int SendItemList(const DWORD* values, int count) override;
    int SendCommandData(const void* data, int length) override;
    int SendCommandItems(const SUICommandItems& lists) override;
    int SendItemKeys(const CItemID* keys, int count) override;
    void SendReportValue(int value) override;
    void SendDiscoveryTalkValue(int value) override;
    void SubmitHongShopBuy(int value, const std::vector<SPricedKey>& items) override;
    int SendGoodsBuyQuery() override;
    int SendGoodsSellQuery() override;
    int RequestDiscoveryList(int value) override;
    int RequestDiscoveryInfo(const WORD* ids, int count) override;
    int SendCompanyValue(int value) override;
    int SendTradeItems(const DWORD* keys, int keyCount, const DWORD* secondKeys, int secondCount, const DWORD* values,
                       int valueCount) override;
    void SendChatRoomText(const CString& text) override;
    int SendQuestStepText(DWORD questId, DWORD stepId) override;
    int SendShipPartsValue(DWORD value) override;
    int SendDivertCargo(const std::vector<SCountedKey>& goods) override;
    int SendDestroyCargo(const WORD (&supplies)[4], const std::vector<SCountedKey>& goods) override;
    int SendShipName(const CString& name) override;
    int SendAssistantPositions(const std::vector<std::pair<DWORD, BYTE>>& moves) override;
    int SendDismissAssistant(DWORD assistantId) override;
    int SendAssistantName(DWORD assistantId, const CString& name) override;
    int SendAssistantPoints(DWORD assistantId, const BYTE (&added)[6]) override;
    int SendAutoSail(WORD destination, BYTE route) override;
    int RequestAssistantEquipment(DWORD assistantId) override;
    void NotifyHongShopWindow(ICommandWindow* window, int code) override;

private:
    // Makes a character or field object the target (same target: nothing).
    void SelectTarget(DWORD kind, DWORD id);
    void SetNoTarget(SCommandTarget& target) { target = SCommandTarget(); }
    void ClearButtonRows() { ClearButtons(); }
    void CloseCommandMenu();
    // A menu at the button's lower-left corner, kept within the area.
    static RECT PlaceMenu(const RECT& button, SIZE size, const RECT& area);
    // Lays out the own-menu row from the right.
    void BuildButtonRow(const std::vector<CCommandButtonInfo>& infos);
    void AddRowButton(CCommandButtonList& row, const CCommandButtonInfo& info, LONG x, LONG y);
    const CDataCommandTable* CommandTable() const;
    DWORD OwnId() const;
    SCommandTarget OwnTarget() const { return {SCommandTarget::KIND_CHARACTER, OwnId()}; }
    BOOL IsCharacterTarget() const { return m_target.kind == SCommandTarget::KIND_CHARACTER && m_target.id != 0; }
    // The own character becomes the target of a command of the own menus.
    void TargetSelf();
    // The fire-and-forget notice before an own-menu window opens.
    void SendMenuNotice();
    // A request of the command run: waits on its serial; 1 when sent.
    int SendAndWait(int serial);
    // The yes/no callbacks.
    int AnswerDefault(BOOL yes);
    int AnswerExit(BOOL yes);
    int AnswerRequest(BOOL yes, const std::function<int()>& send);
    void EndYesNoWait();
    int AnswerReply(BOOL yes);
    void RebuildReplyButton();
    int ExecuteOwnMenuCommand(int commandId, BOOL& taken);
    int ExecuteCharacterCommand(int commandId, BOOL& taken);
    // The start of an opener.
    enum class EOpenStart { Target, Own, OwnCode, Self };
    struct SOpener {
        const char* windowClass;
        int titleImage;
        int titleText;
        int windowId;
        LONG preset;
        EOpenStart start;
        int fixedCode;
    };
    // Starts the command, creates, registers and shows the window.
    int OpenCommandWindow(const SOpener& opener, const SCommandTarget& target, int code, std::any record,
                          WindowValues values);
    // The common form of a delivery.
    int Deliver(const char* operation, int windowId, const char* windowClass, int end, SCommandWindowAnswer& answer);
    // The window of that id when it is of the class.
    ICommandWindow* FindWindowOf(int windowId, const char* windowClass) const;
    // The common form of an ending submission: the checks (a target unless
    // not needed, the values, the code unless -1), then send() and the wait,
    // and always EndCommand.
    int Submit(int code, BOOL needTarget, BOOL valuesOk, const std::function<int()>& send);
    // The same with the fields of a 17/4 request with the current target.
    int SubmitFields(int code, BOOL valuesOk, const CUIFields& fields);
    // A submission whose text the server reads with a signed one-byte count:
    // longer than 127 bytes is shown as refused.
    BOOL CheckShortText(const CString& text);
    void ClearOwnStateFlag(DWORD flag);
    void ShowCommandTitle(int titleImage, int titleText);
    void FillRequestList(CCommandRequest& list, const SCommandListNotice& notice, int mode);
    int SendCommandCancel();
    int SendTalk(DWORD kind, DWORD id);
    // The battles as their records hold them.
    static BOOL SeaBattleRunning();
    static BOOL LandBattleRunning();

    CRySocket* m_pSocket = nullptr;
    CGameCore* m_pCore = nullptr;
    // The answers without a registered host.
    std::unique_ptr<CNoCommandHost> m_pNoHost;
    ICommandHost* m_pHost = nullptr;
    std::unique_ptr<ICommandHud> m_pOwnedHud;
    ICommandHud* m_pHud = nullptr;
    std::unique_ptr<ICommandWorld> m_pOwnedWorld;
    ICommandWorld* m_pWorld = nullptr;
    std::unique_ptr<ICommandCommunity> m_pOwnedCommunity;
    ICommandCommunity* m_pCommunity = nullptr;

    BOOL m_bWaiting = FALSE;
    int m_nRequestSerial = -1;
    DWORD m_dwStateFlags = 0;
    std::vector<STargetPanelItem> m_panel[2];
    void AddPanelItem(const STargetPanelItem& item) { m_panel[item.layer ? 1 : 0].push_back(item); }
    void PanelSprite(int sprite, LONG x, LONG y, LONG w = 0, LONG h = 0);
    void PanelText(const CString& text, LONG x, LONG y, DWORD colour, std::vector<DWORD> glyphs = {});
    void PanelBar(LONG x, LONG y, LONG current, LONG maximum, DWORD colour);
    void DrawNamePlate(const CString& name, int w, LONG nameY);
    void DrawNormalPanel();
    void DrawSeaBattlePanel();
    void DrawLandBattlePanel();
    CMainScene* m_pScene = nullptr;
    BOOL m_bCommandActive = FALSE;
    int m_nCommandCode = 0;
    CCommandTimer m_timer;
    SCommandTarget m_target;
    SCommandTarget m_saved;
    SCommandTarget m_secondary;
    CCommandRequest m_request;
    CCommandRequest m_extraRequest;
    BOOL m_bReplyAnswer = FALSE;
    CReplyElementList m_replyElements;
    float m_fReminder = 0.0f;
    std::map<int, std::unique_ptr<ICommandWindow>> m_windows;
    CCommandButtonList m_menuButtons;
    CCommandButtonList m_requestButtons;
    CCommandButtonList m_replyButtons;
    POINT m_replyPos = {0, 0};
    CCommandMenu m_menu{*this};
    SYesNoQuestion m_yesNo;
    BOOL m_bYesNoOpen = FALSE;
    YesNoCallback m_yesNoCallback;
    int m_nShownMenuId = -1;
    int m_nRefreshCount = 0;
    // Its steps in the game core's reset and unload, withdrawn when it ends.
    CGameCoreStepHold m_resetHold;
};

// The current command controller.
CCommandController* GetCommandController();
