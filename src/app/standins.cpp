// The stand-ins of the subsystems not built yet, one registration each. Each
// lives in the folder of the subsystem that replaces it; that subsystem
// changes its line here and nothing else of the application.
#include "app/ryonlineapp.h"
#include "hud/nullaffaircues.h"

void RegisterStandIns(CRyOnlineApp& app) { app.GetAffairStack().SetCues(std::make_unique<CNullAffairCues>()); }
