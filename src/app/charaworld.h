// The world the characters ask (ICharaWorld): the game core, the battles,
// the party, the command controller, the events and the game socket of the
// application. What no subsystem answers yet is answered here:
// - the ground: the main scene's height and walkable test (the terrain
//   answers them flat and open until it is built); the navigation mesh the
//   characters walk on is the ground mesh over that walkable test, which
//   this object registers for its life; there are no seats;
// - the sea battle's fire order: the own ship's ready cannons fire at the
//   target (their firing sectors and ranges are not tested);
// - the protection switch: nothing sets it yet;
// - the field-object triggers and the sound listener: nothing happens;
// - the world parameters (day, month and year lengths): not sent yet;
// - the numbered action records and the part and weapon records: none;
// - the cannon records: the cannon table holds them, but which of a record's
//   ten values are its type, count and range is not known yet: none.
#pragma once

#include "world/characters/charaworld.h"
#include "world/terrain/navmesh.h"

class CRyOnlineApp;

class CAppCharaWorld : public ICharaWorld {
public:
    explicit CAppCharaWorld(CRyOnlineApp& app) : m_app(app) {}
    CAppCharaWorld(const CAppCharaWorld&) = delete;
    CAppCharaWorld& operator=(const CAppCharaWorld&) = delete;

    BOOL HasMainScene() override;
    int GetFieldKind() override;
    BOOL GetGroundHeight(float x, float z, float* height) override;
    // The navigation mesh (GetNavigationMesh).
    BOOL IsWalkable(float x, float z) override;
    void NearestWalkable(float* x, float* z) override;
    BOOL FindPath(float fromX, float fromZ, float toX, float toZ, float* points, int maxPoints, int* count) override;
    BOOL ProbeSegment(float fromX, float fromZ, float toX, float toZ, float* wallX, float* wallZ) override;
    BOOL FindSeat(const float[4], SCharaSeat*) override { return FALSE; }

    CRyCharacter* FindCharacter(int id) override;
    BOOL FindFieldObject(int id, SCharaFieldObject* object) override;
    void GetTargetDistances(BOOL objects, float* interaction, float* approach) override;
    BOOL IsProtectionOn() override;
    void FireAtTarget(int id) override;
    int GetOwnCharacterId() override;
    BOOL IsPartyMember(int id) override;
    BOOL IsPartyLeader(int id) override;
    BOOL IsClientFlagSet(DWORD flag) override;
    BOOL IsEventRunning() override;
    BOOL EventHidesOwn() override { return FALSE; }
    BOOL EventHidesOthers() override { return FALSE; }
    BOOL CanPlayerAct() override;
    BOOL IsOwnInLandBattle() override;
    int GetLandBattleState(int id) override;
    BOOL HasActionRecord(int) override { return FALSE; }
    BOOL IsCardGameRunning() override { return FALSE; }
    BOOL GetWorldParameter(int, DWORD*) override { return FALSE; }
    int GetCommandTargetCharacter() override;
    BOOL IsRequestListOpen() override;
    BOOL WeaponAllowsDrawing(int) override { return FALSE; }
    // Byte 9 of the body clothing's appearance record (part map 2).
    BOOL LookupPartByte9(int partId, BYTE* value) override;
    BOOL IsScreenDark() override;
    void SetAsyncLoading(BOOL) override {}
    void MoveSoundListener(const float[4]) override {}
    void SendCharaMode(int mode) override;
    BOOL SendExtraInfoRequest(int id) override;
    void SendMoveStart(const float position[4], const float direction[4], float speed) override;
    void SendMoveStop(const float position[4], const float direction[4]) override;
    void SendPositionReport(const float position[4], float speed) override;
    void SendSteer(const float position[4]) override;
    void SendDirection(const float direction[4]) override;
    void ShowGameMessage(int id) override;
    BOOL IsChatInputActive() override;
    // The sea scene's creatures (none elsewhere).
    int CountSeaCreatures(int id) override;
    void CreateSeaCreature(int id, int model, int behaviour, int row) override;
    void RemoveSeaCreatures(int id) override;
    BOOL TestFieldObjectTriggers(const float[4], const float[4]) override { return FALSE; }
    // The cannons the sea battle keeps for the character's ship.
    void GetCannons(int id, std::vector<SCharaCannon>& cannons) override;
    BOOL GetCannonRecord(int, SCharaCannonRecord*) override { return FALSE; }
    BOOL HasOverlay(int kind, int id) override;

private:
    // Where the main scene's ground can be walked.
    class CSceneGround : public INavGround {
    public:
        BOOL IsWalkable(float x, float z) override;
    };

    CRyOnlineApp& m_app;
    CSceneGround m_ground;
    CGroundNavMesh m_mesh{m_ground};
    CNavigationMeshRegistration m_meshRegistration{&m_mesh};
};
