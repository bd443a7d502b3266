/*
 * Searches for players by nation, status and level range and lists the matches. The search window
 * edits the criteria, then hides itself and opens the result window, which works from its timer:
 * one search request brings the ids, then batches of name, data and comment requests fill in the
 * elements. One of these requests is outstanding at a time, and a reply counts when its serial
 * matches the pending one. Replies reach the search window as command answers and are passed down
 * to the result window or its recruit popup. The list shows a capped copy of the elements, so a
 * row index refers to the copy and actions look the player up again by id.
 */
#include "windows/social/playersearch.h"

#include <algorithm>
#include <cstring>

#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "draw2d/rydrawlink.h"
#include "draw2d/sprite.h"
#include "draw2d/stillcache.h"
#include "draw2d/uitables.h"
#include "game/commands/commandrun.h"
#include "hud/tips/detailinfo.h"
#include "hud/tips/worldtips.h"
#include "net/protocol/notify_friend.h"
#include "net/protocol/rysocket.h"
#include "settings/sound/soundsystem.h"
#include "ui/itemparts.h"
#include "ui/titlewindow.h"
#include "ui/windowmanager.h"
#include "windows/social/companywindows.h"
#include "windows/social/tavernhelp.h"

IMPLEMENT_DYNAMIC(CPlayerSearchWindow, CCommandBaseWindow)
IMPLEMENT_DYNAMIC(CPlayerSearchResultWindow, CCommandBaseWindow)
IMPLEMENT_DYNAMIC(CPlayerSearchRecruitWindow, CCommandBaseWindow)
IMPLEMENT_DYNAMIC(CListPlayer, CListBaseChild)

namespace {

constexpr DWORD kStyle = 0x10;
constexpr int kNations = 6;
constexpr int kStatuses = 6;
// Written between the two bounds of a level range.
constexpr WCHAR kWave = 0xFF5E;
// Runs parallel to kStatusIcons: entry i belongs to radio button ID_STATUS + i and to statusIndex
// i, so both tables must keep the same order.
constexpr DWORD kStatusCaptions[kStatuses] = {9084, 9090, 9086, 9092, 9091, 9033};
constexpr DWORD kStatusIcons[kStatuses] = {273, 277, 274, 278, 279, 297};

CString Message(DWORD id) { return CString(FormatGameMessage(id)); }

CString NationName(const CGameCore* core, DWORD nation) { return core ? core->GetNationName(LONG(nation)) : CString(); }

// A negative checked or enabled leaves that property as it is, so one call can set either or both.
// An id without a control is ignored, and a control that is not a CDxButton can still be enabled
// or disabled.
void SetButton(CDxWindow& window, int id, int checked, int enabled)
{
    CDxWindow* control = window.GetDlgItem(id);
    if (!control) return;
    if (checked >= 0)
        if (auto* button = dynamic_cast<CDxButton*>(control)) button->SetCheck(checked);
    if (enabled >= 0) control->EnableWindow(enabled);
}

// The element of a reply entry, null when the list does not hold it.
template <class List, class Each>
void ForEachEntry(const List& list, Each each)
{
    // GetNext hands out the current entry and moves pos on before each runs. An empty list has a
    // null head position, so nothing is called.
    for (POSITION pos = list.GetHeadPosition(); pos;) each(list.GetNext(pos));
}

}  // namespace

// ---- Criteria -------------------------------------------------------------------------------------

BOOL SPlayerSearchCriteria::AnyNation() const
{
    return std::any_of(nations, nations + kNations, [](LONG on) { return on != 0; });
}

// With the level filter off the bounds are ignored, so a reversed range does not block the search.
// With it on, 10 to 5 fails and a maximum equal to Limit() passes; the minimum needs no check of
// its own against the limit because it may not exceed the maximum.
BOOL SPlayerSearchCriteria::CanSearch() const
{
    if (!AnyNation()) return FALSE;
    return !levelFilter || (levelMin <= levelMax && levelMax <= Limit());
}

// Bit i stands for nations[i], which the windows show as nation i + 1: with entries 0 and 2 on,
// the mask is 1 | 4 = 5.
DWORD SPlayerSearchCriteria::NationMask() const
{
    DWORD mask = 0;
    for (int i = 0; i < kNations; ++i)
        if (nations[i]) mask |= 1u << i;
    return mask;
}

// ---- Rows -----------------------------------------------------------------------------------------

CListPlayerItem::CListPlayerItem(const CPlayerElement& element) : m_element(element)
{
    SetPersonRowParts(*this);
    SetUserData(element.id);
}

// The tests run in order of priority. A player whose name or data is still missing gets the light
// grey before presence is looked at, since the other fields are not filled yet; later 0x8 wins
// over 0x4, so a statusA of 0x0C gives 0xFFFF8080.
D3DCOLOR CListPlayerItem::NameColour(const CPlayerElement& element)
{
    const DWORD known = CPlayerElement::NAME_KNOWN | CPlayerElement::DATA_KNOWN;
    if ((element.state & known) != known) return 0xFFD4D4D4;
    if (!element.present) return 0xFFA6A6A6;
    if (element.statusA & 0x8) return 0xFFFF8080;
    if (element.statusA & 0x4) return 0xFFFFC080;
    return 0xFFFFFFFF;
}

void CListPlayerItem::BuildParts(const RECT& rect, CRyDrawLink* list)
{
    if (Place(rect, list)) return;
    const CPlayerElement& e = m_element;
    SPersonRow row;
    // The row borrows the name by address, so the element has to stay alive until
    // BuildPersonRowParts returns.
    row.name = &e.name;
    row.nameKnown = (e.state & CPlayerElement::NAME_KNOWN) ? TRUE : FALSE;
    row.statusKnown = (e.state & CPlayerElement::DATA_KNOWN) ? TRUE : FALSE;
    row.presence = e.present;
    row.nation = e.nation;
    row.flagsA = e.statusA;
    row.flagsB = e.statusB;
    std::copy(std::begin(e.levels), std::end(e.levels), std::begin(row.levels));
    row.nameColour = NameColour(e);
    BuildPersonRowParts(*this, list, row);
}

