// The own character's controllers: they turn the player's mouse and keys
// into the character's actions (walking and running on land, steering the
// ship at sea, turning the camera, choosing and acting on targets) and decide
// which of them reach the server and how often. The own character owns one
// (CRyCharacter::CreateController): the land, building and port scenes make
// a land or port controller, the sea scene a sea controller. The main scene
// forwards its frame step and its mouse events through the character.
#pragma once

#include "common/currentcontext.h"
#include "ui/popupmenu.h"
#include "world/characters/charaworld.h"
#include "win32/windef.h"

class CRyCharacter;
class CCharaController;

// What a controller asks of the main scene it is driven from.
class ICharaControlScene {
public:
    // A pick under the cursor: kind 0 a character, 1 a field object, with
    // its range class (picks of class 3 are not listed in the pick menu).
    struct SPick {
        int kind = 0;
        int id = 0;
        int range = 1;
    };
    // The cursor's pick ray: a near and a far point.
    virtual BOOL GetPickRay(int x, int y, float nearPoint[4], float farPoint[4]) = 0;
    // The characters and field objects under the cursor, by range class
    // ascending; the count.
    virtual int HitTest(int x, int y, SPick* picks, int maxPicks) = 0;
    // The segment against the ground (segment mode 2): the hit point and the
    // hit kind (0 a ground triangle).
    virtual BOOL IntersectGround(const float from[4], const float to[4], float hit[4], int* hitKind) = 0;
    virtual BOOL GetGroundHeight(float x, float z, float* height) = 0;
    // The camera: eye, target and near distance; FALSE without a camera.
    virtual BOOL GetCamera(float eye[4], float target[4], float* nearDistance) = 0;
    virtual void ZoomCamera(float distance) = 0;
    virtual void RotateCamera(const float angles[4], BOOL keepFollow) = 0;

protected:
    ~ICharaControlScene() = default;
};

// The HUD overlays and the sail panel a controller drives.
class ICharaControlOverlay {
public:
    virtual void ShowMoveTarget(const float position[4]) = 0;
    virtual void ShowTurnArc(const float direction[4], float radius, BOOL otherSide) = 0;
    virtual void ShowHeadingIndicator(const float direction[4], float radius) = 0;
    virtual void HideTurnIndicator() = 0;
    virtual void SailPanelCommand(int command) = 0;

protected:
    ~ICharaControlOverlay() = default;
};
// What the controllers share: the overlays they drive (null: none shown)
// and the entries of the pick menu on screen (a character or a field object
// each). The application owns one, a test its own.
class CCharaControlShare : public CCurrentContext<CCharaControlShare> {
public:
    struct SMenuEntry {
        int characterId = 0;
        int objectId = 0;
    };
    static constexpr int kMenuEntries = 10;

    CCharaControlShare() = default;
    void SetOverlay(ICharaControlOverlay* overlay) { m_pOverlay = overlay; }
    ICharaControlOverlay* GetOverlay() const { return m_pOverlay; }
    SMenuEntry* GetMenuEntries() { return m_entries; }

private:
    ICharaControlOverlay* m_pOverlay = nullptr;
    SMenuEntry m_entries[kMenuEntries];
};

// The pick menu: a popup of the characters and objects under the cursor.
class CCharaControllerMenu : public CPopupMenu {
public:
    static constexpr int kWindowId = 11001;
    explicit CCharaControllerMenu(CCharaController& owner) : m_owner(owner) {}
    void Notify(int id, int code, int value) override;

private:
    CCharaController& m_owner;
};

class CCharaController {
public:
    enum : int { KIND_LAND = 0, KIND_SEA = 1, KIND_PORT = 2 };
    // A pick-menu entry: the character or field object it stands for.
    using SMenuEntry = CCharaControlShare::SMenuEntry;
    static constexpr int kMenuEntries = CCharaControlShare::kMenuEntries;

    explicit CCharaController(CRyCharacter& character) : m_character(character), m_menu(*this) {}
    CCharaController(const CCharaController&) = delete;
    CCharaController& operator=(const CCharaController&) = delete;

