/*
 * Shows the trading houses offered to a company and sends the purchase of one of them. The window
 * copies the offer record, hands its hongs to the list and draws in two layers: fixed figures once
 * at creation, and selection figures that are removed and redrawn when the list reports a new
 * selection. A double click or the Buy button opens a yes/no question, and its yes submits the
 * house id. The window is disabled while that question is open, so each answer must either enable
 * it again or end the command. The sources are raw pointers that must outlive the window.
 */
#include "windows/shop/companybuyhong.h"

#include <algorithm>

#include "data/datacontext.h"
#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "data/rulehelpers.h"
#include "draw2d/drawmanagers.h"
#include "draw2d/rows.h"
#include "game/commands/commandrun.h"
#include "game/commands/commandsubmissions.h"
#include "settings/sound/soundsystem.h"
#include "ui/screenoverlays.h"
#include "windows/common/primitivetags.h"
#include "world/field/rymap.h"

IMPLEMENT_DYNAMIC(CListHongChild, CListBaseChild)
IMPLEMENT_DYNAMIC(CCompanyBuyHongWindow, CCommandBaseWindow)

namespace {

using windraw::FormatNumber;
using windraw::PartAt;
using windraw::Tag;

constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr D3DCOLOR kGrey = 0xFFA6A6A6;
// Marks a requirement or price that the company's figures do not meet. It is display only: Buy
// depends on the hong's own enabled flag.
constexpr D3DCOLOR kRed = 0xFFFF8080;
constexpr D3DCOLOR kBlack = 0xFF000000;
constexpr DWORD kWindowStyle = 0x10;
constexpr DWORD kListStyle = 0x10060;
constexpr DWORD kGoldIcon = 142;
constexpr DWORD kCoin = 340;
constexpr DWORD kHomeClassTwo = 148;
constexpr DWORD kHome = 235;
constexpr int kSoundClose = 1537;

// A null core in the sources means the data context's current one. Callers still test the result
// for null.
const CGameCore* CoreOf(const SHongWindowSources& sources)
{
    return sources.core ? sources.core : CDataContext::Current().GetGameCore();
}

// Reads the money afresh on each call. With no core or no character it gives 0, and a price above
// 0 then counts as too dear.
DWORD GoldOf(const SHongWindowSources& sources)
{
    const CGameCore* core = CoreOf(sources);
    const CCoreCharacter* own = core ? core->GetMyCharacter() : nullptr;
    return own ? DWORD(own->GetMoney()) : 0;
}

// The field's name: the world map's when it knows the field, else the
// town table's (empty when neither does).
CString FieldName(const SHongWindowSources& sources, DWORD fieldId)
{
    // An id the map does not know falls through to the core's table instead of ending here with no
    // name.
    if (sources.map)
        if (const CRyField* field = sources.map->FindField(int(fieldId))) return field->name;
    const CGameCore* core = CoreOf(sources);
    return core ? core->GetTownName(LONG(fieldId)) : CString();
}

// The pointer is borrowed from the string and lasts only as long as it does. A temporary may go
// straight into a drawing call, but text kept in a row struct needs a named CString that outlives
// the struct.
const WCHAR* Text(const CString& text) { return text.GetString(); }

}  // namespace

// ---- The rows ---------------------------------------------------------------------------------

CListHongItem::CListHongItem(const CHongData* hong, const SHongWindowSources& sources)
    : m_pHong(hong), m_sources(sources)
{
    // Picture, town, price, coin.
    static constexpr SPartDef kParts[] = {
        {0, 0, 0}, {52, 6, 0}, {224, 42, CItemParts::PART_BOTTOM_RIGHT}, {228, 26, 0}};
    // The order of the entries fixes the part numbers used in BuildParts. The town's x of 52 must
    // agree with NAME_X, from which Rebuild works out the row width.
    SetPrims(kParts, 4);
    SetDisabled(hong->m_dwEnabled == 0);
}

// Builds nothing when Place returns true. Otherwise the old primitives are cleared first, and each
// new one is stored under its part number.
void CListHongItem::BuildParts(const RECT& rect, CRyDrawLink* list)
{
    if (Place(rect, list)) return;
    ClearPrims();
    const CHongData& hong = *m_pHong;
    const D3DCOLOR colour = hong.m_dwEnabled ? kWhite : kGrey;
    SStillImageKey key;
    // Without an icon key part 0 stays empty, and the other parts are drawn all the same.
    if (hong.GetIcon(key))
        GetPrim(0).primitive =
            list->AddStillAt(int(key.m_nCache), DWORD(key.m_nSet), DWORD(key.m_nImage), PartAt(*this, 0), 12, colour);
    const CString town = FieldName(m_sources, hong.m_dwTownId);
    GetPrim(1).primitive = list->AddTextAt(Text(town), PartAt(*this, 1), 12, colour, -1);
    // The amount has 64 bits and the drawing call takes an int, so it is clamped before the cast:
    // 3,000,000,000 is drawn as 999,999,999.
    GetPrim(2).primitive =
        list->AddGold8RightAt(int(ClampInt64To999999999(hong.m_llAmount)), PartAt(*this, 2), 12, colour);
    GetPrim(3).primitive = list->AddSpriteAt(kCoin, PartAt(*this, 3), 12, colour);
}

