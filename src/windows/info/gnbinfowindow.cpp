/*
 * Turns a contest record into display data and shows it in a window with two sides, their shares,
 * a table of three phases and the top scorers. BuildContestData unpacks the record; the window's
 * constructor then measures the texts, since both the window size and the drawing depend on those
 * widths. Draw tags its row frames with a user value, and on each timer tick FollowContestTips
 * looks for the frame under the pointer and lets OpenContestTip build the matching tip. The tips
 * are tied to the window by the address of its owner key, which must be valid until they are
 * closed.
 */
#include "windows/info/gnbinfowindow.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/utf8.h"
#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "draw2d/gauges.h"
#include "draw2d/sprite.h"
#include "draw2d/uitables.h"
#include "game/commands/commandsubmissions.h"
#include "hud/tips/detailinfo.h"
#include "hud/tips/worldtips.h"
#include "settings/options.h"
#include "ui/itemparts.h"
#include "ui/screenoverlays.h"
#include "windows/common/primitivetags.h"
#include "windows/common/servernumbers.h"
#include "windows/common/hoverhelp.h"

IMPLEMENT_DYNAMIC(CGNBInfoWindow, CCommandBaseWindow)

namespace {

using windraw::FormatNumber;

constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr D3DCOLOR kBlack = 0xFF000000;
constexpr DWORD kStyle = 0x10;
constexpr DWORD kBox = 386;
constexpr DWORD kVs = 0x200C7;
constexpr DWORD kArrow = 525;
// The highest number of allies handled per side. Counts are cut to it before they index the member
// arrays.
constexpr int kAllyRoom = 4;
// The number of phases, and with it the number of table rows below the total and of top scorer
// entries.
constexpr int kPhases = 3;

using contestrows::MessageWidth;
using contestrows::Percent;
int Width(const CString& text) { return contestrows::TextWidth(text); }
CSprite* AddBox(CRyDrawLink& list, int x, int y, int width) { return contestrows::AddRowFrame(list, x, y, width); }

}  // namespace

namespace contestrows {

// Measures the text as it will be drawn, which lets ComputeWidths reserve exactly the space that
// Draw needs.
int TextWidth(const CString& text) { return MeasureTextWidth(text.GetString()); }
int MessageWidth(DWORD id) { return TextWidth(CString(FormatGameMessage(id))); }

// Returns null when the sprite could not be added, so callers that tag the frame have to test it
// first. The height is fixed at 20, two pixels above and below a text line.
CSprite* AddRowFrame(CRyDrawLink& list, int x, int y, int width)
{
    CSprite* frame = list.AddSprite(kBox, x, y, 2, kWhite);
    if (frame) frame->SetSize(width, 20);
    return frame;
}

// Message 17 supplies the percent format. The parameter object has to live until the message is
// formatted, so it is a named local.
CString Percent(LONG value)
{
    CParamDigit digit(value);
    return CString(FormatGameMessage(17, &digit));
}

}  // namespace contestrows

