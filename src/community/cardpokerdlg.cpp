/*
 * Builds and drives the window of one poker table, with a page for members waiting to start and a
 * page for the running game; the phase decides which one shows. On a timer tick the dialog reads
 * the state's change flags once, hands the same set to both pages and then clears them. A page
 * answers by emptying its draw list and building it again from the state, so pointers into that
 * list last only until the next rebuild. Clicks travel the other way: a page sends a request
 * through the socket, locks its buttons and waits for flagged changes to redraw it. The pages do
 * not exist until the first tick that finds a state.
 */
#include "community/cardpokerdlg.h"

#include <algorithm>

#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "draw2d/buttonfaces.h"
#include "draw2d/gauges.h"
#include "draw2d/rows.h"
#include "draw2d/sprite.h"
#include "draw2d/stillcache.h"
#include "draw2d/stillsprite.h"
#include "draw2d/uitables.h"
#include "net/protocol/rysocket.h"
#include "settings/options.h"
#include "ui/itemparts.h"
#include "ui/screenoverlays.h"
#include "user/mfc_winapp.h"
#include "user/mfc_wnd.h"
#include "user/winuser.h"

IMPLEMENT_DYNAMIC(CCardDummyButton, CRyButton)
IMPLEMENT_DYNAMIC(CCardBaseDlg, CCommandBaseWindow)
IMPLEMENT_DYNAMIC(CCardPokerChildBase, CCommandBaseWindow)
IMPLEMENT_DYNAMIC(CCardPokerCharaInfoListChild, CListBaseChild)
IMPLEMENT_DYNAMIC(CCardPokerEnterChild, CCardPokerChildBase)
IMPLEMENT_DYNAMIC(CCardPokerGameChild, CCardPokerChildBase)
IMPLEMENT_DYNAMIC(CCardPokerDlg, CCardBaseDlg)

namespace {

constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr D3DCOLOR kBlack = 0xFF000000;
constexpr D3DCOLOR kRed = 0xFFFF8080;
constexpr D3DCOLOR kMatched = 0xFFF2F279;
constexpr D3DCOLOR kGrey = 0xFFD4D4D4;
constexpr DWORD kChildStyle = 0x20;
constexpr DWORD kListStyle = 0x20060;
constexpr DWORD kGoldMark = 340;
constexpr DWORD kPurseIcon = 142;
constexpr DWORD kBetIcon = 261;
constexpr DWORD kTurnMarker = 288;
constexpr DWORD kWinnerMarker = 289;
constexpr DWORD kExchangeMark = 262;
constexpr DWORD kLabelBack = 386;
// Stands for a hidden card and also for a card byte outside the known suits and ranks.
constexpr DWORD kCardBack = 9999;
constexpr int kCardCache = 2;
constexpr DWORD kCardGroup = 6;
constexpr int kHandNameCache = 5;
constexpr DWORD kHandNameGroup = 0;
constexpr DWORD kHandNameBase = 2000;
constexpr int kHandNames = 10;
constexpr int kCardX = 292;
constexpr int kCardStep = 36;
constexpr int kOwnCardY = 254;
constexpr int kOwnRowY = 248;
constexpr int kDialogRight = 498;
constexpr int kSoundCardIn = 2826;
constexpr int kSoundClose = 1537;

// The mouse position in the main frame's client area.
POINT CursorInFrame()
{
    // Without a main window the conversion is skipped and the caller gets plain screen
    // coordinates.
    POINT p{};
    GetCursorPos(&p);
    if (CWnd* frame = AfxGetMainWnd(); frame && frame->m_hWnd) ::ScreenToClient(frame->m_hWnd, &p);
    return p;
}

// Tries the own character first and then the core's search. The result is null for id 0 or an
// unknown character, so callers must test it before drawing a name or a nation.
const CCoreCharacter* CharacterOf(const CGameCore* core, LONG id)
{
    if (!core || id == 0) return nullptr;
    const CCoreCharacter* own = core->GetMyCharacter();
    if (own && own->GetId() == id) return own;
    return core->FindCharacter(int(id));
}

// The text of a card poker tooltip by the primitive's user value.
DWORD TooltipText(DWORD user)
{
    switch (user) {
    case CCardPokerGameChild::USER_GOLD: return 424;
    case CCardPokerGameChild::USER_BET: return 27021;
    case CCardPokerGameChild::USER_CARD: return 912;
    // Zero means no tooltip; ShowHoverTooltip stops on it, so primitives with other user values
    // stay silent.
    default: return 0;
    }
}

void ShowHoverTooltip(const CRyDrawLink* list)
{
    if (!list) return;
    const CDrawPrimitive* hit = list->HitTest(list->ScreenToClientPoint(CursorInFrame()));
    if (!hit) return;
    if (const DWORD text = TooltipText(hit->GetUserValue())) ShowTooltip(hit->GetScreenRect(), FormatGameMessage(text));
}

// The thinking-time bar: the time left of the total.
SRyBarParam ThinkingBar(const CCardPokerState& state)
{
    // Both times are signed in the state but unsigned in the bar. Raising negatives to 0 matters,
    // since -1 would otherwise turn into 4294967295 and draw as a full bar.
    SRyBarParam bar;
    bar.x = 212;
    bar.y = 292;
    bar.width = 68;
    bar.height = 6;
    bar.maximum = DWORD(std::max<LONG>(state.thinkingTotal, 0));
    bar.value = DWORD(std::max<LONG>(state.thinkingLeft, 0));
    bar.barColour = kRed;
    return bar;
}

// Returns the top left corner that centres a picture in a box. A 100 by 20 picture in the box at
// 281, 286 of 200 by 24 lands at 331, 288. A picture larger than the box sticks out on both sides.
POINT CentredIn(SIZE size, int x, int y, int width, int height)
{
    return POINT{x + (width - size.cx) / 2, y + (height - size.cy) / 2};
}

}  // namespace

// The high four bits of a card are its suit and the low four its rank. Suits 0 to 3 select the
// thousands 4000 down to 1000; ranks 0 to 11 become 2 to 13 and rank 12 becomes 1. So 0x00 gives
// 4002, 0x3B gives 1013 and 0x2C gives 2001.
DWORD GetCardStillNumber(BYTE card)
{
    if (card == POKER_NO_CARD) return kCardBack;
    const int suit = card >> 4;
    const int rank = card & 0x0F;
    if (suit > 3 || rank > 12) return kCardBack;
    const DWORD thousand = DWORD(4 - suit) * 1000;
    return rank == 12 ? thousand + 1 : thousand + DWORD(rank) + 2;
}

