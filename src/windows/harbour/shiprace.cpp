/*
 * Shows one ship race from a copy of its data and sends the player's answer or cancellation.
 * Creation makes the buttons first, then the record list and text box, then the drawn labels,
 * course and money rows; the race state and four flags steer each step. The answer button calls
 * SendAnswer, while the cancel button and Close both go through Cancel, which either sends an
 * answer or cancels the running command. The record list keeps its own array, and its rows point
 * into it.
 */
#include "windows/harbour/shiprace.h"

#include <algorithm>

#include "data/datacontext.h"
#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "draw2d/rows.h"
#include "draw2d/sprite.h"
#include "game/commands/commandrun.h"
#include "game/commands/commandsubmissions.h"
#include "settings/sound/soundsystem.h"
#include "ui/itemparts.h"
#include "ui/screenoverlays.h"
#include "user/mfc_winapp.h"
#include "user/mfc_wnd.h"
#include "user/winuser.h"
#include "windows/common/hoverhelp.h"
#include "windows/common/primitivetags.h"

IMPLEMENT_DYNAMIC(CListRaceRecordChild, CListBaseChild)
IMPLEMENT_DYNAMIC(CShipRaceInfoWindow, CCommandBaseWindow)

namespace {

using hoverhelp::CursorInFrame;
using windraw::PartAt;

constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr D3DCOLOR kRed = 0xFFFF8080;
// Amounts are unsigned and get cast to int for the rows; the cap keeps that cast positive, so
// 4000000000 is shown as 999999999.
constexpr DWORD kShownMaximum = 999999999;
constexpr DWORD kBandSprite = 386;

// A band (sprite 386) behind a line of text 20 high.
void AddBandedText(CRyDrawLink& list, const WCHAR* text, int x, int y, D3DCOLOR colour)
{
    // The band is 2 wider than the text on either side, matching the offset of 2 at which the text
    // is drawn.
    const int width = MeasureTextWidth(text) + 4;
    if (CSprite* band = list.AddSprite(kBandSprite, x, y, 3, kWhite))
        band->SetGraphicInRect(kBandSprite, x, y, width, 20, kWhite);
    list.AddText(text, x + 2, y + 2, 3, colour, -1);
}

}  // namespace

// ---- The record list --------------------------------------------------------------------------------

CListRaceRecordItem::CListRaceRecordItem(const CShipRaceRecord* record) : m_pRecord(record)
{
    // Offsets within the row: picture, name, and the time, which is anchored by its bottom right
    // corner.
    static constexpr SPartDef kParts[] = {{0, 0, 0}, {52, 6, 0}, {212, 42, CItemParts::PART_BOTTOM_RIGHT}};
    SetPrims(kParts, 3);
}

void CListRaceRecordItem::BuildParts(const RECT& rect, CRyDrawLink* list)
{
    // When Place reports success the existing parts are kept; otherwise they are cleared and made
    // anew.
    if (Place(rect, list)) return;
    ClearPrims();
    // Pictures follow the record's value from 801 on: value 0 takes 801, value 2 takes 803.
    GetPrim(0).primitive = list->AddStillAt(2, PICTURE_GROUP, DWORD(FIRST_PLACE_PICTURE + m_pRecord->GetValue()),
                                            PartAt(*this, 0), 12, kWhite);
    GetPrim(1).primitive = list->AddTextAt(m_pRecord->GetName().GetString(), PartAt(*this, 1), 12, kWhite, -1);
    GetPrim(2).primitive =
        list->AddTextBottomRightAt(m_pRecord->GetTimeText().GetString(), PartAt(*this, 2), 12, kWhite, -1);
}

CListRaceRecordChild::~CListRaceRecordChild() { EndFromDestructor(); }

