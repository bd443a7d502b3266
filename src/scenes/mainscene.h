// The main scene: the common base of the four field scenes (land, sea,
// building and port). It takes a freshly made scene through world creation,
// field entry and field ready into play, and out again to the next field
// scene or to the end-connect scene; each frame of play it runs the field's
// work (own input, the event script, the characters, the camera, the
// managers, the result notices and the affair queue, the idle action), turns
// the frame's mouse and keyboard into camera control and into the own
// character's input, picks what lies under the mouse and shows the
// non-fatal warnings one by one.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine3d/effects/effectmanager.h"
#include "engine3d/core/picking.h"
#include "engine3d/device/screenflash.h"
#include "hud/overlays/accessory.h"
#include "scenes/basescene.h"
#include "scenes/charaanchors.h"
#include "scenes/envsound.h"
#include "scenes/lifesound.h"
#include "scenes/mainrenderer.h"
#include "scenes/modeltables.h"
#include "scenes/scenecamera.h"
#include "world/sea/oceanenv.h"
#include "world/ships/seagull.h"

class CCoreCharacter;
class CRyGround;
struct SCharaGroundInfo;
class CRyCharacter;
class CHitList;
class CCoreFieldObject;
class CFieldObject;
class CSceneCamera;
class CCharaController;
class ICharaControlScene;
class CMainSceneControl;
class CCommandController;
class COperationManager;

// The camera director of a main scene as the magic scripts drive it: the
// target character, the hold and the scripted magic camera (seconds and
// strength of the running sequence).
struct CMagicCameraDirector {
    DWORD target = 0;
    BOOL hold = FALSE;
    float holdTime = 0.0f;
    float magicSeconds = 0.0f;
    float magicStrength = 0.0f;
    void StartMagicCamera(float seconds, float strength)
    {
        magicSeconds = seconds;
        magicStrength = strength;
    }
};

class CMainScene : public CBaseScene, public CRyOceanEnvironment, public IAccessoryScene {
    DECLARE_DYNCREATE(CMainScene)
public:
    // The scene's own states (the fatal-warning states 0 to 3 come first).
    enum {
        STATE_READY = 4,
        STATE_PLAYING = 5,
        STATE_CREATING_WORLD = 6,
        STATE_WORLD_CREATED = 7,
        STATE_FIELD_ENTERED = 8,
        STATE_LEAVING_FIELD = 9,
        STATE_NEXT_FIELD = 10,
        STATE_LEAVING_CONNECTION = 11,
        STATE_END_CONNECTION = 12,
    };
    // The event flags the notice handlers set.
    enum : DWORD {
        FLAG_FIELD_ENTERED = 0x1,
        FLAG_FIELD_READY = 0x2,
        FLAG_FIELD_CHANGE = 0x4,
        FLAG_CONNECTION_END = 0x8
    };
    // The mouse flags: the right button is held, and it has dragged.
    enum : DWORD { MOUSE_RIGHT_HELD = 0x1, MOUSE_RIGHT_DRAGGED = 0x2 };
    enum : DWORD { TICK_PERIOD = 250, TICK_BUDGET = 12 };
    // Milliseconds between the questions after a waiting game-master call.
    enum : DWORD { GM_POLL_PERIOD = 60000 };
    // Seconds without action before the own character idles.
    static constexpr long long kIdleSeconds = 600;
    enum { IDLE_ACTION = 33 };
    // The message ids of the fatal warnings of a field scene.
    enum { MESSAGE_FIELD_ENTRY_FAILED = 1145, MESSAGE_WORLD_FAILED = 23000 };
    // The end-connect scene.
    enum { SCENE_END_CONNECT = 17 };
    // The cursor kinds of the scene, and the windows that show the arrow.
    enum {
        CURSOR_PLAIN = 0,
        CURSOR_ARROW = 1,
        CURSOR_DEFAULT = 5,
        CURSOR_FIELD_HIT = 7,
        CURSOR_TARGET_CHARACTER = 8,
        CURSOR_TARGET_OBJECT = 9
    };
    // The client flag that keeps the characters' hover plates hidden.
    enum : DWORD { CLIENT_FLAG_NO_HOVER_PLATE = 0x2000000 };
    enum { WINDOW_TRACKED_ARROW = 10000, WINDOW_ARROW = 10002 };