CCardDummyButton::~CCardDummyButton() = default;

// ---- Child base -------------------------------------------------------------------------------

CCardPokerChildBase::~CCardPokerChildBase() { EndFromDestructor(); }

// An id without a button is passed over, which lets callers address buttons that this page or this
// player does not have.
void CCardPokerChildBase::EnableButton(int id, BOOL enable)
{
    if (CDxWindow* button = GetDlgItem(id)) button->EnableWindow(enable ? 1 : 0);
}

void CCardPokerChildBase::ShowButton(int id, BOOL show)
{
    if (CDxWindow* button = GetDlgItem(id)) button->ShowWindow(show ? SHOW_NOACTIVATE : SHOW_HIDE);
}

// True only for a button that exists, is shown and is enabled. The game page uses it to decide
// whether a popup opened from a button may stay.
BOOL CCardPokerChildBase::IsButtonLive(int id) const
{
    const CDxWindow* button = GetDlgItem(id);
    return button && button->IsWindowVisible() && button->IsWindowEnabled();
}

void CCardPokerChildBase::DisableButtons()
{
    // As an int the bound is negative, -2147483644, and the loop climbs to it from ID_LEAVE in
    // signed order. A new button needs an id inside this range to be locked along with the others.
    for (int id = ID_LEAVE; id <= int(0x80000004u); ++id) EnableButton(id, FALSE);
    // Leaving stays possible while an answer is awaited, so this button is switched back on after
    // the sweep.
    EnableButton(ID_LEAVE, TRUE);
}

// With an owning dialog the player is asked first, and the dialog sends command 3 once that is
// confirmed. Without an owner the command goes out at once.
void CCardPokerChildBase::Leave()
{
    if (m_pOwner) {
        m_pOwner->AskLeave();
        return;
    }
    if (m_links.socket) m_links.socket->SendCardPokerCommand(3);
}

// ---- Member list --------------------------------------------------------------------------------

CCardPokerCharaInfoListItem::CCardPokerCharaInfoListItem(const CCardGameHost::SLinks& links, int index, int extra)
    : m_links(links), m_nIndex(index)
{
    // Nine slots by position: nation, name, status, winnings caption, winnings, gold mark, purse,
    // gold and its mark. The number columns move right by the measured caption width, so with an
    // extra of 40 the winnings anchor goes from 328 to 368. BuildParts relies on this order.
    const SPartDef parts[] = {{0, 0, 0},    {52, 6, 0},           {52, 26, 0},
                              {228, 6, 0},  {328 + extra, 22, 0}, {332 + extra, 6, 0},
                              {212, 26, 0}, {328 + extra, 42, 0}, {332 + extra, 26, 0}};
    SetPrims(parts, 9);
}

void CCardPokerCharaInfoListItem::BuildParts(const RECT& rect, CRyDrawLink* list)
{
    // A nonzero result from Place ends the call with the existing parts left alone; otherwise they
    // are cleared and built anew.
    if (Place(rect, list)) return;
    ClearPrims();
    const CCardPokerState* state = m_links.state;
    // The row keeps an index, not a copy of the member, so it shows whoever holds that position
    // when it is built. An index with no member leaves the row blank.
    const SCardPokerMember* member = state ? state->GetMemberAt(m_nIndex) : nullptr;
    if (!member) return;
    POINT at[9];
    for (int i = 0; i < 9; ++i) GetPrimPos(&at[i], i);
    const CCoreCharacter* character = CharacterOf(m_links.core, member->characterId);
    if (character && character->GetNation() != 0)
        GetPrim(0).primitive =
            list->AddStillAt(2, 99, DWORD(GetStillNumberOf(character->GetNation())), at[0], 10, kWhite);
    if (character)
        GetPrim(1).primitive = list->AddShadowTextAt(character->GetName().GetString(), at[1], 10, kWhite, kBlack, -1);
    // Playing takes precedence over ready; a member who is neither gets no status text.
    if (state->IsPlaying(member->characterId))
        GetPrim(2).primitive = list->AddTextAt(FormatGameMessage(917), at[2], 10, kRed, -1);
    else if (member->ready)
        GetPrim(2).primitive = list->AddTextAt(FormatGameMessage(916), at[2], 10, kWhite, -1);
    GetPrim(3).primitive = list->AddTextAt(FormatGameMessage(502), at[3], 10, kWhite, -1);
    const D3DCOLOR won = member->winnings < 0 ? kRed : kWhite;
    GetPrim(4).primitive = list->AddGold8RightAt(int(member->winnings), at[4], 10, won);
    GetPrim(5).primitive = list->AddSpriteAt(kGoldMark, at[5], 10, won);
    if (CSprite* purse = list->AddSpriteAt(kPurseIcon, at[6], 10, kWhite)) {
        // The user value is what the list's timer looks for under the mouse to show the gold
        // tooltip.
        purse->SetId(CCardPokerGameChild::ID_ROW);
        purse->SetUserValue(CCardPokerGameChild::USER_GOLD);
        GetPrim(6).primitive = purse;
    }
    // Red marks a member who cannot cover the stake, the same comparison that keeps the own ready
    // button disabled in Refresh.
    const D3DCOLOR gold = member->gold < state->stake ? kRed : kWhite;
    GetPrim(7).primitive = list->AddGold8RightAt(int(member->gold), at[7], 10, gold);
    GetPrim(8).primitive = list->AddSpriteAt(kGoldMark, at[8], 10, gold);
}

CCardPokerCharaInfoListChild::~CCardPokerCharaInfoListChild() { EndFromDestructor(); }

void CCardPokerCharaInfoListChild::OnTimer(DWORD ms)
{
    CListBaseChild::OnTimer(ms);
    // The list has a draw link of its own, so its tooltip is looked up here and not by the page
    // around it.
    const CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    const CDrawPrimitive* hit = list->HitTest(list->ScreenToClientPoint(CursorInFrame()));
    if (hit && hit->GetUserValue() == CCardPokerGameChild::USER_GOLD)
        ShowTooltip(hit->GetScreenRect(), FormatGameMessage(424));
}

// ---- Enter child ----------------------------------------------------------------------------------

CCardPokerEnterChild::~CCardPokerEnterChild() { EndFromDestructor(); }

