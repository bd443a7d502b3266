// The sailing panel at the bottom right of the sea screen: the own ship's
// sail level (five steps) and sail angle (eight positions), the toggle that
// asks to follow the party leader or to stop following, the count cells and
// bar, the course indicator, the sea-state icon and the area indicator.
// Which of them show depends on a mode recomputed every frame from the own
// character's state at sea. Sail changes go to the server as requests with
// a serial: one outstanding per value, at most one a second, forgotten when
// no answer comes within 10 seconds.
#pragma once

#include <memory>
#include <vector>

#include "hud/parts/operationparts.h"

class CRyCharacter;

class CSeaCanvas final : public COperationParts {
public:
    enum : DWORD {
        CMD_FOLLOW_START = 0x80000001,
        CMD_FOLLOW_STOP = 0x80000002,
        CMD_SAIL_FULL = 0x80000003,
        CMD_SAIL_UP = 0x80000004,
        CMD_SAIL_DOWN = 0x80000005,
        CMD_SAIL_NONE = 0x80000006,
        CMD_ANGLE_LEFT = 0x80000007,
        CMD_ANGLE_RIGHT = 0x80000008,
    };
    // Part commands: the answers of the sail level and angle requests (the
    // value points at an SAnswer), and the sail keys of the sea controller.
    enum : unsigned {
        COMMAND_LEVEL_ANSWER = 0,
        COMMAND_ANGLE_ANSWER = 1,
        COMMAND_SAIL_FULL = 2,
        COMMAND_SAIL_NONE = 3,
        COMMAND_SAIL_UP = 4,
        COMMAND_SAIL_DOWN = 5,
    };
    struct SAnswer {
        int serial = -1;
        int value = -1;
    };
    // One request kind's bookkeeping. For the follow request the value holds
    // the waiting command and the time-out is the throttle timer.
    struct SPendingRequest {
        int serial = -1;
        int value = -1;
        float timeout = -1.0f;
        float cooldown = 0.0f;
    };
    // Frame pieces (back flags) and controls (control flags) of a mode.
    enum : DWORD {
        BACK_TOP = 0x01,
        BACK_RIGHT = 0x02,
        BACK_SMALL_RIGHT = 0x04,
        BACK_LEFT = 0x08,
        CONTROL_FOLLOW = 0x100,
        CONTROL_SAIL = 0x200,
        CONTROL_ANGLE = 0x400,
        CONTROL_COURSE = 0x800,
        CONTROL_SEA_STATE = 0x1000,
        CONTROL_AREA = 0x2000,
    };
    static constexpr int kCells = 6;
    static constexpr float kReplySeconds = 10.0f;
    static constexpr float kCooldownSeconds = 1.0f;
    static constexpr int kBarWidth = 52;

    // What the mode is computed from.
    struct SState {
        BOOL atSea = FALSE, seaFlag = FALSE, stopped = FALSE, battle = FALSE, outOfBattle = FALSE;
        BOOL following = FALSE, partyFollower = FALSE;
        int sailLevel = 0, moveState = 0, stateId = 0, screenWidth = 0;
    };

    explicit CSeaCanvas(IOperationScene* scene) : COperationParts(scene) {}
    ~CSeaCanvas() override;

    void OnOpen() override;
    void OnClose() override;
    void Draw() override;
    void Update(float elapsed) override;
    void OnActivateApp(BOOL active) override;
    void OnScreenSizeChange() override;
    BOOL IsMouseEnabled() override { return TRUE; }
    int OnLButtonDown(UINT flags, POINT point) override;
    int OnLButtonUp(UINT flags, POINT point) override;
    int GetCursor(POINT point) override;
    int OnCommand(unsigned command, LONG_PTR value) override;