// Copies the record's fields into the layout the window and the tips read. The two sides are
// stored under separate names in the record, so small pointer tables let one loop handle both.
void BuildContestData(const SUISlotRecord& record, CContestData& data)
{
    // Clears what an earlier call left behind; phases that are not known are not written below and
    // so keep their fresh state.
    data = CContestData();
    data.m_dwContest = record.m_wNumber;
    const BYTE nations[2] = {record.m_byKind, record.m_byKind2};
    const BYTE counts[2] = {record.m_byCount1, record.m_byCount2};
    const BYTE* allies[2] = {record.m_byList1, record.m_byList2};
    const WORD* figures1[2] = {record.m_wPair1A, record.m_wPair2A};
    const WORD* figures2[2] = {record.m_wPair1B, record.m_wPair2B};
    for (int s = 0; s < 2; ++s) {
        SContestSide& side = data.m_sides[s];
        side.m_dwValue = nations[s];
        // The count comes from the record as a byte and may exceed the four places, so it is cut
        // before the loop uses it.
        side.m_dwMembers = std::min<DWORD>(counts[s], kAllyRoom);
        for (DWORD a = 0; a < side.m_dwMembers; ++a) {
            side.m_dwMember[a] = allies[s][a];
            side.m_dwScoresA[a] = figures1[s][a];
            side.m_dwScoresB[a] = figures2[s][a];
        }
    }
    data.m_dwValues[0] = record.m_wWord;
    data.m_dwValues[1] = record.m_byA;
    data.m_dwValues[2] = record.m_byB;
    data.m_dwValues[3] = record.m_byD;
    data.m_dwLast[0] = record.m_bySlotCount;
    data.m_dwLast[1] = record.m_byExtraFlag;
    data.m_dwLast[2] = record.m_byC;
    // Entry 0 is separate; the four after it form two pairs, entries 1 and 2 for the first side, 3
    // and 4 for the second. OpenContestTip relies on this order.
    data.m_dwBase[0] = record.m_byE;
    for (int k = 0; k < 4; ++k) data.m_dwBase[1 + k] = record.m_wValue[k];
    for (int p = 0; p < kPhases; ++p) {
        // A phase is known when it lies below the slot count, or is the next one and the flag is
        // at least 2. With a count of 1 and a flag of 2, phases 0 and 1 are known and phase 2 is
        // not.
        const BOOL known =
            p < int(record.m_bySlotCount) || (p == int(record.m_bySlotCount) && record.m_byExtraFlag >= 2);
        CTopScorerData top;
        // The rank is set even for an unknown phase, and the entry is added all the same, so the
        // list has one entry per phase in order.
        top.SetRank(DWORD(p));
        if (known) {
            const SUISlotRecord::SSlot& slot = record.m_slot[p];
            for (int j = 0; j < 3; ++j) {
                data.m_sides[0].m_dwRows[p][j] = slot.m_dwX[j];
                data.m_sides[1].m_dwRows[p][j] = slot.m_dwY[j];
            }
            top.SetValue1(slot.m_dwID);
            top.SetValue2(slot.m_dwValue);
            top.SetByteValue(slot.m_byValue);
            // One byte longer than the field and zeroed, because a name that fills the field
            // completely carries no terminator of its own.
            char name[sizeof slot.m_szText + 1] = {};
            std::memcpy(name, slot.m_szText, sizeof slot.m_szText);
            CString decoded;
            DecodeUtf8(name, decoded, -1);
            top.SetName(decoded);
        }
        data.GetTopScorers().Add(top);
    }
}

// The members have to be set before ComputeWidths, which formats the verdict from them. The core
// may be null; names are then empty.
CGNBInfoWindow::CGNBInfoWindow(const CGameCore* core, const CContestData& data) : m_pCore(core), m_data(data)
{
    ComputeWidths();
}

// The tip is closed while the owner key still exists, since its address identifies the tip.
CGNBInfoWindow::~CGNBInfoWindow()
{
    GetDetailInfoManager().CloseForOwner(&m_dwTipOwner);
    EndFromDestructor();
}

// The same test that BuildContestData applies, so the table shows numbers just for the phases that
// were filled in.
BOOL CGNBInfoWindow::IsPhaseKnown(int phase) const
{
    const int count = int(PhaseCount());
    return phase < count || (phase == count && PhaseState() >= 2);
}

// Used both for measuring and for drawing, so the reserved width fits the text shown.
CString CGNBInfoWindow::VerdictText() const
{
    const CString a = m_pCore ? m_pCore->GetNationName(LONG(m_data.m_sides[0].m_dwValue)) : CString();
    const CString b = m_pCore ? m_pCore->GetNationName(LONG(m_data.m_sides[1].m_dwValue)) : CString();
    return CString(GetComparisonText(int(PhaseState()), int(ShareA()), a.GetString(), b.GetString()).GetString());
}

// Derives the column widths from the texts of the current language. If the phase names need 60,
// the share captions 80 and the verdict 150, then m_nP is 60, m_nZ is 80 + 194 = 274 and the
// window is 274 + 60 + 316 = 650 wide. The 194 is the part of a row frame beyond its caption and
// must match the frames in Draw.
void CGNBInfoWindow::ComputeWidths()
{
    m_nX = std::max({MessageWidth(882), MessageWidth(883), MessageWidth(884)});
    m_nL = std::max(MessageWidth(881), MessageWidth(791));
    m_nP = std::max(MessageWidth(16), m_nX);
    const int t = Width(VerdictText());
    m_nZ = std::max({t, m_nL + 194, m_nP + 194});
    m_nWidth = m_nZ + m_nX + 316;
}

