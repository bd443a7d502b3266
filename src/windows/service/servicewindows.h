// The command windows of the services: the bank, sailors, investment and
// advice, fortunes and books, jobs, skills, quests and presents, discovery
// reports and the assistants. A class whose window is not built yet is a least window
// (it keeps what it was opened with and the answers delivered to it).
#pragma once

class CCommandWindowFactory;
class CGameCore;
class CRyMap;

// The family's window classes, registered on the application's factory; the
// windows read the purse and the town and nation tables of the game core,
// the investment windows also the current area of the world map (and write
// the town's nations the answers name into it).
void RegisterServiceWindows(CCommandWindowFactory& factory, const CGameCore* core, CRyMap* map);
