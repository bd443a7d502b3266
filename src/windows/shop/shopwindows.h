// The command windows of the shops. The trade goods buy and sell windows,
// the market window, the tavern's drinks, the company shop's buy and
// exhibit windows and the trading-house purchase window are built; the others (equipment, the tailor and barber,
// recipes and the bazaar) are least windows until theirs are (each keeps
// what it was opened with and the answers delivered to it).
#pragma once

class CCommandWindowFactory;

// The family's window classes, registered on the application's factory.
class CGameCore;
class CRyMap;
struct SDrinkWindowWords;

// The family's windows on the factory; the drink window reads the own
// character through the core and keeps its last choices in the words; the
// trading-house window names its fields through the world map.
void RegisterShopWindows(CCommandWindowFactory& factory, const CGameCore* core = nullptr,
                         SDrinkWindowWords* drinkWords = nullptr, const CRyMap* map = nullptr);