    virtual int GetKind() const = 0;
    virtual int GetObjectRange(int objectId);
    virtual int GetCharacterRange(const CRyCharacter& target);
    virtual ~CCharaController();
    virtual void Start() {}
    virtual void OnFrame(float /*dt*/, BOOL /*inputActive*/, BOOL /*playerMayAct*/) {}
    virtual void OnLButtonDown(UINT /*keyFlags*/, int /*x*/, int /*y*/, ICharaControlScene& /*scene*/) {}
    virtual void OnLButtonDblClk(UINT /*keyFlags*/, int /*x*/, int /*y*/, ICharaControlScene& /*scene*/) {}
    virtual void OnLButtonUp(UINT, int, int, ICharaControlScene&) {}
    virtual void OnMouseMove(UINT, int, int, ICharaControlScene&) {}
    virtual void OnMButtonDown(UINT, int, int, ICharaControlScene&) {}
    virtual void OnActivateApp(BOOL /*active*/) {}
    virtual void OnWalkTick() {}
    virtual void ActOnCharacter(CRyCharacter& /*target*/, const POINT* /*click*/, BOOL /*fromMenu*/) {}
    virtual void ActOnObject(int /*objectId*/, const POINT* /*click*/, BOOL /*fromMenu*/) {}
    // kind 0 a character, 1 a field object.
    virtual void ActOnTargetRef(int kind, int id, const POINT* click, BOOL ignored);
    virtual void ActOnPick(const ICharaControlScene::SPick& pick, const POINT* click, BOOL ignored);
    virtual void OnMenuChoice(int entry);
    virtual void CloseMenu();
    // The target keys of a frame (sea: with the sail panel commands).
    void TargetKeys(BOOL atSea);

    CRyCharacter& GetCharacter() const { return m_character; }
    // The scene the last event came from (null outside events and frames).
    void SetScene(ICharaControlScene* scene) { m_pScene = scene; }
    CCharaControllerMenu& GetMenu() { return m_menu; }
    static SMenuEntry* GetMenuEntries() { return CCharaControlShare::Current().GetMenuEntries(); }

    // The key bits of the target keys this frame: Tab 1 (2 with Shift);
    // with Ctrl Insert 1024 and Delete 2048; otherwise Space or Enter 4, Esc
    // 8, Insert 256 or Delete 512.
    static int ReadTargetKeys(BOOL ctrl, BOOL shift, BOOL spaceActs, BOOL chatActive);
    // Interaction and approach distances of the current place, of
    // characters and of field objects.
    static float CharacterInteraction();
    static float CharacterApproach();
    static void ObjectDistances(float* interaction, float* approach);

protected:
    // Camera keys with input active.
    void CameraKeys(float dt, BOOL yawFromArrows);
    // Acts on the command controller's current target.
    void ActOnCurrentTarget();
    BOOL IsCurrentTarget(int kind, int id) const;
    // Selects a character (kind 0) or field object (kind 1) as the target,
    // or talks to it.
    static void Select(int kind, int id);
    static void Talk(int kind, int id);
    // Handles the picks of a click: one acts, several open the menu unless
    // one of them is the current target.
    void HandlePicks(const ICharaControlScene::SPick* picks, int count, int x, int y);
    void ShowPickMenu(const ICharaControlScene::SPick* picks, int count, int x, int y);

    CRyCharacter& m_character;
    ICharaControlScene* m_pScene = nullptr;
    CCharaControllerMenu m_menu;
};

// A sea upload waiting for its turn: its stamp and a vector.
class CSeaUpload {
public:
    virtual ~CSeaUpload() = default;
    virtual void Upload() = 0;
    BOOL m_bPending = FALSE;
    DWORD m_dwStamp = 0;
    float m_v[4] = {0, 0, 0, 0};
};
class CUploadSteer : public CSeaUpload {
public:
    void Upload() override;
};
class CUploadDir : public CSeaUpload {
public:
    void Upload() override;
};

class CCharaControllerLand : public CCharaController, public ICharaLandControl {
public:
    explicit CCharaControllerLand(CRyCharacter& character);
    ~CCharaControllerLand() override;
    int GetKind() const override { return KIND_LAND; }
    void Start() override;
    void OnFrame(float dt, BOOL inputActive, BOOL playerMayAct) override;
    void OnLButtonDown(UINT keyFlags, int x, int y, ICharaControlScene& scene) override;
    void OnLButtonDblClk(UINT keyFlags, int x, int y, ICharaControlScene& scene) override;
    void OnMButtonDown(UINT keyFlags, int x, int y, ICharaControlScene& scene) override;
    void OnActivateApp(BOOL active) override;
    void OnWalkTick() override;
    void ActOnCharacter(CRyCharacter& target, const POINT* click, BOOL fromMenu) override;
    void ActOnObject(int objectId, const POINT* click, BOOL fromMenu) override;