void CListPlayerItem::OnHover() { ShowPersonRowTooltip(*this); }

CListPlayer::~CListPlayer()
{
    // The tip is registered under the address of m_tipOwner, a member of this list, so it has to
    // be closed while that member still exists.
    CloseTip();
    EndFromDestructor();
}

// A nonzero m_tipOwner means that a tip was opened from this list. The manager knows the owner by
// the member's address; the value is just the player's id.
void CListPlayer::CloseTip()
{
    if (m_tipOwner) GetDetailInfoManager().CloseForOwner(&m_tipOwner);
    m_tipOwner = 0;
}

// Opens the tip for a row whose name and data have both arrived, and closes the current one in
// every other case. A null row fails the cast and stops the condition before row is used.
void CListPlayer::OnHoverItem(CSelectListItem* row)
{
    const auto* item = dynamic_cast<CListPlayerItem*>(row);
    const DWORD known = CPlayerElement::NAME_KNOWN | CPlayerElement::DATA_KNOWN;
    RECT screen{};
    if (!item || (item->GetElement().state & known) != known || !row->GetScreenRect(&screen)) {
        CloseTip();
        return;
    }
    const CPlayerElement& e = item->GetElement();
    SPlayersTipData data;
    data.nation = e.nation;
    data.name = e.name;
    data.jobId = e.tipValues[0];
    data.level = e.tipValues[1];
    // Comments come in a later batch than names and data, so a tip may open before its player's
    // comment is there.
    if (!e.comment.IsEmpty()) data.comment = e.comment;
    // Set before the tip opens, because CloseTip does nothing while this is 0.
    m_tipOwner = e.id;
    GetDetailInfoManager().OpenDetailInfo(DETAIL_INFO_PLAYERS, screen, data, &m_tipOwner);
}

// ---- Recruit window -------------------------------------------------------------------------------

CPlayerSearchRecruitWindow::CPlayerSearchRecruitWindow(const SPlayerSearchServices& services,
                                                       std::map<DWORD, CPartyRecruit>& cache)
    : m_services(services), m_cache(cache)
{}

CPlayerSearchRecruitWindow::~CPlayerSearchRecruitWindow() { EndFromDestructor(); }

// Shows the notice of one player, reusing the same window object for the next. A notice already in
// the cache is drawn on the first timer tick; otherwise that tick sends the request. The parent
// must not be null, as it is disabled here.
BOOL CPlayerSearchRecruitWindow::Open(const CPlayerElement& element, CDxWindow* parent)
{
    if (HasParentOrChild()) Destroy();
    m_element = element;
    const auto cached = m_cache.find(element.id);
    // Points into the map itself. Insertions into a std::map do not move its entries, so the
    // pointer holds as long as this entry is not erased.
    m_pRecruit = cached == m_cache.end() ? nullptr : &cached->second;
    m_byState = m_pRecruit ? STATE_SHOWN : STATE_ASK;
    m_bDrawn = 0;
    RECT rect = CenteredCommandWindowRect(388, 324);
    // Keeps the height and puts the top where a window 418 high would be centred: on a screen 768
    // high, (768 - 418) / 2 = 175. The bottom has to be worked out before rect.top is overwritten,
    // since it uses the old height.
    const LONG top = (LONG(CDxWindowManager::GetInstance().GetScreenHeight()) - 418) / 2;
    rect.bottom = top + (rect.bottom - rect.top);
    rect.top = top;
    if (!CDxWindow::Create(rect, MODE_TOP, 0x10010, WINDOW_ID, parent)) return FALSE;
    // Keeps the result window from being used behind the popup; OnRecruitFailed enables it again.
    parent->EnableWindow(0);
    ShowWindow(SHOW_ACTIVATE);
    return TRUE;
}

void CPlayerSearchRecruitWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    static const SCommandButtonPair kButtons[] = {{4, ID_CLOSE}};
    CreateCommandButtons(kButtons, 1);
}

// Does not destroy the window here: it posts the window's id to the parent, so the parent can
// react after this call has returned.
int CPlayerSearchRecruitWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(1537, 0);
    if (CDxWindow* parent = GetParent()) parent->PostCommand(WINDOW_ID, 0, 0);
    return 1;
}

// Turns a reply into a notice and caches it. FALSE for any result other than 1 makes the caller
// close the popup through OnRecruitFailed.
BOOL CPlayerSearchRecruitWindow::OnRecruit(const CPlayerRecruitNotifyObj& reply)
{
    if (reply.GetResult() != 1) return FALSE;
    CPartyRecruit recruit;
    recruit.SetName(reply.m_strShort);
    recruit.SetComment(reply.m_strLong);
    recruit.SetConditionMode(reply.m_byValue & 0x1);
    // Bit i of the byte allows nation i + 1.
    for (int i = 0; i < CPartyRecruit::CONDITION_COUNT; ++i) recruit.SetCondition(i, (reply.m_byValues[0] >> i) & 1);
    int category = CPartyRecruit::NO_CATEGORY;
    // Bits 1 to 4 stand for categories 0 to 3 and the lowest set bit wins; bit 0 is the condition
    // mode read above. A value of 0x09 thus means mode on and category 2, and with none of the
    // four bits set the notice keeps NO_CATEGORY.
    for (int bit = 1; bit <= 4; ++bit)
        if (reply.m_byValue & (1 << bit)) {
            category = bit - 1;
            break;
        }
    recruit.SetCategory(category);
    recruit.SetRangeMin(reply.m_wValues[0]);
    recruit.SetRangeMax(reply.m_wValues[1]);
    // Stored under the player the popup was opened for. The pointer is taken from the map's copy,
    // as the local notice is gone on return.
    m_pRecruit = &(m_cache[m_element.id] = recruit);
    m_byState = STATE_SHOWN;
    return TRUE;
}

