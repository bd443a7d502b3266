#include "windows/shop/shopwindows.h"

#include "game/commands/commandwindowfactory.h"
#include "windows/shop/drinkwords.h"

namespace {

constexpr const char* kClasses[] = {
    "CSelectTradeGoodsBuyWindow", "CSelectTradeGoodsSellWindow", "CMarketWindow",
    "CSelectEquipItemBuyWindow",  "CSelectEquipItemSellWindow",  "CHongShopExhibitWindow",
    "CHongShopBuyWindow",         "CCompanyBuyHongWindow",       "CTailorWindow",
    "CHairColorWindow",           "CSelectHairTypeWindow",       "CSelectDrinkWindow",
    "CDrinkOrderWindow",          "CSelectRecipeWindow",         "CBazaarInfoWindow",
    "CBazaarWatchWindow",         "CSelectPresentWindow",
};

}  // namespace

void RegisterShopWindows(CCommandWindowFactory& factory)
{
    for (const char* windowClass : kClasses) factory.RegisterLeast(windowClass);
}

SDrinkWindowWords& GetDrinkWindowWords()
{
    static SDrinkWindowWords words;
    return words;
}
