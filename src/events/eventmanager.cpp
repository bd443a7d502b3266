#include "events/eventmanager.h"

CFlowManager& GetFlowManager()
{
    static CFlowManager manager;
    return manager;
}