BOOL CGNBInfoWindow::Create(CDxWindow* parent)
{
    RECT rect{0, 0, m_nWidth, HEIGHT};
    CenterCommandWindowRect(&rect);
    return CDxWindow::Create(rect, MODE_TOP, kStyle, WINDOW_ID, parent);
}

// The owner key is assigned before the timer can open a tip with it.
void CGNBInfoWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    AssignTipOwnerKey(&m_dwTipOwner);
    Draw();
    static const SCommandButtonPair kClose[] = {{4, ID_CLOSE}};
    CreateCommandButtons(kClose, 1);
}

// Draws one side's frame and returns its content width, which Draw uses to place the other side.
// The list is used unchecked, so the caller must have made sure it exists.
int CGNBInfoWindow::DrawSideHeader(int side, int x)
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    const SContestSide& s = m_data.m_sides[side];
    const DWORD caption = side == 0 ? 749 : 750;
    const CString name = m_pCore ? m_pCore->GetNationName(LONG(s.m_dwValue)) : CString();
    const int allies = int(std::min<DWORD>(s.m_dwMembers, kAllyRoom));
    // The width has to be known before anything is drawn, because the frame comes first. The 34 is
    // 8 after the caption plus 26 for the nation icon. Allies add 26 each less the last gap of 2:
    // two of them take 50 besides the brackets.
    int content = MessageWidth(caption) + Width(name) + 34;
    if (allies > 0) content += MessageWidth(12) + MessageWidth(13) + 26 * allies - 2;
    AddBox(*list, x, 16, content + 4);
    int at = x + 2;
    list->AddMessageText(caption, at, 18, 3, kWhite, -1);
    at += MessageWidth(caption) + 8;
    list->AddSprite(DWORD(GetRankGraphicId(int(s.m_dwValue))), at, 18, 3, kWhite);
    at += 26;
    list->AddText(name.GetString(), at, 18, 3, kWhite, -1);
    at += Width(name);
    if (allies > 0) {
        list->AddMessageText(12, at, 18, 3, kWhite, -1);
        at += MessageWidth(12);
        for (int a = 0; a < allies; ++a, at += 26)
            list->AddSprite(DWORD(GetRankGraphicId(int(s.m_dwMember[a]))), at, 18, 3, kWhite);
        // Steps back over the gap after the last icon, matching the 2 taken off the width above.
        list->AddMessageText(13, at - 2, 18, 3, kWhite, -1);
    }
    return content;
}

