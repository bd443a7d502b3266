// A scripted world and land model for the character tests: the world
// answers from its fields (a flat ground, optional walls, the
// battles and the command target) beside a real game core that holds the
// characters; the land model plays motions from a script of lengths and
// records its calls.
#pragma once

#include <map>
#include <vector>

#include "data/clientflags.h"
#include "data/datacontext.h"
#include "data/gamecore.h"
#include "game/affairs/affairstack.h"
#include "game/commands/commandcontroller.h"
#include "game/model/battlestate.h"
#include "game/model/party.h"
#include "recording_affair_outlets.h"
#include "world/characters/charaworld.h"
#include "world/characters/rycharacter.h"
#include "world/terrain/navmesh.h"

namespace charatest {

// The game core's own character for the tests: its model is idle, so the
// own character may act.
struct IdleOwnCharacter : CCoreCharacter {
    IdleOwnCharacter() : CCoreCharacter(0) {}
    BOOL IsModelIdle(BOOL) const override { return TRUE; }
};

// What the characters reach below their world without asking it: the
// game core of the current data context (on land, kind 1, unless a test
// registered its own first) with the characters it holds, the player's party
// on the affair queue (its outlets recorded) and the game socket the queue
// carries (none unless given), the command controller whose target and
// request list they read and the sea battle. Made here, each becomes the
// current one; a test inside the running application keeps the
// application's and takes FakeCharaWorld alone.
struct FakeCommandSide {
    CGameCore core{new IdleOwnCharacter};
    struct CoreRegistration {
        CGameCore* core;
        bool registered = CDataContext::Current().GetGameCore() == nullptr;
        explicit CoreRegistration(CGameCore* c) : core(c)
        {
            core->SetCurrentAreaKind(1);
            if (registered) CDataContext::Current().SetGameCore(core);
        }
        ~CoreRegistration()
        {
            if (registered && CDataContext::Current().GetGameCore() == core)
                CDataContext::Current().SetGameCore(nullptr);
        }
    } coreRegistration{&core};
    CRyParty party;
    CAffairStack affairs;
    affairtest::RecordingOutlets outlets;
    CCommandController commands{nullptr, nullptr};
    CSeaBattleState sea;
    explicit FakeCommandSide(CRySocket* socket = nullptr) : affairs(nullptr, socket)
    {
        affairs.SetParty(&party);
        affairs.SetOutlets(&outlets);
    }
    FakeCommandSide(const FakeCommandSide&) = delete;
    FakeCommandSide& operator=(const FakeCommandSide&) = delete;
    // The characters a test shows leave the list again with the world (the
    // list would release them): each one must outlive its entry's reads.
    ~FakeCommandSide()
    {
        for (const auto& [id, character] : shown)
            if (core.FindCharacter(id) == character) core.GetCharacterList().SetAt(id, nullptr);
    }
    // A character of the test's own in sight: in this game core's list under
    // its id.
    void Show(CRyCharacter& character)
    {
        core.GetCharacterList().SetAt(character.GetId(), &character);
        shown[character.GetId()] = &character;
    }
    // The id of the game core's own character.
    void SetOwnId(int id) { core.GetMyCharacter()->SetId(id); }
    std::map<int, CCoreCharacter*> shown;
    // The cannons the sea battle keeps for a ship ({item, state} each).
    void SetCannons(int shipId, const std::vector<SCharaCannon>& cannons)
    {
        std::vector<SSeaBattleCannon>& kept = sea.Ship(shipId).cannons;
        kept.clear();
        for (const SCharaCannon& c : cannons) kept.push_back({0, c.item, c.state});
    }
    // The controller, attached to a stand-in scene, targets the character
    // (0: none) and shows its request list or none.
    void TalkWith(int id, BOOL listOpen)
    {
        if (!commands.IsAttached()) commands.Attach(reinterpret_cast<CMainScene*>(&sceneToken));
        commands.ClearRequest(TRUE);
        commands.SetTarget({SCommandTarget::KIND_CHARACTER, DWORD(id)});
        if (!listOpen) return;
        SCommandListNotice notice;
        notice.target = {SCommandTarget::KIND_CHARACTER, DWORD(id)};
        commands.SetRequestList(&notice);
    }
    int sceneToken = 0;
    void AddPartyMember(int id)
    {
        CRyPartyMember member;
        member.m_dwID = DWORD(id);
        party.AddMember(member);
    }
};

class FakeCharaWorld : public ICharaWorld, public ICharaRecords, public ICharaSurroundings, public INavigationMesh {
public:
    CCharaWorldRegistration registration{this, this, this};

