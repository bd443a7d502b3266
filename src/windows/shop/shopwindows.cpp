/*
 * Fills the command window factory with one maker per shop window class, keyed by the class name.
 * When a command opens a window, the factory's maker gets the opener's SCommandWindowInit, builds
 * the window from its record or values, creates it under a parent and hands over ownership.
 * Windows that need more than the init record get it through the lambda's captures or the extra
 * arguments given here.
 */
#include "windows/shop/shopwindows.h"

#include <any>
#include <memory>

#include "game/commands/commandwindowfactory.h"
#include "ui/windowmanager.h"
#include "windows/common/windowregistration.h"
#include "windows/shop/bazaarwindows.h"
#include "windows/shop/clothwindows.h"
#include "windows/shop/companybuyhong.h"
#include "windows/shop/drinkwindows.h"
#include "windows/shop/equipshopwindows.h"
#include "windows/shop/hongshopwindows.h"
#include "windows/shop/marketwindow.h"
#include "windows/shop/recipewindow.h"
#include "windows/shop/tradegoodswindows.h"

using windowreg::MakeTopLevel;
using windowreg::RegisterWindow;

// Only the makers are stored here; no window is built yet. The pointers are copied into them as
// they are, so what they point to has to live as long as the factory can still open windows. The
// itemLooks function is copied into each maker that uses it.
void RegisterShopWindows(CCommandWindowFactory& factory, const CGameCore* core, SDrinkWindowWords* drinkWords,
                         const CRecipeManager* recipes, CRySocket* socket, const CRyMap* map,
                         std::function<int(LONG itemId)> itemLooks)
{
    // The recipe window of the book the opener names.
    factory.Register("CSelectRecipeWindow",
                     [core, recipes, socket](const SCommandWindowInit& init) -> std::unique_ptr<ICommandWindow> {
                         // An opener that names no book gets book 0 instead of a failed open.
                         const LONG book = init.values.empty() ? 0 : init.values[0];
                         auto window = std::make_unique<CSelectRecipeWindow>(core, socket, recipes, book);
                         // When Create fails, the unique_ptr destroys the new window on return and
                         // the caller gets null. The other makers written out here follow the same
                         // pattern.
                         if (!window->Create(CDxWindowManager::GetInstance().GetRootWindow())) return nullptr;
                         return window;
                     });
    RegisterWindow<CSelectDrinkWindow, CDrinkMenuData>(factory, "CSelectDrinkWindow", core, drinkWords);
    RegisterWindow<CDrinkOrderWindow, CDrinkOrderData>(factory, "CDrinkOrderWindow", core);
    factory.Register("CSelectTradeGoodsBuyWindow", MakeTopLevel<CSelectTradeGoodsBuyWindow>);
    factory.Register("CSelectTradeGoodsSellWindow", MakeTopLevel<CSelectTradeGoodsSellWindow>);
    factory.Register("CMarketWindow", MakeTopLevel<CMarketWindow>);
    // The try-on window of the buy window dresses in the item table's looks.
    factory.Register("CSelectEquipItemBuyWindow",
                     [itemLooks](const SCommandWindowInit& init) -> std::unique_ptr<ICommandWindow> {
                         auto window = std::make_unique<CSelectEquipItemBuyWindow>(init, itemLooks);
                         if (!window->Create(CDxWindowManager::GetInstance().GetRootWindow())) return nullptr;
                         return window;
                     });
    factory.Register("CSelectEquipItemSellWindow", MakeTopLevel<CSelectEquipItemSellWindow>);
    // The tailor asks for a piece's candidates on the socket itself; the
    // tailor and hair type previews dress in the item table's looks.
    factory.Register("CTailorWindow",
                     [socket, itemLooks](const SCommandWindowInit& init) -> std::unique_ptr<ICommandWindow> {
                         // This is the one clothing window that also gets the socket; the hair
                         // type window below needs only the looks.
                         auto window = std::make_unique<CTailorWindow>(init, socket, itemLooks);
                         if (!window->Create(CDxWindowManager::GetInstance().GetRootWindow())) return nullptr;
                         return window;
                     });
    factory.Register("CHairColorWindow", MakeTopLevel<CHairColorWindow>);
    factory.Register("CSelectHairTypeWindow",
                     [itemLooks](const SCommandWindowInit& init) -> std::unique_ptr<ICommandWindow> {
                         auto window = std::make_unique<CSelectHairTypeWindow>(init, itemLooks);
                         if (!window->Create(CDxWindowManager::GetInstance().GetRootWindow())) return nullptr;
                         return window;
                     });
    RegisterWindow<CHongShopExhibitWindow, CHongShopExhibitData>(factory, "CHongShopExhibitWindow");
    factory.Register("CBazaarWatchWindow",
                     [itemLooks](const SCommandWindowInit& init) -> std::unique_ptr<ICommandWindow> {
                         // The pointer form of any_cast gives null for an empty record or one of
                         // another type instead of throwing. The window is constructed from the
                         // record, so without it nothing is made.
                         const auto* record = std::any_cast<CBazaarWatchData>(&init.record);
                         if (!record) return nullptr;
                         auto window = std::make_unique<CBazaarWatchWindow>(*record);
                         // The looks are set before Create, so they are in place for anything the
                         // creation already builds.
                         window->GetTryWindow().SetItemLooks(itemLooks);
                         if (!window->Create(CDxWindowManager::GetInstance().GetRootWindow())) return nullptr;
                         return window;
                     });
    RegisterWindow<CBazaarInfoWindow, CBazaarInfoData>(factory, "CBazaarInfoWindow");
    // On the desktop the buy window hands back to nothing: its command ends.
    // Inside the company window it is that window's child and hands back to
    // it with the command code it was given.
    factory.Register("CHongShopBuyWindow",
                     [itemLooks](const SCommandWindowInit& init) -> std::unique_ptr<ICommandWindow> {
                         const auto* record = std::any_cast<CHongShopBuyData>(&init.record);
                         if (!record) return nullptr;
                         auto window = std::make_unique<CHongShopBuyWindow>();
                         window->GetTryWindow().SetItemLooks(itemLooks);
                         // The owner decides the mode. An owner that is a CDxWindow becomes the
                         // parent and the opener's command code is passed on; with no owner, or
                         // one of another kind, the cast gives null, the root window is the parent
                         // and the code is 0.
                         auto* host = dynamic_cast<CDxWindow*>(init.owner);
                         CDxWindow* parent = host ? host : CDxWindowManager::GetInstance().GetRootWindow();
                         if (!window->Create(*record, parent, host ? init.commandCode : 0)) return nullptr;
                         return window;
                     });
    // The core and the map travel together in one small struct, copied into the registration.
    RegisterWindow<CCompanyBuyHongWindow, SCompanyShopRecord>(factory, "CCompanyBuyHongWindow",
                                                              SHongWindowSources{core, map});
}
