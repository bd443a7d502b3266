/*
 * Fills each tip's draw list from its own data. The text tips start at 8, 8, and the money tip
 * puts an amount row under a header.
 */
#include "hud/tips/texttips.h"

using namespace tips;

void CDetailInfoString::AddContent(CRyDrawLink& list) { Text(list, Msg(m_data.messageId), 8, 8); }

void CDetailInfoStringEx::AddContent(CRyDrawLink& list) { Text(list, m_data.text, 8, 8); }

void CDetailInfoTip::AddContent(CRyDrawLink& list) { Text(list, m_data.text, 8, 8); }

void CDetailInfoStrings::AddContent(CRyDrawLink& list)
{
    int y = 8;
    for (const CString& line : m_data.lines) {
        const CDrawPrimitive* text = Text(list, line, 8, y);
        // Each line starts 4 pixels below the previous one's bottom.
        y = BottomOf(text, y) + 4;
    }
}

void CDetailInfoGold::AddContent(CRyDrawLink& list)
{
    Header(list, 142, Msg(501));
    DrawIconTitleGold(list, GoldRow(m_data.amount, m_data.flag != 0 ? 3425 : 424), 16, 26, kLayer);
}
