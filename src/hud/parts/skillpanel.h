// The skill strip at the right edge of the screen and the row of set-skill
// buttons below it. The strip's two list buttons ask the server for the
// quick slots (10/51) or the usable skills (10/47) and slide the answer out
// to the left; an entry pressed there is used through the command
// controller. The strip also shows the connection's latency and, while a
// list is open, the act bar with the hovered entry's cost.
#pragma once

#include <vector>

#include "data/charavalues.h"
#include "hud/parts/operationparts.h"

class CCoreCharacter;
struct CSkillHolders;

class CSkillPanel final : public COperationParts {
public:
    enum EMode {
        MODE_STRIP = 0,
        MODE_SLOTS_WAITING = 1,
        MODE_SLOTS = 2,
        MODE_SKILLS_WAITING = 3,
        MODE_SKILLS = 4,
        MODE_HIDDEN = 5,
    };
    enum : DWORD {
        BUTTON_SLOTS_OPEN = 0x80000001,
        BUTTON_SLOTS_CLOSE = 0x80000002,
        BUTTON_SKILLS_OPEN = 0x40000001,
        BUTTON_SKILLS_CLOSE = 0x40000002,
        BUTTON_THIRD = 0x20000000,
        BUTTON_FOURTH = 0x10000000,
        SLOT_MARK = 0x800000,
        ID_LIST_DECORATION = 0x80000001,
        ID_ACT_BAR = 0x80000000,
        ID_LATENCY = 0x80000002,
    };
    enum { MESSAGE_LIST_FAILED = 1176, AFFAIR_NO_SKILLS = 270, SOUND_CLOSE = 1537 };

    explicit CSkillPanel(IOperationScene* scene) : COperationParts(scene) {}
    ~CSkillPanel() override;

    void OnOpen() override;
    void OnClose() override;
    void Draw() override;
    void Update(float elapsed) override;
    void OnActivateApp(BOOL active) override;
    void OnScreenSizeChange() override;
    BOOL IsMouseEnabled() override { return TRUE; }
    int OnLButtonDown(UINT flags, POINT point) override;
    int OnLButtonUp(UINT flags, POINT point) override;
    int OnRButtonDown(UINT flags, POINT point) override;
    int GetCursor(POINT point) override;
    int OnCommand(unsigned command, LONG_PTR value) override;

    BOOL IsSlotListShown() const { return m_nMode == MODE_SLOTS; }
    BOOL IsSlotListWaiting() const { return m_nMode == MODE_SLOTS_WAITING; }
    int GetMode() const { return m_nMode; }
    const RECT& GetPanelRect() const { return m_rcPanel; }
    CRyDrawLink* GetDrawLink() const { return m_pLink; }
    const COperationButtonList& GetButtons() const { return m_buttons; }
    int GetLatencyFrame() const { return m_nLatencyFrame; }

    void SetMode(int mode);
    void Rebuild();
    // The skill list's columns for a count of usable skills: 3 up to 15,
    // else (count + 4) / 5.
    static int GetSkillListColumns(int count) { return count <= 15 ? 3 : (count + 4) / 5; }
    static int GetSkillListWidth(int count) { return GetSkillListColumns(count) * 32 + 46; }

private:
    BOOL IsWaitingMode() const { return m_nMode == MODE_SLOTS_WAITING || m_nMode == MODE_SKILLS_WAITING; }
    BOOL IsListShown() const { return m_nMode == MODE_SLOTS || m_nMode == MODE_SKILLS; }
    void Layout();
    void PlaceBrush();
    BOOL HitPanel(POINT point) const;
    void ClearButtons();
    void AddStrip();
    void BuildStripButtons();
    void BuildSlotList();
    void BuildSkillList();
    // A strip button of base image a (normal a, down a + 1, hover a + 2).
    COperationButton* AddStripButton(DWORD image, int x, int y, DWORD id, DWORD tipMessage);
    // A list entry whose normal image is given; the disabled and down
    // images are made alike.
    COperationButton* AddListEntry(CDrawPrimitive* normal, CDrawPrimitive* disabled, CDrawPrimitive* down,
                                   DWORD decoration, int x, int y, DWORD id);
    void OnButtonCommand(DWORD id);
    // 1 when the button of that id exists and is enabled and was acted on.
    int PressByCommand(DWORD id);
    void UpdateLatencyIndicator(float elapsed);
    void UpdateActBar();
    DWORD GetHoverCost() const;
    CSkillHolders* Holders() const;

    int m_nMode = MODE_STRIP;
    BOOL m_bEvent = FALSE;
    RECT m_rcPanel{};
    CRyDrawLink* m_pLink = nullptr;
    CSkillPanelBrush m_brush;
    int m_nLatencyFrame = 0;
    float m_fLatencyTime = 0.0f;
    COperationButtonList m_buttons;
    std::vector<std::unique_ptr<COperationButton>> m_owned;
};

// The row of set-skill buttons: one per filled set skill of the own
// character, from the right edge leftwards; pressing one asks to use it.
class CUseSkill final : public COperationParts {
public:
    enum { ROW_Y = 272, STEP = 28, MESSAGE_CONFIRM = 2402 };

    explicit CUseSkill(IOperationScene* scene) : COperationParts(scene) {}
    ~CUseSkill() override;

    // Its tips belong to the button list: no owner key of its own.
    void OnOpen() override;
    void OnClose() override;
    void Draw() override;
    void Update(float elapsed) override;
    void OnActivateApp(BOOL active) override;
    void OnScreenSizeChange() override;
    BOOL IsMouseEnabled() override { return TRUE; }
    int OnLButtonDown(UINT flags, POINT point) override;
    int OnLButtonUp(UINT flags, POINT point) override;
    int OnCommand(unsigned, LONG_PTR) override { return 1; }

    const COperationButtonList& GetButtons() const { return m_buttons; }
    CRyDrawLink* GetDrawLink() const { return m_pLink; }
    // Asks to use the skill unless all three set skills carry its id.
    void UseSkill(DWORD skillId);

private:
    BOOL HasSkillsChanged() const;
    void ClearButtons();
    void BuildButtons();

    SCharaSkillSlot m_cached[3];
    CRyDrawLink* m_pLink = nullptr;
    COperationButtonList m_buttons;
    std::vector<std::unique_ptr<COperationButton>> m_owned;
};

// The player's own character (null without one).
CCoreCharacter* GetHudOwnCharacter();
