/*
 * Builds a command window from a 3D preview and three child panes, each pane keeping its own copy
 * of the data given to the constructor. The window's OnTimer drives it: every tick looks the
 * character up again, cancels the command when it is gone, tears the panes down while the look is
 * missing and builds them once when it is there. The panes fill their draw list in OnCreate and
 * afterwards just poll the cursor. What links the two steps is the primitive: its id carries the
 * row bit and its user value the tip number, so numbers given out in OnCreate must match those the
 * tip code tests.
 */
#include "windows/info/charainfowindow.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "data/charalist.h"
#include "data/datacontext.h"
#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "draw2d/rows.h"
#include "draw2d/uitables.h"
#include "game/commands/commandrun.h"
#include "hud/tips/detailinfo.h"
#include "hud/tips/texttips.h"
#include "hud/tips/worldtips.h"
#include "settings/options.h"
#include "ui/detailtips.h"
#include "ui/itemparts.h"
#include "ui/screenoverlays.h"
#include "ui/windowmanager.h"
#include "windows/common/hoverhelp.h"
#include "windows/common/servernumbers.h"

IMPLEMENT_DYNAMIC(CCharaInfoSetChild, CRyBaseWindow)
IMPLEMENT_DYNAMIC(CCharaInfoStateUpperChild, CRyBaseWindow)
IMPLEMENT_DYNAMIC(CCharaInfoStateLowerChild, CRyBaseWindow)
IMPLEMENT_DYNAMIC(CCharaInfoWindow, CCommandBaseWindow)

namespace {

constexpr DWORD kStyle = 0x10;
constexpr DWORD kChildStyle = 0x20;
constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr D3DCOLOR kBlack = 0xFF000000;
constexpr UINT kLayer = 3;
// The same bit that the panes' OnTimer methods test, so a part made through the row helpers is
// found under the cursor.
constexpr DWORD kTipRow = CCharaInfoSetChild::kRowId;
// Each of these two detail numbers goes with one data type in OpenDetailInfo: this one with
// SStringsTipData, the next with SFriendshipTipData.
constexpr int kDetailFortune = 31;
constexpr int kDetailStanding = 67;
constexpr LONGLONG kAmountLimit = 1000000000;
constexpr LONGLONG kSecondAmountLimit = 999999999;

// Takes formats with one or two %d; a surplus argument is ignored by snprintf. The longest use,
// "%4d/%4d" with two 11-character numbers, needs 24 bytes with the terminator and so fits the
// buffer.
CString Printf(const char* format, LONG a, LONG b = 0)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, format, int(a), int(b));
    return CString(buffer);
}

CString Message(DWORD id) { return CString(FormatGameMessage(id)); }

// The digit parameter is passed by address, so it has to be a named object that lives through the
// call.
CString MessageWith(DWORD id, LONG value)
{
    const CParamDigit digit(value);
    return CString(FormatGameMessage(id, &digit));
}

// An icon-and-caption row of the pane's client list.
CDrawPrimitive* Row(CRyDrawLink& list, DWORD icon, const CString& caption, int x, int y, DWORD tip,
                    D3DCOLOR colour = kWhite)
{
    const SIconCaptionRow row{icon, caption.GetString(), kTipRow, tip, colour, 0};
    return AddIconCaptionRow(list, row, x, y, kLayer);
}

CDrawPrimitive* RowInRect(CRyDrawLink& list, DWORD icon, const CString& caption, const RECT& rect, DWORD tip)
{
    const SIconCaptionRow row{icon, caption.GetString(), kTipRow, tip, kWhite, 0};
    return AddIconCaptionRowInRect(list, row, rect, kLayer);
}

// The row whose right edge and bottom are given.
CDrawPrimitive* RowRight(CRyDrawLink& list, DWORD icon, const CString& caption, int right, int bottom, DWORD tip,
                         D3DCOLOR colour)
{
    // The size is known only once the caption is laid out, so the row is made at 0,0, measured and
    // then moved. With right = 148 and a row 60 wide, the left edge lands at 88.
    CDrawPrimitive* row = Row(list, icon, caption, 0, 0, tip, colour);
    if (row) {
        const RECT r = row->GetRect();
        row->MoveTo(right - (r.right - r.left), bottom - (r.bottom - r.top));
    }
    return row;
}