BOOL CCardPokerEnterChild::Create(CDxWindow* parent)
{
    // Measured before the window is created because the rectangle below already needs it. The same
    // width later spreads the list, the rows and, through GetExtra, the whole dialog.
    m_nExtra = MeasureTextWidth(FormatGameMessage(502));
    return CDxWindow::Create(RECT{0, 0, CCardPokerDlg::WIDTH + m_nExtra, CCardPokerDlg::HEIGHT}, MODE_CHILD,
                             kChildStyle, WINDOW_ID, parent);
}

void CCardPokerEnterChild::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    m_list.SetExtra(m_nExtra);
    // The guard keeps a list that already hangs in the window tree from being created a second
    // time.
    if (!m_list.HasParentOrChild() && m_list.Create(RECT{16, 40, m_nExtra + 380, 328}, kListStyle, ID_LIST, this))
        m_list.ShowWindow(SHOW_NOACTIVATE);
    static const SCommandButtonPair kHost[] = {{67, ID_START}, {250, ID_READY}, {4, ID_LEAVE}};
    static const SCommandButtonPair kOthers[] = {{250, ID_READY}, {4, ID_LEAVE}};
    // The button set is chosen once, when the page is created. A player who is not host has no
    // start button, and the calls for ID_START in Refresh then simply find nothing.
    if (m_links.state && m_links.state->IsOwnHost())
        CreateCommandButtons(kHost, 3);
    else
        CreateCommandButtons(kOthers, 2);
    Refresh();
}

// A phase change refreshes first and is then removed from the flags; whatever remains refreshes
// again. Flags 0x003 thus refresh twice, while 0x002 stops after the first. The lock for an
// unanswered request has to come after Refresh, which sets the ready and start buttons afresh.
void CCardPokerEnterChild::UpdateEnter(DWORD flags)
{
    if (flags & CCardPokerState::CHANGED_PHASE) {
        Refresh();
        flags &= ~DWORD(CCardPokerState::CHANGED_PHASE);
    }
    if (flags == 0) return;
    Refresh();
    if (State().IsRequestPending()) DisableButtons();
}

void CCardPokerEnterChild::Refresh()
{
    if (!m_links.state || State().OwnId() == 0 || !HasParentOrChild()) return;
    CCardPokerState& state = State();
    ShowButton(ID_READY, FALSE);
    ShowButton(ID_START, FALSE);
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (list) list->RemoveAll(TRUE);
    // Buttons are hidden and the list emptied before this test, so outside phase 1 nothing of the
    // waiting page remains drawn.
    if (state.phase != 1) return;
    const SCardPokerMember* own = state.FindMember(state.OwnId());
    ShowButton(ID_READY, TRUE);
    // Ready can be pressed once and only with enough gold for the stake. An own character missing
    // from the member list counts as not ready.
    EnableButton(ID_READY, !(own && own->ready) && state.OwnGold() >= state.stake);
    ShowButton(ID_START, TRUE);
    // At least two ready members are needed, and no game may be running.
    EnableButton(ID_START, state.CountReadyMembers() >= 2 && !state.gameRunning);
    if (list) {
        const SLabelBoxEntry caption[] = {{16, 16, 9096, 0}};
        AddLabelBoxes(*list, caption, 1, m_nExtra + 364, 1, 16);
        const SGoldRow stake{
            int(state.stake), FormatGameMessage(27022), CCardPokerGameChild::ID_ROW, 0, kWhite, kWhite};
        AddGoldRowRight(*list, stake, m_nExtra + 374, 348, 1);
    }
    // Held in a named local so that it spans both the clearing and the refilling of the list
    // below.
    const CListBaseChild::CFill fill(m_list);
    m_list.RemoveAllItems();
    for (int i = 0; i < state.CountMembers(); ++i)
        m_list.AddItem(new CCardPokerCharaInfoListItem(m_links, i, m_nExtra), m_nExtra + 364);
}

void CCardPokerEnterChild::DisableButtons() { CCardPokerChildBase::DisableButtons(); }

void CCardPokerEnterChild::OnCommand(int id, int code, int value)
{
    if (code != 0 || !m_links.socket) {
        CCommandBaseWindow::OnCommand(id, code, value);
        return;
    }
    switch (id) {
    case ID_LEAVE: Leave(); return;
    case ID_START:
        m_links.socket->SendCardPokerCommand(4);
        // Locked right after sending so that a second click cannot repeat the request; a later
        // Refresh decides afresh what is enabled.
        DisableButtons();
        return;
    case ID_READY:
        m_links.socket->SendCardPokerCommand(2);
        DisableButtons();
        return;
    default: CCommandBaseWindow::OnCommand(id, code, value);
    }
}

// ---- Game child ---------------------------------------------------------------------------------------

CCardPokerGameChild::~CCardPokerGameChild() { EndFromDestructor(); }

BOOL CCardPokerGameChild::Create(CDxWindow* parent)
{
    return CDxWindow::Create(RECT{0, 0, WIDTH, HEIGHT}, MODE_CHILD, kChildStyle, WINDOW_ID, parent);
}

void CCardPokerGameChild::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    static const SCommandButtonPair kLeave[] = {{4, ID_LEAVE}};
    CreateCommandButtons(kLeave, 1);
    constexpr short kRight = 478, kTop = 316;
    // The button widths set the places: call sits left of fold by the width of fold, and raise
    // left of both. With widths of 60 and 70, call goes to 418 and raise to 348. Exchange and fold
    // share one place because exchange shows in phase 2 and fold in phases 3 and 4.
    const short fold = short(GetButtonImageSize(265).cx);
    const short call = short(GetButtonImageSize(262).cx);
    const SButtonDef play[] = {{256, ID_EXCHANGE, kRight, kTop, TRUE},
                               {265, ID_FOLD, kRight, kTop, TRUE},
                               {262, ID_CALL, short(kRight - fold), kTop, TRUE},
                               {259, ID_RAISE, short(kRight - fold - call), kTop, TRUE}};
    AddButtons(play, 4, 0x100000);
    // Five buttons lie exactly where the own cards are drawn, 34 wide at steps of 36. Their ids
    // run on from ID_CARD, which lets OnCommand turn an id back into a card position by
    // subtraction.
    for (int i = 0; i < 5; ++i) {
        const int x = kCardX + kCardStep * i;
        m_cards[i].Create(u"", RECT{x, kOwnCardY, x + 34, kOwnCardY + 48}, 0x100000, ID_CARD + i, this);
    }
    Refresh();
}

