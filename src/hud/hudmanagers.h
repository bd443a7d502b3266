// The overlay manager, as the application starts, draws and releases it
// (placeholder: the least behaviour start-up and the frame step need until
// the overlays are built), and the HUD part manager. The detail tips are
// hud/tips/detailinfo.h.
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "common/currentcontext.h"
#include "engine3d/device/device.h"
#include "hud/parts/operationparts.h"

class CGameScene;
struct CSkillHolders;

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
    // A command to an overlay (the name plates are accessory 1, the firing
    // ranges accessory 8), kept in order: the newest kKeptCommands.
    struct SCommand {
        int accessory = 0;
        int command = 0;
        DWORD value = 0;
    };
    static constexpr size_t kKeptCommands = 64;
    void SendCommand(int accessory, int command, DWORD value)
    {
        m_commands.push_back({accessory, command, value});
        if (m_commands.size() > kKeptCommands) m_commands.pop_front();
    }
    const std::deque<SCommand>& GetCommands() const { return m_commands; }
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
    std::deque<SCommand> m_commands;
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

// The HUD part manager: the application owns it; GetOperationManager
// answers the current one (common/currentcontext.h). The main scene that
// shows the HUD attaches itself, opens parts by a mask of kinds
// (hud/parts/operationparts.h) and hands the manager its frame update, 2D
// pass, mouse, cursor query, screen-size changes and activation; other code
// reaches one part through SendPartCommand.
class COperationManager : public CCurrentContext<COperationManager> {
public:
    // The cursor kind no part asks for.
    enum { CURSOR_NONE = 12 };
    using CreatePart = std::unique_ptr<COperationParts> (*)(IOperationScene* scene);

    COperationManager();
    ~COperationManager();
    COperationManager(const COperationManager&) = delete;
    COperationManager& operator=(const COperationManager&) = delete;

    // The creation function of a kind (null: the kind yields no part).
    void SetCreator(int kind, CreatePart create);
    // The skill panel's lists (the application's; null: none).
    void SetSkillHolders(CSkillHolders* holders) { m_pSkillHolders = holders; }
    CSkillHolders* GetSkillHolders() const { return m_pSkillHolders; }

    void AttachScene(IOperationScene* scene) { m_pScene = scene; }
    // Only for the attached scene: every part closed and deleted, detached.
    void CloseAll(IOperationScene* scene);
    IOperationScene* GetScene() const { return m_pScene; }
    // While attached, for each set bit lowest first: the kind's part made,
    // opened and entered (OpenParts does not look at what is open).
    void OpenParts(DWORD mask);
    void OpenMissingParts(DWORD mask);
    // For each set bit whose kind is open: taken out, closed, deleted.
    void ClosePart(DWORD mask);
    COperationParts* GetPart(int kind) const;
    // The part's answer to the command; 0 when the kind is not open.
    int SendPartCommand(int kind, unsigned command, LONG_PTR value);
    void EnterCommandMode() { SendPartCommand(PARTS_SKILL, 5, 0); }
    void LeaveCommandMode() { SendPartCommand(PARTS_SKILL, 5, 1); }

    // Part 10 first, then the others, most recently opened first.
    void Update(float elapsed);
    // Every part in opening order.
    void Draw(C3DDevice* device, BOOL hidden = FALSE);
    C3DDevice* GetDrawDevice() const { return m_pDrawDevice; }
    int OnMouseMove(UINT flags, int x, int y) { return Deliver(&COperationParts::OnMouseMove, flags, x, y); }
    int OnLButtonDown(UINT flags, int x, int y) { return Deliver(&COperationParts::OnLButtonDown, flags, x, y); }
    int OnLButtonUp(UINT flags, int x, int y) { return Deliver(&COperationParts::OnLButtonUp, flags, x, y); }
    int OnLButtonDblClk(UINT flags, int x, int y) { return OnLButtonDown(flags, x, y); }
    int OnRButtonDown(UINT flags, int x, int y) { return Deliver(&COperationParts::OnRButtonDown, flags, x, y); }
    // The first answer other than 12 (most recently opened first); 12.
    int GetCursorKindAt(POINT point) const;
    void OnScreenSizeChange();
    void OnActivateApp(BOOL active);
    BOOL IsAppActive() const { return m_bAppActive; }

    // The open kinds, most recently opened first, and in opening order.
    std::vector<int> GetMapOrder() const;
    const std::vector<COperationParts*>& GetDrawOrder() const { return m_drawOrder; }

private:
    int Deliver(int (COperationParts::*handler)(UINT, POINT), UINT flags, int x, int y);
    void Open(DWORD mask, BOOL missingOnly);

    CreatePart m_creators[PARTS_COUNT] = {};
    IOperationScene* m_pScene = nullptr;
    // Kind to part, and the kinds in the order they were opened.
    std::unique_ptr<COperationParts> m_parts[PARTS_COUNT];
    std::vector<int> m_opened;
    std::vector<COperationParts*> m_drawOrder;
    CSkillHolders* m_pSkillHolders = nullptr;
    C3DDevice* m_pDrawDevice = nullptr;
    BOOL m_bAppActive = TRUE;
};
COperationManager& GetOperationManager();