// Ends the window here, while this class's members and overrides still exist; in a base destructor
// they would already be gone.
CListHongChild::~CListHongChild() { EndFromDestructor(); }

// The rows keep pointers into m_hongs, so that array may change only as part of a refill that
// replaces the rows too.
void CListHongChild::Rebuild(const CHongDataArray& hongs, const SHongWindowSources& sources)
{
    RefillItems(*this, ERefillSelection::Keep, [&] {
        // The copy must be complete before the first row takes an element's address.
        m_hongs.Copy(hongs);
        for (INT_PTR i = 0; i < m_hongs.GetSize(); ++i) {
            auto* row = new CListHongItem(&m_hongs[i], sources);
            row->SetUserData(DWORD(i));
            // A row is as wide as its name needs, but at least MIN_ROW_WIDTH: a 100 pixel name
            // gives 152 and so 244, a 200 pixel name gives 252.
            const int width = NAME_X + MeasureTextWidth(Text(FieldName(sources, m_hongs[i].m_dwTownId)));
            AddItem(row, std::max<int>(MIN_ROW_WIDTH, width));
        }
        UpdateScrollBars();
    });
}

// An index outside the array gives null, so Selected can pass the current selection on unchecked.
// The pointer is good until the next Rebuild.
const CHongData* CListHongChild::HongAt(int index) const
{
    return index >= 0 && index < m_hongs.GetSize() ? &m_hongs[index] : nullptr;
}

// ---- The window -------------------------------------------------------------------------------

CCompanyBuyHongWindow::CCompanyBuyHongWindow(const SHongWindowSources& sources, const SCompanyShopRecord& record)
    : m_sources(sources), m_record(record)
{}

CCompanyBuyHongWindow::~CCompanyBuyHongWindow() { EndFromDestructor(); }

BOOL CCompanyBuyHongWindow::Create(CDxWindow* parent)
{
    return CDxWindow::Create(CenteredCommandWindowRect(WIDTH, HEIGHT), MODE_TOP, kWindowStyle, WINDOW_ID, parent);
}

// The buttons and the list must exist before DrawSelection, which reads the list's selection and
// looks up the Buy button.
void CCompanyBuyHongWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    static const SCommandButtonPair kButtons[] = {{1, ID_BUY}, {4, ID_CLOSE}};
    CreateCommandButtons(kButtons, 2);
    DrawFixed();
    if (!m_list.HasParentOrChild() && m_list.Create(RECT{16, 40, 292, 328}, kListStyle, ID_LIST, this)) {
        m_list.ShowWindow(SHOW_NOACTIVATE);
        m_list.Rebuild(m_record.houses, m_sources);
        if (m_list.GetCount() > 0) m_list.SetCurSel(0);
        m_list.SetFocus();
    }
    // Called even when the list is empty or was not created: it then draws a price of 0 and
    // disables Buy.
    DrawSelection();
}