// Three bands: up to 1 gives 123, 2 to 18 give 124, and from 19 on 125. The set pane draws no
// class row for 0, so 0 does not get here.
DWORD ClassIcon(LONG classId)
{
    if (classId <= 1) return 123;
    return classId > 18 ? 125 : 124;
}

// Null without a core or without a match; callers have to test the result, since the character can
// leave while a pane is open.
const CCoreCharacter* FindChara(const CGameCore* core, DWORD id)
{
    return core ? core->FindCharacterOrOwn(int(id)) : nullptr;
}

}  // namespace

// ---- set pane --------------------------------------------------------------------------------

CCharaInfoSetChild::~CCharaInfoSetChild() { EndFromDestructor(); }

BOOL CCharaInfoSetChild::Create(POINT at, int id, CDxWindow* parent)
{
    return CDxWindow::Create(RECT{at.x, at.y, at.x + WIDTH, at.y + HEIGHT}, MODE_CHILD, kChildStyle, id, parent);
}

const CCoreCharacter* CCharaInfoSetChild::Character() const { return FindChara(m_pCore, m_data.m_dwCharacterId); }

// Runs once per creation and draws the values as they are at that moment. Without a character the
// pane stays empty; later changes show only after the window has destroyed and rebuilt its panes.
void CCharaInfoSetChild::OnCreate()
{
    CRyBaseWindow::OnCreate();
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    const CCoreCharacter* chara = Character();
    if (!list || !chara) return;
    const SCharaValues& v = chara->m_values;
    list->AddSprite(DWORD(GetRankGraphicId(chara->GetNation())), 0, 0, kLayer, kWhite);
    list->AddText(chara->GetName().GetString(), 28, 0, kLayer, kWhite, -1);
    if (CDrawPrimitive* type = list->AddSprite(DWORD(GetTypeGraphicId(m_data.m_byFirst)), 8, 24, kLayer, kWhite)) {
        type->SetId(kTipRow);
        type->SetUserValue(2);
    }
    // A job number that the table lacks leaves the place blank, as the name is asked for only
    // after Find succeeds.
    if (m_pCore && m_pCore->m_tables.m_jobs.Find(v.wInfo))
        list->AddText(m_pCore->GetJobName(v.wInfo).GetString(), 28, 24, kLayer, kWhite, -1);
    if (CDrawPrimitive* company = list->AddSprite(148, 8, 44, kLayer, kWhite)) {
        company->SetId(kTipRow);
        company->SetUserValue(3);
    }
    const CString& affiliation = chara->GetAffiliation();
    if (affiliation.IsEmpty())
        list->AddMessageText(2918, 28, 44, kLayer, kGrey, -1);
    else
        list->AddText(affiliation.GetString(), 28, 44, kLayer, kWhite, -1);
    const LONG classId = v.byInfo[1];
    if (classId != 0) {
        const CString name = m_pCore ? m_pCore->GetCharaClassName(classId) : CString();
        Row(*list, ClassIcon(classId), name, 8, 68, 4);
    }
    // Headings.
    const int headingWidth =
        std::max(MeasureTextWidth(Message(851).GetString()), MeasureTextWidth(Message(9095).GetString())) + 32;
    // Both heading boxes get the width of the longer text plus 32, so their right edges line up:
    // texts 60 and 84 wide give 116 for both.
    list->AddLabelBoxXYWH(0, 100, headingWidth, 20, 2, 851, 16, 0, kBlack);
    list->AddLabelBoxXYWH(0, 238, headingWidth, 20, 2, 9095, 16, 0, kBlack);
    // The value table: value, bonus over the base value, third value.
    static constexpr int kRowY[3] = {124, 146, 168};
    // Row r takes its tips from three runs, 5 + r, 8 + r and 11 + r, so the middle row uses 6, 9
    // and 12. TipText subtracts the same bases; shifting a run means changing both places.
    for (int r = 0; r < 3; ++r) {
        const int y = kRowY[r];
        RowInRect(*list, 111 + DWORD(r), Printf("%d", v.nLevel[r]), RECT{8, y, 76, y + 20}, 5 + DWORD(r));
        // Both values come from the server.
        const LONG bonus = ClampToLong(static_cast<long long>(LONG(m_data.m_dwValues[3 + r])) - v.nLevel[r]);
        // The bonus is the total in m_dwValues[3 + r] less the character's level, worked out in 64
        // bits and then clamped so that extreme values cannot wrap. A total of 120 over a level of
        // 100 shows 20, and a difference of 0 shows a message in place of a number.
        RowInRect(*list, 117, bonus == 0 ? Message(9014) : Printf("%d", bonus), RECT{84, y, 192, y + 20}, 8 + DWORD(r));
        RowInRect(*list, 114 + DWORD(r), Printf("%d", v.nInfoValue[r]), RECT{208, y, 308, y + 20}, 11 + DWORD(r));
        if (CSprite* separator = list->AddSprite(386, 76, y, kLayer, kWhite)) separator->SetSize(8, 20);
    }
    // The gauge.
    const LONG gauge = v.nFacilityStatus[0], gaugeMax = v.nFacilityStatus[1];
    // The caption prints the raw pair, even where the bar below it has to limit them.
    Row(*list, 128, Printf("%4d/%4d", gauge, gaugeMax), 8, 196, 18);
    SRyBarParam bar;
    bar.x = 8;
    bar.y = 216;
    bar.width = 102;
    bar.height = 6;
    // The maximum is held at 1 or more and the value between 0 and the maximum. A gauge of 150/100
    // fills the bar at 100; a maximum of -5 gives a bar of 0 out of 1. The inner max also keeps
    // the upper bound of std::clamp from falling below the lower one, which would be undefined.
    bar.maximum = DWORD(std::max<LONG>(gaugeMax, 1));
    bar.value = DWORD(std::clamp<LONG>(gauge, 0, std::max<LONG>(gaugeMax, 0)));
    bar.barColour = 0xFFFF80FF;
    list->AddBar(bar, kLayer);
    RowRight(*list, 142, Printf("%d", chara->GetMoney()), 148, 282, 14, kWhite);
    // These two rows are drawn just for the player's own character; for others tips 15 to 17 have
    // no part to hover.
    if (chara->IsOwnCharacter()) {
        // The stored amount counts thousands: -250 becomes -250000, and 2500000 is cut to the
        // limit of 1000000000. The sign then picks both tip and colour, with 0 treated as
        // positive.
        const LONGLONG amount = std::clamp<LONGLONG>(m_data.m_llFirstAmount * 1000, -kAmountLimit, kAmountLimit);
        char text[32];
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(amount));
        RowRight(*list, 157, CString(text), 148, 304, amount < 0 ? 16 : 15, amount < 0 ? kNegative : kWhite);
        Row(*list, 154, m_data.m_bySecond ? MessageWith(798, m_data.m_bySecond) : Message(800), 164, 284, 17);
    }
}