void CListRaceRecordChild::SetRecords(const CShipRaceRecordArray& records)
{
    // The rows hold pointers into m_records, so they have to go before the copy replaces its
    // elements. For the same reason the array must not change while rows exist.
    RemoveAllItems();
    m_records.Copy(records);
    for (INT_PTR i = 0; i < m_records.GetSize(); ++i) AddItem(new CListRaceRecordItem(&m_records[i]), ROW_WIDTH);
    UpdateScrollBars();
}

// ---- The window ---------------------------------------------------------------------------------------

CShipRaceInfoWindow::CShipRaceInfoWindow(const CShipRaceInfoData& data) : m_data(data) {}

CShipRaceInfoWindow::~CShipRaceInfoWindow() { EndFromDestructor(); }

BOOL CShipRaceInfoWindow::CreateCentered(CDxWindow* parent)
{
    return CDxWindow::Create(CenteredCommandWindowRect(WIDTH, HEIGHT), MODE_TOP, 0x10, WINDOW_ID, parent);
}

// Without a game core or an own character the money counts as 0, which blocks the answer button
// for any fee above 0.
DWORD CShipRaceInfoWindow::PlayerMoney()
{
    CGameCore* core = CDataContext::Current().GetGameCore();
    const CCoreCharacter* own = core ? core->GetMyCharacter() : nullptr;
    return own ? DWORD(own->GetMoney()) : 0;
}

CString CShipRaceInfoWindow::FormatInfoLine(const CShipRaceInfoData& d)
{
    const CParamDigit first(d.GetValue(3));
    const CParamDigit second(d.GetByte1());
    const CParamDigit third(d.GetByte2());
    return FormatGameMessage(902, &first, &second, &third);
}

// The state outranks the flags: a closed race gives 4325 even when it is view-only. Only outside
// the entered and closed states do view-only, then eligibility, decide.
DWORD CShipRaceInfoWindow::TextMessage(const CShipRaceInfoData& d)
{
    DWORD message = IsViewOnly(d) ? 4327 : IsEligible(d) ? 4323 : 4326;
    if (State(d) == STATE_ENTERED) message = 4324;
    if (State(d) == STATE_CLOSED) message = 4325;
    return message;
}

void CShipRaceInfoWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    CreateButtons();
    CreateChildren();
    DrawContents();
}

void CShipRaceInfoWindow::CreateButtons()
{
    // Nothing can be answered here, so cancel is the only button; DrawContents leaves out the fee
    // and money rows under the same condition.
    if (State(m_data) == STATE_CLOSED || IsViewOnly(m_data)) {
        static const SCommandButtonPair kCancel[] = {{4, ID_CANCEL}};
        CreateCommandButtons(kCancel, 1);
        return;
    }
    static const SCommandButtonPair kButtons[] = {{250, ID_ANSWER}, {4, ID_CANCEL}};
    CreateCommandButtons(kButtons, 2);
    // One reason is enough to disable the answer. Money equal to the fee suffices: 500 against a
    // fee of 500 passes, 499 doesn't. With AnswersOnClose the button is off because Cancel sends
    // the answer instead.
    const BOOL blocked = State(m_data) != STATE_OPEN || IsBlocked(m_data) || !IsEligible(m_data) ||
                         AnswersOnClose(m_data) || PlayerMoney() < Fee(m_data);
    if (CDxWindow* answer = GetDlgItem(ID_ANSWER)) answer->EnableWindow(!blocked);
}

void CShipRaceInfoWindow::CreateChildren()
{
    if (!m_records.HasParentOrChild() && m_records.Create(RECT{340, 40, 584, 328}, 0x60020, ID_RECORDS, this)) {
        m_records.ShowWindow(SHOW_NOACTIVATE);
        // The list takes its own copy, so its rows don't depend on m_data.
        m_records.SetRecords(m_data.GetRecords());
    }
    if (!m_text.HasParentOrChild() && m_text.Create(RECT{24, 128, 304, 232}, 0x68, ID_TEXT, this)) {
        // Kept so that GetShownText can tell which message the box holds.
        m_dwText = TextMessage(m_data);
        m_text.SetText(FormatGameMessage(m_dwText));
        m_text.ShowWindow(SHOW_NOACTIVATE);
    }
}