// Runs once, from OnCreate. Its primitives do not carry the selection ids, so they stay when
// DrawSelection clears its own.
void CCompanyBuyHongWindow::DrawFixed()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    list->AddVerticalLine(308, 16, 4, 328, 3, kWhite);
    list->AddHorizontalLine(328, 184, 360, 4, 3, kWhite);
    list->AddLabelBox(RECT{16, 16, 292, 36}, 2, 449, 16, 0, kBlack);
    static const SLabelBoxEntry kCaptions[] = {{328, 204, 711, 0}, {328, 72, 627, 0}, {328, 124, 628, 0}};
    AddLabelBoxes(*list, kCaptions, 3, 0, 2, 16);
    list->AddText(Text(m_record.text), 336, 228, 3, kWhite, -1);
    // The record's value is used as a field id. Only the map's field carries the kind class, so
    // there is no fallback to the town table: without a map or a known field the home line is left
    // out.
    if (const CRyField* home = m_sources.map ? m_sources.map->FindField(int(m_record.value)) : nullptr) {
        const BOOL classTwo = home->GetKindClass() == 2;
        Tag(list->AddSprite(classTwo ? kHomeClassTwo : kHome, 344, 248, 2, kWhite), HELP_ID,
            classTwo ? HELP_HOME_CLASS_TWO : HELP_HOME);
        list->AddText(Text(home->name), 364, 248, 3, kWhite, -1);
    }
    const CParamDigit members(m_record.grade);
    const CParamDigit limit(m_record.memberLimit);
    const CString memberText(FormatGameMessage(723, &members, &limit));
    // A tip value of 0 gives the row an id of 0, and ShowHoverText then passes it by.
    const SIconCaptionRow memberRow{kNoIcon,
                                    Text(memberText),
                                    m_record.tipValue1 ? HELP_ID : 0u,
                                    m_record.tipValue1 ? DWORD(HELP_MEMBERS) : 0u,
                                    kWhite,
                                    0};
    AddIconCaptionRow(*list, memberRow, 344, 268, 3);
    const CParamDigit value(LONG(m_record.companyValue));
    const CString valueText(FormatGameMessage(726, &value));
    const SIconCaptionRow valueRow{kNoIcon,
                                   Text(valueText),
                                   m_record.tipValue2 ? HELP_ID : 0u,
                                   m_record.tipValue2 ? DWORD(HELP_VALUE) : 0u,
                                   kWhite,
                                   0};
    // Places this row 16 pixels after the member row, which starts at 344: a member row 100 pixels
    // wide puts it at 460.
    AddIconCaptionRow(*list, valueRow, 360 + GetIconCaptionWidth(memberRow), 268, 3);
    const SIconGoldRow gold{GoldOf(m_sources), kGoldIcon, HELP_ID, HELP_GOLD, kWhite};
    AddIconGoldRowRight(*list, gold, 688, 344, 3);
}

// Redraws what depends on the selected row. The primitives made here are tagged with SELECTION_ID
// so that the next call can remove them; an untagged one would pile up under its successors.
void CCompanyBuyHongWindow::DrawSelection()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    list->RemoveById(SELECTION_ID, TRUE);
    list->RemoveById(SELECTION_VALUES_ID, TRUE);
    const CHongData* hong = m_list.HasParentOrChild() ? m_list.Selected() : nullptr;
    const DWORD gold = GoldOf(m_sources);
    if (hong) {
        const BYTE members = m_record.grade;
        SStillImageKey key;
        if (hong->GetIcon(key))
            Tag(list->AddStill(int(key.m_nCache), DWORD(key.m_nSet), DWORD(key.m_nImage), 328, 16, 3, kWhite),
                SELECTION_ID);
        Tag(list->AddText(Text(FieldName(m_sources, hong->m_dwTownId)), 380, 22, 3, kWhite, -1), SELECTION_ID);
        const CString capacity = FormatNumber("%3d", hong->m_byFirst);
        const CString capacityCaption(FormatGameMessage(857));
        // The capacity must hold all members: 20 places against 25 members is drawn in red, 25
        // against 25 in white.
        AddCaptionValueRow(*list,
                           SCaptionValueRow{Text(capacityCaption), Text(capacity), SELECTION_ID, 0, kWhite,
                                            hong->m_byFirst < members ? kRed : kWhite},
                           380, 44, 3);
        // Each pair: a count against the members, then a framed value
        // against the company value; only the first pair decides buyable.
        const struct {
            int y;
            BYTE count;
            DWORD value;
        } pairs[] = {{96, hong->m_bySecond, hong->m_dwFirstValue}, {148, hong->m_byThird, hong->m_dwSecondValue}};
        const CString countCaption(FormatGameMessage(613));
        const CString valueCaption(FormatGameMessage(725));
        // Here the comparison runs the other way from the capacity: the pair's count is a minimum,
        // so 30 needed against 25 members is red. Having exactly the needed count or company value
        // is enough.
        for (const auto& pair : pairs) {
            const CString count = FormatNumber("%3d", pair.count);
            const SCaptionValueRow countRow{
                Text(countCaption), Text(count), SELECTION_ID, 0, kWhite, members < pair.count ? kRed : kWhite};
            AddCaptionValueRow(*list, countRow, 336, pair.y, 3);
            const CString value = FormatNumber("%3d", int(pair.value));
            const SCaptionValueRow valueRow{Text(valueCaption),
                                            Text(value),
                                            SELECTION_ID,
                                            0,
                                            kWhite,
                                            m_record.companyValue < pair.value ? kRed : kWhite};
            const int x = 336 + GetCaptionValueRowWidth(countRow) + 16;
            // With a null value this row measures the caption alone. The frame adds a fixed 84
            // pixels to it, so its width does not change with the digits: a 60 pixel caption gives
            // a frame of 144.
            const SCaptionValueRow captionOnly{Text(valueCaption), nullptr, 0, 0, kWhite, kWhite};
            const RECT frame{x, pair.y, x + GetCaptionValueRowWidth(captionOnly) + 84, pair.y + kRowHeight};
            AddCaptionValueRowInRect(*list, valueRow, frame, 3);
        }
    }
    // With no selection the price row is still drawn, showing 0.
    const LONGLONG price = hong ? hong->m_llAmount : 0;
    const CString priceCaption(FormatGameMessage(504));
    // The price is clamped before the comparison, so the test uses the same upper limit as the
    // figure on screen.
    const BOOL shortOfGold = ULONGLONG(gold) < ClampUInt64To999999999(ULONGLONG(price));
    const SIconCaptionGoldRow priceRow{
        ClampInt64To999999999(price), kNoIcon, Text(priceCaption), SELECTION_ID, 0, kWhite,
        shortOfGold ? kRed : kWhite};
    AddIconCaptionGoldRowRight(*list, priceRow, 688, 324, 3);
    // The hong's flag alone decides; the colours chosen above have no part in it.
    if (CDxWindow* buy = GetDlgItem(ID_BUY)) buy->EnableWindow(hong && hong->m_dwEnabled ? 1 : 0);
}