// Turns the user value set in OnCreate into a text. Runs of three map to consecutive message ids,
// so tip 6 gives 9010 and tip 12 gives 9017.
CString CCharaInfoSetChild::TipText(DWORD tip) const
{
    // Looked up anew for each text. If the character has gone, the texts that need it fall back to
    // 0 instead of reading a stale pointer.
    const CCoreCharacter* chara = Character();
    switch (tip) {
    case 2: return Message(9026);
    case 3: return Message(708);
    case 4: return MessageWith(9032, chara ? LONG(chara->m_values.byInfo[1]) : 0);
    case 5:
    case 6:
    case 7: return Message(9009 + (tip - 5));
    case 8:
    case 9:
    case 10: {
        const int r = int(tip - 8);
        // The message gets the level and the total, not the difference that the row itself shows.
        const CParamDigit base(chara ? chara->m_values.nLevel[r] : 0), total(LONG(m_data.m_dwValues[3 + r]));
        return CString(FormatGameMessage(9013, &base, &total));
    }
    case 11:
    case 12:
    case 13: return Message(9016 + (tip - 11));
    case 14: return Message(424);
    case 15: return Message(526);
    case 16: return Message(527);
    case 17:
        if (!m_data.m_bySecond) return Message(794);
        // The clamp to 0..999999999 comes before the cast, so the 64-bit amount fits a LONG.
        return MessageWith(795, LONG(std::clamp<LONGLONG>(m_data.m_llSecondAmount, 0, kSecondAmountLimit)));
    case 18: return Message(9020);
    default: return CString();
    }
}

void CCharaInfoSetChild::OnTimer(DWORD ms)
{
    CRyBaseWindow::OnTimer(ms);
    const CDxWindow* top = GetParent();
    // Help is shown only while the parent window is the active one, so the pane stays quiet behind
    // another window.
    if (!top || !top->IsActive()) return;
    hoverhelp::ShowHelp(*this, kRowId, [&](DWORD tip) { return TipText(tip); });
}

