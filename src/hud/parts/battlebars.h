// The bars of the battle panels: the reload bar of one cannon, the duel's
// countdown, the land battle's two-segment gauge and the hit-point bar.
// Each draws its frame graphic and its fill quads from one texture (the fill
// takes the texture coordinates of graphic 131279, which lies on the frame's
// texture) as a triangle list of its own vertex buffer.
#pragma once

#include "draw2d/sprite.h"

class CBattleBarBase : public CFlatTile {
public:
    static constexpr DWORD kFillGraphic = 131279;

    int Draw(C3DDevice* device, const RECT& listScreen, const RECT& visibleLocal) override;
    void Update(C3DDevice* device, BOOL force) override;
    DWORD GetFrameGraphic() const { return m_dwFrame; }

    // A fill of the bar in screen pixels with its colour (what Update
    // writes after the frame quad).
    struct SFill {
        float left = 0, top = 0, right = 0, bottom = 0;
        D3DCOLOR colour = 0;
    };
    // The fills as they stand now, for the bar's rectangle.
    virtual int GetFills(const RECT& screen, SFill* out) const = 0;

protected:
    CBattleBarBase(DWORD frame, UINT capacityQuads) : m_dwFrame(frame), m_nCapacity(capacityQuads) {}
    // The rectangle of the frame graphic at the point.
    void Place(int x, int y);
    virtual BOOL IsShown() const { return TRUE; }

private:
    DWORD m_dwFrame;
    UINT m_nCapacity;
    UINT m_nQuads = 0;
};

// One cannon's reload: state 0 reloading, 1 ready, 2 ready twice over
// (pulsing), 3 bound to no cannon (not drawn).
class CBattleCannonBar final : public CBattleBarBase {
public:
    static constexpr DWORD kFrame = 131276;
    enum { STATE_RELOADING = 0, STATE_READY = 1, STATE_FULL = 2, STATE_UNBOUND = 3 };

    CBattleCannonBar() : CBattleBarBase(kFrame, 4) {}
    void Setup(POINT at, LONG cannonId, LONG itemId);
    void SetValue(int value);
    void Unbind() { m_nState = STATE_UNBOUND; }
    int GetFills(const RECT& screen, SFill* out) const override;

    int GetValue() const { return m_nValue; }
    int GetState() const { return m_nState; }
    LONG GetCannonId() const { return m_nCannonId; }
    LONG GetItemId() const { return m_nItemId; }

protected:
    BOOL IsShown() const override { return m_nState <= STATE_FULL; }

private:
    int m_nValue = 0;
    int m_nState = STATE_UNBOUND;
    LONG m_nCannonId = 0;
    LONG m_nItemId = 0;
};

// The duel's time: the shown value sinks towards one below the value given
// at 0.95 a second and stays there until a new value comes.
class CCombatTimeBar final : public CBattleBarBase {
public:
    static constexpr DWORD kFrame = 131277;

    CCombatTimeBar() : CBattleBarBase(kFrame, 4) {}
    void Setup(int x, int y) { Place(x, y); }
    void SetTime(float elapsed, int value);
    int GetFills(const RECT& screen, SFill* out) const override;

    int GetTarget() const { return m_nTarget; }
    float GetShown() const { return m_fShown; }

private:
    int m_nTarget = 0;
    float m_fShown = 0.0f;
};

// The land battle's gauge of 0 to 200 in two segments of 100.
class CLandBattleBar final : public CBattleBarBase {
public:
    static constexpr DWORD kFrame = 131278;

    CLandBattleBar() : CBattleBarBase(kFrame, 6) {}
    void Setup(int value, int x, int y);
    int GetFills(const RECT& screen, SFill* out) const override;
    int GetValue() const { return m_nValue; }

private:
    int m_nValue = 0;
};

// Hit points, current of maximum, over 52 pixels.
class CLandBattleHpBar final : public CBattleBarBase {
public:
    static constexpr DWORD kFrame = 131275;

    CLandBattleHpBar() : CBattleBarBase(kFrame, 4) {}
    void Setup(int current, int maximum, int x, int y);
    int GetFills(const RECT& screen, SFill* out) const override;
    int GetCurrent() const { return m_nCurrent; }
    int GetMaximum() const { return m_nMaximum; }

private:
    int m_nCurrent = 0;
    int m_nMaximum = 1;
};