    BOOL mainScene = TRUE;
    // A wall along the line x = wallX (none when not set), blocking every
    // segment that crosses it; pathBlocked makes every path search fail.
    BOOL hasWall = FALSE;
    float wallX = 0.0f;
    BOOL pathBlocked = FALSE;
    BOOL eventRunning = FALSE, hidesOwn = FALSE, hidesOthers = FALSE;
    std::map<int, DWORD> parameters;
    std::vector<int> creaturesCreated;
    std::vector<int> creatureAttacks;
    int creatures = 0;
    int weaponDrawable = -1;

    static bool Contains(const std::vector<int>& v, int id)
    {
        for (int x : v)
            if (x == id) return true;
        return false;
    }
    // A second wall along z = wallZ.
    BOOL hasWallZ = FALSE;
    float wallZ = 0.0f;
    BOOL Crosses(float ax, float bx) const { return hasWall && (ax - wallX) * (bx - wallX) < 0.0f; }
    BOOL CrossesZ(float az, float bz) const { return hasWallZ && (az - wallZ) * (bz - wallZ) < 0.0f; }

    BOOL HasMainScene() override { return mainScene; }
    BOOL GetGroundHeight(float, float, float* height) override
    {
        *height = 5.0f;
        return TRUE;
    }
    // The ground as a navigation mesh (FakeWorld registers it): open
    // ground cut by the walls; a path is the straight step unless blocked.
    // Points are (z, x).
    COpenNavigationMesh open;
    int LocateTriangle(const CPosition2D&) override { return 0; }
    int FindNearestReachablePoint(const CPosition2D& p, CPosition2D* reached) override
    {
        return open.FindNearestReachablePoint(p, reached);
    }
    bool FindPath(const CPosition2D& start, const CPosition2D& goal, std::vector<CPosition2D>& route) override
    {
        if (pathBlocked || Crosses(start.second, goal.second)) return false;
        route = {start, goal};
        return true;
    }
    // A wall along z = wallZ faces -z, one along x = wallX faces +x; the
    // hit is where the step crosses it.
    bool CastWall(const D3DXVECTOR4& from, const D3DXVECTOR4& to, SNavWallHit* hit) override
    {
        const bool alongX = CrossesZ(from.z, to.z);
        if (!alongX && !Crosses(from.x, to.x)) return false;
        const float t = alongX ? (wallZ - from.z) / (to.z - from.z) : (wallX - from.x) / (to.x - from.x);
        hit->point = D3DXVECTOR4(from.x + (to.x - from.x) * t, from.y, from.z + (to.z - from.z) * t, 1.0f);
        hit->normal = alongX ? D3DXVECTOR4(0.0f, 0.0f, 1.0f, 0.0f) : D3DXVECTOR4(-1.0f, 0.0f, 0.0f, 0.0f);
        return true;
    }
    bool FindApproachPoint(const CPosition2D& start, const CPosition2D& target, float reach, float radius,
                           CPosition2D* destination) override
    {
        return open.FindApproachPoint(start, target, reach, radius, destination);
    }
    std::vector<int> fired;
    void FireAtCommandTarget() override { fired.push_back(int(GetCommandController()->GetTarget().id)); }
    BOOL IsEventRunning() override { return eventRunning; }
    BOOL EventHidesOwn() override { return hidesOwn; }
    BOOL EventHidesOthers() override { return hidesOthers; }
    BOOL HasActionRecord(int) override { return FALSE; }
    BOOL IsCardGameRunning() override { return FALSE; }
    BOOL GetWorldParameter(int n, DWORD* value) override
    {
        auto it = parameters.find(n);
        if (it == parameters.end()) return FALSE;
        *value = it->second;
        return TRUE;
    }
    BOOL WeaponAllowsDrawing(int item) override { return item == weaponDrawable; }
    BOOL chatActive = FALSE;
    BOOL IsChatInputActive() override { return chatActive; }
    int CountSeaCreatures(int) override { return creatures; }
    void AttackWithSeaCreature(int id) override { creatureAttacks.push_back(id); }
    void CreateSeaCreature(int, int model, int behaviour, int row) override
    {
        creaturesCreated.insert(creaturesCreated.end(), {model, behaviour, row});
        ++creatures;
    }
    void RemoveSeaCreatures(int) override { creatures = 0; }
    BOOL TestFieldObjectTriggers(const float[4], const float[4]) override { return FALSE; }
    // The cannon table.
    std::map<int, SCharaCannonRecord> cannonTable;
    BOOL GetCannonRecord(int item, SCharaCannonRecord* record) override
    {
        auto it = cannonTable.find(item);
        if (it == cannonTable.end()) return FALSE;
        *record = it->second;
        return TRUE;
    }
    std::map<int, SCharaShipKindSize> shipKinds;
    BOOL GetShipKindSize(int kind, SCharaShipKindSize* size) override
    {
        auto it = shipKinds.find(kind);
        if (it == shipKinds.end()) return FALSE;
        *size = it->second;
        return TRUE;
    }
    BOOL HasOverlay(int, int) override { return FALSE; }
};

// The world with a command side and a ground of its own, for tests without
// the application.
class FakeWorld : public FakeCommandSide, public FakeCharaWorld {
public:
    explicit FakeWorld(CRySocket* socket = nullptr) : FakeCommandSide(socket) {}
    CNavigationMeshRegistration navigation{this};
};

class FakeLandModel : public ICharaLandModel {
public:
    CRyCharacter* character = nullptr;
    int playing = -1;
    int overlay = -1;
    std::vector<int> played;
    int hand[3] = {-1, -1, -1};
    int sheathed = -2;
    BYTE byte9 = 0;
    BOOL hasByte9 = FALSE;
    int groundAttribute = 0;
    std::vector<float> expressions;  // kind, seconds