void CPlayerSearchRecruitWindow::OnTimer(DWORD ms)
{
    CCommandBaseWindow::OnTimer(ms);
    // Moves from asking to waiting in a single tick, so the request goes out at most once per
    // Open. The waiting state lasts until OnRecruit sets STATE_SHOWN.
    switch (m_byState) {
    case STATE_ASK:
        if (m_element.id && m_services.socket) m_services.socket->SendPlayerRecruitRequest(m_element.id);
        m_byState = STATE_WAIT;
        return;
    case STATE_WAIT: ShowNetWait(16, 16); return;
    default:
        if (!m_bDrawn) Draw();
        // Ids 1 and 2 are the ones Draw gives to the nation flags and the category icon. Their
        // user values count from 1, so 0 shows no help; icon values 1 to 3 give messages 9009 to
        // 9011.
        tavernhelp::HoverHelp(*this, [this](DWORD id, DWORD user) {
            if (id == 1 && user >= 1) return NationName(m_services.core, user);
            if (id == 2 && user >= 1 && user <= 3) return Message(9008 + user);
            return CString();
        });
        return;
    }
}

void CPlayerSearchRecruitWindow::Draw()
{
    // Set up front so that OnTimer does not add the same parts again on each tick; Open clears it
    // for the next player.
    m_bDrawn = 1;
    HideNetWait();
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list || !m_pRecruit) return;
    const CPartyRecruit& r = *m_pRecruit;
    static const SLabelBoxEntry kCaptions[] = {{16, 16, 763, 0}, {16, 72, 739, 0}, {16, 216, 623, 0}};
    AddLabelBoxes(*list, kCaptions, 3, 0, 1, 16);
    list->AddText(r.GetName().GetString(), 24, 40, 3, kWhite, -1);
    if (r.GetConditionMode()) {
        // The flags are packed to the left, since x moves on only after an allowed nation: nations
        // 1 and 4 stand at 24 and 56.
        int x = 24;
        for (int i = 0; i < CPartyRecruit::CONDITION_COUNT; ++i) {
            if (!r.GetCondition(i)) continue;
            if (CSprite* flag = list->AddSprite(DWORD(GetRankGraphicId(i + 1)), x, 240, 3, kWhite)) {
                flag->SetId(1);
                flag->SetUserValue(DWORD(i + 1));
            }
            x += 32;
        }
    } else {
        list->AddMessageText(624, 24, 240, 3, kWhite, -1);
    }
    if (!r.HasCategory()) {
        list->AddMessageText(626, 24, 258, 3, kWhite, -1);
    } else {
        const CCoreCharacter* own = m_services.core ? m_services.core->GetMyCharacter() : nullptr;
        LONG levels[3] = {0, 0, 0};
        if (own)
            for (int k = 0; k < 3; ++k) levels[k] = LONG(DWORD(own->m_values.nLevel[k]) & 0xFFFF);
        const int category = r.GetCategory();
        // Category 3 compares the total of the three levels: 10, 20 and 30 give 60. The other
        // categories index the array directly, which is why HasCategory is tested first.
        const LONG value = category == 3 ? levels[0] + levels[1] + levels[2] : levels[category];
        int x = 24;
        if (category == 3) {
            list->AddMessageText(9012, x, 258, 3, kWhite, -1);
        } else if (CSprite* icon = list->AddSprite(DWORD(111 + category), x, 258, 3, kWhite)) {
            icon->SetId(2);
            icon->SetUserValue(DWORD(category + 1));
        }
        x += 40;
        // Both bounds are inclusive: for a range of 40 to 60, a value of 60 stays white and 61
        // turns the range to kShort.
        const D3DCOLOR colour = value < r.GetRangeMin() || value > r.GetRangeMax() ? kShort : kWhite;
        CString range = tavernhelp::Printf("%3d", int(r.GetRangeMin()));
        range += kWave;
        range += tavernhelp::Printf("%3d", int(r.GetRangeMax()));
        list->AddText(range.GetString(), x, 258, 3, colour, -1);
    }
    if (!m_comment.HasParentOrChild() && m_comment.Create(RECT{24, 96, 368, 200}, 0x68, ID_COMMENT, this)) {
        m_comment.ShowWindow(SHOW_NOACTIVATE);
        m_comment.SetText(r.GetComment().GetString());
    }
}

// ---- Result window --------------------------------------------------------------------------------

CPlayerSearchResultWindow::CPlayerSearchResultWindow(const SPlayerSearchServices& services,
                                                     const SPlayerSearchCriteria& criteria)
    : m_services(services), m_criteria(criteria)
{}

CPlayerSearchResultWindow::~CPlayerSearchResultWindow() { EndFromDestructor(); }

BOOL CPlayerSearchResultWindow::Create(CDxWindow* parent, int windowId)
{
    return CDxWindow::Create(CenteredCommandWindowRect(706, 362), MODE_TOP, kStyle, windowId, parent);
}

// Resets the request state for a fresh search; -1 stands for no pending request and for no
// selected row.
void CPlayerSearchResultWindow::OnCreate()
{
    m_bSearchDone = FALSE;
    m_bChanged = FALSE;
    m_nPending = -1;
    m_nSelected = -1;
    CCommandBaseWindow::OnCreate();
    // Must be read before ShowTitleWindow replaces them, as OnDestroy puts these values back.
    m_nSavedTitleImage = GetTitleWindowImage();
    m_nSavedTitleText = GetTitleWindowText();
    ShowTitleWindow(TITLE_IMAGE, TITLE_TEXT, FALSE);
    static const SCommandButtonPair kButtons[] = {{145, ID_CLOSE}};
    CreateCommandButtons(kButtons, 1);
    const SButtonDef buttons[] = {{2027, ID_CHAT, 16, 292, FALSE}, {28, ID_RECRUIT, 64, 292, FALSE}};
    AddButtonsFromSet(buttons, 2, 6, 0, 0);
    tavernhelp::SetToolTip(*this, ID_CHAT, 9089);
    tavernhelp::SetToolTip(*this, ID_RECRUIT, 9085);
    UpdateButtons();
}

