/*
 * Turns the offer record given at construction into one screen and one answer: a purchase that
 * names the record's seller, or a cancel. OnCreate reads the player's gold to set the buy button
 * and Draw reads it again for the rows; neither is repeated later, so the window keeps showing the
 * gold it opened with. The purse row is marked by a user value when drawn, and the timer looks for
 * that mark under the cursor to show its tip.
 */
#include "windows/harbour/cruisinglicence.h"

#include "data/datacontext.h"
#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "draw2d/rows.h"
#include "game/commands/commandrun.h"
#include "game/commands/commandsubmissions.h"
#include "game/model/itemicon.h"
#include "game/model/itemname.h"
#include "settings/options.h"
#include "ui/screenoverlays.h"
#include "windows/common/hoverhelp.h"

IMPLEMENT_DYNAMIC(CAutoCruisingLisenceInfoWindow, CCommandBaseWindow)

namespace {

constexpr DWORD kStyle = 0x10;
constexpr DWORD kPurseIcon = 142;

// Without a core or an own character the gold counts as 0, so a permit with a price above 0 cannot
// be bought.
LONG OwnGold()
{
    const CGameCore* core = CDataContext::Current().GetGameCore();
    const CCoreCharacter* own = core ? core->GetMyCharacter() : nullptr;
    return own ? LONG(own->GetMoney()) : 0;
}

}  // namespace

CAutoCruisingLisenceInfoWindow::~CAutoCruisingLisenceInfoWindow() { EndFromDestructor(); }

BOOL CAutoCruisingLisenceInfoWindow::Create(CDxWindow* parent)
{
    return CDxWindow::Create(CenteredCommandWindowRect(260, 166), MODE_TOP, kStyle, WINDOW_ID, parent);
}

void CAutoCruisingLisenceInfoWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    static const SCommandButtonPair kButtons[] = {{1, ID_BUY}, {4, ID_CANCEL}};
    CreateCommandButtons(kButtons, 2);
    if (CDxWindow* buy = GetDlgItem(ID_BUY)) buy->EnableWindow(OwnGold() >= Price());
    Draw();
}

void CAutoCruisingLisenceInfoWindow::Draw()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    // Without a still key just the picture is left out; the name and the rows are drawn all the
    // same.
    SStillImageKey key;
    if (MakeItemStillKey(kAutoCruisingPermitItem, key))
        list->AddStill(key.m_nCache, DWORD(key.m_nSet), DWORD(key.m_nImage), 16, 16, 3, kWhite);
    list->AddText(LookupBaseItemName(kAutoCruisingPermitItem), 68, 22, 3, kWhite, -1);
    const LONG gold = OwnGold();
    const CParamDigit held(Held());
    // The same comparison sets the buy button: gold equal to the price is enough, one less gives
    // the short colour.
    const SGoldRow price{int(Price()), FormatGameMessage(920, &held), 0, 0, kWhite, gold >= Price() ? kWhite : kShort};
    AddGoldRowRight(*list, price, 240, 100, 3);
    const SIconGoldRow purse{int(gold), kPurseIcon, 0, USER_PURSE, kWhite};
    AddIconGoldRowRight(*list, purse, 240, 120, 3);
}

int CAutoCruisingLisenceInfoWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(1537, 0);
    CommandRun().CancelCommand();
    return 1;
}

void CAutoCruisingLisenceInfoWindow::OnCommand(int id, int code, int /*value*/)
{
    // Nothing after either call below may use a member, as the window can be gone by then.
    if (code != 0) return;
    // Either ends the command, which destroys this window.
    if (id == ID_BUY)
        CommandSubmissions().SubmitAutoCruising(SellerId());
    else if (id == ID_CANCEL)
        CommandRun().CancelCommand();
}

DWORD CAutoCruisingLisenceInfoWindow::HelpTextAt(POINT client) const
{
    const CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    const CDrawPrimitive* hit = list ? list->HitTest(client) : nullptr;
    return hit && hit->GetUserValue() == USER_PURSE ? 424 : 0;
}

void CAutoCruisingLisenceInfoWindow::OnTimer(DWORD ms)
{
    // The purse row carries id 0: its user value alone marks it.
    if (IsActive())
        if (const CDrawPrimitive* hit = hoverhelp::PartUnderCursor(*this); hit && hit->GetUserValue() == USER_PURSE)
            ShowTooltip(hit->GetScreenRect(), FormatGameMessage(424));
    CCommandBaseWindow::OnTimer(ms);
}