// ---- upper pane: the fortune ----------------------------------------------------------------

CCharaInfoStateUpperChild::~CCharaInfoStateUpperChild()
{
    // The tip is keyed by the address of a member, so it has to be closed before that member ends
    // with the pane.
    GetDetailInfoManager().CloseForOwner(&m_dwTipOwner);
    EndFromDestructor();
}

BOOL CCharaInfoStateUpperChild::Create(POINT at, int id, CDxWindow* parent)
{
    return CDxWindow::Create(RECT{at.x, at.y, at.x + SIZE, at.y + SIZE}, MODE_CHILD, kChildStyle, id, parent);
}

void CCharaInfoStateUpperChild::OnCreate()
{
    CRyBaseWindow::OnCreate();
    // Opening and closing both pass this address, so the key is set up here, before OnTimer can
    // open a tip.
    AssignTipOwnerKey(&m_dwTipOwner);
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT))
        if (CStillSprite* still = list->AddStill(2, 9, m_data.m_dwPair[0], 0, 0, 1, kWhite)) {
            // The number in m_dwPair[0] picks the picture here and is also the key by which
            // OpenFortuneTip finds the record.
            still->SetId(CCharaInfoSetChild::kRowId);
            still->SetUserValue(0);
        }
}

BOOL CCharaInfoStateUpperChild::OpenFortuneTip(const RECT& anchor)
{
    const DWORD fortune = m_data.m_dwPair[0];
    // 0 counts as no fortune and is not looked up; a missing core ends the same way, with the tip
    // closed.
    const CDataBaseObject* entry = fortune && m_pCore ? m_pCore->m_tables.m_fortunes.Find(fortune) : nullptr;
    if (!entry) {
        // A fortune the table lacks has no texts to show.
        GetDetailInfoManager().CloseForOwner(&m_dwTipOwner);
        return FALSE;
    }
    SStringsTipData data;
    data.lines = {entry->GetName(), entry->GetText()};
    GetDetailInfoManager().OpenDetailInfo(kDetailFortune, anchor, data, &m_dwTipOwner);
    return TRUE;
}

void CCharaInfoStateUpperChild::OnTimer(DWORD ms)
{
    CRyBaseWindow::OnTimer(ms);
    const CDxWindow* top = GetParent();
    if (!top || !top->IsActive()) return;
    const CDrawPrimitive* hit = hoverhelp::PartUnderCursor(*this);
    // The row id is tested as a bit, not for equality, so a part may carry other id bits as well.
    if (hit && (hit->GetId() & CCharaInfoSetChild::kRowId)) {
        const CDetailInfoBase* shown = GetDetailInfoManager().GetTip();
        // Opens only when no detail tip is up at all, whoever owns it. This keeps the tip from
        // being reopened on every tick; it closes once the cursor leaves the picture.
        if (!shown) OpenFortuneTip(hit->GetScreenRect());
    } else {
        GetDetailInfoManager().CloseForOwner(&m_dwTipOwner);
    }
}

// ---- lower pane: warning value and counters ---------------------------------------------------

CCharaInfoStateLowerChild::~CCharaInfoStateLowerChild()
{
    GetDetailInfoManager().CloseForOwner(&m_dwTipOwner);
    EndFromDestructor();
}

BOOL CCharaInfoStateLowerChild::Create(POINT at, int id, CDxWindow* parent)
{
    return CDxWindow::Create(RECT{at.x, at.y, at.x + WIDTH, at.y + HEIGHT}, MODE_CHILD, kChildStyle, id, parent);
}

// The higher limit has to be tested first, as 1000 also passes the lower test: 499 is white, 500
// and 999 are kWarning, 1000 is kDanger.
D3DCOLOR CCharaInfoStateLowerChild::WarningColour(DWORD warning)
{
    if (warning >= 1000) return kDanger;
    return warning >= 500 ? kWarning : kWhite;
}

// Splits the entries into two lists and joins them, so the order inside each group is kept. For
// nation 2, entries (1,10), (2,4), (3,7) come out as (2,4), (1,10), (3,7). Null entries are
// skipped.
std::vector<std::pair<LONG, LONG>> CCharaInfoStateLowerChild::StandingEntries(BYTE nation) const
{
    std::vector<std::pair<LONG, LONG>> own, others;
    for (int i = 0; i < int(m_data.GetEntryCount()); ++i) {
        const CCharaInfoData::SEntry* e = m_data.GetEntry(i);
        if (!e) continue;
        (e->first == nation ? own : others).emplace_back(LONG(e->first), LONG(e->second));
    }
    own.insert(own.end(), others.begin(), others.end());
    return own;
}