void CPlayerSearchResultWindow::OnDestroy()
{
    CCommandBaseWindow::OnDestroy();
    ShowTitleWindow(m_nSavedTitleImage, m_nSavedTitleText, FALSE);
}

// Asks one kind of detail for the next elements that were neither asked nor answered, and returns
// 0 when none is left. With a batch size of 20, 45 elements go out as 20, 20 and 5 over successive
// calls.
int CPlayerSearchResultWindow::SendBatch(DWORD asked, DWORD known, int batch, int (CRySocket::*send)(const DWORD*, int))
{
    std::vector<DWORD> ids;
    // These pointers stay valid because m_elements is not changed before they are used below.
    std::vector<CPlayerElement*> marked;
    for (CPlayerElement& e : m_elements) {
        if (e.state & (asked | known)) continue;
        ids.push_back(e.id);
        marked.push_back(&e);
        if (int(ids.size()) == batch) break;
    }
    if (ids.empty()) return 0;
    const int serial = m_services.socket ? (m_services.socket->*send)(ids.data(), int(ids.size())) : -1;
    if (serial == 0 || serial == -1) return STEP_NOT_SENT;
    // Marked only after the request has gone out, so a failed send leaves the elements to be
    // picked up again on a later tick.
    for (CPlayerElement* e : marked) e->state |= asked;
    m_nPending = serial;
    return STEP_ASKED;
}

// Decides the next request from the current state alone, so it can be called on each tick. Until
// the search has succeeded it sends or awaits the search; a failed search reply clears m_nPending
// but not m_bSearchDone, and so the next call searches again.
int CPlayerSearchResultWindow::Step()
{
    if (!m_bSearchDone) {
        if (m_nPending != -1) return STEP_WAITING;
        const int serial = m_services.socket ? m_services.socket->SendPlayerSearch(
                                                   m_criteria.NationMask(), m_criteria.StatusByte(),
                                                   m_criteria.LevelKindByte(), m_criteria.levelMin, m_criteria.levelMax)
                                             : -1;
        if (serial == 0 || serial == -1) return STEP_NOT_SENT;
        m_nPending = serial;
        return STEP_WAITING;
    }
    // Details are asked for one batch at a time: nothing more goes out until the pending reply has
    // been taken.
    if (m_nPending != -1) return STEP_ASKED;
    // The order of the rows is the order of loading: names, then data, then comments. A nonzero
    // result from SendBatch ends the round, so a later kind gets its turn once the earlier one has
    // nothing left to ask.
    const struct {
        DWORD asked, known;
        int batch;
        int (CRySocket::*send)(const DWORD*, int);
    } kBatches[] = {
        {CPlayerElement::NAME_ASKED, CPlayerElement::NAME_KNOWN, NAME_BATCH, &CRySocket::SendPlayerNameRequest},
        {CPlayerElement::DATA_ASKED, CPlayerElement::DATA_KNOWN, DATA_BATCH, &CRySocket::SendPlayerDataRequest},
        {CPlayerElement::COMMENT_ASKED, CPlayerElement::COMMENT_KNOWN, COMMENT_BATCH,
         &CRySocket::SendPlayerCommentRequest},
    };
    for (const auto& b : kBatches)
        if (const int step = SendBatch(b.asked, b.known, b.batch, b.send)) return step;
    return STEP_ALL_KNOWN;
}

void CPlayerSearchResultWindow::OnTimer(DWORD ms)
{
    CCommandBaseWindow::OnTimer(ms);
    const int step = Step();
    // When nothing could be sent, neither branch runs: the window stays as it is and the next tick
    // tries again.
    if (step == STEP_WAITING)
        ShowNetWait(16, 16);
    else if (step != STEP_NOT_SENT)
        Rebuild();
}

// Runs on each tick after the search has succeeded, so the costly refill and redraw depend on
// m_bChanged, while the selection and the buttons are brought up to date each time.
void CPlayerSearchResultWindow::Rebuild()
{
    HideNetWait();
    // The list is made with the first results. If creation fails the flag stays false and the next
    // call tries again.
    if (!m_bListMade) {
        m_bListMade = m_list.CreateEx(RECT{16, 40, 686, 284}, 0x10060, ID_LIST, this, 4, 2);
        if (m_bListMade) {
            m_list.ShowWindow(SHOW_NOACTIVATE);
            m_list.SetFocus();
        }
    }
    if (m_bChanged) {
        // The rows are built from this copy, so row index and element keep matching while replies
        // add to or erase from m_elements. At most SHOWN_LIMIT elements are taken.
        m_shown.assign(m_elements.begin(),
                       m_elements.begin() + std::ptrdiff_t(std::min<std::size_t>(m_elements.size(), SHOWN_LIMIT)));
        RefillItems(m_list, ERefillSelection::Keep, [&] {
            for (const CPlayerElement& e : m_shown) m_list.AddItem(new CListPlayerItem(e), 670);
        });
        if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
            // Everything drawn below carries id 1, so this clears the previous frame, header and
            // count before they are added anew.
            list->RemoveById(1, TRUE);
            if (CSprite* frame = list->AddSprite(386, 16, 16, 3, 0xFFFFFFFF)) {
                frame->SetSize(670, 20);
                frame->SetId(1);
            }
            if (CDrawPrimitive* header = list->AddMessageText(849, 20, 18, 3, 0xFFFFFFFF, -1)) header->SetId(1);
            // Counts the rows shown, not all the players found, so it stops at SHOWN_LIMIT.
            const CParamDigit count(LONG(m_shown.size()));
            CString caption = Message(847);
            caption += FormatGameMessage(788, &count);
            if (CDrawPrimitive* total = list->AddTextBottomRight(caption.GetString(), 686, 304, 3, 0xFFFFFFFF, -1))
                total->SetId(1);
        }
        m_bChanged = FALSE;
    }
    // Players can drop out between refills. No selection becomes the first row, and one past the
    // end becomes the last: index 5 in a list of 3 rows moves to 2.
    if (m_list.GetCount() > 0) {
        if (m_list.GetCurSel() < 0)
            m_list.SetCurSel(0);
        else if (m_list.GetCurSel() >= m_list.GetCount())
            m_list.SetCurSel(m_list.GetCount() - 1);
    }
    m_nSelected = m_list.GetCurSel();
    const CPlayerElement* selected = Selected();
    m_dwSelectedId = selected ? selected->id : 0;
    UpdateButtons();
}

