/*
 * Both accessors hand out the class's current object by reference.
 */
#include "world/ships/landbattleres.h"

CLandBattleResources& GetLandBattleResources() { return CLandBattleResources::Current(); }

CLandBattleWindowHolder& GetLandBattleWindowHolder() { return CLandBattleWindowHolder::Current(); }