void CCharaInfoStateLowerChild::OnCreate()
{
    CRyBaseWindow::OnCreate();
    AssignTipOwnerKey(&m_dwTipOwner);
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    list->RemoveAll(TRUE);
    const DWORD warning = m_data.m_dwValues[6];
    // A warning of 0 gets a picture instead of a number. Both forms carry user value 0, so the
    // standing tip opens from either.
    if (warning != 0) {
        Row(*list, 121, Printf("%7d", LONG(warning)), 0, 66, 0, WarningColour(warning));
    } else if (CSprite* none = list->AddSprite(205, 2, 68, kLayer, kWhite)) {
        none->SetId(CCharaInfoSetChild::kRowId);
        none->SetUserValue(0);
    }
    // The four counters sit 22 apart, at y = 0, 22, 44 and 66, and take tips 1 to 4, since 0
    // belongs to the warning part.
    for (int i = 0; i < 4; ++i)
        Row(*list, 130 + DWORD(i), Printf("%3d", m_data.m_wValues[i]), 236, 22 * i, 1 + DWORD(i));
}

void CCharaInfoStateLowerChild::OnTimer(DWORD ms)
{
    CRyBaseWindow::OnTimer(ms);
    const CDxWindow* top = GetParent();
    if (!top || !top->IsActive()) return;
    static constexpr DWORD kCounterTexts[4] = {9069, 9071, 9072, 9073};
    const CDrawPrimitive* hit = hoverhelp::PartUnderCursor(*this);
    if (!hit || !(hit->GetId() & CCharaInfoSetChild::kRowId)) {
        GetDetailInfoManager().CloseForOwner(&m_dwTipOwner);
        return;
    }
    const DWORD tip = hit->GetUserValue();
    // Tips 1 to 4 index kCounterTexts after taking off 1. They use a plain tooltip, so a standing
    // tip left open from the warning part is closed first.
    if (tip >= 1 && tip <= 4) {
        GetDetailInfoManager().CloseForOwner(&m_dwTipOwner);
        ShowTooltip(hit->GetScreenRect(), Message(kCounterTexts[tip - 1]).GetString());
        return;
    }
    if (GetDetailInfoManager().GetTip()) return;
    const CCoreCharacter* chara = FindChara(m_pCore, m_data.m_dwCharacterId);
    SFriendshipTipData data;
    // Without a character the nation is 0xFF; if no entry has that number, the entries simply keep
    // their own order.
    for (const auto& [nation, level] : StandingEntries(chara ? chara->GetNation() : 0xFF))
        data.elements.push_back({nation, level});
    GetDetailInfoManager().OpenDetailInfo(kDetailStanding, hit->GetScreenRect(), data, &m_dwTipOwner);
}

// ---- the window -------------------------------------------------------------------------------

CCharaInfoWindow::CCharaInfoWindow(const CGameCore* core, const CCharaInfoData& data)
    : m_pCore(core), m_data(data), m_set(core, data), m_upper(core, data), m_lower(core, data)
{}

CCharaInfoWindow::~CCharaInfoWindow() { EndFromDestructor(); }

BOOL CCharaInfoWindow::Create(CDxWindow* parent)
{
    // Cleared on each creation so that the first tick with a look present builds the panes.
    m_bBuilt = FALSE;
    RECT rect{0, 0, WIDTH, HEIGHT};
    CenterCommandWindowRect(&rect);
    return CDxWindow::Create(rect, MODE_TOP, kStyle, WINDOW_ID, parent);
}

CCoreCharacter* CCharaInfoWindow::Character() const
{
    return m_pCore ? m_pCore->FindCharacterOrOwn(int(m_data.m_dwCharacterId)) : nullptr;
}