void CCardPokerGameChild::OnDestroy()
{
    CloseCalculator();
    CloseFoldQuestion();
    // These pointers lead into the draw list, so they are dropped before the base class takes the
    // window down.
    m_pBar = nullptr;
    std::fill(std::begin(m_pWinner), std::end(m_pWinner), nullptr);
    std::fill(std::begin(m_pHandName), std::end(m_pHandName), nullptr);
    m_pBanner = nullptr;
    m_nBannerMs = m_nRefreshMs = 0;
    for (SCardSlide& slide : m_slides) slide = SCardSlide();
    CCardPokerChildBase::OnDestroy();
}

void CCardPokerGameChild::OnShow(int code)
{
    CCardPokerChildBase::OnShow(code);
    // Runs for showing as well as hiding, so neither popup outlives a switch of pages.
    CloseCalculator();
    CloseFoldQuestion();
}

void CCardPokerGameChild::CloseCalculator()
{
    if (m_calc.HasParentOrChild()) m_calc.Destroy();
}

void CCardPokerGameChild::CloseFoldQuestion()
{
    if (m_question.HasParentOrChild()) m_question.CloseOver(this);
}

void CCardPokerGameChild::DisableButtons() { CCardPokerChildBase::DisableButtons(); }

// Turns change flags into the least redrawing needed. Time changes touch only the bar, new cards
// only lock the controls, and a phase change or any remaining flag rebuilds the page, at most once
// per call. The flags are parked in m_dwDrawFlags because Refresh passes them on to the table
// drawing, which starts the card slides from them.
void CCardPokerGameChild::UpdateGame(DWORD flags)
{
    if (!m_links.state) return;
    BOOL refreshed = FALSE;
    // Set before Refresh, because DrawRow reads this time to decide whether the new banner starts
    // visible.
    if (flags & CCardPokerState::CHANGED_RESULT) m_nBannerMs = BANNER_MS;
    if (flags & CCardPokerState::CHANGED_PHASE) {
        m_dwDrawFlags = flags;
        Refresh();
        refreshed = TRUE;
    }
    if (flags & CCardPokerState::CHANGED_TIME) {
        // The bar exists only during the own turn in phases 2 to 4; at other times there is
        // nothing to update.
        if (m_pBar) m_pBar->SetBarParam(ThinkingBar(State()));
        if (State().IsTimeUp()) HideCardControls();
    }
    // Placed after a possible Refresh, which may just have enabled the card buttons again.
    if (flags & CCardPokerState::CHANGED_NEW_CARDS) HideCardControls();
    const DWORD rest = flags & ~DWORD(CCardPokerState::CHANGED_RESULT | CCardPokerState::CHANGED_PHASE |
                                      CCardPokerState::CHANGED_TIME | CCardPokerState::CHANGED_NEW_CARDS);
    if (rest == 0) return;
    if (!refreshed) {
        m_dwDrawFlags = flags;
        Refresh();
    }
    // Has to follow Refresh, since that sets the bet and exchange buttons from the game state
    // without looking at pending requests.
    if (State().IsRequestPending()) DisableButtons();
}

void CCardPokerGameChild::HideCardControls()
{
    // The controls are disabled, not hidden, so the buttons keep their places while the bar
    // disappears.
    EnableButton(ID_EXCHANGE, FALSE);
    for (int i = 0; i < 5; ++i) EnableButton(ID_CARD + i, FALSE);
    if (m_pBar) m_pBar->SetVisible(FALSE);
    m_bBarShown = FALSE;
}

void CCardPokerGameChild::AddThinkingBar()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    m_pBar = list->AddBar(ThinkingBar(State()), 1);
    // The bar starts hidden. Refresh shows it when the player really has a choice to make, so a
    // turn already used up shows no bar.
    if (m_pBar) m_pBar->SetVisible(FALSE);
}

// Works out which bets the player can afford. Fold is open whenever no own bet awaits an answer;
// call needs the gold to match the current bet, and raise needs minRaise on top. With a current
// bet of 300, an own bet of 100, 250 gold and a minimum raise of 100, calling costs 200 and leaves
// 50: call is open, raise is not.
void CCardPokerGameChild::BetButtons(BOOL* call, BOOL* fold, BOOL* raise)
{
    *call = *fold = *raise = FALSE;
    CCardPokerState& state = State();
    if (state.OwnId() == 0) return;
    if (state.pendingBet != CCardPokerState::PENDING_NONE) return;
    *fold = TRUE;
    const SCardPokerSeat* own = state.FindSeat(state.OwnId());
    // The server's bets may be any 32-bit values: the difference is taken
    // in 64 bits.
    const LONGLONG cost = LONGLONG(state.currentBet) - (own ? own->bet : 0);
    // An own bet above the current one leaves fold as the sole choice.
    if (cost < 0) return;
    const LONGLONG left = LONGLONG(state.OwnGold()) - cost;
    *call = left >= 0;
    *raise = left >= state.minRaise;
}

// Rebuilds the page in a fixed order: clear the slides, the list and the pointers into it, create
// the bar, draw the table, then set the buttons. Popups come last because they depend on the final
// button state.
void CCardPokerGameChild::Refresh()
{
    if (!m_links.state || State().OwnId() == 0 || !HasParentOrChild()) return;
    CCardPokerState& state = State();
    for (int i = 0; i < 5; ++i) ShowButton(ID_CARD + i, FALSE);
    // The slides hold pointers to the cards in the list, so they are reset before the list is
    // emptied.
    ResetSlides();
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) list->RemoveAll(TRUE);
    m_pBar = nullptr;
    m_bBarShown = FALSE;
    std::fill(std::begin(m_pWinner), std::end(m_pWinner), nullptr);
    std::fill(std::begin(m_pHandName), std::end(m_pHandName), nullptr);
    m_pBanner = nullptr;
    const BOOL ownTurn = state.IsOwnTurn();
    // Created before the switch, whose cases make it visible.
    if (state.phase >= 2 && state.phase <= 4 && ownTurn) AddThinkingBar();
    const SCardPokerSeat* ownSeat = state.FindSeat(state.OwnId());
    BOOL call = FALSE, fold = FALSE, raise = FALSE, exchange = FALSE;
    BOOL showCall = FALSE, showFold = FALSE;
    switch (state.phase) {
    case 1: break;
    case 2:
        // The selection is open until the exchange is sent or the time runs out; either one leaves
        // the cards on view without their buttons.
        if (ownTurn && !state.exchangeSent && !state.IsTimeUp()) {
            if (m_pBar) m_pBar->SetVisible(TRUE);
            m_bBarShown = TRUE;
            exchange = TRUE;
            for (int i = 0; i < 5; ++i) {
                ShowButton(ID_CARD + i, TRUE);
                EnableButton(ID_CARD + i, TRUE);
            }
        }
        DrawTable(FALSE, m_dwDrawFlags);
        break;
    case 3:
    case 4:
        // Action 0 means no move in this betting round, so once a call, raise or fold is recorded
        // the buttons stay away. A player without a seat entry is treated as not having moved.
        if (ownTurn && (!ownSeat || ownSeat->action == 0) && !state.IsTimeUp()) {
            if (m_pBar) m_pBar->SetVisible(TRUE);
            m_bBarShown = TRUE;
            BetButtons(&call, &fold, &raise);
            showCall = showFold = TRUE;
        }
        DrawTable(FALSE, m_dwDrawFlags);
        break;
    // Every phase other than 1 to 4 shows the table with all hands face up.
    default: DrawTable(TRUE, m_dwDrawFlags); break;
    }
    // Cleared after drawing so that a later Refresh, such as one after a card click, does not
    // replay the slides.
    m_dwDrawFlags = 0;
    // Raising belongs to phase 3; in phase 4 the player can only call or fold.
    const BOOL showRaise = showCall && state.phase == 3;
    ShowButton(ID_CALL, showCall);
    EnableButton(ID_CALL, call);
    ShowButton(ID_FOLD, showFold);
    EnableButton(ID_FOLD, fold);
    ShowButton(ID_RAISE, showRaise);
    EnableButton(ID_RAISE, raise);
    ShowButton(ID_EXCHANGE, state.phase == 2);
    EnableButton(ID_EXCHANGE, exchange);
    // Read after the buttons are set: a calculator or fold question must not stay open once its
    // button can no longer be used.
    if (!IsButtonLive(ID_RAISE)) CloseCalculator();
    if (!IsButtonLive(ID_FOLD)) CloseFoldQuestion();
}

