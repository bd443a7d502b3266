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

// A command list the server sent for a target: mode 0 main list, 1 sub list.
struct CCommandRequest {
    enum { MODE_MAIN = 0, MODE_SUB = 1 };
    std::vector<CCommandButtonInfo> buttons;
    int nMode = MODE_MAIN;
    SCommandTarget target;

    bool IsEmpty() const { return buttons.empty(); }
    void Clear()
    {
        buttons.clear();
        nMode = MODE_MAIN;
        target = SCommandTarget();
    }
};

// The list notification of the category-109 handlers: a target, and
// entries of a command id and a hidden flag.
struct SCommandListNotice {
    struct Entry {
        int nCommandId = 0;
        int nHidden = 0;
    };
    SCommandTarget target;
    std::vector<Entry> entries;
};

// The time-out of the awaited request: counter 0 stopped, else the
// milliseconds counted from 1.
class CCommandTimer {
public:
    void Start(DWORD limit)
    {
        m_dwCounter = 1;
        m_dwLimit = limit;
    }
    void Stop() { m_dwCounter = 0; }
    BOOL IsRunning() const { return m_dwCounter != 0; }
    // Adds ms while running; TRUE when the limit is now below the counter.
    BOOL Advance(DWORD ms)
    {
        if (!m_dwCounter) return FALSE;
        m_dwCounter += ms;
        return m_dwLimit < m_dwCounter;
    }
    DWORD GetCounter() const { return m_dwCounter; }
    DWORD GetLimit() const { return m_dwLimit; }

private:
    DWORD m_dwCounter = 0;
    DWORD m_dwLimit = 10000;
};

// The trade-goods submissions' elements, their prices already clamped.
struct CSellTradeGoodsSocketUI {
    CItemID key;
    WORD wCount = 0;
    DWORD dwPrice = 0;
};
struct CBuyTradeGoodsSocketUI {
    DWORD dwShipId = 0;
    WORD wSlot = 0;
    WORD wCount = 0;
    DWORD dwPrice = 0;
};
// What a sell window chose: an item, its count and its 64-bit price.
struct STradeGoodsSellChoice {
    CItemID key;
    WORD wCount = 0;
    LONGLONG llPrice = 0;
};
// A trade ship of a buy window: its id and, per slot, the count and price.
struct STradeShipChoice {
    DWORD dwShipId = 0;
    WORD wCount[8] = {};
    LONGLONG llPrice[8] = {};
};
// An entry of a priced key list (bazaar, company shop): key, count, price.
struct SPricedKey {
    CItemID key;
    WORD wCount = 0;
    DWORD dwPrice = 0;
};
// An entry of a counted key list.
struct SCountedKey {
    CItemID key;
    WORD wCount = 0;
};

class CNoCommandHost;

class CCommandController : public CCurrentContext<CCommandController> {
public:
    enum : DWORD { TIMEOUT_DEFAULT = 10000, TIMEOUT_OBJECT_TALK = 50000 };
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
    // The answer of a yes/no question: the callback's result.
    using YesNoCallback = std::function<int(BOOL yes)>;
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
    CMainScene* GetScene() const { return m_pScene; }
    BOOL IsAttached() const { return m_pScene != nullptr; }

    // ---- Targets -----------------------------------------------------------
    void SelectCharacter(DWORD id);
    void SelectObject(DWORD id);
    int ClearTarget(BOOL withSound);
    void SetSecondaryTarget(DWORD id);
    const SCommandTarget& GetTarget() const { return m_target; }
    void SetTarget(const SCommandTarget& target) { m_target = target; }
    const SCommandTarget& GetSecondaryTarget() const { return m_secondary; }
    const SCommandTarget& GetSavedTarget() const { return m_saved; }
    void SaveTarget() { m_saved = m_target; }
    void RestoreTarget() { m_target = m_saved; }
    BOOL IsObjectTarget(DWORD id) const;
    // The target is the character (kind 0) or the field object (kind 1) of
    // that id; an id of 0 is no one's.
    BOOL IsTargetCharacter(DWORD id) const
    {
        return id != 0 && m_target.kind == SCommandTarget::KIND_CHARACTER && m_target.id == id;
    }
    BOOL IsTargetObject(DWORD id) const
    {
        return id != 0 && m_target.kind == SCommandTarget::KIND_OBJECT && m_target.id == id;
    }
    BOOL HasCharacterRequestList(DWORD id) const;
    BOOL IsTargetValid(const SCommandTarget& target, BOOL strict);

