// What a character asks of the world around it: the main scene and its
// ground, the events, the card table, the chat input, the sea scene's
// creatures, the overlays and the sea battle's fire order, and the two
// models that scenes attach to it. What the services below the characters
// own (the game core's characters, field objects, area kind, distances and
// rules, the game socket, the navigation mesh, the battle records, the
// client flags, the screen fade, the command controller's target and request
// list, the party and the outlets of the affair queue) a character asks them
// itself (characore.h, charaground.h). The application answers the
// world (one object, registered for its whole life).
#pragma once

#include <memory>
#include <vector>

#include "common/currentcontext.h"
#include "mfc/string.h"
#include "win32/windef.h"

class CCamera;
struct SPickRay;

class CRyCharacter;

// A seat under a character, as the ground-object service finds it.
struct SCharaSeat {
    // 0 a seat around one point, 1 and 2 benches along an axis (2 faces one
    // fixed side), anything else a place without approach.
    int kind = -1;
    float centre[4] = {0, 0, 0, 1};  // kind 0: the centre; 1 and 2: the start
    float axis[4] = {1, 0, 0, 0};    // 1 and 2: the unit axis
    float length = 0.0f;             // 1 and 2: the bench's length
};

// A field object whose details have arrived, as the controllers see it: its
// position, its radius (0 unless its shape is a cylinder) and its name.
struct SCharaFieldObject {
    float position[4] = {0, 0, 0, 1};
    float radius = 0.0f;
    CString name;
};

// One cannon of a character's ship: the cannon item and its state.
struct SCharaCannon {
    int item = 0;
    BYTE state = 0;
};

// The cannons the sea battle keeps for a character's ship, in list order
// (none without a record).
std::vector<SCharaCannon> GetShipCannons(int id);

// What the cannon table knows of a cannon item: its type, its count and its
// range in hundreds of world units.
struct SCharaCannonRecord {
    int type = 0;
    int count = 0;
    DWORD range = 0;
};

// The hull of a ship kind as its record gives it (hundredths of world
// units): bow and stern length from the centre, and the beam.
struct SCharaShipKindSize {
    LONG bow = 0;
    LONG stern = 0;
    LONG beam = 0;
};

// Timed event of a pose or action: kind (-1 none), time in milliseconds, id
// and skeleton frame.
struct SCharaTimedEvent {
    int kind;
    int ms;
    short id;
    short frame;
};

class ICharaWorld {
public:
    // ---- Main scene and ground ---------------------------------------------
    virtual BOOL HasMainScene() = 0;
    // The ground height at (x, z); FALSE when the scene has no ground there.
    virtual BOOL GetGroundHeight(float x, float z, float* height) = 0;

    // ---- Game state ----------------------------------------------------------
    // The sea battle's fire order: every own cannon that reaches the
    // command target fires at it.
    virtual void FireAtCommandTarget() = 0;
    // An event script runs.
    virtual BOOL IsEventRunning() = 0;
    virtual BOOL IsCardGameRunning() = 0;
    // The chat input holds the keyboard.
    virtual BOOL IsChatInputActive() = 0;
    // The sea scene's creatures of a character.
    virtual int CountSeaCreatures(int id) = 0;
    virtual void CreateSeaCreature(int id, int partTable, int partId, int kind) = 0;
    virtual void RemoveSeaCreatures(int id) = 0;
    // Asks a random one of them to strike.
    virtual void AttackWithSeaCreature(int id) = 0;
    // The overlay manager holds an overlay of the kind for the id.
    virtual BOOL HasOverlay(int kind, int id) = 0;

protected:
    ~ICharaWorld() = default;
};

// What a character looks up in the game's records: the numbered action
// records, the world parameters the server sends, the weapon and the cannon
// records.
class ICharaRecords {
public:
    // The game core holds a numbered record for an action.
    virtual BOOL HasActionRecord(int action) = 0;
    // World parameter n (day, month and year lengths are 16, 17 and 18);
    // FALSE while the server has not sent it.
    virtual BOOL GetWorldParameter(int n, DWORD* value) = 0;
    // The weapon record of an item allows drawing; FALSE without a record.
    virtual BOOL WeaponAllowsDrawing(int item) = 0;
    // The cannon record of an item (FALSE without one).
    virtual BOOL GetCannonRecord(int item, SCharaCannonRecord* record) = 0;
    // The hull size of a ship kind (FALSE without a record).
    virtual BOOL GetShipKindSize(int kind, SCharaShipKindSize* size) = 0;

