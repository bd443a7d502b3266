/*
 * Runs the dialog in which a player fills and prices a stall, from fetching the items behind their
 * keys to submitting the result. OnTimer sends key batches until each item has arrived through
 * OnWindowAnswer and OnDetails, and then BuildContents creates the grids and the comment box. From
 * then on OnCommand moves wares between the belongings and stall lists, and UpdateTotals must
 * follow every move because it refreshes the sum, the buttons and both grids. The received stall
 * is kept untouched as the reference for spotting changes. Sending ends the command and with it
 * the window, so it has to be the last step of any path.
 */
#include "windows/shop/bazaarwindows.h"

#include <algorithm>
#include <string_view>

#include "common/utf8.h"
#include "data/formatmsg.h"
#include "data/rulehelpers.h"
#include "data/wordcheck.h"
#include "draw2d/drawmanagers.h"
#include "draw2d/rows.h"
#include "game/commands/commandsends.h"
#include "game/commands/commandsubmissions.h"
#include "net/protocol/uifields.h"
#include "settings/sound/soundsystem.h"
#include "ui/screenoverlays.h"
#include "windows/shop/shopwindowparts.h"

IMPLEMENT_DYNAMIC(CBazaarSettingWin, CCommandBaseWindow)
IMPLEMENT_DYNAMIC(CBazaarInfoWindow, CCommandBaseWindow)

using namespace shopparts;

namespace {

constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr D3DCOLOR kRed = 0xFFFF8080;
constexpr D3DCOLOR kBlack = 0xFF000000;
constexpr DWORD kWindowStyle = 0x10;
constexpr DWORD kGoldIcon = 142;
constexpr int kSoundRefused = 1539;
constexpr int kGroupGoods = 2;
constexpr int kKindShipTicket = 12;
// The comment: fewer UTF-8 bytes than this, narrower and lower than these
// pixels.
constexpr int kCommentBytes = 49;
constexpr LONG kCommentWidth = 129;
constexpr LONG kCommentHeight = 17;

}  // namespace

// ---- The setting dialog ------------------------------------------------------------------------

CBazaarSettingWin::~CBazaarSettingWin() { EndFromDestructor(); }

BOOL CBazaarSettingWin::IsLargeSetting() const
{
    const SBazaarSetting& setting = GetSetting();
    // One factor is widened before the multiplication, so the product cannot overflow 32 bits.
    // 2,000 pieces at 50,000 make exactly 100,000,000 and do not count as large; one more gold
    // does.
    return LONGLONG(setting.quantity) * setting.price >= kLargeTotal + 1;
}

// ---- The own stall -----------------------------------------------------------------------------

CBazaarInfoWindow::CBazaarInfoWindow(const CBazaarInfoData& data) : m_data(data)
{
    // The fetch numbers the keys of all three lists in one run: stall first, then the first and
    // second belongings lists. ListOf and KeyAt translate such an index back.
    int count = 0;
    for (int l = 0; l < KEY_LISTS; ++l) count += int(m_data.GetKeyList(l).GetSize());
    m_fetch.Reset(count);
    for (int i = 0; i < count; ++i)
        if (KeyAt(i).m_dwState != CDetailFetch::STATE_ASK) m_fetch.MarkAnnounced(i);
}

CBazaarInfoWindow::~CBazaarInfoWindow() { EndFromDestructor(); }

// Subtracts list sizes until the index fits. With sizes 4, 3 and 5, index 5 becomes 1 after the
// first list and so lies in list 1. An index past the last key gives -1.
int CBazaarInfoWindow::ListOf(int index) const
{
    for (int l = 0; l < KEY_LISTS; ++l) {
        const int size = int(m_data.GetKeyList(l).GetSize());
        if (index < size) return l;
        index -= size;
    }
    return -1;
}

// The index must be below the total number of keys, since the list number from ListOf is used
// without a check. The returned reference is to the window's own key, so state changes written
// through it persist.
SIndexPack& CBazaarInfoWindow::KeyAt(int index)
{
    const int list = ListOf(index);
    for (int l = 0; l < list; ++l) index -= int(m_data.GetKeyList(l).GetSize());
    return m_data.GetKeyList(list)[index];
}