    CMainScene();
    ~CMainScene() override;

    // Not ready; the camera is current; the effect managers start; the main
    // graphic set comes in.
    int Create(C3DDevice* device, CGameMainFrame* frame, int parameter) override;
    int Destroy() override;
    // Takes the chat window; state 6.
    void Start(int parameter) override;
    void End() override;
    // The state machine and the field's frame work.
    int Update(float elapsed) override;
    int Clear(C3DDevice* device) override;
    int ClearTarget(C3DDevice* device) override;
    int BeginRender(C3DDevice* device) override;
    // The scene's 3D objects through its renderer, then the effects of both
    // managers.
    int Render3D(C3DDevice* device) override;
    // The command controller's lists, then the scene draw list.
    int Render2D(C3DDevice* device) override;
    void OnScreenSizeChange(int width, int height) override;
    void UpdateCursor() override;

    int OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    int OnLButtonDown(UINT flags, int x, int y) override;
    int OnLButtonUp(UINT flags, int x, int y) override;
    int OnLButtonDblClk(UINT flags, int x, int y) override;
    int OnMButtonDown(UINT flags, int x, int y) override;
    int OnRButtonDown(UINT flags, int x, int y) override;
    int OnRButtonUp(UINT flags, int x, int y) override;
    int OnRButtonDblClk(UINT flags, int x, int y) override;
    int OnMouseMove(UINT flags, int x, int y) override;
    int OnMouseWheel(UINT flags, int delta, int x, int y) override;
    void OnActivateApp(BOOL active) override;
    void OnCancelMode() override;

    // ---- What the field scenes fill -------------------------------------------
    virtual int IsSeaScene() { return 0; }
    virtual int CreateCharacterModel(CCoreCharacter*) { return 0; }
    virtual int ReleaseCharacterModel(int) { return 0; }
    virtual void UpdateCharacterModels() {}
    // Attaches the scene to the command controller and the managers.
    virtual int CreateWorld();
    // The field's effects.
    virtual void UpdateWorld(float elapsed);
    virtual void SetCharacterLight(C3DDevice*, const D3DXVECTOR4&, float) {}
    virtual int IntersectGround(const SPickRay&, D3DXVECTOR4*) { return 0; }
    virtual float GetGroundHeight(float, float) { return 0.0f; }
    virtual int CanMoveTo(float, float) { return 1; }
    // The camera ray through the client point against the ground.
    virtual int PickGround(POINT point, D3DXVECTOR4* out);
    virtual void GetPickRay(POINT point, D3DXVECTOR4* nearPoint, D3DXVECTOR4* farPoint);
    virtual int HitTestAtCursor(CHitList* out);
    virtual int HitTest(CHitList* out, POINT point);
    virtual C3DObject* GetMyCharacterModel() { return nullptr; }
    virtual C3DObject* GetMyShipModel() { return nullptr; }
    virtual int ApplyGraphicsSettings(int) { return 1; }
    // The settings dialog changed the options: the scene takes the
    // effective shadow setting (ApplyGraphicsSettings).
    virtual int OnOptionsChanged(C3DDevice* device);
    // The ocean built anew from the changed ocean options (scenes with an
    // ocean).
    virtual int RecreateOcean(C3DDevice*) { return 1; }
    virtual void ClampToField(D3DXVECTOR4*) {}
    // The ground the scene's characters stand on (the land, building or
    // harbour ground); null where there is none.
    virtual CRyGround* GetGround() const { return nullptr; }
    // The ground's floor under (x, z) as the characters keep it: height,
    // normal, kind, flatness (the floor value) and the cell's attribute;
    // FALSE without a ground.
    BOOL QueryGroundAt(float x, float z, SCharaGroundInfo* info) const;
    // The camera's start view, the ambient loops, the seagulls and life
    // sounds of the field, the command buttons, the HUD parts, the chat
    // window.
    virtual void OnFieldReady();

