// The command windows of the player's own information: character,
// equipment, belongings, skills, discoveries, maps, quests, the diary,
// rankings, quick slots, items and the settings dialogs.
#pragma once

#include <functional>

#include "win32/windef.h"

class CCommandWindowFactory;
class CGameCore;
class CRyMap;
class CRySocket;
class IEnvironmentHost;
class CQuestRecord;
class CRyParty;

// What the quest information window reads beside its answer: the quest
// records (cleared when it closes) and the party.
struct SQuestInfoSources {
    CQuestRecord* record = nullptr;
    const CRyParty* party = nullptr;
};

// The family's window classes, registered on the application's factory;
// the settings dialog asks the host for the display modes, the device and
// the scene; the diary asks the game socket for its state; the map window
// opens on the map's current area; the equipment change window dresses its
// preview with the look ids itemLooks gives for item ids (-1: none).
void RegisterInfoWindows(CCommandWindowFactory& factory, const CGameCore* core = nullptr,
                         IEnvironmentHost* environmentHost = nullptr, CRySocket* socket = nullptr,
                         CRyMap* map = nullptr, SQuestInfoSources quest = {},
                         std::function<int(LONG itemId)> itemLooks = {});
