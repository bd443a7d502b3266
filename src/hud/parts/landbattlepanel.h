// The land-battle panel at the bottom right of the screen: the hit points
// and the two values of the own character and of the selected target, the
// gauge, the own battle item's picture and the action button. The land
// battle's notices mark it for a rebuild (commands 0, 2 and 3), move the
// gauge alone (1) or hide it while the own death window shows (4 with 0).
#pragma once

#include "hud/parts/battlepanel.h"

// What the panel shows of a land battle member: hit points and, when it
// has a member record, the two values with their percentages.
struct SLandPanelMember {
    int hpCurrent = 0, hpMaximum = 0;
    BOOL hasRecord = FALSE;
    int values[2] = {0, 0};
    int modifiers[2] = {100, 100};
};

class CLandBattlePanel final : public COperationParts {
public:
    enum : DWORD {
        ID_HIT_POINTS = 0x80000000,
        ID_GAUGE = 0x40000000,
        ID_ITEM = 0x20000000,
        // The user values of the two value rows' frames.
        ROW_FIRST = 0x80000000,
        ROW_SECOND = 0x40000000,
    };
    static constexpr D3DCOLOR kLowColour = 0xFFFF8080;

    explicit CLandBattlePanel(IOperationScene* scene) : COperationParts(scene) {}
    ~CLandBattlePanel() override;

    void OnOpen() override;
    void OnClose() override;
    void Draw() override;
    void Update(float elapsed) override;
    void OnActivateApp(BOOL active) override;
    void OnScreenSizeChange() override;
    BOOL IsMouseEnabled() override { return TRUE; }
    int OnLButtonDown(UINT flags, POINT point) override;
    int OnLButtonUp(UINT flags, POINT point) override;
    int OnCommand(unsigned command, LONG_PTR value) override;

    void Rebuild();
    void OnButtonCommand(DWORD command);

    BOOL IsDirty() const { return m_bDirty; }
    int GetShown() const { return m_nShown; }
    LONG GetTargetShown() const { return m_nTarget; }
    const RECT& GetPanelRectangle() const { return m_rcPanel; }
    CRyDrawLink* GetDrawLink() const { return m_pLink; }
    const CLandBattleBar& GetGauge() const { return m_gauge; }
    const CBattleActionButton& GetAction() const { return m_action; }

    // (W - 164, H - 158, W, H).
    static RECT GetPanelRect(const RECT& screen);
    // Above 100 red, below 100 blue, 100 white.
    static D3DCOLOR GetLandModifierColour(int percent);
    // Red below a fifth of the maximum, else white.
    static D3DCOLOR GetHitPointColour(int current, int maximum);

private:
    void Clear();
    void BuildHitPoints(const SLandPanelMember& member, int x, int y);
    void BuildValueRow(int which, const SLandPanelMember& member, int x, int y);
    void BuildSide(LONG id, int x);
    void BuildItemPicture();
    void PlaceGauge();
    void UpdateTip();

    LONG m_nTarget = 0;
    int m_nShown = 1;
    BOOL m_bDirty = TRUE;
    RECT m_rcPanel{};
    CRyDrawLink* m_pLink = nullptr;
    CLandBattleBar m_gauge;
    CBattleActionButton m_action;
};
