// The base of every game window: the window object with the means to draw.
// Two draw lists, the client list (the client area, scrolled by the
// window's scroll origin) and the window list (frame and background, origin
// (0, 0)), both registered with the restore manager; an optional frame brush
// in layer 0 of the window list; the windows its builders made, owned and
// deleted with it; and a detail-tip owner key. Beside it the placement
// functions every window uses to centre, dock and clamp its rectangle.
#pragma once

#include <memory>
#include <vector>

#include "draw2d/rydrawlink.h"
#include "ui/dxwindow.h"

class CRyButton;
class CTextureButton;
class CTextureCacheButton;
struct SButtonFace;
struct STextureButtonFace;

// One row of a button table: rectangle, command id, style, caption.
struct SButtonRow {
    RECT rect;
    int id;
    DWORD style;
    const WCHAR* caption;
};

class CRyBaseWindow : public CDxWindow {
    DECLARE_DYNAMIC(CRyBaseWindow)
public:
    enum { LIST_CLIENT = 0, LIST_WINDOW = 1 };

    CRyBaseWindow() = default;
    // A window still created is destroyed first (with this class's own
    // destruction steps), then its lists are released.
    ~CRyBaseWindow() override;

    void OnDestroy() override;
    void OnDraw() override;
    void OnMove(int moved, int resized) override;
    void OnCreate() override;
    void OnSize(int moved, int resized) override;
    // The fixed frame and background: the base sets brush style 5.
    virtual void BuildFrame();
    virtual void ReleaseDrawLinks();

    void SetFrameBrush(int style, D3DCOLOR colour);
    // Both lists' clip rectangle becomes the parent's client area for a
    // window of style 0x20 with a parent.
    void UpdateDrawClip();
    // (0, 0, client width, client height).
    RECT* GetLocalRect(RECT* out) const;
    // The window rectangle that holds a client rectangle for the style.
    void CalcWindowRect(RECT* out, const RECT& client, DWORD style);
    // Button builders: each button is created, shown, owned by this window
    // and returned; its parent may be another window.
    void AddButtons(const SButtonRow* rows, int count);
    CTextureButton* AddTextureButton(POINT at, DWORD style, int id, CDxWindow* parent,
                                     const STextureButtonFace& images);
    CTextureCacheButton* AddFaceButton(POINT at, DWORD style, int id, CDxWindow* parent, const SButtonFace& face);
    CTextureButton* AddRadioButton(POINT at, DWORD style, int id, CDxWindow* parent);
    CTextureButton* AddCheckBox(POINT at, DWORD style, int id, CDxWindow* parent);
    CDxWindow* GetOwnedWindow(int index) const { return m_owned[static_cast<std::size_t>(index)].get(); }
    // Takes ownership of a window made by a builder: it is deleted with
    // this window (after it was destroyed).
    void AdoptWindow(CDxWindow* window);
    int GetOwnedCount() const { return static_cast<int>(m_owned.size()); }
    // Destroys and deletes every window the builders made.
    void DestroyOwnedWindows();

    // Destroys the window while it is linked (never the root), then releases
    // the lists: a derived destructor calls it first, so that its own
    // destruction steps run and its member primitives leave the lists
    // before they go.
    void EndFromDestructor();

    CRyDrawLink* GetDrawLink(int which) const { return m_pLinks[which]; }
    CDrawPrimitive* GetListPrimitive(int which) const { return m_pListPrimitives[which]; }
    void SetListPrimitive(int which, CDrawPrimitive* primitive) { m_pListPrimitives[which] = primitive; }
    DWORD GetTipOwnerKey() const { return m_dwTipKey; }
    const DWORD* GetTipOwnerSlot() const { return &m_dwTipKey; }

private:
    CRyDrawLink* m_pLinks[2] = {nullptr, nullptr};
    CDrawPrimitive* m_pListPrimitives[2] = {nullptr, nullptr};
    DWORD m_dwTipKey = 0;
    std::vector<std::unique_ptr<CDxWindow>> m_owned;
};

// A draw list of a window's own over a screen rectangle, origin (0, 0),
// registered with the restore manager; and its end: emptied (primitives
// released), unregistered, deleted and the pointer cleared.
CRyDrawLink* NewWindowList(const RECT& screen);
void DeleteWindowList(CRyDrawLink*& list);

// Placement. The reference rectangle is the window system's screen area
// without a window, the window's own rectangle at (0, 0) with the local
// flag, else the window's screen rectangle.
void CenterWindowRect(RECT* rect, BOOL local, const CRyBaseWindow* window);
void DockRectBottom(RECT* rect, BOOL local, const CRyBaseWindow* window);
void ClampRectToDesktop(RECT* rect);
void InflateRectBy(RECT* rect, int left, int top, int right, int bottom);
// Shifts without resizing, each axis by itself.
void ClampRectInto(RECT* rect, const RECT& bounds);
// A window over its whole parent that darkens the screen with a black tile
// and may show a message, modal and top-most, counting the milliseconds
// since it came (the blackout and the warp in the field).
class CScreenMessageWindow : public CRyBaseWindow {
    DECLARE_DYNAMIC(CScreenMessageWindow)
public:
    CScreenMessageWindow() = default;
    // Destroyed and its lists released before the embedded tile goes.
    ~CScreenMessageWindow() override;

    // Covers the parent; a text is placed centred across and at two fifths
    // of the height.
    BOOL CreateOver(CDxWindow* parent, const WCHAR* text, int id);
    // Elapsed 0.
    void OnCreate() override;
    // No frame or background.
    void BuildFrame() override {}

    DWORD GetElapsed() const { return m_dwElapsed; }
    POINT GetMessagePosition() const { return POINT{m_nMessageX, m_nMessageY}; }

protected:
    // Redraws the client list: the tile over the window in black of the
    // alpha, and with withText the message in white of its alpha.
    void DrawScreen(int tileAlpha, BOOL withText, int textAlpha);

    DWORD m_dwElapsed = 0;

private:
    int m_nMessageX = 0;
    int m_nMessageY = 0;
    CStringW m_strMessage;
    CFlatTile m_tile;
};