// Builds the drawing from top to bottom with positions taken from ComputeWidths. Without a draw
// list there is nothing to do.
void CGNBInfoWindow::Draw()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    // The right edge of the layout, 4 less than the window width.
    const int d = m_nZ + m_nX + 312;
    const int l = m_nL, p = m_nP;

    // 1, 2: the two sides.
    const int m = DrawSideHeader(0, 16);
    list->AddSprite(kVs, m + 24, 16, 2, kWhite);
    DrawSideHeader(1, m + 58);

    // 3: the town and the three numbers.
    const CString townName = m_pCore ? m_pCore->GetTownName(LONG(m_data.m_dwContest)) : CString();
    CParamString town(townName.GetString());
    const CString townLine(FormatGameMessage(755, &town));
    const int w = Width(townLine);
    AddBox(*list, 24, 40, w + 4);
    list->AddText(townLine.GetString(), 26, 42, 3, kWhite, -1);
    CParamDigit n1(LONG(m_data.m_dwValues[0])), n2(LONG(m_data.m_dwValues[1])), n3(LONG(m_data.m_dwValues[2]));
    const CString numbers(FormatGameMessage(901, &n1, &n2, &n3));
    AddBox(*list, w + 36, 40, Width(numbers) + 4);
    list->AddText(numbers.GetString(), w + 38, 42, 3, kWhite, -1);

    // 4: the verdict and the shares.
    list->AddText(VerdictText().GetString(), 24, 120, 3, kWhite, -1);
    AddBox(*list, 24, 140, l + 194);
    const DWORD nationA = m_data.m_sides[0].m_dwValue, nationB = m_data.m_sides[1].m_dwValue;
    // Shares are shown as numbers only if some phase has a nonzero total; otherwise message 18
    // takes their place, as a percentage of nothing would mislead.
    BOOL anyCount = FALSE;
    for (int ph = 0; ph < kPhases; ++ph)
        if (m_data.RowTotal(0, ph) || m_data.RowTotal(1, ph)) anyCount = TRUE;
    const LONG share = LONG(ShareA());
    const CString shareA = anyCount ? Percent(share) : CString(FormatGameMessage(18));
    // The subtraction is done in 64 bits, so an extreme share cannot overflow before it is
    // clamped. A share of 63 leaves 37.
    const CString shareB = anyCount ? Percent(ClampToLong(100LL - share)) : CString(FormatGameMessage(18));
    list->AddMessageText(881, 26, 142, 3, kWhite, -1);
    list->AddSprite(DWORD(GetRankGraphicId(int(nationA))), l + 34, 142, 3, kWhite);
    list->AddText(shareA.GetString(), l + 66, 142, 3, kWhite, -1);
    list->AddSprite(kVs, l + 110, 140, 3, kWhite);
    list->AddSprite(DWORD(GetRankGraphicId(int(nationB))), l + 144, 142, 3, kWhite);
    list->AddText(shareB.GetString(), l + 176, 142, 3, kWhite, -1);
    SRyRateBarParam bar;
    bar.x = l + 32;
    bar.y = 160;
    bar.width = kRateBarWidth;
    bar.height = 4;
    bar.maximum = 100;
    // Held to 0 to 100, so the remainder for the other side cannot wrap below zero and the two
    // parts fill the bar exactly.
    bar.valueA = DWORD(std::clamp<LONG>(share, 0, 100));
    bar.valueB = 100 - bar.valueA;
    bar.colourA = kShareA;
    bar.colourB = kShareB;
    list->AddRateBar(bar, 3);

    // 5: the totals of the two sides.
    list->AddMessageText(791, 24, 172, 3, kWhite, -1);
    for (int s = 0; s < 2; ++s) {
        const int y = 172 + 20 * s;
        // The user value is the side, 0 or 1, and tells OpenContestTip which tip this frame opens.
        if (CSprite* box = AddBox(*list, l + 32, y - 2, 184)) {
            box->SetId(ID_ROW);
            box->SetUserValue(DWORD(s));
        }
        list->AddMessageText(s == 0 ? 752 : 753, l + 34, y, 3, kWhite, -1);
        // The totals are divided by 100 before display and the fraction is dropped: 2550 shows as
        // 25.
        list->AddText(Percent(LONG(m_data.TotalA(s) / 100)).GetString(), l + 90, y, 3, kWhite, -1);
        list->AddSprite(kArrow, l + 134, y - 2, 3, kWhite);
        list->AddText(Percent(LONG(m_data.TotalB(s) / 100)).GetString(), l + 174, y, 3, kWhite, -1);
    }

    // 6: the phase table and its total row.
    const BOOL anyKnown = PhaseCount() >= 1 || PhaseState() >= 2;
    // Summed in 64 bits because three 32-bit values can exceed a LONG; the result is clamped when
    // it is drawn.
    long long sums[2] = {0, 0};
    for (int ph = 0; ph < kPhases; ++ph)
        if (IsPhaseKnown(ph))
            for (int s = 0; s < 2; ++s) sums[s] += LONG(m_data.RowPoints(s, ph));
    for (int row = 0; row < 4; ++row) {
        // Row 0 the total at 254, rows 1 to 3 the phases at 282, 304, 326.
        const int phase = row - 1;
        const int y = row == 0 ? 254 : 282 + 22 * phase;
        if (CSprite* box = AddBox(*list, 24, y - 2, p + 194)) {
            box->SetId(ID_ROW);
            box->SetUserValue(DWORD(row == 0 ? USER_PHASE_TOTAL : USER_PHASE_FIRST + phase));
        }
        list->AddMessageText(row == 0 ? 16 : DWORD(882 + phase), 26, y, 3, kWhite, -1);
        list->AddSprite(DWORD(GetRankGraphicId(int(nationA))), p + 34, y, 3, kWhite);
        list->AddSprite(kVs, p + 110, y, 3, kWhite);
        list->AddSprite(DWORD(GetRankGraphicId(int(nationB))), p + 144, y, 3, kWhite);
        // An unknown phase gets message 15 on both sides, so it cannot be mistaken for one that
        // ended with zero.
        const BOOL known = row == 0 ? anyKnown : IsPhaseKnown(phase);
        if (known) {
            const LONG a = row == 0 ? ClampToLong(sums[0]) : LONG(m_data.RowPoints(0, phase));
            const LONG b = row == 0 ? ClampToLong(sums[1]) : LONG(m_data.RowPoints(1, phase));
            list->AddText(FormatNumber("%5d", int(a)).GetString(), p + 66, y, 3, kWhite, -1);
            list->AddText(FormatNumber("%5d", int(b)).GetString(), p + 176, y, 3, kWhite, -1);
        } else {
            list->AddMessageText(15, p + 98, y, 3, kWhite, -1);
            list->AddMessageText(15, p + 208, y, 3, kWhite, -1);
        }
    }

    // 7: the frame.
    list->AddHorizontalLine(16, 76, d - 32, 4, 1, kWhite);
    list->AddVerticalLine(m_nZ + 40, 96, 4, 248, 1, kWhite);
    static const SLabelBoxEntry kCaptions[] = {{16, 96, 880, 0}, {16, 228, 876, 0}};
    AddLabelBoxes(*list, kCaptions, 2, 0, 2, 16);
    list->AddLabelBoxXYWH(m_nZ + 60, 96, m_nX + 236, 20, 2, 898, 16, 0, kBlack);
    // The top scorers' lists: the phase's scorer, when there is one.
    const CTopScorerArray& tops = m_data.GetTopScorers();
    for (INT_PTR i = 0; i < tops.GetSize(); ++i) {
        const CTopScorerData& top = tops.GetAt(i);
        // Entries without a first value have no scorer to show. The rank picks one of three
        // places, so anything above 2 has none.
        if (top.GetValue1() == 0 || top.GetRank() > 2) continue;
        // This x works out to m_nZ + 60, the left edge of the heading above the list. The entries
        // stand at 120, 192 and 264.
        const int x = d - m_nX - 252, y = 120 + 72 * int(top.GetRank());
        list->AddStill(2, 99, DWORD(GetStillNumberOf(int(top.GetByteValue()))), x, y, 12, kWhite);
        list->AddMessageText(882 + top.GetRank(), x + 52, y + 6, 12, kWhite, -1);
        list->AddText(top.GetName().GetString(), x + m_nX + 60, y + 6, 12, kWhite, -1);
        CParamDigit score(LONG(top.GetValue2()));
        list->AddTextBottomRight(CString(FormatGameMessage(897, &score)).GetString(), x + m_nX + 220, y + 42, 12,
                                 kWhite, -1);
    }
}

