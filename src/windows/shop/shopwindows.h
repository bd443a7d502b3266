// The command windows of the shops: trade goods, the market, equipment, the company shops, the tailor and barber, the tavern's drinks, recipes and the bazaar. Until their
// windows are built each class is a least window (it keeps what it was
// opened with and the answers delivered to it).
#pragma once

class CCommandWindowFactory;

// The family's window classes, registered on the application's factory.
void RegisterShopWindows(CCommandWindowFactory& factory);