// Lists the occupied seats starting after the own one, so the own seat comes last. With the own
// index 2 of five full seats the order is 3, 4, 0, 1, 2. Empty seats are skipped, and the count
// returned is the number of rows.
int CCardPokerGameChild::DrawOrder(int* seatsOut) const
{
    const CCardPokerState& state = *m_links.state;
    const int start = state.GetOwnSeatIndex() + 1;
    int n = 0;
    for (int j = 0; j < CCardPokerState::SEATS; ++j) {
        const int index = (start + j) % CCardPokerState::SEATS;
        if (state.seats[index].characterId != 0) seatsOut[n++] = index;
    }
    return n;
}

void CCardPokerGameChild::DrawTable(BOOL open, DWORD flags)
{
    int order[CCardPokerState::SEATS];
    const int rows = DrawOrder(order);
    const LONG own = State().OwnId();
    for (int i = 0; i < rows; ++i) {
        const SCardPokerSeat& seat = State().seats[order[i]];
        const BOOL isOwn = seat.characterId == own;
        // Other players stand 56 apart from the top, at 16, 72, 128 and 184, while the own row has
        // its fixed place below them.
        const int y = isOwn ? kOwnRowY : 56 * i + 16;
        DrawRow(i, seat, y, isOwn, open);
        DrawCards(i, seat, y, isOwn, open, flags);
    }
    // A new deal slides every card in, row by row.
    if (flags & CCardPokerState::CHANGED_DEAL) {
        // The delay hands out one card per row before the next round of cards. With three rows the
        // first cards start at steps 0, 1 and 2, and the second cards at 3, 4 and 5.
        for (int i = 0; i < rows; ++i)
            for (int k = 0; k < 5; ++k) {
                SCardSlide& slide = m_slides[i * 5 + k];
                if (!slide.card) continue;
                slide.armed = TRUE;
                slide.delay = (i + k * rows) * DEAL_STEP_MS;
            }
    } else if (flags & CCardPokerState::CHANGED_EXCHANGE) {
        for (int i = 0; i < rows; ++i) {
            const SCardPokerSeat& seat = State().seats[order[i]];
            if (seat.characterId != State().lastExchangerId) continue;
            for (int k = 0; k < 5; ++k) {
                SCardSlide& slide = m_slides[i * 5 + k];
                // New cards sit at the end of the row, so an exchange of two moves positions 3 and
                // 4, at delays of 4 and 5 steps. An unknown count of -1 moves none.
                if (!slide.card || k + seat.exchangeCount < 5) continue;
                slide.armed = TRUE;
                slide.delay = (k + 1) * DEAL_STEP_MS;
            }
        }
    }
    // Armed cards are hidden at their starting point until StepSlides reaches their delay; a
    // single armed card is enough to set the animation going.
    m_bSliding = FALSE;
    for (SCardSlide& slide : m_slides) {
        if (!slide.armed) continue;
        m_bSliding = TRUE;
        slide.card->SetVisible(FALSE);
        if (slide.marker) slide.marker->SetVisible(FALSE);
        slide.card->MoveTo(slide.startX, slide.startY);
    }
}