    // ---- Requests that start waiting ----------------------------------------
    int TalkTo(DWORD characterId, BOOL withSound);
    int TalkToObject(DWORD objectId);
    int ForceTalkToObject(DWORD objectId);
    void PlayApproachSound(DWORD objectId);
    // After a successful send of a request through the controller: waiting
    // on with its serial and the time-out started. FALSE (and idle) for a
    // refused send (-1) or a packing failure (0).
    BOOL BeginWaiting(int serial, DWORD timeout = TIMEOUT_DEFAULT);

    // ---- Waiting and answers -------------------------------------------------
    BOOL IsWaiting() const { return m_pScene && m_bWaiting; }
    BOOL GetWaitingFlag() const { return m_bWaiting; }
    int GetRequestSerial() const { return m_nRequestSerial; }
    const CCommandTimer& GetTimer() const { return m_timer; }
    void OnReply(int serial, BOOL refresh);
    void ClearPending();
    int ClearRequest(BOOL clearTargets);

    // ---- Commands ------------------------------------------------------------
    int BeginCommand(const SCommandTarget& target, int commandCode, int titleImage, int titleText);
    int BeginOwnCommand(int titleImage, int titleText);
    int EndCommand();
    int CancelCommand() { return EndCommand(); }
    int CloseCommand();
    int Reset();
    BOOL IsCommandActive() const { return m_bCommandActive; }
    int GetCommandCode() const { return m_nCommandCode; }

    // ---- Windows ------------------------------------------------------------
    // Takes the window; one already under the same id is destroyed first.
    void RegisterWindow(std::unique_ptr<ICommandWindow> window);
    ICommandWindow* FindWindow(int windowId) const;
    BOOL HasOpenWindows() const { return !m_windows.empty(); }
    void CloseCommandWindows();
    // The open GM report window (30119) takes the system report's result
    // (1 finished, 0 failed); 1 when it was open, else 0.
    int NotifyGmReport(int result);

    // ---- Command lists from the server ----------------------------------------
    void SetRequestList(const SCommandListNotice* notice);
    void SetSubRequestList(const SCommandListNotice* notice);
    void SetExtraRequestList(const SCommandListNotice* notice);
    const CCommandRequest& GetRequestList() const { return m_request; }
    const CCommandRequest& GetExtraRequestList() const { return m_extraRequest; }
    // Rebuilds the button rows from the lists and state; 1 when attached.
    int Refresh();
    DWORD GetStateFlags();
    DWORD GetStoredStateFlags() const { return m_dwStateFlags; }
    // How many times the button rows were rebuilt (the rows themselves come
    // with the command buttons).
    int GetRefreshCount() const { return m_nRefreshCount; }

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
    // A new element from an invitation notice (types above 4 become 5).
    void AddReplyElement(const CReplyNotifyObj& notice);
    // Removes the elements of the type whose id matches (type 4: the
    // invitation value, else the character target); 1 when any went.
    int RemoveReplyElements(DWORD id, DWORD type);
    void ClearReplyElements() { m_replyElements.RemoveAll(); }
    int ShowReplies();
    int ShowReplyMenu();
    void AskReplyAnswer(const CReplyElement& element);
    const CReplyElementList& GetReplyElements() const { return m_replyElements; }
    BOOL IsReplyAnswerAsked() const { return m_bReplyAnswer; }

