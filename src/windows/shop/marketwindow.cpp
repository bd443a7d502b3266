/*
 * Shows two price lists side by side, each row built from one market record. The constructor
 * copies both lists out of the command's init record, OnCreate makes the two list children, and
 * each child copies its list once more because its rows keep pointers into that copy. Hovering a
 * row opens the trade tip for its goods under the child's own tip slot. The lists are not changed
 * after opening, and leaving goes through Close, which ends the command.
 */
#include "windows/shop/marketwindow.h"

#include <algorithm>
#include <any>

#include "data/formatmsg.h"
#include "data/rulehelpers.h"
#include "draw2d/uitables.h"
#include "game/commands/commandrun.h"
#include "hud/tips/tradetips.h"
#include "settings/sound/soundsystem.h"
#include "windows/common/primitivetags.h"
#include "windows/shop/tradegrids.h"

IMPLEMENT_DYNAMIC(CMarketWindow, CCommandBaseWindow)

namespace {

using windraw::PartAt;

constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr D3DCOLOR kBlack = 0xFF000000;
constexpr UINT kRowLayer = 12;

}  // namespace

// ---- Rows -------------------------------------------------------------------------------------

CListMarketItem::CListMarketItem(const CMarketData* data, DWORD index) : m_pData(data)
{
    // The position in this table is the index BuildParts passes to GetPrim and PartAt, so both
    // must change together. The price is anchored at its bottom right corner and grows to the
    // left.
    static constexpr SPartDef kParts[] = {{0, 0, 0},    {52, 6, 0},   {146, 42, CItemParts::PART_BOTTOM_RIGHT},
                                          {150, 26, 0}, {166, 26, 0}, {238, 26, 0},
                                          {52, 42, 0}};
    m_dwUser = index;
    SetPrims(kParts, 7);
}

D3DCOLOR CListMarketItem::RateColour(int rate) { return rate >= 100 ? 0xFFFFC080 : 0xFF00FFFF; }

void CListMarketItem::BuildParts(const RECT& rect, CRyDrawLink* list)
{
    if (Place(rect, list)) return;
    ClearPrims();
    // Only the low 16 bits are used, so the rate is never negative. The bar's scale ends at 400,
    // which puts the colour change at 100 a quarter of the way along.
    const int rate = WORD(m_pData->m_nSmall2);
    GetPrim(0).primitive = AddGoodsStill(*list, m_pData->m_nItemId, PartAt(*this, 0), kRowLayer, kWhite);
    GetPrim(1).primitive = list->AddTextAt(m_pData->GetName(), PartAt(*this, 1), kRowLayer, kWhite, -1);
    // The clamp works on the 64-bit value before the cast; narrowed to int first, 5,000,000,000
    // would turn into 705,032,704.
    GetPrim(2).primitive =
        list->AddGold8RightAt(int(ClampInt64To999999999(m_pData->m_llValue)), PartAt(*this, 2), kRowLayer, kWhite);
    GetPrim(3).primitive = list->AddSpriteAt(340, PartAt(*this, 3), kRowLayer, kWhite);
    const CParamDigit number(rate);
    GetPrim(4).primitive = list->AddTextAt(FormatGameMessage(19, &number), PartAt(*this, 4), kRowLayer, kWhite, -1);
    GetPrim(5).primitive =
        list->AddSpriteAt(DWORD(GetTrendGraphicId(m_pData->m_nSmall1)), PartAt(*this, 5), kRowLayer, kWhite);
    const POINT at = PartAt(*this, 6);
    SRyBarParam bar;
    bar.x = at.x;
    bar.y = at.y;
    bar.width = 202;
    bar.height = 6;
    bar.maximum = 400;
    bar.value = DWORD(rate);
    bar.barColour = RateColour(rate);
    GetPrim(6).primitive = list->AddBar(bar, kRowLayer);
}

int CListMarketChild::RowWidth(const CMarketData& data)
{
    // A name 230 wide needs 52 + 230 = 282, while one of 150 stays at the minimum of 254. NAME_X
    // must match the x of the name part in kParts.
    return std::max<int>(MIN_ROW_WIDTH, MeasureTextWidth(data.GetName()) + NAME_X);
}

void CListMarketChild::SetList(const CMarketDataArray& list)
{
    // Rows hold pointers into m_list, so they go before the copy replaces its elements.
    RemoveAllItems();
    m_list.Copy(list);
    for (INT_PTR i = 0; i < m_list.GetSize(); ++i)
        AddItem(new CListMarketItem(&m_list[i], DWORD(i)), RowWidth(m_list[i]));
}

void CListMarketChild::OnHoverItem(CSelectListItem* item)
{
    if (!item) {
        GetDetailInfoManager().CloseForOwner(GetTipOwnerSlot());
        return;
    }
    RECT screen;
    if (!item->GetScreenRect(&screen)) return;
    STradeTipData data;
    data.goodsId = static_cast<CListMarketItem*>(item)->GetData()->m_nItemId;
    GetDetailInfoManager().OpenDetailInfo(DETAIL_INFO_TRADE_EXP, screen, data, GetTipOwnerSlot());
}

// ---- The window -------------------------------------------------------------------------------

CMarketWindow::CMarketWindow(const SCommandWindowInit& init)
{
    // The pointer form of any_cast gives null for a record of another type; both lists then stay
    // empty and the window opens without rows.
    if (const auto* lists = std::any_cast<SMarketDataLists>(&init.record)) {
        m_first.Copy(lists->m_first);
        m_second.Copy(lists->m_second);
    }
}

CMarketWindow::~CMarketWindow() { EndFromDestructor(); }

BOOL CMarketWindow::Create(CDxWindow* parent)
{
    RECT r{0, 0, WIDTH, HEIGHT};
    CenterCommandWindowRect(&r);
    return CDxWindow::Create(r, MODE_TOP, 0x10, WINDOW_ID, parent);
}

void CMarketWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    static const SCommandButtonPair kButtons[] = {{4, ID_CLOSE}};
    CreateCommandButtons(kButtons, 1);
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        list->AddVerticalLine(318, 16, 4, 312, 1, kWhite);
        list->AddLabelBoxXYWH(16, 16, 286, 20, 3, 3606, 16, 0, kBlack);
        list->AddLabelBoxXYWH(338, 16, 286, 20, 3, 3607, 16, 0, kBlack);
    }
    // A child is created once and filled only after its creation succeeded; if it fails, that side
    // stays blank.
    if (!m_left.HasParentOrChild() && m_left.Create(RECT{16, 40, 302, 328}, 0x20060, ID_LEFT, this)) {
        m_left.ShowWindow(SHOW_NOACTIVATE);
        m_left.SetList(m_first);
    }
    if (!m_right.HasParentOrChild() && m_right.Create(RECT{338, 40, 624, 328}, 0x20060, ID_RIGHT, this)) {
        m_right.ShowWindow(SHOW_NOACTIVATE);
        m_right.SetList(m_second);
    }
}

int CMarketWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(1537, 0);
    ShowWindow(SHOW_HIDE);
    // Ending the command destroys this window: nothing after.
    CommandRun().EndCommand();
    return 1;
}
