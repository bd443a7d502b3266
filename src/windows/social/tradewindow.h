// The trade between two players, in one command window on each side that
// the server drives: in the show step each player moves entries from his
// belongings into his offer (at most ten) and presents it; in the confirm
// step both offers stand side by side with the server's check of what each
// side would hold afterwards, and each player confirms. The window sends
// the player's moves straight through the socket and mirrors the states
// the server announces (seven state indexes set both sides at once).
#pragma once

#include <functional>
#include <memory>

#include "game/commands/commandwindowfactory.h"
#include "game/model/tradeentries.h"
#include "ui/calcwindow.h"
#include "ui/commandwindow.h"
#include "ui/rybutton.h"
#include "ui/selectgrid.h"

class CGameCore;
class CRySocket;
struct STradeWindowData;
struct STradeWarnings;

// A belongings cell: icon, frame 593, the amount of a countable entry and
// the marks of an entry that cannot be traded; grey while disabled or not
// tradeable.
class CGridTradeHoldItem : public CSelectGridItem {
public:
    CGridTradeHoldItem(CTradeBaseData* entry, DWORD index, BOOL enabled);
    void BuildParts(const RECT& cell, CRyDrawLink* list) override;
    CTradeBaseData* GetEntry() const { return m_pEntry; }

private:
    CTradeBaseData* m_pEntry;
};

class CGridTradeHoldChild : public CSelectGridChild {
    DECLARE_DYNAMIC(CGridTradeHoldChild)
public:
    CGridTradeHoldChild() : CSelectGridChild(50, 50, 48, 48) {}
    ~CGridTradeHoldChild() override;
    // One cell per belongings entry. While the offer has room a cell is
    // enabled when its entry is tradeable; with a full offer only entries
    // already offered; none while the grid is disabled.
    void Rebuild(const CTradeItemList& belongings, const CTradeItemList& offer);
    CTradeBaseData* GetEntry(DWORD index) const { return index < m_entries.size() ? m_entries[index] : nullptr; }
    // The hovered cell's tip, owned by the trade window.
    void OnHoverItem(CSelectGridItem* item) override;

private:
    std::vector<CTradeBaseData*> m_entries;
};

// An offer button: the entry's icon with its amount as 8-pixel digits,
// moved by (2, 2) while the button is pressed or checked.
class CTradeShowButton : public CStillShadowButton {
    DECLARE_DYNAMIC(CTradeShowButton)
public:
    void BuildCaption() override;
    void PlaceCaption() override;

private:
    int PressedShift() const;

    int m_nShift = 0;
};

// The own offer: ten buttons, the empty places disabled. A button's click
// and hover reach the parent as (20021, code, index).
class CTradeShowChild : public CRyBaseWindow {
    DECLARE_DYNAMIC(CTradeShowChild)
public:
    enum { ID = 20021, BUTTONS = 10, FIRST_BUTTON = 12000 };
    ~CTradeShowChild() override;
    void Rebuild(const CTradeItemList& offer);
    void OnCommand(int id, int code, int value) override;
    CTradeShowButton& GetButton(int index) { return m_buttons[index]; }

private:
    CTradeShowButton m_buttons[BUTTONS];
};

class CTradeWindow;

// The panel of a step, under the window's header.
class CTradeStepChild : public CRyBaseWindow {
    DECLARE_DYNAMIC(CTradeStepChild)
public:
    // The rows that explain themselves under the pointer carry this id;
    // their user value says which text: 0 and 1 the panel's own, 2 the bag
    // (428), 3 the ship claims (431).
    enum : DWORD { HOVER_ID = 0x08000000 };
    explicit CTradeStepChild(CTradeWindow& window) : m_window(window) {}
    ~CTradeStepChild() override;
    BOOL CreatePanel(int id, CDxWindow* parent);
    virtual void Refresh() = 0;
    // The hover text step, while the trade window is active.
    void OnTimer(DWORD ms) override;
    // The panel's text of a row with user value 0 or 1 (none here).
    virtual CString GetHoverText(DWORD user) const;

protected:
    BOOL IsTradeActive() const;
    void ShowHoverText();