// Chooses the tip by the frame's user value: values up to USER_TOTAL_B index a side directly, and
// the later ones stand for the total row or a phase.
void OpenContestTip(const CContestData& data, DWORD user, const RECT& anchor, const DWORD* owner)
{
    const SContestSide& a = data.m_sides[0];
    const SContestSide& b = data.m_sides[1];
    if (user <= CGNBInfoWindow::USER_TOTAL_B) {
        const SContestSide& s = data.m_sides[user];
        SGnbTipData tip;
        // Picks the side's pair of base values: side 0 reads entries 1 and 2, side 1 entries 3 and
        // 4. The nation itself comes first, its allies after it.
        tip.elements.push_back(
            {LONG(s.m_dwValue), LONG(data.m_dwBase[1 + 2 * user]), LONG(data.m_dwBase[2 + 2 * user])});
        for (DWORD i = 0; i < std::min<DWORD>(s.m_dwMembers, kAllyRoom); ++i)
            tip.elements.push_back({LONG(s.m_dwMember[i]), LONG(s.m_dwScoresA[i]), LONG(s.m_dwScoresB[i])});
        GetDetailInfoManager().OpenDetailInfo(DETAIL_INFO_GNB, anchor, tip, owner);
        return;
    }
    SGnbPhaseTipData tip;
    tip.nationA = LONG(a.m_dwValue);
    tip.nationB = LONG(b.m_dwValue);
    tip.phaseLimit = LONG(data.m_dwLast[0]);
    tip.state = LONG(data.m_dwLast[1]);
    tip.subIndex = LONG(data.m_dwLast[2]);
    // The total row has no phase of its own, so its three columns are added up over the phases,
    // again in 64 bits and then clamped.
    if (user == CGNBInfoWindow::USER_PHASE_TOTAL) {
        tip.currentPhase = 0;
        for (int j = 0; j < 3; ++j) {
            long long sumA = 0, sumB = 0;
            for (int ph = 0; ph < kPhases; ++ph) {
                sumA += LONG(a.m_dwRows[ph][j]);
                sumB += LONG(b.m_dwRows[ph][j]);
            }
            tip.valuesA[j] = ClampToLong(sumA);
            tip.valuesB[j] = ClampToLong(sumB);
        }
    } else {
        // A user value beyond the last phase is held to phase 2, which keeps the row index inside
        // the array.
        const int phase = std::min(int(user) - CGNBInfoWindow::USER_PHASE_FIRST, kPhases - 1);
        tip.currentPhase = phase;
        for (int j = 0; j < 3; ++j) {
            tip.valuesA[j] = LONG(a.m_dwRows[phase][j]);
            tip.valuesB[j] = LONG(b.m_dwRows[phase][j]);
        }
    }
    GetDetailInfoManager().OpenDetailInfo(DETAIL_INFO_GNB_PHASE, anchor, tip, owner);
}

