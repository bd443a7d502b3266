/*
 * Builds the departure screen in two stages and answers the departure command. OnCreate makes just
 * the buttons; the timer then asks for the own character's ship detail, shows the net wait until
 * it is there, and creates the children and draws the contents once. From then on each tick
 * handles the tips, finding the part under the cursor by the id bits and user values stamped on
 * the drawn primitives. Setting sail submits 1 and closing submits 0. The fleet summary and
 * amounts are the window's own copies, while the gauge and the sailors in the tips come from the
 * character.
 */
#include "windows/harbour/departurewindow.h"

#include <algorithm>
#include <cstdio>

#include "data/datacontext.h"
#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "draw2d/fontmanager.h"
#include "draw2d/rows.h"
#include "draw2d/sprite.h"
#include "game/commands/commandsubmissions.h"
#include "game/model/itemid.h"
#include "hud/tips/detailinfo.h"
#include "hud/tips/itemtips.h"
#include "settings/sound/soundsystem.h"
#include "ui/screenoverlays.h"
#include "user/mfc_winapp.h"
#include "user/mfc_wnd.h"
#include "user/winuser.h"
#include "windows/common/hoverhelp.h"
#include "windows/harbour/shipoutline.h"
#include "windows/harbour/shiprows.h"

IMPLEMENT_DYNAMIC(CDepatureWeatherChild, CRyBaseWindow)
IMPLEMENT_DYNAMIC(CDepartureWindow, CCommandBaseWindow)

namespace {

using hoverhelp::CursorInFrame;

constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr D3DCOLOR kBlack = 0xFF000000;
// The position of an id is also its index in m_amounts, so the two orders must stay the same.
constexpr LONG kSupplyIds[4] = {1400100, 1400200, 1400300, 1400400};
// The own character's ship outline: what the window waits for.
constexpr int kShipOutlineDetail = 4;
// m_nDetail starts as a plain 0 in the class, so DETAIL_NOT_ASKED has to stay first. The state
// moves forward and never back.
enum { DETAIL_NOT_ASKED, DETAIL_ASKED, DETAIL_READY };

CCoreCharacter* Own()
{
    CGameCore* core = CDataContext::Current().GetGameCore();
    return core ? core->GetMyCharacter() : nullptr;
}

SIZE Measure(const WCHAR* text)
{
    RECT r{0, 0, 0, 0};
    GetFontManager().MeasureText(text, &r, 0, -1, -1);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

// Null passes through, so an Add call can be wrapped directly. UpdateTips later tests the id bits,
// and for a supply the user value is the item id.
template <class P>
P* Stamp(P* primitive, DWORD id, DWORD user = 0)
{
    if (primitive) {
        primitive->SetId(id);
        primitive->SetUserValue(user);
    }
    return primitive;
}

}  // namespace

// ---- The weather ------------------------------------------------------------------------------

CDepatureWeatherChild::~CDepatureWeatherChild() { EndFromDestructor(); }

// The texts and the graphic are measured before the window exists because its size depends on
// them; OnCreate reuses the extents. The code is added to the first name and graphic without a
// check (code 2 gives name 30073 and graphic 249), so the caller keeps it in range.
BOOL CDepatureWeatherChild::CreateAt(int code, POINT bottomRight, int id, CDxWindow* parent)
{
    m_strCaption = FormatGameMessage(CAPTION);
    m_strName = FormatGameMessage(DWORD(FIRST_NAME + code));
    m_dwGraphic = DWORD(FIRST_GRAPHIC + code);
    m_caption = Measure(m_strCaption.GetString());
    m_name = Measure(m_strName.GetString());
    m_graphic = GetGraphicSize(m_dwGraphic);
    // The 16 is 2 at the left, 8 before the graphic, 4 after it and 2 at the right. With a caption
    // of 40, a graphic of 32 and a name of 50 the width is 138: the graphic starts at 50, the name
    // at 86 and ends at 136. These gaps must match the positions in OnCreate.
    const LONG width = m_caption.cx + m_name.cx + m_graphic.cx + 16;
    const LONG height = std::max({m_caption.cy, m_name.cy, m_graphic.cy}) + 4;
    const RECT rect{bottomRight.x - width, bottomRight.y - height, bottomRight.x, bottomRight.y};
    return CDxWindow::Create(rect, MODE_CHILD, 0x20, id, parent);
}

void CDepatureWeatherChild::OnCreate()
{
    CRyBaseWindow::OnCreate();
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    const RECT rect = GetRect();
    if (CSprite* band = list->AddSprite(386, 0, 0, 1, kWhite))
        band->SetGraphicInRect(386, 0, 0, rect.right - rect.left, rect.bottom - rect.top, kWhite);
    list->AddText(m_strCaption.GetString(), 2, 2, 1, kWhite, -1);
    const int graphicX = m_caption.cx + 10;
    list->AddSprite(m_dwGraphic, graphicX, 2, 1, kWhite);
    list->AddText(m_strName.GetString(), graphicX + m_graphic.cx + 4, 2, 1, kWhite, -1);
}

// ---- The window -------------------------------------------------------------------------------

CDepartureWindow::CDepartureWindow(const CRyShipData& fleet, const CUIntArray& amounts, BYTE weather)
    : m_fleet(fleet), m_byWeather(weather)
{
    // The window keeps its own amounts, so the caller's array need not outlive the constructor.
    m_amounts.Copy(amounts);
}

CDepartureWindow::~CDepartureWindow()
{
    // The shared detail info manager holds the tip under this window's owner slot, so it is closed
    // before the window itself ends.
    CloseOwnTip();
    EndFromDestructor();
}

BOOL CDepartureWindow::CreateCentered(CDxWindow* parent)
{
    return CDxWindow::Create(CenteredCommandWindowRect(WIDTH, HEIGHT), MODE_TOP, 0x10, WINDOW_ID, parent);
}

void CDepartureWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    static const SCommandButtonPair kButtons[] = {{199, ID_SAIL}, {4, ID_CANCEL}};
    CreateCommandButtons(kButtons, 2);
    // A fleet without durability or without sailors can only be looked at; Cancel stays usable.
    // One check is enough, as the summary does not change while the window is open.
    if (m_fleet.GetDurability() == 0 || m_fleet.GetSailors() == 0)
        if (CDxWindow* sail = GetDlgItem(ID_SAIL)) sail->EnableWindow(0);
}