    CTradeWindow& m_window;
};

class CTradeShowStepChild : public CTradeStepChild {
    DECLARE_DYNAMIC(CTradeShowStepChild)
public:
    enum { WINDOW_ID = 10060, ID_GRID = 20020, ID_OFFER = CTradeShowChild::ID, ID_CALC = 20061 };
    using CTradeStepChild::CTradeStepChild;
    ~CTradeShowStepChild() override;
    void OnCreate() override;
    void OnDestroy() override;
    void OnCommand(int id, int code, int value) override;
    void Refresh() override;
    // 9553 with the belongings' supplies and trade goods.
    CString GetHoverText(DWORD user) const override;

    // n of the belongings entry into the offer: nothing when the offer is
    // full and holds no such entry, or when n is not between 1 and the
    // entry's amount. Only gold and the countable kinds are split; of any
    // other entry the whole moves.
    void MoveToOffer(CTradeBaseData* entry, LONG n);
    // The whole offer entry back into the belongings.
    void MoveToBelongings(CTradeBaseData* entry);
    // A belongings cell clicked: one at once, all with Ctrl held, else the
    // calculator under the cell.
    void ChooseEntry(CTradeBaseData* entry);

    CGridTradeHoldChild& GetGrid() { return m_grid; }
    CTradeShowChild& GetOfferPanel() { return m_offer; }
    CRyCalcWin& GetCalculator() { return m_calc; }

private:
    void OpenAmountCalc(CTradeBaseData* entry);
    void CloseAmountCalc();

    CGridTradeHoldChild m_grid;
    CTradeShowChild m_offer;
    CRyCalcWin m_calc;
    CTradeBaseData* m_pCalcEntry = nullptr;
};

class CTradeConfirmStepChild : public CTradeStepChild {
    DECLARE_DYNAMIC(CTradeConfirmStepChild)
public:
    enum { WINDOW_ID = 10061 };
    enum : DWORD { OFFER_ID = 0x20000000, OUTCOME_ID = 0x40000000 };
    using CTradeStepChild::CTradeStepChild;
    ~CTradeConfirmStepChild() override;
    void OnCreate() override;
    // Over an offered icon its entry's tip, elsewhere none; then the hover
    // text.
    void OnTimer(DWORD ms) override;
    void Refresh() override;
    // 9553 with the supplies and goods loads of the own (0) or the
    // partner's (1) outcome.
    CString GetHoverText(DWORD user) const override;
    void SetOutcomes(const CTradeWarning& own, const CTradeWarning& partner);
    const CTradeWarning& GetOwnOutcome() const { return m_own; }
    const CTradeWarning& GetPartnerOutcome() const { return m_partner; }

private:
    void DrawOffers();
    void DrawOutcome(POINT at, const CTradeWarning& outcome, DWORD side);

    CTradeWarning m_own;
    CTradeWarning m_partner;
};

class CTradeWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CTradeWindow)
public:
    enum { WINDOW_ID = 30040, WIDTH = 680, HEIGHT = 388, TITLE_IMAGE = 24 };
    enum { ID_PRESENT = 12000, ID_CLOSE = 12001, ID_WITHDRAW = 12002, ID_CONFIRM = 12003, ID_CLOSE_TOO = 12004 };
    enum { MAX_OFFER = 10, MAX_IDS = 17 };
    static constexpr LONGLONG kGoldLimit = 100000000;
    // Posts a trade message naming the partner (3421, 3422).
    using Announce = std::function<void(int messageId, DWORD partnerId)>;

    // The partner's id is the second extra value of the opener; the
    // opening record (the belongings, the pending ids and the ship values)
    // comes with it. The core tells whether the partner is still near,
    // the socket carries the trade requests.
    CTradeWindow(const SCommandWindowInit& init, Announce announce, const CGameCore* core = nullptr,
                 CRySocket* socket = nullptr);
    ~CTradeWindow() override;

    // Steps 1 to 7: (own stage, partner stage); FALSE for another step.
    static BOOL GetStepStages(int step, int& ownStage, int& partnerStage);
    // The message of a partner who went back from partnerBefore to
    // partnerNow while the own stage is ownNow: 3421 (stages 0 and 1), 3422
    // (stage 2), 0 when none.
    static int GetStepBackMessage(int ownNow, int partnerBefore, int partnerNow);

    using CCommandBaseWindow::Create;
    BOOL Create(CDxWindow* parent);
    void OnCreate() override;
    void OnDestroy() override;
    void OnTimer(DWORD ms) override;
    int Close(int withSound) override;
    void OnCommand(int id, int code, int value) override;
    BOOL OnWindowAnswer(const SCommandWindowAnswer& answer) override;

    // Entries of a details answer (push clear) or of the server's own
    // push (set: their ids leave the pending lists).
    void AddItems(const CTradeItemList& list, BOOL push);
    // A state notice: both states from the index; the window enabled again.
    void SetTradeState(int index);
    // The partner's new offer with both sides' outcome checks: the confirm
    // step; Confirm stays disabled while either check has a flag.
    void SetPartnerOffer(const CTradeItemList& list, const CTradeWarning& own, const CTradeWarning& partner);
    // The offer as the request carries it.
    int SendOffer();
    // The detail tip of an entry over the screen rectangle, owned by this
    // window; flag tells an offered entry's gold tip from a held one's.
    // Entries of kind 13 or above 21 have none.
    void ShowItemDetail(const RECT& screen, const CTradeBaseData& entry, int flag);
    void CloseItemDetail();

    int GetOwnStage() const { return m_nState; }
    int GetPartnerStage() const { return m_nPartnerState; }
    BOOL IsTradeFlagSet() const { return m_bLeave; }
    BOOL IsLoaded() const { return m_bLoaded; }
    BOOL IsAwaiting() const { return m_bAwaiting; }
    DWORD GetPartner() const { return m_dwPartner; }
    const CTradeData& GetPending() const { return m_pending; }
    CTradeItemList& GetBelongings() { return m_belongings; }
    CTradeItemList& GetOffer() { return m_offer; }
    const CTradeItemList& GetPartnerOffer() const { return m_partnerOffer; }
    CTradeStepChild* GetStepChild() const { return m_pStep.get(); }
    // The ship snapshot: the parts' durability maximum, hold capacity, sailors.
    DWORD GetPartsDurability() const { return m_dwPartsDurability; }
    WORD GetHoldCapacity() const { return m_wHoldCapacity; }
    WORD GetSailors() const { return m_wSailors; }
    // The name of the player or of the partner (empty when unknown).
    CString GetOwnName() const;
    CString GetPartnerName() const;

private:
    BOOL IsPartnerNear() const;
    void BuildStateButtons();
    void CreateStepChild();
    void ShowStateTitle();
    void DrawHeader();
    void Redraw();
    void RequestNextDetails();
    // Every ship part held takes the opening's full durability.
    void ApplyPartsDurability();
    // Leaves the trade through the controller, which ends the command.
    void LeaveTrade();
    void SendAction(int subtype);

    Announce m_announce;
    const CGameCore* m_pCore;
    CRySocket* m_pSocket;
    BOOL m_bLeave = TRUE;
    BOOL m_bLoaded = FALSE;
    CTradeData m_pending;
    BOOL m_bAwaiting = FALSE;
    DWORD m_dwPartner = 0;
    CTradeItemList m_belongings;
    CTradeItemList m_offer;
    CTradeItemList m_partnerOffer;
    DWORD m_dwPartsDurability = 0;
    WORD m_wHoldCapacity = 0;
    WORD m_wSailors = 0;
    int m_nState = 0;
    int m_nPartnerState = 0;
    std::unique_ptr<CTradeStepChild> m_pStep;
};

// A copy of a trade entry of any kind.
std::unique_ptr<CTradeBaseData> CopyTradeEntry(const CTradeBaseData& entry);