// The negative test has to come before the cast, which would turn -1 into a huge index. The size
// test covers an index left over from a longer list.
const CPlayerElement* CPlayerSearchResultWindow::Selected() const
{
    return m_nSelected >= 0 && std::size_t(m_nSelected) < m_shown.size() ? &m_shown[std::size_t(m_nSelected)] : nullptr;
}

// The pointer is good only until m_elements next grows or loses an entry, so callers use it at
// once and do not keep it.
CPlayerElement* CPlayerSearchResultWindow::Find(DWORD id)
{
    const auto found = std::find_if(m_elements.begin(), m_elements.end(), [id](const auto& e) { return e.id == id; });
    return found == m_elements.end() ? nullptr : &*found;
}

void CPlayerSearchResultWindow::UpdateButtons()
{
    // The shown copy may be behind the elements: ask the list itself.
    const CPlayerElement* shown = Selected();
    const CPlayerElement* e = shown ? Find(shown->id) : nullptr;
    // The chat button also needs the window itself to be enabled, so it goes off while the recruit
    // popup is open.
    SetButton(*this, ID_CHAT, -1, IsWindowEnabled() && e && (e->state & CPlayerElement::NAME_KNOWN) ? 1 : 0);
    // Bit 0x2 is the one OnRecruitFailed clears when a notice turns out to be unavailable.
    SetButton(*this, ID_RECRUIT, -1, e && (e->state & CPlayerElement::DATA_KNOWN) && (e->statusA & 0x2) ? 1 : 0);
}

// Accepts a reply once: a match clears m_nPending, so a second reply with the same serial is
// ignored. The reply carries 16 bits, so the pending serial is cut down before comparing; 70000
// matches 4464.
BOOL CPlayerSearchResultWindow::TakeReply(SHORT serial)
{
    if (m_nPending == -1 || SHORT(m_nPending) != serial) return FALSE;
    m_nPending = -1;
    return TRUE;
}

// Turns the ids into bare elements that later batches fill in. A reply with another serial is
// dropped but still answered with TRUE, as in the three handlers below.
BOOL CPlayerSearchResultWindow::OnSearchResult(const CPlayerIDNotifyObj& reply)
{
    if (!TakeReply(reply.GetSerial())) return TRUE;
    if (!reply.IsSuccess()) return TRUE;
    ForEachEntry(reply.GetIDList(), [&](LONG id) {
        // An id already in the list is skipped, so a player gets one element even if the reply
        // repeats him.
        if (Find(DWORD(id))) return;
        CPlayerElement e;
        e.id = DWORD(id);
        m_elements.push_back(e);
    });
    m_bSearchDone = TRUE;
    m_bChanged = TRUE;
    return TRUE;
}

BOOL CPlayerSearchResultWindow::OnPlayerNames(const CPlayerNameNotifyObj& reply)
{
    if (!TakeReply(reply.GetSerial())) return TRUE;
    if (!reply.IsSuccess()) {
        // Clears the mark on all elements so that the next Step asks again. Elements whose name is
        // known are not asked twice, because SendBatch tests the known bit as well.
        for (CPlayerElement& e : m_elements) e.state &= ~CPlayerElement::NAME_ASKED;
        return TRUE;
    }
    std::vector<DWORD> gone;
    ForEachEntry(reply.GetList(), [&](const CPlayerNameNotifyObj::SName& entry) {
        CPlayerElement* e = Find(DWORD(entry.m_nCharaID));
        if (!e) return;
        e->name = entry.m_strName;
        e->state |= CPlayerElement::NAME_KNOWN;
        // An empty name means that the player is to be dropped. The ids are gathered first and
        // erased after the loop, since erasing here would invalidate e.
        if (entry.m_strName.IsEmpty()) gone.push_back(e->id);
    });
    std::erase_if(m_elements,
                  [&](const CPlayerElement& e) { return std::find(gone.begin(), gone.end(), e.id) != gone.end(); });
    m_bChanged = TRUE;
    return TRUE;
}

BOOL CPlayerSearchResultWindow::OnPlayerData(const CPlayerDataNotifyObj& reply)
{
    if (!TakeReply(reply.GetSerial())) return TRUE;
    if (!reply.IsSuccess()) {
        for (CPlayerElement& e : m_elements) e.state &= ~CPlayerElement::DATA_ASKED;
        return TRUE;
    }
    std::vector<DWORD> gone;
    CCoreCharacter* own = m_services.core ? m_services.core->GetMyCharacter() : nullptr;
    ForEachEntry(reply.GetList(), [&](const CPlayerDataNotifyObj::SData& entry) {
        CPlayerElement* e = Find(DWORD(entry.m_nCharaID));
        if (!e) return;
        // The fourth byte is the player's nation: none means he is gone.
        if (entry.m_byByte4 == 0) {
            gone.push_back(e->id);
            // Leaves only the lambda, so the remaining entries are still handled.
            return;
        }
        e->present = 1;
        e->nation = entry.m_byByte4;
        e->levels[0] = entry.m_byByte1;
        e->levels[1] = entry.m_byByte2;
        e->levels[2] = entry.m_byByte3;
        e->statusA = entry.m_byByte5to9[0];
        e->statusB = entry.m_byByte5to9[1];
        e->spare = entry.m_byByte5to9[2];
        e->tipValues[0] = entry.m_byByte5to9[3];
        e->tipValues[1] = entry.m_byByte5to9[4];
        e->state |= CPlayerElement::DATA_KNOWN;
        // When the player himself is among the results, his own character takes over the levels
        // just received.
        if (own && LONG(e->id) == own->GetId()) {
            for (int k = 0; k < 3; ++k) own->m_values.nLevel[k] = e->levels[k];
        }
    });
    std::erase_if(m_elements,
                  [&](const CPlayerElement& e) { return std::find(gone.begin(), gone.end(), e.id) != gone.end(); });
    m_bChanged = TRUE;
    return TRUE;
}

