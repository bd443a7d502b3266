// The 2D drawing managers that start-up creates and the frame step drives:
// fonts and glyph caches, the graphic manager, the restore manager, the
// cursor, the screen fade and the still-image caches.
#pragma once

#include <cstddef>
#include <vector>

#include "draw2d/drawprimitive.h"
#include "draw2d/fontcache.h"
#include "draw2d/fontmanager.h"
#include "draw2d/graphicset.h"
#include "draw2d/imagefont.h"
#include "draw2d/screenfade.h"
#include "draw2d/stillcache.h"
#include "draw2d/textureelement.h"
#include "engine3d/device/device.h"
#include "win32/windef.h"

// The cursor file: N cursors, each a hot spot and 32 x 32 pixels of B, G,
// R, A bytes, rows from the top. ParseCursorFile checks that every picture
// lies inside the bytes.
struct SCursorFile {
    DWORD count = 0;
    const BYTE* hotSpots = nullptr;  // N x (x u16, y u16)
    const BYTE* pixels = nullptr;    // N x 4096 bytes
    POINT GetHotSpot(DWORD index) const;
    const BYTE* GetPixels(DWORD index) const { return pixels + static_cast<std::size_t>(index) * 4096; }
};
bool ParseCursorFile(const BYTE* data, DWORD size, SCursorFile& out);

// One cursor picture as the current device shows it: a surface for the
// device cursor, a texture for the drawn one.
struct SCursorEntry {
    int hotX = 0, hotY = 0;
    IDirect3DSurface9* surface = nullptr;
    CTextureElement* texture = nullptr;
    void Destroy();
};

// The mouse cursor over the game window: the device cursor (mode 0) or a
// quad drawn at the end of every frame (any other mode). A kind is an index
// into the cursor file's order; kind 6 is the busy cursor.
class CDxCursorManager : public CDXDeviceMemory {
public:
    enum { CURSOR_SIZE = 32, CURSOR_BYTES = 4096, BUSY_KIND = 6, DEFAULT_KIND = 5 };

    CDxCursorManager() = default;
    ~CDxCursorManager() override { ReleaseCursors(); }
    CDxCursorManager(const CDxCursorManager&) = delete;
    CDxCursorManager& operator=(const CDxCursorManager&) = delete;

    // The cursor mode of the game options; the application gives it before
    // the first load.
    void SetMode(int mode) { m_nMode = mode; }
    int GetMode() const { return m_nMode; }

    // Reads data file 1 and makes every cursor for the device; false when
    // the file or a picture fails (the cursors made so far stay).
    bool LoadCursors(C3DDevice& device);
    bool LoadCursorBytes(C3DDevice& device, const BYTE* data, DWORD size);
    // The argument when below the count, else 0; answers the previous kind.
    int SetCursorKind(int kind);
    int GetCursorKind() const { return m_nKind; }
    // Gives the device the current kind when it changed since it was last
    // sent; false only when the device refused it.
    bool ApplyCursor(C3DDevice& device);
    void SetPosition(C3DDevice& device, POINT screen);
    POINT GetPosition() const { return m_ptPosition; }
    // The position in the client area of the device's focus window.
    POINT GetClientPosition() const;
    // With cursors: the shown flag and the device's ShowCursor.
    BOOL Show(C3DDevice& device, BOOL show);
    BOOL IsShown() const { return m_bShown; }
    // Drawn mode: the cursor as a quad over the frame.
    void DrawCursor(C3DDevice& device);
    void ReleaseCursors();
    BOOL IsLoaded() const { return m_pEntries != nullptr; }
    int GetCursorCount() const { return static_cast<int>(m_nCount); }
    const SCursorEntry* GetEntry(int kind) const;
    int GetLastSentKind() const { return m_nSent; }

    void OnLostDevice(C3DDevice*) override { ReleaseCursors(); }
    int OnResetDevice(C3DDevice* device) override;
    void OnDestroyDevice(C3DDevice*) override { ReleaseCursors(); }

private:
    bool MakeEntry(C3DDevice& device, SCursorEntry& entry, const BYTE* pixels);

    int m_nMode = 0;
    BOOL m_bShown = FALSE;
    int m_nKind = 0;
    int m_nSent = -1;
    DWORD m_nCount = 0;
    POINT m_ptPosition = {0, 0};
    HWND m_hWindow = nullptr;
    SCursorEntry* m_pEntries = nullptr;
    CVertexBufferSlot m_vertices;
};
CDxCursorManager& GetCursorManager();

// Shows the busy cursor while it lives and puts back the kind that was
// current when it was made.
class CBusyCursor {
public:
    CBusyCursor() : m_nPrevious(GetCursorManager().SetCursorKind(CDxCursorManager::BUSY_KIND)) {}
    ~CBusyCursor() { GetCursorManager().SetCursorKind(m_nPrevious); }
    CBusyCursor(const CBusyCursor&) = delete;
    CBusyCursor& operator=(const CBusyCursor&) = delete;

private:
    int m_nPrevious;
};