    static int ComputeMode(const SState& state);
    static DWORD GetBackFlags(int mode);
    static DWORD GetControlFlags(int mode);
    // 260 in the storm conditions 4 and 5, else by the sea condition level.
    static DWORD GetSeaStateImage(int weather, int seaLevel);
    // The glow alphas at a time in milliseconds.
    static D3DCOLOR GetIndicatorGlow(DWORD milliseconds);
    static D3DCOLOR GetAreaGlow(DWORD milliseconds);
    // The bar's fill width for a value of a maximum.
    static int BarFill(int value, int maximum);

    int GetMode() const { return m_nMode; }
    const RECT& GetPanelRect() const { return m_rcPanel; }
    CRyDrawLink* GetDrawLink() const { return m_pLink; }
    const COperationButtonList& GetButtons() const { return m_buttons; }
    COperationButton* FindButton(DWORD id) const;
    const SPendingRequest& GetLevelRequest() const { return m_level; }
    const SPendingRequest& GetAngleRequest() const { return m_angle; }
    const SPendingRequest& GetFollowRequest() const { return m_follow; }
    CSprite* GetCell(int i) const { return m_pCells[i]; }
    CSprite* GetCellFlash(int i) const { return m_pFlash[i]; }
    CSprite* GetSeaStateIcon() const { return m_pSeaState; }
    CSprite* GetAreaIndicator() const { return m_pArea; }
    CSprite* GetLevelImage() const { return m_pLevelImage; }
    CSprite* GetAngleImage() const { return m_pAngleImage; }
    // The count bar: its value and maximum, and its fill sprite.
    int GetBarValue() const { return m_nBarValue; }
    int GetBarMaximum() const { return m_nBarMaximum; }
    CSprite* GetBarFill() const { return m_pBarFill; }

private:
    static CRyCharacter* Own();
    SState ReadState() const;
    void SetPanelRect();
    void BuildLink();
    void ReleaseContents();
    void ClearContents();
    void Rebuild();
    void AddFrame(DWORD back);
    void AddFramePiece(const RECT& rect, const int (*cells)[5], int count);
    COperationButton* AddButton(DWORD image, int x, int y, DWORD id, DWORD tipMessage);
    void BuildControls(DWORD controls);

    void EnableSailButtons();
    void EnableFollowButtons();
    BOOL CanRequestFollow() const;
    // The sail level (angle FALSE) or angle image follows the effective value.
    void RefreshSailImage(BOOL angle);
    void UpdateCountCells();
    void SetBar(int value, int maximum);
    void UpdateAreaIndicator();
    void UpdateTooltip();
    BOOL IsOverPanel(POINT point) const;

    void OnButtonCommand(DWORD id);
    // The sail level (angle FALSE) or the sail angle (TRUE).
    SPendingRequest& Request(BOOL angle) { return angle ? m_angle : m_level; }
    void ChangeSail(BOOL angle, int step);
    void TrySend(BOOL angle);
    void UpdateRequest(BOOL angle, float elapsed);
    void OnAnswer(BOOL angle, const SAnswer& answer);
    void UpdateFollowRequest(float elapsed);

    SPendingRequest m_level, m_angle, m_follow;
    int m_nMode = 0;
    CRyDrawLink* m_pLink = nullptr;
    RECT m_rcPanel{};
    COperationButtonList m_buttons;
    std::vector<std::unique_ptr<COperationButton>> m_owned;
    CSprite* m_pLevelImage = nullptr;
    CSprite* m_pAngleImage = nullptr;
    CSprite* m_pCourse = nullptr;
    CSprite* m_pCourseGlow = nullptr;
    CSprite* m_pSeaState = nullptr;
    CSprite* m_pArea = nullptr;
    CSprite* m_pAreaGlow = nullptr;
    // The area indicator's look-up of every frame, the name's room kept.
    SHudArea m_area;
    CSprite* m_pCells[kCells] = {};
    CSprite* m_pFlash[kCells] = {};
    CSprite* m_pBarBack = nullptr;
    CSprite* m_pBarFill = nullptr;
    int m_nBarValue = 0;
    int m_nBarMaximum = 1;
};