// The warning value decides first; the standing matters only from 1000 on. With 1200 and an
// own-nation entry of 5 the label is LABEL_HOSTILE, with an entry of 6 or none it is
// LABEL_WARNING, and 999 gives LABEL_NONE whatever the entries say.
int CCharaInfoWindow::LabelMode(const CCharaInfoData& data, BYTE nation)
{
    if (data.m_dwValues[6] < 1000) return CRy3DCharaWindow::LABEL_NONE;
    for (int i = 0; i < int(data.GetEntryCount()); ++i) {
        const CCharaInfoData::SEntry* e = data.GetEntry(i);
        if (e && e->first == nation && e->second <= 5) return CRy3DCharaWindow::LABEL_HOSTILE;
    }
    return CRy3DCharaWindow::LABEL_WARNING;
}

void CCharaInfoWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    static const SCommandButtonPair kButtons[] = {{4, ID_CLOSE}};
    CreateCommandButtons(kButtons, 1);
    // Clears the flag on the listed character itself, not on a copy held by the window, and leaves
    // the player's own character alone.
    if (CCoreCharacter* chara = Character(); chara && !chara->IsOwnCharacter() && m_pCore && m_pCore->IsAtSea())
        chara->ClearStateFlags(CHARA_STATE_ON_LAND);
    if (CDxWindow* close = GetDlgItem(ID_CLOSE)) CDxWindowManager::GetInstance().SetFocusWindow(close);
}

// Each pane is made only if it does not exist yet and is shown only if its creation succeeded.
void CCharaInfoWindow::BuildPanes(CCoreCharacter& chara)
{
    if (!m_preview.HasParentOrChild() && m_preview.CreateAt(POINT{8, 8}, CRy3DWindow::PREVIEW_ID, this)) {
        SCharaAppearance look;
        CopyPartColors5(chara, look);
        SEquipLook worn;
        for (int i = 0; i < CHARA_LOOK_WORN; ++i) {
            worn.m_entry[i].wNumber = chara.m_values.worn[i].wNumber;
            std::copy(std::begin(chara.m_values.worn[i].byColour), std::end(chara.m_values.worn[i].byColour),
                      worn.m_entry[i].byColour);
        }
        // The look is copied out of the character at this moment, so a change of clothes shows
        // only after a rebuild.
        m_preview.SetLook(&look, &worn, LabelMode(m_data, chara.GetNation()));
        m_preview.ShowWindow(SHOW_ACTIVATE);
    }
    if (!m_set.HasParentOrChild() && m_set.Create(POINT{340, 16}, ID_SET, this)) m_set.ShowWindow(SHOW_ACTIVATE);
    if (!m_upper.HasParentOrChild() && m_upper.Create(POINT{16, 16}, ID_UPPER, this)) m_upper.ShowWindow(SHOW_ACTIVATE);
    if (!m_lower.HasParentOrChild() && m_lower.Create(POINT{16, 252}, ID_LOWER, this))
        m_lower.ShowWindow(SHOW_ACTIVATE);
}

// Runs on every tick of the wait, so it must stand being repeated: panes that are already gone are
// passed over.
void CCharaInfoWindow::DestroyPanes()
{
    for (CDxWindow* pane : std::initializer_list<CDxWindow*>{&m_preview, &m_set, &m_upper, &m_lower})
        if (pane->HasParentOrChild()) pane->Destroy();
    // The divider lies in the window's own list and does not go with the panes; left there, each
    // rebuild would add another.
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) list->RemoveById(kDividerId, TRUE);
}

void CCharaInfoWindow::OnTimer(DWORD ms)
{
    CCoreCharacter* chara = Character();
    if (!chara) {
        // The tick ends here, before the code that needs a character and before the base timer.
        CommandRun().CancelCommand();
        return;
    }
    // Tested on each tick, even after building, because the look can go again. Clearing m_bBuilt
    // makes the next tick with a look rebuild from fresh values.
    if (!chara->HasDetail(m_pCore ? m_pCore->GetDetailRequester() : nullptr, LOOK_DETAIL)) {
        ShowNetWait(16, 16);
        DestroyPanes();
        m_bBuilt = FALSE;
    } else if (!m_bBuilt) {
        HideNetWait();
        BuildPanes(*chara);
        if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT))
            if (CDrawPrimitive* line = list->AddVerticalLine(320, 16, 4, 322, 1, kWhite)) line->SetId(kDividerId);
        m_bBuilt = TRUE;
    }
    CCommandBaseWindow::OnTimer(ms);
}

// Closing goes through the command controller; the window does not destroy itself here.
int CCharaInfoWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(1537, 0);
    CommandRun().CancelCommand();
    return 1;
}