    void SetCharacter(CRyCharacter* c) override { character = c; }
    BOOL HasMotionData() override { return TRUE; }
    int GetPlayingMotion() override { return playing; }
    float GetMotionLength(int) override { return 1.0f; }
    void PlayMotion(int motion, BOOL, BOOL) override
    {
        playing = motion;
        played.push_back(motion);
    }
    void PlayOverlayMotion(int motion, float) override { overlay = motion; }
    float GetOverlayLength() override { return 0.0f; }
    void SetPoseMotionEvents(int) override {}
    void SetBodyMotionEvents(int) override {}
    void SetHandItem(int h, int item) override { hand[h] = item; }
    void SetSheathedWeapon(int item) override { sheathed = item; }
    void ShowExpression(int kind, float seconds) override
    {
        expressions.insert(expressions.end(), {float(kind), seconds});
    }
    void SetBody(int, DWORD) override {}
    void SetPart(int, int, DWORD) override {}
    BOOL GetPartByte9(int, BYTE* value) override
    {
        *value = byte9;
        return hasByte9;
    }
    BOOL GetGroundAttachmentHeight(float*) override { return FALSE; }
    int GetGroundAttribute() override { return groundAttribute; }
    BOOL GetRadius(float* radius) override
    {
        *radius = 40.0f;
        return TRUE;
    }
    BOOL GetEyeHeight(float*) override { return FALSE; }
    // Frame 9 (the head) at head with its y axis up, frame 1 under it; the
    // feet 4 and 7 beside it.
    BOOL framesLoaded = FALSE;
    float head[3] = {0, 0, 0};
    BOOL GetFramePosition(int frame, float position[4], float yAxis[4]) override
    {
        if (!framesLoaded) return FALSE;
        position[0] = head[0], position[1] = frame == 9 ? head[1] : 0.0f, position[2] = head[2], position[3] = 1;
        if (frame == 4) position[0] -= 10.0f;
        if (frame == 7) position[0] += 10.0f;
        yAxis[0] = 0, yAxis[1] = 1, yAxis[2] = 0, yAxis[3] = 0;
        return TRUE;
    }
    float GetOpacity() override { return 1.0f; }
    BOOL IsShown() override { return TRUE; }
    int StartShotEffect(int) override { return 0; }
    void Update(float) override {}
    // The model shows at the screen point set here.
    float projected[4] = {0, 0, 0, 0};
    BOOL ProjectToScreen(const CCamera&, UINT, UINT, float screen[4]) override
    {
        for (int i = 0; i < 4; ++i) screen[i] = projected[i];
        return TRUE;
    }
    // Ends the playing motion as the real model does when it runs out.
    void EndMotion()
    {
        const int ended = playing;
        character->OnModelMotionEnded(ended);
    }
};

class FakeControl : public ICharaLandControl {
public:
    BOOL keyboard = FALSE;
    int uploads = 0, reports = 0, stops = 0, movementClears = 0;
    std::vector<int> poses, actions;
    BOOL IsKeyboardMode() override { return keyboard; }
    void UploadMove(const float[4], const float[4], float) override { ++uploads; }
    void ReportWalk() override { ++reports; }
    void StopAndReport() override { ++stops; }
    void SetRequestedPoseVia(int pose) override { poses.push_back(pose); }
    void SetRequestedActionVia(int action) override { actions.push_back(action); }
    void ClearMovementBits() override { ++movementClears; }
};

// A character in sight with identity and state (and the given has bits).
inline void MakeReady(CRyCharacter& c, DWORD has = 0)
{
    c.AddStateFlags(CRyCharacter::HasBit(0) | CRyCharacter::HasBit(1) | has);
}

}  // namespace charatest
