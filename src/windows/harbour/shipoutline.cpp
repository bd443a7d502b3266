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
    // The outline's bytes: ship type, material, rig index, sail design,
    // variant, style, colour 1, colour 2.
    CShipInfo look;
    const BYTE* b = chara.m_values.byShipLook;
    look.m_byKind = b[0];
    for (int i = 0; i < 5; ++i) look.m_byBytes[i] = b[1 + i];
    look.m_values[0] = b[6];
    look.m_values[1] = b[7];
    // The outline's second item (the emblem) and its first, which decides
    // whether the sail style may change.
    look.m_dwValues[0] = DWORD(chara.m_values.nShipItem[1]);
    look.m_dwValues[1] = DWORD(chara.m_values.nShipItem[0]);
    if (lookValue) *lookValue = BYTE(chara.m_values.wShipValue);
    return look;
}
