// The overlay manager (hud/overlays/accessorymanager.h) and the HUD part
// manager. The detail tips are hud/tips/detailinfo.h.
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "common/currentcontext.h"
#include "engine3d/device/device.h"
#include "hud/overlays/accessorymanager.h"
#include "hud/parts/kompasmap.h"
#include "hud/parts/operationparts.h"

class CGameScene;
struct CSkillHolders;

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

    // The compass map's decoded blocks; they outlive the parts and scenes.
    CKompasMap::CCacheTable& GetCompassBlockCache() { return m_compassBlocks; }

private:
    // A copy of a list of at most one entry per kind, on the stack: a part's
    // update, draw or handler may open and close parts while it is walked.
    template <class T>
    struct SSnapshot {
        T items[PARTS_COUNT];
        size_t count = 0;
        const T* begin() const { return items; }
        const T* end() const { return items + count; }
    };
    // GetMapOrder's kinds.
    SSnapshot<int> MapOrder() const;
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
    CKompasMap::CCacheTable m_compassBlocks;
};
COperationManager& GetOperationManager();