// The scarcer supply decides, and part days are dropped: amounts 120 and 80 with 35 sailors give
// 800 / 35 = 22. The 64-bit value keeps the multiplication by 10 from wrapping for large amounts.
int CDepartureWindow::DaysOfProvisions(DWORD amount0, DWORD amount1, int sailors)
{
    const LONGLONG least = std::min(amount0, amount1);
    return int(least * 10 / (sailors > 0 ? sailors : 1));
}

// Unlike DaysOfProvisions this looks at one supply, and without sailors it gives 999 instead of
// dividing by 1.
LONG CDepartureWindow::TipDays(DWORD amount, int sailorTotal)
{
    return sailorTotal > 0 ? LONG(LONGLONG(amount) * 10 / sailorTotal) : 999;
}

void CDepartureWindow::OnCommand(int id, int code, int value)
{
    if (id == ID_SAIL) {
        // Other codes of the sail button are swallowed here; the remaining ids, ID_CANCEL among
        // them, go to the base class.
        if (code == 0) CommandSubmissions().SubmitDeparture(1);
        return;
    }
    CCommandBaseWindow::OnCommand(id, code, value);
}

int CDepartureWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(1537, 0);
    // Leaving is an answer too, so the command gets its 0 rather than being left open.
    CommandSubmissions().SubmitDeparture(0);
    return 1;
}

// Polled by the timer until it gives TRUE. Without a core or a character there is nothing to wait
// for, and the window is built with zeros and an empty ship in place of the character's values.
BOOL CDepartureWindow::DetailReady()
{
    CGameCore* core = CDataContext::Current().GetGameCore();
    CCoreCharacter* own = Own();
    if (!core || !own || m_nDetail == DETAIL_READY) return TRUE;
    if (m_nDetail == DETAIL_NOT_ASKED) {
        // A loaded detail that is being awaited again does not count as ready.
        if (own->HasStateFlag(CharaDetailLoadedBit(kShipOutlineDetail)) && !own->IsDetailAwaited(kShipOutlineDetail)) {
            m_nDetail = DETAIL_READY;
            return TRUE;
        }
        // A request already under way is not sent twice; the window just waits for its answer.
        if (!own->IsDetailRequested(kShipOutlineDetail) &&
            !own->RequestDetail(core->GetDetailRequester(), kShipOutlineDetail)) {
            // Not sent: the values known are shown rather than waiting.
            m_nDetail = DETAIL_READY;
            return TRUE;
        }
        m_nDetail = DETAIL_ASKED;
        return FALSE;
    }
    // Both conditions are needed: the answer is no longer awaited and the loaded bit is set.
    if (own->IsDetailAwaited(kShipOutlineDetail) || !own->HasStateFlag(CharaDetailLoadedBit(kShipOutlineDetail)))
        return FALSE;
    m_nDetail = DETAIL_READY;
    return TRUE;
}

