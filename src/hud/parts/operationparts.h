// The base of the HUD parts (the panels the main scenes show over the game
// world), the scene a part works for, and the image buttons the parts put
// on their own draw lists. The operation manager (hud/hudmanagers.h) makes,
// feeds and deletes the parts.
#pragma once

#include "draw2d/rydrawlink.h"
#include "hud/tips/detailinfo.h"
#include "mfc/collections.h"
#include "mfc/string.h"

class CGameScene;
class CRyTownMapArray;
class CCamera;
class C3DDevice;

// The kinds of the HUD parts; bit n of a part mask stands for kind n.
enum E_PARTS : int {
    PARTS_FLEET = 0,
    PARTS_SKILL = 1,
    PARTS_USE_SKILL = 2,
    PARTS_SEA_CANVAS = 3,
    PARTS_BATTLE = 4,
    PARTS_LAND_BATTLE = 5,
    PARTS_TOWN_MAP = 6,
    PARTS_KOMPAS = 7,
    PARTS_SURVEY = 8,
    PARTS_LAND_KOMPAS = 9,
    PARTS_KOMPAS_MAP = 10,
    PARTS_COUNT = 11,
};

// The current area as the fleet panel names it.
struct SHudArea {
    CString name;
    int kind = 0, status = 0, firstNation = 0, secondNation = 0;
    DWORD key = 0;
    // The area's marker flag (the one its entry notice reports).
    BOOL marker = FALSE;
};

// The current area's town map as the town map part reads it.
struct SHudTownMap {
    DWORD image = 0;
    LONG rotate = 0, originX = 0, originZ = 0, divisor = 0;
    // The facility spots (null without a current area).
    const CRyTownMapArray* elements = nullptr;
};

// What a part asks of the main scene it was made for (a main scene
// implements it; the HUD sits below the scenes).
class IOperationScene {
public:
    virtual ~IOperationScene() = default;
    // The game screen rectangle (client coordinates).
    virtual RECT GetHudScreenRect() = 0;
    virtual BOOL IsHudSeaBattleRunning() = 0;
    virtual BOOL IsHudLandBattleRunning() = 0;
    // Whether the character takes part in the running sea battle, and its
    // sailors there (0 when not).
    virtual BOOL IsInHudSeaBattle(DWORD characterId) = 0;
    virtual DWORD GetHudBattleSailors(DWORD characterId) = 0;
    virtual BOOL IsHudLandBattleMember(DWORD characterId) = 0;
    // The current area; false without one.
    virtual BOOL GetHudArea(SHudArea& area) = 0;
    // The name of a place key, and whether its record exists.
    virtual BOOL GetHudPlaceName(DWORD key, CString& name) = 0;
    // Whether the event manager runs an event script now.
    virtual BOOL IsHudEventRunning() = 0;
    // The n x n world cells (column, row) around the own ship's cell, row
    // after row from the top, columns wrapped and rows not; false without a
    // world map (only the sea scene has one).
    virtual BOOL GetHudWorldCells(int n, POINT* cells) = 0;
    // The own ship's position on the world map (0, 0 without one).
    virtual POINT GetHudOwnMapPosition() = 0;
    // The scene's main camera (null without one) and its yaw (radians).
    virtual CCamera* GetHudCamera() = 0;
    virtual float GetHudCameraYaw() = 0;
    // The device the scene draws on (null without one).
    virtual C3DDevice* GetHudDevice() = 0;
    // The current area's town map; false (and zeros) without a current area.
    virtual BOOL GetHudTownMap(SHudTownMap& map) = 0;
};

// The base of every HUD part.
class COperationParts {
public:
    explicit COperationParts(IOperationScene* scene) : m_pScene(scene) {}
    virtual ~COperationParts() = default;
    COperationParts(const COperationParts&) = delete;
    COperationParts& operator=(const COperationParts&) = delete;

    // Takes a fresh tip owner key; parts call it last in their own opening.
    virtual void OnOpen();
    // Closes the tip opened under the part's key and clears the key.
    virtual void OnClose();
    virtual void Draw() = 0;
    virtual void Update(float elapsed) = 0;
    virtual void OnActivateApp(BOOL active) = 0;
    virtual void OnScreenSizeChange() = 0;
    virtual BOOL IsMouseEnabled() = 0;
    // Non-zero: the part used the event.
    virtual int OnMouseMove(UINT, POINT) { return 0; }
    virtual int OnLButtonDown(UINT, POINT) { return 0; }
    virtual int OnLButtonUp(UINT, POINT) { return 0; }
    virtual int OnRButtonDown(UINT, POINT) { return 0; }
    // A cursor kind; 12 when the part wants none.
    virtual int GetCursor(POINT) { return 12; }
    // 1 for a command the part knows, else 0.
    virtual int OnCommand(unsigned command, LONG_PTR value) = 0;

    IOperationScene* GetScene() const { return m_pScene; }
    DWORD GetOwnerKey() const { return m_dwOwner; }
    const DWORD* GetOwnerKeySlot() const { return &m_dwOwner; }

    // A new draw list over the rectangle, origin (0, 0), known to the
    // restore manager; and its end.
    static CRyDrawLink* NewDrawLink(const RECT& screen);
    static void DeleteDrawLink(CRyDrawLink*& link);

protected:
    // Closes the tip opened under the part's key (the key stays).
    void CloseOwnTip() const;
    // The device the parts draw with (null without one).
    static C3DDevice* DrawDevice();
    // The scene's device (null without a scene or device).
    C3DDevice* SceneDevice() const { return m_pScene ? m_pScene->GetHudDevice() : nullptr; }