    virtual ~ICharaRecords() = default;
};

// What a character asks of the scene around it: what a running event hides
// and the field objects' triggers. (The seats are the ground's action areas
// and the loading switch the resource manager's, both asked directly; the
// own character carries the sound origin of the sound system itself.)
class ICharaSurroundings {
public:
    // What a running event script hides: the own character, the others.
    virtual BOOL EventHidesOwn() = 0;
    virtual BOOL EventHidesOthers() = 0;
    // The own character's field-object trigger test: the first active
    // object with a trigger that the segment enters is talked to (the own
    // character stops first); TRUE when one was.
    virtual BOOL TestFieldObjectTriggers(const float from[4], const float to[4]) = 0;

    virtual ~ICharaSurroundings() = default;
};

// What a character asks of its land model. The land model calls back into
// the character: motion ends (OnModelMotionEnded, OnOverlayMotionEnded), the
// render placement and the look target.
class ICharaLandModel {
public:
    // The model links back to the character (null breaks the link).
    virtual void SetCharacter(CRyCharacter* character) = 0;
    // Its motion data have loaded.
    virtual BOOL HasMotionData() = 0;
    // The body motion that plays (-1 none) and a motion's length in seconds.
    virtual int GetPlayingMotion() = 0;
    virtual float GetMotionLength(int motion) = 0;
    virtual void PlayMotion(int motion, BOOL blend, BOOL restart) = 0;
    // The overlay motion over the body (-1 clears it) and its length (0
    // without one).
    virtual void PlayOverlayMotion(int motion, float blend) = 0;
    virtual float GetOverlayLength() = 0;
    // The timed events of the pose that starts, and of the action that
    // starts (-1 clears the action's).
    virtual void SetPoseMotionEvents(int pose) = 0;
    virtual void SetBodyMotionEvents(int action) = 0;
    // Held items: hand 0 right, 1 left (second item), 2 left without the
    // hand binding (third item); -1 none. The sheathed weapon (-1 none).
    virtual void SetHandItem(int hand, int item) = 0;
    virtual void SetSheathedWeapon(int item) = 0;
    // Expression kind held for the seconds (kind 2: a reaction, the talk).
    virtual void ShowExpression(int kind, float seconds) = 0;
    // Appearance: the body number with its colour, a part slot (0 to 5)
    // with an id and colour, and the record of a part slot (its byte 9;
    // FALSE without a record).
    virtual void SetBody(int number, DWORD colour) = 0;
    virtual void SetPart(int slot, int id, DWORD colour) = 0;
    virtual BOOL GetPartByte9(int slot, BYTE* value) = 0;
    // The height of the ground attachment under the feet, and the ground
    // attribute there; FALSE when none.
    virtual BOOL GetGroundAttachmentHeight(float* height) = 0;
    virtual int GetGroundAttribute() = 0;
    virtual BOOL GetRadius(float* radius) = 0;
    virtual BOOL GetEyeHeight(float* height) = 0;
    // A skeleton frame's world position and the second row of its world
    // matrix; FALSE before the model has loaded.
    virtual BOOL GetFramePosition(int frame, float position[4], float yAxis[4]) = 0;
    virtual float GetOpacity() = 0;
    virtual BOOL IsShown() = 0;
    virtual int StartShotEffect(int effect) = 0;
    virtual void Update(float dt) = 0;
    // Where the model shows on a viewport of that size through the camera
    // (screen x, y, depth, w); FALSE when it does not.
    virtual BOOL ProjectToScreen(const CCamera& camera, UINT width, UINT height, float screen[4]) = 0;

protected:
    ~ICharaLandModel() = default;
};