BOOL CBazaarInfoWindow::Create(CDxWindow* parent)
{
    return CDxWindow::Create(CenteredCommandWindowRect(WIDTH, HEIGHT), MODE_TOP, kWindowStyle, WINDOW_ID, parent);
}

void CBazaarInfoWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    if ((m_data.GetValue1() & FLAG_OPEN) != 0) {
        static const SCommandButtonPair kButtons[] = {{169, ID_UPDATE}, {133, ID_CLOSE_STALL}, {4, ID_CLOSE}};
        CreateCommandButtons(kButtons, 3);
    } else {
        static const SCommandButtonPair kButtons[] = {{97, ID_OPEN}, {4, ID_CLOSE}};
        CreateCommandButtons(kButtons, 2);
    }
    // Only one of the two buttons exists, depending on FLAG_OPEN, hence the null test. It stays
    // disabled while the items are being fetched; UpdateButtons decides on it once the contents
    // are built.
    for (int id : {int(ID_OPEN), int(ID_UPDATE)})
        if (CDxWindow* button = GetDlgItem(id)) button->EnableWindow(FALSE);
    if (CDxWindow* close = GetDlgItem(ID_CLOSE)) close->SetFocus();
}

void CBazaarInfoWindow::OnDestroy()
{
    // The setting dialog holds a plain pointer to a belongings item, so it goes before the lists
    // that own the items are emptied.
    if (m_setting.HasParentOrChild()) m_setting.Destroy();
    if (m_message.HasParentOrChild()) m_message.Destroy();
    m_belongings.DeleteAll();
    m_stall.DeleteAll();
    m_received.DeleteAll();
    CCommandBaseWindow::OnDestroy();
}

int CBazaarInfoWindow::Close(int withSound) { return shopparts::HideAndEndCommand(*this, withSound); }

int CBazaarInfoWindow::GetFetchState() const { return FetchState(m_fetch); }

int CBazaarInfoWindow::RequestNextDetails(const std::vector<int>& batch)
{
    // Splits the batch by list, because the request carries a separate key array for each one. The
    // arrays are only pointed to, so these vectors must outlive the send call.
    std::vector<CItemID> keys[KEY_LISTS];
    for (int i : batch) keys[ListOf(i)].push_back(KeyAt(i).m_key);
    SUICommandItems lists;
    for (int l = 0; l < KEY_LISTS; ++l) {
        lists.pKeys[l] = keys[l].data();
        lists.nKeys[l] = int(keys[l].size());
    }
    const int serial = CommandSends().SendCommandItems(lists);
    // Keys are marked as asked only when the send gave a positive serial; otherwise their states
    // stay as they were.
    if (serial > 0)
        for (int i : batch) KeyAt(i).m_dwState = CDetailFetch::STATE_ASKED;
    return serial;
}

void CBazaarInfoWindow::OnTimer(DWORD /*ms*/)
{
    // The fetch stands in for the request time-out of the base.
    if (IsErrorShown()) return;
    // After the build the timer only serves hover texts, and the fetch is never ticked again.
    if (m_bBuilt) {
        if (IsActive()) ShowHoverText();
        return;
    }
    const CDetailFetch::EStep step = TickDetailFetch(
        *this, m_fetch, [this](const std::vector<int>& batch) { return RequestNextDetails(batch); }, TRUE);
    if (step == CDetailFetch::EStep::Complete) BuildContents();
}

void CBazaarInfoWindow::ShowHoverText()
{
    CDrawPrimitive* hit = HoveredPrimitive(*this);
    if (hit && (hit->GetId() & HELP_ID) != 0 && hit->GetUserValue() == 0)
        ShowTooltip(hit->GetScreenRect(), FormatGameMessage(424));
}

BOOL CBazaarInfoWindow::OnWindowAnswer(const SCommandWindowAnswer& answer)
{
    // Answers to other operations are reported as taken, so they do not count as a failure here.
    if (std::string_view(answer.operation) != "DeliverBazaarInfo") return TRUE;
    const CBazaarItemList* lists[KEY_LISTS] = {RecordAt<CBazaarItemList>(answer, 0),
                                               RecordAt<CBazaarItemList>(answer, 1),
                                               RecordAt<CBazaarItemList>(answer, 2)};
    // Without all three lists there is nothing to store, and the answer is judged by its result
    // code alone.
    if (!lists[0] || !lists[1] || !lists[2]) return answer.result == 1;
    return OnDetails(*lists[0], *lists[1], *lists[2], answer.serial, answer.result) != 0;
}

