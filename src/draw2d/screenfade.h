// The screen fade: one black overlay over the whole back buffer whose level
// runs from 0 (clear) to 1000 (black). Scenes and notice handlers set its
// direction; the frame step moves the level once per step (a full fade takes
// 0.35 s) and the frame draws it over everything but the cursor.
#pragma once

#include "common/currentcontext.h"
#include "draw2d/drawprimitive.h"
#include "win32/windef.h"

class C3DDevice;
class CRyDrawLink;

class CScreenFade : public CCurrentContext<CScreenFade> {
public:
    enum { LEVEL_CLEAR = 0, LEVEL_DARK = 1000 };
    enum { DIRECTION_IN = 0, DIRECTION_OUT = 1, DIRECTION_NONE = 2 };

    CScreenFade() = default;
    ~CScreenFade();
    CScreenFade(const CScreenFade&) = delete;
    CScreenFade& operator=(const CScreenFade&) = delete;

    // Makes the list over the back buffer; clear, no direction.
    void Init(C3DDevice& device);
    // Drops the list.
    void Release();
    // One frame step: the level moves by the elapsed time (at least one unit)
    // and the tile is laid over the back buffer with its alpha.
    void Update(C3DDevice& device, float seconds);
    void Draw(C3DDevice& device);

    // The direction only; the level moves in Update.
    void FadeOut() { m_nDirection = DIRECTION_OUT; }
    void FadeIn() { m_nDirection = DIRECTION_IN; }
    void SetDark()
    {
        m_nLevel = LEVEL_DARK;
        m_nDirection = DIRECTION_OUT;
    }
    void Clear()
    {
        m_nLevel = LEVEL_CLEAR;
        m_nDirection = DIRECTION_NONE;
    }

    BOOL IsDark() const { return m_nLevel >= LEVEL_DARK; }
    BOOL IsClear() const { return m_nLevel <= LEVEL_CLEAR; }
    BOOL IsFadingOut() const { return m_nDirection == DIRECTION_OUT && m_nLevel > 0; }
    BOOL IsFadingIn() const { return m_nDirection == DIRECTION_IN && m_nLevel > 0; }
    int GetLevel() const { return m_nLevel; }
    int GetDirection() const { return m_nDirection; }
    CRyDrawLink* GetDrawList() const { return m_pList; }

    // The level step of one frame of elapsed seconds.
    static int StepFor(float seconds);

private:
    int m_nDirection = DIRECTION_NONE;
    int m_nLevel = LEVEL_CLEAR;
    CRyDrawLink* m_pList = nullptr;
    CFlatTile m_tile;
};
CScreenFade& GetScreenFade();