// What a character asks of its ship model.
class ICharaShipModel {
public:
    virtual void SetCharacter(CRyCharacter* character) = 0;
    virtual void SetSailMode(int mode) = 0;
    virtual void Hide() = 0;
    virtual void Update(float dt) = 0;
    // Ship appearance in the order the model takes it.
    virtual void ApplyShipAppearance(BYTE b4, BYTE b5, LONG value, BYTE b6, BYTE identityByte, DWORD colour) = 0;
    // A shot effect by effect id (skills, magic, shots).
    virtual int PlayShotEffect(int effect) = 0;
    // Its continuous effects and every effect package stop.
    virtual void StopEffects() = 0;
    // The segment meets the box of the ship (its description's two
    // horizontal sizes and the model's height, oriented by its world
    // matrix).
    virtual BOOL HitTest(const SPickRay& segment) = 0;
    virtual BOOL ProjectToScreen(const CCamera& camera, UINT width, UINT height, float screen[4]) = 0;

protected:
    ~ICharaShipModel() = default;
};

// The per-frame object the scene attaches to a character.
class ICharaEffectObject {
public:
    virtual void Update(float dt) = 0;

protected:
    ~ICharaEffectObject() = default;
};

// What the character asks of its land controller (the own character's).
class ICharaLandControl {
public:
    // Keyboard walk or auto-run.
    virtual BOOL IsKeyboardMode() = 0;
    virtual void UploadMove(const float position[4], const float facing[4], float speed) = 0;
    // The periodic report while walking; stop and report the stop.
    virtual void ReportWalk() = 0;
    virtual void StopAndReport() = 0;
    virtual void SetRequestedPoseVia(int pose) = 0;
    virtual void SetRequestedActionVia(int action) = 0;
    // Auto-run off and unlatched (both movement bits).
    virtual void ClearMovementBits() = 0;

protected:
    ~ICharaLandControl() = default;
};

// The registration of the world every character asks, of the records it
// looks up and of its surroundings: the newest one alive holds them. The
// application keeps one for its whole life, a test its own; with none, each
// is null, which answers "nothing there". The records and the surroundings
// are registered (kept by the caller) or handed over (kept here).
class CCharaWorldRegistration : public CCurrentContext<CCharaWorldRegistration> {
public:
    CCharaWorldRegistration() = default;
    explicit CCharaWorldRegistration(ICharaWorld* world, ICharaRecords* records = nullptr,
                                     ICharaSurroundings* surroundings = nullptr)
        : m_pWorld(world), m_pRecords(records), m_pSurroundings(surroundings)
    {}
    ICharaWorld* GetWorld() const { return m_pWorld; }
    ICharaRecords* GetRecords() const { return m_pRecords; }
    ICharaSurroundings* GetSurroundings() const { return m_pSurroundings; }
    void SetRecords(std::unique_ptr<ICharaRecords> records)
    {
        m_pRecords = records.get();
        m_pOwnedRecords = std::move(records);
    }
    void SetSurroundings(std::unique_ptr<ICharaSurroundings> surroundings)
    {
        m_pSurroundings = surroundings.get();
        m_pOwnedSurroundings = std::move(surroundings);
    }
    // The next serial of a character's state effect package (wrapping).
    WORD NextStateEffectSerial() { return m_nStateEffectSerial++; }

private:
    ICharaWorld* m_pWorld = nullptr;
    ICharaRecords* m_pRecords = nullptr;
    ICharaSurroundings* m_pSurroundings = nullptr;
    std::unique_ptr<ICharaRecords> m_pOwnedRecords;
    std::unique_ptr<ICharaSurroundings> m_pOwnedSurroundings;
    WORD m_nStateEffectSerial = 0;
};
// Each null with no registration alive.
inline ICharaWorld* GetCharaWorld()
{
    const CCharaWorldRegistration* registration = CCharaWorldRegistration::Find();
    return registration ? registration->GetWorld() : nullptr;
}
inline ICharaRecords* GetCharaRecords()
{
    const CCharaWorldRegistration* registration = CCharaWorldRegistration::Find();
    return registration ? registration->GetRecords() : nullptr;
}
inline ICharaSurroundings* GetCharaSurroundings()
{
    const CCharaWorldRegistration* registration = CCharaWorldRegistration::Find();
    return registration ? registration->GetSurroundings() : nullptr;
}
// The seat at a place, from the action area there of the ground alive;
// FALSE without one or without a ground.
BOOL FindSeatAt(const float position[4], SCharaSeat* seat);