BOOL CPlayerSearchResultWindow::OnPlayerComments(const CPlayerCommentNotifyObj& reply)
{
    if (!TakeReply(reply.GetSerial())) return TRUE;
    if (!reply.IsSuccess()) {
        for (CPlayerElement& e : m_elements) e.state &= ~CPlayerElement::COMMENT_ASKED;
        return TRUE;
    }
    ForEachEntry(reply.GetList(), [&](const CPlayerCommentNotifyObj::SComment& entry) {
        if (CPlayerElement* e = Find(DWORD(entry.m_nCharaID))) {
            e->comment = entry.m_strComment;
            // Set even when the comment is empty, so a player without one is not asked about
            // again.
            e->state |= CPlayerElement::COMMENT_KNOWN;
        }
    });
    m_bChanged = TRUE;
    return TRUE;
}

// Closes the popup and gives control back to this window. It serves both a failed request and an
// ordinary close, which passes a null reply.
void CPlayerSearchResultWindow::OnRecruitFailed(const CPlayerRecruitNotifyObj* reply)
{
    const DWORD id = m_recruit.GetElementId();
    if (m_recruit.HasParentOrChild()) m_recruit.Destroy();
    // For these three results the element loses bit 0x2, which turns its recruit button off: a
    // statusA of 0x0B becomes 0x09. Other results leave the bit, so the player can be tried again.
    if (reply && (reply->GetResult() == -2201 || reply->GetResult() == -2106 || reply->GetResult() == -1014)) {
        if (CPlayerElement* e = Find(id)) e->statusA &= BYTE(~0x2);
        m_bChanged = TRUE;
        Rebuild();
    }
    // Must come before UpdateButtons, as the chat button depends on the window being enabled; the
    // Rebuild above still saw it disabled.
    EnableWindow(1);
    SetActiveWindow();
    UpdateButtons();
}

void CPlayerSearchResultWindow::OnCommand(int id, int code, int value)
{
    switch (id) {
    case ID_LIST:
        if (code == CListBaseChild::CODE_SELECT) {
            m_nSelected = m_list.GetCurSel();
            const CPlayerElement* e = Selected();
            m_dwSelectedId = e ? e->id : 0;
            UpdateButtons();
        }
        return;
    case ID_CLOSE:
        // Cancels the whole command, as the search window's Close does, instead of showing the
        // search window again.
        if (code == 0) CommandRun().CancelCommand();
        return;
    case ID_CHAT:
        if (code == 0) {
            const CPlayerElement* shown = Selected();
            // The row may show a player whom a later reply has removed, so the element is looked
            // up again, and nothing happens if it is gone.
            const CPlayerElement* e = shown ? Find(shown->id) : nullptr;
            if (e && (e->state & CPlayerElement::NAME_KNOWN) && m_services.privateChat) m_services.privateChat(e->name);
        }
        return;
    case ID_RECRUIT:
        if (code == 0)
            if (const CPlayerElement* shown = Selected())
                if (const CPlayerElement* e = Find(shown->id)) m_recruit.Open(*e, this);
        return;
    case ID_RECRUIT_CLOSED: OnRecruitFailed(nullptr); return;
    default: CCommandBaseWindow::OnCommand(id, code, value);
    }
}

// ---- Search window --------------------------------------------------------------------------------

CPlayerSearchWindow::CPlayerSearchWindow(const SPlayerSearchServices& services, SPlayerSearchCriteria& last)
    : m_services(services), m_last(last), m_criteria(last)
{
    // The widest status caption sets the width of the left column. Create and the layout both
    // build on it, so it has to be measured here.
    for (DWORD caption : kStatusCaptions)
        m_nCaptionWidth = std::max(m_nCaptionWidth, MeasureTextWidth(Message(caption).GetString()));
    if (const CStillCache* faces = GetStillCache(5)) m_nButtonWidth = int(faces->GetImageSize(0, 175).cx);
}

CPlayerSearchWindow::~CPlayerSearchWindow()
{
    // The result window was created with this window as its parent, so it goes first, while the
    // parent is still whole.
    m_result.reset();
    EndFromDestructor();
}

BOOL CPlayerSearchWindow::Create(CDxWindow* parent)
{
    // With a caption width of 80 and a button width of 20, the width passed is 80 + 40 + 246 =
    // 366.
    return CDxWindow::Create(CenteredCommandWindowRect(m_nCaptionWidth + 2 * m_nButtonWidth + 246, 278), MODE_TOP,
                             kStyle, WINDOW_ID, parent);
}

void CPlayerSearchWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    const int w = m_nCaptionWidth;
    static const SCommandButtonPair kButtons[] = {{229, ID_SEARCH}, {13, ID_CLOSE}};
    CreateCommandButtons(kButtons, 2);
    // The gap of 48 leaves room for the maximum's text between the buttons. With w = 80 and a
    // button width of 20 they start at 256 and 324, and the text at 280.
    const SButtonDef range[] = {{175, ID_MINIMUM, short(w + 176), 200, FALSE},
                                {175, ID_MAXIMUM, short(w + 176 + m_nButtonWidth + 48), 200, FALSE}};
    AddButtons(range, 2, 0x100000);
    for (int i = 0; i < kNations; ++i) AddCheckBox(POINT{24 + 50 * i, 40}, 0x10000, ID_NATION + i, this);
    AddCheckBox(POINT{24, 96}, 0x10000, ID_STATUS_FILTER, this);
    AddCheckBox(POINT{w + 126, 96}, 0x10000, ID_LEVEL_FILTER, this);
    for (int i = 0; i < kStatuses; ++i) AddRadioButton(POINT{44, 116 + 20 * i}, 0x120000, ID_STATUS + i, this);
    for (int i = 0; i < 4; ++i) AddRadioButton(POINT{w + 146, 116 + 20 * i}, 0x120000, ID_LEVEL_KIND + i, this);
    Refresh();
}

// A reversed range marks both bounds, while a value over the limit marks only itself: with a limit
// of 100, 50 to 40 colours both and 40 to 120 just the maximum. With the filter off both are grey.
D3DCOLOR CPlayerSearchWindow::BoundColour(WORD value) const
{
    if (!m_criteria.levelFilter) return kGrey;
    return m_criteria.levelMax < m_criteria.levelMin || value > m_criteria.Limit() ? kInvalid : kWhite;
}

// Redraws the labels and sets every control from m_criteria. Handlers change the criteria first
// and then call this, so the controls hold no state of their own that counts.
void CPlayerSearchWindow::Refresh()
{
    const int w = m_nCaptionWidth;
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        // Both ids must go before redrawing, or each change would pile a new set of parts on the
        // old one.
        list->RemoveById(ID_DRAWN, TRUE);
        list->RemoveById(ID_FLAG, TRUE);
        const auto mark = [](CDrawPrimitive* p) {
            if (p) p->SetId(ID_DRAWN);
        };
        static const SLabelBoxEntry kCaptions[] = {{16, 16, 846, ID_DRAWN}, {16, 72, 848, ID_DRAWN}};
        AddLabelBoxes(*list, kCaptions, 2, 0, 1, 16);
        mark(list->AddVerticalLine(w + 106, 96, 4, 128, 2, kWhite));
        for (int i = 0; i < kNations; ++i)
            if (CSprite* flag = list->AddSprite(DWORD(GetRankGraphicId(i + 1)), 42 + 50 * i, 40, 3, kWhite)) {
                flag->SetId(ID_FLAG);
                flag->SetUserValue(DWORD(i + 1));
            }
        mark(list->AddMessageText(845, 44, 96, 3, kWhite, -1));
        for (int i = 0; i < kStatuses; ++i) {
            mark(list->AddSprite(kStatusIcons[i], 64, 116 + 20 * i, 3, kWhite));
            mark(list->AddMessageText(kStatusCaptions[i], 90, 116 + 20 * i, 3, kWhite, -1));
        }
        mark(list->AddMessageText(622, w + 146, 96, 3, kWhite, -1));
        for (int k = 0; k < 3; ++k) {
            mark(list->AddSprite(DWORD(111 + k), w + 166, 116 + 20 * k, 3, kWhite));
            const int right = w + 166 + int(GetGraphicSize(DWORD(111 + k)).cx) + 4;
            mark(list->AddMessageText(DWORD(9009 + k), right, 116 + 20 * k, 3, kWhite, -1));
        }
        mark(list->AddMessageText(9012, w + 166, 176, 3, kWhite, -1));
        if (CSprite* box = list->AddSprite(386, w + 146, 200, 3, kWhite)) {
            box->SetSize(2 * m_nButtonWidth + 80, 20);
            box->SetId(ID_DRAWN);
        }
        const CString minimum = tavernhelp::Printf("%3d", int(m_criteria.levelMin));
        // The wave belongs to the maximum's text, so the two bounds are separate parts and can
        // take different colours.
        CString maximum;
        maximum += kWave;
        maximum += tavernhelp::Printf("%3d", int(m_criteria.levelMax));
        if (CDrawPrimitive* text =
                list->AddText(minimum.GetString(), w + 148, 202, 3, BoundColour(m_criteria.levelMin), -1)) {
            text->SetId(ID_DRAWN);
            text->SetUserValue(ID_MINIMUM);
        }
        if (CDrawPrimitive* text = list->AddText(maximum.GetString(), w + m_nButtonWidth + 180, 202, 3,
                                                 BoundColour(m_criteria.levelMax), -1)) {
            text->SetId(ID_DRAWN);
            text->SetUserValue(ID_MAXIMUM);
        }
    }
    for (int i = 0; i < kNations; ++i) SetButton(*this, ID_NATION + i, m_criteria.nations[i] ? 1 : 0, -1);
    const int status = m_criteria.statusFilter ? 1 : 0;
    const int level = m_criteria.levelFilter ? 1 : 0;
    SetButton(*this, ID_STATUS_FILTER, status, -1);
    SetButton(*this, ID_LEVEL_FILTER, level, -1);
    // The chosen status stays checked while its filter is off and is only disabled, so switching
    // the filter back on restores the choice. The level kinds work the same way.
    for (int i = 0; i < kStatuses; ++i) SetButton(*this, ID_STATUS + i, m_criteria.statusIndex == i ? 1 : 0, status);
    for (int i = 0; i < 4; ++i) SetButton(*this, ID_LEVEL_KIND + i, m_criteria.levelKind == i ? 1 : 0, level);
    SetButton(*this, ID_MINIMUM, -1, level);
    SetButton(*this, ID_MAXIMUM, -1, level);
    SetButton(*this, ID_SEARCH, -1, m_criteria.CanSearch() ? 1 : 0);
}

void CPlayerSearchWindow::OpenCalc(int button)
{
    CDxWindow* control = GetDlgItem(button);
    if (!control) return;
    RECT rect{};
    control->GetWindowRect(&rect);
    if (m_calc.HasParentOrChild()) m_calc.Destroy();
    // The button's id travels with the calculator and comes back as the command's value, which
    // tells OnCommand which bound to set.
    m_calc.CreatePopup(POINT{rect.left, rect.bottom}, ID_CALC, SCalcParam(m_criteria.Limit(), 0, DWORD(button)), this);
}