void CDepartureWindow::OnTimer(DWORD ms)
{
    CCommandBaseWindow::OnTimer(ms);
    // The contents are drawn a single time. m_pHovered keeps pointers to the drawn primitives, so
    // redrawing the list would also have to reset it.
    if (!m_bBuilt) {
        if (!DetailReady()) {
            ShowNetWait(16, 16);
            return;
        }
        HideNetWait();
        CreateChildren();
        DrawContents();
        m_bBuilt = TRUE;
        return;
    }
    UpdateTips();
}

void CDepartureWindow::CreateChildren()
{
    // A view that already stands in the window tree is not created a second time; the weather
    // child follows the same rule.
    if (!m_preview.HasParentOrChild() && m_preview.CreateAt(320, 8, ID_PREVIEW, this)) {
        BYTE lookValue = 0;
        const CCoreCharacter* own = Own();
        m_preview.SetShip(own ? ShipLookOf(*own, &lookValue) : CShipInfo(), lookValue);
        m_preview.ShowWindow(SHOW_NOACTIVATE);
    }
    // Codes of 6 and above have no name or graphic here, so the window is shown without the
    // weather.
    if (m_byWeather < WEATHER_CODES && !m_weather.HasParentOrChild() &&
        m_weather.CreateAt(m_byWeather, POINT{666, 288}, ID_WEATHER, this))
        m_weather.ShowWindow(SHOW_NOACTIVATE);
}

void CDepartureWindow::DrawContents()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    list->AddLabelBoxXYWH(16, 16, 232, 20, 1, 401, 16, 0, kBlack);
    const SLabelBoxEntry labels[] = {{16, 140, 9522, 0}, {142, 140, 9020, 0}, {16, 206, 9543, 0}};
    AddLabelBoxes(*list, labels, 3, 0, 1, 16);
    list->AddVerticalLine(308, 16, 4, 274, 2, kWhite);
    if (CWindowBrush* brush = list->AddWindowBrush(0, 16, 40, 232, 64, 1, kWhite)) brush->SetFollowSize(FALSE);

    // Both amounts are read without a size check; the window's registration refuses records with
    // fewer than two.
    const int days = DaysOfProvisions(m_amounts[0], m_amounts[1], m_fleet.GetSailors());
    const CParamDigit digit(days);
    // Five days or fewer are drawn in the short colour. With 100 sailors an amount of 59 gives 5
    // days and warns, 60 gives 6 and does not.
    list->AddText(FormatGameMessage(762, &digit), 24, 108, 4, days <= 5 ? kShortColour : kWhite, -1);

    AddShipDurabilityRow(*list, m_fleet.GetDurability(), m_fleet.GetMaxDurability(), 24, 164, 4, ID_DURABILITY);

    DWORD current = 0, maximum = 0;
    if (const CCoreCharacter* own = Own())
        current = own->m_values.dwShipRecord[0], maximum = own->m_values.dwShipRecord[1];
    char narrow[32];
    // Each number is padded to four places, so 50 of 100 reads "  50/ 100". The text is plain
    // ASCII and can be widened character by character; the zeroed buffer and the limit of 31 keep
    // it terminated.
    std::snprintf(narrow, sizeof narrow, "%4d/%4d", int(current), int(maximum));
    WCHAR gauge[32] = {};
    for (int i = 0; i < 31 && narrow[i]; ++i) gauge[i] = WCHAR(narrow[i]);
    const SIconCaptionRow row{128, gauge, ID_GAUGE, 0, kWhite, 0};
    AddIconCaptionRow(*list, row, 150, 164, 4);
    SRyBarParam bar;
    bar.x = 150;
    bar.y = 184;
    bar.width = 102;
    bar.height = 6;
    bar.maximum = maximum;
    bar.value = current;
    bar.barColour = 0xFFFF80FF;
    bar.frameColour = 0xFFFFFFFF;
    // The bar carries the same id as the caption row above it, so both show the same tip.
    Stamp(list->AddBar(bar, 4), ID_GAUGE);

    AddShipSailorsRow(*list, m_fleet.GetSailors(), m_fleet.GetMaxSailors(), m_fleet.GetRequiredSailors(), 24, 230, 4,
                      ID_SAILORS, kWhite);
    AddShipLoadRow(*list, m_fleet.GetLoad(), m_fleet.GetLoadCapacity(), 116, 230, 4, ID_LOAD);
    AddShipHoldRow(*list, m_fleet.GetHoldLoad1(), m_fleet.GetHoldLoad2(), m_fleet.GetHoldCapacity(), 208, 230, 4,
                   ID_HOLD);
    DrawSupplies(*list);
}