void CBazaarInfoWindow::AddListItem(CBazaarItemList& list, const CItemBaseData& item)
{
    // An item with count 0 is left out of the lists, but OnDetails has already matched its key, so
    // the fetch does not go on waiting for it.
    if (item.GetCount() == 0) return;
    std::unique_ptr<CItemBaseData> copy = CreateItemCopy(&item);
    if (!copy) return;
    // Worn equipment (1) and equipment that cannot be sold (3) are marked;
    // so are a ship part's condition and a ship ticket that is not
    // available.
    copy->SetBadge(GetHongShopBadge(*copy, TRUE));
    MarkShipPartCondition(*copy, LONG(m_data.GetValue2()));
    if (GetItemKind(copy->GetItemId()) == kKindShipTicket && copy->GetAvailable() == 0) copy->SetBadge(1);
    list.AppendItem(std::move(copy));
    list.Sort();
}

int CBazaarInfoWindow::OnDetails(const CItemPtrList& stall, const CItemPtrList& first, const CItemPtrList& second,
                                 int serial, int result)
{
    // An answer whose serial the fetch does not accept is ignored, which is not an error.
    if (!m_fetch.Accepts(serial)) return 1;
    if (result != 1) return 0;
    const CItemPtrList* lists[KEY_LISTS] = {&stall, &first, &second};
    int begin = 0;
    for (int l = 0; l < KEY_LISTS; ++l) {
        // Each answer list may only match keys from its own stretch of the fetch numbering. With
        // sizes 4, 3 and 5 the stretches are 0 to 3, 4 to 6 and 7 to 11.
        const int end = begin + int(m_data.GetKeyList(l).GetSize());
        for (int r = 0; r < lists[l]->GetCount(); ++r) {
            const CItemBaseData* item = lists[l]->GetAt(r);
            const int found =
                m_fetch.ReceiveAsked(begin, end, [&](int i) { return KeyAt(i).m_key == item->GetItemKey(); });
            if (found < 0) return 0;
            // Stall items are stored twice as separate copies: m_stall is edited by the player,
            // while m_received stays as it came for IsChanged to compare with.
            if (l == 0) {
                AddListItem(m_stall, *item);
                AddListItem(m_received, *item);
            } else {
                AddListItem(m_belongings, *item);
            }
        }
        begin = end;
    }
    m_fetch.EndAnswer();
    // Copies the fetch's states back into the keys, so both records agree after the answer.
    for (int i = 0; i < m_fetch.GetCount(); ++i) KeyAt(i).m_dwState = DWORD(m_fetch.GetState(i));
    return 1;
}

void CBazaarInfoWindow::BuildContents()
{
    // Set first, because UpdateTotals draws the total only when this flag is set, and because it
    // keeps OnTimer from building a second time.
    m_bBuilt = TRUE;
    HideNetWait();
    CreateShowGrids(*this, m_belongingsGrid, ID_BELONGINGS, m_stallGrid, RECT{372, 40, 604, 160}, ID_STALL);
    DrawStatic();
    if (!m_comment.HasParentOrChild() && m_comment.Create(RECT{376, 196, 520, 228}, 0x68, ID_COMMENT, this)) {
        m_comment.ShowWindow(SHOW_NOACTIVATE);
        // From here on CommentText reads the edit box, so it has to start with the received
        // comment or IsChanged would report an edit nobody made.
        m_comment.SetText(m_data.GetName().GetString());
        m_comment.SetFocus();
    }
    UpdateTotals();
    m_belongingsGrid.SetFocus();
}

