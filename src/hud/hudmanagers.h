// The overlay manager, as the application starts, draws and releases it,
// and the HUD parts the main frame's shortcuts operate. Placeholder: these
// hold the least behaviour start-up, the frame step and the shortcuts need
// until the HUD is built. The detail tips are hud/tips/detailinfo.h.
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "common/currentcontext.h"
#include "engine3d/device/device.h"

class CGameScene;

class CAccessoryManager : public CDXDeviceMemory, public CCurrentContext<CAccessoryManager> {
public:
    // Forgets the scene and what was recorded.
    void Clear()
    {
        m_pScene = nullptr;
        m_attachedMasks.clear();
        m_nCompassRefreshes = 0;
        m_passes.clear();
    }
    void FrameUpdate(C3DDevice&) { ++m_nFrames; }
    void Release() { m_pScene = nullptr; }
    unsigned GetFrameCount() const { return m_nFrames; }
    // The field scene's frame work and its 2D pass; until the HUD draws the
    // overlays both are only counted.
    void Update(float /*elapsed*/) { ++m_nUpdates; }
    void Render2D(C3DDevice*) { ++m_nDraws2D; }
    unsigned GetUpdateCount() const { return m_nUpdates; }
    unsigned GetDraw2DCount() const { return m_nDraws2D; }
    // Whether the overlays of a kind include one for the id. Until the HUD
    // makes overlays, none.
    BOOL HasOverlay(int /*kind*/, DWORD /*id*/) const { return FALSE; }
    void OnLostDevice(C3DDevice*) override {}
    int OnResetDevice(C3DDevice*) override { return 1; }
    void OnDestroyDevice(C3DDevice*) override { Release(); }

    // The plate under the cursor: a character (kind 0) or a field object
    // (kind 1) the player points at, and the land-battle target info of a
    // character. Until the plates are drawn the last shown is kept.
    struct SPlate {
        int kind = -1;
        int id = 0;
    };
    void ShowHoverPlate(int kind, int id) { m_hover = {kind, id}; }
    void ShowLandBattleTargetInfo(int id) { m_nTargetInfo = id; }
    SPlate GetHoverPlate() const { return m_hover; }
    int GetLandBattleTargetInfo() const { return m_nTargetInfo; }
    // Whether the character's name plate lies under the client point; no
    // name plate is drawn until the HUD is built.
    BOOL HitTestNamePlate(int /*characterId*/, POINT /*point*/) const { return FALSE; }

    // Attaches the overlays to a scene with the mask of the accessories it
    // shows; until the HUD is built the masks are only kept.
    void Attach(CGameScene* scene, DWORD mask)
    {
        m_pScene = scene;
        m_attachedMasks.push_back(mask);
    }
    // Detaches them when they are attached to that scene.
    void Detach(CGameScene* scene)
    {
        if (m_pScene == scene) m_pScene = nullptr;
    }
    CGameScene* GetScene() const { return m_pScene; }
    const std::vector<DWORD>& GetAttachedMasks() const { return m_attachedMasks; }
    // The compass map takes the field's place again.
    void RefreshCompassMap() { ++m_nCompassRefreshes; }
    unsigned GetCompassRefreshCount() const { return m_nCompassRefreshes; }

    // The overlays the field renderers draw into the 3D picture: two on the
    // ground, between the opaque and the translucent objects, and one last,
    // over everything. Until the HUD makes overlays each pass is only kept
    // (the newest kKeptPasses) with the device's on/off states and fog
    // colour at that moment.
    enum EPass { PASS_GROUND1 = 1, PASS_GROUND2 = 2, PASS_LAST = 3 };
    struct SPass {
        EPass pass;
        DWORD stateBits;
        D3DCOLOR fogColor;
    };
    static constexpr size_t kKeptPasses = 64;
    void DrawGroundPass1(C3DDevice* device) { RecordPass(PASS_GROUND1, device); }
    void DrawGroundPass2(C3DDevice* device) { RecordPass(PASS_GROUND2, device); }
    // Both ground passes, as the land and building renderers draw them.
    void DrawGroundPasses(C3DDevice* device)
    {
        DrawGroundPass1(device);
        DrawGroundPass2(device);
    }
    void DrawLastPass(C3DDevice* device) { RecordPass(PASS_LAST, device); }
    const std::deque<SPass>& GetPasses() const { return m_passes; }
    void ClearPasses() { m_passes.clear(); }

private:
    void RecordPass(EPass pass, C3DDevice* device);

    unsigned m_nFrames = 0;
    CGameScene* m_pScene = nullptr;
    std::vector<DWORD> m_attachedMasks;
    unsigned m_nCompassRefreshes = 0;
    std::deque<SPass> m_passes;
    SPlate m_hover;
    int m_nTargetInfo = 0;
    unsigned m_nUpdates = 0;
    unsigned m_nDraws2D = 0;
};
CAccessoryManager& GetAccessoryManager();

