// The 2D drawing managers that start-up creates and the frame step drives:
// fonts and glyph caches, the graphic manager, the restore manager, the
// cursor, the screen fade, the still-image caches and the global draw lists.
// The cursor and the global draw lists are placeholders: they hold the least
// behaviour start-up and the frame step need until they are built.
#pragma once

#include <vector>

#include "draw2d/drawprimitive.h"
#include "draw2d/fontcache.h"
#include "draw2d/fontmanager.h"
#include "draw2d/graphicset.h"
#include "draw2d/imagefont.h"
#include "draw2d/stillcache.h"
#include "engine3d/device.h"
#include "win32/windef.h"

class CDxCursorManager : public CDXDeviceMemory {
public:
    int Load(C3DDevice& device);
    void SetCursorKind(int kind) { m_nKind = kind; }
    int GetCursorKind() const { return m_nKind; }
    void SetPosition(C3DDevice& device, POINT screen);
    // Applies the kind to the hardware cursor when it changed; 0 only when
    // the device refused it.
    int ApplyCursorKind(C3DDevice& device);
    void Draw(C3DDevice&) {}
    void Destroy();
    BOOL IsLoaded() const { return m_bLoaded; }
    // A reset device forgets its cursor: the kind is given to it again.
    void OnLostDevice(C3DDevice*) override {}
    int OnResetDevice(C3DDevice*) override { return m_nApplied = -1, 1; }
    void OnDestroyDevice(C3DDevice*) override { Destroy(); }

private:
    BOOL m_bLoaded = FALSE;
    int m_nKind = 0;
    int m_nApplied = -1;
};
CDxCursorManager& GetCursorManager();

class CScreenFade {
public:
    void Init(C3DDevice& device);
    void Advance(float seconds);
    void Draw(C3DDevice&) {}
    BOOL IsDark() const { return m_fDarkness >= 1.0f; }
    // Where the fade is heading: 1 dark, 0 clear.
    float GetTarget() const { return m_fTarget; }
    // Fades towards dark (target 1) or clear (target 0) over seconds.
    void StartFade(float target, float seconds);
    void Release() { m_width = m_height = 0; }

private:
    UINT m_width = 0, m_height = 0;
    float m_fDarkness = 0.0f;
    float m_fTarget = 0.0f;
    float m_fRate = 0.0f;
};
CScreenFade& GetScreenFade();

// The global draw lists (IME indicator and system message overlay).
void ResetDrawGlobals();
void RebuildDrawGlobals();
void ReleaseDrawGlobals();

// The tool-tip overlay: a framed help text beside a screen rectangle, shown
// for the frame it was asked in; 1 when a tip was placed. The overlay's list
// is not made yet, so no tip is placed (0).
int ShowTooltip(const RECT& anchor, const WCHAR* text);
