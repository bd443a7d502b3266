// The sea-battle panel at the bottom right of the screen: the own ship's
// cannon reloads (gunnery), the two sides of a duel with its countdown and
// the action button, or the out-of-fight display. The sea battle's notices
// pick the display through command 0 and flash either side of a duel
// through commands 1 and 2. The action button is shared with the
// land-battle panel.
#pragma once

#include <array>
#include <functional>
#include <memory>

#include "hud/parts/battlebars.h"
#include "hud/parts/operationparts.h"

// A battle panel's action button with its list and its one-second cool-down:
// a press within the cool-down sends nothing.
class CBattleActionButton {
public:
    static constexpr DWORD kCommand = 0x80000000;
    static constexpr D3DCOLOR kDisabledColour = 0xFF909090;
    static constexpr float kCoolDown = 1.0f;

    COperationButtonList& GetList() { return m_list; }
    const COperationButtonList& GetList() const { return m_list; }
    COperationButton* GetButton() const { return m_pButton.get(); }
    // The button's images at the point in the layer, its tip and command.
    void Add(CRyDrawLink& link, int x, int y, UINT layer);
    // Images taken off the list, the button deleted and the list reset.
    void Clear();
    void SetEnabled(BOOL enabled);
    // The cool-down counted down.
    void Tick(float elapsed);
    void ResetCoolDown() { m_fCoolDown = 0.0f; }
    float GetCoolDown() const { return m_fCoolDown; }
    // The command of a release: the request sent through send unless the
    // cool-down runs (then nothing); TRUE when the command was the action.
    BOOL OnCommand(DWORD command, const std::function<void()>& send);
    // Whether the button is hovered or pressed now.
    BOOL IsBusy() const { return m_list.GetHovered() || m_list.GetPressed(); }

private:
    COperationButtonList m_list;
    std::unique_ptr<COperationButton> m_pButton;
    float m_fCoolDown = 0.0f;
};

// What the sea-battle panel shows of one side of a duel.
struct SBattleDuelSide {
    LONG pictureItem = 0;
    LONG pictureNumber = 0;
    int defaultPicture = 0;
    // The first value is the side's sailors.
    LONG values[3] = {0, 0, 0};
    int modifiers[3] = {100, 100, 100};
};

class CBattlePanel final : public COperationParts {
public:
    enum { MODE_GUNNERY = 0, MODE_DUEL = 1, MODE_OUT = 2, MODE_NONE = 3 };
    enum : DWORD {
        ID_BACKGROUND = 0x80000000,
        ID_CANNON = 0x40000000,
        ID_DUEL = 0x20000000,
        ID_OUT = 0x10000000,
    };
    static constexpr int kCannons = 7;
    static constexpr float kFlashSeconds = 2.0f;

    explicit CBattlePanel(IOperationScene* scene) : COperationParts(scene) {}
    ~CBattlePanel() override;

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

    void SetMode(int mode);
    void OnButtonCommand(DWORD command);
    void OpenCannonTip(LONG cannonId);

    int GetMode() const { return m_nMode; }
    float GetOwnFlash() const { return m_fOwnFlash; }
    float GetOpponentFlash() const { return m_fOpponentFlash; }
    const RECT& GetPanelRectangle() const { return m_rcPanel; }
    CRyDrawLink* GetDrawLink() const { return m_pLink; }
    const CBattleCannonBar& GetCannonBar(int i) const { return m_bars[size_t(i)]; }
    const CCombatTimeBar& GetTimeBar() const { return m_timeBar; }
    const CBattleActionButton& GetAction() const { return m_action; }

    // (W - 360, H - 158, W - 132, H) from 1024 pixels wide, else the 188
    // pixels at the right edge.
    static RECT GetPanelRect(const RECT& screen);
    // 0 without time left, else alpha 192 x (t / 2)^2 over 0xFF8040.
    static D3DCOLOR GetBattleFlashColour(float timer);
    // Above 100 red, below 100 blue, 100 black.
    static D3DCOLOR GetDuelModifierColour(int percent);

private:
    void RemoveEverything();
    void AddFlashedStill(DWORD number, int x, int y, float flash);
    void BuildGunneryHeader();
    void BuildCannonList();
    void UpdateCannonValues();
    void BuildDuelBackground();
    void BuildDuelValues(float elapsed);
    void BuildPicture(const SBattleDuelSide& side, BOOL own, int x, int y, int subX, int subY);
    void AddActionButton();
    void AddTimeBar();
    void BuildOutOfFightDisplay();
    void UpdateTip();
    BOOL HitPanel(POINT point) const;

    float m_fOwnFlash = 0.0f;
    float m_fOpponentFlash = 0.0f;
    int m_nMode = MODE_NONE;
    RECT m_rcPanel{};
    CRyDrawLink* m_pLink = nullptr;
    std::array<CSprite, kCannons> m_icons;
    std::array<CBattleCannonBar, kCannons> m_bars;
    CBattleActionButton m_action;
    CCombatTimeBar m_timeBar;
};