    IOperationScene* m_pScene;
    DWORD m_dwOwner = 0;
};

// An image button on a part's draw list: up to four state images (normal,
// hover, down, disabled), a down overlay shown with the down image, a glow
// overlay shown in every state but disabled, and a detail tip.
class COperationButton {
public:
    enum : DWORD { STATE_DISABLED = 0x20000, STATE_PRESSED = 0x100000 };
    enum { IMAGE_NORMAL, IMAGE_HOVER, IMAGE_DOWN, IMAGE_DISABLED, IMAGE_COUNT };
    enum { SOUND_PRESS = 1536 };

    COperationButton() = default;
    virtual ~COperationButton();
    COperationButton(const COperationButton&) = delete;
    COperationButton& operator=(const COperationButton&) = delete;

    // Shows the image of the state (down, else disabled, else normal) and
    // the overlays that go with it; the bounds become the union of the
    // images.
    virtual void Refresh();
    virtual void OnHoverEnter(CDrawPrimitiveLink* link, const DWORD* owner);
    virtual void OnHoverLeave(CDrawPrimitiveLink* link, const DWORD* owner);
    // Plays the press sound and sets the pressed flag (once); -1.
    virtual int OnPress();
    // The command id when pressed (the flag is cleared), else 0.
    virtual DWORD OnRelease();

    void SetDisabled(BOOL disabled);
    BOOL IsDisabled() const { return (m_dwState & STATE_DISABLED) != 0; }
    BOOL IsPressed() const { return (m_dwState & STATE_PRESSED) != 0; }
    void SetPressed(BOOL pressed);
    // A text tip (kind 30) with a copy of the text.
    void SetTipText(const WCHAR* text);
    // 0 for kinds of 70 and above; else the kind is kept (its data is
    // attached through GetTipData).
    int SetTipKind(int kind);
    std::unique_ptr<CDetailInfoBase::CDetailData>& GetTipData() { return m_pTipData; }
    int GetTipKind() const { return m_nTipKind; }
    CDrawPrimitive* GetFirstVisibleImage() const;

    CDrawPrimitive*& Image(int which) { return m_pImages[which]; }
    CDrawPrimitive* GetImage(int which) const { return m_pImages[which]; }
    CDrawPrimitive*& DownOverlay() { return m_pDownOverlay; }
    CDrawPrimitive*& GlowOverlay() { return m_pGlowOverlay; }
    void SetBlink(BOOL on) { m_dwBlink = on ? 1 : 0; }
    BOOL IsBlinking() const { return (m_dwBlink & 1) != 0; }
    void SetCommandId(DWORD id) { m_dwCommand = id; }
    DWORD GetCommandId() const { return m_dwCommand; }
    const RECT& GetBounds() const { return m_rcBounds; }

private:
    CDrawPrimitive* m_pImages[IMAGE_COUNT] = {};
    CDrawPrimitive* m_pDownOverlay = nullptr;
    CDrawPrimitive* m_pGlowOverlay = nullptr;
    DWORD m_dwBlink = 0;
    DWORD m_dwState = 0;
    DWORD m_dwCommand = 0;
    RECT m_rcBounds{};
    int m_nTipKind = DETAIL_INFO_NONE;
    std::unique_ptr<CDetailInfoBase::CDetailData> m_pTipData;
};

// The buttons of one draw list (not owned) with the hovered and the pressed
// one and the list's own tip owner key.
class COperationButtonList : public CTypedPtrList<CPtrList, COperationButton*> {
public:
    COperationButtonList();
    ~COperationButtonList() override;

    void SetDrawLink(CDrawPrimitiveLink* link) { m_pLink = link; }
    CDrawPrimitiveLink* GetDrawLink() const { return m_pLink; }
    // Closes the list's tip and forgets the hovered and pressed buttons.
    void Reset();
    // The first button one of whose images contains the screen point.
    COperationButton* HitTest(POINT screen) const;
    // 1 when an enabled button under the point took the press.
    int OnLButtonDown(UINT flags, POINT screen);
    // The pressed button's command id when released over it, else 0 (and
    // every button released).
    DWORD OnLButtonUp(UINT flags, POINT screen);
    void ReleaseAll();
    void OnActivateApp(BOOL active);
    // Once a frame: the blink and glow colours, then the hover tracking at
    // the cursor (the application active, no window there).
    void Update(BOOL appActive);
    // Takes every image and overlay of every button off the list.
    void RemoveImages();
    void SetButtonEnabled(DWORD id, BOOL enable);
    void SetAllButtonsEnabled(BOOL enable);
    BOOL IsButtonEnabled(DWORD id) const;

    COperationButton* GetHovered() const { return m_pHovered; }
    COperationButton* GetPressed() const { return m_pPressed; }
    const DWORD* GetOwnerKeySlot() const { return &m_dwOwner; }

    // The grey level of blinking buttons at a time in milliseconds:
    // 127 + 128 sin(θ), θ = (ms mod 500) x 180 / 500 degrees.
    static int BlinkLevel(DWORD milliseconds);

private:
    CDrawPrimitiveLink* m_pLink = nullptr;
    COperationButton* m_pHovered = nullptr;
    COperationButton* m_pPressed = nullptr;
    DWORD m_dwOwner = 0;
};

// Whether no window lies at the client point and no modal window is open.
BOOL IsPointFreeOfWindows(POINT client);
// Whether a window lies at the client point.
BOOL IsWindowAtPoint(POINT client);
// The cursor in client coordinates.
POINT GetHudCursorPosition();