void CCardPokerGameChild::DrawRow(int row, const SCardPokerSeat& seat, int y, BOOL own, BOOL open)
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    CCardPokerState& state = State();
    const CCoreCharacter* character = CharacterOf(m_links.core, seat.characterId);
    if (!open) {
        // While the first turn is still pending, the first seat of the list carries the marker as
        // well as any seat that matches turnId.
        const BOOL firstOnList = state.GetFirstTurnPending() && &seat == state.GetSeatAt(0);
        if (seat.characterId == state.turnId || firstOnList) list->AddSprite(kTurnMarker, 16, y + 4, 1, kWhite);
    } else if (seat.winner) {
        m_pWinner[row] = list->AddSprite(kWinnerMarker, 16, y + 4, 1, kWhite);
    }
    if (character && character->GetNation() != 0)
        list->AddSprite(DWORD(GetRankGraphicId(character->GetNation())), 44, y + 4, 1, kWhite);
    if (character) list->AddShadowText(character->GetName().GetString(), 70, y + 4, 1, kWhite, kBlack, -1);
    DWORD move = 0;
    switch (seat.action) {
    case 1: move = 27010; break;
    case 2: move = 27011; break;
    case 3: move = 27012; break;
    default:
        // The exchange labels appear only when no bet move is recorded, and the player at turn is
        // labelled as such even if already marked as exchanged.
        if (state.phase == 2 && seat.characterId == state.turnId)
            move = 913;
        else if (state.phase == 2 && seat.exchanged)
            move = 914;
        break;
    }
    if (move != 0) {
        const WCHAR* text = FormatGameMessage(move);
        // The backing is 4 wider than the text, which starts 2 inside it, leaving an even margin.
        if (CSprite* back = list->AddSprite(kLabelBack, 212, y + 24, 1, kWhite))
            back->SetSize(MeasureTextWidth(text) + 4, 20);
        list->AddText(text, 214, y + 26, 1, kWhite, -1);
    }
    // A bet that has reached the current one gets the matched colour. The own bet turns red when
    // the gold cannot cover the gap: with a current bet of 500, a bet of 200 and 250 gold, 300 is
    // missing from 250. The sum is done in 64 bits because the values come from the server.
    D3DCOLOR betColour = seat.bet < state.currentBet ? kWhite : kMatched;
    if (own && LONGLONG(state.OwnGold()) < LONGLONG(state.currentBet) - seat.bet) betColour = kRed;
    const SIconGoldRow bet{int(seat.bet), kBetIcon, ID_ROW, USER_BET, betColour};
    AddIconGoldRowRight(*list, bet, 208, y + 44, 1);
    if (own) {
        const LONG gold = state.OwnGold();
        const SIconGoldRow purse{int(gold), kPurseIcon, ID_ROW, USER_GOLD, gold < 0 ? kRed : kWhite};
        AddIconGoldRowRight(*list, purse, 208, y + 64, 1);
    }
    // The hand's name and, for a winner, its banner.
    if (!open || seat.handRank < 0 || seat.action == 3) return;
    // Ranks from 10 up have no name picture, so the row ends here without name or banner.
    if (seat.handRank >= kHandNames) return;
    const DWORD number = kHandNameBase + DWORD(seat.handRank);
    const int x = kCardX;
    const int cardY = own ? kOwnCardY : y;
    CStillCache* names = GetStillCache(kHandNameCache);
    const SIZE size = names ? names->GetImageSize(kHandNameGroup, number) : SIZE{0, 0};
    // The five cards reach from 292 to 470, with their middle at 381. This box, 281 to 481, shares
    // that middle, and so does the banner's box from 317 to 445. Moving the cards through kCardX
    // carries both along, but a new kCardStep needs new offsets.
    const POINT at = CentredIn(size, x - 11, cardY + 32, 200, 24);
    m_pHandName[row] =
        list->AddStill(kHandNameCache, kHandNameGroup, number, at.x, at.y, 2, seat.winner ? kWhite : kGrey);
    // Starts transparent; OnUpdate fades it in during the last 750 ms of the banner time.
    if (m_pHandName[row]) m_pHandName[row]->SetAlpha(0);
    if (!seat.winner) return;
    // Ranks 0 to 3, 4 to 6 and 7 to 9 each have their own banner.
    const DWORD banner = seat.handRank < 4 ? 131240 : seat.handRank <= 6 ? 131241 : 131242;
    const POINT place = CentredIn(GetGraphicSize(banner), x + 25, cardY + 12, 128, 24);
    m_bannerPos[0] = POINT{place.x + 200, place.y};
    m_bannerPos[1] = place;
    m_bannerPos[2] = POINT{place.x - 200, place.y};
    m_pBanner = list->AddSprite(banner, m_bannerPos[0].x, m_bannerPos[0].y, 3, kWhite);
    if (m_pBanner) m_pBanner->SetVisible(m_nBannerMs > 0);
}

void CCardPokerGameChild::DrawCards(int row, const SCardPokerSeat& seat, int y, BOOL own, BOOL open, DWORD flags)
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    CCardPokerState& state = State();
    // Drawing works on a copy, because the order shown after an exchange can differ from the order
    // in the seat.
    BYTE cards[5];
    std::copy(seat.cards, seat.cards + 5, cards);
    BOOL kept[5] = {};
    const BOOL ownExchanged = own && state.exchangeSent;
    if (own && (flags & CCardPokerState::CHANGED_EXCHANGE) && state.lastExchangerId == seat.characterId) {
        // The kept cards first in their kept order, then the new ones.
        int n = 0;
        // Limited to the five places of both arrays, whatever count the state holds.
        const int keptCount = std::clamp<LONG>(state.keptCount, 0, 5);
        for (int k = 0; k < keptCount; ++k) {
            kept[n] = TRUE;
            cards[n++] = state.keptCards[k];
        }
        // The new cards fill up behind the kept ones. If A, C and E were kept and the hand is now
        // A, X, C, Y, E, the row shows A, C, E, X, Y, which matches the end positions DrawTable
        // slides in. The test on n stops the copy at five even when a kept card is not in the
        // hand.
        for (int k = 0; k < 5 && n < 5; ++k)
            if (!state.IsKeptCard(seat.cards[k])) cards[n++] = seat.cards[k];
    } else if (ownExchanged) {
        // On other redraws after sending, the hand keeps its own order and is merely compared with
        // the kept cards.
        for (int k = 0; k < 5; ++k) kept[k] = state.IsKeptCard(cards[k]);
    }
    // The selection counts only up to the sending of the exchange; from then on the marks come
    // from the kept cards.
    const BOOL beforeOwnExchange = own && state.phase == 2 && state.IsOwnTurn() && !state.exchangeSent;
    const BOOL tips = !open && IsButtonLive(ID_EXCHANGE);
    const int cardY = own ? kOwnCardY : y;
    for (int k = 0; k < 5; ++k) {
        const int x = kCardX + kCardStep * k;
        // Other players' hands show their backs until the table is opened.
        const BYTE card = (own || open) ? cards[k] : BYTE(POKER_NO_CARD);
        const BOOL marked = beforeOwnExchange && state.cardSelected[k];
        CStillSprite* still = list->AddStill(kCardCache, kCardGroup, GetCardStillNumber(card), x, cardY, 1,
                                             marked ? kMarkedTint : kWhite);
        if (!still) continue;
        still->SetUserValue(tips ? DWORD(USER_CARD) : 0u);
        still->SetHitTestable(tips);
        // The index of row times five plus position must agree with DrawTable, which arms the
        // slides by the same rule. A card that could not be added leaves its entry empty, and the
        // other loops skip it.
        SCardSlide& slide = m_slides[row * 5 + k];
        slide.card = still;
        slide.startX = SLIDE_START_X;
        slide.startY = cardY;
        slide.endX = x;
        slide.endY = cardY;
        if (open) continue;
        BOOL mark = FALSE;
        POINT offset{20, 0};
        if (own)
            mark = beforeOwnExchange ? state.cardSelected[k] : (ownExchanged && !kept[k]);
        else if (seat.exchangeCount > 0 && k + seat.exchangeCount >= 5) {
            // For other players the marks tell how many cards were exchanged, not which: a count
            // of 2 marks positions 3 and 4.
            mark = TRUE;
            offset = POINT{2, 2};
        }
        if (!mark) continue;
        slide.marker = list->AddSprite(kExchangeMark, x + offset.x, cardY + offset.y, 2, kWhite);
        // The offset is kept so that StepSlides can carry the marker along with its card.
        slide.markerX = offset.x;
        slide.markerY = offset.y;
    }
}