void CDepartureWindow::DrawSupplies(CRyDrawLink& list)
{
    for (int i = 0; i < 4; ++i) {
        const int x = 24 + 56 * i;
        list.AddSprite(593, x + 2, 50, 1, kWhite);
        Stamp(list.AddStill(1, 14, DWORD(kSupplyIds[i]), x, 48, 4, kWhite), ID_SUPPLY, DWORD(kSupplyIds[i]));
        // The constructor asks for two amounts at least, so a missing third or fourth is drawn as
        // 0.
        const DWORD amount = i < m_amounts.GetSize() ? m_amounts[i] : 0;
        list.AddNumber8Left(amount, x + 44, 92, 4, kWhite);
    }
}

void CDepartureWindow::CloseOwnTip() { GetDetailInfoManager().CloseForOwner(GetTipOwnerSlot()); }

void CDepartureWindow::OpenSupplyTip(const CDrawPrimitive& hit)
{
    const LONG item = LONG(hit.GetUserValue());
    const CCoreCharacter* own = Own();
    // The days in the tip use the character's sailor count, not the fleet summary behind the line
    // of days in the window, so the two can differ.
    const int sailors = own ? own->m_values.wShipSailors : 0;
    SSupplyItemTipData data;
    data.itemId = item;
    if (item == kSupplyIds[0] || item == kSupplyIds[1]) {
        const int index = item == kSupplyIds[0] ? 0 : 1;
        // Just the first two supplies carry days; the other two open the tip without them, and an
        // unknown id opens none.
        data.extra = TipDays(index < m_amounts.GetSize() ? m_amounts[index] : 0, sailors);
    } else if (item != kSupplyIds[2] && item != kSupplyIds[3]) {
        return;
    }
    GetDetailInfoManager().OpenDetailInfo(DETAIL_INFO_SUPPLY_ITEM, hit.GetScreenRect(), data, GetTipOwnerSlot());
}

void CDepartureWindow::UpdateTips()
{
    const CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    const CDrawPrimitive* hit = nullptr;
    // An inactive window has no hit, so its supply tip closes below.
    if (list && IsActive()) hit = list->HitTest(list->ScreenToClientPoint(CursorInFrame()));
    if (hit && (hit->GetId() & ID_SUPPLY)) {
        // A supply tip is opened once and stays while the cursor rests on the same picture. The
        // other parts have their tooltip shown anew on each tick.
        if (hit == m_pHovered) return;
        m_pHovered = hit;
        OpenSupplyTip(*hit);
        return;
    }
    if (hit) {
        const DWORD bits = hit->GetId();
        const CCoreCharacter* own = Own();
        if (bits & ID_DURABILITY) {
            ShowTooltip(hit->GetScreenRect(), FormatGameMessage(9522));
        } else if (bits & ID_SAILORS) {
            const CParamDigit status(own ? own->m_values.wShipRecord[2] : 0);
            // Tenths are rounded up: 40 gives 4 and 41 gives 5.
            const CParamDigit crew(own ? (own->m_values.wShipRecord[3] + 9) / 10 : 0);
            ShowTooltip(hit->GetScreenRect(), FormatGameMessage(9534, &status, &crew));
        } else if (bits & ID_LOAD) {
            ShowTooltip(hit->GetScreenRect(), FormatGameMessage(9549));
        } else if (bits & ID_HOLD) {
            const CParamDigit first(m_fleet.GetHoldLoad1());
            const CParamDigit second(m_fleet.GetHoldLoad2());
            ShowTooltip(hit->GetScreenRect(), FormatGameMessage(9553, &first, &second));
        } else if (bits & ID_GAUGE) {
            ShowTooltip(hit->GetScreenRect(), FormatGameMessage(9020));
        }
    }
    // Reached whenever no supply is under the cursor. Forgetting the picture lets its tip open
    // again when the cursor comes back to it.
    m_pHovered = nullptr;
    CloseOwnTip();
}
