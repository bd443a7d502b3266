// The world the characters ask (ICharaWorld): the main scene, the battles,
// the events, the card table, the chat input and the overlays:
// - the ground: the main scene's height;
// - the sea battle's fire order: the own cannons that reach the command
//   target fire at it (the battle's cannon fire).
// The records a character looks up and its surroundings in the scene are
// registered by their own subsystems beside this world.
#pragma once

#include "world/characters/charaworld.h"

class CCannonFire;
class CCardGameHost;
class CEventManager;

class CAppCharaWorld : public ICharaWorld {
public:
    // The sea battle's cannon fire, the application's event manager (made
    // at start-up) and the card table.
    CAppCharaWorld(CCannonFire& fire, CEventManager* const& events, CCardGameHost& cards)
        : m_fire(fire), m_events(events), m_cards(cards)
    {}
    CAppCharaWorld(const CAppCharaWorld&) = delete;
    CAppCharaWorld& operator=(const CAppCharaWorld&) = delete;

    BOOL HasMainScene() override;
    BOOL GetGroundHeight(float x, float z, float* height) override;

    void FireAtCommandTarget() override;
    BOOL IsEventRunning() override;
    // The card game host's answer (card mode or an open table).
    BOOL IsCardGameRunning() override;
    BOOL IsChatInputActive() override;
    // The sea scene's creatures (none elsewhere).
    int CountSeaCreatures(int id) override;
    void CreateSeaCreature(int id, int partTable, int partId, int kind) override;
    void RemoveSeaCreatures(int id) override;
    void AttackWithSeaCreature(int id) override;
    BOOL HasOverlay(int kind, int id) override;

private:
    CCannonFire& m_fire;
    CEventManager* const& m_events;
    CCardGameHost& m_cards;
};