void CBazaarInfoWindow::DrawStatic()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    list->AddVerticalLine(344, 16, 4, 312, 1, kWhite);
    list->AddSprite(525, 328, 80, 2, kWhite);
    list->AddSprite(524, 328, 100, 2, kWhite);
    list->AddLabelBoxXYWH(16, 16, 304, 20, 2, 423, 16, 0, kBlack);
    list->AddLabelBoxXYWH(372, 16, 232, 20, 2, 458, 16, 0, kBlack);
    // HELP_ID with user value 0 is the pair ShowHoverText tests for, so pointing at this row
    // brings up its tooltip.
    const SIconGoldRow gold{PlayerGold(), kGoldIcon, HELP_ID, 0, kWhite};
    AddIconGoldRowRight(*list, gold, 604, 328, 3);
    static const SLabelBoxEntry kCaption[] = {{372, 176, 3246, 0}};
    AddLabelBoxes(*list, kCaption, 1, 0, 2, 16);
}

LONGLONG CBazaarInfoWindow::SumStall() const
{
    LONGLONG total = 0;
    // Stops after the entry that passes the limit, so a large result is only a lower bound. Three
    // entries worth 60,000,000 each return 120,000,000. Callers may rely on it for the comparison
    // with kLargeTotal, not for the exact sum.
    for (int i = 0; i < m_stall.GetCount() && total <= kLargeTotal; ++i) {
        const CItemBaseData* entry = m_stall.GetAt(i);
        total += ClampInt64To999999999(entry->GetUnitPrice()) * LONGLONG(entry->GetCount());
    }
    return ClampInt64To999999999(total);
}

void CBazaarInfoWindow::UpdateTotals()
{
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT); list && m_bBuilt) {
        // Removes the previous total and warning together; the warning is given the same id below
        // for that purpose.
        list->RemoveById(TOTAL_ID, TRUE);
        const LONGLONG total = SumStall();
        const BOOL large = total > kLargeTotal;
        const CString caption(FormatGameMessage(514));
        // The displayed figure stops at 100,000,000, and the colour tells the cases apart: a sum
        // of exactly 100,000,000 is white, while 120,000,000 shows the same number in red with the
        // warning.
        const SIconCaptionGoldRow row{total > kLargeTotal - 1 ? kLargeTotal : total,
                                      kNoIcon,
                                      caption.GetString(),
                                      TOTAL_ID,
                                      0,
                                      kWhite,
                                      large ? kRed : kWhite};
        AddIconCaptionGoldRowRight(*list, row, 604, 308, 3);
        if (large)
            if (CDrawPrimitive* warning = list->AddMessageText(3239, 372, 243, 3, kRed, -1)) warning->SetId(TOTAL_ID);
    }
    UpdateButtons();
    if (m_belongingsGrid.HasParentOrChild()) m_belongingsGrid.Rebuild(m_belongings, &m_stall);
    if (m_stallGrid.HasParentOrChild()) m_stallGrid.Rebuild(m_stall, nullptr);
}

CString CBazaarInfoWindow::CommentText() const
{
    // Before the edit box exists the received comment stands in for its text.
    return m_comment.HasParentOrChild() ? CString(m_comment.GetText().c_str()) : m_data.GetName();
}

BOOL CBazaarInfoWindow::IsChanged() const
{
    return !m_stall.SameContents(m_received) || CommentText() != m_data.GetName();
}

void CBazaarInfoWindow::UpdateButtons()
{
    if ((m_data.GetValue1() & FLAG_OPEN) != 0) {
        if (CDxWindow* update = GetDlgItem(ID_UPDATE)) update->EnableWindow(IsChanged() ? 1 : 0);
    } else if (CDxWindow* open = GetDlgItem(ID_OPEN)) {
        // Opening needs at least one ware on the stall as well as permission in the opening data,
        // whereas Update above depends only on a change.
        open->EnableWindow(!m_stall.IsEmpty() && (m_data.GetValue1() & FLAG_ALLOWED) != 0 ? 1 : 0);
    }
}