void CCardPokerGameChild::ResetSlides()
{
    for (SCardSlide& slide : m_slides) slide = SCardSlide();
    m_bSliding = FALSE;
}

// Moves the cards while a slide runs. Once all have landed it counts down a short pause instead
// and then raises CHANGED_VALUES, which makes the dialog redraw the page from the state.
void CCardPokerGameChild::StepSlides(DWORD ms)
{
    if (!m_bSliding) {
        if (m_nRefreshMs > 0) {
            m_nRefreshMs -= int(ms);
            if (m_nRefreshMs <= 0 && m_links.state) m_links.state->changeFlags |= CCardPokerState::CHANGED_VALUES;
        }
        return;
    }
    BOOL moving = FALSE;
    for (SCardSlide& slide : m_slides) {
        if (!slide.armed || slide.finished || !slide.card) continue;
        slide.elapsed += int(ms);
        // A card still waiting counts as moving, so the animation does not end before the last one
        // has started.
        if (slide.elapsed < slide.delay) {
            moving = TRUE;
            continue;
        }
        slide.moving = TRUE;
        slide.card->SetVisible(TRUE);
        if (slide.marker) slide.marker->SetVisible(TRUE);
        const int dx = slide.endX - slide.startX, dy = slide.endY - slide.startY;
        // The longer axis sets the pace, 2 units per ms, and the other axis keeps in proportion,
        // so the path is straight. A card with 200 to go has covered 100 after 50 ms past its
        // delay and lands at 100 ms.
        const int longer = std::max(std::abs(dx), std::abs(dy));
        const int travelled = (slide.elapsed - slide.delay) * 2;
        // Read before the move so that the sound plays on the one step that carries the card's
        // left edge across the dialog's right border.
        const int before = slide.card->GetRect().left;
        int x = slide.endX, y = slide.endY;
        if (longer > 0 && travelled < longer) {
            x = slide.startX + dx * travelled / longer;
            y = slide.startY + dy * travelled / longer;
        }
        slide.card->MoveTo(x, y);
        if (slide.marker) slide.marker->MoveTo(x + slide.markerX, y + slide.markerY);
        if (before >= kDialogRight && x < kDialogRight) PlaySoundEffect(kSoundCardIn, 0);
        if (x == slide.endX && y == slide.endY) {
            slide.finished = TRUE;
            slide.moving = FALSE;
        } else {
            moving = TRUE;
        }
    }
    if (!moving) {
        m_bSliding = FALSE;
        m_nRefreshMs = REFRESH_MS;
    }
}

void CCardPokerGameChild::OnTimer(DWORD ms)
{
    CCommandBaseWindow::OnTimer(ms);
    if (IsActive()) ShowHoverTooltip(GetDrawLink(LIST_CLIENT));
    StepSlides(ms);
}

void CCardPokerGameChild::OnUpdate(DWORD ms)
{
    CCommandBaseWindow::OnUpdate(ms);
    // The blink value is mapped to the upper two thirds of the range: 0 gives 85 and 255 gives
    // 255, so the winner marker pulses without vanishing.
    for (CDrawPrimitive* winner : m_pWinner)
        if (winner) winner->SetAlpha(BYTE(0x55 + GetBlinkAlpha() * 2 / 3));
    if (m_nBannerMs <= 0) return;
    m_nBannerMs = std::max(0, m_nBannerMs - int(ms));
    const int left = m_nBannerMs;
    if (m_pBanner) {
        POINT at = m_bannerPos[1];
        BYTE alpha = 255;
        // Above 2750 ms the banner comes in from the right, then rests in the middle, and in the
        // last 750 ms it leaves to the left while fading. At 3125 ms left it is 100 right of the
        // middle; at 375 it is 100 left of it with alpha 127.
        if (left > 2750) {
            at.x = m_bannerPos[1].x + 200 * (left - 2750) / 750;
        } else if (left <= 750) {
            at.x = m_bannerPos[1].x - 200 * (750 - left) / 750;
            alpha = BYTE(left * 255 / 750);
        }
        m_pBanner->MoveTo(at.x, at.y);
        m_pBanner->SetAlpha(alpha);
        m_pBanner->SetVisible(left > 0);
    }
    // The names fade in as the banner leaves: 0 at 750 ms left, 127 at 500 and full from 250 on.
    // The step that reaches 0 still sets full alpha, and later calls return before changing it.
    BYTE nameAlpha = 0;
    if (left <= 250)
        nameAlpha = 255;
    else if (left <= 750)
        nameAlpha = BYTE((750 - left) * 255 / 500);
    for (CStillSprite* name : m_pHandName)
        if (name) name->SetAlpha(nameAlpha);
}

