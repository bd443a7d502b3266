// The tip class of every kind.
#include "hud/tips/detailinfo.h"
#include "hud/tips/equiptips.h"
#include "hud/tips/itemtips.h"
#include "hud/tips/shiptips.h"
#include "hud/tips/skilltips.h"
#include "hud/tips/texttips.h"
#include "hud/tips/tradetips.h"
#include "hud/tips/worldtips.h"

namespace {

// Gives each tip class a function of one common signature, so that classes of different types can
// share one table of plain function pointers. T needs a default constructor and CDetailInfoBase as
// a base; the object is later deleted through that base, which its virtual destructor allows.
template <class T>
std::unique_ptr<CDetailInfoBase> Make()
{
    return std::make_unique<T>();
}

using FMake = std::unique_ptr<CDetailInfoBase> (*)();

// In kind order, 0 to 69.
constexpr FMake kKinds[] = {
    Make<CDetailInfoArmor>,
    Make<CDetailInfoArmorGold>,
    Make<CDetailInfoCannon>,
    Make<CDetailInfoCannonGold>,
    Make<CDetailInfoCannonBattle>,
    Make<CDetailInfoEmblem>,
    Make<CDetailInfoEmblemGold>,
    Make<CDetailInfoEquip>,
    Make<CDetailInfoEquipGold>,
    Make<CDetailInfoEquipName>,
    Make<CDetailInfoFigureHead>,
    Make<CDetailInfoFigureHeadGold>,
    Make<CDetailInfoGold>,
    Make<CDetailInfoSail>,
    Make<CDetailInfoSailGold>,
    Make<CDetailInfoShipClaim>,
    Make<CDetailInfoSpEquip>,
    Make<CDetailInfoSpEquipGold>,
    Make<CDetailInfoSupply>,
    Make<CDetailInfoSupplyItem>,
    Make<CDetailInfoTradeName>,
    Make<CDetailInfoTradeExp>,
    Make<CDetailInfoTradeGold>,
    Make<CDetailInfoTradeBuy>,
    Make<CDetailInfoTradeGoldThree>,
    Make<CDetailInfoTradeExhibit>,
    Make<CDetailInfoTradeDivert>,
    Make<CDetailInfoTradeRate>,
    Make<CDetailInfoString>,
    Make<CDetailInfoStringEx>,
    Make<CDetailInfoTip>,
    Make<CDetailInfoStrings>,
    Make<CDetailInfoChara>,
    Make<CDetailInfoPlayers>,
    Make<CDetailInfoSkillExp>,
    Make<CDetailInfoSkillUse>,
    Make<CDetailInfoSkillName>,
    Make<CDetailInfoSkillAssistant>,
    Make<CDetailInfoItem>,
    Make<CDetailInfoConsu>,
    Make<CDetailInfoConsuExp>,
    Make<CDetailInfoConsuGold>,
    Make<CDetailInfoConsuExpOnly>,
    Make<CDetailInfoItemUse>,
    Make<CDetailInfoRecommend>,
    Make<CDetailInfoRecommendExp>,
    Make<CDetailInfoRecipeNote>,
    Make<CDetailInfoRecipeNoteExp>,
    Make<CDetailInfoRecipeNoteGold>,
    Make<CDetailInfoTreasureMap>,
    Make<CDetailInfoTreasureMapExp>,
    Make<CDetailInfoTreasureMapGold>,
    Make<CDetailInfoTreasureBox>,
    Make<CDetailInfoTreasureBoxExp>,
    Make<CDetailInfoTreasureBoxGold>,
    Make<CDetailInfoLottery>,
    Make<CDetailInfoLotteryExp>,
    Make<CDetailInfoLotteryGold>,
    Make<CDetailInfoShipExp>,
    Make<CDetailInfoShipMaterialExp>,
    Make<CDetailInfoTown>,
    Make<CDetailInfoDrinkExp>,
    Make<CDetailInfoSailDay>,
    Make<CDetailInfoSailor>,
    Make<CDetailInfoJobExp>,
    Make<CDetailInfoRecipeExp>,
    Make<CDetailInfoBook>,
    Make<CDetailInfoFriendship>,
    Make<CDetailInfoGnb>,
    Make<CDetailInfoGnbPhase>,
};
// This catches a missing or surplus entry but not a wrong order: two swapped lines still compile
// and open each other's tips. A new kind needs its enumerator and its table line at the same
// position, and DETAIL_INFO_NONE raised to match, since that value is written out by hand.
static_assert(std::size(kKinds) == DETAIL_INFO_NONE);

}  // namespace

std::unique_ptr<CDetailInfoBase> NewDetailInfo(E_DETAIL_INFO kind)
{
    // The kind is a plain int, so both ends need the test before it becomes an index: -1 and 70
    // give null, 69 is the last valid one.
    if (kind < 0 || kind >= DETAIL_INFO_NONE) return nullptr;
    // The kind is the index itself: 7 makes a CDetailInfoEquip. The new tip has no draw lists
    // until Create is called on it.
    return kKinds[kind]();
}