    // ---- Command execution ---------------------------------------------------------
    void OnCommandButton(int commandId);
    int ExecuteCommand(int commandId);
    void AskYesNo(const CString& text, int yesCode, int noCode, DWORD targetId, DWORD value,
                  YesNoCallback callback = nullptr);
    int OnYesNoAnswer(BOOL yes);
    BOOL IsYesNoOpen() const { return m_bYesNoOpen; }
    const SYesNoQuestion& GetYesNoQuestion() const { return m_yesNo; }
    int AskSkillRequest(int skillId);
    int SendSkillPanelRequest();
    int SendSelfRequest49();
    int SendSelfRequest73();
    void UseSkill(int skillId, BOOL waitForAnswer);
    int UseItem(WORD value);
    int PostExitCommand();

    // ---- Command window openers ---------------------------------------------------------
    // Each starts its command (a target opener on the answer's target with
    // the answer's code, an own opener on the player character), creates
    // its window with the record and values, registers and shows it: 1.
    // Refused start: 0, nothing opened. A window that cannot be created
    // ends the command again: 0.
    using WindowValues = std::vector<LONG>;
#define OPEN_TARGET(name, cls, image, text, id, preset) \
    int name(const SCommandTarget& target, int code, std::any record = {}, WindowValues values = {});
#define OPEN_OWN(name, cls, image, text, id, preset, code) int name(std::any record = {}, WindowValues values = {});
#define OPEN_OWN_CODE(name, cls, image, text, id, preset) \
    int name(int code, std::any record = {}, WindowValues values = {});
#define OPEN_SELF(name, cls, image, text, id, preset, code) int name(std::any record = {}, WindowValues values = {});
#include "game/commands/commandopeners.inc"
#undef OPEN_TARGET
#undef OPEN_OWN
#undef OPEN_OWN_CODE
#undef OPEN_SELF
    // The title by the item kind of the first part (kinds 6 to 11); none
    // opens nothing.
    int OpenSelectShipPartBuyWindow(const SCommandTarget& target, int code, LONG firstItemId, std::any record = {},
                                    WindowValues values = {});
    // Title text 4107 with the record's flag set, else 4108.
    int OpenDrinkOrderWindow(const SCommandTarget& target, int code, BOOL flag, std::any record = {});
    // Title text 2908 when the record's first value is the player
    // character's id, else 3405.
    int OpenAssistantInfoWindow(const SCommandTarget& target, int code, DWORD firstValue, std::any record = {});
    // With the company window open, the record goes to it and the code
    // becomes 53 instead.
    int OpenHongShopBuyWindow(const SCommandTarget& target, int code, std::any record = {});
    // Title text 2903 for the player's own character, else 3402.
    int OpenCharaInfoWindow(DWORD characterId, std::any record = {});
    // Title text 3002 for the player's own character, else 3404.
    int OpenShipInfoWindow(DWORD characterId, std::any record = {});
    // Map information without a town shows message 3114 and starts nothing.
    int OpenMapInfoWindow(BOOL hasTown, std::any record = {});
    // A refused start declines the trade.
    int OpenTradeWindow(std::any record = {}, WindowValues values = {});
    // The target is saved first; an empty item list pushes affair 271 for
    // the player character and submits no item.
    int OpenUseItemWindow(int itemCount, std::any record = {});

