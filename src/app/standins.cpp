// The stand-ins of the subsystems not built yet, one registration each. Each
// lives in the folder of the subsystem that replaces it; that subsystem
// changes its line here and nothing else of the application.
#include "app/ryonlineapp.h"
#include "community/chatcommands.h"
#include "hud/hudaffaircues.h"
#include "hud/commandhud.h"
#include "scenes/nullcharasurroundings.h"
#include "scenes/scenecommandworld.h"
#include "scenes/scenebattlecues.h"
#include "world/characters/tablechararecords.h"
#include "world/field/nullmaptexts.h"

void RegisterStandIns(CRyOnlineApp& app)
{
    app.GetAffairStack().SetCues(std::make_unique<CHudAffairCues>());
    app.GetAffairStack().SetMapTexts(std::make_unique<CNullMapTexts>());
    app.GetCommands().SetHud(std::make_unique<CCommandHud>());
    app.GetCommands().SetWorld(std::make_unique<CSceneCommandWorld>(app.GetCommands(), app.GetMap(), app.GetParty()));
    app.GetCommands().SetCommunity(std::make_unique<CChatCommands>(app.GetChatCommandHost(), app.GetCardGameHost()));
    app.GetCharaWorldRegistration().SetRecords(std::make_unique<CTableCharaRecords>(app.GetGameCore()));
    app.GetCharaWorldRegistration().SetSurroundings(std::make_unique<CNullCharaSurroundings>());
    app.GetBattles().outlets.SetCues(std::make_unique<CSceneBattleCues>());
}
