// The command windows of the shops. The trade goods buy and sell windows and
// the market window are built; the others (equipment, the company shops, the
// tailor and barber, the tavern's drinks, recipes and the bazaar) are least
// windows until theirs are (each keeps what it was opened with and the
// answers delivered to it).
#pragma once

class CCommandWindowFactory;

// The family's window classes, registered on the application's factory.
void RegisterShopWindows(CCommandWindowFactory& factory);
