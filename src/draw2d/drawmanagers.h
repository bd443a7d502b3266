// The 2D drawing managers that start-up creates and the frame step drives:
// fonts and glyph caches, the graphic manager, the restore manager, the
// cursor, the screen fade, the still-image caches and the global draw lists.
// Placeholder: these hold the least behaviour start-up and the frame step need
// until the 2D drawing subsystem is built.
#pragma once

#include <vector>

#include "engine3d/device.h"
#include "win32/windef.h"

class CFontManager {
public:
    int Init();
    void Destroy() { m_bReady = FALSE; }
    BOOL IsReady() const { return m_bReady; }

private:
    BOOL m_bReady = FALSE;
};
CFontManager& GetFontManager();

// Glyph pages: textures of pageSize x pageSize on the device.
class CFontCache {
public:
    CFontCache(int pages, UINT pageSize) : m_nPages(pages), m_nPageSize(pageSize) {}
    ~CFontCache() { Destroy(); }
    // 0 when the device cannot hold the pages.
    int Init(C3DDevice& device);
    void FrameWork() { ++m_nFrames; }
    void Destroy();
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    DWORD GetFrameCount() const { return m_nFrames; }

private:
    int m_nPages;
    UINT m_nPageSize;
    std::vector<IDirect3DTexture9*> m_pages;
    DWORD m_nFrames = 0;
};
CFontCache& GetFontCache();           // two pages of 512 x 512
CFontCache& GetNamePlateFontCache();  // one page of 256 x 256

// Keeps the draw lists of the windows; updates them once per rendered frame.
class CRestoreManager : public CDXDeviceMemory {
public:
    void UpdateAll() { ++m_nUpdates; }
    DWORD GetUpdateCount() const { return m_nUpdates; }
    // The draw lists' vertex buffers are released on loss and rebuilt on
    // reset; the counts follow the device's notifications.
    void OnLostDevice(C3DDevice*) override { ++m_nLosses; }
    int OnResetDevice(C3DDevice*) override { return ++m_nResets, 1; }
    void OnDestroyDevice(C3DDevice*) override {}
    DWORD GetLostCount() const { return m_nLosses; }
    DWORD GetResetCount() const { return m_nResets; }

private:
    DWORD m_nUpdates = 0;
    DWORD m_nLosses = 0;
    DWORD m_nResets = 0;
};

class CRyGraphicManager : public CDXDeviceMemory {
public:
    int Init(C3DDevice& device);
    void Release() { m_bReady = FALSE; }
    void OnLostDevice(C3DDevice*) override {}
    int OnResetDevice(C3DDevice*) override { return 1; }
    void OnDestroyDevice(C3DDevice*) override { Release(); }

private:
    BOOL m_bReady = FALSE;
};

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

class CStillCaches {
public:
    void Build() { m_bBuilt = TRUE; }
    void Destroy() { m_bBuilt = FALSE; }
    BOOL IsBuilt() const { return m_bBuilt; }

private:
    BOOL m_bBuilt = FALSE;
};
CStillCaches& GetStillCaches();

// The global draw lists (IME indicator and system message overlay).
void ResetDrawGlobals();
void RebuildDrawGlobals();
void ReleaseDrawGlobals();
