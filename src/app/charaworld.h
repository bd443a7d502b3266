// The world the characters ask (ICharaWorld): the main scene, the battles,
// the events, the card table, the chat input, the overlays and, until the
// characters reach them themselves, the game core's characters and the game
// socket of the application:
// - the ground: the main scene's height;
// - the sea battle's fire order: the own cannons that reach the command
//   target fire at it (the battle's cannon fire).
// The records a character looks up and its surroundings in the scene are
// registered by their own subsystems beside this world.
#pragma once

#include "world/characters/charaworld.h"

class CRyOnlineApp;

class CAppCharaWorld : public ICharaWorld {
public:
    explicit CAppCharaWorld(CRyOnlineApp& app) : m_app(app) {}
    CAppCharaWorld(const CAppCharaWorld&) = delete;
    CAppCharaWorld& operator=(const CAppCharaWorld&) = delete;

    BOOL HasMainScene() override;
    BOOL GetGroundHeight(float x, float z, float* height) override;

    CRyCharacter* FindCharacter(int id) override;
    CRyCharacter* FindOwnCharacter() override;
    BOOL FindFieldObject(int id, SCharaFieldObject* object) override;
    void FireAtCommandTarget() override;
    int GetOwnCharacterId() override;
    BOOL IsEventRunning() override;
    // The card game host's answer (card mode or an open table).
    BOOL IsCardGameRunning() override;
    void SendCharaMode(int mode) override;
    BOOL SendExtraInfoRequest(int id) override;
    void SendMoveStart(const float position[4], const float direction[4], float speed) override;
    void SendMoveStop(const float position[4], const float direction[4]) override;
    void SendPositionReport(const float position[4], float speed) override;
    void SendSteer(const float position[4]) override;
    void SendDirection(const float direction[4]) override;
    BOOL IsChatInputActive() override;
    // The sea scene's creatures (none elsewhere).
    int CountSeaCreatures(int id) override;
    void CreateSeaCreature(int id, int partTable, int partId, int kind) override;
    void RemoveSeaCreatures(int id) override;
    void AttackWithSeaCreature(int id) override;
    BOOL HasOverlay(int kind, int id) override;

private:
    CRyOnlineApp& m_app;
};