// Opens the yes/no question whose answer comes back to OnCommand under ID_QUESTION. A question
// left from before is destroyed first, since the one member is used again.
void CCompanyBuyHongWindow::AskBuy()
{
    if (m_question.HasParentOrChild()) m_question.Destroy();
    if (!m_question.Create(ID_QUESTION, this, FormatGameMessage(4217))) return;
    // Disabled only once the question exists. If Create failed after this, nothing would be left
    // to enable the window again.
    EnableWindow(0);
    m_question.ShowWindow(SHOW_ACTIVATE);
}

// Routes the list, the Buy button and the question's answer; other ids, ID_CLOSE among them, go to
// the base class.
void CCompanyBuyHongWindow::OnCommand(int id, int code, int value)
{
    switch (id) {
    case ID_LIST:
        if (code == CListBaseChild::CODE_SELECT) {
            DrawSelection();
        } else if (code == CListBaseChild::CODE_DOUBLE_CLICK) {
            const CHongData* hong = m_list.Selected();
            // A double click does not pass through the Buy button, so the flag has to be tested
            // here as well.
            if (hong && hong->m_dwEnabled) AskBuy();
        }
        return;
    case ID_BUY:
        // A disabled button sends nothing.
        if (code == 0) {
            const CHongData* hong = m_list.Selected();
            if (hong && hong->m_dwEnabled) AskBuy();
        }
        return;
    case ID_QUESTION:
        // Code 0 is yes and code 1 is no. The hong is looked up again from the selection, as
        // AskBuy stores nothing.
        if (code == 0) {
            const CHongData* hong = m_list.Selected();
            // Ending the command destroys this window: nothing after.
            if (hong) {
                CommandSubmissions().SubmitBuyHong(hong->m_dwHouseId);
            } else {
                CommandRun().CancelCommand();
            }
        } else if (code == 1) {
            // A no undoes AskBuy: the question goes, and the window is enabled before it is made
            // active.
            m_question.Destroy();
            EnableWindow(1);
            SetActiveWindow();
        }
        return;
    default: CCommandBaseWindow::OnCommand(id, code, value);
    }
}

void CCompanyBuyHongWindow::OnTimer(DWORD /*ms*/)
{
    if (IsActive()) ShowHoverText();
}

// Finds the primitive under the cursor and shows the text chosen by its user value.
void CCompanyBuyHongWindow::ShowHoverText()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    POINT client = GetCursorManager().GetPosition();
    ScreenToClient(&client);
    CDrawPrimitive* hit = list->HitTest(client);
    // The id must be tested before the user value: 0 is a valid help value, HELP_HOME_CLASS_TWO,
    // and is also what untipped rows carry. SELECTION_ID does not contain the HELP_ID bit, so
    // selection figures are skipped.
    if (!hit || (hit->GetId() & HELP_ID) == 0) return;
    const RECT rect = hit->GetScreenRect();
    switch (hit->GetUserValue()) {
    case HELP_HOME_CLASS_TWO: ShowTooltip(rect, FormatGameMessage(713)); break;
    case HELP_HOME: ShowTooltip(rect, FormatGameMessage(712)); break;
    case HELP_GOLD: ShowTooltip(rect, FormatGameMessage(424)); break;
    // Both rows share message 629 and differ only in the number put into it.
    case HELP_MEMBERS:
    case HELP_VALUE: {
        const CParamDigit tip(LONG(hit->GetUserValue() == HELP_MEMBERS ? m_record.tipValue1 : m_record.tipValue2));
        ShowTooltip(rect, FormatGameMessage(629, &tip));
        break;
    }
    default: break;
    }
}

int CCompanyBuyHongWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(kSoundClose, 0);
    // Without a hong the purchase only ends the command (and this window).
    CommandRun().CancelCommand();
    return 1;
}
