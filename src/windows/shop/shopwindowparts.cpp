/*
 * Stateless helpers for shop windows: closing, reading the player's gold, finding what the cursor
 * points at, judging a details fetch, setting an item's price and building the two item grids.
 * They keep nothing between calls and work on the window, fetch or item handed in, or on the
 * current data context.
 */
#include "windows/shop/shopwindowparts.h"

#include "data/datacontext.h"
#include "data/gamecore.h"
#include "draw2d/drawmanagers.h"
#include "game/commands/commandrun.h"
#include "settings/sound/soundsystem.h"
#include "windows/shop/hongshopgrids.h"

namespace shopparts {

int HideAndEndCommand(CRyBaseWindow& window, int withSound)
{
    constexpr int kSoundClose = 1537;
    if (withSound) PlaySoundEffect(kSoundClose, 0);
    window.ShowWindow(CDxWindow::SHOW_HIDE);
    CommandRun().CancelCommand();
    return 1;
}

DWORD PlayerGold()
{
    CGameCore* core = CDataContext::Current().GetGameCore();
    const CCoreCharacter* own = core ? core->GetMyCharacter() : nullptr;
    return own ? DWORD(own->GetMoney()) : 0;
}

CDrawPrimitive* HoveredPrimitive(CRyBaseWindow& window)
{
    CRyDrawLink* list = window.GetDrawLink(CRyBaseWindow::LIST_CLIENT);
    if (!list) return nullptr;
    // The cursor position is in screen coordinates and the draw list works in client ones, so it
    // is converted before the hit test.
    POINT client = GetCursorManager().GetPosition();
    window.ScreenToClient(&client);
    return list->HitTest(client);
}

int FetchState(const CDetailFetch& fetch)
{
    // The first key not received decides, whatever the states behind it. A fetch without keys
    // counts as received.
    for (int i = 0; i < fetch.GetCount(); ++i)
        if (fetch.GetState(i) != CDetailFetch::STATE_RECEIVED) return fetch.GetState(i);
    return CDetailFetch::STATE_RECEIVED;
}

void SetWarePrice(CItemBaseData& ware, LONGLONG price)
{
    // An item of none of these three types keeps its price.
    if (auto* other = dynamic_cast<COtherItem*>(&ware)) other->SetUnitPrice(price);
    if (auto* equip = dynamic_cast<CEquipItem*>(&ware)) equip->GetEquipData().m_llUnitPrice = price;
    if (auto* part = dynamic_cast<CShipPartsItem*>(&ware)) part->GetPartsData().SetUnitPrice(price);
}

void CreateShowGrids(CDxWindow& window, CGridHongShopChild& belongings, int belongingsId, CGridHongShopChild& shown,
                     const RECT& shownRect, int shownId)
{
    if (!belongings.HasParentOrChild() &&
        belongings.Create(RECT{16, 40, 320, 328}, 0x10060, belongingsId, &window, CGridHongShopChild::MODE_BELONGINGS))
        belongings.ShowWindow(CDxWindow::SHOW_NOACTIVATE);
    if (!shown.HasParentOrChild() && shown.Create(shownRect, 0x20, shownId, &window, CGridHongShopChild::MODE_EXHIBIT))
        shown.ShowWindow(CDxWindow::SHOW_NOACTIVATE);
}

}  // namespace shopparts
