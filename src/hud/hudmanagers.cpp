#include "hud/hudmanagers.h"

CAccessoryManager& GetAccessoryManager()
{
    static CAccessoryManager manager;
    return manager;
}

CDetailInfoManager& GetDetailInfoManager()
{
    static CDetailInfoManager manager;
    return manager;
}
