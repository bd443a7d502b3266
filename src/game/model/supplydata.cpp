/*
 * Turns offered supplies into result lines and a race time into text.
 */
#include "game/model/supplydata.h"

#include "data/formatmsg.h"

namespace {

constexpr DWORD kMessageHours = 910;
constexpr DWORD kMessageMinutes = 911;

}  // namespace

void MakeSupplyAfterLines(const CSupplyData::CGoodsArray& goods, CSupplyAfterDataList& lines)
{
    // Lines are appended, not replaced, and goods after the fourth are skipped. m_nAdded, m_nDays
    // and m_nFlag keep their default 0.
    for (INT_PTR i = 0; i < goods.GetSize() && i < 4; ++i) {
        const CSupplyData::CGoods& g = goods.GetAt(i);
        auto line = std::make_unique<CSupplyAfterData>();
        line->m_nGoodsId = g.m_nGoodsId;
        line->m_strName = g.m_strName;
        line->m_llUnitPrice = g.m_llUnitPrice;
        line->m_nAmount = g.m_wAmount;
        lines.Add(std::move(line));
    }
}

CString CShipRaceRecord::GetTimeText() const
{
    // The second remainder takes out full hours: 3725 seconds are 62 minutes, shown as 1 hour, 2
    // minutes and 5 seconds.
    CParamDigit minutes(m_nTime / 60 % 60);
    CParamDigit seconds(m_nTime % 60);
    if (m_nTime >= 3600) {
        CParamDigit hours(m_nTime / 3600);
        return FormatGameMessage(kMessageHours, &hours, &minutes, &seconds);
    }
    return FormatGameMessage(kMessageMinutes, &minutes, &seconds);
}