void CPlayerSearchWindow::Search()
{
    if (!m_criteria.CanSearch()) return;
    // The remembered criteria change only here, so edits that were never searched with are
    // forgotten when the window closes.
    m_last = m_criteria;
    m_result.reset();
    m_result = std::make_unique<CPlayerSearchResultWindow>(m_services, m_criteria);
    // If creation fails, this window is still visible, because it is hidden only after the result
    // window is up.
    if (!m_result->Create(this, WINDOW_ID)) {
        m_result.reset();
        return;
    }
    m_result->ShowWindow(SHOW_ACTIVATE);
    CDxWindow::ShowWindow(SHOW_HIDE);
}

BOOL CPlayerSearchWindow::OnWindowAnswer(const SCommandWindowAnswer& answer)
{
    CPlayerSearchResultWindow* result = m_result.get();
    if (!result || answer.records.empty()) return TRUE;
    // The pointer form of any_cast gives null instead of throwing when the record holds another
    // type. The type must match exactly: a pointer stored as a derived reply class would not be
    // found.
    const auto* reply = std::any_cast<const CResultNotifyObj*>(&answer.records[0]);
    if (!reply || !*reply) return TRUE;
    if (const auto* ids = dynamic_cast<const CPlayerIDNotifyObj*>(*reply)) return result->OnSearchResult(*ids);
    if (const auto* names = dynamic_cast<const CPlayerNameNotifyObj*>(*reply)) return result->OnPlayerNames(*names);
    if (const auto* data = dynamic_cast<const CPlayerDataNotifyObj*>(*reply)) return result->OnPlayerData(*data);
    if (const auto* comments = dynamic_cast<const CPlayerCommentNotifyObj*>(*reply))
        return result->OnPlayerComments(*comments);
    if (const auto* recruit = dynamic_cast<const CPlayerRecruitNotifyObj*>(*reply)) {
        CPlayerSearchRecruitWindow& window = result->GetRecruitWindow();
        // A notice that arrives after the popup was closed, or one that OnRecruit refuses, goes to
        // the failure path. The first test keeps a late reply from being written into a closed
        // popup.
        if (!window.HasParentOrChild() || !window.OnRecruit(*recruit)) result->OnRecruitFailed(recruit);
    }
    return TRUE;
}

void CPlayerSearchWindow::OnTimer(DWORD ms)
{
    CCommandBaseWindow::OnTimer(ms);
    if (!IsActive()) return;
    tavernhelp::HoverHelp(*this, [this](DWORD id, DWORD user) {
        if (id == ID_FLAG && user >= 1) return NationName(m_services.core, user);
        return CString();
    });
}

void CPlayerSearchWindow::OnCommand(int id, int code, int value)
{
    if (id >= ID_NATION && id < ID_NATION + kNations) {
        if (code == 0) {
            LONG& on = m_criteria.nations[id - ID_NATION];
            on = on ? 0 : 1;
            Refresh();
        }
        return;
    }
    if (id >= ID_STATUS && id < ID_STATUS + kStatuses) {
        if (code == 0) {
            m_criteria.statusIndex = id - ID_STATUS;
            Refresh();
        }
        return;
    }
    if (id >= ID_LEVEL_KIND && id < ID_LEVEL_KIND + 4) {
        if (code == 0) {
            m_criteria.levelKind = id - ID_LEVEL_KIND;
            Refresh();
        }
        return;
    }
    switch (id) {
    case ID_STATUS_FILTER:
    case ID_LEVEL_FILTER:
        if (code == 0) {
            LONG& filter = id == ID_STATUS_FILTER ? m_criteria.statusFilter : m_criteria.levelFilter;
            filter = filter ? 0 : 1;
            Refresh();
        }
        return;
    case ID_MINIMUM:
    case ID_MAXIMUM:
        if (code == 0) OpenCalc(id);
        return;
    case ID_CALC:
        if (code == CRyCalcWin::CODE_OK) {
            // Clamped before narrowing to 16 bits: 70000 becomes 65535, where a plain cast would
            // wrap it to 4464.
            const WORD bound = WORD(std::min<DWORD>(m_calc.GetValue(), 0xFFFF));
            if (DWORD(value) == DWORD(ID_MINIMUM)) m_criteria.levelMin = bound;
            if (DWORD(value) == DWORD(ID_MAXIMUM)) m_criteria.levelMax = bound;
            // The calculator is destroyed only after its value has been read.
            m_calc.Destroy();
            Refresh();
        } else if (code == CRyCalcWin::CODE_CANCEL) {
            m_calc.Destroy();
        }
        return;
    case ID_SEARCH:
        if (code == 0) Search();
        return;
    default: CCommandBaseWindow::OnCommand(id, code, value);
    }
}

int CPlayerSearchWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(1537, 0);
    CommandRun().CancelCommand();
    return 1;
}

void RegisterPlayerSearchWindows(CCommandWindowFactory& factory, SPlayerSearchServices services)
{
    // The last search's criteria live as long as the factory's entry: each new
    // search window starts from them.
    auto last = std::make_shared<SPlayerSearchCriteria>();
    // The lambda shares ownership of the criteria, and each window refers to them through *last,
    // so a window must not outlive the factory's entry.
    factory.Register("CPlayerSearchWindow",
                     [services, last](const SCommandWindowInit&) -> std::unique_ptr<ICommandWindow> {
                         auto window = std::make_unique<CPlayerSearchWindow>(services, *last);
                         // On failure the unique_ptr deletes the half-made window, and the
                         // factory's caller receives null.
                         if (!window->Create(CDxWindowManager::GetInstance().GetRootWindow())) return nullptr;
                         return window;
                     });
}
