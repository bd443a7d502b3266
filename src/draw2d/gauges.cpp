#include "draw2d/gauges.h"

#include <algorithm>

void CRyBar::SetBarParam(const SRyBarParam& param)
{
    Take(param, std::max<LONG>(param.width, 2), std::max<LONG>(param.height, 2));
    m_dwMaximum = param.maximum ? param.maximum : 1;
    m_dwValue = std::min(param.value, m_dwMaximum);
}

void CRyLassitudeBar::SetBarParam(const SRyLassitudeBarParam& param)
{
    Take(param, std::max<LONG>(param.width, 2), 4);
    m_param.maximum = param.maximum ? param.maximum : 1;
    m_param.value = std::min(param.value, m_param.maximum);
}
