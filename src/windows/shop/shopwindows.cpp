#include "windows/shop/shopwindows.h"

#include <memory>

#include "game/commands/commandwindowfactory.h"
#include "ui/windowmanager.h"
#include "windows/shop/drinkwords.h"
#include "windows/shop/marketwindow.h"
#include "windows/shop/tradegoodswindows.h"

namespace {

constexpr const char* kClasses[] = {
    "CSelectEquipItemBuyWindow", "CSelectEquipItemSellWindow", "CHongShopExhibitWindow",
    "CHongShopBuyWindow",        "CCompanyBuyHongWindow",      "CTailorWindow",
    "CHairColorWindow",          "CSelectHairTypeWindow",      "CSelectDrinkWindow",
    "CDrinkOrderWindow",         "CSelectRecipeWindow",        "CBazaarInfoWindow",
    "CBazaarWatchWindow",
};

// A window of the class made with the opener's record and created as a
// top-level window under the root window; null when the creation failed.
template <class Window>
std::unique_ptr<ICommandWindow> MakeTopLevel(const SCommandWindowInit& init)
{
    auto window = std::make_unique<Window>(init);
    if (!window->Create(CDxWindowManager::GetInstance().GetRootWindow())) return nullptr;
    return window;
}

}  // namespace

void RegisterShopWindows(CCommandWindowFactory& factory)
{
    for (const char* windowClass : kClasses) factory.RegisterLeast(windowClass);
    factory.Register("CSelectTradeGoodsBuyWindow", MakeTopLevel<CSelectTradeGoodsBuyWindow>);
    factory.Register("CSelectTradeGoodsSellWindow", MakeTopLevel<CSelectTradeGoodsSellWindow>);
    factory.Register("CMarketWindow", MakeTopLevel<CMarketWindow>);
}

SDrinkWindowWords& GetDrinkWindowWords() { return SDrinkWindowWords::Current(); }