    // ---- The characters' fixed models ------------------------------------------
    // Makes the loaded character's fixed model (one per id) and lets the
    // character carry it; 0 without a loaded character or memory.
    int CreateFixModel(CCoreCharacter* character);
    // Takes the id's fixed model out of the drawn list and the table.
    void ReleaseFixModel(int id);
    // Queues the fixed models whose characters are gone or visible.
    void QueueFixModels();

    // ---- The notice handlers' flags --------------------------------------------
    // Field entered: the own character's idle stamp starts over.
    void SetFieldEnteredFlag();
    // Field ready: OnFieldReady runs at once.
    void SetFieldReadyFlag();
    void SetFieldChangeFlag() { m_dwEventFlags |= FLAG_FIELD_CHANGE; }
    void SetConnectionEndFlag() { m_dwEventFlags |= FLAG_CONNECTION_END; }
    DWORD GetEventFlags() const { return m_dwEventFlags; }
    DWORD GetTickPeriod() const { return m_dwTickPeriod; }
    DWORD GetMouseFlags() const { return m_dwMouseFlags; }

    // The scene's camera, the one its ocean looks with too.
    CSceneCamera* GetCamera() const override { return m_pCamera; }
    // The own character's controller (null before the field is ready) and
    // what it asks of this scene.
    CCharaController* GetOwnController() const;
    ICharaControlScene& GetControlScene();
    CMainRenderer* GetRenderer() const { return m_pRenderer.get(); }
    CEffectManager& GetEffectManager(int index) { return m_effects[index & 1]; }
    CMagicCameraDirector& GetCameraDirector() { return m_cameraDirector; }
    // The scene's models by object id; their objects go with the scene.
    CRyCharacterModelTable& GetCharacterModels() { return m_characterModels; }
    CRyFixModelTable& GetFixModels() { return m_fixModels; }
    CRyShipModelTable& GetShipModels() { return m_shipModels; }
    CErrorSceneWindow& GetMessageBox() { return m_messageBox; }
    // The field's ambient sounds.
    CEnvironmentSoundSet& GetEnvironmentSounds() { return m_sounds; }
    // The field's flock and life sounds, made when the field is ready.
    CRySeagull& GetSeagulls() { return m_seagulls; }
    CRyLifeSoundList& GetLifeSounds() { return m_lifeSounds; }
    const CWarningMessageElement& GetShownWarning() const { return m_shownWarning; }

    // What the HUD parts ask of the scene: the screen, the battles, the
    // current area, a place's name and the event state.
    RECT GetHudScreenRect() override;
    BOOL IsHudSeaBattleRunning() override;
    BOOL IsHudLandBattleRunning() override;
    BOOL IsInHudSeaBattle(DWORD characterId) override;
    DWORD GetHudBattleSailors(DWORD characterId) override;
    BOOL IsHudLandBattleMember(DWORD characterId) override;
    BOOL GetHudArea(SHudArea& area) override;
    BOOL GetHudPlaceName(DWORD key, CString& name) override;
    BOOL IsHudEventRunning() override;
    // No world map but the sea scene's.
    BOOL GetHudWorldCells(int, POINT*) override { return FALSE; }
    POINT GetHudOwnMapPosition() override { return POINT{0, 0}; }
    CCamera* GetHudCamera() override;
    float GetHudCameraYaw() override;
    // The device the scene was made on.
    C3DDevice* GetHudDevice() override { return GetEnvironmentDevice(); }
    BOOL GetHudTownMap(SHudTownMap& map) override;
    // What the overlays ask besides: the camera, the characters a battle
    // names, the battle's key characters and targets, the party and the
    // screenshot modes.
    CCamera* GetAccessoryCamera() override;
    BOOL IsAccessorySeaScene() override { return IsSeaScene() ? TRUE : FALSE; }
    BOOL IsSeaCameraAnimating() override { return FALSE; }
    BOOL GetPlateBattleCharacters(std::vector<int>& ids) override;
    SBattleTargetRecord GetBattleTargetRecord() override;
    BOOL IsBattleKeyCharacter(DWORD characterId) override;
    BOOL IsPlateTargeted(DWORD characterId) override;
    BOOL IsValidCannonTarget(DWORD characterId) override;
    BOOL IsPartyMember(DWORD characterId) override;
    BOOL IsInterfaceHiddenForScreenshot() override;
    BOOL IsOwnNameOnlyScreenshot() override;