// Returns the frame the caller must pass back as hovered on the next call. That pointer is only
// compared and not read, so the search starts afresh from the list each time. A null list or an
// inactive window finds no frame, which closes an open tip.
const CDrawPrimitive* FollowContestTips(const CRyDrawLink* list, BOOL active, const CDrawPrimitive* hovered,
                                        const CContestData& data, const DWORD* owner)
{
    // The row frame under the pointer, whatever its texts and icons lie on.
    const CDrawPrimitive* hit = nullptr;
    if (list && active) {
        const POINT at = list->ScreenToClientPoint(hoverhelp::CursorInFrame());
        for (const CDrawPrimitive* p = list->First(); p && !hit; p = list->Next(p)) {
            const RECT r = p->GetRect();
            if ((p->GetId() & CGNBInfoWindow::ID_TIP_ROW) && at.x >= r.left && at.x < r.right && at.y >= r.top &&
                at.y < r.bottom)
                hit = p;
        }
    }
    // As long as the pointer stays on one frame nothing is reopened; moving straight to another
    // frame opens its tip without a close in between.
    if (hit == hovered) return hovered;
    if (hit && (hit->GetId() & CGNBInfoWindow::ID_TIP_ROW)) {
        OpenContestTip(data, hit->GetUserValue(), hit->GetScreenRect(), owner);
        return hit;
    }
    // Closes only after a frame had been hovered, so idle ticks do not disturb the tip manager.
    if (hovered) GetDetailInfoManager().CloseForOwner(owner);
    return nullptr;
}

void CGNBInfoWindow::OpenRowTip(DWORD user, const RECT& anchor) { OpenContestTip(m_data, user, anchor, &m_dwTipOwner); }

void CGNBInfoWindow::OnTimer(DWORD ms)
{
    CCommandBaseWindow::OnTimer(ms);
    m_pHovered = FollowContestTips(GetDrawLink(LIST_CLIENT), IsActive(), m_pHovered, m_data, &m_dwTipOwner);
}

// The window does not destroy itself here; it hands the closing to the command submissions, and
// the destructor takes care of an open tip.
int CGNBInfoWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(1537, 0);
    CommandSubmissions().CloseGNBInfo();
    return 1;
}