// A HUD part the operation manager runs operations on.
class CHudPart {
public:
    enum { STATE_ACTIVE = 2, SLOT_COUNT = 8 };
    explicit CHudPart(int id) : m_nId(id) {}
    int GetId() const { return m_nId; }
    int GetState() const { return m_nState; }
    void SetState(int state) { m_nState = state; }
    BOOL IsActive() const { return m_nState == STATE_ACTIVE; }
    // Operations 0, 1 and 2, and 4 with a slot 0 to 7; 1 when run.
    int RunOperation(int operation, int argument);
    // How often an operation ran, and the slot operation 4 last used.
    int GetRunCount(int operation) const { return operation >= 0 && operation < 5 ? m_nRuns[operation] : 0; }
    int GetLastSlot() const { return m_nLastSlot; }

private:
    int m_nId;
    int m_nState = 0;
    int m_nRuns[5] = {};
    int m_nLastSlot = -1;
};

// The HUD operation manager: the application owns it; GetOperationManager
// answers the current one (common/currentcontext.h).
class COperationManager : public CCurrentContext<COperationManager> {
public:
    // The cursor kind the parts show at a client point; kinds above 11 say
    // that no part lies there (none does until the HUD is built).
    enum { CURSOR_NONE = 12 };
    int GetCursorKindAt(POINT /*point*/) const { return CURSOR_NONE; }
    // The part with that id, or null.
    CHudPart* GetPart(int id);
    // Makes the part exist (the HUD builds its parts as scenes need them).
    CHudPart& AddPart(int id);
    void RemoveAll();
    // Runs an operation on a part; 0 when the part does not exist or the
    // operation is not one of the part's.
    int RunPartOperation(int id, int operation, int argument = 0);
    // A command to a part, kept as sent, then run on the part when it
    // exists.
    struct SPartCommand {
        int part, command, value;
        bool operator==(const SPartCommand&) const = default;
    };
    int SendPartCommand(int part, int command, int value);
    const std::vector<SPartCommand>& GetSentCommands() const { return m_sentCommands; }
    // The scene the parts belong to; detaching another scene changes
    // nothing.
    void Attach(CGameScene* scene) { m_pScene = scene; }
    void Detach(CGameScene* scene)
    {
        if (m_pScene == scene) m_pScene = nullptr;
    }
    CGameScene* GetScene() const { return m_pScene; }
    // Opens the parts a scene shows (a mask of part groups); until the HUD
    // is built the masks opened are only kept.
    void OpenParts(DWORD mask) { m_openedMasks.push_back(mask); }
    const std::vector<DWORD>& GetOpenedMasks() const { return m_openedMasks; }

    // The field scene's mouse messages, which the parts under the point
    // take (non-zero) before the scene. Until the HUD draws its parts none
    // lies anywhere: each message is kept as it came (the newest
    // kKeptInputs) and passed on.
    enum EInput { INPUT_LBUTTON_DOWN, INPUT_LBUTTON_UP, INPUT_LBUTTON_DBLCLK, INPUT_RBUTTON_DOWN, INPUT_MOUSE_MOVE };
    struct SInput {
        EInput message;
        int x, y;
        bool operator==(const SInput&) const = default;
    };
    int OnLButtonDown(UINT, int x, int y) { return Keep(INPUT_LBUTTON_DOWN, x, y); }
    int OnLButtonUp(UINT, int x, int y) { return Keep(INPUT_LBUTTON_UP, x, y); }
    int OnLButtonDblClk(UINT, int x, int y) { return Keep(INPUT_LBUTTON_DBLCLK, x, y); }
    int OnRButtonDown(UINT, int x, int y) { return Keep(INPUT_RBUTTON_DOWN, x, y); }
    int OnMouseMove(UINT, int x, int y) { return Keep(INPUT_MOUSE_MOVE, x, y); }
    static constexpr size_t kKeptInputs = 64;
    const std::deque<SInput>& GetInputs() const { return m_inputs; }
    void ClearInputs() { m_inputs.clear(); }
    // The scene's frame work, the parts' re-lay on a new screen size and
    // the application's activation; counted until the parts exist.
    void FrameUpdate(float /*elapsed*/) { ++m_nFrames; }
    // The parts' 2D pass; until the parts draw it is only counted.
    void Render2D(C3DDevice*) { ++m_nDraws2D; }
    int GetDraw2DCount() const { return m_nDraws2D; }
    void OnScreenSizeChange() { ++m_nRelays; }
    void OnActivateApp(BOOL active) { m_activations.push_back(active); }
    int GetFrameCount() const { return m_nFrames; }
    int GetRelayCount() const { return m_nRelays; }
    const std::vector<BOOL>& GetActivations() const { return m_activations; }

private:
    int Keep(EInput message, int x, int y)
    {
        m_inputs.push_back({message, x, y});
        if (m_inputs.size() > kKeptInputs) m_inputs.pop_front();
        return 0;
    }

    std::vector<std::unique_ptr<CHudPart>> m_parts;
    std::vector<DWORD> m_openedMasks;
    std::vector<SPartCommand> m_sentCommands;
    CGameScene* m_pScene = nullptr;
    std::deque<SInput> m_inputs;
    std::vector<BOOL> m_activations;
    int m_nFrames = 0;
    int m_nRelays = 0;
    int m_nDraws2D = 0;
};
COperationManager& GetOperationManager();