    // ---- Deliveries to open command windows -------------------------------------------------
    // Each finds its window by id and class (none: 0), hands it the answer
    // and, where the delivery says so, ends the command when the window
    // rejects it; 1.
#define DELIVER(name, id, cls, end) int name(SCommandWindowAnswer answer = {});
#include "game/commands/commanddeliveries.inc"
#undef DELIVER
    // The sell ship window, else the current ship window; with neither the
    // command ends.
    int DeliverShipListValues(SCommandWindowAnswer answer);
    // The company window (kept open), else the company shop buy window.
    int DeliverCompanyShop(SCommandWindowAnswer answer);
    // The GM report window, else the GM environment window; never ends.
    int DeliverGMValue(SCommandWindowAnswer answer);
    // The request row becomes 133 and 126 when withButtons; the wait for
    // serial ends; an open company shop buy window ends the command.
    int DeliverHongShopBuy(int serial, BOOL withButtons);
    // The wait for serial ends; the command ends when the window is open.
    int DeliverAssistantSerial(int serial);
    int DeliverAssistantSerial2(int serial) { return DeliverAssistantSerial(serial); }
    int DeliverAssistantEquipSerial(int serial);
    // The command ends when the window is open.
    int EndRecipe();
    int EndAssistantInfo();
    // The trade window's flag is cleared, then the command is cancelled.
    int EndTrade();
    // An open quest information window: flow notice 869, then cancel.
    int EndQuestInfo();
    int EndBazaarInfoAnswer();
    // Shows a format message as a system line of a display kind.
    void PostSystemMessage(int messageId, int displayKind) { Host().PostSystemMessage(messageId, displayKind); }
    // The player character's id (0 without one).
    DWORD GetOwnId() const { return OwnId(); }

    // ---- Submissions that end the command ----------------------------------------------
    int SubmitDrink(int a, int b);
    int CloseMarket() { return EndCommand(); }
    int SubmitTradeGoodsSell(const std::vector<STradeGoodsSellChoice>& goods);
    int SubmitSupply(const WORD (&values)[4]);
    int DepositGold(LONG amount);
    int WithdrawGold(LONG amount);
    int SubmitInsurance(int value);
    int SubmitEmploySailor(const WORD* record);
    int SubmitFireSailor(int value);
    int SubmitPresent(const CItemID* item);
    int SubmitQuest(int value);
    int SubmitSkill(int code, int value);
    int SubmitJob(int value);
    int SubmitQuestGiveItem();
    int SubmitShipRepair(BOOL first, BOOL second, BOOL third);
    int SubmitShipPaint(DWORD value, const BYTE (&bytes)[2]);
    int SubmitSailDesign(int first, int second, int third, DWORD fourth);
    int SubmitTailor(const CItemID& key, DWORD first, DWORD second);
    int SubmitHairColor(DWORD first, DWORD second);
    int SubmitSDBox(int value, const std::vector<SCountedKey>& items);
    int SubmitShipRace(DWORD first, DWORD second);
    int SubmitAutoCruising(DWORD value);
    int SubmitAssistantRecruit(DWORD first, DWORD second);
    int SubmitAssistantEquip(DWORD value, BYTE slotFlags, const CItemID (&keys)[5]);
    int SubmitHairType(DWORD first, int second);
    int SubmitBuyShip(int value);
    int SubmitSellShip(DWORD value);
    int SubmitCurrentShip(DWORD value);
    int SubmitEquipBuy(const std::vector<DWORD>& values, const std::vector<WORD>& counts);
    int SubmitEquipSell(const std::vector<CItemID>& keys, const std::vector<WORD>& counts);
    int SubmitInvestment(DWORD value);
    int SubmitAdvice(int value);
    int SubmitAdviceUnion(int value);
    int SubmitPeruse(int value);
    int SubmitFortune(BOOL flag);
    int SubmitDrinkOrder();
    int SubmitNewShip(int byteValue, int value, int wordValue, const CString& name);
    int SubmitShipRemodel(int first, int second, int third);
    int SubmitPartyLeader(DWORD value);
    int SubmitPartyLayoff(DWORD value);
    int SubmitPartyJoin();
    int SubmitShipPartBuy(const std::vector<DWORD>& itemIds);
    int SubmitShipPartSell(const std::vector<CItemID>& keys);
    int SubmitUseItem(const CItemID* item);
    int SubmitQuickSlot(const DWORD* values, const BYTE* bytes, int count);
    int AnswerTrade(BOOL accept);
    int CloseCompany() { return EndCommand(); }
    int SubmitCompanyCare(int value);
    int CloseCompanyMember() { return EndCommand(); }
    int CloseAndRequestCompany();
    int SubmitBuyHong(DWORD record);
    int SubmitHongShopExhibit(const std::vector<SPricedKey>& items);
    int CloseGNBInfo() { return EndCommand(); }
    int CloseInvestmentRank() { return EndCommand(); }
    int CloseAssistantInfo() { return EndCommand(); }
    int CloseAssistantChangePosition() { return EndCommand(); }
    int CloseEnvironment() { return EndCommand(); }
    int CloseShortcut() { return EndCommand(); }
    int SubmitTradeGoodsBuy(const std::vector<STradeShipChoice>& ships);
    int SubmitQuestGiveItems(int value, const std::vector<CItemID>& keys);
    int SubmitDeparture(BOOL flag);
    int SubmitChangeEquip(const CItemID (&keys)[6]);
    int SubmitShipEquip(const std::vector<CItemID>& keys);
    int SubmitQuestInfo();
    int SubmitDump(const std::vector<SCountedKey>& items, const std::vector<BYTE>& bytes);
    int SubmitBagBinder(const std::vector<DWORD>& itemIds, const std::vector<WORD>& counts,
                        const std::vector<CItemID>& keys);
    int SubmitStatusSetting(int value1, int value2, const CString& text);
    int SubmitBazaarWatch(DWORD value, const std::vector<SPricedKey>& items);
    int SubmitBazaarSetting(int flag, const std::vector<SPricedKey>& items, const CString& text);
    int SubmitCompanyCreate(const CString& name, const CString& text);
    int SubmitPartyRecruit(const SPartyRecruitRecord* record);

