#include "world/ships/landbattleres.h"

CLandBattleResources& GetLandBattleResources()
{
    static CLandBattleResources resources;
    return resources;
}

CLandBattleWindowHolder& GetLandBattleWindowHolder()
{
    static CLandBattleWindowHolder holder;
    return holder;
}