DWORD CBazaarInfoWindow::CheckCommentText(const CString& text)
{
    // An empty comment is allowed and skips every check.
    if (text.IsEmpty()) return 0;
    CStringA utf8;
    // At most 48 bytes pass, so the number of characters depends on the script: 16 characters of
    // three bytes fit, 17 make 51 bytes and are refused. Line breaks count here, although the
    // measurement below drops them.
    if (!EncodeUtf8(text.GetString(), utf8, text.GetLength()) || utf8.GetLength() >= kCommentBytes) return 861;
    // Measured as one line.
    CString line;
    for (int i = 0; i < text.GetLength(); ++i)
        if (text[i] != u'\r' && text[i] != u'\n') line += text[i];
    RECT r{0, 0, 0, 0};
    GetFontManager().MeasureText(line.GetString(), &r, 0, -1, -1);
    if (r.right - r.left >= kCommentWidth || r.bottom - r.top >= kCommentHeight) return 861;
    return IsAllowedText(text.GetString()) ? 0 : 862;
}

LONGLONG CBazaarInfoWindow::GetPriceLimit(const CItemBaseData& item)
{
    // Wares that are not countable may cost up to 10,000,000. For countable ones the limit applies
    // to a single piece, and the goods group has the lower one.
    if (!item.IsCountable()) return 10000000;
    return GetItemKindGroup(item.GetItemId()) == kGroupGoods ? 30000 : 50000;
}

void CBazaarInfoWindow::OpenSetting(CItemBaseData* item)
{
    if (!item || m_belongings.IndexOf(item) < 0) return;
    SBazaarSetting setting;
    setting.price = 0;
    setting.quantity = 1;
    setting.minPrice = 1;
    setting.maxPrice = GetPriceLimit(*item);
    setting.minQuantity = 1;
    setting.maxQuantity = item->GetCount();
    setting.ware = item;
    if (item->IsCountable()) {
        // A countable ware starts from what the stall already holds, and the maximum covers both
        // sides. With 30 on the stall at 200 and 70 in the belongings, the dialog opens with price
        // 200, quantity 30 and maximum 100.
        setting.quantity = 0;
        if (const CItemBaseData* entry = FindBazaarItem(m_stall, *item)) {
            setting.price = entry->GetUnitPrice();
            setting.quantity = entry->GetCount();
            setting.maxQuantity = entry->GetCount() + item->GetCount();
        }
    }
    if (m_setting.HasParentOrChild()) m_setting.Destroy();
    if (!m_setting.CreateAt(setting, this)) return;
    m_setting.ShowWindow(SHOW_ACTIVATE);
    // The stall window stays disabled while the dialog is up; CloseSetting enables it again.
    EnableWindow(0);
}

void CBazaarInfoWindow::CloseSetting()
{
    if (m_setting.HasParentOrChild()) m_setting.Destroy();
    SetActiveWindow();
    EnableWindow(1);
}

// n is the new stall quantity, not an addition. With 30 on the stall and 70 in the belongings, n =
// 50 first merges all 100 into the belongings item, then puts a copy of 50 on the stall and leaves
// 50 behind. A quantity above 100 returns before anything has changed.
void CBazaarInfoWindow::PutOnStall(CItemBaseData* item, LONG n)
{
    if (!item || n < 1 || m_belongings.IndexOf(item) < 0) return;
    if (CItemBaseData* entry = FindBazaarItem(m_stall, *item)) {
        if (entry->GetCount() + item->GetCount() < n) return;
        item->SetCount(item->GetCount() + entry->GetCount());
        std::unique_ptr<CItemBaseData> old;
        m_stall.RemoveQuantity(entry, entry->GetCount(), old);
    } else if (item->GetCount() < n) {
        return;
    }
    // The copy is taken before the removal below, which may use up the whole item and take it out
    // of the belongings.
    std::unique_ptr<CItemBaseData> copy = CreateItemCopy(item);
    if (copy) {
        copy->SetCount(n);
        m_stall.AddItem(copy);
    }
    std::unique_ptr<CItemBaseData> emptied;
    m_belongings.RemoveQuantity(item, n, emptied);
    UpdateTotals();
}

// Moves the whole entry back, whatever its count. If the stall does not hand the entry over, the
// belongings and the display stay as they are.
void CBazaarInfoWindow::TakeOffStall(CItemBaseData* entry)
{
    if (!entry) return;
    std::unique_ptr<CItemBaseData> back;
    if (!m_stall.RemoveQuantity(entry, entry->GetCount(), back) || !back) return;
    m_belongings.AddItem(back);
    UpdateTotals();
}