    // ---- Sends for windows that stay open ------------------------------------------------
    int SendItemList(const DWORD* values, int count);
    int SendCommandData(const void* data, int length);
    int SendCommandItems(const SUICommandItems& lists);
    int SendItemKeys(const CItemID* keys, int count);
    void SendReportValue(int value);
    void SendDiscoveryTalkValue(int value);
    void SubmitHongShopBuy(int value, const std::vector<SPricedKey>& items);
    int SendGoodsBuyQuery();
    int SendGoodsSellQuery();
    int RequestDiscoveryList(int value);
    int RequestDiscoveryInfo(const WORD* ids, int count);
    int SendCompanyValue(int value);
    int SendTradeItems(const DWORD* keys, int keyCount, const DWORD* secondKeys, int secondCount, const DWORD* values,
                       int valueCount);
    void SendChatRoomText(const CString& text);
    // 17/5 code 64: the text of a quest's step; the serial, or -1.
    int SendQuestStepText(DWORD questId, DWORD stepId);
    int SendShipPartsValue(DWORD value);
    // The ship cargo window's changes for the player's character: goods
    // turned into supplies (code 72), and supplies and goods thrown
    // overboard (code 73, the supplies' quantities in their id order). The
    // serial, or 0 or -1 when not sent.
    int SendDivertCargo(const std::vector<SCountedKey>& goods);
    int SendDestroyCargo(const WORD (&supplies)[4], const std::vector<SCountedKey>& goods);
    // The new name of the player's current ship (code 61); the serial, or 0
    // or -1 when not sent (a name of more than 127 UTF-8 bytes is not).
    int SendShipName(const CString& name);
    // The hired assistant's requests for the player's character (codes 91,
    // 93, 94, 95 and 97): each answers the serial, -1 when not sent and 0
    // when the fields did not pack. The assistant id goes out as given.
    int SendAssistantPositions(const std::vector<std::pair<DWORD, BYTE>>& moves);
    int SendDismissAssistant(DWORD assistantId);
    int SendAssistantName(DWORD assistantId, const CString& name);
    int SendAssistantPoints(DWORD assistantId, const BYTE (&added)[6]);
    int SendAutoSail(WORD destination, BYTE route);
    // The equipment of one of the player's assistants and the pieces it
    // could wear (17/3 code 92); the serial, -1 when not sent.
    int RequestAssistantEquipment(DWORD assistantId);
    // Null is the root window: the command ends. Another window is told
    // (control 30080, code 1) and the command code becomes code.
    void NotifyHongShopWindow(ICommandWindow* window, int code);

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