    // The text of the last failed world step ("" none).
    const std::string& GetLastTrace() const { return m_trace; }

protected:
    // Notes a failed world step's text for the operator.
    void Trace(const char* text);
    // Notes the text and answers 0: the world is not made.
    int Fail(const char* text)
    {
        Trace(text);
        return 0;
    }
    // The cursor's pass over the windows and the HUD parts: FALSE when the
    // choice falls to what lies under the cursor in the field, else TRUE
    // with the kind.
    BOOL ChooseCursorBeforeField(int* kind);
    // The scene's camera, made by the field scene before Create.
    void SetCamera(CSceneCamera* camera);
    // The own character's controller of the field (kind 0 land, 1 sea, 2
    // port), made when the field is ready; the scene deletes it when it ends.
    void CreateOwnController(int kind);
    // The field scenes' renderer, made in their CreateWorld.
    void SetRenderer(std::unique_ptr<CMainRenderer> renderer) { m_pRenderer = std::move(renderer); }

private:
    // The characters the hit test tries: those whose models were drawn
    // last, except the own one, and the visible object-like characters in
    // front of the camera.
    void CollectCharacterCandidates(std::vector<CRyCharacter*>* out);
    // The cursor kind of what lies under the cursor in the field.
    int CursorOverField();
    void RunFieldTick(float elapsed);
    // The frame work of the command controller, the HUD parts, the battles,
    // the card game and the battle objects.
    // Before play: the field-change and connection-end flags choose the
    // state to leave for.
    void TakeLeavingFlags();
    void UpdateManagers(float elapsed);
    int RouteLeftButton(int (COperationManager::*hud)(UINT, int, int),
                        int (CCommandController::*commands)(UINT, int, int),
                        void (CCharaController::*own)(UINT, int, int, ICharaControlScene&), UINT flags, int x, int y);
    void PollGmCall();
    void UpdateCharacters(float elapsed);
    // The common frame work of states 4, 5, 9 and 11.
    void RunPlay(float elapsed);
    void UpdateWarningBox();
    static void OnMessageBoxAnswer(void* user);
    void UpdateOwnInput(float elapsed);
    void UpdateIdleAction();
    void RequestNextField();
    BOOL CanAct() const;
    void DetachManagers();

    DWORD m_dwEventFlags = 0;
    DWORD m_dwTickTime = 0;
    DWORD m_dwTickPeriod = 0;
    DWORD m_dwMouseFlags = 0;
    DWORD m_dwGmPollTime = 0;
    POINT m_ptMouse = {0, 0};
    CSceneCamera* m_pCamera = nullptr;
    std::unique_ptr<CMainRenderer> m_pRenderer;
    BOOL m_bChatWindow = FALSE;
    // The own character could act, and took orders (no window in the way),
    // at the last frame.
    BOOL m_bCouldAct = FALSE;
    BOOL m_bTookOrders = FALSE;
    // A battle ran, and its end is still to be logged.
    BOOL m_bBattleRan = FALSE;
    CEffectManager m_effects[2];
    CMagicCameraDirector m_cameraDirector;
    CRyCharacterModelTable m_characterModels;
    CRyFixModelTable m_fixModels;
    CRyShipModelTable m_shipModels;
    CEnvironmentSoundSet m_sounds;
    CRySeagull m_seagulls;
    CRyLifeSoundList m_lifeSounds;
    CErrorSceneWindow m_messageBox;
    CWarningMessageElement m_shownWarning;
    std::unique_ptr<CMainSceneControl> m_pControlScene;
    std::string m_trace;
    // The characters of the frame's update step, kept for its room.
    std::vector<CRyCharacter*> m_updating;
    // The hit test's candidates, kept for their room.
    std::vector<CRyCharacter*> m_hitCharacters;
    std::vector<CFieldObject*> m_hitObjects;
    // The figures and ships the plates, balloons and markers sit on.
    CSceneCharaAnchors m_anchors{*this};
};