void CShipRaceInfoWindow::DrawContents()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    const SLabelBoxEntry left[] = {{16, 16, 908, 0}, {16, 104, 872, 0}};
    AddLabelBoxes(*list, left, 2, 32, 2, 16);
    const SLabelBoxEntry right[] = {{340, 16, 909, 0}};
    AddLabelBoxes(*list, right, 1, 244, 2, 16);

    CGameCore* core = CDataContext::Current().GetGameCore();
    // CourseTown reads a different field for a view-only race, and the message for the course line
    // changes with the same flag.
    const CDataTown* town = core ? core->m_tables.m_towns.Find(CourseTown(m_data)) : nullptr;
    // A town the table lacks: the course names no town and shows no picture.
    const CParamString name(town ? town->GetName().GetString() : u"");
    const CString course = FormatGameMessage(IsViewOnly(m_data) ? 758 : 757, &name);
    // The town's first value selects the picture: a value of 5 gives 1205.
    if (town) list->AddStill(2, 99, DWORD(1200 + town->m_values[0]), 24, 40, 10, kWhite);
    AddBandedText(*list, course.GetString(), 76, 44, IsEligible(m_data) ? kWhite : kRed);
    AddBandedText(*list, FormatInfoLine(m_data).GetString(), 76, 68, kWhite);

    if (State(m_data) != STATE_CLOSED && !IsViewOnly(m_data)) {
        const DWORD money = PlayerMoney();
        // An entered race keeps its fee white even when the money is now below it; red marks only
        // a fee that still stands in the way.
        const D3DCOLOR feeColour = State(m_data) != STATE_ENTERED && money < Fee(m_data) ? kRed : kWhite;
        const SGoldRow fee{int(std::min(Fee(m_data), kShownMaximum)), FormatGameMessage(510), 0, 0, kWhite, feeColour};
        AddLargeGoldRowRight(*list, fee, 304, 308, 3);
        // The tag USER_MONEY lets OnTimer recognise this row under the cursor.
        const SIconGoldRow gold{int(std::min(money, kShownMaximum)), 142, 0, USER_MONEY, kWhite};
        AddLargeIconGoldRowRight(*list, gold, 304, 328, 3);
    }
    list->AddVerticalLine(320, 16, 4, 312, 1, kWhite);
}

// The second argument is 1 when closing also answers, else 0. The window isn't closed here.
void CShipRaceInfoWindow::SendAnswer()
{
    CommandSubmissions().SubmitShipRace(RaceId(m_data), AnswersOnClose(m_data) ? 1 : 0);
}

// In the AnswersOnClose case leaving the window must still reply to the race, so the command is
// answered rather than cancelled.
void CShipRaceInfoWindow::Cancel()
{
    if (AnswersOnClose(m_data))
        SendAnswer();
    else
        CommandRun().CancelCommand();
}

void CShipRaceInfoWindow::OnCommand(int id, int code, int /*value*/)
{
    // Codes other than 0 are dropped, for both buttons and children; nothing is passed to the base
    // class.
    if (code != 0) return;
    if (id == ID_ANSWER)
        SendAnswer();
    else if (id == ID_CANCEL)
        Cancel();
}

// Takes the same path as the cancel button, so closing can send an answer too.
int CShipRaceInfoWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(1537, 0);
    Cancel();
    return 1;
}

void CShipRaceInfoWindow::OnTimer(DWORD ms)
{
    if (IsActive()) {
        if (const CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
            const CDrawPrimitive* hit = list->HitTest(list->ScreenToClientPoint(CursorInFrame()));
            if (hit && hit->GetUserValue() == USER_MONEY) ShowTooltip(hit->GetScreenRect(), FormatGameMessage(424));
        }
    }
    CCommandBaseWindow::OnTimer(ms);
}
