#include "windows/harbour/shipoutline.h"

namespace {

constexpr int kShipOutlineDetail = 4;

}  // namespace

BOOL ShipOutlineReady(CCoreCharacter& chara, IDetailRequester* requester)
{
    return chara.HasDetail(requester, kShipOutlineDetail);
}

CShipInfo ShipLookOf(const CCoreCharacter& chara, BYTE* lookValue)
{
    CShipInfo look;
    for (int b = 0; b < 5; ++b) look.m_byBytes[b] = chara.m_values.byShipLook[b];
    if (lookValue) *lookValue = BYTE(chara.m_values.wShipValue);
    return look;
}
