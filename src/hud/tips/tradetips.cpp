/*
 * Builds the contents of the trade goods tips. Each AddContent lets GoodsHeader draw the header
 * and fill the goods type row, and draws nothing at all when the goods record is not found. The
 * rows are then drawn either by DrawStacked, which is given pointers to rows that live in the
 * method, or by DrawRowList, which takes a list that can grow.
 */
#include "hud/tips/tradetips.h"

#include "draw2d/uitables.h"

using namespace tips;

namespace {

// The header and the type row of the goods; null without their record.
// The goods record's value is its goods type id.
const CDataTradeGoods* GoodsHeader(CRyDrawLink& list, LONG goodsId, CIconTitleString* typeRow)
{
    const CDataTradeGoods* goods = Find(&CStaticDataTables::m_tradeGoods, goodsId);
    if (!goods) return nullptr;
    Header(list, GetItemKindGraphicId(static_cast<DWORD>(goodsId)), goods->GetName());
    // A type that is not in the table still gives a row, with an empty name.
    const CDataTradeGoodsType* type = Find(&CStaticDataTables::m_tradeGoodsTypes, goods->m_wValue);
    *typeRow = CIconTitleString(144, Msg(785), type ? type->GetName() : CString());
    return goods;
}

CIconTitleGold Price32(LONG amount, int title) { return CIconTitleGold(amount, Msg(title)); }

}  // namespace

void CDetailInfoTradeName::AddContent(CRyDrawLink& list)
{
    CIconTitleString type;
    if (GoodsHeader(list, m_data.goodsId, &type)) DrawIconTitleString(list, type, 16, 26, kLayer);
}

void CDetailInfoTradeExp::AddContent(CRyDrawLink& list)
{
    CIconTitleString type;
    const CDataTradeGoods* goods = GoodsHeader(list, m_data.goodsId, &type);
    if (!goods) return;
    DrawIconTitleString(list, type, 16, 26, kLayer);
    Text(list, goods->GetText(), 16, 50);
}

void CDetailInfoTradeGold::AddContent(CRyDrawLink& list)
{
    CIconTitleString type;
    if (!GoodsHeader(list, m_data.goodsId, &type)) return;
    // Kind 1 takes title 520 and kind 2 title 516; all other values, 0 included, take 518.
    const int title = m_data.priceKind == 1 ? 520 : m_data.priceKind == 2 ? 516 : 518;
    const CIconTitleGold price = GoldRow(m_data.price, title);
    // Each pair holds one text row or one money row, and the other pointer is null.
    DrawStacked(list, {{&type, nullptr}, {nullptr, &price}});
}

void CDetailInfoTradeBuy::AddContent(CRyDrawLink& list)
{
    CIconTitleString type;
    if (!GoodsHeader(list, m_data.goodsId, &type)) return;
    const CIconTitleGold price = GoldRow(m_data.price, 517);
    const CIconTitleString quantity(188, Msg(453), Printf(u"%3d", m_data.quantity));
    DrawStacked(list, {{&type, nullptr}, {nullptr, &price}, {&quantity, nullptr}});
}

void CDetailInfoTradeGoldThree::AddContent(CRyDrawLink& list)
{
    CIconTitleString type;
    if (!GoodsHeader(list, m_data.goodsId, &type)) return;
    const bool flag = m_data.flag != 0;
    const CIconTitleGold a = Price32(m_data.priceA, 520);
    // The flag changes two titles and no amount: b turns from 518 to 519 and c from 517 to 516.
    const CIconTitleGold b = Price32(m_data.priceB, flag ? 519 : 518);
    const CIconTitleGold c = Price32(m_data.priceC, flag ? 516 : 517);
    DrawStacked(list, {{&type, nullptr}, {nullptr, &a}, {nullptr, &b}, {nullptr, &c}});
}

void CDetailInfoTradeExhibit::AddContent(CRyDrawLink& list)
{
    CIconTitleString type;
    const CDataTradeGoods* goods = GoodsHeader(list, m_data.goodsId, &type);
    if (!goods) return;
    const CIconTitleGold price = GoldRow(m_data.price, 520);
    DrawStacked(list, {{&type, nullptr}, {nullptr, &price}});
    // The fixed 72 leaves room for the two rows above, so another row would need a lower start.
    Text(list, goods->GetText(), 16, 72);
}

void CDetailInfoTradeDivert::AddContent(CRyDrawLink& list)
{
    CIconTitleString type;
    if (!GoodsHeader(list, m_data.goodsId, &type)) return;
    CTipRowList rows{type};
    // With a quantity of 0 or less the tip shows the type row alone.
    if (m_data.quantity > 0)
        rows.emplace_back(GetItemKindGraphicId(static_cast<DWORD>(m_data.targetItemId)), Msg(466),
                          Printf(u"%d", m_data.quantity));
    DrawRowList(list, rows, GetRowListWidth(rows, 0), POINT{16, 26}, kLayer);
}

void CDetailInfoTradeRate::AddContent(CRyDrawLink& list)
{
    CIconTitleString type;
    if (!GoodsHeader(list, m_data.goodsId, &type)) return;
    CTipRowList rows{type};
    rows.emplace_back(171, Msg(3608), MsgNumber(17, m_data.rate));
    DrawRowList(list, rows, GetRowListWidth(rows, 0), POINT{16, 26}, kLayer);
}