    // The character's land-control hook.
    BOOL IsKeyboardMode() override;
    void UploadMove(const float position[4], const float facing[4], float speed) override;
    void ReportWalk() override { OnWalkTick(); }
    void StopAndReport() override;
    void SetRequestedPoseVia(int pose) override;
    void SetRequestedActionVia(int action) override;
    void ClearMovementBits() override { m_nAutoRun &= ~kMovementBits; }

    void FlushPendingMove();
    void ReportNow();
    void WalkTo(const float target[4], const float direction[4], BOOL keepFacing, BOOL quiet);
    void ResendPlacement();
    BOOL CanTakeInput() const;
    void KeyboardWalkInput();
    void KeyWalk(int index);
    void KeyWalkForward();
    void ToggleAutoRun();
    BOOL ClickToGround(int x, int y, float target[4], float direction[4]);
    BOOL FindGroundTarget(const float a[4], const float b[4], float target[4], float direction[4]);

    // The auto-run bits: on (1) and latched (2).
    static constexpr int kMovementBits = 3;

    // The walk index of the direction bits (forward 1, left 2, right 4,
    // back 8); 8 is no walk.
    static int DirectionIndex(int bits);
    // The angle of a walk index in degrees (positive turns left).
    static float DirectionAngle(int index);

    DWORD m_dwLastReport = 0;
    BOOL m_bMovePending = FALSE;
    float m_vPendingTarget[4] = {0, 0, 0, 1};
    float m_vPendingDirection[4] = {0, 0, 0, 0};
    float m_fPendingSpeed = 0.0f;
    DWORD m_dwLastMoveSend = 0;
    BOOL m_bMoveSent = FALSE;
    float m_fWalkTimer = -1.0f;
    BOOL m_bKeyWalking = FALSE;
    int m_nAutoRun = 0;
    DWORD m_dwStuckTime = 0;
    float m_fStuck[4];

private:
    // A target of a range class at a place, with the inner and outer
    // distances of its approach.
    struct STargetPlace {
        int kind;
        int id;
        const float* position;
        int range;
        float inner;
        float outer;
    };
    void ActOnPlace(const STargetPlace& target, const POINT* click, BOOL fromMenu);
    void ResetStuck();
    BOOL ShouldResend(const float direction[4], const float target[4]) const;
    void TurnToward(const float position[4]);
};

class CCharaControllerPort : public CCharaController {
public:
    using CCharaController::CCharaController;
    int GetKind() const override { return KIND_PORT; }
    int GetObjectRange(int) override { return 0; }
    int GetCharacterRange(const CRyCharacter&) override { return 0; }
    void OnMenuChoice(int) override {}
};

class CCharaControllerSea : public CCharaController {
public:
    using CCharaController::CCharaController;
    int GetKind() const override { return KIND_SEA; }
    void Start() override;
    void OnFrame(float dt, BOOL inputActive, BOOL playerMayAct) override;
    void OnLButtonDown(UINT keyFlags, int x, int y, ICharaControlScene& scene) override;
    void OnLButtonDblClk(UINT keyFlags, int x, int y, ICharaControlScene& scene) override;
    void OnActivateApp(BOOL active) override;
    void ActOnCharacter(CRyCharacter& target, const POINT* click, BOOL fromMenu) override;
    void ActOnObject(int objectId, const POINT* click, BOOL fromMenu) override;
    virtual void OnSeaReserved1() {}
    virtual void OnSeaReserved2() {}

    void RudderKeys();
    void EndRudder();
    void QueueSteer(const float point[4]);
    void QueueDirection(const float direction[4]);
    void FlushUploads();
    BOOL CanSteer() const;

    DWORD m_dwLastUpload = 0;
    BOOL m_bUploaded = FALSE;
    CUploadSteer m_steer;
    CUploadDir m_dir;
    float m_vRudder[4] = {0, 0, 0, 0};
    BOOL m_bRudder = FALSE;

private:
    void ActByRange(int kind, int id, const float position[4], int range, const POINT* click);
    void ShowTurnArcToward(const float direction[4]);
};