void CCardPokerGameChild::OnCommand(int id, int code, int value)
{
    if (!m_links.state || !m_links.socket) {
        CCommandBaseWindow::OnCommand(id, code, value);
        return;
    }
    CCardPokerState& state = State();
    // Answers of the calculator and the fold question are handled before the general test for code
    // 0, because their code says how the popup was closed.
    if (id == ID_CALC) {
        if (code == CRyCalcWin::CODE_OK && DWORD(value) == DWORD(ID_RAISE)) {
            // The amount is read while the calculator is still open; closing it comes afterwards
            // for both OK and cancel.
            m_links.socket->SendCardPokerBet(m_calc.GetValue());
            DisableButtons();
            // While a bet is pending BetButtons offers nothing, so a Refresh before the answer
            // cannot enable the bet buttons again.
            state.pendingBet = CCardPokerState::PENDING_RAISE;
        }
        if (code == CRyCalcWin::CODE_OK || code == CRyCalcWin::CODE_CANCEL) CloseCalculator();
        return;
    }
    if (id == ID_QUESTION) {
        // Closed whatever the answer; code 0 is the confirmation that sends the fold.
        CloseFoldQuestion();
        if (code == 0) {
            m_links.socket->SendCardPokerCommand(8);
            DisableButtons();
            state.pendingBet = CCardPokerState::PENDING_FOLD;
        }
        return;
    }
    if (code != 0) {
        CCommandBaseWindow::OnCommand(id, code, value);
        return;
    }
    if (id >= ID_CARD && id < ID_CARD + 5) {
        state.ToggleCardSelection(id - ID_CARD);
        // Redraws at once to tint or clear the clicked card; no server request is involved.
        Refresh();
        return;
    }
    switch (id) {
    case ID_LEAVE: Leave(); return;
    case ID_EXCHANGE: {
        BYTE cards[5] = {};
        // The order matters: the cards to give away and those to keep are both taken from the
        // selection before exchangeSent switches the drawing over to the kept cards. The count is
        // not tested, so an empty selection is sent too.
        const int count = state.CollectSelectedCards(state.OwnId(), cards);
        state.KeepUnselectedCards();
        m_links.socket->SendCardPokerCards(cards, count);
        state.exchangeSent = TRUE;
        DisableButtons();
        return;
    }
    case ID_CALL:
        m_links.socket->SendCardPokerCommand(6);
        DisableButtons();
        state.pendingBet = CCardPokerState::PENDING_CALL;
        return;
    case ID_RAISE: {
        // The amount can exceed neither the table's limit nor the own gold; with nothing to raise,
        // no calculator opens.
        const LONG upper = std::min(state.maxRaise, state.OwnGold());
        if (upper <= 0) return;
        CloseCalculator();
        const CDxWindow* raise = GetDlgItem(ID_RAISE);
        POINT at{0, 0};
        if (raise) {
            RECT r;
            raise->GetWindowRect(&r);
            at = POINT{r.left, r.top};
        }
        // The minimum is cut to the upper limit so that the two cannot cross: a limit of 1000, 300
        // gold and a minimum of 500 give 300 for both. ID_RAISE comes back as the value of the
        // answer, where OnCommand checks it.
        const SCalcParam param(DWORD(upper), DWORD(std::min(state.minRaise, upper)), DWORD(ID_RAISE));
        m_calc.CreatePopup(at, ID_CALC, param, this);
        return;
    }
    // Nothing is sent yet; the answer returns to OnCommand under ID_QUESTION.
    case ID_FOLD: m_question.AskOver(ID_QUESTION, this, FormatGameMessage(27019)); return;
    default: CCommandBaseWindow::OnCommand(id, code, value);
    }
}

// ---- Dialog ------------------------------------------------------------------------------------------------

CCardPokerDlg::CCardPokerDlg(const CCardGameHost::SLinks& links) : m_links(links)
{
    // Each page receives the links and a pointer back to this dialog, which is how its leave
    // button reaches AskLeave.
    m_enter.SetOwner(this, links);
    m_game.SetOwner(this, links);
}

CCardPokerDlg::~CCardPokerDlg() { EndFromDestructor(); }

BOOL CCardPokerDlg::Create(CDxWindow* parent)
{
    return CDxWindow::Create(CenteredCommandWindowRect(WIDTH, HEIGHT), MODE_TOP, 0x10, WINDOW_ID, parent);
}

void CCardPokerDlg::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    m_enter.UpdateEnter(0);
    m_game.UpdateGame(0);
    Layout();
}

// Called from the first timer tick with a state. Until m_bChildren is set Layout does nothing, so
// it cannot show or size pages that have no window yet.
void CCardPokerDlg::CreateChildren()
{
    if (m_enter.Create(this)) m_enter.ShowWindow(SHOW_NOACTIVATE);
    if (m_game.Create(this)) m_game.ShowWindow(SHOW_NOACTIVATE);
    m_bChildren = TRUE;
}

void CCardPokerDlg::OnTimer(DWORD ms)
{
    CCommandBaseWindow::OnTimer(ms);
    if (!m_links.state) return;
    if (!m_bChildren) CreateChildren();
    // Read once so that both pages see the same changes. The flags are cleared last, which also
    // drops whatever the updates or Layout raise meanwhile; a change meant for the next tick has
    // to be raised outside these calls.
    const DWORD flags = m_links.state->changeFlags;
    m_enter.UpdateEnter(flags);
    m_game.UpdateGame(flags);
    if (flags != 0) Layout();
    m_links.state->changeFlags = 0;
}

void CCardPokerDlg::Layout()
{
    if (!m_links.state || !m_bChildren) return;
    const BOOL entering = m_links.state->phase == 1;
    const BOOL enterShown = m_enter.IsWindowVisible();
    // Either page being in the wrong state means a switch is due. An open leave question is closed
    // then, since it was asked on the page about to disappear.
    if (entering != enterShown || m_game.IsWindowVisible() == entering) CloseLeaveQuestion();
    m_enter.ShowWindow(entering ? SHOW_NOACTIVATE : SHOW_HIDE);
    m_game.ShowWindow(entering ? SHOW_HIDE : SHOW_NOACTIVATE);
    // The waiting page is wider by its measured caption; the game page has a fixed size. The
    // window is centred again after each change.
    RECT r = entering ? RECT{0, 0, WIDTH + m_enter.GetExtra(), HEIGHT}
                      : RECT{0, 0, CCardPokerGameChild::WIDTH, CCardPokerGameChild::HEIGHT};
    CenterCommandWindowRect(&r);
    SetWindowRect(r);
}

void CCardPokerDlg::OnScreenSizeChange()
{
    CCommandBaseWindow::OnScreenSizeChange();
    RECT r = GetRect();
    CenterCommandWindowRect(&r);
    SetWindowRect(r);
}

void CCardPokerDlg::AskLeave()
{
    // The host is asked with a different text from the other members.
    const DWORD text = m_links.state && m_links.state->IsOwnHost() ? 27016 : 27017;
    m_question.AskOver(ID_QUESTION, this, FormatGameMessage(text));
}

void CCardPokerDlg::CloseLeaveQuestion()
{
    if (m_question.HasParentOrChild()) m_question.CloseOver(this);
}

// Closing never ends the window directly: it puts the leave question and returns 1. The sound
// plays only when byUser is set.
int CCardPokerDlg::Close(int byUser)
{
    if (byUser) PlaySoundEffect(kSoundClose, 0);
    AskLeave();
    return 1;
}

void CCardPokerDlg::OnCommand(int id, int code, int value)
{
    if (id != ID_QUESTION) {
        CCommandBaseWindow::OnCommand(id, code, value);
        return;
    }
    // The question goes away for either answer. Only code 0 sends the leave command, and the
    // dialog itself stays open here.
    CloseLeaveQuestion();
    if (code == 0 && m_links.socket) m_links.socket->SendCardPokerCommand(3);
}
