// The command windows of the services: the bank, sailors, investment and
// advice, fortunes and books, jobs, skills, quests and presents, discovery
// reports and the assistants.
#pragma once

#include <functional>

#include "win32/windef.h"

class CCommandWindowFactory;
class CGameCore;
class CRyMap;

// The family's window classes, registered on the application's factory; the
// windows read the purse and the town and nation tables of the game core,
// the investment windows also the current area of the world map (and write
// the town's nations the answers name into it). The assistants' previews
// dress in the look ids itemLooks gives for item ids (-1: none; none given:
// no item is known).
void RegisterServiceWindows(CCommandWindowFactory& factory, const CGameCore* core, CRyMap* map,
                            const std::function<int(LONG itemId)>& itemLooks = {});