void CBazaarInfoWindow::Open()
{
    // Stored before the checks because a confirmed question goes straight to SendStall, which
    // reads this flag.
    m_nOpen = 1;
    if (const DWORD refused = CheckCommentText(CommentText()); refused != 0) {
        PlaySoundEffect(kSoundRefused, 0);
        if (!m_message.HasParentOrChild() && m_message.Create(ID_MESSAGE, this, FormatGameMessage(refused), 1))
            m_message.ShowWindow(SHOW_ACTIVATE);
        // Input stays blocked until CloseMessage, so the player has to acknowledge the refusal
        // before correcting the comment.
        EnableWindow(0);
        return;
    }
    // Nothing is sent yet; the ID_QUESTION branch of OnCommand sends the stall on code 0 and drops
    // the question on code 1.
    if (SumStall() > kLargeTotal) {
        m_question.AskOver(ID_QUESTION, this, FormatGameMessage(3214));
        return;
    }
    SendStall();
}

void CBazaarInfoWindow::CloseMessage()
{
    if (m_message.HasParentOrChild()) m_message.Destroy();
    EnableWindow(1);
    SetActiveWindow();
}

// Sends the stall as it stands, with m_nOpen saying whether it opens or closes, so the flag must
// be set beforehand. Callers must return at once without touching a member, because the window is
// gone afterwards.
void CBazaarInfoWindow::SendStall()
{
    std::vector<SPricedKey> entries;
    for (int i = 0; i < m_stall.GetCount(); ++i) {
        const CItemBaseData* entry = m_stall.GetAt(i);
        SPricedKey key;
        key.key = entry->GetItemKey();
        key.wCount = WORD(entry->GetCount());
        key.dwPrice = ClampUInt64To999999999(ULONGLONG(entry->GetUnitPrice()));
        entries.push_back(key);
    }
    // The submit ends the command, which destroys this window.
    CommandSubmissions().SubmitBazaarSetting(m_nOpen, entries, CommentText());
}

void CBazaarInfoWindow::OnCommand(int id, int code, int value)
{
    switch (id) {
    case ID_OPEN:
    case ID_UPDATE: {
        CDxWindow* button = GetDlgItem(id);
        // The button's state is tested again here, so a command that arrives while it is disabled
        // sends nothing.
        if (code == 0 && button && button->IsWindowEnabled()) Open();
        return;
    }
    case ID_CLOSE_STALL:
        if (code != 0) return;
        // Closing skips the comment check and the question about a large total, and sends the same
        // entries with the flag at 0.
        m_nOpen = 0;
        SendStall();
        return;
    case ID_QUESTION:
        if (code == 0) {
            SendStall();
        } else if (code == 1) {
            m_question.CloseOver(this);
        }
        return;
    case ID_MESSAGE:
        if (code == 0) CloseMessage();
        return;
    case ID_COMMENT:
        // Editing the comment alone can make the stall count as changed, so the Update button is
        // reconsidered on each change.
        if (code == CRyEditBox::CODE_CHANGED) UpdateButtons();
        return;
    case ID_BELONGINGS:
        if (code == CSelectGridChild::CODE_CLICK) OpenSetting(m_belongingsGrid.GetEntry(DWORD(value)));
        return;
    case ID_STALL:
        if (code == CSelectGridChild::CODE_CLICK) TakeOffStall(m_stallGrid.GetEntry(DWORD(value)));
        return;
    case CBazaarSettingWin::WINDOW_ID: {
        if (code != 0 && code != 1) return;
        // The setting is copied out first because CloseSetting destroys the dialog that holds it.
        // Both codes close the dialog, but only code 0 applies the values.
        const SBazaarSetting setting = m_setting.GetSetting();
        CloseSetting();
        // The ware is a plain pointer, so it is looked up in the belongings again before use. The
        // price is set on it first, so that the copy PutOnStall makes carries it.
        if (code == 0 && setting.ware && m_belongings.IndexOf(setting.ware) >= 0) {
            SetWarePrice(*setting.ware, setting.price);
            PutOnStall(setting.ware, setting.quantity);
        }
        return;
    }
    default: CCommandBaseWindow::OnCommand(id, code, value); return;
    }
}
