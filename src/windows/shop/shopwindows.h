// The command windows of the shops: the trade goods buy and sell windows,
// the market window, the tavern's drinks, the equipment shop with its
// try-on window, the tailor and the hair colour and hair type windows, the
// company shop's buy and exhibit windows, the trading-house purchase window
// the recipe window with its work bench and the bazaar's stall windows.
#pragma once

#include <functional>

#include "win32/windef.h"

class CCommandWindowFactory;

// The family's window classes, registered on the application's factory.
class CGameCore;
class CRecipeManager;
class CRyMap;
class CRySocket;
struct SDrinkWindowWords;

// The family's windows on the factory; the drink window reads the own
// character through the core and keeps its last choices in the words; the
// recipe window lists the books the recipe manager keeps and sends its
// production requests on the socket; the trading-house window names its
// fields through the world map; the try-on, tailor and hair windows dress
// their previews in the look ids itemLooks gives (-1: the item table lacks
// the item).
void RegisterShopWindows(CCommandWindowFactory& factory, const CGameCore* core = nullptr,
                         SDrinkWindowWords* drinkWords = nullptr, const CRecipeManager* recipes = nullptr,
                         CRySocket* socket = nullptr, const CRyMap* map = nullptr,
                         std::function<int(LONG itemId)> itemLooks = {});
